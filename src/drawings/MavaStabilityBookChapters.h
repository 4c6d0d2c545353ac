/*
 * Declares one final class per chapter kind on top of TMavaStabilityBookChapter, so code holding
 * the base class can handle the sections alike through virtual calls. A class answers Kind with a
 * fixed byte, and that byte also selects its row in the table behind StabilityBookKindInfo. Kinds
 * with settings override Clear and the pair LoadFields and SaveFields, which must agree on the
 * order and width of the fields. Kinds that refer to model objects also override NotifyRemoved,
 * and several with a calculation input override ApplyGeneralSettings. Where IsEmpty is not
 * overridden, the settings declared here have no say in whether a chapter counts as empty.
 */
#pragma once
// The chapter kinds of the stability booklet. Each stands for one section of
// a loading and stability manual and draws on one module of the model: it
// keeps a few settings of its own (selections of model objects, calculation
// inputs, report options), decides from the model's data whether it can be
// reported, drops its references when model objects go, and appends its
// fields to the chapter record. What is shared by kind (first file version,
// options, calculating, the data condition) is one table in the source.
//
// Selections hold model objects without owning them and are stored as
// indexes; on reading, an index that matches no object of the model at that
// moment is skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "drawings/MavaStabilityBook.h"

// A forward declaration is enough because load cases are held here only through pointers. Code
// that reaches into a load case needs its full definition.
class TMavaLoadCase;

// Kinds without settings of their own.
template <std::uint8_t K>
class TMavaStabilityBookPlainChapter final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  // The byte is fixed at compile time, so each alias below is a separate type:
  // TMavaStabilityBookHopperProp returns 4, TMavaStabilityBookLightShip returns 14. They have
  // nothing in common but the base class, and a cast from one to the other is invalid.
  std::uint8_t Kind() const override { return K; }
};
using TMavaStabilityBookHopperProp = TMavaStabilityBookPlainChapter<4>;
using TMavaStabilityBookLightShip = TMavaStabilityBookPlainChapter<14>;
using TMavaStabilityBookEnvelopes = TMavaStabilityBookPlainChapter<15>;
using TMavaStabilityBookTonnageCalculation = TMavaStabilityBookPlainChapter<19>;
using TMavaStabilityBookBallastWaterExchange = TMavaStabilityBookPlainChapter<21>;
using TMavaStabilityBookGMDamStab = TMavaStabilityBookPlainChapter<23>;
using TMavaStabilityBookDesignHydrostatics = TMavaStabilityBookPlainChapter<25>;
using TMavaStabilityBookIncliningTest = TMavaStabilityBookPlainChapter<27>;
using TMavaStabilityBookFrameSpacing = TMavaStabilityBookPlainChapter<28>;
using TMavaStabilityBookSkeletonPlanes = TMavaStabilityBookPlainChapter<30>;
using TMavaStabilityBookDraftMarks = TMavaStabilityBookPlainChapter<32>;
using TMavaStabilityBookCoordinateSystem = TMavaStabilityBookPlainChapter<33>;
using TMavaStabilityBookDeadweightScale = TMavaStabilityBookPlainChapter<34>;

// Kinds 3 (tank and compartment layout) and 24 (tank geometry report).
template <std::uint8_t K>
class TMavaStabilityBookWeightGroupChapter final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return K; }
  // Only the selection counts, so the chapter turns empty as soon as its last weight group is
  // removed.
  bool IsEmpty() const override { return WeightGroups.empty(); }
  // The template members without a body here must be instantiated for each K in use, at the place
  // where their bodies are. A further alias with a new K would compile against this header but
  // fail to link without that.
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  // The selection holds raw pointers. One left behind after its object is destroyed would dangle,
  // and IsEmpty would go on counting it.
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  std::vector<TMavaWeightGroup*> WeightGroups;

protected:
  // The model objects have to be in place before the chapter is read, since indexes are resolved
  // at that moment. With indexes 1, 2 and 9 stored and four weight groups in the model, 9 is
  // skipped and two groups stay selected.
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};
using TMavaStabilityBookTankLayout = TMavaStabilityBookWeightGroupChapter<3>;
using TMavaStabilityBookTankGeometryInput = TMavaStabilityBookWeightGroupChapter<24>;

// Combines a calculation input with a selection of tanks. Only the tanks decide emptiness, so a
// fully filled Input without tanks still gives an empty chapter.
class TMavaStabilityBookTankTables final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 5; }
  bool IsEmpty() const override { return Tanks.empty(); }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  TMavaSoundingTableInputData Input;
  std::vector<TMavaTank*> Tanks;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

// Holds an input but no model objects of its own, which is why there is no NotifyRemoved override.
class TMavaStabilityBookHydrostatics final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 6; }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  // The base class cannot see Input, so settings shared by the whole book reach it only through
  // this override. A new chapter with its own copy of such settings needs one too.
  void ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) override;
  TMavaHydrostaticsInputData Input;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

// Has the same shape as the hydrostatics chapter, but Input is of another type, so the two do not
// share a field record.
class TMavaStabilityBookCrossCurves final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 7; }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) override;
  TMavaCrosscurvesInputData Input;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBookOpenings final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 8; }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  // The fixed 16-bit width is part of the stored form, so widening the type affects LoadFields and
  // SaveFields as well as files already written.
  std::uint16_t PointTypes = 0;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

// Kinds 9 (wind moments) and 10 (maximum allowable VCG'): an input and
// the wind silhouettes.
class TMavaStabilityBookWindmoment final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 9; }
  // Emptiness follows the silhouettes here, not Input. The chapter of kind 10 also keeps
  // silhouettes but judges itself differently.
  bool IsEmpty() const override { return Silhouettes.empty(); }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  void ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) override;
  TMavaWindmomentInputData Input;
  std::vector<TMavaWindSilhouette*> Silhouettes;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBookMaxVCG final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 10; }
  // The VCG indexes decide, not the silhouettes. With two indexes and no silhouettes this chapter
  // is not empty, while kind 9 without silhouettes is.
  bool IsEmpty() const override { return Input.VCGIndexes.empty(); }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  void ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) override;
  TMavaMaxVCGInputData Input;
  std::vector<TMavaWindSilhouette*> Silhouettes;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

// Kinds 11 (intact stability) and 31 (longitudinal strength).
template <std::uint8_t K>
class TMavaStabilityBookLoadCaseChapter final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return K; }
  // Options play no part: a chapter with report options set but no load case selected is empty.
  bool IsEmpty() const override { return LoadCases.empty(); }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  // Each chapter has its own list, so the intact stability and longitudinal strength chapters can
  // select different load cases.
  std::vector<TMavaLoadCase*> LoadCases;
  TMavaReportOptions Options;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};
using TMavaStabilityBookIntactStability = TMavaStabilityBookLoadCaseChapter<11>;
using TMavaStabilityBookLongitudinalStrength = TMavaStabilityBookLoadCaseChapter<31>;

// User defined text: the chapter starts switched off and is empty while it
// has no text.
class TMavaStabilityBookHTML final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 12; }
  bool IsEmpty() const override;
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  // Name and Lines are owned strings with no tie to the model, so removing a model object cannot
  // invalidate them.
  std::string Name;
  std::vector<std::string> Lines;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBookProbDamStab final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 13; }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  bool Option = false;
  // Not owned, and null while no load case is chosen, so test it before use. IsEmpty is not
  // overridden, so a null pointer here does not make the chapter empty by itself, unlike in kind
  // 36.
  TMavaLoadCase* LoadCase = nullptr;
  std::vector<std::string> Text;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBookGrainTables final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 16; }
  bool IsEmpty() const override { return Tanks.empty(); }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  // Separate from the selection of the tank tables chapter: adding a tank to one leaves the other
  // unchanged.
  std::vector<TMavaTank*> Tanks;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

struct TMavaStabilityBookTableCell {
  std::string Text;
  // A default-constructed cell has Value 1 and so differs from a zero-filled one, which operator==
  // notices.
  std::int16_t Value = 1;
  // Wider in memory than in the file: only 0 to 255 fit the stored byte, so a value outside that
  // range cannot survive saving and reading.
  std::int32_t Alignment = 0;  // stored as one byte: 0 left, 1 right, 2 center
  bool Flag = false;
  bool Bold = false;
  bool Italic = false;
  // The defaults except Flag.
  void Init();
  // Compares every field, Flag included. After Init on a cell whose Flag was true, the cell still
  // differs from a freshly constructed one, because Init leaves Flag alone.
  bool operator==(const TMavaStabilityBookTableCell&) const = default;
};

class TMavaStabilityBookUserTable final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 17; }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  // Rows of ColumnCount cells, RowCount rows; new cells are zero-filled.
  void ResizeCells();
  // Changing either count does not touch Cells. Call ResizeCells afterwards, or loops that run
  // over the counts will index past the vectors.
  std::int32_t ColumnCount = 1;
  std::int32_t RowCount = 1;
  // The unit depends on WidthInPercent: the default pair means 100 percent, while the same 100
  // with the flag off is an absolute width. Change the two together.
  std::int32_t Width = 100;
  bool WidthInPercent = true;
  // Indexed by row, then column: with 3 columns and 2 rows there are two inner vectors of three
  // cells, and the last cell is Cells[1][2]. The vector starts out empty although both counts
  // start at 1, so it must be sized before the first access.
  std::vector<std::vector<TMavaStabilityBookTableCell>> Cells;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBookIdentification final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 18; }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  // ProjectIndex clamped into the identification records (-1 without any)
  // and stored back.
  std::int32_t GetRecordIndex();
  // May be out of range after records are deleted, so read it through GetRecordIndex. With three
  // records, 7 becomes 2 and -1 becomes 0. The clamped value replaces the old one, so adding
  // records later does not bring 7 back.
  std::int32_t ProjectIndex = -1;

protected:
  // The only kind here that overrides the data condition. Being const, it cannot call
  // GetRecordIndex, which may change ProjectIndex.
  bool DataCondition() const override;
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

// Deterministic damage stability: the damage cases are those of the damage
// stability module (none are kept by the model yet, so none are listed).
class TMavaStabilityBookDetDamageStab final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 20; }
  // Both lists are needed: five load cases without a damage case still give an empty chapter.
  bool IsEmpty() const override { return LoadCases.empty() || DamageCases.empty(); }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  std::vector<TMavaLoadCase*> LoadCases;
  // Untyped pointers serve as identities only. They can be compared with each other but not
  // dereferenced without a cast to the real type.
  std::vector<const void*> DamageCases;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBookMaxGrainMoment final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 22; }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) override;
  TMavaMaxGrainHeelingInputData Input;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBookLinesplan final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 26; }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  // A different type from the Options of the load case chapters, despite the shared name, so code
  // for one does not fit the other.
  TMavaLinesplanSettings Options;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBookMaxDamagedVCG final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 29; }
  // The drafts inside Input decide, so editing Input alone can switch the chapter between empty
  // and not empty.
  bool IsEmpty() const override { return Input.DamagedDrafts.GetValues().empty(); }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  // No list of model objects is declared in this class, so whatever has to be dropped on removal
  // sits inside Input.
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  void ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) override;
  TMavaMaxDamagedVCGInputData Input;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBookLoadLineDrafts final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 35; }
  bool IsEmpty() const override { return Sections.empty(); }
  void Clear() override;
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  // Plain numbers instead of pointers, so an entry cannot dangle, but it has meaning only together
  // with the data it was chosen from.
  std::vector<std::int32_t> Sections;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBookLoadcaseExample final : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 36; }
  // The single pointer is the whole selection. Once the load case is removed and the pointer reset
  // to null, the chapter is empty.
  bool IsEmpty() const override { return LoadCase == nullptr; }
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void NotifyRemoved(const TMavaBookletRemoval& Object) override;
  TMavaLoadCase* LoadCase = nullptr;

protected:
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

// What every kind shares, by kind byte (kinds above 36 are plain nodes).
struct TStabilityBookKindInfo {
  std::uint16_t FirstVersion;
  bool HasOptions;
  bool Calculating;
  // A plain function pointer that sees only the model, so a test depending on a chapter's own
  // settings belongs in a DataCondition override. It may be null and must be checked before the
  // call.
  bool (*Condition)(const TTavren& Model);  // nil: none
};
// Returns a reference, so a caller cannot recognise an unknown kind by a null result. The classes
// above use every byte from 3 to 36 once, so a new kind needs a byte outside that range and its
// own entry.
const TStabilityBookKindInfo& StabilityBookKindInfo(std::uint8_t Kind);
