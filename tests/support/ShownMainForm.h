// The main window shown and active, as tests that send events through the
// window system need it: its own settings folder, preferences not read,
// dialogs recorded, and nothing left to ask about when it closes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <memory>

#include "app/gui/MavaMainForm.h"
#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"

struct TShownMainForm {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  std::unique_ptr<TMainForm> F;
  TShownMainForm(int Width, int Height) {
    TMainFormOptions O;
    O.ReadPreferences = false;
    F = std::make_unique<TMainForm>(O);
    F->resize(Width, Height);
    F->show();
    EXPECT_TRUE(WaitFor([&] { return F->FormShown() && F->Windows().Count() > 0; }));
    F->activateWindow();
    QApplication::setActiveWindow(F.get());
    EXPECT_TRUE(WaitFor([&] { return F->isActiveWindow(); }));
    QCoreApplication::processEvents();
  }
  ~TShownMainForm() {
    F->Model().SetFileChanged(false);
    F->close();
  }
  TShownMainForm(const TShownMainForm&) = delete;
  TShownMainForm& operator=(const TShownMainForm&) = delete;
};
