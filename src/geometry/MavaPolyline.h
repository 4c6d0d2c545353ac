#pragma once
// The open curve of straight segments through its points; point i lies at
// t = i / (n - 1) whatever the segment lengths. The result type of polygon
// mesh cuts, the base of the polygon and the outline of tanks, wind
// silhouettes and arrangement drawings.
#include <cstdint>
#include <memory>

#include "geometry/MavaCurve.h"

class TMavaPolyLine : public TMavaCurve {
  friend class TMavaEntity;

public:
  static std::unique_ptr<TMavaPolyLine> Create();

  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  // NumberOfPoints clamped to 2..MaxFragments: uniform sampling falls on the points.
  std::int32_t GetFragments() const override;
  // Exact length along the segments between two parameters.
  double Length(double T1, double T2) override;
  T3DCoordinate Value(double T) override;

  // Appends the part from T1 to T2 to Dest (backwards when T2 < T1), without
  // repeating points within 1e-5 of Dest's last one.
  virtual void ExtractPart(double T1, double T2, TMavaPolyLine& Dest);

  // The normal of the first corner whose edges are neither parallel nor
  // opposite; false with (0, 0, 0) when there is none.
  bool FaceNormal(T3DCoordinate& Normal) const;
  // The part on the non-positive side of the plane as a new object of the
  // same kind, or nothing when no part remains. An open polyline is cut along
  // its real segments only; a polygon along its closing segment too.
  std::unique_ptr<TMavaPolyLine> ClipByPlane(const T3DPlane& Plane);
  // Joins Source on where the two share an end point: at the start when
  // Index < NumberOfPoints, else at the end; Reverse takes Source backwards.
  // The shared point is not repeated.
  void InsertPolyline(std::int32_t Index, bool Reverse, const TMavaPolyLine& Source);
  // Removes interior points that lie almost on the line through their
  // neighbours; false (nothing changed) for a polyline of zero length or when
  // no point is below the criterion.
  bool Simplify(double Criterion);

protected:
  TMavaPolyLine() = default;
  const char* ClassName() const override { return "TMavaPolyLine"; }
  std::unique_ptr<TMavaEntity> NewInstance() const override { return Create(); }
  // Whether the points close into a ring (the polygon).
  virtual bool IsClosedRing() const { return false; }

private:
  double SimplifyWeight(std::int32_t I, double L2) const;
};
