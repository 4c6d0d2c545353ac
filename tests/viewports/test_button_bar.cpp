// The button bar's rules on a recording viewport: the option table, which
// buttons show, stand down and are enabled, the size choice and placement
// (checked against widths worked out by hand) and what each click does.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/MavaShiftState.h"
#include "platform/ScreenMetrics.h"
#include "viewports/MavaButtonBar.h"

namespace {

class TFakeViewport : public IMavaButtonBarViewport {
public:
  TMavaBarOwnerKind Kind = BkOpenGL;
  TMavaButtonOptions Options = DefaultButtonOptions;
  std::int32_t Width = 800;
  bool Pinned = false, Axis = false, Clipping = false, CanPrint = false, CanSave = false;
  std::int32_t History = 0;
  TMavaView View = VPerspective;
  TMavaViewportMode Mode = VmSmooth;
  TMavaViewType ViewType = FvPerspective;
  std::string Map = "ANGMAP";
  std::vector<std::string> Calls;

  TMavaBarOwnerKind BarOwnerKind() const override { return Kind; }
  TColor BarColor() const override { return MakeColor(80, 80, 80); }
  std::int32_t BarClientWidth() const override { return Width; }
  TMavaButtonOptions BarButtonOptions() const override { return Options; }
  bool BarPinned() const override { return Pinned; }
  void SetBarPinned(bool V) override { Pinned = V; }
  bool BarShowAxis() const override { return Axis; }
  void SetBarShowAxis(bool V) override { Axis = V; }
  bool BarCanPrint() const override { return CanPrint; }
  void BarPrint() override { Calls.push_back("print"); }
  bool BarCanSaveImage() const override { return CanSave; }
  void BarSaveImage() override { Calls.push_back("save"); }
  void BarButtonClicked(TMavaButtonOption O) override { Calls.push_back("clicked " + std::to_string(O)); }
  std::int32_t BarZoomHistoryCount() const override { return History; }
  void BarZoomPrevious() override {
    Calls.push_back("previous");
    --History;
  }
  void BarPushZoomHistory() override {
    Calls.push_back("push");
    ++History;
  }
  void BarZoomExtents() override { Calls.push_back("extents"); }
  void BarZoomIn() override { Calls.push_back("in"); }
  void BarZoomOut() override { Calls.push_back("out"); }
  void BarStopPanelTimer() override {}
  TMavaView BarView() const override { return View; }
  void SetBarView(TMavaView V) override { View = V; }
  TMavaViewportMode BarViewportMode() const override { return Mode; }
  void SetBarViewportMode(TMavaViewportMode M) override { Mode = M; }
  bool BarClippingEnabled() const override { return Clipping; }
  void SetBarClippingEnabled(bool V) override { Clipping = V; }
  void BarEditClippingPlanes() override { Calls.push_back("edit clipping"); }
  std::string BarEnvironmentMap() const override { return Map; }
  TMavaViewType BarViewType() const override { return ViewType; }
  void SetBarViewType(TMavaViewType V) override { ViewType = V; }
};

TMavaViewportButton& Find(TMavaButtonBar& Bar, TMavaButtonOption Option) {
  for (TMavaViewportButton& b : Bar.Buttons)
    if (b.Kind == 0 && b.Option == Option) return b;
  throw std::runtime_error("no such button");
}

std::vector<TMavaButtonOption> DownButtons(const TMavaButtonBar& Bar) {
  std::vector<TMavaButtonOption> down;
  for (const TMavaViewportButton& b : Bar.Buttons)
    if (b.Kind == 0 && b.Visible && b.Down) down.push_back(b.Option);
  return down;
}

class ButtonBar : public testing::Test {
protected:
  void SetUp() override { FOld = SetScreenMetrics({1920, 1080, 96}); }
  void TearDown() override { SetScreenMetrics(FOld); }
  TScreenMetrics FOld;
};

}  // namespace

TEST_F(ButtonBar, TableGivesCaptionsLettersPicturesAndHints) {
  EXPECT_EQ(ButtonOptionInfo(BoZoomOut).Picture, 4);
  EXPECT_EQ(ButtonOptionInfo(BoZoomIn).Picture, 3);
  EXPECT_EQ(ButtonOptionInfo(BoSetClipVolume).Picture, 26);
  TFakeViewport v;
  v.Options = AllButtonOptions;
  TMavaButtonBar bar(&v);
  bar.UpdateButtons();
  EXPECT_EQ(Find(bar, BoZoomExtents).Hint(), "Zoom all (Alt+Shift+E)");
  EXPECT_EQ(Find(bar, BoMinCurvature).Hint(), "Min");
  // The pin has no caption; its hint is the accelerator alone.
  EXPECT_EQ(Find(bar, BoPin).Caption, "");
  EXPECT_EQ(Find(bar, BoPin).Hint(), "(Alt+Shift+N)");
  EXPECT_EQ(Find(bar, BoPin).ImageIndex(), 23);
  // Print without a handler is disabled: no letter would work anyway.
  EXPECT_FALSE(Find(bar, BoPrint).Enabled);
  EXPECT_EQ(Find(bar, BoSetClipVolume).AcceleratorKey(), 0);  // clipping off
  v.Clipping = true;
  bar.UpdateButtons();
  EXPECT_EQ(Find(bar, BoSetClipVolume).AcceleratorKey(), 'V');
  EXPECT_EQ(bar.FindAccelerator('N'), &Find(bar, BoPin));
  EXPECT_EQ(bar.FindAccelerator('M'), nullptr);
}

TEST_F(ButtonBar, BarLettersTakeAltAndShiftSoThatPlainAltStaysTheMenus) {
  struct TCase {
    std::int32_t Shift;
    bool Bar;
  } const Cases[] = {{SsAlt | SsShift, true},           {SsAlt, false},  {SsShift, false}, {0, false},
                     {SsAlt | SsShift | SsCtrl, false}, {SsCtrl | SsAlt, false},
                     // mouse buttons held do not change what the keys mean
                     {SsAlt | SsShift | SsLeft, true}};
  for (const TCase& C : Cases) EXPECT_EQ(BarAcceleratorChord(C.Shift), C.Bar) << C.Shift;
}

// Print, save | four zooms | seven views | nine modes | (OpenGL only) two
// clipping buttons | axes, pin.
TEST_F(ButtonBar, ButtonsAndSeparatorsInBarOrder) {
  TFakeViewport gl;
  TMavaButtonBar bar(&gl);
  ASSERT_EQ(bar.Buttons.size(), 26u + 5u);
  EXPECT_EQ(bar.Buttons[2].Kind, 1);
  EXPECT_EQ(bar.Buttons[3].Option, BoZoomExtents);
  EXPECT_EQ(bar.Buttons[27].Option, BoSetClipVolume);
  EXPECT_EQ(bar.Buttons.back().Option, BoPin);
  EXPECT_TRUE(Find(bar, BoSpheremap).HasPopupMenu);
  TFakeViewport flat;
  flat.Kind = Bk2D;
  EXPECT_EQ(TMavaButtonBar(&flat).Buttons.size(), 24u + 4u);
}

// A separator shows only after a visible button of its own group: never at
// the start, never two side by side.
TEST_F(ButtonBar, SeparatorsNeverStandAloneOrSideBySide) {
  TFakeViewport v;
  v.Options = DefaultButtonOptions & ~(ButtonOption(BoPrint) | ButtonOption(BoSave));
  TMavaButtonBar bar(&v);
  bar.UpdateButtons();
  EXPECT_FALSE(bar.Buttons[2].Visible);
  std::mt19937 random(3);
  for (int i = 0; i < 300; ++i) {
    v.Options = random() & AllButtonOptions;
    bar.UpdateVisibility();
    bar.UpdateButtons();
    bool previousWasSeparator = true;  // the start counts as one
    for (const TMavaViewportButton& b : bar.Buttons) {
      if (!b.Visible) continue;
      EXPECT_FALSE(b.IsSeparator() && previousWasSeparator) << std::hex << v.Options;
      previousWasSeparator = b.IsSeparator();
    }
  }
}

TEST_F(ButtonBar, OpenGLButtonsStandDownForTheViewAndMode) {
  TFakeViewport v;
  v.Options = AllButtonOptions;
  TMavaButtonBar bar(&v);
  v.View = VTop;
  v.Mode = VmShadeGauss;
  v.Clipping = true;
  v.Axis = true;
  bar.UpdateButtons();
  EXPECT_EQ(DownButtons(bar),
            (std::vector<TMavaButtonOption>{BoViewTop, BoCurvature, BoClipping, BoCoordinateAxis}));
  // No button stands for flat shading; smooth shading is the shade button.
  v.Mode = VmShade;
  bar.UpdateButtons();
  EXPECT_FALSE(Find(bar, BoShade).Down);
  v.Mode = VmSmooth;
  bar.UpdateButtons();
  EXPECT_TRUE(Find(bar, BoShade).Down);
  // Zoom previous needs a record; the clipping volume needs clipping.
  EXPECT_FALSE(Find(bar, BoZoomPrevious).Enabled);
  bar.ButtonClick(Find(bar, BoZoomIn));
  bar.UpdateButtons();
  EXPECT_TRUE(Find(bar, BoZoomPrevious).Enabled);
  v.Clipping = false;
  bar.UpdateButtons();
  EXPECT_FALSE(Find(bar, BoSetClipVolume).Enabled);
}

TEST_F(ButtonBar, TwoDimensionalViewportShowsWireframeAlwaysDown) {
  TFakeViewport v;
  v.Kind = Bk2D;
  v.Options = AllButtonOptions;
  v.ViewType = FvBodyplan;
  TMavaButtonBar bar(&v);
  bar.UpdateButtons();
  EXPECT_EQ(DownButtons(bar), (std::vector<TMavaButtonOption>{BoViewFront, BoWireFrame}));
  // A mode button only releases the others until the next update.
  bar.Layout();
  const TRect zebra = Find(bar, BoZebra).Rect;
  EXPECT_EQ(bar.Press(zebra.Left + 1, zebra.Top + 1), TMavaButtonBar::PrClicked);
  EXPECT_TRUE(Find(bar, BoZebra).Down);
  EXPECT_FALSE(Find(bar, BoWireFrame).Down);
  bar.UpdateButtons();
  EXPECT_TRUE(Find(bar, BoWireFrame).Down);
  // The profile button sets the profile view.
  const TRect right = Find(bar, BoViewRight).Rect;
  bar.Press(right.Left + 1, right.Top + 1);
  EXPECT_EQ(v.ViewType, FvProfile);
}

// Default options on an OpenGL viewport show 16 buttons and 4 separators.
// Size 3: 16 x (24 + 6 + 1) + 4 x (3 + 1) = 512 must be below width - 4;
// size 4 needs 16 x 35 + 16 = 576.
TEST_F(ButtonBar, WidthChoosesTheLargestSizeThatFits) {
  TFakeViewport v;
  TMavaButtonBar bar(&v);
  bar.UpdateButtons();
  struct Case {
    int Width;
    int Size;
  };
  for (const Case c : {Case{517, 3}, Case{516, 2}, Case{580, 3}, Case{581, 4}, Case{40, 0}}) {
    v.Width = c.Width;
    bar.Layout();
    EXPECT_EQ(bar.ButtonSize, c.Size) << c.Width;
  }
  v.Width = 560;
  bar.Layout();
  EXPECT_EQ(bar.PictureEdge(bar.ButtonSize), 24);
  EXPECT_EQ(bar.PanelHeight(), 28);
  EXPECT_EQ(bar.Bounds.Right, 560);
  // The pin sits 16 x 16 in the bottom-right corner; the rest spread by at
  // most 7 pixels each, in order, without overlapping.
  const TRect pin = Find(bar, BoPin).Rect;
  EXPECT_EQ(pin.Left, 560 - 2 - 18);
  EXPECT_EQ(pin.Top, 28 - 2 - 16);
  EXPECT_EQ(pin.Right, 560 - 4);
  EXPECT_EQ(pin.Bottom, 26);
  int previousRight = 0, previousLeft = -1;
  for (const TMavaViewportButton& b : bar.Buttons) {
    if (!b.Visible || b.Option == BoPin) continue;
    EXPECT_GE(b.Rect.Left, previousRight);
    EXPECT_GT(b.Rect.Left, previousLeft);
    EXPECT_LE(b.Rect.Right, pin.Left);
    previousRight = b.Rect.Right;
    previousLeft = b.Rect.Left;
  }
  // Size 6 puts captions under 32-pixel pictures.
  bar.TextWidth = [](const std::string& Text) { return static_cast<std::int32_t>(Text.size()) * 6; };
  bar.TextHeight = 13;
  v.Width = 4000;
  bar.Layout();
  EXPECT_EQ(bar.ButtonSize, 6);
  EXPECT_EQ(bar.PanelHeight(), 32 + 4 + 13);
  EXPECT_EQ(Find(bar, BoZoomPrevious).Rect.Right - Find(bar, BoZoomPrevious).Rect.Left, 13 * 6 + 6);
}

TEST_F(ButtonBar, ClicksActOnTheViewport) {
  TFakeViewport v;
  v.Options = AllButtonOptions;
  TMavaButtonBar bar(&v);
  bar.UpdateButtons();
  bar.ButtonClick(Find(bar, BoPin));
  EXPECT_TRUE(v.Pinned);
  EXPECT_TRUE(Find(bar, BoPin).Down);
  EXPECT_EQ(Find(bar, BoPin).ImageIndex(), PinDownPicture);
  bar.ButtonClick(Find(bar, BoCoordinateAxis));
  EXPECT_TRUE(v.Axis);
  v.Calls.clear();
  bar.ButtonClick(Find(bar, BoZoomExtents));
  bar.ButtonClick(Find(bar, BoPrint));  // disabled: nothing
  EXPECT_EQ(v.Calls, (std::vector<std::string>{"push", "extents", "clicked 2"}));
  v.Calls.clear();
  bar.ButtonClick(Find(bar, BoClipping));  // fires the click once
  EXPECT_TRUE(v.Clipping);
  EXPECT_TRUE(Find(bar, BoSetClipVolume).Enabled);
  bar.ButtonClick(Find(bar, BoSetClipVolume));
  EXPECT_EQ(v.Calls, (std::vector<std::string>{"clicked 24", "edit clipping", "clicked 25"}));
  // View and mode buttons: one down per group after a press.
  bar.Layout();
  const TRect left = Find(bar, BoViewLeft).Rect;
  bar.Press(left.Left + 1, left.Top + 1);
  EXPECT_EQ(v.View, VLeft);
  const TRect zebra = Find(bar, BoZebra).Rect;
  bar.Press(zebra.Left + 1, zebra.Top + 1);
  EXPECT_EQ(v.Mode, VmShadeZebra);
  EXPECT_EQ(DownButtons(bar), (std::vector<TMavaButtonOption>{BoViewLeft, BoZebra, BoClipping, BoCoordinateAxis,
                                                              BoPin}));
}

// The arrow of the environment-map button opens its menu only while that
// mode is on (the button down); otherwise the press selects the mode.
TEST_F(ButtonBar, EnvironmentArrowOpensTheMenuOnlyWhenDown) {
  TFakeViewport v;
  v.Options = AllButtonOptions;
  v.Width = 4000;
  TMavaButtonBar bar(&v);
  bar.UpdateButtons();
  bar.Layout();
  TRect r = Find(bar, BoSpheremap).Rect;
  TMavaViewportButton* hit = nullptr;
  EXPECT_EQ(bar.Press(r.Right - 3, r.Top + 2, &hit), TMavaButtonBar::PrClicked);
  EXPECT_EQ(v.Mode, VmEnvironmentMap);
  EXPECT_EQ(bar.Press(r.Right - 3, r.Top + 2, &hit), TMavaButtonBar::PrMenu);
  EXPECT_EQ(hit, &Find(bar, BoSpheremap));
  EXPECT_EQ(EnvironmentMapNames().front(), "Angmap");
}
