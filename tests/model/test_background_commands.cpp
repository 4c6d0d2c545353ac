// The background-images dialog as one undoable edit.
#include <gtest/gtest.h>

#include "model/MavaEdit.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"

TEST(BackgroundImageCommands, TheDialogIsOneUndoableEdit) {
  TTempXdgHome Home;
  TDialogRecorder Quiet;
  auto M = TTavren::Create();
  // Without a dialog there is nothing to run and no snapshot.
  EXPECT_FALSE(M->Edit->EditBackgroundImages(0));
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);

  int Updates = 0;
  M->OnUpdateBackgroundImages = [&](TTavren*) { ++Updates; };
  bool Accept = false;
  std::int32_t SeenTag = -1;
  M->OnDialogExecute = [&](TTavren* Sender, TMavaDialogType Kind, std::int32_t Tag) {
    EXPECT_EQ(Sender, M.get());
    EXPECT_EQ(Kind, dtBackgroundImages);
    SeenTag = Tag;
    auto Image = std::make_unique<TMavaReferenceImage>(M.get());
    Image->Name = "profile";
    M->Edit->AddBackgroundImage(std::move(Image));
    return Accept;
  };

  // Cancelled: the image the dialog added is gone again, nothing to undo.
  EXPECT_FALSE(M->Edit->EditBackgroundImages(3));
  EXPECT_EQ(SeenTag, 3);
  EXPECT_EQ(M->NumberOfBackgroundImages(), 0);
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);
  EXPECT_FALSE(M->GetFileChanged());
  const int AfterCancel = Updates;  // restoring the model announces its images too

  // Accepted: kept, modified, announced, and undo takes it away.
  Accept = true;
  EXPECT_TRUE(M->Edit->EditBackgroundImages(1));
  ASSERT_EQ(M->NumberOfBackgroundImages(), 1);
  EXPECT_EQ(M->BackgroundImage(0)->Name, "profile");
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);
  EXPECT_TRUE(M->GetFileChanged());
  EXPECT_EQ(Updates, AfterCancel + 1);
  M->Edit->Undo();
  EXPECT_EQ(M->NumberOfBackgroundImages(), 0);
}
