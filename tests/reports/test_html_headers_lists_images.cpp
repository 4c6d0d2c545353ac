// Headers, lists and images of the page engine: heading numbers, bookmarks
// and the heading markers in the page metafiles, the header page-break rule,
// list labels against the CSS counter styles, bullets and indents measured
// in pixels, image sizing, the missing-image box, pictures taken by move and
// images written back into the images folder.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "drawing/MavaMetafileRecords.h"
#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportWriter.h"
#include "support/RecordingDialogs.h"

namespace {

std::string HliDocument(const std::string& Body) { return "<html><body>" + Body + "</body></html>"; }

// The first node of class T in document order.
template <class T>
T* HliFind(TMavaHTMLobject& Node) {
  if (auto* t = dynamic_cast<T*>(&Node)) return t;
  for (auto& c : Node.Children)
    if (T* t = HliFind<T>(*c)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> HliFindAll(TMavaHTMLobject& Node) {
  std::vector<TMavaHTMLobject*> all;
  Node.CollectByClass([](const TMavaHTMLobject& N) { return dynamic_cast<const T*>(&N) != nullptr; }, all);
  std::vector<T*> r;
  for (auto* n : all) r.push_back(static_cast<T*>(n));
  return r;
}

// The heading markers of a page: (level, caption bytes).
std::vector<std::pair<int, std::string>> HliMarkers(const TMetafile& Page) {
  std::vector<std::pair<int, std::string>> r;
  for (const TEmfRecord& rec : Page.Records()) {
    std::vector<std::uint8_t> data;
    if (!DecodeComment(rec, data) || data.size() < 2 || data[0] != 0) continue;
    r.emplace_back(data[1], std::string(data.begin() + 2, data.end()));
  }
  return r;
}

std::unique_ptr<TReportPictureStream> HliPicture(int Width, int Height, QColor Colour) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Colour);
  TPNGGraphic png(image);
  return GraphicToStream(&png);
}

// A viewer drawing on a white picture inside Box, at zoom 1.
struct THliCanvas {
  QImage Image;
  QPainter Painter;
  std::unique_ptr<TMavaHTMLViewer> V = TMavaHTMLViewer::Create();
  THliCanvas(const std::string& Html, const TRect& Box, TReportPictures* Pictures = nullptr)
      : Image(Box.Right + 40, Box.Bottom + 40, QImage::Format_RGB32) {
    Image.fill(Qt::white);
    Painter.begin(&Image);
    V->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
    V->Pictures = Pictures;
    V->ParseDocument(HliDocument(Html));
    V->BeginLayout(Painter, Box);
  }
  ~THliCanvas() {
    V->EndLayout();
    Painter.end();
  }
};

// Rows with dark pixels between columns X0 and X1, gathered into bands of
// consecutive rows.
int HliInkBands(const QImage& Image, int X0, int X1) {
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < Image.height(); ++y) {
    bool ink = false;
    for (int x = std::max(0, X0); x < std::min(X1, Image.width()) && !ink; ++x) ink = qGray(Image.pixel(x, y)) < 128;
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  return bands;
}

TMavaHTMLobject* HliFirstList(TMavaHTMLobject& Node) {
  if (dynamic_cast<TMavaHTML_OL*>(&Node) || dynamic_cast<TMavaHTML_UL*>(&Node)) return &Node;
  for (auto& c : Node.Children)
    if (TMavaHTMLobject* l = HliFirstList(*c)) return l;
  return nullptr;
}

// Leftmost column with a dark pixel; -1 when none.
int HliFirstInkColumn(const QImage& Image) {
  for (int x = 0; x < Image.width(); ++x)
    for (int y = 0; y < Image.height(); ++y)
      if (qGray(Image.pixel(x, y)) < 128) return x;
  return -1;
}

}  // namespace

// --- headers ------------------------------------------------------------------------------

TEST(HTMLHeaders, NumbersBookmarksAndMarkers) {
  TDialogRecorder dialogs;
  auto v = TMavaHTMLViewer::Create();
  v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
  std::vector<std::string> lines = {
      HliDocument("<h1>Results</h1><h2>Drafts</h2><h2>Trim</h2><h1>Stability</h1><h3>&Delta; Остойчивость</h3>"
                  "<h4>Plain four</h4>")};
  v->LoadReport("t", "", "", "", lines);
  v->NumberHeadings = true;
  ASSERT_TRUE(v->Render());
  const auto headers = HliFindAll<TMavaHTML_HEADER>(*v);
  ASSERT_EQ(headers.size(), 6u);
  const char* numbers[] = {"1", "1.1", "1.2", "2", "2.1", "2.1.1"};
  for (std::size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(headers[i]->Number, numbers[i]) << i;

  // The outline nests by level; the display text carries the chapter word
  // for an H1 only, the caption is the text alone.
  ASSERT_EQ(v->Bookmarks.Count(), 2);
  const TMavaHTMLBookmark& first = *v->Bookmarks.Items(0);
  EXPECT_EQ(first.Caption, "Results");
  EXPECT_EQ(first.DisplayText(), "Chapter 1 Results");
  ASSERT_EQ(first.Count(), 2);
  EXPECT_EQ(first.Items(1)->DisplayText(), "1.2 Trim");
  const TMavaHTMLBookmark& second = *v->Bookmarks.Items(1);
  ASSERT_EQ(second.Count(), 1);
  EXPECT_EQ(second.Items(0)->Caption, "\xCE\x94 Остойчивость");
  ASSERT_EQ(second.Items(0)->Count(), 1);
  EXPECT_EQ(second.Items(0)->Items(0)->DisplayText(), "2.1.1 Plain four");
  EXPECT_EQ(first.PageNumber, 1);

  // One marker per header, level byte 1 to 6, the caption as UTF-8 with the
  // number before it.
  std::vector<std::pair<int, std::string>> markers;
  for (int p = 0; p < v->PageCount(); ++p) {
    auto page = v->GetPage(p);
    ASSERT_TRUE(page);
    for (auto& m : HliMarkers(*page)) markers.push_back(m);
  }
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "1 Results"}, {2, "1.1 Drafts"}, {2, "1.2 Trim"}, {1, "2 Stability"},
      {3, "2.1 \xCE\x94 Остойчивость"}, {4, "2.1.1 Plain four"}};
  EXPECT_EQ(markers, expected);
  EXPECT_EQ(dialogs.Count(), 0u);
}

TEST(HTMLHeaders, UnnumberedHeadersWriteTheirTextAlone) {
  auto v = TMavaHTMLViewer::Create();
  v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
  std::vector<std::string> lines = {HliDocument("<h4>Loading condition</h4>")};
  v->LoadReport("t", "", "", "", lines);
  ASSERT_TRUE(v->Render());
  auto page = v->GetPage(0);
  ASSERT_TRUE(page);
  const auto markers = HliMarkers(*page);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].first, 4);
  EXPECT_EQ(markers[0].second, "Loading condition");
  EXPECT_EQ(v->Bookmarks.Items(0)->DisplayText(), "Loading condition");
}

TEST(HTMLHeaders, PageBreakRule) {
  struct TCase {
    const char* Tag;
    double At;  // fraction of the content height where the header starts
    bool NewPage;
  };
  const TCase cases[] = {
      {"h2", 0.85, true}, {"h1", 0.85, true}, {"h1", 0.75, false}, {"h3", 0.85, false}, {"h3", 0.97, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Tag) + " at " + std::to_string(c.At));
    THliCanvas canvas(std::string("<") + c.Tag + ">Heading</" + c.Tag + ">", TRect{10, 10, 610, 1010});
    auto* h = HliFind<TMavaHTML_HEADER>(*canvas.V);
    ASSERT_TRUE(h);
    canvas.V->Y = canvas.V->Top + static_cast<int>(c.At * (canvas.V->Bottom - canvas.V->Top));
    h->Draw();
    EXPECT_EQ(canvas.V->CurrentPage, c.NewPage ? 2 : 1);
  }
}

TEST(HTMLHeaders, CentredChapterLineAndFontRestored) {
  THliCanvas canvas("<h1>Results</h1>", TRect{10, 10, 810, 1010});
  TMavaHTMLViewer& v = *canvas.V;
  auto* h = HliFind<TMavaHTML_HEADER>(v);
  ASSERT_TRUE(h);
  h->Number = "3";
  v.TextAlign = 2;
  const TMavaCanvasFont before = v.Canvas().Font;
  h->Draw();
  const TMavaCanvasFont& after = v.Canvas().Font;
  EXPECT_EQ(after.Name, before.Name);
  EXPECT_EQ(after.Height, before.Height);
  EXPECT_EQ(after.Style, before.Style);
  EXPECT_EQ(after.Color, before.Color);
  EXPECT_EQ(v.TextAlign, 2);
  // The ink of "Chapter 3 Results" is one line centred in the box.
  int left = -1, right = -1;
  for (int x = 0; x < canvas.Image.width(); ++x)
    for (int y = 0; y < canvas.Image.height(); ++y)
      if (qGray(canvas.Image.pixel(x, y)) < 128) {
        if (left < 0) left = x;
        right = x;
      }
  ASSERT_GE(left, 0);
  EXPECT_NEAR((left + right) / 2.0, 410.0, 6.0);
  // In the font of the sheet's h1 style.
  v.PushFontState();
  ASSERT_TRUE(h->StyleElement());
  h->StyleElement()->ApplyFont(v);
  const int width = v.TextWidth("Chapter 3 Results");
  v.PopFontState();
  EXPECT_NEAR(right - left + 1, width, width * 0.06);
}

TEST(HTMLHeaders, WithoutAStyleTheLevelSizeAndThenTheOldFont) {
  THliCanvas canvas("<h2>Drafts</h2>", TRect{10, 10, 810, 1010});
  TMavaHTMLViewer& v = *canvas.V;
  v.StyleSheet.reset();
  auto* h = HliFind<TMavaHTML_HEADER>(v);
  ASSERT_TRUE(h);
  ASSERT_FALSE(h->StyleElement());
  v.SetFontSize(9);
  const TMavaCanvasFont before = v.Canvas().Font;
  const int y0 = v.Y;
  h->Draw();
  EXPECT_EQ(v.Canvas().Font.Height, before.Height);
  EXPECT_EQ(v.Canvas().Font.Style, before.Style);
  EXPECT_EQ(v.FontSizePt, 9);
  // One line of 18 pt bold, then a quarter of it.
  v.PushFontState();
  v.SetFontSize(18);
  v.Canvas().Font.Style |= fsBold;
  const int lh = v.LineHeight();
  v.PopFontState();
  EXPECT_EQ(v.Y - y0, lh + lh / 4);
}

// --- lists --------------------------------------------------------------------------------

TEST(HTMLLists, NumeralsMatchTheCssCounterStyles) {
  // Published values of the CSS counter styles: upper-roman is the additive
  // system M CM D CD C XC L XL X IX V IV I over 1 to 3999; upper-alpha is
  // the alphabetic (bijective base 26) system A ... Z, AA ...
  const std::pair<int, const char*> roman[] = {{1, "I"},      {3, "III"},      {4, "IV"},  {9, "IX"},
                                               {14, "XIV"},   {40, "XL"},      {90, "XC"}, {400, "CD"},
                                               {1994, "MCMXCIV"}, {2024, "MMXXIV"}, {3999, "MMMCMXCIX"}};
  for (const auto& [n, text] : roman) EXPECT_EQ(RomanNumeral(n), text) << n;
  EXPECT_EQ(RomanNumeral(0), "");
  const std::pair<int, const char*> alpha[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {28, "AB"},  {52, "AZ"},
                                               {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {18278, "ZZZ"}};
  for (const auto& [n, text] : alpha) EXPECT_EQ(AlphabeticNumeral(n), text) << n;
  EXPECT_EQ(AlphabeticNumeral(0), "0");
  EXPECT_EQ(AlphabeticNumeral(-2), "-2");
}

TEST(HTMLLists, ItemLabels) {
  struct TCase {
    const char* Tag;
    std::vector<std::pair<int, const char*>> Labels;  // index, label
  };
  const TCase cases[] = {
      {"<ol start=\"3\" type=\"i\">", {{0, "iii"}, {1, "iv"}, {2, "v"}}},
      {"<ol type=\"A\">", {{26, "AA"}, {27, "AB"}}},
      {"<ol type=\"A\" start=\"0\">", {{0, "0"}, {1, "A"}}},
      {"<ol type=\"I\" style=\"list-style-type: lower-alpha\">", {{0, "a"}, {1, "b"}, {2, "c"}}},
      {"<ol type=\"I\" style=\"list-style-type: square\">", {{3, "IV"}}},
      {"<ol type=\"x\">", {{0, "1"}}},
      {"<ol start=\"x\">", {{0, "1"}}},
      {"<ol start=\"-2\" type=\"i\">", {{0, ""}, {3, "i"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tag);
    auto v = TMavaHTMLViewer::Create();
    v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
    v->ParseDocument(HliDocument(std::string(c.Tag) + "<li>a</li></ol>"));
    auto* ol = HliFind<TMavaHTML_OL>(*v);
    ASSERT_TRUE(ol);
    for (const auto& [index, label] : c.Labels) EXPECT_EQ(ol->ItemLabel(index), label) << index;
  }
}

TEST(HTMLLists, LabelsBulletsAndIndentsInPixels) {
  struct TCase {
    const char* What;
    const char* Html;
    int LabelBands;  // items showing a label or bullet in the indent
    int IndentLines; // indent of the text in line heights
  };
  const TCase cases[] = {
      {"ordered", "<ol><li>one</li><li>two</li><li>three</li></ol>", 3, 2},
      {"hidden label still counts", "<ol><li>one</li><li style=\"list-style-type:none\">two</li><li>three</li></ol>",
       2, 2},
      {"bullets", "<ul><li>one</li><li>two</li></ul>", 2, 2},
      {"squares", "<ul type=\"square\"><li>one</li><li>two</li></ul>", 2, 2},
      {"no bullets", "<ul style=\"list-style-type: none\"><li>one</li><li>two</li></ul>", 0, 2},
      {"nested list", "<ul style=\"list-style-type: none\"><ul style=\"list-style-type: none\"><li>inner</li></ul></ul>", 0,
       4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    THliCanvas canvas(c.Html, TRect{20, 10, 620, 1010});
    TMavaHTMLViewer& v = *canvas.V;
    v.SetFontSize(12);
    const int lh = v.LineHeight();
    TMavaHTMLobject* list = HliFirstList(v);
    ASSERT_TRUE(list);
    list->Draw();
    EXPECT_EQ(v.Left, 20);
    EXPECT_EQ(v.PageBox.Left, 20);
    // Labels and bullets stand left of the text, which starts at the
    // indent (a glyph's side bearing may add a pixel or two).
    EXPECT_EQ(HliInkBands(canvas.Image, 20, 20 + 2 * lh), c.LabelBands);
    const int x0 = 20 + 2 * lh;
    const int first = HliFirstInkColumn(canvas.Image.copy(x0, 0, canvas.Image.width() - x0, canvas.Image.height()));
    ASSERT_GE(first, 0);
    EXPECT_GE(x0 + first, 20 + c.IndentLines * lh);
    EXPECT_LE(x0 + first, 20 + c.IndentLines * lh + 4);
  }
}

TEST(HTMLLists, OrderedLabelsAreDrawnWithTheirNumbers) {
  // "iii." ends half a line height left of the text.
  THliCanvas canvas("<ol start=\"3\" type=\"i\"><li>x</li></ol>", TRect{20, 10, 620, 400});
  TMavaHTMLViewer& v = *canvas.V;
  v.SetFontSize(12);
  const int lh = v.LineHeight();
  const int labelWidth = v.TextWidth("iii.");
  HliFirstList(v)->Draw();
  const int end = 20 + 2 * lh - lh / 2;
  const QImage gutter = canvas.Image.copy(0, 0, end + 1, canvas.Image.height());
  const int first = HliFirstInkColumn(gutter);
  EXPECT_NEAR(first, end - labelWidth, 3);
}

// --- images -------------------------------------------------------------------------------

TEST(HTMLImages, Sizing) {
  struct TCase {
    const char* What;
    const char* Attributes;
    double Zoom;
    bool InCell;
    int W, H;
  };
  const TCase cases[] = {
      {"half the box", "width=\"50%\"", 1, false, 300, 225},
      {"half a cell counts as 90 %", "width=\"50%\"", 1, true, 540, 405},
      {"wider than the box", "width=\"1000\"", 1, false, 600, 450},
      {"height alone at zoom 2", "height=\"100\"", 2, false, 266, 200},
      {"pixels with a unit", "width=\"200px\" height=\"50\"", 1, false, 200, 50},
      {"neither width nor height", "", 1, false, 0, 0},
      {"not a number", "width=\"12.5%\"", 1, false, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TReportPictures pictures;
    pictures.Add(HliPicture(400, 300, Qt::blue));
    const std::string img = std::string("<img src=\"images/a.png\" ") + c.Attributes + ">";
    THliCanvas canvas(c.InCell ? "<table><tr><td>" + img + "</td></tr></table>" : img, TRect{0, 0, 600, 2000},
                      &pictures);
    auto* image = HliFind<TMavaHTML_IMG>(*canvas.V);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ImageWidth, 400);
    canvas.V->FZoom = c.Zoom;
    // Drawn: the position moves by the height and one zoomed pixel.
    canvas.V->Y = 0;
    image->Draw();
    EXPECT_EQ(canvas.V->Y, c.H + static_cast<int>(c.Zoom));
    std::int32_t w = 0, h = 0;
    if (!c.InCell) {
      image->ImageSize(image->ImageWidth, image->ImageHeight, TRect{0, 0, 600, 2000}, w, h);
      EXPECT_EQ(w, c.W);
      EXPECT_EQ(h, c.H);
    }
  }
}

TEST(HTMLImages, SizedFromTheHeaderAndDecodedWhenDrawn) {
  // The parse reads a PNG's or JPEG's size from its header; the picture is
  // decoded when drawn. Pixels cut off behind a good header draw as a
  // missing picture (the box of 20 x 20 at zoom 1), as a bad header does.
  const auto good = HliPicture(40, 30, Qt::blue);
  EXPECT_EQ(ReportImageSize(good.get(), ".png"), QSize(40, 30));
  QImage photo(64, 48, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  TJPEGGraphic jpeg(photo);
  EXPECT_EQ(ReportImageSize(GraphicToStream(&jpeg).get(), ".JPG"), QSize(64, 48));
  EXPECT_EQ(ReportImageSize(good.get(), ".bmp"), QSize(0, 0));  // not a BMP: read whole, and refused

  // Cut a few bytes into the pixel data: every chunk before it stays.
  const std::string bytes(good->begin(), good->end());
  const std::size_t pixels = bytes.find("IDAT");
  ASSERT_NE(pixels, std::string::npos);
  auto cut = std::make_unique<TReportPictureStream>(good->begin(), good->begin() + static_cast<long>(pixels) + 8);
  EXPECT_EQ(ReportImageSize(cut.get(), ".png"), QSize(40, 30));
  EXPECT_FALSE(LoadReportImage(cut.get(), ".png"));
  TReportPictures pictures;
  pictures.Add(std::move(cut));
  THliCanvas canvas("<img src=\"a.png\">", TRect{10, 10, 610, 1010}, &pictures);
  auto* image = HliFind<TMavaHTML_IMG>(*canvas.V);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->ImageWidth, 40);
  for (auto& c : canvas.V->Children) c->Draw();
  EXPECT_EQ(image->ImageWidth, 0);
  EXPECT_EQ(canvas.Image.pixelColor(11, 20), QColor(255, 0, 0));
  EXPECT_EQ(canvas.V->Y, 10 + 21);
}

TEST(HTMLImages, MissingPictureAndNewPages) {
  // Three images, two pictures: the third shows the missing-image box.
  TReportPictures pictures;
  pictures.Add(HliPicture(40, 30, Qt::blue));
  pictures.Add(HliPicture(40, 30, Qt::green));
  THliCanvas canvas("<img src=\"a.png\" width=\"40\"><img src=\"b.png\" width=\"40\">"
                    "<img src=\"images/Lines%20plan.png\" width=\"300\" height=\"100\">",
                    TRect{10, 10, 610, 1010}, &pictures);
  TMavaHTMLViewer& v = *canvas.V;
  const auto images = HliFindAll<TMavaHTML_IMG>(v);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_TRUE(images[0]->Picture && images[1]->Picture);
  EXPECT_FALSE(images[2]->Picture);
  EXPECT_EQ(v.Images.size(), 2u);
  for (auto& c : v.Children) c->Draw();
  // Pictures at their places, then the red box of 20 x 20 pixels (at zoom
  // 1) that a missing picture takes, whatever its size attributes say.
  EXPECT_EQ(canvas.Image.pixelColor(25, 20), QColor(Qt::blue));
  EXPECT_EQ(canvas.Image.pixelColor(25, 20 + 31), QColor(Qt::green));
  const int top = 10 + 2 * 31;
  EXPECT_EQ(canvas.Image.pixelColor(11, top + 10), QColor(255, 0, 0));
  EXPECT_EQ(canvas.Image.pixelColor(30, top + 10), QColor(255, 0, 0));
  EXPECT_EQ(canvas.Image.pixelColor(11, top), QColor(255, 0, 0));
  EXPECT_EQ(canvas.Image.pixelColor(30, top + 19), QColor(255, 0, 0));
  EXPECT_EQ(canvas.Image.pixelColor(31, top + 10), QColor(Qt::white));
  EXPECT_EQ(v.Y, top + 21);
  // Its text stands inside it.
  int ink = 0;
  for (int y = top + 1; y < top + 19; ++y)
    for (int x = 12; x < 30; ++x) ink += qGray(canvas.Image.pixel(x, y)) < 100;
  EXPECT_GT(ink, 5);

  // Taller than the space left: a new page. A picture is fitted into the
  // layout box, so one asked to be taller than a page is a page high.
  for (const auto& [height, pages] : {std::pair{400, 1}, std::pair{600, 2}, std::pair{1200, 2}}) {
    TReportPictures one;
    one.Add(HliPicture(40, 30, Qt::blue));
    THliCanvas c2("<img src=\"a.png\" width=\"40\" height=\"" + std::to_string(height) + "\">", TRect{0, 0, 600, 1000},
                  &one);
    c2.V->Y = 500;
    HliFind<TMavaHTML_IMG>(*c2.V)->Draw();
    EXPECT_EQ(c2.V->CurrentPage, pages) << height;
  }
}

TEST(HTMLImages, FullPagePictureTakesAPageOfItsOwn) {
  TReportPictures pictures;
  pictures.Add(HliPicture(40, 60, QColor(0, 128, 0)));
  auto v = TMavaHTMLViewer::Create();
  v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
  std::vector<std::string> lines = {
      HliDocument("<p>before</p><img src=\"a.png\" align=\"fullpage\" width=\"100\"><p>after</p>")};
  v->LoadReport("Title", "centre", "", "", lines, &pictures);
  ASSERT_TRUE(v->Render());
  ASSERT_EQ(v->PageCount(), 3);
  auto page = v->GetPage(1);
  ASSERT_TRUE(page);
  QImage shot(page->Width() / 4, page->Height() / 4, QImage::Format_RGB32);
  shot.fill(Qt::white);
  {
    QPainter p(&shot);
    page->Draw(p, QRectF(0, 0, shot.width(), shot.height()));
  }
  // Corner to corner, over where the header and footer would stand.
  for (const QPoint& at : {QPoint(2, 2), QPoint(shot.width() - 3, 2), QPoint(shot.width() / 2, shot.height() - 3)})
    EXPECT_EQ(shot.pixelColor(at), QColor(0, 128, 0)) << at.x() << "," << at.y();
}

TEST(HTMLImages, SavedIntoTheImagesFolderOnly) {
  TDialogRecorder dialogs;
  TReportPictures pictures;
  const char* sources[] = {"images/Plan%201.png", "../../outside.png", "/tmp/absolute.png", "a\\..\\..\\back.png",
                           "C:\\evil\\drive.png", "..", "images/Plan%201.png"};
  std::string body;
  for (const char* s : sources) {
    pictures.Add(HliPicture(1300, 650, Qt::red));
    body += std::string("<img src=\"") + s + "\" width=\"1300\" height=\"650\" alt=\"x\">";
  }
  auto v = TMavaHTMLViewer::Create();
  v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  std::vector<std::string> lines = {"<!DOCTYPE html>", "<html><head><title>t</title></head><body>" + body,
                                    "</body></html>"};
  v->LoadReport("Pictures", "", "", "", lines, &pictures);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString inner = dir.filePath("report/inner");
  ASSERT_TRUE(QDir().mkpath(inner));
  ASSERT_TRUE(v->SaveAsHTML(QDir(inner).filePath("report.html").toStdString(), 650));
  // Every picture in inner/images, under its own name; nothing elsewhere.
  QStringList names = QDir(QDir(inner).filePath("images")).entryList(QDir::Files, QDir::Name);
  // ".." names no picture kind: that picture is not written, its SRC empty.
  EXPECT_EQ(names.size(), 6) << names.join(", ").toStdString();
  EXPECT_TRUE(names.contains("Plan 1.png"));
  EXPECT_TRUE(names.contains("Plan 1 (2).png"));
  EXPECT_TRUE(names.contains("outside.png"));
  EXPECT_TRUE(names.contains("absolute.png"));
  EXPECT_TRUE(names.contains("back.png"));
  EXPECT_TRUE(names.contains("drive.png"));
  for (const QString& n : names) EXPECT_FALSE(n.contains('\\') || n.startsWith('.')) << n.toStdString();
  EXPECT_EQ(QDir(dir.filePath("report")).entryList(QDir::Files).size(), 0);
  const std::string saved = reporttest::ReadFile(QDir(inner).filePath("report.html").toStdString());
  EXPECT_NE(saved.find("SRC=\"images/Plan%201.png\" WIDTH=\"650\" HEIGHT=\"325\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("SRC=\"images/outside.png\""), std::string::npos);
  EXPECT_NE(saved.find("SRC=\"\""), std::string::npos);
  // The elements in the viewer keep what they had.
  const auto images = HliFindAll<TMavaHTML_IMG>(*v);
  ASSERT_EQ(images.size(), 7u);
  EXPECT_EQ(images[1]->Src, "../../outside.png");
  std::string width;
  ASSERT_TRUE(images[0]->GetAttribute("WIDTH", width));
  EXPECT_EQ(width, "1300");
  EXPECT_EQ(dialogs.Count(), 0u);
}
