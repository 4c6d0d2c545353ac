#pragma once
// An A-frame: two legs hinged on deck rails, tilted by hydraulic cylinders,
// optionally with telescopic leg extensions; the hook hangs from the top
// beam. Its mesh is built in place (no moving points), and GeometryValid
// says whether the mesh and the derived points still match the settings.
#include "loading/MavaCrane.h"

class TMavaLoadAFrame final : public TMavaLoadCraneBase {
public:
  bool Telescopic = true;
  double RailLength = 4.54, LegSpacing = 6.165, RailHeight = 0.46, RailWidth = 1.0;
  double HingeOffsetX = 1.782, HingeHeight = 0.66;
  double LegSectionX = 0.43, LegSectionY = 0.43, LegLength = 4.29;
  double ExtensionSectionY = 0.37, ExtensionSectionX = 0.37, ExtensionLength = 3.73;
  double BeamDepth = 0.35, BeamWidth = 0.35;
  double CylinderFootX = -1.487, CylinderAttachHeight = 3.45;
  double CylinderBarrelLength = 3.38, CylinderDiameter = 0.28;
  double ExtensionMax = 2.984;
  double TiltMin = -15.0, TiltMax = 53.0;
  double Weight = 0.0;
  T3DCoordinate CentreOfGravity{};      // from the position at hinge height, before tilting
  T3DCoordinate HookPoint{};            // derived by the geometry
  double Extension = 2.984;
  double Tilt = -15.0;
  bool GeometryValid = false;
  T3DCoordinate CentreOfGravityShip{};  // derived by the geometry
  TMavaTransformationMatrix Placement{};

  static std::unique_ptr<TMavaLoadAFrame> Create(IMavaCraneOwner* AOwner);

  TMavaLoadCraneList* GetOwnerList() const override;
  // The hinge line's point at the position's y.
  T3DCoordinate Hinge() const;
  // Tilt := TiltMin + Value, Value clamped to 0 .. TiltMax - TiltMin; a
  // change of 0.001 or less is ignored. Neither setter marks the model.
  void SetTiltOffset(double Value);
  // Clamped to 0 .. ExtensionMax; a change of 1e-5 or less is ignored.
  void SetExtension(double Value);

  // From another A-frame everything; from a crane the common part.
  void Assign(const TMavaLoadCraneBase& Source) override;
  void Rebuild() override;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) const override;
  void Scale(double Factor) override;
  // Folded in: tilt at its minimum, no extension, the first position.
  void MoveToStowage(int Index) override;

  // --- Geometry (MavaCraneGeometry.cpp) ------------------------------------
  // The hook point, rebuilt first when the geometry is not valid.
  T3DCoordinate RopePoint() override;
  // A point given from the position, through the placement.
  T3DCoordinate TransformLocal(const T3DCoordinate& P) const;
  // P turned about the hinge line by the tilt.
  T3DCoordinate TiltPoint(const T3DCoordinate& P) const;
  // Tilts so that the hook comes over the target, or to the nearer end of
  // the tilt range when no tilt does; the hook drop reaches the target's
  // height (negative above the hook).
  void AimAt(const T3DCoordinate& Target) override;
  void Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) override;
  void DrawGL(IMavaOpenGLViewport& Viewport, bool ShowWeights, const T3DCoordinate& Direction, bool OnTop,
              bool ShowCoordinates) override;

private:
  explicit TMavaLoadAFrame(IMavaCraneOwner* AOwner);
  void BuildSolid();
};
