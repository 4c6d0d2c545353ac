// Envelopes of the longitudinal strength: the record at its version gates,
// old kind numbers, the old force factor and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaEnvelopes.h"
#include "model/MavaProjectSettings.h"

namespace {

// Values a binary32 holds exactly, so old single-precision files compare exactly.
TMavaEnvelope Sample(std::uint8_t Kind) {
  TMavaEnvelope e;
  e.SetKind(Kind);
  e.SetCapacity(5);  // room beyond the points in use
  e.Count = 3;
  e.Points[0] = {-2.5, 1200.0};
  e.Points[1] = {40.25, -3500.5};
  e.Points[2] = {96.0, 0.0};
  return e;
}

// Writes like the model file: binary32 floats below version 147.
void Prepare(TMavaFileBuffer& B, std::uint16_t Version) {
  B.Version = Version;
  B.SinglePrecision = Version < SinglePrecisionBelowVersion;
}

std::vector<std::uint8_t> Bytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

}  // namespace

// Whatever the version, an envelope that the version holds comes back as the
// same kind with the same points, and writes the same bytes again.
TEST(Envelopes, RoundTripsAtTheGatesNeverChangeTheKind) {
  const std::uint16_t gates[] = {1, 55, 56, 114, 115, 134, 135, 146, 147, 172, 173, 191, 192,
                                 240, 307, 308, 351, 352, 365, 366, 372, 373, CurrentVersion};
  for (std::uint16_t v : gates) {
    for (int kind = 0; kind <= 30; ++kind) {
      SCOPED_TRACE(testing::Message() << "version " << v << " kind " << kind);
      const TMavaEnvelope e = Sample(static_cast<std::uint8_t>(kind));
      if (!e.SupportedByFileVersion(v)) continue;
      TMavaFileBuffer first;
      Prepare(first, v);
      e.SaveBinary(first);
      EXPECT_EQ(first.Size(), 8 + 3 * 2 * (first.SinglePrecision ? 4 : 8));
      TMavaEnvelope read;
      first.Rewind();
      read.LoadBinary(first);
      ASSERT_FALSE(first.ReadError);
      EXPECT_EQ(read.Kind(), kind);
      ASSERT_EQ(read.Count, 3);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.Points[i].X, e.Points[i].X);
        // Below 308 the value passes through a multiplication by 9.81, in binary32 below 147.
        const double tolerance = first.SinglePrecision ? 1e-7 : 1e-15;
        EXPECT_NEAR(read.Points[i].Y, e.Points[i].Y, tolerance * std::abs(e.Points[i].Y));
      }
      TMavaFileBuffer second;
      Prepare(second, v);
      read.SaveBinary(second);
      EXPECT_EQ(Bytes(first), Bytes(second));
    }
  }
}

TEST(Envelopes, WhichKindsOldVersionsHold) {
  struct Case {
    std::uint8_t Kind;
    std::uint16_t Version;
    bool Supported;
  } cases[] = {
      {9, 191, false},  {9, 192, true},   {0, 191, false},  {2, 191, false},  {3, 191, true},
      {1, 1, true},     {10, 114, true},  {11, 114, false}, {11, 115, true},  {8, 191, false},
      {12, 191, false}, {13, 191, false}, {14, 191, false}, {14, 192, true},  {15, 365, false},
      {19, 366, true},  {20, 372, false}, {24, 373, true},  {25, 1, false},   {25, 192, true},
  };
  for (const Case& c : cases) {
    TMavaEnvelope e;
    e.SetKind(c.Kind);
    EXPECT_EQ(e.SupportedByFileVersion(c.Version), c.Supported) << int(c.Kind) << " in " << c.Version;
  }
}

TEST(Envelopes, OldNumbersAndTheOldForceFactor) {
  // Kind 3 is stored as old 1 below 192.
  TMavaFileBuffer b;
  Prepare(b, 191);
  Sample(3).SaveBinary(b);
  std::int32_t stored = -1;
  std::memcpy(&stored, b.GetBytes(), 4);
  EXPECT_EQ(stored, 1);

  // A file of version 200 holding old 5 and the value 98.1 (times 9.81).
  TMavaFileBuffer old;
  Prepare(old, 200);
  old.AddInteger(5);
  old.AddInteger(1);
  old.AddFloat(7.0);
  old.AddFloat(98.1);
  TMavaEnvelope e;
  old.Rewind();
  e.LoadBinary(old);
  ASSERT_FALSE(old.ReadError);
  EXPECT_EQ(e.Kind(), 5);  // from 192 the number is the kind
  EXPECT_DOUBLE_EQ(e.Points[0].Y, 10.0);

  old.Version = 150;
  old.Rewind();
  e.LoadBinary(old);
  EXPECT_EQ(e.Kind(), 7);  // old 5

  // From 308 on the value is stored as it is.
  TMavaFileBuffer now;
  Prepare(now, 308);
  TMavaEnvelope s = Sample(4);
  s.SaveBinary(now);
  double value = 0;
  std::memcpy(&value, now.GetBytes() + 8 + 8, 8);
  EXPECT_EQ(value, 1200.0);
}

TEST(Envelopes, SetFromValueCapacityAndAssign) {
  TMavaEnvelope e;
  e.SetFromValue(-50.0, 4, 100.0);
  EXPECT_EQ(e.Kind(), 4);
  ASSERT_EQ(e.Count, 4);
  const T2DCoordinate expected[4] = {{0, 10}, {30, 50}, {70, 50}, {100, 10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(e.Points[i].X, expected[i].X);
    EXPECT_DOUBLE_EQ(e.Points[i].Y, expected[i].Y);
  }
  TMavaEnvelope copy;
  copy.Assign(Sample(11));
  EXPECT_EQ(copy.Kind(), 11);
  EXPECT_EQ(copy.Count, 3);
  EXPECT_EQ(copy.Capacity(), 3);
  EXPECT_EQ(copy.Points[1].Y, -3500.5);

  e.SetCapacity(2);
  EXPECT_EQ(e.Count, 2);
  EXPECT_EQ(e.Capacity(), 2);
  e.Clear();
  EXPECT_EQ(e.Kind(), 0);
  EXPECT_EQ(e.Count, 0);
  EXPECT_EQ(e.Capacity(), 0);
}

TEST(Envelopes, DamagedRecordsFailTheRead) {
  struct Case {
    std::int32_t Kind, Count;
  } cases[] = {{3, 0x7FFFFFFF}, {3, -4}, {1000, 1}, {-1, 1}};
  for (const Case& c : cases) {
    TMavaFileBuffer b;
    Prepare(b, CurrentVersion);
    b.AddInteger(c.Kind);
    b.AddInteger(c.Count);
    b.AddFloat(1.0);
    b.AddFloat(2.0);
    TMavaEnvelope e = Sample(9);
    b.Rewind();
    e.LoadBinary(b);
    EXPECT_TRUE(b.ReadError) << c.Kind << " " << c.Count;
    EXPECT_EQ(e.Count, 0);
    EXPECT_EQ(e.Capacity(), 0);
  }
}

// Hostile bytes: any content reads without failing hard, and what was read
// is written back and read again to the same bytes.
TEST(Envelopes, RandomBytesReadWriteRead) {
  std::mt19937 rng(184);
  for (int round = 0; round < 500; ++round) {
    const std::uint16_t v = static_cast<std::uint16_t>(rng() % (CurrentVersion + 1));
    TMavaFileBuffer in;
    Prepare(in, v);
    const int n = static_cast<int>(rng() % 64);
    in.SetSize(n);
    for (int i = 0; i < n; ++i) in.GetBytes()[i] = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : rng() % 3);
    TMavaEnvelope e;
    in.Rewind();
    e.LoadBinary(in);
    ASSERT_LE(e.Count, e.Capacity());
    TMavaFileBuffer out1, out2;
    Prepare(out1, v);
    Prepare(out2, v);
    e.SaveBinary(out1);
    TMavaEnvelope again;
    out1.Rewind();
    again.LoadBinary(out1);
    EXPECT_FALSE(out1.ReadError);
    again.SaveBinary(out2);
    ASSERT_EQ(Bytes(out1), Bytes(out2)) << round;
  }
}

// Through the project settings, which own the envelopes and write those the
// target version holds: an old file never brings an envelope back as another
// kind.
TEST(Envelopes, ProjectSettingsKeepOrDropButNeverRenumber) {
  class TOwner : public IMavaProjectSettingsOwner {
  public:
    std::unique_ptr<IMavaEnvelope> CreateEnvelope() override { return std::make_unique<TMavaEnvelope>(); }
  } owner;
  const std::uint8_t kinds[] = {1, 3, 8, 9, 11, 12, 16, 20};
  TMavaProjectSettings settings(&owner);
  for (std::uint8_t k : kinds) settings.AddEnvelope(std::make_unique<TMavaEnvelope>(Sample(k)));
  struct Case {
    std::uint16_t Version;
    std::vector<int> Kinds;
  } cases[] = {
      {100, {1, 3}},  // 11 has no old number before 115
      {115, {1, 3, 11}},
      {191, {1, 3, 11}},
      {192, {1, 3, 8, 9, 11, 12}},
      {366, {1, 3, 8, 9, 11, 12, 16}},
      {CurrentVersion, {1, 3, 8, 9, 11, 12, 16, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Version);
    TMavaFileBuffer b;
    Prepare(b, c.Version);
    settings.SaveBinary(b);
    TMavaProjectSettings read(&owner);
    b.Rewind();
    read.LoadBinary(b);
    ASSERT_FALSE(b.ReadError);
    std::vector<int> got;
    for (int i = 0; i < read.NumberOfEnvelopes(); ++i) got.push_back(read.Envelope(i)->Kind());
    EXPECT_EQ(got, c.Kinds);
    const auto* first = dynamic_cast<const TMavaEnvelope*>(read.Envelope(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Count, 3);
  }
}
