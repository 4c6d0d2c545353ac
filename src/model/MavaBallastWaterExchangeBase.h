#pragma once
// The ballast water exchange as the model document sees it. The exchange
// itself (TMavaBallastWaterExchange, loading/MavaBallastWaterExchange.h)
// sits above the model, because its stages are loading conditions that it
// calculates; the model creates it through CreateBallastWaterExchange,
// holds it by this base, reads and writes its section, and tells it of a
// deleted tank. The plan's options are plain data, so they live here.
#include <cstdint>
#include <memory>

class TTavren;
class TTavrenBase;
class TMavaFileBuffer;
class TMavaLoadCase;

class TMavaBallastWaterExchangeBase {
public:
  explicit TMavaBallastWaterExchangeBase(TTavren* AOwner) : Owner(AOwner) {}
  virtual ~TMavaBallastWaterExchangeBase() = default;
  TMavaBallastWaterExchangeBase(const TMavaBallastWaterExchangeBase&) = delete;
  TMavaBallastWaterExchangeBase& operator=(const TMavaBallastWaterExchangeBase&) = delete;

  TTavren* OwnerShip() const noexcept { return Owner; }

  // No conditions, the options of a new model.
  virtual void Clear() = 0;
  virtual void LoadBinary(TMavaFileBuffer& Source) = 0;
  virtual void SaveBinary(TMavaFileBuffer& Destination) = 0;
  // A tank that is deleted: every record of it goes from every stage.
  virtual void RemoveTank(const TTavrenBase* Tank) = 0;
  // A loading condition that is deleted: plans based on it lose their base.
  virtual void ForgetLoadCase(const TMavaLoadCase* Condition) = 0;

  // The ballast pumping rate in cubic metres per hour.
  double PumpCapacity = 0.0;
  // Handed on to the intact-stability summary of the stage conditions.
  bool SummaryOption = false;
  // 0 detailed report, 1 compact report.
  std::uint8_t ReportKind = 1;

protected:
  TTavren* Owner;
};

// A new, empty exchange of the model (defined with the exchange, never null).
std::unique_ptr<TMavaBallastWaterExchangeBase> CreateBallastWaterExchange(TTavren* Owner);
