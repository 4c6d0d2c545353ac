#pragma once
// Design notes: a list of dated, signed notes about the design, kept with the
// loading-computer data in the model file. Files up to version 329 held one
// plain text instead; the reader turns such a text into one note and saving
// in such a version joins the notes' texts back into one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMavaFileBuffer;

class TMavaDesignNote {
public:
  TMavaDesignNote() = default;
  double Date = 0.0;  // days since 1899-12-30, local time
  std::string Author;
  std::string Text2, Text3;  // two further texts, kept and stored as read
  std::string Text;

  void Clear();
  // A new note: dated now and signed by UserName; when the list's first note
  // was signed by the same user (letter case aside), its spelling is kept.
  void Init(const class TMavaDesignNotes* Notes, const std::string& UserName);
  void LoadFromStream(TMavaFileBuffer& Buffer);
  void SaveToStream(TMavaFileBuffer& Buffer) const;
};

class TMavaDesignNotes {
public:
  // Newest first.
  std::vector<std::unique_ptr<TMavaDesignNote>> Items;

  void Clear() { Items.clear(); }
  int Count() const { return static_cast<int>(Items.size()); }
  // Nil out of range.
  TMavaDesignNote* Note(int Index) const;
  // A note signed by the current user, put at the front.
  TMavaDesignNote* AddNote();
  TMavaDesignNote* AddNote(const std::string& UserName);
  // The list record at Version (the model's file version).
  void LoadFromStream(TMavaFileBuffer& Buffer, int Version);
  void SaveToStream(TMavaFileBuffer& Buffer, int Version) const;
  void Assign(const TMavaDesignNotes& Source);
};

// From this version on the notes are stored as a list; before as one text.
constexpr int DesignNotesListVersion = 330;
