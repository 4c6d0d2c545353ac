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
// (Display settings, project settings, units of measure, launching data,
// the loading-computer data, the draft survey and the preferences are the
// real classes: model/MavaDisplaySettings.h, MavaProjectSettings.h,
// MavaProjectUnits.h, MavaLaunching.h, MavaLoadicatorData.h,
// MavaDraftSurvey.h, MavaPreferences.h.)
//
//   - ExactEmptyRecord true: it writes and reads exactly the record the
//     module's own record holds for an empty module, and a file that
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
#include "model/MavaLinkedTank.h"
#include "model/MavaProjectTypes.h"
#include "model/MavaPreferencesTypes.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaSettingsRecords.h"

class TTavren;
class TTavrenBase;
class IMavaOpenGLViewport;
class TMavaFileBuffer;
class TMavaSubdivisionLayer;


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

// --- later subsystems ------------------------------------------------------


// Resistance prediction: its record holds only plain values, all kept here
// (speed range, display, the shared input and the five stored methods).
class TMavaResistanceModule : public TModule {
public:
  using TModule::TModule;
  static constexpr bool ExactEmptyRecord = true;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  double MinSpeed = 0.0, MaxSpeed = 20.0, SpeedStep = 1.0, CurrentSpeed = 10.0;
  std::uint8_t OutputKind = 0, DisplayByte = 0;
  bool ShowDataPoints = false;
  // The shared input in record order, by kind: 'b' Booleans, 'i' integers
  // (two of them bytes), 'f' floats; ExtractFromModel is Booleans[0].
  std::vector<bool> Booleans;
  std::vector<std::int32_t> Integers;
  std::vector<double> Floats;
  // Holtrop & Mennen, Hollenbach, Oortmerssen, Delft Series ('98), KAPER.
  bool Selected[5] = {true, true, true, true, true};
  double PowerFactor[5] = {1.0, 1.0, 1.0, 1.0, 1.0};
};

class TMavaProbDamageStability : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
  void Clear() override {
    Modified = false;
    WindSilhouette = nullptr;
  }
  void RemoveLayerReferences(const void*) {}
  bool Modified = false;
  // The wind silhouette the probabilistic cases use (not owned, not stored
  // by the stand-in); a silhouette that is deleted clears it.
  const TTavrenBase* WindSilhouette = nullptr;
};

class TMavaDamageStability : public TPlaceholderModule {
public:
  using TPlaceholderModule::TPlaceholderModule;
  void RemoveLayerReferences(const void*) {}
};

// Probabilistic oil outflow: its record holds plain values and weight-group
// indexes, all kept here.
class TMavaProbOilOutflow : public TModule {
public:
  using TModule::TModule;
  static constexpr bool ExactEmptyRecord = true;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  // Takes the group out of the list; a change marks the model modified.
  void RemoveWeightGroup(const TTavrenBase* Group);
  double LightDraught = 1.0, DeepestDraught = 1.5, Depth = 2.0, OilPermeability = 0.99, OilDensity = 1.0,
         SeaWaterDensity = 1.025;
  std::uint8_t StoredMode = 0;
  std::int32_t StoredCount = 2;
  bool UseTankDensities = false, StoredFlag = false;
  // Weight groups whose tanks count (not owned).
  std::vector<TTavrenBase*> WeightGroups;
};


// A 2D arrangement drawing held by the model (draught marks) or by the
// critical-point list. Exact record for a drawing without views and layout
// pages: every stored option and the hull layers it cuts are kept; a file
// with views or pages fails the read.
class TMava2DArrangement : public TModule {
public:
  // The last three are the loading conditions' drawings, whose records add
  // their own fields after this one (loading/MavaLoadCaseDrawings.h).
  enum TKind { akDraftMarks, akCriticalPoints, akIncliningTest, akTanks, akContainers, akGeneralCargo, akCranes };
  TMava2DArrangement(TTavren* AOwner, TKind AKind) : TModule(AOwner), Kind(AKind) {}
  static constexpr bool ExactEmptyRecord = true;
  void Clear() override;
  void Invalidate() { Valid = false; }
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  // Forgets a hull layer that is about to be deleted.
  void RemoveLayerReferences(const void* Layer);

  const TKind Kind;
  // The drawing's two switchable options (not part of its record).
  bool Option1 = false;
  bool Option2 = false;
  bool Valid = false;
  // The tank drawing's own stored flag (written inside the base record
  // before version 32).
  bool StoredFlag = true;
  bool ShowTankOpenings = false, FillSeaWaterTanks = true, GrayScale = false, ShowCreases = true,
       ShowWindSilhouette = true, OptimizeLabels = true, ShowReferenceImages = true, ShadedHull = true,
       ShowLegend = false;
  std::uint8_t ViewPlacement = 0;
  std::uint8_t SectionsLookForward = 1;
  std::int32_t PageIndex = -1;
  // Hull layers whose plane cuts every view (not owned).
  std::vector<const TMavaSubdivisionLayer*> Layers;
};

class TMavaScript : public TModule {
public:
  using TModule::TModule;
  // The script project last used; read and set by the preferences file.
  std::string ProjectFileName;
};

}  // namespace StandIn
