// Meshes that other programs wrote: assimp turns an OBJ of a closed
// ellipsoid into ASCII and binary STL, admesh converts them again and
// reports their facets and volume, and python3 writes the same ellipsoid as
// VRML 1.0 in an untidy but legal layout with its own volume. The imported
// control nets are held to those counts and volumes.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>

#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionFaces.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// The ellipsoid of semi-axes 3, 1.5 and 2 as 16 meridians and 10 parallels,
// the poles single points: 288 triangles, 146 vertices. Written as OBJ, and
// as VRML 1.0 with comments inside the lists, tabs, CR LF, numbers like
// ".5" and "1.5E+00", no commas, a DEF name, nodes the reader passes over
// (with strings and brackets of their own), and the faces split over two
// face sets of the same coordinates, the last face without its -1. Prints
// the triangles, the vertices and the signed volume python sums.
const char* const OmScript = R"PY(
import sys, os, math
folder = sys.argv[1]
n, m = 16, 10
v = [(0.0, 0.0, 2.0)]
for i in range(1, m):
    t = math.pi * i / m
    for j in range(n):
        p = 2 * math.pi * j / n
        v.append((3 * math.sin(t) * math.cos(p), 1.5 * math.sin(t) * math.sin(p), 2 * math.cos(t)))
v.append((0.0, 0.0, -2.0))
def ring(i, j): return 1 + (i - 1) * n + j % n
f = []
for j in range(n):
    f.append((0, ring(1, j + 1), ring(1, j)))
for i in range(1, m - 1):
    for j in range(n):
        f.append((ring(i, j), ring(i, j + 1), ring(i + 1, j + 1)))
        f.append((ring(i, j), ring(i + 1, j + 1), ring(i + 1, j)))
for j in range(n):
    f.append((ring(m - 1, j), ring(m - 1, j + 1), len(v) - 1))
with open(os.path.join(folder, 'ellipsoid.obj'), 'w') as o:
    for p in v: o.write('v %r %r %r\n' % p)
    for t in f: o.write('f %d %d %d\n' % tuple(k + 1 for k in t))
def num(x, k):
    s = ['%.17g', '%.6E', '%+.17g'][k % 3] % x
    return s.replace('0.', '.', 1) if s.startswith('0.') else s
lines = ['#VRML V1.0 ascii', '', 'Separator {', '  ShapeHints { vertexOrdering COUNTERCLOCKWISE creaseAngle .5 }',
         '  Info { string "a hull { [ of ] } braces" }', '  Material { diffuseColor [ .8 .8 .8 ] }',
         '  DEF Hull Coordinate3 {', '\tpoint\t[ # the poles first', '']
for k, p in enumerate(v):
    lines.append('\t\t' + '\t '.join(num(x, k + c) for c, x in enumerate(p)) + ('  # ring %d' % k if k % 16 == 1 else ''))
lines += ['\t]', '  }', '  IndexedFaceSet { coordIndex [']
half = len(f) // 2
lines += ['    %d %d %d -1' % t for t in f[:half]]
lines += ['  ] }', '  Separator { Material { transparency 0 } }', '  IndexedFaceSet {', '    materialIndex [ 0 ]', '    coordIndex [']
lines += ['    %d, %d, %d, -1,' % t for t in f[half:-1]] + ['    %d %d %d' % f[-1], '  ] }', '}', '']
open(os.path.join(folder, 'ellipsoid.wrl'), 'wb').write('\r\n'.join(lines).encode())
vol = 0.0
for a, b, c in f:
    (ax, ay, az), (bx, by, bz), (cx, cy, cz) = v[a], v[b], v[c]
    vol += (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6
print(len(f), len(v), repr(vol))
)PY";

// The volume the control net encloses, its faces fanned into triangles.
double OmNetVolume(TMavaSubdivisionSurface& S) {
  double volume = 0;
  for (std::int32_t i = 0; i < S.NumberOfControlFaces(); ++i) {
    TMavaSubdivisionControlFace& face = *S.GetControlFace(i);
    const T3DCoordinate a = face.GetPoint(0)->GetCoordinate();
    for (std::int32_t k = 1; k + 1 < face.NumberOfPoints(); ++k) {
      const T3DCoordinate b = face.GetPoint(k)->GetCoordinate(), c = face.GetPoint(k + 1)->GetCoordinate();
      volume += (a.X * (b.Y * c.Z - b.Z * c.Y) - a.Y * (b.X * c.Z - b.Z * c.X) + a.Z * (b.X * c.Y - b.Y * c.X)) / 6;
    }
  }
  return volume;
}

struct TOutsideMeshFixture : ::testing::Test {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  int Triangles = 0, Vertices = 0;
  double Volume = 0;

  void SetUp() override {
    ORLAVO_REQUIRE_TOOL(python, "/usr/bin/python3", "python3");
    const TToolRun run = RunOutsideTool(python, {"-c", OmScript, Dir.path()});
    ASSERT_TRUE(run.Ok()) << run.Report();
    std::istringstream(run.Out.toStdString()) >> Triangles >> Vertices >> Volume;
    ASSERT_EQ(Triangles, 288);
  }
  QString Path(const char* Name) const { return Dir.filePath(Name); }
};

using OutsideMeshes = TOutsideMeshFixture;

TEST_F(OutsideMeshes, StlOfAssimpAndAdmeshWithTheirFacetsAndVolume) {
  ORLAVO_REQUIRE_TOOL(assimp, "assimp", "assimp-utils");
  ORLAVO_REQUIRE_TOOL(admesh, "admesh", "admesh");
  for (const char* format : {"-fstl", "-fstlb"}) {
    const QString out = Path(format[5] ? "assimp-binary.stl" : "assimp-ascii.stl");
    const TToolRun run = RunOutsideTool(assimp, {"export", Path("ellipsoid.obj"), out, format});
    ASSERT_TRUE(run.Ok()) << run.Report();
  }
  const TToolRun converted = RunOutsideTool(admesh, {"--write-binary-stl=" + Path("admesh-binary.stl"),
                                                     "--write-ascii-stl=" + Path("admesh-ascii.stl"),
                                                     Path("assimp-ascii.stl")});
  ASSERT_TRUE(converted.Ok()) << converted.Report();
  // The ASCII file as an editor saves it, with a byte-order mark.
  QFile ascii(Path("assimp-ascii.stl")), marked(Path("marked-ascii.stl"));
  ASSERT_TRUE(ascii.open(QIODevice::ReadOnly) && marked.open(QIODevice::WriteOnly));
  marked.write("\xEF\xBB\xBF" + ascii.readAll());
  marked.close();
  for (const char* name :
       {"assimp-ascii.stl", "assimp-binary.stl", "admesh-binary.stl", "admesh-ascii.stl", "marked-ascii.stl"}) {
    SCOPED_TRACE(name);
    const TToolRun stats = RunOutsideTool(admesh, {Path(name)});
    ASSERT_TRUE(stats.Ok()) << stats.Report();
    std::smatch facets, volume;
    const std::string report = stats.Out.toStdString();
    ASSERT_TRUE(std::regex_search(report, facets, std::regex(R"(Number of facets\s*:\s*(\d+))")));
    ASSERT_TRUE(std::regex_search(report, volume, std::regex(R"(Volume\s*:\s*(-?[0-9.]+))")));
    EXPECT_EQ(std::stoi(facets[1]), Triangles);
    auto M = TTavren::Create();
    Files.Accept(Path(name).toStdString());
    M->Edit->ImportSTL();
    EXPECT_EQ(M->Surface->NumberOfControlFaces(), Triangles);
    EXPECT_EQ(M->Surface->NumberOfControlPoints(), Vertices);
    // The file holds single precision, in which admesh also sums (1.4e-6
    // of the volume off python's sum in double precision).
    EXPECT_NEAR(std::fabs(OmNetVolume(*M->Surface)), std::fabs(std::stod(volume[1])), 1e-4);
    EXPECT_NEAR(std::fabs(OmNetVolume(*M->Surface)), std::fabs(Volume), 1e-5);
  }
}

TEST_F(OutsideMeshes, VrmlOfPythonWithItsVolume) {
  auto M = TTavren::Create();
  Files.Accept(Path("ellipsoid.wrl").toStdString());
  M->Edit->ImportVRML();
  for (const TRecordedMessage& m : Dialogs.Messages()) EXPECT_EQ(m.Text.find("VRML"), std::string::npos) << m.Text;
  for (const TRecordedMessage& m : Dialogs.Messages()) EXPECT_EQ(m.Text.find("left out"), std::string::npos) << m.Text;
  for (const TRecordedMessage& m : Dialogs.Messages()) EXPECT_EQ(m.Text.find("end of file"), std::string::npos) << m.Text;
  EXPECT_EQ(M->Surface->NumberOfControlFaces(), Triangles);
  EXPECT_EQ(M->Surface->NumberOfControlPoints(), Vertices);
  // Some of the numbers were written with seven digits.
  EXPECT_NEAR(std::fabs(OmNetVolume(*M->Surface)), std::fabs(Volume), 1e-5);
}

}  // namespace
