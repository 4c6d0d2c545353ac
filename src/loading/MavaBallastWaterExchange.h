#pragma once
// Ballast water exchange at sea: for base loading conditions, a sequence of
// stages that give some ballast tanks new contents (weight, density) and an
// exchange method. Each stage becomes a loading condition that is
// calculated; its table shows per ballast tank the filling, volume, weight
// and free-surface moment, whether the tank is ballasted or de-ballasted,
// how long pumping takes at the plan's capacity and whether the tank still
// holds unexchanged water (MavaBallastWaterExchangeReport.cpp).
//
// The model holds the exchange by TMavaBallastWaterExchangeBase (model/);
// BallastWaterExchangeOf reaches it from above the model.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/MavaBallastWaterExchangeBase.h"

class TMavaBallastWaterExchange;
class TMavaBallastWaterCondition;
class TMavaFileBuffer;
class TMavaLoadCase;
class TMavaLoadCaseItem;
class TMavaTank;
class TReportLines;
class TReportPictures;
class TTavren;
class TTavrenBase;

// One ballast tank of a stage. Tank, InOperation, Weight, Density and
// Method are the user's; the others are derived by the tables.
struct TMavaBallastExchangeRecord {
  TMavaTank* Tank = nullptr;
  // The stage changes the tank (operating); idle records only carry the
  // tank's state into the stage and are not stored.
  bool InOperation = false;
  double Weight = 0.0;
  double Density = 1.025;
  // The load-case item's free-surface mode the moment is taken under:
  // 0 at the actual filling, 2 the tank's maximum.
  std::uint8_t FreeSurfaceMode = 0;
  double FreeSurfaceMoment = 0.0;
  bool Contaminated = false;
  // 0 sequential, 1 flow-through, 2 dilution.
  std::uint8_t Method = 0;
};

enum TMavaExchangeMethod : std::uint8_t { emSequential = 0, emFlowThrough = 1, emDilution = 2 };

// The tank state before each stage, computed once for the tanks asked.
using TMavaBallastPriorStates = std::unordered_map<const TMavaTank*, TMavaBallastExchangeRecord>;

class TMavaBallastExchangeStage {
public:
  explicit TMavaBallastExchangeStage(TMavaBallastWaterCondition* AOwner) : Owner(AOwner) {}
  TMavaBallastWaterCondition* const Owner;

  std::string Name;
  std::vector<TMavaBallastExchangeRecord> Data;

  void Clear();
  std::int32_t Count() const { return static_cast<std::int32_t>(Data.size()); }
  std::int32_t Index() const;
  // True and a copy of the stage's (first) record of the tank, or false
  // and a cleared record.
  bool FindRecord(const TMavaTank* Tank, TMavaBallastExchangeRecord& Record) const;
  bool IsFirstStage() const { return Index() <= 0; }
  // The tank's state before this stage: the base condition's item, then
  // every earlier stage of the condition in order.
  TMavaBallastExchangeRecord PriorState(TMavaTank* Tank) const;
  // The same for several tanks with one walk over the earlier stages.
  TMavaBallastPriorStates PriorStates(const std::vector<TMavaTank*>& Tanks) const;
  // One record per ballast tank of the whole exchange, in that order: idle
  // with the prior state, operating where an operating record of the tank
  // was; records of other tanks are dropped.
  void Synchronise();
  // The free-surface mode of a record in this stage (the 98 % rule).
  std::uint8_t FreeSurfaceModeOf(const TMavaBallastExchangeRecord& Record,
                                 const TMavaBallastExchangeRecord& Prior) const;
  // The tank's free-surface moment at Weight and Density under Mode, from a
  // copy of the base condition's item of the tank (the item stays as the
  // user left it); 0 without such an item.
  double TankFreeSurfaceMoment(TMavaTank* Tank, double Weight, double Density, std::uint8_t Mode) const;
  // Seconds to pump the stage's operating records at the plan's capacity.
  double Duration() const;
  double Duration(const TMavaBallastPriorStates& Prior) const;
  // The stage's loading condition, calculated; the caller owns it. It is
  // made with the load-case list as owner but not added to it.
  std::unique_ptr<TMavaLoadCase> CreateLoadCase(bool& Abort);
  // The same into a condition of the caller's (made with the load-case
  // list as owner), which keeps its prepared hydrostatics from stage to
  // stage.
  void CalculateInto(TMavaLoadCase& Case, bool& Abort);
  void RemoveTank(const TTavrenBase* Tank);

  // Reports (MavaBallastWaterExchangeReport.cpp).
  void WriteTable(TReportLines& Report, int Level, double& BallastMoment, double& TotalMoment);
  void WriteCompactReport(TReportLines& Report, int Level, TMavaLoadCase* LoadCase);

  void LoadFromStream(TMavaFileBuffer& B);
  void SaveToStream(TMavaFileBuffer& B) const;

private:
  // The base condition's copy with the stage's contents and modes.
  void FillLoadCase(TMavaLoadCase& Case);
};

class TMavaBallastWaterCondition {
public:
  explicit TMavaBallastWaterCondition(TMavaBallastWaterExchange* AOwner) : Owner(AOwner) {}
  virtual ~TMavaBallastWaterCondition() = default;
  TMavaBallastWaterCondition(const TMavaBallastWaterCondition&) = delete;
  TMavaBallastWaterCondition& operator=(const TMavaBallastWaterCondition&) = delete;
  TMavaBallastWaterExchange* const Owner;

  std::vector<std::unique_ptr<TMavaBallastExchangeStage>> Stages;
  // The base loading condition of the model's list (not owned), or none.
  TMavaLoadCase* LoadCase = nullptr;

  void Clear();
  std::int32_t StageCount() const { return static_cast<std::int32_t>(Stages.size()); }
  TMavaBallastExchangeStage* Stage(std::int32_t Index) const;
  TMavaBallastExchangeStage* AddStage();
  std::int32_t IndexOfStage(const TMavaBallastExchangeStage* Stage) const;
  std::string GetName() const;
  // Appends the ballast tanks of this condition: the active tanks of every
  // water-ballast group the base condition names a tank of, group by group.
  void CollectBallastTanks(std::vector<TMavaTank*>& List) const;
  // The base condition's first tank item of the tank, or none.
  TMavaLoadCaseItem* BaseItemOf(const TMavaTank* Tank) const;
  void RemoveTank(const TTavrenBase* Tank);
  static double ExchangeDuration(double OldVolume, double NewVolume, double Capacity, std::uint8_t Method);

  // Reports and evaluation (MavaBallastWaterExchangeReport.cpp).
  void WriteSummary(TReportLines& Report, int Level);
  virtual void Evaluate(int Level, TReportLines& Report, TReportLines& DetailReport, TReportPictures* Pictures,
                        bool& Abort);

  void LoadFromStream(TMavaFileBuffer& B);
  void SaveToStream(TMavaFileBuffer& B) const;
};

class TMavaBallastWaterExchange final : public TMavaBallastWaterExchangeBase {
public:
  explicit TMavaBallastWaterExchange(TTavren* AOwner);
  ~TMavaBallastWaterExchange() override;

  std::vector<std::unique_ptr<TMavaBallastWaterCondition>> Conditions;

  TTavren* Model() const noexcept { return Owner; }
  void Clear() override;
  std::int32_t ConditionCount() const { return static_cast<std::int32_t>(Conditions.size()); }
  TMavaBallastWaterCondition* Condition(std::int32_t Index) const;
  TMavaBallastWaterCondition* AddCondition();
  // The ballast tanks of every condition, condition after condition.
  void CollectBallastTanks(std::vector<TMavaTank*>& List) const;
  void RemoveTank(const TTavrenBase* Tank) override;
  void ForgetLoadCase(const TMavaLoadCase* Condition) override;
  // Volume of Weight tonnes at Density through the project's units.
  double VolumeOf(double Weight, double Density) const;
  // A volume of the project's unit in cubic metres, the unit of the pump's
  // rate (cubic metres per hour) in either unit system.
  double CubicMetres(double Volume) const;

  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
};

TMavaBallastWaterExchange* BallastWaterExchangeOf(const TTavren* Model);

// A record's volume (0 without a tank) and its filling in per cent of the
// tank's volume (0 for a tank of no volume).
double BallastRecordVolume(const TMavaBallastWaterExchange& Exchange, const TMavaBallastExchangeRecord& Record);
double BallastRecordFilling(const TMavaBallastWaterExchange& Exchange, const TMavaBallastExchangeRecord& Record);
