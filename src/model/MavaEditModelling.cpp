// Modelling commands that the exchange formats call: the model check of the
// control net, creases set by the angle between faces, and intersections
// added by position. Each command that changes the net is one undoable step
// and leaves no step behind when it changes nothing.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnitText.h"
#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using TControlPoint = TMavaSubdivisionControlPoint;
using TControlEdge = TMavaSubdivisionControlEdge;
using TControlFace = TMavaSubdivisionControlFace;

// Points closer than this are one point to the check: the tolerance with
// which new control points are matched to existing ones.
constexpr double CoincidentTolerance = 1e-5;

TControlPoint* ControlPointOf(TMavasubdivisionPoint* P) { return static_cast<TControlPoint*>(P); }
TControlFace* ControlFaceOf(TMavaSubdivisionFace* F) { return static_cast<TControlFace*>(F); }

// Union-find over the control points' indices.
struct TPointGroups {
  std::vector<std::int32_t> Parent;
  explicit TPointGroups(std::int32_t N) : Parent((std::size_t)N) { std::iota(Parent.begin(), Parent.end(), 0); }
  std::int32_t Find(std::int32_t I) {
    while (Parent[(std::size_t)I] != I) I = Parent[(std::size_t)I] = Parent[(std::size_t)Parent[(std::size_t)I]];
    return I;
  }
  // The lower index stays the root, so that the kept point is the first.
  void Join(std::int32_t A, std::int32_t B) {
    A = Find(A), B = Find(B);
    if (A != B) Parent[(std::size_t)std::max(A, B)] = std::min(A, B);
  }
};

// Groups coincident control points: sorted by x, each point is compared
// with the following points within the tolerance in x.
TPointGroups CoincidentPoints(const TMavaSubdivisionSurface& S) {
  const std::int32_t n = S.NumberOfControlPoints();
  TPointGroups Groups(n);
  std::vector<std::int32_t> order((std::size_t)n);
  std::iota(order.begin(), order.end(), 0);
  auto X = [&S](std::int32_t i) { return S.GetControlPoint(i)->GetCoordinate().X; };
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return X(a) < X(b) || (X(a) == X(b) && a < b);
  });
  for (std::size_t i = 0; i < order.size(); ++i) {
    const T3DCoordinate& p = S.GetControlPoint(order[i])->GetCoordinate();
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const T3DCoordinate& q = S.GetControlPoint(order[j])->GetCoordinate();
      if (q.X - p.X > CoincidentTolerance) break;
      if (Distance3D(p, q) <= CoincidentTolerance) Groups.Join(order[i], order[j]);
    }
  }
  return Groups;
}

// The double edges: control edges whose ends coincide with the ends of an
// edge found before them. Fills Merge with the points to merge (index of the
// point -> index of the point it becomes).
std::int32_t FindDoubleEdges(const TMavaSubdivisionSurface& S, std::map<std::int32_t, std::int32_t>& Merge) {
  const std::int32_t nPoints = S.NumberOfControlPoints();
  if (nPoints == 0) return 0;
  TPointGroups Groups = CoincidentPoints(S);
  std::unordered_map<const TMavasubdivisionPoint*, std::int32_t> index;
  index.reserve((std::size_t)nPoints);
  for (std::int32_t i = 0; i < nPoints; ++i) index[S.GetControlPoint(i)] = i;
  std::map<std::pair<std::int32_t, std::int32_t>, const TControlEdge*> seen;
  std::int32_t doubles = 0;
  for (std::int32_t e = 0; e < S.NumberOfControlEdges(); ++e) {
    const TControlEdge* E = S.GetControlEdge(e);
    const std::int32_t a = index.at(E->StartPoint), b = index.at(E->EndPoint);
    const std::int32_t ga = Groups.Find(a), gb = Groups.Find(b);
    if (ga == gb) continue;  // an edge of no length is no double of another
    const auto key = std::minmax(ga, gb);
    auto [it, added] = seen.emplace(key, E);
    if (added) continue;
    ++doubles;
    const TControlEdge* F = it->second;
    for (std::int32_t p : {a, b, index.at(F->StartPoint), index.at(F->EndPoint)})
      if (Groups.Find(p) != p) Merge[p] = Groups.Find(p);
  }
  return doubles;
}

// Merges each point of Merge into its kept point: every face of a merged
// point is made again on the kept points, with the crease of each side as
// it was (so the joined edges keep the shape the separate parts had), and
// the old face goes, taking the merged point with its last edge.
void MergePoints(TMavaSubdivisionSurface& S, const std::map<std::int32_t, std::int32_t>& Merge, TMavaModelCheck& R) {
  std::unordered_map<const TMavasubdivisionPoint*, TControlPoint*> into;
  for (auto [from, to] : Merge) into[S.GetControlPoint(from)] = S.GetControlPoint(to);
  auto Mapped = [&into](TMavasubdivisionPoint* P) {
    auto it = into.find(P);
    return it == into.end() ? ControlPointOf(P) : it->second;
  };
  // The faces to make again, in the order of the face list (deterministic).
  std::vector<TControlFace*> faces;
  for (std::int32_t i = 0; i < S.NumberOfControlFaces(); ++i) {
    TControlFace* F = S.GetControlFace(i);
    for (TMavasubdivisionPoint* P : F->Points())
      if (into.count(P)) {
        faces.push_back(F);
        break;
      }
  }
  std::set<TMavasubdivisionPoint*> merged;
  for (TControlFace* F : faces) {
    const std::int32_t n = F->NumberOfPoints();
    std::vector<TControlPoint*> points;
    std::vector<bool> creases;
    for (std::int32_t i = 0; i < n; ++i) {
      TMavasubdivisionPoint* prev = F->GetPoint((i + n - 1) % n);
      TMavasubdivisionPoint* cur = F->GetPoint(i);
      points.push_back(Mapped(cur));
      const TMavaSubdivisionEdge* side = S.EdgeExists(prev, cur);
      creases.push_back(side && side->Crease);
    }
    std::set<TControlPoint*> distinct(points.begin(), points.end());
    if (distinct.size() != points.size()) {
      // Merging would fold the face onto itself: it stays as it is.
      ++R.UnmergedFaces;
      continue;
    }
    const bool selected = F->GetSelected();
    TControlFace* G = S.AddControlFaceFromPoints(points, false, F->GetLayer());
    if (G) {
      for (std::int32_t i = 0; i < n; ++i)
        if (TControlEdge* side = S.ControlEdgeExists(points[(std::size_t)((i + n - 1) % n)], points[(std::size_t)i]))
          if (side->Crease != creases[(std::size_t)i]) side->SetCrease(creases[(std::size_t)i]);
      if (selected) G->SetSelected(true);
    } else {
      // The same face exists on the kept points: this one lay on it.
      ++R.RemovedFaces;
    }
    for (TMavasubdivisionPoint* P : F->Points())
      if (into.count(P)) merged.insert(P);
    F->Delete();
  }
  // A merged point normally went with its last edge; a locked one stays
  // behind without faces, and goes now.
  for (std::int32_t i = S.NumberOfControlPoints() - 1; i >= 0; --i) {
    TControlPoint* P = S.GetControlPoint(i);
    if (merged.count(P) && P->Faces().Empty()) {
      P->SetLocked(false);
      P->Delete();
    }
  }
  R.MergedPoints = (std::int32_t)merged.size();
}

// The direction in which Face runs along the edge A-B: +1 from A to B.
int Direction(const TMavaSubdivisionFace* Face, const TMavasubdivisionPoint* A, const TMavasubdivisionPoint* B) {
  const std::int32_t n = Face->NumberOfPoints();
  const std::int32_t i = Face->IndexOfPoint(A);
  return i >= 0 && Face->GetPoint((i + 1) % n) == B ? 1 : -1;
}

// Orientation of the connected faces of each layer: faces that meet at an
// edge of two faces agree when they run along it in opposite directions.
// Returns the faces to turn (the smaller part of each connected group);
// NonOrientable counts faces of groups where no turning agrees.
std::vector<TControlFace*> FacesToTurn(const TMavaSubdivisionSurface& S, std::int32_t& NonOrientable) {
  const std::int32_t n = S.NumberOfControlFaces();
  std::unordered_map<const TMavaSubdivisionFace*, std::int32_t> index;
  index.reserve((std::size_t)n);
  for (std::int32_t i = 0; i < n; ++i) index[S.GetControlFace(i)] = i;
  // Neighbours with the flag "must be turned relative to me".
  std::vector<std::vector<std::pair<std::int32_t, bool>>> next((std::size_t)n);
  for (std::int32_t e = 0; e < S.NumberOfControlEdges(); ++e) {
    const TControlEdge* E = S.GetControlEdge(e);
    if (E->NumberOfFaces() != 2) continue;
    const TControlFace* F = ControlFaceOf(E->GetFace(0));
    const TControlFace* G = ControlFaceOf(E->GetFace(1));
    if (F->GetLayer() != G->GetLayer()) continue;
    const bool opposite = Direction(F, E->StartPoint, E->EndPoint) == Direction(G, E->StartPoint, E->EndPoint);
    const std::int32_t f = index.at(F), g = index.at(G);
    next[(std::size_t)f].emplace_back(g, opposite);
    next[(std::size_t)g].emplace_back(f, opposite);
  }
  std::vector<int> parity((std::size_t)n, -1);
  std::vector<TControlFace*> turn;
  NonOrientable = 0;
  for (std::int32_t seed = 0; seed < n; ++seed) {
    if (parity[(std::size_t)seed] >= 0) continue;
    std::vector<std::int32_t> group{seed};
    parity[(std::size_t)seed] = 0;
    bool conflict = false;
    for (std::size_t k = 0; k < group.size(); ++k) {
      const std::int32_t f = group[k];
      for (auto [g, opposite] : next[(std::size_t)f]) {
        const int want = parity[(std::size_t)f] ^ (opposite ? 1 : 0);
        if (parity[(std::size_t)g] < 0) {
          parity[(std::size_t)g] = want;
          group.push_back(g);
        } else if (parity[(std::size_t)g] != want) {
          conflict = true;
        }
      }
    }
    if (conflict) {
      NonOrientable += (std::int32_t)group.size();
      continue;
    }
    const auto ones = std::count_if(group.begin(), group.end(), [&](std::int32_t f) { return parity[(std::size_t)f]; });
    // The larger part stays; on a tie the part of the group's first face.
    const int turned = 2 * ones <= (std::int64_t)group.size() ? 1 : 0;
    for (std::int32_t f : group)
      if (parity[(std::size_t)f] == turned) turn.push_back(S.GetControlFace(f));
  }
  return turn;
}

std::string CountLine(const char* Text, std::int32_t Count) { return Translate(Text) + ": " + std::to_string(Count); }

}  // namespace

bool TMavaEdit::CheckModel(bool Correct, bool Report) {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  TMavaModelCheck R;

  std::map<std::int32_t, std::int32_t> merge;
  R.DoubleEdges = FindDoubleEdges(S, merge);
  std::int32_t nonOrientable = 0;
  R.InconsistentFaces = (std::int32_t)FacesToTurn(S, nonOrientable).size();
  R.NonOrientableFaces = nonOrientable;

  const bool correctable = R.DoubleEdges > 0 || R.InconsistentFaces > 0;
  TMavaUndoObject* Snapshot = nullptr;
  if (correctable) {
    if (!Correct) {
      std::string question = Translate("The control net has faults:");
      if (R.DoubleEdges > 0) question += "\n" + CountLine("Double edges", R.DoubleEdges);
      if (R.InconsistentFaces > 0) question += "\n" + CountLine("Faces turned against their neighbours", R.InconsistentFaces);
      question += "\n\n" + Translate("Do you want to correct them") + "?";
      R.Declined = MessageDlg(question, mtConfirmation, mbYesNo) != mrYes;
    }
    if (!R.Declined) {
      Snapshot = CreateUndoObject(false, Translate("Check model"));
      if (!merge.empty()) MergePoints(S, merge, R);
      // Merging joins faces that were apart: their orientation is judged
      // on the joined net.
      const std::vector<TControlFace*> turn = FacesToTurn(S, nonOrientable);
      R.InconsistentFaces = std::max(R.InconsistentFaces, (std::int32_t)turn.size());
      R.NonOrientableFaces = nonOrientable;
      for (TControlFace* F : turn) F->FlipNormal();
      R.TurnedFaces = (std::int32_t)turn.size();
    }
  }

  for (std::int32_t e = 0; e < S.NumberOfControlEdges(); ++e)
    if (S.GetControlEdge(e)->NumberOfFaces() > 2) ++R.NonManifoldEdges;

  const bool changed = R.MergedPoints > 0 || R.RemovedFaces > 0 || R.TurnedFaces > 0;
  const bool tell = changed || R.NonOrientableFaces > 0 || R.UnmergedFaces > 0 ||
                    (Report && (R.NonManifoldEdges > 0 || R.Declined));
  if (tell) {
    // What cannot be corrected is left selected, so that the user finds it.
    if (R.NonManifoldEdges > 0) {
      S.ClearSelection();
      for (std::int32_t e = 0; e < S.NumberOfControlEdges(); ++e)
        if (S.GetControlEdge(e)->NumberOfFaces() > 2) S.GetControlEdge(e)->SetSelected(true);
    }
    std::vector<std::string> lines;
    if (R.DoubleEdges > 0)
      lines.push_back(CountLine(R.Declined ? "Double edges" : "Double edges joined", R.DoubleEdges));
    if (R.MergedPoints > 0) lines.push_back(CountLine("Coincident points merged", R.MergedPoints));
    if (R.RemovedFaces > 0) lines.push_back(CountLine("Faces lying on another face removed", R.RemovedFaces));
    if (R.UnmergedFaces > 0) lines.push_back(CountLine("Faces a merge would fold, left as they are", R.UnmergedFaces));
    if (R.TurnedFaces > 0) lines.push_back(CountLine("Faces turned to agree with their neighbours", R.TurnedFaces));
    else if (R.InconsistentFaces > 0)
      lines.push_back(CountLine("Faces turned against their neighbours", R.InconsistentFaces));
    if (R.NonOrientableFaces > 0)
      lines.push_back(CountLine("Faces whose orientation cannot be made to agree", R.NonOrientableFaces));
    if (R.NonManifoldEdges > 0)
      lines.push_back(CountLine("Edges with more than two faces (selected, not corrected)", R.NonManifoldEdges));
    std::string text = Translate("Model check");
    for (const std::string& line : lines) text += "\n" + line;
    MessageDlg(text, changed ? mtInformation : mtWarning, mbOK);
  }

  if (Snapshot) {
    if (changed) {
      Snapshot->Accept();
      FinishEdit();
    } else {
      Snapshot->Delete();
    }
  } else if (tell && R.NonManifoldEdges > 0) {
    M.Redraw();
  }
  LastModelCheck = R;
  return !R.Declined;
}

std::int32_t TMavaEdit::CreaseEdgesByAngle(bool Remove, double Angle, bool Undoable) {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  const double limit = std::cos(std::clamp(Angle, 0.0, 180.0) * std::numbers::pi / 180.0);
  std::vector<TControlEdge*> change;
  for (std::int32_t e = 0; e < S.NumberOfControlEdges(); ++e) {
    TControlEdge* E = S.GetControlEdge(e);
    if (E->NumberOfFaces() != 2 || !E->IsVisible() || E->Crease == !Remove) continue;
    const T3DCoordinate a = E->GetFace(0)->AverageNormal();
    const T3DCoordinate b = E->GetFace(1)->AverageNormal();
    const double la = VectorLength(a), lb = VectorLength(b);
    if (la <= 0 || lb <= 0) continue;
    // The faces' normals differ by at least the angle (a tiny allowance
    // keeps an edge of exactly that angle in).
    if (DotProduct(a, b) / (la * lb) <= limit + 1e-12) change.push_back(E);
  }
  if (change.empty()) return 0;
  if (Undoable) CreateUndoObject(true, Translate(Remove ? "Remove creases" : "Crease edges"));
  for (TControlEdge* E : change) E->SetCrease(!Remove);
  S.SetBuild(false);
  FinishEdit();
  return (std::int32_t)change.size();
}

void TMavaEdit::CreaseEdgesByAngle(bool Remove) {
  std::vector<std::string> values{"30"};
  if (!InputQuery(Translate("Crease edge angle"), {Translate("Angle")}, values) || values.empty()) return;
  double angle = 0;
  if (!TextToFloat(values[0], true, angle)) return;
  CreaseEdgesByAngle(Remove, angle);
}

TMavaIntersection* TMavaEdit::AddIntersection(std::int32_t Kind, double Position, double Angle) {
  TTavren& M = Owner;
  std::vector<std::unique_ptr<TMavaIntersection>>* List = nullptr;
  T3DCoordinate point{}, normal{};
  switch (Kind) {
    case FiStation: List = &M.Stations, point = {M.ConvertXBack(Position), 0, 0}, normal = {1, 0, 0}; break;
    case FiButtock: List = &M.Buttocks, point = {0, M.ConvertYBack(Position), 0}, normal = {0, 1, 0}; break;
    case FiWaterline: List = &M.Waterlines, point = {0, 0, M.ConvertZBack(Position)}, normal = {0, 0, 1}; break;
    case FiDiagonal: {
      List = &M.Diagonals;
      const double alpha = std::clamp(std::fabs(Angle), 1.0, 179.0) * std::numbers::pi / 180.0;
      point = {0, 0, M.ConvertZBack(Position)};
      normal = {0, std::cos(alpha), std::sin(alpha)};
      break;
    }
    default: return nullptr;
  }
  const T3DPlane plane = PlaneFromPointAndNormal(point, normal);
  for (const auto& I : *List)
    if (PlanesEqual(I->Plane(), plane)) return nullptr;
  auto Item = std::make_unique<TMavaIntersection>(&M);
  Item->IntersectionType = (std::uint8_t)Kind;
  Item->SetPlane(plane);
  Item->CreateCurves();
  if (Item->NumberOfItems() == 0) return nullptr;
  TMavaIntersection* Result = Item.get();
  List->push_back(std::move(Item));
  std::stable_sort(List->begin(), List->end(),
                   [](const auto& A, const auto& B) { return A->Distance() < B->Distance(); });
  M.SetFileChanged(true);
  return Result;
}
