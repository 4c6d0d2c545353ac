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
  // (0 is reserved for nil, which sorts first). Serials need not be dense.
  const std::uint64_t Serial;

  TSerialObject() noexcept : Serial(NextSerial()) {}
  // For objects made in bulk out of creation order (the refined mesh is
  // laid out by index, not by the order its elements arise in): the maker
  // takes a block of serials with TakeSerials and gives each object
  // First + its place in the order of creation.
  struct TGiven {
    std::uint64_t Serial;
  };
  explicit TSerialObject(TGiven Given) noexcept : Serial(Given.Serial) {}
  // Count consecutive serials after every one given out so far; returns the first.
  static std::uint64_t TakeSerials(std::uint64_t Count) noexcept {
    return Counter_.fetch_add(Count, std::memory_order_relaxed) + 1;
  }
  // A copy is a new object and so takes a new serial; assignment copies the
  // contents but leaves each object's identity alone.
  TSerialObject(const TSerialObject&) noexcept : Serial(NextSerial()) {}
  TSerialObject(TSerialObject&&) noexcept : Serial(NextSerial()) {}
  TSerialObject& operator=(const TSerialObject&) noexcept { return *this; }
  TSerialObject& operator=(TSerialObject&&) noexcept { return *this; }

protected:
  ~TSerialObject() = default;

private:
  static inline std::atomic<std::uint64_t> Counter_{0};

  static std::uint64_t NextSerial() noexcept { return Counter_.fetch_add(1, std::memory_order_relaxed) + 1; }
};
