// What a sounding device and a tank draw, recorded without a display: the
// path's colour by kind, mode and highlight, the numbered points and the
// name while editing, sensors as spheres with the tank's labels, and the
// tank's pipes and name by the tank list's display switches; and the
// soundings of many levels at once against one level at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnitColors.h"
#include "model/MavaPreferences.h"
#include "model/TavrenStandIns.h"
#include "model/TavrenUnit.h"
#include "support/RecordingViewports.h"
#include "tank_fixtures.h"
#include "tanks/MavaTanklist.h"

namespace {

struct TDeviceDrawFixture {
  std::unique_ptr<TTavren> Model = TTavren::Create();
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(Model.get());
  TDeviceDrawFixture() {
    TMavaPreferences& P = *Model->Preferences;
    P.AutoSoundingDevices = 0x00AA00;
    P.ManualSoundingDevices = 0x0000AA;
    P.SelectColor = 0xAA0000;
    P.CornerPointColor = 0x112233;
    P.RegularPointColor = 0x445566;
  }
  TMavaSoundingDevice* Pipe(std::uint8_t Kind, bool Manual) {
    auto d = std::make_unique<TMavaSoundingDevice>(Tank.get());
    d->Kind = Kind;
    d->Manual = Manual;
    d->Points = {{1, 0, 0}, {1, 0, 2}, {1, 0, 4}};
    d->Knuckles = {true, false, true};
    return Tank->AddSoundingDeviceObject(std::move(d));
  }
};

// The colour set last before the first line strip.
TColor DeviceStripColour(const TRecordingOpenGLViewport& V) {
  std::vector<double> colour;
  for (const TViewportCall& c : V.Calls) {
    if (c.Op == "SetColor") colour = c.Values;
    if (c.Op == "LineStrip" && colour.size() >= 3)
      return MakeColor(static_cast<std::uint8_t>(colour[0]), static_cast<std::uint8_t>(colour[1]),
                       static_cast<std::uint8_t>(colour[2]));
  }
  return TColor(0xFFFFFFFF);
}

TEST(SoundingDeviceDraw, PathColourByModeKindAndHighlight) {
  struct TCase {
    bool Manual;
    std::uint8_t Kind;
    bool Highlighted;
    TColor Expected;
  };
  const TCase cases[] = {
      {false, 0, false, 0x00AA00},  // automatic
      {true, 0, false, 0x0000AA},   // manual
      {true, 1, false, 0x0000AA},   // manual sensor along a path
      {true, 2, false, 0x0000FF},   // manual labelled sensor: red
      {false, 2, false, 0x00AA00},
      {true, 2, true, 0xAA0000},    // the selection colour wins
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Manual << " " << int(c.Kind) << " " << c.Highlighted);
    TDeviceDrawFixture f;
    TMavaSoundingDevice* d = f.Pipe(c.Kind, true);
    d->Manual = c.Manual;  // an automatic device keeps the path it has
    d->Highlighted = c.Highlighted;
    TRecordingOpenGLViewport v;
    v.Lighting = true;
    d->Draw(v, false);
    EXPECT_EQ(DeviceStripColour(v), c.Expected);
    // Lit before, unlit while drawing, lit again; width back to 1.
    EXPECT_TRUE(v.Lighting);
    ASSERT_FALSE(v.CallsOf("SetLineWidth").empty());
    EXPECT_EQ(v.CallsOf("SetLineWidth").front().Values[0], 2.0);
    EXPECT_EQ(v.CallsOf("SetLineWidth").back().Values[0], 1.0);
    // The strip passes through the path's ends.
    const auto strips = v.CallsOf("LineStrip");
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_NEAR(strips[0].Points.front().Z, 0.0, 1e-12);
    EXPECT_NEAR(strips[0].Points.back().Z, 4.0, 1e-12);
    EXPECT_TRUE(v.CallsOf("DrawPoint").empty());
  }
}

TEST(SoundingDeviceDraw, EditingNumbersThePointsAndNamesThePipe) {
  TDeviceDrawFixture f;
  TMavaSoundingDevice* d = f.Pipe(0, true);
  d->Name = "Aft pipe";
  TRecordingOpenGLViewport v;
  v.Background = 0x202020;  // dark: white numbers
  d->Draw(v, true);
  const auto points = v.CallsOf("DrawPoint");
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(static_cast<TColor>(points[0].Values[1]), 0x112233u);  // knuckle
  EXPECT_EQ(static_cast<TColor>(points[1].Values[1]), 0x445566u);  // smooth
  EXPECT_EQ(static_cast<TColor>(points[2].Values[1]), 0x112233u);
  std::vector<std::string> texts;
  std::vector<double> colourBeforeText;
  std::vector<double> colour;
  for (const TViewportCall& c : v.Calls) {
    if (c.Op == "SetColor") colour = c.Values;
    if (c.Op == "DrawText") {
      texts.push_back(c.Text);
      if (c.Text == "1") colourBeforeText = colour;
      if (c.Text == "Aft pipe") {
        // In black at 0.4 of the length.
        EXPECT_EQ(colour, (std::vector<double>{0, 0, 0, 255}));
        EXPECT_NEAR(c.Points[0].Z, 1.6, 1e-3);
      }
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3", "Aft pipe"}));
  EXPECT_EQ(colourBeforeText, (std::vector<double>{255, 255, 255, 255}));
}

TEST(SoundingDeviceDraw, SensorsAsSpheresWithTheTanksLabels) {
  TDeviceDrawFixture f;
  f.Tank->AddLabel("P1");
  f.Tank->AddLabel("Fwd");
  struct TCase {
    std::uint8_t Kind;
    bool Highlighted;
    std::vector<double> Colour;
  };
  for (const TCase& c : {TCase{1, false, {255, 0, 255, 255}}, TCase{2, false, {0, 255, 255, 255}},
                         TCase{2, true, {0, 0, 0xAA, 255}}}) {
    SCOPED_TRACE(int(c.Kind));
    auto d = std::make_unique<TMavaSoundingDevice>(f.Tank.get());
    d->Kind = c.Kind;
    d->Name = "Level";
    d->Highlighted = c.Highlighted;
    d->Points = {{2, 1, 0.5}};
    d->Knuckles = {true};
    TRecordingOpenGLViewport v;
    d->Draw(v, true);
    const auto spheres = v.CallsOf("DrawSphere");
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ(spheres[0].Values, (std::vector<double>{0.125, 10}));
    EXPECT_EQ(spheres[0].Points[0].Z, 0.5);
    EXPECT_EQ(v.CallsOf("SetColor").back().Values, c.Colour);
    const auto texts = v.CallsOf("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, "Level P1 / Fwd");
    EXPECT_EQ(texts[0].Values[0], 1.0);
    EXPECT_TRUE(v.CallsOf("LineStrip").empty());
  }
  // Without a name the labels stand alone.
  TMavaSoundingDevice bare(f.Tank.get());
  bare.Name.clear();
  EXPECT_EQ(bare.NameWithLabels(), "P1 / Fwd");
}

TEST(SoundingDeviceDraw, TankDrawsPipesAndNameByTheDisplaySwitches) {
  TDeviceDrawFixture f;
  f.Tank->Name = "FO 1";
  auto box = TTavrenBase::Create<TTestBoxCompartment>(f.Model.get());
  box->Corner2 = {2.0, 1.0, 1.0};
  f.Tank->AddCompartment(std::move(box));
  f.Pipe(0, true);
  for (bool pipes : {false, true})
    for (bool names : {false, true}) {
      SCOPED_TRACE(testing::Message() << pipes << names);
      f.Model->TankList->Display[1] = pipes;
      f.Model->TankList->Display[3] = names;
      TRecordingOpenGLViewport v;
      f.Tank->DrawGL(v, false, false);
      EXPECT_EQ(v.CallsOf("LineStrip").size(), pipes ? 1u : 0u);
      const auto symbols = v.CallsOf("DrawCentreOfGravity");
      ASSERT_EQ(symbols.size(), names ? 1u : 0u);
      if (names) {
        EXPECT_EQ(symbols[0].Text, "FO 1");
        EXPECT_NEAR(symbols[0].Points[0].X, 1.0, 1e-9);
      }
    }
}

}  // namespace

namespace {

// A table's soundings come from one curve for every level: they equal one
// SoundingAtLevel per level, for a straight pipe (its chord), a bent path
// of knuckles and a smooth one, upright and heeled, with levels beyond
// both ends.
TEST(SoundingDeviceLevels, ManyLevelsEqualSingleOnes) {
  TDeviceDrawFixture f;
  for (int path : {0, 1, 2}) {
    SCOPED_TRACE(path);
    TMavaSoundingDevice d(f.Tank.get());
    if (path == 0) {
      d.Points = {{1, 0, 0}, {1.3, 0.4, 4}};
      d.Knuckles = {true, true};
    } else {
      d.Points = {{1, 0, 0}, {1, 0.5, 1.5}, {1.4, 0.5, 3}, {1.4, 0.2, 4}};
      d.Knuckles = {true, path == 1, path == 1, true};
    }
    for (double heel : {0.0, 12.0}) {
      const double h = heel * 3.14159265358979323846 / 180.0;
      T3DPlanes levels;
      for (int i = -3; i <= 45; ++i) levels.push_back({0.0, -std::sin(h), std::cos(h), -0.1 * i});
      std::vector<double> below, above;
      d.SoundingsAtLevels(levels, below, above);
      ASSERT_EQ(below.size(), levels.size());
      for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "heel " << heel << " level " << i);
        double b = 0.0, a = 0.0;
        d.SoundingAtLevel(levels[i], b, a);
        EXPECT_NEAR(below[i], b, 1e-9);
        EXPECT_NEAR(above[i], a, 1e-9);
      }
    }
  }
}

}  // namespace
