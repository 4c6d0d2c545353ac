#pragma once
// Point the OpenGL client vertex and normal arrays at the program's arrays
// without copying them. The arrays must stay alive until the caller has drawn
// from them (glDrawArrays, glDrawElements). The current context must be the
// viewport's.
#include "foundation/MavaBaseUnit.h"
#include "drawing/MavaOpenGLVertex.h"

void SetGLMeshArrays(const TMavaOpenGLVertices& Vertices);
// Without normals (an empty array) the normal array is switched off.
void SetGLVertexArrays(const TMavaCoordinateArray& Points, const TMavaCoordinateArray& Normals);
