#pragma once
// The report tree of the page engine: the node base, the inline and block
// elements, and the text run.
//
// A node owns its children, keeps the attributes it supports and its inline
// style, and finds its style element in the report's style sheet. It has no
// drawing state of its own: canvas, font stack, layout box, position and zoom
// live in the document root (TMavaHTMLViewer), which every node reaches
// through Viewer(). A node outside a viewer has no style and draws nothing.
//
// Nodes are made two-phase (MakeNode): the constructor stores the parent and
// tag text, then the virtual Clear sets the class's defaults (the common
// classes start as Clear leaves them and skip it).
//
// A node made for a viewer lives in the viewer's arena (MavaHTMLArena.h), and
// so do its child list and, for a text run, its word list. Nodes are still
// owned through unique_ptr: deleting one gives its memory back to the arena
// it came from (or to the heap, for a node made outside any viewer).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "reports/MavaHTMLArena.h"
#include "reports/MavaHTMLHelpers.h"

class TMavaHTMLViewer;
class TMavaHTMLStyleElement;
class TMavaHTMLBookmark;
class TMavaHTML_Style;
class TMavaHTML_TEXT;
class TMavaHTML_TR;
class TMavaHTML_TABLE;

struct THTMLParameter {
  std::string Name;  // upper case, as the parser stores it
  std::string Value; // as written, without quotes
  bool operator==(const THTMLParameter&) const = default;
};
using THTMLParameterList = std::vector<THTMLParameter>;

// Handed unchanged to every node's WriteHTML; only images read it.
struct THTMLSaveSettings {
  std::string DocumentFolder;  // the saved file's folder
  std::string ImageFolder;     // where pictures go ("images" inside it)
  std::int32_t MaxImageWidth = 650;
  // File names given to pictures in this save, so that two images never
  // share a file.
  std::shared_ptr<std::vector<std::string>> UsedImageNames = std::make_shared<std::vector<std::string>>();
};

class TMavaHTMLobject;

// The children of a node: 16 bytes in the node, the list itself in the
// node's arena. It reads like a vector (size, [], begin, end); it grows only
// through the node's AddChild, which knows the arena, and its block goes
// back there with the node. Removing entries (erase, resize to fewer, clear)
// destroys the children they held.
class THTMLChildList {
public:
  using value_type = std::unique_ptr<TMavaHTMLobject>;
  using iterator = value_type*;
  using const_iterator = const value_type*;
  THTMLChildList() = default;
  THTMLChildList(const THTMLChildList&) = delete;
  THTMLChildList& operator=(const THTMLChildList&) = delete;
  ~THTMLChildList();

  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  value_type& operator[](std::size_t I) { return FData[I]; }
  const value_type& operator[](std::size_t I) const { return FData[I]; }
  iterator begin() { return FData; }
  iterator end() { return FData + FSize; }
  const_iterator begin() const { return FData; }
  const_iterator end() const { return FData + FSize; }
  value_type& front() { return FData[0]; }
  value_type& back() { return FData[FSize - 1]; }
  const value_type& front() const { return FData[0]; }
  const value_type& back() const { return FData[FSize - 1]; }

  void PushBack(TMavaHTMLArena* Arena, value_type Child);
  iterator erase(iterator At);
  // Fewer entries only: those past Count are destroyed.
  void resize(std::size_t Count);
  void clear() { resize(0); }
  // Destroys the entries and gives the block back to Arena (the one it
  // came from).
  void Release(TMavaHTMLArena* Arena) noexcept;
  // The entries let go without destroying them (they were released).
  void Forget() noexcept { FSize = 0; }
  // The block given up to an arena that goes with the tree (Drop), the
  // entries let go as by Forget.
  void Drop(TMavaHTMLArena* Arena) noexcept;

private:
  value_type* FData = nullptr;
  std::uint32_t FSize = 0;
  std::uint32_t FCapacity = 0;
};
using THTMLWordList = std::vector<THTMLFormattedString, THTMLArenaAllocator<THTMLFormattedString>>;

class TMavaHTMLobject {
public:
  // Makes a node of class T: constructs it with its parent and tag text, then
  // runs the virtual Clear, unless the class's member initialisers are its
  // cleared state (kClassStartsClear). The node lives in the arena of the
  // parent's viewer.
  template <class T>
  static std::unique_ptr<T> MakeNode(TMavaHTMLobject* AParent, std::string_view ATagName = {}) {
    static_assert(alignof(T) <= 8, "nodes are aligned to 8");
    TMavaHTMLArena* arena = ArenaFor(AParent);
    std::unique_ptr<T> node(new (arena) T());
    node->FArena = arena;
    node->StartInArena();
    node->Init(AParent, ATagName);
    return node;
  }
  virtual ~TMavaHTMLobject();
  TMavaHTMLobject(const TMavaHTMLobject&) = delete;
  TMavaHTMLobject& operator=(const TMavaHTMLobject&) = delete;

  // Every node carries, in front of it, the arena it came from (nil: the
  // heap), so that deleting it through any owner gives the memory back
  // where it belongs.
  static void* operator new(std::size_t Bytes, TMavaHTMLArena* Arena);
  static void operator delete(void* P, TMavaHTMLArena* Arena) noexcept;
  static void operator delete(void* P, std::size_t Bytes) noexcept;

  TMavaHTMLobject* Parent = nullptr;
  TMavaHTMLStyleElement* CachedStyle = nullptr;
  THTMLChildList Children;
  bool Parsed = false;
  bool Unclosed = false;

  // What few nodes have stands in a side record made when first needed:
  // the attributes kept, the title (the caption of the node's bookmark),
  // a tag name other than the class's ("STRONG" for the bold element, an
  // unknown tag's name) and the inline style of a STYLE attribute.
  // Asked of every cell and element as it is measured and drawn: a node
  // without a side record answers in place.
  const THTMLParameterList& Attributes() const { return FExtra ? ExtraAttributes() : NoAttributes(); }
  THTMLParameterList& MutableAttributes();
  const std::string& Title() const;
  void SetTitle(std::string ATitle);
  TMavaHTML_Style* InlineStyle() const { return FExtra ? ExtraInlineStyle() : nullptr; }
  void SetInlineStyle(std::unique_ptr<TMavaHTML_Style> Style);

  // The virtual operations, in their slot order.
  virtual void AddChild(std::unique_ptr<TMavaHTMLobject> Child);               // 1
  virtual bool AcceptsText() const;                                            // 2
  virtual std::string TagName() const;                                         // 3
  virtual std::string EndTagName() const;                                      // 4
  virtual std::string MarkupText() const;                                      // 5
  virtual std::string PlainText() const;                                       // 6
  virtual TMavaHTMLStyleElement* StyleElement();                               // 7
  virtual std::string StyleName() const;                                       // 8
  virtual void Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit); // 9
  virtual void BeginDraw();                                                    // 10
  virtual void EndDraw();                                                      // 11
  virtual void ApplyAttribute(const std::string& Name, const std::string& Value); // 12
  virtual TMavaHTMLBookmark* CreateBookmark();                                 // 13
  virtual void AddAttribute(const std::string& Name, const std::string& Value); // 14
  virtual void CollectImages(std::vector<TMavaHTMLobject*>& List);             // 15
  virtual void CollectByClass(const std::function<bool(const TMavaHTMLobject&)>& IsOfClass,
                              std::vector<TMavaHTMLobject*>& List);            // 16
  // 17 is the constructor: MakeNode.
  virtual void Clear();                                                        // 18
  virtual void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height); // 19
  virtual bool IsSupportedAttribute(const std::string& Name, const std::string& Value); // 20
  virtual void Draw();                                                         // 21
  virtual void WriteHTML(std::vector<std::string>& Lines, const THTMLSaveSettings& Options); // 22

  int ChildCount() const { return static_cast<int>(Children.size()); }
  TMavaHTMLobject* Child(int Index) const;
  // Takes the child out of Children without destroying it; nil past the end.
  // It has no parent and no viewer then (both may go before it does).
  std::unique_ptr<TMavaHTMLobject> DeleteChild(int Index);
  int IndexOfChild(const TMavaHTMLobject* Node) const;
  TMavaHTML_TEXT* FirstTextRun();
  bool HasUnclosed() const;
  bool IsInTable() const;
  std::uint16_t AttributeCount() const;
  bool GetAttribute(std::string_view Name, std::string& Value) const;
  TMavaHTMLViewer* Viewer() const { return FViewer; }
  bool HasFontStyle();
  std::string WriteAttributes();

  // The tag name a class stands for when no tag text is given ("B" for the
  // bold element); the plain node has none.
  virtual std::string ClassTagName() const { return "BJECT"; }
  // Cheap questions of the class that the parser asks of every node: the
  // start mark a folded inline element stands for (0: none), and the node
  // as a text run (nil: none).
  virtual std::uint16_t FoldedMark() const { return 0; }
  virtual TMavaHTML_TEXT* AsTextRun() { return nullptr; }
  // True for PRE alone: text runs ask it of every ancestor while they are
  // read and measured, so it is a bit the class sets rather than a cast or
  // a virtual call.
  bool IsPreformatted() const { return (FClassBits & kClassPreformatted) != 0; }
  // Likewise for the cell and the link, which measuring asks of a run's
  // parents, and the line break, which merging asks.
  bool IsTableCell() const { return (FClassBits & kClassTableCell) != 0; }
  bool IsLink() const { return (FClassBits & kClassLink) != 0; }
  virtual bool IsLineBreak() const { return false; }
  // The node as a table row or a table (nil: none), which every cell asks
  // of its parents while it is measured.
  virtual TMavaHTML_TR* AsTableRow() { return nullptr; }
  virtual TMavaHTML_TABLE* AsTable() { return nullptr; }
  const TMavaHTML_TEXT* AsTextRun() const { return const_cast<TMavaHTMLobject*>(this)->AsTextRun(); }

  // The arena this node's lists come from (nil: the heap).
  TMavaHTMLArena* Arena() const { return FArena; }

protected:
  TMavaHTMLobject() = default;
  void Init(TMavaHTMLobject* AParent, std::string_view ATagName);
  // The children's boxes: the widest narrowest and widest widths, the
  // heights added, with no font or margin of this node's own.
  void MeasureChildren(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height);
  // What a class needs of its arena before Init (a text run: its word
  // list's allocator); called by MakeNode on the class made, not virtual.
  void StartInArena() {}
  // The arena for a child of Parent: its viewer's, else its own.
  static TMavaHTMLArena* ArenaFor(TMavaHTMLobject* Parent);
  struct TExtra;
  TExtra& Extra();
  const THTMLParameterList& ExtraAttributes() const;
  TMavaHTML_Style* ExtraInlineStyle() const;
  static const THTMLParameterList& NoAttributes();
  // A copy of Text that stays as long as this node (in its side record),
  // and whether the node holds such copies.
  std::string_view KeepNodeText(std::string_view Text);
  bool KeepsNodeTexts() const;
  void FreeExtra() noexcept;
  void FreeChildren() noexcept;
  // Frees all below this node, for a viewer whose arena goes with its tree:
  // nodes of the common classes that hold nothing else give their pieces up
  // without a destructor call (the arena no longer counts them; their
  // memory goes with its blocks). Others are destroyed as usual.
  void DropTree() noexcept;
  // AcceptsText of the base, found from the tag name once (-1: not yet).
  mutable std::int8_t FAcceptsText = -1;
  // What the class is, for the questions above; set by its constructor.
  // kClassFreesNothing: the class's destructor frees nothing of its own
  // (a text run's word list aside), so that a whole tree can go without a
  // destructor call per node (DropTree).
  // kClassStartsClear: a new node of the class is as its Clear leaves it
  // (its members' initialisers are its defaults, and the classes below it
  // clear nothing more), so MakeNode needs no call of Clear: most nodes of
  // a report are cells, rows, paragraphs and runs.
  enum : std::uint8_t {
    kClassPreformatted = 1,
    kClassTableCell = 2,
    kClassLink = 4,
    kClassFreesNothing = 8,
    kClassStartsClear = 16
  };
  std::uint8_t FClassBits = 0;
  TMavaHTMLArena* FArena = nullptr;
  TExtra* FExtra = nullptr;
  // The base's Parse without the Parsed check (elements that read their
  // attributes first call it through the base Parse).
  TMavaHTMLViewer* FViewer = nullptr;
  // The stamp of the style sheet in which StyleElement last looked for this
  // node (0: not asked), so that drawing and measuring do not search the
  // sheet again; CachedStyle (nil: nothing found) holds only while the
  // viewer's sheet still has this stamp, since a cleared, edited or
  // replaced sheet frees the element it points to.
  std::uint64_t FStyleStamp = 0;
  friend class TMavaHTMLViewer;
  friend class TMavaHTMLParser;
};

// The properties of a style="..." attribute (names upper case, values as
// written), and the node made for a STYLE block.
class TMavaHTML_Style : public TMavaHTMLobject {
public:
  bool HasFont = false;
  bool HasBackground = false;
  bool HasBorders = false;
  std::string ClassTagName() const override { return "STYLE"; }
  void Clear() override;
  void Classify();
  void ApplyProperties(TMavaHTMLViewer& Viewer);
  bool HasPageBreakBefore() const;
  bool HasPageBreakAfter() const;
  TColor StyleBackgroundColor() const;
  void DrawStyleBorders(TMavaHTMLViewer& Viewer, const TRect& Box);
  void DrawValueBar(double Value, double Minimum, double Maximum, const TRect& Box, TMavaHTMLViewer& Viewer);
};

// Elements named after their tags.
#define ORLAVO_HTML_SIMPLE_CLASS(Name, Tag)                          \
  class Name : public TMavaHTMLobject {                              \
  public:                                                            \
    std::string ClassTagName() const override { return Tag; }        \
  };

class TMavaHTML_A : public TMavaHTMLobject {
public:
  TMavaHTML_A() { FClassBits = kClassLink; }
  std::string ClassTagName() const override { return "A"; }
  bool IsSupportedAttribute(const std::string& Name, const std::string& Value) override;
};

// Font-changing inline elements. What remains of them after the text runs
// have taken them in (MergeTextRuns) draws with its own font change.
class TMavaHTML_B : public TMavaHTMLobject {
public:
  TMavaHTML_B() { FClassBits = kClassStartsClear; }
  std::uint16_t FoldedMark() const override { return fmBoldOn; }
  std::string ClassTagName() const override { return "B"; }
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
};
class TMavaHTML_I : public TMavaHTMLobject {
public:
  TMavaHTML_I() { FClassBits = kClassStartsClear; }
  std::uint16_t FoldedMark() const override { return fmItalicOn; }
  std::string ClassTagName() const override { return "I"; }
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
};
class TMavaHTML_U : public TMavaHTMLobject {
public:
  TMavaHTML_U() { FClassBits = kClassStartsClear; }
  std::uint16_t FoldedMark() const override { return fmUnderlineOn; }
  std::string ClassTagName() const override { return "U"; }
  void Draw() override;
};
class TMavaHTML_S : public TMavaHTMLobject {
public:
  std::string ClassTagName() const override { return "S"; }
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
};
class TMavaHTML_TT : public TMavaHTMLobject {
public:
  std::string ClassTagName() const override { return "TT"; }
  void Draw() override;
};
class TMavaHTML_SUB : public TMavaHTMLobject {
public:
  TMavaHTML_SUB() { FClassBits = kClassStartsClear; }
  std::uint16_t FoldedMark() const override { return fmSubscriptOn; }
  std::string ClassTagName() const override { return "SUB"; }
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
};
class TMavaHTML_SUP : public TMavaHTMLobject {
public:
  TMavaHTML_SUP() { FClassBits = kClassStartsClear; }
  std::uint16_t FoldedMark() const override { return fmSuperscriptOn; }
  std::string ClassTagName() const override { return "SUP"; }
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
};

class TMavaHTML_FONT : public TMavaHTMLobject {
public:
  TColor Color = -1;
  std::string Face;
  std::int8_t Size = 0;
  bool Relative = false;
  bool InPoints = false;
  std::string ClassTagName() const override { return "FONT"; }
  void Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) override;
  void Clear() override;
  bool IsSupportedAttribute(const std::string& Name, const std::string& Value) override;
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
  // The size in points this element sets, given the current size.
  std::int32_t PointSize(std::int32_t CurrentPoints) const;

private:
  void ApplyFontAttributes(bool ForDrawing);
};

class TMavaHTML_P : public TMavaHTMLobject {
public:
  TMavaHTML_P() { FClassBits = kClassFreesNothing | kClassStartsClear; }
  std::string ClassTagName() const override { return "P"; }
  std::string PlainText() const override;
  bool IsSupportedAttribute(const std::string& Name, const std::string& Value) override;
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
};

class TMavaHTML_DIV : public TMavaHTMLobject {
public:
  TMavaHTML_DIV() { FClassBits = kClassStartsClear; }
  std::string ClassTagName() const override { return "DIV"; }
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
};

class TMavaHTML_CENTER : public TMavaHTMLobject {
public:
  std::string ClassTagName() const override { return "CENTER"; }
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
};

class TMavaHTML_BLOCKQUOTE : public TMavaHTMLobject {
public:
  std::string ClassTagName() const override { return "BLOCKQUOTE"; }
  void Draw() override;
};

class TMavaHTML_BR : public TMavaHTMLobject {
public:
  TMavaHTML_BR() { FClassBits = kClassStartsClear; }
  std::string ClassTagName() const override { return "BR"; }
  bool IsLineBreak() const override { return true; }
  std::string EndTagName() const override { return {}; }
  std::string PlainText() const override { return "\r\n"; }
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
};

class TMavaHTML_HR : public TMavaHTMLobject {
public:
  std::int32_t Size = 1;
  std::string Width = "98%";
  std::string ClassTagName() const override { return "HR"; }
  std::string EndTagName() const override { return {}; }
  void Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) override;
  void Clear() override;
  bool IsSupportedAttribute(const std::string& Name, const std::string& Value) override;
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
  // The rule's length on a box of BoxWidth pixels at Zoom.
  std::int32_t RuleWidth(std::int32_t BoxWidth, double Zoom) const;
};

class TMavaHTML_PRE : public TMavaHTMLobject {
public:
  TMavaHTML_PRE() { FClassBits = kClassPreformatted; }
  std::string ClassTagName() const override { return "PRE"; }
  void Draw() override;
};

class TMavaHTML_BODY : public TMavaHTMLobject {
public:
  TColor TextColor = 0;
  TColor BackgroundColor = 0xFFFFFF;
  TColor LinkColor = 0xff0000;
  std::string ClassTagName() const override { return "BODY"; }
  void Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) override;
  void Clear() override;
  bool IsSupportedAttribute(const std::string& Name, const std::string& Value) override;
  void Draw() override;
  // Measuring a body sets its fonts the way drawing does, then measures.
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;

private:
  void SetBodyFont();
};

class TMavaHTML_HEAD : public TMavaHTMLobject {
public:
  std::string ClassTagName() const override { return "HEAD"; }
  void Parse(std::int32_t&, std::int32_t&, bool) override {}
};

// Comments and DOCTYPE. The tag's text is kept and written back as it stood,
// so that a saved report reads back to the same tree.
class TMavaHTML_COMMENT : public TMavaHTMLobject {
public:
  std::string RawText;
  std::string ClassTagName() const override { return "COMMENT"; }
  std::string EndTagName() const override { return {}; }
  std::string PlainText() const override { return {}; }
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override {
    MinWidth = MaxWidth = Height = 0;
  }
  void Draw() override {}
  void WriteHTML(std::vector<std::string>& Lines, const THTMLSaveSettings& Options) override;
};

class TMavaHTML_SCRIPT : public TMavaHTMLobject {
public:
  std::string ClassTagName() const override { return "SCRIPT"; }
  void Draw() override {}
};

class TMavaHTML_XML : public TMavaHTMLobject {
public:
  std::string ClassTagName() const override { return "XML"; }
  void Parse(std::int32_t&, std::int32_t&, bool) override {}
  void Draw() override {}
};

class TMavaHTML_MSOfficeDummy : public TMavaHTMLobject {
public:
  std::string ClassTagName() const override { return "MSOFFICEDUMMY"; }
  bool AcceptsText() const override { return false; }
  void Parse(std::int32_t&, std::int32_t&, bool) override {}
  void Draw() override {}
  void WriteHTML(std::vector<std::string>&, const THTMLSaveSettings&) override {}
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override {
    MinWidth = MaxWidth = Height = 0;
  }
};

// Headers H1 to H6: a header drawn while a report is laid out makes a
// bookmark, takes the chapter number the viewer gives it, starts a new page
// rather than stand near the bottom of one, and leaves a heading marker in
// the page metafile (a comment record: byte 0, the level 1 to 6, then the
// caption as UTF-8) from which the PDF outline is built.
class TMavaHTML_HEADER : public TMavaHTMLobject {
public:
  std::int32_t Level = 0;  // 0 for H1 ... 5 for H6
  std::string Number;      // "1", "2.3" ... when the viewer numbers headings
  std::string ClassTagName() const override { return "H" + std::to_string(Level + 1); }
  std::string PlainText() const override;
  TMavaHTMLBookmark* CreateBookmark() override;
  void Clear() override;
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
  // The chapter word ("Chapter") for an H1, empty for the other levels.
  std::string ChapterPrefix() const;
  // The font size in points of a level (H1 24 ... H6 8).
  static std::int32_t LevelPoints(std::int32_t Level);
  // The caption of the heading marker: Number, a blank and the text, or the
  // text alone.
  std::string MarkerCaption() const;
};

// Pictures: the k-th image with a SRC takes the k-th picture of the
// report's picture list (moved out of it while parsing); SRC only gives the
// picture's kind (its extension), its file name on saving and the text of
// the missing-image box.
class TMavaHTML_IMG : public TMavaHTMLobject {
public:
  std::unique_ptr<std::vector<std::uint8_t>> Picture;
  std::int32_t ImageWidth = 0, ImageHeight = 0;
  std::string Src;
  // Above 0 pixels at zoom 1; below 0 the negated percentage of the layout
  // box; 0 not given.
  std::int32_t Width = 0, Height = 0;
  std::int32_t Align = 0;  // 0 left, 1 right, 2 centre
  bool AlignSet = false;
  bool FullPage = false;
  std::string ClassTagName() const override { return "IMG"; }
  std::string EndTagName() const override { return {}; }
  bool IsSupportedAttribute(const std::string& Name, const std::string& Value) override;
  void Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) override;
  void ApplyAttribute(const std::string& Name, const std::string& Value) override;
  TMavaHTMLBookmark* CreateBookmark() override;
  void Clear() override;
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
  void WriteHTML(std::vector<std::string>& Lines, const THTMLSaveSettings& Options) override;
  // The drawn size (W, H) of a picture of NW x NH pixels in Box at the
  // viewer's zoom.
  void ImageSize(std::int32_t NW, std::int32_t NH, const TRect& Box, std::int32_t& W, std::int32_t& H) const;
  // The extension of Src (".png"), by which the picture is decoded.
  std::string SrcExtension() const;
};

// Lists: a list indents its items by two line heights; an item draws its
// number or bullet in that indent.
enum class TListNumberStyle { Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };
enum class TListBulletKind { Disc, Square, Circle, None };

class TMavaHTML_OL : public TMavaHTMLobject {
public:
  std::int16_t Start = 1;
  std::string ClassTagName() const override { return "OL"; }
  bool AcceptsText() const override { return false; }
  void Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) override;
  void Clear() override;
  bool IsSupportedAttribute(const std::string& Name, const std::string& Value) override;
  void Draw() override;
  TListNumberStyle NumberStyle() const;
  // The label of the item at zero-based Index, without the full stop.
  std::string ItemLabel(std::int32_t Index) const;
  // While the list draws its children: the number of items before the one
  // being drawn (-1 otherwise), so that long lists number in linear time.
  std::int32_t DrawnItemIndex = -1;
};

class TMavaHTML_UL : public TMavaHTMLobject {
public:
  std::string ClassTagName() const override { return "UL"; }
  bool AcceptsText() const override { return false; }
  bool IsSupportedAttribute(const std::string& Name, const std::string& Value) override;
  void Draw() override;
  TListBulletKind BulletKind() const;
};

class TMavaHTML_LI : public TMavaHTMLobject {
public:
  std::string ClassTagName() const override { return "LI"; }
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
};

// Roman numerals (upper case, greedy from the largest value; empty below 1)
// and the alphabetic counting A ... Z, AA, AB ... (decimal below 1).
std::string RomanNumeral(std::int32_t N);
std::string AlphabeticNumeral(std::int32_t N);
#undef ORLAVO_HTML_SIMPLE_CLASS

// Tables. A table places its cells on a grid when it is drawn, finds the
// column widths from the cells' minimum and preferred widths, and breaks
// between rows across pages, drawing its head rows again on each page.
class TMavaHTML_TABLE;
class TMavaHTML_TD;

class TMavaHTML_TableSection : public TMavaHTMLobject {
public:
  TMavaHTML_TableSection() { FClassBits = kClassFreesNothing | kClassStartsClear; }
  TMavaHTML_TABLE* OwnerTable = nullptr;
  void AddChild(std::unique_ptr<TMavaHTMLobject> Child) override;
  bool AcceptsText() const override { return false; }
  void Clear() override;
  std::int32_t ColumnCount();
  std::int32_t RowCount();

private:
  std::int32_t FColumnCountCache = -1;
  std::int32_t FRowCountCache = -1;
};
class TMavaHTML_THEAD : public TMavaHTML_TableSection {
public:
  std::string ClassTagName() const override { return "THEAD"; }
};
class TMavaHTML_TBODY : public TMavaHTML_TableSection {
public:
  std::string ClassTagName() const override { return "TBODY"; }
};
class TMavaHTML_TFOOT : public TMavaHTML_TableSection {
public:
  std::string ClassTagName() const override { return "TFOOT"; }
};

class TMavaHTML_TR : public TMavaHTMLobject {
public:
  TMavaHTML_TR() { FClassBits = kClassFreesNothing | kClassStartsClear; }
  TMavaHTML_TABLE* OwnerTable = nullptr;
  std::string ClassTagName() const override { return "TR"; }
  TMavaHTML_TR* AsTableRow() override { return this; }
  bool AcceptsText() const override { return false; }
  std::string PlainText() const override;
  void Draw() override;
  std::int32_t ColumnCount() const;
  std::int32_t RowCount() const;
};

class TMavaHTML_TD : public TMavaHTMLobject {
public:
  std::uint8_t ColSpan = 1;
  std::uint8_t RowSpan = 1;
  TColor BackgroundColor = -1;
  std::int32_t FirstCol = 0, FirstRow = 0, EndCol = 0, EndRow = 0;
  std::int32_t Align = 0;
  TMavaHTML_TD() { FClassBits = kClassTableCell | kClassFreesNothing | kClassStartsClear; }
  std::string ClassTagName() const override { return "TD"; }
  TMavaHTMLStyleElement* StyleElement() override { return nullptr; }
  // The WIDTH and HEIGHT attributes as written (the last of each counts;
  // empty when absent). Read from the attributes rather than kept twice: a
  // report holds more cells than anything else.
  const std::string& WidthText() const;
  const std::string& HeightText() const;
  void Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) override;
  void Clear() override;
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  bool IsSupportedAttribute(const std::string& Name, const std::string& Value) override;
  void Draw() override;
};

class TMavaHTML_TABLE : public TMavaHTMLobject {
public:
  TMavaHTML_THEAD* Head = nullptr;
  TMavaHTML_TFOOT* Foot = nullptr;
  std::vector<TMavaHTML_TBODY*> Bodies;
  std::string WidthText;
  std::uint16_t Border = 1;
  std::uint16_t CellSpacing = 1;
  std::uint16_t CellPadding = 1;
  std::int32_t AvailableWidth = 0;
  std::int32_t OriginX = 0, OriginY = 0;
  TColor BgColor = -1;
  // Alive while the table is drawn.
  std::vector<char> RowFull;
  std::vector<std::vector<TMavaHTML_TD*>> Grid;
  std::vector<std::int32_t> ColWidths, ColMinWidths, RowHeights;
  std::int32_t TableHeight = 0;
  std::int32_t TableWidth = 0;
  // The rounded cell paddings (padding, padding + 1) at a zoom, which every
  // cell measured asks for.
  struct TCellPads {
    std::int32_t Padding = 0;
    double Zoom = 0;
    std::int32_t Pad = 0, Pad1 = 0;
    bool Known = false;
  };
  TCellPads CellPads;
  std::int32_t PageFirstRow = 0;
  bool HeadRepeated = false;

  // Tables larger than this many grid positions are not laid out: a
  // hostile document of 10,000 columns by 10,000 rows would need gigabytes.
  static constexpr std::int64_t MaxGridCells = 4'000'000;

  std::string ClassTagName() const override { return "TABLE"; }
  TMavaHTML_TABLE* AsTable() override { return this; }
  void AddChild(std::unique_ptr<TMavaHTMLobject> Child) override;
  bool AcceptsText() const override { return false; }
  std::string PlainText() const override;
  void Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) override;
  void Clear() override;
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  bool IsSupportedAttribute(const std::string& Name, const std::string& Value) override;
  void Draw() override;
  // The base bookmark; without a TITLE its caption is the text of the
  // table's first text run (its title row).
  TMavaHTMLBookmark* CreateBookmark() override;

  std::int32_t ColumnCount();
  std::int32_t RowCount();
  // Bar-chart cells ("display-bar:column" or "range"): the smallest and the
  // largest number of the bar cells of Column (-1: of the whole table).
  // False when none of them holds a number. Found once per column and layout.
  bool DisplayBarRange(std::int32_t Column, float& Minimum, float& Maximum);
  // The cell's rectangle on the current page.
  TRect CellRect(const TMavaHTML_TD& Cell) const;
  void FitColumns(bool ShrinkOnly);
  std::int32_t TotalColumnWidth() const;
  std::int32_t TableWidthFromAttribute() const;
  std::int32_t MinTableSpace() const;
  void PlaceCell(TMavaHTML_TD& Cell, std::int32_t RowPos, std::int32_t CellOrdinal);
  // The prefix sums behind CellRect, built after the row heights change.
  void UpdatePrefixSums();

private:
  struct TBarRange {
    bool Found = false;
    float Minimum = 0, Maximum = 0;
  };
  std::unordered_map<std::int32_t, TBarRange> FBarRanges;
  std::vector<std::int64_t> FColStart;  // sum of ColWidths before each column
  std::vector<std::int64_t> FRowStart;  // sum of RowHeights before each row
  std::vector<TMavaHTML_TR*> FHeadRows;
  std::vector<std::int32_t> FTaken;  // grid positions taken per row
  std::int32_t FFirstOpenRow = 0;    // rows above it are all full
};

// The table a cell belongs to, and its row.
TMavaHTML_TABLE* FindTable(const TMavaHTMLobject& Cell);
TMavaHTML_TR* FindRow(const TMavaHTMLobject& Cell);

// What text-run measuring gives back.
enum class TMeasureMode { Natural, FixedWidth, Narrowest };
using TFormattedLines = std::vector<TFormattedLine>;

// The text between two tags as words: a space is a word of its own, and the
// folded inline elements are formatting marks on the words.
class TMavaHTML_TEXT : public TMavaHTMLobject {
public:
  TMavaHTML_TEXT() { FClassBits = kClassFreesNothing | kClassStartsClear; }
  void StartInArena() { Words = THTMLWordList(THTMLArenaAllocator<THTMLFormattedString>(FArena)); }
  THTMLWordList Words;

  std::string ClassTagName() const override { return "TEXT"; }
  TMavaHTML_TEXT* AsTextRun() override { return this; }
  std::string MarkupText() const override;
  std::string PlainText() const override;
  void Clear() override;
  void MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) override;
  void Draw() override;
  void WriteHTML(std::vector<std::string>& Lines, const THTMLSaveSettings& Options) override;

  // The words of Text (a copy of it is kept with the run).
  void AddText(std::string_view Text);
  // The same for text that stays as long as the run's arena (the document
  // the parser reads): the words view it.
  void AddKeptText(std::string_view Text);
  void SplitIntoWords(std::string_view Text, bool Preformatted);
  // A word of Text, which is copied (a blank or marks alone need no copy).
  void AppendWord(std::string_view Text, std::uint16_t Flags);
  void InsertWord(std::int32_t Index, std::string_view Text, std::uint16_t Flags);
  void AppendMarks(std::uint16_t Flags) { AppendWord({}, Flags); }
  void InsertMarks(std::uint16_t Flags) { InsertWord(0, {}, Flags); }
  void AppendRun(const TMavaHTML_TEXT& Other);
  // The same for a run that is dropped afterwards: its words are moved.
  void AppendRun(TMavaHTML_TEXT&& Other);
  // A copy of Text that stays as long as this run.
  std::string_view KeepText(std::string_view Text);

  std::int32_t WordCount() const { return static_cast<std::int32_t>(Words.size()); }
  // Words that hold a character other than the space.
  std::int32_t TextWordCount() const;
  bool IsInPre() const;
  // The words as HTML: marks as tags, text with & < > escaped.
  std::string HTMLText() const;

  void BreakLines(TFormattedLines& Lines, std::int32_t StartX, std::int32_t LeftX, std::int32_t RightX,
                  bool SkipSpaces, bool Preformatted, std::int32_t& LineCount);
  void MeasureText(TRect& Box, bool SkipSpaces, bool Preformatted, TMeasureMode Mode);
  // The same with the words' widths known (WordWidths in the current font).
  void MeasureText(TRect& Box, bool SkipSpaces, bool Preformatted, TMeasureMode Mode,
                   const std::vector<std::int32_t>& Widths);
  // The width of every word in the current font, its marks applied in turn
  // (marks alone measure 0); the font is left as it was.
  void WordWidths(std::vector<std::int32_t>& Widths);

private:
  // MeasureBox of a run whose words carry no marks, outside a cell of fixed
  // widths.
  void MeasurePlainBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height);
  // Words of Text, which stays as long as they do. Words decoded from
  // references are kept in the arena for a document's text (InArena: bounded
  // by the document), else with the run.
  // Preformatted: 0 or 1, or kAskPreformatted for IsInPre when it matters.
  static constexpr int kAskPreformatted = -1;
  void SplitKeptText(std::string_view Text, int Preformatted, bool InArena);
  void PushWord(std::string_view Kept, std::uint16_t Flags);
  // Another run's words can be viewed as they stand when they view what
  // stays as long as this run: the document's bytes and words in the same
  // arena, not the copies that other run keeps for itself.
  bool SharesTextWith(const TMavaHTML_TEXT& Other) const {
    return FArena && Other.FArena == FArena && !Other.KeepsNodeTexts();
  }
};

// Rounds to the nearest integer, halves to even, within the 32-bit range.
std::int32_t HTMLRound(double Value);
// A decimal integer with an optional sign and nothing else; false when the
// text is no such number or leaves the 32-bit range.
bool ParseHTMLInteger(std::string_view Text, std::int32_t& Value);

// Upper case of ASCII letters only; other bytes stay as they are.
std::string HTMLUpperASCII(std::string_view Text);
std::string HTMLLowerASCII(std::string_view Text);
