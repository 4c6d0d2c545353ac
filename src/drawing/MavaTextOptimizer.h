#pragma once
// Places text labels on a canvas so that they do not overlap and draws them,
// optionally underlined with a leader line to the point they describe and a
// small circle on that point. Graphs and drawings add every label while they
// draw, call Optimize when placement is wanted and Draw in any case.
//
// Coordinates are canvas pixels, y growing downwards. Placement works on a
// grid of 2 x 2-pixel cells over the bounds: each label, in the order it was
// added, takes the first free run of cells straight below its requested place
// (or, past the bottom of the grid, above it), so earlier labels win.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaClipBox.h"

struct TMavaTextLabel {
  std::string Text;
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  QFont Font;  // name, size and style of the canvas font when added
  QColor FontColor;
  Qt::BrushStyle BrushStyle = Qt::NoBrush;
  QColor BrushColor;
  std::int32_t X = 0, Y = 0;
  std::int32_t DX = 0, DY = 0;
  bool Leader = false;
  QPoint Target;
};

// The underline and leader of a label at (X, Y) with its size: three points,
// the far end of the underline, its end nearer the target, and the target.
struct TMavaLeaderPath {
  QPoint Start, Corner, Target;
};

class TMavaTextOptimizer {
 public:
  // Canvas may be null for placement alone (labels then come through AddLabel).
  TMavaTextOptimizer(QPainter* Canvas, int Width, int Height);
  virtual ~TMavaTextOptimizer() = default;

  void Clear();
  // Measures the text in the canvas's current font and records the label
  // with the canvas's font and brush.
  virtual void AddText(int X, int Y, const std::string& Text, bool Leader, QPoint Target);
  // The same for a label already measured (Width x Height pixels).
  void AddLabel(int X, int Y, const std::string& Text, int Width, int Height, bool Leader, QPoint Target);
  void Optimize(const TRect& Bounds);
  void Draw();

  int Count() const { return static_cast<int>(FLabels.size()); }
  const TMavaTextLabel& Label(int Index) const { return FLabels.at(static_cast<size_t>(Index)); }
  const TRect& Bounds() const { return FBounds; }
  int MarkerWidth() const { return FMarkerWidth; }
  int MarkerHeight() const { return FMarkerHeight; }
  // Radius of the target circle: (MarkerWidth + MarkerHeight) div 4, at least
  // 2, at most MarkerWidth and MarkerHeight.
  int MarkerRadius() const;
  static TMavaLeaderPath LeaderPath(const TMavaTextLabel& Label);

 private:
  QPainter* FCanvas;
  std::vector<TMavaTextLabel> FLabels;
  TRect FBounds;
  int FMarkerWidth = 0, FMarkerHeight = 0;
};
