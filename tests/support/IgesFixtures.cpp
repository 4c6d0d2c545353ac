/*
 * Lays out IGES text in fixed columns, collecting the Start, Global, Directory and Parameter
 * records in separate lists and joining them in that order, with the Terminate record last. An
 * entity's parameter lines are made before its two directory lines, because those carry the number
 * of the first parameter line and the line count. Padding and cutting to width happen in the small
 * helpers, so that a value too long for its field cannot shift the columns after it.
 */
#include "support/IgesFixtures.h"

#include <charconv>
#include <cstdio>

namespace {

// Text that is too long loses its front: "123456789" in 8 columns becomes "23456789".
std::string Right(const std::string& Text, std::size_t Width) {
  return Text.size() >= Width ? Text.substr(Text.size() - Width) : std::string(Width - Text.size(), ' ') + Text;
}

std::string Field(long long V) { return Right(std::to_string(V), 8); }

std::string Record(const std::string& Columns72, char Letter, int Sequence) {
  std::string r = Columns72;
  // Pads or cuts to 72 columns, so that with the letter and the 7-character number the record
  // comes to 80.
  r.resize(72, ' ');
  return r + Letter + Right(std::to_string(Sequence), 7);
}

// Text cut into pieces of at most Width characters, after a delimiter
// where one stands in the last part of a piece.
std::vector<std::string> Wrap(const std::string& Text, std::size_t Width, bool Hard) {
  std::vector<std::string> pieces;
  std::size_t p = 0;
  while (p < Text.size()) {
    std::size_t n = std::min(Width, Text.size() - p);
    if (!Hard && p + n < Text.size()) {
      const std::size_t cut = Text.find_last_of(",;", p + n - 1);
      // The delimiter stays at the end of its piece. With Width 72 and p = 0, a last delimiter at
      // index 50 gives a piece of 51 characters, while one at index 20 is too early and the piece
      // takes all 72.
      if (cut != std::string::npos && cut >= p + Width / 2) n = cut - p + 1;
    }
    pieces.push_back(Text.substr(p, n));
    p += n;
  }
  // Empty text still gives one blank piece, so the section or entity gets a record.
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}

}  // namespace

std::string IgesReal(double Value) {
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, Value);
  std::string s(b, r.ptr);
  // Keeps a whole number a real in the file: 2.0 comes out of to_chars as "2" and becomes "2.".
  if (s.find_first_of(".eE") == std::string::npos) s += ".";
  return s;
}

std::string IgesGlobal(int UnitFlag, const std::string& FileName) {
  // A string constant is its length in bytes, an H and the text: "MM" becomes "2HMM".
  auto h = [](const std::string& S) { return std::to_string(S.size()) + "H" + S; };
  return "1H,,1H;," + h("Orlavo tests") + "," + h(FileName) + "," + h("hand written") + "," + h("IGES 5.3") +
         ",32,308,15,308,15," + h("Orlavo tests") + ",1.," + std::to_string(UnitFlag) + "," + h("MM") +
         ",1,0.01," + h("20261219.064500") + ",1E-07,100.," + h("Tester") + "," + h("Orlavo") + ",11,0," +
         h("20261219.064500") + ";";
}

std::string IgesFile(const std::string& Global, const std::vector<TIgesFixtureEntity>& Entities,
                     const std::string& LineEnd, bool Hard) {
  std::vector<std::string> s, g, d, p;
  s.push_back(Record("A file written by hand for the tests.", 'S', 1));
  for (const std::string& piece : Wrap(Global, 72, Hard)) g.push_back(Record(piece, 'G', static_cast<int>(g.size()) + 1));
  for (std::size_t i = 0; i < Entities.size(); ++i) {
    const TIgesFixtureEntity& e = Entities[i];
    // Two directory lines go to an entity, so entries are numbered 1, 3, 5 and so on.
    // Transformation must name such an odd number.
    const int sequence = static_cast<int>(2 * i + 1);
    const int first = static_cast<int>(p.size()) + 1;
    for (const std::string& piece : Wrap(e.Parameters, 64, Hard)) {
      std::string line = piece;
      line.resize(64, ' ');
      line += " " + Right(std::to_string(sequence), 7);
      p.push_back(Record(line, 'P', static_cast<int>(p.size()) + 1));
    }
    // With three parameter lines already there, first is 4; two more make the size 5, and 5 + 1 -
    // 4 gives 2 lines.
    const int lines = static_cast<int>(p.size()) + 1 - first;
    char status[16];
    std::snprintf(status, sizeof status, "%08d", e.Status % 100000000);
    // A nonzero override replaces the computed pointer, and ParameterLines does the same for the
    // count below, so a test can write an entry that disagrees with its parameter data.
    const std::string a = Field(e.Type) + Field(e.ParameterPointer ? e.ParameterPointer : first) + Field(0) +
                          Field(0) + Field(0) + Field(0) + Field(e.Transformation) + Field(0) + status;
    const std::string b = Field(e.Type) + Field(0) + Field(e.Color) + Field(e.ParameterLines ? e.ParameterLines : lines) +
                          Field(e.Form) + std::string(16, ' ') + Right(e.Label, 8) + Field(0);
    d.push_back(Record(a, 'D', sequence));
    d.push_back(Record(b, 'D', sequence + 1));
  }
  // Section letter and 7-character count make 8 columns, so the four counts fill the first 32 of
  // the Terminate record.
  auto count = [](char L, std::size_t N) {
    return std::string(1, L) + Right(std::to_string(N), 7);
  };
  const std::string t = count('S', s.size()) + count('G', g.size()) + count('D', d.size()) + count('P', p.size());
  std::string out;
  for (const auto* section : {&s, &g, &d, &p})
    for (const std::string& r : *section) out += r + LineEnd;
  out += Record(t, 'T', 1) + LineEnd;
  return out;
}
