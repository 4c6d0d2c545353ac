#pragma once
// The ports of the loading-computer data: containers name up to three of
// them for their trip. The list is kept sorted by the names raised to upper
// case (ASCII letters only), so a name is found by binary search.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaColorTypes.h"
#include "model/MavaLoadicatorData.h"

class TMavaFileBuffer;

class TMavaPortData {
public:
  TMavaPortData() { Clear(); }
  std::string Name;
  TColor Colour = 0;
  // Empty name, a random pastel colour.
  void Clear();
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
};

class TMavaPortList final : public IMavaLoadicatorRecordPart {
public:
  void Clear() override { FPorts.clear(); }
  bool HasData() const override { return !FPorts.empty(); }
  std::int32_t Count() const { return static_cast<std::int32_t>(FPorts.size()); }
  // Nil out of range.
  TMavaPortData* Port(std::int32_t Index) const;
  std::int32_t IndexOf(const TMavaPortData* Port) const;
  // The port whose upper-case name equals Name's; nil for an empty name.
  TMavaPortData* FindPort(const std::string& Name) const;
  // A new port with a random pastel colour, inserted in order. Duplicates
  // are not refused: callers look the name up first.
  TMavaPortData* AddPort(const std::string& Name);
  // The reader empties the list and appends the ports in file order.
  void LoadBinary(TMavaFileBuffer& Buffer) override;
  void SaveBinary(TMavaFileBuffer& Buffer) const override;

private:
  std::vector<std::unique_ptr<TMavaPortData>> FPorts;
};

// The name raised to upper case, only the letters a to z.
std::string PortSortName(const std::string& Name);
