#pragma once
// The TABLES section of a DXF drawing, its nine symbol tables and the layer
// record, as far as the drawing needs them: layers found by name (without
// regard to case, through a hash), new layers, and the default records of a
// new drawing (MavaDXFRecords.h), written per version.
//
// The handles follow the drawing's counter: every table takes two handles
// when initialised and keeps the second; the default records take one each,
// in the order DIMSTYLE, layer "0", the 24 line types, VPORT, APPID, STYLE
// and the three block records.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "exchange/MavaDXFRecords.h"
#include "exchange/MavaDXFSections.h"

class TMavaDXF2000Table;

class TMavaDXF2000Line;
class TMavaDXF2000Polyline;
class TMavaDXF2000Spline;
class TMavaDXF2000Text;
class TMavaPolyMesh;
class TMavaSpline;

class TMavaDXF2000Layer : public TMavaDXF2000Entity {
public:
  std::int32_t LineWeight = 0;  // hundredths of a millimetre
  std::uint8_t Flags = 0;
  std::int32_t Plot = 1;
  std::string Material;
  std::uint16_t PlotStyle = 15;

  ~TMavaDXF2000Layer() override;
  const std::string& Name() const { return FName; }
  // Renames the layer and keeps its table's name index up to date.
  void SetName(std::string_view Name);

  // Puts the entity on this layer (the layer becomes its owner); the entity
  // leaves the layer it was on.
  void AddEntity(TMavaDXF2000Entity* Entity);
  // Called by an entity that goes away.
  void ForgetEntity(TMavaDXF2000Entity* Entity);
  std::int32_t EntityCount();
  TMavaDXF2000Entity* EntityAt(std::int32_t Index);
  // The pen style of a line-type name; 0 until the line-type records come.
  std::int32_t FindLinetypePenStyle(std::string_view LineTypeName);

  // Adding entities. Each new entity is on this layer, at the end of the
  // drawing's ENTITIES section and has its handle; Mirror negates y of
  // every point (the caller's points are never changed).
  TMavaDXF2000Line* AddLine(const T3DCoordinate& P1, const T3DCoordinate& P2, bool Mirror);
  // Null (nothing made) for fewer than two points.
  TMavaDXF2000Polyline* AddPolyline(std::span<const T3DCoordinate> Points, bool Mirror, bool Closed);
  // The cubic spline through the points (mirrored on a copy), with them as
  // its fit points; points closer than 1e-5 to their predecessor are left
  // out. Null (nothing made) when fewer than two remain.
  TMavaDXF2000Spline* AddSpline(std::span<const T3DCoordinate> Points, bool Mirror);
  // The mesh's points in their order, its faces in theirs as face records
  // (faces of more than four points as fans of triangles); an edge is
  // invisible where the mesh shows only crease edges and the edge is not one.
  // Mirror negates y and turns every face round, so that it faces out still.
  TMavaDXF2000Polyline* AddPolyFaceMesh(const TMavaPolyMesh& Mesh, bool Mirror);
  // The curve cut at its knuckles: pieces of two points as lines, longer
  // ones as splines through the curve's points (AddSpline).
  void AddCurve(const TMavaSpline& Curve, bool Mirror);
  // Horizontal 0 left, 1 right, 2 centre; vertical 0 bottom, 1 middle, 2 top.
  TMavaDXF2000Text* AddText(const T3DCoordinate& Position, std::string_view Text, double Height,
                            std::int32_t Horizontal, std::int32_t Vertical);
  // Joins the lines of this layer whose ends lie within the tolerance, which
  // is compared with the squared distance, into polylines (chains of two
  // points stay lines). The joined lines leave the layer and the drawing.
  void JoinSegments(double Tolerance);

  TMavaDXF2000Layer* AsLayer() override { return this; }
  std::int32_t PenStyle() override;
  std::string DXFName() const override { return "LAYER"; }
  std::string SubclassMarker() const override { return "AcDbLayerTableRecord"; }
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Init() override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;

  // Where the layer sits in its table's record list (-1: in none).
  std::int32_t TableIndex = -1;

protected:
  // A layer is never put on another layer.
  bool TakesLayerGroups() const override { return false; }

private:
  void Compact();
  std::int32_t FPenStyleCache = 0;
  bool FPenStyleValid = false;
  std::string FName;
  std::vector<TMavaDXF2000Entity*> FEntityList;
  std::int32_t FForgotten = 0;
};

// The base of the nine symbol tables: a list of records that the table owns.
// Reading makes a record of the kind its group 0 names, whatever the table;
// block records and views are kept as the groups they were read with.
class TMavaDXF2000Table : public TMavaDXF2000Entity {
public:
  std::string EndMarker() const override { return "ENDTAB"; }
  virtual std::int32_t Count() const { return static_cast<std::int32_t>(FRecords.size()); }
  // Null when the index is out of range.
  virtual TMavaDXF2000Entity* Items(std::int32_t Index) const;
  // The records of a new drawing; nothing when the table has records.
  virtual void CreateDefaults() {}

  std::unique_ptr<TMavaDXF2000Entity> CreateChild(std::string_view Name) override;
  void Init() override;
  bool Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;

  // Appends a record the table then owns; layers join the name index.
  TMavaDXF2000Entity* Append(std::unique_ptr<TMavaDXF2000Entity> Record);
  // The first layer of the table whose name matches without regard to case.
  TMavaDXF2000Layer* FindLayer(std::string_view Name) const;
  void LayerRenamed(TMavaDXF2000Layer& Layer, const std::string& OldName);

protected:
  bool TakesLayerGroups() const override { return false; }

private:
  std::vector<std::unique_ptr<TMavaDXF2000Entity>> FRecords;
  // Upper-case layer name to the table indexes of the layers that carry it.
  std::unordered_map<std::string, std::set<std::int32_t>> FLayerIndex;
};

class TMavaDXF2000VPortTable : public TMavaDXF2000Table {
public:
  std::string DXFName() const override { return "VPORT"; }
  void CreateDefaults() override;
};

class TMavaDXF2000LTypeTable : public TMavaDXF2000Table {
public:
  std::string DXFName() const override { return "LTYPE"; }
  void CreateDefaults() override;
  // A line type named Name with its blanks as "_", one element per dash
  // length and the sum of their absolute values as pattern length.
  TMavaDXF2000LType* AddLineType(std::string_view Name, std::string_view Description,
                                 std::initializer_list<double> Dashes);
};

class TMavaDXF2000LayerTable : public TMavaDXF2000Table {
public:
  std::string DXFName() const override { return "LAYER"; }
  void CreateDefaults() override;
};

class TMavaDXF2000StyleTable : public TMavaDXF2000Table {
public:
  std::string DXFName() const override { return "STYLE"; }
  void CreateDefaults() override;
};

class TMavaDXF2000ViewTable : public TMavaDXF2000Table {
public:
  std::string DXFName() const override { return "VIEW"; }
};

class TMavaDXF2000UCSTable : public TMavaDXF2000Table {
public:
  std::string DXFName() const override { return "UCS"; }
};

class TMavaDXF2000AppIDTable : public TMavaDXF2000Table {
public:
  std::string DXFName() const override { return "APPID"; }
  void CreateDefaults() override;
  TMavaDXF2000AppID* AddAppID(std::string_view Name, std::int32_t Flags);
};

class TMavaDXF2000DimStyleTable : public TMavaDXF2000Table {
public:
  std::string DXFName() const override { return "DIMSTYLE"; }
  void CreateDefaults() override;
};

class TMavaDXF2000BlockRecordTable : public TMavaDXF2000Table {
public:
  std::string DXFName() const override { return "BLOCK_RECORD"; }
  // One record for each built-in block of the drawing's BLOCKS section.
  void CreateDefaults() override;
  // A record named after the block, its layout the block; the block learns
  // the record's handle.
  TMavaDXF2000BLOCK_RECORD* AddBlockRecord(TDXFBuiltInBlock& Entry);
};

class TMavaDXF2000TablesSection : public TMavaDXF2000Section {
public:
  // In the order of their handles: APPID, BLOCK_RECORD, LAYER, DIMSTYLE,
  // LTYPE, VPORT, STYLE, UCS, VIEW.
  enum TTableKind : std::uint8_t {
    TkAppID,
    TkBlockRecord,
    TkLayer,
    TkDimStyle,
    TkLType,
    TkVPort,
    TkStyle,
    TkUCS,
    TkView
  };
  static constexpr int TableCount = 9;

  TMavaDXF2000TablesSection();
  TMavaDXF2000Table& Table(TTableKind Kind) { return *FTables[Kind]; }
  TMavaDXF2000Table& LayerTable() { return *FTables[TkLayer]; }
  TMavaDXF2000LTypeTable& LTypeTable() { return static_cast<TMavaDXF2000LTypeTable&>(*FTables[TkLType]); }

  std::string DXFName() const override { return "TABLES"; }
  void Init() override;
  bool Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) override;
  void Transform(const TMavaTransformationMatrix& M) override;
  void CreateDefaults() override;
  // The highest handle held by a table or record (-1 when none); Taken,
  // when given, gains every one of them.
  std::int32_t HighestHandle(std::unordered_set<std::int32_t>* Taken = nullptr) const;

protected:
  void WriteContent(TDXFWriter& Out, TDXFVersion Version) override;

private:
  std::array<std::unique_ptr<TMavaDXF2000Table>, TableCount> FTables;
};
