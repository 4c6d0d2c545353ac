#pragma once
// What the report of a loading condition holds, as the user chooses it in
// the preferences: the ordered chapter list and the quick-solution
// quantities of its hydrostatic particulars.
#include <cstdint>
#include <string>
#include <vector>

// The chapter kinds in ordinal order; 1, 6, 8 and 9 write nothing in the
// report of one condition (other reports use them).
enum TMavaLoadCaseReportChapterKind : std::uint8_t {
  rcWindSilhouette = 0,
  rcTankPlan = 1,
  rcHydrostaticParticulars = 2,
  rcSummary = 3,
  rcTanks = 4,
  rcRightingLevers = 5,
  rcLoadingConditionParticulars = 6,
  rcStabilityCurve = 7,
  rcCriticalPoints = 8,
  rcCriteria = 9,
};
constexpr int LoadCaseReportChapterKinds = 10;

struct TMavaLoadCaseReportChapter {
  std::uint8_t Kind = 0;
  bool Enabled = false;
  bool operator==(const TMavaLoadCaseReportChapter&) const = default;
};
using TMavaLoadCaseReportChapters = std::vector<TMavaLoadCaseReportChapter>;

// The name under which the preferences list the kind; empty out of range.
std::string LoadCaseReportChapterName(int Kind);
// All ten kinds in ordinal order; the wind silhouette, the particulars, the
// summary, the tanks, the righting levers and the stability curve enabled.
TMavaLoadCaseReportChapters DefaultLoadCaseReportChapters();
// A list as read from a file is used when it names every kind once;
// otherwise the default stands.
bool IsCompleteLoadCaseReportChapterList(const TMavaLoadCaseReportChapters& List);

// The quick-solution quantities: the ordinal is the bit of the selection.
constexpr int LoadicatorQuantityCount = 23;
enum : int { lqRollPeriod = 11 };
// Every quantity a selection may hold (bits 0 to 22): "Roll period" is
// among them, though not in the default.
constexpr std::uint32_t AllLoadicatorQuantities = 0x7FFFFFu;
// Every quantity but "Roll period".
constexpr std::uint32_t DefaultLoadicatorQuantities = AllLoadicatorQuantities & ~(1u << lqRollPeriod);
// The translated name; empty out of range.
std::string LoadicatorQuantityName(int Ordinal);
