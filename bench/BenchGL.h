#pragma once
// What the OpenGL frame benchmarks share: the application and a viewport
// whose protected frame can be timed.
#include <GL/gl.h>

#include <QApplication>
#include <QCoreApplication>

#include "viewports/gui/MavaOpenGLSetup.h"
#include "viewports/gui/MavaOpenGLViewport.h"

// Opens the protected frame for timing.
class TBenchViewport : public TMavaOpenGLViewport {
public:
  void Frame() {
    makeCurrent();
    Render();
    glFinish();
    doneCurrent();
  }
};

// The application, made once with the OpenGL defaults.
inline void EnsureGLApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  SetupOpenGLDefaults();
  static int argc = 1;
  static char name[] = "bench_gl";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}
