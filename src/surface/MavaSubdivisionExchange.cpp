// Routes between the hull surface and other geometry: a patch of control
// faces from a grid of coordinates, the refined surface or the control net
// as Wavefront OBJ text, and a control net from the indexed face sets of a
// VRML 1.0 file. File dialogs, units and undo belong to the commands around
// these routines.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/MavaBaseUnitText.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionEditCommon.h"
#include "surface/MavaSubdivisionSurface.h"

#include <filesystem>

namespace {

constexpr double kMergeTolerance = 1e-5;  // squared distance under which points merge

// The points, each only once, in order.
std::vector<TMavaSubdivisionControlPoint*> Distinct(std::initializer_list<TMavaSubdivisionControlPoint*> Points) {
  // Null entries are dropped as well as repeats. The search is linear, which is enough for the
  // four corners of a grid cell.
  std::vector<TMavaSubdivisionControlPoint*> out;
  for (TMavaSubdivisionControlPoint* p : Points)
    if (p && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  return out;
}

// Grid neighbours can be one and the same point after merging, and an edge may not exist where no
// face was made; both cases are passed over quietly.
void Crease(TMavaSubdivisionSurface& S, TMavaSubdivisionControlPoint* A, TMavaSubdivisionControlPoint* B) {
  if (A == B) return;
  if (TMavaSubdivisionControlEdge* e = S.ControlEdgeExists(A, B)) e->SetCrease(true);
}

std::string ObjNumber(double Value) { return FloatToDec(Value, 4, 3, '.'); }

}  // namespace

// ---------------------------------------------------------------- grid

void TMavaSubdivisionSurface::ImportGrid(TMavaSubdivisionGrid& Grid, const TMavaCoordinateGrid& Coordinates,
                                         std::int32_t Columns, std::int32_t Rows, TMavaSubdivisionLayer* Layer,
                                         bool SetCorners, bool CornersOnly, bool CreaseBoundary,
                                         const std::vector<std::uint8_t>& CreaseColumnsBefore,
                                         const std::vector<std::uint8_t>& CreaseColumnsAfter, std::int32_t SplitRow,
                                         bool AddCurves, bool CloseToCentrePlane) {
  // Grid is a result for the caller. Clearing it first means that a return for too few rows or
  // columns hands back an empty grid.
  Grid.clear();
  // Never read past the coordinates actually given.
  Rows = std::min<std::int32_t>(Rows, static_cast<std::int32_t>(Coordinates.size()));
  // The shortest row sets the width: with 6 columns asked for and rows of 6, 4 and 5 coordinates,
  // Columns becomes 4. Rows is clamped before this, so the index r exists.
  for (std::int32_t r = 0; r < Rows; ++r)
    Columns = std::min<std::int32_t>(Columns, static_cast<std::int32_t>(Coordinates[r].size()));
  if (Rows < 2 || Columns < 2) return;
  if (!Layer && !Layers.empty()) Layer = Layers.front().get();

  // 1. Points: the border merges with existing geometry, the interior is new.
  if (CornersOnly) {
    // The corners are read with the full Rows and Columns. Only then are both set to 2, so that
    // the later steps walk this reduced grid and stay inside it.
    Grid.assign(2, std::vector<TMavaSubdivisionControlPoint*>(2));
    Grid[0][0] = AddControlPoint(Coordinates[0][0], true, kMergeTolerance);
    Grid[0][1] = AddControlPoint(Coordinates[0][Columns - 1], true, kMergeTolerance);
    Grid[1][0] = AddControlPoint(Coordinates[Rows - 1][0], true, kMergeTolerance);
    Grid[1][1] = AddControlPoint(Coordinates[Rows - 1][Columns - 1], true, kMergeTolerance);
    Rows = Columns = 2;
  } else {
    Grid.assign(Rows, std::vector<TMavaSubdivisionControlPoint*>(Columns));
    for (std::int32_t r = 0; r < Rows; ++r)
      for (std::int32_t c = 0; c < Columns; ++c) {
        // Because border points may merge, one control point can stand in several cells of Grid.
        // The steps below therefore compare neighbours before they look up an edge.
        const bool border = r == 0 || r == Rows - 1 || c == 0 || c == Columns - 1;
        Grid[r][c] = AddControlPoint(Coordinates[r][c], border, kMergeTolerance);
      }
  }

  auto addFace = [&](std::initializer_list<TMavaSubdivisionControlPoint*> Points) {
    // A cell with two merged corners still gives a triangle; with only two distinct points left it
    // gives no face.
    const std::vector<TMavaSubdivisionControlPoint*> face = Distinct(Points);
    if (face.size() >= 3) AddControlFaceFromPoints(face, true, Layer);
  };

  // 2. Faces.
  for (std::int32_t r = 1; r < Rows; ++r)
    for (std::int32_t c = 1; c < Columns; ++c) addFace({Grid[r][c], Grid[r][c - 1], Grid[r - 1][c - 1], Grid[r - 1][c]});

  // 3. Crease columns.
  if (SplitRow != -1) {
    // SplitRow is the last row the first set reaches and -1 turns both sets off. With 6 rows and
    // SplitRow 3, these columns are creased from row 0 to row 3, and the second set from row 2 to
    // row 5. Column 0 and columns beyond the grid are skipped.
    for (std::uint8_t k : CreaseColumnsBefore) {
      if (k == 0 || k >= Columns) continue;
      for (std::int32_t r = 1; r <= std::min(SplitRow, Rows - 1); ++r) Crease(*this, Grid[r - 1][k], Grid[r][k]);
    }
    if (SplitRow <= Rows)
      for (std::uint8_t k : CreaseColumnsAfter) {
        if (k == 0 || k >= Columns) continue;
        // The lower bound of 1 keeps r - 1 a valid row when SplitRow is 0.
        for (std::int32_t r = std::max(SplitRow, 1); r <= Rows - 1; ++r) Crease(*this, Grid[r - 1][k], Grid[r][k]);
      }
  }

  // 4. A strip of faces from the first row to the centre plane.
  if (CloseToCentrePlane) {
    // A first-row point already on the plane is its own partner. A cell with one such point closes
    // with a triangle, and a cell with two gets no face, since Distinct leaves fewer than three
    // points.
    std::vector<TMavaSubdivisionControlPoint*> partner(Columns);
    for (std::int32_t c = 0; c < Columns; ++c) {
      TMavaSubdivisionControlPoint* p = Grid[0][c];
      partner[c] = std::fabs(p->Coordinate.Y) <= 1e-5
                       ? p
                       : AddControlPoint(T3DCoordinate{p->Coordinate.X, 0.0, p->Coordinate.Z}, false);
    }
    for (std::int32_t c = 1; c < Columns; ++c) {
      // The strip runs along the first row from c to c - 1, while the grid faces run from c - 1 to
      // c. Opposite directions on the shared edge keep the orientation of both consistent.
      addFace({partner[c], Grid[0][c], Grid[0][c - 1], partner[c - 1]});
      // Looked up only after the strip face is added, so that the face count includes it. The edge
      // becomes a crease only where more than one face meets there.
      TMavaSubdivisionControlEdge* e = Grid[0][c - 1] != Grid[0][c] ? ControlEdgeExists(Grid[0][c - 1], Grid[0][c])
                                                                    : nullptr;
      if (e && e->Faces().Count() > 1) e->SetCrease(true);
    }
  }

  // 5. Creases along the border; loose corners become corner points.
  if (CreaseBoundary) {
    for (std::int32_t c = 1; c < Columns; ++c) {
      Crease(*this, Grid[0][c - 1], Grid[0][c]);
      Crease(*this, Grid[Rows - 1][c - 1], Grid[Rows - 1][c]);
    }
    for (std::int32_t r = 1; r < Rows; ++r) {
      Crease(*this, Grid[r - 1][0], Grid[r][0]);
      Crease(*this, Grid[r - 1][Columns - 1], Grid[r][Columns - 1]);
    }
    // Must follow the creasing, because SetCrease recomputes the vertex types of both ends and
    // would overwrite the corners set here. In a grid that touches nothing else, only the four
    // corner points have a single face.
    for (auto& row : Grid)
      for (TMavaSubdivisionControlPoint* p : row)
        if (p->NumberOfFaces() < 2) p->VertexType = SvCorner;
    // Forces the four corners even where merging gave them more faces, but only on grids of at
    // least 3 by 3 points.
    if (SetCorners && Rows > 2 && Columns > 2)
      for (TMavaSubdivisionControlPoint* p : {Grid[0][0], Grid[0][Columns - 1], Grid[Rows - 1][0],
                                              Grid[Rows - 1][Columns - 1]})
        p->VertexType = SvCorner;
  }

  // 6. Control curves along the rows, then along the columns.
  if (AddCurves) {
    // One edge that already has a curve leaves the whole row or column without new ones. A line of
    // a single edge gets none either, so a corners-only grid ends up without curves.
    auto curveAlong = [&](TFasterList<TMavaSubdivisionEdge>& Edges) {
      for (TMavaSubdivisionEdge* e : Edges)
        if (e->Curve) return;
      if (Edges.Count() <= 1) return;
      std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>> chains;
      EdgesToChains(Edges, chains);
      // A row whose points merged can come back along an edge, and its
      // chain then jumps or turns back: one curve per run over free edges.
      for (auto& chain : chains) subdivision_edit::AddCurvesAlongChain(*this, *chain);
    };
    for (std::int32_t r = 0; r < Rows; ++r) {
      TFasterList<TMavaSubdivisionEdge> edges;
      for (std::int32_t c = 1; c < Columns; ++c)
        if (Grid[r][c - 1] != Grid[r][c])
          if (TMavaSubdivisionControlEdge* e = ControlEdgeExists(Grid[r][c - 1], Grid[r][c])) edges.Add(e);
      curveAlong(edges);
    }
    for (std::int32_t c = 0; c < Columns; ++c) {
      TFasterList<TMavaSubdivisionEdge> edges;
      for (std::int32_t r = 1; r < Rows; ++r)
        if (Grid[r - 1][c] != Grid[r][c])
          if (TMavaSubdivisionControlEdge* e = ControlEdgeExists(Grid[r - 1][c], Grid[r][c])) edges.Add(e);
      curveAlong(edges);
    }
  }
  // The refined mesh no longer matches the net; ExportOBJ, for one, rebuilds when it finds Build
  // false.
  SetBuild(false);
}

// ---------------------------------------------------------------- OBJ

void TMavaSubdivisionSurface::ExportOBJ(bool ControlNetOnly, std::vector<std::string>& Lines,
                                        const TMavaTransformationMatrix& Transformation) {
  ExportOBJ(ControlNetOnly, [&Lines](std::string&& Line) { Lines.push_back(std::move(Line)); }, Transformation);
}

// Faces refer to vertices by their place among the "v" lines, so the order of the Emit calls fixes
// the numbering: all points, then the mirrored points, then the faces.
void TMavaSubdivisionSurface::ExportOBJ(bool ControlNetOnly, const std::function<void(std::string&&)>& Emit,
                                        const TMavaTransformationMatrix& Transformation) {
  if (!Build) Rebuild();
  Emit(ControlNetOnly ? "# Tavren model" : "# Orlavo model");

  std::vector<const TMavasubdivisionPoint*> points;
  if (ControlNetOnly)
    points.assign(ControlPoints.begin(), ControlPoints.end());
  else
    points.assign(Points.begin(), Points.end());
  auto bySerial = [](const TMavasubdivisionPoint* A, const TMavasubdivisionPoint* B) { return A->Serial < B->Serial; };
  // Sorting by serial makes the numbering independent of the order of the lists.
  std::sort(points.begin(), points.end(), bySerial);

  auto vertexLine = [&](T3DCoordinate P) {
    // The axes are rotated after the transformation: with an identity matrix, X 1, Y 2, Z 3 is
    // written in the order 2, 3, 1. A cyclic swap keeps the handedness, so face orders stay as
    // they are.
    const T3DCoordinate t = TransformPoint(Transformation, P);
    Emit("v " + ObjNumber(t.Y) + " " + ObjNumber(t.Z) + " " + ObjNumber(t.X));
  };
  std::unordered_map<const TMavasubdivisionPoint*, std::int64_t> number, mirrorNumber;
  std::vector<const TMavasubdivisionPoint*> positive;
  for (std::size_t i = 0; i < points.size(); ++i) {
    vertexLine(points[i]->Coordinate);
    // OBJ counts vertices from 1. Points with Y of 0 or less get no mirrored twin, so both halves
    // share the points on the centre plane.
    number[points[i]] = static_cast<std::int64_t>(i) + 1;
    if (points[i]->Coordinate.Y > 0.0) positive.push_back(points[i]);
  }
  if (ShowBothSides) {
    // (already in creation order)
    for (std::size_t i = 0; i < positive.size(); ++i) {
      // Mirrored in model space, before vertexLine applies the transformation.
      T3DCoordinate p = positive[i]->Coordinate;
      p.Y = -p.Y;
      vertexLine(p);
      // With 10 points written, the first mirrored point is number 11.
      mirrorNumber[positive[i]] = static_cast<std::int64_t>(points.size() + i) + 1;
    }
  }

  auto faceLines = [&](const TMavaSubdivisionFace* Face, bool Mirror) {
    std::string line = "f";
    for (const TMavasubdivisionPoint* p : Face->Points()) {
      const auto it = number.find(p);
      if (it == number.end()) return;  // a point outside the written list: no face rather than a bad index
      line += " " + std::to_string(it->second);
    }
    Emit(std::move(line));
    if (!Mirror) return;
    line = "f";
    // Mirroring turns a face inside out, so its points are written in reverse. If points 1 and 2
    // have twins 11 and 12 and point 3 lies on the plane, "f 1 2 3" is followed by "f 3 12 11".
    for (std::int32_t i = Face->Points().Count() - 1; i >= 0; --i) {
      const TMavasubdivisionPoint* p = Face->Points()[i];
      const auto m = p->Coordinate.Y > 0.0 ? mirrorNumber.find(p) : mirrorNumber.end();
      // The first loop has returned if any point lacked a number, so number[p] finds an entry here
      // and adds none.
      line += " " + std::to_string(m != mirrorNumber.end() ? m->second : number[p]);
    }
    Emit(std::move(line));
  };
  for (TMavaSubdivisionControlFace* f : ControlFaces) {
    TMavaSubdivisionLayer* layer = f->GetLayer();
    // Hidden layers lose their faces only; their points are still written, which keeps the
    // numbering unbroken.
    if (!layer || !layer->GetVisible()) continue;
    const bool mirror = layer->GetSymmetric() && ShowBothSides;
    if (ControlNetOnly)
      faceLines(f, mirror);
    else
      for (TMavaSubdivisionFace* child : f->Children) faceLines(child, mirror);
  }
}

// ---------------------------------------------------------------- face sets (VRML)

bool TMavaSubdivisionSurface::ImportFaceSets(const std::vector<TMavaFaceSet>& FaceSets) {
  std::vector<const TMavaFaceSet*> sets;
  for (const TMavaFaceSet& s : FaceSets)
    if (s.Coordinates) sets.push_back(&s);
  // Checked before Clear, so a file without usable sets leaves the present model as it was.
  if (sets.empty()) {
    MessageDlg(Translate("No meshdata imported."), mtError, mbOK);
    return false;
  }

  Clear();
  // The handler is set aside while layers and faces are added, then put back and called once at
  // the end. Any new early return in between must restore it.
  TSenderEvent changed = std::move(OnChangeLayerData);
  OnChangeLayerData = nullptr;

  // The points of each coordinate node once, merged within the tolerance;
  // nodes in the order the face sets first use them.
  std::unordered_map<const TMavaFaceSetCoordinates*, std::vector<TMavaSubdivisionControlPoint*>> nodePoints;
  std::vector<const TMavaFaceSetCoordinates*> nodes;
  T3DCoordinate lo{}, hi{};
  bool first = true;
  for (const TMavaFaceSet* s : sets) {
    // Face sets that share a coordinate node also share its control points; the node is entered
    // only at its first use.
    if (!nodePoints.emplace(s->Coordinates.get(), std::vector<TMavaSubdivisionControlPoint*>{}).second) continue;
    nodes.push_back(s->Coordinates.get());
    for (const T3DCoordinate& p : s->Coordinates->Points) {
      // A point at infinity (or not a number) would stretch the box to
      // nothing useful; it is never merged anyway.
      if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) continue;
      if (first) lo = hi = p, first = false;
      MinMax(p, lo, hi);
    }
  }
  // The box must cover all nodes before the tree is made, hence the separate pass above. Without a
  // single finite point no tree is made.
  if (!first) CreateOctree(lo, hi);
  for (const TMavaFaceSetCoordinates* node : nodes) {
    // One entry per coordinate in the file, merged or not finite ones included, so that the file's
    // indices can be used directly.
    std::vector<TMavaSubdivisionControlPoint*>& points = nodePoints[node];
    points.reserve(node->Points.size());
    for (const T3DCoordinate& p : node->Points) points.push_back(AddControlPoint(p, true, kMergeTolerance));
  }

  std::int64_t skipped = 0;
  std::vector<TMavaSubdivisionControlPoint*> face;
  for (const TMavaFaceSet* s : sets) {
    TMavaSubdivisionLayer* layer = AddNewLayer();
    const std::vector<TMavaSubdivisionControlPoint*>& points = nodePoints[s->Coordinates.get()];
    for (const std::vector<std::int32_t>& indices : s->Faces) {
      face.clear();
      bool bad = false;
      for (std::int32_t i : indices) {
        if (i < 0 || static_cast<std::size_t>(i) >= points.size()) {
          bad = true;
          break;
        }
        TMavaSubdivisionControlPoint* p = points[static_cast<std::size_t>(i)];
        // Compares control points, not indices, so two different indices that merged also count as
        // one. Points 0, 1, 1, 2, 0 become 0, 1, 2, 0 here, and the closing repeat is dropped
        // after the loop.
        if (!face.empty() && face.back() == p) continue;  // a point given twice in a row counts once
        face.push_back(p);
      }
      if (!bad && face.size() > 1 && face.front() == face.back()) face.pop_back();
      if (!bad) {
        // A point met again further on (a pinched loop) makes no valid face.
        std::unordered_set<const TMavaSubdivisionControlPoint*> seen(face.begin(), face.end());
        bad = seen.size() != face.size();
      }
      // The warning text below spells out the upper limit as a number, so a change to
      // MaxControlFacePoints has to be carried over there.
      if (bad || face.size() < 3 || face.size() > static_cast<std::size_t>(MaxControlFacePoints)) {
        ++skipped;
        continue;
      }
      AddControlFaceFromPoints(face, true, layer);
    }
  }
  DestroyOctree();

  // Runs backwards so that deleting a layer does not shift those still to be visited. The count is
  // read afresh each round, and the last remaining layer stays even when empty.
  for (std::int32_t i = NumberOfLayers() - 1; i >= 0 && NumberOfLayers() > 1; --i) {
    TMavaSubdivisionLayer* layer = GetLayer(i);
    if (layer && layer->NumberOfItems() == 0) layer->Delete();
  }
  if (!Layers.empty()) SetActiveLayer(Layers.back().get());
  SetBuild(false);
  OnChangeLayerData = std::move(changed);
  if (OnChangeLayerData) OnChangeLayerData(this);

  if (skipped > 0) {
    std::string text = Translate(
        "%d faces of the file were left out: they refer to points that do not exist, repeat a point or have fewer "
        "than three or more than 255 points.");
    // A translation without the placeholder is shown as it is, without the number.
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(skipped));
    MessageDlg(text, mtWarning, mbOK);
  }
  // Skipped faces do not make the import fail; they are only reported.
  return true;
}

bool TMavaSubdivisionSurface::ImportVRML(const std::string& FileName, const TMavaFaceSetReader& Reader) {
  std::error_code error;
  // The error code form of exists reports a failed lookup without throwing. Both cases return
  // without a message and before the model is touched.
  if (!Reader || !std::filesystem::exists(FileName, error)) return false;
  return ImportFaceSets(Reader(FileName));
}
