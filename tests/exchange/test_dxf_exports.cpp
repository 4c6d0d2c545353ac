// The DXF exports of the example models: layers and entities of the surface
// and 3D curve drawings, read back by us and checked by ezdxf (audit, the
// faces of the polyface meshes) in R12, R13 and R14.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "DxfTestSupport.h"
#include "app/MavaExampleModels.h"
#include "exchange/MavaDXFGraphics.h"
#include "model/MavaFlowline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "model/MavaProjectUnits.h"
#include "support/ModelFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "model/MavaIntersection.h"
#include "surface/MavaSubdivisionFaces.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

struct TExampleModel {
  const char* Name;
  void (*Build)(TTavren&);
};

const TExampleModel ExportExamples[] = {
    {"barge", BuildBoxBarge}, {"wigley", BuildWigleyHull}, {"workboat", BuildHardChineWorkboat}};

// Layer name -> number of entities of each kind, as our reader sees a file.
std::string ExportSummary(const std::string& File) {
  auto doc = TMavaDXF2000Object::Create();
  if (!doc->LoadFromFile(File)) return "unreadable";
  std::map<std::string, std::map<std::string, int>> counts;
  for (std::int32_t i = 0; i < doc->Entities->Count(); ++i) {
    TMavaDXF2000Entity* e = doc->Entities->Items(i);
    counts[e->Layer() ? e->Layer()->Name() : "?"][e->DXFName()]++;
  }
  std::string out;
  for (const auto& [layer, kinds] : counts)
    for (const auto& [kind, n] : kinds) out += layer + ":" + kind + "=" + std::to_string(n) + " ";
  return out;
}

// ogrinfo (GDAL's DXF driver) reads each file and finds one feature per
// entity we wrote.
void ExpectOgrinfoReadsExports(const QStringList& Files) {
  for (const QString& file : Files) {
    auto doc = TMavaDXF2000Object::Create();
    ASSERT_TRUE(doc->LoadFromFile(file.toStdString()));
    std::string out;
    long features = -1;
    if (!RunOgrinfo(file, out, features)) return;
    EXPECT_EQ(features, doc->Entities->Count()) << file.toStdString() << "\n" << out;
  }
}

TEST(DxfExports, SurfaceOfTheExamplesAsPolyfaceMeshes) {
  TTempXdgHome home;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList files;
  std::vector<int> expectedFaces;
  for (const TExampleModel& example : ExportExamples) {
    auto M = TTavren::Create();
    example.Build(*M);
    M->Display->SetModelView(TMavaModelView::MvBoth);
    TMavaSubdivisionSurface& S = *M->Surface;
    if (!S.GetBuild()) S.Rebuild();
    // The refined faces of the visible layers, twice for symmetric ones; a
    // face of more than four corners is a fan of triangles.
    int faces = 0, layers = 0;
    for (std::int32_t i = 0; i < S.NumberOfLayers(); ++i) {
      TMavaSubdivisionLayer* L = S.GetLayer(i);
      if (!L->GetVisible() || L->NumberOfItems() == 0) continue;
      ++layers;
      int own = 0;
      for (std::int32_t f = 0; f < L->NumberOfItems(); ++f) {
        const TMavaSubdivisionControlFace* face = L->GetItem(f);
        for (std::int32_t c = 0; c < face->NumberOfChildren(); ++c) {
          const int corners = face->GetChild(c)->NumberOfPoints();
          own += corners <= 4 ? 1 : corners - 2;
        }
      }
      faces += L->GetSymmetric() ? 2 * own : own;
    }
    ASSERT_GT(layers, 0) << example.Name;
    int filter = 1;
    for (const char* version : {"R14", "R13", "R12"}) {
      TFileDialogRecorder fileDialogs;
      TDialogRecorder dialogs;
      const std::string name = dir.filePath(QString("%1-%2.dxf").arg(example.Name, version)).toStdString();
      fileDialogs.Accept(name, filter++);
      M->Edit->ExportDXFSurface();
      EXPECT_EQ(dialogs.Count(), 0u) << example.Name;
      EXPECT_EQ(M->Preferences->ExportDirectory(), dir.path().toStdString() + "/");
      const std::string summary = ExportSummary(name);
      EXPECT_EQ(std::count(summary.begin(), summary.end(), ' '), layers) << summary;
      EXPECT_EQ(summary.find(":LINE="), std::string::npos) << summary;
      files << QString::fromStdString(name);
      expectedFaces.push_back(faces);
    }
  }
  ExpectOgrinfoReadsExports(files);
  // ezdxf: no audit errors, and the meshes hold the surface's faces.
  const std::string script =
      "import sys, ezdxf\n"
      "for name in sys.argv[1:]:\n"
      "    doc = ezdxf.readfile(name)\n"
      "    auditor = doc.audit()\n"
      "    meshes = [e for e in doc.modelspace() if e.dxftype() == 'POLYLINE' and e.is_poly_face_mesh]\n"
      "    print(len(auditor.errors), len(meshes), sum(len(list(m.faces())) for m in meshes))\n";
  std::string out;
  if (!RunEzdxf(script, files, out)) return;
  std::istringstream lines(out);
  for (qsizetype i = 0; i < files.size(); ++i) {
    int errors = -1, meshes = 0, faces = 0;
    lines >> errors >> meshes >> faces;
    EXPECT_EQ(errors, 0) << files[i].toStdString();
    EXPECT_GT(meshes, 0) << files[i].toStdString();
    EXPECT_EQ(faces, expectedFaces[static_cast<std::size_t>(i)]) << files[i].toStdString();
  }
}

TEST(DxfExports, CurvesOfTheExamplesIn3D) {
  TTempXdgHome home;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList files;
  for (const TExampleModel& example : ExportExamples) {
    auto M = TTavren::Create();
    example.Build(*M);
    TFileDialogRecorder fileDialogs;
    TDialogRecorder dialogs;
    // R14, R13 and R12 in turn.
    const int filter = 1 + static_cast<int>(&example - ExportExamples) % 3;
    const std::string name = dir.filePath(QString("%1-curves.dxf").arg(example.Name)).toStdString();
    fileDialogs.Accept(name, filter);
    // A flowline traced from below the middle of the bottom.
    T3DCoordinate lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    if (!M->Surface->GetBuild()) M->Surface->Rebuild();
    M->Surface->Extents(lo, hi);
    const double x = (lo.X + hi.X) / 2, y = lo.Y + 0.25 * (hi.Y - lo.Y);
    M->Edit->AddFlowline({x, y, lo.Z - 10}, {x, y, hi.Z + 10});
    M->Edit->ExportDXF3DCurves();
    // A trace that found a way along the hull is written.
    bool flowline = false;
    for (std::int32_t i = 0; i < M->NumberOfFlowlines(); ++i) {
      auto* f = static_cast<TMavaFlowline*>(M->Flowline(i));
      flowline = flowline || (f->Curve && f->Curve->GetNumberOfPoints() >= 2);
    }
    const std::string summary = ExportSummary(name);
    // Every drawing has its crease edges; shown stations come as lines and polylines.
    EXPECT_NE(summary.find("edges:POLYLINE="), std::string::npos) << example.Name << ": " << summary;
    if (M->Display->ShowStations() && M->NumberOfStations() > 0)
      EXPECT_NE(summary.find("Stations:"), std::string::npos) << summary;
    if (flowline) EXPECT_NE(summary.find("Flowlines:"), std::string::npos) << example.Name << ": " << summary;
    files << QString::fromStdString(name);
  }
  // Cancelling writes nothing and keeps the export folder.
  auto M = TTavren::Create();
  BuildBoxBarge(*M);
  const std::string before = M->Preferences->ExportDirectory();
  TFileDialogRecorder fileDialogs;
  fileDialogs.Cancel();
  M->Edit->ExportDXFSurface();
  EXPECT_EQ(M->Preferences->ExportDirectory(), before);

  ExpectOgrinfoReadsExports(files);
  const std::string script =
      "import sys, ezdxf\n"
      "for name in sys.argv[1:]:\n"
      "    print(len(ezdxf.readfile(name).audit().errors))\n";
  std::string out;
  if (!RunEzdxf(script, files, out)) return;
  EXPECT_EQ(out, "0\n0\n0\n");
}

// The entities a curve becomes: it is cut at its knuckles, each piece a
// line or a spline of its own.
int ExportedPiecesOf(const TMavaSpline& Curve) {
  const std::int32_t n = Curve.GetNumberOfPoints();
  int pieces = 0;
  for (std::int32_t i = 1; i < n; ++i)
    if (i == n - 1 || Curve.FGetKnuckle(i)) ++pieces;
  return pieces;
}

TEST(DxfExports, CurvesExportCountsPerLayerMatchTheModel) {
  TTempXdgHome home;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList files;
  std::vector<std::map<std::string, int>> expected;
  for (const TExampleModel& example : ExportExamples) {
    auto M = TTavren::Create();
    example.Build(*M);
    const auto index = static_cast<int>(&example - ExportExamples);
    // One side only for the Wigley hull; the others show both as built.
    if (index == 1) M->Display->SetModelView(TMavaModelView::MvPort);
    TMavaSubdivisionSurface& S = *M->Surface;
    if (!S.GetBuild()) S.Rebuild();
    T3DCoordinate lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    S.Extents(lo, hi);
    auto at = [](double A, double B, double F) { return A + F * (B - A); };
    for (double f : {0.3, 0.6}) M->Edit->AddIntersection(FiStation, M->ConvertX(at(lo.X, hi.X, f)), 0);
    M->Edit->AddIntersection(FiButtock, M->ConvertY(at(0.0, hi.Y, 0.4)), 0);
    for (double f : {0.3, 0.6}) M->Edit->AddIntersection(FiWaterline, M->ConvertZ(at(lo.Z, hi.Z, f)), 0);
    M->Edit->AddIntersection(FiDiagonal, M->ConvertZ(at(lo.Z, hi.Z, 0.5)), 45);
    ASSERT_GT(M->NumberOfStations(), 0) << example.Name;
    ASSERT_GT(M->NumberOfWaterlines(), 0) << example.Name;
    // A control curve along the first control edge, and a flowline.
    auto* edge = S.GetControlEdge(0);
    auto* curve = new TMavaSubdivisionControlCurve(&S);
    curve->AddControlPoint(static_cast<TMavaSubdivisionControlPoint*>(edge->StartPoint));
    curve->AddControlPoint(static_cast<TMavaSubdivisionControlPoint*>(edge->EndPoint));
    S.AddControlCurve(curve);
    const double x = at(lo.X, hi.X, 0.5), y = at(lo.Y, hi.Y, 0.25);
    M->Edit->AddFlowline({x, y, lo.Z - 10}, {x, y, hi.Z + 10});
    M->Display->SetShowStations(true);
    M->Display->SetShowButtocks(true);
    M->Display->SetShowWaterlines(true);
    M->Display->SetShowDiagonals(true);
    M->Display->SetShowControlCurves(true);
    M->Display->SetShowFlowlines(true);
    // A diagonal hidden on the barge: its layer is left out.
    if (index == 0) M->Display->SetShowDiagonals(false);

    const int sides = M->Display->ModelView() == TMavaModelView::MvBoth ? 2 : 1;
    std::map<std::string, int> counts;
    auto intersections = [&](const char* Layer, bool Shown, std::int32_t Count,
                             TMavaIntersection* (TTavren::*Item)(std::int32_t) const) {
      if (!Shown) return;
      for (std::int32_t i = 0; i < Count; ++i) {
        TMavaIntersection* section = ((*M).*Item)(i);
        if (!section->GetBuild()) section->CreateCurves();
        for (std::int32_t k = 0; k < section->NumberOfItems(); ++k)
          counts[DXFValidName(Layer)] += sides * ExportedPiecesOf(*section->Item(k));
      }
    };
    intersections("Stations", true, M->NumberOfStations(), &TTavren::Station);
    intersections("Buttocks", true, M->NumberOfButtocks(), &TTavren::Buttock);
    intersections("Waterlines", true, M->NumberOfWaterlines(), &TTavren::Waterline);
    intersections("Diagonals", index != 0, M->NumberOfDiagonals(), &TTavren::Diagonal);
    for (std::int32_t i = 0; i < S.NumberOfControlCurves(); ++i) {
      TMavaSubdivisionControlCurve* c = S.GetControlCurve(i);
      if (!c->Build) c->Rebuild();
      if (c->Curve) counts[DXFValidName("Control curves")] += sides * ExportedPiecesOf(*c->Curve);
    }
    for (std::int32_t i = 0; i < M->NumberOfFlowlines(); ++i) {
      auto* f = static_cast<TMavaFlowline*>(M->Flowline(i));
      if (!f->GetBuild()) f->Rebuild();
      if (f->Curve) counts[DXFValidName("Flowlines")] += sides * ExportedPiecesOf(*f->Curve);
    }
    EXPECT_GT(counts[DXFValidName("Control curves")], 0) << example.Name;
    std::erase_if(counts, [](const auto& Item) { return Item.second == 0; });

    TFileDialogRecorder fileDialogs;
    TDialogRecorder dialogs;
    // R14, R13 and R12 in turn.
    const std::string name = dir.filePath(QString("%1-counts.dxf").arg(example.Name)).toStdString();
    fileDialogs.Accept(name, 1 + index % 3);
    M->Edit->ExportDXF3DCurves();
    EXPECT_EQ(dialogs.Count(), 0u) << example.Name;
    files << QString::fromStdString(name);
    expected.push_back(std::move(counts));
  }
  // ezdxf counts the entities of each layer but the crease edges'.
  const std::string script =
      "import sys, ezdxf, collections\n"
      "for name in sys.argv[1:]:\n"
      "    counts = collections.Counter(e.dxf.layer for e in ezdxf.readfile(name).modelspace())\n"
      "    print(' '.join('%s=%d' % (k, n) for k, n in sorted(counts.items()) if k != 'edges'))\n";
  std::string out;
  if (!RunEzdxf(script, files, out)) return;
  std::istringstream lines(out);
  for (qsizetype i = 0; i < files.size(); ++i) {
    std::string line;
    std::getline(lines, line);
    std::string want;
    for (const auto& [layer, n] : expected[static_cast<std::size_t>(i)]) want += (want.empty() ? "" : " ") + layer + "=" + std::to_string(n);
    EXPECT_EQ(line, want) << files[i].toStdString();
  }
}

TEST(DxfExports, TwoDimensionalLayoutOfTheExamples) {
  TTempXdgHome home;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList files;
  for (const TExampleModel& example : ExportExamples) {
    auto M = TTavren::Create();
    example.Build(*M);
    TFileDialogRecorder fileDialogs;
    TDialogRecorder dialogs;
    // R12, R13 and R14 in turn.
    const int filter = 3 - static_cast<int>(&example - ExportExamples) % 3;
    const std::string name = dir.filePath(QString("%1-2d.dxf").arg(example.Name)).toStdString();
    fileDialogs.Accept(name, filter);
    M->Edit->ExportDXF2DPolylines();
    auto doc = TMavaDXF2000Object::Create();
    ASSERT_TRUE(doc->LoadFromFile(name)) << example.Name;
    const std::int32_t stations = M->NumberOfStations(), waterlines = M->NumberOfWaterlines(),
                       buttocks = M->NumberOfButtocks();
    ASSERT_NE(doc->FindLayer(DXFValidName("Reference lines")), nullptr);
    EXPECT_EQ(doc->FindLayer(DXFValidName("Reference lines"))->EntityCount(), stations + buttocks) << example.Name;
    EXPECT_EQ(doc->FindLayer(DXFValidName("Center line"))->EntityCount(), stations + waterlines) << example.Name;
    EXPECT_EQ(doc->FindLayer("Text")->EntityCount(), stations + waterlines + buttocks) << example.Name;
    // Body plans side by side: the centre lines of two stations lie one
    // spacing (1.5 breadths) apart, and everything is flat.
    if (stations >= 2) {
      auto* a = static_cast<TMavaDXF2000Line*>(doc->FindLayer(DXFValidName("Center line"))->EntityAt(0));
      auto* b = static_cast<TMavaDXF2000Line*>(doc->FindLayer(DXFValidName("Center line"))->EntityAt(1));
      auto* base = static_cast<TMavaDXF2000Line*>(doc->FindLayer(DXFValidName("Reference lines"))->EntityAt(0));
      const double breadth = (base->EndPoint.X - base->StartPoint.X) / 1.06;  // margins of 2 % of 1.5 breadths
      EXPECT_NEAR(b->StartPoint.X - a->StartPoint.X, 1.5 * breadth, 1e-6 * breadth);
    }
    double highest = 0.0;
    for (std::int32_t i = 0; i < doc->Entities->Count(); ++i) {
      TMavaDXF2000Entity* e = doc->Entities->Items(i);
      if (e->DXFName() == "LINE") {
        auto* l = static_cast<TMavaDXF2000Line*>(e);
        highest = std::max({highest, std::fabs(l->StartPoint.Z), std::fabs(l->EndPoint.Z)});
      } else if (e->DXFName() == "POLYLINE") {
        for (const T3DCoordinate& v : static_cast<TMavaDXF2000Polyline*>(e)->Vertices)
          highest = std::max(highest, std::fabs(v.Z));
      }
    }
    EXPECT_EQ(highest, 0.0) << example.Name;
    files << QString::fromStdString(name);
  }
  ExpectOgrinfoReadsExports(files);
  const std::string script =
      "import sys, ezdxf\n"
      "for name in sys.argv[1:]:\n"
      "    print(len(ezdxf.readfile(name).audit().errors))\n";
  std::string out;
  if (!RunEzdxf(script, files, out)) return;
  EXPECT_EQ(out, "0\n0\n0\n");
}

}  // namespace

namespace {

constexpr double DxfBoxVolume = 8 * 3 * 2;  // the closed box of AddHalfBox, both sides
constexpr double DxfFoot = 0.304801;  // the program's foot, for every length unit it shows

}  // namespace

// The closed box shown on both sides as polyface meshes: ezdxf joins the
// meshes of the file into one and finds a closed surface whose edges all
// run both ways (the mirrored half turned with its points), every face
// looking outward and its signed volume the box's in the project's length
// unit.
TEST(DxfExports, BothHalvesOfTheSurfaceCloseOutwardInTheProjectsUnit) {
  TTempXdgHome home;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto M = TTavren::Create();
  AddHalfBox(*M, 2, true);
  M->Display->SetModelView(TMavaModelView::MvBoth);
  struct TCase {
    const char* Name;
    std::uint8_t Unit;
    double Factor;
    int Filter;
  } cases[] = {{"metres-R14", 1, 1.0, 1}, {"feet-R14", 3, 1 / DxfFoot, 1}, {"metres-R12", 1, 1.0, 3}};
  QStringList files;
  for (const TCase& c : cases) {
    TFileDialogRecorder fileDialogs;
    TDialogRecorder dialogs;
    M->ProjectUnits->Dimensions()->SetUnit(c.Unit);
    const std::string name = dir.filePath(QString("%1.dxf").arg(c.Name)).toStdString();
    fileDialogs.Accept(name, c.Filter);
    M->Edit->ExportDXFSurface();
    EXPECT_EQ(dialogs.Count(), 0u) << c.Name;
    files << QString::fromStdString(name);
  }
  const std::string script =
      "import sys, ezdxf\n"
      "from ezdxf.math import Vec3\n"
      "from ezdxf.render import MeshVertexMerger\n"
      "for name in sys.argv[1:]:\n"
      "    doc = ezdxf.readfile(name)\n"
      "    hull = MeshVertexMerger(precision=5)\n"
      "    for e in doc.modelspace().query('POLYLINE'):\n"
      "        if e.is_poly_face_mesh: hull.add_mesh(mesh=MeshVertexMerger.from_polyface(e))\n"
      "    d = hull.diagnose()\n"
      "    c = d.centroid()\n"
      "    inward = 0\n"
      "    for f in hull.faces:\n"
      "        p = [Vec3(hull.vertices[i]) for i in f]\n"
      "        n = sum((p[i].cross(p[(i + 1) % len(p)]) for i in range(len(p))), Vec3())\n"
      "        inward += n.dot(sum(p, Vec3()) / len(p) - c) <= 0\n"
      "    print(int(d.is_closed_surface), int(d.is_edge_balance_broken), '%.6f' % d.volume(), inward)\n";
  std::string out;
  if (!RunEzdxf(script, files, out)) return;
  std::istringstream lines(out);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int closed = -1, broken = -1;
    double volume = 0;
    int inward = -1;
    lines >> closed >> broken >> volume >> inward;
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(broken, 0);
    EXPECT_NEAR(volume, DxfBoxVolume * c.Factor * c.Factor * c.Factor, 1e-3 * c.Factor * c.Factor * c.Factor);
    EXPECT_EQ(inward, 0);  // the box is convex: every face looks away from its middle
  }
}

// Layer names that a DXF name cannot hold as they stand (blanks, letters
// beyond ASCII, reserved characters) can meet in one replacement, and two
// layers of the model can share a name: every layer still gets a layer of
// its own in the file, with its colour and its faces, and ezdxf finds no
// fault.
TEST(DxfExports, EveryLayerOfTheSurfaceKeepsALayerOfItsOwn) {
  TTempXdgHome home;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  const char* names[] = {"Rumpf \xC3\x84", "Rumpf \xC3\x96", "Rumpf/", "Deck", "Deck"};
  const TColor colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF};
  for (int i = 0; i < 5; ++i) {
    TMavaSubdivisionLayer* L = i == 0 ? S.GetLayer(0) : S.AddNewLayer();
    L->SetName(names[i]);
    L->SetColor(colours[i]);
    S.ActiveLayer = L;
    std::vector<TMavaSubdivisionControlPoint*> F;
    for (const T3DCoordinate& X : {T3DCoordinate{2.0 * i, 0, 0}, {2.0 * i + 1, 0, 0}, {2.0 * i + 1, 1, 0}, {2.0 * i, 1, 0}})
      F.push_back(S.AddControlPoint(X, true));
    S.AddControlFaceFromPoints(F, true, L);
  }
  S.Rebuild();
  TFileDialogRecorder fileDialogs;
  TDialogRecorder dialogs;
  const std::string name = dir.filePath("layers.dxf").toStdString();
  fileDialogs.Accept(name, 1);
  M->Edit->ExportDXFSurface();
  const std::string script =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "print(len(doc.audit().errors))\n"
      "for e in doc.modelspace().query('POLYLINE'):\n"
      "    print(e.dxf.layer, doc.layers.get(e.dxf.layer).dxf.color)\n";
  std::string out;
  if (!RunEzdxf(script, {QString::fromStdString(name)}, out)) return;
  std::istringstream lines(out);
  int errors = -1;
  lines >> errors;
  EXPECT_EQ(errors, 0) << out;
  std::set<std::string> layers;
  std::vector<int> written;
  std::string layer;
  int colour = 0;
  while (lines >> layer >> colour) layers.insert(layer), written.push_back(colour);
  EXPECT_EQ(layers.size(), 5u) << out;
  EXPECT_EQ(written, (std::vector<int>{1, 3, 5, 2, 6})) << out;  // red, green, blue, yellow, magenta
}

// The sections as the program shows them: every point of each station,
// waterline and buttock of the Wigley hull (and its mirror image, both
// sides shown) is in the 3D curve drawing as ezdxf reads it, in feet for a
// project shown in feet, and nothing else is; R14 splines give their fit
// points, R12 its stand-in polylines their vertices.
TEST(DxfExports, SectionCurvesAreWrittenAtThePointsTheProgramShows) {
  TTempXdgHome home;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto M = TTavren::Create();
  BuildWigleyHull(*M);
  M->Display->SetModelView(TMavaModelView::MvBoth);
  M->Display->SetShowStations(true);
  M->Display->SetShowButtocks(true);
  M->Display->SetShowWaterlines(true);
  M->Display->SetShowDiagonals(false);
  M->Display->SetShowControlCurves(false);
  M->Display->SetShowFlowlines(false);
  TMavaSubdivisionSurface& S = *M->Surface;
  if (!S.GetBuild()) S.Rebuild();
  T3DCoordinate lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
  S.Extents(lo, hi);
  M->Edit->AddIntersection(FiStation, M->ConvertX(lo.X + 0.35 * (hi.X - lo.X)), 0);
  M->Edit->AddIntersection(FiWaterline, M->ConvertZ(lo.Z + 0.5 * (hi.Z - lo.Z)), 0);
  M->Edit->AddIntersection(FiButtock, M->ConvertY(0.3 * hi.Y), 0);
  M->ProjectUnits->Dimensions()->SetUnit(3);  // feet
  const double f = 1 / DxfFoot;
  std::map<std::string, std::vector<T3DCoordinate>> expected;
  auto collect = [&](const char* Layer, std::vector<std::unique_ptr<TMavaIntersection>>& List) {
    ASSERT_EQ(List.size(), 1u) << Layer;
    TMavaIntersection& I = *List[0];
    if (!I.GetBuild()) I.CreateCurves();
    ASSERT_GT(I.NumberOfItems(), 0) << Layer;
    for (std::int32_t k = 0; k < I.NumberOfItems(); ++k)
      for (std::int32_t i = 0; i < I.Item(k)->GetNumberOfPoints(); ++i) {
        const T3DCoordinate p = I.Item(k)->GetPoint(i);
        expected[Layer].push_back({f * p.X, f * p.Y, f * p.Z});
        expected[Layer].push_back({f * p.X, -f * p.Y, f * p.Z});
      }
  };
  collect("Stations", M->Stations);
  collect("Waterlines", M->Waterlines);
  collect("Buttocks", M->Buttocks);
  QStringList files;
  for (int filter : {1, 3}) {
    TFileDialogRecorder fileDialogs;
    TDialogRecorder dialogs;
    const std::string name = dir.filePath(QString("sections-%1.dxf").arg(filter)).toStdString();
    fileDialogs.Accept(name, filter);
    M->Edit->ExportDXF3DCurves();
    EXPECT_EQ(dialogs.Count(), 0u);
    files << QString::fromStdString(name);
  }
  const std::string script =
      "import sys, ezdxf\n"
      "for name in sys.argv[1:]:\n"
      "    for e in ezdxf.readfile(name).modelspace():\n"
      "        t = e.dxftype()\n"
      "        if t == 'SPLINE': points = e.fit_points\n"
      "        elif t == 'LINE': points = [e.dxf.start, e.dxf.end]\n"
      "        elif t == 'POLYLINE': points = list(e.points())\n"
      "        else: points = []\n"
      "        for p in points: print(name, e.dxf.layer, '%.9f %.9f %.9f' % tuple(p))\n";
  std::string out;
  if (!RunEzdxf(script, files, out)) return;
  std::map<std::string, std::map<std::string, std::vector<T3DCoordinate>>> read;  // file, layer
  std::istringstream lines(out);
  std::string file, layer;
  T3DCoordinate p;
  while (lines >> file >> layer >> p.X >> p.Y >> p.Z) read[file][layer].push_back(p);
  auto nearest = [](const std::vector<T3DCoordinate>& List, const T3DCoordinate& P) {
    double best = 1e30;
    for (const T3DCoordinate& q : List) best = std::min(best, Distance3D(P, q));
    return best;
  };
  // The distance to the nearest segment between consecutive points of one
  // entity (a jump to the next entity is longer than any segment).
  auto nearestSegment = [](const std::vector<T3DCoordinate>& List, const T3DCoordinate& P) {
    double best = 1e30;
    for (std::size_t i = 0; i + 1 < List.size(); ++i) {
      const T3DCoordinate a = List[i], b = List[i + 1];
      const T3DCoordinate d{b.X - a.X, b.Y - a.Y, b.Z - a.Z};
      const double len2 = d.X * d.X + d.Y * d.Y + d.Z * d.Z;
      if (len2 > 1.0) continue;
      const double t =
          len2 > 0 ? std::clamp(((P.X - a.X) * d.X + (P.Y - a.Y) * d.Y + (P.Z - a.Z) * d.Z) / len2, 0.0, 1.0) : 0.0;
      best = std::min(best, Distance3D(P, {a.X + t * d.X, a.Y + t * d.Y, a.Z + t * d.Z}));
    }
    return best;
  };
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    const bool r12 = name.endsWith("-3.dxf");
    const auto& layers = read[name.toStdString()];
    for (const auto& [kind, points] : expected) {
      SCOPED_TRACE(kind);
      const auto found = layers.find(DXFValidName(kind));
      ASSERT_NE(found, layers.end());
      double worst = 0;
      if (r12) {
        // R12 has no splines: the stand-in polyline samples the spline
        // through the points; each point lies on it within its chords.
        for (const T3DCoordinate& q : points) worst = std::max(worst, nearestSegment(found->second, q));
        EXPECT_LT(worst, 1e-3 * f);
        continue;
      }
      // Points of the drawing lie on the section's points, and every point
      // of the section is in the drawing (within the 1e-5 m below which a
      // spline drops a repeated point).
      for (const T3DCoordinate& q : found->second) worst = std::max(worst, nearest(points, q));
      EXPECT_LT(worst, 1e-6 * f);
      worst = 0;
      for (const T3DCoordinate& q : points) worst = std::max(worst, nearest(found->second, q));
      EXPECT_LT(worst, 1e-5 * f);
    }
  }
}

// An empty model gives drawings that open and audit cleanly in ezdxf; a
// folder that does not exist is said once per export (the drawing's own
// save message) and gets no file.
TEST(DxfExports, EmptyModelsAndMissingFolders) {
  TTempXdgHome home;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto M = TTavren::Create();
  void (*exports[])(TTavren&) = {[](TTavren& T) { T.Edit->ExportDXFSurface(); },
                                 [](TTavren& T) { T.Edit->ExportDXF3DCurves(); },
                                 [](TTavren& T) { T.Edit->ExportDXF2DPolylines(); }};
  QStringList files;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TFileDialogRecorder fileDialogs;
    TDialogRecorder dialogs;
    const std::string name = dir.filePath(QString("empty-%1.dxf").arg(i)).toStdString();
    fileDialogs.Accept(name, 1);
    exports[i](*M);
    EXPECT_EQ(dialogs.Count(), 0u);
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(name)));
    files << QString::fromStdString(name);
    const std::string gone = dir.filePath(QString("gone/empty-%1.dxf").arg(i)).toStdString();
    fileDialogs.Accept(gone, 1);
    exports[i](*M);
    ASSERT_EQ(dialogs.Count(), 1u);
    EXPECT_NE(dialogs.Messages()[0].Text.find("Data has not been saved to file!"), std::string::npos)
        << dialogs.Messages()[0].Text;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone")));
  }
  const std::string script =
      "import sys, ezdxf\n"
      "for name in sys.argv[1:]:\n"
      "    print(len(ezdxf.readfile(name).audit().errors))\n";
  std::string out;
  if (!RunEzdxf(script, files, out)) return;
  EXPECT_EQ(out, "0\n0\n0\n");
}
