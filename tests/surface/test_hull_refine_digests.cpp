// The refined mesh and the saved bytes of a few nets must stay bit for bit
// what the object-per-element refinement made (tests/data/hull_refine_digests.txt
// was written by it). Any change in the order of floating-point operations
// shows here. After a deliberate change the file is written anew by a tool
// mode (not a test):
//   ORLAVO_WRITE_HULL_DIGESTS=1 test_surface --gtest_filter=HullRefineDigests.Write
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "HullRefineNets.h"
#include "support/SubdivisionNetChecker.h"
#include "support/ToolMode.h"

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
  EXPECT_EQ(now, kept.str());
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
