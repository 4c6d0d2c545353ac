// The marker import: an IGES file written by hand (a rational circle, a
// path, curves it must leave out), a DXF drawing written by ezdxf, and a
// marker file of our own export become markers in the project's lengths as
// one undo step; damaged files change nothing and say so once.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DxfTestSupport.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaMarker.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "support/IgesFixtures.h"
#include "support/PolylineDistance.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"

namespace {

using MarkerPoints = std::vector<T3DCoordinate>;

TMavaSpline& MarkerCurve(TTavren& M, int I) { return *static_cast<TMavaMarker*>(M.Marker(I))->Spline; }

// A full circle of radius R about C in the plane y = C.Y as a rational
// quadratic B-spline of four spans (IGES 126), in file units.
std::string Circle126(const T3DCoordinate& C, double R) {
  const double h = std::sqrt(0.5);
  const double xs[] = {1, 1, 0, -1, -1, -1, 0, 1, 1}, zs[] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
  std::string s = "126,8,2,0,0,0,0,0.,0.,0.,.25,.25,.5,.5,.75,.75,1.,1.,1.,";
  for (int i = 0; i < 9; ++i) s += i % 2 ? IgesReal(h) + "," : "1.,";
  for (int i = 0; i < 9; ++i)
    s += IgesReal(C.X + R * xs[i]) + "," + IgesReal(C.Y) + "," + IgesReal(C.Z + R * zs[i]) + ",";
  return s + "0.,1.;";
}

TIgesFixtureEntity MarkerEntity(int Type, std::string Parameters, int Form = 0, int Status = 0) {
  TIgesFixtureEntity e;
  e.Type = Type;
  e.Parameters = std::move(Parameters);
  e.Form = Form;
  e.Status = Status;
  return e;
}

// The circle, a path of three points, and what the import leaves out: a
// centre line (106 form 20) and a curve in a surface's parameter space.
std::string MarkerIgesFile(int UnitFlag, double R) {
  return IgesFile(IgesGlobal(UnitFlag),
                  {MarkerEntity(126, Circle126({1000, 0, 300}, R)),
                   MarkerEntity(106, "106,2,3,12.,24.,36.,24.,24.,0.,36.,0.,0.;", 12),
                   MarkerEntity(106, "106,1,2,0.,0.,0.,5.,5.;", 20),
                   MarkerEntity(126, "126,1,1,0,0,0,0,0.,0.,1.,1.,1.,1.,0.,0.,0.,1.,1.,0.,0.,1.;", 0, 500)});
}

struct TMarkerImportFixture : ::testing::Test {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  std::unique_ptr<TTavren> M = TTavren::Create();

  std::string Path(const std::string& Name) const { return Dir.filePath(QString::fromStdString(Name)).toStdString(); }
  void Write(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Path(Name), std::ios::binary) << Bytes;
  }
  // Imports through the command and its dialog; the markers added.
  int Import(const std::string& Name) {
    const int before = M->NumberOfMarkers();
    Files.Accept(Path(Name));
    M->Edit->ImportMarkers();
    return M->NumberOfMarkers() - before;
  }
};

using MarkerImport = TMarkerImportFixture;

TEST_F(MarkerImport, IgesCurvesInMetresAsOneUndoStep) {
  Write("lines.igs", MarkerIgesFile(2, 500));
  M->Display->SetShowMarkers(false);
  const int undo = M->NumberOfUndoObjects();
  ASSERT_EQ(Import("lines.igs"), 2);
  EXPECT_TRUE(Dialogs.Messages().empty()) << Dialogs.Messages()[0].Text;
  EXPECT_EQ(M->NumberOfUndoObjects(), undo + 1);
  EXPECT_TRUE(M->Display->ShowMarkers());
  EXPECT_TRUE(M->GetFileChanged());
  ASSERT_EQ(Files->Opened.size(), 1u);
  EXPECT_NE(Files->Opened[0].Filter.find("*.igs"), std::string::npos);
  EXPECT_EQ(M->Preferences->ImportDirectory(), Dir.path().toStdString() + "/");

  // The circle in metres: every sample on it, and the marker through them
  // within a ten-thousandth of the file's size (the path's points and the
  // circle's control square, 1.8 m across) everywhere between.
  TMavaSpline& circle = MarkerCurve(*M, 0);
  ASSERT_GE(circle.GetNumberOfPoints(), 16);
  EXPECT_LT(circle.GetNumberOfPoints(), 400);
  auto off = [](const T3DCoordinate& P) { return std::fabs(std::hypot(P.X - 1.0, P.Z - 0.3) - 0.5); };
  for (int i = 0; i < circle.GetNumberOfPoints(); ++i) {
    EXPECT_LT(off(circle.GetPoint(i)), 1e-12) << i;
    EXPECT_EQ(circle.GetPoint(i).Y, 0.0);
  }
  double worst = 0;
  for (int k = 0; k <= 2000; ++k) worst = std::max(worst, off(circle.Value(k / 2000.0)));
  EXPECT_LT(worst, 1e-4 * 1.8);

  // The path keeps its corner.
  TMavaSpline& path = MarkerCurve(*M, 1);
  ASSERT_EQ(path.GetNumberOfPoints(), 3);
  EXPECT_NEAR(path.GetPoint(0).X, 0.012, 1e-15);
  EXPECT_NEAR(path.GetPoint(0).Z, 0.036, 1e-15);
  EXPECT_TRUE(path.FGetKnuckle(1));
  EXPECT_FALSE(path.FGetKnuckle(0));

  M->Edit->Undo();
  EXPECT_EQ(M->NumberOfMarkers(), 0);
}

// An imperial project keeps feet: inches become twelfths of them, by the
// program's foot (the file's inch is a twelfth of it too).
TEST_F(MarkerImport, IgesInInchesIntoAnImperialProject) {
  M->ProjectSettings->UnitSystem = 1;
  M->ProjectUnits->ApplyProjectSystem(1);
  Write("inches.igs", MarkerIgesFile(1, 500));
  ASSERT_EQ(Import("inches.igs"), 2);
  const T3DCoordinate p = MarkerCurve(*M, 1).GetPoint(0);
  EXPECT_NEAR(p.X, 1.0, 1e-14);
  EXPECT_NEAR(p.Y, 2.0, 1e-14);
  EXPECT_NEAR(p.Z, 3.0, 1e-14);
}

// ezdxf writes a drawing in millimetres with three lines end to end, a
// spline, a circle and a bulged polyline, and gives its own flattening of
// each curve.
std::string EzdxfDrawing(const std::string& Folder, bool WithUnits) {
  const std::string script =
      "import sys, os, ezdxf\n"
      "doc = ezdxf.new('R2000')\n" +
      std::string(WithUnits ? "doc.units = ezdxf.units.MM\n" : "doc.header['$INSUNITS'] = 0\n") +
      "msp = doc.modelspace()\n"
      "for a, b in [((0, 0), (1000, 0)), ((1000, 0), (1000, 500)), ((1000, 500), (0, 800))]:\n"
      "    msp.add_line(a, b, dxfattribs={'layer': 'Chine'})\n"
      "s = msp.add_open_spline([(0, 0, 0), (1000, 2000, 0), (3000, 3000, 1000), (4000, 0, 2000)], degree=3)\n"
      "c = msp.add_circle((2000, 1000, 0), 750)\n"
      "p = msp.add_lwpolyline([(0, 0, 0, 0, 1), (2000, 0), (2000, 1000)], format='xyseb')\n"
      "doc.saveas(os.path.join(sys.argv[1], 'drawing.dxf'))\n"
      "for e in (s, c):\n"
      "    pts = list(e.flattening(0.001))\n"
      "    print(len(pts), ' '.join('%.12g %.12g %.12g' % (q[0], q[1], q[2]) for q in pts))\n"
      "pts = []\n"
      "for v in p.virtual_entities():\n"
      "    pts += list(v.flattening(0.001)) if v.dxftype() == 'ARC' else [v.dxf.start, v.dxf.end]\n"
      "print(len(pts), ' '.join('%.12g %.12g %.12g' % (q[0], q[1], q[2]) for q in pts))\n";
  std::string out;
  if (!RunEzdxf(script, {QString::fromStdString(Folder)}, out)) return {};
  return out;
}

TEST_F(MarkerImport, DxfOfEzdxfInMillimetresWithLinesJoined) {
  const std::string theirs = EzdxfDrawing(Dir.path().toStdString(), true);
  if (theirs.empty()) return;
  Dialogs.Answer(mrYes);  // merge the line segments
  ASSERT_EQ(Import("drawing.dxf"), 4);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("Merge smaller line segments"), std::string::npos);
  // The joined lines: one polyline through four corners, in metres.
  TMavaSpline& chine = MarkerCurve(*M, 3);
  ASSERT_EQ(chine.GetNumberOfPoints(), 4);
  const MarkerPoints corners = {{0, 0, 0}, {1, 0, 0}, {1, 0.5, 0}, {0, 0.8, 0}};
  MarkerPoints got;
  for (int i = 0; i < 4; ++i) got.push_back(chine.GetPoint(i));
  if (got.front().X != 0.0) std::reverse(got.begin(), got.end());
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i].X, corners[i].X, 1e-12) << i;
    EXPECT_NEAR(got[i].Y, corners[i].Y, 1e-12) << i;
  }
  // Spline, circle and polyline against ezdxf's flattening: the samples on
  // the curve, the marker within the chord tolerance of the drawing (5 m
  // across: 0.5 mm) everywhere.
  std::istringstream in(theirs);
  for (int e = 0; e < 3; ++e) {
    std::size_t n = 0;
    in >> n;
    MarkerPoints flat(n);
    for (T3DCoordinate& p : flat) {
      in >> p.X >> p.Y >> p.Z;
      p = {p.X / 1000, p.Y / 1000, p.Z / 1000};
    }
    ASSERT_TRUE(in) << e;
    TMavaSpline& curve = MarkerCurve(*M, e);
    for (int i = 0; i < curve.GetNumberOfPoints(); ++i)
      EXPECT_LT(DistanceToPolyline(curve.GetPoint(i), flat), 2e-6) << e << " " << i;
    double worst = 0;
    for (int k = 0; k <= 1000; ++k) worst = std::max(worst, DistanceToPolyline(curve.Value(k / 1000.0), flat));
    EXPECT_LT(worst, 5e-4) << e;
  }
}

TEST_F(MarkerImport, DxfWithoutUnitsAsksOnce) {
  if (EzdxfDrawing(Dir.path().toStdString(), false).empty()) return;
  // Closing the unit question imports nothing.
  const int undo = M->NumberOfUndoObjects();
  EXPECT_EQ(Import("drawing.dxf"), 0);
  EXPECT_EQ(M->NumberOfUndoObjects(), undo);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Choices.front(), "Metres");
  // Millimetres, and the lines kept apart.
  Dialogs.Choose(2);
  Dialogs.Answer(mrNo);
  ASSERT_EQ(Import("drawing.dxf"), 6);
  EXPECT_EQ(Dialogs.Count(), 3u);
  EXPECT_NEAR(MarkerCurve(*M, 0).GetPoint(1).X, 1.0, 1e-12);
  EXPECT_EQ(MarkerCurve(*M, 0).GetNumberOfPoints(), 2);
  EXPECT_EQ(M->NumberOfUndoObjects(), undo + 1);
}

// Our own marker file, exported by one model and imported by another, as
// it stands (the file names no unit).
TEST_F(MarkerImport, MarkerFileOfTheExport) {
  auto source = TTavren::Create();
  for (int m = 0; m < 2; ++m) {
    auto* marker = TTavrenBase::Create<TMavaMarker>(source.get()).release();
    source->Markers.Add(marker);
    for (int i = 0; i < 4; ++i) marker->Spline->AddWithKnuckle({1.0 * i, 0.5 * m, 0.25 * i * i}, i == 2);
  }
  Files.Accept(Path("markers.mrk"));
  source->Edit->ExportMarkers();
  ASSERT_EQ(Import("markers.mrk"), 2);
  for (int m = 0; m < 2; ++m) {
    TMavaSpline& c = MarkerCurve(*M, m);
    ASSERT_EQ(c.GetNumberOfPoints(), 4);
    EXPECT_EQ(c.GetPoint(3).Z, 2.25);
    EXPECT_EQ(c.GetPoint(1).Y, 0.5 * m);
    EXPECT_TRUE(c.FGetKnuckle(2));
  }
  EXPECT_TRUE(Dialogs.Messages().empty());
}

// Damaged or empty files: one message each, no marker, no undo step.
TEST_F(MarkerImport, DamagedFilesChangeNothing) {
  auto source = TTavren::Create();
  auto* marker = TTavrenBase::Create<TMavaMarker>(source.get()).release();
  source->Markers.Add(marker);
  for (int i = 0; i < 300; ++i) marker->Spline->Add({1.0 * i, std::sin(i), 0});
  Files.Accept(Path("whole.mrk"));
  source->Edit->ExportMarkers();
  QFile whole(QString::fromStdString(Path("whole.mrk")));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  Write("cut.mrk", bytes.left(bytes.size() / 2).toStdString());
  std::string bad = MarkerIgesFile(2, 500);
  bad[81] = 'X';  // the first character of the Global section, after the Start record
  Write("bad.igs", bad);
  Write("empty.igs", IgesFile(IgesGlobal(2), {MarkerEntity(110, "110,0.,0.,0.,1.,1.,1.;")}));
  Write("text.dxf", "this is no drawing\n");
  Write("notes.txt", "markers\n");
  const int undo = M->NumberOfUndoObjects();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cut.mrk", "cannot be"}, {"bad.igs", "Invalid parameter delimiter!"}, {"empty.igs", "holds no curve"},
      {"text.dxf", "Error loading DXF"}, {"notes.txt", "no marker, DXF or IGES file"}, {"gone.igs", "does not exist"}};
  for (const auto& [name, text] : cases) {
    const std::size_t before = Dialogs.Count();
    EXPECT_EQ(Import(name), 0) << name;
    ASSERT_EQ(Dialogs.Count(), before + 1) << name;
    EXPECT_NE(Dialogs.Messages().back().Text.find(text), std::string::npos) << name << ": " << Dialogs.Messages().back().Text;
  }
  EXPECT_EQ(M->NumberOfMarkers(), 0);
  EXPECT_EQ(M->NumberOfUndoObjects(), undo);
  EXPECT_FALSE(M->GetFileChanged());
}

// What goes wrong inside a file that still gives curves is told once after
// the import, with the count of each kind.
TEST_F(MarkerImport, ProblemsOfAReadableFileAreToldOnce) {
  std::vector<TIgesFixtureEntity> bad;
  for (int i = 0; i < 5; ++i) bad.push_back(MarkerEntity(126, "126,0,1,0,0,0,0,0.,0.,1.,1.,1.,2.,3.,0.,1.;"));
  bad.push_back(MarkerEntity(126, Circle126({0, 0, 0}, 1)));
  Write("some.igs", IgesFile(IgesGlobal(2), bad));
  EXPECT_EQ(Import("some.igs"), 1);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("1 markers were imported"), std::string::npos) << Dialogs.Messages()[0].Text;
  EXPECT_NE(Dialogs.Messages()[0].Text.find("Invalid degree. (5 times)"), std::string::npos);
}

}  // namespace
