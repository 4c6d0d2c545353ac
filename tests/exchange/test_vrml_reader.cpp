// The VRML 1.0 reader: headers, point and index lists, Separators scoping
// the coordinates, whole-word field names, messy layout, damaged files, and
// files written by admesh and by hand after the VRML 1.0 standard's
// examples.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/VRMLUnit.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingViewports.h"

namespace {

// Each inner list is one face's point indices without the -1 that ends it, so a test can compare
// all faces at once.
std::vector<std::vector<std::int32_t>> VrmlFaces(const TVRMLIndexedFaceSet& F) { return F.Faces; }

// The points of the face set's coordinates, flattened.
std::vector<double> VrmlPoints(const TVRMLIndexedFaceSet& F) {
  // A face set without coordinates gives an empty list, the same as one with no points, so tests
  // that care check which sets they got first.
  std::vector<double> v;
  if (!F.Coordinates) return v;
  for (const T3DCoordinate& P : F.Coordinates->Points->Points) v.insert(v.end(), {P.X, P.Y, P.Z});
  return v;
}

// The newline matters: text after the version on the first line is accepted as part of the header,
// so a node joined without it would not start on a line of its own.
constexpr const char* VrmlHeader = "#VRML V1.0 ascii\n";

}  // namespace

// The header is matched without regard to case and may carry trailing text. A 2.0 header is
// refused but still recorded as Version 1, while Version 0 covers both 1.0 and unrecognised text,
// so Version alone does not tell success. The last row shows that a good header with no node after
// it is refused too.
TEST(VrmlReader, FirstLineDecidesWhetherTheFileIsRead) {
  const struct {
    const char* Text;
    bool Read;
    std::uint8_t Version;
  } cases[] = {
      {"#vrml v1.0 ascii\nCoordinate3 { point [ 0 0 0 ] }", true, 0},
      {"#VRML V1.0 ascii   made by hand\nCoordinate3 { point [ 0 0 0 ] }", true, 0},
      {"#VRML V2.0 utf8\nShape { }", false, 1},
      {"#vrml v2.0 UTF8\nShape { }", false, 1},
      {"solid cube\nfacet normal 0 0 1", false, 0},
      {"", false, 0},
      {"#VRML V1.0 ascii\n   # only a comment\n", false, 0},
  };
  for (const auto& c : cases) {
    // A new recorder and list for each row keep one row's messages and nodes out of the next row's
    // counts.
    TDialogRecorder Dialogs;
    TVRMLList L;
    EXPECT_EQ(L.LoadFromText(c.Text), c.Read) << c.Text;
    EXPECT_EQ(L.Version, c.Version) << c.Text;
    if (!c.Read) {
      EXPECT_EQ(L.NodeCount(), 0);
      // This has to be an ASSERT, because the next line indexes the first message.
      ASSERT_EQ(Dialogs.Count(), 1u) << c.Text;
      EXPECT_EQ(Dialogs.Messages()[0].Text, "Invalid VRML 1.0 file!");
    } else {
      EXPECT_EQ(Dialogs.Count(), 0u) << c.Text;
    }
  }
}

TEST(VrmlReader, PointAndIndexListsFollowTheirRules) {
  TDialogRecorder Dialogs;
  TVRMLList L;
  ASSERT_TRUE(L.LoadFromText(std::string(VrmlHeader) +
                             "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1, 1 1 1, 2 2 2, 3 3 3, 4 4 4 ] }\n"
                             "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 3, 4, -1, 5, 6, 7 ] }\n"));
  const auto sets = L.GetFaceSets();
  ASSERT_EQ(sets.size(), 1u);
  // Coordinates can be used without a null test here because GetFaceSets leaves out face sets that
  // have none.
  EXPECT_EQ(sets[0]->Coordinates->PointCount(), 8);
  // The two-index face is dropped; the last face needs no closing -1.
  EXPECT_EQ(VrmlFaces(*sets[0]), (std::vector<std::vector<std::int32_t>>{{0, 1, 2}, {5, 6, 7}}));
  EXPECT_EQ(Dialogs.Count(), 0u);

  // Five numbers cannot be points; a triple with a word is left out, the
  // rest read; an index beyond 32 bits is no index. One message for all.
  TVRMLList M;
  // The recorder is shared with the first load, which left it at zero, so the single message
  // counted at the end belongs to this load.
  ASSERT_TRUE(M.LoadFromText(std::string(VrmlHeader) +
                             "Separator { Coordinate3 { point [ 1 2 3 4 5 ] } }\n"
                             "Coordinate3 { point [ 1 2 3, 4 x 6, 7 8 9 ] }\n"
                             "IndexedFaceSet { coordIndex [ 0 1 99999999999 2 -1 ] }\n"));
  ASSERT_EQ(M.NodeCount(), 3);
  // The static_cast is unchecked and relies on the first node in the text above being the
  // Separator; keep the two in step. The dynamic_cast gives null for any other kind of child,
  // which the next line catches.
  auto* first = dynamic_cast<TVRMLCoordinate3*>(static_cast<TVRMLSeparator*>(M.Node(0))->Child(0));
  ASSERT_NE(first, nullptr);
  // Five is not a multiple of three, so the whole list is refused; the complete triple 1 2 3 is
  // not kept either.
  EXPECT_EQ(first->PointCount(), 0);
  const auto setsM = M.GetFaceSets();
  ASSERT_EQ(setsM.size(), 1u);
  // Dropping a triple moves the later points up: 7 8 9 becomes point 1, not point 2.
  EXPECT_EQ(VrmlPoints(*setsM[0]), (std::vector<double>{1, 2, 3, 7, 8, 9}));
  // The oversized index is skipped and the 2 after it joins the same face. Only two points were
  // kept, yet index 2 stays: reading does not check indices against the point count.
  EXPECT_EQ(VrmlFaces(*setsM[0]), (std::vector<std::vector<std::int32_t>>{{0, 1, 2}}));
  // The count adds up over all lists of the load, here 4, while the user sees one warning.
  EXPECT_EQ(M.SkippedValues, 2 + 1 + 1);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Kind, mtWarning);
}

// VRML 1.0 Separators save and restore the traversal state: a face set
// uses the coordinates of its own Separator or of the ones around it,
// never those of a Separator that has ended.
TEST(VrmlReader, SeparatorsScopeTheCoordinates) {
  TDialogRecorder Dialogs;
  TVRMLList L;
  ASSERT_TRUE(L.LoadFromText(std::string(VrmlHeader) + R"(
Separator {
  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }          # A
  Separator {
    Coordinate3 { point [ 5 5 5, 6 5 5, 6 6 5, 5 6 5 ] }  # B
    IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }      # on B
  }
  IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }           # on A again
}
IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }             # none: A's Separator has ended
Separator { Coordinate3 { point [ 9 9 9, 8 8 8, 7 7 7 ] } }
IndexedFaceSet { coordIndex [ 2, 1, 0, -1 ] }             # none either
)"));
  // FaceSets holds every face set read, including the two without coordinates; GetFaceSets returns
  // only the two that have them.
  EXPECT_EQ(L.FaceSets.size(), 4u);
  const auto sets = L.GetFaceSets();
  ASSERT_EQ(sets.size(), 2u);
  // Sets come in the order of the text, so the nested one on B precedes the outer one on A.
  EXPECT_EQ(VrmlPoints(*sets[0]), (std::vector<double>{5, 5, 5, 6, 5, 5, 6, 6, 5, 5, 6, 5}));
  EXPECT_EQ(VrmlPoints(*sets[1]), (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(L.MeshFaceSets().size(), 2u);
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST(VrmlReader, NamesAreWholeWordsAndOtherNodesAreReadOver) {
  TDialogRecorder Dialogs;
  TVRMLList L;
  // Several traps sit in this text. The brace and hash inside the quoted string must not close the
  // Separator or start a comment. TextureCoordinate2 also has a point field, which must not
  // replace the real points, and textureCoordIndex comes before coordIndex with the same indices
  // reversed.
  ASSERT_TRUE(L.LoadFromText(std::string(VrmlHeader) + R"(
DEF Hull Separator {
  Transform { translation 10 0 0  scaleFactor 2 2 2 }
  Info { string "a } brace and a # hash { inside" }
  DEF pts Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }
  TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }
  IndexedFaceSet {
    textureCoordIndex [ 3, 2, 1, 0, -1 ]
    materialIndex [ 0 ]
    coordIndex [ 0, 1, 2, 3, -1 ]
  }
  MySeparatorLike { Coordinate3 { point [ 7 7 7 ] } }
}
)"));
  const auto sets = L.GetFaceSets();
  ASSERT_EQ(sets.size(), 1u);
  // Coordinates as written: the Transform is read over.
  EXPECT_EQ(VrmlPoints(*sets[0]), (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
  // The order 0 to 3 proves the face came from coordIndex; textureCoordIndex would give 3, 2, 1,
  // 0. The quad stays one face and is not split into triangles.
  EXPECT_EQ(VrmlFaces(*sets[0]), (std::vector<std::vector<std::int32_t>>{{0, 1, 2, 3}}));
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST(VrmlReader, LayoutDoesNotMatter) {
  // With no spaces around them, braces and brackets must end a word by themselves, as in
  // "point[0".
  const std::string oneLine = std::string(VrmlHeader) +
                              "Separator{Coordinate3{point[0 0 0,1 0 0,0 1 0]}IndexedFaceSet{coordIndex[0,1,2,-1]}}";
  // The same numbers, with line breaks even between a field name and its bracket, and a comment in
  // the middle of the point list.
  const std::string spread = std::string(VrmlHeader) +
                             "Separator\n{\n Coordinate3\n {\n  point\n  [\n 0 0 0, # first\n 1 0 0,\n 0 1 0\n ]\n"
                             " }\n IndexedFaceSet { coordIndex\n[ 0,\n1, 2,\n -1 ] }\n}\n";
  TDialogRecorder Dialogs;
  TVRMLList A, B;
  ASSERT_TRUE(A.LoadFromText(oneLine));
  ASSERT_TRUE(B.LoadFromText(spread));
  ASSERT_EQ(A.GetFaceSets().size(), 1u);
  ASSERT_EQ(B.GetFaceSets().size(), 1u);
  EXPECT_EQ(VrmlPoints(*A.GetFaceSets()[0]), VrmlPoints(*B.GetFaceSets()[0]));
  EXPECT_EQ(VrmlFaces(*A.GetFaceSets()[0]), VrmlFaces(*B.GetFaceSets()[0]));
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST(VrmlReader, DamagedFilesEndCleanly) {
  {
    // An unclosed node: what was read before it stays, one message.
    TDialogRecorder Dialogs;
    TVRMLList L;
    // The index list is closed and only the node's brace is missing. The load still succeeds, and
    // the unfinished face set counts as the second node.
    ASSERT_TRUE(L.LoadFromText(std::string(VrmlHeader) +
                               "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\nIndexedFaceSet { coordIndex [ 0 1 2 -1 ]"));
    EXPECT_EQ(L.NodeCount(), 2);
    EXPECT_TRUE(L.UnexpectedEnd);
    ASSERT_EQ(Dialogs.Count(), 1u);
    EXPECT_EQ(Dialogs.Messages()[0].Text, "Unexpected end of file!");
  }
  {
    // Nesting far deeper than any call stack holds.
    TDialogRecorder Dialogs;
    std::string deep = VrmlHeader;
    // Reading must not recurse once per level, and neither may the destruction of the list at the
    // end of this block.
    for (int i = 0; i < 200000; ++i) deep += "Separator {";
    TVRMLList L;
    ASSERT_TRUE(L.LoadFromText(deep));
    EXPECT_TRUE(L.UnexpectedEnd);
    // NodeCount counts top-level nodes only; the other 199999 Separators lie inside the first.
    EXPECT_EQ(L.NodeCount(), 1);
  }
  {
    // Stray closing delimiters and binary noise are read over.
    TDialogRecorder Dialogs;
    std::string noise = std::string(VrmlHeader) + "} ] ";
    // A fixed sequence, so a failure can be repeated. It starts 0, 138, 25 and runs through all
    // byte values from 0 to 250, zero bytes included.
    for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 7919) % 251));
    TVRMLList L;
    // The result is ignored on purpose: what matters is that the call returns and does not flood
    // the user with messages.
    L.LoadFromText(noise);
    EXPECT_LE(Dialogs.Count(), 2u);
  }
}

// admesh writes VRML 1.0 (a ShapeHints, a Material, one Coordinate3 and one
// IndexedFaceSet inside nested, named Separators); its facet count is what
// the reader must find.
TEST(VrmlReader, ReadsWhatAdmeshWrites) {
  ORLAVO_REQUIRE_TOOL(admesh, "admesh", "admesh");
  QTemporaryDir Dir;
  const std::string stl = Dir.filePath("octahedron.stl").toStdString();
  const std::string wrl = Dir.filePath("octahedron.wrl").toStdString();
  {
    // Six points on the axes and eight triangles, one per octant, wound counterclockwise seen from
    // outside. The enclosing block closes the file, and so flushes it, before admesh opens it.
    const float V[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const int T[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    // Binary STL is an 80-byte header, a 4-byte count and 50 bytes per facet, here 84 + 8 * 50 =
    // 484 bytes. Numbers are written as they lie in memory, which fits the format on little-endian
    // machines.
    std::ofstream out(stl, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    const std::uint32_t n = 8;
    out.write(reinterpret_cast<const char*>(&n), 4);
    for (const auto& t : T) {
      const float normal[3] = {0, 0, 0};
      out.write(reinterpret_cast<const char*>(normal), 12);
      for (int k : t) out.write(reinterpret_cast<const char*>(V[k]), 12);
      // The length is given explicitly because a string of zero bytes would otherwise count as
      // empty.
      out.write("\0\0", 2);
    }
  }
  const TToolRun run = RunOutsideTool(admesh, {QString::fromStdString("--write-vrml=" + wrl), QString::fromStdString(stl)});
  ASSERT_TRUE(run.Ok()) << run.Report();
  TDialogRecorder Dialogs;
  TVRMLList L;
  ASSERT_TRUE(L.LoadFromFile(wrl));
  const auto sets = L.GetFaceSets();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]->FaceCount(), 8);
  // STL repeats every corner, 24 in all; six points show that the shared corners were merged on
  // the way.
  EXPECT_EQ(sets[0]->Coordinates->PointCount(), 6);
  for (const auto& F : sets[0]->Faces) {
    ASSERT_EQ(F.size(), 3u);
    for (std::int32_t i : F) EXPECT_TRUE(i >= 0 && i < 6);
  }
  EXPECT_EQ(Dialogs.Count(), 0u);
}

// After the VRML 1.0 standard's own examples: a DEF'd, nested scene with
// materials, transforms, normals and a face set per part.
TEST(VrmlReader, ReadsTheSpecificationsKindOfScene) {
  TDialogRecorder Dialogs;
  TVRMLList L;
  // The header follows the opening parenthesis directly so that it is the first line of the text.
  ASSERT_TRUE(L.LoadFromText(R"(#VRML V1.0 ascii
Separator {
    DEF SceneInfo Info { string "Two boxes, the second inside its own Separator" }
    PerspectiveCamera { position 0 0 10 }
    Separator {
        Material { diffuseColor 1 0 0 }
        Coordinate3 {
            point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0,
                    0 0 1, 1 0 1, 1 1 1, 0 1 1 ]
        }
        Normal { vector [ 0 0 -1, 0 0 1 ] }
        NormalBinding { value PER_FACE }
        IndexedFaceSet {
            coordIndex [ 0, 3, 2, 1, -1,  4, 5, 6, 7, -1,
                         0, 1, 5, 4, -1,  1, 2, 6, 5, -1,
                         2, 3, 7, 6, -1,  3, 0, 4, 7, -1 ]
            normalIndex [ 0, 1, 0, 1, 0, 1 ]
        }
    }
    Transform { translation 3 0 0 }
    Separator {
        Coordinate3 { point [ 0 0 0, 2 0 0, 0 2 0 ] }
        IndexedFaceSet { coordIndex 0 }    # a single value: no face
        IndexedFaceSet { coordIndex [ 0, 1, 2 ] }
    }
}
)"));
  const auto sets = L.GetFaceSets();
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0]->FaceCount(), 6);
  EXPECT_EQ(sets[0]->Coordinates->PointCount(), 8);
  // A face set with coordinates but no faces is still listed, which is why three sets are
  // expected.
  EXPECT_EQ(sets[1]->FaceCount(), 0);
  EXPECT_EQ(VrmlFaces(*sets[2]), (std::vector<std::vector<std::int32_t>>{{0, 1, 2}}));
  // Both sets refer to the same coordinate node, not to two nodes with equal points.
  EXPECT_EQ(sets[1]->Coordinates, sets[2]->Coordinates);
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST(VrmlReader, FaceSetsDrawAsOpenPolylines) {
  TDialogRecorder Dialogs;
  TVRMLList L;
  // The second face names point 7 of a three-point list. The face set in the Separator would
  // inherit the outer points, but drawing the Separator itself must not draw it.
  ASSERT_TRUE(L.LoadFromText(std::string(VrmlHeader) +
                             "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n"
                             "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 7, 2, 1 ] }\n"
                             "Separator { IndexedFaceSet { coordIndex [ 0, 1, 2 ] } }\n"));
  TRecordingViewport V;
  // The top-level nodes: the points and the separator draw nothing.
  for (const auto& N : L.Nodes) N->Draw(V);
  const auto lines = V.CallsOf("Polyline");
  // One line for each face of the top-level face set.
  ASSERT_EQ(lines.size(), 2u);
  auto Pixels = [](const std::vector<TMavaIntPoint>& P) {
    std::vector<std::pair<int, int>> v;
    for (const TMavaIntPoint& p : P) v.emplace_back(p.X, p.Y);
    return v;
  };
  // The expected pixels come from the viewport's own projection, so the test does not depend on
  // its scale or origin.
  const TMavaIntPoint a = V.Project({0, 0, 0}), b = V.Project({1, 0, 0}), c = V.Project({1, 1, 0});
  // Three pixels for the triangle; a closed outline would return to a as a fourth.
  EXPECT_EQ(Pixels(lines[0].Pixels), Pixels({a, b, c}));
  // Index 7 is left out; no closing segment.
  EXPECT_EQ(Pixels(lines[1].Pixels), Pixels({a, c, b}));
}
