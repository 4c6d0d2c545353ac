// Small routines shared by the PDF writer and the picture fingerprint:
// Windows-1252 and PDF text conversion, integer formatting, code page to font
// character set, block checksums, sorted 16-bit lists, text lists and the
// growable memory stream that holds the bytes of every PDF stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;



// Misuse of the PDF writer: the texts are fixed English and name the
// operation; they are not translated.
class EPdfInvalidValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EPdfInvalidOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A stream that could not obtain memory or whose destination refused bytes.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Windows-1252 --------------------------------------------------------

// The Unicode character of every Windows-1252 byte; the five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to themselves.
extern const char16_t WinAnsiTable[256];

// Converts Text through the table, its terminating zero included, writing at
// most BufferSize characters; returns the last index written (the text's
// length or BufferSize - 1, whichever is smaller). A null Text writes one
// zero character and returns 0. Nothing is written when BufferSize is 0
// (the result is then -1).
int WinAnsiToWide(const char* Text, char16_t* Buffer, int BufferSize);
// The Windows-1252 byte of one of the 27 code points above 255 the code page
// holds, or -1.
int WinAnsiIndexOf(std::uint32_t CodePoint);
// The byte of a UTF-16 character, or -1 when Windows-1252 cannot hold it.
int WideCharToWinAnsi(char16_t Ch);
// Converts Count characters; one that Windows-1252 cannot hold becomes a space.
void PDFWideToAnsi(std::uint8_t* Dest, const char16_t* Source, int Count);
// True when every byte is below 128 (also for a null text).
bool IsAnsiCompatible(const char* Text);

// ---- numbers -------------------------------------------------------------

// The 100 digit pairs "00" to "99" in a row.
extern const char DigitPairs[201];

// Writes the decimal digits of Value backwards so that they end just before
// End and returns where they begin ("-" in front of a negative value). The
// buffer needs 20 characters before End.
char* FastIntToStr(char* End, std::int64_t Value);

// The font character set of a Windows code page (0 for ANSI and unknown).
int CodePageToCharSet(int CodePage);

// ---- checksums -----------------------------------------------------------

// Sums of little-endian 32-bit words (see the .cpp); 0 for no data.
std::uint32_t BlockChecksum32(const void* Data, std::size_t Length);
// Adler-32 and CRC-32 as zlib sums them, continued from Running over the block.
std::uint32_t Adler32(std::uint32_t Running, const void* Data, std::size_t Length);
std::uint32_t CRC32(std::uint32_t Running, const void* Data, std::size_t Length);

// ---- sorted 16-bit values and text lists ---------------------------------

struct TSortedWordList {
  std::vector<std::uint16_t> Values;  // may be longer than Count
  std::int32_t Count = 0;
};

// Binary search over Values[0..HighIndex]: the insertion index, or
// -(index + 1) when the value is present.
int LocateSortedWord(const std::uint16_t* Values, int HighIndex, std::uint16_t Value);
// Inserts Value in order unless present; its index, or the negative result of
// LocateSortedWord when it was present already.
int AddSortedWord(TSortedWordList& List, std::uint16_t Value);
// Index of Value, or -1.
int FindSortedWord(const TSortedWordList& List, std::uint16_t Value);

using TTextList = std::vector<std::string>;
// Index of the first equal text, or -1; without CaseSensitive the texts are
// compared ignoring the case of ASCII letters.
int FindTextInList(const TTextList& List, std::string_view Text, bool CaseSensitive);
// False when NoDuplicates is set and the text is listed; else appends it.
bool AddTextToList(TTextList& List, std::string_view Text, bool NoDuplicates, bool CaseSensitive);

// Bit (Index mod 64) of word (Index div 64).
bool GetBitInSet(const std::uint64_t* Words, int Index);

// ---- text strings from UTF-8 ---------------------------------------------

// UTF-8 to UTF-16 (surrogate pairs above U+FFFF); malformed sequences,
// surrogates and overlong forms become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view Utf8);
// The PDFDocEncoding byte of a character, or -1 when it has none.
int PdfDocEncodingByte(char32_t Ch);
// Text as PDFDocEncoding bytes; false (Out undefined) when a character has
// no byte there or the UTF-8 is malformed.
bool Utf8ToPdfDocEncoding(std::string_view Utf8, std::string& Out);

// ---- the memory stream behind every PDF stream ---------------------------

// A destination of bytes. Position is where the next byte goes.
class TMavaPDFOutStream {
 public:
  virtual ~TMavaPDFOutStream() = default;
  virtual void WriteBytes(const void* Data, std::size_t Count) = 0;
  virtual std::int64_t GetPosition() const = 0;
  // Everything the stream holds from its start, when it can be read back.
  virtual bool ReadAllBytes(std::string& Out) const;
};

// A growable memory stream: capacity in steps of 8192 bytes, never shrinking
// until it is emptied; it owns its block.
class THeapMemoryStream : public TMavaPDFOutStream {
 public:
  THeapMemoryStream() = default;
  ~THeapMemoryStream() override;
  THeapMemoryStream(const THeapMemoryStream&) = delete;
  THeapMemoryStream& operator=(const THeapMemoryStream&) = delete;

  void WriteBytes(const void* Data, std::size_t Count) override;
  std::int64_t GetPosition() const override { return FPosition; }
  bool ReadAllBytes(std::string& Out) const override;

  std::int64_t Size() const { return FSize; }
  std::int64_t Capacity() const { return FCapacity; }
  const std::uint8_t* Memory() const { return FMemory; }
  void SetPosition(std::int64_t Position) { FPosition = Position < 0 ? 0 : Position; }
  // Bytes from the position on, at most Count; returns how many were read.
  std::size_t Read(void* Data, std::size_t Count);
  void SetSize(std::int64_t NewSize);
  // Releases the block: size, position and capacity 0.
  void Clear();
  std::string AsString() const { return std::string(reinterpret_cast<const char*>(FMemory), FSize); }

 private:
  void SetCapacity(std::int64_t Wanted);
  std::uint8_t* FMemory = nullptr;
  std::int64_t FSize = 0;
  std::int64_t FPosition = 0;
  std::int64_t FCapacity = 0;
};

// Bytes handed to an open device, such as the file SaveFileAtomically gives:
// the file is written as the objects are, never held whole in memory. A
// device that takes fewer bytes than offered raises EStreamError.
class TDeviceOutStream : public TMavaPDFOutStream {
 public:
  explicit TDeviceOutStream(QIODevice& Device) : FDevice(Device) {}
  void WriteBytes(const void* Data, std::size_t Count) override;
  std::int64_t GetPosition() const override;

 private:
  QIODevice& FDevice;
};

// Bytes handed to a std::string (tests and callers that keep the file whole).
class TStringOutStream : public TMavaPDFOutStream {
 public:
  explicit TStringOutStream(std::string& Target) : FTarget(Target) {}
  void WriteBytes(const void* Data, std::size_t Count) override {
    FTarget.append(static_cast<const char*>(Data), Count);
  }
  std::int64_t GetPosition() const override { return static_cast<std::int64_t>(FTarget.size()); }
  bool ReadAllBytes(std::string& Out) const override {
    Out = FTarget;
    return true;
  }

 private:
  std::string& FTarget;
};


