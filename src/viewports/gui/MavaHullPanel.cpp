/*
 * Connects an OpenGL viewport, its container window and the panel logic. The viewport's events run
 * through lambdas into FLogic, and the logic answers through two thin adapters, one forwarding to
 * the viewport, the other to the MDI child. SetViewport is the place where handlers, layout cell,
 * scroll bars and adapter are attached or taken away, so a change of viewport must go through it.
 * CreateHullPanel assembles a complete panel in a child window and ties the viewport's update
 * bracket to the child's locks.
 */
#include "viewports/gui/MavaHullPanel.h"

#include <QGridLayout>

#include "foundation/MavaFileBuffer.h"
#include "platform/MavaShiftState.h"
#include "viewports/MavaMDILayout.h"
#include "viewports/gui/MavaMDIFrame.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// The panel logic's shift bits are the viewport's, so they pass through unchanged.
static_assert(HpShift == int(SsShift) && HpAlt == int(SsAlt) && HpCtrl == int(SsCtrl) && HpLeft == int(SsLeft) &&
              HpRight == int(SsRight) && HpMiddle == int(SsMiddle));
// WindowState() returns the child's value unmapped, so the two sets of constants must stay equal.
static_assert(HpWindowNormal == MavaMDILayout::WsNormal && HpWindowMinimized == MavaMDILayout::WsMinimised &&
              HpWindowMaximized == MavaMDILayout::WsMaximised);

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
IMavaOpenGLModelViewport* THullPanelViewportAdapter::OpenGL() { return &V; }
bool THullPanelViewportAdapter::SaveAsImage(std::string& FileName) { return V.SaveImage(FileName, true); }

std::string THullPanelMDIWindow::Caption() const { return C.Caption(); }
void THullPanelMDIWindow::SetCaption(const std::string& Caption) { C.SetCaption(Caption); }
std::int32_t THullPanelMDIWindow::WindowState() const { return C.WindowState(); }
// A value that is neither maximised nor minimised gives a normal window.
void THullPanelMDIWindow::SetWindowState(std::int32_t State) {
  C.SetWindowState(State == HpWindowMaximized   ? MavaMDILayout::WsMaximised
                   : State == HpWindowMinimized ? MavaMDILayout::WsMinimised
                                                : MavaMDILayout::WsNormal);
}
// While the child is maximised or minimised, its geometry is not the one it returns to, so
// NormalBounds is reported, unless that was never set.
THullPanelBounds THullPanelMDIWindow::Bounds() const {
  const QRect R = C.WindowState() == MavaMDILayout::WsNormal || !C.NormalBounds.isValid() ? C.geometry() : C.NormalBounds;
  return {R.x(), R.y(), R.width(), R.height()};
}
// For a maximised or minimised window the bounds are just stored and take effect when it becomes
// normal again; a normal one moves at once.
void THullPanelMDIWindow::SetBounds(const THullPanelBounds& B) {
  const QRect R(B.Left, B.Top, B.Width, B.Height);
  C.NormalBounds = R;
  if (C.WindowState() == MavaMDILayout::WsNormal) C.setGeometry(R);
}
// A child that has left its container, as after Close, reports a size of 0.
std::int32_t THullPanelMDIWindow::ContainerWidth() const { return C.Frame() ? C.Frame()->width() : 0; }
std::int32_t THullPanelMDIWindow::ContainerHeight() const { return C.Frame() ? C.Frame()->height() : 0; }
bool THullPanelMDIWindow::IsActive() const { return C.IsActive(); }
void THullPanelMDIWindow::Activate() { C.Activate(); }

namespace {

// Anything other than right or middle counts as left.
THullPanelButton ButtonOf(std::int32_t Button) {
  return Button == SsRight ? HbRight : (Button == SsMiddle ? HbMiddle : HbLeft);
}

}  // namespace

namespace {

// Both bars cover -180 to 180 and start at 20; with a page step of 0 a paging action leaves the
// value as it is.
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
  // Cell (0, 0) stays free for the viewport, which SetViewport puts there; the corner below the
  // vertical bar stays empty.
  Grid->addWidget(FScrollBar2, 0, 1);
  Grid->addWidget(FScrollBar1, 1, 0);
}

// A viewport that is a child widget is destroyed in the QWidget base destructor, after FLogic has
// gone, so its handlers must be cleared here as well.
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
    FViewport->OnMouseDown = nullptr;
    FViewport->OnMouseMove = nullptr;
    FViewport->OnMouseUp = nullptr;
    FViewport->OnKeyDown = nullptr;
    FViewport->OnSelectWindowEvent = nullptr;
    FViewport->OnAllowPanOrZoomRequest = nullptr;
    FViewport->OnRequestCursorCoordinates = nullptr;
    FViewport->OnPrint = nullptr;
    FViewport->OnSaveImage = nullptr;
    if (layout()) layout()->removeWidget(FViewport);
    // The logic holds a plain pointer to the adapter, so it lets go before the adapter is
    // destroyed.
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
  V->OnMouseDown = [this](TMavaOpenGLViewport&, std::int32_t Button, TMavaShiftState Shift, std::int32_t X,
                          std::int32_t Y) { FLogic.MouseDown(ButtonOf(Button), Shift, X, Y); };
  V->OnMouseMove = [this](TMavaOpenGLViewport&, TMavaShiftState Shift, std::int32_t X, std::int32_t Y) {
    FLogic.MouseMove(Shift, X, Y);
  };
  V->OnMouseUp = [this](TMavaOpenGLViewport&, std::int32_t Button, TMavaShiftState Shift, std::int32_t X,
                        std::int32_t Y) { FLogic.MouseUp(ButtonOf(Button), Shift, X, Y); };
  V->OnKeyDown = [this](TMavaOpenGLViewport&, std::uint16_t& Key, TMavaShiftState Shift) { FLogic.KeyDown(Key, Shift); };
  V->OnSelectWindowEvent = [this](TMavaOpenGLViewport&, const TMavaIntPoint& P1, const TMavaIntPoint& P2) {
    FLogic.SelectWindow(P1, P2);
  };
  V->OnAllowPanOrZoomRequest = [this](bool& Allow) { Allow = FLogic.AllowPanOrZoom(); };
  V->OnRequestCursorCoordinates = [this](const TMavaIntPoint&, T3DCoordinate& P, bool&) {
    FLogic.RequestCursorCoordinates(P);
  };
  V->OnPrint = [this](TMavaOpenGLViewport&) { FLogic.Print(); };
  V->OnSaveImage = [this](TMavaOpenGLViewport&) { FLogic.SaveImage(); };
  // Comes last, so that the layout, scroll bars and handlers are in place for whatever the logic
  // does with the viewport on receiving it.
  FLogic.SetViewport(FAdapter.get());
}

// The window and the model are set before the viewport, so that the logic has both when
// SetViewport hands it the adapter. SetContent makes the panel a child widget of Child, which then
// owns it, and the panel in turn owns the new viewport.
THullPanel* CreateHullPanel(TMavaMDIChild& Child, IMavaHullPanelModel* Model) {
  auto* Panel = new THullPanel;
  Panel->FOwnWindow = std::make_unique<THullPanelMDIWindow>(Child);
  Panel->SetWindow(Panel->FOwnWindow.get());
  Child.SetContent(Panel);
  Panel->SetModel(Model);
  Panel->SetViewport(new TMavaOpenGLViewport(Panel));
  // The child can outlive the panel, for instance when SetContent replaces it; the guard then
  // reads null and the handlers do nothing.
  QPointer<THullPanel> Guard(Panel);
  Child.OnLock = [Guard](TMavaMDIChild&) {
    if (Guard) Guard->WindowBeginUpdate();
  };
  Child.OnUnlock = [Guard](TMavaMDIChild&) {
    if (Guard) Guard->WindowEndUpdate();
  };
  return Panel;
}

// Lock calls OnLock at every level, not just the first, so these BeginUpdate calls nest and each
// needs its EndUpdate.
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
