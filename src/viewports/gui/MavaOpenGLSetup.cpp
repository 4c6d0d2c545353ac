/*
 * Starts from the present default surface format and stores the changed copy back, so contexts
 * created before the call keep their old format.
 */
#include "viewports/gui/MavaOpenGLSetup.h"

#include <QCoreApplication>
#include <QSurfaceFormat>

void SetupOpenGLDefaults() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  QSurfaceFormat::setDefaultFormat(format);
}
