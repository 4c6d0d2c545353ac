#include "viewports/gui/MavaHullPanel.h"

#include <QGridLayout>

#include "foundation/MavaFileBuffer.h"
#include "viewports/gui/MavaOpenGLViewport.h"

TMavaView THullPanelViewportAdapter::GetView() const { return V.GetView(); }
void THullPanelViewportAdapter::PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const {
  V.PickRay(X, Y, Near, Far);
}
T3DCoordinate THullPanelViewportAdapter::PointUnderCursor(std::int32_t X, std::int32_t Y) {
  return V.PointUnderCursor(X, Y);
}
void THullPanelViewportAdapter::SetButtonOptions(std::uint32_t Options) { V.SetButtonOptions(Options); }
void THullPanelViewportAdapter::BeginUpdate() { V.BeginUpdate(); }
void THullPanelViewportAdapter::EndUpdate() { V.EndUpdate(); }
void THullPanelViewportAdapter::SaveSettings(TMavaFileBuffer& Buffer) const { V.SaveBinary(Buffer); }
void THullPanelViewportAdapter::LoadSettings(TMavaFileBuffer& Buffer) { V.LoadBinary(Buffer); }
IMavaOpenGLViewport* THullPanelViewportAdapter::OpenGL() { return &V; }

namespace {

QScrollBar* MakeScrollBar(Qt::Orientation Orientation, QWidget* Parent) {
  auto* Bar = new QScrollBar(Orientation, Parent);
  Bar->setRange(-180, 180);
  Bar->setValue(20);
  Bar->setPageStep(0);
  if (Orientation == Qt::Horizontal)
    Bar->setFixedHeight(THullPanel::ScrollBarSize);
  else
    Bar->setFixedWidth(THullPanel::ScrollBarSize);
  return Bar;
}

}  // namespace

THullPanel::THullPanel(QWidget* Parent) : QWidget(Parent) {
  resize(480, 360);
  setFocusPolicy(Qt::StrongFocus);
  FScrollBar1 = MakeScrollBar(Qt::Horizontal, this);
  FScrollBar2 = MakeScrollBar(Qt::Vertical, this);
  auto* Grid = new QGridLayout(this);
  Grid->setContentsMargins(0, 0, 0, 0);
  Grid->setSpacing(0);
  Grid->addWidget(FScrollBar2, 0, 1);
  Grid->addWidget(FScrollBar1, 1, 0);
}

THullPanel::~THullPanel() {
  // The viewport's handlers point at this panel: a viewport that outlives
  // it (owned elsewhere) must not call them.
  if (FViewport) SetViewport(nullptr);
}

void THullPanel::SetViewport(TMavaOpenGLViewport* V) {
  if (V == FViewport.data()) return;
  if (FViewport) {
    // The old viewport may outlive the panel: it drops the panel's handlers.
    FViewport->OnRequestExtents = nullptr;
    FViewport->OnRedraw = nullptr;
    FViewport->OnChangeViewType = nullptr;
    FViewport->OnRequestXAxisValues = nullptr;
    FViewport->OnRequestYAxisValues = nullptr;
    FViewport->OnRequestZAxisValues = nullptr;
    if (layout()) layout()->removeWidget(FViewport);
    FLogic.SetViewport(nullptr);
    FAdapter.reset();
  }
  FViewport = V;
  if (!V) return;
  FAdapter = std::make_unique<THullPanelViewportAdapter>(*V);
  if (auto* Grid = qobject_cast<QGridLayout*>(layout())) Grid->addWidget(V, 0, 0);
  V->SetHorScrollbar(FScrollBar1);
  V->SetVertScrollbar(FScrollBar2);
  V->OnRequestExtents = [this](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    FLogic.RequestExtents(Min, Max);
  };
  V->OnRedraw = [this](TMavaOpenGLViewport&, std::int32_t) { FLogic.Redraw(); };
  V->OnChangeViewType = [this](TMavaOpenGLViewport&) { FLogic.ChangeViewType(); };
  V->OnRequestXAxisValues = [this](TMavaOpenGLViewport&, std::vector<double>& Values) { FLogic.XAxisValues(Values); };
  V->OnRequestYAxisValues = [this](TMavaOpenGLViewport&, std::vector<double>& Values) { FLogic.YAxisValues(Values); };
  V->OnRequestZAxisValues = [this](TMavaOpenGLViewport&, std::vector<double>& Values) { FLogic.ZAxisValues(Values); };
  FLogic.SetViewport(FAdapter.get());
}

void THullPanel::WindowBeginUpdate() {
  if (FViewport) FViewport->BeginUpdate();
}

void THullPanel::WindowEndUpdate() {
  if (FViewport) FViewport->EndUpdate();
}

void THullPanel::focusInEvent(QFocusEvent* Event) {
  QWidget::focusInEvent(Event);
  FLogic.FocusGained();
}
