#pragma once
// The sections of a DXF drawing: HEADER (drawing variables), CLASSES,
// BLOCKS, ENTITIES and OBJECTS; TABLES is in MavaDXFTables.h. Each is an
// object of the DXF family owned by the drawing. Most of what they write is
// fixed content a CAD reader expects (variables, class declarations, the
// model-space and paper-space blocks, the named-object dictionary); what
// varies is the extents, the next handle, the tables and the entities.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "exchange/MavaDXFEntity.h"

class IMavaOpenGLViewport;

class TMavaDXF2000Section : public TMavaDXF2000Entity {
public:
  std::string EndMarker() const override { return "ENDSEC"; }
  bool Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  virtual void CreateDefaults() {}

protected:
  // A section is never put on a layer: a group 8 in it names none of its own.
  bool TakesLayerGroups() const override { return false; }
  virtual void WriteContent(TDXFWriter&, TDXFVersion) {}
};

class TMavaDXF2000HeaderSection : public TMavaDXF2000Section {
public:
  TDXFVersion Version = VAcad2010;
  // The insertion-units code (6: metres).
  std::uint8_t UnitsCode = 6;
  // "$MEASUREMENT": 1 metric, 0 imperial; follows the project's unit system.
  std::int32_t Measurement = 1;
  T3DCoordinate ExtMin, ExtMax{1.0, 1.0, 1.0};
  T2DCoordinate LimMin, LimMax{1.0, 1.0};
  // The "$HANDSEED" of the file read last (-1: none); the drawing keeps its
  // handle counter above it.
  std::int32_t HandSeedRead = -1;
  // "$INSUNITS" of the file read last (-1: none): the drawing's length
  // unit in the insertion-units numbering (0 unitless, 1 inch, 4 mm, 6 m ...).
  std::int32_t InsUnitsRead = -1;

  std::string DXFName() const override { return "HEADER"; }
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                 std::string_view PreviousValue, bool& Error) override;
  void Init() override;

protected:
  void WriteContent(TDXFWriter& Out, TDXFVersion Version) override;
};

class TMavaDXF2000ClassesSection : public TMavaDXF2000Section {
public:
  std::string DXFName() const override { return "CLASSES"; }

protected:
  void WriteContent(TDXFWriter& Out, TDXFVersion Version) override;
};

class TMavaDXF2000ObjectsSection : public TMavaDXF2000Section {
public:
  std::string DXFName() const override { return "OBJECTS"; }

protected:
  void WriteContent(TDXFWriter& Out, TDXFVersion Version) override;
};

// A block definition read from a file: its name, base point and entities.
class TMavaDXF2000Block : public TMavaDXF2000Entity {
public:
  std::string Name;
  T3DCoordinate BasePoint;
  std::vector<std::unique_ptr<TMavaDXF2000Entity>> Entities;
  // The handle and owner (block record) of the BLOCK group, as read.
  std::int32_t OwnerHandle = -1;
  // True while an insert expands this block: an insert met inside it that
  // names it again (directly or through other blocks) expands nothing.
  bool Expanding = false;

  // The box of the block's entities in block coordinates, inserts nested in
  // it included; taken once and shared by every insert of the block. False
  // when the block holds nothing with points.
  bool BlockBox(T3DCoordinate& Min, T3DCoordinate& Max);

  std::string DXFName() const override { return "BLOCK"; }
  std::string EndMarker() const override { return "ENDBLK"; }
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                 std::string_view PreviousValue, bool& Error) override;
  void Init() override;
  bool Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) override;

private:
  enum class TBoxState { Unknown, Empty, Known };
  TBoxState FBoxState = TBoxState::Unknown;
  T3DCoordinate FBoxMin, FBoxMax;
};

// One of the three blocks every drawing written from R13 on carries.
struct TDXFBuiltInBlock {
  std::string Name;
  std::int32_t Handle = -1;  // the ENDBLK takes Handle + 1
  std::int32_t BlockRecordHandle = -1;
  bool PaperSpace = false;
  TMavaDXF2000Entity* Section = nullptr;
};

// The BLOCK and ENDBLK pair of a built-in block.
void DXFWriteBlock(TDXFWriter& Out, const TDXFBuiltInBlock& Entry, TDXFVersion Version);

class TMavaDXF2000BlocksSection : public TMavaDXF2000Section {
public:
  std::array<TDXFBuiltInBlock, 3> BuiltIn;

  std::string DXFName() const override { return "BLOCKS"; }
  void Init() override;
  bool Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) override;
  std::int32_t BlockCount() const { return static_cast<std::int32_t>(FBlocks.size()); }
  TMavaDXF2000Block* Blocks(std::int32_t Index) const;
  // The block of a name (without regard to case), null when none.
  TMavaDXF2000Block* FindBlock(std::string_view Name) const;

protected:
  void WriteContent(TDXFWriter& Out, TDXFVersion Version) override;

private:
  std::vector<std::unique_ptr<TMavaDXF2000Block>> FBlocks;
  // Upper-case block name to the first block of that name.
  std::unordered_map<std::string, TMavaDXF2000Block*> FBlockIndex;
};

class TMavaDXF2000EntitiesSection : public TMavaDXF2000Section {
public:
  ~TMavaDXF2000EntitiesSection() override;
  std::string DXFName() const override { return "ENTITIES"; }
  std::int32_t Count() const { return static_cast<std::int32_t>(FEntities.size()); }
  TMavaDXF2000Entity* Items(std::int32_t Index) const;
  // Takes the entity into the section's list; its owner stays (its layer).
  void Add(std::unique_ptr<TMavaDXF2000Entity> Entity);
  // Destroys the listed entities in one pass; the others keep their order.
  void Remove(const std::unordered_set<const TMavaDXF2000Entity*>& Gone);

  void Init() override;
  bool Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) override;
  void ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                       const TDXFKnuckleOptions& Options) override;
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max, const TMavaTransformationMatrix& M) override;
  void Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) override;
  void Transform(const TMavaTransformationMatrix& M) override;
  virtual void DrawEntitiesGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M);

protected:
  void WriteContent(TDXFWriter& Out, TDXFVersion Version) override;

private:
  // Whether an entity takes part in drawing, extents and curves: it lies on
  // a layer that is on.
  static bool Visible(TMavaDXF2000Entity& Entity);
  void DestroyEntities();
  std::vector<std::unique_ptr<TMavaDXF2000Entity>> FEntities;
};
