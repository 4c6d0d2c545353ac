// Part files written from control faces and read back, the box of the hull
// below a plane and the chains of selected boundary edges.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaPartFile.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

std::vector<TMavaSubdivisionControlFace*> FacesOf(TMavaSubdivisionSurface& S, std::vector<int> Indexes) {
  std::vector<TMavaSubdivisionControlFace*> R;
  for (int i : Indexes) R.push_back(S.GetControlFace(i));
  return R;
}

// The corner coordinates of each face, in the face's order.
using TCorners = std::vector<std::vector<T3DCoordinate>>;

TCorners CornersOf(const std::vector<TMavaSubdivisionControlFace*>& Faces) {
  TCorners R;
  for (auto* F : Faces) {
    R.emplace_back();
    for (int i = 0; i < F->NumberOfPoints(); ++i) R.back().push_back(F->GetPoint(i)->GetCoordinate());
  }
  return R;
}

TCorners CornersOf(const TMavaPartFile& P) {
  TCorners R;
  for (const TMavaPartFace& F : P.Faces) {
    R.emplace_back();
    for (std::int32_t i : F.Points) R.back().push_back(P.Points[(std::size_t)i].Coordinate);
  }
  return R;
}

bool Same(const TCorners& A, const TCorners& B, double Tolerance = 0.0) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (A[i].size() != B[i].size()) return false;
    for (std::size_t k = 0; k < A[i].size(); ++k)
      if (Distance3D(A[i][k], B[i][k]) > Tolerance) return false;
  }
  return true;
}

std::string Magic(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::string S(5, '\0');
  In.read(S.data(), 5);
  return S;
}

}  // namespace

TEST(PartFile, SharedPointsAndEdgesAreWrittenOnceAndReadBack) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  // A 3 x 2 grid of quads at 0.1 m spacing; the two faces of the first
  // column share one edge and two points.
  auto P = AddQuadGrid(S, 3, 2, 0.1);
  // A curve along the bottom edge of the first column, and one that leaves it.
  auto* Along = new TMavaSubdivisionControlCurve(&S);
  for (int i : {0, 4, 8}) Along->AddControlPoint(P[(std::size_t)i]);
  S.AddControlCurve(Along);
  auto* Leaving = new TMavaSubdivisionControlCurve(&S);
  for (int i : {0, 1, 2}) Leaving->AddControlPoint(P[(std::size_t)i]);
  S.AddControlCurve(Leaving);

  // Faces 0 and 3 form the first column (points 0, 1, 4, 5, 8, 9).
  const auto Faces = FacesOf(S, {3, 0});
  TMavaPartFile Part;
  Part.FileVersion = TTavren::CurrentFileVersion;
  Part.UnitSystem = 1;
  Part.Collect(Faces);
  EXPECT_EQ(Part.Points.size(), 6u);
  EXPECT_EQ(Part.Edges.size(), 7u);
  EXPECT_EQ(Part.NumberOfLayers(), 1);
  // The curve 0-4-8 runs along the column's edges; 0-1-2 leaves it.
  ASSERT_EQ(Part.Curves.size(), 1u);
  EXPECT_EQ(Part.Curves[0].size(), 3u);

  const std::string Name = Dir.path().toStdString() + "/column.part";
  std::string Error;
  ASSERT_TRUE(Part.SaveToFile(Name, Error)) << Error;
  EXPECT_EQ(Magic(Name), "/?&@/");  // zlib at the current version
  TMavaPartFile Back;
  ASSERT_TRUE(Back.LoadFromFile(Name));
  EXPECT_EQ(Back.FileVersion, TTavren::CurrentFileVersion);
  EXPECT_EQ(Back.UnitSystem, 1);
  EXPECT_EQ(Back.Edges.size(), 7u);
  EXPECT_TRUE(Same(CornersOf(Faces), CornersOf(Back)));
  // Edges join the same coordinates as the surface's edges do.
  for (const TMavaPartEdge& E : Back.Edges) {
    const T3DCoordinate A = Back.Points[(std::size_t)E.Start].Coordinate, B = Back.Points[(std::size_t)E.End].Coordinate;
    EXPECT_NEAR(Distance3D(A, B), 0.1, 1e-12);
  }
  ASSERT_EQ(Back.NumberOfLayers(), 1);
  EXPECT_EQ(Back.Layer(0)->GetName(), S.GetLayer(0)->GetName());
}

TEST(PartFile, CurvesAreWrittenOnlyWhenTheyRunAlongWrittenEdges) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  auto P = AddQuadGrid(S, 3, 1, 1.0);  // points 0..3 on y = 0, 4..7 on y = 1
  auto* Inside = new TMavaSubdivisionControlCurve(&S);
  for (int i : {0, 1, 2}) Inside->AddControlPoint(P[(std::size_t)i]);
  S.AddControlCurve(Inside);
  auto* Leaving = new TMavaSubdivisionControlCurve(&S);
  for (int i : {1, 2, 3}) Leaving->AddControlPoint(P[(std::size_t)i]);
  S.AddControlCurve(Leaving);
  TMavaPartFile Part;
  Part.Collect(FacesOf(S, {0, 1}));
  ASSERT_EQ(Part.Curves.size(), 1u);
  ASSERT_EQ(Part.Curves[0].size(), 3u);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(Distance3D(Part.Points[(std::size_t)Part.Curves[0][(std::size_t)k]].Coordinate, P[(std::size_t)k]->GetCoordinate()),
              0.0);
}

TEST(PartFile, AnOldVersionIsWrittenWithSinglesAndLZH) {
  QTemporaryDir Dir;
  auto M = TTavren::Create();
  AddQuadGrid(*M->Surface, 1, 1, 0.1);
  TMavaPartFile Part;
  Part.FileVersion = 140;
  Part.Collect(FacesOf(*M->Surface, {0}));
  const std::string Name = Dir.path().toStdString() + "/old.part";
  std::string Error;
  ASSERT_TRUE(Part.SaveToFile(Name, Error));
  EXPECT_EQ(Magic(Name), "/#$&/");
  TMavaPartFile Back;
  ASSERT_TRUE(Back.LoadFromFile(Name));
  EXPECT_EQ(Back.FileVersion, 140);
  ASSERT_EQ(Back.Points.size(), 4u);
  bool SawSingle = false;
  for (const TMavaPartPoint& P : Back.Points) {
    EXPECT_EQ(P.Coordinate.X, static_cast<double>(static_cast<float>(P.Coordinate.X)));
    SawSingle |= P.Coordinate.X == static_cast<double>(0.1f);
  }
  EXPECT_TRUE(SawSingle);
  // The same content written at 147 is larger by the 12 extra bytes of each point.
  TMavaFileBuffer Old, New;
  Old.Version = 140;
  Old.SinglePrecision = true;
  New.Version = 147;
  Part.Save(Old);
  Part.Save(New);
  EXPECT_GT(New.Size(), Old.Size());
}

TEST(PartFile, ForeignNewerOrDamagedFilesAreRefused) {
  TDialogRecorder Quiet;
  auto M = TTavren::Create();
  AddQuadGrid(*M->Surface, 2, 1, 1.0);
  TMavaPartFile Part;
  Part.FileVersion = TTavren::CurrentFileVersion;
  Part.Collect(FacesOf(*M->Surface, {0, 1}));
  TMavaFileBuffer Good;
  Good.Version = Part.FileVersion;
  Part.Save(Good);
  const std::vector<std::uint8_t> Bytes(Good.GetBytes(), Good.GetBytes() + Good.Size());
  const auto Load = [](const std::vector<std::uint8_t>& Data) {
    TMavaFileBuffer B;
    B.SetSize((std::int64_t)Data.size());
    std::copy(Data.begin(), Data.end(), B.GetBytes());
    TMavaPartFile P;
    return P.Load(B);
  };
  EXPECT_TRUE(Load(Bytes));
  // Header text: 4-byte length, 15 characters; then the version.
  // Files of the older program carry its name.
  auto Older = Bytes;
  std::memcpy(Older.data() + 4, "Tavren", 6);
  EXPECT_TRUE(Load(Older));
  auto Foreign = Bytes;
  Foreign[4] = 'X';
  EXPECT_FALSE(Load(Foreign));
  auto Newer = Bytes;
  const std::int32_t TooNew = TTavren::CurrentFileVersion + 1;
  std::memcpy(Newer.data() + 19, &TooNew, 4);
  EXPECT_FALSE(Load(Newer));
  // Every cut is refused, never read half.
  for (std::size_t Cut = 0; Cut + 1 < Bytes.size(); Cut += 7)
    EXPECT_FALSE(Load(std::vector<std::uint8_t>(Bytes.begin(), Bytes.begin() + (std::ptrdiff_t)Cut))) << Cut;
  // The last face's layer index names no layer.
  auto BadLayer = Bytes;
  const std::int32_t Nine = 9;
  std::memcpy(BadLayer.data() + BadLayer.size() - 8, &Nine, 4);
  EXPECT_FALSE(Load(BadLayer));
}

// What a hull cannot hold is damage in a part file as in a model: the
// counts and indexes are all right, the elements are not.
TEST(PartFile, DegenerateEdgesFacesAndCurvesAreRefused) {
  auto M = TTavren::Create();
  auto P = AddQuadGrid(*M->Surface, 2, 1, 1.0);
  auto* Curve = new TMavaSubdivisionControlCurve(M->Surface.get());
  for (int i : {0, 1, 2}) Curve->AddControlPoint(P[(std::size_t)i]);
  M->Surface->AddControlCurve(Curve);
  const std::pair<const char*, std::function<void(TMavaPartFile&)>> Cases[] = {
      {"as collected", [](TMavaPartFile&) {}},
      {"edge from a point to itself", [](TMavaPartFile& F) { F.Edges[1].End = F.Edges[1].Start; }},
      {"face of two points", [](TMavaPartFile& F) { F.Faces[1].Points.resize(2); }},
      {"face of no points", [](TMavaPartFile& F) { F.Faces[0].Points.clear(); }},
      {"face with a point twice in a row", [](TMavaPartFile& F) { F.Faces[0].Points[1] = F.Faces[0].Points[0]; }},
      {"face that comes back to a point",
       [](TMavaPartFile& F) { F.Faces[1].Points.push_back(F.Faces[1].Points[1]); }},
      {"curve of no points", [](TMavaPartFile& F) { F.Curves.emplace_back(); }},
  };
  for (const auto& [Name, Damage] : Cases) {
    SCOPED_TRACE(Name);
    TMavaPartFile Part;
    Part.FileVersion = TTavren::CurrentFileVersion;
    Part.Collect(FacesOf(*M->Surface, {0, 1}));
    ASSERT_EQ(Part.Curves.size(), 1u);
    Damage(Part);
    TMavaFileBuffer B;
    B.Version = Part.FileVersion;
    Part.Save(B);
    B.Rewind();
    B.ShowReadError = false;
    TMavaPartFile Back;
    const bool Sound = std::string(Name) == "as collected";
    EXPECT_EQ(Back.Load(B), Sound);
    EXPECT_EQ(B.ReadError, !Sound);
    EXPECT_EQ(Back.Faces.size(), Sound ? 2u : 0u);
  }
}

TEST(PartFile, ExportAsksWithTheFinalName) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  const std::string Folder = Dir.path().toStdString();
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  auto M = TTavren::Create();
  M->SetFilename(Folder + "/hull.ovm");
  AddQuadGrid(*M->Surface, 1, 1, 1.0);
  const auto Faces = FacesOf(*M->Surface, {0});
  EXPECT_FALSE(M->ExportPart({}));
  EXPECT_TRUE(Files->Saved.empty());

  Files.Accept(Folder + "/hull.part");
  ASSERT_TRUE(M->ExportPart(Faces));
  ASSERT_EQ(Files->Saved.size(), 1u);
  EXPECT_EQ(Files->Saved[0].FileName, "hull.part");
  EXPECT_EQ(Files->Saved[0].Filter, "Orlavo geometry part (*.Part)|*.part");
  EXPECT_EQ(M->Preferences->ExportDirectory(), Folder + "/");
  const auto Written = std::filesystem::file_size(Folder + "/hull.part");

  // "hull.txt" becomes hull.part, which exists: asked, and No writes nothing.
  M->Surface->GetControlPoint(0)->SetCoordinate({0, 0, 5});
  Files.Accept(Folder + "/hull.txt");
  Dialogs.Answer(mrNo);
  EXPECT_FALSE(M->ExportPart(Faces));
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(std::filesystem::file_size(Folder + "/hull.part"), Written);
  EXPECT_FALSE(std::filesystem::exists(Folder + "/hull.txt"));
  TMavaPartFile Back;
  ASSERT_TRUE(Back.LoadFromFile(Folder + "/hull.part"));
  for (const TMavaPartPoint& P : Back.Points) EXPECT_EQ(P.Coordinate.Z, 0.0);
}

TEST(SurfaceQueries, BoxBelowAPlane) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  // A symmetric layer modelled on starboard only, rising with y.
  AddQuadGrid(S, 2, 2, 0.5, 0.0, 0.0, [](double, double y) { return y; });
  S.GetLayer(0)->SetSymmetric(true);
  T3DCoordinate Min, Max;
  M->ExtentsBelowPlane({0, 0, 1, -0.5}, Min, Max);
  EXPECT_NEAR(Max.Z, 0.5, 1e-12);  // the crossings lie on the plane
  EXPECT_GE(Min.Z, 0.0);
  EXPECT_EQ(Min.Y, -Max.Y);         // the mirrored half counts
  EXPECT_LE(Max.Y, 0.5 + 1e-12);     // nothing above the plane (z = y on this hull)

  // A plane below the whole hull.
  M->ExtentsBelowPlane({0, 0, 1, 10}, Min, Max);
  EXPECT_EQ(Min.X, 0);
  EXPECT_EQ(Max.Z, 1);
  EXPECT_EQ(Max.X, 1);

  // A layer outside the hydrostatics adds nothing.
  TMavaSubdivisionLayer* Deck = S.AddNewLayer();
  Deck->SetUseInHydrostatics(false);
  AddFaceAt(S, {{5, 0, -3}, {6, 0, -3}, {6, 1, -3}}, Deck);
  T3DCoordinate Min2, Max2;
  M->ExtentsBelowPlane({0, 0, 1, -0.5}, Min2, Max2);
  EXPECT_LT(Max2.X, 5.0);
  EXPECT_GT(Min2.Z, -3.0);
}

TEST(SurfaceQueries, SelectedBoundaryEdgesBecomeChains) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  auto P = AddQuadGrid(S, 2, 1, 1.0);  // bottom boundary 0-1-2, middle edge 1-4 interior
  std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>> Chains;
  // One selected boundary edge, or one boundary edge and an interior one: nothing.
  S.ControlEdgeExists(P[0], P[1])->SetSelected(true);
  M->SelectedBoundaryEdges(Chains);
  EXPECT_TRUE(Chains.empty());
  S.ControlEdgeExists(P[1], P[4])->SetSelected(true);
  M->SelectedBoundaryEdges(Chains);
  EXPECT_TRUE(Chains.empty());
  // Two boundary edges that meet: one chain of three points.
  S.ControlEdgeExists(P[1], P[2])->SetSelected(true);
  M->SelectedBoundaryEdges(Chains);
  ASSERT_EQ(Chains.size(), 1u);
  EXPECT_EQ(Chains[0]->Count(), 3);
}
