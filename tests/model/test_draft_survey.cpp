// The model's draft survey: its record at every version, its calculation
// objects and what a damaged record does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaDraftSurvey.h"
#include "model/MavaHydrostaticCalcInterface.h"
#include "model/TavrenUnit.h"
#include "support/PeakMemory.h"
#include "support/RecordingDialogs.h"

namespace {

std::vector<std::uint8_t> SurveyBytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

void FillSurvey(TMavaDraftSurvey& S) {
  S.HasSurvey = true;
  S.SurveyText1 = "Initial survey";
  S.SurveyText4 = "Surveyor: J. Pérez";
  S.WaterDensity = 1.019;
  S.FirstSurvey.SurveyDate = 46010.375;
  S.FirstSurvey.Reading2.ReadingText = "Midship";
  S.FirstSurvey.Reading2.ReadingFlag = false;
  S.FirstSurvey.Reading2.ReadingValues = {4.12, 4.18, 0.25, -1.5};
  S.FirstSurvey.Weights = {{"Ballast", 812.5}, {"Fresh water", 96.0}, {"", -3.0}};
  S.SecondSurvey.SurveyDate = 46011.5;
  S.SecondSurvey.Reading3.ReadingValues[3] = 7.0;
}

// The record's size from its layout: a flag; with a survey four strings, a
// Float and two data sets of a date, three readings (flag, string, four
// Floats) and the weights (count, then name and Float each).
std::int64_t SurveyRecordSize(const TMavaDraftSurvey& S) {
  if (!S.HasSurvey) return 1;
  // Strings are stored in Windows-1252: one byte a character here.
  auto Text = [](const std::string& T) {
    return 4 + std::int64_t(std::count_if(T.begin(), T.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::int64_t n = 1 + Text(S.SurveyText1) + Text(S.SurveyText2) + Text(S.SurveyText3) + Text(S.SurveyText4) + 8;
  for (const TMavaDraftSurveyData* D : {&S.FirstSurvey, &S.SecondSurvey}) {
    n += 8;
    for (const TMavaDraftSurveyDraftReading* R : {&D->Reading1, &D->Reading2, &D->Reading3})
      n += 1 + Text(R->ReadingText) + 4 * 8;
    n += 4;
    for (const TMavaDraftSurveyWeight& W : D->Weights) n += Text(W.Name) + 8;
  }
  return n;
}

}  // namespace

TEST(DraftSurvey, RecordWithoutAndWithSurvey) {
  auto M = TTavren::Create();
  M->ProjectSettings->SetWaterDensity(1.0);
  TMavaDraftSurvey& S = *M->DraftSurvey;
  S.Clear();
  EXPECT_EQ(S.WaterDensity, 1.0);
  {  // no survey: one byte, and every field back at its default
    TMavaFileBuffer B;
    B.Version = 384;
    S.SurveyText1 = "not stored";
    S.FirstSurvey.Weights.push_back({"not stored", 1});
    S.SaveBinary(B);
    EXPECT_EQ(SurveyBytes(B), std::vector<std::uint8_t>{0});
    TMavaDraftSurvey R(M.get());
    R.HasSurvey = true;
    R.SurveyText3 = "old";
    R.WaterDensity = 2.0;
    R.SecondSurvey.Reading1.ReadingFlag = false;
    B.Rewind();
    R.LoadBinary(B);
    EXPECT_FALSE(B.ReadError);
    EXPECT_FALSE(R.HasSurvey);
    EXPECT_EQ(R.SurveyText3, "");
    EXPECT_EQ(R.WaterDensity, 1.0);
    EXPECT_TRUE(R.SecondSurvey.Reading1.ReadingFlag);
  }
  {  // a survey: every field, to the last byte; a data set without weights
     // stores the count 0 and nothing more
    FillSurvey(S);
    TMavaFileBuffer B;
    B.Version = 384;
    S.SaveBinary(B);
    EXPECT_EQ(B.Size(), SurveyRecordSize(S));
    TMavaDraftSurvey R(nullptr);
    B.Rewind();
    R.LoadBinary(B);
    EXPECT_FALSE(B.ReadError);
    EXPECT_EQ(B.Position(), B.Size());
    EXPECT_TRUE(R.HasSurvey);
    EXPECT_EQ(R.SurveyText4, "Surveyor: J. Pérez");
    EXPECT_EQ(R.WaterDensity, 1.019);
    EXPECT_EQ(R.FirstSurvey.SurveyDate, 46010.375);
    EXPECT_EQ(R.FirstSurvey.Reading2.ReadingText, "Midship");
    EXPECT_FALSE(R.FirstSurvey.Reading2.ReadingFlag);
    EXPECT_EQ(R.FirstSurvey.Reading2.ReadingValues, S.FirstSurvey.Reading2.ReadingValues);
    EXPECT_EQ(R.FirstSurvey.Weights, S.FirstSurvey.Weights);
    EXPECT_EQ(R.SecondSurvey.WeightCount(), 0);
    EXPECT_EQ(R.SecondSurvey.Reading3.ReadingValues[3], 7.0);
    TMavaFileBuffer Again;
    Again.Version = 384;
    R.SaveBinary(Again);
    EXPECT_EQ(SurveyBytes(Again), SurveyBytes(B));
  }
}

// The model stores its survey from version 288: older files leave it
// cleared, and a model read with a survey writes it again.
TEST(DraftSurvey, InTheModelFile) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  FillSurvey(*M->DraftSurvey);
  for (std::uint16_t v : {287, 288, 384}) {
    SCOPED_TRACE(v);
    M->SetFileVersion(v);
    TMavaFileBuffer First;
    M->SaveBinary(First);
    auto Back = TTavren::Create();
    ASSERT_TRUE(Back->LoadBinary(First));
    EXPECT_EQ(First.Position(), First.Size());
    EXPECT_EQ(Back->DraftSurvey->HasSurvey, v >= 288);
    EXPECT_EQ(Back->DraftSurvey->FirstSurvey.WeightCount(), v >= 288 ? 3 : 0);
    TMavaFileBuffer Second;
    Back->SaveBinary(Second);
    EXPECT_EQ(SurveyBytes(Second), SurveyBytes(First));
  }
  // Clearing the model clears the survey.
  M->Clear();
  EXPECT_FALSE(M->DraftSurvey->HasSurvey);
  EXPECT_EQ(M->DraftSurvey->FirstSurvey.WeightCount(), 0);
  EXPECT_EQ(Dialogs.Count(), 0u);
}

// Each data set has a calculation the model lists, so that it goes stale
// with the model; a survey without a model has none.
TEST(DraftSurvey, CalculationsAreTheModels) {
  auto M = TTavren::Create();
  const auto& Listed = M->HydrostaticCalculations;
  for (const TMavaDraftSurveyData* D : {&M->DraftSurvey->FirstSurvey, &M->DraftSurvey->SecondSurvey}) {
    ASSERT_NE(D->Calculation, nullptr);
    EXPECT_NE(std::find(Listed.begin(), Listed.end(), D->Calculation.get()), Listed.end());
  }
  IMavaHydrostaticCalc& C = *M->DraftSurvey->FirstSurvey.Calculation;
  C.SetCalculated(true);
  M->ResetCalculations();
  EXPECT_FALSE(C.GetCalculated());
  TMavaDraftSurvey Alone(nullptr);
  EXPECT_EQ(Alone.FirstSurvey.Calculation, nullptr);
  EXPECT_EQ(Alone.WaterDensity, 1.025);
  // The model goes with its survey (the sanitiser watches the calculations
  // leaving the model's list).
  M.reset();
}

// A weight count beyond the bytes left is a read error, allocates nothing
// of its size and stops the model's read.
TEST(DraftSurvey, HugeWeightCountIsAReadError) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  FillSurvey(*M->DraftSurvey);
  M->DraftSurvey->SecondSurvey.Weights = {{"MARKER", 5.0}};
  M->SetFileVersion(384);
  TMavaFileBuffer B;
  M->SaveBinary(B);
  const std::string_view Data(reinterpret_cast<const char*>(B.GetBytes()), std::size_t(B.Size()));
  const std::size_t Name = Data.find("MARKER");
  ASSERT_NE(Name, std::string_view::npos);
  for (const std::int32_t Count : {0x7FFFFFF0, 0x01000000, -2}) {
    SCOPED_TRACE(Count);
    TMavaFileBuffer Hostile;
    Hostile.AddData(B.GetBytes(), B.Size());
    std::memcpy(Hostile.GetBytes() + Name - 8, &Count, 4);  // the count before the name's length
    Hostile.Rewind();
    TPeakMemory Peak;
    auto Back = TTavren::Create();
    EXPECT_FALSE(Back->LoadBinary(Hostile));
    EXPECT_TRUE(Hostile.ReadError);
    EXPECT_LT(Peak.LargestBlock(), std::size_t(1) << 24);
    EXPECT_FALSE(Back->DraftSurvey->HasSurvey);
  }
}
