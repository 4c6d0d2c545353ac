/*
 * Greedily merges open curves in a list. Each pass takes one curve, measures its two ends against
 * both ends of every other open curve, and keeps the partner with the smallest squared distance.
 * If that is close enough, or Force is set, the partner's points are inserted at the matching end,
 * the partner is erased and the scan starts over. Each join shortens the list by one, so the
 * restarts come to an end.
 */
#include "geometry/MavaJoinCurves.h"

#include <array>

#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

template <class TCurve>
bool IsOpen(const TCurve& Curve) {
  const std::int32_t n = Curve.GetNumberOfPoints();
  // The count is tested first, so GetPoint is not called on an empty curve.
  return n >= 2 && Distance3D(Curve.GetPoint(0), Curve.GetPoint(n - 1)) >= 1e-5;
}

template <class TCurve>
std::array<double, 4> EndDistances(const TCurve& A, const TCurve& B) {
  const T3DCoordinate a0 = A.GetPoint(0), a1 = A.GetPoint(A.GetNumberOfPoints() - 1);
  const T3DCoordinate b0 = B.GetPoint(0), b1 = B.GetPoint(B.GetNumberOfPoints() - 1);
  return {SquaredDistance3D(a0, b0), SquaredDistance3D(a0, b1), SquaredDistance3D(a1, b0),
          SquaredDistance3D(a1, b1)};
}

// Which of the four end pairs gave the minimum: 0 start-start, 1 start-end,
// 2 end-start, 3 end-end; -1 when none equals it (undefined coordinates).
int JoinCase(const std::array<double, 4>& D, double M) {
  // Exact comparison works because M is one of these four values; on a tie the lowest case wins.
  // NaN equals nothing, which leads to -1.
  for (int k = 0; k < 4; ++k)
    if (D[k] == M) return k;
  return -1;
}

void ReportUnmatchedMinimum() { MessageDlg(Translate("Error in comparing minimum values."), mtError, mbOK); }

}  // namespace

void JoinCurves(double Tolerance, bool Force, std::vector<std::unique_ptr<TMavaSpline>>& Curves) {
  size_t i = 1;
  // The last curve is never the one extended, but it can still be picked as a partner. Lists of
  // zero or one curve are left untouched.
  while (i < Curves.size()) {
    TMavaSpline& a = *Curves[i - 1];
    std::ptrdiff_t partner = -1;
    double best = 1e30;
    std::array<double, 4> bestDistances{};
    if (IsOpen(a)) {
      for (size_t b = 0; b < Curves.size(); ++b) {
        if (b == i - 1 || !IsOpen(*Curves[b])) continue;
        const std::array<double, 4> d = EndDistances(a, *Curves[b]);
        const double m = MinOfFour(d[0], d[1], d[2], d[3]);
        if (m < best) {
          best = m;
          partner = static_cast<std::ptrdiff_t>(b);
          bestDistances = d;
          // Distances are squared, so 1e-5 means ends about 0.003 apart; that counts as touching
          // and ends the search, even if a later curve is nearer.
          if (m < 1e-5) break;
        }
      }
    }
    // Both sides are squared: Tolerance 0.1 gives 0.01, so ends 0.07 apart (0.0049) are joined.
    if (partner >= 0 && (Tolerance * Tolerance > best || Force)) {
      const int joinCase = JoinCase(bestDistances, best);
      if (joinCase < 0) {
        ReportUnmatchedMinimum();
        ++i;
        continue;
      }
      const TMavaSpline& b = *Curves[partner];
      a.SetCapacity(b.GetNumberOfPoints() + a.GetCapacity());
      switch (joinCase) {
        // The flag is true for like ends (start-start, end-end), where b must run backwards to
        // continue a, and false where its direction already fits.
        case 0: a.InsertSpline(0, true, b); break;
        case 1: a.InsertSpline(0, false, b); break;
        case 2: a.InsertSpline(a.GetNumberOfPoints(), false, b); break;
        default: a.InsertSpline(a.GetNumberOfPoints(), true, b); break;
      }
      Curves.erase(Curves.begin() + partner);
      // The joined curve has a new end that may now meet a curve already passed over, and the
      // erase has shifted the indices, so scanning restarts.
      i = 1;
    } else {
      ++i;
    }
  }
}

void JoinPolylines(double Gap, bool Force, std::vector<std::unique_ptr<TMavaPolyLine>>& Polylines) {
  size_t i = 1;
  while (i < Polylines.size()) {
    TMavaPolyLine& p = *Polylines[i - 1];
    std::ptrdiff_t partner = -1;
    double best = 1e30, bestLength = 0.0;
    std::array<double, 4> bestDistances{};
    if (IsOpen(p)) {
      for (size_t q = 0; q < Polylines.size(); ++q) {
        if (q == i - 1 || !IsOpen(*Polylines[q])) continue;
        const std::array<double, 4> d = EndDistances(p, *Polylines[q]);
        const double m = MinOfFour(d[0], d[1], d[2], d[3]);
        // The partner test keeps bestLength from being compared before a first candidate has set
        // it.
        if (m < best || (m == best && partner >= 0 && Polylines[q]->Length(0, 1) < bestLength)) {
          best = m;
          partner = static_cast<std::ptrdiff_t>(q);
          bestDistances = d;
          bestLength = Polylines[q]->Length(0, 1);
        }
      }
    }
    // With Gap 0.01, ends up to just under 0.1 apart are joined.
    if (partner >= 0 && (best < Gap || Force)) {
      const int joinCase = JoinCase(bestDistances, best);
      if (joinCase < 0) {
        // Nothing was joined, so the partner stays in the list.
        ReportUnmatchedMinimum();
        ++i;
        continue;
      }
      const TMavaPolyLine& q = *Polylines[partner];
      p.SetCapacity(p.GetNumberOfPoints() + q.GetNumberOfPoints());
      switch (joinCase) {
        case 0: p.InsertPolyline(0, true, q); break;
        case 1: p.InsertPolyline(0, false, q); break;
        case 2: p.InsertPolyline(p.GetNumberOfPoints(), false, q); break;
        default: p.InsertPolyline(p.GetNumberOfPoints(), true, q); break;
      }
      Polylines.erase(Polylines.begin() + partner);
      i = 1;
    } else {
      ++i;
    }
  }
}
