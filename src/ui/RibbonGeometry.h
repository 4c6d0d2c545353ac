#pragma once
// Integer points and inclusive rectangles in which the ribbon lays out and
// paints, the ribbon's pixel metrics and the two scaling functions.
//
// Sizes are designed at 96 pixels per inch. A metrics set is made for one
// effective resolution (logical pixels per inch times the device pixel ratio
// of the screen the window is on), so a ribbon on a 2x screen paints in device
// pixels with the 192 values and a window moved to another screen takes the
// set of that screen. No process-wide state.
#include <cstdint>
#include <vector>

#include <QPoint>
#include <QRect>

struct T2DIntCoord {
  std::int32_t X = 0;
  std::int32_t Y = 0;

  T2DIntCoord() = default;
  T2DIntCoord(std::int32_t AX, std::int32_t AY) : X(AX), Y(AY) {}
  static T2DIntCoord CreatePoint(std::int32_t AX, std::int32_t AY) { return {AX, AY}; }
  static T2DIntCoord CreateVector(std::int32_t AX, std::int32_t AY) { return {AX, AY}; }
  void Assign(const T2DIntCoord& Other) { *this = Other; }
  // Euclidean distance from (PX, PY) to this point.
  double DistanceTo(std::int32_t PX, std::int32_t PY) const;
  QPoint ToPoint() const { return {X, Y}; }
  static T2DIntCoord FromPoint(const QPoint& P) { return {P.x(), P.y()}; }
  bool operator==(const T2DIntCoord&) const = default;
};

// Covers the pixels Left..Right and Top..Bottom, both ends included.
struct T2DIntRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  T2DIntRect() = default;
  T2DIntRect(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B) : Left(L), Top(T), Right(R), Bottom(B) {}
  static T2DIntRect CreateRect(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B) { return {L, T, R, B}; }
  void Assign(const T2DIntRect& Other) { *this = Other; }

  std::int32_t Width() const { return Right - Left + 1; }
  std::int32_t Height() const { return Bottom - Top + 1; }
  std::int32_t MaxSize() const { return Width() > Height() ? Width() : Height(); }
  bool Contains(std::int32_t X, std::int32_t Y) const { return Left <= X && X <= Right && Top <= Y && Y <= Bottom; }
  bool Contains(const T2DIntCoord& P) const { return Contains(P.X, P.Y); }
  bool IntersectsWith(const T2DIntRect& Other) const;
  // The overlap, inclusive; false (and an empty result) when there is none.
  bool Intersection(const T2DIntRect& Other, T2DIntRect& Result) const;
  T2DIntRect Offset(const T2DIntCoord& V) const { return {Left + V.X, Top + V.Y, Right + V.X, Bottom + V.Y}; }
  void Inflate(std::int32_t DX, std::int32_t DY) {
    Left -= DX;
    Top -= DY;
    Right += DX;
    Bottom += DY;
  }
  // The window-system rectangle: exclusive right and bottom.
  struct TWinRect {
    std::int32_t Left, Top, Right, Bottom;
    bool operator==(const TWinRect&) const = default;
  };
  TWinRect ForWinAPI() const { return {Left, Top, Right + 1, Bottom + 1}; }
  static T2DIntRect FromWinAPI(const TWinRect& R) { return {R.Left, R.Top, R.Right - 1, R.Bottom - 1}; }
  QRect ToQRect() const { return QRect(QPoint(Left, Top), QPoint(Right, Bottom)); }
  bool operator==(const T2DIntRect&) const = default;
};

using T2DIntRectArray = std::vector<T2DIntRect>;

// Value scaled from Source to Target pixels per inch; a Target of 0 is the
// screen's resolution. A one-pixel value stays 1 up to 150 per cent; a Source
// of 0 gives -1. Rounds half away from zero.
std::int32_t ScaleX(std::int32_t Value, std::int32_t Source, std::int32_t Target = 0);
std::int32_t ScaleY(std::int32_t Value, std::int32_t Source, std::int32_t Target = 0);

// The ribbon's sizes in pixels for one effective resolution.
struct TRibbonMetrics {
  std::int32_t PixelsPerInch = 96;
  std::int32_t LargeButtonArrowBandHeight = 0, LargeButtonImageSize = 0, LargeButtonImageGap = 0,
               LargeButtonTextSideGap = 0, LargeButtonLeastWidth = 0, LargeButtonRounding = 0,
               LargeButtonFrameSize = 0, LargeButtonTextLine1Y = 0, LargeButtonTextLine2Y = 0;
  std::int32_t SmallItemImageSize = 0, SmallItemFrameSize = 0, SmallItemJoinedFrameSize = 0, SmallItemGap = 0,
               SmallItemArrowWidth = 0, SmallItemRounding = 0, SmallItemLeastWidth = 0;
  std::int32_t PaneItemAreaHeight = 0, PaneLineHeight = 0, PaneColumnHeight = 0, PaneSingleLineTopGap = 0,
               PaneDoubleLineTopGap = 0, PaneDoubleLineGap = 0, PaneInnerLeftGap = 0, PaneInnerRightGap = 0,
               PaneCaptionBandHeight = 0, PaneRounding = 0, PaneFrameSize = 0, PaneHalfFrameSize = 0,
               PaneTotalHeight = 0, PaneCaptionSideGap = 0;
  std::int32_t TabBodyLeftGap = 0, TabBodyRightGap = 0, TabBodyTopGap = 0, TabBodyBottomGap = 0, PaneSpacing = 0,
               TabBodyFrameSize = 0, TabBodyHeight = 0, RibbonFrameSize = 0, RibbonRounding = 0, TabStripHeight = 0,
               TabCaptionSideGap = 0, TabCaptionLeastWidth = 0, RibbonTotalHeight = 0;

  // The set for a screen of TargetPixelsPerInch (0: the screen's), designed
  // at SourcePixelsPerInch.
  static TRibbonMetrics Make(std::int32_t SourcePixelsPerInch, std::int32_t TargetPixelsPerInch);
  // The effective resolution of a screen: logical pixels per inch times the
  // device pixel ratio, rounded.
  static std::int32_t EffectivePixelsPerInch(double LogicalPixelsPerInch, double DevicePixelRatio);
};
