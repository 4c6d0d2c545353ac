#pragma once
// The containers of a loading condition: their size (one of 29 freight
// container sizes), weight, colour, the one or two stowage slots of the
// container drawing they occupy, and their trip (up to three ports of the
// loading-computer data's port list).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

class TMavaFileBuffer;
class TMavaLoadCase;
class TMavaPortData;
class TMavaPortList;
class TTavren;
struct TMavaStowageSlot;

enum TMavaContainerSize : std::uint8_t {
  Cs10x8x8, Cs20x8x8, Cs20x8x86, Cs20x8x96, Cs20x2462x96, Cs20x2500x86, Cs20x2500x96, Cs24x8x8, Cs24x8x86,
  Cs245x86x86, Cs245x86x96, Cs30x8x8, Cs30x8x86, Cs30x8x96, Cs35x2430x2590, Cs40x8x8, Cs40x8x86, Cs40x8x96,
  Cs40x2462x96, Cs40x2500x86, Cs40x2500x96, Cs43x8x86, Cs45x8x86, Cs45x8x96, Cs45x2500x96, Cs48x86x96_5,
  Cs49x86x86, Cs49x86x96, Cs53x86x96_5,
};
inline constexpr int ContainerSizeCount = 29;

// Length, width and height in metres; a value outside the table takes the
// first size's.
void ContainerDimensions(std::uint8_t Size, double& Length, double& Width, double& Height);

// The port list of the model's loading-computer data (nil without one).
TMavaPortList* PortListOf(const TTavren* Model);

class TMavaTripData {
public:
  explicit TMavaTripData(TTavren* AOwner) : Owner(AOwner) {}
  TTavren* const Owner;
  TMavaPortData* Port1 = nullptr;
  TMavaPortData* Port2 = nullptr;
  TMavaPortData* Port3 = nullptr;
  void Clear() { Port1 = Port2 = Port3 = nullptr; }
  void Assign(const TMavaTripData& Source);
  // From 56 the ports' indexes; older files name them, and a name not in
  // the list (compared without case) is added to it.
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
};

class TMavaContainer {
public:
  explicit TMavaContainer(TMavaLoadCase* AOwner);
  virtual ~TMavaContainer() = default;
  TMavaContainer(const TMavaContainer&) = delete;
  TMavaContainer& operator=(const TMavaContainer&) = delete;

  TMavaLoadCase* const Owner;
  std::vector<TMavaStowageSlot*> Slots;  // not owned: slots of the container drawing
  double Weight = 0.0;
  double VCGFraction = 0.45;  // stored and copied, read by nothing here
  std::uint8_t Size = Cs20x8x8;
  TColor Colour = 0;
  TMavaTripData Trip;
  std::int32_t Index = -1;  // never stored

  void Clear();
  // Weight, VCG fraction, size and the trip; not the colour, not the slots.
  void Assign(const TMavaContainer& Source);
  bool HasSlots() const { return !Slots.empty(); }
  void AddSlot(TMavaStowageSlot* Slot);
  // The size in project units (feet in an imperial project).
  void Dimensions(double& Length, double& Width, double& Height) const;
  // The union of the slots' boxes, its bottom the highest of their bottoms
  // (a container across two slots rests on the higher); zero without slots.
  virtual void SlotExtents(T3DCoordinate& Min, T3DCoordinate& Max) const;
  // The container in its slots: from the slots' aft end and centred
  // athwartships, or centred both ways with the length across in a turned
  // bay; standing on the slots' bottom.
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) const;
  // "bay row tier" (or "bay tier row" in the drawing's alternative order),
  // two digits at least each; a container in two slots shows the bay
  // between them.
  std::string PositionText() const;
  // The last port of the trip that is set, else the own colour.
  TColor DisplayColour() const;
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;

private:
  TTavren* Model() const;
};
