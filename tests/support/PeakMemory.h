#pragma once
// Peak heap use over a stretch of code, for tests that bound the memory a
// hostile file may take. Counts through the address sanitiser's allocation
// hooks, so it works only in the sanitised build; elsewhere Available() is
// false and the test skips its memory check.
#include <cstddef>

class TPeakMemory {
public:
  // Starts counting from the bytes live now.
  TPeakMemory();
  ~TPeakMemory();
  TPeakMemory(const TPeakMemory&) = delete;
  TPeakMemory& operator=(const TPeakMemory&) = delete;

  static bool Available();
  // Most bytes live at once since construction, above those live then.
  std::size_t Peak() const;
  // The largest single block asked for since construction.
  std::size_t LargestBlock() const;
};
