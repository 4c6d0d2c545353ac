// The hull panel's decisions with a fake viewport, window and model: the
// window's place in the model file, captions, the axis values, extents and
// the mouse, with and without a model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/MavaFileBuffer.h"
#include "support/RecordingDialogs.h"
#include "drawing/MavaHullPanelLogic.h"

namespace {

class TFakeViewport : public IMavaHullPanelViewport {
public:
  TMavaView View = VPerspective;
  std::uint32_t Options = 0;
  // Depth counts open update brackets and MaxDepth keeps the deepest level reached. Depth back at
  // 0 means every BeginUpdate had its EndUpdate; a MaxDepth of 1 means an update did happen and
  // was not nested.
  int Depth = 0, MaxDepth = 0;
  std::int32_t Stored = 0;  // the settings record: one integer
  T3DCoordinate UnderCursor{0, 0, 0};
  TMavaView GetView() const override { return View; }
  // The ray runs parallel to Z through the mouse position, so a test can recognise its ends: a
  // click at (7, 8) gives (7, 8, 10) and (7, 8, -10).
  void PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const override {
    Near = {double(X), double(Y), 10};
    Far = {double(X), double(Y), -10};
  }
  T3DCoordinate PointUnderCursor(std::int32_t, std::int32_t) override { return UnderCursor; }
  void SetButtonOptions(std::uint32_t O) override { Options = O; }
  void BeginUpdate() override { MaxDepth = std::max(MaxDepth, ++Depth); }
  void EndUpdate() override { --Depth; }
  void SaveSettings(TMavaFileBuffer& B) const override { B.AddInteger(Stored); }
  void LoadSettings(TMavaFileBuffer& B) override { B.LoadInteger(Stored); }
};

class TFakeWindow : public IMavaHullPanelWindow {
public:
  std::string Title;
  int CaptionSets = 0;
  std::int32_t State = HpWindowNormal;
  // Left, top, width and height. In the 800 x 600 container below, this box is 0.125 from the
  // left, 1/12 from the top, and half the width and height.
  THullPanelBounds Box{100, 50, 400, 300};
  std::int32_t CW = 800, CH = 600;
  bool Active = false;
  std::string Caption() const override { return Title; }
  // Each call counts, even one with the same text, so that a needless caption update shows up in
  // CaptionSets.
  void SetCaption(const std::string& C) override { Title = C, ++CaptionSets; }
  std::int32_t WindowState() const override { return State; }
  void SetWindowState(std::int32_t S) override { State = S; }
  THullPanelBounds Bounds() const override { return Box; }
  void SetBounds(const THullPanelBounds& B) override { Box = B; }
  std::int32_t ContainerWidth() const override { return CW; }
  std::int32_t ContainerHeight() const override { return CH; }
  bool IsActive() const override { return Active; }
  void Activate() override { Active = true; }
};

// Model that logs the commands it receives, in order. The plain queries (extents, display point,
// draught, planes, title) are not logged, so tests can compare the whole of Calls with an exact
// list.
class TFakeModel : public IMavaHullPanelModel {
public:
  std::vector<std::string> Calls;
  // The answer ViewportMouseDown gives: true means the model took the click, and the logic then
  // bars panning and zooming until the button is released.
  bool UsesClicks = false;
  double Draft = 2.0;
  std::vector<double> Stations, Buttocks, Waterlines;
  bool BothSides = false;
  T3DCoordinate FlowP1, FlowP2;

  // The Y range 0.5 to 3 lies wholly on one side of the centreline, so an extent mirrored by the
  // logic (-3 to 3) cannot be mistaken for the model's own. The view is ignored.
  void Extents(TMavaView, T3DCoordinate& Min, T3DCoordinate& Max) override {
    Min = {0, 0.5, -1};
    Max = {20, 3, 4};
  }
  // Shifts X by one and flips Y, so a converted point differs visibly from its input: (1, 2, 3)
  // becomes (2, -2, 3).
  T3DCoordinate PointToDisplay(const T3DCoordinate& P) override { return {P.X + 1, -P.Y, P.Z}; }
  void Draw(IMavaHullPanelViewport&) override { Calls.push_back("Draw"); }
  bool ViewportMouseDown(IMavaHullPanelViewport&, THullPanelButton, std::int32_t, std::int32_t, std::int32_t) override {
    Calls.push_back("MouseDown");
    return UsesClicks;
  }
  void ViewportMouseMove(IMavaHullPanelViewport&, std::int32_t, std::int32_t, std::int32_t) override {
    Calls.push_back("MouseMove");
  }
  void ViewportMouseUp(IMavaHullPanelViewport&, THullPanelButton, std::int32_t, std::int32_t, std::int32_t) override {
    Calls.push_back("MouseUp");
  }
  void ViewportKeyDown(IMavaHullPanelViewport&, std::int32_t, std::int32_t) override { Calls.push_back("KeyDown"); }
  void SelectInWindow(IMavaHullPanelViewport&, const TMavaIntPoint&, const TMavaIntPoint&) override {
    Calls.push_back("Select");
  }
  void PrintViewport(IMavaHullPanelViewport&, const std::string& Title) override { Calls.push_back("Print " + Title); }
  void ExportImage(IMavaHullPanelViewport&) override { Calls.push_back("Export"); }
  void AddFlowline(const T3DCoordinate& P1, const T3DCoordinate& P2) override {
    Calls.push_back("Flowline");
    FlowP1 = P1, FlowP2 = P2;
  }
  double DesignDraft() const override { return Draft; }
  // The lists hold plane constants, whose sign is opposite to the position on the axis: a station
  // stored as -10 is expected at X = 10.
  std::vector<double> PlaneDs(THullPanelPlanes K) const override {
    return K == HpStations ? Stations : (K == HpButtocks ? Buttocks : Waterlines);
  }
  bool ShowsBothSides() const override { return BothSides; }
  void SetupViewport(IMavaHullPanelViewport&) override { Calls.push_back("Setup"); }
  void RemoveViewport(IMavaHullPanelViewport&) override { Calls.push_back("Remove"); }
  std::string ApplicationTitle() const override { return "Orlavo"; }
};

// A fully connected panel. Logic only gets pointers to the other members; being declared last, it
// is destroyed first, while they still exist. The viewport is attached after the window and model,
// so that attaching it can set the caption and call the model's setup at once.
struct TPanel {
  TFakeViewport Viewport;
  TFakeWindow Window;
  TFakeModel Model;
  THullPanelLogic Logic;
  TPanel() {
    Logic.SetWindow(&Window);
    Logic.SetModel(&Model);
    Logic.SetViewport(&Viewport);
  }
};

}  // namespace

TEST(HullPanel, AttachingAViewport) {
  TPanel P;
  EXPECT_EQ(P.Viewport.Depth, 0);
  EXPECT_EQ(P.Viewport.MaxDepth, 1);
  // Every button but the three curvature ones (bits 17..19 of 26 options).
  EXPECT_EQ(P.Viewport.Options, 0x03FFFFFFu & ~0x000E0000u);
  EXPECT_EQ(P.Model.Calls, std::vector<std::string>{"Setup"});
  EXPECT_EQ(P.Window.Title, "Perspective");
  // The same viewport again, or the same model: nothing happens.
  P.Logic.SetViewport(&P.Viewport);
  P.Logic.SetModel(&P.Model);
  EXPECT_EQ(P.Model.Calls.size(), 1u);
  EXPECT_EQ(P.Viewport.MaxDepth, 1);
  // Another model: the viewport leaves the previous model's list.
  TFakeModel Other;
  P.Logic.SetModel(&Other);
  EXPECT_EQ(P.Model.Calls.back(), "Remove");
  EXPECT_EQ(P.Logic.GetModel(), &Other);
}

TEST(HullPanel, CaptionsPerView) {
  TPanel P;
  const std::pair<TMavaView, const char*> Names[] = {
      {VPerspective, "Perspective"},
      {VLeft, "Profile (left view)"},
      {VRight, "Profile (right view)"},
      {VFront, "Body plan (front view)"},
      {VAft, "Body plan (aft view)"},
      {VTop, "Plan (top view)"},
      {VBottom, "Plan (bottom view)"}};
  for (auto [View, Name] : Names) {
    P.Viewport.View = View;
    // The fake viewport does not announce a changed View, so the logic has to be told before it
    // updates the caption.
    P.Logic.ChangeViewType();
    EXPECT_EQ(P.Window.Title, Name);
  }
  const int Sets = P.Window.CaptionSets;
  P.Logic.UpdateCaption();
  EXPECT_EQ(P.Window.CaptionSets, Sets);  // unchanged caption: not set again
  // With no viewport attached there is no view to name, and the result is an empty string.
  THullPanelLogic Bare;
  EXPECT_EQ(Bare.ViewName(), "");
}

TEST(HullPanel, WindowPlaceRoundTrip) {
  TPanel P;
  P.Viewport.Stored = 4711;
  TMavaFileBuffer B;
  B.Version = 384;
  P.Logic.SaveViewSettings(B);
  // Fractions of the container, then the viewport's own record.
  EXPECT_EQ(B.Size(), 4 + 4 * 8 + 4);
  // Wipe everything the record should restore, so that the values checked below can only come from
  // the buffer.
  P.Window.Box = {};
  P.Window.State = HpWindowMaximized;
  P.Viewport.Stored = 0;
  B.Rewind();
  P.Logic.LoadViewSettings(B);
  EXPECT_FALSE(B.ReadError);
  EXPECT_EQ(P.Window.Box, (THullPanelBounds{100, 50, 400, 300}));
  EXPECT_EQ(P.Window.State, HpWindowNormal);
  EXPECT_EQ(P.Viewport.Stored, 4711);
  // The same fractions in a container twice as large.
  P.Window.CW = 1600;
  P.Window.CH = 1200;
  B.Rewind();
  P.Logic.LoadViewSettings(B);
  EXPECT_EQ(P.Window.Box, (THullPanelBounds{200, 100, 800, 600}));
  // A record cut short places nothing (its zeros would maximise the window).
  TMavaFileBuffer Short;
  Short.ShowReadError = false;
  Short.Version = 384;
  // Dropping 6 of the 40 bytes removes the viewport's 4-byte record and the last 2 bytes of the
  // window's place, so the place itself cannot be read completely.
  Short.AddData(B.GetBytes(), B.Size() - 6);
  Short.Rewind();
  P.Window.State = HpWindowNormal;
  P.Window.Box = {1, 2, 3, 4};
  P.Logic.LoadViewSettings(Short);
  EXPECT_TRUE(Short.ReadError);
  EXPECT_EQ(P.Window.Box, (THullPanelBounds{1, 2, 3, 4}));
  EXPECT_EQ(P.Window.State, HpWindowNormal);
  // Without a window nothing is read or written.
  THullPanelLogic Bare;
  TMavaFileBuffer E;
  Bare.SaveViewSettings(E);
  EXPECT_EQ(E.Size(), 0);
}

TEST(HullPanel, StoredPlacesThatDoNotFit) {
  const double NaN = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
  struct TCase {
    const char* What;
    // In the rows below the order is state, top, left, height, width, with the last four as
    // fractions of the container. The expected Bounds are in pixels and ordered left, top, width,
    // height: a top of 0.25 and a left of 0.125 in 800 x 600 give {100, 150, ...}.
    THullPanelStoredPlace Place;
    std::int32_t State;
    THullPanelBounds Bounds;
  };
  // Expected where a place is unusable: the window is maximised and its box covers the container.
  // A box that is merely too large is cut to the same size but stays normal, and one lying off to
  // the left (-0.8 x 800 = -640) is moved to 0 with its size kept.
  const THullPanelBounds Whole{0, 0, 800, 600};
  const TCase Cases[] = {
      {"inside", {0, 0.25, 0.125, 0.5, 0.5}, HpWindowNormal, {100, 150, 400, 300}},
      {"maximised kept", {2, 0.25, 0.125, 0.5, 0.5}, HpWindowMaximized, {100, 150, 400, 300}},
      {"minimised kept", {1, 0.25, 0.125, 0.5, 0.5}, HpWindowMinimized, {100, 150, 400, 300}},
      {"unknown state", {7, 0.25, 0.125, 0.5, 0.5}, HpWindowNormal, {100, 150, 400, 300}},
      // 0.29 x 800 is a hair below 232 in binary: the pixel must not be lost.
      {"fraction a hair below the pixel", {0, 0.0, 0.29, 0.5, 0.5}, HpWindowNormal, {232, 0, 400, 300}},
      {"right of the area", {0, 0.1, 1.5, 0.5, 0.5}, HpWindowMaximized, Whole},
      {"below the area", {0, 1.0, 0.0, 0.5, 0.5}, HpWindowMaximized, Whole},
      {"left of the area: moved in", {0, 0.1, -0.8, 0.5, 0.5}, HpWindowNormal, {0, 60, 400, 300}},
      {"no width", {0, 0.1, 0.1, 0.5, 0.0}, HpWindowMaximized, Whole},
      {"too large", {0, 0.0, 0.0, 3.0, 3.0}, HpWindowNormal, {0, 0, 800, 600}},
      {"NaN", {0, NaN, 0.1, 0.5, 0.5}, HpWindowMaximized, Whole},
      {"infinite", {0, 0.1, 0.1, Inf, 0.5}, HpWindowMaximized, Whole},
      {"huge", {0, 0.1, 0.1, 1e300, 0.5}, HpWindowMaximized, Whole},
  };
  for (const TCase& C : Cases) {
    std::int32_t State = -1;
    THullPanelBounds B;
    RestoreWindowPlace(C.Place, 800, 600, State, B);
    EXPECT_EQ(State, C.State) << C.What;
    EXPECT_EQ(B, C.Bounds) << C.What;
  }
}

TEST(HullPanel, AxisValues) {
  TPanel P;
  P.Model.Stations = {-10, -2, -2.000001, 3};
  P.Model.Buttocks = {-1, -2.5};
  P.Model.Waterlines = {-0.5};
  std::vector<double> X, Y, Z;
  P.Logic.XAxisValues(X);
  // Negated and sorted, the stations become -3, 2 (merged with 2.000001) and 10.
  EXPECT_EQ(X.size(), 3u);  // two near-equal stations count once
  EXPECT_DOUBLE_EQ(X.front(), -3);
  EXPECT_DOUBLE_EQ(X.back(), 10);
  P.Logic.ZAxisValues(Z);
  EXPECT_EQ(Z, std::vector<double>{0.5});
  // One side shown: only the buttocks themselves, except in the front view,
  // which shows both sides of the hull.
  P.Viewport.View = VLeft;
  P.Logic.YAxisValues(Y);
  EXPECT_EQ(Y, (std::vector<double>{1, 2.5}));
  P.Viewport.View = VFront;
  P.Logic.YAxisValues(Y);
  EXPECT_EQ(Y, (std::vector<double>{-2.5, -1, 1, 2.5}));
  P.Viewport.View = VAft;
  P.Logic.YAxisValues(Y);
  // Y still held four values from the front view, so this also shows that each call replaces the
  // old contents instead of adding to them.
  EXPECT_EQ(Y, (std::vector<double>{1, 2.5}));
  P.Model.BothSides = true;
  P.Logic.YAxisValues(Y);
  EXPECT_EQ(Y, (std::vector<double>{-2.5, -1, 1, 2.5}));
}

TEST(HullPanel, ExtentsCursorAndRequests) {
  TPanel P;
  T3DCoordinate Min{9, 9, 9}, Max{9, 9, 9};
  P.Viewport.View = VLeft;
  P.Logic.RequestExtents(Min, Max);
  EXPECT_EQ(Min.Y, 0.5);
  // A body plan fits both sides of the hull.
  for (TMavaView V : {VFront, VAft}) {
    P.Viewport.View = V;
    P.Logic.RequestExtents(Min, Max);
    // Mirrored from the model's largest Y of 3; its own minimum of 0.5 would leave the other half
    // of the hull outside the view.
    EXPECT_EQ(Min.Y, -3.0);
    EXPECT_EQ(Max.Y, 3.0);
  }
  T3DCoordinate C{1, 2, 3};
  P.Logic.RequestCursorCoordinates(C);
  EXPECT_EQ(C.X, 2.0);
  EXPECT_EQ(C.Y, -2.0);
  P.Viewport.View = VTop;
  // ChangeViewType was not called after the switch to VTop, so the title expected below shows that
  // Print takes the view name from the viewport itself and not from the window's caption.
  P.Logic.Print();
  P.Logic.SaveImage();
  P.Logic.SelectWindow({1, 2}, {3, 4});
  P.Logic.Redraw();
  P.Logic.KeyDown(37, 0);
  EXPECT_EQ(P.Model.Calls, (std::vector<std::string>{"Setup", "Print Orlavo - Plan (top view)", "Export", "Select", "Draw",
                                                     "KeyDown"}));
}

TEST(HullPanel, MouseAndFlowlines) {
  TDialogRecorder Dialogs;
  TPanel P;
  P.Model.UsesClicks = true;
  // The model takes this click, which turns panning off; the next one it declines, which turns
  // panning on again.
  P.Logic.MouseDown(HbLeft, HpLeft, 5, 6);
  EXPECT_FALSE(P.Logic.AllowPanZoom);
  P.Model.UsesClicks = false;
  P.Logic.MouseDown(HbLeft, HpLeft, 5, 6);
  EXPECT_TRUE(P.Logic.AllowPanZoom);
  P.Model.UsesClicks = true;
  P.Logic.MouseDown(HbLeft, HpLeft, 5, 6);
  // Releasing the button gives panning back even though the model took the click.
  P.Logic.MouseUp(HbLeft, 0, 5, 6);
  EXPECT_TRUE(P.Logic.AllowPanZoom);
  // Alt: a flowline from the pick ray, only below the design draught.
  P.Model.Calls.clear();
  P.Viewport.UnderCursor = {3, 1, 2.0};  // at the draught: refused
  P.Logic.MouseDown(HbLeft, HpLeft | HpAlt, 7, 8);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "Please select a point below the waterline");
  // UsesClicks is still true here, yet the log stays empty: a click with Alt is not passed on to
  // the model as an ordinary mouse press.
  EXPECT_TRUE(P.Model.Calls.empty());
  P.Viewport.UnderCursor = {3, 1, 1.5};
  P.Logic.MouseDown(HbLeft, HpLeft | HpAlt, 7, 8);
  EXPECT_EQ(P.Model.Calls, std::vector<std::string>{"Flowline"});
  // The flowline gets the two ends of the pick ray, X = 7 from the near end and Z = -10 from the
  // far one. The point under the cursor only decides whether the click is accepted: its Z of 1.5
  // is below the draught of 2.
  EXPECT_EQ(P.Model.FlowP1.X, 7.0);
  EXPECT_EQ(P.Model.FlowP2.Z, -10.0);
  EXPECT_EQ(Dialogs.Count(), 1u);
  // The panel taking the focus brings its window to the front.
  P.Logic.FocusGained();
  EXPECT_TRUE(P.Window.Active);
}

// Every request must cope with a missing model by leaving the caller's values as they were and
// showing no message, even for a click with Alt.
TEST(HullPanel, WithoutAModelNothingChanges) {
  TDialogRecorder Dialogs;
  TFakeViewport Viewport;
  TFakeWindow Window;
  THullPanelLogic Logic;
  Logic.SetWindow(&Window);
  Logic.SetViewport(&Viewport);
  T3DCoordinate Min{1, 2, 3}, Max{4, 5, 6}, C{7, 8, 9};
  Logic.RequestExtents(Min, Max);
  Logic.RequestCursorCoordinates(C);
  EXPECT_EQ(Min.Y, 2.0);
  EXPECT_EQ(Max.Z, 6.0);
  EXPECT_EQ(C.X, 7.0);
  Logic.MouseDown(HbLeft, HpAlt, 1, 1);
  Logic.MouseDown(HbLeft, 0, 1, 1);
  Logic.MouseUp(HbLeft, 0, 1, 1);
  Logic.MouseMove(0, 1, 1);
  Logic.KeyDown(13, 0);
  Logic.Redraw();
  Logic.Print();
  // The 42 marks the vector as untouched: without a model it is not even cleared, whereas with one
  // its contents are replaced.
  std::vector<double> Y{42};
  Logic.YAxisValues(Y);
  EXPECT_EQ(Y, std::vector<double>{42});
  // Neither the press nor the release switches panning on here, unlike in the test with a model.
  EXPECT_FALSE(Logic.AllowPanZoom);
  EXPECT_EQ(Dialogs.Count(), 0u);
}
