// The DXF entities and the layer's adding operations: the groups each kind
// writes per version, write and read back in R12, R13 and R14, polyface
// meshes from polygon meshes, text alignment, joining loose segments, and
// files checked and written by ezdxf.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "DxfTestSupport.h"
#include "exchange/MavaDXFGraphics.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaSpline.h"
#include "support/RecordingDialogs.h"

namespace {

using TEntityGroups = std::vector<std::pair<int, std::string>>;

// The groups from the first "0 Name" of the ENTITIES section up to the next
// entity that is no VERTEX or SEQEND.
TEntityGroups EntityGroupsOf(const std::string& Text, const std::string& Name) {
  const TEntityGroups all = DxfSection(Text, "ENTITIES");
  TEntityGroups out;
  bool in = false;
  for (const auto& g : all) {
    if (g.first == 0) {
      // The end is tested before the start. The other way round, the group "0 LINE" would set in
      // and then break at once on itself, since LINE is neither VERTEX nor SEQEND.
      if (in && g.second != "VERTEX" && g.second != "SEQEND") break;
      if (!in && g.second == Name) in = true;
    }
    if (in) out.push_back(g);
  }
  return out;
}

std::string GroupValue(const TEntityGroups& Groups, int Code, int Occurrence = 0) {
  for (const auto& g : Groups)
    if (g.first == Code && Occurrence-- == 0) return g.second;
  return "<none>";
}

// The tolerance is absolute and per axis, which suits values that went through a file as short
// decimals. Results of sampled curves are compared with wider limits elsewhere.
bool SamePoint(const T3DCoordinate& A, const T3DCoordinate& B) {
  return std::fabs(A.X - B.X) < 1e-9 && std::fabs(A.Y - B.Y) < 1e-9 && std::fabs(A.Z - B.Z) < 1e-9;
}

// A square and a pentagon sharing an edge: seven points.
std::unique_ptr<TMavaPolyMesh> EntityTestMesh() {
  // The points (1, 0, 0) and (1, 1, 0) are given with both faces and merge, so 4 + 5 - 2 = 7
  // remain. In the one-based numbers of a polyface record they are 1 to 4 for the quad, then 5 (2,
  // 0), 6 (2.5, 0.5) and 7 (2, 1); the pentagon runs 2, 5, 6, 7, 3.
  auto mesh = TMavaPolyMesh::Create();
  TMavaCoordinateArray quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  mesh->AddFace(quad, 4);
  TMavaCoordinateArray pentagon = {{1, 0, 0}, {2, 0, 0}, {2.5, 0.5, 0}, {2, 1, 0}, {1, 1, 0}};
  mesh->AddFace(pentagon, 5);
  return mesh;
}

// Every kind on two layers.
std::unique_ptr<TMavaDXF2000Object> DrawingWithEveryKind() {
  // The tests pick these entities by position: 0 line, 1 polyline, 2 text, 3 polyface mesh, 4
  // 3DFACE. A new kind belongs at the end, and the expected count of five in the tests below has
  // to change with it.
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* lines = doc->AddLayer("Lines", 0x0000FF, "solid", 0.25f);
  TMavaDXF2000Layer* hull = doc->AddLayer("Hull", 0x00FF00, "solid", 0.25f);
  lines->AddLine({0, 0, 0}, {1, 2, 3}, false);
  const T3DCoordinate points[] = {{0, 0, 0}, {1, 0.5, 0.25}, {2, 0, -1}};
  // The last argument closes the polyline, which is why its flags read back as 9: 8 for a 3D
  // polyline plus 1 for closed.
  lines->AddPolyline(points, false, true);
  lines->AddText({1, 2, 3}, "Station 4", 0.25, 2, 2);
  auto mesh = EntityTestMesh();
  hull->AddPolyFaceMesh(*mesh, false);
  auto face = DXFCreate<TMavaDXF20003DFace>(hull);
  face->Corners = {T3DCoordinate{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}};
  // Bits 1 and 4, the first and the third edge. The value has gaps on purpose of the check: lost
  // or shifted bits would not give 5 again.
  face->EdgeFlags = 5;
  // The plain pointer is taken before the move, because face is empty afterwards. The document's
  // entity list owns the object; the layer is handed a pointer to the same one.
  TMavaDXF20003DFace* f = face.get();
  doc->Entities->Add(std::move(face));
  hull->AddEntity(f);
  return doc;
}

// Pins the exact groups and their order, first for a line, then for a polyline with its VERTEX and
// SEQEND records. R12 output has neither handles (5) nor subclass markers (100), so the same
// entity is checked in both forms.
TEST(DxfEntities, LineAndPolylineGroupsPerVersion) {
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("Frames", 0x0000FF, "solid", 0.25f);
  layer->AddLine({0, 0, 0}, {1, 2, 3}, false);
  EXPECT_EQ(EntityGroupsOf(doc->WriteToBytes(VAcad12), "LINE"),
            (TEntityGroups{{0, "LINE"}, {8, "Frames"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {11, "1.0"},
                           {21, "2.0"}, {31, "3.0"}}));
  const TEntityGroups r14 = EntityGroupsOf(doc->WriteToBytes(VAcad14), "LINE");
  // Stops the test when there are too few groups; begin() + 5 below would otherwise run past the
  // end of the vector.
  ASSERT_GE(r14.size(), 5u);
  EXPECT_EQ(TEntityGroups(r14.begin(), r14.begin() + 5),
            (TEntityGroups{{0, "LINE"}, {5, "174"}, {100, "AcDbEntity"}, {8, "Frames"}, {100, "AcDbLine"}}));

  // A polyline with handle 200 (C8): its records take C9 ... CC.
  const T3DCoordinate points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  TMavaDXF2000Polyline* polyline = layer->AddPolyline(points, false, false);
  ASSERT_NE(polyline, nullptr);
  // New objects never reuse the handles of the records.
  EXPECT_EQ(layer->AddLine({}, {1, 0, 0}, false)->Handle, polyline->Handle + 5);
  // A fixed handle makes the records' handles predictable. They are derived from the polyline's
  // own handle when the file is written: 200 is C8 in hexadecimal, the vertices follow as C9, CA
  // and CB, and the SEQEND as CC.
  polyline->Handle = 200;
  polyline->Elevation = 2.5;
  const TEntityGroups g = EntityGroupsOf(doc->WriteToBytes(VAcad14), "POLYLINE");
  std::vector<std::string> handles, owners;
  for (std::size_t i = 0; i + 1 < g.size(); ++i) {
    if (g[i].first == 5) handles.push_back(g[i].second);
    if (g[i].first == 330) owners.push_back(g[i].second);
  }
  EXPECT_EQ(handles, (std::vector<std::string>{"C8", "C9", "CA", "CB", "CC"}));
  // Four owners for five handles: the three vertices and the SEQEND name the polyline in group
  // 330, while the polyline itself writes no such group.
  EXPECT_EQ(owners, (std::vector<std::string>(4, "C8")));
  EXPECT_EQ(GroupValue(g, 100, 1), "AcDb3dPolyline");
  // After 0, 5, 100, 8 and 100 the sixth group is 66, ahead of the point. In R12, checked further
  // down, 66 comes behind the point's 10, 20 and 30.
  EXPECT_EQ(g[5], (std::pair<int, std::string>{66, "1"}));
  EXPECT_EQ(g[6], (std::pair<int, std::string>{10, "0.0"}));
  EXPECT_EQ(GroupValue(g, 30), "2.5");
  EXPECT_EQ(GroupValue(g, 70), "8");
  // Occurrence 0 of group 70 is the polyline's own flag 8, a 3D polyline. Occurrence 1 is that of
  // the first vertex, where 32 marks a vertex of a 3D polyline.
  EXPECT_EQ(GroupValue(g, 70, 1), "32");
  // Counted from 0, markers 0 and 1 belong to the polyline's header and 2 to 4 to its first
  // vertex, of which this is the last and most specific.
  EXPECT_EQ(GroupValue(g, 100, 4), "AcDb3dPolylineVertex");
  EXPECT_EQ(g.back(), (std::pair<int, std::string>{8, "0"}));  // the SEQEND is on layer 0
  const TEntityGroups g12 = EntityGroupsOf(doc->WriteToBytes(VAcad12), "POLYLINE");
  EXPECT_EQ(TEntityGroups(g12.begin(), g12.begin() + 6),
            (TEntityGroups{{0, "POLYLINE"}, {8, "Frames"}, {10, "0.0"}, {20, "0.0"}, {30, "2.5"}, {66, "1"}}));
  // Without handles and markers the R12 SEQEND is a bare "0 SEQEND", so that group is the last
  // one.
  EXPECT_EQ(g12.back(), (std::pair<int, std::string>{0, "SEQEND"}));
}

// Writes one drawing in each version, reads it into a fresh document, compares the fields and
// writes that again. The field checks tell which value was lost; the comparison of bytes at the
// end catches what they don't look at.
TEST(DxfEntities, EveryKindSurvivesWriteAndRead) {
  auto doc = DrawingWithEveryKind();
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    const std::string bytes = doc->WriteToBytes(version);
    auto back = TMavaDXF2000Object::Create();
    // Set before loading, so that the empty list checked below speaks for entities the reader
    // really met.
    back->CollectUnsupported = true;
    std::int32_t line = 0;
    ASSERT_TRUE(back->LoadFromBytes(bytes, line)) << version << " line " << line;
    EXPECT_TRUE(back->UnsupportedNames.empty()) << version;
    ASSERT_EQ(back->Entities->Count(), 5) << version;
    // The casts here go by position and are not checked by the compiler or at run time. Where a
    // DXFName check follows, it ends the test before fields of another class are read.
    auto* l = static_cast<TMavaDXF2000Line*>(back->Entities->Items(0));
    ASSERT_EQ(l->DXFName(), "LINE");
    EXPECT_TRUE(SamePoint(l->EndPoint, {1, 2, 3}));
    EXPECT_EQ(l->Layer()->Name(), "Lines");
    auto* p = static_cast<TMavaDXF2000Polyline*>(back->Entities->Items(1));
    ASSERT_EQ(p->DXFName(), "POLYLINE");
    EXPECT_EQ(p->Flags, 9);
    ASSERT_EQ(p->VertexCount(), 3);
    EXPECT_TRUE(SamePoint(p->Vertices[1], {1, 0.5, 0.25}));
    auto* t = static_cast<TMavaDXF2000Text*>(back->Entities->Items(2));
    ASSERT_EQ(t->DXFName(), "TEXT");
    EXPECT_EQ(t->Text, "Station 4");
    // The text was added with the alignment choices 2 and 2. Centre is 1 in the horizontal
    // numbering and top is 3 in the vertical one, hence two different values from the same
    // argument.
    EXPECT_EQ(t->HorizontalAlignment, 1);
    EXPECT_EQ(t->VerticalAlignment, 3) << version;  // kept in R12 too
    EXPECT_DOUBLE_EQ(t->Height, 0.25);
    auto* m = static_cast<TMavaDXF2000Polyline*>(back->Entities->Items(3));
    ASSERT_EQ(m->Flags, TMavaDXF2000Polyline::FlagPolyFace);
    // The face records are faces, not points.
    EXPECT_EQ(m->VertexCount(), 7);
    EXPECT_EQ(m->FaceCount(), 4);
    EXPECT_EQ(m->MeshN, 4);
    // Compared with the drawing that was written, so the signs of the indices, which carry the
    // hidden edges, have to survive as well.
    EXPECT_EQ(m->Faces, static_cast<TMavaDXF2000Polyline*>(doc->Entities->Items(3))->Faces);
    auto* f = static_cast<TMavaDXF20003DFace*>(back->Entities->Items(4));
    ASSERT_EQ(f->DXFName(), "3DFACE");
    EXPECT_EQ(f->EdgeFlags, 5);
    EXPECT_TRUE(SamePoint(f->Corners[2], {1, 1, 1}));
    // Written again, the same bytes.
    EXPECT_TRUE(back->WriteToBytes(version) == bytes) << version;
  }
}

TEST(DxfEntities, TextAlignmentMapping) {
  struct TCase {
    std::int32_t K;
    std::uint8_t Horizontal, Vertical;
  };
  // 0 left/bottom, 1 right/middle, 2 centre/top; others change nothing.
  for (const TCase& c : {TCase{0, 0, 1}, TCase{1, 2, 2}, TCase{2, 1, 3}, TCase{3, 7, 7}, TCase{-1, 7, 7}}) {
    auto text = DXFCreate<TMavaDXF2000Text>(nullptr);
    // 7 is a marker that none of the accepted choices produces. If it is still there after the
    // calls, the setter left the field alone, as it has to for 3 and -1.
    text->HorizontalAlignment = text->VerticalAlignment = 7;
    // The horizontal numbers swap 1 and 2 (right is 2, centre is 1), while the vertical ones are
    // the choice plus one (bottom 1, middle 2, top 3). Choice 1 therefore gives 2 and 2, choice 2
    // gives 1 and 3.
    text->SetHorizontalAlignment(c.K);
    text->SetVerticalAlignment(c.K);
    EXPECT_EQ(text->HorizontalAlignment, c.Horizontal) << c.K;
    EXPECT_EQ(text->VerticalAlignment, c.Vertical) << c.K;
  }
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("Text", 0, "solid", 0.25f);
  TMavaDXF2000Text* plain = layer->AddText({1, 2, 3}, "A", 0.5, 0, 0);
  // AddText was given choice 0, which means bottom, or 1. Setting 0 by hand reaches the baseline
  // case, in which both alignments are 0 and the second point, group 11, is left out.
  plain->VerticalAlignment = 0;
  // The default style and a rotation close to zero (0.0005) are both left out of the file, as the
  // missing groups 7 and 50 show. Group 73 is written even when it is 0.
  plain->Style = "STANDARD";
  plain->Rotation = 0.0005;
  const TEntityGroups g = EntityGroupsOf(doc->WriteToBytes(VAcad12), "TEXT");
  EXPECT_EQ(GroupValue(g, 7), "<none>");
  EXPECT_EQ(GroupValue(g, 50), "<none>");
  EXPECT_EQ(GroupValue(g, 11), "<none>");
  EXPECT_EQ(GroupValue(g, 73), "0");
}

// Mirroring negates y and nothing else. It works on the entity's own copy of the points, and a
// polyline needs two points at least.
TEST(DxfEntities, AddingMirrorsCopiesAndRefusesTooFewPoints) {
  TDialogRecorder dialogs;
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("A", 0, "solid", 0.25f);
  TMavaDXF2000Line* line = layer->AddLine({1, 2, 3}, {4, 5, 6}, true);
  EXPECT_TRUE(SamePoint(line->StartPoint, {1, -2, 3}));
  EXPECT_TRUE(SamePoint(line->EndPoint, {4, -5, 6}));
  std::vector<T3DCoordinate> points = {{0, 1, 0}, {1, 2, 0}};
  TMavaDXF2000Polyline* p = layer->AddPolyline(points, true, false);
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->Vertices[1].Y, -2.0);
  EXPECT_DOUBLE_EQ(points[1].Y, 2.0);  // the caller's points stay
  // A refused polyline must leave no trace: neither the document's count nor the layer's may grow.
  // The layer's 2 below are the line and the first polyline.
  const std::int32_t before = doc->Entities->Count();
  EXPECT_EQ(layer->AddPolyline(std::span(points.data(), 1), false, false), nullptr);
  EXPECT_EQ(doc->Entities->Count(), before);
  EXPECT_EQ(layer->EntityCount(), 2);
}

// The mesh is written twice, first with all edges shown, then mirrored and with crease edges
// alone. A record holds one-based point numbers; a negative number hides the edge that starts at
// that point.
TEST(DxfEntities, PolyFaceMeshRecordsAndInvisibleEdges) {
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("Hull", 0, "solid", 0.25f);
  auto mesh = EntityTestMesh();
  TMavaDXF2000Polyline* all = layer->AddPolyFaceMesh(*mesh, false);
  // The quad one record, the pentagon a fan of three; 72 counts the records.
  ASSERT_EQ(all->FaceCount(), 4);
  // For a polyface mesh these two fields hold counts: MeshM the 7 points, MeshN the 4 face
  // records. The pentagon counts three times, once for each triangle of its fan.
  EXPECT_EQ(all->MeshN, 4);
  EXPECT_EQ(all->MeshM, 7);
  EXPECT_EQ(all->Faces[0], (TDXFFaceRecord{1, 2, 3, 4}));
  // The pentagon 2, 5, 6, 7, 3 is fanned out from its first point into (2, 5, 6), (2, 6, 7) and
  // (2, 7, 3). A triangle repeats its third number in the fourth place.
  EXPECT_EQ(all->Faces[1], (TDXFFaceRecord{2, 5, 6, 6}));
  // Only crease edges shown: the edge 2-5 is creased, everything else hidden.
  mesh->ShowCreaseEdgesOnly = true;
  // GetPoint counts from 0 and the records from 1, so points 1 and 4 here are numbers 2 and 5
  // there: the edge from (1, 0, 0) to (2, 0, 0).
  mesh->FindEdge(mesh->GetPoint(1), mesh->GetPoint(4))->Crease = true;
  TMavaDXF2000Polyline* creases = layer->AddPolyFaceMesh(*mesh, true);
  // Mirrored, each face runs the other way round from its first point; the
  // crease 2-5 closes the pentagon's last triangle.
  EXPECT_EQ(creases->Faces[0], (TDXFFaceRecord{-1, -4, -3, -2}));
  // Mirrored, the pentagon runs 2, 3, 7, 6, 5 and its fan is (2, 3, 7), (2, 7, 6), (2, 6, 5).
  // Mirroring alone would turn each face over; running round it backwards turns it back. The
  // diagonals of the fan are hidden like any edge that is no crease.
  EXPECT_EQ(creases->Faces[1], (TDXFFaceRecord{-2, -3, -7, -7}));
  // The edges of the last triangle are 2-6, a diagonal, 6-5, no crease, and 5-2, the crease. Just
  // the number that starts the crease stays positive, and the repeated fourth number takes the
  // sign of the third.
  EXPECT_EQ(creases->Faces[3], (TDXFFaceRecord{-2, -6, 5, 5}));
  EXPECT_DOUBLE_EQ(creases->Vertices[2].Y, -1.0);
  // EntityGroupsOf stops at the second POLYLINE, so these are the groups of the first mesh, whose
  // numbers are all positive.
  const TEntityGroups g = EntityGroupsOf(doc->WriteToBytes(VAcad14), "POLYLINE");
  EXPECT_EQ(GroupValue(g, 100, 1), "AcDbPolyFaceMesh");
  // A point of the mesh carries 192, which is 128 + 64. A face record carries 128 alone, and that
  // difference is what the search below relies on.
  EXPECT_EQ(GroupValue(g, 70, 1), "192");
  EXPECT_EQ(GroupValue(g, 100, 4), "AcDbPolyFaceMeshVertex");
  // The triangle's record has no group 74.
  std::size_t second = 0;
  // Finds the second face record, the first triangle; the first record is the quad. The && raises
  // found at face records alone. If there is no second one, second stays 0 and the assertion below
  // ends the test.
  for (std::size_t i = 0, found = 0; i < g.size(); ++i)
    if (g[i].first == 70 && g[i].second == "128" && ++found == 2) second = i;
  ASSERT_GT(second, 0u);
  // From the record's 70 the numbers follow as 71, 72 and 73, so the third is three groups on and
  // holds the 6 of (2, 5, 6). The group after it already opens the next record, which shows that
  // 74 was left out.
  EXPECT_EQ(g[second + 3], (std::pair<int, std::string>{73, "6"}));
  EXPECT_EQ(g[second + 4].first, 0);
}

// Lines as (start, end) pairs on a layer, joined with the tolerance.
std::vector<std::vector<T3DCoordinate>> Joined(const std::vector<std::pair<T3DCoordinate, T3DCoordinate>>& Lines,
                                               double Tolerance, std::int32_t& Left) {
  // Each call starts with a new document, so the chains come from these lines alone. They are read
  // from the document's list while Left is the layer's count; when both agree, lines that were
  // joined have gone from both.
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("Lines", 0, "solid", 0.25f);
  for (const auto& [a, b] : Lines) layer->AddLine(a, b, false);
  layer->JoinSegments(Tolerance);
  std::vector<std::vector<T3DCoordinate>> chains;
  for (std::int32_t i = 0; i < doc->Entities->Count(); ++i) {
    TMavaDXF2000Entity* e = doc->Entities->Items(i);
    // A segment that found no partner stays a LINE and is reported as a chain of two points.
    // Anything else on this layer is a polyline made by the join.
    if (e->DXFName() == "LINE") {
      auto* l = static_cast<TMavaDXF2000Line*>(e);
      chains.push_back({l->StartPoint, l->EndPoint});
    } else {
      chains.push_back(static_cast<TMavaDXF2000Polyline*>(e)->Vertices);
    }
  }
  Left = layer->EntityCount();
  return chains;
}

TEST(DxfEntities, JoinSegmentsComparesTheSquaredDistance) {
  const T3DCoordinate a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{2, 1, 0};
  std::int32_t left = 0;
  // The third line links the first two, which don't touch each other. Four segment ends meet in
  // pairs at b and c, and each of these points appears once in the result: a, b, c, d.
  auto chains = Joined({{a, b}, {c, d}, {b, c}}, 0.001, left);
  ASSERT_EQ(chains.size(), 1u);
  ASSERT_EQ(chains[0].size(), 4u);
  EXPECT_TRUE(SamePoint(chains[0][0], a));
  EXPECT_TRUE(SamePoint(chains[0][3], d));
  EXPECT_EQ(left, 1);
  // Gaps of 0.03 (0.0009 squared) join at 0.001; 0.04 (0.0016) do not.
  struct TCase {
    double Gap;
    std::size_t Chains;
  };
  for (const TCase& t : {TCase{0.03, 1}, TCase{0.04, 2}, TCase{0.0, 1}}) {
    // The second line starts Gap beyond the end of the first. With a squared distance held against
    // 0.001, the reach is the square root, about 0.0316, which lies between the two gaps.
    chains = Joined({{a, b}, {{1 + t.Gap, 0, 0}, {2, 0, 0}}}, 0.001, left);
    EXPECT_EQ(chains.size(), t.Chains) << t.Gap;
    EXPECT_EQ(left, static_cast<std::int32_t>(t.Chains)) << t.Gap;
  }
  // A long chain in shuffled order comes back as one polyline.
  std::vector<std::pair<T3DCoordinate, T3DCoordinate>> many;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    // The end of one segment and the start of the next come from the same expression, so they are
    // equal to the last bit. The tolerance 1e-8 reaches 0.0001, far less than the step of 0.01, so
    // no point can be taken for its neighbour.
    const T3DCoordinate p{i * 0.01, std::sin(i * 0.01), 0}, q{(i + 1) * 0.01, std::sin((i + 1) * 0.01), 0};
    // Every third segment is turned round, so the join has to match start with start and end with
    // end too, not just an end with the next start.
    if (i % 3 == 0) many.emplace_back(q, p); else many.emplace_back(p, q);
  }
  // A fixed seed gives the same order on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::shuffle(many.begin(), many.end(), random);
  chains = Joined(many, 1e-8, left);
  ASSERT_EQ(chains.size(), 1u);
  // n segments in a row share n - 1 inner points, which leaves n + 1. A point kept twice or a
  // segment dropped would change the count.
  EXPECT_EQ(chains[0].size(), static_cast<std::size_t>(n + 1));
}

// An outside reader opens one file per version and prints a line for each: the number of audit
// errors, the sorted kinds, the faces of the mesh and the alignment of the text. The lines come in
// the order of args.
TEST(DxfEntities, EzdxfAuditsOurFilesAndCountsTheFaces) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto doc = DrawingWithEveryKind();
  QStringList args;
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    const std::string name = dir.filePath(QString("v%1.dxf").arg(static_cast<int>(version))).toStdString();
    ASSERT_TRUE(doc->SaveToFile(name));
    args << QString::fromStdString(name);
  }
  const std::string script =
      "import sys, ezdxf\n"
      "for name in sys.argv[1:]:\n"
      "    doc = ezdxf.readfile(name)\n"
      "    auditor = doc.audit()\n"
      "    kinds = sorted(e.dxftype() for e in doc.modelspace())\n"
      "    faces = [len(list(e.faces())) for e in doc.modelspace() if e.dxftype() == 'POLYLINE' and "
      "e.is_poly_face_mesh]\n"
      "    text = [e for e in doc.modelspace() if e.dxftype() == 'TEXT'][0]\n"
      "    print(len(auditor.errors), '|'.join(kinds), faces[0], text.dxf.valign, text.dxf.halign)\n";
  std::string out;
  // When the helper returns false the test ends here, and none of the checks below run.
  if (!RunEzdxf(script, args, out)) return;
  std::istringstream lines(out);
  for (int i = 0; i < 3; ++i) {
    // Declared inside the loop, so a missing line leaves these empty and the comparisons fail
    // instead of meeting the values of the line before.
    std::string errors, kinds, faces, valign, halign;
    lines >> errors >> kinds >> faces >> valign >> halign;
    EXPECT_EQ(errors, "0") << i << out;
    EXPECT_EQ(kinds, "3DFACE|LINE|POLYLINE|POLYLINE|TEXT") << i;
    EXPECT_EQ(faces, "4") << i;
    // The values are those of the text's alignment in DXF numbers, 3 for top and 1 for centre, as
    // the test of writing and reading expects them.
    EXPECT_EQ(valign, "3") << i;
    EXPECT_EQ(halign, "1") << i;
  }
}

TEST(DxfEntities, OgrinfoReadsEveryKind) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto doc = DrawingWithEveryKind();
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    const QString name = dir.filePath(QString("kinds-%1.dxf").arg(static_cast<int>(version)));
    ASSERT_TRUE(doc->SaveToFile(name.toStdString()));
    std::string out;
    // Starts at a number that no count of features can have, so a value left unset cannot pass for
    // a result.
    long features = -1;
    if (!RunOgrinfo(name, out, features)) return;
    // One feature per entity: the line, the polyline, the text, the
    // polyface mesh and the 3DFACE.
    EXPECT_EQ(features, 5) << static_cast<int>(version) << out;
  }
}

// The other direction: ezdxf writes the files and the counts it prints are compared with what our
// reader finds. Each version takes one line of the output, so the loop has to name the versions in
// the script's order.
TEST(DxfEntities, ReadsWhatEzdxfWrites) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A 3D polyline, a polyface cube, a face and a text, with their vertices printed.
  const std::string script =
      "import sys, os, ezdxf\n"
      "from ezdxf.render.forms import cube\n"
      "for v in ['R12', 'R2000']:\n"
      "    doc = ezdxf.new(v)\n"
      "    msp = doc.modelspace()\n"
      "    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6.5)], dxfattribs={'layer': 'P'})\n"
      "    pf = msp.add_polyface()\n"
      "    cube().render_polyface(msp)\n"
      "    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])\n"
      "    msp.add_text('Hello', dxfattribs={'height': 0.5, 'insert': (1, 2, 0)})\n"
      "    doc.saveas(os.path.join(sys.argv[1], v + '.dxf'))\n"
      "    cubes = [e for e in msp if e.dxftype() == 'POLYLINE' and e.is_poly_face_mesh]\n"
      "    c = cubes[-1]\n"
      "    print(len(list(c.vertices)) - len(list(c.faces())), len(list(c.faces())))\n";
  // In ezdxf the vertices of a polyface include its face records, so the script takes the faces
  // off. For the cube that is 14 - 6 = 8 points, which is what VertexCount means here.
  std::string out;
  if (!RunEzdxf(script, {dir.path()}, out)) return;
  std::istringstream lines(out);
  for (const char* v : {"R12", "R2000"}) {
    int points = 0, faces = 0;
    lines >> points >> faces;
    auto doc = TMavaDXF2000Object::Create();
    ASSERT_TRUE(doc->LoadFromFile(dir.filePath(QString(v) + ".dxf").toStdString())) << v;
    std::vector<TMavaDXF2000Polyline*> polylines;
    for (std::int32_t i = 0; i < doc->Entities->Count(); ++i)
      if (doc->Entities->Items(i)->DXFName() == "POLYLINE")
        polylines.push_back(static_cast<TMavaDXF2000Polyline*>(doc->Entities->Items(i)));
    // The three are the 3D polyline, the polyface that add_polyface makes and leaves empty, and
    // the cube. The empty one must be read without upsetting the rest, and it is why the cube
    // stands at index 2.
    ASSERT_EQ(polylines.size(), 3u) << v;
    ASSERT_EQ(polylines[0]->VertexCount(), 3);
    EXPECT_TRUE(SamePoint(polylines[0]->Vertices[2], {4, 5, 6.5}));
    EXPECT_EQ(polylines[2]->VertexCount(), points) << v;
    EXPECT_EQ(polylines[2]->FaceCount(), faces) << v;
    TDXFCurveList curves;
    doc->ExtractCurves(curves);
    EXPECT_FALSE(curves.empty());
  }
}

// Pins how finely round kinds are sampled, because other tests compare vertex counts and points
// that follow from it.
TEST(DxfEntities, CircleAndArcSampleCounts) {
  auto doc = TMavaDXF2000Object::Create();
  auto circle = DXFCreate<TMavaDXF2000Circle>(doc.get());
  // The chord stays within 0.01 of the circle, between 8 and 1250 samples.
  for (const auto& [radius, samples] :
       std::vector<std::pair<double, int>>{{1, 44}, {10, 140}, {100, 444}, {1000, 1250}, {0.005, 8}, {0.0, 0}}) {
    // The counts fit 2 pi / acos(1 - 0.01 / radius): for radius 1 that is 6.2832 / 0.1415 = 44.4,
    // giving 44. Radius 1000 would come to 1404 and is held at 1250, radius 0.005 to 2 and is
    // raised to 8. A radius of 0 has no samples at all.
    circle->Radius = radius;
    EXPECT_EQ(circle->SampleCount(), samples) << radius;
  }
  auto arc = DXFCreate<TMavaDXF2000Arc>(doc.get());
  arc->Radius = 2;
  arc->StartAngle = 350;
  arc->EndAngle = 10;
  // Through 0 degrees: a sweep of 20 degrees.
  EXPECT_DOUBLE_EQ(arc->EffectiveStart(), -10.0);
  EXPECT_EQ(arc->SampleCount(), 5);
  const T3DCoordinate mid = arc->PointAt(0.5);
  EXPECT_NEAR(mid.X, 2.0, 1e-12);
  EXPECT_NEAR(mid.Y, 0.0, 1e-12);
  EXPECT_NEAR(arc->PointAt(1.0).Y, 2.0 * std::sin(10.0 * M_PI / 180.0), 1e-12);
}

// A bulged, closed, tilted LWPOLYLINE, a circle and an arc on one layer.
std::unique_ptr<TMavaDXF2000Object> DrawingWithCurvedKinds() {
  // Tests reach these by position: 0 the LWPOLYLINE, 1 the circle, 2 the arc.
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("Curves", 0x0000FF, "solid", 0.25f);
  // Hands the entity to the document, enters it on the layer and returns a plain pointer of its
  // own type, so the fields can be filled in afterwards. The pointer is taken before the move
  // empties Entity.
  auto add = [&](auto Entity) {
    auto* e = Entity.get();
    doc->Entities->Add(std::move(Entity));
    layer->AddEntity(e);
    return e;
  };
  auto* lw = add(DXFCreate<TMavaDXF2000LWPolyline>(doc.get()));
  lw->AddVertex2D({0, 0}, 1.0);  // a half circle to the next vertex
  lw->AddVertex2D({2, 0});
  // A bulge belongs to the segment that starts at its vertex and is the tangent of a quarter of
  // the arc's angle. On the last vertex it bends the closing segment, back to (0, 0): 4 atan(0.25)
  // is about 56 degrees, and the minus makes it clockwise. It has an effect because the flag below
  // closes the outline.
  lw->AddVertex2D({2, 1}, -0.25);
  lw->Flags = 1;
  lw->Elevation = 0.5;
  // A direction of length 1, since 0.36 + 0.64 = 1. It tilts the plane of the polyline, so its
  // points are in a frame of their own and need Matrix() to reach the world.
  lw->Extrusion = {0, 0.6, 0.8};
  auto* c = add(DXFCreate<TMavaDXF2000Circle>(doc.get()));
  c->Center = {1, 2, 3};
  c->Radius = 1.5;
  auto* a = add(DXFCreate<TMavaDXF2000Arc>(doc.get()));
  a->Radius = 2;
  a->StartAngle = 350;
  a->EndAngle = 10;
  return doc;
}

TEST(DxfEntities, BulgesBecomeArcsInTheObjectFrame) {
  auto doc = DrawingWithCurvedKinds();
  auto* lw = static_cast<TMavaDXF2000LWPolyline*>(doc->Entities->Items(0));
  std::vector<T3DCoordinate> outline;
  std::vector<bool> corner;
  lw->Outline(outline, corner);
  // Every point of the first segment lies on the unit circle around (1, 0),
  // below the chord (counter-clockwise from (0, 0) to (2, 0)).
  std::size_t i = 1;
  // Index 0 is a corner itself, so the walk starts at 1. It ends at the flag of the next vertex,
  // (2, 0); what lies between are the samples of the half circle, and i > 10 afterwards means at
  // least ten of them.
  for (; !corner[i]; ++i) {
    EXPECT_NEAR(std::hypot(outline[i].X - 1.0, outline[i].Y), 1.0, 1e-12);
    // A positive bulge runs counter-clockwise, so from (0, 0) to (2, 0) the arc passes through (1,
    // -1). A sign taken the wrong way would put it above the chord.
    EXPECT_LT(outline[i].Y, 0.0);
    EXPECT_EQ(outline[i].Z, 0.5);
  }
  EXPECT_GT(i, 10u);
  EXPECT_TRUE(SamePoint(outline.back(), {0, 0, 0.5}));  // closed: back at the start
  // The extrusion (0, 0.6, 0.8) takes OCS z to that direction.
  const T3DCoordinate w = TransformPoint(lw->Matrix(), {0, 0, 0.5});
  // 0.5 along the extrusion is 0.5 * (0, 0.6, 0.8) = (0, 0.3, 0.4).
  EXPECT_TRUE(SamePoint(w, {0, 0.3, 0.4}));
  TDXFCurveList curves;
  lw->ConvertToCurves(lw->Matrix(), curves, {});
  ASSERT_EQ(curves.size(), 1u);
}

TEST(DxfEntities, CurvedKindsSurviveWriteAndRead) {
  auto doc = DrawingWithCurvedKinds();
  auto* lw = static_cast<TMavaDXF2000LWPolyline*>(doc->Entities->Items(0));
  const std::int32_t samples = lw->SampleCount();
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    const std::string bytes = doc->WriteToBytes(version);
    auto back = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    ASSERT_TRUE(back->LoadFromBytes(bytes, line)) << version << " line " << line;
    ASSERT_EQ(back->Entities->Count(), 3) << version;
    TMavaDXF2000Entity* first = back->Entities->Items(0);
    if (version == VAcad12) {
      // R12 knows no LWPOLYLINE: a 3D polyline through its samples in the world.
      ASSERT_EQ(first->DXFName(), "POLYLINE");
      auto* p = static_cast<TMavaDXF2000Polyline*>(first);
      ASSERT_EQ(p->VertexCount(), samples);
      for (std::int32_t k = 0; k < samples; k += 7) {
        const T3DCoordinate expected =
            TransformPoint(lw->Matrix(), lw->PointAt(static_cast<double>(k) / static_cast<double>(samples - 1)));
        EXPECT_NEAR(p->Vertices[static_cast<std::size_t>(k)].X, expected.X, 1e-6);
        EXPECT_NEAR(p->Vertices[static_cast<std::size_t>(k)].Y, expected.Y, 1e-6);
        EXPECT_NEAR(p->Vertices[static_cast<std::size_t>(k)].Z, expected.Z, 1e-6);
      }
    } else {
      ASSERT_EQ(first->DXFName(), "LWPOLYLINE");
      auto* q = static_cast<TMavaDXF2000LWPolyline*>(first);
      EXPECT_EQ(q->Bulges, lw->Bulges);
      EXPECT_EQ(q->Flags, 1);
      EXPECT_EQ(q->SampleCount(), samples);
      EXPECT_TRUE(SamePoint(q->Extrusion, lw->Extrusion));
      // Checked for R13 and R14 alone: from R12 the entity comes back as a POLYLINE, a different
      // kind from the one that was written.
      EXPECT_TRUE(back->WriteToBytes(version) == bytes) << version;
    }
    auto* c = static_cast<TMavaDXF2000Circle*>(back->Entities->Items(1));
    ASSERT_EQ(c->DXFName(), "CIRCLE");
    EXPECT_DOUBLE_EQ(c->Radius, 1.5);
    EXPECT_TRUE(SamePoint(c->Center, {1, 2, 3}));
    auto* a = static_cast<TMavaDXF2000Arc*>(back->Entities->Items(2));
    ASSERT_EQ(a->DXFName(), "ARC");
    EXPECT_DOUBLE_EQ(a->StartAngle, 350.0);
    EXPECT_DOUBLE_EQ(a->EndAngle, 10.0);
    // An arc has three markers, AcDbEntity, AcDbCircle and AcDbArc, so counted from 0 its own is
    // number 2. R12 has none.
    EXPECT_EQ(GroupValue(EntityGroupsOf(bytes, "ARC"), 100, 2), version == VAcad12 ? "<none>" : "AcDbArc");
    // An LWPOLYLINE carries its subclass marker once.
    if (version != VAcad12) {
      const TEntityGroups lw = EntityGroupsOf(bytes, "LWPOLYLINE");
      EXPECT_EQ(std::count(lw.begin(), lw.end(), std::pair<int, std::string>{100, "AcDbPolyline"}), 1) << version;
    }
  }
}

// The distance from P to the polyline through Q.
double DistanceToPolyline(const T3DCoordinate& P, const std::vector<T3DCoordinate>& Q) {
  // The smallest distance over all segments. With fewer than two points in Q there is no segment
  // and 1e300 comes back, so a check against a limit fails instead of passing on nothing.
  double best = 1e300;
  for (std::size_t i = 0; i + 1 < Q.size(); ++i) {
    const T3DCoordinate d{Q[i + 1].X - Q[i].X, Q[i + 1].Y - Q[i].Y, Q[i + 1].Z - Q[i].Z};
    const double l2 = d.X * d.X + d.Y * d.Y + d.Z * d.Z;
    // The foot of the perpendicular as a fraction of the segment, held to its ends. For P = (3, 4,
    // 0) and a segment from (0, 0, 0) to (2, 0, 0) it is 6 / 4 = 1.5, held at 1, and the distance
    // is hypot(1, 4). A segment without length takes 0; callers use that, passing a point twice to
    // measure from point to point.
    double t = l2 > 0 ? ((P.X - Q[i].X) * d.X + (P.Y - Q[i].Y) * d.Y + (P.Z - Q[i].Z) * d.Z) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(P.X - Q[i].X - t * d.X, P.Y - Q[i].Y - t * d.Y, P.Z - Q[i].Z - t * d.Z));
  }
  return best;
}

// Compares our samples with ezdxf's much finer ones for tilted, bulged, clockwise and plain cases.
// ezdxf prints one line per entity in the order of the model space, and the loop depends on our
// reader keeping that order.
TEST(DxfEntities, SamplesLieOnEzdxfsFlattening) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Each entity's exact flattening (arcs as arcs) in world coordinates, one line of numbers each.
  const std::string script =
      "import sys, os, ezdxf\n"
      "doc = ezdxf.new('R2000')\n"
      "msp = doc.modelspace()\n"
      "msp.add_lwpolyline([(0, 0, 0, 0, 1), (2, 0, 0, 0, 0), (2, 1, 0, 0, -0.25)], format='xyseb',\n"
      "    dxfattribs={'extrusion': (0.3, 0.2, 0.9), 'elevation': 0.5, 'closed': True})\n"
      "msp.add_lwpolyline([(0, 0, 0, 0, 0.4), (3, 1, 0, 0, 0), (4, 0)], format='xyseb')\n"
      "msp.add_circle((1, 2, 0.5), 1.5, dxfattribs={'extrusion': (0, -1, 0.2)})\n"
      "msp.add_arc((0, 1, 0), 2, 350, 10, dxfattribs={'extrusion': (0.5, 0.5, -0.7)})\n"
      "msp.add_arc((5, 5, 0), 0.75, 30, 300)\n"
      "doc.saveas(os.path.join(sys.argv[1], 'curves.dxf'))\n"
      "def flat(e):\n"
      "    if e.dxftype() == 'LINE':\n"
      "        return [e.dxf.start, e.dxf.end]\n"
      "    if e.dxftype() == 'LWPOLYLINE':\n"
      "        out = []\n"
      "        for v in e.virtual_entities():\n"
      "            piece = flat(v)\n"
      "            if out and out[-1].distance(piece[-1]) < out[-1].distance(piece[0]):\n"
      "                piece.reverse()  # a clockwise bulge's arc runs backwards\n"
      "            out += piece\n"
      "        return out\n"
      "    return list(e.flattening(1e-7))\n"
      "for e in msp:\n"
      "    pts = flat(e)\n"
      "    print(len(pts), ' '.join('%.12g %.12g %.12g' % (p.x, p.y, p.z) for p in pts))\n";
  std::string out;
  if (!RunEzdxf(script, {dir.path()}, out)) return;
  auto doc = TMavaDXF2000Object::Create();
  ASSERT_TRUE(doc->LoadFromFile(dir.filePath("curves.dxf").toStdString()));
  ASSERT_EQ(doc->Entities->Count(), 5);
  std::istringstream in(out);
  const double size = 10.0;  // the drawing spans about ten units
  for (std::int32_t e = 0; e < 5; ++e) {
    std::size_t n = 0;
    in >> n;
    std::vector<T3DCoordinate> theirs(n);
    for (T3DCoordinate& p : theirs) in >> p.X >> p.Y >> p.Z;
    // Fails when the output was too short or held something that is no number. Without it, points
    // left at their starting values would be compared.
    ASSERT_TRUE(in) << e;
    TMavaDXF2000Entity* entity = doc->Entities->Items(e);
    TMavaTransformationMatrix identity;
    IdentityMatrix(identity);
    // With the identity as the outer matrix, Points holds world coordinates, the entity's own
    // extrusion included, which is what ezdxf printed.
    entity->Build(identity);
    ASSERT_TRUE(entity->Built) << e;
    const auto& ours = entity->Points;
    ASSERT_GE(ours.size(), 5u);
    // Measured from our points to their line and not the other way round: our samples lie on the
    // curve, but the chords between them may stray up to 0.01 from it. This alone would not notice
    // a missing stretch, so the ends are compared as well.
    double worst = 0.0;
    for (const T3DCoordinate& p : ours) worst = std::max(worst, DistanceToPolyline(p, theirs));
    EXPECT_LT(worst, 1e-6 * size) << entity->DXFName() << " " << e;
    // Both start and end at the same places (a closed outline ends where it began).
    EXPECT_LT(DistanceToPolyline(theirs.front(), {ours.front(), ours.front()}), 1e-6 * size) << e;
    EXPECT_LT(DistanceToPolyline(theirs.back(), {ours.back(), ours.back()}), 1e-6 * size) << e;
  }
}

TEST(DxfEntities, TwoDimensionalPolylinesLieInTheirFrame) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // 2D polylines with an extrusion and an elevation (one vertex with a z of
  // its own, which a 2D polyline ignores), closed and open, and a 3D
  // polyline beside them, as R12 and R2000; ezdxf's own path of each in
  // world coordinates (a closed one ends where it began).
  const std::string script =
      "import sys, os, ezdxf\n"
      "from ezdxf import path\n"
      "for version in ('R12', 'R2000'):\n"
      "    doc = ezdxf.new(version)\n"
      "    msp = doc.modelspace()\n"
      "    p = msp.add_polyline2d([(0, 0), (2, 0), (2, 1), (0.5, 1.5)], close=True,\n"
      "        dxfattribs={'elevation': (0, 0, 0.7), 'extrusion': (0.3, -0.4, 0.8)})\n"
      "    p.vertices[2].dxf.location = (2, 1, 5)\n"
      "    msp.add_polyline2d([(1, 1), (3, 2), (4, 0)], dxfattribs={'elevation': (0, 0, -2),\n"
      "        'extrusion': (0, 0, -1)})\n"
      "    msp.add_polyline2d([(0, 0), (1, 2)], dxfattribs={'elevation': (0, 0, 1.5)})\n"
      "    msp.add_polyline3d([(0, 0, 1), (1, 2, 3), (2, 2, 0)])\n"
      "    doc.saveas(os.path.join(sys.argv[1], version + '.dxf'))\n"
      "    for e in msp:\n"
      "        pts = list(path.make_path(e).flattening(0.01))\n"
      "        print(len(pts), ' '.join('%.12g %.12g %.12g' % (q.x, q.y, q.z) for q in pts))\n";
  std::string out;
  if (!RunEzdxf(script, {dir.path()}, out)) return;
  std::istringstream in(out);
  for (const char* version : {"R12", "R2000"}) {
    auto doc = TMavaDXF2000Object::Create();
    // Both files are read from one stream of expected points, four lines for each version, so the
    // loops have to take them in the order in which the script printed them.
    ASSERT_TRUE(doc->LoadFromFile(dir.filePath(QString(version) + ".dxf").toStdString())) << version;
    // Written by us and read back, the same places.
    auto again = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    ASSERT_TRUE(again->LoadFromBytes(doc->WriteToBytes(VAcad14), line)) << version << " " << line;
    // The drawing as read from ezdxf and the one that went through our R14 writer are held against
    // the same numbers. If just the second fails, the fault is in the writing.
    for (TMavaDXF2000Object* drawing : {doc.get(), again.get()}) {
      ASSERT_EQ(drawing->Entities->Count(), 4) << version;
    }
    for (std::int32_t e = 0; e < 4; ++e) {
      std::size_t n = 0;
      in >> n;
      std::vector<T3DCoordinate> theirs(n);
      for (T3DCoordinate& p : theirs) in >> p.X >> p.Y >> p.Z;
      ASSERT_TRUE(in) << version << " " << e;
      for (TMavaDXF2000Object* drawing : {doc.get(), again.get()}) {
        auto* polyline = dynamic_cast<TMavaDXF2000Polyline*>(drawing->Entities->Items(e));
        ASSERT_NE(polyline, nullptr);
        // The first three come from add_polyline2d, the fourth is the 3D one. It has no frame of
        // its own and takes z from its vertices.
        EXPECT_EQ(polyline->Is2D(), e < 3) << version << " " << e;
        TMavaTransformationMatrix identity;
        IdentityMatrix(identity);
        polyline->Build(identity);
        // A copy, because the start may be appended. Points of a closed polyline ends at the last
        // vertex while ezdxf's path returns to the start: four vertices here, five points there.
        std::vector<T3DCoordinate> ours = polyline->Points;
        if (polyline->Closed()) ours.push_back(ours.front());
        // Point for point: straight segments only.
        ASSERT_EQ(ours.size(), theirs.size()) << version << " " << e;
        for (std::size_t k = 0; k < ours.size(); ++k) {
          // Passing a point twice compares point k with point k, so the order and the direction
          // have to agree too, not just the shape.
          EXPECT_LT(DistanceToPolyline(ours[k], {theirs[k], theirs[k]}), 1e-6 * 10.0)
              << version << " entity " << e << " point " << k;
        }
        // The curves taken from it lie there too.
        TDXFCurveList curves;
        TDXFKnuckleOptions options;
        polyline->ConvertToCurves(identity, curves, options);
        ASSERT_EQ(curves.size(), 1u);
        // Points count from 0, so this is the second one. Its place shows that the curve went
        // through the frame as well and not just the points used for drawing.
        const T3DCoordinate second = curves[0]->GetPoint(1);
        EXPECT_LT(DistanceToPolyline(second, {theirs[1], theirs[1]}), 1e-5) << version << " " << e;
      }
    }
  }
}

// As for the straight 2D polylines, now with arcs. Each file is compared in three forms: as read
// from ezdxf, and after being written by us as R12 and as R14.
TEST(DxfEntities, TwoDimensionalPolylineBulgesBecomeArcs) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Bulged 2D polylines (closed in a tilted frame, open with a clockwise
  // bulge) as R12 and R2000, and ezdxf's exact flattening of each: its
  // lines and arcs in world coordinates.
  const std::string script =
      "import sys, os, ezdxf\n"
      "def flat(e):\n"
      "    if e.dxftype() == 'LINE':\n"
      "        return [e.dxf.start, e.dxf.end]\n"
      "    if e.dxftype() == 'POLYLINE':\n"
      "        pieces = [flat(v) for v in e.virtual_entities()]\n"
      "        ends = lambda q: min(q.distance(pieces[1][0]), q.distance(pieces[1][-1]))\n"
      "        if ends(pieces[0][0]) < ends(pieces[0][-1]):\n"
      "            pieces[0].reverse()  # the first segment, too, may be a clockwise arc\n"
      "        out = []\n"
      "        for piece in pieces:\n"
      "            if out and out[-1].distance(piece[-1]) < out[-1].distance(piece[0]):\n"
      "                piece.reverse()  # a clockwise bulge's arc runs backwards\n"
      "            out += piece\n"
      "        return out\n"
      "    return list(e.flattening(1e-7))\n"
      "for version in ('R12', 'R2000'):\n"
      "    doc = ezdxf.new(version)\n"
      "    msp = doc.modelspace()\n"
      "    msp.add_polyline2d([(0, 0, 0, 0, 1), (2, 0, 0, 0, 0), (2, 1, 0, 0, -0.25)], format='xyseb',\n"
      "        close=True, dxfattribs={'elevation': (0, 0, 0.7), 'extrusion': (0.3, -0.4, 0.8)})\n"
      "    msp.add_polyline2d([(1, 1, 0, 0, -0.6), (3, 2, 0, 0, 0), (4, 0, 0, 0, 2), (6, 0, 0, 0, 0)],\n"
      "        format='xyseb', dxfattribs={'elevation': (0, 0, -2), 'extrusion': (0, 0, -1)})\n"
      "    doc.saveas(os.path.join(sys.argv[1], version + '.dxf'))\n"
      "    for e in msp:\n"
      "        pts = flat(e)\n"
      "        print(len(pts), ' '.join('%.12g %.12g %.12g' % (q.x, q.y, q.z) for q in pts))\n";
  std::string out;
  if (!RunEzdxf(script, {dir.path()}, out)) return;
  std::istringstream in(out);
  const double size = 10.0;  // the drawings span about ten units
  // One list per polyline, in the script's order, with a bulge for each vertex. The 2.0 is an arc
  // of 4 atan(2), about 254 degrees, so more than a half circle has to work too. The last 0
  // belongs to a vertex of an open polyline, where no segment starts.
  const std::vector<std::vector<double>> bulges{{1.0, 0.0, -0.25}, {-0.6, 0.0, 2.0, 0.0}};
  for (const char* version : {"R12", "R2000"}) {
    auto doc = TMavaDXF2000Object::Create();
    ASSERT_TRUE(doc->LoadFromFile(dir.filePath(QString(version) + ".dxf").toStdString())) << version;
    // Written by us (with and without handles) and read back: the same arcs.
    std::vector<std::unique_ptr<TMavaDXF2000Object>> drawings;
    for (TDXFVersion written : {VAcad12, VAcad14}) {
      auto again = TMavaDXF2000Object::Create();
      std::int32_t line = 0;
      ASSERT_TRUE(again->LoadFromBytes(doc->WriteToBytes(written), line)) << version << " " << line;
      drawings.push_back(std::move(again));
    }
    // Moved after both writings, which still need doc; from here on it is empty and the drawing is
    // reached through the list.
    drawings.push_back(std::move(doc));
    for (std::int32_t e = 0; e < 2; ++e) {
      std::size_t n = 0;
      in >> n;
      std::vector<T3DCoordinate> theirs(n);
      for (T3DCoordinate& p : theirs) in >> p.X >> p.Y >> p.Z;
      ASSERT_TRUE(in) << version << " " << e;
      for (const auto& drawing : drawings) {
        ASSERT_EQ(drawing->Entities->Count(), 2) << version;
        auto* polyline = dynamic_cast<TMavaDXF2000Polyline*>(drawing->Entities->Items(e));
        ASSERT_NE(polyline, nullptr);
        ASSERT_TRUE(polyline->Is2D());
        // Exact comparison holds because these bulges have few decimals and come back from the
        // text unchanged.
        EXPECT_EQ(polyline->Bulges, bulges[static_cast<std::size_t>(e)]) << version << " " << e;
        TMavaTransformationMatrix identity;
        IdentityMatrix(identity);
        polyline->Build(identity);
        const auto& ours = polyline->Points;
        // The arcs are sampled, not cut short to their chords.
        ASSERT_GT(ours.size(), 2 * polyline->Vertices.size()) << version << " " << e;
        double worst = 0.0;
        for (const T3DCoordinate& p : ours) worst = std::max(worst, DistanceToPolyline(p, theirs));
        EXPECT_LT(worst, 1e-6 * size) << version << " " << e;
        // Both start and end at the same places (a closed outline ends where it began).
        EXPECT_LT(DistanceToPolyline(theirs.front(), {ours.front(), ours.front()}), 1e-6 * size) << e;
        EXPECT_LT(DistanceToPolyline(theirs.back(), {ours.back(), ours.back()}), 1e-6 * size) << e;
        // The curve taken from it follows the arcs as well, with its corners only at the vertices.
        TDXFCurveList curves;
        polyline->ConvertToCurves(identity, curves, TDXFKnuckleOptions{});
        ASSERT_EQ(curves.size(), 1u);
        // The curve takes over each sample as a point of its own, so the two counts are equal.
        // Every fifth point is then held against ezdxf's arcs.
        ASSERT_EQ(curves[0]->GetNumberOfPoints(), static_cast<std::int32_t>(ours.size()));
        for (std::int32_t k = 0; k < curves[0]->GetNumberOfPoints(); k += 5)
          EXPECT_LT(DistanceToPolyline(curves[0]->GetPoint(k), theirs), 1e-6 * size) << version << " " << e;
      }
    }
  }
}

TEST(DxfEntities, SplineKnotsGroupsAndR12Stand_in) {
  const std::string file =
      "  0\nSECTION\n  2\nENTITIES\n  0\nSPLINE\n  8\nS\n 70\n8\n 71\n3\n 72\n999999\n 73\n5\n"
      " 40\n0\n 40\n0\n 40\n0\n 40\n0\n 40\n2\n 40\n4\n 40\n4\n 40\n4\n 40\n4\n"
      " 10\n0\n 20\n0\n 10\n1\n 20\n2\n 10\n3\n 20\n3\n 10\n4\n 20\n0\n 10\n6\n 20\n1\n  0\nENDSEC\n  0\nEOF\n";
  // The hand-made spline has degree 3, five control points and nine knots, 5 + 3 + 1, although its
  // group 72 announces far more. It leaves out z, which reads as 0.
  auto doc = TMavaDXF2000Object::Create();
  std::int32_t line = 0;
  ASSERT_TRUE(doc->LoadFromBytes(file, line)) << line;
  ASSERT_EQ(doc->Entities->Count(), 1);
  auto* s = static_cast<TMavaDXF2000Spline*>(doc->Entities->Items(0));
  ASSERT_EQ(s->DXFName(), "SPLINE");
  // The announced 999999 knots are not taken on trust.
  EXPECT_EQ(s->Knots, (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
  ASSERT_EQ(s->ControlPointCount(), 5);
  // Four equal knots at each end, one more than the degree, make the curve start and end exactly
  // at its first and last control points.
  EXPECT_TRUE(SamePoint(s->PointAt(0), {0, 0, 0}));
  EXPECT_TRUE(SamePoint(s->PointAt(1), {6, 1, 0}));
  EXPECT_EQ(s->SampleCount(), 40);
  const TEntityGroups r14 = EntityGroupsOf(doc->WriteToBytes(VAcad14), "SPLINE");
  EXPECT_EQ(GroupValue(r14, 100, 1), "AcDbSpline");
  // The file gave no tolerances, so these are the values filled in. They are written as plain
  // decimals and with more places than six, which would turn them into 0.
  EXPECT_EQ(GroupValue(r14, 42), "0.0000001");
  EXPECT_EQ(GroupValue(r14, 43), "0.0000001");
  EXPECT_EQ(GroupValue(r14, 44), "0.0000000001");
  // R12 knows no SPLINE: a 3D polyline of its samples, the same bytes on
  // every save.
  const std::string r12 = doc->WriteToBytes(VAcad12);
  EXPECT_TRUE(doc->WriteToBytes(VAcad12) == r12);
  auto back = TMavaDXF2000Object::Create();
  ASSERT_TRUE(back->LoadFromBytes(r12, line));
  ASSERT_EQ(back->Entities->Count(), 1);
  auto* p = static_cast<TMavaDXF2000Polyline*>(back->Entities->Items(0));
  ASSERT_EQ(p->DXFName(), "POLYLINE");
  EXPECT_EQ(p->VertexCount(), 40);
  EXPECT_TRUE(SamePoint(p->Vertices.back(), {6, 1, 0}));
  for (TDXFVersion version : {VAcad13, VAcad14}) {
    // The first writing may add what the hand-made file lacked; from then on
    // the bytes stay.
    auto first = TMavaDXF2000Object::Create();
    ASSERT_TRUE(first->LoadFromBytes(doc->WriteToBytes(version), line));
    const std::string bytes = first->WriteToBytes(version);
    auto again = TMavaDXF2000Object::Create();
    ASSERT_TRUE(again->LoadFromBytes(bytes, line));
    auto* t = static_cast<TMavaDXF2000Spline*>(again->Entities->Items(0));
    // Knots already in the range 0 to 1 must not be scaled again on each reading.
    EXPECT_EQ(t->Knots, s->Knots);
    EXPECT_TRUE(again->WriteToBytes(version) == bytes) << version;
  }
}

// Weights matter for the first spline: without them the same control points give a curve that is
// no circle. The second spline has none and covers the plain case.
TEST(DxfEntities, SplinesFollowEzdxfsFlatteningWithWeights) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A full circle as a rational spline, and a plain open spline.
  const std::string script =
      "import sys, os, ezdxf\n"
      "from ezdxf.math import rational_bspline_from_arc\n"
      "doc = ezdxf.new('R2000')\n"
      "msp = doc.modelspace()\n"
      "s = msp.add_spline()\n"
      "s.apply_construction_tool(rational_bspline_from_arc(center=(1, 2, 0), radius=3, start_angle=0,\n"
      "    end_angle=360))\n"
      "msp.add_open_spline([(0, 0, 0), (1, 2, 0), (3, 3, 1), (4, 0, 2), (6, 1, 0)], degree=3)\n"
      "doc.saveas(os.path.join(sys.argv[1], 'splines.dxf'))\n"
      "for e in msp:\n"
      "    pts = list(e.flattening(1e-7))\n"
      "    print(len(pts), ' '.join('%.12g %.12g %.12g' % (p.x, p.y, p.z) for p in pts))\n";
  std::string out;
  if (!RunEzdxf(script, {dir.path()}, out)) return;
  auto doc = TMavaDXF2000Object::Create();
  ASSERT_TRUE(doc->LoadFromFile(dir.filePath("splines.dxf").toStdString()));
  ASSERT_EQ(doc->Entities->Count(), 2);
  std::istringstream in(out);
  const double size = 6.0;
  for (std::int32_t e = 0; e < 2; ++e) {
    std::size_t n = 0;
    in >> n;
    std::vector<T3DCoordinate> theirs(n);
    for (T3DCoordinate& p : theirs) in >> p.X >> p.Y >> p.Z;
    ASSERT_TRUE(in) << e;
    auto* spline = static_cast<TMavaDXF2000Spline*>(doc->Entities->Items(e));
    ASSERT_EQ(spline->DXFName(), "SPLINE");
    double worst = 0.0;
    // 201 even parameters over the whole range, both ends included. PointAt is asked directly, so
    // the result does not depend on how finely the entity samples itself.
    for (std::int32_t k = 0; k <= 200; ++k)
      worst = std::max(worst, DistanceToPolyline(spline->PointAt(k / 200.0), theirs));
    EXPECT_LT(worst, 1e-6 * size) << e;
    EXPECT_LT(DistanceToPolyline(theirs.back(), {spline->PointAt(1), spline->PointAt(1)}), 1e-6 * size) << e;
  }
  // The rational one is a true circle: every point at radius 3.
  auto* circle = static_cast<TMavaDXF2000Spline*>(doc->Entities->Items(0));
  // A full circle is made of four quarter arcs of degree 2, which takes 2 * 4 + 1 = 9 control
  // points and as many weights.
  ASSERT_EQ(circle->Weights.size(), 9u);
  for (std::int32_t k = 0; k < 50; ++k) {
    const T3DCoordinate p = circle->PointAt(k / 50.0);
    EXPECT_NEAR(std::hypot(p.X - 1, p.Y - 2), 3.0, 1e-9) << k;
  }
}

// Follows one insert from the name of its block through the matrix to the world, comparing each
// entity of the block with ezdxf's exploded one. The uneven scale turns the circle into an
// ellipse, so points are compared and not kinds.
TEST(DxfEntities, InsertsPlaceTheirBlockAsEzdxfDoes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A block with a base point, inserted with non-uniform scale, rotation and
  // a tilted extrusion; ezdxf's exploded entities, flattened, one per line.
  const std::string script =
      "import sys, os, ezdxf\n"
      "doc = ezdxf.new('R2000')\n"
      "b = doc.blocks.new('PART', base_point=(1, 1, 0))\n"
      "b.add_line((0, 0, 0), (3, 1, 0.5))\n"
      "b.add_circle((2, 0, 0), 1.5)\n"
      "b.add_lwpolyline([(0, 0), (2, 0), (2, 2)])\n"
      "msp = doc.modelspace()\n"
      "msp.add_blockref('PART', (5, 5, 1), dxfattribs={'xscale': 2, 'yscale': 0.5, 'zscale': 1.5,\n"
      "    'rotation': 30, 'extrusion': (0.2, 0.3, 0.9)})\n"
      "msp.add_blockref('NONE', (0, 0, 0))\n"
      "doc.saveas(os.path.join(sys.argv[1], 'insert.dxf'))\n"
      "def flat(e):\n"
      "    if e.dxftype() == 'LINE':\n"
      "        return [e.dxf.start, e.dxf.end]\n"
      "    if e.dxftype() in ('LWPOLYLINE', 'POLYLINE'):\n"
      "        return [p for v in e.virtual_entities() for p in flat(v)]\n"
      "    return list(e.flattening(1e-7))\n"
      "for e in msp.query('INSERT')[0].virtual_entities():\n"
      "    pts = flat(e)\n"
      "    print(len(pts), ' '.join('%.12g %.12g %.12g' % (p.x, p.y, p.z) for p in pts))\n";
  std::string out;
  if (!RunEzdxf(script, {dir.path()}, out)) return;
  auto doc = TMavaDXF2000Object::Create();
  ASSERT_TRUE(doc->LoadFromFile(dir.filePath("insert.dxf").toStdString()));
  ASSERT_EQ(doc->Entities->Count(), 2);
  auto* insert = static_cast<TMavaDXF2000Insert*>(doc->Entities->Items(0));
  ASSERT_EQ(insert->DXFName(), "INSERT");
  TMavaDXF2000Block* block = insert->GetBlock();
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->Entities.size(), 3u);
  // Takes the coordinates of the block to the world: the base point (1, 1, 0) goes to the
  // insertion point, with scale, rotation and extrusion applied around it. The entities themselves
  // are built with the identity, so the matrix is applied once.
  const TMavaTransformationMatrix m = insert->InsertMatrix();
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  std::istringstream in(out);
  const double size = 10.0;
  for (std::size_t e = 0; e < 3; ++e) {
    std::size_t n = 0;
    in >> n;
    std::vector<T3DCoordinate> theirs(n);
    for (T3DCoordinate& p : theirs) in >> p.X >> p.Y >> p.Z;
    ASSERT_TRUE(in) << e;
    TMavaDXF2000Entity* entity = block->Entities[e].get();
    entity->Build(identity);
    ASSERT_TRUE(entity->Built) << e;
    double worst = 0.0;
    for (const T3DCoordinate& p : entity->Points) worst = std::max(worst, DistanceToPolyline(TransformPoint(m, p), theirs));
    EXPECT_LT(worst, 1e-6 * size) << entity->DXFName();
    // Either end of ezdxf's points will do here, because an exploded entity may run the other way
    // round.
    const T3DCoordinate start = TransformPoint(m, entity->Points.front());
    EXPECT_LT(std::min(DistanceToPolyline(theirs.front(), {start, start}), DistanceToPolyline(theirs.back(), {start, start})),
              1e-6 * size)
        << entity->DXFName();
  }
  // The insert of a block that does not exist adds nothing.
  auto* none = static_cast<TMavaDXF2000Insert*>(doc->Entities->Items(1));
  // The insert itself stays in the document, as the count of two shows; it just has no block to
  // draw.
  EXPECT_EQ(none->GetBlock(), nullptr);
  // The box starts inside out, so anything added to it would pull lo.X below 1e30. The same box
  // then goes to the first insert, which has to turn it the right way round.
  T3DCoordinate lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
  none->Extents(lo, hi, identity);
  EXPECT_EQ(lo.X, 1e30);
  insert->Extents(lo, hi, identity);
  EXPECT_LT(lo.X, hi.X);
  TDXFCurveList curves;
  insert->ConvertToCurves(identity, curves, {});
  // One curve for each entity of the block: the line, the circle and the LWPOLYLINE.
  EXPECT_EQ(curves.size(), 3u);
  // Written and read again, the insert keeps its placement.
  std::int32_t line = 0;
  auto back = TMavaDXF2000Object::Create();
  ASSERT_TRUE(back->LoadFromBytes(doc->WriteToBytes(VAcad14), line)) << line;
  auto* again = static_cast<TMavaDXF2000Insert*>(back->Entities->Items(0));
  ASSERT_EQ(again->DXFName(), "INSERT");
  EXPECT_EQ(again->BlockName, "PART");
  EXPECT_TRUE(SamePoint(again->ScaleFactors, {2, 0.5, 1.5}));
  EXPECT_DOUBLE_EQ(again->Rotation, 30.0);
  EXPECT_TRUE(SamePoint(again->Extrusion, {0.2, 0.3, 0.9}));
}

TEST(DxfEntities, ABlockThatInsertsItselfEnds) {
  const std::string file =
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nLOOP\n 10\n0\n 20\n0\n 30\n0\n  0\nLINE\n  8\nB\n"
      " 11\n1\n  0\nINSERT\n  8\nB\n  2\nLOOP\n 41\n0.5\n  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
      "  0\nINSERT\n  8\nI\n  2\nloop\n  0\nENDSEC\n  0\nEOF\n";
  // The block LOOP holds a line and an insert of LOOP at half size, and the drawing inserts it as
  // "loop". Finding the line at all thus also shows that block names match without regard to case.
  auto doc = TMavaDXF2000Object::Create();
  std::int32_t line = 0;
  ASSERT_TRUE(doc->LoadFromBytes(file, line)) << line;
  TDXFCurveList curves;
  doc->ExtractCurves(curves);
  // The block is drawn once; the insert of itself inside it adds nothing.
  EXPECT_EQ(curves.size(), 1u);
}

TEST(DxfEntities, AddSplinePassesThroughItsPointsOnACopy) {
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("Curves", 0x0000FF, "solid", 0.25f);
  // The second point lies 0.000001 from the first. Fitting by chord length would give the two
  // almost the same parameter, so it is dropped and five points become four.
  const std::vector<T3DCoordinate> points = {{0, 1, 0}, {0, 1, 0.000001}, {1, 2, 0.5}, {3, 2.5, 1}, {4, 1, 2}};
  const std::vector<T3DCoordinate> before = points;
  TMavaDXF2000Spline* spline = layer->AddSpline(points, true);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(points.size(), before.size());
  EXPECT_TRUE(SamePoint(points[2], before[2]));  // the caller's points stay
  ASSERT_EQ(spline->FitPointCount(), 4);        // the near duplicate left out
  // Index 1 is the caller's point 2, moved up by the dropped one, with its y negated by the
  // mirroring.
  EXPECT_TRUE(SamePoint(spline->FitPoints[1], {1, -2, 0.5}));
  std::vector<T3DCoordinate> curve;
  // The curve is about 6 units long, so 4000 steps are some 0.0015 each and the chords stay well
  // within the 1e-5 allowed below. Each fit point then has to lie on the curve itself.
  for (std::int32_t k = 0; k <= 4000; ++k) curve.push_back(spline->PointAt(k / 4000.0));
  for (const T3DCoordinate& f : spline->FitPoints) EXPECT_LT(DistanceToPolyline(f, curve), 1e-5);
  // Two points this close count as one, and one point makes no spline, so nothing is added.
  EXPECT_EQ(layer->AddSpline(std::vector<T3DCoordinate>{{1, 1, 1}, {1, 1, 1.000001}}, false), nullptr);
  // A curve with a knuckle: a spline up to it, a line after it.
  auto source = TMavaSpline::Create();
  source->SetCapacity(5);
  for (const T3DCoordinate& p : std::vector<T3DCoordinate>{{0, 0, 0}, {1, 0.5, 0}, {2, 0, 0}, {3, 3, 0}})
    source->AddWithKnuckle(p, p.X == 2);
  // The entities from AddCurve are found from this index on. The curve is cut at the knuckle (2,
  // 0, 0), which ends the first piece and starts the second: three points become a SPLINE, and the
  // two that are left a LINE.
  const std::int32_t count = doc->Entities->Count();
  layer->AddCurve(*source, false);
  ASSERT_EQ(doc->Entities->Count(), count + 2);
  EXPECT_EQ(doc->Entities->Items(count)->DXFName(), "SPLINE");
  EXPECT_EQ(doc->Entities->Items(count + 1)->DXFName(), "LINE");
}

TEST(DxfEntities, EzdxfAuditsTheCurvedKinds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto doc = DrawingWithCurvedKinds();
  // A fourth entity for this test alone, so that the file holds a SPLINE too.
  doc->FindLayer("Curves")->AddSpline(std::vector<T3DCoordinate>{{0, 0, 0}, {1, 2, 0.5}, {3, 2.5, 1}, {4, 1, 2}}, false);
  QStringList args;
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    const QString name = dir.filePath(QString("c%1.dxf").arg(static_cast<int>(version)));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = doc->WriteToBytes(version);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Closed before ezdxf opens it, so that everything written has reached the file.
    file.close();
    args << name;
  }
  const std::string script =
      "import sys, ezdxf\n"
      "for name in sys.argv[1:]:\n"
      "    doc = ezdxf.readfile(name)\n"
      "    auditor = doc.audit()\n"
      "    print(len(auditor.errors), '|'.join(sorted(e.dxftype() for e in doc.modelspace())))\n";
  std::string out;
  if (!RunEzdxf(script, args, out)) return;
  // One line per version, kinds sorted by name. In R12 both the LWPOLYLINE and the SPLINE appear
  // as POLYLINE, which is why it is there twice; R13 and R14 keep the real kinds.
  EXPECT_EQ(out, "0 ARC|CIRCLE|POLYLINE|POLYLINE\n0 ARC|CIRCLE|LWPOLYLINE|SPLINE\n0 ARC|CIRCLE|LWPOLYLINE|SPLINE\n");
}

}  // namespace

// A spline through thousands of points (a long waterline of a fine hull,
// solved within its band rather than through a dense inverse): ezdxf
// evaluates the written control points and knots at the points'
// chord-length parameters and lands on each point.
TEST(DxfEntities, ALongSplinePassesThroughEveryPointInEzdxf) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("Waterline", 0x0000FF, "solid", 0.25f);
  std::vector<T3DCoordinate> points;
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    // The points are about 0.04 apart in x, and the shift of at most 0.01 either way keeps the
    // gaps above 0.02. None is therefore close enough to be dropped as a duplicate, and the count
    // of fit points has to be exactly n.
    const double x = 120.0 * i / (n - 1);
    // Uneven spacing, as a section's points are.
    points.push_back({x + 0.01 * std::sin(7.0 * i), 5 + 2 * std::sin(x / 9), 0.2 * std::cos(x / 5)});
  }
  TMavaDXF2000Spline* spline = layer->AddSpline(points, false);
  ASSERT_NE(spline, nullptr);
  ASSERT_EQ(spline->FitPointCount(), n);
  const std::string name = dir.filePath("long.dxf").toStdString();
  ASSERT_TRUE(doc->SaveToFile(name));
  // The script adds up the distances between fit points and divides by the total, which gives each
  // point's parameter between 0 and 1. The min keeps rounding in the sum from pushing the last one
  // past the end of the knots.
  const std::string script =
      "import sys, ezdxf\n"
      "from ezdxf.math import Vec3\n"
      "spline = ezdxf.readfile(sys.argv[1]).modelspace().query('SPLINE')[0]\n"
      "fit = [Vec3(p) for p in spline.fit_points]\n"
      "curve = spline.construction_tool()\n"
      "steps = [0.0] + [(fit[i] - fit[i - 1]).magnitude for i in range(1, len(fit))]\n"
      "total, s, worst = sum(steps), 0.0, 0.0\n"
      "for p, step in zip(fit, steps):\n"
      "    s += step\n"
      "    worst = max(worst, (curve.point(min(s / total, 1.0)) - p).magnitude)\n"
      "print(len(fit), curve.degree, worst)\n";
  std::string out;
  if (!RunEzdxf(script, {QString::fromStdString(name)}, out)) return;
  std::istringstream in(out);
  int fit = 0, degree = 0;
  // Starts far above the limit, so missing output fails the last check. On that limit: rounding to
  // six decimals moves a point by at most 5e-7 per axis, about 8.7e-7 in space, and twice that is
  // 1.74e-6.
  double worst = 1;
  in >> fit >> degree >> worst;
  EXPECT_EQ(fit, n);
  EXPECT_EQ(degree, 3);
  // The file holds points with 6 decimals: the control points' rounding and
  // the fit points' own stay below 2e-6 together.
  EXPECT_LT(worst, 2e-6) << out;
}
