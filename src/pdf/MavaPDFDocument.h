// One PDF file being made: the object table, header and trailer, catalog,
// information, page tree and pages, fonts, images and forms, the outline
// tree with named destinations and links, and the canvas whose page drawing
// goes to. Report export makes one per file, adds a page per report page,
// draws it and saves into a stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <map>
#include <vector>

#include "pdf/MavaPDFFonts.h"
#include "pdf/MavaPDFObjects.h"
#include "pdf/MavaPDFXref.h"

class TMavaPDFDocument;
class TMavaPDFPage;

// Paper kinds of SetPaperSize; psCustom keeps the size set in points.
enum TPdfPaperSize : int { psA0, psA1, psA2, psA3, psA4, psA5, psLetter, psLegal, psLargest, psCustom };
// The largest page side a viewer takes, in points.
constexpr std::int32_t PdfMaxPageSide = 14400;

enum class TPdfPageLayout { PlSinglePage, PlOneColumn, PlTwoColumnLeft, PlTwoColumnRight };
enum class TPdfPageMode { PmUseNone, PmUseOutlines, PmUseThumbs, PmFullScreen };
enum class TPdfDestinationType { DtXYZ, DtFit, DtFitH, DtFitV, DtFitR, DtFitB, DtFitBH, DtFitBV };
// Annotation subtypes by index: "Text", "Link", "Sound", ... "Popup".
enum class TPdfAnnotationSubType {
  asText, asLink, asSound, asFreeText, asStamp, asSquare, asCircle, asStrikeOut,
  asHighlight, asUnderline, asInk, asFileAttachment, asPopup
};

// A rectangle as given by the caller: four values in PDF points.
struct TPdfRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Writes the content stream of the current page: graphics state, paths,
// colours, text and images, with a transformation from device coordinates
// (pixels, y downwards) to PDF points (y upwards). Every operator is written
// only while the canvas has a page; numbers are reals unless said otherwise
// and each operator ends with a line feed.
class TMavaPDFCanvas {
 public:
  explicit TMavaPDFCanvas(TMavaPDFDocument& Document) : FDocument(Document) {}
  virtual ~TMavaPDFCanvas() = default;
  TMavaPDFDocument& Document() const { return FDocument; }
  TMavaPDFDocument& GetDoc() const { return FDocument; }
  // The current page or nullptr.
  TMavaPDFPage* Page() const { return FPage; }
  // The current page; EPdfInvalidOperation "GetPage" without one.
  TMavaPDFPage& GetPage() const;
  // Takes the page with its font resources, content stream and height, and
  // the pixel scale of the screen's resolution.
  virtual void SetPage(TMavaPDFPage* Page);

  // ---- coordinates ----
  struct TPoint {
    double X = 0, Y = 0;
  };
  struct TRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
  };
  TPoint DeviceToPage(double X, double Y) const;
  double ScaleX() const;
  double ScaleY() const;
  double Scale() const { return (ScaleX() + ScaleY()) / 2; }
  // 72 over the resolution in pixels per inch.
  double PixelScale() const { return FPixelScale; }
  std::int32_t PageHeight() const { return FPageHeight; }
  static void MultiplyTransform(const float M1[6], const float M2[6], float Out[6]);
  static void IdentityTransform(float Out[6]);
  static TRect NormalizeRect(const TRect& Rect);
  // x and y the smaller page coordinates, then width and height.
  TRect RectToPage(const TRect& Rect) const;
  void RectCornersToPage(const TRect& Rect, TPoint& First, TPoint& Second) const;
  // a, b, c, d, e, f.
  float Transform[6] = {1, 0, 0, 1, 0, 0};
  // Drawing parameters the metafile conversion keeps here.
  double DrawScaleX = 1, DrawScaleY = 1;
  const void* DrawReference = nullptr;
  bool DrawFlag = true;
  double DrawLimitLow = 99, DrawLimitHigh = 101;

  // ---- operators ----
  void SaveState();
  void RestoreState();
  void Concat(double A, double B, double C, double D, double E, double F);
  // Values[0..LastIndex] as integers; none when Values[0] is 0.
  void SetDash(const int* Values, int LastIndex, int Phase);
  void SetLineWidth(double Width);
  void MoveTo(double X, double Y);
  void LineTo(double X, double Y);
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3);
  void Rectangle(double X, double Y, double W, double H);
  void ClosePath();
  void EndPath();
  void Stroke();
  void Fill();
  void FillStroke();
  void Clip();
  // "W*": the even-odd rule.
  void ClipEvenOdd();
  // A 0x00BBGGRR colour; a negative value stands for the system colour whose
  // index is its low byte.
  void SetFillColor(std::int32_t Color);
  void SetStrokeColor(std::int32_t Color);
  void BeginText();
  void EndText();
  void SetTextMatrix(double A, double B, double C, double D, double E, double F);
  void SetWordSpace(double Space);
  // Writes the value as given, stores it limited to 10..300.
  void SetHorizontalScaling(double Scaling);
  // Writes the size as given, stores its absolute value limited to 300.
  void SelectFont(TMavaPDFFont* Font, double Size);
  // Text as UTF-16 up to a zero character; Operator 0 ends the first string
  // with " Tj", 1 with " '"; every further string with " Tj".
  void ShowText(std::u16string_view Text, int Operator = 0);
  void ShowGlyphs(const std::uint16_t* Glyphs, int Count);
  void ExecuteXObject(std::string_view Name);

  void MoveToDevice(double X, double Y);
  void LineToDevice(double X, double Y);
  void CurveToDevice(double X1, double Y1, double X2, double Y2, double X3, double Y3);
  void RoundRectDevice(double X1, double Y1, double X2, double Y2, double CornerWidth, double CornerHeight);
  void Ellipse(double X, double Y, double W, double H);
  void RoundRect(double X1, double Y1, double X2, double Y2, double CornerWidth, double CornerHeight);

  // Makes a registered image or form usable on the page.
  void DrawXObject(std::string_view Name);
  void DrawImage(double X, double Y, double W, double H, std::string_view Name);
  void DrawImageClipped(double X, double Y, double W, double H, double ClipX, double ClipY, double ClipW,
                        double ClipH, std::string_view Name);

  // Chooses or makes the font of a family, size, style bits and character
  // set (negative: the document's) and selects it. A family that is not
  // listed is looked for as its stand-ins, then as Arial; a face that cannot
  // be read gives the standard font of its kind.
  TMavaPDFFont* SetFont(std::string_view Family, double Size, int Style, int CharSet);
  TMavaPDFFont* SetFontFromLogFont(const TPdfLogFont& LogFont, double Size);
  // The width of the text in the current font at the current size.
  double TextWidth(std::u16string_view Text);

 private:
  TMavaPDFWrite* Writer() const;
  void Operator(std::string_view Op);
  void Reals(std::initializer_list<double> Values, std::string_view Op);
  void WriteColor(std::int32_t Color, std::string_view Op);
  TMavaPDFFont* StandardFallback(std::string_view Family, int Style);
  // The listed or a new TrueType font of family Index (of the document's
  // families) in Style; nullptr when its face cannot be read.
  TMavaPDFFontTrueType* TrueTypeFont(int Index, int Style, int CharSet);
  // The font of Simple's style in another family that has a glyph for Ch,
  // which Simple's face lacks; nullptr when no family has one.
  TMavaPDFFontTrueType* FallbackFont(TMavaPDFFontTrueType& Simple, char16_t Ch);

  // The page's text state at each "q" not yet restored: "Q" brings the
  // font, size, word space and scaling of that moment back, so what the
  // canvas remembers stays what the reader has in effect.
  struct TTextState {
    TMavaPDFFont* Font;
    double FontSize, WordSpace, HorizontalScaling;
  };
  std::vector<TTextState> FSavedText;

  TMavaPDFDocument& FDocument;
  TMavaPDFPage* FPage = nullptr;
  TMavaPDFDictionary* FFontResources = nullptr;
  TPdfStream* FContents = nullptr;
  std::int32_t FPageHeight = 0;
  double FPixelScale = 0.75;
};

// A page dictionary with its content stream and the text state the canvas
// keeps while it draws.
class TMavaPDFPage : public TMavaPDFDictionary {
 public:
  TMavaPDFPage(TMavaPDFDocument& Document, std::int32_t Width, std::int32_t Height);
  TMavaPDFDocument& Document() const { return FDocument; }
  // The third and fourth numbers of "MediaBox".
  std::int32_t PageWidth() const;
  std::int32_t PageHeight() const;
  virtual void SetPageWidth(std::int32_t Points);
  virtual void SetPageHeight(std::int32_t Points);
  TPdfStream* Contents() const { return FContents; }

  TMavaPDFFont* Font = nullptr;
  double FontSize = 0;
  double WordSpace = 0;
  double HorizontalScaling = 0;  // 0 until the canvas first sets it

 private:
  friend class TMavaPDFDocument;
  TMavaPDFDocument& FDocument;
  TMavaPDFArray* FMediaBox;
  TPdfStream* FContents = nullptr;
};

// A jump target: a page and a position on it.
class TPdfDestination {
 public:
  // Needs a document (else EPdfInvalidOperation "TPdfDestination") with a
  // current page (else "GetPage").
  explicit TPdfDestination(TMavaPDFDocument* Document);
  TMavaPDFPage& Page() const { return *FPage; }
  TPdfDestinationType Kind = TPdfDestinationType::DtXYZ;
  // Left (0), top (1), right (2) or bottom (3); a negative value is kept as -1.
  void SetElement(int Index, std::int32_t Value);
  std::int32_t Element(int Index) const { return FValues[Index & 3]; }
  // EPdfInvalidValue "Zoom<0" below 0 and "Zoom>10" above 10.
  void SetZoom(double Zoom);
  double Zoom() const { return FZoom; }
  // A new direct array: page, kind, then the kind's values.
  std::unique_ptr<TMavaPDFArray> GetValue() const;

 private:
  TMavaPDFDocument& FDocument;
  TMavaPDFPage* FPage;
  std::int32_t FValues[4] = {0, 0, 0, 0};
  double FZoom = 1;
};

// A dictionary the document owns through one of its wrappers.
class TPdfDictionaryWrapper {
 public:
  virtual ~TPdfDictionaryWrapper() = default;
  TMavaPDFDictionary* Data() const { return FData; }
  virtual void SetData(TMavaPDFDictionary* Data) { FData = Data; }

 private:
  TMavaPDFDictionary* FData = nullptr;
};

class TPdfInfo : public TPdfDictionaryWrapper {
 public:
  void SetCreationDate(double DateTime);
  void SetModDate(double DateTime);
  void SetCreator(std::string_view Text);
};

class TPdfCatalog : public TPdfDictionaryWrapper {
 public:
  void SetPageLayout(TPdfPageLayout Layout);
  void SetPageMode(TPdfPageMode Mode);
  // Sets "Pages" only to a dictionary of "Type" "Pages".
  void SetPages(const TMavaPDFDictionary& Pages);
  TPdfDestination* OpenAction = nullptr;
};

// One heading of the outline, linked to its parent, siblings and children.
class TPdfOutlineEntry : public TPdfDictionaryWrapper {
 public:
  TPdfOutlineEntry(TMavaPDFDocument& Document, TPdfOutlineEntry* Parent);
  // A new last child at height Y of the current page (no destination for a
  // negative Y); the counts of this entry and its ancestors grow by one.
  TPdfOutlineEntry* AddChild(std::int32_t Y);
  // Writes "Parent", "Count", "Title", "Dest", "First", "Last", "Prev" and
  // "Next" of this entry.
  virtual void WriteLinks();

  TPdfOutlineEntry* Parent = nullptr;
  TPdfOutlineEntry* Next = nullptr;
  TPdfOutlineEntry* Prev = nullptr;
  TPdfOutlineEntry* First = nullptr;
  TPdfOutlineEntry* Last = nullptr;
  TPdfDestination* Dest = nullptr;
  std::string Title;  // UTF-8
  bool Opened = false;
  std::int32_t Count = 0;
  std::int32_t Level = 0;

 protected:
  TMavaPDFDocument& FDocument;
};

// The top of the outline: "Type" "Outlines", opened.
class TPdfOutlineRoot : public TPdfOutlineEntry {
 public:
  explicit TPdfOutlineRoot(TMavaPDFDocument& Document);
  void WriteLinks() override;
};

// The fingerprint's rotating hash of a block: from 0, for each byte rotate
// left by 2 bits, then XOR the byte.
std::uint32_t RotatingHash(const void* Block, std::size_t Length);

// The fingerprint by which equal pictures are stored once: four words that
// start as the bits per pixel in every byte and take each block of the
// picture (palette, then scan lines) through four checksums.
class TPdfImageHash {
 public:
  explicit TPdfImageHash(std::uint8_t BitsPerPixel);
  void Update(const void* Block, std::size_t Length);
  std::uint32_t Words[4];
};

class TMavaPDFDocument {
 public:
  // CodePage 0 takes the system's; on this platform text is UTF-8 and the
  // code page serves the font character set only, so 0 means 1252. Families
  // lists the TrueType families; nullptr uses the standard ones.
  TMavaPDFDocument(bool UseOutlines, int CodePage, const IMavaPDFFontFamilies* Families = nullptr);
  virtual ~TMavaPDFDocument();
  TMavaPDFDocument(const TMavaPDFDocument&) = delete;
  TMavaPDFDocument& operator=(const TMavaPDFDocument&) = delete;

  // Discards the current file and starts an empty one: catalog, outline root
  // (with outlines), information and page tree, numbered in that order.
  void NewDoc();
  void ReleaseDoc();

  void SetPaperSize(int Kind);
  // Capped at 14400 points; the paper kind becomes custom. Applies to pages
  // made afterwards.
  void SetPageWidth(std::int32_t Points);
  void SetPageHeight(std::int32_t Points);
  std::int32_t PageWidth() const { return FPageWidth; }
  std::int32_t PageHeight() const { return FPageHeight; }
  int PaperSize() const { return FPaperSize; }

  TPdfInfo& Info();
  TPdfCatalog& Catalog() { return *FCatalog; }
  TPdfXref& Xref() { return *FXref; }
  TPdfTrailer& Trailer() { return *FTrailer; }
  TMavaPDFCanvas& Canvas() { return *FCanvas; }
  TMavaPDFDictionary& PageRoot() { return *FRoot; }
  TPdfOutlineRoot* OutlineRoot() const { return FOutlineRoot; }
  const std::vector<TMavaPDFPage*>& Pages() const { return FPages; }

  // A new page of the current size, registered with its content stream and
  // made the canvas's page; EPdfInvalidOperation "AddPage" without a page tree.
  virtual TMavaPDFPage& AddPage();
  // Finishes and writes the file; ModTime 0 means now. EPdfInvalidOperation
  // "GetPage" when no page was added.
  virtual void SaveToStream(TMavaPDFOutStream& Stream, double ModTime);

  // ---- images and forms ----
  // Registers an image or form under Name: its index in the external
  // objects, or -1 when it carries a name already.
  int RegisterXObject(TPdfXObject* Object, std::string_view Name);
  // Checks and registers a new image or form.
  int AddXObject(std::string_view Name, std::unique_ptr<TPdfXObject> Object);
  TPdfXObject* FindXObject(std::string_view Name) const;
  // The name of a registered image with that fingerprint and size, or "".
  std::string FindImage(const std::uint32_t Hash[4], std::int32_t Width, std::int32_t Height) const;
  int XObjectCount() const { return FXObjects ? FXObjects->ItemCount() : 0; }

  // ---- fonts ----
  // Names the font "F" and the number of fonts listed before, and lists it.
  TMavaPDFFont& AddFont(std::unique_ptr<TMavaPDFFont> Font);
  TMavaPDFFont* FindStandardFont(std::string_view BaseName) const;
  TMavaPDFFont* FindTrueTypeFont(int FaceIndex, int Style, int CharSet) const;
  // A listed simple TrueType font made from an equal logical font (the
  // height not compared).
  TMavaPDFFontTrueType* FindFontByLogFont(const TPdfLogFont& LogFont) const;
  // With UseStandardFonts and one of the 12 names: the listed or a new
  // Type 1 font; otherwise nullptr.
  TMavaPDFFont* CreateStandardFont(std::string_view BaseName);
  // The listed or a new Type 1 font of one of the 12 names, whether or not
  // standard fonts are asked for: what text falls back to when no face can
  // be read.
  TMavaPDFFont& StandardFont(std::string_view BaseName);
  // Where TrueType faces come from.
  const IMavaPDFFontFamilies& FontSource() const { return *FFontSource; }
  const std::vector<std::unique_ptr<TMavaPDFFont>>& Fonts() const { return FFonts; }
  // The TrueType families found at creation; a face index is a position
  // here plus one (0: a standard font).
  const TTextList& FontFamilies() const { return FFontFamilies; }
  int FaceIndexOf(std::string_view Family) const { return FindTextInList(FFontFamilies, Family, true) + 1; }
  // The position in FontFamilies of a family whose regular face has a
  // glyph for Ch, or -1: where text goes that its own face cannot show, as
  // the screen falls back to another font for it. The family found last is
  // tried first, then the families in order; each face is opened once.
  int FallbackFamilyIndex(char16_t Ch);
  bool UseStandardFonts = false;
  bool EmbedFonts = false;
  bool NoFontSubset = false;
  TTextList NonEmbeddedFonts;

  // ---- outlines, bookmarks and links ----
  // A new destination on the current page, owned by the document.
  TPdfDestination& CreateDestination();
  // A heading of Level at height Y of the current page, placed after the last
  // one added: under it when deeper, else beside its nearest shallower
  // ancestor. nullptr when the document has no outlines.
  TPdfOutlineEntry* AddOutline(std::string_view Title, int Level, double Y);
  // A named destination at height Y (rounded, halves to even) on the current
  // page; links drawn before it get their target now. Does nothing without a
  // page; an empty or used name raises EPdfInvalidValue.
  virtual void AddBookmark(std::string_view Name, double Y);
  // A link annotation on the current page to a named destination, which may
  // come later.
  TMavaPDFDictionary& AddLink(const TPdfRect& Rect, std::string_view Name);
  TMavaPDFDictionary& CreateAnnotation(TPdfAnnotationSubType SubType, const TPdfRect& Rect);
  // EPdfInvalidValue "CreateEntry" without a parent.
  TPdfOutlineEntry& CreateEntry(TPdfOutlineEntry* Parent, std::int32_t Y);
  TPdfDestination* NamedDestination(std::string_view Name) const;
  std::size_t PendingLinkCount() const { return FPendingLinks.size(); }

  std::uint8_t CompressionMethod = cmFlateDecode;
  bool UseOutlines;
  // 0: pictures stored lossless; else the JPEG quality.
  std::int32_t JPEGQuality = 0;
  int CodePage() const { return FCodePage; }
  int CharSet() const { return FCharSet; }

 private:
  void FinishEntry(TPdfOutlineEntry& Entry, TPdfOutlineEntry* Parent, std::int32_t Y);

  int FCodePage;
  int FCharSet;
  std::int32_t FPageWidth = 595;
  std::int32_t FPageHeight = 842;
  int FPaperSize = psA4;
  TTextList FFontFamilies;
  const IMavaPDFFontFamilies* FFontSource;
  std::vector<std::shared_ptr<const TMavaFontFace>> FFallbackFaces;  // by family, once opened
  std::vector<bool> FFallbackOpened;
  std::map<char16_t, int> FFallbacks;
  int FLastFallback = -1;

  std::unique_ptr<TPdfXref> FXref;
  std::unique_ptr<TPdfRawText> FHeader;
  std::unique_ptr<TPdfTrailer> FTrailer;
  std::unique_ptr<TMavaPDFCanvas> FCanvas;
  std::vector<std::unique_ptr<TMavaPDFFont>> FFonts;
  std::unique_ptr<TMavaPDFArray> FXObjects;
  std::vector<std::unique_ptr<TPdfDictionaryWrapper>> FWrappers;
  std::vector<std::unique_ptr<TPdfDestination>> FDestinations;
  std::vector<TPdfOutlineEntry*> FEntries;  // creation order, root first
  TPdfCatalog* FCatalog = nullptr;
  TPdfInfo* FInfo = nullptr;
  TMavaPDFDictionary* FRoot = nullptr;
  TPdfOutlineRoot* FOutlineRoot = nullptr;
  TPdfOutlineEntry* FLastOutline = nullptr;
  std::vector<TMavaPDFPage*> FPages;
  std::unordered_map<std::string, TPdfDestination*> FNamedDestinations;
  std::vector<std::pair<std::string, TMavaPDFDictionary*>> FPendingLinks;
};
