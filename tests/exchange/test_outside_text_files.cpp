// Point lists, coordinates and tables of offsets as other programs write
// them: python3 writes each with a UTF-8 byte-order mark (as Windows
// editors save), CR LF line ends, tabs, runs of blanks, signs and exponents,
// and lists the numbers it wrote; what the readers make of the files is
// held to that list.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sstream>
#include <string>
#include <vector>

#include "exchange/MavaOffsetsReader.h"
#include "exchange/MavaPointListReader.h"
#include "support/OutsideTools.h"

namespace {

// Each run of this script writes chines.txt, points.txt and offsets.txt, and prints one line per
// file: its name, some counts, a bar, then the numbers. SetUp keeps that output, File fetches the
// raw bytes for a reader, and Listing supplies the values to compare with. The numbers are listed
// as parsed back from their rounded text, so a reader is held to what the file says. number() must
// be called in file order, since the tests match values by position, and listed() must follow each
// file because it also clears the list. The fixed seed keeps the formats and gaps repeatable.
const char* const OtScript = R"PY(
import sys, os, random
folder = sys.argv[1]
random.seed(7)
BOM = b'\xef\xbb\xbf'
forms = ['%.6f', '%.4E', '%+.3e', '%g', '%+g', '%.17g']
written = []  # the values of the numbers as written, in file order

def number(v):
    text = random.choice(forms) % v
    if text.startswith('0.'): text = text[1:]          # ".25"
    if text.startswith('-0.'): text = '-' + text[2:]   # "-.25"
    written.append(float(text))
    return text

def gap():
    return random.choice([' ', '  ', '\t', ' \t ', '\t\t'])

def listed(name, counts):
    print(name, ' '.join(str(c) for c in counts), '|', ' '.join(repr(v) for v in written))
    written.clear()

# A point list in feet: two curves, the blank line between them holding a
# tab, leading blanks and tabs, a last line without its end.
curves = [[(i * 1.5, 2.0 + 0.1 * i * i, -0.75 + i) for i in range(6)],
          [(i * 1.5, 3.0 - 0.2 * i, 12.5e-3 * i) for i in range(5)]]
lines = ['1']
for c, curve in enumerate(curves):
    if c: lines.append(' \t')
    for p in curve:
        lines.append(random.choice(['', ' ', '\t']) + gap().join(number(v) for v in p) + random.choice(['', ' ', '\t']))
lines.append('EOF')
open(os.path.join(folder, 'chines.txt'), 'wb').write(BOM + '\r\n'.join(lines).encode())
listed('chines', [len(c) for c in curves])

# Coordinates: the first point on the first line, tab-separated columns, a
# fourth column (a name), a line that is no point.
points = [(10.25, -3.5, 1e-3), (0.0, 4.75, 2.5), (-1.125, 0.5, 7.0)]
lines = []
for i, p in enumerate(points):
    lines.append(gap().join(number(v) for v in p) + '\tP%d' % i)
    if i == 0: lines.append('-- deck edge --')
open(os.path.join(folder, 'points.txt'), 'wb').write(BOM + ('\r\n'.join(lines) + '\r\n').encode())
listed('points', [len(points)])

# A table of offsets: two waterlines, three stations, a deck line, the rest
# of each header line a comment.
lines = ['2\twaterlines', '3  stations', '1 deck line', '0', '0', '0', '0  flat of bottom',
         number(9.0) + '\tlength', number(4.0), number(1.0), gap().join(number(h) for h in [0.5, 1.25])]
for row in [(0.0, 1.0, 1.5, 2.0, 1.75), (4.5, 1.5, 2.0, 2.25, 2.0), (9.0, 0.25, 0.5, 2.5, 0.75)]:
    lines.append(gap().join(number(v) for v in row))
open(os.path.join(folder, 'offsets.txt'), 'wb').write(BOM + ('\r\n'.join(lines) + '\r\n').encode())
listed('offsets', [2, 3])
)PY";

// Opened without text translation, so the byte-order mark and the CR LF ends reach the reader. A
// file that cannot be opened gives the same empty string as an empty file.
std::string OtReadFile(const QString& Name) {
  QFile f(Name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// What python listed for one file: its counts and the values it wrote.
struct TOtListing {
  std::vector<std::size_t> Counts;
  std::vector<double> Values;
};

// Every test gets its own fixture, hence a new folder and a new run of the script.
struct TOutsideTextFixture : ::testing::Test {
  QTemporaryDir Dir;
  std::string Out;

  void SetUp() override {
    ORLAVO_REQUIRE_TOOL(python, "/usr/bin/python3", "python3");
    // With -c, the folder becomes sys.argv[1] in the script.
    const TToolRun run = RunOutsideTool(python, {"-c", OtScript, Dir.path()});
    // A fatal failure here keeps the test body from running on absent files.
    ASSERT_TRUE(run.Ok()) << run.Report();
    Out = run.Out.toStdString();
  }
  std::string File(const std::string& Name) const { return OtReadFile(Dir.filePath(QString::fromStdString(Name))); }
  // Finds the line by its first word; the words up to the bar are counts, the rest values. An
  // unknown name gives an empty listing, not an error.
  TOtListing Listing(const std::string& Name) const {
    TOtListing l;
    std::istringstream lines(Out);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream in(line);
      std::string word;
      in >> word;
      if (word != Name) continue;
      while (in >> word && word != "|") l.Counts.push_back(std::stoul(word));
      for (double v; in >> v;) l.Values.push_back(v);
    }
    return l;
  }
};

using OutsideTextFiles = TOutsideTextFixture;

TEST_F(OutsideTextFiles, PointListInFeetWithAByteOrderMark) {
  const TMavaPointList list = ReadPointList(File("chines.txt"));
  EXPECT_TRUE(list.UnitValid);
  EXPECT_EQ(list.Unit, 1);
  // The closing EOF line must not be reported as an error.
  EXPECT_EQ(list.ErrorLine, 0);
  const TOtListing theirs = Listing("chines");
  ASSERT_EQ(list.Curves.size(), theirs.Counts.size());
  // Runs on across both curves, because the listing is one flat sequence: the second curve starts
  // at value 18, after six points of three.
  std::size_t k = 0;
  for (std::size_t c = 0; c < list.Curves.size(); ++c) {
    ASSERT_EQ(list.Curves[c].size(), theirs.Counts[c]);
    for (const T3DCoordinate& p : list.Curves[c])
      for (double v : {p.X, p.Y, p.Z}) {
        ASSERT_LT(k, theirs.Values.size());
        // The scaling can round, so this allows a few units in the last place: 1.5 in the file
        // becomes 0.4572015.
        EXPECT_DOUBLE_EQ(v, theirs.Values[k++] * 0.304801) << k;  // feet by the program's foot
      }
  }
}

TEST_F(OutsideTextFiles, CoordinatesWithAByteOrderMarkAndTabs) {
  const std::vector<T3DCoordinate> points = ReadCoordinateLines(File("points.txt"));
  const TOtListing theirs = Listing("points");
  // Three points: the "-- deck edge --" line adds none.
  ASSERT_EQ(points.size(), theirs.Counts.at(0));
  std::size_t k = 0;
  for (const T3DCoordinate& p : points)
    for (double v : {p.X, p.Y, p.Z}) EXPECT_EQ(v, theirs.Values.at(k++)) << k;
}

TEST_F(OutsideTextFiles, OffsetsTableWithAByteOrderMarkAndComments) {
  TMavaOffsetsTable T;
  std::int32_t line = -1;
  ASSERT_TRUE(ReadOffsetsTable(File("offsets.txt"), T, line)) << "line " << line;
  EXPECT_TRUE(T.DeckLine);
  EXPECT_FALSE(T.FlatOfBottom);
  const std::vector<double> v = Listing("offsets").Values;
  // Five header numbers (length, beam, draft, two heights) and three rows of five. The seven
  // counts and flags do not pass through number(), so they are not listed.
  ASSERT_EQ(v.size(), 20u);
  EXPECT_EQ(T.Length, v[0]);
  EXPECT_EQ(T.Beam, v[1]);
  EXPECT_EQ(T.Draft, v[2]);
  EXPECT_EQ(T.Heights, (std::vector<double>{v[3], v[4]}));
  ASSERT_EQ(T.Stations.size(), 3u);
  for (std::size_t s = 0; s < 3; ++s) {
    // Rows start after the five header values: station 1 takes v[10] to v[14], as x, two
    // half-breadths, deck height and deck half-breadth.
    const double* row = &v[5 + 5 * s];
    EXPECT_EQ(T.Stations[s].X, row[0]);
    EXPECT_EQ(T.Stations[s].HalfBreadths, (std::vector<double>{row[1], row[2]}));
    EXPECT_EQ(T.Stations[s].DeckHeight, row[3]);
    EXPECT_EQ(T.Stations[s].DeckHalfBreadth, row[4]);
  }
}

}  // namespace
