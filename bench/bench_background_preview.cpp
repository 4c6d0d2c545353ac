// The background-images window's preview of a 5000 x 2700 picture with a
// transparent colour (the picture keyed, translucent, laid on the
// checkerboard), against one conversion of the same picture to 32 bits in
// the same run: the goal is at most four conversions' time.
#include <benchmark/benchmark.h>

#include <QImage>

#include "drawing/MavaBitmapTools.h"
#include "model/MavaReferenceImage.h"
#include "viewports/MavaBackgroundImagesLogic.h"

namespace {

QImage PreviewBenchPicture() {
  QImage P(5000, 2700, QImage::Format_RGB32);
  for (int Y = 0; Y < P.height(); ++Y) {
    auto* Row = reinterpret_cast<QRgb*>(P.scanLine(Y));
    for (int X = 0; X < P.width(); ++X)
      Row[X] = ((X / 40 + Y / 40) % 3 == 0) ? qRgb(255, 255, 255) : qRgb((X * 7) & 255, (Y * 13) & 255, 90);
  }
  return P;
}

}  // namespace

static void BM_BackgroundPreviewKeyed(benchmark::State& State) {
  TMavaReferenceImage Image(nullptr);
  Image.SetPictureImage(PreviewBenchPicture(), 2);
  Image.SetTransparentColor(0xFFFFFF);
  Image.SetTransparent(true);
  Image.SetTolerance(30);
  Image.SetAlpha(200);
  benchmark::DoNotOptimize(Image.PictureImage().constBits());  // decoded once, as the window keeps it
  for (auto _ : State) {
    const QImage Preview = MavaBackgroundImages::BuildPreviewPicture(Image, 8);
    benchmark::DoNotOptimize(Preview.constBits());
  }
}
BENCHMARK(BM_BackgroundPreviewKeyed)->Unit(benchmark::kMillisecond);

static void BM_BackgroundPreviewConvertTo32(benchmark::State& State) {
  TMavaBitmap Source;
  Source.Image = PreviewBenchPicture().convertToFormat(QImage::Format_BGR888);
  for (auto _ : State) {
    State.PauseTiming();
    TMavaBitmap B = Source;
    B.Image.detach();
    State.ResumeTiming();
    TMavaBitmapTools::ConvertPixelFormat(B, pf32bit);
    benchmark::DoNotOptimize(B.Image.constBits());
  }
}
BENCHMARK(BM_BackgroundPreviewConvertTo32)->Unit(benchmark::kMillisecond);
