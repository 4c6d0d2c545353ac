// The graph: its model, ranges and steps, and the pictures it draws, checked
// on their pixels, against SciPy and NumPy, and read back by emf2svg.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "reports/MavaGraph.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "support/OutsideTools.h"

using namespace reporttest;

namespace {

// Adds one series of the given kind and points to G and returns it for further settings. The
// default Color of -1 is also what a new series holds, so it leaves the series on its automatic
// colour. Points go through AddPoint, so one with a NaN or infinite coordinate would be dropped
// rather than stored.
TMavaGraphSeries* GraphLine(TMavaGraph& G, std::uint8_t Kind, std::initializer_list<std::pair<double, double>> Points,
                            TColor Color = -1) {
  TMavaGraphSeries* S = TMavaGraphSeries::Create(G);
  S->Kind = Kind;
  S->SetColor(Color);
  for (const auto& [X, Y] : Points) S->AddPoint(X, Y);
  return S;
}

// Rendering also lays the graph out, so tests read PlotRect, AxisRect and ToPixel after this call
// without calling Layout themselves. RGB32 has no alpha, so the pixel checks compare plain
// colours.
QImage GraphImage(TMavaGraph& G) { return G.GetBitmap()->Image.convertToFormat(QImage::Format_RGB32); }

// Compares each channel on its own. With the default Tolerance of 0 only pure pixels match, so
// antialiased edges are not counted; callers that look for thin or scaled ink pass a wider one.
bool GraphColourIs(QRgb P, TColor C, int Tolerance = 0) {
  return std::abs(qRed(P) - GetRValue(C)) <= Tolerance && std::abs(qGreen(P) - GetGValue(C)) <= Tolerance &&
         std::abs(qBlue(P) - GetBValue(C)) <= Tolerance;
}

// Runs a Python script with the given standard input; its standard output.
std::string GraphPython(const std::string& Script, const std::string& Input, bool& Ran) {
  // The script travels in the -c argument, which leaves standard input free for the data.
  TToolRun Run = RunOutsideTool("/usr/bin/python3", {"-c", QString::fromStdString(Script)},
                                QByteArray::fromStdString(Input));
  Ran = Run.Ok();
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller must assert on Ran
  // before parsing the output.
  if (!Ran) ADD_FAILURE() << Run.Report();
  return Run.Out.toStdString();
}

// The import alone decides: a module that is absent makes Python exit with an error, and Ok() is
// then false.
bool GraphPythonHas(const char* Module) {
  return RunOutsideTool("/usr/bin/python3", {"-c", QString("import ") + Module}).Ok();
}

}  // namespace

// ---------------------------------------------------------------------------
// Model
// ---------------------------------------------------------------------------

TEST(GraphModel, NewGraphAndSeriesDefaults) {
  TMavaGraph G;
  EXPECT_EQ(G.Width, 1300);
  EXPECT_EQ(G.Height, 950);
  // The display size is half the drawing size: 1300 / 2 = 650 and 950 / 2 = 475.
  EXPECT_EQ(GraphWidth(), 650);
  EXPECT_EQ(GraphHeight(), 475);
  ASSERT_EQ(G.XAxisCount(), 1);
  ASSERT_EQ(G.YAxisCount(), 1);
  EXPECT_EQ(G.XAxis(0)->Caption, "X-axis");
  EXPECT_EQ(G.YAxis(0)->Caption, "Y-axis");
  // An index past the end gives null instead of failing, for axes and series alike.
  EXPECT_EQ(G.XAxis(1), nullptr);
  EXPECT_EQ(G.Series(0), nullptr);
  // Markers cycle through six shapes: the seventh series gets the square again.
  for (int I = 0; I < 7; ++I) {
    TMavaGraphSeries* S = TMavaGraphSeries::Create(G);
    EXPECT_TRUE(S->Name.empty());
    EXPECT_EQ(S->Kind, SkSpline);
    EXPECT_EQ(S->Color, -1);
    EXPECT_EQ(S->Marker, I % 6) << I;
    EXPECT_EQ(S->XAxis, G.XAxis(0));
    EXPECT_EQ(S->Index(), I);
  }
  // Free takes the series out of the graph as well, so the count falls from 7 to 6.
  G.Series(2)->Free();
  EXPECT_EQ(G.SeriesCount(), 6);
  G.Clear();
  EXPECT_EQ(G.SeriesCount(), 0);
}

TEST(GraphModel, AutomaticColoursSkipFixedOnes) {
  TMavaGraph G;
  TMavaGraphSeries* A = TMavaGraphSeries::Create(G);
  TMavaGraphSeries* B = TMavaGraphSeries::Create(G);
  TMavaGraphSeries* C = TMavaGraphSeries::Create(G);
  // B takes a fixed colour between two automatic series, so the check on C shows what a fixed
  // neighbour does to the automatic sequence.
  B->SetColor(MakeColor(0, 0, 255));
  EXPECT_EQ(A->GetColor(), MakeColor(255, 0, 0));
  EXPECT_EQ(B->GetColor(), MakeColor(0, 0, 255));
  EXPECT_EQ(C->GetColor(), MakeColor(0, 180, 192));
  // Three series and six more make nine. B is fixed, so index 8 is the eighth automatic series.
  for (int I = 0; I < 6; ++I) TMavaGraphSeries::Create(G);
  EXPECT_EQ(G.Series(8)->GetColor(), MakeColor(255, 0, 0));  // the eighth automatic one wraps round
}

TEST(GraphModel, CapacityLineWidthAndSkippedPoints) {
  TMavaGraph G;
  TMavaGraphSeries* S = TMavaGraphSeries::Create(G);
  // Exactly 25 points fill the first block; the 26th makes the capacity grow to 50.
  for (int I = 0; I < 25; ++I) S->AddPoint(I, I);
  EXPECT_EQ(S->Capacity, 25);
  S->AddPoint(25, 25);
  EXPECT_EQ(S->Capacity, 50);
  EXPECT_EQ(S->Count, 26);
  // Cutting the capacity below the count drops the surplus points: 26 become 10.
  S->SetCapacity(10);
  EXPECT_EQ(S->Count, 10);
  // A NaN or an infinity in either coordinate is enough to reject the point, so Count stays at 10.
  S->AddPoint(NAN, 1);
  S->AddPoint(1, INFINITY);
  EXPECT_EQ(S->Count, 10);
  EXPECT_EQ(S->LineWidth(), 2);
  S->Width = 7;
  EXPECT_EQ(S->LineWidth(), 7);
  // Width is still 7 here, yet a dashed pen reports a width of 1.
  S->PenStyle = psDash;
  EXPECT_EQ(S->LineWidth(), 1);
  // A negative height follows the Windows font convention: it measures the characters themselves,
  // not the whole line cell.
  EXPECT_EQ(S->FontHeight(), -19);
  EXPECT_EQ(S->HatchSpacing(), 18);
  EXPECT_EQ(G.Border.LineWidth(), 1);
}

TEST(GraphModel, UnitRoutines) {
  struct TPower {
    double A, B, Want;
  };
  // These are cases where std::pow gives no usable answer, next to ordinary ones. A negative base
  // with a fractional exponent keeps its sign, so -8 to the power 1/3 is -2 where pow gives NaN,
  // and 0 to the power -1 is 0 instead of infinity. Whole exponents keep the usual sign rule:
  // (-2)^2 = 4 and (-2)^3 = -8.
  for (const TPower& C : {TPower{-2, 3, -8}, TPower{-2, 2, 4}, TPower{0, -1, 0}, TPower{1e-16, 0, 1},
                          TPower{4, -0.5, 0.5}, TPower{-8, 1.0 / 3, -2}, TPower{-2, -3, -0.125}})
    EXPECT_NEAR(SignedPower(C.A, C.B), C.Want, 1e-12) << C.A << " ^ " << C.B;
  EXPECT_EQ(GraphSampleCount(0, 0.001), 10);
  EXPECT_EQ(GraphSampleCount(0, 30), 45000);
  // A NaN span gives the same 10 samples as a tiny one, so the count is usable even then.
  EXPECT_EQ(GraphSampleCount(0, NAN), 10);
  struct TDec {
    double Step;
    int Want;
  };
  // The count is what is needed to print the step exactly: 0.125 needs 3 and 2.5 needs 1. A step
  // as small as 1e-7 yields 0, not 7.
  for (const TDec& C : {TDec{0.125, 3}, TDec{5, 0}, TDec{0.25, 2}, TDec{2.5, 1}, TDec{10, 0}, TDec{1e-7, 0},
                        TDec{0.1, 1}, TDec{0.0005, 4}})
    EXPECT_EQ(DecimalsOfStep(C.Step), C.Want) << C.Step;
}

TEST(GraphModel, EntityDecoding) {
  struct TCase {
    const char* In;
    const char* Want;
  };
  // The table pins the corner cases. A space can end an entity and is swallowed with it, so "a
  // &amp b" loses one blank. Unknown names, an empty number and a differently cased name stay as
  // they are. Numbers keep their low byte only: 321 - 256 = 65, which is "A" again.
  for (const TCase& C : {TCase{"&deg;C", "\u00b0C"}, TCase{"a &amp b", "a &b"}, TCase{"a &foo; b", "a &foo; b"},
                         TCase{"x &amp", "x &amp"}, TCase{"&amp", "&"}, TCase{"&#176;", "\u00b0"},
                         TCase{"GZ &lt;&gt; m", "GZ <> m"}, TCase{"&nbsp;x", " x"}, TCase{"&#65;&#321;", "AA"},
                         TCase{"&Amp;", "&Amp;"}, TCase{"&", "&"}, TCase{"&#;", "&#;"}})
    {
      // Decoding works in place, so each case needs its own string.
      std::string S = C.In;
      DecodeHTMLEntities(S);
      EXPECT_EQ(S, C.Want) << C.In;
    }
}

TEST(GraphModel, EvaluateEnds) {
  TMavaGraph G;
  TMavaGraphSeries* S = GraphLine(G, SkSpline, {{0, 0}, {1, 2}, {3, 1}});
  // A parameter above 1 is held at the end of the curve, so 1.5 gives the last point.
  T2DCoordinate P = S->Evaluate(1.5);
  EXPECT_DOUBLE_EQ(P.X, 3);
  EXPECT_DOUBLE_EQ(P.Y, 1);
  TMavaGraphSeries* L = GraphLine(G, SkPolyline, {{4, 5}});
  // With one point there is no segment to interpolate along; the point itself must come back.
  P = L->Evaluate(0);
  EXPECT_DOUBLE_EQ(P.X, 4);
  EXPECT_DOUBLE_EQ(P.Y, 5);
  TMavaGraphSeries* Q = GraphLine(G, SkPolyline, {{0, 0}, {2, 2}, {4, 0}});
  // The two segments are equally long, so 0.75 lies halfway along the second: between (2, 2) and
  // (4, 0), which is (3, 1).
  P = Q->Evaluate(0.75);
  EXPECT_DOUBLE_EQ(P.X, 3);
  EXPECT_DOUBLE_EQ(P.Y, 1);
  // Prepared as a polyline, then turned into a spline: prepared again.
  Q->Prepare();
  Q->Kind = SkSpline;
  // The points are symmetric about the middle one, so its spline parameter is exactly 0.5 and the
  // curve must pass through (2, 2) there. No Prepare call stands between the change of Kind and
  // this one: Evaluate has to notice it.
  P = Q->Evaluate(0.5);
  EXPECT_NEAR(P.X, 2, 1e-12);
  EXPECT_NEAR(P.Y, 2, 1e-12);
}

// The spline through the points with centripetal parameters is SciPy's
// natural cubic spline over the same parameters; the regression line is
// NumPy's least-squares fit.
TEST(GraphModel, SplineAndRegressionAgainstSciPyAndNumPy) {
  ORLAVO_REQUIRE_TOOL(Python, "/usr/bin/python3", "python3");
  ORLAVO_REQUIRE_INSTALLED(GraphPythonHas("scipy"), "python3-scipy");
  TMavaGraph G;
  // The spacing is uneven on purpose of the check: the points at x = 7 and 7.2 almost coincide
  // while others lie about 3 apart, so a spline with other parameters than the centripetal ones
  // would differ clearly.
  TMavaGraphSeries* S = GraphLine(G, SkSpline, {{0, 0}, {1, 0.8}, {1.5, 2.2}, {4, 3}, {7, 1.2}, {7.2, 1.1}, {10, -2}});
  std::ostringstream In;
  // Seventeen significant digits carry a double through text and back unchanged; fewer would use
  // up the 1e-11 tolerance below.
  In.precision(17);
  for (int I = 0; I < S->Count; ++I) In << S->Points[I].X << ' ' << S->Points[I].Y << '\n';
  // The script takes the square root of each chord length as the parameter step, sums the steps
  // and divides by the total, so t runs from 0 to 1. The first chord, from (0, 0) to (1, 0.8), is
  // about 1.281 long and adds about 1.132 before the division. It prints 41 curve points and then
  // one line with slope and intercept, and the test must read them in that order.
  const char* Script =
      "import sys, numpy as np\n"
      "from scipy.interpolate import CubicSpline\n"
      "p = np.loadtxt(sys.stdin)\n"
      "w = np.sqrt(np.hypot(np.diff(p[:,0]), np.diff(p[:,1])))\n"
      "t = np.concatenate(([0.0], np.cumsum(w))) / w.sum()\n"
      "cx = CubicSpline(t, p[:,0], bc_type='natural'); cy = CubicSpline(t, p[:,1], bc_type='natural')\n"
      "for u in np.linspace(0, 1, 41): print('%.17g %.17g' % (cx(u), cy(u)))\n"
      "m, b = np.polyfit(p[:,0], p[:,1], 1)\n"
      "print('%.17g %.17g' % (m, b))\n";
  bool Ran = false;
  std::istringstream Out(GraphPython(Script, In.str(), Ran));
  ASSERT_TRUE(Ran);
  for (int J = 0; J <= 40; ++J) {
    double X, Y;
    ASSERT_TRUE(Out >> X >> Y);
    // J / 40 for J from 0 to 40 gives the same 41 parameters as linspace(0, 1, 41) in the script.
    const T2DCoordinate P = S->Evaluate(J / 40.0);
    EXPECT_NEAR(P.X, X, 1e-11) << J;
    EXPECT_NEAR(P.Y, Y, 1e-11) << J;
  }
  double M, B;
  ASSERT_TRUE(Out >> M >> B);
  S->Kind = SkRegression;
  // Slope and Intercept are read as plain fields, so nothing but this explicit call computes them
  // after the change of Kind.
  S->Prepare();
  EXPECT_NEAR(S->Slope, M, 1e-12);
  EXPECT_NEAR(S->Intercept, B, 1e-12);
}

// ---------------------------------------------------------------------------
// Layout and axes
// ---------------------------------------------------------------------------

TEST(GraphLayout, TwoPointRangesStepsAndDecimals) {
  TMavaGraph G;
  GraphLine(G, SkPolyline, {{0, 0}, {10, 5}});
  // The argument chooses the direction: true adds an x axis, false a y axis. No series is attached
  // to this one.
  TMavaGraphAxis* Spare = G.AddAxis(true);
  Spare->Side = 1;
  G.Layout();
  const TMavaGraphAxis& X = *G.XAxis(0);
  const TMavaGraphAxis& Y = *G.YAxis(0);
  // The range is the data widened by 1.5 % of its span on each side: 10 x 0.015 = 0.15 for x, and
  // 5 x 0.015 = 0.075 for y below.
  EXPECT_NEAR(X.Min, -0.15, 1e-12);
  EXPECT_NEAR(X.Max, 10.15, 1e-12);
  EXPECT_NEAR(X.Step, 1, 1e-12);
  EXPECT_EQ(X.Decimals, 0);
  EXPECT_NEAR(Y.Min, -0.075, 1e-12);
  EXPECT_NEAR(Y.Max, 5.075, 1e-12);
  // A span of 5.15 in steps of 0.5 needs one decimal, while the x axis with its whole steps needs
  // none.
  EXPECT_NEAR(Y.Step, 0.5, 1e-12);
  EXPECT_EQ(Y.Decimals, 1);
  // The axis without data shows 0 to 1 in tenths.
  EXPECT_DOUBLE_EQ(Spare->Min, 0);
  EXPECT_DOUBLE_EQ(Spare->Max, 1);
  EXPECT_NEAR(Spare->Step, 0.1, 1e-12);
  // Both ends of the data map inside the plot, one pixel from its far edge.
  EXPECT_EQ(X.ToPixel(X.Min), G.PlotRect.Left);
  EXPECT_EQ(X.ToPixel(X.Max), G.PlotRect.Right - 2);
}

TEST(GraphLayout, TimeAxisStepsByWholeUnits) {
  TMavaGraph G;
  // A time axis counts in days: 0.25 is six hours, 0.5 is noon and 1/48 is thirty minutes.
  G.XAxis(0)->TimeAxis = true;
  GraphLine(G, SkPolyline, {{0, 0}, {0.25, 1}});  // six hours, widened to 6.18
  G.Layout();
  EXPECT_NEAR(G.XAxis(0)->Step, 1.0 / 48, 1e-12);  // half hours
  // The label is searched, not compared whole, so it may hold more than the time of day.
  EXPECT_NE(G.XAxis(0)->TickLabel(0.5).find("12:00"), std::string::npos) << G.XAxis(0)->TickLabel(0.5);
  // Six hours plus one half-hour step is 06:30.
  EXPECT_NE(G.XAxis(0)->TickLabel(0.25 + 1.0 / 48).find("06:30"), std::string::npos);
}

TEST(GraphLayout, AlignZeroMakesRangesSymmetric) {
  TMavaGraph G;
  TMavaGraphAxis* Right = G.AddAxis(false);
  Right->Side = 1;
  // Both y axes carry the flag here. The last part of the test clears one of them and shows that
  // the other then has no effect alone.
  G.YAxis(0)->AlignZero = Right->AlignZero = true;
  GraphLine(G, SkPolyline, {{0, -2}, {1, 6}});
  TMavaGraphSeries* S = GraphLine(G, SkPolyline, {{0, 0.5}, {1, 1}});
  S->YAxis = Right;
  G.Layout();
  // The data run from -2 to 6, and 1.5 % of that span of 8 is 0.12, which gives -2.12 to 6.12.
  // Aligning zero then takes the larger magnitude for both ends.
  EXPECT_NEAR(G.YAxis(0)->Min, -6.12, 1e-12);
  EXPECT_NEAR(G.YAxis(0)->Max, 6.12, 1e-12);
  EXPECT_NEAR(Right->Min, -Right->Max, 1e-12);
  // The zero lines coincide.
  EXPECT_NEAR(G.YAxis(0)->ToPixel(0), Right->ToPixel(0), 1);
  // Without the second axis' flag the range stays the data's own.
  Right->AlignZero = false;
  G.Layout();
  EXPECT_NEAR(G.YAxis(0)->Min, -2.12, 1e-12);
}

TEST(GraphLayout, DegenerateDataStillGivesADrawableAxis) {
  // In order: two equal points, a single point, a span of 2e300, two neighbouring doubles (near
  // 5e15 they lie 1 apart, so a small widening is lost in rounding), and a NaN point that AddPoint
  // drops, leaving one point.
  const std::vector<std::vector<std::pair<double, double>>> Cases = {
      {{3, 3}, {3, 3}}, {{0, 0}}, {{1e300, -1e300}, {-1e300, 1e300}}, {{5e15, 1}, {5e15 + 1, 1}}, {{1, NAN}, {2, 2}}};
  for (const auto& Points : Cases) {
    TMavaGraph G;
    TMavaGraphSeries* S = TMavaGraphSeries::Create(G);
    S->Kind = SkPolyline;
    for (const auto& [X, Y] : Points) S->AddPoint(X, Y);
    const QImage Image = GraphImage(G);  // must neither hang nor crash
    for (const TMavaGraphAxis* A : {G.XAxis(0), G.YAxis(0)}) {
      EXPECT_TRUE(std::isfinite(A->Min) && std::isfinite(A->Max) && A->Max > A->Min) << Points[0].first;
      // Scale maps values to pixels; at zero or infinity the points of a series could not be
      // placed.
      EXPECT_TRUE(std::isfinite(A->Scale) && A->Scale > 0);
      EXPECT_GT(A->Step, 0);
    }
  }
  // Far-off areas, hatched and translucent, and sizes from a pixel to far
  // beyond any picture: bounded work, a picture of a sane size.
  for (const auto& [W, H] : {std::pair{1, 1}, std::pair{30, 20}, std::pair{100000, 12}, std::pair{-5, 300}}) {
    TMavaGraph G;
    G.SetSize(W, H);
    G.Legend.Visible = true;
    GraphLine(G, SkPolyline, {{0, 0}, {1, 1}})->ShowName = true;
    for (TBrushStyle Style : {bsDiagCross, bsCross}) {
      // The triangle reaches 1e12 units out while the axes show 0 to 1, so its corners lie far
      // beyond what a 32-bit pixel coordinate holds, and hatching it over its full extent would
      // take an enormous number of lines.
      TMavaGraphSeries* S = GraphLine(G, SkFilled, {{-1e12, -1e12}, {1e12, -1e12}, {0, 1e12}});
      S->FillStyle = Style;
      // The diagonal cross is drawn opaque and the upright cross at about half opacity, so both
      // ways of painting an area meet the far-off corners.
      S->Opacity = Style == bsCross ? 128 : 255;
      S->Name = "area";
      S->ShowName = true;
    }
    // With automatic scaling the axes would stretch to fit the triangle and nothing would lie
    // outside the plot.
    G.XAxis(0)->AutoScale = G.YAxis(0)->AutoScale = false;
    G.XAxis(0)->Min = G.YAxis(0)->Min = 0;
    G.XAxis(0)->Max = G.YAxis(0)->Max = 1;
    const auto Bitmap = G.GetBitmap();
    // Sizes are clamped, not rejected: -5 becomes 1, and a size above the limit becomes
    // MaxGraphSize.
    EXPECT_EQ(Bitmap->Width(), std::clamp(W, 1, MaxGraphSize));
    EXPECT_EQ(Bitmap->Height(), std::clamp(H, 1, MaxGraphSize));
    EXPECT_FALSE(G.GetMetafile()->Empty());
  }
  // A single value gets a range around it, not a zero span.
  TMavaGraph G;
  GraphLine(G, SkPolyline, {{2, 7}, {2, 7}});
  G.Layout();
  EXPECT_LT(G.YAxis(0)->Min, 7);
  EXPECT_GT(G.YAxis(0)->Max, 7);
  std::int64_t First, Last;
  // First and Last have no initial value, so the assertion must hold before they are read.
  ASSERT_TRUE(G.YAxis(0)->TickRange(First, Last));
  // A step that is tiny against the range would show up here as a huge number of ticks.
  EXPECT_LE(Last - First, 250);
}

TEST(GraphLayout, TitleLinesAxisBandsAndHiddenAxes) {
  TMavaGraph G;
  GraphLine(G, SkPolyline, {{0, 0}, {10, 5}});
  G.Options.Title = "Short";
  G.Layout();
  const int OneLine = G.PlotRect.Top;
  // The only blank lies between the two blocks of 60 letters, so that is the place where the title
  // can wrap.
  G.Options.Title = std::string(60, 'W') + " " + std::string(60, 'W');
  G.Layout();
  // Taking 5 off each value leaves the part that grows with the title lines; the 3 allows for
  // rounding of the line height.
  EXPECT_GT(G.PlotRect.Top - 5, 2 * (OneLine - 5) - 3);  // two lines push twice as far

  // A second y axis on the left lies outside the first one's band.
  TMavaGraphAxis* Second = G.AddAxis(false);
  TMavaGraphSeries* S = GraphLine(G, SkPolyline, {{0, 100}, {10, 300}});
  S->YAxis = Second;
  G.Layout();
  // These are copies, because the next Layout moves the bands and the old widths are still needed
  // below. The bands stack outwards from the plot: the first ends at the plot's left edge, the
  // second where the first begins.
  const TRect A = G.YAxis(0)->AxisRect(), B = Second->AxisRect();
  EXPECT_EQ(A.Right, G.PlotRect.Left);
  EXPECT_EQ(B.Right, A.Left);
  EXPECT_LT(B.Left, B.Right);

  // Hidden: no room, yet its series still map through its range and scale.
  const int Left = G.PlotRect.Left;
  Second->Visible = false;
  G.Layout();
  // The plot grows to the left by exactly the width of the band that the hidden axis gave up.
  EXPECT_EQ(G.PlotRect.Left, Left - (B.Right - B.Left));
  EXPECT_EQ(Second->PixelWidth, 0);
  // The data run from 100 to 300, so the widening is 1.5 % of 200, which is 3, and the range
  // starts at 97.
  EXPECT_NEAR(Second->Min, 100 - 0.03 * 100, 1e-9);
  EXPECT_EQ(S->ToPixel(0, 300).Y, Second->ToPixel(300));
  // Pixel rows count downwards, so the larger value has the smaller Y.
  EXPECT_LT(S->ToPixel(0, 300).Y, S->ToPixel(0, 100).Y);
}

// ---------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------

namespace {

// The pixel tests tell labels, ticks and curve apart by colour alone. Reusing one of these three
// for another part would make its ink count as a label or a tick.
constexpr TColor GraphXLabelColour = MakeColor(255, 0, 255);
constexpr TColor GraphYLabelColour = MakeColor(0, 150, 0);
constexpr TColor GraphAxisColour = MakeColor(0, 0, 200);

// A plain graph whose labels and axes have colours no other part uses.
void GraphColouredAxes(TMavaGraph& G) {
  G.XAxis(0)->LabelFont.Color = GraphXLabelColour;
  G.YAxis(0)->LabelFont.Color = GraphYLabelColour;
  // Ticks and grid lines take the axis colour too, which the tick test relies on.
  for (TMavaGraphAxis* A : {G.XAxis(0), G.YAxis(0)}) A->Color = GraphAxisColour;
  GraphLine(G, SkPolyline, {{-3.2, 11.8}, {17.4, 14}, {40.7, 12.6}}, clRed);
}

// Runs of true values (gaps of up to Gap false values bridged): their first
// and last index.
std::vector<std::pair<int, int>> GraphRuns(const std::vector<bool>& Marks, int Gap) {
  std::vector<std::pair<int, int>> Runs;
  for (int I = 0; I < int(Marks.size()); ++I) {
    if (!Marks[I]) continue;
    if (!Runs.empty() && I - Runs.back().second <= Gap + 1)
      Runs.back().second = I;
    else
      Runs.push_back({I, I});
  }
  return Runs;
}

bool GraphIsHue(QRgb P, TColor C) {
  // Antialiased text: a clear tint of the colour's hue (magenta: red and
  // blue over green; green: green over red and blue).
  const int R = qRed(P), Gr = qGreen(P), B = qBlue(P);
  // Magenta half blended into white is about (255, 128, 255), and 255 - 128 = 127 passes. The pure
  // red curve and the blue axis fail, since the smaller of their red and blue is 0. Any C other
  // than the x label colour is tested as green.
  if (C == GraphXLabelColour) return std::min(R, B) - Gr > 40 && std::abs(R - B) < 40;
  return Gr - std::max(R, B) > 40 && std::abs(R - B) < 40;
}

}  // namespace

TEST(GraphPixels, TickLabelsInsideTheirBandsAndApart) {
  // The default size, half of it and a tall narrow picture, which leaves the x labels little room.
  for (const auto& [W, H] : {std::pair{1300, 950}, std::pair{650, 475}, std::pair{400, 900}}) {
    TMavaGraph G;
    G.SetSize(W, H);
    GraphColouredAxes(G);
    const QImage Image = GraphImage(G);
    const TMavaGraphAxis& X = *G.XAxis(0);
    const TMavaGraphAxis& Y = *G.YAxis(0);
    const TRect XBand = X.AxisRect(), YBand = Y.AxisRect();
    std::vector<bool> Columns(Image.width()), Rows(Image.height());
    for (int Py = 0; Py < Image.height(); ++Py)
      for (int Px = 0; Px < Image.width(); ++Px) {
        const QRgb P = Image.pixel(Px, Py);
        if (GraphIsHue(P, GraphXLabelColour)) {
          // The first and last labels are centred on ticks near the ends of the axis and may
          // overhang it, hence 40 pixels of slack sideways. Across the band there is none: ink
          // there would run into the plot or the caption.
          EXPECT_TRUE(Px >= XBand.Left - 40 && Px < XBand.Right + 40 && Py >= XBand.Top && Py < XBand.Bottom)
              << W << ": x label ink at " << Px << ", " << Py;
          Columns[Px] = true;
        }
        if (GraphIsHue(P, GraphYLabelColour)) {
          EXPECT_TRUE(Px >= YBand.Left && Px < YBand.Right && Py >= YBand.Top - 20 && Py < YBand.Bottom + 20)
              << W << ": y label ink at " << Px << ", " << Py;
          Rows[Py] = true;
        }
      }
    // One run of ink per label: labels that touched would merge into one run.
    std::int64_t First, Last;
    ASSERT_TRUE(X.TickRange(First, Last));
    std::vector<int> XTicks;
    for (std::int64_t I = First; I <= Last; ++I) {
      // A tick's value is its index times the step. TickRange may include ticks that fall just
      // outside the plot, so these are filtered out by pixel.
      const int P = X.ToPixel(I * X.Step);
      if (P >= G.PlotRect.Left && P <= G.PlotRect.Right) XTicks.push_back(P);
    }
    // Each label is centred on its tick, and an empty column parts it from
    // the next one: labels never touch.
    ASSERT_GE(XTicks.size(), 5u);
    for (size_t I = 0; I < XTicks.size(); ++I) {
      bool Ink = false;
      // The centre of a label can fall between two digits, so a few columns on either side are
      // searched as well.
      for (int D = -4; D <= 4; ++D) Ink = Ink || Columns[XTicks[I] + D];
      EXPECT_TRUE(Ink) << W << ": no label at " << XTicks[I];
      if (I == 0) continue;
      bool Gap = false;
      for (int Px = XTicks[I - 1]; Px < XTicks[I]; ++Px) Gap = Gap || !Columns[Px];
      EXPECT_TRUE(Gap) << W << ": labels at " << XTicks[I - 1] << " and " << XTicks[I] << " touch";
    }
    const auto XRuns = GraphRuns(Columns, 0);
    ASSERT_TRUE(Y.TickRange(First, Last));
    int YTicks = 0;
    for (std::int64_t I = First; I <= Last; ++I) {
      const int P = Y.ToPixel(I * Y.Step);
      if (P >= G.PlotRect.Top && P <= G.PlotRect.Bottom) ++YTicks;
    }
    // Up to two empty rows inside a label are bridged. Labels that merge or go missing change the
    // number of runs and so break the match with the ticks.
    EXPECT_EQ(int(GraphRuns(Rows, 2).size()), YTicks) << W;
    // Every label inside the picture.
    EXPECT_GE(XRuns.front().first, 0);
    EXPECT_LT(XRuns.back().second, Image.width());
  }
}

TEST(GraphPixels, TicksAndGridSitWhereToPixelSays) {
  TMavaGraph G;
  GraphColouredAxes(G);
  // Minor ticks share the axis colour and could cross the probed row or column, adding runs that
  // have no counterpart in Want.
  G.XAxis(0)->ShowMinorTicks = G.YAxis(0)->ShowMinorTicks = false;
  const QImage Image = GraphImage(G);
  const TMavaGraphAxis& X = *G.XAxis(0);
  const TMavaGraphAxis& Y = *G.YAxis(0);
  // Both distances scale with the picture size: O leads from the band's edge to the axis line, T
  // is the tick length. They must stay in step with the drawing, or the probe row and column miss
  // the ticks.
  const int T = G.SizeSum() / 125, O = G.SizeSum() / 150;
  std::int64_t First, Last;
  // x: the row just inside the tick ends, below the axis line.
  const int Row = X.AxisRect().Top + O + T / 2 - 1;
  std::vector<bool> Marks(Image.width());
  for (int Px = 0; Px < Image.width(); ++Px) Marks[Px] = GraphColourIs(Image.pixel(Px, Row), GraphAxisColour);
  std::vector<int> Want;
  ASSERT_TRUE(X.TickRange(First, Last));
  for (std::int64_t I = First; I <= Last; ++I) {
    const int P = X.ToPixel(I * X.Step);
    if (P >= G.PlotRect.Left && P <= G.PlotRect.Right) Want.push_back(P);
  }
  const auto Runs = GraphRuns(Marks, 0);
  ASSERT_EQ(Runs.size(), Want.size());
  // A tick can be several pixels wide, so the middle of its run is compared, with one pixel
  // allowed for rounding.
  for (size_t I = 0; I < Runs.size(); ++I) EXPECT_NEAR((Runs[I].first + Runs[I].second) / 2.0, Want[I], 1);
  // The grid: dotted columns at the same places, inside the plot.
  for (int P : Want) {
    if (P <= G.PlotRect.Left || P >= G.PlotRect.Right) continue;
    int Ink = 0;
    for (int Py = G.PlotRect.Top; Py < G.PlotRect.Bottom; ++Py)
      for (int D = -1; D <= 1; ++D) Ink += GraphColourIs(Image.pixel(P + D, Py), GraphAxisColour);
    EXPECT_GT(Ink, (G.PlotRect.Bottom - G.PlotRect.Top) / 5) << "grid at " << P;
  }
  // y: the column just inside the tick ends, left of the axis line.
  const int Column = Y.AxisRect().Right - O - T / 2 + 1;
  std::vector<bool> YMarks(Image.height());
  for (int Py = 0; Py < Image.height(); ++Py) YMarks[Py] = GraphColourIs(Image.pixel(Column, Py), GraphAxisColour);
  ASSERT_TRUE(Y.TickRange(First, Last));
  std::vector<int> YWant;
  for (std::int64_t I = First; I <= Last; ++I) {
    const int P = Y.ToPixel(I * Y.Step);
    // Tick values rise while their pixel rows fall. Inserting at the front puts the rows in
    // top-down order, as GraphRuns returns them.
    if (P >= G.PlotRect.Top && P <= G.PlotRect.Bottom) YWant.insert(YWant.begin(), P);
  }
  const auto YRuns = GraphRuns(YMarks, 0);
  ASSERT_EQ(YRuns.size(), YWant.size());
  for (size_t I = 0; I < YRuns.size(); ++I) EXPECT_NEAR((YRuns[I].first + YRuns[I].second) / 2.0, YWant[I], 1);
}

TEST(GraphPixels, FilledAreaCoversThePolygon) {
  TMavaGraph G;
  G.Options.ShowTitle = false;
  TMavaGraphSeries* Frame = GraphLine(G, SkPoints, {{0, 0}, {100, 100}});
  // A hidden series still takes part in the automatic ranges, so both axes cover 0 to 100 whatever
  // the area does.
  Frame->Visible = false;  // the ranges, nothing drawn
  TMavaGraphSeries* A =
      GraphLine(G, SkFilled, {{10, 10}, {80, 20}, {90, 70}, {50, 90}, {30, 60}, {15, 75}}, MakeColor(30, 60, 200));
  A->PenStyle = psClear;  // no outline: the fill alone
  const QImage Image = GraphImage(G);
  std::vector<TMavaIntPoint> Pixels;
  for (int I = 0; I < A->Count; ++I) Pixels.push_back(A->ToPixel(A->Points[I].X, A->Points[I].Y));
  double Shoelace = 0;
  for (size_t I = 0; I < Pixels.size(); ++I) {
    const auto& P = Pixels[I];
    // The modulo joins the last corner to the first; without that edge the sum would not describe
    // a closed polygon.
    const auto& Q = Pixels[(I + 1) % Pixels.size()];
    Shoelace += double(P.X) * Q.Y - double(Q.X) * P.Y;
  }
  long Count = 0;
  for (int Py = 0; Py < Image.height(); ++Py)
    for (int Px = 0; Px < Image.width(); ++Px) Count += GraphColourIs(Image.pixel(Px, Py), A->GetColor());
  // The shoelace sum is twice the area, and its sign depends on the direction of the corners,
  // hence fabs and the halving. The 1 % covers edge pixels, which the exact colour match leaves
  // out.
  EXPECT_NEAR(Count, std::fabs(Shoelace) / 2, std::fabs(Shoelace) / 2 * 0.01);

  // Hatched: lines at the hatch spacing, none outside the polygon.
  A->FillStyle = bsHorizontal;
  const QImage Hatched = GraphImage(G);
  int Rows = 0;
  for (int Py = G.PlotRect.Top; Py < G.PlotRect.Bottom; ++Py) {
    int Ink = 0;
    for (int Px = G.PlotRect.Left; Px < G.PlotRect.Right; ++Px) Ink += GraphColourIs(Hatched.pixel(Px, Py), A->GetColor());
    // A row counts as a hatch line from 31 pure pixels on, so stray matches do not count.
    if (Ink > 30) ++Rows;
  }
  // The polygon's lowest and highest corners are at y = 10 and y = 90. Dividing its pixel height
  // by the spacing gives the expected number of lines; the 2 allows for lines near the narrow
  // tips.
  const int Height = A->ToPixel(0, 10).Y - A->ToPixel(0, 90).Y;
  EXPECT_NEAR(Rows, Height / A->HatchSpacing(), 2);
}

TEST(GraphPixels, TranslucentAreaBlendsOnTheBitmapAndIsOpaqueInTheMetafile) {
  TMavaGraph G;
  G.Options.ShowTitle = false;
  const TColor Big = MakeColor(0, 0, 255), Small = MakeColor(255, 0, 0);
  GraphLine(G, SkFilled, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, Big);
  TMavaGraphSeries* S = GraphLine(G, SkFilled, {{20, 20}, {60, 20}, {60, 60}, {20, 60}}, Small);
  S->Opacity = 100;
  // This area lies above y = 100, where the big blue one ends, so nothing but the plot background
  // is beneath it.
  TMavaGraphSeries* Outside = GraphLine(G, SkFilled, {{70, 110}, {90, 110}, {90, 130}, {70, 130}}, Small);
  Outside->Opacity = 100;  // over the plot fill alone
  const QImage Image = GraphImage(G);
  // The odd coordinates keep the probes off round values, where a grid line could colour the
  // pixel.
  const TMavaIntPoint Inner = S->ToPixel(41.3, 43.7), Lone = Outside->ToPixel(81.3, 121.7);
  // Integer blend at opacity 100 of 255. Red over blue gives red 25500 / 255 = 100 and blue 255 x
  // 155 / 255 = 155.
  auto Mix = [](int Src, int Dst) { return (Src * 100 + Dst * 155) / 255; };
  const QRgb P = Image.pixel(Inner.X, Inner.Y);
  EXPECT_EQ(qRed(P), Mix(255, 0));
  EXPECT_EQ(qGreen(P), 0);
  EXPECT_EQ(qBlue(P), Mix(0, 255));
  const QRgb Q = Image.pixel(Lone.X, Lone.Y);
  EXPECT_EQ(qRed(Q), 255);
  // The result is 155, because the plot background has full green beneath the red.
  EXPECT_EQ(qGreen(Q), Mix(0, 255));

  // The metafile: the same area opaque, blended toward white.
  std::unique_ptr<TMetafile> M = G.GetMetafile();
  QImage Played(G.Width, G.Height, QImage::Format_RGB32);
  Played.fill(Qt::white);
  {
    // The block ends the painter before the image is read.
    QPainter Painter(&Played);
    M->Draw(Painter, QRectF(0, 0, G.Width, G.Height));
  }
  const QRgb R = Played.pixel(Inner.X, Inner.Y);
  EXPECT_NEAR(qRed(R), 255, 1);
  // Green is 155 here and 0 on the bitmap at the same spot: in the metafile the red is mixed with
  // white, so the blue area beneath does not show through.
  EXPECT_NEAR(qGreen(R), (255 * 155) / 255, 1);
  EXPECT_NEAR(qBlue(R), (255 * 155) / 255, 1);
}

TEST(GraphPixels, LegendEntriesApartAndShrinking) {
  TMavaGraph G;
  G.Legend.Visible = true;
  for (int I = 0; I < 8; ++I) {
    TMavaGraphSeries* S = GraphLine(G, SkPolyline, {{0.0, double(I)}, {10.0, I + 2.0}, {20.0, I + 1.0}});
    S->ShowName = true;
    S->ShowPoints = true;
    S->Name = "Curve " + std::to_string(I) + " &deg;";
    // Point labels have their own colour, olive, which the check further down uses to find them.
    S->Points[1].Text = "P" + std::to_string(I);
  }
  const QImage Image = GraphImage(G);
  const auto& Rects = G.Legend.EntryRects;
  ASSERT_EQ(Rects.size(), 8u);
  for (size_t I = 0; I < Rects.size(); ++I) {
    EXPECT_GE(Rects[I].Left, G.PlotRect.Right);
    // Rectangles are compared pairwise, so each entry must end above all later ones, not just
    // above the next.
    for (size_t J = I + 1; J < Rects.size(); ++J) EXPECT_LE(Rects[I].Bottom, Rects[J].Top);
    int Ink = 0;
    for (int Py = Rects[I].Top; Py < Rects[I].Bottom; ++Py)
      for (int Px = Rects[I].Left; Px < Rects[I].Right; ++Px) Ink += qGray(Image.pixel(Px, Py)) < 128;
    EXPECT_GT(Ink, 20) << "entry " << I;
  }
  // Point labels (olive) stay out of the legend.
  for (int Py = G.Legend.Rect.Top; Py < G.Legend.Rect.Bottom; ++Py)
    for (int Px = G.Legend.Rect.Left; Px < G.Legend.Rect.Right; ++Px)
      ASSERT_FALSE(GraphColourIs(Image.pixel(Px, Py), MakeColor(90, 90, 0), 30)) << Px << ", " << Py;
  EXPECT_EQ(G.Legend.UsedFontHeight, -17);  // 19 x 90 %: fits at once

  // Many long names: the font shrinks in bounded steps and the render ends.
  for (int I = 0; I < 60; ++I) {
    TMavaGraphSeries* S = GraphLine(G, SkPolyline, {{0.0, 1.0}, {1.0, 2.0}});
    S->ShowName = true;
    S->Name = "A rather long curve name that wraps " + std::to_string(I);
  }
  GraphImage(G);
  // With 68 entries the font is reduced until it reaches the lowest size, somewhere from 4 up to
  // but not including 5. That lower limit is what ends the shrinking when the names still do not
  // fit.
  EXPECT_GE(std::abs(G.Legend.UsedFontHeight), 4);
  EXPECT_LT(std::abs(G.Legend.UsedFontHeight), 5);
}

// ---------------------------------------------------------------------------
// Labels, names, clipping
// ---------------------------------------------------------------------------

TEST(GraphLabels, NamesAtQuartersAndPointLabelsInTheNameFont) {
  TMavaGraph G;
  std::vector<TMavaGraphSeries*> Curves;
  for (int I = 0; I < 3; ++I) {
    // The middle curve is a polyline and the others are splines, so both kinds have their names
    // placed.
    TMavaGraphSeries* S = GraphLine(G, I == 1 ? SkPolyline : SkSpline, {{0.0, I * 3.0}, {5.0, I * 3.0 + 2}, {10.0, I * 3.0}});
    S->ShowName = true;
    S->Name = "Curve &amp; " + std::to_string(I);
    Curves.push_back(S);
  }
  TMavaGraphSeries* P = GraphLine(G, SkPoints, {{2, 1}, {8, 4}});
  P->Points[0].Text = "first";
  std::vector<TMavaTextLabel> Seen;
  // The labels are copied inside the callback, while the placer holds those of the current
  // drawing.
  G.OnAfterDraw = [&](TMavaGraph& Graph) {
    for (int I = 0; I < Graph.LabelPlacer->Count(); ++I) Seen.push_back(Graph.LabelPlacer->Label(I));
  };
  G.GetBitmap();
  // Three curve names and one point label: the fourth series shows no name, and its second point
  // has no text.
  ASSERT_EQ(Seen.size(), 4u);
  for (int I = 0; I < 3; ++I) {
    // The curves are named at the parameters 0.25, 0.5 and 0.75, so neighbouring names do not
    // crowd at the same place.
    const T2DCoordinate At = Curves[I]->Evaluate((I + 1) / 4.0);
    const TMavaIntPoint Px = Curves[I]->ToPixel(At.X, At.Y);
    EXPECT_EQ(Seen[I].Target, QPoint(Px.X, Px.Y)) << I;
    EXPECT_EQ(Seen[I].Text, "Curve & " + std::to_string(I));
    EXPECT_TRUE(Seen[I].Leader);
  }
  EXPECT_EQ(Seen[3].Text, "first");
  // FontHeight is negative and Qt's pixel size positive, hence the sign change: -19 corresponds to
  // 19.
  EXPECT_EQ(Seen[3].Font.pixelSize(), -P->FontHeight());
  EXPECT_EQ(Seen[3].FontColor, QColor(90, 90, 0));
}

namespace {

// The pen-drawing records of a metafile: (type, point count).
std::vector<std::pair<std::uint32_t, std::uint32_t>> GraphLineRecords(const TMetafile& M, TColor Colour) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Out;
  // Tells whether the pen created last has the wanted colour. Lines are attributed to that pen,
  // not to the one a select record names, so this works as long as each pen is used right after it
  // is created.
  bool Current = false;
  for (const TEmfRecord& R : M.Records()) {
    if (R.Type == EMR_CREATEPEN || R.Type == EMR_EXTCREATEPEN) {
      // LOGPEN colour after the handle, style and width.
      const size_t At = R.Type == EMR_CREATEPEN ? 16 : 24;
      std::uint32_t C = 0;
      // A record too short to hold the colour leaves C at 0, which reads as black.
      if (R.Data.size() >= At + 4) std::memcpy(&C, R.Data.data() + At, 4);
      // The colour fills the low three bytes; the mask drops the top one.
      Current = (C & 0xFFFFFF) == std::uint32_t(Colour);
    }
    if (!Current) continue;
    if (R.Type == EMR_POLYLINE16 || R.Type == EMR_POLYLINE) {
      std::uint32_t N = 0;
      // The record's data begin with the bounding rectangle, four 32-bit values or 16 bytes, and
      // the point count follows.
      std::memcpy(&N, R.Data.data() + 16, 4);
      Out.push_back({R.Type, N});
    } else if (R.Type == EMR_LINETO) {
      // A line-to record holds just its end point. It starts at the current position, so it counts
      // as a segment of two points.
      Out.push_back({R.Type, 2});
    }
  }
  return Out;
}

}  // namespace

TEST(GraphLabels, DashedCurvesClipSegmentBySegment) {
  const TColor Colour = MakeColor(10, 120, 30);
  for (bool Inside : {true, false}) {
    TMavaGraph G;
    GraphLine(G, SkPoints, {{0, 0}, {10, 10}})->Visible = true;
    TMavaGraphSeries* S = GraphLine(G, SkPolyline, {{1, 1}, {3, 8}, {5, 2}, {7, 9}, {9, 3}}, Colour);
    S->PenStyle = psDash;
    if (!Inside) S->Points[4].Y = 40;  // the last point far above the plot
    // A fixed range of -1 to 11 keeps the point at y = 40 outside the plot; automatic scaling
    // would stretch the axis to include it, and nothing would be clipped.
    G.YAxis(0)->AutoScale = false;
    G.YAxis(0)->Min = -1;
    G.YAxis(0)->Max = 11;
    const auto Records = GraphLineRecords(*G.GetMetafile(), Colour);
    ASSERT_FALSE(Records.empty());
    if (Inside) {
      ASSERT_EQ(Records.size(), 1u);
      EXPECT_EQ(Records[0].second, 5u);  // one polyline: the dashes run on
    } else {
      EXPECT_EQ(Records.size(), 4u);  // four segments, the last one clipped
      for (const auto& R : Records) EXPECT_EQ(R.second, 2u);
    }
  }
}

// ---------------------------------------------------------------------------
// The metafile read back, and a graph in a report
// ---------------------------------------------------------------------------

namespace {

// Fills G with a curve, a plain and a hatched area under it and one labelled point. The page test
// searches for the two area colours by value, so they must be changed in both places.
void GraphGZLike(TMavaGraph& G) {
  G.Options.Title = "Righting lever GZ";
  G.XAxis(0)->Caption = "Heel angle (&deg;)";
  G.YAxis(0)->Caption = "GZ (m)";
  TMavaGraphSeries* Area = TMavaGraphSeries::Create(G);
  Area->Kind = SkFilled;
  Area->SetColor(MakeColor(160, 200, 255));
  TMavaGraphSeries* Hatch = TMavaGraphSeries::Create(G);
  Hatch->Kind = SkFilled;
  Hatch->FillStyle = bsBDiagonal;
  Hatch->SetColor(MakeColor(0, 120, 0));
  TMavaGraphSeries* GZ = TMavaGraphSeries::Create(G);
  GZ->Name = "GZ";
  GZ->ShowName = true;
  // Both areas start and end on the zero line, so the polygon closes along the axis below the
  // curve.
  Area->AddPoint(0, 0);
  Hatch->AddPoint(30, 0);
  for (int A = 0; A <= 80; A += 5) {
    // The sine has a period of 180 degrees, so the curve is zero at 0 and positive up to 80, and
    // the exponential damps it. At 30 it is 1.2 x 0.866 x 0.607, about 0.63.
    const double Y = 1.2 * std::sin(A * std::numbers::pi / 90) * std::exp(-A / 60.0);
    GZ->AddPoint(A, Y);
    if (A <= 30) Area->AddPoint(A, Y);
    // The point at 30 belongs to both areas, so they meet without a gap.
    if (A >= 30 && A <= 40) Hatch->AddPoint(A, Y);
  }
  Area->AddPoint(30, 0);
  Hatch->AddPoint(40, 0);
  TMavaGraphSeries* Max = GraphLine(G, SkPoints, {{35, 0.6}});
  Max->Points[0].Text = "max GZ";
}

}  // namespace

TEST(GraphPictures, MetafileIsVectorAndPlaysBackLikeTheBitmap) {
  TMavaGraph G;
  GraphGZLike(G);
  const QImage Bitmap = GraphImage(G);
  std::unique_ptr<TMetafile> M = G.GetMetafile();
  ASSERT_FALSE(M->Empty());
  EXPECT_EQ(M->Width(), G.Width);
  EXPECT_EQ(M->Height(), G.Height);
  int Lines = 0, Texts = 0, Polygons = 0;
  for (const TEmfRecord& R : M->Records()) {
    // Either of these two records would mean that part of the picture was stored as pixels, not as
    // lines and text.
    EXPECT_NE(R.Type, EMR_STRETCHDIBITS);
    EXPECT_NE(R.Type, EMR_ALPHABLEND);
    Lines += R.Type == EMR_POLYLINE16 || R.Type == EMR_POLYLINE || R.Type == EMR_LINETO ||
             R.Type == EMR_POLYPOLYLINE16 || R.Type == EMR_POLYPOLYLINE;
    Polygons += R.Type == EMR_POLYGON16 || R.Type == EMR_POLYGON;
    Texts += R.Type == EMR_EXTTEXTOUTW;
  }
  EXPECT_GE(Lines, 8);  // curves, axis lines, grid, ticks, hatch
  EXPECT_GE(Polygons, 2);
  EXPECT_GT(Texts, 20);
  QImage Played(G.Width, G.Height, QImage::Format_RGB32);
  Played.fill(Qt::white);
  {
    QPainter Painter(&Played);
    M->Draw(Painter, QRectF(0, 0, G.Width, G.Height));
  }
  long Differing = 0;
  for (int Py = 0; Py < Played.height(); ++Py)
    for (int Px = 0; Px < Played.width(); ++Px) {
      const QRgb A = Played.pixel(Px, Py), B = Bitmap.pixel(Px, Py);
      // A pixel differs when one channel is off by more than 96, which lets small antialiasing
      // differences pass. One percent of 1300 x 950 is 12350 pixels.
      Differing += std::abs(qRed(A) - qRed(B)) > 96 || std::abs(qGreen(A) - qGreen(B)) > 96 ||
                   std::abs(qBlue(A) - qBlue(B)) > 96;
    }
  EXPECT_LT(double(Differing) / (G.Width * G.Height), 0.01);

  // emf2svg reads it: the title, the captions and the tick labels as text.
  ORLAVO_REQUIRE_TOOL(Tool, "emf2svg-conv", "emf2svg");
  QTemporaryDir Dir;
  const QString Emf = Dir.filePath("gz.emf"), Svg = Dir.filePath("gz.svg");
  M->SaveToFile(Emf.toStdString());
  const TToolRun Run = RunOutsideTool(Tool, {"-i", Emf, "-o", Svg});
  ASSERT_TRUE(Run.Ok()) << Run.Report();
  QFile File(Svg);
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  const QString Text = QString::fromUtf8(File.readAll());
  EXPECT_TRUE(Text.contains("Righting lever GZ"));
  // The caption was given as an entity, so finding the degree sign shows that it was decoded
  // before the text was recorded.
  EXPECT_TRUE(Text.contains(QString::fromUtf8("Heel angle (\u00b0)")));
  EXPECT_TRUE(Text.contains("[max GZ]"));  // the point label, in CDATA
  EXPECT_GT(Text.count("<path"), 12);
}

TEST(GraphPictures, GraphGoesIntoAReportAndItsSavedHTML) {
  TMavaGraph G;
  // The picture is drawn at the export size, while the tag below states the display size of 650 by
  // 475.
  G.SetSize(GraphExportWidth(), GraphExportHeight());
  GraphGZLike(G);
  auto Graphic = std::make_unique<TMetafileGraphic>();
  // The metafile returned here lives until the end of the statement, so Graphic has to hold the
  // contents itself, not a pointer to it.
  Graphic->Metafile.Assign(G.GetMetafile().get());
  TReportLines Lines;
  TReportPictures Pictures;
  const std::string Tag =
      HTMLImageCentered(std::move(Graphic), "Righting levers", &Lines, Pictures, GraphWidth(), GraphHeight());
  EXPECT_NE(Tag.find("width=\"650\" height=\"475\""), std::string::npos) << Tag;
  ASSERT_EQ(Pictures.Count(), 1);
  TMavaHTMLStyleSheet Sheet("Default");
  // Turns the fragment in Lines into a complete page in place; the strict parser needs a whole
  // document.
  HTMLDocument(&Sheet, Lines);
  std::string Html;
  for (const std::string& L : Lines) Html += L + "\n";
  const std::string File = WriteTempFile("graph_report.html", Html);
  const TToolResult Strict = Html5libStrict(File);
  // The exit code says something only if html5lib could be run; otherwise this check is passed
  // over.
  if (Strict.Available) EXPECT_EQ(Strict.ExitCode, 0) << Strict.Output;
  const QRegularExpression Source("<img[^>]* src=\"(images/[^\"]+\\.emf)\"");
  EXPECT_TRUE(Source.match(QString::fromStdString(ReadFile(File))).hasMatch());
  // The stored picture reads back as the same vector picture.
  auto Back = LoadReportImage(Pictures.Items(0), ".emf");
  ASSERT_TRUE(Back);
  // The cast below is valid for this kind of graphic alone, so this must stop the test for another
  // one.
  ASSERT_EQ(Back->Kind(), TReportGraphicKind::Metafile);
  const TMetafile& M = static_cast<TMetafileGraphic&>(*Back).Metafile;
  EXPECT_EQ(M.Width(), G.Width);
  // The graph is drawn a second time for comparison, which relies on the same graph producing the
  // same number of records.
  EXPECT_EQ(M.Records().size(), G.GetMetafile()->Records().size());
}

TEST(GraphPictures, GraphDrawnOnAPageAndSavedIntoImages) {
  TMavaGraph G;
  G.SetSize(GraphExportWidth(), GraphExportHeight());
  GraphGZLike(G);
  auto Graphic = std::make_unique<TMetafileGraphic>();
  Graphic->Metafile.Assign(G.GetMetafile().get());
  TReportLines Lines;
  TReportPictures Pictures;
  Lines.Add("<p>Before the graph</p>");
  HTMLImageCentered(std::move(Graphic), "Righting levers", &Lines, Pictures, GraphWidth(), GraphHeight());
  TMavaHTMLStyleSheet Sheet("Default");
  HTMLDocument(&Sheet, Lines);
  std::vector<std::string> Text = Lines.Lines();

  auto V = TMavaHTMLViewer::Create();
  V->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  // The pictures are handed over with the text, since the page refers to the graph by name and its
  // data live in Pictures.
  V->LoadReport("Graph", "", "", "", Text, &Pictures);
  ASSERT_TRUE(V->Render());
  ASSERT_EQ(V->PageCount(), 1);
  // The page's pixels hold the graph: the light blue of its filled area and
  // the green of its hatch.
  auto Page = V->GetPage(0);
  ASSERT_TRUE(Page);
  // Half the page size keeps the scan short and still leaves the hatch lines visible.
  QImage Shot(Page->Width() / 2, Page->Height() / 2, QImage::Format_RGB32);
  Shot.fill(Qt::white);
  {
    QPainter P(&Shot);
    Page->Draw(P, QRectF(0, 0, Shot.width(), Shot.height()));
  }
  int Fill = 0, Hatch = 0;
  for (int Y = 0; Y < Shot.height(); ++Y)
    for (int X = 0; X < Shot.width(); ++X) {
      const QRgb Px = Shot.pixel(X, Y);
      Fill += GraphColourIs(Px, MakeColor(160, 200, 255), 8);
      // Thin hatch lines blend with their surroundings when the page is scaled down, so they get a
      // wider tolerance than the flat fill.
      Hatch += GraphColourIs(Px, MakeColor(0, 120, 0), 40);
    }
  EXPECT_GT(Fill, 2000);
  EXPECT_GT(Hatch, 20);
  // Writing an empty file yields a path, and the image is then saved over it. This happens only
  // after a failure, to show what the page looked like.
  if (::testing::Test::HasFailure()) Shot.save(QString::fromStdString(WriteTempFile("graph_page.png", "")));

  // Saved as HTML: the picture goes into images/ beside the file, the page
  // refers to it there, and html5lib reads the page strictly.
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const QString File = Dir.filePath("graph.html");
  ASSERT_TRUE(V->SaveAsHTML(File.toStdString()));
  const QString Saved = QString::fromStdString(ReadFile(File.toStdString()));
  const QRegularExpression Source("<img[^>]* src=\"(images/[^\"]+)\"", QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch Found = Source.match(Saved);
  ASSERT_TRUE(Found.hasMatch()) << Saved.toStdString();
  // The src attribute is a URL, so escapes such as %20 must be decoded before it can serve as a
  // file name.
  const QString Written = Dir.filePath(QUrl::fromPercentEncoding(Found.captured(1).toUtf8()));
  ASSERT_TRUE(QFile::exists(Written)) << Written.toStdString();
  // An enhanced metafile: its header record first, " EMF" at byte 40.
  EXPECT_TRUE(Written.endsWith(".emf")) << Written.toStdString();
  const std::string Bytes = ReadFile(Written.toStdString());
  ASSERT_GT(Bytes.size(), 1000u);
  // The header record has type 1, stored with its lowest byte first. Type and size take 8 bytes
  // and the two rectangles after them 16 each, which puts the signature at 40.
  EXPECT_EQ(Bytes[0], '\x01');
  EXPECT_EQ(Bytes.substr(40, 4), " EMF");
  const TToolResult Strict = Html5libStrict(File.toStdString());
  if (Strict.Available) EXPECT_EQ(Strict.ExitCode, 0) << Strict.Output;
}
