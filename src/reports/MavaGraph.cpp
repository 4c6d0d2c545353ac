// The graph's object model: defaults, setters, points, automatic colours
// and markers, the spline and regression data of the series.
#include "reports/MavaGraph.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/MavaInterpolation.h"
#include "reports/MavaReportCanvas.h"

// The four tests are independent, so a box that starts inverted (Min huge, Max hugely negative)
// collapses onto the first point. A NaN coordinate fails every comparison and changes nothing.
void UpdateExtents2D(const T2DCoordinate& P, T2DCoordinate& Min, T2DCoordinate& Max) {
  if (P.X < Min.X) Min.X = P.X;
  if (P.Y < Min.Y) Min.Y = P.Y;
  if (P.X > Max.X) Max.X = P.X;
  if (P.Y > Max.Y) Max.Y = P.Y;
}

std::int32_t IntMax(std::int32_t A, std::int32_t B) { return A > B ? A : B; }

std::int32_t GraphSampleCount(double A, double B) {
  const double N = (B - A) * 1500.0;
  if (!(N > 10.0)) return 10;  // also NaN
  if (N > 1e9) return 1000000000;
  return std::max(GraphRound(N), 10);
}

double SignedPower(double A, double B) {
  if (std::fabs(A) < 1e-15) A = 0;
  if (std::fabs(B) < 1e-15) B = 0;
  if (B == 0) return 1;
  if (A == 0) return 0;
  // The power is taken of the magnitudes, because log needs a positive argument; reciprocal and
  // sign are applied afterwards.
  double R = std::exp(std::fabs(B) * std::log(std::fabs(A)));
  if (B < 0) R = 1.0 / R;
  const double Half = B / 2.0;
  // Half of an odd exponent is not whole, so (-2)^3 gives -8 and (-2)^2 gives 4. Fractional
  // exponents also pass this test and keep the base's sign: (-4)^0.5 gives -2.
  if (A < 0 && Half != std::trunc(Half)) R = -R;
  return R;
}

std::uint8_t DecimalsOfStep(double Step) {
  if (!std::isfinite(Step)) return 0;
  // Only the fraction is formatted, so the text has the form "0.dddddd" and fits the buffer
  // however large Step is.
  double Frac = std::fabs(Step - std::trunc(Step));
  // to_chars writes "." whatever the C library's locale says.
  char Buffer[64];
  const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, Frac, std::chars_format::fixed, 6);
  std::string S(Buffer, End.ec == std::errc() ? End.ptr : Buffer);
  // A fraction that rounds up to 1 at six decimals has no digits left.
  if (S.rfind("1.", 0) == 0) return 0;
  while (!S.empty() && S.back() == '0') S.pop_back();
  if (!S.empty() && S.back() == '.') return 0;
  // Takes off the leading "0.": a step of 12.25 leaves "0.25", four characters, hence 2 decimals.
  // If the conversion failed, the string is empty and the clamp turns -2 into 0.
  const int N = static_cast<int>(S.size()) - 2;
  return static_cast<std::uint8_t>(std::clamp(N, 0, 6));
}

// Size 10 becomes 13.33 pixels, rounded to a Height of -13. At least one pixel is kept for sizes
// of zero or below.
QFont TMavaGraphFont::ToQFont() const {
  TMavaCanvasFont F;
  F.Name = Name;
  F.Style = Style;
  // Points at 96 pixels per inch; a negative height is the character height.
  F.Height = -std::max(1, static_cast<int>(std::lround(Size * 96.0 / 72.0)));
  return F.ToQFont();
}

// ---------------------------------------------------------------------------
// Axis
// ---------------------------------------------------------------------------

TMavaGraphAxis::TMavaGraphAxis(TMavaGraph& AGraph, bool IsX) : Graph(&AGraph), Orientation(IsX ? 1 : 0) {
  ResetDefaults();
}

void TMavaGraphAxis::ResetDefaults() {
  Side = 0;
  Visible = true;
  AutoScale = true;
  Min = 0;
  Max = 100;
  Step = 25;
  Decimals = 0;
  MinSpan = 0;
  Scale = 1;
  ScaleAboutCentre = false;
  AlignZero = false;
  TimeAxis = false;
  ShowGrid = true;
  GridStyle = psDot;
  Color = 0x808080;
  ShowLabels = true;
  ShowMinorTicks = true;
  ShowCaption = true;
  Caption.clear();
  LabelFont = TMavaGraphFont{"Arial", 10, 0, clBlack};
  CaptionFont = TMavaGraphFont{"Arial", 12, fsBold, clBlack};
  PixelWidth = PixelHeight = 0;
}

// Derives Step and its label decimals from the current span; Min and Max themselves stay as they
// are. The setters call this after storing the new value, since it reads the fields.
void TMavaGraphAxis::Recompute() {
  Step = AxisStepForTime(Max - Min, TimeAxis);
  Decimals = TimeAxis ? 0 : DecimalsOfStep(Step);
}

void TMavaGraphAxis::SetAutoScale(bool Value) {
  if (Value == AutoScale) return;
  AutoScale = Value;
  // Switching automatic scaling off keeps the last Step and Decimals.
  if (Value) Recompute();
}

void TMavaGraphAxis::SetMin(double Value) {
  if (Value == Min) return;
  Min = Value;
  Recompute();
}

void TMavaGraphAxis::SetMax(double Value) {
  if (Value == Max) return;
  Max = Value;
  Recompute();
}

// ---------------------------------------------------------------------------
// Series
// ---------------------------------------------------------------------------

namespace {

// Automatic colours, as R, G, B.
constexpr TColor AutoColors[7] = {MakeColor(255, 0, 0), MakeColor(0, 180, 192), MakeColor(0, 192, 0),
                                  MakeColor(0, 35, 235), MakeColor(0, 0, 0),     MakeColor(192, 0, 192),
                                  MakeColor(255, 128, 0)};

}  // namespace

// Attaches the series to the first axis of each direction, which the graph's constructor creates
// before any series can exist. Reset does not touch these two pointers.
TMavaGraphSeries::TMavaGraphSeries(TMavaGraph& AGraph)
    : Graph(&AGraph), XAxis(AGraph.XAxis(0)), YAxis(AGraph.YAxis(0)) {}

TMavaGraphSeries* TMavaGraphSeries::Create(TMavaGraph& Graph) {
  std::unique_ptr<TMavaGraphSeries> S(new TMavaGraphSeries(Graph));
  TMavaGraphSeries* Result = S.get();
  Graph.SeriesList.push_back(std::move(S));
  // Reset must follow the push_back, because it picks the marker from the series count with this
  // series included.
  Result->Reset();
  return Result;
}

// The object is destroyed during this call, so neither the pointer nor any member may be used
// afterwards.
void TMavaGraphSeries::Free() { Graph->RemoveSeries(this); }

void TMavaGraphSeries::Reset() {
  Name.clear();
  Points.clear();
  Points.shrink_to_fit();
  Count = Capacity = 0;
  Color = -1;
  Width = 0;
  PenStyle = psSolid;
  Kind = SkSpline;
  // The first series gets marker 0 and the seventh starts again at 0. The remainder stays in 0..5,
  // so MkDiamond is chosen only by an explicit setting.
  Marker = static_cast<std::uint8_t>((std::max(Graph->SeriesCount(), 1) - 1) % 6);
  ShowPoints = false;
  Visible = true;
  EqualScale = false;
  Opacity = 255;
  FillStyle = bsSolid;
  Slope = Intercept = 0;
  ShowName = false;
  SetPrepared(false);
}

// Points is always sized to Capacity, not to Count; entries from Count on are blank spares, so
// loops must stop at Count. Shrinking below Count cuts off the last points and discards the spline
// data computed from them.
void TMavaGraphSeries::SetCapacity(std::int32_t N) {
  N = std::max(N, 0);
  Capacity = N;
  Points.resize(static_cast<size_t>(N));
  if (N < Count) {
    Count = N;
    SetPrepared(false);
  }
}

void TMavaGraphSeries::AddLabeledPoint(double X, double Y, const std::string& Text, bool Flag) {
  if (!std::isfinite(X) || !std::isfinite(Y)) return;
  if (Count >= Capacity) SetCapacity(Capacity + 25);
  TMavaSeriesPoint& P = Points[static_cast<size_t>(Count)];
  P.X = X;
  P.Y = Y;
  P.Text = Text;
  P.Flag = Flag;
  ++Count;
  // Each new point invalidates the spline data, which Evaluate rebuilds when next asked.
  SetPrepared(false);
}

void TMavaGraphSeries::SetColor(TColor Value) {
  if (Value != Color) Color = Value;
}

// An automatic colour is worked out on each call from the number of automatic series ahead of this
// one. It therefore shifts when an earlier series is removed or given its own colour, and the
// eighth automatic series is red again.
TColor TMavaGraphSeries::GetColor() const {
  if (Color != -1) return Color;
  int N = 0;
  for (const auto& S : Graph->SeriesList) {
    if (S.get() == this) break;
    if (S->Color == -1) ++N;
  }
  return AutoColors[N % 7];
}

std::int32_t TMavaGraphSeries::Index() const {
  for (std::int32_t I = 0; I < Graph->SeriesCount(); ++I)
    if (Graph->SeriesList[static_cast<size_t>(I)].get() == this) return I;
  return -1;
}

// Patterned pens are one pixel wide whatever Width says. An automatic solid line at 1300 x 950 has
// S = 2250, giving 1.69 and so 2 pixels.
std::int32_t TMavaGraphSeries::LineWidth() const {
  if (PenStyle != psSolid) return 1;
  if (Width != 0) return Width;
  return std::clamp(GraphRound(Graph->SizeSum() * 0.00075), 0, 255);
}

// The minus sign marks a character height; S = 2250 gives -19, and small graphs stop at -7.
std::int32_t TMavaGraphSeries::FontHeight() const { return -std::max(GraphRound(Graph->SizeSum() * 0.0085), 7); }

std::int32_t TMavaGraphSeries::HatchSpacing() const { return GraphRound(Graph->SizeSum() * 0.008); }

bool TMavaGraphSeries::ShowsInLegend() const {
  return Graph->Legend.Visible && Visible && ShowName && !Name.empty() && Count > 1;
}

// Passing true only sets the flag; the data itself comes from Prepare.
void TMavaGraphSeries::SetPrepared(bool Value) {
  Prepared = Value;
  if (!Value) {
    Parameters.clear();
    SecondDerivatives.clear();
  }
}

// Builds what Evaluate needs for a spline, or fits the line of a regression series. TotalLength
// sums the square roots of the chord lengths, not the lengths: points at x = 0, 1 and 5 on a
// horizontal line give 1 + 2 = 3 and the parameters 0, 1/3 and 1.
void TMavaGraphSeries::Prepare() {
  SetPrepared(false);
  const int N = Count;
  TotalLength = 0;
  for (int I = 1; I < N; ++I) {
    const double DX = Points[I].X - Points[I - 1].X, DY = Points[I].Y - Points[I - 1].Y;
    TotalLength += std::sqrt(std::sqrt(DX * DX + DY * DY));
  }
  if (Kind == SkSpline && N >= 2) {
    Parameters.assign(static_cast<size_t>(N), 0.0);
    if (TotalLength >= 1e-5) {
      double Sum = 0;
      for (int I = 1; I < N; ++I) {
        const double DX = Points[I].X - Points[I - 1].X, DY = Points[I].Y - Points[I - 1].Y;
        Sum += std::sqrt(std::sqrt(DX * DX + DY * DY));
        Parameters[I] = Sum / TotalLength;
      }
      Parameters[N - 1] = 1.0;
    } else {
      // Points that practically coincide have no usable length, so they are spaced evenly by index
      // instead of dividing by nearly zero.
      for (int I = 0; I < N; ++I) Parameters[I] = double(I) / (N - 1);
    }
    // Natural cubic spline of x(t) and y(t): zero second derivatives at the
    // ends, the tridiagonal sweep and back substitution.
    SecondDerivatives.assign(static_cast<size_t>(N), T2DCoordinate{});
    std::vector<T2DCoordinate> U(static_cast<size_t>(N));
    const std::vector<double>& T = Parameters;
    for (int I = 1; I < N - 1; ++I) {
      // Repeated points make intervals too short to divide by. A skipped point keeps zero in both
      // arrays, so its second derivative ends as zero.
      if (T[I] - T[I - 1] < 1e-5 || T[I + 1] - T[I] < 1e-5 || T[I + 1] - T[I - 1] < 1e-5) continue;
      const double Sig = (T[I] - T[I - 1]) / (T[I + 1] - T[I - 1]);
      auto Sweep = [&](double Y0, double Y1, double Y2, double D2Prev, double UPrev, double& D2, double& UI) {
        // During the sweep D2 holds the elimination factor, not yet a derivative; the backward
        // loop below turns it into one.
        const double P = Sig * D2Prev + 2.0;
        D2 = (Sig - 1.0) / P;
        UI = (6.0 * ((Y2 - Y1) / (T[I + 1] - T[I]) - (Y1 - Y0) / (T[I] - T[I - 1])) / (T[I + 1] - T[I - 1]) -
              Sig * UPrev) /
             P;
      };
      Sweep(Points[I - 1].X, Points[I].X, Points[I + 1].X, SecondDerivatives[I - 1].X, U[I - 1].X,
            SecondDerivatives[I].X, U[I].X);
      Sweep(Points[I - 1].Y, Points[I].Y, Points[I + 1].Y, SecondDerivatives[I - 1].Y, U[I - 1].Y,
            SecondDerivatives[I].Y, U[I].Y);
    }
    // Runs backwards because each entry needs the finished value after it; the last entry is
    // already the zero of the natural end.
    for (int I = N - 2; I >= 0; --I) {
      SecondDerivatives[I].X = SecondDerivatives[I].X * SecondDerivatives[I + 1].X + U[I].X;
      SecondDerivatives[I].Y = SecondDerivatives[I].Y * SecondDerivatives[I + 1].Y + U[I].Y;
    }
  }
  if (Kind == SkRegression && N >= 1) {
    TMava2DCoordinateArray P(static_cast<size_t>(N));
    for (int I = 0; I < N; ++I) P[I] = T2DCoordinate{Points[I].X, Points[I].Y};
    double S = Slope, B = Intercept;
    // The fit works on copies, so Slope and Intercept keep their former values when it reports
    // failure.
    if (LinearRegression(P, N, S, B)) {
      Slope = S;
      Intercept = B;
    }
  }
  Prepared = true;
}

// Maps T in 0..1 to a point on the curve; NaN counts as 0. It may call Prepare and so change the
// series. Kinds other than spline and polyline yield a default coordinate.
T2DCoordinate TMavaGraphSeries::Evaluate(double T) {
  T = std::clamp(std::isnan(T) ? 0.0 : T, 0.0, 1.0);
  const int N = Count;
  if (N == 0) return {};
  if (Kind == SkSpline) {
    // Also when the kind changed after the last preparation.
    if (!Prepared || Parameters.size() != static_cast<size_t>(N)) Prepare();
    if (N == 1) return {Points[0].X, Points[0].Y};
    // Bisection narrows Lo and Hi to neighbouring points around T; it relies on Parameters not
    // decreasing.
    int Lo = 0, Hi = N - 1;
    while (Hi - Lo > 1) {
      const int Mid = (Lo + Hi) / 2;
      if (Parameters[Mid] > T)
        Hi = Mid;
      else
        Lo = Mid;
    }
    const double H = Parameters[Hi] - Parameters[Lo];
    if (std::fabs(H) < 1e-6) return {Points[Hi].X, Points[Hi].Y};
    // A and B are the weights of the two ends and add up to 1. The cubic terms vanish where either
    // weight is 1, so the curve passes through the points.
    const double A = (Parameters[Hi] - T) / H, B = (T - Parameters[Lo]) / H;
    const double F = H * H / 6.0;
    const T2DCoordinate& D0 = SecondDerivatives[Lo];
    const T2DCoordinate& D1 = SecondDerivatives[Hi];
    return {A * Points[Lo].X + B * Points[Hi].X + ((A * A * A - A) * D0.X + (B * B * B - B) * D1.X) * F,
            A * Points[Lo].Y + B * Points[Hi].Y + ((A * A * A - A) * D0.Y + (B * B * B - B) * D1.Y) * F};
  }
  if (Kind == SkPolyline) {
    if (N == 1) return {Points[0].X, Points[0].Y};
    // A polyline gives every segment an equal share of T, regardless of its length. With five
    // points, T = 0.6 falls at 2.4, so Lo = 2, Hi = 3 and F = 0.4.
    const double D = N - 1;
    const int Lo = std::max(static_cast<int>(D * T), 0);
    const int Hi = std::min(static_cast<int>(D * T) + 1, N - 1);
    // At T = 1 both indexes are the last point, and the division below would be by zero.
    if (Lo >= Hi) return {Points[Lo].X, Points[Lo].Y};
    const double F = (T - Lo / D) / (Hi / D - Lo / D);
    return {Points[Lo].X + F * (Points[Hi].X - Points[Lo].X), Points[Lo].Y + F * (Points[Hi].Y - Points[Lo].Y)};
  }
  return {};
}

// Widens the box passed in, so calls can be chained over several series; without points it is
// unchanged. Only the stored points count, not a spline's swing beyond them.
void TMavaGraphSeries::Extents(T2DCoordinate& Min, T2DCoordinate& Max) const {
  double MinX = Min.X, MinY = Min.Y, MaxX = Max.X, MaxY = Max.Y;
  for (int I = 0; I < Count; ++I) {
    const TMavaSeriesPoint& P = Points[static_cast<size_t>(I)];
    if (P.X < MinX) MinX = P.X;
    if (P.Y < MinY) MinY = P.Y;
    if (P.X > MaxX) MaxX = P.X;
    if (P.Y > MaxY) MaxY = P.Y;
  }
  Min = T2DCoordinate{MinX, MinY};
  Max = T2DCoordinate{MaxX, MaxY};
}

double TMavaGraphSeries::Area() const {
  if (Count < 3) return 0;
  double Sum = 0;
  for (int I = 0; I < Count; ++I) {
    const TMavaSeriesPoint& P = Points[I];
    // The point before P, wrapping from the first to the last so that the outline is closed.
    const TMavaSeriesPoint& Q = Points[(I + Count - 1) % Count];
    Sum += (P.Y - Q.Y) * (P.X + Q.X) / 2.0;
  }
  // The sum's sign depends on the direction of travel round the outline. In a figure that crosses
  // itself, parts with opposite directions cancel.
  return std::fabs(Sum);
}

// ---------------------------------------------------------------------------
// Options, border, legend
// ---------------------------------------------------------------------------

TMavaGraphOptions::TMavaGraphOptions() { Font = TMavaGraphFont{"Arial", 16, fsBold, clBlack}; }

void TMavaGraphBorder::Reset() {
  Visible = true;
  PenStyle = psSolid;
  PenColor = clBlack;
  FillColor = clWhite;
  Width = 0;
}

std::int32_t TMavaGraphBorder::LineWidth() const {
  if (Width != 0) return Width;
  // S = 2250 gives 0.84, which rounds to 1; smaller graphs still get one pixel.
  return std::max(GraphRound(Graph->SizeSum() * 0.000375), 1);
}

void TMavaGraphLegend::Reset() {
  Visible = false;
  FrameColor = clNone;
  FillColor = clNone;
}

// ---------------------------------------------------------------------------
// Graph
// ---------------------------------------------------------------------------

TMavaGraph::TMavaGraph() {
  Bitmap = TMavaBitmap(1, 1, pf24bit);
  // The first axis of each direction must exist before a series is created, since the series
  // constructor takes index 0 of both lists.
  XAxes.push_back(std::make_unique<TMavaGraphAxis>(*this, true));
  XAxes.back()->Caption = "X-axis";
  YAxes.push_back(std::make_unique<TMavaGraphAxis>(*this, false));
  YAxes.back()->Caption = "Y-axis";
  PlotRect = TRect{20, 5, Width - 5, Height - 20};
  ScaleFonts();
  Clear();
}

TMavaGraph::~TMavaGraph() { Clear(); }

// Destroys every series, so pointers from Create become invalid. Axes, title, border, legend and
// size remain.
void TMavaGraph::Clear() {
  Color = clGraphWindow;
  OptimizeLabels = true;
  while (!SeriesList.empty()) SeriesList.pop_back();
}

void TMavaGraph::RemoveSeries(TMavaGraphSeries* S) {
  for (auto It = SeriesList.begin(); It != SeriesList.end(); ++It)
    if (It->get() == S) {
      // Moving the series out first lets the list be complete again before its destructor runs.
      // The loop must end here, as erase invalidates the iterator.
      std::unique_ptr<TMavaGraphSeries> Keep = std::move(*It);
      SeriesList.erase(It);
      return;  // Keep destroys the series here
    }
}

void TMavaGraph::SetWidth(std::int32_t W) {
  if (W == Width) return;
  Width = W;
  ScaleFonts();
}

void TMavaGraph::SetHeight(std::int32_t H) {
  if (H == Height) return;
  Height = H;
  ScaleFonts();
}

// Sets both sides before scaling, so the fonts are computed once and not for a mixed size.
void TMavaGraph::SetSize(std::int32_t W, std::int32_t H) {
  if (W == Width && H == Height) return;
  Width = W;
  Height = H;
  ScaleFonts();
}

TMavaGraphSeries* TMavaGraph::Series(std::int32_t I) const {
  return I >= 0 && I < SeriesCount() ? SeriesList[static_cast<size_t>(I)].get() : nullptr;
}
TMavaGraphAxis* TMavaGraph::XAxis(std::int32_t I) const {
  return I >= 0 && I < XAxisCount() ? XAxes[static_cast<size_t>(I)].get() : nullptr;
}
TMavaGraphAxis* TMavaGraph::YAxis(std::int32_t I) const {
  return I >= 0 && I < YAxisCount() ? YAxes[static_cast<size_t>(I)].get() : nullptr;
}

// The returned pointer survives later additions, because the list holds owners and not the axes
// themselves. Fonts are rescaled since a second y axis shrinks them on all axes, and the new one
// needs its sizes too.
TMavaGraphAxis* TMavaGraph::AddAxis(bool IsX) {
  auto& List = IsX ? XAxes : YAxes;
  List.push_back(std::make_unique<TMavaGraphAxis>(*this, IsX));
  ScaleFonts();
  return List.back().get();
}

// Sizes follow the shorter side and overwrite any set by hand. At 1300 x 950 the title gets 19
// points, captions 15 and labels 13; with several y axes the last two drop to 13 and 11.
void TMavaGraph::ScaleFonts() {
  const int M = std::max(std::min(Width, Height), 0);
  Options.Font.Size = std::min(std::max(M / 50, 8), 100);
  const bool Several = YAxes.size() > 1;
  const int Caption = std::min(std::max(M / (Several ? 70 : 60), 7), 100);
  const int Label = std::min(std::max(M / (Several ? 80 : 70), 6), 100);
  for (auto* List : {&XAxes, &YAxes})
    for (auto& A : *List) {
      A->CaptionFont.Size = Caption;
      A->LabelFont.Size = Label;
    }
}
