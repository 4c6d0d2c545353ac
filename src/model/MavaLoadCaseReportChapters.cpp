/*
 * Turns chapter kinds and quantity ordinals into translated display names, and builds and checks
 * the ordered chapter list. The functions share no state. The default list passes the completeness
 * check, since it holds each kind once, so it can stand in wherever a list that was read fails
 * that check.
 */
#include "model/MavaLoadCaseReportChapters.h"

#include "platform/Translate.h"

std::string LoadCaseReportChapterName(int Kind) {
  switch (Kind) {
    case rcWindSilhouette: return Translate("Wind silhouette");
    case rcTankPlan: return Translate("Tank plan");
    case rcHydrostaticParticulars: return Translate("Hydrostatic particulars");
    case rcSummary: return Translate("Summary");
    case rcTanks: return Translate("Tanks");
    case rcRightingLevers: return Translate("Righting levers");
    case rcLoadingConditionParticulars: return Translate("Loading condition particulars");
    case rcStabilityCurve: return Translate("Stability curve");
    case rcCriticalPoints: return Translate("Critical points");
    case rcCriteria: return Translate("Criteria");
    default: return {};
  }
}

TMavaLoadCaseReportChapters DefaultLoadCaseReportChapters() {
  TMavaLoadCaseReportChapters List;
  for (int k = 0; k < LoadCaseReportChapterKinds; ++k) {
    // The other four kinds are still listed, only switched off: the completeness check asks that a
    // kind be present, not that it be enabled.
    const bool On = k == rcWindSilhouette || k == rcHydrostaticParticulars || k == rcSummary || k == rcTanks ||
                    k == rcRightingLevers || k == rcStabilityCurve;
    List.push_back({static_cast<std::uint8_t>(k), On});
  }
  return List;
}

bool IsCompleteLoadCaseReportChapterList(const TMavaLoadCaseReportChapters& List) {
  if (List.size() != LoadCaseReportChapterKinds) return false;
  bool Seen[LoadCaseReportChapterKinds] = {};
  for (const TMavaLoadCaseReportChapter& c : List) {
    // The range test must come first, because Kind indexes Seen. With exactly ten entries, no kind
    // repeated and none out of range, all ten must be present. Ten entries with kind 2 twice fail
    // at the second 2.
    if (c.Kind >= LoadCaseReportChapterKinds || Seen[c.Kind]) return false;
    Seen[c.Kind] = true;
  }
  return true;
}

// The case numbers are the bit positions of the selection mask, so renumbering them would put
// other names on stored selections.
std::string LoadicatorQuantityName(int Ordinal) {
  switch (Ordinal) {
    case 0: return Translate("List");
    case 1: return Translate("Draft aft pp");
    case 2: return Translate("Mean moulded draft");
    case 3: return Translate("Draft forward pp");
    case 4: return Translate("Trim");
    case 5: return Translate("LCF");
    case 6: return Translate("LCB");
    case 7: return Translate("KM");
    case 8: return Translate("VCG");
    case 9: return Translate("GG'");
    case 10: return Translate("VCG'");
    case 11: return Translate("Roll period");
    case 12: return Translate("Max VCG'");
    case 13: return Translate("GM solid");
    case 14: return Translate("G'M liquid");
    case 15: return Translate("Immersion rate");
    case 16: return Translate("MCT");
    case 17: return Translate("Ixx");
    case 18: return Translate("Iyy");
    case 19: return Translate("Izz");
    case 20: return Translate("Lwl");
    case 21: return Translate("Bwl");
    case 22: return Translate("LCB %");
    default: return {};
  }
}
