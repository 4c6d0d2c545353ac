// The sample pictures in tests/data/metafile: written by this program's
// recorder, they must keep loading and playing as the sample scene draws.
#include <gtest/gtest.h>

#include <QDir>

#include "test_metafile_support.h"
#include "drawing/MavaMetafile.h"

namespace {

const std::string SampleFolder = std::string(ORLAVO_TEST_DATA) + "/metafile";

// Rewrites the samples when ORLAVO_WRITE_METAFILE_SAMPLES is set (after a
// deliberate change of the recorder).
TEST(MetafileSamples, Write) {
  if (qEnvironmentVariableIsEmpty("ORLAVO_WRITE_METAFILE_SAMPLES")) GTEST_SKIP() << "samples are not rewritten";
  std::unique_ptr<TMetafile> m = RecordSample();
  QDir().mkpath(QString::fromStdString(SampleFolder));
  m->SaveToFile(SampleFolder + "/sample.emf");
  m->SaveToFile(SampleFolder + "/sample.wmf");
}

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
