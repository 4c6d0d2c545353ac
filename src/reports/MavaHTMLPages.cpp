// Pages of a report: page metrics of the reference device, opening and
// finishing pages recorded as metafiles, the running header and footer,
// and the page store (compressed pages in memory, then a page file).
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileTools.h"
#include "model/TavrenProgress.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"
#include "reports/MavaGraph.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportLanguage.h"
#include "reports/MavaReportWriter.h"

namespace {

std::int32_t RoundHalfEven(double V) { return static_cast<std::int32_t>(std::nearbyint(V)); }

// Text with its first Marker replaced by Value (messages keep their
// placeholder so that translations may move it).
std::string FillInOne(std::string Text, std::string_view Marker, const std::string& Value) {
  if (auto p = Text.find(Marker); p != std::string::npos) Text.replace(p, Marker.size(), Value);
  return Text;
}

// The device every report is laid out for has this resolution at most.
constexpr std::int32_t kMaxDpi = 300;

}  // namespace

TPageDevice ReferencePageDevice() {
  // A PDF page device needs no installed printer and no display, so the
  // layout does not change with the machine. (The printer dialog's PDF
  // printer is this same device.)
  QPdfWriter printer(QString{});
  printer.setResolution(kMaxDpi);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  TPageDevice d;
  d.HasPrinter = true;
  d.DpiX = printer.resolution();
  d.DpiY = printer.resolution();
  const QRect paper = printer.pageLayout().fullRectPixels(kMaxDpi);
  const QRect page = printer.pageLayout().paintRectPixels(kMaxDpi);
  d.PhysicalWidth = paper.width();
  d.PhysicalHeight = paper.height();
  d.PageWidth = page.width();
  d.PageHeight = page.height();
  return d;
}

void TMavaHTMLViewer::GetPageMetrics(const TPageDevice& Device) {
  if (Device.HasPrinter) {
    DpiX = std::max(1, Device.DpiX);
    DpiY = std::max(1, Device.DpiY);
    PhysicalWidth = Device.PhysicalWidth;
    PhysicalHeight = Device.PhysicalHeight;
    PageWidth = Device.PageWidth;
    PageHeight = Device.PageHeight;
    if (DpiX > kMaxDpi) {
      PhysicalWidth = static_cast<std::int32_t>(std::int64_t(PhysicalWidth) * kMaxDpi / DpiX);
      PageWidth = static_cast<std::int32_t>(std::int64_t(PageWidth) * kMaxDpi / DpiX);
      DpiX = kMaxDpi;
    }
    if (DpiY > kMaxDpi) {
      PhysicalHeight = static_cast<std::int32_t>(std::int64_t(PhysicalHeight) * kMaxDpi / DpiY);
      PageHeight = static_cast<std::int32_t>(std::int64_t(PageHeight) * kMaxDpi / DpiY);
      DpiY = kMaxDpi;
    }
  } else {
    // An A4 sheet at 300 dpi scaled to the screen's height.
    const std::int64_t sh = std::max(1, Device.ScreenHeight);
    PhysicalHeight = static_cast<std::int32_t>(sh);
    PhysicalWidth = static_cast<std::int32_t>(sh * 2480 / 7015);
    PageWidth = static_cast<std::int32_t>(sh * 2400 / 7015);
    PageHeight = static_cast<std::int32_t>(sh * 3349 / 7015);
    DpiX = DpiY = std::max<std::int32_t>(1, static_cast<std::int32_t>(sh * 300 / 7015));
  }
  PageWidth = std::max(1, PageWidth);
  PageHeight = std::max(1, PageHeight);
  ReferenceDevice = TMetafileReferenceDevice::FromResolution(PageWidth, PageHeight, DpiX, DpiY);
  FZoom = DpiX / ScreenPixelsPerInch;
  Left = RoundHalfEven(PageWidth * 0.075);
  Right = PageWidth - Left;
  Top = RoundHalfEven(PageHeight * 0.075 * 0.5);
  Bottom = PageHeight - Top;
  PageBox = ClipBox = TRect{Left, Top, Right, Bottom};
}

void TMavaHTMLViewer::LoadReport(const std::string& Title, const std::string& HeaderCenterText,
                                 const std::string& FooterLeftText, const std::string& FooterCenterText,
                                 std::vector<std::string>& Lines, TReportPictures* APictures) {
  if (Busy) return;
  ReleasePages();
  Clear();
  Header.LeftText = Title;
  Header.CenterText = HeaderCenterText;
  Footer.LeftText = FooterLeftText;
  Footer.CenterText = FooterCenterText;
  std::string text;
  std::size_t size = 0;
  for (const std::string& l : Lines) size += l.size() + 2;
  text.reserve(size);
  for (const std::string& l : Lines) {
    text += l;
    text += "\r\n";
  }
  Lines.clear();
  Pictures = APictures;
  ParseDocument(text);
}

void TMavaHTMLViewer::UsePainter(QPainter* Painter) {
  const TMavaCanvasFont font = Canvas().Font;
  FPainter = Painter;
  if (Painter) FCanvas = std::make_unique<TMavaReportCanvas>(*Painter);
  else {
    FCanvas.reset();
    EnsureCanvas();
  }
  FCanvas->Font = font;
}

void TMavaHTMLViewer::OpenPageCanvas() {
  FPageMetafile = std::make_unique<TMetafile>();
  FPageMetafile->SetWidth(PageWidth);
  FPageMetafile->SetHeight(PageHeight);
  FPageCanvas = std::make_unique<TMetafileCanvas>(*FPageMetafile, &ReferenceDevice);
  // One painter for all pages, begun on each page's canvas in turn: the
  // elements hold on to the viewer's canvas while they ask for new pages.
  if (!FPagePainter) FPagePainter = std::make_unique<QPainter>();
  FPagePainter->begin(FPageCanvas.get());
  if (FPainter != FPagePainter.get()) UsePainter(FPagePainter.get());
  // The page's background: the body style's picture stretched over the
  // page, else its colour, else white.
  const TMavaHTMLStyleElement* body = StyleSheet ? StyleSheet->Find("body") : nullptr;
  const TReportGraphic* picture = body ? body->BackgroundGraphic() : nullptr;
  if (picture && picture->Width() > 0 && picture->Height() > 0) {
    FPagePainter->fillRect(QRect(0, 0, PageWidth, PageHeight), Qt::white);
    picture->Draw(*FPagePainter, QRect(0, 0, PageWidth, PageHeight));
  } else {
    QColor paper(Qt::white);
    if (body && body->BackgroundColor != clNone) paper = mavagraph::ToQColor(body->BackgroundColor);
    FPagePainter->fillRect(QRect(0, 0, PageWidth, PageHeight), paper);
  }
}

void TMavaHTMLViewer::ClosePageCanvas() {
  if (FPagePainter && FPagePainter->isActive()) FPagePainter->end();
  if (FPageCanvas) FPageCanvas->Finish();
  FPageCanvas.reset();
}

void TMavaHTMLViewer::EndPages() {
  ClosePageCanvas();
  FPageMetafile.reset();
  if (FPainter && FPainter == FPagePainter.get()) UsePainter(nullptr);
  FPagePainter.reset();
}

void TMavaHTMLViewer::NewPageOfReport(bool AllowSwap) {
  PushFontState();
  if (FPageMetafile) {
    DrawHeader();
    DrawFooter();
    ClosePageCanvas();
    StorePage(*FPageMetafile, AllowSwap);
    FPageMetafile.reset();
  }
  OpenPageCanvas();
  PopFontState();
  PushFontState();
  ++CurrentPage;
  TRect h, f;
  HeaderRect(h);
  FooterRect(f);
  Top = h.Bottom;
  Bottom = f.Top;
  if (Body) {
    // The layout box takes the body's colour (the style's when it sets one,
    // else BGCOLOR); a background picture of the body style shows through.
    const TMavaHTMLStyleElement* style = StyleSheet ? StyleSheet->Find("body") : nullptr;
    const bool hasPicture = style && style->BackgroundGraphic() && style->BackgroundGraphic()->Width() > 0;
    TColor colour = Body->BackgroundColor;
    if (style && style->BackgroundColor != clNone) colour = style->BackgroundColor;
    if (!hasPicture && colour != 0xFFFFFF)
      FPagePainter->fillRect(QRect(Left, Top, Right - Left, Bottom - Top), mavagraph::ToQColor(colour));
  }
  PopFontState();
  X = Left;
  Y = Top;
  CurrentElement = nullptr;
  if (OnNewPage) OnNewPage(*this);
  // Long reports let the window repaint now and then. User input and
  // socket notifiers wait, and processEvents runs no deferred deletion, so
  // nothing can lay this viewer out again (Busy) or close it meanwhile.
  if (FLastProcess.isValid() && FLastProcess.elapsed() > 15000 && QCoreApplication::instance()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    FLastProcess.restart();
  }
}

void TMavaHTMLViewer::FinishPage(bool DrawHeaderFooter, bool AllowSwap) {
  if (!FPageMetafile) return;
  if (DrawHeaderFooter) {
    PushFontState();
    DrawHeader();
    DrawFooter();
    PopFontState();
  }
  ClosePageCanvas();
  // A page on which nothing was drawn since it opened is not kept.
  if (X > Left || Y > Top) StorePage(*FPageMetafile, AllowSwap);
  FPageMetafile.reset();
}

void TMavaHTMLViewer::PageFont(const char* Name, std::int32_t Points, std::uint8_t Style) {
  TMavaCanvasFont& f = Canvas().Font;
  f.Name = Name;
  f.Style = Style;
  f.Color = 0;
  SetFontSize(Points);
}

namespace {

// Box shrunk by Amounts (CSS pixels) at Zoom.
TRect ShrinkBy(const TRect& Box, const TMavaHTMLBox4& Amounts, double Zoom) {
  return TRect{Box.Left + RoundHalfEven(Amounts.Left * Zoom), Box.Top + RoundHalfEven(Amounts.Top * Zoom),
               Box.Right - RoundHalfEven(Amounts.Right * Zoom), Box.Bottom - RoundHalfEven(Amounts.Bottom * Zoom)};
}

// The top and bottom border widths of a class (those set), at Zoom.
std::int32_t VerticalBorders(const TMavaHTMLStyleElement& S, double Zoom) {
  std::int32_t h = 0;
  if (TMavaHTMLStyleElement::HasBorder(S.BorderTop)) h += RoundHalfEven(S.BorderTop.Width * Zoom);
  if (TMavaHTMLStyleElement::HasBorder(S.BorderBottom)) h += RoundHalfEven(S.BorderBottom.Width * Zoom);
  return h;
}

// Top and bottom margins and paddings of a class, at Zoom.
std::int32_t VerticalSpacing(const TMavaHTMLStyleElement& S, double Zoom) {
  return RoundHalfEven(S.Margin.Top * Zoom) + RoundHalfEven(S.Margin.Bottom * Zoom) +
         RoundHalfEven(S.Padding.Top * Zoom) + RoundHalfEven(S.Padding.Bottom * Zoom);
}

}  // namespace

TMavaHTMLStyleElement* TMavaHTMLViewer::PageClass(std::string_view Name) const {
  return StyleSheet ? StyleSheet->FindClass(Name) : nullptr;
}

void TMavaHTMLViewer::HeaderFont() {
  PageFont("Arial", 8, fsBold);
  if (TMavaHTMLStyleElement* cls = PageClass("OV_PageHeader")) cls->ApplyFont(*this);
}

void TMavaHTMLViewer::FooterFont() {
  PageFont("Arial", 6, 0);
  if (TMavaHTMLStyleElement* cls = PageClass("OV_PageFooter")) cls->ApplyFont(*this);
}

void TMavaHTMLViewer::HeaderRect(TRect& Rect) {
  Rect = ClipBox;
  Rect.Bottom = Rect.Top;
  if (!Header.WithinMargins) Rect = TRect{0, 0, PageWidth, 0};
  if (!Header.Visible) return;
  PushFontState();
  HeaderFont();
  TMavaHTMLStyleElement* cls = PageClass("OV_PageHeader");
  std::int32_t h = RoundHalfEven(Logo.height() * (DpiY / 600.0) * 1.01);
  if (!Header.WithinMargins && Logo.width() > 0)
    h = RoundHalfEven(double(Logo.height()) * (Rect.Right - Rect.Left) / Logo.width());
  h = std::max(h, 2 * LineHeight());
  if (const TReportGraphic* picture = cls ? cls->BackgroundGraphic() : nullptr; picture && picture->Width() > 0) {
    // A header picture spans the page at its own aspect.
    Rect = TRect{0, 0, PageWidth, 0};
    h = RoundHalfEven(double(picture->Height()) * PageWidth / picture->Width());
    if (cls->SkipBackgroundImage) {
      Rect.Left = Left;
      Rect.Right = Right;
    }
  }
  if (cls && Header.WithinMargins) h += VerticalBorders(*cls, FZoom) + VerticalSpacing(*cls, FZoom);
  PopFontState();
  Rect.Bottom = Rect.Top + h;
  Header.Height = h;
}

void TMavaHTMLViewer::FooterRect(TRect& Rect) {
  Rect = ClipBox;
  Rect.Top = Rect.Bottom;
  if (!Footer.Visible) return;
  PushFontState();
  PageFont("Arial", 6, 0);
  std::int32_t h = LineHeight();
  TMavaHTMLStyleElement* cls = PageClass("OV_PageFooter");
  if (cls) {
    cls->ApplyFont(*this);
    h += VerticalBorders(*cls, FZoom);
  }
  if (PageNumbers) {
    SetFontSize(FontSizePt + 1);
    std::int32_t hn = 0;
    if (TMavaHTMLStyleElement* number = PageClass("OV_PageNumber")) {
      number->ApplyFont(*this);
      hn = TextHeight("9") + RoundHalfEven(number->Margin.Top * FZoom) + RoundHalfEven(number->Margin.Bottom * FZoom) +
           2 * RoundHalfEven(number->Padding.Top * FZoom);
    } else {
      hn = TextHeight("9");
    }
    h = std::max(h, hn);
  }
  if (cls) h += VerticalBorders(*cls, FZoom) + VerticalSpacing(*cls, FZoom);
  PopFontState();
  Rect.Top = Rect.Bottom - h;
  Footer.Height = h;
}

std::string TMavaHTMLViewer::ChapterTitle() const {
  if (!PageNumbers || !ShowTOC || Bookmarks.Children.empty()) return {};
  const TMavaHTMLBookmark& last = *Bookmarks.Children.back();
  return dynamic_cast<const TMavaHTML_HEADER*>(last.Element) ? last.DisplayText() : std::string();
}

void TMavaHTMLViewer::DrawHeader() {
  if (!Header.Visible || !FPagePainter || !FPagePainter->isActive()) return;
  TRect r;
  HeaderRect(r);
  PushFontState();
  TMavaReportCanvas& c = Canvas();
  c.Painter.save();
  c.Painter.setPen(Qt::NoPen);
  HeaderFont();
  if (TMavaHTMLStyleElement* cls = PageClass("OV_PageHeader"); cls && Header.WithinMargins) {
    cls->DrawBackground(r, *this);
    if (Header.ShowBorders) cls->DrawBorders(r, *this);
    r = ShrinkBy(cls->MarginBox(r, *this), cls->Padding, FZoom);
  }
  if (!Logo.isNull() && Logo.width() > 0) {
    QRect target(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    if (Header.WithinMargins) {
      const int w = RoundHalfEven(Logo.width() * double(DpiX) / 600.0);
      const int hh = RoundHalfEven(Logo.height() * double(DpiY) / 600.0);
      target = QRect(r.Right - w, r.Top, w, hh);
    }
    c.Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    c.Painter.drawImage(target, Logo);
  }
  c.Painter.restore();
  c.Painter.setBrush(Qt::NoBrush);
  if (!Header.HideTexts) {
    if (!Header.LeftText.empty()) c.TextOut(r.Left, r.Top, Header.LeftText);
    if (!Header.CenterText.empty()) {
      SetFontSize(FontSizePt + 1);
      const std::int32_t w = TextWidth(Header.CenterText);
      c.TextOut((r.Left + r.Right - w) / 2, r.Top, Header.CenterText);
    }
    // The chapter the page belongs to: the last top-level heading so far.
    if (const std::string chapter = ChapterTitle(); !chapter.empty()) {
      SetFontSize(FontSizePt - 1);
      c.Font.Style |= fsItalic;
      const std::int32_t w = TextWidth(chapter);
      c.TextOut((r.Left + r.Right - w) / 2, r.Bottom - LineHeight(), chapter);
    }
  }
  PopFontState();
}

void TMavaHTMLViewer::DrawFooter() {
  if (!Footer.Visible || !FPagePainter || !FPagePainter->isActive()) return;
  TRect r;
  FooterRect(r);
  PushFontState();
  TMavaReportCanvas& c = Canvas();
  FooterFont();
  TMavaHTMLStyleElement* cls = PageClass("OV_PageFooter");
  if (cls) {
    c.Painter.save();
    c.Painter.setPen(Qt::NoPen);
    cls->DrawBackground(r, *this);
    cls->DrawBorders(r, *this);
    c.Painter.restore();
    r = ShrinkBy(cls->MarginBox(r, *this), cls->Padding, FZoom);
  }
  c.Painter.setBrush(Qt::NoBrush);
  if (!Footer.HideTexts) {
    if (!Footer.LeftText.empty()) c.TextOut(r.Left, r.Bottom - LineHeight(), Footer.LeftText);
    SetFontSize(FontSizePt + 1);
    std::string centre = Footer.CenterText;
    if (centre.empty()) centre = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    const std::int32_t w = TextWidth(centre);
    c.TextOut((r.Left + r.Right - w) / 2, (r.Top + r.Bottom - LineHeight()) / 2, centre);
    if (PageNumbers) {
      SetFontSize(FontSizePt + 1);
      TMavaHTMLStyleElement* number = PageClass("OV_PageNumber");
      if (number) number->ApplyFont(*this);
      const std::string text = std::to_string(CurrentPage);
      // A square at the right end, at least as wide as the number.
      TRect box = cls ? ShrinkBy(cls->MarginBox(r, *this), cls->Padding, FZoom) : r;
      const std::int32_t side = std::max({TextWidth(text), TextHeight(text), box.Bottom - box.Top});
      box.Left = box.Right - side;
      if (number) {
        c.Painter.save();
        c.Painter.setPen(Qt::NoPen);
        number->DrawBackground(box, *this);
        number->DrawBorders(box, *this);
        c.Painter.restore();
        box = ShrinkBy(number->MarginBox(box, *this), number->Padding, FZoom);
      }
      c.Painter.setBrush(Qt::NoBrush);
      c.TextOut((box.Left + box.Right - TextWidth(text)) / 2, (box.Top + box.Bottom - TextHeight(text)) / 2, text);
    }
  }
  PopFontState();
}

bool TMavaHTMLViewer::Render(const TPageDevice& Device) {
  if (Busy) return false;
  Busy = true;
  OutOfMemory = false;
  TBusyCursor hourglass;
  FLastProcess.start();
  // A report asked for in another language lays out in it (texts such as
  // "Table of contents"); the program's language comes back afterwards.
  TReportLanguageSwitch language(Language);
  struct TBusyEnd {
    TMavaHTMLViewer& V;
    ~TBusyEnd() {
      V.EndPages();
      V.FZoom = 1.0;
      V.FontStack.clear();
      V.Busy = false;
    }
  } busyEnd{*this};
  ClearBookmarks();
  ReleasePages();
  GetPageMetrics(Device);
  LayoutZoom = FZoom;
  FixedCellWidths = false;
  NoPageBreaks = false;
  FontStack.clear();
  CurrentPage = 0;
  CurrentElement = nullptr;
  PageFont("Arial", 10, 0);
  NewPageOfReport(false);
  if (!Body) {
    // Loose text without a body starts in the page engine's own small font.
    PageFont("Times New Roman", 8, 0);
    Canvas().Painter.setPen(Qt::red);
  }
  try {
    for (auto& c : Children) c->Draw();
    FinishPage(true, true);
    if (ShowTOC || OnDrawFrontPage) BuildFrontMatter();
  } catch (const std::bad_alloc&) {
    // The pages made so far stay, and the user is told that the report
    // stops short: a truncated report must not pass for a complete one.
    try {
      FinishPage(true, true);
    } catch (const std::bad_alloc&) {
    }
    OutOfMemory = true;
    MessageDlg(Translate("You do not have enough memory to view this report.") + "\r\n" +
                   FillInOne(Translate("Ran out of memory after %d pages."), "%d", std::to_string(PageCount())),
               mtError, mbOK);
  }
  ShowLayoutProblems();
  return true;
}

void TMavaHTMLViewer::LayoutProblem(const std::string& Text) {
  for (auto& p : FLayoutProblems)
    if (p.first == Text) {
      ++p.second;
      return;
    }
  FLayoutProblems.emplace_back(Text, 1);
}

void TMavaHTMLViewer::ShowLayoutProblems() {
  // One box per kind of problem and layout, with how often it happened,
  // rather than one modal box per cell.
  auto problems = std::move(FLayoutProblems);
  FLayoutProblems.clear();
  for (const auto& [text, count] : problems) {
    std::string message = Translate(text);
    if (count > 1) message += " (" + std::to_string(count) + ")";
    MessageDlg(message, mtError, mbOK);
  }
}

// ------------------------------------------------------------ page store

void TMavaHTMLViewer::PageFileProblem() {
  // Told once per layout; the pages themselves are not lost.
  if (FPageFileFailed) return;
  FPageFileFailed = true;
  LayoutProblem("The page file could not be written. The remaining pages are kept in memory.");
}

bool TMavaHTMLViewer::AppendToPageFile(const QByteArray& Data, TMavaPageMap& Map) {
  Map.Offset = FPageFile->size();
  Map.Length = Data.size();
  Map.Kept = -1;
  if (!FPageFileFailed && FPageFile->seek(Map.Offset) && FPageFile->write(Data) == Data.size()) return true;
  // A short write must not leave a page that reads back as nothing: the page
  // stays in memory, and so do the pages after it (the file is full).
  PageFileProblem();
  Map.Offset = -1;
  Map.Kept = static_cast<std::int32_t>(FKeptPages.size());
  FKeptPages.push_back(Data);
  return false;
}

namespace {

// A stored page: its length (four bytes, most significant first) and the
// zlib stream of its bytes, the form qCompress gives. The fastest level:
// the pages only live as long as the viewer (memory or the temporary page
// file). libdeflate makes and reads the same form in a fraction of zlib's
// time, which counted: compressing pages with pictures took a fifth of the
// time from a parsed report to its PDF, zlib's fastest level included.
QByteArray PackPage(const std::vector<std::uint8_t>& Bytes) {
  const auto size = Bytes.size();
  if (size > 0x7FFFFFFFu) return {};
  std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> c(libdeflate_alloc_compressor(1),
                                                                             libdeflate_free_compressor);
  if (!c) return qCompress(Bytes.data(), static_cast<qsizetype>(size), 1);
  QByteArray out(static_cast<qsizetype>(4 + libdeflate_zlib_compress_bound(c.get(), size)), Qt::Uninitialized);
  auto* o = reinterpret_cast<std::uint8_t*>(out.data());
  o[0] = static_cast<std::uint8_t>(size >> 24);
  o[1] = static_cast<std::uint8_t>(size >> 16);
  o[2] = static_cast<std::uint8_t>(size >> 8);
  o[3] = static_cast<std::uint8_t>(size);
  const std::size_t n = libdeflate_zlib_compress(c.get(), Bytes.data(), size, o + 4, out.size() - 4);
  if (n == 0) return qCompress(Bytes.data(), static_cast<qsizetype>(size), 1);
  out.truncate(static_cast<qsizetype>(4 + n));
  return out;
}

// The page's bytes again; empty when the stored form does not give exactly
// the length it announces.
QByteArray UnpackPage(const QByteArray& Packed) {
  if (Packed.size() < 4) return {};
  const auto* p = reinterpret_cast<const std::uint8_t*>(Packed.constData());
  const std::uint32_t size = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
  if (size == 0 || size > 0x7FFFFFFFu || size > TMavaFileBuffer::MaxDecompressedSize) return {};
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(libdeflate_alloc_decompressor(),
                                                                                 libdeflate_free_decompressor);
  if (!d) return qUncompress(Packed);
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  std::size_t actual = 0;
  if (libdeflate_zlib_decompress(d.get(), p + 4, static_cast<std::size_t>(Packed.size()) - 4, out.data(), size,
                                 &actual) != LIBDEFLATE_SUCCESS ||
      actual != size)
    return {};
  return out;
}

}  // namespace

void TMavaHTMLViewer::StorePage(const TMetafile& Page, bool AllowSwap) {
  std::vector<std::uint8_t> bytes;
  Page.SaveToStream(bytes);
  QByteArray data = PackPage(bytes);
  if (FPageFile) {
    TMavaPageMap m;
    AppendToPageFile(data, m);
    FPageMap.push_back(m);
    return;
  }
  FPages.push_back(std::move(data));
  if (static_cast<std::int32_t>(FPages.size()) >= PagesInMemory && AllowSwap && !FPageFileFailed) {
    std::unique_ptr<QIODevice> file;
    if (PageFileFactory) file = PageFileFactory();
    else {
      // The page file: exclusive create, owner-only, removed when closed.
      auto temporary = std::make_unique<QTemporaryFile>();
      if (temporary->open()) file = std::move(temporary);
    }
    if (!file || !file->isOpen()) {
      PageFileProblem();
      return;  // the pages stay in memory
    }
    std::vector<TMavaPageMap> map;
    map.reserve(FPages.size());
    for (const QByteArray& p : FPages) {
      TMavaPageMap m;
      m.Offset = file->pos();
      m.Length = p.size();
      if (file->write(p) != p.size()) {
        // The file cannot take the pages it has now: they stay in memory,
        // and later pages are not offered to a file again.
        PageFileProblem();
        return;
      }
      map.push_back(m);
    }
    FPageMap = std::move(map);
    FPages.clear();
    FPageFile = std::move(file);
  }
}

std::int32_t TMavaHTMLViewer::PageCount() const {
  return static_cast<std::int32_t>(FPageFile ? FPageMap.size() : FPages.size());
}

std::string TMavaHTMLViewer::PageFileName() const {
  const auto* file = dynamic_cast<const QFile*>(FPageFile.get());
  return file ? file->fileName().toStdString() : std::string();
}

std::unique_ptr<TMetafile> TMavaHTMLViewer::GetPage(std::int32_t Index) const {
  if (Index < 0 || Index >= PageCount()) return nullptr;
  QByteArray packed;
  if (FPageFile) {
    const TMavaPageMap& m = FPageMap[Index];
    if (m.Kept >= 0) {
      packed = FKeptPages[static_cast<std::size_t>(m.Kept)];
    } else {
      if (m.Length <= 0 || !FPageFile->seek(m.Offset)) return nullptr;
      packed = FPageFile->read(m.Length);
      if (packed.size() != m.Length) return nullptr;
    }
  } else {
    packed = FPages[Index];
  }
  const QByteArray bytes = UnpackPage(packed);
  if (bytes.isEmpty()) return nullptr;
  auto page = std::make_unique<TMetafile>();
  try {
    page->LoadFromStream(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size()));
  } catch (const std::exception&) {
    return nullptr;
  }
  return page;
}

void TMavaHTMLViewer::ReleasePages() {
  FPages.clear();
  FPageMap.clear();
  FKeptPages.clear();
  FPageFile.reset();  // closes and removes the file
  FPageFileFailed = false;
}

namespace {
// Drives the report window's progress bar, when it handed one in, and
// returns it to 0 at the end.
class TViewerProgress {
public:
  TViewerProgress(IMavaProgressBar* Bar, std::int32_t Max) : FBar(Bar) {
    if (!FBar) return;
    FBar->SetPosition(0);
    FBar->SetMax(Max);
  }
  ~TViewerProgress() {
    if (FBar) FBar->SetPosition(0);
  }
  void Step() {
    if (FBar) FBar->SetPosition(FBar->GetPosition() + 1);
  }
  TViewerProgress(const TViewerProgress&) = delete;
  TViewerProgress& operator=(const TViewerProgress&) = delete;

private:
  IMavaProgressBar* FBar;
};
}  // namespace

bool TMavaHTMLViewer::Print(QPagedPaintDevice& Printer, std::int32_t FromPage, std::int32_t ToPage, bool Portrait) {
  std::vector<std::int32_t> pages;
  for (std::int32_t i = std::max(1, FromPage); i <= std::min(ToPage, PageCount()); ++i) pages.push_back(i);
  return Print(Printer, pages, Portrait);
}

bool TMavaHTMLViewer::Print(QPagedPaintDevice& Printer, const std::vector<std::int32_t>& Pages, bool Portrait) {
  TBusyCursor hourglass;
  std::vector<std::int32_t> pages;
  for (const std::int32_t n : Pages)
    if (n >= 1 && n <= PageCount()) pages.push_back(n);
  if (pages.empty()) return false;
  if (Portrait) Printer.setPageOrientation(QPageLayout::Portrait);
  TViewerProgress progress(ProgressBar, static_cast<std::int32_t>(pages.size()));
  QPainter p;
  if (!p.begin(&Printer)) return false;
  const QRectF target(0, 0, Printer.width(), Printer.height());
  bool first = true;
  for (const std::int32_t n : pages) {
    if (!first && !Printer.newPage()) break;
    first = false;
    if (auto page = GetPage(n - 1)) page->Draw(p, target);
    progress.Step();
  }
  p.end();
  return true;
}

std::string TMavaHTMLViewer::GetFileName() {
  if (!FileName.empty()) return FileName + ".html";
  if (!Header.LeftText.empty()) return HTMLStripChars(Header.LeftText) + ".html";
  SetFileName("Report.html");
  return "Report.html";
}

void TMavaHTMLViewer::SetFileName(const std::string& Path) {
  // The folder is the part up to the last "/" (kept as written); the name
  // loses its extension and the characters file names cannot hold.
  const std::size_t slash = Path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
  FileName = folder + HTMLStripChars(name);
}

bool TMavaHTMLViewer::SaveAsHTMLDialog() {
  TFileDialogRequest request;
  request.FileName = Header.LeftText.empty() ? std::string("report.html") : HTMLStripChars(Header.LeftText) + ".html";
  if (const std::size_t slash = FileName.find_last_of('/'); slash != std::string::npos)
    request.InitialFolder = FileName.substr(0, slash);
  request.Filter = Translate("HTML files (*.html)") + "|*.html|";
  request.DefaultSuffix = "html";
  request.OverwritePrompt = true;
  const TFileDialogResult chosen = FileDialogService().SaveFile(request);
  if (!chosen.Accepted || chosen.FileName.empty()) return false;
  // The file always gets ".html", whatever was typed.
  SetFileName(chosen.FileName);
  return SaveAsHTML(650);
}

// ------------------------------------------------------------ saving as HTML

namespace {

// Unicode of the bytes 0x80 to 0x9F of code page 1252 (0 where unused).
constexpr char32_t kWin1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

namespace {
// The report title as element text.
// The report writer's escaping: control characters a title may hold from
// a model file must not reach the document either.
std::string HTMLTitleText(const std::string& Text) { return HTMLEscape(Text); }
}  // namespace

std::string HTMLTextToWin1252(std::string_view Utf8) {
  std::string out;
  out.reserve(Utf8.size());
  std::size_t i = 0;
  while (i < Utf8.size()) {
    const auto b = static_cast<unsigned char>(Utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // One UTF-8 sequence; a malformed one becomes the replacement character.
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    auto cont = [&](std::size_t k) {
      return i + k < Utf8.size() && (static_cast<unsigned char>(Utf8[i + k]) & 0xC0) == 0x80;
    };
    if (b >= 0xC2 && b < 0xE0 && cont(1)) {
      cp = ((b & 0x1F) << 6) | (Utf8[i + 1] & 0x3F);
      len = 2;
    } else if (b >= 0xE0 && b < 0xF0 && cont(1) && cont(2)) {
      cp = ((b & 0x0F) << 12) | ((Utf8[i + 1] & 0x3F) << 6) | (Utf8[i + 2] & 0x3F);
      len = 3;
      if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
    } else if (b >= 0xF0 && b < 0xF5 && cont(1) && cont(2) && cont(3)) {
      cp = ((b & 0x07) << 18) | ((Utf8[i + 1] & 0x3F) << 12) | ((Utf8[i + 2] & 0x3F) << 6) | (Utf8[i + 3] & 0x3F);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += len;
    if (cp >= 0xA0 && cp <= 0xFF) {
      out += static_cast<char>(cp);
      continue;
    }
    if (cp >= 0x80 && cp < 0xA0) continue;  // control characters are no text
    bool mapped = false;
    for (int k = 0; k < 32 && !mapped; ++k)
      if (kWin1252High[k] == cp) {
        out += static_cast<char>(0x80 + k);
        mapped = true;
      }
    if (!mapped) out += "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ";";
  }
  return out;
}

void TMavaHTMLViewer::WriteDocument(std::vector<std::string>& Lines, const THTMLSaveSettings& Options) {
  Lines.push_back("<!DOCTYPE html>");
  Lines.push_back("<html>");
  Lines.push_back("<head>");
  Lines.push_back("<meta charset=\"windows-1252\">");
  Lines.push_back("<title>" + HTMLTitleText(Header.LeftText.empty() ? std::string("Report") : Header.LeftText) +
                  "</title>");
  if (StyleSheet) {
    TReportLines style;
    StyleSheet->WriteStyleBlock(style);
    for (auto& l : style) Lines.push_back(l);
  }
  Lines.push_back("</head>");
  if (Body) Body->WriteHTML(Lines, Options);
  else Lines.push_back("<body></body>");
  Lines.push_back("</html>");
}

bool TMavaHTMLViewer::SaveAsHTML(const std::string& OutputName, std::int32_t ImageWidth) {
  TBusyCursor hourglass;
  SaveError.clear();
  auto fail = [this](std::string Reason) {
    SaveError = Reason.empty() ? std::string(std::strerror(EIO)) : std::move(Reason);
    return false;
  };
  auto systemReason = [] { return std::string(std::strerror(errno != 0 ? errno : EIO)); };
  TViewerProgress progress(ProgressBar, static_cast<std::int32_t>(Images.size()) + 1);
  const QFileInfo info(QString::fromStdString(OutputName));
  // A target the document cannot replace is refused before the pictures are
  // written beside it: a folder of that name, or a write-protected file
  // (writing atomically would get past its protection).
  if (info.isDir()) return fail(std::strerror(EISDIR));
  if (info.exists()) {
    std::string reason;
    if (!FileIsWritable(info.absoluteFilePath().toStdString(), reason)) return fail(reason);
  }
  QDir folder = info.absoluteDir();
  errno = 0;
  if (!folder.exists() && !QDir().mkpath(folder.absolutePath())) {
    // A file where a folder of the path should be: mkdir's own answer
    // ("File exists") would not tell the user what is wrong.
    for (QFileInfo up(folder.absolutePath()); !up.isRoot(); up = QFileInfo(up.absolutePath()))
      if (up.exists() && !up.isDir()) return fail(std::strerror(ENOTDIR));
    return fail(systemReason());
  }
  errno = 0;
  if (!folder.exists("images") && !folder.mkdir("images")) return fail(systemReason());
  THTMLSaveSettings options;
  options.DocumentFolder = folder.absolutePath().toStdString();
  options.ImageFolder = folder.filePath("images").toStdString();
  options.MaxImageWidth = ImageWidth;
  std::vector<std::string> lines;
  WriteDocument(lines, options);
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += "\r\n";
  }
  const std::string bytes = HTMLTextToWin1252(text);
  // Written as every save is, so that a full disk names its reason.
  std::string reason;
  const bool saved = SaveFileAtomically(
      info.absoluteFilePath().toStdString(),
      [&bytes](QIODevice& File) {
        return File.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
      },
      reason);
  return saved || fail(reason);
}

// ------------------------------------------------------------ front matter

namespace {
// A heading style as the table of contents takes it: its font at 0.8 of its
// height, in black, on no brush.
void ApplyTocStyle(TMavaHTMLViewer& V, const TMavaHTMLStyleElement& Style) {
  Style.ApplyFont(V);
  TMavaReportCanvas& c = V.Canvas();
  c.Font.Color = 0;
  c.Painter.setBrush(Qt::NoBrush);
  c.Font.Height = RoundHalfEven(c.Font.Height * 0.8);
}
}  // namespace

void TMavaHTMLViewer::StartBlankPage() {
  if (FPageMetafile) {
    ClosePageCanvas();
    StorePage(*FPageMetafile, false);
    FPageMetafile.reset();
  }
  OpenPageCanvas();
  // No body colour, header or footer: white from edge to edge.
  FPagePainter->fillRect(QRect(0, 0, PageWidth, PageHeight), Qt::white);
  ++CurrentPage;
  X = Left;
  Y = Top;
  CurrentElement = nullptr;
}

void TMavaHTMLViewer::DrawTocEntry(const TMavaHTMLBookmark& Bookmark, std::int32_t Level) {
  PushFontState();
  TMavaReportCanvas& c = Canvas();
  if (TMavaHTMLStyleElement* style = Bookmark.Element ? Bookmark.Element->StyleElement() : nullptr)
    ApplyTocStyle(*this, *style);
  c.Font.Style &= static_cast<std::uint8_t>(~(fsBold | fsItalic));
  const std::string text = Bookmark.DisplayText();
  const std::int32_t textHeight = TextHeight(text);
  const std::int32_t h = RoundHalfEven(textHeight * 1.05);
  if (Y + h > Bottom) NewPage(false);
  const std::int32_t x = X + Level * h;
  c.TextOut(x, Y, text);
  const std::int32_t textEnd = x + RoundHalfEven(TextWidth(text) * 1.01);
  // The page number in the contents' own height, on the entry's baseline.
  const std::string number = std::to_string(Bookmark.PageNumber);
  const std::int32_t entryFont = c.Font.Height;
  c.Font.Height = FTocNumberHeight;
  const std::int32_t numberWidth = TextWidth(number);
  const std::int32_t numberX = Right - RoundHalfEven(numberWidth * 1.01);
  c.TextOut(numberX, Y + textHeight - TextHeight(number), number);
  c.Font.Height = entryFont;
  // Dot leaders at multiples of 1.1 dot widths, so that they line up from
  // entry to entry, up to two dots before the number.
  const double step = TextWidth(".") * 1.1;
  if (step > 0) {
    // One font and pen for all the dots of the entry.
    const QFont font = c.Font.ToQFont();
    c.Painter.setFont(font);
    c.Painter.setPen(mavagraph::ToQColor(c.Font.Color));
    const int baseline = Y + QFontMetrics(font).ascent();
    const QString dot(QLatin1Char('.'));
    const double last = numberX - 2 * step;
    for (double k = std::ceil(textEnd / step); k * step <= last; k += 1)
      c.Painter.drawText(RoundHalfEven(k * step), baseline, dot);
  }
  Y += h;
  if (Y > Bottom) NewPage(false);
  for (const auto& child : Bookmark.Children) DrawTocEntry(*child, Level + 1);
  if (Y > Top) {
    Y += h / 10;
    if (Y > Bottom) NewPage(false);
  }
  PopFontState();
}

void TMavaHTMLViewer::BuildFrontMatter() {
  if (Bookmarks.Children.empty()) return;
  FinishPage(true, true);
  const std::int32_t bodyPages = PageCount();
  const bool pageNumbers = PageNumbers;
  const std::string centreText = Header.CenterText;
  PageNumbers = false;
  CurrentPage = 0;
  const bool frontPage = static_cast<bool>(OnDrawFrontPage);
  if (frontPage) {
    StartBlankPage();
    OnDrawFrontPage(*this);
    Y = PageHeight;
    FinishPage(false, false);
  }
  std::int32_t tocPage = 0;
  if (ShowTOC) {
    Header.CenterText = Translate("Table of contents");
    NewPage(false);
    tocPage = CurrentPage;
    PushFontState();
    TMavaReportCanvas& c = Canvas();
    if (TMavaHTMLStyleElement* h1 = StyleSheet ? StyleSheet->Find("h1") : nullptr) {
      ApplyTocStyle(*this, *h1);
      c.Font.Height = RoundHalfEven(c.Font.Height * 1.7);
    } else {
      SetFontSize(18);
    }
    if (TMavaHTMLStyleElement* h2 = StyleSheet ? StyleSheet->Find("h2") : nullptr) ApplyTocStyle(*this, *h2);
    else SetFontSize(12);
    FTocNumberHeight = c.Font.Height;
    const std::string title = Translate("Table of contents");
    const std::int32_t th = TextHeight(title);
    Y += th;
    c.TextOut((Left + Right - TextWidth(title)) / 2, Y, title);
    Y += RoundHalfEven(1.5f * static_cast<float>(th));
    for (const auto& b : Bookmarks.Children) DrawTocEntry(*b, 0);
    PopFontState();
    FinishPage(true, false);
  }
  PageNumbers = pageNumbers;
  // The body keeps its own header text when it is laid out again.
  Header.CenterText = centreText;
  const std::int32_t frontPages = PageCount() - bodyPages;
  if (frontPages <= 0) return;
  if (FPageFile) std::rotate(FPageMap.begin(), FPageMap.begin() + bodyPages, FPageMap.end());
  else std::rotate(FPages.begin(), FPages.begin() + bodyPages, FPages.end());
  for (const auto& b : Bookmarks.Children) b->ShiftPages(frontPages);
  auto entry = [](const std::string& Caption, std::int32_t Page) {
    auto b = std::make_unique<TMavaHTMLBookmark>();
    b->Caption = Caption;
    b->PageNumber = Page;
    return b;
  };
  auto& list = Bookmarks.Children;
  if (ShowTOC && tocPage > 0) list.insert(list.begin(), entry(Translate("Table of contents"), tocPage));
  if (frontPage) list.insert(list.begin(), entry(Translate("Document page"), 1));
}
