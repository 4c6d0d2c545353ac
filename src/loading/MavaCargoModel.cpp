#include "loading/MavaCargoModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "loading/MavaLoadCaseList.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"

namespace {

using TPoints = std::vector<TMavaPolyMeshPoint*>;

TMavaPolyMeshPoint* NewPoint(TMavaPolyMesh& Mesh, double X, double Y, double Z) {
  auto* p = new TMavaPolyMeshPoint(&Mesh);
  p->Coordinate = {X, Y, Z};
  Mesh.AddPoint(p);
  return p;
}

void Face(TMavaPolyMesh& Mesh, const TPoints& Points) {
  if (Points.size() >= 3) Mesh.AddFaceChecked(Points.data(), static_cast<int>(Points.size()), false);
}

double Radians(double Degrees) { return Degrees * std::numbers::pi / 180.0; }

// A ring of N points about the x axis at X (angles counter-clockwise from +y
// towards +z). The ring's closing point is not repeated, so no face has an
// edge of zero length.
TPoints RingX(TMavaPolyMesh& Mesh, double X, double Radius, int N) {
  TPoints r;
  for (int j = 0; j < N; ++j) {
    const double a = Radians(360.0 * j / N);
    r.push_back(NewPoint(Mesh, X, Radius * std::cos(a), Radius * std::sin(a)));
  }
  return r;
}

// A ring about the z axis at Z (angles from +x towards +y).
TPoints RingZ(TMavaPolyMesh& Mesh, double Z, double Radius, int N) {
  TPoints r;
  for (int j = 0; j < N; ++j) {
    const double a = Radians(360.0 * j / N);
    r.push_back(NewPoint(Mesh, Radius * std::cos(a), Radius * std::sin(a), Z));
  }
  return r;
}

TPoints Reversed(TPoints P) { return {P.rbegin(), P.rend()}; }

// A cylinder along x from X0 to X1 (X0 < X1), 30 points a ring (12 degree
// steps), optionally closed at both ends.
void Cylinder(TMavaPolyMesh& Mesh, double X0, double X1, double Radius, bool Closed) {
  const TPoints A = RingX(Mesh, X0, Radius, 30), B = RingX(Mesh, X1, Radius, 30);
  // Seen from +x the rings turn counter-clockwise: outward is A[i], A[i+1], B.
  for (std::size_t i = 0; i < A.size(); ++i) {
    const std::size_t k = (i + 1) % A.size();
    Face(Mesh, {A[i], A[k], B[k], B[i]});
  }
  if (Closed) {
    Face(Mesh, B);
    Face(Mesh, Reversed(A));
  }
}

void Box(TMavaPolyMesh& Mesh) {
  TPoints c;
  for (const auto& [x, y, z] : {std::array{-1, -1, -1}, std::array{1, -1, -1}, std::array{1, 1, -1},
                                std::array{-1, 1, -1}, std::array{-1, -1, 1}, std::array{1, -1, 1},
                                std::array{1, 1, 1}, std::array{-1, 1, 1}})
    c.push_back(NewPoint(Mesh, 0.5 * x, 0.5 * y, 0.5 * z));
  for (const auto& f : {std::array{0, 1, 5, 4}, std::array{1, 2, 6, 5}, std::array{2, 3, 7, 6},
                        std::array{3, 0, 4, 7}, std::array{4, 5, 6, 7}, std::array{0, 3, 2, 1}})
    Face(Mesh, {c[f[0]], c[f[1]], c[f[2]], c[f[3]]});
}

// Rings about z from the top down: Rings[k] at polar angle Angles[k]
// (degrees from +z), a pole point where the radius is zero.
void Revolve(TMavaPolyMesh& Mesh, const std::vector<double>& Angles, int N, double Radius, double ZOffset) {
  std::vector<TPoints> Rings;
  for (double a : Angles) {
    const double r = Radius * std::sin(Radians(a)), z = Radius * std::cos(Radians(a)) + ZOffset;
    if (std::abs(r) < 1e-12)
      Rings.push_back({NewPoint(Mesh, 0.0, 0.0, z)});
    else
      Rings.push_back(RingZ(Mesh, z, r, N));
  }
  for (std::size_t k = 1; k < Rings.size(); ++k) {
    const TPoints& Up = Rings[k - 1];
    const TPoints& Down = Rings[k];
    if (Up.size() == 1 && Down.size() == 1) continue;
    const std::size_t n = std::max(Up.size(), Down.size());
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      // Seen from outside: down the meridian, then along the ring.
      TPoints f;
      auto add = [&f](TMavaPolyMeshPoint* p) {
        if (f.empty() || f.back() != p) f.push_back(p);
      };
      add(Up.size() == 1 ? Up[0] : Up[i]);
      add(Down.size() == 1 ? Down[0] : Down[i]);
      add(Down.size() == 1 ? Down[0] : Down[j]);
      add(Up.size() == 1 ? Up[0] : Up[j]);
      if (f.size() > 1 && f.front() == f.back()) f.pop_back();
      Face(Mesh, f);
    }
  }
  // An open end (the hemisphere's equator) is closed by one face.
  if (Rings.back().size() > 1) Face(Mesh, Reversed(Rings.back()));
}

void Sphere(TMavaPolyMesh& Mesh) {
  std::vector<double> Angles;
  for (int k = 0; k <= 99; ++k) Angles.push_back(180.0 * k / 99.0);
  Revolve(Mesh, Angles, 100, 0.5, 0.0);
}

void Hemisphere(TMavaPolyMesh& Mesh) {
  // From the top pole down to the equator, which lies at z = 0.
  std::vector<double> Angles{0.0};
  for (int k = 13; k >= 0; --k) Angles.push_back(90.0 - 90.0 * k / 14.0);
  Revolve(Mesh, Angles, 30, 0.5, 0.0);
}

// A cone or pyramid: N base points on Radius at z = -1/3 from the angle
// Start, the apex at z = 2/3.
void Pointed(TMavaPolyMesh& Mesh, int N, double Radius, double Start, bool Base) {
  TPoints b;
  for (int j = 0; j < N; ++j) {
    const double a = Radians(Start + 360.0 * j / N);
    b.push_back(NewPoint(Mesh, Radius * std::cos(a), Radius * std::sin(a), -1.0 / 3.0));
  }
  TMavaPolyMeshPoint* Apex = NewPoint(Mesh, 0.0, 0.0, 2.0 / 3.0);
  for (int j = 0; j < N; ++j) Face(Mesh, {b[static_cast<std::size_t>(j)], b[static_cast<std::size_t>((j + 1) % N)], Apex});
  if (Base) Face(Mesh, Reversed(b));
}

void CreaseAll(TMavaPolyMesh& Mesh) {
  for (TMavaPolyMeshEdge* e : Mesh.Edges) e->SetCrease(true);
}

}  // namespace

std::string CargoShapeText(std::uint8_t Shape) {
  switch (Shape) {
    case CsImported: return Translate("3D model");
    case CsBox: return Translate("Box");
    case CsCylinder: return Translate("Cylinder");
    case CsSphere: return Translate("Sphere");
    case CsCone: return Translate("Cone");
    case CsPyramid: return Translate("Pyramid");
    case CsCableReel: return Translate("Cable reel");
    case CsHemisphere: return Translate("Hemisphere");
    default: return {};
  }
}

TMavaGeneralCargoModel::TMavaGeneralCargoModel(TTavrenOwner* AOwner)
    : TTavrenBase(AOwner), FMesh(TMavaPolyMesh::Create()) {}

TMavaGeneralCargoModel::~TMavaGeneralCargoModel() = default;

TTavrenObjectList* TMavaGeneralCargoModel::GetOwnerList() {
  TMavaLoadCaseList* L = LoadCaseListOf(Model());
  return L ? &L->CargoModels : nullptr;
}

void TMavaGeneralCargoModel::Assign(const TTavrenBase& Source) {
  TTavrenBase::Assign(Source);
  const auto* S = dynamic_cast<const TMavaGeneralCargoModel*>(&Source);
  if (!S) return;
  Name = S->Name;
  FileName = S->FileName;
  Shape = S->Shape;
  if (S->FMeshPending) {
    FMesh->Clear();
    FMeshPending = true;
  } else {
    FMesh->Assign(*S->FMesh);
    FMeshPending = false;
  }
  LibraryID = S->LibraryID;
}

void TMavaGeneralCargoModel::Clear() {
  TTavrenBase::Clear();
  Name.clear();
  FileName.clear();
  FMesh->Clear();
  FMeshPending = false;
}

void TMavaGeneralCargoModel::Extents(T3DCoordinate& Min, T3DCoordinate& Max) {
  Mesh()->OnTransformPoint = nullptr;
  FMesh->Extents(Min, Max);
}

std::string TMavaGeneralCargoModel::GetName() const { return Name.empty() ? CargoShapeText(Shape) : Name; }

std::int32_t TMavaGeneralCargoModel::UsageCount() const {
  const TMavaLoadCaseList* L = LoadCaseListOf(Model());
  return L ? L->CargoModelUsageCount(this) : 0;
}

std::string TMavaGeneralCargoModel::FileNameWithoutFolder() const {
  const auto Cut = FileName.find_last_of("/\\");
  return Cut == std::string::npos ? FileName : FileName.substr(Cut + 1);
}

namespace {
// The generated solid of a built-in shape, from its minimum corner at the
// origin.
void GenerateShape(TMavaPolyMesh& M, std::uint8_t Shape) {
  switch (Shape) {
    case CsBox:
      Box(M);
      CreaseAll(M);
      break;
    case CsCylinder: Cylinder(M, -0.5, 0.5, 0.5, true); break;
    case CsSphere: Sphere(M); break;
    case CsCone: Pointed(M, 30, 0.5, 0.0, true); break;
    case CsPyramid:
      Pointed(M, 4, 0.5 / std::cos(Radians(45.0)), 45.0, false);
      CreaseAll(M);
      break;
    case CsCableReel:
      Cylinder(M, -0.325, 0.325, 0.215, false);
      Cylinder(M, -0.39, -0.325, 0.5, true);
      Cylinder(M, 0.325, 0.39, 0.5, true);
      break;
    case CsHemisphere: Hemisphere(M); break;
    default: return;
  }
  if (Shape != CsBox && Shape != CsPyramid) {
    M.Rebuild();
    M.CreaseEdgesByAngle(45.0);
  }
  M.Rebuild();
  const T3DCoordinate Low = M.GetMin();
  for (TMavaPolyMeshPoint* p : M.Points)
    p->Coordinate = {p->Coordinate.X - Low.X, p->Coordinate.Y - Low.Y, p->Coordinate.Z - Low.Z};
  M.SetBuild(false);
  M.Rebuild();
}

// Each shape is generated once (the sphere has 9,800 faces and is made for
// every model read and every default list); models copy it.
const TMavaPolyMesh& GeneratedShape(std::uint8_t Shape) {
  static std::array<std::unique_ptr<TMavaPolyMesh>, 8> Made;
  std::unique_ptr<TMavaPolyMesh>& M = Made[Shape];
  if (!M) {
    M = TMavaPolyMesh::Create();
    GenerateShape(*M, Shape);
  }
  return *M;
}
}  // namespace

void TMavaGeneralCargoModel::BuildMesh() {
  // An imported model keeps its mesh; an unknown shape has none.
  if (Shape == CsImported) return;
  FMesh->Clear();
  FMeshPending = Shape <= CsHemisphere;
}

TMavaPolyMesh* TMavaGeneralCargoModel::Mesh() {
  if (FMeshPending) {
    FMeshPending = false;
    FMesh->Assign(GeneratedShape(Shape));
  }
  return FMesh.get();
}

void TMavaGeneralCargoModel::LoadBinary(TMavaFileBuffer& B) {
  TTavrenBase::LoadBinary(B);
  Clear();
  std::int32_t S = 0;
  B.LoadInteger(S);
  Shape = static_cast<std::uint8_t>(S);
  B.LoadString(Name);
  if (B.Version >= Fv440) B.LoadString(LibraryID);
  if (Shape != CsImported) {
    BuildMesh();
    return;
  }
  B.LoadString(FileName);
  FMesh->LoadBinary(B);
}

void TMavaGeneralCargoModel::SaveBinary(TMavaFileBuffer& B) {
  TTavrenBase::SaveBinary(B);
  B.AddInteger(Shape);
  B.AddString(Name);
  if (B.Version >= Fv440) B.AddString(LibraryID);
  if (Shape != CsImported) return;
  B.AddString(FileName);
  Mesh()->SaveBinary(B);
}
