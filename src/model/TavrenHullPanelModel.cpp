/*
 * Answers the hull panel's requests on behalf of one model, which is held by reference and so must
 * outlive this adapter. Drawing, extents and settings go straight to the model or one of its
 * parts, and a part that is absent gives a neutral answer. Input and window commands go to the
 * hooks instead. Where the model works on a narrower viewport interface, the panel's viewport is
 * first asked for it, and a null ends the request there.
 */
#include "model/TavrenHullPanelModel.h"

#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "drawing/MavaOpenGLModelServices.h"

void TTavrenHullPanelModel::Extents(TMavaView View, T3DCoordinate& Min, T3DCoordinate& Max) {
  M.Extents(Min, Max, View);
}

T3DCoordinate TTavrenHullPanelModel::PointToDisplay(const T3DCoordinate& P) {
  return M.ProjectUnits ? M.ProjectUnits->PointToDisplay(P) : P;
}

void TTavrenHullPanelModel::Draw(IMavaHullPanelViewport& V) {
  if (IMavaOpenGLModelViewport* GL = V.OpenGL()) M.Draw(*GL);
}

bool TTavrenHullPanelModel::ViewportMouseDown(IMavaHullPanelViewport& V, THullPanelButton Button, std::int32_t Shift,
                                              std::int32_t X, std::int32_t Y) {
  // With no hook assigned the panel gets false, the same answer as from a hook that returns false.
  return OnMouseDown ? OnMouseDown(V, Button, Shift, X, Y) : false;
}

void TTavrenHullPanelModel::ViewportMouseMove(IMavaHullPanelViewport& V, std::int32_t Shift, std::int32_t X,
                                              std::int32_t Y) {
  if (OnMouseMove) OnMouseMove(V, Shift, X, Y);
}

void TTavrenHullPanelModel::ViewportMouseUp(IMavaHullPanelViewport& V, THullPanelButton Button, std::int32_t Shift,
                                            std::int32_t X, std::int32_t Y) {
  if (OnMouseUp) OnMouseUp(V, Button, Shift, X, Y);
}

void TTavrenHullPanelModel::ViewportKeyDown(IMavaHullPanelViewport& V, std::int32_t Key, std::int32_t Shift) {
  if (OnKeyDown) OnKeyDown(V, Key, Shift);
}

void TTavrenHullPanelModel::SelectInWindow(IMavaHullPanelViewport& V, const TMavaIntPoint& P1,
                                           const TMavaIntPoint& P2) {
  if (OnSelectInWindow) OnSelectInWindow(V, P1, P2);
}

void TTavrenHullPanelModel::PrintViewport(IMavaHullPanelViewport& V, const std::string& T) {
  if (OnPrintViewport) OnPrintViewport(V, T);
}

void TTavrenHullPanelModel::ExportImage(IMavaHullPanelViewport& V) {
  if (IMavaImageViewport* I = V.ImageViewport())
    if (M.Edit) M.Edit->ExportImage(*I);
}

void TTavrenHullPanelModel::AddFlowline(const T3DCoordinate& P1, const T3DCoordinate& P2) {
  if (OnAddFlowline) OnAddFlowline(P1, P2);
}

double TTavrenHullPanelModel::DesignDraft() const { return M.ProjectSettings ? M.ProjectSettings->Draft() : 0.0; }

std::vector<double> TTavrenHullPanelModel::PlaneDs(THullPanelPlanes Kind) const {
  // Stations and buttocks are tested by name; any other kind gets the waterlines, so a new kind
  // needs its own case here.
  const auto& List = Kind == HpStations ? M.Stations : (Kind == HpButtocks ? M.Buttocks : M.Waterlines);
  std::vector<double> Ds;
  Ds.reserve(List.size());
  // The distances keep the order of the model's list; nothing is sorted or merged, and an empty
  // list gives an empty vector.
  for (const auto& I : List) Ds.push_back(I->Plane().D);
  return Ds;
}

bool TTavrenHullPanelModel::ShowsBothSides() const {
  return M.Display && M.Display->ModelView() == TMavaModelView::MvBoth;
}

void TTavrenHullPanelModel::SetupViewport(IMavaHullPanelViewport& V) {
  if (M.Preferences)
    if (IMavaPreferencesViewport* P = V.PreferencesViewport()) M.Preferences->SetupViewport(*P);
}

void TTavrenHullPanelModel::RemoveViewport(IMavaHullPanelViewport& V) {
  // The model's list holds IMavaModelViewport pointers, so the panel's viewport has to be turned
  // into that interface before it can be taken out.
  if (IMavaModelViewport* P = V.ModelViewport()) M.RemoveViewport(P);
}
