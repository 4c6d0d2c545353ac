#pragma once
// The interleaved vertex record of the OpenGL meshes: two texture
// coordinates, the normal and the position, all single precision (32 bytes),
// handed to OpenGL with a stride of one record.
#include <vector>

#include "foundation/MavaBaseUnit.h"

struct TMavaOpenGLVertex {
  float TexCoord[2] = {0.0f, 0.0f};
  float Normal[3] = {0.0f, 0.0f, 0.0f};
  float Position[3] = {0.0f, 0.0f, 0.0f};

  T3DCoordinate GetPosition() const { return {Position[0], Position[1], Position[2]}; }
  void SetPosition(double X, double Y, double Z) {
    Position[0] = static_cast<float>(X);
    Position[1] = static_cast<float>(Y);
    Position[2] = static_cast<float>(Z);
  }
  void SetTexCoord(double S, double T) {
    TexCoord[0] = static_cast<float>(S);
    TexCoord[1] = static_cast<float>(T);
  }
};
static_assert(sizeof(TMavaOpenGLVertex) == 32);

using TMavaOpenGLVertices = std::vector<TMavaOpenGLVertex>;
