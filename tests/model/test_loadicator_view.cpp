// The outline view behind the loading-condition views: fragments, the
// record in both precisions, extents, editing, what Draw asks of the
// viewport, and the conditions' outlines going to a loading-computer file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaFileBuffer.h"
#include "model/MavaLoadCaseListBase.h"
#include "model/MavaLoadicatorView.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingViewports.h"

namespace {
using TViewBytes = std::vector<std::uint8_t>;

struct TViewPoint {
  double X, Z;
  bool Knuckle = false;
};

// Builds a curve in the plane y = 0 and hands it over to the view. Selected is set before the
// move, because c no longer holds the curve after it.
void AddViewCurve(TMavaLoadicatorView& View, std::initializer_list<TViewPoint> Points, bool Selected = false) {
  auto c = TMavaSpline::Create();
  for (const TViewPoint& p : Points) c->AddWithKnuckle({p.X, 0.0, p.Z}, p.Knuckle);
  c->Selected = Selected;
  View.AddCurve(std::move(c));
}

// The record written by hand: little-endian integers, floats of 4 or 8
// bytes, one byte per Boolean.
struct TViewRecordWriter {
  TViewBytes Out;
  bool Single;
  void Int(std::int32_t V) {
    // Shifting the unsigned value puts the low byte first on any machine and also works for
    // negative numbers: -4 becomes FC FF FF FF.
    for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(V) >> (8 * i)));
  }
  void Real(double V) {
    std::uint8_t b[8];
    std::size_t n = 8;
    if (Single) {
      // Narrowing happens here, so a value such as 10.1 is stored as the nearest float.
      const float f = static_cast<float>(V);
      std::memcpy(b, &f, 4);
      n = 4;
    } else {
      std::memcpy(b, &V, 8);
    }
    Out.insert(Out.end(), b, b + n);
  }
  void Bool(bool V) { Out.push_back(V ? 1 : 0); }
};

TViewBytes ViewBytesOf(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

// An owner whose answers are easy to recognise: green for selected curves, and reference images
// that span x from -5 to 7 and z from -2 to 9. Drawn keeps the order of the calls as well as their
// number.
struct TImageOwner final : IMavaLoadicatorOwner {
  std::vector<bool> Drawn;  // the Transverse flag of every call
  TColor SelectColor() const override { return 0x00FF00; }
  void DrawReferenceImages(IMavaOpenGLModelViewport&, bool Transverse) override { Drawn.push_back(Transverse); }
  void ExtendByReferenceImages(T3DCoordinate& Min, T3DCoordinate& Max) const override {
    MinMax({-5, 0, -2}, Min, Max);
    MinMax({7, 0, 9}, Min, Max);
  }
};

constexpr double kBig = std::numeric_limits<double>::max();
}  // namespace

TEST(LoadicatorView, FragmentsFollowThePointCount) {
  struct TCase {
    // Up to two points give the minimum, since a straight line needs no more. From three points on
    // it is 7 per point, at most 50: 5 gives 35 and 8 gives 50, not 56. The minimum is applied
    // last and may exceed 50, as with 5 points and a minimum of 60.
    std::int32_t Points, Minimum, Fragments;
  } cases[] = {{1, 2, 2}, {2, 2, 2}, {3, 2, 21}, {5, 2, 35}, {7, 2, 49}, {8, 2, 50}, {10, 2, 50}, {400, 2, 50},
               {2, 4, 4}, {5, 60, 60}};
  for (const TCase& c : cases)
    EXPECT_EQ(LoadicatorCurveFragments(c.Points, c.Minimum), c.Fragments) << c.Points << " " << c.Minimum;

  // Drawing sets them on the curve itself.
  TMavaLoadicatorView view;
  AddViewCurve(view, {{0, 0}, {1, 1}});
  AddViewCurve(view, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}});
  AddViewCurve(view, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {7, 1}, {8, 0}, {9, 1}});
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  const std::int32_t expected[] = {2, 35, 50};
  for (std::int32_t i = 0; i < 3; ++i) {
    // Called for its effect on the curve; the points it returns are not needed. The curves have 2,
    // 5 and 10 points, which gives 2, 35 and 50.
    view.DrawnPoints(*view.Curve(i), identity, false);
    EXPECT_EQ(view.Curve(i)->GetFragments(), expected[i]) << i;
  }
}

TEST(LoadicatorView, RecordReadsAndWritesTheStoredBytes) {
  for (bool single : {true, false}) {
    // The record is the curve count, then for each curve its point count and x, z and knuckle of
    // every point. Here that makes 39 bytes in singles and 63 in doubles.
    TViewRecordWriter w{{}, single};
    w.Int(2);
    w.Int(3);
    for (const TViewPoint& p : {TViewPoint{0.5, 1.25, false}, TViewPoint{10.1, 2.7, true}, TViewPoint{-3.3, 0.0, false}}) {
      w.Real(p.X);
      w.Real(p.Z);
      w.Bool(p.Knuckle);
    }
    w.Int(0);  // a curve without points stays a curve
    TMavaFileBuffer in;
    in.SinglePrecision = single;
    in.AddData(w.Out.data(), static_cast<std::int64_t>(w.Out.size()));
    in.Rewind();
    TMavaLoadicatorView view;
    // Loading must reset the offset, which is not part of the record; a value other than zero
    // makes that visible.
    view.Offset = {1, 2, 3};
    view.LoadBinary(in);
    ASSERT_FALSE(in.ReadError);
    ASSERT_EQ(view.Count(), 2);
    EXPECT_EQ(view.Offset.X, 0.0);
    const TMavaSpline& c = *view.Curve(0);
    ASSERT_EQ(c.GetNumberOfPoints(), 3);
    // No y is stored, so it comes back as 0.
    EXPECT_EQ(c.GetPoint(1).Y, 0.0);
    // The check is exact: a single widened to double is not 10.1 but the float nearest to it.
    EXPECT_EQ(c.GetPoint(1).X, single ? double(float(10.1)) : 10.1);
    EXPECT_TRUE(c.FGetKnuckle(1));
    EXPECT_FALSE(c.FGetKnuckle(2));
    EXPECT_EQ(view.Curve(1)->GetNumberOfPoints(), 0);
    EXPECT_EQ(view.Curve(2), nullptr);
    EXPECT_EQ(view.Curve(-1), nullptr);

    TMavaFileBuffer out;
    out.SinglePrecision = single;
    view.SaveBinary(out);
    // This holds in singles too, because a float widened to double and narrowed again gives the
    // same float.
    EXPECT_EQ(ViewBytesOf(out), w.Out) << single;
  }
}

TEST(LoadicatorView, DamagedRecordsLeaveTheViewEmpty) {
  const std::int32_t huge = 0x7FFFFFFF;
  // The number only selects which of the three damaged records is written.
  for (std::int32_t counts : {0, 1, 2}) {
    TViewRecordWriter w{{}, false};
    if (counts == 0) w.Int(huge);           // more curves than bytes
    // The comma keeps both writes under the one condition.
    if (counts == 1) w.Int(1), w.Int(huge);  // more points than bytes
    if (counts == 2) w.Int(1), w.Int(-4);    // a negative count
    TMavaFileBuffer in;
    in.ShowReadError = false;
    in.AddData(w.Out.data(), static_cast<std::int64_t>(w.Out.size()));
    in.Rewind();
    TMavaLoadicatorView view;
    // The view starts with a curve, so the count of 0 below shows that a failed load also removes
    // what was there before.
    AddViewCurve(view, {{0, 0}, {1, 1}});
    view.LoadBinary(in);
    EXPECT_TRUE(in.ReadError) << counts;
    EXPECT_EQ(view.Count(), 0) << counts;
  }
}

TEST(LoadicatorView, ExtentsOfCurvesAndOfAnEmptyView) {
  TImageOwner owner;
  TMavaLoadicatorView view(&owner);
  // Straight curves: their box is that of their points.
  AddViewCurve(view, {{0, 1}, {10, 3}});
  AddViewCurve(view, {{-2, -1}, {4, 0.5}});
  view.Offset = {100, 0, 20};
  // The limits start the wrong way round, so the first point taken in replaces both.
  T3DCoordinate lo{kBig, kBig, kBig}, hi{-kBig, -kBig, -kBig};
  view.Extents(lo, hi);
  // The points span x from -2 to 10 and z from -1 to 3; the offset moves this to 98 to 110 and 19
  // to 23.
  EXPECT_NEAR(lo.X, 98, 1e-9);
  EXPECT_NEAR(hi.X, 110, 1e-9);
  EXPECT_NEAR(lo.Z, 19, 1e-9);
  EXPECT_NEAR(hi.Z, 23, 1e-9);
  EXPECT_EQ(lo.Y, 0.0);

  // Without curves: the reference images, and y from -1 to 1.
  view.Clear();
  lo = {kBig, kBig, kBig};
  hi = {-kBig, -kBig, -kBig};
  // The box of the images is taken as it is, without the offset of 100 set above. The images lie
  // at y = 0, so the range from -1 to 1 comes from the view.
  view.Extents(lo, hi);
  EXPECT_EQ(lo.X, -5.0);
  EXPECT_EQ(hi.Z, 9.0);
  EXPECT_EQ(lo.Y, -1.0);
  EXPECT_EQ(hi.Y, 1.0);
}

TEST(LoadicatorView, SelectionAssignScaleAndMove) {
  TMavaLoadicatorView view;
  AddViewCurve(view, {{0, 0}, {1, 1}}, true);
  AddViewCurve(view, {{2, 0}, {3, 1}});
  AddViewCurve(view, {{4, 0}, {5, 1}}, true);
  EXPECT_EQ(view.SelectedCount(), 2);

  TMavaLoadicatorView copy;
  copy.Offset = {5, 5, 5};
  view.Offset = {1, 1, 1};
  copy.Assign(view);
  EXPECT_EQ(copy.Count(), 3);
  // Assign neither copies the source's offset of 1 nor keeps the 5 set before; it ends at zero.
  EXPECT_EQ(copy.Offset.X, 0.0);
  EXPECT_EQ(copy.Offset.Z, 0.0);
  copy.Curve(0)->FSetPoint(0, {9, 0, 9});  // a copy, not the same curve
  EXPECT_EQ(view.Curve(0)->GetPoint(0).X, 0.0);

  view.DeleteSelected();
  ASSERT_EQ(view.Count(), 1);
  // The first and third curves were selected, so the one left is the second, which starts at x =
  // 2.
  EXPECT_EQ(view.Curve(0)->GetPoint(0).X, 2.0);
  view.Curve(0)->Selected = true;
  view.DeselectAll();
  EXPECT_EQ(view.SelectedCount(), 0);

  view.Scale({2, 1, 3});
  view.Move({1, 0, -1});
  // The point (3, 0, 1) is scaled to (6, 0, 3) and then moved to (7, 0, 2). Moving first would
  // give x = 8 and z = 0.
  const T3DCoordinate p = view.Curve(0)->GetPoint(1);
  EXPECT_EQ(p.X, 7.0);
  EXPECT_EQ(p.Z, 2.0);
}

TEST(LoadicatorView, DrawsLineStripsUnlitWithoutDepthTest) {
  TImageOwner owner;
  TMavaLoadicatorView view(&owner);
  AddViewCurve(view, {{0, 1}, {10, 3}});
  AddViewCurve(view, {{0, 0}, {5, 5}}, true);
  view.Offset = {0, 0, 1};
  TRecordingOpenGLViewport port;
  // Lighting starts switched on, so the check after Draw shows that it was restored and not merely
  // left off.
  port.Lighting = true;
  port.Background = 0xFFFFFF;
  TMavaTransformationMatrix shift;
  IdentityMatrix(shift);
  SetMatrixTranslation(shift, {0, 0, 10});

  view.Draw(port, shift, false);
  EXPECT_TRUE(port.Lighting);
  EXPECT_TRUE(port.Capabilities[GcDepthTest]);
  // Lighting and depth test are off while the strips are drawn.
  bool lit = true, depth = true, sawStrip = false;
  std::vector<std::vector<double>> colours;
  for (const TViewportCall& c : port.Calls) {
    if (c.Op == "SetLighting") lit = c.Values[0] != 0;
    if (c.Op == "SetCapability" && c.Values[0] == double(GcDepthTest)) depth = c.Values[1] != 0;
    if (c.Op == "SetColor") colours.push_back(c.Values);
    if (c.Op == "LineStrip") {
      sawStrip = true;
      EXPECT_FALSE(lit);
      EXPECT_FALSE(depth);
    }
  }
  EXPECT_TRUE(sawStrip);
  EXPECT_EQ(port.CallsOf("SetLineWidth").at(0).Values[0], float(0.8));
  // White background: 90/255 of white; the selected curve in the selection colour.
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0], (std::vector<double>{90, 90, 90, 255}));
  // The second curve was added as selected and takes the owner's SelectColor.
  EXPECT_EQ(colours[1], (std::vector<double>{0, 255, 0, 255}));
  const auto strips = port.CallsOf("LineStrip");
  ASSERT_EQ(strips.size(), 2u);
  // The straight curve: offset, then the matrix.
  EXPECT_NEAR(strips[0].Points.front().Z, 12.0, 1e-9);
  EXPECT_NEAR(strips[0].Points.back().X, 10.0, 1e-9);
  EXPECT_NEAR(strips[0].Points.back().Z, 14.0, 1e-9);

  // Transverse: x becomes y.
  port.Calls.clear();
  // No matrix is applied here, but the offset still is: the last point has z = 3 + 1 = 4.
  view.DrawUntransformed(port, true);
  const auto across = port.CallsOf("LineStrip");
  ASSERT_EQ(across.size(), 2u);
  EXPECT_NEAR(across[0].Points.back().X, 0.0, 1e-12);
  EXPECT_NEAR(across[0].Points.back().Y, 10.0, 1e-9);
  EXPECT_NEAR(across[0].Points.back().Z, 4.0, 1e-9);
  // Reference images are left out as long as the view has curves, in both drawings above.
  EXPECT_TRUE(owner.Drawn.empty());
}

TEST(LoadicatorView, CurveColourStandsOutFromTheBackground) {
  // Black gives 95 parts of 255 of white.
  EXPECT_EQ(TMavaLoadicatorView::CurveColor(0x000000), MakeColor(95, 95, 95));
  EXPECT_EQ(TMavaLoadicatorView::CurveColor(0xFFFFFF), MakeColor(90, 90, 90));
  // A dark blue background counts by its grey value.
  const TColor navy = MakeColor(0, 0, 128);
  const std::uint8_t g = GrayValue(navy);
  // The formula below is the one for dark backgrounds, so the test stops if the grey value is not
  // on that side.
  ASSERT_LT(g, 127);
  // A blend of 160 parts background and 95 parts white in integer arithmetic, which cuts off the
  // fraction: a grey of 15 would give 104.
  const int expect = (160 * g + 95 * 255) / 255;
  EXPECT_EQ(TMavaLoadicatorView::CurveColor(navy), MakeColor(expect, expect, expect));
}

TEST(LoadicatorView, EmptyViewDrawsTheReferenceImagesOfItsPlane) {
  TImageOwner owner;
  TMavaLoadicatorView view(&owner);
  TRecordingOpenGLViewport port;
  // Switched on beforehand, so the check below shows that drawing the images leaves it off.
  port.Capabilities[GcTextureRectangle] = true;
  view.DrawUntransformed(port, false);
  view.DrawUntransformed(port, true);
  EXPECT_EQ(owner.Drawn, (std::vector<bool>{false, true}));
  EXPECT_FALSE(port.Capabilities[GcTextureRectangle]);
  EXPECT_TRUE(port.CallsOf("LineStrip").empty());
}

TEST(LoadicatorView, ALoadingComputerFileTakesTheConditionsOutlines) {
  TDialogRecorder dialogs;
  auto model = TTavren::Create();
  model->LoadingComputerFlag = true;
  // Both references are taken before saving, because the save itself moves curves from one view to
  // the other.
  TMavaLoadicatorView& own = *model->Loadcases->LoadicatorOutlineView();
  auto& profile = static_cast<TMavaLoadicatorView&>(*model->LoadicatorData->FirstView);
  AddViewCurve(own, {{0, 1}, {10, 2}});

  TMavaFileBuffer file;
  model->SaveBinary(file);
  // Saving changes the model: the empty profile takes over the conditions' curve, and their own
  // view is left empty.
  EXPECT_EQ(profile.Count(), 1);
  EXPECT_EQ(own.Count(), 0);
  auto back = TTavren::Create();
  ASSERT_TRUE(back->LoadBinary(file));
  const auto& read = static_cast<const TMavaLoadicatorView&>(*back->LoadicatorData->FirstView);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Curve(0)->GetPoint(1).Z, 2.0);

  // A profile that holds curves keeps them; the conditions keep theirs.
  AddViewCurve(own, {{5, 5}, {6, 6}});
  TMavaFileBuffer again;
  // The profile is no longer empty, so this save moves nothing: it still ends at x = 10, and the
  // new curve stays with the conditions.
  model->SaveBinary(again);
  EXPECT_EQ(profile.Curve(0)->GetPoint(1).X, 10.0);
  EXPECT_EQ(own.Count(), 1);
  EXPECT_EQ(dialogs.Count(), 0u);
}
