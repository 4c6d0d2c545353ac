/*
 * Turns eighteen boundary texts, two for the ends and a Y and Z pair for each corner, into six
 * planes, eight corners and finally the mesh of a box-shaped tank compartment. A text may be a
 * number, the name of a frame or skeleton plane, or SHELL for the hull. BoundaryPlanes is the
 * centre: it evaluates the texts and, as side effects, refills Corners and BoundaryErrors, which
 * Rebuild and the query methods then read. Changing a text clears Corners, and an empty Corners is
 * the sign that the planes must be evaluated again. Saving and loading keep the texts, not the
 * planes.
 */
#include "tanks/MavaBoxCompartment.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "model/MavaFrameTable.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionFaces.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTankParts.h"

namespace {

using namespace MavaBoxExpressions;

// The eight corner expression pairs in stored order and the corner each
// belongs to (Corners numbering).
constexpr int CornerOfPair[8] = {0, 3, 4, 7, 1, 2, 5, 6};
// The inverse of CornerOfPair: corner 3 belongs to pair 1 and corner 1 to pair 4. Change both
// tables together, and the predicates below with them.
constexpr int PairOfCorner[8] = {0, 4, 5, 1, 2, 6, 7, 3};
bool PairIsTop(int P) { return P % 4 >= 2; }
bool PairIsOutside(int P) { return P % 2 == 1; }
bool CornerIsAft(int C) { return C == 0 || C == 3 || C == 4 || C == 7; }
bool CornerIsInside(int C) { return C == 0 || C == 1 || C == 4 || C == 5; }
bool CornerIsTop(int C) { return C >= 4; }

// The corners of each face (kind order), so that the fitted normal points out.
constexpr int FaceCorners[6][4] = {{3, 0, 4, 7}, {5, 1, 2, 6}, {0, 1, 5, 4}, {6, 2, 3, 7}, {3, 2, 1, 0}, {4, 5, 6, 7}};

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for non-ASCII text.
std::string Upper(const std::string& S) {
  std::string r = S;
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Strips control characters as well as blanks; a text of nothing else becomes empty.
std::string TrimmedText(const std::string& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

bool SameText(const std::string& A, const std::string& B) { return Upper(TrimmedText(A)) == Upper(TrimmedText(B)); }

std::string ThreeDecimals(double V, char Separator = GetDecimalSeparator()) { return FloatToDec(V, 3, 3, Separator); }

// "0.000####": three to seven decimals.
std::string CoordinateText(double V) {
  std::string s = FloatToDec(V, 7, 7);
  FormatNumberText(s, '\0');
  return s;
}

T3DPlane Negated(const T3DPlane& P) { return {-P.A, -P.B, -P.C, -P.D}; }

// The determinant of the three normals is zero when two planes are parallel or all three share a
// direction. Checked before an intersection is relied on, since solving for the point divides by
// it.
bool MeetInAPoint(const T3DPlane& P, const T3DPlane& Q, const T3DPlane& R) {
  return std::fabs(Determinant3x3(P.A, P.B, P.C, Q.A, Q.B, Q.C, R.A, R.B, R.C)) > 1e-12;
}

// Compares the planes after scaling both normals to length 1, and tries both orientations, so y -
// 2 = 0 matches -2y + 4 = 0. A plane without a usable normal coincides with nothing.
bool PlanesCoincide(const T3DPlane& P, const T3DPlane& Q) {
  const double lp = std::sqrt(P.A * P.A + P.B * P.B + P.C * P.C);
  const double lq = std::sqrt(Q.A * Q.A + Q.B * Q.B + Q.C * Q.C);
  if (lp < 1e-12 || lq < 1e-12) return false;
  for (double s : {1.0, -1.0}) {
    if (std::fabs(P.A / lp - s * Q.A / lq) < 1e-5 && std::fabs(P.B / lp - s * Q.B / lq) < 1e-5 &&
        std::fabs(P.C / lp - s * Q.C / lq) < 1e-5 && std::fabs(P.D / lp - s * Q.D / lq) < 1e-5)
      return true;
  }
  return false;
}

}  // namespace

std::uint32_t MavaBoxExpressions::MaskOf(int Index) {
  if (Index < FirstCorner) return EndMask;
  return (Index - FirstCorner) % 2 == 0 ? SideMask : HeightMask;
}

// The groups 3 to 6 are inside, outside, bottom and top and equal the Kind numbers that
// BoundaryPlanes gives its planes; AttachSkeletonPlane compares the two directly. The end texts
// get 0, which matches no plane kind.
int MavaBoxExpressions::GroupOf(int Index) {
  if (Index < FirstCorner) return 0;
  const int p = (Index - FirstCorner) / 2;
  if ((Index - FirstCorner) % 2 == 0) return PairIsOutside(p) ? 4 : 3;
  return PairIsTop(p) ? 6 : 5;
}

bool MavaBoxExpressions::IsShell(const std::string& Text) { return Upper(Text).find("SHELL") != std::string::npos; }

bool MavaBoxExpressions::IsNumber(const std::string& Text, double& Value) {
  Value = 0.0;
  return MavaFrames::ReadNumber(Text, Value);
}

// --- TMavaTankBoxCompartment -----------------------------------------------------

TMavaTankBoxCompartment::TMavaTankBoxCompartment(TTavrenOwner* AOwner) : TMavaTankCompartment(AOwner) {
  CreateControlPoints();
}

std::unique_ptr<TMavaTankCompartment> TMavaTankBoxCompartment::Make(TTavrenOwner* Owner) {
  return TTavrenBase::Create<TMavaTankBoxCompartment>(Owner);
}

// The order of this table is the stored order and the index used throughout: 0 and 1 are the ends,
// then Y and Z of each pair. Index 9, for example, is pair 3's Z, AftTopOutsideZ. An index out of
// range is clamped to the first or last text rather than refused.
std::string& TMavaTankBoxCompartment::Expression(int Index) {
  std::string* const Fields[Count] = {&AftBoundary,          &ForwardBoundary,       &AftBottomInsideY,
                                      &AftBottomInsideZ,     &AftBottomOutsideY,     &AftBottomOutsideZ,
                                      &AftTopInsideY,        &AftTopInsideZ,         &AftTopOutsideY,
                                      &AftTopOutsideZ,       &ForwardBottomInsideY,  &ForwardBottomInsideZ,
                                      &ForwardBottomOutsideY, &ForwardBottomOutsideZ, &ForwardTopInsideY,
                                      &ForwardTopInsideZ,    &ForwardTopOutsideY,    &ForwardTopOutsideZ};
  return *Fields[std::clamp(Index, 0, Count - 1)];
}

const std::string& TMavaTankBoxCompartment::Expression(int Index) const {
  return const_cast<TMavaTankBoxCompartment*>(this)->Expression(Index);
}

void TMavaTankBoxCompartment::Clear() {
  TMavaTankCompartment::Clear();
  Kind = MavaTanks::KindSimpleBox;
  const std::string zero = ThreeDecimals(0.0), one = ThreeDecimals(1.0);
  const char sep = GetDecimalSeparator();
  AftBoundary = std::string("1") + sep + "0";
  ForwardBoundary = std::string("2") + sep + "0";
  for (int p = 0; p < 8; ++p) {
    // The default box runs from 0 on its inside out to the shell, and from the shell at the bottom
    // up to a height of 1.
    Expression(FirstCorner + 2 * p) = PairIsOutside(p) ? "SHELL" : zero;
    Expression(FirstCorner + 2 * p + 1) = PairIsTop(p) ? one : "SHELL";
  }
  Corners.clear();
  ExternalTank = nullptr;
  ExternalOffset = {};
  ExternalScale = {1.0, 1.0, 1.0};
  WorstFacePlane = {};
  BoundaryErrors.clear();
}

// A source of another class, or the object itself, changes nothing. ExternalTank is copied as a
// pointer, so both compartments refer to the same external tank. The closing EvaluateBoundaries
// registers this compartment with the planes its new texts name.
void TMavaTankBoxCompartment::Assign(const TTavrenBase& Source) {
  auto* s = dynamic_cast<const TMavaTankBoxCompartment*>(&Source);
  if (!s || s == this) return;
  TMavaTankCompartment::Assign(Source);
  for (int i = 0; i < Count; ++i) Expression(i) = s->Expression(i);
  Corners = s->Corners;
  ExternalTank = s->ExternalTank;
  ExternalOffset = s->ExternalOffset;
  ExternalScale = s->ExternalScale;
  EvaluateBoundaries();
}

std::unique_ptr<TMavaTankBase> TMavaTankBoxCompartment::Copy() {
  auto c = TTavrenBase::Create<TMavaTankBoxCompartment>(GetOwner());
  c->Assign(*this);
  c->Name = Name + " " + Translate("(Copy)");
  return c;
}

// BoundaryTextChanged is called while the old text is still in place, so it can be given both. In
// a simple box the four texts of a side must stay equal, so setting index 4 also writes 8, 12 and
// 16. Corners is cleared separately because it can be filled while the compartment is not built.
void TMavaTankBoxCompartment::SetExpression(int Index, const std::string& Text) {
  if (Index < 0 || Index >= Count) return;
  BoundaryTextChanged(Expression(Index), Text, MaskOf(Index));
  Expression(Index) = Text;
  if (Kind == MavaTanks::KindSimpleBox && Index >= FirstCorner) {
    const int g = GroupOf(Index);
    for (int i = FirstCorner; i < Count; ++i)
      if (GroupOf(i) == g) Expression(i) = Text;
  }
  if (Built()) SetBuilt(false);
  Corners.clear();
  MarkModified();
}

void TMavaTankBoxCompartment::SetExternalTank(TMavaTankExternal* Value) {
  if (Value == ExternalTank) return;
  ExternalTank = Value;
  SetBuilt(false);
}

// The corners follow from the texts and the hull, so they are dropped with the built state and
// worked out again on demand.
void TMavaTankBoxCompartment::SetBuilt(bool Value) {
  TMavaTankCompartment::SetBuilt(Value);
  if (!Built()) Corners.clear();
}

void TMavaTankBoxCompartment::SetKind(std::uint8_t Value) {
  TMavaTankCompartment::SetKind(Value);
  if (Kind != MavaTanks::KindSimpleBox) return;
  // Each side takes one of its members, without the setters.
  const std::string inside = AftTopInsideY, outside = AftTopOutsideY, bottom = AftBottomInsideZ,
                    top = AftTopOutsideZ;
  // The four texts were copied beforehand because this loop overwrites their sources as well.
  // Starting at FirstCorner leaves groups 3 to 6 only, so the default case is the top.
  for (int i = FirstCorner; i < Count; ++i) switch (GroupOf(i)) {
      case 3: Expression(i) = inside; break;
      case 4: Expression(i) = outside; break;
      case 5: Expression(i) = bottom; break;
      default: Expression(i) = top; break;
    }
}

// Links the compartment to every skeleton plane its texts name. Numbers are skipped first, so a
// plane whose name reads as a number is not linked here.
void TMavaTankBoxCompartment::EvaluateBoundaries() {
  TTavren* M = Model();
  if (!M || !M->Skeleton) return;
  for (int i = 0; i < Count; ++i) {
    double v = 0.0;
    if (IsNumber(Expression(i), v)) continue;
    if (TMavaSkeletonPlane* P = M->Skeleton->FindPlaneByName(Expression(i), MaskOf(i))) P->AddCompartment(this);
  }
}

bool TMavaTankBoxCompartment::IsBoundedByHull() {
  if (TMavaTankCompartment::IsBoundedByHull()) return true;
  for (int i = FirstCorner; i < Count; ++i)
    if (IsShell(Expression(i))) return true;
  return false;
}

// A bad text is often shared by several corners, so each message is kept once. Rebuild makes no
// geometry while this list holds anything.
void TMavaTankBoxCompartment::ReportBoundaryError(const std::string& Text) {
  const std::string message = Text + Translate(" is not a valid value");
  if (std::find(BoundaryErrors.begin(), BoundaryErrors.end(), message) == BoundaryErrors.end())
    BoundaryErrors.push_back(message);
}

// Gives the box around the external tank's scaled and shifted body, or else around the control
// faces of the layers from CollectLayers. With no points to measure both corners stay at the
// origin. Only the hull result is cached, because the external body is measured afresh on each
// call.
void TMavaTankBoxCompartment::HullExtents(T3DCoordinate& Lo, T3DCoordinate& Hi) {
  Lo = Hi = {};
  bool any = false;
  const auto add = [&](const T3DCoordinate& P) {
    if (!any) {
      Lo = Hi = P;
      any = true;
      return;
    }
    Lo = {std::min(Lo.X, P.X), std::min(Lo.Y, P.Y), std::min(Lo.Z, P.Z)};
    Hi = {std::max(Hi.X, P.X), std::max(Hi.Y, P.Y), std::max(Hi.Z, P.Z)};
  };
  if (ExternalTank && ExternalTank->Body) {
    for (int i = 0; i < ExternalTank->Body->NumberOfPoints(); ++i) {
      const T3DCoordinate& p = ExternalTank->Body->GetPoint(i)->Coordinate;
      add({p.X * ExternalScale.X + ExternalOffset.X, p.Y * ExternalScale.Y + ExternalOffset.Y,
           p.Z * ExternalScale.Z + ExternalOffset.Z});
    }
    return;
  }
  TTavren* M = Model();
  if (!M || !M->Surface) return;
  // The surface is built before its generation and face boxes are read, so the cache entry
  // describes the built state.
  if (!M->Surface->GetBuild()) M->Surface->Rebuild();
  TFasterList<TMavaSubdivisionLayer> layers;
  CollectLayers(layers);
  std::vector<std::uint64_t> signature;
  signature.reserve(static_cast<std::size_t>(2 * layers.Count()));
  for (TMavaSubdivisionLayer* l : layers) {
    signature.push_back(reinterpret_cast<std::uintptr_t>(l));
    // Packs the face count and the symmetry flag into one number: 12 faces with symmetry give 12 *
    // 2 + 1 = 25. Adding a face or switching symmetry therefore misses the cache even when the
    // layer pointer is the same.
    signature.push_back((static_cast<std::uint64_t>(l->NumberOfItems()) << 1) | (l->GetSymmetric() ? 1u : 0u));
  }
  THullExtentsCache& cache = FHullExtents;
  if (cache.Valid && cache.Surface == M->Surface.get() && cache.Generation == M->Surface->DrawGeneration() &&
      cache.Layers == signature) {
    Lo = cache.Lo;
    Hi = cache.Hi;
    return;
  }
  for (TMavaSubdivisionLayer* l : layers)
    for (std::int32_t f = 0; f < l->NumberOfItems(); ++f) {
      TMavaSubdivisionControlFace* face = l->GetItem(f);
      if (!face) continue;
      add(face->Min);
      add(face->Max);
      // A symmetric layer stores one half only; the mirrored box corners extend the extents to the
      // other side of Y = 0.
      if (l->GetSymmetric()) {
        add({face->Min.X, -face->Min.Y, face->Min.Z});
        add({face->Max.X, -face->Max.Y, face->Max.Z});
      }
    }
  cache = {M->Surface.get(), M->Surface->DrawGeneration(), std::move(signature), Lo, Hi, true};
}

// With Frames set, a frame name wins over a plane of the same name and yields the plane X = x, as
// (1, 0, 0, -x). Mask limits which kinds of plane may match. On false, Plane must not be used: it
// may be untouched or invalid.
bool TMavaTankBoxCompartment::ResolvePlane(const std::string& Text, std::uint32_t Mask, bool Frames, T3DPlane& Plane) {
  TTavren* M = Model();
  if (!M || !M->Skeleton) return false;
  if (Frames) {
    double x = 0.0;
    if (M->Skeleton->FrameTable.PositionOfFrame(TrimmedText(Text), x)) {
      Plane = {1.0, 0.0, 0.0, -x};
      return true;
    }
  }
  if (TMavaSkeletonPlane* P = M->Skeleton->FindPlaneByName(TrimmedText(Text), Mask)) {
    Plane = P->GetPlane();
    return PlaneIsValid(Plane);
  }
  return false;
}

// Works out one coordinate of one corner when the sides are not all single planes. SHELL and
// numbers answer directly. A named plane may be sloped, so it is cut with the end plane and with
// the plane of the corner's other text: the side y - 0.5z = 0 with a height of 4 gives y = 2. The
// end planes must already be set in Planes.
double TMavaTankBoxCompartment::CornerCoordinate(int Corner, bool IsY, const std::vector<TMavaPlaneReference>& Planes,
                                                 const T3DCoordinate& Lo, const T3DCoordinate& Hi) {
  const int p = PairOfCorner[Corner];
  const std::string& text = Expression(FirstCorner + 2 * p + (IsY ? 0 : 1));
  const std::string& other = Expression(FirstCorner + 2 * p + (IsY ? 1 : 0));
  const bool inside = CornerIsInside(Corner), top = CornerIsTop(Corner);
  if (IsShell(text)) {
    if (IsY) return inside ? Lo.Y - 0.01 : Hi.Y + 0.01;
    return top ? Hi.Z + 0.01 : Lo.Z - 0.01;
  }
  double v = 0.0;
  if (IsNumber(text, v)) return v;
  T3DPlane named;
  if (!ResolvePlane(text, IsY ? SideMask : HeightMask, false, named)) {
    ReportBoundaryError(text);
    return 0.0;
  }
  const T3DPlane& end = Planes[CornerIsAft(Corner) ? 0 : 1].CutPlane;
  // The plane the other coordinate of the corner stands for.
  T3DPlane third;
  if (IsShell(other)) {
    if (IsY)
      third = {0.0, 0.0, 1.0, -(top ? Hi.Z + 0.01 : Lo.Z - 0.01)};
    else
      third = {0.0, 1.0, 0.0, -(inside ? std::max(Lo.Y - 0.01, 0.0) : Hi.Y + 0.01)};
  } else if (IsNumber(other, v)) {
    third = IsY ? T3DPlane{0.0, 0.0, 1.0, -v} : T3DPlane{0.0, 1.0, 0.0, -v};
  } else if (!ResolvePlane(other, IsY ? HeightMask : SideMask, false, third)) {
    // Not reported here: BoundaryPlanes also asks for the corner's other coordinate, and that call
    // reports the text.
    return 0.0;
  }
  if (!PlaneIsValid(end) || !MeetInAPoint(named, end, third)) {
    ReportBoundaryError(text);
    return 0.0;
  }
  const T3DCoordinate c = IntersectThreePlanes(named, end, third);
  return IsY ? c.Y : c.Z;
}

// Evaluates the texts into six planes with outward normals, in Kind order. A side whose four texts
// agree gets its plane directly. If all six are defined, the corners are their intersections.
// Otherwise the corners are computed one coordinate at a time and the remaining planes are fitted
// through them. CutPlane is what the geometry is cut with; Plane differs from it only on hull
// sides. The result has six entries even after errors, so callers must look at BoundaryErrors.
std::vector<TMavaPlaneReference> TMavaTankBoxCompartment::BoundaryPlanes() {
  BoundaryErrors.clear();
  T3DCoordinate Lo, Hi;
  HullExtents(Lo, Hi);
  std::vector<TMavaPlaneReference> planes(6);
  for (int k = 0; k < 6; ++k) {
    InitPlaneReference(planes[static_cast<std::size_t>(k)]);
    planes[static_cast<std::size_t>(k)].Kind = static_cast<std::uint8_t>(k + 1);
  }
  // Per kind: the axis, the outward sign, the hull's extent, the mask and
  // the four expressions (the first gives the record's text).
  struct TSide {
    int Axis;
    double Sign;
    std::uint32_t Mask;
    int Members[4];
  };
  const TSide sides[6] = {{0, -1.0, EndMask, {Aft, Aft, Aft, Aft}},
                          {0, 1.0, EndMask, {Forward, Forward, Forward, Forward}},
                          {1, -1.0, SideMask, {2, 6, 10, 14}},
                          {1, 1.0, SideMask, {4, 8, 12, 16}},
                          {2, -1.0, HeightMask, {3, 5, 11, 13}},
                          {2, 1.0, HeightMask, {7, 9, 15, 17}}};
  // The top's record text is its inside member's.
  const int textOf[6] = {Aft, Forward, 2, 4, 3, 7};
  const auto component = [](const T3DCoordinate& P, int Axis) { return Axis == 0 ? P.X : Axis == 1 ? P.Y : P.Z; };
  // Builds a plane with its normal along one axis, pointing out of the box. A bottom at 2 gives -z
  // + 2 = 0, a top at 3 gives z - 3 = 0.
  const auto axisPlane = [](int Axis, double Sign, double Value) {
    T3DPlane q;
    (Axis == 0 ? q.A : Axis == 1 ? q.B : q.C) = Sign;
    q.D = -Sign * Value;
    return q;
  };
  for (int k = 0; k < 6; ++k) {
    const TSide& s = sides[k];
    TMavaPlaneReference& r = planes[static_cast<std::size_t>(k)];
    const std::string& first = Expression(s.Members[0]);
    bool uniform = true;
    // Case and outer blanks do not count, but "1.0" and "1.00" do differ. A side that is not
    // uniform keeps its unset plane and is fitted further down.
    for (int m = 1; m < 4; ++m) uniform = uniform && SameText(first, Expression(s.Members[m]));
    if (!uniform) continue;
    r.Expression = Expression(textOf[k]);
    const std::string& text = r.Expression;
    double v = 0.0;
    if (IsShell(text)) {
      r.IsHull = true;
      const double edge = component(s.Sign < 0 ? Lo : Hi, s.Axis);
      // The cutting plane lies 0.01 outside the hull's extent, so that the shell itself and not
      // this plane bounds the compartment there; Plane keeps the true extent.
      r.CutPlane = axisPlane(s.Axis, s.Sign, edge + 0.01 * s.Sign);
      r.Plane = axisPlane(s.Axis, s.Sign, edge);
    } else if (IsNumber(text, v)) {
      r.CutPlane = axisPlane(s.Axis, s.Sign, v);
    } else {
      T3DPlane q;
      if (ResolvePlane(text, s.Mask, k < 2, q)) {
        const double n = s.Axis == 0 ? q.A : s.Axis == 1 ? q.B : q.C;
        // A named plane may face either way. A frame at 12 comes as (1, 0, 0, -12) and is turned
        // to (-1, 0, 0, 12) for the aft end.
        if (n * s.Sign < 0.0) q = Negated(q);
        r.CutPlane = q;
      } else {
        ReportBoundaryError(text);
      }
    }
  }
  bool allDefined = true;
  // A single undefined plane, from mixed texts or from one that did not resolve, sends all eight
  // corners through CornerCoordinate.
  for (const TMavaPlaneReference& r : planes) allDefined = allDefined && PlaneIsValid(r.CutPlane);
  Corners.assign(8, T3DCoordinate{});
  if (allDefined) {
    for (TMavaPlaneReference& r : planes)
      if (!PlaneIsValid(r.Plane)) r.Plane = r.CutPlane;
    for (int c = 0; c < 8; ++c) {
      const T3DPlane& e = planes[CornerIsAft(c) ? 0 : 1].CutPlane;
      const T3DPlane& y = planes[CornerIsInside(c) ? 2 : 3].CutPlane;
      const T3DPlane& z = planes[CornerIsTop(c) ? 5 : 4].CutPlane;
      if (!MeetInAPoint(e, y, z)) ReportBoundaryError(Translate("Boundary planes without a common point"));
      Corners[static_cast<std::size_t>(c)] = IntersectThreePlanes(e, y, z);
    }
    return planes;
  }
  for (int c = 0; c < 8; ++c) {
    T3DCoordinate& P = Corners[static_cast<std::size_t>(c)];
    // For an end plane square to X with a unit normal, D gives the position: an aft end at 4 is -x
    // + 4 = 0, a forward end at 9 is x - 9 = 0.
    P.X = CornerIsAft(c) ? planes[0].CutPlane.D : -planes[1].CutPlane.D;
    P.Y = CornerCoordinate(c, true, planes, Lo, Hi);
    P.Z = CornerCoordinate(c, false, planes, Lo, Hi);
  }
  for (int k = 0; k < 6; ++k) {
    TMavaPlaneReference& r = planes[static_cast<std::size_t>(k)];
    if (PlaneIsValid(r.CutPlane)) continue;
    const int* f = FaceCorners[k];
    // Four corners with different texts need not lie in one plane; the distance left between them
    // and this fit is what Rebuild measures for an advanced box.
    r.CutPlane = MavaControlPoints::FitFacePlane(Corners[static_cast<std::size_t>(f[0])],
                                                 Corners[static_cast<std::size_t>(f[1])],
                                                 Corners[static_cast<std::size_t>(f[2])],
                                                 Corners[static_cast<std::size_t>(f[3])]);
    // Turned to point out of the box, whatever the fit gives.
    T3DCoordinate faceCentre{}, boxCentre{};
    for (int c = 0; c < 4; ++c) AddCoordinate(faceCentre, Corners[static_cast<std::size_t>(f[c])]);
    for (const T3DCoordinate& c : Corners) AddCoordinate(boxCentre, c);
    ScaleCoordinate(faceCentre, 0.25);
    ScaleCoordinate(boxCentre, 0.125);
    if (DotProduct({r.CutPlane.A, r.CutPlane.B, r.CutPlane.C}, SubtractPoints(faceCentre, boxCentre)) < 0.0)
      r.CutPlane = Negated(r.CutPlane);
    r.Plane = r.CutPlane;
    if (IsAxisAligned(r)) {
      const T3DPlane& q = r.CutPlane;
      const double n = std::fabs(q.A) > 0.99999 ? q.A : std::fabs(q.B) > 0.99999 ? q.B : q.C;
      // Dividing by n undoes the direction of the normal: (0, -1, 0) with D = 2 gives -2 / -1, so
      // the text reads 2 and not -2.
      r.Expression = ThreeDecimals(-q.D / n);
    }
  }
  for (TMavaPlaneReference& r : planes)
    if (!PlaneIsValid(r.Plane)) r.Plane = r.CutPlane;
  return planes;
}

// Intersects the Plane members, so hull sides lie at the true extent and not 0.01 outside as in
// Corners. The order differs from Corners too: 0 to 3 are the aft end and 4 to 7 the forward end,
// each going inside bottom, outside bottom, outside top, inside top.
TMavaCoordinateArray TMavaTankBoxCompartment::GetCornerPoints() {
  const std::vector<TMavaPlaneReference> p = BoundaryPlanes();
  TMavaCoordinateArray result(8);
  for (int i = 0; i < 8; ++i) {
    const T3DPlane& e = p[i < 4 ? 0 : 1].Plane;
    const int j = i % 4;
    const T3DPlane& y = p[(j == 0 || j == 3) ? 2 : 3].Plane;
    const T3DPlane& z = p[(j < 2) ? 4 : 5].Plane;
    result[static_cast<std::size_t>(i)] = IntersectThreePlanes(e, y, z);
  }
  return result;
}

void TMavaTankBoxCompartment::CollectBoundaryPlanes(std::vector<T3DPlane>& Planes) {
  for (const TMavaPlaneReference& r : BoundaryPlanes()) Planes.push_back(r.CutPlane);
}

void TMavaTankBoxCompartment::SkeletonBoundaryPlanes(std::vector<TMavaSkeletonBoundary>& Boundaries) {
  for (const TMavaPlaneReference& r : BoundaryPlanes()) Boundaries.push_back({r.CutPlane, r.IsHull});
}

// Port is positive Y here. A port box with corners at Y = -2 and Y = 0 lies on the other side; one
// reaching from -2 to 1 does not. Corners within 0.0001 of the centre plane count for neither
// side, and a compartment that is on neither port nor starboard is never reported.
bool TMavaTankBoxCompartment::LiesOnOtherSide() {
  if (Corners.size() != 8) BoundaryPlanes();
  bool noPositive = true, noNegative = true;
  for (const T3DCoordinate& c : Corners) {
    noPositive = noPositive && !(c.Y > 1e-4);
    noNegative = noNegative && !(c.Y < -1e-4);
  }
  if (Side == MavaTanks::SidePort) return noPositive && !noNegative;
  if (Side == MavaTanks::SideStarboard) return noNegative && !noPositive;
  return false;
}

void TMavaTankBoxCompartment::Rebuild() {
  TMavaTankCompartment::Rebuild();
  TTavren* M = Model();
  // A frozen tank list stops the work after the base class step, except for compartments of a
  // non-buoyant tank.
  if (M && M->TankList && M->TankList->Frozen && !(Tank && Tank->NonBuoyant)) return;
  WorstFacePlane = {};
  const bool quiet = Tank && Tank->Quiet;
  if (M && !quiet) M->SetStatusText(Translate("Rebuilding") + ": " + (Tank ? Tank->GetNameText() : GetNameText()));
  // Must come before the tests below, since this call also fills BoundaryErrors and Corners.
  FBuildPlanes = BoundaryPlanes();
  if (!BoundaryErrors.empty()) {
    // Nothing is built from values that did not evaluate.
  } else if (ExternalTank && ExternalTank->Body) {
    std::unique_ptr<TMavaPolyMesh> body = TMavaPolyMesh::Create();
    // Works on a copy, because the scaling and cutting below would otherwise change the external
    // tank itself.
    body->Assign(*ExternalTank->Body);
    for (int i = 0; i < body->NumberOfPoints(); ++i) {
      T3DCoordinate& p = body->GetPoint(i)->Coordinate;
      p = {p.X * ExternalScale.X + ExternalOffset.X, p.Y * ExternalScale.Y + ExternalOffset.Y,
           p.Z * ExternalScale.Z + ExternalOffset.Z};
    }
    for (const TMavaPlaneReference& r : FBuildPlanes) {
      if (r.IsHull || !PlaneIsValid(r.CutPlane) || !body) continue;
      body = body->PartBelowPlane(r.CutPlane);
      // Once a cut leaves no faces the body is dropped, the remaining planes are skipped and Mesh
      // is not replaced.
      if (body && body->NumberOfFaces() == 0) body.reset();
    }
    if (body) Mesh = std::move(body);
    ApplySide(CentrePlane());
  } else if (Kind == MavaTanks::KindSimpleBox || Kind == MavaTanks::KindAdvancedBox) {
    // Only an advanced box can have twisted faces. Each corner is measured against its face's
    // plane; with a tolerance of 0.001, a corner 0.004 off leaves the box without geometry and the
    // worst plane in WorstFacePlane, which SaveBinary can then write.
    bool flat = true;
    if (Kind == MavaTanks::KindAdvancedBox) {
      TMavaTankList* list = TankListOf(M);
      const double tolerance = list ? list->GeometryTolerance() : 0.001;
      double worst = 0.0;
      for (int k = 0; k < 6; ++k) {
        const T3DPlane& q = FBuildPlanes[static_cast<std::size_t>(k)].CutPlane;
        double deviation = 0.0;
        if (PlaneIsValid(q))
          for (int c : FaceCorners[k])
            deviation = std::max(deviation, std::fabs(DistanceToPlane(Corners[static_cast<std::size_t>(c)], q)));
        if (deviation > worst) {
          worst = deviation;
          WorstFacePlane = q;
        }
      }
      flat = worst <= tolerance;
      if (flat) WorstFacePlane = {};
    }
    if (flat) BuildGeometry();
  }
  FinishGeometry();
  if (M && !quiet) M->SetStatusText("");
}

// Expects the corners and planes of the same BoundaryPlanes call, which Rebuild has just made. The
// box around the corners is passed along with them.
void TMavaTankBoxCompartment::BuildGeometry() {
  if (Corners.size() != 8 || FBuildPlanes.size() != 6) return;
  T3DCoordinate lo = Corners[0], hi = Corners[0];
  for (const T3DCoordinate& c : Corners) {
    lo = {std::min(lo.X, c.X), std::min(lo.Y, c.Y), std::min(lo.Z, c.Z)};
    hi = {std::max(hi.X, c.X), std::max(hi.Y, c.Y), std::max(hi.Z, c.Z)};
  }
  const TMavaCoordinateArray corners = Corners;
  BuildFromHull(FBuildPlanes, lo, hi, corners);
}

// The pointer leads into Corners, so it must not be kept across a change of a text, a rebuild or
// any call that evaluates the boundaries.
const T3DCoordinate* TMavaTankBoxCompartment::BoxCorners() {
  if (Corners.size() != 8) FBoxPlanes = BoundaryPlanes();
  return Corners.size() == 8 ? Corners.data() : nullptr;
}

const TMavaPlaneReference* TMavaTankBoxCompartment::BoxBoundary(std::int32_t Index) {
  if (Index < 0 || Index >= 6) return nullptr;
  if (FBoxPlanes.size() != 6 || Corners.size() != 8) FBoxPlanes = BoundaryPlanes();
  return &FBoxPlanes[static_cast<std::size_t>(Index)];
}

// Puts the plane's name in place of texts that already describe the same plane. The boundaries are
// evaluated once beforehand, so the names written in the loop do not affect the comparison. A YZ
// plane can name the ends only, XZ the sides, XY the heights, and a free plane the sides or the
// heights.
void TMavaTankBoxCompartment::AttachSkeletonPlane(TMavaSkeletonPlane* Plane) {
  if (!Plane) return;
  const std::vector<TMavaPlaneReference> planes = BoundaryPlanes();
  const T3DPlane equation = Plane->GetPlane();
  const std::uint8_t type = Plane->PlaneType;
  for (const TMavaPlaneReference& r : planes) {
    if (!PlaneIsValid(r.CutPlane) || !PlanesCoincide(r.CutPlane, equation)) continue;
    const bool transverse = type == PtYZ;
    const bool sideType = type == PtXZ || type == PtFree, heightType = type == PtXY || type == PtFree;
    if (r.Kind == 1 && transverse) AftBoundary = Plane->Name;
    if (r.Kind == 2 && transverse) ForwardBoundary = Plane->Name;
    for (int i = FirstCorner; i < Count; ++i)
      if (GroupOf(i) == r.Kind && ((r.Kind <= 4 && sideType) || (r.Kind >= 5 && heightType)))
        Expression(i) = Plane->Name;
  }
}

void TMavaTankBoxCompartment::SkeletonPlaneRenamed(const std::string& OldName, const std::string& NewName,
                                                   std::uint32_t PlaneKinds) {
  std::string name = NewName;
  bool changed = false;
  for (int i = 0; i < Count; ++i) {
    // The mask keeps planes of different kinds apart: renaming a height plane leaves a side text
    // of the same name alone.
    if (Expression(i) != OldName || (MaskOf(i) & PlaneKinds) == 0) continue;
    double v = 0.0;
    if (i < FirstCorner && IsNumber(name, v) && v > 0.0 && v < 0.5) name = TrimmedText(name);
    Expression(i) = name;
    changed = true;
  }
  if (changed) SetBuilt(false);
}

// Replaces the plane's name by the coordinates it now produces, so the box keeps its position. The
// plane must still be in the skeleton when this runs, since the evaluation looks it up by name.
// Index 9, for instance, is pair 3 and corner 7, and takes that corner's Z.
void TMavaTankBoxCompartment::ReleaseSkeletonPlane(TMavaSkeletonPlane& Plane) {
  BoundaryPlanes();
  if (Corners.size() != 8) return;
  for (int i = 0; i < Count; ++i) {
    if (!SameText(Expression(i), Plane.Name) || Plane.Name.empty()) continue;
    if (i == Aft)
      Expression(i) = CoordinateText(Corners[0].X);
    else if (i == Forward)
      Expression(i) = CoordinateText(Corners[1].X);
    else {
      const int p = (i - FirstCorner) / 2;
      const T3DCoordinate& c = Corners[static_cast<std::size_t>(CornerOfPair[p])];
      Expression(i) = CoordinateText((i - FirstCorner) % 2 == 0 ? c.Y : c.Z);
    }
  }
  SetBuilt(false);
}

// Only numbers are shifted; names and SHELL stay with what they refer to, so a mixed box can
// change its size. Results are rounded to three decimals, and moving 1.000 by 0.0004 leaves it as
// it was.
void TMavaTankBoxCompartment::Move(const T3DCoordinate& Offset) {
  bool any = false;
  for (int i = 0; i < Count; ++i) {
    std::string& e = Expression(i);
    double v = 0.0;
    if (TrimmedText(e).empty() || !IsNumber(e, v)) continue;
    const double d = i < FirstCorner ? Offset.X : (i - FirstCorner) % 2 == 0 ? Offset.Y : Offset.Z;
    e = ThreeDecimals(v + d);
    any = true;
  }
  if (any) TMavaTankCompartment::Move(Offset);
  SetBuilt(false);
}

void TMavaTankBoxCompartment::Scale(const T3DCoordinate& Factors) {
  bool any = false;
  for (int i = 0; i < Count; ++i) {
    std::string& e = Expression(i);
    double v = 0.0;
    if (TrimmedText(e).empty() || !IsNumber(e, v)) continue;
    // The end texts scale along X, and the pairs alternate between Y and Z.
    const double f = i < FirstCorner ? Factors.X : (i - FirstCorner) % 2 == 0 ? Factors.Y : Factors.Z;
    e = ThreeDecimals(v * f);
    any = true;
  }
  if (any) SetBuilt(false);
}

// The order of writing must match LoadBinary exactly. Texts are adapted for older file versions in
// a local copy, so the compartment's own names survive the save.
void TMavaTankBoxCompartment::SaveBinary(TMavaFileBuffer& Destination) {
  TMavaTankCompartment::SaveBinary(Destination);
  const std::int32_t version = Destination.Version;
  const bool pointOnly = version <= Fv521;
  const char sep = GetDecimalSeparator();
  TTavren* M = Model();
  for (int i = 0; i < Count; ++i) {
    std::string text = Expression(i);
    double x = 0.0;
    TMavaSkeletonPlane* plane = nullptr;
    // Versions before Fv628 get a frame's position instead of its name, and those before Fv620 a
    // plane's distance. Frames are tried first, as in ResolvePlane.
    if (version < Fv628 && M && M->Skeleton && M->Skeleton->FrameTable.PositionOfFrame(TrimmedText(text), x)) {
      text = ThreeDecimals(x, pointOnly ? '.' : sep);
    } else if (version < Fv620 && M && M->Skeleton &&
               (plane = M->Skeleton->FindPlaneByName(TrimmedText(text), MavaSkeletonKinds::All)) != nullptr) {
      text = ThreeDecimals(plane->GetDistance(), pointOnly ? '.' : sep);
    } else if (pointOnly && sep != '.') {
      std::replace(text.begin(), text.end(), sep, '.');
    }
    Destination.AddString(text);
  }
  if (version >= Fv333) {
    // -1 means that no external tank is set, and then neither offset nor scale follows.
    std::int32_t index = -1;
    if (TMavaTankList* list = TankListOf(M); list && ExternalTank)
      for (std::int32_t i = 0; i < list->ExternalTankCount(); ++i)
        if (list->GetExternalTank(i) == ExternalTank) index = i;
    Destination.AddInteger(index);
    if (index != -1) {
      Destination.AddCoordinate(ExternalOffset);
      Destination.AddCoordinate(ExternalScale);
    }
  }
  // The reader's own condition on the mesh just written, so that the
  // stream can never fall out of step.
  const bool open = Built() && !(Mesh->NumberOfFaces() > 2 && Mesh->IsClosed());
  if (version >= Fv415 && open && Kind == MavaTanks::KindAdvancedBox) Destination.AddPlane(WorstFacePlane);
}

// Reads the base part first, because the version and state tests below depend on it.
void TMavaTankBoxCompartment::LoadBinary(TMavaFileBuffer& Source) {
  TMavaTankCompartment::LoadBinary(Source);
  for (int i = 0; i < Count; ++i) Source.LoadString(Expression(i));
  EvaluateBoundaries();
  // A number is rewritten in the locale's form. A comma number ("1,0" to
  // "1.0") reaches its final form ("1.000") only at a second rewrite, which
  // the next reading of a file saved from it would make: both are made
  // here, so that a saved box reads back as it was written.
  for (int i = 0; i < Count; ++i) {
    FormatNumberText(Expression(i), '\0');
    FormatNumberText(Expression(i), '\0');
  }
  if (Source.Version >= Fv333) {
    std::int32_t index = -1;
    Source.LoadInteger(index);
    if (index != -1) {
      TTavren* M = Model();
      if (TMavaTankList* list = TankListOf(M)) ExternalTank = list->GetExternalTank(index);
      // Offset and scale are read even when there is no tank list to find the tank in; skipping
      // them would shift everything read afterwards.
      Source.LoadCoordinate(ExternalOffset);
      Source.LoadCoordinate(ExternalScale);
    }
  }
  // Counterpart of the last condition in SaveBinary; change both together.
  if (Source.Version >= Fv415 && NotClosed && Kind == MavaTanks::KindAdvancedBox) Source.LoadPlane(WorstFacePlane);
  if (!Built()) Corners.clear();
}
