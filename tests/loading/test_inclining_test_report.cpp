// The inclining test's report: the sections each kind of test and each
// choice of marks writes, struck discarded observations, escaped user text,
// every page read back by html5lib (strict) and tidy with every table row as
// wide as its table, and the linearity plot's least-squares line checked
// against scipy's fit of the same points.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <memory>
#include <string>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaIncliningTest.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportWriter.h"
#include "support/ModelFixtures.h"
#include "support/OutsideTools.h"
#include "support/ReportTables.h"
#include "support/OffscreenGuiApplication.h"

namespace {

[[maybe_unused]] const bool ItGuiRegistered = UseOffscreenGuiApplication();

// A box barge 40 x 10 at 2 m with a complete test: four test weights, three
// pendulums, five observations (the third discarded), a weight in each list.
struct TItReportFixture {
  std::unique_ptr<TTavren> M = OpenBoxBarge(40.0, 10.0, 6.0);
  TMavaIncliningTest& T = *IncliningTestOf(M.get());
  TItReportFixture(std::uint8_t Kind, bool Mid, bool Correct) {
    T.ShipName = "A<B & C";
    T.ConductedBy = "Surveyor";
    T.Notes = "calm <sea>\r\nno current";
    T.TestDate = 46010.0;
    T.TestKind = Kind;
    T.UseMidshipMarks = Mid;
    T.CorrectForDeflection = Correct;
    TMavaIncliningTestDraftReading* D[3] = {&T.DraftAft, &T.DraftMid, &T.DraftForward};
    for (int i = 0; i < 3; ++i) {
      D[i]->Position = 5.0 + 15.0 * i;
      D[i]->DraftPS = D[i]->DraftSB = i == 1 ? 1.97 : 2.0;
    }
    for (int i = 0; i < 4; ++i) {
      TMavaIncliningWeight* W = T.AddTestWeight();
      W->Description = i == 0 ? "W<1>&" : "";
      W->Weight = 5.0;
      W->Position = {20.0, i < 2 ? 4.0 : -4.0, 6.5};
    }
    for (int p = 0; p < 3; ++p) T.AddPendulum()->Length = 2.0 + p;
    const int Which[5][2] = {{-1, -1}, {0, 1}, {0, 1}, {2, 3}, {2, 3}};
    const double Dist[5] = {0, -8, 8, 8, -8};
    double Moment = 0.0;
    for (int k = 0; k < 5; ++k) {
      TMavaIncliningTestMove* Mv = T.AddMove();
      Mv->Discard = k == 2;
      for (int j = 0; j < 2 && Which[k][j] >= 0; ++j) {
        TMavaIncliningTestWeightShift* S = Mv->AddShift();
        S->TestWeight = T.TestWeight(Which[k][j]);
        S->Distance = Dist[k];
        Moment += 5.0 * Dist[k];
      }
      // GM 1.5 with a little scatter, so that the fit is not exact.
      for (int p = 0; p < 3; ++p) Mv->Readings[p] = (2.0 + p) * Moment / (800.0 * 1.5) + 0.001 * ((k + p) % 3 - 1);
    }
    TMavaWeights* Lists[4] = {&T.LiquidsToRemove, &T.WeightsToRemove, &T.WeightsToRelocate, &T.WeightsToAdd};
    for (int l = 0; l < 4; ++l) {
      TMavaWeight* W = Lists[l]->Add();
      W->Description = "Stores & spares";
      W->Weight = 2.0 + l;
      W->Position = {10.0 + l, 1.0, 3.0};
      W->OldPosition = {12.0, -1.0, 2.0};
      W->FreeSurfaceMoment = 1.5;
    }
  }
  std::string Report(bool WithPictures, int* PictureCount = nullptr) {
    TReportLines Lines;
    TReportPictures Pictures;
    T.CalculateAndReport(&Lines, WithPictures ? &Pictures : nullptr, 2, true);
    if (PictureCount) *PictureCount = Pictures.Count();
    return Lines.Text();
  }
};

bool ItHas(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

}  // namespace

TEST(IncliningTestReport, SectionsByKindAndMarks) {
  struct TCase {
    std::uint8_t Kind;
    bool Mid, Correct;
  } Cases[] = {{0, true, true}, {0, true, false}, {0, false, true}, {1, true, true}, {1, false, false}};
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " mid " << c.Mid << " correct " << c.Correct);
    TItReportFixture F(c.Kind, c.Mid, c.Correct);
    int Pictures = 0;
    const std::string R = F.Report(true, &Pictures);
    const bool Inclining = c.Kind == 0, Deflection = c.Mid && c.Correct;
    EXPECT_TRUE(ItHas(R, ">General information<"));
    EXPECT_TRUE(ItHas(R, ">Observed drafts / displacement during test<"));
    EXPECT_EQ(ItHas(R, ">Mid mark<"), c.Mid);
    EXPECT_EQ(ItHas(R, ">Deflection<"), Deflection);
    EXPECT_EQ(ItHas(R, "Deflection curve of draft"), Deflection);
    EXPECT_EQ(ItHas(R, ">Inclining test arrangement<"), Inclining);
    EXPECT_EQ(ItHas(R, ">Observations<"), Inclining);
    EXPECT_EQ(ItHas(R, ">Calculation of GM'<"), Inclining);
    // The test weights are weights to be removed only when inclined with.
    EXPECT_EQ(ItHas(R, ">Test weight 2<"), Inclining);
    for (const char* s : {">Liquids to be removed<", ">Weights to be removed<", ">Weights to be relocated<",
                          ">Weights to be added<", ">Hydrostatics from observed drafts<", ">Calculation of lightship<",
                          ">Lightship<"})
      EXPECT_TRUE(ItHas(R, s)) << s;
    // One deflection graph, three linearity plots.
    EXPECT_EQ(Pictures, (Deflection ? 1 : 0) + (Inclining ? 3 : 0));
    // The drawing of the arrangement is not available yet, and says so.
    EXPECT_EQ(ItHas(R, "No drawing of the inclining test arrangement is available."), Inclining);
    CheckReportPage(R);
  }
}

TEST(IncliningTestReport, DiscardedObservationsAreStruckAndUserTextIsEscaped) {
  TItReportFixture F(0, true, true);
  const std::string R = F.Report(false);
  EXPECT_TRUE(ItHas(R, "Observation 3 (Discard)"));
  // The third observation's rows, and only they, are struck through.
  const std::size_t Third = R.find("Observation 3 (Discard)"), Fourth = R.find("Observation 4");
  ASSERT_NE(Third, std::string::npos);
  ASSERT_NE(Fourth, std::string::npos);
  EXPECT_TRUE(ItHas(R.substr(Third, Fourth - Third), "<s>"));
  EXPECT_FALSE(ItHas(R.substr(0, Third), "<s>"));
  EXPECT_FALSE(ItHas(R.substr(Fourth, R.find(">Calculation of GM'<") - Fourth), "<s>"));
  // The pendulum tables strike it too: one struck row of eight cells each.
  std::size_t Struck = 0;
  for (std::size_t at = R.find("<s>3</s>"); at != std::string::npos; at = R.find("<s>3</s>", at + 1)) ++Struck;
  EXPECT_EQ(Struck, 3u);
  EXPECT_TRUE(ItHas(R, "A&lt;B &amp; C"));
  EXPECT_TRUE(ItHas(R, "W&lt;1&gt;&amp;"));
  EXPECT_TRUE(ItHas(R, "Stores &amp; spares"));
  EXPECT_TRUE(ItHas(R, "calm &lt;sea&gt;<br>no current"));
  EXPECT_FALSE(ItHas(R, "A<B"));
  EXPECT_FALSE(ItHas(R, "<sea>"));
  // Without pictures nothing is drawn and every table is written.
  EXPECT_FALSE(ItHas(R, "<img"));
  EXPECT_TRUE(ItHas(R, ">Pendulum: Pendulum 3<"));
}

TEST(IncliningTestReport, AnEmptyTestStillWritesTheConditionsAndInvalidDraftsWriteNothing) {
  TItReportFixture F(0, true, true);
  F.T.ShipName.clear();
  F.T.ConductedBy.clear();
  F.T.Notes = "  ";
  const std::string R = F.Report(false);
  EXPECT_TRUE(ItHas(R, ">General information<"));
  EXPECT_TRUE(ItHas(R, ">Conditions during test<"));
  EXPECT_FALSE(ItHas(R, ">Identification<"));
  EXPECT_FALSE(ItHas(R, ">Attendees<"));
  EXPECT_FALSE(ItHas(R, ">Notes<"));
  F.T.DraftMid.DraftPS = 0.0;
  EXPECT_EQ(F.Report(false), "");
  EXPECT_EQ(F.T.Displacement(), 0.0);
  EXPECT_EQ(F.T.Heel, 0.0);
}

TEST(IncliningTestReport, LinearityPlotLineIsTheLeastSquaresFitOfItsPoints) {
  TItReportFixture F(0, true, true);
  ASSERT_TRUE(F.T.Calculate(true));
  for (int p = 0; p < 3; ++p) {
    std::unique_ptr<TMavaGraph> G = F.T.LinearityPlot(*F.T.Pendulum(p));
    ASSERT_EQ(G->SeriesCount(), 2);
    TMavaGraphSeries& Points = *G->Series(0);
    TMavaGraphSeries& Line = *G->Series(1);
    // Four points: the discarded observation is left out.
    ASSERT_EQ(Points.Count, 4);
    ASSERT_EQ(Line.Count, 4);
    Line.Prepare();
    QStringList Args = {"-c",
                        "import sys\nfrom scipy import stats\n"
                        "v = [float(a) for a in sys.argv[1:]]\n"
                        "r = stats.linregress(v[0::2], v[1::2])\n"
                        "print('%.17g %.17g' % (r.slope, r.intercept))\n"};
    for (int i = 0; i < Points.Count; ++i) {
      EXPECT_EQ(Points.GetPoint(i).X, Line.GetPoint(i).X);
      Args << QString::number(Line.GetPoint(i).X, 'g', 17) << QString::number(Line.GetPoint(i).Y, 'g', 17);
    }
    const QString Python = FindOutsideTool("/usr/bin/python3");
    ORLAVO_REQUIRE_INSTALLED(!Python.isEmpty() && RunOutsideTool(Python, {"-c", "import scipy"}).Ok(),
                             "python3-scipy");
    const TToolRun Fit = RunOutsideTool(Python, Args);
    ASSERT_TRUE(Fit.Ok()) << Fit.Report();
    const QStringList Numbers = QString::fromUtf8(Fit.Out).trimmed().split(' ');
    ASSERT_EQ(Numbers.size(), 2);
    const double Slope = Numbers[0].toDouble(), Intercept = Numbers[1].toDouble();
    EXPECT_NEAR(Line.Slope, Slope, 1e-9 * std::fabs(Slope));
    EXPECT_NEAR(Line.Intercept, Intercept, 1e-9 * (std::fabs(Intercept) + std::fabs(Slope)));
    // The readings were made for moment / tangent = 800 x 1.5, give or take the scatter.
    EXPECT_NEAR(Slope, 800 * 1.5, 0.05 * 1200.0);
  }
}
