/*
 * Holds an A-frame's dimensions, tilt, extension and placement, and creates, copies, scales,
 * stows, loads and saves them. Create and LoadBinary both begin from the defaults Clear sets and
 * end with Rebuild, which runs the base's part and then builds the solid. Setters, Assign and
 * MoveToStowage just drop GeometryValid, so that the geometry is made again when it is next
 * needed. LoadBinary and SaveBinary have to keep the same field order and the same version tests,
 * since the record carries no field names.
 */
#include "loading/MavaAFrame.h"

#include <algorithm>
#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"

namespace {

constexpr std::uint16_t AFramePlacementVersion = Fv705;  // 211
constexpr std::uint16_t AFrameWeightVersion = Fv717;     // 223
constexpr std::uint16_t AFramePositionsVersion = Fv1220; // 302: before it the record repeats the position
// The version tests work on file version numbers, so a shifted enumerator stops the build here
// instead of misreading existing files.
static_assert(AFramePlacementVersion == 211 && AFrameWeightVersion == 223 && AFramePositionsVersion == 302);

void ScalePoint3(T3DCoordinate& P, double F) {
  P.X *= F;
  P.Y *= F;
  P.Z *= F;
}

}  // namespace

TMavaLoadAFrame::TMavaLoadAFrame(IMavaCraneOwner* AOwner) : TMavaLoadCraneBase(AOwner) { IdentityMatrix(Placement); }

// The constructor is private, which std::make_unique cannot reach, hence the plain new. Clear has
// to come before Rebuild, because the solid is built from the dimensions it sets.
std::unique_ptr<TMavaLoadAFrame> TMavaLoadAFrame::Create(IMavaCraneOwner* AOwner) {
  std::unique_ptr<TMavaLoadAFrame> a(new TMavaLoadAFrame(AOwner));
  a->Clear();
  a->Rebuild();
  return a;
}

TMavaLoadCraneList* TMavaLoadAFrame::GetOwnerList() const { return Owner() ? &Owner()->AFrameList() : nullptr; }

// Placement is not applied here. With the position at (10, 2, 5) and the metric defaults the hinge
// is at (11.782, 2, 5.66).
T3DCoordinate TMavaLoadAFrame::Hinge() const {
  const T3DCoordinate p = CurrentPosition();
  return {p.X + HingeOffsetX, p.Y, p.Z + HingeHeight};
}

// With limits of -15 and 53 the span is 68: a Value of 20 gives a tilt of 5, and 80 is cut to 68
// and gives 53. The lower clamp comes last, so a negative span ends at TiltMin.
void TMavaLoadAFrame::SetTiltOffset(double Value) {
  const double span = TiltMax - TiltMin;
  double x = Value;
  if (x > span) x = span;
  if (x < 0.0) x = 0.0;
  if (std::fabs(TiltMin + x - Tilt) > 0.001) {
    Tilt = TiltMin + x;
    GeometryValid = false;
  }
}

void TMavaLoadAFrame::SetExtension(double Value) {
  double x = Value;
  if (x > ExtensionMax) x = ExtensionMax;
  if (x < 0.0) x = 0.0;
  if (std::fabs(x - Extension) > 1e-5) {
    Extension = x;
    GeometryValid = false;
  }
}

void TMavaLoadAFrame::Assign(const TMavaLoadCraneBase& Source) {
  if (&Source == this) return;
  // The cast gives null for another kind of crane, and then AssignBase alone copies.
  if (const auto* s = dynamic_cast<const TMavaLoadAFrame*>(&Source)) {
    // A copy of an A-frame is the same A-frame: its own dimensions, state
    // and placement go with it.
    Telescopic = s->Telescopic;
    RailLength = s->RailLength;
    LegSpacing = s->LegSpacing;
    RailHeight = s->RailHeight;
    RailWidth = s->RailWidth;
    HingeOffsetX = s->HingeOffsetX;
    HingeHeight = s->HingeHeight;
    LegSectionX = s->LegSectionX;
    LegSectionY = s->LegSectionY;
    LegLength = s->LegLength;
    ExtensionSectionY = s->ExtensionSectionY;
    ExtensionSectionX = s->ExtensionSectionX;
    ExtensionLength = s->ExtensionLength;
    BeamDepth = s->BeamDepth;
    BeamWidth = s->BeamWidth;
    CylinderFootX = s->CylinderFootX;
    CylinderAttachHeight = s->CylinderAttachHeight;
    CylinderBarrelLength = s->CylinderBarrelLength;
    CylinderDiameter = s->CylinderDiameter;
    ExtensionMax = s->ExtensionMax;
    TiltMin = s->TiltMin;
    TiltMax = s->TiltMax;
    Weight = s->Weight;
    CentreOfGravity = s->CentreOfGravity;
    Extension = s->Extension;
    Tilt = s->Tilt;
    Placement = s->Placement;
  }
  // HookPoint and CentreOfGravityShip are not copied; they are derived, and the dropped flag has
  // them worked out again.
  GeometryValid = false;
  AssignBase(Source);
}

void TMavaLoadAFrame::Rebuild() {
  TMavaLoadCraneBase::Rebuild();
  BuildSolid();
}

void TMavaLoadAFrame::Clear() {
  TMavaLoadCraneBase::Clear();
  // The default lengths are multiplied by m; the tilt limits are angles and are not.
  const double m = MetricLength(1.0);
  Telescopic = true;
  RailLength = 4.54 * m;
  LegSpacing = 6.165 * m;
  RailHeight = 0.46 * m;
  RailWidth = 1.0 * m;
  HingeOffsetX = 1.782 * m;
  HingeHeight = 0.66 * m;
  LegSectionX = 0.43 * m;
  LegSectionY = 0.43 * m;
  LegLength = 4.29 * m;
  ExtensionSectionY = 0.37 * m;
  ExtensionSectionX = 0.37 * m;
  ExtensionLength = 3.73 * m;
  BeamDepth = 0.35 * m;
  BeamWidth = 0.35 * m;
  CylinderFootX = -1.487 * m;
  CylinderAttachHeight = 3.45 * m;
  CylinderBarrelLength = 3.38 * m;
  CylinderDiameter = 0.28 * m;
  ExtensionMax = 2.984 * m;
  TiltMin = -15.0;
  TiltMax = 53.0;
  Weight = 0.0;
  CentreOfGravity = {};
  HookPoint = {};
  // Extension and Tilt take their start from limits set above, so these two lines must stay below
  // them.
  Extension = ExtensionMax;
  Tilt = TiltMin;
  CentreOfGravityShip = {};
  IdentityMatrix(Placement);
  Name = "A-Frame";
  // Set directly: clearing (and so reading) an A-frame is no change of the model.
  Positions.front().Point = {0.0, 0.0, 5.5 * m};
  GeometryValid = false;
}

void TMavaLoadAFrame::LoadBinary(TMavaFileBuffer& Source) {
  // Fields an older file lacks keep what Clear gave them: a version 210 file ends with an identity
  // placement and no weight.
  Clear();
  TMavaLoadCraneBase::LoadBinary(Source);
  Source.LoadBoolean(Telescopic);
  if (Source.Version < AFramePositionsVersion) Source.LoadCoordinate(Positions.front().Point);
  // This is the order in the file, with ExtensionMax before the beam and BeamWidth before
  // BeamDepth, unlike the order in Clear. SaveBinary lists the same sequence.
  for (double* f : {&RailLength, &LegSpacing, &RailHeight, &RailWidth, &HingeOffsetX, &HingeHeight, &LegSectionX,
                    &LegSectionY, &LegLength, &ExtensionSectionY, &ExtensionSectionX, &ExtensionLength, &ExtensionMax,
                    &BeamWidth, &BeamDepth, &CylinderFootX, &CylinderAttachHeight, &CylinderBarrelLength,
                    &CylinderDiameter, &TiltMin, &TiltMax, &Extension, &Tilt})
    Source.LoadFloat(*f);
  if (Source.Version >= AFramePlacementVersion) Source.LoadMatrix(Placement);
  if (Source.Version >= AFrameWeightVersion) {
    Source.LoadFloat(Weight);
    Source.LoadCoordinate(CentreOfGravity);
  }
  GeometryValid = false;
  Rebuild();
}

void TMavaLoadAFrame::SaveBinary(TMavaFileBuffer& Destination) const {
  TMavaLoadCraneBase::SaveBinary(Destination);
  Destination.AddBoolean(Telescopic);
  if (Destination.Version < AFramePositionsVersion) Destination.AddCoordinate(CurrentPosition());
  for (double f : {RailLength, LegSpacing, RailHeight, RailWidth, HingeOffsetX, HingeHeight, LegSectionX, LegSectionY,
                   LegLength, ExtensionSectionY, ExtensionSectionX, ExtensionLength, ExtensionMax, BeamWidth,
                   BeamDepth, CylinderFootX, CylinderAttachHeight, CylinderBarrelLength, CylinderDiameter, TiltMin,
                   TiltMax, Extension, Tilt})
    Destination.AddFloat(f);
  if (Destination.Version >= AFramePlacementVersion) Destination.AddMatrix(Placement);
  if (Destination.Version >= AFrameWeightVersion) {
    Destination.AddFloat(Weight);
    Destination.AddCoordinate(CentreOfGravity);
  }
}

void TMavaLoadAFrame::Scale(double Factor) {
  TMavaLoadCraneBase::Scale(Factor);
  // The tilt and its limits are left out, as angles do not change with the size.
  for (double* f : {&RailLength, &LegSpacing, &RailHeight, &RailWidth, &HingeOffsetX, &HingeHeight, &LegSectionX,
                    &LegSectionY, &LegLength, &ExtensionSectionY, &ExtensionSectionX, &ExtensionLength, &BeamDepth,
                    &BeamWidth, &CylinderFootX, &CylinderAttachHeight, &CylinderBarrelLength, &CylinderDiameter,
                    &ExtensionMax})
    *f *= Factor;
  ScalePoint3(CentreOfGravity, Factor);
  GeometryValid = false;
  Rebuild();
}

// The index is ignored. Tilt and Extension are set without their setters, so the geometry flag is
// dropped here.
void TMavaLoadAFrame::MoveToStowage(int) {
  Tilt = TiltMin;
  Extension = 0.0;
  HookDrop = MetricLength(1.0);
  if (PositionIndex > 0) SetPositionIndex(0);
  GeometryValid = false;
}
