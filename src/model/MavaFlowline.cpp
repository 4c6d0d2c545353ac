#include "model/MavaFlowline.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaFileBuffer.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"
#include "drawing/MavaViewportServices.h"

namespace {

// Files before this version keep the pick as a 2D point in a view.
constexpr std::uint16_t FullPickVersion = 206;

T3DCoordinate Sub(const T3DCoordinate& P, const T3DCoordinate& Q) { return {P.X - Q.X, P.Y - Q.Y, P.Z - Q.Z}; }
T3DCoordinate Add(const T3DCoordinate& P, const T3DCoordinate& Q) { return {P.X + Q.X, P.Y + Q.Y, P.Z + Q.Z}; }
T3DCoordinate Mul(const T3DCoordinate& P, double F) { return {P.X * F, P.Y * F, P.Z * F}; }
double Dot(const T3DCoordinate& P, const T3DCoordinate& Q) { return P.X * Q.X + P.Y * Q.Y + P.Z * Q.Z; }
double PlaneDistance(const T3DCoordinate& P, const T3DPlane& W) { return W.A * P.X + W.B * P.Y + W.C * P.Z + W.D; }

bool ShowsBodyPlan(TTavren* M, const IMavaOpenGLViewport& Viewport) {
  const TMavaView View = Viewport.GetView();
  return M && (View == VFront || View == VAft) && M->Display->ModelView() != TMavaModelView::MvBoth;
}

// The working data of one trace: the wetted faces split into triangles,
// each vertex with its flow direction and the triangles that use it.
struct TTracer {
  struct TPointData {
    T3DCoordinate Coordinate{};
    T3DCoordinate Direction{};
    std::vector<std::int32_t> Triangles;
  };
  struct TTriangle {
    std::int32_t V[3];
    T3DPlane Plane;
    bool Visited = false;
  };
  std::vector<TPointData> Vertices;
  std::vector<TTriangle> Triangles;

  // Where the segment R-U crosses the edge A-B (both lying in the
  // triangle's plane); T is the crossing's parameter along the edge.
  static bool SegmentsCross(const T3DCoordinate& R, const T3DCoordinate& U, const T3DCoordinate& A,
                            const T3DCoordinate& B, T3DCoordinate& Q, double& T) {
    const T3DCoordinate D1 = Sub(U, R), D2 = Sub(B, A), W = Sub(R, A);
    const double a = Dot(D1, D1), b = Dot(D1, D2), c = Dot(D2, D2), d = Dot(D1, W), e = Dot(D2, W);
    const double Den = a * c - b * b;
    if (a <= 0 || c <= 0 || Den <= 1e-12 * a * c) return false;  // parallel or degenerate
    const double S = (b * e - c * d) / Den;
    T = (a * e - b * d) / Den;
    if (S < 0 || S > 1 || T < 0 || T > 1) return false;
    Q = Add(A, Mul(D2, T));
    const T3DCoordinate P = Add(R, Mul(D1, S));
    return Sub(P, Q).X * Sub(P, Q).X + Sub(P, Q).Y * Sub(P, Q).Y + Sub(P, Q).Z * Sub(P, Q).Z <= 1e-12 * (1 + c);
  }

  // One step across triangle Index from P in direction Dir, not back over
  // the entry edge. False when no edge is crossed (nothing changes then).
  bool Step(std::int32_t Index, T3DCoordinate& P, T3DCoordinate& Dir, std::int32_t Entry[2], std::int32_t& Next) {
    TTriangle& Tri = Triangles[(std::size_t)Index];
    Tri.Visited = true;
    const T3DCoordinate& K = Vertices[(std::size_t)Tri.V[0]].Coordinate;
    const T3DCoordinate& L = Vertices[(std::size_t)Tri.V[1]].Coordinate;
    const T3DCoordinate& M = Vertices[(std::size_t)Tri.V[2]].Coordinate;
    T3DCoordinate R = Add(ProjectPointOnPlane(P, Tri.Plane), Mul(Dir, 0.0005));
    if (!PointInTriangle3D(R, K, L, M, 0.0)) R = ProjectPointOnPlane(P, Tri.Plane);
    R = ProjectPointOnPlane(R, Tri.Plane);
    const T3DCoordinate U = ProjectPointOnPlane(Add(R, Mul(Dir, 50.0)), Tri.Plane);
    const std::int32_t Edges[3][2] = {{Tri.V[0], Tri.V[1]}, {Tri.V[1], Tri.V[2]}, {Tri.V[2], Tri.V[0]}};
    for (const auto& E : Edges) {
      if ((E[0] == Entry[0] && E[1] == Entry[1]) || (E[0] == Entry[1] && E[1] == Entry[0])) continue;
      T3DCoordinate Q;
      double T = 0;
      const TPointData& A = Vertices[(std::size_t)E[0]];
      const TPointData& B = Vertices[(std::size_t)E[1]];
      if (!SegmentsCross(R, U, A.Coordinate, B.Coordinate, Q, T)) continue;
      if (!(std::fabs(PlaneDistance(Q, Tri.Plane)) < 0.1)) continue;
      P = Q;
      Dir = Add(A.Direction, Mul(Sub(B.Direction, A.Direction), T));
      Entry[0] = E[0];
      Entry[1] = E[1];
      Next = -1;
      for (std::int32_t t : A.Triangles)
        if (t != Index && std::find(B.Triangles.begin(), B.Triangles.end(), t) != B.Triangles.end()) {
          Next = t;
          break;
        }
      return true;
    }
    return false;
  }
};

}  // namespace

TMavaFlowline::TMavaFlowline(TTavrenOwner* AOwner) : TTavrenBase(AOwner), Curve(TMavaSpline::Create()) {}

TMavaFlowline::~TMavaFlowline() = default;

TColor TMavaFlowline::GetColor() {
  TTavren* M = Model();
  if (!M) return 0x00D7FF;
  return IsSelected() ? M->Preferences->SelectColor : M->Preferences->FlowLineColor;
}

TTavrenObjectList* TMavaFlowline::GetSelectionList() {
  TTavren* M = Model();
  return M ? &M->SelectedFlowlines : nullptr;
}

TTavrenObjectList* TMavaFlowline::GetOwnerList() {
  TTavren* M = GetOwnerModel();
  return M ? &M->Flowlines : nullptr;
}

void TMavaFlowline::Clear() {
  TTavrenBase::Clear();
  StartPoint = SecondPoint = T3DCoordinate{};
  Curve->Clear();
  Build = false;
}

void TMavaFlowline::SetBuild(bool Value) {
  Build = Value;
  if (!Value) Curve->Clear();
}

bool TMavaFlowline::IsVisible() {
  TTavren* M = Model();
  return M && M->Display->ShowFlowlines();
}

void TMavaFlowline::Rebuild() {
  SetBuild(false);
  TTavren* M = Model();
  if (!M) return;
  M->SetStatusText(Translate("Rebuilding") + " " + Translate("flowline") + " " + std::to_string(GetIndex()));
  if (!M->SurfaceIsBuilt()) M->Surface->Rebuild();
  const double Draft = M->ProjectSettings->Draft();

  // Wetted faces: the refined faces of the hydrostatic layers reaching down to the draught.
  std::vector<TMavaSubdivisionFace*> Faces;
  for (std::int32_t l = 0; l < M->Surface->NumberOfLayers(); ++l) {
    TMavaSubdivisionLayer* Layer = M->Surface->GetLayer(l);
    if (!Layer || !Layer->GetUseInHydrostatics()) continue;
    for (std::int32_t f = 0; f < Layer->NumberOfItems(); ++f) {
      TMavaSubdivisionControlFace* CF = Layer->GetItem(f);
      if (!CF || CF->Min.Z > Draft) continue;
      for (std::int32_t c = 0; c < CF->NumberOfChildren(); ++c) {
        TMavaSubdivisionFace* Child = CF->GetChild(c);
        for (std::int32_t p = 0; p < Child->NumberOfPoints(); ++p)
          if (Child->GetPoint(p)->GetCoordinate().Z <= Draft) {
            Faces.push_back(Child);
            break;
          }
      }
    }
  }
  if (Faces.empty()) {
    M->SetStatusText("");
    Build = true;
    return;
  }

  TTracer Tr;
  std::unordered_map<TMavasubdivisionPoint*, std::int32_t> Index;
  Tr.Triangles.reserve(Faces.size() * 2);
  auto VertexOf = [&](TMavasubdivisionPoint* P) {
    auto [It, New] = Index.try_emplace(P, (std::int32_t)Tr.Vertices.size());
    if (New) {
      TTracer::TPointData D;
      D.Coordinate = P->GetCoordinate();
      // The flow runs aft: (-1, 0, 0) in the tangent plane of the vertex.
      const T3DCoordinate N = P->GetNormal();
      const double NN = Dot(N, N);
      T3DCoordinate V{-1, 0, 0};
      if (NN > 0) V = Sub(V, Mul(N, Dot(V, N) / NN));
      const double Len = std::sqrt(Dot(V, V));
      D.Direction = Len > 1e-9 ? Mul(V, 1.0 / Len) : T3DCoordinate{};
      Tr.Vertices.push_back(std::move(D));
    }
    return It->second;
  };
  for (TMavaSubdivisionFace* F : Faces) {
    const std::int32_t n = F->NumberOfPoints();
    if (n < 3) continue;
    const std::int32_t V0 = VertexOf(F->GetPoint(0));
    for (std::int32_t i = 2; i < n; ++i) {
      TTracer::TTriangle T;
      T.V[0] = V0;
      T.V[1] = VertexOf(F->GetPoint(i - 1));
      T.V[2] = VertexOf(F->GetPoint(i));
      T.Plane = PlanePoints(Tr.Vertices[(std::size_t)T.V[0]].Coordinate, Tr.Vertices[(std::size_t)T.V[1]].Coordinate,
                            Tr.Vertices[(std::size_t)T.V[2]].Coordinate);
      const std::int32_t Ti = (std::int32_t)Tr.Triangles.size();
      Tr.Triangles.push_back(T);
      for (std::int32_t v : T.V) Tr.Vertices[(std::size_t)v].Triangles.push_back(Ti);
    }
  }

  // Start: where the line of sight meets the wetted hull nearest to the pick.
  std::int32_t Current = -1;
  T3DCoordinate S{};
  double Best = 1e8;
  for (std::size_t t = 0; t < Tr.Triangles.size(); ++t) {
    const TTracer::TTriangle& T = Tr.Triangles[t];
    const double u = PlaneDistance(StartPoint, T.Plane), g = PlaneDistance(SecondPoint, T.Plane);
    if (!((u < 0 && g > 0) || (u > 0 && g < 0))) continue;
    const double F = g == u ? 0.5 : -u / (g - u);
    const T3DCoordinate C = Add(StartPoint, Mul(Sub(SecondPoint, StartPoint), F));
    if (!PointInTriangle3D(C, Tr.Vertices[(std::size_t)T.V[0]].Coordinate, Tr.Vertices[(std::size_t)T.V[1]].Coordinate,
                           Tr.Vertices[(std::size_t)T.V[2]].Coordinate, 0.0))
      continue;
    const double Dist = Distance3D(C, StartPoint);
    if (Dist < Best) {
      Best = Dist;
      S = C;
      Current = (std::int32_t)t;
    }
  }
  // A line of sight that meets the hull first above the waterline (in a face
  // that reaches down through it) has no wetted start: a trace from there
  // would be trimmed to its start alone, a line nobody sees.
  if (Current < 0 || S.Z > Draft) {
    M->SetStatusText("");
    Build = true;
    return;
  }

  // Start direction: the vertex directions weighted by the barycentric
  // weights of S. Rounding makes the weights' sum miss 1 by a few ulps, so
  // it is compared with a tolerance.
  T3DCoordinate Dir{};
  {
    const TTracer::TTriangle& T = Tr.Triangles[(std::size_t)Current];
    const TTracer::TPointData &K = Tr.Vertices[(std::size_t)T.V[0]], &L = Tr.Vertices[(std::size_t)T.V[1]],
                              &Mv = Tr.Vertices[(std::size_t)T.V[2]];
    const T3DCoordinate d = Sub(L.Coordinate, K.Coordinate), e = Sub(Mv.Coordinate, K.Coordinate),
                        w = Sub(S, K.Coordinate);
    const double dd = Dot(d, d), de = Dot(d, e), ee = Dot(e, e), wd = Dot(w, d), we = Dot(w, e);
    const double o = de * de - dd * ee;
    if (o != 0) {
      const double WM = (de * wd - dd * we) / o, WL = (de * we - ee * wd) / o, WK = 1 - WM - WL;
      if (std::fabs((WK + WL) + WM - 1.0) <= 1e-9)
        Dir = Add(Add(Mul(K.Direction, WK), Mul(L.Direction, WL)), Mul(Mv.Direction, WM));
    }
  }

  // A start on a vertex or an edge lies in several triangles; the trace
  // must begin in the one the flow runs into, or its first step finds no
  // edge ahead and the line ends where it starts.
  {
    auto Holds = [&](std::size_t t, const T3DCoordinate& X) {
      const TTracer::TTriangle& T = Tr.Triangles[t];
      return PointInTriangle3D(ProjectPointOnPlane(X, T.Plane), Tr.Vertices[(std::size_t)T.V[0]].Coordinate,
                               Tr.Vertices[(std::size_t)T.V[1]].Coordinate,
                               Tr.Vertices[(std::size_t)T.V[2]].Coordinate, 0.0);
    };
    const T3DCoordinate Ahead = Add(S, Mul(Dir, 0.0005));
    if (!Holds((std::size_t)Current, Ahead)) {
      const TTracer::TTriangle Start = Tr.Triangles[(std::size_t)Current];
      bool Found = false;
      for (std::int32_t v : Start.V) {
        for (std::int32_t t : Tr.Vertices[(std::size_t)v].Triangles)
          if (t != Current && Holds((std::size_t)t, S) && Holds((std::size_t)t, Ahead)) {
            Current = t;
            Found = true;
            break;
          }
        if (Found) break;
      }
    }
  }

  Curve->Add(S);
  std::int32_t Entry[2] = {-1, -1};
  T3DCoordinate P = S;
  for (int Steps = 0; Steps < MaxSteps && Current >= 0; ++Steps) {
    const bool WasVisited = Tr.Triangles[(std::size_t)Current].Visited;
    std::int32_t Next = -1;
    if (!Tr.Step(Current, P, Dir, Entry, Next)) break;
    if (!WasVisited) Curve->Add(P);
    Current = Next;
  }

  // Trim at the waterline: the part above the draught goes, the last
  // segment that climbs through it ends on it.
  while (Curve->GetNumberOfPoints() >= 2) {
    const std::int32_t n = Curve->GetNumberOfPoints();
    const T3DCoordinate Last = Curve->GetPoint(n - 1), Before = Curve->GetPoint(n - 2);
    if (Last.Z > Draft && Before.Z > Draft) {
      Curve->DeletePoint(n - 1);
      continue;
    }
    if (Last.Z > Draft && Before.Z < Draft) {
      const double F = (Draft - Before.Z) / (Last.Z - Before.Z);
      Curve->FSetPoint(n - 1, {Before.X + (Last.X - Before.X) * F, Before.Y + (Last.Y - Before.Y) * F, Draft});
    } else if (Last.Z > Draft && Before.Z == Draft) {
      // The line met the waterline exactly at a vertex: it ends there,
      // not one step above it.
      Curve->DeletePoint(n - 1);
    }
    break;
  }
  M->SetStatusText("");
  Build = true;
}

void TMavaFlowline::Draw(IMavaOpenGLViewport& Viewport) {
  TTavren* M = Model();
  if (!M) return;
  if (!Build) Rebuild();
  const bool BodyPlan = ShowsBodyPlan(M, Viewport);
  const double Midship = M->ProjectSettings->MidshipLocation();
  if (Curve->GetNumberOfPoints() >= 2) {
    T3DCoordinate P = Curve->GetPoint(0);
    if (BodyPlan && IsMirroredInBodyPlan(P, Midship)) P.Y = -P.Y;
    // The dot grows with the square root of the zoom from the drawn point
    // size; a zoom that is no positive number leaves it at that size.
    const double Zoom = Viewport.Zoom();
    const double Grow = std::isfinite(Zoom) && Zoom > 0.0 ? std::sqrt(Zoom) : 1.0;
    const int Size = (int)std::clamp(std::nearbyint((M->Preferences->GetPointSize() + 1) * Grow), 1.0, 255.0);
    Viewport.SetPointSmooth(true);
    Viewport.DrawPoint(P, (std::uint8_t)Size, IsSelected() ? M->Preferences->SelectColor : 0xFFFFFF,
                       false);
    Viewport.SetPointSmooth(false);
  }
  Curve->Color = GetColor();
  Curve->SetFragments(400);
  if (BodyPlan) {
    Curve->DrawGLBodyplan(Viewport, T3DPlane{1, 0, 0, -Midship});
    return;
  }
  Curve->DrawGL(Viewport, nullptr);
  if (M->Display->ModelView() == TMavaModelView::MvBoth) {
    auto Mirror = TMavaSpline::Create();
    Mirror->Assign(*Curve);
    for (std::int32_t i = 0; i < Mirror->GetNumberOfPoints(); ++i) {
      T3DCoordinate Q = Mirror->GetPoint(i);
      Q.Y = -Q.Y;
      Mirror->FSetPoint(i, Q);
    }
    Mirror->DrawGL(Viewport, nullptr);
  }
}

void TMavaFlowline::DistanceToCursor(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport,
                                     T3DCoordinate& Point, double& Distance) {
  double Depth = 0.0;
  Distance = DistanceToCursorDepth(X, Y, Viewport, Point, Depth);
}

double TMavaFlowline::DistanceToCursorDepth(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport,
                                            T3DCoordinate& Point, double& Depth) {
  double Distance = 1000000.0;
  TTavren* M = Model();
  Point = T3DCoordinate{};
  Depth = 1000000.0;
  if (ShowsBodyPlan(M, Viewport)) {
    Distance = Curve->DistanceToCursorMirrored(X, Y, Viewport, M->ProjectSettings->MidshipLocation(), Depth);
    return Distance;
  }
  Distance = Curve->DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  if (M && M->Display->ModelView() == TMavaModelView::MvBoth) {
    auto Mirror = TMavaSpline::Create();
    Mirror->Assign(*Curve);
    for (std::int32_t i = 0; i < Mirror->GetNumberOfPoints(); ++i) {
      T3DCoordinate Q = Mirror->GetPoint(i);
      Q.Y = -Q.Y;
      Mirror->FSetPoint(i, Q);
    }
    T3DCoordinate MP{};
    double MDepth = 0.0;
    const double MD = Mirror->DistanceToCursorGL(X, Y, Viewport, MP, MDepth);
    if (MD < Distance && MDepth <= Depth) {
      Distance = MD;
      Point = MP;
      Depth = MDepth;
    }
  }
  return Distance;
}

// The record: the pick (as a 2D point in a view before 206), the build and
// selection flags, and the traced line with its knuckles.
void TMavaFlowline::LoadBinary(TMavaFileBuffer& Source) {
  const std::uint16_t v = Source.Version;
  if (v >= FullPickVersion) {
    Source.LoadCoordinate(StartPoint);
    Source.LoadCoordinate(SecondPoint);
  } else {
    // Read in the width it was written in (single floats in single-precision files).
    T2DCoordinate Q{};
    std::int32_t View = 0;
    Source.Load2DPoint(Q);
    Source.LoadInteger(View);
    switch (View) {
      case 0: StartPoint = {-1000, Q.X, Q.Y}, SecondPoint = {1000, Q.X, Q.Y}; break;
      case 1: StartPoint = {Q.X, -1000, Q.Y}, SecondPoint = {Q.X, 1000, Q.Y}; break;
      case 2: StartPoint = {Q.X, Q.Y, 1000}, SecondPoint = {Q.X, Q.Y, -1000}; break;
      default: Source.FailRead(); return;
    }
  }
  bool Built = false, Sel = false;
  Source.LoadBoolean(Built);
  Source.LoadBoolean(Sel);
  std::int32_t n = 0;
  Source.LoadInteger(n);
  Curve->Clear();
  const std::int64_t PointSize = 3 * (Source.SinglePrecision ? 4 : 8) + 1;
  if (!Source.CheckCount(n, PointSize)) return;
  Curve->SetCapacity(n);
  for (std::int32_t i = 0; i < n && !Source.ReadError; ++i) {
    T3DCoordinate P{};
    bool Knuckle = false;
    Source.LoadCoordinate(P);
    Source.LoadBoolean(Knuckle);
    Curve->Add(P);
    Curve->FSetKnuckle(i, Knuckle);
  }
  Build = Built;
  if (Sel && !Source.ReadError)
    if (TTavren* M = Model()) M->SelectedFlowlines.AddSorted(this);
}

void TMavaFlowline::SaveBinary(TMavaFileBuffer& Destination) {
  const std::uint16_t v = Destination.Version;
  if (v >= FullPickVersion) {
    Destination.AddCoordinate(StartPoint);
    Destination.AddCoordinate(SecondPoint);
  } else {
    if (!Build) Rebuild();
    T3DCoordinate Dir = Sub(SecondPoint, StartPoint);
    NormalizeVector(Dir);
    const TMavaPlaneType PT = PlaneTypeOfVector(Dir);
    const std::int32_t View = PT == PtYZ ? 0 : PT == PtXZ ? 1 : 2;
    const T3DCoordinate P = Curve->GetNumberOfPoints() > 0 ? Curve->GetPoint(0)
                                                           : Mul(Add(StartPoint, SecondPoint), 0.5);
    Destination.Add2DPoint(Project2D(P, PT));
    Destination.AddInteger(View);
  }
  Destination.AddBoolean(Build);
  Destination.AddBoolean(IsSelected());
  const std::int32_t n = Curve->GetNumberOfPoints();
  Destination.AddInteger(n);
  for (std::int32_t i = 0; i < n; ++i) {
    Destination.AddCoordinate(Curve->GetPoint(i));
    Destination.AddBoolean(Curve->FGetKnuckle(i));
  }
}
