// The DXF export commands of the editor: the visible curves in 3D and the
// hull surface as polyface meshes. Each builds a new drawing, scales it to
// the project's length unit, offers it through the drawing's save dialog
// (which also picks R12, R13 or R14) and remembers the folder written to.
#include "exchange/MavaEditDXFExports.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaDXFGraphics.h"
#include "foundation/FasterList.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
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

TDXFTankWriter& TankWriter() {
  static TDXFTankWriter writer;
  return writer;
}

std::unique_ptr<TMavaDXF2000Object> NewExportDrawing(TTavren& M) {
  auto doc = TMavaDXF2000Object::Create();
  doc->SetImperialUnits(M.ProjectUnits && M.ProjectUnits->Dimensions()->ProjectUnitSystem() == 1);
  return doc;
}

// The crease-edge chains of the subdivided hull, each an open polyline.
void AddCreaseChains(TTavren& M, TMavaDXF2000Layer& Layer, bool Both) {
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
  if (M.ProjectUnits) Drawing.Scale(M.ProjectUnits->Dimensions()->DisplayFactor());
  std::string folder = M.Preferences->ExportDirectory();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string name = folder + ChangeFileExtension(ExtractFileName(M.GetFilename()), ".dxf");
  if (Drawing.SaveAs(name)) {
    const std::string written = std::filesystem::path(name).parent_path().string();
    M.Preferences->SetExportDirectory(written.empty() || written.back() == '/' ? written : written + '/');
  }
}

}  // namespace

void SetDXFTankWriter(TDXFTankWriter Writer) { TankWriter() = std::move(Writer); }

void TMavaEdit::ExportDXF3DCurves() {
  TTavren& M = Owner;
  const TMavaDisplay& D = *M.Display;
  const TMavaPreferences& P = *M.Preferences;
  const bool both = D.ModelView() == TMavaModelView::MvBoth;
  auto doc = NewExportDrawing(M);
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
      if (!curve->Curve) continue;
      layer->AddCurve(*curve->Curve, false);
      if (both) layer->AddCurve(*curve->Curve, true);
    }
  }
  if (!S.GetBuild()) S.Rebuild();
  AddCreaseChains(M, *doc->AddLayer(Translate("edges"), P.EdgeColor, "Continuous", 0.0f), both);
  SaveExportDrawing(M, *doc);
}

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
    mesh->ShowCreaseEdgesOnly = true;
    std::string name = L->GetName();
    if (name.empty()) name = Translate("Layer") + " " + std::to_string(i + 1);
    TMavaDXF2000Layer* layer = doc->AddLayer(name, L->GetColor(), "Continuous", 0.0f);
    layer->AddPolyFaceMesh(*mesh, false);
    if (both && L->GetSymmetric()) layer->AddPolyFaceMesh(*mesh, true);
  }
  if (TankWriter()) TankWriter()(M, *doc);
  SaveExportDrawing(M, *doc);
}
