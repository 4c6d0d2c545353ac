/*
 * Collects text labels, shifts them so that they do not cover one another, and draws them with
 * optional leader lines to their targets. Labels are added first, then Optimize stores an offset
 * in DX and DY, and Draw applies it to the unchanged X and Y. Placement works on a grid of 2 x 2
 * pixel cells in the order the labels were added, so earlier labels keep the better places.
 * FBounds serves as the filter for new labels, the grid area and the clip for the text.
 */
#include "drawing/MavaTextOptimizer.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>

TMavaTextOptimizer::TMavaTextOptimizer(QPainter* Canvas, int Width, int Height)
    : FCanvas(Canvas), FBounds{0, 0, Width, Height} {
  Clear();
}

void TMavaTextOptimizer::Clear() {
  FLabels.clear();
  FLabels.shrink_to_fit();
  FMarkerWidth = 0;
  FMarkerHeight = 0;
}

// The text is measured with the canvas font of this moment, and font and colours are stored with
// the label because the canvas may have changed by the time Draw runs.
void TMavaTextOptimizer::AddText(int X, int Y, const std::string& Text, bool Leader, QPoint Target) {
  if (FCanvas == nullptr) return;
  const QFontMetrics M(FCanvas->font());
  const QString S = QString::fromStdString(Text);
  const size_t Before = FLabels.size();
  AddLabel(X, Y, Text, M.horizontalAdvance(S), M.height(), Leader, Target);
  // AddLabel may refuse the label, and back() would then be an earlier one whose style must not be
  // overwritten.
  if (FLabels.size() > Before) {
    TMavaTextLabel& L = FLabels.back();
    L.Font = FCanvas->font();
    L.FontColor = FCanvas->pen().color();
    L.BrushStyle = FCanvas->background().style() == Qt::NoBrush || FCanvas->backgroundMode() == Qt::TransparentMode
                       ? Qt::NoBrush
                       : FCanvas->background().style();
    L.BrushColor = FCanvas->background().color();
  }
}

void TMavaTextOptimizer::AddLabel(int X, int Y, const std::string& Text, int Width, int Height, bool Leader,
                                  QPoint Target) {
  for (const TMavaTextLabel& L : FLabels)
    if (L.X == X && L.Y == Y && L.Text == Text) return;
  // The sums are 64-bit so that a coordinate near the int limit cannot overflow. A label that only
  // touches an edge, such as X equal to FBounds.Right, is dropped.
  const std::int64_t Right = std::int64_t(X) + Width, Bottom = std::int64_t(Y) + Height;
  if (!(FBounds.Left < Right && X < FBounds.Right && FBounds.Top < Bottom && Y < FBounds.Bottom)) return;
  if (FLabels.size() == FLabels.capacity()) FLabels.reserve(FLabels.size() + 25);
  TMavaTextLabel L;
  L.Text = Text;
  L.Width = Width;
  L.Height = Height;
  L.X = X;
  L.Y = Y;
  L.Leader = Leader;
  L.Target = Target;
  FLabels.push_back(std::move(L));
}

void TMavaTextOptimizer::Optimize(const TRect& Bounds) {
  FBounds = Bounds;
  const int BW = Bounds.Right - Bounds.Left, BH = Bounds.Bottom - Bounds.Top;
  FMarkerWidth = BW / 275;
  FMarkerHeight = BH / 275;
  if (FMarkerWidth < 2) FMarkerWidth = 3;
  if (FMarkerHeight < 2) FMarkerHeight = 3;
  if (FLabels.empty()) return;  // no grid of cells to fill
  // One extra row and column cover the odd last pixel, and the minimum of 1 keeps the grid usable
  // for empty bounds.
  const int Rows = std::max(1, BH / 2 + 1), Cols = std::max(1, BW / 2 + 1);
  std::vector<std::uint8_t> Taken(static_cast<size_t>(Rows) * Cols, 0);

  // Whether the cells of a label of NR x NC cells fit at (Row, Col); reserves
  // them when they do. A start outside the grid fits and reserves nothing.
  auto TryPlace = [&](int Row, int Col, int NR, int NC) {
    if (Row < 0 || Row >= Rows || Col < 0 || Col >= Cols) return true;
    // A label that would run past the last row or column is refused here, which also keeps the
    // scan below inside Taken.
    if (Row + NR > Rows || Col + NC > Cols) return false;
    for (int R = Row; R < Row + NR; ++R) {
      const std::uint8_t* Line = &Taken[static_cast<size_t>(R) * Cols + Col];
      if (std::find(Line, Line + NC, 1) != Line + NC) return false;
    }
    for (int R = Row; R < Row + NR; ++R) std::fill_n(&Taken[static_cast<size_t>(R) * Cols + Col], NC, 1);
    return true;
  };

  for (TMavaTextLabel& L : FLabels) {
    int SX = L.X, SY = L.Y;
    // A label with a leader starts to the right of and above its point, leaving room for the
    // marker.
    if (L.Leader) {
      SX += FMarkerWidth;
      SY -= FMarkerHeight;
    }
    if (BW < L.Width)
      SX = Bounds.Left;
    else if (SX + L.Width > Bounds.Right)
      SX = Bounds.Right - L.Width;
    const int Row0 = (SY - Bounds.Top) / 2, Col = (SX - Bounds.Left) / 2;
    // Sizes round up to whole cells, so a width of 5 pixels reserves 3 cells.
    int NC = (std::max(0, L.Width) + 1) / 2;
    const int NR = (std::max(0, L.Height) + 1) / 2;
    // A label wider than the bounds is drawn clipped to them, so it needs the
    // cells up to the right edge only; otherwise it could never be placed.
    if (BW < L.Width) NC = std::max(1, std::min(NC, Cols - std::max(0, Col)));
    // Rows are tried downwards from the wanted one; past the last row the same distance is taken
    // upwards. With 10 rows and a start at 7 the order is 7, 8, 9, 4, 3 and on to 0. When no row
    // fits, DX and DY stay as they were and no cells are reserved.
    for (int K = 0; K <= Rows; ++K) {
      int Row;
      if (Row0 + K >= 0 && Row0 + K < Rows)
        Row = Row0 + K;
      else if (Row0 - K >= 0 && Row0 - K < Rows)
        Row = Row0 - K;
      else
        continue;
      if (TryPlace(Row, Col, NR, NC)) {
        // The offset is measured from the original point and includes the snap to the grid: with
        // Left 0 and X 101, column 50 gives DX = -1.
        L.DX = Col * 2 + Bounds.Left - L.X;
        L.DY = Row * 2 + Bounds.Top - L.Y;
        break;
      }
    }
  }
}

int TMavaTextOptimizer::MarkerRadius() const {
  // Marker sizes of 10 and 6 give a radius of 4; the two limits below keep it within the smaller
  // marker size.
  int C = std::max(2, (FMarkerWidth + FMarkerHeight) / 4);
  C = std::min(C, FMarkerWidth);
  C = std::min(C, FMarkerHeight);
  return C;
}

TMavaLeaderPath TMavaTextOptimizer::LeaderPath(const TMavaTextLabel& L) {
  const int X = L.X + L.DX, Y = L.Y + L.DY;
  // The line underlines the text and bends at the end nearer the target. A label at X 50 with
  // width 40 has its middle at 70, so for a target at 60 it runs from 90 to 50 and then to the
  // target.
  if (X + L.Width * 0.5 > L.Target.x()) return {QPoint(X + L.Width, Y + L.Height), QPoint(X, Y + L.Height), L.Target};
  return {QPoint(X, Y + L.Height), QPoint(X + L.Width, Y + L.Height), L.Target};
}

void TMavaTextOptimizer::Draw() {
  if (FCanvas == nullptr) return;
  QPainter& P = *FCanvas;
  const int C = MarkerRadius();
  const QRect Clip(FBounds.Left, FBounds.Top, FBounds.Right - FBounds.Left, FBounds.Bottom - FBounds.Top);
  for (const TMavaTextLabel& L : FLabels) {
    if (P.font() != L.Font) P.setFont(L.Font);
    const int X = L.X + L.DX, Y = L.Y + L.DY;
    P.save();
    // Intersecting keeps a clip the caller has set. The restore below lifts this clip again, so
    // leaders and markers may reach outside the bounds.
    P.setClipRect(Clip, Qt::IntersectClip);
    if (L.BrushStyle != Qt::NoBrush) P.fillRect(QRect(X, Y, L.Width, L.Height), QBrush(L.BrushColor, L.BrushStyle));
    P.setPen(L.FontColor);
    // Plain text: whatever a model names a label is drawn as it stands.
    P.drawText(QRect(X, Y, L.Width, L.Height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
               QString::fromStdString(L.Text));
    P.restore();
    if (L.Leader) {
      P.setPen(QPen(L.FontColor, 1, Qt::SolidLine));
      P.setBrush(QBrush(Qt::white, Qt::SolidPattern));
      const TMavaLeaderPath Path = LeaderPath(L);
      const QPoint Line[3] = {Path.Start, Path.Corner, Path.Target};
      P.drawPolyline(Line, 3);
      P.drawEllipse(QRect(QPoint(L.Target.x() - C, L.Target.y() - C), QPoint(L.Target.x() + C, L.Target.y() + C)));
    }
  }
  // The canvas keeps the last font, pen and brush, as callers expect.
  if (!FLabels.empty()) P.setPen(FLabels.back().FontColor);
}
