#pragma once
// CSS for reports: a style element holds the decoded properties of one
// selector (a tag such as "td" or a class such as ".ov_table_title"); a style
// sheet is the sorted list of them, loaded from one of the four built-in
// sheets or from its stored record; a bookmark is one entry of a report's
// outline.
//
// The parser reads a small subset of CSS in its own way, and the built-in
// sheets rely on it: values are lower-cased, a missing semicolon makes the
// rest part of the value, only "pt", "px" and "%" font sizes are read, and
// integer properties take no unit.
#include <QPoint>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "reports/MavaHTMLHelpers.h"
#include "reports/MavaReportCanvas.h"
#include "reports/MavaReportGraphic.h"

class TMavaFileBuffer;
class TReportLines;
class TMavaHTMLStyleSheet;

// What a style element needs of the page engine to apply a font and paint a
// box: the canvas with its font, the zoom (device pixels per CSS pixel), the
// current text alignment and transform, and the two font-size operations
// (points or pixel heights, both scaled by the zoom).
class IMavaHTMLStyleTarget {
public:
  virtual ~IMavaHTMLStyleTarget() = default;
  virtual TMavaReportCanvas& Canvas() = 0;
  virtual double Zoom() const = 0;
  virtual void SetTextAlignment(std::int32_t Alignment) = 0;
  virtual void SetTextTransform(std::uint8_t Transform) = 0;
  virtual void SetFontPointSize(std::int32_t Points) = 0;
  virtual void SetFontPixelHeight(std::int32_t Pixels) = 0;
};

// Margins and paddings: top, left, bottom, right.
struct TMavaHTMLBox4 {
  std::int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  bool operator==(const TMavaHTMLBox4&) const = default;
};

class TMavaHTMLStyleElement {
public:
  explicit TMavaHTMLStyleElement(TMavaHTMLStyleSheet* AOwner);
  ~TMavaHTMLStyleElement();
  TMavaHTMLStyleElement(const TMavaHTMLStyleElement&) = delete;
  TMavaHTMLStyleElement& operator=(const TMavaHTMLStyleElement&) = delete;

  TMavaHTMLStyleSheet* Owner;
  std::string Name;
  TMavaHTMLBox4 Margin;
  TMavaHTMLBox4 Padding;
  bool FontSet = false;
  std::string FontName;
  TColor FontColor = clNone;
  std::uint8_t FontStyle = 0;
  bool DefaultAlignment = true;
  std::int32_t Alignment = 0;
  std::int32_t FontSize = 0;
  float RelativeSize = 1.0f;
  std::uint8_t TextTransform = 0;
  TColor BackgroundColor = clNone;
  std::unique_ptr<TReportGraphic> BackgroundImage;
  bool SkipBackgroundImage = false;
  TMavaHTMLBorderSide BorderTop, BorderLeft, BorderRight, BorderBottom;
  std::int32_t BorderRadius = 0;

  void Clear();
  void SetName(std::string_view Text);
  void ParseStyle(std::string_view Selector, std::string_view CSSText);
  bool ApplyProperty(const std::string& PropertyName, const std::string& Value);
  std::string CSSText() const;
  void Assign(const TMavaHTMLStyleElement& Source);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
  // Reads the record SaveBinary writes; false (and ReadError set) when it
  // does not fit the buffer. Damaged values are clamped to their ranges.
  bool LoadBinary(TMavaFileBuffer& Buffer);
  void ScaleFont(float Factor);
  static bool HasBorder(const TMavaHTMLBorderSide& Side) { return Side.Style != psClear && Side.Width > 0; }
  TRect MarginBox(const TRect& Box, const IMavaHTMLStyleTarget& Viewer) const;
  TRect OutsetBox(const TRect& Box, const TMavaHTMLBox4& Amounts, const IMavaHTMLStyleTarget& Viewer) const;
  const TReportGraphic* BackgroundGraphic() const { return BackgroundImage.get(); }
  void ApplyFont(IMavaHTMLStyleTarget& Viewer) const;
  void DrawBackground(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const;
  void DrawBorders(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const;
  void DrawBorderTop(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const;
  void DrawBorderLeft(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const;
  void DrawBorderBottom(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const;
  void DrawBorderRight(const TRect& Box, IMavaHTMLStyleTarget& Viewer) const;

private:
  enum TSide { SideTop, SideLeft, SideBottom, SideRight };
  void DrawSide(TSide Which, const TRect& Box, IMavaHTMLStyleTarget& Viewer) const;
};

// The polylines that draw one border side (0 top, 1 left, 2 bottom, 3 right)
// of box B with corner radius R: the straight part, then its two corner arcs
// (a point per whole degree, clockwise from straight up) when R > 0.
std::vector<std::vector<QPoint>> BorderSidePolylines(int Which, const TRect& B, std::int32_t R);
// Pen width of a border side: round(width x zoom x 0.4), at least 1.
std::int32_t BorderPenWidth(std::uint8_t Width, double Zoom);

class TMavaHTMLStyleSheet {
public:
  explicit TMavaHTMLStyleSheet(std::string_view AName = {});
  ~TMavaHTMLStyleSheet();
  TMavaHTMLStyleSheet(const TMavaHTMLStyleSheet&) = delete;
  TMavaHTMLStyleSheet& operator=(const TMavaHTMLStyleSheet&) = delete;

  std::string Name;
  bool BuiltIn = false;
  // Pictures that "background-image" declarations take in order; not owned
  // until an element takes one (the element then owns it).
  std::vector<std::unique_ptr<TReportGraphic>> Pictures;
  std::int32_t PictureIndex = -1;

  void Clear();
  void Assign(const TMavaHTMLStyleSheet& Source);
  int Count() const { return static_cast<int>(FElements.size()); }
  TMavaHTMLStyleElement* Items(int Index) const {
    return Index >= 0 && Index < Count() ? FElements[static_cast<std::size_t>(Index)].get() : nullptr;
  }
  TMavaHTMLStyleElement* Find(std::string_view ElementName) const;
  TMavaHTMLStyleElement* FindClass(std::string_view ClassName) const;
  TMavaHTMLStyleElement* AddStyle(std::string_view Selector, std::string_view CSSText);
  void Sort();
  void LoadBuiltIn(std::string_view SheetName);
  void WriteStyleBlock(TReportLines& Lines) const;
  void SaveBinary(TMavaFileBuffer& Buffer) const;
  // Reads the record SaveBinary writes, with at most as many elements as the
  // remaining bytes can hold; false (ReadError set, the sheet cleared) when
  // it does not fit. The elements stay in stored order: Sort before Find.
  bool LoadBinary(TMavaFileBuffer& Buffer);
  // The element record has no room for relative font sizes ("110%"), so a
  // sheet read back would lose them. They follow the sheet's record where the
  // sheet is stored on its own: the element count, then one single per
  // element in list order. Reading takes them only when the count matches.
  void SaveRelativeSizes(TMavaFileBuffer& Buffer) const;
  bool LoadRelativeSizes(TMavaFileBuffer& Buffer);
  // The next picture of Pictures for a "background-image" declaration (moved
  // out of the list); nil when there is none.
  std::unique_ptr<TReportGraphic> TakeNextPicture();
  // Differs between any two sheets and changes whenever the elements do
  // (cleared, added, read, sorted), so that what was not found in a sheet
  // is known not to be there while its stamp stays. (An element renamed in
  // place needs Sort before Find in any case.)
  std::uint64_t Stamp() const { return FStamp; }

private:
  void Touch();
  std::vector<std::unique_ptr<TMavaHTMLStyleElement>> FElements;
  std::uint64_t FStamp = 0;
};

// Appends new sheets "Default", "Rounded Orange" and "Sakura"; the caller owns them.
void AddBuiltInStyleSheets(std::vector<std::unique_ptr<TMavaHTMLStyleSheet>>& List);

class TMavaHTMLobject;

class TMavaHTMLBookmark {
public:
  TMavaHTMLBookmark() { Clear(); }
  std::string Caption;
  std::vector<std::unique_ptr<TMavaHTMLBookmark>> Children;
  std::int32_t PageNumber = 0;
  // The node the entry points to; not owned.
  TMavaHTMLobject* Element = nullptr;
  // Chapter word and number when the entry belongs to a header (set by the
  // page engine's headers); empty otherwise.
  std::string ChapterPrefix;
  std::string Number;
  bool IsHeader = false;

  void Clear();
  void AddChild(std::unique_ptr<TMavaHTMLBookmark> Bookmark);
  int Count() const { return static_cast<int>(Children.size()); }
  TMavaHTMLBookmark* Items(int Index) const {
    return Index >= 0 && Index < Count() ? Children[static_cast<std::size_t>(Index)].get() : nullptr;
  }
  std::string DisplayText() const;
  void ShiftPages(std::int32_t Delta);
};
