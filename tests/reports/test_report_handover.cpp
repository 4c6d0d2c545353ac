// The road of a report from the command object to the report-viewer window:
// a fake window installed through the factory sees the laid-out pages, the
// outline, the page header and footer texts and the preferences' records,
// and writes the records back as the real window does.
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportViewerWindow.h"
#include "reports/MavaShownReport.h"
#include "support/RecordingDialogs.h"

namespace {

// What the window saw while it was open.
struct THoSeen {
  // Counted rather than flagged, so a test can tell that the window opened exactly once.
  int Calls = 0;
  std::int32_t PageCount = 0;
  // Starts true and is only ever and-ed down, so it stays true for a report of no pages; a test
  // has to look at PageCount as well.
  bool PagesReadable = true;
  std::vector<std::string> Outline;  // display texts, indented by level
  std::string HeaderLeft, HeaderCentre, FooterLeft, FooterCentre;
  bool PageNumbers = true;
  bool HasLogo = false;
  std::string SheetName;
  // A copy of the record as it was handed in, kept apart because ShowReport changes the caller's
  // record afterwards.
  TReportViewerWindowData SettingsIn;
  std::uint16_t OptionsIn = 0;
};

// Walks the tree depth first, each parent before its children, which gives the order of the
// headings in the report. The node passed in is not written itself: its children are at Level,
// indented two spaces a level, so a heading directly below the root has no indent and one below
// that has two spaces.
void HoOutline(const TMavaHTMLBookmark& B, int Level, std::vector<std::string>& Out) {
  for (int i = 0; i < B.Count(); ++i) {
    Out.push_back(std::string(2 * Level, ' ') + B.Items(i)->DisplayText());
    HoOutline(*B.Items(i), Level + 1, Out);
  }
}

class THoFakeWindow final : public IMavaReportViewerWindow {
public:
  // Holds a reference to ASeen, not a copy: the record has to outlive the window, and it is what
  // remains for the test to read afterwards.
  THoFakeWindow(THoSeen& ASeen, std::function<void(TMavaHTMLViewer&)> AOnShow) : Seen(ASeen), OnShow(std::move(AOnShow)) {}
  bool ShowReport(const TMavaHTMLBookmark* Bookmarks, TMavaHTMLViewer& Viewer, TReportViewerWindowData& Settings,
                  std::uint16_t& PdfOptions) override {
    ++Seen.Calls;
    Seen.PageCount = Viewer.PageCount();
    // One unreadable page turns the flag false for good; the pages after it are then no longer
    // fetched.
    for (int i = 0; i < Viewer.PageCount(); ++i) Seen.PagesReadable = Seen.PagesReadable && Viewer.GetPage(i) != nullptr;
    // Without bookmarks the outline stays empty.
    if (Bookmarks) HoOutline(*Bookmarks, 0, Seen.Outline);
    Seen.HeaderLeft = Viewer.Header.LeftText;
    Seen.HeaderCentre = Viewer.Header.CenterText;
    Seen.FooterLeft = Viewer.Footer.LeftText;
    Seen.FooterCentre = Viewer.Footer.CenterText;
    Seen.PageNumbers = Viewer.PageNumbers;
    Seen.HasLogo = !Viewer.Logo.isNull();
    Seen.SheetName = Viewer.StyleSheet ? Viewer.StyleSheet->Name : std::string();
    // Both records are copied before the lines below overwrite them, otherwise the test would see
    // the fake's own values as the input.
    Seen.SettingsIn = Settings;
    Seen.OptionsIn = PdfOptions;
    // Runs while the viewer is at hand, so a test can do here what a user does from the open
    // window, such as saving. An empty function is skipped.
    if (OnShow) OnShow(Viewer);
    // The user moved the window, chose another zoom and PDF quality.
    Settings.Value1 = 0.25;
    Settings.Value5 = 1;
    // Differs from the 0x0301 the first test puts in the preferences, so finding it there later
    // proves that it was written back.
    PdfOptions = 0x0304;
    return true;
  }

private:
  THoSeen& Seen;
  std::function<void(TMavaHTMLViewer&)> OnShow;
};

// Installs a fake window for the test's scope (or none), then puts back
// what was installed.
class THoWindowScope {
public:
  // A null Seen leaves the factory empty, which stands for a program without a report window.
  // OnShow is copied into the factory, but Seen is kept as a pointer and must live as long as the
  // scope.
  THoWindowScope(THoSeen* Seen, std::function<void(TMavaHTMLViewer&)> OnShow = nullptr) {
    TMavaReportViewerFactory factory;
    if (Seen)
      factory = [Seen, OnShow]() -> std::unique_ptr<IMavaReportViewerWindow> {
        return std::make_unique<THoFakeWindow>(*Seen, OnShow);
      };
    // Installing a factory hands back the one it replaces, which is kept for the destructor.
    Previous = SetReportViewerFactory(std::move(factory));
  }
  // Also runs when a failed ASSERT leaves the test early, so no later test meets a factory
  // pointing at a dead record.
  ~THoWindowScope() { SetReportViewerFactory(std::move(Previous)); }

private:
  TMavaReportViewerFactory Previous;
};

// Makes a new picture for each call, because HTMLImage takes ownership of the one it is given.
std::unique_ptr<TReportGraphic> HoPicture() {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  return std::make_unique<TPNGGraphic>(image);
}

}  // namespace

TEST(ReportHandOver, TheWindowGetsThePagesOutlineTextsAndRecords) {
  TDialogRecorder dialogs;
  auto model = TTavren::Create();
  ASSERT_TRUE(model->Preferences && model->ProjectSettings);
  TMavaPreferences& prefs = *model->Preferences;
  // The sheet, logo, page numbers, options and project texts are all set to recognisable values,
  // so that each one the window sees can be traced to its source.
  prefs.HTMLStyleSheet->LoadBuiltIn("Sakura");
  QImage logo(60, 30, QImage::Format_RGB32);
  logo.fill(Qt::red);
  prefs.HTMLLogo.SetImage(logo);
  prefs.HTMLShowPageNumbers = false;
  SetReportViewerOptions(prefs.ReportOptions, 0x0301);
  model->ProjectSettings->ReportHeader = "Yard 42";
  model->ProjectSettings->ReportFooter = "Designed by A. B.";

  TReportLines lines;
  TReportPictures pictures;
  lines.Add(HTMLHeader(HTMLText("Tug <1>"), 1));
  lines.Add(HTMLHeader("Drafts", 2));
  lines.Add("<p>Some text</p>");
  HTMLImage(HoPicture(), "Plan", &lines, pictures, 0, 0, false, "");
  HTMLImage(HoPicture(), "Body plan", &lines, pictures, 200, 150, false, "");
  lines.Add(HTMLHeader("Trim", 2));
  lines.Add(HTMLHeader("Stability", 1));
  // A copy to compare with after the report is shown: the document is built without altering the
  // producer's lines.
  const TReportLines producerLines = lines;
  THoSeen seen;
  {
    // The inner block ends the scope before the checks, while seen lives on outside it.
    THoWindowScope window(&seen);
    model->Edit->ShowReport(lines, "Hydrostatics", pictures);
  }
  ASSERT_EQ(seen.Calls, 1);
  EXPECT_GE(seen.PageCount, 1);
  EXPECT_TRUE(seen.PagesReadable);
  // "Trim" is a second-level heading after "Drafts", so it sits beside it under "Tug <1>";
  // "Stability" is first-level again and returns to no indent. The outline has the plain "<1>",
  // while the document text checked below has it escaped.
  const std::vector<std::string> outline = {"Tug <1>", "  Drafts", "  Trim", "Stability"};
  EXPECT_EQ(seen.Outline, outline);
  EXPECT_EQ(seen.HeaderLeft, "Hydrostatics");
  EXPECT_EQ(seen.HeaderCentre, "Yard 42");
  EXPECT_EQ(seen.FooterLeft, "Designed by A. B.");
  EXPECT_EQ(seen.FooterCentre,
            QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString() + " Orlavo " + VersionText());
  EXPECT_FALSE(seen.PageNumbers);
  EXPECT_TRUE(seen.HasLogo);
  EXPECT_EQ(seen.SheetName, "Sakura");
  EXPECT_EQ(seen.SettingsIn, TReportViewerWindowData{});
  EXPECT_EQ(seen.OptionsIn, 0x0301);
  // What the window wrote back is kept for the next report.
  EXPECT_DOUBLE_EQ(prefs.PageSettings.Value1, 0.25);
  EXPECT_EQ(prefs.PageSettings.Value5, 1);
  EXPECT_EQ(ReportViewerOptionsValue(prefs.ReportOptions), 0x0304);

  // The producer's lines stay; its pictures went to the images.
  EXPECT_EQ(lines.Lines(), producerLines.Lines());
  // The list is emptied by the hand-over, and PicturesTaken below tells that both pictures reached
  // an image.
  EXPECT_EQ(pictures.Count(), 0);
  ASSERT_TRUE(model->Edit->LastReport);
  const TMavaShownReport& shown = *model->Edit->LastReport;
  EXPECT_TRUE(shown.Shown);
  EXPECT_EQ(shown.PageCount, seen.PageCount);
  EXPECT_EQ(shown.PicturesTaken, 2);
  EXPECT_EQ(shown.Title, "Hydrostatics");
  EXPECT_EQ(shown.Document[0], "<!DOCTYPE html>");
  const std::string text = shown.Document.Text();
  EXPECT_NE(text.find("<h1>Tug &lt;1&gt;</h1>"), std::string::npos);
  // The style block of the preferences' sheet: Sakura's page number colour.
  EXPECT_NE(text.find("      .ov_pagenumber {"), std::string::npos);
  EXPECT_NE(text.find("color:#72141A;"), std::string::npos);
  EXPECT_EQ(dialogs.Count(), 0u);
}

TEST(ReportHandOver, MissingEndTagShowsWhatWasRead) {
  TDialogRecorder dialogs;
  auto model = TTavren::Create();
  TReportLines lines;
  TReportPictures pictures;
  lines.Add(HTMLHeader("Kept results", 1));
  HTMLImage(HoPicture(), "Before", &lines, pictures, 100, 75, false, "");
  // Neither the div nor the paragraph is closed, so reading stops short of the second picture.
  lines.Add("<div><p>the rest");
  HTMLImage(HoPicture(), "After", &lines, pictures, 100, 75, false, "");
  THoSeen seen;
  {
    THoWindowScope window(&seen);
    model->Edit->ShowReport(lines, "Broken", pictures);
  }
  // Stops the test here if nothing was said, since the next line reads the first message.
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_NE(dialogs.Messages()[0].Text.find("/DIV"), std::string::npos) << dialogs.Messages()[0].Text;
  ASSERT_EQ(seen.Calls, 1);
  EXPECT_GE(seen.PageCount, 1);
  EXPECT_EQ(seen.Outline, std::vector<std::string>{"Kept results"});
  // Both pictures are gone: the one the image took with the viewer, the
  // other with the producer's list.
  EXPECT_EQ(pictures.Count(), 0);
  // Only "Before" was reached by the reader.
  EXPECT_EQ(model->Edit->LastReport->PicturesTaken, 1);
}

TEST(ReportHandOver, WithoutAWindowTheReportIsLaidOutAndReleased) {
  auto model = TTavren::Create();
  TReportLines lines;
  TReportPictures pictures;
  lines.Add(HTMLHeader("Alone", 1));
  HTMLImage(HoPicture(), "Plan", &lines, pictures, 0, 0, false, "");
  {
    // No factory is installed, so there is nothing to show the report in; it still gets its page
    // count.
    THoWindowScope none(nullptr);
    model->Edit->ShowReport(lines, "Headless", pictures);
  }
  ASSERT_TRUE(model->Edit->LastReport);
  EXPECT_FALSE(model->Edit->LastReport->Shown);
  EXPECT_EQ(model->Edit->LastReport->PageCount, 1);
  EXPECT_EQ(pictures.Count(), 0);
}

// Sample reports with every element, in each built-in sheet, saved as HTML
// from the window: html5lib in strict mode and tidy find no error.
TEST(ReportHandOver, SavedSamplesPassHtml5libAndTidy) {
  TDialogRecorder dialogs;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  bool checked = false;
  for (const char* sheet : {"Default", "Rounded Orange", "Sakura", "Invoice"}) {
    SCOPED_TRACE(sheet);
    auto model = TTavren::Create();
    model->Preferences->HTMLStyleSheet->LoadBuiltIn(sheet);
    TReportLines lines;
    TReportPictures pictures;
    reporttest::WriteSampleReport(lines, pictures, "Tug & <Tow>", "Tank \"1\"");
    lines.Add(HTMLHeader("Lists", 2));
    lines.Add("<ol start=\"3\" type=\"i\"><li>third</li><li>fourth</li></ol>");
    lines.Add("<ul type=\"square\"><li>one</li><li style=\"list-style-type: none\">two</li></ul>");
    lines.Add(HTMLHeader("Long table", 3));
    TReportRows head, body, foot;
    AddReportLine(AddTableRowWithClass({"Draft", "Displacement"}, {}, {"left", "right"}, "OV_Table_Header"), head);
    // Enough rows to carry the table over several pages, which the page count below relies on.
    for (int i = 0; i < 220; ++i)
      AddReportLine(AddTableRow({std::to_string(i), std::to_string(i * 3.5)}, {}, {"left", "right"}), body);
    AddTable(lines, "100%", head, body, foot, "Drafts", "");
    // Each sheet gets a folder of its own, as in "Rounded_Orange/report.html", so the images
    // counted below come from one report only.
    const QString file = dir.filePath(QString(sheet).replace(' ', '_') + "/report.html");
    THoSeen seen;
    {
      THoWindowScope window(&seen, [&](TMavaHTMLViewer& V) { EXPECT_TRUE(V.SaveAsHTML(file.toStdString())); });
      model->Edit->ShowReport(lines, "Sample", pictures);
    }
    EXPECT_GE(seen.PageCount, 3);
    const std::string name = file.toStdString();
    EXPECT_EQ(QDir(QFileInfo(file).dir().filePath("images")).entryList(QDir::Files).size(), 3);
    const reporttest::TToolResult tidy = reporttest::TidyErrors(name);
    // Tidy exits with 1 for warnings and 2 for errors, so warnings are let through.
    if (tidy.Available) EXPECT_LT(tidy.ExitCode, 2) << tidy.Output.substr(0, 3000);
    const reporttest::TToolResult strict = reporttest::Html5libStrict(name);
    if (strict.Available) EXPECT_EQ(strict.ExitCode, 0) << strict.Output;
    checked = tidy.Available && strict.Available;
  }
  EXPECT_EQ(dialogs.Count(), 0u);
  // Comes last, so the checks that need no outside tool have already run and a failure among them
  // still counts.
  if (!checked) GTEST_SKIP() << "tidy or html5lib missing";
}
