// The two-pass parser: a scan that records every tag of the document (its
// offset, text and name, and which end tag closes it), then the tree builder
// that works on ranges of that index. The tag names are read once, in the
// scan; the end-tag searches look them up, so parsing stays near linear in
// the document's size.
#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLViewer.h"

namespace {

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

std::string TrimBlanks(std::string_view S) {
  std::size_t a = 0, b = S.size();
  while (a < b && IsBlank(S[a])) ++a;
  while (b > a && IsBlank(S[b - 1])) --b;
  return std::string(S.substr(a, b - a));
}

// Elements whose end tag may be left out, with the tags that close them.
struct TOptionalEnd {
  std::string_view Tag;
  std::vector<std::string> Closers;
};
const std::vector<TOptionalEnd>& OptionalEnds() {
  static const std::vector<TOptionalEnd> kinds = {
      {"LI", {"LI", "/LI", "UL", "OL"}}, {"COL", {"COL", "/COL"}}, {"DD", {"DD", "/DD"}},
      {"LINK", {"LINK", "/LINK"}},       {"P", {"P", "/P"}},
  };
  return kinds;
}

int OptionalKind(std::string_view Tag) {
  // Asked of every element: the short names are told apart before any
  // comparison.
  if (Tag.empty() || Tag.size() > 4) return -1;
  // LI, COL, DD, LINK, P: most tags of a report (table cells and rows) start
  // with another letter.
  if (Tag[0] != 'L' && Tag[0] != 'C' && Tag[0] != 'D' && Tag[0] != 'P') return -1;
  const auto& kinds = OptionalEnds();
  for (std::size_t k = 0; k < kinds.size(); ++k)
    if (Tag == kinds[k].Tag) return static_cast<int>(k);
  return -1;
}

// Which optional-end elements a tag name closes, as bits by kind.
unsigned ClosedKinds(std::string_view Name) {
  static const std::unordered_map<std::string, unsigned> kClosedBy = [] {
    std::unordered_map<std::string, unsigned> m;
    for (std::size_t k = 0; k < OptionalEnds().size(); ++k)
      for (const std::string& c : OptionalEnds()[k].Closers) m[c] |= 1u << k;
    return m;
  }();
  // Every closer is a list tag, P, COL, DD or LINK, or their end tags: a
  // name of another length or first letter closes nothing, which is most
  // tags of a report (table cells and rows), and is told without hashing.
  if (Name.empty() || Name.size() > 5) return 0;
  const char c = Name[0] == '/' && Name.size() > 1 ? Name[1] : Name[0];
  if (c != 'L' && c != 'U' && c != 'O' && c != 'C' && c != 'D' && c != 'P') return 0;
  const auto it = kClosedBy.find(std::string(Name));
  return it == kClosedBy.end() ? 0 : it->second;
}

// End-of-tag offset: the first byte after its ">".
std::int32_t TagEnd(const THTMLTagEntry& Tag) { return Tag.Offset + Tag.Length; }

// Reads the attribute parts of a tag into Node (the first part is the name).
void ParseAttributes(TMavaHTMLobject& Node, const THTMLTagEntry& Tag) {
  if (!Tag.HasSpace) return;
  std::string_view text = Tag.Text;
  if (Tag.SelfClosed && !text.empty() && text.back() == '/') text.remove_suffix(1);
  // The parts are split at blanks outside double quotes, as
  // SplitToStringArray splits them, but read in place: most tags of a
  // report ("<td >") hold no part after their name.
  std::vector<std::string_view> parts;
  {
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '"') quoted = !quoted;
      if (text[i] == ' ' && !quoted) {
        parts.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    }
    if (parts.empty()) return;  // the name alone
    parts.push_back(text.substr(start));
  }
  std::string part;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    part.assign(parts[i]);
    std::replace(part.begin(), part.end(), '"', ' ');
    const std::size_t eq = part.find('=');
    if (eq == std::string::npos || part.size() < 3) continue;
    const std::string name = TrimBlanks(std::string_view(part).substr(0, eq));
    const std::string value = TrimBlanks(std::string_view(part).substr(eq + 1));
    if (name == "STYLE") {
      std::vector<std::string> pieces;
      std::uint16_t n = 0;
      SplitToStringArray(';', value, pieces, n);
      for (const std::string& piece : pieces) {
        const std::size_t colon = piece.find(':');
        if (colon == std::string::npos) continue;
        // An inline style exists only when it holds a property: an empty
        // style="" changes nothing, also after the report is saved.
        if (!Node.InlineStyle()) Node.SetInlineStyle(TMavaHTMLobject::MakeNode<TMavaHTML_Style>(Node.Viewer()));
        Node.InlineStyle()->AddAttribute(HTMLUpperASCII(TrimBlanks(std::string_view(piece).substr(0, colon))),
                                       TrimBlanks(std::string_view(piece).substr(colon + 1)));
      }
      if (Node.InlineStyle()) Node.InlineStyle()->Classify();
    } else if (Node.IsSupportedAttribute(name, value)) {
      Node.AddAttribute(name, value);
    } else if (name == "TITLE") {
      Node.SetTitle(value);
    }
  }
}

// The node for a tag with its attributes (and, for a comment, its text).
std::unique_ptr<TMavaHTMLobject> MakeTagNode(TMavaHTMLViewer& V, const THTMLTagEntry& Tag) {
  std::unique_ptr<TMavaHTMLobject> node = MakeHTMLElement(&V, Tag.Name);
  // The factory makes a comment for every name that starts with "!".
  if (!Tag.Name.empty() && Tag.Name[0] == '!') {
    auto* comment = static_cast<TMavaHTML_COMMENT*>(node.get());
    if (V.DocumentText && Tag.Length >= 2)
      comment->RawText = V.DocumentText->substr(static_cast<std::size_t>(Tag.Offset) + 1,
                                                static_cast<std::size_t>(Tag.Length) - 2);
  }
  ParseAttributes(*node, Tag);
  return node;
}

// The text between two offsets as a run of Owner, when it holds a word.
void AddTextRun(TMavaHTMLobject& Owner, TMavaHTMLViewer& V, std::int32_t From, std::int32_t To) {
  if (!V.DocumentText || From >= To) return;
  const std::string_view piece = std::string_view(*V.DocumentText).substr(static_cast<std::size_t>(From),
                                                                          static_cast<std::size_t>(To - From));
  if (piece.empty() || piece == "\r\n") return;
  std::unique_ptr<TMavaHTML_TEXT> run = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(&Owner);
  run->AddText(piece);
  if (run->TextWordCount() == 0) return;
  Owner.AddChild(std::move(run));
}

// The line of the body on which the tag at Offset with Name stands.
std::int32_t LineOfTag(const std::string& Text, std::int32_t Offset, std::string_view Name) {
  const std::size_t end = std::min(Text.size(), static_cast<std::size_t>(Offset) + Name.size() + 2);
  std::string_view s(Text.data(), end);
  const std::string lower = HTMLLowerASCII(s);
  std::size_t from = 0;
  if (const std::size_t body = lower.find("<body"); body != std::string::npos) {
    const std::size_t close = lower.find('>', body);
    from = close == std::string::npos ? lower.size() : close + 1;
  }
  const std::string rest = TrimBlanks(std::string_view(lower).substr(from));
  if (rest.empty()) return 0;
  std::int32_t lines = 1;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '\r') {
      ++lines;
      if (i + 1 < rest.size() && rest[i + 1] == '\n') ++i;
    } else if (rest[i] == '\n') {
      ++lines;
    }
  }
  return lines;
}

// Elements whose parse takes nothing of their content.
bool KeepsNoContent(const TMavaHTMLobject& Node) {
  return dynamic_cast<const TMavaHTML_HEAD*>(&Node) || dynamic_cast<const TMavaHTML_XML*>(&Node) ||
         dynamic_cast<const TMavaHTML_MSOfficeDummy*>(&Node);
}

struct TDepthScope {
  explicit TDepthScope(TMavaHTMLViewer& AV) : V(AV) { ++V.ParseDepth; }
  ~TDepthScope() { --V.ParseDepth; }
  TMavaHTMLViewer& V;
};

}  // namespace

namespace {

// Appends the tag text of the tag at Offset to Out (see ReadHTMLTag) and
// returns where it stands there. Close is where its ">" stands, when the
// caller knows it (npos: found here).
std::pair<std::size_t, std::size_t> AppendHTMLTag(std::string_view Text, std::int32_t Offset, bool& HasSpace,
                                                  std::int32_t& Length, std::string& Out,
                                                  std::size_t Close = std::string_view::npos) {
  HasSpace = false;
  bool inQuotes = false, inValue = false;
  const std::size_t from = std::min(Text.size(), static_cast<std::size_t>(Offset) + 1);
  const std::size_t close = Close != std::string_view::npos ? Close : std::min(Text.find('>', from), Text.size());
  // Written in place: the text is as long as the bytes up to ">".
  const std::size_t base = Out.size();
  Out.resize(base + (close - from));
  char* r = Out.data() + base;
  std::size_t i = from;
  // The name, up to the first blank, quote or equals sign, only changes
  // case: most tags of a report ("/td", "tr") are nothing else.
  for (; i < close; ++i) {
    char c = Text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '=') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    r[i - from] = c;
  }
  for (; i < close; ++i) {
    char c = Text[i];
    // Tabs and line ends separate a tag's parts as blanks do: a tag written
    // over two lines keeps its name and attributes.
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (!inQuotes && !inValue && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ' ') {
      HasSpace = true;
      if (!inQuotes) inValue = false;
    } else if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == '=' && !inQuotes) {
      inValue = true;
    }
    r[i - from] = c;
  }
  Length = static_cast<std::int32_t>(i - static_cast<std::size_t>(Offset) + 1);
  // Trimmed of blanks only: other control bytes belong to the name.
  std::size_t a = 0, b = close - from;
  while (a < b && r[a] == ' ') ++a;
  while (b > a && r[b - 1] == ' ') --b;
  if (a < b && r[a] == '!') {
    HasSpace = false;
    Out.resize(base + 1);
    Out[base] = '!';
    return {base, 1};
  }
  if (a > 0) std::copy(r + a, r + b, r);
  Out.resize(base + (b - a));
  return {base, b - a};
}

}  // namespace

std::string ReadHTMLTag(std::string_view Text, std::int32_t Offset, bool& HasSpace, std::int32_t& Length) {
  std::string r;
  AppendHTMLTag(Text, Offset, HasSpace, Length, r);
  return r;
}

std::vector<THTMLTagEntry> ScanHTMLTags(std::string_view Text, std::string& Texts) {
  std::vector<THTMLTagEntry> tags;
  const std::size_t n = Text.size();
  // Reports hold a tag in every seven or eight bytes; the list grows past
  // that by doubling, without a pass of its own to count the tags first.
  tags.reserve(n / 8 + 16);
  // Every tag text is at most as long as the tag's bytes, so all of them fit
  // in the document's size and the buffer never moves under the views.
  Texts.clear();
  Texts.reserve(n);
  // The next ">" and the next "<" after each position are found by walking
  // forward once: a "<" starts a tag when a ">" comes before the next "<".
  std::size_t i = 0;
  while (i < n) {
    if (Text[i] != '<') {
      // Text between tags is passed over a block at a time.
      const std::size_t next = Text.find('<', i);
      if (next == std::string_view::npos) break;
      i = next;
      continue;
    }
    if (i + 1 >= n || Text[i + 1] == '>') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < n && Text[j] != '<' && Text[j] != '>') ++j;
    if (j < n && Text[j] == '>') {
      THTMLTagEntry t;
      t.Offset = static_cast<std::int32_t>(i);
      const auto [at, length] = AppendHTMLTag(Text, t.Offset, t.HasSpace, t.Length, Texts, j);
      t.Text = std::string_view(Texts).substr(at, length);
      // The name ends at the first blank; a double quote, which opens a
      // value, never belongs to it either.
      const std::size_t space = t.Text.find_first_of(t.HasSpace ? " \"" : "\"");
      t.Name = space == std::string_view::npos ? t.Text : t.Text.substr(0, space);
      if (!t.Text.empty() && t.Text[0] != '/' && t.Text[0] != '!') {
        // A start tag closed by its own slash ("<br/>", "<div />") is
        // self-closed; slashes never end a start tag's name.
        t.SelfClosed = t.Text.back() == '/';
        while (!t.Name.empty() && (t.Name.back() == '/' || t.Name.back() == ' ')) t.Name.remove_suffix(1);
      }
      tags.push_back(t);
      i = j + 1;
    } else {
      // No tag starts at i; the next "<" (at j) is examined in turn.
      i = j;
    }
  }
  // Balanced pairs of each name: an end tag closes the latest unclosed start
  // tag of its name, which is what a search counting nested start and end
  // tags of that name finds.
  // Tag names are a few letters: FNV-1a hashes them for less than the
  // standard hash, which is made for long keys.
  struct TNameHash {
    std::size_t operator()(std::string_view Name) const noexcept {
      std::uint64_t h = 14695981039346656037ull;
      for (const char c : Name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      return static_cast<std::size_t>(h);
    }
  };
  std::unordered_map<std::string_view, std::vector<std::int32_t>, TNameHash> open;
  for (std::size_t k = 0; k < tags.size(); ++k) {
    const THTMLTagEntry& t = tags[k];
    if (t.Name.empty() || t.Name[0] == '!') continue;
    if (t.Name[0] == '/') {
      auto it = open.find(t.Name.substr(1));
      if (it != open.end() && !it->second.empty()) {
        tags[static_cast<std::size_t>(it->second.back())].Match = static_cast<std::int32_t>(k);
        it->second.pop_back();
      }
    } else if (!t.SelfClosed) {
      open[t.Name].push_back(static_cast<std::int32_t>(k));
    }
  }
  return tags;
}

namespace {

using TNodeMaker = std::unique_ptr<TMavaHTMLobject> (*)(TMavaHTMLobject*);
template <class T>
std::unique_ptr<TMavaHTMLobject> MakeOf(TMavaHTMLobject* P) {
  return TMavaHTMLobject::MakeNode<T>(P);
}
template <class T, const char* Name>
std::unique_ptr<TMavaHTMLobject> MakeNamed(TMavaHTMLobject* P) {
  return TMavaHTMLobject::MakeNode<T>(P, Name);
}
constexpr char kStrong[] = "STRONG";
constexpr char kEm[] = "EM";

struct TElementKind {
  std::string_view Tag;
  TNodeMaker Make;
};

// The element classes by tag name. Asked once per start tag: the names are
// told apart by their length and then compared, without hashing them.
TNodeMaker FindNodeMaker(std::string_view Tag) {
  static constexpr TElementKind kKinds[] = {
      {"A", MakeOf<TMavaHTML_A>},
      {"B", MakeOf<TMavaHTML_B>},
      {"I", MakeOf<TMavaHTML_I>},
      {"P", MakeOf<TMavaHTML_P>},
      {"S", MakeOf<TMavaHTML_S>},
      {"U", MakeOf<TMavaHTML_U>},
      {"TD", MakeOf<TMavaHTML_TD>},
      {"TR", MakeOf<TMavaHTML_TR>},
      {"BR", MakeOf<TMavaHTML_BR>},
      {"EM", MakeNamed<TMavaHTML_I, kEm>},
      {"HR", MakeOf<TMavaHTML_HR>},
      {"LI", MakeOf<TMavaHTML_LI>},
      {"OL", MakeOf<TMavaHTML_OL>},
      {"TT", MakeOf<TMavaHTML_TT>},
      {"UL", MakeOf<TMavaHTML_UL>},
      {"DIV", MakeOf<TMavaHTML_DIV>},
      {"IMG", MakeOf<TMavaHTML_IMG>},
      {"PRE", MakeOf<TMavaHTML_PRE>},
      {"SUB", MakeOf<TMavaHTML_SUB>},
      {"SUP", MakeOf<TMavaHTML_SUP>},
      {"XML", MakeOf<TMavaHTML_XML>},
      {"BODY", MakeOf<TMavaHTML_BODY>},
      {"FONT", MakeOf<TMavaHTML_FONT>},
      {"HEAD", MakeOf<TMavaHTML_HEAD>},
      {"TABLE", MakeOf<TMavaHTML_TABLE>},
      {"TBODY", MakeOf<TMavaHTML_TBODY>},
      {"THEAD", MakeOf<TMavaHTML_THEAD>},
      {"TFOOT", MakeOf<TMavaHTML_TFOOT>},
      {"STYLE", MakeOf<TMavaHTML_Style>},
      {"CENTER", MakeOf<TMavaHTML_CENTER>},
      {"SCRIPT", MakeOf<TMavaHTML_SCRIPT>},
      {"STRONG", MakeNamed<TMavaHTML_B, kStrong>},
      {"BLOCKQUOTE", MakeOf<TMavaHTML_BLOCKQUOTE>},
  };
  // Where the names of each length begin in the list above (it is sorted by
  // length).
  static const auto kFirstOfLength = [] {
    std::array<std::uint8_t, 12> first{};
    const std::size_t n = std::size(kKinds);
    for (std::size_t len = 0; len < first.size(); ++len) {
      std::size_t k = 0;
      while (k < n && kKinds[k].Tag.size() < len) ++k;
      first[len] = static_cast<std::uint8_t>(k);
    }
    return first;
  }();
  if (Tag.empty() || Tag.size() + 1 >= kFirstOfLength.size()) return nullptr;
  for (std::size_t k = kFirstOfLength[Tag.size()]; k < kFirstOfLength[Tag.size() + 1]; ++k)
    if (kKinds[k].Tag == Tag) return kKinds[k].Make;
  return nullptr;
}

}  // namespace

std::unique_ptr<TMavaHTMLobject> MakeHTMLElement(TMavaHTMLobject* Parent, std::string_view Tag) {
  using N = TMavaHTMLobject;
  if (!Tag.empty() && Tag[0] == '!') return N::MakeNode<TMavaHTML_COMMENT>(Parent);
  if (TNodeMaker make = FindNodeMaker(Tag)) {
    std::unique_ptr<N> node = make(Parent);
    if (Tag == "BODY") {
      TMavaHTMLViewer* v = Parent ? Parent->Viewer() : nullptr;
      if (v && !v->Body) v->Body = static_cast<TMavaHTML_BODY*>(node.get());
    }
    return node;
  }
  if (Tag.size() == 2 && Tag[0] == 'H' && Tag[1] >= '1' && Tag[1] <= '6') {
    auto h = N::MakeNode<TMavaHTML_HEADER>(Parent);
    h->Level = Tag[1] - '1';
    return h;
  }
  if (Tag.rfind("O:", 0) == 0) return N::MakeNode<TMavaHTML_MSOfficeDummy>(Parent, Tag);
  return N::MakeNode<N>(Parent, Tag);
}

void TMavaHTMLobject::Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) {
  if (Parsed) return;
  TMavaHTMLViewer* vp = Viewer();
  if (!vp || !vp->DocumentText || vp->Tags.empty()) return;
  TMavaHTMLViewer& v = *vp;
  const auto& tags = v.Tags;
  const std::int32_t count = static_cast<std::int32_t>(tags.size());
  if (First < 0 || Last >= count || First > Last) return;
  Unclosed = false;
  auto tag = [&](std::int32_t I) -> const THTMLTagEntry& { return tags[static_cast<std::size_t>(I)]; };

  if (Last == First || Last == First + 1) {
    if (First < Last && AcceptsText()) AddTextRun(*this, v, TagEnd(tag(First)), tag(Last).Offset);
    return;
  }
  TDepthScope depth(v);
  while (First < Last && !v.ParseStopped) {
    const THTMLTagEntry& start = tag(First);
    if (start.Name.empty() || start.Name[0] == '/') {
      ++First;  // a stray end tag, or "<>"-like text
      continue;
    }
    std::unique_ptr<TMavaHTMLobject> made = MakeTagNode(v, start);
    TMavaHTMLobject* t = made.get();
    AddChild(std::move(made));
    // The node's name is the tag's (the factory makes every element from
    // it), which the scan read once; a comment, whose class has another
    // name, has no end tag and leaves below.
    const std::string_view name = start.Name;
    const std::string endName = t->EndTagName();

    if (endName.empty() || start.SelfClosed) {
      // No end tag, or a start tag closed by its own slash: the element is
      // empty and what follows stays with its parent.
      std::int32_t self = First;
      t->Parse(self, self, EndIsImplicit);
      t->Parsed = true;
      MergeChildRuns(*t);
      if (First < Last && AcceptsText()) AddTextRun(*this, v, TagEnd(start), tag(First + 1).Offset);
      ++First;
      continue;
    }

    const int kind = OptionalKind(name);
    const bool optional = kind >= 0;
    std::int32_t end = -1;
    bool isExplicit = true;
    const std::int32_t from = First + 1;
    if (from < Last) {
      if (optional) {
        const std::int32_t j = v.OptionalNext[static_cast<std::size_t>(kind)][static_cast<std::size_t>(from)];
        if (j != -1 && j <= Last) {
          end = j;
          isExplicit = tag(j).Name == endName;
        }
      } else if (start.Match != -1 && start.Match <= Last) {
        end = start.Match;
      }
    }

    bool childFlag = false;
    if (end == -1 && (!optional || isExplicit)) {
      t->Unclosed = true;
    } else {
      if (end == -1) end = Last;
      childFlag = !isExplicit || (EndIsImplicit && end == Last);
      if (v.ParseDepth >= TMavaHTMLViewer::MaxDepth) {
        t->Parsed = true;  // too deep: kept empty, its content skipped
      } else if (end == First + 1) {
        t->Parse(First, end, childFlag);
        t->Parsed = true;
      } else {
        if (t->AcceptsText()) AddTextRun(*t, v, TagEnd(start), tag(First + 1).Offset);
        ++First;
        if (end == First + 1) {
          // Exactly one tag inside: it is made here, since a range of one
          // tag and the end tag is read as text alone. The text after it goes
          // to the inner element when that one still waits for its end tag,
          // else to the outer one (never to both).
          const THTMLTagEntry& inner = tag(First);
          if (KeepsNoContent(*t)) {
            // The head, XML islands and Office tags take nothing in.
          } else if (!inner.Name.empty() && inner.Name[0] != '/') {
            std::unique_ptr<TMavaHTMLobject> c = MakeTagNode(v, inner);
            TMavaHTMLobject* cp = c.get();
            t->AddChild(std::move(c));
            if (!cp->EndTagName().empty() && !inner.SelfClosed) {
              std::int32_t a = First, b = end;
              cp->Parse(a, b, childFlag);
            } else {
              std::int32_t a = First;
              cp->Parse(a, a, childFlag);
              if (t->AcceptsText()) AddTextRun(*t, v, TagEnd(inner), tag(end).Offset);
            }
            cp->Parsed = true;
            MergeChildRuns(*cp);
          } else if (t->AcceptsText()) {
            AddTextRun(*t, v, TagEnd(inner), tag(end).Offset);
          }
          t->Parsed = true;
        } else {
          t->Parse(First, end, childFlag);
          t->Parsed = true;
        }
      }
    }

    // The element and all below it are complete: its runs merge now, while
    // its nodes are at hand, rather than in a walk over the whole tree later
    // (the same order: children before their parents).
    MergeChildRuns(*t);
    if (end < Last && end != -1 && AcceptsText() && isExplicit) {
      AddTextRun(*this, v, TagEnd(tag(end)), tag(end + 1).Offset);
    } else if (end == -1) {
      v.ParseStopped = true;
      if (!v.MissingEndTagShown) {
        v.MissingEndTagShown = true;
        const std::int32_t line = LineOfTag(*v.DocumentText, start.Offset, name);
        std::string text = Translate("Could not find end tag %s at line %d of the body");
        const std::string endTag = endName;
        if (auto p = text.find("%s"); p != std::string::npos) text.replace(p, 2, endTag);
        if (auto p = text.find("%d"); p != std::string::npos) text.replace(p, 2, std::to_string(line));
        MessageDlg(text, mtError, mbOK);
      }
      break;
    }
    First = isExplicit ? end + 1 : end;
  }
}

void TMavaHTMLViewer::ParseDocument(std::string_view Text) {
  // The picture list handed to LoadReport stays for this parse only.
  TReportPictures* pictures = Pictures;
  Clear();
  // The old tree is gone (what was taken out of it keeps its arena alive):
  // the new document gets blocks of its own.
  ReleaseDocumentArena();
  Pictures = pictures;
  PictureIndex = -1;
  Source = std::string(Text);
  TBusyCursor busy;
  DocumentText = &Source;
  Tags = ScanHTMLTags(Source, TagTexts);
  const std::size_t n = Tags.size();
  std::vector<unsigned> closes(n, 0);
  // The next closer is looked up only for the kinds of optional end tag
  // whose start tag the document holds (a report has paragraphs, but seldom
  // lists, and no COL, DD or LINK elements).
  unsigned present = 0;
  for (std::size_t i = 0; i < n; ++i) {
    closes[i] = ClosedKinds(Tags[i].Name);
    if (const int kind = OptionalKind(Tags[i].Name); kind >= 0) present |= 1u << kind;
  }
  OptionalNext.assign(OptionalEnds().size(), {});
  for (std::size_t k = 0; k < OptionalEnds().size(); ++k) {
    if (!((present >> k) & 1u)) continue;
    std::vector<std::int32_t>& next = OptionalNext[k];
    next.assign(n + 1, -1);
    for (std::size_t i = n; i-- > 0;) next[i] = (closes[i] >> k) & 1u ? static_cast<std::int32_t>(i) : next[i + 1];
  }
  if (StyleSheet) StyleSheet->Sort();
  ParseDepth = 0;
  ParseStopped = false;
  MissingEndTagShown = false;
  std::int32_t first = 0, last = static_cast<std::int32_t>(n) - 1;
  if (n > 0) TMavaHTMLobject::Parse(first, last, false);
  Parsed = true;
  Tags.clear();
  Tags.shrink_to_fit();
  TagTexts.clear();
  TagTexts.shrink_to_fit();
  OptionalNext.clear();
  DocumentText = nullptr;
  Pictures = nullptr;
  // Every element merged its runs when its parse ended; the document's own
  // children are left.
  MergeChildRuns(*this);
}

namespace {

std::uint16_t StartMark(const TMavaHTMLobject* N) { return N->FoldedMark(); }

std::uint16_t EndMark(std::uint16_t Start) { return static_cast<std::uint16_t>(Start * 2); }

}  // namespace

void MergeTextRuns(TMavaHTMLobject& Node) {
  for (auto& c : Node.Children) MergeTextRuns(*c);
  MergeChildRuns(Node);
}

void MergeChildRuns(TMavaHTMLobject& Node) {
  // An element that takes no text (a style block, a script) keeps its
  // inline elements: their text may not stand in it on its own.
  if (!Node.AcceptsText()) return;
  // Formatting elements that hold one run, and plain line breaks, become
  // marks of runs.
  for (std::size_t i = Node.Children.size(); i-- > 0;) {
    TMavaHTMLobject* p = Node.Children[i].get();
    const std::uint16_t mark = StartMark(p);
    if (mark && p->Children.size() == 1 && p->Children[0]->AsTextRun()) {
      std::unique_ptr<TMavaHTMLobject> r = std::move(p->Children[0]);
      p->Children.clear();
      auto* run = static_cast<TMavaHTML_TEXT*>(r.get());
      run->InsertMarks(mark);
      run->AppendMarks(EndMark(mark));
      r->Parent = &Node;
      Node.Children[i] = std::move(r);
    } else if (p->IsLineBreak() && !p->InlineStyle()) {
      auto run = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(&Node);
      run->AppendMarks(fmLineBreak);
      Node.Children[i] = std::move(run);
    }
  }
  // Neighbouring runs join; a formatting element after a run gives its runs
  // to it, bracketed by its marks. The children that stay are moved to the
  // front of the list in place (kept counts them); what is dropped goes
  // when its place is taken or the list is cut.
  THTMLChildList& children = Node.Children;
  std::size_t kept = 0;
  for (std::size_t r = 0; r < children.size(); ++r) {
    std::unique_ptr<TMavaHTMLobject>& c = children[r];
    TMavaHTML_TEXT* last = kept == 0 ? nullptr : children[kept - 1]->AsTextRun();
    if (last) {
      if (TMavaHTML_TEXT* run = c->AsTextRun()) {
        last->AppendRun(std::move(*run));  // the run is dropped below
        continue;
      }
      const std::uint16_t mark = StartMark(c.get());
      const bool givesRuns =
          c->Children.empty() || std::any_of(c->Children.begin(), c->Children.end(), [](const auto& g) {
            return g->AsTextRun() != nullptr;
          });
      // An element that keeps all its children gives no marks either: they
      // would bracket nothing, and each later merge would add them again.
      if (mark && givesRuns) {
        last->AppendMarks(mark);
        THTMLChildList& inner = c->Children;
        std::size_t stays = 0;
        for (std::size_t k = 0; k < inner.size(); ++k) {
          if (TMavaHTML_TEXT* run = inner[k]->AsTextRun()) last->AppendRun(std::move(*run));  // dropped below
          else if (stays++ != k) inner[stays - 1] = std::move(inner[k]);
        }
        inner.resize(stays);
        last->AppendMarks(EndMark(mark));
        if (c->Children.empty()) continue;
      }
    }
    if (kept != r) children[kept] = std::move(c);
    ++kept;
  }
  children.resize(kept);
}
