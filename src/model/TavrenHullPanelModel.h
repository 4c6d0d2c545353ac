#pragma once
// The model document as the hull panel sees it (IMavaHullPanelModel): the
// drawing, the extents, the planes of the intersections, the design
// draught, the units, the preferences, the image export and the model's
// list of viewports come from TTavren.
//
// The model's mouse and key handling and the commands of the viewport
// windows that the model has no operation for yet (select in window, print,
// flowline) reach the panel through the hooks below, each called only when
// assigned (the main window assigns them).
#include <functional>

#include "drawing/MavaHullPanelLogic.h"

class TTavren;

class TTavrenHullPanelModel final : public IMavaHullPanelModel {
public:
  explicit TTavrenHullPanelModel(TTavren& Model) : M(Model) {}
  TTavren& Model() const { return M; }

  std::function<bool(IMavaHullPanelViewport&, THullPanelButton, std::int32_t Shift, std::int32_t X, std::int32_t Y)>
      OnMouseDown;
  std::function<void(IMavaHullPanelViewport&, std::int32_t Shift, std::int32_t X, std::int32_t Y)> OnMouseMove;
  std::function<void(IMavaHullPanelViewport&, THullPanelButton, std::int32_t Shift, std::int32_t X, std::int32_t Y)>
      OnMouseUp;
  std::function<void(IMavaHullPanelViewport&, std::int32_t Key, std::int32_t Shift)> OnKeyDown;
  std::function<void(IMavaHullPanelViewport&, const TMavaIntPoint&, const TMavaIntPoint&)> OnSelectInWindow;
  std::function<void(IMavaHullPanelViewport&, const std::string& Title)> OnPrintViewport;
  std::function<void(const T3DCoordinate& P1, const T3DCoordinate& P2)> OnAddFlowline;
  std::string Title = "Orlavo";

  void Extents(TMavaView View, T3DCoordinate& Min, T3DCoordinate& Max) override;
  T3DCoordinate PointToDisplay(const T3DCoordinate& P) override;
  void Draw(IMavaHullPanelViewport& Viewport) override;
  bool ViewportMouseDown(IMavaHullPanelViewport& Viewport, THullPanelButton Button, std::int32_t Shift,
                         std::int32_t X, std::int32_t Y) override;
  void ViewportMouseMove(IMavaHullPanelViewport& Viewport, std::int32_t Shift, std::int32_t X,
                         std::int32_t Y) override;
  void ViewportMouseUp(IMavaHullPanelViewport& Viewport, THullPanelButton Button, std::int32_t Shift, std::int32_t X,
                       std::int32_t Y) override;
  void ViewportKeyDown(IMavaHullPanelViewport& Viewport, std::int32_t Key, std::int32_t Shift) override;
  void SelectInWindow(IMavaHullPanelViewport& Viewport, const TMavaIntPoint& P1, const TMavaIntPoint& P2) override;
  void PrintViewport(IMavaHullPanelViewport& Viewport, const std::string& Title) override;
  void ExportImage(IMavaHullPanelViewport& Viewport) override;
  void AddFlowline(const T3DCoordinate& P1, const T3DCoordinate& P2) override;
  double DesignDraft() const override;
  std::vector<double> PlaneDs(THullPanelPlanes Kind) const override;
  bool ShowsBothSides() const override;
  void SetupViewport(IMavaHullPanelViewport& Viewport) override;
  void RemoveViewport(IMavaHullPanelViewport& Viewport) override;
  std::string ApplicationTitle() const override { return Title; }

private:
  TTavren& M;
};
