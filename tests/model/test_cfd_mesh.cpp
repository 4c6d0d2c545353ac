// CFD meshes: the structured grid cut from the hull, its record at the
// version gates, damaged counts, and the layers it keeps.
//
// The hull of the grid tests is a flat plate with creased borders: its
// refined surface is the plate itself, so every station cut is a straight
// line and the samples of the grid have closed-form positions.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "geometry/MavaPolyMesh.h"
#include "model/MavaCFDHull.h"
#include "model/MavaCFDMesh.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingViewports.h"
#include "surface/MavaPolyMeshFromSurface.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// A plate rising from (y, z) = (0.1, 0) to (1.1, 1) over x = -1 .. 2, all
// its borders creased so that the refined plate keeps its straight edges.
void AddSlopedPlate(TTavren& M, TMavaSubdivisionLayer* Layer = nullptr, double Y0 = 0.1, double X1 = 2.0) {
  TMavaSubdivisionControlFace* F =
      AddFaceAt(*M.Surface, {{-1, Y0, 0}, {X1, Y0, 0}, {X1, Y0 + 1, 1}, {-1, Y0 + 1, 1}}, Layer);
  for (std::int32_t i = 0; i < M.Surface->NumberOfControlEdges(); ++i) M.Surface->GetControlEdge(i)->SetCrease(true);
  for (std::int32_t i = 0; i < F->NumberOfPoints(); ++i)
    static_cast<TMavaSubdivisionControlPoint*>(F->GetPoint(i))->VertexType = SvCorner;
  M.Surface->SetBuild(false);
}

TMavaCFDMesh* AddMesh(TTavren& M) {
  auto* Mesh = TTavrenBase::Create<TMavaCFDMesh>(&M).release();
  M.CFDMeshes.Add(Mesh);
  return Mesh;
}

// Sections from the keel round to the sheer, the beam closing towards both
// ends, the keel rising towards them and both ends raked: a hull that every
// kind of cut and trim crosses obliquely (10 long, 4.1 wide, 1.5 deep).
void AddRoundHalfHull(TMavaSubdivisionSurface& S, int Nx = 12, int Ny = 6) {
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (int i = 0; i <= Nx; ++i) {
    const double x = 10.0 * i / Nx, u = x / 5.0 - 1.0, b = 2.0 * (1.0 - u * u * u * u) + 0.05;
    for (int j = 0; j <= Ny; ++j) {
      const double phi = 0.5 * M_PI * j / Ny, s = static_cast<double>(j) / Ny;
      P.push_back(S.AddControlPoint(
          {x * (1.0 - 0.03 * s) + 0.15 * s, b * std::sin(phi), 0.2 * u * u + 1.5 * (1.0 - std::cos(phi))}, false));
    }
  }
  for (int i = 1; i <= Nx; ++i)
    for (int j = 1; j <= Ny; ++j)
      S.AddControlFaceFromPoints({P[(std::size_t)((i - 1) * (Ny + 1) + j - 1)], P[(std::size_t)(i * (Ny + 1) + j - 1)],
                                  P[(std::size_t)(i * (Ny + 1) + j)], P[(std::size_t)((i - 1) * (Ny + 1) + j)]},
                                 false, nullptr);
}

// The grid as it is made from the hull copied whole into a polygon mesh and
// trimmed there: the route the flat arrays must agree with.
std::vector<std::vector<T3DCoordinate>> GridThroughPolygonMesh(TTavren& M, TMavaCFDMesh& Settings) {
  TFasterList<TMavaSubdivisionControlFace> Faces;
  for (auto& L : M.Surface->Layers)
    if (L->GetUseInHydrostatics())
      for (TMavaSubdivisionControlFace* F : L->Items) Faces.Add(F);
  std::unique_ptr<TMavaPolyMesh> Hull = TMavaPolyMesh::Create();
  CopySurfaceMesh(*Hull, false, Faces, false);
  const T3DPlane Trims[4] = {{-1, 0, 0, Settings.AftLimit}, {1, 0, 0, -Settings.ForwardLimit},
                             {0, 0, -1, Settings.LowerLimit}, {0, 0, 1, -Settings.UpperLimit}};
  for (const T3DPlane& P : Trims) {
    double Farthest = -1e300;
    for (TMavaPolyMeshPoint* Q : Hull->Points) Farthest = std::max(Farthest, DistanceToPlane(Q->Coordinate, P));
    if (Hull->NumberOfPoints() > 0 && Farthest <= 1e-5) continue;
    std::unique_ptr<TMavaPolyMesh> Part = Hull->CutByPlane(P, false);
    if (!Part) return {};
    Hull = std::move(Part);
  }
  TMavaCFDHull Flat;
  Flat.AssignMesh(*Hull);
  TMavaCFDMesh* Reference = AddMesh(M);
  Reference->Assign(Settings);
  if (Flat.NumberOfFaces() > 0) Reference->GenerateGrid(Flat);
  auto Grid = Reference->Grid();
  Reference->Delete();
  return Grid;
}

}  // namespace

TEST(CFDMesh, StationGridSamplesEachStationAtEqualLengths) {
  auto M = TTavren::Create();
  AddSlopedPlate(*M);
  TMavaCFDMesh* Mesh = AddMesh(*M);
  T3DCoordinate Min{1e9, 1e9, 1e9}, Max{-1e9, -1e9, -1e9};
  Mesh->Extents(Min, Max);
  ASSERT_TRUE(Mesh->GetBuild());

  // 21 x 11 points, 200 quadrilaterals; the default limits cut the plate at x = 0 and 1.
  ASSERT_EQ(Mesh->Mesh->NumberOfPoints(), 21 * 11);
  ASSERT_EQ(Mesh->Mesh->NumberOfFaces(), 200);
  const auto& G = Mesh->Grid();
  ASSERT_EQ(G.size(), 11u);
  for (std::size_t r = 0; r < 11; ++r)
    for (std::size_t c = 0; c < 21; ++c) {
      // Station k lies at xmin + 1e-4 + (xmax - xmin - 2e-4) k / 20, and the
      // plate's section there runs straight from (0.1, 0) up to (1.1, 1).
      const double x = 1e-4 + (1.0 - 2e-4) * c / 20.0, t = r / 10.0;
      EXPECT_NEAR(G[r][c].X, x, 1e-9) << r << "," << c;
      EXPECT_NEAR(G[r][c].Y, 0.1 + t, 1e-6) << r << "," << c;
      EXPECT_NEAR(G[r][c].Z, t, 1e-6) << r << "," << c;
    }
  EXPECT_NEAR(Min.X, 1e-4, 1e-9);
  EXPECT_NEAR(Max.X, 1 - 1e-4, 1e-9);

  // Exactly the 2 x (20 + 10) border edges are creases, each with one face.
  int Creases = 0;
  for (TMavaPolyMeshEdge* E : Mesh->Mesh->Edges) {
    EXPECT_EQ(E->Crease, E->NumberOfFaces() == 1);
    Creases += E->Crease;
  }
  EXPECT_EQ(Creases, 60);
  for (TMavaPolyMeshFace* F : Mesh->Mesh->Faces) EXPECT_EQ(F->Flag & 1, 1);
}

TEST(CFDMesh, ClosedTopAddsRowsTowardsTheFirstRowsSide) {
  auto M = TTavren::Create();
  AddSlopedPlate(*M);
  TMavaCFDMesh* Mesh = AddMesh(*M);
  Mesh->CloseTop = true;
  Mesh->ExtraRows = 2;
  Mesh->Rebuild();
  const auto& G = Mesh->Grid();
  ASSERT_EQ(G.size(), 13u);
  EXPECT_EQ(Mesh->Mesh->NumberOfPoints(), 21 * 13);
  for (std::size_t c = 0; c < 21; ++c) {
    EXPECT_NEAR(G[11][c].Y, 0.6, 1e-6);  // half way back to row 0's y
    EXPECT_NEAR(G[12][c].Y, 0.1, 1e-6);
    EXPECT_NEAR(G[12][c].Z, 1.0, 1e-6);
  }
}

TEST(CFDMesh, APlaneCuttingTwoPiecesKeepsTheLongest) {
  // A long plate at y = 1 and, in a second layer, a short one at y = 2 in
  // front of it: every waterline cuts both, and the row must follow the
  // long plate whatever order the cuts come in.
  auto M = TTavren::Create();
  TMavaSubdivisionLayer* Second = M->Surface->AddNewLayer();
  AddFaceAt(*M->Surface, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}});
  AddFaceAt(*M->Surface, {{0.7, 2, 0}, {0.9, 2, 0}, {0.9, 2, 1}, {0.7, 2, 1}}, Second);
  AddFaceAt(*M->Surface, {{0.1, 2.5, 0}, {0.3, 2.5, 0}, {0.3, 2.5, 1}, {0.1, 2.5, 1}}, Second);
  TMavaCFDMesh* Mesh = AddMesh(*M);
  Mesh->GridType = TMavaCFDMesh::GtWaterlines;
  Mesh->Rebuild();
  ASSERT_EQ(Mesh->Grid().size(), 11u);
  for (const auto& Row : Mesh->Grid())
    for (const T3DCoordinate& P : Row) EXPECT_NEAR(P.Y, 1.0, 1e-6);
}

// Every waterline of a grid runs the same way (and every face faces the
// same side), wherever the model's origin lies: the orientation test closes
// a waterline towards the centre plane. Closed towards x = 0 instead, a
// waterline whose ends are off the centre plane (a plate parallel to it, a
// hull trimmed in its afterbody, a model with its origin at the bow) took
// the direction of rounding noise or of the origin, and rows of the grid
// ran against each other.
TEST(CFDMesh, WaterlinesRunTheSameWayWhereverTheOriginIs) {
  {  // a plate parallel to the centre plane: straight waterlines at y = 0.1 + z
    auto M = TTavren::Create();
    AddSlopedPlate(*M);
    TMavaCFDMesh* Mesh = AddMesh(*M);
    Mesh->GridType = TMavaCFDMesh::GtWaterlines;
    Mesh->Columns = 4;
    Mesh->Rows = 2;
    Mesh->Rebuild();
    const auto& G = Mesh->Grid();
    ASSERT_EQ(G.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c <= 4; ++c) EXPECT_NEAR(G[r][c].X, 0.25 * double(c), 1e-9) << r << "," << c;
  }
  // The round half hull trimmed in its afterbody, with its origin at the
  // stern and moved to the bow: the same grid, moved.
  const auto GridOf = [](double Shift) {
    auto M = TTavren::Create();
    AddRoundHalfHull(*M->Surface);
    for (TMavaSubdivisionControlPoint* P : M->Surface->ControlPoints) {
      const T3DCoordinate C = P->GetCoordinate();
      P->SetCoordinate({C.X + Shift, C.Y, C.Z});
    }
    TMavaCFDMesh* Mesh = AddMesh(*M);
    Mesh->GridType = TMavaCFDMesh::GtWaterlines;
    Mesh->AftLimit = 2.0 + Shift;
    Mesh->ForwardLimit = 10.0 + Shift;
    Mesh->Rebuild();
    auto G = Mesh->Grid();
    for (auto& Row : G)
      for (T3DCoordinate& P : Row) P.X -= Shift;
    return G;
  };
  const auto AtStern = GridOf(0.0), AtBow = GridOf(-10.0);
  ASSERT_EQ(AtStern.size(), 11u);
  ASSERT_EQ(AtBow.size(), 11u);
  for (std::size_t r = 0; r < 11; ++r) {
    // Every row from aft forwards, as a row that ends on the centre plane runs.
    EXPECT_LT(AtStern[r].front().X, AtStern[r].back().X) << r;
    for (std::size_t c = 0; c < AtStern[r].size(); ++c)
      EXPECT_LT(Distance3D(AtStern[r][c], AtBow[r][c]), 1e-6) << r << "," << c;
  }
}

TEST(CFDMesh, NormalsAreDrawnAsOneArrayOfUnitLines) {
  auto M = TTavren::Create();
  AddSlopedPlate(*M);
  TMavaCFDMesh* Mesh = AddMesh(*M);
  Mesh->ShowNormals = true;
  M->Preferences->NormalColor = MakeColor(10, 20, 30);
  TRecordingOpenGLViewport Port;
  Mesh->Draw(Port);
  const auto Lines = Port.CallsOf("Lines");
  ASSERT_FALSE(Lines.empty());
  const auto& Normals = Lines.back().Points;
  ASSERT_EQ(Normals.size(), 400u);
  for (std::size_t i = 0; i < Normals.size(); i += 2)
    EXPECT_NEAR(Distance3D(Normals[i], Normals[i + 1]), 1.0, 1e-9);
  const auto Colours = Port.CallsOf("SetColor");
  ASSERT_FALSE(Colours.empty());
  EXPECT_EQ(Colours.back().Values, (std::vector<double>{10, 20, 30, 255}));
}

TEST(CFDMesh, NoHydrostaticLayerGivesAnEmptyGridWithoutComplaint) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  AddSlopedPlate(*M);
  M->Surface->GetLayer(0)->SetUseInHydrostatics(false);
  TMavaCFDMesh* Mesh = AddMesh(*M);
  Mesh->Rebuild();
  EXPECT_TRUE(Mesh->GetBuild());
  EXPECT_EQ(Mesh->Mesh->NumberOfFaces(), 0);
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST(CFDMesh, RecordKeepsWhatEachVersionStores) {
  struct TCase {
    std::uint16_t Version;
    bool Flags, Extra, Layers;
  } Cases[] = {{70, false, false, false}, {73, true, false, false}, {293, true, true, false},
               {TTavren::CurrentFileVersion, true, true, true}};
  for (const TCase& C : Cases) {
    auto M = TTavren::Create();
    M->Surface->AddNewLayer();
    TMavaSubdivisionLayer* Meshed = M->Surface->AddNewLayer();
    TMavaCFDMesh* Mesh = AddMesh(*M);
    Mesh->Name = "Fan";
    Mesh->AftLimit = -0.5;
    Mesh->ForwardLimit = 7.25;
    Mesh->UpperLimit = 3;
    Mesh->LowerLimit = -2;
    Mesh->Columns = 7;
    Mesh->Rows = 4;
    Mesh->GridType = TMavaCFDMesh::GtSternFan;
    Mesh->ShowNormals = true;
    Mesh->CloseTop = true;
    Mesh->ExtraRows = 3;
    Mesh->Layers.Add(Meshed);
    TMavaFileBuffer B;
    B.Version = C.Version;
    B.SinglePrecision = C.Version < 147;
    Mesh->SaveBinary(B);
    B.Rewind();
    TMavaCFDMesh* Read = AddMesh(*M);
    Read->LoadBinary(B);
    EXPECT_FALSE(B.ReadError) << C.Version;
    EXPECT_EQ(B.Position(), B.Size()) << C.Version;
    EXPECT_EQ(Read->Name, "Fan");
    EXPECT_EQ(Read->AftLimit, -0.5);
    EXPECT_EQ(Read->ForwardLimit, 7.25);
    EXPECT_EQ(Read->UpperLimit, 3);
    EXPECT_EQ(Read->LowerLimit, -2);
    EXPECT_EQ(Read->Columns, 7);
    EXPECT_EQ(Read->Rows, 4);
    EXPECT_EQ(Read->GridType, TMavaCFDMesh::GtSternFan);
    EXPECT_EQ(Read->Color, Mesh->Color);
    EXPECT_EQ(Read->ShowNormals, C.Flags) << C.Version;
    EXPECT_EQ(Read->CloseTop, C.Flags) << C.Version;
    EXPECT_EQ(Read->ExtraRows, C.Extra ? 3 : 1) << C.Version;
    EXPECT_EQ(Read->Layers.Count(), C.Layers ? 1 : 0) << C.Version;
    if (C.Layers) {
      EXPECT_EQ(Read->Layers.Items(0), Meshed);
    }
    EXPECT_EQ(Read->UsesAllLayers(), !C.Layers);
  }
}

TEST(CFDMesh, DamagedSizesAndLayerIndexesAreRefusedOrSkipped) {
  auto M = TTavren::Create();
  TDialogRecorder Quiet;
  struct TCase {
    std::int32_t Columns, Rows, Extra, Kind;
    bool Good;
  } Cases[] = {{20, 10, 1, 1, true},        {0, 10, 1, 1, false},     {20, 0, 1, 1, false},
               {0x7FFFFFFF, 10, 1, 1, false}, {20, 10, -1, 1, false},  {20, 10, 1, 4, false},
               {10000, 10000, 0, 1, false},  {1000, 1000, 0, 3, true}};
  for (const TCase& C : Cases) {
    TMavaFileBuffer B;
    B.Version = TTavren::CurrentFileVersion;
    B.AddString("m");
    for (double v : {0.0, 1.0, 1000.0, -1000.0}) B.AddFloat(v);
    for (std::int32_t v : {C.Columns, C.Rows, 0, C.Kind}) B.AddInteger(v);
    B.AddBoolean(false);
    B.AddBoolean(true);
    B.AddInteger(C.Extra);
    // Layer indexes: one that exists, two that do not.
    B.AddBoolean(false);
    B.AddInteger(3);
    for (std::int32_t v : {0, 5, -1}) B.AddInteger(v);
    B.Rewind();
    TMavaCFDMesh* Read = AddMesh(*M);
    Read->LoadBinary(B);
    EXPECT_EQ(!B.ReadError, C.Good) << C.Columns << " " << C.Rows << " " << C.Extra << " " << C.Kind;
    if (C.Good) {
      ASSERT_EQ(Read->Layers.Count(), 1);
      EXPECT_EQ(Read->Layers.Items(0), M->Surface->GetLayer(0));
    }
  }
}

TEST(CFDMesh, DeletingAMeshedLayerDropsItFromTheMesh) {
  auto M = TTavren::Create();
  TMavaSubdivisionLayer* L = M->Surface->AddNewLayer();
  TMavaCFDMesh* Mesh = AddMesh(*M);
  Mesh->Layers.Add(L);
  M->RemoveLayerReferences(L);
  EXPECT_EQ(Mesh->Layers.Count(), 0);
}

TEST(CFDMesh, ModelFileKeepsItsMeshes) {
  auto M = TTavren::Create();
  AddSlopedPlate(*M);
  TMavaCFDMesh* Mesh = AddMesh(*M);
  Mesh->Name = "Stations";
  Mesh->Columns = 12;
  TMavaFileBuffer B;
  B.Version = TTavren::CurrentFileVersion;
  M->SaveBinary(B);
  B.Rewind();
  auto N = TTavren::Create();
  ASSERT_TRUE(N->LoadBinary(B));
  ASSERT_EQ(N->NumberOfCFDMeshes(), 1);
  auto* Read = dynamic_cast<TMavaCFDMesh*>(N->CFDMesh(0));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->Name, "Stations");
  EXPECT_EQ(Read->Columns, 12);
  EXPECT_FALSE(Read->GetBuild());
}

TEST(CFDMesh, EveryGridKindOnARoundHalfHullGivesAFullFiniteGrid) {
  auto M = TTavren::Create();
  AddRoundHalfHull(*M->Surface);
  for (std::uint8_t Kind : {TMavaCFDMesh::GtBowFan, TMavaCFDMesh::GtStations, TMavaCFDMesh::GtSternFan,
                            TMavaCFDMesh::GtWaterlines}) {
    TMavaCFDMesh* Mesh = AddMesh(*M);
    Mesh->GridType = Kind;
    Mesh->ForwardLimit = 10.0;
    Mesh->Rebuild();
    ASSERT_EQ(Mesh->Grid().size(), 11u) << int(Kind);
    EXPECT_EQ(Mesh->Mesh->NumberOfFaces(), 200) << int(Kind);
    for (const auto& Row : Mesh->Grid()) {
      ASSERT_EQ(Row.size(), 21u);
      for (const T3DCoordinate& Q : Row)
        EXPECT_TRUE(std::isfinite(Q.X) && std::isfinite(Q.Y) && std::isfinite(Q.Z)) << int(Kind);
    }
  }
}

TEST(CFDMesh, FlatHullGivesTheGridOfTheWholePolygonMesh) {
  // Trims that cut the hull (faces crossing each plane are cut, the rest
  // kept or dropped) and trims that leave it whole, on an open half hull
  // and on a closed body (which the cut closes with a cap).
  struct TLimits {
    double Aft, Forward, Lower, Upper;
  } Limits[] = {{0.0, 10.0, -1000, 1000}, {1.3, 8.7, 0.2, 1.2}, {-5, 3.33, -1000, 0.77}, {2.0, 20.0, 0.05, 1000}};
  auto Open = TTavren::Create();
  AddRoundHalfHull(*Open->Surface);
  auto Closed = TTavren::Create();
  AddCube(*Closed->Surface, 3.0);
  for (TTavren* M : {Open.get(), Closed.get()})
    for (const TLimits& L : Limits)
      for (std::uint8_t Kind : {TMavaCFDMesh::GtBowFan, TMavaCFDMesh::GtStations, TMavaCFDMesh::GtSternFan,
                                TMavaCFDMesh::GtWaterlines}) {
        TMavaCFDMesh* Mesh = AddMesh(*M);
        Mesh->GridType = Kind;
        Mesh->AftLimit = L.Aft;
        Mesh->ForwardLimit = M == Closed.get() ? std::min(L.Forward, 2.5) : L.Forward;
        Mesh->LowerLimit = L.Lower;
        Mesh->UpperLimit = L.Upper;
        Mesh->Rebuild();
        const auto Expected = GridThroughPolygonMesh(*M, *Mesh);
        const auto& Grid = Mesh->Grid();
        ASSERT_EQ(Grid.size(), Expected.size());
        ASSERT_FALSE(Grid.empty());
        for (std::size_t r = 0; r < Grid.size(); ++r) {
          ASSERT_EQ(Grid[r].size(), Expected[r].size());
          for (std::size_t c = 0; c < Grid[r].size(); ++c)
            EXPECT_LE(Distance3D(Grid[r][c], Expected[r][c]), 1e-12)
                << (M == Open.get() ? "open " : "closed ") << L.Aft << " " << int(Kind) << " " << r << "," << c;
        }
      }
}

TEST(CFDMesh, FlatHullTrimKeepsTheAreaBelowThePlane) {
  // A unit square plate of 4 x 4 quads in z = 0, trimmed by x <= 0.3 and by
  // a slanted plane: the area left is the closed-form area of the clipped
  // square, and every point lies on the kept side.
  auto M = TTavren::Create();
  const auto Grid = AddQuadGrid(*M->Surface, 4, 4, 0.25);
  for (std::size_t i : {0, 4, 20, 24}) Grid[i]->VertexType = SvCorner;
  for (std::int32_t i = 0; i < M->Surface->NumberOfControlEdges(); ++i)
    if (M->Surface->GetControlEdge(i)->NumberOfFaces() == 1) M->Surface->GetControlEdge(i)->SetCrease(true);
  M->Surface->Rebuild();
  TFasterList<TMavaSubdivisionControlFace> Faces;
  for (TMavaSubdivisionControlFace* F : M->Surface->ControlFaces) Faces.Add(F);
  const auto Area = [](const TMavaCFDHull& H) {
    double A = 0.0;
    for (std::int32_t f = 0; f < H.NumberOfFaces(); ++f)
      for (std::int32_t k = H.FaceStart[f] + 1; k + 1 < H.FaceStart[f + 1]; ++k) {
        const T3DCoordinate& P0 = H.Points[(std::size_t)H.Corners[H.FaceStart[f]]];
        const T3DCoordinate& P1 = H.Points[(std::size_t)H.Corners[k]];
        const T3DCoordinate& P2 = H.Points[(std::size_t)H.Corners[k + 1]];
        A += 0.5 * ((P1.X - P0.X) * (P2.Y - P0.Y) - (P2.X - P0.X) * (P1.Y - P0.Y));
      }
    return std::fabs(A);
  };
  struct TCase {
    T3DPlane Plane;
    double Area;
  } Cases[] = {
      {{1, 0, 0, -0.3}, 0.3},                   // x <= 0.3
      {{1, 1, 0, -0.5}, 0.125},                 // x + y <= 0.5: a triangle
      {{-1, 0, 0, 2.0}, 0.0},                   // x >= 2: nothing left
      {{0, 0, 1, 0.0}, 1.0},                    // z <= 0: the plate lies in the plane, all kept
  };
  for (const TCase& C : Cases) {
    TMavaCFDHull Hull;
    Hull.AssignSurface(Faces);
    ASSERT_NEAR(Area(Hull), 1.0, 1e-12);
    const bool Left = Hull.Trim(C.Plane);
    EXPECT_EQ(Left, C.Area > 0) << C.Area;
    EXPECT_NEAR(Area(Hull), C.Area, 1e-12);
    for (const T3DCoordinate& P : Hull.Points) EXPECT_LE(DistanceToPlane(P, C.Plane), 1e-5);
    for (std::int32_t C2 : Hull.Corners) EXPECT_LT((std::size_t)C2, Hull.Points.size());
  }
}
