#pragma once
// What the wind criteria take from a wind silhouette: the windage areas
// below and above a water plane with their centres and the heeling lever,
// the wind forces of the criterion for mobile offshore units by height band
// and shape, the silhouette's graph and its drawing in a 2D arrangement
// view.
//
// Items of kinds 1 to 4 may overlap one another and the other items; they
// are united (less the other items) before their area counts, so that no
// area counts twice, in the areas and in the offshore-unit forces alike.
// The union goes through the Clipper library on integer coordinates; the
// scale is a power of two chosen from the silhouette's size so that the
// coordinates keep about 15 digits (1e5 per unit at least), which keeps the
// united areas exact to rounding.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

class QPainter;
class TMetafile;
class TMavaGraph;
class TReportLines;
class TMavaWindSilhouette;
class TMavaWindSilhouetteItem;
struct TMavaModuWindsettings;

// Fourteen values: the parts below the water plane, above it, the lever,
// the above-water parts of items with ItemMode 1, and the total force.
struct TMavaWindAreaData {
  double LowerArea = 0.0;
  T3DCoordinate LowerCentroid;
  double UpperArea = 0.0;
  T3DCoordinate UpperCentroid;
  double WindLever = 0.0;
  double ThirdArea = 0.0;
  T3DCoordinate ThirdCentroid;
  double TotalForce = 0.0;
};

// Shape coefficient of a shape class; 1e10 for a class outside the table.
double ShapeCoefficient(std::uint8_t Kind);
double KnotsToMetersPerSecond(double Knots);
// 0.611 V^2 Ch Cs A / 9.81 / 1000 (tonnes) with V in m/s.
double WindForce(double Speed, double HeightCoefficient, double ShapeCoefficient, double Area);
// The coefficient at height H (the table sorted by height first): 0 without
// entries, the first below the first height, the last above the last, else
// that of the first entry whose height exceeds H.
double HeightCoefficientAt(const TMavaModuWindsettings& Settings, double H);

// Appends the item's name, escaped for HTML, to the report lines.
void AddName(const TMavaWindSilhouetteItem& Item, TReportLines& Lines);

// Area and centroid (x, 0, z) of a polygon in the centre plane (closed from
// its last point to its first); zero for fewer than two points.
void AreaAndCentroid(const std::vector<T3DCoordinate>& Polygon, double& Area, T3DCoordinate& Centroid);
// The polygon's parts below and above Plane (points within 1e-5 of it go to
// both; a point within 1e-5 of the line through the last two replaces the
// last); a part of fewer than three points is empty.
void SplitAtPlane(const std::vector<T3DCoordinate>& Polygon, const T3DPlane& Plane,
                  std::vector<T3DCoordinate>& Lower, std::vector<T3DCoordinate>& Upper);
// The item's areas at Plane (its own fields only: the centroids are not yet
// divided, they hold area times centroid).
void AreaMoments(TMavaWindSilhouetteItem& Item, const T3DPlane& Plane, TMavaWindAreaData& Moments);

// The union of the items of kinds 1 to 4 less the other items, as new items
// of kind 2 (owned by the caller, not in the silhouette). Every item is
// oriented first.
std::vector<std::unique_ptr<TMavaWindSilhouetteItem>> UnitedItems(TMavaWindSilhouette& Silhouette);
// The items that count, each once: those of kind 0 or above 4 (in Own) and
// the united ones (in United, owned).
void CountedItems(TMavaWindSilhouette& Silhouette, std::vector<TMavaWindSilhouetteItem*>& Own,
                  std::vector<std::unique_ptr<TMavaWindSilhouetteItem>>& United);

void GetAreaAndCentre(TMavaWindSilhouette& Silhouette, TMavaWindAreaData& Data, const T3DPlane& WaterPlane);
// Forces of the offshore-unit criterion: F the total wind force on the
// silhouette (tonnes), H the force on the horizontal areas and L its lever.
// The area above the last height of the table counts with the last
// coefficient, and overlapping items of kinds 1 to 4 count once.
void ModuWindForces(TMavaWindSilhouette& Silhouette, TMavaWindAreaData& Data, const T3DPlane& WaterPlane,
                    const TMavaModuWindsettings& Settings, double& F, double& H, double& L);

// The silhouette's graph (parts below and above the water filled, black
// outlines) fitted into Width x Height, drawn into Graph: x from the
// project's longitudinal reference and heights above its base, both in the
// shown length unit, as the axis caption says. False (Graph untouched) when
// the silhouette has no box.
bool BuildGraph(TMavaWindSilhouette& Silhouette, TMavaGraph& Graph, std::int32_t Width, std::int32_t Height, bool Fill,
                const T3DPlane& WaterPlane);
// That graph as a picture; nil when the silhouette has no box.
std::unique_ptr<TMetafile> CreateGraph(TMavaWindSilhouette& Silhouette, std::int32_t Width, std::int32_t Height,
                                       bool Fill, const T3DPlane& WaterPlane);

// A 2D arrangement view as the silhouette draws into it: the drawing
// coordinates of a model point and its colour mapping (grey scale, say).
class IMavaArrangementView {
public:
  virtual ~IMavaArrangementView() = default;
  virtual T2DCoordinate ProjectPoint(const T3DCoordinate& P) const = 0;
  virtual TColor MapColor(TColor Color) const { return Color; }
};

// Every item in the view: grey outlines only, or the parts below and above
// the water filled in the underwater colour and the item's colour.
void DrawInView(TMavaWindSilhouette& Silhouette, const IMavaArrangementView& View, QPainter& Canvas,
                bool OutlineOnly, const T3DPlane& WaterPlane);
