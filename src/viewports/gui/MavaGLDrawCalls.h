#pragma once
// The OpenGL calls that draw primitives, taken through one table so that a
// test can wrap them (to count the draw calls of a frame). The table starts
// with OpenGL's own functions.
#include <GL/gl.h>

struct TMavaGLDrawCalls {
  void (*DrawArrays)(GLenum Mode, GLint First, GLsizei Count);
  void (*DrawElements)(GLenum Mode, GLsizei Count, GLenum Type, const void* Indices);
  void (*MultiDrawElements)(GLenum Mode, const GLsizei* Counts, GLenum Type, const void* const* Indices,
                            GLsizei DrawCount);
  void (*Begin)(GLenum Mode);
};

TMavaGLDrawCalls& MavaGLDrawCalls();
