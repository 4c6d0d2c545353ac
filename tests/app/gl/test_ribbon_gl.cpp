// The main window's ribbon on a real X server with real events: a click on
// a button runs its command, a disabled command's button ignores it, a
// toggle shows its command's state, hovering paints the hot colours and
// shows a hint that a move of more than 5 pixels hides, and the keyboard
// road F10, arrows, Enter runs a command, Alt+Down drops a menu down and
// Escape gives the focus back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "app/gui/MavaViewportWindows.h"
#include "model/gui/MavaControlPointForm.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "support/ShownMainForm.h"
#include "support/TempXdgHome.h"
#include "ui/RibbonBuilder.h"
#include "ui/gui/Ribbon.h"
#include "ui/gui/RibbonPaneView.h"
#include "model/MavaEdit.h"
#include "support/TestFolders.h"

Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

const testing::Environment* const RgApp =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<TMavaApplication>);

struct TRibbonSession : TShownMainForm {
  TRibbonSession() : TShownMainForm(1200, 700) {}
  TRibbon& R() { return *F->Ribbon(); }
  TRibbonBaseButton* Button(const char* Id) {
    const auto b = RibbonButtonsOf(R().Control(), F->Action(Id));
    return b.empty() ? nullptr : b.front();
  }
  // Shows the button's tab and gives the button's middle in the widget.
  QPoint Show(TRibbonBaseButton* B) {
    R().Control().SetActiveTab(RibbonTabOf(R().Control(), B));
    R().repaint();
    return R().ItemRect(B).center();
  }
  void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
    QMouseEvent e(Type, QPointF(At), QPointF(R().mapToGlobal(At)), Button, Buttons, Qt::NoModifier);
    QApplication::sendEvent(&R(), &e);
    QCoreApplication::processEvents();
  }
  void Click(QPoint At) {
    Mouse(QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  }
  // A pixel of the ribbon's picture: at a logical point, or at a point in
  // the device pixels the ribbon paints in.
  QColor Pixel(QPoint At) {
    const qreal r = R().devicePixelRatioF();
    return DevicePixel(QPoint(qFloor(At.x() * r), qFloor(At.y() * r)));
  }
  QColor DevicePixel(QPoint At) {
    R().repaint();
    return R().grab().toImage().pixelColor(At);
  }
  void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : F.get();
    if (!qt_sendShortcutOverrideEvent(target, 0, K, M, QString(), false, 1)) {
      QKeyEvent down(QEvent::KeyPress, K, M);
      QApplication::sendEvent(target, &down);
      QKeyEvent up(QEvent::KeyRelease, K, M);
      QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : F.get(), &up);
    }
    QCoreApplication::processEvents();
  }
};

}  // namespace

TEST(RibbonGL, ClicksRunCommandsDisabledOnesIgnoreThemTogglesShowTheirState) {
  TRibbonSession S;
  const int Before = S.F->Windows().Count();
  TRibbonBaseButton* New3D = S.Button("window.new3d");
  ASSERT_NE(New3D, nullptr);
  S.Click(S.Show(New3D));
  EXPECT_TRUE(WaitFor([&] { return S.F->Windows().Count() == Before + 1; })) << "no new viewport window";

  // Nothing selected: Deselect all is disabled, and its button ignores a click.
  TRibbonBaseButton* Deselect = S.Button("edit.deselectall");
  ASSERT_NE(Deselect, nullptr);
  S.F->UpdateMenu();
  ASSERT_FALSE(S.F->Action("edit.deselectall")->isEnabled());
  EXPECT_FALSE(Deselect->Enabled());
  int Triggered = 0;
  QObject::connect(S.F->Action("edit.deselectall"), &QAction::triggered, [&] { ++Triggered; });
  S.Click(S.Show(Deselect));
  EXPECT_EQ(Triggered, 0);

  // The control-point window's button shows whether the window is open.
  TRibbonBaseButton* Points = S.Button("view.controlpoint");
  ASSERT_NE(Points, nullptr);
  const QPoint At = S.Show(Points);
  S.Mouse(QEvent::MouseMove, QPoint(2, S.R().height() - 3), Qt::NoButton, Qt::NoButton);
  const QColor Unchecked = S.Pixel(At);
  S.Click(At);
  S.F->UpdateMenu();
  EXPECT_TRUE(S.F->Action("view.controlpoint")->isChecked());
  EXPECT_TRUE(Points->Checked());
  S.Mouse(QEvent::MouseMove, QPoint(2, S.R().height() - 3), Qt::NoButton, Qt::NoButton);
  EXPECT_NE(S.Pixel(At), Unchecked) << "the checked button looks unchecked";
  S.Click(At);
  S.F->UpdateMenu();
  EXPECT_FALSE(Points->Checked());
}

TEST(RibbonGL, HoverPaintsTheHotColoursAndShowsAHintThatAMoveHides) {
  TRibbonSession S;
  TRibbonBaseButton* Open = S.Button("file.open");
  ASSERT_NE(Open, nullptr);
  const QPoint At = S.Show(Open);
  const qreal r = S.R().devicePixelRatioF();
  const T2DIntRect B = Open->ButtonRect();
  // The frame's middle on the left edge, in device pixels.
  const QPoint Edge(B.Left, (B.Top + B.Bottom) / 2);
  // The hot frame of a split button: the scheme's hot frame colour lifted
  // by its brightness change.
  const TRibbonElementAppearance& E = S.R().Control().Appearance().Element;
  TRibbonElementColors Hot;
  E.GetHotTrackColors(Hot, false, E.HotTrackBrightnessChange);
  EXPECT_NE(S.DevicePixel(Edge), ToQColor(Hot.FrameColor));
  S.Mouse(QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(Open->ButtonState(), TRibbonButtonState::ButtonHot);
  EXPECT_EQ(S.DevicePixel(Edge), ToQColor(Hot.FrameColor)) << "no hot frame under the mouse";

  // The hint: title with the shortcut, the hint as body.
  QHelpEvent Ask(QEvent::ToolTip, At, S.R().mapToGlobal(At));
  QApplication::sendEvent(&S.R(), &Ask);
  TRibbonHintWindow* Hint = S.R().HintWindow();
  ASSERT_TRUE(Hint->isVisible());
  EXPECT_EQ(Hint->HideTimeout(), 4000);
  EXPECT_EQ(QString::fromStdU16String(Hint->Data().Title), "Open... (" + QKeySequence("Ctrl+O").toString(QKeySequence::NativeText) + ")");
  EXPECT_EQ(QString::fromStdU16String(Hint->Data().Body), "Open a model file");
  // Texts are plain: markup in a hint (a name from a file) shows as written.
  S.F->Action("file.open")->setStatusTip("<b>Open</b> &amp; <img src=x>");
  QApplication::sendEvent(&S.R(), &Ask);
  EXPECT_EQ(QString::fromStdU16String(Hint->Data().Body), "<b>Open</b> &amp; <img src=x>");
  EXPECT_TRUE(Hint->findChildren<QWidget*>().isEmpty());  // painted, no label to read markup
  // 5 pixels keep it, 6 hide it (in the ribbon's device pixels).
  S.Mouse(QEvent::MouseMove, At + QPoint(qFloor(5 / r), 0), Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(Hint->isVisible());
  S.Mouse(QEvent::MouseMove, At + QPoint(qCeil(6 / r), 0), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(Hint->isVisible());
  // A pane shows its hint only over its caption bar; the body has none.
  S.Mouse(QEvent::MouseMove, QPoint(S.R().width() - 3, S.R().height() / 2), Qt::NoButton, Qt::NoButton);
  QHelpEvent Empty(QEvent::ToolTip, QPoint(S.R().width() - 3, S.R().height() / 2),
                   S.R().mapToGlobal(QPoint(S.R().width() - 3, S.R().height() / 2)));
  QApplication::sendEvent(&S.R(), &Empty);
  EXPECT_FALSE(Hint->isVisible());
}

TEST(RibbonGL, F10ArrowsAndEnterRunACommandAndEscapeGivesTheFocusBack) {
  TRibbonSession S;
  QWidget* Viewport = S.F->Windows().Viewport(0);
  ASSERT_NE(Viewport, nullptr);
  Viewport->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), Viewport);
  S.R().Control().SetTabIndex(0);
  S.Key(Qt::Key_F10);
  EXPECT_EQ(QApplication::focusWidget(), &S.R());
  EXPECT_EQ(S.R().Control().FocusKind(), TRibbonFocusKind::Tab);
  S.Key(Qt::Key_Right);  // Home -> View
  EXPECT_EQ(S.R().Control().ActiveTab()->objectName(), "TabView");
  S.Key(Qt::Key_Down);
  ASSERT_EQ(S.R().Control().FocusedItem(), S.Button("window.new3d"));
  // The focus frame is drawn in the scheme's colour around the item.
  const T2DIntRect Item = S.R().Control().FocusedItem()->ItemRect();
  EXPECT_EQ(S.DevicePixel(QPoint(Item.Left, (Item.Top + Item.Bottom) / 2)),
            ToQColor(S.R().Control().Appearance().Element.ActiveFrameColor));
  const int Before = S.F->Windows().Count();
  S.Key(Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return S.F->Windows().Count() == Before + 1; })) << "Enter ran no command";
  EXPECT_TRUE(S.R().KeyboardActive());
  S.Key(Qt::Key_Escape);
  EXPECT_FALSE(S.R().KeyboardActive());
  EXPECT_EQ(QApplication::focusWidget(), Viewport);

  // Alt+Down on the open button drops its recent files down.
  QTemporaryDir Dir;
  const QString Recent = Dir.filePath("wigley_hull.ovm");
  ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/wigley_hull.ovm", Recent));
  S.F->Model().Edit->AddToRecentFiles(Recent.toStdString());
  S.F->RebuildRecentFileMenu();
  S.R().Control().SetTabIndex(0);
  S.Key(Qt::Key_F10);
  S.Key(Qt::Key_Down);
  ASSERT_EQ(S.R().Control().FocusedItem(), S.Button("file.open"));
  QWidget* Dropped = nullptr;
  {
    QObject Watch;
    WhenReady(&Watch, [] { return QApplication::activePopupWidget() != nullptr; }, [&] {
      Dropped = QApplication::activePopupWidget();
      Dropped->close();
    });
    S.Key(Qt::Key_Down, Qt::AltModifier);
  }
  EXPECT_EQ(Dropped, S.F->RecentFilesDropdown()->Menu()) << "Alt+Down opened no drop-down";
  EXPECT_TRUE(S.R().KeyboardActive());
  S.Key(Qt::Key_Escape);

  // With the menu bar hidden, Alt alone hands the keyboard over as well.
  S.F->Action("view.menubar")->trigger();
  Viewport->setFocus();
  QCoreApplication::processEvents();
  S.Key(Qt::Key_Alt);
  EXPECT_TRUE(S.R().KeyboardActive());
  S.Key(Qt::Key_Escape);
  // ... and the shortcuts still work.
  int Zoomed = 0;
  QObject::connect(S.F->Action("view.zoomextents"), &QAction::triggered, [&] { ++Zoomed; });
  S.Key(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(Zoomed, 1) << "Ctrl+E did nothing without the menu bar";
  S.F->Action("view.menubar")->trigger();
}
