/*
 * Builds small nets in a surface by adding the points first and then faces over the returned
 * pointers, so faces that use the same pointer share that point. FinishCreasedHull comes last,
 * once the net is complete, because it creases the edges that exist at that moment and then
 * rebuilds the surface.
 */
#include "support/HullFixtures.h"

#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"

std::vector<TMavaSubdivisionControlPoint*> AddQuadGrid(TMavaSubdivisionSurface& Surface, int Nx, int Ny, double Step,
                                                       double X0, double Y0,
                                                       std::function<double(double, double)> Height,
                                                       TMavaSubdivisionLayer* Layer) {
  std::vector<TMavaSubdivisionControlPoint*> points;
  // Nx by Ny quads need one more point each way: 2 by 1 quads take 3 by 2 points. The column runs
  // fastest, and the index in the face loop depends on that.
  for (int j = 0; j <= Ny; ++j)
    for (int i = 0; i <= Nx; ++i) {
      const double x = X0 + i * Step, y = Y0 + j * Step;
      points.push_back(Surface.AddControlPoint(T3DCoordinate{x, y, Height ? Height(x, y) : 0.0}, false));
    }
  if (!Layer) Layer = Surface.ActiveLayer;
  for (int j = 0; j < Ny; ++j)
    for (int i = 0; i < Nx; ++i) {
      // With Nx = 2 a row has three points, so at(1, 1) is points[4]. The corners are taken
      // counterclockwise seen from above when Step is positive.
      auto at = [&](int a, int b) { return points[b * (Nx + 1) + a]; };
      Surface.AddControlFaceFromPoints({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, true, Layer);
    }
  return points;
}

void AddCube(TMavaSubdivisionSurface& Surface, double s) {
  TMavaSubdivisionControlPoint* p[8];
  // The bits of i choose the corner, 1 for X, 2 for Y and 4 for Z: point 5 is 1 + 4 and lies at
  // (s, 0, s).
  for (int i = 0; i < 8; ++i)
    p[i] = Surface.AddControlPoint(T3DCoordinate{(i & 1) ? s : 0.0, (i & 2) ? s : 0.0, (i & 4) ? s : 0.0}, false);
  // The corner order sets the direction of the normal by the right-hand rule. The bottom face 0,
  // 2, 3, 1 runs clockwise seen from above and so faces down, out of the cube.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces)
    Surface.AddControlFaceFromPoints({p[f[0]], p[f[1]], p[f[2]], p[f[3]]}, true, Surface.ActiveLayer);
}

TMavaSubdivisionControlFace* AddFaceAt(TMavaSubdivisionSurface& Surface, const std::vector<T3DCoordinate>& Corners,
                                       TMavaSubdivisionLayer* Layer) {
  std::vector<TMavaSubdivisionControlPoint*> points;
  for (const T3DCoordinate& c : Corners) points.push_back(Surface.AddControlPoint(c, false));
  return Surface.AddControlFaceFromPoints(points, true, Layer ? Layer : Surface.ActiveLayer);
}

void FinishCreasedHull(TTavren& Model, int Level, double Length, double Beam) {
  TMavaSubdivisionSurface& S = *Model.Surface;
  // Creases and level are set before Rebuild so that the refined surface is made from them. Level
  // must fit in a byte.
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(static_cast<std::uint8_t>(Level));
  S.Rebuild();
  TMavaProjectSettings& P = *Model.ProjectSettings;
  P.AftPerpendicular = 0.0;
  P.ForwardPerpendicular = Length;
  P.SetBeam(Beam);
}
