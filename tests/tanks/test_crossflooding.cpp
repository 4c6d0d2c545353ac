// Cross-flooding devices: k of the fittings against hand sums from the
// fitting tables, the record at its version gate (kind 11 unknown before
// 1032, fittings matched by position there), and forgetting a tank.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "support/ReportTables.h"
#include "tank_fixtures.h"
#include "tanks/MavaCrossflooding.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

TEST(Crossflooding, FrictionCoefficientOfFittings) {
  TMavaCrossfloodingDevice d;
  EXPECT_EQ(d.FrictionCoefficient(), 0.0);
  // Two 45-degree bends (0.18 each) and 10 m of duct of 0.1 m: 0.36 + 2.0.
  d.Elements[4] = {2, 4, 45.0};
  d.Elements[1] = {1, 1, 10.0};
  EXPECT_NEAR(d.FrictionCoefficient(), 2.36, 1e-12);
  // A given k counts once, whatever the count; a negative count like its size.
  d.Elements[11] = {3, 11, 1.7};
  d.Elements[2] = {-2, 2, 0.0};
  EXPECT_NEAR(d.FrictionCoefficient(), 2.36 + 1.7 + 2.0, 1e-12);
  d.Diameter = 1e-6;
  EXPECT_EQ(d.FrictionCoefficient(), 0.0);

  // The inlet edge by r/D: in the table, above it and below it.
  TMavaCrossfloodingDevice inlet;
  inlet.Elements[0].Count = 1;
  for (const auto& [r, k] : {std::pair{0.004, 0.46}, std::pair{0.01, 0.43}, std::pair{0.0005, 0.83},
                             std::pair{0.0025, (0.68 + 0.53) / 2.0}}) {
    inlet.EdgeRadius = r;
    EXPECT_NEAR(inlet.FrictionCoefficient(), k, 1e-12) << r;
  }
  EXPECT_THROW(CrossFloodingInterpolate(1.0, {1.0}, {2.0}), std::invalid_argument);
  EXPECT_THROW(CrossFloodingInterpolate(1.0, {1.0, 2.0}, {2.0}), std::invalid_argument);
}

// Each fitting alone in a duct of 0.1 m, k worked by hand from the fitting
// tables: between two entries, below the first and beyond the last; the
// bend tables by radius over diameter, the angle tables by degrees.
TEST(Crossflooding, EachFittingKindByHand) {
  const struct {
    std::uint8_t Kind;
    std::int32_t Count;
    double Value, K;
  } cases[] = {
      {1, 3, 5.0, 3 * 0.02 * 5.0 / 0.1},
      {2, 2, 0.0, 2.0},
      {3, 1, 0.25, (0.3 + 0.26) / 2},  // r/D 2.5
      {3, 1, 0.1, 0.3},                // r/D 1, below the table
      {3, 1, 1.0, 0.17},               // r/D 10, beyond it
      {4, 1, 52.5, (0.18 + 0.24) / 2},
      {4, 1, 10.0, 0.06},
      {4, 1, 120.0, 0.3},
      {5, 1, 37.5, (0.17 + 0.32) / 2},
      {5, 2, 75.0, 2 * (0.68 + 1.26) / 2},
      {6, 1, 0.25, (0.4 + 0.43) / 2},  // Value / D 2.5
      {6, 1, 0.45, 0.46},
      {7, 2, 0.0, 1.0},
      {8, 2, 0.0, 0.6},
      {9, 2, 0.0, 1.6},
      {10, 2, 0.0, 12.0},
      {11, 0, 2.5, 2.5},
  };
  for (const auto& c : cases) {
    TMavaCrossfloodingDevice d;
    d.Elements[c.Kind] = {c.Count, c.Kind, c.Value};
    EXPECT_NEAR(d.FrictionCoefficient(), c.K, 1e-12) << int(c.Kind) << " at " << c.Value;
  }
  // The inlet edge at the end of its table and just beyond it.
  TMavaCrossfloodingDevice inlet;
  inlet.Elements[0].Count = 1;
  inlet.EdgeRadius = 0.005;
  EXPECT_NEAR(inlet.FrictionCoefficient(), 0.44, 1e-12);
  inlet.EdgeRadius = 0.0051;
  EXPECT_NEAR(inlet.FrictionCoefficient(), 0.43, 1e-12);
  // A diameter that is no number (a damaged file) gives no k either.
  inlet.Diameter = std::nan("");
  EXPECT_EQ(inlet.FrictionCoefficient(), 0.0);
}

TEST(Crossflooding, RecordAndForgottenTanks) {
  auto M = TTavren::Create();
  auto a = TTavrenBase::Create<TMavaTank>(M.get());
  auto b = TTavrenBase::Create<TMavaTank>(M.get());
  auto indexOf = [&](const TMavaTank* T) -> std::int32_t { return T == a.get() ? 0 : T == b.get() ? 1 : -1; };
  auto tankAt = [&](std::int32_t I) -> TMavaTank* { return I == 0 ? a.get() : I == 1 ? b.get() : nullptr; };
  TMavaCrossfloodingDevice d;
  d.Name = "Duct 1";
  d.Tank1 = a.get();
  d.Tank2 = b.get();
  d.Point1 = {10, -4, 1};
  d.Point2 = {10, 4, 1};
  d.Elements[4] = {2, 4, 45.0};
  d.Elements[1] = {1, 1, 10.0};
  d.Elements[11] = {1, 11, 1.7};
  for (const std::uint16_t version : {Fv1031, Fv1032}) {
    TMavaFileBuffer w;
    w.Version = version;
    d.SaveBinary(w, indexOf);
    TMavaFileBuffer r;
    r.Version = version;
    r.ShowReadError = false;
    r.AddData(w.GetBytes(), w.Size());
    r.Rewind();
    TMavaCrossfloodingDevice read;
    read.LoadBinary(r, tankAt);
    EXPECT_FALSE(r.ReadError);
    EXPECT_EQ(read.Name, "Duct 1");
    EXPECT_EQ(read.Tank1, a.get());
    EXPECT_EQ(read.Tank2, b.get());
    EXPECT_NEAR(read.Point2.Y, 4.0, 1e-6);
    // Before 1032 the directly given k is lost.
    EXPECT_NEAR(read.FrictionCoefficient(), version < Fv1032 ? 2.36 : 4.06, 1e-5) << version;
  }
  d.ForgetTank(a.get());
  EXPECT_EQ(d.Tank1, nullptr);
  EXPECT_EQ(d.Tank2, b.get());
}

// Every figure the device keeps for the equalisation comes back from its
// record and from Assign: the duct's diameter and edge radius, the three
// further values, both ends and each fitting's count and parameter.
TEST(Crossflooding, KeepsEveryFigureThroughRecordAndCopy) {
  TMavaCrossfloodingDevice d;
  d.Name = "Duct 7";
  d.Diameter = 0.35;
  d.EdgeRadius = 0.0125;
  d.StoredValues[0] = 0.45;
  d.StoredValues[1] = 2.5;
  d.StoredValues[2] = 0.0075;
  d.Point1 = {12.5, -4.25, 0.75};
  d.Point2 = {13.5, 4.25, 0.5};
  // Only the kinds with a parameter keep one.
  auto valued = [](int k) { return k == 1 || k == 3 || k == 4 || k == 5 || k == 6 || k == 11; };
  for (std::uint8_t k = 0; k < TMavaCrossfloodingDevice::ElementKinds; ++k)
    d.Elements[k] = {k + 1, k, valued(k) ? 0.5 + k : 0.0};
  auto same = [](const TMavaCrossfloodingDevice& a, const TMavaCrossfloodingDevice& b) {
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Diameter, b.Diameter);
    EXPECT_EQ(a.EdgeRadius, b.EdgeRadius);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.StoredValues[i], b.StoredValues[i]) << i;
    EXPECT_EQ(a.Point1.X, b.Point1.X);
    EXPECT_EQ(a.Point1.Y, b.Point1.Y);
    EXPECT_EQ(a.Point2.Z, b.Point2.Z);
    for (int k = 0; k < TMavaCrossfloodingDevice::ElementKinds; ++k) {
      EXPECT_EQ(a.Elements[k].Kind, b.Elements[k].Kind) << k;
      EXPECT_EQ(a.Elements[k].Count, b.Elements[k].Count) << k;
      EXPECT_EQ(a.Elements[k].Value, b.Elements[k].Value) << k;
    }
  };
  TMavaFileBuffer w;
  w.Version = CurrentVersion;
  d.SaveBinary(w, nullptr);
  TMavaFileBuffer r;
  r.Version = CurrentVersion;
  r.ShowReadError = false;
  r.AddData(w.GetBytes(), w.Size());
  r.Rewind();
  TMavaCrossfloodingDevice read;
  read.LoadBinary(r, nullptr);
  EXPECT_FALSE(r.ReadError);
  EXPECT_EQ(r.Position(), r.Size());
  same(d, read);
  TMavaCrossfloodingDevice copy;
  copy.Assign(d);
  same(d, copy);
  EXPECT_NEAR(copy.FrictionCoefficient(), d.FrictionCoefficient(), 1e-12);
}

namespace {

// A renderer that notes what it was asked for and draws a small picture.
struct TNotedArrangement final : IMavaTankArrangementRenderer {
  double PlanHeight = -1.0;
  std::vector<const TMavaTank*> Highlighted;
  int Calls = 0;
  std::unique_ptr<TReportGraphic> RenderTankArrangement(double Height,
                                                        const std::vector<const TMavaTank*>& Tanks) override {
    ++Calls;
    PlanHeight = Height;
    Highlighted = Tanks;
    QImage I(8, 4, QImage::Format_RGB32);
    I.fill(Qt::white);
    return std::make_unique<TBitmapGraphic>(I);
  }
};

std::unique_ptr<TMavaTank> CrossfloodingBoxTank(TTavren& M, const T3DCoordinate& Low, const T3DCoordinate& High) {
  auto t = TTavrenBase::Create<TMavaTank>(&M);
  auto box = TTavrenBase::Create<TTestBoxCompartment>(&M);
  box->Corner1 = Low;
  box->Corner2 = High;
  box->Rebuild();
  t->AddCompartment(std::move(box));
  return t;
}

}  // namespace

// The report's arrangement: the plan cut halfway up the two tanks (a
// quarter of each box's bottom plus top), or at the ends' mean height while
// a tank is missing; the device's tanks highlighted; with the stand-in no
// picture, and without a picture list neither picture nor page break.
TEST(Crossflooding, ReportArrangementCutsThePlanBetweenTheTanks) {
  auto M = TTavren::Create();
  auto port = CrossfloodingBoxTank(*M, {10, 2, 1}, {14, 6, 5});        // z 1..5
  auto starboard = CrossfloodingBoxTank(*M, {10, -6, 3}, {14, -2, 9});  // z 3..9
  TMavaCrossfloodingDevice d;
  d.Name = "Duct <1>";
  d.Point1 = {12, 2, 1.5};
  d.Point2 = {12, -2, 2.5};
  d.Tank1 = port.get();
  EXPECT_DOUBLE_EQ(d.PlanHeight(), 2.0);
  d.Tank2 = starboard.get();
  EXPECT_DOUBLE_EQ(d.PlanHeight(), (1.0 + 5.0) / 4.0 + (3.0 + 9.0) / 4.0);

  TNotedArrangement noted;
  IMavaTankArrangementRenderer* before = SetTankArrangementRenderer(&noted);
  TReportLines lines;
  TReportPictures pictures;
  d.Report(lines, 2, &pictures);
  EXPECT_EQ(noted.Calls, 1);
  EXPECT_DOUBLE_EQ(noted.PlanHeight, 4.5);
  EXPECT_EQ(noted.Highlighted, (std::vector<const TMavaTank*>{port.get(), starboard.get()}));
  EXPECT_EQ(pictures.Count(), 1);
  const std::string text = lines.Text();
  EXPECT_NE(text.find("tank arrangement"), std::string::npos);
  EXPECT_NE(text.find("Duct &lt;1&gt;"), std::string::npos);
  EXPECT_NE(text.find(HTMLPageBreak()), std::string::npos);

  d.Tank1 = nullptr;
  lines.Clear();
  d.Report(lines, 2, &pictures);
  EXPECT_DOUBLE_EQ(noted.PlanHeight, 2.0);
  EXPECT_EQ(noted.Highlighted, (std::vector<const TMavaTank*>{starboard.get()}));
  EXPECT_NE(lines.Text().find("Not selected"), std::string::npos);

  // Without a picture list the renderer is not asked.
  lines.Clear();
  d.Report(lines, 2);
  EXPECT_EQ(noted.Calls, 2);
  EXPECT_EQ(lines.Text().find(HTMLPageBreak()), std::string::npos);
  SetTankArrangementRenderer(before);

  // The stand-in draws nothing: the table and the page break, no picture.
  TReportPictures none;
  lines.Clear();
  d.Report(lines, 2, &none);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(lines.Text().find("<img"), std::string::npos);
  EXPECT_NE(lines.Text().find(HTMLPageBreak()), std::string::npos);
}

// A device of the model's tank list whose ends are not chosen yet prints its
// points in the project's reference system (here y positive to starboard
// and x from the forward perpendicular at 50) as one with both tanks does,
// and k to three decimals (0.02 L / D for 12 m of pipe of 0.1 m).
TEST(Crossflooding, ReportPrintsThePointsInTheProjectsReference) {
  auto M = TTavren::Create();
  M->ProjectSettings->TransverseReference = TMavaProjectTrvRefPoint::TrSB;
  M->ProjectSettings->LongitudinalReference = TMavaProjectRefPoint::RpForwardPP;
  M->ProjectSettings->ForwardPerpendicular = 50.0;
  TMavaTankList* L = TankListOf(M.get());
  TMavaCrossfloodingDevice* d = L->AddCrossfloodingDevice();
  d->Name = "Duct";
  d->Point1 = {20, 6, 0.2};
  d->Point2 = {20, -6, 0.2};
  d->Elements[1] = {1, 1, 12.0};
  ASSERT_DOUBLE_EQ(M->ConvertY(6), -6.0);
  for (const bool withTanks : {false, true}) {
    SCOPED_TRACE(withTanks ? "both tanks" : "no tanks");
    std::unique_ptr<TMavaTank> a, b;
    if (withTanks) {
      a = CrossfloodingBoxTank(*M, {10, 2, 0}, {30, 8, 5});
      b = CrossfloodingBoxTank(*M, {10, -8, 0}, {30, -2, 5});
      d->Tank1 = a.get();
      d->Tank2 = b.get();
    }
    TReportLines lines;
    d->Report(lines, 2);
    std::vector<TReportTableRow> connections;
    TReportTableRow k;
    for (const auto& table : ReportTableCells(lines.Text()))
      for (const auto& row : table) {
        if (!row.empty() && row[0] == "Connection") connections.push_back(row);
        if (!row.empty() && row[0] == "Friction coefficient k") k = row;
      }
    ASSERT_EQ(connections.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const T3DCoordinate p = i == 0 ? d->Point1 : d->Point2;
      ASSERT_EQ(connections[i].size(), 4u);
      EXPECT_EQ(connections[i][1], M->ProjectUnits->FormatX(p.X));
      EXPECT_NEAR(ReportCellNumber(connections[i][1]), 30.0, 1e-9);
      EXPECT_NEAR(ReportCellNumber(connections[i][2]), -p.Y, 1e-9);
      EXPECT_NEAR(ReportCellNumber(connections[i][3]), 0.2, 1e-9);
    }
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[1], "2.400");
    d->Tank1 = d->Tank2 = nullptr;
  }
}
