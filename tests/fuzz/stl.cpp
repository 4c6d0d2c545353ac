// STL files: read the bytes (binary or ASCII, told by the size), write the
// triangles back as ASCII with the shortest digits that read back exactly
// and as binary singles, read both again: the same triangles, none left out.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "FuzzTarget.h"
#include "exchange/MavaSTLReader.h"

namespace {

// Without a precision, to_chars gives the fewest digits that read back to the same double. The
// longest such text, as for -1.7976931348623157e+308, has 24 characters, so 32 always suffice. No
// terminator is written; the returned pointer marks the end.
void AppendNumber(std::string& Out, double V) {
  char b[32];
  Out.append(b, std::to_chars(b, b + sizeof b, V).ptr);
}

// Takes the vertices three at a time: six vertices give facets at t = 0 and t = 3. The normals are
// written as zero because only the points are compared afterwards.
std::string WriteAscii(const TMavaSTLMesh& Mesh) {
  std::string out = "solid fuzz\n";
  for (std::size_t t = 0; t + 2 < Mesh.Vertices.size(); t += 3) {
    out += "facet normal 0 0 0\nouter loop\n";
    for (std::size_t k = 0; k < 3; ++k) {
      const T3DCoordinate& P = Mesh.Vertices[t + k];
      out += "vertex ";
      AppendNumber(out, P.X);
      out += ' ';
      AppendNumber(out, P.Y);
      out += ' ';
      AppendNumber(out, P.Z);
      out += '\n';
    }
    out += "endloop\nendfacet\n";
  }
  return out + "endsolid fuzz\n";
}

// Lays out 80 header bytes, a four-byte count and 50 bytes for each triangle, so two triangles
// make 84 + 100 = 184 bytes. The count has to match the records, since the size is what tells
// binary from ASCII.
std::string WriteBinary(const TMavaSTLMesh& Mesh) {
  std::string out(80, ' ');
  const std::uint32_t n = static_cast<std::uint32_t>(Mesh.NumberOfTriangles());
  out.append(reinterpret_cast<const char*>(&n), 4);
  for (std::size_t t = 0; t + 2 < Mesh.Vertices.size(); t += 3) {
    float f[12] = {};
    for (std::size_t k = 0; k < 3; ++k) {
      const T3DCoordinate& P = Mesh.Vertices[t + k];
      // The first three floats are the normal and stay zero; vertex k starts at 3 + 3k, so the
      // last one fills 9 to 11.
      f[3 + 3 * k] = (float)P.X, f[4 + 3 * k] = (float)P.Y, f[5 + 3 * k] = (float)P.Z;
    }
    out.append(reinterpret_cast<const char*>(f), sizeof f);
    // The two attribute bytes bring the 48 bytes of floats to the 50 of a record.
    out.append(2, '\0');
  }
  return out;
}

bool Read(const std::string& Bytes, TMavaSTLMesh& Mesh) {
  std::string error;
  return ReadSTLBytes(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size(), Mesh, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMavaSTLMesh first;
  std::string error;
  if (!ReadSTLBytes(Data, Size, first, error)) {
    FUZZ_CHECK(!error.empty(), "a refusal without a reason");
    return 0;
  }
  FUZZ_CHECK(first.Vertices.size() % 3 == 0 && !first.Vertices.empty(), "a partial triangle");
  FUZZ_CHECK((std::uint64_t)first.NumberOfTriangles() <= Size, "more triangles than bytes");
  TMavaSTLMesh ascii, binary;
  FUZZ_CHECK(Read(WriteAscii(first), ascii), "the ASCII form does not read");
  FUZZ_CHECK(ascii.Skipped == 0 && !ascii.Binary, "the ASCII form lost facets");
  // Comparing memory is stricter than ==: a -0 that came back as 0 would fail here.
  FUZZ_CHECK(ascii.Vertices.size() == first.Vertices.size() &&
                 std::memcmp(ascii.Vertices.data(), first.Vertices.data(),
                             first.Vertices.size() * sizeof(T3DCoordinate)) == 0,
             "the ASCII form reads other points");
  // Singles hold what ASCII numbers up to their range give.
  for (const T3DCoordinate& P : first.Vertices)
    if (std::fabs(P.X) > FLT_MAX || std::fabs(P.Y) > FLT_MAX || std::fabs(P.Z) > FLT_MAX) return 0;
  // No coordinate is beyond FLT_MAX by now, so narrowing to float in WriteBinary is defined. An
  // ASCII 1e39 is a good double but ends the run above.
  FUZZ_CHECK(Read(WriteBinary(first), binary), "the binary form does not read");
  FUZZ_CHECK(binary.Binary && binary.Skipped == 0 && binary.Vertices.size() == first.Vertices.size(),
             "the binary form lost facets");
  for (std::size_t i = 0; i < first.Vertices.size(); ++i) {
    const T3DCoordinate &a = first.Vertices[i], &b = binary.Vertices[i];
    // The first mesh may hold doubles no single can, such as 0.1, so its side is rounded the same
    // way before comparing.
    FUZZ_CHECK((float)a.X == b.X && (float)a.Y == b.Y && (float)a.Z == b.Z, "the binary form reads other points");
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::string binary(80, ' ');
  binary.replace(0, 5, "solid");  // a binary file that starts like text
  const std::uint32_t n = 2;
  binary.append(reinterpret_cast<const char*>(&n), 4);
  const float tri[2][12] = {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0}};
  for (const auto& t : tri) {
    binary.append(reinterpret_cast<const char*>(t), sizeof t);
    // Attribute bytes that are not zero, unlike those WriteBinary puts there.
    binary.append("\x1f\x80", 2);
  }
  // The second seed has one facet spread over lines and one on a single line. The third has a
  // facet with a two-number vertex and a number too large for a double, then a whole one in
  // capitals with signs and an exponent.
  return {binary,
          "solid square\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
          "  endloop\n endfacet\n facet normal 0 0 1 outer loop vertex 1 0 0 vertex 1 1 0 vertex 0 1 0 endloop "
          "endfacet\nendsolid square\n",
          "solid bad\nfacet normal 0 0 1\nouter loop\nvertex 1 2\nvertex 1e400 0 0\nendloop\nendfacet\n"
          "FACET NORMAL 0 0 1 OUTER LOOP VERTEX -1.5E+00 +2 3 VERTEX 4 5 6 VERTEX 7 8 9 ENDLOOP ENDFACET\n"};
}
