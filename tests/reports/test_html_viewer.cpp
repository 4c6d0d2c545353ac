// The document root around its pages: running out of memory, a page file
// that refuses pages, file names, the save dialog, progress, printing
// orientation and the language a report is laid out in.
#include <QBuffer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "model/TavrenProgress.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportLanguage.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"

namespace {

std::string ViewerWords(int Words) {
  std::string s = "<html><body><p>";
  for (int i = 0; i < Words; ++i) s += "abcdefghij ";
  return s + "</p></body></html>";
}

TPageDevice ViewerTinyDevice() {
  TPageDevice d;
  d.DpiX = d.DpiY = 96;
  d.PhysicalWidth = d.PageWidth = 220;
  d.PhysicalHeight = d.PageHeight = 110;
  return d;
}

// A page file that takes Capacity bytes and then refuses (a full disk).
class TFullPageFile : public QBuffer {
public:
  explicit TFullPageFile(qint64 Capacity) : FCapacity(Capacity) {}

protected:
  qint64 writeData(const char* Data, qint64 Length) override {
    const qint64 room = std::max<qint64>(0, FCapacity - pos());
    return QBuffer::writeData(Data, std::min(Length, room));
  }

private:
  qint64 FCapacity;
};

std::unique_ptr<QIODevice> OpenFullPageFile(qint64 Capacity) {
  auto f = std::make_unique<TFullPageFile>(Capacity);
  f->open(QIODevice::ReadWrite);
  return f;
}

class TCountingProgress : public IMavaProgressBar {
public:
  std::int32_t Max = -1, Position = 0, Highest = 0;
  void SetMax(std::int32_t Value) override { Max = Value; }
  std::int32_t GetPosition() const override { return Position; }
  void SetPosition(std::int32_t Value) override {
    Position = Value;
    Highest = std::max(Highest, Value);
  }
  void SetMessage(const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

}  // namespace

TEST(HTMLViewer, OutOfMemoryKeepsThePagesAndSaysSo) {
  TDialogRecorder dialogs;
  auto v = TMavaHTMLViewer::Create();
  v->ParseDocument(ViewerWords(200));
  v->OnNewPage = [](TMavaHTMLViewer& V) {
    if (V.CurrentPage == 4) throw std::bad_alloc();
  };
  ASSERT_TRUE(v->Render(ViewerTinyDevice()));
  EXPECT_TRUE(v->OutOfMemory);
  EXPECT_EQ(v->PageCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_NE(v->GetPage(i), nullptr);
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Kind, mtError);
  EXPECT_EQ(dialogs.Messages()[0].Text,
            "You do not have enough memory to view this report.\r\nRan out of memory after 3 pages.");
  EXPECT_FALSE(v->Busy);

  // A layout that does not run out says nothing and is complete.
  v->OnNewPage = nullptr;
  ASSERT_TRUE(v->Render(ViewerTinyDevice()));
  EXPECT_FALSE(v->OutOfMemory);
  EXPECT_GT(v->PageCount(), 3);
  EXPECT_EQ(dialogs.Count(), 1u);
}

TEST(HTMLViewer, APageFileThatRefusesPagesLosesNone) {
  // Cases: the file cannot be opened; it fills up while the first 500
  // pages move to it; it fills up later.
  struct TCase {
    const char* What;
    std::function<std::unique_ptr<QIODevice>()> Factory;
    bool InFile;
  };
  const TCase cases[] = {
      {"no file", [] { return std::unique_ptr<QIODevice>(); }, false},
      {"full at once", [] { return OpenFullPageFile(3000); }, false},
      {"full later", nullptr, true},
  };
  auto reference = TMavaHTMLViewer::Create();
  reference->ParseDocument(ViewerWords(8000));
  ASSERT_TRUE(reference->Render(ViewerTinyDevice()));
  const std::int32_t pages = reference->PageCount();
  ASSERT_GT(pages, TMavaHTMLViewer::PagesInMemory + 20);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TDialogRecorder dialogs;
    auto v = TMavaHTMLViewer::Create();
    v->ParseDocument(ViewerWords(8000));
    v->PageFileFactory = c.Factory;
    if (c.InFile) {
      // Room for the pages that move and a few after them.
      auto probe = TMavaHTMLViewer::Create();
      probe->ParseDocument(ViewerWords(8000));
      probe->Render(ViewerTinyDevice());
      ASSERT_TRUE(probe->PagesInFile());
      const qint64 room = QFileInfo(QString::fromStdString(probe->PageFileName())).size() *
                          (TMavaHTMLViewer::PagesInMemory + 10) / pages;
      v->PageFileFactory = [room] { return OpenFullPageFile(room); };
    }
    ASSERT_TRUE(v->Render(ViewerTinyDevice()));
    EXPECT_EQ(v->PageCount(), pages);
    EXPECT_EQ(v->PagesInFile(), c.InFile);
    if (c.InFile) EXPECT_GT(v->PagesKeptInMemory(), 0);
    for (std::int32_t i = 0; i < pages; ++i) ASSERT_NE(v->GetPage(i), nullptr) << i;
    // Told once, not once a page.
    ASSERT_EQ(dialogs.Count(), 1u);
    EXPECT_NE(dialogs.Messages()[0].Text.find("page file could not be written"), std::string::npos);
  }
}
