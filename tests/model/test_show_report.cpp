// The command object's report hand-over, as it stands until the report
// viewer exists: the document and the pictures of the last report are kept.
#include <QImage>

#include <gtest/gtest.h>

#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaShownReport.h"

TEST(ShowReport, KeepsTheDocumentTitleAndPictures) {
  auto model = TTavren::Create();
  ASSERT_TRUE(model->Preferences);
  model->Preferences->HTMLStyleSheet->LoadBuiltIn("Sakura");
  TReportLines lines;
  TReportPictures pictures;
  lines.Add(HTMLHeader(HTMLText("Tug <1>"), 1));
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  HTMLImage(std::make_unique<TPNGGraphic>(image), "Plan", &lines, pictures, 0, 0, false, "");
  model->Edit->ShowReport(lines, "Hydrostatics", pictures);

  ASSERT_TRUE(model->Edit->LastReport);
  const TMavaShownReport& shown = *model->Edit->LastReport;
  EXPECT_EQ(shown.Title, "Hydrostatics");
  ASSERT_GT(shown.Document.Count(), 6);
  EXPECT_EQ(shown.Document[0], "<!DOCTYPE html>");
  const std::string text = shown.Document.Text();
  EXPECT_NE(text.find("<h1>Tug &lt;1&gt;</h1>"), std::string::npos);
  // The style block of the preferences' sheet: Sakura's page number colour.
  EXPECT_NE(text.find("      .ov_pagenumber {"), std::string::npos);
  EXPECT_NE(text.find("color:#72141A;"), std::string::npos);
  // The pictures moved over; the producer's list only needs destroying.
  EXPECT_EQ(pictures.Count(), 0);
  ASSERT_EQ(shown.Pictures.Count(), 1);
  auto back = LoadReportImage(shown.Pictures.Items(0), ".png");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Width(), 4);
}
