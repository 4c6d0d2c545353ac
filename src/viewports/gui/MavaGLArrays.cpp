/*
 * Hands OpenGL raw pointers into the caller's vertex storage, as interleaved single-precision
 * vertices in one function and separate double-precision lists in the other.
 */
#include "viewports/gui/MavaGLArrays.h"

#include <cstddef>

#include <GL/gl.h>

void SetGLMeshArrays(const TMavaOpenGLVertices& Vertices) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  const char* base = reinterpret_cast<const char*>(Vertices.data());
  glVertexPointer(3, GL_FLOAT, sizeof(TMavaOpenGLVertex), base + offsetof(TMavaOpenGLVertex, Position));
  glNormalPointer(GL_FLOAT, sizeof(TMavaOpenGLVertex), base + offsetof(TMavaOpenGLVertex, Normal));
}

void SetGLVertexArrays(const TMavaCoordinateArray& Points, const TMavaCoordinateArray& Normals) {
  glEnableClientState(GL_VERTEX_ARRAY);
  // Stride 0 means tightly packed, so each element must be exactly three doubles.
  glVertexPointer(3, GL_DOUBLE, 0, Points.data());
  if (!Normals.empty()) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_DOUBLE, 0, Normals.data());
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
}
