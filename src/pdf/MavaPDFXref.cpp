/*
 * Numbers PDF objects and writes the finished document in one forward pass. An object's index in
 * FEntries is its object number, so AddObject numbers by the current size and GetObject is a plain
 * lookup. SaveObjects records each object's offset while writing the body, then prints those
 * offsets as the table and the table's own position after startxref.
 */
#include "pdf/MavaPDFXref.h"

#include <limits>

TPdfXref::TPdfXref() {
  TPdfXrefEntry free;
  // Entry 0 keeps a null Value, so GetObject(0) gives nullptr and SaveObjects starts writing
  // objects at 1.
  free.EntryType = 'f';
  free.GenerationNumber = 65535;
  FEntries.push_back(std::move(free));
}

TMavaPDFObject* TPdfXref::AddObject(std::unique_ptr<TMavaPDFObject> Object) {
  if (!Object || Object->ObjectKind() != TPdfObjectKind::okDirect)
    throw EPdfInvalidOperation("AddObject");
  if (FEntries.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EPdfInvalidOperation("AddObject");
  TPdfXrefEntry entry;
  entry.GenerationNumber = Object->GenerationNumber();
  // Taken before the push: with only entry 0 present the size is 1, so the first object becomes
  // number 1.
  Object->SetObjectNumber(static_cast<std::int32_t>(FEntries.size()));
  entry.Value = std::move(Object);
  FEntries.push_back(std::move(entry));
  // The pointer survives later growth of FEntries, because reallocation moves the unique_ptr and
  // not the object.
  return FEntries.back().Value.get();
}

TMavaPDFObject* TPdfXref::GetObject(std::int32_t ObjectNumber) const {
  if (ObjectNumber < 0 || static_cast<std::size_t>(ObjectNumber) >= FEntries.size()) return nullptr;
  return FEntries[static_cast<std::size_t>(ObjectNumber)].Value.get();
}

TPdfTrailer::TPdfTrailer() { Attributes.AddNumberItem("Size", 0); }

void SaveObjects(TPdfXref& Xref, TPdfTrailer& Trailer, const TMavaPDFObject& Header, TMavaPDFWrite& Writer) {
  Header.WriteToStream(Writer);
  for (std::size_t i = 1; i < Xref.FEntries.size(); ++i) {
    TPdfXrefEntry& e = Xref.FEntries[i];
    // Must be read before the object is written, since the table points at its first byte.
    e.ByteOffset = Writer.Position();
    e.Value->WriteValueTo(Writer);
  }
  Trailer.XrefAddress = Writer.Position();
  Writer.AddString("xref\n0 ");
  Writer.AddInteger(Xref.ItemCount());
  Writer.AddChar('\n');
  for (const TPdfXrefEntry& e : Xref.FEntries) {
    // Ten digits hold offsets below 10 GB, far beyond any report.
    Writer.AddPadded(e.ByteOffset, 10);
    Writer.AddPadded(e.GenerationNumber, 5);
    Writer.AddChar(e.EntryType);
    Writer.AddString(" \n");
  }
  // "Size" keeps its place: it is the first element and is changed in place.
  if (auto* size = Trailer.Attributes.NumberByName("Size"))
    size->Value = Xref.ItemCount();
  else
    Trailer.Attributes.AddNumberItem("Size", Xref.ItemCount());
  Writer.AddString("trailer\n");
  Trailer.Attributes.WriteToStream(Writer);
  Writer.AddString("\nstartxref\n");
  Writer.AddInteger(Trailer.XrefAddress);
  Writer.AddString("\n%%EOF\n");
  Writer.Flush();
}
