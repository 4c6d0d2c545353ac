// The control net from the face sets of an exchange file (VRML 1.0): the
// input bytes become coordinate nodes and faces with unchecked indices
// (out of range, repeated, too few, too many), the surface is built from
// them, written as OBJ text of its control net, read back from that text as
// one face set and written again; both texts agree.
#include <sstream>

#include "FuzzTarget.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

struct TReader {
  const std::uint8_t* Data;
  std::size_t Size, At = 0;
  bool More() const { return At < Size; }
  std::uint8_t Next() { return At < Size ? Data[At++] : 0; }
};

std::vector<TMavaFaceSet> Decode(const std::uint8_t* Data, std::size_t Size) {
  TReader in{Data, Size};
  std::vector<std::shared_ptr<TMavaFaceSetCoordinates>> nodes(in.Next() % 3 + 1);
  for (auto& node : nodes) {
    node = std::make_shared<TMavaFaceSetCoordinates>();
    const int n = in.Next() % 40;
    for (int i = 0; i < n; ++i) {
      const double x = in.Next() % 16 * 0.5, y = in.Next() % 16 * 0.5, z = in.Next() % 16 * 0.5;
      node->Points.push_back({x, y, z});
    }
  }
  std::vector<TMavaFaceSet> sets;
  while (in.More() && sets.size() < 6) {
    TMavaFaceSet set;
    set.Coordinates = nodes[in.Next() % nodes.size()];
    const int faces = in.Next() % 24;
    for (int f = 0; f < faces && in.More(); ++f) {
      const std::uint8_t head = in.Next();
      // Now and then a face far beyond the 255 points a control face may hold.
      const int n = head == 0xff ? 300 : head % 9;
      std::vector<std::int32_t> face;
      for (int k = 0; k < n; ++k) face.push_back(static_cast<std::int8_t>(in.Next()));
      set.Faces.push_back(std::move(face));
    }
    sets.push_back(std::move(set));
  }
  return sets;
}

std::vector<std::string> Export(TMavaSubdivisionSurface& S) {
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  std::vector<std::string> lines;
  S.ExportOBJ(true, lines, identity);
  return lines;
}

// The OBJ text back as one face set (vertices are written as y, z, x).
TMavaFaceSet FromObj(const std::vector<std::string>& Lines) {
  auto node = std::make_shared<TMavaFaceSetCoordinates>();
  TMavaFaceSet set{node, {}};
  for (const std::string& line : Lines) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "v") {
      double y = 0, z = 0, x = 0;
      s >> y >> z >> x;
      node->Points.push_back({x, y, z});
    } else if (kind == "f") {
      std::vector<std::int32_t> face;
      for (std::int32_t i; s >> i;) face.push_back(i - 1);
      set.Faces.push_back(std::move(face));
    }
  }
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  auto first = TMavaSubdivisionSurface::Create();
  first->SetSubdivisionLevel(1);
  if (!first->ImportFaceSets(Decode(Data, Size))) return 0;
  const std::vector<std::string> written = Export(*first);
  auto second = TMavaSubdivisionSurface::Create();
  second->SetSubdivisionLevel(1);
  FUZZ_CHECK(second->ImportFaceSets({FromObj(written)}), "the written net does not read back");
  FUZZ_CHECK(Export(*second) == written, "OBJ text differs after a round trip");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  // One node with the eight corners of a cube; its six faces, then the
  // same faces again with indices out of range, doubled and too few.
  std::string cube;
  cube += '\0';
  cube += '\x08';
  for (int i = 0; i < 8; ++i) {
    cube += static_cast<char>(i & 1 ? 2 : 0);
    cube += static_cast<char>(i & 2 ? 2 : 0);
    cube += static_cast<char>(i & 4 ? 2 : 0);
  }
  const char faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::string good = cube + '\0' + '\x06';
  for (const auto& f : faces) good += std::string("\x04", 1) + std::string(f, 4);
  std::string bad = good + '\0' + '\x03' + std::string("\x03\x00\x01\x7f", 4) + std::string("\x04\x00\x01\x01\x02", 5) +
                    std::string("\x02\x00\x01", 3);
  return {good, bad};
}
