// The DXF reader and writer: load the input as a DXF file, sample it into
// curves (as the import does: inserts of blocks expand, and must end), write
// what was read as R12, R13 and R14, load that, write it and load it once
// more; a file the program wrote must always load, and from the second
// writing on the bytes must stay the same. (The first round may add what the
// input lacked, such as the layer "0" that the model-space block names.)
#include <exception>

#include "FuzzTarget.h"
#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaDXFGraphics.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaSpline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  auto first = TMavaDXF2000Object::Create();
  first->CollectUnsupported = true;
  std::int32_t line = 0;
  first->LoadFromBytes(std::string(reinterpret_cast<const char*>(Data), Size), line);
  {
    TDXFCurveList curves;
    first->ExtractCurves(curves);
    FUZZ_CHECK(curves.size() <= static_cast<std::size_t>(kDXFMostInsertedPoints) + 4 * Size,
               "more curves than the file and the insert budget allow");
  }
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    std::string written;
    try {
      written = first->WriteToBytes(version);
    } catch (const std::exception&) {
      // An entity the file left without a layer cannot be written; the save
      // reports that to the user.
      continue;
    }
    auto second = TMavaDXF2000Object::Create();
    FUZZ_CHECK(second->LoadFromBytes(written, line), "a written file does not load");
    const std::string again = second->WriteToBytes(version);
    auto third = TMavaDXF2000Object::Create();
    FUZZ_CHECK(third->LoadFromBytes(again, line), "a file written twice does not load");
    FUZZ_CHECK(third->WriteToBytes(version) == again, "third write differs");
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  auto doc = TMavaDXF2000Object::Create();
  doc->AddLayer("Stations", 0x0000FF, "solid", 0.25f);
  std::vector<std::string> seeds = {doc->WriteToBytes(VAcad12), doc->WriteToBytes(VAcad14)};
  seeds.push_back(
      "999\nwritten by hand\n  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1027\n  9\n$HANDSEED\n  5\n2F\n"
      "  0\nENDSEC\n  0\nSECTION\n  2\nACDSDATA\n 70\n2\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  5\n2\n 70\n1\n  0\nLAYER\n  5\n10\n  2\nDeck\n 62\n-7\n"
      "  6\nCONTINUOUS\n370\n-3\n  0\nENDTAB\n  0\nTABLE\n  2\nLTYPE\n  0\nLTYPE\n  2\nDASHED\n 73\n2\n 49\n0.5\n"
      " 49\n-0.25\n  0\nENDTAB\n  0\nTABLE\n  2\nODD\n  0\nENDTAB\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n1F\n330\n1E\n  8\n0\n  2\n*Model_Space\n 10\n0\n  0\nENDBLK\n"
      "  5\n20\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nDeck\n 10\n1\n  0\nPOLYLINE\n  8\nDeck\n"
      "  0\nVERTEX\n 10\n1\n  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n");
  // Every record kind, with values of their own.
  auto records = TMavaDXF2000Object::Create();
  records->AddLayer("Deck", 0x00FF00, "Center", 0.0f)->Color = -3;
  records->Tables->LTypeTable().AddLineType("Hull dash", "Hull dash, ____ . ____", {1.5, -0.5, 0.0, -0.5});
  auto& appids = static_cast<TMavaDXF2000AppIDTable&>(records->Tables->Table(TMavaDXF2000TablesSection::TkAppID));
  appids.AddAppID("ORLAVO", 0);
  auto& ucsTable = records->Tables->Table(TMavaDXF2000TablesSection::TkUCS);
  auto ucs = DXFCreate<TMavaDXF2000UCS>(&ucsTable);
  ucs->Name = "Aft";
  ucs->Origin = {1.0, 2.0, 3.0};
  ucsTable.Append(std::move(ucs));
  seeds.push_back(records->WriteToBytes(VAcad13));
  seeds.push_back(records->WriteToBytes(VAcad14));
  // Records as other writers give them: complex line-type elements, an
  // arrow block in a dimension style's group 5, block records and views.
  seeds.push_back(
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n  5\n5\n 70\n1\n  0\nLTYPE\n  5\n30\n  2\nGAS\n"
      " 70\n0\n  3\nGas ---- GAS ----\n 72\n65\n 73\n3\n 40\n1.0\n 49\n0.5\n 74\n0\n 49\n-0.2\n 74\n2\n"
      " 75\n0\n340\n11\n 46\n0.1\n 50\n0.0\n 44\n-0.1\n 45\n-0.05\n  9\nGAS\n 49\n-0.25\n 74\n4\n 75\n132\n"
      "  0\nENDTAB\n  0\nTABLE\n  2\nDIMSTYLE\n  0\nDIMSTYLE\n105\n27\n  2\nISO\n  5\nCLOSEDBLANK\n170\n1.0\n"
      "178\n3\n  0\nENDTAB\n  0\nTABLE\n  2\nSTYLE\n  0\nSTYLE\n  5\n11\n  2\nNotes\n 40\n2.5\n  3\nromans.shx\n"
      "  0\nENDTAB\n  0\nTABLE\n  2\nAPPID\n  0\nAPPID\n  5\n12\n330\n9\n  2\nACAD\n360\n4A\n  0\nENDTAB\n"
      "  0\nTABLE\n  2\nVPORT\n  0\nVPORT\n  2\n*Active\n 12\n5.5\n 22\n-1\n 40\n12\n281\n0\n  0\nENDTAB\n"
      "  0\nTABLE\n  2\nUCS\n  0\nUCS\n  2\nBow\n 10\n3\n 11\n1\n 22\n1\n  0\nENDTAB\n"
      "  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n  0\nBLOCK_RECORD\n  5\n1F\n  2\n*Model_Space\n340\n22\n"
      "  0\nENDTAB\n  0\nTABLE\n  2\nVIEW\n  0\nVIEW\n  2\nPlan\n 40\n3\n  0\nSHAPEFILE\n  2\nX\n  0\nENDTAB\n"
      "  0\nENDSEC\n  0\nEOF\n");
  seeds.push_back("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n x1\r\nLINE\r\n");
  // Every entity kind the program writes, in each version.
  auto entities = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* lines = entities->AddLayer("Lines", 0x0000FF, "solid", 0.25f);
  lines->AddLine({0, 0, 0}, {1, 2, 3}, true);
  const T3DCoordinate points[] = {{0, 0, 0}, {1, 0.5, 0.25}, {2, 0, -1}};
  lines->AddPolyline(points, false, true);
  lines->AddSpline(std::vector<T3DCoordinate>{{0, 0, 0}, {1, 2, 0.5}, {3, 2.5, 1}, {4, 1, 2}}, true);
  lines->AddText({1, 2, 3}, "Station 4", 0.25, 2, 2);
  auto mesh = TMavaPolyMesh::Create();
  TMavaCoordinateArray pentagon = {{1, 0, 0}, {2, 0, 0}, {2.5, 0.5, 0}, {2, 1, 0}, {1, 1, 0}};
  mesh->AddFace(pentagon, 5);
  TMavaCoordinateArray quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  mesh->AddFace(quad, 4);
  mesh->ShowCreaseEdgesOnly = true;
  entities->AddLayer("Hull", 0x00FF00, "solid", 0.25f)->AddPolyFaceMesh(*mesh, false);
  auto* lw = DXFCreate<TMavaDXF2000LWPolyline>(entities.get()).release();
  lw->AddVertex2D({0, 0}, 1.0);
  lw->AddVertex2D({2, 0});
  lw->AddVertex2D({2, 1}, -0.25);
  lw->Flags = 1;
  lw->Extrusion = {0, 0.6, 0.8};
  auto* circle = DXFCreate<TMavaDXF2000Circle>(entities.get()).release();
  circle->Radius = 1.5;
  auto* arc = DXFCreate<TMavaDXF2000Arc>(entities.get()).release();
  arc->StartAngle = 350;
  arc->EndAngle = 10;
  for (TMavaDXF2000Entity* e : std::initializer_list<TMavaDXF2000Entity*>{lw, circle, arc}) {
    entities->Entities->Add(std::unique_ptr<TMavaDXF2000Entity>(e));
    lines->AddEntity(e);
  }
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) seeds.push_back(entities->WriteToBytes(version));
  // Entities as other writers give them: a 3DFACE, a polyface whose face
  // record comes first, a TEXT with a style.
  seeds.push_back(
      "  0\nSECTION\n  2\nENTITIES\n  0\n3DFACE\n  8\nF\n 10\n0\n 11\n1\n 12\n1\n 22\n1\n 13\n0\n 23\n1\n"
      " 70\n3\n  0\nPOLYLINE\n  8\nF\n 66\n1\n 70\n64\n 71\n3\n 72\n1\n  0\nVERTEX\n  8\nF\n 10\n0\n"
      " 70\n128\n 71\n1\n 72\n-2\n 73\n3\n  0\nVERTEX\n  8\nF\n 10\n1\n 70\n192\n  0\nVERTEX\n  8\nF\n"
      " 20\n1\n 70\n192\n  0\nSEQEND\n  0\nTEXT\n  8\nT\n  1\nHi\n  7\nNotes\n 72\n4\n 73\n2\n 50\n30\n"
      "  0\nENDSEC\n  0\nEOF\n");
  // An LWPOLYLINE with bulges, elevation and extrusion, a tilted circle, an
  // arc through 0 degrees, as other writers give them.
  seeds.push_back(
      "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n  8\nC\n 90\n3\n 70\n1\n 38\n0.5\n 10\n0\n 20\n0\n"
      " 42\n1\n 10\n2\n 20\n0\n 10\n2\n 20\n1\n 42\n-0.25\n210\n0.3\n220\n0.2\n230\n0.9\n  0\nCIRCLE\n"
      "  8\nC\n 10\n1\n 20\n2\n 30\n0.5\n 40\n1.5\n210\n0\n220\n-1\n230\n0.2\n  0\nARC\n  8\nC\n 10\n0\n"
      " 20\n1\n 40\n2\n 50\n350\n 51\n10\n  0\nSPLINE\n  8\nC\n 70\n12\n 71\n2\n 72\n6\n 73\n3\n"
      " 40\n0\n 40\n0\n 40\n0\n 40\n1\n 40\n1\n 40\n1\n 41\n1\n 41\n0.7071\n 41\n1\n 10\n1\n 20\n0\n"
      " 10\n1\n 20\n1\n 10\n0\n 20\n1\n 11\n1\n 21\n0\n  0\nENDSEC\n  0\nEOF\n");
  // A block with a base point that inserts itself, inserted scaled, turned
  // and tilted.
  seeds.push_back(
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nPART\n 70\n0\n 10\n1\n 20\n1\n 30\n0\n  0\nLINE\n"
      "  8\nB\n 10\n0\n 11\n3\n 21\n1\n  0\nINSERT\n  8\nB\n  2\nPART\n 41\n0.5\n  0\nENDBLK\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\nI\n  2\npart\n 10\n5\n 20\n5\n 30\n1\n 41\n2\n 42\n0.5\n"
      " 50\n30\n210\n0.2\n220\n0.3\n230\n0.9\n  0\nENDSEC\n  0\nEOF\n");
  // A block that inserts itself three times, and a polyline without its
  // SEQEND before a LINE.
  seeds.push_back(
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nX\n  0\nLINE\n  8\nA\n 11\n1\n"
      "  0\nINSERT\n  8\nA\n  2\nX\n  0\nINSERT\n  8\nA\n  2\nX\n  0\nINSERT\n  8\nA\n  2\nX\n"
      "  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\nA\n  2\nX\n"
      "  0\nPOLYLINE\n  5\n10\n  8\nP\n 66\n1\n  0\nVERTEX\n  5\n11\n  8\nP\n 10\n1\n"
      "  0\nLINE\n  5\n11\n  8\nL\n 11\n1\n  0\nENDSEC\n  0\nEOF\n");
  // A closed 2D POLYLINE in a tilted frame whose vertices carry bulges,
  // one of them on the closing segment.
  seeds.push_back(
      "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\nB\n 66\n1\n 10\n0\n 20\n0\n 30\n0.7\n 70\n1\n"
      "210\n0.3\n220\n-0.4\n230\n0.8\n  0\nVERTEX\n  8\nB\n 10\n0\n 20\n0\n 42\n1\n 70\n0\n"
      "  0\nVERTEX\n  8\nB\n 10\n2\n 20\n0\n 70\n0\n  0\nVERTEX\n  8\nB\n 10\n2\n 20\n1\n 42\n-0.25\n"
      " 70\n0\n  0\nSEQEND\n  8\nB\n  0\nENDSEC\n  0\nEOF\n");
  // Cut down from a file the fuzzer found: a polyline without vertices
  // whose SEQEND would take the handle of the LINE after it; and vertex
  // records named in lower case and with blanks.
  seeds.push_back(
      "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  5\n10\n  8\nP\n 66\n1\n"
      "  0\nLINE\n  5\n11\n  8\nL\n  0\nENDSEC\n  0\nEOF\n");
  seeds.push_back(
      "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  5\n10\n  8\nP\n 66\n1\n  0\nvertex\n  8\nP\n 10\n1\n"
      "  0\n Vertex \n  8\nP\n 10\n2\n  0\nseqend\n  5\n13\n  0\nENDSEC\n  0\nEOF\n");
  return seeds;
}
