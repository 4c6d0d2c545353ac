// The sample pictures in tests/data/metafile: written by this program's
// recorder, they must keep loading and playing as the sample scene draws.
#include <gtest/gtest.h>

#include <QDir>

#include "support/ToolMode.h"
#include "test_metafile_support.h"
#include "drawing/MavaMetafile.h"
#include "support/TestFolders.h"

namespace {

const std::string SampleFolder = std::string(ORLAVO_TEST_DATA) + "/metafile";

// Rewrites the samples after a deliberate change of the recorder, as a tool
// mode (not a test):
//   ORLAVO_WRITE_METAFILE_SAMPLES=1 test_viewports --gtest_filter=MetafileSamples.Write
[[maybe_unused]] const bool WriteMode =
    toolmode::Register("ORLAVO_WRITE_METAFILE_SAMPLES", "MetafileSamples", "Write", __FILE__, __LINE__, [] {
      std::unique_ptr<TMetafile> m = RecordSample();
      QDir().mkpath(QString::fromStdString(SampleFolder));
      m->SaveToFile(SampleFolder + "/sample.emf");
      m->SaveToFile(SampleFolder + "/sample.wmf");
    });

TEST(MetafileSamples, StoredSamplesPlayAsDrawnDirectly) {
  QImage direct = RenderDirect();
  for (const char* name : {"sample.emf", "sample.wmf"}) {
    TMetafile m;
    m.LoadFromFile(SampleFolder + "/" + name);
    EXPECT_EQ(m.Enhanced(), std::string(name).ends_with(".emf")) << name;
    EXPECT_LT(DifferingShare(direct, RenderMetafile(m)), 0.01) << name;
  }
}

}  // namespace
