// The frame table (positions, frame numbers and designations of a stepped
// table, reversed numbering, zero spacings, the ruler) and the skeleton's
// planes (kinds, names, lookups, moves, frame references and the record at
// its version gates).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingViewports.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// Steps (0, 600 mm) and (20, 700 mm) with frame 0 at 10 m, metric.
void FillSteppedTable(TMavaFrameTable& T, bool Reversed = false) {
  T.Clear();
  T.ZeroPosition = 10.0;
  T.Reversed = Reversed;
  T.Items = {{0, 600.0, 0.0}, {20, 700.0, 0.0}};
  // Items and ZeroPosition are written straight into the fields, so the step positions have to be
  // worked out again before any lookup. Step 0 then lies at 10 m and step 20 at 10 + 20 x 0.6 = 22
  // m.
  T.Recalculate(true);
}

// Writes the skeleton into a fresh buffer at the given version and returns the raw bytes. The size
// is passed explicitly because a binary record may hold zero bytes, which would otherwise end the
// string early.
std::string SkeletonBytes(TMavaSkeleton& S, std::uint16_t Version) {
  TMavaFileBuffer B;
  B.Version = Version;
  // Real numbers are single precision below version 147. ReadSkeleton repeats this rule, and the
  // two must agree or the reader steps through the record with the wrong field sizes.
  B.SinglePrecision = Version < 147;
  S.SaveBinary(B);
  return std::string(reinterpret_cast<const char*>(B.GetBytes()), static_cast<std::size_t>(B.Size()));
}

// Counterpart of SkeletonBytes. It succeeds only if no read error occurred and the buffer was used
// up exactly, so a reader that skips a field the writer stored fails here even when no error was
// raised.
bool ReadSkeleton(TMavaSkeleton& S, const std::string& Bytes, std::uint16_t Version) {
  TMavaFileBuffer B;
  B.Version = Version;
  B.SinglePrecision = Version < 147;
  // Corrupt records are fed through this helper on purpose, so the failure is taken from ReadError
  // and not shown.
  B.ShowReadError = false;
  B.AddData(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  B.Rewind();
  S.LoadBinary(B);
  return !B.ReadError && B.Position() == B.Size();
}

}  // namespace

TEST(FrameTable, SteppedTableMapsDesignationsAndPositions) {
  auto M = TTavren::Create();
  // T refers to the table held by the model's skeleton, so M has to outlive it.
  TMavaFrameTable& T = M->Skeleton->FrameTable;
  FillSteppedTable(T);
  // Step positions are kept in millimetres, while PositionOfFrame and FrameText work in metres.
  EXPECT_DOUBLE_EQ(T.GetStep(0).Position, 10000.0);
  EXPECT_DOUBLE_EQ(T.GetStep(1).Position, 22000.0);
  // Past the second step the count goes on from 22 m with 700 mm: #25 is 22 + 5 x 0.7 = 25.5.
  // Frames aft of 0 use the first spacing: #-5 is 10 - 5 x 0.6 = 7. An offset after the number is
  // in millimetres, a comma works as decimal sign (#12,5 is 10 + 12.5 x 0.6 = 17.5), and blanks
  // are ignored.
  struct {
    const char* Text;
    double X;
  } const Positions[] = {{"#10", 16.0}, {"#20", 22.0}, {"#25", 25.5}, {"#-5", 7.0}, {"#10+250", 16.25},
                         {"#10-450", 15.55}, {"#12,5", 17.5}, {"#0", 10.0}, {"#10 + 250", 16.25},
                         {" #10 - 450 ", 15.55}};
  for (const auto& C : Positions) {
    double x = -1.0;
    EXPECT_TRUE(T.PositionOfFrame(C.Text, x)) << C.Text;
    EXPECT_NEAR(x, C.X, 1e-9) << C.Text;
  }
  // Without the leading # even a plain number is no designation. A refused text also sets the
  // result to 0, which is why x starts at -1.
  for (const char* Refused : {"12", "#abc", "", "#", "abc"}) {
    double x = -1.0;
    EXPECT_FALSE(T.PositionOfFrame(Refused, x)) << Refused;
    EXPECT_EQ(x, 0.0);
  }
  // The nearest frame is returned: 6.29 / 0.6 = 10.48 gives 10.
  EXPECT_EQ(T.FrameNumberAt(16.29), 10);
  EXPECT_EQ(T.FrameNumberAt(22.0), 20);
  EXPECT_EQ(T.FrameNumberAt(25.5), 25);
  EXPECT_EQ(T.FrameNumberAt(7.0), -5);
  // So far out the count would run to hundreds of millions of frames; the answer is then 0, not a
  // huge number.
  EXPECT_EQ(T.FrameNumberAt(2e8), 0);
  // 16.3 m lies 10.5 spacings from frame 0: half-even gives frame 10.
  EXPECT_EQ(T.FrameText(16.3, false), "#10.5");
  // Off a frame, the text is the nearest frame plus or minus the rest in millimetres; only a half
  // spacing is written as a decimal.
  EXPECT_EQ(T.FrameText(16.1, false), "#10+100");
  EXPECT_EQ(T.FrameText(15.9, false), "#10-100");
  EXPECT_EQ(T.FrameText(16.0, false), "#10");
  // With the second argument true, only a position on a frame gets a text; anything between frames
  // gives an empty string.
  EXPECT_EQ(T.FrameText(16.3, true), "");
  EXPECT_EQ(T.FrameText(16.1, true), "");
  EXPECT_EQ(T.FrameText(16.0, true), "#10");
  EXPECT_EQ(T.FrameText(25.5, false), "#25");
}

// Reversed numbering turns the sign of both the frame count and the offset: #1 is 10 - 0.6 = 9.4,
// and #1+100 lies another 100 mm aft at 9.3.
TEST(FrameTable, ReversedNumberingRunsAft) {
  auto M = TTavren::Create();
  TMavaFrameTable& T = M->Skeleton->FrameTable;
  FillSteppedTable(T, true);
  double x = 0.0;
  ASSERT_TRUE(T.PositionOfFrame("#1", x));
  EXPECT_NEAR(x, 9.4, 1e-9);
  ASSERT_TRUE(T.PositionOfFrame("#1+100", x));
  EXPECT_NEAR(x, 9.3, 1e-9);
  ASSERT_TRUE(T.PositionOfFrame("#20", x));
  EXPECT_NEAR(x, -2.0, 1e-9);
  EXPECT_EQ(T.FrameNumberAt(9.4), 1);
  // Frame 20 lies at 10 - 12 = -2, and one spacing of the second step further aft, 700 mm, is
  // frame 21.
  EXPECT_EQ(T.FrameNumberAt(-2.7), 21);
  EXPECT_EQ(T.FrameText(9.3, false), "#1+100");
}

TEST(FrameTable, ImperialTableCountsInFeet) {
  auto M = TTavren::Create();
  M->ProjectSettings->UnitSystem = 1;
  TMavaFrameTable& T = M->Skeleton->FrameTable;
  T.ZeroPosition = 5.0;
  T.Items = {{0, 2.0, 0.0}};
  T.Recalculate(false);
  // Imperial spacings are already in the unit of the positions, so no factor of 1000 applies: #3
  // is 5 + 3 x 2 = 11 feet.
  EXPECT_EQ(T.SpacingScale(), 1.0);
  double x = 0.0;
  ASSERT_TRUE(T.PositionOfFrame("#3", x));
  EXPECT_DOUBLE_EQ(x, 11.0);
  EXPECT_EQ(T.FrameText(11.0, false), "#3");
  // (11.9 - 5) / 2 = 3.45 spacings, so the nearest frame is 3.
  EXPECT_EQ(T.FrameNumberAt(11.9), 3);
  // Between frames the designation counts in feet too: rounding positions
  // to whole feet read everything within two feet of a frame as that frame.
  struct {
    double X;
    const char* Text;
  } const Between[] = {{12.0, "#3.5"}, {11.5, "#3+0.5"}, {12.75, "#4-0.25"}, {13.0, "#4"}, {4.4, "#0-0.6"}};
  // Each position is checked both ways, and only 13.0, which lies on frame 4, keeps its text when
  // exact frames are asked for. For 12.75 the nearest frame is 4 at 13 feet, hence the offset of
  // -0.25.
  for (const auto& C : Between) {
    EXPECT_EQ(T.FrameText(C.X, false), C.Text) << C.X;
    EXPECT_EQ(T.FrameText(C.X, true), C.X == 13.0 ? C.Text : "") << C.X;
    ASSERT_TRUE(T.PositionOfFrame(C.Text, x)) << C.Text;
    EXPECT_NEAR(x, C.X, 1e-9) << C.Text;
  }
  // The ruler's ticks are a spacing long, in feet.
  EXPECT_DOUBLE_EQ(T.MinSpacing(), 2.0);
}

// Tables worked by hand: frames aft of frame 0 in a step of their own, a
// table without frame 0, a single step, and numbering from forward aft
// with negative frames forward of frame 0. Every designation is read back.
TEST(FrameTable, HandWorkedTablesWithNegativeFrames) {
  auto M = TTavren::Create();
  TMavaFrameTable& T = M->Skeleton->FrameTable;
  // Two rows worked through: 7.8 m in the first table is 2.8 m forward of frame -10, or 5.6
  // spacings, so the nearest frame is -4 at 8.0 m and the rest is -200. In the reversed table
  // frame 50 is at 65 m and frame 51 at 64.4 m; 64.65 m lies 250 mm forward of frame 51, and
  // forward counts as minus there.
  struct {
    double Zero;
    bool Reversed;
    std::vector<TMavaSpacingStep> Steps;
    std::vector<std::pair<double, const char*>> Texts;  // position (m), designation
  } const Tables[] = {
      // 500 mm aft of frame 0 from frame -10 (at 5 m), 600 mm from frame 0 (at 10 m)
      {10.0, false, {{-10, 500, 0}, {0, 600, 0}},
       {{5.0, "#-10"}, {4.0, "#-12"}, {4.25, "#-11.5"}, {7.8, "#-4-200"}, {11.8, "#3"}, {10.15, "#0+150"}}},
      // no frame 0: frame 5 lies 5 x 600 mm forward of the zero position
      {10.0, false, {{30, 700, 0}, {5, 600, 0}}, {{13.0, "#5"}, {10.0, "#0"}, {28.0, "#30"}, {35.0, "#40"}}},
      // frame 0 inside the step of frame -3: frame -20 lies 17 x 500 mm aft of frame -3
      {10.0, false, {{-20, 500, 0}, {-3, 600, 0}, {10, 700, 0}},
       {{8.2, "#-3"}, {-0.3, "#-20"}, {-2.8, "#-25"}, {16.0, "#10"}, {10.0, "#0"}}},
      // one step
      {10.0, false, {{0, 600, 0}}, {{8.8, "#-2"}, {9.7, "#-0.5"}, {10.6, "#1"}}},
      // numbered from the forward perpendicular (100 m) aft
      {100.0, true, {{-5, 500, 0}, {0, 700, 0}, {50, 600, 0}},
       {{102.5, "#-5"}, {103.5, "#-7"}, {102.25, "#-4.5"}, {65.0, "#50"}, {59.0, "#60"}, {64.7, "#50.5"},
        {64.65, "#51-250"}, {64.9, "#50+100"}}},
  };
  for (const auto& Table : Tables) {
    // One table serves all the rows, so it is emptied first and nothing of the previous row can
    // carry over.
    T.Clear();
    T.ZeroPosition = Table.Zero;
    T.Reversed = Table.Reversed;
    // The steps of the second row are given in falling order on purpose: its expected positions
    // hold only if frame 5 is treated as the earlier step.
    T.Items = Table.Steps;
    T.Recalculate(true);
    for (const auto& [X, Text] : Table.Texts) {
      SCOPED_TRACE(Text);
      EXPECT_EQ(T.FrameText(X, false), Text);
      double Back = -1.0;
      ASSERT_TRUE(T.PositionOfFrame(Text, Back));
      EXPECT_NEAR(Back, X, 1e-9);
    }
  }
}

TEST(FrameTable, ZeroSpacingNeverDivides) {
  auto M = TTavren::Create();
  TMavaFrameTable& T = M->Skeleton->FrameTable;
  // A zero spacing set in memory (not read from a file): the later step
  // counts with the earlier step's spacing, a lone zero step numbers nothing.
  T.ZeroPosition = 0.0;
  T.Items = {{0, 500.0, 0.0}, {10, 0.0, 0.0}};
  T.Recalculate(false);
  // Step 10 lies at 5 m. With its own spacing of zero, the remaining 2 m are divided by the
  // earlier 500 mm, giving 10 + 4 = 14.
  EXPECT_EQ(T.FrameNumberAt(7.0), 14);
  EXPECT_EQ(T.FrameText(7.0, false), "#14");
  T.Items = {{0, 0.0, 0.0}};
  T.Recalculate(false);
  EXPECT_EQ(T.FrameNumberAt(3.0), 0);
  EXPECT_EQ(T.FrameText(3.0, false), "");
  EXPECT_TRUE(T.RulerTicks(0.0, 10.0).empty());
  // Positions that cannot be turned into a frame number, not-a-number or far beyond the integer
  // range, give frame 0 or an empty text.
  EXPECT_EQ(T.FrameNumberAt(std::nan("")), 0);
  EXPECT_EQ(T.FrameText(1e300, false), "");

  // Read from a file, a zero spacing becomes the previous one (1 for the first).
  TMavaFileBuffer B;
  B.Version = CurrentVersion;
  T.Items = {{0, 0.0, 0.0}, {5, 600.0, 0.0}, {9, 0.0, 0.0}};
  T.SaveBinary(B);
  B.Rewind();
  TMavaFrameTable Back(M->Skeleton.get());
  Back.LoadBinary(B);
  ASSERT_EQ(Back.Count(), 3);
  EXPECT_EQ(Back.GetStep(0).Spacing, 1.0);
  EXPECT_EQ(Back.GetStep(2).Spacing, 600.0);
}

TEST(FrameTable, RecordGatesAndBoundedCount) {
  // Only stored fields are compared here, so the tables need neither a skeleton nor a
  // recalculation.
  TMavaFrameTable T;
  T.ZeroPosition = 3.5;
  T.Reversed = true;
  T.Items = {{-3, 600.0, 1.0}, {4, 650.0, 2.0}};
  // The steps are in the record at all three versions, the zero position from Fv706 and the
  // reversed flag from Fv713. A field the version lacks is expected at its default after reading.
  struct {
    std::uint16_t Version;
    double Zero;
    bool Reversed;
  } const Cases[] = {{Fv628, 0.0, false}, {Fv706, 3.5, false}, {Fv713, 3.5, true}};
  for (const auto& C : Cases) {
    TMavaFileBuffer B;
    B.Version = C.Version;
    T.SaveBinary(B);
    B.Rewind();
    TMavaFrameTable Back;
    Back.LoadBinary(B);
    EXPECT_FALSE(B.ReadError);
    // The reader must apply the same gates as the writer; a mismatch would leave bytes over or run
    // past the end.
    EXPECT_EQ(B.Position(), B.Size());
    EXPECT_EQ(Back.ZeroPosition, C.Zero);
    EXPECT_EQ(Back.Reversed, C.Reversed);
    EXPECT_EQ(Back.Items, T.Items);
  }
  TMavaFileBuffer B;
  B.Version = CurrentVersion;
  B.ShowReadError = false;
  // A record built by hand: zero position, reversed flag, then a step count of 100 million with no
  // steps behind it. The reader has to fail and keep no steps at all.
  B.AddFloat(0.0);
  B.AddBoolean(false);
  B.AddInteger(100000000);
  B.Rewind();
  TMavaFrameTable Back;
  Back.LoadBinary(B);
  EXPECT_TRUE(B.ReadError);
  EXPECT_EQ(Back.Count(), 0);
}

TEST(FrameTable, RulerTicksCoverTheRangeAndStopWhenTooDense) {
  auto M = TTavren::Create();
  TMavaFrameTable& T = M->Skeleton->FrameTable;
  FillSteppedTable(T);
  const std::vector<TMavaFrameTick> Ticks = T.RulerTicks(15.0, 24.0);
  ASSERT_FALSE(Ticks.empty());
  // Frame 9 is at 15.4 m, while frame 8 at 14.8 m falls outside. At the other end frame 22 is at
  // 23.4 m and frame 23 at 24.1 m is out.
  EXPECT_EQ(Ticks.front().Frame, 9);
  EXPECT_EQ(Ticks.back().Frame, 22);
  for (const TMavaFrameTick& Tick : Ticks) {
    EXPECT_GE(Tick.Position, 15.0);
    EXPECT_LE(Tick.Position, 24.0);
    EXPECT_EQ(Tick.Major, Tick.Frame % 5 == 0);
  }
  EXPECT_TRUE(T.RulerTicks(16.0, 16.1).empty());  // a single frame
  EXPECT_TRUE(T.RulerTicks(-1000.0, 1000.0).empty());  // 1000 frames or more
  FillSteppedTable(T, true);
  const std::vector<TMavaFrameTick> Aft = T.RulerTicks(5.0, 9.5);
  ASSERT_FALSE(Aft.empty());
  // Ticks run by rising position, so reversed numbering gives falling frame numbers: frame 8 at
  // 5.2 m comes first, frame 1 at 9.4 m last.
  EXPECT_EQ(Aft.front().Frame, 8);
  EXPECT_EQ(Aft.back().Frame, 1);
}

TEST(FrameTable, MoveAndScaleKeepTheNumbering) {
  auto M = TTavren::Create();
  TMavaFrameTable& T = M->Skeleton->FrameTable;
  FillSteppedTable(T);
  // Only the X part of the shift matters to the table: the zero position becomes 12 m, and #10
  // moves along to 12 + 6 = 18 m.
  T.Move({2.0, 5.0, 5.0});
  double x = 0.0;
  ASSERT_TRUE(T.PositionOfFrame("#10", x));
  EXPECT_NEAR(x, 18.0, 1e-9);
  // Metres to feet: the spacings become feet (millimetres / 1000 first).
  T.Scale({1.0 / 0.304801, 1.0, 1.0});
  EXPECT_NEAR(T.ZeroPosition, 12.0 / 0.304801, 1e-9);
  EXPECT_NEAR(T.GetStep(0).Spacing, 0.6 / 0.304801, 1e-9);
}

TEST(SkeletonPlane, SetPlaneDerivesTheKind) {
  auto M = TTavren::Create();
  TMavaSkeleton& S = *M->Skeleton;
  // The equation is stored with its normal turned to the positive axis, so -x + 5 = 0 becomes x -
  // 5 = 0. The distance is then -D, here 5.
  TMavaSkeletonPlane* P = S.NewPlane({-1.0, 0.0, 0.0, 5.0});
  EXPECT_EQ(P->PlaneType, MavaSkeletonKinds::TransverseBulkhead);
  EXPECT_EQ(P->Plane.A, 1.0);
  EXPECT_EQ(P->Plane.D, -5.0);
  EXPECT_EQ(P->GetDistance(), 5.0);
  // A normal slightly off the axis still counts as axis-aligned, so small rounding in the
  // coefficients does not turn a bulkhead into a sloped plane.
  P->SetPlane({0.0, 0.99995, 0.01, 0.0});
  EXPECT_EQ(P->PlaneType, MavaSkeletonKinds::LongitudinalBulkhead);
  P->SetPlane({0.0, 0.0, -1.0, 2.0});
  EXPECT_EQ(P->PlaneType, MavaSkeletonKinds::Deck);
  EXPECT_EQ(P->GetDistance(), 2.0);
  P->SetPlane({0.0, 0.7, 0.7, 0.0});
  EXPECT_EQ(P->PlaneType, MavaSkeletonKinds::SlopedPlane);
}

TEST(SkeletonPlane, NamesAreRefusedAndFound) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  TMavaSkeleton& S = *M->Skeleton;
  TMavaSkeletonPlane* Deck = S.NewPlane({0, 0, 1, -3});
  Deck->SetName("  deck 1 ");
  EXPECT_EQ(Deck->Name, "deck 1");
  // Names are compared trimmed and without regard to case. A name starting with # or reading as a
  // number, with a decimal comma too, is refused, as are the reserved words, the empty name and
  // one already taken.
  for (const char* Name : {"Shell", " S ", "#3", "12", "1,5", "Deck 1", ""})
    EXPECT_FALSE(S.ValidName(Name, false, nullptr)) << Name;
  // The last argument is the plane being renamed; its own name must not count as a duplicate.
  EXPECT_TRUE(S.ValidName("Deck 1", false, Deck));
  EXPECT_TRUE(S.ValidName("Tank top", false, nullptr));
  EXPECT_EQ(Dialogs.Count(), 0u);
  // The same refusal shows a message only when the second argument asks for it.
  EXPECT_FALSE(S.ValidName("12", true, nullptr));
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "Invalid name!");

  // The second argument is a set of kinds: a plane with the right name but a kind outside the set
  // is not found.
  EXPECT_EQ(S.FindPlaneByName("DECK 1", MavaSkeletonKinds::Bit(MavaSkeletonKinds::Deck)), Deck);
  EXPECT_EQ(S.FindPlaneByName("DECK 1", MavaSkeletonKinds::Bit(MavaSkeletonKinds::SlopedPlane)), nullptr);
  // The opposite normal describes the same plane, so the search must not depend on orientation.
  EXPECT_EQ(S.FindPlane({0, 0, -1, 3}), Deck);
  T3DPlane Found;
  EXPECT_TRUE(S.FindBoundaryPlane("Deck 1", MavaSkeletonKinds::All, Found));
  EXPECT_EQ(Found.D, -3.0);
  EXPECT_FALSE(S.FindBoundaryPlane("Deck 2", MavaSkeletonKinds::All, Found));
  // A failed search clears the result, so the deck found just before cannot linger in it.
  EXPECT_EQ(Found.C, 0.0);
  // An unset boundary names no plane, not one without a name.
  S.NewPlane({0, 1, 0, -1});
  EXPECT_FALSE(S.FindBoundaryPlane("", MavaSkeletonKinds::All, Found));
}

TEST(SkeletonPlane, FrameDesignationsAsBoundariesAndReferences) {
  auto M = TTavren::Create();
  TMavaSkeleton& S = *M->Skeleton;
  FillSteppedTable(S.FrameTable);
  T3DPlane Found;
  // A frame designation stands for a transverse plane that is in no list: x = 16.25 gives D =
  // -16.25. It is therefore found only if transverse bulkheads are among the wanted kinds.
  ASSERT_TRUE(S.FindBoundaryPlane("#10+250", MavaSkeletonKinds::Bit(MavaSkeletonKinds::TransverseBulkhead), Found));
  EXPECT_EQ(Found.A, 1.0);
  EXPECT_NEAR(Found.D, -16.25, 1e-12);
  EXPECT_FALSE(S.FindBoundaryPlane("#10+250", MavaSkeletonKinds::Bit(MavaSkeletonKinds::Deck), Found));

  TMavaSkeletonPlane* Bulkhead = S.NewPlane({1, 0, 0, -16.0});
  // A frame reference takes precedence over the stored equation: #12 is 10 + 12 x 0.6 = 17.2 m
  // although the plane was made at 16 m. Moving the zero position by 1 m takes the plane along to
  // 18.2 m.
  Bulkhead->FrameReference = "#12";
  EXPECT_NEAR(Bulkhead->GetPlane().D, -17.2, 1e-12);
  EXPECT_EQ(Bulkhead->DefaultName(true), "BH#12");
  S.FrameTable.ZeroPosition = 11.0;
  S.FrameTable.Recalculate(false);
  EXPECT_NEAR(Bulkhead->GetPlane().D, -18.2, 1e-12);
  // With no frames left the reference cannot be resolved; the plane falls back to its stored
  // equation at 16 m and the reference is dropped.
  S.FrameTable.Clear();
  EXPECT_NEAR(Bulkhead->GetPlane().D, -16.0, 1e-12);
  EXPECT_EQ(Bulkhead->FrameReference, "");
}

TEST(SkeletonPlane, DefaultNamesOfEachKind) {
  auto M = TTavren::Create();
  TMavaSkeleton& S = *M->Skeleton;
  // Axis-aligned planes are named by a prefix for their kind and their distance in the project's
  // units. The frame table is empty here, so the bulkhead also gets its distance instead of a
  // frame designation.
  EXPECT_EQ(S.NewPlane({0, 0, 1, -2.5})->DefaultName(true), "DK" + M->ProjectUnits->FormatZ(2.5));
  EXPECT_EQ(S.NewPlane({0, 1, 0, -1})->DefaultName(true), "LB" + M->ProjectUnits->FormatY(1.0));
  EXPECT_EQ(S.NewPlane({1, 0, 0, -7})->DefaultName(true), "BH" + M->ProjectUnits->FormatX(7.0));
  TMavaSkeletonPlane* Sloped = S.NewPlane({0, 0.6, 0.8, -1});
  Sloped->SetName("Pl1");
  // Sloped planes have no single distance to be named by; they are numbered, and since Pl1 is
  // taken the next one is Pl2.
  EXPECT_EQ(S.NewPlane({0.6, 0, 0.8, -1})->DefaultName(true), "Pl2");
}

TEST(SkeletonPlane, MoveAndScaleFollowTheDefiningGeometry) {
  auto M = TTavren::Create();
  TMavaSkeleton& S = *M->Skeleton;
  TMavaSkeletonPlane* Sloped = S.NewPlane(PlanePoints({0, 0, 1}, {10, 0, 1}, {0, 2, 3}));
  // NewPlane receives only the equation, so the three defining points are set by hand. Move and
  // Scale have to carry the points and the equation together.
  Sloped->Points[0] = {0, 0, 1};
  Sloped->Points[1] = {10, 0, 1};
  Sloped->Points[2] = {0, 2, 3};
  TMavaSkeletonPlane* Deck = S.NewPlane({0, 0, 1, -4});
  // Adding planes may have marked the file as changed; clearing the flag makes the later check
  // prove that Move sets it.
  M->SetFileChanged(false);
  S.Move({1.0, 2.0, 0.5});
  EXPECT_EQ(Sloped->Points[2].X, 1.0);
  EXPECT_EQ(Sloped->Points[2].Y, 4.0);
  EXPECT_EQ(Sloped->Points[2].Z, 3.5);
  for (const T3DCoordinate& P : Sloped->Points) EXPECT_NEAR(DistanceToPlane(P, Sloped->Plane), 0.0, 1e-12);
  // The moved plane is the old one shifted: (1, 2, 0.5) from a point on it lies on it.
  EXPECT_NEAR(DistanceToPlane({1.0, 2.0, 1.5}, Sloped->Plane), 0.0, 1e-12);
  EXPECT_EQ(Deck->GetDistance(), 4.5);
  EXPECT_TRUE(M->GetFileChanged());
  S.Scale({2.0, 2.0, 2.0});
  EXPECT_EQ(Deck->GetDistance(), 9.0);
  // The point was first moved and then scaled: (10 + 1) x 2 = 22.
  EXPECT_EQ(Sloped->Points[1].X, 22.0);
}

TEST(Skeleton, RecordRoundTripsAtItsGates) {
  auto M = TTavren::Create();
  TMavaSkeleton& S = *M->Skeleton;
  FillSteppedTable(S.FrameTable, true);
  S.Settings.SkeletonNumber1 = 7;
  TMavaSkeletonPlane* Bulkhead = S.NewPlane({1, 0, 0, -16});
  Bulkhead->SetName("Engine room aft");
  Bulkhead->FrameReference = "#10";
  Bulkhead->Flag711 = true;
  TMavaSkeletonPlane* Sloped = S.NewPlane(PlanePoints({0, 0, 1}, {10, 0, 1}, {0, 2, 3}));
  Sloped->SetName("Hopper \xc3\xa9");
  Sloped->Points[0] = {0, 0, 1};
  Sloped->Points[1] = {10, 0, 1};
  Sloped->Points[2] = {0, 2, 3};
  S.NewPlane({0, 1, 0, -2})->SetName("LB2");

  // Each version adds or drops fields at its gate, and every one is read into a new model so that
  // missing fields show their defaults.
  for (std::uint16_t Version : {std::uint16_t(Fv347), std::uint16_t(Fv447), std::uint16_t(Fv628), std::uint16_t(Fv706),
                                std::uint16_t(Fv711), std::uint16_t(Fv713), std::uint16_t(CurrentVersion)}) {
    SCOPED_TRACE(Version);
    const std::string Bytes = SkeletonBytes(S, Version);
    auto Other = TTavren::Create();
    ASSERT_TRUE(ReadSkeleton(*Other->Skeleton, Bytes, Version));
    // Writing the reloaded skeleton at the same version must give identical bytes; this also
    // covers fields not compared one by one below.
    EXPECT_EQ(SkeletonBytes(*Other->Skeleton, Version), Bytes);
    TMavaSkeleton& Back = *Other->Skeleton;
    ASSERT_EQ(Back.PlaneCount(), 3);
    EXPECT_EQ(Back.GetPlane(0)->Name, "Engine room aft");
    EXPECT_EQ(Back.GetPlane(0)->FrameReference, Version >= Fv628 ? "#10" : "");
    EXPECT_EQ(Back.GetPlane(0)->Flag711, Version >= Fv711);
    EXPECT_EQ(Back.GetPlane(1)->Name, "Hopper \xc3\xa9");
    EXPECT_EQ(Back.GetPlane(1)->PlaneType, MavaSkeletonKinds::SlopedPlane);
    EXPECT_NEAR(Back.GetPlane(1)->Points[2].Z, 3.0, 1e-6);
    EXPECT_EQ(Back.FrameTable.Count(), Version >= Fv628 ? 2 : 0);
    EXPECT_EQ(Back.FrameTable.Reversed, Version >= Fv713);
    // Before Fv628 the settings are not in the record, so the default of 10 remains.
    EXPECT_EQ(Back.Settings.SkeletonNumber1, Version >= Fv628 ? 7 : 10);
  }
}

TEST(Skeleton, CorruptRecordsFailTheRead) {
  auto M = TTavren::Create();
  TMavaFileBuffer Huge;
  Huge.Version = CurrentVersion;
  // The record starts with the number of planes. This one claims the largest 32-bit count and then
  // ends, so reading must fail without leaving planes behind.
  Huge.AddInteger(0x7fffffff);
  const std::string HugeBytes(reinterpret_cast<const char*>(Huge.GetBytes()), static_cast<std::size_t>(Huge.Size()));
  EXPECT_FALSE(ReadSkeleton(*M->Skeleton, HugeBytes, CurrentVersion));
  EXPECT_EQ(M->Skeleton->PlaneCount(), 0);

  // A plane kind outside 0..3 leaves the rest of the record unreadable.
  TMavaSkeleton& S = *M->Skeleton;
  // The kind is written directly into the field because SetPlane would derive a valid one from the
  // equation.
  S.NewPlane({0, 0, 1, -1})->PlaneType = 9;
  const std::string Bad = SkeletonBytes(S, CurrentVersion);
  auto Other = TTavren::Create();
  EXPECT_FALSE(ReadSkeleton(*Other->Skeleton, Bad, CurrentVersion));
}

TEST(Skeleton, AddPlaneThroughThreeSelectedPoints) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  TMavaSkeleton& S = *M->Skeleton;
  TMavaSubdivisionSurface& Hull = *M->Surface;
  auto Select = [&](std::initializer_list<T3DCoordinate> Points) {
    // The loop walks a copy of the selection, so deselecting a point cannot disturb the iteration.
    // Old points stay in the hull and only the new ones end up selected.
    for (TMavaSubdivisionControlPoint* P : std::vector<TMavaSubdivisionControlPoint*>(
             Hull.SelectedControlPoints.begin(), Hull.SelectedControlPoints.end()))
      P->SetSelected(false);
    for (const T3DCoordinate& P : Points) Hull.AddControlPoint(P, false)->SetSelected(true);
  };
  EXPECT_EQ(S.AddPlane(), nullptr);  // nothing selected: nothing asked
  Select({{1, 0, 0}, {1, 1, 0}, {1, 0, 1}});
  // Answers to the input box are queued beforehand. The blanks around this one must be gone from
  // the plane's name.
  Dialogs->InputAnswers.push_back({" Aft peak "});
  TMavaSkeletonPlane* P = S.AddPlane();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Name, "Aft peak");
  EXPECT_EQ(P->PlaneType, MavaSkeletonKinds::TransverseBulkhead);
  EXPECT_EQ(P->Points[1].Y, 1.0);
  ASSERT_EQ(Dialogs->Inputs.size(), 1u);
  EXPECT_EQ(Dialogs->Inputs[0].second, std::vector<std::string>{"Description:"});

  // The same plane again, through other points of it.
  Select({{1, 5, 5}, {1, 6, 5}, {1, 5, 6}});
  EXPECT_EQ(S.AddPlane(), nullptr);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "A plane with this definition already exists\nAft peak");

  // Three points on one line span no plane.
  Select({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
  EXPECT_EQ(S.AddPlane(), nullptr);
  EXPECT_EQ(Dialogs.Messages().back().Text, "This is not a valid plane");

  // A refused name or a cancelled box leaves the skeleton as it was.
  Select({{0, 0, 3}, {1, 0, 3}, {0, 1, 3}});
  // The geometry is new, but the name differs from the existing one only in case and is refused.
  Dialogs->InputAnswers.push_back({"Aft Peak"});
  EXPECT_EQ(S.AddPlane(), nullptr);
  EXPECT_EQ(Dialogs.Messages().back().Text, "Invalid name!");
  // No answer is queued any more, which stands for a cancelled input box: no plane is added.
  EXPECT_EQ(S.AddPlane(), nullptr);
  EXPECT_EQ(S.PlaneCount(), 1);
}

TEST(FrameTable, RulersInViewsAndGraphsFollowTheTicks) {
  auto M = TTavren::Create();
  TMavaFrameTable& T = M->Skeleton->FrameTable;
  FillSteppedTable(T);
  // The 3D ruler: a base line, one line per tick, numbers on multiples of five.
  TRecordingOpenGLViewport V;
  V.BoxMin = {15.0, -5.0, 0.0};
  V.BoxMax = {24.0, 5.0, 8.0};
  V.Capabilities[GcTexture2D] = true;
  T.DrawInViewport(V);
  const std::vector<TMavaFrameTick> Ticks = T.RulerTicks(15.0, 24.0);
  EXPECT_EQ(V.CallsOf("Lines").size(), Ticks.size() + 1);
  std::vector<std::string> Big, Small;
  for (const TViewportCall& C : V.CallsOf("DrawText")) Big.push_back(C.Text);
  for (const TViewportCall& C : V.CallsOf("DrawTextW")) Small.push_back(C.Text);
  EXPECT_EQ(Big, (std::vector<std::string>{"10", "15", "20"}));
  EXPECT_EQ(Small.size(), Ticks.size() - 3);  // fewer than 20 frames: every frame numbered
  // Texturing was on before the call and must be on again afterwards, or whatever is drawn next
  // would lose it.
  EXPECT_TRUE(V.Capabilities[GcTexture2D]);
  EXPECT_TRUE(V.Lighting);

  // The 2D ruler in the stand-in of its font, numbers under the long ticks.
  TRecordingViewport Canvas;
  T.DrawOnCanvas(Canvas, 15.0, 24.0, true, 0, false);
  EXPECT_EQ(Canvas.CallsOf("Polyline").size(), Ticks.size() + 1);
  ASSERT_FALSE(Canvas.CallsOf("SetFontName").empty());
  EXPECT_EQ(Canvas.CallsOf("SetFontName")[0].Text, "Liberation Sans");
  // Frames 10, 15 and 20 are the only multiples of five in the range, so three numbers are
  // written.
  EXPECT_EQ(Canvas.CallsOf("TextOut").size(), 3u);

  // An empty table draws nothing.
  T.Clear();
  TRecordingOpenGLViewport Empty;
  T.DrawInViewport(Empty);
  EXPECT_TRUE(Empty.Calls.empty());
}
