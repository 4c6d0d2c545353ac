#pragma once
// The background-image set (".ovg"): a model's reference images with their
// settings, so that another model can take them. Content of the buffer: the
// version it was written at in the buffer's version form (always the
// program's current one when written), a 32-bit count of images, then each
// image's record at that version (single precision below version 147). The
// file is the buffer compressed with zlib at the default level, without a
// preview.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMavaFileBuffer;
class TMavaReferenceImage;
class TTavren;

// Appends the content for Images at the current version (which also sets
// the buffer's version and precision).
void SaveBackgroundImageSet(TMavaFileBuffer& Buffer, const std::vector<TMavaReferenceImage*>& Images);

enum class TBackgroundImageSetResult : std::uint8_t { Read, Damaged, Newer };

// Reads the content from the buffer's position (plain bytes; the caller
// decompresses) into new images owned by Model (not yet in its list).
// Images holds nothing unless the result is Read: a version newer than the
// program's, a count that the bytes left cannot hold, or a record that runs
// past the end gives nothing at all. Images without a picture are dropped,
// as the model file's reader drops them.
TBackgroundImageSetResult LoadBackgroundImageSet(TMavaFileBuffer& Buffer, TTavren* Model,
                                                 std::vector<std::unique_ptr<TMavaReferenceImage>>& Images,
                                                 std::uint16_t& Version);
// Reads a set file from disk (compressed or plain); Told is true when the
// container has already reported the damage.
TBackgroundImageSetResult ReadBackgroundImageSet(const std::string& FileName, TTavren* Model,
                                                 std::vector<std::unique_ptr<TMavaReferenceImage>>& Images,
                                                 bool& Told);
// Compression mode of the set's container (zlib, default level).
constexpr std::uint8_t BackgroundImageSetCompression = 3;
