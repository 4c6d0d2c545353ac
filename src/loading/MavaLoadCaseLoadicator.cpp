// The floating position of a condition as the loading-computer views draw
// it: the views stay in ship coordinates and are turned so that the ship's
// waterline lands on the horizontal water drawn at the draft.
#include <cmath>

#include "loading/MavaLoadCase.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Rotation about the axis parallel to y (Axis 1) or x (Axis 0) through
// Centre, by Angle in radians, right-handed.
TMavaTransformationMatrix RotationAbout(int Axis, double Angle, const T3DCoordinate& Centre) {
  TMavaTransformationMatrix M;
  IdentityMatrix(M);
  const double c = std::cos(Angle), s = std::sin(Angle);
  if (Axis == 1) {
    M.M[0][0] = c, M.M[0][2] = s;
    M.M[2][0] = -s, M.M[2][2] = c;
  } else {
    M.M[1][1] = c, M.M[1][2] = -s;
    M.M[2][1] = s, M.M[2][2] = c;
  }
  // p' = R (p - C) + C
  const T3DCoordinate RC = TransformVector(M, Centre);
  SetMatrixTranslation(M, {Centre.X - RC.X, Centre.Y - RC.Y, Centre.Z - RC.Z});
  return M;
}

struct TPerpendiculars {
  double AP = 0.0, FP = 1.0;
};
TPerpendiculars PerpendicularsOf(const TTavren* Model) {
  TPerpendiculars p;
  if (Model && Model->ProjectSettings) {
    p.AP = Model->ProjectSettings->AftPerpendicular;
    p.FP = Model->ProjectSettings->ForwardPerpendicular;
  }
  return p;
}
}  // namespace

double TMavaLoadCase::Draft() const { return Solution.MeanDraft; }

TMavaTransformationMatrix TMavaLoadCase::TrimViewMatrix() const {
  // The waterline runs from Draft - Trim/2 at AP to Draft + Trim/2 at FP;
  // turned about its midpoint by atan(Trim / Lpp) it lies level.
  const TPerpendiculars p = PerpendicularsOf(Model());
  const double L = p.FP - p.AP;
  const double angle = L != 0.0 ? std::atan(Solution.Trim / L) : 0.0;
  return RotationAbout(1, angle, {0.5 * (p.AP + p.FP), 0.0, Solution.MeanDraft});
}

TMavaTransformationMatrix TMavaLoadCase::HeelViewMatrix(double X) const {
  // Heel is positive to port (+y): turning by minus the heel about the
  // centre line at the waterline's height at X takes port down.
  const TPerpendiculars p = PerpendicularsOf(Model());
  const double L = p.FP - p.AP;
  const double z = Solution.MeanDraft + (L != 0.0 ? Solution.Trim * (X - 0.5 * (p.AP + p.FP)) / L : 0.0);
  return RotationAbout(0, -Solution.List * kDegToRad, {X, 0.0, z});
}

const TMavaWaveSettings* TMavaLoadCase::ActiveWave() const {
  return Settings.Wave.Active ? &Settings.Wave : nullptr;
}
