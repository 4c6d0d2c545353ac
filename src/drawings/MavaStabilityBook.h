#pragma once
// The stability booklet: the model's plan of a loading and stability manual.
// A tree whose root (a plain node, kind 0, empty caption) holds documents
// (kind 1); a document holds chapters (kinds 3 to 36) and plain nodes that
// group chapters. Every node class reports a fixed kind byte, written before
// its record so that the reader can make the right class again. Chapters
// refer to model objects (tanks, weight groups, wind silhouettes, loading
// conditions, criteria sets) without owning them; the model tells the booklet
// when such an object goes (NotifyRemoved), and the file stores them as
// indexes that are resolved against the model when read back.
//
// Pictures: a chapter may carry pictures of its own (TMavaStabilityBookImage);
// documents refer to a cover picture in the booklet's pool
// (TMavaStabilityBookCover), where equal pictures are kept once. Both hold
// the report's graphic family (reports/MavaReportGraphic.h): format 0 JPEG,
// 1 metafile, 2 bitmap, 3 PNG.
//
// Reading a damaged section never throws: the buffer's read rule gives
// zeros past the end, counts are checked against the bytes left, and a node
// nested deeper than MaxDepth ends the read, so the booklet ends with fewer
// nodes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/MavaInputRanges.h"
#include "model/MavaLinesplanSettings.h"
#include "model/MavaSettingsRecords.h"
#include "model/MavaStabilityBookBase.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaReportGraphic.h"

class TTavren;
class TTavrenBase;
class TMavaFileBuffer;
class TMavaLoadCase;
class TMavaTank;
class TMavaWeightGroup;
class TMavaWindSilhouette;
class TMavaStabilityBook;
class TMavaStabilityBookDocument;
class TMavaStabilityBookChapter;

// The shared calculation settings the tree passes down to its chapters.
struct TStabilityGeneralSettings {
  TMavaInputRange Drafts;
  TMavaInputRange Trims;
  TMavaInputRange Displacements;
  std::uint8_t Option = 0;
};

// What NotifyRemoved is told: exactly one of the three is set.
struct TMavaBookletRemoval {
  const TTavrenBase* Object = nullptr;     // a tank, wind silhouette or weight group
  const TMavaLoadCase* LoadCase = nullptr;  // a loading condition
  std::int32_t CriterionSection = -1;       // the index of a criteria set in the project settings
};

// The picture format code of a graphic: 0 JPEG, 1 metafile, 2 bitmap, 3 PNG.
std::uint8_t StabilityBookPictureFormat(const TReportGraphic& Graphic);
// A new, empty graphic of a format code; nil for any other code.
std::unique_ptr<TReportGraphic> NewStabilityBookGraphic(std::uint8_t Format);
// Whether there is a picture with at least one pixel.
bool StabilityBookPictureEmpty(const TReportGraphic* Graphic);
// The 128-bit digest of a picture's pixels as the pool compares them.
std::array<std::uint8_t, 16> StabilityBookPictureDigest(const TReportGraphic& Graphic);
// A raster picture of more than 24 bits per pixel (a JPEG or bitmap, or a
// PNG without a transparent pixel) is drawn onto white and becomes 24 bits.
void FlattenStabilityBookPicture(TReportGraphic& Graphic);

// A picture attached to a chapter.
class TMavaStabilityBookImage {
public:
  explicit TMavaStabilityBookImage(TMavaStabilityBookChapter* AOwner) : Owner(AOwner) {}
  TMavaStabilityBookChapter* Owner;
  std::string Description;
  std::uint8_t Format = 0;
  std::uint8_t Option1 = 1;
  std::int32_t Option2 = 0;  // stored as one byte
  std::unique_ptr<TReportGraphic> Picture;

  // A copy of Graphic (nil: no picture). A graphic outside the report's
  // family is refused with "Invalid image type: %s"; no picture is kept.
  void SetPicture(const TMavaGraphic* Graphic);
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
};

// A picture of the booklet's pool.
class TMavaStabilityBookCover {
public:
  explicit TMavaStabilityBookCover(TMavaStabilityBook* AOwner) : Owner(AOwner) {}
  TMavaStabilityBook* Owner;
  std::string Name;
  std::uint8_t Format = 0;
  std::unique_ptr<TReportGraphic> Picture;
  bool Option = false;

  void SetPicture(const TMavaGraphic* Graphic);
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;
  // The digest of Picture, taken once for the graphic it holds (replace the
  // picture through SetPicture, which forgets it).
  const std::array<std::uint8_t, 16>& Digest() const;

private:
  mutable const TReportGraphic* FDigestOf = nullptr;
  mutable std::array<std::uint8_t, 16> FDigest{};
};

// The base of every node; a node of kind 0 groups its children.
class TMavaStabilityBookNode {
public:
  explicit TMavaStabilityBookNode(TMavaStabilityBook* AOwner) : Owner(AOwner) {}
  virtual ~TMavaStabilityBookNode() = default;
  TMavaStabilityBookNode(const TMavaStabilityBookNode&) = delete;
  TMavaStabilityBookNode& operator=(const TMavaStabilityBookNode&) = delete;

  // Nodes nested deeper than this end the read of a file.
  static constexpr int MaxDepth = 64;

  // --- the virtual operations
  virtual bool HasOptions() const { return true; }
  bool CanMoveDown() const;
  bool CanMoveUp() const;
  virtual bool HasContent() const;
  TMavaStabilityBookDocument* GetDocument();
  virtual bool CanGenerate() const;
  virtual std::string GetCaption() const { return Caption; }
  virtual std::uint8_t Kind() const { return 0; }
  virtual bool IsEnabled() const;
  virtual int Level() const;
  // A change marks the model changed.
  void SetEnabled(bool Value);
  virtual bool IsEmpty() const { return false; }
  virtual bool HasCalculatingChapter() const;
  int EnabledNodeCount() const;
  // Appends the node when it is of exactly the kind, then asks every child.
  void CollectByKind(std::uint8_t AKind, std::vector<TMavaStabilityBookNode*>& List);
  // Appends every chapter (documents included) of the subtree, in order.
  void CollectChapters(std::vector<TMavaStabilityBookChapter*>& List);
  // Clear, AssignSettings, then a copy of every child of Source.
  void Assign(const TMavaStabilityBookNode& Source, bool Foreign);
  // Caption and switch. Foreign: Source belongs to another model, so that
  // references to model objects are left out.
  virtual void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign);
  virtual bool SupportedByFileVersion(int Version) const;
  virtual void Clear();
  virtual void NotifyRemoved(const TMavaBookletRemoval& Object);
  // Reads the record after its kind byte (the caller has read that).
  virtual void LoadBinary(TMavaFileBuffer& Source);
  // Writes the report lines of the node; generation is not part of this
  // booklet yet.
  virtual void GenerateContent() {}
  // Writes the kind byte and the record.
  virtual void SaveBinary(TMavaFileBuffer& Destination) const;
  virtual void ApplyGeneralSettings(const TStabilityGeneralSettings& Settings);

  // --- tree
  int Count() const { return static_cast<int>(Children.size()); }
  TMavaStabilityBookNode* Child(int Index) const;
  int IndexOf(const TMavaStabilityBookNode* Node) const;
  // A new node of the kind's class appended here; kind 2 gives nil and
  // appends nothing, an unlisted kind a plain node.
  TMavaStabilityBookNode* CreateChapter(std::uint8_t AKind);
  TMavaStabilityBookNode* AddChild(std::unique_ptr<TMavaStabilityBookNode> Node);
  // Takes the child out of the list (nil when it is none of this node's).
  std::unique_ptr<TMavaStabilityBookNode> TakeChild(TMavaStabilityBookNode* Node);
  std::string GetKindTitle() const;
  TTavren* Model() const;

  TMavaStabilityBook* Owner;
  TMavaStabilityBookNode* Parent = nullptr;
  bool Enabled = true;
  std::string Caption;
  std::vector<std::unique_ptr<TMavaStabilityBookNode>> Children;

protected:
  // The node's own record without the kind byte: switch, caption, children.
  void LoadNodeRecord(TMavaFileBuffer& Source);
  void SaveNodeRecord(TMavaFileBuffer& Destination) const;
  int Depth() const;
};

// A node with pictures of its own; the base of every chapter kind.
class TMavaStabilityBookChapter : public TMavaStabilityBookNode {
public:
  using TMavaStabilityBookNode::TMavaStabilityBookNode;
  bool HasOptions() const override;
  bool CanGenerate() const override;
  // The switch and ancestors, not IsEmpty, and the data condition of the kind.
  bool IsEnabled() const override;
  bool HasCalculatingChapter() const override;
  bool SupportedByFileVersion(int Version) const override;
  // Also a new image for every image of a chapter Source (picture and
  // description).
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) const override;

  TMavaStabilityBookImage* Image(int Index) const;
  int ImageCount() const { return static_cast<int>(Images.size()); }
  TMavaStabilityBookImage* AddImage();

  std::vector<std::unique_ptr<TMavaStabilityBookImage>> Images;

protected:
  // What the model's data lets the kind report.
  virtual bool DataCondition() const;
  // The fields a kind appends after the chapter record.
  virtual void LoadFields(TMavaFileBuffer& Source) { (void)Source; }
  virtual void SaveFields(TMavaFileBuffer& Destination) const { (void)Destination; }
};

// One manual.
class TMavaStabilityBookDocument : public TMavaStabilityBookChapter {
public:
  using TMavaStabilityBookChapter::TMavaStabilityBookChapter;
  std::uint8_t Kind() const override { return 1; }
  std::string GetCaption() const override { return Title; }
  int Level() const override { return 0; }
  bool CanGenerate() const override { return false; }
  bool HasCalculatingChapter() const override;
  bool SupportedByFileVersion(int) const override { return true; }
  // Also every field of a document Source; its cover picture is shared
  // within one booklet and added to this booklet's pool otherwise.
  void AssignSettings(const TMavaStabilityBookNode& Source, bool Foreign) override;
  void Clear() override;

  std::string Title;
  std::string Text2, Text3, Text4;
  bool Flag1 = true;
  bool Flag2 = false;
  std::int32_t Number = -1;
  std::uint8_t Option1 = 0;  // Clear leaves it
  std::uint8_t Option2 = 0;  // Clear leaves it
  std::string Text5;
  bool Flag3 = false;
  TMavaStabilityBookCover* CoverPicture = nullptr;
  bool Flag4 = false;

protected:
  bool DataCondition() const override { return true; }
  void LoadFields(TMavaFileBuffer& Source) override;
  void SaveFields(TMavaFileBuffer& Destination) const override;
};

class TMavaStabilityBook final : public TMavaStabilityBookBase {
public:
  explicit TMavaStabilityBook(TTavren* AOwner);
  ~TMavaStabilityBook() override;

  void Clear() override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;
  void NotifyRemoved(const TTavrenBase* Object) override;
  void NotifyLoadCaseRemoved(const TMavaLoadCase* Condition) override;
  void NotifyCriterionSectionRemoved(const IMavaCriterionSection* Section) override;
  void NotifyRemoved(const TMavaBookletRemoval& Object);

  int PictureCount() const { return static_cast<int>(Pictures.size()); }
  TMavaStabilityBookCover* Picture(int Index) const;
  int IndexOfPicture(const TMavaStabilityBookCover* Cover) const;
  int StyleSheetCount() const { return static_cast<int>(StyleSheets.size()); }
  TMavaHTMLStyleSheet* StyleSheet(int Index) const;
  // The pool picture equal to Graphic (same size and pixels; Found set), or
  // a new pool picture holding a copy of it (Option set, Found cleared).
  TMavaStabilityBookCover* FindOrAddPicture(const TReportGraphic& Graphic, const std::string& Name, bool& Found);
  TTavren* GetOwnerModel() const { return Owner; }

  std::vector<std::unique_ptr<TMavaStabilityBookCover>> Pictures;
  std::unique_ptr<TMavaStabilityBookNode> Root;
  std::vector<std::unique_ptr<TMavaHTMLStyleSheet>> StyleSheets;
  void* ProgressBar = nullptr;  // not used until the booklet is generated

private:
  void SaveFlatLayout(TMavaFileBuffer& Destination);
};

// The booklet of a model, when it is one (nil otherwise).
TMavaStabilityBook* StabilityBookOf(const TTavren* Model);
// The title of a kind byte ("Chapter node" for any unlisted kind).
std::string StabilityBookKindTitle(std::uint8_t Kind);
// A new node of the kind's class with its defaults (nil for kind 2).
std::unique_ptr<TMavaStabilityBookNode> NewStabilityBookNode(TMavaStabilityBook* Owner, std::uint8_t Kind);
