/*
 * Keeps the smaller parts of a tank and of the tank list, and carries them to and from the model
 * file. Loading starts with Clear, so a field that an older file lacks keeps its default. Both
 * directions branch on the buffer's Version and must agree on the order of fields, or the reads
 * after a mismatch go astray. Counts of points and rows pass CheckCount before a vector is sized
 * by them. Anti-heeling pairs hold tank pointers in memory but list indexes in the file, so the
 * list must be numbered before a save and filled before a load.
 */
#include "tanks/MavaTankParts.h"

#include <algorithm>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolyline.h"
#include "model/MavaSensorUnit.h"
#include "platform/Translate.h"
#include "tanks/MavaTanklist.h"

// Must switch at the same version as SaveTankName; otherwise a name would be read with the wrong
// character width and the fields behind it would be misplaced.
void LoadTankName(TMavaFileBuffer& Source, std::string& Name) {
  if (Source.Version >= Fv447)
    Source.LoadWideString(Name);
  else
    Source.LoadString(Name);
}

void SaveTankName(TMavaFileBuffer& Destination, const std::string& Name) {
  if (Destination.Version >= Fv447)
    Destination.AddWideString(Name);
  else
    Destination.AddString(Name);
}

namespace {
// The fewest bytes a float of the buffer takes, for bounding counts.
constexpr std::int64_t kMinFloatSize = 4;
}  // namespace

// --- overflow ----------------------------------------------------------------

void TMavaTankOverflow::Clear() {
  Name.clear();
  UpperHeight = 1.0;
  LowerHeight = 1.0;
  FLevel = 1.0;
  Outline.clear();
}

// Owner stays as it is, so a copy can belong to another tank. The level is copied too, although
// the file does not carry it.
void TMavaTankOverflow::Assign(const TMavaTankOverflow& Source) {
  Name = Source.Name;
  UpperHeight = Source.UpperHeight;
  LowerHeight = Source.LowerHeight;
  FLevel = Source.FLevel;
  Outline = Source.Outline;
}

std::string TMavaTankOverflow::GetName() const {
  if (!Name.empty()) return Name;
  int place = 0;
  // Without an owner the place stays 0, which gives "Overflow 1".
  if (Owner) place = Owner->IndexOfOverflow(this);
  return Translate("Overflow") + " " + std::to_string(place + 1);
}

// The clamped value replaces the level, so a later widening of the range does not bring the old
// one back: with heights 2 to 5 a level of 7 becomes 5, and stays 5 when UpperHeight is then
// raised to 9.
double TMavaTankOverflow::GetLevel() {
  if (FLevel > UpperHeight)
    FLevel = UpperHeight;
  else if (FLevel < LowerHeight)
    FLevel = LowerHeight;
  return FLevel;
}

// Not const, because GetLevel may store a clamped level on the way.
T3DCoordinate TMavaTankOverflow::GetPoint(int Index) {
  if (Index < 0 || Index >= static_cast<int>(Outline.size())) return {};
  return {Outline[Index].X, Outline[Index].Y, GetLevel()};
}

// Only widens the box passed in, so the caller must give Min and Max starting values; an empty
// outline leaves both untouched.
void TMavaTankOverflow::Extents(T3DCoordinate& Min, T3DCoordinate& Max) const {
  for (const T2DCoordinate& p : Outline)
    for (double z : {LowerHeight, UpperHeight}) {
      Min.X = std::min(Min.X, p.X), Max.X = std::max(Max.X, p.X);
      Min.Y = std::min(Min.Y, p.Y), Max.Y = std::max(Max.Y, p.Y);
      Min.Z = std::min(Min.Z, z), Max.Z = std::max(Max.Z, z);
    }
}

void TMavaTankOverflow::LoadBinary(TMavaFileBuffer& Source) {
  Clear();
  LoadTankName(Source, Name);
  Source.LoadDouble(LowerHeight);
  Source.LoadDouble(UpperHeight);
  std::int32_t n = 0;
  Source.LoadInteger(n);
  // Each point takes two 8-byte doubles, hence 16. When the count is refused the outline stays
  // empty, while the name and heights already read are kept.
  if (!Source.CheckCount(n, 16)) return;
  Outline.resize(n);
  for (T2DCoordinate& p : Outline) {
    Source.LoadDouble(p.X);
    Source.LoadDouble(p.Y);
  }
}

void TMavaTankOverflow::SaveBinary(TMavaFileBuffer& Destination) const {
  SaveTankName(Destination, Name);
  // The lower height goes first, as LoadBinary expects, although the class declares the upper one
  // first.
  Destination.AddDouble(LowerHeight);
  Destination.AddDouble(UpperHeight);
  Destination.AddInteger(static_cast<std::int32_t>(Outline.size()));
  for (const T2DCoordinate& p : Outline) {
    Destination.AddDouble(p.X);
    Destination.AddDouble(p.Y);
  }
}

void TMavaTankOverflow::Mirror() {
  // The points keep their order, so the outline runs round the other way afterwards.
  for (T2DCoordinate& p : Outline) p.Y = -p.Y;
}

void TMavaTankOverflow::Scale(const T3DCoordinate& Factors) {
  for (T2DCoordinate& p : Outline) p.X *= Factors.X, p.Y *= Factors.Y;
  UpperHeight *= Factors.Z;
  LowerHeight *= Factors.Z;
}

// FLevel is not shifted; the next GetLevel pulls it into the new range. Heights 1 to 2 moved up by
// 3 become 4 to 5, and a level of 1 then reads as 4.
void TMavaTankOverflow::Move(const T3DCoordinate& Vector) {
  for (T2DCoordinate& p : Outline) p.X += Vector.X, p.Y += Vector.Y;
  UpperHeight += Vector.Z;
  LowerHeight += Vector.Z;
}

// --- external tank -------------------------------------------------------------

TMavaTankExternal::TMavaTankExternal(TTavren* AOwner) : Owner(AOwner), Body(TMavaPolyMesh::Create()) { Clear(); }

// Defined here because the unique_ptr needs the complete TMavaPolyMesh to destroy it, and the
// header only declares that class.
TMavaTankExternal::~TMavaTankExternal() = default;

void TMavaTankExternal::Clear() {
  Name.clear();
  // The mesh is emptied, not released: Body is created once in the constructor and the other
  // methods use it without a test for nil.
  Body->Clear();
}

void TMavaTankExternal::LoadBinary(TMavaFileBuffer& Source) {
  Clear();
  LoadTankName(Source, Name);
  Body->LoadBinary(Source);
}

void TMavaTankExternal::SaveBinary(TMavaFileBuffer& Destination) const {
  SaveTankName(Destination, Name);
  Body->SaveBinary(Destination);
}

void TMavaTankExternal::Move(const T3DCoordinate& Vector) {
  for (TMavaPolyMeshPoint* p : Body->Points) {
    const T3DCoordinate c = p->Coordinate;
    p->SetCoordinate({c.X + Vector.X, c.Y + Vector.Y, c.Z + Vector.Z});
  }
}

// --- extrusion curve -------------------------------------------------------------

TMavaTankExtrusionCurve::TMavaTankExtrusionCurve(TMavaTankCompartment* AOwner)
    : Owner(AOwner), Curve(TMavaPolyLine::Create()) {
  Clear();
}

// Needs the complete TMavaPolyLine, which the header only declares.
TMavaTankExtrusionCurve::~TMavaTankExtrusionCurve() = default;

void TMavaTankExtrusionCurve::Clear() {
  Name.clear();
  // The default plane is x = 0, with its normal along the X axis.
  Plane = {1.0, 0.0, 0.0, 0.0};
  Curve->Clear();
}

void TMavaTankExtrusionCurve::Assign(const TMavaTankExtrusionCurve& Source) {
  Name = Source.Name;
  Plane = Source.Plane;
  // Copies the contents into this object's own polyline, so the two curves do not share points.
  Curve->Assign(*Source.Curve);
}

void TMavaTankExtrusionCurve::LoadBinary(TMavaFileBuffer& Source) {
  Clear();
  Source.LoadString(Name);
  Source.LoadDouble(Plane.A);
  Source.LoadDouble(Plane.B);
  Source.LoadDouble(Plane.C);
  Source.LoadDouble(Plane.D);
  Curve->LoadBinary(Source);
}

void TMavaTankExtrusionCurve::SaveBinary(TMavaFileBuffer& Destination) const {
  Destination.AddString(Name);
  Destination.AddDouble(Plane.A);
  Destination.AddDouble(Plane.B);
  Destination.AddDouble(Plane.C);
  Destination.AddDouble(Plane.D);
  Curve->SaveBinary(Destination);
}

void TMavaTankExtrusionCurve::Move(const T2DCoordinate& Vector) {
  for (std::int32_t i = 0; i < Curve->GetNumberOfPoints(); ++i) {
    const T3DCoordinate p = Curve->GetPoint(i);
    Curve->FSetPoint(i, {p.X + Vector.X, p.Y + Vector.Y, p.Z});
  }
}

// --- anti-heeling pair -------------------------------------------------------------

void TMavaAntiHeelingTankPair::Clear() {
  Name.clear();
  Tank1 = nullptr;
  Tank2 = nullptr;
  Flag1643 = false;
}

// Owner is handed to Lookup as its context. Without a Lookup both tanks stay nil, but the indexes
// are still read so that the flag behind them is found in its place.
void TMavaAntiHeelingTankPair::LoadBinary(TMavaFileBuffer& Source, TTankLookup Lookup) {
  Clear();
  Source.LoadString(Name);
  std::int32_t i1 = -1, i2 = -1;
  Source.LoadInteger(i1);
  Source.LoadInteger(i2);
  if (Lookup) {
    if (i1 != -1) Tank1 = Lookup(Owner, i1);
    if (i2 != -1) Tank2 = Lookup(Owner, i2);
  }
  if (Source.Version >= Fv1643) Source.LoadBoolean(Flag1643);
}

void TMavaAntiHeelingTankPair::SaveBinary(TMavaFileBuffer& Destination) const {
  Destination.AddString(Name);
  // ListIndex must be current here, since a stale number would name another tank after loading; -1
  // stands for no tank.
  Destination.AddInteger(Tank1 ? Tank1->ListIndex : -1);
  Destination.AddInteger(Tank2 ? Tank2->ListIndex : -1);
  if (Destination.Version >= Fv1643) Destination.AddBoolean(Flag1643);
}

// --- grain-moment table -------------------------------------------------------------

void TMavaGrainMomentTable::Clear() {
  Rows.clear();
  Mode = 1;
  FullRow = {};
}

// Takes over Owner as well, unlike the Assign of the hopper-volume table.
void TMavaGrainMomentTable::Assign(const TMavaGrainMomentTable& Source) {
  Clear();
  Owner = Source.Owner;
  Mode = Source.Mode;
  Rows = Source.Rows;
  FullRow = Source.FullRow;
}

namespace {
// Must read the fields in the order SaveGrainRow writes them; the same layout serves the rows and
// the full row.
void LoadGrainRow(TMavaFileBuffer& Source, TMavaGrainMomentData& Row) {
  Source.LoadFloat(Row.Key);
  Source.LoadCoordinate(Row.Point);
  Source.LoadFloat(Row.Moment);
}
void SaveGrainRow(TMavaFileBuffer& Destination, const TMavaGrainMomentData& Row) {
  Destination.AddFloat(Row.Key);
  Destination.AddCoordinate(Row.Point);
  Destination.AddFloat(Row.Moment);
}
}  // namespace

void TMavaGrainMomentTable::LoadBinary(TMavaFileBuffer& Source) {
  Clear();
  Source.LoadByte(Mode);
  std::int32_t n = 0;
  Source.LoadInteger(n);
  // A row is five floats: the key, three coordinates and the moment. At 4 bytes or more each, 3
  // rows need at least 60 bytes.
  if (!Source.CheckCount(n, 5 * kMinFloatSize)) return;
  Rows.resize(n);
  for (TMavaGrainMomentData& r : Rows) LoadGrainRow(Source, r);
  // An older file without rows leaves the full row at the zeros Clear gave it.
  if (Source.Version >= Fv510)
    LoadGrainRow(Source, FullRow);
  else if (!Rows.empty())
    FullRow = Rows.back();
}

void TMavaGrainMomentTable::SaveBinary(TMavaFileBuffer& Destination) const {
  Destination.AddByte(Mode);
  Destination.AddInteger(RowCount());
  for (const TMavaGrainMomentData& r : Rows) SaveGrainRow(Destination, r);
  if (Destination.Version >= Fv510) SaveGrainRow(Destination, FullRow);
}

// --- hopper-volume table -------------------------------------------------------------

void TMavaHopperVolumeTable::Clear() {
  Rows.clear();
  Values1.clear();
  Values2.clear();
}

void TMavaHopperVolumeTable::Assign(const TMavaHopperVolumeTable& Source) {
  Rows = Source.Rows;
  Values1 = Source.Values1;
  Values2 = Source.Values2;
}

void TMavaHopperVolumeTable::LoadBinary(TMavaFileBuffer& Source) {
  Clear();
  std::int32_t n = 0;
  Source.LoadInteger(n);
  if (!Source.CheckCount(n, 2 * kMinFloatSize)) return;
  Rows.resize(n);
  for (TMavaHopperVolumeData& r : Rows) {
    Source.LoadFloat(r.First);
    Source.LoadFloat(r.Second);
  }
  if (Source.Version >= Fv626) {
    std::int32_t c = 0;
    Source.LoadFloatArray(c, Values1);
    // Makes the array's size equal to the count read, a negative count being taken as zero.
    Values1.resize(std::max(0, c));
    Source.LoadFloatArray(c, Values2);
    Values2.resize(std::max(0, c));
  }
}

void TMavaHopperVolumeTable::SaveBinary(TMavaFileBuffer& Destination) const {
  Destination.AddInteger(RowCount());
  for (const TMavaHopperVolumeData& r : Rows) {
    Destination.AddFloat(r.First);
    Destination.AddFloat(r.Second);
  }
  if (Destination.Version >= Fv626) {
    // Both arrays are written with the common count; the shorter one pads with zeros.
    const std::int32_t n = static_cast<std::int32_t>(std::max(Values1.size(), Values2.size()));
    // Copies are padded because the table itself must not change in a save. With 3 and 5 values
    // both arrays go out with 5, the first ending in two zeros.
    TFloatArray a = Values1, b = Values2;
    a.resize(n);
    b.resize(n);
    Destination.AddFloatArray(n, a);
    Destination.AddFloatArray(n, b);
  }
}

// --- sounding device record -------------------------------------------------------------

TMavaSoundingDevice::TMavaSoundingDevice(TMavaTank* AOwner) : Owner(AOwner) { Clear(); }

// Needs the complete TMavaSensorDataRecord, which the header only declares.
TMavaSoundingDevice::~TMavaSoundingDevice() = default;

void TMavaSoundingDevice::Clear() {
  Name = Translate("Sounding device");
  Kind = 0;
  Manual = true;
  StoredValue = 0.0;
  StoredFlag = true;
  Active = false;
  Highlighted = false;
  Points.clear();
  Knuckles.clear();
  // An empty key goes with the emptied path: nothing has been generated yet.
  FPathKey.clear();
  SensorData.reset();
}

// Owner is kept, and Active and Highlighted stay false from Clear, so a copy does not become a
// second active device of its kind by itself.
void TMavaSoundingDevice::Assign(const TMavaSoundingDevice& Source) {
  Clear();
  Name = Source.Name;
  Manual = Source.Manual;
  StoredValue = Source.StoredValue;
  StoredFlag = Source.StoredFlag;
  Points = Source.Points;
  Knuckles = Source.Knuckles;
  Kind = Source.Kind;
  // The sensor record is duplicated, as each device owns its own.
  if (Source.SensorData) SensorData = std::make_unique<TMavaSensorDataRecord>(*Source.SensorData);
}

void TMavaSoundingDevice::LoadBinary(TMavaFileBuffer& Source) {
  Clear();
  std::int32_t n = 0;
  Source.LoadInteger(n);
  // A refused count becomes zero and reading goes on with the fields behind the points.
  if (!Source.CheckCount(n, 3 * kMinFloatSize)) n = 0;
  Points.resize(n);
  // Files before version 310 hold no knuckle flags, so every point starts as a knuckle; newer
  // files overwrite this below.
  Knuckles.assign(n, true);
  if (Source.Version < Fv310) {
    for (T3DCoordinate& p : Points) Source.LoadCoordinate(p);
    // Such files do not store the flag either: a device with a path counts as manual, one without
    // as automatic.
    Manual = n > 0;
    Active = true;
  } else {
    for (std::int32_t i = 0; i < n; ++i) {
      Source.LoadCoordinate(Points[i]);
      // Read through a plain bool, because an element of vector<bool> cannot be passed as a bool
      // reference.
      bool k = false;
      Source.LoadBoolean(k);
      Knuckles[i] = k;
    }
    std::int32_t manual = 0;
    Source.LoadInteger(manual);
    // Only the lowest byte of the integer decides: 1 and 257 give true, 256 gives false.
    Manual = (manual & 0xFF) != 0;
    Source.LoadFloat(StoredValue);
    Source.LoadBoolean(StoredFlag);
    if (Source.Version < Fv443) {
      // Name and kind are not in these files and keep the defaults from Clear, kind 0 among them.
      Active = true;
    } else {
      LoadTankName(Source, Name);
      Source.LoadBoolean(Active);
      std::int32_t kind = 0;
      Source.LoadInteger(kind);
      // Files before kind 2 existed store such a device as kind 1 (see the
      // writer), so an older file cannot hold one: reading it as kind 1 keeps
      // one active device per kind the same after a save and a new read.
      Kind = static_cast<std::uint8_t>(std::clamp(kind, 0, Source.Version < Fv1616 ? 1 : 2));
      if (Source.Version >= Fv601) {
        bool hasSensor = false;
        Source.LoadBoolean(hasSensor);
        if (hasSensor) {
          SensorData = std::make_unique<TMavaSensorDataRecord>();
          SensorData->LoadBinary(Source, Source.Version);
        }
      }
    }
  }
  // Pipes and kind-2 sensors run upwards.
  if (Points.size() >= 2 && (Kind == 0 || Kind == 2) && Points.back().Z < Points.front().Z) {
    // Only the Z of the two ends is compared: a path from 12 down to 0 is turned round, a level
    // one stays.
    std::reverse(Points.begin(), Points.end());
    // The flags turn with the points, since both are matched by index.
    std::reverse(Knuckles.begin(), Knuckles.end());
  }
}

void TMavaSoundingDevice::SaveBinary(TMavaFileBuffer& Destination) const {
  Destination.AddInteger(static_cast<std::int32_t>(Points.size()));
  if (Destination.Version < Fv310) {
    for (const T3DCoordinate& p : Points) Destination.AddCoordinate(p);
    return;
  }
  for (std::size_t i = 0; i < Points.size(); ++i) {
    Destination.AddCoordinate(Points[i]);
    // A point without a flag is written as a knuckle, the same default the reader uses for old
    // files.
    Destination.AddBoolean(i < Knuckles.size() ? static_cast<bool>(Knuckles[i]) : true);
  }
  Destination.AddInteger(Manual ? 1 : 0);
  Destination.AddFloat(StoredValue);
  Destination.AddBoolean(StoredFlag);
  if (Destination.Version < Fv443) return;
  SaveTankName(Destination, Name);
  Destination.AddBoolean(Active);
  Destination.AddInteger(Kind == 2 && Destination.Version < Fv1616 ? 1 : Kind);
  if (Destination.Version >= Fv601) {
    // The presence flag is written even without sensor data, because the reader expects it from
    // version 601 on.
    Destination.AddBoolean(SensorData != nullptr);
    if (SensorData) SensorData->SaveBinary(Destination, Destination.Version);
  }
}

void TMavaSoundingDevice::Mirror() {
  for (T3DCoordinate& p : Points) p.Y = -p.Y;
}

void TMavaSoundingDevice::Scale(const T3DCoordinate& Factors) {
  for (T3DCoordinate& p : Points) p = {p.X * Factors.X, p.Y * Factors.Y, p.Z * Factors.Z};
}

void TMavaSoundingDevice::Move(const T3DCoordinate& Vector) {
  for (T3DCoordinate& p : Points) p = {p.X + Vector.X, p.Y + Vector.Y, p.Z + Vector.Z};
}
