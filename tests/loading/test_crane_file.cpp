// The crane and A-frame lists as the load-case section holds them: written
// at every version where a field came or went and read back field by field,
// the version quirks (stowage twice, the inverted jib range of 277, the
// boom centre as a fraction), and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "crane_fixtures.h"
#include "foundation/MavaRandom.h"

namespace {

using TCraneGetter = std::function<std::vector<double>(const TMavaLoadCrane&)>;
using TFrameGetter = std::function<std::vector<double>(const TMavaLoadAFrame&)>;
// File versions are passed as 16-bit numbers, which end at 65535, so a gate of 100000 is out of
// reach and the field under it is expected at its default whatever the version.
constexpr int kCraneNever = 100000;

std::vector<double> CraneXyz(const T3DCoordinate& P) { return {P.X, P.Y, P.Z}; }

// Every field set away from its default, to values a single-precision file
// holds exactly; Shift tells the two cranes apart.
void FillCraneFields(TMavaLoadCrane& C, double Shift, bool Knuckle) {
  C.Name = "Crane " + std::to_string(static_cast<int>(Shift));
  C.Color = 0x00336699 + static_cast<int>(Shift);
  // Versions before 302 keep a single position, so the tests need several here to see that the
  // others are left out. Shift moves the first one: x is 10 on one crane and 11 on the other.
  C.Positions = {{"Aft", {10 + Shift, -4.5, 7.25}}, {"Mid", {40, -4.5, 7.25}}, {"Fwd", {70, 4.5, 8}}};
  C.AuxValue1 = 1.5 + Shift;
  C.AuxValue2 = 2.5;
  C.AuxValue3 = 3.5;
  C.AuxValue4 = 4.5;
  C.AuxFlag = true;
  C.OwnWeightInLoadCases = true;
  C.RadiusOffset = 1.25;
  // The curves differ in their name and in their first load, 120 and 119, so curves read in the
  // wrong order do not pass as equal.
  for (int i = 0; i < 2; ++i) {
    TMavaSWLCurve* s = C.AddSWLCurve();
    s->Name = "Curve " + std::to_string(i);
    s->ExtraValue1 = 0.5;
    s->ExtraValue2 = 0.75;
    s->Points = {{5, 120.0 - i}, {12.5, 80}, {25, 30.5}};
  }
  C.ExtraWeights = {{"winch", {1, 2, 3}, 4.5, true}, {"cable", {-1, 0, 2}, 0.75, false}};
  // The counter gives neighbouring dimensions different values, so two fields read in swapped
  // order show up. With Shift 0 they run 0.25, 1.25, 2.25 and so on, and BoomLength, the ninth,
  // becomes 8.25.
  int k = 0;
  for (double* f : {&C.PedestalOffsetY, &C.PedestalLength, &C.PedestalWidth, &C.PedestalHeight,
                    &C.ColumnBottomDiameter, &C.ColumnHeight, &C.ColumnTopDiameter, &C.PivotHeight, &C.BoomLength,
                    &C.BoomDepth, &C.BoomPlateWidth, &C.BoomTipWidth, &C.PivotOffset, &C.BoomWeight,
                    &C.TransitionHeight, &C.SheaveRadius, &C.SheaveHeight, &C.AuxCraneValue1, &C.AuxCraneValue2})
    *f = 0.25 + Shift + k++;
  // This has to come after the loop, which sets BoomLength. For a length of 8.25 the x is 4.125,
  // stored before version 79 as the fraction 0.5, and 0.5 * 8.25 gives 4.125 back without
  // rounding.
  C.BoomCentreOfGravity = {C.BoomLength * 0.5, 0.25, 0.5};  // a fraction singles hold
  // The order is name, slew, luff. Versions before 359 store one attitude, so the second entry
  // tells whether the whole list was kept.
  C.StowagePositions = {{"Rest", 180, 2}, {"Sea", 90, 5}};
  C.LuffAngleMin = 3;
  C.LuffAngleMax = 75;
  C.Weights = {{"column", {0, 0, 6}, 20, false}, {"boom", {9, 0, 1}, 8.5, true}};
  C.BoomWaistFraction = 0.375;
  C.SlewLocked = true;
  C.RopeLeadPoint = {1, 2, 14};
  // The jib values below are set on a straight boom too. Its record does not hold them, so the
  // read crane must show the defaults there and not these numbers.
  C.KnuckleBoom = Knuckle;
  C.KnuckleOffset = 0.5;
  C.JibStart = -0.5;
  C.JibHeight = 0.25;
  C.JibLength = 9;
  C.JibWidth = 0.5;
  C.JibDepth = 0.625;
  C.JibAngle = 100;
  C.JibAngleMin = 20;
  C.JibAngleMax = 170;
  C.ExtensionMax = 4;
  C.Extension = 1.5;
  C.JibWeight = 3.25;
  C.JibCentreOfGravity = {4, 0, 0.5};
  C.AuxCraneFlag = true;
  TMavaFlyJib* j = C.AddFlyJib();
  j->Name = "Fly-jib 17";
  j->Length = 17;  // a length that once got a built-in curve: the stored one stays
  j->FootOffset = {0.5, 0, 0.25};
  j->Angle = 15;
  j->Weight = 6;
  j->CentreOfGravity = {20, 0, 1};
  j->SheaveRadius = 0.375;
  j->HeadHeight = 0.5;
  j->SWLCurve.Name = "Jib curve";
  j->SWLCurve.Points = {{12, 70}, {30, 20}};
}

void FillFrameFields(TMavaLoadAFrame& A) {
  A.Name = "Stern A-frame";
  A.Color = 0x00112233;
  A.Positions = {{"Stern", {-2, 0, 6.5}}, {"Side", {30, 9, 6.5}}};
  A.AuxValue1 = 1.5;
  A.AuxValue2 = 2.5;
  A.AuxValue3 = 3.5;
  A.AuxValue4 = 4.5;
  A.AuxFlag = true;
  A.OwnWeightInLoadCases = true;
  A.RadiusOffset = 0.5;
  A.AddSWLCurve()->Points = {{2, 50}, {6, 35}};
  A.ExtraWeights = {{"block", {0, 0, 9}, 1.5, false}};
  A.Telescopic = false;
  // The 23 dimensions become 0.5, 1.5 and so on up to 22.5. Some therefore lie outside their own
  // limits: Extension is 21.5 with ExtensionMax 12.5, and Tilt is 22.5 with TiltMax 20.5. The read
  // must return them as stored, so clamping while loading would fail the test.
  int k = 0;
  for (double* f : {&A.RailLength, &A.LegSpacing, &A.RailHeight, &A.RailWidth, &A.HingeOffsetX, &A.HingeHeight,
                    &A.LegSectionX, &A.LegSectionY, &A.LegLength, &A.ExtensionSectionY, &A.ExtensionSectionX,
                    &A.ExtensionLength, &A.ExtensionMax, &A.BeamWidth, &A.BeamDepth, &A.CylinderFootX,
                    &A.CylinderAttachHeight, &A.CylinderBarrelLength, &A.CylinderDiameter, &A.TiltMin, &A.TiltMax,
                    &A.Extension, &A.Tilt})
    *f = 0.5 + k++;
  // These two entries, one of the translation column and one of the diagonal, are the ones the
  // field table compares.
  A.Placement.M[0][3] = -12.5;
  A.Placement.M[2][2] = 0.5;
  A.Weight = 35;
  A.CentreOfGravity = {0.5, 0, 4};
}

// One row of the gate table. Since is the first version whose file holds the field, and Get turns
// it into a list of doubles, so that numbers, flags, names and whole lists go through the same
// comparison. From Since on, the read value must equal the source; before that, the value of a
// fresh crane.
struct TCraneField {
  const char* Name;
  int Since;
  TCraneGetter Get;
};

// When each crane field is in the file (the base record's, then the crane
// record's); fields read in a special way are checked by hand below.
std::vector<TCraneField> CraneFieldGates(bool Knuckle) {
  // The jib block is in the file for a knuckle boom alone, so a straight boom gets the unreachable
  // gate. Weight and centre of the jib came two versions after the rest, at 279.
  const int jib = Knuckle ? 277 : kCraneNever;
  const int jibRange = Knuckle ? 277 : kCraneNever;
  const int jibWeight = Knuckle ? 279 : kCraneNever;
  return {
      {"Name", 0, [](auto& c) { return std::vector<double>(c.Name.begin(), c.Name.end()); }},
      {"Color", 0, [](auto& c) { return std::vector<double>{double(c.Color)}; }},
      {"AuxValue1", 52, [](auto& c) { return std::vector<double>{c.AuxValue1}; }},
      {"AuxFlag", 210, [](auto& c) { return std::vector<double>{double(c.AuxFlag)}; }},
      {"OwnWeightInLoadCases", 223, [](auto& c) { return std::vector<double>{double(c.OwnWeightInLoadCases)}; }},
      {"AuxValue2", 238, [](auto& c) { return std::vector<double>{c.AuxValue2}; }},
      {"RadiusOffset", 251, [](auto& c) { return std::vector<double>{c.RadiusOffset}; }},
      {"AuxValue3", 343, [](auto& c) { return std::vector<double>{c.AuxValue3}; }},
      {"ExtraWeights", 372,
       [](auto& c) {
         // The entries are laid end to end, five numbers apiece, so a missing or extra entry
         // changes the length of the list and fails the comparison as surely as a wrong value.
         std::vector<double> v;
         for (auto& w : c.ExtraWeights) v.insert(v.end(), {w.Weight, w.CenterOfGravity.X, w.CenterOfGravity.Z,
                                                           double(w.CraneWeightFlag), double(w.Name.size())});
         return v;
       }},
      {"PedestalOffsetY .. BoomTipWidth", 0,
       [](auto& c) {
         return std::vector<double>{c.PedestalOffsetY, c.PedestalLength, c.PedestalWidth, c.PedestalHeight,
                                    c.ColumnBottomDiameter, c.ColumnHeight, c.ColumnTopDiameter, c.PivotHeight,
                                    c.BoomLength, c.BoomDepth, c.BoomPlateWidth, c.BoomTipWidth};
       }},
      {"PivotOffset, BoomWeight", 52, [](auto& c) { return std::vector<double>{c.PivotOffset, c.BoomWeight}; }},
      {"BoomCentreOfGravity", 79, [](auto& c) { return CraneXyz(c.BoomCentreOfGravity); }},
      {"TransitionHeight, luff range", 79,
       [](auto& c) { return std::vector<double>{c.TransitionHeight, c.LuffAngleMin, c.LuffAngleMax}; }},
      {"SheaveRadius", 86, [](auto& c) { return std::vector<double>{c.SheaveRadius}; }},
      {"Weights", 136,
       [](auto& c) {
         // The names are left out because they are stored from 364, later than the weights
         // themselves; CheckCraneFields looks at them separately.
         std::vector<double> v;
         for (auto& w : c.Weights) v.insert(v.end(), {w.Weight, w.CenterOfGravity.X, w.CenterOfGravity.Z,
                                                      double(w.CraneWeightFlag)});
         return v;
       }},
      {"SheaveHeight", 146, [](auto& c) { return std::vector<double>{c.SheaveHeight}; }},
      {"BoomWaistFraction, SlewLocked, RopeLeadPoint", 226,
       [](auto& c) {
         return std::vector<double>{c.BoomWaistFraction, double(c.SlewLocked), c.RopeLeadPoint.X, c.RopeLeadPoint.Y,
                                    c.RopeLeadPoint.Z};
       }},
      {"KnuckleBoom", 277, [](auto& c) { return std::vector<double>{double(c.KnuckleBoom)}; }},
      {"jib", jib,
       [](auto& c) {
         return std::vector<double>{c.KnuckleOffset, c.JibStart, c.JibHeight, c.JibLength, c.JibWidth,
                                    c.JibDepth, c.JibAngle, c.ExtensionMax, c.Extension};
       }},
      {"jib range", jibRange, [](auto& c) { return std::vector<double>{c.JibAngleMin, c.JibAngleMax}; }},
      {"JibWeight, JibCentreOfGravity", jibWeight,
       [](auto& c) {
         return std::vector<double>{c.JibWeight, c.JibCentreOfGravity.X, c.JibCentreOfGravity.Y,
                                    c.JibCentreOfGravity.Z};
       }},
      {"AuxCrane", 301,
       [](auto& c) { return std::vector<double>{double(c.AuxCraneFlag), c.AuxCraneValue1, c.AuxCraneValue2}; }},
  };
}

// The same kind of row as TCraneField, for the A-frame, whose gates differ in places: AuxValue1
// starts at 91 here and at 52 for a crane.
struct TFrameField {
  const char* Name;
  int Since;
  TFrameGetter Get;
};

std::vector<TFrameField> FrameFieldGates() {
  return {
      {"Name", 0, [](auto& a) { return std::vector<double>(a.Name.begin(), a.Name.end()); }},
      {"AuxValue1", 91, [](auto& a) { return std::vector<double>{a.AuxValue1}; }},
      {"AuxFlag", 210, [](auto& a) { return std::vector<double>{double(a.AuxFlag)}; }},
      {"OwnWeightInLoadCases", 223, [](auto& a) { return std::vector<double>{double(a.OwnWeightInLoadCases)}; }},
      {"AuxValue2", 238, [](auto& a) { return std::vector<double>{a.AuxValue2}; }},
      {"RadiusOffset", 251, [](auto& a) { return std::vector<double>{a.RadiusOffset}; }},
      {"AuxValue3", 343, [](auto& a) { return std::vector<double>{a.AuxValue3}; }},
      {"ExtraWeights", 372, [](auto& a) { return std::vector<double>{double(a.ExtraWeights.size())}; }},
      {"Telescopic and the 23 dimensions", 0,
       [](auto& a) {
         return std::vector<double>{double(a.Telescopic), a.RailLength, a.LegSpacing, a.RailHeight, a.RailWidth,
                                    a.HingeOffsetX, a.HingeHeight, a.LegSectionX, a.LegSectionY, a.LegLength,
                                    a.ExtensionSectionY, a.ExtensionSectionX, a.ExtensionLength, a.ExtensionMax,
                                    a.BeamWidth, a.BeamDepth, a.CylinderFootX, a.CylinderAttachHeight,
                                    a.CylinderBarrelLength, a.CylinderDiameter, a.TiltMin, a.TiltMax, a.Extension,
                                    a.Tilt};
       }},
      {"Placement", 211, [](auto& a) { return std::vector<double>{a.Placement.M[0][3], a.Placement.M[2][2]}; }},
      {"Weight, CentreOfGravity", 223,
       [](auto& a) { return std::vector<double>{a.Weight, a.CentreOfGravity.X, a.CentreOfGravity.Z}; }},
  };
}

// What reading gives for the common fields that versions store in a form
// of their own: positions, curves and AuxValue4.
void CheckCommonFields(const TMavaLoadCraneBase& Read, const TMavaLoadCraneBase& Source, int V, int FirstAux1) {
  SCOPED_TRACE(Read.Name);
  // From 302 the whole list of positions is stored. Older files hold just the point where the
  // crane stands, which comes back as a single position without a name.
  if (V >= 302) {
    // A failed ASSERT leaves this helper but not the test that called it. It stands before the
    // loop so that the indexing below cannot run past a shorter list.
    ASSERT_EQ(Read.PositionCount(), Source.PositionCount());
    for (int i = 0; i < Read.PositionCount(); ++i) {
      EXPECT_EQ(Read.Positions[i].Name, Source.Positions[i].Name);
      EXPECT_EQ(Read.Positions[i].Point.Z, Source.Positions[i].Point.Z);
    }
  } else {
    ASSERT_EQ(Read.PositionCount(), 1);
    EXPECT_EQ(Read.Positions[0].Name, "");
    EXPECT_EQ(Read.Positions[0].Point.X, Source.CurrentPosition().X);
  }
  // No curve before 206, a single one up to 356, the full list from 357. A crane filled with two
  // curves thus comes back with 0, 1 and 2 of them at versions 205, 300 and 357.
  const int curves = V < 206 ? 0 : V < 357 ? 1 : Source.SWLCurveCount();
  ASSERT_EQ(Read.SWLCurveCount(), curves);
  for (int i = 0; i < curves; ++i) {
    const TMavaSWLCurve& r = *Read.SWLCurve(i);
    const TMavaSWLCurve& s = *Source.SWLCurve(i);
    ASSERT_EQ(r.PointCount(), s.PointCount());
    for (int p = 0; p < r.PointCount(); ++p) {
      EXPECT_EQ(r.Points[p].Radius, s.Points[p].Radius);
      EXPECT_EQ(r.Points[p].Load, s.Points[p].Load);
    }
    // The single curve of 206 to 356 is stored as bare points; its name and extra values came with
    // the list at 357, so before that they read as empty and zero.
    EXPECT_EQ(r.Name, V >= 357 ? s.Name : "");
    EXPECT_EQ(r.ExtraValue2, V >= 357 ? s.ExtraValue2 : 0.0);
    // A curve holds a pointer to its owner, which must be the crane just read and not the one it
    // was saved from.
    EXPECT_EQ(r.GetOwner(), &Read);
  }
  // Older files know one auxiliary value where newer ones keep two.
  EXPECT_EQ(Read.AuxValue4, V >= 357 ? Source.AuxValue4 : V >= 343 ? Source.AuxValue3 : 0.0);
  // FirstAux1 is the gate of this value, which differs by type: the callers pass 52 for a crane
  // and 91 for an A-frame.
  EXPECT_EQ(Read.AuxValue1, V >= FirstAux1 ? Source.AuxValue1 : 0.0);
  if (V >= 372) {
    ASSERT_EQ(Read.ExtraWeightCount(), Source.ExtraWeightCount());
    EXPECT_EQ(Read.ExtraWeights[0].Name, V >= 364 ? Source.ExtraWeights[0].Name : "");
  }
}

void CheckCraneFields(const TMavaLoadCrane& Read, const TMavaLoadCrane& Source, int V) {
  SCOPED_TRACE(Source.Name);
  // A newly made crane supplies the expected value of a field the version does not store, so the
  // defaults are not repeated in the test. Name and colour have gate 0 and are compared with the
  // source at each version, so it does not matter what a new crane gets for them.
  TCraneFixtureOwner fresh;
  const TMavaLoadCrane& defaults = *fresh.NewCrane();
  // The table is chosen by the source's KnuckleBoom and not by the read one, so a wrongly read
  // flag cannot hide itself by switching the expectations.
  for (const TCraneField& f : CraneFieldGates(Source.KnuckleBoom)) {
    if (std::strcmp(f.Name, "AuxValue1") == 0) continue;  // with the common fields
    // Between 52 and 78 the centre is neither absent nor complete, which a single gate cannot
    // express. Below 52 the table still applies and expects the default.
    if (std::strcmp(f.Name, "BoomCentreOfGravity") == 0 && V >= 52 && V < 79) continue;  // below
    EXPECT_EQ(f.Get(Read), V >= f.Since ? f.Get(Source) : f.Get(defaults)) << f.Name;
  }
  CheckCommonFields(Read, Source, V, 52);
  if (V >= 52 && V < 79) {
    // Before 79 only the centre's x, as a fraction of the boom.
    EXPECT_EQ(Read.BoomCentreOfGravity.X, Source.BoomCentreOfGravity.X);
    EXPECT_EQ(Read.BoomCentreOfGravity.Y, 0.0);
  }
  // Three forms of the stowage data: none before 52, which leaves one attitude with luff 0; one
  // nameless pair of angles up to 358, which reads back under the name Stowed, so the source's
  // Rest, 180, 2 becomes Stowed, 180, 2; and the named list from 359.
  if (V < 52) {
    ASSERT_EQ(Read.StowagePositionCount(), 1);
    EXPECT_EQ(Read.StowagePositions[0].LuffAngle, 0.0);
  } else if (V < 359) {
    ASSERT_EQ(Read.StowagePositionCount(), 1);
    EXPECT_EQ(Read.StowagePositions[0].Name, "Stowed");
    EXPECT_EQ(Read.StowagePositions[0].LuffAngle, Source.StowagePositions[0].LuffAngle);
    EXPECT_EQ(Read.StowagePositions[0].SlewAngle, Source.StowagePositions[0].SlewAngle);
  } else {
    ASSERT_EQ(Read.StowagePositionCount(), 2);
    EXPECT_EQ(Read.StowagePositions[1].Name, "Sea");
    EXPECT_EQ(Read.StowagePositions[1].LuffAngle, 5.0);
  }
  // The weights are in the file from 136 but their names from 364, so between the two the entries
  // are there with empty names.
  if (V >= 136 && V < 364) EXPECT_EQ(Read.Weights[1].Name, "");
  if (V >= 364) EXPECT_EQ(Read.Weights[1].Name, "boom");
  if (V < 363) {
    EXPECT_EQ(Read.FlyJibCount(), 0);
  } else {
    ASSERT_EQ(Read.FlyJibCount(), 1);
    const TMavaFlyJib& j = *Read.FlyJibs[0];
    EXPECT_EQ(j.Name, "Fly-jib 17");
    EXPECT_EQ(j.Length, 17.0);
    EXPECT_EQ(j.FootOffset.Z, 0.25);
    EXPECT_EQ(j.Angle, 15.0);
    EXPECT_EQ(j.Weight, 6.0);
    EXPECT_EQ(j.CentreOfGravity.X, 20.0);
    EXPECT_EQ(j.SheaveRadius, 0.375);
    EXPECT_EQ(j.HeadHeight, 0.5);
    // The jib's own curve from 379, kept as stored whatever the jib's size.
    EXPECT_EQ(j.SWLCurve.PointCount(), V >= 379 ? 2 : 0);
    EXPECT_EQ(j.SWLCurve.Name, V >= 379 ? "Jib curve" : "");
  }
}

void CheckFrameFields(const TMavaLoadAFrame& Read, const TMavaLoadAFrame& Source, int V) {
  TCraneFixtureOwner fresh;
  const TMavaLoadAFrame& defaults = *fresh.NewAFrame();
  for (const TFrameField& f : FrameFieldGates()) {
    if (std::strcmp(f.Name, "AuxValue1") == 0) continue;
    EXPECT_EQ(f.Get(Read), V >= f.Since ? f.Get(Source) : f.Get(defaults)) << f.Name;
  }
  CheckCommonFields(Read, Source, V, 91);
  // The flag is expected to be set right after the read, without any further call.
  EXPECT_TRUE(Read.GeometryValid);
}

// The parameter is the file version to write and read.
class CraneListVersions : public ::testing::TestWithParam<int> {};

// Writes two cranes, one with a knuckle boom and one straight, and an A-frame at the given
// version, reads them into a second owner and compares them field by field. Two cranes in a row
// also show that the first record was read to its exact end, or the second would start in the
// wrong place.
TEST_P(CraneListVersions, EveryFieldAtItsGate) {
  const int v = GetParam();
  TCraneFixtureOwner source;
  FillCraneFields(*source.NewCrane(), 0, true);
  FillCraneFields(*source.NewCrane(), 1, false);
  FillFrameFields(*source.NewAFrame());

  const std::string bytes = CraneFixtureSave(source, static_cast<std::uint16_t>(v));
  TCraneFixtureOwner read;
  // The read model's flag must start out false, or the check after loading could not tell whether
  // the load had set it.
  source.Ship->SetFileChanged(false);
  read.Ship->SetFileChanged(false);
  ASSERT_TRUE(CraneFixtureLoad(read, bytes, static_cast<std::uint16_t>(v)));
  EXPECT_FALSE(read.Ship->GetFileChanged());  // reading is no change of the model
  ASSERT_EQ(read.Cranes.Count(), 2);
  // The A-frame list joins the section at 91; before that the source's frame is dropped without an
  // error.
  ASSERT_EQ(read.AFrames.Count(), v >= 91 ? 1 : 0);
  CheckCraneFields(*read.Cranes.Crane(0), *source.Cranes.Crane(0), v);
  CheckCraneFields(*read.Cranes.Crane(1), *source.Cranes.Crane(1), v);
  if (v >= 91) CheckFrameFields(*read.AFrames.AFrame(0), *source.AFrames.AFrame(0), v);
  // What was read writes the same bytes again.
  EXPECT_EQ(CraneFixtureSave(read, static_cast<std::uint16_t>(v)), bytes);
}

// Pairs such as 51 and 52 or 378 and 379 stand on either side of a gate, so a field read one
// version too early or too late fails. When a field gets a new gate, add its version and the one
// before it here; otherwise its row in the table is not tried at the edge.
INSTANTIATE_TEST_SUITE_P(Gates, CraneListVersions,
                         ::testing::Values(39, 51, 52, 78, 79, 86, 90, 91, 136, 146, 206, 210, 211, 222, 223, 226, 238,
                                           251, 276, 277, 278, 279, 301, 302, 342, 343, 356, 357, 358, 359, 363, 364,
                                           371, 372, 378, 379, int(CurrentVersion)));

TEST(CraneFileQuirks, BeforeVersion39NothingIsStored) {
  TCraneFixtureOwner source;
  source.NewCrane();
  // Not even a count of zero is written, so the result is an empty string and not four bytes.
  EXPECT_EQ(CraneFixtureSave(source, 38), "");
}

// The offset of Value's bytes in Bytes, or npos.
std::size_t FindCraneDouble(const std::string& Bytes, double Value, std::size_t From = 0) {
  // The search compares raw memory, so it relies on the file holding doubles in the machine's own
  // byte order, and it finds a value only if it was stored bit for bit. That is why the tests look
  // for numbers that binary holds exactly.
  return Bytes.find(std::string(reinterpret_cast<const char*>(&Value), 8), From);
}

TEST(CraneFileQuirks, Version277StoresTheJibRangeFromTheStraightBoom) {
  TCraneFixtureOwner source;
  TMavaLoadCrane* c = source.NewCrane();
  // Without a knuckle boom the jib range would not be in the record at all.
  c->KnuckleBoom = true;
  c->JibAngleMin = 20.125;
  c->JibAngleMax = 170.25;
  const std::string at278 = CraneFixtureSave(source, 278);
  const std::string at277 = CraneFixtureSave(source, 277);
  // Equal sizes mean an offset found in one record is valid in the other, which the comparisons
  // below depend on.
  ASSERT_EQ(at277.size(), at278.size());
  const std::size_t at = FindCraneDouble(at278, 20.125);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(FindCraneDouble(at278, 170.25), at + 8);
  // (a, b) with minimum 180 - b and maximum 180 - a; nothing else differs.
  EXPECT_EQ(FindCraneDouble(at277, 180 - 170.25), at);
  EXPECT_EQ(FindCraneDouble(at277, 180 - 20.125), at + 8);
  EXPECT_EQ(at277.substr(0, at), at278.substr(0, at));
  EXPECT_EQ(at277.substr(at + 16), at278.substr(at + 16));
}

TEST(CraneFileQuirks, BoomCentreBeforeVersion79IsAFractionOfTheBoom) {
  TCraneFixtureOwner source;
  TMavaLoadCrane* c = source.NewCrane();
  c->BoomLength = 20;
  c->BoomCentreOfGravity = {10, 1, 1};
  c->AuxValue1 = 7;
  // Version 52 is the first to store the boom's centre, so the short record ends with the two
  // values the test looks for.
  std::string bytes = CraneFixtureSave(source, 52);
  // The record ends with the fraction and AuxValue1, as singles.
  float tail[2];
  std::memcpy(tail, bytes.data() + bytes.size() - 8, 8);
  EXPECT_EQ(tail[0], 0.5f);
  EXPECT_EQ(tail[1], 7.0f);
  TCraneFixtureOwner read;
  ASSERT_TRUE(CraneFixtureLoad(read, bytes, 52));
  EXPECT_EQ(read.Cranes.Crane(0)->BoomCentreOfGravity.X, 10.0);
  // The centre's x is still 10, so a plain division by the zero length would put infinity in the
  // file. The writer must store 0 instead.
  c->BoomLength = 0;
  bytes = CraneFixtureSave(source, 52);
  std::memcpy(tail, bytes.data() + bytes.size() - 8, 8);
  EXPECT_EQ(tail[0], 0.0f);
}

TEST(CraneFileQuirks, TheLaterStowageCopyWins) {
  TCraneFixtureOwner source;
  TMavaLoadCrane* c = source.NewCrane();
  c->StowagePositions = {{"Stowed", 12.5, 33.25}};
  TMavaFileBuffer base;
  CraneFixtureBuffer(base, 100);
  // The qualified name calls the base class's version instead of the crane's own. It writes the
  // common part alone, whose size gives the offset of the stowage pair without counting its fields
  // by hand.
  c->TMavaLoadCraneBase::SaveBinary(base);
  std::string bytes = CraneFixtureSave(source, 100);
  // Count, base record, twelve singles: the early copy (luff, slew) follows.
  const std::size_t early = 4 + static_cast<std::size_t>(base.Size()) + 12 * 4;
  float pair[2];
  std::memcpy(pair, bytes.data() + early, 8);
  // The file has luff before slew, the reverse of the initialiser above. Checking the pair before
  // it is overwritten proves the offset; otherwise a change of layout would make the test damage
  // some other field.
  ASSERT_EQ(pair[0], 33.25f);
  ASSERT_EQ(pair[1], 12.5f);
  // From here the two copies disagree: 1 and 2 in the early one, 33.25 and 12.5 in the later one.
  // The read must return the later pair.
  const float other[2] = {1.0f, 2.0f};
  std::memcpy(bytes.data() + early, other, 8);
  TCraneFixtureOwner read;
  ASSERT_TRUE(CraneFixtureLoad(read, bytes, 100));
  EXPECT_EQ(read.Cranes.Crane(0)->StowagePositions[0].LuffAngle, 33.25);
  EXPECT_EQ(read.Cranes.Crane(0)->StowagePositions[0].SlewAngle, 12.5);
}

TEST(CraneFileQuirks, StowageCountIsAByte) {
  TCraneFixtureOwner source;
  TMavaLoadCrane* c = source.NewCrane();
  c->StowagePositions.assign(300, TMavaCraneStowagePosition{"P", 1, 2});
  TCraneFixtureOwner read;
  ASSERT_TRUE(CraneFixtureLoad(read, CraneFixtureSave(source, CurrentVersion), CurrentVersion));
  // The count stops at its largest value and does not wrap, since 300 taken modulo 256 would give
  // 44. The load succeeding shows that the entries written match the count, or the fields after
  // them would be read from the wrong place.
  EXPECT_EQ(read.Cranes.Crane(0)->StowagePositionCount(), 255);

  // A list stored empty reads as the one default attitude.
  c->StowagePositions.clear();
  TCraneFixtureOwner empty;
  ASSERT_TRUE(CraneFixtureLoad(empty, CraneFixtureSave(source, CurrentVersion), CurrentVersion));
  TMavaLoadCrane* e = empty.Cranes.Crane(0);
  ASSERT_EQ(e->StowagePositionCount(), 1);
  EXPECT_EQ(e->StowagePositions[0].Name, "Stowed");
  // The crane is turned away first, so that the slew of 0 below is the work of MoveToStowage and
  // not the starting state.
  e->SetSlewAngle(50);
  e->MoveToStowage(0);
  EXPECT_EQ(e->SlewAngle(), 0.0);
  EXPECT_EQ(e->LuffAngle(), 0.0);
}

TEST(CraneFileQuirks, EmptyCurveOfTheSplineVersionsIsDropped) {
  TCraneFixtureOwner source;
  source.NewCrane();  // no curve: an empty one is written for 206 .. 356
  const std::string bytes = CraneFixtureSave(source, 300);
  TCraneFixtureOwner read;
  ASSERT_TRUE(CraneFixtureLoad(read, bytes, 300));
  // Otherwise a crane without a curve would gain an empty one by being saved and read in these
  // versions.
  EXPECT_EQ(read.Cranes.Crane(0)->SWLCurveCount(), 0);
}

TEST(CraneFileQuirks, CountsBeyondTheBytesLeftFailTheRead) {
  TCraneFixtureOwner source;
  TMavaLoadCrane* c = source.NewCrane();
  c->Positions = {{"A", {4, 2, 3}}};
  c->AddSWLCurve()->Points = {{1, 2}};  // the first 1.0 of the record
  c->ExtraWeights = {{"w", {0, 0, 0}, 1, false}};
  const std::string good = CraneFixtureSave(source, CurrentVersion);
  struct Case {
    const char* What;
    // From is where the search for a stored 1 begins: at 0 it meets the crane count itself, and at
    // 4 it has stepped past it.
    std::size_t From;
  };
  // Each count is patched to 2^31 - 1 where it stands in the record.
  const std::int32_t one = 1;
  const std::string oneBytes(reinterpret_cast<const char*>(&one), 4);
  for (const Case& k : {Case{"cranes", 0}, Case{"positions", 4}}) {
    std::string bytes = good;
    const std::size_t at = bytes.find(oneBytes, k.From);
    ASSERT_NE(at, std::string::npos);
    const std::int32_t huge = 0x7fffffff;
    std::memcpy(bytes.data() + at, &huge, 4);
    TCraneFixtureOwner read;
    EXPECT_FALSE(CraneFixtureLoad(read, bytes, CurrentVersion)) << k.What;
    // The failed read may or may not have made a crane; one that exists must hold the single
    // position of a new crane, not a partly filled list.
    for (int i = 0; i < read.Cranes.Count(); ++i) EXPECT_EQ(read.Cranes.Items(i)->PositionCount(), 1) << k.What;
  }
  // The curve's point count: 16 bytes a point, checked before allocating.
  std::string bytes = good;
  const double radius = 1.0;
  const std::size_t points = bytes.find(std::string(reinterpret_cast<const char*>(&radius), 8));
  ASSERT_NE(points, std::string::npos);
  const std::int32_t huge = 0x7fffffff;
  // The count stands in the four bytes just before the first point's radius. At 16 bytes a point
  // the patched count would ask for about 34 GB, and the product does not fit in 32 bits, so the
  // check must not overflow either.
  std::memcpy(bytes.data() + points - 4, &huge, 4);
  TCraneFixtureOwner read;
  EXPECT_FALSE(CraneFixtureLoad(read, bytes, CurrentVersion));
  ASSERT_EQ(read.Cranes.Count(), 1);
  EXPECT_LE(read.Cranes.Crane(0)->SWLCurveCount(), 1);
  // Cut short anywhere: the read fails, never crashes, and keeps defaults.
  for (std::size_t n = 0; n < good.size(); n += 7) {
    TCraneFixtureOwner cut;
    EXPECT_FALSE(CraneFixtureLoad(cut, good.substr(0, n), CurrentVersion)) << n;
  }
}

// A negative count is a damaged file, as everywhere else in the model file:
// each count of the records, stored as 0, is patched to -1 where it stands
// (found from a record holding one entry there, whose bytes before it are
// the same) and the read must fail rather than take the list as empty.
TEST(CraneFileQuirks, NegativeCountsFailTheRead) {
  struct Case {
    const char* What;
    std::function<void(TCraneFixtureOwner&)> One;  // one entry where the count stands
    std::string Anchor;                            // the first bytes of that entry
  };
  // A string in the file is its length in four bytes followed by its characters, so PosA is
  // searched for together with the 4 before it.
  auto Named = [](const std::string& Name) {
    const std::int32_t n = static_cast<std::int32_t>(Name.size());
    return std::string(reinterpret_cast<const char*>(&n), 4) + Name;
  };
  const double radius = 1.25;
  // The order matters. Build runs the cases from the first on, and the later ones use the crane
  // and the curve that earlier ones made. Build also counts on positions being the second case.
  const std::vector<Case> Cases = {
      {"cranes", [](TCraneFixtureOwner& O) { O.NewCrane()->Name = "CraneA"; }, Named("CraneA")},
      {"positions", [](TCraneFixtureOwner& O) { O.Cranes.Crane(0)->Positions = {{"PosA", {1, 2, 3}}}; },
       Named("PosA")},
      {"curves", [](TCraneFixtureOwner& O) { O.Cranes.Crane(0)->AddSWLCurve()->Name = "CurveA"; }, Named("CurveA")},
      {"curve points", [](TCraneFixtureOwner& O) { O.Cranes.Crane(0)->SWLCurve(0)->Points = {{1.25, 9}}; },
       std::string(reinterpret_cast<const char*>(&radius), 8)},
      {"weights", [](TCraneFixtureOwner& O) { O.Cranes.Crane(0)->Weights = {{"WeightA", {0, 0, 1}, 2, false}}; },
       Named("WeightA")},
      {"extra weights",
       [](TCraneFixtureOwner& O) { O.Cranes.Crane(0)->ExtraWeights = {{"ExtraA", {0, 0, 1}, 2, false}}; },
       Named("ExtraA")},
      {"fly jibs", [](TCraneFixtureOwner& O) { O.Cranes.Crane(0)->AddFlyJib()->Name = "JibA"; }, Named("JibA")},
  };
  for (std::size_t k = 0; k < Cases.size(); ++k) {
    SCOPED_TRACE(Cases[k].What);
    // The record as far as the case before: every earlier count holds one entry.
    auto Build = [&](std::size_t Upto, TCraneFixtureOwner& O) {
      RandSeed(3);  // the same colours in both
      for (std::size_t i = 0; i < Upto; ++i) Cases[i].One(O);
      if (Upto > 0) {
        TMavaLoadCrane* c = O.Cranes.Crane(0);
        // A new crane already has a position, so its count would not be stored as 0. Clearing the
        // list gives the positions case its zero, and the line below puts the entry back for the
        // cases after it.
        c->Positions.clear();
        if (Upto > 1) c->Positions = {{"PosA", {1, 2, 3}}};
      }
    };
    TCraneFixtureOwner none, one;
    Build(k, none);
    Build(k + 1, one);
    const std::string without = CraneFixtureSave(none, CurrentVersion);
    const std::string with = CraneFixtureSave(one, CurrentVersion);
    const std::size_t anchor = with.find(Cases[k].Anchor);
    ASSERT_NE(anchor, std::string::npos);
    ASSERT_GE(anchor, 4u);
    // The anchor is the start of the list's first entry, so the count lies in the four bytes
    // before it. Since both records agree up to there, the same offset holds the zero count in the
    // record without the entry.
    const std::size_t at = anchor - 4;
    ASSERT_EQ(without.substr(0, at), with.substr(0, at));
    std::int32_t stored = -1;
    std::memcpy(&stored, without.data() + at, 4);
    ASSERT_EQ(stored, 0);
    // The unpatched record must load, so that the failure below can come from nothing but the -1.
    TCraneFixtureOwner fine;
    ASSERT_TRUE(CraneFixtureLoad(fine, without, CurrentVersion));
    std::string bytes = without;
    const std::int32_t minus = -1;
    std::memcpy(bytes.data() + at, &minus, 4);
    TCraneFixtureOwner read;
    EXPECT_FALSE(CraneFixtureLoad(read, bytes, CurrentVersion));
  }
}

TEST(CraneAttachPoint, NamesItsCraneByIndex) {
  TCraneFixtureOwner owner;
  owner.NewCrane();
  TMavaLoadCrane* crane = owner.NewCrane();
  TMavaLoadAFrame* frame = owner.NewAFrame();
  // The crane under test is the second of its list, so a point that lost its index and fell back
  // to the first crane would be noticed. The null pointer stands for a point tied to nothing,
  // which must come back as null with kind 0.
  for (TMavaLoadCraneBase* target : {static_cast<TMavaLoadCraneBase*>(crane), static_cast<TMavaLoadCraneBase*>(frame),
                                     static_cast<TMavaLoadCraneBase*>(nullptr)}) {
    TMavaCraneAttachPoint p;
    p.Position = {1, 2, 3};
    p.Crane = target;
    TMavaFileBuffer b;
    CraneFixtureBuffer(b, CurrentVersion);
    p.SaveBinary(b, &owner);
    b.Rewind();
    TMavaCraneAttachPoint q;
    // Reading with the same owner lets the stored index lead back to the very same object, so
    // plain pointers can be compared.
    q.LoadBinary(b, &owner);
    EXPECT_EQ(q.Crane, target);
    EXPECT_EQ(q.LinkKind(), target == crane ? 5 : target == frame ? 9 : 0);
    EXPECT_EQ(q.Position.Z, 3.0);
  }
  // An index that names no crane leaves the point without one.
  TMavaFileBuffer b;
  CraneFixtureBuffer(b, CurrentVersion);
  // This record is put together by hand in the order the reader takes it: the position, the kind
  // (5 for a crane) and the index. The owner has two cranes, so index 7 lies beyond the list.
  b.AddCoordinate({0, 0, 0});
  b.AddByte(5);
  b.AddInteger(7);
  b.Rewind();
  TMavaCraneAttachPoint q;
  q.LoadBinary(b, &owner);
  EXPECT_EQ(q.Crane, nullptr);
}

TEST(CraneFileQuirks, AFlyJibEndingTheDataIsRead) {
  // The smallest fly-jib record is what the count is checked against: one
  // that ends the data exactly is still read.
  TCraneFixtureOwner source;
  source.NewCrane()->AddFlyJib();
  TMavaFileBuffer b;
  // At 372 a fly jib is stored without its own curve, which came at 379. The crane list is saved
  // directly and not as part of the whole section, so no A-frame list follows and the jib is the
  // last thing in the buffer.
  CraneFixtureBuffer(b, 372);
  source.Cranes.SaveBinary(b);
  b.Rewind();
  TCraneFixtureOwner read;
  read.Cranes.LoadBinary(b, &read);
  // A minimum size set even one byte too high would refuse this jib and raise the error flag,
  // although the data is complete.
  EXPECT_FALSE(b.ReadError);
  ASSERT_EQ(read.Cranes.Count(), 1);
  EXPECT_EQ(read.Cranes.Crane(0)->FlyJibCount(), 1);
}

}  // namespace
