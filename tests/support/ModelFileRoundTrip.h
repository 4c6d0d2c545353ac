#pragma once
// The round-trip check of the model file reader, shared by the fuzz target
// (tests/fuzz/model.cpp) and the mutation test of the model tests: any bytes
// are either refused, leaving an empty model, or give a model that writes a
// file which reads again and writes the same bytes. Header-only; the seeds'
// loading conditions come from the test support library.
#include <cstdint>
#include <exception>
#include <vector>

#include <QImage>

#include "drawings/MavaStabilityBookChapters.h"
#include "foundation/MavaFileBuffer.h"
#include "loading/MavaLoadCaseList.h"
#include "tanks/MavaTankListModule.h"
#include "geometry/MavaSpline.h"
#include "model/MavaCFDMesh.h"
#include "model/MavaFlowline.h"
#include "model/MavaIntersection.h"
#include "model/MavaMarker.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"
#include "model/MavaWeightGroup.h"
#include "support/LoadCaseFixtures.h"

namespace modelfile {

inline std::vector<std::uint8_t> Contents(const TMavaFileBuffer& B) {
  return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
}

// 0: refused; 1: read (and its round trip holds); -1: the check failed.
inline int CheckRoundTrip(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer In;
  In.ShowReadError = false;
  if (Size) In.AddData(Data, (std::int64_t)Size);
  auto M = TTavren::Create();
  if (!M->LoadBinary(In)) {
    // A refused file leaves an empty model with its two default groups.
    return M->Surface->NumberOfControlPoints() == 0 && M->NumberOfWeightGroups() == 2 ? 0 : -1;
  }
  // A file that stops at its loading-computer data is not a model of its own.
  if (M->LoadingComputerFlag) return 1;
  TMavaFileBuffer First;
  try {
    M->SaveBinary(First);
  } catch (const std::exception&) {
    return 1;  // a hull this version cannot hold is refused, nothing written
  }
  auto Again = TTavren::Create();
  if (!Again->LoadBinary(First)) return -1;
  TMavaFileBuffer Second;
  Again->SaveBinary(Second);
  return Contents(First) == Contents(Second) ? 1 : -1;
}

// An intersection of each kind, a selected marker with an own colour and a
// traced, selected flowline, so that the seeds reach their records.
inline void AddModelObjects(TTavren& M) {
  const T3DPlane Planes[] = {{1, 0, 0, -0.5}, {0, 1, 0, -0.5}, {0, 0, 1, -0.1}, {0, 0.6, 0.8, -0.3}};
  for (std::uint8_t Kind = FiStation; Kind <= FiDiagonal; ++Kind) {
    auto I = std::make_unique<TMavaIntersection>(&M);
    I->IntersectionType = Kind;
    I->SetPlane(Planes[Kind - 1]);
    I->CreateCurves();
    auto& List = Kind == FiStation ? M.Stations : Kind == FiButtock ? M.Buttocks
                                                : Kind == FiWaterline ? M.Waterlines : M.Diagonals;
    List.push_back(std::move(I));
  }
  auto* Marker = TTavrenBase::Create<TMavaMarker>(&M).release();
  M.Markers.Add(Marker);
  Marker->Spline->Add({0, 0.5, 0});
  Marker->Spline->AddWithKnuckle({1, 0.5, 0.5}, true);
  Marker->Spline->Add({2, 0.5, 0.2});
  Marker->Color = 0x3366CC;
  Marker->SetSelected(true);
  M.ProjectSettings->SetDraft(0.15);
  auto* Flow = TTavrenBase::Create<TMavaFlowline>(&M).release();
  M.Flowlines.Add(Flow);
  Flow->StartPoint = {0.7, 0.4, 1};
  Flow->SecondPoint = {0.7, 0.4, -1};
  Flow->Rebuild();
  Flow->SetSelected(true);
}

// The settings records, sensors, tank parameters and the draft survey away
// from their defaults, so that the seeds reach their records and counts.
inline void AddSettingsRecords(TTavren& M) {
  auto& S = *M.ProjectSettings;
  S.MaxVCGInput.VCGIndexes = {4, 7};
  S.MaxGrainHeelingInput.GrainIndexes = {2};
  S.TwoRangeInput.WindSpeeds.SetValues({36.0, 51.4});
  S.DrawingOptions.Layout = 4;
  S.DrawingOptions.MirrorPlanView = true;
  TMavaSensorObject* Sensor = S.AddSensor();
  Sensor->Name = "Draft fwd";
  Sensor->SensorKind = 1;
  Sensor->Position = {40, 0, 1.5};
  Sensor->Data = std::make_unique<TMavaSensorDataRecord>();
  Sensor->Data->DataKind = 7;
  S.AddSensor()->Name = "Trim";
  TMavaTankParameterRecord Item;
  Item.ParameterIndex = 2;
  Item.ParameterFactor = 0.75;
  M.LoadicatorData->TankParameters[1].AddItem(Item);
  M.LoadicatorData->TankParameters[1].TankOption = 1;
  M.Skeleton->Settings.SkeletonFlag2 = false;
  M.Skeleton->Settings.SkeletonFlag5 = true;
  M.Skeleton->FrameTable.Items = {{0, 600.0, 0.0}, {20, 700.0, 12000.0}};
  M.Skeleton->NewPlane({0, 0, 1, -4})->Name = "Main deck";
  M.Skeleton->NewPlane({1, 0, 0, -12})->FrameReference = "#20";
  TMavaDraftSurvey& Survey = *M.DraftSurvey;
  Survey.HasSurvey = true;
  Survey.SurveyText1 = "Arrival";
  Survey.WaterDensity = 1.018;
  Survey.FirstSurvey.SurveyDate = 46010.25;
  Survey.FirstSurvey.Reading2.ReadingText = "Midship";
  Survey.FirstSurvey.Reading2.ReadingValues = {3.1, 3.2, 0.0, 0.0};
  Survey.FirstSurvey.Weights = {{"Ballast", 420.0}, {"Fuel", 55.5}};
  Survey.SecondSurvey.Weights = {{"Fresh water", 12.0}};
}

// A booklet with a cover picture, a chapter picture and chapters of the kinds
// that store selections, inputs, options, text and a table, one of them in a
// group, so that the seeds reach every record of its section.
inline void AddBookletChapters(TTavren& M) {
  TMavaStabilityBook& Book = *StabilityBookOf(&M);
  QImage Pixels(4, 3, QImage::Format_RGB32);
  Pixels.fill(qRgb(20, 90, 160));
  bool Found = false;
  auto* D = static_cast<TMavaStabilityBookDocument*>(Book.Root->CreateChapter(1));
  D->Title = "Trim and stability booklet";
  D->Number = 3;
  D->CoverPicture = Book.FindOrAddPicture(TPNGGraphic(Pixels), "Cover", Found);
  auto* Tables = static_cast<TMavaStabilityBookTankTables*>(D->CreateChapter(5));
  if (TMavaTankList* L = TankListOf(&M))
    for (std::int32_t i = 0; i < L->TankCount(); ++i) Tables->Tanks.push_back(L->Tank(i));
  const TJPEGGraphic Photo(Pixels);
  Tables->AddImage()->SetPicture(&Photo);
  Tables->Image(0)->Description = "Soundings";
  TMavaStabilityBookNode* Group = D->CreateChapter(0);
  Group->Caption = "Conditions";
  auto* Intact = static_cast<TMavaStabilityBookIntactStability*>(Group->CreateChapter(11));
  if (TMavaLoadCaseList* L = LoadCaseListOf(&M))
    for (std::int32_t i = 0; i < L->Count(); ++i) Intact->LoadCases.push_back(L->LoadCase(i));
  Intact->Options.ReportMode1 = 2;
  static_cast<TMavaStabilityBookHydrostatics*>(D->CreateChapter(6))->Input.Drafts.InitRange(0.5, 2.0, 0.25);
  auto* Text = static_cast<TMavaStabilityBookHTML*>(D->CreateChapter(12));
  Text->Name = "Notes";
  Text->Lines = {"First line", "", "Third line"};
  auto* Table = static_cast<TMavaStabilityBookUserTable*>(D->CreateChapter(17));
  Table->ColumnCount = 2;
  Table->RowCount = 2;
  Table->ResizeCells();
  Table->Cells[0][1] = {"Cell", 3, 1, true, false, true};
  D->CreateChapter(26);
  D->CreateChapter(35);
  D->CreateChapter(36);
}

// Small models at the versions where the file changes most.
inline std::vector<std::vector<std::uint8_t>> Seeds() {
  std::vector<std::vector<std::uint8_t>> Result;
  for (std::uint16_t v : {21, 22, 116, 117, 146, 147, 308, 384}) {
    auto M = TTavren::Create();
    M->Surface->AddControlFace(std::vector<T3DCoordinate>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.2}, {0, 1, 0}});
    M->Surface->AddControlFace(std::vector<T3DCoordinate>{{1, 0, 0}, {2, 0, 0.5}, {1, 1, 0.2}});
    M->SetPrecision(FpMedium);
    AddModelObjects(*M);
    auto* Group = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
    M->WeightGroups.Add(Group);
    Group->SetDescription("Stores");
    M->TonnageCalculation->FirstParameters.push_back({"Hold", 12.5});
    auto* Cfd = TTavrenBase::Create<TMavaCFDMesh>(M.get()).release();
    M->CFDMeshes.Add(Cfd);
    Cfd->Name = "Stations";
    Cfd->Columns = 6;
    Cfd->Rows = 3;
    Cfd->CloseTop = true;
    // The project's wave (a trochoid; up to version 116 stored as its
    // amplitude) and its option records away from their defaults.
    M->ProjectSettings->Wave.Active = true;
    M->ProjectSettings->Wave.WaveLength = 48.0;
    M->ProjectSettings->Wave.WaveHeight = 2.5;
    M->ProjectSettings->Wave.CrestPosition = 7.0;
    M->ProjectSettings->Wave.Profile = TMavaWaveSettings::Trochoidal;
    M->ProjectSettings->ReservedRecordA.OptionValue6 = 6.5;
    M->ProjectSettings->ReservedRecordB.OptionMode = 3;
    AddSettingsRecords(*M);
    // Tanks, a moveable object and loading conditions with items of every kind.
    BuildLoadCaseExample(*M);
    AddBookletChapters(*M);
    M->SetFileVersion(v);
    TMavaFileBuffer B;
    M->SaveBinary(B);
    Result.push_back(Contents(B));
  }
  return Result;
}

}  // namespace modelfile
