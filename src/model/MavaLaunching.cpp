/*
 * Defaults, stores and scales a set of launching values together with one cradle and a list of
 * drag forces. The container's load, save and scale each handle their own fields and then pass the
 * same buffer or factors on to the cradle and every drag force. The records carry no tags, so
 * reading and writing must visit the fields in the same order.
 */
#include "model/MavaLaunching.h"

#include "foundation/MavaFileBuffer.h"

// Clear is virtual, so a descendant that calls this first gets its own defaults back before it
// reads its fields.
void TMavaLaunchingBase::LoadBinary(TMavaFileBuffer&) { Clear(); }
void TMavaLaunchingBase::SaveBinary(TMavaFileBuffer&) const {}
void TMavaLaunchingBase::Scale(const T3DCoordinate&) {}

void TMavaLaunchingDragForce::Clear() {
  X = 0.0;
  Value = 0.0;
}

void TMavaLaunchingDragForce::LoadBinary(TMavaFileBuffer& Buffer) {
  TMavaLaunchingBase::LoadBinary(Buffer);
  Buffer.LoadFloat(X);
  Buffer.LoadFloat(Value);
}

void TMavaLaunchingDragForce::SaveBinary(TMavaFileBuffer& Buffer) const {
  Buffer.AddFloat(X);
  Buffer.AddFloat(Value);
}

// Only the position follows the scaling; Value is left as it is.
void TMavaLaunchingDragForce::Scale(const T3DCoordinate& Factors) { X *= Factors.X; }

// These values repeat the member initialisers in the class, so the two sets have to be changed
// together.
void TMavaLaunchingCradle::Clear() {
  X1 = 10.0;
  Y1 = 1.0;
  Z1 = 1.0;
  Z2 = 1.0;
  X2 = 0.0;
  X3 = 0.0;
  X4 = 1.0;
}

void TMavaLaunchingCradle::LoadBinary(TMavaFileBuffer& Buffer) {
  TMavaLaunchingBase::LoadBinary(Buffer);
  // The stored order puts Z2 before X2, and SaveBinary lists the same sequence; reordering one
  // list alone would shift values between fields.
  for (double* f : {&X1, &Y1, &Z1, &Z2, &X2, &X3, &X4}) Buffer.LoadFloat(*f);
}

void TMavaLaunchingCradle::SaveBinary(TMavaFileBuffer& Buffer) const {
  for (double f : {X1, Y1, Z1, Z2, X2, X3, X4}) Buffer.AddFloat(f);
}

void TMavaLaunchingCradle::Scale(const T3DCoordinate& Factors) {
  X1 *= Factors.X;
  X2 *= Factors.X;
  X3 *= Factors.X;
  X4 *= Factors.X;
  Y1 *= Factors.Y;
  Z1 *= Factors.Z;
  Z2 *= Factors.Z;
}

TMavaLaunching::TMavaLaunching(double ProjectWaterDensity) { SetDefaults(ProjectWaterDensity); }

void TMavaLaunching::SetDefaults(double ProjectWaterDensity) {
  Option1 = 0;
  Value1 = 0.0;
  ReferencePoint = T3DCoordinate{};
  WaterDensity = ProjectWaterDensity;
  Length1 = 100.0;
  Length2 = 5.0;
  Length3 = 0.17;
  Length4 = 0.0;
  IntegerSetting = 1;
  Value2 = 0.0;
  Length5 = 1.0;
  Coefficient1 = 0.25;
  Coefficient2 = 0.03;
  Coefficient3 = 0.02;
  Cradle.Clear();
  Option2 = 1;
  Flag = true;
  FDragForces.clear();
}

// The negative check must come before the cast, which would turn -1 into a huge index.
TMavaLaunchingDragForce* TMavaLaunching::DragForce(int Index) const {
  if (Index < 0 || Index >= NumberOfDragForces()) return nullptr;
  return FDragForces[static_cast<std::size_t>(Index)].get();
}

// The list owns the new object. The returned pointer survives later additions, because growing the
// vector moves only the unique_ptrs, and ends when SetDefaults clears the list.
TMavaLaunchingDragForce* TMavaLaunching::AddDragForce() {
  FDragForces.push_back(std::make_unique<TMavaLaunchingDragForce>(this));
  return FDragForces.back().get();
}

void TMavaLaunching::LoadFromStream(TMavaFileBuffer& Buffer) {
  // The water density is read right after; the default does not matter.
  SetDefaults(WaterDensity);
  Buffer.LoadByte(Option1);
  Buffer.LoadByte(Option2);
  Buffer.LoadFloat(Value1);
  Buffer.LoadCoordinate(ReferencePoint);
  for (double* f : {&WaterDensity, &Length1, &Length2, &Length3, &Length4}) Buffer.LoadFloat(*f);
  Buffer.LoadInteger(IntegerSetting);
  for (double* f : {&Length5, &Coefficient1, &Coefficient2, &Coefficient3}) Buffer.LoadFloat(*f);
  Buffer.LoadBoolean(Flag);
  Buffer.LoadFloat(Value2);
  Cradle.LoadBinary(Buffer);
  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  const std::int64_t floatSize = Buffer.SinglePrecision ? 4 : 8;
  // A drag force is stored as two floats, so each needs 8 bytes in single precision and 16 in
  // double. Returning here leaves the list empty, since SetDefaults has already cleared it.
  if (!Buffer.CheckCount(n, 2 * floatSize)) return;
  FDragForces.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) AddDragForce()->LoadBinary(Buffer);
}

void TMavaLaunching::SaveToStream(TMavaFileBuffer& Buffer) const {
  Buffer.AddByte(Option1);
  Buffer.AddByte(Option2);
  Buffer.AddFloat(Value1);
  Buffer.AddCoordinate(ReferencePoint);
  for (double f : {WaterDensity, Length1, Length2, Length3, Length4}) Buffer.AddFloat(f);
  Buffer.AddInteger(IntegerSetting);
  for (double f : {Length5, Coefficient1, Coefficient2, Coefficient3}) Buffer.AddFloat(f);
  Buffer.AddBoolean(Flag);
  Buffer.AddFloat(Value2);
  Cradle.SaveBinary(Buffer);
  Buffer.AddInteger(NumberOfDragForces());
  for (const auto& f : FDragForces) f->SaveBinary(Buffer);
}

// Lengths scale with the X factor alone: with factors (2, 1, 1) the default Length1 goes from 100
// to 200 and the cradle's X1 from 10 to 20, while its Y1 stays 1. Coefficients, densities and the
// plain values do not change.
void TMavaLaunching::Scale(const T3DCoordinate& Factors) {
  ReferencePoint.X *= Factors.X;
  ReferencePoint.Y *= Factors.Y;
  ReferencePoint.Z *= Factors.Z;
  Length1 *= Factors.X;
  Length2 *= Factors.X;
  Length3 *= Factors.X;
  Length4 *= Factors.X;
  Length5 *= Factors.X;
  Cradle.Scale(Factors);
  for (auto& f : FDragForces) f->Scale(Factors);
}
