#pragma once
// A cross-flooding device: a duct between two tanks with its fittings, each
// kind of fitting adding a friction coefficient k. The device keeps its
// tanks by reference (not owned); in the file they are tank-list indices,
// turned into tanks and back by the functions the owner hands in (the
// model's tank list when none is given).
//
// A model object: the model's tank list owns its devices and is their
// owner list, so Delete takes a device out of it. A device made without an
// owner (a record read on its own) stands apart.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "model/TavrenBase.h"

class TMavaFileBuffer;
class TMavaTank;
class TReportGraphic;
class TReportLines;
class TReportPictures;

// The tank arrangement a device's report shows: a profile view and a plan
// view cut at PlanHeight, with the device's tanks highlighted. The drawings
// render it through this interface; until they install their renderer a
// stand-in answers with no picture, and the report goes on without one.
class IMavaTankArrangementRenderer {
public:
  virtual ~IMavaTankArrangementRenderer() = default;
  virtual std::unique_ptr<TReportGraphic> RenderTankArrangement(double PlanHeight,
                                                                const std::vector<const TMavaTank*>& Highlighted) = 0;
};

// Installs the renderer the reports call (nil puts the stand-in back) and
// gives back the one installed before (nil: the stand-in).
IMavaTankArrangementRenderer* SetTankArrangementRenderer(IMavaTankArrangementRenderer* Renderer);
IMavaTankArrangementRenderer& TankArrangementRenderer();

struct TMavaCrossFloodingElement {
  std::int32_t Count = 0;
  std::uint8_t Kind = 0;  // 0 .. 11
  double Value = 0.0;
};

class TMavaCrossfloodingDevice : public TTavrenBase {
public:
  static constexpr std::int32_t ElementKinds = 12;

  explicit TMavaCrossfloodingDevice(TTavrenOwner* AOwner = nullptr) : TTavrenBase(AOwner) {
    TMavaCrossfloodingDevice::Clear();
  }

  std::string Name;
  T3DCoordinate Point1, Point2;
  TMavaTank* Tank1 = nullptr;
  TMavaTank* Tank2 = nullptr;
  std::array<TMavaCrossFloodingElement, ElementKinds> Elements;
  double Diameter = 0.1;
  double EdgeRadius = 0.01;
  double StoredValues[3] = {0.1, 0.0, 0.006};  // stored and copied only

  void Clear() override;
  void Assign(const TMavaCrossfloodingDevice& Source);
  // A source of another class is ignored.
  void Assign(const TTavrenBase& Source) override;
  // The model's tank list's devices.
  TTavrenObjectList* GetOwnerList() override;
  // A red tube of the duct's diameter from Point1 to Point2, open at both
  // ends.
  void Draw(IMavaOpenGLViewport& Viewport) override;
  // Leaves the tank list and is destroyed (the damage cases that will refer
  // to devices forget it first).
  void Delete() override;
  // Drops either end that is the tank (a tank that goes away).
  void ForgetTank(const TMavaTank* Tank);
  // False only when both tanks are set and neither is visible.
  bool IsVisible() const;
  // k of one element: |Count| k_e, kind 11 its Value once; 0 for a duct
  // diameter of at most 1e-5.
  double ElementK(const TMavaCrossFloodingElement& Element) const;
  // |sum of ElementK| over the elements.
  double FrictionCoefficient() const;
  void Scale(const T3DCoordinate& Factors) override;
  void Move(const T3DCoordinate& Vector) override;
  // Tank indices go through IndexOf / TankAt (-1 and nil: none).
  void LoadBinary(TMavaFileBuffer& Source, const std::function<TMavaTank*(std::int32_t)>& TankAt);
  void SaveBinary(TMavaFileBuffer& Destination, const std::function<std::int32_t(const TMavaTank*)>& IndexOf) const;
  // The same with the tanks of the owner model's tank list.
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  // A header with the name and the table of both ends and k. With a
  // picture list, the tank arrangement follows (profile, and a plan at
  // PlanHeight), then a page break.
  void Report(TReportLines& Lines, std::int32_t Level, TReportPictures* Pictures = nullptr) const;
  // Where the plan view cuts: halfway up the two tanks' boxes (a quarter of
  // each box's bottom plus top), or the ends' mean height when a tank is
  // not set.
  double PlanHeight() const;
};

// Linear interpolation in X -> Y, clamped at both ends; throws
// std::invalid_argument "Invalid data" for fewer than two points or lists
// of different lengths.
double CrossFloodingInterpolate(double X, const std::vector<double>& Xs, const std::vector<double>& Ys);
