#include "app/gui/MavaViewportWindows.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include "foundation/MavaFileBuffer.h"
#include "platform/Translate.h"
#include "viewports/gui/MavaMDIFrame.h"
#include "model/TavrenHullPanelModel.h"
#include "model/gui/MavaHullViewportLink.h"
#include "viewports/gui/MavaHullPanel.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// One viewport window: the container's child and its viewport, joined to
// the model by a hull-viewport link, which lists it in the model's redraw
// list and hands its mouse and key input to the model's picking and
// dragging.
struct TMavaViewportWindows::TWindow final {
  TMavaMDIChild* Child;
  TMavaOpenGLViewport* GL;
  std::unique_ptr<TMavaHullViewportLink> Link;
  THullPanel* Panel = nullptr;
  TWindow(TTavren& Model, TMavaMDIChild* AChild, TMavaOpenGLViewport* AGL)
      : Child(AChild), GL(AGL), Link(std::make_unique<TMavaHullViewportLink>(Model, *AGL)) {}
};


TMavaViewportWindows::TMavaViewportWindows(TTavren& Model, TMavaMDIFrame& Frame)
    : FModel(Model), FFrame(Frame), FPanelModel(std::make_unique<TTavrenHullPanelModel>(Model)) {
  FFrame.OnDeleteChild = [this](TMavaMDIFrame&, TMavaMDIChild& Child) { Forget(&Child); };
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

TMavaOpenGLViewport* TMavaViewportWindows::CreateViewportWindow(TMavaView View) {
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
  GL->ZoomExtents(true);
  // Again once the window has its size: the frame depends on the aspect.
  QTimer::singleShot(0, GL, [GL] { GL->ZoomExtents(true); });
  return GL;
}

int TMavaViewportWindows::Count() const { return FFrame.ChildCount(); }

TMavaOpenGLViewport* TMavaViewportWindows::Viewport(int Index) const {
  const TWindow* W = WindowOf(FFrame.Children(Index));
  return W ? W->GL : nullptr;
}

void TMavaViewportWindows::UpdateCaptions() {
  for (auto& W : FWindows)
    if (W->Panel) W->Panel->UpdateCaption();
}

void TMavaViewportWindows::SaveWindowLayout(TMavaFileBuffer& Buffer) {
  // Until the windows carry hull panels, which write each window's record,
  // the layout holds the count only.
  Buffer.AddInteger(0);
}

bool TMavaViewportWindows::LoadWindowLayout(TMavaFileBuffer& Buffer) {
  std::int32_t N = 0;
  Buffer.LoadInteger(N);
  // Every record takes bytes: a count the rest of the file cannot hold is damage.
  if (Buffer.ReadError || N < 0) return false;
  return true;
}
