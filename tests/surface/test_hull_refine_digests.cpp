// The refined mesh and the saved bytes of a few nets must stay bit for bit
// what the object-per-element refinement made (tests/data/hull_refine_digests.txt
// was written by it). Any change in the order of floating-point operations
// shows here, named by its first differing net, level and digest; a regular
// patch is also checked against the B-spline limit surface, which does not
// come from this code. After a deliberate change the file is written anew by a tool
// mode (not a test):
//   ORLAVO_WRITE_HULL_DIGESTS=1 test_surface --gtest_filter=HullRefineDigests.Write
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sstream>

#include "BSplineGrid.h"
#include "HullRefineNets.h"
#include "support/SubdivisionNetChecker.h"
#include "support/ToolMode.h"
#include "support/TestFolders.h"

namespace {

std::string Digests() {
  std::ostringstream out;
  for (const auto& net : hullnets::Nets())
    for (bool limit : {true, false})
      for (int level = 1; level <= 4; ++level) {
        if (!limit && level != 2) continue;
        auto s = net.Make();
        s->UseLimitPoints = limit;
        s->SetSubdivisionLevel((std::uint8_t)level);
        s->Rebuild();
        const auto bytes = hullnets::SavedBytes(*s);
        out << net.Name << ' ' << (limit ? "limit" : "plain") << ' ' << level << ' ' << s->NumberOfPoints() << ' '
            << s->NumberOfFaces() << ' ' << std::hex << hullnets::CoordinateHash(*s) << ' '
            << hullnets::BytesHash(bytes) << ' ' << std::dec << bytes.size() << ' ' << std::hex
            << hullnets::TopologyHash(*s) << std::dec << '\n';
      }
  return out.str();
}

std::vector<std::string> Words(const std::string& Line) {
  std::istringstream in(Line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The first line and field where the kept digests and the new ones differ,
// named; empty when they agree.
std::string FirstDifference(const std::string& Kept, const std::string& Now) {
  static const char* const Fields[] = {"net",        "limit or plain",   "level",      "point count",  "face count",
                                       "coordinates", "saved bytes hash", "saved size", "topology hash"};
  std::istringstream a(Kept), b(Now);
  std::string lineA, lineB;
  for (int line = 1;; ++line) {
    const bool moreA = bool(std::getline(a, lineA)), moreB = bool(std::getline(b, lineB));
    if (!moreA && !moreB) return "";
    if (!moreB) return "line " + std::to_string(line) + ": kept \"" + lineA + "\" is no longer made";
    if (!moreA) return "line " + std::to_string(line) + ": \"" + lineB + "\" is new";
    if (lineA == lineB) continue;
    const std::vector<std::string> A = Words(lineA), B = Words(lineB);
    const std::string Where = "line " + std::to_string(line) + " (" + lineA.substr(0, lineA.find(' ', lineA.find(' ') + 1)) +
                              (A.size() > 2 ? " level " + A[2] : "") + "), ";
    for (std::size_t f = 0; f < std::max(A.size(), B.size()); ++f) {
      const std::string x = f < A.size() ? A[f] : "nothing", y = f < B.size() ? B[f] : "nothing";
      if (x != y) return Where + (f < std::size(Fields) ? Fields[f] : "field") + ": kept " + x + ", now " + y;
    }
    return Where + "spacing differs";
  }
}

const std::string DigestFile = std::string(ORLAVO_TEST_DATA) + "/hull_refine_digests.txt";

[[maybe_unused]] const bool WriteMode =
    toolmode::Register("ORLAVO_WRITE_HULL_DIGESTS", "HullRefineDigests", "Write", __FILE__, __LINE__,
                       [] { ASSERT_TRUE(std::ofstream(DigestFile) << Digests()) << DigestFile; });

}  // namespace

TEST(HullRefineDigests, RefinedCoordinatesAndSavedBytesAreUnchanged) {
  const std::string path = DigestFile;
  const std::string now = Digests();
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(FirstDifference(kept.str(), now), "");
}

// The bits above are only what this code once made; the refined points of a
// regular region must also be the bicubic B-spline surface of the control
// heights, computed here from the basis functions alone.
TEST(HullRefineDigests, RefinedRegularPatchIsTheBSplineLimitSurface) {
  const bsplinegrid::THeightGrid grid = bsplinegrid::RandomGrid(6, 29);
  auto s = TMavaSubdivisionSurface::Create();
  bsplinegrid::AddGrid(*s, grid);
  s->SetSubdivisionLevel(3);
  s->Rebuild();
  int checked = 0;
  // Two rings of faces away from the creased boundary every patch is regular.
  for (int i = 0; i < s->NumberOfPoints(); ++i) {
    const T3DCoordinate& p = s->GetPoint(i)->Coordinate;
    if (p.X < 2.0 - 1e-9 || p.X > 4.0 + 1e-9 || p.Y < 2.0 - 1e-9 || p.Y > 4.0 + 1e-9) continue;
    EXPECT_NEAR(p.Z, grid.Surface(p.X, p.Y), 1e-12) << "at " << p.X << ", " << p.Y;
    ++checked;
  }
  EXPECT_EQ(checked, 17 * 17);
}

// The refinement gathers each control face's distinct child points and its
// box from the level's arrays; they must be what a walk over the face's
// children gives (distinct points in creation order, box of the points).
TEST(HullRefineDigests, ChildPointsAndBoxesAreThoseOfAWalkOverTheChildren) {
  auto check = [](TMavaSubdivisionSurface& S, const std::string& Where) {
    for (TMavaSubdivisionControlFace* cf : S.RefinedFaces()) {
      const std::vector<TMavasubdivisionPoint*> made(cf->ChildPoints.begin(), cf->ChildPoints.end());
      const T3DCoordinate min = cf->Min, max = cf->Max;
      cf->CalculateExtents();
      ASSERT_EQ(made, std::vector<TMavasubdivisionPoint*>(cf->ChildPoints.begin(), cf->ChildPoints.end())) << Where;
      EXPECT_TRUE(min.X == cf->Min.X && min.Y == cf->Min.Y && min.Z == cf->Min.Z) << Where;
      EXPECT_TRUE(max.X == cf->Max.X && max.Y == cf->Max.Y && max.Z == cf->Max.Z) << Where;
    }
  };
  for (const auto& net : hullnets::Nets()) {
    for (int level = 1; level <= 4; ++level) {
      auto s = net.Make();
      s->SetSubdivisionLevel((std::uint8_t)level);
      s->Rebuild();
      check(*s, std::string(net.Name) + " level " + std::to_string(level));
    }
    // One more step on a built surface reads the refined level back.
    auto s = net.Make();
    s->SetSubdivisionLevel(2);
    s->Rebuild();
    s->Subdivide();
    check(*s, std::string(net.Name) + " one more step");
  }
}
