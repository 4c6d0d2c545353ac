#pragma once
// The small XML reader and writer of script units and script projects: a tree
// of elements with names, attributes and texts, read from the program's own
// files and written back as indented lines.
//
// It understands what those files hold: elements with attributes, element
// texts, empty elements and a leading declaration. Comments, CDATA sections,
// namespaces and DTDs are not handled; they read as odd elements. The five
// predefined entities (&lt; &gt; &amp; &quot; &apos;) and numeric character
// references are decoded in attribute values and texts, and the writer
// escapes those five characters, so Pascal source full of "<" and "<>"
// survives a round trip and the files stay readable by other XML tools.
//
// What the writer emits reads back to the same tree: white space at either
// end of a value or text and control characters go out as character
// references (the reader trims only literal white space; "&#0;" stands for a
// zero byte), and names are read and written in one spelling that survives
// (bytes that would end a name, quote or open a reference become "_"; an
// element whose name starts with "?" is a declaration exactly when it has no
// children).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FasterList.h"

struct TXMLParameter {
  std::string Name;
  std::string Value;
};

using TXMLParameterList = std::vector<TXMLParameter>;

class TMavaXMLDocument;

class TMavaXMLNode {
public:
  explicit TMavaXMLNode(TMavaXMLNode* Parent = nullptr);
  virtual ~TMavaXMLNode();
  TMavaXMLNode(const TMavaXMLNode&) = delete;
  TMavaXMLNode& operator=(const TMavaXMLNode&) = delete;

  // Element name as read, case kept.
  std::string Name;
  // Byte offsets, in the document's full text, of the first and last byte of
  // the element's text; TextEnd < TextStart means no text.
  std::int32_t TextStart = 0;
  std::int32_t TextEnd = -1;

  TMavaXMLNode* Parent() const { return FParent; }

  // Appends Node to the children (this node owns it from now on) and makes
  // this node its parent. Returns the node.
  TMavaXMLNode* AddChild(std::unique_ptr<TMavaXMLNode> Node);
  int Count() const { return static_cast<int>(FChildren.size()); }
  // The child at Index; nullptr when Index is out of range.
  TMavaXMLNode* Children(int Index) const;

  int ParameterCount() const { return static_cast<int>(FParameters.size()); }
  const TXMLParameterList& Parameters() const { return FParameters; }
  // Appends an attribute (document order is kept).
  void AddParameter(const std::string& Name, const std::string& Value);
  // Looks up an attribute by name without regard to ASCII case. Value gets
  // the attribute's value, or empty when it is missing; a node without any
  // attribute leaves Value as it was. True when found and, unless
  // AcceptEmpty, not empty.
  bool GetParameter(const std::string& Name, std::string& Value, bool AcceptEmpty) const;

  // The element's text, trimmed of literal white space, entities decoded;
  // empty for nodes that belong to no loaded document.
  std::string GetText() const;

  // First child named Name exactly (case-sensitive); with Recursive each
  // child's subtree is searched, depth-first, before the next child.
  TMavaXMLNode* FindNode(const std::string& Name, bool Recursive) const;
  // The same search starting behind the child After (at the first child when
  // After is not a child of this node).
  TMavaXMLNode* FindNextNode(const std::string& Name, bool Recursive, const TMavaXMLNode* After) const;
  // Appends every matching child, and with Recursive after each child its own
  // matching descendants, in document order.
  void FindChildren(const std::string& Name, TFasterList<TMavaXMLNode>& List, bool Recursive) const;

  // Removes this node from its parent and destroys it with its subtree.
  // A node that no parent holds only loses its children: its owner frees it.
  // Do not touch the node after calling Delete.
  void Delete();
  // Frees all children and empties the attributes.
  virtual void Clear();
  // Reads this node's children from the document's tags, up to the closing
  // tag of this node (or the end of the tags).
  virtual void Parse();
  // Writes the node and its subtree as lines; two spaces of indentation for
  // every ancestor beyond the first, up to MaxIndentLevels.
  virtual void SaveToStrings(std::vector<std::string>& Lines) const;

  // Deepest nesting the reader builds; deeper elements in a hostile file are
  // read as siblings at this level, so no routine recurses without bound.
  static constexpr int MaxDepth = 1000;
  // Deepest indentation the writer gives, in levels of two spaces.
  static constexpr int MaxIndentLevels = 32;

protected:
  const TMavaXMLDocument* Document() const;

private:
  friend class TMavaXMLDocument;
  // SaveToStrings with the indentation level of this node given.
  void SaveLines(std::vector<std::string>& Lines, int Level) const;
  TMavaXMLNode* FParent = nullptr;
  // The document that read this node, whose text its offsets count in; the
  // way up to it would cost the node's depth at every GetText (a thousand
  // steps per element of a file nested MaxDepth deep). Nodes built in code
  // find their document by their parents.
  const TMavaXMLDocument* FDocument = nullptr;
  std::vector<std::unique_ptr<TMavaXMLNode>> FChildren;
  TXMLParameterList FParameters;
  mutable TXMLParameterList FSortedParameters;  // names upper case, sorted
  mutable bool FSorted = false;
};

class TMavaXMLDocument : public TMavaXMLNode {
public:
  TMavaXMLDocument();

  // The lines of the document as loaded.
  const std::vector<std::string>& Source() const { return FSource; }
  // Source joined with line feeds; every text offset counts in it.
  const std::string& Text() const { return FText; }

  void Clear() override;
  void Parse() override;
  // Writes the top-level elements (not the document node itself).
  void SaveToStrings(std::vector<std::string>& Lines) const override;

  // Clears the document and reads the file. False (and an empty document)
  // when the file cannot be read or is larger than MaxFileSize; memory
  // follows the file's real size.
  bool LoadFromFile(const std::string& FileName);
  void LoadFromStrings(const std::vector<std::string>& Lines);

  static constexpr std::int64_t MaxFileSize = 256LL * 1024 * 1024;

private:
  friend class TMavaXMLNode;
  struct TTag {
    std::int32_t Start;
    std::int32_t End;  // -1 while no ">" closes it
  };
  std::vector<std::string> FSource;
  std::string FText;
  std::vector<TTag> FTags;
  std::int32_t FCurrentTag = 0;
};
