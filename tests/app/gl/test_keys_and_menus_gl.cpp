// Keys, clicks and menus of the main window on a real X server, with an
// example hull open: key presses go through Qt's shortcut machinery as a
// keyboard's would (the focus widget is offered the key first, then the
// shortcuts are looked up), mouse events through the widgets' event
// handlers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "app/gui/MavaViewportWindows.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/MavaButtonBar.h"
#include "viewports/gui/MavaMDIFrame.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "support/TestFolders.h"

// Qt's own entry for a key press that may be a shortcut (the one its test
// library uses): the focus object gets a shortcut override first, then the
// shortcut map is searched. True when a shortcut took the key.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:libgallium\nleak:swrast_dri.so\nleak:libLLVM\n";
}

namespace {

const testing::Environment* const App =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<TMavaApplication>);

// A key typed into the focus widget (or the window when nothing has the
// focus): a shortcut when one takes it, otherwise press and release.
void TypeKey(QWidget* Window, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QWidget* Target = QApplication::focusWidget() ? QApplication::focusWidget() : Window;
  if (!qt_sendShortcutOverrideEvent(Target, 0, Key, Modifiers, QString(), false, 1)) {
    QKeyEvent Down(QEvent::KeyPress, Key, Modifiers);
    QApplication::sendEvent(Target, &Down);
    QKeyEvent Up(QEvent::KeyRelease, Key, Modifiers);
    QApplication::sendEvent(Target, &Up);
  }
  QCoreApplication::processEvents();
}

void SendMouse(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
  QMouseEvent E(Type, QPointF(At), QPointF(W->mapToGlobal(At)), Button, Buttons, Qt::NoModifier);
  QApplication::sendEvent(W, &E);
  QCoreApplication::processEvents();
}

void SendWheel(QWidget* W, QPoint At, int Delta) {
  QWheelEvent E(QPointF(At), QPointF(W->mapToGlobal(At)), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(W, &E);
}

QMenu* MenuOf(TMainForm& F, const QString& Title) {
  for (QAction* A : F.menuBar()->actions())
    if (A->menu() && A->menu()->title() == Title) return A->menu();
  return nullptr;
}

// A main window with the Wigley example open in its four default windows.
struct TKeysSession {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  std::unique_ptr<TMainForm> F;

  TKeysSession() {
    const QString Example = Dir.filePath("wigley_hull.ovm");
    EXPECT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/wigley_hull.ovm", Example));
    TMainFormOptions O;
    O.ReadPreferences = false;
    F = std::make_unique<TMainForm>(O);
    F->resize(1000, 700);
    F->show();
    EXPECT_TRUE(WaitFor([&] { return F->FormShown(); }));
    Files.Accept(Example.toStdString());
    EXPECT_TRUE(F->Commands().Execute("file.open"));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(WaitFor([&] {
      if (F->Windows().FitPending() || F->Windows().Count() != 4) return false;
      for (int k = 0; k < F->Windows().Count(); ++k)
        if (!F->Windows().Viewport(k)->isVisible() || !F->Windows().Viewport(k)->isValid()) return false;
      return true;
    })) << "the windows did not settle";
    // Xvfb runs no window manager to activate the window as a desktop would.
    F->activateWindow();
    QApplication::setActiveWindow(F.get());
    EXPECT_TRUE(WaitFor([&] { return F->isActiveWindow(); })) << "the main window is not active";
  }
  ~TKeysSession() {
    F->Model().SetFileChanged(false);
    F->close();
  }
  TMavaOpenGLViewport* Showing(TMavaView View) const {
    for (int k = 0; k < F->Windows().Count(); ++k)
      if (F->Windows().Viewport(k)->GetView() == View) return F->Windows().Viewport(k);
    return nullptr;
  }
  // The viewport unpinned, fitted and drawn, so that projected pixels are
  // where the hull is on screen.
  void Ready(TMavaOpenGLViewport* V) const {
    V->SetTopPanelPinned(false);
    V->ZoomExtents(true);
    V->repaint();
    QCoreApplication::processEvents();
  }
};

TEST(KeysAndMenus, AClickGivesTheViewportTheArrowKeysAndAltLettersStayTheMenus) {
  TKeysSession S;
  TMainForm& F = *S.F;
  TTavren& M = F.Model();
  // Profile and plan show the bow on the same side: the profile is the
  // right view, and no default window is the left view.
  TMavaOpenGLViewport* V = S.Showing(VRight);
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(S.Showing(VLeft), nullptr);
  S.Ready(V);

  // A click on the control point at midship on the waterline selects it and
  // gives the viewport the keyboard.
  TMavaSubdivisionControlPoint* Target = nullptr;
  for (int i = 0; i < M.Surface->NumberOfControlPoints(); ++i) {
    const T3DCoordinate C = M.Surface->GetControlPoint(i)->GetCoordinate();
    if (std::abs(C.X - 20) < 1e-9 && std::abs(C.Z - 2.5) < 1e-9) Target = M.Surface->GetControlPoint(i);
  }
  ASSERT_NE(Target, nullptr);
  const TMavaIntPoint Pixel = V->ProjectToPixel(Target->GetCoordinate());
  const QPoint At(Pixel.X, Pixel.Y);
  SendMouse(V, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
  SendMouse(V, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  TMavaSubdivisionControlPoint* Active = M.GetActiveControlPoint();
  ASSERT_NE(Active, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), V);
  const T3DCoordinate Before = Active->GetCoordinate();
  const double Step = M.Display->CursorIncrement();
  TypeKey(&F, Qt::Key_Up);
  EXPECT_NEAR(M.GetActiveControlPoint()->GetCoordinate().Z, Before.Z + Step, 1e-12)
      << "the up arrow did not raise the point picked in the profile";
  EXPECT_EQ(M.GetActiveControlPoint()->GetCoordinate().X, Before.X);

  // Alt and a menu's letter opens the menu, whatever viewport has the focus.
  TypeKey(&F, Qt::Key_P, Qt::AltModifier);
  EXPECT_EQ(V->GetView(), VRight) << "Alt+P changed the view";
  QWidget* Popup = QApplication::activePopupWidget();
  ASSERT_NE(Popup, nullptr) << "Alt+P opened no menu";
  EXPECT_EQ(Popup, MenuOf(F, "&Project"));
  Popup->hide();
  QCoreApplication::processEvents();
  // The bar's letters take Alt and Shift.
  V->setFocus();
  const char Perspective = ButtonOptionInfo(BoViewPerspective).Letter;
  ASSERT_NE(Perspective, 0);
  TypeKey(&F, Qt::Key_A + (Perspective - 'A'), Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(V->GetView(), VPerspective);
  for (const auto& Message : S.Dialogs.Messages()) ADD_FAILURE() << "unexpected message: " << Message.Text;
}

TEST(KeysAndMenus, ZoomToFitCoordinateLabelPointWindowAndMenuStates) {
  TKeysSession S;
  TMainForm& F = *S.F;
  TTavren& M = F.Model();
  TMavaOpenGLViewport* V = S.Showing(VRight);
  ASSERT_NE(V, nullptr);
  S.Ready(V);
  V->setFocus();

  // The label shows the profile's two coordinates; a wheel zoom refreshes
  // it as a move to that spot would.
  const QPoint At(V->width() / 2 + 7, V->height() / 2 + 5);
  SendMouse(V, QEvent::MouseMove, At + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
  SendMouse(V, QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  const std::string Before = V->CursorCoordinatesText();
  ASSERT_FALSE(Before.empty());
  EXPECT_NE(Before.find("X="), std::string::npos);
  EXPECT_NE(Before.find("Z="), std::string::npos);
  EXPECT_EQ(Before.find("Y="), std::string::npos) << Before;
  for (int k = 0; k < 40; ++k) SendWheel(V, At, 120);
  EXPECT_GT(V->Zoom(), 4.0);
  const std::string AfterWheel = V->CursorCoordinatesText();
  EXPECT_NE(AfterWheel, Before) << "the label kept the decimals of the zoom before";
  V->repaint();
  SendMouse(V, QEvent::MouseMove, At + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
  SendMouse(V, QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(AfterWheel, V->CursorCoordinatesText());

  // Zoom to fit is in the View menu, with a shortcut.
  QMenu* View = MenuOf(F, "&View");
  ASSERT_NE(View, nullptr);
  EXPECT_TRUE(View->actions().contains(F.Action("view.zoomextents")));
  ASSERT_FALSE(F.Action("view.zoomextents")->shortcut().isEmpty());
  const QKeyCombination Fit = F.Action("view.zoomextents")->shortcut()[0];
  TypeKey(&F, Fit.key(), Fit.keyboardModifiers());
  EXPECT_DOUBLE_EQ(V->Zoom(), 1.0);

  // The control-point window's menu item shows and hides it.
  ASSERT_TRUE(F.Commands().Execute("view.controlpoint"));
  F.UpdateMenu();
  EXPECT_TRUE(F.Action("view.controlpoint")->isChecked());
  ASSERT_TRUE(F.Commands().Execute("view.controlpoint"));
  F.UpdateMenu();
  EXPECT_FALSE(F.Action("view.controlpoint")->isChecked());

  // Commands are enabled only when they can act, asked again when a menu
  // opens: a point selected behind the menu's back enables Deselect all.
  M.Edit->DeselectAll();
  F.UpdateMenu();
  EXPECT_FALSE(F.Action("edit.deselectall")->isEnabled());
  EXPECT_FALSE(F.Commands().Execute("edit.deselectall"));  // the registry runs no disabled command
  EXPECT_FALSE(F.Action("edit.copyfaces")->isEnabled());
  M.Surface->GetControlPoint(0)->SetSelected(true);
  QMenu* Edit = MenuOf(F, "&Edit");
  ASSERT_NE(Edit, nullptr);
  Edit->popup(F.mapToGlobal(QPoint(10, 10)));
  QCoreApplication::processEvents();
  EXPECT_TRUE(F.Action("edit.deselectall")->isEnabled());
  Edit->hide();

  // ... and at a shortcut: with every viewport window closed, Ctrl+P finds
  // Print disabled.
  TMavaMDIFrame& Frame = *qobject_cast<TMavaMDIFrame*>(F.ViewportArea());
  while (Frame.ChildCount() > 0) Frame.Children(0)->Close();
  QCoreApplication::processEvents();
  F.setFocus();
  TypeKey(&F, Qt::Key_P, Qt::ControlModifier);
  EXPECT_FALSE(F.Action("file.print")->isEnabled());
  EXPECT_FALSE(F.Action("view.zoomextents")->isEnabled());
  for (const auto& Message : S.Dialogs.Messages()) ADD_FAILURE() << "unexpected message: " << Message.Text;
}

}  // namespace
