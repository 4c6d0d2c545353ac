// Playback of recorded pictures against the same picture drawn directly.
#include <gtest/gtest.h>

#include <QPainter>

#include "test_metafile_support.h"
#include "viewports/metafile.h"

namespace {

// The share of pixels that may differ: edges of text and of anti-aliased
// glyphs move by a pixel when positions are rounded to whole device pixels.
constexpr double Tolerance = 0.01;

TEST(MetafilePlayback, RecordedEmfAndWmfMatchDirectDrawing) {
  QImage direct = RenderDirect();
  std::unique_ptr<TMetafile> recorded = RecordSample();
  ASSERT_FALSE(recorded->Empty());

  // The comparison has power: a blank picture differs by far more.
  QImage blank(direct.size(), QImage::Format_RGB32);
  blank.fill(Qt::white);
  ASSERT_GT(DifferingShare(direct, blank), 10 * Tolerance);

  EXPECT_LT(DifferingShare(direct, RenderMetafile(*recorded)), Tolerance) << "recorded";

  for (bool enhanced : {true, false}) {
    recorded->SetEnhanced(enhanced);
    std::vector<std::uint8_t> bytes;
    recorded->SaveToStream(bytes);
    TMetafile loaded;
    loaded.LoadFromStream(bytes);
    EXPECT_EQ(loaded.Enhanced(), enhanced);
    QImage played = RenderMetafile(loaded);
    EXPECT_LT(DifferingShare(direct, played), Tolerance) << (enhanced ? "EMF" : "WMF");
    if (DifferingShare(direct, played) >= Tolerance) {
      direct.save(QString("/tmp/metafile_direct.png"));
      played.save(QString("/tmp/metafile_played_%1.png").arg(enhanced ? "emf" : "wmf"));
    }
  }
}

}  // namespace
