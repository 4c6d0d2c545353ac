/*
 * Moves a list of splines to and from a file buffer. ReadMarkerFile loads the file, decompresses
 * and rewinds it, then hands it to LoadMarkerFile, which reads what SaveMarkerFile writes. The
 * version comes first because it settles the float width of the records behind it.
 */
#include "model/MavaMarkerFile.h"

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaSpline.h"

namespace {

// The least a spline record takes: its curvature flag and scale and its
// point count (in single precision).
constexpr std::int64_t SmallestSplineRecord = 1 + 4 + 4;

}  // namespace

std::uint8_t MarkerFileCompression(std::uint16_t Version) { return Version < ZlibFromVersion ? 1 : 3; }

void SaveMarkerFile(TMavaFileBuffer& Buffer, std::uint16_t Version, const std::vector<TMavaSpline*>& Curves) {
  Buffer.SinglePrecision = Version < SinglePrecisionBelowVersion;
  Buffer.SetVersion(Version);
  Buffer.AddInteger(static_cast<std::int32_t>(Curves.size()));
  for (TMavaSpline* curve : Curves) curve->SaveBinary(Buffer);
}

bool LoadMarkerFile(TMavaFileBuffer& Buffer, std::vector<std::unique_ptr<TMavaSpline>>& Curves,
                    std::uint16_t& Version) {
  Curves.clear();
  Version = 0;
  Buffer.LoadVersion(Version);
  if (Buffer.ReadError || Version > CurrentVersion) return false;
  Buffer.Version = Version;
  Buffer.SinglePrecision = Version < SinglePrecisionBelowVersion;
  std::int32_t count = 0;
  Buffer.LoadInteger(count);
  // A record takes at least 9 bytes, so 100 curves need 900 bytes left; the test precedes the
  // reservation.
  if (!Buffer.CheckCount(count, SmallestSplineRecord)) return false;
  Curves.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count && !Buffer.ReadError; ++i) {
    auto curve = TMavaSpline::Create();
    curve->LoadBinary(Buffer);
    Curves.push_back(std::move(curve));
  }
  // Curves read before an error are discarded, so a false result comes with an empty list.
  if (!Buffer.ReadError) return true;
  Curves.clear();
  return false;
}

bool ReadMarkerFile(const std::string& FileName, std::vector<std::unique_ptr<TMavaSpline>>& Curves, bool& Told) {
  Curves.clear();
  Told = false;
  TMavaFileBuffer buffer;
  buffer.ShowReadError = false;
  TMavaFileBufferPreviewData preview;
  if (!buffer.LoadFromFile(FileName, preview, false)) return false;
  // This is the one failure that sets Told; for the others the caller does the reporting.
  if (buffer.IsCompressed() && !buffer.Decompress()) {
    Told = true;
    return false;
  }
  buffer.Rewind();
  std::uint16_t version = 0;
  return LoadMarkerFile(buffer, Curves, version);
}
