// Box compartments: boundary expressions and their planes and corners,
// bodies cut from a box barge against closed forms, advanced boxes out of
// plane, skeleton-plane references, and the record under both separators
// and at the versions that replace frames and planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tank_fixtures.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTankListModule.h"

namespace {

struct TBoxFixture {
  std::unique_ptr<TTavren> Model = HalfOpenBargeModel();
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(Model.get());
  TMavaTankBoxCompartment* Add() {
    return static_cast<TMavaTankBoxCompartment*>(
        Tank->AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(Model.get())));
  }
};

void ExpectPlane(const T3DPlane& P, double A, double B, double C, double D) {
  EXPECT_NEAR(P.A, A, 1e-9);
  EXPECT_NEAR(P.B, B, 1e-9);
  EXPECT_NEAR(P.C, C, 1e-9);
  EXPECT_NEAR(P.D, D, 1e-9);
}

// Sets the six sides of a simple box by number.
void SetBoxSides(TMavaTankBoxCompartment& B, const std::string& Aft, const std::string& Fwd, const std::string& In,
                 const std::string& Out, const std::string& Bottom, const std::string& Top) {
  B.SetExpression(MavaBoxExpressions::Aft, Aft);
  B.SetExpression(MavaBoxExpressions::Forward, Fwd);
  B.SetExpression(2, In);
  B.SetExpression(4, Out);
  B.SetExpression(3, Bottom);
  B.SetExpression(7, Top);
}

std::string BoxBytes(TMavaTankCompartment& C, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  C.SaveBinary(b);
  b.AddString("AFTER");
  return std::string(reinterpret_cast<const char*>(b.GetBytes()), static_cast<std::size_t>(b.Size()));
}

// Reads a box back (after the keyword the tank reader takes) and the marker
// written after it.
std::string ReadBox(TMavaTankCompartment& C, const std::string& Bytes, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  b.ShowReadError = false;
  b.AddData(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  b.Rewind();
  std::string keyword, marker;
  b.LoadString(keyword);
  C.LoadBinary(b);
  b.LoadString(marker);
  return b.ReadError ? std::string("READ ERROR") : marker;
}

// The expression texts as they stand in the record.
std::vector<std::string> StoredExpressions(TMavaTankBoxCompartment& C, std::uint16_t Version) {
  const std::string bytes = BoxBytes(C, Version);
  auto copy = TTavrenBase::Create<TMavaTankBoxCompartment>(C.GetOwner());
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  b.AddData(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  b.Rewind();
  std::string keyword;
  b.LoadString(keyword);
  copy->TMavaTankCompartment::LoadBinary(b);
  std::vector<std::string> out(18);
  for (std::string& s : out) b.LoadString(s);
  return out;
}

struct TSeparatorScope {
  char Old = GetDecimalSeparator();
  explicit TSeparatorScope(char Sep) { SetDecimalSeparator(Sep); }
  ~TSeparatorScope() { SetDecimalSeparator(Old); }
};

}  // namespace

TEST(BoxCompartment, DefaultExpressionsPlanesAndCorners) {
  TBoxFixture f;
  TMavaTankBoxCompartment* B = f.Add();
  const char* expected[18] = {"1.0",   "2.0",   "0.000", "SHELL", "SHELL", "SHELL", "0.000", "1.000", "SHELL",
                              "1.000", "0.000", "SHELL", "SHELL", "SHELL", "0.000", "1.000", "SHELL", "1.000"};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(B->Expression(i), expected[i]) << i;
  EXPECT_EQ(B->GetNameText(), "Simple compartment");
  EXPECT_EQ(B->ControlPointCount(), 18);
  const std::vector<TMavaPlaneReference> P = B->BoundaryPlanes();
  ASSERT_EQ(P.size(), 6u);
  ExpectPlane(P[0].CutPlane, -1, 0, 0, 1);
  ExpectPlane(P[1].CutPlane, 1, 0, 0, -2);
  ExpectPlane(P[2].CutPlane, 0, -1, 0, 0);
  ExpectPlane(P[3].CutPlane, 0, 1, 0, -10.01);
  ExpectPlane(P[3].Plane, 0, 1, 0, -10);
  ExpectPlane(P[4].CutPlane, 0, 0, -1, -0.01);
  ExpectPlane(P[4].Plane, 0, 0, -1, 0);
  ExpectPlane(P[5].CutPlane, 0, 0, 1, -1);
  EXPECT_TRUE(P[3].IsHull && P[4].IsHull && !P[0].IsHull);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(P[static_cast<std::size_t>(k)].Kind, k + 1);
  ASSERT_EQ(B->Corners.size(), 8u);
  EXPECT_NEAR(B->Corners[0].Z, -0.01, 1e-9);
  EXPECT_NEAR(B->Corners[6].X, 2.0, 1e-9);
  EXPECT_NEAR(B->Corners[6].Y, 10.01, 1e-9);
  EXPECT_NEAR(B->Corners[6].Z, 1.0, 1e-9);
  // The face planes meet on the hull itself.
  const TMavaCoordinateArray Face = B->GetCornerPoints();
  EXPECT_NEAR(Face[5].Y, 10.0, 1e-9);
  EXPECT_NEAR(Face[5].Z, 0.0, 1e-9);
  EXPECT_TRUE(B->IsBoundedByHull());
}

TEST(BoxCompartment, BodiesCutFromTheBargeMatchClosedForms) {
  struct TCase {
    const char* What;
    std::string Aft, Fwd, In, Out, Bottom, Top;
    std::uint8_t Side;
    bool Trim;
    double Volume;
    T3DCoordinate Centre;
  } cases[] = {
      {"inside the hull", "10", "30", "2", "6", "1", "5", MavaTanks::SidePort, true, 320.0, {20, 4, 3}},
      {"hexahedron of corners", "10", "30", "2", "6", "1", "5", MavaTanks::SidePort, false, 320.0, {20, 4, 3}},
      {"to the shell, both sides", "10", "30", "0", "SHELL", "shell", "4", MavaTanks::SideCentre, true, 1600.0,
       {20, 0, 2}},
      {"starboard to the shell", "40", "50", " Shell ", "-3", "SHELL", "2", MavaTanks::SideStarboard, true, 140.0,
       {45, -6.5, 1}},
      // Boundaries in the hull's faces: the whole half barge, and a box
      // on its bottom against its side.
      {"the whole hull by numbers", "0", "100", "0", "10", "0", "10", MavaTanks::SidePort, true, 10000.0, {50, 5, 5}},
      {"on the bottom against the side", "10", "30", "2", "10", "0", "5", MavaTanks::SidePort, true, 800.0,
       {20, 6, 2.5}},
      // The same by starboard numbers, or by them and mirrored to port: the
      // side lies in the hull's mirrored face. And the deck at the open
      // hull's sheer on either side.
      {"starboard against the side by its number", "10", "30", "-10", "-3", "2", "8", MavaTanks::SideStarboard, true,
       840.0, {20, -6.5, 5}},
      {"port by starboard numbers against the side", "17", "37", "-10", "-3", "1", "6", MavaTanks::SidePort, true,
       700.0, {27, 6.5, 3.5}},
      {"starboard up to the sheer", "32", "54", "-9", "-3", "2", "10", MavaTanks::SideStarboard, true, 1056.0,
       {43, -6, 6}},
      {"port up to the sheer", "10", "30", "3", "9", "2", "10", MavaTanks::SidePort, true, 960.0, {20, 6, 6}},
      // Partly outside the hull: what lies within it.
      {"beyond the side", "10", "30", "2", "14", "1", "8", MavaTanks::SidePort, true, 1120.0, {20, 6, 4.5}},
      {"beyond the aft end", "-10", "20", "2", "6", "1", "8", MavaTanks::SidePort, true, 560.0, {10, 4, 4.5}},
      {"below the bottom", "10", "30", "2", "6", "-3", "8", MavaTanks::SidePort, true, 640.0, {20, 4, 4}},
      {"beyond the side, not trimmed", "10", "30", "2", "14", "1", "8", MavaTanks::SidePort, false, 1680.0,
       {20, 8, 4.5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TBoxFixture f;
    TMavaTankBoxCompartment* B = f.Add();
    SetBoxSides(*B, c.Aft, c.Fwd, c.In, c.Out, c.Bottom, c.Top);
    B->Side = c.Side;
    B->TrimByHull = c.Trim;
    EXPECT_NEAR(B->GetVolume(), 0.98 * c.Volume, 1e-6 * c.Volume);
    EXPECT_FALSE(B->NotClosed);
    const T3DCoordinate G = B->GetCenterOfGravity();
    EXPECT_NEAR(G.X, c.Centre.X, 1e-6);
    EXPECT_NEAR(G.Y, c.Centre.Y, 1e-6);
    EXPECT_NEAR(G.Z, c.Centre.Z, 1e-6);
  }
  // Wholly beyond the hull's forward end nothing is left: no body, and the
  // tank reports the box in error.
  TBoxFixture f;
  TMavaTankBoxCompartment* B = f.Add();
  SetBoxSides(*B, "110", "120", "2", "6", "1", "8");
  B->Side = MavaTanks::SidePort;
  EXPECT_EQ(B->GetVolume(), 0.0);
  EXPECT_TRUE(B->NotClosed);
  EXPECT_TRUE(f.Tank->HasInvalidCompartment());
}

// The hull's extents are kept between evaluations: they must follow every
// change of the hull and of the layers the box is cut from.
TEST(BoxCompartment, ShellPlanesFollowHullEditsAndTheLayerChoice) {
  TBoxFixture f;
  TMavaTankBoxCompartment* B = f.Add();
  TMavaSubdivisionSurface& S = *f.Model->Surface;
  ExpectPlane(B->BoundaryPlanes()[3].CutPlane, 0, 1, 0, -10.01);
  ExpectPlane(B->BoundaryPlanes()[3].CutPlane, 0, 1, 0, -10.01);
  for (TMavaSubdivisionControlPoint* P : S.ControlPoints)
    if (std::fabs(P->Coordinate.Y - 10.0) < 1e-9) P->SetCoordinate({P->Coordinate.X, 12.0, P->Coordinate.Z});
  ExpectPlane(B->BoundaryPlanes()[3].CutPlane, 0, 1, 0, -12.01);
  EXPECT_NEAR(B->GetVolume(), 0.98 * 1 * 24 * 1, 1e-6);  // both sides
  // A deeper patch in a layer of its own counts while all layers are used.
  TMavaSubdivisionLayer* Hull = S.ActiveLayer;
  TMavaSubdivisionLayer* Extra = S.AddNewLayer();
  TMavaSubdivisionControlPoint* Q[4] = {S.AddControlPoint({0, 0, -3}, true), S.AddControlPoint({5, 0, -3}, true),
                                        S.AddControlPoint({5, 1, -3}, true), S.AddControlPoint({0, 1, -3}, true)};
  S.AddControlFaceFromPoints({Q[0], Q[1], Q[2], Q[3]}, true, Extra);
  ExpectPlane(B->BoundaryPlanes()[4].CutPlane, 0, 0, -1, -3.01);
  B->AddLayer(Hull, true);
  B->SetUseAllLayers(false);
  ExpectPlane(B->BoundaryPlanes()[4].CutPlane, 0, 0, -1, -0.01);
  B->SetUseAllLayers(true);
  ExpectPlane(B->BoundaryPlanes()[4].CutPlane, 0, 0, -1, -3.01);
}

TEST(BoxCompartment, SimpleModePropagatesAndAdvancedKeepsCorners) {
  TBoxFixture f;
  TMavaTankBoxCompartment* B = f.Add();
  B->SetExpression(5, "2.5");  // AftBottomOutsideZ: the whole bottom
  for (int i : {3, 5, 11, 13}) EXPECT_EQ(B->Expression(i), "2.5");
  EXPECT_EQ(B->Expression(7), "1.000");
  B->SetKind(MavaTanks::KindAdvancedBox);
  EXPECT_EQ(B->GetNameText(), "Adv. compartment");
  B->SetExpression(17, "3");
  B->SetExpression(15, "4");
  B->SetExpression(9, "5");  // AftTopOutsideZ
  EXPECT_EQ(B->Expression(7), "1.000");
  B->SetKind(MavaTanks::KindSimpleBox);
  for (int i : {7, 9, 15, 17}) EXPECT_EQ(B->Expression(i), "5");
}

// Each field's setter reaches that field alone in advanced mode, and the
// box is built anew after it.
TEST(BoxCompartment, OneSetterPerField) {
  using B = TMavaTankBoxCompartment;
  const struct {
    void (B::*Set)(const std::string&);
    std::string B::*Field;
  } setters[] = {{&B::SetAftBoundary, &B::AftBoundary},
                 {&B::SetForwardBoundary, &B::ForwardBoundary},
                 {&B::SetAftBottomInsideY, &B::AftBottomInsideY},
                 {&B::SetAftBottomInsideZ, &B::AftBottomInsideZ},
                 {&B::SetAftBottomOutsideY, &B::AftBottomOutsideY},
                 {&B::SetAftBottomOutsideZ, &B::AftBottomOutsideZ},
                 {&B::SetAftTopInsideY, &B::AftTopInsideY},
                 {&B::SetAftTopInsideZ, &B::AftTopInsideZ},
                 {&B::SetAftTopOutsideY, &B::AftTopOutsideY},
                 {&B::SetAftTopOutsideZ, &B::AftTopOutsideZ},
                 {&B::SetForwardBottomInsideY, &B::ForwardBottomInsideY},
                 {&B::SetForwardBottomInsideZ, &B::ForwardBottomInsideZ},
                 {&B::SetForwardBottomOutsideY, &B::ForwardBottomOutsideY},
                 {&B::SetForwardBottomOutsideZ, &B::ForwardBottomOutsideZ},
                 {&B::SetForwardTopInsideY, &B::ForwardTopInsideY},
                 {&B::SetForwardTopInsideZ, &B::ForwardTopInsideZ},
                 {&B::SetForwardTopOutsideY, &B::ForwardTopOutsideY},
                 {&B::SetForwardTopOutsideZ, &B::ForwardTopOutsideZ}};
  TBoxFixture f;
  TMavaTankBoxCompartment* C = f.Add();
  C->SetKind(MavaTanks::KindAdvancedBox);
  for (const auto& s : setters) {
    C->GetVolume();
    ASSERT_TRUE(C->Built());
    std::vector<std::string> before;
    for (const auto& t : setters) before.push_back(C->*t.Field);
    (C->*s.Set)("7.25");
    EXPECT_FALSE(C->Built());
    for (std::size_t i = 0; i < std::size(setters); ++i)
      EXPECT_EQ(C->*setters[i].Field, &setters[i] == &s ? "7.25" : before[i]) << i;
    (C->*s.Set)(before[static_cast<std::size_t>(&s - setters)]);
  }
  // In simple mode a corner's setter sets its whole side.
  C->SetKind(MavaTanks::KindSimpleBox);
  C->SetForwardTopOutsideY("6");
  for (const std::string* e : {&C->AftBottomOutsideY, &C->AftTopOutsideY, &C->ForwardBottomOutsideY,
                               &C->ForwardTopOutsideY})
    EXPECT_EQ(*e, "6");
}

TEST(BoxCompartment, AdvancedBoxOutOfPlaneHasNoBody) {
  TBoxFixture f;
  TMavaTankBoxCompartment* B = f.Add();
  SetBoxSides(*B, "10", "20", "1", "5", "0.5", "1");
  B->Side = MavaTanks::SidePort;
  B->SetKind(MavaTanks::KindAdvancedBox);
  B->SetExpression(17, "1.2");  // ForwardTopOutsideZ
  EXPECT_NEAR(TankListOf(f.Model.get())->GeometryTolerance(), 0.0005 * std::cbrt(20000.0), 1e-4);
  EXPECT_DOUBLE_EQ(B->GetVolume(), 0.0);
  EXPECT_TRUE(B->NotClosed);
  const std::vector<TMavaPlaneReference> P = B->BoundaryPlanes();
  const T3DPlane W = B->WorstFacePlane;
  ExpectPlane(W, P[5].CutPlane.A, P[5].CutPlane.B, P[5].CutPlane.C, P[5].CutPlane.D);
  EXPECT_GT(W.C, 0.99);
  // A face whose texts differ but agree in value is fitted flat and axis-aligned.
  B->SetExpression(17, "1.0000");
  const std::vector<TMavaPlaneReference> Q = B->BoundaryPlanes();
  EXPECT_EQ(Q[5].Expression, "1.000");
  EXPECT_NEAR(B->GetVolume(), 0.98 * 10 * 4 * 0.5, 1e-6);
  EXPECT_FALSE(B->NotClosed);
}

TEST(BoxCompartment, ExpressionThatDoesNotEvaluateMarksTheBoxInError) {
  TBoxFixture f;
  TMavaTankBoxCompartment* B = f.Add();
  B->SetExpression(7, "deck 9");
  EXPECT_DOUBLE_EQ(B->GetVolume(), 0.0);
  EXPECT_TRUE(B->NotClosed);
  ASSERT_EQ(B->BoundaryErrors.size(), 1u);
  EXPECT_EQ(B->BoundaryErrors[0], "deck 9 is not a valid value");
  EXPECT_TRUE(f.Tank->HasInvalidCompartment());
}

TEST(BoxCompartment, SkeletonPlanesBoundRenameAndReplace) {
  TBoxFixture f;
  TMavaTankBoxCompartment* B = f.Add();
  TMavaSkeletonPlane* Deck = f.Model->Skeleton->NewPlane({0, 0, 1, -4});
  Deck->Name = "DK4";
  TMavaSkeletonPlane* Bulkhead = f.Model->Skeleton->NewPlane({1, 0, 0, -30});
  Bulkhead->Name = "BH30";
  TMavaSkeletonPlane* Sloped = f.Model->Skeleton->NewPlane({0, 0.6, 0.8, -4});
  Sloped->Name = "S1";
  SetBoxSides(*B, "10", "bh30", "2", "6", "1", "DK4");
  B->Side = MavaTanks::SidePort;
  EXPECT_EQ(Bulkhead->CompartmentCount(), 1);
  EXPECT_EQ(Deck->CompartmentCount(), 1);
  EXPECT_NEAR(B->GetVolume(), 0.98 * 20 * 4 * 3, 1e-6);
  // A transverse rename reaches the ends only; a free plane y and z, never the ends.
  B->AftBoundary = "S1";
  B->SkeletonPlaneRenamed("S1", "S2", MavaSkeletonKinds::Bit(MavaSkeletonKinds::TransverseBulkhead));
  EXPECT_EQ(B->AftBoundary, "S2");
  B->AftBoundary = "S1";
  for (int i : {2, 6, 10, 14}) B->Expression(i) = "S1";
  B->SkeletonPlaneRenamed("S1", "S3", MavaSkeletonKinds::Bit(MavaSkeletonKinds::SlopedPlane));
  EXPECT_EQ(B->AftBoundary, "S1");
  EXPECT_EQ(B->Expression(10), "S3");
  // Deleting the deck writes its height into the top expressions.
  B->AftBoundary = "10";
  for (int i : {2, 6, 10, 14}) B->Expression(i) = "2";
  Deck->Delete();
  for (int i : {7, 9, 15, 17}) EXPECT_EQ(B->Expression(i), "4.000");
  EXPECT_NEAR(B->GetVolume(), 0.98 * 20 * 4 * 3, 1e-6);
}

TEST(BoxCompartment, MirroredWhenDefinedOnTheOtherSide) {
  TBoxFixture f;
  TMavaTankBoxCompartment* B = f.Add();
  SetBoxSides(*B, "10", "20", "-6", "-2", "1", "3");
  B->Side = MavaTanks::SidePort;
  EXPECT_TRUE(B->LiesOnOtherSide());
  B->Side = MavaTanks::SideCentre;
  EXPECT_FALSE(B->LiesOnOtherSide());
  B->Side = MavaTanks::SideStarboard;
  EXPECT_FALSE(B->LiesOnOtherSide());
}

TEST(BoxCompartment, MoveCopyAndAssign) {
  TBoxFixture f;
  TMavaTankBoxCompartment* B = f.Add();
  B->Move({1, 0, 0});
  EXPECT_EQ(B->AftBoundary, "2.000");
  EXPECT_EQ(B->ForwardBoundary, "3.000");
  EXPECT_EQ(B->Expression(2), "0.000");
  EXPECT_EQ(B->Expression(3), "SHELL");
  B->Name = "Fore";
  auto C = B->Copy();
  auto* Box = dynamic_cast<TMavaTankBoxCompartment*>(C.get());
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->Name, "Fore (Copy)");
  EXPECT_EQ(Box->AftBoundary, "2.000");
}

TEST(BoxCompartment, RecordRoundTripsAndKeepsTheStreamInStep) {
  TBoxFixture f;
  // A non-planar advanced box, and a box read through the tank's keyword.
  TMavaTankBoxCompartment* A = f.Add();
  SetBoxSides(*A, "10", "20", "1", "5", "0.5", "1");
  A->SetKind(MavaTanks::KindAdvancedBox);
  A->SetExpression(17, "1.2");
  ASSERT_DOUBLE_EQ(A->GetVolume(), 0.0);
  TMavaTankBoxCompartment* S = f.Add();
  SetBoxSides(*S, "10", "30", "2", "6", "1", "5");
  S->Side = MavaTanks::SidePort;
  ASSERT_NEAR(S->GetVolume(), 0.98 * 320, 1e-6);
  for (std::uint16_t v : {std::uint16_t(Fv333), std::uint16_t(Fv415), std::uint16_t(CurrentVersion)}) {
    SCOPED_TRACE(VersionName(static_cast<TMavaFileVersion>(v)));
    for (TMavaTankBoxCompartment* C : {A, S}) {
      const std::string bytes = BoxBytes(*C, v);
      auto R = TTavrenBase::Create<TMavaTankBoxCompartment>(f.Model.get());
      EXPECT_EQ(ReadBox(*R, bytes, v), "AFTER");
      for (int i = 0; i < 18; ++i) {
        double a = 0, b = 0;
        if (MavaBoxExpressions::IsNumber(C->Expression(i), a)) {
          ASSERT_TRUE(MavaBoxExpressions::IsNumber(R->Expression(i), b));
          EXPECT_DOUBLE_EQ(a, b);
        } else {
          EXPECT_EQ(R->Expression(i), C->Expression(i));
        }
      }
      EXPECT_EQ(R->Kind, C->Kind);
      EXPECT_EQ(R->NotClosed, C->NotClosed);
      // Read again, the record stands as it was read.
      const std::string again = BoxBytes(*R, v);
      auto R2 = TTavrenBase::Create<TMavaTankBoxCompartment>(f.Model.get());
      EXPECT_EQ(ReadBox(*R2, again, v), "AFTER");
      EXPECT_EQ(BoxBytes(*R2, v), again);
    }
  }
  // Read back, a saved default box's ends have three decimals.
  auto D = TTavrenBase::Create<TMavaTankBoxCompartment>(f.Model.get());
  auto R = TTavrenBase::Create<TMavaTankBoxCompartment>(f.Model.get());
  ReadBox(*R, BoxBytes(*D, CurrentVersion), CurrentVersion);
  EXPECT_EQ(R->AftBoundary, "1.000");
  EXPECT_EQ(R->Expression(7), "1.000");
  // The tank reader makes the real class from its keyword.
  TMavaFileBuffer b;
  b.Version = CurrentVersion;
  f.Tank->SaveBinary(b);
  b.Rewind();
  auto T = TTavrenBase::Create<TMavaTank>(f.Model.get());
  T->LoadBinary(b);
  ASSERT_FALSE(b.ReadError);
  ASSERT_EQ(T->CompartmentCount(), 2);
  auto* Back = dynamic_cast<TMavaTankBoxCompartment*>(T->GetCompartment(1));
  ASSERT_NE(Back, nullptr);
  EXPECT_NEAR(Back->GetVolume(), 0.98 * 320, 1e-6);
}

// An advanced box whose stored mesh is open although its flag says closed
// (a body the finishing step could not close, edited afterwards): the
// worst-face plane is written exactly when the reader will look for it, so
// what follows the record reads intact.
TEST(BoxCompartment, OpenMeshOfAnAdvancedBoxKeepsTheStreamInStep) {
  TBoxFixture f;
  TMavaTankBoxCompartment* C = f.Add();
  SetBoxSides(*C, "10", "20", "1", "5", "0.5", "1");
  C->Side = MavaTanks::SidePort;
  C->SetKind(MavaTanks::KindAdvancedBox);
  ASSERT_GT(C->GetVolume(), 0.0);
  ASSERT_FALSE(C->NotClosed);
  C->Mesh->GetFace(0)->Delete();
  C->Mesh->SetBuild(false);
  ASSERT_FALSE(C->Mesh->IsClosed());
  for (std::uint16_t v : {std::uint16_t(Fv415), std::uint16_t(CurrentVersion)}) {
    SCOPED_TRACE(v);
    auto R = TTavrenBase::Create<TMavaTankBoxCompartment>(f.Model.get());
    EXPECT_EQ(ReadBox(*R, BoxBytes(*C, v), v), "AFTER");
    EXPECT_TRUE(R->NotClosed);
    EXPECT_EQ(R->Kind, MavaTanks::KindAdvancedBox);
  }
}

TEST(BoxCompartment, SeparatorsFramesAndPlanesByVersion) {
  TBoxFixture f;
  f.Model->Skeleton->FrameTable.Items.push_back({0, 500.0, 0.0});
  f.Model->Skeleton->FrameTable.Recalculate(false);
  TMavaSkeletonPlane* Deck = f.Model->Skeleton->NewPlane({0, 0, 1, -4});
  Deck->Name = "DK4";
  for (char sep : {',', '.'}) {
    SCOPED_TRACE(std::string(1, sep));
    TSeparatorScope scope(sep);
    auto B = TTavrenBase::Create<TMavaTankBoxCompartment>(f.Model.get());
    const std::string half = std::string("1") + sep + "5";
    B->SetExpression(2, half);
    B->SetExpression(MavaBoxExpressions::Aft, "#4");
    B->SetExpression(7, "DK4");
    const std::vector<std::string> old = StoredExpressions(*B, Fv521);
    EXPECT_EQ(old[2], "1.5");
    EXPECT_EQ(old[0], "2.000");
    EXPECT_EQ(old[7], "4.000");
    EXPECT_EQ(B->Expression(2), half);
    const std::vector<std::string> now = StoredExpressions(*B, CurrentVersion);
    EXPECT_EQ(now[2], half);
    EXPECT_EQ(now[0], "#4");
    EXPECT_EQ(now[7], "DK4");
    const std::vector<std::string> v195 = StoredExpressions(*B, Fv625);
    EXPECT_EQ(v195[0], std::string("2") + sep + "000");
    EXPECT_EQ(v195[7], "DK4");
    const std::vector<std::string> v185 = StoredExpressions(*B, Fv615);
    EXPECT_EQ(v185[7], std::string("4") + sep + "000");
    auto R = TTavrenBase::Create<TMavaTankBoxCompartment>(f.Model.get());
    EXPECT_EQ(ReadBox(*R, BoxBytes(*B, CurrentVersion), CurrentVersion), "AFTER");
    double back = 0.0;
    EXPECT_TRUE(MavaBoxExpressions::IsNumber(R->Expression(2), back));
    EXPECT_DOUBLE_EQ(back, 1.5);
    EXPECT_NE(R->Expression(2).find(sep), std::string::npos);
  }
}

// Boxes by whole-metre numbers all over the half barge and beyond it, on
// each side and in either frame, many with faces in the hull's faces, their
// mirror images or its rim: each body is the box's part inside the hull
// (x 0..100, y -10..10, z 0..10), placed by its side, completed by its
// mirror image on both sides. (Some got no body when a
// face lay in a mirrored hull face or along the open deck's rim.)
TEST(BoxCompartment, BoxesAllOverTheBargeHoldTheirPartOfTheHull) {
  std::uint32_t state = 12345;
  const auto next = [&state](int Lo, int Hi) {
    state = state * 1664525u + 1013904223u;
    return Lo + static_cast<int>((state >> 8) % static_cast<std::uint32_t>(Hi - Lo + 1));
  };
  const auto overlap = [](double Lo, double Hi, double L, double H) { return std::max(0.0, std::min(Hi, H) - std::max(Lo, L)); };
  int checked = 0;
  for (int n = 0; n < 120; ++n) {
    const int x0 = next(-5, 95), x1 = x0 + next(1, 30), y0 = next(-12, 11), y1 = y0 + next(1, 12), z0 = next(-2, 9),
              z1 = std::min(10, z0 + next(1, 8));
    const std::uint8_t side = static_cast<std::uint8_t>(next(0, 2));
    if (z1 <= z0) continue;
    SCOPED_TRACE(testing::Message() << "x " << x0 << ".." << x1 << " y " << y0 << ".." << y1 << " z " << z0 << ".."
                                    << z1 << " side " << int(side));
    TBoxFixture f;
    TMavaTankBoxCompartment* B = f.Add();
    SetBoxSides(*B, std::to_string(x0), std::to_string(x1), std::to_string(y0), std::to_string(y1), std::to_string(z0),
                std::to_string(z1));
    B->Side = side;
    B->Permeability = 1.0;
    // Given wholly on the other side than it stands for: mirrored; on both
    // sides and given on one: completed by its image.
    double lo = y0, hi = y1;
    if ((side == MavaTanks::SidePort && y1 <= 0) || (side == MavaTanks::SideStarboard && y0 >= 0)) {
      lo = -y1;
      hi = -y0;
    }
    const bool doubled = side == MavaTanks::SideCentre && (y0 >= 0 || y1 <= 0);
    const double volume =
        overlap(x0, x1, 0, 100) * overlap(lo, hi, -10, 10) * overlap(z0, z1, 0, 10) * (doubled ? 2.0 : 1.0);
    EXPECT_NEAR(B->GetVolume(), volume, 1e-6 * std::max(1.0, volume));
    if (volume > 0.0) EXPECT_FALSE(B->NotClosed);
    ++checked;
  }
  EXPECT_GT(checked, 100);
}
