#pragma once
// A tank as the model objects that refer to it see it (critical points name
// their compartments by it). The tanks sit above the model; TMavaTank
// implements this, and the model's tank list answers indexes with it.
#include <string>

class IMavaLinkedTank {
public:
  // The name as the project's tank naming shows it.
  virtual std::string GetDisplayName() = 0;

protected:
  ~IMavaLinkedTank() = default;
};
