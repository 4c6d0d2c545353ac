#pragma once
// Units of measure of a project. Every number the program shows, prints,
// exports or reads from the user passes through one TMavaProjectUnitParameter
// of the project's TMavaProjectUnits: the parameter knows the unit the user
// chose for its quantity and the decimals to show, converts between the
// model's stored value and the chosen unit, and formats the value as text.
//
// The model stores every quantity in the base unit of the project's unit
// system (metric: metres, tonnes ...; imperial: feet, long tons ...; Part of
// the unit tables in MavaUnitTables.h). Showing a value converts it from the
// project's base unit to the metric base unit and from there to the chosen
// unit; reading a typed value goes the other way.
//
// Two codings of a unit system exist and must not be mixed:
//  - the unit-system code of a units object: 0 custom, 1 metric, 2 imperial
//    (SetUnitSystem, GetUnitSystemOfUnit, UnitSystemName);
//  - the system index of stored values: 0 metric, 1 imperial (the project
//    settings' UnitSystem; Convert, ConvertLength ...).
//
// The units do not know the model document. What they need of it (the
// project's unit system, transverse reference and trim convention, the
// modified mark, the conversion to the project's coordinate system) they ask
// of an IMavaUnitsOwner; without one they behave as in a metric project with
// its origin at the model's origin and mark nothing modified.
//
// Texts never depend on the C library's locale: numbers are written by
// FloatToDec with the program's decimal separator and read back by
// TextToFloat, which accepts "." and ",".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "model/MavaUnitTables.h"
#include "platform/Translate.h"

class TMavaFileBuffer;
class TMavaProjectUnits;

// What the units ask of the model that owns them. The model document
// implements it; every operation has the neutral answer as its default.
class IMavaUnitsOwner {
public:
  virtual ~IMavaUnitsOwner() = default;
  // The project settings' UnitSystem: 0 metric, 1 imperial.
  virtual std::uint8_t ProjectUnitSystem() const { return 0; }
  // The project settings' TransverseReference: 0 port positive, 1 starboard positive.
  virtual std::uint8_t ProjectTransverseReference() const { return 0; }
  // The project settings' TrimConvention: 1 "Bow down negative".
  virtual std::uint8_t ProjectTrimConvention() const { return 0; }
  virtual bool FileChanged() const { return false; }
  virtual void SetFileChanged(bool) {}
  // Model coordinates to the project's coordinate system and back.
  virtual double ConvertX(double X) const { return X; }
  virtual double ConvertY(double Y) const { return Y; }
  virtual double ConvertZ(double Z) const { return Z; }
  virtual double ConvertXBack(double X) const { return X; }
  virtual double ConvertYBack(double Y) const { return Y; }
  virtual double ConvertZBack(double Z) const { return Z; }
  virtual T3DCoordinate ConvertPoint(const T3DCoordinate& P) const {
    return {ConvertX(P.X), ConvertY(P.Y), ConvertZ(P.Z)};
  }
};

// The text of a unit category (0 "General information" ... 6 "Grain
// particulars"); Result is left as it was for any other value.
void UnitCategoryName(int Category, std::string& Result);
std::string UnitCategoryName(int Category);

class TMavaProjectUnitParameter {
public:
  // Stores owner and category, then runs the virtual Clear.
  template <class T>
  static std::unique_ptr<T> Create(TMavaProjectUnits* Owner, std::uint8_t Category) {
    std::unique_ptr<T> p(new T());
    p->Owner = Owner;
    p->Category = Category;
    p->Clear();
    return p;
  }
  virtual ~TMavaProjectUnitParameter() = default;
  TMavaProjectUnitParameter(const TMavaProjectUnitParameter&) = delete;
  TMavaProjectUnitParameter& operator=(const TMavaProjectUnitParameter&) = delete;

  TMavaProjectUnits* Owner = nullptr;
  std::uint8_t Category = 0;
  // Index of the chosen unit in the quantity's table; stored as read from a
  // file, so it may lie outside the table (every value then shows as 0).
  std::uint8_t Unit = 0;
  std::uint8_t Decimals = 1;

  // 1 when Unit is the metric default (tested first), 2 when it is the
  // imperial default, otherwise 0.
  virtual int GetUnitSystemOfUnit() const { return 0; }
  virtual int GetDefaultDecimals() const { return 0; }
  virtual std::string GetUnitSymbolHTML() const { return {}; }
  int GetUnitCount() const { return static_cast<int>(GetUnitNames().size()); }
  virtual std::vector<std::string> GetUnitNames() const { return {}; }
  virtual std::string GetUnitSymbol() const { return {}; }
  virtual std::string GetDescription() const { return {}; }
  // Unit 0, Decimals 1, then the metric default unit with its decimals.
  virtual void Clear();
  // A stored value between the two systems (system indices 0 and 1).
  virtual double Convert(double Value, int FromSystem, int ToSystem) const = 0;
  // Code 1 selects the metric default unit, 2 the imperial one (SetUnit);
  // other codes change nothing.
  virtual void SetUnitSystem(int Code) = 0;
  // A value in the chosen unit to the stored value.
  virtual double FromDisplay(double Value) const { return Value; }
  // One entry of the units record: byte Unit, byte Decimals, stored as read.
  virtual void LoadBinary(TMavaFileBuffer& Buffer);
  // A stored value in the chosen unit.
  virtual double ToDisplay(double Value) const { return Value; }
  virtual void SaveBinary(TMavaFileBuffer& Buffer) const;
  // ToDisplay(Value) with Decimals + ExtraDecimals decimals (0 when that is
  // negative); no unit appended.
  virtual std::string FormatValue(double Value, std::int16_t ExtraDecimals = 0) const;

  // Chooses a unit: marks the model modified when the index changes, and in
  // every case resets Decimals to the unit's default.
  void SetUnit(std::uint8_t Index);
  void SetDecimals(std::uint8_t Count);
  // " (" + symbol + ")", or empty when the unit has no symbol.
  std::string GetUnitSuffix() const;
  // The number of chosen units in one stored unit.
  double DisplayFactor() const { return ToDisplay(1.0); }
  // The name of the chosen unit (empty when Unit lies outside the table).
  std::string GetUnitName() const;
  // A typed text in the chosen unit to the stored value; "." and "," both
  // serve as decimal point. False (Stored 0) when the text is no number or
  // the value lies beyond the range of the stored unit.
  bool TextToStored(const std::string& Text, double& Stored) const;

  // The model's unit system through the owner chain (0 without a model).
  int ProjectUnitSystem() const;
  IMavaUnitsOwner* GetOwnerModel() const;

protected:
  TMavaProjectUnitParameter() = default;
  void MarkModified();
};

// A quantity with its own unit table: the "table" operations come from it.
class TMavaTableUnitParameter : public TMavaProjectUnitParameter {
public:
  int GetUnitSystemOfUnit() const override;
  int GetDefaultDecimals() const override;
  std::string GetUnitSymbolHTML() const override;
  std::vector<std::string> GetUnitNames() const override;
  std::string GetUnitSymbol() const override;
  double Convert(double Value, int FromSystem, int ToSystem) const override;
  void SetUnitSystem(int Code) override;
  double FromDisplay(double Value) const override;
  double ToDisplay(double Value) const override;

  virtual const TMavaUnitTable& Table() const = 0;
};

#define MAVA_UNIT_CLASS(Name, Parent, TableFunction, Description)                                   \
  class Name : public Parent {                                                                      \
    friend class TMavaProjectUnitParameter;                                                         \
                                                                                                    \
  public:                                                                                           \
    const TMavaUnitTable& Table() const override { return TableFunction(); }                        \
    std::string GetDescription() const override { return Translate(Description); }                 \
                                                                                                    \
  protected:                                                                                        \
    Name() = default;                                                                               \
  };

#define MAVA_UNIT_SUBCLASS(Name, Parent, Description) \
  class Name : public Parent {                        \
    friend class TMavaProjectUnitParameter;           \
                                                      \
  public:                                             \
    std::string GetDescription() const override {     \
      return Translate(Description);                  \
    }                                                 \
                                                      \
  protected:                                          \
    Name() = default;                                 \
  };

class TMavaProjectDimensions : public TMavaTableUnitParameter {
  friend class TMavaProjectUnitParameter;

public:
  const TMavaUnitTable& Table() const override { return DimensionsUnitTable(); }
  std::string GetDescription() const override;
  // The transverse coordinate with its side: "2.500 (PS)"; the number is
  // negated when the project's transverse reference is starboard positive.
  std::string FormatTransverseWithSide(double Y) const;

protected:
  TMavaProjectDimensions() = default;
};

class TMavaProjectAngles : public TMavaTableUnitParameter {
  friend class TMavaProjectUnitParameter;

public:
  const TMavaUnitTable& Table() const override { return AnglesUnitTable(); }
  std::string GetDescription() const override;
  // A heel with its side: "-5.0 (SB)"; the number is negated when
  // TransverseReference is 1 (starboard positive).
  std::string FormatHeel(double Angle, int TransverseReference) const;

protected:
  TMavaProjectAngles() = default;
};

MAVA_UNIT_CLASS(TMavaProjectAreas, TMavaTableUnitParameter, AreasUnitTable, "Area")
MAVA_UNIT_CLASS(TMavaProjectVolumes, TMavaTableUnitParameter, VolumesUnitTable, "Volume")
MAVA_UNIT_CLASS(TMavaProjectMomentOfInertia, TMavaTableUnitParameter, MomentOfInertiaUnitTable, "Moment of inertia")
MAVA_UNIT_CLASS(TMavaProjectWeights, TMavaTableUnitParameter, WeightsUnitTable, "Weight")
MAVA_UNIT_CLASS(TMavaProjectDensity, TMavaTableUnitParameter, DensityUnitTable, "Density")
MAVA_UNIT_CLASS(TMavaProjectMoment, TMavaTableUnitParameter, MomentUnitTable, "Moment")
MAVA_UNIT_CLASS(TMavaHydrostaticsImmersionRate, TMavaTableUnitParameter, ImmersionRateUnitTable, "Immersion rate")
MAVA_UNIT_CLASS(TMavaHydrostaticsMomentToChangeTrim, TMavaTableUnitParameter, MomentToChangeTrimUnitTable,
                "Moment to change trim one unit")
MAVA_UNIT_CLASS(TMavaProjectGrainStowage, TMavaTableUnitParameter, GrainStowageUnitTable, "Grain stowage")
MAVA_UNIT_CLASS(TMavaProjectTime, TMavaTableUnitParameter, TimeUnitTable, "Time")
MAVA_UNIT_CLASS(TMavaProjectAcceleration, TMavaTableUnitParameter, AccelerationUnitTable, "Acceleration")
MAVA_UNIT_CLASS(TMavaProjectSpeedSmall, TMavaTableUnitParameter, SpeedSmallUnitTable, "Speed (small)")
MAVA_UNIT_CLASS(TMavaProjectSpeedNormal, TMavaTableUnitParameter, SpeedNormalUnitTable, "Speed")
MAVA_UNIT_CLASS(TMavaProjectPressure, TMavaTableUnitParameter, PressureUnitTable, "Pressure")
MAVA_UNIT_CLASS(TMavaProjectWindPressure, TMavaTableUnitParameter, WindPressureUnitTable, "Wind pressure")
MAVA_UNIT_CLASS(TMavaProjectGZArea, TMavaTableUnitParameter, GZAreaUnitTable, "Area under GZ curve")
MAVA_UNIT_CLASS(TMavaProjectPower, TMavaTableUnitParameter, PowerUnitTable, "Power")
MAVA_UNIT_CLASS(TMavaProjectViscosity, TMavaTableUnitParameter, ViscosityUnitTable, "Viscosity")

// Quantities that share a table with another and differ at most in their name.
MAVA_UNIT_SUBCLASS(TMavaHydrostaticVolumes, TMavaProjectVolumes, "Volume")
MAVA_UNIT_SUBCLASS(TMavaTankVolumes, TMavaProjectVolumes, "Volume")
MAVA_UNIT_SUBCLASS(TMavaGrainVolumes, TMavaProjectVolumes, "Grain volume")
MAVA_UNIT_SUBCLASS(TMavaHydrostaticWeight, TMavaProjectWeights, "Weight")
MAVA_UNIT_SUBCLASS(TMavaTankWeight, TMavaProjectWeights, "Weight")
MAVA_UNIT_SUBCLASS(TMavaHydrostaticDensity, TMavaProjectDensity, "Density")
MAVA_UNIT_SUBCLASS(TMavaTankDensity, TMavaProjectDensity, "Density")
// A volume times a lever: the units of a fourth power of length.
MAVA_UNIT_SUBCLASS(TMavaGrainVolumeMoment, TMavaProjectMomentOfInertia, "Grain volume moment")
MAVA_UNIT_SUBCLASS(TMavaGrainHeelingMom, TMavaProjectMoment, "Grain heeling moment")
MAVA_UNIT_SUBCLASS(THydrostaticFreeSurfaceMoment, TMavaProjectMoment, "Free surface moment")

#undef MAVA_UNIT_CLASS
#undef MAVA_UNIT_SUBCLASS

// The units of one project: thirty parameters, one per quantity.
class TMavaProjectUnits {
public:
  // Creates the thirty parameters in record order, then clears them to the
  // metric defaults. Owner may be null (see IMavaUnitsOwner).
  explicit TMavaProjectUnits(IMavaUnitsOwner* Owner = nullptr);
  // Destroys the parameters without clearing them first: clearing would mark
  // a model modified that is itself being destroyed.
  virtual ~TMavaProjectUnits();
  TMavaProjectUnits(const TMavaProjectUnits&) = delete;
  TMavaProjectUnits& operator=(const TMavaProjectUnits&) = delete;

  IMavaUnitsOwner* Owner = nullptr;
  IMavaUnitsOwner* GetOwnerModel() const { return Owner; }

  // The parameters (the object owns them).
  TMavaProjectAngles* Angles() const { return FAngles.get(); }
  TMavaProjectDimensions* Dimensions() const { return FDimensions.get(); }
  TMavaProjectMomentOfInertia* MomentOfInertia() const { return FMomentOfInertia.get(); }
  TMavaProjectGrainStowage* GrainStowage() const { return FGrainStowage.get(); }
  TMavaGrainVolumes* GrainVolumes() const { return FGrainVolumes.get(); }
  TMavaGrainVolumeMoment* GrainVolumeMoment() const { return FGrainVolumeMoment.get(); }
  TMavaGrainHeelingMom* GrainHeelingMoment() const { return FGrainHeelingMoment.get(); }
  TMavaProjectAreas* Areas() const { return FAreas.get(); }
  TMavaHydrostaticVolumes* HydrostaticVolumes() const { return FHydrostaticVolumes.get(); }
  TMavaHydrostaticWeight* HydrostaticWeight() const { return FHydrostaticWeight.get(); }
  TMavaHydrostaticDensity* HydrostaticDensity() const { return FHydrostaticDensity.get(); }
  TMavaHydrostaticsImmersionRate* ImmersionRate() const { return FImmersionRate.get(); }
  TMavaHydrostaticsMomentToChangeTrim* MomentToChangeTrim() const { return FMomentToChangeTrim.get(); }
  THydrostaticFreeSurfaceMoment* FreeSurfaceMoment() const { return FFreeSurfaceMoment.get(); }
  TMavaProjectMoment* HydrostaticMoment() const { return FHydrostaticMoment.get(); }
  TMavaTankVolumes* TankVolumes() const { return FTankVolumes.get(); }
  TMavaTankWeight* TankWeight() const { return FTankWeight.get(); }
  TMavaTankDensity* TankDensity() const { return FTankDensity.get(); }
  TMavaProjectWeights* StrengthWeight() const { return FStrengthWeight.get(); }
  TMavaProjectMoment* StrengthMoment() const { return FStrengthMoment.get(); }
  TMavaProjectPressure* Pressure() const { return FPressure.get(); }
  TMavaProjectTime* Time() const { return FTime.get(); }
  TMavaProjectAcceleration* Acceleration() const { return FAcceleration.get(); }
  TMavaProjectWeights* StabilityWeight() const { return FStabilityWeight.get(); }
  TMavaProjectSpeedSmall* SpeedSmall() const { return FSpeedSmall.get(); }
  TMavaProjectSpeedNormal* SpeedNormal() const { return FSpeedNormal.get(); }
  TMavaProjectGZArea* GZArea() const { return FGZArea.get(); }
  TMavaProjectWindPressure* WindPressure() const { return FWindPressure.get(); }
  TMavaProjectPower* Power() const { return FPower.get(); }
  TMavaProjectViscosity* Viscosity() const { return FViscosity.get(); }

  // Every parameter to its metric default unit with that unit's decimals.
  void Clear();
  // SetUnitSystem of every parameter in list order (code 1 metric, 2 imperial).
  virtual void SetUnitSystem(int Code);
  // System index 0 -> code 1, 1 -> code 2; other values do nothing.
  void ApplyProjectSystem(int SystemIndex);
  // Copies Unit and Decimals place by place in list order; no default
  // decimals are applied and the model is not marked modified.
  void AssignFrom(const TMavaProjectUnits& Other);
  // Fills List with the parameters in list order; ChoosableOnly drops those
  // with fewer than two units; Sorted orders by category, then description
  // (byte order). The list does not own them.
  void GetParameters(TFasterList<TMavaProjectUnitParameter>& List, bool Sorted, bool ChoosableOnly) const;
  // The thirty parameters in record order (the order of the file record).
  std::vector<TMavaProjectUnitParameter*> RecordOrder() const;

  // The units record of the model file (and of the preferences file) in
  // model-file version Version: nothing below 308, 29 entries below 349
  // (without MomentToChangeTrim), 30 from 349. Reading first applies the
  // project system's defaults, so what the record does not hold keeps them.
  void LoadBinary(TMavaFileBuffer& Buffer, std::uint16_t Version);
  void SaveBinary(TMavaFileBuffer& Buffer, std::uint16_t Version) const;

  // Coordinates in the length unit after the model's conversion to the
  // project's coordinate system.
  std::string FormatX(double X, std::uint8_t ExtraDecimals = 0) const;
  std::string FormatY(double Y, std::uint8_t ExtraDecimals = 0) const;
  std::string FormatZ(double Z, std::uint8_t ExtraDecimals = 0) const;
  double XToDisplay(double X) const;
  double YToDisplay(double Y) const;
  double ZToDisplay(double Z) const;
  double DisplayToX(double Value) const;
  double DisplayToY(double Value) const;
  double DisplayToZ(double Value) const;
  T3DCoordinate PointToDisplay(const T3DCoordinate& P) const;
  T3DCoordinate DisplayToPoint(const T3DCoordinate& P) const;

  // Trims are stored positive bow down; the project may show them negated.
  double ApplyTrimSign(double Trim) const;
  double TrimToDisplay(double Trim) const;
  std::string FormatTrim(double Trim, std::uint8_t ExtraDecimals = 0) const;

  // Densities are stored in t/m3 in both systems; in an imperial project a
  // weight is pounds / 2240 of the density in pounds per cubic foot.
  double DensityToProject(double Density) const;
  double WeightFromVolume(double Volume, double Density, double Factor) const;
  double VolumeFromWeight(double Weight, double Density, double Factor) const;

  // Between system indices 0 (metric) and 1 (imperial); any other pair of
  // different indices gives 0.
  static double ConvertLength(double Value, int FromSystem, int ToSystem);
  static double ConvertArea(double Value, int FromSystem, int ToSystem);
  static double ConvertWeight(double Value, int FromSystem, int ToSystem);
  // One model length unit in metres: the model keeps lengths in its unit
  // system's base unit, the foot in an imperial project.
  double MetresPerModelLength() const { return ConvertLength(1.0, ProjectUnitSystem(), 0); }

  // Model coordinates to shown coordinates: scaled to the length unit about
  // the project's origin.
  void GetDrawingMatrix(TMavaTransformationMatrix& Matrix) const;

  int ProjectUnitSystem() const { return Owner ? Owner->ProjectUnitSystem() : 0; }

private:
  std::unique_ptr<TMavaProjectAngles> FAngles;
  std::unique_ptr<TMavaProjectDimensions> FDimensions;
  std::unique_ptr<TMavaProjectMomentOfInertia> FMomentOfInertia;
  std::unique_ptr<TMavaGrainHeelingMom> FGrainHeelingMoment;
  std::unique_ptr<TMavaProjectGrainStowage> FGrainStowage;
  std::unique_ptr<TMavaGrainVolumeMoment> FGrainVolumeMoment;
  std::unique_ptr<TMavaGrainVolumes> FGrainVolumes;
  std::unique_ptr<TMavaProjectAreas> FAreas;
  std::unique_ptr<TMavaHydrostaticVolumes> FHydrostaticVolumes;
  std::unique_ptr<TMavaHydrostaticWeight> FHydrostaticWeight;
  std::unique_ptr<TMavaHydrostaticDensity> FHydrostaticDensity;
  std::unique_ptr<TMavaHydrostaticsImmersionRate> FImmersionRate;
  std::unique_ptr<TMavaHydrostaticsMomentToChangeTrim> FMomentToChangeTrim;
  std::unique_ptr<THydrostaticFreeSurfaceMoment> FFreeSurfaceMoment;
  std::unique_ptr<TMavaProjectMoment> FHydrostaticMoment;
  std::unique_ptr<TMavaTankVolumes> FTankVolumes;
  std::unique_ptr<TMavaTankWeight> FTankWeight;
  std::unique_ptr<TMavaTankDensity> FTankDensity;
  std::unique_ptr<TMavaProjectWeights> FStabilityWeight;
  std::unique_ptr<TMavaProjectWeights> FStrengthWeight;
  std::unique_ptr<TMavaProjectMoment> FStrengthMoment;
  std::unique_ptr<TMavaProjectTime> FTime;
  std::unique_ptr<TMavaProjectAcceleration> FAcceleration;
  std::unique_ptr<TMavaProjectSpeedNormal> FSpeedNormal;
  std::unique_ptr<TMavaProjectSpeedSmall> FSpeedSmall;
  std::unique_ptr<TMavaProjectPressure> FPressure;
  std::unique_ptr<TMavaProjectGZArea> FGZArea;
  std::unique_ptr<TMavaProjectWindPressure> FWindPressure;
  std::unique_ptr<TMavaProjectPower> FPower;
  std::unique_ptr<TMavaProjectViscosity> FViscosity;

  std::vector<TMavaProjectUnitParameter*> ListOrder() const;
};

// The units' part of the preferences file (preferences version PrefVersion):
// from 35 on, the model-file version of the units record (stored only from
// 37; older files imply 348), then the record in that version.
void LoadPreferencesUnits(TMavaProjectUnits& Units, TMavaFileBuffer& Buffer, int PrefVersion);
void SavePreferencesUnits(const TMavaProjectUnits& Units, TMavaFileBuffer& Buffer, int PrefVersion);
