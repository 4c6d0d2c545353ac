#pragma once
// What hydrostatics tells the loading conditions: that their results are
// outdated. The default tells the model's list; tests may install their own.
class TTavren;

class IMavaLoadCaseLink {
public:
  virtual ~IMavaLoadCaseLink() = default;
  // Every loading condition of Model not calculated (its results cleared);
  // the default tells the model's list.
  virtual void ResultsOutdated(TTavren& Model);
};

// The installed link, or the default.
IMavaLoadCaseLink& LoadCaseLink();
// Installs Link (not owned; null restores the default).
void InstallLoadCaseLink(IMavaLoadCaseLink* Link);

// Every registered hydrostatic calculation of Model and every loading
// condition not calculated (what a change of a space that is not buoyant
// hull asks for).
void ResetCalculationsAndLoadCases(TTavren& Model);
