/*
 * Turns a set of control faces into index lists and back from a compressed file. Collect gathers
 * the faces' layers, points, edges and curves and replaces pointers by positions in those lists.
 * Save and Load walk the same field order, so a change to one needs the same change in the other.
 * The layer list holds bare pointers, to the surface's own layers after Collect or to layers kept
 * here after Load, so a collected surface must outlive its saving.
 */
#include "model/MavaPartFile.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaVersionUnit.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// The fewest bytes one record can take, for CheckCount to weigh a list's count against the data
// before the list is sized. A layer with an empty name needs 4 + 4 + 4 + 3 = 15.
constexpr std::int64_t MinLayerRecord = 15;  // name count, id, colour, three flags
constexpr std::int64_t MinEdgeRecord = 9;    // two indexes, crease
constexpr std::int64_t MinFaceRecord = 8;    // point count, layer
constexpr std::int64_t MinCurveRecord = 4;   // point count

bool SerialLess(const TSerialObject* A, const TSerialObject* B) { return A->Serial < B->Serial; }

// A point's size depends on the buffer's version and precision, so both must be set first. Doubles
// past both gates take 24 + 1 + 1 + 1 = 27 bytes; singles below both take 12 + 4 + 1 = 17.
std::int64_t MinPointRecord(const TMavaFileBuffer& B) {
  return (B.SinglePrecision ? 12 : 24) + (B.Version < Fv299 ? 4 : 1) + 1 + (B.Version >= Fv198 ? 1 : 0);
}

}  // namespace

// LayerOwner is the surface that layers read by Load are created for; it lives as long as the part
// file.
TMavaPartFile::TMavaPartFile() : LayerOwner(TMavaSubdivisionSurface::Create()) {}

// Defined here, where the surface type is complete, as the unique pointers need. ReadLayers is
// declared after LayerOwner and so is destroyed before it.
TMavaPartFile::~TMavaPartFile() = default;

// Empties both layer lists together, since Layers may point into ReadLayers. LayerOwner stays for
// the next Load.
void TMavaPartFile::Clear() {
  FileVersion = 0;
  UnitSystem = 0;
  Points.clear();
  Edges.clear();
  Faces.clear();
  Curves.clear();
  Layers.clear();
  ReadLayers.clear();
}

void TMavaPartFile::Collect(const std::vector<TMavaSubdivisionControlFace*>& SourceFaces) {
  // Version and units are not collected from the faces, so they are carried across Clear.
  const std::uint16_t Version = FileVersion;
  const std::int32_t Units = UnitSystem;
  Clear();
  FileVersion = Version;
  UnitSystem = Units;
  if (SourceFaces.empty()) return;
  // The first face's surface answers the edge and curve lookups below, hence faces of one surface
  // only.
  TMavaSubdivisionSurface& S = *SourceFaces.front()->Owner;

  // Each layer, point and edge once, in a fixed order (layers by their place
  // in the hull, points and edges by creation) so that the same faces
  // always give the same file.
  std::vector<TMavaSubdivisionLayer*> LayerList;
  std::vector<TMavaSubdivisionControlPoint*> PointList;
  std::vector<TMavaSubdivisionControlEdge*> EdgeList;
  {
    std::unordered_set<const void*> Seen;
    for (TMavaSubdivisionControlFace* F : SourceFaces) {
      if (F->Layer && Seen.insert(F->Layer).second) LayerList.push_back(F->Layer);
      const std::int32_t n = F->NumberOfPoints();
      for (std::int32_t i = 0; i < n; ++i) {
        auto* P = static_cast<TMavaSubdivisionControlPoint*>(F->GetPoint(i));
        if (Seen.insert(P).second) PointList.push_back(P);
        // The point before, wrapping at the start: in a face of four points i = 0 gives (0 + 3) %
        // 4 = 3, the closing edge.
        auto* Prev = F->GetPoint((i + n - 1) % n);
        if (auto* E = S.ControlEdgeExists(static_cast<TMavaSubdivisionControlPoint*>(Prev), P))
          if (Seen.insert(E).second) EdgeList.push_back(E);
      }
    }
  }
  std::sort(LayerList.begin(), LayerList.end(), [](const TMavaSubdivisionLayer* A, const TMavaSubdivisionLayer* B) {
    return A->GetLayerIndex() < B->GetLayerIndex();
  });
  std::sort(PointList.begin(), PointList.end(), SerialLess);
  std::sort(EdgeList.begin(), EdgeList.end(), SerialLess);

  // Layers and points are numbered separately, each from 0, in one map keyed by address; an object
  // that was not collected gives -1.
  std::unordered_map<const void*, std::int32_t> Index;
  for (std::size_t i = 0; i < LayerList.size(); ++i) Index[LayerList[i]] = (std::int32_t)i;
  for (std::size_t i = 0; i < PointList.size(); ++i) Index[PointList[i]] = (std::int32_t)i;
  const auto IndexOf = [&Index](const void* P) {
    const auto it = Index.find(P);
    return it == Index.end() ? -1 : it->second;
  };

  Layers.assign(LayerList.begin(), LayerList.end());
  for (TMavaSubdivisionControlPoint* P : PointList)
    Points.push_back({P->GetCoordinate(), static_cast<std::uint8_t>(P->VertexType), P->GetSelected(), P->Locked});
  // Kept for the curve test below, which asks whether a segment's edge is among those stored.
  std::unordered_set<const TMavaSubdivisionEdge*> Written(EdgeList.begin(), EdgeList.end());
  for (TMavaSubdivisionControlEdge* E : EdgeList) Edges.push_back({IndexOf(E->StartPoint), IndexOf(E->EndPoint), E->Crease});
  for (TMavaSubdivisionControlFace* F : SourceFaces) {
    TMavaPartFace Face;
    for (std::int32_t i = 0; i < F->NumberOfPoints(); ++i) Face.Points.push_back(IndexOf(F->GetPoint(i)));
    // A face without a layer is put on the first one of the list.
    Face.Layer = F->Layer ? IndexOf(F->Layer) : 0;
    Faces.push_back(std::move(Face));
  }

  // Curves that run entirely along written edges.
  std::vector<TMavaSubdivisionControlCurve*> CurveList(S.ControlCurves.begin(), S.ControlCurves.end());
  std::sort(CurveList.begin(), CurveList.end(), SerialLess);
  for (TMavaSubdivisionControlCurve* C : CurveList) {
    const std::int32_t n = C->NumberOfControlPoints();
    if (n < 2) continue;
    bool Along = true;
    // One segment off the written edges drops the whole curve: with points a, b, c and only a-b
    // written, nothing of it is stored.
    for (std::int32_t i = 1; i < n && Along; ++i) {
      const TMavaSubdivisionEdge* E = S.EdgeExists(C->GetControlPoint(i - 1), C->GetControlPoint(i));
      Along = E && Written.count(E) > 0;
    }
    if (!Along) continue;
    std::vector<std::int32_t> Curve;
    for (std::int32_t i = 0; i < n; ++i) Curve.push_back(IndexOf(C->GetControlPoint(i)));
    Curves.push_back(std::move(Curve));
  }
}

void TMavaPartFile::Save(TMavaFileBuffer& B) const {
  B.AddString(Header);
  B.AddInteger(FileVersion);
  B.AddInteger(UnitSystem);
  B.AddInteger((std::int32_t)Layers.size());
  for (const TMavaSubdivisionLayer* L : Layers) L->SaveBinary(B);
  B.AddInteger((std::int32_t)Points.size());
  for (const TMavaPartPoint& P : Points) {
    B.AddCoordinate(P.Coordinate);
    if (B.Version >= Fv299)
      B.AddByte(P.VertexType);
    else
      B.AddInteger(P.VertexType);
    B.AddBoolean(P.Selected);
    if (B.Version >= Fv198) B.AddBoolean(P.Locked);
  }
  B.AddInteger((std::int32_t)Edges.size());
  for (const TMavaPartEdge& E : Edges) {
    B.AddInteger(E.Start);
    B.AddInteger(E.End);
    B.AddBoolean(E.Crease);
  }
  B.AddInteger((std::int32_t)Faces.size());
  for (const TMavaPartFace& F : Faces) {
    B.AddInteger((std::int32_t)F.Points.size());
    for (std::int32_t P : F.Points) B.AddInteger(P);
    B.AddInteger(F.Layer);
  }
  B.AddInteger((std::int32_t)Curves.size());
  for (const auto& C : Curves) {
    B.AddInteger((std::int32_t)C.size());
    for (std::int32_t P : C) B.AddInteger(P);
  }
}

bool TMavaPartFile::Load(TMavaFileBuffer& B) {
  Clear();
  // Refusals go through here, so the buffer is marked as failed and no half-read content remains.
  const auto Fail = [&]() {
    if (!B.ReadError) B.FailRead();
    Clear();
    return false;
  };
  std::string Text;
  B.LoadString(Text);
  if (B.ReadError || (Text != Header && Text != OldHeader)) return Fail();
  std::int32_t Version = 0;
  B.LoadInteger(Version);
  B.LoadInteger(UnitSystem);
  if (B.ReadError || Version < 0 || Version > CurrentVersion) return Fail();
  FileVersion = static_cast<std::uint16_t>(Version);
  // Set before the lists are read: coordinates, vertex types and the minimum point size depend on
  // them.
  B.Version = FileVersion;
  B.SinglePrecision = FileVersion < SinglePrecisionBelowVersion;

  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, MinLayerRecord)) return Fail();
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    ReadLayers.push_back(TMavaSubdivisionLayer::Create(LayerOwner.get()));
    ReadLayers.back()->LoadBinary(B);
    Layers.push_back(ReadLayers.back().get());
  }

  B.LoadInteger(n);
  if (!B.CheckCount(n, MinPointRecord(B))) return Fail();
  Points.resize((std::size_t)n);
  for (TMavaPartPoint& P : Points) {
    B.LoadCoordinate(P.Coordinate);
    if (B.Version >= Fv299) {
      B.LoadByte(P.VertexType);
    } else {
      std::int32_t Wide = 0;
      B.LoadInteger(Wide);
      // A wider value would wrap when narrowed, 256 becoming 0, so it is refused.
      if (Wide < 0 || Wide > 255) return Fail();
      P.VertexType = static_cast<std::uint8_t>(Wide);
    }
    B.LoadBoolean(P.Selected);
    if (B.Version >= Fv198) B.LoadBoolean(P.Locked);
  }
  const auto PointIndex = [&](std::int32_t I) { return I >= 0 && I < (std::int32_t)Points.size(); };

  B.LoadInteger(n);
  if (!B.CheckCount(n, MinEdgeRecord)) return Fail();
  Edges.resize((std::size_t)n);
  for (TMavaPartEdge& E : Edges) {
    B.LoadInteger(E.Start);
    B.LoadInteger(E.End);
    B.LoadBoolean(E.Crease);
    // After a read error the values mean nothing, so they are not judged; the check at the end
    // refuses the file.
    if (!B.ReadError && (!PointIndex(E.Start) || !PointIndex(E.End) || E.Start == E.End)) return Fail();
  }

  B.LoadInteger(n);
  if (!B.CheckCount(n, MinFaceRecord)) return Fail();
  Faces.resize((std::size_t)n);
  // A face needs three distinct points, as a hull's face does; the face that
  // last listed each point tells a repeat without a search.
  std::vector<std::int32_t> ListedBy(Points.size(), -1);
  // For face 0 with points 4, 7, 4 the second 4 finds ListedBy[4] == 0 and fails; face 1 may list
  // 4 again, as the mark is still 0, not 1.
  std::int32_t FaceIndex = 0;
  for (TMavaPartFace& F : Faces) {
    std::int32_t Count = 0;
    B.LoadInteger(Count);
    if (!B.CheckCount(Count, 4) || (!B.ReadError && Count < 3)) return Fail();
    F.Points.resize((std::size_t)Count);
    for (std::int32_t& P : F.Points) {
      B.LoadInteger(P);
      if (B.ReadError) break;
      if (!PointIndex(P) || ListedBy[(std::size_t)P] == FaceIndex) return Fail();
      ListedBy[(std::size_t)P] = FaceIndex;
    }
    ++FaceIndex;
    B.LoadInteger(F.Layer);
    // A file with faces must therefore hold at least one layer.
    if (!B.ReadError && (F.Layer < 0 || F.Layer >= (std::int32_t)Layers.size())) return Fail();
  }

  B.LoadInteger(n);
  if (!B.CheckCount(n, MinCurveRecord)) return Fail();
  Curves.resize((std::size_t)n);
  for (auto& C : Curves) {
    std::int32_t Count = 0;
    B.LoadInteger(Count);
    if (!B.CheckCount(Count, 4) || (!B.ReadError && Count == 0)) return Fail();
    C.resize((std::size_t)Count);
    for (std::int32_t& P : C) {
      B.LoadInteger(P);
      if (!B.ReadError && !PointIndex(P)) return Fail();
    }
  }
  // Catches a read error that the loops above passed over.
  if (B.ReadError) return Fail();
  return true;
}

bool TMavaPartFile::SaveToFile(const std::string& FileName, std::string& ErrorText) const {
  TMavaFileBuffer B;
  // Load derives the precision from the version alone, so the buffer must be set the same way
  // before Save.
  B.Version = FileVersion;
  B.SinglePrecision = FileVersion < SinglePrecisionBelowVersion;
  Save(B);
  TMavaFileBufferPreviewData NoPreview;
  const std::uint8_t Mode = FileVersion < ZlibFromVersion ? 1 : 3;
  const bool Ok = B.SaveToFileCompressed(FileName, NoPreview, Mode, nullptr);
  ErrorText = Ok ? std::string() : B.FileError;
  return Ok;
}

bool TMavaPartFile::LoadFromFile(const std::string& FileName) {
  TMavaFileBuffer B;
  TMavaFileBufferPreviewData Preview;
  // Content from an earlier load is dropped even when the container cannot be read.
  if (!B.LoadFromFileWithProgress(FileName, Preview, nullptr)) {
    Clear();
    return false;
  }
  return Load(B);
}
