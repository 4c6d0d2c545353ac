// The metafile graphic: headers, sizes, saving and loading, refusals.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <cerrno>
#include <cstring>

#include "test_metafile_support.h"
#include "drawing/MavaMetafile.h"
#include "drawing/MavaMetafileRecords.h"
#include "support/FileSizeLimit.h"

namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& B, std::size_t At) {
  return B[At] | (B[At + 1] << 8) | (B[At + 2] << 16) | (std::uint32_t(B[At + 3]) << 24);
}
std::uint16_t U16(const std::vector<std::uint8_t>& B, std::size_t At) {
  return static_cast<std::uint16_t>(B[At] | (B[At + 1] << 8));
}
void Put32(std::vector<std::uint8_t>& B, std::size_t At, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = static_cast<std::uint8_t>(V >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& B, std::size_t At, std::uint16_t V) {
  B[At] = static_cast<std::uint8_t>(V);
  B[At + 1] = static_cast<std::uint8_t>(V >> 8);
}

std::vector<std::uint8_t> SampleBytes(bool Enhanced) {
  std::unique_ptr<TMetafile> m = RecordSample();
  m->SetEnhanced(Enhanced);
  std::vector<std::uint8_t> bytes;
  m->SaveToStream(bytes);
  return bytes;
}

TEST(Metafile, SavedEmfHasAConsistentHeader) {
  std::vector<std::uint8_t> b = SampleBytes(true);
  ASSERT_GE(b.size(), 108u);
  EXPECT_EQ(U32(b, 0), 1u);            // EMR_HEADER
  EXPECT_EQ(U32(b, 40), 0x464D4520u);  // " EMF"
  EXPECT_EQ(U32(b, 48), b.size());     // nBytes: the whole file
  // Walk the records independently of the reader: sizes chain to the end,
  // the count matches nRecords and the last record is EMR_EOF.
  std::size_t pos = 0, count = 0;
  std::uint32_t lastType = 0;
  while (pos + 8 <= b.size()) {
    std::uint32_t size = U32(b, pos + 4);
    ASSERT_GE(size, 8u);
    ASSERT_EQ(size % 4, 0u);
    lastType = U32(b, pos);
    pos += size;
    ++count;
  }
  EXPECT_EQ(pos, b.size());
  EXPECT_EQ(U32(b, 52), count);
  EXPECT_EQ(lastType, 14u);
  // Frame in 0.01 mm: 320 x 240 pixels at 96 per inch are 84.67 x 63.5 mm.
  EXPECT_EQ(static_cast<std::int32_t>(U32(b, 24)), 0);
  EXPECT_EQ(static_cast<std::int32_t>(U32(b, 28)), 0);
  EXPECT_NEAR(static_cast<std::int32_t>(U32(b, 32)), 8467, 1);
  EXPECT_NEAR(static_cast<std::int32_t>(U32(b, 36)), 6350, 1);
  // The object handles used stay below nHandles.
  EXPECT_GE(U16(b, 56), 7u);
}

TEST(Metafile, EmfRoundTripKeepsFrameRecordsAndDescription) {
  TMetafile m;
  m.SetWidth(200);
  m.SetHeight(100);
  {
    TMetafileCanvas canvas(m, nullptr, "Orlavo", "Lines plan");
    QPainter p(&canvas);
    p.drawLine(0, 0, 199, 99);
  }
  EXPECT_EQ(m.Creator(), "Orlavo");
  EXPECT_EQ(m.Description(), "Lines plan");
  EXPECT_EQ(m.Width(), 200);
  EXPECT_EQ(m.Height(), 100);
  std::vector<std::uint8_t> bytes;
  m.SaveToStream(bytes);
  TMetafile back;
  back.LoadFromStream(bytes);
  EXPECT_EQ(back.FrameWidth(), m.FrameWidth());
  EXPECT_EQ(back.FrameHeight(), m.FrameHeight());
  EXPECT_EQ(back.Creator(), "Orlavo");
  EXPECT_EQ(back.Description(), "Lines plan");
  ASSERT_EQ(back.Records().size(), m.Records().size());
  for (std::size_t i = 0; i < m.Records().size(); ++i) EXPECT_EQ(back.Records()[i], m.Records()[i]) << i;
}

// Every damaged input gives "Invalid Metafile", leaves the graphic empty
// (also when it held a picture before) and allocates nothing beyond its size.
TEST(Metafile, DamagedDataIsRefused) {
  const std::vector<std::uint8_t> emf = SampleBytes(true);
  const std::vector<std::uint8_t> wmf = SampleBytes(false);
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Data;
  };
  std::vector<TCase> cases;
  auto add = [&](const char* Name, std::vector<std::uint8_t> Data) { cases.push_back({Name, std::move(Data)}); };
  add("empty", {});
  add("three bytes", {1, 0, 0});
  {
    auto d = emf;
    d[40] ^= 0xFF;
    add("wrong signature", d);
  }
  {
    auto d = emf;
    Put32(d, 48, 60);
    add("size below the header", d);
  }
  {
    auto d = emf;
    Put32(d, 48, static_cast<std::uint32_t>(d.size() + 4));
    add("size beyond the data", d);
  }
  {
    auto d = emf;
    Put32(d, 48, 0xFFFFFFF0u);
    add("size of 4 GB", d);
  }
  {
    auto d = emf;
    std::size_t second = U32(d, 4);
    Put32(d, second + 4, 0x7FFFFFF0u);
    add("record length beyond the data", d);
  }
  {
    auto d = emf;
    std::size_t second = U32(d, 4);
    Put32(d, second + 4, 6);
    add("record length below 8", d);
  }
  {
    auto d = emf;
    std::size_t second = U32(d, 4);
    Put32(d, second + 4, U32(d, second + 4) + 2);
    add("record length not a multiple of 4", d);
  }
  {
    auto d = emf;
    d.resize(d.size() - 12);
    add("truncated EMF", d);
  }
  {
    std::vector<std::uint8_t> d(emf.begin(), emf.begin() + 108);
    Put32(d, 48, 108);
    add("header and nothing more", d);
  }
  {
    auto d = emf;
    d.resize(d.size() - 20);
    Put32(d, 48, static_cast<std::uint32_t>(d.size()));
    add("no end-of-file record", d);
  }
  {
    std::vector<std::uint8_t> d(wmf.begin() + 22, wmf.end());
    add("Windows metafile without the placeable header", d);
  }
  {
    auto d = wmf;
    d[0] ^= 1;
    Put16(d, 20, TMetafile::PlaceableChecksum(d));
    add("wrong placeable key", d);
  }
  {
    auto d = wmf;
    Put16(d, 20, static_cast<std::uint16_t>(U16(d, 20) ^ 0x0101));
    add("wrong placeable checksum", d);
  }
  {
    auto d = wmf;
    d.resize(d.size() - 7);
    add("truncated WMF", d);
  }
  {
    auto d = wmf;
    Put32(d, 22 + 18, 0x7FFFFFFFu);  // the first record's size in words
    add("WMF record beyond the data", d);
  }
  {
    std::vector<std::uint8_t> d(wmf.begin(), wmf.begin() + 22);
    add("placeable header only", d);
  }

  for (const TCase& c : cases) {
    std::unique_ptr<TMetafile> m = RecordSample();
    ASSERT_FALSE(m->Empty());
    try {
      m->LoadFromStream(c.Data);
      ADD_FAILURE() << c.Name << ": accepted";
    } catch (const EInvalidImage& e) {
      EXPECT_STREQ(e.what(), "Invalid Metafile") << c.Name;
    }
    EXPECT_TRUE(m->Empty()) << c.Name;
  }
}

TEST(Metafile, SavingToWmfInCapitalsWritesAPlaceableHeader) {
  std::unique_ptr<TMetafile> m = RecordSample();
  ASSERT_TRUE(m->Enhanced());
  std::string folder = TestFolder("wmf_caps");
  std::string name = folder + "/Plan.WMF";
  m->SaveToFile(name);
  EXPECT_TRUE(m->Enhanced());  // the extension decides for this call only
  std::vector<std::uint8_t> b = ReadFileBytes(name);
  ASSERT_GE(b.size(), 40u);
  EXPECT_EQ(U32(b, 0), 0x9AC6CDD7u);
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= U16(b, i);
  EXPECT_EQ(U16(b, 20), sum);
  // The box is the picture in 1/96 inch: 320 x 240 pixels of a 96-dpi screen.
  EXPECT_EQ(static_cast<std::int16_t>(U16(b, 6)), 0);
  EXPECT_EQ(static_cast<std::int16_t>(U16(b, 8)), 0);
  EXPECT_EQ(static_cast<std::int16_t>(U16(b, 10)), 320);
  EXPECT_EQ(static_cast<std::int16_t>(U16(b, 12)), 240);
  EXPECT_EQ(U16(b, 14), 96);
  // Standard WMF header after it: memory metafile, 9 words, version 3, size in words.
  EXPECT_EQ(U16(b, 22), 1);
  EXPECT_EQ(U16(b, 24), 9);
  EXPECT_EQ(U16(b, 26), 0x0300);
  EXPECT_EQ(U32(b, 28) * 2, b.size() - 22);

  m->SaveToFile(folder + "/Plan.emf");
  EXPECT_EQ(U32(ReadFileBytes(folder + "/Plan.emf"), 40), 0x464D4520u);

  TMetafile loaded;
  loaded.LoadFromFile(name);
  EXPECT_FALSE(loaded.Enhanced());
  EXPECT_NEAR(loaded.Width(), 320, 1);
  EXPECT_NEAR(loaded.Height(), 240, 1);
  QDir(QString::fromStdString(folder)).removeRecursively();
}

TEST(Metafile, FailedSaveIsReportedAndKeepsNoPartialFile) {
  std::unique_ptr<TMetafile> m = RecordSample();
  std::string folder = TestFolder("save_fail");
  std::string name = folder + "/missing/plan.emf";
  EXPECT_THROW(m->SaveToFile(name), EOutOfResources);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(name)));
  // An existing file is replaced whole.
  std::string target = folder + "/plan.emf";
  {
    QFile f(QString::fromStdString(target));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old contents");
  }
  // A disk that fills during the save: the reason is told and the old file
  // stays (before, a short write was committed as the whole picture).
  {
    TFileSizeLimit limit(64);
    ASSERT_TRUE(limit.Held);
    try {
      m->SaveToFile(target);
      ADD_FAILURE() << "a save that filled the disk reported success";
    } catch (const EOutOfResources& e) {
      EXPECT_NE(std::string(e.what()).find(std::strerror(EFBIG)), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadFileBytes(target), std::vector<std::uint8_t>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
  m->SaveToFile(target);
  std::vector<std::uint8_t> saved = ReadFileBytes(target);
  std::vector<std::uint8_t> expected;
  m->SaveToStream(expected);
  EXPECT_EQ(saved, expected);
  QDir(QString::fromStdString(folder)).removeRecursively();
}

TEST(Metafile, AssignCopiesOrEmpties) {
  std::unique_ptr<TMetafile> source = RecordSample();
  source->SetEnhanced(false);
  TMetafile copy;
  copy.Assign(source.get());
  EXPECT_EQ(copy.FrameWidth(), source->FrameWidth());
  EXPECT_EQ(copy.FrameHeight(), source->FrameHeight());
  EXPECT_FALSE(copy.Enhanced());
  EXPECT_EQ(DifferingShare(RenderMetafile(copy), RenderMetafile(*source), 0), 0.0);
  // Replacing the source's picture leaves the copy's alone.
  {
    TMetafileCanvas canvas(*source);
  }
  EXPECT_EQ(DifferingShare(RenderMetafile(copy), RenderDirect()) < 0.01, true);

  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}

TEST(Metafile, CanvasFrameDefaultsToTheReferenceDevice) {
  {
    TMetafile m;
    { TMetafileCanvas canvas(m); }
    // The default reference device: the 1920 x 1080 screen at 96 per inch.
    EXPECT_EQ(m.FrameWidth(), 50800);
    EXPECT_EQ(m.FrameHeight(), 28575);
    EXPECT_EQ(m.Width(), 1920);
  }
  {
    // An A4 printer page at 600 dpi: 4960 x 7016 dots of 1/600 inch.
    TMetafileReferenceDevice a4 = TMetafileReferenceDevice::FromResolution(4960, 7016, 600, 600);
    TMetafile m;
    { TMetafileCanvas canvas(m, &a4); }
    EXPECT_NEAR(m.FrameWidth(), 4960 * 2540 / 600.0, 0.5);
    EXPECT_NEAR(m.FrameHeight(), 7016 * 2540 / 600.0, 0.5);
    EXPECT_EQ(m.Width(), 4960);
    EXPECT_EQ(m.Height(), 7016);
  }
  {
    // A pixel size set before recording gives the frame of that size.
    TMetafile m;
    m.SetWidth(96);
    m.SetHeight(48);
    { TMetafileCanvas canvas(m); }
    EXPECT_EQ(m.FrameWidth(), 2540);  // one inch
    EXPECT_EQ(m.FrameHeight(), 1270);
  }
}

TEST(Metafile, SizesAndFlags) {
  TMetafile m;
  EXPECT_TRUE(m.Empty());
  EXPECT_EQ(m.Width(), 0);
  m.SetTransparent(true);
  EXPECT_FALSE(m.Transparent());
  m.SetWidth(300);
  EXPECT_EQ(m.Width(), 300);
  m.SetFrameWidth(5000);  // the frame replaces the pixel size
  EXPECT_EQ(m.PixelWidth(), 0);

  std::unique_ptr<TMetafile> s = RecordSample();
  s->SetWidth(640);  // with a picture: the frame follows, the picture is kept
  EXPECT_EQ(s->Width(), 640);
  EXPECT_NEAR(s->FrameWidth(), 16933, 1);
  s->ReleaseHandle();
  EXPECT_TRUE(s->Empty());
  auto broken = std::make_shared<TEmfPicture>();
  broken->Records.push_back(TEmfRecord{EMR_HEADER, std::vector<std::uint8_t>(20)});
  EXPECT_THROW(s->SetHandle(broken), EInvalidImage);
  EXPECT_EQ(MulDiv(5, 3, 2), 8);  // halves round away from zero
  EXPECT_EQ(MulDiv(-5, 3, 2), -8);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(Metafile, FormDataSizeCountsItselfAndIsBounded) {
  std::vector<std::uint8_t> emf = SampleBytes(true);
  std::vector<std::uint8_t> data(4);
  Put32(data, 0, static_cast<std::uint32_t>(emf.size() + 4));
  data.insert(data.end(), emf.begin(), emf.end());
  TMetafile m;
  m.ReadData(data);
  EXPECT_FALSE(m.Empty());

  std::vector<std::uint8_t> small{4, 0, 0, 0};
  m.ReadData(small);
  EXPECT_TRUE(m.Empty());

  Put32(data, 0, static_cast<std::uint32_t>(emf.size() + 400));
  EXPECT_THROW(m.ReadData(data), EInvalidImage);
}

// A consumer such as the PDF conversion walks the records in order and
// decodes the fields it needs.
TEST(Metafile, EnumerationGivesTypedRecordsInOrder) {
  TMetafile m;
  m.SetWidth(200);
  m.SetHeight(100);
  {
    TMetafileCanvas canvas(m);
    QPainter p(&canvas);
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(10, 20, 60, 30);
    canvas.MoveTo(5, 7);
    const std::uint8_t outline[] = {0, 1, 'R', 'e', 's', 'u', 'l', 't', 's'};
    canvas.AddComment(outline);
    QFont f("Liberation Sans");
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QPointF(30, 80), "GM");
  }
  std::vector<std::uint32_t> types;
  TEmfRectL box{};
  TEmfCreatePen pen{};
  TEmfText text;
  TEmfPointL moved{};
  std::vector<std::uint8_t> comment;
  EXPECT_TRUE(m.EnumerateRecords([&](const TEmfRecord& R) {
    types.push_back(R.Type);
    if (R.Type == EMR_RECTANGLE) {
      EXPECT_TRUE(DecodeRect(R, box));
    }
    if (R.Type == EMR_CREATEPEN) {
      EXPECT_TRUE(DecodeCreatePen(R, pen));
    }
    if (R.Type == EMR_EXTTEXTOUTW) {
      EXPECT_TRUE(DecodeText(R, text));
    }
    if (R.Type == EMR_MOVETOEX) {
      EXPECT_TRUE(DecodePoint(R, moved));
    }
    if (R.Type == EMR_GDICOMMENT) {
      EXPECT_TRUE(DecodeComment(R, comment));
    }
    return true;
  }));
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types.front(), EMR_HEADER);
  EXPECT_EQ(types.back(), EMR_EOF);
  // The rectangle's box excludes its right and bottom edge.
  EXPECT_EQ(box, (TEmfRectL{10, 20, 71, 51}));
  EXPECT_EQ(pen.Color, 0x0000FFu);  // COLORREF: red in the low byte
  EXPECT_EQ(text.Text, u"GM");
  EXPECT_EQ(text.Reference, (TEmfPointL{30, 80}));
  EXPECT_EQ(text.Dx.size(), 2u);
  EXPECT_EQ(moved, (TEmfPointL{5, 7}));
  EXPECT_EQ(comment, (std::vector<std::uint8_t>{0, 1, 'R', 'e', 's', 'u', 'l', 't', 's'}));

  int visited = 0;
  EXPECT_FALSE(m.EnumerateRecords([&](const TEmfRecord&) { return ++visited < 3; }));
  EXPECT_EQ(visited, 3);
}

// A placeable Windows metafile made by hand: a box of 1 x 0.5 inch at 1440
// units per inch, the left half filled red.
TEST(Metafile, HandMadePlaceableWmfIsSizedByItsBox) {
  std::vector<std::uint8_t> d(22, 0);
  Put32(d, 0, 0x9AC6CDD7u);
  Put16(d, 10, 1440);
  Put16(d, 12, 720);
  Put16(d, 14, 1440);
  Put16(d, 20, TMetafile::PlaceableChecksum(d));
  std::vector<std::uint16_t> words = {1, 9, 0x0300, 0, 0, 2, 0, 0, 0};  // header; sizes filled below
  auto record = [&](std::uint16_t Function, std::vector<std::uint16_t> Params) {
    std::uint32_t size = static_cast<std::uint32_t>(3 + Params.size());
    words.push_back(static_cast<std::uint16_t>(size));
    words.push_back(static_cast<std::uint16_t>(size >> 16));
    words.push_back(Function);
    words.insert(words.end(), Params.begin(), Params.end());
  };
  record(0x02FC, {0, 0x00FF, 0x0000, 0});  // CREATEBRUSHINDIRECT solid red
  record(0x012D, {0});                      // SELECTOBJECT 0
  record(0x02FA, {5, 0, 0, 0, 0});          // CREATEPENINDIRECT PS_NULL
  record(0x012D, {1});
  record(0x041B, {721, 721, 0, 0});  // RECTANGLE bottom, right, top, left (null pen: one unit smaller)
  record(0x0000, {});
  words[3] = static_cast<std::uint16_t>(words.size());
  for (std::uint16_t w : words) {
    d.push_back(static_cast<std::uint8_t>(w));
    d.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  TMetafile m;
  m.LoadFromStream(d);
  EXPECT_FALSE(m.Enhanced());
  EXPECT_EQ(m.FrameWidth(), 2540);
  EXPECT_EQ(m.FrameHeight(), 1270);
  EXPECT_EQ(m.Width(), 96);
  EXPECT_EQ(m.Height(), 48);

  QImage image(96, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    m.Draw(p, QRectF(0, 0, 96, 48));
  }
  EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(47, 47), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(49, 10), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(90, 40), qRgb(255, 255, 255));
}

}  // namespace

namespace {

QImage Play(const TMetafile& M, int W, int H) {
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  M.Draw(p, QRectF(0, 0, W, H));
  return image;
}

// Arcs and paths of pictures from other programs: a pie from 3 to 12
// o'clock fills the upper right quarter counter-clockwise and the other three
// clockwise; a path bracket fills its closed figure. The same holds after
// the picture went through a placeable WMF.
TEST(Metafile, PiesAndPathsFillTheirGeometry) {
  const std::uint32_t red = 0x0000FF;
  std::vector<TEmfRecord> body{EncodeCreateBrush(TEmfCreateBrush{1, BS_SOLID, red, 0}), EncodeValue(EMR_SELECTOBJECT, 1),
                               EncodeValue(EMR_SELECTOBJECT, NULL_PEN)};
  TEmfArc quarter{TEmfRectL{0, 0, 101, 101}, TEmfPointL{100, 50}, TEmfPointL{50, 0}};
  body.push_back(EncodeArc(EMR_PIE, quarter));
  body.push_back(TEmfRecord{EMR_BEGINPATH, {}});
  body.push_back(EncodePoint(EMR_MOVETOEX, TEmfPointL{110, 90}));
  body.push_back(EncodePoint(EMR_LINETO, TEmfPointL{190, 90}));
  body.push_back(EncodePoint(EMR_LINETO, TEmfPointL{150, 10}));
  body.push_back(TEmfRecord{EMR_CLOSEFIGURE, {}});
  body.push_back(TEmfRecord{EMR_ENDPATH, {}});
  body.push_back(EncodeRect(EMR_FILLPATH, TEmfRectL{110, 10, 190, 90}));
  TMetafile ccw = FromRecords(200, 100, body);

  std::vector<TEmfRecord> clockwiseBody(body.begin(), body.begin() + 3);
  clockwiseBody.push_back(EncodeValue(EMR_SETARCDIRECTION, AD_CLOCKWISE));
  clockwiseBody.push_back(EncodeArc(EMR_PIE, quarter));
  TMetafile cw = FromRecords(200, 100, clockwiseBody);

  const QRgb R = qRgb(255, 0, 0), W = qRgb(255, 255, 255);
  struct TProbe {
    int X, Y;
    QRgb Ccw, Cw;
  };
  const TProbe probes[] = {{75, 25, R, W}, {25, 25, W, R}, {25, 75, W, R}, {75, 75, W, R},
                           {150, 70, R, W}, {115, 20, W, W}, {185, 20, W, W}};
  for (bool throughWmf : {false, true}) {
    for (TMetafile* m : {&ccw, &cw}) {
      TMetafile copy;
      copy.Assign(m);
      if (throughWmf) {
        copy.SetEnhanced(false);
        std::vector<std::uint8_t> bytes;
        copy.SaveToStream(bytes);
        copy.LoadFromStream(bytes);
      }
      QImage image = Play(copy, 200, 100);
      for (const TProbe& p : probes)
        EXPECT_EQ(image.pixel(p.X, p.Y), m == &ccw ? p.Ccw : p.Cw)
            << (m == &ccw ? "counter-clockwise" : "clockwise") << (throughWmf ? " via WMF" : "") << " at " << p.X
            << ", " << p.Y;
    }
  }
}

}  // namespace

namespace {

// Older programs write 8-bit text records; their bytes are Windows-1252.
TEST(Metafile, NarrowTextRecordsReadAsWindows1252) {
  const std::string bytes = "Tr\xE9m \x80 5";  // "Trém € 5"
  std::vector<std::uint8_t> d(68, 0);
  Put32(d, 16, GM_COMPATIBLE);
  Put32(d, 28, 20);  // reference point
  Put32(d, 32, 40);
  Put32(d, 36, static_cast<std::uint32_t>(bytes.size()));
  Put32(d, 40, 76);  // the string follows the fixed part
  d.insert(d.end(), bytes.begin(), bytes.end());
  while (d.size() % 4) d.push_back(0);
  TEmfRecord narrow{EMR_EXTTEXTOUTA, d};
  TEmfText t;
  ASSERT_TRUE(DecodeText(narrow, t));
  EXPECT_EQ(t.Text, u"Tr\u00E9m \u20AC 5");
  EXPECT_EQ(t.Reference, (TEmfPointL{20, 40}));

  TEmfLogFont font;
  font.Height = -20;
  font.FaceName = u"Arial";
  TMetafile m = FromRecords(120, 60, {EncodeCreateFont(TEmfCreateFont{1, font}), EncodeValue(EMR_SELECTOBJECT, 1),
                                      EncodeValue(EMR_SETBKMODE, TRANSPARENT), EncodeValue(EMR_SETTEXTALIGN, TA_BASELINE),
                                      narrow});
  QImage image = Play(m, 120, 60);
  int dark = 0;
  for (int y = 20; y < 45; ++y)
    for (int x = 20; x < 110; ++x) dark += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(dark, 60);  // the glyphs are drawn at the reference point
  int above = 0;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 120; ++x) above += qGray(image.pixel(x, y)) < 128;
  EXPECT_EQ(above, 0);
}

}  // namespace

namespace {

// Six lines with a flat-capped 4-on, 4-off pen, each 9,000 dashes long
// (below the limit for one shape, and below the painter's own). Five fit
// within the dashes one playback strokes; the sixth is drawn solid, so its
// first gap is dark while the fifth line's stays white.
TEST(Metafile, OnePlaybackStrokesALimitedNumberOfDashes) {
  std::vector<TEmfRecord> body;
  body.push_back(EncodeExtCreatePen(TEmfExtCreatePen{1, PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 1, BS_SOLID, 0, 0, {4, 4}}));
  body.push_back(EncodeValue(EMR_SELECTOBJECT, 1));
  constexpr int Lines = 6;
  for (int i = 0; i < Lines; ++i) {
    const std::int32_t y = 4 + 8 * i;
    const TEmfPointL line[] = {{0, y}, {72000, y}};
    body.push_back(EncodePoly(EMR_POLYLINE, line));
  }
  const QImage image = Play(FromRecords(200, 100, body), 200, 100);
  // Whether the line's pixel column at x is drawn (the row it rounds to may vary).
  auto dark = [&](int x, int line) {
    for (int y = 3 + 8 * line; y <= 5 + 8 * line; ++y)
      if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
  };
  EXPECT_TRUE(dark(1, 0));
  EXPECT_FALSE(dark(6, 0));  // a gap
  EXPECT_FALSE(dark(6, Lines - 2));
  EXPECT_TRUE(dark(1, Lines - 1));
  EXPECT_TRUE(dark(6, Lines - 1));
}

}  // namespace
