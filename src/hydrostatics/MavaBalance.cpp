// The draft search and the balancing in trim: an inner search finds the
// waterplane that carries the displacement at the current trim (FindDraft),
// an outer iteration changes the trim until the centre of buoyancy lies
// under the centre of gravity. Flooding makes the displacement a stepwise
// function of the draft; the search steps through the heights of the
// openings to stay on one branch.
//
// Every pseudo-random value that breaks a stall comes from a generator
// seeded from the inputs of the balance, so a balance gives the same bits in
// every run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>

#include "hydrostatics/MavaCalculationProgress.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

constexpr double BalanceDegToRad = 0.017453292519943295;
// What a balance of a series ends at: the draft search's tolerance (of W)
// and a lever of a tenth of the balance's tolerance.
constexpr double SeriesDraftTolerance = 1e-5;
constexpr double SeriesLeverTarget = 1e-4;

struct TTrimError {
  double Trim = 0.0, Error = 0.0, Flooded = 0.0;
};

struct TOpeningEntry {
  T3DCoordinate Position;
  const TMavaOpeningPoint* Point = nullptr;
  double Height = 0.0;
};

std::uint64_t MixBits(std::uint64_t Seed, double Value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &Value, sizeof bits);
  Seed ^= bits + 0x9e3779b97f4a7c15ULL + (Seed << 6) + (Seed >> 2);
  return Seed;
}

class TBalancer {
public:
  TBalancer(TMavaHydrostaticCalc& ACalc, double AW) : C(ACalc), M(*ACalc.GetOwner()), W(AW) {
    Lpp = M.ProjectSettings->LengthBetweenPerpendiculars();
  }

  TMavaHydrostaticCalc& C;
  TTavren& M;
  double W;
  double Lpp = 0.0;
  std::vector<IMavaDeductedSpace*> Deducted;
  const std::vector<IMavaFloodingSpace*>* Flooded = nullptr;
  const TUsedCriticalPoints* OpeningPoints = nullptr;
  TUsedCriticalPoints* UsedPoints = nullptr;
  std::vector<TMavaDamageStabilityData>* Damage = nullptr;
  TMavaCalculationProgress* Progress = nullptr;
  bool Intact = true;
  bool Aborted = false;
  std::uint8_t Bits = 0;  // the balancing's own status bits
  std::vector<TTrimError> Table;
  std::vector<TOpeningEntry> Openings;
  std::vector<double> Heights;
  // The hull's control points and leak points: the held hull's own lists
  // (a balance holds the hull), or the balancer's copy without one.
  std::vector<T3DCoordinate> OwnPoints, OwnLeaks;
  const std::vector<T3DCoordinate>* HullPointList = &OwnPoints;
  const std::vector<T3DCoordinate>* LeakList = &OwnLeaks;
  T3DCoordinate P0, U{0.0, 0.0, 1.0};
  double Smin = 0.0, TLow = 0.0, THigh = 0.0;
  // The generator is made at its first draw from the seed of the last
  // Seed: most balances draw nothing, and making one costs as much as a
  // tenth of a plane integration.
  std::optional<std::mt19937_64> Rng;
  std::uint64_t RngSeed = std::mt19937_64::default_seed;
  void Seed(std::uint64_t Value) {
    RngSeed = Value;
    Rng.reset();
  }

  double Random01() {
    if (!Rng) Rng.emplace(RngSeed);
    return static_cast<double>((*Rng)() >> 11) * (1.0 / 9007199254740992.0);
  }

  bool FloodedGiven() const { return Flooded && !Flooded->empty(); }
  bool DamageGiven() const { return Damage && !Damage->empty(); }

  bool Abort() {
    if (Progress && Progress->Aborted()) Aborted = true;
    return Aborted;
  }

  // --- the range of the draft search
  void DraftSearchRange() {
    U = C.FloatingToShip({0.0, 0.0, 1.0});
    const double len = std::sqrt(U.X * U.X + U.Y * U.Y + U.Z * U.Z);
    if (len > 0.0) U = ScalePoint(1.0 / len, U);
    double smax = 0.0;
    bool first = true;
    for (const T3DCoordinate& p : *HullPointList) {
      const double s = U.X * p.X + U.Y * p.Y + U.Z * p.Z;
      if (first || s < Smin) Smin = s, P0 = p;
      if (first || s > smax) smax = s;
      first = false;
    }
    if (first) Smin = 0.0, P0 = {};
    for (const T3DCoordinate& p : *LeakList) smax = std::min(smax, U.X * p.X + U.Y * p.Y + U.Z * p.Z);
    const double h = C.WaveSettings.IsValid() ? std::fabs(C.WaveSettings.WaveHeight) : 0.0;
    TLow = -h / 2.0;
    THigh = smax - Smin + h / 2.0 - 1e-4;
  }

  T3DPlane PlaneAtImmersion(double T) const { return {U.X, U.Y, U.Z, -(Smin + T)}; }

  void OpeningHeights(const T3DPlane& Plane) {
    Heights.clear();
    for (TOpeningEntry& o : Openings) {
      o.Height = DistanceToPlane(o.Position, Plane);
      Heights.push_back(o.Height);
    }
    std::sort(Heights.begin(), Heights.end());
    std::vector<double> kept;
    for (double h : Heights)
      if (kept.empty() || h - kept.back() >= 1e-5) kept.push_back(h);
    Heights = std::move(kept);
  }

  double DisplacementAt(double T) {
    C.CalculateAtPlaneEx(PlaneAtImmersion(T), &Deducted, Flooded, OpeningPoints, UsedPoints, Damage, false);
    PreviousT = LastT, PreviousD = LastD;
    LastT = T, LastD = C.Data.Displacement;
    ++Planes;
    return C.Data.Displacement;
  }

  // The last two planes of the search, for the slope of the displacement.
  double PreviousT = 0.0, PreviousD = 0.0, LastT = 0.0, LastD = 0.0;
  int Planes = 0;

  // How deep Plane lies in the hull: its height above the lowest hull
  // point along its own normal (the immersion of PlaneAtImmersion).
  double ImmersionOf(const T3DPlane& Plane) const {
    const double len = std::sqrt(Plane.A * Plane.A + Plane.B * Plane.B + Plane.C * Plane.C);
    if (!(len > 0.0) || HullPointList->empty()) return std::nan("");
    const T3DCoordinate n{Plane.A / len, Plane.B / len, Plane.C / len};
    double low = 0.0;
    bool first = true;
    for (const T3DCoordinate& p : *HullPointList) {
      const double s = n.X * p.X + n.Y * p.Y + n.Z * p.Z;
      if (first || s < low) low = s;
      first = false;
    }
    return -Plane.D / len - low;
  }

  // The start of a following search: the immersions of the planes found at
  // this trim, extrapolated over the heel (through at most the last three),
  // else the latest plane's immersion; Slope that plane's. False without a
  // plane found.
  bool FollowingStart(double& Start, double& Slope) const {
    const std::vector<TMavaHydrostaticCalc::TFoundPlane>& found = C.DraftSearchTrail().Found;
    if (found.empty()) return false;
    const double heel = C.GetHeel(), trim = C.GetTrim();
    double h[3], t[3];
    int n = 0;
    for (std::size_t i = found.size(); i-- > 0 && n < 3;) {
      if (std::fabs(found[i].Trim - trim) > 1e-9) break;
      const double v = ImmersionOf(found[i].Plane);
      if (!std::isfinite(v)) break;
      bool distinct = true;
      for (int j = 0; j < n; ++j) distinct = distinct && std::fabs(found[i].Heel - h[j]) > 1e-9;
      if (!distinct) break;
      h[n] = found[i].Heel, t[n] = v, ++n;
    }
    Slope = found.back().Slope;
    if (n == 0) {
      Start = ImmersionOf(found.back().Plane);
      return std::isfinite(Start);
    }
    // Lagrange through the points (heel, immersion).
    Start = 0.0;
    for (int i = 0; i < n; ++i) {
      double w = 1.0;
      for (int j = 0; j < n; ++j)
        if (j != i) w *= (heel - h[j]) / (h[i] - h[j]);
      Start += w * t[i];
    }
    return std::isfinite(Start);
  }

  // A following search from Start: a step along the slope of the
  // displacement (Slope, then that of the last two planes), kept inside the
  // bracket once the draft is enclosed. False when no draft was found this
  // way (the caller then searches the whole range); Error as FindDraft's.
  bool FindDraftFrom(double Start, double Slope, double& Error) {
    double lo = TLow, dlo = 0.0, hi = THigh, dhi = 0.0;
    bool haveLo = false, haveHi = false;
    double t = std::clamp(Start, TLow, THigh);
    for (int n = 0; n < 12; ++n) {
      const double d = DisplacementAt(t);
      Error = std::fabs(DraftError(d));
      if (Error <= 1e-5) return true;
      if (Abort()) return false;
      if (d >= W)
        hi = t, dhi = d, haveHi = true;
      else
        lo = t, dlo = d, haveLo = true;
      // Nothing below the top of the range carries W: the whole search
      // tells so.
      if (!haveHi && t >= THigh) return false;
      double s = Slope;
      if (n > 0 && std::fabs(LastT - PreviousT) > 1e-12) s = (LastD - PreviousD) / (LastT - PreviousT);
      if (!(s > 0.0) && t - TLow > 1e-9 && d > 0.0) s = d / (t - TLow);  // a hull grows at least as fast as that
      double next = s > 0.0 ? t + (W - d) / s : (haveLo ? (t + THigh) / 2.0 : (TLow + t) / 2.0);
      if (haveLo && haveHi) {
        if (!(next > lo && next < hi))
          next = std::fabs(dhi - dlo) > 1e-12 ? lo + (W - dlo) * (hi - lo) / (dhi - dlo) : (lo + hi) / 2.0;
        if (!(next > lo && next < hi)) next = (lo + hi) / 2.0;
      } else {
        next = std::clamp(next, haveLo ? lo : TLow, haveHi ? hi : THigh);
      }
      if (!std::isfinite(next) || next == t) return false;
      t = next;
    }
    return false;
  }

  // Notes the plane found (the last one integrated) for the next search of
  // a series, with the slope of the displacement there.
  void NoteFound(double SlopeBefore) {
    double slope = SlopeBefore;
    if (Planes >= 2 && std::fabs(LastT - PreviousT) > 1e-12) {
      const double s = (LastD - PreviousD) / (LastT - PreviousT);
      if (s > 0.0) slope = s;
    }
    C.NoteFloatingPlane(C.Data.WaterlinePlane, slope);
  }

  double DraftError(double D) {
    if (W >= 0.1) return std::fabs(D) >= 1e-6 ? (W - D) / W : 0.1 + 0.1 * Random01();
    return W - D;
  }

  // The draft (the immersion along U) that carries W at the current trim;
  // Error is the relative error of the displacement found.
  bool FindDraft(double& Error) {
    Error = 100.0;
    if (Abort()) return false;
    DraftSearchRange();
    // A search that follows the one before it starts where that one ended.
    const bool follow = C.FollowsDraftSearches() && Intact && !Flooded && !DamageGiven();
    double start = 0.0, slope = 0.0;
    const bool warm = follow && FollowingStart(start, slope);
    Planes = 0;
    if (warm) {
      if (FindDraftFrom(start, slope, Error)) {
        NoteFound(slope);
        return true;
      }
      if (Aborted) return false;
      Error = 100.0;
    }
    const bool ok = FindDraftInRange(Error);
    if (ok && follow) NoteFound(slope);
    return ok;
  }

  // The draft search over the whole range of the hull.
  bool FindDraftInRange(double& Error) {
    double lo = TLow, dlo = 0.0, hi = THigh;
    OpeningHeights(PlaneAtImmersion(0.0));
    double dhi = DisplacementAt(hi);
    const double lo0 = lo, dlo0 = dlo, hi0 = hi, dhi0 = dhi;
    bool bracketed = W <= 1.00002 * dhi;
    const bool spread = Flooded && UsedPoints && !UsedPoints->Empty();
    if (!bracketed && (spread || DamageGiven())) {
      for (double h : Heights) {
        const double t = h - 0.001;
        if (UsedPoints) UsedPoints->Clear();
        const double d = DisplacementAt(t);
        if (d > W) {
          hi = t, dhi = d, bracketed = true;
          break;
        }
        lo = t, dlo = d;
      }
    }
    if (!bracketed) {
      Bits |= TMavaHydrostaticCalc::StDraftNotFound;
      return false;
    }
    if (UsedPoints) UsedPoints->Clear();
    if (!Intact) {
      // Stay below the first opening whose immersion lifts the displacement
      // above W.
      for (double h : Heights) {
        const double t = h - 0.001;
        if (t <= lo || t >= hi) continue;
        const double d = DisplacementAt(t);
        if (d > W) {
          hi = t, dhi = d;
          break;
        }
        lo = t, dlo = d;
      }
    }
    double previous = 0.0, delta = 0.0;
    int c = 0;
    do {
      ++c;
      const double mid = (lo + hi) / 2.0;
      double t = mid;
      if (!(c >= 25 && c % 5 == 0)) {
        if (std::fabs(dhi - dlo) < 1e-5) {
          t = mid;
        } else {
          t = lo + (W - dlo) * (hi - lo) / (dhi - dlo);
          if (!(t >= std::min(lo, hi) && t <= std::max(lo, hi))) t = mid;
        }
      }
      const double d = DisplacementAt(t);
      const double e = DraftError(d);
      delta = std::fabs(e - previous);
      previous = e;
      Error = std::fabs(e);
      if (delta < 1e-5 && Error < 1e-4) Error = 9.9e-6;
      if (Error > 1e-5 && delta >= 1e-5) {
        if (d >= W)
          hi = t, dhi = d;
        else
          lo = t, dlo = d;
      }
      if (Abort()) return false;
    } while (Error > 1e-5 && c < 31 && (delta >= 1e-5 || Error >= 1e-4));
    bool ok = Error <= 1e-4 || c < 31;
    if (!ok && Intact) {
      lo = lo0, dlo = dlo0, hi = hi0, dhi = dhi0;
      int n = 0;
      do {
        ++n;
        const double t = (lo + hi) / 2.0;
        const double d = DisplacementAt(t);
        Error = std::fabs(DraftError(d));
        if (Error > 1e-5) {
          if (d >= W)
            hi = t;
          else
            lo = t;
        }
        if (Abort()) return false;
      } while (Error > 1e-5 && std::fabs(lo - hi) >= 1e-5 && n < 51);
      ok = Error <= 1e-4 || std::fabs(lo - hi) < 1e-5;
    }
    if (ok && Error > 1e-5) Error = 9.9e-6;
    return ok;
  }

  // --- the balance of a series, from the floating position before it
  //
  // Every plane integration of an intact hull also gives its waterplane:
  // the area is the change of volume per unit of immersion, and turning the
  // plane about its centre of flotation keeps the volume to first order,
  // while the lever B'x - G'x changes by -GML per radian of trim angle
  // (GML = BML + z of B' - z of G', in the floating frame). One step then
  // corrects draft and trim together (Newton's method in both), and a
  // balance that starts near its floating position, as the heels of a curve
  // do, ends after two planes, seldom three. It ends at the draft
  // tolerance of the draft search (1e-5 of W) and a lever of LeverTarget
  // at most; what it cannot settle within six planes (no waterplane, a
  // longitudinally unstable position, a leak) is left to the iteration of
  // Balance, from where it got.
  bool CanStepBoth(bool Simplified) const {
    return C.FollowsDraftSearches() && Intact && !Flooded && !DamageGiven() && Deducted.empty() && !Simplified &&
           Lpp > 0.0;
  }

  // The engine trim for the trim angle Theta (radians) at the current heel,
  // with the heel kept off +-90 degrees as TrimAngle keeps it.
  double TrimForAngle(double Theta) const {
    double h = C.GetHeel();
    if (std::fabs(std::fabs(h) - 90.0) < 0.01) h = h >= 0.0 ? h - 0.01 : h + 0.01;
    return -Lpp * std::tan(Theta) / std::cos(h * BalanceDegToRad);
  }

  // The plane at the current trim through Point, moved up by Rise along the
  // floating frame's normal.
  T3DPlane PlaneThrough(const T3DCoordinate& Point, double Rise) const {
    T3DCoordinate n = C.FloatingToShip({0.0, 0.0, 1.0});
    const double len = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
    if (len > 0.0) n = ScalePoint(1.0 / len, n);
    return {n.X, n.Y, n.Z, -(n.X * Point.X + n.Y * Point.Y + n.Z * Point.Z) - Rise};
  }

  // The lever a balance of a series leaves at most: a tenth of the
  // balance's tolerance, since a step costs one plane, so that calculations
  // of a condition that start from different positions (a recalculation
  // from the last one, a calculation from the condition alone) agree within
  // a few hundredths of a millimetre of trim over a hundred metres.
  double LeverTarget = SeriesLeverTarget;

  // True when balanced: Error the draft error, Lever the remaining lever.
  bool StepBoth(const T3DCoordinate& G, bool GInShipFrame, bool BalanceTrim, double& Error, double& Lever) {
    Error = 100.0;
    Lever = 0.0;
    if (Abort()) return false;
    DraftSearchRange();
    double start = 0.0, slope = 0.0;
    if (!FollowingStart(start, slope)) return false;
    T3DPlane plane = PlaneAtImmersion(std::clamp(start, TLow, THigh));
    Planes = 0;
    for (int n = 0; n < 6; ++n) {
      C.CalculateAtPlaneEx(plane, &Deducted, nullptr, nullptr, nullptr, nullptr, true);
      ++Planes;
      const TMavaHydrostaticsData& d = C.Data;
      const double D = d.Displacement;
      Error = std::fabs(DraftError(D));
      const T3DCoordinate gp = GInShipFrame ? C.ShipToFloating(G) : G, bp = C.ShipToFloating(d.CenterOfBuoyancy);
      Lever = BalanceTrim ? bp.X - gp.X : 0.0;
      const bool draftOk = Error <= 1e-5, leverOk = std::fabs(Lever) <= LeverTarget;
      const double volume = d.TotalVolume;
      const double rate = volume > 0.0 ? d.WaterPlaneArea * D / volume : 0.0;
      if (draftOk && leverOk) {
        C.NoteFloatingPlane(d.WaterlinePlane, rate);
        return true;
      }
      if (Abort() || C.GetStatus() != 0 || !(rate > 0.0) || !(volume > 0.0)) return false;
      const double rise = (W - D) / rate;
      // The rise adds its layer of volume at the centre of flotation, which
      // moves B' along the ship too; a turn takes that lever away as well.
      // A lever that stays within the target keeps the trim as it is.
      const T3DCoordinate f = d.CenterOfFlotation, fp = C.ShipToFloating(f);
      const double after = Lever + (fp.X - bp.X) * (W - D) / D;
      if (!BalanceTrim || std::fabs(after) <= LeverTarget) {
        plane.D -= rise;
        continue;
      }
      const double gml = d.LongitudinalInertia / volume + bp.Z - gp.Z;
      if (!(gml > 0.0)) return false;
      const double turn = after / gml;
      if (!(std::fabs(turn) < 0.1)) return false;
      C.SetTrim(TrimForAngle(C.TrimAngle() * BalanceDegToRad + turn));
      plane = PlaneThrough(f, rise);
      if (!std::isfinite(plane.D)) return false;
    }
    return false;
  }

  // The step StepBoth takes from a plane it integrated, taken from an
  // integration Known of the hull at the current heel and trim, made
  // earlier: the plane to try first (through the centre of flotation,
  // raised by the missing displacement over its rate) with the trim set.
  bool StepFromKnown(const TMavaHydrostaticsData& Known, const T3DCoordinate& G, bool BalanceTrim, T3DPlane& Plane,
                     double& Rate) {
    const double D = Known.Displacement, volume = Known.TotalVolume;
    Rate = volume > 0.0 ? Known.WaterPlaneArea * D / volume : 0.0;
    if (!(D > 0.0) || !(Rate > 0.0) || !(Lpp > 0.0)) return false;
    const T3DCoordinate gp = C.ShipToFloating(G), bp = C.ShipToFloating(Known.CenterOfBuoyancy);
    const T3DCoordinate f = Known.CenterOfFlotation, fp = C.ShipToFloating(f);
    const double rise = (W - D) / Rate;
    const double after = (BalanceTrim ? bp.X - gp.X : 0.0) + (fp.X - bp.X) * (W - D) / D;
    if (BalanceTrim && std::fabs(after) > LeverTarget) {
      const double gml = Known.LongitudinalInertia / volume + bp.Z - gp.Z;
      if (!(gml > 0.0)) return false;
      const double turn = after / gml;
      if (!(std::fabs(turn) < 0.1)) return false;
      C.SetTrim(TrimForAngle(C.TrimAngle() * BalanceDegToRad + turn));
    }
    Plane = PlaneThrough(f, rise);
    return std::isfinite(Plane.D) && std::isfinite(C.GetTrim());
  }

  // --- the trim table
  void InsertSortedTrimError(const TTrimError& E) {
    for (TTrimError& t : Table)
      if (std::fabs(t.Trim - E.Trim) < 1e-6) {
        t = E;
        std::stable_sort(Table.begin(), Table.end(), [](const TTrimError& a, const TTrimError& b) { return a.Trim < b.Trim; });
        return;
      }
    auto it = std::upper_bound(Table.begin(), Table.end(), E,
                               [](const TTrimError& a, const TTrimError& b) { return a.Trim < b.Trim; });
    Table.insert(it, E);
  }

  // The first neighbours whose errors have opposite signs.
  int OppositePair() const {
    for (std::size_t i = 0; i + 1 < Table.size(); ++i)
      if ((Table[i].Error < 0.0 && Table[i + 1].Error > 0.0) || (Table[i].Error > 0.0 && Table[i + 1].Error < 0.0))
        return static_cast<int>(i);
    return -1;
  }

  void LimitTrimStep(double& Trim) const {
    const double heel = std::fabs(C.GetHeel());
    const double f = std::fabs(heel - 90.0) >= 1.0 ? 1.0 : std::max(std::cos(heel * BalanceDegToRad), 0.001);
    const double step = Lpp * std::tan(10.0 * BalanceDegToRad) / f;
    const double current = C.GetTrim();
    Trim = std::clamp(Trim, current - step, current + step);
  }

  double PredictTrim(double Current, const T3DCoordinate& Gp, const T3DCoordinate& Bp) {
    const double s = std::fabs(C.GetHeel()) > 90.0 ? -1.0 : 1.0;
    const std::size_t n = Table.size();
    double r = Current;
    auto Extrapolate = [](const TTrimError& a, const TTrimError& b) {
      return b.Error != a.Error ? a.Trim - a.Error * (b.Trim - a.Trim) / (b.Error - a.Error) : a.Trim;
    };
    if (n == 1) {
      r = Table[0].Trim - s * 0.5 * Table[0].Error;
    } else if (n > 1) {
      const int p = OppositePair();
      if (p >= 0) {
        const TTrimError &a = Table[static_cast<std::size_t>(p)], &b = Table[static_cast<std::size_t>(p) + 1];
        r = std::fabs(b.Error - a.Error) < 1e-5 ? (a.Trim + b.Trim) / 2.0 : Extrapolate(a, b);
        if (std::fabs(r - Current) < 1e-5) r = Random01() * (a.Trim + b.Trim);
      } else {
        const TTrimError &f0 = Table[0], &f1 = Table[1], &l1 = Table[n - 2], &l0 = Table[n - 1];
        if (f0.Trim < -1e10) {
          r = l0.Trim + 0.05 * Lpp;
        } else if (l0.Trim > 1e10) {
          r = f0.Trim - 0.05 * Lpp;
        } else {
          if ((f0.Error < 0 && f1.Error < 0 && f1.Error < f0.Error) || (f0.Error > 0 && f1.Error > 0 && f1.Error > f0.Error))
            r = Extrapolate(f0, f1);
          else if ((l1.Error < 0 && l0.Error < 0 && l0.Error > l1.Error) ||
                   (l1.Error > 0 && l0.Error > 0 && l0.Error < l1.Error))
            r = Extrapolate(l1, l0);
          else
            r = Current - Lpp * l0.Error;
          LimitTrimStep(r);
        }
        if (std::fabs(C.GetHeel()) < 90.0 && ((r > 1e-6 && Gp.X <= Bp.X) || (r <= 1e-6 && Bp.X <= Gp.X))) {
          r = Current - s * 0.1 * (Bp.X - Gp.X);
          LimitTrimStep(r);
          Table.clear();
        }
      }
    }
    r = std::clamp(r, -1e10, 1e10);
    if (std::fabs(r - Current) < 1e-5 && !Table.empty()) r = Random01() * -s * Table[Table.size() / 2].Trim;
    return r;
  }
};

}  // namespace

void TMavaHydrostaticCalc::FollowDraftSearches(bool Follow) {
  DraftTrail.Follow = Follow;
  DraftTrail.Found.clear();
}

void TMavaHydrostaticCalc::NoteFloatingPlane(const T3DPlane& Plane, double Slope) {
  // Three planes carry a quadratic over the heel; older ones are not asked.
  std::vector<TFoundPlane>& found = DraftTrail.Found;
  if (found.size() >= 3) found.erase(found.begin());
  found.push_back({Heel, Trim, Plane, Slope > 0.0 && std::isfinite(Slope) ? Slope : 0.0});
}

TMavaHydrostaticsHeel TMavaHydrostaticCalc::DetermineHeelSide(const std::vector<IMavaDeductedSpace*>* Tanks,
                                                                const std::vector<IMavaFloodingSpace*>* Flooded) {
  const TMavaHydrostaticsData saved = Data;
  const bool savedCalculated = Calculated;
  const std::uint8_t savedStatus = Status;
  CalculateAtPlane({0.0, 0.0, 1.0, -1e10}, Tanks, Flooded);
  const double y = Data.CenterOfBuoyancy.Y;
  Data = saved;
  Calculated = savedCalculated;
  Status = savedStatus;
  if (y < -1e-5) return HhPort;
  if (y > 1e-5) return HhStarboard;
  return HhAuto;
}

bool TMavaHydrostaticCalc::BalanceDefault(double W, bool BalanceTrim, TMavaHydrostaticsHeel& Side,
                                          TMavaBalanceData& Result) {
  const bool ok = Balance(W, T3DCoordinate{}, false, BalanceTrim, Side, Result);
  Result.GZ = 0.0;
  return ok;
}

bool TMavaHydrostaticCalc::Balance(double W, const T3DCoordinate& G, bool GInShipFrame, bool BalanceTrim,
                                   TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result,
                                   const std::vector<IMavaDeductedSpace*>* Tanks,
                                   const std::vector<IMavaFloodingSpace*>* Flooded,
                                   const TUsedCriticalPoints* Openings, TUsedCriticalPoints* UsedPoints,
                                   std::vector<TMavaDamageStabilityData>* Damage, std::uint8_t PreferredSide,
                                   TMavaCalculationProgress* Progress) {
  ClearResults();
  Status = 0;
  Result = TMavaBalanceData{};
  // Every trial plane of the balance integrates the same layers.
  THeldHull held(*this);
  TBalancer b(*this, W);
  b.Flooded = Flooded;
  b.OpeningPoints = Openings;
  b.UsedPoints = UsedPoints;
  b.Damage = Damage;
  b.Progress = Progress;
  std::uint64_t seed = 0x6a09e667f3bcc909ULL;
  for (double v : {W, G.X, G.Y, G.Z, Heel, Trim}) seed = MixBits(seed, v);
  b.Seed(seed);
  const double tt = std::clamp(b.Lpp * 1e-5, 0.001, 0.025);
  if (W <= 1e-10) b.Bits |= StNothingSubmerged;
  if (!HeldHullControlPoints(b.HullPointList, b.LeakList)) HullControlPoints(b.OwnPoints, b.OwnLeaks);
  if (Tanks)
    b.Deducted = *Tanks;
  else
    DeductedSpaceCollector().CollectDeductedSpaces(*Owner, b.Deducted);

  // The openings through which the hull may flood: every connection of the
  // flooded spaces and of those they reach, then the given openings.
  if (Flooded) {
    std::vector<IMavaFloodingSpace*> walk(Flooded->begin(), Flooded->end());
    TUsedCriticalPoints seen;
    for (std::size_t i = 0; i < walk.size(); ++i) {
      if (!walk[i]) continue;
      for (const TMavaOpeningPoint* p : walk[i]->FloodingConnections(nullptr)) {
        if (!p || !seen.Add(p)) continue;
        IMavaFloodingSpace* other = p->OtherSpace(walk[i]);
        if (!other) continue;
        if (std::find(walk.begin(), walk.end(), other) == walk.end()) walk.push_back(other);
        b.Openings.push_back({p->Position, p});
        if (p->Symmetric) b.Openings.push_back({{p->Position.X, -p->Position.Y, p->Position.Z}, p});
      }
    }
    if (Openings)
      for (const TMavaOpeningPoint* p : Openings->Points())
        if (p && (p->Kind == CtDownFlooding || p->Kind == CtWeatherTight) && p->FirstSpace) {
          b.Openings.push_back({p->Position, p});
          if (p->Symmetric) b.Openings.push_back({{p->Position.X, -p->Position.Y, p->Position.Z}, p});
        }
  }
  b.Intact = b.Openings.empty();
  int limit = 30;
  if (b.Intact && Damage) {
    limit = 45;
    for (const TMavaDamageStabilityData& d : *Damage)
      if (!d.Points.empty()) b.Intact = false;
  }
  if (Side == HhAuto && PreferredSide == 2) {
    Side = DetermineHeelSide(&b.Deducted, Flooded);
    PreferredSide = Side == HhStarboard ? 1 : 0;
  }

  const TMavaProjectSettings& S = *Owner->ProjectSettings;
  const bool simplified = S.TrimBalancing() == 1;
  T3DCoordinate gp, bp;
  auto Levers = [&] {
    gp = GInShipFrame ? ShipToFloating(G) : G;
    bp = ShipToFloating(Data.CenterOfBuoyancy);
    if (simplified) {
      bp = Data.CenterOfBuoyancy;
      if (GInShipFrame) gp = G;
    }
  };
  double e = 0.0, draftError = 100.0;
  bool stall = false, exceeded = false;
  // A balance of a series starts near its floating position: one step
  // corrects draft and trim together.
  bool stepped = false;
  if (b.CanStepBoth(simplified)) {
    const double entryTrim = Trim;
    stepped = b.StepBoth(G, GInShipFrame, BalanceTrim, draftError, e);
    // What it did not settle the iteration takes on as it would have
    // without it: from the trim the balance was given and with the same
    // random sequence. The steps' trim may have wandered far (Newton's
    // method beyond the deck edge, a GML falling to nothing), and the
    // iteration's table and trim steps start from its first trim.
    if (!stepped) {
      e = 0.0, draftError = 100.0;
      SetTrim(entryTrim);
      b.Seed(seed);
    }
  }
  for (int k = 1; !stepped && !b.Aborted; ++k) {
    if (!b.FindDraft(draftError)) {
      b.Bits |= StDraftNotFound;
      break;
    }
    const double flooded = Data.HydroValue4;
    Levers();
    if (!BalanceTrim) {
      e = 0.0;
    } else {
      e = bp.X - gp.X;
      if (std::fabs(e) > 0.001) {
        b.InsertSortedTrimError({Trim, e, flooded});
        const double t = b.PredictTrim(Trim, gp, bp);
        if (std::fabs(t - Trim) > 0.001 || std::fabs(e) > tt) {
          SetTrim(t);
        } else {
          e = 0.0;
          stall = true;
        }
      }
    }
    if (std::fabs(e) <= 0.001) break;
    if (k >= limit) {
      exceeded = true;
      break;
    }
  }

  if (exceeded && !b.Aborted) {
    int p = b.OppositePair();
    bool done = false;
    if (p >= 0 && std::fabs(b.Table[p + 1].Trim - b.Table[p].Trim) < 0.001) {
      SetTrim((b.Table[p].Trim + b.Table[p + 1].Trim) / 2.0);
      b.FindDraft(draftError);
      e = 0.0;
      draftError = 0.0;
      done = true;
    }
    if (!done) {
      if (p < 0) {
        b.Table.clear();
        double s = std::min(b.Lpp / 50.0, 1.0);
        int n = 14;
        if (b.FloodedGiven() && b.DamageGiven()) {
          const double l65 = std::tan(65.0 * BalanceDegToRad) * b.Lpp;
          n = std::min(static_cast<int>(std::log(l65) / std::log(3.0)) + 1, 14);
          s = l65 / std::pow(3.0, n);
        }
        for (int i = 0; i <= n && p < 0 && !b.Aborted; ++i) {
          std::vector<double> trials;
          if (i == 0)
            trials = {0.0};
          else
            trials = {std::pow(3.0, i) * s, -std::pow(3.0, i) * s};
          for (double t : trials) {
            SetTrim(t);
            double err = 0.0;
            if (b.FindDraft(err)) {
              Levers();
              b.InsertSortedTrimError({Trim, bp.X - gp.X, Data.HydroValue4});
            }
          }
          p = b.OppositePair();
        }
      }
      if (p >= 0 && !b.Aborted) {
        double lo = b.Table[p].Trim, hi = b.Table[p + 1].Trim;
        double elo = b.Table[p].Error, ehi = b.Table[p + 1].Error;
        for (int n = 1; n <= 50; ++n) {
          const double t = (lo + hi) / 2.0;
          SetTrim(t);
          if (!b.FindDraft(draftError)) {
            b.Bits |= StDraftNotFound;
            break;
          }
          Levers();
          e = BalanceTrim ? bp.X - gp.X : 0.0;
          if (std::fabs(e) <= 0.001) break;
          if ((e < 0.0) != (elo < 0.0))
            hi = t, ehi = e;
          else if ((e < 0.0) != (ehi < 0.0))
            lo = t, elo = e;
        }
        if (b.FloodedGiven() && std::fabs(e) > 0.001 && std::fabs(e) <= 0.025) e /= 25.0;
      }
      if (b.FloodedGiven() && !b.Aborted) {
        const int q = b.OppositePair();
        if (q >= 0 && std::fabs(b.Table[q + 1].Trim - b.Table[q].Trim) < 0.025) {
          const TTrimError &a = b.Table[q], &c = b.Table[q + 1];
          double t = c.Error != a.Error ? a.Trim - a.Error * (c.Trim - a.Trim) / (c.Error - a.Error) : a.Trim;
          if (!(t >= std::min(a.Trim, c.Trim) && t <= std::max(a.Trim, c.Trim))) t = (a.Trim + c.Trim) / 2.0;
          SetTrim(t);
          b.FindDraft(draftError);
          e = 0.0;
          draftError = 0.0;
        }
      }
    }
  }
  if (b.Aborted) b.Bits |= StDraftNotFound;

  Status |= b.Bits;
  bool result = false;
  if (std::fabs(e) > 0.001 || b.Aborted) {
    Status |= StTrimNotBalanced;
  } else {
    result = Status == 0 && (draftError <= 1e-5 || stall);
  }
  if (result || (Status & StLeakBelowWater))
    if (!FillBalanceResult(G, GInShipFrame, simplified, Side, PreferredSide, Result, Progress)) result = false;
  return result;
}

// The balance's result at the floating position of the last integration
// (Data at the current heel and trim): the drafts, the levers on the side
// of the heel and G in the floating frame. False for a side that is none.
bool TMavaHydrostaticCalc::FillBalanceResult(const T3DCoordinate& G, bool GInShipFrame, bool Simplified,
                                             TMavaHydrostaticsHeel& Side, std::uint8_t PreferredSide,
                                             TMavaBalanceData& Result, TMavaCalculationProgress* Progress) {
  const TMavaProjectSettings& S = *Owner->ProjectSettings;
  T3DCoordinate gp = GInShipFrame ? ShipToFloating(G) : G;
  if (Simplified) gp = ShipToFloating(GInShipFrame ? G : gp);
  const T3DCoordinate origin = S.Origin();
  const T3DCoordinate p = ShipToFloating({Data.CenterOfBuoyancy.X, 0.0, origin.Z});
  SetDraftFromPlane(Data.WaterlinePlane);
  Result.Heel = Heel;
  Result.Trim = Trim;
  Result.Draft = Draft;
  Result.WaterlinePlane = Data.WaterlinePlane;
  Result.TotalVolume = Data.TotalVolume;
  Result.Displacement = Data.Displacement;
  Result.CenterOfBuoyancy = Data.CenterOfBuoyancy;
  const T3DCoordinate bp = ShipToFloating(Data.CenterOfBuoyancy);
  if (Side == HhAuto) {
    const double d = G.Y - Data.CenterOfBuoyancy.Y;
    Side = d < -0.0005 ? HhStarboard : d > 0.0005 ? HhPort : PreferredSide == 1 ? HhStarboard : HhPort;
  }
  bool ok = true;
  if (Side == HhStarboard) {
    Result.GZ = gp.Y - bp.Y;
    Result.KN = p.Y - bp.Y;
  } else if (Side == HhPort) {
    Result.GZ = bp.Y - gp.Y;
    Result.KN = bp.Y - p.Y;
  } else {
    // A fault of the caller: the levers stay 0 and the balance fails.
    // The message never waits (a batch runs on) and is told once per
    // run, or once per object without a run.
    Status |= StBalanceError;
    ok = false;
    const std::string text = Translate("Error in balancing algorithm!");
    if (Progress) {
      Progress->NotifyOnce(text, mtError);
    } else if (!BalanceErrorShown) {
      BalanceErrorShown = true;
      NotifyMessage(text, mtError);
    }
  }
  Result.CenterOfGravity = gp;
  return ok;
}

bool TMavaHydrostaticCalc::BalancedAtLastPlane(double W, const T3DCoordinate& G, bool BalanceTrim,
                                               TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result,
                                               std::uint8_t PreferredSide) {
  if (!FollowsDraftSearches() || Status != 0 || !(W >= 0.1) || (Side == HhAuto && PreferredSide == 2)) return false;
  if (Owner->ProjectSettings->TrimBalancing() == 1) return false;
  const double D = Data.Displacement, volume = Data.TotalVolume;
  if (!(D > 0.0) || !(volume > 0.0) || !(std::fabs((W - D) / W) <= SeriesDraftTolerance)) return false;
  const double lever = BalanceTrim ? ShipToFloating(Data.CenterOfBuoyancy).X - ShipToFloating(G).X : 0.0;
  if (!(std::fabs(lever) <= SeriesLeverTarget)) return false;
  TMavaBalanceData r;
  TMavaHydrostaticsHeel side = Side;
  if (!FillBalanceResult(G, true, false, side, PreferredSide, r, nullptr)) return false;
  Side = side;
  Result = r;
  NoteFloatingPlane(Data.WaterlinePlane, Data.WaterPlaneArea * D / volume);
  return true;
}

bool TMavaHydrostaticCalc::StartFromKnownPlane(const TMavaHydrostaticsData& Known, double KnownTrim, double W,
                                               const T3DCoordinate& G, bool BalanceTrim) {
  if (!FollowsDraftSearches() || !(W > 0.0)) return false;
  const double entry = Trim;
  SetTrim(KnownTrim);
  TBalancer b(*this, W);
  T3DPlane plane{};
  double rate = 0.0;
  if (!b.StepFromKnown(Known, G, BalanceTrim, plane, rate)) {
    SetTrim(entry);
    return false;
  }
  NoteFloatingPlane(plane, rate);
  return true;
}
