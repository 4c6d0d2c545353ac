// Resampling and the per-pixel colour operations on picture sizes that
// reference images reach (goals: 5000 x 2700 to 175 x 87 with the box filter
// under 30 ms, 1000 x 1000 to 2000 x 2000 with Lanczos3 under 150 ms, colour
// keying of 13.5 Mpx under 100 ms).
#include <benchmark/benchmark.h>

#include "drawing/MavaFastBMP.h"
#include "drawing/MavaBitmapTools.h"

namespace {

TMavaBitmap Picture(int W, int H, TPixelFormat F) {
  TMavaBitmap B(W, H, F);
  const int N = F == pf32bit ? 4 : 3;
  for (int Y = 0; Y < H; ++Y) {
    uchar* Row = B.Image.scanLine(Y);
    // X counts bytes, not pixels, so the channels of one pixel differ by 7 before the wrap at 256:
    // byte 40 of row 0 is 280 & 255 = 24.
    for (int X = 0; X < W * N; ++X) Row[X] = static_cast<uchar>((X * 7 + Y * 13) & 255);
  }
  return B;
}

}  // namespace

static void BM_ResampleShrinkBox(benchmark::State& State) {
  const TMavaBitmap Src = Picture(5000, 2700, pf24bit);
  for (auto _ : State) {
    // The target is made inside the timed loop, so its allocation counts in the figure. Each of
    // its pixels covers about 29 x 31 source pixels.
    TMavaBitmap Dst(175, 87, pf24bit);
    TMavaBitmapTools::ResampleInto(Src, Dst, irBox);
    benchmark::DoNotOptimize(Dst.Image.constBits());
  }
}
BENCHMARK(BM_ResampleShrinkBox)->Unit(benchmark::kMillisecond);

static void BM_ResampleEnlargeLanczos(benchmark::State& State) {
  const TMavaBitmap Src = Picture(1000, 1000, pf24bit);
  for (auto _ : State) {
    TMavaBitmap Dst(2000, 2000, pf24bit);
    TMavaBitmapTools::ResampleInto(Src, Dst, irLanczos3);
    benchmark::DoNotOptimize(Dst.Image.constBits());
  }
}
BENCHMARK(BM_ResampleEnlargeLanczos)->Unit(benchmark::kMillisecond);

static void BM_MakeTransparent(benchmark::State& State) {
  const TMavaBitmap Src = Picture(5000, 2700, pf32bit);
  for (auto _ : State) {
    State.PauseTiming();
    TMavaBitmap B = Src;
    // QImage shares pixels until one copy is written to. Detaching here, with the clock stopped,
    // keeps the 54 MB copy (5000 x 2700 x 4) out of the time and leaves Src unchanged for the next
    // iteration.
    B.Image.detach();
    State.ResumeTiming();
    TMavaBitmapTools::MakeTransparent(B, clWhite, 30, 75, -1, 255, false, 255);
    benchmark::DoNotOptimize(B.Image.constBits());
  }
}
BENCHMARK(BM_MakeTransparent)->Unit(benchmark::kMillisecond);

static void BM_FastBMPLines(benchmark::State& State) {
  TFastBMP B(1920, 1080);
  const TFastColor C = SetPixelRGB(10, 20, 30);
  for (auto _ : State) {
    // The lines swing from the full diagonal at I = 0 to a steep one from x = 999 to x = 920 at I
    // = 999, while the third argument cycles through 1, 2 and 3.
    for (int I = 0; I < 1000; ++I) B.DrawLine({I, 0}, {1919 - I, 1079}, 1 + I % 3, C, 200);
    benchmark::DoNotOptimize(B.Scanline(0));
  }
}
BENCHMARK(BM_FastBMPLines)->Unit(benchmark::kMillisecond);
