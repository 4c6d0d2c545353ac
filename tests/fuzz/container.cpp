// The model-file container: read a file's bytes (magic, preview block,
// compressed payload), decompress, write the contents back in both
// compressed forms and the header record on its own, and read those again.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include "FuzzTarget.h"
#include "foundation/MavaFileContainer.h"

namespace {

std::string Contents(const TMavaFileBuffer& B) { return fuzz::Bytes(B); }

// The float is compared by its bits because a NaN read from the input is unequal to itself under
// ==, which would report a mismatch between identical records. By the same rule 0 and -0 count as
// different.
bool SameHeader(const TMavaFileBufferPreviewData& A, const TMavaFileBufferPreviewData& B) {
  return A.HasHeader == B.HasHeader && A.FileVersion == B.FileVersion &&
         std::memcmp(&A.AttainedIndex, &B.AttainedIndex, sizeof(float)) == 0 &&
         A.CriticalPointCount == B.CriticalPointCount && A.LoadCaseCount == B.LoadCaseCount &&
         A.TankCount == B.TankCount && A.DamageCount == B.DamageCount &&
         A.WindSilhouetteCount == B.WindSilhouetteCount && A.UserName == B.UserName;
}

}  // namespace

// The file road reads the same bytes from a file (in memory where the
// system offers it); it must agree with the stream road.
std::string FileName() {
  // Both statics are made on the first call and kept for the whole process, so each run overwrites
  // the same file instead of making a new folder. The folder is removed when the static is
  // destroyed at exit.
  static QTemporaryDir dir(QDir("/dev/shm").exists() ? QString("/dev/shm/orlavo-fuzz-XXXXXX") : QDir::tempPath() + "/orlavo-fuzz-XXXXXX");
  static const std::string name = dir.filePath("input").toStdString();
  return name;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMavaFileBuffer::MaxDecompressedSize = fuzz::kFuzzCeiling;
  // fromRawData does not copy: the array refers to the input bytes, which stay valid for the whole
  // run.
  QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
  QBuffer device(&raw);
  device.open(QIODevice::ReadOnly);
  TMavaFileBuffer read;
  read.ShowReadError = false;
  TMavaFileBufferPreviewData preview;
  // Loading and decompressing are joined into one result because the file road below reports both
  // steps with a single return value.
  const bool streamRead = read.LoadFromStreamEx(device, preview, false) && read.Decompress();

  {
    // The inner scope closes the file, which flushes what was written, before the file road opens
    // it by name. Truncate drops the rest of a longer input from an earlier run.
    QFile file(QString::fromStdString(FileName()));
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input file");
    file.write(raw);
  }
  TMavaFileBuffer fromFile;
  fromFile.ShowReadError = false;
  TMavaFileBufferPreviewData filePreview;
  const bool fileRead = fromFile.LoadFromFileWithProgress(FileName(), filePreview, nullptr);
  // This comes before the early return so that an input accepted by one road and refused by the
  // other is caught. Two refusals agree and end the run.
  FUZZ_CHECK(streamRead == fileRead, "stream and file roads disagree on whether the file reads");
  if (!streamRead) return 0;
  FUZZ_CHECK(!read.IsCompressed(), "decompressed contents still marked compressed");
  const std::string contents = Contents(read);
  FUZZ_CHECK(Contents(fromFile) == contents, "stream and file roads read different contents");
  FUZZ_CHECK(SameHeader(preview, filePreview), "stream and file roads read different header records");

  // The header record alone.
  if (preview.HasHeader) {
    std::vector<std::uint8_t> record;
    preview.SaveToStream(record);
    TMavaFileBufferPreviewData back;
    back.Init();
    std::size_t position = 0;
    FUZZ_CHECK(back.LoadFromStream(record.data(), record.size(), position), "header record unreadable");
    // Equal fields are not enough: the reader must also stop exactly at the end of the record,
    // since in a container the payload follows directly and a wrong position would shift it.
    FUZZ_CHECK(position == record.size(), "header record length");
    FUZZ_CHECK(SameHeader(preview, back), "header record fields");
  }

  // The contents in both compressed forms.
  for (std::uint8_t mode : {std::uint8_t(1), std::uint8_t(3)}) {
    // Compress replaces the buffer's contents, so each mode starts from a fresh buffer filled with
    // the plain bytes. Empty contents skip AddData but must still compress and come back empty.
    TMavaFileBuffer packed;
    if (!contents.empty()) packed.AddData(contents.data(), static_cast<std::int64_t>(contents.size()));
    FUZZ_CHECK(packed.Compress(mode), "compress failed");
    // The packed buffer holds the payload without a magic, so the one matching the mode is put in
    // front by hand: mode 1 goes with LZH, mode 3 with zlib. A wrong pairing would send the
    // payload to the other decompressor.
    QByteArray file(mode == 1 ? ContainerMagicLZH : ContainerMagicZlib);
    file.append(reinterpret_cast<const char*>(packed.GetBytes()), static_cast<qsizetype>(packed.Size()));
    TMavaFileBuffer again;
    FUZZ_CHECK(again.LoadFromBytes(reinterpret_cast<const std::uint8_t*>(file.constData()),
                                   static_cast<std::size_t>(file.size())),
               "written container unreadable");
    FUZZ_CHECK(again.Decompress(), "written container corrupt");
    FUZZ_CHECK(Contents(again) == contents, mode == 1 ? "LZH contents differ" : "zlib contents differ");
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  // The repeated words give the compressors something to shorten, and the control bytes keep the
  // payload from being pure text.
  const std::string payload = "model bytes \x01\x02\x03 model bytes model bytes";
  for (std::uint8_t mode : {std::uint8_t(1), std::uint8_t(3)}) {
    TMavaFileBuffer b;
    b.AddData(payload.data(), static_cast<std::int64_t>(payload.size()));
    b.Compress(mode);
    seeds.push_back(std::string(mode == 1 ? ContainerMagicLZH : ContainerMagicZlib) + fuzz::Bytes(b));
  }
  // Preview form with a header record and no image.
  TMavaFileBufferPreviewData preview;
  preview.Init();
  preview.HasHeader = true;
  preview.TankCount = 3;
  preview.FileVersion = 400;
  preview.UserName = "naval";
  std::vector<std::uint8_t> record;
  preview.SaveToStream(record);
  TMavaFileBuffer b;
  b.AddData(payload.data(), static_cast<std::int64_t>(payload.size()));
  b.Compress(3);
  std::string withPreview = ContainerMagicZlibPreview;
  // The length field holds the record's size negated, so a record of 40 bytes is stored as -40.
  // The four bytes are copied in the machine's own byte order, between the magic and the record.
  const std::int32_t length = -static_cast<std::int32_t>(record.size());
  withPreview.append(reinterpret_cast<const char*>(&length), 4);
  withPreview.append(record.begin(), record.end());
  seeds.push_back(withPreview + fuzz::Bytes(b));
  seeds.push_back(payload);  // plain
  return seeds;
}
