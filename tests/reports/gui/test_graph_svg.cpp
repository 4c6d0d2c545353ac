// The graph's metafile played back by programs other than ours: emf2svg-conv
// turns it into SVG and Qt's SVG renderer paints that; the result must match
// the graph's own bitmap but for a small share of pixels (text rasterised
// by another engine, line ends).
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "reports/MavaGraph.h"
#include "support/OutsideTools.h"
#include "support/WidgetTestApplication.h"

namespace {

const testing::Environment* const GraphSvgApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_reports_gui"));

bool GraphSvgNear(QRgb P, QRgb Q) {
  return std::abs(qRed(P) - qRed(Q)) <= 96 && std::abs(qGreen(P) - qGreen(Q)) <= 96 &&
         std::abs(qBlue(P) - qBlue(Q)) <= 96;
}

// Share of pixels of A that no pixel of B within one pixel matches (a
// channel differing by at most 96): other rasterisers may put a line half a
// pixel aside.
double GraphSvgDiffering(const QImage& A, const QImage& B) {
  long N = 0;
  for (int Y = 0; Y < A.height(); ++Y)
    for (int X = 0; X < A.width(); ++X) {
      bool Found = false;
      for (int DY = -1; DY <= 1 && !Found; ++DY)
        for (int DX = -1; DX <= 1 && !Found; ++DX) {
          const int BX = X + DX, BY = Y + DY;
          Found = BX >= 0 && BY >= 0 && BX < B.width() && BY < B.height() && GraphSvgNear(A.pixel(X, Y), B.pixel(BX, BY));
        }
      N += !Found;
    }
  return double(N) / (A.width() * A.height());
}

}  // namespace

TEST(GraphSvg, Emf2SvgPlaybackMatchesTheBitmap) {
  ORLAVO_REQUIRE_TOOL(Tool, "emf2svg-conv", "emf2svg");
  TMavaGraph G;
  G.Options.SetTitle("Righting lever GZ");
  G.XAxis(0)->Caption = "Heel angle (&deg;)";
  G.YAxis(0)->Caption = "GZ (m)";
  TMavaGraphSeries* Area = TMavaGraphSeries::Create(G);
  Area->Kind = SkFilled;
  Area->SetColor(MakeColor(160, 200, 255));
  TMavaGraphSeries* Hatch = TMavaGraphSeries::Create(G);
  Hatch->Kind = SkFilled;
  Hatch->FillStyle = bsFDiagonal;
  TMavaGraphSeries* Band = TMavaGraphSeries::Create(G);
  Band->Kind = SkFilled;
  Band->Opacity = 100;  // over the white plot fill: the same colour both ways
  Band->SetColor(MakeColor(255, 140, 0));
  TMavaGraphSeries* GZ = TMavaGraphSeries::Create(G);
  GZ->ShowPoints = true;
  Area->AddPoint(0, 0);
  Hatch->AddPoint(30, 0);
  for (int A = 0; A <= 80; A += 5) {
    const double Y = 1.2 * std::sin(A * std::numbers::pi / 90) * std::exp(-A / 60.0);
    GZ->AddPoint(A, Y);
    if (A <= 30) Area->AddPoint(A, Y);
    if (A >= 30 && A <= 40) Hatch->AddPoint(A, Y);
  }
  Area->AddPoint(30, 0);
  Hatch->AddPoint(40, 0);
  for (const auto& [X, Y] : {std::pair{55.0, 0.1}, {75.0, 0.1}, {75.0, 0.9}, {55.0, 0.9}}) Band->AddPoint(X, Y);

  const QImage Bitmap = G.GetBitmap()->Image.convertToFormat(QImage::Format_RGB32);
  QTemporaryDir Dir;
  const QString Emf = Dir.filePath("graph.emf"), Svg = Dir.filePath("graph.svg");
  G.GetMetafile()->SaveToFile(Emf.toStdString());
  const TToolRun Run = RunOutsideTool(Tool, {"-i", Emf, "-o", Svg});
  ASSERT_TRUE(Run.Ok()) << Run.Report();
  QSvgRenderer Renderer(Svg);
  ASSERT_TRUE(Renderer.isValid());
  QImage Played(Bitmap.size(), QImage::Format_RGB32);
  Played.fill(Qt::white);
  {
    QPainter P(&Played);
    P.setRenderHint(QPainter::Antialiasing, false);  // as the bitmap draws its lines
    Renderer.render(&P, QRectF(0, 0, Played.width(), Played.height()));
  }
  // About 1.6 and 0.8 per cent: glyphs of another text engine, the rotated
  // caption and the outline the opaque vector band keeps.
  EXPECT_LT(GraphSvgDiffering(Played, Bitmap), 0.025);
  EXPECT_LT(GraphSvgDiffering(Bitmap, Played), 0.025);
  // The translucent band: the same colour inside, both ways.
  const TMavaIntPoint In = Band->ToPixel(63.3, 0.47);
  EXPECT_NEAR(qRed(Played.pixel(In.X, In.Y)), qRed(Bitmap.pixel(In.X, In.Y)), 2);
  EXPECT_NEAR(qGreen(Played.pixel(In.X, In.Y)), qGreen(Bitmap.pixel(In.X, In.Y)), 2);
  EXPECT_NEAR(qBlue(Played.pixel(In.X, In.Y)), qBlue(Bitmap.pixel(In.X, In.Y)), 2);
}
