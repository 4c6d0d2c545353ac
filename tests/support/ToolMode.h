#pragma once
// Tool modes of a test program: work that is not a test (the child half of a
// traced test, the rewriting of stored reference files) runs as a test that
// exists only when its environment variable is set. CTest lists the tests
// without it, so such work is never registered there, never runs in CI and
// never shows as a skip. Run it as
//   VARIABLE=value build-test/tests/test_<subsystem> --gtest_filter=Suite.Name
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>

namespace toolmode {

class TToolModeTest : public testing::Test {
public:
  explicit TToolModeTest(std::function<void()> Body) : Body(std::move(Body)) {}
  void TestBody() override { Body(); }

private:
  std::function<void()> Body;
};

// Registers Suite.Name running Body when Variable is set and not empty; call
// it from a namespace-scope initialiser. Returns whether it did.
inline bool Register(const char* Variable, const char* Suite, const char* Name, const char* File, int Line,
                     std::function<void()> Body) {
  const char* Value = std::getenv(Variable);
  if (!Value || !*Value) return false;
  testing::RegisterTest(Suite, Name, nullptr, nullptr, File, Line,
                        [Body = std::move(Body)]() -> testing::Test* { return new TToolModeTest(Body); });
  return true;
}

}  // namespace toolmode
