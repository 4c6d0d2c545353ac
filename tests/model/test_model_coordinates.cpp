// Conversion of coordinates to the project's reference system and back, and
// the order and labels of coordinates in texts.
#include <gtest/gtest.h>

#include "model/TavrenUnit.h"

namespace {
using enum TMavaProjectRefPoint;
using enum TMavaProjectTrvRefPoint;

// Origin at x (whatever the reference) and base plane at z.
void PlaceOrigin(TMavaProjectSettings& S, double X, double Z) {
  // All three origins coincide, so switching the reference changes only the direction of x and not
  // its zero point.
  S.AftPerpendicular = S.CustomOrigin = X;
  S.ForwardPerpendicular = X;
  S.BasePlaneHeight = Z;
}
}  // namespace

TEST(ModelCoordinates, RoundTripForEveryReference) {
  auto M = TTavren::Create();
  auto& S = *M->ProjectSettings;
  S.AftPerpendicular = 1.5;
  S.ForwardPerpendicular = 98.25;
  S.CustomOrigin = 12.5;
  S.BasePlaneHeight = 0.3;
  // The values reach beyond both perpendiculars (-40 and 117) and include the custom origin
  // itself, 12.5.
  const double Values[] = {-40.0, 0.0, 3.25, 12.5, 117.0};
  for (auto Ref : {RpAftPP, RpForwardPP, RpMidship, RpCustom})
    for (auto Trv : {TrPS, TrSB}) {
      S.LongitudinalReference = Ref;
      S.TransverseReference = Trv;
      for (double v : Values) {
        EXPECT_DOUBLE_EQ(M->ConvertXBack(M->ConvertX(v)), v) << int(Ref);
        // Both orders are checked, since each function must undo the other. The comparison allows
        // for rounding in the last digits.
        EXPECT_DOUBLE_EQ(M->ConvertX(M->ConvertXBack(v)), v) << int(Ref);
        EXPECT_DOUBLE_EQ(M->ConvertYBack(M->ConvertY(v)), v) << int(Trv);
        EXPECT_DOUBLE_EQ(M->ConvertZBack(M->ConvertZ(v)), v);
      }
    }
}

TEST(ModelCoordinates, ReferenceDirections) {
  auto M = TTavren::Create();
  auto& S = *M->ProjectSettings;
  PlaceOrigin(S, 50.0, 1.0);
  S.LongitudinalReference = RpForwardPP;
  // Measured from the forward perpendicular, x counts aft: 50 - 40 = 10. From the aft one it
  // counts forward: 40 - 50 = -10.
  EXPECT_DOUBLE_EQ(M->ConvertX(40.0), 10.0);
  S.LongitudinalReference = RpAftPP;
  EXPECT_DOUBLE_EQ(M->ConvertX(40.0), -10.0);
  S.TransverseReference = TrSB;
  EXPECT_DOUBLE_EQ(M->ConvertY(2.0), -2.0);
  S.TransverseReference = TrPS;
  EXPECT_DOUBLE_EQ(M->ConvertY(2.0), 2.0);
  // Uses the settings left by the lines above, aft perpendicular and port side positive: x = 40 -
  // 50, y unchanged, z = 3 - 1.
  const T3DCoordinate P = M->ConvertPoint(T3DCoordinate{40.0, 2.0, 3.0});
  EXPECT_DOUBLE_EQ(P.X, -10.0);
  EXPECT_DOUBLE_EQ(P.Y, 2.0);
  EXPECT_DOUBLE_EQ(P.Z, 2.0);
}

TEST(ModelCoordinates, FormattingFollowsTheCoordinateOrder) {
  auto M = TTavren::Create();
  PlaceOrigin(*M->ProjectSettings, 1.0, 0.5);
  M->ProjectSettings->TransverseReference = TrSB;
  const T3DCoordinate P{3.0, 2.0, 4.0};
  M->Preferences->CoordinateOrder = CoZXY;
  // The index is a position in the chosen order, not an axis. Under CoZXY position 0 is z, so 4 -
  // 0.5 gives 3.500, and position 1 is x, 3 - 1.
  EXPECT_EQ(M->FormatCoordinate(0, P, false), "3.500");  // z
  EXPECT_EQ(M->FormatCoordinate(1, P, false), "2.000");  // x
  EXPECT_EQ(M->FormatCoordinate(2, P, false), "-2.000");  // y, starboard positive
  // With the side, y is not converted; the units' side format shows the
  // number negated under starboard positive.
  EXPECT_EQ(M->FormatCoordinate(2, P, true), "-2.000 (PS)");
  M->ProjectSettings->TransverseReference = TrPS;
  EXPECT_EQ(M->FormatCoordinate(2, P, true), "2.000 (PS)");
  // Positions outside 0 to 2 give an empty text and no exception.
  EXPECT_EQ(M->FormatCoordinate(3, P, false), "");
  EXPECT_EQ(M->FormatCoordinate(-1, P, false), "");
  EXPECT_EQ(M->CoordinateText(0, "", "", ""), "VCG");
  // The labels are passed as x, y, z whatever the coordinate order, so position 1 under CoZXY
  // takes the first one. An empty label falls back to the standard abbreviation.
  EXPECT_EQ(M->CoordinateText(1, "x", "", ""), "x");
  EXPECT_EQ(M->CoordinateText(2, "", "", ""), "TCG");
  EXPECT_EQ(M->CoordinateText(3, "a", "b", "c"), "");
  M->Preferences->CoordinateOrder = CoXYZ;
  EXPECT_EQ(M->FormatCoordinate(0, P, false), "2.000");
  EXPECT_EQ(M->CoordinateText(0, "", "", ""), "LCG");
  EXPECT_EQ(M->CoordinateText(2, "", "", "Height"), "Height");
}
