// The marker import of drawings that another program wrote: python3-ezdxf
// writes lines, bulged and closed polylines, splines of several degrees,
// faces, polyface meshes and nested, scaled, turned and mirrored block
// inserts, as R12 and R2018, in millimetres, metres, inches and feet and
// on layers named in Cyrillic and Chinese; ezdxf's own evaluation of each
// entity in world coordinates (its flattening, its construction tools, the
// matrices of block inserts) is the truth the markers are held to.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "DxfTestSupport.h"
#include "geometry/MavaSpline.h"
#include "model/MavaEdit.h"
#include "model/MavaMarker.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaUnitTables.h"
#include "model/TavrenUnit.h"
#include "support/PolylineDistance.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"

namespace {

using OdPolyline = std::vector<T3DCoordinate>;

// The segments of many polylines in cells of a grid, so that the distance
// of a point to the nearest of them is found among the few around it:
// Near(P) is exact when a segment lies within Reach of P, else at least
// Reach.
class TOdSegmentGrid {
public:
  TOdSegmentGrid(const std::vector<OdPolyline>& Curves, double Reach) : FReach(Reach), FCell(4 * Reach) {
    for (const OdPolyline& c : Curves) {
      if (c.size() == 1) FSegments.push_back({c[0], c[0]});
      for (std::size_t i = 0; i + 1 < c.size(); ++i) FSegments.push_back({c[i], c[i + 1]});
    }
    for (std::size_t k = 0; k < FSegments.size(); ++k) {
      const auto& [a, b] = FSegments[k];
      const auto lo = Index({std::min(a.X, b.X) - Reach, std::min(a.Y, b.Y) - Reach, std::min(a.Z, b.Z) - Reach});
      const auto hi = Index({std::max(a.X, b.X) + Reach, std::max(a.Y, b.Y) + Reach, std::max(a.Z, b.Z) + Reach});
      for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
        for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
          for (std::int64_t z = lo[2]; z <= hi[2]; ++z) FCells[Key(x, y, z)].push_back(k);
    }
  }
  double Near(const T3DCoordinate& P) const {
    const auto i = Index(P);
    const auto found = FCells.find(Key(i[0], i[1], i[2]));
    double best = FReach;
    if (found == FCells.end()) return best;
    for (std::size_t k : found->second)
      best = std::min(best, DistanceToPolyline(P, {FSegments[k].first, FSegments[k].second}));
    return best;
  }

private:
  std::array<std::int64_t, 3> Index(const T3DCoordinate& P) const {
    return {static_cast<std::int64_t>(std::floor(P.X / FCell)), static_cast<std::int64_t>(std::floor(P.Y / FCell)),
            static_cast<std::int64_t>(std::floor(P.Z / FCell))};
  }
  static std::int64_t Key(std::int64_t X, std::int64_t Y, std::int64_t Z) {
    return (X & 0x1FFFFF) | ((Y & 0x1FFFFF) << 21) | ((Z & 0x1FFFFF) << 42);
  }
  double FReach, FCell;
  std::vector<std::pair<T3DCoordinate, T3DCoordinate>> FSegments;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> FCells;
};

// The ezdxf side: every case a drawing of its own, then per case a line
// "name count" and a line per curve of ezdxf's world points ("n x y z ...")
// in the drawing's units. Inserts are followed (recursively) through their
// matrices, polyface meshes split into their faces; every curve is flattened to a
// hundred-thousandth of the drawing.
const char* const OdEzdxfScript = R"PY(
import sys, os, math, ezdxf
from ezdxf import bbox
from ezdxf import path
from ezdxf.math import Vec3, Matrix44, fit_points_to_cad_cv
folder = sys.argv[1]
cases = []

def case(name, version, units):
    doc = ezdxf.new(version)
    if units is not None:
        doc.units = units
    cases.append((name, doc))
    return doc, doc.modelspace()

def shapes(layout, version):
    # The outlines a yard's lines drawing holds, around (1000, 500).
    layout.add_line((1000, 500, 0), (4000, 500, 0))
    layout.add_line((4000, 500, 0), (4000, 2500, 100))
    if version != 'R12':
        layout.add_lwpolyline([(1000, 3000, 0, 0, 0.5), (3000, 3000, 0, 0, -1), (3000, 5000, 0, 0, 0),
                               (1000, 5000)], format='xyseb', close=True, dxfattribs={'elevation': 200})
        e = layout.add_lwpolyline([(0, 0, 0, 0, 0.3), (800, 0), (800, 600)], format='xyseb',
                                  dxfattribs={'extrusion': (0, 0, -1), 'elevation': 50})
        e.dxf.flags = 129  # closed, line type through the vertices
    p = layout.add_polyline2d([(5000, 500), (7000, 500), (7000, 1500)], close=True,
                              dxfattribs={'extrusion': (1, 0, 0), 'elevation': (0, 0, 300)})
    p.vertices[0].dxf.bulge = 0.4
    layout.add_polyline3d([(100, 100, 100), (900, 200, 300), (600, 1200, 900), (200, 800, 400)], close=True)
    layout.add_circle((2000, 1500, 0), 400, dxfattribs={'extrusion': (1, 0, 0)})
    layout.add_arc((2000, 1500, 0), 700, 300, 80, dxfattribs={'extrusion': (0, -1, 0)})
    layout.add_3dface([(5000, 3000, 0), (6000, 3000, 500), (6000, 4000, 500), (5000, 4000, 0)])
    layout.add_3dface([(7000, 3000, 0), (8000, 3000, 0), (7500, 4000, 700), (7500, 4000, 700)])
    m = layout.add_polyface()
    m.append_face([(0, 6000, 0), (1000, 6000, 0), (1000, 7000, 300), (0, 7000, 300)])
    m.append_face([(1000, 6000, 0), (2000, 6000, 0), (1000, 7000, 300)])
    m.optimize()
    grid = layout.add_polymesh(size=(3, 4), dxfattribs={'flags': 16 | 32})  # closed in N
    for i in range(3):
        for j in range(4):
            a = j * math.pi / 2
            grid.set_mesh_vertex((i, j), (3000 + 400 * math.cos(a), 6500 + 400 * math.sin(a), 300 * i))

def splines(layout):
    layout.add_open_spline([(0, 0, 0), (1000, 2000, 0), (3000, 3000, 1000), (4000, 0, 2000)], degree=3)
    layout.add_open_spline([(0, 5000, 0), (1000, 6000, 0), (2000, 5000, 500)], degree=2)
    layout.add_open_spline([(5000, 0, 0), (5500, 800, 0), (6000, 0, 0), (6500, 900, 0), (7000, 0, 0)], degree=1)
    layout.add_open_spline([(0, -3000, 0), (1000, -1000, 0), (2000, -3500, 0), (3000, -1500, 0), (4000, -3000, 0),
                            (5000, -2000, 0), (6000, -3000, 0)], degree=5)
    layout.add_rational_spline([(5000, 3000, 0), (5000, 4000, 0), (6000, 4000, 0)], [1, math.sqrt(0.5), 1], degree=2)
    fit = [(0, 8000, 0), (1500, 9000, 0), (3000, 8200, 400), (4500, 9500, 0), (6000, 8000, 0)]
    both = layout.add_spline(fit, dxfattribs={'layer': 'both'})
    tool = fit_points_to_cad_cv([(x, y - 3000, z) for x, y, z in fit], tangents=[(1, 1, 0), (1, -2, 0)])
    both.apply_construction_tool(tool)
    both.fit_points = [(x, y - 3000, z) for x, y, z in fit]  # control points and fit points, as CAD writes them

for version in ('R12', 'R2018'):
    doc, msp = case('shapes-' + version, version, ezdxf.units.MM)
    shapes(msp, version)
doc, msp = case('splines-mm', 'R2000', ezdxf.units.MM)
splines(msp)
# Fit points alone: their curve's end tangents are the reader's guess.
doc, msp = case('fit-points-mm', 'R2000', ezdxf.units.MM)
msp.add_spline([(0, 8000, 0), (1500, 9000, 0), (3000, 8200, 400), (4500, 9500, 0), (6000, 8000, 0)])

# Blocks: a frame (its base point off the origin), inserted into a second
# block scaled unevenly and turned, which modelspace inserts mirrored,
# turned about z and on a tilted extrusion; and a grid of frames.
for version, units in (('R12', None), ('R2018', ezdxf.units.IN), ('R2018', ezdxf.units.FT)):
    doc, msp = case('blocks-%s-%d' % (version, units or 0), version, units)
    frame = doc.blocks.new('FRAME', base_point=(10, 20, 0))
    frame.add_line((10, 20, 0), (60, 20, 0))
    frame.add_circle((40, 50, 0), 15)
    frame.add_arc((40, 50, 0), 25, 10, 170)
    frame.add_polyline3d([(10, 20, 0), (20, 80, 5), (60, 90, 10)])
    if version != 'R12':
        frame.add_lwpolyline([(10, 20, 0, 0, 0.6), (60, 20)], format='xyseb')
        frame.add_open_spline([(10, 20, 0), (30, 60, 0), (60, 40, 5), (70, 90, 0)], degree=3)
    deck = doc.blocks.new('DECK')
    deck.add_blockref('FRAME', (100, 0, 0), dxfattribs={'xscale': 2, 'yscale': 0.5, 'zscale': 1.5, 'rotation': 30})
    deck.add_blockref('FRAME', (0, 200, 0))
    msp.add_blockref('DECK', (500, 500, 0), dxfattribs={'xscale': -1, 'rotation': 45})
    msp.add_blockref('DECK', (0, 0, 100), dxfattribs={'yscale': -2, 'extrusion': (0, 1, 1)})
    msp.add_blockref('FRAME', (-300, 0, 0), dxfattribs={'xscale': 3, 'yscale': 3, 'zscale': 3})
    # A multiple insert: three rows of two frames along its turned axes.
    msp.add_blockref('FRAME', (0, -600, 50), dxfattribs={'rotation': 20, 'xscale': 1.5}).grid(size=(3, 2),
                                                                                       spacing=(120, 150))

# Layers named in other scripts (R12 writes them as \U+ escapes).
for version in ('R12', 'R2018'):
    doc, msp = case('layers-' + version, version, ezdxf.units.M)
    for i, name in enumerate(('Шпангоут', '肋骨', 'Ταχύτητα')):
        doc.layers.add(name)
        msp.add_line((0, i, 0), (10, i, 1), dxfattribs={'layer': name})
        msp.add_circle((20, i * 10, 0), 3, dxfattribs={'layer': name})

# World points through ezdxf's own matrices: an insert's matrix44 (its
# base point, scales, rotation and extrusion) times that of the insert
# around it, applied to the block's entities as paths, which an affine map
# carries exactly (a nested insert scaled unevenly under a turn shears, which
# no virtual INSERT can hold).
# Kinds the reader does not know beside one it does: an ellipse and a mesh.
doc, msp = case('unread-R2018', 'R2018', ezdxf.units.M)
msp.add_line((0, 0, 0), (10, 0, 0))
msp.add_ellipse((5, 5, 0), major_axis=(3, 0, 0), ratio=0.5)
with msp.add_mesh().edit_data() as mesh:
    mesh.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    mesh.faces = [(0, 1, 2, 3)]

def world(e, out, m):
    kind = e.dxftype()
    if kind == 'INSERT' and e.mcount > 1:
        for copy in e.multi_insert():
            world(copy, out, m)
    elif kind == 'INSERT':
        inner = e.matrix44() * m
        for sub in e.block():
            world(sub, out, inner)
    elif kind == 'POLYLINE' and e.is_polygon_mesh:
        # Its rows and columns as ezdxf reads them; the faces it explodes a
        # mesh into leave out the closing flags (1 in M, 32 in N).
        mc, nc = e.dxf.m_count, e.dxf.n_count
        at = lambda i, j: m.transform(e.get_mesh_vertex((i % mc, j % nc)).dxf.location)
        for i in range(mc):
            out.append([at(i, j) for j in range(nc + (1 if e.is_n_closed else 0))])
        for j in range(nc):
            out.append([at(i, j) for i in range(mc + (1 if e.is_m_closed else 0))])
    elif kind == 'POLYLINE' and e.is_poly_face_mesh:
        for v in e.virtual_entities():
            world(v, out, m)
    elif kind == '3DFACE':
        pts = list(m.transform_vertices(e.wcs_vertices()))
        out.append(pts + [pts[0]])
    elif kind == 'SPLINE':
        out.append(list(m.transform_vertices(e.construction_tool().flattening(out_tolerance))))
    else:
        out.append(list(path.make_path(e).transform(m).flattening(out_tolerance)))

for name, doc in cases:
    doc.saveas(os.path.join(folder, name + '.dxf'))
    if name.startswith('unread'):
        continue
    ext = bbox.extents(doc.modelspace())
    out_tolerance = 1e-5 * (ext.size.magnitude or 1.0)
    curves = []
    for e in doc.modelspace():
        world(e, curves, Matrix44())
    print(name, len(curves))
    for c in curves:
        print(len(c), ' '.join('%.15g %.15g %.15g' % (p.x, p.y, p.z) for p in c))
)PY";

using OdCases = std::map<std::string, std::vector<OdPolyline>>;

OdCases OdReadCases(const std::string& Text, double Scale) {
  OdCases cases;
  std::istringstream in(Text);
  std::string name;
  std::size_t count = 0;
  while (in >> name >> count) {
    std::vector<OdPolyline>& curves = cases[name];
    for (std::size_t c = 0; c < count; ++c) {
      std::size_t n = 0;
      in >> n;
      OdPolyline pts(n);
      for (T3DCoordinate& p : pts) {
        in >> p.X >> p.Y >> p.Z;
        p = {p.X * Scale, p.Y * Scale, p.Z * Scale};
      }
      curves.push_back(std::move(pts));
    }
  }
  return cases;
}

struct TOutsideDrawingFixture : ::testing::Test {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  std::string Ezdxf;  // what the script printed

  void SetUp() override {
    if (!RunEzdxf(OdEzdxfScript, {Dir.path()}, Ezdxf)) GTEST_SKIP();
  }
  std::string Path(const std::string& Name) const { return Dir.filePath(QString::fromStdString(Name)).toStdString(); }

  // Imports the case's drawing into a new model (imperial when asked) and
  // holds its markers to ezdxf's curves, given in metres per drawing unit:
  // every marker lies on ezdxf's curves, and ezdxf's curves are covered by
  // the markers, both within the chord tolerance of the import (a
  // ten-thousandth of the drawing's size) with room for the boxes of turned
  // inserts.
  void ExpectMarkersOnEzdxf(const std::string& Case, double MetresPerUnit, bool Imperial = false,
                            double Tolerance = 3e-4) {
    SCOPED_TRACE(Case);
    auto M = TTavren::Create();
    if (Imperial) {
      M->ProjectSettings->UnitSystem = 1;
      M->ProjectUnits->ApplyProjectSystem(1);
    }
    const double perModel = M->ProjectUnits->MetresPerModelLength();
    const OdCases all = OdReadCases(Ezdxf, MetresPerUnit / perModel);
    ASSERT_EQ(all.count(Case), 1u);
    const std::vector<OdPolyline>& theirs = all.at(Case);
    ASSERT_FALSE(theirs.empty());
    T3DCoordinate mn{1e300, 1e300, 1e300}, mx{-1e300, -1e300, -1e300};
    for (const OdPolyline& c : theirs)
      for (const T3DCoordinate& p : c) {
        mn = {std::min(mn.X, p.X), std::min(mn.Y, p.Y), std::min(mn.Z, p.Z)};
        mx = {std::max(mx.X, p.X), std::max(mx.Y, p.Y), std::max(mx.Z, p.Z)};
      }
    const double size = std::hypot(mx.X - mn.X, mx.Y - mn.Y, mx.Z - mn.Z);
    const double tolerance = Tolerance * size;

    const TOdSegmentGrid theirGrid(theirs, 2 * tolerance);
    ASSERT_GT(M->Edit->ImportMarkersFrom(Path(Case + ".dxf")), 0)
        << (Dialogs.Count() ? Dialogs.Messages().back().Text : std::string("(nothing said)"));
    std::vector<OdPolyline> ours;
    for (int i = 0; i < M->NumberOfMarkers(); ++i) {
      TMavaSpline& s = *static_cast<TMavaMarker*>(M->Marker(i))->Spline;
      // A marker is a curve: no point of it stands apart (a triangle's
      // fourth corner repeats its third, which is no edge).
      bool apart = false;
      for (int k = 1; k < s.GetNumberOfPoints(); ++k) {
        const T3DCoordinate a = s.GetPoint(0), b = s.GetPoint(k);
        apart = apart || a.X != b.X || a.Y != b.Y || a.Z != b.Z;
      }
      EXPECT_TRUE(apart) << "marker " << i << " is a single point at " << s.GetPoint(0).X << " " << s.GetPoint(0).Y
                         << " " << s.GetPoint(0).Z;
      OdPolyline fine;
      double worst = 0;
      for (int k = 0; k <= 1000; ++k) {
        fine.push_back(s.Value(k / 1000.0));
        worst = std::max(worst, theirGrid.Near(fine.back()));
      }
      EXPECT_LT(worst, tolerance) << "marker " << i << " (" << s.GetNumberOfPoints() << " points from "
                                  << s.GetPoint(0).X << " " << s.GetPoint(0).Y << " " << s.GetPoint(0).Z
                                  << ") leaves ezdxf's curves";
      ours.push_back(std::move(fine));
      // Its points too: a corner may fall between two values sampled.
      for (int k = 0; k < s.GetNumberOfPoints(); ++k) ours.push_back({s.GetPoint(k)});
    }
    const TOdSegmentGrid ourGrid(ours, 2 * tolerance);
    for (std::size_t c = 0; c < theirs.size(); ++c) {
      // Along every segment, not only at its ends: ezdxf flattens a straight
      // segment to its two ends, and a closing segment left out would lose
      // nothing else.
      double worst = 0;
      const OdPolyline& q = theirs[c];
      for (std::size_t i = 0; i < q.size(); ++i)
        for (int k = 0; k < (i + 1 < q.size() ? 16 : 1); ++k) {
          const double t = k / 16.0;
          const T3DCoordinate& a = q[i];
          const T3DCoordinate& b = i + 1 < q.size() ? q[i + 1] : q[i];
          worst = std::max(worst, ourGrid.Near({a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y), a.Z + t * (b.Z - a.Z)}));
        }
      EXPECT_LT(worst, tolerance) << "ezdxf's curve " << c << " from " << theirs[c][0].X << " " << theirs[c][0].Y
                                  << " " << theirs[c][0].Z << " has no marker along it";
    }
  }
};

using OutsideDrawings = TOutsideDrawingFixture;

// Lines, bulged, closed and tilted polylines, circles and arcs off the
// drawing plane, faces, a polyface mesh and a polygon mesh closed one way, as R12 (which names no unit:
// the user says millimetres) and as R2018 in millimetres.
TEST_F(OutsideDrawings, OutlinesFacesAndMeshesAsEzdxfEvaluatesThem) {
  Dialogs.Choose(2);  // R12: millimetres
  ExpectMarkersOnEzdxf("shapes-R12", 0.001);
  ExpectMarkersOnEzdxf("shapes-R2018", 0.001);
}

// Splines of degree 1, 2, 3 and 5, a rational one, and one that carries
// both its control points (with end tangents of its own) and its fit
// points, as drawing programs write them: the control points are the curve.
// A spline of fit points alone passes through them; between them ezdxf
// guesses end tangents that the file does not hold, and the marker stays
// within a hundredth of the curve's size of that guess.
TEST_F(OutsideDrawings, SplinesAsEzdxfEvaluatesThem) {
  ExpectMarkersOnEzdxf("splines-mm", 0.001);
  ExpectMarkersOnEzdxf("fit-points-mm", 0.001, false, 0.01);
}

// Nested block inserts, scaled unevenly, turned, mirrored and on a tilted
// extrusion, and a multiple insert (MINSERT) of six copies, against ezdxf's
// matrices and its copies of the grid; inches and feet by the
// program's own foot, and feet into an imperial project as they stand.
TEST_F(OutsideDrawings, NestedInsertsInEveryUnit) {
  Dialogs.Choose(0);  // R12: metres
  ExpectMarkersOnEzdxf("blocks-R12-0", 1.0);
  ExpectMarkersOnEzdxf("blocks-R2018-1", MavaUnitConstants::Foot / 12.0);
  ExpectMarkersOnEzdxf("blocks-R2018-2", MavaUnitConstants::Foot);
  ExpectMarkersOnEzdxf("blocks-R2018-2", MavaUnitConstants::Foot, true);
  ExpectMarkersOnEzdxf("blocks-R2018-1", MavaUnitConstants::Foot / 12.0, true);
}

// An ellipse and a mesh are not read: the line imports, and the user is
// told which kinds were left out.
TEST_F(OutsideDrawings, KindsNotReadAreNamed) {
  if (Ezdxf.empty()) return;  // ezdxf did not write the drawings; said already
  auto M = TTavren::Create();
  ASSERT_EQ(M->Edit->ImportMarkersFrom(Path("unread-R2018.dxf")), 1);
  ASSERT_EQ(Dialogs.Count(), 1u);
  const std::string& text = Dialogs.Messages()[0].Text;
  EXPECT_NE(text.find("1 markers were imported"), std::string::npos) << text;
  EXPECT_NE(text.find("ELLIPSE, MESH"), std::string::npos) << text;
}

// The same drawing saved with a UTF-8 byte-order mark before its first
// group reads as without it.
TEST_F(OutsideDrawings, ADrawingWithAByteOrderMark) {
  if (Ezdxf.empty()) return;  // ezdxf did not write the drawings; said already
  QFile plain(QString::fromStdString(Path("layers-R2018.dxf")));
  ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
  QFile marked(QString::fromStdString(Path("marked.dxf")));
  ASSERT_TRUE(marked.open(QIODevice::WriteOnly));
  marked.write("\xEF\xBB\xBF" + plain.readAll());
  marked.close();
  auto M = TTavren::Create();
  EXPECT_EQ(M->Edit->ImportMarkersFrom(Path("marked.dxf")), 6)
      << (Dialogs.Count() ? Dialogs.Messages().back().Text : std::string());
}

TEST_F(OutsideDrawings, LayersNamedInOtherScripts) {
  Dialogs.Choose(0);  // R12: metres
  ExpectMarkersOnEzdxf("layers-R12", 1.0);
  ExpectMarkersOnEzdxf("layers-R2018", 1.0);
}

}  // namespace
