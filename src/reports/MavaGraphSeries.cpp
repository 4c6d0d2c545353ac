// Drawing the graph's content: series by kind, markers, point labels, curve
// names, filled and hatched areas and the legend; the entity table of names
// and captions.
#include <QFontMetrics>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaDrawingHelpers.h"
#include "foundation/MavaPolygon2D.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportCanvas.h"

namespace mavagraph {

QColor ToQColor(TColor C) { return QColor(GetRValue(C), GetGValue(C), GetBValue(C)); }

Qt::PenStyle ToQtPenStyle(TPenStyle S) {
  switch (S) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

QPen GraphPen(TColor C, std::int32_t Width, TPenStyle Style) {
  QPen P(ToQColor(C));
  P.setStyle(ToQtPenStyle(Style));
  P.setWidth(std::max(Width, 1));
  const bool Wide = Width > 1 && Style == psSolid;
  P.setCapStyle(Wide ? Qt::RoundCap : Qt::SquareCap);
  P.setJoinStyle(Wide ? Qt::RoundJoin : Qt::MiterJoin);
  if (!Wide) P.setCapStyle(Qt::FlatCap);
  return P;
}

void GdiRectangle(QPainter& Canvas, std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B) {
  if (R <= L || B <= T) return;
  if (Canvas.pen().style() == Qt::NoPen) {
    if (Canvas.brush().style() != Qt::NoBrush) Canvas.fillRect(QRect(L, T, R - L, B - T), Canvas.brush());
    return;
  }
  // A width-1 outline of a w x h box covers columns L..R-1.
  const int W = Canvas.pen().width();
  const int In = W / 2;
  if (Canvas.brush().style() != Qt::NoBrush) Canvas.fillRect(QRect(L, T, R - L, B - T), Canvas.brush());
  const QBrush Old = Canvas.brush();
  Canvas.setBrush(Qt::NoBrush);
  Canvas.drawRect(QRect(L + In, T + In, std::max(R - L - 1 - 2 * In, 0), std::max(B - T - 1 - 2 * In, 0)));
  Canvas.setBrush(Old);
}

void Line(QPainter& Canvas, std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
  Canvas.drawLine(X1, Y1, X2, Y2);
}

QString ToQString(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())); }

namespace {

struct TCut {
  double X, Y;
};

// The crossing of the sweep line A-B (ends included) with the edge P-Q (from
// P up to but not including Q); false when there is none.
bool SegmentIntersection(double AX, double AY, double BX, double BY, const TMavaIntPoint& P,
                         const TMavaIntPoint& Q, TCut& Out) {
  const double RX = BX - AX, RY = BY - AY, SX = double(Q.X) - P.X, SY = double(Q.Y) - P.Y;
  const double D = RX * SY - RY * SX;
  if (D == 0) return false;
  const double QX = P.X - AX, QY = P.Y - AY;
  const double T = (QX * SY - QY * SX) / D, U = (QX * RY - QY * RX) / D;
  if (T < 0 || T > 1 || U < 0 || U >= 1) return false;
  Out = TCut{AX + T * RX, AY + T * RY};
  return true;
}

void OneHatch(QPainter& Canvas, int Dir, std::int32_t Spacing, const TRect& Clip, const TMavaPointArray& Points,
              const TScreenPolygonTest& Inside, std::int32_t X0, std::int32_t Y0, std::int32_t X1, std::int32_t Y1) {
  // Dir: 0 horizontal, 1 vertical, 2 forward diagonal (up and right),
  // 3 backward diagonal (down and right).
  const double L = 10.0 * (double(X1) - X0) + (double(Y1) - Y0);
  const int N = static_cast<int>(Points.size());
  // The sweep starts that can reach the clip rectangle: a line whose
  // invariant (y, x, x + y or x - y) lies outside the clip's range of it
  // draws nothing, so it is not swept at all.
  double Start, Stop, Lo, Hi;
  if (Dir == 0) {
    Start = double(Y0) - 10;
    Stop = Y1;
    Lo = Clip.Top;
    Hi = Clip.Bottom;
  } else if (Dir == 1) {
    Start = double(X0) - 10;
    Stop = X1;
    Lo = Clip.Left;
    Hi = Clip.Right;
  } else if (Dir == 2) {
    Start = double(X0) - (double(Y1) - Y0) - 10;
    Stop = X1;
    Lo = double(Clip.Left) + Clip.Top - (double(Y1) + 10);
    Hi = double(Clip.Right) + Clip.Bottom - (double(Y1) + 10);
  } else {
    Start = double(X0) - (double(Y1) - Y0) - 10;
    Stop = X1;
    Lo = double(Clip.Left) - Clip.Bottom + (double(Y0) - 10);
    Hi = double(Clip.Right) - Clip.Top + (double(Y0) - 10);
  }
  double K0 = std::max(0.0, std::ceil((Lo - Start) / Spacing));
  const double K1 = std::floor((std::min(Stop, Hi) - Start) / Spacing);
  if (K1 < K0) return;
  // Each edge can only meet the sweeps whose invariant lies between those
  // of its ends, so it is listed for those sweeps alone (one sweep more on
  // either side for round-off; the crossing test below stays exact). A
  // sweep then tests the few edges near it instead of every edge.
  const std::int64_t Sweeps = static_cast<std::int64_t>(K1 - K0) + 1;
  auto Invariant = [&](const TMavaIntPoint& P) {
    switch (Dir) {
      case 0: return double(P.Y);
      case 1: return double(P.X);
      case 2: return double(P.X) + P.Y - (double(Y1) + 10);
      default: return double(P.X) - P.Y + (double(Y0) - 10);
    }
  };
  // The lists are kept to a few million entries; a polygon of very many
  // long edges is swept against all its edges, as it would be without them.
  std::vector<std::int32_t> First(static_cast<std::size_t>(Sweeps) + 1, 0), Edges;
  std::vector<std::pair<std::int64_t, std::int64_t>> Spans(static_cast<std::size_t>(N));
  std::int64_t Listed = 0;
  for (int I = 0; I < N; ++I) {
    const double A = Invariant(Points[I]), B = Invariant(Points[(I + 1) % N]);
    const double From = std::floor((std::min(A, B) - Start) / Spacing) - 1 - K0;
    const double To = std::ceil((std::max(A, B) - Start) / Spacing) + 1 - K0;
    const auto F = static_cast<std::int64_t>(std::clamp(From, 0.0, double(Sweeps)));
    const auto T = static_cast<std::int64_t>(std::clamp(To, -1.0, double(Sweeps - 1)));
    Spans[static_cast<std::size_t>(I)] = {F, T};
    if (T >= F) Listed += T - F + 1;
  }
  const bool AllEdges = Listed > 4'000'000;
  if (!AllEdges) {
    for (const auto& [F, T] : Spans)
      for (std::int64_t K = F; K <= T; ++K) ++First[static_cast<std::size_t>(K) + 1];
    for (std::size_t K = 0; K + 1 < First.size(); ++K) First[K + 1] += First[K];
    Edges.resize(static_cast<std::size_t>(First.back()));
    std::vector<std::int32_t> Fill(First.begin(), First.end() - 1);
    for (int I = 0; I < N; ++I)
      for (std::int64_t K = Spans[static_cast<std::size_t>(I)].first; K <= Spans[static_cast<std::size_t>(I)].second;
           ++K)
        Edges[static_cast<std::size_t>(Fill[static_cast<std::size_t>(K)]++)] = I;
  }
  std::vector<TCut> Cuts;
  QVector<QLine> Lines;
  for (double K = K0; K <= K1; ++K) {
    const auto Sweep = static_cast<std::size_t>(K - K0);
    const double S = Start + K * Spacing;
    double AX, AY, BX, BY;
    switch (Dir) {
      case 0: AX = double(X0) - 10; AY = S; BX = AX + L; BY = S; break;
      case 1: AX = S; AY = double(Y0) - 10; BX = S; BY = AY + L; break;
      case 2: AX = S; AY = double(Y1) + 10; BX = AX + L / std::sqrt(2.0); BY = AY - L / std::sqrt(2.0); break;
      default: AX = S; AY = double(Y0) - 10; BX = AX + L / std::sqrt(2.0); BY = AY + L / std::sqrt(2.0); break;
    }
    Cuts.clear();
    const std::int32_t EdgeFrom = AllEdges ? 0 : First[Sweep], EdgeTo = AllEdges ? N : First[Sweep + 1];
    for (std::int32_t E = EdgeFrom; E < EdgeTo; ++E) {
      const int I = AllEdges ? E : Edges[static_cast<std::size_t>(E)];
      TCut C;
      if (SegmentIntersection(AX, AY, BX, BY, Points[I], Points[(I + 1) % N], C)) Cuts.push_back(C);
    }
    if (Cuts.size() < 2) continue;
    std::sort(Cuts.begin(), Cuts.end(),
              [Dir](const TCut& A, const TCut& B) { return Dir == 0 ? A.X > B.X : A.Y > B.Y; });
    for (size_t I = 0; I + 1 < Cuts.size(); ++I) {
      // The piece is drawn when it reaches the clip rectangle and lies
      // inside the polygon; the cheaper clip goes first.
      TMavaIntPoint P1{GraphRound(Cuts[I].X), GraphRound(Cuts[I].Y)};
      TMavaIntPoint P2{GraphRound(Cuts[I + 1].X), GraphRound(Cuts[I + 1].Y)};
      if (!ClipSegmentToRect(P1, P2, TMavaIntPoint{Clip.Left, Clip.Top}, TMavaIntPoint{Clip.Right, Clip.Bottom}))
        continue;
      const TMavaIntPoint Mid{GraphRound((Cuts[I].X + Cuts[I + 1].X) / 2), GraphRound((Cuts[I].Y + Cuts[I + 1].Y) / 2)};
      if (Inside.Contains(Mid)) Lines << QLine(P1.X, P1.Y, P2.X, P2.Y);
    }
  }
  if (!Lines.isEmpty()) Canvas.drawLines(Lines);
}

}  // namespace

void HatchPolygon(QPainter& Canvas, TBrushStyle Style, std::int32_t Spacing, const TRect& Clip,
                  const TMavaPointArray& Points) {
  if (Points.size() < 3 || Style == bsClear || Style == bsSolid) return;
  Spacing = std::max(Spacing, 1);
  std::int32_t X0 = Points[0].X, Y0 = Points[0].Y, X1 = X0, Y1 = Y0;
  for (const TMavaIntPoint& P : Points) {
    X0 = std::min(X0, P.X);
    Y0 = std::min(Y0, P.Y);
    X1 = std::max(X1, P.X);
    Y1 = std::max(Y1, P.Y);
  }
  const TScreenPolygonTest Inside(Points, static_cast<int>(Points.size()));
  auto Do = [&](int Dir) { OneHatch(Canvas, Dir, Spacing, Clip, Points, Inside, X0, Y0, X1, Y1); };
  switch (Style) {
    case bsHorizontal: Do(0); break;
    case bsVertical: Do(1); break;
    case bsFDiagonal: Do(2); break;
    case bsBDiagonal: Do(3); break;
    case bsCross: Do(1); Do(0); break;
    case bsDiagCross: Do(3); Do(2); break;
    default: break;
  }
}

}  // namespace mavagraph

using namespace mavagraph;

// ---------------------------------------------------------------------------
// Entities
// ---------------------------------------------------------------------------

namespace {

void AppendUtf8(std::string& Out, unsigned Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

}  // namespace

void DecodeHTMLEntities(std::string& Text) {
  size_t I = 0;
  while (I < Text.size()) {
    if (Text[I] != '&') {
      ++I;
      continue;
    }
    const size_t End = Text.find_first_of(" ;", I + 1);
    std::string Entity;
    bool Terminated = End != std::string::npos;
    if (Terminated)
      Entity = Text.substr(I, End - I);
    else if (I == 0)
      Entity = Text;
    std::string Replacement;
    bool Known = false;
    if (Entity.size() > 2 && Entity[1] == '#') {
      const std::string Digits = Entity.substr(2);
      if (Digits.size() <= 9 && std::all_of(Digits.begin(), Digits.end(), [](char C) { return C >= '0' && C <= '9'; })) {
        const unsigned Code = static_cast<unsigned>(std::stoul(Digits)) % 256;
        if (Code != 0) {
          AppendUtf8(Replacement, Code);
          Known = true;
        }
      }
    } else if (!Entity.empty()) {
      static const std::pair<const char*, unsigned> Table[] = {
          {"&nbsp", 32}, {"&lt", '<'},      {"&gt", '>'},      {"&amp", '&'},   {"&deg", 176},
          {"&eacute", 233}, {"&ocirc", 244}, {"&quot", '"'}, {"&copy", 169}};
      for (const auto& [Name, Code] : Table)
        if (Entity == Name) {
          AppendUtf8(Replacement, Code);
          Known = true;
        }
    }
    if (!Known) {
      ++I;
      continue;
    }
    const size_t Length = Entity.size() + (Terminated ? 1 : 0);
    Text.replace(I, Length, Replacement);
    I += Replacement.size();
  }
}

// ---------------------------------------------------------------------------
// Series
// ---------------------------------------------------------------------------

TMavaIntPoint TMavaGraphSeries::ToPixel(double X, double Y) const {
  const TRect& P = Graph->PlotRect;
  return TMavaIntPoint{GraphRound((X - XAxis->Min) * XAxis->Scale) + P.Left,
                       P.Bottom - GraphRound((Y - YAxis->Min) * YAxis->Scale)};
}

QFont TMavaGraphSeries::NameFont() const {
  TMavaCanvasFont F;
  F.Name = "Arial";
  F.Height = FontHeight();
  return F.ToQFont();
}

void TMavaGraphSeries::DrawPolyline(QPainter& Canvas, const TMavaPointArray& Pixels, bool Closed) const {
  const TRect& R = Graph->PlotRect;
  const int N = static_cast<int>(Pixels.size());
  if (N < 2) return;
  const bool Solid = PenStyle == psSolid;
  bool AllInside = true;
  for (const TMavaIntPoint& P : Pixels)
    if (P.X < R.Left || P.X > R.Right || P.Y < R.Top || P.Y > R.Bottom) AllInside = false;
  if (AllInside) {
    // One polyline: the dash pattern runs on along the curve.
    QPolygon Q(N + (Closed ? 1 : 0));
    QPoint* D = Q.data();
    for (int I = 0; I < N; ++I) D[I] = QPoint(Pixels[I].X, Pixels[I].Y);
    if (Closed) D[N] = QPoint(Pixels[0].X, Pixels[0].Y);
    Canvas.drawPolyline(Q);
    return;
  }
  // Segment by segment, each clipped to the plot. Solid pens join the
  // unclipped runs into polylines (the same pixels, fewer records).
  const TMavaIntPoint TL{R.Left, R.Top}, BR{R.Right, R.Bottom};
  QPolygon Run;
  auto Flush = [&] {
    if (Run.size() >= 2) Canvas.drawPolyline(Run);
    Run.clear();
  };
  const int Segments = Closed ? N : N - 1;
  for (int I = 0; I < Segments; ++I) {
    TMavaIntPoint A = Pixels[I], B = Pixels[(I + 1) % N];
    const TMavaIntPoint A0 = A, B0 = B;
    if (!ClipSegmentToRect(A, B, TL, BR)) {
      Flush();
      continue;
    }
    const bool Whole = A.X == A0.X && A.Y == A0.Y && B.X == B0.X && B.Y == B0.Y;
    if (!Solid || !Whole) {
      Flush();
      Canvas.drawLine(A.X, A.Y, B.X, B.Y);
      continue;
    }
    if (Run.isEmpty()) Run << QPoint(A.X, A.Y);
    Run << QPoint(B.X, B.Y);
  }
  Flush();
}

void TMavaGraphSeries::Draw(QPainter& Canvas) {
  if (!Visible) return;
  if (!Prepared) Prepare();
  TMavaGraph& G = *Graph;
  const TColor C = GetColor();
  TMavaPointArray Pixels;
  switch (Kind) {
    case SkPolyline:
    case SkFilled:
    {
      // ToPixel for every point, its terms taken out of the loop.
      const double XMin = XAxis->Min, XScale = XAxis->Scale, YMin = YAxis->Min, YScale = YAxis->Scale;
      const std::int32_t Left = G.PlotRect.Left, Bottom = G.PlotRect.Bottom;
      Pixels.resize(static_cast<size_t>(std::max(Count, 0)));
      for (int I = 0; I < Count; ++I) {
        const TMavaSeriesPoint& P = Points[static_cast<size_t>(I)];
        Pixels[static_cast<size_t>(I)] =
            TMavaIntPoint{GraphRound((P.X - XMin) * XScale) + Left, Bottom - GraphRound((P.Y - YMin) * YScale)};
      }
      break;
    }
    case SkSpline:
      if (Count >= 2) {
        Pixels.reserve(250);
        for (int J = 0; J < 250; ++J) {
          const T2DCoordinate P = Evaluate(J / 249.0);
          Pixels.push_back(ToPixel(P.X, P.Y));
        }
      }
      break;
    case SkRegression:
      if (Count >= 2) {
        double Lo = Points[0].X, Hi = Lo;
        for (int I = 1; I < Count; ++I) {
          Lo = std::min(Lo, Points[I].X);
          Hi = std::max(Hi, Points[I].X);
        }
        Pixels.push_back(ToPixel(Lo, Slope * Lo + Intercept));
        Pixels.push_back(ToPixel(Hi, Slope * Hi + Intercept));
      }
      break;
    case SkLabels: {
      TMavaCanvasFont F;
      F.Height = -std::max(GraphRound(G.SizeSum() * 0.005), 7);
      const QFont QF = F.ToQFont();
      const QFontMetrics M(QF);
      Canvas.setFont(QF);
      Canvas.setPen(ToQColor(C));
      Canvas.setBrush(Qt::NoBrush);
      for (int I = 0; I < Count; ++I) {
        const TMavaIntPoint P = ToPixel(Points[I].X, Points[I].Y);
        const QString T = ToQString(Points[I].Text);
        Canvas.drawText(P.X - M.horizontalAdvance(T) / 2, P.Y + M.ascent(), T);
      }
      return;
    }
    default: break;
  }
  Canvas.setPen(GraphPen(C, LineWidth(), PenStyle));
  if (G.DrawingToCanvas && Pixels.size() > 2) {
    std::int32_t N = static_cast<std::int32_t>(Pixels.size());
    SimplifyScreenPolyline(Pixels, N);
    Pixels.resize(static_cast<size_t>(N));
  }
  if (Kind == SkFilled)
    DrawFilled(Canvas, Pixels);
  else
    DrawPolyline(Canvas, Pixels, false);
  Canvas.setPen(GraphPen(C, LineWidth(), psSolid));
  if (ShowPoints || Kind == SkPoints)
    for (int I = 0; I < Count; ++I) DrawPoint(Canvas, I);
  if (!G.Legend.Visible && ShowName && !Name.empty() && !Pixels.empty()) {
    TMavaIntPoint Anchor;
    if (Kind == SkPolyline || Kind == SkSpline) {
      int L = 0, K = 0;
      for (const auto& S : G.SeriesList) {
        if ((S->Kind != SkPolyline && S->Kind != SkSpline) || S->Count <= 1) continue;
        if (S.get() == this) K = L;
        ++L;
      }
      L = std::max(L, 1);
      const T2DCoordinate P = Evaluate(double(K + 1) / (L + 1));
      Anchor = ToPixel(P.X, P.Y);
    } else {
      const size_t N = Pixels.size();
      if (N % 2 == 1)
        Anchor = Pixels[N / 2];
      else
        Anchor = TMavaIntPoint{(Pixels[N / 2 - 1].X + Pixels[N / 2].X) / 2, (Pixels[N / 2 - 1].Y + Pixels[N / 2].Y) / 2};
    }
    std::string Text = Name;
    DecodeHTMLEntities(Text);
    const QFont F = NameFont();
    const QFontMetrics M(F);
    Canvas.setFont(F);
    Canvas.setPen(ToQColor(C));
    Canvas.setBrush(Qt::NoBrush);
    const QString Q = ToQString(Text);
    G.LabelPlacer->AddText(Anchor.X - M.horizontalAdvance(Q) / 2, Anchor.Y - M.height(), Text, true,
                           QPoint(Anchor.X, Anchor.Y));
  }
}

void TMavaGraphSeries::DrawPoint(QPainter& Canvas, std::int32_t I) {
  TMavaGraph& G = *Graph;
  const TMavaIntPoint P = ToPixel(Points[I].X, Points[I].Y);
  if (ShowPoints || Kind == SkPoints) DrawMarker(Canvas, P.X, P.Y);
  // Point labels take the series' name font, whatever the canvas held.
  if (!Points[I].Text.empty()) {
    Canvas.setFont(NameFont());
    Canvas.setPen(QColor(90, 90, 0));
    Canvas.setBrush(Qt::NoBrush);
    G.LabelPlacer->AddText(P.X, P.Y, Points[I].Text, true, QPoint(P.X, P.Y));
  } else if (Kind == SkPoints && Count == 1 && ShowName && !Name.empty()) {
    const TColor C = GetColor();
    Canvas.setFont(NameFont());
    Canvas.setPen(GrayValue(C) >= 240 ? QColor(Qt::black) : ToQColor(C));
    Canvas.setBrush(Qt::NoBrush);
    G.LabelPlacer->AddText(P.X, P.Y, Name, false, QPoint(P.X, P.Y));
  }
}

void TMavaGraphSeries::DrawMarker(QPainter& Canvas, std::int32_t X, std::int32_t Y) const {
  const std::int32_t S = Graph->SizeSum();
  const std::int32_t E = std::max(GraphRound(S * (Kind == SkPoints ? 0.003375 : 0.00225)), 1);
  const TColor C = GetColor();
  const QPen OldPen = Canvas.pen();
  if (Marker == MkPlus || Marker == MkCross) {
    Canvas.setPen(GraphPen(C, LineWidth(), psSolid));
    if (Marker == MkPlus) {
      Canvas.drawLine(X - E, Y, X + E, Y);
      Canvas.drawLine(X, Y - E, X, Y + E);
    } else {
      Canvas.drawLine(X - E, Y - E, X + E, Y + E);
      Canvas.drawLine(X - E, Y + E, X + E, Y - E);
    }
  } else {
    Canvas.setPen(GraphPen(clBlack, 1, psSolid));
    Canvas.setBrush(ToQColor(C));
    switch (Marker) {
      case MkCircle: Canvas.drawEllipse(QRect(X - E, Y - E, 2 * E, 2 * E)); break;
      case MkTriangleUp: Canvas.drawPolygon(QPolygon({QPoint(X - E, Y + E), QPoint(X + E, Y + E), QPoint(X, Y - E)})); break;
      case MkTriangleDown:
        Canvas.drawPolygon(QPolygon({QPoint(X - E, Y - E), QPoint(X + E, Y - E), QPoint(X, Y + E)}));
        break;
      case MkDiamond:
        Canvas.drawPolygon(QPolygon({QPoint(X - E, Y), QPoint(X, Y + E), QPoint(X + E, Y), QPoint(X, Y - E)}));
        break;
      default: Canvas.drawRect(QRect(X - E, Y - E, 2 * E, 2 * E)); break;
    }
    Canvas.setBrush(Qt::NoBrush);
  }
  Canvas.setPen(OldPen);
}

void TMavaGraphSeries::DrawFilled(QPainter& Canvas, TMavaPointArray& Pixels) {
  TMavaGraph& G = *Graph;
  const TColor C = GetColor();
  if (Pixels.size() < 2) return;
  QPolygon Q(static_cast<int>(Pixels.size()));
  QPoint* D = Q.data();
  for (size_t I = 0; I < Pixels.size(); ++I) D[I] = QPoint(Pixels[I].X, Pixels[I].Y);
  const TRect Clip = G.PlotRect;
  if (!G.DrawingToCanvas && Opacity < 255 && Canvas.device() == &G.Bitmap.Image) {
    // Translucent on the bitmap: the polygon alone in a bitmap of its box,
    // blended onto the graph, the key colour (the plot fill) left out.
    QRect Box = Q.boundingRect().intersected(QRect(0, 0, G.Bitmap.Width(), G.Bitmap.Height()));
    if (Box.isEmpty()) return;
    TMavaBitmap Temp(Box.width(), Box.height(), pf24bit);
    Temp.Image.fill(ToQColor(G.Border.FillColor));
    {
      QPainter T(&Temp.Image);
      T.translate(-Box.left(), -Box.top());
      T.setPen(GraphPen(C, LineWidth(), PenStyle));
      if (FillStyle == bsSolid) {
        T.setBrush(ToQColor(C));
        T.drawPolygon(Q, Qt::WindingFill);
      } else {
        T.setBrush(Qt::NoBrush);
        T.drawPolygon(Q, Qt::WindingFill);
        T.setPen(GraphPen(C, 1, psSolid));
        // Sweeps beyond the box would fall outside the temporary bitmap.
        HatchPolygon(T, FillStyle, HatchSpacing(),
                     TRect{Box.left(), Box.top(), Box.left() + Box.width(), Box.top() + Box.height()}, Pixels);
      }
    }
    // The painter of the graph's bitmap stops while the pixels are blended.
    const QFont Font = Canvas.font();
    Canvas.end();
    TMavaBitmapTools::BlendBitmap(G.Bitmap, Temp, Box.left(), Box.top(), Opacity, G.Border.FillColor);
    Canvas.begin(&G.Bitmap.Image);
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setFont(Font);
    Canvas.setClipRect(QRect(Clip.Left, Clip.Top, Clip.Right - Clip.Left, Clip.Bottom - Clip.Top));
    return;
  }
  if (FillStyle == bsSolid) {
    auto Mix = [this](int V) { return (V * Opacity + 255 * (255 - Opacity)) / 255; };
    Canvas.setBrush(QColor(Mix(GetRValue(C)), Mix(GetGValue(C)), Mix(GetBValue(C))));
    Canvas.drawPolygon(Q, Qt::WindingFill);
    Canvas.setBrush(Qt::NoBrush);
    return;
  }
  Canvas.setPen(GraphPen(C, 1, psSolid));
  HatchPolygon(Canvas, FillStyle, HatchSpacing(), Clip, Pixels);
  Canvas.setPen(GraphPen(C, LineWidth(), PenStyle));
  Canvas.setBrush(Qt::NoBrush);
  DrawPolyline(Canvas, Pixels, true);
}

// ---------------------------------------------------------------------------
// Legend
// ---------------------------------------------------------------------------

void TMavaGraphLegend::Draw(QPainter& Canvas) {
  EntryRects.clear();
  if (!Visible) return;
  TMavaGraph& G = *Graph;
  if (FrameColor != clNone || FillColor != clNone) {
    Canvas.setPen(FrameColor == clNone ? QPen(Qt::NoPen) : GraphPen(FrameColor, G.Border.LineWidth(), psSolid));
    if (FillColor == clNone)
      Canvas.setBrush(Qt::NoBrush);
    else
      Canvas.setBrush(ToQColor(FillColor));
    GdiRectangle(Canvas, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    Canvas.setBrush(Qt::NoBrush);
  }
  const std::int32_t W = Rect.Right - Rect.Left;
  const TRect Symbol{Rect.Left, Rect.Top, Rect.Left + W / 5, Rect.Bottom};
  const std::int32_t TextLeft = Symbol.Right + W / 100;
  const std::int32_t TextWidth = std::max(Rect.Right - TextLeft, 1);
  const std::int32_t Gap = std::max((Rect.Bottom - Rect.Top) / 100, 2);
  std::int32_t H = G.SeriesCount() > 0 ? G.Series(0)->FontHeight() * 90 / 100 : -10;
  std::vector<TMavaGraphSeries*> Entries;
  std::vector<QString> Names;
  for (const auto& S : G.SeriesList)
    if (S->ShowsInLegend()) {
      Entries.push_back(S.get());
      std::string N = S->Name;
      DecodeHTMLEntities(N);
      Names.push_back(ToQString(N));
    }
  auto FontOf = [](std::int32_t Height) {
    TMavaCanvasFont F;
    F.Height = Height;
    return F.ToQFont();
  };
  const int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
  // A name that stays on one line is laid out once, for its height and for
  // its drawing, as QFontMetrics::boundingRect and QPainter::drawText lay
  // it out with these flags (wrapped at the text width, the line at the
  // top of the box, as high as the line rounded up); other names go through
  // them. Lines[I] is the layout of name I at the last font measured.
  std::vector<std::unique_ptr<QTextLayout>> Lines(Names.size());
  auto OneLine = [&](size_t I, const QFont& Font) -> std::int32_t {
    Lines[I].reset();
    // QFontMetrics lays out left to right, drawText in the painter's
    // direction, which for text without right-to-left letters (those start
    // at U+0590) is the same when it follows the text.
    if (Canvas.layoutDirection() == Qt::RightToLeft) return -1;
    const QString& N = Names[I];
    for (QChar C : N)
      if (C == u'\n' || C == u'\r' || C == u'\t' || C.unicode() == 0x9C || C.unicode() >= 0x0590)
        return -1;  // changed by the flags' own rules, or written right to left
    auto L = std::make_unique<QTextLayout>(N, Font);
    QTextOption Option;  // wrapping at words, aligned left
    Option.setTextDirection(Qt::LeftToRight);
    L->setTextOption(Option);
    L->setCacheEnabled(true);
    L->beginLayout();
    QTextLine Line = L->createLine();
    if (Line.isValid()) Line.setLineWidth(TextWidth);
    const bool More = L->createLine().isValid();
    L->endLayout();
    if (!Line.isValid() || More || Line.naturalTextWidth() > TextWidth) return -1;
    const auto Height = static_cast<std::int32_t>(std::ceil(Line.height()));
    Lines[I] = std::move(L);
    return Height;
  };
  auto Measure = [&](std::int32_t Height, std::vector<QRect>& Out) {
    const QFont Font = FontOf(Height);
    const QFontMetrics M(Font);
    Out.clear();
    std::int32_t Y = Rect.Top;
    bool Fits = true;
    for (size_t I = 0; I < Names.size(); ++I) {
      std::int32_t TextHeight = OneLine(I, Font);
      if (TextHeight < 0) TextHeight = M.boundingRect(QRect(TextLeft, Y, TextWidth, 1), Flags, Names[I]).height();
      const std::int32_t Bottom = Y + std::max(TextHeight, 1);
      if (Bottom > Rect.Bottom - 1) Fits = false;
      Out.push_back(QRect(TextLeft, Y, TextWidth, Bottom - Y));
      Y = Bottom + Gap;
    }
    return Fits;
  };
  // Smaller fonts in 10 per cent steps until the names fit, at most down to
  // a character height of 4 pixels: a bounded loop.
  std::vector<QRect> Rects;
  bool Fits = Measure(H, Rects);
  while (!Fits && std::abs(H) >= 5) {
    std::int32_t Next = H * 90 / 100;
    if (Next == H) Next = H < 0 ? H + 1 : H - 1;
    H = Next;
    Fits = Measure(H, Rects);
  }
  UsedFontHeight = H;
  const QFont F = FontOf(H);
  std::int32_t Y = Rect.Top;
  for (size_t I = 0; I < Entries.size(); ++I) {
    TMavaGraphSeries& S = *Entries[I];
    // The name's height at this font, as the last measuring round found it
    // (the height of a wrapped text does not depend on where it starts).
    std::int32_t Bottom = std::min(Y + Rects[I].height(), Rect.Bottom - 1);
    if (Bottom <= Y) break;
    const QRect Box(TextLeft, Y, TextWidth, Bottom - Y);
    Canvas.save();
    Canvas.setClipRect(Box, Qt::IntersectClip);
    Canvas.setFont(F);
    Canvas.setPen(Qt::black);
    // The laid-out line where drawText would put it, when the box holds it
    // whole (drawText clips a text taller than its box on its own).
    if (Lines[I] && Lines[I]->lineCount() == 1 && std::ceil(Lines[I]->lineAt(0).height()) <= Box.height())
      Lines[I]->lineAt(0).draw(&Canvas, QPointF(Box.left(), Box.top()));
    else
      Canvas.drawText(Box, Flags, Names[I]);
    Canvas.restore();
    EntryRects.push_back(TRect{Box.left(), Box.top(), Box.left() + Box.width(), Box.top() + Box.height()});
    const std::int32_t Mid = (Y + Bottom) / 2;
    Canvas.setPen(GraphPen(S.GetColor(), S.LineWidth(), S.PenStyle));
    Canvas.drawLine(Symbol.Left, Mid, Symbol.Right, Mid);
    if (S.ShowPoints) S.DrawMarker(Canvas, (Symbol.Left + Symbol.Right) / 2, Mid);
    Y = std::min(Bottom + Gap, Rect.Bottom - 1);
  }
}
