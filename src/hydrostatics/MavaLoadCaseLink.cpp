#include "hydrostatics/MavaLoadCaseLink.h"

#include "model/TavrenUnit.h"

namespace {
IMavaLoadCaseLink DefaultLink;
IMavaLoadCaseLink* Installed = nullptr;
}  // namespace

IMavaLoadCaseLink& LoadCaseLink() { return Installed ? *Installed : DefaultLink; }

void InstallLoadCaseLink(IMavaLoadCaseLink* Link) { Installed = Link; }

void ResetCalculationsAndLoadCases(TTavren& Model) {
  Model.ResetCalculations();
  LoadCaseLink().ResultsOutdated(Model);
}
