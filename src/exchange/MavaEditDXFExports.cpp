// The DXF export commands of the editor: the visible curves in 3D and the
// hull surface as polyface meshes. Each builds a new drawing, scales it to
// the project's length unit, offers it through the drawing's save dialog
// (which also picks R12, R13 or R14) and remembers the folder written to.
#include "exchange/MavaEditDXFExports.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "exchange/MavaDXFCore.h"
#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaDXFGraphics.h"
#include "foundation/FasterList.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaInterpolation.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaFlowline.h"
#include "model/MavaIntersection.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaUserFolders.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "surface/MavaPolyMeshFromSurface.h"
#include "surface/MavaSubdivisionFaces.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// A function-local static, made on the first call, so a writer can be registered during static
// initialisation whatever the order of the source files. It stays empty until SetDXFTankWriter
// fills it, so callers test it before calling.
TDXFTankWriter& TankWriter() {
  static TDXFTankWriter writer;
  return writer;
}

std::unique_ptr<TMavaDXF2000Object> NewExportDrawing(TTavren& M) {
  auto doc = TMavaDXF2000Object::Create();
  // Without project units the drawing is marked as not imperial; otherwise unit system 1 decides.
  doc->SetImperialUnits(M.ProjectUnits && M.ProjectUnits->Dimensions()->ProjectUnitSystem() == 1);
  return doc;
}

// The crease-edge chains of the subdivided hull, each an open polyline.
void AddCreaseChains(TTavren& M, TMavaDXF2000Layer& Layer, bool Both) {
  // The surface must be built before this runs, as nothing here rebuilds it. A chain of fewer than
  // two points adds nothing, because AddPolyline makes no entity for it.
  std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>> chains;
  M.Surface->CreaseEdgeChains(chains);
  std::vector<T3DCoordinate> points;
  for (const auto& chain : chains) {
    points.clear();
    for (std::int32_t i = 0; i < chain->Count(); ++i) points.push_back(chain->Items(i)->GetCoordinate());
    Layer.AddPolyline(points, false, false);
    if (Both) Layer.AddPolyline(points, true, false);
  }
}

// Scales to the project's length unit and offers the drawing for saving;
// the export folder follows a file written.
void SaveExportDrawing(TTavren& M, TMavaDXF2000Object& Drawing) {
  // Geometry goes into the drawing in model units and is scaled here once, so whatever is to be
  // exported must be added before this call. Without project units the model's own scale stays.
  if (M.ProjectUnits) Drawing.Scale(M.ProjectUnits->Dimensions()->DisplayFactor());
  std::string folder = M.Preferences->ExportDirectory();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // An export folder "/out" and a model "/work/boat.abc" propose "/out/boat.dxf". An empty folder
  // gives the bare file name.
  std::string name = folder + ChangeFileExtension(ExtractFileName(M.GetFilename()), ".dxf");
  if (Drawing.SaveAs(name)) {
    // The folder is taken from the name as it stands after SaveAs, and a save that returns false
    // leaves the preference alone. parent_path drops the closing slash except at the root, so
    // "/out/boat.dxf" is stored as "/out/", while "/boat.dxf" keeps "/".
    const std::string written = std::filesystem::path(name).parent_path().string();
    M.Preferences->SetExportDirectory(written.empty() || written.back() == '/' ? written : written + '/');
  }
}

}  // namespace

// Replaces the writer set before; passing an empty one switches the extra step in ExportDXFSurface
// off again.
void SetDXFTankWriter(TDXFTankWriter Writer) { TankWriter() = std::move(Writer); }

// Lays the stations, waterlines and buttocks out as separate flat views in one drawing, each view
// moved by its own offset before projection. The display switches are not consulted: a kind is
// drawn whenever the model has some of it. Stations and waterlines get both halves, buttocks one.
void TMavaEdit::ExportDXF2DPolylines() {
  TTavren& M = Owner;
  const TMavaPreferences& P = *M.Preferences;
  T3DCoordinate lo{}, hi{};
  M.Extents(lo, hi, VPerspective);
  // A symmetric breadth: the drawings show both sides.
  lo.Y = std::min(lo.Y, -hi.Y);
  // lo.Y is already widened here, so either side may have been the larger: -3 and 2 become -3 and
  // 3, 0 and 5 become -5 and 5.
  hi.Y = std::max(hi.Y, -lo.Y);
  // The text height follows the diagonal of the widened box, so it has to be worked out after both
  // y limits are set.
  const double h = 0.08 * AxisStepForTime(Distance3D(lo, hi), false);
  auto doc = NewExportDrawing(M);
  TMavaDXF2000Layer* reference = doc->AddLayer(Translate("Reference lines"), 255, "Continuous", 0.0f);
  TMavaDXF2000Layer* centre = doc->AddLayer(Translate("Center line"), 255, "Center", 0.0f);
  TMavaDXF2000Layer* text = doc->AddLayer(Translate("Text"), 0, "Continuous", 0.0f);
  TMavaDXF2000Layer* edges = nullptr;
  const TMavaProjectDimensions& units = *M.ProjectUnits->Dimensions();
  auto label = [&](TMavaIntersection& I) { return units.FormatValue(I.Distance()); };
  // A curve placed: mirrored, offset, two coordinates kept, flat at z = 0.
  auto placed = [](const T3DCoordinate& Q, bool Mirror, const T3DCoordinate& Offset, TMavaPlaneType Plane) {
    // The mirroring comes before the offset. With y = 2 and an offset of 15 the other half belongs
    // at 13; negating after the shift would put it at -17, outside its view.
    T3DCoordinate q = Q;
    if (Mirror) q.Y = -q.Y;
    const T2DCoordinate f = Project2D({q.X + Offset.X, q.Y + Offset.Y, q.Z + Offset.Z}, Plane);
    return T3DCoordinate{f.X, f.Y, 0.0};
  };
  auto addCurve = [&](TMavaDXF2000Layer& Layer, const TMavaSpline& Curve, bool Mirror, const T3DCoordinate& Offset,
                      TMavaPlaneType Plane) {
    // The knuckles are copied with the points, since AddCurve cuts the curve there. It is told not
    // to mirror: the copy is already flat, and its y may hold the model's z.
    auto copy = TMavaSpline::Create();
    copy->SetCapacity(Curve.GetNumberOfPoints());
    for (std::int32_t i = 0; i < Curve.GetNumberOfPoints(); ++i)
      copy->AddWithKnuckle(placed(Curve.GetPoint(i), Mirror, Offset, Plane), Curve.FGetKnuckle(i));
    Layer.AddCurve(*copy, false);
  };
  std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>> chains;
  auto addChains = [&](bool Mirror, const T3DCoordinate& Offset, TMavaPlaneType Plane) {
    // The chains are fetched on the first call and shared by the later views. The edges layer is
    // made on first need, so a hull without crease chains leaves no empty layer behind.
    if (chains.empty()) {
      if (!M.Surface->GetBuild()) M.Surface->Rebuild();
      M.Surface->CreaseEdgeChains(chains);
    }
    if (chains.empty()) return;
    if (!edges) edges = doc->AddLayer(Translate("edges"), P.EdgeColor, "Continuous", 0.0f);
    std::vector<T3DCoordinate> points;
    for (const auto& chain : chains) {
      points.clear();
      for (std::int32_t i = 0; i < chain->Count(); ++i)
        points.push_back(placed(chain->Items(i)->GetCoordinate(), Mirror, Offset, Plane));
      edges->AddPolyline(points, false, false);
    }
  };
  // Computes the section's curves if they are out of date; this must come before its items are
  // counted.
  auto built = [](TMavaIntersection& I) -> TMavaIntersection& {
    if (!I.GetBuild()) I.CreateCurves();
    return I;
  };
  const double breadth = hi.Y - lo.Y;
  if (M.NumberOfStations() > 0) {
    TMavaDXF2000Layer* layer = doc->AddLayer(Translate("Stations"), P.StationColor, "Continuous", 0.0f);
    // For a breadth of 10, s is 15 and e 0.3: station k is centred at 15k, and its reference line
    // runs 5.3 to either side, which leaves 4.4 to the next.
    const double s = 1.5 * breadth, e = 0.02 * s;
    for (std::int32_t k = 0; k < M.NumberOfStations(); ++k) {
      TMavaIntersection& I = built(*M.Station(k));
      const T3DCoordinate offset{0, k * s, 0};
      for (std::int32_t c = 0; c < I.NumberOfItems(); ++c) {
        addCurve(*layer, *I.Item(c), false, offset, PtYZ);
        addCurve(*layer, *I.Item(c), true, offset, PtYZ);
      }
      reference->AddLine(placed({0, lo.Y - e, 0}, false, offset, PtYZ), placed({0, hi.Y + e, 0}, false, offset, PtYZ),
                         false);
      centre->AddLine(placed({0, 0, 0}, false, offset, PtYZ), placed({0, 0, hi.Z + e}, false, offset, PtYZ), false);
      // Centred and top-aligned, so the label hangs below the reference line with a gap of half
      // its height.
      text->AddText(placed({0, 0, -0.5 * h}, false, offset, PtYZ), label(I), h, 2, 2);
    }
  }
  if (M.NumberOfWaterlines() > 0) {
    TMavaDXF2000Layer* layer = doc->AddLayer(Translate("Waterlines"), P.WaterlineColor, "Continuous", 0.0f);
    const double s = 1.5 * breadth, e = 0.02 * s;
    for (std::int32_t k = 0; k < M.NumberOfWaterlines(); ++k) {
      TMavaIntersection& I = built(*M.Waterline(k));
      // Counting from k + 1 keeps the first waterline clear of the stations, which stand at offset
      // zero: a breadth of 10 puts the views at -15, -30 and so on.
      const T3DCoordinate offset{0, -(k + 1) * s, 0};
      addChains(false, offset, PtXY);
      addChains(true, offset, PtXY);
      for (std::int32_t c = 0; c < I.NumberOfItems(); ++c) {
        addCurve(*layer, *I.Item(c), false, offset, PtXY);
        addCurve(*layer, *I.Item(c), true, offset, PtXY);
      }
      centre->AddLine(placed({lo.X - e, 0, 0}, false, offset, PtXY), placed({hi.X + e, 0, 0}, false, offset, PtXY),
                      false);
      // Left-aligned and centred in height, the label starts half a text height beyond the end of
      // the centre line.
      text->AddText(placed({hi.X + e + 0.5 * h, 0, 0}, false, offset, PtXY), label(I), h, 0, 1);
    }
  }
  if (M.NumberOfButtocks() > 0) {
    TMavaDXF2000Layer* layer = doc->AddLayer(Translate("Buttocks"), P.ButtockColor, "Continuous", 0.0f);
    const double s = 1.5 * (hi.Z - lo.Z), e = 0.02 * s;
    T3DCoordinate offset{0, 0, 1.5 * breadth};
    for (std::int32_t k = 0; k < M.NumberOfButtocks(); ++k) {
      TMavaIntersection& I = built(*M.Buttock(k));
      // One pass is enough here, as this projection drops y and the mirrored half would fall on
      // the same points.
      addChains(false, offset, PtXZ);
      for (std::int32_t c = 0; c < I.NumberOfItems(); ++c) addCurve(*layer, *I.Item(c), false, offset, PtXZ);
      reference->AddLine(placed({lo.X - e, 0, 0}, false, offset, PtXZ), placed({hi.X + e, 0, 0}, false, offset, PtXZ),
                         false);
      text->AddText(placed({hi.X + e + 0.5 * h, 0, 0}, false, offset, PtXZ), label(I), h, 0, 0);
      // The views are stacked by model height, 1.5 times the z extent apart, starting from 1.5
      // breadths.
      offset.Z += s;
    }
  }
  SaveExportDrawing(M, *doc);
}

// Exports what the display shows, in model coordinates, with the mirrored half added when the view
// shows both sides. The crease edges are written whatever the switches say.
void TMavaEdit::ExportDXF3DCurves() {
  TTavren& M = Owner;
  const TMavaDisplay& D = *M.Display;
  const TMavaPreferences& P = *M.Preferences;
  const bool both = D.ModelView() == TMavaModelView::MvBoth;
  auto doc = NewExportDrawing(M);
  // One row per kind of section, so that a single loop serves all four; Item points to the TTavren
  // method that fetches a section by index.
  struct TKind {
    bool Shown;
    std::int32_t Count;
    TMavaIntersection* (TTavren::*Item)(std::int32_t) const;
    const char* Layer;
    TColor Color;
  };
  const TKind kinds[] = {
      {D.ShowStations(), M.NumberOfStations(), &TTavren::Station, "Stations", P.StationColor},
      {D.ShowButtocks(), M.NumberOfButtocks(), &TTavren::Buttock, "Buttocks", P.ButtockColor},
      {D.ShowWaterlines(), M.NumberOfWaterlines(), &TTavren::Waterline, "Waterlines", P.WaterlineColor},
      {D.ShowDiagonals(), M.NumberOfDiagonals(), &TTavren::Diagonal, "Diagonals", P.DiagonalColor},
  };
  for (const TKind& kind : kinds) {
    // Skipping here, before AddLayer, keeps empty layers out of the drawing.
    if (!kind.Shown || kind.Count == 0) continue;
    TMavaDXF2000Layer* layer = doc->AddLayer(Translate(kind.Layer), kind.Color, "Continuous", 0.0f);
    for (std::int32_t i = 0; i < kind.Count; ++i) {
      TMavaIntersection* section = (M.*kind.Item)(i);
      if (!section->GetBuild()) section->CreateCurves();
      for (std::int32_t k = 0; k < section->NumberOfItems(); ++k) {
        layer->AddCurve(*section->Item(k), false);
        if (both) layer->AddCurve(*section->Item(k), true);
      }
    }
  }
  TMavaSubdivisionSurface& S = *M.Surface;
  if (D.ShowControlCurves() && S.NumberOfControlCurves() > 0) {
    TMavaDXF2000Layer* layer = doc->AddLayer(Translate("Control curves"), S.ControlCurveColor, "Continuous", 0.0f);
    for (std::int32_t i = 0; i < S.NumberOfControlCurves(); ++i) {
      TMavaSubdivisionControlCurve* curve = S.GetControlCurve(i);
      if (!curve->Build) curve->Rebuild();
      // A control curve can still have no spline after its rebuild; it is then left out.
      if (!curve->Curve) continue;
      layer->AddCurve(*curve->Curve, false);
      if (both) layer->AddCurve(*curve->Curve, true);
    }
  }
  if (D.ShowFlowlines() && M.NumberOfFlowlines() > 0) {
    TMavaDXF2000Layer* layer = doc->AddLayer(Translate("Flowlines"), P.FlowLineColor, "Continuous", 0.0f);
    for (std::int32_t i = 0; i < M.NumberOfFlowlines(); ++i) {
      // The cast is unchecked and relies on Flowline returning TMavaFlowline objects.
      auto* flowline = static_cast<TMavaFlowline*>(M.Flowline(i));
      if (!flowline->GetBuild()) flowline->Rebuild();
      if (!flowline->Curve) continue;
      layer->AddCurve(*flowline->Curve, false);
      if (both) layer->AddCurve(*flowline->Curve, true);
    }
  }
  // AddCreaseChains reads the subdivided surface as it is, so it has to be up to date first.
  if (!S.GetBuild()) S.Rebuild();
  AddCreaseChains(M, *doc->AddLayer(Translate("edges"), P.EdgeColor, "Continuous", 0.0f), both);
  SaveExportDrawing(M, *doc);
}

// Turns each visible, non-empty surface layer into a polyface mesh on a drawing layer of its own,
// with the layer's name and colour.
void TMavaEdit::ExportDXFSurface() {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  if (!S.GetBuild()) S.Rebuild();
  const bool both = M.Display->ModelView() == TMavaModelView::MvBoth;
  auto doc = NewExportDrawing(M);
  for (std::int32_t i = 0; i < S.NumberOfLayers(); ++i) {
    TMavaSubdivisionLayer* L = S.GetLayer(i);
    if (!L || !L->GetVisible() || L->NumberOfItems() == 0) continue;
    auto mesh = TMavaPolyMesh::Create();
    TFasterList<TMavaSubdivisionControlFace> faces;
    for (std::int32_t f = 0; f < L->NumberOfItems(); ++f) faces.Add(L->GetItem(f));
    CopySurfaceMesh(*mesh, false, faces, false);
    for (int f = 0; f < mesh->NumberOfFaces(); ++f) mesh->GetFace(f)->Flag = 0;
    // Read by AddPolyFaceMesh, which then marks the edges that are not creases as invisible, so
    // the inner mesh lines do not show.
    mesh->ShowCreaseEdgesOnly = true;
    std::string base = L->GetName();
    // The number counts skipped layers too: an unnamed third layer is "Layer 3" even when the
    // first two are hidden.
    if (base.empty()) base = Translate("Layer") + " " + std::to_string(i + 1);
    // Layer names of a drawing are unique regardless of case, and the
    // replacement of characters a name cannot hold can make two names one:
    // each layer keeps a layer (and its colour) of its own with a number.
    std::string name = DXFValidName(base);
    // The number is added to the base before the name is made valid, so the name tested is the one
    // used: a second "Hull" becomes "Hull 2", a third "Hull 3".
    for (int k = 2; doc->FindLayer(name); ++k) name = DXFValidName(base + " " + std::to_string(k));
    TMavaDXF2000Layer* layer = doc->AddLayer(name, L->GetColor(), "Continuous", 0.0f);
    layer->AddPolyFaceMesh(*mesh, false);
    // Layers not marked symmetric are written once, even when both sides are shown.
    if (both && L->GetSymmetric()) layer->AddPolyFaceMesh(*mesh, true);
  }
  // Runs after the hull layers and before the scaling, so what the writer adds must be in model
  // units.
  if (TankWriter()) TankWriter()(M, *doc);
  SaveExportDrawing(M, *doc);
}
