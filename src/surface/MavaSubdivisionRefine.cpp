// Refinement of the hull surface: from the control net to the refined mesh.
#include "surface/MavaSubdivisionSurface.h"

void TMavaSubdivisionSurface::Rebuild() {
  if (!NetChecked) SetBoundaryCreases(1, 1);
  if (Build) SetBuild(false);
  if (ControlFaces.Count() == 0) {
    ControlBox();
    return;
  }
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->ResetRefinement();
  Build = true;
  bool first = true;
  for (auto& layer : Layers) {
    if (layer->Items.Count() == 0) continue;
    layer->Min = layer->Max = T3DCoordinate{};
    for (int i = 0; i < layer->Items.Count(); ++i) {
      TMavaSubdivisionControlFace* f = layer->GetItem(i);
      f->CalculateExtents();
      if (i == 0) {
        layer->Min = f->Min;
        layer->Max = f->Max;
      } else {
        MinMax(f->Min, layer->Min, layer->Max);
        MinMax(f->Max, layer->Min, layer->Max);
      }
    }
    if (first) {
      Min = layer->Min;
      Max = layer->Max;
      first = false;
    } else {
      MinMax(layer->Min, Min, Max);
      MinMax(layer->Max, Min, Max);
    }
  }
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->Rebuild();
}
