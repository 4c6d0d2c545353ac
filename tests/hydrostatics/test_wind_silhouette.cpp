// Wind silhouettes: the record, Assign and Delete of the model object, and
// the calculations: windage areas with the union of overlapping items
// (against python3-shapely for random outlines), the lever, the offshore
// wind forces by height band, the height coefficients, the graph and the
// drawing in a view.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/MavaMetafile.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaSpline.h"
#include "hydrostatics/MavaWindSilhouetteAreas.h"
#include "model/MavaCriticalPoint.h"
#include "model/MavaObjectUsers.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenUnit.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportWriter.h"
#include "support/OutsideTools.h"

namespace {

TMavaWindSilhouette* WsAdd(TTavren& M) {
  TMavaWindSilhouette* S = TTavrenBase::Create<TMavaWindSilhouette>(&M).release();
  M.WindSilhouettes.Add(S);
  return S;
}

TMavaWindSilhouetteItem* WsRect(TMavaWindSilhouette& S, int Kind, double X0, double Z0, double X1, double Z1,
                                bool Clockwise = false) {
  TMavaWindSilhouetteItem* I = S.AddItem();
  I->Kind = Kind;
  std::vector<T3DCoordinate> P{{X0, 0, Z0}, {X1, 0, Z0}, {X1, 0, Z1}, {X0, 0, Z1}};
  if (Clockwise) P = {P.rbegin(), P.rend()};
  I->SetPoints(P);
  return I;
}

const T3DPlane WsWater{0, 0, 1, 0};  // z = 0
constexpr double WsDeg = 3.14159265358979323846 / 180.0;

TEST(WindSilhouette, UnionCountsOverlapsOnceAndItemsInsideOrdinaryOnesNotAtAll) {
  auto M = TTavren::Create();
  TMavaWindAreaData D;
  const struct {
    const char* What;
    std::vector<std::vector<double>> Items;  // kind, x0, z0, x1, z1
    double Lower, Upper, LowerZ, UpperZ;
  } Cases[] = {
      {"two overlapping kind-1 items", {{1, 0, -1, 2, 2}, {1, 1, -1, 3, 2}}, 3.0, 6.0, -0.5, 1.0},
      {"kind 1 inside kind 0", {{0, 0, -2, 4, 2}, {1, 1, 0.5, 2, 1.5}}, 8.0, 8.0, -1.0, 1.0},
      {"kind 1 half over kind 0", {{0, 0, 0, 2, 2}, {1, 1, 0, 3, 2}}, 0.0, 6.0, 0.0, 1.0},
      {"two ordinary items count both", {{0, 0, 0, 2, 2}, {0, 1, 0, 3, 2}}, 0.0, 8.0, 0.0, 1.0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TMavaWindSilhouette* S = WsAdd(*M);
    for (const auto& I : C.Items) WsRect(*S, static_cast<int>(I[0]), I[1], I[2], I[3], I[4]);
    GetAreaAndCentre(*S, D, WsWater);
    EXPECT_NEAR(D.LowerArea, C.Lower, 1e-9);
    EXPECT_NEAR(D.UpperArea, C.Upper, 1e-9);
    EXPECT_NEAR(D.LowerCentroid.Z, C.LowerZ, 1e-9);
    EXPECT_NEAR(D.UpperCentroid.Z, C.UpperZ, 1e-9);
    EXPECT_NEAR(D.WindLever, C.Lower > 1e-6 ? C.UpperZ - C.LowerZ : 0.0, 1e-9);
    // The silhouette keeps its own items; the united ones are the caller's.
    EXPECT_EQ(S->ItemCount(), static_cast<int>(C.Items.size()));
  }
}

TEST(WindSilhouette, OrientReversesAClockwiseOutlineOnce) {
  auto M = TTavren::Create();
  TMavaWindSilhouette* S = WsAdd(*M);
  TMavaWindSilhouetteItem* I = WsRect(*S, 0, 0, 1, 4, 3, true);
  double Area = 0.0;
  T3DCoordinate C;
  AreaAndCentroid(I->Points(), Area, C);
  EXPECT_DOUBLE_EQ(Area, 8.0);
  EXPECT_DOUBLE_EQ(C.X, 2.0);
  EXPECT_DOUBLE_EQ(I->Points()[1].Z, 3.0);  // clockwise: along the top first
  I->Orient();
  EXPECT_TRUE(I->Oriented);
  EXPECT_DOUBLE_EQ(I->Points()[0].Z, 1.0);
  EXPECT_DOUBLE_EQ(I->Points()[1].X, 4.0);
  EXPECT_DOUBLE_EQ(I->Points()[1].Z, 1.0);
  const std::vector<T3DCoordinate> Once = I->Points();
  I->Oriented = false;
  I->Orient();  // now counter-clockwise: unchanged
  EXPECT_EQ(I->Points().size(), Once.size());
  for (std::size_t k = 0; k < Once.size(); ++k) EXPECT_DOUBLE_EQ(I->Points()[k].X, Once[k].X);
  AreaAndCentroid(I->Points(), Area, C);
  EXPECT_DOUBLE_EQ(Area, 8.0);
  // Its selection frame: the box widened by 0.5 % of its diagonal.
  T3DCoordinate Frame[4];
  ASSERT_TRUE(I->SelectionFrame(Frame));
  const double e = 0.005 * std::hypot(4.0, 2.0);
  EXPECT_DOUBLE_EQ(Frame[0].X, -e);
  EXPECT_DOUBLE_EQ(Frame[2].Z, 3.0 + e);
  I->SetPoints({{0, 0, 0}, {5, 0, 0.0005}});
  EXPECT_FALSE(I->SelectionFrame(Frame));
  I->Name = "Crane <A>";
  TReportLines Lines;
  AddName(*I, Lines);
  ASSERT_EQ(Lines.Count(), 1);
  EXPECT_EQ(Lines[0], "Crane &lt;A&gt;");
}

TEST(WindSilhouette, WhollyAboveTheWaterHasNoLowerAreaAndNoLever) {
  auto M = TTavren::Create();
  TMavaWindSilhouette* S = WsAdd(*M);
  WsRect(*S, 0, 0, 1, 10, 5);
  TMavaWindAreaData D;
  GetAreaAndCentre(*S, D, WsWater);
  EXPECT_EQ(D.LowerArea, 0.0);
  EXPECT_EQ(D.WindLever, 0.0);
  EXPECT_DOUBLE_EQ(D.UpperArea, 40.0);
  EXPECT_DOUBLE_EQ(D.UpperCentroid.Z, 3.0);
}

TEST(WindSilhouette, HeightCoefficientsAndWindForce) {
  TMavaModuWindsettings W;
  EXPECT_EQ(HeightCoefficientAt(W, 3.0), 0.0);
  W.SetHeightCoefficients({{30.5, 1.1}, {15.3, 1.0}});  // sorted before use
  const struct {
    double H, Coefficient;
  } Cases[] = {{10, 1.0}, {15.2999, 1.0}, {15.3, 1.1}, {20, 1.1}, {30.5, 1.1}, {40, 1.1}, {-5, 1.0}};
  for (const auto& C : Cases) EXPECT_DOUBLE_EQ(HeightCoefficientAt(W, C.H), C.Coefficient) << C.H;
  // F = 1/2 Cs Ch rho V^2 A with rho = 1.222 kg/m3, in tonnes of 9.81 kN.
  auto Worked = [](double V, double Ch, double Cs, double A) { return 0.5 * Cs * Ch * 1.222 * V * V * A / 9.81 / 1000.0; };
  EXPECT_NEAR(WindForce(10, 1, 1, 100), Worked(10, 1, 1, 100), 1e-15);
  EXPECT_NEAR(WindForce(10, 1, 1, 100), 0.6228, 1e-4);
  EXPECT_NEAR(WindForce(25.7, 1.1, 1.5, 37.0), Worked(25.7, 1.1, 1.5, 37.0), 1e-14);
  EXPECT_DOUBLE_EQ(KnotsToMetersPerSecond(100), 100 * 1.852 / 3.6);
  EXPECT_EQ(ShapeCoefficient(4), 1.5);
  EXPECT_EQ(ShapeCoefficient(10), 1e10);
}

TEST(WindSilhouette, OffshoreForcesByBandWithTheTopAboveTheLastHeight) {
  auto M = TTavren::Create();
  TMavaWindSilhouette* S = WsAdd(*M);
  WsRect(*S, 0, 0, -2, 10, 40)->ShapeKind = 4;  // Cs 1.5
  // Two overlapping items of kind 1 count once: together 10 x 10 from z 0.
  WsRect(*S, 1, 20, 0, 26, 10)->ShapeKind = 2;
  WsRect(*S, 1, 24, 0, 30, 10)->ShapeKind = 2;
  S->HorizontalAreas.push_back({"Deck", 50.0, 5.0, 20.0, 2});
  S->HorizontalAreas.push_back({"Below", 50.0, 5.0, -1.0, 2});  // under water: no force
  TMavaModuWindsettings W;
  W.WindSpeed = 70.0;
  W.SetHeightCoefficients({{15.3, 1.0}, {30.5, 1.1}});
  TMavaWindAreaData D;
  double F = 0, H = 0, L = 0;
  ModuWindForces(*S, D, WsWater, W, F, H, L);
  const double V = 70.0 * 1.852 / 3.6;
  auto f = [&](double Ch, double Cs, double A) { return 0.5 * Cs * Ch * 1.222 * V * V * A / 9.81 / 1000.0; };
  const double F1 = f(1.0, 1.5, 153.0), F2 = f(1.1, 1.5, 152.0), F3 = f(1.1, 1.5, 95.0), F4 = f(1.0, 1.0, 100.0);
  EXPECT_NEAR(F, F1 + F2 + F3 + F4, 1e-12);
  EXPECT_NEAR(D.TotalForce, F, 1e-15);
  EXPECT_NEAR(D.UpperArea, 400.0 + 100.0, 1e-9);
  EXPECT_NEAR(D.LowerArea, 20.0, 1e-9);
  EXPECT_NEAR(D.UpperCentroid.Z, (F1 * 7.65 + F2 * 22.9 + F3 * 35.25 + F4 * 5.0) / F, 1e-9);
  EXPECT_NEAR(D.WindLever, D.UpperCentroid.Z - (-1.0), 1e-9);
  EXPECT_NEAR(H, f(1.1, 1.0, 50.0), 1e-15);
  EXPECT_NEAR(L, 20.0, 1e-12);
}

TEST(WindSilhouette, RecordAssignAndDelete) {
  auto M = TTavren::Create();
  TMavaWindSilhouette* S = WsAdd(*M);
  S->Name = "Full load";
  S->SilhouetteKind = 1;
  S->SilhouetteValue = 12.5;
  S->SilhouetteFlag1 = false;
  S->SilhouetteFlag2 = false;
  S->HorizontalAreas.push_back({"Helideck \xc3\xa9", 120.0, 30.0, 25.0, 7});
  TMavaWindSilhouetteItem* I = WsRect(*S, 3, 0, 0, 10, 20);
  I->Name = "Crane";
  I->ItemMode = 1;
  I->ItemFlag = true;
  I->Color = 0x123456;
  I->ShapeKind = 5;
  for (std::uint16_t Version : {26, 27, 32, 56, 248, 258, 384}) {
    SCOPED_TRACE(Version);
    TMavaFileBuffer B;
    B.Version = Version;
    B.SinglePrecision = Version < SinglePrecisionBelowVersion;
    S->SaveBinary(B);
    B.Rewind();
    TMavaWindSilhouette* R = WsAdd(*M);
    R->LoadBinary(B);
    EXPECT_FALSE(B.ReadError);
    EXPECT_EQ(B.Position(), B.Size());
    EXPECT_EQ(R->Name, "Full load");
    EXPECT_EQ(R->SilhouetteFlag1, Version < 27);  // True unless stored
    EXPECT_EQ(R->SilhouetteFlag2, Version < 32);
    EXPECT_EQ(R->HorizontalAreas.size(), Version >= 258 ? 1u : 0u);
    ASSERT_EQ(R->ItemCount(), 1);
    const TMavaWindSilhouetteItem& J = *R->GetItem(0);
    EXPECT_EQ(J.Kind, Version >= 32 ? 3 : 0);
    EXPECT_EQ(J.Color, Version >= 56 ? 0x123456u : M->Preferences->SilhouetteColor);
    EXPECT_EQ(J.ShapeKind, Version >= 248 ? 5 : 2);
    EXPECT_EQ(J.Points().size(), 4u);
    R->Delete();
  }
  // Assign copies everything but the first flag.
  TMavaWindSilhouette* Copy = WsAdd(*M);
  Copy->Assign(*S);
  EXPECT_TRUE(Copy->SilhouetteFlag1);
  EXPECT_FALSE(Copy->SilhouetteFlag2);
  EXPECT_EQ(Copy->SilhouetteValue, 12.5);
  ASSERT_EQ(Copy->ItemCount(), 1);
  EXPECT_EQ(Copy->GetItem(0)->Name, "Crane");
  EXPECT_EQ(Copy->GetItem(0)->Silhouette, Copy);
  EXPECT_EQ(Copy->HorizontalAreas[0].Name, "Helideck \xc3\xa9");
  // An item count the bytes cannot hold is a read error.
  TMavaFileBuffer Bad;
  Bad.Version = 384;
  Bad.ShowReadError = false;
  Bad.AddWideString("x");
  Bad.AddInteger(0);
  Bad.AddFloat(0.0);
  Bad.AddBoolean(true);
  Bad.AddBoolean(true);
  Bad.AddInteger(0);
  Bad.AddInteger(100000000);
  Bad.Rewind();
  Copy->LoadBinary(Bad);
  EXPECT_TRUE(Bad.ReadError);
  EXPECT_EQ(Copy->ItemCount(), 0);
}

TEST(WindSilhouette, DeletingClearsTheReferencesOfItsUsers) {
  struct TConditions final : IMavaLoadCaseUsers {
    const TMavaWindSilhouette* Used = nullptr;
    bool Calculated = true;
    void ForgetWindSilhouette(TTavren&, const TMavaWindSilhouette* S) override {
      if (S == Used) Used = nullptr, Calculated = false;
    }
  } Conditions;
  struct TBooklet final : IMavaDrawingUsers {
    int Told = 0;
    void ObjectRemoved(TTavren&, const TTavrenBase*) override { ++Told; }
  } Booklet;
  InstallLoadCaseUsers(&Conditions);
  InstallDrawingUsers(&Booklet);
  auto M = TTavren::Create();
  TMavaWindSilhouette* S = WsAdd(*M);
  TMavaWindSilhouette* Other = WsAdd(*M);
  Conditions.Used = S;
  M->ProbDamageStability->WindSilhouette = S;
  Other->Delete();
  EXPECT_EQ(Conditions.Used, S);
  EXPECT_TRUE(Conditions.Calculated);
  EXPECT_EQ(M->ProbDamageStability->WindSilhouette, S);
  S->Delete();
  InstallLoadCaseUsers(nullptr);
  InstallDrawingUsers(nullptr);
  EXPECT_EQ(Conditions.Used, nullptr);
  EXPECT_FALSE(Conditions.Calculated);
  EXPECT_EQ(M->ProbDamageStability->WindSilhouette, nullptr);  // cleared without asking
  EXPECT_EQ(Booklet.Told, 2);
  EXPECT_EQ(M->NumberOfWindSilhouettes(), 0);
}

// Random star-shaped outlines, some of kinds 1 and 2 overlapping each other
// and ordinary ones, measured at a water plane against shapely.
TEST(WindSilhouette, AreasAndCentresAgreeWithShapely) {
  const QString python = FindOutsideTool("/usr/bin/python3");
  ORLAVO_REQUIRE_INSTALLED(!python.isEmpty() && RunOutsideTool(python, {"-c", "import shapely"}).Ok(),
                           "python3-shapely");
  std::mt19937 Random(20261219);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  auto M = TTavren::Create();
  for (int Round = 0; Round < 6; ++Round) {
    SCOPED_TRACE(Round);
    TMavaWindSilhouette* S = WsAdd(*M);
    std::ostringstream In;
    In.precision(17);
    const double Water = -1.0 + 3.0 * U(Random);
    In << Water << "\n";
    for (int k = 0; k < 7; ++k) {
      TMavaWindSilhouetteItem* I = S->AddItem();
      I->Kind = k < 4 ? 1 + k % 2 : 0;
      const double Cx = 10.0 * U(Random), Cz = 4.0 * U(Random) - 1.0;
      const int n = 5 + static_cast<int>(6 * U(Random));
      std::vector<T3DCoordinate> P;
      for (int j = 0; j < n; ++j) {
        const double a = 2.0 * M_PI * (j + 0.8 * U(Random)) / n, r = 1.0 + 3.0 * U(Random);
        P.push_back({Cx + r * std::cos(a), 0.0, Cz + r * std::sin(a)});
      }
      if (k == 1) P = {P.rbegin(), P.rend()};  // a clockwise one
      I->SetPoints(P);
      In << I->Kind;
      for (const T3DCoordinate& Q : P) In << " " << Q.X << " " << Q.Z;
      In << "\n";
    }
    const std::string Script =
        "import sys\n"
        "from shapely.geometry import Polygon, box\n"
        "from shapely.ops import unary_union\n"
        "lines = sys.stdin.read().split('\\n')\n"
        "w = float(lines[0])\n"
        "own, sub, clip = [], [], []\n"
        "for l in lines[1:]:\n"
        "    v = l.split()\n"
        "    if not v: continue\n"
        "    k = int(v[0]); c = list(map(float, v[1:]))\n"
        "    p = Polygon(list(zip(c[0::2], c[1::2])))\n"
        "    (sub if 1 <= k <= 4 else clip).append(p)\n"
        "    if k == 0 or k > 4: own.append(p)\n"
        "parts = own + [unary_union(sub).difference(unary_union(clip))]\n"
        "for half in (box(-1e3, -1e3, 1e3, w), box(-1e3, w, 1e3, 1e3)):\n"
        "    a = sx = sz = 0.0\n"
        "    for p in parts:\n"
        "        q = p.intersection(half)\n"
        "        if q.area > 0:\n"
        "            a += q.area; sx += q.area * q.centroid.x; sz += q.area * q.centroid.y\n"
        "    print(repr(a), repr(sx / a if a else 0.0), repr(sz / a if a else 0.0))\n";
    const TToolRun Run = RunOutsideTool(python, {"-c", QString::fromStdString(Script)}, QByteArray::fromStdString(In.str()));
    ASSERT_TRUE(Run.Ok()) << Run.Report();
    std::istringstream Out(Run.Out.toStdString());
    double La, Lx, Lz, Ua, Ux, Uz;
    Out >> La >> Lx >> Lz >> Ua >> Ux >> Uz;
    TMavaWindAreaData D;
    GetAreaAndCentre(*S, D, T3DPlane{0, 0, 1, -Water});
    auto Near = [](double Ours, double Theirs, double Size) { EXPECT_NEAR(Ours, Theirs, 1e-9 * Size) << Theirs; };
    Near(D.LowerArea, La, La);
    Near(D.UpperArea, Ua, Ua);
    Near(D.LowerCentroid.X, Lx, 10.0);
    Near(D.LowerCentroid.Z, Lz, 10.0);
    Near(D.UpperCentroid.X, Ux, 10.0);
    Near(D.UpperCentroid.Z, Uz, 10.0);
  }
}

TEST(WindSilhouette, GraphAndDrawingInAView) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication App(argc, argv);
  auto M = TTavren::Create();
  TMavaWindSilhouette* S = WsAdd(*M);
  S->Name = "Silhouette";
  EXPECT_EQ(CreateGraph(*S, 800, 600, true, WsWater), nullptr);  // nothing to show
  TMavaWindSilhouetteItem* Hull = WsRect(*S, 0, 0, -2, 40, 6);
  Hull->Color = 0x00FF00;
  const std::unique_ptr<TMetafile> Graph = CreateGraph(*S, 800, 600, true, WsWater);
  ASSERT_NE(Graph, nullptr);
  EXPECT_GT(Graph->Width(), 0);
  // Wider than high: the full width, the height from 1.5 times the shape.
  EXPECT_EQ(Graph->Width(), 800);
  EXPECT_EQ(Graph->Height(), 240);

  struct TView final : IMavaArrangementView {
    T2DCoordinate ProjectPoint(const T3DCoordinate& P) const override { return {10.0 + 2.0 * P.X, 50.0 - 5.0 * P.Z}; }
  } View;
  M->Preferences->UnderWaterColor = 0xFF0000;  // blue
  QImage Image(100, 100, QImage::Format_RGB32);
  Image.fill(Qt::white);
  {
    QPainter Canvas(&Image);
    DrawInView(*S, View, Canvas, false, WsWater);
  }
  EXPECT_EQ(Image.pixelColor(50, 55), QColor(0, 0, 255));   // below the water
  EXPECT_EQ(Image.pixelColor(50, 40), QColor(0, 255, 0));   // above it
  EXPECT_EQ(Image.pixelColor(50, 5), QColor(Qt::white));    // above the item
  Image.fill(Qt::white);
  {
    QPainter Canvas(&Image);
    DrawInView(*S, View, Canvas, true, WsWater);
  }
  EXPECT_EQ(Image.pixelColor(50, 40), QColor(Qt::white));  // outline only
  EXPECT_EQ(Image.pixelColor(50, 20), QColor(0x80, 0x80, 0x80));
}

TEST(WindSilhouette, TheModelFileKeepsSilhouettesAndCriticalPoints) {
  for (std::uint16_t Version : {22, 24, 30, 258, 384}) {
    SCOPED_TRACE(Version);
    auto M = TTavren::Create();
    TMavaCriticalPoint* P = M->CriticalPoints->Add(CtWeatherTight);
    P->Name = "Door";
    P->Location = {12, 3, 4.5};
    TMavaWindSilhouette* S = WsAdd(*M);
    S->Name = "Lateral";
    WsRect(*S, 1, 0, -2, 30, 8);
    M->SetFileVersion(Version);
    TMavaFileBuffer First;
    M->SaveBinary(First);
    First.Rewind();
    auto Back = TTavren::Create();
    ASSERT_TRUE(Back->LoadBinary(First));
    ASSERT_EQ(Back->CriticalPoints->Count(), 1);
    EXPECT_EQ(Back->CriticalPoints->Point(0)->Name, "Door");
    EXPECT_DOUBLE_EQ(Back->CriticalPoints->Point(0)->Location.Z, 4.5);
    ASSERT_EQ(Back->NumberOfWindSilhouettes(), Version >= 24 ? 1 : 0);
    if (Version >= 24) {
      auto* R = dynamic_cast<TMavaWindSilhouette*>(Back->WindSilhouette(0));
      ASSERT_NE(R, nullptr);
      EXPECT_EQ(R->Name, "Lateral");
      TMavaWindAreaData D;
      GetAreaAndCentre(*R, D, WsWater);
      EXPECT_NEAR(D.UpperArea, 240.0, 1e-9);
    }
    TMavaFileBuffer Second;
    Back->SaveBinary(Second);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(First.GetBytes()), First.Size()),
              std::string(reinterpret_cast<const char*>(Second.GetBytes()), Second.Size()));
  }
}

}  // namespace

// Closed forms at a draft and a trimmed water plane: an arch whose legs
// cross the water four times, and an ordinary item in the hole of a united
// ring whose bridge crosses the water.
TEST(WindSilhouette, LeverAtADraftATrimAndAcrossAnArchAndARing) {
  auto M = TTavren::Create();
  using TPts = std::vector<std::pair<double, double>>;
  const struct {
    const char* What;
    std::vector<std::pair<int, TPts>> Items;
    T3DPlane Water;
    double Lower, LowerX, LowerZ, Upper, UpperZ;
  } Cases[] = {
      {"rectangle at draft 2", {{0, {{0, 0}, {10, 0}, {10, 6}, {0, 6}}}}, {0, 0, 1, -2}, 20, 5, 1, 40, 4},
      {"rectangle trimmed, z = 1 + 0.2 x",
       {{0, {{0, 0}, {10, 0}, {10, 6}, {0, 6}}}},
       {-0.2, 0, 1, -1},
       20, 35.0 / 6.0, 65.0 / 60.0, 40, 475.0 / 120.0},
      {"arch, both legs in the water",
       {{0, {{0, -1}, {1, -1}, {1, 1}, {2, 1}, {2, -1}, {3, -1}, {3, 2}, {0, 2}}}},
       {0, 0, 1, 0}, 2, 1.5, -0.5, 5, 1.1},
      {"kind 0 in the hole of a kind 1",
       {{1, {{0, -2}, {4, -2}, {4, 2}, {0, 2}}}, {0, {{1, -1}, {3, -1}, {3, 1}, {1, 1}}}},
       {0, 0, 1, 0}, 8, 2, -1, 8, 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TMavaWindSilhouette* S = WsAdd(*M);
    for (const auto& [Kind, Pts] : C.Items) {
      TMavaWindSilhouetteItem* I = S->AddItem();
      I->Kind = Kind;
      std::vector<T3DCoordinate> P;
      for (const auto& [X, Z] : Pts) P.push_back({X, 0, Z});
      I->SetPoints(P);
    }
    TMavaWindAreaData D;
    GetAreaAndCentre(*S, D, C.Water);
    EXPECT_NEAR(D.LowerArea, C.Lower, 1e-7);
    EXPECT_NEAR(D.LowerCentroid.X, C.LowerX, 1e-7);
    EXPECT_NEAR(D.LowerCentroid.Z, C.LowerZ, 1e-7);
    EXPECT_NEAR(D.UpperArea, C.Upper, 1e-7);
    EXPECT_NEAR(D.UpperCentroid.Z, C.UpperZ, 1e-7);
    EXPECT_NEAR(D.WindLever, C.UpperZ - C.LowerZ, 1e-7);
    // Mirrored about x = 0 (now clockwise), with the water plane mirrored
    // too: the same areas and heights.
    for (std::int32_t i = 0; i < S->ItemCount(); ++i) S->GetItem(i)->Scale({-1, 1, 1});
    GetAreaAndCentre(*S, D, T3DPlane{-C.Water.A, C.Water.B, C.Water.C, C.Water.D});
    EXPECT_NEAR(D.LowerArea, C.Lower, 1e-7);
    EXPECT_NEAR(D.LowerCentroid.X, -C.LowerX, 1e-7);
    EXPECT_NEAR(D.LowerCentroid.Z, C.LowerZ, 1e-7);
    EXPECT_NEAR(D.UpperArea, C.Upper, 1e-7);
    EXPECT_NEAR(D.WindLever, C.UpperZ - C.LowerZ, 1e-7);
  }
}

// The same water plane written with a longer normal gives the same forces:
// heights above it are distances, for the bands and the horizontal areas.
TEST(WindSilhouette, OffshoreForcesDoNotDependOnTheLengthOfThePlaneNormal) {
  auto M = TTavren::Create();
  TMavaWindSilhouette* S = WsAdd(*M);
  WsRect(*S, 0, 0, 0, 10, 40);
  S->HorizontalAreas.push_back({"Deck", 50.0, 5.0, 12.0, 2});  // 10 above a draft of 2
  TMavaModuWindsettings W;
  W.WindSpeed = 70.0;
  W.SetHeightCoefficients({{15.3, 1.0}, {30.5, 1.1}});
  TMavaWindAreaData Unit, Long;
  double F1 = 0, H1 = 0, L1 = 0, F2 = 0, H2 = 0, L2 = 0;
  ModuWindForces(*S, Unit, T3DPlane{0, 0, 1, -2}, W, F1, H1, L1);
  ModuWindForces(*S, Long, T3DPlane{0, 0, 2, -4}, W, F2, H2, L2);
  const double V = 70.0 * 1.852 / 3.6;
  EXPECT_NEAR(H1, 0.611 * V * V * 1.0 * 1.0 * 50.0 / 9.81 / 1000.0, 1e-12);
  EXPECT_NEAR(F2, F1, 1e-12);
  EXPECT_NEAR(H2, H1, 1e-12);
  EXPECT_NEAR(L2, L1, 1e-12);
  EXPECT_NEAR(Long.UpperCentroid.Z, Unit.UpperCentroid.Z, 1e-9);
  EXPECT_NEAR(Long.WindLever, Unit.WindLever, 1e-9);
}

// Triangles and a trapezoid worked by hand: the windage area above the
// water, the lateral area below it, their centres and the lever between
// them, level and trimmed, with an edge lying on the water, and a
// silhouette wholly under water.
TEST(WindSilhouette, TrianglesAndTrapezoidsWorkedByHand) {
  auto M = TTavren::Create();
  using TPts = std::vector<std::pair<double, double>>;
  const struct {
    const char* What;
    TPts Outline;
    T3DPlane Water;
    double Lower, LowerZ, Upper, UpperX, UpperZ, Lever;
  } Cases[] = {
      // Below z = 2 a trapezoid of widths 12 and 8; above it a triangle of
      // base 8 and height 4 (centre 4/3 above its base).
      {"right triangle at draft 2", {{0, 0}, {12, 0}, {0, 6}}, {0, 0, 1, -2}, 20, 14.0 / 15.0, 16, 8.0 / 3.0,
       2 + 4.0 / 3.0, 2.4},
      // Heeled 20 degrees about the centre line at draft 2: the centre
      // plane still meets the water at z = 2.
      {"right triangle heeled",
       {{0, 0}, {12, 0}, {0, 6}},
       {0, std::sin(20 * WsDeg), std::cos(20 * WsDeg), -2 * std::cos(20 * WsDeg)},
       20, 14.0 / 15.0, 16, 8.0 / 3.0, 2 + 4.0 / 3.0, 2.4},
      // Apex 2 under water: a triangle of base 10/3 below, the rest above
      // (moment 60 of the whole less -20/9 of the part below).
      {"triangle on its apex", {{5, -2}, {10, 4}, {0, 4}}, {0, 0, 1, 0}, 10.0 / 3.0, -2.0 / 3.0, 80.0 / 3.0, 5,
       7.0 / 3.0, 3},
      // Raked end x = 0.8 z, waterline z = 1 + 0.1 x: it crosses the rake at
      // (20/23, 25/23) and the upright end at (20, 3).
      {"raked trapezoid trimmed", {{0, 0}, {20, 0}, {20, 5}, {4, 5}}, {-0.1, 0, 1, -1}, 910.0 / 23.0,
       1.0875935658544353, 1160.0 / 23.0, 10.312843578210895, 3.4427786106946527, 3.4427786106946527 - 1.0875935658544353},
      {"keel on the water", {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, {0, 0, 1, 0}, 0, 0, 40, 5, 2, 0},
      {"deck on the water", {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, {0, 0, 1, -4}, 40, 2, 0, 0, 0, 0},
      {"wholly under water", {{0, -5}, {10, -5}, {10, -1}, {0, -1}}, {0, 0, 1, 0}, 40, -3, 0, 0, 0, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TMavaWindSilhouette* S = WsAdd(*M);
    std::vector<T3DCoordinate> P;
    for (const auto& [X, Z] : C.Outline) P.push_back({X, 0, Z});
    S->AddItem()->SetPoints(P);
    TMavaWindAreaData D;
    GetAreaAndCentre(*S, D, C.Water);
    EXPECT_NEAR(D.LowerArea, C.Lower, 1e-9);
    EXPECT_NEAR(D.LowerCentroid.Z, C.LowerZ, 1e-9);
    EXPECT_NEAR(D.UpperArea, C.Upper, 1e-9);
    EXPECT_NEAR(D.UpperCentroid.X, C.UpperX, 1e-9);
    EXPECT_NEAR(D.UpperCentroid.Z, C.UpperZ, 1e-9);
    EXPECT_NEAR(D.WindLever, C.Lever, 1e-9);
  }
}

// The union does not depend on the turn of the outlines: an item drawn
// again clockwise after a calculation oriented it (or mirrored into place)
// still overlaps its neighbour once, rather than cancelling it there.
TEST(WindSilhouette, UnionHoldsForOutlinesOfEitherTurn) {
  auto M = TTavren::Create();
  TMavaWindSilhouette* S = WsAdd(*M);
  WsRect(*S, 1, 0, 0, 4, 2);
  TMavaWindSilhouetteItem* Second = WsRect(*S, 1, 2, 0, 6, 2);
  TMavaWindAreaData D;
  GetAreaAndCentre(*S, D, WsWater);
  EXPECT_NEAR(D.UpperArea, 12.0, 1e-9);
  // The same square drawn again clockwise, and one mirrored about x = 4.
  Second->SetPoints({{2, 0, 0}, {2, 0, 2}, {6, 0, 2}, {6, 0, 0}});
  GetAreaAndCentre(*S, D, WsWater);
  EXPECT_NEAR(D.UpperArea, 12.0, 1e-9);
  EXPECT_NEAR(D.UpperCentroid.X, 3.0, 1e-9);
  Second->Move({-8, 0, 0});
  Second->Scale({-1, 1, 1});  // back at x 2 .. 6, now clockwise again
  GetAreaAndCentre(*S, D, WsWater);
  EXPECT_NEAR(D.UpperArea, 12.0, 1e-9);
}

// The horizontal wind areas go with the silhouette: moved with it, the
// forces at a water plane moved as far are the same; scaled, their place
// scales and their area with the length and the height.
TEST(WindSilhouette, HorizontalAreasMoveAndScaleWithTheOutline) {
  auto M = TTavren::Create();
  TMavaWindSilhouette* S = WsAdd(*M);
  WsRect(*S, 0, 0, 0, 10, 40);
  S->HorizontalAreas.push_back({"Deck", 50.0, 5.0, 20.0, 2});
  TMavaModuWindsettings W;
  W.WindSpeed = 70.0;
  W.SetHeightCoefficients({{15.3, 1.0}, {30.5, 1.1}, {46.0, 1.2}});
  TMavaWindAreaData D;
  double F0 = 0, H0 = 0, L0 = 0, F1 = 0, H1 = 0, L1 = 0;
  ModuWindForces(*S, D, T3DPlane{0, 0, 1, -4}, W, F0, H0, L0);
  S->Move({3, 0, 8});
  ModuWindForces(*S, D, T3DPlane{0, 0, 1, -12}, W, F1, H1, L1);
  EXPECT_NEAR(F1, F0, 1e-9);
  EXPECT_NEAR(H1, H0, 1e-9);  // the deck stays 16 above the water, below 30.5
  EXPECT_NEAR(L1, L0 + 8, 1e-9);
  EXPECT_DOUBLE_EQ(S->HorizontalAreas[0].X, 8.0);
  S->Scale({2, 1, 0.5});
  const TMavaModuHorizontalWindArea& A = S->HorizontalAreas[0];
  EXPECT_DOUBLE_EQ(A.X, 16.0);
  EXPECT_DOUBLE_EQ(A.Z, 14.0);
  EXPECT_DOUBLE_EQ(A.Area, 50.0);  // twice as long, half as high
}

// The graph's axis says "Distance from FP ft": its points are distances
// from the forward perpendicular and heights above the base plane, in feet.
TEST(WindSilhouette, GraphPointsAreWhatTheAxisCaptionSays) {
  auto M = TTavren::Create();
  TMavaProjectSettings& P = *M->ProjectSettings;
  P.AftPerpendicular = 0.0;
  P.ForwardPerpendicular = 40.0;
  P.BasePlaneHeight = 0.5;
  P.LongitudinalReference = TMavaProjectRefPoint::RpForwardPP;
  M->ProjectUnits->Dimensions()->SetUnit(3);
  constexpr double Ft = 0.304801;
  TMavaWindSilhouette* S = WsAdd(*M);
  WsRect(*S, 0, 5, 0.5, 15, 6.5);
  TMavaGraph Graph;
  ASSERT_TRUE(BuildGraph(*S, Graph, 800, 600, true, T3DPlane{0, 0, 1, -2.5}));
  EXPECT_EQ(Graph.XAxis(0)->Caption, "Distance from FP ft");
  ASSERT_EQ(Graph.SeriesCount(), 4);  // below and above, filled and outlined
  const struct {
    int Series;
    double X0, X1, Z0, Z1;
  } Parts[] = {{0, 25 / Ft, 35 / Ft, 0, 2 / Ft}, {1, 25 / Ft, 35 / Ft, 2 / Ft, 6 / Ft}};
  for (const auto& Part : Parts) {
    const TMavaGraphSeries& Series = *Graph.Series(Part.Series);
    double X0 = 1e9, X1 = -1e9, Z0 = 1e9, Z1 = -1e9;
    for (std::int32_t i = 0; i < Series.Count; ++i) {
      const TMavaSeriesPoint Q = Series.GetPoint(i);
      X0 = std::min(X0, Q.X), X1 = std::max(X1, Q.X), Z0 = std::min(Z0, Q.Y), Z1 = std::max(Z1, Q.Y);
    }
    EXPECT_NEAR(X0, Part.X0, 1e-9) << Part.Series;
    EXPECT_NEAR(X1, Part.X1, 1e-9) << Part.Series;
    EXPECT_NEAR(Z0, Part.Z0, 1e-9) << Part.Series;
    EXPECT_NEAR(Z1, Part.Z1, 1e-9) << Part.Series;
  }
}
