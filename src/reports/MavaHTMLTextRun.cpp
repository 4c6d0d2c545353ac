// Text runs: the words of the text between two tags, broken into lines that
// fit the viewer's layout box, measured and drawn with the viewer's font.
#include <algorithm>
#include <array>
#include <climits>
#include <iterator>

#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLViewer.h"

namespace {

class TRunFontScope {
public:
  explicit TRunFontScope(TMavaHTMLViewer& AV) : V(AV) { V.PushFontState(); }
  ~TRunFontScope() { V.PopFontState(); }
  TRunFontScope(const TRunFontScope&) = delete;
  TRunFontScope& operator=(const TRunFontScope&) = delete;

private:
  TMavaHTMLViewer& V;
};

class TRunMeasureScope {
public:
  explicit TRunMeasureScope(TMavaCanvasFont& AFont) : Font(AFont), Style(AFont.Style), Height(AFont.Height) {}
  ~TRunMeasureScope() {
    Font.Style = Style;
    Font.Height = Height;
  }
  TRunMeasureScope(const TRunMeasureScope&) = delete;
  TRunMeasureScope& operator=(const TRunMeasureScope&) = delete;

private:
  TMavaCanvasFont& Font;
  std::uint8_t Style;
  std::int32_t Height;
};

bool IsSpaceWord(const THTMLFormattedString& W) { return W.Text == " "; }

// The text of a word as HTML text: & < > as references, and so are the
// tabs and line ends a reference put into it, which would be read as blanks.
void AppendEscaped(std::string& Out, std::string_view Text) {
  for (char c : Text) {
    switch (c) {
      case '&': Out += "&amp;"; break;
      case '\t': Out += "&#9;"; break;
      case '\n': Out += "&#10;"; break;
      case '\r': Out += "&#13;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      default: Out += c;
    }
  }
}

}  // namespace

void TMavaHTML_TEXT::Clear() {
  TMavaHTMLobject::Clear();
  Words.clear();
  if (Words.get_allocator().Arena != FArena) Words = THTMLWordList(THTMLArenaAllocator<THTMLFormattedString>(FArena));
}

void TMavaHTML_TEXT::AddText(std::string_view Text) { SplitKeptText(KeepText(Text), IsInPre(), false); }

void TMavaHTML_TEXT::AddKeptText(std::string_view Text) { SplitKeptText(Text, kAskPreformatted, FArena != nullptr); }

void TMavaHTML_TEXT::SplitIntoWords(std::string_view Text, bool Preformatted) {
  SplitKeptText(KeepText(Text), Preformatted, false);
}

std::string_view TMavaHTML_TEXT::KeepText(std::string_view Text) { return KeepNodeText(Text); }

void TMavaHTML_TEXT::SplitKeptText(std::string_view Text, int Preformatted, bool InArena) {
  if (Text == "\r\n") return;
  auto isBlank = [](char C) { return C == ' ' || C == '\r' || C == '\t' || C == '\n'; };
  // A word is the bytes between two blanks (tabs and line ends are blanks),
  // viewed where they stand unless they hold a reference. At most a word
  // and a blank per blank, and a last word. The bytes are classed through
  // a table: 1 a blank, 2 the "&" of a reference.
  static constexpr std::array<std::uint8_t, 256> kClass = [] {
    std::array<std::uint8_t, 256> t{};
    t[' '] = t['\r'] = t['\t'] = t['\n'] = 1;
    t['&'] = 2;
    return t;
  }();
  std::size_t blanks = 0;
  unsigned seen = 0;
  for (const char c : Text) {
    const std::uint8_t k = kClass[static_cast<unsigned char>(c)];
    blanks += k & 1;
    seen |= k;
  }
  const bool references = (seen & 2) != 0;
  if (Words.empty()) Words.reserve(2 * blanks + 1);
  if (blanks == 0 && !references) {
    // One word, as most table cells hold.
    if (!Text.empty()) PushWord(Text, 0);
    return;
  }
  // Only a line end asks whether the run is preformatted: a word alone,
  // as most cells hold, needs no walk up its ancestors.
  const bool pre = Preformatted == kAskPreformatted ? IsInPre() : Preformatted != 0;
  std::size_t start = 0;
  bool entity = false;
  bool endsLine = false;
  auto flush = [&](std::size_t End, std::uint16_t Flags) {
    const std::string_view piece = Text.substr(start, End - start);
    if (entity) {
      std::string decoded(piece);
      ReplaceHTMLEntities(decoded);
      PushWord(InArena ? FArena->KeepText(decoded) : KeepText(decoded), Flags);
    } else {
      PushWord(piece, Flags);
    }
  };
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '&') {
      entity = true;
      continue;
    }
    if (pre && c == '\r') endsLine = true;
    if (isBlank(c)) {
      if (i > start || endsLine) flush(i, endsLine ? fmLineBreak : 0);
      endsLine = false;
      Words.push_back({" ", 0});
      entity = false;
      start = i + 1;
    }
  }
  if (Text.size() > start) flush(Text.size(), 0);
}

void TMavaHTML_TEXT::PushWord(std::string_view Kept, std::uint16_t Flags) {
  // Marks join the last word when it holds marks only, unless that word
  // ends a formatting that these marks start again: a word's marks are
  // written opening tags first, so the two must stay apart to be written in
  // the order they came ("</b><b>", not "<b></b>").
  constexpr std::uint16_t kOn = fmBoldOn | fmItalicOn | fmUnderlineOn | fmSuperscriptOn | fmSubscriptOn;
  constexpr std::uint16_t kOff = fmBoldOff | fmItalicOff | fmUnderlineOff | fmSuperscriptOff | fmSubscriptOff;
  if (!Words.empty() && Kept.empty() && Words.back().Text.empty() &&
      !((Words.back().Flags & kOff) && (Flags & kOn))) {
    Words.back().Flags |= Flags;
    return;
  }
  Words.push_back({Kept, Flags});
}

void TMavaHTML_TEXT::AppendWord(std::string_view Text, std::uint16_t Flags) {
  PushWord(Text == " " ? std::string_view(" ") : KeepText(Text), Flags);
}

void TMavaHTML_TEXT::InsertWord(std::int32_t Index, std::string_view Text, std::uint16_t Flags) {
  Index = std::clamp<std::int32_t>(Index, 0, WordCount());
  const std::string_view kept = Text == " " ? std::string_view(" ") : KeepText(Text);
  // Marks put in front of a run join its leading marks; anywhere else they
  // stand as a word of their own, so that no word loses its text.
  if (Index == 0 && !Words.empty() && kept.empty() && Words.front().Text.empty()) {
    Words[static_cast<std::size_t>(Index)].Text = kept;
    Words[static_cast<std::size_t>(Index)].Flags |= Flags;
    return;
  }
  Words.insert(Words.begin() + Index, THTMLFormattedString{kept, Flags});
}

void TMavaHTML_TEXT::AppendRun(const TMavaHTML_TEXT& Other) {
  if (&Other == this) {
    const THTMLWordList copy = Words;
    Words.insert(Words.end(), copy.begin(), copy.end());
    return;
  }
  const std::size_t at = Words.size();
  Words.insert(Words.end(), Other.Words.begin(), Other.Words.end());
  // Words of another arena's run (or of a run without one) would go with it.
  if (!SharesTextWith(Other))
    for (std::size_t i = at; i < Words.size(); ++i)
      if (!Words[i].Text.empty() && Words[i].Text != " ") Words[i].Text = KeepText(Words[i].Text);
}

void TMavaHTML_TEXT::AppendRun(TMavaHTML_TEXT&& Other) {
  if (&Other == this) return;
  AppendRun(static_cast<const TMavaHTML_TEXT&>(Other));
  Other.Words.clear();
}

std::int32_t TMavaHTML_TEXT::TextWordCount() const {
  std::int32_t n = 0;
  for (const THTMLFormattedString& w : Words)
    if (!w.Text.empty() && !IsSpaceWord(w)) ++n;
  return n;
}

bool TMavaHTML_TEXT::IsInPre() const {
  const TMavaHTMLViewer* v = Viewer();
  for (const TMavaHTMLobject* p = Parent; p && p != v && p->Parent != p; p = p->Parent)
    if (p->IsPreformatted()) return true;
  return false;
}

std::string TMavaHTML_TEXT::PlainText() const {
  std::string r;
  for (const THTMLFormattedString& w : Words) r += w.Text;
  return r;
}

std::string TMavaHTML_TEXT::HTMLText() const {
  // A run of marks alone writes nothing, unless it holds a line break.
  bool any = TextWordCount() > 0;
  for (const THTMLFormattedString& w : Words) any = any || HasLineBreak(w);
  if (!any) return {};
  // In preformatted text a line-break mark followed by the blank its carriage
  // return left ends the line after the word: it goes back as that carriage
  // return, not as a line-break tag before the word.
  const bool pre = IsInPre();
  // The marks are written as the font states they set, in well-nested tags:
  // at each word the state its marks give (bold, italic, underline, and one
  // of normal, superscript or subscript, a later mark overriding an earlier
  // one as when drawing) is reached by closing the tags no longer wanted,
  // with those opened after them closed and opened again, then opening the
  // new ones. What is open at the end of the run is closed.
  enum : unsigned { kB = 1, kI = 2, kU = 4, kSup = 8, kSub = 16 };
  auto tagName = [](unsigned Bit) -> const char* {
    switch (Bit) {
      case kB: return "b";
      case kI: return "i";
      case kU: return "u";
      case kSup: return "sup";
      default: return "sub";
    }
  };
  unsigned state = 0;
  std::vector<unsigned> open;
  std::string r;
  auto reach = [&](unsigned Want) {
    std::size_t keep = 0;
    while (keep < open.size() && (Want & open[keep])) ++keep;
    std::vector<unsigned> reopen;
    for (std::size_t j = open.size(); j-- > keep;) {
      r += std::string("</") + tagName(open[j]) + ">";
      if (Want & open[j]) reopen.insert(reopen.begin(), open[j]);
    }
    open.resize(keep);
    for (unsigned bit : {kB, kI, kU, kSup, kSub})
      if ((Want & bit) && std::find(open.begin(), open.end(), bit) == open.end() &&
          std::find(reopen.begin(), reopen.end(), bit) == reopen.end())
        reopen.push_back(bit);
    for (unsigned bit : reopen) {
      r += std::string("<") + tagName(bit) + ">";
      open.push_back(bit);
    }
  };
  for (std::size_t i = 0; i < Words.size(); ++i) {
    const THTMLFormattedString& w = Words[i];
    const bool lineEnd = pre && HasLineBreak(w) && i + 1 < Words.size() && IsSpaceWord(Words[i + 1]);
    const std::uint16_t f = w.Flags;
    if (f & fmBoldOn) state |= kB;
    if (f & fmBoldOff) state &= ~kB;
    if (f & fmItalicOn) state |= kI;
    if (f & fmItalicOff) state &= ~kI;
    if (f & fmUnderlineOn) state |= kU;
    if (f & fmUnderlineOff) state &= ~kU;
    if (f & fmSuperscriptOn) state = (state & ~(kSup | kSub)) | kSup;
    if (f & fmSuperscriptOff) state &= ~(kSup | kSub);
    if (f & fmSubscriptOn) state = (state & ~(kSup | kSub)) | kSub;
    if (f & fmSubscriptOff) state &= ~(kSup | kSub);
    if (w.Text.empty() && !HasLineBreak(w)) continue;
    reach(state);
    if (HasLineBreak(w) && !lineEnd) r += "<br>";
    AppendEscaped(r, w.Text);
    if (lineEnd) {
      r += '\r';
      ++i;
    }
  }
  reach(0);
  return r;
}

std::string TMavaHTML_TEXT::MarkupText() const { return HTMLText(); }

void TMavaHTML_TEXT::WriteHTML(std::vector<std::string>& Lines, const THTMLSaveSettings&) {
  Lines.push_back(HTMLText());
}

void TMavaHTML_TEXT::WordWidths(std::vector<std::int32_t>& Widths) {
  Widths.assign(Words.size(), 0);
  TMavaHTMLViewer* v = Viewer();
  if (Words.empty() || !v) return;
  TMavaCanvasFont& font = v->Canvas().Font;
  const std::uint8_t savedStyle = font.Style;
  const std::int32_t savedHeight = font.Height;
  // Every word measured once, its marks changing the font as it goes.
  for (std::size_t i = 0; i < Words.size(); ++i) {
    if (Words[i].Flags) ApplyMarksOnly(Words[i], v->Canvas(), savedHeight);
    if (!Words[i].Text.empty()) Widths[i] = v->TextWidth(Words[i].Text);
  }
  font.Style = savedStyle;
  font.Height = savedHeight;
}

namespace {

// The line breaking of a run, told to a sink: Place(word, marks, width) for
// each word that goes on the current line and NewLine() for each line
// started after the first. Drawing keeps the words of each line; measuring
// keeps only their widths, without copying a word.
template <class TSink>
void BreakRunLines(const THTMLWordList& Words, const std::vector<std::int32_t>& Widths,
                   std::int32_t StartX, std::int32_t LeftX, std::int32_t RightX, bool SkipSpaces,
                   bool Preformatted, TSink& Sink) {
  const std::int64_t full = static_cast<std::int64_t>(RightX) - LeftX;
  std::int64_t available = std::min<std::int64_t>(std::max<std::int64_t>(std::int64_t(RightX) - StartX, 0), full);
  std::int64_t lineWidth = 0;
  auto place = [&](std::string_view Text, std::uint16_t Flags, std::int32_t Width) {
    if (Sink.Place(Text, Flags, Width)) lineWidth += Width;
  };
  auto newLine = [&] {
    Sink.NewLine();
    available = full;
    lineWidth = 0;
  };
  bool skipping = true;
  for (std::size_t i = 0; i < Words.size(); ++i) {
    if (SkipSpaces && !Preformatted && skipping) {
      while (i < Words.size() && IsSpaceWord(Words[i])) ++i;
      skipping = false;
      if (i == Words.size()) break;
    } else {
      skipping = IsSpaceWord(Words[i]);
    }
    const THTMLFormattedString& w = Words[i];
    const bool lineBreak = HasLineBreak(w);
    if (!Preformatted) {
      if (!lineBreak && (lineWidth == 0 || lineWidth + Widths[i] < available)) {
        place(w.Text, w.Flags, Widths[i]);
      } else {
        newLine();
        if (!lineBreak) {
          place(w.Text, w.Flags, Widths[i]);
        } else {
          // The break itself is not placed; marks it carries besides still
          // change the font of the words after it.
          const auto others = static_cast<std::uint16_t>(w.Flags & ~fmLineBreak);
          if (others) place(std::string_view(), others, 0);
          skipping = true;
        }
      }
    } else {
      place(w.Text, w.Flags, Widths[i]);
      if (lineBreak) newLine();
    }
  }
}

// Keeps the lines with their words, for drawing.
struct TLineSink {
  TFormattedLines& Lines;
  std::int32_t& Count;
  bool Place(std::string_view Text, std::uint16_t Flags, std::int32_t Width) {
    TFormattedLine& line = Lines.back();
    const std::size_t before = line.Words.size();
    AddWordToLine(line, Text, Flags, Width);
    return line.Words.size() != before;
  }
  void NewLine() {
    Lines.emplace_back();
    ++Count;
  }
};

// Keeps what measuring asks of the lines: their number, the widest line and
// the widest word placed. A word is placed as AddWordToLine places it.
struct TMeasureSink {
  std::int32_t Count = 1;
  std::int64_t Widest = 0;
  std::int32_t WidestWord = 0;
  std::int64_t Sum = 0;
  bool Empty = true;
  bool Place(std::string_view Text, std::uint16_t Flags, std::int32_t Width) {
    if (Empty && !Text.empty() && Text[0] == ' ') Text.remove_prefix(1);
    if (Text.empty() && Flags == 0) return false;
    Empty = false;
    Sum += Width;
    WidestWord = std::max(WidestWord, Width);
    return true;
  }
  void EndLine() { Widest = std::max(Widest, std::clamp<std::int64_t>(Sum, INT32_MIN, INT32_MAX)); }
  void NewLine() {
    EndLine();
    ++Count;
    Sum = 0;
    Empty = true;
  }
};

}  // namespace

void TMavaHTML_TEXT::BreakLines(TFormattedLines& Lines, std::int32_t StartX, std::int32_t LeftX, std::int32_t RightX,
                                bool SkipSpaces, bool Preformatted, std::int32_t& LineCount) {
  Lines.clear();
  LineCount = 0;
  if (Words.empty() || !Viewer()) return;
  std::vector<std::int32_t> widths;
  WordWidths(widths);
  Lines.emplace_back();
  LineCount = 1;
  TLineSink sink{Lines, LineCount};
  BreakRunLines(Words, widths, StartX, LeftX, RightX, SkipSpaces, Preformatted, sink);
}

void TMavaHTML_TEXT::MeasureText(TRect& Box, bool SkipSpaces, bool Preformatted, TMeasureMode Mode) {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  // The words are measured once for all the breaks below: each break
  // leaves the font as it found it.
  std::vector<std::int32_t> widths;
  WordWidths(widths);
  MeasureText(Box, SkipSpaces, Preformatted, Mode, widths);
}

void TMavaHTML_TEXT::MeasureText(TRect& Box, bool SkipSpaces, bool Preformatted, TMeasureMode Mode,
                                 const std::vector<std::int32_t>& Widths) {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  const std::int32_t lineHeight = v->TextHeight("Xg");
  const std::int32_t spaceWidth = v->TextWidth(" ");
  const std::vector<std::int32_t>& widths = Widths;
  auto measure = [&](std::int32_t RightX) {
    TMeasureSink sink;
    if (Words.empty()) {
      sink.Count = 0;
      return sink;
    }
    BreakRunLines(Words, widths, Box.Left, Box.Left, RightX, SkipSpaces, Preformatted, sink);
    sink.EndLine();
    return sink;
  };
  auto bottom = [&](std::int32_t Count) {
    const std::int64_t b = static_cast<std::int64_t>(Box.Top) + static_cast<std::int64_t>(lineHeight) * Count;
    Box.Bottom = static_cast<std::int32_t>(std::min<std::int64_t>(b, INT32_MAX));
  };
  switch (Mode) {
    case TMeasureMode::Natural: {
      const TMeasureSink lines = measure(INT32_MAX);
      Box.Right = static_cast<std::int32_t>(std::min<std::int64_t>(Box.Left + lines.Widest + spaceWidth, INT32_MAX));
      bottom(lines.Count);
      break;
    }
    case TMeasureMode::FixedWidth:
      bottom(measure(Box.Right).Count);
      break;
    case TMeasureMode::Narrowest: {
      const std::int32_t widest = measure(Box.Right).WidestWord;
      Box.Right = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(Box.Left) + widest + spaceWidth, INT32_MAX));
      bottom(measure(Box.Right).Count);
      break;
    }
  }
}

void TMavaHTML_TEXT::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  MinWidth = MaxWidth = Height = 0;
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  // Measuring changes only the style and the height of the font (a link's
  // underline, the words' marks), which come back as they were.
  TRunMeasureScope scope(v->Canvas().Font);
  // One walk up answers both questions of the ancestors: whether the run
  // lies in a cell (which matters only for fixed cell widths) and whether
  // in preformatted text (IsInPre), which a viewer that never held such an
  // element answers without it.
  bool cell = false, pre = false;
  if (v->FixedCellWidths || v->HoldsPreformatted())
    for (const TMavaHTMLobject* p = Parent; p && p != v && p->Parent != p; p = p->Parent) {
      cell = cell || p->IsTableCell();
      pre = pre || p->IsPreformatted();
    }
  if (Parent && Parent->IsLink()) v->Canvas().Font.Style |= fsUnderline;
  if (pre) {
    std::string text;
    for (std::size_t i = 0; i < Words.size(); ++i) {
      if (i) text += "\r\n";
      text += Words[i].Text;
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    else text += ' ';
    const std::int32_t w = v->TextWidth(text);
    if (w > 0) {
      MaxWidth = w;
      Height = HTMLRound(v->TextHeight(text) * 1.1);
    }
    return;
  }
  const bool fixed = cell && v->FixedCellWidths;
  if (!fixed && std::none_of(Words.begin(), Words.end(), [](const THTMLFormattedString& W) { return W.Flags != 0; })) {
    MeasurePlainBox(MinWidth, MaxWidth, Height);
    return;
  }
  // The words are measured once for both measures below.
  std::vector<std::int32_t>& widths = v->MeasuredWidths;
  WordWidths(widths);
  TRect box{v->Left, 0, v->Right, 2147483637};
  MeasureText(box, true, false, fixed ? TMeasureMode::FixedWidth : TMeasureMode::Natural, widths);
  MaxWidth = MinWidth = box.Right - box.Left;
  Height = box.Bottom - box.Top;
  if (!fixed && TextWordCount() > 1) {
    TRect narrow{v->Left, v->Top, v->Left + 1, 2147483637};
    MeasureText(narrow, true, false, TMeasureMode::Narrowest, widths);
    MinWidth = narrow.Right - narrow.Left;
    MaxWidth = std::max(MaxWidth, MinWidth);
  }
}

void TMavaHTML_TEXT::MeasurePlainBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& Height) {
  // A run without marks keeps one font for all its words: they are
  // measured in one pass, which breaks them as MeasureText does at the
  // natural width (one line, unless the words pass the 32-bit width) and at
  // the narrowest (every word on a line of its own) at the same time,
  // without a list of widths. The font's width table is found once.
  TMavaHTMLViewer* v = Viewer();
  const TMavaHTMLViewer::TFontWidths widths = v->CurrentFontWidths();
  const std::int32_t space = widths.SpaceWidth;
  const std::int32_t lineHeight = widths.Height;
  const std::int32_t left = v->Left;
  if (Words.size() == 1 && !IsSpaceWord(Words[0]) && !Words[0].Text.empty()) {
    // One word, as most table cells hold: one line, as wide as the word
    // and a blank, at the natural and the narrowest width alike.
    const std::int64_t width = widths.Width(Words[0].Text);
    MaxWidth = MinWidth =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(left) + width + space, INT32_MAX)) - left;
    Height = lineHeight;
    return;
  }
  const std::int32_t narrowRight = v->Left + 1;
  // The lines of one measure, kept as the measuring sink keeps them.
  struct TLines {
    std::int64_t Available;
    std::int32_t Count = 1;
    std::int64_t Widest = 0;
    std::int32_t WidestWord = 0;
    std::int64_t Sum = 0;
    bool Empty = true;
    void Place(std::string_view Text, std::int32_t Width) {
      if (Sum != 0 && Sum + Width >= Available) {
        Widest = std::max(Widest, std::clamp<std::int64_t>(Sum, INT32_MIN, INT32_MAX));
        ++Count;
        Sum = 0;
        Empty = true;
      }
      if (Empty && !Text.empty() && Text[0] == ' ') Text.remove_prefix(1);
      if (Text.empty()) return;
      Empty = false;
      Sum += Width;
      WidestWord = std::max(WidestWord, Width);
    }
    void End() { Widest = std::max(Widest, std::clamp<std::int64_t>(Sum, INT32_MIN, INT32_MAX)); }
  };
  const std::int64_t naturalFull = static_cast<std::int64_t>(INT32_MAX) - left;
  const std::int64_t narrowFull = static_cast<std::int64_t>(narrowRight) - left;
  TLines natural{std::min<std::int64_t>(std::max<std::int64_t>(naturalFull, 0), naturalFull)};
  TLines narrow{std::min<std::int64_t>(std::max<std::int64_t>(narrowFull, 0), narrowFull)};
  if (Words.empty()) natural.Count = narrow.Count = 0;
  // Leading blanks are passed over, and so is every blank after a blank.
  std::int32_t textWords = 0;
  bool skipping = true;
  for (std::size_t i = 0; i < Words.size(); ++i) {
    if (skipping) {
      while (i < Words.size() && IsSpaceWord(Words[i])) ++i;
      skipping = false;
      if (i == Words.size()) break;
    } else {
      skipping = IsSpaceWord(Words[i]);
    }
    const std::string_view text = Words[i].Text;
    const std::int32_t width = widths.Width(text);
    textWords += !text.empty() && !IsSpaceWord(Words[i]);
    natural.Place(text, width);
    narrow.Place(text, width);
  }
  natural.End();
  narrow.End();
  const std::int64_t naturalRight = std::min<std::int64_t>(left + natural.Widest + space, INT32_MAX);
  MaxWidth = MinWidth = static_cast<std::int32_t>(naturalRight) - left;
  Height = static_cast<std::int32_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(lineHeight) * natural.Count, INT32_MAX));
  if (textWords > 1) {
    MinWidth = static_cast<std::int32_t>(
                   std::min<std::int64_t>(std::int64_t(left) + narrow.WidestWord + space, INT32_MAX)) -
               left;
    MaxWidth = std::max(MaxWidth, MinWidth);
  }
}

void TMavaHTML_TEXT::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  TMavaReportCanvas& canvas = v->Canvas();
  canvas.Painter.setBrush(Qt::NoBrush);
  TRunFontScope scope(*v);
  if (Parent && Parent->IsLink()) {
    canvas.Font.Color = v->Body ? v->Body->LinkColor : 0x0000FF;
    canvas.Font.Style |= fsUnderline;
  }
  v->CurrentElement = this;
  const std::int32_t base = canvas.Font.Height;
  const std::int32_t lineHeight = v->LineHeight();
  bool lowered = false;
  TFormattedLines lines;
  std::int32_t count = 0;
  BreakLines(lines, v->X, v->Left, v->Right, true, IsInPre(), count);
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const TFormattedLine& line = lines[li];
    const std::int32_t width = LineWidth(line);
    if (v->TextAlign == 1) v->X = v->Right - width - 1;
    else if (v->TextAlign == 2) v->X = (v->Left + v->Right - width) / 2;
    for (std::size_t k = 0; k < line.Words.size(); ++k) {
      const THTMLFormattedString& w = line.Words[k];
      ApplyMarks(w, canvas, base, lowered);
      if (!w.Text.empty()) {
        const std::int32_t y = lowered ? v->Y + std::abs(base) * 7 / 10 : v->Y;
        if (v->X + line.Widths[k] > v->ClipBox.Right) {
          canvas.TextRect(QRect(v->X, y, v->ClipBox.Right - v->X, v->ClipBox.Bottom - y), v->X, y, w.Text);
        } else {
          canvas.TextOut(v->X, y, w.Text);
        }
      }
      v->X += line.Widths[k];
    }
    if (li + 1 < lines.size()) {
      if (!v->NoPageBreaks) {
        v->NewLine();
        if (v->Y + lineHeight > v->Bottom) v->NewLine();
      } else {
        v->X = v->Left;
        v->Y += lineHeight;
      }
    }
  }
  v->X = std::min(v->X, v->Right);
}
