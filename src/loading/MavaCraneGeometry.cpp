// The geometry of the lifting gear: where a crane's boom, jib and hook are
// at its slew and luff, the solvers that aim the hook at a point, the
// solids of cranes and A-frames and their drawing.
//
// A crane's solid is built once per change of its dimensions or position,
// for the crane as erected (slew 0, luff 0, boom along +x); the points that
// luff and slew with the boom are listed in MovingPoints, and drawing only
// moves those to the current attitude and back. Rings are laid out counter-
// clockwise seen from the end a loft runs towards, so that every piece's
// faces point outwards and the 45 degree creases fall on real corners only.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/MavaOpenGLModelServices.h"
#include "foundation/MavaBaseUnitText.h"
#include "geometry/MavaPolyMesh.h"
#include "loading/MavaAFrame.h"
#include "loading/MavaCrane.h"
#include "loading/MavaCraneMesh.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"

namespace {

constexpr double DegToRad = 0.017453292519943295;
constexpr double RadToDeg = 57.29577951308232;

T3DCoordinate Add(const T3DCoordinate& A, const T3DCoordinate& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
T3DCoordinate Sub(const T3DCoordinate& A, const T3DCoordinate& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
T3DCoordinate Mul(const T3DCoordinate& A, double F) { return {A.X * F, A.Y * F, A.Z * F}; }
double Dot(const T3DCoordinate& A, const T3DCoordinate& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
double Length(const T3DCoordinate& A) { return std::sqrt(Dot(A, A)); }
T3DCoordinate Cross(const T3DCoordinate& A, const T3DCoordinate& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}

// Turns (x, z) of P about Centre so that a positive angle lowers a point
// ahead of it: x' = x cos a + z sin a, z' = -x sin a + z cos a.
T3DCoordinate TurnDown(const T3DCoordinate& P, const T3DCoordinate& Centre, double Degrees) {
  const double c = std::cos(Degrees * DegToRad), s = std::sin(Degrees * DegToRad);
  const double x = P.X - Centre.X, z = P.Z - Centre.Z;
  // At 90 degrees a point 10 ahead of Centre ends 10 below it, and one 10 above ends 10 ahead.
  return {Centre.X + x * c + z * s, P.Y, Centre.Z - x * s + z * c};
}

// P moved horizontally away from Origin by R (not at all when P stands
// straight above or below Origin). A boom luffed to 90 degrees over its
// pivot leaves only the rounding of cos 90 degrees between them, whose
// direction is noise: that counts as straight above too.
constexpr double StraightAbove = 1e-9;
T3DCoordinate Outward(const T3DCoordinate& P, const T3DCoordinate& Origin, double R) {
  const double dx = P.X - Origin.X, dy = P.Y - Origin.Y, l = std::hypot(dx, dy);
  if (l <= StraightAbove) return P;
  return {P.X + R * dx / l, P.Y + R * dy / l, P.Z};
}

// Builds pieces on one crane's or A-frame's mesh.
class TCraneSolidBuilder {
public:
  explicit TCraneSolidBuilder(TMavaLoadCraneBase& AOwner) : FOwner(AOwner) {}

  // Every call makes new mesh points, even where coordinates match an earlier ring. Pieces are
  // joined only by handing the returned points to several faces. Points made with Moving set are
  // the ones PlaceMesh turns with the boom.
  TMavaCraneMeshPoints Ring(const TMavaCoordinateArray& Coordinates, bool Moving) {
    TMavaCraneMeshPoints points;
    CreateMeshPoints(FOwner, Coordinates, points);
    if (Moving) AddMovingPoints(FOwner, points);
    return points;
  }
  // The ring's own face, pointing back against the loft (first ring) or
  // along it (last ring).
  void CapStart(const TMavaCraneMeshPoints& Ring) {
    // A ring is counter-clockwise seen from the far end, so its order is reversed to make the
    // first face look back out of the solid.
    TMavaCraneMeshPoints r(Ring.rbegin(), Ring.rend());
    AddPolygon(FOwner, r);
  }
  void CapEnd(const TMavaCraneMeshPoints& Ring) { AddPolygon(FOwner, Ring); }
  // Rings lofted in order, both ends capped.
  void Loft(const std::vector<TMavaCoordinateArray>& Rings, bool Moving) {
    std::vector<TMavaCraneMeshPoints> made;
    for (const auto& r : Rings) made.push_back(Ring(r, Moving));
    // Neighbouring strips and the caps share each ring's points, which closes the piece without
    // doubled edges. Rings must not be empty, since front and back are taken unchecked, and all
    // rings need the same number of points, because AddQuadStrip adds nothing for a mismatch.
    for (std::size_t i = 1; i < made.size(); ++i) AddQuadStrip(FOwner, made[i - 1], made[i]);
    CapStart(made.front());
    CapEnd(made.back());
  }
  // A flat plate, drawn from both sides and closed as a solid of no thickness.
  void Plate(const TMavaCoordinateArray& Corners, bool Moving) {
    const TMavaCraneMeshPoints p = Ring(Corners, Moving);
    AddPolygon(FOwner, p);
    CapStart(p);
  }

private:
  TMavaLoadCraneBase& FOwner;
};

// Horizontal rectangle a (x) by b (y) about C: counter-clockwise seen from above.
TMavaCoordinateArray HorizontalRectangle(const T3DCoordinate& C, double A, double B) {
  // Corner 0 is at -x -y, 1 at +x -y, 2 at +x +y and 3 at -x +y. AddSquareToRing relies on this
  // order when it pairs corners with a circle's points.
  return {{C.X - A / 2, C.Y - B / 2, C.Z}, {C.X + A / 2, C.Y - B / 2, C.Z}, {C.X + A / 2, C.Y + B / 2, C.Z},
          {C.X - A / 2, C.Y + B / 2, C.Z}};
}
// Vertical rectangle a (x) by b (z) about C: counter-clockwise seen from -y.
TMavaCoordinateArray VerticalRectangle(const T3DCoordinate& C, double A, double B) {
  return {{C.X - A / 2, C.Y, C.Z - B / 2}, {C.X + A / 2, C.Y, C.Z - B / 2}, {C.X + A / 2, C.Y, C.Z + B / 2},
          {C.X - A / 2, C.Y, C.Z + B / 2}};
}
// Cross section at X over y Y0..Y1 and z Z0..Z1: counter-clockwise seen from +x.
TMavaCoordinateArray Section(double X, double Y0, double Y1, double Z0, double Z1) {
  return {{X, Y0, Z0}, {X, Y1, Z0}, {X, Y1, Z1}, {X, Y0, Z1}};
}
// 36 points, counter-clockwise seen from above.
TMavaCoordinateArray HorizontalCircle(const T3DCoordinate& C, double R) {
  TMavaCoordinateArray c;
  for (int k = 0; k < 36; ++k) {
    // Point 0 lies at +y, and the steps of 10 degrees run through -x at 9, -y at 18 and +x at 27.
    // AddSquareToRing uses these indices, so the start, the direction and the count of 36 must
    // stay.
    const double a = k / 36.0 * 360.0 * DegToRad;
    c.push_back({C.X - R * std::sin(a), C.Y + R * std::cos(a), C.Z});
  }
  return c;
}
// 36 points in the x-z plane, counter-clockwise seen from -y.
TMavaCoordinateArray VerticalCircle(const T3DCoordinate& C, double R) {
  TMavaCoordinateArray c;
  for (int k = 0; k < 36; ++k) {
    const double a = k / 36.0 * 360.0 * DegToRad;
    c.push_back({C.X - R * std::sin(a), C.Y, C.Z + R * std::cos(a)});
  }
  return c;
}
// N points about C in the plane normal to the unit vector D, counter-
// clockwise seen from +D.
TMavaCoordinateArray TubeRing(const T3DCoordinate& C, const T3DCoordinate& D, double R, int N) {
  T3DCoordinate e1 = Cross(D, {0.0, 1.0, 0.0});
  // With D along y the first cross product vanishes and could not be brought to length 1, so x
  // takes the place of y.
  if (Length(e1) < 1e-9) e1 = Cross(D, {1.0, 0.0, 0.0});
  e1 = Mul(e1, 1.0 / Length(e1));
  // D and e1 are at right angles and of length 1, so e2 needs no scaling. For D straight up, e1 is
  // -x and e2 is -y, which turns counter-clockwise seen from above.
  const T3DCoordinate e2 = Cross(D, e1);
  TMavaCoordinateArray c;
  for (int k = 0; k < N; ++k) {
    const double a = k * 2.0 * std::numbers::pi / N;
    c.push_back(Add(C, Add(Mul(e1, R * std::cos(a)), Mul(e2, R * std::sin(a)))));
  }
  return c;
}

template <class F>
TMavaCoordinateArray Mapped(TMavaCoordinateArray Points, F Map) {
  for (T3DCoordinate& p : Points) p = Map(p);
  return Points;
}

// Puts a crane's moving points back when the scope ends, also when drawing
// throws, so that the stored solid never keeps an attitude.
class TCranePlacement {
public:
  // A scope opened while the mesh is already placed does nothing, at its start or its end, so with
  // nested scopes the outermost one alone restores the rest position.
  explicit TCranePlacement(TMavaLoadCrane& ACrane) : FCrane(ACrane), FOwn(!ACrane.MeshPlaced()) {
    if (FOwn) FCrane.PlaceMesh();
  }
  ~TCranePlacement() {
    if (FOwn) FCrane.RestoreMesh();
  }
  TCranePlacement(const TCranePlacement&) = delete;
  TCranePlacement& operator=(const TCranePlacement&) = delete;

private:
  TMavaLoadCrane& FCrane;
  bool FOwn;
};

// Switches lighting off for lines and symbols and back on at the end.
class TLightingOff {
public:
  explicit TLightingOff(IMavaOpenGLViewport& AViewport) : FViewport(AViewport), FWasOn(AViewport.GetLighting()) {
    if (FWasOn) FViewport.SetLighting(false);
  }
  ~TLightingOff() {
    if (FWasOn) FViewport.SetLighting(true);
  }
  TLightingOff(const TLightingOff&) = delete;
  TLightingOff& operator=(const TLightingOff&) = delete;

private:
  IMavaOpenGLViewport& FViewport;
  bool FWasOn;
};

void DrawGearMesh(TMavaLoadCraneBase& Gear, IMavaOpenGLViewport& Viewport) {
  TMavaPolyMesh& m = *Gear.Mesh;
  m.Color = Gear.Color;
  m.Alpha = 255;
  m.CreaseColor = MakeColor(static_cast<std::uint8_t>(GetRValue(Gear.Color) * 5 / 10),
                            static_cast<std::uint8_t>(GetGValue(Gear.Color) * 5 / 10),
                            static_cast<std::uint8_t>(GetBValue(Gear.Color) * 5 / 10));
  m.DrawGL(Viewport, nullptr);
}

void DrawRope(IMavaOpenGLViewport& Viewport, const T3DCoordinate& Top, double Drop, const T3DCoordinate& Direction) {
  Viewport.SetColor(0, 0, 0, 255);
  Viewport.SetLineWidth(2.2f);
  // Direction points up the rope and must have length 1 for Drop to be a true length. With
  // Direction (0, 0, 1) and Drop 5 the line ends 5 below Top.
  const T3DCoordinate line[2] = {Top, Sub(Top, Mul(Direction, Drop))};
  Viewport.DrawPrimitive(GpLines, line);
}

int GearPointSize(const TTavren* Model) {
  return Model && Model->Preferences ? Model->Preferences->GetPointSize() : 2;
}

TColor LabelColour(const TTavren* Model) {
  return Model && Model->Preferences ? Model->Preferences->HydrostaticsFontColor : clBlack;
}

constexpr std::int64_t Magenta = 0xFF00FF;

}  // namespace

// --- Crane ----------------------------------------------------------------------

namespace {

// The crane frame's turn into ship coordinates at one luff and slew, its
// sines and cosines taken once for all the points of a placing.
struct TCraneAttitude {
  T3DCoordinate Origin;  // the position at pivot level
  double PivotOffset, CosLuff, SinLuff, CosSlew, SinSlew;

  // The luff turns about the pivot, PivotOffset ahead of the slewing axis, and the slew then turns
  // the result about the axis itself. The order matters because the pivot goes round with the
  // slew. With Origin at 0 and PivotOffset 2, a point 12 ahead at luff 90 goes to x 2, z 10, and
  // slew 90 then brings it to y 2, z 10.
  T3DCoordinate Apply(const T3DCoordinate& P) const {
    double x = P.X - Origin.X - PivotOffset, y = P.Y - Origin.Y, z = P.Z - Origin.Z;
    const double xl = x * CosLuff - z * SinLuff;
    z = x * SinLuff + z * CosLuff;
    x = xl + PivotOffset;
    return {Origin.X + x * CosSlew - y * SinSlew, Origin.Y + x * SinSlew + y * CosSlew, Origin.Z + z};
  }
};

TCraneAttitude AttitudeOf(const T3DCoordinate& Position, double PivotLevel, double PivotOffset, double Luff,
                          double Slew) {
  return {{Position.X, Position.Y, PivotLevel}, PivotOffset, std::cos(Luff * DegToRad), std::sin(Luff * DegToRad),
          std::cos(Slew * DegToRad), std::sin(Slew * DegToRad)};
}

}  // namespace

// P is a point of the erected crane in ship coordinates, with the position already added, not an
// offset from the crane. BuildSolid sets PivotLevel, so the result holds only once the solid has
// been built for the present position.
T3DCoordinate TMavaLoadCrane::LocalToShip(const T3DCoordinate& P) const {
  return AttitudeOf(CurrentPosition(), PivotLevel, PivotOffset, FLuffAngle, FSlewAngle).Apply(P);
}

// Works out where the rope leaves the gear from the dimensions and not from the mesh, so it does
// not matter whether the mesh is placed. The point is found on the erected crane, a jib's own turn
// is applied next, and LocalToShip adds luff and slew.
T3DCoordinate TMavaLoadCrane::RopePoint() {
  const T3DCoordinate p = CurrentPosition();
  const T3DCoordinate head{p.X + PivotOffset + BoomLength, p.Y, PivotLevel};
  if (KnuckleBoom) {
    if (JibLength > 1e-5) {
      const T3DCoordinate k{head.X + KnuckleOffset, p.Y, PivotLevel - 0.25 * BoomDepth};
      // The rope hangs from the lower edge of the extension's end. This point k and the heights
      // repeat those of BuildKnuckleBoom, so a change in one place needs the same in the other.
      const T3DCoordinate tip{k.X + JibStart + JibLength + Extension, p.Y, k.Z + JibHeight + 0.06 * JibDepth};
      return LocalToShip(TurnDown(tip, k, 180.0 - JibAngle));
    }
    return LocalToShip({head.X + Extension, p.Y, PivotLevel - 0.25 * BoomDepth});
  }
  if (const TMavaFlyJib* f = SelectedFlyJib()) {
    const T3DCoordinate foot = Add(head, f->FootOffset);
    const T3DCoordinate top{foot.X + f->Length, foot.Y, foot.Z + f->HeadHeight};
    // The sheave radius is added in ship coordinates after luff and slew, because the rope drops
    // from the outer side of the sheave at every luff. Added before, it would swing up with the
    // boom.
    return Outward(LocalToShip(TurnDown(top, foot, f->Angle)), p, f->SheaveRadius);
  }
  // PivotOffset 2, BoomLength 30, SheaveHeight 0 and SheaveRadius 0.5 at luff 60 give an outreach
  // of 2 + 15 + 0.5 = 17.5.
  return Outward(LocalToShip({head.X, head.Y, head.Z + SheaveHeight}), p, SheaveRadius);
}

double TMavaLoadCrane::Outreach() {
  const T3DCoordinate r = RopePoint(), p = CurrentPosition();
  return std::hypot(r.X - p.X, r.Y - p.Y);
}

double TMavaLoadCrane::MaximumReach() const {
  double end = SheaveRadius;
  if (const TMavaFlyJib* f = SelectedFlyJib()) {
    const double a = f->Angle * DegToRad;
    end = f->FootOffset.X + f->Length * std::cos(a) - std::fabs(f->HeadHeight) * std::sin(a) + f->SheaveRadius;
  }
  return PivotOffset + BoomLength + end;
}

// Finds the luff by halving the range between the two limits until the outreach or the range is
// within 1e-5. A range of 80 degrees needs at most 23 rounds, far below the cap of 151. A radius
// out of reach drives the search to the nearer limit, and the caller is not told.
void TMavaLoadCrane::SetRadius(double Radius) {
  const double target = Radius - RadiusOffset;
  double lo = std::min(LuffAngleMin, LuffAngleMax), hi = std::max(LuffAngleMin, LuffAngleMax);
  for (int round = 0; round < 151; ++round) {
    SetLuffAngle((lo + hi) / 2.0);
    const double f = Outreach();
    // The outreach falls as the boom rises.
    if (target > f)
      hi = FLuffAngle;
    else
      lo = FLuffAngle;
    if (std::fabs(lo - hi) < 1e-5 || std::fabs(f - target) < 1e-5) break;
  }
}

void TMavaLoadCrane::AimAt(const T3DCoordinate& Target) {
  const T3DCoordinate p = CurrentPosition();
  const double dx = Target.X - p.X, dy = Target.Y - p.Y;
  SetRadius(std::hypot(dx, dy) + RadiusOffset);
  double heading;
  if (dx != 0.0) {
    // The arctangent covers -90 to 90 degrees only, and the half turn serves targets behind the
    // crane: dx -1 and dy -1 give 45 + 180 = 225. A target exactly on the axis falls to the last
    // case and gives -90.
    heading = std::atan(dy / dx) * RadToDeg;
    if (dx < 0.0) heading += 180.0;
  } else {
    heading = dy > 0.0 ? 90.0 : -90.0;
  }
  if (!SlewLocked) SetSlewAngle(heading);
  // Read after luff and slew are set, since both move the rope point. A target level with it or
  // higher gives a drop of 0.
  const T3DCoordinate r = RopePoint();
  HookDrop = Target.Z < r.Z ? r.Z - Target.Z : 0.0;
}

T3DCoordinate TMavaLoadCrane::BoomCentre() const {
  const T3DCoordinate p = CurrentPosition();
  return LocalToShip(Add({p.X + PivotOffset, p.Y, PivotLevel}, BoomCentreOfGravity));
}

// JibCentreLocal already holds the fold at the knuckle, so luff and slew alone remain to be
// applied. It is as old as the last build: a new JibAngle shows here only after the next one.
T3DCoordinate TMavaLoadCrane::JibCentre() const { return LocalToShip(JibCentreLocal); }

T3DCoordinate TMavaLoadCrane::FlyJibCentre() const {
  const TMavaFlyJib* f = SelectedFlyJib();
  // The zero point stands for no fly jib or one without weight and is not a real place, so callers
  // check first, as DrawGL does.
  if (!f || f->Weight <= 1e-5) return {};
  const T3DCoordinate p = CurrentPosition();
  return LocalToShip(Add({p.X + PivotOffset, p.Y, PivotLevel}, f->CentreOfGravity));
}

TMavaCraneWeight TMavaLoadCrane::WeightInShip(int Index) const {
  TMavaCraneWeight w = WeightRecord(Index);
  if (Index < 0 || Index >= static_cast<int>(Weights.size())) return w;
  T3DCoordinate c = w.CenterOfGravity;
  // The flag marks weights that rise with the boom; the others only slew. The stored X counts from
  // the slewing axis, so PivotOffset is taken off for the luff and put back after it, while Z
  // counts from the pivot level.
  if (w.CraneWeightFlag) {
    const double cf = std::cos(FLuffAngle * DegToRad), sf = std::sin(FLuffAngle * DegToRad);
    c.X -= PivotOffset;
    c = {c.X * cf - c.Z * sf, c.Y, c.X * sf + c.Z * cf};
    c.X += PivotOffset;
  }
  const double ct = std::cos(FSlewAngle * DegToRad), st = std::sin(FSlewAngle * DegToRad);
  c = {c.X * ct - c.Y * st, c.X * st + c.Y * ct, c.Z};
  const T3DCoordinate p = CurrentPosition();
  w.CenterOfGravity = {c.X + p.X, c.Y + p.Y, c.Z + PivotLevel};
  return w;
}

void TMavaLoadCrane::PlaceMesh() {
  const int n = MovingPoints.Count();
  // The rest position is saved only when the mesh is not yet placed. A second call while placed
  // starts again from the saved points, so attitudes never add up.
  if (!FPlaced) {
    FRestCoordinates.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) FRestCoordinates[static_cast<std::size_t>(i)] = MovingPoints.Items(i)->Coordinate;
  }
  const TCraneAttitude a = AttitudeOf(CurrentPosition(), PivotLevel, PivotOffset, FLuffAngle, FSlewAngle);
  for (int i = 0; i < n; ++i) MovingPoints.Items(i)->Coordinate = a.Apply(FRestCoordinates[static_cast<std::size_t>(i)]);
  FPlaced = true;
  Mesh->SetBuild(false);
}

void TMavaLoadCrane::RestoreMesh() {
  // After a rebuild FPlaced is false, and this does nothing even if a placement scope is still
  // open, so old coordinates are not written over a new solid.
  if (!FPlaced) return;
  const int n = std::min(MovingPoints.Count(), static_cast<int>(FRestCoordinates.size()));
  for (int i = 0; i < n; ++i) MovingPoints.Items(i)->Coordinate = FRestCoordinates[static_cast<std::size_t>(i)];
  FPlaced = false;
  Mesh->SetBuild(false);
}

void TMavaLoadCrane::Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) {
  const TCranePlacement placed(*this);
  Mesh->Extents(BoxMin, BoxMax);
}

void TMavaLoadCrane::BuildSolid() {
  FPlaced = false;
  FRestCoordinates.clear();
  TCraneSolidBuilder b(*this);
  const T3DCoordinate p = CurrentPosition();
  // Holds the ring on which the column's transition stands. It stays empty without a pedestal, and
  // the column then gets its own bottom face.
  TMavaCraneMeshPoints footTop;
  if (PedestalLength * PedestalWidth > 0.0) {
    const T3DCoordinate c{p.X, p.Y + PedestalOffsetY, p.Z};
    const TMavaCraneMeshPoints bottom = b.Ring(HorizontalRectangle(c, PedestalLength, PedestalWidth), false);
    if (PedestalHeight > 0.0) {
      footTop = b.Ring(HorizontalRectangle({c.X, c.Y, c.Z + PedestalHeight}, PedestalLength, PedestalWidth), false);
      AddQuadStrip(*this, bottom, footTop);
      b.CapStart(bottom);
    } else {
      footTop = bottom;
    }
  }
  const double zc = p.Z + PedestalHeight + TransitionHeight;
  if (ColumnBottomDiameter > 0.0) {
    const TMavaCraneMeshPoints lower = b.Ring(HorizontalCircle({p.X, p.Y, zc}, ColumnBottomDiameter / 2), false);
    if (!footTop.empty())
      AddSquareToRing(*this, footTop, lower);
    else
      b.CapStart(lower);
    if (ColumnHeight > 0.0) {
      const TMavaCraneMeshPoints upper =
          b.Ring(HorizontalCircle({p.X, p.Y, zc + ColumnHeight}, ColumnTopDiameter / 2), false);
      AddQuadStrip(*this, lower, upper);
      b.CapEnd(upper);
    } else {
      b.CapEnd(lower);
    }
  } else if (!footTop.empty() && PedestalHeight > 0.0) {
    b.CapEnd(footTop);
  }
  // Must be set before either boom is built, as both take their heights from it, and so do
  // LocalToShip and RopePoint later.
  PivotLevel = p.Z + PivotHeight;
  if (KnuckleBoom)
    BuildKnuckleBoom();
  else
    BuildGirderBoom();
  MovingPoints.SetCapacity(MovingPoints.Count());
  Mesh->CreaseEdgesByAngle(45.0);
}

void TMavaLoadCrane::BuildKnuckleBoom() {
  TCraneSolidBuilder b(*this);
  const T3DCoordinate p = CurrentPosition();
  const double x0 = p.X + PivotOffset, head = x0 + BoomLength;
  // The underside is straight and only the top tapers: at BoomDepth 2 it lies 0.5 below the pivot
  // level, with the top 0.7 above that level at both ends and 1.5 at the waist.
  const double zb = PivotLevel - 0.25 * BoomDepth, w = BoomPlateWidth / 2;
  b.Loft({Section(x0, p.Y - w, p.Y + w, zb, zb + 0.6 * BoomDepth),
          Section(x0 + BoomWaistFraction * BoomLength, p.Y - w, p.Y + w, zb, zb + BoomDepth),
          Section(head, p.Y - w, p.Y + w, zb, zb + 0.6 * BoomDepth)},
         true);
  if (JibLength <= 1e-5) {
    JibCentreLocal = {};
    if (Extension > 1e-5) {
      const double e = 0.45 * BoomPlateWidth;
      b.Loft({Section(head, p.Y - e, p.Y + e, zb, zb + 0.54 * BoomDepth),
              Section(head + Extension, p.Y - e, p.Y + e, zb, zb + 0.54 * BoomDepth)},
             true);
    }
    return;
  }
  // The jib is drawn in its own frame (x along the jib from the joint K, z
  // across it) and folded about K by 180 - JibAngle: at angle 0 it lies
  // back under the boom.
  const T3DCoordinate k{head + KnuckleOffset, p.Y, zb};
  const double beta = 180.0 - JibAngle;
  auto inJib = [&](const TMavaCoordinateArray& Local) {
    return Mapped(Local, [&](const T3DCoordinate& q) { return TurnDown(Add(k, q), k, beta); });
  };
  auto jibSection = [&](double X, double HalfWidth, double Z0, double Z1) {
    return inJib(Section(X, -HalfWidth, HalfWidth, Z0, Z1));
  };
  // The joint: a short block from the knuckle up into the jib's root.
  const double j = 0.25 * JibDepth;
  b.Loft({jibSection(-j, 0.4 * JibWidth, -j, JibHeight + j), jibSection(j, 0.4 * JibWidth, -j, JibHeight + j)},
         true);
  const double end = JibStart + JibLength, hw = JibWidth / 2;
  b.Loft({jibSection(JibStart, hw, JibHeight, JibHeight + JibDepth),
          jibSection(end, hw, JibHeight, JibHeight + 0.75 * JibDepth)},
         true);
  if (Extension > 1e-4) {
    // The extension stays 0.06 of JibDepth inside the jib's end, which is 0.75 of JibDepth high.
    // RopePoint hangs the hook from this lower edge.
    const double z0 = JibHeight + 0.06 * JibDepth, z1 = JibHeight + 0.69 * JibDepth;
    b.Loft({jibSection(end, 0.45 * JibWidth, z0, z1), jibSection(end + Extension, 0.45 * JibWidth, z0, z1)}, true);
  }
  JibCentreLocal = TurnDown(Add(k, JibCentreOfGravity), k, beta);
}

void TMavaLoadCrane::BuildGirderBoom() {
  TCraneSolidBuilder b(*this);
  const T3DCoordinate p = CurrentPosition();
  const double x0 = p.X + PivotOffset, waist = x0 + BoomWaistFraction * BoomLength, head = x0 + BoomLength;
  const double zc = p.Z + PedestalHeight + TransitionHeight;
  // The column's width at the pivot, which sets how far apart the girders start. With a bottom of
  // 4, a top of 3, a height of 10 and the pivot 5 above zc it is 3.5.
  const double c = ColumnHeight > 0.0 && PivotLevel >= zc
                       ? ColumnBottomDiameter + (ColumnTopDiameter - ColumnBottomDiameter) * (PivotLevel - zc) / ColumnHeight
                       : ColumnBottomDiameter;
  const double zt = PivotLevel + 0.25 * BoomDepth, pw = BoomPlateWidth;
  // The clear width at the waist lies on the line from column to tip: c 3.5, BoomTipWidth 1.5 and
  // a fraction of 0.4 give 2.7.
  const double w = (BoomTipWidth - c) * BoomWaistFraction + c;
  for (const double side : {1.0, -1.0}) {
    // Inner and outer edge of a girder at distance A..B off the centre line.
    auto section = [&](double X, double A, double B, double Depth) {
      // On the -y side A and B change places and sign, which keeps y0 below y1. Otherwise that
      // girder's faces would point inwards.
      const double y0 = side > 0 ? p.Y + A : p.Y - B, y1 = side > 0 ? p.Y + B : p.Y - A;
      return Section(X, y0, y1, zt - Depth, zt);
    };
    b.Loft({section(x0, c / 2, c / 2 + 0.7 * pw, 0.5 * BoomDepth), section(waist, w / 2, w / 2 + pw, BoomDepth),
            section(head, BoomTipWidth / 2, BoomTipWidth / 2 + 0.7 * pw, 0.5 * BoomDepth)},
           true);
  }
  b.Loft({HorizontalRectangle({waist, p.Y, zt - BoomDepth}, pw, w), HorizontalRectangle({waist, p.Y, zt}, pw, w)},
         true);
  // Vertical rings in the x-z plane loft from +y towards -y to face outwards.
  const double m = std::max(0.2 * BoomTipWidth, 0.25);
  const double cx = head - 0.4 * pw;
  for (const double side : {1.0, -1.0}) {
    const double ya = p.Y + side * m / 2, yb = p.Y + side * (m / 2 + 0.4 * BoomTipWidth);
    const double hi = std::max(ya, yb), lo = std::min(ya, yb);
    b.Loft({VerticalRectangle({cx, hi, PivotLevel}, 0.8 * pw, 0.5 * BoomDepth),
            VerticalRectangle({cx, lo, PivotLevel}, 0.8 * pw, 0.5 * BoomDepth)},
           true);
  }
  const double ys = p.Y - 0.6 * m, zs = PivotLevel + SheaveHeight;
  b.Loft({VerticalCircle({head, ys + 1.2 * m, zs}, SheaveRadius), VerticalCircle({head, ys, zs}, SheaveRadius)}, true);
  const TMavaFlyJib* f = SelectedFlyJib();
  if (!f) return;
  const double W = 1.4 * pw + BoomTipWidth, hh = 0.5 * BoomDepth;
  const T3DCoordinate foot = Add({head, p.Y, PivotLevel}, f->FootOffset);
  // The same turn about the same foot as in RopePoint, which keeps hook and drawn jib together at
  // any luff.
  auto turned = [&](const TMavaCoordinateArray& A) {
    return Mapped(A, [&](const T3DCoordinate& q) { return TurnDown(q, foot, f->Angle); });
  };
  b.Loft({turned(Section(head, foot.Y - W / 2, foot.Y + W / 2, foot.Z - hh / 2, foot.Z + hh / 2)),
          turned(Section(foot.X + f->Length, foot.Y - 0.65 * W / 2, foot.Y + 0.65 * W / 2, foot.Z - hh / 4,
                         foot.Z + hh / 4))},
         true);
  if (f->SheaveRadius > 1e-5) {
    const T3DCoordinate s{foot.X + f->Length, foot.Y - 0.25, foot.Z + f->HeadHeight};
    b.Loft({turned(VerticalCircle({s.X, s.Y + 0.5, s.Z}, f->SheaveRadius)), turned(VerticalCircle(s, f->SheaveRadius))},
           true);
  }
}

void TMavaLoadCrane::DrawGL(IMavaOpenGLViewport& Viewport, bool ShowWeights, const T3DCoordinate& Direction, bool OnTop,
                            bool ShowCoordinates) {
  const TCranePlacement placed(*this);
  DrawGearMesh(*this, Viewport);
  const TLightingOff unlit(Viewport);
  const T3DCoordinate rope = RopePoint();
  DrawRope(Viewport, rope, HookDrop, Direction);
  // The zero point means that no lead is set, so a lead point exactly at the ship's origin is not
  // drawn.
  if (RopeLeadPoint.X != 0.0 || RopeLeadPoint.Y != 0.0 || RopeLeadPoint.Z != 0.0) {
    const T3DCoordinate lead[2] = {rope, RopeLeadPoint};
    Viewport.DrawPrimitive(GpLines, lead);
  }
  auto* v = dynamic_cast<IMavaOpenGLModelViewport*>(&Viewport);
  if (!v || !(ShowWeights || ShowCoordinates)) return;
  const TTavren* model = Model();
  const int size = GearPointSize(model);
  const TColor label = LabelColour(model);
  if (ShowWeights)
    for (int i = 0; i < static_cast<int>(Weights.size()); ++i) {
      const TMavaCraneWeight w = WeightInShip(i);
      const std::string amount = model && model->ProjectUnits ? model->ProjectUnits->HydrostaticWeight()->FormatValue(w.Weight)
                                                              : FloatToStrFixed(w.Weight, 15, 3);
      v->DrawCentreOfGravity(w.CenterOfGravity, w.Name + " - " + amount, label, size + 2, 1, false, Magenta);
    }
  // Comes after the extra weights, so OnTop affects the symbols below alone. The test is switched
  // back on at the end only if it was on before.
  const bool depthOff = OnTop && v->GetCapability(GcDepthTest);
  if (depthOff) v->SetCapability(GcDepthTest, false);
  auto symbol = [&](const T3DCoordinate& c, const std::string& Name, const std::string& Prefix) {
    v->DrawCentreOfGravity(c, ShowCoordinates ? Prefix + CoordinateToText(c, 3) : Name, label, size, 1, false, -1);
  };
  if (std::fabs(BoomWeight) > 1e-5) symbol(BoomCentre(), Name, "");
  if (KnuckleBoom && JibLength > 1e-5 && std::fabs(JibWeight) > 1e-5) symbol(JibCentre(), Name, "");
  if (const TMavaFlyJib* f = SelectedFlyJib(); f && f->Weight > 1e-5) symbol(FlyJibCentre(), f->Name, f->Name + " ");
  if (ShowCoordinates) symbol(rope, "", "");
  if (depthOff) v->SetCapability(GcDepthTest, true);
}

// --- A-frame -------------------------------------------------------------------

T3DCoordinate TMavaLoadAFrame::TiltPoint(const T3DCoordinate& P) const {
  const T3DCoordinate h = Hinge();
  const double c = std::cos(Tilt * DegToRad), s = std::sin(Tilt * DegToRad);
  const double x = P.X - h.X, z = P.Z - h.Z;
  return {h.X + x * c + z * s, P.Y, h.Z - x * s + z * c};
}

T3DCoordinate TMavaLoadAFrame::TransformLocal(const T3DCoordinate& P) const {
  // P counts from the frame's position and gets no tilt, so what is placed this way stands still
  // while the frame leans.
  return TransformPoint(Placement, Add(P, CurrentPosition()));
}

T3DCoordinate TMavaLoadAFrame::RopePoint() {
  if (!GeometryValid) Rebuild();
  return HookPoint;
}

// Unlike a crane's, this solid is built at its current attitude: tilt and Placement go straight
// into the stored points, and none are registered as moving. Each change of tilt therefore needs a
// Rebuild.
void TMavaLoadAFrame::BuildSolid() {
  TCraneSolidBuilder b(*this);
  const T3DCoordinate p = CurrentPosition(), h = Hinge();
  auto tilted = [&](const TMavaCoordinateArray& A) {
    return Mapped(A, [&](const T3DCoordinate& q) { return TiltPoint(q); });
  };
  // Boxes along z (section a in x, b in y), along x (a in y, b in z) and
  // along y (a in x, b in z), each centred on its start point's other axes.
  auto boxZ = [&](const T3DCoordinate& S, double Len, double A, double B, bool Tilted) {
    auto r0 = HorizontalRectangle(S, A, B), r1 = HorizontalRectangle({S.X, S.Y, S.Z + Len}, A, B);
    b.Loft({Tilted ? tilted(r0) : r0, Tilted ? tilted(r1) : r1}, false);
  };
  auto boxY = [&](const T3DCoordinate& S, double Len, double A, double B) {
    b.Loft({tilted(VerticalRectangle({S.X, S.Y + Len, S.Z}, A, B)), tilted(VerticalRectangle(S, A, B))}, false);
  };
  const double yp = p.Y + LegSpacing / 2, ym = p.Y - LegSpacing / 2;
  if (RailWidth > 1e-6 && RailHeight > 1e-6)
    for (const double y : {yp, ym}) {
      const double x0 = p.X - RailLength / 2;
      b.Loft({Section(x0, y - RailWidth / 2, y + RailWidth / 2, p.Z, p.Z + RailHeight),
              Section(x0 + RailLength, y - RailWidth / 2, y + RailWidth / 2, p.Z, p.Z + RailHeight)},
             false);
    }
  for (const double y : {yp, ym}) {
    b.Plate({{h.X - 1.25 * HingeHeight, y, p.Z + RailHeight},
             {p.X + RailLength / 2, y, p.Z + RailHeight},
             {h.X, y, p.Z + 1.2 * HingeHeight}},
            false);
    boxZ({h.X, y, h.Z}, LegLength, LegSectionX, LegSectionY, true);
  }
  if (Telescopic) {
    // The sliding piece moves up by Extension: LegLength 10, ExtensionMax 4 and Extension 1 start
    // it 7 above the hinge, and the beam's underside lies at 11.
    for (const double y : {yp, ym})
      boxZ({h.X, y, h.Z + LegLength - ExtensionMax + Extension}, ExtensionLength, ExtensionSectionX, ExtensionSectionY,
           true);
    boxY({h.X, p.Y - LegSpacing / 2 + ExtensionSectionX / 2, h.Z + LegLength + Extension + BeamDepth / 2},
         LegSpacing - ExtensionSectionX, BeamWidth, BeamDepth);
  } else {
    boxY({h.X, p.Y - LegSpacing / 2 - LegSectionY / 2, h.Z + LegLength + BeamDepth / 2}, LegSpacing + LegSectionY,
         BeamWidth, BeamDepth);
  }
  for (const double y : {yp, ym}) {
    // The cylinder's foot stays fixed while its upper end tilts with the leg, so length and
    // direction follow from the two points after the tilt.
    const T3DCoordinate foot{p.X + CylinderFootX, y, p.Z + HingeHeight};
    b.Plate({{p.X - RailLength / 2, y, p.Z + RailHeight}, {p.X + 0.8 * CylinderFootX, y, p.Z + RailHeight}, foot},
            false);
    const T3DCoordinate a{h.X - LegSectionX, y, h.Z + CylinderAttachHeight};
    const double s = LegSectionX / 2;
    b.Plate(tilted({{a.X + s, y, a.Z - s}, {a.X + s, y, a.Z + s}, a}), false);
    const T3DCoordinate end = TiltPoint(a);
    const T3DCoordinate d = Sub(end, foot);
    const double l = Length(d);
    if (l <= 1e-9) continue;
    const T3DCoordinate u = Mul(d, 1.0 / l);
    const T3DCoordinate barrel = Add(foot, Mul(u, CylinderBarrelLength));
    b.Loft({TubeRing(foot, u, CylinderDiameter / 2, 25), TubeRing(barrel, u, CylinderDiameter / 2, 25)}, false);
    // The barrel keeps its length, and this thinner rod, 0.6 of the diameter, takes up the change
    // as the frame tilts.
    b.Loft({TubeRing(barrel, u, 0.3 * CylinderDiameter, 25), TubeRing(end, u, 0.3 * CylinderDiameter, 25)}, false);
  }
  // A fixed frame keeps whatever extension the file held (it is written back
  // unchanged), but its hook hangs from the legs' top.
  const double extension = Telescopic ? Extension : 0.0;
  HookPoint = TiltPoint({h.X, p.Y, h.Z + LegLength + extension});
  CentreOfGravityShip = TiltPoint(Add(Add(p, CentreOfGravity), {0.0, 0.0, HingeHeight}));
  // Placement comes last, once for every point, since the tilt and the boxes' axes hold in the
  // frame's own coordinates only. The hook and the centre of gravity must get the same step to
  // stay with the solid.
  for (TMavaPolyMeshPoint* q : Mesh->Points) q->Coordinate = TransformPoint(Placement, q->Coordinate);
  HookPoint = TransformPoint(Placement, HookPoint);
  CentreOfGravityShip = TransformPoint(Placement, CentreOfGravityShip);
  Mesh->CreaseEdgesByAngle(45.0);
  GeometryValid = true;
}

// Aims by trial: a tilt is set, the frame rebuilt and the hook point read, since that point is
// worked out only in a build. The last Rebuild leaves the solid matching the tilt chosen.
void TMavaLoadAFrame::AimAt(const T3DCoordinate& Target) {
  const double span = TiltMax - TiltMin;
  SetTiltOffset(0.0);
  Rebuild();
  T3DCoordinate r0 = RopePoint();
  SetTiltOffset(span);
  Rebuild();
  T3DCoordinate r1 = RopePoint();
  // Both ends are brought to the same height, so that n is the level direction of the hook's
  // travel and distance measures along it, with heights left out.
  const double m = (r0.Z + r1.Z) / 2;
  r0.Z = m;
  r1.Z = m;
  T3DCoordinate n = Sub(r1, r0);
  const double nl = Length(n);
  // Without travel n stays zero, both distances are 0 and the branch for the nearer end is taken.
  if (nl > 0.0) n = Mul(n, 1.0 / nl);
  auto distance = [&](const T3DCoordinate& R) { return Dot(n, Sub(R, Target)); };
  const double e0 = distance(r0), e1 = distance(r1);
  // Opposite signs put the target between the two end positions, and the range is then walked in
  // 50 steps up to a change of sign.
  if ((e0 < 0.0 && e1 > 0.0) || (e0 > 0.0 && e1 < 0.0)) {
    double e = 0.0, g = 0.0;
    for (int i = 0; i <= 50; ++i) {
      const double offset = span * i / 50.0;
      SetTiltOffset(offset);
      Rebuild();
      const double l = distance(RopePoint());
      if (i > 0 && ((e < 0.0 && l > 0.0) || (e > 0.0 && l < 0.0))) {
        // A straight line between the two steps gives the tilt: -0.3 before and 0.1 after give a
        // fraction of 0.75.
        const double fraction = l == e ? 0.5 : -e / (l - e);
        SetTiltOffset(g + (offset - g) * fraction);
        break;
      }
      e = l;
      g = offset;
    }
  } else {
    // Otherwise the end whose hook point is nearer wins, and an equal distance gives TiltMax.
    const double t = Length(Sub(r0, Target)) < Length(Sub(r1, Target)) ? TiltMin : TiltMax;
    if (t != Tilt) {
      Tilt = t;
      // Tilt is set directly here, so the geometry has to be marked stale by hand.
      GeometryValid = false;
    }
  }
  Rebuild();
  // Read after the last build. The drop keeps its sign and is negative for a target above the hook
  // point.
  HookDrop = RopePoint().Z - Target.Z;
}

void TMavaLoadAFrame::Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) {
  if (!GeometryValid) Rebuild();
  Mesh->Extents(BoxMin, BoxMax);
}

void TMavaLoadAFrame::DrawGL(IMavaOpenGLViewport& Viewport, bool ShowWeights, const T3DCoordinate& Direction,
                             bool /*OnTop*/, bool /*ShowCoordinates*/) {
  if (!GeometryValid) Rebuild();
  DrawGearMesh(*this, Viewport);
  const TLightingOff unlit(Viewport);
  DrawRope(Viewport, HookPoint, HookDrop, Direction);
  auto* v = dynamic_cast<IMavaOpenGLModelViewport*>(&Viewport);
  if (!v || !ShowWeights) return;
  const TTavren* model = Model();
  const int size = GearPointSize(model);
  const TColor label = LabelColour(model);
  if (std::fabs(Weight) > 1e-5) v->DrawCentreOfGravity(CentreOfGravityShip, Name, label, size, 1, false, -1);
  // Extra weights are placed without the tilt, and those within 1e-5 of zero get no symbol.
  for (const TMavaCraneWeight& w : ExtraWeights)
    if (std::fabs(w.Weight) > 1e-5)
      v->DrawCentreOfGravity(TransformLocal(w.CenterOfGravity), w.Name, label, size, 1, false, -1);
}
