#pragma once
// The registry of the model file's sections, in the order of the file.
//
// Every part of the model writes and reads its own record on the shared
// buffer; nothing marks where a section starts, so one section read wrongly
// misplaces every later one. This table is the one place that says which
// section comes where, in which versions it is present, and which reader,
// writer and reset belong to it. When a module of a later subsystem replaces
// its stand-in, only its entry changes (see docs/architecture.md, "Model
// document").
#include <cstdint>
#include <vector>

class TTavren;
class TMavaFileBuffer;

struct TTavrenFileSection {
  // Number in the file's order (1 = display settings) and a name for messages and tests.
  int Number;
  const char* Name;
  // Present from FirstVersion up to and including LastVersion.
  std::uint16_t FirstVersion;
  std::uint16_t LastVersion;
  // The module is a stand-in, and whether that stand-in writes the exact
  // record of an empty module (false: a placeholder that writes nothing).
  bool StandIn;
  bool ExactRecord;
  // A further condition on the model (the loading-computer sections); nil: none.
  bool (*Condition)(const TTavren& Model);
  void (*Clear)(TTavren& Model);
  void (*Load)(TTavren& Model, TMavaFileBuffer& Buffer);
  void (*Save)(TTavren& Model, TMavaFileBuffer& Buffer);

  bool PresentIn(std::uint16_t Version) const { return Version >= FirstVersion && Version <= LastVersion; }
};

// The sections after the header, in file order.
const std::vector<TTavrenFileSection>& TavrenFileSections();

// The section after which reading stops when the file carries loading-computer data.
constexpr int LastLoadingComputerSection = 8;
