// The preferences: defaults, the preferences file at the current version
// and the older gates (each old file written here field by field from the
// file's description, independently of the writer), value limits and
// migrations, the dialog, the viewports and the folders.
#include <gtest/gtest.h>

#include <algorithm>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <unistd.h>
#include <cstring>

#include "foundation/MavaFileBuffer.h"
#include "reports/MavaHTMLStyle.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaLZH.h"
#include "model/MavaPreferences.h"
#include "model/MavaUserFolders.h"
#include "platform/ScreenMetrics.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Copies the buffer from its first byte up to Size(), whatever the read position is. The vector
// owns its bytes, so it stays valid after the buffer is gone.
TBytes Bytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

// Writes through SaveToBuffer into memory, so the result is the plain record without the container
// that Save puts around it on disk. Comparing two such vectors compares all stored fields at once,
// which is how the round-trip tests notice a field that was lost.
TBytes Saved(const TMavaPreferences& P) {
  TMavaFileBuffer b;
  P.SaveToBuffer(b);
  return Bytes(b);
}

// Feeds raw, unpacked bytes to LoadFromBuffer, the counterpart of Saved. ShowReadError is switched
// off first because many tests pass damaged data on purpose. Announce is handed on and decides
// whether the recent-file event and the window placement follow the load.
bool LoadBytes(TMavaPreferences& P, const TBytes& Data, bool Announce = false) {
  TMavaFileBuffer b;
  b.ShowReadError = false;
  b.SetSize(static_cast<std::int64_t>(Data.size()));
  // An empty vector may return a null data pointer, and memcpy must not be given one even for zero
  // bytes.
  if (!Data.empty()) std::memcpy(b.GetBytes(), Data.data(), Data.size());
  // Reading has to begin at the version byte, so the position goes back to the start before the
  // load.
  b.Rewind();
  return P.LoadFromBuffer(b, Announce);
}

// Plays the model's side of the interface and logs what the preferences do to it. RecentFileList
// hands out the address of Recent, so a load edits this vector in place. With WithList false it
// returns null, and the preferences then hold the names in KeptRecentFiles instead.
class TRecordingOwner final : public IMavaPreferencesOwner {
public:
  std::vector<std::string> Recent;
  bool WithList = true;
  bool ScriptHost = false;
  std::string ScriptProject;
  // Keeps the names in the order they were set. ScriptProject shows just the last one, so the
  // clearing that comes before a new name can be seen only here.
  std::vector<std::string> ScriptProjectsSet;
  std::string FileName;
  bool OwnName = false;
  std::vector<TMavaPreferencesEvent> Events;
  int Redraws = 0;
  // Not owned: the viewports belong to the test and must outlive the calls made through this
  // owner.
  std::vector<IMavaPreferencesViewport*> Ports;

  std::vector<std::string>* RecentFileList() override { return WithList ? &Recent : nullptr; }
  bool HasScriptHost() const override { return ScriptHost; }
  std::string ScriptProjectName() const override { return ScriptProject; }
  void SetScriptProjectName(const std::string& Name) override {
    ScriptProject = Name;
    ScriptProjectsSet.push_back(Name);
  }
  std::string ModelFileName() const override { return FileName; }
  bool ModelHasOwnFileName() const override { return OwnName; }
  std::vector<IMavaPreferencesViewport*> PreferenceViewports() override { return Ports; }
  void Notify(TMavaPreferencesEvent E) override { Events.push_back(E); }
  void Redraw() override { ++Redraws; }
};

// Plays the window and dialog side. A test sets the fields to steer the answers and afterwards
// reads Placed and Languages to see which calls came through.
class TRecordingShell final : public IMavaPreferencesShell {
public:
  std::vector<TMavaWindowPlacement> Placed;
  std::vector<std::string> Languages;
  bool HasWindow = false;
  TMavaWindowPlacement Window;
  bool ThrowOnLanguage = false;
  std::function<bool(TMavaPreferencesDialogData&)> Dialog;
  // Without a window P is left untouched and the result is false, so the caller has to supply its
  // own placement.
  bool GetMainWindowPlacement(TMavaWindowPlacement& P) const override {
    if (HasWindow) P = Window;
    return HasWindow;
  }
  void PlaceMainWindow(const TMavaWindowPlacement& P) override { Placed.push_back(P); }
  void LoadLanguage(const std::string& Code, const std::string&, const std::string& Family, bool) override {
    // Logged before the throw below, so a failed translation still leaves a trace in Languages.
    Languages.push_back(Code + "@" + Family);
    if (ThrowOnLanguage) throw std::runtime_error("no translation");
  }
  // With no Dialog set the answer is false, the same as a cancelled dialog. The test's function
  // gets D by reference and may change it like a user would.
  bool RunPreferencesDialog(TMavaPreferencesDialogData& D) override { return Dialog && Dialog(D); }
};

// Remembers the last value passed to each setter. Color starts at -1 and the heights at 0, values
// the viewport test never sets, so a setter that was not called can be told from one that was.
class TRecordingViewport final : public IMavaPreferencesViewport {
public:
  int Updates = 0;
  TMavaViewportWallpaperMode Mode = WmSolid;
  TColor Color = -1;
  bool Pinned = false;
  std::int16_t Small = 0, Normal = 0;
  TPointConversion ToDisplay, ToPoint;
  TDecimalsRequest Decimals;
  int LanguageChanges = 0;
  void BeginUpdate() override { ++Updates; }
  void SetWallpaperMode(TMavaViewportWallpaperMode M) override { Mode = M; }
  void SetViewportColor(TColor C) override { Color = C; }
  void SetTopPanelPinned(bool P) override { Pinned = P; }
  void SetFontHeights(std::int16_t S, std::int16_t N) override { Small = S, Normal = N; }
  void SetCoordinateConversions(TPointConversion A, TPointConversion B) override { ToDisplay = A, ToPoint = B; }
  void SetDecimalsRequest(TDecimalsRequest R) override { Decimals = R; }
  void LanguageChanged() override { ++LanguageChanges; }
};

// --- an old preferences file, written from the description of the format --

struct TOldFile {
  // The version to write. Write compares it with the step at which a field came in or went out, so
  // changing v alone turns the same values into a file of another age.
  std::uint8_t v = 37;
  std::int32_t PointSize = 2;
  std::int32_t CreaseEdgeThickness = 1;
  TColor LayerColor = MakeColor(1, 2, 3);
  TColor ViewportColor = MakeColor(9, 8, 7);
  double Spacing = 0.25;
  std::string OpenDir = "/ships/open/";
  std::vector<std::string> Recent = {"/ships/a.ovm", "/ships/b.ovm"};
  std::vector<std::string> Scripts;
  std::string Language = "nl";
  // Differs from the default of 150, so a test can tell a value read from the file from one that
  // was left alone. The font heights 11 and 14 do the same against the defaults 9 and 12.
  std::int32_t MaxUndo = 200;
  bool CurveFlags = false;
  std::int32_t SkinIndex = 4;
  bool UseTheme = true;
  TColor CpMarkerColor = MakeColor(4, 5, 6);
  // Bits 0 to 22 with bit 11 left out. Bit 11 is the roll period, which the limit cases below set
  // on their own.
  std::int64_t Quick = 0x7FF7FF;
  std::int16_t SmallFont = 11, NormalFont = 14;
  std::int32_t RefPoint = 2, Trv = 1;
  // State 2 is one that leads to a window placement on an announced load. State 5, used further
  // down, places nothing.
  std::int32_t Top = 10, Left = 20, Height = 700, Width = 900, State = 2;
  std::string LastProject = "/ships/last.ovm";
  std::int32_t Page5 = 1;
  double Page[5] = {0.5, 1.5, 2.5, 3.5, 4.5};  // sixth value, then the first four
  std::int32_t Order = 1;
  std::int32_t Frequency = 3;
  // Empty unless a test fills it. A list whose length is not 14 is replaced by the default one on
  // reading, so an empty list gives the default quantities.
  std::vector<std::pair<std::int32_t, bool>> Quantities;
  std::string Criteria = "/ships/criteria/";
  TColor ArrangementRefColor = MakeColor(12, 34, 56);
  TColor SpillingEdgeColor = MakeColor(65, 43, 21);
};

// A string is stored as a 32-bit byte count followed by the bytes, with no terminator. An empty
// string is just the count 0.
void Str(TMavaFileBuffer& B, const std::string& S) {
  B.AddInteger(static_cast<std::int32_t>(S.size()));
  if (!S.empty()) B.AddData(S.data(), static_cast<std::int64_t>(S.size()));
}

// Builds the file field by field in stored order. The fields carry no tags, so a reader finds each
// one only by having read the earlier ones with the right size. One wrong gate here or in the
// reader shifts everything behind it, and that is what the tests look for in the last fields.
TBytes Write(const TOldFile& F) {
  const int v = F.v;
  TMavaFileBuffer b;
  // Versions up to 16 hold these values as 4-byte singles, later ones as 8-byte doubles. A value
  // such as 0.1 therefore comes back from an old file as 0.1f, while 0.5 is exact in both.
  auto flt = [&](double d) {
    if (v <= 16)
      b.AddSingle(static_cast<float>(d));
    else
      b.AddDouble(d);
  };
  b.AddByte(F.v);
  b.AddInteger(F.PointSize);
  // The running number in the third component makes the nine colours differ, so two of them read
  // in the wrong order would not look alike.
  for (int i = 0; i < 9; ++i) b.AddInteger(MakeColor(10, 10, static_cast<std::uint8_t>(i)));
  if (v >= 6) b.AddInteger(F.CreaseEdgeThickness);
  for (int i = 0; i < 4; ++i) b.AddInteger(MakeColor(20, 20, static_cast<std::uint8_t>(i)));
  b.AddInteger(F.LayerColor);
  for (int i = 0; i < 2; ++i) b.AddInteger(MakeColor(30, 30, static_cast<std::uint8_t>(i)));
  b.AddInteger(F.ViewportColor);
  if (v >= 12) {
    b.AddByte(0);
    for (int i = 0; i < 3; ++i) b.AddInteger(0);
  }
  if (v >= 13) {
    b.AddBoolean(false);
    flt(F.Spacing);
  }
  if (v >= 14) b.AddBoolean(true);
  Str(b, F.OpenDir);
  for (int i = 0; i < 3; ++i) Str(b, "/x/");
  b.AddInteger(MakeColor(40, 40, 40));
  if (v >= 5) b.AddByte(1);
  b.AddInteger(static_cast<std::int32_t>(F.Recent.size()));
  for (const auto& s : F.Recent) Str(b, s);
  // From version 36 the script projects follow the recent files directly, in the same layout: a
  // count and then the strings.
  if (v >= 36) {
    b.AddInteger(static_cast<std::int32_t>(F.Scripts.size()));
    for (const auto& s : F.Scripts) Str(b, s);
  }
  for (int i = 0; i < 6; ++i) b.AddInteger(MakeColor(50, 50, static_cast<std::uint8_t>(i)));
  Str(b, F.Language);
  if (v >= 32) b.AddBoolean(false);
  b.AddInteger(F.MaxUndo);
  // The steps are nested because each block exists only in files that also have the outer one. A
  // version 14 file skips the whole block and goes straight on to the window fields.
  if (v >= 15) {
    for (int i = 0; i < 4; ++i) b.AddBoolean(F.CurveFlags);
    if (v >= 16) {
      Str(b, "");
      // Position in the file does not follow age: the skin index came in at 33 but stands before
      // the theme flag of 21. A version 21 file has the flag directly behind the empty string, and
      // a version 33 file has four more bytes in between.
      if (v >= 33) b.AddInteger(F.SkinIndex);
      if (v >= 21) b.AddBoolean(F.UseTheme);
      if (v >= 19) {
        b.AddInteger(0);
        if (v >= 20) {
          b.AddInteger(F.CpMarkerColor);
          for (int i = 0; i < 5; ++i) b.AddInteger(MakeColor(60, 60, static_cast<std::uint8_t>(i)));
          if (v >= 26) {
            // Present in versions 26 to 31 only. The reader must step over these eight bytes there
            // and must not expect them from 32 on.
            if (v <= 31) b.AddInt64(-1);
            if (v >= 27) {
              b.AddInteger(MakeColor(70, 70, 70));
              b.AddInteger(MakeColor(71, 71, 71));
            }
            // Stored as 64 bits although the preferences keep 32-bit flags, so a file can carry
            // bits that have to be dropped on reading.
            if (v >= 28) b.AddInt64(F.Quick);
            if (v >= 29) {
              b.AddInteger(MakeColor(80, 80, 80));
              b.AddByte(99);
              if (v >= 31) {
                b.AddSmallInt(F.SmallFont);
                b.AddSmallInt(F.NormalFont);
                Str(b, "reserved");
                b.AddSmallInt(7);
              }
              if (v >= 34) Str(b, "reserved too");
              if (v >= 35) {
                TMavaProjectUnits units;
                units.SetUnitSystem(2);  // imperial defaults, so that the record is not the default one
                std::uint16_t u = 348;
                // Versions 35 and 36 store the units record with nothing in front of it, written
                // with 348. From 37 on the number 384 goes into the file first and the record is
                // written with the same number, so both must change together.
                if (v >= 37) {
                  u = 384;
                  b.AddInteger(u);
                }
                units.SaveBinary(b, u);
                b.AddInteger(F.RefPoint);
                b.AddInteger(F.Trv);
              }
            }
          }
        }
      }
    }
  }
  // The monitor number, the first member of the window placement. Files before 22 have none and
  // are placed with 0.
  if (v >= 22) b.AddInteger(1);
  // The order is top, left, height, width, state. Height before width is easy to swap by mistake,
  // so the defaults 700 and 900 differ.
  for (std::int32_t i : {F.Top, F.Left, F.Height, F.Width, F.State}) b.AddInteger(i);
  // A list that ends with version 16. It has two entries of several field kinds, so a reader that
  // steps over an entry with the wrong size lands in the wrong place for the rest of the file.
  if (v <= 16) {
    b.AddInteger(2);
    for (int k = 0; k < 2; ++k) {
      Str(b, "old entry");
      b.AddBoolean(true);
      for (int i = 0; i < 4; ++i) b.AddInteger(i);
      b.AddBoolean(false);
    }
  }
  if (v >= 23) {
    b.AddBoolean(false);
    Str(b, F.LastProject);
    b.AddBoolean(false);
  }
  // The fifth page value is an integer, stands before the five doubles and has no gate, so it is
  // there from version 1.
  b.AddInteger(F.Page5);
  // The sixth page value came in with version 4, one step after the first four, yet is stored in
  // front of them. A version 3 file starts directly with the first value.
  if (v >= 4) flt(F.Page[0]);
  if (v >= 3)
    for (int i = 1; i < 5; ++i) flt(F.Page[i]);
  if (v >= 9) b.AddByte(100);
  if (v >= 10) b.AddBoolean(false);
  if (v >= 11) b.AddInteger(F.Order);
  if (v >= 18) b.AddBoolean(false);
  for (int i = 0; i < 3; ++i) b.AddInteger(MakeColor(90, 90, static_cast<std::uint8_t>(i)));
  if (v >= 25) b.AddBoolean(true);
  b.AddInteger(101);
  b.AddInteger(102);
  if (v >= 2) {
    // Written with AddDouble and not flt, so it takes eight bytes even in versions up to 16, where
    // the other fractions are singles.
    b.AddDouble(45000.5);
    b.AddBoolean(true);
    b.AddInteger(F.Frequency);
  }
  // A count, then a code and a shown flag per entry. The codes are full 32-bit integers, which
  // lets a test store 256, 300 or -1.
  b.AddInteger(static_cast<std::int32_t>(F.Quantities.size()));
  for (auto [code, shown] : F.Quantities) {
    b.AddInteger(code);
    b.AddBoolean(shown);
  }
  // A report chapter list with one entry, kind 5 switched on. It is incomplete by intent: the
  // reader wants all ten kinds and otherwise takes the default list.
  b.AddInteger(1);
  b.AddInteger(5);
  b.AddBoolean(true);
  b.AddBoolean(false);
  b.AddInteger(0);
  b.AddBoolean(false);
  Str(b, "");
  Str(b, F.Criteria);
  for (int i = 0; i < 4; ++i) b.AddInteger(MakeColor(110, 110, static_cast<std::uint8_t>(i)));
  b.AddInteger(F.ArrangementRefColor);
  b.AddInteger(F.SpillingEdgeColor);
  if (v >= 8) b.AddBoolean(false);
  b.AddBoolean(false);
  // The file ends here without a style sheet record. The reader accepts that and uses the default
  // sheet, so these files still load.
  return Bytes(b);
}

class PreferencesTest : public ::testing::Test {
protected:
  // Gives each test a configuration and data folder of its own. Preferences saved by one test
  // cannot be found by the next, and the files of the person running the tests stay untouched.
  TTempXdgHome Home;
  // Catches message boxes and supplies the answers set with Answer. A count of 0 after a failed
  // load proves that it stayed silent.
  TDialogRecorder Dialogs;
};

// --- defaults -----------------------------------------------------------------

TEST_F(PreferencesTest, DefaultsOfTheTable) {
  TMavaPreferences p;
  // Colours are 0x00BBGGRR: red in the low byte.
  EXPECT_EQ(p.ButtockColor, 0x0080E1);
  EXPECT_EQ(p.GetViewportColor(), 0x505050);
  // Read from the low byte up this is red 12, green 42 and blue 76.
  EXPECT_EQ(p.SilhouetteColor, 0x4C2A0C);
  EXPECT_EQ(p.CpConnectionUP, 0xC08000);
  EXPECT_EQ(TMavaPreferences::EmphasizeCellColor, MakeColor(201, 185, 160));
  // A tank's open edge has no colour of its own here: it takes the spilling edge colour.
  EXPECT_EQ(p.TankOpenEdgeColor(), p.SpillingEdgeColor);
  EXPECT_EQ(p.MaxUndoMemory, 150);
  EXPECT_EQ(p.MaxRecentFiles, 35);
  EXPECT_EQ(p.CoordinateOrder, CoXYZ);
  EXPECT_EQ(p.GetSkinIndex(), -1);
  EXPECT_EQ(p.UpdateFrequency, 2);
  EXPECT_EQ(p.PageSettings, (TMavaReportPageRecord{0, 0, 1, 1, 3, 0, true}));
  EXPECT_EQ(p.QuickSolutionQuantities, TMavaPreferences::DefaultQuickSolutionQuantities);
  EXPECT_EQ(p.ReportOptions[0], 2);
  EXPECT_EQ(p.ReportOptions[1], 3);
  // The five folders are the program folder.
  EXPECT_EQ(p.StoredOpenDirectory(), ApplicationFolder());
  EXPECT_EQ(p.StoredCriteriaDirectory(), ApplicationFolder());
  // 0, 5..9, 18..25 in order, 21..24 hidden.
  const TMavaHydrostaticQuantities expected = {{0, true},   {5, true},   {6, true},   {7, true},   {8, true},
                                               {9, true},   {18, true},  {19, true},  {20, true},  {21, false},
                                               {22, false}, {23, false}, {24, false}, {25, true}};
  // These are 14 entries, and the number matters: a stored list of any other length is thrown away
  // on reading. Order and flags are compared too, because both belong to the user's choice.
  EXPECT_EQ(p.HydrostaticQuantities, expected);
}

// Besides the usual widths the table has both ends, where 100 still gives 1 and 5000 no more than
// 3, and the half case 1625, which goes to the even 2 and not up to 3.
TEST_F(PreferencesTest, DefaultPointSizeFollowsTheScreenWidthRoundingHalvesToEven) {
  // The screen metrics are shared by the whole process, so the old ones are kept and put back at
  // the end. Otherwise later tests would work with this test's screen.
  const TScreenMetrics kept = ScreenMetrics();
  for (auto [width, size] : {std::pair{1920, 3}, {1024, 2}, {600, 1}, {1625, 2}, {2275, 3}, {100, 1}, {5000, 3}}) {
    SetScreenMetrics({width, 800, 96});
    // Built after the metrics are set, because the default size is worked out when the object is
    // constructed.
    TMavaPreferences p;
    EXPECT_EQ(p.PointSize, size) << width;
  }
  // Width 1920 gives a stored size of 3. At 192 DPI, twice the 96 used above, GetPointSize returns
  // 3 * 2 = 6.
  SetScreenMetrics({1920, 1080, 192});
  TMavaPreferences p;
  EXPECT_EQ(p.GetPointSize(), 6);  // scaled for 192 DPI
  SetScreenMetrics(kept);
}

// Two objects in one process need different stamps, and the process id at the end separates
// objects of different processes. The backup name is made from the stamp, so two running instances
// do not write to the same backup.
TEST_F(PreferencesTest, InstanceStampsDifferAndCarryTheProcessId) {
  TMavaPreferences a, b;
  EXPECT_NE(a.InstanceStamp, b.InstanceStamp);
  const std::string pid = "-" + std::to_string(::getpid());
  EXPECT_EQ(a.InstanceStamp.substr(a.InstanceStamp.size() - pid.size()), pid);
  EXPECT_EQ(a.AutoBackupName(), a.UserDirectory() + a.InstanceStamp + ".ovm");
}

// --- the file at the current version ---------------------------------------------

void ChangeEverything(TMavaPreferences& p) {
  // A field that the writer or reader forgets comes back as its default, and this shows only when
  // the value set here is another one. A new stored field therefore belongs in this list with a
  // value unlike its default.
  p.PointSize = 3;
  p.ButtockColor = 0x010203;
  p.CreaseEdgeThickness = 2;
  p.SetViewportColor(0x112233);
  p.WallpaperMode = WmSolid;
  p.HTMLShowPageNumbers = false;
  // Has more digits than a single can hold, so it survives only when it is written and read as a
  // double.
  p.AutoSoundingDeviceBottomSpacing = 0.123456789;
  // No slash at the end here, but one in the export folder below. The file must give back the text
  // as it was set, without tidying it.
  p.SetOpenDirectory("/ships/open");
  p.SetExportDirectory("/ships/export/");
  p.DiagonalColor = 0x0A0B0C;
  p.MarkerColor = 0x0D0E0F;
  p.SetLanguage("de");
  p.LanguageShowFuzzyEntries = false;
  p.MaxUndoMemory = 512;
  p.IncludeLoadCurve = false;
  p.SetSkinIndex(5);
  p.UseThemeViewportColor = true;
  p.CpDeckLine = 0x303030;
  p.DamagedSpacesColor = 0x404040;
  p.QuickSolutionQuantities = 0x5;
  p.SkeletonColor = 0x505051;
  p.SkeletonAlpha = 33;
  p.ViewportSmallFontHeight = 8;
  p.ViewportNormalFontHeight = 15;
  p.DefaultUnits->SetUnitSystem(2);
  p.DefaultRefPoint = TMavaProjectRefPoint::RpMidship;
  p.DefaultTransverseReference = TMavaProjectTrvRefPoint::TrSB;
  p.ReopenLastproject = false;
  p.LastProject = "/ships/\xC3\xA9t\xC3\xA9.ovm";  // UTF-8 kept as it is
  p.AutoHideViewportButtons = false;
  p.PageSettings = {1.25, 2.5, 0.75, 0.5, 2, 7.5, false};
  p.IncludeCalculationSettings = false;
  p.CoordinateOrder = CoZXY;
  p.TanksIncludeWaterplaneArea = true;
  p.LoadCaseTankTransparency = 33;
  p.LastUpdateCheck = 46000.25;
  p.ForceUpdateCheck = true;
  p.UpdateFrequency = 4;
  // Hides code 7, and the next line swaps the entries of codes 0 and 25, so both the flags and the
  // order have to come through the file.
  p.HydrostaticQuantities[3].Shown = false;
  std::swap(p.HydrostaticQuantities[0], p.HydrostaticQuantities[13]);
  p.LoadCaseIncludeProjectSettings = false;
  p.SetCriteriaDirectory("/ships/criteria/");
  p.SpillingEdgeColor = 0x606060;
  p.ShowSurfaceEdges = false;
}

// Saves, loads into a second object and saves that again: equal bytes mean that no stored field
// was lost or changed. The single checks that follow name the field when something breaks, and
// also catch a value that writer and reader would both drop.
TEST_F(PreferencesTest, CurrentVersionRoundTripKeepsEveryStoredValue) {
  TRecordingOwner owner;
  owner.Recent = {"/ships/one.ovm", "/ships/two.ovm"};
  owner.ScriptHost = true;
  owner.ScriptProject = "/scripts/check.ovp";
  TMavaPreferences p(&owner);
  ChangeEverything(p);
  const TBytes first = Saved(p);
  ASSERT_EQ(first[0], 37);

  TRecordingOwner owner2;
  // An entry from before the load, to show that reading replaces the list and does not append to
  // it.
  owner2.Recent = {"/stale.ovm"};
  owner2.ScriptHost = true;
  TMavaPreferences q(&owner2);
  ASSERT_TRUE(LoadBytes(q, first));
  EXPECT_EQ(Saved(q), first);
  EXPECT_EQ(owner2.Recent, owner.Recent);
  EXPECT_EQ(owner2.ScriptProject, "/scripts/check.ovp");
  EXPECT_DOUBLE_EQ(q.AutoSoundingDeviceBottomSpacing, 0.123456789);  // doubles, not singles
  EXPECT_EQ(q.LastProject, p.LastProject);
  EXPECT_EQ(q.PageSettings, p.PageSettings);
  EXPECT_EQ(q.HydrostaticQuantities, p.HydrostaticQuantities);
  EXPECT_EQ(q.DefaultUnits->Dimensions()->Unit, p.DefaultUnits->Dimensions()->Unit);
  EXPECT_EQ(q.DefaultRefPoint, TMavaProjectRefPoint::RpMidship);
  EXPECT_EQ(q.GetLanguage(), "de");
  EXPECT_EQ(q.StoredOpenDirectory(), "/ships/open");
  // Not stored: the touch mode and the logo.
  EXPECT_FALSE(q.TouchMode);
}

TEST_F(PreferencesTest, SaveWritesAnLzhContainerThatLoadReadsBack) {
  TMavaPreferences p;
  ChangeEverything(p);
  ASSERT_TRUE(p.Save());
  // rfind with position 0 tests whether the name starts with the folder. It also makes sure that
  // the test writes inside its temporary home.
  ASSERT_EQ(p.Filename().rfind(Home.Config + "/Orlavo/", 0), 0u) << p.Filename();
  QFile file(QString::fromStdString(p.Filename()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  ASSERT_TRUE(stored.startsWith(ContainerMagicLZH));
  // The payload behind the magic unpacks to what the writer wrote.
  std::vector<std::uint8_t> plain;
  // The magic takes the first 5 bytes and the packed data starts right behind it, hence the 5 here
  // and in the length below.
  const auto* body = reinterpret_cast<const std::uint8_t*>(stored.constData()) + 5;
  LZHUnpack(body, static_cast<std::size_t>(stored.size() - 5), plain);
  // The unpacked file equals the in-memory record, so the tests that work on plain bytes also
  // speak for the files on disk.
  EXPECT_EQ(plain, Saved(p));

  TMavaPreferences q;
  ASSERT_TRUE(q.Load(false));
  EXPECT_EQ(Saved(q), Saved(p));
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST_F(PreferencesTest, OlderFileNameIsUsedWhenTheCurrentOneIsMissing) {
  TMavaPreferences p;
  p.MaxUndoMemory = 321;
  ASSERT_TRUE(p.Save());
  // Only the extension differs between the two names. After the rename no file with the current
  // name exists, so a successful load must have found the older one.
  const std::string older = ChangeFileExtension(p.Filename(), ".bd7");
  ASSERT_TRUE(QFile::rename(QString::fromStdString(p.Filename()), QString::fromStdString(older)));
  TMavaPreferences q;
  EXPECT_TRUE(q.Load(false));
  EXPECT_EQ(q.MaxUndoMemory, 321);
  QFile::remove(QString::fromStdString(older));
  TMavaPreferences r;
  r.MaxUndoMemory = 77;
  EXPECT_FALSE(r.Load(false));  // no file: the values in memory stay
  EXPECT_EQ(r.MaxUndoMemory, 77);
}

// The magic is right but the bytes behind it are not valid packed data, so loading fails before
// there is a record to read. In that case the values in memory stay, unlike a record that unpacks
// and then proves damaged, which leaves the defaults.
TEST_F(PreferencesTest, UnreadableFileChangesNothingAndShowsNothing) {
  TMavaPreferences p;
  ASSERT_TRUE(p.Save());
  QFile f(QString::fromStdString(p.Filename()));
  // Opening for writing only empties the saved file first, so nothing of the valid content remains
  // behind the new bytes.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(ContainerMagicLZH) + QByteArray(40, '\x7F'));
  f.close();
  p.MaxUndoMemory = 77;
  EXPECT_FALSE(p.Load(true));
  EXPECT_EQ(p.MaxUndoMemory, 77);
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST_F(PreferencesTest, FailedSaveShowsTheError) {
  TMavaPreferences p;
  // A folder where the file should be cannot be replaced by a file.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(p.Filename())));
  EXPECT_FALSE(p.Save());
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Kind, mtError);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("Could not save program preferences to the following location: " +
                                            p.Filename()),
            std::string::npos);
}

// --- older versions -------------------------------------------------------------

TEST_F(PreferencesTest, NewerVersionGivesExactlyTheDefaults) {
  TOldFile f;
  TBytes data = Write(f);
  // Only the version byte is raised, from 37 to 38. The rest is still a correct file, so the
  // refusal can come from nothing but the version.
  data[0] = 38;
  TMavaPreferences p;
  // Moves the object away from the defaults first. Without this the comparison below would also
  // hold if the refused load had left everything alone.
  ChangeEverything(p);
  EXPECT_FALSE(LoadBytes(p, data));
  TMavaPreferences fresh;
  EXPECT_EQ(Saved(p), Saved(fresh));
  EXPECT_EQ(p.StoredOpenDirectory(), ApplicationFolder());
}

// Loads one file per version and looks mainly at fields near the end. As the fields have no tags,
// a gate that is wrong for some version moves these out of place, and the number printed with the
// failure tells which version it was.
TEST_F(PreferencesTest, EveryVersionFromTheFirstReadsToTheEndOfItsFields) {
  for (int v = 1; v <= 37; ++v) {
    TOldFile f;
    f.v = static_cast<std::uint8_t>(v);
    TRecordingOwner owner;
    TMavaPreferences p(&owner);
    ASSERT_TRUE(LoadBytes(p, Write(f))) << v;
    // The last fields of every version land where they belong.
    EXPECT_EQ(p.ArrangementRefColor, f.ArrangementRefColor) << v;
    EXPECT_EQ(p.SpillingEdgeColor, f.SpillingEdgeColor) << v;
    EXPECT_EQ(p.StoredCriteriaDirectory(), f.Criteria) << v;
    EXPECT_EQ(owner.Recent, f.Recent) << v;
    // What the version lacks keeps its default.
    EXPECT_EQ(p.CpMarkerColor, v >= 20 ? f.CpMarkerColor : MakeColor(0, 255, 0)) << v;
    EXPECT_EQ(p.DefaultRefPoint, v >= 35 ? TMavaProjectRefPoint::RpMidship : TMavaProjectRefPoint::RpAftPP) << v;
    EXPECT_EQ(p.LastProject, v >= 23 ? f.LastProject : "") << v;
    EXPECT_EQ(p.UpdateFrequency, v >= 2 ? 3 : 2) << v;
    // An exception to the rule above: a new object starts with CoXYZ, but a file before version 11
    // gives CoZXY, so that its user keeps the order that was in use then.
    EXPECT_EQ(p.CoordinateOrder, v >= 11 ? CoXYZ : CoZXY) << v;  // older files: the old order
    EXPECT_EQ(p.CreaseEdgeThickness, 1) << v;
  }
}

// Version 16 is the last one with singles. The value is compared with 0.1f widened to a double,
// which is what four stored bytes can give; the page values end in .5 and are exact either way.
TEST_F(PreferencesTest, Version16ReadsSingles) {
  TOldFile f;
  f.v = 16;
  f.Spacing = 0.1;  // not exact as a single
  TMavaPreferences p;
  ASSERT_TRUE(LoadBytes(p, Write(f)));
  EXPECT_EQ(p.AutoSoundingDeviceBottomSpacing, static_cast<double>(0.1f));
  EXPECT_EQ(p.PageSettings.Value6, 0.5);
  EXPECT_EQ(p.PageSettings.Value1, 1.5);
  EXPECT_EQ(p.PageSettings.Value4, 4.5);
  EXPECT_FALSE(p.IncludeWeightCurve);  // step 15 present from 15
  EXPECT_FALSE(p.UseThemeViewportColor);
  // Written back as version 37 with doubles.
  const TBytes again = Saved(p);
  EXPECT_EQ(again[0], 37);
  TMavaPreferences q;
  ASSERT_TRUE(LoadBytes(q, again));
  EXPECT_EQ(q.AutoSoundingDeviceBottomSpacing, static_cast<double>(0.1f));
}

TEST_F(PreferencesTest, Version14SkipsTheStepsItLacksAndHasNoMonitorNumber) {
  TOldFile f;
  f.v = 14;
  f.CurveFlags = false;
  TMavaPreferences p;
  TRecordingShell shell;
  p.Shell = &shell;
  // Announced, because the window is placed only then.
  ASSERT_TRUE(LoadBytes(p, Write(f), true));
  EXPECT_TRUE(p.IncludeSectionalAreaCurve);  // step 15 absent: defaults stay
  EXPECT_EQ(p.GetSkinIndex(), -1);
  EXPECT_EQ(p.ViewportSmallFontHeight, 9);
  ASSERT_EQ(shell.Placed.size(), 1u);
  // The leading 0 takes the place of the missing monitor number. The other five values are the
  // stored 10, 20, 700, 900 and 2 in file order, which shows that nothing was read for the
  // monitor.
  EXPECT_EQ(shell.Placed[0], (TMavaWindowPlacement{0, 10, 20, 700, 900, 2}));
  EXPECT_EQ(p.PageSettings.Value1, 1.5);
}

// --- limits and migrations ---------------------------------------------------------

TEST_F(PreferencesTest, StoredValuesOutOfRangeAreLimitedOrMigrated) {
  // One row per rule: Stored changes a single thing in an old file and Check looks at the result
  // after loading. All these files must load; an odd value is corrected on its own and does not
  // cause a refusal.
  struct TCase {
    const char* Name;
    std::function<void(TOldFile&)> Stored;
    std::function<void(const TMavaPreferences&)> Check;
  };
  const std::vector<TCase> cases = {
      {"undo memory below 10", [](TOldFile& f) { f.MaxUndo = 5; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.MaxUndoMemory, 10); }},
      {"undo memory negative", [](TOldFile& f) { f.MaxUndo = -1000; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.MaxUndoMemory, 10); }},
      {"crease thickness 3", [](TOldFile& f) { f.CreaseEdgeThickness = 3; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.CreaseEdgeThickness, 2); }},
      {"two-letter language", [](TOldFile& f) { f.Language = "de"; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.GetLanguage(), "de"); }},
      {"three-letter language", [](TOldFile& f) { f.Language = "deu"; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.GetLanguage(), ""); }},
      {"update frequency 7", [](TOldFile& f) { f.Frequency = 7; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.UpdateFrequency, 2); }},
      {"update frequency 0", [](TOldFile& f) { f.Frequency = 0; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.UpdateFrequency, 0); }},
      {"references out of range", [](TOldFile& f) { f.RefPoint = 4, f.Trv = 2; },
       [](const TMavaPreferences& p) {
         // References out of range fall back as a whole: RefPoint 4 gives the same RpAftPP as a
         // file without the field. The undo memory behaves differently and moves to its nearest
         // limit, from 5 to 10.
         EXPECT_EQ(p.DefaultRefPoint, TMavaProjectRefPoint::RpAftPP);
         EXPECT_EQ(p.DefaultTransverseReference, TMavaProjectTrvRefPoint::TrPS);
       }},
      {"page integer above 3", [](TOldFile& f) { f.Page5 = 9; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.PageSettings.Value5, 3); }},
      {"layer colour before 21", [](TOldFile& f) { f.v = 20; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.LayerColor, MakeColor(170, 165, 35)); }},
      {"layer colour from 21", [](TOldFile& f) { f.v = 21; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.LayerColor, MakeColor(1, 2, 3)); }},
      {"theme colour before 34", [](TOldFile& f) { f.v = 33; },
       [](const TMavaPreferences& p) { EXPECT_FALSE(p.UseThemeViewportColor); }},
      {"theme colour from 34", [](TOldFile& f) { f.v = 34; },
       [](const TMavaPreferences& p) { EXPECT_TRUE(p.UseThemeViewportColor); }},
      {"quick solution: foreign bits dropped, roll period kept",
       [](TOldFile& f) { f.Quick = (1ll << 40) | (1 << 30) | (1 << 23) | (1 << 11) | 6; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.QuickSolutionQuantities, (1u << 11) | 6u); }},
      {"quick solution: roll period alone is a choice", [](TOldFile& f) { f.Quick = 1 << 11; },
       [](const TMavaPreferences& p) { EXPECT_EQ(p.QuickSolutionQuantities, 1u << 11); }},
      {"quick solution: nothing left", [](TOldFile& f) { f.Quick = 1 << 23; },
       [](const TMavaPreferences& p) {
         // Bit 23 is dropped as a foreign bit, which leaves 0. An empty choice is not kept but
         // replaced by the default. In the case with several foreign bits, bit 11 and the 6
         // remain, together 2054.
         EXPECT_EQ(p.QuickSolutionQuantities, TMavaPreferences::DefaultQuickSolutionQuantities);
       }},
      {"report chapters: a partial list gives the default", [](TOldFile&) {},
       [](const TMavaPreferences& p) { EXPECT_EQ(p.LoadCaseReportChapters, DefaultLoadCaseReportChapters()); }},
      {"quantity list of another length", [](TOldFile& f) { f.Quantities = {{0, false}, {5, false}}; },
       [](const TMavaPreferences& p) {
         // Two entries where 14 are wanted: the list is not completed but dropped, so the two
         // false flags have no effect.
         EXPECT_EQ(p.HydrostaticQuantities, TMavaPreferences::DefaultHydrostaticQuantities());
       }},
      {"quantity list of 14 is taken, filtered and completed",
       [](TOldFile& f) {
         // Exactly 14 entries, so the list is taken and then filtered. The codes 1, 2, 4, 300, 256
         // and -1 are not among the default ones and go. The code 9 occurs twice and its first
         // entry, hidden, wins. 256 would turn into 0 if the code were cut to a byte before the
         // check, and 0 would then come out shown.
         f.Quantities = {{25, false}, {1, true}, {300, true}, {256, true}, {-1, true}, {9, false}, {4, true},
                         {18, true},  {0, false}, {19, true}, {20, true},  {21, true}, {9, true}, {2, true}};
       },
       [](const TMavaPreferences& p) {
         // The first seven are the survivors in their stored order. The missing codes 5 to 8 and
         // 22 to 24 follow in default order with their default flags, which makes 14 again.
         const TMavaHydrostaticQuantities kept = {{25, false}, {9, false}, {18, true},  {0, false},  {19, true},
                                                  {20, true},  {21, true}, {5, true},   {6, true},   {7, true},
                                                  {8, true},   {22, false}, {23, false}, {24, false}};
         EXPECT_EQ(p.HydrostaticQuantities, kept);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOldFile f;
    f.Quantities.clear();
    // Every row starts from the full default list, so that its own change is the only unusual
    // thing in the file. This must come before Stored, which may put another list in its place.
    for (const auto& q : TMavaPreferences::DefaultHydrostaticQuantities()) f.Quantities.emplace_back(q.Code, q.Shown);
    c.Stored(f);
    TMavaPreferences p;
    ASSERT_TRUE(LoadBytes(p, Write(f)));
    c.Check(p);
  }
}

TEST_F(PreferencesTest, DamagedFileGivesTheDefaultsRecentFilesIncluded) {
  const TBytes whole = Write(TOldFile{});
  // The cuts leave just the version byte, a few early fields, half of the file, and all of it but
  // the last byte.
  for (std::size_t cut : {std::size_t(1), std::size_t(40), whole.size() / 2, whole.size() - 1}) {
    TRecordingOwner owner;
    owner.Recent = {"/kept.ovm"};
    TMavaPreferences p(&owner);
    p.MaxUndoMemory = 999;
    EXPECT_FALSE(LoadBytes(p, TBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)))) << cut;
    // Neither the 999 set before nor the 200 stored in the file. In the longest cut the 200 had
    // already been read, so a failed load must also undo what it took in before the error.
    EXPECT_EQ(p.MaxUndoMemory, 150) << cut;
    EXPECT_EQ(p.ViewportNormalFontHeight, 12) << cut;
    EXPECT_TRUE(owner.Recent.empty()) << cut;
  }
  // A huge recent-file count is refused before anything is allocated. The
  // count is the first byte where files with no and with one name differ.
  TMavaPreferences p;
  TOldFile f;
  f.Recent = {};
  TBytes data = Write(f);
  TOldFile g;
  g.Recent = {"x"};
  const TBytes one = Write(g);
  // The two files are the same up to the count, 0 in one and 1 in the other. Its low byte is
  // stored first, so the search stops at the start of the count and not inside it.
  std::size_t at = 0;
  while (at < data.size() && data[at] == one[at]) ++at;
  // All four bytes of the count must lie inside the data before they are overwritten.
  ASSERT_LT(at + 4, data.size());
  const std::int32_t count = 0x7FFFFFFF;
  std::memcpy(data.data() + at, &count, 4);
  EXPECT_FALSE(LoadBytes(p, data));
}

// Of the four names only those ending in .ovp count, in either case, and the last of them wins:
// a.ovp is set first and then replaced by C.OVP. The .txt and .pas names are passed over.
TEST_F(PreferencesTest, ScriptProjectsKeepTheLastOvpName) {
  TOldFile f;
  f.Scripts = {"/s/a.ovp", "/s/b.txt", "/s/C.OVP", "/s/d.pas"};
  TRecordingOwner owner;
  owner.ScriptHost = true;
  owner.ScriptProject = "/old.ovp";
  TMavaPreferences p(&owner);
  ASSERT_TRUE(LoadBytes(p, Write(f)));
  EXPECT_EQ(owner.ScriptProject, "/s/C.OVP");
  // The old name is emptied before the file's names are looked at, so a file without a script
  // project does not leave the previous one in place.
  EXPECT_EQ(owner.ScriptProjectsSet.front(), "");  // cleared first
}

TEST_F(PreferencesTest, RecentFilesWithoutAModelListAreWrittenBackAsRead) {
  TOldFile f;
  TRecordingOwner owner;
  owner.WithList = false;
  TMavaPreferences p(&owner);
  ASSERT_TRUE(LoadBytes(p, Write(f)));
  // With no list from the owner the names are kept in the preferences themselves. A load and save
  // without a model list would otherwise wipe the user's recent files.
  EXPECT_EQ(p.KeptRecentFiles, f.Recent);
  TRecordingOwner other;
  TMavaPreferences q(&other);
  ASSERT_TRUE(LoadBytes(q, Saved(p)));
  EXPECT_EQ(other.Recent, f.Recent);
}

// A refused file (empty, one byte above the version, a version and nothing
// else, cut short) leaves the defaults: no recent file or script project of
// before survives to be written back by the next save.
TEST_F(PreferencesTest, ARefusedFileLeavesTheDefaultsRecentFilesIncluded) {
  TOldFile Full;
  Full.Scripts = {"/scripts/run.ovp"};
  TBytes cut = Write(Full);
  cut.resize(cut.size() / 2);
  // Each row fails at another point: nothing to read at all, version 255 above the current 37, a
  // valid version with no fields, and an end in the middle of the fields.
  const std::pair<const char*, TBytes> Refused[] = {
      {"empty", {}}, {"one byte", {0xFF}}, {"only a version", {TMavaPreferences::CurrentVersion}}, {"cut", cut}};
  TMavaPreferences fresh;
  for (const auto& [Name, Data] : Refused) {
    // The recent files live either in the owner's list or in KeptRecentFiles, and a refused load
    // has to empty whichever is in use.
    for (const bool WithList : {true, false}) {
      SCOPED_TRACE(std::string(Name) + (WithList ? ", model list" : ", kept list"));
      TRecordingOwner owner;
      owner.WithList = WithList;
      owner.ScriptHost = true;
      TMavaPreferences p(&owner);
      // A good file first, so that there are recent files and a script project to lose. The two
      // assertions below make sure of that before the refused load.
      ASSERT_TRUE(LoadBytes(p, Write(Full)));
      ASSERT_FALSE((WithList ? owner.Recent : p.KeptRecentFiles).empty());
      ASSERT_FALSE(owner.ScriptProject.empty());
      owner.Events.clear();
      EXPECT_FALSE(LoadBytes(p, Data, true));
      EXPECT_TRUE(owner.Recent.empty());
      EXPECT_TRUE(p.KeptRecentFiles.empty());
      EXPECT_EQ(owner.ScriptProject, "");
      // The refused load was announced and emptied the model's list, so the owner is told even
      // though the load failed. Without a model list there is nothing to announce.
      EXPECT_EQ(owner.Events, WithList ? std::vector{TMavaPreferencesEvent::RecentFileListChanged}
                                       : std::vector<TMavaPreferencesEvent>{});
      // The fresh object has no owner and so no script host. Switching it off here lets the two
      // records be compared like with like.
      owner.ScriptHost = false;
      EXPECT_EQ(Saved(p), Saved(fresh));
    }
  }
}

// New, cleared and read objects hold one default for the quick-solution
// quantities, so that write, read, write is stable also for a file that
// stores none (before version 28) and a refused file keeps nothing.
// The report chapters: all ten kinds in ordinal order by default, six of
// them on; a user's order and choice survive the file; a stored list that
// repeats or lacks a kind, or names an unknown one, reads as the default.
TEST_F(PreferencesTest, ReportChapterListDefaultAndRoundTrip) {
  TMavaPreferences p;
  const TMavaLoadCaseReportChapters Default = p.LoadCaseReportChapters;
  ASSERT_EQ(Default.size(), 10u);
  for (std::size_t k = 0; k < Default.size(); ++k) {
    EXPECT_EQ(Default[k].Kind, k);
    EXPECT_EQ(Default[k].Enabled, k == 0 || k == 2 || k == 3 || k == 4 || k == 5 || k == 7) << k;
  }
  TMavaLoadCaseReportChapters Mine = Default;
  // After the reversal the entry at index i is of kind 9 - i. Kind 9 is then switched on and kind
  // 7 off, both against their defaults, so order and flags are tested together.
  std::reverse(Mine.begin(), Mine.end());
  Mine[0].Enabled = true;   // kind 9
  Mine[2].Enabled = false;  // kind 7
  p.LoadCaseReportChapters = Mine;
  p.QuickSolutionQuantities = (1u << 11) | 1u;
  TMavaPreferences q;
  ASSERT_TRUE(LoadBytes(q, Saved(p)));
  EXPECT_EQ(q.LoadCaseReportChapters, Mine);
  EXPECT_EQ(q.QuickSolutionQuantities, (1u << 11) | 1u);
  EXPECT_EQ(Saved(q), Saved(p));
  // Each list breaks the rule that all ten kinds occur exactly once: none, one, ten times kind 3,
  // and ten entries with the unknown 12 in place of kind 4. The last two have the right length, so
  // counting alone would not find them.
  const std::vector<TMavaLoadCaseReportChapters> Bad = {
      {}, {{0, true}}, TMavaLoadCaseReportChapters(10, {3, true}),
      [&] { auto l = Default; l[4].Kind = 12; return l; }()};
  for (const auto& List : Bad) {
    p.LoadCaseReportChapters = List;
    TMavaPreferences r;
    // Starts from the user's list, so that the default seen afterwards comes from the load and is
    // not simply what a new object holds.
    r.LoadCaseReportChapters = Mine;
    // A bad chapter list does not refuse the file; only the list itself is replaced.
    ASSERT_TRUE(LoadBytes(r, Saved(p)));
    EXPECT_EQ(r.LoadCaseReportChapters, Default) << List.size();
  }
  p.Clear();
  EXPECT_EQ(p.LoadCaseReportChapters, Default);
}

TEST_F(PreferencesTest, QuickSolutionQuantitiesHoldOneDefault) {
  const std::uint32_t Default = TMavaPreferences::DefaultQuickSolutionQuantities;
  TMavaPreferences p;
  EXPECT_EQ(p.QuickSolutionQuantities, Default);
  p.QuickSolutionQuantities = 6;
  p.Clear();
  EXPECT_EQ(p.QuickSolutionQuantities, Default);
  TOldFile f;
  // Version 27 is the last one without the field, which comes in with 28.
  f.v = 27;
  ASSERT_TRUE(LoadBytes(p, Write(f)));
  EXPECT_EQ(p.QuickSolutionQuantities, Default);
  const TBytes First = Saved(p);
  TMavaPreferences q;
  ASSERT_TRUE(LoadBytes(q, First));
  EXPECT_EQ(q.QuickSolutionQuantities, Default);
  EXPECT_EQ(Saved(q), First);
  q.QuickSolutionQuantities = 6;
  // A file with just the version byte is refused. The 6 set above must not survive it, or the next
  // save would write it out again.
  EXPECT_FALSE(LoadBytes(q, {TMavaPreferences::CurrentVersion}));
  EXPECT_EQ(q.QuickSolutionQuantities, Default);
}

TEST_F(PreferencesTest, AnnouncedLoadFiresTheRecentFileEventAndPlacesTheWindow) {
  TOldFile f;
  TRecordingOwner owner;
  TRecordingShell shell;
  TMavaPreferences p(&owner);
  p.Shell = &shell;
  // The same file is loaded twice. Without the announcement the values come in quietly; the second
  // load shows that the event and the placement depend on the flag alone.
  ASSERT_TRUE(LoadBytes(p, Write(f), false));
  EXPECT_TRUE(owner.Events.empty());
  EXPECT_TRUE(shell.Placed.empty());
  ASSERT_TRUE(LoadBytes(p, Write(f), true));
  EXPECT_EQ(owner.Events, std::vector{TMavaPreferencesEvent::RecentFileListChanged});
  ASSERT_EQ(shell.Placed.size(), 1u);
  EXPECT_EQ(shell.Placed[0], (TMavaWindowPlacement{1, 10, 20, 700, 900, 2}));
  // Other states place nothing.
  f.State = 5;
  shell.Placed.clear();
  ASSERT_TRUE(LoadBytes(p, Write(f), true));
  EXPECT_TRUE(shell.Placed.empty());
}

TEST_F(PreferencesTest, WindowPlacementWithoutAMainWindowIsTheScreen) {
  // SetScreenMetrics returns the metrics it replaces, which are put back at the end.
  const TScreenMetrics kept = SetScreenMetrics({1600, 900, 96});
  TMavaPreferences p;
  TRecordingShell shell;
  TMavaPreferences q;
  q.Shell = &shell;
  ASSERT_TRUE(LoadBytes(q, Saved(p), true));
  ASSERT_EQ(shell.Placed.size(), 1u);
  // The placement was written by an object without a shell, so the screen itself is stored: top
  // and left 0, height 900, width 1600. The members stand in the order monitor, top, left, height,
  // width, state.
  EXPECT_EQ(shell.Placed[0], (TMavaWindowPlacement{0, 0, 0, 900, 1600, 0}));
  SetScreenMetrics(kept);
}

// --- language, viewports, dialog -----------------------------------------------------------

TEST_F(PreferencesTest, SetLanguageLoadsTheTranslationAndAlwaysAnnouncesTheEnd) {
  TRecordingOwner owner;
  TRecordingViewport port;
  owner.Ports = {&port};
  TRecordingShell shell;
  TMavaPreferences p(&owner);
  p.Shell = &shell;
  p.SetLanguage("nl");
  EXPECT_EQ(shell.Languages, std::vector<std::string>{"nl@Orlavo"});
  EXPECT_EQ(port.LanguageChanges, 1);
  EXPECT_EQ(owner.Events, (std::vector{TMavaPreferencesEvent::BeforeUpdateLanguage,
                                        TMavaPreferencesEvent::AfterUpdateLanguage}));
  owner.Events.clear();
  shell.ThrowOnLanguage = true;
  // The exception reaches the caller, yet the closing event still goes out. An owner that prepares
  // something on BeforeUpdateLanguage can therefore rely on the matching AfterUpdateLanguage.
  EXPECT_THROW(p.SetLanguage("fr"), std::runtime_error);
  EXPECT_EQ(owner.Events.back(), TMavaPreferencesEvent::AfterUpdateLanguage);
}

TEST_F(PreferencesTest, ViewportsTakeColoursFontsPinningAndUnits) {
  TRecordingOwner owner;
  TRecordingViewport gl, flat;
  owner.Ports = {&gl};
  TMavaPreferences p(&owner);
  // Plain fields: setting these three changes nothing in a viewport by itself. They arrive
  // together with the colour when SetViewportColor applies the settings.
  p.AutoHideViewportButtons = false;
  p.WallpaperMode = WmSolid;
  p.ViewportSmallFontHeight = 7;
  p.SetViewportColor(0x123456);  // applies to every viewport of the model
  EXPECT_EQ(gl.Color, 0x123456);
  EXPECT_EQ(gl.Mode, WmSolid);
  // Pinned is the reverse of AutoHideViewportButtons: buttons that do not hide need a fixed panel.
  EXPECT_TRUE(gl.Pinned);
  EXPECT_EQ(gl.Small, 7);
  // Colour, mode, pinning and fonts are passed on within a single update.
  EXPECT_EQ(gl.Updates, 1);
  ASSERT_TRUE(gl.ToDisplay && gl.Decimals);
  EXPECT_EQ(gl.Decimals(), 3);  // no project units: three decimals
  p.ApplyToViewport(flat);
  EXPECT_EQ(flat.Color, 0x123456);
  EXPECT_TRUE(flat.Pinned);
  EXPECT_EQ(flat.Small, 0);  // the 2D viewport takes no fonts
  EXPECT_TRUE(flat.Decimals);
}

TEST_F(PreferencesTest, EditCopiesBackWhatTheDialogChangedAndSaves) {
  TRecordingOwner owner;
  TRecordingShell shell;
  TMavaPreferences p(&owner);
  p.Shell = &shell;
  p.SetLanguage("de");
  // The language set above has already called the shell and sent its events. Both logs are emptied
  // so that the checks below see only what Edit does.
  shell.Languages.clear();
  owner.Events.clear();
  shell.Dialog = [](TMavaPreferencesDialogData& D) {
    EXPECT_EQ(D.Language, "de");
    EXPECT_EQ(D.MaxUndoMemory, 150);
    D.MaxUndoMemory = 300;
    D.PointSize = 1;
    // The colours come as pairs of name and value, held by reference here so that the change lands
    // in the dialog data. They are found by name, so a renamed colour would silently stay
    // unchanged in this test.
    for (auto& [name, color] : D.Colors) {
      if (name == "MarkerColor") color = 0x0000AA;
      if (name == "ViewportColor") color = 0x00BB00;
    }
    D.Language = "DE";  // same language in other case: not reloaded
    D.QuickSolutionQuantities = 3;
    return true;
  };
  ASSERT_TRUE(p.Edit(false));
  EXPECT_EQ(p.MaxUndoMemory, 300);
  EXPECT_EQ(p.PointSize, 1);
  EXPECT_EQ(p.MarkerColor, 0x0000AA);
  EXPECT_EQ(p.GetViewportColor(), 0x00BB00);
  EXPECT_EQ(p.QuickSolutionQuantities, 3u);
  EXPECT_TRUE(shell.Languages.empty());
  EXPECT_EQ(owner.Redraws, 1);
  EXPECT_EQ(owner.Events.size(), 5u);
  // A second object reads the file from disk. The test never calls Save, so the 300 can only have
  // been written by Edit.
  TMavaPreferences saved;
  ASSERT_TRUE(saved.Load(false));
  EXPECT_EQ(saved.MaxUndoMemory, 300);

  // A cancelled dialog changes nothing.
  shell.Dialog = [](TMavaPreferencesDialogData& D) {
    D.MaxUndoMemory = 11;
    return false;
  };
  // The dialog changed its data to 11 and then returned false. Its data is a copy, taken over only
  // after true, so the 300 remains.
  EXPECT_FALSE(p.Edit(false));
  EXPECT_EQ(p.MaxUndoMemory, 300);
}

TEST_F(PreferencesTest, EditInSafeModeSavesOnlyOnYes) {
  TRecordingShell shell;
  TMavaPreferences p;
  p.Shell = &shell;
  shell.Dialog = [](TMavaPreferencesDialogData& D) {
    D.MaxUndoMemory = 444;
    return true;
  };
  // The answer has to be set before Edit runs, because the question is asked inside that call.
  Dialogs.Answer(mrNo);
  ASSERT_TRUE(p.Edit(true));
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Buttons, mbYesNo);
  EXPECT_EQ(Dialogs.Messages()[0].Kind, mtWarning);
  EXPECT_EQ(p.MaxUndoMemory, 444);  // used for this run
  // The home folder starts without a preferences file, so its absence proves that No kept Edit
  // from saving.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(p.Filename())));
  Dialogs.Answer(mrYes);
  ASSERT_TRUE(p.Edit(true));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(p.Filename())));
}

// --- folders ------------------------------------------------------------------------

TEST_F(PreferencesTest, FolderGettersNormaliseAndFallBack) {
  TMavaPreferences p;
  const std::string existing = Home.Dir.path().toStdString() + "/models";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(existing)));
  p.SetOpenDirectory(existing);
  p.SetExportDirectory(existing);
  // The getter adds the slash and also puts the result back into the stored value, so reading this
  // folder can change what the next save writes.
  EXPECT_EQ(p.OpenDirectory(), existing + "/");
  EXPECT_EQ(p.StoredOpenDirectory(), existing + "/");  // stored back
  EXPECT_EQ(p.ExportDirectory(), existing);              // not normalised
  EXPECT_EQ(p.StoredExportDirectory(), existing);
  // A folder that does not exist is not an error: the getter returns the program folder instead.
  p.SetSaveDirectory("/no/such/folder");
  EXPECT_EQ(p.SaveDirectory(), p.ApplicationDirectory());
  p.SetExportDirectory("/no/such/folder");
  EXPECT_EQ(p.ExportDirectory(), p.ApplicationDirectory());
}

TEST_F(PreferencesTest, UserFoldersLieInTheXdgLocationsAndAreCreated) {
  TMavaPreferences p;
  // The user folder lies in the data location, while the preferences file further down lies in the
  // configuration location. Asking for the folder also creates it.
  EXPECT_EQ(p.UserDirectory(), Home.Data + "/Orlavo/");
  EXPECT_TRUE(FolderExists(p.UserDirectory()));
  EXPECT_EQ(p.LogFolder(), Home.Data + "/Orlavo/Log/");
  EXPECT_TRUE(FolderExists(p.LogFolder()));
  EXPECT_EQ(p.UpdateFolder(), Home.Data + "/Orlavo/Updates/");
  EXPECT_EQ(p.LanguageDirectory(), p.ApplicationDirectory() + "Languages/");
  EXPECT_EQ(p.Filename(), Home.Config + "/Orlavo/" + ExtractFileName(ApplicationFileName()) + ".bd13");
  EXPECT_EQ(p.ApplicationDirectory().back(), '/');
  EXPECT_EQ(p.ApplicationDirectory().find('\\'), std::string::npos);
}

TEST_F(PreferencesTest, UserFolderFallsBackWhenItCannotBeMade) {
  const std::string program = "/opt/orlavo/bin";
  EXPECT_EQ(UserFolderIn("", program), program + "/");  // no data folder: beside the program
  // A data folder where "Orlavo" cannot be created: the data folder itself.
  const std::string file = Home.Dir.path().toStdString() + "/plainfile";
  // A plain file takes the place of the data folder. No folder can be made inside a file, so
  // creation fails whatever rights the user has.
  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_EQ(UserFolderIn(file, program), file + "/");
  EXPECT_EQ(UserSubfolder(file, "Log", false), file + "/");
}

TEST_F(PreferencesTest, TildeBackupNameNeedsAModelNameOfItsOwn) {
  TRecordingOwner owner;
  owner.FileName = "/ships/tug.ovm";
  TMavaPreferences p(&owner);
  // The model has a file name, but not one of its own, and then no backup name is given. Once it
  // is its own, the tilde goes directly behind the dot: tug.ovm becomes tug.~ovm.
  EXPECT_EQ(p.TildeBackupName(), "");
  owner.OwnName = true;
  EXPECT_EQ(p.TildeBackupName(), "/ships/tug.~ovm");
}

TEST(FileNames, ExtensionsAndNames) {
  // The dot belongs to a folder and not to the file name, so the extension is added and /a.b stays
  // whole.
  EXPECT_EQ(ChangeFileExtension("/a.b/c", ".x"), "/a.b/c.x");
  EXPECT_EQ(ChangeFileExtension("/a/c.ovm", ""), "/a/c");
  EXPECT_EQ(ChangeFileExtension("orlavo", ".bd13"), "orlavo.bd13");
  EXPECT_EQ(ExtractFileName("/usr/bin/orlavo"), "orlavo");
  // An empty path stays empty. With a slash added it would become the root folder.
  EXPECT_EQ(IncludeTrailingDelimiter(""), "");
  EXPECT_EQ(IncludeTrailingDelimiter("/a"), "/a/");
}

}  // namespace

// --- the report style sheet at the end of the file ----------------------------------

namespace {

// The relative sizes are a block of their own behind the sheet record, so a record can be made
// with or without them.
TBytes SheetRecord(const TMavaHTMLStyleSheet& Sheet, bool WithRelativeSizes) {
  TMavaFileBuffer b;
  Sheet.SaveBinary(b);
  if (WithRelativeSizes) Sheet.SaveRelativeSizes(b);
  return Bytes(b);
}

// The file of P with its style sheet record replaced by Tail.
TBytes WithSheetTail(const TMavaPreferences& P, const TBytes& Tail) {
  // Measures the sheet record by writing it separately and cuts that many bytes off the end. This
  // works only as long as the sheet with its relative sizes is the last thing SaveToBuffer writes;
  // a field added behind it would be cut in its place.
  TBytes file = Saved(P);
  const TBytes sheet = SheetRecord(*P.HTMLStyleSheet, true);
  file.resize(file.size() - sheet.size());
  file.insert(file.end(), Tail.begin(), Tail.end());
  return file;
}

// Lists the rules as CSS text in sheet order, so two sheets can be compared by content and a
// failure shows the differing rule.
std::vector<std::string> Rules(const TMavaHTMLStyleSheet& Sheet) {
  std::vector<std::string> r;
  for (int i = 0; i < Sheet.Count(); ++i) r.push_back(Sheet.Items(i)->CSSText());
  return r;
}

}  // namespace

TEST_F(PreferencesTest, FilesWrittenBeforeTheSheetWasStoredKeepTheBuiltInSheet) {
  TMavaPreferences p;
  p.PointSize = 7;
  // The empty built-in record that earlier versions of the program wrote.
  TMavaFileBuffer placeholder;
  // An empty name, the built-in mark 1 and a count of 0 styles.
  placeholder.AddInteger(0);
  placeholder.AddByte(1);
  placeholder.AddInteger(0);
  TMavaPreferences q;
  // Another sheet is loaded beforehand, so the Default found afterwards must come from the load.
  q.HTMLStyleSheet->LoadBuiltIn("Sakura");
  ASSERT_TRUE(LoadBytes(q, WithSheetTail(p, Bytes(placeholder))));
  EXPECT_EQ(q.PointSize, 7);
  EXPECT_EQ(q.HTMLStyleSheet->Name, "Default");
  EXPECT_EQ(Rules(*q.HTMLStyleSheet), Rules(TMavaHTMLStyleSheet("Default")));

  // A built-in record that names its sheet loads that sheet.
  TMavaFileBuffer named;
  named.AddInteger(6);
  named.AddData("Sakura", 6);
  named.AddByte(1);
  named.AddInteger(0);
  ASSERT_TRUE(LoadBytes(q, WithSheetTail(p, Bytes(named))));
  EXPECT_EQ(q.HTMLStyleSheet->Name, "Sakura");
  EXPECT_EQ(Rules(*q.HTMLStyleSheet), Rules(TMavaHTMLStyleSheet("Sakura")));

  // No record at all, or a damaged one: the rest of the file still counts.
  for (const TBytes& tail : {TBytes{}, TBytes{9, 0, 0, 0, 'x'}}) {
    // The second tail announces a name of 9 bytes and holds one. Damage in this last record costs
    // only the sheet, whereas damage in the fields before it refuses the whole file.
    TMavaPreferences r;
    ASSERT_TRUE(LoadBytes(r, WithSheetTail(p, tail)));
    EXPECT_EQ(r.PointSize, 7);
    EXPECT_EQ(r.HTMLStyleSheet->Name, "Default");
    EXPECT_EQ(r.HTMLStyleSheet->Count(), 24);
  }
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST_F(PreferencesTest, TheStyleSheetRoundTripsWithItsRelativeSizes) {
  TMavaPreferences p;
  p.QuickSolutionQuantities = 6;  // otherwise filled in by reading
  p.HTMLStyleSheet->LoadBuiltIn("Rounded Orange");
  p.HTMLStyleSheet->AddStyle("td", "font-size:85%;color:#102030;padding:2");
  p.HTMLStyleSheet->Sort();
  const TBytes first = Saved(p);
  TMavaPreferences q;
  ASSERT_TRUE(LoadBytes(q, first));
  EXPECT_EQ(q.HTMLStyleSheet->Name, "Rounded Orange");
  EXPECT_EQ(Rules(*q.HTMLStyleSheet), Rules(*p.HTMLStyleSheet));
  ASSERT_TRUE(q.HTMLStyleSheet->Find("td"));
  // The 85% of the rule becomes the factor 0.85. It travels in the block behind the record, and
  // the last part of this test shows what happens without that block.
  EXPECT_FLOAT_EQ(q.HTMLStyleSheet->Find("td")->RelativeSize, 0.85f);
  EXPECT_EQ(Saved(q), first);

  // A record without the relative sizes (as other writers store it) still reads.
  const TBytes plain = WithSheetTail(p, SheetRecord(*p.HTMLStyleSheet, false));
  TMavaPreferences r;
  ASSERT_TRUE(LoadBytes(r, plain));
  ASSERT_EQ(r.HTMLStyleSheet->Count(), p.HTMLStyleSheet->Count());
  // Without the block the factor falls back to 1, while the font colour, which is part of the
  // record itself, is still read.
  EXPECT_FLOAT_EQ(r.HTMLStyleSheet->Find("td")->RelativeSize, 1.0f);
  EXPECT_EQ(r.HTMLStyleSheet->Find("td")->FontColor, MakeColor(0x10, 0x20, 0x30));
}
