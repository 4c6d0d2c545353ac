/*
 * Works out the areas, centroids and wind forces of a silhouette above and below a water plane,
 * and draws it divided at that plane. CountedItems first settles which outlines count: some are
 * the silhouette's own items, others are outlines made by UnitedItems. SplitAtPlane cuts an
 * outline in two and AreaAndCentroid measures the parts. The totals gather as moments in the
 * centroid fields and become centroids only when divided at the end. The graph uses the same
 * counted outlines, whereas drawing in a view goes through the silhouette's items directly.
 */
#include "hydrostatics/MavaWindSilhouetteAreas.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/MavaMetafile.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenRoutines.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportWriter.h"

double ShapeCoefficient(std::uint8_t Kind) {
  static constexpr double Table[10] = {0.4, 0.5, 1.0, 1.0, 1.5, 1.2, 1.0, 1.3, 1.4, 1.25};
  // A kind of 10 or more gets 1e10, which makes the force it enters enormous.
  return Kind < 10 ? Table[Kind] : 1e10;
}

// A knot is 1.852 km/h, so 100 knots become 51.44 m/s.
double KnotsToMetersPerSecond(double Knots) { return Knots * 1.852 / 3.6; }

double WindForce(double Speed, double HeightCoefficient, double ShapeCoefficient, double Area) {
  // Dividing by 9.81 and multiplying by 0.001 turns newtons into tonnes of force: 51.44 m/s on an
  // area of 100 with both coefficients 1 gives about 16.5.
  return 0.611 * Speed * Speed * HeightCoefficient * ShapeCoefficient * Area / 9.81 * 0.001;
}

namespace {

TMava2DCoordinateArray SortedHeights(const TMavaModuWindsettings& Settings) {
  // Sorts a copy and leaves the settings as they were; entries of equal height keep their order.
  TMava2DCoordinateArray Table = Settings.HeightCoefficients;
  std::stable_sort(Table.begin(), Table.end(), [](const T2DCoordinate& A, const T2DCoordinate& B) { return A.X < B.X; });
  return Table;
}

// Takes the coefficient in steps, without interpolating; the height of an entry is the upper end
// of its band. With entries (15, 1.0) and (30, 1.1), a height of 10 gives 1.0, while 15 already
// gives 1.1, as does 40.
double CoefficientIn(const TMava2DCoordinateArray& Table, double H) {
  if (Table.empty()) return 0.0;
  if (H < Table.front().X) return Table.front().Y;
  if (H > Table.back().X) return Table.back().Y;
  for (const T2DCoordinate& E : Table)
    if (E.X > H) return E.Y;
  return Table.back().Y;
}

// The plane parallel to Plane at Height above it (along its normal).
T3DPlane RaisedPlane(const T3DPlane& Plane, double Height) {
  const double n = std::sqrt(Plane.A * Plane.A + Plane.B * Plane.B + Plane.C * Plane.C);
  // The plane's expression grows by n for each unit of height, so the shift is scaled by n. A
  // normal (0, 0, 2) with D = -10 lies at z = 5; raised by 3, D becomes -16 and the plane lies at
  // z = 8.
  return {Plane.A, Plane.B, Plane.C, Plane.D - Height * n};
}

// Moment holds weighted sums, not a centroid, until Divide is called. The callers here pass the
// part's area as the weight as well, so the matching divisor is the summed area.
void AddMoment(double& Area, T3DCoordinate& Moment, double A, const T3DCoordinate& C, double Weight) {
  Area += A;
  Moment = {Moment.X + Weight * C.X, Moment.Y + Weight * C.Y, Moment.Z + Weight * C.Z};
}

void Divide(T3DCoordinate& Moment, double By) {
  // With a zero divisor the vector is left as it is, which for a sum over no area is zero.
  if (By != 0.0) Moment = {Moment.X / By, Moment.Y / By, Moment.Z / By};
}

// Parts of a polygon on each side of Plane with their areas and centroids.
struct TSplitParts {
  std::vector<T3DCoordinate> Lower, Upper;
  double LowerArea = 0.0, UpperArea = 0.0;
  T3DCoordinate LowerCentroid, UpperCentroid;
};

TSplitParts Split(const std::vector<T3DCoordinate>& Polygon, const T3DPlane& Plane) {
  TSplitParts P;
  SplitAtPlane(Polygon, Plane, P.Lower, P.Upper);
  AreaAndCentroid(P.Lower, P.LowerArea, P.LowerCentroid);
  AreaAndCentroid(P.Upper, P.UpperArea, P.UpperCentroid);
  return P;
}

// The lowest byte is red and the third is blue, so 0xFF0000 comes out blue here.
QColor ToQColor(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

}  // namespace

void AddName(const TMavaWindSilhouetteItem& Item, TReportLines& Lines) { Lines.Add(HTMLText(Item.Name)); }

// Sorts the table on each call; ModuWindForces sorts once and calls CoefficientIn itself.
double HeightCoefficientAt(const TMavaModuWindsettings& Settings, double H) {
  return CoefficientIn(SortedHeights(Settings), H);
}

void AreaAndCentroid(const std::vector<T3DCoordinate>& Polygon, double& Area, T3DCoordinate& Centroid) {
  Area = 0.0;
  Centroid = T3DCoordinate{};
  if (Polygon.size() < 2) return;
  // A sums to twice the signed area in the XZ plane, and Y is ignored. For a square from 0 to 2 in
  // both directions A is 8 and Sx is 24, giving an area of 4 and a centroid at X = 24 / (3 * 8) =
  // 1.
  double A = 0.0, Sx = 0.0, Sz = 0.0;
  for (std::size_t i = 0; i < Polygon.size(); ++i) {
    const T3DCoordinate& Prev = Polygon[i == 0 ? Polygon.size() - 1 : i - 1];
    const T3DCoordinate& P = Polygon[i];
    const double c = Prev.X * P.Z - P.X * Prev.Z;
    A += c;
    Sx += (P.X + Prev.X) * c;
    Sz += (P.Z + Prev.Z) * c;
  }
  // The sign of A cancels in the quotient, so the centroid does not depend on the winding; an
  // outline without area keeps the origin.
  if (A != 0.0) Centroid = {Sx / (3.0 * A), 0.0, Sz / (3.0 * A)};
  Area = std::fabs(A) / 2.0;
}

void SplitAtPlane(const std::vector<T3DCoordinate>& Polygon, const T3DPlane& Plane, std::vector<T3DCoordinate>& Lower,
                  std::vector<T3DCoordinate>& Upper) {
  // The results are cleared before the outline is read, so Polygon must not be the same vector as
  // Lower or Upper.
  Lower.clear();
  Upper.clear();
  if (Polygon.empty()) return;
  auto Append = [](std::vector<T3DCoordinate>& To, const T3DCoordinate& P) {
    // A point in line with the last two replaces the last one: after (0, 0) and (1, 0), the point
    // (2, 0) leaves just (0, 0) and (2, 0).
    if (To.size() >= 2 && DistancePointToLine(P, To[To.size() - 2], To.back()) < 1e-5)
      To.back() = P;
    else
      To.push_back(P);
  };
  auto Place = [&](const T3DCoordinate& P, double d) {
    // A point within 1e-5 of the plane goes to both parts, which gives them the cut edge in
    // common.
    if (d <= 1e-5) Append(Lower, P);
    if (d >= -1e-5) Append(Upper, P);
  };
  // The outline closed by its first point, with the points where it crosses.
  const std::size_t n = Polygon.size();
  double dPrev = DistanceToPlane(Polygon[0], Plane);
  Place(Polygon[0], dPrev);
  // The last step returns to the first point, so that the closing edge is checked for a crossing
  // too.
  for (std::size_t i = 1; i <= n; ++i) {
    const T3DCoordinate& A = Polygon[i - 1];
    const T3DCoordinate& B = Polygon[i % n];
    const double d = DistanceToPlane(B, Plane);
    // A crossing is computed only when both ends are clear of the tolerance band. An end inside
    // the band goes to both parts itself, and a crossing next to it would nearly double that
    // point.
    if ((dPrev < -1e-5 && d > 1e-5) || (dPrev > 1e-5 && d < -1e-5)) Place(IntersectPlaneBetweenPoints(A, B, Plane), 0.0);
    Place(B, d);
    dPrev = d;
  }
  // Fewer than three points enclose nothing, so callers can take an empty part to mean that there
  // is nothing on that side.
  if (Lower.size() < 3) Lower.clear();
  if (Upper.size() < 3) Upper.clear();
}

// Adds one outline to the running sums in M. The centroid fields hold moments afterwards, so the
// caller has to divide them once the last item is in.
void AreaMoments(TMavaWindSilhouetteItem& Item, const T3DPlane& Plane, TMavaWindAreaData& M) {
  const TSplitParts P = Split(Item.Points(), Plane);
  AddMoment(M.LowerArea, M.LowerCentroid, P.LowerArea, P.LowerCentroid, P.LowerArea);
  AddMoment(M.UpperArea, M.UpperCentroid, P.UpperArea, P.UpperCentroid, P.UpperArea);
  // The third sum repeats the upper part for items of mode 1; that area stays in the upper sum as
  // well.
  if (Item.ItemMode == 1) AddMoment(M.ThirdArea, M.ThirdCentroid, P.UpperArea, P.UpperCentroid, P.UpperArea);
}

std::vector<std::unique_ptr<TMavaWindSilhouetteItem>> UnitedItems(TMavaWindSilhouette& Silhouette) {
  std::vector<std::unique_ptr<TMavaWindSilhouetteItem>> Result;
  TMavaCoordinateGrid Subjects, Clips;
  double Largest = 0.0;
  for (std::int32_t i = 0; i < Silhouette.ItemCount(); ++i) {
    TMavaWindSilhouetteItem& Item = *Silhouette.GetItem(i);
    // This acts on the silhouette's own item, not on the copy of the points taken next.
    Item.Orient();
    std::vector<T3DCoordinate> P = Item.Points();
    for (const T3DCoordinate& Q : P) Largest = std::max({Largest, std::fabs(Q.X), std::fabs(Q.Z)});
    (Item.Kind >= 1 && Item.Kind <= 4 ? Subjects : Clips).push_back(std::move(P));
  }
  if (Subjects.empty()) return Result;
  // A power of two keeps the scaled coordinates exact; about 2^50 for the
  // largest one, never below 1e5 per unit.
  double Scale = std::exp2(std::floor(std::log2(std::ldexp(1.0, 50) / std::max(Largest, 1e-3))));
  Scale = std::clamp(Scale, 1e5, std::ldexp(1.0, 60));
  TMava2DCoordinateGrid United;
  TavrenUnit::ClipPolygons(Subjects, Clips.empty() ? nullptr : &Clips, PtXZ, United, static_cast<std::int64_t>(Scale));
  for (const TMava2DCoordinateArray& Outline : United) {
    auto Item = std::make_unique<TMavaWindSilhouetteItem>(&Silhouette);
    // Only the kind and the outline are set here; the shape kind, mode and colour of the source
    // items are not carried over.
    Item->Kind = 2;
    std::vector<T3DCoordinate> P;
    P.reserve(Outline.size());
    // The clipped outlines are flat, with the ship's Z in their Y.
    for (const T2DCoordinate& Q : Outline) P.push_back({Q.X, 0.0, Q.Y});
    Item->SetPoints(P);
    Item->Orient();
    Result.push_back(std::move(Item));
  }
  return Result;
}

// Splits the items by kind so that none counts twice: kind 0 and kinds above 4 are listed as they
// are, while kinds 1 to 4 come in through the united outlines. Own borrows its pointers from the
// silhouette, whereas United owns its items and has to outlive any pointer taken from it.
void CountedItems(TMavaWindSilhouette& Silhouette, std::vector<TMavaWindSilhouetteItem*>& Own,
                  std::vector<std::unique_ptr<TMavaWindSilhouetteItem>>& United) {
  Own.clear();
  United.clear();
  bool Uniting = false;
  for (std::int32_t i = 0; i < Silhouette.ItemCount(); ++i) {
    TMavaWindSilhouetteItem* Item = Silhouette.GetItem(i);
    if (Item->Kind == 0 || Item->Kind > 4) Own.push_back(Item);
    if (Item->Kind >= 1 && Item->Kind <= 4) Uniting = true;
  }
  if (Uniting) United = UnitedItems(Silhouette);
}

void GetAreaAndCentre(TMavaWindSilhouette& Silhouette, TMavaWindAreaData& Data, const T3DPlane& WaterPlane) {
  Data = TMavaWindAreaData{};
  std::vector<TMavaWindSilhouetteItem*> Own;
  std::vector<std::unique_ptr<TMavaWindSilhouetteItem>> United;
  CountedItems(Silhouette, Own, United);
  for (TMavaWindSilhouetteItem* Item : Own) AreaMoments(*Item, WaterPlane, Data);
  for (const auto& Item : United) AreaMoments(*Item, WaterPlane, Data);
  Divide(Data.LowerCentroid, Data.LowerArea);
  Divide(Data.UpperCentroid, Data.UpperArea);
  Divide(Data.ThirdCentroid, Data.ThirdArea);
  // The lever needs a real area on both sides of the water; otherwise it keeps its default. It is
  // measured along the ship's Z, not along the plane's normal.
  if (Data.LowerArea > 1e-6 && Data.UpperArea > 1e-6) Data.WindLever = Data.UpperCentroid.Z - Data.LowerCentroid.Z;
}

// Sums the wind force on the outlines in F, the force on the horizontal areas in H, and the
// force-weighted height of those areas in L. Unlike GetAreaAndCentre, it weighs the upper centroid
// by force, so the bands with larger coefficients pull it towards them.
void ModuWindForces(TMavaWindSilhouette& Silhouette, TMavaWindAreaData& Data, const T3DPlane& WaterPlane,
                    const TMavaModuWindsettings& Settings, double& F, double& H, double& L) {
  Data = TMavaWindAreaData{};
  F = H = L = 0.0;
  const double V = KnotsToMetersPerSecond(Settings.WindSpeed);
  const TMava2DCoordinateArray Table = SortedHeights(Settings);
  const double TopCoefficient = Table.empty() ? 0.0 : Table.back().Y;
  std::vector<TMavaWindSilhouetteItem*> Items;
  std::vector<std::unique_ptr<TMavaWindSilhouetteItem>> United;
  CountedItems(Silhouette, Items, United);
  // These pointers stay valid only while United is in scope.
  for (const auto& Item : United) Items.push_back(Item.get());
  for (TMavaWindSilhouetteItem* Item : Items) {
    if (Item->Points().size() <= 2) continue;
    Item->Orient();
    TSplitParts Parts = Split(Item->Points(), WaterPlane);
    AddMoment(Data.LowerArea, Data.LowerCentroid, Parts.LowerArea, Parts.LowerCentroid, Parts.LowerArea);
    const double Shape = ShapeCoefficient(Item->ShapeKind);
    auto Band = [&](const std::vector<T3DCoordinate>& Part, double Coefficient) {
      double a = 0.0;
      T3DCoordinate c;
      AreaAndCentroid(Part, a, c);
      // The area goes into UpperArea but the force f weighs the centroid, which is why F is the
      // divisor further down.
      const double f = WindForce(V, Coefficient, Shape, a);
      F += f;
      Data.UpperArea += a;
      Data.UpperCentroid = {Data.UpperCentroid.X + f * c.X, Data.UpperCentroid.Y + f * c.Y,
                            Data.UpperCentroid.Z + f * c.Z};
    };
    std::vector<T3DCoordinate> Remaining = std::move(Parts.Upper);
    // Peels the part above water from the bottom up. With heights 15 and 30 and an outline
    // reaching 40, the bands are 0 to 15, 15 to 30 and the remaining 10, so the table has to be in
    // ascending order.
    for (const T2DCoordinate& Entry : Table) {
      if (Remaining.empty()) break;
      // A height of zero or less would cut at or under the water, where nothing of this part is
      // left to take.
      if (!(Entry.X > 0.0)) continue;
      std::vector<T3DCoordinate> Below, Above;
      SplitAtPlane(Remaining, RaisedPlane(WaterPlane, Entry.X), Below, Above);
      Band(Below, Entry.Y);
      Remaining = std::move(Above);
    }
    // What stands above the last height counts with the last coefficient.
    if (!Remaining.empty()) Band(Remaining, TopCoefficient);
  }
  // The height above the water as a distance, as the bands take it, also
  // for a plane whose normal is not of unit length.
  const double NormalLength =
      std::sqrt(WaterPlane.A * WaterPlane.A + WaterPlane.B * WaterPlane.B + WaterPlane.C * WaterPlane.C);
  for (const TMavaModuHorizontalWindArea& A : Silhouette.HorizontalAreas) {
    if (!(NormalLength > 0.0)) break;
    const double t = DistanceToPlane({A.X, 0.0, A.Z}, WaterPlane) / NormalLength;
    if (!(t > 0.0)) continue;
    const double f = WindForce(V, CoefficientIn(Table, t), ShapeCoefficient(A.ShapeKind), A.Area);
    // L is a moment until it is divided by H below: forces 2 at Z = 10 and 3 at Z = 20 give 80 / 5
    // = 16.
    L += f * A.Z;
    H += f;
  }
  if (std::fabs(H) > 1e-6) L /= H;
  Divide(Data.LowerCentroid, Data.LowerArea);
  if (F > 1e-4) Divide(Data.UpperCentroid, F);
  Data.TotalForce = F;
  Divide(Data.ThirdCentroid, Data.ThirdArea);
  if (Data.LowerArea > 1e-6 && Data.UpperArea > 1e-6) Data.WindLever = Data.UpperCentroid.Z - Data.LowerCentroid.Z;
}

bool BuildGraph(TMavaWindSilhouette& Silhouette, TMavaGraph& Graph, std::int32_t Width, std::int32_t Height, bool Fill,
                const T3DPlane& WaterPlane) {
  constexpr double Huge = std::numeric_limits<double>::max();
  // The box starts inside out, so a silhouette that sets no extents fails the size test below.
  T3DCoordinate Min{Huge, Huge, Huge}, Max{-Huge, -Huge, -Huge};
  Silhouette.Extents(Min, Max);
  const double X = Max.X - Min.X, Z = Max.Z - Min.Z;
  if (!(X > 0.0 && Z > 0.0) || Width < 1 || Height < 1) return false;
  // The longer direction takes the full size and the other follows in proportion, up to its limit.
  // A silhouette 20 long and 40 high in a height of 600 gets a width of 300; one 100 long and 20
  // high in a width of 800 gets 800 * 1.5 * 0.2 = 240.
  if (X <= Z)
    Graph.SetSize(std::min<std::int32_t>(static_cast<std::int32_t>(std::nearbyint(Height * X / Z)), Width), Height);
  else
    Graph.SetSize(Width, std::min<std::int32_t>(static_cast<std::int32_t>(std::nearbyint(Width * 1.5 * Z / X)), Height));
  Graph.Options.Title = Silhouette.Name;
  Graph.Options.ShowTitle = true;
  TTavren* M = Silhouette.Model();
  if (M)
    Graph.XAxis(0)->Caption = Translate(M->ProjectSettings->DistanceReferenceText()) + " " +
                              M->ProjectUnits->Dimensions()->GetUnitSymbol();
  // The points as the caption names them: the distance from the project's
  // reference and the height above its base, in the shown length unit.
  auto Shown = [M](const T3DCoordinate& P) {
    return M ? T2DCoordinate{M->ProjectUnits->XToDisplay(P.X), M->ProjectUnits->ZToDisplay(P.Z)}
             : T2DCoordinate{P.X, P.Z};
  };
  const TColor Under = M ? M->Preferences->UnderWaterColor : 0xFF0000;
  std::vector<TMavaWindSilhouetteItem*> Own;
  std::vector<std::unique_ptr<TMavaWindSilhouetteItem>> United;
  CountedItems(Silhouette, Own, United);
  for (const auto& Item : United) Own.push_back(Item.get());
  auto AddSeries = [&](const std::vector<T3DCoordinate>& Part, TColor Colour, bool Filled) {
    if (Part.empty()) return;
    TMavaGraphSeries* S = TMavaGraphSeries::Create(Graph);
    S->Kind = Filled ? SkFilled : SkPolyline;
    S->Color = Colour;
    S->EqualScale = true;
    for (const T3DCoordinate& P : Part) {
      const T2DCoordinate Q = Shown(P);
      S->AddPoint(Q.X, Q.Y);
    }
    // A polyline does not close itself, so its first point is added again at the end.
    if (!Filled) {
      const T2DCoordinate Q = Shown(Part.front());
      S->AddPoint(Q.X, Q.Y);
    }
  };
  for (TMavaWindSilhouetteItem* Item : Own) {
    std::vector<T3DCoordinate> Lower, Upper;
    SplitAtPlane(Item->Points(), WaterPlane, Lower, Upper);
    if (Fill) {
      AddSeries(Lower, Under, true);
      AddSeries(Upper, Item->DisplayColor(), true);
    }
    AddSeries(Lower, 0, false);
    AddSeries(Upper, 0, false);
  }
  return true;
}

// Returns null when the silhouette has no extent in X or Z, or when the requested size is below 1.
std::unique_ptr<TMetafile> CreateGraph(TMavaWindSilhouette& Silhouette, std::int32_t Width, std::int32_t Height,
                                       bool Fill, const T3DPlane& WaterPlane) {
  TMavaGraph Graph;
  if (!BuildGraph(Silhouette, Graph, Width, Height, Fill, WaterPlane)) return nullptr;
  return Graph.GetMetafile();
}

void DrawInView(TMavaWindSilhouette& Silhouette, const IMavaArrangementView& View, QPainter& Canvas, bool OutlineOnly,
                const T3DPlane& WaterPlane) {
  TTavren* M = Silhouette.Model();
  const TColor Under = M ? M->Preferences->UnderWaterColor : 0xFF0000;
  auto Polygon = [&](const std::vector<T3DCoordinate>& Points) {
    QPolygonF Result;
    for (const T3DCoordinate& P : Points) {
      const T2DCoordinate Q = View.ProjectPoint(P);
      Result << QPointF(Q.X, Q.Y);
    }
    return Result;
  };
  Canvas.save();
  for (std::int32_t i = 0; i < Silhouette.ItemCount(); ++i) {
    TMavaWindSilhouetteItem& Item = *Silhouette.GetItem(i);
    const std::vector<T3DCoordinate> Points = Item.Points();
    // This also makes sure that the outline below has a first point to close on.
    if (Points.size() < 2) continue;
    if (OutlineOnly) {
      QPolygonF Line = Polygon(Points);
      Line << Line.front();
      // A pen of width 0 is cosmetic in Qt: one pixel wide at any scale of the canvas.
      Canvas.setPen(QPen(ToQColor(View.MapColor(0x808080)), 0));
      Canvas.setBrush(Qt::NoBrush);
      Canvas.drawPolyline(Line);
      continue;
    }
    std::vector<T3DCoordinate> Lower, Upper;
    SplitAtPlane(Points, WaterPlane, Lower, Upper);
    for (const auto& [Part, Colour] : {std::pair{&Lower, Under}, std::pair{&Upper, Item.DisplayColor()}}) {
      if (Part->empty()) continue;
      const QColor C = ToQColor(View.MapColor(Colour));
      Canvas.setPen(Qt::NoPen);
      Canvas.setBrush(QBrush(C));
      Canvas.drawPolygon(Polygon(*Part));
    }
  }
  // Gives the caller back the pen and brush that the loop replaced.
  Canvas.restore();
}
