// The shipped example models read and write back to the very bytes they were
// stored with: no module of the model loses or changes a field on the way.
#include <gtest/gtest.h>

#include <QDir>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "model/TavrenUnit.h"
#include "support/TestFolders.h"

namespace {

std::vector<std::uint8_t> Contents(const TMavaFileBuffer& B) {
  return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
}

TEST(ExampleFiles, ReadBackByteIdentical) {
  const QDir Examples(QString(ORLAVO_TEST_SOURCE) + "/../examples");
  const QStringList Names = Examples.entryList({"*.ovm"}, QDir::Files, QDir::Name);
  ASSERT_FALSE(Names.isEmpty());
  for (const QString& Name : Names) {
    SCOPED_TRACE(Name.toStdString());
    TMavaFileBuffer In;
    TMavaFileBufferPreviewData Preview;
    ASSERT_TRUE(In.LoadFromFileWithProgress(Examples.filePath(Name).toStdString(), Preview, {}));
    auto M = TTavren::Create();
    ASSERT_TRUE(M->LoadBinary(In));
    TMavaFileBuffer Out;
    M->SaveBinary(Out);
    EXPECT_EQ(Contents(Out), Contents(In));
  }
}

}  // namespace
