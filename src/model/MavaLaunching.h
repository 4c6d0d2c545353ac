#pragma once
// TMavaLaunching: the launching calculation settings of a model (a set of
// values, one cradle and a list of drag forces). Nothing in the program
// computes a launch from them; they are defaulted, stored in the model file
// and scaled with the whole-model transformation.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaFileBuffer;
class TMavaLaunching;

// Base of the launching parts: an owner and the record operations.
class TMavaLaunchingBase {
public:
  virtual ~TMavaLaunchingBase() = default;
  TMavaLaunching* Owner() const { return FOwner; }
  virtual void Clear() {}
  // The base only clears; descendants read their fields after it.
  virtual void LoadBinary(TMavaFileBuffer& Buffer);
  virtual void SaveBinary(TMavaFileBuffer& Buffer) const;
  virtual void Scale(const T3DCoordinate& Factors);

protected:
  explicit TMavaLaunchingBase(TMavaLaunching* Owner) : FOwner(Owner) {}

private:
  TMavaLaunching* FOwner;
};

class TMavaLaunchingDragForce final : public TMavaLaunchingBase {
public:
  explicit TMavaLaunchingDragForce(TMavaLaunching* Owner) : TMavaLaunchingBase(Owner) { Clear(); }
  double X = 0.0;
  double Value = 0.0;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Buffer) override;
  void SaveBinary(TMavaFileBuffer& Buffer) const override;
  void Scale(const T3DCoordinate& Factors) override;
};

class TMavaLaunchingCradle final : public TMavaLaunchingBase {
public:
  explicit TMavaLaunchingCradle(TMavaLaunching* Owner) : TMavaLaunchingBase(Owner) { Clear(); }
  double X1 = 10.0, Y1 = 1.0, Z1 = 1.0, Z2 = 1.0, X2 = 0.0, X3 = 0.0, X4 = 1.0;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Buffer) override;
  void SaveBinary(TMavaFileBuffer& Buffer) const override;
  void Scale(const T3DCoordinate& Factors) override;
};

class TMavaLaunching {
public:
  // ProjectWaterDensity: the project's water density, the default of
  // WaterDensity.
  explicit TMavaLaunching(double ProjectWaterDensity = 1.025);
  TMavaLaunching(const TMavaLaunching&) = delete;
  TMavaLaunching& operator=(const TMavaLaunching&) = delete;

  std::uint8_t Option1 = 0;
  double Value1 = 0.0;
  T3DCoordinate ReferencePoint{};
  double WaterDensity = 1.025;
  double Length1 = 100.0, Length2 = 5.0, Length3 = 0.17, Length4 = 0.0;
  std::int32_t IntegerSetting = 1;
  double Value2 = 0.0;
  double Length5 = 1.0;
  double Coefficient1 = 0.25, Coefficient2 = 0.03, Coefficient3 = 0.02;
  TMavaLaunchingCradle Cradle{this};
  std::uint8_t Option2 = 1;
  bool Flag = true;

  // The defaults, the cradle cleared and every drag force destroyed. The
  // model calls it from its Clear with the project's water density.
  void SetDefaults(double ProjectWaterDensity);

  int NumberOfDragForces() const { return static_cast<int>(FDragForces.size()); }
  // nil outside 0 .. count - 1.
  TMavaLaunchingDragForce* DragForce(int Index) const;
  TMavaLaunchingDragForce* AddDragForce();

  // The record (no version gates of its own). Reading starts from the
  // defaults; a drag-force count that the remaining bytes cannot hold is a
  // read error and leaves no drag force.
  void LoadFromStream(TMavaFileBuffer& Buffer);
  void SaveToStream(TMavaFileBuffer& Buffer) const;

  void Scale(const T3DCoordinate& Factors);

private:
  std::vector<std::unique_ptr<TMavaLaunchingDragForce>> FDragForces;
};
