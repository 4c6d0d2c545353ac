#pragma once
// Creation serial numbers. Whatever the program orders or searches "by
// reference" (sorted pointer lists, lookup tables of the refinement, point
// indexes written to files) it orders by this serial instead of the memory
// address, so that the same model always gives the same mesh, the same file
// bytes and the same test results from run to run.
#include <atomic>
#include <cstdint>

class TSerialObject {
public:
  // Unique over the life of the process, increasing in creation order, never 0
  // (0 is reserved for nil, which sorts first).
  const std::uint64_t Serial;

  TSerialObject() noexcept : Serial(NextSerial()) {}
  // A copy is a new object and so takes a new serial; assignment copies the
  // contents but leaves each object's identity alone.
  TSerialObject(const TSerialObject&) noexcept : Serial(NextSerial()) {}
  TSerialObject(TSerialObject&&) noexcept : Serial(NextSerial()) {}
  TSerialObject& operator=(const TSerialObject&) noexcept { return *this; }
  TSerialObject& operator=(TSerialObject&&) noexcept { return *this; }

protected:
  ~TSerialObject() = default;

private:
  static std::uint64_t NextSerial() noexcept {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
  }
};
