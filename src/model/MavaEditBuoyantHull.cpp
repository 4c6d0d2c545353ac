// The drawing callback of the report pictures of the buoyant hull.
#include "drawing/MavaOpenGLModelServices.h"
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

void TMavaEdit::DrawBuoyantHull(IMavaOpenGLModelViewport& Viewport) {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  M.SetupSurface(S);
  M.Skeleton->DrawFrameTable(Viewport);
  M.TankList->DrawCollectedTanks(false, Viewport);
  // The hull as the calculation sees it: both sides, nothing of the net.
  const bool BothSides = S.ShowBothSides, Net = S.ShowControlNet, Curves = S.ShowControlCurves;
  S.ShowBothSides = true;
  S.SetShowControlNet(false);
  S.ShowControlCurves = false;
  Viewport.SetFrontFaceCounterClockwise();
  S.DrawGL(Viewport, nullptr);
  S.ShowBothSides = BothSides;
  S.SetShowControlNet(Net);
  S.ShowControlCurves = Curves;
}
