// The weights table of a loading condition's report: every item under its
// weight group with density, filling, weight, centre and free-surface
// moment; group totals where a group has more than one counted row; the
// parts the lightship holds beyond its filter; lightship, deadweight and
// displacement; and footnotes for the free-surface modes of liquid tanks.
#include <array>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "loading/MavaCrane.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaPlacedItemGeometry.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaLoadCaseReportRows.h"
#include "model/MavaEnumerationTexts.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"
#include "tanks/MavaTanklist.h"

using namespace MavaLcReport;

namespace {

constexpr int WtColumns = 8;

bool WtOnLightshipPart(const TMavaLoadCaseItem& I) {
  if (!I.Position || !I.Position->Owner) return false;
  const TMavaWeightGroup* G = I.Position->Owner->WeightGroup;
  return G && G->PartOfLightShip;
}

bool WtIsGear(const TMavaLoadCaseItem& I) { return I.Kind() == ikCrane || I.Kind() == ikAFrame; }

// The weight of a placed item's part that the condition's sums count: with
// a ballast index the position's share (and the part's own weight when no
// lightship takes it), without one the item's weight.
double WtPlacedWeight(const TMavaLoadCaseItem& I) {
  return I.BallastIndex != 255 ? PlacedConditionWeight(I) : I.GetWeight();
}

// What a crane's or A-frame's row shows, as the sums count it: the load at
// the rope point and, when the gear's own weight goes with the condition,
// the gear's parts where the item's settings put them.
void WtGearWeight(const TMavaLoadCaseItem& I, double& W, T3DCoordinate& At) {
  W = I.GetWeight();
  At = I.GetCentreOfGravity();  // brings the crane state up to date
  if (!I.CraneStructureCounts()) return;
  T3DCoordinate M{W * At.X, W * At.Y, W * At.Z};
  for (const TMavaCraneWeightItem& R : I.CraneProperties.Structure) {
    W += R.Weight;
    M = {M.X + R.Weight * R.Centre.X, M.Y + R.Weight * R.Centre.Y, M.Z + R.Weight * R.Centre.Z};
  }
  if (W != 0.0) At = {M.X / W, M.Y / W, M.Z / W};
}

}  // namespace

void TMavaLoadCase::ReportCondition(TReportLines& Lines, const std::vector<TMavaLoadCaseItem*>& LightshipExtra) {
  TTavren& M = *Model();
  const TMavaProjectUnits& U = *M.ProjectUnits;
  const std::string Len = U.Dimensions()->GetUnitSymbolHTML();
  auto Weight = [&](double W) { return U.StabilityWeight()->FormatValue(W); };
  auto FSMText = [&](double V) { return U.FreeSurfaceMoment()->FormatValue(V); };
  // Description, density, filling, weight, the centre, the moment.
  auto Cells = [&](const std::string& Name, const std::string& Density, const std::string& Filling,
                   const std::string& W, const T3DCoordinate* G, const std::string& FSM) {
    std::vector<std::string> c = {Name, Density, Filling, W};
    for (int k = 0; k < 3; ++k) c.push_back(G ? M.FormatCoordinate(k, *G, true) : std::string());
    c.push_back(FSM);
    return c;
  };

  TReportRows Head, Foot;
  std::vector<TReportRows> Blocks;
  {
    std::vector<std::string> Captions = {HTMLText(Translate("Description")), HTMLText(Translate("Density")),
                                         HTMLText(Translate("Filling")), HTMLText(Translate("Weight"))};
    for (int k = 0; k < 3; ++k) Captions.push_back(HTMLText(M.CoordinateText(k, "", "", "")));
    Captions.push_back(HTMLText(Translate("FSM")));
    AddReportLine(Row(Captions), Head);
    AddReportLine(ClassRow({"", U.TankDensity()->GetUnitSymbolHTML(), "%", U.StabilityWeight()->GetUnitSymbolHTML(),
                            Len, Len, Len, U.FreeSurfaceMoment()->GetUnitSymbolHTML()},
                           "OV_Table_Units"),
                  Head);
  }

  std::array<bool, 6> Modes{};
  double FSMSum = 0.0;
  // After the groups, the items that belong to none (a tank whose group
  // went, an item made outside the editor): they weigh in the displacement
  // and their free surface in GM', so they have rows too.
  for (std::int32_t g = 0; g <= M.NumberOfWeightGroups(); ++g) {
    TMavaWeightGroup* G = g < M.NumberOfWeightGroups() ? M.WeightGroup(g) : nullptr;
    if (!G && g < M.NumberOfWeightGroups()) continue;
    const std::string GroupName = G ? UserText(G->Description()) : HTMLText(Translate("Miscellaneous"));
    std::vector<TMavaLoadCaseItem*> Items;
    for (std::int32_t i = 0; i < ItemCount(); ++i) {
      TMavaLoadCaseItem* I = Item(i);
      if (I->GetWeightGroup() != G || I->Kind() == ikLightship) continue;
      if (WtOnLightshipPart(*I) && I->BallastIndex == 255) continue;
      if (I->IsPlaced() && std::fabs(I->GetWeight()) < 0.001 && !WtOnLightshipPart(*I)) continue;
      if (WtIsGear(*I)) {
        double W = 0.0;
        T3DCoordinate At;
        WtGearWeight(*I, W, At);
        if (std::fabs(W) < 1e-5) continue;
      }
      Items.push_back(I);
    }
    if (Items.empty()) continue;
    TReportRows Block;
    AddReportLine(TitleRow(GroupName, WtColumns), Block);
    int Counted = 0;
    for (TMavaLoadCaseItem* I : Items) {
      const std::uint8_t k = I->Kind();
      const std::string Name = UserText(I->GetName());
      if (WtIsGear(*I)) {
        double W = 0.0;
        T3DCoordinate At;
        WtGearWeight(*I, W, At);
        AddReportLine(Row(Cells(Name, "", "", Weight(W), &At, "")), Block);
        ++Counted;
      } else if (k == ikOpenToTheSea && I->Tank()) {
        // Open to the sea: its water is buoyancy lost, not a weight row.
      } else if (HasTankResults(k) && I->Tank()) {
        if (!I->ResultsValid()) I->CalculateTank();
        const TMavaItemResults& R = I->UprightResults;
        const T3DCoordinate At{R[MavaItemResult::Centre], R[MavaItemResult::Centre + 1],
                               R[MavaItemResult::Centre + 2]};
        std::string FSM = FSMText(R[MavaItemResult::FreeSurfaceMoment]);
        const int Mode = I->FreeSurfaceMode;
        if (Mode != 0) {
          FSM = HTMLUnderline(FSM) + " " + HTMLSuperscript(HTMLBold(std::to_string(Mode)));
          if (k == ikTankLiquid && Mode > 0 && Mode <= 5) Modes[static_cast<std::size_t>(Mode)] = true;
        }
        AddReportLine(Row(Cells(Name, U.TankDensity()->FormatValue(I->Density),
                                FloatToDec(R[MavaItemResult::Filling], 1), Weight(I->GetWeight()), &At, FSM)),
                      Block);
        ++Counted;
      } else if (!I->IsPlaced()) {
        const T3DCoordinate At = I->GetCentreOfGravity();
        AddReportLine(Row(Cells(Name, "", "", Weight(I->GetWeight()), &At, FSMText(I->GetFreeSurfaceMoment()))),
                      Block);
        ++Counted;
      } else {
        const double Condition = WtPlacedWeight(*I);
        if (std::fabs(Condition) > 1e-5) {
          const T3DCoordinate At = I->GetCentreOfGravity();
          AddReportLine(Row(Cells(Name, "", "", Weight(Condition), &At, FSMText(I->GetFreeSurfaceMoment()))), Block);
        }
        // Away from home at a fixed position: the position's name says where.
        if (PresetFixed(*I) && !WtOnLightshipPart(*I) && I->Preset != I->Position->DefaultPosition)
          AddReportLine(Row(Cells(Name, "", "", HTMLBold(UserText(I->Preset->Name)), nullptr, "")), Block);
      }
    }
    TGroupTotals T;
    WeightGroupTotals(G, T);
    if (Counted > 1)
      AddReportLine(ClassRow(Cells(HTMLText(Translate("Totals for")) + " " + GroupName, "", "",
                                   Weight(T.Weight), &T.Centre,
                                   T.HasFreeSurface ? HTMLBold(FSMText(T.FreeSurfaceMoment)) : std::string()),
                             "OV_Table_Footer_Row"),
                    Block);
    AddReportLine(AddTableRow({""}, {WtColumns}, {}), Block);
    FSMSum += T.FreeSurfaceMoment;
    Blocks.push_back(std::move(Block));
  }

  const TMavaLightshipFilter* Filter = nullptr;
  for (std::int32_t i = 0; i < ItemCount() && !Filter; ++i)
    if (Item(i)->Kind() == ikLightship) Filter = Item(i)->LightshipFilter();
  if (!LightshipExtra.empty() && Filter) {
    TReportRows Block;
    AddReportLine(TitleRow(HTMLText(Translate("Calculation of lightship")), WtColumns), Block);
    const TMavaWeightSum Empty = Filter->GetWeight(nullptr, false, false);
    AddReportLine(Row(Cells(HTMLText(Translate("Empty ship")), "", "", Weight(Empty.Weight), &Empty.Centre, "")),
                  Block);
    for (const TMavaLoadCaseItem* I : LightshipExtra) {
      if (PresetFixed(*I) && WtOnLightshipPart(*I)) {
        AddReportLine(Row(Cells(UserText(I->GetName()), "", "",
                                HTMLFont("", 0x0000FF, HTMLBold(UserText(I->Preset->Name))), nullptr, "")),
                      Block);
        continue;
      }
      // The share the lightship item counts.
      const double Lightship = I->IsPlaced() ? PlacedLightshipWeight(*I) : 0.0;
      if (std::fabs(Lightship) <= 1e-5) continue;
      const T3DCoordinate At = I->GetCentreOfGravity();
      AddReportLine(Row(Cells(UserText(I->GetName()), "", "", Weight(Lightship), &At, "")), Block);
    }
    Blocks.push_back(std::move(Block));
  }

  const T3DCoordinate LG = LightshipCentreOfGravity(), DG = DeadweightCentreOfGravity(), G = CentreOfGravity();
  AddReportLine(Row(Cells(HTMLText(Translate("Lightship")), "", "", Weight(LightshipWeight()), &LG, "")), Foot);
  AddReportLine(Row(Cells(HTMLText(Translate("Deadweight")), "", "", Weight(Deadweight()), &DG, FSMText(FSMSum))),
                Foot);
  AddReportLine(Row(Cells(HTMLText(Translate("Displacement")), "", "", Weight(TotalWeight()), &G, FSMText(FSMSum))),
                Foot);
  AddTableFromRows(Lines, "100%", Head, Blocks, Foot, "", "");

  bool Any = false;
  for (bool b : Modes) Any = Any || b;
  if (Any) {
    Lines.Add(HTMLLineBreaks(1));
    Lines.Add("<font size=\"-3\">");
    const double Threshold = Owner->Options.GetFSCThresholdValue() * 100.0;
    for (int m = 1; m <= 5; ++m) {
      if (!Modes[static_cast<std::size_t>(m)]) continue;
      std::string Text;
      SurfaceMomentModeText(m, Threshold, Text);
      Lines.Add(std::to_string(m) + " = " + HTMLText(Text) + HTMLLineBreaks(1));
    }
    Lines.Add("</font>");
    Lines.Add(HTMLLineBreaks(1));
  }
  Lines.Add(HTMLLineBreaks(1));
}
