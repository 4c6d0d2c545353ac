// Object numbering, the cross-reference table and the trailer: indirect
// objects get numbers in the order they are registered, from 1 and without
// gaps, and are written in that order after the header.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/MavaPDFObjects.h"

struct TPdfXrefEntry {
  char EntryType = 'n';  // 'n' in use, 'f' for entry 0
  std::int64_t ByteOffset = -1;
  std::int32_t GenerationNumber = 0;
  std::unique_ptr<TMavaPDFObject> Value;
};

class TPdfXref : public TMavaPDFObjectMgr {
 public:
  TPdfXref();
  // The object must be given and still direct, else EPdfInvalidOperation
  // "AddObject"; it gets the next number and belongs to the table from then on.
  TMavaPDFObject* AddObject(std::unique_ptr<TMavaPDFObject> Object) override;
  // Registers an object of a concrete type and returns it as that type.
  template <typename T>
  T* Add(std::unique_ptr<T> Object) {
    return static_cast<T*>(AddObject(std::move(Object)));
  }
  TMavaPDFObject* GetObject(std::int32_t ObjectNumber) const override;
  int ItemCount() const { return static_cast<int>(FEntries.size()); }
  const TPdfXrefEntry& Items(int Index) const { return FEntries[static_cast<std::size_t>(Index)]; }

 private:
  friend class TPdfTrailer;
  friend void SaveObjects(TPdfXref&, class TPdfTrailer&, const TMavaPDFObject&, TMavaPDFWrite&);
  std::vector<TPdfXrefEntry> FEntries;
};

class TPdfTrailer {
 public:
  TPdfTrailer();
  TMavaPDFDictionary Attributes;  // "Size" first, then "Root" and "Info"
  std::int64_t XrefAddress = 0;
};

// Header, objects in number order, the table, the trailer and "%%EOF", then
// a flush. Offsets are positions of the writer, so they include where the
// destination stood when the writer was made.
void SaveObjects(TPdfXref& Xref, TPdfTrailer& Trailer, const TMavaPDFObject& Header, TMavaPDFWrite& Writer);
