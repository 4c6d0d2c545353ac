#pragma once
// TMavaCFDMesh: a structured quadrilateral grid of the wetted hull, the input
// of flow calculations. The refined faces of the hull's hydrostatic layers
// (kept as flat arrays, TMavaCFDHull) are trimmed to a box, cut by a family
// of planes (stations, waterlines, or fans of planes at the bow or the
// stern), and each cut is sampled at equal arc-length fractions; the samples
// become the rows and columns of the grid.
//
// The grid is derived data: made on the first drawing or extents query after
// SetBuild(false), never stored. The model's rebuild after a change of the
// hull leaves it as it is (the user regenerates it by changing a setting).
//
// Counts read from a file are bounded (Columns and Rows 1..MaxDivisions,
// ExtraRows 0..MaxDivisions, the grid at most MaxGridPoints points): a
// damaged file cannot make the drawing allocate gigabytes or divide by zero.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "model/TavrenBase.h"

class TMavaCFDHull;
class TMavaPolyMesh;
class TMavaSubdivisionLayer;

class TMavaCFDMesh : public TTavrenBase {
  friend class TTavrenBase;

public:
  static constexpr std::int32_t MaxDivisions = 10000;
  static constexpr std::int64_t MaxGridPoints = 4000000;
  // Smallest record in a file: empty name, four singles, four integers.
  static constexpr int MinRecordSize = 4 + 4 * 4 + 4 * 4;

  enum TGridType : std::uint8_t { GtBowFan = 0, GtStations = 1, GtSternFan = 2, GtWaterlines = 3 };

  ~TMavaCFDMesh() override;

  // --- overrides, in slot order
  TColor GetColor() override { return Color; }
  TTavrenObjectList* GetOwnerList() override;
  void SetColor(TColor Value) override;
  // Copies the settings (not Layers) and drops the grid.
  void Assign(const TTavrenBase& Source) override;
  void Clear() override;
  void Draw(IMavaOpenGLViewport& Viewport) override;
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;

  // --- own operations
  void SetBuild(bool Value);
  bool GetBuild() const noexcept { return Build; }
  // Generates the grid from the model's hull as it is now.
  void Rebuild();
  // The grid of a hull already trimmed to the limits (Rebuild's last step):
  // the planes of GridType cut it, and the samples become Grid and Mesh.
  void GenerateGrid(TMavaCFDHull& Hull);
  // True when Layers is empty or names as many layers as the hull has.
  bool UsesAllLayers();
  // Forgets a hull layer that is being deleted.
  void RemoveLayer(const TMavaSubdivisionLayer* Layer);
  // The grid's point rows (rows x columns) as the last Rebuild left them:
  // the samples before the faces were made, for inspection and export.
  const std::vector<std::vector<T3DCoordinate>>& Grid() const noexcept { return FGrid; }

  std::string Name;
  double AftLimit = 0.0;
  double ForwardLimit = 1.0;
  double UpperLimit = 1000.0;
  double LowerLimit = -1000.0;
  std::int32_t Columns = 20;
  std::int32_t Rows = 10;
  std::int32_t ExtraRows = 1;
  std::uint8_t GridType = GtStations;
  bool ShowNormals = false;
  bool CloseTop = false;
  TColor Color = 0;
  // The hull layers meshed (not owned); empty: every hydrostatic layer.
  TFasterList<TMavaSubdivisionLayer> Layers;
  // The generated grid (owned).
  std::unique_ptr<TMavaPolyMesh> Mesh;

protected:
  explicit TMavaCFDMesh(TTavrenOwner* AOwner);

private:
  bool Build = false;
  std::vector<std::vector<T3DCoordinate>> FGrid;
};
