/*
 * Keeps the state that measuring and drawing share: the canvas with its font, the layout box and
 * position, the font stack, the bookmark outline and the caches of text sizes. Outside a layout
 * the canvas stands on a small scratch picture; BeginLayout moves it to a caller's painter and
 * EndLayout back, and both carry the font across. Widths come from a store shared within the
 * thread, heights from a cache of the viewer, with a shortcut for the font asked last. NewLine
 * advances by the font's height and turns the page when another line would not fit.
 */
#include "reports/MavaHTMLViewer.h"

#include <QFontMetrics>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Windows' MulDiv: the product over the divisor, halves away from zero.
std::int32_t MulDivRound(std::int64_t A, std::int64_t B, std::int64_t C) {
  if (C == 0) return -1;
  const std::int64_t p = A * B;
  // Adding half the divisor before dividing rounds the half up: 3 * 1 / 2 gives (6 + 2) / 4 = 2.
  // The sign is put back afterwards, so -3 gives -2.
  const std::int64_t q = (std::abs(p) * 2 + std::abs(C)) / (2 * std::abs(C));
  return static_cast<std::int32_t>((p < 0) != (C < 0) ? -q : q);
}

}  // namespace

TMavaHTMLViewer::~TMavaHTMLViewer() {
  // A viewer destroyed from an event handled during its own layout would
  // pull the pages from under Render; owners wait until Busy is false.
  Q_ASSERT_X(!Busy, "TMavaHTMLViewer", "destroyed while a layout runs");
  EndPages();
  // The tree goes before the canvas and the style sheet it points into; its
  // arena goes with it.
  DropTree();
  Children.clear();
  SetInlineStyle(nullptr);
  ReleaseDocumentArena();
  // The canvas was made on a painter, so it goes before the scratch painter, which in turn goes
  // before the image it paints on.
  FCanvas.reset();
  FScratchPainter.reset();
}

void TMavaHTMLViewer::Clear() {
  TMavaHTMLobject::Clear();
  // Body, CurrentElement and Images are plain pointers to nodes and own nothing, so they must not
  // outlast the tree.
  Body = nullptr;
  Source = {};
  Tags.clear();
  TagTexts.clear();
  OptionalNext.clear();
  DocumentText = {};
  ParseDepth = 0;
  ParseStopped = false;
  MissingEndTagShown = false;
  CurrentElement = nullptr;
  CurrentPage = 0;
  FontStack.clear();
  Images.clear();
  Pictures = nullptr;
  PictureIndex = -1;
  ClearBookmarks();
}

TMavaHTMLArena* TMavaHTMLViewer::MakeDocumentArena() {
  // Overwrites the pointer without releasing an earlier arena; call it only when there is none, as
  // DocumentArena() does.
  FDocumentArena = TMavaHTMLArena::Create();
  return FDocumentArena;
}

void TMavaHTMLViewer::ReleaseDocumentArena() {
  // This gives up only the viewer's hold. With the pointer null, the next DocumentArena() call
  // makes a fresh arena.
  if (FDocumentArena) FDocumentArena->ReleaseOwner();
  FDocumentArena = nullptr;
}

void TMavaHTMLViewer::ClearBookmarks() {
  Bookmarks.Clear();
  // These point at bookmarks in the outline, so the two are emptied together.
  HeadingLevels.clear();
}

TMavaHTMLBookmark* TMavaHTMLViewer::AddBookmark(std::unique_ptr<TMavaHTMLBookmark> Bookmark) {
  if (!Bookmark) return nullptr;
  // Taken before the moves below, which leave Bookmark null.
  TMavaHTMLBookmark* b = Bookmark.get();
  auto* heading = dynamic_cast<TMavaHTML_HEADER*>(b->Element);
  if (!heading) {
    Bookmarks.AddChild(std::move(Bookmark));
    return b;
  }
  const std::size_t level = static_cast<std::size_t>(std::clamp(heading->Level, 0, 5));
  if (HeadingLevels.size() < level + 1) HeadingLevels.resize(level + 1, nullptr);
  TMavaHTMLBookmark* parent = nullptr;
  // The parent is the nearest shallower heading still on record, so a skipped level does no harm:
  // level 2 straight after level 0 is filed under level 0.
  for (std::size_t l = level; l-- > 0;)
    if (HeadingLevels[l]) {
      parent = HeadingLevels[l];
      break;
    }
  if (!parent) {
    Bookmarks.AddChild(std::move(Bookmark));
    if (NumberHeadings) heading->Number = std::to_string(Bookmarks.Count());
  } else {
    parent->AddChild(std::move(Bookmark));
    if (NumberHeadings) {
      const auto* parentHeading = dynamic_cast<const TMavaHTML_HEADER*>(parent->Element);
      heading->Number = (parentHeading ? parentHeading->Number : parent->Number) + "." + std::to_string(parent->Count());
    }
  }
  HeadingLevels[level] = b;
  // Forgets deeper headings, which belong to the section just closed. Levels 0, 1, 0, 2 are
  // numbered 1, 1.1, 2, 2.1; without this the last would land under 1.1.
  HeadingLevels.resize(level + 1);
  return b;
}

TMetafileCanvas* TMavaHTMLViewer::PageMetafileCanvas() const {
  // A page canvas may exist while the viewer draws on another painter, so the painter in use has
  // to be the page's own.
  return FPageCanvas && FPainter && FPainter == FPagePainter.get() ? FPageCanvas.get() : nullptr;
}

void TMavaHTMLViewer::WriteHTML(std::vector<std::string>& Lines, const THTMLSaveSettings& Options) {
  for (auto& c : Children) c->WriteHTML(Lines, Options);
}

void TMavaHTMLViewer::MakeCanvas() {
  if (FCanvas) return;
  if (!FScratchPainter) {
    // The image is set only while no painter exists, because a QPainter keeps using the device it
    // was opened on. Image and painter are then reused by later canvases.
    FScratchImage = QImage(8, 8, QImage::Format_RGB32);
    FScratchPainter = std::make_unique<QPainter>(&FScratchImage);
  }
  FCanvas = std::make_unique<TMavaReportCanvas>(*FScratchPainter);
}

TMavaReportCanvas& TMavaHTMLViewer::Canvas() {
  EnsureCanvas();
  return *FCanvas;
}

void TMavaHTMLViewer::BeginLayout(QPainter& Painter, const TRect& Box) {
  // A copy, because replacing FCanvas below destroys the font it holds. The painter must stay
  // alive until EndLayout.
  const TMavaCanvasFont font = Canvas().Font;
  FPainter = &Painter;
  FCanvas = std::make_unique<TMavaReportCanvas>(Painter);
  FCanvas->Font = font;
  PageBox = ClipBox = Box;
  Left = Box.Left;
  Top = Box.Top;
  Right = Box.Right;
  Bottom = Box.Bottom;
  X = Left;
  Y = Top;
  CurrentPage = 1;
  CurrentElement = nullptr;
  FontStack.clear();
}

void TMavaHTMLViewer::EndLayout() {
  const TMavaCanvasFont font = Canvas().Font;
  FPainter = nullptr;
  // Dropped so that EnsureCanvas builds a new canvas on the scratch painter; the caller's painter
  // may end after this.
  FCanvas.reset();
  EnsureCanvas();
  FCanvas->Font = font;
}

std::string TMavaHTMLViewer::FontKey() const { return MeasuredFontKey(FCanvas->Font); }

namespace {

// Equal short texts (font names, words).
bool SameShortText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && SameShortBytes(A.data(), B.data(), A.size());
}

// The fields of a font that its widths depend on.
bool SameMeasuredFont(const TMavaCanvasFont& A, const TMavaCanvasFont& B) {
  // Colour and ClearType are left out, so changing only those keeps the cached sizes in use. Of
  // the style, only the low four bits count.
  return A.Height == B.Height && (A.Style & 0x0F) == (B.Style & 0x0F) && SameShortText(A.Name, B.Name);
}

}  // namespace

// FCanvas must exist already; the callers see to it with EnsureCanvas. FFontWidths points into
// FWidthStore, so whenever the store is replaced the table is looked up again.
TMavaHTMLViewer::TWidthTable* TMavaHTMLViewer::CurrentWidthTable() {
  const TMavaCanvasFont& f = FCanvas->Font;
  if (FFontWidths && SameMeasuredFont(f, FWidthFont) && !FWidthStore->Full()) return FFontWidths;
  // A full store is left to the viewers still measuring with it: this one
  // takes the thread's store, a new one when that is the full one.
  if (!FWidthStore || FWidthStore->Full()) FWidthStore = TReportWidthStore::Shared();
  FWidthFont = f;
  FFontWidths = &FWidthStore->TableFor(f);
  FFontMeasuresKnown = false;
  return FFontWidths;
}

std::int32_t TMavaHTMLViewer::TextWidth(std::string_view Text) {
  EnsureCanvas();
  if (Text.empty()) return 0;
  return WidthIn(CurrentWidthTable(), Text);
}

TMavaHTMLViewer::TFontWidths TMavaHTMLViewer::CurrentFontWidths() {
  EnsureCanvas();
  TFontWidths widths(this, CurrentWidthTable());
  // Tested after CurrentWidthTable, which clears the flag when it takes another table; asked
  // earlier, the blank and height of the previous font could be returned.
  if (!FFontMeasuresKnown) {
    FFontSpace = widths.Width(" ");
    FFontHeight = TextHeight("Xg");
    FFontMeasuresKnown = true;
  }
  widths.SpaceWidth = FFontSpace;
  widths.Height = FFontHeight;
  return widths;
}

std::int32_t TMavaHTMLViewer::TextHeight(std::string_view Text) {
  EnsureCanvas();
  // The canvas height does not depend on the text: ascent plus descent. The
  // current font's height is kept at hand while the font stays, since every
  // line and cell asks it.
  const TMavaCanvasFont& f = FCanvas->Font;
  if (FHeightKnown && SameMeasuredFont(f, FHeightFont)) return FHeight;
  // The font changed since the last call: the map knows the fonts met before, and only a new one
  // is measured on the canvas.
  const std::string key = FontKey();
  std::int32_t h;
  if (auto it = FHeights.find(key); it != FHeights.end()) {
    h = it->second;
  } else {
    h = FCanvas->TextHeight(Text);
    FHeights.emplace(key, h);
  }
  FHeightFont = f;
  FHeight = h;
  FHeightKnown = true;
  return h;
}

// The sample letters do not matter: TextHeight caches by font alone, so this shares its value with
// the "Xg" of CurrentFontWidths.
std::int32_t TMavaHTMLViewer::LineHeight() { return TextHeight("bjTG"); }

void TMavaHTMLViewer::NewLine() {
  X = Left;
  const std::int32_t h = LineHeight();
  Y += h;
  // Tests whether one more line of this height fits. With Bottom 100 and height 12, a line begun
  // at 76 leads to 88 and stays, as 88 + 12 just fits; one begun at 80 leads to 92 and turns the
  // page.
  if (Y + h > Bottom) NewPage(true);
}

void TMavaHTMLViewer::CloseLine() {
  const bool keeps = CurrentElement && (dynamic_cast<TMavaHTML_HEADER*>(CurrentElement) ||
                                        dynamic_cast<TMavaHTML_IMG*>(CurrentElement) ||
                                        dynamic_cast<TMavaHTML_P*>(CurrentElement));
  // At the left edge nothing is done, so repeated calls add no blank lines.
  if (!keeps && X > Left) NewLine();
}

void TMavaHTMLViewer::NewPage(bool AllowSwap) {
  if (Busy) {
    NewPageOfReport(AllowSwap);
    return;
  }
  // Outside a report's layout a page is the layout box again from its top.
  ++CurrentPage;
  X = Left;
  Y = Top;
  CurrentElement = nullptr;
  // Called last, so the handler finds the new page number and position in place and may change
  // them.
  if (OnNewPage) OnNewPage(*this);
}

void TMavaHTMLViewer::PushFontState() {
  const TMavaCanvasFont& f = Canvas().Font;
  TFontSettings s;
  s.Name = f.Name;
  s.Height = f.Height;
  s.SizePt = FontSizePt;
  s.Color = f.Color;
  s.Style = f.Style;
  s.ClearType = f.ClearType;
  // Alignments, transform and point size live in the viewer, not in the canvas font, and are saved
  // along with it so that one pop restores them all.
  s.TextAlign = TextAlign;
  s.BlockAlign = BlockAlign;
  s.TextTransform = TextTransform;
  FontStack.push_back(std::move(s));
}

void TMavaHTMLViewer::PopFontState() {
  // A pop without a matching push leaves the font and alignments as they are.
  if (FontStack.empty()) return;
  TFontSettings s = std::move(FontStack.back());
  FontStack.pop_back();
  TMavaCanvasFont& f = Canvas().Font;
  if (f.Name != s.Name) f.Name = s.Name;
  f.ClearType = s.ClearType;
  if (f.Height != s.Height) f.Height = s.Height;
  FontSizePt = s.SizePt;
  if (f.Color != s.Color) f.Color = s.Color;
  if (f.Style != s.Style) f.Style = s.Style;
  TextAlign = s.TextAlign;
  BlockAlign = s.BlockAlign;
  TextTransform = s.TextTransform;
}

void TMavaHTMLViewer::SetFontSize(std::int32_t Points) {
  const std::int32_t ppi = HTMLRound(ScreenPixelsPerInch);
  // At 96 pixels per inch 10 points give 960 / 72, rounded to 13, so the height is -13, and -26 at
  // zoom 2. FontSizePt keeps the 10 whatever the zoom.
  const std::int32_t height = -MulDivRound(Points, ppi, 72);
  Canvas().Font.Height = HTMLRound(height * FZoom);
  FontSizePt = Points;
}

void TMavaHTMLViewer::SetFontHeight(std::int32_t Pixels) {
  TMavaCanvasFont& f = Canvas().Font;
  f.Height = HTMLRound(-Pixels * FZoom);
  const std::int32_t ppi = HTMLRound(ScreenPixelsPerInch);
  // The way back from pixels to points: at zoom 1 and 96 pixels per inch, 16 pixels give 16 * 72 /
  // 96 = 12 points.
  FontSizePt = std::abs(-MulDivRound(f.Height, 72, ppi));
}
