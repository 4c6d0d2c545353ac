/*
 * Resets, loads and saves a draft survey as nested records: the survey calls its two data sets,
 * and each of those calls its three readings and then handles its weights. Saving writes the
 * fields in the order loading reads them, with no version or tag in between, so the pairs must
 * change together. The hydrostatic calculations are made in the data sets' constructor and are
 * neither cleared nor stored.
 */
#include "model/MavaDraftSurvey.h"

#include "foundation/MavaFileBuffer.h"
#include "model/MavaHydrostaticCalcInterface.h"
#include "model/TavrenUnit.h"

// --- draft reading -----------------------------------------------------------

void TMavaDraftSurveyDraftReading::Clear() {
  ReadingFlag = true;
  ReadingText.clear();
  ReadingValues.fill(0.0);
}

void TMavaDraftSurveyDraftReading::LoadBinary(TMavaFileBuffer& Buffer) {
  Buffer.LoadBoolean(ReadingFlag);
  Buffer.LoadString(ReadingText);
  for (double& Value : ReadingValues) Buffer.LoadFloat(Value);
}

void TMavaDraftSurveyDraftReading::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddBoolean(ReadingFlag);
  Buffer.AddString(ReadingText);
  for (double Value : ReadingValues) Buffer.AddFloat(Value);
}

// --- data set ----------------------------------------------------------------

TMavaDraftSurveyData::TMavaDraftSurveyData(TMavaDraftSurvey* AOwner) : Owner(AOwner) {
  if (TTavren* Model = Owner ? Owner->OwnerShip() : nullptr) Calculation = CreateHydrostaticCalc(Model, true);
  Clear();
}

// Defined here, where the calculation's interface is included, because the header only
// forward-declares the type that the unique_ptr must delete.
TMavaDraftSurveyData::~TMavaDraftSurveyData() = default;

void TMavaDraftSurveyData::Clear() {
  SurveyDate = 0.0;
  Reading1.Clear();
  Reading2.Clear();
  Reading3.Clear();
  Weights.clear();
}

void TMavaDraftSurveyData::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  Buffer.LoadDateTime(SurveyDate);
  Reading1.LoadBinary(Buffer);
  Reading2.LoadBinary(Buffer);
  Reading3.LoadBinary(Buffer);
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // Each weight takes at least an empty name's length and a Float.
  if (n == 0 || !Buffer.CheckCount(n, 4 + (Buffer.SinglePrecision ? 4 : 8))) return;
  // The count is checked before this resize, so a damaged one cannot ask for a huge list. In
  // double precision a weight takes at least 4 + 8 = 12 bytes, so 10 weights need 120.
  Weights.resize(static_cast<std::size_t>(n));
  for (TMavaDraftSurveyWeight& W : Weights) {
    Buffer.LoadString(W.Name);
    Buffer.LoadFloat(W.Value);
  }
  // A failed read drops the whole list rather than keep half-read weights; the date and readings
  // are not reset.
  if (Buffer.ReadError) Weights.clear();
}

void TMavaDraftSurveyData::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddDateTime(SurveyDate);
  Reading1.SaveBinary(Buffer);
  Reading2.SaveBinary(Buffer);
  Reading3.SaveBinary(Buffer);
  Buffer.AddInteger(WeightCount());
  for (const TMavaDraftSurveyWeight& W : Weights) {
    Buffer.AddString(W.Name);
    Buffer.AddFloat(W.Value);
  }
}

// --- survey ------------------------------------------------------------------

TMavaDraftSurvey::TMavaDraftSurvey(TTavren* AOwner) : Owner(AOwner) { Clear(); }

TMavaDraftSurvey::~TMavaDraftSurvey() = default;

void TMavaDraftSurvey::Clear() {
  HasSurvey = false;
  FirstSurvey.Clear();
  SecondSurvey.Clear();
  SurveyText1.clear();
  SurveyText2.clear();
  SurveyText3.clear();
  SurveyText4.clear();
  // The settings may be missing as well as the model; both cases fall back to 1.025.
  WaterDensity = Owner && Owner->ProjectSettings ? Owner->ProjectSettings->WaterDensity() : 1.025;
}

void TMavaDraftSurvey::LoadBinary(TMavaFileBuffer& Buffer) {
  Clear();
  Buffer.LoadBoolean(HasSurvey);
  // Clear has already run, so a record without a survey leaves nothing of an earlier one.
  if (!HasSurvey) return;
  for (std::string* Text : {&SurveyText1, &SurveyText2, &SurveyText3, &SurveyText4}) Buffer.LoadString(*Text);
  Buffer.LoadFloat(WaterDensity);
  FirstSurvey.LoadBinary(Buffer);
  SecondSurvey.LoadBinary(Buffer);
}

void TMavaDraftSurvey::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddBoolean(HasSurvey);
  if (!HasSurvey) return;
  for (const std::string* Text : {&SurveyText1, &SurveyText2, &SurveyText3, &SurveyText4}) Buffer.AddString(*Text);
  Buffer.AddFloat(WaterDensity);
  FirstSurvey.SaveBinary(Buffer);
  SecondSurvey.SaveBinary(Buffer);
}
