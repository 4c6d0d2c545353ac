/*
 * Turns the table-of-offsets text into a TMavaOffsetsTable and back. A cursor over the text hands
 * out numbers and tracks the current line; the reading function drives it strictly in file order,
 * because the counts and flags at the top decide how many values follow. Values gather in a local
 * table that replaces the caller's on success, so a failed read leaves that table as it was and
 * reports the cursor's line. The writer must emit its lines in the order the reader takes them.
 */
#include "exchange/MavaOffsetsReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "exchange/MavaPointListReader.h"

namespace {

constexpr double LargestValue = 1e9;

// Numbers one after another across blanks and line ends, as the table's
// values are read; Line counts the line the reader stands on.
class TTableScanner {
public:
  explicit TTableScanner(std::string_view AText) : Text(AText) {}
  std::int32_t Line = 1;

  // The next number, across line ends.
  bool Number(double& Value) {
    SkipBlanks(true);
    return Token(Value);
  }
  // The next number on the current line; false at its end (nothing read)
  // and Failed set when a word stands there.
  bool NumberOnLine(double& Value, bool& Failed) {
    // Stops at the line end instead of crossing it, so that a short line (false, Failed false) can
    // be told from a bad word (false, Failed true).
    SkipBlanks(false);
    Failed = false;
    if (Pos >= Text.size() || Text[Pos] == '\n') return false;
    Failed = !Token(Value);
    return !Failed;
  }
  // The integer at the start of a header line, across empty lines.
  bool Integer(std::int64_t& Value) {
    SkipBlanks(true);
    std::size_t p = Pos;
    if (p < Text.size() && Text[p] == '+') ++p;
    // from_chars takes no leading plus, which is why it is skipped above, and stops at the first
    // character that is no digit: "12 // Number of waterlines" gives 12 and leaves the comment for
    // NextLine.
    const auto [end, ec] = std::from_chars(Text.data() + p, Text.data() + Text.size(), Value);
    if (ec != std::errc()) return false;
    Pos = (std::size_t)(end - Text.data());
    return true;
  }
  void NextLine() {
    const std::size_t eol = Text.find('\n', Pos);
    if (eol == std::string_view::npos) {
      Pos = Text.size();
    } else {
      Pos = eol + 1;
      ++Line;
    }
  }
  std::size_t BytesLeft() const { return Text.size() - Pos; }
  // Line ends still ahead, plus one for a last line without its end.
  std::int64_t LinesLeft() const {
    // Counts the current line too, so this is an upper bound on the rows to come: three line ends
    // ahead give 4.
    const std::string_view rest = Text.substr(Pos);
    return (std::int64_t)std::count(rest.begin(), rest.end(), '\n') + 1;
  }

private:
  static bool Blank(char C) { return C == ' ' || C == '\t' || C == '\r'; }
  void SkipBlanks(bool AcrossLines) {
    while (Pos < Text.size()) {
      const char c = Text[Pos];
      if (c == '\n' && AcrossLines) {
        ++Line;
      } else if (!Blank(c)) {
        break;
      }
      ++Pos;
    }
  }
  bool Token(double& Value) {
    std::size_t end = Pos;
    while (end < Text.size() && !Blank(Text[end]) && Text[end] != '\n') ++end;
    std::string word(Text.substr(Pos, end - Pos));
    if (word.empty() || word.size() > 64) return false;
    // 1,5 becomes 1.5, while 1,234.5 keeps its comma and is refused below, because parsing stops
    // before the end of the word.
    if (word.find('.') == std::string::npos) std::replace(word.begin(), word.end(), ',', '.');
    const char* first = word.data() + (word[0] == '+' ? 1 : 0);
    const auto [stop, ec] = std::from_chars(first, word.data() + word.size(), Value, std::chars_format::general);
    if (ec != std::errc() || stop != word.data() + word.size()) return false;
    // from_chars also accepts the words inf and nan, so a parsed value still has to be tested.
    if (!std::isfinite(Value) || std::fabs(Value) > LargestValue) return false;
    // Pos moves on success alone; after a failure Line still names the line of the refused word.
    Pos = end;
    return true;
  }
  std::string_view Text;
  std::size_t Pos = 0;
};

bool ReadContour(TTableScanner& S, std::size_t W, std::vector<double>& Values) {
  Values.assign(W, 0.0);
  bool failed = false;
  // k grows after a successful read: with W = 4 the line "1 2" gives 1, 2, 0, 0. Values past the
  // W-th are passed over by NextLine.
  for (std::size_t k = 0; k < W && S.NumberOnLine(Values[k], failed);) ++k;
  if (failed) return false;
  S.NextLine();
  return true;
}

void PutNumber(std::string& Out, double Value) {
  char b[32];
  const auto [end, ec] = std::to_chars(b, b + sizeof b, Value);
  Out.append(b, ec == std::errc() ? end : b);
}

}  // namespace

bool ReadOffsetsTable(std::string_view Text, TMavaOffsetsTable& Table, std::int32_t& ErrorLine) {
  TMavaOffsetsTable T;
  TTableScanner S(WithoutByteOrderMark(Text));
  auto Fail = [&] {
    ErrorLine = S.Line;
    return false;
  };
  std::int64_t header[7];
  // The checks on a count run before NextLine, so that Fail reports the line of the count itself.
  // A negative count must be refused before the cast to unsigned, which would turn it into a huge
  // one.
  for (std::int64_t& h : header) {
    if (!S.Integer(h)) return Fail();
    // The counts: every waterline needs a value in each row (a byte at
    // least), every station a line of its own.
    if (&h == &header[0] && (h < 0 || (std::uint64_t)h > S.BytesLeft())) return Fail();
    if (&h == &header[1] && (h < 2 || h > S.LinesLeft())) return Fail();
    S.NextLine();
  }
  const std::size_t W = (std::size_t)header[0];
  const std::int64_t Stations = header[1];
  T.DeckLine = header[2] == 1;
  T.Contour = header[3] == 1;
  T.AftContour = header[4] == 1;
  T.ForwardContour = header[5] == 1;
  T.FlatOfBottom = header[6] == 1;
  // The flags add as 0 or 1: one waterline with a deck line makes 2 points and passes, one
  // waterline alone fails.
  if ((std::int64_t)W + T.DeckLine + T.FlatOfBottom < 2) {
    ErrorLine = 1;
    return false;
  }
  for (double* v : {&T.Length, &T.Beam, &T.Draft}) {
    if (!S.Number(*v)) return Fail();
    S.NextLine();
  }
  // Grown as values are read, so that a count the text does not back costs
  // no memory before the reading fails.
  for (std::size_t k = 0; k < W; ++k) {
    double h = 0;
    if (!S.Number(h)) return Fail();
    T.Heights.push_back(h);
  }
  // Leaves the line of the heights. A contour is read within a single line, so without this step
  // it would find the empty rest of this one and come out as zeros.
  S.NextLine();
  if (T.AftContour && !ReadContour(S, W, T.AftContourX)) return Fail();
  for (std::int64_t t = 0; t < Stations; ++t) {
    TMavaOffsetsStation St;
    if (!S.Number(St.X)) return Fail();
    for (std::size_t k = 0; k < W; ++k) {
      double y = 0;
      if (!S.Number(y)) return Fail();
      St.HalfBreadths.push_back(y);
    }
    if (T.DeckLine && (!S.Number(St.DeckHeight) || !S.Number(St.DeckHalfBreadth))) return Fail();
    if (T.Contour && !S.Number(St.KeelHeight)) return Fail();
    if (T.FlatOfBottom && (!S.Number(St.FlatHeight) || !S.Number(St.FlatHalfBreadth))) return Fail();
    // Drops whatever follows the last expected value, so the next station or the forward contour
    // starts on a fresh line.
    S.NextLine();
    T.Stations.push_back(std::move(St));
  }
  if (T.ForwardContour && !ReadContour(S, W, T.ForwardContourX)) return Fail();
  Table = std::move(T);
  ErrorLine = 0;
  return true;
}

// The waterline count written is the size of Heights, so each station must hold exactly that many
// half-breadths; otherwise the reader would take values for the wrong columns.
std::string WriteOffsetsTable(const TMavaOffsetsTable& T) {
  std::string out;
  auto Line = [&out](const std::string& Text) { out += Text + "\r\n"; };
  Line(std::to_string(T.Heights.size()) + " // Number of waterlines");
  Line(std::to_string(T.Stations.size()) + " // Number of stations");
  Line(std::string(T.DeckLine ? "1" : "0") + " // Read deckline");
  Line(std::string(T.Contour ? "1" : "0") + " // Read contour");
  Line(std::string(T.AftContour ? "1" : "0") + " // Read aft contour");
  Line(std::string(T.ForwardContour ? "1" : "0") + " // Read forward contour");
  Line(std::string(T.FlatOfBottom ? "1" : "0") + " // Read flat of bottom");
  auto Values = [&out](std::initializer_list<double> List) {
    for (double v : List) {
      out += ' ';
      PutNumber(out, v);
    }
  };
  auto Row = [&](const std::vector<double>& List) {
    for (double v : List) Values({v});
    out += "\r\n";
  };
  const std::pair<double, const char*> particulars[] = {
      {T.Length, " // Length"}, {T.Beam, " // Beam"}, {T.Draft, " // Draft"}};
  for (const auto& [value, name] : particulars) {
    PutNumber(out, value);
    out += name;
    out += "\r\n";
  }
  // Without waterlines this writes an empty line, which the reader's NextLine after the heights
  // consumes.
  Row(T.Heights);
  if (T.AftContour) Row(T.AftContourX);
  for (const TMavaOffsetsStation& St : T.Stations) {
    PutNumber(out, St.X);
    for (double y : St.HalfBreadths) Values({y});
    if (T.DeckLine) Values({St.DeckHeight, St.DeckHalfBreadth});
    if (T.Contour) Values({St.KeelHeight});
    if (T.FlatOfBottom) Values({St.FlatHeight, St.FlatHalfBreadth});
    out += "\r\n";
  }
  if (T.ForwardContour) Row(T.ForwardContourX);
  return out;
}
