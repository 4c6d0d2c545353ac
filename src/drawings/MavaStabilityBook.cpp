// The booklet's tree, its pictures and its section of the model file.
#include "drawings/MavaStabilityBook.h"

#include <QCryptographicHash>
#include <QPainter>

#include <algorithm>
#include <typeinfo>

#include "drawings/MavaStabilityBookChapters.h"
#include "foundation/MavaFileBuffer.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

// The smallest record a child can have: kind, switch, caption length, count.
constexpr std::int64_t MinNodeRecord = 1 + 1 + 4 + 4;

// Replaces the first %s and no later one; a text without the placeholder comes back unchanged, so
// the value is then not shown.
std::string ReplaceFirst(std::string Text, const std::string& Value) {
  const auto p = Text.find("%s");
  if (p != std::string::npos) Text.replace(p, 2, Value);
  return Text;
}

// A copy of a graphic of the report's family; nil for any other class,
// after telling the user with Message (the class name filled in).
std::unique_ptr<TReportGraphic> CopyGraphic(const TMavaGraphic* Graphic, const char* Message, bool Fill) {
  // No graphic is a valid request for no picture and gives no message.
  if (!Graphic) return nullptr;
  if (const auto* g = dynamic_cast<const TReportGraphic*>(Graphic)) return g->Clone();
  // The pointer is dereferenced so that typeid names the object's actual class and not
  // TMavaGraphic; the spelling of the name depends on the compiler.
  const std::string Name = typeid(*Graphic).name();
  MessageDlg(Fill ? ReplaceFirst(Translate(Message), Name) : Translate(Message) + Name, mtError, mbOK);
  return nullptr;
}

// The raster form the digest is taken over.
QImage DigestForm(const TReportGraphic& Graphic) {
  QImage Image;
  switch (Graphic.Kind()) {
    case TReportGraphicKind::Bitmap: Image = static_cast<const TBitmapGraphic&>(Graphic).Bitmap.Image; break;
    case TReportGraphicKind::JPEG:
    case TReportGraphicKind::PNG: Image = static_cast<const TCompressedRasterGraphic&>(Graphic).Image(); break;
    case TReportGraphicKind::Metafile: {
      const auto& M = static_cast<const TMetafileGraphic&>(Graphic).Metafile;
      int w = M.Width(), h = M.Height();
      // The null image returned here adds nothing to the digest, so unusable metafiles share one
      // digest.
      if (w < 1 || h < 1 || M.Empty()) return {};
      // A picture that announces a huge frame is drawn smaller: equal
      // pictures still give equal pixels.
      constexpr int Largest = 1024;
      if (w > Largest || h > Largest) {
        // The longer side becomes 1024: a 4096 x 512 frame has s = 0.25 and is drawn at 1024 x
        // 128. The lower limit of 1 keeps a very thin frame from losing a side altogether.
        const double s = double(Largest) / std::max(w, h);
        w = std::max(1, int(w * s));
        h = std::max(1, int(h * s));
      }
      Image = QImage(w, h, QImage::Format_RGB888);
      // A new QImage holds uninitialised pixels. Without the fill, the parts the metafile leaves
      // unpainted would make the digest differ from run to run.
      Image.fill(Qt::white);
      QPainter P(&Image);
      M.Draw(P, QRectF(0, 0, w, h));
      return Image;
    }
  }
  if (Image.isNull()) return Image;
  // These layouts are hashed as they stand, the palette formats together with their colour table.
  switch (Image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB888:
    case QImage::Format_ARGB32: return Image;
    default: break;
  }
  // Formats whose layout depends on the device (or that hold an unused
  // byte) are compared as 24 bits, those with alpha as plain ARGB.
  return Image.hasAlphaChannel() ? Image.convertToFormat(QImage::Format_ARGB32)
                                 : Image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

// --- pictures -------------------------------------------------------------------

std::uint8_t StabilityBookPictureFormat(const TReportGraphic& Graphic) {
  // These numbers are part of the file format and must stay the inverse of
  // NewStabilityBookGraphic. Records store them plus one, because 0 there means no picture.
  switch (Graphic.Kind()) {
    case TReportGraphicKind::JPEG: return 0;
    case TReportGraphicKind::Metafile: return 1;
    case TReportGraphicKind::Bitmap: return 2;
    case TReportGraphicKind::PNG: return 3;
  }
  return 0;
}

std::unique_ptr<TReportGraphic> NewStabilityBookGraphic(std::uint8_t Format) {
  // Makes an empty graphic for LoadPicture to fill. An unknown number gives null, which the
  // loaders turn into a failed read.
  switch (Format) {
    case 0: return std::make_unique<TJPEGGraphic>();
    case 1: return std::make_unique<TMetafileGraphic>();
    case 2: return std::make_unique<TBitmapGraphic>();
    case 3: return std::make_unique<TPNGGraphic>();
    default: return nullptr;
  }
}

bool StabilityBookPictureEmpty(const TReportGraphic* Graphic) {
  if (!Graphic) return true;
  if (Graphic->Kind() == TReportGraphicKind::Metafile)
    return static_cast<const TMetafileGraphic*>(Graphic)->Metafile.Empty();
  // The width is widened before multiplying, as a product such as 70000 x 70000 does not fit in 32
  // bits.
  return std::int64_t{Graphic->Width()} * Graphic->Height() < 1;
}

// Hashes the colour table and then the pixel rows of the raster form. The size is not part of the
// hash, so FindOrAddPicture compares width and height separately.
std::array<std::uint8_t, 16> StabilityBookPictureDigest(const TReportGraphic& Graphic) {
  const QImage Image = DigestForm(Graphic);
  QCryptographicHash Hash(QCryptographicHash::Md5);
  if (!Image.isNull()) {
    // Two palette pictures can hold the same indexes and show different colours; the table tells
    // them apart.
    for (QRgb c : Image.colorTable()) Hash.addData(QByteArrayView(reinterpret_cast<const char*>(&c), sizeof c));
    // Just the bytes that hold pixels are hashed, since QImage pads its rows to four bytes and the
    // padding has no defined content. Five pixels of 24 bits need 15 bytes of a 16-byte row; ten
    // pixels of 1 bit need (10 + 7) / 8 = 2.
    const qsizetype RowBytes = (qsizetype(Image.width()) * Image.depth() + 7) / 8;
    for (int y = 0; y < Image.height(); ++y)
      Hash.addData(QByteArrayView(reinterpret_cast<const char*>(Image.constScanLine(y)), RowBytes));
  }
  const QByteArray R = Hash.result();
  std::array<std::uint8_t, 16> Digest{};
  std::copy_n(R.cbegin(), std::min<qsizetype>(16, R.size()), Digest.begin());
  return Digest;
}

// Brings raster pictures of more than 24 bits per pixel down to 24 by painting them on white.
// Metafiles, shallower pictures and PNGs with real transparency are left alone.
void FlattenStabilityBookPicture(TReportGraphic& Graphic) {
  if (Graphic.Kind() == TReportGraphicKind::Metafile) return;
  const bool IsBitmap = Graphic.Kind() == TReportGraphicKind::Bitmap;
  const QImage& Image = IsBitmap ? static_cast<TBitmapGraphic&>(Graphic).Bitmap.Image
                                 : static_cast<TCompressedRasterGraphic&>(Graphic).Image();
  if (Image.isNull() || Image.depth() <= 24) return;
  const bool HasAlpha = Image.hasAlphaChannel();
  // An alpha channel does not prove transparency, so a PNG is searched for a pixel below 255. One
  // that turns out fully opaque goes on to be flattened.
  if (Graphic.Kind() == TReportGraphicKind::PNG && HasAlpha) {
    const QImage A = Image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < A.height(); ++y) {
      const QRgb* Row = reinterpret_cast<const QRgb*>(A.constScanLine(y));
      for (int x = 0; x < A.width(); ++x)
        if (qAlpha(Row[x]) < 255) return;  // transparency stays as read
    }
  }
  QImage Flat(Image.size(), IsBitmap ? QImage::Format_BGR888 : QImage::Format_RGB888);
  // White is what shows through wherever the picture is translucent.
  Flat.fill(Qt::white);
  {
    // The inner block ends the painter before Flat is moved away; a painter must not outlive the
    // use of its image. Image still refers to the graphic's own pixels, so the painting also has
    // to come before they are replaced.
    QPainter P(&Flat);
    P.drawImage(0, 0, Image);
  }
  if (IsBitmap) {
    static_cast<TBitmapGraphic&>(Graphic).Bitmap.Image = std::move(Flat);
  } else {
    auto& R = static_cast<TCompressedRasterGraphic&>(Graphic);
    // An opaque picture keeps its colours, so the file bytes still show it
    // (and a JPEG is not encoded a second time).
    bool Opaque = !HasAlpha;
    // Only when no pixel is below 255 did painting on white leave the colours unchanged, which
    // decides below whether the file bytes may stay.
    if (HasAlpha) {
      Opaque = true;
      const QImage A = Image.convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < A.height() && Opaque; ++y) {
        const QRgb* Row = reinterpret_cast<const QRgb*>(A.constScanLine(y));
        for (int x = 0; x < A.width(); ++x)
          if (qAlpha(Row[x]) < 255) {
            Opaque = false;
            break;
          }
      }
    }
    if (Opaque)
      R.ConvertPixels(std::move(Flat));
    else
      R.SetImage(std::move(Flat));
  }
}

// Stores a copy, so the caller keeps its graphic. With no graphic or one of a foreign class the
// image ends up without a picture, and Format keeps its former value.
void TMavaStabilityBookImage::SetPicture(const TMavaGraphic* Graphic) {
  Picture.reset();
  Picture = CopyGraphic(Graphic, "Invalid image type: %s", true);
  Format = Picture ? StabilityBookPictureFormat(*Picture) : Format;
}

// Writes a format byte, the texts and options, then the picture. An image without a usable picture
// is a lone 0 byte, so its description and options are not stored.
void TMavaStabilityBookImage::SaveBinary(TMavaFileBuffer& B) const {
  if (StabilityBookPictureEmpty(Picture.get())) {
    B.AddByte(0);
    return;
  }
  // The format is taken from the picture itself and not from Format: a JPEG writes 1, a PNG 4.
  B.AddByte(static_cast<std::uint8_t>(StabilityBookPictureFormat(*Picture) + 1));
  B.AddString(Description);
  B.AddByte(Option1);
  B.AddByte(static_cast<std::uint8_t>(Option2));
  B.AddPicture(*Picture);
}

void TMavaStabilityBookImage::LoadBinary(TMavaFileBuffer& B) {
  std::uint8_t f = 0;
  B.LoadByte(f);
  // Nothing follows a 0 byte; reading on would take bytes of the next record.
  if (f == 0) return;
  B.LoadString(Description);
  B.LoadByte(Option1);
  std::uint8_t o = 0;
  B.LoadByte(o);
  Option2 = o;
  // Undoes the shift by one: 4 becomes 3, a PNG, while 5 becomes 4, for which no graphic exists.
  Picture = NewStabilityBookGraphic(static_cast<std::uint8_t>(f - 1));
  if (!Picture) {
    // No format of ours: the picture record that follows has no known
    // reader, so the rest of the section cannot be found.
    B.FailRead();
    return;
  }
  Format = static_cast<std::uint8_t>(f - 1);
  // A picture that cannot be read or has no area is dropped, but the image stays in its chapter
  // with the description and options already read.
  if (!B.LoadPicture(*Picture) || StabilityBookPictureEmpty(Picture.get())) {
    Picture.reset();
    return;
  }
  FlattenStabilityBookPicture(*Picture);
}

void TMavaStabilityBookCover::SetPicture(const TMavaGraphic* Graphic) {
  Picture.reset();
  // The cached digest is recognised by the picture's address, and a new picture may be allocated
  // where the old one was. Without this reset the old digest could then pass for the new
  // picture's.
  FDigestOf = nullptr;
  Picture = CopyGraphic(Graphic, "Invalid image type: ", false);
  Format = Picture ? StabilityBookPictureFormat(*Picture) : Format;
}

// Computes the digest on first use and keeps it for as long as Picture is the same object. Code
// that changes the pixels in place must also reset FDigestOf. Without a picture the result has no
// meaning, so callers test Picture first.
const std::array<std::uint8_t, 16>& TMavaStabilityBookCover::Digest() const {
  if (Picture && FDigestOf != Picture.get()) {
    FDigest = StabilityBookPictureDigest(*Picture);
    FDigestOf = Picture.get();
  }
  return FDigest;
}

// An empty cover still writes its 0 byte. Documents refer to covers by position, so leaving one
// out would shift the indexes of those behind it.
void TMavaStabilityBookCover::SaveBinary(TMavaFileBuffer& B) const {
  if (StabilityBookPictureEmpty(Picture.get())) {
    B.AddByte(0);
    return;
  }
  B.AddByte(static_cast<std::uint8_t>(StabilityBookPictureFormat(*Picture) + 1));
  B.AddString(Name);
  B.AddBoolean(Option);
  B.AddPicture(*Picture);
}

void TMavaStabilityBookCover::LoadBinary(TMavaFileBuffer& B) {
  std::uint8_t f = 0;
  B.LoadByte(f);
  if (f == 0) return;
  B.LoadString(Name);
  B.LoadBoolean(Option);
  Picture = NewStabilityBookGraphic(static_cast<std::uint8_t>(f - 1));
  if (!Picture) {
    // The length of an unknown picture record cannot be told, so nothing after it could be read in
    // step.
    B.FailRead();
    return;
  }
  Format = static_cast<std::uint8_t>(f - 1);
  // Only the picture goes; the cover keeps its place in the pool and the later indexes stay right.
  if (!B.LoadPicture(*Picture) || StabilityBookPictureEmpty(Picture.get())) Picture.reset();
}

// --- node -------------------------------------------------------------------------

TTavren* TMavaStabilityBookNode::Model() const { return Owner ? Owner->GetOwnerModel() : nullptr; }

// The root has no parent and cannot move. Of three siblings, those at 0 and 1 can move down.
bool TMavaStabilityBookNode::CanMoveDown() const {
  return Parent && Parent->IndexOf(this) < Parent->Count() - 1;
}

bool TMavaStabilityBookNode::CanMoveUp() const { return Parent && Parent->IndexOf(this) > 0; }

// A node of kind 0 is a mere container and needs an enabled node somewhere below it; other kinds
// count by themselves.
bool TMavaStabilityBookNode::HasContent() const {
  return CanGenerate() && (Kind() != 0 || EnabledNodeCount() > 0);
}

// The search starts at the node itself, so a document returns itself, and otherwise the nearest
// document above is found. Null means that none lies on the way to the root.
TMavaStabilityBookDocument* TMavaStabilityBookNode::GetDocument() {
  for (TMavaStabilityBookNode* N = this; N; N = N->Parent)
    if (auto* D = dynamic_cast<TMavaStabilityBookDocument*>(N)) return D;
  return nullptr;
}

// A plain node has nothing to show without children. Chapters override this, as they have content
// of their own.
bool TMavaStabilityBookNode::CanGenerate() const { return IsEnabled() && !Children.empty(); }

// Climbs to the root, so switching off one node switches off all below it while their own switches
// keep their values. The call is virtual: a chapter on the way also adds its own conditions.
bool TMavaStabilityBookNode::IsEnabled() const { return Enabled && (!Parent || Parent->IsEnabled()); }

int TMavaStabilityBookNode::Level() const { return Parent ? Parent->Level() + 1 : 0; }

// Marks the model as changed only for a real change. Loading, copying and clearing write Enabled
// directly and so leave the mark alone.
void TMavaStabilityBookNode::SetEnabled(bool Value) {
  if (Value == Enabled) return;
  Enabled = Value;
  if (TTavren* M = Model()) M->SetFileChanged(true);
}

bool TMavaStabilityBookNode::HasCalculatingChapter() const {
  if (!IsEnabled()) return false;
  return std::any_of(Children.begin(), Children.end(), [](const auto& C) { return C->HasCalculatingChapter(); });
}

// Counts descendants without the node itself and leaves out the whole branch of a child that is
// off. Two enabled children, one of them with three enabled leaves, give (1 + 3) + (1 + 0) = 5.
int TMavaStabilityBookNode::EnabledNodeCount() const {
  int n = 0;
  for (const auto& C : Children)
    if (C->IsEnabled()) n += 1 + C->EnabledNodeCount();
  return n;
}

// Appends matches to List without clearing it, parents before children and siblings in order.
// Nodes that are switched off are included.
void TMavaStabilityBookNode::CollectByKind(std::uint8_t AKind, std::vector<TMavaStabilityBookNode*>& List) {
  if (Kind() == AKind) List.push_back(this);
  for (const auto& C : Children) C->CollectByKind(AKind, List);
}

void TMavaStabilityBookNode::CollectChapters(std::vector<TMavaStabilityBookChapter*>& List) {
  if (auto* C = dynamic_cast<TMavaStabilityBookChapter*>(this)) List.push_back(C);
  for (const auto& C : Children) C->CollectChapters(List);
}

// Rebuilds this branch as a deep copy of Source. Settings come before children, and each child is
// created by its kind and then assigned in the same way; a kind without a class is left out with
// its branch.
void TMavaStabilityBookNode::Assign(const TMavaStabilityBookNode& Source, bool Foreign) {
  // Clear would destroy the very children that are to be copied.
  if (&Source == this) return;
  Clear();
  AssignSettings(Source, Foreign);
  for (const auto& C : Source.Children)
    if (TMavaStabilityBookNode* N = CreateChapter(C->Kind())) N->Assign(*C, Foreign);
}

// The part of Assign that a class extends for its own fields; overrides call this one first.
// Children are not handled here.
void TMavaStabilityBookNode::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  (void)Foreign;
  Caption = Source.Caption;
  Enabled = Source.Enabled;
}

bool TMavaStabilityBookNode::SupportedByFileVersion(int Version) const {
  (void)Version;
  return true;
}

// Returns the node to the state LoadNodeRecord starts from; the caption becomes the title of its
// kind. Pointers to former children are invalid afterwards.
void TMavaStabilityBookNode::Clear() {
  Enabled = true;
  Caption = GetKindTitle();
  Children.clear();
}

void TMavaStabilityBookNode::NotifyRemoved(const TMavaBookletRemoval& Object) {
  for (const auto& C : Children) C->NotifyRemoved(Object);
}

void TMavaStabilityBookNode::ApplyGeneralSettings(const TStabilityGeneralSettings& Settings) {
  for (const auto& C : Children) {
    // The reference a child receives ends with this pass of the loop, so an override must copy
    // whatever it wants to keep.
    const TStabilityGeneralSettings Copy = Settings;
    C->ApplyGeneralSettings(Copy);
  }
}

int TMavaStabilityBookNode::Depth() const {
  int d = 0;
  for (const TMavaStabilityBookNode* N = Parent; N; N = N->Parent) ++d;
  return d;
}

// Reads switch, caption and children, but not the kind, which the caller has already consumed in
// order to create the node. It recurses through the children's LoadBinary, and a failure shows in
// B.ReadError while the nodes read so far remain.
void TMavaStabilityBookNode::LoadNodeRecord(TMavaFileBuffer& B) {
  Clear();
  B.LoadBoolean(Enabled);
  B.LoadString(Caption);
  std::int32_t n = 0;
  B.LoadInteger(n);
  // The count is checked before memory is reserved for it, so a damaged number cannot ask for a
  // huge allocation.
  if (n <= 0 || !B.CheckCount(n, MinNodeRecord)) return;
  // Each level of the tree is a level of recursion; the limit keeps a damaged file from exhausting
  // the stack. A childless node at the limit is still accepted, since it returned above.
  if (Depth() >= MaxDepth) {
    B.FailRead();
    return;
  }
  Children.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    std::uint8_t k = 0;
    B.LoadByte(k);
    if (B.ReadError) break;
    // The child is linked to its parent before its record is read, because Depth counts the parent
    // links.
    TMavaStabilityBookNode* C = CreateChapter(k);
    if (!C) {
      // Kind 2 has no class and no record the reader could skip.
      B.FailRead();
      break;
    }
    // Virtual, so that a chapter also reads its images and fields, which lie between this child's
    // children and the next sibling.
    C->LoadBinary(B);
  }
}

// Writes the counterpart of LoadNodeRecord. The count and the loop must use the same test: a child
// counted but not written would put the reader out of step.
void TMavaStabilityBookNode::SaveNodeRecord(TMavaFileBuffer& B) const {
  const int v = B.Version;
  B.AddBoolean(Enabled);
  B.AddString(Caption);
  std::int32_t n = 0;
  for (const auto& C : Children)
    if (C->SupportedByFileVersion(v)) ++n;
  B.AddInteger(n);
  for (const auto& C : Children)
    if (C->SupportedByFileVersion(v)) C->SaveBinary(B);
}

void TMavaStabilityBookNode::LoadBinary(TMavaFileBuffer& B) { LoadNodeRecord(B); }

// The kind goes first so that the reader can create the right class before reading the rest.
void TMavaStabilityBookNode::SaveBinary(TMavaFileBuffer& B) const {
  B.AddByte(Kind());
  SaveNodeRecord(B);
}

TMavaStabilityBookNode* TMavaStabilityBookNode::Child(int Index) const {
  return Index >= 0 && Index < Count() ? Children[static_cast<std::size_t>(Index)].get() : nullptr;
}

int TMavaStabilityBookNode::IndexOf(const TMavaStabilityBookNode* Node) const {
  for (std::size_t i = 0; i < Children.size(); ++i)
    if (Children[i].get() == Node) return static_cast<int>(i);
  return -1;
}

// Creates a node for the same booklet and appends it. The result belongs to this node; null means
// that the kind has no class.
TMavaStabilityBookNode* TMavaStabilityBookNode::CreateChapter(std::uint8_t AKind) {
  auto N = NewStabilityBookNode(Owner, AKind);
  return N ? AddChild(std::move(N)) : nullptr;
}

// Takes ownership and returns a plain pointer, which stays valid while other children come and go
// because the nodes live on the heap. The node must have been taken from any former parent first.
TMavaStabilityBookNode* TMavaStabilityBookNode::AddChild(std::unique_ptr<TMavaStabilityBookNode> Node) {
  if (!Node) return nullptr;
  Node->Parent = this;
  Children.push_back(std::move(Node));
  return Children.back().get();
}

// Hands ownership to the caller, so dropping the result destroys the node with its branch. A node
// that is not a direct child gives null and changes nothing.
std::unique_ptr<TMavaStabilityBookNode> TMavaStabilityBookNode::TakeChild(TMavaStabilityBookNode* Node) {
  const int i = IndexOf(Node);
  if (i < 0) return nullptr;
  auto R = std::move(Children[static_cast<std::size_t>(i)]);
  // Removes the empty slot left by the move; the loops over Children expect no null entries.
  Children.erase(Children.begin() + i);
  R->Parent = nullptr;
  return R;
}

std::string TMavaStabilityBookNode::GetKindTitle() const { return StabilityBookKindTitle(Kind()); }

// --- chapter ------------------------------------------------------------------------

bool TMavaStabilityBookChapter::HasOptions() const { return StabilityBookKindInfo(Kind()).HasOptions; }

// Unlike a plain node, a chapter needs no children.
bool TMavaStabilityBookChapter::CanGenerate() const { return IsEnabled(); }

// Adds to the switches up the tree that the chapter is not empty and that the model has the data
// it needs. A parent chapter failing this turns off its subchapters too.
bool TMavaStabilityBookChapter::IsEnabled() const {
  return TMavaStabilityBookNode::IsEnabled() && !IsEmpty() && DataCondition();
}

// A kind without a condition passes even when there is no model; a kind with one fails then.
bool TMavaStabilityBookChapter::DataCondition() const {
  const auto Condition = StabilityBookKindInfo(Kind()).Condition;
  if (!Condition) return true;
  const TTavren* M = Model();
  return M && Condition(*M);
}

// Answers for this chapter alone. The document, itself a chapter, goes back to the node's version,
// which asks its children.
bool TMavaStabilityBookChapter::HasCalculatingChapter() const {
  return StabilityBookKindInfo(Kind()).Calculating && IsEnabled();
}

// SaveNodeRecord uses this to leave out what an older reader would not know. A chapter whose
// FirstVersion is 222 is missing from a version 214 file, together with its children.
bool TMavaStabilityBookChapter::SupportedByFileVersion(int Version) const {
  return Version >= StabilityBookKindInfo(Kind()).FirstVersion;
}

void TMavaStabilityBookChapter::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookNode::AssignSettings(Source, Foreign);
  if (const auto* S = dynamic_cast<const TMavaStabilityBookChapter*>(&Source))
    for (const auto& I : S->Images) {
      // Images are appended, so the chapter has to be empty beforehand; Assign sees to that with
      // Clear.
      TMavaStabilityBookImage* N = AddImage();
      N->SetPicture(I->Picture.get());
      N->Description = I->Description;
    }
}

void TMavaStabilityBookChapter::Clear() {
  TMavaStabilityBookNode::Clear();
  Images.clear();
}

TMavaStabilityBookImage* TMavaStabilityBookChapter::Image(int Index) const {
  return Index >= 0 && Index < ImageCount() ? Images[static_cast<std::size_t>(Index)].get() : nullptr;
}

// The returned pointer survives further additions, since the vector moves only the owning pointers
// and not the images.
TMavaStabilityBookImage* TMavaStabilityBookChapter::AddImage() {
  Images.push_back(std::make_unique<TMavaStabilityBookImage>(this));
  return Images.back().get();
}

// The record is the node part with all children, then the images, then the fields of the class. An
// override of LoadFields can therefore rely on the images being there, as the document does for
// old files.
void TMavaStabilityBookChapter::LoadBinary(TMavaFileBuffer& B) {
  LoadNodeRecord(B);
  std::int32_t n = 0;
  B.LoadInteger(n);
  // An image without a picture takes a single byte, hence the least size of 1.
  if (n > 0 && B.CheckCount(n, 1)) {
    Images.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i) AddImage()->LoadBinary(B);
  }
  LoadFields(B);
}

void TMavaStabilityBookChapter::SaveBinary(TMavaFileBuffer& B) const {
  B.AddByte(Kind());
  SaveNodeRecord(B);
  B.AddInteger(ImageCount());
  for (const auto& I : Images) I->SaveBinary(B);
  SaveFields(B);
}

// --- document --------------------------------------------------------------------

bool TMavaStabilityBookDocument::HasCalculatingChapter() const { return TMavaStabilityBookNode::HasCalculatingChapter(); }

void TMavaStabilityBookDocument::Clear() {
  TMavaStabilityBookChapter::Clear();
  Title = Translate("Loading and stability manual");
  Text2.clear();
  Text3.clear();
  Text4.clear();
  Flag1 = true;
  Flag2 = false;
  Number = -1;
  Text5.clear();
  Flag3 = false;
  // The document only refers to a cover of the booklet's pool; dropping the reference leaves the
  // picture there.
  CoverPicture = nullptr;
  Flag4 = false;
}

void TMavaStabilityBookDocument::AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) {
  TMavaStabilityBookChapter::AssignSettings(Source, Foreign);
  const auto* S = dynamic_cast<const TMavaStabilityBookDocument*>(&Source);
  if (!S) return;
  Title = S->Title;
  Text2 = S->Text2;
  Text3 = S->Text3;
  Text4 = S->Text4;
  Flag1 = S->Flag1;
  Flag2 = S->Flag2;
  Number = S->Number;
  Option1 = S->Option1;
  Option2 = S->Option2;
  Text5 = S->Text5;
  Flag3 = S->Flag3;
  Flag4 = S->Flag4;
  CoverPicture = nullptr;
  if (S->CoverPicture) {
    // Within one booklet both documents can share the same cover.
    if (S->Owner == Owner) {
      CoverPicture = S->CoverPicture;
    } else if (S->CoverPicture->Picture && Owner) {
      // A picture of another booklet's pool cannot be referred to.
      bool Found = false;
      // The result is not null: either an equal picture of this pool is found or a copy is added.
      CoverPicture = Owner->FindOrAddPicture(*S->CoverPicture->Picture, S->CoverPicture->Name, Found);
      // A cover that was already in the pool may serve other documents, so its Option is left as
      // it is.
      if (!Found) CoverPicture->Option = S->CoverPicture->Option;
    }
  }
}

// Each field is read from the version that introduced it, in the order SaveFields writes. A
// version 222 file ends with Flag2; Option2, Flag3, the cover and Flag4 then keep the values they
// had.
void TMavaStabilityBookDocument::LoadFields(TMavaFileBuffer& B) {
  const int v = B.Version;
  if (v >= 198) {
    B.LoadString(Title);
    B.LoadString(Text2);
    B.LoadString(Text3);
    B.LoadString(Text4);
    B.LoadBoolean(Flag1);
    B.LoadInteger(Number);
    B.LoadByte(Option1);
  }
  if (v >= 214) B.LoadString(Text5);
  if (v >= 222) B.LoadBoolean(Flag2);
  if (v >= 223) B.LoadByte(Option2);
  if (v >= 228) B.LoadBoolean(Flag3);
  if (v >= 234) {
    std::int32_t i = -1;
    B.LoadInteger(i);
    // The index refers to the pool, which the booklet reads before the tree. An index of -1 or
    // beyond the pool gives no cover.
    CoverPicture = Owner ? Owner->Picture(i) : nullptr;
  }
  if (v >= 267) B.LoadBoolean(Flag4);
  // Before the pool, a document's first picture was its cover.
  if (v >= 198 && v <= 233 && !Images.empty() && Owner) {
    const TMavaStabilityBookImage& First = *Images.front();
    if (First.Picture) {
      bool Found = false;
      CoverPicture = Owner->FindOrAddPicture(*First.Picture, First.Description, Found);
      CoverPicture->Option = First.Option2 == 5;
    }
    // Removes all images and not just the first. It has to come last, because First refers to an
    // element of Images.
    Images.clear();
  }
}

// The version tests and their order must stay equal to those of LoadFields, as nothing in the file
// marks where a field begins.
void TMavaStabilityBookDocument::SaveFields(TMavaFileBuffer& B) const {
  const int v = B.Version;
  if (v >= 198) {
    B.AddString(Title);
    B.AddString(Text2);
    B.AddString(Text3);
    B.AddString(Text4);
    B.AddBoolean(Flag1);
    B.AddInteger(Number);
    B.AddByte(Option1);
  }
  if (v >= 214) B.AddString(Text5);
  if (v >= 222) B.AddBoolean(Flag2);
  if (v >= 223) B.AddByte(Option2);
  if (v >= 228) B.AddBoolean(Flag3);
  // The pointer is stored as a position in the pool, so the pool must be written in that same
  // order; -1 stands for no cover.
  if (v >= 234) B.AddInteger(Owner ? Owner->IndexOfPicture(CoverPicture) : -1);
  if (v >= 267) B.AddBoolean(Flag4);
}

// --- booklet ---------------------------------------------------------------------

std::unique_ptr<TMavaStabilityBookBase> CreateStabilityBook(TTavren* Owner) {
  return std::make_unique<TMavaStabilityBook>(Owner);
}

// Null for a missing model, a model without a booklet, or a booklet of another class.
TMavaStabilityBook* StabilityBookOf(const TTavren* Model) {
  return Model ? dynamic_cast<TMavaStabilityBook*>(Model->StabilityBook.get()) : nullptr;
}

// Root has to exist before Clear, which uses it. The style sheets are added once here, and Clear
// does not touch them.
TMavaStabilityBook::TMavaStabilityBook(TTavren* AOwner) : TMavaStabilityBookBase(AOwner) {
  Root = NewStabilityBookNode(this, 0);
  AddBuiltInStyleSheets(StyleSheets);
  Clear();
}

TMavaStabilityBook::~TMavaStabilityBook() {
  // The chapters go before the pool their documents refer to.
  Root.reset();
}

// The tree is emptied before the pool, so no document is left with a pointer to a destroyed cover.
// The root's caption is blanked separately because its own Clear sets the kind's title.
void TMavaStabilityBook::Clear() {
  Root->Clear();
  Root->Caption.clear();
  Pictures.clear();
}

TMavaStabilityBookCover* TMavaStabilityBook::Picture(int Index) const {
  return Index >= 0 && Index < PictureCount() ? Pictures[static_cast<std::size_t>(Index)].get() : nullptr;
}

int TMavaStabilityBook::IndexOfPicture(const TMavaStabilityBookCover* Cover) const {
  if (!Cover) return -1;
  for (std::size_t i = 0; i < Pictures.size(); ++i)
    if (Pictures[i].get() == Cover) return static_cast<int>(i);
  return -1;
}

TMavaHTMLStyleSheet* TMavaStabilityBook::StyleSheet(int Index) const {
  return Index >= 0 && Index < StyleSheetCount() ? StyleSheets[static_cast<std::size_t>(Index)].get() : nullptr;
}

// Keeps one copy of equal pictures. Size is compared first, so the pool's digests are computed
// only for covers of the same size. Name does not take part in the comparison: a match returns the
// cover under its existing name.
TMavaStabilityBookCover* TMavaStabilityBook::FindOrAddPicture(const TReportGraphic& Graphic, const std::string& Name,
                                                             bool& Found) {
  const auto Digest = StabilityBookPictureDigest(Graphic);
  for (const auto& P : Pictures)
    if (P->Picture && P->Picture->Height() == Graphic.Height() && P->Picture->Width() == Graphic.Width() &&
        P->Digest() == Digest) {
      Found = true;
      return P.get();
    }
  Found = false;
  auto C = std::make_unique<TMavaStabilityBookCover>(this);
  C->Picture = Graphic.Clone();
  C->Format = StabilityBookPictureFormat(Graphic);
  C->Name = Name;
  C->Option = true;
  Pictures.push_back(std::move(C));
  // This may move the vector's storage but not the covers, so the pointers held by documents stay
  // valid.
  Pictures.shrink_to_fit();
  return Pictures.back().get();
}

void TMavaStabilityBook::NotifyRemoved(const TMavaBookletRemoval& Object) { Root->NotifyRemoved(Object); }

void TMavaStabilityBook::NotifyRemoved(const TTavrenBase* Object) {
  if (!Object) return;
  TMavaBookletRemoval R;
  R.Object = Object;
  NotifyRemoved(R);
}

void TMavaStabilityBook::NotifyLoadCaseRemoved(const TMavaLoadCase* Condition) {
  if (!Condition) return;
  TMavaBookletRemoval R;
  R.LoadCase = Condition;
  NotifyRemoved(R);
}

void TMavaStabilityBook::NotifyCriterionSectionRemoved(const IMavaCriterionSection* Section) {
  // Chapters know a section by its index, so this must be called while the section is still in the
  // project settings; afterwards the index is -1 and nobody is told.
  const int i = Owner && Owner->ProjectSettings ? Owner->ProjectSettings->IndexOfCriterionSection(Section) : -1;
  if (i < 0) return;
  TMavaBookletRemoval R;
  R.CriterionSection = i;
  NotifyRemoved(R);
}

// Replaces the whole booklet. Before 198 the first document's fields come as a header; from 234
// the pool comes ahead of the tree, because documents look up their covers by index while they
// load.
void TMavaStabilityBook::LoadBinary(TMavaFileBuffer& B) {
  Clear();
  const int v = B.Version;
  std::string HeaderTitle, HeaderText3;
  bool HeaderFlag1 = true;
  std::int32_t HeaderNumber = 0;
  if (v < 198) {
    B.LoadString(HeaderTitle);
    if (v >= 186) B.LoadString(HeaderText3);
    B.LoadBoolean(HeaderFlag1);
    B.LoadInteger(HeaderNumber);
  }
  if (v >= 234) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    if (n > 0 && B.CheckCount(n, 1)) {
      Pictures.reserve(static_cast<std::size_t>(n));
      for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
        // The cover is added before it is read, so even one without a picture takes up its index.
        Pictures.push_back(std::make_unique<TMavaStabilityBookCover>(this));
        Pictures.back()->LoadBinary(B);
      }
    }
  }
  std::uint8_t RootKind = 0;
  // The kind is read only to move past it, as the constructor has already made the root.
  B.LoadByte(RootKind);
  Root->LoadBinary(B);
  if (v >= 198) return;
  // The flat layout: a document followed by the chapters that belong to it.
  TMavaStabilityBookDocument* Last = nullptr;
  // Documents A and B in the order A, 1, 2, B, 3 become A with 1 and 2, and B with 3. The index
  // stays put when a chapter is taken out, since the next node then slides into its place.
  for (std::size_t i = 0; i < Root->Children.size();) {
    TMavaStabilityBookNode* C = Root->Children[i].get();
    if (auto* D = dynamic_cast<TMavaStabilityBookDocument*>(C)) {
      // These versions hold one header for the booklet, so each document receives the same values.
      D->Title = HeaderTitle;
      D->Text3 = HeaderText3;
      D->Flag1 = HeaderFlag1;
      D->Number = HeaderNumber;
      D->Text2 = D->Caption;
      Last = D;
      ++i;
    } else if (Last) {
      Last->AddChild(Root->TakeChild(C));
    } else {
      // A chapter ahead of the first document has nowhere to go and stays under the root.
      ++i;
    }
  }
}

// Writes the parts in the order LoadBinary expects, with the pool before the tree whose documents
// store positions in it.
void TMavaStabilityBook::SaveBinary(TMavaFileBuffer& B) {
  const int v = B.Version;
  if (v < 198) {
    SaveFlatLayout(B);
    return;
  }
  if (v >= 234) {
    B.AddInteger(PictureCount());
    for (const auto& P : Pictures) P->SaveBinary(B);
  }
  Root->SaveBinary(B);
}

// Writes the layout that LoadBinary regroups for versions before 198. Root's first child must be a
// document; if it is missing or of another class, the header gets default values and the tree is
// written as it stands.
void TMavaStabilityBook::SaveFlatLayout(TMavaFileBuffer& B) {
  const int v = B.Version;
  auto* First = dynamic_cast<TMavaStabilityBookDocument*>(Root->Child(0));
  B.AddString(First ? First->Title : std::string());
  if (v >= 186) B.AddString(First ? First->Text3 : std::string());
  B.AddBoolean(First ? First->Flag1 : true);
  B.AddInteger(First ? First->Number : 0);
  if (!First) {
    Root->SaveBinary(B);
    return;
  }
  // A plain root holding a bare copy of the first document, followed by
  // that document's chapters; the other documents had no place then.
  std::vector<const TMavaStabilityBookNode*> Written;
  // The chapters are picked out first because their number has to be written ahead of them.
  for (const auto& C : First->Children)
    if (C->SupportedByFileVersion(v)) Written.push_back(C.get());
  // This and the next three values form a root record by hand, in the order of SaveBinary and
  // SaveNodeRecord: kind, switch, caption, count.
  B.AddByte(0);
  B.AddBoolean(true);
  B.AddString(StabilityBookKindTitle(0));
  // One more than the chapters, for the bare document: three chapters give a count of 4.
  B.AddInteger(static_cast<std::int32_t>(Written.size() + 1));
  // Having no children of its own, it writes a child count of 0, and the chapters follow it as
  // siblings. It lives only for this call.
  TMavaStabilityBookDocument Bare(this);
  Bare.Clear();
  Bare.Caption = First->Title;
  for (const auto& I : First->Images) {
    TMavaStabilityBookImage* N = Bare.AddImage();
    // Bare owns its images and destroys them on return, so it needs clones and cannot borrow the
    // document's pictures.
    N->Picture = I->Picture ? I->Picture->Clone() : nullptr;
    N->Format = I->Format;
    N->Description = I->Description;
    N->Option1 = I->Option1;
    N->Option2 = I->Option2;
  }
  Bare.SaveBinary(B);
  // Only the first level is flattened; each chapter still writes its own children nested inside
  // its record.
  for (const TMavaStabilityBookNode* C : Written) C->SaveBinary(B);
}
