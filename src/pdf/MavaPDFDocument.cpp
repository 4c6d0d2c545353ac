/*
 * Builds a PDF as a graph of objects held in one table, which owns the catalog, page tree, pages,
 * streams and images, while the document keeps plain pointers into it. The constructor ends in
 * NewDoc, which creates the fixed skeleton; AddPage then hangs pages on the tree and points the
 * canvas at the newest one. Fonts and images are looked up before new ones are made, so that equal
 * ones can be shared. SaveToStream completes dates, outline links and fonts and only then writes
 * the table. ReleaseDoc drops the whole graph, after which NewDoc must run before pages can be
 * added.
 */
#include "pdf/MavaPDFDocument.h"

#include <algorithm>
#include <cstring>

namespace {

// A portrait sheet in PDF points, 72 to the inch.
struct TPaperSize {
  std::int32_t Width, Height;
};
// Indexed directly by TPdfPaperSize, so the order must follow that enum: psA4 is 4 and gives 595
// by 842. psCustom has no entry, which is why SetPaperSize handles it apart.
constexpr TPaperSize PaperSizes[9] = {{2383, 3369}, {1684, 2383}, {1190, 1684}, {842, 1190}, {595, 842},
                                      {419, 595},   {612, 792},   {612, 1008},  {14400, 14400}};

// Both name tables are indexed by the enum's number, so a change of order in TPdfPageLayout or
// TPdfPageMode must be made here too.
constexpr const char* PageLayoutNames[4] = {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight"};
constexpr const char* PageModeNames[4] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen"};

// Sets a name value in place when the key holds a name already, so that the
// key keeps its place.
void SetNameInPlace(TMavaPDFDictionary& D, std::string_view Key, std::string_view Name) {
  if (TPdfName* n = D.NameByName(Key))
    n->Value = Name;
  else
    D.AddNameItem(Key, Name);
}

}  // namespace

// ---- canvas and page -----------------------------------------------------

TMavaPDFPage::TMavaPDFPage(TMavaPDFDocument& Document, std::int32_t Width, std::int32_t Height)
    : TMavaPDFDictionary(&Document.Xref()), FDocument(Document) {
  auto box = TMavaPDFArray::OfNumbers(&Document.Xref(), {0, 0, Width, Height});
  // The raw pointer is taken before the move; the array itself does not move, so the pointer stays
  // good while the dictionary holds the box.
  FMediaBox = box.get();
  // The media box is written after the page's type, parent and resources;
  // it is kept aside until AddPage puts it there.
  AddItem("MediaBox", std::move(box), true);
}

// The box starts at 0, 0, so its third number is the width itself and no subtraction is needed. An
// entry that is no number gives 0.
std::int32_t TMavaPDFPage::PageWidth() const {
  auto* n = dynamic_cast<TPdfNumber*>(FMediaBox->Items(2));
  return n ? n->Value : 0;
}

std::int32_t TMavaPDFPage::PageHeight() const {
  auto* n = dynamic_cast<TPdfNumber*>(FMediaBox->Items(3));
  return n ? n->Value : 0;
}

// Edits the number inside this page's box, so the document's size for later pages is untouched.
void TMavaPDFPage::SetPageWidth(std::int32_t Points) {
  if (auto* n = dynamic_cast<TPdfNumber*>(FMediaBox->Items(2))) n->Value = Points;
}

void TMavaPDFPage::SetPageHeight(std::int32_t Points) {
  if (auto* n = dynamic_cast<TPdfNumber*>(FMediaBox->Items(3))) n->Value = Points;
}

// ---- information and catalog ---------------------------------------------

void TPdfInfo::SetCreationDate(double DateTime) {
  Data()->AddItem("CreationDate", std::make_unique<TPdfText>(PdfDateText(DateTime), true));
}

void TPdfInfo::SetModDate(double DateTime) {
  Data()->AddItem("ModDate", std::make_unique<TPdfText>(PdfDateText(DateTime), true));
}

void TPdfInfo::SetCreator(std::string_view Text) { Data()->AddStringItem("Creator", Text); }

void TPdfCatalog::SetPageLayout(TPdfPageLayout Layout) {
  // The mask keeps the index within the four names whatever number the enum carries: 5 would
  // select entry 1, "OneColumn".
  SetNameInPlace(*Data(), "PageLayout", PageLayoutNames[static_cast<int>(Layout) & 3]);
}

void TPdfCatalog::SetPageMode(TPdfPageMode Mode) {
  SetNameInPlace(*Data(), "PageMode", PageModeNames[static_cast<int>(Mode) & 3]);
}

void TPdfCatalog::SetPages(const TMavaPDFDictionary& Pages) {
  // A dictionary of another type is ignored without an error, so "Type" has to be set before this
  // is called.
  if (Pages.TypeOf() == "Pages") Data()->AddItem("Pages", Pages);
}

// ---- image fingerprint ---------------------------------------------------

namespace {

// A rotation by 0 is handled apart because shifting a 32-bit value by 32 is undefined in C++.
// RotatingHash reaches this case with the last byte of a block, where 30 - 2 * 15 is 0.
constexpr std::uint32_t RotateLeft(std::uint32_t V, unsigned N) { return N % 32 == 0 ? V : (V << N) | (V >> (32 - N)); }

}  // namespace

std::uint32_t RotatingHash(const void* Block, std::size_t Length) {
  // Byte by byte the hash is rotated left by 2 and XORed with the byte. Sixteen
  // rotations by 2 turn it once round, so a byte at position k of a 16-byte
  // block ends rotated by 30 - 2k whatever came before, and the blocks'
  // bytes at each position can be XORed together first: one pass of
  // 16-byte XORs instead of a chain of dependent steps per byte.
  const auto* p = static_cast<const std::uint8_t*>(Block);
  if (!p) return 0;
  // With a Length of 18 there is one whole block, and bytes 16 and 17 are left for the plain loop
  // at the end.
  const std::size_t blocks = Length / 16;
  std::uint64_t lanes[2] = {0, 0};
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint64_t v[2];
    // Copying through memcpy puts no demand on the alignment of the caller's block.
    std::memcpy(v, p + 16 * b, 16);
    lanes[0] ^= v[0];
    lanes[1] ^= v[1];
  }
  std::uint8_t column[16];
  // The lanes go back to bytes the same way they came in, so column[k] is the XOR of byte k of the
  // blocks on either byte order.
  std::memcpy(column, lanes, 16);
  std::uint32_t rotating = 0;
  if (blocks > 0)
    for (unsigned k = 0; k < 16; ++k) rotating ^= RotateLeft(column[k], 30 - 2 * k);
  // The remaining bytes follow the definition step by step, continuing from the value of the whole
  // blocks; for input under 16 bytes this loop does all the work from 0.
  for (std::size_t i = 16 * blocks; i < Length; ++i) rotating = RotateLeft(rotating, 2) ^ p[i];
  return rotating;
}

TPdfImageHash::TPdfImageHash(std::uint8_t BitsPerPixel) {
  std::uint8_t bytes[16];
  // 24 bits per pixel makes each word 0x18181818, so pictures of different depth start from
  // different words even when their bytes agree.
  std::memset(bytes, BitsPerPixel, sizeof bytes);
  std::memcpy(Words, bytes, sizeof Words);
}

void TPdfImageHash::Update(const void* Block, std::size_t Length) {
  // The first two checksums are computed for the block alone and XORed in, so the order of blocks
  // does not affect them. The last two receive their former value as input, so callers must feed
  // palette and scan lines in the same order and the same division for equal pictures to match.
  Words[0] ^= BlockChecksum32(Block, Length);
  Words[1] ^= RotatingHash(Block, Length);
  Words[2] = CRC32(Words[2], Block, Length);
  Words[3] = Adler32(Words[3], Block, Length);
}

// ---- the document --------------------------------------------------------

TMavaPDFDocument::TMavaPDFDocument(bool UseOutlines, int CodePage, const IMavaPDFFontFamilies* Families)
    : UseOutlines(UseOutlines),
      FCodePage(CodePage == 0 ? 1252 : CodePage),
      FCharSet(CodePageToCharSet(FCodePage)),
      FFontSource(Families ? Families : &StandardFontFamilies()) {
  SetPaperSize(psA4);
  FCanvas = std::make_unique<TMavaPDFCanvas>(*this);
  // The source is kept by pointer and asked again for faces in FallbackFamilyIndex, so a caller's
  // Families object must outlive the document.
  const IMavaPDFFontFamilies& families = *FFontSource;
  std::string last;
  for (const std::string& name : families.FamilyNames()) {
    // Empty names and those beginning with '@' are left out, and so is a repeat of the name added
    // last. Positions in the resulting list serve as family indexes, so the list must not be
    // reordered later.
    if (name.empty() || name[0] == '@' || name == last) continue;
    if (AddTextToList(FFontFamilies, name, true, true)) last = name;
  }
  CompressionMethod = cmFlateDecode;
  NewDoc();
}

TMavaPDFDocument::~TMavaPDFDocument() { ReleaseDoc(); }

// May run on a document that is already empty, as it does on the first NewDoc. Paper size, family
// list and the fallback results are kept, since they do not refer to the table.
void TMavaPDFDocument::ReleaseDoc() {
  // Everything below refers into the object table: drop the references
  // first, the table last.
  if (FCanvas) FCanvas->SetPage(nullptr);
  FPages.clear();
  FNamedDestinations.clear();
  FPendingLinks.clear();
  FEntries.clear();
  FXObjects.reset();
  while (!FFonts.empty()) FFonts.pop_back();
  FDestinations.clear();
  while (!FWrappers.empty()) FWrappers.pop_back();
  FCatalog = nullptr;
  FInfo = nullptr;
  FRoot = nullptr;
  FOutlineRoot = nullptr;
  FLastOutline = nullptr;
  FXref.reset();
  FHeader.reset();
  FTrailer.reset();
}

void TMavaPDFDocument::NewDoc() {
  FLastOutline = nullptr;
  ReleaseDoc();
  FXref = std::make_unique<TPdfXref>();
  FHeader = std::make_unique<TPdfRawText>("%PDF-1.4\n");
  FTrailer = std::make_unique<TPdfTrailer>();
  FXObjects = std::make_unique<TMavaPDFArray>(FXref.get());

  // The table numbers objects as they are added, so moving these blocks changes the numbering of
  // the file.
  auto* catalogData = FXref->Add(std::make_unique<TMavaPDFDictionary>(FXref.get()));
  catalogData->AddNameItem("Type", "Catalog");
  FTrailer->Attributes.AddItem("Root", *catalogData);
  auto catalog = std::make_unique<TPdfCatalog>();
  catalog->SetData(catalogData);
  FCatalog = catalog.get();
  FWrappers.push_back(std::move(catalog));
  FCatalog->SetPageLayout(TPdfPageLayout::PlSinglePage);

  if (UseOutlines) {
    auto root = std::make_unique<TPdfOutlineRoot>(*this);
    FOutlineRoot = root.get();
    FWrappers.push_back(std::move(root));
    // The root goes in first because SaveToStream walks this list to write the links, and the
    // root's own are written in the same walk.
    FEntries.push_back(FOutlineRoot);
    catalogData->AddItem("Outlines", *FOutlineRoot->Data());
  }

  // ReleaseDoc has cleared FInfo, so this call creates the dictionary that the next lines use.
  Info();
  FInfo->Data()->AddStringItem("Producer", "PDF Engine");
  FTrailer->Attributes.AddItem("Info", *FInfo->Data());
  FInfo->SetCreationDate(NowAsDateTime());

  FRoot = FXref->Add(std::make_unique<TMavaPDFDictionary>(FXref.get()));
  FRoot->AddNameItem("Type", "Pages");
  FRoot->AddItem("Kids", std::make_unique<TMavaPDFArray>(FXref.get()));
  FRoot->AddNumberItem("Count", 0);
  // Comes after "Type" is set on the root; earlier, SetPages would refuse the dictionary and the
  // catalog would have no page tree.
  FCatalog->SetPages(*FRoot);
}

// Creates the dictionary on first use and returns the same one afterwards. It needs the object
// table, so it cannot be called between ReleaseDoc and NewDoc.
TPdfInfo& TMavaPDFDocument::Info() {
  if (!FInfo) {
    auto info = std::make_unique<TPdfInfo>();
    info->SetData(FXref->Add(std::make_unique<TMavaPDFDictionary>(FXref.get())));
    FInfo = info.get();
    FWrappers.push_back(std::move(info));
  }
  return *FInfo;
}

// Kinds outside the enum change nothing. Pages that exist already keep their size, because AddPage
// copies the numbers.
void TMavaPDFDocument::SetPaperSize(int Kind) {
  if (Kind >= psA0 && Kind <= psLargest) {
    FPageWidth = PaperSizes[Kind].Width;
    FPageHeight = PaperSizes[Kind].Height;
    FPaperSize = Kind;
  } else if (Kind == psCustom) {
    FPaperSize = psCustom;
  }
}

void TMavaPDFDocument::SetPageWidth(std::int32_t Points) {
  FPageWidth = std::min(Points, PdfMaxPageSide);
  FPaperSize = psCustom;
}

void TMavaPDFDocument::SetPageHeight(std::int32_t Points) {
  FPageHeight = std::min(Points, PdfMaxPageSide);
  FPaperSize = psCustom;
}

TMavaPDFPage& TMavaPDFDocument::AddPage() {
  // The page tree is missing only after ReleaseDoc without a following NewDoc.
  if (!FRoot) throw EPdfInvalidOperation("AddPage");
  auto* page = FXref->Add(std::make_unique<TMavaPDFPage>(*this, FPageWidth, FPageHeight));
  FPages.push_back(page);
  TMavaPDFArray* kids = FRoot->ArrayByName("Kids");
  kids->Add(*page);
  // The count is taken from the array after the page has joined it, so the two agree.
  FRoot->AddNumberItem("Count", kids->ItemCount());

  page->AddNameItem("Type", "Page");
  page->AddItem("Parent", *FRoot);
  auto resources = std::make_unique<TMavaPDFDictionary>(FXref.get());
  resources->AddItem("Font", std::make_unique<TMavaPDFDictionary>(FXref.get()));
  resources->AddItem("XObject", std::make_unique<TMavaPDFDictionary>(FXref.get()));
  resources->AddItem("ProcSet", TMavaPDFArray::OfNames(FXref.get(), {"PDF", "Text", "ImageC"}));
  page->AddItem("Resources", std::move(resources));
  page->AddItem("MediaBox", TMavaPDFArray::OfNumbers(FXref.get(), {0, 0, FPageWidth, FPageHeight}));
  // The constructor's pointer refers to the box set aside there; it is fetched anew so that the
  // size methods work on the box now in the page.
  page->FMediaBox = page->ArrayByName("MediaBox");
  // The compression method is passed when the stream is made, so a change of CompressionMethod
  // concerns pages added later.
  page->FContents = TPdfStream::CreateRegistered(*FXref, CompressionMethod, FCodePage);
  page->AddItem("Contents", *page->FContents);
  // Must stay last: the canvas takes the font resources, content stream and height from the page,
  // and they have to be in place by then.
  FCanvas->SetPage(page);
  return *page;
}

void TMavaPDFDocument::SaveToStream(TMavaPDFOutStream& Stream, double ModTime) {
  // Called for its exception alone: without a page the save stops here, before any object is
  // changed or any byte written.
  FCanvas->GetPage();
  Info().SetModDate(ModTime == 0 ? NowAsDateTime() : ModTime);
  // The destination is turned into an array at save time, so changes made to it until then count.
  // The removal clears an entry left by an earlier save.
  if (FCatalog->OpenAction)
    FCatalog->Data()->AddItem("OpenAction", FCatalog->OpenAction->GetValue());
  else
    FCatalog->Data()->RemoveItem("OpenAction");
  // Both are tested because UseOutlines is public and can be switched on after NewDoc ran without
  // making a root.
  if (UseOutlines && FOutlineRoot)
    for (TPdfOutlineEntry* entry : FEntries) entry->WriteLinks();
  for (auto& font : FFonts) font->Finish(*this);
  TMavaPDFWrite writer(Stream, FCodePage);
  // Writing comes last, since the steps above still alter the objects it writes.
  SaveObjects(*FXref, *FTrailer, *FHeader, writer);
}

// ---- images and forms ----------------------------------------------------

int TMavaPDFDocument::RegisterXObject(TPdfXObject* Object, std::string_view Name) {
  if (!Object) throw EPdfInvalidValue("RegisterXObject: no AObject");
  if (Object->Attributes().TypeOf() != "XObject") throw EPdfInvalidValue("RegisterXObject: no XObject");
  if (Object->ObjectKind() != TPdfObjectKind::okIndirect)
    throw EPdfInvalidValue("RegisterXObject: no AObject");  // a direct one has no owner here
  // Tested before the duplicate check, so registering the same object a second time gives -1 and
  // no exception.
  if (Object->Attributes().ValueByName("Name")) return -1;
  if (FindXObject(Name)) throw EPdfInvalidValue("RegisterXObject: dup name " + std::string(Name));
  const int index = FXObjects->Add(*Object);
  Object->Attributes().AddNameItem("Name", Name);
  return index;
}

int TMavaPDFDocument::AddXObject(std::string_view Name, std::unique_ptr<TPdfXObject> Object) {
  // Checked before the object enters the table, though RegisterXObject checks again, so that a
  // refused name leaves no stray object to be written.
  if (FindXObject(Name)) throw EPdfInvalidValue("AddXObject: dup name " + std::string(Name));
  if (!Object || Object->Attributes().TypeOf() != "XObject" || !Object->Attributes().ValueByName("Subtype"))
    throw EPdfInvalidValue("AddXObject: invalid TMavaPDFImage " + std::string(Name));
  return RegisterXObject(FXref->Add(std::move(Object)), Name);
}

TPdfXObject* TMavaPDFDocument::FindXObject(std::string_view Name) const {
  // The count is 0 when there is no array, so a search on a released document finds nothing.
  for (int i = 0; i < XObjectCount(); ++i) {
    auto* x = dynamic_cast<TPdfXObject*>(FXObjects->Items(i));
    if (!x) continue;
    const TPdfName* n = x->Attributes().NameByName("Name");
    if (n && n->Value == Name) return x;
  }
  return nullptr;
}

std::string TMavaPDFDocument::FindImage(const std::uint32_t Hash[4], std::int32_t Width, std::int32_t Height) const {
  for (int i = 0; i < XObjectCount(); ++i) {
    auto* x = dynamic_cast<TPdfXObject*>(FXObjects->Items(i));
    // The length comes from the member because the parameter Hash is only a pointer, whose sizeof
    // would not cover the four words.
    if (!x || std::memcmp(x->Hash, Hash, sizeof x->Hash) != 0) continue;
    const TPdfNumber* w = x->Attributes().NumberByName("Width");
    const TPdfNumber* h = x->Attributes().NumberByName("Height");
    const TPdfName* n = x->Attributes().NameByName("Name");
    // Size is compared besides the fingerprint, as the same bytes can form 10 by 20 or 20 by 10
    // pixels. Objects lacking a width, height or name are passed over.
    if (w && h && n && w->Value == Width && h->Value == Height) return n->Value;
  }
  return {};
}

// ---- fonts ---------------------------------------------------------------

TMavaPDFFont& TMavaPDFDocument::AddFont(std::unique_ptr<TMavaPDFFont> Font) {
  if (!Font) throw EPdfInvalidValue("AddFont");
  // The first font is "F0" and the third "F2". Names stay unique because fonts leave the list only
  // when the whole document is released.
  Font->Name = "F" + std::to_string(FFonts.size());
  if (Font->Data) Font->Data->AddNameItem("Name", Font->Name);
  FFonts.push_back(std::move(Font));
  // The list holds pointers, so this reference survives later growth of the list.
  return *FFonts.back();
}

int TMavaPDFDocument::FallbackFamilyIndex(char16_t Ch) {
  // Right-to-left scripts need shaping and reordering that the companion's
  // glyph-per-character strings cannot give: another family would show
  // their letters unjoined and reversed, so they get none.
  if ((Ch >= 0x0590 && Ch <= 0x08FF) || (Ch >= 0xFB1D && Ch <= 0xFDFF) || (Ch >= 0xFE70 && Ch <= 0xFEFF)) return -1;
  // Halves of characters beyond the first plane (no format-4 map has them),
  // private use and control codes: no family is searched for them, which
  // would read every installed font for nothing.
  if (Ch < 0x20 || (Ch >= 0x7F && Ch < 0xA0) || (Ch >= 0xD800 && Ch <= 0xF8FF) || Ch >= 0xFFF0) return -1;
  // Misses are remembered as -1 too, so a character that no family has costs one full search only.
  if (const auto it = FFallbacks.find(Ch); it != FFallbacks.end()) return it->second;
  const int count = static_cast<int>(FFontFamilies.size());
  FFallbackFaces.resize(static_cast<std::size_t>(count));
  FFallbackOpened.resize(static_cast<std::size_t>(count), false);
  auto has = [&](int Index) {
    const auto i = static_cast<std::size_t>(Index);
    if (!FFallbackOpened[i]) {
      // Set before the attempt, so a face that cannot be opened is not tried again for the next
      // character.
      FFallbackOpened[i] = true;
      FFallbackFaces[i] = FFontSource->OpenFace(FFontFamilies[i], false, false);
      // Only TrueType outlines make a CIDFontType2 program.
      if (FFallbackFaces[i] && FFallbackFaces[i]->Table(SfntTag("glyf")).empty()) FFallbackFaces[i].reset();
    }
    // Glyph 0 is the missing-glyph shape in TrueType fonts, so it counts as not having the
    // character.
    return FFallbackFaces[i] && FFallbackFaces[i]->GlyphOf(Ch) != 0;
  };
  int found = -1;
  // Keeps a run of foreign characters in one font: if family 7 served the last one and has this
  // one as well, it wins over family 2. The answer for a character can therefore depend on those
  // asked before.
  if (FLastFallback >= 0 && FLastFallback < count && has(FLastFallback)) found = FLastFallback;
  for (int i = 0; found < 0 && i < count; ++i)
    if (has(i)) found = i;
  if (found >= 0) FLastFallback = found;
  FFallbacks.emplace(Ch, found);
  // This is a position from 0; FindTrueTypeFont expects a face index, which is one higher.
  return found;
}

TMavaPDFFont* TMavaPDFDocument::FindStandardFont(std::string_view BaseName) const {
  for (const auto& f : FFonts)
    if (f->IsStandard() && f->BaseName() == BaseName) return f.get();
  return nullptr;
}

TMavaPDFFont* TMavaPDFDocument::FindTrueTypeFont(int FaceIndex, int Style, int CharSet) const {
  for (const auto& f : FFonts)
    if (f->IsSimpleTrueType() && f->FaceIndex() == FaceIndex && f->Style() == Style && f->CharSet() == CharSet)
      return f.get();
  return nullptr;
}

TMavaPDFFontTrueType* TMavaPDFDocument::FindFontByLogFont(const TPdfLogFont& LogFont) const {
  for (const auto& f : FFonts) {
    auto* t = dynamic_cast<TMavaPDFFontTrueType*>(f.get());
    // Composite fonts made for fallback text may share a logical font, so only simple ones
    // qualify.
    if (!t || !t->IsSimpleTrueType()) continue;
    const TPdfLogFont& l = t->LogFont();
    if (l.Weight == LogFont.Weight && l.Italic == LogFont.Italic && l.Underline == LogFont.Underline &&
        l.StrikeOut == LogFont.StrikeOut && l.CharSet == LogFont.CharSet && l.FaceName == LogFont.FaceName)
      return t;
  }
  return nullptr;
}

TMavaPDFFont* TMavaPDFDocument::CreateStandardFont(std::string_view BaseName) {
  // The null result tells the caller to look for another kind of font; StandardFont, by contrast,
  // gives one in each case.
  if (!UseStandardFonts || !IsStandardFontName(BaseName)) return nullptr;
  return &StandardFont(BaseName);
}

TMavaPDFFont& TMavaPDFDocument::StandardFont(std::string_view BaseName) {
  if (TMavaPDFFont* f = FindStandardFont(BaseName)) return *f;
  const std::string_view name = IsStandardFontName(BaseName) ? BaseName : std::string_view("Helvetica");
  // Looks again under the name finally chosen, so that several unknown names share one Helvetica
  // instead of each adding its own.
  if (TMavaPDFFont* f = FindStandardFont(name)) return *f;
  return AddFont(std::make_unique<TMavaPDFFontType1>(*FXref, std::string(name)));
}
