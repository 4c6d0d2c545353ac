#pragma once
// Small hull nets for tests: grids of quads in a plane or over a height
// function, a closed cube, single faces.
#include <functional>
#include <vector>

#include "surface/MavaSubdivisionSurface.h"

class TTavren;

// Adds a grid of Nx x Ny quads whose corner (i, j) lies at (X0 + i*Step,
// Y0 + j*Step, Height(x, y)), in the given layer (the active one when nil).
// Returns the grid's points row by row: Points[j * (Nx + 1) + i].
std::vector<TMavaSubdivisionControlPoint*> AddQuadGrid(TMavaSubdivisionSurface& Surface, int Nx, int Ny,
                                                       double Step = 1.0, double X0 = 0.0, double Y0 = 0.0,
                                                       std::function<double(double, double)> Height = nullptr,
                                                       TMavaSubdivisionLayer* Layer = nullptr);

// A closed unit cube of six quads, outward normals.
void AddCube(TMavaSubdivisionSurface& Surface, double Size = 1.0);

// One face through the given coordinates, made of new points.
TMavaSubdivisionControlFace* AddFaceAt(TMavaSubdivisionSurface& Surface, const std::vector<T3DCoordinate>& Corners,
                                       TMavaSubdivisionLayer* Layer = nullptr);

// Finishes a hull net made in the model's surface for closed-form checks:
// every edge a crease (so the refined surface is the faceted net itself),
// the active layer symmetric, refined at Level, the perpendiculars at 0 and
// Length and the beam set.
void FinishCreasedHull(TTavren& Model, int Level, double Length, double Beam);
