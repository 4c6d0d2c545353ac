// Fills the shared, writable table once; the macro makes glext.h declare glMultiDrawElements.
#define GL_GLEXT_PROTOTYPES 1
#include "viewports/gui/MavaGLDrawCalls.h"

#include <GL/glext.h>

TMavaGLDrawCalls& MavaGLDrawCalls() {
  static TMavaGLDrawCalls table{&glDrawArrays, &glDrawElements, &glMultiDrawElements, &glBegin};
  return table;
}
