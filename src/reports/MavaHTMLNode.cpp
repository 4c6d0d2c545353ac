#include "reports/MavaHTMLNode.h"

#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"

#include <algorithm>
#include <deque>
#include <climits>
#include <cmath>
#include <QtGlobal>

std::int32_t HTMLRound(double Value) {
  if (!(Value == Value)) return 0;
  const double r = std::nearbyint(Value);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(r);
}

bool ParseHTMLInteger(std::string_view Text, std::int32_t& Value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  if (i == Text.size()) return false;
  std::int64_t v = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < '0' || Text[i] > '9') return false;
    v = v * 10 + (Text[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  Value = static_cast<std::int32_t>(v);
  return true;
}

std::string HTMLUpperASCII(std::string_view Text) {
  std::string r(Text);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string HTMLLowerASCII(std::string_view Text) {
  std::string r(Text);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// ------------------------------------------------------------ child lists

THTMLChildList::~THTMLChildList() {
  // The node gives the block back (Release) before its list goes; a list
  // that still holds one here lost its arena, which never happens.
  Q_ASSERT(!FData);
}

void THTMLChildList::PushBack(TMavaHTMLArena* Arena, value_type Child) {
  if (FSize == FCapacity) {
    // Rows hold a few cells, paragraphs a few runs; a body's thousands of
    // paragraphs double into the heap (the arena passes large lists on).
    const std::uint32_t capacity = FCapacity == 0 ? 2 : FCapacity * 2;
    const std::size_t bytes = std::size_t{capacity} * sizeof(value_type);
    auto* data = static_cast<value_type*>(Arena ? Arena->Allocate(bytes) : ::operator new(bytes));
    for (std::uint32_t i = 0; i < FSize; ++i) {
      new (data + i) value_type(std::move(FData[i]));
      FData[i].~value_type();
    }
    if (FData) {
      if (Arena) Arena->Deallocate(FData, std::size_t{FCapacity} * sizeof(value_type));
      else ::operator delete(FData);
    }
    FData = data;
    FCapacity = capacity;
  }
  new (FData + FSize) value_type(std::move(Child));
  ++FSize;
}

THTMLChildList::iterator THTMLChildList::erase(iterator At) {
  value_type taken = std::move(*At);
  std::move(At + 1, end(), At);
  --FSize;
  FData[FSize].~value_type();
  return At;
}

void THTMLChildList::resize(std::size_t Count) {
  Q_ASSERT(Count <= FSize);
  while (FSize > Count) {
    --FSize;
    FData[FSize].~value_type();
  }
}

void THTMLChildList::Drop(TMavaHTMLArena* Arena) noexcept {
  FSize = 0;
  if (!FData) return;
  Arena->Drop(FData, std::size_t{FCapacity} * sizeof(value_type));
  FData = nullptr;
  FCapacity = 0;
}

void THTMLChildList::Release(TMavaHTMLArena* Arena) noexcept {
  clear();
  if (!FData) return;
  if (Arena) Arena->Deallocate(FData, std::size_t{FCapacity} * sizeof(value_type));
  else ::operator delete(FData);
  FData = nullptr;
  FCapacity = 0;
}

// ------------------------------------------------------------ side record

struct TMavaHTMLobject::TExtra {
  THTMLParameterList Attributes;
  std::string Title;
  std::string TagText;
  std::unique_ptr<TMavaHTML_Style> InlineStyle;
  // Texts kept for a node without an arena (a deque never moves them).
  std::deque<std::string> KeptTexts;
  bool Empty() const {
    return Attributes.empty() && Title.empty() && TagText.empty() && !InlineStyle && KeptTexts.empty();
  }
};

namespace {
const THTMLParameterList kNoAttributes;
const std::string kNoText;
}  // namespace

TMavaHTMLobject::TExtra& TMavaHTMLobject::Extra() {
  if (!FExtra) {
    void* p = FArena ? FArena->Allocate(sizeof(TExtra)) : ::operator new(sizeof(TExtra));
    FExtra = new (p) TExtra();
  }
  return *FExtra;
}

std::string_view TMavaHTMLobject::KeepNodeText(std::string_view Text) {
  if (Text.empty()) return {};
  // On the heap rather than in the arena: a tree edited for long must not
  // make its arena grow.
  return Extra().KeptTexts.emplace_back(Text);
}

bool TMavaHTMLobject::KeepsNodeTexts() const { return FExtra && !FExtra->KeptTexts.empty(); }

void TMavaHTMLobject::FreeExtra() noexcept {
  if (!FExtra) return;
  FExtra->~TExtra();
  if (FArena) FArena->Deallocate(FExtra, sizeof(TExtra));
  else ::operator delete(FExtra);
  FExtra = nullptr;
}

const THTMLParameterList& TMavaHTMLobject::ExtraAttributes() const { return FExtra->Attributes; }

const THTMLParameterList& TMavaHTMLobject::NoAttributes() { return kNoAttributes; }

THTMLParameterList& TMavaHTMLobject::MutableAttributes() {
  FStyleStamp = 0;  // a class may find a style now
  return Extra().Attributes;
}

const std::string& TMavaHTMLobject::Title() const { return FExtra ? FExtra->Title : kNoText; }

void TMavaHTMLobject::SetTitle(std::string ATitle) {
  if (ATitle.empty() && !FExtra) return;
  Extra().Title = std::move(ATitle);
}

TMavaHTML_Style* TMavaHTMLobject::ExtraInlineStyle() const { return FExtra->InlineStyle.get(); }

void TMavaHTMLobject::SetInlineStyle(std::unique_ptr<TMavaHTML_Style> Style) {
  if (!Style && !FExtra) return;
  Extra().InlineStyle = std::move(Style);
}

// ------------------------------------------------------------------ nodes

TMavaHTMLobject::~TMavaHTMLobject() {
  // Children go first, deepest first, without recursion on the stack: a
  // hostile document may nest deeply before the parser stops it. The walk
  // keeps only the path from here down to the node being freed, so freeing
  // a wide tree makes no list of all its nodes. It runs front to back, the
  // order in which the parser made the nodes and so the order in which
  // they stand in the arena: the memory is read as one stream.
  if (!Children.empty()) FreeChildren();
  Children.Release(FArena);
  FreeExtra();
}

namespace {
// Frees a subtree bottom-up without recursion (a hostile document nests
// deeply): Drop takes a slot whose node has no children left, Forget empties
// a child list whose nodes are all gone.
template <class TDrop, class TForget>
void WalkChildrenBottomUp(TMavaHTMLobject* Root, THTMLChildList TMavaHTMLobject::*List, TDrop Drop, TForget Forget) {
  struct TStep {
    TMavaHTMLobject* Node;
    std::size_t Next;
  };
  std::vector<TStep> path{{Root, 0}};
  while (!path.empty()) {
    TStep& step = path.back();
    THTMLChildList& children = step.Node->*List;
    if (step.Next < children.size()) {
      TMavaHTMLobject* child = children[step.Next].get();
      if (child && !(child->*List).empty()) {
        path.push_back({child, 0});
      } else {
        Drop(children[step.Next++]);
      }
      continue;
    }
    Forget(children);  // all of them gone already
    path.pop_back();
    if (!path.empty()) Drop((path.back().Node->*List)[path.back().Next++]);
  }
}
}  // namespace

void TMavaHTMLobject::FreeChildren() noexcept {
  WalkChildrenBottomUp(
      this, &TMavaHTMLobject::Children, [](std::unique_ptr<TMavaHTMLobject>& Slot) { Slot.reset(); },
      [](THTMLChildList& List) { List.clear(); });
}

void TMavaHTMLobject::DropTree() noexcept {
  // The walk of FreeChildren; a node whose children are gone is dropped by
  // its parent's step.
  auto drop = [](std::unique_ptr<TMavaHTMLobject>& Slot) {
    TMavaHTMLobject* n = Slot.get();
    if (!n) return;
    if (!n->FArena || n->FExtra || !(n->FClassBits & kClassFreesNothing)) {
      Slot.reset();
      return;
    }
    // The lists' blocks go with the arena's blocks (those on the heap go
    // back to it); the lists themselves, like the node, are never destroyed.
    TMavaHTMLArena* arena = n->FArena;
    if (TMavaHTML_TEXT* run = n->AsTextRun(); run && run->Words.get_allocator().Arena == arena)
      arena->Drop(run->Words.data(), run->Words.capacity() * sizeof(THTMLFormattedString));
    else if (run)
      THTMLWordList gone(std::move(run->Words));
    n->Children.Drop(arena);
    Slot.release();
    arena->Abandon();
  };
  WalkChildrenBottomUp(this, &TMavaHTMLobject::Children, drop, [](THTMLChildList& List) { List.Forget(); });
}

namespace {
// The arena a node came from stands in the 8 bytes before it.
constexpr std::size_t kNodePrefix = 8;
}  // namespace

void* TMavaHTMLobject::operator new(std::size_t Bytes, TMavaHTMLArena* Arena) {
  void* block = Arena ? Arena->Allocate(Bytes + kNodePrefix) : ::operator new(Bytes + kNodePrefix);
  *static_cast<TMavaHTMLArena**>(block) = Arena;
  return static_cast<char*>(block) + kNodePrefix;
}

void TMavaHTMLobject::operator delete(void* P, TMavaHTMLArena* Arena) noexcept {
  // A constructor threw: the size is not known here, so the piece stays in
  // the arena until it goes (the heap gets its block back).
  if (!P) return;
  if (Arena) Arena->Abandon();
  else ::operator delete(static_cast<char*>(P) - kNodePrefix);
}

void TMavaHTMLobject::operator delete(void* P, std::size_t Bytes) noexcept {
  if (!P) return;
  void* block = static_cast<char*>(P) - kNodePrefix;
  if (TMavaHTMLArena* arena = *static_cast<TMavaHTMLArena**>(block)) arena->Deallocate(block, Bytes + kNodePrefix);
  else ::operator delete(block);
}

TMavaHTMLArena* TMavaHTMLobject::ArenaFor(TMavaHTMLobject* Parent) {
  if (!Parent) return nullptr;
  if (TMavaHTMLViewer* v = Parent->Viewer()) return v->DocumentArena();
  return Parent->FArena;
}

void TMavaHTMLobject::Init(TMavaHTMLobject* AParent, std::string_view ATagName) {
  // The class's own name needs no record: most nodes are made from it.
  if (!ATagName.empty() && ATagName != ClassTagName()) Extra().TagText = std::string(ATagName);
  FAcceptsText = -1;
  Parent = AParent;
  FViewer = AParent ? AParent->Viewer() : dynamic_cast<TMavaHTMLViewer*>(this);
  if (FViewer && IsPreformatted()) FViewer->FHoldsPreformatted = true;
  if (!(FClassBits & kClassStartsClear)) Clear();
}

void TMavaHTMLobject::AddChild(std::unique_ptr<TMavaHTMLobject> Child) {
  if (!Child) return;
  Child->Parent = this;
  if (Child->FViewer != FViewer) {
    std::vector<TMavaHTMLobject*> pending{Child.get()};
    while (!pending.empty()) {
      TMavaHTMLobject* n = pending.back();
      pending.pop_back();
      n->FViewer = FViewer;
      if (FViewer && n->IsPreformatted()) FViewer->FHoldsPreformatted = true;
      for (auto& c : n->Children) pending.push_back(c.get());
    }
  }
  Children.PushBack(FArena, std::move(Child));
}

bool TMavaHTMLobject::AcceptsText() const {
  // Asked of every node at every text piece while parsing and merging; the
  // name does not change after Init, so the answer is found once.
  if (FAcceptsText < 0) {
    const std::string t = TagName();
    bool takesNone = false;
    switch (t.size()) {
      case 3: takesNone = t == "XML"; break;
      case 4: takesNone = t == "HEAD"; break;
      case 5: takesNone = t == "STYLE"; break;
      case 6: takesNone = t == "SCRIPT"; break;
      default: break;
    }
    FAcceptsText = takesNone ? 0 : 1;
  }
  return FAcceptsText == 1;
}

std::string TMavaHTMLobject::TagName() const {
  return FExtra && !FExtra->TagText.empty() ? FExtra->TagText : ClassTagName();
}

std::string TMavaHTMLobject::EndTagName() const {
  std::string t = TagName();
  if (t == "META") return {};
  t.insert(t.begin(), '/');
  return t;
}

std::string TMavaHTMLobject::MarkupText() const { return PlainText(); }

std::string TMavaHTMLobject::PlainText() const {
  std::string r;
  for (const auto& c : Children) {
    if (!r.empty() && r.back() != ' ') r += ' ';
    r += c->PlainText();
  }
  return r;
}

TMavaHTMLStyleElement* TMavaHTMLobject::StyleElement() {
  TMavaHTMLViewer* v = Viewer();
  if (!v || !v->StyleSheet) return nullptr;
  const std::uint64_t stamp = v->StyleSheet->Stamp();
  if (FStyleStamp == stamp) return CachedStyle;
  TMavaHTMLStyleElement* result = nullptr;
  const std::string name = StyleName();
  if (!name.empty()) result = v->StyleSheet->Find(name);
  for (const THTMLParameter& a : Attributes()) {
    if (a.Name != "CLASS") continue;
    if (TMavaHTMLStyleElement* e = v->StyleSheet->FindClass(a.Value)) {
      result = e;
      break;
    }
  }
  CachedStyle = result;
  FStyleStamp = stamp;
  return result;
}

std::string TMavaHTMLobject::StyleName() const { return HTMLLowerASCII(TagName()); }

void TMavaHTMLobject::BeginDraw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  // The style is looked up once: what HasFontStyle asks and what is applied.
  TMavaHTMLStyleElement* s = StyleElement();
  if ((s && s->FontSet) || (InlineStyle() && InlineStyle()->HasFont)) v->PushFontState();
  if (s) s->ApplyFont(*v);
  if (TMavaHTML_Style* inline_ = InlineStyle()) {
    if (inline_->HasPageBreakBefore() && v->Y > v->Top) v->NewPage(true);
    inline_->ApplyProperties(*v);
  }
}

void TMavaHTMLobject::EndDraw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  if (TMavaHTML_Style* inline_ = InlineStyle(); inline_ && inline_->HasPageBreakAfter() && v->Y > v->Top)
    v->NewPage(true);
  if (HasFontStyle()) v->PopFontState();
}

void TMavaHTMLobject::ApplyAttribute(const std::string&, const std::string&) {}

TMavaHTMLBookmark* TMavaHTMLobject::CreateBookmark() {
  // Only a layout into pages makes bookmarks: measuring passes and drawing
  // on a painter of the caller's leave the outline alone.
  TMavaHTMLViewer* v = Viewer();
  if (!v || !v->HasPageList()) return nullptr;
  auto b = std::make_unique<TMavaHTMLBookmark>();
  b->PageNumber = v->PageCount() + 1;
  b->Caption = Title();
  b->Element = this;
  return v->AddBookmark(std::move(b));
}

void TMavaHTMLobject::AddAttribute(const std::string& Name, const std::string& Value) {
  MutableAttributes().push_back({Name, Value});
}

void TMavaHTMLobject::CollectImages(std::vector<TMavaHTMLobject*>& List) {
  if (dynamic_cast<TMavaHTML_IMG*>(this)) List.push_back(this);
  for (auto& c : Children) c->CollectImages(List);
}

void TMavaHTMLobject::CollectByClass(const std::function<bool(const TMavaHTMLobject&)>& IsOfClass,
                                     std::vector<TMavaHTMLobject*>& List) {
  if (IsOfClass(*this)) List.push_back(this);
  for (auto& c : Children) c->CollectByClass(IsOfClass, List);
}

void TMavaHTMLobject::Clear() {
  // The children go before anything they might ask of this node.
  if (!Children.empty()) FreeChildren();
  Children.Release(FArena);
  FStyleStamp = 0;
  if (FExtra) {
    // The tag name stays: it is the node's, not its content's.
    std::string tag = std::move(FExtra->TagText);
    FreeExtra();
    if (!tag.empty()) Extra().TagText = std::move(tag);
  }
  Parsed = false;
  Unclosed = false;
}

void TMavaHTMLobject::MeasureChildren(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  MinWidth = MaxWidth = Height = 0;
  for (auto& c : Children) {
    std::int32_t mn = 0, mx = 0, h = 0;
    c->MeasureBox(mn, mx, h);
    MinWidth = std::max(MinWidth, mn);
    MaxWidth = std::max(MaxWidth, mx);
    Height += h;
  }
}

void TMavaHTMLobject::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  BeginDraw();
  MeasureChildren(MinWidth, MaxWidth, Height);
  if (TMavaHTMLStyleElement* s = StyleElement()) {
    MinWidth += s->Margin.Left + s->Margin.Right + s->Padding.Left + s->Padding.Right;
    MaxWidth += s->Margin.Left + s->Margin.Right + s->Padding.Left + s->Padding.Right;
    Height += s->Margin.Top + s->Margin.Bottom + s->Padding.Top + s->Padding.Bottom;
  }
  EndDraw();
}

bool TMavaHTMLobject::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  if (Name == "STYLE") return true;
  if (Name == "CLASS") {
    TMavaHTMLViewer* v = Viewer();
    return v && v->StyleSheet && v->StyleSheet->FindClass(Value);
  }
  return false;
}

void TMavaHTMLobject::Draw() {
  BeginDraw();
  for (std::size_t i = 0; i < Children.size(); ++i) Children[i]->Draw();
  EndDraw();
}

namespace {
// Attribute values never hold a double quote (the parser turns them into
// blanks), but values set by code might: those become references.
std::string QuotedValue(const std::string& Value) {
  std::string r;
  for (char c : Value) {
    if (c == '"') r += "&quot;";
    else r += c;
  }
  return r;
}
}  // namespace

std::string TMavaHTMLobject::WriteAttributes() {
  std::string r;
  for (const THTMLParameter& a : Attributes()) {
    if (!IsSupportedAttribute(a.Name, a.Value)) continue;
    if (!r.empty()) r += ' ';
    r += a.Name + "=\"" + QuotedValue(a.Value) + "\"";
  }
  // The title is the caption of the element's bookmark; it goes back with
  // the element so that a saved report reads back with its outline.
  if (!Title().empty()) {
    if (!r.empty()) r += ' ';
    r += "TITLE=\"" + QuotedValue(Title()) + "\"";
  }
  if (InlineStyle() && !InlineStyle()->Attributes().empty()) {
    std::string s = "style=\"";
    bool first = true;
    for (const THTMLParameter& p : InlineStyle()->Attributes()) {
      if (!first) s += ' ';
      first = false;
      s += HTMLLowerASCII(p.Name) + " : " + QuotedValue(p.Value) + ";";
    }
    s += '"';
    if (!r.empty()) r += ' ';
    r += s;
  }
  if (!r.empty()) r.insert(r.begin(), ' ');
  return r;
}

void TMavaHTMLobject::WriteHTML(std::vector<std::string>& Lines, const THTMLSaveSettings& Options) {
  std::string line = "<" + TagName() + WriteAttributes() + ">";
  const std::string end = EndTagName();
  if (Children.size() == 1 && dynamic_cast<TMavaHTML_TEXT*>(Children[0].get())) {
    line += Children[0]->MarkupText();
    if (!end.empty()) line += "<" + end + ">";
    Lines.push_back(std::move(line));
    return;
  }
  Lines.push_back(std::move(line));
  for (auto& c : Children) c->WriteHTML(Lines, Options);
  if (!end.empty()) Lines.push_back("<" + end + ">");
}

TMavaHTMLobject* TMavaHTMLobject::Child(int Index) const {
  return Index >= 0 && Index < ChildCount() ? Children[static_cast<std::size_t>(Index)].get() : nullptr;
}

std::unique_ptr<TMavaHTMLobject> TMavaHTMLobject::DeleteChild(int Index) {
  if (Index < 0 || Index >= ChildCount()) return nullptr;
  std::unique_ptr<TMavaHTMLobject> c = std::move(Children[static_cast<std::size_t>(Index)]);
  Children.erase(Children.begin() + Index);  // an empty entry now
  // The node leaves its tree: it may outlive its parent and its viewer (its
  // arena stays while it does), so neither may be asked for later. Children
  // made for it then come from its own arena; AddChild gives it a viewer
  // again.
  if (c) {
    c->Parent = nullptr;
    if (c->FViewer) {
      std::vector<TMavaHTMLobject*> pending{c.get()};
      while (!pending.empty()) {
        TMavaHTMLobject* n = pending.back();
        pending.pop_back();
        n->FViewer = nullptr;
        n->FStyleStamp = 0;
        for (auto& g : n->Children) pending.push_back(g.get());
      }
    }
  }
  return c;
}

int TMavaHTMLobject::IndexOfChild(const TMavaHTMLobject* Node) const {
  for (std::size_t i = 0; i < Children.size(); ++i)
    if (Children[i].get() == Node) return static_cast<int>(i);
  return -1;
}

TMavaHTML_TEXT* TMavaHTMLobject::FirstTextRun() {
  for (auto& c : Children) {
    if (auto* t = dynamic_cast<TMavaHTML_TEXT*>(c.get())) return t;
    if (TMavaHTML_TEXT* t = c->FirstTextRun()) return t;
  }
  return nullptr;
}

bool TMavaHTMLobject::HasUnclosed() const {
  std::vector<const TMavaHTMLobject*> pending{this};
  while (!pending.empty()) {
    const TMavaHTMLobject* n = pending.back();
    pending.pop_back();
    if (n->Unclosed) return true;
    for (const auto& c : n->Children) pending.push_back(c.get());
  }
  return false;
}

bool TMavaHTMLobject::IsInTable() const {
  for (const TMavaHTMLobject* p = Parent; p; p = p->Parent)
    if (p->IsTableCell() || const_cast<TMavaHTMLobject*>(p)->AsTableRow() ||
        const_cast<TMavaHTMLobject*>(p)->AsTable())
      return true;
  return false;
}

std::uint16_t TMavaHTMLobject::AttributeCount() const {
  return static_cast<std::uint16_t>(std::min<std::size_t>(Attributes().size(), 0xFFFF));
}

bool TMavaHTMLobject::GetAttribute(std::string_view Name, std::string& Value) const {
  const std::string n = HTMLUpperASCII(Name);
  for (const THTMLParameter& a : Attributes())
    if (a.Name == n) {
      Value = a.Value;
      return true;
    }
  return false;
}

bool TMavaHTMLobject::HasFontStyle() {
  if (TMavaHTMLStyleElement* s = StyleElement()) {
    if (s->FontSet) return true;
  }
  return InlineStyle() && InlineStyle()->HasFont;
}
