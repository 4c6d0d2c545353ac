// VRML 1.0 files: read the text, write its face sets back as VRML 1.0 (each
// in a Separator with its points, written with the shortest digits that
// read back exactly), read that again: the same points and faces.
#include <charconv>

#include "FuzzTarget.h"
#include "exchange/VRMLUnit.h"

namespace {

void AppendNumber(std::string& Out, double V) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // 32 always suffice. to_chars adds no terminating zero; the returned end pointer bounds the
  // append.
  char b[32];
  Out.append(b, std::to_chars(b, b + sizeof b, V).ptr);
}

std::string Write(const std::vector<TMavaFaceSet>& Sets) {
  std::string out = "#VRML V1.0 ascii\n";
  for (const TMavaFaceSet& S : Sets) {
    out += "Separator {\n Coordinate3 { point [";
    // Every point is written, used by a face or not, so the face indexes stay valid without
    // renumbering.
    for (const T3DCoordinate& P : S.Coordinates->Points) {
      out += ' ';
      AppendNumber(out, P.X);
      out += ' ';
      AppendNumber(out, P.Y);
      out += ' ';
      AppendNumber(out, P.Z);
      out += ',';
    }
    out += " ] }\n IndexedFaceSet { coordIndex [";
    for (const auto& F : S.Faces) {
      // Each face is closed by -1: a face of 0, 1, 2 becomes " 0, 1, 2, -1,".
      for (std::int32_t i : F) out += ' ' + std::to_string(i) + ',';
      out += " -1,";
    }
    out += " ] }\n}\n";
  }
  return out + "Separator { }\n";  // a file of no face sets is still a file
}

// Order counts for sets, points and faces, and coordinates are compared exactly, without
// tolerance, because AppendNumber's digits restore the same double. Both sides need a Coordinates
// object in each set.
bool Same(const std::vector<TMavaFaceSet>& A, const std::vector<TMavaFaceSet>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t s = 0; s < A.size(); ++s) {
    const auto &p = A[s].Coordinates->Points, &q = B[s].Coordinates->Points;
    // Equal point counts are settled first, as the loop below indexes both lists with one counter.
    if (p.size() != q.size() || A[s].Faces != B[s].Faces) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (p[i].X != q[i].X || p[i].Y != q[i].Y || p[i].Z != q[i].Z) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TVRMLList first;
  if (!first.LoadFromText(std::string_view(reinterpret_cast<const char*>(Data), Size))) {
    FUZZ_CHECK(first.NodeCount() == 0 && first.FaceSets.empty(), "a refused file left nodes");
    return 0;
  }
  const std::vector<TMavaFaceSet> sets = first.MeshFaceSets();
  for (const TMavaFaceSet& S : sets)
    for (const auto& F : S.Faces) FUZZ_CHECK(F.size() >= 3, "a face of fewer than three indexes");
  const std::string written = Write(sets);
  TVRMLList again;
  FUZZ_CHECK(again.LoadFromText(written), "the written file does not read");
  // Reading without refusal is not enough: the reader can skip values or meet an early end and
  // still return true, so both are checked on text known to be complete.
  FUZZ_CHECK(again.SkippedValues == 0 && !again.UnexpectedEnd, "the written file lost values");
  FUZZ_CHECK(Same(sets, again.MeshFaceSets()), "the written file reads other face sets");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  // The seeds cover a last face without its closing -1, points in nested Separators, a brace and a
  // hash inside a quoted string, an incomplete point, oversized and negative indexes, unclosed
  // Separators and a 2.0 header.
  return {
      "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
      "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1, 0, 2, 3 ] } }\n",
      "#VRML V1.0 ascii\nDEF A Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
      " Separator { Coordinate3 { point [ 5 5 5, 6 5 5, 6 6 5 ] } IndexedFaceSet { coordIndex [ 0 1 2 ] } }\n"
      " Info { string \"} { # \\\" \" }\n IndexedFaceSet { textureCoordIndex [ 9 9 9 ] coordIndex [ 2, 1, 0, -1 ] }\n}\n"
      "IndexedFaceSet { coordIndex [ 0 1 2 ] }\n",
      "#VRML V1.0 ascii\nCoordinate3 { point [ 1 2 3 4 ] }\nCoordinate3 { point 1e3 -2.5 +3 }\n"
      "IndexedFaceSet { coordIndex [ 0 0 0 99999999999 -7 -1 ] }\nSeparator { Separator {",
      "#VRML V2.0 utf8\nShape {}\n",
  };
}
