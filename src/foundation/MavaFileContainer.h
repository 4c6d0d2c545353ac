#pragma once
// The container through which a file buffer becomes a file, a stream or
// clipboard data. All integers little-endian.
//
//   "/?&#/"  zlib with preview: signed 32-bit L, a preview block of |L| bytes
//            (L < 0: it begins with a header record), then the zlib stream
//   "/?&@/"  zlib: the zlib stream of the payload to the end
//   "/#$&/"  LZH: the LZH stream (MavaLZH.h) to the end
//   none     plain: the payload itself from byte 0 (also any file shorter
//            than five bytes or with other first bytes)
//
// A preview block is the optional header record followed by the thumbnail as
// JPEG data. The header record: N (number of 4-byte words that follow), then
// the counts of critical points, tanks, wind silhouettes and loading
// conditions, the file version (widened to 32 bits), the probabilistic damage
// count, the attained index (binary32), the byte count U of the user name, the
// name in Windows-1252 and zero bytes up to a multiple of 4 counted from
// offset 4. A field that does not fit in the N words reads as zero.
//
// The zlib level is not recorded: after loading, CompressionMode is 1 for LZH
// data and 3 for zlib data of any level.
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"

constexpr char ContainerMagicZlibPreview[] = "/?&#/";
constexpr char ContainerMagicZlib[] = "/?&@/";
constexpr char ContainerMagicLZH[] = "/#$&/";

// The preview of a model file in memory. Lives in the caller: Init before
// use, filled by a loader or by the model, passed to the savers (which do not
// change it). HasHeader is only set together with an image.
struct TMavaFileBufferPreviewData {
  QImage Image;                  // the thumbnail; null when there is none
  std::int32_t ReadCursor = 0;   // position in the header words while they are parsed
  bool HasHeader = false;        // the fields below are valid
  std::uint16_t FileVersion = 0;
  float AttainedIndex = 0.0f;
  std::int32_t CriticalPointCount = 0;
  std::int32_t LoadCaseCount = 0;
  std::int32_t TankCount = 0;
  std::int32_t DamageCount = 0;
  std::int32_t WindSilhouetteCount = 0;
  std::string UserName;

  void Init() { Clear(); }
  // No image, all numbers 0, no user name, ResetHeader.
  void Clear();
  // Cursor 0 and HasHeader false; the image stays.
  void ResetHeader() {
    ReadCursor = 0;
    HasHeader = false;
  }
  // Replaces the image by Picture converted to a JPEG-ready RGB image; none
  // when Picture is null or nullptr.
  void SetImage(const QImage* Picture);
  // Reads a header record at Data[Position]: N, then 4·N bytes, the fields
  // taken from those. HasHeader := N > 0; with N <= 0 nothing further is read.
  // Position ends behind the record. False when the record runs past Size.
  bool LoadFromStream(const std::uint8_t* Data, std::size_t Size, std::size_t& Position);
  // Appends the header record when HasHeader is set; nothing otherwise.
  void SaveToStream(std::vector<std::uint8_t>& Stream) const;
};

// The MIME type under which a buffer image travels on the clipboard for a
// registered format name such as "CF_CRITICALPOINT".
std::string ClipboardMimeType(const std::string& Format);
