// Reports saved as PDF through the page engine and the metafile conversion,
// read back by qpdf and poppler.
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "hydrostatics/MavaHydrostaticsReport.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaPreferences.h"
#include "model/TavrenProgress.h"
#include "model/TavrenUnit.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "support/TestFolders.h"

namespace {

// A photograph-like picture: smooth colours, so that JPEG has work to do.
QImage PdfReportPhoto(int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) image.setPixel(x, y, qRgb(x * 255 / Width, y * 255 / Height, (x + y) % 256));
  return image;
}

// Two headings, a table with a known value and a picture, laid out.
std::unique_ptr<TMavaHTMLViewer> PdfReportViewer(TReportPictures& Pictures) {
  TReportLines lines;
  lines.Add("<html><head><title>t</title></head><body>");
  lines.Add(HTMLHeader("Results", 1));
  lines.Add(HTMLHeader("Displacement", 2));
  TReportRows head, body, foot;
  AddReportLine(AddTableRow({"Draft", "Displacement"}, {}, {"left", "right"}), head);
  for (int i = 0; i < 40; ++i)
    AddReportLine(AddTableRow({std::to_string(i), i == 7 ? "1024.5" : std::to_string(100 + i)}, {}, {"left", "right"}),
                  body);
  AddTable(lines, "100%", head, body, foot, "Hydrostatics", "");
  HTMLImage(std::make_unique<TPNGGraphic>(PdfReportPhoto(320, 200)), "Photo", &lines, Pictures, 320, 200, false, "");
  lines.Add("</body></html>");
  auto v = TMavaHTMLViewer::Create();
  v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  std::vector<std::string> text(lines.begin(), lines.end());
  v->LoadReport("Hydrostatics", "", "", "", text, &Pictures);
  EXPECT_TRUE(v->Render());
  return v;
}

std::string PdfReportRun(const QString& Tool, const QStringList& Args) {
  const TToolRun run = RunOutsideTool(Tool, Args);
  EXPECT_TRUE(run.Ok()) << run.Report();
  return (run.Out + run.Err).toStdString();
}

// The quality whose standard luminance table (scaled as the IJG library
// scales it) sums nearest to the first quantisation table of a JPEG file.
int EstimatedJpegQuality(const QByteArray& Jpeg) {
  static const int Base[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                               14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                               18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                               49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  const int at = Jpeg.indexOf(QByteArray("\xFF\xDB", 2));
  if (at < 0 || at + 5 + 64 > Jpeg.size() || (static_cast<unsigned char>(Jpeg[at + 4]) >> 4) != 0) return -1;
  long sum = 0;
  for (int i = 0; i < 64; ++i) sum += static_cast<unsigned char>(Jpeg[at + 5 + i]);
  int best = -1;
  long bestDiff = LONG_MAX;
  for (int q = 1; q <= 100; ++q) {
    const long scale = q < 50 ? 5000 / q : 200 - 2 * q;
    long s = 0;
    for (int b : Base) s += std::clamp((b * scale + 50) / 100, 1L, 255L);
    if (std::labs(s - sum) < bestDiff) {
      bestDiff = std::labs(s - sum);
      best = q;
    }
  }
  return best;
}

TEST(PdfReport, SavedAsPdfReadsBack) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftotext, "pdftotext", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(pdffonts, "pdffonts", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(pdfinfo, "pdfinfo", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(pdfimages, "pdfimages", "poppler-utils");
  TDialogRecorder dialogs;
  TReportPictures pictures;
  auto v = PdfReportViewer(pictures);
  ASSERT_GE(v->PageCount(), 1);
  QTemporaryDir dir;
  // Quality preset 2 (Medium) in the low byte, the other option in the high one.
  const QString pdf = dir.filePath("report.pdf");
  ASSERT_TRUE(v->SaveAsPDF(0x0302, pdf.toStdString(), false));
  EXPECT_EQ(dialogs.Count(), 0u);

  PdfReportRun(qpdf, {"--check", pdf});
  const std::string outline = PdfReportRun(qpdf, {"--json", "--json-key=outlines", pdf});
  EXPECT_NE(outline.find("\"Results\""), std::string::npos) << outline.substr(0, 2000);
  EXPECT_NE(outline.find("\"Displacement\""), std::string::npos);
  const std::string text = PdfReportRun(pdftotext, {pdf, "-"});
  EXPECT_NE(text.find("1024.5"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("Displacement"), std::string::npos);
  const std::string fonts = PdfReportRun(pdffonts, {pdf});
  EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;

  // One PDF page per report page, inside A4 in the proportion of the pages.
  const std::string info = PdfReportRun(pdfinfo, {pdf});
  const auto pagesAt = info.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos);
  EXPECT_EQ(std::atoi(info.c_str() + pagesAt + 6), v->PageCount());
  const auto first = v->GetPage(0);
  ASSERT_NE(first, nullptr);
  const int width = static_cast<int>(std::nearbyint(842.0 * first->Width() / first->Height()));
  EXPECT_LE(width, 595);
  EXPECT_NE(info.find("Page size:       " + std::to_string(width) + " x 842 pts"), std::string::npos) << info;

  // The picture is a DCT image at the preset's quality.
  const std::string list = PdfReportRun(pdfimages, {"-list", pdf});
  EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
  PdfReportRun(pdfimages, {"-j", pdf, dir.filePath("img")});
  const QStringList jpegs = QDir(dir.path()).entryList({"img*.jpg"});
  ASSERT_EQ(jpegs.size(), 1) << list;
  QFile jpeg(dir.filePath(jpegs[0]));
  ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
  EXPECT_EQ(EstimatedJpegQuality(jpeg.readAll()), 75);

  // Lossless: no DCT image.
  const QString lossless = dir.filePath("lossless.pdf");
  ASSERT_TRUE(v->SaveAsPDF(0x0300, lossless.toStdString(), false));
  PdfReportRun(qpdf, {"--check", lossless});
  const std::string flate = PdfReportRun(pdfimages, {"-list", lossless});
  EXPECT_EQ(flate.find("jpeg"), std::string::npos) << flate;
  EXPECT_NE(flate.find("image"), std::string::npos) << flate;
}

// What the export tells the window's progress bar.
class TPdfReportProgress : public IMavaProgressBar {
public:
  void SetMax(std::int32_t Value) override { Max = Value; }
  std::int32_t GetPosition() const override { return Position; }
  void SetPosition(std::int32_t Value) override {
    Position = Value;
    Highest = std::max(Highest, Value);
  }
  void SetMessage(const std::string& Text) override { Messages.push_back(Text); }
  void SetStatusText(const std::string&) override {}
  std::int32_t Max = -1, Position = -1, Highest = -1;
  std::vector<std::string> Messages;
};

TEST(PdfReport, ProgressStepsPerPage) {
  TDialogRecorder dialogs;
  TReportPictures pictures;
  auto v = PdfReportViewer(pictures);
  TPdfReportProgress bar;
  v->ProgressBar = &bar;
  QTemporaryDir dir;
  ASSERT_TRUE(v->SaveAsPDF(0, dir.filePath("p.pdf").toStdString(), false));
  EXPECT_EQ(bar.Max, v->PageCount());
  EXPECT_EQ(bar.Highest, v->PageCount());
  EXPECT_EQ(bar.Position, 0);  // reset at the end
  EXPECT_EQ(bar.Messages, (std::vector<std::string>{"Creating PDF ", ""}));
}

TEST(PdfReport, FailuresAreSaidAndWriteNothing) {
  TDialogRecorder dialogs;
  TReportPictures pictures;
  auto v = PdfReportViewer(pictures);
  QTemporaryDir dir;
  // A folder where the file should be: it cannot be opened for writing.
  const QString folder = dir.filePath("taken.pdf");
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_FALSE(v->SaveAsPDF(0, folder.toStdString(), false));
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_NE(dialogs.Messages()[0].Text.find("Unable to save document to"), std::string::npos);
  EXPECT_NE(dialogs.Messages()[0].Text.find("taken.pdf"), std::string::npos);
  EXPECT_TRUE(QFileInfo(folder).isDir());

  // No pages: nothing to write, nothing said.
  auto empty = TMavaHTMLViewer::Create();
  EXPECT_FALSE(empty->SaveAsPDF(0, dir.filePath("empty.pdf").toStdString(), false));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("empty.pdf")));
  EXPECT_EQ(dialogs.Count(), 1u);
}

TEST(PdfReport, SaveAsAsksForTheFile) {
  TDialogRecorder dialogs;
  TFileDialogRecorder files;
  TReportPictures pictures;
  auto v = PdfReportViewer(pictures);
  std::string name = "old";
  files.Cancel();
  EXPECT_FALSE(v->SaveAs(name, 0, false));
  EXPECT_EQ(name, "");
  ASSERT_EQ(files->Saved.size(), 1u);
  EXPECT_EQ(files->Saved[0].FileName, "Hydrostatics.pdf");
  EXPECT_NE(files->Saved[0].Filter.find("*.pdf"), std::string::npos);
  QTemporaryDir dir;
  files.Accept(dir.filePath("chosen").toStdString());
  EXPECT_TRUE(v->SaveAs(name, 0, false));
  EXPECT_EQ(name, dir.filePath("chosen.pdf").toStdString());
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("chosen.pdf")));
}

// Each page of a real report (the box barge's hydrostatics table with its
// graph and a photograph) played on a QPainter picture and the PDF page
// rendered by poppler agree on nearly every pixel.
TEST(PdfReport, PagesRenderAsTheirMetafilesPlay) {
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  TTempXdgHome home;
  TDialogRecorder dialogs;
  QTemporaryDir dir;
  const std::string copy = dir.filePath("box_barge.ovm").toStdString();
  ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/box_barge.ovm", QString::fromStdString(copy)));
  std::unique_ptr<TTavren> model = TTavren::Create();
  ASSERT_TRUE(model->Edit->LoadFile(copy, false, false));
  TMavaHydrostaticsInputData input;
  input.Drafts.UseRange = false;
  input.Drafts.SetValueArray(TFloatArray{0.5, 1.0, 1.5, 2.0, 2.5});
  input.Trims.UseRange = false;
  input.Trims.SetValueArray(TFloatArray{0.0});
  input.IncludeGraph = true;
  TReportLines lines;
  TReportPictures pictures;
  ASSERT_TRUE(model->Edit->DesignHydrostaticsReport(lines, pictures, "Hydrostatics", input, 1));
  HTMLImage(std::make_unique<TPNGGraphic>(PdfReportPhoto(400, 250)), "Photo", &lines, pictures, 400, 250, false, "");
  HTMLDocument(model->Preferences->HTMLStyleSheet.get(), lines);
  auto v = TMavaHTMLViewer::Create();
  v->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>();
  v->StyleSheet->Assign(*model->Preferences->HTMLStyleSheet);
  std::vector<std::string> text(lines.begin(), lines.end());
  v->LoadReport("Hydrostatics", "", "", "", text, &pictures);
  ASSERT_TRUE(v->Render());
  ASSERT_GE(v->PageCount(), 2);
  const QString pdf = dir.filePath("hydrostatics.pdf");
  ASSERT_TRUE(v->SaveAsPDF(0, pdf.toStdString(), false));
  // 144 pixels per inch (two pixels a point); lines drawn without smoothing
  // on both sides, text smoothed on both.
  const TToolRun run =
      RunOutsideTool(pdftoppm, {"-r", "144", "-aaVector", "no", "-png", pdf, dir.filePath("page")});
  ASSERT_TRUE(run.Ok()) << run.Report();
  const QStringList shots = QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
  ASSERT_EQ(shots.size(), v->PageCount());
  for (int i = 0; i < v->PageCount(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const QImage shot = QImage(dir.filePath(shots[i])).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    const auto page = v->GetPage(i);
    ASSERT_NE(page, nullptr);
    // The PDF draws the metafile from the page's top-left corner at the
    // scale that fits it.
    const double scale = std::min(double(shot.width()) / page->Width(), double(shot.height()) / page->Height());
    QImage played(shot.size(), QImage::Format_RGB32);
    played.fill(Qt::white);
    {
      QPainter p(&played);
      page->Draw(p, QRectF(0, 0, page->Width() * scale, page->Height() * scale));
    }
    // A pixel agrees when the other picture has a close colour at it or at
    // one of its neighbours: the two rasterisers may place a hairline or a
    // glyph's edge half a pixel apart.
    auto close = [](QRgb A, QRgb B) {
      return std::max({std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)), std::abs(qBlue(A) - qBlue(B))}) <=
             48;
    };
    auto near = [&](const QImage& Other, int X, int Y, QRgb Colour) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = X + dx, y = Y + dy;
          if (x >= 0 && y >= 0 && x < Other.width() && y < Other.height() && close(Other.pixel(x, y), Colour))
            return true;
        }
      return false;
    };
    std::int64_t agree = 0, inked = 0;
    QImage differ(shot.size(), QImage::Format_RGB32);
    differ.fill(Qt::white);
    for (int y = 0; y < shot.height(); ++y) {
      const QRgb* a = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      const QRgb* b = reinterpret_cast<const QRgb*>(played.constScanLine(y));
      for (int x = 0; x < shot.width(); ++x) {
        const bool same = close(a[x], b[x]) || (near(played, x, y, a[x]) && near(shot, x, y, b[x]));
        agree += same;
        if (!same) differ.setPixel(x, y, qRgb(255, 0, 0));
        inked += qGray(a[x]) < 200;
      }
    }
    const double share = double(agree) / (double(shot.width()) * shot.height());
    EXPECT_GE(share, 0.99);
    EXPECT_GT(inked, 2000);  // the page is not blank
    if (share < 0.99) {
      shot.save(dir.filePath(QString("fail-pdf-%1.png").arg(i)));
      played.save(dir.filePath(QString("fail-qt-%1.png").arg(i)));
      differ.save(dir.filePath(QString("fail-differ-%1.png").arg(i)));
      dir.setAutoRemove(false);
      ADD_FAILURE() << "pictures kept in " << dir.path().toStdString();
    }
  }
}

}  // namespace
