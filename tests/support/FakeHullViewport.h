#pragma once
// A hull viewport for the model's picking and dragging, over the recording
// OpenGL viewport's settable orthographic projection. Control points,
// edges and faces are measured in that projection directly (a point by its
// pixel, an edge by its projected segment, a face when the cursor lies
// inside its projected outline), so tests can place the cursor by hand.
// Focus, repaint and bring-to-front calls are counted.
#include <cmath>

#include "model/MavaHullViewport.h"
#include "model/TavrenUnit.h"
#include "support/RecordingViewports.h"

class TFakeHullViewport : public IMavaHullViewport, public IMavaModelViewport {
public:
  TRecordingOpenGLViewport GL;
  T3DCoordinate Centre{0, 0, 0};
  bool Focused = false;
  int FocusCalls = 0, ParentFocusCalls = 0, Repaints = 0, Invalidates = 0, BroughtToFront = 0;

  TFakeHullViewport() { GL.View = VTop; }

  IMavaOpenGLViewport& GLViewport() override { return GL; }
  IMavaModelViewport* ModelViewport() override { return this; }
  T3DCoordinate CameraCentre() const override { return Centre; }
  bool HasFocus() const override { return Focused; }
  void SetFocus() override {
    Focused = true;
    ++FocusCalls;
  }
  void FocusParent() override {
    Focused = false;
    ++ParentFocusCalls;
  }
  void Repaint() override { ++Repaints; }
  void BringOwnerToFront() override { ++BroughtToFront; }
  void Invalidate() override { ++Invalidates; }
  void ZoomExtents(bool) override {}

  // The window pixel of a model point (rounded).
  TMavaIntPoint Pixel(const T3DCoordinate& P) const { return GL.ProjectToPixel(P); }

  double ElementDistance(TMavaSubdivisionBase& Element, std::int32_t X, std::int32_t Y, T3DCoordinate& Point,
                         double& Depth) override {
    if (auto* P = dynamic_cast<TMavaSubdivisionControlPoint*>(&Element)) {
      const T3DCoordinate W = GL.Project(P->GetCoordinate());
      Point = P->GetCoordinate();
      Depth = W.Z;
      return std::hypot(W.X - X, W.Y - Y);
    }
    if (auto* E = dynamic_cast<TMavaSubdivisionControlEdge*>(&Element)) {
      const T3DCoordinate A = E->StartPoint->GetCoordinate(), B = E->EndPoint->GetCoordinate();
      const T3DCoordinate WA = GL.Project(A), WB = GL.Project(B);
      const double dx = WB.X - WA.X, dy = WB.Y - WA.Y, L = dx * dx + dy * dy;
      double t = L > 0 ? ((X - WA.X) * dx + (Y - WA.Y) * dy) / L : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      Point = {A.X + t * (B.X - A.X), A.Y + t * (B.Y - A.Y), A.Z + t * (B.Z - A.Z)};
      Depth = WA.Z + t * (WB.Z - WA.Z);
      return std::hypot(WA.X + t * dx - X, WA.Y + t * dy - Y);
    }
    if (auto* F = dynamic_cast<TMavaSubdivisionControlFace*>(&Element)) {
      const int n = F->NumberOfPoints();
      bool Inside = false;
      for (int i = 0, j = n - 1; i < n; j = i++) {
        const T3DCoordinate Wi = GL.Project(F->GetPoint(i)->GetCoordinate());
        const T3DCoordinate Wj = GL.Project(F->GetPoint(j)->GetCoordinate());
        if ((Wi.Y > Y) != (Wj.Y > Y) && X < (Wj.X - Wi.X) * (Y - Wi.Y) / (Wj.Y - Wi.Y) + Wi.X) Inside = !Inside;
      }
      if (!Inside || n < 3) return 1000000.0;
      T3DCoordinate Near{}, Far{};
      GL.PickRay(X, Y, Near, Far);
      const T3DPlane Plane = PlanePoints(F->GetPoint(0)->GetCoordinate(), F->GetPoint(1)->GetCoordinate(),
                                         F->GetPoint(2)->GetCoordinate());
      Point = IntersectPlaneBetweenPoints(Near, Far, Plane);
      Depth = GL.Project(Point).Z;
      return 0.0;
    }
    return IMavaHullViewport::ElementDistance(Element, X, Y, Point, Depth);
  }
};
