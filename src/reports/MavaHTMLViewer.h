#pragma once
// The document root of the page engine: it holds the report's 8-bit text
// while the parser runs, the style sheet, and all the state that measuring
// and drawing change (canvas and font stack, layout box, position, zoom,
// alignments). Elements reach it through TMavaHTMLobject::Viewer().
//
// The document text is taken byte for byte (UTF-8 from the report writer);
// tag offsets are byte offsets, and only ASCII letters change case.
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QPagedPaintDevice>
#include <QTemporaryFile>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drawing/MavaMetafile.h"
#include "model/MavaReportViewerRecords.h"
#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaReportCanvas.h"

class TReportPictures;
class IMavaProgressBar;
class TMavaPDFOutStream;
class TMetafileCanvas;

// One entry of the font stack.
struct TFontSettings {
  std::string Name;
  std::int32_t Height = 0;
  std::int32_t SizePt = 0;
  TColor Color = 0;
  std::uint8_t Style = 0;
  bool ClearType = false;
  std::int32_t TextAlign = 0;
  std::int32_t BlockAlign = 0;
  std::uint8_t TextTransform = 0;
};
using TFontData = std::vector<TFontSettings>;

// A tag of the document as the scan found it: where its "<" stands, its
// length up to and including ">", its name (upper case; "/" first for an
// end tag, "!" for comments and declarations) and the part after the name,
// as it stands in the document (attribute names are upper-cased when they
// are read). A start tag ending in "/" is self-closed; the slash is not
// part of its name. The name views a table of known names or the scan's
// buffer of other names; the part views the document or, for the few tags
// written in an odd way, the scan's buffer of such tags.
struct THTMLTagEntry {
  std::int32_t Offset = 0;
  std::int32_t Length = 0;
  std::string_view Name;
  std::string_view Attributes;
  // For a start tag: the index of the end tag that closes it when nested
  // start and end tags of its name are balanced in between; -1 when none.
  std::int32_t Match = -1;
  // The element kind of a known name (0: another name), by which the
  // parser makes the node and pairs the tags without comparing names.
  std::uint8_t Kind = 0;
  bool HasSpace = false;
  bool SelfClosed = false;
  bool IsEnd() const { return !Name.empty() && Name[0] == '/'; }
};

// What the scan keeps besides the entries: the names of tags that are not
// known and the texts of odd tags. Both are sized once, so that they never
// move under the entries that view them.
struct THTMLTagTexts {
  std::string Names;
  std::string Odd;
  void clear() {
    Names.clear();
    Odd.clear();
  }
  void shrink_to_fit() {
    Names.shrink_to_fit();
    Odd.shrink_to_fit();
  }
};

// The device a report is laid out for: a printer's resolution and paper
// rectangles, or (HasPrinter false) only the screen's height.
struct TPageDevice {
  bool HasPrinter = true;
  std::int32_t DpiX = 300, DpiY = 300;
  std::int32_t PhysicalWidth = 0, PhysicalHeight = 0;
  std::int32_t PageWidth = 0, PageHeight = 0;
  std::int32_t ScreenHeight = 1080;
};

// The reference device of every layout: a PDF-format printer on A4 at 300
// dots per inch. Machines without a printer (and without a display) lay a
// report out exactly as machines with one.
TPageDevice ReferencePageDevice();

// Where a stored page lives: compressed in memory, or in the page file at
// Offset with Length bytes.
struct TMavaPageMap {
  std::int64_t Offset = -1;
  std::int64_t Length = 0;
  // A page the page file refused (disk full, write error) stays in memory:
  // its index among those kept pages; -1 for a page in the file.
  std::int32_t Kept = -1;
};

class TMavaHTMLViewer : public TMavaHTMLobject, public IMavaHTMLStyleTarget {
public:
  static std::unique_ptr<TMavaHTMLViewer> Create() { return MakeNode<TMavaHTMLViewer>(nullptr); }
  ~TMavaHTMLViewer() override;

  // Nesting below this depth is not parsed: the element is kept empty and
  // its content skipped. Reports nest a few levels; this bounds the
  // recursion of parsing, drawing and writing on hostile text.
  static constexpr std::int32_t MaxDepth = 400;

  std::unique_ptr<TMavaHTMLStyleSheet> StyleSheet;
  // The document last parsed, as kept in its arena (empty after Clear).
  std::string_view Source;
  TMavaHTML_BODY* Body = nullptr;

  std::string ClassTagName() const override { return "VIEWER"; }
  void Clear() override;
  // Parses Source (the document as the parser knows it).
  void ParseDocument(std::string_view Text);
  // Where the nodes of the current document live; every parse starts a new
  // one, and the old one goes with the last of its nodes.
  TMavaHTMLArena* DocumentArena() { return FDocumentArena ? FDocumentArena : MakeDocumentArena(); }
  void WriteHTML(std::vector<std::string>& Lines, const THTMLSaveSettings& Options) override;

  // Parser state, alive while ParseDocument runs.
  std::vector<THTMLTagEntry> Tags;
  THTMLTagTexts TagTexts;  // what the entries of Tags view besides the document
  // Per element with an optional end tag (LI, P, COL, DD, LINK): for each
  // tag index, the first index from there on whose name closes it; -1 none.
  std::vector<std::vector<std::int32_t>> OptionalNext;
  // The document's bytes while it is parsed: a copy kept in the document's
  // arena, which the words of the text runs view.
  std::string_view DocumentText;
  std::int32_t ParseDepth = 0;
  bool ParseStopped = false;
  bool MissingEndTagShown = false;

  // --- layout state ---
  TRect PageBox, ClipBox;
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::int32_t X = 0, Y = 0;
  double FZoom = 1.0;
  double ScreenPixelsPerInch = 96.0;
  std::int32_t FontSizePt = 8;
  std::int32_t TextAlign = 0;
  std::int32_t BlockAlign = 0;
  std::uint8_t TextTransform = 0;
  bool FixedCellWidths = false;
  bool NoPageBreaks = false;
  TMavaHTMLobject* CurrentElement = nullptr;
  std::int32_t CurrentPage = 0;
  THeaderData Header, Footer;
  TFontData FontStack;
  // --- pages ---
  std::int32_t PhysicalWidth = 0, PhysicalHeight = 0;
  std::int32_t PageWidth = 0, PageHeight = 0;
  std::int32_t DpiX = 96, DpiY = 96;
  TMetafileReferenceDevice ReferenceDevice;
  QImage Logo;  // drawn in the page header, taken to be at 600 dpi
  bool PageNumbers = true;
  // Layout is under way: a second layout or destruction must wait.
  bool Busy = false;
  // Pages in memory at most; the 500th page of a swapping page break moves
  // the store to the page file.
  static constexpr std::int32_t PagesInMemory = 500;

  // --- bookmarks, heading numbers and pictures ---
  // The outline: the root's children are the top-level entries. Rebuilt by
  // every layout.
  TMavaHTMLBookmark Bookmarks;
  // The last heading bookmark of each heading level (nil where none).
  std::vector<TMavaHTMLBookmark*> HeadingLevels;
  bool NumberHeadings = false;
  // After the body: a table of contents of the bookmarks, placed before the
  // body's pages.
  bool ShowTOC = false;
  // The language code to lay the report out in; empty: the one in use.
  std::string Language;
  // Draws a front page before the table of contents: the handler draws on
  // the viewer's Canvas() over the whole page (0, 0, PageWidth, PageHeight),
  // PageBox being the content area inside the margins.
  std::function<void(TMavaHTMLViewer&)> OnDrawFrontPage;
  // The report's picture list while it is parsed (not owned): the k-th
  // image element with a SRC moves the k-th stream out of it.
  TReportPictures* Pictures = nullptr;
  std::int32_t PictureIndex = -1;
  std::vector<TMavaHTML_IMG*> Images;

  // Files a bookmark an element made: headings nest by level and, with
  // NumberHeadings, get their numbers (1, 1.1, 1.2, 2 ...); other entries
  // go to the top level. Gives the filed bookmark.
  TMavaHTMLBookmark* AddBookmark(std::unique_ptr<TMavaHTMLBookmark> Bookmark);
  void ClearBookmarks();
  // Pages are being laid out into the page store (bookmarks and heading
  // markers are made only then).
  bool HasPageList() const { return Busy; }
  // The metafile canvas of the page being drawn; nil when the viewer draws
  // on another painter.
  TMetafileCanvas* PageMetafileCanvas() const;

  // Page geometry, margins and zoom for Device.
  void GetPageMetrics(const TPageDevice& Device);
  // Loads a report: the header and footer texts and its lines, parsed.
  // Pictures (may be nil) is the report's picture list: the image elements
  // take their pictures out of it while the report is parsed; what they do
  // not take stays with the caller's list.
  void LoadReport(const std::string& Title, const std::string& HeaderCenterText, const std::string& FooterLeftText,
                  const std::string& FooterCenterText, std::vector<std::string>& Lines,
                  TReportPictures* Pictures = nullptr);
  // Lays the parsed report out on pages of Device into the page store.
  // False when a layout runs already.
  bool Render(const TPageDevice& Device);
  bool Render() { return Render(ReferencePageDevice()); }
  // The zoom of the last layout (page pixels per screen pixel); it stays
  // after Render, when Zoom() is 1 again.
  double LayoutZoom = 1.0;
  // Screen pixels per page pixel at 100 %: what the report window scales the
  // pages by so that a report shows at its printed size.
  double ScreenScale() const { return LayoutZoom > 0 ? 1.0 / LayoutZoom : 1.0; }
  // The front page and the table of contents, after the body's last page
  // (with ShowTOC or OnDrawFrontPage, and bookmarks to list).
  void BuildFrontMatter();
  // A page with nothing on it but white: the front page.
  void StartBlankPage();
  void DrawTocEntry(const TMavaHTMLBookmark& Bookmark, std::int32_t Level);
  void FinishPage(bool DrawHeaderFooter, bool AllowSwap);
  // A problem met while laying out ("No space found for table cell!"):
  // counted, and shown once per kind when the layout ends.
  void LayoutProblem(const std::string& Text);
  void ShowLayoutProblems();
  void HeaderRect(TRect& Rect);
  void FooterRect(TRect& Rect);
  void DrawHeader();
  void DrawFooter();
  // The class of the report's style sheet for the page header
  // ("OV_PageHeader"), footer ("OV_PageFooter") or page number
  // ("OV_PageNumber"); nil when the sheet has none.
  TMavaHTMLStyleElement* PageClass(std::string_view Name) const;
  // The header's chapter title: with page numbers and a table of contents,
  // the display text of the last top-level bookmark when it is a heading.
  std::string ChapterTitle() const;

  // The page store.
  std::int32_t PageCount() const;
  // A copy of page Index (from 0); null when out of range or empty.
  std::unique_ptr<TMetafile> GetPage(std::int32_t Index) const;
  void ReleasePages();
  bool PagesInFile() const { return FPageFile != nullptr; }
  std::string PageFileName() const;
  // Opens the page file (read and write); the default is an exclusive,
  // owner-only temporary file that is removed when it closes. Tests hand in
  // a device that fails. Null: the pages stay in memory.
  std::function<std::unique_ptr<QIODevice>()> PageFileFactory;
  // Pages the page file could not take and that stay in memory instead.
  std::int32_t PagesKeptInMemory() const { return static_cast<std::int32_t>(FKeptPages.size()); }
  // The last layout ran out of memory and holds only the pages made until
  // then (the user has been told).
  bool OutOfMemory = false;
  // Prints pages FromPage to ToPage (from 1) stretched over each printer
  // page. False when nothing could be printed.
  // Portrait turns the printer to portrait first.
  bool Print(QPagedPaintDevice& Printer, std::int32_t FromPage, std::int32_t ToPage, bool Portrait = false);
  // Prints the listed pages (from 1, in the order given; those outside the
  // report left out) as one job. False when none is in the report.
  bool Print(QPagedPaintDevice& Printer, const std::vector<std::int32_t>& Pages, bool Portrait = false);
  // The document as saved: a doctype, the code page, the style block and
  // the body as the nodes write it back.
  void WriteDocument(std::vector<std::string>& Lines, const THTMLSaveSettings& Options);
  // Saves the report under FileName in code page 1252 (characters outside
  // it as numeric references) with an "images" folder beside it. False when
  // the folder or the file cannot be written.
  // A folder of that name or a write-protected file is refused before
  // anything is written; SaveError then holds the system's reason.
  bool SaveAsHTML(const std::string& FileName, std::int32_t ImageWidth = 650);
  std::string SaveError;
  // Saves under GetFileName.
  bool SaveAsHTML(std::int32_t ImageWidth) { return SaveAsHTML(GetFileName(), ImageWidth); }
  // Asks for the file (the title's name, "HTML files"), then saves it with
  // pictures at most 650 pixels wide. False when cancelled or not saved.
  bool SaveAsHTMLDialog();
  // The output name without extension ("" until set), and the name to save
  // under: FileName + ".html", else the title without the characters that
  // file names cannot hold + ".html", else "Report.html".
  std::string FileName;
  std::string GetFileName();
  // FileName := Path's folder + its name without extension and without
  // the characters " # & * . / : ; < > ? \ |.
  void SetFileName(const std::string& Path);
  // Progress while saving and printing, set by the report window; not owned.
  IMavaProgressBar* ProgressBar = nullptr;
  // Saves the report as PDF under FileName (Options: low byte the picture
  // quality 0 lossless, 1 high ... 4 lowest) and opens it afterwards when
  // asked. A file that cannot be written is said so with the reason and
  // left as it was; false then, or when there are no pages.
  bool SaveAsPDF(std::uint16_t Options, const std::string& FileName, bool OpenAfterSave);
  // The PDF file of the laid-out pages, appended to Stream: one page per
  // report page, the heading markers as the outline. False without pages.
  bool ExportPDF(std::uint16_t Options, TMavaPDFOutStream& Stream);
  // Asks for the PDF file (the title's name, "Pdf files") and saves it;
  // Name gets the chosen file, empty when cancelled.
  bool SaveAs(std::string& Name, std::uint16_t Options, bool OpenAfterSave);

  // Called by NewPage after the position has moved to the new page's top.
  std::function<void(TMavaHTMLViewer&)> OnNewPage;

  // Draws on Painter inside Box: the layout box, page box and clip box
  // become Box and the position its top-left corner. Without a call the
  // viewer measures on a small picture of its own.
  void BeginLayout(QPainter& Painter, const TRect& Box);
  void EndLayout();
  bool Drawing() const { return FPainter != nullptr; }

  // IMavaHTMLStyleTarget
  TMavaReportCanvas& Canvas() override;
  double Zoom() const override { return FZoom; }
  void SetTextAlignment(std::int32_t Alignment) override { TextAlign = Alignment; }
  void SetTextTransform(std::uint8_t Transform) override { TextTransform = Transform; }
  void SetFontPointSize(std::int32_t Points) override { SetFontSize(Points); }
  void SetFontPixelHeight(std::int32_t Pixels) override { SetFontHeight(Pixels); }

  // Layout primitives.
  std::int32_t LineHeight();
  void NewLine();
  void CloseLine();
  void NewPage(bool AllowSwap);
  void PushFontState();
  void PopFontState();
  void SetFontSize(std::int32_t Points);
  void SetFontHeight(std::int32_t Pixels);

private:
  // The widths of the thread's report viewers (MavaReportCanvas.h); the
  // current font's table is kept at hand while the font stays.
  using TWidthTable = TReportWidthStore::TTable;

public:
  // Text measuring with the canvas font, cached per (font, text).
  std::int32_t TextWidth(std::string_view Text);
  // The widths of texts in the current font, whose width table is found
  // once: TextWidth checks the font at every call. Valid while the canvas
  // font stays as it was when asked.
  class TFontWidths {
  public:
    std::int32_t Width(std::string_view Text) const { return Text.empty() ? 0 : V->WidthIn(Table, Text); }
    // The font's blank and its height (TextHeight), asked of every run.
    std::int32_t SpaceWidth = 0;
    std::int32_t Height = 0;

  private:
    friend class TMavaHTMLViewer;
    TFontWidths(TMavaHTMLViewer* AV, TWidthTable* ATable) : V(AV), Table(ATable) {}
    TMavaHTMLViewer* V;
    TWidthTable* Table;
  };
  TFontWidths CurrentFontWidths();
  std::int32_t TextHeight(std::string_view Text);
  // The word widths of the run being measured: measuring asks for them once
  // per run, and a list kept here spares a heap block each time.
  std::vector<std::int32_t> MeasuredWidths;
  // Whether a preformatted element was ever part of this viewer's trees: a
  // run measured in a viewer without one need not ask its ancestors.
  bool HoldsPreformatted() const { return FHoldsPreformatted; }

protected:
  friend class TMavaHTMLobject;
  TMavaHTMLViewer() = default;

private:
  // Asked at every measured word: the test stands here, the making apart.
  void EnsureCanvas() {
    if (!FCanvas) MakeCanvas();
  }
  void MakeCanvas();
  void UsePainter(QPainter* Painter);
  void OpenPageCanvas();
  void ClosePageCanvas();
  void EndPages();
  void StorePage(const TMetafile& Page, bool AllowSwap);
  void NewPageOfReport(bool AllowSwap);
  void PageFont(const char* Name, std::int32_t Points, std::uint8_t Style);
  void HeaderFont();
  std::int32_t FTocNumberHeight = 0;
  void FooterFont();
  std::unique_ptr<TMetafile> FPageMetafile;
  std::unique_ptr<TMetafileCanvas> FPageCanvas;
  std::unique_ptr<QPainter> FPagePainter;
  std::vector<QByteArray> FPages;
  std::vector<TMavaPageMap> FPageMap;
  std::unique_ptr<QIODevice> FPageFile;
  std::vector<QByteArray> FKeptPages;
  bool FPageFileFailed = false;
  bool AppendToPageFile(const QByteArray& Data, TMavaPageMap& Map);
  void PageFileProblem();
  std::vector<std::pair<std::string, std::int32_t>> FLayoutProblems;
  QElapsedTimer FLastProcess;
  std::string FontKey() const;
  QPainter* FPainter = nullptr;
  QImage FScratchImage;
  std::unique_ptr<QPainter> FScratchPainter;
  std::unique_ptr<TMavaReportCanvas> FCanvas;
  // The store of word widths this viewer measures with, shared with the
  // other viewers of the thread (taken when first asked).
  std::shared_ptr<TReportWidthStore> FWidthStore;
  // The width table of the font in FCanvas (made when first asked).
  TWidthTable* CurrentWidthTable();
  // The width of a text (not empty) in the font of Table, the current one.
  std::int32_t WidthIn(TWidthTable* Table, std::string_view Text) { return FWidthStore->Width(Table, Text, *FCanvas); }
  std::unordered_map<std::string, std::int32_t> FHeights;
  TMavaCanvasFont FHeightFont;
  std::int32_t FHeight = 0;
  bool FHeightKnown = false;
  TMavaCanvasFont FWidthFont;
  TWidthTable* FFontWidths = nullptr;
  // The blank's width and the height of the font of FFontWidths, kept with
  // it (CurrentFontWidths); not known after the table changed.
  std::int32_t FFontSpace = 0;
  std::int32_t FFontHeight = 0;
  bool FFontMeasuresKnown = false;
  bool FHoldsPreformatted = false;
  TMavaHTMLArena* FDocumentArena = nullptr;
  void ReleaseDocumentArena();
  TMavaHTMLArena* MakeDocumentArena();
};

// The tag scan (exposed for the tools and the tests). The entries view Text
// and Texts, which the scan fills; both must outlive them.
std::vector<THTMLTagEntry> ScanHTMLTags(std::string_view Text, THTMLTagTexts& Texts);
// The tag text of the tag whose "<" stands at Offset: what follows up to the
// first ">", names upper case, values and quoted text as written, trimmed;
// "!" for comments and declarations. Length counts "<" and ">".
std::string ReadHTMLTag(std::string_view Text, std::int32_t Offset, bool& HasSpace, std::int32_t& Length);
// UTF-8 text in code page 1252; every character outside it becomes a
// numeric character reference.
std::string HTMLTextToWin1252(std::string_view Utf8);
// Folds the inline formatting elements and line breaks into text runs, in
// the whole tree below Node (children before their parents) ...
void MergeTextRuns(TMavaHTMLobject& Node);
// ... or only among Node's children, whose own children are merged already.
void MergeChildRuns(TMavaHTMLobject& Node);
// The node made for a tag name (upper case) by the element factory.
std::unique_ptr<TMavaHTMLobject> MakeHTMLElement(TMavaHTMLobject* Parent, std::string_view TagName);
