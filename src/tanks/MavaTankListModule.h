#pragma once
// The model's tank list: the tanks (in file and index order), the external
// tanks, the cross-flooding devices and the anti-heeling pairs, with the
// display flags and the 2-D tank arrangement the model-side base holds.
//
// The list owns every tank; a tank's owner list and selection list are the
// list's, so that a tank's Delete takes it out of both. Other records refer
// to tanks by index: Reindex renews TMavaTank::ListIndex, and the model's
// save calls it before any section is written (so every undo snapshot has
// current indexes too).
//
// Reading files older than weight groups: up to version 27 the section
// carries the groups themselves (appended to the model's groups, their
// densities given to their tanks, ungrouped tanks gathered in one new
// group "Miscellaneous tanks"); versions 30 to 34 carry tank connections,
// which become unprotected tank-connection critical points. Below version
// 56 the model asks for RegroupLegacyTanks after the file is read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FasterList.h"
#include "model/MavaTankListBase.h"
#include "model/TavrenBase.h"

class TMavaTank;
class TMavaTankExternal;
class TMavaCrossfloodingDevice;
class TMavaAntiHeelingTankPair;
class TMavaWeightGroup;
class TMavaPolyMesh;
class TReportLines;
class TTavren;

class TMavaTankList : public TMavaTankListBase {
public:
  explicit TMavaTankList(TTavren* AOwner);
  ~TMavaTankList() override;

  // --- contents (nil out of range)
  void Clear() override;
  std::int32_t TankCount() const override { return FTanks.Count(); }
  TMavaTank* Tank(std::int32_t Index) const;
  IMavaLinkedTank* GetTank(std::int32_t Index) const override;
  std::int32_t IndexOfTank(const IMavaLinkedTank* Tank) const override;
  std::int32_t IndexOf(const TMavaTank* Tank) const;
  // Takes the tank into the list unless it is there already.
  TMavaTank* AddTank(std::unique_ptr<TMavaTank> Tank);
  // The first tank whose name text equals Name, letter case ignored.
  TMavaTank* FindTank(const std::string& Name) const;
  // The tanks' owner list and selection (what TMavaTank reports as its lists).
  TTavrenObjectList& TankObjects() noexcept { return FTanks; }
  TTavrenObjectList& SelectedTanks() noexcept { return FSelected; }
  std::int32_t NumberOfSelectedTanks() const override { return FSelected.Count(); }
  TMavaTank* SelectedTank(std::int32_t Index) const;
  void ClearSelection();

  std::int32_t ExternalTankCount() const { return static_cast<std::int32_t>(FExternal.size()); }
  TMavaTankExternal* GetExternalTank(std::int32_t Index) const;
  TMavaTankExternal* AddExternalTank();
  std::int32_t CrossfloodingDeviceCount() const { return FDevices.Count(); }
  TTavrenObjectList& CrossfloodingDeviceObjects() noexcept { return FDevices; }
  TMavaCrossfloodingDevice* GetCrossfloodingDevice(std::int32_t Index) const;
  TMavaCrossfloodingDevice* AddCrossfloodingDevice();
  std::int32_t AntiHeelingPairCount() const { return static_cast<std::int32_t>(FPairs.size()); }
  TMavaAntiHeelingTankPair* GetAntiHeelingPair(std::int32_t Index) const;
  TMavaAntiHeelingTankPair* AddAntiHeelingPair();
  // A tank that goes: devices and pairs drop it, the selection loses it.
  void ForgetTank(const TMavaTank* Tank);

  // --- the model's calls
  void Reindex() override;
  void RebuildAll(bool Value) override;
  void RegroupLegacyTanks() override;
  void RemoveLayerReferences(const TMavaSubdivisionLayer* Layer) override;
  void TanksExtents(T3DCoordinate& Min, T3DCoordinate& Max) override;
  void CollectedTanksExtents(bool IncludeAll, T3DCoordinate& Min, T3DCoordinate& Max) override;
  void DrawCollectedTanks(bool IncludeAll, IMavaOpenGLViewport& Viewport) override;
  std::vector<std::string> CollectTankNames(bool IncludeAll) override;
  void Draw(IMavaOpenGLViewport& Viewport) override;
  // The visible, used tanks, farthest from Eye first (equal distances keep
  // the list's order): the order Draw draws them in.
  std::vector<TMavaTank*> DrawingOrder(const T3DCoordinate& Eye) const;

  // --- lists of tanks, in list order
  // Non-buoyant tanks that are used (all of them with IncludeUnused).
  std::vector<TMavaTank*> CollectNonBuoyantTanks(bool IncludeUnused) const;
  // Used tanks, the non-buoyant ones only with IncludeNonBuoyant.
  std::vector<TMavaTank*> CollectUsedTanks(bool IncludeNonBuoyant) const;
  // Used tanks of hopper groups with at least one overflow (rebuilt first).
  std::vector<TMavaTank*> CollectHopperTanks() const;

  // --- checks
  // The given tanks (every used tank without a list): when any has a
  // compartment without a closed body, a warning lists their display names
  // and the answer is False.
  bool CheckTanks(const std::vector<TMavaTank*>* Tanks);
  bool CheckNonBuoyantTanks();
  // 0.0005 times the cube root of the hull box's volume when that exceeds
  // 0.001, never below 0.001.
  double GeometryTolerance() const;

  // --- maintenance
  // Deletes every tank of the group, from the last to the first.
  void DeleteTanksOfGroup(const TMavaWeightGroup* Group) override;
  // The used tanks of the group in list order, without the non-buoyant ones
  // unless IncludeNonBuoyant.
  std::vector<TMavaTank*> CollectTanksOfGroup(const TMavaWeightGroup* Group, bool IncludeNonBuoyant) const;
  // By group: the model's groups in order, each group's tanks in their
  // present order (sorted by name with ByName); tanks whose group is not
  // one of the model's follow in their present order. Otherwise the whole
  // list is sorted. Sorting is stable, by upper-cased display name (ByName)
  // or name text.
  virtual void SortTanks(std::vector<TMavaTank*>& Tanks, bool ByGroup, bool ByName);

  // --- reports
  // The table "Displacement losses" of the used non-buoyant tanks (nothing
  // without any).
  void ReportDisplacementLosses(TReportLines& Lines);
  // "<center>", a table of each group's used tanks (in the model's group
  // order) with the depth below the waterline mesh or "Above wl", then
  // "</center>".
  void DistanceBelowWaterlineTable(const TMavaPolyMesh& Waterline, TReportLines& Lines);
  // The table in a report of its own (no title, no pictures).
  virtual void DistanceBelowWaterlineReport(const TMavaPolyMesh& Waterline);
  // "Cross flooding devices" and each device's section below it, shown as
  // "Cross flooding angle and equalisation time"; nothing without devices.
  virtual void CrossfloodingReport();
  // Writes nothing: the booklet's tank-tables chapter calls it and goes on
  // with its own lines.
  void SoundingTablesReport(const std::vector<TMavaTank*>& Tanks, TReportLines& Lines, const std::string& Title);

  // --- the display flags the main window toggles
  // Each does nothing when the value is unchanged; otherwise it stores it,
  // redraws the viewports when there is anything the flag shows (a tank, or
  // for the skeleton a skeleton plane), and marks the model modified.
  // Hiding the tanks also clears the selection, so that no hidden tank
  // stays selected.
  void SetShowTanks(bool Value);
  void SetShowSoundingPipes(bool Value);
  void SetShowTransparent(bool Value);
  void SetShowTankNames(bool Value);
  void SetShowSkeleton(bool Value);

  // --- the section of the model file
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;

private:
  void SetDisplayFlag(int Flag, bool Value, bool Shown);
  void SaveLegacyTankConnections(TMavaFileBuffer& Destination);
  void LoadLegacyTankConnections(TMavaFileBuffer& Source);
  TTavrenObjectList FTanks;
  TTavrenObjectList FSelected;
  std::vector<std::unique_ptr<TMavaTankExternal>> FExternal;
  TTavrenObjectList FDevices;  // owned
  std::vector<std::unique_ptr<TMavaAntiHeelingTankPair>> FPairs;
};

// The model's tank list (nil without a model).
TMavaTankList* TankListOf(const TTavren* Model);

// Tank-reference arrays of other records (the damage cases): the count,
// then each tank's index (-1 for none); Compact uses an unsigned 16-bit
// count and signed 16-bit indexes, else 32-bit ones. The caller makes sure
// that Reindex ran (the model's save does).
void SaveTankRefs(const std::vector<TMavaTank*>& Tanks, TMavaFileBuffer& Destination, bool Compact);
// Reads the same; indexes that name no tank of the model are dropped.
void LoadTankRefs(std::vector<TMavaTank*>& Tanks, TMavaFileBuffer& Source, bool Compact, const TTavren& Model);
// Removes the first occurrence of Tank; Index receives its former place
// (-1 when absent).
bool RemoveFromArray(std::vector<TMavaTank*>& Tanks, const TMavaTank* Tank, std::int32_t& Index);
bool RemoveFromArrayNoIndex(std::vector<TMavaTank*>& Tanks, const TMavaTank* Tank);
