#include "tanks/MavaExtrusionCompartment.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaPolygon2D.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolyline.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"
#include "tanks/MavaTankListModule.h"

namespace {

struct TSectionPoint {
  double Y = 0.0, Z = 0.0;
};

std::vector<TSectionPoint> SectionOf(const TMavaTankExtrusionCurve& Curve) {
  std::vector<TSectionPoint> r;
  for (std::int32_t i = 0; i < Curve.Curve->GetNumberOfPoints(); ++i) {
    const T3DCoordinate p = Curve.Curve->GetPoint(i);
    r.push_back({p.X, p.Y});
  }
  return r;
}

void SetPoints(TMavaTankExtrusionCurve& Curve, std::initializer_list<T3DCoordinate> Points) {
  Curve.Curve->Clear();
  for (const T3DCoordinate& p : Points) Curve.Curve->Add(p);
}

T3DPlane PlaneThrough(const T3DCoordinate& P, const T3DCoordinate& Q, const T3DCoordinate& R) {
  T3DCoordinate n = CrossProduct(SubtractPoints(Q, P), SubtractPoints(R, P));
  double l = std::sqrt(DotProduct(n, n));
  if (l == 0.0) l = 1e-7;
  n = {n.X / l, n.Y / l, n.Z / l};
  return {n.X, n.Y, n.Z, -DotProduct(n, P)};
}

// Clips a ring in (y, z) to Lo <= z <= Hi.
std::vector<TSectionPoint> ClipToBand(const std::vector<TSectionPoint>& Ring, double Lo, double Hi) {
  std::vector<TSectionPoint> out = Ring;
  for (int side = 0; side < 2; ++side) {
    const auto inside = [&](const TSectionPoint& p) { return side == 0 ? p.Z >= Lo - 1e-9 : p.Z <= Hi + 1e-9; };
    const double level = side == 0 ? Lo : Hi;
    std::vector<TSectionPoint> next;
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n; ++i) {
      const TSectionPoint& a = out[(i + n - 1) % n];
      const TSectionPoint& b = out[i];
      const bool ia = inside(a), ib = inside(b);
      if (ia != ib) {
        const double t = (level - a.Z) / (b.Z - a.Z);
        next.push_back({a.Y + t * (b.Y - a.Y), level});
      }
      if (ib) next.push_back(b);
    }
    out = std::move(next);
  }
  return out;
}

// Whether two segments of the polyline (closed: with the segment from its
// last point back to the first) that do not share a point cross each other
// inside both. A crossing turns part of the body inside out, and its
// volume then cancels against the rest instead of adding to it.
bool PolylineCrossesItself(const std::vector<TSectionPoint>& Points, bool Closed) {
  const std::size_t n = Points.size();
  const std::size_t segments = Closed ? n : (n > 0 ? n - 1 : 0);
  if (segments < 3) return false;
  const auto end = [&](std::size_t i) { return T2DCoordinate{Points[i % n].Y, Points[i % n].Z}; };
  for (std::size_t i = 0; i < segments; ++i)
    for (std::size_t j = i + 2; j < segments; ++j) {
      if (Closed && i == 0 && j == segments - 1) continue;  // they meet at the first point
      T2DCoordinate x;
      double t = 0.0;
      if (SegmentsIntersect2D(end(i), end(i + 1), end(j), end(j + 1), x, t)) return true;
    }
  return false;
}

// The cross section as its end faces outline it: a repeated first point
// dropped, and a last point off the centre plane joined to it at its own
// height.
std::vector<TSectionPoint> SectionOutline(std::vector<TSectionPoint> Section) {
  if (Section.size() < 2) return Section;
  const TSectionPoint first = Section.front(), last = Section.back();
  if (std::hypot(last.Y - first.Y, last.Z - first.Z) <= 0.001)
    Section.pop_back();
  else if (std::fabs(last.Y) > 1e-4)
    Section.push_back({0.0, last.Z});
  return Section;
}

}  // namespace

TMavaTankExtrusionCompartment::~TMavaTankExtrusionCompartment() = default;

std::unique_ptr<TMavaTankCompartment> TMavaTankExtrusionCompartment::Make(TTavrenOwner* Owner) {
  return TTavrenBase::Create<TMavaTankExtrusionCompartment>(Owner);
}

void TMavaTankExtrusionCompartment::SetDefaultPlanes() {
  CrossSection.Plane = {1.0, 0.0, 0.0, 0.0};
  AftContour.Plane = {0.0, 1.0, 0.0, 0.0};
  ForwardContour.Plane = {0.0, 1.0, 0.0, 0.0};
}

void TMavaTankExtrusionCompartment::Clear() {
  TMavaTankCompartment::Clear();
  Kind = MavaTanks::KindExtruded;
  CrossSection.Clear();
  AftContour.Clear();
  ForwardContour.Clear();
  SetDefaultPlanes();
  SetPoints(CrossSection, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  SetPoints(AftContour, {{1, 0, 0}, {1, 1, 0}});
  SetPoints(ForwardContour, {{2, 0, 0}, {2, 1, 0}});
}

void TMavaTankExtrusionCompartment::Assign(const TTavrenBase& Source) {
  TMavaTankCompartment::Assign(Source);
  if (auto* s = dynamic_cast<const TMavaTankExtrusionCompartment*>(&Source); s && s != this) {
    CrossSection.Assign(s->CrossSection);
    AftContour.Assign(s->AftContour);
    ForwardContour.Assign(s->ForwardContour);
  }
}

std::unique_ptr<TMavaTankBase> TMavaTankExtrusionCompartment::Copy() {
  auto c = TTavrenBase::Create<TMavaTankExtrusionCompartment>(GetOwner());
  c->Assign(*this);
  c->Name = Name + " " + Translate("(Copy)");
  return c;
}

void TMavaTankExtrusionCompartment::LoadBinary(TMavaFileBuffer& Source) {
  TMavaTankCompartment::LoadBinary(Source);
  CrossSection.LoadBinary(Source);
  AftContour.LoadBinary(Source);
  ForwardContour.LoadBinary(Source);
  // The planes are the kind's own, whatever a file holds.
  SetDefaultPlanes();
}

void TMavaTankExtrusionCompartment::SaveBinary(TMavaFileBuffer& Destination) {
  TMavaTankCompartment::SaveBinary(Destination);
  CrossSection.SaveBinary(Destination);
  AftContour.SaveBinary(Destination);
  ForwardContour.SaveBinary(Destination);
}

void TMavaTankExtrusionCompartment::Move(const T3DCoordinate& Offset) {
  CrossSection.Move({Offset.Y, Offset.Z});
  AftContour.Move({Offset.X, Offset.Z});
  ForwardContour.Move({Offset.X, Offset.Z});
  TMavaTankCompartment::Move(Offset);
}

double TMavaTankExtrusionCompartment::ContourAt(const TMavaTankExtrusionCurve& Contour, double Z) {
  const TMavaPolyLine& c = *Contour.Curve;
  const std::int32_t n = c.GetNumberOfPoints();
  if (n == 0) return 0.0;
  for (std::int32_t i = 0; i < n; ++i)
    if (std::fabs(c.GetPoint(i).Y - Z) <= 1e-4) return c.GetPoint(i).X;
  for (std::int32_t i = 1; i < n; ++i) {
    const T3DCoordinate a = c.GetPoint(i - 1), b = c.GetPoint(i);
    if ((a.Y < Z - 1e-4 && b.Y > Z + 1e-4) || (a.Y > Z + 1e-4 && b.Y < Z - 1e-4))
      return a.X + (Z - a.Y) / (b.Y - a.Y) * (b.X - a.X);
  }
  if (Z < c.GetPoint(0).Y) return c.GetPoint(0).X;
  if (Z > c.GetPoint(n - 1).Y) return c.GetPoint(n - 1).X;
  return 0.0;
}

void TMavaTankExtrusionCompartment::AddCharacteristicLevels(TFloatArray& Levels) {
  TMavaTankCompartment::AddCharacteristicLevels(Levels);
  for (const TMavaTankExtrusionCurve* c : {&CrossSection, &AftContour, &ForwardContour})
    for (std::int32_t i = 0; i < c->Curve->GetNumberOfPoints(); ++i) Levels.push_back(c->Curve->GetPoint(i).Y);
}

void TMavaTankExtrusionCompartment::CollectBoundaryPlanes(std::vector<T3DPlane>& Planes) {
  const std::vector<TSectionPoint> s = SectionOf(CrossSection);
  const auto add = [&](const T3DPlane& P) {
    if (PlaneIsValid(P)) Planes.push_back(P);
  };
  for (std::size_t i = 1; i < s.size(); ++i)
    add(PlaneThrough({0, s[i - 1].Y, s[i - 1].Z}, {0, s[i].Y, s[i].Z}, {1, s[i].Y, s[i].Z}));
  for (const TMavaTankExtrusionCurve* c : {&AftContour, &ForwardContour}) {
    const std::vector<TSectionPoint> p = SectionOf(*c);  // (x, z)
    for (std::size_t i = 1; i < p.size(); ++i)
      add(PlaneThrough({p[i].Y, 1, p[i].Z}, {p[i].Y, 0, p[i].Z}, {p[i - 1].Y, 0, p[i - 1].Z}));
  }
}

void TMavaTankExtrusionCompartment::Rebuild() {
  TMavaTankCompartment::Rebuild();
  TTavren* M = Model();
  if (M && M->TankList && M->TankList->Frozen && !(Tank && Tank->NonBuoyant)) return;
  const bool quiet = Tank && Tank->Quiet;
  if (M && !quiet) M->SetStatusText(Translate("Rebuilding") + ": " + (Tank ? Tank->GetNameText() : GetNameText()));
  BuildGeometry();
  FinishGeometry();
  if (M && !quiet) M->SetStatusText("");
}

void TMavaTankExtrusionCompartment::BuildGeometry() {
  // Levels of every point of the three curves.
  std::vector<double> levels;
  for (const TMavaTankExtrusionCurve* c : {&AftContour, &ForwardContour, &CrossSection})
    for (std::int32_t i = 0; i < c->Curve->GetNumberOfPoints(); ++i) levels.push_back(c->Curve->GetPoint(i).Y);
  std::sort(levels.begin(), levels.end());
  std::vector<double> unique;
  for (double l : levels)
    if (unique.empty() || l - unique.back() >= 1e-5) unique.push_back(l);
  // The section refined at every level.
  std::vector<TSectionPoint> section = SectionOf(CrossSection);
  // A section that stops off the centre plane is closed along its last
  // height to the centre plane, the ends as well as between them: left
  // open there, a body on one side would have its closing face and its
  // face on the centre plane in one loop that is not flat, and stay open.
  if (section.size() > 1) {
    const TSectionPoint first = section.front(), last = section.back();
    if (std::hypot(last.Y - first.Y, last.Z - first.Z) > 0.001 && std::fabs(last.Y) > 1e-4)
      section.push_back({0.0, last.Z});
  }
  // The ends close from there straight back to the first point; off the
  // centre plane that closing side is a face between the ends as well (on
  // it the centre-plane step completes the body), so that a body on both
  // sides that meets the centre plane only along an edge is closed on each.
  if (section.size() > 2) {
    const TSectionPoint first = section.front(), last = section.back();
    if (std::hypot(last.Y - first.Y, last.Z - first.Z) > 0.001 &&
        !(std::fabs(first.Y) <= 1e-4 && std::fabs(last.Y) <= 1e-4))
      section.push_back(first);
  }
  for (double level : unique)
    for (std::size_t i = section.size(); i-- > 1;) {
      const TSectionPoint a = section[i - 1], b = section[i];
      if ((a.Z > level + 1e-4 && b.Z < level - 1e-4) || (a.Z < level - 1e-4 && b.Z > level + 1e-4)) {
        const double t = (level - a.Z) / (b.Z - a.Z);
        section.insert(section.begin() + static_cast<std::ptrdiff_t>(i), TSectionPoint{a.Y + t * (b.Y - a.Y), level});
      }
    }
  // A section or contour that crosses itself, or contours that cross each
  // other, would give a body partly inside out: its volume would cancel
  // instead of add up, and the tank would count it without an error. Such a
  // compartment gets no body, so it counts as in error.
  if (PolylineCrossesItself(SectionOutline(SectionOf(CrossSection)), true) ||
      PolylineCrossesItself(SectionOf(AftContour), false) || PolylineCrossesItself(SectionOf(ForwardContour), false))
    return;
  bool aftFirst = false, forwardFirst = false;
  for (const TSectionPoint& p : section) {
    const double length = ContourAt(ForwardContour, p.Z) - ContourAt(AftContour, p.Z);
    aftFirst = aftFirst || length > 1e-4;
    forwardFirst = forwardFirst || length < -1e-4;
  }
  if (aftFirst && forwardFirst) return;
  std::vector<TMavaPolyMeshPoint*> aft, fwd;
  for (const TSectionPoint& p : section) {
    aft.push_back(Mesh->FindOrAddPoint({ContourAt(AftContour, p.Z), p.Y, p.Z}));
    fwd.push_back(Mesh->FindOrAddPoint({ContourAt(ForwardContour, p.Z), p.Y, p.Z}));
  }
  if (aft.size() == fwd.size()) {
    for (std::size_t k = 1; k < aft.size(); ++k) {
      TFasterList<TMavaPolyMeshPoint> face;
      for (TMavaPolyMeshPoint* p : {aft[k - 1], aft[k], fwd[k], fwd[k - 1]})
        if (face.IndexOf(p) < 0) face.Add(p);
      if (face.Count() >= 3) Mesh->AddFaceFromPoints(face);
    }
    BuildEnd(aft, AftContour, true);
    BuildEnd(fwd, ForwardContour, false);
    // Points that no face took (a section point the contours placed where
    // another already stood, a refinement point of a dropped face) would
    // count as the body's extremes.
    // (A deletion may take an isolated neighbour with it and shift the
    // list, so the walk repeats until it deletes nothing.)
    for (bool deleted = true; deleted;) {
      deleted = false;
      for (int i = Mesh->NumberOfPoints(); i-- > 0;) {
        if (i >= Mesh->NumberOfPoints()) continue;
        if (TMavaPolyMeshPoint* p = Mesh->GetPoint(i); p && p->NumberOfFaces() == 0) {
          p->Delete();
          deleted = true;
        }
      }
    }
  }
  Mesh->CreaseEdgesByAngle(5.0);
  ApplySide({0.0, 1.0, 0.0, 0.0});
}

void TMavaTankExtrusionCompartment::BuildEnd(std::vector<TMavaPolyMeshPoint*> List,
                                             const TMavaTankExtrusionCurve& Contour, bool Aft) {
  if (List.empty()) return;
  const T3DCoordinate first = List.front()->Coordinate, last = List.back()->Coordinate;
  if (VectorLength(SubtractPoints(last, first)) > 0.001 && std::fabs(last.Y) > 1e-4) {
    TMavaPolyMeshPoint* p = Mesh->FindOrAddPoint({last.X, 0.0, last.Z});
    if (p != List.back()) List.push_back(p);
  }
  if (List.size() > 1 && List.back() == List.front()) List.pop_back();
  if (List.size() < 3) return;
  std::vector<TSectionPoint> ring;
  double lo = 1e300, hi = -1e300;
  for (TMavaPolyMeshPoint* p : List) {
    ring.push_back({p->Coordinate.Y, p->Coordinate.Z});
    lo = std::min(lo, p->Coordinate.Z);
    hi = std::max(hi, p->Coordinate.Z);
  }
  // Bands between the contour's knuckles, so that each piece of the end
  // lies in one plane.
  std::vector<double> cuts{lo};
  for (std::int32_t i = 1; i + 1 < Contour.Curve->GetNumberOfPoints(); ++i) {
    const double u = Contour.Curve->GetPoint(i).Y;
    if (u > lo + 1e-4 && u < hi - 1e-4) cuts.push_back(u);
  }
  std::sort(cuts.begin() + 1, cuts.end());
  cuts.push_back(hi);
  const bool single = cuts.size() == 2;
  for (std::size_t b = 1; b < cuts.size(); ++b) {
    std::vector<TSectionPoint> band = single ? ring : ClipToBand(ring, cuts[b - 1], cuts[b]);
    TFasterList<TMavaPolyMeshPoint> loop;
    for (const TSectionPoint& s : band) {
      TMavaPolyMeshPoint* p = nullptr;
      if (single) {
        p = List[static_cast<std::size_t>(loop.Count())];
      } else {
        p = Mesh->FindOrAddPoint({ContourAt(Contour, s.Z), s.Y, s.Z});
      }
      if (loop.Count() == 0 || (loop.Items(loop.Count() - 1) != p && loop.Items(0) != p) ||
          (loop.Items(0) == p && loop.Count() < 3 && false))
        loop.Add(p);
    }
    if (loop.Count() < 3) continue;
    // The section runs round the end seen from aft for the forward end.
    if (Aft) {
      TFasterList<TMavaPolyMeshPoint> reversed;
      for (std::int32_t i = loop.Count(); i-- > 0;) reversed.Add(loop.Items(i));
      loop = std::move(reversed);
    }
    Mesh->FillPointLoop(loop, true, false, PtYZ);
  }
}

void TMavaTankExtrusionCompartment::PropertyReport(TReportPictures& Pictures, IMavaPictureViewport* Viewport,
                                                   TReportLines& Lines) {
  TMavaTankCompartment::PropertyReport(Pictures, Viewport, Lines);
  TTavren* M = Model();
  const TMavaProjectUnits* units = M ? M->ProjectUnits.get() : nullptr;
  const std::vector<std::string> alignments{"left", "right", "right", "right", "right"};
  TReportRows body;
  for (int i = 0; i < 2; ++i) AddReportLine(AddTableRow({"", "", "", "", ""}, {}, alignments), body);
  const struct {
    const char* Title;
    const TMavaTankExtrusionCurve* Curve;
  } tables[3] = {{"Aft contour", &AftContour}, {"Cross section", &CrossSection}, {"Forward contour", &ForwardContour}};
  for (const auto& t : tables) {
    // The plane's type: the axis of its normal's largest component.
    const T3DPlane& q = t.Curve->Plane;
    const double a = std::fabs(q.A), b = std::fabs(q.B), c = std::fabs(q.C);
    const bool longitudinal = b >= a && b >= c, transverse = !longitudinal && a >= c;
    std::string first, second;
    if (longitudinal || transverse) {
      first = Translate(longitudinal ? "X coordinate" : "Y coordinate");
      second = Translate("Z coordinate");
    }
    AddReportLine(AddTableRow({HTMLBold(HTMLText(Translate(t.Title))), HTMLBold(HTMLText(Translate("Point"))),
                               HTMLBold(HTMLText(first)), HTMLBold(HTMLText(second)), ""},
                              {}, alignments),
                  body);
    const TMavaPolyLine& points = *t.Curve->Curve;
    for (std::int32_t i = 0; i < points.GetNumberOfPoints(); ++i) {
      const T3DCoordinate p = points.GetPoint(i);
      std::string u, v;
      if (units) {
        u = longitudinal ? units->FormatX(p.X) : units->FormatY(p.X);
        v = units->FormatZ(p.Y);
      } else {
        u = FloatToStrFixed(p.X, 15, 3);
        v = FloatToStrFixed(p.Y, 15, 3);
      }
      AddReportLine(AddTableRow({"", std::to_string(i + 1), HTMLText(u), HTMLText(v), ""}, {}, alignments), body);
    }
  }
  AddTable(Lines, "", {}, body, {}, "", "");
}
