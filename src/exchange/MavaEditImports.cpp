// The import commands: chines and coordinates from text, part files, STL and
// VRML 1.0 meshes. Every import reads and checks the whole file before the
// model changes, so a file refused leaves the model and its undo list as
// they were; the imports that replace the model take one accepted undo step
// just before they clear it.
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/MavaImportSteps.h"
#include "exchange/MavaPointListReader.h"
#include "exchange/MavaSTLReader.h"
#include "exchange/VRMLUnit.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaFileClaims.h"
#include "model/MavaPartFile.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

using namespace MavaImportSteps;

namespace {

// Points within Tolerance of one another, found through a grid of cells
// Tolerance wide: every lookup looks at the 27 cells around the point.
class TPointGrid {
public:
  // Tolerance must be above zero, because Cell divides by it. It stays fixed for the grid's life,
  // as points already filed would otherwise sit under outdated cells.
  explicit TPointGrid(double ATolerance) : Tolerance(ATolerance) {}
  // The grid keeps only the pointer, filed under the cell of the coordinate at this moment. A
  // point that moves afterwards would still be looked for in its old cell.
  void Add(TMavaSubdivisionControlPoint* P) { Cells[Key(Cell(P->Coordinate))].push_back(P); }
  // Returns the first point found closer than Tolerance, not necessarily the nearest, or null. The
  // neighbouring cells matter: with a tolerance of 1e-6, values 0.9e-6 and 1.1e-6 fall in cells 0
  // and 1 although they are only 0.2e-6 apart.
  TMavaSubdivisionControlPoint* Find(const T3DCoordinate& P) const {
    const std::array<std::int64_t, 3> c = Cell(P);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          const auto it = Cells.find(Key({c[0] + dx, c[1] + dy, c[2] + dz}));
          if (it == Cells.end()) continue;
          // Two cells may hash to the same key and then share one list, so the distance decides
          // and the key alone proves nothing.
          for (TMavaSubdivisionControlPoint* Q : it->second)
            if (Distance3D(Q->Coordinate, P) < Tolerance) return Q;
        }
    return nullptr;
  }

private:
  // Rounds down rather than towards zero, so cells keep one width across the origin: with a
  // tolerance of 1e-6, -0.5e-6 goes to cell -1 and 0.5e-6 to cell 0.
  std::array<std::int64_t, 3> Cell(const T3DCoordinate& P) const {
    auto C = [this](double V) {
      const double c = std::floor(V / Tolerance);
      // Far-off or non-finite values share the outermost cells.
      constexpr double Limit = 1e15;
      // Converting a double outside the range of the integer type is undefined, hence the clamp.
      // The limit also leaves room for the -1 and +1 steps in Find. With a tolerance of 1e-6 it is
      // reached at a coordinate of 1e9.
      return (std::int64_t)(std::isfinite(c) ? std::clamp(c, -Limit, Limit) : Limit);
    };
    return {C(P.X), C(P.Y), C(P.Z)};
  }
  // Folds the three cell numbers into one key in X, Y, Z order. The multiplication wraps around,
  // which unsigned arithmetic allows.
  static std::uint64_t Key(const std::array<std::int64_t, 3>& C) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int64_t v : C) h = (h ^ (std::uint64_t)v) * 1099511628211ull;
    return h;
  }
  double Tolerance;
  std::unordered_map<std::uint64_t, std::vector<TMavaSubdivisionControlPoint*>> Cells;
};

// Whether at least one face of the sets can become a control face: three
// indexes or more, all inside its coordinates.
bool HasUsableFace(const std::vector<TMavaFaceSet>& Sets) {
  for (const TMavaFaceSet& S : Sets) {
    // A set without coordinates counts as having no points, so none of its faces qualifies. With
    // four points, the face 0, 1, 3 is usable and 0, 1, 4 is not.
    const std::size_t n = S.Coordinates ? S.Coordinates->Points.size() : 0;
    for (const auto& F : S.Faces)
      if (F.size() >= 3 && std::all_of(F.begin(), F.end(), [n](std::int32_t I) { return I >= 0 && (std::size_t)I < n; }))
        return true;
  }
  return false;
}

}  // namespace

void TMavaEdit::ImportChines() {
  TTavren& M = Owner;
  if (ImportRunning) return;
  const TImportFile F = AskImportFile(M, Translate("Import chines"), Translate("Text files (*.txt)") + "|*.txt");
  // The question about unsaved changes belongs to the imports that clear the model.
  // ImportCoordinates and ImportPart add to it and do not ask.
  if (!F.Accepted || !CheckSaveChanges()) return;
  QByteArray text;
  if (!ReadTextFile(F.FileName, text)) {
    ReportUnableToOpen(F.FileName);
    return;
  }
  const TMavaPointList List = ReadPointList(std::string_view(text.constData(), (std::size_t)text.size()));
  // Neither a bad unit nor a bad line ends the import here: after the message it goes on with the
  // curves that were read, provided there are at least two.
  if (!List.UnitValid) MessageDlg(Translate("Invalid unit identifier!"), mtError, mbOK);
  if (List.ErrorLine > 0)
    MessageDlg(Translate("Error on line ") + std::to_string(List.ErrorLine) + Translate(" in file ") + F.FileName,
               mtError, mbOK);
  if (List.Curves.size() < 2) {
    MessageDlg(FillIn(Translate("%s holds fewer than two chines: no hull can be built from it."), {F.FileName}),
               mtError, mbOK);
    return;
  }
  // The shortest chine sets the upper limit for the points per chine. Chines of 12, 9 and 15
  // points give 9, which is also the answer offered.
  std::size_t fewest = List.Curves.front().size();
  for (const auto& C : List.Curves) fewest = std::min(fewest, C.size());
  const std::int32_t m = (std::int32_t)std::min<std::size_t>(fewest, 1 << 20);
  std::vector<std::string> answer{std::to_string(m)};
  std::int32_t n = m;
  // Closing the question or typing something other than a whole number keeps the offered count; it
  // does not cancel the import.
  if (InputQuery("", {Translate("Number of points on each chine") + ":"}, answer) && !answer.empty()) {
    std::int32_t typed = 0;
    if (TextToInteger(Trimmed(answer[0]), false, typed)) n = typed;
  }
  // The upper limit is applied last and wins: with m = 9, typing 20 gives 9 and typing 2 gives 3,
  // but when the shortest chine has two points the result is 2. std::clamp would not do, as its
  // lower bound may not exceed its upper one.
  n = std::min(std::max(n, 3), m);

  TImportGuard guard(*this);
  M.Preferences->SetImportDirectory(F.Folder);
  CreateUndoObject(true, Translate("Import chines"));
  M.Clear();
  guard.Building();
  M.ProjectUnits->ApplyProjectSystem(List.Unit);
  std::vector<std::unique_ptr<TMavaSpline>> chines;
  for (const auto& C : List.Curves) {
    auto S = TMavaSpline::Create();
    for (const T3DCoordinate& P : C) S->Add(P);
    chines.push_back(std::move(S));
  }
  M.BuildHullFromChines(n, chines);
  FinishReplacingImport(M, F.FileName);
}

void TMavaEdit::ImportCoordinates() {
  TTavren& M = Owner;
  if (ImportRunning) return;
  const TImportFile F =
      AskImportFile(M, Translate("Import coordinates"), Translate("Text files (*.txt)") + "|*.txt");
  if (!F.Accepted) return;
  QByteArray text;
  if (!ReadTextFile(F.FileName, text)) {
    ReportUnableToOpen(F.FileName);
    return;
  }
  const TMavaProjectUnits& U = *M.ProjectUnits;
  std::vector<T3DCoordinate> points = ReadCoordinateLines(std::string_view(text.constData(), (std::size_t)text.size()));
  // Converted before the duplicate search, so that the tolerance compares model lengths with model
  // lengths.
  for (T3DCoordinate& P : points) P = U.DisplayToPoint(P);
  if (points.empty()) {
    MessageDlg(FillIn(Translate("No coordinates were found in %s."), {F.FileName}), mtError, mbOK);
    return;
  }

  TImportGuard guard(*this);
  M.Preferences->SetImportDirectory(F.Folder);
  TMavaSubdivisionSurface& S = *M.Surface;
  // A point closer than 1e-6 to a control point, one there before or one
  // read just now, adds nothing new; a file that adds nothing takes no
  // undo step.
  TPointGrid grid(1e-6);
  for (std::int32_t i = 0; i < S.NumberOfControlPoints(); ++i) grid.Add(S.GetControlPoint(i));
  bool added = false;
  for (const T3DCoordinate& P : points) {
    if (grid.Find(P)) continue;
    // The undo step has to come before the first point is added, so that it holds the surface
    // without any of them; later points join the same step.
    if (!added) CreateUndoObject(true, Translate("Import coordinates"));
    added = true;
    grid.Add(S.AddControlPoint(P, false));
  }
  if (added) M.SetFileChanged(true);
  if (M.OnUpdateGeometryInfo) M.OnUpdateGeometryInfo(&M);
  if (M.Display->ShowControlNet())
    M.Redraw();
  else
    M.Display->SetShowControlNet(true);
}

// Adds the part to the current model instead of replacing it. The part refers to layers and points
// by index, so the vectors layers, points and edges keep the part's order and translate each index
// into the object made for it.
void TMavaEdit::ImportPart() {
  TTavren& M = Owner;
  if (ImportRunning) return;
  const TImportFile F =
      AskImportFile(M, Translate("Import part"), Translate("Orlavo geometry part (*.Part)") + "|*.part");
  if (!F.Accepted) return;
  if (!QFileInfo(QString::fromStdString(F.FileName)).isFile()) {
    ReportUnableToOpen(F.FileName);
    return;
  }
  const std::string invalid = Translate("This is not a valid Orlavo part file!");
  TMavaFileBuffer B;
  B.ShowReadError = false;
  TMavaFileBufferPreviewData preview;
  if (!B.LoadFromFileWithProgress(F.FileName, preview, nullptr)) {
    MessageDlg(invalid, mtError, mbOK);
    return;
  }
  // A newer file is told apart from a damaged one.
  B.Rewind();
  std::string header;
  std::int32_t version = 0;
  B.LoadString(header);
  B.LoadInteger(version);
  // The read error is tested first, because a file too short for these two fields gives no version
  // to judge. Such a file goes on to Part.Load, which decides whether it is valid.
  if (!B.ReadError && (header == TMavaPartFile::Header || header == TMavaPartFile::OldHeader) &&
      version > TTavren::CurrentFileVersion) {
    MessageDlg(FillIn(Translate("This file was created with a later version!%sIt can not be opened with this version "
                                "of %s."),
                      {"\n", "Orlavo"}),
               mtError, mbOK);
    return;
  }
  // The look at the header may have set the error flag and has moved the read position; Load needs
  // a clear flag and the first byte.
  B.ReadError = false;
  B.Rewind();
  TMavaPartFile Part;
  if (!Part.Load(B) || (Part.UnitSystem != 0 && Part.UnitSystem != 1)) {
    MessageDlg(invalid, mtError, mbOK);
    return;
  }
  if (Part.NumberOfLayers() == 0 && Part.Points.empty() && Part.Edges.empty() && Part.Faces.empty()) return;

  TImportGuard guard(*this);
  M.Preferences->SetImportDirectory(F.Folder);
  // Taken unaccepted, unlike in the other imports, and accepted only after the whole part has been
  // built.
  TMavaUndoObject* undo = CreateUndoObject(false, Translate("Import part"));
  TMavaSubdivisionSurface& S = *M.Surface;
  // The factor from the part's lengths to the model's. A metric part in an imperial project gives
  // about 3.28, so a point at X = 2 lands near 6.56.
  const double f = TMavaProjectUnits::ConvertLength(1.0, Part.UnitSystem, M.ProjectSettings->UnitSystem);

  std::vector<TMavaSubdivisionLayer*> layers;
  for (std::int32_t i = 0; i < Part.NumberOfLayers(); ++i) {
    TMavaSubdivisionLayer* L = S.AddNewLayer();
    const std::int32_t id = L->LayerID;
    TMavaFileBuffer record;
    record.Version = TTavren::CurrentFileVersion;  // the record alone, without a version field
    // The layer's properties are copied by writing them to a memory buffer and reading them back
    // into the new layer.
    Part.Layer(i)->SaveBinary(record);
    record.Rewind();
    L->LoadBinary(record);
    // Loading the record also brings in the part's own layer number, which a layer of the model
    // may already use, so the number given by AddNewLayer is put back.
    L->LayerID = id;
    // Density depends on the unit system as lengths do. The conversion has to follow LoadBinary,
    // which sets the part's value.
    L->Density = M.ProjectUnits->HydrostaticDensity()->Convert(L->Density, Part.UnitSystem,
                                                               M.ProjectSettings->UnitSystem);
    layers.push_back(L);
  }
  std::vector<TMavaSubdivisionControlPoint*> points;
  points.reserve(Part.Points.size());
  // Points at the same place are not merged, neither with each other nor with the model's, since
  // dropping one would shift the indexes used by edges, faces and curves.
  for (const TMavaPartPoint& P : Part.Points) {
    auto* point = new TMavaSubdivisionControlPoint(&S);
    point->Coordinate = {f * P.Coordinate.X, f * P.Coordinate.Y, f * P.Coordinate.Z};
    // A type number above SvCorner is taken as SvCorner.
    point->VertexType = static_cast<TMavaVertexType>(std::min<std::uint8_t>(P.VertexType, SvCorner));
    point->SetLocked(P.Locked);
    S.AddControlPointObject(point);
    points.push_back(point);
  }
  std::vector<TMavaSubdivisionControlEdge*> edges;
  for (const TMavaPartEdge& E : Part.Edges)
    edges.push_back(S.AddControlEdge(points[(std::size_t)E.Start], points[(std::size_t)E.End]));
  std::vector<TMavaSubdivisionControlPoint*> corners;
  for (const TMavaPartFace& Face : Part.Faces) {
    corners.clear();
    for (std::int32_t i : Face.Points) corners.push_back(points[(std::size_t)i]);
    S.AddControlFaceFromPoints(corners, true, layers[(std::size_t)Face.Layer]);
  }
  // The creases once the faces stand (a face made along an edge sets its
  // crease by its own rule); an edge of the part that does not lie between
  // two of its faces is a border or a seam and is creased.
  for (std::size_t e = 0; e < edges.size(); ++e) {
    TMavaSubdivisionControlEdge* E = edges[e];
    const bool crease = Part.Edges[e].Crease || E->NumberOfFaces() != 2;
    if (E->Crease != crease) E->SetCrease(crease);
  }
  for (const auto& C : Part.Curves) {
    // A curve of fewer than two points has no edge to run along.
    if (C.size() < 2) continue;
    auto* curve = new TMavaSubdivisionControlCurve(&S);
    S.AddControlCurve(curve);
    for (std::size_t k = 0; k < C.size(); ++k) {
      TMavaSubdivisionControlPoint* P = points[(std::size_t)C[k]];
      curve->AddControlPoint(P);
      if (k == 0) continue;
      // For the points 4, 7, 9 this looks up the edges 4-7 and 7-9. Where no edge joins two
      // neighbours, the curve still gets both points but no edge is marked.
      if (TMavaSubdivisionControlEdge* E = S.ControlEdgeExists(points[(std::size_t)C[k - 1]], P)) E->Curve = curve;
    }
  }

  if (S.OnChangeLayerData) S.OnChangeLayerData(&S);
  if (S.OnChangeActiveLayer) S.OnChangeActiveLayer(&S, S.ActiveLayer);
  if (undo) undo->Accept();
  M.FileOperationRunning = false;
  M.Rebuild();
  M.SetFileChanged(true);
  if (M.OnUpdateGeometryInfo) M.OnUpdateGeometryInfo(&M);
  M.Redraw();
}

void TMavaEdit::ImportSTL() {
  TTavren& M = Owner;
  if (ImportRunning) return;
  const TImportFile F = AskImportFile(M, Translate("Import STL"), Translate("STL files (*.stl)") + "|*.stl");
  if (!F.Accepted || !CheckSaveChanges()) return;
  TImportGuard guard(*this);
  TMavaSTLMesh Mesh;
  std::string error;
  if (!ReadSTLFile(F.FileName, Mesh, error)) {
    // The file name is added only when the reader's message does not already contain it.
    MessageDlg(error + (error.find(F.FileName) == std::string::npos ? "\n" + F.FileName : std::string()), mtError,
               mbOK);
    return;
  }
  M.Preferences->SetImportDirectory(F.Folder);
  CreateUndoObject(true, Translate("Import STL"));
  M.Clear();
  guard.Building();
  TMavaSubdivisionSurface& S = *M.Surface;
  // The first pass sizes the octree through which the second merges the
  // vertices (the reader keeps only finite ones).
  T3DCoordinate lo = Mesh.Vertices.front(), hi = lo;
  for (const T3DCoordinate& P : Mesh.Vertices) MinMax(P, lo, hi);
  S.CreateOctree(lo, hi);
  const std::int64_t n = Mesh.NumberOfTriangles();
  constexpr std::int64_t Step = 1000;
  // 2500 triangles give 2500 / 1000 + 1 = 3 steps, and a file of under 1000 still gets one. The
  // minimum keeps the count within 32 bits.
  M.InitProgress((std::int32_t)std::min<std::int64_t>(n / Step + 1, std::numeric_limits<std::int32_t>::max()), 0,
                 Translate("Import STL"));
  // Most corners repeat a vertex of the file bit for bit: those are found
  // by their bytes, and only a vertex not met before asks the octree.
  struct TVertexHash {
    std::size_t operator()(const T3DCoordinate& P) const {
      std::uint64_t b[3];
      // Reads 24 bytes, so T3DCoordinate has to be three doubles without padding.
      std::memcpy(b, &P, sizeof b);
      return (std::size_t)((b[0] * 0x9E3779B97F4A7C15ull) ^ (b[1] * 0xC2B2AE3D27D4EB4Full) ^ (b[2] * 0x165667B19E3779F9ull));
    }
  };
  struct TVertexEqual {
    bool operator()(const T3DCoordinate& A, const T3DCoordinate& B) const {
      // Agrees with the hash, which also looks at the bytes. 0.0 and -0.0 therefore count as
      // different here and are left for the octree to bring together.
      return std::memcmp(&A, &B, sizeof A) == 0;
    }
  };
  std::unordered_map<T3DCoordinate, TMavaSubdivisionControlPoint*, TVertexHash, TVertexEqual> met;
  // A closed triangle mesh has roughly one distinct vertex for six corners, so a quarter leaves
  // room: a cube of 12 triangles has 36 corners and 8 vertices, and 9 places are reserved.
  met.reserve(Mesh.Vertices.size() / 4);
  std::vector<TMavaSubdivisionControlPoint*> corners(3);
  for (std::int64_t t = 0; t < n; ++t) {
    for (int k = 0; k < 3; ++k) {
      const T3DCoordinate& P = Mesh.Vertices[(std::size_t)(3 * t + k)];
      // One lookup both tests and inserts: a new vertex gets an empty entry, filled on the next
      // line, and a known one returns its control point.
      auto [at, fresh] = met.emplace(P, nullptr);
      if (fresh) at->second = S.AddControlPoint(P);
      corners[(std::size_t)k] = at->second;
    }
    // Merging can turn two corners of a very thin triangle into one control point; such a triangle
    // has no area left and is dropped.
    if (corners[0] != corners[1] && corners[1] != corners[2] && corners[0] != corners[2])
      S.AddControlFaceDefault(corners, true);
    if ((t + 1) % Step == 0) {
      M.StepProgress(1);
      guard.ProcessMessages();
    }
  }
  S.DestroyOctree();
  M.ResetProgress();
  if (Mesh.Skipped > 0)
    MessageDlg(FillIn(Translate("%s facets of the file were malformed and were left out."),
                      {std::to_string(Mesh.Skipped)}),
               mtWarning, mbOK);
  std::vector<std::string> angle{"30"};
  // Asked once the faces exist, since the angle is measured between neighbouring faces. Without a
  // usable number the creases stay as the faces left them.
  if (InputQuery(Translate("Crease edge angle"), {Translate("Angle")}, angle) && !angle.empty()) {
    double degrees = 0;
    if (TextToFloat(angle[0], true, degrees)) CreaseEdgesByAngle(false, degrees, false);
  }
  FinishReplacingImport(M, F.FileName);
  CheckMainParticulars();
}

void TMavaEdit::ImportVRML() {
  TTavren& M = Owner;
  if (ImportRunning) return;
  const TImportFile F = AskImportFile(M, Translate("Import VRML"), Translate("VRML files (*.wrl)") + "|*.wrl");
  if (!F.Accepted || !CheckSaveChanges()) return;
  TImportGuard guard(*this);
  if (!QFileInfo(QString::fromStdString(F.FileName)).isFile()) {
    ReportUnableToOpen(F.FileName);
    return;
  }
  std::vector<TMavaFaceSet> sets;
  {
    // The block frees the document before the model is built, so the face sets must hold what they
    // need without it.
    TVRMLList Document;
    if (!Document.LoadFromFile(F.FileName)) return;  // the reader said why
    sets = Document.MeshFaceSets();
  }
  // Checked before the model is cleared; otherwise a file with only unusable faces would replace
  // the model with an empty one.
  if (!HasUsableFace(sets)) {
    MessageDlg(Translate("No meshdata imported."), mtError, mbOK);
    return;
  }
  M.Preferences->SetImportDirectory(F.Folder);
  CreateUndoObject(true, Translate("Import VRML"));
  M.Clear();
  guard.Building();
  M.Surface->ImportFaceSets(sets);
  FinishReplacingImport(M, F.FileName);
  CheckMainParticulars();
}
