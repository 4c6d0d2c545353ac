#pragma once
// What hydrostatics tells the loading conditions: that their results are
// outdated. The loading conditions install their link when they exist; until
// then the default tells nobody, which is harmless because there are no
// results to go stale.
class TTavren;

class IMavaLoadCaseLink {
public:
  virtual ~IMavaLoadCaseLink() = default;
  // Every loading condition of Model not calculated (its results cleared).
  virtual void ResultsOutdated(TTavren& Model) { (void)Model; }
};

// The installed link, or the default.
IMavaLoadCaseLink& LoadCaseLink();
// Installs Link (not owned; null restores the default).
void InstallLoadCaseLink(IMavaLoadCaseLink* Link);

// Every registered hydrostatic calculation of Model and every loading
// condition not calculated (what a change of a space that is not buoyant
// hull asks for).
void ResetCalculationsAndLoadCases(TTavren& Model);
