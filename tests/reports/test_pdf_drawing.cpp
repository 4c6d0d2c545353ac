// Pages recorded through a QPainter, converted to PDF and rendered back by
// poppler: clipping and transparent pictures come out as the page shows them.
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "drawing/MavaMetafile.h"
#include "pdf/MavaPDFHelpers.h"
#include "reports/MavaGraph.h"
#include "reports/MavaPDFExport.h"
#include "support/OutsideTools.h"

namespace {

constexpr int DrawingSide = 400;

// A square page of DrawingSide pixels painted by Paint, saved as PDF and
// rendered by poppler at one pixel per page pixel.
// A square page given by Record (a new metafile each time the export asks
// for it), saved as PDF in Folder and rendered by poppler at DrawingSide
// pixels a side.
QImage PdfDrawingRenderedPage(const std::function<std::unique_ptr<TMetafile>()>& Record, const QString& Folder) {
  const QString pdf = Folder + "/drawing.pdf";
  {
    QFile file(pdf);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    TDeviceOutStream out(file);
    PdfExportPages(
        1, [&](std::int32_t) { return Record(); }, TPdfExportSettings{}, nullptr, out);
  }
  const TToolRun check = RunOutsideTool("qpdf", {"--check", pdf});
  EXPECT_TRUE(check.Ok()) << check.Report();
  const TToolRun run = RunOutsideTool("pdftoppm", {"-scale-to-x", QString::number(DrawingSide), "-scale-to-y",
                                                   QString::number(DrawingSide), "-aaVector", "no", "-png", "-singlefile",
                                                   pdf, Folder + "/drawing"});
  EXPECT_TRUE(run.Ok()) << run.Report();
  return QImage(Folder + "/drawing.png").convertToFormat(QImage::Format_RGB32);
}

QImage PdfDrawingRendered(const std::function<void(QPainter&)>& Paint, const QString& Folder) {
  return PdfDrawingRenderedPage(
      [&] {
        auto m = std::make_unique<TMetafile>();
        m->SetWidth(DrawingSide);
        m->SetHeight(DrawingSide);
        const TMetafileReferenceDevice device =
            TMetafileReferenceDevice::FromResolution(DrawingSide, DrawingSide, 96, 96);
        TMetafileCanvas canvas(*m, &device);
        QPainter p(&canvas);
        Paint(p);
        p.end();
        canvas.Finish();
        return m;
      },
      Folder);
}

// The colour at (X, Y) is within Tolerance levels of Expected.
::testing::AssertionResult PdfDrawingPixelIs(const QImage& Image, int X, int Y, QRgb Expected, int Tolerance = 12) {
  const QRgb c = Image.pixel(X, Y);
  const int d = std::max({std::abs(qRed(c) - qRed(Expected)), std::abs(qGreen(c) - qGreen(Expected)),
                          std::abs(qBlue(c) - qBlue(Expected))});
  if (d <= Tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << X << ", " << Y << ") is " << qRed(c) << " " << qGreen(c) << " "
                                       << qBlue(c) << ", not " << qRed(Expected) << " " << qGreen(Expected) << " "
                                       << qBlue(Expected);
}

TEST(PdfDrawing, ClippedDrawingStaysInsideItsClip) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  QTemporaryDir dir;
  const QImage page = PdfDrawingRendered(
      [](QPainter& p) {
        // A graph's curve clipped to its plot area, then a line drawn
        // after the clip is lifted, then a clip given up by a restore.
        p.setClipRect(QRect(100, 100, 100, 100));
        p.fillRect(QRect(20, 20, 360, 360), QColor(0, 0, 255));
        p.setPen(QPen(QColor(255, 0, 0), 9));
        p.drawLine(20, 150, 380, 150);
        p.setClipping(false);
        p.setPen(QPen(QColor(0, 160, 0), 9));
        p.drawLine(20, 300, 380, 300);
        p.save();
        p.setClipRect(QRect(300, 20, 50, 50));
        p.fillRect(QRect(250, 20, 140, 140), QColor(255, 200, 0));
        p.restore();
        p.fillRect(QRect(20, 340, 40, 40), QColor(0, 0, 0));
      },
      dir.path());
  ASSERT_FALSE(page.isNull());
  const QRgb white = qRgb(255, 255, 255), blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0), green = qRgb(0, 160, 0),
             yellow = qRgb(255, 200, 0);
  EXPECT_TRUE(PdfDrawingPixelIs(page, 120, 120, blue));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 150, 150, red));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 40, 40, white));     // the fill outside the clip
  EXPECT_TRUE(PdfDrawingPixelIs(page, 40, 150, white));    // the line outside the clip
  EXPECT_TRUE(PdfDrawingPixelIs(page, 250, 150, white));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 40, 300, green));    // after the clip is lifted
  EXPECT_TRUE(PdfDrawingPixelIs(page, 360, 300, green));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 320, 40, yellow));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 270, 40, white));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 320, 120, white));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 40, 360, qRgb(0, 0, 0)));
}

TEST(PdfDrawing, TransparentPicturesBlendOntoThePage) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  // A logo as a PNG with an alpha channel has: a clear background, opaque
  // black lettering and a half-transparent red shadow.
  QImage logo(100, 100, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      if (x >= 50 && y < 50) logo.setPixel(x, y, qRgba(0, 0, 0, 255));
      if (y >= 50 && x >= 50) logo.setPixel(x, y, qRgba(255, 0, 0, 128));
    }
  QTemporaryDir dir;
  const QImage page = PdfDrawingRendered(
      [&](QPainter& p) {
        p.fillRect(QRect(0, 0, DrawingSide, DrawingSide), Qt::white);
        p.fillRect(QRect(0, 300, DrawingSide, 100), QColor(0, 0, 255));
        p.drawImage(QRect(100, 100, 200, 200), logo);
        p.drawImage(QRect(100, 250, 200, 100), logo, QRect(0, 50, 100, 50));
      },
      dir.path());
  ASSERT_FALSE(page.isNull());
  EXPECT_TRUE(PdfDrawingPixelIs(page, 150, 150, qRgb(255, 255, 255)));  // clear: the page shows
  EXPECT_TRUE(PdfDrawingPixelIs(page, 250, 150, qRgb(0, 0, 0)));        // opaque black stays black
  EXPECT_TRUE(PdfDrawingPixelIs(page, 250, 220, qRgb(255, 127, 127), 16));  // half red over white
  EXPECT_TRUE(PdfDrawingPixelIs(page, 250, 270, qRgb(255, 63, 63), 16));    // twice over white
  EXPECT_TRUE(PdfDrawingPixelIs(page, 250, 330, qRgb(128, 0, 127), 16));    // half red over blue
  EXPECT_TRUE(PdfDrawingPixelIs(page, 150, 330, qRgb(0, 0, 255)));          // clear over blue
}

// A one-pixel picture stretched over a square and a picture of 3000 x 2000
// pixels shrunk into another land where the page puts them.
TEST(PdfDrawing, TinyAndHugePicturesLandInPlace) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  QImage dot(1, 1, QImage::Format_RGB32);
  dot.setPixel(0, 0, qRgb(200, 0, 0));
  QImage huge(3000, 2000, QImage::Format_RGB32);
  for (int y = 0; y < huge.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(huge.scanLine(y));
    for (int x = 0; x < huge.width(); ++x) line[x] = x < 1500 ? qRgb(0, 0, 180) : qRgb(0, 150, 0);
  }
  QTemporaryDir dir;
  const QImage page = PdfDrawingRendered(
      [&](QPainter& p) {
        p.drawImage(QRect(50, 50, 100, 100), dot);
        p.drawImage(QRect(200, 250, 150, 100), huge);
      },
      dir.path());
  ASSERT_FALSE(page.isNull());
  EXPECT_TRUE(PdfDrawingPixelIs(page, 55, 55, qRgb(200, 0, 0)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 145, 145, qRgb(200, 0, 0)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 45, 100, qRgb(255, 255, 255)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 155, 100, qRgb(255, 255, 255)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 205, 255, qRgb(0, 0, 180)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 270, 345, qRgb(0, 0, 180)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 280, 255, qRgb(0, 150, 0)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 345, 345, qRgb(0, 150, 0)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 195, 300, qRgb(255, 255, 255)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 355, 300, qRgb(255, 255, 255)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 275, 245, qRgb(255, 255, 255)));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 275, 355, qRgb(255, 255, 255)));
}

// A graph whose curve runs past the axes' fixed range: on the page the
// curve stops at the plot area's edge, and so it does in the PDF.
TEST(PdfDrawing, GraphCurvesStopAtThePlotArea) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  TMavaGraph graph;
  graph.Width = DrawingSide;
  graph.Height = DrawingSide;
  graph.Options.ShowTitle = false;
  graph.Legend.Visible = false;
  for (TMavaGraphAxis* axis : {graph.XAxis(0), graph.YAxis(0)}) {
    axis->SetAutoScale(false);
    axis->SetMin(0);
    axis->SetMax(100);
  }
  TMavaGraphSeries* curve = TMavaGraphSeries::Create(graph);
  curve->SetColor(MakeColor(255, 0, 0));
  curve->Width = 6;
  for (double x : {-300.0, 400.0}) curve->AddPoint(x, 50);
  // A filled area past the range on every side.
  TMavaGraphSeries* steep = TMavaGraphSeries::Create(graph);
  steep->Kind = SkFilled;
  steep->SetColor(MakeColor(0, 0, 255));
  for (const auto& [x, y] : std::initializer_list<std::pair<double, double>>{{40, -300}, {60, -300}, {60, 400}, {40, 400}})
    steep->AddPoint(x, y);
  const std::unique_ptr<TMetafile> picture = graph.GetMetafile();
  ASSERT_NE(picture, nullptr);
  QTemporaryDir dir;
  const QImage page = PdfDrawingRendered(
      [&](QPainter& p) { picture->Draw(p, QRectF(0, 0, DrawingSide, DrawingSide)); }, dir.path());
  ASSERT_FALSE(page.isNull());
  const TRect& plot = graph.PlotRect;
  ASSERT_GT(plot.Left, 5);
  ASSERT_LT(plot.Right, DrawingSide - 4);
  ASSERT_GT(plot.Top, 4);
  // The page as the player draws it, and the PDF, at points on the curves
  // inside the plot area (off the dotted grid, whose dots the two draw at
  // their own resolutions) and beside it.
  QImage played(DrawingSide, DrawingSide, QImage::Format_RGB32);
  played.fill(Qt::white);
  {
    QPainter p(&played);
    picture->Draw(p, QRectF(0, 0, DrawingSide, DrawingSide));
  }
  const TMavaIntPoint middle = curve->ToPixel(50, 50), inside = curve->ToPixel(75, 50),
                      above = steep->ToPixel(45, 80);
  const QPoint points[] = {{inside.X, inside.Y},       {above.X, above.Y},
                           {plot.Left / 2, middle.Y},  {(plot.Right + 2 + DrawingSide) / 2, middle.Y},
                           {middle.X, plot.Top / 2},   {middle.X, (plot.Bottom + 2 + DrawingSide) / 2}};
  for (const QPoint& at : points)
    EXPECT_TRUE(PdfDrawingPixelIs(page, at.x(), at.y(), played.pixel(at), 40)) << at.x() << ", " << at.y();
  EXPECT_TRUE(PdfDrawingPixelIs(page, inside.X, inside.Y, qRgb(255, 0, 0), 40));
  EXPECT_TRUE(PdfDrawingPixelIs(page, middle.X, plot.Top / 2, page.pixel(2, 2)));
}

// Share of pixels where the two pictures differ by more than 48 levels and
// no neighbour of the other picture comes that close (two rasterisers
// place an edge half a pixel apart).
double PdfDrawingDifferingShare(const QImage& A, const QImage& B) {
  auto close = [](QRgb P, QRgb Q) {
    return std::max({std::abs(qRed(P) - qRed(Q)), std::abs(qGreen(P) - qGreen(Q)), std::abs(qBlue(P) - qBlue(Q))}) <= 48;
  };
  std::int64_t differ = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int u = x + dx, v = y + dy;
          near = u >= 0 && v >= 0 && u < B.width() && v < B.height() && close(A.pixel(x, y), B.pixel(u, v));
        }
      differ += !near;
    }
  return double(differ) / (double(A.width()) * A.height());
}

// Pictures on a turned or mirrored canvas and with a mirrored destination
// come out where and as the player draws them.
TEST(PdfDrawing, TurnedAndMirroredPicturesAsThePageShowsThem) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  // Red on the left, a green corner at the top right: every turn and
  // mirror shows.
  QImage picture(100, 60, QImage::Format_RGB32);
  picture.fill(qRgb(0, 0, 200));
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      if (x < 20) picture.setPixel(x, y, qRgb(200, 0, 0));
      if (x >= 80 && y < 15) picture.setPixel(x, y, qRgb(0, 170, 0));
    }
  struct TCase {
    const char* Name;
    std::function<void(QPainter&)> Place;
  };
  const TCase cases[] = {
      {"turned 30 degrees", [](QPainter& p) { p.rotate(30); }},
      {"turned 90 degrees", [](QPainter& p) { p.rotate(90); }},
      {"mirrored", [](QPainter& p) { p.scale(-1, 1); }},
      {"turned and stretched", [](QPainter& p) { p.rotate(-20); p.scale(1.5, 0.8); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto paint = [&](QPainter& p) {
      p.translate(200, 200);
      c.Place(p);
      p.drawImage(QRect(-50, -30, 100, 60), picture);
    };
    QTemporaryDir dir;
    const QImage page = PdfDrawingRendered(paint, dir.path());
    ASSERT_FALSE(page.isNull());
    QImage played(DrawingSide, DrawingSide, QImage::Format_RGB32);
    played.fill(Qt::white);
    {
      QPainter p(&played);
      paint(p);
    }
    EXPECT_LT(PdfDrawingDifferingShare(page, played), 0.003);
    EXPECT_LT(PdfDrawingDifferingShare(played, page), 0.003);
  }
}

// A metafile of 1000 x 1000 device pixels with Body between header and end.
std::unique_ptr<TMetafile> PdfDrawingMetafileOf(const std::vector<TEmfRecord>& Body) {
  TEmfHeader h;
  h.Bounds = {0, 0, 999, 999};
  h.Frame = {0, 0, 10000, 10000};
  h.Device = {1000, 1000};
  h.Millimeters = {100, 100};
  h.HasMicrometers = true;
  h.Micrometers = {100000, 100000};
  h.Handles = 8;
  auto picture = std::make_shared<TEmfPicture>();
  picture->Header = h;
  picture->Records.push_back(EncodeHeader(h));
  for (const TEmfRecord& r : Body) picture->Records.push_back(r);
  picture->Records.push_back(EncodeEof());
  auto m = std::make_unique<TMetafile>();
  m->SetHandle(picture);
  return m;
}

// The page as the metafile player draws Metafile.
QImage PdfDrawingPlayed(const TMetafile& Metafile) {
  QImage played(DrawingSide, DrawingSide, QImage::Format_RGB32);
  played.fill(Qt::white);
  QPainter p(&played);
  Metafile.Draw(p, QRectF(0, 0, DrawingSide, DrawingSide));
  return played;
}

// A metafile of another program: clips narrowed in saved states, a
// restore of two states at once, a part excluded, and a clip that empties.
// The PDF shows what the player shows.
TEST(PdfDrawing, ClipsOfSavedStatesAsThePlayerShowsThem) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  auto brush = [](std::uint32_t Handle, std::uint32_t Color) {
    return EncodeCreateBrush(TEmfCreateBrush{Handle, BS_SOLID, Color, 0});
  };
  auto fill = [](std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B) {
    return EncodeRect(EMR_RECTANGLE, TEmfRectL{L, T, R, B});
  };
  auto clip = [](std::uint32_t Type, std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B) {
    return EncodeRect(Type, TEmfRectL{L, T, R, B});
  };
  const std::vector<TEmfRecord> body = {
      EncodeCreatePen(TEmfCreatePen{1, PS_NULL, 0, 0}), EncodeValue(EMR_SELECTOBJECT, 1),
      // Colours as 0x00BBGGRR: red, green, black, blue.
      brush(2, 0x0000FF), brush(3, 0x00A000), brush(4, 0x000000), brush(5, 0xFF0000),
      clip(EMR_INTERSECTCLIPRECT, 100, 100, 900, 900),
      EncodeValue(EMR_SAVEDC, 0),
      clip(EMR_INTERSECTCLIPRECT, 200, 200, 800, 800),
      EncodeValue(EMR_SAVEDC, 0),
      clip(EMR_INTERSECTCLIPRECT, 300, 300, 400, 400),
      EncodeValue(EMR_SELECTOBJECT, 5), fill(0, 0, 1000, 1000),
      // Back to the state of the first clip alone.
      EncodeValue(EMR_RESTOREDC, static_cast<std::uint32_t>(-2)),
      EncodeValue(EMR_SELECTOBJECT, 2), fill(0, 0, 1000, 500),
      EncodeValue(EMR_SAVEDC, 0),
      clip(EMR_EXCLUDECLIPRECT, 450, 600, 550, 700),
      EncodeValue(EMR_SELECTOBJECT, 3), fill(0, 500, 1000, 1000),
      EncodeValue(EMR_RESTOREDC, static_cast<std::uint32_t>(-1)),
      // A clip that empties: nothing more is drawn.
      clip(EMR_INTERSECTCLIPRECT, 950, 950, 990, 990),
      EncodeValue(EMR_SELECTOBJECT, 4), fill(0, 0, 1000, 1000),
  };
  auto record = [&] { return PdfDrawingMetafileOf(body); };
  QTemporaryDir dir;
  const QImage page = PdfDrawingRenderedPage(record, dir.path());
  ASSERT_FALSE(page.isNull());
  const QImage played = PdfDrawingPlayed(*record());
  EXPECT_LT(PdfDrawingDifferingShare(page, played), 0.003);
  EXPECT_LT(PdfDrawingDifferingShare(played, page), 0.003);
  // Page pixels of 2.5 metafile pixels: red over the upper half of the
  // first clip (the nested clips are gone with their two states), green
  // below but for the excluded part, nothing of the black after the clip
  // emptied.
  const QRgb white = qRgb(255, 255, 255), red = qRgb(255, 0, 0), green = qRgb(0, 160, 0);
  EXPECT_TRUE(PdfDrawingPixelIs(page, 50, 50, red));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 350, 190, red));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 50, 350, green));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 200, 260, white));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 30, 30, white));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 388, 388, white));
}

// Words that mix Latin, Greek and Chinese letters, in several families and
// styles: the text reads back word for word, each font program is in the
// file once, and the page shows no missing glyphs.
TEST(PdfDrawing, MixedScriptWordsInManyFonts) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(pdftotext, "pdftotext", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(pdffonts, "pdffonts", "poppler-utils");
  const QString word = QString::fromUtf8("Tief\xCE\xB4\xE4\xB8\xAD\xE6\x96\x87gang\xCE\xA9");
  QTemporaryDir dir;
  const QImage page = PdfDrawingRendered(
      [&](QPainter& p) {
        int y = 30;
        for (const char* family : {"DejaVu Sans", "Liberation Serif", "Liberation Mono", "Arial"})
          for (int style = 0; style < 3; ++style) {
            QFont f(family);
            f.setPixelSize(14);
            f.setBold(style == 1);
            f.setItalic(style == 2);
            p.setFont(f);
            p.drawText(10, y, word);
            y += 24;
          }
      },
      dir.path());
  ASSERT_FALSE(page.isNull());
  const QString pdf = dir.filePath("drawing.pdf");
  const TToolRun text = RunOutsideTool(pdftotext, {"-enc", "UTF-8", pdf, "-"});
  EXPECT_EQ(QString::fromUtf8(text.Out).count(word), 12) << text.Report();
  const TToolRun fonts = RunOutsideTool(pdffonts, {pdf});
  EXPECT_FALSE(QString::fromUtf8(fonts.Out).contains(QRegularExpression(R"(CID TrueType\s+Identity-H\s+no)")))
      << fonts.Report();
  const TToolRun shown = RunOutsideTool(pdftoppm, {"-r", "20", "-png", pdf, dir.filePath("page")});
  EXPECT_TRUE(shown.Ok() && !shown.Err.contains("non-embedded")) << shown.Report();
  // No font program twice: the programs' bytes, as qpdf reads them, differ.
  const QString qdf = dir.filePath("qdf.pdf");
  ASSERT_TRUE(RunOutsideTool(qpdf, {"--qdf", "--object-streams=disable", pdf, qdf}).Ok());
  QFile expanded(qdf);
  ASSERT_TRUE(expanded.open(QIODevice::ReadOnly));
  const QString all = QString::fromLatin1(expanded.readAll());
  QSet<QString> programs;
  for (const QRegularExpressionMatch& m : QRegularExpression(R"(/FontFile2 (\d+) 0 R)").globalMatch(all))
    programs.insert(m.captured(1));
  ASSERT_GE(programs.size(), 2);
  QSet<QByteArray> sums;
  for (const QString& id : programs) {
    const TToolRun data = RunOutsideTool(qpdf, {"--show-object=" + id, "--filtered-stream-data", qdf});
    ASSERT_TRUE(data.Ok()) << data.Report();
    sums.insert(QCryptographicHash::hash(data.Out, QCryptographicHash::Sha256));
  }
  EXPECT_EQ(sums.size(), programs.size());
}

// Another program's metafile maps its window onto a viewport given in its
// device pixels, and clips by a region of two rectangles (device pixels)
// and a rectangle (logical units): shapes and clips land where the player
// puts them.
TEST(PdfDrawing, ViewportInDevicePixels) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  std::vector<TEmfRecord> body = {
      EncodeCreatePen(TEmfCreatePen{1, PS_NULL, 0, 0}), EncodeValue(EMR_SELECTOBJECT, 1),
      EncodeCreateBrush(TEmfCreateBrush{2, BS_SOLID, 0x0000FF, 0}), EncodeValue(EMR_SELECTOBJECT, 2),
      EncodeCreateBrush(TEmfCreateBrush{3, BS_SOLID, 0x00A000, 0}),
      EncodeValue(EMR_SETMAPMODE, MM_ANISOTROPIC),
      EncodePoint(EMR_SETWINDOWEXTEX, {500, 500}), EncodePoint(EMR_SETVIEWPORTEXTEX, {1000, 1000}),
  };
  TEmfClipRegion region;
  region.Mode = RGN_COPY;
  region.Rects = {{100, 100, 300, 300}, {600, 600, 900, 900}};
  body.push_back(EncodeClipRegion(region));
  body.push_back(EncodeRect(EMR_INTERSECTCLIPRECT, TEmfRectL{0, 0, 400, 400}));
  body.push_back(EncodeRect(EMR_RECTANGLE, TEmfRectL{0, 0, 500, 500}));
  body.push_back(EncodeClipRegion(TEmfClipRegion{RGN_COPY, {}}));
  // Unclipped, half a window across: half the page.
  body.push_back(EncodeValue(EMR_SELECTOBJECT, 3));
  body.push_back(EncodeRect(EMR_RECTANGLE, TEmfRectL{0, 450, 250, 500}));
  auto record = [&] { return PdfDrawingMetafileOf(body); };
  QTemporaryDir dir;
  const QImage page = PdfDrawingRenderedPage(record, dir.path());
  ASSERT_FALSE(page.isNull());
  const QImage played = PdfDrawingPlayed(*record());
  EXPECT_LT(PdfDrawingDifferingShare(page, played), 0.003);
  EXPECT_LT(PdfDrawingDifferingShare(played, page), 0.003);
  const QRgb white = qRgb(255, 255, 255), red = qRgb(255, 0, 0), green = qRgb(0, 160, 0);
  EXPECT_TRUE(PdfDrawingPixelIs(page, 80, 80, red));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 310, 310, red));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 330, 330, white));  // past the logical clip
  EXPECT_TRUE(PdfDrawingPixelIs(page, 150, 150, white));  // between the region's parts
  EXPECT_TRUE(PdfDrawingPixelIs(page, 190, 380, green));
  EXPECT_TRUE(PdfDrawingPixelIs(page, 210, 380, white));
}

// A page turned 90 degrees and mirrored, with a half-transparent picture, a
// one-pixel transparent picture stretched over a square and bold text: the
// PDF shows what the player shows, and the text reads back.
TEST(PdfDrawing, TurnedMirroredPageWithPicturesAndText) {
  ORLAVO_REQUIRE_TOOL(qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(pdftoppm, "pdftoppm", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(pdftotext, "pdftotext", "poppler-utils");
  QImage picture(100, 60, QImage::Format_ARGB32);
  picture.fill(qRgba(0, 0, 200, 255));
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      if (x < 20) picture.setPixel(x, y, qRgba(200, 0, 0, 128));
      if (x >= 80 && y < 15) picture.setPixel(x, y, qRgba(0, 170, 0, 0));
    }
  QImage dot(1, 1, QImage::Format_ARGB32);
  dot.setPixel(0, 0, qRgba(0, 150, 0, 128));
  auto paint = [&](QPainter& p) {
    p.fillRect(QRect(0, 0, DrawingSide, DrawingSide), QColor(255, 255, 255));
    p.fillRect(QRect(0, 300, DrawingSide, 100), QColor(250, 220, 0));
    p.drawImage(QRect(300, 300, 60, 60), dot);
    p.translate(200, 200);
    p.rotate(90);
    p.scale(-1, 1);
    p.drawImage(QRect(-50, -30, 100, 60), picture);
    QFont f("DejaVu Sans");
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0));
    p.drawText(-80, 80, "Ship 1");
  };
  auto record = [&] {
    auto m = std::make_unique<TMetafile>();
    m->SetWidth(DrawingSide);
    m->SetHeight(DrawingSide);
    const TMetafileReferenceDevice device = TMetafileReferenceDevice::FromResolution(DrawingSide, DrawingSide, 96, 96);
    TMetafileCanvas canvas(*m, &device);
    QPainter p(&canvas);
    paint(p);
    p.end();
    canvas.Finish();
    return m;
  };
  QTemporaryDir dir;
  const QImage page = PdfDrawingRenderedPage(record, dir.path());
  ASSERT_FALSE(page.isNull());
  const QImage played = PdfDrawingPlayed(*record());
  EXPECT_LT(PdfDrawingDifferingShare(page, played), 0.003);
  EXPECT_LT(PdfDrawingDifferingShare(played, page), 0.003);
  // The dot's half green over yellow and over white.
  EXPECT_TRUE(PdfDrawingPixelIs(page, 330, 330, qRgb(125, 185, 0), 16));
  const TToolRun text = RunOutsideTool(pdftotext, {dir.filePath("drawing.pdf"), "-"});
  EXPECT_TRUE(text.Out.contains("Ship 1")) << text.Report();
}

}  // namespace
