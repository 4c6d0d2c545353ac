// Outlines, destinations, named bookmarks and link annotations.
#include <cmath>
#include <limits>

#include "pdf/MavaPDFDocument.h"

namespace {

// Indexed by the numeric value of the destination kind in GetValue, so the order must match that
// enumeration.
constexpr const char* DestinationNames[8] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
// Indexed by the annotation subtype in CreateAnnotation; reordering it would change the subtype
// written.
constexpr const char* AnnotationNames[13] = {"Text",      "Link",  "Sound",     "FreeText", "Stamp",
                                             "Square",    "Circle", "StrikeOut", "Highlight", "Underline",
                                             "Ink",       "FileAttachment", "Popup"};

// A page height as a whole number of points. Values that are not finite have
// no place on a page (-1: no destination); others are held to 32 bits.
std::int32_t ToPoints(double Y, bool RoundHalfEven) {
  if (!std::isfinite(Y)) return -1;
  // In the default rounding mode ties go to the even number, so 2.5 gives 2 and 3.5 gives 4;
  // truncation turns 2.9 into 2.
  const double v = RoundHalfEven ? std::nearbyint(Y) : std::trunc(Y);
  // Both limits are tested before the cast, because converting a double outside the integer's
  // range is undefined.
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Below decides what becomes of the -1 that SetElement stores for negative input: a limit of 0
// turns it into null, while -100 lets it through as a number.
void AddValueOrNull(TMavaPDFArray& A, std::int32_t Value, std::int32_t Below) {
  if (Value < Below)
    A.Add(std::make_unique<TPdfNull>());
  else
    A.Add(std::make_unique<TPdfNumber>(Value));
}

}  // namespace

// ---- destinations --------------------------------------------------------

TPdfDestination::TPdfDestination(TMavaPDFDocument* Document)
    : FDocument(Document ? *Document : throw EPdfInvalidOperation("TPdfDestination")),
      FPage(&Document->Canvas().GetPage()) {}

// GetValue reads the slots as 0 left, 1 top, 2 right and 3 bottom. Other indexes are ignored
// without an error.
void TPdfDestination::SetElement(int Index, std::int32_t Value) {
  if (Index < 0 || Index > 3) return;
  FValues[Index] = Value < 0 ? -1 : Value;
}

void TPdfDestination::SetZoom(double Zoom) {
  if (Zoom < 0) throw EPdfInvalidValue("Zoom<0");
  if (Zoom > 10) throw EPdfInvalidValue("Zoom>10");
  FZoom = Zoom;
}

// Builds a fresh array on each call, because the dictionary that receives it takes ownership. The
// page goes in as a reference, so it must already have an object number.
std::unique_ptr<TMavaPDFArray> TPdfDestination::GetValue() const {
  auto a = std::make_unique<TMavaPDFArray>(&FDocument.Xref());
  a->Add(*FPage);
  a->Add(std::make_unique<TPdfName>(DestinationNames[static_cast<int>(Kind) & 7]));
  const std::int32_t left = FValues[0], top = FValues[1], right = FValues[2], bottom = FValues[3];
  switch (Kind) {
    case TPdfDestinationType::DtXYZ:
      AddValueOrNull(*a, left, -100);
      AddValueOrNull(*a, top, -100);
      // PDF readers take a zoom of 0 as "keep the present magnification".
      a->Add(std::make_unique<TPdfReal>(FZoom < 0 ? 0 : FZoom));
      break;
    case TPdfDestinationType::DtFitH:
    case TPdfDestinationType::DtFitBH: AddValueOrNull(*a, top, -100); break;
    case TPdfDestinationType::DtFitV:
    case TPdfDestinationType::DtFitBV: AddValueOrNull(*a, left, -100); break;
    case TPdfDestinationType::DtFitR:
      // The format wants left, bottom, right, top here, which differs from the order of the slots.
      AddValueOrNull(*a, left, -100);
      AddValueOrNull(*a, bottom, 0);
      AddValueOrNull(*a, right, 0);
      AddValueOrNull(*a, top, -100);
      break;
    case TPdfDestinationType::DtFit:
    case TPdfDestinationType::DtFitB: break;
  }
  return a;
}

// The document owns the destination. Holding it by pointer keeps the returned reference valid when
// the vector grows.
TPdfDestination& TMavaPDFDocument::CreateDestination() {
  FDestinations.push_back(std::make_unique<TPdfDestination>(this));
  return *FDestinations.back();
}

TPdfDestination* TMavaPDFDocument::NamedDestination(std::string_view Name) const {
  const auto it = FNamedDestinations.find(std::string(Name));
  return it == FNamedDestinations.end() ? nullptr : it->second;
}

// ---- outline entries -----------------------------------------------------

TPdfOutlineEntry::TPdfOutlineEntry(TMavaPDFDocument& Document, TPdfOutlineEntry* Parent)
    : Parent(Parent), FDocument(Document) {
  // The dictionary is registered at once, so other entries can refer to it by number before its
  // contents are filled in.
  SetData(Document.Xref().Add(std::make_unique<TMavaPDFDictionary>(&Document.Xref())));
}

TPdfOutlineEntry* TPdfOutlineEntry::AddChild(std::int32_t Y) {
  // Count covers all descendants, not just children: adding B under A, itself under the root,
  // leaves A with 1 and the root with 2.
  for (TPdfOutlineEntry* e = this; e; e = e->Parent) ++e->Count;
  TPdfOutlineEntry& child = FDocument.CreateEntry(this, Y);
  if (!First) {
    First = &child;
  } else {
    Last->Next = &child;
    child.Prev = Last;
  }
  Last = &child;
  return &child;
}

// Relies on a finished tree, since a later AddChild would change Count, Last and Next. A closed
// entry writes its count as negative, so three descendants give -3.
void TPdfOutlineEntry::WriteLinks() {
  TMavaPDFDictionary& d = *Data();
  if (Parent) d.AddItem("Parent", *Parent->Data());
  d.AddNumberItem("Count", Opened ? Count : -Count);
  d.AddStringItem("Title", Title);
  if (Dest) d.AddItem("Dest", Dest->GetValue());
  if (First) {
    d.AddItem("First", *First->Data());
    d.AddItem("Last", *Last->Data());
  }
  if (Prev) d.AddItem("Prev", *Prev->Data());
  if (Next) d.AddItem("Next", *Next->Data());
}

TPdfOutlineRoot::TPdfOutlineRoot(TMavaPDFDocument& Document) : TPdfOutlineEntry(Document, nullptr) {
  Opened = true;
  Data()->AddNameItem("Type", "Outlines");
}

// The root has no title, parent, siblings or destination to write, and its count stays positive.
void TPdfOutlineRoot::WriteLinks() {
  TMavaPDFDictionary& d = *Data();
  d.AddNumberItem("Count", Count);
  if (First) {
    d.AddItem("First", *First->Data());
    d.AddItem("Last", *Last->Data());
  }
}

// Makes the entry but does not hook it to its siblings; AddChild does that. FWrappers owns it and
// FEntries merely points to it. With a negative Y or no current page, the entry gets no
// destination.
TPdfOutlineEntry& TMavaPDFDocument::CreateEntry(TPdfOutlineEntry* Parent, std::int32_t Y) {
  if (!Parent) throw EPdfInvalidValue("CreateEntry");
  auto entry = std::make_unique<TPdfOutlineEntry>(*this, Parent);
  TPdfOutlineEntry& e = *entry;
  FWrappers.push_back(std::move(entry));
  FEntries.push_back(&e);
  if (Y >= 0 && FCanvas->Page()) {
    TPdfDestination& dest = CreateDestination();
    dest.SetZoom(0);
    dest.SetElement(0, 0);
    dest.SetElement(1, Y);
    e.Dest = &dest;
  }
  return e;
}

TPdfOutlineEntry* TMavaPDFDocument::AddOutline(std::string_view Title, int Level, double Y) {
  // Climbs from the last entry to the nearest one with a lower level, stopping at the root. For
  // levels 0, 1, 1, 0 the second and third become children of the first, and the fourth goes under
  // the root. A jump from 0 to 3 simply makes a direct child.
  TPdfOutlineEntry* at = FLastOutline;
  if (!at) {
    if (!UseOutlines || !FOutlineRoot) return nullptr;
    at = FOutlineRoot;
  } else {
    while (at->Level >= Level && at->Parent) at = at->Parent;
  }
  TPdfOutlineEntry* entry = at->AddChild(ToPoints(Y, false));
  entry->Title = Title;
  entry->Level = Level;
  FLastOutline = entry;
  return entry;
}

// ---- bookmarks and links -------------------------------------------------

void TMavaPDFDocument::AddBookmark(std::string_view Name, double Y) {
  // Without a current page the call does nothing, and the name is not even checked.
  if (!FCanvas->Page()) return;
  if (Name.empty() || FNamedDestinations.count(std::string(Name)))
    throw EPdfInvalidValue("Duplicated or void bookmark name \"" + std::string(Name) + "\"");
  TPdfDestination& dest = CreateDestination();
  dest.SetZoom(0);
  dest.SetElement(0, 0);
  dest.SetElement(1, ToPoints(Y, true));
  FNamedDestinations.emplace(std::string(Name), &dest);
  // Serves the links that were added before this bookmark. Going backwards means an erase shifts
  // only entries already visited.
  for (std::size_t i = FPendingLinks.size(); i-- > 0;) {
    if (FPendingLinks[i].first != Name) continue;
    FPendingLinks[i].second->AddItem("Dest", dest.GetValue());
    FPendingLinks.erase(FPendingLinks.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// A name that is not known yet is queued, and the annotation has no Dest until AddBookmark
// supplies it. The queue holds a plain pointer, so the annotation must outlive its entry there.
TMavaPDFDictionary& TMavaPDFDocument::AddLink(const TPdfRect& Rect, std::string_view Name) {
  TMavaPDFDictionary& annotation = CreateAnnotation(TPdfAnnotationSubType::asLink, Rect);
  if (TPdfDestination* dest = NamedDestination(Name))
    annotation.AddItem("Dest", dest->GetValue());
  else
    FPendingLinks.emplace_back(std::string(Name), &annotation);
  return annotation;
}

TMavaPDFDictionary& TMavaPDFDocument::CreateAnnotation(TPdfAnnotationSubType SubType, const TPdfRect& Rect) {
  TMavaPDFPage& page = FCanvas->GetPage();
  auto* annotation = FXref->Add(std::make_unique<TMavaPDFDictionary>(FXref.get()));
  annotation->AddNameItem("Type", "Annot");
  annotation->AddNameItem("Subtype", AnnotationNames[static_cast<int>(SubType) % 13]);
  annotation->AddNumberItem("F", 4);
  annotation->AddItem("Rect", TMavaPDFArray::OfReals(FXref.get(), {Rect.Left, Rect.Top, Rect.Right, Rect.Bottom}));
  TMavaPDFArray* annots = page.ArrayByName("Annots");
  // The first annotation on a page creates the array. It is looked up again because AddItem took
  // ownership of the pointer.
  if (!annots) {
    page.AddItem("Annots", std::make_unique<TMavaPDFArray>(FXref.get()));
    annots = page.ArrayByName("Annots");
  }
  // Only a reference goes into the page's array, as the annotation itself was registered with the
  // cross-reference object above.
  annots->Add(*annotation);
  return *annotation;
}
