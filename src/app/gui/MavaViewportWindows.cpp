#include "app/gui/MavaViewportWindows.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include "foundation/MavaFileBuffer.h"
#include "platform/Translate.h"
#include "viewports/gui/MavaMDIFrame.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenHullPanelModel.h"
#include "model/TavrenUnit.h"
#include "model/gui/MavaHullViewportLink.h"
#include "viewports/gui/MavaHullPanel.h"
#include "viewports/MavaWindowLayout.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaViewportPrint.h"

// One viewport window: the container's child and its viewport, joined to
// the model by a hull-viewport link, which lists it in the model's redraw
// list and hands its mouse and key input to the model's picking and
// dragging.
struct TMavaViewportWindows::TWindow final {
  TMavaMDIChild* Child;
  TMavaOpenGLViewport* GL;
  std::unique_ptr<TMavaHullViewportLink> Link;
  THullPanel* Panel = nullptr;
  // A new window fits its camera to the model once it is laid out, unless a
  // stored layout has given it a camera meanwhile.
  std::shared_ptr<bool> FitPending = std::make_shared<bool>(false);
  TWindow(TTavren& Model, TMavaMDIChild* AChild, TMavaOpenGLViewport* AGL)
      : Child(AChild), GL(AGL), Link(std::make_unique<TMavaHullViewportLink>(Model, *AGL)) {}
};


TMavaViewportWindows::TMavaViewportWindows(TTavren& Model, TMavaMDIFrame& Frame)
    : FModel(Model), FFrame(Frame), FPanelModel(std::make_unique<TTavrenHullPanelModel>(Model)) {
  FFrame.OnDeleteChild = [this](TMavaMDIFrame&, TMavaMDIChild& Child) { Forget(&Child); };
  // The print button of a viewport window (and the Print command) prints its view.
  FPanelModel->OnPrintViewport = [this](IMavaHullPanelViewport& Viewport, const std::string& Title) {
    if (auto* A = dynamic_cast<THullPanelViewportAdapter*>(&Viewport))
      PrintViewportWithDialog(A->Viewport(), Title, FModel.ProjectUnits->MetresPerModelLength(), &A->Viewport());
  };
}

TMavaViewportWindows::~TMavaViewportWindows() {
  FFrame.OnDeleteChild = nullptr;
  // The links leave the model's redraw list as the windows go; the panels,
  // which the container deletes later, let go of the panel model first.
  for (auto& W : FWindows)
    if (W->Panel) W->Panel->SetModel(nullptr);
  FWindows.clear();
}

TMavaViewportWindows::TWindow* TMavaViewportWindows::WindowOf(const TMavaMDIChild* Child) const {
  for (const auto& W : FWindows)
    if (W->Child == Child) return W.get();
  return nullptr;
}

void TMavaViewportWindows::Forget(TMavaMDIChild* Child) {
  const auto It = std::find_if(FWindows.begin(), FWindows.end(), [&](const auto& W) { return W->Child == Child; });
  if (It == FWindows.end()) return;
  FWindows.erase(It);
}

TMavaViewportWindows::TWindow* TMavaViewportWindows::NewWindow(TMavaView View) {
  TMavaMDIChild* Child = FFrame.CreateChild();
  // The hull panel frames the viewport with the camera's scroll bars, titles
  // the window after its view and draws the model through the panel model.
  THullPanel* Panel = CreateHullPanel(*Child, FPanelModel.get());
  TMavaOpenGLViewport* GL = Panel->Viewport();
  GL->SetView(View);
  FWindows.push_back(std::make_unique<TWindow>(FModel, Child, GL));
  FWindows.back()->Panel = Panel;
  Panel->UpdateCaption();
  Child->show();
  return FWindows.back().get();
}

TMavaOpenGLViewport* TMavaViewportWindows::CreateViewportWindow(TMavaView View) {
  TWindow* W = NewWindow(View);
  TMavaOpenGLViewport* GL = W->GL;
  GL->ZoomExtents(true);
  // Again once the window has its size: the frame depends on the aspect.
  *W->FitPending = true;
  QTimer::singleShot(0, GL, [GL, Pending = W->FitPending] {
    if (!*Pending) return;
    *Pending = false;
    GL->ZoomExtents(true);
  });
  return GL;
}

void TMavaViewportWindows::CreateDefaultWindows() {
  // Made back to front: each new window goes in front of the others.
  static constexpr TMavaView Views[] = {VPerspective, VTop, VFront, VRight};
  const int Level = FFrame.BeginUpdate();
  while (FFrame.ChildCount() > 0) FFrame.Children(FFrame.ChildCount() - 1)->Close();
  for (TMavaView View : Views) CreateViewportWindow(View);
  FFrame.Tile(false);
  FFrame.EndUpdate(Level);
  if (FFrame.ChildCount() > 0) FFrame.Children(0)->Activate();
}

int TMavaViewportWindows::Count() const { return FFrame.ChildCount(); }

bool TMavaViewportWindows::FitPending() const {
  return std::any_of(FWindows.begin(), FWindows.end(), [](const auto& W) { return *W->FitPending; });
}

TMavaOpenGLViewport* TMavaViewportWindows::Viewport(int Index) const {
  const TWindow* W = WindowOf(FFrame.Children(Index));
  return W ? W->GL : nullptr;
}

void TMavaViewportWindows::UpdateCaptions() {
  for (auto& W : FWindows)
    if (W->Panel) W->Panel->UpdateCaption();
}

void TMavaViewportWindows::SaveWindowLayout(TMavaFileBuffer& Buffer) {
  // Only windows with a panel write a record, so the count counts those.
  std::vector<THullPanel*> Panels;
  const int N = FFrame.ChildCount();
  for (int k = 0; k < N; ++k) {
    const TWindow* W = WindowOf(FFrame.Children(WindowLayoutPosition(k, N)));
    if (W && W->Panel) Panels.push_back(W->Panel);
  }
  Buffer.AddInteger(static_cast<std::int32_t>(Panels.size()));
  for (THullPanel* P : Panels) P->SaveViewSettings(Buffer);
}

bool TMavaViewportWindows::LoadWindowLayout(TMavaFileBuffer& Buffer) {
  const std::int64_t Start = Buffer.Position();
  // The whole record is read and checked first: a damaged one changes no window.
  std::vector<TMavaWindowLayoutRecord> Records;
  if (!ReadWindowLayout(Buffer, Records)) {
    FLayoutRead = TLayoutRead::Damaged;
    return false;
  }
  const int N = static_cast<int>(Records.size());
  if (N == 0) return true;
  const std::int64_t End = Buffer.Position();
  const int Level = FFrame.BeginUpdate();
  while (FFrame.ChildCount() > N) FFrame.Children(FFrame.ChildCount() - 1)->Close();
  while (FFrame.ChildCount() < N) NewWindow(VPerspective);
  // Each window's panel reads its own record, back at the position the
  // record was written from.
  Buffer.Seek(Start + 4);
  bool AnyMaximised = false;
  for (int k = 0; k < N; ++k) {
    TMavaMDIChild* Child = FFrame.Children(WindowLayoutPosition(k, N));
    TWindow* W = WindowOf(Child);
    if (W && W->Panel) {
      *W->FitPending = false;
      W->Panel->LoadViewSettings(Buffer);
    } else {
      TMavaWindowLayoutRecord Skipped;
      ReadStoredPlace(Buffer, Skipped.Place);
      Skipped.Settings.LoadBinary(Buffer);
    }
    AnyMaximised = AnyMaximised || (Child && Child->WindowState() == MavaMDILayout::WsMaximised);
  }
  Buffer.Seek(End);
  // Viewport windows are maximised together or not at all.
  if (AnyMaximised)
    for (int k = 0; k < N; ++k) FFrame.Children(k)->SetWindowState(MavaMDILayout::WsMaximised);
  // Back to front, so that the stacking follows the container's order.
  for (int k = N - 1; k >= 0; --k) FFrame.Children(k)->raise();
  if (N > 1) FFrame.Children(0)->Activate();
  FFrame.EndUpdate(Level);
  FLayoutRead = TLayoutRead::Restored;
  return true;
}

TMavaViewportWindows::TLayoutRead TMavaViewportWindows::TakeLayoutRead() {
  const TLayoutRead Read = FLayoutRead;
  FLayoutRead = TLayoutRead::None;
  return Read;
}

void TMavaViewportWindows::PrintActive() {
  if (TWindow* W = WindowOf(FFrame.ActiveChild()))
    if (W->Panel) W->Panel->Logic().Print();
}
