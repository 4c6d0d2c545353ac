#pragma once
// The part file ("*.part"): a set of control faces of a hull with everything
// they need (their layers, points, control edges and the control curves that
// run along those edges), so that another model can import them.
//
// TMavaPartFile holds the content as plain, index-based lists. Collect fills
// it from control faces of a surface, Save writes it, Load reads it back and
// checks every count and index; importing it into a hull belongs to the
// import commands. Layer records are the layer's own record and are read
// into layers kept by the part file itself.
//
// Content after the header text ("Orlavo partfile", from older programs
// "Tavren partfile"): the writing model's file version and unit system, then
// layers, points, edges (start, end, crease), faces (points, layer) and
// curves (points), each list preceded by its count. Floats are singles below
// version 147; the container is LZH below version 162 and zlib from it on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaFileBuffer;
class TMavaSubdivisionSurface;
class TMavaSubdivisionLayer;
class TMavaSubdivisionControlFace;

struct TMavaPartPoint {
  T3DCoordinate Coordinate{};
  std::uint8_t VertexType = 0;
  bool Selected = false;
  bool Locked = false;
};

struct TMavaPartEdge {
  std::int32_t Start = 0, End = 0;
  bool Crease = false;
};

struct TMavaPartFace {
  std::vector<std::int32_t> Points;
  std::int32_t Layer = 0;
};

class TMavaPartFile {
public:
  static constexpr const char* Header = "Orlavo partfile";
  static constexpr const char* OldHeader = "Tavren partfile";

  TMavaPartFile();
  ~TMavaPartFile();
  TMavaPartFile(const TMavaPartFile&) = delete;
  TMavaPartFile& operator=(const TMavaPartFile&) = delete;

  void Clear();
  // The content for these faces of one surface: each layer, point, edge and
  // curve once (see the file's description above for which ones).
  void Collect(const std::vector<TMavaSubdivisionControlFace*>& Faces);
  // Appends the content at the buffer's Version (which the caller sets to
  // FileVersion, with SinglePrecision below version 147).
  void Save(TMavaFileBuffer& Destination) const;
  // Reads a decompressed part file from its start. False, with the content
  // cleared, for another kind of file, a version newer than this program's
  // or damage: any count or index the data does not hold, and what a hull
  // cannot hold (an edge from a point to itself, a face of fewer than three
  // or repeated points, a curve of no points).
  bool Load(TMavaFileBuffer& Source);
  // The whole file: container, compression by version, atomic save. False
  // (nothing written) when the file cannot be written; ErrorText says why.
  bool SaveToFile(const std::string& FileName, std::string& ErrorText) const;
  bool LoadFromFile(const std::string& FileName);

  std::int32_t NumberOfLayers() const { return (std::int32_t)Layers.size(); }
  const TMavaSubdivisionLayer* Layer(std::int32_t Index) const { return Layers[(std::size_t)Index]; }

  std::uint16_t FileVersion = 0;
  std::int32_t UnitSystem = 0;
  std::vector<TMavaPartPoint> Points;
  std::vector<TMavaPartEdge> Edges;
  std::vector<TMavaPartFace> Faces;
  std::vector<std::vector<std::int32_t>> Curves;

private:
  // Layers written from: the surface's own (after Collect) or the ones read
  // into LayerOwner (after Load).
  std::vector<const TMavaSubdivisionLayer*> Layers;
  std::unique_ptr<TMavaSubdivisionSurface> LayerOwner;
  std::vector<std::unique_ptr<TMavaSubdivisionLayer>> ReadLayers;
};
