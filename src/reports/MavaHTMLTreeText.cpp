/*
 * Writes a node tree as indented text that can be compared line by line. HTMLTreeText walks down
 * from the root with a stack of its own instead of recursion, and builds a node's line from its
 * class name, tag, attributes, style and title, then the content of comments and text runs. A
 * run's words are written one by one or handed to DrawnText, which joins neighbours of equal font
 * state. Quoted escapes the values and texts on the way.
 */
#include "reports/MavaHTMLTreeText.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "reports/MavaHTMLNode.h"

namespace {

// Line ends come out as two visible characters, so a quoted value cannot split its node's line.
// Bytes outside the five cases, UTF-8 sequences included, pass unchanged.
std::string Quoted(std::string_view Text) {
  std::string r = "\"";
  for (char c : Text) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\r': r += "\\r"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      default: r += c;
    }
  }
  return r + "\"";
}

// The run's text in pieces of one font state, as its marks set it.
std::string DrawnText(const TMavaHTML_TEXT& Run) {
  bool bold = false, italic = false, underline = false;
  int size = 0;  // 1 superscript, 2 subscript
  std::string out, piece, state;
  const bool pre = Run.IsInPre();
  // The piece is written under the state it was gathered in, so this must run before state takes a
  // new value.
  auto flush = [&] {
    if (!piece.empty()) out += " [" + state + "]" + Quoted(piece);
    piece.clear();
  };
  for (const THTMLFormattedString& w : Run.Words) {
    const std::uint16_t f = w.Flags;
    // An off mark is tested after its on mark, so a word carrying both ends switched off. Words
    // without text change the state too.
    if (f & fmBoldOn) bold = true;
    if (f & fmBoldOff) bold = false;
    if (f & fmItalicOn) italic = true;
    if (f & fmItalicOff) italic = false;
    if (f & fmUnderlineOn) underline = true;
    if (f & fmUnderlineOff) underline = false;
    if (f & fmSuperscriptOn) size = 1;
    if (f & fmSuperscriptOff) size = 0;
    if (f & fmSubscriptOn) size = 2;
    if (f & fmSubscriptOff) size = 0;
    // Preformatted text breaks the line after the marked word, other text
    // before it.
    if ((f & fmLineBreak) && !pre) {
      flush();
      out += " |";
    }
    if (w.Text.empty()) {
      if ((f & fmLineBreak) && pre) {
        flush();
        out += " |";
      }
      continue;
    }
    std::string now;
    if (bold) now += 'b';
    if (italic) now += 'i';
    if (underline) now += 'u';
    if (size == 1) now += '^';
    if (size == 2) now += '_';
    // Bold "a", bold "b" and plain "c" give [b]"ab" []"c".
    if (now != state) flush();
    state = now;
    piece += w.Text;
    if ((f & fmLineBreak) && pre) {
      flush();
      out += " |";
    }
  }
  flush();
  return out;
}

}  // namespace

std::string HTMLClassName(const TMavaHTMLobject& Node) {
  const char* mangled = typeid(Node).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

std::string HTMLTreeText(const TMavaHTMLobject& Root, THTMLRunView RunView) {
  std::string out;
  struct TItem {
    const TMavaHTMLobject* Node;
    int Depth;
  };
  std::vector<TItem> pending{{&Root, 0}};
  while (!pending.empty()) {
    // A copy, since pop_back ends the element and the pushes below may move the storage.
    const TItem item = pending.back();
    pending.pop_back();
    const TMavaHTMLobject& n = *item.Node;
    out.append(static_cast<std::size_t>(item.Depth) * 2, ' ');
    out += HTMLClassName(n);
    if (n.TagName() != n.ClassTagName()) out += " " + n.TagName();
    for (const THTMLParameter& a : n.Attributes()) out += " " + a.Name + "=" + Quoted(a.Value);
    if (n.InlineStyle()) {
      out += " style{";
      bool first = true;
      for (const THTMLParameter& p : n.InlineStyle()->Attributes()) {
        if (!first) out += "; ";
        first = false;
        out += p.Name + ":" + Quoted(p.Value);
      }
      out += "}";
    }
    if (!n.Title().empty()) out += " title=" + Quoted(n.Title());
    if (n.Unclosed) out += " UNCLOSED";
    if (const auto* comment = dynamic_cast<const TMavaHTML_COMMENT*>(&n)) out += " " + Quoted(comment->RawText);
    if (const auto* run = dynamic_cast<const TMavaHTML_TEXT*>(&n)) {
      out += ":";
      if (RunView == THTMLRunView::Drawn) out += DrawnText(*run);
      else
          for (const THTMLFormattedString& w : run->Words) {
          out += ' ';
          if (w.Flags) out += WordToHTML(THTMLFormattedString{{}, w.Flags});
          out += Quoted(w.Text);
        }
    }
    out += '\n';
    // Pushed last to first, so the first child is popped next and its whole subtree is written
    // before its sibling.
    for (std::size_t i = n.Children.size(); i-- > 0;) pending.push_back({n.Children[i].get(), item.Depth + 1});
  }
  return out;
}
