#pragma once
// TMavaFileBuffer: the whole content of one model-related file in memory
// (model files, part files, undo snapshots, preferences, clipboard images),
// with the typed primitives through which every persistent object writes
// itself (Add...) and reads itself back (Load...) in a fixed order.
//
// Stored form: little-endian, no tags, no padding. Floating-point values are
// binary64, or binary32 while SinglePrecision is set (files older than
// Fv500) or when a primitive is called with Compact = true; the reader must
// pass the same Compact as the writer.
//
// The read rule: a read that finds too few bytes yields zeros, moves the
// position beyond the end (so every later read fails too), sets ReadError and
// shows "Error reading from file!" once in the buffer's life. While ReadError
// is set every read yields zeros. Reading never throws; callers test
// ReadError afterwards.
//
// Counts read from the buffer (strings, wide strings, float arrays, pictures,
// planes) are checked against the bytes that remain before anything is
// allocated; a count that cannot fit is a read failure. Records of other
// units do the same through CheckCount.
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class QImage;
class QIODevice;
class QSize;
struct TMavaFileBufferPreviewData;

static_assert(std::endian::native == std::endian::little, "the stored form is the host's little-endian layout");
static_assert(sizeof(T3DCoordinate) == 3 * sizeof(double));
static_assert(sizeof(T2DCoordinate) == 2 * sizeof(double));
static_assert(sizeof(T3DPlane) == 4 * sizeof(double));
static_assert(sizeof(TMavaTransformationMatrix) == 16 * sizeof(double));

// A picture that a record stores in its own stream format (BMP, JPEG, PNG or
// metafile data) and reads back from such bytes.
class TMavaGraphic {
public:
  virtual ~TMavaGraphic() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Appends the picture's stream form to Bytes.
  virtual void SaveToBytes(std::vector<std::uint8_t>& Bytes) const = 0;
  // Replaces the picture by the one held in Data; false, with the picture
  // unchanged, when Data holds no picture of this kind.
  virtual bool LoadFromBytes(const std::uint8_t* Data, std::size_t Size) = 0;
};

// Whether a picture of Width x Height pixels can be what Bytes bytes of a
// picture file describe. Qt's readers fill in what a cut-short GIF or BMP
// leaves out, so a header of thirty bytes would otherwise decode to as many
// pixels as the allocation limit allows (seconds and a gigabyte). No file a
// picture encoder writes packs more than about 8,300 pixels into a byte
// (deflate at its limit over blank 1-bit rows); twice that is allowed, and
// pictures up to 4096 x 4096 pixels are taken whatever their size.
bool PictureFitsItsBytes(std::int64_t Width, std::int64_t Height, std::size_t Bytes);

// The size the picture file in Data announces (invalid when its reader
// cannot tell it without decoding): Qt's answer, but for a GIF at least its
// logical screen, onto which Qt decodes whatever size the frame gives.
QSize AnnouncedPictureSize(const std::uint8_t* Data, std::size_t Size);

// The picture held in Data (any format Qt reads), read only when its header
// passes PictureFitsItsBytes; null when it holds none.
QImage ReadPictureBytes(const std::uint8_t* Data, std::size_t Size);

// Progress of a file being decompressed into a buffer (Sender is nil).
using TMavaProgressEvent = std::function<void(void* Sender, std::int64_t Position, std::int64_t Size)>;

class TMavaFileBuffer {
public:
  // Version of the data (a TMavaFileVersion ordinal); records compare it
  // before the fields that were added at some point.
  std::uint16_t Version = 0;
  // Set by the first read that fails; while set every read yields zeros.
  bool ReadError = false;
  // Whether a read error is still to be shown; cleared after the one report.
  bool ShowReadError = true;
  // Floating-point values as binary32; set by the readers and writers of old
  // formats, never by the buffer itself.
  bool SinglePrecision = false;
  // Form of the contents: 0 plain, 1 LZH, 2 to 4 zlib.
  std::uint8_t CompressionMode = 0;
  TMavaProgressEvent OnProgress;

  TMavaFileBuffer();
  ~TMavaFileBuffer();
  TMavaFileBuffer(const TMavaFileBuffer&) = delete;
  TMavaFileBuffer& operator=(const TMavaFileBuffer&) = delete;

  // --- Buffer handling ---------------------------------------------------
  // Empties the contents and clears ReadError, CompressionMode and
  // SinglePrecision; Version and ShowReadError stay.
  void Reset();
  // Position 0 and ReadError cleared (ShowReadError is not restored).
  void Rewind() noexcept {
    FPosition = 0;
    ReadError = false;
  }
  std::int64_t Position() const noexcept { return static_cast<std::int64_t>(FPosition); }
  std::int64_t Size() const noexcept { return static_cast<std::int64_t>(FSize); }
  // Sets the position; clamped to 0 .. Size.
  void Seek(std::int64_t P) noexcept;
  // Sets the size of the contents; new bytes are zero, the position is cut
  // back to the new size when it lies beyond.
  void SetSize(std::int64_t NewSize);
  // The contents in place; only the first Size bytes are content.
  std::uint8_t* GetBytes() noexcept { return FMemory; }
  const std::uint8_t* GetBytes() const noexcept { return FMemory; }
  bool IsCompressed() const noexcept { return CompressionMode != 0; }

  // Applies the failure steps of the read rule: position beyond the end,
  // ReadError set, the message shown when it has not been shown yet.
  void FailRead();
  // True when Count records of RecordSize bytes each can still be read
  // (0 <= Count and Count * RecordSize <= the bytes left). Otherwise, and
  // when ReadError is already set, false; a count that cannot fit fails the
  // read (FailRead). Use before allocating for a count read from the buffer.
  bool CheckCount(std::int64_t Count, std::int64_t RecordSize);

  // --- Writers -----------------------------------------------------------
  void AddInteger(std::int32_t Value) { Write(&Value, 4); }
  void AddLongWord(std::uint32_t Value) { Write(&Value, 4); }
  void AddInt64(std::int64_t Value) { Write(&Value, 8); }
  void AddSmallInt(std::int16_t Value) { Write(&Value, 2); }
  void AddByte(std::uint8_t Value) { Write(&Value, 1); }
  void AddBoolean(bool Value) {
    const std::uint8_t b = Value ? 1 : 0;
    Write(&b, 1);
  }
  void AddSingle(float Value) { Write(&Value, 4); }
  void AddDouble(double Value) { Write(&Value, 8); }
  void AddDateTime(double Value) { Write(&Value, 8); }
  void AddFloat(double Value, bool Compact = false) {
    if (Compact || SinglePrecision) {
      const float f = static_cast<float>(Value);
      Write(&f, 4);
    } else {
      Write(&Value, 8);
    }
  }
  // X then Y by the rule of AddFloat (no Compact).
  void Add2DPoint(const T2DCoordinate& P) {
    if (SinglePrecision) {
      const float f[2] = {static_cast<float>(P.X), static_cast<float>(P.Y)};
      Write(f, sizeof f);
    } else {
      Write(&P, sizeof P);
    }
  }
  void AddCoordinate(const T3DCoordinate& P, bool Compact = false) {
    if (Compact || SinglePrecision) {
      const float f[3] = {static_cast<float>(P.X), static_cast<float>(P.Y), static_cast<float>(P.Z)};
      Write(f, sizeof f);
    } else {
      Write(&P, sizeof P);
    }
  }
  void AddPlane(const T3DPlane& P, bool Compact = false) {
    if (Compact || SinglePrecision) {
      const float f[4] = {static_cast<float>(P.A), static_cast<float>(P.B), static_cast<float>(P.C),
                          static_cast<float>(P.D)};
      Write(f, sizeof f);
    } else {
      Write(&P, sizeof P);
    }
  }
  // The count, then the first Count values by the rule of AddFloat. A Count
  // outside 0 .. Values' length is cut to it.
  void AddFloatArray(std::int32_t Count, const TFloatArray& Values);
  // 16 values, row by row.
  void AddMatrix(const TMavaTransformationMatrix& M);
  // Byte count, then the text in Windows-1252; characters it cannot hold are
  // left out.
  void AddString(std::string_view S);
  // Byte count, then the text as UTF-16LE code units.
  void AddWideString(std::string_view S);
  // Byte count, then the bytes as they stand (UTF-8): the strings of the
  // preferences file, kept raw so that whatever a file holds comes back.
  void AddUtf8String(std::string_view S);
  // Appends Count raw bytes; returns the position after them (0 when Count < 1).
  std::int64_t AddData(const void* Buffer, std::int64_t Count);
  // Width, height, byte count and the picture's own stream bytes; an empty
  // picture is width, height and count 0.
  void AddImage(const TMavaGraphic& Graphic);
  // A raster picture in the given stream format ("BMP", "JPG" or "PNG").
  void AddImage(const QImage& Image, const char* Format);
  void AddPicture(const TMavaGraphic& Graphic) { AddImage(Graphic); }
  void AddPicture(const QImage& Image, const char* Format) { AddImage(Image, Format); }
  // Sets Version and writes it: one byte for 1..255, otherwise a zero byte
  // and the 16-bit value.
  void SetVersion(std::uint16_t V);

  // --- Readers -----------------------------------------------------------
  void LoadInteger(std::int32_t& Value) { Read(&Value, 4); }
  void LoadLongWord(std::uint32_t& Value) { Read(&Value, 4); }
  void LoadInt64(std::int64_t& Value) { Read(&Value, 8); }
  void LoadSmallInt(std::int16_t& Value) { Read(&Value, 2); }
  void LoadByte(std::uint8_t& Value) { Read(&Value, 1); }
  void LoadBoolean(bool& Value) {
    std::uint8_t b;
    Read(&b, 1);
    Value = b != 0;
  }
  void LoadSingle(float& Value) { Read(&Value, 4); }
  void LoadDouble(double& Value) { Read(&Value, 8); }
  void LoadDateTime(double& Value) { Read(&Value, 8); }
  void LoadFloat(double& Value, bool Compact = false) {
    if (Compact || SinglePrecision) {
      float f;
      Read(&f, 4);
      Value = f;
    } else {
      Read(&Value, 8);
    }
  }
  // X then Y in the width Add2DPoint wrote them (binary32 under
  // SinglePrecision), so that what follows stays in step.
  void Load2DPoint(T2DCoordinate& P) {
    if (SinglePrecision) {
      float f[2];
      Read(f, sizeof f);
      P.X = f[0];
      P.Y = f[1];
    } else {
      Read(&P, sizeof P);
    }
  }
  void LoadCoordinate(T3DCoordinate& P, bool Compact = false) {
    if (Compact || SinglePrecision) {
      float f[3];
      Read(f, sizeof f);
      P.X = f[0];
      P.Y = f[1];
      P.Z = f[2];
    } else {
      Read(&P, sizeof P);
    }
  }
  void LoadPlane(T3DPlane& P, bool Compact = false) {
    if (Compact || SinglePrecision) {
      float f[4];
      Read(f, sizeof f);
      P.A = f[0];
      P.B = f[1];
      P.C = f[2];
      P.D = f[3];
    } else {
      Read(&P, sizeof P);
    }
  }
  // Reads the count and that many values into Values (resized to Count). A
  // negative count reads as empty; a count larger than the data left fails
  // the read (Count 0, Values empty).
  void LoadFloatArray(std::int32_t& Count, TFloatArray& Values);
  void LoadMatrix(TMavaTransformationMatrix& M);
  // A count below 1 gives the empty text; a count beyond the data left fails
  // the read and gives the empty text.
  void LoadString(std::string& S);
  // A byte count whose half is below 1 gives the empty text; a count beyond
  // the data left fails the read and gives the empty text.
  void LoadWideString(std::string& S);
  // Reads what AddUtf8String wrote, by the rules of LoadString.
  void LoadUtf8String(std::string& S);
  // Reads Count raw bytes by the read rule; a negative Count does nothing.
  void LoadData(void* Buffer, std::int64_t Count) {
    if (Count >= 0) Read(Buffer, static_cast<std::size_t>(Count));
  }
  // Reads a picture record into Graphic. Nothing happens while ReadError is
  // set; a record that does not fit fails the read and leaves Graphic alone;
  // a byte count of 0 leaves Graphic alone. False in those cases and when
  // the bytes hold no picture Graphic can read (the record is still skipped).
  bool LoadImage(TMavaGraphic& Graphic);
  // A raster picture in any format Qt reads (BMP, JPEG, PNG).
  bool LoadImage(QImage& Image);
  bool LoadPicture(TMavaGraphic& Graphic) { return LoadImage(Graphic); }
  bool LoadPicture(QImage& Image) { return LoadImage(Image); }
  // Reads the version field into V; V is unchanged when ReadError is
  // already set. The buffer's own Version is not changed.
  void LoadVersion(std::uint16_t& V);

  // --- Container: files, streams, compression, clipboard ------------------
  // (MavaFileContainer.h describes the stored forms; the preview record is
  // declared there.) Every operation reports failure through its result;
  // loaders also set ReadError, so that a caller that reads on gets zeros.

  // Largest contents that decompressing may produce (1 GiB unless changed).
  static inline std::uint64_t MaxDecompressedSize = std::uint64_t(1) << 30;
  // The platform's text for the last file that could not be opened, read or
  // written; empty after a successful file operation.
  std::string FileError;
  // The file the contents were last read from (empty for bytes from
  // elsewhere): the read-error messages name it.
  std::string SourceName;

  // The magic for CompressionMode: "/#$&/" for 1; for 2..4 "/?&#/" when the
  // preview has an image or a header, else "/?&@/"; empty otherwise.
  std::string GetHeader(const TMavaFileBufferPreviewData& Preview) const;
  // Compresses the whole contents in place (1 LZH, 2..4 zlib at levels 1, 6
  // and 9; other modes leave the bytes alone) and sets CompressionMode.
  // False only when the contents cannot be compressed (LZH beyond 2 GiB).
  bool Compress(std::uint8_t Mode);
  // Restores the plain contents of an LZH or zlib buffer (position 0,
  // CompressionMode 0). On damaged data it shows "This file is corrupt and
  // cannot be opened!", keeps the contents and their CompressionMode, sets
  // ReadError and returns false.
  bool Decompress();

  // Reads a container file; the payload stays in its stored form
  // (CompressionMode 1 or 3; the caller decompresses). PreviewOnly reads just
  // the preview and leaves the buffer untouched (a file that ends inside the
  // preview block has no preview). False when the file cannot be read or is
  // damaged (ReadError set, FileError when the platform failed).
  bool LoadFromFile(const std::string& FileName, TMavaFileBufferPreviewData& Preview, bool PreviewOnly);
  // LoadFromStreamEx with a preview that is discarded.
  bool LoadFromStream(QIODevice& Stream);
  // Reads a container from the whole of Stream (from position 0). False when
  // its preview block runs past its end (nothing of the payload is kept).
  bool LoadFromStreamEx(QIODevice& Stream, TMavaFileBufferPreviewData& Preview, bool PreviewOnly);
  // Writes magic, preview block and the contents as they are, atomically:
  // on failure the old file stays and the result is false.
  bool SaveToFile(const std::string& FileName, const TMavaFileBufferPreviewData& Preview);
  bool LoadFromFileSimple(const std::string& FileName);
  bool LoadPreview(const std::string& FileName, TMavaFileBufferPreviewData& Preview);
  bool LoadFromBytes(const std::uint8_t* Data, std::size_t Size);
  // Reads and decompresses a container file in one pass (CompressionMode 0
  // afterwards), calling OnProgress (nil, bytes of the file consumed, file
  // size) while inflating. A damaged or truncated file shows "This file is
  // corrupt and cannot be opened!", leaves the contents empty, sets ReadError
  // and gives false: a model is never opened half read.
  bool LoadFromFileWithProgress(const std::string& FileName, TMavaFileBufferPreviewData& Preview,
                                TMavaProgressEvent Progress);
  bool SaveToFileNoPreview(const std::string& FileName);
  // Writes a container with the contents compressed on the way (Mode 1..4;
  // 0 writes them plain), atomically; the buffer itself stays as it is. With
  // Progress: (nil, 0, Size) first, then after each chunk of 65535 bytes (or
  // Size div 100 for large buffers) the bytes done. False on any failure, the
  // old file then unchanged.
  bool SaveToFileCompressed(const std::string& FileName, const TMavaFileBufferPreviewData& Preview,
                            std::uint8_t Mode, TMavaProgressEvent Progress);
  // The buffer image (a 32-bit length Size + 4, then the contents) on the
  // clipboard under the program's MIME type for Format. False without a GUI
  // application.
  bool CopyToClipboard(const std::string& Format) const;
  // Replaces the contents by the buffer image on the clipboard; false (and
  // empty) when there is none, it holds no contents or its stated length is
  // not the block's own. Both go through the clipboard service.
  bool LoadFromClipboard(const std::string& Format);

private:
  // Takes over a malloc'd block as the contents (position 0).
  void TakeMemory(std::uint8_t* Memory, std::size_t Capacity, std::size_t Size);

  std::uint8_t* FMemory = nullptr;  // malloc'd, FCapacity bytes
  std::size_t FCapacity = 0;
  std::size_t FSize = 0;
  std::size_t FPosition = 0;  // at most FSize + 1

  void Write(const void* Data, std::size_t N) {
    const std::size_t end = FPosition + N;
    if (end > FSize) {
      if (end > FCapacity) Grow(end);
      if (FPosition > FSize) std::memset(FMemory + FSize, 0, FPosition - FSize);
      FSize = end;
    }
    std::memcpy(FMemory + FPosition, Data, N);
    FPosition = end;
  }
  // The read rule.
  void Read(void* Data, std::size_t N) {
    if (!ReadError && FPosition + N <= FSize) {
      std::memcpy(Data, FMemory + FPosition, N);
      FPosition += N;
    } else {
      ReadFailed(Data, N);
    }
  }
  void ReadFailed(void* Data, std::size_t N);
  void Grow(std::size_t Needed);
  std::size_t Remaining() const noexcept { return FPosition < FSize ? FSize - FPosition : 0; }
};

// Planes: the count (AddInteger), then each plane (AddPlane).
void SavePlanes(const T3DPlanes& Planes, TMavaFileBuffer& Buffer);
// Reads the count and that many planes; a negative count reads as empty, a
// count beyond the data left fails the read.
void LoadPlanes(T3DPlanes& Planes, TMavaFileBuffer& Buffer);

// Text conversions of the file fields. Windows-1252 follows the WHATWG index:
// the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for U+0081, U+008D, U+008F,
// U+0090 and U+009D; characters it cannot hold are left out. Malformed UTF-8
// or UTF-16 becomes U+FFFD.
std::string Utf8ToWin1252(std::string_view Utf8);
std::string Win1252ToUtf8(std::string_view Win1252);
