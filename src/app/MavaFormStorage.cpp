/*
 * Keeps one table of window layouts for the whole process and fits remembered bounds to the
 * monitors present now. The table only stores and returns layouts; fitting is a separate step that
 * a caller applies to the bounds it found.
 */
#include "app/MavaFormStorage.h"

#include <algorithm>

const TMavaFormLayout* TMavaFormStorage::Find(const std::string& Name) const {
  // The pointer leads into the map itself, so it dangles once the store is cleared.
  const auto It = FLayouts.find(Name);
  return It == FLayouts.end() ? nullptr : &It->second;
}

TMavaFormStorage& FormStorage() {
  static TMavaFormStorage Storage;
  return Storage;
}

void ClearFormStorage() { FormStorage().Clear(); }

namespace {

long long Overlap(const TMavaRect& A, const TMavaRect& B) {
  // In 64 bits: stored bounds may lie anywhere in the int range.
  const auto Right = [](const TMavaRect& R) { return (long long)R.Left + R.Width; };
  const auto Bottom = [](const TMavaRect& R) { return (long long)R.Top + R.Height; };
  const long long W = std::min(Right(A), Right(B)) - std::max<long long>(A.Left, B.Left);
  const long long H = std::min(Bottom(A), Bottom(B)) - std::max<long long>(A.Top, B.Top);
  return W > 0 && H > 0 ? W * H : 0;
}

}  // namespace

TMavaRect PlaceOnMonitors(const TMavaRect& Bounds, const std::vector<TMavaRect>& Monitors) {
  if (Monitors.empty()) return Bounds;
  std::size_t Best = 0;
  long long BestArea = 0;
  for (std::size_t i = 0; i < Monitors.size(); ++i) {
    const long long A = Overlap(Bounds, Monitors[i]);
    // Strictly greater, so equal overlaps keep the earlier monitor.
    if (A > BestArea) BestArea = A, Best = i;
  }
  const TMavaRect& M = Monitors[Best];
  TMavaRect R = Bounds;
  R.Width = std::clamp(R.Width, 1, std::max(M.Width, 1));
  R.Height = std::clamp(R.Height, 1, std::max(M.Height, 1));
  // Shrinking came first so this range fits: 800 wide at 1900 on a 1920 monitor moves to 1120.
  R.Left = std::clamp(R.Left, M.Left, M.Right() - R.Width);
  R.Top = std::clamp(R.Top, M.Top, M.Bottom() - R.Height);
  return R;
}
