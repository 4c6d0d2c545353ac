// On a real display: a press and release on a button's drop-down part opens
// its menu, a key picks an entry and the entry's command runs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "app/MavaCommandRegistry.h"
#include "support/OpenGLTestApplication.h"
#include "ui/gui/RibbonPaneView.h"

// fontconfig and the desktop bus keep start-up blocks until exit.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this function by its fixed name and expects one rule on each line. Being
  // weak, it gives way to a strong definition elsewhere in the program.
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {
class TRibbonClickApp : public testing::Environment {
 public:
  void SetUp() override {
    // Qt allows one application object in a process, so one that already exists is used.
    if (QCoreApplication::instance() != nullptr) return;
    // QApplication keeps references to argc and argv for its whole life, so they must outlast this
    // call.
    static int argc = 1;
    static char name[] = "test_ui_gl";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
};
// Registered during static initialisation, so that SetUp runs before the first test. GoogleTest
// takes over the object.
const testing::Environment* const RibbonClickApp = testing::AddGlobalTestEnvironment(new TRibbonClickApp);

void SendMouse(QWidget* W, QEvent::Type Type, QPointF At, Qt::MouseButtons Buttons) {
  QMouseEvent e(Type, At, W->mapToGlobal(At), Qt::LeftButton, Buttons, Qt::NoModifier);
  QApplication::sendEvent(W, &e);
}
}  // namespace

TEST(ribbon_Click, DropdownPartOpensItsMenuAndAKeyRunsTheCommand) {
  TMavaCommandRegistry registry;
  int exported = 0;
  registry.Add("file.export.dxf", "DXF 2D polylines", "&File", [&] { ++exported; });
  registry.Add("file.export.iges", "IGES", "&File", [] {});

  QWidget window;
  auto* view = new TRibbonPaneView(&window);
  auto* pane = new TRibbonPane(&window);
  pane->SetCaption("Export");
  auto* button = new TRibbonSmallButton(&window);
  button->SetParentComponent(pane);
  button->SetCaption("Export");
  button->SetButtonKind(TRibbonButtonKind::BkButtonDropdown);
  TRibbonDropdownQMenu menu(view);
  for (const char* id : {"file.export.dxf", "file.export.iges"}) {
    // The lambda outlives this pass of the loop and so captures its own copy of the name.
    const std::string name = id;
    QAction* a = menu.Menu()->addAction(QString::fromStdString(registry.Find(name)->Caption));
    QObject::connect(a, &QAction::triggered, [&registry, name] { registry.Execute(name); });
  }
  menu.PrepareDropdownMenu(view->Appearance());
  button->SetDropdownMenu(&menu);
  pane->Items().AddItem(button);
  view->Panes().AddItem(pane);
  view->resize(view->sizeHint().expandedTo(QSize(200, 90)));
  window.resize(view->size());
  window.show();
  // Lets the show and resize events through before the button's rectangle is read.
  QCoreApplication::processEvents();

  const qreal r = view->devicePixelRatioF();
  const T2DIntRect part = button->DropdownRect();
  ASSERT_GT(part.Width(), 2);
  // The rectangle is in device pixels and mouse events are in logical ones: at a ratio of 2, a
  // middle of 60 becomes 30.
  const QPointF at((part.Left + part.Right) / 2.0 / r, (part.Top + part.Bottom) / 2.0 / r);

  bool menuSeen = false;
  QObject watch;
  // Must be set up before the release below, which does not return while the menu is open. The
  // callback runs from within the menu's own event loop.
  WhenReady(&watch, [] { return QApplication::activePopupWidget() != nullptr; }, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    menuSeen = popup == menu.Menu();
    // Down moves to the first entry and Return runs it. That is the DXF entry, whose command
    // counts in exported; the IGES command would leave it at 0.
    for (int key : {Qt::Key_Down, Qt::Key_Return}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(popup, &press);
    }
    // Never leave a menu open if the keys went astray.
    if (QApplication::activePopupWidget() == popup) popup->close();
  });
  SendMouse(view, QEvent::MouseMove, at, Qt::NoButton);
  SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);  // opens the menu and returns when it closed
  EXPECT_TRUE(menuSeen);
  EXPECT_EQ(exported, 1);
  EXPECT_EQ(button->ButtonState(), TRibbonButtonState::ButtonHot);
}

TEST(ribbon_Click, NothingIsLaidOutWhileTheUpdateCounterIsAboveZero) {
  QWidget window;
  auto* view = new TRibbonPaneView(&window);
  auto* pane = new TRibbonPane(&window);
  view->Panes().AddItem(pane);
  // Taken after the pane was added, so that only the edits between BeginUpdate and EndUpdate are
  // measured.
  const int before = view->LayoutCount();
  view->BeginUpdate();
  for (int i = 0; i < 5; ++i) {
    auto* b = new TRibbonSmallButton(&window);
    pane->Items().AddItem(b);
    b->SetCaption(QString::number(i));
  }
  EXPECT_EQ(view->LayoutCount(), before);
  view->EndUpdate();
  // Five buttons added and five captions set lead to one layout, made when the counter returns to
  // zero.
  EXPECT_EQ(view->LayoutCount(), before + 1);
}
