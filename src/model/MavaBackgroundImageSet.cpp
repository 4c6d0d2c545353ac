/*
 * Writes a set of reference images as version, count and image records, and reads it back from a
 * buffer or a file. ReadBackgroundImageSet opens and unpacks the file, then hands the buffer to
 * LoadBackgroundImageSet, which gathers the images in a list of its own and passes them on only
 * when the whole set was read.
 */
#include "model/MavaBackgroundImageSet.h"

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"

namespace {

// The least an image record takes: its view, visible flag and reserved
// value.
constexpr std::int64_t SmallestImageRecord = 4 + 1 + 4;

}  // namespace

void SaveBackgroundImageSet(TMavaFileBuffer& Buffer, const std::vector<TMavaReferenceImage*>& Images) {
  const std::uint16_t Version = TTavren::CurrentFileVersion;
  // The reader derives the precision from the stored version by the same test, so the two must
  // stay alike.
  Buffer.SinglePrecision = Version < SinglePrecisionBelowVersion;
  Buffer.SetVersion(Version);
  Buffer.AddInteger(static_cast<std::int32_t>(Images.size()));
  for (TMavaReferenceImage* Image : Images) Image->SaveToStream(Buffer);
}

TBackgroundImageSetResult LoadBackgroundImageSet(TMavaFileBuffer& Buffer, TTavren* Model,
                                                 std::vector<std::unique_ptr<TMavaReferenceImage>>& Images,
                                                 std::uint16_t& Version) {
  // Any result other than Read leaves the caller's list empty.
  Images.clear();
  Version = 0;
  Buffer.LoadVersion(Version);
  if (Buffer.ReadError || Version == 0) return TBackgroundImageSetResult::Damaged;
  if (Version > TTavren::CurrentFileVersion) return TBackgroundImageSetResult::Newer;
  Buffer.Version = Version;
  Buffer.SinglePrecision = Version < SinglePrecisionBelowVersion;
  std::int32_t Count = 0;
  Buffer.LoadInteger(Count);
  // Each image takes at least 9 bytes, so a count of 100 needs 900. Checked before the count is
  // used to reserve memory.
  if (Buffer.ReadError || !Buffer.CheckCount(Count, SmallestImageRecord)) return TBackgroundImageSetResult::Damaged;
  std::vector<std::unique_ptr<TMavaReferenceImage>> Read;
  Read.reserve(static_cast<std::size_t>(Count));
  for (std::int32_t i = 0; i < Count && !Buffer.ReadError; ++i) {
    auto Image = std::make_unique<TMavaReferenceImage>(Model);
    Image->LoadFromStream(Buffer);
    // An image without a picture is dropped, so the list can be shorter than Count.
    if (!Buffer.ReadError && Image->HasPicture()) Read.push_back(std::move(Image));
  }
  if (Buffer.ReadError) return TBackgroundImageSetResult::Damaged;
  Images = std::move(Read);
  return TBackgroundImageSetResult::Read;
}

TBackgroundImageSetResult ReadBackgroundImageSet(const std::string& FileName, TTavren* Model,
                                                 std::vector<std::unique_ptr<TMavaReferenceImage>>& Images,
                                                 bool& Told) {
  Images.clear();
  Told = false;
  TMavaFileBuffer Buffer;
  Buffer.ShowReadError = false;
  TMavaFileBufferPreviewData Preview;
  if (!Buffer.LoadFromFile(FileName, Preview, false)) return TBackgroundImageSetResult::Damaged;
  if (Buffer.IsCompressed() && !Buffer.Decompress()) {
    // Told becomes true only when unpacking fails; the other failures leave it false.
    Told = true;
    return TBackgroundImageSetResult::Damaged;
  }
  Buffer.Rewind();
  std::uint16_t Version = 0;
  return LoadBackgroundImageSet(Buffer, Model, Images, Version);
}
