// Grid import, OBJ export (read back by Debian's assimp) and the control net
// from VRML face sets.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <regex>

#include "support/HullEditSupport.h"
#include "support/HullFixtures.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

TMavaCoordinateGrid Grid(int Rows, int Columns, double Y0 = 1.0) {
  TMavaCoordinateGrid g(Rows);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Columns; ++c) g[r].push_back({double(c), Y0 + r, 0.1 * c * r});
  return g;
}

int Creases(const TMavaSubdivisionSurface& S) {
  int n = 0;
  for (int i = 0; i < S.NumberOfControlEdges(); ++i) n += S.GetControlEdge(i)->Crease;
  return n;
}

bool IsCrease(TMavaSubdivisionSurface& S, TMavaSubdivisionControlPoint* A, TMavaSubdivisionControlPoint* B) {
  TMavaSubdivisionControlEdge* e = S.ControlEdgeExists(A, B);
  return e && e->Crease;
}

TMavaTransformationMatrix Identity() {
  TMavaTransformationMatrix m;
  IdentityMatrix(m);
  return m;
}

}  // namespace

// ---------------------------------------------------------------- grid

TEST(HullGrid, ThreeByThreeWithCreasedBoundary) {
  auto s = TMavaSubdivisionSurface::Create();
  TMavaSubdivisionGrid g;
  s->ImportGrid(g, Grid(3, 3), 3, 3, nullptr, false, false, true, {}, {}, -1, false, false);
  EXPECT_EQ(s->NumberOfControlPoints(), 9);
  EXPECT_EQ(s->NumberOfControlFaces(), 4);
  EXPECT_EQ(s->NumberOfControlEdges(), 12);
  EXPECT_EQ(Creases(*s), 8);
  int corners = 0;
  for (int i = 0; i < 9; ++i) corners += s->GetControlPoint(i)->VertexType == SvCorner;
  EXPECT_EQ(corners, 4);
  EXPECT_EQ(g[2][2]->VertexType, SvCorner);
  EXPECT_EQ(g[1][1]->VertexType, SvRegular);
  EXPECT_EQ(s->GetControlFace(0)->GetLayer(), s->GetLayer(0));
  EXPECT_EQ(NetProblems(*s), "");
}

TEST(HullGrid, FiveByFourWithCreaseColumnsAndCorners) {
  // Rows 5, columns 4: column 1 creased up to row 2, column 2 from row 2 on.
  auto s = TMavaSubdivisionSurface::Create();
  TMavaSubdivisionGrid g;
  s->ImportGrid(g, Grid(5, 4), 4, 5, nullptr, true, false, false, {1}, {2}, 2, false, false);
  EXPECT_EQ(s->NumberOfControlFaces(), 12);
  EXPECT_EQ(s->NumberOfControlPoints(), 20);
  ASSERT_EQ(g.size(), 5u);
  for (int r = 1; r < 5; ++r) {
    EXPECT_EQ(IsCrease(*s, g[r - 1][1], g[r][1]), r <= 2) << r;
    EXPECT_EQ(IsCrease(*s, g[r - 1][2], g[r][2]), r >= 2) << r;
  }
  // The open border is creased anyway: 14 edges.
  EXPECT_EQ(Creases(*s), 14 + 5);
  // Corners only with a creased boundary.
  EXPECT_NE(g[0][0]->VertexType, SvCorner);
  auto t = TMavaSubdivisionSurface::Create();
  t->ImportGrid(g, Grid(5, 4), 4, 5, nullptr, true, false, true, {}, {}, -1, false, false);
  for (auto* p : {g[0][0], g[0][3], g[4][0], g[4][3]}) EXPECT_EQ(p->VertexType, SvCorner);
}

TEST(HullGrid, SharedBordersMergeAndDegenerateInputBuildsNothing) {
  auto s = TMavaSubdivisionSurface::Create();
  TMavaSubdivisionGrid a, b;
  s->ImportGrid(a, Grid(3, 3, 0.0), 3, 3, nullptr, false, false, false, {}, {}, -1, false, false);
  // The second patch starts on the first one's last row (within 1e-5 squared).
  TMavaCoordinateGrid next = Grid(3, 3, 2.0);
  for (auto& row : next)
    for (auto& p : row) p.Z = 0.1 * p.X * p.Y + 0.001;
  s->ImportGrid(b, next, 3, 3, nullptr, false, false, false, {}, {}, -1, false, false);
  EXPECT_EQ(b[0][1], a[2][1]);
  EXPECT_EQ(s->NumberOfControlPoints(), 15);
  EXPECT_EQ(s->NumberOfControlFaces(), 8);
  EXPECT_EQ(NetProblems(*s), "");
  // Fewer than two rows or columns, or coordinates shorter than announced.
  const int before = s->NumberOfControlPoints();
  TMavaSubdivisionGrid c;
  s->ImportGrid(c, Grid(1, 5), 5, 1, nullptr, false, false, true, {}, {}, -1, true, true);
  s->ImportGrid(c, Grid(5, 1), 1, 5, nullptr, false, false, true, {}, {}, -1, true, true);
  s->ImportGrid(c, Grid(1, 3), 3, 4, nullptr, false, false, true, {}, {}, -1, true, true);
  EXPECT_EQ(s->NumberOfControlPoints(), before);
  EXPECT_TRUE(c.empty());
}

TEST(HullGrid, CloseToCentrePlaneAddsAStripUnlessTheRowLiesOnIt) {
  auto s = TMavaSubdivisionSurface::Create();
  TMavaSubdivisionGrid g;
  s->ImportGrid(g, Grid(3, 4, 1.0), 4, 3, nullptr, false, false, false, {}, {}, -1, false, true);
  EXPECT_EQ(s->NumberOfControlPoints(), 12 + 4);
  EXPECT_EQ(s->NumberOfControlFaces(), 6 + 3);
  // The first row is now an interior knuckle line.
  EXPECT_TRUE(IsCrease(*s, g[0][0], g[0][1]));
  auto t = TMavaSubdivisionSurface::Create();
  t->ImportGrid(g, Grid(3, 4, 0.0), 4, 3, nullptr, false, false, false, {}, {}, -1, false, true);
  EXPECT_EQ(t->NumberOfControlPoints(), 12);
  EXPECT_EQ(t->NumberOfControlFaces(), 6);
}

TEST(HullGrid, CornersOnlyAndCurvesAlongRowsAndColumns) {
  auto s = TMavaSubdivisionSurface::Create();
  TMavaSubdivisionGrid g;
  s->ImportGrid(g, Grid(4, 5), 5, 4, nullptr, false, true, false, {}, {}, -1, false, false);
  EXPECT_EQ(s->NumberOfControlPoints(), 4);
  EXPECT_EQ(s->NumberOfControlFaces(), 1);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[1][1]->Coordinate.X, 4.0);
  auto t = TMavaSubdivisionSurface::Create();
  t->ImportGrid(g, Grid(3, 4), 4, 3, nullptr, false, false, false, {}, {}, -1, true, false);
  // Three rows and four columns of more than one edge each.
  EXPECT_EQ(t->NumberOfControlCurves(), 7);
  EXPECT_EQ(t->GetControlCurve(0)->NumberOfControlPoints(), 4);
  EXPECT_EQ(t->ControlEdgeExists(g[0][0], g[0][1])->Curve, t->GetControlCurve(0));
}

TEST(HullGrid, ARowThatMeetsItselfGetsCurvesOnlyAlongFreeEdges) {
  // The first row comes back to its own start: its third point merges with
  // its first, and the row runs along one edge there and back. Its curve
  // may run along that edge once only (a curve that went back over it
  // would keep its points after the edge was deleted).
  TMavaCoordinateGrid coordinates = Grid(3, 3);
  coordinates[0][2] = coordinates[0][0];
  auto s = TMavaSubdivisionSurface::Create();
  TMavaSubdivisionGrid g;
  s->ImportGrid(g, coordinates, 3, 3, nullptr, false, false, true, {}, {}, -1, true, false);
  ASSERT_EQ(g[0][0], g[0][2]);
  EXPECT_EQ(EditProblems(*s), "");
  for (int i = s->NumberOfControlPoints() - 1; i >= 0; i = std::min(i - 1, s->NumberOfControlPoints() - 1)) {
    s->GetControlPoint(i)->Delete();
    ASSERT_EQ(EditProblems(*s), "");
  }
}

// ---------------------------------------------------------------- OBJ

TEST(HullObj, SquareFaceWithItsMirrorImage) {
  auto s = TMavaSubdivisionSurface::Create();
  AddFaceAt(*s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  std::vector<std::string> lines;
  s->ExportOBJ(true, lines, Identity());
  EXPECT_EQ(lines, (std::vector<std::string>{"# Tavren model", "v 0.0000 0.0000 0.0000", "v 0.0000 0.0000 1.0000",
                                             "v 1.0000 0.0000 1.0000", "v 1.0000 0.0000 0.0000", "f 1 2 3 4"}));
  s->ShowBothSides = true;  // the default layer is symmetric
  lines.clear();
  s->ExportOBJ(true, lines, Identity());
  EXPECT_EQ(lines, (std::vector<std::string>{"# Tavren model", "v 0.0000 0.0000 0.0000", "v 0.0000 0.0000 1.0000",
                                             "v 1.0000 0.0000 1.0000", "v 1.0000 0.0000 0.0000",
                                             "v -1.0000 0.0000 1.0000", "v -1.0000 0.0000 0.0000", "f 1 2 3 4",
                                             "f 6 5 2 1"}));
}

TEST(HullObj, HiddenLayersKeepTheirPointsButNotTheirFaces) {
  auto s = TMavaSubdivisionSurface::Create();
  AddQuadGrid(*s, 2, 1);
  s->GetControlFace(1)->SetLayer(s->AddNewLayer());
  s->GetControlFace(1)->GetLayer()->SetVisible(false);
  std::vector<std::string> lines;
  TMavaTransformationMatrix m = Identity();
  m.M[2][3] = 5.0;  // z + 5
  s->ExportOBJ(true, lines, m);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& L) { return L[0] == 'v'; }), 6);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& L) { return L[0] == 'f'; }), 1);
  EXPECT_EQ(lines[1], "v 0.0000 5.0000 0.0000");
}

TEST(HullObj, RefinedSurfaceLoadsInAssimpWithItsCounts) {
  ORLAVO_REQUIRE_TOOL(assimp, "assimp", "assimp-utils");
  auto s = TMavaSubdivisionSurface::Create();
  AddCube(*s);
  AddFaceAt(*s, {{3, 0, 0}, {4, 0, 0}, {3.5, 1, 0}});  // a triangle, refined into quads
  s->SetSubdivisionLevel(2);
  std::vector<std::string> lines;
  s->ExportOBJ(false, lines, Identity());
  EXPECT_EQ(lines[0], "# Orlavo model");
  int triangles = 0;
  for (const TMavaSubdivisionControlFace* f : s->ControlFaces)
    for (const TMavaSubdivisionFace* c : f->Children) triangles += c->NumberOfPoints() - 2;

  QTemporaryDir dir;
  const std::string name = dir.filePath("hull.obj").toStdString();
  {
    std::ofstream out(name);
    for (const std::string& l : lines) out << l << '\n';
  }
  QProcess p;
  p.start(assimp, {"info", QString::fromStdString(name)});
  ASSERT_TRUE(p.waitForFinished(60000));
  const std::string info = p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
  ASSERT_EQ(p.exitCode(), 0) << info;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Vertices:\s+(\d+))"))) << info;
  EXPECT_EQ(std::stoi(m[1]), s->NumberOfPoints());
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Faces:\s+(\d+))"))) << info;
  EXPECT_EQ(std::stoi(m[1]), triangles);  // assimp splits every face into triangles
}

TEST(HullObj, RefinedFlatPatchReadByPythonHasTheRectanglesArea) {
  // A flat 3 x 2 m patch off the centre plane (y from 0.5 to 2.5) with
  // creased edges and corner points refines into exactly its rectangle; in a
  // symmetric layer shown on both sides the OBJ holds both halves, 12 m2,
  // which Python's own reading of the text sums from the faces.
  ORLAVO_REQUIRE_TOOL(python, "python3", "python3");
  auto s = TMavaSubdivisionSurface::Create();
  AddQuadGrid(*s, 3, 2, 1.0, 0.0, 0.5);
  s->SetBoundaryCreases(1, 1);
  s->SetSubdivisionLevel(2);
  s->ShowBothSides = true;
  std::vector<std::string> lines;
  s->ExportOBJ(false, lines, Identity());
  QTemporaryDir dir;
  const std::string name = dir.filePath("patch.obj").toStdString();
  {
    std::ofstream out(name);
    for (const std::string& l : lines) out << l << '\n';
  }
  const char* script = R"(
import sys
v, area, bad = [], 0.0, 0
for line in open(sys.argv[1]):
    w = line.split()
    if not w or w[0] == '#':
        continue
    if w[0] == 'v':
        v.append(tuple(float(t) for t in w[1:4]))
    elif w[0] == 'f':
        idx = [int(t) for t in w[1:]]
        if len(set(idx)) != len(idx) or min(idx) < 1 or max(idx) > len(v):
            bad += 1
            continue
        p = [v[i - 1] for i in idx]
        n = [0.0, 0.0, 0.0]
        for a, b in zip(p, p[1:] + p[:1]):
            n[0] += (a[1] - b[1]) * (a[2] + b[2])
            n[1] += (a[2] - b[2]) * (a[0] + b[0])
            n[2] += (a[0] - b[0]) * (a[1] + b[1])
        area += 0.5 * sum(c * c for c in n) ** 0.5
print('%.9f %d %d' % (area, bad, len(v)))
)";
  QProcess p;
  p.start(python, {"-c", script, QString::fromStdString(name)});
  ASSERT_TRUE(p.waitForFinished(60000));
  const std::string out = p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
  ASSERT_EQ(p.exitCode(), 0) << out;
  double area = 0.0;
  int bad = -1, vertices = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "%lf %d %d", &area, &bad, &vertices), 3) << out;
  EXPECT_NEAR(area, 12.0, 1e-6);  // four decimals of every coordinate
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(vertices, 2 * s->NumberOfPoints());  // no point lies on y = 0
}

// ---------------------------------------------------------------- VRML face sets

namespace {

// The cube of the VRML 1.0 standard's own example: 8 points, 6 faces.
TMavaFaceSet VrmlCube() {
  auto coordinates = std::make_shared<TMavaFaceSetCoordinates>();
  coordinates->Points = {{-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},
                         {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}};
  return {coordinates, {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}}};
}

}  // namespace

TEST(HullVrml, CubeBuildsEightPointsSixFacesTwelveEdgesInOneLayer) {
  auto s = TMavaSubdivisionSurface::Create();
  AddQuadGrid(*s, 2, 2);  // replaced
  int changes = 0;
  s->OnChangeLayerData = [&](void*) { ++changes; };
  TDialogRecorder dialogs;
  ASSERT_TRUE(s->ImportFaceSets({VrmlCube()}));
  EXPECT_EQ(s->NumberOfControlPoints(), 8);
  EXPECT_EQ(s->NumberOfControlFaces(), 6);
  EXPECT_EQ(s->NumberOfControlEdges(), 12);
  EXPECT_EQ(s->NumberOfLayers(), 1);
  EXPECT_EQ(s->ActiveLayer, s->GetLayer(0));
  EXPECT_EQ(changes, 2);  // the clearing, then the import as a whole
  EXPECT_EQ(dialogs.Count(), 0u);
  EXPECT_EQ(NetProblems(*s), "");
}

TEST(HullVrml, BadFacesAreSkippedWithOneMessage) {
  auto s = TMavaSubdivisionSurface::Create();
  TMavaFaceSet set = VrmlCube();
  set.Faces.erase(set.Faces.begin() + 3);
  std::vector<std::int32_t> huge(300);
  for (int i = 0; i < 300; ++i) huge[i] = i % 2 ? 1 : 2;
  set.Faces.insert(set.Faces.end(), {{0, 1, 8}, {0, 1, -1}, {0, 1}, {0, 1, 1}, {0, 1, 0, 2}, huge, {}});
  // The missing side, given with a doubled point and its loop closed again.
  TMavaFaceSet extra{set.Coordinates, {{1, 5, 5, 6, 2, 1}}};
  TDialogRecorder dialogs;
  ASSERT_TRUE(s->ImportFaceSets({set, extra}));
  EXPECT_EQ(s->NumberOfControlFaces(), 6);
  EXPECT_EQ(s->NumberOfControlEdges(), 12);
  EXPECT_EQ(s->NumberOfControlPoints(), 8);  // the node is shared
  EXPECT_EQ(s->NumberOfLayers(), 2);
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_NE(dialogs.Messages()[0].Text.find("7 faces"), std::string::npos) << dialogs.Messages()[0].Text;
  EXPECT_EQ(NetProblems(*s), "");
}

TEST(HullVrml, NoFaceSetsLeaveTheSurfaceAsItWas) {
  auto s = TMavaSubdivisionSurface::Create();
  AddQuadGrid(*s, 2, 2);
  TDialogRecorder dialogs;
  EXPECT_FALSE(s->ImportFaceSets({}));
  EXPECT_FALSE(s->ImportFaceSets({TMavaFaceSet{nullptr, {{0, 1, 2}}}}));
  EXPECT_EQ(s->NumberOfControlFaces(), 4);
  ASSERT_EQ(dialogs.Count(), 2u);
  EXPECT_EQ(dialogs.Messages()[0].Text, "No meshdata imported.");
  // A set whose every face is bad leaves an empty layer, which goes.
  ASSERT_TRUE(s->ImportFaceSets({VrmlCube(), TMavaFaceSet{VrmlCube().Coordinates, {{0, 9, 1}}}}));
  EXPECT_EQ(s->NumberOfLayers(), 1);
  EXPECT_EQ(s->NumberOfControlFaces(), 6);
  // A file that does not exist is not read.
  bool read = false;
  EXPECT_FALSE(s->ImportVRML("/nonexistent/hull.wrl", [&](const std::string&) {
    read = true;
    return std::vector<TMavaFaceSet>{};
  }));
  EXPECT_FALSE(read);
}


TEST(HullVrml, AFarOrBrokenPointDoesNotSlowTheImportDown) {
  // A dense patch of 40,000 points and, in the same coordinate node, one
  // point 1e300 away along every axis, one at infinity and one that is not
  // a number. The search tree spans all of them; merging must still cost
  // about the same for every point rather than a scan of the whole patch
  // (which takes minutes at this size in this build).
  const int n = 200;
  auto node = std::make_shared<TMavaFaceSetCoordinates>();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) node->Points.push_back({0.01 * i, 0.01 * j, 0.001 * i});
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  node->Points.push_back({1e300, 1e300, 1e300});
  node->Points.push_back({inf, -inf, inf});
  node->Points.push_back({nan, 0.0, nan});
  TMavaFaceSet set{node, {}};
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i)
      set.Faces.push_back({j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i});
  auto s = TMavaSubdivisionSurface::Create();
  TDialogRecorder dialogs;
  timespec start{}, end{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  ASSERT_TRUE(s->ImportFaceSets({set}));
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  EXPECT_LT(double(end.tv_sec - start.tv_sec) + 1e-9 * double(end.tv_nsec - start.tv_nsec), 10.0);
  EXPECT_EQ(s->NumberOfControlPoints(), n * n + 3);
  EXPECT_EQ(s->NumberOfControlFaces(), (n - 1) * (n - 1));
  // Points of the node still merge: the same patch again adds no point.
  auto again = std::make_shared<TMavaFaceSetCoordinates>(*node);
  TMavaFaceSet second{again, set.Faces};
  ASSERT_TRUE(s->ImportFaceSets({set, second}));
  EXPECT_EQ(s->NumberOfControlPoints(), n * n + 3 + 2);  // the two points no distance is measured to stay apart
}
