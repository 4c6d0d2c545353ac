#pragma once
// The inclining test of the ship, or a lightweight survey without inclining:
// its general information and conditions, the draft readings at three pairs
// of marks, the test weights, pendulums and observations (moves of test
// weights with the pendulum readings), and four lists of weights that turn
// the ship as inclined into the lightship. From these it computes the
// floating position at the observed drafts, GM per observation and per
// pendulum, and the lightship weight and centre (MavaIncliningTestCalc.cpp).
//
// The model holds it by TMavaIncliningTestBase (model/); IncliningTestOf
// reaches it from above the model.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "model/MavaIncliningTestBase.h"

class TTavren;
class TTavrenBase;
class TMavaFileBuffer;
class TMavaHydrostaticCalc;
class TMavaTank;
class TMavaIncliningTest;
class TMavaIncliningTestMove;
class TReportLines;
class TReportPictures;
class TMavaGraph;

// The reading at one pair of draft marks.
class TMavaIncliningTestDraftReading {
public:
  explicit TMavaIncliningTestDraftReading(TMavaIncliningTest* AOwner) : Owner(AOwner) {}
  double Position = 0.0;
  double DraftPS = 0.0, DraftSB = 0.0;  // from the bottom of the keel
  double KeelPlateThickness = 0.0;
  double KeelHeight = 0.0;  // bottom of the keel above base

  double MeanDraft() const { return (DraftPS + DraftSB) * 0.5; }
  double MouldedDraft() const { return MeanDraft() - KeelPlateThickness + KeelHeight; }
  // Degrees, from the difference of the two readings over the design beam.
  double HeelAngle() const;
  // Each stores a value only when it differs by more than 1e-5; the model
  // is then marked modified. The drafts also drop the liquids' contents.
  void SetPosition(double Value);
  void SetKeelPlateThickness(double Value);
  void SetKeelHeight(double Value);
  void SetDraftPS(double Value);
  void SetDraftSB(double Value);
  void Clear();
  void LoadBinary(TMavaFileBuffer& B);
  void SaveBinary(TMavaFileBuffer& B) const;

private:
  bool Store(double& Field, double Value, bool Drafts);
  TMavaIncliningTest* Owner;
};

// A test weight; its number is its place in the test's list.
class TMavaIncliningWeight {
public:
  explicit TMavaIncliningWeight(TMavaIncliningTest* AOwner) : Owner(AOwner) {}
  std::string Description;
  double Weight = 0.0;
  double Length = 0.0, Width = 0.0, Height = 0.0;  // the block drawn
  T3DCoordinate Position;  // before the first observation

  std::string DisplayName() const;
  bool HasDimensions() const { return Length * Width * Height > 0.001; }
  void GetBox(T3DCoordinate& Min, T3DCoordinate& Max) const;
  void Clear();
  void LoadBinary(TMavaFileBuffer& B);
  void SaveBinary(TMavaFileBuffer& B) const;
  TMavaIncliningTest* Test() const noexcept { return Owner; }

private:
  TMavaIncliningTest* Owner;
};

class TMavaIncliningPendulum {
public:
  explicit TMavaIncliningPendulum(TMavaIncliningTest* AOwner) : Owner(AOwner) {}
  std::string Description;
  double Length = 0.0;

  std::string DisplayName() const;
  // The observation K's quantities for this pendulum (0 when the pendulum
  // or the observation is not the test's).
  double Reading(std::int32_t K) const;
  double Tangent(std::int32_t K) const;
  double RelativeTangent(std::int32_t K) const;
  double Angle(std::int32_t K) const;
  double GM(std::int32_t K) const;
  // 1 / (slope of the tangents over the total inclining moments) / the
  // displacement, over the observations not discarded; 0 without a line.
  double AverageGM() const;
  // The least-squares line of the tangents over the moments; False without.
  bool TangentLine(double& Slope, double& Intercept) const;
  void Clear();
  void LoadBinary(TMavaFileBuffer& B);
  void SaveBinary(TMavaFileBuffer& B) const;

private:
  std::int32_t Index() const;
  TMavaIncliningTest* Owner;
};

// One test weight moved in an observation, over a transverse distance.
class TMavaIncliningTestWeightShift {
public:
  explicit TMavaIncliningTestWeightShift(TMavaIncliningTestMove* AOwner) : Owner(AOwner) {}
  TMavaIncliningWeight* TestWeight = nullptr;  // one of the test's, not owned
  double Distance = 0.0;

  double Moment() const { return TestWeight ? TestWeight->Weight * Distance : 0.0; }
  T3DCoordinate PositionBefore() const;
  T3DCoordinate PositionAfter() const;
  void Clear();

private:
  TMavaIncliningTestMove* Owner;
};

// One observation.
class TMavaIncliningTestMove {
public:
  explicit TMavaIncliningTestMove(TMavaIncliningTest* AOwner) : Owner(AOwner) {}
  std::vector<std::unique_ptr<TMavaIncliningTestWeightShift>> Shifts;
  // One deflection per pendulum, from the pendulum's zero before the first
  // observation; always as many as the test has pendulums.
  std::vector<double> Readings;
  bool Discard = false;  // reported, left out of the regressions

  TMavaIncliningTestWeightShift* AddShift();
  std::int32_t ShiftCount() const { return static_cast<std::int32_t>(Shifts.size()); }
  TMavaIncliningTestWeightShift* Shift(std::int32_t I) const;
  void Clear();

  double ShiftingMoment() const;
  double TotalInclMoment() const;
  double Tangent(std::int32_t I) const;
  double Angle(std::int32_t I) const;
  double RelativeTangent(std::int32_t I) const;
  double GM(std::int32_t I) const;
  // Where the test weight stands after this observation.
  T3DCoordinate WeightPosition(const TMavaIncliningWeight* Weight) const;
  std::int32_t Index() const;
  TMavaIncliningTest* Test() const noexcept { return Owner; }

private:
  TMavaIncliningTest* Owner;
};

class TMavaWeights;

// A weight or liquid to be taken into account for the lightship.
class TMavaWeight {
public:
  explicit TMavaWeight(TMavaWeights* AOwner) : Owner(AOwner) {}
  std::string Description;
  double Weight = 0.0;  // with a tank: the liquid's weight
  T3DCoordinate Position;     // for a relocated weight its new position
  T3DCoordinate OldPosition;  // a relocated weight's position during the test
  double FreeSurfaceMoment = 0.0;  // without tank
  double Density = 1.0;
  bool IncludeFreeSurface = true;
  // Contents of the linked tank at the observed waterplane, kept until
  // invalidated (never stored).
  bool Calculated = false;
  double Filling[8] = {};  // the level search's record: [4] volume, [5..7] centre
  double ActualWeight = 0.0;
  double CalculatedFreeSurfaceMoment = 0.0;
  T3DPlane LiquidPlane;

  TMavaTank* GetTank() const noexcept { return FTank; }
  // Stores when it differs by more than 1e-6; drops the contents.
  void SetWeight(double Value);
  void SetTank(TMavaTank* Tank);
  // The liquid's density; a change drops the contents.
  void SetDensity(double Value);
  void SetIncludeFreeSurface(bool Value);
  bool RemoveTank(const TTavrenBase* Tank);
  void Invalidate();
  std::string DisplayName() const;
  bool UsesTankFreeSurface() const { return FTank == nullptr || IncludeFreeSurface; }

  bool CalculateTankContents(double (&AFilling)[8], double& AWeight, double& AFreeSurfaceMoment);
  double GetWeight();
  T3DCoordinate GetPosition();
  double GetFreeSurfaceMoment();
  void Clear();
  void LoadBinary(TMavaFileBuffer& B);
  void SaveBinary(TMavaFileBuffer& B) const;

private:
  friend class TMavaWeights;
  void Modified();
  TMavaWeights* Owner;
  TMavaTank* FTank = nullptr;
};

class TMavaWeights {
public:
  explicit TMavaWeights(TMavaIncliningTest* AOwner) : Owner(AOwner) {}
  std::vector<std::unique_ptr<TMavaWeight>> Items;

  std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }
  TMavaWeight* Item(std::int32_t I) const;
  TMavaWeight* Add();
  void Clear() { Items.clear(); }
  void InvalidateAll();
  bool RemoveTank(const TTavrenBase* Tank);
  void LoadBinary(TMavaFileBuffer& B);
  void SaveBinary(TMavaFileBuffer& B) const;
  TMavaIncliningTest* Test() const noexcept { return Owner; }

private:
  TMavaIncliningTest* Owner;
};

// The sums of a weight list: total weight, centres at the old and at the
// (effective) positions, free-surface moment.
struct TMavaWeightSums {
  double Weight = 0.0;
  T3DCoordinate OldCentre, Centre;
  double FreeSurfaceMoment = 0.0;
};

// The floating position the draft readings give.
struct TMavaObservedDrafts {
  double MeanDraft = 0.0, HydrostaticDraft = 0.0, Trim = 0.0, Heel = 0.0, Deflection = 0.0;
  T3DPlane Waterplane;
};

class TMavaIncliningTest : public TMavaIncliningTestBase {
public:
  explicit TMavaIncliningTest(TTavren* AOwner);
  ~TMavaIncliningTest() override;

  // --- identification, attendees, conditions
  std::string ShipName, CallSign, IMONumber, MMSINumber, Flag, Classification, ClassIdentification, Builder,
      YardNumber, YearBuilt, Location;
  double TestDate = 0.0;  // days since 30 December 1899, the fraction the time
  std::string YardRepresentatives, OwnerRepresentatives, ClassRepresentatives, AdditionalAttendees, ConductedBy;
  double WindSpeed = 0.0;
  std::string WindDirection, Notes;
  bool CorrectForDeflection = true;
  bool WeatherConditionsOK = false, SufficientWaterDepth = false, MooringLinesSlack = false;
  bool UseMidshipMarks = true;
  enum : std::uint8_t { TkInclining = 0, TkLightweightSurvey = 1 };
  std::uint8_t TestKind = TkInclining;
  std::uint8_t StoredOption = 0;  // kept as read
  double LightshipVCG = 0.0;      // known lightship VCG of a lightweight survey
  double WaterDensity = 1.025;
  // A change drops the liquids' contents and the evaluated position.
  void SetWaterDensity(double Value);

  std::vector<std::unique_ptr<TMavaIncliningWeight>> TestWeights;
  std::vector<std::unique_ptr<TMavaIncliningPendulum>> Pendulums;
  std::vector<std::unique_ptr<TMavaIncliningTestMove>> Moves;
  TMavaIncliningTestDraftReading DraftAft{this}, DraftMid{this}, DraftForward{this};
  TMavaWeights LiquidsToRemove{this}, WeightsToRemove{this}, WeightsToRelocate{this}, WeightsToAdd{this};
  // The observed floating position as last computed (not stored).
  double Heel = 0.0, Trim = 0.0;

  TMavaHydrostaticCalc& Hydrostatics() const noexcept { return *FHydrostatics; }
  TTavren* Model() const noexcept { return Owner; }

  // --- TMavaIncliningTestBase
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  bool RemoveTank(const TTavrenBase* Tank) override;
  void InvalidateLiquids() override;

  // --- lists
  TMavaIncliningWeight* AddTestWeight();
  TMavaIncliningPendulum* AddPendulum();
  TMavaIncliningTestMove* AddMove();
  std::int32_t WeightCount() const { return static_cast<std::int32_t>(TestWeights.size()); }
  std::int32_t PendulumCount() const { return static_cast<std::int32_t>(Pendulums.size()); }
  std::int32_t MoveCount() const { return static_cast<std::int32_t>(Moves.size()); }
  TMavaIncliningWeight* TestWeight(std::int32_t I) const;
  TMavaIncliningPendulum* Pendulum(std::int32_t I) const;
  TMavaIncliningTestMove* Move(std::int32_t I) const;
  std::int32_t IndexOfWeight(const TMavaIncliningWeight* W) const;
  std::int32_t IndexOfPendulum(const TMavaIncliningPendulum* P) const;
  std::int32_t IndexOfMove(const TMavaIncliningTestMove* M) const;

  // --- calculation (MavaIncliningTestCalc.cpp)
  bool DraftsValid() const;
  bool DeflectionCorrectionActive() const { return CorrectForDeflection && UseMidshipMarks; }
  // The floating position of the readings, with the hull integrated at it
  // on the test's own calculation in the test's water (again only when the
  // position, the water or the hull changed since the last evaluation).
  // False (all zero) for invalid readings.
  bool DraftsAtPerpendiculars(TMavaObservedDrafts& Out);
  // The waterplane of DraftsAtPerpendiculars, or (0, 0, 1, 0) without one.
  T3DPlane ObservedWaterplane();
  double Displacement() const;
  TMavaWeightSums SumWeights(TMavaWeights& List, bool IncludeTestWeights);
  double LightshipWeight();
  // Leaves G as it is when the lightship weighs less than 1e-5.
  void LightshipCentreOfGravity(T3DCoordinate& G);
  double AverageGM();
  double FreeSurfaceCorrection();
  T3DCoordinate CentreOfGravityAsInclined();
  // Evaluates the floating position once (the model check first unless
  // SkipModelCheck or the project disables it); the drafts and the
  // hydrostatics stay for the report. False for invalid readings.
  bool Calculate(bool SkipModelCheck);
  // The evaluation Calculate made (valid while ObservedValid).
  const TMavaObservedDrafts& Observed() const noexcept { return FObserved; }
  bool ObservedValid() const noexcept { return FObservedValid; }

  // --- report (MavaIncliningTestReport.cpp)
  // Calculate, then, when report lines are given and the ship displaces
  // more than 1e-4, the report's sections at heading level Level (graphs
  // only with pictures). The sections reuse the one evaluation of the
  // drafts and run in the test's water, which is the project's again after.
  virtual void CalculateAndReport(TReportLines* Lines, TReportPictures* Pictures, std::int32_t Level,
                                  bool SkipModelCheck);
  void GeneralInformationSection(TReportLines& Lines, std::int32_t Level);
  void ObservedDraftsSection(TReportLines& Lines, TReportPictures* Pictures, std::int32_t Level);
  void ArrangementSection(TReportLines& Lines, TReportPictures* Pictures, std::int32_t Level);
  void ObservationsSection(TReportLines& Lines, TReportPictures* Pictures, std::int32_t Level);
  void ObservationTable(TReportLines& Lines, const TMavaIncliningTestMove& Move);
  void GMCalculationSection(TReportLines& Lines, TReportPictures* Pictures, std::int32_t Level);
  void PendulumSection(TReportLines& Lines, TReportPictures* Pictures, const TMavaIncliningPendulum& Pendulum,
                       std::int32_t Level);
  void WeightsSection(TReportLines& Lines, std::int32_t Level);
  void WeightListTable(TReportLines& Lines, const std::string& Title, TMavaWeights& List, bool Liquids,
                       bool IncludeTestWeights, bool Relocated, std::int32_t Level);
  void HydrostaticsSection(TReportLines& Lines, std::int32_t Level);
  void LightshipSection(TReportLines& Lines, std::int32_t Level);
  // The graphs of the report: the drafts at the three marks, and a
  // pendulum's inclining moments over its tangents with their
  // least-squares line (series 0 the points, series 1 the line).
  std::unique_ptr<TMavaGraph> DeflectionGraph();
  std::unique_ptr<TMavaGraph> LinearityPlot(const TMavaIncliningPendulum& Pendulum);

private:
  void ClearLists();
  void LoadLegacyDraftReadings(TMavaFileBuffer& B);
  std::unique_ptr<TMavaHydrostaticCalc> FHydrostatics;
  // The evaluation of the readings: the hull is integrated once per
  // change of readings, density or hull, and reused by every quantity.
  TMavaObservedDrafts FObserved;
  bool FObservedValid = false;
  bool FEvaluated = false;
  double FEvaluatedDensity = 0.0;
};

// The model's test (never null for a model).
TMavaIncliningTest* IncliningTestOf(const TTavren* Model);
