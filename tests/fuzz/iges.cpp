// The IGES reader: load the input as an IGES file, evaluate every rational
// B-spline curve (126) at its ends and middle and turn the file into the
// marker import's curves (the sampling must end, within its bounds). The
// reader writes nothing of its own, so the curves and point lists read are
// written again as an IGES file of their own, read back, and must come back
// the same (knots already prepared stay as they are).
#include <cmath>
#include <cstring>

#include "FuzzTarget.h"
#include "exchange/MavaIGESUnit.h"
#include "exchange/MavaMarkerImport.h"
#include "geometry/MavaSpline.h"
#include "support/IgesFixtures.h"

namespace {

// Takes each input through two lists: first is parsed from the raw bytes, Rewrite turns its usable
// 126 and 106 entities into IGES text, and second is parsed from that text. The two lists are then
// walked in step, matched by order alone, so Rewrite and the comparing loop must pick entities by
// the same test. Numbers are compared by their bits, so equal NaNs match, and zeros of either sign
// count as equal.
bool Same(double A, double B) { return std::memcmp(&A, &B, sizeof A) == 0 || (A == 0 && B == 0); }
bool Same(const T3DCoordinate& A, const T3DCoordinate& B) { return Same(A.X, B.X) && Same(A.Y, B.Y) && Same(A.Z, B.Z); }

// Ends in a comma, so points can be chained; the caller has to deal with the comma after the last
// one.
std::string Point(const T3DCoordinate& P) { return IgesReal(P.X) + "," + IgesReal(P.Y) + "," + IgesReal(P.Z) + ","; }

// The 126 and 106 entities of the list as a file of their own.
std::string Rewrite(TMavaIGESList& L) {
  // Filled in list order, which is what lets the comparison pair entities by counting.
  std::vector<TIgesFixtureEntity> out;
  for (std::int32_t i = 0; i < L.Count(); ++i) {
    TIgesFixtureEntity e;
    // A null item fails both casts and is skipped; so is an entity whose parameters were not read.
    if (auto* c = dynamic_cast<TMavaIgesEntity_126*>(L.Item(i)); c && c->ParametersRead) {
      e.Type = 126;
      // IGES stores the highest control point index, not the count: five points of degree 2 begin
      // "126,4,2,". The four flags are written as zero whatever the source had, and the comparison
      // does not look at them.
      e.Parameters = "126," + std::to_string(c->NumberOfControlPoints - 1) + "," + std::to_string(c->Degree) +
                     ",0,0,0,0,";
      for (double k : c->Knots) e.Parameters += IgesReal(k) + ",";
      for (double w : c->Weights) e.Parameters += IgesReal(w) + ",";
      for (const T3DCoordinate& p : c->ControlPoints) e.Parameters += Point(p);
      // The range is written as 0 to 1, matching the parameters at which both curves are evaluated
      // later. No plane normal follows.
      e.Parameters += "0.,1.;";
    } else if (auto* d = dynamic_cast<TMavaIgesEntity_106*>(L.Item(i)); d && d->ParametersRead && d->DataType >= 1 &&
                                                                       d->DataType <= 3) {
      e.Type = 106;
      e.Form = d->FormNumber;
      // Written as data type 2, plain x, y, z triples, whichever of the types 1 to 3 was read.
      // Only the points are carried over; the vectors a type 3 record may hold are not.
      e.Parameters = "106,2," + std::to_string(d->NumberOfPoints()) + ",";
      for (const T3DCoordinate& p : d->Points) e.Parameters += Point(p);
      // Turns the comma left by the last point into the record's end. With no points it is the
      // comma after the count that changes, giving "106,2,0;".
      e.Parameters.back() = ';';
      if (d->Points.empty()) e.Parameters = "106,2,0;";
    } else {
      continue;
    }
    out.push_back(e);
  }
  // The header repeats the unit of the list that was read, and no entity is given a
  // transformation: the points go out as they stand in the list.
  return IgesFile(IgesGlobal(IgesUnitFlag(L.Units)), out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMavaIGESList first;
  // The result is not looked at: whatever the list holds after a failed load still has to survive
  // the steps below. The rewritten file, in contrast, must load.
  first.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(Data), Size));
  // Evaluated at its ends and middle: the sanitisers watch the arrays.
  volatile double sink = 0;
  // The volatile sink keeps these evaluations from being optimised away.
  for (std::int32_t i = 0; i < first.Count(); ++i)
    if (auto* c = dynamic_cast<TMavaIgesEntity_126*>(first.Item(i)))
      for (double t : {0.0, 0.5, 1.0}) sink = sink + c->PointAt(t).X;
  TMarkerCurves curves;
  // Size stands in for the number of knots in the bound below, so an input of 100 bytes allows
  // 20001 + 1700 = 21701 points per curve.
  IgesMarkerCurves(first, IgesUnitFactor(first.Units), curves);
  // At most 20,000 halvings per curve beyond the first cut of at most 16
  // steps per piece, and a piece per knot of the file.
  for (const auto& c : curves)
    FUZZ_CHECK(c->GetNumberOfPoints() <= 20001 + 17 * static_cast<std::int64_t>(Size), "more samples than allowed");

  const std::string written = Rewrite(first);
  TMavaIGESList second;
  FUZZ_CHECK(second.LoadFromBytes(written), "a written file does not load");
  // Index into second, advanced only for entities Rewrite kept. If first has them at places 2 and
  // 3, second must have them at 0 and 1.
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < first.Count(); ++i) {
    TMavaIGESEntity* a = first.Item(i);
    // These conditions repeat those in Rewrite; change both together, or the pairs slip.
    const bool c126 = dynamic_cast<TMavaIgesEntity_126*>(a) && a->ParametersRead;
    auto* d = dynamic_cast<TMavaIgesEntity_106*>(a);
    const bool c106 = d && d->ParametersRead && d->DataType >= 1 && d->DataType <= 3;
    if (!c126 && !c106) continue;
    TMavaIGESEntity* b = second.Item(k++);
    // The matching type number is also what the static casts of b below rely on.
    FUZZ_CHECK(b && b->EntityType() == a->EntityType(), "entity lost in the second read");
    if (c126) {
      auto* x = static_cast<TMavaIgesEntity_126*>(a);
      auto* y = static_cast<TMavaIgesEntity_126*>(b);
      // Counts come first because the loop below indexes the arrays of y by the size of x's.
      FUZZ_CHECK(x->Degree == y->Degree && x->NumberOfControlPoints == y->NumberOfControlPoints, "126 counts differ");
      // Plain equality here, so unlike in Same a NaN knot counts as a difference.
      FUZZ_CHECK(x->Knots == y->Knots, "126 knots differ");
      for (std::size_t j = 0; j < x->ControlPoints.size(); ++j)
        FUZZ_CHECK(Same(x->ControlPoints[j], y->ControlPoints[j]) && Same(x->Weights[j], y->Weights[j]),
                   "126 control points differ");
      for (double t : {0.0, 0.25, 0.5, 1.0}) FUZZ_CHECK(Same(x->PointAt(t), y->PointAt(t)), "126 points differ");
    } else {
      auto* y = static_cast<TMavaIgesEntity_106*>(b);
      FUZZ_CHECK(d->Points.size() == y->Points.size(), "106 counts differ");
      for (std::size_t j = 0; j < d->Points.size(); ++j) FUZZ_CHECK(Same(d->Points[j], y->Points[j]), "106 differs");
    }
  }
  // Catches entities in second that have no partner in first.
  FUZZ_CHECK(k == second.Count(), "the second read holds more");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  // Cosine of 45 degrees, the middle weight of a quarter arc. Two such arcs make the half circle
  // from (1,0) over (0,1) to (-1,0), with five points and 4 + 2 + 2 = 8 knots.
  const double h = std::sqrt(0.5);
  std::string circle = "126,4,2,1,0,0,0,0.,0.,0.,.5,.5,1.,1.,1.,1.," + IgesReal(h) + ",1.," + IgesReal(h) +
                       ",1.,1.,0.,0.,1.,1.,0.,0.,1.,0.,-1.,1.,0.,-1.,0.,0.,0.,1.,0.,0.,1.;";
  auto entity = [](int Type, std::string P, int Form = 0, int Transformation = 0) {
    TIgesFixtureEntity e;
    e.Type = Type;
    e.Parameters = std::move(P);
    e.Form = Form;
    e.Transformation = Transformation;
    return e;
  };
  std::vector<std::string> seeds;
  seeds.push_back(IgesFile(IgesGlobal(2), {entity(126, circle), entity(106, "106,1,2,5.,0.,0.,1.,1.;", 11)}));
  // Pointers are directory line numbers, two lines per entity, so "102,2,5,7;" names the third and
  // fourth entities. The 126 is placed by the first 124, which is itself placed by the second.
  // Also covered are knots from 5 to 10, a D exponent, strings containing separators and CRLF line
  // ends.
  seeds.push_back(IgesFile(IgesGlobal(1),
                           {entity(124, "124,0.,-1.,0.,1.5D3,1.,0.,0.,0.,0.,0.,1.,2.0E-1;", 0, 3),
                            entity(124, "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;", 0, 1),
                            entity(126, "126,3,3,0,0,0,0,5.,5.,5.,5.,10.,10.,10.,10.,1.,1.,1.,1.,0.,0.,0.,1.,2.,0.,"
                                        "3.,2.,1.,4.,0.,2.,5.,10.;",
                                   0, 1),
                            entity(106, "106,3,1,1.,2.,3.,0.,0.,1.;", 12), entity(102, "102,2,5,7;"),
                            entity(108, "108,0.,0.,1.,0.,0,0.,0.,0.,1.;"),
                            entity(128, "128,1,1,1,1,0,0,0,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,"
                                        "0.,1.,0.,1.,1.,0.,0.,1.,0.,1.;"),
                            entity(141, "141,0,0,13,1,5,1,1,7;"), entity(142, "142,0,13,5,5,1;"),
                            entity(143, "143,0,13,1,17;"), entity(144, "144,13,1,1,17,19;"),
                            entity(314, "314,100.,50.,0.,4HDeck;"), entity(406, "406,2,9Hhull, v2;,3HA;B;", 15)},
                           "\r\n"));
  // Declares "/" as parameter separator and "#" as record end, so the 106 below holds the points
  // (1,2,3) and (4,5,6).
  seeds.push_back(IgesFile("1H//1H#/7HProduct/7Hown.igs/4HTest/4HTest/32/308/15/308/15/7HProduct/1./4/2HFT#",
                           {entity(106, "106/2/2/1./2./3./4./5./6.#", 12)}));
  // Counts that do not fit their data: a highest index of 2147483646, where adding degree and 2
  // for the knots overflows 32 bits; one control point with degree 1; and a 406 announcing
  // 99999999 values but bringing one.
  seeds.push_back(IgesFile(IgesGlobal(2), {entity(126, "126,2147483646,3,0,0,0,0,0.,0.,0.;"),
                                           entity(126, "126,0,1,0,0,0,0,0.,0.,1.,1.,1.,2.,3.,0.,1.;"),
                                           entity(406, "406,99999999,1HA;")}));
  return seeds;
}
