#pragma once
// Critical points: the named points of the ship whose immersion matters to
// stability (openings, the deck and margin lines, tank connections, pipes,
// escape routes, class A bulkheads, watertight closures). The model keeps
// them in one TMavaCriticalPointList, one owner list per kind; each point is
// a model object that draws itself, copies itself to the clipboard and is
// stored in the model file.
//
// Compartments. A point refers to up to two tanks of the model's tank list.
// The tanks sit above the model, so the point sees them as IMavaLinkedTank
// (their shown name); the file stores their indexes in the tank list, and an
// index that names no tank reads as none.
//
// Calculations. The hydrostatics see a point as an opening record
// (hydrostatics/MavaCriticalPointOpenings.h) that lives in the point's
// Attachment, so that it lasts exactly as long as the point.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "model/MavaCriticalPointTypes.h"
#include "model/MavaLinkedTank.h"
#include "model/TavrenBase.h"
#include "model/TavrenStandIns.h"

class IMavaWaveSettings;
class TMavaCriticalPointList;

// Something a calculation keeps with a point while the point lives (owned
// by the point, never copied or stored).
class TMavaPointAttachment {
public:
  virtual ~TMavaPointAttachment() = default;
};

// The clipboard format of a copied point.
inline constexpr const char* CriticalPointClipboardFormat = "CF_CRITICALPOINT";

class TMavaCriticalPoint : public TTavrenBase {
  friend class TTavrenBase;

public:
  ~TMavaCriticalPoint() override;

  std::string Name;
  T3DCoordinate Location;
  bool Symmetric = false;
  bool Enabled = true;
  // Copied by Assign, never stored.
  std::uint8_t PointByte = 0;
  std::uint64_t PointTag = 0;
  bool Protected = false;
  // A length shown in the table of watertight points.
  double PointValue = 0.0;
  std::unique_ptr<TMavaPointAttachment> Attachment;

  TMavaCriticalPointType PointType() const noexcept { return FPointType; }
  // Changes the kind, moving the point to the owner list of its new kind
  // when it is listed.
  void SetPointType(TMavaCriticalPointType Value);
  IMavaLinkedTank* Compartment1() const noexcept { return FCompartment1; }
  IMavaLinkedTank* Compartment2() const noexcept { return FCompartment2; }

  // --- overrides, in slot order
  TColor GetColor() override;
  TTavrenObjectList* GetSelectionList() override;
  TTavrenObjectList* GetOwnerList() override;
  void Assign(const TTavrenBase& Source) override;
  void Clear() override;
  // The point in the current file version under CriticalPointClipboardFormat.
  void CopyToClipboard() override;
  // Tells damage stability, then leaves its lists and is destroyed.
  void Delete() override;
  void Draw(IMavaOpenGLViewport& Viewport) override;
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  // Reads a point copied by CopyToClipboard over this one; a block whose
  // stated size does not match its data, or of a newer version, is ignored.
  void PasteFromClipboard() override;
  void Rotate(double S1, double C1, double S2, double C2, double S3, double C3) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  void Scale(const T3DCoordinate& Factors) override;
  void Move(const T3DCoordinate& Offset) override;

  // --- setters with their invalidations
  void SetLocation(const T3DCoordinate& Value);
  void SetCompartment1(IMavaLinkedTank* Tank);
  void SetCompartment2(IMavaLinkedTank* Tank);
  void SetProtected(bool Value);

  // Compartment2 from Compartment1; Compartment1 from Compartment2 when
  // protected; otherwise nil.
  IMavaLinkedTank* OtherCompartment(const IMavaLinkedTank* Tank) const;
  // Index in its own list plus the points of all lower kinds; -1 when not listed.
  std::int32_t GlobalIndex();
  std::string DisplayName() const;
  // The table cells: 5 when Short, else 9 (see the unit).
  void TableRow(std::vector<std::string>& Cells, bool Short, bool WithDisplayName);
  // Signed distance of the location (moved by the wave when given) to
  // Plane; a symmetric point takes the smaller of it and its mirror image's.
  double ImmersionDistance(const T3DPlane& Plane, const IMavaWaveSettings* Wave) const;
  bool IsImmersed(const T3DPlane& Plane) const { return ImmersionDistance(Plane, nullptr) < 1e-5; }
  // The list the point belongs to (the model's).
  TMavaCriticalPointList* List() const;

  // The record of one point as it follows the buffer's version; kept apart
  // so that the clipboard and the list share it. The tank indexes are
  // resolved in Tanks (nil: no tanks).
  void ReadRecord(TMavaFileBuffer& Source);
  void WriteRecord(TMavaFileBuffer& Destination) const;
  // The kind as a file of version Version stores it.
  static TMavaCriticalPointType TypeForVersion(TMavaCriticalPointType Type, std::uint16_t Version);

protected:
  explicit TMavaCriticalPoint(TTavrenOwner* AOwner);

private:
  friend class TMavaCriticalPointList;
  TMavaCriticalPointType FPointType = CtMarker;
  // In its kind's list (set by the list), so that a change of kind need not
  // search the lists of a point that is not listed (one being read).
  bool FListed = false;
  IMavaLinkedTank* FCompartment1 = nullptr;
  IMavaLinkedTank* FCompartment2 = nullptr;
  void Invalidate(bool MarkModified);
  void DrawAt(IMavaOpenGLViewport& Viewport, const T3DCoordinate& At, const std::string& Label, double Size);
};

// One point of a sorted point table; no operation fills it yet.
struct TMavaCriticalPointData {
  TMavaCriticalPoint* Point = nullptr;
  double Distance = 0.0;
};
struct TMavaCriticalpointDataSorted {
  std::int32_t Count = 0;
  std::vector<TMavaCriticalPointData> Items;
};

class TMavaCriticalPointList : public TTavrenOwner {
public:
  explicit TMavaCriticalPointList(TTavren* AOwner);
  ~TMavaCriticalPointList() override;
  TMavaCriticalPointList(const TMavaCriticalPointList&) = delete;
  TMavaCriticalPointList& operator=(const TMavaCriticalPointList&) = delete;

  static constexpr bool ExactEmptyRecord = true;
  TTavren* Model() noexcept override { return Owner; }
  TTavren* OwnerShip() const noexcept { return Owner; }

  // Destroys every point; clears the drawing.
  void Clear();
  std::int32_t Count() const;
  // The point at a global index (kinds in order); nil beyond the end.
  TMavaCriticalPoint* Point(std::int32_t Index) const;
  TTavrenObjectList& TypeList(TMavaCriticalPointType Type) { return FLists[Type]; }
  // A new point of the kind, listed (owned by the list).
  TMavaCriticalPoint* Add(TMavaCriticalPointType Type);
  // The points of the kinds in Set, in kind order (only the enabled ones
  // with EnabledOnly). The points stay the list's.
  std::vector<TMavaCriticalPoint*> CollectTypes(TMavaCriticalPointTypeSet Set, bool EnabledOnly) const;
  std::vector<TMavaCriticalPoint*> CollectAll(bool EnabledOnly) const { return CollectTypes(0xFFFF, EnabledOnly); }
  // Draw or Extents of every enabled point of the kinds in Set (0: all).
  void DrawAll(IMavaOpenGLViewport& Viewport, TMavaCriticalPointTypeSet Set);
  void ExtentsAll(T3DCoordinate& Min, T3DCoordinate& Max, TMavaCriticalPointTypeSet Set);
  // The model's drawing pass and extents use these names.
  void Draw(IMavaOpenGLViewport& Viewport, TMavaCriticalPointTypeSet Set) { DrawAll(Viewport, Set); }
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max, TMavaCriticalPointTypeSet Set) { ExtentsAll(Min, Max, Set); }
  // The kinds of which at least one point exists.
  TMavaCriticalPointTypeSet PresentTypes() const;
  void RemoveLayerReferences(const void* Layer) { Drawing.RemoveLayerReferences(Layer); }
  // The points sorted at a plane: empty in this list.
  virtual void SortedPointData(const T3DPlane& Plane, TMavaCriticalpointDataSorted& Data) const {
    (void)Plane;
    Data = TMavaCriticalpointDataSorted{};
  }
  // Points that refer to Tank forget it (a tank that goes away).
  void RemoveCompartment(const IMavaLinkedTank* Tank);
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination);

  // The 2D drawing of the critical points.
  StandIn::TMava2DArrangement Drawing;

private:
  TTavren* Owner;
  TTavrenObjectList FLists[CriticalPointTypeCount];
};

// Kinds 0 to 3 always, 6 and 7 when the model has a point of that kind;
// never 4, 5, 8, 9, 10.
TMavaCriticalPointTypeSet DefaultTypeSet(TTavren& Model);
