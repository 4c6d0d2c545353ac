// The hull of a hard-chine boat built from its chine lines: one row of
// control points along each chine, a developable strake layer between
// neighbouring chines, creases and control curves along the chines, and a
// "Close hull" layer that closes the shape down to the centre plane.
//
// The net is added to whatever the model holds. The routine therefore works
// only on what it made itself: it adds new layers (never renaming or
// flagging the user's), deletes only the points and layers it created and
// left unused, moves none of the user's points, and never lowers the
// model's precision.
#include <algorithm>
#include <unordered_set>

#include "foundation/MavaMatrices.h"
#include "geometry/MavaSpline.h"
#include "model/MavaEdit.h"
#include "model/MavaMarker.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using TPointSet = std::unordered_set<const TMavaSubdivisionControlPoint*>;

// Appends P unless it is already listed.
void AddOnce(std::vector<TMavaSubdivisionControlPoint*>& List, TMavaSubdivisionControlPoint* P) {
  if (P && std::find(List.begin(), List.end(), P) == List.end()) List.push_back(P);
}

}  // namespace

void TTavren::BuildHullFromChines(std::int32_t N, std::vector<std::unique_ptr<TMavaSpline>>& Chines) {
  const std::int32_t NC = static_cast<std::int32_t>(Chines.size());
  // With fewer than two samples per chine (t = k / (N - 1)) or fewer than two
  // chines there is nothing to span.
  if (N < 2 || NC < 2) {
    Chines.clear();
    return;
  }
  TMavaSubdivisionSurface& S = *Surface;
  TPointSet Existing(S.ControlPoints.begin(), S.ControlPoints.end());
  TPointSet Made;
  const auto AddPoint = [&](const T3DCoordinate& P) {
    TMavaSubdivisionControlPoint* Q = S.AddControlPoint(P, true, 1e-5);
    if (!Existing.count(Q)) Made.insert(Q);
    return Q;
  };

  // 1, 2: new layers only; the user's layers keep their names and flags.
  std::vector<TMavaSubdivisionLayer*> NewLayers;
  std::vector<TMavaSubdivisionLayer*> Strakes;
  for (std::int32_t i = 1; i < NC; ++i) {
    TMavaSubdivisionLayer* L = S.AddNewLayer();
    L->SetName(Translate("Strake") + " " + std::to_string(i));
    L->SetDevelopable(true);
    Strakes.push_back(L);
    NewLayers.push_back(L);
  }
  TMavaSubdivisionLayer* CloseLayer = S.AddNewLayer();
  CloseLayer->SetName(Translate("Close hull"));
  NewLayers.push_back(CloseLayer);

  // 3: the interpolation matrix of a uniform cubic B-spline through its end points.
  TMavaMatrix Fit;
  Fit.SetSize(N, N);
  Fit.Fill(0.0);
  Fit.SetValue(0, 0, 1.0);
  Fit.SetValue(N - 1, N - 1, 1.0);
  for (std::int32_t r = 1; r <= N - 2; ++r) {
    Fit.SetValue(r, r - 1, 1.0 / 6.0);
    Fit.SetValue(r, r, 2.0 / 3.0);
    Fit.SetValue(r, r + 1, 1.0 / 6.0);
  }
  const std::unique_ptr<TMavaMatrix> Inverse = Fit.Invert();

  // 4: the control points whose limit curve runs through the samples.
  std::vector<std::vector<TMavaSubdivisionControlPoint*>> P((std::size_t)N,
                                                            std::vector<TMavaSubdivisionControlPoint*>((std::size_t)NC));
  for (std::int32_t c = 0; c < NC; ++c) {
    TMavaSpline& Chine = *Chines[(std::size_t)c];
    TMavaMatrix Samples;
    Samples.SetSize(3, N);
    for (std::int32_t k = 0; k < N; ++k) {
      const T3DCoordinate Q = Chine.Value(static_cast<double>(k) / (N - 1));
      Samples.SetValue(k, 0, Q.X);
      Samples.SetValue(k, 1, Q.Y);
      Samples.SetValue(k, 2, Q.Z);
    }
    const std::unique_ptr<TMavaMatrix> Positions = Inverse ? Inverse->Multiply(Samples) : Samples.Clone();
    for (std::int32_t k = 0; k < N; ++k) {
      T3DCoordinate Q{Positions->GetValue(k, 0), Positions->GetValue(k, 1), Positions->GetValue(k, 2)};
      if (Q.Y < 0) Q.Y = 0;
      P[(std::size_t)k][(std::size_t)c] = AddPoint(Q);
    }
  }

  // 5: the chines stay as markers to compare the surface with.
  for (std::int32_t c = 0; c < NC; ++c) {
    TMavaSpline& Chine = *Chines[(std::size_t)c];
    TMavaMarker* Marker = TTavrenBase::Create<TMavaMarker>(this).release();
    Markers.Add(Marker);
    for (std::int32_t i = 0; i < Chine.GetNumberOfPoints(); ++i)
      Marker->Spline->AddWithKnuckle(Chine.GetPoint(i), Chine.FGetKnuckle(i));
  }

  // 6: the strake faces.
  std::vector<TMavaSubdivisionControlPoint*> Corners;
  for (std::int32_t r = 1; r < N; ++r)
    for (std::int32_t c = 1; c < NC; ++c) {
      Corners.clear();
      AddOnce(Corners, P[(std::size_t)r][(std::size_t)c]);
      AddOnce(Corners, P[(std::size_t)r - 1][(std::size_t)c]);
      AddOnce(Corners, P[(std::size_t)r - 1][(std::size_t)c - 1]);
      AddOnce(Corners, P[(std::size_t)r][(std::size_t)c - 1]);
      if (Corners.size() >= 3) S.AddControlFaceFromPoints(Corners, true, Strakes[(std::size_t)c - 1]);
    }

  // 7, 8: creases and a control curve along each chine.
  for (std::int32_t c = 0; c < NC; ++c) {
    for (std::int32_t r = 1; r < N; ++r)
      if (TMavaSubdivisionEdge* E = S.EdgeExists(P[(std::size_t)r - 1][(std::size_t)c], P[(std::size_t)r][(std::size_t)c]))
        E->SetCrease(true);
    auto* Curve = new TMavaSubdivisionControlCurve(&S);
    for (std::int32_t r = 0; r < N; ++r) Curve->AddControlPoint(P[(std::size_t)r][(std::size_t)c]);
    S.AddControlCurve(Curve);
    for (std::int32_t r = 1; r < N; ++r)
      if (TMavaSubdivisionEdge* E = S.EdgeExists(P[(std::size_t)r - 1][(std::size_t)c], P[(std::size_t)r][(std::size_t)c]))
        E->Curve = Curve;
  }

  // 9: three sides of the grid.
  std::vector<TMavaSubdivisionControlPoint*> Boundary;
  for (std::int32_t c = NC - 1; c >= 1; --c) Boundary.push_back(P[(std::size_t)N - 1][(std::size_t)c]);
  for (std::int32_t r = N - 1; r >= 0; --r) Boundary.push_back(P[(std::size_t)r][0]);
  for (std::int32_t c = 1; c < NC; ++c) Boundary.push_back(P[0][(std::size_t)c]);

  // 10: their copies on the centre plane.
  std::vector<TMavaSubdivisionControlPoint*> Copies;
  for (TMavaSubdivisionControlPoint* B : Boundary) {
    const T3DCoordinate C = B->GetCoordinate();
    if (C.Y == 0.0) {
      Copies.push_back(B);
      continue;
    }
    TMavaSubdivisionControlPoint* Q = AddPoint({C.X, 0.0, C.Z});
    if (Q->GetCoordinate().Y != 0.0 && Made.count(Q)) Q->SetCoordinate({Q->GetCoordinate().X, 0.0, Q->GetCoordinate().Z});
    Copies.push_back(Q);
  }

  // 11: the faces that close the hull.
  for (std::size_t k = 1; k < Boundary.size(); ++k) {
    Corners.clear();
    AddOnce(Corners, Copies[k]);
    AddOnce(Corners, Copies[k - 1]);
    AddOnce(Corners, Boundary[k - 1]);
    AddOnce(Corners, Boundary[k]);
    if (Corners.size() >= 3) S.AddControlFaceFromPoints(Corners, false, CloseLayer);
  }

  // 12: creases along the last row.
  for (std::int32_t c = 1; c < NC; ++c)
    if (TMavaSubdivisionEdge* E = S.EdgeExists(P[(std::size_t)N - 1][(std::size_t)c - 1], P[(std::size_t)N - 1][(std::size_t)c]))
      E->SetCrease(true);

  // 13: only what this routine made and left unused goes again.
  for (auto it = NewLayers.rbegin(); it != NewLayers.rend(); ++it)
    if ((*it)->NumberOfItems() == 0) {
      RemoveLayerReferences(*it);
      (*it)->Delete();
    }
  if (!S.ActiveLayer && S.NumberOfLayers() > 0) S.SetActiveLayer(S.GetLayer(S.NumberOfLayers() - 1));
  for (std::int32_t i = S.NumberOfControlPoints() - 1; i >= 0; --i) {
    TMavaSubdivisionControlPoint* Q = S.GetControlPoint(i);
    if (Made.count(Q) && Q->NumberOfFaces() == 0) Q->Delete();
  }

  // 14
  Rebuild();
  if (GetPrecision() < FpHigh) SetPrecision(FpHigh);
  ZoomExtentsAll(true);
  SetFileChanged(true);
  Chines.clear();
  Edit->CheckMainParticulars();
}
