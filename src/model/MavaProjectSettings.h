#pragma once
// TMavaProjectSettings: the project data of one model: main particulars,
// water density, appendage coefficient and shell thickness, coordinate
// conventions, identification texts, draught marks, sensors, bending-moment
// envelopes, criterion sections and the calculation settings that the
// hydrostatics, loading, strength, damage and drawing modules read. The
// model owns one instance and stores it as one section of the model file.
//
// The settings know their model only through IMavaProjectSettingsOwner (file
// version, invalidation, preference defaults, preview rendering and the
// counts of the preview header), so this unit needs nothing of the model
// document. Envelopes and criterion sections belong to other units; the
// settings own them through small interfaces and make new ones through the
// owner's factories. A file holding such records when no factory exists
// fails to read (their records cannot be skipped), it never loses them
// silently.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "model/MavaCriterionSectionRecord.h"
#include "foundation/MavaBaseUnit.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaLinesplanSettings.h"
#include "model/MavaSensorUnit.h"
#include "model/MavaWaveSettings.h"
#include "model/TavrenTables.h"
#include "model/MavaVoyageData.h"
#include "model/MavaProjectTypes.h"
#include "model/MavaStoredPicture.h"

class TMavaFileBuffer;
struct TMavaFileBufferPreviewData;

// One bending-moment envelope as the settings hold it (the envelope class
// of the model document implements it).
class IMavaEnvelope {
public:
  virtual ~IMavaEnvelope() = default;
  virtual int Kind() const = 0;
  virtual bool SupportedByFileVersion(int Version) const = 0;
  virtual void LoadBinary(TMavaFileBuffer& Buffer) = 0;
  virtual void SaveBinary(TMavaFileBuffer& Buffer) const = 0;
  // The four-point envelope that stands for a single value of old files.
  virtual void SetFromValue(double Value, int Kind, double LengthBetweenPerpendiculars) = 0;
};

// What the settings ask of their model. Every operation has a harmless
// default so an owner implements what it has.
class IMavaProjectSettingsOwner {
public:
  virtual ~IMavaProjectSettingsOwner() = default;
  // TTavren.SetFileChanged(True).
  virtual void MarkModified() {}
  // Every loading condition marked not calculated.
  virtual void InvalidateLoadCases() {}
  // Every flowline marked for rebuilding.
  virtual void InvalidateFlowlines() {}
  // The probabilistic damage stability marked modified.
  virtual void InvalidateProbabilisticDamage() {}
  // Every hydrostatic calculation of the model marked not calculated.
  virtual void ResetCalculations() {}
  // A criterion section is about to leave the project: every loading
  // condition and the model's criteria drop their references to it.
  virtual void RemoveCriterionSectionReferences(IMavaCriterionSection*) {}
  // While the model is being destroyed no preference is read.
  virtual bool IsDestroying() const { return false; }

  // Preference defaults for a cleared project; used only when the owner
  // has preferences.
  virtual bool HasPreferences() const { return false; }
  virtual TMavaProjectRefPoint DefaultRefPoint() const { return TMavaProjectRefPoint::RpAftPP; }
  virtual TMavaProjectTrvRefPoint DefaultTransverseReference() const { return TMavaProjectTrvRefPoint::TrPS; }
  virtual std::uint32_t UnderwaterColor() const { return 0; }
  virtual TMavaLinesplanColors LinesplanColors() const { return {}; }

  // A density in t/m³ converted to the project's unit system (files up to
  // version 29 stored it so).
  virtual double DensityToProject(double Density) const { return Density; }
  // A new picture of the model for the preview (null when none can be made).
  virtual QImage CreatePreviewImage() { return {}; }

  // The counts the preview header carries.
  virtual int CriticalPointCount() const { return 0; }
  virtual int TankCount() const { return 0; }
  virtual int WindSilhouetteCount() const { return 0; }
  virtual int LoadCaseCount() const { return 0; }
  // The sum of the four counts of the probabilistic damage stability.
  virtual int DamageCount() const { return 0; }
  virtual double AttainedIndex() const { return 0.0; }

  // Factories of the records other units own; nil while those are absent.
  virtual std::unique_ptr<IMavaEnvelope> CreateEnvelope() { return nullptr; }
  virtual std::unique_ptr<IMavaCriterionSection> CreateCriterionSection() { return nullptr; }
};

struct TMavaGZScale {
  bool UserDefined = false;
  double MinHeel = 0.0;
  double MaxHeel = 0.0;
  double MinGZ = 0.0;
  double MaxGZ = 0.0;
};

class TMavaProjectSettings {
public:
  explicit TMavaProjectSettings(IMavaProjectSettingsOwner* Owner = nullptr);
  ~TMavaProjectSettings();
  TMavaProjectSettings(const TMavaProjectSettings&) = delete;
  TMavaProjectSettings& operator=(const TMavaProjectSettings&) = delete;

  IMavaProjectSettingsOwner* Owner() const { return FOwner; }

  // Every field to its default, the lists emptied; the preference defaults
  // only when the owner has preferences and is not being destroyed.
  void Clear();
  // Clear, then the record at the buffer's Version (the model's file
  // version; the buffer's SinglePrecision set for old files).
  void LoadBinary(TMavaFileBuffer& Buffer);
  // The record for the buffer's Version; nothing below version 2. Renders a
  // new preview first when RefreshPreview is set.
  void SaveBinary(TMavaFileBuffer& Buffer);

  // --- Fields written directly (by the dialog and the readers) -----------
  bool MainParticularsSet = false;
  TTavrenProjects Projects;
  QImage PreviewImage;
  double BasePlaneHeight = 0.0;
  double AftPerpendicular = 0.0;
  double ForwardPerpendicular = 1.0;
  double CenterPlaneY = 0.0;
  double CustomOrigin = 0.0;
  TMavaProjectRefPoint LongitudinalReference = TMavaProjectRefPoint::RpAftPP;
  TMavaProjectTrvRefPoint TransverseReference = TMavaProjectTrvRefPoint::TrPS;
  std::uint8_t TrimConvention = 0;  // 0 stern down negative, 1 bow down negative
  double Reserved168 = 0.0;
  std::string Notes;
  std::uint8_t ShellThicknessMode = 0;
  std::string ReportHeader;
  std::string ReportFooter;
  TMavaStoredPicture ReportPicture;
  bool RotateLargeImages = false;
  TMavaLinesplanSettings DrawingOptions;
  TMavaKestrumVoyageData VoyageData;
  bool ReservedFlag25 = false;
  std::uint8_t UnitSystem = 0;  // 0 metric, 1 imperial
  bool SimplifyIntersections = false;
  TMavaHydrostaticsInputData HydrostaticsInput;
  TMavaWaveSettings Wave;
  std::uint8_t CalculationFlag = 0;  // run-time only, never stored
  TMavaCrosscurvesInputData CrosscurvesInput;
  std::uint8_t TankNamingMode = 2;  // 0 .. 5
  TMavaSoundingTableInputData SoundingTableInput;
  TMavaProjectOptionRecord ReservedRecordA;
  TMavaProjectOptionRecord ReservedRecordB;
  TMavaWindmomentInputData TwoRangeInput;
  std::int32_t ActiveCriterionSection = -1;
  TMavaGZScale GZScale;
  double ResultInterval = 1.0;
  double LegacyEnvelopeA = 0.0;
  double LegacyEnvelopeB = 0.0;
  double MomentOfInertia = 0.0;
  double ElasticModulus = 205000.0;  // N/mm²
  std::uint8_t EnvelopeDisplay = 0;  // 0 .. 2
  bool UseReadoutPoints = false;
  TMavaInputRange ReadoutPoints;
  bool AdjustBoundaries = true;
  bool CraneMomentsToBase = true;
  bool HideWindSilhouette = false;
  bool LimitGraphsToHull = true;
  bool TorsionMoment = false;
  bool RadiusOfGyration = false;
  TMavaMaxVCGInputData MaxVCGInput;
  TMavaFloodableLengthInputData ReservedRecordC;
  double Reserved287A = 0.0;
  double Reserved287B = 0.0;
  TMavaMaxGrainHeelingInputData MaxGrainHeelingInput;

  // --- Fields with setters ----------------------------------------------
  double Beam() const { return FBeam; }
  double Draft() const { return FDraft; }
  double WaterDensity() const { return FWaterDensity; }
  double AppendageCoefficient() const { return FAppendageCoefficient; }
  double MeanShellThickness() const { return FMeanShellThickness; }
  double UserMidshipLocation() const { return FUserMidshipLocation; }
  bool DefaultMidship() const { return FDefaultMidship; }
  bool DisableSurfaceCheck() const { return FDisableSurfaceCheck; }
  bool SnapToLine() const { return FSnapToLine; }
  bool ShadeUnderwater() const { return FShadeUnderwater; }
  std::uint32_t UnderwaterColor() const { return FUnderwaterColor; }
  bool RefreshPreview() const { return FRefreshPreview; }
  std::uint8_t TrimBalancing() const { return FTrimBalancing; }
  std::uint8_t CoefficientsBasis() const { return FCoefficientsBasis; }
  const std::string& ProjectName() const { return FProjectName; }
  const std::string& Designer() const { return FDesigner; }
  const std::string& Comment() const { return FComment; }
  const std::string& CreatedBy() const { return FCreatedBy; }

  void SetBeam(double Value);
  // Keeps the aft perpendicular and moves the forward one to AP + Value.
  void SetLength(double Value);
  void SetDraft(double Value);
  void SetShellThickness(double Value);
  void SetAppendageCoefficient(double Value);
  void SetWaterDensity(double Value);
  // The density alone, for a calculation that works with another one for a
  // while (a condition's own density): no condition is invalidated and the
  // model is not marked modified. Callers put the value back themselves
  // (loading/MavaScopedDensity.h).
  void SetWaterDensityRaw(double Value) noexcept { FWaterDensity = Value; }
  void SetTrimBalancing(std::uint8_t Value);
  void SetCoefficientsBasis(std::uint8_t Value);
  void SetMidshipLocation(double Value);
  void SetDefaultMidship(bool Value);
  void SetDisableSurfaceCheck(bool Value);
  void SetSnapToLine(bool Value);
  void SetShadeUnderwater(bool Value);
  void SetUnderwaterColor(std::uint32_t Value);
  void SetRefreshPreview(bool Value);
  void SetProjectName(const std::string& Value);
  void SetDesigner(const std::string& Value);
  void SetComment(const std::string& Value);
  void SetCreatedBy(const std::string& Value);

  // --- Derived values ----------------------------------------------------
  double LengthBetweenPerpendiculars() const;
  double MidshipLocation() const;
  T3DCoordinate Origin() const;
  T3DPlane WaterlinePlane() const { return {0, 0, 1, -FDraft}; }
  T3DPlane BasePlane() const { return {0, 0, 1, -BasePlaneHeight}; }
  T3DPlane CenterPlane() const { return {0, 1, 0, -CenterPlaneY}; }
  // Untranslated caption of shown longitudinal distances.
  std::string DistanceReferenceText() const;
  // The keel height ("H keel a.b.") at midship from the draught marks.
  double MidshipKeelHeight() const;
  // The keel plate thickness at midship by the same choice of marks.
  double MidshipKeelPlateThickness() const;

  // --- Lists -------------------------------------------------------------
  int NumberOfDraughtMarks() const { return static_cast<int>(FDraughtMarks.size()); }
  TMavaDraughtMark* DraughtMark(int Index) const;
  TMavaDraughtMark* AddDraughtMark();
  // Orders the marks by increasing longitudinal position.
  void SortDraughtMarks();
  struct TSelectedMarks {
    TMavaDraughtMark* Aft = nullptr;
    TMavaDraughtMark* Midship = nullptr;
    TMavaDraughtMark* Forward = nullptr;
  };
  // The aft, midship and forward marks among those flagged for use.
  TSelectedMarks SelectDraughtMarks() const;

  int NumberOfSensors() const { return static_cast<int>(FSensors.size()); }
  TMavaSensorObject* Sensor(int Index) const;
  TMavaSensorObject* AddSensor();

  int NumberOfEnvelopes() const { return static_cast<int>(FEnvelopes.size()); }
  IMavaEnvelope* Envelope(int Index) const;
  // Takes the envelope over and keeps the list sorted by kind.
  IMavaEnvelope* AddEnvelope(std::unique_ptr<IMavaEnvelope> Envelope);

  int NumberOfCriterionSections() const { return static_cast<int>(FCriterionSections.size()); }
  IMavaCriterionSection* CriterionSection(int Index) const;
  int IndexOfCriterionSection(const IMavaCriterionSection* Section) const;
  // Appends the section unless it is listed already.
  IMavaCriterionSection* AddCriterionSection(std::unique_ptr<IMavaCriterionSection> Section);
  // The owner drops its references first; the section is destroyed and the
  // model marked modified. Nothing happens for a section not listed.
  void RemoveCriterionSection(IMavaCriterionSection* Section);
  // The first section of the kind code, nil when none.
  IMavaCriterionSection* FindCriterionSection(int Kind) const;

  // --- Whole-model transformation -----------------------------------------
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Offset);

  // Copies of the lines-plan options.
  void CopyDrawingOptions(const TMavaLinesplanSettings& Options) { DrawingOptions.Assign(Options); }
  void GetDrawingOptions(TMavaLinesplanSettings& Options) const { Options.Assign(DrawingOptions); }

  // Fills the preview block written in front of the model file: reset; with
  // a preview picture also the picture, the counts, the file version and
  // the user name, and the block is marked filled.
  void FillPreviewHeader(TMavaFileBufferPreviewData& Preview, int FileVersion) const;

private:
  void Modified();
  void InvalidateLoading();
  void LoadLegacyDraughtMarks(TMavaFileBuffer& Buffer);
  void SaveLegacyDraughtMarks(TMavaFileBuffer& Buffer) const;
  void AddLegacySection(std::unique_ptr<IMavaCriterionSection> Section, int Kind, bool MakeActive);
  void ReadEnvelopes(TMavaFileBuffer& Buffer);
  void SortEnvelopes();
  TMavaCriterionSectionFactory SectionFactory() const;

  IMavaProjectSettingsOwner* FOwner;
  double FBeam = 1.0;
  double FDraft = 1.0;
  double FWaterDensity = 1.025;
  double FAppendageCoefficient = 1.0;
  double FMeanShellThickness = 0.0;
  double FUserMidshipLocation = 0.0;
  bool FDefaultMidship = true;
  bool FDisableSurfaceCheck = false;
  bool FSnapToLine = true;
  bool FShadeUnderwater = true;
  std::uint32_t FUnderwaterColor = 0;
  bool FRefreshPreview = true;
  std::uint8_t FTrimBalancing = 0;
  std::uint8_t FCoefficientsBasis = 0;
  std::string FProjectName, FDesigner, FComment, FCreatedBy;
  std::vector<std::unique_ptr<TMavaDraughtMark>> FDraughtMarks;
  std::vector<std::unique_ptr<TMavaSensorObject>> FSensors;
  std::vector<std::unique_ptr<IMavaEnvelope>> FEnvelopes;
  TMavaCriterionSectionList FCriterionSections;
};
