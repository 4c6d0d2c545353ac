/*
 * Keeps a model's design notes newest first and moves them to and from the model file in one of
 * two forms, chosen by the file version. The list form writes a count and then the notes one by
 * one. The older form is a single text, so a save in it drops the dates, the authors and the two
 * further texts. Loading empties the list before it reads.
 */
#include "model/MavaDesignNotes.h"

#include <QString>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileTools.h"
#include "model/MavaVoyageData.h"

namespace {
// A note record holds its date and four string lengths at least.
constexpr std::int64_t MinimumNoteSize = 8 + 4 * 4;

// Folds case through QString, so letters outside ASCII match too.
bool SameUserName(const std::string& A, const std::string& B) {
  return QString::fromStdString(A).toLower() == QString::fromStdString(B).toLower();
}
}  // namespace

void TMavaDesignNote::Clear() {
  Date = 0.0;
  Author.clear();
  Text2.clear();
  Text3.clear();
  Text.clear();
}

void TMavaDesignNote::Init(const TMavaDesignNotes* Notes, const std::string& UserName) {
  Clear();
  Date = LocalNowAsDateTime();
  Author = UserName;
  // Runs before the new note joins the list, so Note(0) is still the previous newest one: after a
  // note by "Anna", the user "ANNA" signs as "Anna".
  if (Notes && Notes->Count() > 0 && SameUserName(Notes->Note(0)->Author, Author)) Author = Notes->Note(0)->Author;
}

void TMavaDesignNote::LoadFromStream(TMavaFileBuffer& Buffer) {
  Clear();
  Buffer.LoadDateTime(Date);
  Buffer.LoadString(Author);
  Buffer.LoadString(Text2);
  Buffer.LoadString(Text3);
  Buffer.LoadString(Text);
}

// Must write the fields in the order LoadFromStream reads them.
void TMavaDesignNote::SaveToStream(TMavaFileBuffer& Buffer) const {
  Buffer.AddDateTime(Date);
  Buffer.AddString(Author);
  Buffer.AddString(Text2);
  Buffer.AddString(Text3);
  Buffer.AddString(Text);
}

TMavaDesignNote* TMavaDesignNotes::Note(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return Items[static_cast<std::size_t>(Index)].get();
}

TMavaDesignNote* TMavaDesignNotes::AddNote() { return AddNote(CurrentUserName()); }

TMavaDesignNote* TMavaDesignNotes::AddNote(const std::string& UserName) {
  auto note = std::make_unique<TMavaDesignNote>();
  note->Init(this, UserName);
  TMavaDesignNote* result = note.get();
  Items.insert(Items.begin(), std::move(note));
  Items.shrink_to_fit();
  return result;
}

void TMavaDesignNotes::LoadFromStream(TMavaFileBuffer& Buffer, int Version) {
  // The record replaces the notes in both forms.
  Clear();
  if (Version >= DesignNotesListVersion) {
    std::int32_t n = 0;
    Buffer.LoadInteger(n);
    // A refused count leaves the list empty and does not reach reserve.
    if (!Buffer.CheckCount(n, MinimumNoteSize)) return;
    Items.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) {
      auto note = std::make_unique<TMavaDesignNote>();
      note->LoadFromStream(Buffer);
      Items.push_back(std::move(note));
    }
  } else {
    std::string text;
    Buffer.LoadString(text);
    // The old form has no date or author, so the note gets the present time and the current user.
    if (!text.empty()) AddNote()->Text = text;
  }
}

void TMavaDesignNotes::SaveToStream(TMavaFileBuffer& Buffer, int Version) const {
  if (Version >= DesignNotesListVersion) {
    Buffer.AddInteger(Count());
    for (const auto& note : Items) note->SaveToStream(Buffer);
  } else {
    // Texts "A", "" and "B" become "A", a blank line and "B"; reading that back gives one note.
    std::string joined;
    for (const auto& note : Items) {
      if (note->Text.empty()) continue;
      if (!joined.empty()) joined += "\r\n\r\n";
      joined += note->Text;
    }
    Buffer.AddString(joined);
  }
}

void TMavaDesignNotes::Assign(const TMavaDesignNotes& Source) {
  // Clear would destroy the source's notes as well here.
  if (&Source == this) return;
  Clear();
  for (const auto& note : Source.Items) Items.push_back(std::make_unique<TMavaDesignNote>(*note));
}
