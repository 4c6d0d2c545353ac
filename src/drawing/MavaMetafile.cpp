/*
 * Reads, holds, converts and writes EMF and placeable WMF pictures. Loaded bytes become a list of
 * EMF records: EMF data is parsed directly, WMF data is first converted against the screen as
 * reference device. SetHandle then takes the resulting shared picture and derives the frame and
 * pixel sizes from its header. Saving goes back through FEnhanced, which selects EMF or WMF
 * output. The readers release the old picture before they check the new data, so a failed read
 * leaves the object without a picture.
 */
#include "drawing/MavaMetafile.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QString>

#include "foundation/MavaFileTools.h"
#include "platform/ScreenMetrics.h"
#include "platform/Translate.h"
#include "drawing/MavaMetafilePlayer.h"
#include "drawing/MavaMetafileWMF.h"

namespace {

// Being noreturn, this lets callers dereference a parse result right after the check that calls
// it.
[[noreturn]] void InvalidMetafile() { throw EInvalidImage(Translate("Invalid Metafile")); }

// The static object gives Header() something to refer to when no picture is held.
const TEmfHeader& EmptyHeader() {
  static const TEmfHeader header;
  return header;
}

// A picture from records whose header may be out of date: serialising once
// brings size and record count up to date, parsing again proves the result
// readable.
TMetafileHandle MakePicture(const std::vector<TEmfRecord>& Records) {
  std::vector<std::uint8_t> bytes = SerializeEmf(Records);
  auto parsed = ParseEmf(bytes);
  if (!parsed) return nullptr;
  auto picture = std::make_shared<TEmfPicture>();
  picture->Records = std::move(*parsed);
  // front() relies on a successful parse holding at least the header record.
  if (!DecodeHeader(picture->Records.front(), picture->Header)) return nullptr;
  return picture;
}

// The same for records that ParseEmf gave: they pass it again once the
// header is up to date, so the header is brought up to date in place (a
// report page is read this way every time it is shown or converted).
TMetafileHandle MakePictureOfParsed(std::vector<TEmfRecord>&& Records) {
  // The records are changed in place and then moved into the picture, so the caller's list is
  // spent after this call.
  if (!UpdateEmfHeader(Records)) return nullptr;
  auto picture = std::make_shared<TEmfPicture>();
  picture->Records = std::move(Records);
  if (!DecodeHeader(picture->Records.front(), picture->Header)) return nullptr;
  return picture;
}

// The description text holds parts separated by NUL characters, creator first and title second.
// The loop skips Index separators. With "App", NUL, "Title", NUL and Index 1, start becomes 4 and
// end 9, giving "Title". Too few separators give an empty string, and a last part without a
// closing NUL runs to the end of the text.
std::string DescriptionPart(const TMetafileHandle& H, int Index) {
  if (!H) return {};
  const std::u16string& d = H->Header.Description;
  std::size_t start = 0;
  for (int i = 0; i < Index; ++i) {
    std::size_t end = d.find(u'\0', start);
    if (end == std::u16string::npos) return {};
    start = end + 1;
  }
  std::size_t end = d.find(u'\0', start);
  std::u16string part = d.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
  return QString::fromStdU16String(part).toStdString();
}

}  // namespace

// Number x Numerator / Denominator through a 64-bit product, rounded to nearest with halves away
// from zero: MulDiv(-5, 1, 2) works on 5 and 2, gets (5 + 1) / 2 = 3 and returns -3. A zero
// denominator or a result beyond 32 bits returns -1, which a caller cannot tell from a true -1.
std::int32_t MulDiv(std::int32_t Number, std::int32_t Numerator, std::int32_t Denominator) {
  if (Denominator == 0) return -1;
  std::int64_t p = std::int64_t(Number) * Numerator;
  std::int64_t d = Denominator;
  bool negative = (p < 0) != (d < 0);
  std::uint64_t ap = static_cast<std::uint64_t>(p < 0 ? -p : p);
  std::uint64_t ad = static_cast<std::uint64_t>(d < 0 ? -d : d);
  std::uint64_t q = (ap + ad / 2) / ad;
  if (q > 0x7FFFFFFFull) return -1;
  return negative ? -static_cast<std::int32_t>(q) : static_cast<std::int32_t>(q);
}

TMetafileReferenceDevice TMetafileReferenceDevice::Screen() {
  const TScreenMetrics& s = ScreenMetrics();
  return FromResolution(s.Width, s.Height, s.PixelsPerInch, s.PixelsPerInch);
}

TMetafileReferenceDevice TMetafileReferenceDevice::FromResolution(std::int32_t Width, std::int32_t Height,
                                                                  std::int32_t DpiX, std::int32_t DpiY) {
  TMetafileReferenceDevice d;
  d.HorzRes = std::max(1, Width);
  d.VertRes = std::max(1, Height);
  // Pixels x 25.4 / DPI in whole millimetres, with both factors scaled by ten to stay integers:
  // 1920 pixels at 96 DPI give 1920 x 254 / 960 = 508. The lower bound of 1 also replaces the -1
  // that MulDiv returns on overflow.
  d.HorzSize = std::max(1, MulDiv(d.HorzRes, 254, std::max(1, DpiX) * 10));
  d.VertSize = std::max(1, MulDiv(d.VertRes, 254, std::max(1, DpiY) * 10));
  // The same size in micrometres keeps what rounding to millimetres loses; 1920 pixels at 96 DPI
  // give 508000.
  d.HorzMicrometers = std::max(1, MulDiv(d.HorzRes, 25400, std::max(1, DpiX)));
  d.VertMicrometers = std::max(1, MulDiv(d.VertRes, 25400, std::max(1, DpiY)));
  return d;
}

// ------------------------------------------------------------------ TMetafile

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::SetHandle(TMetafileHandle H) {
  if (H) {
    TEmfHeader header;
    // The check comes before any field changes, so a rejected picture leaves the current one and
    // its sizes in place.
    if (H->Records.empty() || !DecodeHeader(H->Records.front(), header)) InvalidMetafile();
  }
  FHandle = std::move(H);
  if (FHandle) {
    const TEmfHeader& h = FHandle->Header;
    // The difference is taken in 64 bits because two 32-bit edges of opposite sign can lie further
    // apart than 32 bits hold.
    FFrameWidth = Clamp32(std::int64_t(h.Frame.Right) - h.Frame.Left);
    FFrameHeight = Clamp32(std::int64_t(h.Frame.Bottom) - h.Frame.Top);
    FPixelWidth = MulDiv(FFrameWidth, h.Device.Cx, DeviceFrameUnitsX(h));
    FPixelHeight = MulDiv(FFrameHeight, h.Device.Cy, DeviceFrameUnitsY(h));
  }
}

// Drops only this object's share of the picture; other metafiles holding it keep it. The frame and
// pixel sizes stay as they were.
void TMetafile::ReleaseHandle() { FHandle.reset(); }

std::int32_t TMetafile::Width() const {
  if (!FHandle) return FPixelWidth;
  const TEmfHeader& h = FHandle->Header;
  // Frame units x device pixels / device size in frame units: a frame of 2540 on a device of 1920
  // pixels and 50800 units gives 96 pixels.
  return MulDiv(FFrameWidth, h.Device.Cx, DeviceFrameUnitsX(h));
}

std::int32_t TMetafile::Height() const {
  if (!FHandle) return FPixelHeight;
  const TEmfHeader& h = FHandle->Header;
  return MulDiv(FFrameHeight, h.Device.Cy, DeviceFrameUnitsY(h));
}

void TMetafile::SetWidth(std::int32_t Value) {
  if (FHandle) {
    const TEmfHeader& h = FHandle->Header;
    // The inverse of the conversion in Width(). With a picture held the frame size is the one that
    // counts, and the pixel size is cleared because Width() does not read it then.
    FFrameWidth = MulDiv(Value, DeviceFrameUnitsX(h), h.Device.Cx);
    FPixelWidth = 0;
  } else {
    FPixelWidth = Value;
  }
}

void TMetafile::SetHeight(std::int32_t Value) {
  if (FHandle) {
    const TEmfHeader& h = FHandle->Header;
    FFrameHeight = MulDiv(Value, DeviceFrameUnitsY(h), h.Device.Cy);
    FPixelHeight = 0;
  } else {
    FPixelHeight = Value;
  }
}

void TMetafile::SetFrameWidth(std::int32_t Value) {
  FFrameWidth = Value;
  FPixelWidth = 0;
}

void TMetafile::SetFrameHeight(std::int32_t Value) {
  FFrameHeight = Value;
  FPixelHeight = 0;
}

std::string TMetafile::Creator() const { return DescriptionPart(FHandle, 0); }
std::string TMetafile::Description() const { return DescriptionPart(FHandle, 1); }

void TMetafile::Draw(QPainter& Painter, const QRectF& Rect) const {
  if (FHandle) PlayEmfRecords(Painter, FHandle->Records, Rect);
}

void TMetafile::Assign(const TMetafile* Source) {
  // Without this check, assigning an object to itself would release the very picture it is about
  // to copy.
  if (Source == this) return;
  ReleaseHandle();
  if (!Source) return;
  // The picture is immutable and shared, so the copy is the picture itself.
  FFrameWidth = Source->FFrameWidth;
  FFrameHeight = Source->FFrameHeight;
  FPixelWidth = Source->FPixelWidth;
  FPixelHeight = Source->FPixelHeight;
  FHandle = Source->FHandle;
  FEnhanced = Source->FEnhanced;
}

bool TMetafile::IsEMF(std::span<const std::uint8_t> Data) {
  // The length test must come first, since the reads below reach up to offset 51.
  if (Data.size() < EMF_BASE_HEADER_SIZE) return false;
  auto u32 = [&](std::size_t At) {
    // The top byte is widened to unsigned before the shift, so a value of 128 or more does not
    // land in the sign bit of an int.
    return Data[At] | (Data[At + 1] << 8) | (Data[At + 2] << 16) | (std::uint32_t(Data[At + 3]) << 24);
  };
  // The header record's own size and the size of the whole metafile. The header must fit in the
  // metafile, and the metafile in the data; extra bytes after it are accepted.
  std::uint32_t size = u32(4), bytes = u32(48);
  return u32(0) == EMR_HEADER && u32(40) == ENHMETA_SIGNATURE && size >= EMF_BASE_HEADER_SIZE && bytes >= size &&
         bytes <= Data.size();
}

std::uint16_t TMetafile::PlaceableChecksum(std::span<const std::uint8_t> Header) {
  std::uint16_t sum = 0;
  // XORs the first ten little-endian 16-bit words. The checksum itself is the eleventh word, at
  // offset 20, and so stays out of the sum.
  for (std::size_t i = 0; i + 1 < 20 && i + 1 < Header.size(); i += 2)
    sum ^= static_cast<std::uint16_t>(Header[i] | (Header[i + 1] << 8));
  return sum;
}

void TMetafile::LoadFromStream(std::span<const std::uint8_t> Data) {
  // Whatever fails the EMF test is tried as WMF, so unknown data ends in the exception of
  // ReadWMF's key check.
  if (IsEMF(Data))
    ReadEMF(Data);
  else
    ReadWMF(Data);
}

void TMetafile::LoadFromFile(const std::string& FileName) {
  QFile file(QString::fromStdString(FileName));
  // A file that cannot be opened throws before the current picture is released.
  if (!file.open(QIODevice::ReadOnly)) throw EInvalidImage(Translate("Invalid Metafile"));
  QByteArray data = file.readAll();
  LoadFromStream(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                               static_cast<std::size_t>(data.size())));
}

void TMetafile::ReadEMF(std::span<const std::uint8_t> Data) {
  ReleaseHandle();
  // The announced size is checked against the data before anything is
  // copied, and every record against the announced size.
  auto records = ParseEmf(Data);
  if (!records) InvalidMetafile();
  TMetafileHandle picture = MakePictureOfParsed(std::move(*records));
  if (!picture) InvalidMetafile();
  SetHandle(std::move(picture));
  FEnhanced = true;
}

void TMetafile::ReadWMF(std::span<const std::uint8_t> Data) {
  ReleaseHandle();
  if (Data.size() < PLACEABLE_HEADER_SIZE) InvalidMetafile();
  auto u16 = [&](std::size_t At) { return static_cast<std::uint16_t>(Data[At] | (Data[At + 1] << 8)); };
  std::uint32_t key = u16(0) | (std::uint32_t(u16(2)) << 16);
  if (key != PLACEABLE_KEY || u16(20) != PlaceableChecksum(Data.first(20))) InvalidMetafile();
  TPlaceableHeader placeable;
  // The box edges are signed 16-bit values: the bytes FF FF mean -1, not 65535.
  placeable.Left = static_cast<std::int16_t>(u16(6));
  placeable.Top = static_cast<std::int16_t>(u16(8));
  placeable.Right = static_cast<std::int16_t>(u16(10));
  placeable.Bottom = static_cast<std::int16_t>(u16(12));
  placeable.Inch = u16(14);
  TMetafileReferenceDevice screen = TMetafileReferenceDevice::Screen();
  auto records = ConvertWmfToEmf(Data.subspan(PLACEABLE_HEADER_SIZE), placeable, screen);
  if (!records) InvalidMetafile();
  // The converted records take the full round trip of serialising and parsing, as they have not
  // passed ParseEmf yet.
  TMetafileHandle picture = MakePicture(*records);
  if (!picture) InvalidMetafile();
  SetHandle(std::move(picture));
  FEnhanced = false;
}

void TMetafile::SaveToStream(std::vector<std::uint8_t>& Out) const {
  if (!FHandle) return;
  if (FEnhanced)
    WriteEMF(Out);
  else
    WriteWMF(Out);
}

void TMetafile::WriteEMF(std::vector<std::uint8_t>& Out) const {
  std::vector<std::uint8_t> bytes = SerializeEmf(FHandle->Records);
  // Output is appended to what the caller already has; an empty buffer takes over the bytes
  // without a copy.
  if (Out.empty()) Out = std::move(bytes);
  else Out.insert(Out.end(), bytes.begin(), bytes.end());
}

void TMetafile::WriteWMF(std::vector<std::uint8_t>& Out) const {
  std::vector<std::uint8_t> bits = ConvertEmfToWmf(FHandle->Records);
  // Thrown before Out is touched, so a failed conversion adds no partial picture.
  if (bits.empty()) throw EOutOfResources(Translate("Out of system resources"));
  // The bounding box is the frame in 1/96 inch (the frame is in 0.01 mm).
  std::uint8_t header[PLACEABLE_HEADER_SIZE] = {};
  auto put16 = [&](std::size_t At, std::uint16_t V) {
    header[At] = static_cast<std::uint8_t>(V);
    header[At + 1] = static_cast<std::uint8_t>(V >> 8);
  };
  auto box = [](std::int32_t V) {
    // A frame 21000 units wide (210 mm) becomes 21000 x 96 / 2540, rounded to 794. Larger results
    // are clamped to what the header's signed 16-bit field can hold.
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(MulDiv(V, 96, 2540), -32768, 32767)));
  };
  put16(0, static_cast<std::uint16_t>(PLACEABLE_KEY & 0xFFFF));
  put16(2, static_cast<std::uint16_t>(PLACEABLE_KEY >> 16));
  // Only right and bottom are written; left and top stay zero, so the box starts at the origin.
  put16(10, box(FFrameWidth));
  put16(12, box(FFrameHeight));
  put16(14, 96);
  // This has to be the last field written, because the sum covers the 20 bytes before it.
  put16(20, PlaceableChecksum(std::span<const std::uint8_t>(header, 20)));
  Out.insert(Out.end(), header, header + PLACEABLE_HEADER_SIZE);
  Out.insert(Out.end(), bits.begin(), bits.end());
}

void TMetafile::SaveToFile(const std::string& FileName) {
  // The extension decides the kind for this call only.
  bool enhanced = FEnhanced;
  // SaveToStream chooses the format from FEnhanced, so the field is switched for the call and put
  // back on both the normal and the throwing path.
  if (QFileInfo(QString::fromStdString(FileName)).suffix().toLower() == "wmf") FEnhanced = false;
  std::vector<std::uint8_t> bytes;
  try {
    SaveToStream(bytes);
  } catch (...) {
    FEnhanced = enhanced;
    throw;
  }
  FEnhanced = enhanced;
  // Written as every save is: a disk that fills is told as such, and no
  // half file replaces the old one.
  std::string error;
  const bool ok = SaveFileAtomically(
      FileName,
      [&bytes](QIODevice& File) {
        // A short write counts as a failure too, not only an error return.
        return File.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
      },
      error);
  if (!ok) throw EOutOfResources(Translate("Cannot write the file") + " " + FileName + ": " + error);
}

void TMetafile::ReadData(std::span<const std::uint8_t> Data) {
  ReleaseHandle();
  if (Data.size() < 4) InvalidMetafile();
  std::uint32_t size = Data[0] | (Data[1] << 8) | (Data[2] << 16) | (std::uint32_t(Data[3]) << 24);
  // A size of 4 or less covers no more than the size field itself. The object is then left without
  // a picture and nothing is thrown.
  if (size < 5) return;  // an empty picture
  // The size counts itself; the picture is what follows, never more than there is.
  if (size - 4 > Data.size() - 4) InvalidMetafile();
  std::span<const std::uint8_t> picture = Data.subspan(4, size - 4);
  if (IsEMF(picture))
    ReadEMF(picture);
  else
    ReadWMF(picture);
}

// Returns false only when Visit stopped the walk; having no picture counts as a completed one.
bool TMetafile::EnumerateRecords(const std::function<bool(const TEmfRecord&)>& Visit) const {
  if (!FHandle) return true;
  for (const TEmfRecord& r : FHandle->Records)
    if (!Visit(r)) return false;
  return true;
}

std::span<const TEmfRecord> TMetafile::Records() const {
  if (!FHandle) return {};
  // The span borrows from the shared picture, so it must not be used once the last handle to that
  // picture is gone.
  return FHandle->Records;
}

const TEmfHeader& TMetafile::Header() const { return FHandle ? FHandle->Header : EmptyHeader(); }
