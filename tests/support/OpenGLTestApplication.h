#pragma once
// The application object of a test program: made once, before the first
// test. For OpenGL windows (under Xvfb) with the OpenGL defaults set and no
// session bus (without an address libdbus tries to start one and keeps its
// error until exit). Header only: the GUI test programs include it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include "viewports/gui/MavaOpenGLSetup.h"

// The application object of a GUI test program without OpenGL windows:
// made once, before the first test, unless one exists.
template <class TApplication>
class TGuiTestEnvironment : public testing::Environment {
public:
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "orlavo_gui_test";
    static char* argv[] = {name, nullptr};
    new TApplication(argc, argv);
  }
};

template <class TApplication>
class TOpenGLTestEnvironment : public testing::Environment {
public:
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
      qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    SetupOpenGLDefaults();
    TGuiTestEnvironment<TApplication>().SetUp();
  }
};

// Runs the event loop until Done or the time is up; Done's last answer.
inline bool WaitFor(const std::function<bool()>& Done, int Milliseconds = 5000) {
  QElapsedTimer T;
  T.start();
  while (!Done() && T.elapsed() < Milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return Done();
}

// Calls Step once Ready() holds, polled every 20 ms from whatever event
// loop runs (a menu's or a dialog's own included) rather than after a
// fixed time. The polling belongs to Context: it ends with it, so it never
// reaches into a later test.
inline void WhenReady(QObject* Context, std::function<bool()> Ready, std::function<void()> Step) {
  auto* Timer = new QTimer(Context);
  Timer->setInterval(20);
  QObject::connect(Timer, &QTimer::timeout, Context, [Timer, Ready = std::move(Ready), Step = std::move(Step)] {
    if (!Ready()) return;
    Timer->stop();
    Timer->deleteLater();
    Step();
  });
  Timer->start();
}
