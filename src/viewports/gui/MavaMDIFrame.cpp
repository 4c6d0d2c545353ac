/*
 * Implements a small multiple-document area: a container whose child windows can be moved,
 * resized, tiled, cascaded, minimised and maximised. FChildren is kept front to back, its first
 * entry being the active child. Changes to several windows are bracketed by BeginUpdate and
 * EndUpdate, which bring the children's lock counts to FUpdateLevel, so that the windows repaint
 * once the last level ends. A title bar drag uses the same bracket: the children are hidden, and
 * the container grabs the mouse, paints their snapshots and forwards mouse events to the title bar
 * that started the drag.
 */
#include "viewports/gui/MavaMDIFrame.h"

#include <algorithm>

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include "platform/ScreenMetrics.h"

using namespace MavaMDILayout;

namespace {

// Conversion goes through width and height, because QRect::right() is the last pixel inside while
// TRect's Right lies just outside.
TRect ToRect(const QRect& R) { return Bounds(R.x(), R.y(), R.width(), R.height()); }
QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, Width(R), Height(R)); }
QColor ToQColor(TColor C) { return QColor(GetRValue(C), GetGValue(C), GetBValue(C)); }

}  // namespace

// --- container ------------------------------------------------------------------

TMavaMDIFrame::TMavaMDIFrame(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  const QPalette p = QApplication::palette();
  MDIBorderColorActive = p.color(QPalette::Active, QPalette::Highlight);
  MDIBorderColorInActive = p.color(QPalette::Inactive, QPalette::Window).darker(115);
  MDIFontColorActive = p.color(QPalette::Active, QPalette::HighlightedText);
  MDIFontColorInActive = p.color(QPalette::Inactive, QPalette::WindowText);
  Random = [](int Bound) { return static_cast<int>(QRandomGenerator::global()->bounded(Bound)); };
  setGeometry(10, 10, 200, 200);
  FSavedClientSize = size();
  // A click into a window's content goes to the content widget and not to the child, so activation
  // also follows the keyboard focus.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) { ActivateFocused(Now); });
}

TMavaMDIFrame::~TMavaMDIFrame() {
  // The children leave the list as they go; destroy them while it exists.
  while (!FChildren.empty()) delete FChildren.back();
}

TMavaMDIChild* TMavaMDIFrame::Children(int Index) const {
  if (Index < 0 || Index >= ChildCount()) return nullptr;
  return FChildren[static_cast<std::size_t>(Index)];
}

// A new window goes to the front, locked as deeply as the container is. The first fills the
// container; later ones get three quarters of it at a random offset below one quarter, so they fit
// inside: in 800 x 600 a child is 600 x 450 with x at most 199 and y at most 149.
TMavaMDIChild* TMavaMDIFrame::CreateChild() {
  TMavaMDIChild* previous = ActiveChild();
  auto* child = new TMavaMDIChild(this);
  while (child->LockCount() < FUpdateLevel) child->Lock();
  const int w = width(), h = height();
  // Random can be replaced or empty, so its result is held to 0..Bound-1, and a container too
  // small to give a range yields 0.
  auto random = [this](int Bound) { return Bound > 0 && Random ? std::clamp(Random(Bound), 0, Bound - 1) : 0; };
  QRect r(0, 0, w, h);
  if (!FChildren.empty()) r = QRect(random(w / 4), random(h / 4), 3 * w / 4, 3 * h / 4);
  child->NormalBounds = r;
  // A maximised front window passes its state on. The fields are set directly, since
  // SetWindowState would overwrite NormalBounds with the present geometry.
  if (previous != nullptr && previous->WindowState() == WsMaximised) {
    child->FWindowState = WsMaximised;
    child->FTitleBar->hide();
    child->ApplyBorder(0);
    child->setGeometry(rect());
  } else {
    child->setGeometry(r);
  }
  FChildren.insert(FChildren.begin(), child);
  child->show();
  child->raise();
  if (OnCreateChild) OnCreateChild(*this, *child);
  if (previous != nullptr) previous->update();
  if (child->LockCount() == 0) child->update();
  return child;
}

void TMavaMDIFrame::RemoveChild(TMavaMDIChild* Child) {
  FChildren.erase(std::remove(FChildren.begin(), FChildren.end(), Child), FChildren.end());
}

void TMavaMDIFrame::MoveToFront(TMavaMDIChild* Child) {
  auto it = std::find(FChildren.begin(), FChildren.end(), Child);
  if (it == FChildren.end() || it == FChildren.begin()) return;
  TMavaMDIChild* old = FChildren.front();
  FChildren.erase(it);
  FChildren.insert(FChildren.begin(), Child);
  old->update();
  old->FTitleBar->update();
}

// Minimised windows are left out. With Flag set, every open update level is ended, including those
// of callers.
void TMavaMDIFrame::Tile(bool Flag) {
  std::vector<TMavaMDIChild*> shown;
  for (TMavaMDIChild* c : FChildren)
    if (c->WindowState() != WsMinimised) shown.push_back(c);
  if (shown.empty()) return;
  const std::vector<TRect> cells = TileRects(static_cast<int>(shown.size()), width(), height());
  const int level = BeginUpdate();
  for (std::size_t k = 0; k < shown.size(); ++k) {
    if (shown[k]->WindowState() != WsNormal) shown[k]->SetWindowState(WsNormal);
    shown[k]->SetBoundsIfDifferent(ToQRect(cells[k]));
    shown[k]->raise();
  }
  EndUpdate(level);
  if (Flag) EndUpdate(0);
}

void TMavaMDIFrame::Cascade(bool Flag) {
  std::vector<TMavaMDIChild*> shown;
  for (TMavaMDIChild* c : FChildren)
    if (c->WindowState() != WsMinimised) shown.push_back(c);
  if (shown.empty()) return;
  const std::vector<TRect> places =
      CascadeRects(static_cast<int>(shown.size()), width(), height(), MDIBorderWidth, MDITitleHeight);
  const int level = BeginUpdate();
  // Runs back to front, so that the front child is raised last and stays on top.
  for (std::size_t k = shown.size(); k-- > 0;) {
    if (shown[k]->WindowState() != WsNormal) shown[k]->SetWindowState(WsNormal);
    shown[k]->SetBoundsIfDifferent(ToQRect(places[k]));
    shown[k]->raise();
  }
  EndUpdate(level);
  if (Flag) EndUpdate(0);
}

void TMavaMDIFrame::ArrangeMinimised() {
  int k = 0;
  for (TMavaMDIChild* c : FChildren) {
    if (c->WindowState() != WsMinimised) continue;
    const QRect r =
        ToQRect(MinimisedRect(k++, width(), height(), ScreenMetrics().Width, MDIBorderWidth, MDITitleHeight));
    if (c->geometry() != r) {
      c->setGeometry(r);
      c->raise();
    }
  }
}

// Returns the level to hand to the matching EndUpdate. From level 0 the first call returns 0 and a
// nested one 1; EndUpdate(1) then keeps the children locked once and EndUpdate(0) frees them.
int TMavaMDIFrame::BeginUpdate() {
  const int previous = FUpdateLevel++;
  for (TMavaMDIChild* c : std::vector<TMavaMDIChild*>(FChildren))
    while (c->LockCount() < FUpdateLevel) c->Lock();
  return previous;
}

void TMavaMDIFrame::EndUpdate(int Level) {
  // Level can lower the count but not raise it: at level 2, EndUpdate(5) stays at 2 and
  // EndUpdate(-1) gives 0.
  FUpdateLevel = std::max(0, std::min(FUpdateLevel, Level));
  for (TMavaMDIChild* c : std::vector<TMavaMDIChild*>(FChildren))
    while (c->LockCount() > FUpdateLevel) c->Unlock();
  if (FUpdateLevel == 0) update();
}

void TMavaMDIFrame::StartDrag() {
  FDragging = true;
  BeginUpdate();  // snapshots every child while dragging is set
  for (TMavaMDIChild* c : FChildren) c->hide();
  // The hidden title bar would get no more mouse moves, so the container takes them and passes
  // them on.
  grabMouse();
  update();
}

void TMavaMDIFrame::EndDrag() {
  if (!FDragging) return;
  releaseMouse();
  // Ends all open levels; Unlock shows each child that StartDrag hid.
  EndUpdate(0);
  FDragging = false;
  update();
}

// Climbs from the focused widget to the child of this container that holds it. A child of another
// container, as in nested ones, is passed over, and a loss of focus (null) changes nothing.
void TMavaMDIFrame::ActivateFocused(QWidget* Now) {
  for (QWidget* w = Now; w != nullptr; w = w->parentWidget()) {
    auto* child = qobject_cast<TMavaMDIChild*>(w);
    if (child != nullptr && child->Frame() == this) {
      if (child != ActiveChild()) child->Activate();
      return;
    }
  }
}

void TMavaMDIFrame::PaintBackground(QPainter& Painter) {
  const QColor base = Color.toRgb();
  const TBackgroundColours colours = BackgroundColours(MakeColor(base.red(), base.green(), base.blue()));
  const int w = width(), h = height();
  QLinearGradient gradient(0, 0, 0, h);
  gradient.setColorAt(0, ToQColor(colours.Light));
  gradient.setColorAt(1, ToQColor(colours.Dark));
  Painter.fillRect(rect(), gradient);
  Painter.setPen(ToQColor(colours.Middle));
  const int step = std::max(1, Scale(5));
  // Draws parallel diagonals from the top right corner towards the bottom left. At 200 x 100 the
  // line for s = 50 runs from (150, 0) to (200, 50), and the one for s = 300 would just touch the
  // bottom left corner, hence the limit w + h.
  for (int s = 0; s < w + h; s += step) Painter.drawLine(w - s, 0, w, s);
}

void TMavaMDIFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBackground(painter);
  if (!FDragging) return;
  // The drag picture: every locked child's snapshot where the child now is,
  // the active child on top.
  for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it) {
    const TMavaMDIChild* c = *it;
    if (c->LockCount() > 0 && !c->Snapshot().isNull()) painter.drawPixmap(c->geometry().topLeft(), c->Snapshot());
  }
}

// Maximised children fill the new area, normal ones are scaled from the saved size to the new one,
// and minimised ones are laid out again. The new size is saved last, as the base for the next
// resize.
void TMavaMDIFrame::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  const QSize old = FSavedClientSize;
  const int level = BeginUpdate();
  for (TMavaMDIChild* c : FChildren) {
    if (c->WindowState() == WsMaximised)
      c->SetBoundsIfDifferent(rect());
    else if (c->WindowState() == WsNormal)
      c->SetBoundsIfDifferent(
          ToQRect(ScaleRect(ToRect(c->geometry()), old.width(), old.height(), width(), height())));
  }
  ArrangeMinimised();
  EndUpdate(level);
  FSavedClientSize = size();
}

void TMavaMDIFrame::mouseMoveEvent(QMouseEvent* Event) {
  if (!FDragging || FDragBar == nullptr) return;
  const QPointF global = Event->globalPosition();
  QMouseEvent forwarded(QEvent::MouseMove, FDragBar->mapFromGlobal(global), global, Event->button(),
                        Event->buttons(), Event->modifiers());
  QApplication::sendEvent(FDragBar, &forwarded);
}

void TMavaMDIFrame::mouseReleaseEvent(QMouseEvent* Event) {
  if (FDragBar != nullptr) {
    const QPointF global = Event->globalPosition();
    QMouseEvent forwarded(QEvent::MouseButtonRelease, FDragBar->mapFromGlobal(global), global, Event->button(),
                          Event->buttons(), Event->modifiers());
    QApplication::sendEvent(FDragBar, &forwarded);
  }
  // After a forwarded release the title bar has already ended the drag, and this call returns at
  // once.
  EndDrag();
}

// --- child --------------------------------------------------------------------------

TMavaMDIChild::TMavaMDIChild(TMavaMDIFrame* Owner) : QWidget(Owner), FFrame(Owner) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  // The container places its children; the layout never overrides it.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  FTitleBar = new TMavaMDITitleBar(this);
  FTitleBar->setFixedHeight(Scale(FFrame != nullptr ? FFrame->MDITitleHeight : 10));
  layout->addWidget(FTitleBar);
  layout->addStretch(1);
  // The margins leave a strip uncovered by title bar and content, where the child paints its
  // border and receives the presses that resize it.
  ApplyBorder(BorderWidth());
}

TMavaMDIChild::~TMavaMDIChild() {
  if (FFrame != nullptr) FFrame->RemoveChild(this);
}

// Takes over Content and deletes the previous one, so Content must not be the widget already held.
// Null leaves an empty window.
void TMavaMDIChild::SetContent(QWidget* Content) {
  auto* box = static_cast<QVBoxLayout*>(layout());
  if (FContent != nullptr) delete FContent.data();
  // Drop the stretch that holds the place of a missing content.
  while (box->count() > 1) delete box->takeAt(1);
  FContent = Content;
  if (Content != nullptr) {
    Content->setParent(this);
    box->addWidget(Content, 1);
    Content->show();
  } else {
    box->addStretch(1);
  }
}

int TMavaMDIChild::BorderWidth() const {
  if (FWindowState == WsMaximised) return 0;
  return Scale(FFrame != nullptr ? FFrame->MDIBorderWidth : 6);
}

void TMavaMDIChild::ApplyBorder(int Border) {
  if (QLayout* l = layout()) l->setContentsMargins(Border, Border, Border, Border);
}

void TMavaMDIChild::SetBoundsIfDifferent(const QRect& R) {
  if (geometry() != R) setGeometry(R);
}

bool TMavaMDIChild::IsActive() const { return FFrame != nullptr && FFrame->ActiveChild() == this; }

QColor TMavaMDIChild::BorderColor() const {
  if (FFrame == nullptr) return QColor(200, 200, 200);
  return IsActive() ? FFrame->MDIBorderColorActive : FFrame->MDIBorderColorInActive;
}

QColor TMavaMDIChild::FontColor() const {
  if (FFrame == nullptr) return Qt::black;
  return IsActive() ? FFrame->MDIFontColorActive : FFrame->MDIFontColorInActive;
}

void TMavaMDIChild::Activate() {
  if (FFrame == nullptr) return;
  const auto& list = FFrame->FChildren;
  // Close takes the child off the list before it has finished; from then on the child can't be
  // activated.
  if (std::find(list.begin(), list.end(), this) == list.end()) return;
  if (isHidden() && !FFrame->Dragging()) show();
  FFrame->MoveToFront(this);
  raise();
  update();
  FTitleBar->update();
}

// OnDeleteChild runs while the child is still listed and has its container. If the closing window
// was active, the next one comes to the front and takes over its state, unless that was minimised.
// A sole remaining window is made normal and fills the container. All of it lies inside one update
// bracket.
void TMavaMDIChild::Close() {
  if (FFrame == nullptr || FClosing) return;
  // Stops a second Close from a handler and keeps Unlock from showing the window again.
  FClosing = true;
  TMavaMDIFrame* frame = FFrame;
  const int level = frame->BeginUpdate();
  if (frame->OnDeleteChild) frame->OnDeleteChild(*frame, *this);
  const bool wasActive = frame->ActiveChild() == this;
  frame->RemoveChild(this);
  if (wasActive && frame->ChildCount() > 0) {
    TMavaMDIChild* next = frame->ActiveChild();
    next->Activate();
    if (FWindowState != WsMinimised && next->WindowState() != FWindowState) next->SetWindowState(FWindowState);
  }
  if (frame->ChildCount() == 1) {
    TMavaMDIChild* only = frame->ActiveChild();
    if (only->WindowState() != WsNormal) only->SetWindowState(WsNormal);
    only->setGeometry(frame->rect());
  }
  FFrame = nullptr;
  hide();
  setParent(nullptr);
  // Close can be called from the title bar's own mouse handler, so the deletion waits for the
  // event loop.
  deleteLater();
  frame->EndUpdate(level);
}

// NormalBounds is saved on leaving the normal state and used on returning to it. A window at (10,
// 10) of 600 x 450 that is maximised, minimised and then made normal gets that rectangle back,
// because the steps between do not write it.
void TMavaMDIChild::SetWindowState(TWindowState NewState) {
  const TWindowState old = FWindowState;
  if (old == WsNormal) NormalBounds = geometry();
  // Set before BorderWidth and ArrangeMinimised run, as both read it.
  FWindowState = NewState;
  if (FFrame == nullptr) return;
  QRect target;
  switch (NewState) {
    case WsNormal:
    case WsMinimised:
      FTitleBar->show();
      if (FTitleBar->height() != Scale(FFrame->MDITitleHeight)) FTitleBar->setFixedHeight(Scale(FFrame->MDITitleHeight));
      ApplyBorder(BorderWidth());
      if (NewState == WsMinimised) {
        FFrame->ArrangeMinimised();
        return;
      }
      target = NormalBounds;
      break;
    case WsMaximised:
      FTitleBar->hide();
      ApplyBorder(0);
      target = FFrame->rect();
      break;
  }
  // Asking for the same state again refreshes title bar and margins but does not move the window.
  if (old == NewState) return;
  SetBoundsIfDifferent(target);
  if (old == WsMinimised) FFrame->ArrangeMinimised();
}

void TMavaMDIChild::SetCaption(const std::string& Text) {
  if (Text == FCaption) return;
  FCaption = Text;
  if (FTitleBar->isVisible()) FTitleBar->update();
}

// Locks nest: the first one switches updates off and, during a drag, takes the snapshot, while
// OnLock runs at each level.
void TMavaMDIChild::Lock() {
  if (FLockCount == 0 && parentWidget() != nullptr && FFrame != nullptr && FFrame->Dragging()) FSnapshot = grab();
  ++FLockCount;
  if (FLockCount == 1) setUpdatesEnabled(false);
  if (OnLock) OnLock(*this);
}

void TMavaMDIChild::Unlock() {
  if (FLockCount <= 0) return;
  // Called before the count drops, so the handler still finds the child locked.
  if (OnUnlock) OnUnlock(*this);
  --FLockCount;
  if (FLockCount > 0) return;
  setUpdatesEnabled(true);
  FSnapshot = QPixmap();
  if (isHidden() && !FClosing)
    show();
  else
    update();
}

void TMavaMDIChild::paintEvent(QPaintEvent*) {
  if (FLockCount > 0) return;
  QPainter painter(this);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.setBrush(BorderColor());
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TMavaMDIChild::mousePressEvent(QMouseEvent* Event) {
  Activate();
  FDragStart = Event->globalPosition().toPoint();
  const int b = BorderWidth();
  FResizeZone = FWindowState == WsNormal ? ZoneAt(Event->position().toPoint().x(), Event->position().toPoint().y(),
                                                    width(), height(), b)
                                         : RzNone;
}

void TMavaMDIChild::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  if (Event->buttons() == Qt::NoButton) {
    if (FWindowState != WsNormal) return;
    // Indexed by the zone's value, so the order must follow TResizeZone.
    static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,    Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                             Qt::SizeHorCursor,  Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                             Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor};
    const TResizeZone zone = ZoneAt(p.x(), p.y(), width(), height(), BorderWidth());
    if (zone != RzNone) setCursor(shapes[zone]);
    return;
  }
  if (!(Event->buttons() & Qt::LeftButton) || FResizeZone == RzNone || FFrame == nullptr) return;
  // Global positions are used because dragging the left or top edge moves the widget under the
  // cursor. Each step counts from the one before: going from 100 to 105 and then 107 gives 5 and
  // 2.
  const QPoint global = Event->globalPosition().toPoint();
  const QPoint d = global - FDragStart;
  if (d.isNull()) return;
  setGeometry(ToQRect(ResizeByZone(ToRect(geometry()), FResizeZone, d.x(), d.y())));
  update();
  FFrame->update();
  FDragStart = global;
}

void TMavaMDIChild::mouseReleaseEvent(QMouseEvent*) { FResizeZone = RzNone; }

void TMavaMDIChild::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->position().toPoint().y() <= BorderWidth() && FWindowState != WsMaximised) SetWindowState(WsMaximised);
}

// --- title bar ----------------------------------------------------------------------

TMavaMDITitleBar::TMavaMDITitleBar(TMavaMDIChild* Child) : QWidget(Child), FChild(Child) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TTitleButtons TMavaMDITitleBar::ButtonRects() const { return TitleButtonRects(ToRect(rect())); }

void TMavaMDITitleBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor border = FChild->BorderColor(), font = FChild->FontColor();
  painter.fillRect(rect(), border);
  QFont f = painter.font();
  f.setPixelSize(std::max(1, height()));
  painter.setFont(f);
  painter.setPen(font);
  const TTitleButtons b = ButtonRects();
  const QRect textArea(0, 0, std::max(0, b.Minimise.Left), height());
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(QString::fromStdString(FChild->Caption()), Qt::ElideRight,
                                                    textArea.width()));
  const int inset = Scale(3);
  auto frameButton = [&](const TRect& R) {
    painter.setPen(QPen(font, 1));
    painter.setBrush(border);
    const QRect q = ToQRect(R);
    painter.drawRect(q.adjusted(0, 0, -1, -1));
    return q.adjusted(inset, inset, -inset, -inset);
  };
  QRect in = frameButton(b.Minimise);
  // QRect's bottom() is the last row inside, so 1 is added; an inner height of 12 gives a bar of 4
  // rows at the bottom.
  const int bottom = in.bottom() + 1;
  painter.fillRect(QRect(QPoint(in.left(), bottom - in.height() / 3), QPoint(in.right(), bottom - 1)), font);
  in = frameButton(b.Maximise);
  painter.fillRect(in, font);
  in = frameButton(b.Close);
  // The width grows in whole steps: 1 at 96 and 144 pixels per inch, 2 at 192.
  const int penWidth = ScreenMetrics().PixelsPerInch > 96 ? ScreenMetrics().PixelsPerInch / 96 : 1;
  painter.setPen(QPen(font, penWidth));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawLine(in.topLeft(), in.bottomRight());
  painter.drawLine(in.bottomLeft(), in.topRight());
}

namespace {
bool Inside(const TRect& R, const QPoint& P) {
  return P.x() >= R.Left && P.x() < R.Right && P.y() >= R.Top && P.y() < R.Bottom;
}
}  // namespace

// A press on a button clears FPressed before acting, so moving on from there does not drag the
// window.
void TMavaMDITitleBar::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  FChild->Activate();
  FDragStart = Event->globalPosition().toPoint();
  FPressed = true;
  FMoving = false;
  const QPoint p = Event->position().toPoint();
  const TTitleButtons b = ButtonRects();
  if (Inside(b.Close, p)) {
    FPressed = false;
    FChild->Close();
  } else if (Inside(b.Minimise, p)) {
    FPressed = false;
    FChild->SetWindowState(WsMinimised);
  } else if (Inside(b.Maximise, p)) {
    FPressed = false;
    FChild->SetWindowState(FChild->WindowState() == WsMinimised ? WsNormal : WsMaximised);
  }
}

void TMavaMDITitleBar::mouseMoveEvent(QMouseEvent* Event) {
  if (!FPressed || !(Event->buttons() & Qt::LeftButton)) return;
  TMavaMDIFrame* frame = FChild->Frame();
  if (frame == nullptr) return;
  const QPoint global = Event->globalPosition().toPoint();
  // FDragStart stays at the press point until the drag begins, so the threshold measures the whole
  // distance and the first step makes it up.
  const QPoint d = global - FDragStart;
  // Small jitters of a click do not move the window; once moving, every
  // pixel counts.
  if (!FMoving && !TitleDragStarts(d.x(), d.y())) return;
  if (!FMoving) {
    const TTitleButtons b = ButtonRects();
    const QPoint p = Event->position().toPoint();
    if (Inside(b.Close, p) || Inside(b.Minimise, p) || Inside(b.Maximise, p)) return;
    FMoving = true;
    if (!frame->Dragging()) {
      frame->FDragBar = this;
      frame->StartDrag();
    }
  }
  FChild->move(FChild->pos() + d);
  frame->update();
  FDragStart = global;
}

// Reached directly after a plain click and forwarded by the container after a drag. Without a drag
// EndDrag returns at once, and after Close there is no container to tell.
void TMavaMDITitleBar::mouseReleaseEvent(QMouseEvent*) {
  FPressed = false;
  FMoving = false;
  if (TMavaMDIFrame* frame = FChild->Frame()) {
    frame->FDragBar = nullptr;
    frame->EndDrag();
  }
}

void TMavaMDITitleBar::mouseDoubleClickEvent(QMouseEvent*) {
  if (FChild->WindowState() != WsMaximised) FChild->SetWindowState(WsMaximised);
}
