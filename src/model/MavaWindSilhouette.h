#pragma once
// Wind silhouettes: the lateral outline of the ship in the centre plane as
// a set of closed polygons (items), from which the wind criteria take the
// windage area, its centre and the heeling lever, and the criterion for
// mobile offshore units its wind forces by height band and shape. The model
// keeps the silhouettes in its list WindSilhouettes (TTavren); a silhouette
// owns its items. What the model file stores is here; the areas, forces,
// the graph and the drawing are calculations
// (hydrostatics/MavaWindSilhouetteAreas.h).
//
// An item's outline is a spline whose points lie in the centre plane
// (x, 0, z), every point a knuckle: the item is the polygon of its points.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "model/TavrenBase.h"

class TMavaSpline;
class TMavaWindSilhouette;

// The fixed colour of items of a kind other than 0 (red 255, green 130, blue 65).
inline constexpr TColor UnitedItemColor = 4293375;

class TMavaWindSilhouetteItem {
public:
  explicit TMavaWindSilhouetteItem(TMavaWindSilhouette* ASilhouette);
  ~TMavaWindSilhouetteItem();
  TMavaWindSilhouetteItem(const TMavaWindSilhouetteItem&) = delete;
  TMavaWindSilhouetteItem& operator=(const TMavaWindSilhouetteItem&) = delete;

  TMavaWindSilhouette* Silhouette;
  std::string Name;
  // 1: the part above the water also counts in the third area sum.
  std::uint8_t ItemMode = 0;
  bool ItemFlag = false;
  std::unique_ptr<TMavaSpline> Outline;
  // 0: an ordinary item; 1 to 4: united with one another first (the union's
  // polygons are kind 2).
  std::int32_t Kind = 0;
  TColor Color = 0;
  // The outline has been brought into counter-clockwise order.
  bool Oriented = false;
  // Shape class of the offshore-unit criterion (ShapeCoefficient).
  std::uint8_t ShapeKind = 2;

  // Defaults; the colour is the preferences' SilhouetteColor.
  void Clear();
  // Copies name, modes, kind, colour, outline points and shape class; the
  // copy is not oriented.
  void Assign(const TMavaWindSilhouetteItem& Source);
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Offset);
  // Color, or UnitedItemColor when Kind is not 0.
  TColor DisplayColor() const;
  // Reverses a clockwise outline (in the x, z plane) once; then Oriented.
  void Orient();
  // The outline's points.
  std::vector<T3DCoordinate> Points() const;
  // Replaces the outline by the polygon Points, every point a knuckle.
  void SetPoints(const std::vector<T3DCoordinate>& Points);
  // The outline's box in the centre plane enlarged by 0.5 % of its diagonal
  // (lower left, lower right, upper right, upper left); false for at most
  // one point or a box at most 0.001 wide or high.
  bool SelectionFrame(T3DCoordinate Corners[4]) const;

  // Smallest record (the oldest form): name count, mode, flag and the
  // spline's smallest record.
  static constexpr std::int64_t MinRecordSize = 4 + 4 + 1 + 1 + 4 + 4;
};

// A horizontal wind area of the offshore-unit criterion.
struct TMavaModuHorizontalWindArea {
  std::string Name;
  double Area = 0.0;
  double X = 0.0;  // longitudinal position
  double Z = 0.0;  // height above the base line
  std::uint8_t ShapeKind = 0;
};
using TMavaModuHorizontalWindAreas = std::vector<TMavaModuHorizontalWindArea>;

// The wind of the offshore-unit criterion: speed in knots, height
// coefficients by height above the water (X height, Y coefficient).
struct TMavaModuWindsettings {
  double WindSpeed = 0.0;
  TMava2DCoordinateArray HeightCoefficients;
  double ModuValue2 = 0.0;
  double ModuValue3 = 0.0;
  void Init() { *this = TMavaModuWindsettings{}; }
  void SetHeightCoefficients(const TMava2DCoordinateArray& Values) { HeightCoefficients = Values; }
};

class TMavaWindSilhouette : public TTavrenBase {
  friend class TTavrenBase;

public:
  ~TMavaWindSilhouette() override;

  std::string Name;
  // Options of the silhouette that the criteria using it give a meaning;
  // Clear leaves SilhouetteKind alone.
  std::uint8_t SilhouetteKind = 0;
  double SilhouetteValue = 0.0;
  bool SilhouetteFlag1 = true;
  bool SilhouetteFlag2 = true;
  TMavaModuHorizontalWindAreas HorizontalAreas;

  std::int32_t ItemCount() const { return static_cast<std::int32_t>(FItems.size()); }
  // Nil out of range.
  TMavaWindSilhouetteItem* GetItem(std::int32_t Index) const;
  // A new item at the end (owned by the silhouette).
  TMavaWindSilhouetteItem* AddItem();
  void DeleteItem(std::int32_t Index);
  std::int32_t IndexInOwner() { return GetIndex(); }

  // --- overrides, in slot order
  TTavrenObjectList* GetOwnerList() override;
  // Everything but SilhouetteFlag1.
  void Assign(const TTavrenBase& Source) override;
  void Clear() override;
  // Tells the loading conditions, the booklet and damage stability that the
  // silhouette goes, then leaves its list and is destroyed.
  void Delete() override;
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  // The items and the horizontal areas (place, and area by length and
  // height).
  void Scale(const T3DCoordinate& Factors) override;
  void Move(const T3DCoordinate& Offset) override;

  // Smallest record: name count, kind, value, item count.
  static constexpr std::int64_t MinRecordSize = 4 + 4 + 4 + 4;

protected:
  explicit TMavaWindSilhouette(TTavrenOwner* AOwner);

private:
  std::vector<std::unique_ptr<TMavaWindSilhouetteItem>> FItems;
};
