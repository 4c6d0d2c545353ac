// The GL state the model document saves, switches and restores while it
// draws itself (IMavaOpenGLModelViewport). Called inside a frame, with the
// viewport's context current.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <QGuiApplication>

#include "viewports/gui/MavaOpenGLViewport.h"

namespace {
GLenum CapabilityEnum(TMavaGLCapability Capability) {
  switch (Capability) {
    case GcDepthTest: return GL_DEPTH_TEST;
    case GcTexture2D: return GL_TEXTURE_2D;
    case GcTextureRectangle: return GL_TEXTURE_RECTANGLE;
  }
  return GL_DEPTH_TEST;
}
}  // namespace

bool TMavaOpenGLViewport::GetCapability(TMavaGLCapability Capability) const {
  return glIsEnabled(CapabilityEnum(Capability)) == GL_TRUE;
}

void TMavaOpenGLViewport::SetCapability(TMavaGLCapability Capability, bool On) {
  if (On)
    glEnable(CapabilityEnum(Capability));
  else
    glDisable(CapabilityEnum(Capability));
}

void TMavaOpenGLViewport::SetFrontFaceCounterClockwise() { glFrontFace(GL_CCW); }

void TMavaOpenGLViewport::SetPointSize(float Size) { glPointSize(Size * static_cast<float>(PixelRatio())); }

bool TMavaOpenGLViewport::DragInProgress() const {
  // A button held while the pointer is over this viewport: the implicit grab
  // of a press keeps the events here until the button is released.
  return !FOffscreen && underMouse() && QGuiApplication::mouseButtons() != Qt::NoButton;
}
