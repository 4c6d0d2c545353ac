// The viewport-window layout record of the model file: which window each
// record belongs to, and damaged layouts refused whole.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "viewports/MavaWindowLayout.h"

namespace {

// Builds a three-record layout that the tests write into a TMavaFileBuffer, rewind and read back.
// The round trip runs under three file versions and checks that the buffer stands right after the
// layout. The damage test cuts one good layout into pieces under false counts and expects a failed
// read, the error flag and an empty vector each time. A further test checks the record-to-window
// mapping by itself.
std::vector<TMavaWindowLayoutRecord> ThreeWindows() {
  std::vector<TMavaWindowLayoutRecord> R(3);
  R[0].Place = {0, 0.0, 0.5, 0.5, 0.5};
  R[0].Settings.View = VLeft;
  R[1].Place = {0, 0.5, 0.0, 0.5, 1.0};
  R[1].Settings.View = VFront;
  R[1].Settings.Zoom = 3;
  R[2].Place = {0, 0.0, 0.0, 0.5, 0.5};
  R[2].Settings.Angle = 35;
  R[2].Settings.ShowAxis = true;
  return R;
}

}  // namespace

TEST(WindowLayout, RecordsGoBackToThePositionsTheyWereWrittenFrom) {
  // Written: positions 1 .. N-1, then 0 (the active window) last.
  struct TCase {
    int Count;
    std::vector<int> Positions;
  };
  const TCase Cases[] = {{1, {0}}, {2, {1, 0}}, {3, {1, 2, 0}}, {5, {1, 2, 3, 4, 0}}};
  for (const TCase& C : Cases)
    for (int k = 0; k < C.Count; ++k) EXPECT_EQ(WindowLayoutPosition(k, C.Count), C.Positions[k]) << C.Count << " " << k;
}

TEST(WindowLayout, ReadsBackWhatWasWrittenInOldAndNewVersions) {
  for (std::uint16_t Version : {std::uint16_t(Fv311), std::uint16_t(Fv381), std::uint16_t(fv1710)}) {
    TMavaFileBuffer B;
    B.Version = Version;
    // The values compared below (0.5, 1.0 and 3) are exact in single precision too, so EXPECT_EQ
    // needs no tolerance.
    B.SinglePrecision = Version < Fv500;
    WriteWindowLayout(B, ThreeWindows());
    B.AddInteger(4711);  // what follows the layout stays in step
    B.Rewind();
    std::vector<TMavaWindowLayoutRecord> R;
    ASSERT_TRUE(ReadWindowLayout(B, R)) << Version;
    ASSERT_EQ(R.size(), 3u);
    EXPECT_EQ(R[1].Place.Top, 0.5);
    EXPECT_EQ(R[1].Place.Width, 1.0);
    EXPECT_EQ(R[1].Settings.Zoom, 3.0);
    // ThreeWindows leaves this record's View unset, so the default has to survive the trip.
    EXPECT_EQ(R[2].Settings.View, VPerspective);
    std::int32_t Next = 0;
    B.LoadInteger(Next);
    EXPECT_EQ(Next, 4711) << Version;
  }
}

TEST(WindowLayout, DamagedLayoutsAreRefusedWhole) {
  TMavaFileBuffer Good;
  Good.Version = fv1710;
  WriteWindowLayout(Good, ThreeWindows());
  // Takes off the 4-byte count; the rest divides evenly because the three records have equal size.
  const std::int64_t One = (Good.Size() - 4) / 3;

  struct TCase {
    const char* What;
    std::int32_t Count;
    std::int64_t RecordBytes;  // of the good layout kept after the count
  };
  const TCase Cases[] = {
      {"negative count", -1, 3 * One},
      {"count beyond any window list", MaxLayoutWindows + 1, 3 * One},
      {"largest count", 0x7FFFFFFF, 3 * One},
      {"more records than bytes", 4, 3 * One},
      {"last record cut short", 3, 3 * One - 1},
      {"second record cut short", 3, One + 5},
      {"count without records", 1, 0},
  };
  for (const TCase& C : Cases) {
    TMavaFileBuffer B;
    B.ShowReadError = false;
    B.Version = fv1710;
    B.AddInteger(C.Count);
    // Skips the good layout's own count, since the case's count is already written in its place.
    B.AddData(Good.GetBytes() + 4, C.RecordBytes);
    B.Rewind();
    // Starts with one record, so the empty check proves that a refused read clears the vector.
    std::vector<TMavaWindowLayoutRecord> R(1);
    EXPECT_FALSE(ReadWindowLayout(B, R)) << C.What;
    EXPECT_TRUE(B.ReadError) << C.What;
    EXPECT_TRUE(R.empty()) << C.What;
  }
  // The whole layout, and no layout at all, read.
  Good.Rewind();
  std::vector<TMavaWindowLayoutRecord> R;
  EXPECT_TRUE(ReadWindowLayout(Good, R));
  EXPECT_EQ(R.size(), 3u);
  TMavaFileBuffer None;
  None.AddInteger(0);
  None.Rewind();
  // R still holds the three records read above, so a zero count must clear them and yet succeed.
  EXPECT_TRUE(ReadWindowLayout(None, R));
  EXPECT_TRUE(R.empty());
}
