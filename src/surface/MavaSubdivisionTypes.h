#pragma once
// What the hull's elements, its file record and its exchange share: the
// element classes by name, the kind of a hull point as the model file stores
// it, the face-size limit of the file, the save error and the face sets an
// exchange file hands over.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaFileBuffer;
class TMavaSpline;
class TMavaSubdivisionSurface;
class TMavaSubdivisionFace;
class TMavaSubdivisionControlFace;
class TMavaSubdivisionEdge;
class TMavaSubdivisionControlEdge;
class TMavaSubdivisionControlCurve;
class TMavaSubdivisionLayer;
class TMavaHullSectionArrays;
class TMavaHullFlatFaces;
class TMavasubdivisionPoint;
class TMavaSubdivisionControlPoint;

// Rows of control points made from a grid of coordinates (ImportGrid).
using TMavaSubdivisionGrid = std::vector<std::vector<TMavaSubdivisionControlPoint*>>;

// The points of one coordinate node of an exchange file; face sets that
// share a node share this object.
struct TMavaFaceSetCoordinates {
  std::vector<T3DCoordinate> Points;
};
// One indexed face set of an exchange file (as the VRML 1.0 reader hands it
// over): its coordinate node and its faces as indices into it, unchecked.
struct TMavaFaceSet {
  std::shared_ptr<const TMavaFaceSetCoordinates> Coordinates;
  std::vector<std::vector<std::int32_t>> Faces;
};
// Reads the face sets of a file, in file order; empty when there are none
// (the reader reports unreadable files itself).
using TMavaFaceSetReader = std::function<std::vector<TMavaFaceSet>(const std::string& FileName)>;

// The kind of a hull point; one byte, stored in the model file.
enum TMavaVertexType : std::uint8_t { SvRegular = 0, SvCrease = 1, SvDart = 2, SvCorner = 3 };

// Control faces may not grow beyond this many points: the model file stores a
// face's point count in one byte.
constexpr int MaxControlFacePoints = 255;

// Thrown by SaveBinary when the hull cannot be stored in the buffer's file
// version (a face of more than 255 points from 2.99 on). Nothing of the
// section has been written then; the saving code reports the (translated)
// message and keeps the old file.
class EMavaSaveError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
