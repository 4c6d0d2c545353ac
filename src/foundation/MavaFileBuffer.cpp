/*
 * Holds a file's contents in one growing memory block with a moving position, and turns numbers,
 * text, float arrays, matrices, pictures and planes into records and back. Records carry no type
 * marks, so they must be loaded in the order they were added and with the same SinglePrecision
 * setting. Text is UTF-8 in memory and is converted on the way in and out, except by the
 * Utf8String pair. Loaders check a stored count against the bytes left before they size anything
 * by it; a failed check sets ReadError, and CheckCount then refuses everything while that is set.
 * Picture bytes go through ReadPictureBytes, which weighs the claimed size against the data before
 * decoding.
 */
#include "foundation/MavaFileBuffer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

// Pictures in files come from outside: Qt refuses to decode one whose pixels
// would need more than this many megabytes (8192 x 8192 at 32 bits). Set once
// at start-up; the application may still choose another limit later.
constexpr int ImageAllocationLimitMB = 256;
// The comma expression ties the call to the initialisation of this constant, so it runs without
// any function here having to call it.
const bool ImageLimitSet = (QImageReader::setAllocationLimit(ImageAllocationLimitMB), true);

// Windows-1252 bytes 0x80..0x9F (WHATWG index); the rest maps to itself.
constexpr char16_t Win1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t Replacement = 0xFFFD;

// Decodes one code point at S[I]; a malformed sequence gives U+FFFD and
// consumes one byte.
char32_t NextUtf8(const unsigned char* S, std::size_t N, std::size_t& I) noexcept {
  // The caller must ensure I < N. As an example, E2 82 AC starts with cp = 0x2, becomes 0x82 after
  // the second byte and 0x20AC after the third.
  const unsigned c = S[I];
  if (c < 0x80) {
    ++I;
    return c;
  }
  std::size_t len;
  // least is the smallest code point that needs a sequence of this length; it is used below to
  // refuse overlong forms.
  char32_t cp, least;
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, least = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, least = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, least = 0x10000;
  } else {
    ++I;
    return Replacement;
  }
  // Written as a subtraction from N, which cannot overflow because I < N. A sequence cut off by
  // the end of the text gives one replacement for its lead byte and one for each continuation byte
  // after it.
  if (N - I < len) {
    ++I;
    return Replacement;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned cc = S[I + k];
    if ((cc & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is looked at again and
      // may start a valid character.
      ++I;
      return Replacement;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Refuses overlong forms, values above the Unicode range and surrogates. C0 AF, for instance,
  // yields 0x2F, which is below the least value 0x80 for two bytes.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++I;
    return Replacement;
  }
  I += len;
  return cp;
}

// Does no checking of its own: surrogates must be replaced before the call, as DecodeUtf16 does,
// or the result is not valid UTF-8.
void AppendUtf8(std::string& Out, char32_t Cp) {
  if (Cp < 0x80) {
    Out.push_back(static_cast<char>(Cp));
  } else if (Cp < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
    Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  } else if (Cp < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
  }
}

// The Windows-1252 byte of a code point, or -1 when it has none.
int Win1252Byte(char32_t Cp) noexcept {
  if (Cp < 0x80 || (Cp >= 0xA0 && Cp <= 0xFF)) return static_cast<int>(Cp);
  // Code points outside the identity ranges are searched in the table, so U+20AC at index 0 gives
  // byte 0x80. U+0080 itself appears nowhere in it and gives -1.
  for (int k = 0; k < 32; ++k)
    if (Win1252High[k] == Cp) return 0x80 + k;
  return -1;
}

// Writes the Windows-1252 form of Utf8 to Out (room for Utf8.size() bytes);
// returns the number of bytes written.
std::size_t EncodeWin1252(std::string_view Utf8, std::uint8_t* Out) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(Utf8.data());
  const std::size_t n = Utf8.size();
  std::size_t i = 0, o = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      Out[o++] = s[i++];
      continue;
    }
    // Characters without a Windows-1252 byte are dropped, not replaced by a question mark. That
    // includes malformed input, because U+FFFD is not in the table either. Each step consumes at
    // least one byte and writes at most one, which is why Utf8.size() bytes of room are enough.
    const int b = Win1252Byte(NextUtf8(s, n, i));
    if (b >= 0) Out[o++] = static_cast<std::uint8_t>(b);
  }
  return o;
}

void DecodeWin1252(const std::uint8_t* S, std::size_t N, std::string& Out) {
  Out.clear();
  // N is only a starting size: a byte from 0x80 up becomes two or three bytes of UTF-8, so the
  // string may still grow.
  Out.reserve(N);
  for (std::size_t i = 0; i < N; ++i) {
    const std::uint8_t b = S[i];
    if (b < 0x80)
      Out.push_back(static_cast<char>(b));
    else
      AppendUtf8(Out, b < 0xA0 ? Win1252High[b - 0x80] : b);
  }
}

// Writes the UTF-16LE code units of Utf8 to Out (room for 2 * Utf8.size()
// bytes); returns the number of bytes written.
std::size_t EncodeUtf16(std::string_view Utf8, std::uint8_t* Out) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(Utf8.data());
  const std::size_t n = Utf8.size();
  std::size_t i = 0, o = 0;
  // The low byte is written first whatever the machine's own byte order.
  auto put = [&](char32_t u) {
    Out[o++] = static_cast<std::uint8_t>(u & 0xFF);
    Out[o++] = static_cast<std::uint8_t>(u >> 8);
  };
  while (i < n) {
    // The worst case is one input byte giving one unit, two bytes, as for ASCII or a malformed
    // byte. Sequences of two or three bytes also give one unit and those of four give two, so
    // twice the input size always suffices.
    const char32_t cp = NextUtf8(s, n, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits 0x3D give D83D and the
      // lower ten 0x200 give DE00.
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return o;
}

void DecodeUtf16(const std::uint8_t* S, std::size_t Units, std::string& Out) {
  Out.clear();
  Out.reserve(Units);
  // Units are assembled byte by byte, so S needs no alignment inside the file buffer.
  auto unit = [S](std::size_t k) -> char32_t { return S[2 * k] | (char32_t(S[2 * k + 1]) << 8); };
  for (std::size_t k = 0; k < Units; ++k) {
    const char32_t u = unit(k);
    // A high surrogate is joined only with a low one directly after it; D83D DE00 gives 0x10000 +
    // 0xF400 + 0x200 = U+1F600. Otherwise it falls through and becomes U+FFFD, and the following
    // unit is decoded on its own.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < Units) {
      const char32_t l = unit(k + 1);
      if (l >= 0xDC00 && l <= 0xDFFF) {
        AppendUtf8(Out, 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00));
        ++k;
        continue;
      }
    }
    AppendUtf8(Out, u >= 0xD800 && u <= 0xDFFF ? Replacement : u);
  }
}

// A QImage seen as a picture: saved in the given stream format, or read
// from any format Qt knows into Target.
class TRasterGraphic final : public TMavaGraphic {
public:
  // Meant for saving: FTarget stays null, so LoadFromBytes on such an object returns false.
  TRasterGraphic(const QImage& Source, const char* Format) : FSource(Source), FFormat(Format) {}
  explicit TRasterGraphic(QImage& Target) : FSource(Target), FTarget(&Target) {}
  int Width() const override { return FSource.width(); }
  int Height() const override { return FSource.height(); }
  void SaveToBytes(std::vector<std::uint8_t>& Bytes) const override {
    QByteArray data;
    QBuffer device(&data);
    device.open(QIODevice::WriteOnly);
    // A failed save leaves Bytes as it was, and AddImage then stores a picture of zero bytes.
    if (!FSource.save(&device, FFormat)) return;
    Bytes.insert(Bytes.end(), data.cbegin(), data.cend());
  }
  bool LoadFromBytes(const std::uint8_t* Data, std::size_t Size) override {
    if (!FTarget) return false;
    // Decodes into a separate image first, so the target keeps its old picture when the data
    // cannot be read.
    QImage image = ReadPictureBytes(Data, Size);
    if (image.isNull()) return false;
    *FTarget = std::move(image);
    return true;
  }

private:
  // Refers to the caller's image without copying it, so that image must outlive this object. When
  // loading, it is the same image as *FTarget, and Width and Height follow a successful load.
  const QImage& FSource;
  QImage* FTarget = nullptr;
  const char* FFormat = nullptr;
};

}  // namespace

// Tells whether a picture's dimensions are plausible for the number of bytes it came from. Up to
// 4096 x 4096 pixels any byte count will do; above that, each byte may account for about 16384
// pixels. A picture of 8192 x 8192 has 67108864 pixels and so needs at least 4096 bytes.
bool PictureFitsItsBytes(std::int64_t Width, std::int64_t Height, std::size_t Bytes) {
  constexpr std::int64_t AlwaysTaken = std::int64_t{4096} * 4096;
  constexpr std::int64_t MostPixelsPerByte = 16384;
  if (Width <= 0 || Height <= 0) return false;
  // Sides beyond 2^31 cannot come from a picture header; the product stays exact.
  if (Width > INT32_MAX || Height > INT32_MAX) return false;
  const std::int64_t Pixels = Width * Height;
  return Pixels <= AlwaysTaken || static_cast<std::uint64_t>(Pixels) / MostPixelsPerByte <= Bytes;
}

namespace {

// The size a reader over the picture's bytes tells before decoding; a GIF's
// at least its logical screen, which the reader fills out to side by side:
// a screen of 2048 x 0 still widens a tall frame to 2048.
QSize AnnouncedBy(QImageReader& Reader, const std::uint8_t* Data, std::size_t Size) {
  QSize announced = Reader.size();
  // The screen size sits in bytes 6 to 9 as two little-endian 16-bit numbers, hence the minimum of
  // 10 bytes.
  if (Size >= 10 && std::memcmp(Data, "GIF8", 4) == 0) {
    const QSize screen(Data[6] | Data[7] << 8, Data[8] | Data[9] << 8);
    if (announced.isValid())
      announced = announced.expandedTo(screen);
    else if (!screen.isEmpty())
      announced = screen;
  }
  // Stays invalid when neither the reader nor a GIF screen with two nonzero sides gives a size;
  // ReadPictureBytes then relies on its check after decoding.
  return announced;
}

}  // namespace

QSize AnnouncedPictureSize(const std::uint8_t* Data, std::size_t Size) {
  if (!Data || Size == 0 || Size > static_cast<std::size_t>(INT32_MAX)) return {};
  // fromRawData does not copy, so Data must stay valid while the reader is in use; all these
  // objects end with the function.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
  QBuffer device(&data);
  device.open(QIODevice::ReadOnly);
  QImageReader reader(&device);
  return AnnouncedBy(reader, Data, Size);
}

QImage ReadPictureBytes(const std::uint8_t* Data, std::size_t Size) {
  if (!Data || Size == 0 || Size > static_cast<std::size_t>(INT32_MAX)) return {};
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
  QBuffer device(&data);
  device.open(QIODevice::ReadOnly);
  QImageReader reader(&device);
  // The header's size is checked before any pixel is decoded; a reader that
  // cannot tell it beforehand is checked on what it decoded.
  const QSize announced = AnnouncedBy(reader, Data, Size);
  if (announced.isValid() && !PictureFitsItsBytes(announced.width(), announced.height(), Size)) return {};
  QImage image = reader.read();
  // Checked again on the decoded picture, since its size may not have been announced or may
  // differ. Failure of any kind gives a null image.
  if (image.isNull() || !PictureFitsItsBytes(image.width(), image.height(), Size)) return {};
  return image;
}

std::string Utf8ToWin1252(std::string_view Utf8) {
  std::string out(Utf8.size(), '\0');
  // The buffer is first made as long as the UTF-8, the upper bound, and then cut to what was
  // written.
  out.resize(EncodeWin1252(Utf8, reinterpret_cast<std::uint8_t*>(out.data())));
  return out;
}

std::string Win1252ToUtf8(std::string_view Win1252) {
  std::string out;
  DecodeWin1252(reinterpret_cast<const std::uint8_t*>(Win1252.data()), Win1252.size(), out);
  return out;
}

TMavaFileBuffer::TMavaFileBuffer() { Reset(); }

TMavaFileBuffer::~TMavaFileBuffer() { std::free(FMemory); }

// Returns to an empty buffer in double precision and clears ReadError. SinglePrecision must
// therefore be set again after a Reset, before any floating-point record.
void TMavaFileBuffer::Reset() {
  ReadError = false;
  CompressionMode = 0;
  SinglePrecision = false;
  std::free(FMemory);
  FMemory = nullptr;
  FCapacity = FSize = FPosition = 0;
}

void TMavaFileBuffer::Seek(std::int64_t P) noexcept {
  // Clamped to the data on both sides; it neither extends the buffer nor clears ReadError.
  FPosition = P <= 0 ? 0 : std::min(static_cast<std::size_t>(P), FSize);
}

void TMavaFileBuffer::SetSize(std::int64_t NewSize) {
  const std::size_t n = NewSize <= 0 ? 0 : static_cast<std::size_t>(NewSize);
  if (n > FCapacity) Grow(n);
  // realloc leaves new memory uninitialised, and bytes cut off by an earlier shrink are still
  // there, so the added range is cleared.
  if (n > FSize) std::memset(FMemory + FSize, 0, n - FSize);
  FSize = n;
  if (FPosition > FSize) FPosition = FSize;
}

void TMavaFileBuffer::Grow(std::size_t Needed) {
  // Geometric, so that a file written value by value costs amortised O(1)
  // per value; realloc can often extend or remap in place.
  std::size_t capacity = std::max<std::size_t>(FCapacity + FCapacity / 2, 256);
  // A growth by half is not enough for a large block. From a capacity of 256, a need of 300 gives
  // 384, while a need of 1000 gives 1000.
  if (capacity < Needed) capacity = Needed;
  // The block may move, so pointers into FMemory must be taken after Grow; the writers keep
  // offsets across it. If realloc fails, the old block and FCapacity are still valid when
  // bad_alloc is thrown.
  void* memory = std::realloc(FMemory, capacity);
  if (!memory) throw std::bad_alloc();
  FMemory = static_cast<std::uint8_t*>(memory);
  FCapacity = capacity;
}

void TMavaFileBuffer::FailRead() {
  // One past the end is a position that Seek and SetSize do not produce.
  FPosition = FSize + 1;
  ReadError = true;
  if (ShowReadError) {
    // Cleared before the dialog opens, so later failures stay silent until the flag is set again.
    ShowReadError = false;
    const std::string Message = Translate("Error reading from file!");
    MessageDlg(SourceName.empty() ? Message : Message + "\n" + SourceName, mtError, mbOK);
  }
}

void TMavaFileBuffer::ReadFailed(void* Data, std::size_t N) {
  // The target is zeroed so that the caller gets a defined value even if it does not look at
  // ReadError.
  if (N > 0) std::memset(Data, 0, N);
  if (!ReadError) FailRead();
}

bool TMavaFileBuffer::CheckCount(std::int64_t Count, std::int64_t RecordSize) {
  if (ReadError) return false;
  const std::size_t left = Remaining();
  // Dividing the bytes left avoids the overflow that Count * RecordSize could have. With 7999
  // bytes left and records of 8, 999 fit and a count of 1000 fails. A negative count fails too,
  // while zero passes.
  if (Count < 0 || (Count > 0 && RecordSize > 0 &&
                    static_cast<std::uint64_t>(Count) > left / static_cast<std::uint64_t>(RecordSize))) {
    FailRead();
    return false;
  }
  return true;
}

void TMavaFileBuffer::AddFloatArray(std::int32_t Count, const TFloatArray& Values) {
  // The count written is the number of values really present, so the record stays readable if
  // Count is negative or too large.
  const std::int32_t n = std::clamp<std::int64_t>(Count, 0, static_cast<std::int64_t>(Values.size()));
  AddInteger(n);
  if (n == 0) return;
  if (SinglePrecision) {
    const std::size_t start = FPosition;
    const std::size_t end = start + 4 * static_cast<std::size_t>(n);
    // Room is made once for the whole array, and the floats are then converted straight into the
    // buffer without a temporary array.
    if (end > FCapacity) Grow(end);
    if (end > FSize) FSize = end;
    std::uint8_t* out = FMemory + start;
    for (std::int32_t i = 0; i < n; ++i) {
      const float f = static_cast<float>(Values[i]);
      std::memcpy(out + 4 * static_cast<std::size_t>(i), &f, 4);
    }
    FPosition = end;
  } else {
    Write(Values.data(), 8 * static_cast<std::size_t>(n));
  }
}

void TMavaFileBuffer::LoadFloatArray(std::int32_t& Count, TFloatArray& Values) {
  LoadInteger(Count);
  if (Count <= 0) {
    Count = 0;
    Values.clear();
    return;
  }
  const std::size_t width = SinglePrecision ? 4 : 8;
  // Checked before resize, so a damaged count cannot ask for a huge allocation.
  if (!CheckCount(Count, static_cast<std::int64_t>(width))) {
    Count = 0;
    Values.clear();
    return;
  }
  const std::size_t n = static_cast<std::size_t>(Count);
  Values.resize(n);
  const std::uint8_t* in = FMemory + FPosition;
  if (SinglePrecision) {
    for (std::size_t i = 0; i < n; ++i) {
      float f;
      std::memcpy(&f, in + 4 * i, 4);
      Values[i] = f;
    }
  } else {
    std::memcpy(Values.data(), in, 8 * n);
  }
  FPosition += width * n;
}

void TMavaFileBuffer::AddMatrix(const TMavaTransformationMatrix& M) {
  if (SinglePrecision) {
    float f[16];
    // The sixteen elements go row by row: i = 6 is row 1, column 2.
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(M.M[i / 4][i % 4]);
    Write(f, sizeof f);
  } else {
    Write(&M.M[0][0], sizeof M.M);
  }
}

void TMavaFileBuffer::LoadMatrix(TMavaTransformationMatrix& M) {
  if (SinglePrecision) {
    float f[16];
    Read(f, sizeof f);
    for (int i = 0; i < 16; ++i) M.M[i / 4][i % 4] = f[i];
  } else {
    Read(&M.M[0][0], sizeof M.M);
  }
}

void TMavaFileBuffer::AddString(std::string_view S) {
  // The count goes first but is known only after conversion: convert
  // straight into the buffer (never longer than the UTF-8) and patch it.
  const std::size_t start = FPosition;
  // Reserves the four bytes of the count; for an empty string this zero is the whole record.
  AddInteger(0);
  if (S.empty()) return;
  const std::size_t room = FPosition + S.size();
  if (room > FCapacity) Grow(room);
  const std::size_t n = EncodeWin1252(S, FMemory + FPosition);
  const std::int32_t count = static_cast<std::int32_t>(n);
  // Addressed by offset because Grow may have moved the block since the count was written. The
  // count is that of the converted bytes, which is smaller than S.size() when characters were
  // shortened or dropped.
  std::memcpy(FMemory + start, &count, 4);
  FPosition += n;
  if (FPosition > FSize) FSize = FPosition;
}

void TMavaFileBuffer::AddWideString(std::string_view S) {
  const std::size_t start = FPosition;
  AddInteger(0);
  if (S.empty()) return;
  const std::size_t room = FPosition + 2 * S.size();
  if (room > FCapacity) Grow(room);
  const std::size_t n = EncodeUtf16(S, FMemory + FPosition);
  // The stored count is in bytes, not in characters or units: "ab" stores 4. LoadWideString halves
  // it again.
  const std::int32_t count = static_cast<std::int32_t>(n);
  std::memcpy(FMemory + start, &count, 4);
  FPosition += n;
  if (FPosition > FSize) FSize = FPosition;
}

void TMavaFileBuffer::LoadString(std::string& S) {
  std::int32_t n;
  LoadInteger(n);
  S.clear();
  // A count of zero or less gives an empty string and is not treated as a read error.
  if (n < 1 || !CheckCount(n, 1)) return;
  DecodeWin1252(FMemory + FPosition, static_cast<std::size_t>(n), S);
  FPosition += static_cast<std::size_t>(n);
}

void TMavaFileBuffer::LoadWideString(std::string& S) {
  std::int32_t n;
  LoadInteger(n);
  S.clear();
  if (n / 2 <= 0 || !CheckCount(n, 1)) return;
  DecodeUtf16(FMemory + FPosition, static_cast<std::size_t>(n / 2), S);
  FPosition += static_cast<std::size_t>(n);
}

void TMavaFileBuffer::AddUtf8String(std::string_view S) {
  // Stored byte for byte without conversion or validation, so the count is simply the length in
  // bytes.
  AddInteger(static_cast<std::int32_t>(S.size()));
  if (!S.empty()) AddData(S.data(), static_cast<std::int64_t>(S.size()));
}

void TMavaFileBuffer::LoadUtf8String(std::string& S) {
  std::int32_t n = 0;
  LoadInteger(n);
  S.clear();
  if (n < 1 || !CheckCount(n, 1)) return;
  S.assign(reinterpret_cast<const char*>(FMemory + FPosition), static_cast<std::size_t>(n));
  FPosition += static_cast<std::size_t>(n);
}

// Returns the position after the written data, or 0 when there was nothing to write.
std::int64_t TMavaFileBuffer::AddData(const void* Buffer, std::int64_t Count) {
  if (Count < 1) return 0;
  Write(Buffer, static_cast<std::size_t>(Count));
  return Position();
}

void TMavaFileBuffer::AddImage(const TMavaGraphic& Graphic) {
  const std::int32_t width = Graphic.Width(), height = Graphic.Height();
  AddInteger(width);
  AddInteger(height);
  std::vector<std::uint8_t> bytes;
  // Multiplied in 64 bits, since two 32-bit sides can overflow an int. An empty picture still
  // writes both sides and a byte count of 0.
  if (static_cast<std::int64_t>(width) * height >= 1) Graphic.SaveToBytes(bytes);
  // A picture whose stream form does not fit the 32-bit count is stored empty
  // rather than as a record that could not be read back.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) bytes.clear();
  AddInteger(static_cast<std::int32_t>(bytes.size()));
  if (!bytes.empty()) Write(bytes.data(), bytes.size());
}

void TMavaFileBuffer::AddImage(const QImage& Image, const char* Format) {
  AddImage(TRasterGraphic(Image, Format));
}

bool TMavaFileBuffer::LoadImage(TMavaGraphic& Graphic) {
  if (ReadError) return false;
  // Three 32-bit integers make 12 bytes; a header cut short fails here as a whole.
  if (!CheckCount(12, 1)) return false;
  std::int32_t width, height, n;
  LoadInteger(width);
  LoadInteger(height);
  LoadInteger(n);
  // A picture stored empty returns false without setting ReadError. The width and height read
  // above are not used; the size comes from the picture data.
  if (n == 0) return false;
  if (!CheckCount(n, 1)) return false;
  const std::uint8_t* data = FMemory + FPosition;
  // Moved past the picture before decoding, so the next record can be read even if this picture
  // cannot.
  FPosition += static_cast<std::size_t>(n);
  return Graphic.LoadFromBytes(data, static_cast<std::size_t>(n));
}

bool TMavaFileBuffer::LoadImage(QImage& Image) {
  TRasterGraphic graphic(Image);
  return LoadImage(graphic);
}

void TMavaFileBuffer::SetVersion(std::uint16_t V) {
  Version = V;
  // Versions 1 to 255 take one byte. Others, 0 included, take a zero byte as a marker and then two
  // bytes, so 260 takes three bytes in all.
  if (V >= 1 && V <= 255) {
    AddByte(static_cast<std::uint8_t>(V));
  } else {
    AddByte(0);
    Write(&V, 2);
  }
}

void TMavaFileBuffer::LoadVersion(std::uint16_t& V) {
  // After an earlier read error V keeps the value the caller gave it.
  if (ReadError) return;
  std::uint8_t b;
  LoadByte(b);
  if (b != 0) {
    V = b;
  } else {
    std::uint16_t w;
    Read(&w, 2);
    V = w;
  }
}

void SavePlanes(const T3DPlanes& Planes, TMavaFileBuffer& Buffer) {
  Buffer.AddInteger(static_cast<std::int32_t>(Planes.size()));
  for (const T3DPlane& p : Planes) Buffer.AddPlane(p);
}

void LoadPlanes(T3DPlanes& Planes, TMavaFileBuffer& Buffer) {
  std::int32_t n;
  Buffer.LoadInteger(n);
  Planes.clear();
  // The record size, 16 bytes in single and 32 in double precision, must match what LoadPlane
  // consumes, or the check lets through too many planes or refuses good ones. On failure Planes is
  // left empty.
  if (n <= 0 || !Buffer.CheckCount(n, Buffer.SinglePrecision ? 16 : 32)) return;
  Planes.resize(static_cast<std::size_t>(n));
  for (T3DPlane& p : Planes) Buffer.LoadPlane(p);
}
