#pragma once
// TMavaHydrostaticCalc: the hydrostatics of the hull at one floating
// position. It holds the position (heel, trim, draft and a wave), derives the
// waterplane and the two frames from it, and after a calculation holds the
// results (TMavaHydrostaticsData). Every hydrostatic, stability, tank,
// damage and report calculation runs through one.
//
// Frames and signs (see docs/architecture.md, "Hydrostatics"):
//   - ship frame: the model's coordinates, x forward, y to port, z up;
//   - floating frame: the ship frame turned about the x axis by -Heel and
//     then about the y axis by -TrimAngle, both through the ship origin; the
//     waterplane is level there;
//   - Trim is the draft at FP minus the draft at AP; a positive heel raises
//     the water on the +y side; the waterplane's normal points out of the
//     water (a submerged point gives a negative value);
//   - lengths in the project's unit, angles in degrees.
//
// Any change of heel, trim or draft to another value clears the results.
// The model marks every registered object not calculated when the geometry
// or the settings change (TTavren::ResetCalculations). An object must not
// outlive its model.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "hydrostatics/MavaFloodingSpaces.h"
#include "model/MavaHydrostaticCalcInterface.h"
#include "model/MavaHydrostaticsData.h"
#include "model/MavaWaveSettings.h"
#include "model/MavaIntersection.h"

class TTavren;
class TMavaCalculationProgress;
class TMavaPreparedHull;
class TMavaKeptHullPlanes;

class TMavaHydrostaticCalc : public IMavaHydrostaticCalc, public IMavaFloatingSystem {
public:
  // Bits of Status: the outcome of the last calculation.
  enum : std::uint8_t {
    StNothingSubmerged = 1,  // no part of the hull lies below the waterplane
    StLeakBelowWater = 2,    // an open boundary point of the hull is submerged
    StDraftNotFound = 4,     // the draft search found no draft for the displacement
    StTrimNotBalanced = 8,   // the trim was not balanced
    StBalanceError = 16,     // the balancing was asked for levers on no valid side
  };
  // Bits of Options: which optional results a calculation produces. Bits 4
  // and 8 are tested together with bit 1 (either suffices); 16 and 32 alone.
  enum : std::uint8_t {
    CoStandard = 1,        // midship section and waterplane
    CoMidshipOnly = 4,     // midship section
    CoWaterplaneOnly = 8,  // waterplane
    CoSectionalAreas = 16,
    CoLateralArea = 32,
  };

  // Owner is the model (never null). With Register the model lists the
  // object and marks it not calculated when its results go stale.
  TMavaHydrostaticCalc(TTavren* AOwner, bool Register);
  ~TMavaHydrostaticCalc() override;
  TMavaHydrostaticCalc(const TMavaHydrostaticCalc&) = delete;
  TMavaHydrostaticCalc& operator=(const TMavaHydrostaticCalc&) = delete;

  TTavren* GetOwner() const noexcept { return Owner; }

  // --- state
  // Upright, draft 0, not calculated, no results, Options 1, the wave's
  // defaults.
  void Clear();
  // Empties the sectional areas and zeroes every other result.
  void ClearResults();
  bool GetCalculated() const override { return Calculated; }
  // False also clears Status, the results and the midship section's curves.
  void SetCalculated(bool Value) override;
  std::uint8_t GetStatus() const override { return Status; }
  void SetStatus(std::uint8_t Value) override { Status = Value; }
  std::uint8_t GetOptions() const override { return Options; }
  void SetOptions(std::uint8_t Value) override { Options = Value; }
  const TMavaHydrostaticsData& GetData() const override { return Data; }
  TMavaHydrostaticsData& GetData() override { return Data; }
  TMavaWaveSettings& GetWaveSettings() override { return WaveSettings; }

  // --- floating position
  double GetHeel() const noexcept { return Heel; }
  // A new value clears the results. While the wave is active a heel within
  // 0.1 degrees of +-90 (exclusive) becomes +-89.9, where the wave's frame
  // would turn on edge.
  void SetHeel(double Value);
  double GetTrim() const noexcept { return Trim; }
  void SetTrim(double Value);
  double GetDraft() const override { return Draft; }
  void SetDraft(double Value) override;
  // Sets Draft (only) to the mean of the drafts at which Plane meets the
  // vertical lines at AP and FP in the centre plane, above z = 0; returns it.
  double SetDraftFromPlane(const T3DPlane& Plane);
  // The trim as an angle in degrees: atan(-Trim cos(heel) / Lpp), the heel
  // kept 0.01 degrees away from +-90; 0 without a length between
  // perpendiculars or while the model is being destroyed.
  double TrimAngle() const;
  // The water plane in ship coordinates: through (AP, 0, Draft - Trim/2),
  // (FP, 0, Draft + Trim/2) and (FP, cos Heel, Draft + Trim/2 + sin Heel),
  // normal out of the water when FP lies forward of AP.
  T3DPlane WaterlinePlane() const;

  // --- frames (IMavaFloatingSystem)
  T3DCoordinate ShipToFloating(const T3DCoordinate& P) const override;
  T3DCoordinate FloatingToShip(const T3DCoordinate& P) const;

  // Moment to change trim one unit (1 cm, or 1 inch in an imperial project)
  // for the centre of gravity at height VCG: with KMl - VCG, or with BMl
  // when |VCG| < 0.001.
  double MCT(double VCG) const { return MCTFor(Data.Displacement, Data.KMl, Data.BMl, VCG); }
  // The same for the given displacement and metacentric heights.
  double MCTFor(double Displacement, double KMl, double BMl, double VCG) const;

  // --- the wave (the calculation's side of TMavaWaveSettings)
  double WaveElevation(double X) const { return WaveSettings.ElevationAt(X); }
  // The elevation while the wave applies (IsValid), else 0.
  double WaveElevationIfValid(double X) const;
  // -WaveElevation(P.X) * Normal.
  T3DCoordinate WaveOffset(const T3DCoordinate& P, const T3DCoordinate& Normal) const override;
  // Oi := WaveOffset(Pi, Normal) and Pi := Pi + Oi, for the three points.
  void WaveTransform(const T3DCoordinate& Normal, T3DCoordinate& P1, T3DCoordinate& P2, T3DCoordinate& P3,
                     T3DCoordinate& O1, T3DCoordinate& O2, T3DCoordinate& O3) const override;
  // The lowest and highest wave elevation over X1..X2 (the ends and the
  // crest, node and trough positions between them, at most one wave
  // length's worth), widened to hold 0. Both 0 while the wave is not active.
  void WaveRange(double X1, double X2, double& Low, double& High) const;
  // Widens the box by the largest elevation of WaveRange(Min.X, Max.X) along
  // |Normal| on each axis.
  void WaveBounds(const T3DCoordinate& Normal, T3DCoordinate& Min, T3DCoordinate& Max) const override;

  // --- display transforms of the floating position (column vectors, as
  // TransformPoint applies them)
  // The trim rotation of the floating frame, then a rise by Trim / 2.
  void TrimMatrix(TMavaTransformationMatrix& M) const;
  // The heel rotation of the floating frame (about the x axis, by -Heel)
  // about the longitudinal line through Point.
  void HeelMatrix(TMavaTransformationMatrix& M, const T3DCoordinate& Point) const;

  // Integrates the hull at the current position into Data and Status
  // (MavaHullIntegration.cpp): volumes and centres, wetted surface, shell
  // and appendages, waterline dimensions, the midship section and the
  // waterplane (Options), metacentric data, coefficients, sectional areas at
  // the model's stations and the lateral plane. Ends calculated whatever
  // the status; with nothing submerged or a leak below the water the
  // centres, radii and coefficients stay 0.
  void Calculate() override;
  // The results of Calculate at each of Drafts (at the current heel, trim
  // and wave; the object's own Draft and results stay as they are), in one
  // pass over the hull: Results[i] and Statuses[i] belong to Drafts[i]. The
  // options are the object's. Progress is polled once before the pass and
  // once before each draft it integrates; False when it was aborted, and
  // the results then hold only the drafts finished. Order, when given,
  // receives the indices of the drafts integrated in the order the pass
  // finishes them (ascending waterplane, or the given order with a wave);
  // a draft that is not a number is not integrated and not listed.
  bool CalculateDrafts(const std::vector<double>& Drafts, std::vector<TMavaHydrostaticsData>& Results,
                       std::vector<std::uint8_t>& Statuses, TMavaCalculationProgress* Progress = nullptr,
                       std::vector<std::size_t>* Order = nullptr);
  // True when an open boundary point of the hull (a control point that is
  // a leak point, of a layer used in hydrostatics, mirrored for a symmetric
  // one) lies below Plane.
  bool CheckLeaks(const T3DPlane& Plane) const;
  // The waterplane WaterlinePlane gives with Draft replaced by ADraft.
  T3DPlane WaterlinePlaneAt(double ADraft) const;

  // The plain integration of the hull below Plane (no deductions, no leak
  // check), as CalculateAtPlaneEx builds on it. Moment is about R, the foot
  // of the perpendicular from the origin to Plane, of the moulded volume and
  // the shell together. Wp holds the waterplane's boundary integrals in the
  // floating frame about WpRef (x dy, x^2/2 dy, -y^2/2 dx, x^3/3 dy,
  // -y^3/3 dx, along the hull's waterline edges); WlMin..WlMax its box there.
  struct THullPlaneIntegral {
    bool Polygon = false, Waterline = false;
    double Moulded = 0.0, Shell = 0.0, Wetted = 0.0;
    T3DCoordinate Moment, R, WlMin, WlMax, WpRef;
    double Wp[5] = {};
  };
  // False without a surface.
  bool IntegrateAtPlane(const T3DPlane& Plane, THullPlaneIntegral& Out);
  // While one is alive, the plane integrations of this object share the
  // layers (with their faces' boxes and their leak points) gathered once,
  // instead of gathering them for every plane: the draft search and the
  // balance hold one over their trial planes. A changed surface is gathered
  // again. Holds nest.
  class THeldHull {
  public:
    explicit THeldHull(TMavaHydrostaticCalc& ACalc) : Calc(ACalc) { ++Calc.HullHolds; }
    ~THeldHull() {
      if (--Calc.HullHolds == 0) Calc.PreparedHull.reset();
    }
    THeldHull(const THeldHull&) = delete;
    THeldHull& operator=(const THeldHull&) = delete;

  private:
    TMavaHydrostaticCalc& Calc;
  };

  // While keeping, the plane integrations of a held hull (intact, no wave)
  // keep, for each new normal they meet, the plane-independent sums of the
  // refined faces lying wholly below the plane by more than a band and the
  // list of the faces within the band; a later plane whose every hull point
  // moves by less than the band (a recomputed curve's planes lie within
  // millimetres of those of the calculation before it) is then integrated
  // from them, clipping only the listed faces. The result equals a fresh
  // integration to rounding. The kept planes (and, made while keeping, the
  // hull's control points a balance reads) outlive the holds and the
  // keeping; they go with DropKeptPlanes, a changed surface or changed
  // layers (their set, symmetry or plating). At most KeptPlaneLimit are kept,
  // the oldest replaced first.
  void KeepPlanes(bool Keep) noexcept { KeepingPlanes = Keep; }
  bool KeepsPlanes() const noexcept { return KeepingPlanes; }
  void DropKeptPlanes() noexcept;
  static constexpr std::size_t KeptPlaneLimit = 128;
  // The planes integrated from a kept one, and the refined faces the plane
  // integrations clipped (the benchmarks report both).
  std::uint64_t KeptPlaneUses = 0;
  std::uint64_t FacesClipped = 0;

  // --- calculation at a chosen waterplane (MavaCalculateAtPlane.cpp)
  // Volumes, displacement and centre of buoyancy of the hull below Plane,
  // less: Tanks (null: the deducted spaces of the model), the Flooded
  // compartments and the spaces flooding from them or through the Openings
  // under water (null: none; UsedPoints receives the points flooding went
  // through), and the damage cases whose openings reach the water (their
  // LowestPoint is written). Volumes are not clamped: deductions larger than
  // the hull give negative values. Heel, trim and draft stay as they are.
  void CalculateAtPlaneEx(const T3DPlane& Plane, const std::vector<IMavaDeductedSpace*>* Tanks,
                          const std::vector<IMavaFloodingSpace*>* Flooded, const TUsedCriticalPoints* Openings,
                          TUsedCriticalPoints* UsedPoints, std::vector<TMavaDamageStabilityData>* Damage,
                          bool WithWaterplane);
  // How many calculations at a chosen plane this object made (the
  // benchmarks count a balance's trial planes with it).
  std::uint64_t PlaneCalculations = 0;
  void CalculateAtPlane(const T3DPlane& Plane, const std::vector<IMavaDeductedSpace*>* Tanks,
                        const std::vector<IMavaFloodingSpace*>* Flooded) {
    CalculateAtPlaneEx(Plane, Tanks, Flooded, nullptr, nullptr, nullptr, false);
  }
  // Appends to Spaces every space reached from them through the model's
  // unprotected connections under water, each once; UsedPoints receives the
  // connections used. A sorted list stays sorted.
  void SpreadFlooding(std::vector<IMavaFloodingSpace*>& Spaces, const T3DPlane& Plane, TUsedCriticalPoints* UsedPoints);

  // --- draft search and balancing (MavaBalance.cpp)
  // Finds the floating position at the current heel carrying W with the
  // centre of buoyancy under G (in the trim only when BalanceTrim); true when
  // balanced. The outcome is in Data, Status (4 no draft, 8 trim not
  // balanced, 1 nothing submerged, 2 leak, 16 a side that is none of
  // HhAuto, HhPort, HhStarboard) and Result. PreferredSide: 0
  // port, 1 starboard, 2 from the flooded hull. Progress, when given, is
  // polled: an aborted run ends with bit 4 or 8 set and false.
  bool Balance(double W, const T3DCoordinate& G, bool GInShipFrame, bool BalanceTrim, TMavaHydrostaticsHeel& Side,
               TMavaBalanceData& Result, const std::vector<IMavaDeductedSpace*>* Tanks = nullptr,
               const std::vector<IMavaFloodingSpace*>* Flooded = nullptr, const TUsedCriticalPoints* Openings = nullptr,
               TUsedCriticalPoints* UsedPoints = nullptr, std::vector<TMavaDamageStabilityData>* Damage = nullptr,
               std::uint8_t PreferredSide = 0, TMavaCalculationProgress* Progress = nullptr);
  bool BalanceAt(double W, const T3DCoordinate& G, bool GInShipFrame, bool BalanceTrim, TMavaHydrostaticsHeel& Side,
                 TMavaBalanceData& Result) {
    return Balance(W, G, GInShipFrame, BalanceTrim, Side, Result);
  }
  // A balance of a series answered at the floating position of the last
  // integration (Data at the current heel and trim) when that position
  // already carries W within the draft search's tolerance with B under G
  // (G in the ship's frame) within the series' lever: what a balance
  // starting there ends with after its first plane, without integrating it
  // again; the plane is noted for the next search. False, with nothing
  // changed, otherwise. The caller vouches that Data is that integration of
  // the hull as it is now (a balance just ended on it).
  bool BalancedAtLastPlane(double W, const T3DCoordinate& G, bool BalanceTrim, TMavaHydrostaticsHeel& Side,
                           TMavaBalanceData& Result, std::uint8_t PreferredSide);
  // The start of a balance of a series from an integration of the hull
  // kept from an earlier calculation at the current heel (Known, made at
  // the engine trim KnownTrim): the step in draft and trim towards W and G
  // (ship frame) a balance takes from a plane it integrated, without
  // integrating it again; the trim is set and the plane noted for the next
  // draft search. False, with the trim as it was, when no step can be taken.
  bool StartFromKnownPlane(const TMavaHydrostaticsData& Known, double KnownTrim, double W, const T3DCoordinate& G,
                           bool BalanceTrim);
  // Balance with G at the origin; the righting lever is then 0.
  bool BalanceDefault(double W, bool BalanceTrim, TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result);
  // The side of the heel from the whole hull's centre of buoyancy less the
  // spaces: port, starboard or auto on the centre line. Leaves the object's
  // results as they were.
  TMavaHydrostaticsHeel DetermineHeelSide(const std::vector<IMavaDeductedSpace*>* Tanks,
                                          const std::vector<IMavaFloodingSpace*>* Flooded);
  // The control points of the layers used in hydrostatics (mirrored for
  // symmetric ones) and, apart, the leak points among them.
  void HullControlPoints(std::vector<T3DCoordinate>& Points, std::vector<T3DCoordinate>& Leaks) const;
  // A series of balances whose floating positions follow one another (a
  // curve over heels): while following, the draft search of an intact hull
  // (no flooded spaces, openings or damage cases) starts at the immersion
  // the searches before it found, extrapolated over the heel, and steps to
  // the draft with the slope of the displacement found there, instead of
  // closing in from the whole range of the hull. It reaches the same
  // tolerance; a start that finds no draft falls back to the search over
  // the whole range, so what can be found is found as before. A balance of
  // the series (intact, no deducted spaces, exact trim balancing) steps
  // draft and trim together from each trial plane's waterplane and ends
  // with a lever of 1e-4 at most, a tenth of its tolerance; what it does
  // not settle in a few planes goes on as any balance. Starting or ending
  // a series forgets the planes found.
  void FollowDraftSearches(bool Follow);
  bool FollowsDraftSearches() const noexcept { return DraftTrail.Follow; }
  // A floating plane at the current heel and trim carrying the displacement
  // whose change per unit of immersion is Slope (0: not known), for the next
  // search of the series to start from; the searches note their own.
  void NoteFloatingPlane(const T3DPlane& Plane, double Slope);
  // What a following search starts from: the planes found at the last few
  // heels, latest last.
  struct TFoundPlane {
    double Heel = 0.0, Trim = 0.0;
    T3DPlane Plane{};
    double Slope = 0.0;
  };
  struct TDraftTrail {
    bool Follow = false;
    std::vector<TFoundPlane> Found;
  };
  const TDraftTrail& DraftSearchTrail() const noexcept { return DraftTrail; }
  // An invalid side fails the balance with StBalanceError; the message
  // "Error in balancing algorithm!" does not wait for the user and is told
  // once per run (Progress) or, without one, once per object.
  bool BalanceErrorShown = false;

  // --- fields in the order of the design
private:
  bool FillBalanceResult(const T3DCoordinate& G, bool GInShipFrame, bool Simplified, TMavaHydrostaticsHeel& Side,
                         std::uint8_t PreferredSide, TMavaBalanceData& Result, TMavaCalculationProgress* Progress);
  double Heel = 0.0;
  double Trim = 0.0;
  double Draft = 0.0;
  bool Calculated = false;
  std::uint8_t Status = 0;

public:
  // The wave the calculation is done in (owned, attached to this object);
  // it applies while valid.
  TMavaWaveSettings WaveSettings;
  TMavaHydrostaticsData Data;
  std::uint8_t Options = 0;

private:
  // cos(-Heel), sin(-Heel), cos(-TrimAngle), sin(-TrimAngle), cos(Heel),
  // sin(Heel), cos(TrimAngle), sin(TrimAngle).
  double Trig[8] = {};
  TTavren* Owner = nullptr;

public:
  // A reusable section for the midship section (owned); its curves go with
  // the results.
  std::unique_ptr<TMavaIntersection> Section;

private:
  void RefreshTrig();
  // The hull gathered for the plane integrations while one is held (made
  // again for a changed surface); null without a built surface.
  TMavaPreparedHull* HeldHull();
  // HullControlPoints, gathered once while the hull is held: the points
  // and the leak points, valid while the hold lasts and the surface stays
  // as it is; false, with nothing set, without a held hull.
  bool HeldHullControlPoints(const std::vector<T3DCoordinate>*& Points, const std::vector<T3DCoordinate>*& Leaks);
  bool Registered = false;
  int HullHolds = 0;
  std::shared_ptr<TMavaPreparedHull> PreparedHull;
  bool KeepingPlanes = false;
  std::shared_ptr<TMavaKeptHullPlanes> KeptPlanes;
  TDraftTrail DraftTrail;
};
