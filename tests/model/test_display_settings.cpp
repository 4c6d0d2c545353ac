// Display settings: the section at every gate, its repairs and the setters'
// effects on the model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaDisplaySettings.h"
#include "support/RecordingDialogs.h"

namespace {

// Logs the calls in the order they arrive, so a test checks the sequence of effects as well as
// their presence. The two questions are not logged; they answer from Markers and SelectedFaces,
// both false unless a test sets them.
struct TRecordingOwner : IMavaDisplayOwner {
  std::vector<std::string> Calls;
  bool Markers = false;
  bool SelectedFaces = false;
  void MarkModified() override { Calls.push_back("modified"); }
  void Redraw() override { Calls.push_back("redraw"); }
  void RefreshViews() override { Calls.push_back("refresh"); }
  void RepaintViewports() override { Calls.push_back("repaint"); }
  void ZoomExtentsAll() override { Calls.push_back("zoom"); }
  void DeselectControlEdgesAndPoints() override { Calls.push_back("deselect net"); }
  void DeselectControlFaces() override { Calls.push_back("deselect faces"); }
  void DeselectMarkers() override { Calls.push_back("deselect markers"); }
  void InvalidateDesignHydrostatics() override { Calls.push_back("hydrostatics"); }
  bool HasMarkers() const override { return Markers; }
  bool HasSelectedControlFaces() const override { return SelectedFaces; }
  void ChangeCursorIncrement() override { Calls.push_back("cursor"); }
  void UpdateGeometryInfo() override { Calls.push_back("geometry info"); }
};

// The model reads files below version 147 in single precision.
void PrepareBuffer(TMavaFileBuffer& B, int Version) {
  B.Version = static_cast<std::uint16_t>(Version);
  // The section is used here without the model around it, so the test has to set the float size
  // itself: 4 bytes at version 146, 8 bytes at 147.
  B.SinglePrecision = Version < 147;
}

// Every field off its default, so that a field the reader skips shows.
void SetAllOffDefault(TMavaDisplay& D) {
  D.SetShowControlNet(false);
  // Interior edges, sectional areas and leak points only are off by default, so for these three
  // the value off the default is true.
  D.SetShowInteriorEdges(true);
  D.SetShowStations(false);
  D.SetShowButtocks(false);
  D.SetShowWaterlines(false);
  D.SetShowDiagonals(false);
  D.SetModelView(TMavaModelView::MvBoth);
  D.SetShowNormals(false);
  D.SetShowGrid(false);
  D.SetShowMarkers(false);
  D.SetShowMarkerPoints(false);
  D.SetShowControlCurves(false);
  D.SetShowCurvature(false);
  D.SetShowHydrostaticData(false);
  D.ShowHydrostDisplacement = false;
  D.ShowHydrostPrismCoeff = false;
  D.ShowHydrostLateralArea = false;
  D.ShowHydrostSectionalAreas = true;
  D.ShowHydrostMetacentricHeight = false;
  D.ShowHydrostLCF = false;
  D.SetShowFlowlines(false);
  D.SetShowCriticalPoints(false);
  D.SetShowLeakPointsOnly(true);
  D.SetShowDXFBackground(false);
  D.SetShowBackgroundImages(false);
  D.SetCurvatureScale(2.5);
  D.SetCursorIncrement(0.25);
  D.SetShowFrameNumbers(false);
  D.SetShowWeightEstimate(false);
}

std::vector<std::uint8_t> Bytes(const TMavaFileBuffer& B) {
  return {B.GetBytes(), B.GetBytes() + B.Size()};
}

}  // namespace

// Section size per version, counted from the field table (floats are 4
// bytes below version 147), and save-read-save giving the same bytes.
TEST(DisplaySettings, RecordAtEveryGate) {
  struct Case {
    int Version;
    std::int64_t Size;
  };
  // Version 1 stores 18 bytes: 4 of model view, ten flags and a 4-byte curvature scale. Version 12
  // adds a flag (19) and 16 the cursor increment as a 4-byte float (23). At 147 no field is added,
  // but both floats grow to 8 bytes, so 34 becomes 42.
  const Case cases[] = {{1, 18},   {11, 18},  {12, 19},  {15, 19},  {16, 23},  {17, 29},  {20, 30},
                        {22, 31},  {25, 33},  {145, 33}, {146, 34}, {147, 42}, {183, 42}, {184, 43},
                        {198, 44}, {206, 45}, {335, 45}, {336, 46}, {384, 46}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Version);
    TMavaDisplay d;
    SetAllOffDefault(d);
    TMavaFileBuffer b;
    PrepareBuffer(b, c.Version);
    d.SaveBinary(b);
    EXPECT_EQ(b.Size(), c.Size);

    // Starts from the defaults, which differ from every value saved, so a stored field the reader
    // misses changes the second save.
    TMavaDisplay r;
    b.Rewind();
    r.LoadBinary(b);
    EXPECT_FALSE(b.ReadError);
    // The reader must take exactly what the writer wrote; a byte more or less would shift whatever
    // follows the section in a model file.
    EXPECT_EQ(b.Position(), b.Size());
    TMavaFileBuffer again;
    PrepareBuffer(again, c.Version);
    r.SaveBinary(again);
    // Comparing bytes and not fields limits the check to what this version stores; later fields
    // rightly come back as defaults.
    EXPECT_EQ(Bytes(again), Bytes(b));
  }
}

TEST(DisplaySettings, OldFileKeepsDefaultsAndFiresNoCursorEvent) {
  TMavaDisplay d;
  SetAllOffDefault(d);
  TMavaFileBuffer b;
  PrepareBuffer(b, 11);
  d.SaveBinary(b);

  TRecordingOwner owner;
  TMavaDisplay r(&owner);
  // Drops anything logged during construction, so that only the events of the read remain.
  owner.Calls.clear();
  b.Rewind();
  r.LoadBinary(b);
  // Only Clear's event: the reader of a version-11 file fires none itself.
  EXPECT_EQ(owner.Calls, std::vector<std::string>{"cursor"});
  EXPECT_EQ(r.ModelView(), TMavaModelView::MvBoth);
  EXPECT_FALSE(r.ShowControlNet());
  EXPECT_TRUE(r.ShowInteriorEdges());
  EXPECT_FALSE(r.ShowCurvature());
  EXPECT_DOUBLE_EQ(r.CurvatureScale(), 2.5);
  // Not in the file: defaults.
  EXPECT_TRUE(r.ShowControlCurves());
  EXPECT_DOUBLE_EQ(r.CursorIncrement(), 0.1);
  EXPECT_TRUE(r.ShowHydrostaticData());
  EXPECT_TRUE(r.ShowFlowlines());
  EXPECT_FALSE(r.ShowLeakPointsOnly());
  EXPECT_TRUE(r.ShowWeightEstimate());
  EXPECT_FALSE(r.ShowHydrostSectionalAreas);
}

TEST(DisplaySettings, CursorIncrementRepairs) {
  TRecordingOwner owner;
  TMavaDisplay d(&owner);
  // Stored 0 reads as 0.1, and a file holding the increment fires the event.
  TMavaFileBuffer b;
  PrepareBuffer(b, 384);
  d.SaveBinary(b);
  const double zero = 0.0;
  // The increment starts at byte 23, after the 4-byte model view, ten flags, the 8-byte curvature
  // scale and one more flag. A field inserted before it moves this offset.
  std::memcpy(b.GetBytes() + 4 + 10 + 8 + 1, &zero, 8);
  b.Rewind();
  owner.Calls.clear();
  d.LoadBinary(b);
  EXPECT_DOUBLE_EQ(d.CursorIncrement(), 0.1);
  // The first event comes from the clearing that starts each read, the second from the stored
  // increment. Reading does not report the model as modified.
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"cursor", "cursor"}));

  owner.Calls.clear();
  // The setter repairs differently from the reader: it raises zero to the smallest increment,
  // 1e-5, where a stored 0 becomes 0.1.
  d.SetCursorIncrement(0.0);
  EXPECT_DOUBLE_EQ(d.CursorIncrement(), 1e-5);
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"modified", "cursor"}));
  owner.Calls.clear();
  d.SetCursorIncrement(-3.0);  // also 1e-5: nothing changes
  EXPECT_TRUE(owner.Calls.empty());
}

TEST(DisplaySettings, DamagedSectionIsAReadError) {
  TDialogRecorder rec;
  TMavaDisplay d;
  TMavaFileBuffer b;
  PrepareBuffer(b, 384);
  d.SaveBinary(b);
  // Leaves 45 of the 46 bytes, so only the last field is cut off and the error has to be noticed
  // at the very end.
  b.SetSize(b.Size() - 1);  // truncated
  b.Rewind();
  d.LoadBinary(b);
  EXPECT_TRUE(b.ReadError);

  // A model view no enumeration value stands for.
  TMavaFileBuffer c;
  PrepareBuffer(c, 384);
  d.SaveBinary(c);
  // Overwrites the low byte of the 4-byte model view. The read must report the error and still
  // leave a valid view, MvPort, in the object.
  c.GetBytes()[0] = 7;
  c.Rewind();
  d.LoadBinary(c);
  EXPECT_TRUE(c.ReadError);
  EXPECT_EQ(d.ModelView(), TMavaModelView::MvPort);
  // Only the low byte counts: 0x100 is MvPort.
  TMavaFileBuffer e;
  PrepareBuffer(e, 384);
  d.SaveBinary(e);
  // The view saved here is MvPort, left by the failed read above, so its low byte is 0 and setting
  // the second byte makes the stored value 0x100.
  e.GetBytes()[1] = 1;
  e.Rewind();
  d.LoadBinary(e);
  EXPECT_FALSE(e.ReadError);
}

TEST(DisplaySettings, SettersMarkModifiedAndDeselectWhatTurnsInvisible) {
  TRecordingOwner owner;
  TMavaDisplay d(&owner);
  owner.Calls.clear();

  d.SetShowControlNet(true);  // unchanged: nothing
  EXPECT_TRUE(owner.Calls.empty());
  d.SetShowControlNet(false);
  // The order is part of the expectation: the net is deselected before the change is reported and
  // the views are refreshed. The steps below build on each other, since d is not reset between
  // them.
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"deselect net", "modified", "refresh"}));

  owner.Calls.clear();
  d.SetShowInteriorEdges(true);  // switched on: nothing to deselect
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"modified", "redraw"}));

  owner.Calls.clear();
  d.SetShowMarkers(false);  // no markers: no refresh, still deselect
  // Deselecting does not depend on HasMarkers, only the refresh does. Here the deselection comes
  // after the modified mark, unlike for the control net.
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"modified", "deselect markers"}));

  owner.Calls.clear();
  d.SetShowNormals(false);  // no selected faces: no redraw
  EXPECT_EQ(owner.Calls, std::vector<std::string>{"modified"});

  owner.Calls.clear();
  // Relies on the control net having been hidden at the start of this test; with the net shown,
  // the expected calls would differ.
  d.SetShowLeakPointsOnly(true);  // control net hidden: no redraw
  EXPECT_EQ(owner.Calls, std::vector<std::string>{"modified"});

  owner.Calls.clear();
  d.SetShowHydrostaticData(false);
  // The hydrostatics are invalidated before the redraw, so the redraw does not come while they
  // still count as valid.
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"hydrostatics", "modified", "redraw"}));

  owner.Calls.clear();
  d.ShowHydrostLCF = false;  // overlay items are plain fields
  EXPECT_TRUE(owner.Calls.empty());

  owner.Calls.clear();
  d.SetModelView(TMavaModelView::MvBoth);
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"modified", "zoom"}));
}

TEST(DisplaySettings, CurvatureScaleIgnoresTinyChanges) {
  TRecordingOwner owner;
  TMavaDisplay d(&owner);
  owner.Calls.clear();
  // A change of 0.000005 is dropped entirely: the old value stays and the owner hears nothing, so
  // the model is not marked modified.
  d.SetCurvatureScale(1.0 + 0.5e-5);
  EXPECT_DOUBLE_EQ(d.CurvatureScale(), 1.0);
  EXPECT_TRUE(owner.Calls.empty());

  d.IncreaseCurvatureScale();
  EXPECT_DOUBLE_EQ(d.CurvatureScale(), 1.1);
  EXPECT_EQ(owner.Calls, (std::vector<std::string>{"modified", "repaint", "geometry info"}));
  d.DecreaseCurvatureScale();
  // One step down undoes one step up, from 1.1 back to 1.0, but only up to floating-point
  // rounding, hence the tolerance.
  EXPECT_NEAR(d.CurvatureScale(), 1.0, 1e-12);
}
