// Control points that move without changing the net: the refined topology
// stays, and only the positions are computed again, from the record that
// the full refinement left (TSubdivisionReplay). The record is taken on the
// first rebuild after a move, so plain rebuilds pay nothing for it.
#include "surface/MavaSubdivisionSurface.h"

void TMavaSubdivisionSurface::ControlPointMoved() {
  // Not built: either nothing is kept, or the topology is already kept.
  if (!Build) return;
  if (!HasRefinedFaces() || CurrentSubdivisionLevel == 0) {
    SetBuild(false);
    return;
  }
  // Everything derived from positions goes; the refined elements stay.
  TMavaEntity::SetBuild(false);
  DestroyOctree();
  MarkSectionCornersStale();
  HullFlatFaces_.reset();
  // The refined elements stay: the draw caches keep their topology and
  // take the new positions of what moved.
  ++DrawGeneration_;
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->SetBuild(false);
  GaussianCurvature.clear();
  MinGaussianCurvature = 0.0;
  MaxGaussianCurvature = 0.0;
  PositionsStale_ = true;
}

std::vector<std::uint64_t> TMavaSubdivisionSurface::NetSignature() const {
  std::vector<std::uint64_t> s;
  s.reserve(4 * ControlPoints.Count() + 6 * ControlEdges.Count() + 6 * (ControlFaces.Count() + PlacedFaces.Count()));
  s.insert(s.end(), {SubdivisionLevel, QuadSubdivision, UseLimitPoints, (std::uint64_t)ControlPoints.Count(),
                     (std::uint64_t)ControlEdges.Count(), (std::uint64_t)ControlFaces.Count(),
                     (std::uint64_t)PlacedFaces.Count(), (std::uint64_t)ControlCurves.Count()});
  // Serials are never reused, so they name an element for good.
  for (const TMavaSubdivisionControlPoint* p : ControlPoints) s.insert(s.end(), {p->Serial, p->VertexType});
  for (const TMavaSubdivisionControlEdge* e : ControlEdges)
    s.insert(s.end(), {e->Serial, e->StartPoint ? e->StartPoint->Serial : 0, e->EndPoint ? e->EndPoint->Serial : 0,
                       (std::uint64_t)e->Crease, e->Curve ? e->Curve->Serial : 0});
  for (const TMavaSubdivisionControlFace* f : RefinedFaces()) {
    s.insert(s.end(), {f->Serial, (std::uint64_t)f->Points().Count()});
    for (const TMavasubdivisionPoint* p : f->Points()) s.push_back(p->Serial);
  }
  for (const TMavaSubdivisionControlCurve* c : ControlCurves) {
    s.insert(s.end(), {c->Serial, (std::uint64_t)c->ControlPoints.Count()});
    for (int i = 0; i < c->ControlPoints.Count(); ++i) s.push_back(c->ControlPoints.Items(i)->Serial);
  }
  return s;
}

bool TMavaSubdivisionSurface::UpdatePositions() {
  if (Replay_->PointCount() != (std::size_t)Points.Count() || Replay_->Steps.size() != CurrentSubdivisionLevel ||
      (Replay_->Steps.empty() ? 0 : Replay_->Steps[0].VertexCount) != ControlPoints.Count())
    return false;
  std::vector<T3DCoordinate>& control = Replay_->Control;
  control.resize(ControlPoints.Count());
  for (std::int32_t i = 0; i < ControlPoints.Count(); ++i) control[i] = ControlPoints.Items(i)->Coordinate;
  Replay_->Run();
  const std::vector<T3DCoordinate>& coordinates = Replay_->Coordinates;
  if (Replay_->Local) {
    // Only the points that depend on the moved control points were
    // computed; the shading normals of their neighbours change with them.
    for (std::int32_t i : Replay_->Changed) {
      TMavasubdivisionPoint* p = Points.Items(i);
      p->Coordinate = coordinates[i];
      for (TMavaSubdivisionFace* f : p->Faces())
        for (TMavasubdivisionPoint* q : f->Points()) {
          q->NormalValid = false;
          const std::uint32_t k = (std::uint32_t)q->StepIndex_;
          if (k >= (std::uint32_t)Points.Count() || Points.Items((std::int32_t)k) != q)
            DrawStaleUnlisted_ = true;
          else if (!q->DrawStale)
            DrawStalePoints_.push_back((std::int32_t)k);
          q->DrawStale = true;
        }
    }
  } else {
    for (std::int32_t i = 0; i < Points.Count(); ++i) {
      TMavasubdivisionPoint* p = Points.Items(i);
      p->Coordinate = coordinates[i];
      p->NormalValid = false;
    }
    AllPositionsMoved_ = true;
  }
  PositionsStale_ = false;
  Build = true;
  ++PositionsOnlyUpdates_;
  if (Replay_->Local) ++LocalPositionUpdates_;
  FinishBuild(true);
  ReplayedGeneration_ = DrawGeneration_;
  return true;
}

void TMavaSubdivisionSurface::LayerBoxFromKeptTopology(TMavaSubdivisionLayer& Layer) {
  // The same walk and comparisons as TMavaSubdivisionControlFace::
  // CalculateExtents, so the same bits (a point met again changes nothing,
  // the comparisons being strict), without collecting the points anew.
  Layer.Min = Layer.Max = T3DCoordinate{};
  bool first = true;
  const std::vector<T3DCoordinate>& coordinates = Replay_->Coordinates;
  for (TMavaSubdivisionControlFace* f : Layer.Items) {
    f->Min = f->Max = f->Points().Count() ? f->Points()[0]->Coordinate : T3DCoordinate{};
    const auto slot = ReplayBoxSlot_.find(f);
    if (slot != ReplayBoxSlot_.end()) {
      const std::int32_t* k = Replay_->BoxPoints.data() + Replay_->BoxStarts[slot->second];
      const std::int32_t* end = Replay_->BoxPoints.data() + Replay_->BoxStarts[slot->second + 1];
      f->Min = f->Max = coordinates[*k];
      for (++k; k < end; ++k) MinMax(coordinates[*k], f->Min, f->Max);
    } else if (f->Children.empty()) {
      for (TMavasubdivisionPoint* p : f->Points()) MinMax(p->Coordinate, f->Min, f->Max);
    } else {
      f->Min = f->Max = f->Children[0]->Points()[0]->Coordinate;
      for (TMavaSubdivisionFace* child : f->Children)
        for (TMavasubdivisionPoint* p : child->Points()) MinMax(p->Coordinate, f->Min, f->Max);
    }
    if (first) {
      Layer.Min = f->Min;
      Layer.Max = f->Max;
      first = false;
    } else {
      MinMax(f->Min, Layer.Min, Layer.Max);
      MinMax(f->Max, Layer.Min, Layer.Max);
    }
  }
}
