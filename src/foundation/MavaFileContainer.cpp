#include "foundation/MavaFileContainer.h"
#include "foundation/MavaFileTools.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>

#include "platform/MavaClipboardService.h"
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/MavaLZH.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

enum TForm { FormPlain, FormLZH, FormZlib, FormZlibPreview };

constexpr std::size_t MagicLength = 5;
constexpr std::size_t FileChunk = 1 << 16;
constexpr int JpegQuality = 85;

TForm FormOf(const char* Head) {
  if (std::memcmp(Head, ContainerMagicLZH, MagicLength) == 0) return FormLZH;
  if (std::memcmp(Head, ContainerMagicZlib, MagicLength) == 0) return FormZlib;
  if (std::memcmp(Head, ContainerMagicZlibPreview, MagicLength) == 0) return FormZlibPreview;
  return FormPlain;
}

int ZlibLevel(std::uint8_t Mode) { return Mode == 2 ? 1 : Mode == 4 ? 9 : 6; }

// The messages name the file when the bytes came from one.
std::string NamingFile(const std::string& Message, const std::string& FileName) {
  return FileName.empty() ? Message : Message + "\n" + FileName;
}
void ShowCorrupt(const std::string& FileName) {
  MessageDlg(NamingFile(Translate("This file is corrupt and cannot be opened!"), FileName), mtError, mbOK);
}
void ShowPreviewDamaged(const std::string& FileName) {
  MessageDlg(NamingFile(Translate("The preview image is damaged!"), FileName), mtError, mbOK);
}

std::int32_t ReadInt32(const std::uint8_t* P) {
  return static_cast<std::int32_t>(std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16 |
                                   std::uint32_t(P[3]) << 24);
}

void PutInt32(std::vector<std::uint8_t>& Out, std::int32_t V) {
  const std::uint32_t u = static_cast<std::uint32_t>(V);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                             static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  Out.insert(Out.end(), b, b + 4);
}

// A malloc'd block that grows geometrically and is handed to the buffer whole.
struct TRawBlock {
  std::uint8_t* Data = nullptr;
  std::size_t Capacity = 0, Size = 0;
  TRawBlock() = default;
  TRawBlock(const TRawBlock&) = delete;
  TRawBlock& operator=(const TRawBlock&) = delete;
  ~TRawBlock() { std::free(Data); }
  void Reserve(std::size_t N) {
    if (N <= Capacity) return;
    void* p = std::realloc(Data, N);
    if (!p) throw std::bad_alloc();
    Data = static_cast<std::uint8_t*>(p);
    Capacity = N;
  }
  std::uint8_t* Release() {
    std::uint8_t* p = Data;
    Data = nullptr;
    Capacity = Size = 0;
    return p;
  }
};

// Decodes an LZH stream straight into Out, which grows with the output
// decoded, so the contents exist once however large they are. Returns the
// decoded size; ELZHError on damage or a stored length above Limit.
std::size_t UnpackLZH(const std::uint8_t* Data, std::size_t Size, std::uint64_t Limit, TRawBlock& Out) {
  const std::size_t n = LZHUnpack(
      Data, Size,
      [&](std::size_t Needed) {
        Out.Reserve(Needed);
        return Out.Data;
      },
      Limit);
  Out.Reserve(1);  // a block even for empty contents
  return n;
}

// Inflates the zlib stream at the start of In[0..N) in one call (bytes after
// the stream's end are left alone). libdeflate inflates and checks the
// Adler-32 sum at about twice zlib's speed, which is most of the time a
// model takes to open; it needs the whole output room at once, so the room
// starts at SizeHint and doubles until the stream fits, up to Limit. The
// work stays linear: each retry at least doubles the room it had. Room
// never written is never touched, so a generous hint costs address space
// only. False on
// any damage, on input that ends before the stream does, or on output
// beyond Limit.
bool InflateWhole(const std::uint8_t* In, std::size_t N, std::uint64_t Limit, std::size_t SizeHint, TRawBlock& Out) {
  struct TDecompressor {
    libdeflate_decompressor* D = libdeflate_alloc_decompressor();
    ~TDecompressor() {
      if (D) libdeflate_free_decompressor(D);
    }
  } d;
  if (!d.D) throw std::bad_alloc();
  std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(SizeHint, 4096), Limit));
  for (;;) {
    std::free(Out.Release());
    Out.Reserve(std::max<std::size_t>(room, 1));
    std::size_t used = 0, out = 0;
    const libdeflate_result rc = libdeflate_zlib_decompress_ex(d.D, In, N, Out.Data, room, &used, &out);
    if (rc == LIBDEFLATE_SUCCESS) {
      Out.Size = out;
      return true;
    }
    if (rc != LIBDEFLATE_INSUFFICIENT_SPACE || room >= Limit) return false;
    room = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t(room) * 2, Limit));
  }
}

// Deflates Size bytes as one zlib stream, handing the output to Write in
// pieces; after each input chunk, Done(bytes consumed). False when Write
// refuses or zlib fails.
template <typename TWrite, typename TDone>
bool DeflateChunked(const std::uint8_t* Data, std::size_t Size, int Level, std::size_t Chunk, TWrite Write, TDone Done) {
  z_stream z{};
  if (deflateInit(&z, Level) != Z_OK) return false;
  struct TEnd {
    z_stream& Z;
    ~TEnd() { deflateEnd(&Z); }
  } end{z};
  std::vector<std::uint8_t> out(std::max<std::size_t>(1 << 18, std::min<std::size_t>(Chunk + Chunk / 8 + 64, 1 << 22)));
  std::size_t done = 0;
  bool last = false;
  while (!last) {
    const std::size_t n = std::min(Chunk, Size - done);
    last = done + n == Size;
    z.next_in = const_cast<Bytef*>(Data + done);
    z.avail_in = static_cast<uInt>(n);
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return false;
      const std::size_t have = out.size() - z.avail_out;
      if (have && !Write(out.data(), have)) return false;
    } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
    done += n;
    Done(done);
  }
  return true;
}

// The preview block as written behind "/?&#/": header record (when the
// preview has one) and JPEG data (when it has an image).
std::vector<std::uint8_t> PreviewBlock(const TMavaFileBufferPreviewData& Preview, bool& WithHeader) {
  std::vector<std::uint8_t> block;
  WithHeader = Preview.HasHeader;
  Preview.SaveToStream(block);
  if (!Preview.Image.isNull()) {
    QByteArray jpeg;
    QBuffer device(&jpeg);
    device.open(QIODevice::WriteOnly);
    if (Preview.Image.save(&device, "JPG", JpegQuality)) block.insert(block.end(), jpeg.begin(), jpeg.end());
  }
  return block;
}

// Magic and preview block, as every saver writes them.
std::vector<std::uint8_t> ContainerHead(const std::string& Magic, const TMavaFileBufferPreviewData& Preview) {
  std::vector<std::uint8_t> head(Magic.begin(), Magic.end());
  if (Magic == ContainerMagicZlibPreview) {
    // The block length always follows this magic, also for a header without
    // an image, so that a reader never takes compressed bytes for it.
    bool withHeader = false;
    const std::vector<std::uint8_t> block = PreviewBlock(Preview, withHeader);
    const std::int32_t length = static_cast<std::int32_t>(block.size());
    PutInt32(head, withHeader ? -length : length);
    head.insert(head.end(), block.begin(), block.end());
  }
  return head;
}

// Fills Preview from a preview block. HeaderRecord: the block begins with a
// header record. False when the block is damaged (the preview then has no
// image and no header).
bool ParsePreviewBlock(const std::uint8_t* Block, std::size_t Size, bool HeaderRecord, TMavaFileBufferPreviewData& Preview) {
  std::size_t pos = 0;
  if (HeaderRecord && !Preview.LoadFromStream(Block, Size, pos)) {
    Preview.Clear();
    return false;
  }
  if (pos < Size) {
    QImage image;
    if (!image.loadFromData(Block + pos, static_cast<int>(std::min<std::size_t>(Size - pos, std::numeric_limits<int>::max())), "JPG")) {
      Preview.Clear();
      return false;
    }
    Preview.Image = image;
  }
  if (Preview.Image.isNull()) Preview.ResetHeader();
  return true;
}

bool ReadExactly(QIODevice& Device, void* Data, std::int64_t N) {
  return N <= 0 || Device.read(static_cast<char*>(Data), N) == N;
}

// Writes everything or reports failure.
bool WriteAll(QIODevice& Device, const std::uint8_t* Data, std::size_t N) {
  while (N > 0) {
    const qint64 w = Device.write(reinterpret_cast<const char*>(Data), static_cast<qint64>(std::min<std::size_t>(N, 1 << 30)));
    if (w <= 0) return false;
    Data += w;
    N -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------ preview record

void TMavaFileBufferPreviewData::Clear() {
  Image = QImage();
  FileVersion = 0;
  AttainedIndex = 0.0f;
  CriticalPointCount = LoadCaseCount = TankCount = DamageCount = WindSilhouetteCount = 0;
  UserName.clear();
  ResetHeader();
}

void TMavaFileBufferPreviewData::SetImage(const QImage* Picture) {
  Image = Picture && !Picture->isNull() ? Picture->convertToFormat(QImage::Format_RGB32) : QImage();
}

bool TMavaFileBufferPreviewData::LoadFromStream(const std::uint8_t* Data, std::size_t Size, std::size_t& Position) {
  if (Position > Size || Size - Position < 4) return false;
  const std::int32_t n = ReadInt32(Data + Position);
  Position += 4;
  HasHeader = n > 0;
  ReadCursor = 0;
  if (n <= 0) return true;
  if (static_cast<std::uint64_t>(n) > (Size - Position) / 4) return false;
  const std::uint8_t* words = Data + Position;
  const std::size_t bytes = 4 * static_cast<std::size_t>(n);
  Position += bytes;
  // Fields in order; one that does not fit reads as zero, and so do all after it.
  auto next = [&](std::int32_t& V) {
    if (static_cast<std::size_t>(ReadCursor) + 4 <= bytes) {
      V = ReadInt32(words + ReadCursor);
      ReadCursor += 4;
    } else {
      V = 0;
    }
  };
  std::int32_t version = 0, index = 0, nameLength = 0;
  next(CriticalPointCount);
  next(TankCount);
  next(WindSilhouetteCount);
  next(LoadCaseCount);
  next(version);
  next(DamageCount);
  next(index);
  next(nameLength);
  FileVersion = static_cast<std::uint16_t>(static_cast<std::uint32_t>(version));
  std::memcpy(&AttainedIndex, &index, 4);
  UserName.clear();
  if (nameLength > 0 && static_cast<std::size_t>(ReadCursor) + static_cast<std::size_t>(nameLength) <= bytes) {
    UserName = Win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(words + ReadCursor), static_cast<std::size_t>(nameLength)));
    ReadCursor += nameLength;
  }
  return true;
}

void TMavaFileBufferPreviewData::SaveToStream(std::vector<std::uint8_t>& Stream) const {
  if (!HasHeader) return;
  const std::string name = Utf8ToWin1252(UserName);
  const std::size_t padding = (4 - name.size() % 4) % 4;
  PutInt32(Stream, static_cast<std::int32_t>((32 + name.size() + padding) / 4));
  PutInt32(Stream, CriticalPointCount);
  PutInt32(Stream, TankCount);
  PutInt32(Stream, WindSilhouetteCount);
  PutInt32(Stream, LoadCaseCount);
  PutInt32(Stream, static_cast<std::int32_t>(FileVersion));
  PutInt32(Stream, DamageCount);
  std::int32_t index;
  std::memcpy(&index, &AttainedIndex, 4);
  PutInt32(Stream, index);
  PutInt32(Stream, static_cast<std::int32_t>(name.size()));
  Stream.insert(Stream.end(), name.begin(), name.end());
  Stream.insert(Stream.end(), padding, 0);
}

std::string ClipboardMimeType(const std::string& Format) { return "application/x-orlavo-" + Format; }

// ------------------------------------------------------------ buffer

void TMavaFileBuffer::TakeMemory(std::uint8_t* Memory, std::size_t Capacity, std::size_t Size) {
  std::free(FMemory);
  FMemory = Memory;
  FCapacity = Capacity;
  FSize = Size;
  FPosition = 0;
}

std::string TMavaFileBuffer::GetHeader(const TMavaFileBufferPreviewData& Preview) const {
  switch (CompressionMode) {
    case 1: return ContainerMagicLZH;
    case 2: case 3: case 4:
      return !Preview.Image.isNull() || Preview.HasHeader ? ContainerMagicZlibPreview : ContainerMagicZlib;
    default: return {};
  }
}

bool TMavaFileBuffer::Compress(std::uint8_t Mode) {
  TBusyCursor busy;
  if (Mode == 1) {
    std::vector<std::uint8_t> packed;
    try {
      LZHPack(FMemory, FSize, packed);
    } catch (const std::length_error&) {
      return false;
    }
    TRawBlock block;
    block.Reserve(std::max<std::size_t>(packed.size(), 1));
    std::memcpy(block.Data, packed.data(), packed.size());
    const std::size_t capacity = block.Capacity;
    TakeMemory(block.Release(), capacity, packed.size());
  } else if (Mode >= 2 && Mode <= 4) {
    TRawBlock block;
    block.Reserve(compressBound(static_cast<uLong>(FSize)) + 64);
    const std::size_t chunk = std::min<std::size_t>(std::max<std::size_t>(FSize, 1), std::numeric_limits<uInt>::max() / 2);
    const bool ok = DeflateChunked(
        FMemory, FSize, ZlibLevel(Mode), chunk,
        [&](const std::uint8_t* d, std::size_t n) {
          block.Reserve(std::max(block.Size + n, block.Capacity));
          std::memcpy(block.Data + block.Size, d, n);
          block.Size += n;
          return true;
        },
        [](std::size_t) {});
    if (!ok) return false;
    const std::size_t capacity = block.Capacity, size = block.Size;
    TakeMemory(block.Release(), capacity, size);
  }
  CompressionMode = Mode;
  return true;
}

bool TMavaFileBuffer::Decompress() {
  if (CompressionMode < 1 || CompressionMode > 4) {
    CompressionMode = 0;
    return true;
  }
  TBusyCursor busy;
  bool ok = false;
  TRawBlock block;
  if (FSize == 0) {
    // Nothing behind the magic: every compressed form holds at least its
    // length or its stream header, so the file is cut short (as the file
    // loader finds too).
  } else if (CompressionMode == 1) {
    try {
      block.Size = UnpackLZH(FMemory, FSize, MaxDecompressedSize, block);
      ok = true;
    } catch (const ELZHError&) {
    } catch (const std::bad_alloc&) {
      // Contents larger than this machine can hold fail like damaged ones.
    }
  } else {
    try {
      ok = InflateWhole(FMemory, FSize, MaxDecompressedSize, FSize * 16, block);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    // The bytes are still compressed: keep them marked so, and fail every read.
    ReadError = true;
    ShowCorrupt(SourceName);
    return false;
  }
  const std::size_t capacity = block.Capacity, size = block.Size;
  TakeMemory(block.Release(), capacity, size);
  CompressionMode = 0;
  return true;
}

bool TMavaFileBuffer::LoadFromStream(QIODevice& Stream) {
  TMavaFileBufferPreviewData preview;
  return LoadFromStreamEx(Stream, preview, false);
}

bool TMavaFileBuffer::LoadFromStreamEx(QIODevice& Stream, TMavaFileBufferPreviewData& Preview, bool PreviewOnly) {
  Preview.Init();
  Stream.seek(0);
  FSize = FPosition = 0;
  std::int64_t remaining = Stream.size();
  CompressionMode = 0;
  TForm form = FormPlain;
  if (remaining >= static_cast<std::int64_t>(MagicLength)) {
    char head[MagicLength];
    if (!ReadExactly(Stream, head, MagicLength)) {
      ReadError = true;
      return false;
    }
    form = FormOf(head);
    if (form == FormPlain) Stream.seek(0);
    else remaining -= MagicLength;
  }
  if (form == FormLZH) CompressionMode = 1;
  if (form == FormZlib || form == FormZlibPreview) CompressionMode = 3;
  if (form == FormZlibPreview) {
    std::uint8_t lengthBytes[4];
    std::int64_t length = -1;
    if (remaining >= 4 && ReadExactly(Stream, lengthBytes, 4)) length = ReadInt32(lengthBytes);
    const bool header = length < 0;
    length = length < 0 ? -length : length;  // 64-bit: the most negative length negates safely
    if (remaining < 4 || length > remaining - 4) {
      // The block runs past the end: the payload is not there either.
      ShowPreviewDamaged(SourceName);
      Preview.Clear();
      ReadError = true;
      return false;
    }
    remaining -= length + 4;
    if (length > 0) {
      std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
      if (!ReadExactly(Stream, block.data(), length) || !ParsePreviewBlock(block.data(), block.size(), header, Preview))
        ShowPreviewDamaged(SourceName);
    }
  }
  if (!PreviewOnly) {
    if (remaining > 0) {
      SetSize(remaining);
      if (!ReadExactly(Stream, FMemory, remaining)) {
        FSize = 0;
        ReadError = true;
        return false;
      }
      ReadError = false;
    }
    FPosition = 0;
  }
  return true;
}

bool TMavaFileBuffer::LoadFromFile(const std::string& FileName, TMavaFileBufferPreviewData& Preview, bool PreviewOnly) {
  QFile file;
  std::string error;
  if (PreviewOnly) {
    Preview.Init();
    if (!OpenRegularFileForReading(file, FileName, error)) return false;
    char head[MagicLength];
    std::uint8_t lengthBytes[4];
    if (file.size() < static_cast<qint64>(MagicLength) || !ReadExactly(file, head, MagicLength) ||
        FormOf(head) != FormZlibPreview || !ReadExactly(file, lengthBytes, 4))
      return true;
    std::int64_t length = ReadInt32(lengthBytes);
    const bool header = length < 0;
    length = length < 0 ? -length : length;
    // A block that runs past the end of the file means no preview.
    if (length == 0 || length > file.size() - file.pos()) return true;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
    if (!ReadExactly(file, block.data(), length)) return true;
    if (!ParsePreviewBlock(block.data(), block.size(), header && length > 4, Preview)) ShowPreviewDamaged(FileName);
    return true;
  }
  ReadError = false;
  FileError.clear();
  SourceName = FileName;
  TBusyCursor busy;
  if (!OpenRegularFileForReading(file, FileName, FileError)) {
    ReadError = true;
    return false;
  }
  return LoadFromStreamEx(file, Preview, false);
}

bool TMavaFileBuffer::LoadFromFileSimple(const std::string& FileName) {
  TMavaFileBufferPreviewData preview;
  return LoadFromFile(FileName, preview, false);
}

bool TMavaFileBuffer::LoadPreview(const std::string& FileName, TMavaFileBufferPreviewData& Preview) {
  return LoadFromFile(FileName, Preview, true);
}

bool TMavaFileBuffer::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  SourceName.clear();
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  return LoadFromStream(device);
}

bool TMavaFileBuffer::LoadFromFileWithProgress(const std::string& FileName, TMavaFileBufferPreviewData& Preview,
                                               TMavaProgressEvent Progress) {
  Preview.Init();
  FileError.clear();
  SourceName = FileName;
  QFile file;
  if (!OpenRegularFileForReading(file, FileName, FileError)) {
    ReadError = true;
    return false;
  }
  ReadError = false;
  TBusyCursor busy;
  OnProgress = Progress;
  const std::int64_t size = file.size();
  CompressionMode = 0;
  TForm form = FormPlain;
  bool ok = true;
  if (size >= static_cast<std::int64_t>(MagicLength)) {
    char head[MagicLength];
    ok = ReadExactly(file, head, MagicLength);
    form = FormOf(head);
  }
  if (ok && form == FormZlibPreview) {
    std::uint8_t lengthBytes[4];
    ok = ReadExactly(file, lengthBytes, 4);
    std::int64_t length = ok ? ReadInt32(lengthBytes) : 0;
    const bool header = length < 0;
    length = length < 0 ? -length : length;
    ok = ok && length <= size - file.pos();
    if (ok && length > 0) {
      std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
      ok = ReadExactly(file, block.data(), length);
      if (ok && !ParsePreviewBlock(block.data(), block.size(), header && length > 4, Preview)) ShowPreviewDamaged(SourceName);
    }
  }
  FSize = FPosition = 0;
  if (ok) {
    try {
      if (form == FormPlain) {
        file.seek(0);
        SetSize(size);
        ok = ReadExactly(file, FMemory, size);
      } else if (form == FormLZH) {
        const QByteArray rest = file.read(size - file.pos());
        TRawBlock block;
        block.Size = UnpackLZH(reinterpret_cast<const std::uint8_t*>(rest.constData()),
                               static_cast<std::size_t>(rest.size()), MaxDecompressedSize, block);
        const std::size_t capacity = block.Capacity, outSize = block.Size;
        TakeMemory(block.Release(), capacity, outSize);
      } else {
        if (OnProgress) OnProgress(nullptr, 0, size);
        // The compressed bytes are read whole (in chunks, for the progress)
        // and inflated in one call.
        std::vector<std::uint8_t> packed(static_cast<std::size_t>(size - file.pos()));
        std::size_t have = 0;
        while (have < packed.size()) {
          const qint64 got = file.read(reinterpret_cast<char*>(packed.data() + have),
                                       static_cast<qint64>(std::min(FileChunk * 16, packed.size() - have)));
          if (got <= 0) break;
          have += static_cast<std::size_t>(got);
          if (OnProgress) OnProgress(nullptr, file.pos(), size);
        }
        TRawBlock block;
        ok = InflateWhole(packed.data(), have, MaxDecompressedSize, static_cast<std::size_t>(size) * 16, block);
        if (ok) {
          const std::size_t capacity = block.Capacity, outSize = block.Size;
          TakeMemory(block.Release(), capacity, outSize);
          if (OnProgress) OnProgress(nullptr, size, size);
        }
      }
    } catch (const ELZHError&) {
      ok = false;
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  OnProgress = nullptr;
  CompressionMode = 0;
  FPosition = 0;
  if (!ok) {
    // Never a half-read model: empty contents, reads fail, the caller refuses.
    FSize = 0;
    ReadError = true;
    ShowCorrupt(SourceName);
    return false;
  }
  return true;
}

bool TMavaFileBuffer::SaveToFile(const std::string& FileName, const TMavaFileBufferPreviewData& Preview) {
  FileError.clear();
  TBusyCursor busy;
  const std::vector<std::uint8_t> head = ContainerHead(GetHeader(Preview), Preview);
  const bool ok = SaveFileAtomically(
      FileName,
      [&](QIODevice& file) { return WriteAll(file, head.data(), head.size()) && WriteAll(file, FMemory, FSize); },
      FileError);
  // Saving reads nothing: a failed save leaves the read state as it was, so
  // that a caller reading on from its position still gets its data.
  if (ok) ReadError = false;
  return ok;
}

bool TMavaFileBuffer::SaveToFileNoPreview(const std::string& FileName) {
  TMavaFileBufferPreviewData preview;
  return SaveToFile(FileName, preview);
}

bool TMavaFileBuffer::SaveToFileCompressed(const std::string& FileName, const TMavaFileBufferPreviewData& Preview,
                                           std::uint8_t Mode, TMavaProgressEvent Progress) {
  FileError.clear();
  TBusyCursor busy;
  const std::uint8_t ownMode = CompressionMode;
  CompressionMode = Mode;
  const std::vector<std::uint8_t> head = ContainerHead(GetHeader(Preview), Preview);
  CompressionMode = ownMode;
  auto write = [&](QIODevice& file) {
    if (!WriteAll(file, head.data(), head.size())) return false;
    if (Mode == 1) {
      try {
        return LZHPack(FMemory, FSize, [&](const std::uint8_t* d, std::size_t n) { return WriteAll(file, d, n); });
      } catch (const std::length_error&) {
        return false;
      }
    }
    if (Mode >= 2 && Mode <= 4) {
      const std::int64_t size = static_cast<std::int64_t>(FSize);
      std::size_t chunk = std::max<std::size_t>(FSize, 1);
      if (Progress) {
        chunk = 65535;
        if (size / 65535 > 100) chunk = static_cast<std::size_t>(size / 100);
        Progress(nullptr, 0, size);
      }
      chunk = std::min<std::size_t>(chunk, std::numeric_limits<uInt>::max() / 2);
      return DeflateChunked(
          FMemory, FSize, ZlibLevel(Mode), chunk, [&](const std::uint8_t* d, std::size_t n) { return WriteAll(file, d, n); },
          [&](std::size_t done) {
            if (Progress) Progress(nullptr, static_cast<std::int64_t>(done), size);
          });
    }
    // No compression asked for: the contents as they are, never an empty file.
    return WriteAll(file, FMemory, FSize);
  };
  return SaveFileAtomically(FileName, write, FileError);
}

bool TMavaFileBuffer::CopyToClipboard(const std::string& Format) const {
  std::vector<std::uint8_t> block;
  block.reserve(FSize + 4);
  const std::uint32_t length = static_cast<std::uint32_t>(FSize + 4);
  for (int i = 0; i < 4; ++i) block.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  block.insert(block.end(), FMemory, FMemory + FSize);
  return ClipboardService().SetData(ClipboardMimeType(Format), block);
}

bool TMavaFileBuffer::LoadFromClipboard(const std::string& Format) {
  std::vector<std::uint8_t> block;
  if (!ClipboardService().GetData(ClipboardMimeType(Format), block) || block.empty()) return false;
  Reset();
  // Another program may have put anything there: a block holds its length
  // first, and one whose stated length is not its own holds nothing.
  if (block.size() <= 4) return false;
  const std::uint32_t stated = static_cast<std::uint32_t>(block[0]) | static_cast<std::uint32_t>(block[1]) << 8 |
                               static_cast<std::uint32_t>(block[2]) << 16 | static_cast<std::uint32_t>(block[3]) << 24;
  if (stated != block.size()) return false;
  SetSize(static_cast<std::int64_t>(block.size() - 4));
  std::memcpy(FMemory, block.data() + 4, block.size() - 4);
  FPosition = 0;
  ReadError = false;
  return FSize > 0;
}
