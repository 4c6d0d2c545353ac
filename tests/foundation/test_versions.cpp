/*
 * Checks how numeric file versions turn into text and into major and minor parts, and which
 * numbers count as valid. A TDialogRecorder created before the calls records the messages they
 * raise, so a test can count them and read their text.
 */
#include <gtest/gtest.h>

#include "foundation/MavaVersionUnit.h"
#include "support/RecordingDialogs.h"

TEST(FileVersions, Texts) {
  struct { std::uint16_t v; const char* text; } cases[] = {
      {0, "1.00"}, {22, "2.99"}, {319, "13.31"}, {354, "15.40"}, {147, "5.00"}, {384, "17.10"}};
  TDialogRecorder rec;
  for (auto c : cases) EXPECT_EQ(VersionToString(c.v), c.text) << c.v;
  EXPECT_EQ(rec.Count(), 0u);
  EXPECT_EQ(VersionText(), "17.10 (355)");
  EXPECT_EQ(Fv500, 147);
  EXPECT_EQ(Fv519, 162);
  EXPECT_EQ(Fv604, 174);
  EXPECT_EQ(Fv710, 216);
  EXPECT_EQ(fv1710, 384);
}

TEST(FileVersions, UnknownVersionMessageUnlessSilent) {
  TDialogRecorder rec;
  EXPECT_EQ(VersionToString(385, true), "Unknown");
  EXPECT_EQ(rec.Count(), 0u);
  EXPECT_EQ(VersionToString(385, false), "Unknown");
  ASSERT_EQ(rec.Count(), 1u);
  EXPECT_EQ(rec.Messages()[0].Text, "Unknown file version!");
  EXPECT_EQ(rec.Messages()[0].Kind, mtError);
  // 400 lies beyond fv1710 (384) and gives 0 as its major number.
  EXPECT_EQ(VersionMajor(400), 0);
}

TEST(FileVersions, ParseAndValidity) {
  int major = -1, minor = -1;
  ParseVersion(384, major, minor);
  EXPECT_EQ(major, 17);
  EXPECT_EQ(minor, 10);
  EXPECT_EQ(VersionMajor(378), 16);
  struct { std::uint16_t v; bool valid; } cases[] = {
      {384, true}, {378, true}, {379, false}, {359, false}, {28, false}, {360, true}, {368, true}, {366, false}, {0, false}};
  for (auto c : cases) EXPECT_EQ(IsValidFileVersion(c.v), c.valid) << c.v;
  // The table above names four valid numbers, 360, 368, 378 and 384; the sweep from 0 to
  // VersionCount - 1 shows that exactly one more is accepted.
  int valid = 0;
  for (int v = 0; v < VersionCount; ++v) valid += IsValidFileVersion(static_cast<std::uint16_t>(v));
  EXPECT_EQ(valid, 5);  // 16.10, 16.20, 16.30, 16.40 and 17.10
}
