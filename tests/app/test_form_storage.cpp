#include <gtest/gtest.h>

#include "app/MavaFormStorage.h"

namespace {

TEST(FormPlacement, WindowsAreKeptOnAMonitor) {
  // Two monitors side by side; the primary's panel takes 30 pixels at the top.
  const std::vector<TMavaRect> Monitors = {{0, 30, 1920, 1050}, {1920, 0, 1280, 1024}};
  struct TCase {
    TMavaRect In, Out;
  };
  const std::vector<TCase> Cases = {
      // Inside: unchanged.
      {{100, 100, 800, 600}, {100, 100, 800, 600}},
      {{2000, 10, 800, 600}, {2000, 10, 800, 600}},
      // Under the panel: moved down.
      {{100, 0, 800, 600}, {100, 30, 800, 600}},
      // Across the edge, mostly on the second monitor: pulled into it.
      {{1800, 100, 800, 600}, {1920, 100, 800, 600}},
      // From a monitor that is gone: to the primary, shifted inside.
      {{5000, 3000, 800, 600}, {1120, 480, 800, 600}},
      // Larger than the monitor it lies on: shrunk to it.
      {{-50, -50, 4000, 3000}, {0, 30, 1920, 1050}},
      // Degenerate sizes get at least one pixel.
      {{10, 40, 0, -5}, {10, 40, 1, 1}},
      // Bounds from a damaged preferences file, at the ends of the int range:
      // to the primary, no overflow on the way.
      {{2147483000, 2147483000, 2147483000, 2147483000}, {0, 30, 1920, 1050}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.In.Left) + "," + std::to_string(C.In.Top));
    EXPECT_EQ(PlaceOnMonitors(C.In, Monitors), C.Out);
  }
  EXPECT_EQ(PlaceOnMonitors({5, 5, 10, 10}, {}), (TMavaRect{5, 5, 10, 10}));
}

TEST(FormStorage, LayoutsLiveUntilCleared) {
  ClearFormStorage();
  TMavaFormLayout L;
  L.Bounds = {1, 2, 3, 4};
  L.Extras["view"] = "top";
  FormStorage().Store("Hydrostatics", L);
  ASSERT_NE(FormStorage().Find("Hydrostatics"), nullptr);
  EXPECT_EQ(FormStorage().Find("Hydrostatics")->Extras.at("view"), "top");
  EXPECT_EQ(FormStorage().Find("Other"), nullptr);
  ClearFormStorage();
  EXPECT_EQ(FormStorage().Count(), 0);
}

}  // namespace
