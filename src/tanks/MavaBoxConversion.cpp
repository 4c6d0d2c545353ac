// Converting a negative box compartment: the cut through the tank's positive
// boxes and the box's own conversion on a copy of its tank. See
// MavaBoxConversion.h.
#include "tanks/MavaBoxConversion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/MavaBaseUnitText.h"
#include "geometry/MavaPolyMesh.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTanklist.h"

// --- shared with the tank's conversion ------------------------------------------

MavaBoxConversion::TGrossContents MavaBoxConversion::GrossContents(TMavaTank& Tank) {
  TGrossContents g;
  T3DCoordinate moment;
  for (TMavaTankCompartment* c : Tank.Compartments()) {
    const double net = c->GetVolume();
    const double permeability = c->GetPermeability();
    double v = permeability == 0.0 ? net : net / permeability;
    if (c->Negative) v = -v;
    const T3DCoordinate p = c->GetCenterOfGravity();
    g.Volume += v;
    moment = {moment.X + v * p.X, moment.Y + v * p.Y, moment.Z + v * p.Z};
  }
  if (g.Volume != 0.0) g.Centre = {moment.X / g.Volume, moment.Y / g.Volume, moment.Z / g.Volume};
  return g;
}

bool MavaBoxConversion::SameContents(const TGrossContents& Before, const TGrossContents& After) {
  const double change = std::fabs(Before.Volume) > 1e-8 ? std::fabs(After.Volume - Before.Volume) / std::fabs(Before.Volume)
                                                        : std::fabs(After.Volume - Before.Volume);
  return change <= 0.001 && Distance3D(Before.Centre, After.Centre) <= 0.001;
}

bool MavaBoxConversion::UserAcceptsChange() {
  std::string text =
      Translate("The volume or centre of gravity after conversion is different.%sDo you want to proceed anyway?");
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, "\n");
  return MessageDlg(text, mtWarning, mbYesNo) == mrYes;
}

std::unique_ptr<TMavaTank> MavaBoxConversion::WorkingCopy(TMavaTank& Tank) {
  std::unique_ptr<TMavaTank> copy = TTavrenBase::Create<TMavaTank>(Tank.GetOwner());
  // Its compartments must not mark the model's results outdated.
  copy->Quiet = true;
  copy->Assign(Tank);
  copy->Quiet = true;
  return copy;
}

bool MavaBoxConversion::SettlePieces(TMavaTank& Copy, bool DropEmpty) {
  for (TMavaTankCompartment* c : Copy.Compartments()) {
    auto* box = dynamic_cast<TMavaTankBoxCompartment*>(c);
    if (!box || box->Negative) continue;
    if (!box->Built()) box->Rebuild();
    if (!box->NotClosed) continue;
    // A piece split off beyond the hull: no body, and nothing wrong with it.
    const bool empty = box->Mesh->NumberOfFaces() == 0 && box->BoundaryErrors.empty() &&
                       !PlaneIsValid(box->WorstFacePlane);
    if (!DropEmpty || !empty) return false;
    Copy.ExtractCompartment(box).reset();
  }
  return true;
}

void MavaBoxConversion::TakeCompartments(TMavaTank& Tank, TMavaTank& Copy) {
  for (std::int32_t i = Tank.CompartmentCount() - 1; i >= 0; --i)
    if (TMavaTankCompartment* c = Tank.GetCompartment(i)) c->Delete();
  while (Copy.CompartmentCount() > 0) Tank.AddCompartment(Copy.ExtractCompartment(Copy.GetCompartment(0)));
  Tank.Invalidate();
}

void MavaBoxConversion::Discard(std::unique_ptr<TMavaTank> Copy) {
  if (!Copy) return;
  Copy->SetWeightGroup(nullptr);
  if (TTavren* M = Copy->Model(); M && M->Skeleton) M->Skeleton->RemoveTank(Copy.get());
}

// --- the cut ----------------------------------------------------------------------

namespace {

using namespace MavaBoxExpressions;

// Stored expression indexes (see MavaBoxExpressions).
enum : int {
  ABIy = 2, ABIz, ABOy, ABOz, ATIy, ATIz, ATOy, ATOz, FBIy, FBIz, FBOy, FBOz, FTIy, FTIz, FTOy, FTOz
};
// GetCornerPoints numbering.
enum : int { cABI = 0, cABO, cATO, cATI, cFBI, cFBO, cFTO, cFTI };

constexpr double SideTolerance = 6e-4;
constexpr double FaceTolerance = 5e-4;

enum class TSideOf { Inside, Outside, Straddling, Undecided };

bool IsPositiveBox(TMavaTankCompartment* C) {
  return !C->Negative && dynamic_cast<TMavaTankBoxCompartment*>(C) != nullptr;
}

T3DPlane MirroredPlane(const T3DPlane& P) {
  // The point nearest the origin and the normal both get y negated, which
  // leaves d as it is.
  if (std::fabs(P.B) < 1e-6) return P;
  return {P.A, -P.B, P.C, P.D};
}

bool MeshHasFaceInPlane(const TMavaPolyMesh& Mesh, const T3DPlane& Plane) {
  for (int f = 0; f < Mesh.NumberOfFaces(); ++f) {
    const TMavaPolyMeshFace* face = Mesh.GetFace(f);
    if (!face || face->NumberOfPoints() == 0) continue;
    bool inPlane = true;
    for (int p = 0; p < face->NumberOfPoints() && inPlane; ++p)
      inPlane = std::fabs(DistanceToPlane(face->GetPoint(p)->Coordinate, Plane)) <= FaceTolerance;
    if (inPlane) return true;
  }
  return false;
}

std::string ThreeDecimalText(double V) { return FloatToDec(V, 3, 3, GetDecimalSeparator()); }

// One cut through a negative box: the working lists and the box's planes.
class TBoxCut {
public:
  explicit TBoxCut(TMavaTankBoxCompartment& Cutter) : FCutter(Cutter), FTank(*Cutter.Tank) {}

  TMavaCutResult Run();

private:
  TMavaTankBoxCompartment& FCutter;
  TMavaTank& FTank;
  std::vector<TMavaPlaneReference> FPlanes;  // all six, mirrored when the cutter is
  std::vector<TMavaPlaneReference> FActive;
  T3DCoordinate FCornerMin, FCornerMax;
  bool FMirrored = false;
  // Pieces made by splitting, owned here until they join the tank.
  std::vector<std::unique_ptr<TMavaTankCompartment>> FMade;

  bool CutterInError() {
    if (!FCutter.Built()) FCutter.Rebuild();
    return FCutter.NotClosed;
  }
  std::vector<TMavaTankBoxCompartment*> PositiveBoxes() const {
    std::vector<TMavaTankBoxCompartment*> r;
    for (TMavaTankCompartment* c : FTank.Compartments())
      if (IsPositiveBox(c)) r.push_back(static_cast<TMavaTankBoxCompartment*>(c));
    return r;
  }
  TSideOf Classify(TMavaTankBoxCompartment& C, T3DPlane Plane);
  // The box that holds C's body in the ship's frame (see Classify).
  void Bounds(TMavaTankBoxCompartment& C, T3DCoordinate& Lo, T3DCoordinate& Hi);
  // Whether C lies on one side and a both-sided cutter is defined on the
  // other: the cutter's image on C's side is what it takes from C.
  bool AcrossFromCutter(const TMavaTankBoxCompartment& C, const T3DCoordinate& Lo, const T3DCoordinate& Hi) const {
    if (C.Side == MavaTanks::SideCentre || FCutter.Side != MavaTanks::SideCentre) return false;
    return (FCornerMin.Y > -1e-4 && Hi.Y < 1e-4) || (FCornerMax.Y < 1e-4 && Lo.Y > -1e-4);
  }
  bool Separated(TMavaTankBoxCompartment& C) {
    if (FCutter.Side == MavaTanks::SideCentre && C.Side != MavaTanks::SideCentre) return false;
    for (const TMavaPlaneReference& P : FActive)
      if (Classify(C, P.CutPlane) == TSideOf::Outside) return true;
    return false;
  }
  TMavaTankBoxCompartment* Piece(TMavaTankBoxCompartment& C);
  bool Split(TMavaTankBoxCompartment& C, TMavaTankBoxCompartment& R, const TMavaPlaneReference& P);
  void Rejoin(const std::vector<TMavaTankBoxCompartment*>& Done, const std::vector<TMavaTankBoxCompartment*>& Pending);
};

// A box that holds the compartment's body without building it: its corners
// (which bound the hexahedron the body is cut from), placed on the side the
// body is and mirrored too for a both-sided one. False when a corner does
// not evaluate.
bool CornerBox(TMavaTankBoxCompartment& C, T3DCoordinate& Lo, T3DCoordinate& Hi) {
  const TMavaCoordinateArray corners = C.GetCornerPoints();
  if (!C.BoundaryErrors.empty() || corners.size() != 8) return false;
  const bool mirrored = C.LiesOnOtherSide(), both = C.Side == MavaTanks::SideCentre;
  Lo = Hi = {corners[0].X, mirrored ? -corners[0].Y : corners[0].Y, corners[0].Z};
  const auto add = [&](const T3DCoordinate& P) {
    Lo = {std::min(Lo.X, P.X), std::min(Lo.Y, P.Y), std::min(Lo.Z, P.Z)};
    Hi = {std::max(Hi.X, P.X), std::max(Hi.Y, P.Y), std::max(Hi.Z, P.Z)};
  };
  for (const T3DCoordinate& p : corners) {
    add({p.X, mirrored ? -p.Y : p.Y, p.Z});
    if (both) add({p.X, -p.Y, p.Z});
  }
  return true;
}

void TBoxCut::Bounds(TMavaTankBoxCompartment& C, T3DCoordinate& Lo, T3DCoordinate& Hi) {
  // Building a piece cuts the hull, the dear part of the work. A piece not
  // built yet is judged by its corners' box, which holds its body: wholly
  // inside or outside by that box is so for the body too; a piece that only
  // seems to straddle and is split leaves an empty piece, which holds no
  // space and goes before the check of the contents. The mirror rule of a
  // both-sided cutter needs the body itself.
  const bool mirrorRule = C.Side != MavaTanks::SideCentre && FCutter.Side == MavaTanks::SideCentre;
  if (C.Built() || mirrorRule || !CornerBox(C, Lo, Hi)) {
    if (!C.Built()) C.Rebuild();
    Lo = C.GetMin();
    Hi = C.GetMax();
  }
}

TSideOf TBoxCut::Classify(TMavaTankBoxCompartment& C, T3DPlane Plane) {
  T3DCoordinate lo, hi;
  Bounds(C, lo, hi);
  // A one-sided box on the other side than a both-sided cutter is defined
  // on: the plane is taken in its mirror image.
  if (AcrossFromCutter(C, lo, hi)) Plane.B = -Plane.B;
  const T3DCoordinate far{Plane.A > 0 ? hi.X : lo.X, Plane.B > 0 ? hi.Y : lo.Y, Plane.C > 0 ? hi.Z : lo.Z};
  const T3DCoordinate near{Plane.A > 0 ? lo.X : hi.X, Plane.B > 0 ? lo.Y : hi.Y, Plane.C > 0 ? lo.Z : hi.Z};
  const double hFar = DistanceToPlane(far, Plane), hNear = DistanceToPlane(near, Plane);
  if (hFar < SideTolerance) return TSideOf::Inside;
  if (hNear > -SideTolerance) return TSideOf::Outside;
  if (hNear < -SideTolerance && hFar > SideTolerance) return TSideOf::Straddling;
  return TSideOf::Undecided;
}

TMavaTankBoxCompartment* TBoxCut::Piece(TMavaTankBoxCompartment& C) {
  std::unique_ptr<TMavaTankBoxCompartment> piece = TTavrenBase::Create<TMavaTankBoxCompartment>(C.GetOwner());
  piece->Tank = &FTank;
  piece->Assign(C);
  piece->Name = C.Name;
  TMavaTankBoxCompartment* raw = piece.get();
  FMade.push_back(std::move(piece));
  return raw;
}

bool TBoxCut::Split(TMavaTankBoxCompartment& C, TMavaTankBoxCompartment& R, const TMavaPlaneReference& ShipPlane) {
  // The cut planes are the ship's, a box's expressions and corners are in
  // the frame it is defined in: mirrored in the centre plane for a box that
  // lies on the other side than the one it stands for. The cutter's texts
  // are in its own frame, so where the two frames differ a number across
  // the ship changes sign, and a named plane across the ship would name
  // the other side's: the piece's corners are then worked out instead.
  // Against a both-sided cutter a box across from it takes the cutter's
  // image on its side (as Classify judges it).
  T3DCoordinate lo, hi;
  Bounds(C, lo, hi);
  const bool image = AcrossFromCutter(C, lo, hi), mirrored = C.LiesOnOtherSide();
  TMavaPlaneReference P = ShipPlane;
  if (image != mirrored) {
    P.CutPlane = MirroredPlane(P.CutPlane);
    P.Plane = MirroredPlane(P.Plane);
  }
  double across = 0.0;
  if ((mirrored != image) != FMirrored && std::fabs(P.CutPlane.B) > 1e-6)
    P.Expression = (P.Kind == 3 || P.Kind == 4) && IsNumber(P.Expression, across) ? ThreeDecimalText(-across)
                                                                                   : std::string();
  const std::string& text = P.Expression;
  const bool advanced = C.Kind != MavaTanks::KindSimpleBox;
  const auto set = [](TMavaTankBoxCompartment& B, int Index, const std::string& Text) { B.SetExpression(Index, Text); };
  if (P.Kind == 1 || P.Kind == 2) {
    // An end plane without text would leave both pieces the same body.
    if (text.empty()) return false;
    // An advanced box whose corners differ from end to end (a sloping
    // deck, a tapering side) keeps its faces only when the new ends'
    // corners lie where its edges from aft to forward meet the plane;
    // the old ends' texts would make each piece slope over its own length.
    if (advanced) {
      const TMavaCoordinateArray corners = C.GetCornerPoints();
      struct TLongitudinalEdge {
        int From, To, AftY, AftZ, ForwardY, ForwardZ;
      };
      const TLongitudinalEdge edges[4] = {{cABI, cFBI, ABIy, ABIz, FBIy, FBIz},
                                          {cABO, cFBO, ABOy, ABOz, FBOy, FBOz},
                                          {cATI, cFTI, ATIy, ATIz, FTIy, FTIz},
                                          {cATO, cFTO, ATOy, ATOz, FTOy, FTOz}};
      T3DCoordinate points[4];
      for (int e = 0; e < 4; ++e)
        if (corners.size() != 8 ||
            !IntersectLineWithPlane(corners[static_cast<std::size_t>(edges[e].From)],
                                    corners[static_cast<std::size_t>(edges[e].To)], P.CutPlane, points[e]))
          return false;
      for (int e = 0; e < 4; ++e) {
        const TLongitudinalEdge& E = edges[e];
        for (const auto& [aft, forward, value] :
             {std::tuple{E.AftY, E.ForwardY, points[e].Y}, std::tuple{E.AftZ, E.ForwardZ, points[e].Z}}) {
          if (C.Expression(aft) == C.Expression(forward)) continue;
          const std::string at = ThreeDecimalText(value);
          set(R, forward, at);
          set(C, aft, at);
        }
      }
    }
    set(R, Forward, text);  // R is the aft piece
    set(C, Aft, R.ForwardBoundary);
    return true;
  }
  if (!text.empty()) {
    if (P.Kind == 3 || P.Kind == 4) {
      // R is the outer piece, C the inner.
      set(R, ABIy, text);
      set(C, ABOy, R.AftBottomInsideY);
      if (advanced)
        for (const auto& [r, c] : {std::pair{ATIy, ATOy}, std::pair{FTIy, FTOy}, std::pair{FBIy, FBOy}}) {
          set(R, r, text);
          set(C, c, text);
        }
    } else {
      // R is the lower piece.
      set(R, ATOz, text);
      set(C, ABOz, R.AftTopOutsideZ);
      if (advanced)
        for (const auto& [r, c] : {std::pair{ATIz, ABIz}, std::pair{FTOz, FBOz}, std::pair{FTIz, FBIz}}) {
          set(R, r, text);
          set(C, c, text);
        }
    }
    return true;
  }
  // No text: the edges of C that cross the plane give the new corners.
  const TMavaCoordinateArray corners = C.GetCornerPoints();
  struct TEdge {
    int From, To;
    int RY, RZ, CY, CZ;
  };
  const bool transverse = P.Kind == 3 || P.Kind == 4;
  // For an inside or outside plane R is the inner piece; for a floor or deck the lower one.
  const TEdge transverseEdges[4] = {{cATO, cATI, ATOy, ATOz, ATIy, ATIz},
                                    {cABI, cABO, ABOy, ABOz, ABIy, ABIz},
                                    {cFTI, cFTO, FTOy, FTOz, FTIy, FTIz},
                                    {cFBI, cFBO, FBOy, FBOz, FBIy, FBIz}};
  const TEdge verticalEdges[4] = {{cABI, cATI, ATIy, ATIz, ABIy, ABIz},
                                  {cABO, cATO, ATOy, ATOz, ABOy, ABOz},
                                  {cFBI, cFTI, FTIy, FTIz, FBIy, FBIz},
                                  {cFBO, cFTO, FTOy, FTOz, FBOy, FBOz}};
  const TEdge* edges = transverse ? transverseEdges : verticalEdges;
  T3DCoordinate points[4];
  for (int e = 0; e < 4; ++e)
    // An edge along the plane meets it nowhere: no piece can be made.
    if (!IntersectLineWithPlane(corners[static_cast<std::size_t>(edges[e].From)],
                                corners[static_cast<std::size_t>(edges[e].To)], P.CutPlane, points[e]))
      return false;
  for (int e = 0; e < 4; ++e) {
    const TEdge& E = edges[e];
    set(R, E.RY, ThreeDecimalText(points[e].Y));
    set(R, E.RZ, ThreeDecimalText(points[e].Z));
    set(C, E.CY, R.Expression(E.RY));
    set(C, E.CZ, R.Expression(E.RZ));
    if (e == 0) {
      R.SetKind(MavaTanks::KindAdvancedBox);
      C.SetKind(MavaTanks::KindAdvancedBox);
    }
  }
  return true;
}

void TBoxCut::Rejoin(const std::vector<TMavaTankBoxCompartment*>& Done,
                     const std::vector<TMavaTankBoxCompartment*>& Pending) {
  std::vector<std::unique_ptr<TMavaTankCompartment>> held = std::move(FMade);
  FMade.clear();
  for (TMavaTankBoxCompartment* c : PositiveBoxes())
    if (std::find(Done.begin(), Done.end(), c) != Done.end() ||
        std::find(Pending.begin(), Pending.end(), c) != Pending.end())
      held.push_back(FTank.ExtractCompartment(c));
  for (const auto* list : {&Done, &Pending})
    for (TMavaTankBoxCompartment* c : *list) {
      auto it = std::find_if(held.begin(), held.end(), [c](const auto& h) { return h.get() == c; });
      if (it == held.end()) continue;
      FTank.AddCompartment(std::move(*it));
      held.erase(it);
    }
}

TMavaCutResult TBoxCut::Run() {
  TTavren* M = FCutter.Model();
  if (M && M->Skeleton)
    for (std::int32_t i = 0; i < M->Skeleton->PlaneCount(); ++i)
      if (TMavaSkeletonPlane* P = M->Skeleton->GetPlane(i); P && !P->UsesCompartment(&FCutter)) P->SetBuilt(false);
  if (PositiveBoxes().empty()) return TMavaCutResult::Unchanged;
  if (CutterInError()) return TMavaCutResult::Unchanged;

  FPlanes = FCutter.BoundaryPlanes();
  const TMavaCoordinateArray corners = FCutter.GetCornerPoints();
  if (FPlanes.size() != 6 || corners.size() != 8) return TMavaCutResult::Unchanged;
  FCornerMin = FCornerMax = corners[0];
  for (const T3DCoordinate& c : corners) {
    FCornerMin = {std::min(FCornerMin.X, c.X), std::min(FCornerMin.Y, c.Y), std::min(FCornerMin.Z, c.Z)};
    FCornerMax = {std::max(FCornerMax.X, c.X), std::max(FCornerMax.Y, c.Y), std::max(FCornerMax.Z, c.Z)};
  }
  FMirrored = FCutter.LiesOnOtherSide();
  if (FMirrored) {
    for (TMavaPlaneReference& r : FPlanes) {
      r.CutPlane = MirroredPlane(r.CutPlane);
      r.Plane = MirroredPlane(r.Plane);
    }
    std::swap(FPlanes[2], FPlanes[3]);
    FPlanes[2].Kind = 3;
    FPlanes[3].Kind = 4;
  }

  // The planes that bound the body with a face of their own; the hull does
  // not cut.
  for (const TMavaPlaneReference& r : FPlanes)
    if (!r.IsHull && MeshHasFaceInPlane(*FCutter.Mesh, r.CutPlane)) FActive.push_back(r);
  for (std::size_t i = 0; i < FActive.size(); ++i) {
    if (IsAxisAligned(FActive[i])) continue;
    for (std::size_t j = i + 1; j < FActive.size(); ++j)
      if (IsAxisAligned(FActive[j])) {
        std::swap(FActive[i], FActive[j]);
        break;
      }
  }
  if (FActive.empty()) return TMavaCutResult::Unchanged;

  std::vector<TMavaTankBoxCompartment*> pending = PositiveBoxes(), done, fresh;
  // A one-sided cutter: both-sided boxes across its inside or outside plane
  // become their port and starboard halves first.
  if (FCutter.Side != MavaTanks::SideCentre)
    for (std::size_t n = pending.size(); n-- > 0;) {
      TMavaTankBoxCompartment* C = pending[n];
      if (C->Side != MavaTanks::SideCentre) continue;
      for (const TMavaPlaneReference& P : FActive) {
        if ((P.Kind != 3 && P.Kind != 4) || Classify(*C, P.CutPlane) != TSideOf::Straddling) continue;
        TMavaTankBoxCompartment* R = Piece(*C);
        C->SetSide(MavaTanks::SidePort);
        R->SetSide(MavaTanks::SideStarboard);
        pending.push_back(R);
        break;
      }
    }

  bool result = false;
  for (const TMavaPlaneReference& P : FActive) {
    if (pending.empty() || CutterInError()) break;
    for (std::size_t i = 0; i < pending.size();) {
      TMavaTankBoxCompartment* C = pending[i];
      if (Separated(*C)) {
        done.push_back(C);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      const TSideOf side = Classify(*C, P.CutPlane);
      if (side == TSideOf::Outside) {
        done.push_back(C);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (side != TSideOf::Straddling) {
        ++i;
        continue;
      }
      TMavaTankBoxCompartment* R = Piece(*C);
      if (!Split(*C, *R, P)) return TMavaCutResult::Incomplete;
      for (TMavaTankBoxCompartment* piece : {C, R})
        (Classify(*piece, P.CutPlane) == TSideOf::Outside ? done : fresh).push_back(piece);
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      result = true;
    }
    pending.insert(pending.end(), fresh.begin(), fresh.end());
    fresh.clear();
  }
  if (CutterInError()) return result ? TMavaCutResult::Incomplete : TMavaCutResult::Unchanged;

  Rejoin(done, pending);

  // The boxes that lie within the cutter's six planes are the space it
  // takes away.
  const std::vector<TMavaTankBoxCompartment*> boxes = PositiveBoxes();
  for (std::size_t n = boxes.size(); n-- > 0;) {
    TMavaTankBoxCompartment* L = boxes[n];
    TMavaCoordinateArray c = L->GetCornerPoints();
    // Without its corners its place is unknown, and so is what it would lose.
    if (!L->BoundaryErrors.empty() || c.size() != 8) return TMavaCutResult::Incomplete;
    // The corners in the ship's frame, and for a one-sided piece across
    // from a both-sided cutter in its mirror image, where the cutter is.
    const bool mirror = L->LiesOnOtherSide();
    T3DCoordinate lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (T3DCoordinate& p : c) {
      if (mirror) p.Y = -p.Y;
      lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
      hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
    }
    const bool image = AcrossFromCutter(*L, lo, hi);
    bool contained = true;
    for (T3DCoordinate& p : c) {
      if (image) p.Y = -p.Y;
      for (const TMavaPlaneReference& r : FPlanes) contained = contained && DistanceToPlane(p, r.CutPlane) <= SideTolerance;
    }
    if (!contained) continue;
    // Taken out quietly: the whole tank is a working copy.
    FTank.ExtractCompartment(L).reset();
    result = true;
  }
  if (!result) return TMavaCutResult::Unchanged;
  FTank.ExtractCompartment(&FCutter).reset();
  return TMavaCutResult::Done;
}

}  // namespace

TMavaCutResult TMavaTankBoxCompartment::CutFromPositives() {
  if (!Negative || !Tank) return TMavaCutResult::Unchanged;
  // The cut may delete this compartment: nothing of it is touched after Run.
  TBoxCut cut(*this);
  return cut.Run();
}

bool TMavaTankBoxCompartment::Convert(bool Verify, bool Force) {
  if (!Negative || !Tank) return false;
  TMavaTank& tank = *Tank;
  TTavren* M = Model();
  const bool wasModified = M && M->GetFileChanged();
  std::unique_ptr<TMavaTank> copy = MavaBoxConversion::WorkingCopy(tank);
  bool apply = false;
  if (auto* cutter = dynamic_cast<TMavaTankBoxCompartment*>(copy->GetCompartment(GetIndex()))) {
    if (!cutter->Built()) cutter->Rebuild();
    if (cutter->CutFromPositives() == TMavaCutResult::Done &&
        MavaBoxConversion::SettlePieces(*copy, !tank.HasInvalidCompartment())) {
      const MavaBoxConversion::TGrossContents before = MavaBoxConversion::GrossContents(tank);
      const MavaBoxConversion::TGrossContents after = MavaBoxConversion::GrossContents(*copy);
      apply = MavaBoxConversion::SameContents(before, after) ||
              (Verify && (Force || MavaBoxConversion::UserAcceptsChange()));
    }
  }
  // Taking the copy's compartments deletes this one: only locals from here.
  if (apply) MavaBoxConversion::TakeCompartments(tank, *copy);
  MavaBoxConversion::Discard(std::move(copy));
  if (!apply && M && !wasModified) M->SetFileChanged(false);
  return apply;
}
