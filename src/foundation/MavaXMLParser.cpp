#include "foundation/MavaXMLParser.h"

#include <QFile>

#include <algorithm>
#include <climits>

#include "platform/DialogService.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// XML's white space: what a reader may drop around a value or a text.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Trims spaces and control characters at both ends (tag contents).
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// Trims literal white space only (values and texts): characters the writer
// protects as references survive.
std::string_view TrimSpace(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A name as the writer can spell it and the reader reads it back: bytes that
// end a name or a tag, quote, or start a reference (white space, control
// characters, " ' < > = & /) become "_". Attribute names may stay empty
// (they read back so); an element name may not.
std::string WritableName(std::string_view Name, bool Element) {
  std::string out(Name);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '=' || c == '&' || c == '/')
      c = '_';
  }
  if (Element && out.empty()) out = "_";
  return out;
}

// An element name beginning with "?" that is not a declaration must not end
// with "?" as well, or its tag would read as a declaration, which holds no
// children.
void KeepOffDeclarations(std::string& Name) {
  if (!Name.empty() && Name.front() == '?' && Name.back() == '?') Name.back() = '_';
}

std::string UpperCase(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the reference that starts with "&" at s[i] into out and returns the
// number of bytes it spans; 0 when it is not one we know (it then stays as
// written, so older files with a bare "&" read as before).
size_t DecodeReference(std::string_view s, size_t i, std::string& out) {
  static constexpr struct {
    std::string_view Name;
    char Ch;
  } kNamed[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
  const std::string_view rest = s.substr(i + 1);
  for (const auto& n : kNamed) {
    if (rest.substr(0, n.Name.size()) == n.Name) {
      out += n.Ch;
      return n.Name.size() + 1;
    }
  }
  if (rest.empty() || rest[0] != '#') return 0;
  size_t j = 1;
  const bool hex = j < rest.size() && (rest[j] == 'x' || rest[j] == 'X');
  if (hex) ++j;
  const size_t first = j;
  std::uint32_t cp = 0;
  while (j < rest.size() && j - first < 8) {
    const char c = rest[j];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    ++j;
  }
  if (j == first || j >= rest.size() || rest[j] != ';') return 0;
  // "&#0;" is how the writer keeps a zero byte (XML has no spelling for it).
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  AppendUtf8(out, cp);
  return j + 2;  // "&" + "#..." + ";"
}

std::string DecodeEntities(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '&') {
      if (const size_t n = DecodeReference(s, i, out)) {
        i += n;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

void AppendReference(std::string& out, char c) {
  out += "&#";
  out += std::to_string(static_cast<unsigned char>(c));
  out += ';';
}

// Escapes the five characters that XML gives a meaning, and writes as
// character references what the reader would otherwise lose or change:
// white space at either end (the reader trims literal white space), control
// characters (in texts line feeds and tabs inside stay literal, so source
// code stays readable). In attribute values a leading "?" is written as a
// reference too, for readers that drop a "?" behind a double quote (the end
// of a declaration).
std::string Escape(std::string_view s, bool Attribute) {
  std::string out;
  out.reserve(s.size() + 8);
  size_t first = 0, last = s.size();
  while (first < last && IsSpace(s[first])) ++first;
  while (last > first && IsSpace(s[last - 1])) --last;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool inside = i >= first && i < last;
    if (static_cast<unsigned char>(c) < ' ') {
      if (!Attribute && inside && (c == '\n' || c == '\t'))
        out += c;
      else
        AppendReference(out, c);
      continue;
    }
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case ' ':
        if (inside) out += c;
        else AppendReference(out, c);
        break;
      case '?':
        if (Attribute && i == 0) out += "&#63;";
        else out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

// Splits at white space outside double quotes; empty pieces stay.
std::vector<std::string> SplitPieces(const std::string& s) {
  std::vector<std::string> pieces;
  if (s.empty()) return pieces;
  std::string cur;
  bool quoted = false;
  for (const char c : s) {
    if (c == '"') quoted = !quoted;
    if (IsSpace(c) && !quoted) {
      pieces.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  pieces.push_back(std::move(cur));
  return pieces;
}

}  // namespace

// ---------------------------------------------------------------------------
// TMavaXMLNode

TMavaXMLNode::TMavaXMLNode(TMavaXMLNode* Parent) : FParent(Parent) {}

TMavaXMLNode::~TMavaXMLNode() = default;

TMavaXMLNode* TMavaXMLNode::AddChild(std::unique_ptr<TMavaXMLNode> Node) {
  if (!Node) return nullptr;
  Node->FParent = this;
  FChildren.push_back(std::move(Node));
  return FChildren.back().get();
}

TMavaXMLNode* TMavaXMLNode::Children(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FChildren[static_cast<size_t>(Index)].get();
}

void TMavaXMLNode::AddParameter(const std::string& ParamName, const std::string& Value) {
  FParameters.push_back({ParamName, Value});
  FSorted = false;
}

bool TMavaXMLNode::GetParameter(const std::string& ParamName, std::string& Value, bool AcceptEmpty) const {
  if (FParameters.empty()) return false;
  if (!FSorted) {
    FSortedParameters = FParameters;
    for (auto& p : FSortedParameters) p.Name = UpperCase(std::move(p.Name));
    // Stable, so that of two attributes with one name the first one written wins.
    std::stable_sort(FSortedParameters.begin(), FSortedParameters.end(),
                     [](const TXMLParameter& a, const TXMLParameter& b) { return a.Name < b.Name; });
    FSorted = true;
  }
  const std::string key = UpperCase(ParamName);
  const auto it = std::lower_bound(FSortedParameters.begin(), FSortedParameters.end(), key,
                                   [](const TXMLParameter& p, const std::string& k) { return p.Name < k; });
  if (it == FSortedParameters.end() || it->Name != key) {
    Value.clear();
    return false;
  }
  Value = it->Value;
  return AcceptEmpty || !Value.empty();
}

const TMavaXMLDocument* TMavaXMLNode::Document() const {
  if (FDocument) return FDocument;
  const TMavaXMLNode* n = this;
  while (n->FParent) n = n->FParent;
  return dynamic_cast<const TMavaXMLDocument*>(n);
}

std::string TMavaXMLNode::GetText() const {
  const TMavaXMLDocument* doc = Document();
  if (!doc || TextEnd < TextStart || TextStart < 0) return {};
  const std::string& text = doc->FText;
  if (static_cast<size_t>(TextStart) >= text.size()) return {};
  const size_t end = std::min(static_cast<size_t>(TextEnd) + 1, text.size());
  return DecodeEntities(TrimSpace(std::string_view(text).substr(TextStart, end - TextStart)));
}

TMavaXMLNode* TMavaXMLNode::FindNode(const std::string& NodeName, bool Recursive) const {
  return FindNextNode(NodeName, Recursive, nullptr);
}

TMavaXMLNode* TMavaXMLNode::FindNextNode(const std::string& NodeName, bool Recursive, const TMavaXMLNode* After) const {
  size_t start = 0;
  if (After) {
    for (size_t i = 0; i < FChildren.size(); ++i) {
      if (FChildren[i].get() == After) {
        start = i + 1;
        break;
      }
    }
  }
  for (size_t i = start; i < FChildren.size(); ++i) {
    TMavaXMLNode* child = FChildren[i].get();
    if (child->Name == NodeName) return child;
    if (Recursive)
      if (TMavaXMLNode* found = child->FindNode(NodeName, true)) return found;
  }
  return nullptr;
}

void TMavaXMLNode::FindChildren(const std::string& NodeName, TFasterList<TMavaXMLNode>& List, bool Recursive) const {
  for (const auto& child : FChildren) {
    if (child->Name == NodeName) List.Add(child.get());
    if (Recursive) child->FindChildren(NodeName, List, true);
  }
}

void TMavaXMLNode::Delete() {
  if (FParent) {
    auto& siblings = FParent->FChildren;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    if (it != siblings.end()) {
      siblings.erase(it);  // destroys this node and its subtree
      return;
    }
  }
  FChildren.clear();
}

void TMavaXMLNode::Clear() {
  FChildren.clear();
  FParameters.clear();
  FSortedParameters.clear();
  FSorted = false;
}

void TMavaXMLNode::Parse() {
  auto* doc = const_cast<TMavaXMLDocument*>(Document());
  if (!doc) return;
  const std::string& text = doc->FText;
  const auto tagCount = static_cast<std::int32_t>(doc->FTags.size());
  // Elements nest by moving the current node down and up instead of by
  // recursion, so a deep file cannot exhaust the stack.
  TMavaXMLNode* current = this;
  int depth = 0;
  while (doc->FCurrentTag < tagCount) {
    const TMavaXMLDocument::TTag tag = doc->FTags[static_cast<size_t>(doc->FCurrentTag++)];
    if (tag.End < 0) continue;  // no ">" closes it
    std::string inner = Trim(std::string_view(text).substr(tag.Start + 1, tag.End - tag.Start - 1));
    if (inner.empty()) continue;
    bool selfClosing = false;
    if (inner.back() == '/') {
      inner.pop_back();
      inner = Trim(inner);
      selfClosing = true;
    }
    // A declaration ("<?xml version="1.0"?>") holds no children; its closing
    // "?" belongs to neither its name nor its last attribute.
    const bool declaration = inner.size() >= 2 && inner.front() == '?' && inner.back() == '?';
    if (declaration) {
      inner.pop_back();
      inner = Trim(inner);
    }
    std::vector<std::string> pieces = SplitPieces(inner);
    if (pieces.empty() || pieces[0].empty()) continue;
    if (pieces[0][0] == '/') {
      // A closing tag ends the element being read, whatever name it carries.
      if (current == this) return;
      current = current->FParent;
      --depth;
      continue;
    }
    auto owned = std::make_unique<TMavaXMLNode>(current);
    TMavaXMLNode* node = current->AddChild(std::move(owned));
    node->FDocument = doc;
    // Names are read as the writer can write them back (see WritableName).
    node->Name = WritableName(pieces[0], true);
    if (!declaration) KeepOffDeclarations(node->Name);
    for (size_t i = 1; i < pieces.size(); ++i) {
      std::string& piece = pieces[i];
      if (piece.find('=') == std::string::npos) continue;
      for (char& c : piece)
        if (c == '"') c = ' ';
      const size_t eq = piece.find('=');
      node->AddParameter(WritableName(Trim(std::string_view(piece).substr(0, eq)), false),
                         DecodeEntities(TrimSpace(std::string_view(piece).substr(eq + 1))));
    }
    node->TextStart = tag.End + 1;
    if (doc->FCurrentTag < tagCount) {
      node->TextEnd = doc->FTags[static_cast<size_t>(doc->FCurrentTag)].Start - 1;
    } else {
      // Behind the last tag: the rest of the text (normally only line breaks).
      node->TextEnd = static_cast<std::int32_t>(text.size()) - 1;
    }
    if (!selfClosing && !declaration && depth < MaxDepth) {
      current = node;
      ++depth;
    }
  }
}

void TMavaXMLNode::SaveToStrings(std::vector<std::string>& Lines) const {
  int ancestors = 0;
  for (const TMavaXMLNode* p = FParent; p; p = p->FParent) ++ancestors;
  SaveLines(Lines, std::max(0, ancestors - 1));
}

void TMavaXMLNode::SaveLines(std::vector<std::string>& Lines, int Level) const {
  // The indentation only helps a reader's eye and the reader drops it, so it
  // stops growing past MaxIndentLevels: a file of elements nested MaxDepth
  // deep would otherwise write 2000 spaces before each of them, a thousand
  // times the bytes it was read from.
  const std::string indent(static_cast<size_t>(std::min(Level, MaxIndentLevels)) * 2, ' ');
  // Only what reads back as the same tree is written: names the reader
  // cannot take as they are go out as the reader would make them.
  std::string name = WritableName(Name, true);
  const bool declaration = name[0] == '?' && FChildren.empty();
  if (!declaration) KeepOffDeclarations(name);
  std::string line = indent + "<" + name;
  for (const auto& p : FParameters) line += " " + WritableName(p.Name, false) + "=\"" + Escape(p.Value, true) + "\"";
  if (declaration)
    line += "?>";
  else if (FChildren.empty())
    line += "/>";
  else
    line += ">";
  line += Escape(GetText(), false);
  Lines.push_back(std::move(line));
  for (const auto& child : FChildren) child->SaveLines(Lines, Level + 1);
  if (!FChildren.empty()) Lines.push_back(indent + "</" + name + ">");
}

// ---------------------------------------------------------------------------
// TMavaXMLDocument

TMavaXMLDocument::TMavaXMLDocument() { TMavaXMLDocument::Clear(); }

void TMavaXMLDocument::Clear() {
  FSource.clear();
  FText.clear();
  FTags.clear();
  FCurrentTag = 0;
  TMavaXMLNode::Clear();
  Name = "ROOT";
}

void TMavaXMLDocument::Parse() {
  TBusyCursor busy;
  FTags.clear();
  FCurrentTag = 0;
  // Offsets are 32-bit; LoadFromFile keeps far below that.
  if (FText.size() >= static_cast<size_t>(INT32_MAX)) return;
  for (size_t i = 0; i < FText.size(); ++i) {
    if (FText[i] == '<') {
      FTags.push_back({static_cast<std::int32_t>(i), -1});
    } else if (FText[i] == '>' && !FTags.empty()) {
      FTags.back().End = static_cast<std::int32_t>(i);
    }
  }
  while (FCurrentTag < static_cast<std::int32_t>(FTags.size())) TMavaXMLNode::Parse();
  FTags.clear();
  FTags.shrink_to_fit();
  FCurrentTag = 0;
}

void TMavaXMLDocument::SaveToStrings(std::vector<std::string>& Lines) const {
  for (int i = 0; i < Count(); ++i) Children(i)->SaveLines(Lines, 0);
}

bool TMavaXMLDocument::LoadFromFile(const std::string& FileName) {
  Clear();
  QFile file(QString::fromStdString(FileName));
  // Unbuffered: the bytes go straight into the one block below.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
  if (file.size() > MaxFileSize) return false;
  // Read by the file's real size (a file may also grow, or report no size):
  // memory follows the bytes there are, never the limit.
  // What the size announces is read at once, plus one byte that tells
  // whether there is more; only a file that outgrows its size is read on
  // in chunks.
  const qint64 announced = file.size();
  QByteArray data;
  data.reserve(static_cast<qsizetype>(announced + 1));
  constexpr qint64 kChunk = 1 << 20;
  for (;;) {
    const qint64 left = announced + 1 - data.size();
    const qint64 want = std::min<qint64>(left > 0 ? left : kChunk, MaxFileSize + 1 - data.size());
    const qsizetype before = data.size();
    data.resize(before + static_cast<qsizetype>(want));
    const qint64 got = file.read(data.data() + before, want);
    if (got < 0) return false;
    data.resize(before + static_cast<qsizetype>(got));
    if (data.size() > MaxFileSize) return false;
    if (got == 0) break;
  }
  // Lines end with CR LF, LF or a lone CR.
  std::vector<std::string> lines;
  std::string cur;
  for (qsizetype i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(cur));
      cur.clear();
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(std::move(cur));
  LoadFromStrings(lines);
  return true;
}

void TMavaXMLDocument::LoadFromStrings(const std::vector<std::string>& Lines) {
  Clear();
  FSource = Lines;
  size_t total = 0;
  for (const auto& l : FSource) total += l.size() + 1;
  FText.reserve(total);
  for (size_t i = 0; i < FSource.size(); ++i) {
    if (i > 0) FText += '\n';
    FText += FSource[i];
  }
  Parse();
}
