#pragma once
// TMavaPreferences: the per-user settings of the program (colours and sizes
// of the model's drawing, the look of the viewports, report options, the
// folders last used, language, undo memory, recent files, update schedule,
// defaults of new projects, the main window's placement). The model owns one
// for the whole run; it is stored in the preferences file (LZH-compressed
// file buffer, version 37, readable from version 1 on) and answers every
// question about the program's folders and the crash-recovery file of this
// instance.
//
// The preferences know nothing of the model document: what they need of it
// (its recent-file list, script project, viewports, events, file name) comes
// through IMavaPreferencesOwner; what they need of the main window (its
// placement, the translation loader, the preferences dialog) through
// IMavaPreferencesShell. Both have harmless defaults, so preferences without
// an owner or shell read, write and answer on their own.
//
// Crash-recovery files: MavaCrashRecovery.h. Folders: MavaUserFolders.h.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "foundation/MavaFileTools.h"
#include "model/MavaLoadCaseReportChapters.h"
#include "model/MavaPreferencesTypes.h"
#include "model/MavaProjectTypes.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaStoredPicture.h"
#include "model/MavaReportViewerRecords.h"

class TMavaFileBuffer;
class TMavaHTMLStyleSheet;
class TTavren;

// The report viewer's window record: four doubles, a 32-bit integer (at most
// 3), a double and a Boolean, in this order.
using TMavaReportPageRecord = TReportViewerWindowData;

// One entry of the design-hydrostatics quantity list, in report order.
struct TMavaHydrostaticQuantity {
  std::uint8_t Code = 0;
  bool Shown = false;
  bool operator==(const TMavaHydrostaticQuantity&) const = default;
};
using TMavaHydrostaticQuantities = std::vector<TMavaHydrostaticQuantity>;

// Placement of the main window: WindowState 0 normal, 1 minimised, 2 maximised.
struct TMavaWindowPlacement {
  std::int32_t Monitor = 0;
  std::int32_t Top = 0, Left = 0, Height = 0, Width = 0;
  std::int32_t WindowState = 0;
  bool operator==(const TMavaWindowPlacement&) const = default;
};

// What the preferences set on a viewport. The OpenGL viewport takes
// everything (SetupViewport); the 2D viewport the colours, the pinning of its
// button bar and the decimals (ApplyToViewport). Viewports of the model that
// implement it are set up when the viewport colour or language changes.
class IMavaPreferencesViewport {
public:
  using TPointConversion = std::function<T3DCoordinate(const T3DCoordinate&)>;
  using TDecimalsRequest = std::function<std::uint8_t()>;
  virtual ~IMavaPreferencesViewport() = default;
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  virtual void SetWallpaperMode(TMavaViewportWallpaperMode Mode) = 0;
  virtual void SetViewportColor(TColor Color) = 0;
  virtual void SetTopPanelPinned(bool Pinned) = 0;
  virtual void SetFontHeights(std::int16_t Small, std::int16_t Normal) { (void)Small, (void)Normal; }
  // Model point to display coordinates and back (OpenGL viewport only).
  virtual void SetCoordinateConversions(TPointConversion ToDisplay, TPointConversion ToPoint) {
    (void)ToDisplay, (void)ToPoint;
  }
  virtual void SetDecimalsRequest(TDecimalsRequest Request) = 0;
  // After a change of language: the button bar's texts and the view-type caption.
  virtual void LanguageChanged() {}
};

// Events of the model that the preferences fire.
enum class TMavaPreferencesEvent : std::uint8_t {
  RecentFileListChanged,
  BeforeUpdateLanguage,
  AfterUpdateLanguage,
  FileChanged,
  UpdateUndoData,
  ChangeCursorIncrement,
  UpdateGeometryInfo,
};

// The model as its preferences see it.
class IMavaPreferencesOwner {
public:
  virtual ~IMavaPreferencesOwner() = default;
  // The model's recent-file list (most recent first), or null when it keeps none.
  virtual std::vector<std::string>* RecentFileList() { return nullptr; }
  // The script host's project file: whether there is a host, its name.
  virtual bool HasScriptHost() const { return false; }
  virtual std::string ScriptProjectName() const { return {}; }
  virtual void SetScriptProjectName(const std::string& Name) { (void)Name; }
  // The model's file name, and whether it is a name of its own (saved or opened).
  virtual std::string ModelFileName() const { return {}; }
  virtual bool ModelHasOwnFileName() const { return false; }
  // After a recovered crash file was opened: the model takes FileName, is
  // marked as having no name of its own, modified, its keep-version flag cleared.
  virtual void MarkRecovered(const std::string& FileName) { (void)FileName; }
  virtual const TMavaProjectUnits* ProjectUnits() const { return nullptr; }
  // The viewports of the model that take the preferences' settings.
  virtual std::vector<IMavaPreferencesViewport*> PreferenceViewports() { return {}; }
  virtual void Notify(TMavaPreferencesEvent Event) { (void)Event; }
  virtual void Redraw() {}
};

// Everything the preferences dialog shows and the user may change.
struct TMavaPreferencesDialogData {
  TMavaProjectRefPoint DefaultRefPoint = TMavaProjectRefPoint::RpAftPP;
  TMavaProjectTrvRefPoint DefaultTransverseReference = TMavaProjectTrvRefPoint::TrPS;
  TMavaHydrostaticQuantities HydrostaticQuantities;
  std::int16_t ViewportSmallFontHeight = 0, ViewportNormalFontHeight = 0;
  bool ReopenLastproject = false, AutoHideViewportButtons = false;
  std::int32_t PointSize = 0, CreaseEdgeThickness = 0;
  // The colours by their property names.
  std::vector<std::pair<std::string, TColor>> Colors;
  std::int32_t TankTransparency = 0, LoadCaseHullTransparency = 0, LoadCaseTankTransparency = 0;
  bool TanksIncludeWaterplaneArea = false, ShowSurfaceEdges = false;
  double AutoSoundingDeviceBottomSpacing = 0.0;
  std::uint8_t SkeletonAlpha = 0;
  bool LoadCaseIncludeProjectSettings = false, IncludeCalculationSettings = false;
  std::uint32_t QuickSolutionQuantities = 0;
  TMavaLoadCaseReportChapters LoadCaseReportChapters;
  bool IncludeSectionalAreaCurve = false, IncludeWeightCurve = false, IncludeLoadCurve = false,
       IncludeDeflectionCurve = false;
  TMavaViewportWallpaperMode WallpaperMode = WmGradient;
  bool LanguageShowFuzzyEntries = false;
  std::int32_t MaxUndoMemory = 0;
  TMavaStoredPicture Logo;
  bool HTMLShowPageNumbers = false;
  std::uint8_t UpdateFrequency = 0;
  TMavaCoordinateOrder CoordinateOrder = CoXYZ;
  // Language codes offered (the first entry, English, is the empty code) and the one chosen.
  std::vector<std::string> Languages;
  std::string Language;
};

// The application shell as the preferences see it: the main window, the
// language support and the preferences dialog. The main window installs it.
class IMavaPreferencesShell {
public:
  virtual ~IMavaPreferencesShell() = default;
  // The main window's placement; false when there is no main window.
  virtual bool GetMainWindowPlacement(TMavaWindowPlacement& Placement) const {
    (void)Placement;
    return false;
  }
  // Places the main window (kept on a monitor) as the state says.
  virtual void PlaceMainWindow(const TMavaWindowPlacement& Placement) { (void)Placement; }
  // Loads the translation of Code from Directory; may throw.
  virtual void LoadLanguage(const std::string& Code, const std::string& Directory, const std::string& Family,
                            bool ShowFuzzyEntries) {
    (void)Code, (void)Directory, (void)Family, (void)ShowFuzzyEntries;
  }
  // Runs the preferences dialog on Data; true when the user accepted.
  virtual bool RunPreferencesDialog(TMavaPreferencesDialogData& Data) {
    (void)Data;
    return false;
  }
};

class TMavaPreferences {
public:
  // The preferences file version this program writes, and the last it reads.
  static constexpr std::uint8_t CurrentVersion = 37;
  // Limits applied when reading.
  static constexpr std::int32_t MinUndoMemory = 10;
  static constexpr std::int32_t MaxCreaseEdgeThickness = 2;
  // Quick-solution quantities 0..22 except 11 ("Roll period" may be chosen
  // but is not in the default).
  static constexpr std::uint32_t DefaultQuickSolutionQuantities = DefaultLoadicatorQuantities;
  // A constant colour for emphasised table cells (201,185,160).
  static constexpr TColor EmphasizeCellColor = 0xA0B9C9;

  // Owner may be null. Sets InstanceStamp and runs Clear.
  explicit TMavaPreferences(IMavaPreferencesOwner* Owner = nullptr);
  // The model's own preferences: the owner is the model, reached through
  // its public members (MavaPreferencesOwner.cpp).
  explicit TMavaPreferences(TTavren* Model);
  // Closes (but does not delete) this instance's crash-recovery file.
  virtual ~TMavaPreferences();
  TMavaPreferences(const TMavaPreferences&) = delete;
  TMavaPreferences& operator=(const TMavaPreferences&) = delete;

  IMavaPreferencesOwner* Owner = nullptr;
  IMavaPreferencesShell* Shell = nullptr;

  // --- operations
  // Every default (InstanceStamp and the crash-file lock stay; the recent
  // files are the owner's list, see LoadFromBuffer).
  void Clear();
  // Reads the preferences file; with Announce also fires the recent-file
  // event and places the main window. False when no file was read.
  bool Load(bool Announce);
  // Writes the preferences file atomically; shows an error box and gives
  // false when that fails.
  bool Save();
  // Runs the preferences dialog; in safe mode asks before saving.
  bool Edit(bool SafeMode);
  void SetLanguage(const std::string& Code);
  void SetViewportColor(TColor Color);
  void SetSkinIndex(std::int32_t Index);
  void SetupViewport(IMavaPreferencesViewport& Viewport) const;
  virtual void ApplyToViewport(IMavaPreferencesViewport& Viewport) const;

  // The preferences file in memory (the reader applies its limits and
  // migrations). LoadFromBuffer reads a decompressed buffer from its
  // position; false (and the defaults) when the version is newer or the
  // contents are damaged.
  void SaveToBuffer(TMavaFileBuffer& Buffer) const;
  bool LoadFromBuffer(TMavaFileBuffer& Buffer, bool Announce);

  // --- folders and files (computed on every call; MavaUserFolders.h)
  std::string ApplicationDirectory() const;
  std::string UserDirectory() const;
  std::string Filename() const;
  std::string AutoBackupName() const;
  std::string TildeBackupName() const;
  std::string UpdateFolder() const;
  std::string LanguageDirectory() const;
  std::string LogFolder() const;
  // The stored folder with a trailing "/" (stored back), or the program
  // folder when it does not exist; ExportDirectory is not normalised.
  std::string OpenDirectory();
  std::string SaveDirectory();
  std::string ImportDirectory();
  std::string ExportDirectory() const;
  std::string CriteriaDirectory();
  // Setters store the text unchanged.
  void SetOpenDirectory(const std::string& Value) { FOpenDirectory = Value; }
  void SetSaveDirectory(const std::string& Value) { FSaveDirectory = Value; }
  void SetImportDirectory(const std::string& Value) { FImportDirectory = Value; }
  void SetExportDirectory(const std::string& Value) { FExportDirectory = Value; }
  void SetCriteriaDirectory(const std::string& Value) { FCriteriaDirectory = Value; }
  // The stored texts, as the file holds them.
  const std::string& StoredOpenDirectory() const { return FOpenDirectory; }
  const std::string& StoredSaveDirectory() const { return FSaveDirectory; }
  const std::string& StoredImportDirectory() const { return FImportDirectory; }
  const std::string& StoredExportDirectory() const { return FExportDirectory; }
  const std::string& StoredCriteriaDirectory() const { return FCriteriaDirectory; }

  // --- crash-recovery file of this instance (MavaCrashRecovery.h)
  // Writes Snapshot (compressed by the undo step) as AutoBackupName and
  // keeps it locked; the name stays locked without a gap.
  bool WriteCrashRecoveryFile(TMavaFileBuffer& Snapshot);
  // The newest crash file left by an instance that is no longer running, or
  // (with DeleteFlag) deletes every such file. Files of running instances are
  // neither offered nor deleted. The file returned stays locked by this
  // instance until DeleteFoundCrashRecoveryFile or ReleaseFoundCrashRecoveryFile.
  void FindCrashRecoveryFile(std::string& FileName, bool DeleteFlag, std::string& ModelName, double& DateTime);
  bool DeleteFoundCrashRecoveryFile();
  void ReleaseFoundCrashRecoveryFile();
  // After the found file was recovered: it becomes this instance's crash
  // file (renamed to AutoBackupName while locked, the lock kept), so that
  // the recovered model is never only in memory. False when it cannot be
  // renamed; it then stays found and locked.
  bool AdoptFoundCrashRecoveryFile();
  // Copies the crash file beside the model as "<name> (panic save N).ovm".
  bool PanicSave(std::string& SavedName);
  // At a normal close: removes this instance's crash file (only when held).
  void DeleteCrashRecoveryFile();
  bool HoldsCrashRecoveryFile() const { return RecoveryFileLock != 0; }

  // --- accessors with rules
  // Scaled to the screen's resolution (the field holds the 96-DPI size).
  std::int32_t GetPointSize() const;
  const std::string& GetLanguage() const { return FLanguage; }
  std::int32_t GetSkinIndex() const { return FSkinIndex; }
  TColor GetViewportColor() const { return FViewportColor; }
  TColor TankOpenEdgeColor() const { return SpillingEdgeColor; }
  std::int32_t DefaultPointSize() const;

  // --- the settings (published fields; defaults in Clear)
  std::int32_t PointSize = 2;
  TMavaCoordinateOrder CoordinateOrder = CoXYZ;
  bool ReopenLastproject = true;
  bool AutoHideViewportButtons = true;
  std::string LastProject;
  std::int32_t MaxRecentFiles = 35;
  std::unique_ptr<TMavaProjectUnits> DefaultUnits;
  TMavaProjectRefPoint DefaultRefPoint = TMavaProjectRefPoint::RpAftPP;
  TMavaProjectTrvRefPoint DefaultTransverseReference = TMavaProjectTrvRefPoint::TrPS;
  std::int16_t ViewportSmallFontHeight = 9;
  std::int16_t ViewportNormalFontHeight = 12;
  TColor ButtockColor = 0, WaterlineColor = 0, StationColor = 0, DiagonalColor = 0;
  TColor EdgeColor = 0, CreaseColor = 0, CreaseEdgeColor = 0;
  std::int32_t CreaseEdgeThickness = 1;
  TColor GridColor = 0, GridFontColor = 0;
  TColor CreasePointColor = 0, RegularPointColor = 0, CornerPointColor = 0, DartPointColor = 0;
  TColor SelectColor = 0, LayerColor = 0, NormalColor = 0, UnderWaterColor = 0;
  TColor LeakPointColor = 0, MarkerColor = 0, CurvaturePlotColor = 0, ControlCurveColor = 0, FlowLineColor = 0;
  TColor HydrostaticsFontColor = 0, ExtrudeColor = 0, ZebraStripeColor = 0;
  TColor AutoSoundingDevices = 0, ManualSoundingDevices = 0;
  double AutoSoundingDeviceBottomSpacing = 0.0;
  TColor ArrangementDarkHull = 0, ArrangementLightHull = 0, ArrangementTankColor = 0, ArrangementEmptyTankColor = 0,
         ArrangementRefColor = 0;
  TColor SpillingEdgeColor = 0;
  TColor SilhouetteColor = 0, DamagedSpacesColor = 0, AdditionalFloodedSpacesColor = 0, SkeletonColor = 0;
  std::uint8_t SkeletonAlpha = 125;
  TColor CpMarkerColor = 0, CpDowFlooding = 0, CpWeatherTight = 0, CpDeckLine = 0, CpMarginLine = 0,
         CpConnectionUP = 0;
  bool LanguageShowFuzzyEntries = true;
  std::int32_t MaxUndoMemory = 150;
  TMavaReportPageRecord PageSettings;
  std::int32_t TankTransparency = 110;
  bool TanksIncludeWaterplaneArea = false;
  std::int32_t LoadCaseHullTransparency = 160, LoadCaseTankTransparency = 70;
  TMavaHydrostaticQuantities HydrostaticQuantities;
  // The columns of the hydrostatics table: every kind 0..27 once, in the
  // user's order, with its visible flag (DefaultHydrostaticsColumns).
  TMavaHydrostaticQuantities HydrostaticsColumns = DefaultHydrostaticsColumns();
  // Bit i for quick-solution quantity i; none set reads as the default.
  std::uint32_t QuickSolutionQuantities = DefaultQuickSolutionQuantities;
  // The chapters of a loading condition's report in their order; stored in
  // the file's list of (32-bit kind, enabled) pairs after the hydrostatic
  // quantities. A stored list that does not name every kind once reads as
  // the default.
  TMavaLoadCaseReportChapters LoadCaseReportChapters = DefaultLoadCaseReportChapters();
  bool LoadCaseIncludeProjectSettings = true;
  bool IncludeCalculationSettings = true;
  std::uint8_t UpdateFrequency = 2;
  double LastUpdateCheck = 0.0;
  bool ForceUpdateCheck = false;
  bool ShowSurfaceEdges = true;
  TMavaViewportWallpaperMode WallpaperMode = WmGradient;
  bool TouchMode = false;
  bool UseThemeViewportColor = false;
  bool IncludeSectionalAreaCurve = true, IncludeWeightCurve = true, IncludeLoadCurve = true,
       IncludeDeflectionCurve = true;
  // The report logo: the built-in picture unless the dialog chose another
  // (used for the run, never stored).
  TMavaStoredPicture HTMLLogo;
  bool HTMLShowPageNumbers = true;
  TReportViewerOptionData ReportOptions{2, 3};
  // The style sheet of reports: the built-in Default sheet until one is
  // read; stored at the end of the preferences file. The sheet belongs to
  // the reports, which define its part of the preferences
  // (reports/MavaPreferencesStyleSheet.cpp), so that no model header needs
  // theirs.
  struct TStyleSheetDeleter {
    void operator()(TMavaHTMLStyleSheet* Sheet) const;
  };
  std::unique_ptr<TMavaHTMLStyleSheet, TStyleSheetDeleter> HTMLStyleSheet;
  // Names this instance's crash-recovery file: the start time as digits, a
  // "-" and the process id, so that instances started in the same
  // millisecond never share a file.
  const std::string InstanceStamp;
  // This instance's lock on its crash-recovery file (0: none).
  TFileHandle RecoveryFileLock = 0;
  // The recent files read while the model keeps no list of its own; written back as read.
  std::vector<std::string> KeptRecentFiles;

  // The default list (codes 0..27 filtered) and the filter itself.
  static TMavaHydrostaticQuantities DefaultHydrostaticQuantities();
  static void FilterHydrostaticQuantities(TMavaHydrostaticQuantities& List);
  // Kinds 0..27 in order; Draft, Volume, both displacements, the centre of
  // buoyancy, Aw, LCF, KMt, KMl, MCT and TpCm visible.
  static TMavaHydrostaticQuantities DefaultHydrostaticsColumns();
  // Drops repeated codes and appends the default entries of missing ones.
  static void CompleteHydrostaticQuantities(TMavaHydrostaticQuantities& List);

private:
  void ReadFields(TMavaFileBuffer& B, std::uint8_t v, std::vector<std::string>& RecentFiles,
                  std::vector<std::string>& ScriptProjects, TMavaWindowPlacement& Placement);
  std::string StoredFolderOrProgram(std::string& Stored);
  void FillDialog(TMavaPreferencesDialogData& Data) const;
  void TakeFromDialog(const TMavaPreferencesDialogData& Data);
  // The colours the dialog shows, by their property names (the viewport
  // colour goes through its setter and is not among them).
  static const std::vector<std::pair<const char*, TColor TMavaPreferences::*>>& ColorFields();
  void LoadBuiltInLogo();
  // The report style sheet's part (reports/MavaPreferencesStyleSheet.cpp):
  // the Default sheet, its record at the end of the file, and reading it.
  void ResetStyleSheet();
  void SaveStyleSheet(TMavaFileBuffer& B) const;
  void ReadStyleSheet(TMavaFileBuffer& B);

  std::string FOpenDirectory, FSaveDirectory, FImportDirectory, FExportDirectory, FCriteriaDirectory;
  std::string FLanguage;
  TColor FViewportColor = 0;
  std::int32_t FSkinIndex = -1;
  // The crash file FindCrashRecoveryFile returned, held until it is deleted or released.
  std::string FFoundRecoveryFile;
  TFileHandle FFoundRecoveryLock = 0;
  // The owner made for a model (the TTavren constructor).
  std::unique_ptr<IMavaPreferencesOwner> FModelOwner;
};
