// Converting negative box compartments cut from the half barge: the space
// the positive boxes hold afterwards against closed forms and against
// sample points (each point of the tank's space in exactly one piece, none
// in the negative box), the question when the gross contents change, and a
// refused conversion that leaves the tank's record as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/MavaVersionUnit.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "tank_fixtures.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaBoxConversion.h"
#include "tanks/MavaTanklist.h"

namespace {

struct TBoxSides {
  std::string Aft, Fwd, In, Out, Bottom, Top;
  std::uint8_t Side;
};

struct TConversionFixture {
  std::unique_ptr<TTavren> Model = HalfOpenBargeModel();
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(Model.get());

  TMavaTankBoxCompartment* AddConversionBox(const TBoxSides& S, bool Negative) {
    auto* B = static_cast<TMavaTankBoxCompartment*>(
        Tank->AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(Model.get())));
    B->SetExpression(MavaBoxExpressions::Aft, S.Aft);
    B->SetExpression(MavaBoxExpressions::Forward, S.Fwd);
    B->SetExpression(2, S.In);
    B->SetExpression(4, S.Out);
    B->SetExpression(3, S.Bottom);
    B->SetExpression(7, S.Top);
    B->SetSide(S.Side);
    B->Negative = Negative;
    B->Permeability = 1.0;
    return B;
  }
};

// Whether the point lies inside the compartment's built body (all pieces
// here are boxes along the axes, so their extents are their bodies).
bool ConversionPieceHolds(TMavaTankCompartment& C, const T3DCoordinate& P) {
  const T3DCoordinate lo = C.GetMin(), hi = C.GetMax();
  return P.X > lo.X && P.X < hi.X && P.Y > lo.Y && P.Y < hi.Y && P.Z > lo.Z && P.Z < hi.Z;
}

struct TBoxSpace {
  T3DCoordinate Lo, Hi;
  bool Holds(const T3DCoordinate& P) const {
    return P.X > Lo.X && P.X < Hi.X && P.Y > Lo.Y && P.Y < Hi.Y && P.Z > Lo.Z && P.Z < Hi.Z;
  }
};

std::string ConversionTankBytes(TMavaTank& Tank) { return RecordBytesAt(Tank, CurrentVersion); }

}  // namespace

TEST(BoxConversion, NegativeBoxInsideConvertsSilentlyIntoPiecesThatFillTheRest) {
  struct TCase {
    const char* What;
    TBoxSides Positive, Negative;
    TBoxSpace Outer, Hole;  // in the ship's frame
  } cases[] = {
      {"port", {"10", "30", "2", "8", "1", "7", MavaTanks::SidePort}, {"15", "20", "3", "5", "2", "4", MavaTanks::SidePort},
       {{10, 2, 1}, {30, 8, 7}}, {{15, 3, 2}, {20, 5, 4}}},
      // Starboard boxes given by port numbers are mirrored, cutter and all.
      {"starboard mirrored", {"10", "30", "2", "8", "1", "7", MavaTanks::SideStarboard},
       {"15", "20", "3", "5", "2", "4", MavaTanks::SideStarboard}, {{10, -8, 1}, {30, -2, 7}}, {{15, -5, 2}, {20, -3, 4}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TConversionFixture f;
    f.AddConversionBox(c.Positive, false);
    TMavaTankBoxCompartment* negative = f.AddConversionBox(c.Negative, true);
    const double volume = 20.0 * 6 * 6 - 5.0 * 2 * 2;
    EXPECT_NEAR(f.Tank->GetVolume(), volume, 1e-6);
    const T3DCoordinate before = f.Tank->GetCenterOfGravity();
    TDialogRecorder dialogs;
    ASSERT_TRUE(negative->Convert(true, false));
    EXPECT_EQ(dialogs.Count(), 0u);
    // Six cuts make seven pieces; the one inside the negative box is gone.
    ASSERT_EQ(f.Tank->CompartmentCount(), 6);
    EXPECT_FALSE(f.Tank->HasNegativeCompartment());
    EXPECT_NEAR(f.Tank->GetVolume(), volume, 1e-6);
    const T3DCoordinate after = f.Tank->GetCenterOfGravity();
    EXPECT_NEAR(Distance3D(before, after), 0.0, 1e-6);
    for (TMavaTankCompartment* piece : f.Tank->Compartments()) {
      EXPECT_EQ(piece->Tank, f.Tank.get());
      EXPECT_FALSE(piece->NotClosed);
    }
    // Every sample of the outer box lies in one piece, or in the hole and
    // in none.
    int checked = 0;
    for (double x = 10.25; x < 30; x += 0.5)
      for (double y = c.Outer.Lo.Y + 0.25; y < c.Outer.Hi.Y; y += 0.5)
        for (double z = 1.25; z < 7; z += 0.5) {
          const T3DCoordinate p{x, y, z};
          int holders = 0;
          for (TMavaTankCompartment* piece : f.Tank->Compartments()) holders += ConversionPieceHolds(*piece, p);
          ASSERT_EQ(holders, c.Hole.Holds(p) ? 0 : 1) << x << " " << y << " " << z;
          ++checked;
        }
    EXPECT_EQ(checked, 40 * 12 * 12);
  }
}

TEST(BoxConversion, ChangedContentsAskForceOrRefuse) {
  // The negative box reaches 10 beyond the positive one's forward end: the
  // tank holds 720 - 60 before and 720 - 20 after.
  struct TCase {
    const char* What;
    bool Verify, Force;
    TModalResult Answer;
    std::size_t Questions;
    bool Applied;
  } cases[] = {
      {"asked, No", true, false, mrNo, 1, false},
      {"asked, Yes", true, false, mrYes, 1, true},
      {"forced", true, true, mrNo, 0, true},
      {"unverified keeps only unchanged contents", false, true, mrYes, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TConversionFixture f;
    f.AddConversionBox({"10", "30", "2", "8", "1", "7", MavaTanks::SidePort}, false);
    TMavaTankBoxCompartment* negative =
        f.AddConversionBox({"25", "40", "3", "5", "2", "4", MavaTanks::SidePort}, true);
    EXPECT_NEAR(f.Tank->GetVolume(), 660.0, 1e-6);
    f.Model->SetFileChanged(false);
    const std::string record = ConversionTankBytes(*f.Tank);
    TDialogRecorder dialogs;
    dialogs.Answer(c.Answer);
    EXPECT_EQ(negative->Convert(c.Verify, c.Force), c.Applied);
    ASSERT_EQ(dialogs.Count(), c.Questions);
    if (c.Questions > 0) {
      EXPECT_EQ(dialogs.Messages()[0].Buttons, mbYesNo);
      EXPECT_EQ(dialogs.Messages()[0].Kind, mtWarning);
      EXPECT_EQ(dialogs.Messages()[0].Text,
                "The volume or centre of gravity after conversion is different.\nDo you want to proceed anyway?");
    }
    if (c.Applied) {
      EXPECT_FALSE(f.Tank->HasNegativeCompartment());
      EXPECT_NEAR(f.Tank->GetVolume(), 700.0, 1e-6);
    } else {
      EXPECT_EQ(ConversionTankBytes(*f.Tank), record);
      EXPECT_EQ(f.Tank->GetCompartment(1), negative);
      EXPECT_FALSE(f.Model->GetFileChanged());
    }
  }
}

TEST(BoxConversion, ShellIsNoCuttingPlaneAndNoPositiveBoxMeansNoChange) {
  TConversionFixture f;
  f.AddConversionBox({"10", "30", "2", "SHELL", "1", "7", MavaTanks::SidePort}, false);
  TMavaTankBoxCompartment* negative = f.AddConversionBox({"15", "20", "3", "SHELL", "2", "4", MavaTanks::SidePort}, true);
  EXPECT_NEAR(f.Tank->GetVolume(), 20.0 * 8 * 6 - 5.0 * 7 * 2, 1e-6);
  ASSERT_TRUE(negative->Convert(true, false));
  // Five cutting planes, six pieces, one gone: no piece is cut at the
  // shell, and only the one inboard of the negative box stops short of it.
  ASSERT_EQ(f.Tank->CompartmentCount(), 5);
  int inboard = 0;
  for (TMavaTankCompartment* piece : f.Tank->Compartments()) {
    const std::string& outside = static_cast<TMavaTankBoxCompartment*>(piece)->AftBottomOutsideY;
    EXPECT_TRUE(outside == "SHELL" || outside == "3") << outside;
    inboard += outside == "3";
  }
  EXPECT_EQ(inboard, 1);
  EXPECT_NEAR(f.Tank->GetVolume(), 960.0 - 70.0, 1e-6);

  // A negative box alone has nothing to be cut from.
  TConversionFixture g;
  TMavaTankBoxCompartment* alone = g.AddConversionBox({"15", "20", "3", "5", "2", "4", MavaTanks::SidePort}, true);
  // Built first: the record holds the body, which copying the tank builds.
  EXPECT_NEAR(g.Tank->GetVolume(), -20.0, 1e-6);
  const std::string record = ConversionTankBytes(*g.Tank);
  EXPECT_FALSE(alone->Convert(true, true));
  EXPECT_EQ(ConversionTankBytes(*g.Tank), record);
}

TEST(BoxConversion, BothSidedBoxSplitsIntoHalvesBeforeAOneSidedCut) {
  TConversionFixture f;
  f.AddConversionBox({"10", "30", "0", "SHELL", "1", "7", MavaTanks::SideCentre}, false);
  TMavaTankBoxCompartment* negative = f.AddConversionBox({"15", "20", "3", "5", "2", "4", MavaTanks::SidePort}, true);
  EXPECT_NEAR(f.Tank->GetVolume(), 2400.0 - 20.0, 1e-6);
  const T3DCoordinate before = f.Tank->GetCenterOfGravity();
  TDialogRecorder dialogs;
  ASSERT_TRUE(negative->Convert(true, false));
  EXPECT_EQ(dialogs.Count(), 0u);
  int starboard = 0;
  for (TMavaTankCompartment* piece : f.Tank->Compartments()) {
    EXPECT_NE(piece->Side, MavaTanks::SideCentre);
    if (piece->Side != MavaTanks::SideStarboard) continue;
    // The starboard half is left whole.
    ++starboard;
    EXPECT_NEAR(piece->GetVolume(), 1200.0, 1e-6);
    EXPECT_NEAR(piece->GetMax().Y, 0.0, 1e-9);
  }
  EXPECT_EQ(starboard, 1);
  EXPECT_NEAR(f.Tank->GetVolume(), 2380.0, 1e-6);
  EXPECT_NEAR(Distance3D(before, f.Tank->GetCenterOfGravity()), 0.0, 1e-6);
}

TEST(BoxConversion, TankConvertsEveryNegativeBoxAtOnce) {
  TConversionFixture f;
  f.AddConversionBox({"10", "30", "2", "8", "1", "7", MavaTanks::SidePort}, false);
  f.AddConversionBox({"12", "14", "3", "5", "2", "4", MavaTanks::SidePort}, true);
  f.AddConversionBox({"20", "25", "3", "5", "2", "4", MavaTanks::SidePort}, true);
  const T3DCoordinate before = f.Tank->GetCenterOfGravity();
  TDialogRecorder dialogs;
  ASSERT_TRUE(f.Tank->Convert(true, false));
  EXPECT_EQ(dialogs.Count(), 0u);
  EXPECT_FALSE(f.Tank->HasNegativeCompartment());
  EXPECT_NEAR(f.Tank->GetVolume(), 720.0 - 8.0 - 20.0, 1e-6);
  EXPECT_NEAR(Distance3D(before, f.Tank->GetCenterOfGravity()), 0.0, 1e-6);
}

TEST(BoxConversion, StopHalfWayChangesNothing) {
  // The cut goes through the first box, but the second one has no body, so
  // what the negative box would take away cannot be known: the tank stays.
  TConversionFixture f;
  f.AddConversionBox({"10", "30", "2", "8", "1", "7", MavaTanks::SidePort}, false);
  f.AddConversionBox({"40", "50", "2", "8", "1", "deck 9", MavaTanks::SidePort}, false);
  TMavaTankBoxCompartment* negative = f.AddConversionBox({"15", "20", "3", "5", "2", "4", MavaTanks::SidePort}, true);
  EXPECT_NEAR(f.Tank->GetVolume(), 700.0, 1e-6);
  f.Model->SetFileChanged(false);
  const std::string record = ConversionTankBytes(*f.Tank);
  // On a copy the cut itself reports that it stopped.
  std::unique_ptr<TMavaTank> copy = MavaBoxConversion::WorkingCopy(*f.Tank);
  EXPECT_EQ(copy->GetCompartment(2)->CutFromPositives(), TMavaCutResult::Incomplete);
  MavaBoxConversion::Discard(std::move(copy));
  f.Model->SetFileChanged(false);
  TDialogRecorder dialogs;
  EXPECT_FALSE(negative->Convert(true, true));
  EXPECT_FALSE(f.Tank->Convert(true, true));
  EXPECT_EQ(dialogs.Count(), 0u);
  EXPECT_EQ(ConversionTankBytes(*f.Tank), record);
  EXPECT_EQ(f.Tank->CompartmentCount(), 3);
  EXPECT_FALSE(f.Model->GetFileChanged());
}

// A starboard tank whose positive box and negative box are given in
// different frames (one by starboard numbers, the other by port numbers and
// mirrored), for a plain cutter and for one whose side nearest the centre
// line runs askew (y -3 aft to -4 forward, a face without a number of its
// own): the pieces hold the positive box less the hole, by the closed forms
// of the box and the trapezoidal prism, whatever the frames.
TEST(BoxConversion, PiecesFollowTheFrameEachBoxIsGivenIn) {
  // Positive x 10..30, y -8..-2, z 1..7: 720 at (20, -5, 4). Plain hole
  // x 15..20, y -5..-3, z 2..4: 20 at (17.5, -4, 3). Askew hole: width
  // 2 - u / 5 over u = x - 15 in 0..5, height 2: 15 at
  // (15 + 50/3 / 7.5, -4 - 5/3 / 7.5, 3).
  const T3DCoordinate whole{20, -5, 4}, plain{17.5, -4, 3}, askew{15 + (50.0 / 3) / 7.5, -4 - (5.0 / 3) / 7.5, 3};
  for (int variant = 0; variant < 8; ++variant) {
    const bool positiveMirrored = variant & 1, negativeMirrored = variant & 2, skewed = variant & 4;
    SCOPED_TRACE(testing::Message() << "positive mirrored " << positiveMirrored << ", negative mirrored "
                                    << negativeMirrored << ", askew " << skewed);
    TConversionFixture f;
    const std::uint8_t sb = MavaTanks::SideStarboard;
    f.AddConversionBox(positiveMirrored ? TBoxSides{"10", "30", "2", "8", "1", "7", sb}
                                        : TBoxSides{"10", "30", "-8", "-2", "1", "7", sb},
                       false);
    TMavaTankBoxCompartment* negative =
        f.AddConversionBox(negativeMirrored ? TBoxSides{"15", "20", "3", "5", "2", "4", sb}
                                            : TBoxSides{"15", "20", "-5", "-3", "2", "4", sb},
                           true);
    if (skewed) {
      // The near side: inside by port numbers, outside by starboard ones.
      negative->SetKind(MavaTanks::KindAdvancedBox);
      const int aftNear[2] = {negativeMirrored ? 2 : 4, negativeMirrored ? 6 : 8};
      const int forwardNear[2] = {negativeMirrored ? 10 : 12, negativeMirrored ? 14 : 16};
      for (int i : aftNear) negative->SetExpression(i, negativeMirrored ? "3" : "-3");
      for (int i : forwardNear) negative->SetExpression(i, negativeMirrored ? "4" : "-4");
    }
    const double hole = skewed ? 15.0 : 20.0;
    const T3DCoordinate h = skewed ? askew : plain;
    const double volume = 720.0 - hole;
    const T3DCoordinate centre{(720 * whole.X - hole * h.X) / volume, (720 * whole.Y - hole * h.Y) / volume,
                               (720 * whole.Z - hole * h.Z) / volume};
    const auto expectContents = [&](const char* When) {
      SCOPED_TRACE(When);
      EXPECT_NEAR(f.Tank->GetVolume(), volume, 1e-6);
      const T3DCoordinate g = f.Tank->GetCenterOfGravity();
      EXPECT_NEAR(g.X, centre.X, 1e-6);
      EXPECT_NEAR(g.Y, centre.Y, 1e-6);
      EXPECT_NEAR(g.Z, centre.Z, 1e-6);
    };
    expectContents("before");
    TDialogRecorder dialogs;
    ASSERT_TRUE(f.Tank->Convert(true, false));
    EXPECT_EQ(dialogs.Count(), 0u);
    EXPECT_FALSE(f.Tank->HasNegativeCompartment());
    expectContents("after");
    for (TMavaTankCompartment* piece : f.Tank->Compartments()) EXPECT_FALSE(piece->NotClosed);
  }
}

// An advanced positive box whose deck slopes from 7 at its aft end (x 10) to
// 9 forward (x 30), 6 wide and from z 1: split at the negative box's ends,
// each piece keeps the deck where it was (the pieces' end corners lie on the
// sloping edges). Wholly inside it the tank keeps its volume and centre
// (closed forms of the wedge-topped box less the hole) without a question;
// a negative box that reaches through the deck leaves the space the two
// shared, which differs from what the tank held and is asked about.
TEST(BoxConversion, PiecesOfASlopingBoxKeepItsFaces) {
  // h(x) = 6 + (x - 10) / 10 over 20 m, 6 wide: 840 at x 2866.67 / 140,
  // y 5, z (140 + 986.67 / 2) / 140.
  const double whole = 840.0;
  const T3DCoordinate wholeCentre{(2400 + 466.0 + 2.0 / 3) / 140, 5, (140 + (986.0 + 2.0 / 3) / 2) / 140};
  struct TCase {
    const char* What;
    std::string Top;
    double Volume;  // held after the conversion
    bool Asked;
  } cases[] = {
      {"inside", "4", whole - 20, false},
      // The deck stands at 7.5 .. 8 over x 15 .. 20: 5 x 2 x (7.75 - 2) shared.
      {"through the deck", "8", whole - 57.5, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TConversionFixture f;
    TMavaTankBoxCompartment* positive =
        f.AddConversionBox({"10", "30", "2", "8", "1", "7", MavaTanks::SidePort}, false);
    positive->SetKind(MavaTanks::KindAdvancedBox);
    for (int i : {15, 17}) positive->SetExpression(i, "9");
    f.AddConversionBox({"15", "20", "3", "5", "2", c.Top, MavaTanks::SidePort}, true);
    if (!c.Asked) {
      const T3DCoordinate g = f.Tank->GetCenterOfGravity();
      const T3DCoordinate expected{(whole * wholeCentre.X - 20 * 17.5) / c.Volume,
                                   (whole * wholeCentre.Y - 20 * 4) / c.Volume,
                                   (whole * wholeCentre.Z - 20 * 3) / c.Volume};
      EXPECT_NEAR(f.Tank->GetVolume(), c.Volume, 1e-6);
      EXPECT_NEAR(Distance3D(g, expected), 0.0, 1e-6);
    }
    const T3DCoordinate before = f.Tank->GetCenterOfGravity();
    TDialogRecorder dialogs;
    dialogs.Answer(mrYes);
    ASSERT_TRUE(f.Tank->Convert(true, false));
    EXPECT_EQ(dialogs.Count(), c.Asked ? 1u : 0u);
    EXPECT_FALSE(f.Tank->HasNegativeCompartment());
    EXPECT_NEAR(f.Tank->GetVolume(), c.Volume, 1e-6);
    if (!c.Asked) EXPECT_NEAR(Distance3D(f.Tank->GetCenterOfGravity(), before), 0.0, 1e-6);
    for (TMavaTankCompartment* piece : f.Tank->Compartments()) EXPECT_FALSE(piece->NotClosed);
  }
}

// A negative box on both sides (given by port or by starboard numbers)
// against wing boxes on either side, each given by its own side's numbers
// or mirrored: it takes its hole out of each wing. A one-sided negative box
// given by starboard numbers against a box on both sides takes its hole out
// of the starboard half. Closed forms of the boxes less the holes; nothing
// is asked since the contents stay.
TEST(BoxConversion, BothSidedCutterAndBothSidedBoxesInEitherFrame) {
  const std::uint8_t ps = MavaTanks::SidePort, sb = MavaTanks::SideStarboard, cl = MavaTanks::SideCentre;
  const TBoxSides portWing{"10", "30", "2", "8", "1", "7", ps}, starboardWing{"10", "30", "-8", "-2", "1", "7", sb},
      mirroredWing{"10", "30", "2", "8", "1", "7", sb}, bothSides{"10", "30", "0", "SHELL", "1", "7", cl};
  // Wings: 720 each at (20, +-5, 4); holes 20 each at (17.5, +-4, 3).
  const double wings = 1440 - 40;
  const T3DCoordinate wingsCentre{(1440 * 20 - 40 * 17.5) / wings, 0, (1440 * 4 - 40 * 3) / wings};
  // Both sides: 2400 at (20, 0, 4), less one hole at (17.5, -4, 3).
  const double whole = 2400 - 20;
  const T3DCoordinate wholeCentre{(2400 * 20 - 20 * 17.5) / whole, 20 * 4.0 / whole, (2400 * 4 - 20 * 3) / whole};
  struct TCase {
    const char* What;
    std::vector<TBoxSides> Positives;
    TBoxSides Negative;
    double Volume;
    T3DCoordinate Centre;
  } cases[] = {
      {"wings by their sides' numbers, hole by port numbers", {portWing, starboardWing},
       {"15", "20", "3", "5", "2", "4", cl}, wings, wingsCentre},
      {"wings by port numbers, hole by port numbers", {portWing, mirroredWing}, {"15", "20", "3", "5", "2", "4", cl},
       wings, wingsCentre},
      {"wings by their sides' numbers, hole by starboard numbers", {portWing, starboardWing},
       {"15", "20", "-5", "-3", "2", "4", cl}, wings, wingsCentre},
      {"both sides, starboard hole by starboard numbers", {bothSides}, {"15", "20", "-5", "-3", "2", "4", sb}, whole,
       wholeCentre},
      {"both sides, starboard hole by port numbers", {bothSides}, {"15", "20", "3", "5", "2", "4", sb}, whole,
       wholeCentre},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TConversionFixture f;
    for (const TBoxSides& p : c.Positives) f.AddConversionBox(p, false);
    f.AddConversionBox(c.Negative, true);
    for (const char* when : {"before", "after"}) {
      SCOPED_TRACE(when);
      EXPECT_NEAR(f.Tank->GetVolume(), c.Volume, 1e-6);
      EXPECT_NEAR(Distance3D(f.Tank->GetCenterOfGravity(), c.Centre), 0.0, 1e-6);
      if (when[0] == 'a') break;
      TDialogRecorder dialogs;
      ASSERT_TRUE(f.Tank->Convert(true, false));
      EXPECT_EQ(dialogs.Count(), 0u);
      EXPECT_FALSE(f.Tank->HasNegativeCompartment());
    }
  }
}
