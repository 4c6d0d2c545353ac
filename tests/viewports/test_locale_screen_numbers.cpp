// The coordinates the viewports show under the mouse, under the users'
// locales: the 3D label and the 2D cursor text both use the user's decimal
// separator, as the dialogs and reports beside them do.
#include <gtest/gtest.h>

#include "drawing/MavaViewport2DCamera.h"
#include "support/UserLocale.h"
#include "viewports/MavaViewportMouse.h"

namespace {

class ScreenCoordinates : public testing::TestWithParam<TUserLocaleCase> {};

// The text with "." standing for the locale's separator.
std::string InLocale(std::string Text, char Separator) {
  for (char& c : Text)
    if (c == '.') c = Separator;
  return Text;
}

}  // namespace

TEST_P(ScreenCoordinates, ViewportLabelsUseTheUsersSeparator) {
  const TUserLocaleCase& L = GetParam();
  TUserLocale locale(L.Name);
  EXPECT_EQ(MavaViewportMouse::CoordinateText({1.5, -2.0, 0.12345}, 3), InLocale("X=1.500, Y=-2.000, Z=0.123", L.Separator));
  EXPECT_EQ(MavaViewportMouse::CoordinateText({1.5, -2.0, 0.12345}, 2, VLeft), InLocale("X=1.50, Z=0.12", L.Separator));
  EXPECT_EQ(CursorCoordinateText(FvProfile, {12.5, -0.25}, 3), InLocale("X=12.500,   Z=-0.250", L.Separator));
}

INSTANTIATE_TEST_SUITE_P(Locales, ScreenCoordinates, testing::ValuesIn(UserLocaleCases),
                         [](const testing::TestParamInfo<TUserLocaleCase>& I) { return std::string(I.param.Name); });
