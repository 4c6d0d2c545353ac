// Extruded compartments: the default body, a section whose last point lies
// off the centre plane, an aft contour with a knuckle splitting the end,
// moving, copying and the record read back through the tank's keyword, no
// stray points in a body, the status text while a body is built, and the
// property report's point tables read back by html5lib.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolyline.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenProgress.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/OutsideTools.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaExtrusionCompartment.h"

namespace {

struct TExtrusionFixture {
  std::unique_ptr<TTavren> Model = TTavren::Create();
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(Model.get());
  TMavaTankExtrusionCompartment* Add() {
    return static_cast<TMavaTankExtrusionCompartment*>(
        Tank->AddCompartment(TTavrenBase::Create<TMavaTankExtrusionCompartment>(Model.get())));
  }
};

void SetCurve(TMavaTankExtrusionCurve& C, std::initializer_list<T3DCoordinate> Points) {
  C.Curve->Clear();
  for (const T3DCoordinate& p : Points) C.Curve->Add(p);
}

int CreaseCount(TMavaPolyMesh& M) {
  int n = 0;
  for (int i = 0; i < M.NumberOfEdges(); ++i) n += M.GetEdge(i)->Crease ? 1 : 0;
  return n;
}

// The status texts the model was given, in order.
class TStatusTextLog : public IMavaProgressBar {
public:
  std::vector<std::string> Texts;
  void SetMax(std::int32_t) override {}
  std::int32_t GetPosition() const override { return 0; }
  void SetPosition(std::int32_t) override {}
  void SetMessage(const std::string&) override {}
  void SetStatusText(const std::string& Text) override { Texts.push_back(Text); }
};

}  // namespace

TEST(ExtrusionCompartment, DefaultIsAUnitBoxOnEachSide) {
  TExtrusionFixture f;
  TMavaTankExtrusionCompartment* C = f.Add();
  EXPECT_EQ(C->GetNameText(), "Extr. compartment");
  EXPECT_EQ(C->ClassKeyword(), "MAVATANKEXTRUSIONCOMPARTMENT");
  // Centre line: the body 1..2 x 0..1 x 0..1 completed by its mirror image.
  EXPECT_NEAR(C->GetVolume(), 0.98 * 2.0, 1e-9);
  EXPECT_FALSE(C->NotClosed);
  const T3DCoordinate G = C->GetCenterOfGravity();
  EXPECT_NEAR(G.X, 1.5, 1e-9);
  EXPECT_NEAR(G.Y, 0.0, 1e-9);
  EXPECT_NEAR(G.Z, 0.5, 1e-9);
  C->Side = MavaTanks::SidePort;
  C->Rebuild();
  EXPECT_NEAR(C->GetVolume(), 0.98, 1e-9);
  EXPECT_NEAR(C->GetCenterOfGravity().Y, 0.5, 1e-9);
  // Bottom, side and top planes, then the two ends.
  std::vector<T3DPlane> P;
  C->CollectBoundaryPlanes(P);
  ASSERT_EQ(P.size(), 5u);
  EXPECT_NEAR(std::fabs(P[0].C), 1.0, 1e-9);
  EXPECT_NEAR(std::fabs(P[1].B), 1.0, 1e-9);
  EXPECT_NEAR(std::fabs(P[3].A), 1.0, 1e-9);
}

TEST(ExtrusionCompartment, OffCentreLastPointClosesThroughTheCentrePlane) {
  TExtrusionFixture f;
  TMavaTankExtrusionCompartment* C = f.Add();
  // A section (0,0) (2,0) (2,2) that stops at the side: each end runs on to
  // (0,2) on the centre plane and is the square 2 x 2; mirrored, the open
  // top is one flat loop that the finishing step fills.
  SetCurve(C->CrossSection, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  SetCurve(C->AftContour, {{0, 0, 0}, {0, 2, 0}});
  SetCurve(C->ForwardContour, {{3, 0, 0}, {3, 2, 0}});
  C->Rebuild();
  EXPECT_FALSE(C->NotClosed);
  EXPECT_NEAR(C->GetVolume(), 0.98 * 24.0, 1e-9);
  EXPECT_NEAR(C->GetCenterOfGravity().Z, 1.0, 1e-9);
}

TEST(ExtrusionCompartment, KnuckledAftContourSplitsTheEnd) {
  TExtrusionFixture f;
  TMavaTankExtrusionCompartment* C = f.Add();
  // The aft end stands at x = 1 up to half height and then leans to x = 0.5
  // at the top: a prism of 1 x 1 x 1 plus a wedge of 0.5 x 0.5 / 2 x 1.
  SetCurve(C->AftContour, {{1, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}});
  C->Side = MavaTanks::SidePort;
  C->Rebuild();
  EXPECT_FALSE(C->NotClosed);
  EXPECT_NEAR(C->GetVolume(), 0.98 * (1.0 + 0.125), 1e-9);
  // The knuckle line on the end and on the two sides is a crease, as are
  // the box edges (12) and the edge across the side at the knuckle height.
  int atKnuckle = 0;
  for (int i = 0; i < C->Mesh->NumberOfEdges(); ++i) {
    TMavaPolyMeshEdge* e = C->Mesh->GetEdge(i);
    if (e->Crease && std::fabs(e->StartPoint->Coordinate.Z - 0.5) < 1e-9 &&
        std::fabs(e->EndPoint->Coordinate.Z - 0.5) < 1e-9 && e->StartPoint->Coordinate.X < 1.0 + 1e-9 &&
        e->EndPoint->Coordinate.X < 1.0 + 1e-9)
      ++atKnuckle;
  }
  EXPECT_GE(atKnuckle, 1);
  EXPECT_GE(CreaseCount(*C->Mesh), 12);
}

TEST(ExtrusionCompartment, MoveCopyAndRecord) {
  TExtrusionFixture f;
  TMavaTankExtrusionCompartment* C = f.Add();
  C->Move({1, 2, 3});
  EXPECT_DOUBLE_EQ(C->CrossSection.Curve->GetPoint(1).X, 3.0);
  EXPECT_DOUBLE_EQ(C->CrossSection.Curve->GetPoint(1).Y, 3.0);
  EXPECT_DOUBLE_EQ(C->AftContour.Curve->GetPoint(0).X, 2.0);
  EXPECT_DOUBLE_EQ(C->ForwardContour.Curve->GetPoint(1).Y, 4.0);
  auto K = C->Copy();
  EXPECT_EQ(K->Name, " (Copy)");
  // Through the tank's record: the reader makes the real class, planes fixed.
  C->AftContour.Plane = {0, 0, 1, 5};
  TMavaTankExtrusionCompartment* D = f.Add();
  D->Side = MavaTanks::SidePort;
  TMavaFileBuffer b;
  b.Version = CurrentVersion;
  f.Tank->SaveBinary(b);
  b.AddString("AFTER");
  b.Rewind();
  auto T = TTavrenBase::Create<TMavaTank>(f.Model.get());
  T->LoadBinary(b);
  std::string marker;
  b.LoadString(marker);
  ASSERT_FALSE(b.ReadError);
  EXPECT_EQ(marker, "AFTER");
  auto* R = dynamic_cast<TMavaTankExtrusionCompartment*>(T->GetCompartment(0));
  ASSERT_NE(R, nullptr);
  EXPECT_DOUBLE_EQ(R->AftContour.Plane.B, 1.0);
  EXPECT_DOUBLE_EQ(R->CrossSection.Curve->GetPoint(2).X, 3.0);
  auto* S = dynamic_cast<TMavaTankExtrusionCompartment*>(T->GetCompartment(1));
  ASSERT_NE(S, nullptr);
  EXPECT_NEAR(S->GetVolume(), 0.98, 1e-9);
}

TEST(ExtrusionCompartment, NoPointWithoutAFaceIsLeft) {
  TExtrusionFixture f;
  TMavaTankExtrusionCompartment* C = f.Add();
  // A section of one point makes an aft and a forward point and no face:
  // neither may stay to give the empty body extents.
  SetCurve(C->CrossSection, {{1, 0.5, 0}});
  C->Side = MavaTanks::SidePort;
  C->Rebuild();
  EXPECT_TRUE(C->NotClosed);
  EXPECT_EQ(C->Mesh->NumberOfPoints(), 0);
  // Every point of a real body has a face.
  SetCurve(C->CrossSection, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  C->Rebuild();
  EXPECT_FALSE(C->NotClosed);
  for (int i = 0; i < C->Mesh->NumberOfPoints(); ++i) EXPECT_GT(C->Mesh->GetPoint(i)->NumberOfFaces(), 0) << i;
}

// Both concrete kinds name the tank in the status text while they build
// and clear it after, unless the tank is quiet.
TEST(CompartmentStatusText, RebuildingNamesTheTankUnlessQuiet) {
  for (bool box : {false, true})
    for (bool quiet : {false, true}) {
      SCOPED_TRACE(std::string(box ? "box" : "extruded") + (quiet ? ", quiet" : ""));
      TExtrusionFixture f;
      TStatusTextLog log;
      f.Model->ProgressBar = &log;
      f.Tank->Name = "Fore peak";
      f.Tank->Quiet = quiet;
      TMavaTankCompartment* C =
          box ? f.Tank->AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(f.Model.get()))
              : f.Tank->AddCompartment(TTavrenBase::Create<TMavaTankExtrusionCompartment>(f.Model.get()));
      log.Texts.clear();
      C->Rebuild();
      if (quiet)
        EXPECT_TRUE(log.Texts.empty());
      else
        EXPECT_EQ(log.Texts, (std::vector<std::string>{"Rebuilding: Fore peak", ""}));
      f.Model->ProgressBar = nullptr;
    }
}

TEST(ExtrusionCompartment, PropertyReportListsTheCurvesPoints) {
  TExtrusionFixture f;
  TMavaTankExtrusionCompartment* C = f.Add();
  C->Name = "Chain locker";
  SetCurve(C->AftContour, {{1, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}});
  TReportPictures pictures;
  TReportLines lines;
  C->PropertyReport(pictures, nullptr, lines);
  HTMLDocument(nullptr, lines);
  const QString python = FindOutsideTool("/usr/bin/python3");
  ORLAVO_REQUIRE_INSTALLED(!python.isEmpty() && RunOutsideTool(python, {"-c", "import html5lib"}).Ok(),
                           "python3-html5lib");
  // Each table row of the second table as its cells' texts joined by "|".
  const TToolRun rows = RunOutsideTool(
      python,
      {"-c",
       "import sys, html5lib\n"
       "d = html5lib.parse(sys.stdin.buffer.read(), namespaceHTMLElements=False)\n"
       "t = d.findall('.//table')\n"
       "print(len(t))\n"
       "for r in t[-1].iter('tr'):\n"
       "  print('|'.join(''.join(c.itertext()).strip() for c in r.findall('td')))\n"},
      QByteArray::fromStdString(lines.Text()));
  ASSERT_TRUE(rows.Ok()) << rows.Report();
  const TMavaProjectUnits& U = *f.Model->ProjectUnits;
  const auto point = [&](int N, const std::string& U1, const std::string& V) {
    return "|" + std::to_string(N) + "|" + U1 + "|" + V + "|";
  };
  std::vector<std::string> expected = {"2", "||||", "||||", "Aft contour|Point|X coordinate|Z coordinate|",
                                       point(1, U.FormatX(1), U.FormatZ(0)), point(2, U.FormatX(1), U.FormatZ(0.5)),
                                       point(3, U.FormatX(0.5), U.FormatZ(1)),
                                       "Cross section|Point|Y coordinate|Z coordinate|"};
  for (auto [y, z] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
    const int n = static_cast<int>(expected.size()) - 7;
    expected.push_back(point(n, U.FormatY(y), U.FormatZ(z)));
  }
  expected.push_back("Forward contour|Point|X coordinate|Z coordinate|");
  expected.push_back(point(1, U.FormatX(2), U.FormatZ(0)));
  expected.push_back(point(2, U.FormatX(2), U.FormatZ(1)));
  const QStringList got = QString::fromUtf8(rows.Out).trimmed().split('\n');
  ASSERT_EQ(got.size(), static_cast<qsizetype>(expected.size())) << rows.Out.toStdString();
  for (qsizetype i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].toStdString(), expected[static_cast<std::size_t>(i)]) << i;
  // The compartment's own table comes first.
  EXPECT_NE(lines.Text().find("Chain locker"), std::string::npos);
}

// Curves drawn in another order or crossing: a section drawn the other way
// round, contours given the other way up or aft and forward exchanged still
// bound the same prism (closed forms); a section or contour that crosses
// itself, or contours that cross each other, would turn part of the body
// inside out and let it cancel the rest, so the compartment gets no body
// and its tank reports the error; a section of one point is no body either.
TEST(ExtrusionCompartment, CurvesOutOfOrderOrCrossing) {
  struct TCase {
    const char* What;
    std::vector<T3DCoordinate> Section, Aft, Forward;
    double Volume;  // one side, 0: no body
    double CentreY, CentreZ;
  } cases[] = {
      {"section drawn the other way round", {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 1, 0}},
       {{2, 0, 0}, {2, 1, 0}}, 1.0, 0.5, 0.5},
      {"contours downwards", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 1, 0}, {1, 0, 0}},
       {{2, 1, 0}, {2, 0, 0}}, 1.0, 0.5, 0.5},
      {"aft and forward exchanged", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{2, 0, 0}, {2, 1, 0}},
       {{1, 0, 0}, {1, 1, 0}}, 1.0, 0.5, 0.5},
      // Triangle (0,0) (1,1) (0,1) over 3 m: area 1/2, centroid (1/3, 2/3).
      {"triangle", {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{3, 0, 0}, {3, 1, 0}}, 1.5, 1.0 / 3,
       2.0 / 3},
      {"closed ring off the centre plane", {{0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5, 1, 0}, {0.5, 0, 0}},
       {{1, 0, 0}, {1, 1, 0}}, {{2, 0, 0}, {2, 1, 0}}, 0.5, 0.75, 0.5},
      {"section crossing itself", {{0.2, 0, 0}, {1, 0, 0}, {0.2, 1, 0}, {1, 1, 0}, {0.2, 0, 0}},
       {{1, 0, 0}, {1, 1, 0}}, {{2, 0, 0}, {2, 1, 0}}, 0.0, 0, 0},
      {"open section crossing itself", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}},
       {{2, 0, 0}, {2, 1, 0}}, 0.0, 0, 0},
      {"contours crossing each other", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 0, 0}, {3, 1, 0}},
       {{3, 0, 0}, {1, 1, 0}}, 0.0, 0, 0},
      {"aft contour crossing itself", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
       {{1, 0, 0}, {1.5, 0.6, 0}, {1.5, 0.4, 0}, {1, 1, 0}}, {{3, 0, 0}, {3, 1, 0}}, 0.0, 0, 0},
      {"section of one point", {{0.5, 0.5, 0}}, {{1, 0, 0}, {1, 1, 0}}, {{2, 0, 0}, {2, 1, 0}}, 0.0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TExtrusionFixture f;
    TMavaTankExtrusionCompartment* C = f.Add();
    C->CrossSection.Curve->Clear();
    for (const T3DCoordinate& p : c.Section) C->CrossSection.Curve->Add(p);
    C->AftContour.Curve->Clear();
    for (const T3DCoordinate& p : c.Aft) C->AftContour.Curve->Add(p);
    C->ForwardContour.Curve->Clear();
    for (const T3DCoordinate& p : c.Forward) C->ForwardContour.Curve->Add(p);
    C->Side = MavaTanks::SidePort;
    C->Permeability = 1.0;
    C->Rebuild();
    if (c.Volume == 0.0) {
      EXPECT_TRUE(C->NotClosed);
      EXPECT_EQ(C->GetVolume(), 0.0);
      EXPECT_TRUE(f.Tank->HasInvalidCompartment());
      continue;
    }
    EXPECT_FALSE(C->NotClosed);
    EXPECT_NEAR(C->GetVolume(), c.Volume, 1e-9);
    EXPECT_NEAR(C->GetCenterOfGravity().Y, c.CentreY, 1e-9);
    EXPECT_NEAR(C->GetCenterOfGravity().Z, c.CentreZ, 1e-9);
    // Both sides: twice the volume about the centre plane.
    C->Side = MavaTanks::SideCentre;
    C->Rebuild();
    EXPECT_NEAR(C->GetVolume(), 2 * c.Volume, 1e-9);
    EXPECT_NEAR(C->GetCenterOfGravity().Y, 0.0, 1e-9);
  }
}

// Sections swept between sloped and knuckled contours against the closed
// forms of the integrals over the height (width w(z) times length l(z)),
// on the port side and on both sides. A section that stops off the centre
// plane closes along its last height there, also for a body on one side,
// and one that starts off it closes straight back to its first point, also
// for a body on both sides.
TEST(ExtrusionCompartment, SweptFormsMatchClosedForms) {
  const std::vector<T3DCoordinate> square{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, vertical{{4, 0, 0}, {4, 2, 0}},
      sloped{{1, 0, 0}, {3, 2, 0}};
  struct TCase {
    const char* What;
    std::vector<T3DCoordinate> Section, Aft, Forward;
    double Volume, X, Z;  // X, Z < 0: not checked
  } cases[] = {
      // w 2, l 3 - z: 2 (6 - 2); x (5 + z) / 2 and z weighted by l.
      {"aft contour sloped", square, sloped, vertical, 8.0, (30.0 - 4 - 8.0 / 3) / 2 / 4, (6 - 8.0 / 3) / 4},
      {"section stopping off the centre plane", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, sloped, vertical, 8.0,
       (30.0 - 4 - 8.0 / 3) / 2 / 4, (6 - 8.0 / 3) / 4},
      // l 3 below 1 and 4 - z above: 2 (3 + 2.5).
      {"aft contour knuckled", square, {{1, 0, 0}, {1, 1, 0}, {2, 2, 0}}, vertical, 11.0, -1, -1},
      // w 1 + z / 2, l 3: 3 x 3; the trapezoid's centroid h (a + 2b) / 3 (a + b).
      {"trapezoid", {{0, 0, 0}, {1, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{1, 0, 0}, {1, 2, 0}}, vertical, 9.0, 2.5, 10.0 / 9},
      // w 1 + z / 2; l 3, then 4 - z: 3.75 + (4 + 1.5 - 7/6).
      {"trapezoid between knuckled contours", {{0, 0, 0}, {1, 0, 0}, {2, 2, 0}, {0, 2, 0}},
       {{1, 0, 0}, {1, 1, 0}, {2, 2, 0}}, vertical, 3.75 + 4 + 1.5 - 7.0 / 6, -1, -1},
      // w 1 + z up to 0.5, then 1.5; l 3 - z: (1.5 + 0.25 - 1/24) + 1.5 (4.5 - 1.875).
      {"section knuckled between contour heights", {{0, 0, 0}, {1, 0, 0}, {1.5, 0.5, 0}, {1.5, 2, 0}, {0, 2, 0}},
       sloped, vertical, 1.5 + 0.25 - 1.0 / 24 + 1.5 * (4.5 - 1.875), -1, -1},
      // x from z to z + 3: 3 x 4.
      {"contours parallel and sloped", square, {{0, 0, 0}, {2, 2, 0}}, {{3, 0, 0}, {5, 2, 0}}, 12.0, 2.5, 1.0},
      // l 4 - 2 z, meeting at the top: 2 x 4.
      {"contours meeting at the top", square, sloped, {{5, 0, 0}, {3, 2, 0}}, 8.0, 3.0, (8 - 16.0 / 3) / 4},
      // From the side up and in to the centre plane, closed straight back:
      // w z, l 3 - z: 6 - 8/3; it meets the centre plane along one edge.
      {"section starting off the centre plane", {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, sloped, vertical, 6 - 8.0 / 3,
       -1, (8 - 4.0) / (6 - 8.0 / 3)},
      // An L closed along its top to the centre plane: w 2 below 1, then 1;
      // l 3 - z: 2 (3 - 1/2) + (3 - 3/2).
      {"L stopping off the centre plane", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}}, sloped, vertical,
       5.0 + 1.5, -1, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TExtrusionFixture f;
    TMavaTankExtrusionCompartment* C = f.Add();
    C->CrossSection.Curve->Clear();
    for (const T3DCoordinate& p : c.Section) C->CrossSection.Curve->Add(p);
    C->AftContour.Curve->Clear();
    for (const T3DCoordinate& p : c.Aft) C->AftContour.Curve->Add(p);
    C->ForwardContour.Curve->Clear();
    for (const T3DCoordinate& p : c.Forward) C->ForwardContour.Curve->Add(p);
    C->Permeability = 1.0;
    for (const std::uint8_t side : {MavaTanks::SidePort, MavaTanks::SideCentre}) {
      C->Side = side;
      C->Rebuild();
      const double sides = side == MavaTanks::SideCentre ? 2.0 : 1.0;
      ASSERT_FALSE(C->NotClosed) << MavaTanks::SideText(side);
      EXPECT_NEAR(C->GetVolume(), sides * c.Volume, 1e-9);
      const T3DCoordinate G = C->GetCenterOfGravity();
      if (c.X >= 0) EXPECT_NEAR(G.X, c.X, 1e-9);
      if (c.Z >= 0) EXPECT_NEAR(G.Z, c.Z, 1e-9);
    }
  }
}
