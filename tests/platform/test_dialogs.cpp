/*
 * Drives the dialog functions with scripted answers instead of a user, and installs and removes a
 * translation function.
 */
#include <gtest/gtest.h>

#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "support/RecordingDialogs.h"

TEST(DialogService, RecorderSeesMessagesAndAnswersFromScript) {
  TDialogRecorder rec;
  rec.Answer(mrNo);
  EXPECT_EQ(MessageDlg("Save first?", mtConfirmation, mbYesNoCancel), mrNo);
  EXPECT_EQ(MessageDlg("Again?", mtConfirmation, mbYesNo), mrYes);  // script exhausted: default
  ShowMessage("Done");
  ASSERT_EQ(rec.Count(), 3u);
  EXPECT_EQ(rec.Messages()[0].Text, "Save first?");
  EXPECT_EQ(rec.Messages()[2].Kind, mtInformation);
  {
    // The block ends the cursor's lifetime, which brings the depth back to 0.
    TBusyCursor busy;
    EXPECT_EQ(rec->BusyDepth, 1);
  }
  EXPECT_EQ(rec->BusyDepth, 0);
}

TEST(Translate, PassesThroughUntilATranslatorIsInstalled) {
  EXPECT_EQ(Translate("Layer"), "Layer");
  SetTranslator([](std::string_view s) { return s == "Layer" ? std::string("Laag") : std::string(s); });
  EXPECT_EQ(Translate("Layer"), "Laag");
  EXPECT_EQ(Translate("Ok"), "Ok");
  // The translator outlives this test unless it is cleared, and later tests would then see its
  // words.
  SetTranslator(nullptr);
  EXPECT_EQ(Translate("Layer"), "Layer");
}
