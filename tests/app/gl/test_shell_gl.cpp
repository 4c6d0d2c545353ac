// The start-up's OpenGL check on a real context (Xvfb with Mesa).
#include <gtest/gtest.h>

#include <QApplication>

#include "support/OpenGLTestApplication.h"
#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"
#include "viewports/gui/MavaOpenGLSetup.h"

extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:libgallium\nleak:swrast_dri.so\nleak:libLLVM\n";
}

namespace {

const testing::Environment* const App =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<TMavaApplication>);

TEST(ShellOpenGL, TheCheckReadsTheVersionAndPassesOnMesa) {
  const TOpenGLInfo Info = ReadOpenGLInfo();
  ASSERT_TRUE(Info.Valid);
  EXPECT_FALSE(Info.Version.empty());
  EXPECT_FALSE(Info.Renderer.empty());
  // The compatibility profile the program asks for still reports its version.
  EXPECT_GE(Info.Major, 3) << Info.Version;
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TMainFormOptions O;
  O.CheckOpenGL = true;
  TMainForm F(O);
  EXPECT_TRUE(F.FormShow());
  EXPECT_TRUE(Dialogs.Messages().empty());
}

}  // namespace
