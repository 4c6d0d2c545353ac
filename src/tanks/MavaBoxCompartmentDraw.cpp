// The outline of a box compartment being edited: its twelve edges and its
// drag handles over the body.
#include <vector>

#include "drawing/MavaOpenGLModelServices.h"
#include "foundation/MavaColorTypes.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaBoxCompartment.h"

namespace {

constexpr TColor BoxErrorColour = 255;  // red

// The edges in Corners numbering: the bottom loop, the top loop, the verticals.
constexpr int BoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Lines lie a little in front of faces at the same depth, unlit; both come
// back as they were (the depth range to OpenGL's default, as every other
// drawing step assumes).
class TBoxOutlineState {
public:
  explicit TBoxOutlineState(IMavaOpenGLViewport& V) : FV(V), FLit(V.GetLighting()) {
    if (FLit) FV.SetLighting(false);
    FV.SetDepthRange(0.0, 0.998);
  }
  ~TBoxOutlineState() {
    FV.SetLineWidth(1.0f);
    FV.SetDepthRange(0.0, 1.0);
    if (FLit) FV.SetLighting(true);
  }
  TBoxOutlineState(const TBoxOutlineState&) = delete;
  TBoxOutlineState& operator=(const TBoxOutlineState&) = delete;

private:
  IMavaOpenGLViewport& FV;
  bool FLit;
};

}  // namespace

void TMavaTankBoxCompartment::DrawTank(IMavaOpenGLViewport& Viewport, bool EdgesOnly, bool WithRelated,
                                       bool Outline) {
  if (Outline) {
    {
      // Built first, quietly, so that the colour tells the state of this
      // body and not of the one before the last change.
      const MavaTanks::TDrawingScope drawing;
      GetVolume();
    }
    const bool mirrored = LiesOnOtherSide();
    const TBoxOutlineState state(Viewport);
    if (Corners.size() != 8) BoundaryPlanes();
    for (const auto& handle : ControlPoints)
      if (handle->IsAvailable()) handle->Draw(Viewport, mirrored);
    if (Corners.size() == 8) {
      std::vector<T3DCoordinate> lines;
      lines.reserve(24);
      for (const auto& edge : BoxEdges)
        for (int end : edge) {
          T3DCoordinate p = Corners[static_cast<std::size_t>(end)];
          if (mirrored) p.Y = -p.Y;
          lines.push_back(p);
        }
      const auto* model = dynamic_cast<const IMavaOpenGLModelViewport*>(&Viewport);
      const bool bitmap = model && model->RendersToBitmap();
      TTavren* M = Model();
      const TMavaPreferences* P = M ? M->Preferences.get() : nullptr;
      TColor colour = P ? (bitmap ? P->EdgeColor : P->SelectColor) : TColor(0);
      if (NotClosed || !BoundaryErrors.empty()) colour = BoxErrorColour;
      Viewport.SetLineWidth(bitmap ? 2.5f : 1.1f);
      Viewport.SetColor(GetRValue(colour), GetGValue(colour), GetBValue(colour), 255);
      Viewport.DrawPrimitive(GpLines, lines);
    }
  }
  DrawGL(Viewport, EdgesOnly, WithRelated);
}
