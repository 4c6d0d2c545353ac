// IGES files written by an outside writer: Open CASCADE (the tool
// tools/iges_reference_curves, linked against it) writes rational circles,
// a rational curve of degree 9 and a cubic of several spans, in millimetres
// and in inches, under a file name, author and company that hold both
// delimiters and with a curve name that holds them too, and gives its own
// evaluation of every curve at 101 parameters. Our reader must give the
// same points to 1e-9 of the curve's size. OCCT's points are in the file's
// unit; they are scaled to metres by the program's factors (its inch is a
// twelfth of its foot of 0.304801 m, about 4 ppm above the IGES inch), the
// same factors our reader applies, so that only the curves are compared.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "exchange/MavaIGESUnit.h"
#include "support/OutsideTools.h"

namespace {

// The tool beside the test programs' folder: build-test/tools/.
QString ReferenceTool() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string dir(self, static_cast<std::size_t>(n));
  dir = dir.substr(0, dir.find_last_of('/'));
  return QString::fromStdString(dir.substr(0, dir.find_last_of('/')) + "/tools/iges_reference_curves");
}

struct TOcctFile {
  std::string Name;
  std::vector<std::vector<T3DCoordinate>> Curves;  // 101 points each, in the file's unit
};

std::vector<TOcctFile> ReadOcctPoints(const std::string& FileName) {
  std::ifstream in(FileName);
  std::vector<TOcctFile> files;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("file ", 0) != 0) continue;
    const std::size_t last = line.find_last_of(' ');
    TOcctFile f;
    f.Name = line.substr(5, last - 5);
    const int curves = std::stoi(line.substr(last + 1));
    for (int c = 0; c < curves; ++c) {
      std::vector<T3DCoordinate> points(101);
      for (T3DCoordinate& p : points) in >> p.X >> p.Y >> p.Z;
      f.Curves.push_back(points);
    }
    std::getline(in, line);
    files.push_back(f);
  }
  return files;
}

TEST(IgesOutsideWriter, CurvesOfOpenCascadeReadToItsOwnPoints) {
  const QString tool = ReferenceTool();
  ORLAVO_REQUIRE_INSTALLED(QFileInfo::exists(tool),
                           "The IGES reference tool (Open CASCADE, Debian libocct-data-exchange-dev)");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Open CASCADE keeps its caches to the end of the process.
  qputenv("ASAN_OPTIONS", "detect_leaks=0");
  const TToolRun run = RunOutsideTool(tool, {dir.path()});
  qunsetenv("ASAN_OPTIONS");
  ASSERT_TRUE(run.Ok()) << run.Report();
  const std::vector<TOcctFile> files = ReadOcctPoints(dir.filePath("curves.txt").toStdString());
  ASSERT_EQ(files.size(), 2u);
  const TMavaIgesUnits units[] = {IuMillimetre, IuInch};
  for (std::size_t f = 0; f < files.size(); ++f) {
    SCOPED_TRACE(files[f].Name);
    TMavaIGESList L;
    ASSERT_TRUE(L.ReadFile(dir.filePath(QString::fromStdString(files[f].Name)).toStdString())) << L.ProblemText();
    EXPECT_TRUE(L.Problems.empty()) << L.ProblemText();
    EXPECT_EQ(L.Units, units[f]);
    const double factor = IgesUnitFactor(L.Units);
    std::vector<TMavaIgesEntity_126*> curves;
    bool named = false;
    for (std::int32_t i = 0; i < L.Count(); ++i) {
      if (auto* c = dynamic_cast<TMavaIgesEntity_126*>(L.Item(i))) curves.push_back(c);
      if (auto* p = dynamic_cast<TMavaIgesEntity_406*>(L.Item(i)))
        named = named || (p->Values.size() == 1 && p->Values[0] == "Sheer, port; aft");
    }
    EXPECT_EQ(named, f == 0);
    ASSERT_EQ(curves.size(), files[f].Curves.size());
    for (std::size_t c = 0; c < curves.size(); ++c) {
      const std::vector<T3DCoordinate>& theirs = files[f].Curves[c];
      T3DCoordinate mn = theirs[0], mx = theirs[0];
      for (const T3DCoordinate& p : theirs) {
        mn = {std::min(mn.X, p.X), std::min(mn.Y, p.Y), std::min(mn.Z, p.Z)};
        mx = {std::max(mx.X, p.X), std::max(mx.Y, p.Y), std::max(mx.Z, p.Z)};
      }
      const double size = std::hypot(mx.X - mn.X, mx.Y - mn.Y, mx.Z - mn.Z) * factor;
      double t0 = 0, t1 = 1;
      curves[c]->ParameterRange(t0, t1);
      double worst = 0;
      for (int k = 0; k <= 100; ++k) {
        const T3DCoordinate ours = curves[c]->PointAt(t0 + (t1 - t0) * k / 100.0);
        const T3DCoordinate& p = theirs[static_cast<std::size_t>(k)];
        worst = std::max(worst, std::hypot(ours.X - p.X, ours.Y - p.Y, ours.Z - p.Z) * factor);
      }
      EXPECT_LT(worst, 1e-9 * size) << "curve " << c << " of degree " << curves[c]->Degree;
    }
  }
}

}  // namespace
