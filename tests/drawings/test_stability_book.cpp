// The stability booklet: its tree, its pictures and its section of the
// model file, written and read through the file buffer the model uses.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>

#include "drawings/MavaStabilityBook.h"
#include "drawings/MavaStabilityBookChapters.h"
#include "foundation/MavaFileBuffer.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaEdit.h"
#include "model/MavaWeightGroup.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/RecordingDialogs.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

TMavaStabilityBook& BookletOf(TTavren& M) { return *StabilityBookOf(&M); }

// Saves the section as a file of the given version would hold it; the version on the buffer
// selects the layout. The bytes are copied out because the buffer ends with this function.
std::vector<std::uint8_t> BookletBytes(TMavaStabilityBook& Book, std::uint16_t Version) {
  TMavaFileBuffer B;
  B.Version = Version;
  Book.SaveBinary(B);
  return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
}

// Loads a section as if it came from a file of the given version. With ExpectWhole the load must
// meet no read error and stop exactly at the end, so a field read too short or too long is caught
// even when the tree looks right. Damaged sections pass false.
void ReadBooklet(TMavaStabilityBook& Book, const std::vector<std::uint8_t>& Bytes, std::uint16_t Version,
                 bool ExpectWhole = true) {
  TMavaFileBuffer B;
  B.ShowReadError = false;
  if (!Bytes.empty()) B.AddData(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  B.Rewind();
  B.Version = Version;
  Book.LoadBinary(B);
  if (ExpectWhole) {
    EXPECT_FALSE(B.ReadError);
    EXPECT_EQ(B.Position(), B.Size());
  }
}

// Little-endian pieces of a hand-made section.
struct TBookletBytes {
  std::vector<std::uint8_t> Bytes;
  TBookletBytes& Byte(std::uint8_t V) {
    Bytes.push_back(V);
    return *this;
  }
  // The cast to unsigned makes the shifts well defined for negative values too. The low byte goes
  // first: 7 becomes 07 00 00 00 and 0x7FFFFFFF becomes FF FF FF 7F.
  TBookletBytes& Int(std::int32_t V) {
    for (int i = 0; i < 4; ++i) Bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(V) >> (8 * i)));
    return *this;
  }
  // A text is its byte count followed by the characters, without a terminator: "Table" takes 4 + 5
  // = 9 bytes and an empty text takes 4.
  TBookletBytes& Text(const std::string& S) {
    Int(static_cast<std::int32_t>(S.size()));
    Bytes.insert(Bytes.end(), S.begin(), S.end());
    return *this;
  }
  // A node of a kind without fields: switch, caption, no children, no images.
  TBookletBytes& Leaf(std::uint8_t Kind, const std::string& Caption) {
    // The size is 1 + 1 + 4 + caption + 4 + 4, so "Lightship A" with its 11 characters makes a
    // node of 25 bytes. The root is written without the last count, since it has no image list.
    return Byte(Kind).Byte(1).Text(Caption).Int(0).Int(0);
  }
};

// A criteria set that can be added to the project settings and removed again but stores nothing.
// Chapters refer to sets by index, so the tests need their number and order, not their content.
class TBookletCriteriaSet final : public IMavaCriterionSection {
public:
  int Kind() const override { return 3; }
  void SetKind(int) override {}
  std::string Keyword() const override { return "CRITERIONSECTION"; }
  void SetFileVersion(int) override {}
  void LoadBinary(TMavaFileBuffer&) override {}
  void SaveBinary(TMavaFileBuffer&) override {}
};

// The tank list takes the new tank over; the pointer returned is for the tests to select, compare
// and delete it by.
TMavaTank* BookletTestTank(TTavren& M, const std::string& Name) {
  TMavaTank* T = TankListOf(&M)->AddTank(TTavrenBase::Create<TMavaTank>(&M));
  T->Name = Name;
  return T;
}

// Two images made here differ in the top left pixel only, where a test puts its colour or
// transparency. The fill passes a raw pixel value, which matches a QRgb in the 32-bit formats, so
// a test that needs another layout converts the finished image.
QImage BookletTestImage(QImage::Format Format, QRgb First) {
  QImage I(3, 2, Format);
  I.fill(qRgb(10, 120, 200));
  I.setPixel(0, 0, First);
  return I;
}

}  // namespace

TEST(StabilityBook, AnEmptyBookletIsTheEmptyRootWithThePoolCountFromVersion234) {
  auto M = TTavren::Create();
  TMavaStabilityBook& Book = BookletOf(*M);
  EXPECT_EQ(Book.Root->Kind(), 0);
  EXPECT_EQ(Book.Root->Caption, "");
  EXPECT_EQ(Book.StyleSheetCount(), 3);
  EXPECT_EQ(Book.StyleSheet(1)->Name, "Rounded Orange");
  // The root alone takes 10 bytes: kind, switch, a 4-byte caption length and a 4-byte child count.
  // The pool count in front makes it 14 from version 234 on.
  const auto Root = TBookletBytes().Byte(0).Byte(1).Text("").Int(0).Bytes;
  std::vector<std::uint8_t> WithPool = TBookletBytes().Int(0).Bytes;
  WithPool.insert(WithPool.end(), Root.begin(), Root.end());
  EXPECT_EQ(BookletBytes(Book, 384), WithPool);
  EXPECT_EQ(BookletBytes(Book, 233), Root);
  // The extra chapter must be gone after reading, which shows that loading replaces the tree and
  // does not add to it.
  Book.Root->CreateChapter(1);
  ReadBooklet(Book, WithPool, 384);
  EXPECT_EQ(Book.Root->Count(), 0);
  EXPECT_EQ(Book.Root->Caption, "");
  // The whole model file carries it the same way.
  const auto File = ModelFileBytes(*M);
  auto Again = TTavren::Create();
  TMavaFileBuffer B;
  B.AddData(File.data(), static_cast<std::int64_t>(File.size()));
  B.Rewind();
  ASSERT_TRUE(Again->LoadBinary(B));
  EXPECT_EQ(BookletOf(*Again).Root->Count(), 0);
}

TEST(StabilityBook, KindsMakeTheirClassesAndKindTwoMakesNothing) {
  auto M = TTavren::Create();
  TMavaStabilityBookNode& Root = *BookletOf(*M).Root;
  // Kind 2 gives a null pointer and leaves the parent untouched, so callers that take kinds from
  // elsewhere must check the result.
  EXPECT_EQ(Root.CreateChapter(2), nullptr);
  EXPECT_EQ(Root.Count(), 0);
  for (int k = 0; k <= 40; ++k) {
    if (k == 2) continue;
    TMavaStabilityBookNode* N = Root.CreateChapter(static_cast<std::uint8_t>(k));
    ASSERT_NE(N, nullptr) << k;
    // Kinds 37 to 40 lie past the last known one and become plain nodes of kind 0, not null.
    EXPECT_EQ(N->Kind(), k <= 36 ? k : 0) << k;
    EXPECT_EQ(N->Parent, &Root);
    EXPECT_EQ(N->Caption, StabilityBookKindTitle(static_cast<std::uint8_t>(k))) << k;
  }
  EXPECT_EQ(StabilityBookKindTitle(200), "Chapter node");
  EXPECT_EQ(StabilityBookKindTitle(36), "Stability example");
  EXPECT_EQ(dynamic_cast<TMavaStabilityBookDocument*>(Root.Child(0)), nullptr);
  auto* D = dynamic_cast<TMavaStabilityBookDocument*>(Root.Child(1));
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->GetCaption(), "Loading and stability manual");
  // The root does not count as a level, so a document directly below it is at level 0.
  EXPECT_EQ(D->Level(), 0);
  // A new user text is off until it has text and is switched on.
  auto* Text = dynamic_cast<TMavaStabilityBookHTML*>(Root.Child(11));
  ASSERT_NE(Text, nullptr);
  EXPECT_FALSE(Text->IsEnabled());
  Text->Lines = {"Hello"};
  // Text alone does not enable the chapter; the switch, off in a new one, has to be set as well.
  EXPECT_FALSE(Text->IsEnabled());
  Text->SetEnabled(true);
  EXPECT_TRUE(Text->IsEnabled());
  EXPECT_TRUE(M->GetFileChanged());
}

TEST(StabilityBook, ATreeReadsBackAsWrittenAndLaterKindsAreLeftOutWithTheirSubtree) {
  auto M = TTavren::Create();
  TMavaStabilityBook& Book = BookletOf(*M);
  auto* D = static_cast<TMavaStabilityBookDocument*>(Book.Root->CreateChapter(1));
  D->Title = "Manual";
  D->Flag4 = true;
  auto* Hydro = static_cast<TMavaStabilityBookHydrostatics*>(D->CreateChapter(6));
  Hydro->Caption = "Hydrostatic particulars";
  // Gives the range settings of its own, so that the comparison after reading does not pass on the
  // defaults of a new chapter.
  Hydro->Input.Drafts.InitRange(1.0, 4.0, 0.5);
  // This node and its child test the version limit together: when kind 33 is left out, the chapter
  // below it must go too and not move up to the document.
  TMavaStabilityBookNode* Coordinates = D->CreateChapter(33);  // from version 319
  Coordinates->CreateChapter(14)->Caption = "Under the coordinates";
  auto* Table = static_cast<TMavaStabilityBookUserTable*>(D->CreateChapter(17));
  Table->ColumnCount = 3;
  Table->RowCount = 2;
  // The cells exist only after ResizeCells has applied the two counts. Cells are addressed by row
  // and then column, so [1][2] is the last cell of 2 rows by 3 columns, and a swap of the two
  // would show.
  Table->ResizeCells();
  Table->Cells[1][2] = {"a\rb", 7, 2, true, true, false};
  Table->WidthInPercent = false;

  // 384 writes the whole tree, while 318 is the last version before kind 33 came in at 319.
  for (std::uint16_t Version : {384, 318}) {
    SCOPED_TRACE(Version);
    const auto Bytes = BookletBytes(Book, Version);
    auto Other = TTavren::Create();
    TMavaStabilityBook& Read = BookletOf(*Other);
    ReadBooklet(Read, Bytes, Version);
    ASSERT_EQ(Read.Root->Count(), 1);
    auto* R = dynamic_cast<TMavaStabilityBookDocument*>(Read.Root->Child(0));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->Title, "Manual");
    EXPECT_TRUE(R->Flag4);
    // The child count written must match the chapters that remain: 3 at version 384 and 2 at 318.
    // Counting the omitted one would make the reader take later bytes for a chapter.
    const std::vector<int> Kinds = Version == 384 ? std::vector<int>{6, 33, 17} : std::vector<int>{6, 17};
    ASSERT_EQ(R->Count(), static_cast<int>(Kinds.size()));
    for (std::size_t i = 0; i < Kinds.size(); ++i) EXPECT_EQ(R->Child(static_cast<int>(i))->Kind(), Kinds[i]);
    auto* H = static_cast<TMavaStabilityBookHydrostatics*>(R->Child(0));
    EXPECT_EQ(H->Caption, "Hydrostatic particulars");
    EXPECT_TRUE(H->Input.Drafts.Equal(Hydro->Input.Drafts));
    auto* T = static_cast<TMavaStabilityBookUserTable*>(R->Child(static_cast<int>(Kinds.size()) - 1));
    EXPECT_EQ(T->Cells, Table->Cells);
    EXPECT_FALSE(T->WidthInPercent);
    std::vector<TMavaStabilityBookChapter*> Chapters;
    R->CollectChapters(Chapters);
    // The document counts itself: with kinds 6, 33, 14 and 17 that makes 5. At 318 both 33 and the
    // 14 below it are missing, which leaves 3.
    EXPECT_EQ(Chapters.size(), Version == 384 ? 5u : 3u);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(BookletBytes(Read, Version), Bytes);
  }
}

TEST(StabilityBook, Version197KeptTheDocumentsFlatAndIsWrittenBackThatWay) {
  // The layout of this version starts with the document's title, third text, flag and number. The
  // root then lists the document and its chapters side by side, so its count of 3 is one document
  // plus two chapters.
  const auto Bytes = TBookletBytes()
                         .Text("Manual of 197")
                         .Text("Third text")
                         .Byte(0)
                         .Int(7)
                         .Byte(0).Byte(1).Text("").Int(3)
                         .Leaf(1, "Former caption")
                         .Leaf(14, "Lightship A")
                         .Leaf(15, "Envelopes B")
                         .Bytes;
  auto M = TTavren::Create();
  TMavaStabilityBook& Book = BookletOf(*M);
  ReadBooklet(Book, Bytes, 197);
  // Reading turns the flat list into a tree: the document stays below the root and the two nodes
  // after it move into the document. Its old caption is kept as Text2, while the title comes from
  // the header.
  ASSERT_EQ(Book.Root->Count(), 1);
  auto* D = dynamic_cast<TMavaStabilityBookDocument*>(Book.Root->Child(0));
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Title, "Manual of 197");
  EXPECT_EQ(D->Text2, "Former caption");
  EXPECT_EQ(D->Text3, "Third text");
  EXPECT_FALSE(D->Flag1);
  EXPECT_EQ(D->Number, 7);
  ASSERT_EQ(D->Count(), 2);
  EXPECT_EQ(D->Child(0)->Caption, "Lightship A");
  EXPECT_EQ(D->Child(1)->Caption, "Envelopes B");
  // The parent pointer has to follow the move, since the node was first read as a child of the
  // root.
  EXPECT_EQ(D->Child(1)->Parent, D);

  // Written at 197 again: the header, then a plain root holding a bare copy
  // of the document captioned with its title, followed by its chapters.
  D->CreateChapter(33);  // not in files of that age
  Book.Root->CreateChapter(1)->Caption = "A second document has no place";
  const auto Expected = TBookletBytes()
                            .Text("Manual of 197")
                            .Text("Third text")
                            .Byte(0)
                            .Int(7)
                            .Byte(0).Byte(1).Text("Chapter node").Int(3)
                            .Leaf(1, "Manual of 197")
                            .Leaf(14, "Lightship A")
                            .Leaf(15, "Envelopes B")
                            .Bytes;
  // The result is not the input byte for byte: the root now has the caption of its kind, and the
  // document's caption is its title where "Former caption" stood. The count stays 3, because
  // neither kind 33 nor the second document is written.
  EXPECT_EQ(BookletBytes(Book, 197), Expected);
  auto Other = TTavren::Create();
  ReadBooklet(BookletOf(*Other), Expected, 197);
  // From this form on the bytes are stable, so reading and saving at 197 again changes nothing
  // more.
  EXPECT_EQ(BookletBytes(BookletOf(*Other), 197), Expected);
}

TEST(StabilityBook, PicturesOfTheSamePixelsAreKeptOnceInThePool) {
  auto M = TTavren::Create();
  TMavaStabilityBook& Book = BookletOf(*M);
  const QImage Red = BookletTestImage(QImage::Format_RGB32, qRgb(255, 0, 0));
  // Starts as true so that the check after the first call proves the function sets it to false.
  bool Found = true;
  TMavaStabilityBookCover* First = Book.FindOrAddPicture(TPNGGraphic(Red), "Cover", Found);
  EXPECT_FALSE(Found);
  EXPECT_TRUE(First->Option);
  EXPECT_EQ(First->Format, 3);
  EXPECT_EQ(First->Name, "Cover");
  // The same pixels as a bitmap of another pixel layout are the same picture.
  EXPECT_EQ(Book.FindOrAddPicture(TBitmapGraphic(Red.convertToFormat(QImage::Format_BGR888)), "Again", Found), First);
  // The pool compares pixels and not encoded bytes or class, so a PNG and a BGR888 bitmap of the
  // same image share one entry. The same pointer comes back instead of a new picture.
  EXPECT_TRUE(Found);
  const QImage Blue = BookletTestImage(QImage::Format_RGB32, qRgb(0, 0, 255));
  // One differing pixel, blue where the other image has red, is enough for an entry of its own.
  EXPECT_NE(Book.FindOrAddPicture(TPNGGraphic(Blue), "Other", Found), First);
  EXPECT_FALSE(Found);
  EXPECT_EQ(Book.PictureCount(), 2);

  // A document refers to its cover by its place in the pool.
  auto* D = static_cast<TMavaStabilityBookDocument*>(Book.Root->CreateChapter(1));
  // Uses the second picture on purpose: a reference that was lost or read as 0 would come back as
  // the first picture or none.
  D->CoverPicture = Book.Picture(1);
  const auto Bytes = BookletBytes(Book, 384);
  auto Other = TTavren::Create();
  ReadBooklet(BookletOf(*Other), Bytes, 384);
  TMavaStabilityBook& Read = BookletOf(*Other);
  ASSERT_EQ(Read.PictureCount(), 2);
  EXPECT_EQ(static_cast<TMavaStabilityBookDocument*>(Read.Root->Child(0))->CoverPicture, Read.Picture(1));
  // Compares digests, since the picture read back is another object than the one put in.
  EXPECT_EQ(StabilityBookPictureDigest(*Read.Picture(1)->Picture), StabilityBookPictureDigest(TPNGGraphic(Blue)));
}

TEST(StabilityBook, ADocumentsFirstPictureBecomesItsCoverInFilesBefore234) {
  auto M = TTavren::Create();
  TMavaStabilityBook& Book = BookletOf(*M);
  auto* D = static_cast<TMavaStabilityBookDocument*>(Book.Root->CreateChapter(1));
  TMavaStabilityBookImage* I = D->AddImage();
  const TPNGGraphic Png(BookletTestImage(QImage::Format_RGB32, qRgb(1, 2, 3)));
  I->SetPicture(&Png);
  I->Description = "Ship";
  I->Option2 = 5;
  // A second image with the same pixels. After reading, the document must list no images at all
  // and the pool must hold one picture, not two.
  D->AddImage()->SetPicture(&Png);
  const auto Bytes = BookletBytes(Book, 230);
  auto Other = TTavren::Create();
  TMavaStabilityBook& Read = BookletOf(*Other);
  ReadBooklet(Read, Bytes, 230);
  auto* R = static_cast<TMavaStabilityBookDocument*>(Read.Root->Child(0));
  EXPECT_EQ(R->ImageCount(), 0);
  ASSERT_EQ(Read.PictureCount(), 1);
  EXPECT_EQ(R->CoverPicture, Read.Picture(0));
  // The image's description becomes the name of the pool picture, so the text survives the move
  // from image to cover.
  EXPECT_EQ(Read.Picture(0)->Name, "Ship");
  EXPECT_TRUE(Read.Picture(0)->Option);
}

TEST(StabilityBook, StoredRasterPicturesAbove24BitsAreFlattenedOnWhite) {
  // The corner is red with alpha 0 and the other five pixels are opaque. Flattening on white must
  // turn the corner white, while simply dropping the alpha would leave it red.
  QImage Half = BookletTestImage(QImage::Format_ARGB32, qRgba(255, 0, 0, 0));
  struct TCase {
    const char* Name;
    std::unique_ptr<TReportGraphic> Graphic;
    int Depth;
    QRgb Corner;
  };
  // The PNG rows set the rule apart: an opaque 32-bit PNG goes down to 24 bits, but one with real
  // transparency keeps its 32 bits and its corner. JPEG and bitmap are flattened even when they
  // carry alpha.
  TCase Cases[] = {
      {"JPEG with alpha", std::make_unique<TJPEGGraphic>(Half), 24, qRgb(255, 255, 255)},
      {"bitmap with alpha", std::make_unique<TBitmapGraphic>(Half), 24, qRgb(255, 255, 255)},
      {"opaque 32-bit PNG", std::make_unique<TPNGGraphic>(BookletTestImage(QImage::Format_ARGB32, qRgb(9, 9, 9))), 24,
       qRgb(9, 9, 9)},
      {"PNG with transparency", std::make_unique<TPNGGraphic>(Half), 32, qRgba(255, 0, 0, 0)},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    FlattenStabilityBookPicture(*C.Graphic);
    // A bitmap keeps its image in another member than the compressed kinds, so the kind has to be
    // checked before the cast.
    const QImage& Image = C.Graphic->Kind() == TReportGraphicKind::Bitmap
                              ? static_cast<TBitmapGraphic&>(*C.Graphic).Bitmap.Image
                              : static_cast<TCompressedRasterGraphic&>(*C.Graphic).Image();
    EXPECT_EQ(Image.depth(), C.Depth);
    EXPECT_EQ(Image.pixel(0, 0), C.Corner);
    // The opposite corner is opaque and must come through unchanged in each case.
    EXPECT_EQ(Image.pixel(2, 1), qRgb(10, 120, 200));
  }
  // A JPEG comes back from the file as 24 bits, and keeps the bytes it was
  // read from.
  auto M = TTavren::Create();
  TMavaStabilityBook& Book = BookletOf(*M);
  auto* Chapter = static_cast<TMavaStabilityBookChapter*>(Book.Root->CreateChapter(1)->CreateChapter(14));
  const TJPEGGraphic Jpeg(BookletTestImage(QImage::Format_ARGB32, qRgb(200, 10, 10)));
  Chapter->AddImage()->SetPicture(&Jpeg);
  const auto Bytes = BookletBytes(Book, 384);
  auto Other = TTavren::Create();
  ReadBooklet(BookletOf(*Other), Bytes, 384);
  auto* Read = static_cast<TMavaStabilityBookChapter*>(BookletOf(*Other).Root->Child(0)->Child(0));
  ASSERT_EQ(Read->ImageCount(), 1);
  ASSERT_NE(Read->Image(0)->Picture, nullptr);
  EXPECT_EQ(Read->Image(0)->Format, 0);
  // The cast relies on format 0, checked just above, standing for a JPEG picture.
  EXPECT_EQ(static_cast<TJPEGGraphic&>(*Read->Image(0)->Picture).Image().depth(), 24);
  // JPEG is lossy, so encoding the picture anew on saving could give other bytes. Equality here
  // needs the stored bytes to be passed through.
  EXPECT_EQ(BookletBytes(BookletOf(*Other), 384), Bytes);
}

TEST(StabilityBook, APictureOfAnotherClassIsRefused) {
  TDialogRecorder Dialogs;
  // Derives from the general graphic base but is none of the known picture classes, which makes it
  // the input that SetPicture has to turn down.
  class TOtherGraphic final : public TMavaGraphic {
  public:
    int Width() const override { return 1; }
    int Height() const override { return 1; }
    void SaveToBytes(std::vector<std::uint8_t>&) const override {}
    bool LoadFromBytes(const std::uint8_t*, std::size_t) override { return false; }
  } Other;
  TMavaStabilityBookImage Image(nullptr);
  Image.SetPicture(&Other);
  EXPECT_EQ(Image.Picture, nullptr);
  ASSERT_EQ(Dialogs.Messages().size(), 1u);
  // rfind with position 0 tests for a prefix, so the rest of the message is left open.
  EXPECT_EQ(Dialogs.Messages()[0].Text.rfind("Invalid image type: ", 0), 0u);
}

TEST(StabilityBook, RemovedObjectsLeaveTheChaptersThatListThem) {
  auto M = TTavren::Create();
  TMavaLoadCaseList* Cases = LoadCaseListOf(M.get());
  TMavaLoadCase* Kept = Cases->AddLoadCase();
  TMavaLoadCase* Gone = Cases->AddLoadCase();
  TMavaTank* Tank = BookletTestTank(*M, "WB 1");
  auto* Group = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
  M->WeightGroups.Add(Group);
  auto* Silhouette = TTavrenBase::Create<TMavaWindSilhouette>(M.get()).release();
  M->WindSilhouettes.Add(Silhouette);
  for (int i = 0; i < 2; ++i) M->ProjectSettings->AddCriterionSection(std::make_unique<TBookletCriteriaSet>());
  // The pointer is taken while the set is at index 1; two more follow, giving indexes 0 to 3.
  // Removing it shifts the later ones down by one.
  IMavaCriterionSection* Second = M->ProjectSettings->CriterionSection(1);
  M->ProjectSettings->AddCriterionSection(std::make_unique<TBookletCriteriaSet>());
  M->ProjectSettings->AddCriterionSection(std::make_unique<TBookletCriteriaSet>());

  TMavaStabilityBookNode* D = BookletOf(*M).Root->CreateChapter(1);
  auto* Intact = static_cast<TMavaStabilityBookIntactStability*>(D->CreateChapter(11));
  Intact->LoadCases = {Kept, Gone};
  auto* Example = static_cast<TMavaStabilityBookLoadcaseExample*>(D->CreateChapter(36));
  Example->LoadCase = Gone;
  auto* Tables = static_cast<TMavaStabilityBookTankTables*>(D->CreateChapter(5));
  Tables->Tanks = {Tank};
  auto* Layout = static_cast<TMavaStabilityBookTankLayout*>(D->CreateChapter(3));
  Layout->WeightGroups = {Group};
  auto* Wind = static_cast<TMavaStabilityBookWindmoment*>(D->CreateChapter(9));
  Wind->Silhouettes = {Silhouette};
  auto* LoadLine = static_cast<TMavaStabilityBookLoadLineDrafts*>(D->CreateChapter(35));
  // Sections holds indexes, not pointers. When set 1 goes, its entry must be dropped and 3 must
  // become 2, so {0, 1, 3} ends as {0, 2}.
  LoadLine->Sections = {0, 1, 3};
  EXPECT_TRUE(Wind->IsEnabled());
  EXPECT_TRUE(Tables->IsEnabled());

  // From here on the deleted objects are not used again; the checks compare with the survivor,
  // with null or with an empty list.
  Cases->DeleteLoadCase(Gone);
  Tank->Delete();
  Group->Delete();
  Silhouette->Delete();
  M->ProjectSettings->RemoveCriterionSection(Second);

  // All six chapters stay in the document. Deleting an object empties a selection but does not
  // remove the chapter that held it.
  EXPECT_EQ(D->Count(), 6);
  EXPECT_EQ(Intact->LoadCases, std::vector<TMavaLoadCase*>{Kept});
  EXPECT_EQ(Example->LoadCase, nullptr);
  EXPECT_TRUE(Tables->Tanks.empty());
  EXPECT_TRUE(Layout->WeightGroups.empty());
  EXPECT_TRUE(Wind->Silhouettes.empty());
  EXPECT_EQ(LoadLine->Sections, (std::vector<std::int32_t>{0, 2}));
  // An empty selection disables a chapter; so does a model without tanks.
  EXPECT_FALSE(Wind->IsEnabled());
  Tables->Tanks = {BookletTestTank(*M, "FO 1")};
  EXPECT_TRUE(Tables->IsEnabled());
  // "WB 1" is already gone, so Tank(0) is "FO 1". Its deletion empties the selection and the
  // model's tank list together.
  TankListOf(M.get())->Tank(0)->Delete();
  EXPECT_FALSE(Tables->IsEnabled());
}

TEST(StabilityBook, StoredIndexesOutsideTheModelAreDroppedOnReading) {
  auto Writer = TTavren::Create();
  for (const char* Name : {"A", "B", "C"}) BookletTestTank(*Writer, Name);
  auto* Tables = static_cast<TMavaStabilityBookTankTables*>(BookletOf(*Writer).Root->CreateChapter(1)->CreateChapter(5));
  // Tanks are stored as their indexes in the writing model, here 0 and 2.
  Tables->Tanks = {TankListOf(Writer.get())->Tank(0), TankListOf(Writer.get())->Tank(2)};
  const auto Bytes = BookletBytes(BookletOf(*Writer), 384);
  // Read into a model of two tanks: index 2 equals the tank count.
  auto Reader = TTavren::Create();
  BookletTestTank(*Reader, "A");
  BookletTestTank(*Reader, "B");
  // The default ExpectWhole applies: an index that fits no tank is skipped without a read error,
  // and the rest of the section is still consumed in step.
  ReadBooklet(BookletOf(*Reader), Bytes, 384);
  auto* Read = static_cast<TMavaStabilityBookTankTables*>(BookletOf(*Reader).Root->Child(0)->Child(0));
  // Index 0 finds the reader's own tank. Index 2 is one past its last tank, the boundary that a
  // comparison with <= would let through.
  EXPECT_EQ(Read->Tanks, std::vector<TMavaTank*>{TankListOf(Reader.get())->Tank(0)});
}

TEST(StabilityBook, ADamagedSectionEndsWithFewerNodes) {
  auto M = TTavren::Create();
  TMavaStabilityBook& Book = BookletOf(*M);
  TMavaStabilityBookNode* D = Book.Root->CreateChapter(1);
  // Five different kinds below the document make 6 chapters in all, the upper limit checked for
  // each cut.
  for (std::uint8_t k : {6, 11, 17, 12, 26}) D->CreateChapter(k);
  const auto Whole = BookletBytes(Book, 384);
  auto Other = TTavren::Create();
  TMavaStabilityBook& Read = BookletOf(*Other);
  // Cut anywhere, the section reads without throwing, keeps at most what
  // was written, and gains chapters only as more bytes come.
  std::size_t Before = 0;
  for (std::size_t Cut = 0; Cut < Whole.size(); Cut += 5) {
    SCOPED_TRACE(Cut);
    // The same booklet is loaded again for each cut, so a load must clear what the one before it
    // left behind.
    ReadBooklet(Read, std::vector<std::uint8_t>(Whole.begin(), Whole.begin() + long(Cut)), 384, false);
    std::vector<TMavaStabilityBookChapter*> Chapters;
    Read.Root->CollectChapters(Chapters);
    EXPECT_LE(Chapters.size(), 6u);
    EXPECT_GE(Chapters.size(), Before);
    Before = Chapters.size();
    // 14 bytes are the pool count of 4 and the root of 10. Up to there no byte of the document has
    // been read, so no chapter can exist.
    if (Cut <= 14) EXPECT_EQ(Chapters.size(), 0u);
  }
  // A count far beyond the bytes left, and a node nested without end.
  auto Huge = TBookletBytes().Int(0).Byte(0).Byte(1).Text("").Int(0x7FFFFFFF).Bytes;
  TBookletBytes Deep;
  Deep.Int(0);
  // Each round opens a node that announces one child, so the bytes describe 5000 levels. Loading
  // must stop at its own depth limit and not follow the data, or the recursion would grow with the
  // file.
  for (int i = 0; i < 5000; ++i) Deep.Byte(0).Byte(1).Text("").Int(1);
  for (const auto& Bytes : {Huge, Deep.Bytes}) {
    ReadBooklet(Read, Bytes, 384, false);
    std::vector<TMavaStabilityBookNode*> Nodes;
    Read.Root->CollectByKind(0, Nodes);
    // All the nodes in both sections are of kind 0, so this counts the whole tree: the root and at
    // most MaxDepth levels below it. The huge count must not create nodes for which there are no
    // bytes.
    EXPECT_LE(Nodes.size(), std::size_t(TMavaStabilityBookNode::MaxDepth) + 1);
  }
}

TEST(StabilityBook, ATableWithoutColumnsWritesBackAtOnceWhateverItsRowCount) {
  // A user table of no columns and 2^31 - 1 rows holds no cells: it reads
  // and writes back to the same bytes without a pass over its rows.
  const auto Section = TBookletBytes()
                           .Int(0)                                  // pool
                           .Byte(0).Byte(1).Text("").Int(1)         // root, one child
                           .Byte(17).Byte(1).Text("Table").Int(0)   // the table chapter
                           .Int(0)                                  // no images
                           .Int(0).Int(0x7FFFFFFF).Int(80).Byte(0)  // columns, rows, width, percent
                           .Bytes;
  auto M = TTavren::Create();
  TMavaStabilityBook& Book = BookletOf(*M);
  ReadBooklet(Book, Section, 384);
  auto* Table = dynamic_cast<TMavaStabilityBookUserTable*>(Book.Root->Child(0));
  ASSERT_NE(Table, nullptr);
  EXPECT_EQ(Table->ColumnCount, 0);
  // The outer list must be empty too: one empty row for each of the 2^31 - 1 rows would already
  // exhaust memory.
  EXPECT_TRUE(Table->Cells.empty());
  // The row count is kept as read although no cell backs it, otherwise the bytes would differ
  // here.
  EXPECT_EQ(BookletBytes(Book, 384), Section);
}

TEST(StabilityBook, CopyingFromAnotherModelLeavesItsObjectsBehind) {
  auto Source = TTavren::Create();
  TMavaLoadCase* C = LoadCaseListOf(Source.get())->AddLoadCase();
  TMavaStabilityBookNode* D = BookletOf(*Source).Root->CreateChapter(1);
  auto* Intact = static_cast<TMavaStabilityBookIntactStability*>(D->CreateChapter(11));
  Intact->LoadCases = {C};
  Intact->Options.ReportMode2 = 4;
  Intact->Caption = "Intact";
  Intact->CreateChapter(12)->Caption = "Notes";

  auto Target = TTavren::Create();
  TMavaStabilityBookNode* Copy = BookletOf(*Target).Root->CreateChapter(1)->CreateChapter(11);
  // The second argument says that the source belongs to another model. Options, caption and child
  // chapters are copied, but the load case is not, as it would point into a model with a lifetime
  // of its own.
  Copy->Assign(*Intact, true);
  auto* I = static_cast<TMavaStabilityBookIntactStability*>(Copy);
  EXPECT_EQ(I->Options.ReportMode2, 4);
  EXPECT_TRUE(I->LoadCases.empty());
  EXPECT_EQ(I->Caption, "Intact");
  ASSERT_EQ(I->Count(), 1);
  EXPECT_EQ(I->Child(0)->Caption, "Notes");
  // Within one model the references are copied.
  TMavaStabilityBookNode* Same = D->CreateChapter(11);
  // With false the pointers are taken over as they are, which is right because both chapters refer
  // to objects of the same model.
  Same->Assign(*Intact, false);
  EXPECT_EQ(static_cast<TMavaStabilityBookIntactStability*>(Same)->LoadCases, std::vector<TMavaLoadCase*>{C});
}

TEST(StabilityBook, EveryChapterKindForgetsWhatGoesAndKeepsWhatStaysThroughFileCopyAndUndo) {
  auto M = TTavren::Create();
  TMavaLoadCaseList* Cases = LoadCaseListOf(M.get());
  TMavaLoadCase* KeptCase = Cases->AddLoadCase();
  TMavaLoadCase* GoneCase = Cases->AddLoadCase();
  TMavaTank* KeptTank = BookletTestTank(*M, "WB 1");
  TMavaTank* GoneTank = BookletTestTank(*M, "WB 2");
  TankListOf(M.get())->Reindex();
  auto NewGroup = [&] {
    auto* G = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
    M->WeightGroups.Add(G);
    return G;
  };
  TMavaWeightGroup* KeptGroup = NewGroup();
  TMavaWeightGroup* GoneGroup = NewGroup();
  auto NewSilhouette = [&] {
    auto* W = TTavrenBase::Create<TMavaWindSilhouette>(M.get()).release();
    M->WindSilhouettes.Add(W);
    return W;
  };
  TMavaWindSilhouette* KeptWind = NewSilhouette();
  TMavaWindSilhouette* GoneWind = NewSilhouette();
  for (int i = 0; i < 3; ++i) M->ProjectSettings->AddCriterionSection(std::make_unique<TBookletCriteriaSet>());

  // Every kind that lists tanks, weight groups, silhouettes, conditions or
  // criteria sets, each listing the object that stays and the one that goes.
  TMavaStabilityBook& Book = BookletOf(*M);
  TMavaStabilityBookNode* D = Book.Root->CreateChapter(1);
  // The object to be deleted stands first in some lists and last in others, so removal is tried at
  // both ends.
  static_cast<TMavaStabilityBookTankLayout*>(D->CreateChapter(3))->WeightGroups = {KeptGroup, GoneGroup};
  static_cast<TMavaStabilityBookTankGeometryInput*>(D->CreateChapter(24))->WeightGroups = {GoneGroup, KeptGroup};
  static_cast<TMavaStabilityBookTankTables*>(D->CreateChapter(5))->Tanks = {KeptTank, GoneTank};
  static_cast<TMavaStabilityBookGrainTables*>(D->CreateChapter(16))->Tanks = {GoneTank, KeptTank};
  static_cast<TMavaStabilityBookWindmoment*>(D->CreateChapter(9))->Silhouettes = {KeptWind, GoneWind};
  static_cast<TMavaStabilityBookMaxVCG*>(D->CreateChapter(10))->Silhouettes = {GoneWind, KeptWind};
  static_cast<TMavaStabilityBookMaxDamagedVCG*>(D->CreateChapter(29))->Input.WindSilhouettes = {GoneWind, KeptWind};
  static_cast<TMavaStabilityBookIntactStability*>(D->CreateChapter(11))->LoadCases = {GoneCase, KeptCase};
  static_cast<TMavaStabilityBookLongitudinalStrength*>(D->CreateChapter(31))->LoadCases = {KeptCase, GoneCase};
  static_cast<TMavaStabilityBookDetDamageStab*>(D->CreateChapter(20))->LoadCases = {GoneCase, KeptCase};
  // This chapter holds a single pointer and not a list, so the deletion must set it to null. The
  // example chapter below keeps its case.
  static_cast<TMavaStabilityBookProbDamStab*>(D->CreateChapter(13))->LoadCase = GoneCase;
  static_cast<TMavaStabilityBookLoadcaseExample*>(D->CreateChapter(36))->LoadCase = KeptCase;
  // Set 0 is the one removed later: its entry goes and 2 moves down to 1, which leaves the single
  // index 1 in the expected line.
  static_cast<TMavaStabilityBookLoadLineDrafts*>(D->CreateChapter(35))->Sections = {2, 0};
  // The same chapters in a group of their own.
  TMavaStabilityBookNode* Group = Book.Root->CreateChapter(0);
  // Copied before the deletions, so the copies have to drop the deleted objects on their own and
  // not just inherit a cleaned list.
  Group->Assign(*D, false);

  Cases->DeleteLoadCase(GoneCase);
  GoneTank->Delete();
  GoneGroup->Delete();
  GoneWind->Delete();
  M->ProjectSettings->RemoveCriterionSection(M->ProjectSettings->CriterionSection(0));

  // What each chapter lists, in one line per chapter.
  auto Listed = [&](const TMavaStabilityBookNode& Node) {
    std::vector<std::string> Lines;
    for (const auto& C : Node.Children) {
      std::string L = std::to_string(C->Kind()) + ":";
      auto Add = [&](const auto& List) {
        // Compares addresses without following them, so a pointer left over from a deleted object
        // shows up as "other" and is not dereferenced.
        const std::vector<const void*> Kept = {KeptTank, KeptGroup, KeptWind, KeptCase};
        for (const void* P : List)
          L += !P ? " none" : std::find(Kept.begin(), Kept.end(), P) != Kept.end() ? " kept" : " other";
      };
      if (auto* W = dynamic_cast<const TMavaStabilityBookTankLayout*>(C.get())) Add(W->WeightGroups);
      if (auto* W = dynamic_cast<const TMavaStabilityBookTankGeometryInput*>(C.get())) Add(W->WeightGroups);
      if (auto* T = dynamic_cast<const TMavaStabilityBookTankTables*>(C.get())) Add(T->Tanks);
      if (auto* T = dynamic_cast<const TMavaStabilityBookGrainTables*>(C.get())) Add(T->Tanks);
      if (auto* W = dynamic_cast<const TMavaStabilityBookWindmoment*>(C.get())) Add(W->Silhouettes);
      if (auto* W = dynamic_cast<const TMavaStabilityBookMaxVCG*>(C.get())) Add(W->Silhouettes);
      if (auto* W = dynamic_cast<const TMavaStabilityBookMaxDamagedVCG*>(C.get())) Add(W->Input.WindSilhouettes);
      if (auto* I = dynamic_cast<const TMavaStabilityBookIntactStability*>(C.get())) Add(I->LoadCases);
      if (auto* I = dynamic_cast<const TMavaStabilityBookLongitudinalStrength*>(C.get())) Add(I->LoadCases);
      if (auto* I = dynamic_cast<const TMavaStabilityBookDetDamageStab*>(C.get())) Add(I->LoadCases);
      // The single pointer is wrapped in a vector to share the same check; null then prints as
      // "none".
      if (auto* P = dynamic_cast<const TMavaStabilityBookProbDamStab*>(C.get())) Add(std::vector{P->LoadCase});
      if (auto* E = dynamic_cast<const TMavaStabilityBookLoadcaseExample*>(C.get())) Add(std::vector{E->LoadCase});
      if (auto* S = dynamic_cast<const TMavaStabilityBookLoadLineDrafts*>(C.get()))
        for (std::int32_t I : S->Sections) L += " " + std::to_string(I);
      if (C->Kind() != 0) Lines.push_back(L);
    }
    return Lines;
  };
  // One line per chapter in the order of creation, not of kind. Each list has to shrink from two
  // objects to the one that stays.
  const std::vector<std::string> Expected = {"3: kept",  "24: kept", "5: kept",  "16: kept", "9: kept",
                                             "10: kept", "29: kept", "11: kept", "31: kept", "20: kept",
                                             "13: none", "36: kept", "35: 1"};
  EXPECT_EQ(Listed(*D), Expected);
  // A copy leaves the load-line chapter's criteria sets out.
  std::vector<std::string> Copied = Expected;
  Copied.back() = "35:";
  EXPECT_EQ(Listed(*Group), Copied);

  // Written and read again against the model: the same bytes.
  const auto Bytes = BookletBytes(Book, 384);
  // A second booklet on the same model, so the stored indexes resolve to the same objects and
  // Listed can compare by address.
  TMavaStabilityBook Read(M.get());
  ReadBooklet(Read, Bytes, 384);
  EXPECT_EQ(Listed(*Read.Root->Child(0)), Expected);
  EXPECT_EQ(BookletBytes(Read, 384), Bytes);
  // A copy of the whole booklet within the model lists the same, and reads
  // back from its bytes to the same bytes.
  TMavaStabilityBook Copy(M.get());
  Copy.Root->Assign(*Book.Root, false);
  // Child 0 copies the document and child 1 copies the group. Both give the shorter list, since
  // the document's load-line sections are lost in this copy as well.
  EXPECT_EQ(Listed(*Copy.Root->Child(0)), Copied);
  EXPECT_EQ(Listed(*Copy.Root->Child(1)), Copied);
  const auto CopyBytes = BookletBytes(Copy, 384);
  TMavaStabilityBook CopyRead(M.get());
  ReadBooklet(CopyRead, CopyBytes, 384);
  // Compared with its own bytes and not with the original's, because the copy lacks the load-line
  // sections.
  EXPECT_EQ(BookletBytes(CopyRead, 384), CopyBytes);

  // The whole model file (without the criteria sets of this test, which
  // the file cannot hold) carries the booklet to another model, and undo
  // puts it back as it was before an edit, to the byte.
  while (M->ProjectSettings->NumberOfCriterionSections() > 0)
    M->ProjectSettings->RemoveCriterionSection(M->ProjectSettings->CriterionSection(0));
  // Taken after the sets are gone: removing them also changes the load-line chapter, so earlier
  // bytes would no longer match.
  const auto Saved = BookletBytes(Book, 384);
  const auto File = ModelFileBytes(*M);
  auto Again = TTavren::Create();
  TMavaFileBuffer B;
  B.AddData(File.data(), static_cast<std::int64_t>(File.size()));
  B.Rewind();
  ASSERT_TRUE(Again->LoadBinary(B));
  // The other model has objects of its own, so the comparison is by bytes; equal bytes mean the
  // same indexes into its lists.
  EXPECT_EQ(BookletBytes(BookletOf(*Again), 384), Saved);
  // The undo object must be made before the edit, since it holds the state that Undo returns to.
  M->Edit->CreateUndoObject(true, "booklet");
  D->CreateChapter(12)->Caption = "Later";
  // Changes the booklet indirectly: the chapters that list this case lose it, and undo has to
  // bring those references back together with the case.
  Cases->DeleteLoadCase(KeptCase);
  // Makes sure the edits reached the saved bytes; otherwise the comparison after the undo would
  // prove nothing.
  EXPECT_NE(BookletBytes(Book, 384), Saved);
  M->Edit->Undo();
  // Asks the model for its booklet again and does not use Book, which was bound before the undo.
  EXPECT_EQ(BookletBytes(BookletOf(*M), 384), Saved);
}
