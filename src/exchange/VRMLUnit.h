#pragma once
// A reader of VRML 1.0 ASCII files (".wrl") for the hull import: it keeps the
// Separator, Coordinate3 and IndexedFaceSet nodes and reads every other node
// over, so coordinates are taken as written, without any transformation.
//
// The text is read once, front to back, by offsets into one buffer: nothing
// is copied per line or per block, so a file written on one line costs what
// the same file on many lines costs. Nesting is kept on a stack of its own,
// never on the call stack, so no depth of braces can exhaust it.
//
// A Separator scopes the coordinates as VRML 1.0 says: a face set uses the
// Coordinate3 read most recently before it in its own Separator or in one
// enclosing it; when a Separator ends, the coordinates in force before it
// are in force again. Node and field names are whole words in any case
// ("textureCoordIndex" is not "coordIndex"), and quoted strings are read
// over as one word, whatever braces or "#" they hold.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "surface/MavaSubdivisionTypes.h"

class TVRMLList;
class TVRMLIndexedFaceSet;
class IMavaViewport;

using TIntArray = std::vector<std::int32_t>;

// Base of all nodes; every node, also one inside a separator, has the
// document as its owner.
class TVRMLobject {
public:
  explicit TVRMLobject(TVRMLList* AOwner) : Owner(AOwner) {}
  virtual ~TVRMLobject() = default;
  TVRMLobject(const TVRMLobject&) = delete;
  TVRMLobject& operator=(const TVRMLobject&) = delete;
  virtual void Clear() {}
  virtual void Draw(IMavaViewport& Viewport) { (void)Viewport; }
  TVRMLList* Owner;
};

class TVRMLSeparator : public TVRMLobject {
public:
  using TVRMLobject::TVRMLobject;
  // Children are destroyed one after another, not by recursion: a file
  // can nest separators deeper than the call stack reaches.
  ~TVRMLSeparator() override { Clear(); }
  void Clear() override;
  std::int32_t ChildCount() const { return (std::int32_t)Children.size(); }
  // Nil out of range.
  TVRMLobject* Child(std::int32_t I) const;
  // Appends Node (owned) and binds coordinates as TVRMLList::AddNode does.
  void AddChild(std::unique_ptr<TVRMLobject> Node);
  std::vector<std::unique_ptr<TVRMLobject>> Children;
};

class TVRMLCoordinate3 : public TVRMLobject {
public:
  explicit TVRMLCoordinate3(TVRMLList* AOwner);
  void Clear() override;
  std::int32_t PointCount() const { return (std::int32_t)Points->Points.size(); }
  std::int32_t Capacity() const { return (std::int32_t)Points->Points.capacity(); }
  // Point I; the zero point and an error message out of range.
  T3DCoordinate FGetPoint(std::int32_t I) const;
  void SetCapacity(std::int32_t N);
  void AddPoint(const T3DCoordinate& P) { Points->Points.push_back(P); }
  // Appends F to FaceSets once and makes this node its coordinates.
  void AttachFaceSet(TVRMLIndexedFaceSet* F);
  // Shared with the face sets handed to the hull import.
  std::shared_ptr<TMavaFaceSetCoordinates> Points;
  std::vector<TVRMLIndexedFaceSet*> FaceSets;  // not owned
};

class TVRMLIndexedFaceSet : public TVRMLobject {
public:
  using TVRMLobject::TVRMLobject;
  void Clear() override;
  std::int32_t FaceCount() const { return (std::int32_t)Faces.size(); }
  std::int32_t Capacity() const { return (std::int32_t)Faces.capacity(); }
  // A copy of face I; an empty face and an error message out of range.
  TIntArray FGetFace(std::int32_t I) const;
  void SetCapacity(std::int32_t N);
  // Every face as an open polyline (no closing segment) through the
  // viewport's projection of its points; indexes outside the points are
  // left out. Nothing without coordinates. The import does not use it.
  void Draw(IMavaViewport& Viewport) override;
  std::vector<TIntArray> Faces;              // each of three indexes or more
  TVRMLCoordinate3* Coordinates = nullptr;  // not owned
};

// A VRML 1.0 document.
class TVRMLList {
public:
  TVRMLList() = default;
  TVRMLList(const TVRMLList&) = delete;
  TVRMLList& operator=(const TVRMLList&) = delete;

  void Clear();
  // Reads the file. A file that does not exist leaves the document as it
  // was (false, no message). A file that is no VRML 1.0 file shows "Invalid
  // VRML 1.0 file!" and leaves the document empty (false). Otherwise true:
  // an unclosed node at the end shows "Unexpected end of file!" (the nodes
  // read before it stay), and values that could not be read (a point triple
  // with a word that is no number, a point list whose count of numbers is no
  // multiple of three, an index that is no 32-bit integer) are left out and
  // reported in one message.
  bool LoadFromFile(const std::string& FileName);
  // The same for the text of a file.
  bool LoadFromText(std::string_view Text);

  std::int32_t NodeCount() const { return (std::int32_t)Nodes.size(); }
  TVRMLobject* Node(std::int32_t I) const;
  // Appends Node (owned): a Coordinate3 becomes the current coordinates, a
  // face set is listed and attached to the current coordinates.
  void AddNode(std::unique_ptr<TVRMLobject> Node);
  // Every face set read that has coordinates, in file order (not owned);
  // empty when there is none.
  std::vector<TVRMLIndexedFaceSet*> GetFaceSets() const;
  // The same as the hull import takes them: face sets of one Coordinate3
  // share its points.
  std::vector<TMavaFaceSet> MeshFaceSets() const;

  std::vector<std::unique_ptr<TVRMLobject>> Nodes;
  std::vector<TVRMLIndexedFaceSet*> FaceSets;  // at any depth, not owned
  std::uint8_t Version = 0;                     // 1: the file carried the 2.0 header
  TVRMLCoordinate3* CurrentCoordinates = nullptr;
  // What the last load left out (see LoadFromFile).
  std::int64_t SkippedValues = 0;
  bool UnexpectedEnd = false;

  // Larger files are refused as no VRML file (far beyond any hull).
  static constexpr std::int64_t MaxFileSize = std::int64_t(1) << 30;

private:
  void Bind(TVRMLobject& Node);
  friend class TVRMLSeparator;
};

// The face sets of a VRML 1.0 file, for TMavaSubdivisionSurface::ImportVRML.
std::vector<TMavaFaceSet> ReadVRMLFaceSets(const std::string& FileName);
