// DXF files that other writers or hostile hands give us: inserts that
// multiply, a polyline that never ends, handles that a read polyline would
// give twice, a polyline without vertices, and line types without an element
// count.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>

#include "DxfTestSupport.h"
#include "exchange/MavaDXFGraphics.h"
#include "geometry/MavaSpline.h"
#include "support/RecordingViewports.h"

namespace {

using TSeconds = std::chrono::duration<double>;

// A file of Levels blocks where each inserts the next one Fan times and the
// last holds a 3D polyline of 1,000 vertices; ENTITIES inserts the first.
// Fan^(Levels-1) polylines in full.
std::string FanOutFile(int Levels, int Fan) {
  std::string text = "  0\nSECTION\n  2\nBLOCKS\n";
  for (int level = 0; level < Levels; ++level) {
    text += "  0\nBLOCK\n  8\n0\n  2\nB" + std::to_string(level) + "\n 10\n0\n 20\n0\n 30\n0\n";
    if (level + 1 == Levels) {
      text += "  0\nPOLYLINE\n  8\nL\n 66\n1\n 70\n8\n";
      for (int v = 0; v < 1000; ++v) text += "  0\nVERTEX\n  8\nL\n 10\n" + std::to_string(v) + "\n";
      text += "  0\nSEQEND\n";
    } else {
      for (int k = 0; k < Fan; ++k)
        text += "  0\nINSERT\n  8\nL\n  2\nB" + std::to_string(level + 1) + "\n 10\n" + std::to_string(k) + "\n";
    }
    text += "  0\nENDBLK\n";
  }
  text += "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\nL\n  2\nB0\n  0\nENDSEC\n  0\nEOF\n";
  return text;
}

// The group 5 values (and DIMSTYLE's 105) of every object of a written file.
std::multiset<std::string> HostileFileHandles(const std::string& Text) {
  std::multiset<std::string> handles;
  std::string object;
  for (const auto& [code, value] : DxfGroups(Text)) {
    if (code == 0) object = value;
    // DIMSTYLE's group 5 names an arrow block.
    if ((code == 5 && object != "DIMSTYLE") || code == 105) handles.insert(value);
  }
  return handles;
}

TEST(DxfHostileFiles, InsertsThatMultiplyEnd) {
  // A block that inserts itself three times: 230 bytes that once expanded
  // to 3^16 copies.
  const std::string selfish =
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nX\n  0\nLINE\n  8\nA\n 11\n1\n"
      "  0\nINSERT\n  8\nA\n  2\nX\n  0\nINSERT\n  8\nA\n  2\nX\n  0\nINSERT\n  8\nA\n  2\nX\n"
      "  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\nA\n  2\nX\n  0\nENDSEC\n";
  {
    auto doc = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    ASSERT_TRUE(doc->LoadFromBytes(selfish, line)) << line;
    TDXFCurveList curves;
    doc->ExtractCurves(curves);
    EXPECT_EQ(curves.size(), 1u);
    TRecordingViewport view;
    TMavaTransformationMatrix identity;
    IdentityMatrix(identity);
    doc->Draw(view, identity);
    EXPECT_EQ(view.CallsOf("DrawPolyline2D").size(), 1u);
  }
  // Distinct blocks that each insert the next ten times: 10^9 polylines in
  // full, 20 kilobytes of file. The whole operation is bounded, counted in
  // points, not only the depth of the nesting; a small chain (a million
  // points) is still drawn in full.
  for (const auto& [levels, fan, all] : {std::tuple{4, 10, true}, std::tuple{10, 10, false}}) {
    auto doc = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    ASSERT_TRUE(doc->LoadFromBytes(FanOutFile(levels, fan), line)) << line;
    const auto start = std::chrono::steady_clock::now();
    TRecordingOpenGLViewport gl;
    TMavaTransformationMatrix identity;
    IdentityMatrix(identity);
    doc->DrawGL(gl, identity);
    const std::size_t strips = gl.CallsOf("LineStrip").size();
    if (all) {
      EXPECT_EQ(strips, 1000u);
      TDXFCurveList curves;
      doc->ExtractCurves(curves);
      EXPECT_EQ(curves.size(), 1000u);
    } else {
      EXPECT_GT(strips, 1000u);
      EXPECT_LE(strips, static_cast<std::size_t>(kDXFMostInsertedPoints / 1000) + 1);
    }
    // Not a speed figure: a guard against the expansion running away.
    EXPECT_LT(TSeconds(std::chrono::steady_clock::now() - start).count(), 60.0);
  }
}

// A multiple insert names its copies in two 16-bit counts: 32,767 by 32,767
// copies of a line, or of a block that holds nothing, are a billion copies
// of a few bytes; the budget ends them, counting each copy as well as what
// it holds. A small grid is expanded in full, its box held by its corners.
TEST(DxfHostileFiles, MultipleInsertsOfManyCopiesEnd) {
  auto grid = [](const char* Block, int Columns, int Rows) {
    return std::string("  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nLINE\n  0\nLINE\n  8\nA\n 11\n1\n"
                       "  0\nENDBLK\n  0\nBLOCK\n  8\n0\n  2\nNOTHING\n  0\nENDBLK\n  0\nENDSEC\n"
                       "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\nA\n  2\n") +
           Block + "\n 70\n" + std::to_string(Columns) + "\n 71\n" + std::to_string(Rows) +
           "\n 44\n2\n 45\n3\n  0\nENDSEC\n  0\nEOF\n";
  };
  for (const char* block : {"LINE", "NOTHING"}) {
    auto doc = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    ASSERT_TRUE(doc->LoadFromBytes(grid(block, 32767, 32767), line)) << line;
    const auto start = std::chrono::steady_clock::now();
    TDXFCurveList curves;
    doc->ExtractCurves(curves);
    EXPECT_LE(curves.size(), static_cast<std::size_t>(kDXFMostInsertedPoints)) << block;
    TRecordingOpenGLViewport gl;
    TMavaTransformationMatrix identity;
    IdentityMatrix(identity);
    doc->DrawGL(gl, identity);
    // Not a speed figure: a guard against the expansion running away.
    EXPECT_LT(TSeconds(std::chrono::steady_clock::now() - start).count(), 60.0) << block;
  }
  auto doc = TMavaDXF2000Object::Create();
  std::int32_t line = 0;
  ASSERT_TRUE(doc->LoadFromBytes(grid("LINE", 4, 3), line)) << line;
  TDXFCurveList curves;
  doc->ExtractCurves(curves);
  EXPECT_EQ(curves.size(), 12u);
  T3DCoordinate mn, mx;
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  doc->Extents(mn, mx, identity);
  EXPECT_NEAR(mx.X, 3 * 2 + 1, 1e-12);
  EXPECT_NEAR(mx.Y, 2 * 3, 1e-12);
}

TEST(DxfHostileFiles, InsertExtentsTakeTheBlockBoxOnce) {
  // A block of a line from (0,0) to (2,0) and a nested insert of another
  // block (a line up to (0,1)) at (0,3); inserted turned by 90 degrees at
  // (10,10) and scaled by 2 at (20,0).
  const std::string file =
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nINNER\n 10\n0\n  0\nLINE\n  8\nA\n 11\n0\n 21\n1\n"
      "  0\nENDBLK\n  0\nBLOCK\n  8\n0\n  2\nOuter\n 10\n0\n  0\nLINE\n  8\nA\n 11\n2\n"
      "  0\nINSERT\n  8\nA\n  2\ninner\n 20\n3\n  0\nENDBLK\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\nA\n  2\nOUTER\n 10\n10\n 20\n10\n 50\n90\n"
      "  0\nINSERT\n  8\nA\n  2\nouter\n 10\n20\n 41\n2\n 42\n2\n  0\nENDSEC\n";
  auto doc = TMavaDXF2000Object::Create();
  std::int32_t line = 0;
  ASSERT_TRUE(doc->LoadFromBytes(file, line)) << line;
  ASSERT_EQ(doc->Blocks->BlockCount(), 2);
  EXPECT_EQ(doc->Blocks->FindBlock("oUtEr"), doc->Blocks->Blocks(1));
  EXPECT_EQ(doc->Blocks->FindBlock("none"), nullptr);
  T3DCoordinate mn, mx;
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  doc->Extents(mn, mx, identity);
  // The block's box is (0,0)-(2,4); turned it spans x 6..10, y 10..12;
  // scaled it spans x 20..24, y 0..8.
  EXPECT_NEAR(mn.X, 6.0, 1e-9);
  EXPECT_NEAR(mx.X, 24.0, 1e-9);
  EXPECT_NEAR(mn.Y, 0.0, 1e-9);
  EXPECT_NEAR(mx.Y, 12.0, 1e-9);
}

TEST(DxfHostileFiles, APolylineWithoutSeqendEndsAtTheNextObject) {
  // The vertices end at the LINE; the LINE and the TABLES section after the
  // ENTITIES stay in the drawing.
  const std::string file =
      "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\nP\n 66\n1\n 70\n8\n  0\nVERTEX\n  8\nP\n 10\n1\n"
      "  0\nVERTEX\n  8\nP\n 10\n2\n 20\n1\n  0\nLINE\n  8\nL\n 11\n5\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\nLate\n 62\n3\n  6\nCONTINUOUS\n"
      "  0\nENDTAB\n  0\nENDSEC\n  0\nEOF\n";
  for (const char* ending : {"", "  0\nSEQEND\n  8\nP\n"}) {
    std::string text = file;
    if (*ending) text.insert(text.find("  0\nLINE"), ending);
    auto doc = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    ASSERT_TRUE(doc->LoadFromBytes(text, line)) << line;
    ASSERT_EQ(doc->Entities->Count(), 2) << ending;
    auto* polyline = dynamic_cast<TMavaDXF2000Polyline*>(doc->Entities->Items(0));
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(polyline->VertexCount(), 2);
    auto* lineEntity = dynamic_cast<TMavaDXF2000Line*>(doc->Entities->Items(1));
    ASSERT_NE(lineEntity, nullptr);
    EXPECT_EQ(lineEntity->EndPoint.X, 5.0);
    EXPECT_NE(doc->FindLayer("Late"), nullptr) << ending;
    EXPECT_EQ(doc->FindLayer("Late")->Color, 3);
  }
}

TEST(DxfHostileFiles, ReadPolylinesWriteNoHandleTwice) {
  // POLYLINE 10 and LINEs 11 and 12: the records after the polyline's own
  // handle would be 11 to 14. Its records carry 100 to 103 (kept), leave
  // the SEQEND without one or skip a number (moved to fresh handles).
  struct THandleCase {
    const char* What;
    const char* Seqend;
    const char* Third;
    const char* Records;  // the handles the vertex records and SEQEND get
  };
  const THandleCase cases[] = {
      {"a run of its own", "  5\n103\n", "  5\n102\n", "100 101 102 103"},
      {"a SEQEND without a handle", "", "  5\n102\n", "fresh"},
      {"a gap in the run", "  5\n104\n", "  5\n102\n", "fresh"},
      {"records without handles", "", "", "fresh"},
  };
  for (const auto& c : cases) {
    const std::string vertex1 = std::string(c.Third).empty() ? "" : "  5\n100\n";
    const std::string vertex2 = std::string(c.Third).empty() ? "" : "  5\n101\n";
    const std::string file =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1014\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
        "  0\nPOLYLINE\n  5\n10\n  8\nP\n 66\n1\n 70\n8\n  0\nVERTEX\n" + vertex1 + "  8\nP\n 10\n1\n"
        "  0\nVERTEX\n" + vertex2 + "  8\nP\n 10\n2\n  0\nVERTEX\n" + c.Third + "  8\nP\n 10\n3\n"
        "  0\nSEQEND\n" + c.Seqend + "  8\nP\n"
        "  0\nLINE\n  5\n11\n  8\nL\n 11\n1\n  0\nLINE\n  5\n12\n  8\nL\n 11\n2\n  0\nENDSEC\n  0\nEOF\n";
    auto doc = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    ASSERT_TRUE(doc->LoadFromBytes(file, line)) << c.What << " " << line;
    const std::string written = doc->WriteToBytes(VAcad14);
    const std::multiset<std::string> handles = HostileFileHandles(written);
    for (const std::string& h : handles) EXPECT_EQ(handles.count(h), 1u) << c.What << ": handle " << h;
    std::vector<std::string> records;
    std::string object;
    for (const auto& [code, value] : DxfSection(written, "ENTITIES")) {
      if (code == 0) object = value;
      if (code == 5 && (object == "VERTEX" || object == "SEQEND")) records.push_back(value);
    }
    ASSERT_EQ(records.size(), 4u) << c.What;
    if (std::string(c.Records) == "fresh") {
      // Above every handle of the file, one after another.
      std::int32_t first = 0;
      ASSERT_TRUE(DXFParseHandle(records[0], first));
      EXPECT_GT(first, 0x12) << c.What;
      for (std::size_t k = 1; k < records.size(); ++k) {
        std::int32_t h = 0;
        ASSERT_TRUE(DXFParseHandle(records[k], h));
        EXPECT_EQ(h, first + static_cast<std::int32_t>(k)) << c.What;
      }
    } else {
      EXPECT_EQ(records[0] + " " + records[1] + " " + records[2] + " " + records[3], c.Records) << c.What;
    }
    // Read and written again (the first writing adds the layer "0"), and
    // once more: the same bytes.
    auto again = TMavaDXF2000Object::Create();
    ASSERT_TRUE(again->LoadFromBytes(written, line)) << c.What;
    const std::string second = again->WriteToBytes(VAcad14);
    const std::multiset<std::string> secondHandles = HostileFileHandles(second);
    for (const std::string& h : secondHandles) EXPECT_EQ(secondHandles.count(h), 1u) << c.What << ": handle " << h;
    auto third = TMavaDXF2000Object::Create();
    ASSERT_TRUE(third->LoadFromBytes(second, line)) << c.What;
    EXPECT_TRUE(third->WriteToBytes(VAcad14) == second) << c.What;
  }
}

TEST(DxfHostileFiles, APolylineWithoutVerticesKeepsItsSeqend) {
  // POLYLINE 10 without vertices and a LINE 11, the handle its SEQEND would
  // take. The SEQEND that follows the polyline at once is its own (this
  // program writes one after every polyline), so its handle is kept, and
  // every writing from the second on gives the same bytes. Record names
  // are read as other object names are: in any case, blanks around them.
  struct TEmptyPolylineCase {
    const char* What;
    const char* Records;  // what follows the POLYLINE
    std::int32_t Vertices;
    const char* Seqend;  // the SEQEND's handle in the first writing ("": a fresh one)
  };
  const TEmptyPolylineCase cases[] = {
      {"no SEQEND at all", "", 0, ""},
      {"a SEQEND of its own handle", "  0\nSEQEND\n  5\n20\n  8\nP\n", 0, "20"},
      {"a SEQEND with the LINE's handle", "  0\nSEQEND\n  5\n11\n  8\nP\n", 0, ""},
      {"records in lower case", "  0\nvertex\n  8\nP\n 10\n1\n  0\n Vertex \n  8\nP\n 10\n2\n  0\nseqend\n", 2,
       ""},
  };
  for (const auto& c : cases) {
    const std::string file = std::string("  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  5\n10\n  8\nP\n 66\n1\n") +
                             c.Records + "  0\nLINE\n  5\n11\n  8\nL\n 11\n1\n  0\nENDSEC\n  0\nEOF\n";
    auto doc = TMavaDXF2000Object::Create();
    doc->CollectUnsupported = true;
    std::int32_t line = 0;
    ASSERT_TRUE(doc->LoadFromBytes(file, line)) << c.What << " " << line;
    EXPECT_TRUE(doc->UnsupportedNames.empty()) << c.What << ": " << *doc->UnsupportedNames.begin();
    ASSERT_EQ(doc->Entities->Count(), 2) << c.What;
    auto* polyline = dynamic_cast<TMavaDXF2000Polyline*>(doc->Entities->Items(0));
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(polyline->VertexCount(), c.Vertices) << c.What;
    std::string written = doc->WriteToBytes(VAcad14);
    std::vector<std::string> seqends;
    for (int round = 0; round < 3; ++round) {
      std::string object;
      for (const auto& [code, value] : DxfSection(written, "ENTITIES")) {
        if (code == 0) object = value;
        if (code == 5 && object == "SEQEND") seqends.push_back(value);
      }
      const std::multiset<std::string> handles = HostileFileHandles(written);
      for (const std::string& h : handles) EXPECT_EQ(handles.count(h), 1u) << c.What << ": handle " << h;
      auto again = TMavaDXF2000Object::Create();
      ASSERT_TRUE(again->LoadFromBytes(written, line)) << c.What << " round " << round;
      const std::string next = again->WriteToBytes(VAcad14);
      // The first round may add the layer "0" that the built-in blocks name.
      if (round > 0) EXPECT_TRUE(next == written) << c.What << " round " << round;
      written = next;
    }
    ASSERT_EQ(seqends.size(), 3u) << c.What;
    if (*c.Seqend) EXPECT_EQ(seqends[0], c.Seqend) << c.What;
    EXPECT_NE(seqends[0], "11") << c.What;
    EXPECT_EQ(seqends[1], seqends[2]) << c.What;
  }
}

}  // namespace
