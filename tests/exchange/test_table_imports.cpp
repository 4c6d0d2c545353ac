// The surface fitted through curves and the offsets-table import: closed-form
// surfaces sampled into curves and fitted back, the box's table against its
// closed form, the example models' tables read back, the undo step, and
// damaged files refused without a trace in the model or its undo list.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/MavaOffsetsReader.h"
#include "exchange/MavaSurfaceFit.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/MavaMarker.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"
#include "support/TestFolders.h"

namespace {

using TTabCurves = std::vector<std::vector<T3DCoordinate>>;

// A point-list text in metres, written here.
std::string TabPointList(const TTabCurves& Curves) {
  std::ostringstream out;
  out.precision(17);
  out << "0\n";
  for (const auto& C : Curves) {
    for (const T3DCoordinate& P : C) out << P.X << ' ' << P.Y << ' ' << P.Z << '\n';
    out << '\n';
  }
  return out.str();
}

std::vector<T3DCoordinate> TabMarkerPoints(TTavren& M, std::int32_t Index) {
  TMavaSpline& S = *static_cast<TMavaMarker*>(M.Marker(Index))->Spline;
  std::vector<T3DCoordinate> out;
  for (std::int32_t i = 0; i < S.GetNumberOfPoints(); ++i) out.push_back(S.GetPoint(i));
  return out;
}

// The limit of a uniform cubic B-spline net whose ends are kept (the end
// rows and columns interpolate): the (1, 4, 1) / 6 stencil along the rows,
// then along the columns. Written here apart from the program's solver.
TMavaFitGrid TabLimit(const TMavaFitGrid& Net) {
  TMavaFitGrid A = Net, B = Net;
  auto Mix = [](const T3DCoordinate& P, const T3DCoordinate& Q, const T3DCoordinate& R) {
    return T3DCoordinate{(P.X + 4 * Q.X + R.X) / 6, (P.Y + 4 * Q.Y + R.Y) / 6, (P.Z + 4 * Q.Z + R.Z) / 6};
  };
  for (std::int32_t r = 0; r < Net.Rows; ++r)
    for (std::int32_t k = 1; k + 1 < Net.Columns; ++k) A.At(r, k) = Mix(Net.At(r, k - 1), Net.At(r, k), Net.At(r, k + 1));
  B = A;
  for (std::int32_t r = 1; r + 1 < Net.Rows; ++r)
    for (std::int32_t k = 0; k < Net.Columns; ++k) B.At(r, k) = Mix(A.At(r - 1, k), A.At(r, k), A.At(r + 1, k));
  return B;
}

struct TTableImportFixture : ::testing::Test {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  std::unique_ptr<TTavren> M = TTavren::Create();
  int Opened = 0;

  TTableImportFixture() {
    AddHalfBox(*M, 1, false);
    M->SetFilename(Path("box barge.ovm"));
    M->SetFileChanged(false);
    M->ProjectSettings->MainParticularsSet = true;
    M->OnAfterOpenFile = [this](TTavren*) { ++Opened; };
  }
  std::string Path(const std::string& Name) const { return Dir.filePath(QString::fromStdString(Name)).toStdString(); }
  bool SaidSince(std::size_t From, const std::string& Part) const {
    for (std::size_t i = From; i < Dialogs.Count(); ++i)
      if (Dialogs.Messages()[i].Text.find(Part) != std::string::npos) return true;
    return false;
  }
  // The import replaces the model with one undo step that brings it back
  // exactly, under its name and modified flag.
  void ExpectOneUndoStep(const std::function<void()>& Import) {
    const auto before = ModelFileBytes(*M);
    const int steps = M->NumberOfUndoObjects();
    Import();
    EXPECT_EQ(M->NumberOfUndoObjects(), steps + 1);
    EXPECT_EQ(Opened, 1);
    M->Edit->Undo();
    EXPECT_EQ(ModelFileBytes(*M), before);
    EXPECT_EQ(M->GetFilename(), Path("box barge.ovm"));
    EXPECT_FALSE(M->GetFileChanged());
  }
};

using TableImports = TTableImportFixture;

// The model's control points as a grid in the order the fit made them.
TMavaFitGrid TabNet(TTavren& M, std::int32_t Rows, std::int32_t Columns) {
  TMavaFitGrid G;
  G.Rows = Rows;
  G.Columns = Columns;
  for (std::int32_t i = 0; i < M.Surface->NumberOfControlPoints(); ++i)
    G.Points.push_back(M.Surface->GetControlPoint(i)->GetCoordinate());
  return G;
}

}  // namespace

// The tridiagonal solve against the equations themselves and against the
// dense inverse, for short and long systems.
TEST(SurfaceFit, TheTridiagonalSolveMeetsEveryEquation) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-10, 10);
  for (std::int32_t n : {2, 3, 4, 9, 200}) {
    SCOPED_TRACE(n);
    TMavaFitGrid data;
    data.Rows = 3;
    data.Columns = n;
    for (std::int32_t i = 0; i < 3 * n; ++i) data.Points.push_back({value(random), value(random), value(random)});
    std::vector<T3DCoordinate> line(data.Points.begin(), data.Points.begin() + n);
    for (T3DCoordinate& P : line) P.Y = std::fabs(P.Y) + 20;  // no clamping of y here
    std::vector<T3DCoordinate> x = line;
    SolveEndInterpolation(x);
    ASSERT_EQ(x.size(), (std::size_t)n);
    for (std::int32_t i = 0; i < n; ++i) {
      const T3DCoordinate& d = line[(std::size_t)i];
      T3DCoordinate lhs = x[(std::size_t)i];
      if (i > 0 && i + 1 < n) {
        const T3DCoordinate &p = x[(std::size_t)i - 1], &q = x[(std::size_t)i], &r = x[(std::size_t)i + 1];
        lhs = {(p.X + 4 * q.X + r.X) / 6, (p.Y + 4 * q.Y + r.Y) / 6, (p.Z + 4 * q.Z + r.Z) / 6};
      }
      EXPECT_NEAR(lhs.X, d.X, 1e-12);
      EXPECT_NEAR(lhs.Y, d.Y, 1e-12);
      EXPECT_NEAR(lhs.Z, d.Z, 1e-12);
    }
    const TMavaFitGrid thomas = SolveNetThroughGrid(data);
    const TMavaFitGrid dense = SolveNetThroughGrid(data, TMavaFitSolver::DenseInverse);
    for (std::size_t i = 0; i < data.Points.size(); ++i) {
      EXPECT_NEAR(thomas.Points[i].X, dense.Points[i].X, 1e-10);
      EXPECT_NEAR(thomas.Points[i].Y, dense.Points[i].Y, 1e-10);
      EXPECT_NEAR(thomas.Points[i].Z, dense.Points[i].Z, 1e-10);
    }
  }
  // A value on the centre plane never yields a point on the other side.
  std::vector<T3DCoordinate> edge{{0, 1, 0}, {1, 0, 0}, {2, 1, 0}};
  SolveEndInterpolation(edge);
  EXPECT_EQ(edge[1].Y, 0.0);
}

TEST_F(TableImports, ThreeCurvesWithTheDefaultsGiveTenRowsOfThree) {
  const TTabCurves curves{{{0, 0, 0}, {0, 1, 0.5}, {0, 1.2, 1.5}},
                          {{2, 0, 0}, {2, 1.5, 0.4}, {2, 1.6, 1.6}},
                          {{4, 0, 0.2}, {4, 0.8, 0.8}, {4, 1.0, 1.7}}};
  WriteWholeFile(Path("three.txt"), TabPointList(curves));
  ExpectOneUndoStep([&] {
    Files.Accept(Path("three.txt"));
    M->Edit->ImportSurface();  // both questions cancelled: the defaults
    TMavaSubdivisionSurface& S = *M->Surface;
    ASSERT_EQ(S.NumberOfControlPoints(), 30);
    EXPECT_EQ(S.NumberOfControlFaces(), 18);
    ASSERT_EQ(Dialogs->Inputs.size(), 2u);
    EXPECT_EQ(Dialogs->Inputs[0].second, std::vector<std::string>{"Number of columns:"});
    EXPECT_EQ(Dialogs->Inputs[1].second, std::vector<std::string>{"Number of rows:"});
    // The corners of the net are the corners of the data.
    const TMavaFitGrid net = TabNet(*M, 10, 3);
    auto Same = [](const T3DCoordinate& A, const T3DCoordinate& B) { return Distance3D(A, B) < 1e-9; };
    EXPECT_TRUE(Same(net.At(0, 0), curves[0].front()));
    EXPECT_TRUE(Same(net.At(0, 2), curves[2].front()));
    EXPECT_TRUE(Same(net.At(9, 0), curves[0].back()));
    EXPECT_TRUE(Same(net.At(9, 2), curves[2].back()));
    for (const T3DCoordinate& P : net.Points) EXPECT_GE(P.Y, 0.0);
    // The curves stay as markers.
    ASSERT_EQ(M->NumberOfMarkers(), 3);
    for (int c = 0; c < 3; ++c) {
      const std::vector<T3DCoordinate> got = TabMarkerPoints(*M, c);
      ASSERT_EQ(got.size(), 3u);
      for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(Same(got[i], curves[(std::size_t)c][i]));
    }
    EXPECT_EQ(M->GetFilename(), Path("three.ovm"));
    EXPECT_EQ(M->GetPrecision(), FpMedium);
    EXPECT_TRUE(M->GetFileChanged());
  });
  // An answer of 2 columns is raised to 3, and one that is no number keeps
  // the default; 4 rows by 3 columns are 12 points and 6 faces.
  auto Back = TTavren::Create();
  Back->SetFileChanged(false);
  Dialogs->InputAnswers = {{"2"}, {" 4 "}};
  Files.Accept(Path("three.txt"));
  Back->Edit->ImportSurface();
  EXPECT_EQ(Back->Surface->NumberOfControlPoints(), 12);
  EXPECT_EQ(Back->Surface->NumberOfControlFaces(), 6);
  Dialogs->InputAnswers = {{"five"}, {"10000"}};
  Back->SetFileChanged(false);
  Files.Accept(Path("three.txt"));
  Back->Edit->ImportSurface();
  EXPECT_EQ(Back->Surface->NumberOfControlPoints(), 3 * 500);
}

// Curves sampled from closed-form hulls and fitted back, 11 curves of 13
// points each. What parts the fit from the closed form:
// - the curves and the rows across them are splines through samples, with
//   natural ends: near an end the error is about (spacing)^2 x curvature / 24,
//   for the sphere's quarter circles of 13 points (0.13 rad apart) 7e-4 of
//   the radius, inside far less (fourth order). The net's limit at its
//   nodes is checked against 1.5e-3, about twice that;
// - the hull is refined a finite number of times, and a section is a
//   polyline across the refined faces, whose chords add about
//   (edge)^2 x curvature / 8, 1.5e-4 here: the sections are checked
//   against 2e-3.
// (Measured: Wigley hull 1e-4 at the nodes and 6e-4 in the sections,
// sphere 6e-4 and 9e-4.)
TEST_F(TableImports, FittedSurfacesFollowClosedForms) {
  constexpr double L = 10, B = 1, T = 0.6;
  struct TForm {
    const char* Name;
    std::function<T3DCoordinate(double, double)> Point;  // u, v in 0..1
    std::function<double(const T3DCoordinate&)> Off;     // distance-like error
    double NodeTolerance, SectionTolerance;
  };
  const TForm forms[] = {
      {"Wigley",
       [](double u, double v) {
         const double x = L * (u - 0.5), z = T * v;
         const double xi = 2 * x / L, zeta = z / T - 1;
         return T3DCoordinate{x, B / 2 * (1 - xi * xi) * (1 - zeta * zeta), z};
       },
       [](const T3DCoordinate& P) {
         const double xi = 2 * P.X / L, zeta = P.Z / T - 1;
         return P.Y - B / 2 * (1 - xi * xi) * (1 - zeta * zeta);
       },
       1.5e-3, 2e-3},
      {"sphere",
       [](double u, double v) {
         const double x = 1.6 * (u - 0.5), r = std::sqrt(1 - x * x), a = v * std::numbers::pi / 2;
         return T3DCoordinate{x, r * std::cos(a), -r * std::sin(a)};
       },
       [](const T3DCoordinate& P) { return std::sqrt(P.X * P.X + P.Y * P.Y + P.Z * P.Z) - 1; }, 1.5e-3, 2e-3},
  };
  for (const TForm& F : forms) {
    SCOPED_TRACE(F.Name);
    TTabCurves curves(11);
    for (int c = 0; c < 11; ++c)
      for (int j = 0; j < 13; ++j) curves[(std::size_t)c].push_back(F.Point(c / 10.0, j / 12.0));
    const std::string file = Path(std::string(F.Name) + ".txt");
    WriteWholeFile(file, TabPointList(curves));
    auto H = TTavren::Create();
    Dialogs->InputAnswers = {{"11"}, {"13"}};
    Files.Accept(file);
    H->Edit->ImportSurface();
    ASSERT_EQ(H->Surface->NumberOfControlPoints(), 11 * 13);
    // The net's limit at its nodes lies on the closed form.
    const TMavaFitGrid limit = TabLimit(TabNet(*H, 13, 11));
    double worst = 0;
    for (const T3DCoordinate& P : limit.Points) worst = std::max(worst, std::fabs(F.Off(P)));
    EXPECT_LT(worst, F.NodeTolerance);
    // Sections of the refined hull between the curves.
    for (double u : {0.27, 0.53, 0.81}) {
      const double at = F.Point(u, 0).X;
      TMavaIntersection* St = H->Edit->AddIntersection(FiStation, H->ConvertX(at), 0);
      ASSERT_NE(St, nullptr);
      double off = 0;
      std::int32_t points = 0;
      for (std::int32_t i = 0; i < St->NumberOfItems(); ++i) {
        TMavaSpline& C = *St->Item(i);
        for (std::int32_t k = 0; k < C.GetNumberOfPoints(); ++k, ++points) off = std::max(off, std::fabs(F.Off(C.GetPoint(k))));
      }
      EXPECT_GT(points, 10);
      EXPECT_LT(off, F.SectionTolerance) << "station at " << at;
    }
  }
}

// Curve files that cannot give a surface: a message, and the model, its
// name and its undo list stay as they were.
TEST_F(TableImports, RefusedCurveFilesChangeNothing) {
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Message;
  } cases[] = {
      {"one curve.txt", "0\n0 0 0\n1 0 0\n2 0 0\n", "fewer than two curves"},
      {"letters.txt", "0\n0 0 0\n1 O 0\n\n0 1 1\n1 1 1\n", "Error in line 3"},
      {"cut short.txt", "0\n0 0 0\n1 0 0\n\n0 1 1\n1 1", "fewer than two curves"},
      {"empty.txt", "", "fewer than two curves"},
      {"missing.txt", "-", "Unable to open file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Path(c.Name);
    if (c.Bytes != "-") WriteWholeFile(file, c.Bytes);
    const auto before = ModelFileBytes(*M);
    const std::size_t told = Dialogs.Count();
    Files.Accept(file);
    M->Edit->ImportSurface();
    EXPECT_EQ(ModelFileBytes(*M), before);
    EXPECT_EQ(M->NumberOfUndoObjects(), 0);
    EXPECT_EQ(M->GetFilename(), Path("box barge.ovm"));
    EXPECT_EQ(Opened, 0);
    EXPECT_TRUE(SaidSince(told, c.Message)) << (Dialogs.Count() ? Dialogs.Messages().back().Text : "");
  }
}

// The box barge's table: its values are the box's closed form, and the hull
// imported from it has the table's grid as markers, its main particulars,
// the inner stations and waterlines, and one undo step.
TEST_F(TableImports, TheBoxTableReadsIntoItsGrid) {
  constexpr double L = 8, HalfB = 1.5, D = 2;
  auto Box = TTavren::Create();
  AddHalfBox(*Box, 2, true);
  Box->ProjectSettings->SetLength(L);
  Box->ProjectSettings->SetBeam(2 * HalfB);
  Box->ProjectSettings->SetDraft(1.0);
  for (double x : {2.0, 4.0, 6.0}) Box->Edit->AddIntersection(FiStation, Box->ConvertX(x), 0);
  for (double z : {0.5, 1.0, 1.5}) Box->Edit->AddIntersection(FiWaterline, Box->ConvertZ(z), 0);
  for (char separator : {'.', ','}) {
    SCOPED_TRACE(separator);
    const char old = GetDecimalSeparator();
    SetDecimalSeparator(separator);
    Files.Accept(Path("box offsets.txt"));
    Box->Edit->ExportOffsets();
    SetDecimalSeparator(old);
    TMavaOffsetsTable T;
    std::int32_t line = -1;
    ASSERT_TRUE(ReadOffsetsTable(ReadWholeFile(Path("box offsets.txt")), T, line)) << line;
    EXPECT_NEAR(T.Length, L, 1e-9);
    EXPECT_NEAR(T.Beam, 2 * HalfB, 1e-9);
    ASSERT_EQ(T.Heights, (std::vector<double>{0.5, 1.0, 1.5}));
    ASSERT_EQ(T.Stations.size(), 3u);
    for (std::size_t s = 0; s < 3; ++s) {
      EXPECT_EQ(T.Stations[s].X, 2.0 + 2 * s);
      EXPECT_EQ(T.Stations[s].HalfBreadths, (std::vector<double>{HalfB, HalfB, HalfB}));
      EXPECT_EQ(T.Stations[s].DeckHeight, D);
    }

    auto CheckImported = [&](TTavren& H) {
      EXPECT_NEAR(H.ProjectSettings->LengthBetweenPerpendiculars(), L, 1e-9);
      EXPECT_NEAR(H.ProjectSettings->Beam(), 2 * HalfB, 1e-9);
      EXPECT_NEAR(H.ProjectSettings->Draft(), 1.0, 1e-9);
      // Three waterlines and three stations: the first and last are not added.
      ASSERT_EQ(H.NumberOfWaterlines(), 1);
      ASSERT_EQ(H.NumberOfStations(), 1);
      EXPECT_NEAR(H.Waterlines[0]->Plane().D, -1.0, 1e-9);
      EXPECT_NEAR(H.Stations[0]->Plane().D, -4.0, 1e-9);
      EXPECT_TRUE(H.Display->ShowMarkers());
      // Rows of the three waterline points and the deck point last; the aft
      // contour at x = 0 takes the first station's waterline points there.
      ASSERT_EQ(H.NumberOfMarkers(), 3 + 4);
      for (int s = 0; s < 3; ++s) {
        const double x = 2.0 + 2 * s;
        const double wx = s == 0 ? 0.0 : x;
        const std::vector<T3DCoordinate> want{{wx, HalfB, 0.5}, {wx, HalfB, 1.0}, {wx, HalfB, 1.5}, {x, 0, D}};
        const std::vector<T3DCoordinate> got = TabMarkerPoints(H, s);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) EXPECT_LT(Distance3D(got[k], want[k]), 1e-9) << s << " " << k;
      }
      // The deck column lies in the centre plane: one point of it is left.
      EXPECT_EQ(TabMarkerPoints(H, 6).size(), 1u);
      EXPECT_EQ(H.Surface->NumberOfControlFaces(), 2 * 3);
    };
    if (separator == '.') {
      ExpectOneUndoStep([&] {
        Files.Accept(Path("box offsets.txt"));
        M->Edit->ImportOffsets();
        EXPECT_EQ(M->GetFilename(), Path("box offsets.ovm"));
        CheckImported(*M);
      });
    } else {
      auto H = TTavren::Create();
      Files.Accept(Path("box offsets.txt"));
      H->Edit->ImportOffsets();
      CheckImported(*H);
    }
  }
}

// A hand-typed table with the flat of bottom, rows over two lines, a flag
// of 2 (off), and a station on the centre plane: the quadrilateral with
// three corners there becomes a triangle once the one in the plane goes.
TEST_F(TableImports, FlatOfBottomAndCentrePlaneFaces) {
  WriteWholeFile(Path("typed.txt"),
               "2 // waterlines\n3\n0\n2 // not 1: no keel contour\n0\n0\n1\n12\n2\n0,5\n"
               "0,5 1\n"
               "0 0 0\n  0 0\n"  // station on the centre plane: x, 2 half-breadths, flat height and half-breadth
               "5 1 1 0 0\n"
               "10 1 1 0 0,5\n");
  Files.Accept(Path("typed.txt"));
  M->Edit->ImportOffsets();
  ASSERT_EQ(Dialogs.Count(), 0u) << Dialogs.Messages().back().Text;
  ASSERT_EQ(M->NumberOfMarkers(), 3 + 3);
  // The flat of bottom first in each row.
  const std::vector<T3DCoordinate> row2 = TabMarkerPoints(*M, 2);
  ASSERT_EQ(row2.size(), 3u);
  EXPECT_LT(Distance3D(row2[0], {10, 0.5, 0}), 1e-9);
  // The first row lies in the centre plane: one point is left of it.
  EXPECT_EQ(TabMarkerPoints(*M, 0).size(), 1u);
  // Cells between stations 1 and 2 are quads; of the cell at station 0 with
  // three corners in the centre plane only the triangle outside remains;
  // the cell with all four there goes.
  std::int32_t triangles = 0, quads = 0;
  for (std::int32_t i = 0; i < M->Surface->NumberOfControlFaces(); ++i) {
    const std::int32_t n = M->Surface->GetControlFace(i)->NumberOfPoints();
    triangles += n == 3;
    quads += n == 4;
    bool inPlane = true;
    for (std::int32_t j = 0; j < n; ++j) inPlane = inPlane && std::fabs(M->Surface->GetControlFace(i)->GetPoint(j)->GetCoordinate().Y) < 1e-4;
    EXPECT_FALSE(inPlane);
  }
  EXPECT_EQ(triangles, 1);
  EXPECT_EQ(quads, 3);
}

// The example models' tables: the export's text reads back (every value as
// a plain parser of this test reads it), our writer's text reads back to the
// same table, and the import builds the hull.
TEST_F(TableImports, ExampleModelsTablesReadBack) {
  for (const char* example : {"box_barge.ovm", "hard_chine_workboat.ovm", "wigley_hull.ovm"}) {
    SCOPED_TRACE(example);
    const std::string source = Path(example);
    ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/" + example, QString::fromStdString(source)));
    auto E = TTavren::Create();
    ASSERT_TRUE(E->Edit->LoadFile(source, false, false));
    // Seven stations and five waterlines inside the hull.
    T3DCoordinate lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    E->Edit->RequestHullExtents(lo, hi);
    for (int i = 0; i < 7; ++i)
      ASSERT_NE(E->Edit->AddIntersection(FiStation, E->ConvertX(lo.X + (hi.X - lo.X) * (i + 0.5) / 7), 0), nullptr);
    for (int i = 0; i < 5; ++i)
      ASSERT_NE(E->Edit->AddIntersection(FiWaterline, E->ConvertZ(lo.Z + (hi.Z - lo.Z) * (i + 0.5) / 5), 0), nullptr);
    Files.Accept(Path("example offsets.txt"));
    E->Edit->ExportOffsets();
    const std::string text = ReadWholeFile(Path("example offsets.txt"));
    TMavaOffsetsTable T;
    std::int32_t line = -1;
    ASSERT_TRUE(ReadOffsetsTable(text, T, line)) << line;
    // Every number of the text, in order, as a stream reads it.
    std::vector<double> all, want;
    {
      std::istringstream lines(text);
      std::string l;
      int n = 0;
      while (std::getline(lines, l)) {
        ++n;
        if (n <= 10) l = l.substr(0, l.find("//"));
        std::istringstream in(l);
        double v;
        while (in >> v) all.push_back(v);
      }
    }
    for (int h = 0; h < 7; ++h) want.push_back(h == 0 ? T.Waterlines() : h == 1 ? (double)T.Stations.size() : h == 6 ? 0 : 1);
    for (double v : {T.Length, T.Beam, T.Draft}) want.push_back(v);
    for (double v : T.Heights) want.push_back(v);
    for (double v : T.AftContourX) want.push_back(v);
    for (const TMavaOffsetsStation& St : T.Stations) {
      want.push_back(St.X);
      for (double y : St.HalfBreadths) want.push_back(y);
      for (double v : {St.DeckHeight, St.DeckHalfBreadth, St.KeelHeight}) want.push_back(v);
    }
    for (double v : T.ForwardContourX) want.push_back(v);
    EXPECT_EQ(all, want);
    TMavaOffsetsTable again;
    ASSERT_TRUE(ReadOffsetsTable(WriteOffsetsTable(T), again, line));
    EXPECT_EQ(WriteOffsetsTable(again), WriteOffsetsTable(T));

    auto H = TTavren::Create();
    Files.Accept(Path("example offsets.txt"));
    H->Edit->ImportOffsets();
    EXPECT_GT(H->Surface->NumberOfControlFaces(), 0);
    EXPECT_EQ(H->NumberOfMarkers(), (std::int32_t)T.Stations.size() + T.PointsPerStation());
    EXPECT_EQ(H->NumberOfStations(), (std::int32_t)T.Stations.size() - 2);
    EXPECT_NEAR(H->ProjectSettings->LengthBetweenPerpendiculars(), T.Length, 1e-9);
    // The box's flat sides survive the subdivision, so a second export of
    // the imported box gives the same half-breadths at every station it
    // still cuts (the last station lies on the imported hull's end). The
    // curved hulls' tables are their control nets, inside which the
    // subdivided surface lies: a second export of those gives smaller
    // values, and is not compared.
    if (std::string(example) == "box_barge.ovm") {
      for (const TMavaOffsetsStation& St : T.Stations) H->Edit->AddIntersection(FiStation, St.X, 0);
      for (double h : T.Heights) H->Edit->AddIntersection(FiWaterline, h, 0);
      Files.Accept(Path("again.txt"));
      H->Edit->ExportOffsets();
      TMavaOffsetsTable second;
      ASSERT_TRUE(ReadOffsetsTable(ReadWholeFile(Path("again.txt")), second, line)) << line;
      EXPECT_EQ(second.Heights, T.Heights);
      ASSERT_EQ(second.Stations.size() + 1, T.Stations.size());
      for (std::size_t t = 0; t < second.Stations.size(); ++t) {
        EXPECT_EQ(second.Stations[t].X, T.Stations[t].X);
        EXPECT_EQ(second.Stations[t].HalfBreadths, T.Stations[t].HalfBreadths);
      }
    }
  }
}

// Damaged tables: "invalid offsets file, line N" names the line, and the
// model, its name and its undo list stay as they were.
TEST_F(TableImports, DamagedTablesChangeNothing) {
  const std::string head = "2\n2\n0\n0\n0\n0\n0\n10\n2\n1\n";
  const struct {
    const char* Name;
    std::string Bytes;
    int Line;
  } cases[] = {
      {"huge waterlines.txt", "2000000000 // waterlines\n2\n0\n0\n0\n0\n0\n10\n2\n1\n0 1\n", 1},
      {"huge stations.txt", "2\n999999999\n0\n0\n0\n0\n0\n10\n2\n1\n0 1\n0 1 1\n10 1 1\n", 2},
      {"one station.txt", "2\n1\n0\n0\n0\n0\n0\n10\n2\n1\n0 1\n0 1 1\n", 2},
      {"letters.txt", head + "0 1\n0 1 1\n10 one 1\n", 13},
      {"cut short.txt", head + "0 1\n0 1 1\n10 1", 13},
      {"no header.txt", "waterlines 2\n", 1},
      {"infinite.txt", head + "0 1\n0 1 inf\n10 1 1\n", 12},
      {"too large.txt", head + "0 1\n0 1 1e300\n10 1 1\n", 12},
      {"empty.txt", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Path(c.Name);
    WriteWholeFile(file, c.Bytes);
    const auto before = ModelFileBytes(*M);
    const std::size_t told = Dialogs.Count();
    Files.Accept(file);
    M->Edit->ImportOffsets();
    EXPECT_EQ(ModelFileBytes(*M), before);
    EXPECT_EQ(M->NumberOfUndoObjects(), 0);
    EXPECT_EQ(M->GetFilename(), Path("box barge.ovm"));
    EXPECT_EQ(Opened, 0);
    EXPECT_TRUE(SaidSince(told, "invalid offsets file, line " + std::to_string(c.Line)))
        << (Dialogs.Count() > told ? Dialogs.Messages().back().Text : "no message");
  }
  // The same table whole reads.
  TMavaOffsetsTable T;
  std::int32_t line = -1;
  EXPECT_TRUE(ReadOffsetsTable(head + "0 1\n0 1 1\n10 1 1\n", T, line)) << line;
}
