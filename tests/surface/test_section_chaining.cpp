// Chaining section segments into splines: the indexed chaining must give
// exactly what a plain scan from the first remaining segment gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "geometry/MavaJoinCurves.h"
#include "surface/MavaSectionChaining.h"

namespace {

using TSegments = std::vector<TMavaSectionSegment>;

// The chaining as a plain quadratic scan: after every attachment the scan
// restarts at the first remaining segment.
void ScanChaining(TSegments Segments, TFasterList<TMavaSpline>& Result) {
  auto Near = [](const TMavaSectionPoint& A, const TMavaSectionPoint& B) {
    return Distance3D(A.Coordinate, B.Coordinate) <= 1e-4;
  };
  auto Meet = [](const TMavaSectionPoint& A, const TMavaSectionPoint& B) {
    return A.EdgeStart != 0 && (A.EdgeStart == B.EdgeStart || A.EdgeStart == B.EdgeEnd || A.EdgeEnd == B.EdgeStart ||
                                A.EdgeEnd == B.EdgeEnd);
  };
  std::vector<std::unique_ptr<TMavaSpline>> Added;
  while (!Segments.empty()) {
    std::vector<TMavaSectionPoint> Chain = {Segments.back().Start, Segments.back().End};
    Segments.pop_back();
    bool Attached = true;
    while (Attached && !Segments.empty()) {
      Attached = false;
      for (std::size_t I = 0; I < Segments.size() && !Attached; ++I) {
        const TMavaSectionSegment& S = Segments[I];
        TMavaSectionPoint &F = Chain.front(), &L = Chain.back();
        int Case = 0;  // 1 append end, 2 append start, 3 prepend end, 4 prepend start
        if (L.Edge == S.Start.Edge)
          Case = Near(L, S.Start) ? 1 : 0;
        else if (L.Edge == S.End.Edge)
          Case = Near(L, S.End) ? 2 : 0;
        else if (F.Edge == S.Start.Edge)
          Case = Near(F, S.Start) ? 3 : 0;
        else if (F.Edge == S.End.Edge)
          Case = Near(F, S.End) ? 4 : 0;
        else if (S.Start.Edge == S.End.Edge && (Meet(S.Start, F) || Meet(S.Start, L)))
          Case = Near(L, S.Start) ? 1 : Near(L, S.End) ? 2 : Near(F, S.Start) ? 3 : Near(F, S.End) ? 4 : 0;
        if (Case == 0) continue;
        if (Case == 1) L.Knuckle |= S.Start.Knuckle, Chain.push_back(S.End);
        if (Case == 2) L.Knuckle |= S.End.Knuckle, Chain.push_back(S.Start);
        if (Case == 3) F.Knuckle |= S.Start.Knuckle, Chain.insert(Chain.begin(), S.End);
        if (Case == 4) F.Knuckle |= S.End.Knuckle, Chain.insert(Chain.begin(), S.Start);
        Segments.erase(Segments.begin() + static_cast<std::ptrdiff_t>(I));
        Attached = true;
      }
    }
    auto Spline = TMavaSpline::Create();
    for (const TMavaSectionPoint& P : Chain) Spline->AddWithKnuckle(P.Coordinate, P.Knuckle);
    Added.push_back(std::move(Spline));
  }
  if (Added.size() > 1) {
    JoinCurves(0.002, false, Added);
    for (std::size_t I = Added.size(); I-- > 0;)
      if (Added[I]->GetNumberOfPoints() > 1 && SquaredDistance3D(Added[I]->GetMin(), Added[I]->GetMax()) < 1e-7)
        Added.erase(Added.begin() + static_cast<std::ptrdiff_t>(I));
  }
  for (auto& C : Added) Result.Add(C.release());
}

struct TOwnedCurves {
  TFasterList<TMavaSpline> List;
  ~TOwnedCurves() {
    for (TMavaSpline* C : List) delete C;
  }
};

void ExpectSameCurves(const TFasterList<TMavaSpline>& A, const TFasterList<TMavaSpline>& B, int Round) {
  ASSERT_EQ(A.Count(), B.Count()) << "round " << Round;
  for (int C = 0; C < A.Count(); ++C) {
    const TMavaSpline &X = *A.Items(C), &Y = *B.Items(C);
    ASSERT_EQ(X.GetNumberOfPoints(), Y.GetNumberOfPoints()) << "round " << Round << " curve " << C;
    for (int I = 0; I < X.GetNumberOfPoints(); ++I) {
      EXPECT_EQ(X.GetPoint(I).X, Y.GetPoint(I).X);
      EXPECT_EQ(X.GetPoint(I).Y, Y.GetPoint(I).Y);
      EXPECT_EQ(X.GetPoint(I).Z, Y.GetPoint(I).Z);
      EXPECT_EQ(X.FGetKnuckle(I), Y.FGetKnuckle(I));
    }
  }
}

// Section-like segment soups: several rings and open runs across faces, each
// run crossing edges e0, e1, ...; neighbouring faces compute the point on a
// shared edge with tiny differences; now and then a segment runs along an
// edge; segments come in random order and direction.
TSegments RandomSoup(std::mt19937& Rng) {
  std::uniform_real_distribution<double> U(-1, 1);
  std::uniform_int_distribution<int> Runs(1, 5), Length(2, 40);
  TSegments Soup;
  std::uint64_t NextSerial = 1;
  const int RunCount = Runs(Rng);
  for (int R = 0; R < RunCount; ++R) {
    const int N = Length(Rng);
    const bool Ring = R % 2 == 0;
    std::vector<TMavaSectionPoint> Along(static_cast<std::size_t>(N));
    for (int I = 0; I < N; ++I) {
      TMavaSectionPoint& P = Along[I];
      P.Coordinate = {R * 10.0 + std::cos(2 * M_PI * I / N), std::sin(2 * M_PI * I / N), 0.1 * U(Rng)};
      P.Edge = NextSerial++;
      P.EdgeStart = NextSerial++;
      P.EdgeEnd = NextSerial++;
      P.Knuckle = U(Rng) > 0.8;
    }
    const int Segs = Ring ? N : N - 1;
    for (int I = 0; I < Segs; ++I) {
      TMavaSectionSegment S{Along[I], Along[(I + 1) % N]};
      // The same point as the neighbouring face computes it.
      S.Start.Coordinate.X += 1e-9 * U(Rng);
      if (U(Rng) > 0.85) {
        // This face's section runs along an edge that meets the next edge.
        TMavaSectionSegment E;
        E.Start = Along[I];
        E.End = Along[I];
        E.End.Coordinate = Along[(I + 1) % N].Coordinate;
        E.End.EdgeStart = E.Start.EdgeStart;
        E.End.EdgeEnd = Along[(I + 1) % N].EdgeStart;
        E.Start.EdgeEnd = E.End.EdgeEnd;
        E.End.Edge = E.Start.Edge = NextSerial++;
        S = E;
      }
      if (U(Rng) > 0) std::swap(S.Start, S.End);
      Soup.push_back(S);
    }
  }
  std::shuffle(Soup.begin(), Soup.end(), Rng);
  return Soup;
}

TEST(SectionChaining, IndexedChainingEqualsThePlainScan) {
  std::mt19937 Rng(17);
  for (int Round = 0; Round < 300; ++Round) {
    const TSegments Soup = RandomSoup(Rng);
    TOwnedCurves Fast, Plain;
    SegmentsToSplines(Soup, Fast.List);
    ScanChaining(Soup, Plain.List);
    ExpectSameCurves(Fast.List, Plain.List, Round);
    if (HasFailure()) return;
  }
}

TEST(SectionChaining, RingOfSegmentsInAnyOrderGivesOneCurve) {
  // Eight segments around a square, each end on an edge shared with the next face.
  TSegments Ring;
  const T3DCoordinate Corners[8] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {0, 1, 0}};
  for (int I = 0; I < 8; ++I) {
    TMavaSectionSegment S;
    S.Start = {Corners[I], I % 2 == 0, std::uint64_t(100 + I), 0, 0};
    S.End = {Corners[(I + 1) % 8], (I + 1) % 2 == 0, std::uint64_t(100 + (I + 1) % 8), 0, 0};
    Ring.push_back(S);
  }
  std::mt19937 Rng(3);
  std::shuffle(Ring.begin(), Ring.end(), Rng);
  std::swap(Ring[2].Start, Ring[2].End);
  TOwnedCurves Out;
  SegmentsToSplines(Ring, Out.List);
  ASSERT_EQ(Out.List.Count(), 1);
  const TMavaSpline& C = *Out.List.Items(0);
  ASSERT_EQ(C.GetNumberOfPoints(), 9);
  EXPECT_EQ(Distance3D(C.GetPoint(0), C.GetPoint(8)), 0.0);
  // Knuckles at the square's corners only.
  for (int I = 0; I < 9; ++I) {
    const T3DCoordinate P = C.GetPoint(I);
    EXPECT_EQ(C.FGetKnuckle(I), P.X != 1.0 && P.Y != 1.0) << I;
  }
}

TEST(SectionChaining, CurvesAlreadyInTheListAreLeftAlone) {
  TOwnedCurves Out;
  // A curve from an earlier cut whose end meets the new piece within 0.002.
  auto Earlier = TMavaSpline::Create();
  Earlier->Add({-1, 0, 0});
  Earlier->Add({0, 0, 0.001});
  TMavaSpline* EarlierPointer = Earlier.get();
  Out.List.Add(Earlier.release());
  // Two pieces of this cut that meet without a common edge, and a speck.
  TSegments Pieces = {
      {{{0, 0, 0}, false, 1, 0, 0}, {{1, 0, 0}, false, 2, 0, 0}},
      {{{1, 0, 0.0005}, false, 3, 0, 0}, {{2, 0, 0}, false, 4, 0, 0}},
      {{{5, 5, 5}, false, 7, 0, 0}, {{5, 5, 5.0001}, false, 8, 0, 0}},
  };
  SegmentsToSplines(Pieces, Out.List);
  ASSERT_EQ(Out.List.Count(), 2);
  EXPECT_EQ(Out.List.Items(0), EarlierPointer);
  EXPECT_EQ(EarlierPointer->GetNumberOfPoints(), 2);
  EXPECT_EQ(Out.List.Items(1)->GetNumberOfPoints(), 3);
  // Nothing to chain adds nothing.
  SegmentsToSplines({}, Out.List);
  EXPECT_EQ(Out.List.Count(), 2);
}

}  // namespace
