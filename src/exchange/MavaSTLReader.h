#pragma once
// Reading STL files, binary or ASCII, into a list of triangles.
//
// The form is told by the first bytes and the size alone: a file whose size
// is exactly 84 + 50 x the count in bytes 80..83 is binary, whatever its
// header says (many binary files start with "solid"); any other file is
// ASCII, whose text must start with "solid". So a binary file cut short, or
// with a damaged count, is refused rather than read in part.
// A facet that is not three vertices of three finite numbers is left out and
// counted, never read as a point at the origin.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"

struct TMavaSTLMesh {
  std::vector<T3DCoordinate> Vertices;  // three per triangle, in file order
  std::int64_t Skipped = 0;             // malformed facets left out
  bool Binary = false;
  std::int64_t NumberOfTriangles() const { return (std::int64_t)(Vertices.size() / 3); }
};

// Whether bytes of this size starting with Head (at least the first 84
// bytes when the file has them) are read as binary STL.
bool IsBinarySTL(const std::uint8_t* Head, std::size_t HeadSize, std::uint64_t FileSize);

// Reads Size bytes of an STL file. False, with Error set (translated), when
// the bytes are no STL file or hold no triangle.
bool ReadSTLBytes(const std::uint8_t* Data, std::size_t Size, TMavaSTLMesh& Mesh, std::string& Error);
// The same for a file, mapped rather than copied. False also when the file
// cannot be opened ("Unable to open file").
bool ReadSTLFile(const std::string& FileName, TMavaSTLMesh& Mesh, std::string& Error);
