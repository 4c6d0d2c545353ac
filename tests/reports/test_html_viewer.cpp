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

// Builds one paragraph of Words equal words of ten letters and a blank each, so a test sets its
// number of pages through the word count alone; 0 gives an empty paragraph.
std::string ViewerWords(int Words) {
  std::string s = "<html><body><p>";
  for (int i = 0; i < Words; ++i) s += "abcdefghij ";
  return s + "</p></body></html>";
}

// The page size equals the physical size, so there is no unprintable border. At 220 by 110 pixels
// a page holds so little text that a few dozen words already run over several pages.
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
    // Room is counted from the write position, not from the bytes written so far. With a capacity
    // of 3000, a write of 500 at position 2900 stores 100 and returns that short count; at 3000 it
    // stores nothing. The max keeps the length from going negative when the position lies beyond
    // the capacity.
    const qint64 room = std::max<qint64>(0, FCapacity - pos());
    return QBuffer::writeData(Data, std::min(Length, room));
  }

private:
  qint64 FCapacity;
};

// The buffer is handed over already open, for reading too, since pages must come back from it. The
// caller owns it.
std::unique_ptr<QIODevice> OpenFullPageFile(qint64 Capacity) {
  auto f = std::make_unique<TFullPageFile>(Capacity);
  f->open(QIODevice::ReadWrite);
  return f;
}

// Highest is kept beside Position because the bar is set back to 0 at the end of a job, which
// would hide how far it got. Max starts at -1, so a job that never sets it shows.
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
  // The throw from inside the layout acts as a failed allocation when page 4 is reached, so
  // exactly the three pages before it must survive. Render still returns true: a shortened report
  // counts as a result.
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
  // Busy has to be cleared on the way out of the exception as well; the same viewer is laid out
  // again below.
  EXPECT_FALSE(v->Busy);

  // A layout that does not run out says nothing and is complete.
  v->OnNewPage = nullptr;
  // The second layout must reset OutOfMemory itself. The recorder is still the first one, so a
  // count of 1 means no new message.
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
  // Enough pages are needed for the move to the file to happen and for the "full later" case,
  // which has room for about ten more, to run out before the report ends.
  ASSERT_GT(pages, TMavaHTMLViewer::PagesInMemory + 20);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // A recorder for each case keeps the counts apart. It also covers the probe's layout below,
    // which must therefore raise no message of its own.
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
      // Scales the size of a complete page file to PagesInMemory + 10 average pages. If 600 pages
      // took 6,000,000 bytes and PagesInMemory were 500, room would be 6,000,000 * 510 / 600 =
      // 5,100,000. Multiplying first avoids rounding the bytes per page down.
      const qint64 room = QFileInfo(QString::fromStdString(probe->PageFileName())).size() *
                          (TMavaHTMLViewer::PagesInMemory + 10) / pages;
      v->PageFileFactory = [room] { return OpenFullPageFile(room); };
    }
    ASSERT_TRUE(v->Render(ViewerTinyDevice()));
    EXPECT_EQ(v->PageCount(), pages);
    EXPECT_EQ(v->PagesInFile(), c.InFile);
    // Pages the full file turned away stay in memory, so the report is then split between both
    // places, and GetPage has to find each page in either.
    if (c.InFile) EXPECT_GT(v->PagesKeptInMemory(), 0);
    for (std::int32_t i = 0; i < pages; ++i) ASSERT_NE(v->GetPage(i), nullptr) << i;
    // Told once, not once a page.
    ASSERT_EQ(dialogs.Count(), 1u);
    EXPECT_NE(dialogs.Messages()[0].Text.find("page file could not be written"), std::string::npos);
  }
}

TEST(HTMLViewer, FileNames) {
  struct TCase {
    const char* Title;
    const char* SetName;  // nullptr: not set
    const char* Expected;
    const char* FileNameAfter;
  };
  // Characters unfit for a file name are dropped, not replaced: "Hydrostatics: 1/2" loses its
  // colon and slash. A set name loses its extension first and then its other dots, so
  // "my.report.html" ends as "myreport", and ".pdf" gives way to ".html". A set name wins over the
  // title.
  const TCase cases[] = {
      {"", nullptr, "Report.html", "Report"},
      {"Hydrostatics: 1/2", nullptr, "Hydrostatics 12.html", ""},
      {"Hydrostatics", "/tmp/out/my.report.html", "/tmp/out/myreport.html", "/tmp/out/myreport"},
      {"", "/tmp/out/a<b>?*.pdf", "/tmp/out/ab.html", "/tmp/out/ab"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    auto v = TMavaHTMLViewer::Create();
    v->Header.LeftText = c.Title;
    if (c.SetName) v->SetFileName(c.SetName);
    EXPECT_EQ(v->GetFileName(), c.Expected);
    // Read after GetFileName on purpose: the fallback "Report" is then found in FileName, while a
    // name taken from the title leaves it empty.
    EXPECT_EQ(v->FileName, c.FileNameAfter);
  }
}

TEST(HTMLViewer, SaveAsHtmlDialogSavesUnderTheChosenNameWithProgress) {
  TFileDialogRecorder files;
  QTemporaryDir dir;
  auto v = TMavaHTMLViewer::Create();
  std::vector<std::string> lines = {"<html><body><p>Draught 2.5 m</p></body></html>"};
  v->LoadReport("Hydrostatics: 1/2", "", "", "", lines);
  TCountingProgress progress;
  v->ProgressBar = &progress;

  // The recorder's answer is set before the dialog is opened. A cancelled dialog must return
  // false, yet it still shows the name suggested from the title.
  files.Cancel();
  EXPECT_FALSE(v->SaveAsHTMLDialog());
  ASSERT_EQ(files->Saved.size(), 1u);
  EXPECT_EQ(files->Saved[0].FileName, "Hydrostatics 12.html");
  EXPECT_EQ(files->Saved[0].Filter, "HTML files (*.html)|*.html|");
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

  // A name typed without its extension still gets ".html".
  files.Accept(dir.filePath("stability").toStdString());
  EXPECT_TRUE(v->SaveAsHTMLDialog());
  const QString saved = dir.filePath("stability.html");
  ASSERT_TRUE(QFileInfo::exists(saved));
  // The images folder is made beside the document even though this report has no pictures.
  EXPECT_TRUE(QFileInfo(dir.filePath("images")).isDir());
  EXPECT_EQ(v->GetFileName(), saved.toStdString());
  EXPECT_EQ(progress.Max, 1);  // the images and the document
  EXPECT_EQ(progress.Position, 0);
}

TEST(HTMLViewer, PrintTurnsToPortraitAndCountsPages) {
  auto v = TMavaHTMLViewer::Create();
  v->ParseDocument(ViewerWords(60));
  ASSERT_TRUE(v->Render(ViewerTinyDevice()));
  const std::int32_t pages = v->PageCount();
  ASSERT_GT(pages, 3);
  TCountingProgress progress;
  v->ProgressBar = &progress;
  for (bool portrait : {false, true}) {
    SCOPED_TRACE(portrait);
    QTemporaryDir dir;
    QPdfWriter printer(dir.filePath("p.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    // Assigning in place resets the counters but keeps the object's address, which the viewer's
    // ProgressBar still points to.
    progress = TCountingProgress();
    // The last page lies beyond the report and is held to its end. With 7 pages, 2 to 12 prints 2
    // to 7, so the bar's maximum is 6, the pages printed and not the pages of the report.
    ASSERT_TRUE(v->Print(printer, 2, pages + 5, portrait));
    // The printer starts in landscape, so only the portrait flag can have turned it; without the
    // flag the caller's orientation stays.
    EXPECT_EQ(printer.pageLayout().orientation(), portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    EXPECT_EQ(progress.Max, pages - 1);
    EXPECT_EQ(progress.Highest, pages - 1);
    EXPECT_EQ(progress.Position, 0);
  }
}

TEST(HTMLViewer, LaysOutInTheReportsLanguageAndReturnsToTheProgramsOne) {
  std::string current = "en";
  std::vector<std::string> loads;
  TReportLanguageService service;
  service.CurrentLanguageCode = [&] { return current; };
  // Loading a language changes both the current code and the translator, as the two must agree.
  // The German translator knows one caption and returns other texts unchanged.
  service.LoadLanguage = [&](const std::string& Code) {
    loads.push_back(Code);
    current = Code;
    if (Code == "de")
      SetTranslator([](std::string_view T) { return T == "Table of contents" ? std::string("Inhalt") : std::string(T); });
    else SetTranslator(nullptr);
    return true;
  };
  const TReportLanguageService previous = SetReportLanguageService(service);
  auto v = TMavaHTMLViewer::Create();
  v->ParseDocument("<html><body><h1>Stability</h1><p>GZ</p></body></html>");
  v->ShowTOC = true;
  v->Language = "de";
  ASSERT_TRUE(v->Render());
  ASSERT_GE(v->Bookmarks.Count(), 2);
  // The contents page's bookmark comes first. Its German caption shows that the language was
  // switched before the layout and not merely around it.
  EXPECT_EQ(v->Bookmarks.Items(0)->Caption, "Inhalt");
  EXPECT_EQ(loads, (std::vector<std::string>{"de", "en"}));
  EXPECT_EQ(current, "en");
  EXPECT_EQ(Translate("Table of contents"), "Table of contents");
  // The language in use already: nothing is loaded.
  loads.clear();
  v->Language = "en";
  ASSERT_TRUE(v->Render());
  EXPECT_TRUE(loads.empty());
  // The service's functions refer to local variables of this test, so the previous service goes
  // back before they end.
  SetReportLanguageService(previous);
}

TEST(HTMLViewer, ScreenScaleIsTheInverseOfTheLayoutZoom) {
  auto v = TMavaHTMLViewer::Create();
  EXPECT_DOUBLE_EQ(v->ScreenScale(), 1.0);
  v->ParseDocument("<html><body><p>GM 1.2 m</p></body></html>");
  ASSERT_TRUE(v->Render());
  // 300 dpi pages, 96 pixels per inch on the screen.
  EXPECT_DOUBLE_EQ(v->Zoom(), 1.0);
  // Zoom stays 1 while the layout works at 300 / 96 = 3.125 times screen size; ScreenScale undoes
  // this, 1 / 3.125 = 0.32. Before the first layout it is 1.
  EXPECT_DOUBLE_EQ(v->LayoutZoom, 300.0 / 96.0);
  EXPECT_DOUBLE_EQ(v->ScreenScale(), 0.32);
}
