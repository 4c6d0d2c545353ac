// Background-image sets: read the input as a set file's contents (plain or
// compressed container), write what was read, read that again and write
// once more; the two writes agree byte for byte.
#include <QBuffer>
#include <QImage>

#include "FuzzTarget.h"
#include "foundation/MavaFileContainer.h"
#include "model/MavaBackgroundImageSet.h"
#include "model/MavaReferenceImage.h"

namespace {

// The saver takes raw pointers, so this builds a list that only borrows the images. Ownership
// stays with the caller's vector, which has to outlive the call. An empty vector gives an empty
// list, which is still written as a set.
std::string WriteSet(const std::vector<std::unique_ptr<TMavaReferenceImage>>& Images) {
  std::vector<TMavaReferenceImage*> List;
  for (const auto& I : Images) List.push_back(I.get());
  TMavaFileBuffer B;
  SaveBackgroundImageSet(B, List);
  return fuzz::Bytes(B);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // The ceiling is shared by all buffers, so it is set before any input is decompressed. At 1 <<
  // 20 it stands at 1048576 bytes.
  TMavaFileBuffer::MaxDecompressedSize = fuzz::kFuzzCeiling;
  TMavaFileBuffer Input;
  Input.ShowReadError = false;
  if (!Input.LoadFromBytes(Data, Size)) return 0;
  if (Input.IsCompressed() && !Input.Decompress()) return 0;
  Input.Rewind();
  std::vector<std::unique_ptr<TMavaReferenceImage>> Read;
  std::uint16_t Version = 0;
  if (LoadBackgroundImageSet(Input, nullptr, Read, Version) != TBackgroundImageSetResult::Read) {
    // A refused input is a normal end of the run, but only if the reader leaves no images behind
    // in the output vector.
    FUZZ_CHECK(Read.empty(), "a refused set keeps images");
    return 0;
  }
  const std::string First = WriteSet(Read);
  TMavaFileBuffer Again;
  Again.ShowReadError = false;
  Again.AddData(First.data(), static_cast<std::int64_t>(First.size()));
  Again.Rewind();
  std::vector<std::unique_ptr<TMavaReferenceImage>> Second;
  FUZZ_CHECK(LoadBackgroundImageSet(Again, nullptr, Second, Version) == TBackgroundImageSetResult::Read,
             "written set unreadable");
  FUZZ_CHECK(Second.size() == Read.size(), "image count differs");
  // The comparison is with the first write and not with the input, since the input may have been
  // compressed while WriteSet gives uncompressed bytes.
  FUZZ_CHECK(WriteSet(Second) == First, "second write differs");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> Seeds;
  std::vector<std::unique_ptr<TMavaReferenceImage>> Images;
  for (int k = 0; k < 2; ++k) {
    QImage Picture(5, 3, QImage::Format_ARGB32);
    Picture.fill(qRgba(40 * k, 90, 200, 255));
    // One fully transparent pixel makes the PNG seed carry alpha, which the JPG picture cannot
    // hold.
    if (k == 1) Picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
    QByteArray Data;
    QBuffer Out(&Data);
    Out.open(QIODevice::WriteOnly);
    Picture.save(&Out, k == 0 ? "JPG" : "PNG");
    auto I = std::make_unique<TMavaReferenceImage>(nullptr);
    I->Name = k == 0 ? "Profile" : "Plan";
    I->View = k == 0 ? FvProfile : FvPlan;
    I->SetPictureBytes(k == 0 ? 0 : 3, std::vector<std::uint8_t>(Data.begin(), Data.end()));
    I->ScaleX = 0.02;
    I->ScaleY = 0.03;
    Images.push_back(std::move(I));
  }
  const std::string Plain = WriteSet(Images);
  Seeds.push_back(Plain);
  TMavaFileBuffer B;
  B.AddData(Plain.data(), static_cast<std::int64_t>(Plain.size()));
  if (B.Compress(BackgroundImageSetCompression)) {
    const TMavaFileBufferPreviewData None;
    Seeds.push_back(B.GetHeader(None) + fuzz::Bytes(B));
  }
  Seeds.push_back(WriteSet({}));
  // The explicit length is needed because the first byte is zero: built from the bare literal, the
  // string would be empty.
  Seeds.push_back(std::string("\x00\x80\x01\xff\xff\xff\x7f", 7));
  return Seeds;
}
