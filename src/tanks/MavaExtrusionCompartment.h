#pragma once
// The extruded compartment: a cross section drawn in a transverse plane
// (points y, z) swept along the ship between an aft and a forward contour
// drawn in the centre plane (points x, z). Every section point at height z
// lies at the aft contour's x at z aft and the forward contour's forward;
// the section is first refined at every height of the three curves, so that
// the side faces break where a contour knuckles, and the end faces are cut
// into level bands at the contours' knuckles. A section whose last point
// lies off the centre plane is closed through the centre plane; the
// centre-plane step then mirrors or completes the body by its side.
#include <memory>
#include <string>
#include <vector>

#include "tanks/MavaTanklist.h"
#include "tanks/MavaTankParts.h"

class TMavaTankExtrusionCompartment : public TMavaTankCompartment {
public:
  ~TMavaTankExtrusionCompartment() override;
  // Points (y, z, 0).
  TMavaTankExtrusionCurve CrossSection{this};
  // Points (x, z, 0).
  TMavaTankExtrusionCurve AftContour{this};
  TMavaTankExtrusionCurve ForwardContour{this};

  std::string ClassName() const override { return "TMavaTankExtrusionCompartment"; }
  bool IsExtruded() const override { return true; }
  static std::unique_ptr<TMavaTankCompartment> Make(TTavrenOwner* Owner);

  // The x of a contour at height Z (nearest end point's x beyond its ends).
  static double ContourAt(const TMavaTankExtrusionCurve& Contour, double Z);

  // --- TTavrenBase
  void Assign(const TTavrenBase& Source) override;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  void Move(const T3DCoordinate& Offset) override;

  // --- TMavaTankBase
  std::unique_ptr<TMavaTankBase> Copy() override;
  void CollectBoundaryPlanes(std::vector<T3DPlane>& Planes) override;
  void Rebuild() override;

  // The compartment's table, then the points of the aft contour, the cross
  // section and the forward contour, each under its title with the names of
  // its plane's two coordinates.
  void PropertyReport(TReportPictures& Pictures, IMavaPictureViewport* Viewport, TReportLines& Lines) override;

  // --- compartment slots
  void AddCharacteristicLevels(TFloatArray& Levels) override;
  void BuildGeometry() override;

protected:
  friend class TTavrenBase;
  explicit TMavaTankExtrusionCompartment(TTavrenOwner* AOwner) : TMavaTankCompartment(AOwner) {}

private:
  void SetDefaultPlanes();
  void BuildEnd(std::vector<TMavaPolyMeshPoint*> List, const TMavaTankExtrusionCurve& Contour, bool Aft);
};
