// The graph's render: its fixed order, the layout of title, legend and axis
// bands around the plot, automatic ranges and tick steps, and the axes with
// grid, ticks, labels and captions.
#include <QFontMetrics>
#include <QLocale>
#include <QTextLayout>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "drawing/MavaTextAdvances.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaInterpolation.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportCanvas.h"

using namespace mavagraph;

namespace {

// Pixel lengths of the axes, from S = Width + Height.
struct TAxisLengths {
  // Offset is the gap between the plot-side edge of an axis band and the axis line; Tick is the
  // full length of a labelled tick, half of it on either side of that line.
  std::int32_t AxisWidth, TickWidth, Tick, Offset, Minor;
};

TAxisLengths AxisLengths(const TMavaGraph& G) {
  const std::int32_t S = G.SizeSum();
  TAxisLengths L;
  L.AxisWidth = std::max(GraphRound(S * 0.0008), 1);
  L.TickWidth = std::max(GraphRound(S * 0.0007), 1);
  L.Tick = S / 125;
  L.Offset = S / 150;
  L.Minor = GraphRound(0.6 * L.Tick);
  return L;
}

// At most this many labelled ticks are drawn; a bad range draws none.
constexpr double MaxTicks = 250;

// QPainter::drawText takes a baseline; adding the ascent makes Y the top of the text.
void TextOut(QPainter& Canvas, std::int32_t X, std::int32_t Y, const QString& Text) {
  Canvas.drawText(X, Y + QFontMetrics(Canvas.font()).ascent(), Text);
}

// A tick label shaped once for both its width and its drawing: measuring it
// with QFontMetrics and drawing it with QPainter::drawText shaped it twice.
// The width is QFontMetrics::horizontalAdvance's (the shaped width rounded
// half up), the drawing puts the same glyphs at the same baseline.
class TShapedLabel {
public:
  TShapedLabel(const QString& Text, const QFont& Font, Qt::LayoutDirection Direction) : FLayout(Text, Font) {
    QTextOption Option;
    Option.setWrapMode(QTextOption::NoWrap);
    Option.setTextDirection(Direction);
    FLayout.setTextOption(Option);
    // Keeps the shaped glyphs after endLayout, so that Draw does not shape the text again.
    FLayout.setCacheEnabled(true);
    FLayout.beginLayout();
    FLine = FLayout.createLine();
    FLayout.endLayout();
  }
  std::int32_t Width() const { return FLine.isValid() ? qRound(FLine.horizontalAdvance()) : 0; }
  void Draw(QPainter& Canvas, std::int32_t X, std::int32_t Baseline) const {
    // QTextLine::draw expects the top of the line, so the ascent is taken off the baseline.
    if (FLine.isValid()) FLine.draw(&Canvas, QPointF(X, Baseline - FLine.ascent()));
  }

private:
  // FLine is only a handle into FLayout, so the two must stay together for the label's whole life.
  QTextLayout FLayout;
  QTextLine FLine;
};

}  // namespace

// ---------------------------------------------------------------------------
// Axis
// ---------------------------------------------------------------------------

std::int32_t TMavaGraphAxis::ToPixel(double V) const {
  // With Min 0 and Scale 2 the value 10 lies 20 pixels from the start: at Left + 20 on an x axis,
  // at Bottom - 20 on a y axis, as pixel rows grow downward.
  const TRect& P = Graph->PlotRect;
  const std::int32_t D = GraphRound((V - Min) * Scale);
  return IsX() ? D + P.Left : P.Bottom - D;
}

// Layout reserves a band, AxisRect stacks it and Draw fills it under this same test together with
// Visible. The three must agree, or bands would overlap or leave gaps.
bool TMavaGraphAxis::IsUsed() const {
  for (const auto& S : Graph->SeriesList)
    if (S->Visible && S->Count > 0 && (IsX() ? S->XAxis : S->YAxis) == this) return true;
  return false;
}

// Ticks are whole multiples of Step, so callers loop over integers and no rounding error builds
// up. The range reaches one step further at both ends, because trunc goes toward zero: Min 0.3,
// Max 9.7 and Step 2 give -1 to 5, and callers drop the ticks outside the plot. On false, First
// and Last are left untouched.
bool TMavaGraphAxis::TickRange(std::int64_t& First, std::int64_t& Last) const {
  if (!(std::fabs(Step) > 0) || !std::isfinite(Step)) return false;
  const double F = std::trunc(Min / Step) - 1, L = std::trunc(Max / Step) + 1;
  // Tested while still in double: converting a NaN or an oversized value to an integer would be
  // undefined. The limit on the count also bounds the callers' loops.
  if (!std::isfinite(F) || !std::isfinite(L) || L - F + 1 > MaxTicks || L < F) return false;
  First = static_cast<std::int64_t>(F);
  Last = static_cast<std::int64_t>(L);
  return true;
}

std::string TMavaGraphAxis::TickLabel(double V) const {
  if (IsX() && TimeAxis) {
    // Only the fraction of the day counts. floor keeps it from going negative: -0.25 becomes 0.75,
    // which is 18:00.
    double Day = V - std::floor(V);
    // A time just before midnight can round up to 86400000, a full day, which QTime does not
    // accept; the remainder turns it into 0.
    const int Ms = static_cast<int>(std::llround(Day * 86400000.0)) % 86400000;
    return QLocale().toString(QTime::fromMSecsSinceStartOfDay(Ms), QLocale::ShortFormat).toStdString();
  }
  // The limit is half a unit of the last decimal shown: with one decimal, -0.04 becomes 0.
  if (std::fabs(V) < 0.5 * std::pow(10.0, -Decimals)) V = 0;  // no "-0.0"
  // The program's separator, as the tables beside the graph write their
  // numbers: the locale's own digits, minus sign or decimal mark would mix
  // with theirs on one page (Bengali digits, a Swedish U+2212, an Arabic
  // decimal mark). No thousands separators.
  const char Separator = GetDecimalSeparator();
  // Seven significant digits: larger numbers are written with an exponent,
  // "1.500000E+07".
  if (std::fabs(V) >= 1e7) {
    char Buffer[64];
    // to_chars ignores the locale, so the loop below can rely on finding '.' and 'e'.
    const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, V, std::chars_format::scientific, 6);
    std::string Text(Buffer, End.ec == std::errc() ? End.ptr : Buffer);
    for (char& C : Text)
      if (C == '.') C = Separator;
      else if (C == 'e') C = 'E';
    return Text;
  }
  return FloatToStrFixed(V, 15, Decimals, Separator);
}

// The bounds start inverted, so that the first point replaces both. Series are not tested for
// Visible: a hidden one still widens the range.
void TMavaGraphAxis::FindRange() {
  FLo = T2DCoordinate{1e10, 1e10};
  FHi = T2DCoordinate{-1e10, -1e10};
  FHasPoints = false;
  for (const auto& S : Graph->SeriesList)
    if ((IsX() ? S->XAxis : S->YAxis) == this && S->Count > 0) {
      S->Extents(FLo, FHi);
      FHasPoints = true;
    }
}

void TMavaGraphAxis::Measure() { Measure(true); }

// Finds range, scale, step and decimals first, then the room the band needs, since the labels
// measured there depend on them. All of it is based on the current PlotRect, which is why Layout
// calls it again once the bands are taken off. Labels = false leaves out the overlap search of an
// x axis.
void TMavaGraphAxis::Measure(bool Labels) {
  Scale = 1;
  TMavaGraph& G = *Graph;
  // While Layout runs, its TRanges object has filled the range already; a call from elsewhere
  // finds it here.
  if (!FRangeKnown) FindRange();
  const T2DCoordinate Lo = FLo, Hi = FHi;
  const bool HasPoints = FHasPoints;
  double A = 0, B = 1;
  if (HasPoints) {
    const double DMin = IsX() ? Lo.X : Lo.Y, DMax = IsX() ? Hi.X : Hi.Y;
    // Halved before adding, so that the sum of two huge values cannot overflow.
    const double Centre = DMin / 2 + DMax / 2;
    // Slightly more than half the span, which leaves a margin of 1.5 per cent at either end: data
    // from 0 to 100 gives -1.5 to 101.5.
    double Half = 0.515 * (DMax - DMin);
    // All values equal (or too close to tell apart): a range around them,
    // so that the axis keeps a scale and ticks.
    if (!(Half > 1e-6) || Half < 1e-12 * std::fabs(Centre)) Half = std::max(std::fabs(Centre) * 0.05, 0.5);
    // The difference of two huge values of opposite sign can overflow to infinity; halving each
    // first avoids that.
    if (!std::isfinite(Half)) Half = std::fabs(DMin) / 2 + std::fabs(DMax) / 2;
    A = Centre - Half;
    B = Centre + Half;
    if (!IsX()) {
      int J = 0;
      for (const auto& Y : G.YAxes) {
        if (!Y->AlignZero) continue;
        // A hidden axis still counts when a visible series with points is plotted against it.
        bool Counts = Y->Visible;
        if (!Counts)
          for (const auto& S : G.SeriesList)
            if (S->Visible && S->Count > 0 && S->YAxis == Y.get()) Counts = true;
        if (Counts) ++J;
      }
      // With several such axes the range is made symmetric, so that zero falls at the same height
      // on each of them: 3 to 10 becomes -10 to 10, and -12 to 5 becomes -12 to 12.
      if (J > 1 && AlignZero) {
        if (std::fabs(A) >= std::fabs(B))
          B = std::fabs(A);
        else
          A = -std::fabs(B);
      }
    }
  }
  // Without AutoScale the Min and Max already set stay, and A and B go unused.
  if (AutoScale) {
    Min = A;
    Max = B;
    // Widens a short range about its middle: 4 to 6 with MinSpan 10 becomes 0 to 10. Min must come
    // first, as its formula needs the old Max. A MinSpan of 1e-5 or less has no effect.
    if (MinSpan > 1e-5 && MinSpan > Max - Min) {
      Min = (Min + Max - MinSpan) / 2;
      Max = Min + MinSpan;
    }
  }
  const TRect& P = G.PlotRect;
  // Two pixels less than the plot: Min falls on its left or bottom edge, Max two pixels short of
  // the opposite one.
  const double Pixels = IsX() ? P.Right - P.Left - 2 : P.Bottom - P.Top - 2;
  const double Span = Max - Min;
  // An empty or infinite span gets a tiny scale instead of a division by zero.
  Scale = std::fabs(Span) > 1e-6 && std::isfinite(Span) ? Pixels / Span : 1e-6;
  if (AutoScale) {
    Step = AxisStepForTime(Span > 0 ? Span : Min, TimeAxis);
    Decimals = DecimalsOfStep(Step);
  }
  // A hidden axis leaves only here, because its series still need its Min and Scale to place their
  // points. It takes up no room.
  if (!Visible) {
    PixelWidth = PixelHeight = 0;
    return;
  }
  const TAxisLengths L = AxisLengths(G);
  const QFontMetrics LabelM(LabelFont.ToQFont()), CaptionM(CaptionFont.ToQFont());
  std::int32_t Room = 2 * L.Offset + L.Tick;
  if (IsX()) {
    PixelWidth = P.Right - P.Left;
    if (ShowLabels) Room += LabelM.height();
    if (ShowCaption) Room += GraphRound(0.8 * CaptionM.height());
    PixelHeight = Room;
    // Can come last, since the height of the band does not depend on which labels are shown.
    if (Labels) AvoidLabelOverlap();
  } else {
    PixelHeight = P.Bottom - P.Top;
    // The width comes from the labels at the two ends of the range, written with the decimals
    // found above.
    if (ShowLabels)
      Room += std::max(LabelM.horizontalAdvance(ToQString(TickLabel(Min))),
                       LabelM.horizontalAdvance(ToQString(TickLabel(Max))));
    if (ShowCaption) Room += GraphRound(0.8 * CaptionM.height());
    PixelWidth = Room;
  }
}

// Changes the scale while the axis keeps its length in pixels, so the range grows as the scale
// shrinks. Going from scale 20 to 10 turns 0 to 10 into -5 to 15 about the centre, or into 0 to 20
// otherwise, where both ends are multiplied.
void TMavaGraphAxis::SetScale(double NewScale) {
  if (NewScale == 0 || !std::isfinite(NewScale)) return;
  const double Ratio = Scale / NewScale;
  Scale = NewScale;
  if (ScaleAboutCentre) {
    const double C = (Min + Max) / 2, H = (Max - Min) / 2 * Ratio;
    Min = C - H;
    Max = C + H;
  } else {
    Min *= Ratio;
    Max *= Ratio;
  }
  // The step was chosen for the old range, and so was the result of the overlap search.
  if (AutoScale) {
    Step = AxisStepForTime(Max - Min, TimeAxis);
    Decimals = DecimalsOfStep(Step);
    AvoidLabelOverlap();
  }
}

// Doubles Step until neighbouring labels of an x axis no longer overlap. A quick estimate comes
// first and can only confirm the present step; it is the measured search that changes it.
void TMavaGraphAxis::AvoidLabelOverlap() {
  if (!IsX() || !ShowLabels || !(std::fabs(Step) > 1e-6)) return;
  const QFont Font = LabelFont.ToQFont();
  const QFontMetrics M(Font);
  const TRect& P = Graph->PlotRect;
  // Usually the labels are far apart. For text whose shaped width is at
  // most the sum of its characters' advances (KernsOnlyCloser), that sum
  // rounded bounds the width QFontMetrics gives; wider labels reach further
  // to both sides, so labels apart at these widths are apart at their own,
  // and the step stands without shaping one label. Otherwise the search
  // below measures them.
  {
    std::int64_t First, Last;
    if (!TickRange(First, Last)) return;
    const QFontMetricsF MF(Font);
    bool Apart = true;
    // The lowest possible value, so that the first label cannot count as overlapping.
    std::int64_t PrevRight = INT64_MIN;
    for (std::int64_t I = First; I <= Last && Apart; ++I) {
      const std::int32_t Px = ToPixel(double(I) * Step);
      // Draw gives ticks outside the plot no label, so they are not tested either.
      if (Px < P.Left || Px > P.Right) continue;
      // The added space widens each label, which keeps a gap between neighbours.
      const QString Text = ToQString(TickLabel(double(I) * Step) + " ");
      if (!KernsOnlyCloser(Font, Text)) {
        Apart = false;
        break;
      }
      double Sum = 0;
      for (QChar C : Text) Sum += MF.horizontalAdvance(C);
      const std::int32_t W = qRound(Sum);
      // Labels are centred on their ticks. Two of width 40 at pixels 100 and 130 cover 80 to 120
      // and 110 to 150, so they overlap; labels that merely touch pass.
      const std::int64_t Left = Px - W / 2;
      if (Left < PrevRight) Apart = false;
      PrevRight = Left + W;
    }
    if (Apart) return;
  }
  // Five doublings at most, so the step grows by a factor of 32 at the utmost. The last doubling
  // is not measured again.
  for (int Try = 0; Try < 5; ++Try) {
    std::int64_t First, Last;
    if (!TickRange(First, Last)) return;
    bool Overlap = false;
    std::int64_t PrevRight = INT64_MIN;
    for (std::int64_t I = First; I <= Last && !Overlap; ++I) {
      const std::int32_t Px = ToPixel(double(I) * Step);
      if (Px < P.Left || Px > P.Right) continue;
      const std::int32_t W = M.horizontalAdvance(ToQString(TickLabel(double(I) * Step) + " "));
      const std::int64_t Left = Px - W / 2;
      if (Left < PrevRight) Overlap = true;
      PrevRight = Left + W;
    }
    if (!Overlap) return;
    Step *= 2;
    // A larger step may need fewer decimals. A fixed axis keeps the decimals it was given.
    if (AutoScale) Decimals = DecimalsOfStep(Step);
  }
}

// Axes of one side are stacked away from the plot in list order. If the first left axis is 40 wide
// and the plot starts at 100, the second one's band ends at 60. Side 0 is bottom or left, any
// other value top or right. The result holds only after Layout has set PlotRect and the pixel
// sizes.
TRect TMavaGraphAxis::AxisRect() const {
  const TMavaGraph& G = *Graph;
  const TRect& P = G.PlotRect;
  std::int32_t Before = 0;
  for (const auto& A : IsX() ? G.XAxes : G.YAxes) {
    if (A.get() == this) break;
    if (A->Side == Side && A->Visible && A->IsUsed()) Before += IsX() ? A->PixelHeight : A->PixelWidth;
  }
  // Along its own direction the band keeps the extent of the plot; only the other two edges are
  // changed below.
  TRect R = P;
  if (IsX()) {
    if (Side == 0) {
      R.Top = P.Bottom + Before;
      R.Bottom = R.Top + PixelHeight;
    } else {
      R.Bottom = P.Top - Before;
      R.Top = R.Bottom - PixelHeight;
    }
  } else {
    if (Side == 0) {
      R.Right = P.Left - Before;
      R.Left = R.Right - PixelWidth;
    } else {
      R.Left = P.Right + Before;
      R.Right = R.Left + PixelWidth;
    }
  }
  return R;
}

// Labels are painted while the ticks are walked, the collected lines afterwards: grid, zero line,
// ticks, minor ticks, each over the ones before. Needs the positions that Layout left in PlotRect
// and in the axes.
void TMavaGraphAxis::Draw(QPainter& Canvas) const {
  if (!Visible || !IsUsed()) return;
  const TMavaGraph& G = *Graph;
  const TRect& P = G.PlotRect;
  const TRect Band = AxisRect();
  const TAxisLengths L = AxisLengths(G);
  // Where the axis line runs: a row for an x axis, a column for a y axis.
  std::int32_t U;
  if (IsX())
    U = Side == 0 ? Band.Top + L.Offset : Band.Bottom - L.Offset;
  else
    U = Side == 0 ? Band.Right - L.Offset : Band.Left + L.Offset;
  Canvas.setBrush(Qt::NoBrush);
  // A step of zero suppresses line, ticks and labels, but the caption below is still drawn.
  if (Step != 0) {
    Canvas.setPen(GraphPen(Color, L.AxisWidth, psSolid));
    if (IsX())
      Line(Canvas, Band.Left, U, Band.Right, U);
    else
      Line(Canvas, U, Band.Top, U, Band.Bottom);
    std::int64_t First, Last;
    const bool Ticks = TickRange(First, Last);
    const QFont LabelQFont = LabelFont.ToQFont();
    const QFontMetrics LabelM(LabelQFont);
    const std::int32_t LabelGap = GraphRound(0.8 * L.Tick);
    // Lines of one pen go out together: a metafile gets one record for all
    // grid lines, one for the ticks and one for the minor ticks.
    QVector<QLine> GridLines, ZeroLines, TickLines, MinorLines;
    Canvas.setFont(LabelQFont);
    Canvas.setPen(ToQColor(LabelFont.Color));
    for (std::int64_t I = First; Ticks && I <= Last; ++I) {
      const double V = double(I) * Step;
      const std::int32_t Pos = ToPixel(V);
      // Grid lines leave out the edges of the plot, where they would run along its frame; ticks
      // and labels include them, hence the second test.
      const bool Inside = IsX() ? Pos > P.Left && Pos < P.Right : Pos > P.Top && Pos < P.Bottom;
      const bool Within = IsX() ? Pos >= P.Left && Pos <= P.Right : Pos >= P.Top && Pos <= P.Bottom;
      const QLine Across = IsX() ? QLine(Pos, P.Top, Pos, P.Bottom) : QLine(P.Left, Pos, P.Right, Pos);
      // The zero line replaces the grid line there and is drawn even when the grid is off. The
      // tolerance is an absolute one.
      if (Inside && AlignZero && std::fabs(V) < 1e-6)
        ZeroLines << Across;
      else if (Inside && ShowGrid)
        GridLines << Across;
      if (Within)
        TickLines << (IsX() ? QLine(Pos, U - L.Tick / 2, Pos, U + L.Tick / 2)
                            : QLine(U - L.Tick / 2, Pos, U + L.Tick / 2, Pos));
      // Labels of ticks beyond the plot would land in the neighbouring
      // bands or outside the picture: only ticks within the plot get one.
      if (ShowLabels && Within) {
        const TShapedLabel Label(ToQString(TickLabel(V)), LabelQFont, Canvas.layoutDirection());
        const std::int32_t W = Label.Width(), H = LabelM.height();
        if (IsX())
          Label.Draw(Canvas, Pos - W / 2, (Side == 0 ? U + LabelGap : U - LabelGap - H) + LabelM.ascent());
        else
          Label.Draw(Canvas, Side == 1 ? U + LabelGap : U - LabelGap - W, Pos - H / 2 + LabelM.ascent());
      }
    }
    if (!GridLines.isEmpty()) {
      Canvas.setPen(GraphPen(Color, 1, GridStyle));
      Canvas.drawLines(GridLines);
    }
    if (!ZeroLines.isEmpty()) {
      Canvas.setPen(GraphPen(0x808080, 2, psSolid));
      Canvas.drawLines(ZeroLines);
    }
    if (!TickLines.isEmpty()) {
      Canvas.setPen(GraphPen(Color, L.TickWidth, psSolid));
      Canvas.drawLines(TickLines);
    }
    if (Ticks && ShowMinorTicks) {
      const std::int32_t Half = L.Minor / 2;
      // Toward the plot: up from a lower x axis, right from a left y axis.
      const std::int32_t Inward = (IsX() ? (Side == 0 ? -1 : 1) : (Side == 0 ? 1 : -1)) * (L.Minor / 2);
      // Ten parts per step, counted in integers like the ticks. K divisible by 5 marks the halves
      // and the labelled ticks themselves, and gets a line across the axis; the others reach only
      // toward the plot. TickRange has already limited the number of rounds.
      for (std::int64_t K = 10 * First; K <= 10 * Last; ++K) {
        const std::int32_t Pos = ToPixel(double(K) * Step / 10);
        const bool In = IsX() ? Pos >= P.Left && Pos <= P.Right : Pos > P.Top && Pos < P.Bottom;
        if (!In) continue;
        if (K % 5 == 0)
          MinorLines << (IsX() ? QLine(Pos, U - Half, Pos, U + Half) : QLine(U - Half, Pos, U + Half, Pos));
        else
          MinorLines << (IsX() ? QLine(Pos, U, Pos, U + Inward) : QLine(U, Pos, U + Inward, Pos));
      }
      if (!MinorLines.isEmpty()) {
        Canvas.setPen(GraphPen(IsX() ? clBlack : Color, 1, psSolid));
        Canvas.drawLines(MinorLines);
      }
    }
  }
  if (ShowCaption && !Caption.empty()) {
    // Decoding works in place, so it gets a copy and Caption keeps its entities.
    std::string Text = Caption;
    DecodeHTMLEntities(Text);
    const QString Q = ToQString(Text);
    const QFont F = CaptionFont.ToQFont();
    const QFontMetrics M(F);
    Canvas.setFont(F);
    Canvas.setPen(ToQColor(CaptionFont.Color));
    const std::int32_t H = M.height(), W = M.horizontalAdvance(Q);
    if (IsX()) {
      const std::int32_t X = (Band.Left + Band.Right - W) / 2;
      // Either way a fifth of the text height stays free at the outer edge of the band: the lower
      // caption starts 1.2 heights above it, one height being the text itself.
      TextOut(Canvas, X, Side == 1 ? Band.Top + GraphRound(0.2 * H) : Band.Bottom - GraphRound(1.2 * H), Q);
    } else {
      const std::int32_t X = Side == 0 ? Band.Left + GraphRound(0.2 * H) : Band.Right - GraphRound(1.2 * H);
      // The turned text runs upward from Y, so it starts half its width below the middle: a band
      // from 100 to 300 and W = 60 give 230, and the text ends at 170.
      const std::int32_t Y = (Band.Top + Band.Bottom + W) / 2;
      Canvas.save();
      Canvas.translate(X, Y);
      Canvas.rotate(-90);
      // After the turn the text's own downward direction points right on the page, so the ascent
      // moves the baseline right and X stays the left edge of the caption.
      Canvas.drawText(0, M.ascent(), Q);
      Canvas.restore();
    }
  }
}

// ---------------------------------------------------------------------------
// Graph
// ---------------------------------------------------------------------------

void TMavaGraph::Layout() {
  // Each axis finds its data range once: Measure runs twice below.
  struct TRanges {
    TMavaGraph& G;
    // Lives as long as Layout runs. The destructor drops the ranges on every way out, an exception
    // included, so that a later Measure does not use outdated ones.
    explicit TRanges(TMavaGraph& AGraph) : G(AGraph) {
      // Each series's box once, for its x axis and its y axis; the axis
      // takes the box of its series' boxes, as FindRange takes that of
      // their points.
      std::vector<std::pair<T2DCoordinate, T2DCoordinate>> Boxes;
      Boxes.reserve(G.SeriesList.size());
      for (const auto& S : G.SeriesList) {
        // A series without points keeps this inverted box; the loop below skips it by its Count.
        T2DCoordinate Lo{1e10, 1e10}, Hi{-1e10, -1e10};
        if (S->Count > 0) S->Extents(Lo, Hi);
        Boxes.emplace_back(Lo, Hi);
      }
      for (auto* List : {&G.XAxes, &G.YAxes})
        for (const auto& A : *List) {
          A->FLo = T2DCoordinate{1e10, 1e10};
          A->FHi = T2DCoordinate{-1e10, -1e10};
          A->FHasPoints = false;
          for (size_t I = 0; I < G.SeriesList.size(); ++I) {
            const TMavaGraphSeries& S = *G.SeriesList[I];
            if ((A->IsX() ? S.XAxis : S.YAxis) != A.get() || S.Count <= 0) continue;
            const auto& [Lo, Hi] = Boxes[I];
            if (Lo.X < A->FLo.X) A->FLo.X = Lo.X;
            if (Lo.Y < A->FLo.Y) A->FLo.Y = Lo.Y;
            if (Hi.X > A->FHi.X) A->FHi.X = Hi.X;
            if (Hi.Y > A->FHi.Y) A->FHi.Y = Hi.Y;
            A->FHasPoints = true;
          }
          // Set for an axis without points too: Measure then takes 0 to 1 without searching again.
          A->FRangeKnown = true;
        }
    }
    ~TRanges() {
      for (auto* List : {&G.XAxes, &G.YAxes})
        for (const auto& A : *List) A->FRangeKnown = false;
    }
  } Ranges(*this);
  ScaleFonts();
  // Starts as the whole picture less a margin of 5 pixels; title, legend and axis bands are then
  // cut off in turn.
  PlotRect = TRect{5, 5, Width - 5, Height - 5};
  if (Options.ShowTitle && !Options.Title.empty()) {
    const QFontMetrics M(Options.Font.ToQFont());
    // The height of 1 is only a start: boundingRect returns the height the wrapped title really
    // needs.
    const QRect R = M.boundingRect(QRect(PlotRect.Left, PlotRect.Top, std::max(PlotRect.Right - PlotRect.Left, 1), 1),
                                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, ToQString(Options.Title));
    PlotRect.Top = PlotRect.Top + R.height();
  }
  std::int32_t A = 0;
  std::optional<QFontMetrics> NameM;  // the name font is the graph's, the same for every series
  for (const auto& S : SeriesList)
    if (S->ShowsInLegend()) {
      if (!NameM) NameM.emplace(S->NameFont());
      A = std::max(A, NameM->horizontalAdvance(ToQString(S->Name)));
    }
  if (A > 0) {
    const std::int32_t W = PlotRect.Right - PlotRect.Left;
    Legend.Rect = PlotRect;
    // The legend gets 1.3 times the widest name, but at most a fifth of the width. With W = 1000,
    // a name of 100 gives 130 and one of 300 gives 200; a gap of 10 follows.
    Legend.Rect.Left = PlotRect.Right - std::min(W / 5, A * 13 / 10);
    PlotRect.Right = Legend.Rect.Left - W / 100;
  }
  for (const auto& X : XAxes) {
    // A fixed step keeps what the overlap search makes of it (it doubles
    // the step), an automatic one is found again in the second round.
    X->Measure(!X->AutoScale);
    if (X->Visible && X->IsUsed()) {
      if (X->Side == 0)
        PlotRect.Bottom -= X->PixelHeight;
      else
        PlotRect.Top += X->PixelHeight;
    }
  }
  // Comes after the x axes, so that the y axes are measured at the final plot height.
  for (const auto& Y : YAxes) {
    Y->Measure();
    if (Y->Visible && Y->IsUsed()) {
      if (Y->Side == 0)
        PlotRect.Left += Y->PixelWidth;
      else
        PlotRect.Right -= Y->PixelWidth;
    }
  }
  // The second round works with the final plot, which the first scales did not know yet. The bands
  // are not cut off again.
  for (const auto& X : XAxes) X->Measure();
  for (const auto& Y : YAxes) Y->Measure();
  // The larger scale is lowered to the smaller one, so the range on that axis gets longer while
  // the plot keeps its size. Must follow the second round, which would overwrite the scales.
  for (const auto& S : SeriesList)
    if (S->Visible && S->EqualScale && S->XAxis && S->YAxis) {
      if (S->XAxis->Scale > S->YAxis->Scale)
        S->XAxis->SetScale(S->YAxis->Scale);
      else if (S->YAxis->Scale > S->XAxis->Scale)
        S->YAxis->SetScale(S->XAxis->Scale);
    }
  if (Legend.Visible) {
    // Only now is the height of the plot known; left and right were set before the axes took their
    // room.
    Legend.Rect.Top = PlotRect.Top;
    Legend.Rect.Bottom = PlotRect.Bottom;
  }
}

void TMavaGraph::DrawAxes(QPainter& Canvas) {
  for (const auto& X : XAxes) X->Draw(Canvas);
  for (const auto& Y : YAxes) Y->Draw(Canvas);
  if (Options.ShowTitle && !Options.Title.empty()) {
    Canvas.setBrush(Qt::NoBrush);
    const QFont F = Options.Font.ToQFont();
    const QFontMetrics M(F);
    const QString T = ToQString(Options.Title);
    const std::int32_t W = std::max(PlotRect.Right - PlotRect.Left, 1);
    const QRect R = M.boundingRect(QRect(PlotRect.Left, 5, W, 1), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, T);
    Canvas.setFont(F);
    Canvas.setPen(ToQColor(Options.Font.Color));
    Canvas.drawText(QRect(PlotRect.Left, 5, W, R.height()), Qt::AlignCenter | Qt::TextWordWrap, T);
  }
}

// Paints from back to front: background, legend, plot frame, filled areas, axes with grid, the
// other series, and the collected labels last. LabelPlacer exists only during this call; the
// series hand it their texts while they draw.
void TMavaGraph::Draw(QPainter& Canvas) {
  // Written back to the fields, because Layout and the drawing code read them. Zero or negative
  // sizes become 1.
  Width = std::clamp(Width, 1, MaxGraphSize);
  Height = std::clamp(Height, 1, MaxGraphSize);
  LabelPlacer = std::make_unique<TMavaTextOptimizer>(&Canvas, Width, Height);
  Layout();
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  Canvas.setClipping(false);
  // Source mode replaces whatever the picture held; pen and brush share one colour, so the whole
  // area is covered.
  Canvas.setCompositionMode(QPainter::CompositionMode_Source);
  Canvas.setPen(ToQColor(Color));
  Canvas.setBrush(ToQColor(Color));
  GdiRectangle(Canvas, 0, 0, Width, Height);
  Canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (Legend.Visible) Legend.Draw(Canvas);
  Canvas.setClipping(false);
  // When only the fill differs, the outline takes the background colour, so no frame shows.
  if (Border.Visible || Border.FillColor != Color) {
    Canvas.setPen(Border.Visible ? GraphPen(Border.PenColor, Border.LineWidth(), Border.PenStyle)
                                 : GraphPen(Color, Border.LineWidth(), psSolid));
    if (Border.FillColor != Color)
      Canvas.setBrush(ToQColor(Border.FillColor));
    else
      Canvas.setBrush(Qt::NoBrush);
    GdiRectangle(Canvas, PlotRect.Left - 1, PlotRect.Top - 1, PlotRect.Right + 1, PlotRect.Bottom + 1);
  }
  Canvas.setBrush(Qt::NoBrush);
  const QRect Clip(PlotRect.Left, PlotRect.Top, std::max(PlotRect.Right - PlotRect.Left, 0),
                   std::max(PlotRect.Bottom - PlotRect.Top, 0));
  // Areas first, the largest at the bottom, so that small ones stay visible.
  std::vector<TMavaGraphSeries*> Areas;
  std::vector<double> Sizes;
  for (const auto& S : SeriesList)
    if (S->Kind == SkFilled && S->FillStyle != bsClear) {
      Areas.push_back(S.get());
      Sizes.push_back(S->Area());
    }
  std::vector<bool> Done(Areas.size(), false);
  // Each round takes the largest area not yet drawn; Pick equal to the count means none chosen
  // yet. The strict comparison keeps equal areas in list order: sizes 5, 9, 9 are drawn as second,
  // third, first.
  for (size_t N = 0; N < Areas.size(); ++N) {
    size_t Pick = Areas.size();
    for (size_t I = 0; I < Areas.size(); ++I)
      if (!Done[I] && (Pick == Areas.size() || Sizes[I] > Sizes[Pick])) Pick = I;
    Done[Pick] = true;
    Canvas.setClipRect(Clip);
    Areas[Pick]->Draw(Canvas);
  }
  // The axis bands lie outside the plot, so clipping to it would hide them.
  Canvas.setClipping(false);
  // Between areas and curves, so that the grid shows on top of the filled areas but beneath the
  // lines.
  DrawAxes(Canvas);
  Canvas.setClipRect(Clip);
  for (const auto& S : SeriesList) {
    // Skips what was drawn above. A filled series with a clear brush is not in Areas and gets its
    // turn here.
    if (std::find(Areas.begin(), Areas.end(), S.get()) != Areas.end()) continue;
    Canvas.setClipRect(Clip);
    S->Draw(Canvas);
  }
  Canvas.setClipRect(Clip);
  // Called while LabelPlacer still exists and before the labels are placed and painted.
  if (OnAfterDraw) OnAfterDraw(*this);
  if (OptimizeLabels) LabelPlacer->Optimize(PlotRect);
  LabelPlacer->Draw();
  Canvas.setClipping(false);
  // It was given the address of the painter, which belongs to the caller and may end right after
  // this call.
  LabelPlacer.reset();
}

// Draws into the member Bitmap, which is reused while its size fits, and returns a copy. A
// translucent area is blended only when the painter's device is that very image, so drawing into
// another bitmap would change the result.
std::unique_ptr<TMavaBitmap> TMavaGraph::GetBitmap() {
  const int W = std::clamp(Width, 1, MaxGraphSize), H = std::clamp(Height, 1, MaxGraphSize);
  if (Bitmap.Width() != W || Bitmap.Height() != H || Bitmap.PixelFormat() != pf24bit)
    Bitmap.Recreate(W, H, pf24bit);
  {
    // The inner block ends the painter before the image is copied.
    QPainter Canvas(&Bitmap.Image);
    Draw(Canvas);
  }
  return std::make_unique<TMavaBitmap>(Bitmap);
}

std::unique_ptr<TMetafile> TMavaGraph::GetMetafile() {
  auto M = std::make_unique<TMetafile>();
  M->SetWidth(std::clamp(Width, 1, MaxGraphSize));
  M->SetHeight(std::clamp(Height, 1, MaxGraphSize));
  TMetafileCanvas MC(*M);
  // Tells the series to thin out their polylines and to mix translucent colours with white instead
  // of blending pixels. Reset on both ways out, or later bitmaps would be drawn in this manner
  // too.
  DrawingToCanvas = true;
  try {
    QPainter Canvas(&MC);
    Draw(Canvas);
  } catch (...) {
    DrawingToCanvas = false;
    throw;
  }
  DrawingToCanvas = false;
  // Comes after the inner block, when the painter on MC has ended.
  MC.Finish();
  return M;
}
