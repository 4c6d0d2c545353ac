#pragma once
// A DXF drawing in memory: what the exports fill with layers and entities and
// save as R12, R13 or R14, what the marker import loads (R12 to 2013) and
// turns into curves, and what the viewports draw over the model.
//
// The drawing owns the six sections and keeps the handle counter from which
// every object of the drawing takes its handle at creation. A new drawing
// (Create, then Clear) has the same handles every time: the sections 135 to
// 152, the default records 153 to 172, and the counter at 173, so that its
// "$HANDSEED" is 174.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "exchange/MavaDXFSections.h"
#include "exchange/MavaDXFTables.h"

class IMavaOpenGLModelViewport;

class TMavaDXF2000Object : public TMavaDXF2000Entity {
public:
  std::unique_ptr<TMavaDXF2000HeaderSection> Header;
  std::unique_ptr<TMavaDXF2000ClassesSection> Classes;
  std::unique_ptr<TMavaDXF2000TablesSection> Tables;
  std::unique_ptr<TMavaDXF2000BlocksSection> Blocks;
  std::unique_ptr<TMavaDXF2000EntitiesSection> Entities;
  std::unique_ptr<TMavaDXF2000ObjectsSection> Objects;
  std::string FileName = "noname";
  std::int32_t HandleCounter = 309;
  bool CollectUnsupported = false;
  TDXFNameList UnsupportedNames;
  std::function<void(TMavaDXF2000Object&)> OnBeforeLoad, OnAfterLoad;

  // A new drawing with its default tables.
  static std::unique_ptr<TMavaDXF2000Object> Create();
  ~TMavaDXF2000Object() override;

  // Init, then the default table records.
  void Clear();
  std::int32_t NextHandle() { return HandleCounter < INT32_MAX ? HandleCounter++ : HandleCounter; }
  TDXFVersion Version() const { return Header->Version; }
  void SetVersion(TDXFVersion Version) { Header->Version = Version; }
  // "$MEASUREMENT" of the files written: metric or imperial, as the
  // project's unit system.
  void SetImperialUnits(bool Imperial) { Header->Measurement = Imperial ? 0 : 1; }

  // A layer for export: a DXF-valid name, the nearest colour index, "solid"
  // as "Continuous", blanks of the line type as "_", the line weight in
  // millimetres stored in hundredths.
  TMavaDXF2000Layer* AddLayer(std::string_view Name, TColor Colour, std::string_view LineType, float LineWeight);
  // A new layer at the end of the LAYER table; an empty name gives it the
  // number of layers as name.
  TMavaDXF2000Layer* CreateLayer(std::string_view Name = {});
  TMavaDXF2000Layer* FindLayer(std::string_view Name) { return Tables->LayerTable().FindLayer(Name); }

  // Reads R12 to 2013. False, after "Error loading DXF on line " and the
  // line in an error box, when the file could not be read to its end (the
  // drawing keeps what was read); false without a message when the file
  // cannot be opened; "File does not exist" for a missing file.
  bool LoadFromFile(const std::string& Name);
  // Reads the bytes of a DXF file; the line where reading stopped in Line.
  bool LoadFromBytes(std::string Bytes, std::int32_t& Line);
  // Writes R12, R13 or R14 (later versions as R14) under the name with the
  // extension ".dxf"; an existing file is kept as ".bak" first. Both files
  // are written atomically. False, after an error box, when either fails.
  bool SaveToFile(const std::string& Name);
  // The save dialog (R14, R13, R12), then SaveToFile in the chosen version;
  // the drawing's version is restored afterwards. False when cancelled or
  // when saving failed.
  bool SaveAs(std::string& Name);
  // The whole file; versions after R14 are written as R14.
  std::string WriteToBytes(TDXFVersion Version);
  void Write(TDXFWriter& Out, TDXFVersion Version) override;
  bool Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) override;

  void ExtractCurves(TDXFCurveList& Curves);
  virtual void ConvertToCurves(TDXFCurveList& Curves, const TDXFKnuckleOptions& Options);
  void Scale(double Factor) { ScaleAxes({Factor, Factor, Factor}); }
  void ScaleAxes(const T3DCoordinate& Factors);
  // The entities over a shaded model, whatever their depth.
  virtual void DrawDrawingGL(IMavaOpenGLModelViewport& Viewport);

  TMavaDXF2000Object* GetDocument() override { return this; }
  TMavaDXF2000Object* AsDocument() override { return this; }
  std::string EndMarker() const override { return "EOF"; }
  void Init() override;
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max, const TMavaTransformationMatrix& M) override;
  void Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) override;
  void DrawGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M) override;
  void Transform(const TMavaTransformationMatrix& M) override;
  using TMavaDXF2000Entity::ConvertToCurves;

private:
  TMavaDXF2000Object() = default;
  // After a read: the counter above every handle the drawing holds and not
  // below the file's "$HANDSEED".
  void RaiseHandleCounter();
};
