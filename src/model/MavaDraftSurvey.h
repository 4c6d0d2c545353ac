#pragma once
// The draft survey of the model: two data sets (each with a date, three
// draft readings, named weights and a hydrostatic calculation of its own),
// four texts and the water density at the survey. The model makes one with
// itself, clears it with itself and stores it in the model file from
// version 288. The program keeps and stores the survey; no calculation here
// evaluates it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTavren;
class TMavaFileBuffer;
class IMavaHydrostaticCalc;
class TMavaDraftSurvey;
class TMavaDraftSurveyData;

struct TMavaDraftSurveyWeight {
  std::string Name;
  double Value = 0.0;
  bool operator==(const TMavaDraftSurveyWeight&) const = default;
};
using TMavaDraftSurveyWeights = std::vector<TMavaDraftSurveyWeight>;

class TMavaDraftSurveyDraftReading {
public:
  explicit TMavaDraftSurveyDraftReading(TMavaDraftSurveyData* AOwner) : Owner(AOwner) { Clear(); }
  TMavaDraftSurveyDraftReading(const TMavaDraftSurveyDraftReading&) = delete;
  TMavaDraftSurveyDraftReading& operator=(const TMavaDraftSurveyDraftReading&) = delete;

  TMavaDraftSurveyData* const Owner;
  std::string ReadingText;
  bool ReadingFlag = true;
  std::array<double, 4> ReadingValues{};

  // Flag True, no text, the values 0.
  void Clear();
  // Boolean flag, String text, four Floats.
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
};

class TMavaDraftSurveyData {
public:
  // Makes the readings and, when the survey belongs to a model, a
  // calculation object the model lists.
  explicit TMavaDraftSurveyData(TMavaDraftSurvey* AOwner);
  ~TMavaDraftSurveyData();
  TMavaDraftSurveyData(const TMavaDraftSurveyData&) = delete;
  TMavaDraftSurveyData& operator=(const TMavaDraftSurveyData&) = delete;

  TMavaDraftSurvey* const Owner;
  double SurveyDate = 0.0;  // date-time: days since 30 December 1899
  TMavaDraftSurveyDraftReading Reading1{this}, Reading2{this}, Reading3{this};
  TMavaDraftSurveyWeights Weights;
  // Null when the survey has no model.
  std::unique_ptr<IMavaHydrostaticCalc> Calculation;

  int WeightCount() const { return static_cast<int>(Weights.size()); }
  // Date 0, the readings cleared, no weights.
  void Clear();
  // DateTime date, the three readings, an Integer weight count and per
  // weight a String name and a Float value. A count the bytes left cannot
  // hold is a read error.
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
};

class TMavaDraftSurvey {
  // First, so that the data sets find the model while they are made.
  TTavren* const Owner;

public:
  // Owner may be null (a survey on its own takes the density 1.025).
  explicit TMavaDraftSurvey(TTavren* AOwner);
  ~TMavaDraftSurvey();
  TMavaDraftSurvey(const TMavaDraftSurvey&) = delete;
  TMavaDraftSurvey& operator=(const TMavaDraftSurvey&) = delete;

  TTavren* OwnerShip() const noexcept { return Owner; }

  bool HasSurvey = false;  // when False nothing else is stored
  std::string SurveyText1, SurveyText2, SurveyText3, SurveyText4;
  double WaterDensity = 1.025;
  TMavaDraftSurveyData FirstSurvey{this};
  TMavaDraftSurveyData SecondSurvey{this};

  // No survey, both data sets cleared, no texts, the project's density.
  void Clear();
  // The model's record: Boolean HasSurvey; when True the four texts, the
  // density and both data sets. Reading starts with Clear.
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
};
