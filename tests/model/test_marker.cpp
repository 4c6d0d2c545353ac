// Markers: colour rules, the plane a marker lies in, transformations, the
// record at its version gates and through the model file, and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/MavaFileBuffer.h"
#include "geometry/MavaSpline.h"
#include "model/MavaMarker.h"
#include "model/TavrenUnit.h"
#include "support/RecordingViewports.h"

namespace {

TMavaMarker* AddMarker(TTavren& M, std::initializer_list<T3DCoordinate> Points) {
  TMavaMarker* K = TTavrenBase::Create<TMavaMarker>(&M).release();
  M.Markers.Add(K);
  for (const T3DCoordinate& P : Points) K->Spline->Add(P);
  return K;
}

TEST(Marker, ColourRules) {
  auto M = TTavren::Create();
  TMavaMarker* K = AddMarker(*M, {{0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(K->GetColor(), M->Preferences->MarkerColor);
  K->Color = 0x123456;
  EXPECT_EQ(K->GetColor(), 0x123456u);
  K->SetSelected(true);
  EXPECT_EQ(K->GetColor(), M->Preferences->SelectColor);
  // Clear resets colour and visibility but keeps the curve.
  K->Visible = false;
  K->Clear();
  EXPECT_EQ(K->Color, -1);
  EXPECT_TRUE(K->Visible);
  EXPECT_EQ(K->Spline->GetNumberOfPoints(), 2);
}

TEST(Marker, PlaneType) {
  auto M = TTavren::Create();
  const struct {
    std::initializer_list<T3DCoordinate> Points;
    TMavaPlaneType Expected;
  } Cases[] = {
      {{{2, 0, 0}, {2, 1, 0.5}, {2, 1.5, 2}}, PtYZ},  // a station
      {{{0, 0, 1}, {3, 1, 1}, {5, 2, 1}}, PtXY},      // a waterline
      {{{0, 1, 0}, {3, 1, 1}, {5, 1, 2}}, PtXZ},      // a buttock
      {{{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}, PtFree},    // straight along x
      {{{0, 0, 0}, {1, 1, 1}}, PtFree},               // in no coordinate plane
      {{{1, 1, 1}}, PtFree},                          // a single point
  };
  for (const auto& C : Cases) EXPECT_EQ(AddMarker(*M, C.Points)->PlaneType(), C.Expected);
}

TEST(Marker, TransformsEveryPoint) {
  auto M = TTavren::Create();
  TMavaMarker* K = AddMarker(*M, {{1, 2, 3}, {-1, 0, 2}});
  K->Move({1, 1, 1});
  K->Scale({2, -1, 0.5});
  EXPECT_LT(Distance3D(K->Spline->GetPoint(0), {4, -3, 2}), 1e-12);
  EXPECT_LT(Distance3D(K->Spline->GetPoint(1), {0, -1, 1.5}), 1e-12);
  // A quarter turn by the third angle (about z, the model's sense) takes (x, y) to (y, -x).
  K->Rotate(0, 1, 0, 1, 1, 0);
  EXPECT_LT(Distance3D(K->Spline->GetPoint(0), {-3, -4, 2}), 1e-12);
  T3DCoordinate Min{1e9, 1e9, 1e9}, Max{-1e9, -1e9, -1e9};
  K->Extents(Min, Max);
  EXPECT_LE(Min.Z, 1.5 + 1e-12);
  EXPECT_GE(Max.Z, 2 - 1e-12);
}

// Writes the marker's record at Version and reads it into a fresh marker of M.
TMavaMarker* ReadBack(TTavren& M, TMavaMarker& K, std::uint16_t Version) {
  TMavaFileBuffer B;
  B.Version = Version;
  K.SaveBinary(B);
  B.Seek(0);
  TMavaMarker* Back = TTavrenBase::Create<TMavaMarker>(&M).release();
  M.Markers.Add(Back);
  Back->LoadBinary(B);
  EXPECT_FALSE(B.ReadError);
  EXPECT_EQ(B.Position(), B.Size());
  return Back;
}

TEST(Marker, RecordAtItsGates) {
  auto M = TTavren::Create();
  TMavaMarker* K = AddMarker(*M, {{0, 0, 0}, {1, 2, 3}, {2, 2, 5}});
  K->Spline->FSetKnuckle(1, true);
  K->Visible = false;
  K->Color = 0x00AA00;
  K->SetSelected(true);
  const struct {
    std::uint16_t Version;
    bool Selected;
    std::int32_t Color;
  } Cases[] = {{20, false, -1}, {21, true, -1}, {265, true, -1}, {266, true, 0x00AA00}, {384, true, 0x00AA00}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Version);
    TMavaMarker* Back = ReadBack(*M, *K, C.Version);
    EXPECT_TRUE(Back->Visible);  // every marker is visible after loading
    EXPECT_EQ(Back->IsSelected(), C.Selected);
    EXPECT_EQ(Back->Color, C.Color);
    ASSERT_EQ(Back->Spline->GetNumberOfPoints(), 3);
    EXPECT_TRUE(Back->Spline->FGetKnuckle(1));
    EXPECT_EQ(Distance3D(Back->Spline->GetPoint(2), {2, 2, 5}), 0.0);
  }
}

TEST(Marker, ComesBackThroughTheModelFile) {
  auto M = TTavren::Create();
  AddMarker(*M, {{0, 0, 0}, {1, 2, 3}})->Visible = false;
  TMavaMarker* Second = AddMarker(*M, {{0, 1, 0}, {1, 1, 3}, {2, 1, 1}});
  Second->SetSelected(true);
  TMavaFileBuffer B;
  M->SaveBinary(B);
  auto Back = TTavren::Create();
  ASSERT_TRUE(Back->LoadBinary(B));
  ASSERT_EQ(Back->NumberOfMarkers(), 2);
  EXPECT_TRUE(static_cast<TMavaMarker*>(Back->Marker(0))->Visible);
  ASSERT_EQ(Back->NumberOfSelectedMarkers(), 1);
  EXPECT_EQ(Back->SelectedMarker(0), Back->Marker(1));
  EXPECT_EQ(static_cast<TMavaMarker*>(Back->Marker(1))->Spline->GetNumberOfPoints(), 3);
}

TEST(Marker, DrawsOnlyWhenVisibleAndOnTheModelledSide) {
  auto M = TTavren::Create();
  TMavaMarker* K = AddMarker(*M, {{0, 1, 0}, {1, 1, 1}, {2, 1, 1.5}});
  M->Display->SetModelView(TMavaModelView::MvBoth);
  TRecordingOpenGLViewport V;
  K->Visible = false;
  K->Draw(V);
  EXPECT_TRUE(V.Calls.empty());
  K->Visible = true;
  K->Draw(V);
  ASSERT_FALSE(V.CallsOf("LineStrip").empty());
  for (const auto& C : V.CallsOf("LineStrip"))
    for (const T3DCoordinate& P : C.Points) EXPECT_GT(P.Y, 0.0);
}

}  // namespace
