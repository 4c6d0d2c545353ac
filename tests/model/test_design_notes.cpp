// Design notes: the list record, the single text of older files and the
// signing of new notes.
#include <gtest/gtest.h>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaDesignNotes.h"
#include "support/RecordingDialogs.h"

namespace {
// Copies the stored bytes out, so that two buffers are compared by content and not by address.
std::vector<std::uint8_t> Bytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

void AddText(TMavaDesignNotes& Notes, const std::string& Text) { Notes.AddNote("tester")->Text = Text; }
}  // namespace

TEST(DesignNotes, OldFilesJoinTheTextsAndReadThemAsOneNote) {
  struct TCase {
    std::vector<std::string> Texts;  // in list order
    std::string Joined;
  };
  // A blank text drops out together with its separator: "", "B", "", "C" gives "B\r\n\r\nC", with
  // one separator and not three.
  const TCase cases[] = {{{"A", ""}, "A"}, {{"A", "B"}, "A\r\n\r\nB"}, {{"", "B", "", "C"}, "B\r\n\r\nC"}, {{}, ""}};
  for (const TCase& c : cases) {
    TMavaDesignNotes notes;
    for (auto it = c.Texts.rbegin(); it != c.Texts.rend(); ++it) AddText(notes, *it);  // AddNote puts at the front
    TMavaFileBuffer b;
    notes.SaveToStream(b, 329);
    b.Rewind();
    std::string stored;
    b.LoadString(stored);
    EXPECT_EQ(stored, c.Joined);
    EXPECT_EQ(b.Position(), b.Size());

    b.Rewind();
    TMavaDesignNotes back;
    back.LoadFromStream(b, 329);
    if (c.Joined.empty()) {
      EXPECT_EQ(back.Count(), 0) << "an empty text makes no note";
    } else {
      ASSERT_EQ(back.Count(), 1);
      EXPECT_EQ(back.Note(0)->Text, c.Joined);
      EXPECT_GT(back.Note(0)->Date, 40000.0) << "dated now";
    }
  }
}

TEST(DesignNotes, ListRecordRoundTripsEveryField) {
  TMavaDesignNotes notes;
  AddText(notes, "first");
  TMavaDesignNote* n = notes.AddNote("Åsa");
  n->Text = "Stability checked, see ballast plan.";
  n->Text2 = "two";
  n->Text3 = "three";
  n->Date = 46000.25;
  TMavaFileBuffer first;
  // The size expected below is 4 + 48 + 11 + 47 = 110 bytes. Each string carries a 4-byte length,
  // so a note takes 24 bytes before any text, and "Åsa" counts as 3 because it is stored with one
  // byte a character.
  notes.SaveToStream(first, 330);
  // count, then per note 8 bytes of date and four strings
  EXPECT_EQ(first.Size(), 4 + 2 * (8 + 16) + (6 + 5) + (3 + 3 + 5 + 36));
  first.Rewind();
  TMavaDesignNotes back;
  back.LoadFromStream(first, 330);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Note(0)->Author, "Åsa");
  EXPECT_EQ(back.Note(0)->Date, 46000.25);
  EXPECT_EQ(back.Note(0)->Text3, "three");
  EXPECT_EQ(back.Note(1)->Text, "first");
  EXPECT_EQ(back.Note(2), nullptr);
  EXPECT_EQ(back.Note(-1), nullptr);
  TMavaFileBuffer second;
  // Saving as 384 must repeat the bytes of 330: both versions share one layout.
  back.SaveToStream(second, 384);
  EXPECT_EQ(Bytes(first), Bytes(second));
}

TEST(DesignNotes, NewNoteKeepsTheFirstAuthorsSpellingOfTheSameName) {
  TMavaDesignNotes notes;
  notes.AddNote("JSmith")->Text = "a";
  // The match ignores case, and the spelling already in the list wins over the one passed in.
  EXPECT_EQ(notes.AddNote("jsmith")->Author, "JSmith");
  EXPECT_EQ(notes.Note(0)->Author, "JSmith") << "newest first";
  EXPECT_EQ(notes.AddNote("jsmyth")->Author, "jsmyth");
  EXPECT_EQ(notes.Count(), 3);
  TMavaDesignNotes empty;
  EXPECT_EQ(empty.AddNote("x")->Author, "x");
}

TEST(DesignNotes, CraftedCountIsARefusedRead) {
  TDialogRecorder dialogs;
  TMavaFileBuffer b;
  // Announces 2147483647 notes but supplies 8 bytes, while even a note with four empty strings
  // needs 24.
  b.AddInteger(0x7FFFFFFF);
  b.AddDateTime(1.0);
  b.Rewind();
  TMavaDesignNotes notes;
  // A note from before the read: the count of 0 below shows that a refused read does not leave the
  // old list standing.
  AddText(notes, "old");
  notes.LoadFromStream(b, 384);
  EXPECT_TRUE(b.ReadError);
  EXPECT_EQ(notes.Count(), 0);
}
