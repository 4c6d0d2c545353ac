// Launching data: its record, its defaults and its scaling.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaLaunching.h"
#include "support/RecordingDialogs.h"

namespace {
// Copies all Size() bytes out of the buffer, so two saves can be compared as whole vectors.
std::vector<std::uint8_t> Bytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

// Where a default is tested, the value here differs from it, such as IntegerSetting 7 against 1
// and Flag false against true, so a field the load skips shows up. The forces get X 0, 10, 20 and
// Value 100, 101, 102.
void Fill(TMavaLaunching& L) {
  L.Option1 = 3;
  L.Option2 = 4;
  L.Value1 = 1.5;
  L.ReferencePoint = {1, 2, 3};
  L.WaterDensity = 1.0;
  L.IntegerSetting = 7;
  L.Flag = false;
  L.Value2 = -2.0;
  L.Cradle.X3 = 4.5;
  for (int i = 0; i < 3; ++i) {
    auto* f = L.AddDragForce();
    f->X = 10.0 * i;
    f->Value = 100.0 + i;
  }
}
}  // namespace

TEST(Launching, DefaultsAndAccess) {
  TMavaLaunching l(1.0125);
  EXPECT_DOUBLE_EQ(l.WaterDensity, 1.0125);
  EXPECT_DOUBLE_EQ(l.Length1, 100.0);
  EXPECT_DOUBLE_EQ(l.Length3, 0.17);
  EXPECT_EQ(l.IntegerSetting, 1);
  EXPECT_EQ(l.Option2, 1);
  EXPECT_TRUE(l.Flag);
  EXPECT_DOUBLE_EQ(l.Cradle.X1, 10.0);
  EXPECT_DOUBLE_EQ(l.Cradle.X4, 1.0);
  EXPECT_EQ(l.DragForce(0), nullptr);
  auto* f = l.AddDragForce();
  EXPECT_EQ(l.DragForce(0), f);
  EXPECT_EQ(l.DragForce(1), nullptr);
  EXPECT_EQ(l.DragForce(-1), nullptr);
  // SetDefaults also drops the force added above, so f is not used after this call.
  l.SetDefaults(1.025);
  EXPECT_EQ(l.NumberOfDragForces(), 0);
}

// 179 bytes of fixed fields (counted from the field list) and 16 per force;
// save-read-save gives the same bytes, in doubles and in singles.
TEST(Launching, RecordRoundTrip) {
  for (bool single : {false, true}) {
    SCOPED_TRACE(single);
    TMavaLaunching l;
    Fill(l);
    TMavaFileBuffer b;
    b.SinglePrecision = single;
    l.SaveToStream(b);
    // In singles this is 95 fixed bytes plus 24 for the forces, 119 in all; in doubles it is 179
    // plus 48, or 227. Only the 21 floating-point fields and the forces change size.
    EXPECT_EQ(b.Size(), single ? 2 + 21 * 4 + 4 + 1 + 4 + 3 * 8 : 179 + 3 * 16);

    TMavaLaunching r;
    b.Rewind();
    r.LoadFromStream(b);
    EXPECT_FALSE(b.ReadError);
    EXPECT_EQ(r.NumberOfDragForces(), 3);
    EXPECT_DOUBLE_EQ(r.DragForce(2)->Value, 102.0);
    EXPECT_EQ(r.IntegerSetting, 7);
    EXPECT_FALSE(r.Flag);
    TMavaFileBuffer again;
    again.SinglePrecision = single;
    r.SaveToStream(again);
    // Comparing whole records also covers the stored fields that have no check of their own above.
    EXPECT_EQ(Bytes(again), Bytes(b));
  }
}

TEST(Launching, NoDragForcesKeepsTheCradleAsRead) {
  TMavaLaunching l;
  l.Cradle.Y1 = 9.0;
  TMavaFileBuffer b;
  l.SaveToStream(b);
  TMavaLaunching r;
  // This force must be gone after the load, which replaces the list even when the stored count is
  // 0.
  r.AddDragForce();
  b.Rewind();
  r.LoadFromStream(b);
  EXPECT_EQ(r.NumberOfDragForces(), 0);
  EXPECT_DOUBLE_EQ(r.Cradle.Y1, 9.0);
}

TEST(Launching, DamagedCountIsAReadError) {
  TDialogRecorder rec;
  TMavaLaunching l;
  Fill(l);
  // A negative count, one more than the three forces stored, and the largest 32-bit value.
  for (std::int32_t bad : {-1, 4, 0x7FFFFFFF}) {
    SCOPED_TRACE(bad);
    TMavaFileBuffer b;
    l.SaveToStream(b);
    // The count is the last 4 of the 179 fixed bytes in doubles, hence offset 179 - 4 = 175.
    std::memcpy(b.GetBytes() + 175, &bad, 4);  // the drag-force count
    TMavaLaunching r;
    b.Rewind();
    r.LoadFromStream(b);
    EXPECT_TRUE(b.ReadError);
    EXPECT_LE(r.NumberOfDragForces(), 4);
  }
}

TEST(Launching, ScaleByAxis) {
  TMavaLaunching l;
  Fill(l);
  l.Length4 = 2.0;
  l.Cradle.X2 = 1.0;
  l.Cradle.X3 = 1.0;
  // The lengths and the cradle's X fields take the X factor 2, its Y and Z fields take 3 and 4.
  l.Scale({2, 3, 4});
  EXPECT_DOUBLE_EQ(l.Length1, 200.0);
  EXPECT_DOUBLE_EQ(l.Length2, 10.0);
  EXPECT_DOUBLE_EQ(l.Length3, 0.34);
  EXPECT_DOUBLE_EQ(l.Length4, 4.0);
  EXPECT_DOUBLE_EQ(l.Length5, 2.0);
  EXPECT_DOUBLE_EQ(l.ReferencePoint.X, 2.0);
  EXPECT_DOUBLE_EQ(l.ReferencePoint.Y, 6.0);
  EXPECT_DOUBLE_EQ(l.ReferencePoint.Z, 12.0);
  EXPECT_DOUBLE_EQ(l.Cradle.X1, 20.0);
  EXPECT_DOUBLE_EQ(l.Cradle.X2, 2.0);
  EXPECT_DOUBLE_EQ(l.Cradle.X3, 2.0);
  EXPECT_DOUBLE_EQ(l.Cradle.X4, 2.0);
  EXPECT_DOUBLE_EQ(l.Cradle.Y1, 3.0);
  EXPECT_DOUBLE_EQ(l.Cradle.Z1, 4.0);
  EXPECT_DOUBLE_EQ(l.Cradle.Z2, 4.0);
  EXPECT_DOUBLE_EQ(l.DragForce(1)->X, 20.0);
  // A force moves with its X, from 10 to 20, but its Value is no length and stays.
  EXPECT_DOUBLE_EQ(l.DragForce(1)->Value, 101.0);
  EXPECT_DOUBLE_EQ(l.WaterDensity, 1.0);
  EXPECT_DOUBLE_EQ(l.Value1, 1.5);
  EXPECT_DOUBLE_EQ(l.Value2, -2.0);
  EXPECT_DOUBLE_EQ(l.Coefficient1, 0.25);
  EXPECT_DOUBLE_EQ(l.Coefficient3, 0.02);
}
