// The reference-image record: read it at a version taken from the input,
// write what was read, read that again. From Fv1300 (where the calibration
// point is stored as it is) the two writes agree byte for byte; before, the
// origin is recomputed from the mapping, so every other field and the
// picture bytes must agree.
#include <QBuffer>
#include <QImage>
#include <cstring>

#include "FuzzTarget.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaReferenceImage.h"

namespace {

// A seed's first byte is a position in this list, so adding an entry anywhere but at the end
// changes what the later positions stand for.
const std::vector<std::uint16_t> Versions = {Fv250,  Fv410,  Fv411,  Fv418,  Fv428,  Fv429,  Fv500,  Fv700,
                                             Fv709,  Fv719,  Fv811,  Fv938,  Fv1031, Fv1300, Fv1321, Fv1350,
                                             Fv1421};

void Setup(TMavaFileBuffer& B, std::uint16_t V) {
  B.Version = V;
  B.SinglePrecision = V < SinglePrecisionBelowVersion;
  B.ShowReadError = false;
}

std::string Write(TMavaReferenceImage& I, std::uint16_t V) {
  TMavaFileBuffer B;
  Setup(B, V);
  I.SaveToStream(B);
  return fuzz::Bytes(B);
}

bool Read(const std::string& Bytes, std::uint16_t V, TMavaReferenceImage& I) {
  TMavaFileBuffer B;
  Setup(B, V);
  fuzz::Fill(B, reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
  // Set again after filling, so the read runs at V and its precision whatever Fill leaves in those
  // fields.
  Setup(B, V);
  I.LoadFromStream(B);
  return !B.ReadError;
}

// Compares what must survive a round trip before Fv1300. The origin and the two scales are left
// out, so a difference in the mapping passes unnoticed here.
bool SameSettings(const TMavaReferenceImage& A, const TMavaReferenceImage& B) {
  return A.Name == B.Name && A.View == B.View && A.Flags == B.Flags && A.Alpha == B.Alpha &&
         A.Transparent == B.Transparent && A.TransparentColor == B.TransparentColor &&
         A.OverrideColor == B.OverrideColor && A.Tolerance == B.Tolerance && A.EqualScale == B.EqualScale &&
         A.ImageFormat == B.ImageFormat && A.PictureBytes == B.PictureBytes && A.KeepInBack == B.KeepInBack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::uint16_t V = fuzz::PickVersion(Data[0], Versions);
  TMavaReferenceImage First(nullptr);
  if (!Read(std::string(reinterpret_cast<const char*>(Data + 1), Size - 1), V, First)) return 0;
  const std::string W1 = Write(First, V);
  TMavaReferenceImage Second(nullptr);
  FUZZ_CHECK(Read(W1, V, Second), "written record unreadable");
  const std::string W2 = Write(Second, V);
  if (V >= Fv1300) {
    FUZZ_CHECK(W1 == W2, "record differs after writing");
  } else {
    // The bytes may differ at these versions, so fields are compared instead. Second and Third
    // both come from records written here; First came from raw input and is not held against
    // either.
    TMavaReferenceImage Third(nullptr);
    FUZZ_CHECK(Read(W2, V, Third), "second written record unreadable");
    FUZZ_CHECK(SameSettings(Second, Third), "record differs after writing");
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> Seeds;
  QImage Picture(6, 4, QImage::Format_ARGB32);
  Picture.fill(qRgba(200, 30, 30, 255));
  // One fully transparent pixel: PNG keeps its alpha, while JPEG has no alpha to store, so the two
  // formats give different pictures.
  Picture.setPixel(1, 1, qRgba(0, 0, 0, 0));
  for (std::size_t i = 0; i < Versions.size(); ++i) {
    for (const char* Format : {"PNG", "JPG"}) {
      QByteArray Data;
      QBuffer Out(&Data);
      Out.open(QIODevice::WriteOnly);
      Picture.save(&Out, Format);
      TMavaReferenceImage I(nullptr);
      I.Name = "Seed";
      I.View = FvProfile;
      // The kind must match the encoded bytes: 3 goes with PNG and 0 with JPEG, told apart by the
      // first letter of the format.
      I.SetPictureBytes(Format[0] == 'P' ? 3 : 0, std::vector<std::uint8_t>(Data.begin(), Data.end()));
      I.Origin = {2, 3, 1.5, -0.5};
      I.ScaleX = 0.01;
      I.ScaleY = 0.02;
      I.Flags = 0x00A9;
      // The first byte is the index i, not the version number; with 17 versions and two formats
      // this makes 34 seeds.
      Seeds.push_back(std::string(1, (char)i) + Write(I, Versions[i]));
    }
  }
  return Seeds;
}
