#pragma once
// STAND-INS for the modules of later subsystems that the model document owns.
//
// Each class here holds the place of a module that another subsystem builds
// (hydrostatics, tanks, loading conditions, criteria, damage stability,
// drawings, design tools, scripting) or that is being built beside the model
// (display settings, project settings, units of measure, launching data,
// preferences). They live in namespace StandIn so that they can never be
// mistaken for, or link against, the real class; TavrenModuleTypes.h maps
// the model's member types onto them.
//
// A stand-in offers only what the model document itself calls (Clear, the
// invalidation hooks of Rebuild, the flags the model reads) and its section
// of the model file:
// (Display settings, units of measure and launching data are the real
// classes: model/MavaDisplaySettings.h, MavaProjectUnits.h, MavaLaunching.h.)
//
//   - ExactEmptyRecord true: it writes and reads exactly the record the
//     module's own specification gives for an empty module, and a file that
//     holds anything it cannot represent fails the read (ReadError), so that
//     no later section is read from the wrong place;
//   - ExactEmptyRecord false: a PLACEHOLDER that writes and reads nothing,
//     because the record is not yet built here (see docs/architecture.md,
//     "Model document"). Files written meanwhile are not compatible with the
//     real format in that section.
//
// Replacing a stand-in: build the real class, point its alias in
// TavrenModuleTypes.h at it, let its section entry in TavrenSections.cpp call
// its reader and writer, and delete the stand-in here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "model/MavaProjectUnits.h"

class TTavren;
class TTavrenBase;
class TMavaFileBuffer;

enum TMavaProjectRefPoint : std::uint8_t { RpAftPP, RpForwardPP, RpMidship, RpCustom };
enum TMavaProjectTrvRefPoint : std::uint8_t { TrPS, TrSB };
enum TMavaCoordinateOrder : std::uint8_t { CoZXY, CoXYZ };

namespace StandIn {

// Common part: the typed owner (the model) and the module's Clear.
class TModule {
public:
  explicit TModule(TTavren* AOwner) noexcept : Owner(AOwner) {}
  virtual ~TModule() = default;
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;
  TTavren* OwnerShip() const noexcept { return Owner; }
  virtual void Clear() {}

protected:
  TTavren* Owner;
};

// A module whose file record is not built yet: writes and reads nothing.
class TPlaceholderModule : public TModule {
public:
  using TModule::TModule;
  static constexpr bool ExactEmptyRecord = false;
  void LoadBinary(TMavaFileBuffer&) {}
  void SaveBinary(TMavaFileBuffer&) {}
};

// --- beside the model (other branches of this subsystem) -------------------

// Preferences (per-user settings): only what the model reads. Not stored in
// the model file.
class TMavaPreferences : public TModule {
public:
  explicit TMavaPreferences(TTavren* AOwner) : TModule(AOwner), DefaultUnits(std::make_unique<TMavaProjectUnits>()) {}
  // The units a new project starts with.
  std::unique_ptr<TMavaProjectUnits> DefaultUnits;
  TColor SelectColor = 0x00FFFF;
  std::int32_t PointSize = 4;
  TColor LayerColor = 0x00FFFF80;
  TMavaCoordinateOrder CoordinateOrder = CoXYZ;
  std::int32_t MaxUndoMemory = 150;
};

// Project settings: the reference system of shown coordinates and the few
// values the model reads.
class TMavaProjectSettings : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
  void Clear() override;
  void Reset() { Clear(); }
  // Re-links the references of the criterion sections after a read.
  void ResolveReferences() {}
  // x: the origin of longitudinal coordinates; y: of transverse ones; z: the base plane.
  T3DCoordinate Origin{};
  TMavaProjectRefPoint ProjectRefPoint = RpAftPP;
  TMavaProjectTrvRefPoint TrvRefPoint = TrPS;
  // As stored: 0 metric, 1 imperial.
  std::int32_t UnitSystem = 0;
  // 1: trims are shown bow down negative.
  std::uint8_t TrimConvention = 0;
  // t/m3.
  double WaterDensity = 1.025;
  // Coefficients on the actual submerged body (else on the project's main dimensions).
  bool CoefficientsOnSubmergedBody = false;
};

// --- later subsystems ------------------------------------------------------

class TMavaHydrostaticCalc : public TModule {
public:
  using TModule::TModule;
  bool Calculated = false;
};

// An intersection plane (station, buttock, waterline, diagonal).
class TMavaIntersection {
public:
  void SetBuild(bool Value) { Build = Value; }
  bool Build = false;
};

class TMavaTankList : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
  void Reindex() {}
  // Marks the compartments for rebuilding unless the list is frozen.
  void RebuildAll(bool Value) {
    if (!Frozen) CompartmentsBuilt = Value;
  }
  void ReorderByWeightGroup() {}
  std::int32_t NumberOfSelectedTanks() const { return 0; }
  void RemoveLayerReferences(const void*) {}
  bool Frozen = false;
  bool CompartmentsBuilt = false;
};

class TMavaLoadCaseList : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
  // Marks every condition not calculated and lets it refresh its items.
  void InvalidateAll() { ++Invalidations; }
  std::int32_t NumberOfLoadicatorQuantities() const { return 0; }
  void RemoveLayerReferences(const void*) {}
  std::int32_t Invalidations = 0;
};

class TMavaResistanceModule : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
};

class TMavaProbDamageStability : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
  void Clear() override { Modified = false; }
  void RemoveLayerReferences(const void*) {}
  bool Modified = false;
};

class TMavaDamageStability : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
  void RemoveLayerReferences(const void*) {}
};

class TMavaProbOilOutflow : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
};

class TMavaBallastWaterExchange : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
};

class TMavaLoadicatorData : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
};

class TMavaSkeleton : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
  // Marks every skeleton plane as not built.
  void InvalidatePlanes() { ++Invalidations; }
  std::int32_t Invalidations = 0;
};

class TMavaStabilityBook : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
};

class TMavaIncliningTest : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
};

// A 2D arrangement drawing held by the model (draught marks) or by the
// critical-point list.
class TMava2DArrangement : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
  void Clear() override { Option1 = Option2 = false; Valid = false; }
  void Invalidate() { Valid = false; }
  bool Option1 = false;
  bool Option2 = false;
  bool Valid = false;
};

class TMavaWeightEstimate : public TModule {
public:
  using TModule::TModule;
};

class TMavaScript : public TModule {
public:
  using TModule::TModule;
};

// Tonnage input. Exact record: the record holds only plain values, lists of
// named values and tank indexes, all of which the stand-in keeps.
class TMavaTonnageCalculation : public TModule {
public:
  using TModule::TModule;
  static constexpr bool ExactEmptyRecord = true;
  struct TParameter {
    std::string Name;
    double Value = 0.0;
  };
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  double FirstValue = 0.0, SecondValue = 0.0;
  std::int32_t FirstInteger = 0, SecondInteger = 0;
  bool Flag = true;
  std::vector<TParameter> FirstParameters, SecondParameters;
  // Tank indexes; without a tank list every entry is empty (-1).
  std::vector<std::int32_t> Spaces;
};

// Draft survey. Exact record for a survey without data (HasSurvey False: one
// byte); a file with survey data fails the read.
class TMavaDraftSurvey : public TModule {
public:
  using TModule::TModule;
  static constexpr bool ExactEmptyRecord = true;
  void Clear() override { HasSurvey = false; }
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  bool HasSurvey = false;
};

// Critical points, one list per kind, and the critical points' drawing.
// Exact record for an empty list (count 0); a file with points fails the
// read.
class TMavaCriticalPointList : public TModule {
public:
  explicit TMavaCriticalPointList(TTavren* AOwner);
  static constexpr bool ExactEmptyRecord = true;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  std::int32_t Count() const { return 0; }
  void RemoveLayerReferences(const void*) {}
  TMava2DArrangement Drawing;
};

}  // namespace StandIn
