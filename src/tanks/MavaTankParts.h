#pragma once
// The plain objects a tank or the tank list keeps beside the compartments:
// overflows, external tanks, the contour curves of extruded compartments,
// anti-heeling pairs, grain-moment and hopper-volume tables, and the record
// of a sounding device. None of them is a model object; each knows its owner.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class IMavaOpenGLViewport;
class TMavaFileBuffer;
class TMavaPolyMesh;
class TMavaPolyLine;
class TMavaTank;
class TMavaTankCompartment;
class TTavren;
struct TMavaSensorDataRecord;

// Names of tanks and their parts: 8-bit strings before version 447, wide ones
// from it on.
void LoadTankName(TMavaFileBuffer& Source, std::string& Name);
void SaveTankName(TMavaFileBuffer& Destination, const std::string& Name);

// An overflow opening: an outline in plan between a lower and an upper height.
class TMavaTankOverflow {
public:
  explicit TMavaTankOverflow(TMavaTank* AOwner) : Owner(AOwner) { Clear(); }
  virtual ~TMavaTankOverflow() = default;
  TMavaTankOverflow(const TMavaTankOverflow&) = delete;
  TMavaTankOverflow& operator=(const TMavaTankOverflow&) = delete;

  TMavaTank* Owner;
  std::string Name;
  double UpperHeight = 1.0;
  double LowerHeight = 1.0;
  std::vector<T2DCoordinate> Outline;  // closed implicitly

  void Clear();
  void Assign(const TMavaTankOverflow& Source);
  // Name, or "Overflow" and the 1-based place in the tank's overflow list.
  std::string GetName() const;
  // The level clamped into [lower, upper] (and stored so).
  double GetLevel();
  void SetLevel(double Value) { FLevel = Value; }
  // (x, y, level); the origin out of range.
  T3DCoordinate GetPoint(int Index);
  // The outline at the upper and the lower height (and with ShowLevel at the
  // level), the verticals at its points and a labelled marker over its
  // middle. Lighting is as it was when it returns.
  virtual void Draw(IMavaOpenGLViewport& Viewport, bool ShowLevel);
  // Every outline point at the lower and the upper height.
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) const;
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  void Mirror();
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Vector);

private:
  double FLevel = 1.0;  // not stored
};

// A named closed body that the tank list keeps beside the tanks.
class TMavaTankExternal {
public:
  explicit TMavaTankExternal(TTavren* AOwner);
  ~TMavaTankExternal();
  TMavaTankExternal(const TMavaTankExternal&) = delete;
  TMavaTankExternal& operator=(const TMavaTankExternal&) = delete;

  TTavren* Owner;
  std::string Name;
  std::unique_ptr<TMavaPolyMesh> Body;

  void Clear();
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  void Move(const T3DCoordinate& Vector);
};

// One contour of an extruded compartment, in a plane; its points are 2-D
// coordinates within the plane (third coordinate 0).
class TMavaTankExtrusionCurve {
public:
  explicit TMavaTankExtrusionCurve(TMavaTankCompartment* AOwner);
  ~TMavaTankExtrusionCurve();
  TMavaTankExtrusionCurve(const TMavaTankExtrusionCurve&) = delete;
  TMavaTankExtrusionCurve& operator=(const TMavaTankExtrusionCurve&) = delete;

  TMavaTankCompartment* Owner;
  std::string Name;
  T3DPlane Plane{1.0, 0.0, 0.0, 0.0};
  std::unique_ptr<TMavaPolyLine> Curve;

  void Clear();
  void Assign(const TMavaTankExtrusionCurve& Source);
  // The name is an 8-bit string in every version.
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  // In-plane vector added to every point; the plane stays.
  void Move(const T2DCoordinate& Vector);
};

// Two tanks between which ballast is shifted to counter heel. Tanks are
// stored as their places in the tank list; the list resolves them.
class TMavaAntiHeelingTankPair {
public:
  // Resolves a stored index to a tank (nil when out of range).
  using TTankLookup = TMavaTank* (*)(void* Context, std::int32_t Index);

  explicit TMavaAntiHeelingTankPair(void* AOwner) : Owner(AOwner) { Clear(); }
  void* Owner;
  std::string Name;
  TMavaTank* Tank1 = nullptr;
  TMavaTank* Tank2 = nullptr;
  bool Flag1643 = false;

  void Clear();
  void LoadBinary(TMavaFileBuffer& Source, TTankLookup Lookup);
  void SaveBinary(TMavaFileBuffer& Destination) const;
};

struct TMavaGrainMomentData {
  double Key = 0.0;
  T3DCoordinate Point;
  double Moment = 0.0;
};

class TMavaGrainMomentTable {
public:
  explicit TMavaGrainMomentTable(TMavaTank* AOwner = nullptr) : Owner(AOwner) { Clear(); }
  TMavaTank* Owner;
  std::uint8_t Mode = 1;
  std::vector<TMavaGrainMomentData> Rows;
  TMavaGrainMomentData FullRow;

  std::int32_t RowCount() const { return static_cast<std::int32_t>(Rows.size()); }
  void Clear();
  void Assign(const TMavaGrainMomentTable& Source);
  // Before version 510 the full row is a copy of the last row.
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
};

struct TMavaHopperVolumeData {
  double First = 0.0;
  double Second = 0.0;
};

class TMavaHopperVolumeTable {
public:
  explicit TMavaHopperVolumeTable(TMavaTank* AOwner = nullptr) : Owner(AOwner) { Clear(); }
  TMavaTank* Owner;
  std::vector<TMavaHopperVolumeData> Rows;
  TFloatArray Values1, Values2;

  std::int32_t RowCount() const { return static_cast<std::int32_t>(Rows.size()); }
  void Clear();
  void Assign(const TMavaHopperVolumeTable& Source);
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
};

// The stored part of a sounding device: its path (points with knuckle
// flags), its flags, name, kind and optional sensor data. Measuring and
// drawing belong to the sounding-device module.
class TMavaSoundingDevice {
public:
  explicit TMavaSoundingDevice(TMavaTank* AOwner);
  ~TMavaSoundingDevice();
  TMavaSoundingDevice(const TMavaSoundingDevice&) = delete;
  TMavaSoundingDevice& operator=(const TMavaSoundingDevice&) = delete;

  TMavaTank* Owner;
  std::string Name;
  std::uint8_t Kind = 0;
  bool Manual = true;
  double StoredValue = 0.0;
  bool StoredFlag = true;
  bool Active = false;
  bool Highlighted = false;
  std::vector<T3DCoordinate> Points;
  std::vector<bool> Knuckles;
  std::unique_ptr<TMavaSensorDataRecord> SensorData;

  void Clear();
  void Assign(const TMavaSoundingDevice& Source);
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  void Mirror();
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Vector);

  // --- measuring (MavaSoundingDevice.cpp)
  // 20 chords per path point, 2 .. 1000.
  std::int32_t CurveFragments() const;
  double PipeLength() const;
  // An automatic device's path from the tank's lowest point (kind 0: up to
  // its top); a manual one keeps its path.
  void GeneratePath();
  // At most one active device per kind; marks the model modified.
  void SetActive(bool Value);
  void SetManual(bool Value);
  // Removes the device from its tank and destroys it; another one becomes
  // active when this one was.
  void Delete();
  // The planes of normal N through the tank's lowest and highest mesh points.
  void ExtremePlanes(const T3DCoordinate& N, T3DPlane& Low, T3DPlane& High, T3DCoordinate& Lowest) const;
  // The length of the path below and above the liquid plane.
  void SoundingAtLevel(const T3DPlane& Liquid, double& Below, double& Above);
  // SoundingAtLevel for many planes, the path's curve made once.
  void SoundingsAtLevels(const T3DPlanes& Liquids, std::vector<double>& Below, std::vector<double>& Above);
  // The points at which a sounding table is tabulated (interval at least 0.001).
  std::vector<T3DCoordinate> SoundingPoints(const T3DCoordinate& N, double H, bool UseTankTables, bool IncludeEnd);
  // A sensor of one point as a lit sphere with its name; any other path as
  // a line of width 2 (in the selection colour when highlighted), with
  // Editing its numbered points and its name at 0.4 of its length. Line
  // width and lighting are as they were when it returns.
  void Draw(IMavaOpenGLViewport& Viewport, bool Editing);
  // Name and, when the tank has labels, the labels joined by " / ".
  std::string NameWithLabels() const;

private:
  // What an automatic path was generated from: the stamps of the tank's
  // bodies, the kind and the bottom spacing of automatic devices.
  std::vector<std::uint64_t> FPathKey;
  std::vector<std::uint64_t> AutomaticPathKey() const;
  bool AutomaticPathKeyIsKept() const;
  // The parts of that key in order (each compartment's body stamp and sign,
  // the preferred gap above the bottom, the kind), handed to Take until it
  // says no; false then. Without an owner there are none.
  template <class TTake>
  bool EachAutomaticPathKeyPart(TTake&& Take) const;
  // An automatic path made anew when it is empty or its tank's bodies (or
  // the bottom spacing) changed since it was made; with MayBuild the bodies
  // not built yet are built first, without (a paint) a path stays while one
  // is not built.
  void RefreshAutomaticPath(bool MayBuild);
};
