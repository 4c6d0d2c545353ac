#pragma once
// Criteria sets as other records hold them: the project settings keep a list
// of them and old files carry single optional sets inside their record. The
// criteria subsystem supplies the set class; these routines only need the
// small interface below and a factory for new sets.
//
// Stored forms:
//   one optional set: Boolean present; when present the set's keyword
//     ("CRITERIONSECTION") and its own record;
//   a list of sets: a count byte (at most 255, at most 1 below version 114),
//     then per set its keyword and record.
// Every set is given the file's version before it writes itself, so that a
// set inside another module's section is written in that module's version.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMavaFileBuffer;

class IMavaCriterionSection {
public:
  virtual ~IMavaCriterionSection() = default;
  // The kind code (3, 4 and 5 are used by the project settings).
  virtual int Kind() const = 0;
  virtual void SetKind(int Kind) = 0;
  // The text written in front of the set's record.
  virtual std::string Keyword() const = 0;
  virtual void SetFileVersion(int Version) = 0;
  virtual void LoadBinary(TMavaFileBuffer& Buffer) = 0;
  virtual void SaveBinary(TMavaFileBuffer& Buffer) = 0;
};

using TMavaCriterionSectionList = std::vector<std::unique_ptr<IMavaCriterionSection>>;
// Makes a new, empty set; empty while the criteria subsystem is absent.
using TMavaCriterionSectionFactory = std::function<std::unique_ptr<IMavaCriterionSection>()>;

// Largest count a list may hold in a file of the given version.
int MaxStoredCriterionSections(int Version);

// Reads one optional set. A present set that no factory can make is a read
// error of the buffer (its record cannot be skipped); Section is then empty.
void LoadCriterionSection(std::unique_ptr<IMavaCriterionSection>& Section, TMavaFileBuffer& Buffer,
                          const TMavaCriterionSectionFactory& Factory);
// Writes one optional set; nil writes "absent".
void SaveCriterionSection(IMavaCriterionSection* Section, TMavaFileBuffer& Buffer);
// Appends the sets read to List.
void LoadCriterionSectionList(TMavaCriterionSectionList& List, TMavaFileBuffer& Buffer,
                              const TMavaCriterionSectionFactory& Factory);
// The first MaxStoredCriterionSections(Buffer.Version) sets of List.
void SaveCriterionSectionList(const TMavaCriterionSectionList& List, TMavaFileBuffer& Buffer);
