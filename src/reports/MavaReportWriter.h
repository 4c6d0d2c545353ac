#pragma once
// The report writer: every calculation writes its report as a list of HTML
// fragments (TReportLines) plus a list of pictures (TReportPictures), one
// picture per image tag in the order the tags were written, and hands both
// to TMavaEdit::ShowReport.
//
// Escaping: HTMLText (= HTMLEscape) turns & < > and " into entities (and
// control characters into blanks, see HTMLEscape). Every text that comes
// from a model or a file (names of the project, tanks, conditions,
// criteria; user tables) goes through it before it reaches a heading, a
// cell or a font routine. Producers write entities and markup of
// their own outside it. The routines here write their arguments unchanged;
// only the attribute values they build themselves (image names, titles) are
// made safe here.
//
// Ownership: the picture list owns its streams. The page engine moves the
// k-th stream out of the list into the k-th image element; whatever no image
// takes is freed with the list (or earlier with ReleaseObjectList). A graphic
// given to HTMLImage is moved in and consumed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/MavaColorTypes.h"
#include "reports/MavaReportGraphic.h"

class TMavaHTMLStyleSheet;

// An ordered list of strings; Text joins them with line breaks and SetText
// splits a text at line breaks (CR LF, LF or CR).
class TReportLines {
public:
  void Add(std::string Line) { FLines.push_back(std::move(Line)); }
  int Count() const { return static_cast<int>(FLines.size()); }
  const std::string& operator[](int Index) const { return FLines[static_cast<std::size_t>(Index)]; }
  std::string& operator[](int Index) { return FLines[static_cast<std::size_t>(Index)]; }
  void Clear() { FLines.clear(); }
  void Reserve(std::size_t N) { FLines.reserve(N); }
  std::string Text() const;
  void SetText(std::string_view Text);
  const std::vector<std::string>& Lines() const { return FLines; }
  std::vector<std::string>::const_iterator begin() const { return FLines.begin(); }
  std::vector<std::string>::const_iterator end() const { return FLines.end(); }

private:
  std::vector<std::string> FLines;
};

// A row array of a table (head, body or foot rows).
using TReportRows = std::vector<std::string>;

// One picture of the picture list, in its stored form: JPEG and PNG
// pictures as their file bytes, bitmaps and metafiles as their own stream
// form compressed with zlib (fastest level, with the zlib header).
using TReportPictureStream = std::vector<std::uint8_t>;

// The picture list: owns its streams.
class TReportPictures {
public:
  void Add(std::unique_ptr<TReportPictureStream> Stream) { FItems.push_back(std::move(Stream)); }
  int Count() const { return static_cast<int>(FItems.size()); }
  // The stream at Index (nil out of range or once taken).
  const TReportPictureStream* Items(int Index) const {
    return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)].get() : nullptr;
  }
  // Moves the stream at Index out of the list (nil out of range or once taken).
  std::unique_ptr<TReportPictureStream> Take(int Index) {
    return Index >= 0 && Index < Count() ? std::move(FItems[static_cast<std::size_t>(Index)]) : nullptr;
  }
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<TReportPictureStream>> FItems;
};

// Drops every picture of the list and empties it; nothing for nil.
void ReleaseObjectList(TReportPictures* List);

// --- inline routines ------------------------------------------------------------------
std::string HTMLHeader(std::string_view Text, std::int32_t Level);
// & < > and " as entities; control characters but tab, line feed, form
// feed and carriage return (C0, DEL, C1) as blanks; everything else
// unchanged.
std::string HTMLEscape(std::string_view Text);
std::string HTMLText(std::string_view Text);
std::string HTMLBold(std::string_view Text);
std::string HTMLItalic(std::string_view Text);
std::string HTMLUnderline(std::string_view Text);
std::string HTMLStrike(std::string_view Text);
std::string HTMLSubscript(std::string_view Text);
std::string HTMLSuperscript(std::string_view Text);
std::string HTMLListItem(std::string_view Text);
// A negative colour writes no colour attribute; the tags are written even
// for an empty text.
std::string HTMLFont(std::string_view Size, std::int32_t Color, std::string_view Text);
std::string HTMLLineBreaks(std::int32_t Count);
std::string HTMLPageBreak();
// "#RRGGBB" from a colour in Windows order (red in the lowest byte).
std::string ColorToHTML(std::int32_t Color);

// --- tables -------------------------------------------------------------------------
void AddReportLine(const std::string& Line, TReportRows& Rows);
std::string AddTableRow(const std::vector<std::string>& Texts, const std::vector<std::int32_t>& ColSpans,
                        const std::vector<std::string>& Alignments);
std::string AddTableRowWithClass(const std::vector<std::string>& Texts, const std::vector<std::int32_t>& ColSpans,
                                 const std::vector<std::string>& Alignments, const std::string& RowClass);
std::string AddTableRowFull(const std::vector<std::string>& Texts, const std::vector<std::int32_t>& ColSpans,
                            const std::vector<std::int32_t>& RowSpans, const std::vector<std::string>& Widths,
                            const std::vector<std::string>& Alignments, const std::string& RowClass);
std::string AddTableRowGeneral(const std::vector<std::string>& Texts, const std::vector<std::int32_t>& ColSpans,
                               const std::vector<std::int32_t>& RowSpans, const std::vector<std::string>& Widths,
                               const std::vector<std::string>& Alignments, const std::string& RowClass,
                               const std::vector<std::string>& Styles);
void AddTable(TReportLines& Lines, const std::string& Width, const TReportRows& HeadRows, const TReportRows& BodyRows,
              const TReportRows& FootRows, const std::string& Title, const std::string& TableClass);
void AddTableFromRows(TReportLines& Lines, const std::string& Width, const TReportRows& HeadRows,
                      const std::vector<TReportRows>& Bodies, const TReportRows& FootRows, const std::string& Title,
                      const std::string& TableClass);

// --- pictures -----------------------------------------------------------------------
// Consumes Graphic (nil: nothing written). Appends its stream to Pictures and
// returns the image tag, which is also added to Lines when given.
std::string HTMLImage(std::unique_ptr<TReportGraphic> Graphic, const std::string& Name, TReportLines* Lines,
                      TReportPictures& Pictures, std::int32_t Width, std::int32_t Height, bool RotateLandscape,
                      const std::string& Align);
std::string HTMLImageAligned(std::unique_ptr<TReportGraphic> Graphic, const std::string& Name, TReportLines* Lines,
                             TReportPictures& Pictures, std::int32_t Width, std::int32_t Height,
                             const std::string& Align);
std::string HTMLImageCentered(std::unique_ptr<TReportGraphic> Graphic, const std::string& Name, TReportLines* Lines,
                              TReportPictures& Pictures, std::int32_t Width, std::int32_t Height);
// The picture in the picture-list form; nil for no graphic.
std::unique_ptr<TReportPictureStream> GraphicToStream(const TReportGraphic* Graphic);
// A graphic read back from a picture-list stream by the extension (".bmp",
// ".jpg"/".jpeg", ".png", ".emf"/".wmf", any case); nil for no or an empty
// stream, another extension or data that holds no such picture.
std::unique_ptr<TReportGraphic> LoadReportImage(const TReportPictureStream* Stream, std::string_view Extension);
// The width and height LoadReportImage's graphic would have; (0, 0) where it
// would give none. A PNG or JPEG picture is sized from its header without
// decoding its pixels, so that a picture measured first and drawn later is
// decoded once; a header that announces more pixels than its bytes can hold
// gives (0, 0), as the full read does.
QSize ReportImageSize(const TReportPictureStream* Stream, std::string_view Extension);
// The file extension of a graphic's kind.
std::string ReportImageExtension(const TReportGraphic& Graphic);
// Width given to a picture that has neither width nor height: 650 pixels at
// 96 pixels per inch, more on a finer screen. Without a screen (headless
// runs) the page engine's reference resolution, 96 pixels per inch, holds.
std::int32_t DefaultImageWidth();
// "images/" + the trimmed name, a blank and a digits-only time stamp, with
// the extension.
std::string ReportImageFileName(const std::string& Name, const std::string& Extension);

// --- documents ----------------------------------------------------------------------
// Wraps the lines into a complete document in place: a doctype, html, head
// with a charset declaration and the sheet's style block (when a sheet is
// given), body.
void HTMLDocument(const TMavaHTMLStyleSheet* StyleSheet, TReportLines& Lines);
// Opens the file with the desktop's associated program; a failure shows
// "Unable to open document %s.".
void OpenDocument(const std::string& FileName);
