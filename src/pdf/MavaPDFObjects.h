// The PDF value and object model: typed values written in one pass through a
// buffered byte writer. Indirect objects belong to the object manager
// (MavaPDFXref.h); arrays and dictionaries refer to them by number through a
// TPdfVirtualObject of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/MavaPDFHelpers.h"

// ---- the byte writer -----------------------------------------------------

// Everything the PDF writer produces passes through a 512-byte buffer: short
// writes never touch the destination, long ones go to it directly after a
// flush. Position counts from the destination's position at creation.
class TMavaPDFWrite {
 public:
  static constexpr int BufferSize = 512;

  TMavaPDFWrite(TMavaPDFOutStream& Destination, int CodePage);
  ~TMavaPDFWrite();  // flushes
  TMavaPDFWrite(const TMavaPDFWrite&) = delete;
  TMavaPDFWrite& operator=(const TMavaPDFWrite&) = delete;

  void AddChar(char Ch) {
    if (FPos >= BufferSize - 1) Flush();
    FBuffer[FPos++] = Ch;
  }
  void AddString(std::string_view S) { AddBytes(S.data(), S.size()); }
  void AddBytes(const void* Data, std::size_t Count);
  void AddInteger(std::int64_t Value);
  void AddIntegerSpace(std::int64_t Value) {
    AddInteger(Value);
    AddChar(' ');
  }
  // A non-negative value with leading zeros to Width, then a space; a
  // negative value is written as 0.
  void AddPadded(std::int64_t Value, int Width);
  // Two decimals at most, trailing zeros and point cut, then a space; below
  // 0.01 in size, and for values that are not finite, "0 ".
  void AddReal(double Value);
  // Three reals: red, green and blue of a 0x00BBGGRR colour over 255.
  void AddColor(std::uint32_t Color);
  // The body of a literal string: ( ) \ escaped, BS TAB LF FF as \b \t \n \f,
  // CR dropped, every other byte unchanged.
  void AddEscapedText(std::string_view Bytes);
  // The body of a name: bytes 1..32, # % ( ) / < > [ ] { } and 127..255 as
  // #XX; a zero byte, which no name may hold, is left out.
  void AddName(std::string_view Bytes);
  void AddHex4(std::uint16_t Value);
  // UTF-8 text as UTF-16, four upper-case hexadecimal digits a unit.
  void AddUnicodeHex(std::string_view Utf8);
  // Count pixels of three bytes (blue, green, red) Step bytes apart, written
  // as red, green, blue.
  void AddRGBTriples(const std::uint8_t* Pixels, std::size_t Step, std::size_t Count);

  std::int64_t Position() const { return FStart + FHanded + FPos; }
  void Flush();
  // Everything written so far (read back from the destination when bytes
  // were handed to it and it can be read).
  std::string AsString();
  int CodePage() const { return FCodePage; }

 private:
  void Room(int Needed) {
    if (FPos > BufferSize - 1 - Needed) Flush();
  }
  TMavaPDFOutStream& FDest;
  std::int64_t FStart;
  std::int64_t FHanded = 0;
  int FPos = 0;
  int FCodePage;
  char FBuffer[BufferSize];
};

// ---- objects -------------------------------------------------------------

enum class TPdfObjectKind : std::uint8_t { okDirect, okIndirect, okVirtual };

class TMavaPDFObject;

// Numbers and owns indirect objects; resolves numbers to objects.
class TMavaPDFObjectMgr {
 public:
  virtual ~TMavaPDFObjectMgr() = default;
  // Takes the object, gives it the next number and returns it.
  virtual TMavaPDFObject* AddObject(std::unique_ptr<TMavaPDFObject> Object) = 0;
  virtual TMavaPDFObject* GetObject(std::int32_t ObjectNumber) const = 0;
};

class TMavaPDFObject {
 public:
  virtual ~TMavaPDFObject() = default;
  TMavaPDFObject(const TMavaPDFObject&) = delete;
  TMavaPDFObject& operator=(const TMavaPDFObject&) = delete;

  TPdfObjectKind ObjectKind() const { return FKind; }
  std::int32_t ObjectNumber() const { return FNumber; }
  std::int32_t GenerationNumber() const { return FGeneration; }
  // A number above 0 makes the object indirect, any other direct.
  void SetObjectNumber(std::int32_t Number);

  // A direct object writes its value, an indirect or virtual one "n 0 R".
  void WriteToStream(TMavaPDFWrite& Writer) const;
  // "n 0 obj" LF value LF "endobj" LF; only for indirect objects.
  void WriteValueTo(TMavaPDFWrite& Writer) const;
  virtual bool StartsWithDelimiter() const { return false; }

 protected:
  TMavaPDFObject() = default;
  virtual void InternalWrite(TMavaPDFWrite&) const {}
  TPdfObjectKind FKind = TPdfObjectKind::okDirect;

 private:
  std::int32_t FNumber = -1;
  std::int32_t FGeneration = 0;
};

// The stand-in an array or dictionary holds for an indirect object.
class TPdfVirtualObject : public TMavaPDFObject {
 public:
  explicit TPdfVirtualObject(std::int32_t Number);
  std::int32_t Target() const { return FTarget; }

 private:
  std::int32_t FTarget;
};

class TPdfNull : public TMavaPDFObject {
 public:
  TPdfNull() = default;

 protected:
  void InternalWrite(TMavaPDFWrite& W) const override { W.AddString("null"); }
};

class TPdfNumber : public TMavaPDFObject {
 public:
  explicit TPdfNumber(std::int32_t Value) : Value(Value) {}
  std::int32_t Value;

 protected:
  void InternalWrite(TMavaPDFWrite& W) const override { W.AddInteger(Value); }
};

class TPdfReal : public TMavaPDFObject {
 public:
  explicit TPdfReal(double Value) : Value(Value) {}
  double Value;

 protected:
  void InternalWrite(TMavaPDFWrite& W) const override { W.AddReal(Value); }
};

// A text string. The value is UTF-8: it is written as a literal string in
// PDFDocEncoding when every character has a byte there, otherwise as
// UTF-16BE with the byte-order mark in hexadecimal, so that any script reads
// back right. A byte string (IsBytes) is written as a literal of its bytes.
class TPdfText : public TMavaPDFObject {
 public:
  explicit TPdfText(std::string Value, bool IsBytes = false) : Value(std::move(Value)), IsBytes(IsBytes) {}
  bool StartsWithDelimiter() const override { return true; }
  std::string Value;
  bool IsBytes;

 protected:
  void InternalWrite(TMavaPDFWrite& W) const override;
};

// Bytes written as they are (the header, prepared operators).
class TPdfRawText : public TPdfText {
 public:
  explicit TPdfRawText(std::string Value) : TPdfText(std::move(Value), true) {}
  bool StartsWithDelimiter() const override { return false; }

 protected:
  void InternalWrite(TMavaPDFWrite& W) const override { W.AddString(Value); }
};

// A name; Value holds it without the slash.
class TPdfName : public TPdfText {
 public:
  explicit TPdfName(std::string Value) : TPdfText(std::move(Value), true) {}

 protected:
  void InternalWrite(TMavaPDFWrite& W) const override {
    W.AddChar('/');
    W.AddName(Value);
  }
};

class TMavaPDFArray : public TMavaPDFObject {
 public:
  explicit TMavaPDFArray(const TMavaPDFObjectMgr* Manager = nullptr) : FManager(Manager) {}
  static std::unique_ptr<TMavaPDFArray> OfNumbers(const TMavaPDFObjectMgr* Manager, std::initializer_list<std::int32_t> Values);
  // 16-bit values, read as unsigned.
  static std::unique_ptr<TMavaPDFArray> OfWords(const TMavaPDFObjectMgr* Manager, const std::uint16_t* Values, std::size_t Count);
  static std::unique_ptr<TMavaPDFArray> OfNames(const TMavaPDFObjectMgr* Manager, std::initializer_list<std::string_view> Names);
  static std::unique_ptr<TMavaPDFArray> OfReals(const TMavaPDFObjectMgr* Manager, std::initializer_list<double> Values);

  bool StartsWithDelimiter() const override { return true; }
  // Appends a direct value the array then owns; returns its index. A null
  // value raises EPdfInvalidValue "Add".
  int Add(std::unique_ptr<TMavaPDFObject> Object);
  // Appends a reference to an object of the manager (or a direct object the
  // array already holds: its index is returned and nothing is added).
  int Add(const TMavaPDFObject& Object);
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  // The item, a reference resolved through the manager; nullptr out of range.
  TMavaPDFObject* Items(int Index) const;
  TPdfName* FindName(std::string_view Name) const;
  void RemoveName(std::string_view Name);
  const TMavaPDFObjectMgr* Manager() const { return FManager; }

 protected:
  void InternalWrite(TMavaPDFWrite& W) const override;

 private:
  const TMavaPDFObjectMgr* FManager;
  std::vector<std::unique_ptr<TMavaPDFObject>> FItems;
};

class TMavaPDFDictionary;

// One key and value of a dictionary; a hidden element answers lookups but
// is never written.
struct TPdfDictionaryElement {
  TPdfDictionaryElement(std::string Key, std::unique_ptr<TMavaPDFObject> Value, bool Hidden);
  TPdfName Key;
  std::unique_ptr<TMavaPDFObject> Value;
  bool Hidden;
};

class TMavaPDFDictionary : public TMavaPDFObject {
 public:
  explicit TMavaPDFDictionary(const TMavaPDFObjectMgr* Manager = nullptr) : FManager(Manager) {}
  bool StartsWithDelimiter() const override { return true; }

  // Removes an element of the same key first, so a replaced key moves to the
  // end; a null value raises EPdfInvalidValue "TPdfDictionaryElement".
  void AddItem(std::string_view Key, std::unique_ptr<TMavaPDFObject> Value, bool Hidden = false);
  // The value is a reference to an object of the manager.
  void AddItem(std::string_view Key, const TMavaPDFObject& Indirect, bool Hidden = false);
  void AddNameItem(std::string_view Key, std::string_view Name);
  void AddNumberItem(std::string_view Key, std::int32_t Value);
  void AddStringItem(std::string_view Key, std::string_view Text);
  void AddRealItem(std::string_view Key, double Value);

  // The value of the first element of that key (a reference resolved through
  // the manager), or nullptr.
  TMavaPDFObject* ValueByName(std::string_view Key) const;
  TPdfNumber* NumberByName(std::string_view Key) const { return dynamic_cast<TPdfNumber*>(ValueByName(Key)); }
  TPdfName* NameByName(std::string_view Key) const { return dynamic_cast<TPdfName*>(ValueByName(Key)); }
  TPdfText* TextByName(std::string_view Key) const { return dynamic_cast<TPdfText*>(ValueByName(Key)); }
  TMavaPDFDictionary* DictionaryByName(std::string_view Key) const {
    return dynamic_cast<TMavaPDFDictionary*>(ValueByName(Key));
  }
  TMavaPDFArray* ArrayByName(std::string_view Key) const { return dynamic_cast<TMavaPDFArray*>(ValueByName(Key)); }
  void RemoveItem(std::string_view Key);
  // The "Type" name, or "".
  std::string TypeOf() const;
  int ItemCount() const { return static_cast<int>(FElements.size()); }
  const TPdfDictionaryElement& Element(int Index) const { return *FElements[static_cast<std::size_t>(Index)]; }
  const TMavaPDFObjectMgr* Manager() const { return FManager; }

 protected:
  void InternalWrite(TMavaPDFWrite& W) const override;

 private:
  const TMavaPDFObjectMgr* FManager;
  std::vector<std::unique_ptr<TPdfDictionaryElement>> FElements;
};

// Stream compression of the document: 1 Flate, 0 none.
enum : std::uint8_t { cmNone = 0, cmFlateDecode = 1 };

// Content bytes with their attributes. Contents of 100 bytes or more are
// deflated at the best level when the filter asks for Flate; shorter ones
// are written as they are and lose the filter. A stream is written once.
class TPdfStream : public TMavaPDFObject {
 public:
  TPdfStream(const TMavaPDFObjectMgr* Manager, std::uint8_t Compression, int CodePage);
  // A stream registered with the manager (the usual kind).
  static TPdfStream* CreateRegistered(TMavaPDFObjectMgr& Manager, std::uint8_t Compression, int CodePage);

  TMavaPDFDictionary& Attributes() { return FAttributes; }
  const TMavaPDFDictionary& Attributes() const { return FAttributes; }
  // The "Filter" array; nullptr once the stream was written without one.
  TMavaPDFArray* Filter() const { return FAttributes.ArrayByName("Filter"); }
  TMavaPDFWrite& Writer() { return *FWriter; }
  THeapMemoryStream& Content() { return *FContent; }

 protected:
  void InternalWrite(TMavaPDFWrite& W) const override;

 private:
  // Writing changes the attributes and empties the content.
  mutable TMavaPDFDictionary FAttributes;
  std::unique_ptr<THeapMemoryStream> FContent;
  std::unique_ptr<TMavaPDFWrite> FWriter;
};

// Images and forms.
class TPdfXObject : public TPdfStream {
 public:
  using TPdfStream::TPdfStream;
  // The picture fingerprint of an image (see TPdfImageHash); zeros otherwise.
  std::uint32_t Hash[4] = {0, 0, 0, 0};
};

// "D:" and the local time as YYYYMMDDHHMMSS, no time zone, from a day count
// since 30 December 1899 (the file-format date-time).
std::string PdfDateText(double DateTime);
// The present local time as such a day count.
double NowAsDateTime();
