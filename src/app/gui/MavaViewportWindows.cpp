#include "app/gui/MavaViewportWindows.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include "foundation/MavaFileBuffer.h"
#include "platform/Translate.h"
#include "viewports/gui/MavaMDIFrame.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// One viewport window: the container's child and its viewport, as the
// model's redraw list sees it.
struct TMavaViewportWindows::TWindow final : public IMavaModelViewport {
  TMavaMDIChild* Child;
  TMavaOpenGLViewport* GL;
  TWindow(TMavaMDIChild* AChild, TMavaOpenGLViewport* AGL) : Child(AChild), GL(AGL) {}
  void Invalidate() override { GL->Invalidate(); }
  void ZoomExtents(bool ResetZoom) override { GL->ZoomExtents(ResetZoom); }
};

namespace {

std::string ViewCaption(TMavaView View) {
  switch (View) {
    case VPerspective: return Translate("Perspective");
    case VLeft: return Translate("Profile");
    case VRight: return Translate("Profile");
    case VFront: return Translate("Body plan");
    case VAft: return Translate("Body plan");
    case VTop: return Translate("Plan view");
    case VBottom: return Translate("Plan view");
  }
  return {};
}

}  // namespace

TMavaViewportWindows::TMavaViewportWindows(TTavren& Model, TMavaMDIFrame& Frame) : FModel(Model), FFrame(Frame) {
  FFrame.OnDeleteChild = [this](TMavaMDIFrame&, TMavaMDIChild& Child) { Forget(&Child); };
}

TMavaViewportWindows::~TMavaViewportWindows() {
  FFrame.OnDeleteChild = nullptr;
  for (auto& W : FWindows) FModel.RemoveViewport(W.get());
}

TMavaViewportWindows::TWindow* TMavaViewportWindows::WindowOf(const TMavaMDIChild* Child) const {
  for (const auto& W : FWindows)
    if (W->Child == Child) return W.get();
  return nullptr;
}

void TMavaViewportWindows::Forget(TMavaMDIChild* Child) {
  const auto It = std::find_if(FWindows.begin(), FWindows.end(), [&](const auto& W) { return W->Child == Child; });
  if (It == FWindows.end()) return;
  FModel.RemoveViewport(It->get());
  FWindows.erase(It);
}

TMavaOpenGLViewport* TMavaViewportWindows::CreateViewportWindow(TMavaView View) {
  TMavaMDIChild* Child = FFrame.CreateChild();
  auto* GL = new TMavaOpenGLViewport;
  Child->SetContent(GL);
  GL->SetView(View);
  TTavren& M = FModel;
  GL->OnRedraw = [&M](TMavaOpenGLViewport& Sender, std::int32_t) { M.Draw(Sender); };
  GL->OnRequestExtents = [&M](TMavaOpenGLViewport& Sender, T3DCoordinate& Min, T3DCoordinate& Max) {
    M.Extents(Min, Max, Sender.GetView());
  };
  GL->OnChangeViewType = [Child](TMavaOpenGLViewport& Sender) { Child->SetCaption(ViewCaption(Sender.GetView())); };
  auto W = std::make_unique<TWindow>(Child, GL);
  FModel.AddViewport(W.get());
  FWindows.push_back(std::move(W));
  Child->SetCaption(ViewCaption(View));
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
  for (auto& W : FWindows) W->Child->SetCaption(ViewCaption(W->GL->GetView()));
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
