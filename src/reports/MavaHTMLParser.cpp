// The two-pass parser: a scan that records every tag of the document (its
// offset, name and kind, and which end tag closes it), then the tree builder
// that works on ranges of that index. The tag names are read once, in the
// scan; the end-tag searches look them up, so parsing stays near linear in
// the document's size.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <unordered_map>
#include <utility>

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

constexpr char UpperASCII(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

// ------------------------------------------------------------ element kinds

using TNodeMaker = std::unique_ptr<TMavaHTMLobject> (*)(TMavaHTMLobject*);
template <class T>
std::unique_ptr<TMavaHTMLobject> MakeOf(TMavaHTMLobject* P) {
  return TMavaHTMLobject::MakeNode<T>(P);
}
template <class T, const char* Name>
std::unique_ptr<TMavaHTMLobject> MakeNamed(TMavaHTMLobject* P) {
  return TMavaHTMLobject::MakeNode<T>(P, Name);
}
template <std::int32_t Level>
std::unique_ptr<TMavaHTMLobject> MakeHeader(TMavaHTMLobject* P) {
  auto h = TMavaHTMLobject::MakeNode<TMavaHTML_HEADER>(P);
  h->Level = Level;
  return h;
}
constexpr char kStrong[] = "STRONG";
constexpr char kEm[] = "EM";

// Elements whose end tag may be left out (LI, COL, DD, LINK, P), by bit.
enum : std::uint8_t { okLI = 1, okCOL = 2, okDD = 4, okLINK = 8, okP = 16 };
constexpr int kOptionalKinds = 5;

// The names the parser knows: those with a class of their own (Make), and
// those that end or close an element with an optional end tag. Optional is
// the bit of an element whose end tag may be left out; ClosedByStart and
// ClosedByEnd are the bits of the elements that its start tag and its end
// tag close. Names of other tags take the plain node.
struct TElementKind {
  std::string_view Tag;
  TNodeMaker Make;
  std::uint8_t Optional = 0;
  std::uint8_t ClosedByStart = 0;
  std::uint8_t ClosedByEnd = 0;
};
// Sorted by length: a name is looked up among those of its length.
constexpr TElementKind kKinds[] = {
    {{}, nullptr},  // 0: a name not in this list
    {"A", MakeOf<TMavaHTML_A>},
    {"B", MakeOf<TMavaHTML_B>},
    {"I", MakeOf<TMavaHTML_I>},
    {"P", MakeOf<TMavaHTML_P>, okP, okP, okP},
    {"S", MakeOf<TMavaHTML_S>},
    {"U", MakeOf<TMavaHTML_U>},
    {"TD", MakeOf<TMavaHTML_TD>},
    {"TR", MakeOf<TMavaHTML_TR>},
    {"BR", MakeOf<TMavaHTML_BR>},
    {"EM", MakeNamed<TMavaHTML_I, kEm>},
    {"HR", MakeOf<TMavaHTML_HR>},
    {"LI", MakeOf<TMavaHTML_LI>, okLI, okLI, okLI},
    {"OL", MakeOf<TMavaHTML_OL>, 0, okLI, 0},
    {"TT", MakeOf<TMavaHTML_TT>},
    {"UL", MakeOf<TMavaHTML_UL>, 0, okLI, 0},
    {"DD", nullptr, okDD, okDD, okDD},
    {"H1", MakeHeader<0>},
    {"H2", MakeHeader<1>},
    {"H3", MakeHeader<2>},
    {"H4", MakeHeader<3>},
    {"H5", MakeHeader<4>},
    {"H6", MakeHeader<5>},
    {"DIV", MakeOf<TMavaHTML_DIV>},
    {"IMG", MakeOf<TMavaHTML_IMG>},
    {"PRE", MakeOf<TMavaHTML_PRE>},
    {"SUB", MakeOf<TMavaHTML_SUB>},
    {"SUP", MakeOf<TMavaHTML_SUP>},
    {"XML", MakeOf<TMavaHTML_XML>},
    {"COL", nullptr, okCOL, okCOL, okCOL},
    {"BODY", MakeOf<TMavaHTML_BODY>},
    {"FONT", MakeOf<TMavaHTML_FONT>},
    {"HEAD", MakeOf<TMavaHTML_HEAD>},
    {"LINK", nullptr, okLINK, okLINK, okLINK},
    {"HTML", nullptr},
    {"META", nullptr},
    {"TABLE", MakeOf<TMavaHTML_TABLE>},
    {"TBODY", MakeOf<TMavaHTML_TBODY>},
    {"THEAD", MakeOf<TMavaHTML_THEAD>},
    {"TFOOT", MakeOf<TMavaHTML_TFOOT>},
    {"STYLE", MakeOf<TMavaHTML_Style>},
    {"TITLE", nullptr},
    {"CENTER", MakeOf<TMavaHTML_CENTER>},
    {"SCRIPT", MakeOf<TMavaHTML_SCRIPT>},
    {"STRONG", MakeNamed<TMavaHTML_B, kStrong>},
    {"BLOCKQUOTE", MakeOf<TMavaHTML_BLOCKQUOTE>},
};
constexpr std::size_t kKindCount = std::size(kKinds);
static_assert(kKindCount < 256);
constexpr std::size_t kLongestKnown = 10;

// Where the names of each length begin in kKinds (after entry 0).
const std::array<std::uint8_t, kLongestKnown + 2>& FirstOfLength() {
  static const auto first = [] {
    std::array<std::uint8_t, kLongestKnown + 2> f{};
    for (std::size_t len = 0; len < f.size(); ++len) {
      std::size_t k = 1;
      while (k < kKindCount && kKinds[k].Tag.size() < len) ++k;
      f[len] = static_cast<std::uint8_t>(k);
    }
    return f;
  }();
  return first;
}

// The first eight letters of a name as one number, for comparing names
// without a call of memcmp.
std::uint64_t PackedName(std::string_view Name) {
  std::uint64_t key = 0;
  const std::size_t n = std::min<std::size_t>(Name.size(), 8);
  for (std::size_t i = 0; i < n; ++i) key |= static_cast<std::uint64_t>(static_cast<unsigned char>(Name[i])) << (8 * i);
  return key;
}

// The known names as numbers, and as start and end tags ("TD", "/TD"),
// which the entries of the tag index view.
struct TKindNames {
  std::array<std::uint64_t, kKindCount> Packed{};
  std::array<std::array<std::string, 2>, kKindCount> Text;
  TKindNames() {
    for (std::size_t k = 1; k < kKindCount; ++k) {
      Packed[k] = PackedName(kKinds[k].Tag);
      Text[k][0] = std::string(kKinds[k].Tag);
      Text[k][1] = "/" + Text[k][0];
    }
  }
};
const TKindNames& KindNames() {
  static const TKindNames names;
  return names;
}

// The kind of an upper-case name (0: not known).
std::uint8_t KindOfName(std::string_view Name, const TKindNames& Names = KindNames()) {
  if (Name.empty() || Name.size() > kLongestKnown) return 0;
  const auto& first = FirstOfLength();
  const std::uint64_t packed = PackedName(Name);
  for (std::size_t k = first[Name.size()]; k < first[Name.size() + 1]; ++k)
    if (Names.Packed[k] == packed && (Name.size() <= 8 || kKinds[k].Tag == Name)) return static_cast<std::uint8_t>(k);
  return 0;
}

const std::string& KindName(std::uint8_t Kind, bool End) { return KindNames().Text[Kind][End ? 1 : 0]; }

// The bit of an element with an optional end tag, as an index (-1: none).
int OptionalIndex(std::uint8_t Optional) {
  for (int k = 0; k < kOptionalKinds; ++k)
    if (Optional == (1u << k)) return k;
  return -1;
}

// End-of-tag offset: the first byte after its ">".
std::int32_t TagEnd(const THTMLTagEntry& Tag) { return Tag.Offset + Tag.Length; }

// The part of a tag after its name as the attributes are read from it: tabs
// and line ends become blanks, and outside quotes and values letters are
// upper case; trimmed at the end, and without the slash of a self-closed
// tag. Reading it twice gives the same text.
void NormalizedAttributes(std::string_view Part, bool SelfClosed, std::string& Out) {
  Out.assign(Part);
  bool inQuotes = false, inValue = false;
  for (char& c : Out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (!inQuotes && !inValue) c = UpperASCII(c);
    if (c == ' ') {
      if (!inQuotes) inValue = false;
    } else if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == '=' && !inQuotes) {
      inValue = true;
    }
  }
  while (!Out.empty() && Out.back() == ' ') Out.pop_back();
  if (SelfClosed && !Out.empty() && Out.back() == '/') Out.pop_back();
}

// Reads the attribute parts of a tag into Node. The part before the first
// blank belongs to the name and is passed over.
void ParseAttributes(TMavaHTMLobject& Node, const THTMLTagEntry& Tag) {
  // Every attribute holds "=": most tags of a report ("<td >") hold none,
  // and cost no copy.
  if (!Tag.HasSpace || Tag.Attributes.find('=') == std::string_view::npos) return;
  std::string normalized;
  NormalizedAttributes(Tag.Attributes, Tag.SelfClosed, normalized);
  const std::string_view text = normalized;
  // The parts are split at blanks outside double quotes, as
  // SplitToStringArray splits them, but read in place.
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

// The node of a tag name of no known kind.
std::unique_ptr<TMavaHTMLobject> MakeOtherElement(TMavaHTMLobject* Parent, std::string_view Tag) {
  using N = TMavaHTMLobject;
  if (Tag.rfind("O:", 0) == 0) return N::MakeNode<TMavaHTML_MSOfficeDummy>(Parent, Tag);
  return N::MakeNode<N>(Parent, Tag);
}

std::unique_ptr<TMavaHTMLobject> MakeElementOfKind(TMavaHTMLobject* Parent, std::uint8_t Kind, std::string_view Tag) {
  if (!Tag.empty() && Tag[0] == '!') return TMavaHTMLobject::MakeNode<TMavaHTML_COMMENT>(Parent);
  if (Kind == 0 || !kKinds[Kind].Make) return MakeOtherElement(Parent, Tag);
  std::unique_ptr<TMavaHTMLobject> node = kKinds[Kind].Make(Parent);
  if (kKinds[Kind].Tag == "BODY") {
    TMavaHTMLViewer* v = Parent ? Parent->Viewer() : nullptr;
    if (v && !v->Body) v->Body = static_cast<TMavaHTML_BODY*>(node.get());
  }
  return node;
}

// The node for a tag with its attributes (and, for a comment, its text).
std::unique_ptr<TMavaHTMLobject> MakeTagNode(TMavaHTMLViewer& V, const THTMLTagEntry& Tag) {
  std::unique_ptr<TMavaHTMLobject> node = MakeElementOfKind(&V, Tag.Kind, Tag.Name);
  // The factory makes a comment for every name that starts with "!".
  if (!Tag.Name.empty() && Tag.Name[0] == '!') {
    auto* comment = static_cast<TMavaHTML_COMMENT*>(node.get());
    if (!V.DocumentText.empty() && Tag.Length >= 2)
      comment->RawText = std::string(V.DocumentText.substr(static_cast<std::size_t>(Tag.Offset) + 1,
                                                           static_cast<std::size_t>(Tag.Length) - 2));
  }
  ParseAttributes(*node, Tag);
  return node;
}

// Whether the element made for a tag waits for an end tag. The classes of
// the known kinds do or do not, whatever the node; it is asked of the class
// once per kind.
bool WaitsForEndTag(const TMavaHTMLobject& Node, std::uint8_t Kind) {
  // 0 not asked yet, 1 no end tag, 2 an end tag.
  static std::array<std::atomic<std::uint8_t>, kKindCount> known{};
  if (Kind == 0 || !kKinds[Kind].Make) return !Node.EndTagName().empty();
  std::uint8_t answer = known[Kind].load(std::memory_order_relaxed);
  if (answer == 0) {
    answer = Node.EndTagName().empty() ? 1 : 2;
    known[Kind].store(answer, std::memory_order_relaxed);
  }
  return answer == 2;
}

// The text between two offsets as a run of Owner, when it holds a word.
void AddTextRun(TMavaHTMLobject& Owner, TMavaHTMLViewer& V, std::int32_t From, std::int32_t To) {
  if (V.DocumentText.empty() || From >= To) return;
  const std::string_view piece =
      V.DocumentText.substr(static_cast<std::size_t>(From), static_cast<std::size_t>(To - From));
  if (piece.empty() || piece == "\r\n") return;
  std::unique_ptr<TMavaHTML_TEXT> run = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(&Owner);
  run->AddKeptText(piece);
  if (run->TextWordCount() == 0) return;
  Owner.AddChild(std::move(run));
}

// The line of the body on which the tag at Offset with Name stands.
std::int32_t LineOfTag(std::string_view Text, std::int32_t Offset, std::string_view Name) {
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

// ------------------------------------------------------------ the tag scan

// The tag text of a tag written in an odd way, as the scan of every tag once
// read it (see ReadHTMLTag), appended to Out; gives where it stands there.
// Close is where its ">" stands.
std::pair<std::size_t, std::size_t> AppendHTMLTag(std::string_view Text, std::int32_t Offset, bool& HasSpace,
                                                  std::int32_t& Length, std::string& Out, std::size_t Close) {
  HasSpace = false;
  bool inQuotes = false, inValue = false;
  const std::size_t from = std::min(Text.size(), static_cast<std::size_t>(Offset) + 1);
  const std::size_t close = std::min(Close, Text.size());
  const std::size_t base = Out.size();
  Out.resize(base + (close - from));
  char* r = Out.data() + base;
  std::size_t i = from;
  // The name, up to the first blank, quote or equals sign, only changes
  // case.
  for (; i < close; ++i) {
    const char c = Text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '=') break;
    r[i - from] = UpperASCII(c);
  }
  for (; i < close; ++i) {
    char c = Text[i];
    // Tabs and line ends separate a tag's parts as blanks do: a tag written
    // over two lines keeps its name and attributes.
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (!inQuotes && !inValue) c = UpperASCII(c);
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

constexpr bool IsNameByte(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}
bool IsTagBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

// The name at the start of a tag as the scan reads it: from "<" (or "</")
// the letters and digits, upper-cased and packed for the look-up among the
// known names.
struct TTagName {
  std::size_t From = 0;  // the first byte of the name
  std::size_t To = 0;    // the first byte after it
  bool End = false;      // "</"
  std::uint64_t Packed = 0;
  char Upper[kLongestKnown];
};

// Per byte, its upper case when it belongs to a name the scan reads (ASCII
// letters and digits), else 0: one load a byte instead of three ranges and
// the case.
constexpr std::array<char, 256> kNameUpper = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 256; ++c)
    if (IsNameByte(static_cast<char>(c))) t[static_cast<std::size_t>(c)] = UpperASCII(static_cast<char>(c));
  return t;
}();

// Reads the name of the tag whose "<" stands at Open (Open + 1 < Text's
// size). The name's bytes hold no "<" or ">".
void ReadTagName(std::string_view Text, std::size_t Open, TTagName& N) {
  std::size_t p = Open + 1;
  N.End = Text[p] == '/';
  if (N.End) ++p;
  N.From = p;
  const std::size_t n = Text.size();
  // The first eight letters go into the number alone (names are short);
  // the letters after them, up to the longest known name, are kept apart.
  std::uint64_t packed = 0;
  const std::size_t first8 = std::min(n, p + 8);
  for (; p < first8; ++p) {
    const char c = kNameUpper[static_cast<unsigned char>(Text[p])];
    if (!c) break;
    packed |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << (8 * (p - N.From));
  }
  N.Packed = packed;
  if (p == first8) {
    for (std::size_t k = 0; k < 8; ++k) N.Upper[k] = static_cast<char>(packed >> (8 * k));
    for (; p < n; ++p) {
      const char c = kNameUpper[static_cast<unsigned char>(Text[p])];
      if (!c) break;
      if (const std::size_t k = p - N.From; k < kLongestKnown) N.Upper[k] = c;
    }
  }
  N.To = p;
}

// Fills T (Offset set) for the tag whose ">" stands at Close and whose name
// the scan read (N). Most tags are a name of letters and digits, perhaps
// "/" before it and a blank and attributes after it: those are read in
// place, their name found among the known ones without a copy. Others are
// read as a tag text into the buffer of odd tags.
void ReadTag(std::string_view Text, std::size_t Close, const TTagName& N, THTMLTagEntry& T, THTMLTagTexts& Texts,
             const TKindNames& Names) {
  const std::size_t open = static_cast<std::size_t>(T.Offset);
  T.Length = static_cast<std::int32_t>(Close - open + 1);
  if (Text[open + 1] == '!') {
    T.Name = "!";
    return;
  }
  const std::size_t nameFrom = N.From;
  const std::size_t p = N.To;
  const std::size_t nameLength = p - nameFrom;
  const bool end = N.End;
  if (nameLength > 0 && !(Text[nameFrom] >= '0' && Text[nameFrom] <= '9') && (p == Close || IsTagBlank(Text[p]))) {
    std::uint8_t kind = 0;
    if (nameLength <= kLongestKnown) {
      const auto& first = FirstOfLength();
      for (std::size_t k = first[nameLength]; k < first[nameLength + 1]; ++k)
        if (Names.Packed[k] == N.Packed &&
            (nameLength <= 8 || kKinds[k].Tag == std::string_view(N.Upper, nameLength))) {
          kind = static_cast<std::uint8_t>(k);
          break;
        }
    }
    T.Kind = kind;
    if (kind) {
      T.Name = Names.Text[kind][end ? 1 : 0];
    } else {
      const std::size_t at = Texts.Names.size();
      if (end) Texts.Names += '/';
      for (std::size_t k = nameFrom; k < p; ++k) Texts.Names += UpperASCII(Text[k]);
      T.Name = std::string_view(Texts.Names).substr(at);
    }
    T.HasSpace = p < Close;
    if (T.HasSpace) {
      T.Attributes = Text.substr(p, Close - p);
      if (!end) {
        std::size_t b = Close;
        while (b > p && IsTagBlank(Text[b - 1])) --b;
        T.SelfClosed = b > p && Text[b - 1] == '/';
      }
    }
    return;
  }
  std::int32_t length = 0;
  const auto [at, size] = AppendHTMLTag(Text, T.Offset, T.HasSpace, length, Texts.Odd, Close);
  const std::string_view text = std::string_view(Texts.Odd).substr(at, size);
  // The name ends at the first blank; a double quote, which opens a value,
  // never belongs to it either.
  const std::size_t space = text.find_first_of(T.HasSpace ? " \"" : "\"");
  std::string_view name = space == std::string_view::npos ? text : text.substr(0, space);
  if (!text.empty() && text[0] != '/' && text[0] != '!') {
    // A start tag closed by its own slash ("<br/>", "<div />") is
    // self-closed; slashes never end a start tag's name.
    T.SelfClosed = text.back() == '/';
    while (!name.empty() && (name.back() == '/' || name.back() == ' ')) name.remove_suffix(1);
  }
  // The whole text stands for the attributes: its first part, the name, is
  // passed over when they are read.
  T.Attributes = text;
  const bool isEnd = !name.empty() && name[0] == '/';
  T.Kind = KindOfName(isEnd ? name.substr(1) : name);
  T.Name = T.Kind ? std::string_view(KindName(T.Kind, isEnd)) : name;
}

}  // namespace

std::string ReadHTMLTag(std::string_view Text, std::int32_t Offset, bool& HasSpace, std::int32_t& Length) {
  std::string r;
  const std::size_t from = std::min(Text.size(), static_cast<std::size_t>(Offset) + 1);
  AppendHTMLTag(Text, Offset, HasSpace, Length, r, std::min(Text.find('>', from), Text.size()));
  return r;
}

std::vector<THTMLTagEntry> ScanHTMLTags(std::string_view Text, THTMLTagTexts& Texts) {
  std::vector<THTMLTagEntry> tags;
  const std::size_t n = Text.size();
  // Reports hold a tag in every seven or eight bytes; the list grows past
  // that by doubling, without a pass of its own to count the tags first.
  tags.reserve(n / 7 + 16);
  // Names and odd tag texts are at most as long as the tags' bytes, so they
  // fit in the document's size and the buffers never move under the views.
  Texts.clear();
  Texts.Names.reserve(n);
  Texts.Odd.reserve(n);
  // Balanced pairs of each name: an end tag closes the latest unclosed start
  // tag of its name, which is what a search counting nested start and end
  // tags of that name finds. The pairs are made as the tags are read. The
  // open start tags of a name form a stack linked through their entries:
  // Match holds the one opened before it until its end tag comes, and
  // what stays open is set to -1 at the end. Known names keep the top of
  // their stack by kind; other names under an FNV-1a hash (names are a few
  // letters, for which the standard hash costs more).
  struct TNameHash {
    std::size_t operator()(std::string_view Name) const noexcept {
      std::uint64_t h = 14695981039346656037ull;
      for (const char c : Name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      return static_cast<std::size_t>(h);
    }
  };
  std::array<std::int32_t, kKindCount> topByKind;
  topByKind.fill(-1);
  std::unordered_map<std::string_view, std::int32_t, TNameHash> topByName;
  auto pair = [&](std::size_t K) {
    THTMLTagEntry& t = tags[K];
    if (t.Name.empty() || t.Name[0] == '!') return;
    const bool isEnd = t.Name[0] == '/';
    if (!isEnd && t.SelfClosed) return;
    std::int32_t* top;
    if (t.Kind) {
      top = &topByKind[t.Kind];
    } else if (isEnd) {
      const auto it = topByName.find(t.Name.substr(1));
      if (it == topByName.end()) return;
      top = &it->second;
    } else {
      top = &topByName.try_emplace(t.Name, -1).first->second;
    }
    const std::int32_t k = static_cast<std::int32_t>(K);
    if (!isEnd) {
      t.Match = *top;
      *top = k;
    } else if (*top != -1) {
      THTMLTagEntry& start = tags[static_cast<std::size_t>(*top)];
      *top = start.Match;
      start.Match = k;
    }
  };
  // A "<" starts a tag when a ">" comes before the next "<".
  const TKindNames& names = KindNames();
  const char* const data = Text.data();
  TTagName name;
  std::size_t i = 0;
  while (i < n) {
    // Text between tags is passed over a block at a time, after a look at
    // the next few bytes: in a table, tags follow each other closely.
    const std::size_t near = std::min(n, i + 8);
    while (i < near && data[i] != '<') ++i;
    if (i == near) {
      if (i == n) break;
      const void* lt = std::memchr(data + i, '<', n - i);
      if (!lt) break;
      i = static_cast<std::size_t>(static_cast<const char*>(lt) - data);
    }
    if (i + 1 >= n || data[i + 1] == '>') {
      ++i;
      continue;
    }
    // The name is read once, on the way to the tag's end: most tags of a
    // report ("<td>", "</tr>") end right after it.
    ReadTagName(Text, i, name);
    std::size_t j = name.To;
    while (j < n && data[j] != '<' && data[j] != '>') ++j;
    if (j < n && data[j] == '>') {
      THTMLTagEntry& t = tags.emplace_back();
      t.Offset = static_cast<std::int32_t>(i);
      ReadTag(Text, j, name, t, Texts, names);
      pair(tags.size() - 1);
      i = j + 1;
    } else {
      // No tag starts at i; the next "<" (at j) is examined in turn.
      i = j;
    }
  }
  // The start tags still open hold links of their stacks.
  for (std::int32_t top : topByKind)
    while (top != -1) top = std::exchange(tags[static_cast<std::size_t>(top)].Match, -1);
  for (auto& [tagName, open] : topByName)
    for (std::int32_t top = open; top != -1;) top = std::exchange(tags[static_cast<std::size_t>(top)].Match, -1);
  return tags;
}

std::unique_ptr<TMavaHTMLobject> MakeHTMLElement(TMavaHTMLobject* Parent, std::string_view Tag) {
  const bool end = !Tag.empty() && Tag[0] == '/';
  return MakeElementOfKind(Parent, end ? 0 : KindOfName(Tag), Tag);
}


void TMavaHTMLobject::Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) {
  if (Parsed) return;
  TMavaHTMLViewer* vp = Viewer();
  if (!vp || vp->DocumentText.empty() || vp->Tags.empty()) return;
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

    if (start.SelfClosed || !WaitsForEndTag(*t, start.Kind)) {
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

    const int kind = OptionalIndex(kKinds[start.Kind].Optional);
    const bool optional = kind >= 0;
    std::int32_t end = -1;
    bool isExplicit = true;
    const std::int32_t from = First + 1;
    if (from < Last) {
      if (optional) {
        const std::int32_t j = v.OptionalNext[static_cast<std::size_t>(kind)][static_cast<std::size_t>(from)];
        if (j != -1 && j <= Last) {
          end = j;
          // The element's own end tag, or a tag that closes it.
          isExplicit = tag(j).Kind == start.Kind && tag(j).IsEnd();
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
            if (!inner.SelfClosed && WaitsForEndTag(*cp, inner.Kind)) {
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
        const std::int32_t line = LineOfTag(v.DocumentText, start.Offset, name);
        std::string text = Translate("Could not find end tag %s at line %d of the body");
        const std::string endTag = t->EndTagName();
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
  // The document's bytes stay in its arena, as long as any of its nodes:
  // the words of its runs view them. They are copied before the old tree
  // goes, since Text may be the old document (Source).
  TMavaHTMLArena* arena = TMavaHTMLArena::Create();
  const std::string_view kept = arena->KeepText(Text);
  // The old tree goes with its arena.
  DropTree();
  Clear();
  // The old tree is gone (what was taken out of it keeps its arena alive):
  // the new document gets blocks of its own.
  ReleaseDocumentArena();
  FDocumentArena = arena;
  Pictures = pictures;
  PictureIndex = -1;
  Source = kept;
  TBusyCursor busy;
  DocumentText = Source;
  Tags = ScanHTMLTags(Source, TagTexts);
  const std::size_t n = Tags.size();
  // The next closer is looked up only for the kinds of optional end tag
  // whose start tag the document holds (a report has paragraphs, but seldom
  // lists, and no COL, DD or LINK elements).
  unsigned present = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (!Tags[i].IsEnd()) present |= kKinds[Tags[i].Kind].Optional;
  OptionalNext.assign(kOptionalKinds, {});
  for (int k = 0; k < kOptionalKinds; ++k) {
    const unsigned bit = 1u << k;
    if (!(present & bit)) continue;
    std::vector<std::int32_t>& next = OptionalNext[static_cast<std::size_t>(k)];
    next.assign(n + 1, -1);
    for (std::size_t i = n; i-- > 0;) {
      const THTMLTagEntry& t = Tags[i];
      const TElementKind& kind = kKinds[t.Kind];
      const bool closes = ((t.IsEnd() ? kind.ClosedByEnd : kind.ClosedByStart) & bit) != 0;
      next[i] = closes ? static_cast<std::int32_t>(i) : next[i + 1];
    }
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
  DocumentText = {};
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
  // Nothing to fold or join among no children or one run (a table cell, most
  // paragraphs).
  if (Node.Children.empty() || (Node.Children.size() == 1 && Node.Children[0]->AsTextRun())) return;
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
