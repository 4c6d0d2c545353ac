/*
 * Reads and writes criteria sets inside other records, either one optional set behind a presence
 * flag or a counted list. Both forms share the same pair of helpers for a set's keyword and body,
 * so they differ only in what precedes the sets. Failures are reported through the buffer's read
 * error, which callers must check.
 */
#include "model/MavaCriterionSectionRecord.h"

#include <algorithm>

#include "foundation/MavaFileBuffer.h"

// 255 is the most the one-byte count can express.
int MaxStoredCriterionSections(int Version) { return Version < 114 ? 1 : 255; }

namespace {
// The keyword is read and ignored; the set's own reader follows. Without a
// set class its record cannot be skipped, so the read fails.
std::unique_ptr<IMavaCriterionSection> ReadSet(TMavaFileBuffer& Buffer, const TMavaCriterionSectionFactory& Factory) {
  std::string keyword;
  Buffer.LoadString(keyword);
  if (Buffer.ReadError) return nullptr;
  std::unique_ptr<IMavaCriterionSection> section = Factory ? Factory() : nullptr;
  if (!section) {
    Buffer.FailRead();
    return nullptr;
  }
  // The version must be set first, because the set's reader may depend on it.
  section->SetFileVersion(Buffer.Version);
  section->LoadBinary(Buffer);
  return section;
}

void WriteSet(IMavaCriterionSection& Section, TMavaFileBuffer& Buffer) {
  Buffer.AddString(Section.Keyword());
  Section.SetFileVersion(Buffer.Version);
  Section.SaveBinary(Buffer);
}
}  // namespace

void LoadCriterionSection(std::unique_ptr<IMavaCriterionSection>& Section, TMavaFileBuffer& Buffer,
                          const TMavaCriterionSectionFactory& Factory) {
  Section.reset();
  bool present = false;
  Buffer.LoadBoolean(present);
  if (present && !Buffer.ReadError) Section = ReadSet(Buffer, Factory);
}

void SaveCriterionSection(IMavaCriterionSection* Section, TMavaFileBuffer& Buffer) {
  Buffer.AddBoolean(Section != nullptr);
  if (Section) WriteSet(*Section, Buffer);
}

void LoadCriterionSectionList(TMavaCriterionSectionList& List, TMavaFileBuffer& Buffer,
                              const TMavaCriterionSectionFactory& Factory) {
  std::uint8_t n = 0;
  Buffer.LoadByte(n);
  // A null set comes with a read error, so the loop stops instead of reading on from a wrong
  // position.
  for (int i = 0; i < n && !Buffer.ReadError; ++i)
    if (auto section = ReadSet(Buffer, Factory)) List.push_back(std::move(section));
}

void SaveCriterionSectionList(const TMavaCriterionSectionList& List, TMavaFileBuffer& Buffer) {
  // The capped count is both written and used for the loop, so they agree: 300 sets store 255, or
  // 1 at version 113.
  const int n = std::min(static_cast<int>(List.size()), MaxStoredCriterionSections(Buffer.Version));
  Buffer.AddByte(static_cast<std::uint8_t>(n));
  for (int i = 0; i < n; ++i) WriteSet(*List[static_cast<std::size_t>(i)], Buffer);
}
