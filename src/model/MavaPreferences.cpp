/*
 * Holds the program's settings: their defaults, their versioned binary file, the exchange with the
 * settings dialog and viewports, the working folders and this instance's crash-recovery file.
 * Clear sets the defaults, and a load starts from them, so a field that an older file lacks
 * usually keeps its default. SaveToBuffer writes the newest layout and ReadFields reads all
 * accepted ones; both must keep the same field order. Owner and Shell may be null, and the code
 * then does without them. Two locks, for the own and for a found recovery file, are held across
 * calls, 0 meaning none.
 */
#include "model/MavaPreferences.h"

#include <QFile>
#include <QIODevice>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "model/MavaCrashRecovery.h"
#include "model/MavaUserFolders.h"
#include "platform/DialogService.h"
#include "platform/ScreenMetrics.h"
#include "platform/Translate.h"

namespace {

// Version gates of the preferences file.
constexpr std::uint8_t LastSingleFloatVersion = 16;

// Reads a string only to move past it; the reader uses this for reserved fields and old ones no
// longer kept.
void SkipRawString(TMavaFileBuffer& B) {
  std::string ignored;
  B.LoadUtf8String(ignored);
}

// A picture in the buffer's picture form (width, height, byte count, bytes),
// passed over without decoding it.
void SkipPicture(TMavaFileBuffer& B) {
  // The byte count alone decides how far to move, and it is checked against the data before the
  // seek. Width and height are read only because they come first.
  std::int32_t width = 0, height = 0, n = 0;
  B.LoadInteger(width);
  B.LoadInteger(height);
  B.LoadInteger(n);
  if (n > 0 && B.CheckCount(n, 1)) B.Seek(B.Position() + n);
}

// The counterpart of SkipPicture: width, height and byte count all 0, so the reader finds no bytes
// to pass over.
void AddEmptyPicture(TMavaFileBuffer& B) {
  B.AddInteger(0);
  B.AddInteger(0);
  B.AddInteger(0);
}

// Returns the value so that a field can be checked, or dropped, before any setting is touched.
// Starting from 0 keeps the result defined.
std::int32_t LoadInt(TMavaFileBuffer& B) {
  std::int32_t v = 0;
  B.LoadInteger(v);
  return v;
}

bool LoadBool(TMavaFileBuffer& B) {
  bool v = false;
  B.LoadBoolean(v);
  return v;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// Fills only the first "%s", so nested calls fill the places from left to right, as the safe-mode
// question in Edit does. A text without a place comes back unchanged.
std::string ReplaceNext(std::string Text, const std::string& With) {
  const std::size_t at = Text.find("%s");
  if (at != std::string::npos) Text.replace(at, 2, With);
  return Text;
}

// Shows 13 of the codes 0 to 27. Codes 4, 13 and 15 are among them but do not pass the filter
// below, so they appear only in the unfiltered column list.
bool IsShownByDefault(int Code) {
  return Code == 0 || (Code >= 4 && Code <= 9) || Code == 13 || Code == 15 || (Code >= 18 && Code <= 20) ||
         Code == 25;
}

// Lets 14 codes through: 0, the five from 5 to 9 and the eight from 18 to 25. This number is also
// the list length that ReadFields expects in a file, so changing the filter makes stored lists of
// the old length be ignored.
bool PassesQuantityFilter(int Code) { return Code == 0 || (Code >= 5 && Code <= 9) || (Code >= 18 && Code <= 25); }

}  // namespace

// --- construction -------------------------------------------------------------

TMavaPreferences::TMavaPreferences(IMavaPreferencesOwner* AOwner)
    : Owner(AOwner),
      DefaultUnits(std::make_unique<TMavaProjectUnits>()),
      InstanceStamp(TimeStampText() + "-" + std::to_string(static_cast<long>(::getpid()))) {
  // InstanceStamp, made of the start time and the process id, is set by now; it names this
  // instance's recovery file and keeps instances running side by side apart.
  LoadBuiltInLogo();
  Clear();
}

TMavaPreferences::~TMavaPreferences() {
  // The file stays (as after a close with Shift held); only the descriptor goes.
  if (RecoveryFileLock != 0) UnlockAndCloseFile(AutoBackupName(), RecoveryFileLock);
  // A recovery file that was found but neither adopted nor deleted also stays on disk; only its
  // lock goes.
  ReleaseFoundCrashRecoveryFile();
}

void TMavaPreferences::LoadBuiltInLogo() {
  // Cleared first, so a missing resource leaves an empty logo and not the previous one.
  HTMLLogo.Clear();
  std::unique_ptr<QIODevice> stream;
  if (LoadResourceData("LOGO", stream, "JPG") && stream) {
    const QByteArray bytes = stream->readAll();
    HTMLLogo.LoadFromBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()));
  }
}

std::int32_t TMavaPreferences::DefaultPointSize() const {
  // Round half to even, as the program rounds everywhere.
  const double size = std::nearbyint(ScreenMetrics().Width / 650.0);
  // A width of 1280 gives 1.97 and so 2; 1625 gives exactly 2.5, which rounds to the even 2; 3840
  // gives 5.9, rounded to 6 and held at 3.
  return static_cast<std::int32_t>(std::clamp(size, 1.0, 3.0));
}

// The scaling is applied on each request, so the stored and saved PointSize stays independent of
// the screen's resolution.
std::int32_t TMavaPreferences::GetPointSize() const { return ScaleToDPI(PointSize); }

// After the filter 14 entries in code order remain, 10 of them shown. Clear installs this list,
// and ReadFields compares a stored list's length with it.
TMavaHydrostaticQuantities TMavaPreferences::DefaultHydrostaticQuantities() {
  TMavaHydrostaticQuantities list;
  for (int code = 0; code <= 27; ++code) list.push_back({static_cast<std::uint8_t>(code), IsShownByDefault(code)});
  FilterHydrostaticQuantities(list);
  return list;
}

// The same start as the list above but without the filter, so all 28 codes remain.
TMavaHydrostaticQuantities TMavaPreferences::DefaultHydrostaticsColumns() {
  TMavaHydrostaticQuantities list;
  for (int code = 0; code <= 27; ++code) list.push_back({static_cast<std::uint8_t>(code), IsShownByDefault(code)});
  return list;
}

void TMavaPreferences::FilterHydrostaticQuantities(TMavaHydrostaticQuantities& List) {
  std::erase_if(List, [](const TMavaHydrostaticQuantity& Q) { return !PassesQuantityFilter(Q.Code); });
}

// Makes a list hold each default quantity once while keeping the user's order. The list 9, 0, 9
// becomes 9, 0, followed by the twelve missing codes in default order, 14 in all. Codes outside
// the filter are not removed here, so FilterHydrostaticQuantities has to run first.
void TMavaPreferences::CompleteHydrostaticQuantities(TMavaHydrostaticQuantities& List) {
  TMavaHydrostaticQuantities complete;
  // Looks in the list being built, not in the source, which is how a repeat within the source is
  // dropped: the first one wins, with its shown flag.
  auto has = [&complete](std::uint8_t Code) {
    return std::any_of(complete.begin(), complete.end(), [Code](const auto& Q) { return Q.Code == Code; });
  };
  for (const TMavaHydrostaticQuantity& q : List)
    if (!has(q.Code)) complete.push_back(q);
  for (const TMavaHydrostaticQuantity& q : DefaultHydrostaticQuantities())
    if (!has(q.Code)) complete.push_back(q);
  List = std::move(complete);
}

// Sets the settings to their defaults but leaves the recent files and the recovery locks alone;
// LoadFromBuffer empties the recent files itself when it refuses a file. A new setting needs its
// default here, or a load would keep the value from before.
void TMavaPreferences::Clear() {
  PointSize = DefaultPointSize();
  QuickSolutionQuantities = DefaultQuickSolutionQuantities;
  LoadCaseReportChapters = DefaultLoadCaseReportChapters();
  MaxRecentFiles = 35;
  ButtockColor = MakeColor(225, 128, 0);
  WaterlineColor = MakeColor(0, 128, 255);
  StationColor = MakeColor(0, 128, 64);
  DiagonalColor = MakeColor(0, 0, 0);
  EdgeColor = MakeColor(111, 111, 111);
  CreaseColor = MakeColor(50, 50, 50);
  CreaseEdgeColor = MakeColor(255, 0, 0);
  CreaseEdgeThickness = 1;
  GridColor = MakeColor(125, 125, 125);
  GridFontColor = MakeColor(125, 125, 125);
  CreasePointColor = MakeColor(128, 64, 0);
  RegularPointColor = MakeColor(225, 225, 225);
  CornerPointColor = MakeColor(0, 92, 185);
  DartPointColor = MakeColor(255, 0, 255);
  SelectColor = MakeColor(255, 255, 0);
  LayerColor = MakeColor(170, 165, 35);
  NormalColor = MakeColor(255, 255, 255);
  UnderWaterColor = MakeColor(240, 240, 240);
  FViewportColor = MakeColor(80, 80, 80);
  LeakPointColor = MakeColor(0, 255, 153);
  MarkerColor = MakeColor(255, 0, 128);
  CurvaturePlotColor = MakeColor(255, 0, 255);
  ControlCurveColor = MakeColor(128, 0, 255);
  FlowLineColor = MakeColor(0, 128, 128);
  HydrostaticsFontColor = MakeColor(128, 0, 0);
  ExtrudeColor = MakeColor(100, 220, 146);
  ZebraStripeColor = MakeColor(230, 230, 230);
  AutoSoundingDevices = MakeColor(0, 255, 0);
  ManualSoundingDevices = MakeColor(255, 255, 255);
  AutoSoundingDeviceBottomSpacing = 0.0;
  ArrangementDarkHull = MakeColor(175, 175, 175);
  ArrangementLightHull = MakeColor(245, 245, 245);
  ArrangementTankColor = MakeColor(90, 90, 90);
  ArrangementEmptyTankColor = MakeColor(235, 235, 235);
  ArrangementRefColor = MakeColor(120, 120, 120);
  SpillingEdgeColor = MakeColor(255, 0, 0);
  SilhouetteColor = MakeColor(12, 42, 76);
  DamagedSpacesColor = MakeColor(226, 27, 67);
  AdditionalFloodedSpacesColor = MakeColor(37, 231, 252);
  SkeletonColor = MakeColor(192, 192, 192);
  SkeletonAlpha = 125;
  CpMarkerColor = MakeColor(0, 255, 0);
  CpDowFlooding = MakeColor(255, 0, 0);
  CpWeatherTight = MakeColor(128, 128, 0);
  CpDeckLine = MakeColor(255, 128, 64);
  CpMarginLine = MakeColor(0, 128, 128);
  CpConnectionUP = MakeColor(0, 128, 192);
  TankTransparency = 110;
  LoadCaseHullTransparency = 160;
  LoadCaseTankTransparency = 70;
  // The file never carries a logo, so after a load the picture is the one set here.
  LoadBuiltInLogo();
  ShowSurfaceEdges = true;
  WallpaperMode = WmGradient;
  ViewportSmallFontHeight = 9;
  ViewportNormalFontHeight = 12;
  TouchMode = false;
  // The five working folders start at the program's own, which is also what their getters fall
  // back to when a stored folder is gone.
  const std::string program = ApplicationDirectory();
  FOpenDirectory = FSaveDirectory = FImportDirectory = FExportDirectory = FCriteriaDirectory = program;
  FLanguage.clear();
  LanguageShowFuzzyEntries = true;
  MaxUndoMemory = 150;
  InitReportViewerPlacement(PageSettings);
  HTMLShowPageNumbers = true;
  InitReportViewerOptions(ReportOptions);
  ResetStyleSheet();
  ReopenLastproject = true;
  LastProject.clear();
  // Cleared in place: the units object is made once in the constructor and reused.
  DefaultUnits->Clear();
  DefaultRefPoint = TMavaProjectRefPoint::RpAftPP;
  DefaultTransverseReference = TMavaProjectTrvRefPoint::TrPS;
  LastUpdateCheck = 0.0;
  ForceUpdateCheck = false;
  CoordinateOrder = CoXYZ;
  TanksIncludeWaterplaneArea = false;
  UpdateFrequency = 2;
  HydrostaticQuantities = DefaultHydrostaticQuantities();
  HydrostaticsColumns = DefaultHydrostaticsColumns();
  IncludeSectionalAreaCurve = IncludeWeightCurve = IncludeLoadCurve = IncludeDeflectionCurve = true;
  LoadCaseIncludeProjectSettings = true;
  IncludeCalculationSettings = true;
  FSkinIndex = -1;
  UseThemeViewportColor = false;
  AutoHideViewportButtons = true;
}

// --- the preferences file ---------------------------------------------------------

void TMavaPreferences::SaveToBuffer(TMavaFileBuffer& B) const {
  // Writes the newest layout only. The numbers in the comments below mark the groups that
  // ReadFields reads under the same numbers. A new field needs a higher CurrentVersion and a gate
  // in the reader, or files already written would be read out of step.
  const std::uint8_t v = CurrentVersion;
  // The reader expects singles up to version 16 and doubles after it, so this must match the
  // version written.
  B.SinglePrecision = false;
  B.AddByte(v);
  // 2
  B.AddInteger(PointSize);
  for (TColor c : {ButtockColor, WaterlineColor, StationColor, CreaseColor, CreaseEdgeColor, GridColor, GridFontColor,
                   EdgeColor, CreasePointColor})
    B.AddInteger(c);
  // 3
  B.AddInteger(CreaseEdgeThickness);
  // 4
  for (TColor c : {RegularPointColor, CornerPointColor, DartPointColor, SelectColor, LayerColor, UnderWaterColor,
                   NormalColor, FViewportColor})
    B.AddInteger(c);
  // 5
  B.AddByte(WallpaperMode);
  // Holds the place of a wallpaper picture, which the reader skips.
  AddEmptyPicture(B);
  // 6
  B.AddBoolean(HTMLShowPageNumbers);
  // The constant after this value is a placeholder that the reader reads and drops.
  B.AddDouble(AutoSoundingDeviceBottomSpacing);
  B.AddBoolean(true);
  // 7
  for (const std::string* s : {&FOpenDirectory, &FSaveDirectory, &FImportDirectory, &FExportDirectory})
    B.AddUtf8String(*s);
  B.AddInteger(DiagonalColor);
  // 8
  B.AddByte(1);
  // 9
  const std::vector<std::string>* recent = Owner ? Owner->RecentFileList() : nullptr;
  // Without an owner list, the names kept from the last load are written back, so saving does not
  // lose them.
  if (!recent) recent = &KeptRecentFiles;
  B.AddInteger(static_cast<std::int32_t>(recent->size()));
  for (const std::string& name : *recent) B.AddUtf8String(name);
  // 10
  if (Owner && Owner->HasScriptHost()) {
    // Written as a list with a count, here of one name; the reader accepts any number.
    B.AddInteger(1);
    B.AddUtf8String(Owner->ScriptProjectName());
  } else {
    B.AddInteger(0);
  }
  // 11
  for (TColor c : {LeakPointColor, MarkerColor, CurvaturePlotColor, ControlCurveColor, HydrostaticsFontColor,
                   ZebraStripeColor})
    B.AddInteger(c);
  // 12 to 14
  B.AddUtf8String(FLanguage);
  B.AddBoolean(LanguageShowFuzzyEntries);
  B.AddInteger(MaxUndoMemory);
  // 15
  for (bool f : {IncludeSectionalAreaCurve, IncludeWeightCurve, IncludeLoadCurve, IncludeDeflectionCurve})
    B.AddBoolean(f);
  // 16
  B.AddUtf8String({});
  // The empty string before this and the 0 after the next flag fill fields that the reader skips.
  B.AddInteger(FSkinIndex);
  B.AddBoolean(UseThemeViewportColor);
  // 17
  B.AddInteger(0);
  // 18
  for (TColor c : {CpMarkerColor, CpDowFlooding, CpWeatherTight, CpDeckLine, CpMarginLine, CpConnectionUP})
    B.AddInteger(c);
  // 19
  B.AddInteger(DamagedSpacesColor);
  B.AddInteger(AdditionalFloodedSpacesColor);
  // Stored in 64 bits though the known quantities fit in 32; the mask keeps unknown bits out of
  // the file.
  B.AddInt64(static_cast<std::int64_t>(QuickSolutionQuantities & AllLoadicatorQuantities));
  // 20: with the three reserved fields
  B.AddInteger(SkeletonColor);
  B.AddByte(SkeletonAlpha);
  B.AddSmallInt(ViewportSmallFontHeight);
  B.AddSmallInt(ViewportNormalFontHeight);
  B.AddUtf8String({});
  B.AddSmallInt(0);
  B.AddUtf8String({});
  // 21
  SavePreferencesUnits(*DefaultUnits, B, v);
  B.AddInteger(static_cast<std::int32_t>(DefaultRefPoint));
  B.AddInteger(static_cast<std::int32_t>(DefaultTransverseReference));
  // 22
  TMavaWindowPlacement place;
  if (!Shell || !Shell->GetMainWindowPlacement(place)) {
    // Reset before the sizes are set, so nothing that a failed request may have filled in is
    // stored. The window then gets the full screen size.
    place = TMavaWindowPlacement();
    place.Height = ScreenMetrics().Height;
    place.Width = ScreenMetrics().Width;
  }
  for (std::int32_t i : {place.Monitor, place.Top, place.Left, place.Height, place.Width, place.WindowState})
    B.AddInteger(i);
  // 24
  B.AddBoolean(ReopenLastproject);
  B.AddUtf8String(LastProject);
  B.AddBoolean(AutoHideViewportButtons);
  // 25
  B.AddInteger(PageSettings.Value5);
  // The order on file differs from the numbering: Value5, Value6, Value1 to Value4, and Value7 a
  // group later.
  B.AddDouble(PageSettings.Value6);
  for (double d : {PageSettings.Value1, PageSettings.Value2, PageSettings.Value3, PageSettings.Value4})
    B.AddDouble(d);
  // 26
  B.AddByte(100);
  B.AddBoolean(IncludeCalculationSettings);
  B.AddInteger(CoordinateOrder);
  B.AddBoolean(PageSettings.Value7);
  // 27
  B.AddInteger(AutoSoundingDevices);
  B.AddInteger(ManualSoundingDevices);
  B.AddInteger(TankTransparency);
  B.AddBoolean(TanksIncludeWaterplaneArea);
  B.AddInteger(LoadCaseHullTransparency);
  B.AddInteger(LoadCaseTankTransparency);
  // 28
  B.AddDouble(LastUpdateCheck);
  B.AddBoolean(ForceUpdateCheck);
  B.AddInteger(UpdateFrequency);
  // 29
  B.AddInteger(static_cast<std::int32_t>(HydrostaticQuantities.size()));
  // Code and flag take 5 bytes a pair, the minimum that the reader checks the count with. The
  // list's order is the user's and is kept.
  for (const TMavaHydrostaticQuantity& q : HydrostaticQuantities) {
    B.AddInteger(q.Code);
    B.AddBoolean(q.Shown);
  }
  // 30
  B.AddInteger(static_cast<std::int32_t>(LoadCaseReportChapters.size()));
  for (const TMavaLoadCaseReportChapter& c : LoadCaseReportChapters) {
    B.AddInteger(c.Kind);
    B.AddBoolean(c.Enabled);
  }
  // 31
  B.AddBoolean(LoadCaseIncludeProjectSettings);
  // An integer, a flag and a string with no use any more; the reader drops three fields of the
  // same types here.
  B.AddInteger(0);
  B.AddBoolean(false);
  B.AddUtf8String({});
  // The getter's result: the stored folder with its delimiter when it exists.
  const std::string criteria = IncludeTrailingDelimiter(FCriteriaDirectory);
  // A folder that no longer exists is replaced by the program's in the file only; this const
  // method leaves the stored field as it is.
  B.AddUtf8String(FolderExists(criteria) ? criteria : ApplicationDirectory());
  // 32
  for (TColor c : {ArrangementDarkHull, ArrangementLightHull, ArrangementTankColor, ArrangementEmptyTankColor,
                   ArrangementRefColor, SpillingEdgeColor})
    B.AddInteger(c);
  // 33, 34
  B.AddBoolean(ShowSurfaceEdges);
  // No logo follows, so the reader has no picture to skip.
  B.AddBoolean(false);
  // 35: the report style sheet, then the relative font sizes its record
  // has no room for.
  SaveStyleSheet(B);
}

// Reads the body of any accepted version, from after the version byte up to the style sheet. Each
// gate on v must match the version that brought or dropped the field, since one field too many or
// too few shifts everything after it. Recent files, scripts and window placement go to the caller,
// which applies them only when the whole read has succeeded.
void TMavaPreferences::ReadFields(TMavaFileBuffer& B, std::uint8_t v, std::vector<std::string>& RecentFiles,
                                  std::vector<std::string>& ScriptProjects, TMavaWindowPlacement& Placement) {
  // 2
  B.LoadInteger(PointSize);
  for (TColor* c : {&ButtockColor, &WaterlineColor, &StationColor, &CreaseColor, &CreaseEdgeColor, &GridColor,
                    &GridFontColor, &EdgeColor, &CreasePointColor})
    B.LoadInteger(*c);
  // 3
  if (v >= 6) B.LoadInteger(CreaseEdgeThickness);
  // Applied also when the file had no value; only the upper end is limited.
  CreaseEdgeThickness = std::min(CreaseEdgeThickness, MaxCreaseEdgeThickness);
  // 4
  for (TColor* c : {&RegularPointColor, &CornerPointColor, &DartPointColor, &SelectColor, &LayerColor,
                    &UnderWaterColor, &NormalColor, &FViewportColor})
    B.LoadInteger(*c);
  // The stored colour had to be read to keep the position, but below version 21 it gives way to
  // the default.
  if (v < 21) LayerColor = MakeColor(170, 165, 35);
  // 5
  if (v >= 12) {
    std::uint8_t mode = 0;
    B.LoadByte(mode);
    // Any value other than WmSolid counts as the gradient, so an unknown mode cannot get into the
    // setting.
    WallpaperMode = mode == WmSolid ? WmSolid : WmGradient;
    SkipPicture(B);
  }
  // 6
  if (v >= 13) {
    B.LoadBoolean(HTMLShowPageNumbers);
    B.LoadFloat(AutoSoundingDeviceBottomSpacing);
  }
  if (v >= 14) LoadBool(B);
  // 7
  for (std::string* s : {&FOpenDirectory, &FSaveDirectory, &FImportDirectory, &FExportDirectory})
    B.LoadUtf8String(*s);
  B.LoadInteger(DiagonalColor);
  // 8
  if (v >= 5) {
    std::uint8_t ignored;
    B.LoadByte(ignored);
  }
  // 9
  const std::int32_t recentCount = LoadInt(B);
  // A string takes at least the 4 bytes of its count, which bounds how many names the data can
  // hold.
  if (B.CheckCount(recentCount, 4)) {
    for (std::int32_t i = 0; i < recentCount && !B.ReadError; ++i) {
      std::string name;
      B.LoadUtf8String(name);
      RecentFiles.push_back(std::move(name));
    }
  }
  // 10
  if (v >= 36) {
    // Files below version 36 have no script list, so the caller then gets an empty one.
    const std::int32_t n = LoadInt(B);
    if (B.CheckCount(n, 4)) {
      for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
        std::string name;
        B.LoadUtf8String(name);
        ScriptProjects.push_back(std::move(name));
      }
    }
  }
  // 11
  for (TColor* c : {&LeakPointColor, &MarkerColor, &CurvaturePlotColor, &ControlCurveColor, &HydrostaticsFontColor,
                    &ZebraStripeColor})
    B.LoadInteger(*c);
  // 12
  B.LoadUtf8String(FLanguage);
  // Only codes of up to two characters are accepted; anything longer becomes no language at all.
  if (FLanguage.size() > 2) FLanguage.clear();
  // 13
  if (v >= 32) B.LoadBoolean(LanguageShowFuzzyEntries);
  // 14
  B.LoadInteger(MaxUndoMemory);
  // A smaller limit is raised to the minimum; there is no upper limit here.
  MaxUndoMemory = std::max(MaxUndoMemory, MinUndoMemory);
  // 15 to 21; each gate that fails continues at 22.
  do {
    // A version 18 file, for example, gives the four curve flags and the skipped string, has the
    // theme colour switched off, and leaves at the test for 19. Turning a break into a plain skip
    // would read fields that such a file does not hold.
    if (v < 15) break;
    for (bool* f : {&IncludeSectionalAreaCurve, &IncludeWeightCurve, &IncludeLoadCurve, &IncludeDeflectionCurve})
      B.LoadBoolean(*f);
    if (v < 16) break;
    SkipRawString(B);
    if (v >= 33) B.LoadInteger(FSkinIndex);
    if (v >= 21) B.LoadBoolean(UseThemeViewportColor);
    // Versions 21 to 33 do store the flag, but it is read only for the position and then switched
    // off.
    if (v < 34) UseThemeViewportColor = false;
    if (v < 19) break;
    // The reserved integer that SaveToBuffer writes as 0.
    LoadInt(B);
    if (v < 20) break;
    for (TColor* c : {&CpMarkerColor, &CpDowFlooding, &CpWeatherTight, &CpDeckLine, &CpMarginLine, &CpConnectionUP})
      B.LoadInteger(*c);
    if (v < 26) break;
    if (v <= 31) {
      // Versions 26 to 31 carry eight more bytes here, which are passed over.
      std::int64_t ignored;
      B.LoadInt64(ignored);
    }
    if (v >= 27) {
      B.LoadInteger(DamagedSpacesColor);
      B.LoadInteger(AdditionalFloodedSpacesColor);
    }
    if (v >= 28) {
      std::int64_t stored = 0;
      B.LoadInt64(stored);
      // Bits 0 to 22: "Roll period" is kept when chosen, unknown bits go.
      QuickSolutionQuantities = static_cast<std::uint32_t>(stored) & AllLoadicatorQuantities;
      // A selection left empty by the mask falls back to the default one.
      if (QuickSolutionQuantities == 0) QuickSolutionQuantities = DefaultQuickSolutionQuantities;
    }
    if (v < 29) break;
    B.LoadInteger(SkeletonColor);
    B.LoadByte(SkeletonAlpha);
    if (v >= 31) {
      B.LoadSmallInt(ViewportSmallFontHeight);
      B.LoadSmallInt(ViewportNormalFontHeight);
      SkipRawString(B);
      // Versions from 34 on hold one more reserved string after this number, hence the separate
      // gate that follows.
      std::int16_t reserved;
      B.LoadSmallInt(reserved);
    }
    if (v >= 34) SkipRawString(B);
    if (v < 35) break;
    LoadPreferencesUnits(*DefaultUnits, B, v);
    const std::int32_t ref = LoadInt(B);
    // Checked before the cast; a value outside the range leaves the default from Clear.
    if (ref >= 0 && ref <= 3) DefaultRefPoint = static_cast<TMavaProjectRefPoint>(ref);
    const std::int32_t trv = LoadInt(B);
    if (trv == 0 || trv == 1) DefaultTransverseReference = static_cast<TMavaProjectTrvRefPoint>(trv);
  } while (false);
  // 22
  if (v >= 22) B.LoadInteger(Placement.Monitor);
  for (std::int32_t* i : {&Placement.Top, &Placement.Left, &Placement.Height, &Placement.Width, &Placement.WindowState})
    B.LoadInteger(*i);
  // 23
  if (v <= 16) {
    // Old files hold a list here that is no longer used. It has to be walked entry by entry,
    // because each begins with a string of varying length.
    const std::int32_t n = LoadInt(B);
    // Each entry: a string (4 bytes at least), a Boolean, four integers, a Boolean.
    if (B.CheckCount(n, 4 + 1 + 16 + 1)) {
      for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
        SkipRawString(B);
        LoadBool(B);
        for (int k = 0; k < 4; ++k) LoadInt(B);
        LoadBool(B);
      }
    }
  }
  // 24
  if (v >= 23) {
    B.LoadBoolean(ReopenLastproject);
    B.LoadUtf8String(LastProject);
    B.LoadBoolean(AutoHideViewportButtons);
  }
  // 25
  PageSettings = TMavaReportPageRecord{0.0, 0.0, 0.0, 0.0, 0, 0.0, false};
  // The record was just set to zeros, so what an older file lacks is zero and not the default from
  // Clear: below version 3 Value1 to Value4 stay 0.
  B.LoadInteger(PageSettings.Value5);
  PageSettings.Value5 = std::min(PageSettings.Value5, 3);
  if (v >= 4) B.LoadFloat(PageSettings.Value6);
  if (v >= 3)
    for (double* d : {&PageSettings.Value1, &PageSettings.Value2, &PageSettings.Value3, &PageSettings.Value4})
      B.LoadFloat(*d);
  // 26
  IncludeCalculationSettings = true;
  // Differs on purpose from the CoXYZ of Clear: files below version 11 hold no order and get
  // CoZXY, as does any stored value other than CoXYZ.
  CoordinateOrder = CoZXY;
  if (v >= 9) {
    std::uint8_t ignored;
    B.LoadByte(ignored);
  }
  if (v >= 10) B.LoadBoolean(IncludeCalculationSettings);
  if (v >= 11) {
    const std::int32_t order = LoadInt(B);
    if (order == CoXYZ) CoordinateOrder = CoXYZ;
  }
  if (v >= 18) B.LoadBoolean(PageSettings.Value7);
  // 27
  B.LoadInteger(AutoSoundingDevices);
  B.LoadInteger(ManualSoundingDevices);
  B.LoadInteger(TankTransparency);
  if (v >= 25) B.LoadBoolean(TanksIncludeWaterplaneArea);
  B.LoadInteger(LoadCaseHullTransparency);
  B.LoadInteger(LoadCaseTankTransparency);
  // 28
  if (v >= 2) {
    B.LoadDouble(LastUpdateCheck);
    B.LoadBoolean(ForceUpdateCheck);
    const std::int32_t frequency = LoadInt(B);
    // Tested as a full integer before narrowing, since 256 would otherwise pass as 0. Values
    // outside 0 to 4 give 2, the default.
    UpdateFrequency = static_cast<std::uint8_t>(frequency >= 0 && frequency <= 4 ? frequency : 2);
  }
  // 29
  const std::int32_t quantities = LoadInt(B);
  // An entry takes 5 bytes, an integer and a flag.
  if (B.CheckCount(quantities, 5)) {
    TMavaHydrostaticQuantities read;
    std::vector<std::int32_t> codes;
    for (std::int32_t i = 0; i < quantities && !B.ReadError; ++i) {
      // The full integer is kept beside the narrowed code: 261 would narrow to 5, a valid
      // quantity, and could not be told from it later.
      codes.push_back(LoadInt(B));
      read.push_back({static_cast<std::uint8_t>(codes.back()), LoadBool(B)});
    }
    // HydrostaticQuantities still holds the defaults from Clear, so this asks for a list of the
    // default length. Another length is read past and ignored.
    if (quantities == static_cast<std::int32_t>(HydrostaticQuantities.size())) {
      // Codes beyond a byte are not quantities: they go before narrowing.
      for (std::size_t i = 0; i < read.size(); ++i)
        if (codes[i] < 0 || codes[i] > 255) read[i].Code = 255;
      HydrostaticQuantities = std::move(read);
    }
  }
  // Removes the codes set to 255 above along with any other that is not offered.
  FilterHydrostaticQuantities(HydrostaticQuantities);
  // A list that lost entries to the filter (or repeats one) would be written
  // shorter and then dropped at the next start as a list of another length:
  // it keeps its order and gets the missing quantities as they are by default.
  CompleteHydrostaticQuantities(HydrostaticQuantities);
  // 30
  const std::int32_t pairs = LoadInt(B);
  if (pairs > 0 && B.CheckCount(pairs, 5)) {
    TMavaLoadCaseReportChapters read;
    // One unknown kind spoils the whole list, yet reading goes on to the last pair so that the
    // next group starts at the right place.
    bool Valid = true;
    for (std::int32_t i = 0; i < pairs; ++i) {
      const std::int32_t kind = LoadInt(B);
      const bool enabled = LoadBool(B);
      if (kind < 0 || kind >= LoadCaseReportChapterKinds) Valid = false;
      read.push_back({static_cast<std::uint8_t>(Valid ? kind : 0), enabled});
    }
    // The chapters replace the defaults only as a complete list; otherwise the default order
    // stays.
    if (Valid && IsCompleteLoadCaseReportChapterList(read)) LoadCaseReportChapters = std::move(read);
  }
  // 31
  B.LoadBoolean(LoadCaseIncludeProjectSettings);
  // Reads the three placeholders of this group in the order they are written: integer, flag,
  // string.
  LoadInt(B);
  LoadBool(B);
  SkipRawString(B);
  B.LoadUtf8String(FCriteriaDirectory);
  // 32
  for (TColor* c : {&ArrangementDarkHull, &ArrangementLightHull, &ArrangementTankColor, &ArrangementEmptyTankColor,
                    &ArrangementRefColor, &SpillingEdgeColor})
    B.LoadInteger(*c);
  // 33
  if (v >= 8) B.LoadBoolean(ShowSurfaceEdges);
  // 34: a stored logo never survives; the built-in one stays.
  if (LoadBool(B)) SkipPicture(B);
}

// Replaces all settings by the buffer's content. A refusal leaves the defaults with no recent
// files and no script project, and returns false. Announce controls only the messages to the owner
// and the placing of the main window; the values are taken either way.
bool TMavaPreferences::LoadFromBuffer(TMavaFileBuffer& B, bool Announce) {
  Clear();
  // A refused file leaves the defaults, and those hold no recent files: a
  // list kept from before would be written back by the next save.
  const auto Refuse = [&] {
    Clear();
    KeptRecentFiles.clear();
    std::vector<std::string>* list = Owner ? Owner->RecentFileList() : nullptr;
    if (list && !list->empty()) {
      list->clear();
      if (Announce) Owner->Notify(TMavaPreferencesEvent::RecentFileListChanged);
    }
    if (Owner && Owner->HasScriptHost()) Owner->SetScriptProjectName({});
    return false;
  };
  std::uint8_t v = 0;
  B.LoadByte(v);
  // A file from a newer program is refused whole, as its layout is unknown here.
  if (B.ReadError || v > CurrentVersion) return Refuse();
  B.SinglePrecision = v <= LastSingleFloatVersion;
  // Gathered in local variables, so the owner's lists change only once the body has been read
  // without error.
  std::vector<std::string> recent, scripts;
  TMavaWindowPlacement placement;
  ReadFields(B, v, recent, scripts, placement);
  // A damaged or cut file gives the defaults, not zeros for whatever was missing.
  if (B.ReadError) return Refuse();
  // Comes after the error check because the style sheet is the last part of the file; the fields
  // read so far are already accepted.
  ReadStyleSheet(B);
  std::vector<std::string>* list = Owner ? Owner->RecentFileList() : nullptr;
  if (list) {
    *list = std::move(recent);
    // The names live in one place only: the owner's list if there is one, the kept list otherwise.
    KeptRecentFiles.clear();
  } else {
    KeptRecentFiles = std::move(recent);
  }
  if (Owner && Owner->HasScriptHost()) {
    // The project is reset first, so a file without a matching name leaves none set.
    Owner->SetScriptProjectName({});
    for (const std::string& name : scripts) {
      const std::string lower = Lower(name);
      // The length test comes first because the subtraction would wrap for a name shorter than
      // four characters. The ending is compared in lower case, so "A.OVP" matches, and the name is
      // handed over as it was stored.
      if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".ovp") == 0) Owner->SetScriptProjectName(name);
    }
  }
  if (Announce) {
    if (Owner) Owner->Notify(TMavaPreferencesEvent::RecentFileListChanged);
    // A window state outside 0 to 2 means the placement cannot be relied on, and the window stays
    // where it is.
    if (Shell && placement.WindowState >= 0 && placement.WindowState <= 2) Shell->PlaceMainWindow(placement);
  }
  return true;
}

// Without a file, or with one whose container cannot be read, the current settings stay as they
// are; content that is read but refused resets them to the defaults.
bool TMavaPreferences::Load(bool Announce) {
  std::string name = Filename();
  if (!RegularFileExists(name)) {
    // The older extension is tried only when the current file is missing, so after the first
    // successful save the old file is no longer read.
    const std::string older = ChangeFileExtension(name, ".bd7");
    if (!RegularFileExists(older)) return false;
    name = older;
  }
  TMavaFileBuffer b;
  if (!ReadContainerFile(name, b)) return false;
  return LoadFromBuffer(b, Announce);
}

// Reports a failure to the user itself, so callers need no message of their own.
bool TMavaPreferences::Save() {
  TMavaFileBuffer b;
  SaveToBuffer(b);
  const std::string name = Filename();
  TMavaFileBufferPreviewData preview;
  if (b.SaveToFileCompressed(name, preview, 1, {})) return true;
  MessageDlg(ReplaceNext(Translate("Could not save program preferences to the following location: %s"), name),
             mtError, mbOK);
  return false;
}

// --- applying ----------------------------------------------------------------------

void TMavaPreferences::SetLanguage(const std::string& Code) {
  FLanguage = Code;
  if (Owner) Owner->Notify(TMavaPreferencesEvent::BeforeUpdateLanguage);
  // Sends the closing event from a destructor, so it follows the viewports' update on every way
  // out, also when loading the language throws. The owner thus gets both events as a pair.
  struct TAfter {
    IMavaPreferencesOwner* O;
    ~TAfter() {
      if (O) O->Notify(TMavaPreferencesEvent::AfterUpdateLanguage);
    }
  } after{Owner};
  if (Shell) Shell->LoadLanguage(FLanguage, LanguageDirectory(), "Orlavo", LanguageShowFuzzyEntries);
  if (Owner)
    for (IMavaPreferencesViewport* port : Owner->PreferenceViewports()) port->LanguageChanged();
}

// Runs the whole SetupViewport for each viewport, which also passes on wallpaper mode, panel and
// font heights as they are at that moment.
void TMavaPreferences::SetViewportColor(TColor Color) {
  FViewportColor = Color;
  if (Owner)
    for (IMavaPreferencesViewport* port : Owner->PreferenceViewports()) SetupViewport(*port);
}

// Only stores the index; nothing is redrawn or announced from here.
void TMavaPreferences::SetSkinIndex(std::int32_t Index) {
  if (Index != FSkinIndex) FSkinIndex = Index;
}

void TMavaPreferences::SetupViewport(IMavaPreferencesViewport& Viewport) const {
  // The changes are made between BeginUpdate and EndUpdate, which must stay paired.
  Viewport.BeginUpdate();
  Viewport.SetWallpaperMode(WallpaperMode);
  Viewport.SetViewportColor(FViewportColor);
  // Auto-hiding and pinning are opposites, hence the negation.
  Viewport.SetTopPanelPinned(!AutoHideViewportButtons);
  Viewport.SetFontHeights(ViewportSmallFontHeight, ViewportNormalFontHeight);
  // The callbacks below capture the owner, not this object, and ask it for the units at each call,
  // so a change of project or units needs no new setup. The owner must live as long as the
  // viewport may call them.
  IMavaPreferencesOwner* owner = Owner;
  Viewport.SetCoordinateConversions(
      [owner](const T3DCoordinate& P) {
        const TMavaProjectUnits* units = owner ? owner->ProjectUnits() : nullptr;
        return units ? units->PointToDisplay(P) : P;
      },
      [owner](const T3DCoordinate& P) {
        const TMavaProjectUnits* units = owner ? owner->ProjectUnits() : nullptr;
        return units ? units->DisplayToPoint(P) : P;
      });
  Viewport.SetDecimalsRequest([owner]() -> std::uint8_t {
    // Without project units the viewport shows three decimals, and the conversions above return
    // the point unchanged.
    const TMavaProjectUnits* units = owner ? owner->ProjectUnits() : nullptr;
    return units ? units->Dimensions()->Decimals : 3;
  });
  Viewport.EndUpdate();
}

// A shorter SetupViewport: font heights and coordinate conversions are left as the viewport has
// them.
void TMavaPreferences::ApplyToViewport(IMavaPreferencesViewport& Viewport) const {
  Viewport.SetWallpaperMode(WallpaperMode);
  Viewport.SetViewportColor(FViewportColor);
  Viewport.SetTopPanelPinned(!AutoHideViewportButtons);
  IMavaPreferencesOwner* owner = Owner;
  Viewport.SetDecimalsRequest([owner]() -> std::uint8_t {
    const TMavaProjectUnits* units = owner ? owner->ProjectUnits() : nullptr;
    return units ? units->Dimensions()->Decimals : 3;
  });
}

// --- the dialog ----------------------------------------------------------------------

const std::vector<std::pair<const char*, TColor TMavaPreferences::*>>& TMavaPreferences::ColorFields() {
  // One table drives both directions of the dialog, so a colour entered here is shown and taken
  // back without further code. FViewportColor is left out because taking it back has to go through
  // SetViewportColor.
  static const std::vector<std::pair<const char*, TColor TMavaPreferences::*>> fields = {
      {"ButtockColor", &TMavaPreferences::ButtockColor},
      {"WaterlineColor", &TMavaPreferences::WaterlineColor},
      {"StationColor", &TMavaPreferences::StationColor},
      {"DiagonalColor", &TMavaPreferences::DiagonalColor},
      {"EdgeColor", &TMavaPreferences::EdgeColor},
      {"CreaseColor", &TMavaPreferences::CreaseColor},
      {"CreaseEdgeColor", &TMavaPreferences::CreaseEdgeColor},
      {"GridColor", &TMavaPreferences::GridColor},
      {"GridFontColor", &TMavaPreferences::GridFontColor},
      {"CreasePointColor", &TMavaPreferences::CreasePointColor},
      {"RegularPointColor", &TMavaPreferences::RegularPointColor},
      {"CornerPointColor", &TMavaPreferences::CornerPointColor},
      {"DartPointColor", &TMavaPreferences::DartPointColor},
      {"SelectColor", &TMavaPreferences::SelectColor},
      {"LayerColor", &TMavaPreferences::LayerColor},
      {"NormalColor", &TMavaPreferences::NormalColor},
      {"UnderWaterColor", &TMavaPreferences::UnderWaterColor},
      {"LeakPointColor", &TMavaPreferences::LeakPointColor},
      {"MarkerColor", &TMavaPreferences::MarkerColor},
      {"CurvaturePlotColor", &TMavaPreferences::CurvaturePlotColor},
      {"ControlCurveColor", &TMavaPreferences::ControlCurveColor},
      {"FlowLineColor", &TMavaPreferences::FlowLineColor},
      {"HydrostaticsFontColor", &TMavaPreferences::HydrostaticsFontColor},
      {"ExtrudeColor", &TMavaPreferences::ExtrudeColor},
      {"ZebraStripeColor", &TMavaPreferences::ZebraStripeColor},
      {"AutoSoundingDevices", &TMavaPreferences::AutoSoundingDevices},
      {"ManualSoundingDevices", &TMavaPreferences::ManualSoundingDevices},
      {"ArrangementDarkHull", &TMavaPreferences::ArrangementDarkHull},
      {"ArrangementLightHull", &TMavaPreferences::ArrangementLightHull},
      {"ArrangementTankColor", &TMavaPreferences::ArrangementTankColor},
      {"ArrangementEmptyTankColor", &TMavaPreferences::ArrangementEmptyTankColor},
      {"ArrangementRefColor", &TMavaPreferences::ArrangementRefColor},
      {"SpillingEdgeColor", &TMavaPreferences::SpillingEdgeColor},
      {"SilhouetteColor", &TMavaPreferences::SilhouetteColor},
      {"DamagedSpacesColor", &TMavaPreferences::DamagedSpacesColor},
      {"AdditionalFloodedSpacesColor", &TMavaPreferences::AdditionalFloodedSpacesColor},
      {"SkeletonColor", &TMavaPreferences::SkeletonColor},
      {"CpMarkerColor", &TMavaPreferences::CpMarkerColor},
      {"CpDowFlooding", &TMavaPreferences::CpDowFlooding},
      {"CpWeatherTight", &TMavaPreferences::CpWeatherTight},
      {"CpDeckLine", &TMavaPreferences::CpDeckLine},
      {"CpMarginLine", &TMavaPreferences::CpMarginLine},
      {"CpConnectionUP", &TMavaPreferences::CpConnectionUP}};
  return fields;
}

// Copies the settings into a separate record, which the dialog edits; nothing here changes before
// TakeFromDialog. A setting added to one of the two methods needs its line in the other.
void TMavaPreferences::FillDialog(TMavaPreferencesDialogData& D) const {
  D.DefaultRefPoint = DefaultRefPoint;
  D.DefaultTransverseReference = DefaultTransverseReference;
  D.HydrostaticQuantities = HydrostaticQuantities;
  D.ViewportSmallFontHeight = ViewportSmallFontHeight;
  D.ViewportNormalFontHeight = ViewportNormalFontHeight;
  D.ReopenLastproject = ReopenLastproject;
  D.AutoHideViewportButtons = AutoHideViewportButtons;
  D.PointSize = PointSize;
  D.CreaseEdgeThickness = CreaseEdgeThickness;
  D.Colors.clear();
  for (const auto& [name, field] : ColorFields()) D.Colors.emplace_back(name, this->*field);
  // Added by hand under the name that TakeFromDialog looks for.
  D.Colors.emplace_back("ViewportColor", FViewportColor);
  D.TankTransparency = TankTransparency;
  D.LoadCaseHullTransparency = LoadCaseHullTransparency;
  D.LoadCaseTankTransparency = LoadCaseTankTransparency;
  D.TanksIncludeWaterplaneArea = TanksIncludeWaterplaneArea;
  D.ShowSurfaceEdges = ShowSurfaceEdges;
  D.AutoSoundingDeviceBottomSpacing = AutoSoundingDeviceBottomSpacing;
  D.SkeletonAlpha = SkeletonAlpha;
  D.LoadCaseIncludeProjectSettings = LoadCaseIncludeProjectSettings;
  D.IncludeCalculationSettings = IncludeCalculationSettings;
  D.QuickSolutionQuantities = QuickSolutionQuantities;
  D.LoadCaseReportChapters = LoadCaseReportChapters;
  D.IncludeSectionalAreaCurve = IncludeSectionalAreaCurve;
  D.IncludeWeightCurve = IncludeWeightCurve;
  D.IncludeLoadCurve = IncludeLoadCurve;
  D.IncludeDeflectionCurve = IncludeDeflectionCurve;
  D.WallpaperMode = WallpaperMode;
  D.LanguageShowFuzzyEntries = LanguageShowFuzzyEntries;
  D.MaxUndoMemory = MaxUndoMemory;
  D.Logo = HTMLLogo;
  D.HTMLShowPageNumbers = HTMLShowPageNumbers;
  D.UpdateFrequency = UpdateFrequency;
  D.CoordinateOrder = CoordinateOrder;
  D.Language = FLanguage;
}

// Takes the simple values first and calls the two setters with effects outside this object last,
// because they pass on values assigned before them.
void TMavaPreferences::TakeFromDialog(const TMavaPreferencesDialogData& D) {
  DefaultRefPoint = D.DefaultRefPoint;
  DefaultTransverseReference = D.DefaultTransverseReference;
  HydrostaticQuantities = D.HydrostaticQuantities;
  ViewportSmallFontHeight = D.ViewportSmallFontHeight;
  ViewportNormalFontHeight = D.ViewportNormalFontHeight;
  ReopenLastproject = D.ReopenLastproject;
  AutoHideViewportButtons = D.AutoHideViewportButtons;
  PointSize = D.PointSize;
  CreaseEdgeThickness = D.CreaseEdgeThickness;
  // Matched by name and not by position, so the dialog may reorder the colours; one it leaves out
  // keeps its value.
  for (const auto& [name, field] : ColorFields())
    for (const auto& [shownName, value] : D.Colors)
      if (shownName == name) this->*field = value;
  TankTransparency = D.TankTransparency;
  LoadCaseHullTransparency = D.LoadCaseHullTransparency;
  LoadCaseTankTransparency = D.LoadCaseTankTransparency;
  TanksIncludeWaterplaneArea = D.TanksIncludeWaterplaneArea;
  ShowSurfaceEdges = D.ShowSurfaceEdges;
  AutoSoundingDeviceBottomSpacing = D.AutoSoundingDeviceBottomSpacing;
  SkeletonAlpha = D.SkeletonAlpha;
  LoadCaseIncludeProjectSettings = D.LoadCaseIncludeProjectSettings;
  IncludeCalculationSettings = D.IncludeCalculationSettings;
  QuickSolutionQuantities = D.QuickSolutionQuantities & AllLoadicatorQuantities;
  // The same rule as on loading: unknown bits go, and an empty selection becomes the default.
  if (QuickSolutionQuantities == 0) QuickSolutionQuantities = DefaultQuickSolutionQuantities;
  // An incomplete list is ignored and the chapters from before stay.
  if (IsCompleteLoadCaseReportChapterList(D.LoadCaseReportChapters)) LoadCaseReportChapters = D.LoadCaseReportChapters;
  IncludeSectionalAreaCurve = D.IncludeSectionalAreaCurve;
  IncludeWeightCurve = D.IncludeWeightCurve;
  IncludeLoadCurve = D.IncludeLoadCurve;
  IncludeDeflectionCurve = D.IncludeDeflectionCurve;
  WallpaperMode = D.WallpaperMode;
  LanguageShowFuzzyEntries = D.LanguageShowFuzzyEntries;
  MaxUndoMemory = D.MaxUndoMemory;
  HTMLLogo = D.Logo;
  HTMLShowPageNumbers = D.HTMLShowPageNumbers;
  UpdateFrequency = D.UpdateFrequency;
  CoordinateOrder = D.CoordinateOrder;
  // SetViewportColor sets up the viewports again, so wallpaper mode, font heights and button
  // hiding must already hold the new values.
  for (const auto& [shownName, value] : D.Colors)
    if (shownName == "ViewportColor") SetViewportColor(value);
  // Reloading the language updates texts everywhere, so it is done only for a real change; "EN"
  // and "en" count as the same.
  if (Lower(D.Language) != Lower(FLanguage)) SetLanguage(D.Language);
}

bool TMavaPreferences::Edit(bool SafeMode) {
  // Without a shell there is no dialog to show.
  if (!Shell) return false;
  TMavaPreferencesDialogData data;
  FillDialog(data);
  // On cancel only the copy is thrown away; the settings were not touched.
  if (!Shell->RunPreferencesDialog(data)) return false;
  TakeFromDialog(data);
  if (Owner) {
    // Sent after all values are in place, since listeners may read them; the redraw follows once
    // they have been told.
    for (TMavaPreferencesEvent e : {TMavaPreferencesEvent::FileChanged, TMavaPreferencesEvent::UpdateUndoData,
                                    TMavaPreferencesEvent::RecentFileListChanged,
                                    TMavaPreferencesEvent::ChangeCursorIncrement,
                                    TMavaPreferencesEvent::UpdateGeometryInfo})
      Owner->Notify(e);
    Owner->Redraw();
  }
  if (SafeMode) {
    // The inner call fills the first place with a line break, the outer one the second.
    const std::string question = ReplaceNext(
        ReplaceNext(Translate("You are currently running in safe mode.%sDo you want to save the current settings?%s"
                              "WARNING: Your previous settings will be overwritten."),
                    "\r\n"),
        "\r\n");
    // Declining only leaves the file alone: the new settings are already in force, so the result
    // is still true.
    if (MessageDlg(question, mtWarning, mbYesNo) != mrYes) return true;
  }
  // The outcome is not passed on; Save shows its own message, and true here means that the dialog
  // was accepted.
  Save();
  return true;
}

// --- folders and files ------------------------------------------------------------------

std::string TMavaPreferences::ApplicationDirectory() const { return ApplicationFolder(); }

std::string TMavaPreferences::UserDirectory() const { return UserFolder(); }

// Named after the program file, so a program file "orlavo" gives "orlavo.bd13" in the
// configuration folder. Load derives the older file's name from this one.
std::string TMavaPreferences::Filename() const {
  return ConfigFolder() + ChangeFileExtension(ExtractFileName(ApplicationFileName()), ".bd13");
}

// The folder and the name are simply joined, so UserDirectory must end with a delimiter. The
// recovery methods build the name anew each time and rely on getting the same one.
std::string TMavaPreferences::AutoBackupName() const { return UserDirectory() + InstanceStamp + ".ovm"; }

// A model "hull.ovm" gives "hull.~ovm" beside it. The result is empty when the model has no file
// name of its own.
std::string TMavaPreferences::TildeBackupName() const {
  if (!Owner || !Owner->ModelHasOwnFileName()) return {};
  return ChangeFileExtension(Owner->ModelFileName(), ".~ovm");
}

std::string TMavaPreferences::UpdateFolder() const { return UserSubfolder(UserDirectory(), "Updates", true); }

std::string TMavaPreferences::LanguageDirectory() const { return ApplicationDirectory() + "Languages/"; }

std::string TMavaPreferences::LogFolder() const { return UserSubfolder(UserDirectory(), "Log", false); }

std::string TMavaPreferences::StoredFolderOrProgram(std::string& Stored) {
  // The delimiter is written back into the stored field, which is why the getters using this are
  // not const. A missing folder changes only the result: the stored path stays and counts again
  // once the folder is back.
  Stored = IncludeTrailingDelimiter(Stored);
  return FolderExists(Stored) ? Stored : ApplicationDirectory();
}

std::string TMavaPreferences::OpenDirectory() { return StoredFolderOrProgram(FOpenDirectory); }
std::string TMavaPreferences::SaveDirectory() { return StoredFolderOrProgram(FSaveDirectory); }
std::string TMavaPreferences::ImportDirectory() { return StoredFolderOrProgram(FImportDirectory); }
std::string TMavaPreferences::CriteriaDirectory() { return StoredFolderOrProgram(FCriteriaDirectory); }

std::string TMavaPreferences::ExportDirectory() const {
  return FolderExists(FExportDirectory) ? FExportDirectory : ApplicationDirectory();
}

// --- crash-recovery file ---------------------------------------------------------------

bool TMavaPreferences::WriteCrashRecoveryFile(TMavaFileBuffer& Snapshot) {
  // The lock goes along with the name; elsewhere in this class a nonzero value is the sign that
  // this instance holds its recovery file.
  return WriteLockedFile(AutoBackupName(), Snapshot, RecoveryFileLock);
}

void TMavaPreferences::FindCrashRecoveryFile(std::string& FileName, bool DeleteFlag, std::string& ModelName,
                                             double& DateTime) {
  // The outputs tell the cases apart: nothing found gives empty names and the current time,
  // deletion gives empty names and time 0, and a find gives the file, its time and the model name
  // read from it.
  FileName.clear();
  ModelName.clear();
  DateTime = CurrentDateTime();
  // Lets go of an earlier find first; otherwise its lock would be overwritten below and never
  // closed.
  ReleaseFoundCrashRecoveryFile();
  const std::string folder = UserDirectory();
  RemoveStaleCrashFileTemporaries(folder);
  // The candidates come back with their locks held, so from here on each has to be released,
  // deleted or kept.
  std::vector<TMavaCrashFileCandidate> found = LockStaleCrashFiles(folder);
  if (found.empty()) return;
  DateTime = 0.0;
  // Removes every candidate, not only the newest.
  if (DeleteFlag) {
    DeleteCandidates(found);
    return;
  }
  // Only the newest is offered. The others are unlocked but stay on disk, so they can still be
  // found later.
  const int newest = NewestCandidate(found);
  for (int i = 0; i < static_cast<int>(found.size()); ++i) {
    if (i == newest) continue;
    UnlockAndCloseFile(found[i].FileName, found[i].Lock);
  }
  FileName = found[newest].FileName;
  DateTime = found[newest].DateTime;
  FFoundRecoveryFile = FileName;
  // The lock is kept after returning, until the file is adopted, deleted or released, so that no
  // other instance can take it while the user decides.
  FFoundRecoveryLock = found[newest].Lock;
  ReadSnapshotFileName(FileName, ModelName);
}

// Returns false when no found file is held, which includes one already adopted or released.
bool TMavaPreferences::DeleteFoundCrashRecoveryFile() {
  if (FFoundRecoveryLock == 0) return false;
  std::vector<TMavaCrashFileCandidate> one{{FFoundRecoveryFile, FFoundRecoveryLock, 0.0}};
  // The lock now belongs to the list entry; clearing the field first keeps
  // ReleaseFoundCrashRecoveryFile from closing it a second time.
  FFoundRecoveryLock = 0;
  FFoundRecoveryFile.clear();
  DeleteCandidates(one);
  return true;
}

// Makes the found file this instance's own recovery file. If the rename fails, both locks and both
// names stay as they were, and the found file can still be deleted or released.
bool TMavaPreferences::AdoptFoundCrashRecoveryFile() {
  if (FFoundRecoveryLock == 0) return false;
  const std::string own = AutoBackupName();
  // Renamed while locked: the lock stays with the file, so the name is
  // never free; an own file of this instance is replaced as a rewrite would.
  if (std::rename(FFoundRecoveryFile.c_str(), own.c_str()) != 0) return false;
  // The name now belongs to the adopted file, but the old lock still refers to the file that was
  // replaced, so it is closed before the new one takes its place.
  if (RecoveryFileLock != 0) UnlockAndCloseFile(own, RecoveryFileLock);
  RecoveryFileLock = FFoundRecoveryLock;
  FFoundRecoveryLock = 0;
  FFoundRecoveryFile.clear();
  return true;
}

// Gives up the found file without deleting it; with none held it does nothing, so callers need not
// ask first.
void TMavaPreferences::ReleaseFoundCrashRecoveryFile() {
  if (FFoundRecoveryLock != 0) UnlockAndCloseFile(FFoundRecoveryFile, FFoundRecoveryLock);
  FFoundRecoveryLock = 0;
  FFoundRecoveryFile.clear();
}

bool TMavaPreferences::PanicSave(std::string& SavedName) {
  // Stays empty unless the copy succeeds, so the caller can show it as the place of the saved
  // model.
  SavedName.clear();
  const std::string crash = AutoBackupName();
  // The copy is made from the recovery file, not from the model in memory, and is named after the
  // model's own file; without either there is nothing to do.
  if (!RegularFileExists(crash) || !Owner || !Owner->ModelHasOwnFileName()) return false;
  // The lock is kept throughout: on Linux reading does not need it released,
  // and releasing it would let another instance take the file meanwhile.
  bool copied = false;
  const std::string target = PanicSaveName(Owner->ModelFileName());
  if (!target.empty()) {
    // QFile::copy never overwrites: a name taken meanwhile fails the copy.
    copied = QFile::copy(QString::fromStdString(crash), QString::fromStdString(target));
    if (copied) SavedName = target;
  }
  // Takes the lock if this instance did not hold it, whether or not the copy worked, so that the
  // recovery file stays its own.
  if (RecoveryFileLock == 0) RecoveryFileLock = OpenFileExclusive(crash);
  return copied;
}

void TMavaPreferences::DeleteCrashRecoveryFile() {
  // Without the lock the file is not held by this instance, and it is left alone.
  if (RecoveryFileLock == 0) return;
  const std::string crash = AutoBackupName();
  ::unlink(crash.c_str());
  // Unlocked only after the name is gone: in the other order another instance could lock the file
  // just before it is removed. Linux allows removing a file that is still open.
  UnlockAndCloseFile(crash, RecoveryFileLock);
  // Zero marks the lock as gone, so the destructor does not close it again.
  RecoveryFileLock = 0;
}
