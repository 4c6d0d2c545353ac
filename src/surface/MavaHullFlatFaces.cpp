/*
 * Flattens the refined hull in two passes over its control faces: the first only counts, so that
 * the arrays can be reserved, and the second copies corners, boxes and boundary points. The fan
 * sums are formed last, because their reference point comes from the box of everything copied. The
 * surface keeps the result and makes it again when its number of faces no longer matches.
 */
#include "surface/MavaHullFlatFaces.h"

#include <cmath>

#include "surface/MavaSubdivisionSurface.h"

// Adds to T without clearing it, so calls for several polygons accumulate. N corners give N - 2
// triangles, all sharing P[0]; two corners add nothing.
void AddPolygonFaceTerms(const T3DCoordinate* P, int N, const T3DCoordinate& R, TMavaFaceTerms& T) {
  const double ax = P[0].X - R.X, ay = P[0].Y - R.Y, az = P[0].Z - R.Z;
  for (int k = 2; k < N; ++k) {
    const double bx = P[k - 1].X - R.X, by = P[k - 1].Y - R.Y, bz = P[k - 1].Z - R.Z;
    const double cx = P[k].X - R.X, cy = P[k].Y - R.Y, cz = P[k].Z - R.Z;
    // Six times the signed volume of the tetrahedron from R to the triangle: corners at (1,0,0),
    // (0,1,0) and (0,0,1) from R give d = 1 and n = (1,1,1).
    const double d = ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
    const double s[3] = {ax + bx + cx, ay + by + cy, az + bz + cz};
    const double ux = bx - ax, uy = by - ay, uz = bz - az, vx = cx - ax, vy = cy - ay, vz = cz - az;
    const double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    const double area = 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    T.Det += d;
    T.Area += area;
    for (int i = 0; i < 3; ++i) {
      T.DetS[i] += d * s[i];
      T.N[i] += n[i];
      T.AreaS[i] += area * s[i];
      for (int j = 0; j < 3; ++j) T.SN[i][j] += s[i] * n[j];
    }
  }
}

TMavaFaceTerms MirroredFaceTerms(const TMavaFaceTerms& T) {
  // M = diag(1, -1, 1): det stays (the mirror and the reversed order each
  // change its sign), S and N become M S and M N, S (x) N becomes M (S (x) N) M.
  TMavaFaceTerms m = T;
  m.DetS[1] = -m.DetS[1];
  m.N[1] = -m.N[1];
  m.AreaS[1] = -m.AreaS[1];
  // Row 1 and column 1 change sign; SN[1][1] is negated twice and so keeps its value.
  for (int i = 0; i < 3; ++i) {
    m.SN[1][i] = -m.SN[1][i];
    m.SN[i][1] = -m.SN[i][1];
  }
  return m;
}

TMavaHullFlatFaces::TMavaHullFlatFaces(const TMavaSubdivisionSurface& Surface) {
  FaceStart.push_back(0);
  std::size_t corners = 0, faces = 0, controls = 0;
  for (const TMavaSubdivisionControlFace* Control : Surface.RefinedFaces()) {
    if (!Control) continue;
    ++controls;
    faces += Control->Children.size();
    for (const TMavaSubdivisionFace* Child : Control->Children) corners += static_cast<std::size_t>(Child->NumberOfPoints());
    if (Control->Children.size() == 0) {
      ++faces;
      corners += static_cast<std::size_t>(Control->NumberOfPoints());
    }
  }
  Controls.reserve(controls);
  FaceStart.reserve(faces + 1);
  Corners.reserve(corners);
  Index_.reserve(controls);
  bool any = false;
  T3DCoordinate lo{}, hi{};
  for (const TMavaSubdivisionControlFace* Control : Surface.RefinedFaces()) {
    if (!Control) continue;
    TMavaHullFlatControl c;
    // FaceStart holds one entry more than there are faces, so its size less one is the next face's
    // number: {0, 4, 8} means two faces, and the next is 2.
    c.FirstFace = static_cast<std::int32_t>(FaceStart.size() - 1);
    bool first = true;
    auto AddFace = [&](const TMavaSubdivisionFace* Face) {
      for (const TMavasubdivisionPoint* P : Face->Points()) {
        Corners.push_back(P->Coordinate);
        // The box starts at the first corner, since starting from zeros would stretch it to the
        // origin.
        if (first) c.Min = c.Max = P->Coordinate;
        MinMax(P->Coordinate, c.Min, c.Max);
        first = false;
      }
      FaceStart.push_back(static_cast<std::int32_t>(Corners.size()));
    };
    for (const TMavaSubdivisionFace* Child : Control->Children) AddFace(Child);
    // At precision 0 the refined mesh is the control net itself.
    if (Control->Children.size() == 0) AddFace(Control);
    c.EndFace = static_cast<std::int32_t>(FaceStart.size() - 1);
    c.FirstBoundary = static_cast<std::int32_t>(BoundaryPoints.size());
    for (const TMavasubdivisionPoint* P : Control->Points()) {
      const auto* point = static_cast<const TMavaSubdivisionControlPoint*>(P);
      if (point->IsBoundaryVertex()) BoundaryPoints.push_back(point);
    }
    c.EndBoundary = static_cast<std::int32_t>(BoundaryPoints.size());
    // A control face that gave no corners has no box and must not widen the total.
    if (!first) {
      if (!any) lo = c.Min, hi = c.Max;
      MinMax(c.Min, lo, hi);
      MinMax(c.Max, lo, hi);
      any = true;
    }
    Index_.emplace(Control, static_cast<std::int32_t>(Controls.size()));
    Controls.push_back(c);
  }
  Reference = {0.5 * (lo.X + hi.X), 0.0, 0.5 * (lo.Z + hi.Z)};
  for (TMavaHullFlatControl& c : Controls)
    for (std::int32_t f = c.FirstFace; f < c.EndFace; ++f)
      AddPolygonFaceTerms(Corners.data() + FaceStart[f], FaceStart[f + 1] - FaceStart[f], Reference, c.Terms);
}

const TMavaHullFlatFaces& TMavaSubdivisionSurface::HullFlatFaces() {
  // A placed copy joins a built surface without unbuilding it: the arrays
  // then miss its faces.
  std::size_t faces = 0;
  for (const TMavaSubdivisionControlFace* c : RefinedFaces()) faces += c ? 1 : 0;
  // Null faces are left out of the count, as the constructor skips them; otherwise the sizes would
  // never agree.
  if (!HullFlatFaces_ || HullFlatFaces_->Controls.size() != faces)
    HullFlatFaces_ = std::make_shared<TMavaHullFlatFaces>(*this);
  // The reference holds until HullFlatFaces_ is replaced, which a later call may do.
  return *HullFlatFaces_;
}
