/*
 * Resets a model's calculations, then has its loading conditions told through a replaceable link
 * held in one file-wide pointer.
 */
#include "hydrostatics/MavaLoadCaseLink.h"

#include "model/TavrenUnit.h"

namespace {
IMavaLoadCaseLink DefaultLink;
IMavaLoadCaseLink* Installed = nullptr;
}  // namespace

void IMavaLoadCaseLink::ResultsOutdated(TTavren& Model) {
  // A model without a list is left alone.
  if (Model.Loadcases) Model.Loadcases->InvalidateAll();
}

IMavaLoadCaseLink& LoadCaseLink() { return Installed ? *Installed : DefaultLink; }

void InstallLoadCaseLink(IMavaLoadCaseLink* Link) { Installed = Link; }

void ResetCalculationsAndLoadCases(TTavren& Model) {
  Model.ResetCalculations();
  LoadCaseLink().ResultsOutdated(Model);
}
