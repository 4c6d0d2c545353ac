#pragma once
// The records of the DXF symbol tables other than layers: dimension styles,
// registered applications, viewports, text styles, user coordinate systems,
// block records and line types. Each fills its fields with the defaults a
// new drawing writes, takes its groups from a file being read and writes its
// whole entry for R12, R13, R14 (and the rules of later versions) itself:
// records have no layer, so the common entity groups are not theirs, and a
// group 8 in a record puts it on none.
//
// Block records and views read from a file are kept as the groups they were
// read with (TMavaDXF2000KeptRecord), so that a file read and written again
// keeps its block records' layouts and flags as they stood.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "exchange/MavaDXFEntity.h"

class TMavaDXF2000DimStyle : public TMavaDXF2000Entity {
public:
  std::string Name;
  std::string DimPost, DimAPost;            // groups 3, 4
  std::string DimBlk, DimBlk1, DimBlk2;     // groups 5, 6, 7: arrow block names
  std::array<double, 9> Reals40{};          // groups 40 to 48
  std::int32_t Flags = 0;                   // group 70
  std::array<std::int32_t, 8> Ints71{};     // groups 71 to 78
  std::array<double, 8> Reals140{};         // groups 140 to 147
  std::array<std::int32_t, 9> Ints170{};    // groups 170 to 178 (the last three colours)

  std::string DXFName() const override { return "DIMSTYLE"; }
  void Init() override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;

protected:
  bool TakesLayerGroups() const override { return false; }
};

class TMavaDXF2000AppID : public TMavaDXF2000Entity {
public:
  std::string Name;
  std::int32_t Flags = 0;
  // Groups 330 and 360 as read.
  std::string OwnerText, Group360;

  std::string DXFName() const override { return "APPID"; }
  std::string SubclassMarker() const override { return "AcDbRegAppTableRecord"; }
  void Init() override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;

protected:
  bool TakesLayerGroups() const override { return false; }
};

class TMavaDXF2000VPort : public TMavaDXF2000Entity {
public:
  std::string Name;
  T2DCoordinate LowerLeft, UpperRight, ViewCenter, SnapBase, SnapSpacing, GridSpacing;
  T3DCoordinate ViewDirection, ViewTarget;
  double ViewHeight = 0.0, AspectRatio = 0.0, LensLength = 0.0, FrontClip = 0.0, BackClip = 0.0;
  double SnapRotation = 0.0, ViewTwist = 0.0;
  std::int32_t Flags = 0, ViewMode = 0, CircleZoom = 0, FastZoom = 0, UCSIcon = 0;
  std::int32_t SnapOn = 0, GridOn = 0, SnapStyle = 0, SnapIsoPair = 0, RenderMode = 0;
  // Written from R13 on, not read.
  T3DCoordinate UCSOrigin, UCSXAxis, UCSYAxis;

  std::string DXFName() const override { return "VPORT"; }
  std::string SubclassMarker() const override { return "AcDbViewportTableRecord"; }
  void Init() override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;

protected:
  bool TakesLayerGroups() const override { return false; }
};

class TMavaDXF2000Style : public TMavaDXF2000Entity {
public:
  std::string Name, FontFile, BigFontFile;
  double FixedHeight = 0.0;  // 0: not fixed
  double WidthFactor = 1.0, LastHeight = 0.2, ObliqueAngle = 0.0;
  std::int32_t Flags = 0, GenerationFlags = 0;

  std::string DXFName() const override { return "STYLE"; }
  std::string SubclassMarker() const override { return "AcDbTextStyleTableRecord"; }
  void Init() override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;

protected:
  bool TakesLayerGroups() const override { return false; }
};

class TMavaDXF2000UCS : public TMavaDXF2000Entity {
public:
  std::string Name;
  T3DCoordinate Origin, XAxis, YAxis;
  std::int32_t Flags = 0;

  std::string DXFName() const override { return "UCS"; }
  std::string SubclassMarker() const override { return "AcDbUCSTableRecord"; }
  void Init() override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;

protected:
  bool TakesLayerGroups() const override { return false; }
};

class TMavaDXF2000BLOCK_RECORD : public TMavaDXF2000Entity {
public:
  std::string Name;
  // The handle of the block that is the record's layout (-1: none); written
  // as group 340.
  std::int32_t LayoutHandle = -1;

  std::string DXFName() const override { return "BLOCK_RECORD"; }
  std::string SubclassMarker() const override { return "AcDbBlockTableRecord"; }
  void Init() override;
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;

protected:
  bool TakesLayerGroups() const override { return false; }
};

// One element of a line type's pattern.
struct TDXFLineTypeElement {
  double XOffset = 0.0, YOffset = 0.0, Scale = 0.0;
  double Length = 0.0;  // negative: a gap, 0: a dot
  double Rotation = 0.0;
  std::int32_t Type = 0;  // bits: 1 absolute rotation, 2 text, 4 shape
  std::int32_t Shape = 0;
  std::string StyleHandle, Text;
};

class TMavaDXF2000LType : public TMavaDXF2000Entity {
public:
  std::string Name, Description;
  double PatternLength = 0.0;
  std::int32_t Alignment = 65;  // the letter A
  std::int32_t Flags = 0;
  std::vector<TDXFLineTypeElement> Elements;

  std::int32_t ElementCount() const { return static_cast<std::int32_t>(Elements.size()); }
  // n elements: new ones zero, existing ones kept; a negative n gives none.
  void SetElementCount(std::int32_t Count);

  std::string DXFName() const override { return "LTYPE"; }
  std::int32_t PenStyle() override;
  void Init() override;
  // Group 73 (or, without one, the first 49) starts the elements afresh;
  // each 49 adds one, and the groups of an element fill the one added last.
  // Nothing is sized from the count the file announces.
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  void Transform(const TMavaTransformationMatrix& M) override;

protected:
  bool TakesLayerGroups() const override { return false; }

private:
  // A 73 or a 49 was read: the elements are the file's.
  bool FElementsRead = false;
};

// A block record or view read from a file: its groups after the group 0, as
// they stood, written back unchanged.
class TMavaDXF2000KeptRecord : public TMavaDXF2000Entity {
public:
  std::string RecordName;  // group 0
  std::string Name;        // group 2
  std::vector<std::pair<std::int32_t, std::string>> Groups;

  std::string DXFName() const override { return RecordName; }
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
};
