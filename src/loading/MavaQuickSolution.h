#pragma once
// The quick solution of a loading condition: its weight balanced upright
// once, with free trim, and kept with the figures it belongs to (weight,
// centre of gravity, free-surface moment). It also holds the least draft
// the condition's draft criteria allow and the displacement there.
//
// The cache is compared with the condition on every access, and dropped
// besides whenever the condition is marked not calculated (an edit, the
// hull, the water density or the settings) and, for a condition not
// calculated, when a criteria set is added or removed, so a stale upright
// balance or least draft never outlives what it was made with.
#include "foundation/MavaBaseUnit.h"
#include "hydrostatics/MavaFloodingSpaces.h"

class TMavaLoadCase;

class TMavaLoadcaseQuickSolution {
public:
  explicit TMavaLoadcaseQuickSolution(TMavaLoadCase* AOwner) : Owner(AOwner) {}
  TMavaLoadCase* const Owner;

  bool Valid = false;
  double Weight = 0.0;
  T3DCoordinate CentreOfGravity{};
  TMavaBalanceData BalanceResult{};
  double MaxDraft = 0.0;
  double FreeSurfaceMoment = 0.0;
  double KM = 0.0;
  double MaxDisplacement = 0.0;
  bool MaxDraftFromProject = true;

  // False: every field cleared; true: only Valid set.
  void Clear(bool AValid);
  // False as soon as the condition's weight, centre of gravity or
  // free-surface moment differ from the cached ones by more than 1e-4.
  bool IsUpToDate();
  // Balances the condition upright with free trim (in its own density when
  // its settings have one) and finds the draft criteria's least draft; the
  // condition's calculation and the project's density are put back after.
  void Update();
  // The calculated condition's upright row when its equilibrium was found,
  // else the upright balance's (brought up to date first).
  T3DCoordinate CentreOfBuoyancy();
  double GetMaxDraft();
  // MaxDisplacement := the displacement upright at Draft and Trim; the
  // condition's calculation is put back after.
  void DisplacementAtDraft(double Trim, double Draft);
};
