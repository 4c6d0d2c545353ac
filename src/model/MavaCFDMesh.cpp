/*
 * Turns the part of a hull between four limits into a grid of quadrilaterals, laid out by
 * stations, waterlines or a fan of planes at the bow or stern. Rebuild gathers the surface's
 * control faces, trims a flat copy of the hull and hands it to GenerateGrid, which cuts it with
 * one plane per column or row and spaces points evenly along the cuts. Those points pass through
 * FGrid, where the top is closed and borders adjusted, before they become mesh faces. Draw and
 * Extents build on demand when Build is false, and SetBuild(false) discards the result. LoadBinary
 * and SaveBinary must keep the same field order and version tests.
 */
#include "model/MavaCFDMesh.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaFileBuffer.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolyline.h"
#include "model/MavaCFDHull.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "surface/MavaSubdivisionSurface.h"
#include "drawing/MavaViewportServices.h"

namespace {

// Record fields added over the file versions (ordinals).
constexpr std::uint16_t FlagsVersion = 71;
constexpr std::uint16_t ExtraRowsVersion = 74;
// Below this version no layer choice is stored; LoadBinary then leaves the list empty, which
// UsesAllLayers takes as all layers.
constexpr std::uint16_t LayersVersion = 294;

constexpr double Pi = 3.14159265358979323846;

// F = 0 gives P and F = 1 gives Q, so a small F moves a point slightly from P towards Q.
T3DCoordinate Lerp(const T3DCoordinate& P, const T3DCoordinate& Q, double F) {
  return {P.X + (Q.X - P.X) * F, P.Y + (Q.Y - P.Y) * F, P.Z + (Q.Z - P.Z) * F};
}

// The axis (0 x, 1 y, 2 z) along which the normal is largest.
int DominantAxis(const T3DPlane& Plane) {
  // On a tie x wins over y and y over z, so the same plane gets the same projection in each helper
  // that asks.
  const double a = std::fabs(Plane.A), b = std::fabs(Plane.B), c = std::fabs(Plane.C);
  if (a >= b && a >= c) return 0;
  return b >= c ? 1 : 2;
}

// Keeps its sign, unlike the comparison in DominantAxis, because RunsAgainstNormal needs to know
// which way the normal points.
double DominantComponent(const T3DPlane& Plane) {
  switch (DominantAxis(Plane)) {
    case 0: return Plane.A;
    case 1: return Plane.B;
    default: return Plane.C;
  }
}

// The point in the plane of the two axes other than the dominant one.
T2DCoordinate Project2D(const T3DCoordinate& P, int Axis) {
  switch (Axis) {
    case 0: return {P.Y, P.Z};
    case 1: return {P.X, P.Z};
    default: return {P.X, P.Y};
  }
}

// A line of one point has length zero.
double PolylineLength(const TMavaPolyLine& Line) {
  double L = 0.0;
  for (std::int32_t i = 1; i < Line.GetNumberOfPoints(); ++i) L += Distance3D(Line.GetPoint(i - 1), Line.GetPoint(i));
  return L;
}

// Whether the cut, closed towards the centre plane, runs against the plane
// normal (then it must be reversed). The centre plane is the first
// projected axis's zero in a station's (y, z) but the second's in a
// waterline's (x, y): closed towards x = 0, a waterline whose ends lie off
// the centre plane took its direction from where the model's origin is
// (none at all, of a waterline parallel to the centre plane). Waterlines
// that end on the centre plane get the same area either way.
bool RunsAgainstNormal(const TMavaPolyLine& Line, const T3DPlane& Plane) {
  // The shoelace sum over the closed outline gives twice its signed area. For a station with
  // normal +x and (y, z) points (0,0), (2,0), (2,3), the closing points are (0,0) and (0,3) and
  // the sum is 12: positive, so the line runs with the normal. The line must have at least one
  // point.
  const int Axis = DominantAxis(Plane);
  const std::int32_t n = Line.GetNumberOfPoints();
  std::vector<T2DCoordinate> Poly;
  Poly.reserve((std::size_t)n + 2);
  const T2DCoordinate First = Project2D(Line.GetPoint(0), Axis), Last = Project2D(Line.GetPoint(n - 1), Axis);
  // With z dominant the projection is (x, y), so the closing points get a zero second coordinate
  // instead of a zero first one.
  const bool YSecond = Axis == 2;
  Poly.push_back(YSecond ? T2DCoordinate{First.X, 0.0} : T2DCoordinate{0.0, First.Y});
  for (std::int32_t i = 0; i < n; ++i) Poly.push_back(Project2D(Line.GetPoint(i), Axis));
  Poly.push_back(YSecond ? T2DCoordinate{Last.X, 0.0} : T2DCoordinate{0.0, Last.Y});
  double Area = 0.0;
  for (std::size_t i = 0; i < Poly.size(); ++i) {
    const T2DCoordinate& P = Poly[i];
    // The modulo joins the last point back to the first, which closes the outline.
    const T2DCoordinate& Q = Poly[(i + 1) % Poly.size()];
    Area += P.X * Q.Y - Q.X * P.Y;
  }
  // Only the sign matters, so the sum is not halved.
  return Area * DominantComponent(Plane) < 0.0;
}

}  // namespace

// The mesh exists from construction on, since SetBuild, Draw and Extents use it without a null
// test.
TMavaCFDMesh::TMavaCFDMesh(TTavrenOwner* AOwner) : TTavrenBase(AOwner), Mesh(TMavaPolyMesh::Create()) {}

TMavaCFDMesh::~TMavaCFDMesh() = default;

TTavrenObjectList* TMavaCFDMesh::GetOwnerList() {
  TTavren* M = Model();
  return M ? &M->CFDMeshes : nullptr;
}

// The built grid stays: Draw hands the colour to the mesh on each call, so a new colour needs no
// rebuild.
void TMavaCFDMesh::SetColor(TColor Value) {
  if (Value == Color) return;
  Color = Value;
  if (TTavren* M = Model()) M->SetFileChanged(true);
}

void TMavaCFDMesh::Assign(const TTavrenBase& Source) {
  TTavrenBase::Assign(Source);
  if (const auto* S = dynamic_cast<const TMavaCFDMesh*>(&Source)) {
    Name = S->Name;
    AftLimit = S->AftLimit;
    ForwardLimit = S->ForwardLimit;
    UpperLimit = S->UpperLimit;
    LowerLimit = S->LowerLimit;
    Columns = S->Columns;
    Rows = S->Rows;
    Color = S->Color;
    GridType = S->GridType;
    ShowNormals = S->ShowNormals;
    CloseTop = S->CloseTop;
    ExtraRows = S->ExtraRows;
    SetBuild(false);
  }
}

void TMavaCFDMesh::Clear() {
  TTavrenBase::Clear();
  Name.clear();
  AftLimit = 0.0;
  ForwardLimit = 1.0;
  // With vertical limits this wide, a hull within 1000 units of z = 0 is not trimmed in height.
  UpperLimit = 1000.0;
  LowerLimit = -1000.0;
  Columns = 20;
  Rows = 10;
  ExtraRows = 1;
  GridType = GtStations;
  ShowNormals = false;
  CloseTop = false;
  Color = RandomPastelColor();
  Layers.Clear();
  SetBuild(false);
}

// False also empties the mesh and the grid points, so a change to a setting that shapes the grid
// has to come through here. True merely sets the flag and builds nothing.
void TMavaCFDMesh::SetBuild(bool Value) {
  Build = Value;
  if (!Value) {
    Mesh->Clear();
    FGrid.clear();
  }
}

// An empty list stands for all layers. Comparing counts for a full list relies on no layer being
// listed twice, which LoadBinary ensures for the entries it reads.
bool TMavaCFDMesh::UsesAllLayers() {
  if (Layers.Count() == 0) return true;
  TTavren* M = Model();
  return M && Layers.Count() == M->Surface->NumberOfLayers();
}

void TMavaCFDMesh::RemoveLayer(const TMavaSubdivisionLayer* Layer) {
  const int i = Layers.IndexOf(Layer);
  if (i < 0) return;
  Layers.Delete(i);
  SetBuild(false);
}

void TMavaCFDMesh::Rebuild() {
  TBusyCursor Busy;
  // The old grid goes first, so a build that finds no faces or no hull leaves an empty mesh rather
  // than a stale one.
  SetBuild(false);
  TTavren* M = Model();
  if (M) {
    TMavaSubdivisionSurface& S = *M->Surface;
    if (!S.GetBuild()) S.Rebuild();
    const bool All = UsesAllLayers();
    TFasterList<TMavaSubdivisionControlFace> Faces;
    if (S.GetBuild())
      for (auto& L : S.Layers)
        if (L->GetUseInHydrostatics() && (All || Layers.IndexOf(L.get()) >= 0))
          for (TMavaSubdivisionControlFace* F : L->Items) Faces.Add(F);
    if (Faces.Count() > 0) {
      TMavaCFDHull Hull;
      Hull.AssignSurface(Faces);
      // Trim keeps points whose signed distance is not positive, within its tolerance, so the
      // normals point out of the wanted region. With AftLimit 0 the first plane gives a point at x
      // = -2 the distance 2 and removes it; a point at x = 3 gets -3 and stays.
      const T3DPlane Trims[4] = {{-1, 0, 0, AftLimit}, {1, 0, 0, -ForwardLimit}, {0, 0, -1, LowerLimit},
                                 {0, 0, 1, -UpperLimit}};
      // Trim returns false once nothing is left, and further planes would have nothing to cut.
      for (const T3DPlane& P : Trims)
        if (!Hull.Trim(P)) break;
      if (Hull.NumberOfFaces() > 0) GenerateGrid(Hull);
    }
  }
  // Set even when no grid came out, otherwise Draw and Extents would repeat the whole attempt on
  // every call.
  Build = true;
}

void TMavaCFDMesh::GenerateGrid(TMavaCFDHull& Hull) {
  // Both counts must be at least 1, because they divide the plane positions and the fractions
  // along the cuts below.
  const std::int32_t C = Columns, R = Rows;
  T3DCoordinate BoxMin, BoxMax;
  if (!Hull.Box(BoxMin, BoxMax)) return;
  const double LengthX = BoxMax.X - BoxMin.X;

  // Indexed by row, then column. There is one more point than divisions in both directions: 20
  // columns and 10 rows give 11 rows of 21 points.
  FGrid.assign((std::size_t)R + 1, std::vector<T3DCoordinate>((std::size_t)C + 1, T3DCoordinate{0, 0, 0}));

  // The planes, each with the column (or, for waterlines, the row) it fills.
  struct TCut {
    T3DPlane Plane;
    std::int32_t Target;
    bool CentrePlane;
  };
  std::vector<TCut> Cuts;
  // A vertical plane through (X, 0) with its normal turned by the angle from the x axis: 0 degrees
  // gives a station at X, and towards 90 degrees it nears the centre plane. D = -A * X puts that
  // point on the plane.
  const auto FanPlane = [](double X, double AngleDeg) {
    const double a = AngleDeg * Pi / 180.0;
    const double A = std::cos(a), B = std::sin(a);
    return T3DPlane{A, B, 0.0, -A * X};
  };
  switch (GridType) {
    case GtStations:
      // The end planes sit 1e-4 inside the box, since a plane exactly at an end might touch the
      // hull without crossing it. For a box from x = 0 to 10 and 20 columns, they lie at 0.0001
      // and 9.9999.
      for (std::int32_t k = 0; k <= C; ++k)
        Cuts.push_back({{1, 0, 0, -(BoxMin.X + 1e-4 + (LengthX - 2e-4) * k / C)}, k, false});
      break;
    case GtWaterlines:
      for (std::int32_t k = 0; k <= R; ++k)
        Cuts.push_back({{0, 0, 1, -(BoxMin.Z + 1e-4 + (BoxMax.Z - BoxMin.Z - 2e-4) * k / R)}, k, false});
      break;
    case GtSternFan:
      for (std::int32_t k = 0; k < C; ++k) Cuts.push_back({FanPlane(BoxMin.X + 0.02 * k, -90.0 * k / C), k, false});
      // Comes last because its trimming reads column C - 1, which the loop above must have filled.
      Cuts.push_back({{0, 1, 0, 0}, C, true});
      break;
    case GtBowFan:
      // The centre-plane cut is trimmed against its neighbouring column, so
      // that column is filled first (the fan runs from k = C - 1 down to 0,
      // filling columns 1 to C, then the centre plane fills column 0).
      for (std::int32_t k = C - 1; k >= 0; --k)
        Cuts.push_back({FanPlane(BoxMax.X - 0.02 * k, 90.0 * k / C), C - k, false});
      Cuts.push_back({{0, 1, 0, 0}, 0, true});
      break;
    default: break;
  }

  const bool Waterlines = GridType == GtWaterlines;
  const bool Fan = GridType == GtBowFan || GridType == GtSternFan;
  // Points are spread along a cut in the direction the planes do not cover: columns on a
  // waterline, rows on a station or fan plane.
  const std::int32_t n = Waterlines ? C : R;
  T3DCoordinate NormalSum{0, 0, 0};
  if (Waterlines && LengthX < 0.001) {
    // A hull without length (rare): the normals need the faces around each point.
    const std::unique_ptr<TMavaPolyMesh> Whole = Hull.CreateMesh();
    for (TMavaPolyMeshPoint* P : Whole->Points) {
      const T3DCoordinate N = P->VertexNormal();
      NormalSum = {NormalSum.X + N.X, NormalSum.Y + N.Y, NormalSum.Z + N.Z};
    }
    // The summed vertex normals, scaled to length 1, tell whether the flat hull faces forward
    // (positive x) or aft, which sets the direction of its rows below.
    const double L = std::sqrt(NormalSum.X * NormalSum.X + NormalSum.Y * NormalSum.Y + NormalSum.Z * NormalSum.Z);
    if (L > 0) NormalSum = {NormalSum.X / L, NormalSum.Y / L, NormalSum.Z / L};
  }

  std::vector<std::unique_ptr<TMavaPolyLine>> Lines;
  for (const TCut& Cut : Cuts) {
    Lines.clear();
    Hull.Intersect(Cut.Plane, Lines);
    // A plane may cut the hull into several pieces: the longest stands for
    // the section rather than whichever happened to come last.
    TMavaPolyLine* Line = nullptr;
    // Starts below zero so that a piece of zero length can still be chosen; among equal lengths
    // the first is kept.
    double Longest = -1.0;
    for (auto& L : Lines) {
      if (L->GetNumberOfPoints() < 1) continue;
      const double Len = PolylineLength(*L);
      if (Len > Longest) {
        Longest = Len;
        Line = L.get();
      }
    }
    if (!Line) continue;
    const std::int32_t Last = Line->GetNumberOfPoints() - 1;
    if (Fan) {
      // Fan columns run upwards, so that row 0 is the low end in each of them and neighbouring
      // columns match.
      if (Line->GetPoint(Last).Z < Line->GetPoint(0).Z) Line->InvertDirection();
      if (Cut.CentrePlane) {
        // The centre-plane cut starts where its neighbouring column does.
        if (GridType == GtSternFan) {
          // Points at or behind the neighbour's lowest point go, but two are kept so that a line
          // remains to be divided. With a limit of 1.5, leading points at x = 0 and 1 are deleted
          // and the line starts at x = 2.
          const double Limit = FGrid[0][(std::size_t)C - 1].X;
          while (Line->GetNumberOfPoints() > 2 && Line->GetPoint(0).X <= Limit) Line->DeletePoint(0);
        } else if (C >= 1) {
          const double Limit = FGrid[0][1].X;
          while (Line->GetNumberOfPoints() > 2 && Line->GetPoint(0).X >= Limit) Line->DeletePoint(0);
        }
      }
    } else if (LengthX >= 0.001) {
      bool Reverse = RunsAgainstNormal(*Line, Cut.Plane);
      // Waterlines need the opposite sense to stations. One through (0,0), (5,2), (10,0) in (x, y)
      // sums to -20 and so runs against the +z normal, yet it already goes aft to forward as the
      // columns should, and is kept.
      if (Waterlines) Reverse = !Reverse;
      if (Reverse) Line->InvertDirection();
    } else if (!Waterlines || NormalSum.X <= 0.01) {
      // Without length in x, columns run along y instead. Rising y makes the faces look aft by the
      // right-hand rule; falling y, in the branch below, makes them look forward.
      if (Line->GetPoint(Last).Y < Line->GetPoint(0).Y) Line->InvertDirection();
    } else {
      if (Line->GetPoint(Last).Y > Line->GetPoint(0).Y) Line->InvertDirection();
    }
    for (std::int32_t i = 0; i <= n; ++i) {
      // Fractions of length, not of the line's own points, give even spacing: with n = 10, i = 3
      // lies three tenths along the cut.
      const double t = Line->ParameterAtLengthFraction(static_cast<double>(i) / n, 1e-4);
      const T3DCoordinate P = Line->Value(t);
      if (Waterlines)
        FGrid[(std::size_t)Cut.Target][(std::size_t)i] = P;
      else
        FGrid[(std::size_t)i][(std::size_t)Cut.Target] = P;
    }
  }

  // Close the top towards the first row's y (the centre plane for waterlines).
  if (CloseTop && ExtraRows > 0) {
    const std::int32_t E = ExtraRows;
    for (std::int32_t i = 1; i <= E; ++i) {
      std::vector<T3DCoordinate> Row = FGrid[(std::size_t)R];
      // Falls from (E - 1) / E to 0, so the last added row reaches the target. With E = 2, a top y
      // of 4 and a bottom y of 1, the rows get y = 2.5 and 1; for waterlines they get 2 and 0.
      // Height and x stay those of row R.
      const double F = static_cast<double>(E - i) / E;
      for (std::size_t c = 0; c < Row.size(); ++c) {
        const double YTop = FGrid[(std::size_t)R][c].Y, YBottom = FGrid[0][c].Y;
        Row[c].Y = Waterlines ? YTop * F : YBottom + (YTop - YBottom) * F;
      }
      FGrid.push_back(std::move(Row));
    }
  }

  // Degenerate borders: neighbours that coincide move slightly inwards, so
  // that no face of the grid has a zero-length edge there.
  const std::size_t NR = FGrid.size(), NC = (std::size_t)C + 1;
  // Both points of a coinciding pair move 2 per cent towards their own inner neighbours. If those
  // neighbours are 0.5 apart, the pair ends up 0.01 apart.
  const auto Nudge = [](T3DCoordinate& P, const T3DCoordinate& Q) { P = Lerp(P, Q, 0.02); };
  if (NR >= 2) {
    for (std::size_t Pass = 0; Pass < 2; ++Pass) {
      const std::size_t r = Pass == 0 ? 0 : NR - 1, Inner = Pass == 0 ? 1 : NR - 2;
      for (std::size_t c = 0; c + 1 < NC; ++c)
        if (Distance3D(FGrid[r][c], FGrid[r][c + 1]) < 0.001) {
          Nudge(FGrid[r][c], FGrid[Inner][c]);
          Nudge(FGrid[r][c + 1], FGrid[Inner][c + 1]);
        }
    }
  }
  if (NC >= 2) {
    for (std::size_t Pass = 0; Pass < 2; ++Pass) {
      const std::size_t c = Pass == 0 ? 0 : NC - 1, Inner = Pass == 0 ? 1 : NC - 2;
      for (std::size_t r = 0; r + 1 < NR; ++r)
        if (Distance3D(FGrid[r][c], FGrid[r + 1][c]) < 0.001) {
          Nudge(FGrid[r][c], FGrid[r][Inner]);
          Nudge(FGrid[r + 1][c], FGrid[r + 1][Inner]);
        }
    }
  }

  // The faces of the grid.
  Mesh->Clear();
  // One mesh point per grid position, shared by the adjoining faces. The edge tests below depend
  // on this: an edge with one face must mean the border of the grid.
  std::vector<std::vector<TMavaPolyMeshPoint*>> P(NR, std::vector<TMavaPolyMeshPoint*>(NC, nullptr));
  for (std::size_t r = 0; r < NR; ++r)
    for (std::size_t c = 0; c < NC; ++c) P[r][c] = Mesh->AppendNewPoint(FGrid[r][c]);
  for (std::size_t r = 1; r < NR; ++r)
    for (std::size_t c = 1; c < NC; ++c) {
      // The corner order decides which way the face looks. With columns running forward and rows
      // upward it goes down, aft and up, which gives a normal towards +y by the right-hand rule.
      TMavaPolyMeshPoint* const Corners[4] = {P[r][c], P[r - 1][c], P[r - 1][c - 1], P[r][c - 1]};
      if (TMavaPolyMeshFace* F = Mesh->AddFaceChecked(Corners, 4, false)) F->SetFlag(true);
    }
  // Runs after the last face is added, since an edge's face count is not final before that.
  for (TMavaPolyMeshEdge* E : Mesh->Edges)
    if (E->NumberOfFaces() == 1) E->SetCrease(true);

  // Faces along the centre plane whose boundary edge collapsed to a point
  // get that corner moved to the edge's midpoint.
  for (TMavaPolyMeshFace* F : Mesh->Faces) {
    const std::int32_t Count = F->NumberOfPoints();
    if (Count < 3) continue;
    for (std::int32_t i = 0; i < Count; ++i) {
      // The four points Before, Prev, Pt and Next follow one another round the face; for i = 0 of
      // a quadrilateral they are corners 2, 3, 0 and 1.
      TMavaPolyMeshPoint* Prev = F->GetPoint((i + Count - 1) % Count);
      TMavaPolyMeshPoint* Pt = F->GetPoint(i);
      if (std::fabs(Prev->Coordinate.Y) >= 1e-4 || std::fabs(Pt->Coordinate.Y) >= 0.001) continue;
      // An edge shared by two faces lies inside the grid and is left alone.
      if (NumberOfFaces(Mesh->FindEdge(Prev, Pt)) != 1) continue;
      TMavaPolyMeshPoint* Next = F->GetPoint((i + 1) % Count);
      TMavaPolyMeshPoint* Before = F->GetPoint((i + Count - 2) % Count);
      if (Distance3D(Pt->Coordinate, Next->Coordinate) < 0.001) continue;
      const T3DCoordinate Mid = Lerp(Prev->Coordinate, Pt->Coordinate, 0.5);
      // If Prev already coincides with the corner before it, Prev is the one to move, which parts
      // that pair; otherwise Pt moves. The point is shared, so adjoining faces change with it.
      if (Distance3D(Prev->Coordinate, Before->Coordinate) < 0.001)
        Prev->SetCoordinate(Mid);
      else
        Pt->SetCoordinate(Mid);
      // At most one corner is moved per face, as the coordinates tested above have now changed.
      break;
    }
  }
}

void TMavaCFDMesh::Draw(IMavaOpenGLViewport& Viewport) {
  if (!Build) Rebuild();
  Mesh->Color = GetColor();
  Mesh->DrawGL(Viewport, nullptr);
  if (!ShowNormals || Mesh->NumberOfFaces() == 0) return;
  std::vector<T3DCoordinate> Lines;
  // Two points per face: its centre and the tip of its normal.
  Lines.reserve((std::size_t)Mesh->NumberOfFaces() * 2);
  for (TMavaPolyMeshFace* F : Mesh->Faces) {
    const T3DCoordinate C = F->GetCentre(), N = F->CalculateNormal();
    Lines.push_back(C);
    Lines.push_back({C.X + N.X, C.Y + N.Y, C.Z + N.Z});
  }
  TTavren* M = Model();
  const TColor NC = M ? M->Preferences->NormalColor : clBlack;
  Viewport.SetLineWidth(1.0f);
  Viewport.SetColor(GetRValue(NC), GetGValue(NC), GetBValue(NC), 255);
  Viewport.DrawPrimitive(GpLines, Lines);
}

// Widens the box the caller passes in, so Min and Max must hold valid values beforehand; an empty
// mesh leaves them unchanged.
void TMavaCFDMesh::Extents(T3DCoordinate& Min, T3DCoordinate& Max) {
  if (!Build) Rebuild();
  for (TMavaPolyMeshPoint* P : Mesh->Points) MinMax(P->Coordinate, Min, Max);
}

void TMavaCFDMesh::LoadBinary(TMavaFileBuffer& Source) {
  Layers.Clear();
  Source.LoadString(Name);
  Source.LoadFloat(AftLimit);
  Source.LoadFloat(ForwardLimit);
  Source.LoadFloat(UpperLimit);
  Source.LoadFloat(LowerLimit);
  std::int32_t Kind = 0;
  Source.LoadInteger(Columns);
  Source.LoadInteger(Rows);
  Source.LoadInteger(Color);
  Source.LoadInteger(Kind);
  GridType = static_cast<std::uint8_t>(Kind);
  const std::uint16_t v = Source.Version;
  // For older records the fields behind these tests are not read and keep the values the object
  // already has.
  if (v >= FlagsVersion) {
    Source.LoadBoolean(ShowNormals);
    Source.LoadBoolean(CloseTop);
  }
  if (v >= ExtraRowsVersion) Source.LoadInteger(ExtraRows);
  if (v >= LayersVersion) {
    bool All = true;
    Source.LoadBoolean(All);
    if (!All) {
      std::int32_t n = 0;
      Source.LoadInteger(n);
      if (!Source.CheckCount(n, 4)) return;
      TTavren* M = Model();
      for (std::int32_t i = 0; i < n && !Source.ReadError; ++i) {
        std::int32_t Index = -1;
        Source.LoadInteger(Index);
        // Indexes are resolved at once, so the surface's layers must be in the model before this
        // record is read. An index outside their range is skipped, as is a repeated one.
        TMavaSubdivisionLayer* L = M && Index >= 0 && Index < M->Surface->NumberOfLayers() ? M->Surface->GetLayer(Index)
                                                                                             : nullptr;
        if (L && Layers.IndexOf(L) < 0) Layers.Add(L);
      }
    }
  }
  // Grid sizes are divisors and allocation sizes: out-of-range values are damage.
  const bool Sane = Kind >= GtBowFan && Kind <= GtWaterlines && Columns >= 1 && Columns <= MaxDivisions && Rows >= 1 &&
                    Rows <= MaxDivisions && ExtraRows >= 0 && ExtraRows <= MaxDivisions &&
                    static_cast<std::int64_t>(Columns + 1) * (Rows + 1 + ExtraRows) <= MaxGridPoints &&
                    std::isfinite(AftLimit) && std::isfinite(ForwardLimit) && std::isfinite(UpperLimit) &&
                    std::isfinite(LowerLimit);
  if (!Sane && !Source.ReadError) Source.FailRead();
  SetBuild(false);
}

void TMavaCFDMesh::SaveBinary(TMavaFileBuffer& Destination) {
  Destination.AddString(Name);
  Destination.AddFloat(AftLimit);
  Destination.AddFloat(ForwardLimit);
  Destination.AddFloat(UpperLimit);
  Destination.AddFloat(LowerLimit);
  Destination.AddInteger(Columns);
  Destination.AddInteger(Rows);
  Destination.AddInteger(Color);
  // Written as a full integer, since LoadBinary reads it into a 32-bit value.
  Destination.AddInteger(GridType);
  const std::uint16_t v = Destination.Version;
  if (v >= FlagsVersion) {
    Destination.AddBoolean(ShowNormals);
    Destination.AddBoolean(CloseTop);
  }
  if (v >= ExtraRowsVersion) Destination.AddInteger(ExtraRows);
  if (v >= LayersVersion) {
    // When all layers are in use just the flag is written, and the list comes back empty on
    // loading.
    const bool All = UsesAllLayers();
    Destination.AddBoolean(All);
    if (!All) {
      Destination.AddInteger(Layers.Count());
      // Stores positions in the surface's layer order, so that order must be the same when the
      // record is read back.
      for (TMavaSubdivisionLayer* L : Layers) Destination.AddInteger(L->GetLayerIndex());
    }
  }
}
