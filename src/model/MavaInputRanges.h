#pragma once
// Input ranges and the input records of the hydrostatic and stability
// calculations that the project settings keep and the model file stores.
//
// A TMavaInputRange is either a start, an end and a step or an explicit list
// of values, with options that sort and clean the produced series and limits
// that the input panel enforces. The records built from ranges are plain
// values: Init sets the defaults, Assign copies, LoadBinary / SaveBinary read
// and write them at the version the caller passes (the model's file version).
// The owner calls Init before LoadBinary.
//
// Counts read from a file (value lists, index lists) are checked against the
// bytes that remain; a count that cannot fit is a read error of the buffer.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaFileBuffer;
class TMavaWindSilhouette;
class TMavaDamagecasesSet;

// Bits of TMavaInputRange::Options.
namespace InputRangeOption {
constexpr std::uint8_t Sort = 1;         // sort the produced values ascending
constexpr std::uint8_t Unique = 2;       // drop values within 1e-5 of their predecessor
constexpr std::uint8_t Limits = 4;       // the panel enforces MinValue .. MaxValue
constexpr std::uint8_t BeginsAtZero = 8;  // the series begins at zero
}  // namespace InputRangeOption

struct TMavaInputRange {
  bool UseRange = true;
  double StartValue = 0.0;
  double EndValue = 1.0;
  double StepSize = 0.1;
  TFloatArray Values;
  std::uint8_t Options = 3;
  double MinValue = 0.0;
  double MaxValue = 0.0;

  // Range 0 to 1 by 0.1, no list; Options and limits unchanged.
  void Init();
  void InitRange(double Start, double End, double Step);
  // Init, Options 3, limits 0.
  void Clear();
  void SetValueArray(const TFloatArray& List);
  void SetValues(std::initializer_list<double> List) { SetValueArray(TFloatArray(List)); }
  // Copies everything and normalises the copied list by the copied options.
  void Assign(const TMavaInputRange& Source);
  // The produced series: the range (at most 1000 values) or the list,
  // normalised by Options.
  TFloatArray GetValues() const;
  // Same mode, start, end and step within 1e-5, and the same produced values
  // within 1e-5; options and limits are not compared.
  bool Equal(const TMavaInputRange& Other) const;
  void Scale(double Factor, bool WithLimits);

  // Current layout: the list, start, end, step, mode. Reading runs Init.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
  // Files below version 240, ranges stored as start, end and step.
  void LoadRangeOnly(TMavaFileBuffer& Buffer);
  void SaveRangeOnly(TMavaFileBuffer& Buffer) const;
  // Files below version 240, ranges stored as their produced series.
  void LoadOld(TMavaFileBuffer& Buffer);
  void SaveOld(TMavaFileBuffer& Buffer) const;

  // The layouts the records use: "range" is the current layout from 240
  // and start-end-step below it, "list" the current layout from 240 and the
  // produced series below it.
  void LoadRangeLayout(TMavaFileBuffer& Buffer, int Version);
  void SaveRangeLayout(TMavaFileBuffer& Buffer, int Version) const;
  void LoadListLayout(TMavaFileBuffer& Buffer, int Version);
  void SaveListLayout(TMavaFileBuffer& Buffer, int Version) const;
};

// Sorts and cleans a list by the option bits (see InputRangeOption).
void NormaliseValues(TFloatArray& Values, std::uint8_t Options);

// Input of the hydrostatics table and the design hydrostatics report.
struct TMavaHydrostaticsInputData {
  TMavaInputRange Drafts;
  TMavaInputRange Trims;
  std::uint8_t HopperMode = 0;
  bool UseWave = false;
  bool IncludeGraph = false;
  bool ShowHull = false;
  bool SmoothCurves = true;

  TMavaHydrostaticsInputData() { Init(); }
  void Init();
  void Assign(const TMavaHydrostaticsInputData& Source);
  // Either range not Equal or an option differs.
  bool Modified(const TMavaHydrostaticsInputData& Other) const;
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// Input of the cross curves; stored data, no calculation reads the options.
struct TMavaCrosscurvesInputData {
  TMavaInputRange Displacements;
  TMavaInputRange Heels;
  TMavaInputRange Drafts;
  TMavaInputRange Trims;
  bool CrossFlag1 = true;
  bool UseOwnDensity = false;
  double Density = 1.025;
  double CrossValue = 1.0;
  std::uint8_t CrossMode1 = 1;
  bool CrossFlag2 = true;
  std::uint8_t CrossMode2 = 0;
  std::uint8_t CrossHopperMode = 0;
  bool CrossFlag3 = false;
  bool CrossFlag4 = true;
  bool CrossFlag5 = true;
  bool CrossFlag6 = true;
  bool CrossFlag7 = true;

  TMavaCrosscurvesInputData() { Init(); }
  void Init();
  void Assign(const TMavaCrosscurvesInputData& Source);
  // The drafts scale with the model (with their limits).
  void ScaleDrafts(double Factor) { Drafts.Scale(Factor, true); }
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// Input of the tank sounding tables.
struct TMavaSoundingTableInputData {
  double LevelStep = 0.05;
  TMavaInputRange Trims;
  TMavaInputRange Heels;
  std::uint8_t SoundingMode = 1;  // 0 .. 3
  bool SoundingFlag = true;

  TMavaSoundingTableInputData() { Init(); }
  void Init();
  void Assign(const TMavaSoundingTableInputData& Source);
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// Kept, copied and stored; nothing is computed from it.
struct TMavaFloodableLengthInputData {
  double FloodValue1 = 1.0;
  double FloodValue2 = 1.0;
  double FloodValue3 = 0.0;
  double Permeability = 0.95;
  double FloodValue5 = 1.0;
  TMavaInputRange FloodRange;
  std::uint8_t FloodMode = 2;

  TMavaFloodableLengthInputData() { Init(); }
  void Init();
  void Assign(const TMavaFloodableLengthInputData& Source);
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// Input of the maximum-VCG curve.
struct TMavaMaxVCGInputData {
  TMavaInputRange VCGRange1;
  TMavaInputRange VCGDrafts;
  TMavaInputRange VCGTrims;
  std::uint8_t VCGMode = 1;
  std::uint8_t VCGMode2 = 0;
  std::uint8_t VCGMode3 = 1;
  bool UseOwnDensity = false;
  double Density = 1.025;
  bool VCGFlag1 = false;
  bool VCGFlag2 = true;
  bool VCGFlag3 = true;
  bool VCGFlag4 = false;
  bool VCGFlag5 = true;
  bool VCGFlag6 = false;
  TMavaIntegerArray VCGIndexes;  // its size is the stored count

  TMavaMaxVCGInputData() { Init(); }
  void Init();
  void Assign(const TMavaMaxVCGInputData& Source);
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// Input of the maximum VCG after damage, held by the damage-stability
// preferences. The silhouettes and damage-case sets are the model's (not
// owned) and are stored as their indexes in the model's lists.
struct TMavaMaxDamagedVCGInputData {
  TMavaInputRange DamagedDrafts;
  TMavaInputRange DamagedTrims;
  bool DamagedFlag1 = false;
  bool DamagedFlag2 = true;
  bool DamagedFlag3 = false;
  bool DamagedFlag4 = true;
  std::vector<TMavaWindSilhouette*> WindSilhouettes;
  std::vector<TMavaDamagecasesSet*> DamageCaseSets;

  TMavaMaxDamagedVCGInputData() { Init(); }
  void Init();
  void Assign(const TMavaMaxDamagedVCGInputData& Source);
  // Every occurrence goes.
  void RemoveWindSilhouette(const TMavaWindSilhouette* Silhouette);
  void RemoveDamageCaseSet(const TMavaDamagecasesSet* Set);
  // Silhouettes and Sets are the model's lists, against which the stored
  // indexes are resolved; an index outside its list is skipped.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version, std::span<TMavaWindSilhouette* const> Silhouettes,
                  std::span<TMavaDamagecasesSet* const> Sets);
  // Each reference is written as its index in the model's list (-1 when it
  // is not listed there).
  void SaveBinary(TMavaFileBuffer& Buffer, int Version, std::span<TMavaWindSilhouette* const> Silhouettes,
                  std::span<TMavaDamagecasesSet* const> Sets) const;
};

// Input of the maximum grain-heeling calculation.
struct TMavaMaxGrainHeelingInputData {
  TMavaInputRange GrainRange1;
  TMavaInputRange GrainRange2;
  TMavaInputRange GrainRange3;
  TMavaInputRange GrainRange4;
  std::uint8_t GrainMode1 = 1;
  std::uint8_t GrainMode2 = 0;
  bool GrainFlag1 = false;
  bool GrainFlag2 = true;
  bool GrainFlag3 = false;
  bool GrainFlag4 = true;
  TMavaIntegerArray GrainIndexes;

  TMavaMaxGrainHeelingInputData() { Init(); }
  void Init();
  void Assign(const TMavaMaxGrainHeelingInputData& Source);
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// Input of the wind moments (the project settings' two-range input).
struct TMavaWindmomentInputData {
  TMavaInputRange WindDrafts;
  TMavaInputRange WindSpeeds;
  TMavaInputRange WindRange3;

  TMavaWindmomentInputData() { Init(); }
  void Init();
  void Assign(const TMavaWindmomentInputData& Source);
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// A settings record of which the project settings hold two.
struct TMavaProjectOptionRecord {
  double OptionValue1 = 0.0;
  double OptionValue2 = 0.0;
  double OptionValue3 = 0.0;
  std::int32_t OptionCount = 1;
  bool OptionFlag1 = false;
  double OptionValue4 = 0.0;
  double OptionValue5 = 0.0;
  bool OptionFlag2 = true;
  double OptionValue6 = 5.0;
  double OptionValue7 = 1.0;
  std::uint8_t OptionMode = 0;

  void Init() { *this = TMavaProjectOptionRecord{}; }
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};
