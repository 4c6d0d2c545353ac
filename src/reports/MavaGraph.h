#pragma once
// The x/y graph of reports and windows: hydrostatic curves, righting-lever
// curves with their criteria areas, resistance curves, tank tables. A
// calculation builds a TMavaGraph, sets its size, title and axis captions,
// adds series with their points and asks for the picture as a metafile
// (reports, the page engine) or a bitmap (windows). The graph keeps no file
// format: its caller builds it, renders it and destroys it.
//
// Callers set the public fields directly; the setters store only changed
// values. Lengths scale with S = Width + Height, so a graph rendered at
// double size looks the same. Colours are TColor (red in the low byte).
//
// Both pictures are drawn by one QPainter path: the bitmap without
// antialiasing of lines (pixel-exact, as the screen draws), the metafile as
// vector records (polylines, polygons, text), never as a wrapped bitmap.
// Translucent fills exist only in the bitmap; the metafile gets the colour
// blended toward white, opaque.
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "drawing/MavaBitmapTools.h"
#include "drawing/MavaMetafile.h"
#include "drawing/MavaTextOptimizer.h"
#include "drawing/MavaViewportServices.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"

class TMavaGraph;

// Sizes at which callers place graphs (GraphWidth x GraphHeight) and at
// which new graphs render (twice that, so that reports stay sharp).
constexpr std::int32_t GraphWidth() { return 650; }
constexpr std::int32_t GraphHeight() { return 475; }
constexpr std::int32_t GraphExportWidth() { return 2 * GraphWidth(); }
constexpr std::int32_t GraphExportHeight() { return 2 * GraphHeight(); }

// The background of a new graph: the usual window colour. Pictures do not
// follow the desktop theme of the machine that drew them.
constexpr TColor clGraphWindow = clWhite;
// The largest width or height a graph renders at (a render clamps its size
// to 1..MaxGraphSize, so that a mistaken size cannot ask for gigabytes).
constexpr std::int32_t MaxGraphSize = 8192;

// x rounded to the nearest integer, halves to even, kept inside ±2^28 so
// that far-off values still give integer pixels (clipping removes them).
inline std::int32_t GraphRound(double X) {
  if (std::isnan(X)) return 0;
  // Far beyond any picture, yet box widths and sums stay inside 32 bits.
  constexpr double Limit = 268435456.0;
  X = std::clamp(X, -Limit, Limit);
#if defined(__SSE2__)
  // The conversion rounds in the current mode, as nearbyint does (to the
  // nearest, halves to even), in one instruction instead of a library call:
  // every point of every curve passes here.
  return _mm_cvtsd_si32(_mm_set_sd(X));
#else
  return static_cast<std::int32_t>(std::nearbyint(X));
#endif
}
// Widens the box Min..Max so that it holds P, coordinate by coordinate.
void UpdateExtents2D(const T2DCoordinate& P, T2DCoordinate& Min, T2DCoordinate& Max);
std::int32_t IntMax(std::int32_t A, std::int32_t B);
// Samples for integrating a curve between A and B: rnd((B - A) x 1500), at
// least 10. The stability criteria pass degrees, spline callers parameters.
std::int32_t GraphSampleCount(double A, double B);
// A to the power B for any sign of A: odd integral exponents keep the sign
// of the base; magnitudes below 1e-15 count as zero; 0 to any non-zero
// power is 0 and anything to the power 0 is 1.
double SignedPower(double A, double B);
// Digits after the separator that Step needs (at most 6): 0.25 -> 2, 10 -> 0.
std::uint8_t DecimalsOfStep(double Step);
// Replaces the entities that names and captions may hold (&deg; &amp; &#176;
// ...) by their characters (UTF-8); unknown entities stay as they are.
void DecodeHTMLEntities(std::string& Text);

// A font in points at the 96 pixels per inch of the pictures; faces go
// through the report font map (Arial becomes Liberation Sans).
struct TMavaGraphFont {
  std::string Name = "Arial";
  std::int32_t Size = 10;  // points
  std::uint8_t Style = 0;  // fsBold, fsItalic, ... of reports/MavaReportCanvas.h
  TColor Color = clBlack;
  QFont ToQFont() const;
};

// Kinds of series (a plain byte in Kind).
enum : std::uint8_t { SkPoints = 0, SkPolyline = 1, SkSpline = 2, SkFilled = 3, SkLabels = 4, SkRegression = 5 };
// Markers: square, circle, triangle up, triangle down, plus, cross, diamond.
enum : std::uint8_t { MkSquare, MkCircle, MkTriangleUp, MkTriangleDown, MkPlus, MkCross, MkDiamond };

struct TMavaSeriesPoint {
  double X = 0, Y = 0;
  std::string Text;  // the point's label; empty for none
  bool Flag = false;
};

class TMavaGraphAxis {
public:
  TMavaGraphAxis(TMavaGraph& AGraph, bool IsX);

  TMavaGraph* Graph;
  std::uint8_t Orientation;  // 1: x (horizontal), 0: y (vertical)
  std::uint8_t Side = 0;     // x: 0 below, 1 above; y: 0 left, 1 right
  bool Visible = true;
  bool AutoScale = true;
  double Min = 0, Max = 100, Step = 25;
  std::uint8_t Decimals = 0;
  double MinSpan = 0;
  double Scale = 1;  // pixels per unit, set by the layout
  bool ScaleAboutCentre = false;
  bool AlignZero = false;
  bool TimeAxis = false;
  bool ShowGrid = true;
  TPenStyle GridStyle = psDot;
  TColor Color = 0x808080;
  bool ShowLabels = true;
  bool ShowMinorTicks = true;
  bool ShowCaption = true;
  std::string Caption;
  TMavaGraphFont LabelFont;
  TMavaGraphFont CaptionFont;
  std::int32_t PixelWidth = 0, PixelHeight = 0;

  bool IsX() const { return Orientation == 1; }
  void ResetDefaults();
  void SetAutoScale(bool Value);
  void SetMin(double Value);
  void SetMax(double Value);

  // Layout (run by the graph's render).
  void Measure();
  void SetScale(double NewScale);
  void AvoidLabelOverlap();
  TRect AxisRect() const;
  // A visible series with at least one point uses this axis.
  bool IsUsed() const;
  void Draw(QPainter& Canvas) const;
  // The pixel of V along this axis (x: column, y: row).
  std::int32_t ToPixel(double V) const;
  // The tick label of V as the axis writes it.
  std::string TickLabel(double V) const;
  // The labelled tick indexes First..Last; false when there are more than 250.
  bool TickRange(std::int64_t& First, std::int64_t& Last) const;

private:
  friend class TMavaGraph;
  void Recompute();
  // The data range of the axis's series. The layout finds it once for its
  // two rounds of Measure (the points do not change between) and forgets it
  // when it ends; a Measure outside a layout finds it afresh.
  void FindRange();
  // Measure; without Labels the x labels' overlap is not resolved (the
  // layout's first round, whose automatic steps the second round replaces).
  void Measure(bool Labels);
  bool FRangeKnown = false, FHasPoints = false;
  T2DCoordinate FLo{}, FHi{};
};

class TMavaGraphSeries {
public:
  // A new series of the graph, owned by it (Free or the graph's Clear ends it).
  static TMavaGraphSeries* Create(TMavaGraph& Graph);
  // Removes the series from its graph and destroys it.
  void Free();

  TMavaGraph* Graph;
  std::string Name;
  std::vector<TMavaSeriesPoint> Points;
  std::int32_t Count = 0, Capacity = 0;
  std::uint8_t Kind = SkSpline;
  TColor Color = -1;  // -1: automatic
  TPenStyle PenStyle = psSolid;
  std::uint8_t Width = 0;  // 0: automatic
  TBrushStyle FillStyle = bsSolid;
  std::uint8_t Opacity = 255;
  std::uint8_t Marker = 0;
  bool ShowPoints = false;
  bool ShowName = false;
  bool Visible = true;
  bool EqualScale = false;
  TMavaGraphAxis* XAxis;
  TMavaGraphAxis* YAxis;
  double Slope = 0, Intercept = 0;
  double TotalLength = 0;
  std::vector<double> Parameters;
  std::vector<T2DCoordinate> SecondDerivatives;
  bool Prepared = false;

  void Reset();
  void SetCapacity(std::int32_t N);
  // Stores the point; a point with a NaN or infinite coordinate is skipped
  // (it has no place on any axis).
  void AddLabeledPoint(double X, double Y, const std::string& Text, bool Flag);
  virtual void AddPoint(double X, double Y) { AddLabeledPoint(X, Y, "", false); }
  TMavaSeriesPoint GetPoint(std::int32_t I) const { return Points[static_cast<size_t>(I)]; }
  void SetColor(TColor Value);
  TColor GetColor() const;
  std::int32_t Index() const;
  std::int32_t LineWidth() const;
  std::int32_t FontHeight() const;
  std::int32_t HatchSpacing() const;
  bool ShowsInLegend() const;
  void SetPrepared(bool Value);
  void Prepare();
  T2DCoordinate Evaluate(double T);
  void Extents(T2DCoordinate& Min, T2DCoordinate& Max) const;
  double Area() const;

  // Drawing (run by the graph's render).
  TMavaIntPoint ToPixel(double X, double Y) const;
  void Draw(QPainter& Canvas);
  void DrawPoint(QPainter& Canvas, std::int32_t I);
  void DrawMarker(QPainter& Canvas, std::int32_t X, std::int32_t Y) const;
  // The name font of the series (also used for point labels).
  QFont NameFont() const;

  virtual ~TMavaGraphSeries() = default;

private:
  explicit TMavaGraphSeries(TMavaGraph& AGraph);
  void DrawFilled(QPainter& Canvas, TMavaPointArray& Pixels);
  void DrawPolyline(QPainter& Canvas, const TMavaPointArray& Pixels, bool Closed) const;
};

class TMavaGraphOptions {
public:
  TMavaGraphOptions();
  bool ShowTitle = true;
  std::string Title = "Graph title";
  TMavaGraphFont Font;
  void SetTitle(const std::string& S) {
    if (S != Title) Title = S;
  }
  void SetShowTitle(bool B) {
    if (B != ShowTitle) ShowTitle = B;
  }
};

class TMavaGraphBorder {
public:
  explicit TMavaGraphBorder(TMavaGraph& AGraph) : Graph(&AGraph) {}
  TMavaGraph* Graph;
  bool Visible = true;
  TPenStyle PenStyle = psSolid;
  TColor PenColor = clBlack;
  TColor FillColor = clWhite;  // also the key colour of translucent fills
  std::int32_t Width = 0;      // 0: automatic
  void Reset();
  std::int32_t LineWidth() const;
};

class TMavaGraphLegend {
public:
  explicit TMavaGraphLegend(TMavaGraph& AGraph) : Graph(&AGraph) {}
  TMavaGraph* Graph;
  bool Visible = false;
  TRect Rect;
  TColor FrameColor = clNone;
  TColor FillColor = clNone;
  void Reset();
  void Draw(QPainter& Canvas);
  // The font height the last Draw settled on (negative: character height).
  std::int32_t UsedFontHeight = 0;
  // The rectangles of the entries the last Draw wrote.
  std::vector<TRect> EntryRects;
};

class TMavaGraph {
public:
  TMavaGraph();
  ~TMavaGraph();
  TMavaGraph(const TMavaGraph&) = delete;
  TMavaGraph& operator=(const TMavaGraph&) = delete;

  std::vector<std::unique_ptr<TMavaGraphAxis>> XAxes;
  std::vector<std::unique_ptr<TMavaGraphAxis>> YAxes;
  std::vector<std::unique_ptr<TMavaGraphSeries>> SeriesList;
  TMavaGraphOptions Options;
  TMavaGraphBorder Border{*this};
  TMavaGraphLegend Legend{*this};
  std::int32_t Width = GraphExportWidth(), Height = GraphExportHeight();
  TColor Color = clGraphWindow;
  TRect PlotRect;
  bool OptimizeLabels = true;
  std::function<void(TMavaGraph&)> OnAfterDraw;
  TMavaBitmap Bitmap;
  bool DrawingToCanvas = false;
  std::unique_ptr<TMavaTextOptimizer> LabelPlacer;

  void Clear();
  void SetWidth(std::int32_t W);
  void SetHeight(std::int32_t H);
  void SetSize(std::int32_t W, std::int32_t H);
  std::int32_t SeriesCount() const { return static_cast<std::int32_t>(SeriesList.size()); }
  std::int32_t XAxisCount() const { return static_cast<std::int32_t>(XAxes.size()); }
  std::int32_t YAxisCount() const { return static_cast<std::int32_t>(YAxes.size()); }
  TMavaGraphSeries* Series(std::int32_t I) const;
  TMavaGraphAxis* XAxis(std::int32_t I) const;
  TMavaGraphAxis* YAxis(std::int32_t I) const;
  TMavaGraphAxis* AddAxis(bool IsX);
  // S = Width + Height, the measure of every scaled length.
  std::int32_t SizeSum() const { return Width + Height; }

  // A new 24-bit picture of Width x Height; the caller owns it.
  std::unique_ptr<TMavaBitmap> GetBitmap();
  // A new vector picture of Width x Height; the caller owns it.
  std::unique_ptr<TMetafile> GetMetafile();

  // The render steps (public for the tests and for windows that draw the
  // graph on their own painter).
  void ScaleFonts();
  void Layout();
  void Draw(QPainter& Canvas);
  void DrawAxes(QPainter& Canvas);

private:
  friend class TMavaGraphSeries;
  void RemoveSeries(TMavaGraphSeries* S);
  std::vector<TMavaGraphAxis*> FAllAxes() const;
};

// Drawing helpers shared by the graph's units.
namespace mavagraph {
QColor ToQColor(TColor C);
Qt::PenStyle ToQtPenStyle(TPenStyle S);
// A pen as the system draws it: square ends for 1 pixel, round ones wider.
QPen GraphPen(TColor C, std::int32_t Width, TPenStyle Style);
// A GDI rectangle (right and bottom outside) outlined by the pen and filled
// by the brush of the painter.
void GdiRectangle(QPainter& Canvas, std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B);
void Line(QPainter& Canvas, std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
QString ToQString(const std::string& S);
// Sweep lines of a hatch over the polygon, each piece inside it clipped to
// Clip; at most one line per Spacing (Spacing at least 1).
void HatchPolygon(QPainter& Canvas, TBrushStyle Style, std::int32_t Spacing, const TRect& Clip,
                  const TMavaPointArray& Points);
}  // namespace mavagraph
