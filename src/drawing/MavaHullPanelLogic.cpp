#include "drawing/MavaHullPanelLogic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/MavaFileBuffer.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

// The button options of the OpenGL viewport (TMavaButtonOption): the three
// curvature buttons are bits 17, 18 and 19, the last option is bit 25.
constexpr std::uint32_t AllButtonOptions = (std::uint32_t{1} << 26) - 1;
constexpr std::uint32_t CurvatureButtons = (std::uint32_t{1} << 17) | (std::uint32_t{1} << 18) | (std::uint32_t{1} << 19);

// Keeps a viewport's update bracket open for a scope, also on a throw.
class TUpdateBracket {
public:
  explicit TUpdateBracket(IMavaHullPanelViewport& V) : FV(V) { FV.BeginUpdate(); }
  ~TUpdateBracket() { FV.EndUpdate(); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
  IMavaHullPanelViewport& FV;
};

}  // namespace

std::string HullPanelViewName(TMavaView View) {
  switch (View) {
    case VPerspective: return Translate("Perspective");
    // The naval architect's name of the view first, as the menus say it,
    // then the side it is seen from.
    case VLeft: return Translate("Profile (left view)");
    case VRight: return Translate("Profile (right view)");
    case VFront: return Translate("Body plan (front view)");
    case VAft: return Translate("Body plan (aft view)");
    case VTop: return Translate("Plan (top view)");
    case VBottom: return Translate("Plan (bottom view)");
  }
  return {};
}

std::vector<double> HullPanelAxisValues(const std::vector<double>& Ds, bool Mirrored) {
  TFloatArray Values;
  Values.reserve(Ds.size() * (Mirrored ? 2 : 1));
  for (double D : Ds) Values.push_back(-D);
  if (Mirrored)
    for (double D : Ds) Values.push_back(D);
  int Count = (int)Values.size();
  SortFloatArray(Values, Count, true, true);
  Values.resize((std::size_t)std::max(0, Count));
  return Values;
}

THullPanelStoredPlace StoreWindowPlace(std::int32_t State, const THullPanelBounds& B, std::int32_t W,
                                       std::int32_t H) {
  THullPanelStoredPlace P;
  P.State = State;
  // An empty container stores the place as it is: no fraction to take.
  const double CW = W > 0 ? W : 1.0, CH = H > 0 ? H : 1.0;
  P.Top = B.Top / CH;
  P.Left = B.Left / CW;
  P.Height = B.Height / CH;
  P.Width = B.Width / CW;
  return P;
}

void WriteStoredPlace(TMavaFileBuffer& Buffer, const THullPanelStoredPlace& P) {
  Buffer.AddInteger(P.State);
  Buffer.AddFloat(P.Top);
  Buffer.AddFloat(P.Left);
  Buffer.AddFloat(P.Height);
  Buffer.AddFloat(P.Width);
}

void ReadStoredPlace(TMavaFileBuffer& Buffer, THullPanelStoredPlace& P) {
  Buffer.LoadInteger(P.State);
  Buffer.LoadFloat(P.Top);
  Buffer.LoadFloat(P.Left);
  Buffer.LoadFloat(P.Height);
  Buffer.LoadFloat(P.Width);
}

void RestoreWindowPlace(const THullPanelStoredPlace& P, std::int32_t W, std::int32_t H, std::int32_t& State,
                        THullPanelBounds& B) {
  W = std::max(0, W), H = std::max(0, H);
  const THullPanelBounds Whole{0, 0, W, H};
  // Fractions far outside 0..1 (or no number at all) come from a damaged
  // file: they would overflow the conversion to whole pixels.
  auto Usable = [](double F) { return std::isfinite(F) && F > -16.0 && F < 16.0; };
  if (!Usable(P.Top) || !Usable(P.Left) || !Usable(P.Height) || !Usable(P.Width)) {
    State = HpWindowMaximized;
    B = Whole;
    return;
  }
  // Rounded, not cut: x / W * W often comes out a hair below x, and cutting
  // would move and shrink the window by a pixel on every save and reopen.
  auto Pixels = [](std::int32_t Size, double F) { return static_cast<std::int32_t>(std::lround(Size * F)); };
  std::int32_t Top = Pixels(H, P.Top), Left = Pixels(W, P.Left);
  std::int32_t Height = Pixels(H, P.Height), Width = Pixels(W, P.Width);
  Top = std::max(0, Top);
  Left = std::max(0, Left);
  Height = std::min(H, Height);
  Width = std::min(W, Width);
  // The rectangle met with the client area: nothing of it shows, the
  // window comes back maximised over the whole area.
  const std::int32_t R = std::min(W, Left + Width), Bt = std::min(H, Top + Height);
  if (R <= Left || Bt <= Top) {
    State = HpWindowMaximized;
    B = Whole;
    return;
  }
  State = P.State == HpWindowMaximized || P.State == HpWindowMinimized ? P.State : HpWindowNormal;
  B = {Left, Top, Width, Height};
}

std::uint32_t THullPanelLogic::ViewportButtonOptions() { return AllButtonOptions & ~CurvatureButtons; }

void THullPanelLogic::SetViewport(IMavaHullPanelViewport* V) {
  if (V == FViewport) return;
  FViewport = V;
  if (!V) return;
  TUpdateBracket Bracket(*V);
  V->SetButtonOptions(ViewportButtonOptions());
  if (FModel) FModel->SetupViewport(*V);
  UpdateCaption();
}

void THullPanelLogic::SetModel(IMavaHullPanelModel* M) {
  if (M == FModel) return;
  if (FModel && FViewport) FModel->RemoveViewport(*FViewport);
  FModel = M;
}

std::string THullPanelLogic::ViewName() const { return FViewport ? HullPanelViewName(FViewport->GetView()) : ""; }

void THullPanelLogic::UpdateCaption() {
  if (!FWindow) return;
  const std::string Name = ViewName();
  if (FWindow->Caption() != Name) FWindow->SetCaption(Name);
}

void THullPanelLogic::FocusGained() {
  if (FWindow && !FWindow->IsActive()) FWindow->Activate();
}

void THullPanelLogic::SaveViewSettings(TMavaFileBuffer& Buffer) {
  if (!FWindow) return;
  const THullPanelStoredPlace P =
      StoreWindowPlace(FWindow->WindowState(), FWindow->Bounds(), FWindow->ContainerWidth(), FWindow->ContainerHeight());
  WriteStoredPlace(Buffer, P);
  if (FViewport) FViewport->SaveSettings(Buffer);
}

void THullPanelLogic::LoadViewSettings(TMavaFileBuffer& Buffer) {
  if (!FWindow) return;
  THullPanelStoredPlace P;
  ReadStoredPlace(Buffer, P);
  if (FViewport) FViewport->LoadSettings(Buffer);
  // A short record places nothing: its zeros would maximise the window.
  if (Buffer.ReadError) return;
  std::int32_t State = HpWindowNormal;
  THullPanelBounds B;
  RestoreWindowPlace(P, FWindow->ContainerWidth(), FWindow->ContainerHeight(), State, B);
  FWindow->SetBounds(B);
  FWindow->SetWindowState(State);
  UpdateCaption();
}

void THullPanelLogic::RequestExtents(T3DCoordinate& Min, T3DCoordinate& Max) {
  if (!FModel || !FViewport) return;
  const TMavaView View = FViewport->GetView();
  FModel->Extents(View, Min, Max);
  // A body plan shows both sides of the hull.
  if (View == VFront || View == VAft) Min.Y = -Max.Y;
}

void THullPanelLogic::RequestCursorCoordinates(T3DCoordinate& P) {
  if (FModel) P = FModel->PointToDisplay(P);
}

void THullPanelLogic::Redraw() {
  if (FModel && FViewport) FModel->Draw(*FViewport);
}

void THullPanelLogic::MouseDown(THullPanelButton Button, std::int32_t Shift, std::int32_t X, std::int32_t Y) {
  if (!FModel || !FViewport) return;
  if (!(Shift & HpAlt)) {
    AllowPanZoom = !FModel->ViewportMouseDown(*FViewport, Button, Shift, X, Y);
    return;
  }
  // Alt starts a flowline at the hull point under the mouse, below the water.
  const T3DCoordinate P = FViewport->PointUnderCursor(X, Y);
  if (P.Z >= FModel->DesignDraft()) {
    MessageDlg(Translate("Please select a point below the waterline"), mtWarning, mbOK);
    return;
  }
  T3DCoordinate Near, Far;
  FViewport->PickRay(X, Y, Near, Far);
  FModel->AddFlowline(Near, Far);
}

void THullPanelLogic::MouseMove(std::int32_t Shift, std::int32_t X, std::int32_t Y) {
  if (FModel && FViewport) FModel->ViewportMouseMove(*FViewport, Shift, X, Y);
}

void THullPanelLogic::MouseUp(THullPanelButton Button, std::int32_t Shift, std::int32_t X, std::int32_t Y) {
  if (!FModel || !FViewport) return;
  AllowPanZoom = true;
  FModel->ViewportMouseUp(*FViewport, Button, Shift, X, Y);
}

void THullPanelLogic::KeyDown(std::int32_t Key, std::int32_t Shift) {
  if (FModel && FViewport) FModel->ViewportKeyDown(*FViewport, Key, Shift);
}

void THullPanelLogic::SelectWindow(const TMavaIntPoint& P1, const TMavaIntPoint& P2) {
  if (FModel && FViewport) FModel->SelectInWindow(*FViewport, P1, P2);
}

void THullPanelLogic::Print() {
  if (FModel && FViewport) FModel->PrintViewport(*FViewport, FModel->ApplicationTitle() + " - " + ViewName());
}

void THullPanelLogic::SaveImage() {
  if (FModel && FViewport) FModel->ExportImage(*FViewport);
}

void THullPanelLogic::XAxisValues(std::vector<double>& Values) {
  if (FModel) Values = HullPanelAxisValues(FModel->PlaneDs(HpStations), false);
}

void THullPanelLogic::YAxisValues(std::vector<double>& Values) {
  if (!FModel) return;
  const bool Mirrored = FModel->ShowsBothSides() || (FViewport && FViewport->GetView() == VFront);
  Values = HullPanelAxisValues(FModel->PlaneDs(HpButtocks), Mirrored);
}

void THullPanelLogic::ZAxisValues(std::vector<double>& Values) {
  if (FModel) Values = HullPanelAxisValues(FModel->PlaneDs(HpWaterlines), false);
}
