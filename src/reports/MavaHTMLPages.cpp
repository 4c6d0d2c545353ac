// Pages of a report: page metrics of the reference device, opening and
// finishing pages recorded as metafiles, the running header and footer,
// and the page store (compressed pages in memory, then a page file).
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "reports/MavaGraph.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportWriter.h"

namespace {

std::int32_t RoundHalfEven(double V) { return static_cast<std::int32_t>(std::nearbyint(V)); }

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
  // The page's background: the body style's colour, else white.
  QColor paper(Qt::white);
  if (StyleSheet)
    if (TMavaHTMLStyleElement* s = StyleSheet->Find("body"); s && s->BackgroundColor != clNone)
      paper = mavagraph::ToQColor(s->BackgroundColor);
  FPagePainter->fillRect(QRect(0, 0, PageWidth, PageHeight), paper);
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
  if (Body && Body->BackgroundColor != 0xFFFFFF)
    FPagePainter->fillRect(QRect(Left, Top, Right - Left, Bottom - Top), mavagraph::ToQColor(Body->BackgroundColor));
  PopFontState();
  X = Left;
  Y = Top;
  CurrentElement = nullptr;
  if (OnNewPage) OnNewPage(*this);
  // Long reports let the window repaint now and then. User input waits, so
  // nothing can lay this viewer out again or close it meanwhile (Busy).
  if (FLastProcess.isValid() && FLastProcess.elapsed() > 15000 && QCoreApplication::instance()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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

void TMavaHTMLViewer::HeaderRect(TRect& Rect) {
  Rect = ClipBox;
  Rect.Bottom = Rect.Top;
  if (!Header.WithinMargins) Rect = TRect{0, 0, PageWidth, 0};
  if (!Header.Visible) return;
  PushFontState();
  PageFont("Arial", 8, fsBold);
  std::int32_t h = RoundHalfEven(Logo.height() * (DpiY / 600.0) * 1.01);
  if (!Header.WithinMargins && Logo.width() > 0)
    h = RoundHalfEven(double(Logo.height()) * (Rect.Right - Rect.Left) / Logo.width());
  h = std::max(h, 2 * LineHeight());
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
  if (PageNumbers) {
    SetFontSize(FontSizePt + 1);
    h = std::max(h, TextHeight("9"));
  }
  PopFontState();
  Rect.Top = Rect.Bottom - h;
  Footer.Height = h;
}

void TMavaHTMLViewer::DrawHeader() {
  if (!Header.Visible || !FPagePainter || !FPagePainter->isActive()) return;
  TRect r;
  HeaderRect(r);
  PushFontState();
  TMavaReportCanvas& c = Canvas();
  if (!Logo.isNull() && Logo.width() > 0) {
    QRect target(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    if (Header.WithinMargins) {
      const int w = RoundHalfEven(Logo.width() * double(DpiX) / 600.0);
      const int hh = RoundHalfEven(Logo.height() * double(DpiY) / 600.0);
      target = QRect(r.Right - w, r.Top, w, hh);
    }
    c.Painter.drawImage(target, Logo);
  }
  c.Painter.setBrush(Qt::NoBrush);
  if (!Header.HideTexts) {
    PageFont("Arial", 8, fsBold);
    if (!Header.LeftText.empty()) c.TextOut(r.Left, r.Top, Header.LeftText);
    if (!Header.CenterText.empty()) {
      SetFontSize(FontSizePt + 1);
      const std::int32_t w = TextWidth(Header.CenterText);
      c.TextOut((r.Left + r.Right - w) / 2, r.Top, Header.CenterText);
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
  c.Painter.setBrush(Qt::NoBrush);
  if (!Footer.HideTexts) {
    PageFont("Arial", 6, 0);
    if (!Footer.LeftText.empty()) c.TextOut(r.Left, r.Bottom - LineHeight(), Footer.LeftText);
    SetFontSize(FontSizePt + 1);
    std::string centre = Footer.CenterText;
    if (centre.empty()) centre = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    const std::int32_t w = TextWidth(centre);
    c.TextOut((r.Left + r.Right - w) / 2, (r.Top + r.Bottom - LineHeight()) / 2, centre);
    if (PageNumbers) {
      SetFontSize(FontSizePt + 1);
      const std::string number = std::to_string(CurrentPage);
      const std::int32_t side = std::max({TextWidth(number), LineHeight(), r.Bottom - r.Top});
      const TRect box{r.Right - side, r.Top, r.Right, r.Bottom};
      c.TextOut((box.Left + box.Right - TextWidth(number)) / 2, (box.Top + box.Bottom - LineHeight()) / 2, number);
    }
  }
  PopFontState();
}

bool TMavaHTMLViewer::Render(const TPageDevice& Device) {
  if (Busy) return false;
  Busy = true;
  TBusyCursor hourglass;
  FLastProcess.start();
  struct TBusyEnd {
    TMavaHTMLViewer& V;
    ~TBusyEnd() {
      V.EndPages();
      V.FZoom = 1.0;
      V.Busy = false;
    }
  } busyEnd{*this};
  ReleasePages();
  ClearBookmarks();
  GetPageMetrics(Device);
  FixedCellWidths = false;
  NoPageBreaks = false;
  FontStack.clear();
  CurrentPage = 0;
  CurrentElement = nullptr;
  PageFont("Arial", 10, 0);
  NewPageOfReport(false);
  try {
    for (auto& c : Children) c->Draw();
  } catch (const std::bad_alloc&) {
    // The pages made so far stay; the last one is finished below.
  }
  FinishPage(true, true);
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

void TMavaHTMLViewer::StorePage(const TMetafile& Page, bool AllowSwap) {
  std::vector<std::uint8_t> bytes;
  Page.SaveToStream(bytes);
  QByteArray data = qCompress(reinterpret_cast<const uchar*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  if (FPageFile) {
    TMavaPageMap m;
    m.Offset = FPageFile->size();
    FPageFile->seek(m.Offset);
    m.Length = FPageFile->write(data) == data.size() ? data.size() : 0;
    FPageMap.push_back(m);
    return;
  }
  FPages.push_back(std::move(data));
  if (static_cast<std::int32_t>(FPages.size()) >= PagesInMemory && AllowSwap) {
    // The page file: exclusive create, owner-only, removed when closed.
    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open()) return;  // the pages stay in memory
    FPageMap.clear();
    for (QByteArray& p : FPages) {
      TMavaPageMap m;
      m.Offset = file->pos();
      m.Length = file->write(p) == p.size() ? p.size() : 0;
      FPageMap.push_back(m);
    }
    FPages.clear();
    FPageFile = std::move(file);
  }
}

std::int32_t TMavaHTMLViewer::PageCount() const {
  return static_cast<std::int32_t>(FPageFile ? FPageMap.size() : FPages.size());
}

std::string TMavaHTMLViewer::PageFileName() const { return FPageFile ? FPageFile->fileName().toStdString() : std::string(); }

std::unique_ptr<TMetafile> TMavaHTMLViewer::GetPage(std::int32_t Index) const {
  if (Index < 0 || Index >= PageCount()) return nullptr;
  QByteArray packed;
  if (FPageFile) {
    const TMavaPageMap& m = FPageMap[Index];
    if (m.Length <= 0 || !FPageFile->seek(m.Offset)) return nullptr;
    packed = FPageFile->read(m.Length);
    if (packed.size() != m.Length) return nullptr;
  } else {
    packed = FPages[Index];
  }
  const QByteArray bytes = qUncompress(packed);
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
  FPageFile.reset();  // closes and removes the file
}

bool TMavaHTMLViewer::Print(QPagedPaintDevice& Printer, std::int32_t FromPage, std::int32_t ToPage) {
  FromPage = std::max(1, FromPage);
  ToPage = std::min(ToPage, PageCount());
  if (FromPage > ToPage) return false;
  QPainter p;
  if (!p.begin(&Printer)) return false;
  const QRectF target(0, 0, Printer.width(), Printer.height());
  bool first = true;
  for (std::int32_t i = FromPage; i <= ToPage; ++i) {
    if (!first && !Printer.newPage()) break;
    first = false;
    if (auto page = GetPage(i - 1)) page->Draw(p, target);
  }
  p.end();
  return true;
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
std::string HTMLTitleText(const std::string& Text) {
  std::string r;
  for (char c : Text) {
    if (c == '&') r += "&amp;";
    else if (c == '<') r += "&lt;";
    else if (c == '>') r += "&gt;";
    else r += c;
  }
  return r;
}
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

bool TMavaHTMLViewer::SaveAsHTML(const std::string& FileName, std::int32_t ImageWidth) {
  TBusyCursor hourglass;
  const QFileInfo info(QString::fromStdString(FileName));
  QDir folder = info.absoluteDir();
  if (!folder.exists() && !QDir().mkpath(folder.absolutePath())) return false;
  if (!folder.exists("images") && !folder.mkdir("images")) return false;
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
  QSaveFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool TMavaHTMLViewer::SaveAsPDF(std::uint16_t, const std::string& FileName, bool) {
  std::string text = Translate("Unable to save document to %s.");
  if (auto p = text.find("%s"); p != std::string::npos) text.replace(p, 2, FileName);
  MessageDlg(text + "\r\n" + Translate("Saving reports as PDF is not available in this version."), mtError, mbOK);
  return false;
}
