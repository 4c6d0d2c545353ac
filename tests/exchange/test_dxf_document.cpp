// The DXF drawing: handles of a new drawing, the sections written per
// version and read back, loading files of other writers, saving with a
// backup, and the object base's drawing pipeline.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <sstream>

#include "DxfTestSupport.h"
#include "geometry/MavaSpline.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/RecordingViewports.h"

namespace {

using TGroups = std::vector<std::pair<int, std::string>>;

std::string ReadBytes(const std::string& Name) {
  QFile f(QString::fromStdString(Name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

void WriteBytes(const std::string& Name, const std::string& Bytes) {
  QFile f(QString::fromStdString(Name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes.data(), static_cast<qint64>(Bytes.size()));
}

// The value that follows group 9 Name in a HEADER.
std::string HeaderValue(const TGroups& Header, const std::string& Name) {
  for (std::size_t i = 0; i + 1 < Header.size(); ++i)
    if (Header[i].first == 9 && Header[i].second == Name) return Header[i + 1].second;
  return "<missing>";
}

// A drawing with two layers and no entities, as an export starts one.
std::unique_ptr<TMavaDXF2000Object> DrawingWithLayers() {
  auto doc = TMavaDXF2000Object::Create();
  doc->AddLayer("Stations", 0x0000FF, "Solid", 0.25f);
  doc->AddLayer("Water lines", 0xFF0000, "Dash dot", 0.0f);
  return doc;
}

TEST(DxfDocument, NewDrawingHandles) {
  auto doc = TMavaDXF2000Object::Create();
  EXPECT_EQ(doc->Handle, -1);
  EXPECT_EQ(doc->Header->Handle, 0x135);
  EXPECT_EQ(doc->Entities->Handle, 0x136);
  EXPECT_EQ(doc->Tables->Handle, 0x137);
  EXPECT_EQ(doc->Classes->Handle, 0x14A);
  EXPECT_EQ(doc->Blocks->Handle, 0x14B);
  EXPECT_EQ(doc->Objects->Handle, 0x152);
  using K = TMavaDXF2000TablesSection;
  const std::pair<K::TTableKind, int> tables[] = {
      {K::TkAppID, 0x139}, {K::TkBlockRecord, 0x13B}, {K::TkLayer, 0x13D}, {K::TkDimStyle, 0x13F}, {K::TkLType, 0x141},
      {K::TkVPort, 0x143}, {K::TkStyle, 0x145},       {K::TkUCS, 0x147},   {K::TkView, 0x149}};
  for (const auto& [kind, handle] : tables) EXPECT_EQ(doc->Tables->Table(kind).Handle, handle) << kind;
  EXPECT_EQ(doc->Blocks->BuiltIn[0].Handle, 0x14C);
  EXPECT_EQ(doc->Blocks->BuiltIn[1].Handle, 0x14E);
  EXPECT_EQ(doc->Blocks->BuiltIn[2].Handle, 0x150);
  EXPECT_EQ(doc->Blocks->BuiltIn[0].BlockRecordHandle, 0x170);
  EXPECT_EQ(doc->Tables->Table(K::TkDimStyle).Items(0)->Handle, 0x153);
  EXPECT_EQ(doc->Tables->LayerTable().Items(0)->Handle, 0x154);
  EXPECT_EQ(doc->Tables->Table(K::TkLType).Count(), 24);
  EXPECT_EQ(doc->Tables->Table(K::TkLType).Items(23)->Handle, 0x16C);
  EXPECT_EQ(doc->Tables->Table(K::TkBlockRecord).Items(2)->Handle, 0x172);
  EXPECT_EQ(doc->HandleCounter, 0x173);
  // Each layer an export adds takes the next value.
  EXPECT_EQ(doc->AddLayer("A", 0, "solid", 0)->Handle, 0x173);
  EXPECT_EQ(doc->AddLayer("B", 0, "solid", 0)->Handle, 0x174);
  // Clear starts over.
  doc->Clear();
  EXPECT_EQ(doc->HandleCounter, 0x173);
  EXPECT_EQ(doc->Tables->LayerTable().Count(), 1);
}

TEST(DxfDocument, AddLayerConvertsNamesColoursAndWeights) {
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* a = doc->AddLayer("Hull lines", 0x00FF00, "Dash dot", 0.25f);
  EXPECT_EQ(a->Name(), "Hull_lines");
  EXPECT_EQ(a->Color, 3);
  EXPECT_EQ(a->LineType, "Dash_dot");
  EXPECT_EQ(a->LineWeight, 25);
  EXPECT_EQ(doc->AddLayer("", 0, "SOLID", 0.125f)->LineType, "Continuous");
  EXPECT_EQ(doc->Tables->LayerTable().Items(2)->AsLayer()->LineWeight, 12);  // ties to even
  // Found by name without regard to case; the first of equal names wins.
  EXPECT_EQ(doc->FindLayer("HULL_LINES"), a);
  doc->AddLayer("hull lines", 0, "solid", 0);
  EXPECT_EQ(doc->FindLayer("Hull_Lines"), a);
  EXPECT_EQ(doc->FindLayer("0"), doc->Tables->LayerTable().Items(0));
  EXPECT_EQ(doc->FindLayer("none"), nullptr);
  a->SetName("Renamed");
  EXPECT_EQ(doc->FindLayer("hull_lines"), doc->Tables->LayerTable().Items(3));
  EXPECT_EQ(doc->FindLayer("renamed"), a);
}

TEST(DxfDocument, R12HoldsTablesAndEntitiesOnly) {
  auto doc = TMavaDXF2000Object::Create();
  const std::string text = doc->WriteToBytes(VAcad12);
  EXPECT_EQ(DxfSectionNames(text), (std::vector<std::string>{"TABLES", "ENTITIES"}));
  EXPECT_EQ(text.substr(text.size() - 10), "  0\r\nEOF\r\n");
  std::vector<std::string> tables;
  const TGroups groups = DxfSection(text, "TABLES");
  for (std::size_t i = 0; i + 1 < groups.size(); ++i)
    if (groups[i] == std::pair<int, std::string>{0, "TABLE"}) tables.push_back(groups[i + 1].second);
  EXPECT_EQ(tables, (std::vector<std::string>{"VPORT", "LTYPE", "LAYER"}));
  // No handles or subclass markers in the R12 table frames.
  EXPECT_EQ((TGroups(groups.begin(), groups.begin() + 3)), (TGroups{{0, "TABLE"}, {2, "VPORT"}, {70, "1"}}));
  for (const auto& g : groups) EXPECT_NE(g.first, 100);
}

TEST(DxfDocument, HeaderPerVersion) {
  auto doc = TMavaDXF2000Object::Create();
  const TGroups r13 = DxfSection(doc->WriteToBytes(VAcad13), "HEADER");
  const TGroups r14 = DxfSection(doc->WriteToBytes(VAcad14), "HEADER");
  EXPECT_EQ(HeaderValue(r13, "$ACADVER"), "AC1012");
  EXPECT_EQ(HeaderValue(r14, "$ACADVER"), "AC1014");
  for (const char* r14only : {"$ACADMAINTVER", "$PROXYGRAPHICS", "$MEASUREMENT"}) {
    EXPECT_EQ(HeaderValue(r13, r14only), "<missing>") << r14only;
    EXPECT_NE(HeaderValue(r14, r14only), "<missing>") << r14only;
  }
  EXPECT_EQ(HeaderValue(r13, "$SAVEIMAGES"), "1");
  EXPECT_EQ(HeaderValue(r14, "$SAVEIMAGES"), "<missing>");
  EXPECT_EQ(HeaderValue(r14, "$HANDSEED"), "174");
  EXPECT_EQ(HeaderValue(r14, "$LUNITS"), "2");
  EXPECT_EQ(HeaderValue(r14, "$MEASUREMENT"), "1");
  EXPECT_EQ(HeaderValue(r14, "$DIMALTF"), "0.0394");
  EXPECT_EQ(HeaderValue(r14, "$DIMEXO"), "0.625");
  // Extents of an empty drawing, and the limits copied from them.
  const auto at = [&](const std::string& name) {
    for (std::size_t i = 0; i < r14.size(); ++i)
      if (r14[i] == std::pair<int, std::string>{9, name}) return TGroups(r14.begin() + i + 1, r14.begin() + i + 4);
    return TGroups{};
  };
  EXPECT_EQ(at("$EXTMIN"), (TGroups{{10, "0.0"}, {20, "0.0"}, {30, "0.0"}}));
  EXPECT_EQ(at("$EXTMAX"), (TGroups{{10, "1.0"}, {20, "1.0"}, {30, "1.0"}}));
  EXPECT_EQ(at("$LIMMAX"), (TGroups{{10, "1.0"}, {20, "1.0"}, {9, "$ORTHOMODE"}}));
  doc->SetImperialUnits(true);
  EXPECT_EQ(HeaderValue(DxfSection(doc->WriteToBytes(VAcad14), "HEADER"), "$MEASUREMENT"), "0");
}

TEST(DxfDocument, ClassesBlocksAndObjects) {
  auto doc = TMavaDXF2000Object::Create();
  const std::string r13 = doc->WriteToBytes(VAcad13), r14 = doc->WriteToBytes(VAcad14);
  const TGroups classes = DxfSection(r14, "CLASSES");
  ASSERT_EQ(classes.size(), 14u * 7u);
  for (std::size_t i = 0; i < 14; ++i) {
    EXPECT_EQ(classes[i * 7].second, "CLASS");
    EXPECT_EQ(classes[i * 7 + 5], (std::pair<int, std::string>{280, "     0"}));
    EXPECT_EQ(classes[i * 7 + 6], (std::pair<int, std::string>{281, "     0"}));
  }
  EXPECT_EQ(classes[9 * 7 + 3].second, "ISM");
  EXPECT_EQ(classes[10 * 7 + 3].second, "SCENEOE");

  const TGroups blocks = DxfSection(r14, "BLOCKS");
  const TGroups modelSpace(blocks.begin(), blocks.begin() + 19);
  EXPECT_EQ(modelSpace, (TGroups{{0, "BLOCK"},
                                 {5, "14C"},
                                 {330, "170"},
                                 {100, "AcDbEntity"},
                                 {8, "0"},
                                 {100, "AcDbBlockBegin"},
                                 {2, "*Model_Space"},
                                 {70, "0"},
                                 {10, "0.0"},
                                 {20, "0.0"},
                                 {30, "0.0"},
                                 {3, "*Model_Space"},
                                 {1, "*Model_Space"},
                                 {0, "ENDBLK"},
                                 {5, "14D"},
                                 {330, "170"},
                                 {100, "AcDbEntity"},
                                 {8, "0"},
                                 {100, "AcDbBlockEnd"}}));
  EXPECT_EQ(blocks[19 + 4], (std::pair<int, std::string>{67, "1"}));  // *Paper_Space

  auto count = [](const TGroups& g, const std::pair<int, std::string>& what) {
    return std::count(g.begin(), g.end(), what);
  };
  const TGroups objects13 = DxfSection(r13, "OBJECTS"), objects14 = DxfSection(r14, "OBJECTS");
  EXPECT_EQ(count(objects13, {1000, "TREAT_AS_HARD"}), 8);
  EXPECT_EQ(count(objects14, {1000, "TREAT_AS_HARD"}), 0);
  EXPECT_EQ(count(objects13, {350, "124"}) + count(objects13, {5, "124"}), 2);
  EXPECT_EQ(count(objects14, {350, "125"}) + count(objects14, {5, "125"}), 2);
  EXPECT_EQ(count(objects14, {0, "DICTIONARY"}), 8);
  EXPECT_EQ(count(objects14, {8, "Orlavo"}), 1);
}

TEST(DxfDocument, OurFilesOpenInEzdxf) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto doc = DrawingWithLayers();
  QStringList args;
  const std::pair<TDXFVersion, const char*> versions[] = {
      {VAcad12, "AC1009"}, {VAcad13, "AC1012"}, {VAcad14, "AC1014"}};
  for (const auto& [version, text] : versions) {
    const std::string name = dir.filePath(QString("drawing-%1.dxf").arg(text)).toStdString();
    WriteBytes(name, doc->WriteToBytes(version));
    args << QString::fromStdString(name);
  }
  const std::string script =
      "import sys, ezdxf\n"
      "for path in sys.argv[1:]:\n"
      "    doc = ezdxf.readfile(path)\n"
      "    auditor = doc.audit()\n"
      "    for e in auditor.errors: print('error', path, e.message, file=sys.stderr)\n"
      "    layers = sorted(l.dxf.name for l in doc.layers)\n"
      "    print(doc.loaded_dxfversion, doc.dxfversion, len(auditor.errors), '|'.join(layers),\n"
      "          len(doc.linetypes))\n";
  std::string out;
  if (!RunEzdxf(script, args, out)) return;
  std::istringstream lines(out);
  // ezdxf adds its "Defpoints" layer to what it reads.
  std::string loaded, version, errors, layers, linetypes;
  lines >> loaded >> version >> errors >> layers >> linetypes;
  EXPECT_EQ(loaded, "AC1009");
  EXPECT_EQ(version, "AC1009");
  EXPECT_EQ(errors, "0");
  EXPECT_EQ(layers, "0|Defpoints|Stations|Water_lines");
  EXPECT_EQ(linetypes, "24");
  for (const char* expected : {"AC1012", "AC1014"}) {
    lines >> loaded >> version >> errors >> layers >> linetypes;
    EXPECT_EQ(loaded, expected);  // ezdxf raises R13 and R14 to R2000 when it loads them
    EXPECT_EQ(version, "AC1015");
    EXPECT_EQ(errors, "0") << expected;
    EXPECT_EQ(layers, "0|Defpoints|Stations|Water_lines");
    EXPECT_EQ(linetypes, "24");
  }
}

TEST(DxfDocument, OgrinfoReadsOurFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto doc = DrawingWithLayers();
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    const QString name = dir.filePath(QString("drawing-%1.dxf").arg(static_cast<int>(version)));
    WriteBytes(name.toStdString(), doc->WriteToBytes(version));
    std::string out;
    long features = -1;
    if (!RunOgrinfo(name, out, features)) return;
    EXPECT_EQ(features, 0) << static_cast<int>(version) << out;
  }
}

TEST(DxfDocument, FilesOfEzdxfLoad) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string script =
      "import sys, os, ezdxf\n"
      "for v in ['R12', 'R2000', 'R2004', 'R2007', 'R2010', 'R2013']:\n"
      "    doc = ezdxf.new(v)\n"
      "    doc.layers.add('Frames', color=3)\n"
      "    msp = doc.modelspace()\n"
      "    msp.add_line((0, 0, 0), (1, 2, 3), dxfattribs={'layer': 'Frames'})\n"
      "    msp.add_circle((0, 0), 2)\n"
      "    msp.add_point((1, 1))\n"
      "    if v != 'R12': msp.add_lwpolyline([(0, 0), (1, 0), (1, 1)])\n"
      "    doc.saveas(os.path.join(sys.argv[1], v + '.dxf'))\n";
  std::string out;
  if (!RunEzdxf(script, {dir.path()}, out)) return;
  const std::pair<const char*, TDXFVersion> files[] = {{"R12", VAcad12},     {"R2000", VAcad2000},
                                                       {"R2004", VAcad2004}, {"R2007", VAcad2007},
                                                       {"R2010", VAcad2010}, {"R2013", VAcad2013}};
  for (const auto& [name, version] : files) {
    TDialogRecorder dialogs;
    auto doc = TMavaDXF2000Object::Create();
    doc->CollectUnsupported = true;
    const std::string file = dir.filePath(QString(name) + ".dxf").toStdString();
    EXPECT_TRUE(doc->LoadFromFile(file)) << name;
    EXPECT_EQ(dialogs.Count(), 0u) << name << ": " << (dialogs.Count() ? dialogs.Messages()[0].Text : "");
    EXPECT_EQ(doc->Version(), version) << name;
    EXPECT_EQ(doc->FileName, file);
    EXPECT_NE(doc->FindLayer("FRAMES"), nullptr) << name;
    EXPECT_TRUE(doc->UnsupportedNames.count("POINT")) << name;
    EXPECT_FALSE(doc->UnsupportedNames.count("CIRCLE")) << name;
    EXPECT_EQ(doc->FindLayer("FRAMES")->EntityCount(), 1) << name;
    // What was read is written again as R14 and read back.
    auto again = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    EXPECT_TRUE(again->LoadFromBytes(doc->WriteToBytes(VAcad14), line)) << name << " line " << line;
    EXPECT_EQ(again->Version(), VAcad14);
  }
}

TEST(DxfDocument, OwnFilesRoundTripByteForByte) {
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    auto doc = DrawingWithLayers();
    const std::string first = doc->WriteToBytes(version);
    auto read = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    ASSERT_TRUE(read->LoadFromBytes(first, line)) << version << " line " << line;
    EXPECT_EQ(read->WriteToBytes(version), first) << version;
    // LF-only line ends read the same.
    std::string lf = first;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    auto fromLf = TMavaDXF2000Object::Create();
    ASSERT_TRUE(fromLf->LoadFromBytes(lf, line)) << version;
    EXPECT_EQ(fromLf->WriteToBytes(version), first) << version;
    // New objects never take a handle the file uses.
    if (version == VAcad12) continue;
    EXPECT_EQ(read->HandleCounter, doc->HandleCounter);
    // The blocks are kept as read; the built-in entries keep the file's handles.
    EXPECT_EQ(read->Blocks->BlockCount(), 3);
    ASSERT_NE(read->Blocks->FindBlock("*MODEL_SPACE"), nullptr);
    EXPECT_EQ(read->Blocks->FindBlock("*MODEL_SPACE")->Handle, 0x14C);
    EXPECT_EQ(read->Blocks->BuiltIn[0].BlockRecordHandle, 0x170);
  }
}

TEST(DxfDocument, AcadverAcceptedAndRefused) {
  const std::pair<const char*, bool> cases[] = {{"AC1009", true}, {"AC1012", true},  {"AC1015", true},
                                                {"AC1027", true}, {"AC1032", false}, {"ac1009", false},
                                                {"", false}};
  for (const auto& [text, accepted] : cases) {
    const std::string file = std::string("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\n") + text +
                             "\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    auto doc = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    EXPECT_EQ(doc->LoadFromBytes(file, line), accepted) << text;
  }
  // "$ACADVER" must be followed by a group 1.
  auto doc = TMavaDXF2000Object::Create();
  std::int32_t line = 0;
  EXPECT_FALSE(doc->LoadFromBytes("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  3\nAC1009\n  0\nENDSEC\n", line));
  // Without a HEADER the version stays.
  EXPECT_TRUE(doc->LoadFromBytes("  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", line));
  EXPECT_EQ(doc->Version(), VAcad2010);
}

TEST(DxfDocument, ReadErrorsAndUnknownSections) {
  TDialogRecorder dialogs;
  QTemporaryDir dir;
  auto doc = TMavaDXF2000Object::Create();
  doc->CollectUnsupported = true;
  // An unknown section before TABLES is passed over; the tables after it are read.
  const std::string unknown =
      "  0\nSECTION\n  2\nTHUMBNAILIMAGE\n 90\n3\n310\nABCDEF\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nODD\n  0\nTHING\n  2\nX\n  0\nENDTAB\n"
      "  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\nKeel\n 70\n0\n 62\n5\n  6\nCONTINUOUS\n"
      "  0\nENDTAB\n  0\nENDSEC\n  0\nEOF\n";
  std::int32_t line = 0;
  EXPECT_TRUE(doc->LoadFromBytes(unknown, line));
  EXPECT_NE(doc->FindLayer("keel"), nullptr);
  EXPECT_TRUE(doc->UnsupportedNames.count("THUMBNAILIMAGE"));
  EXPECT_TRUE(doc->UnsupportedNames.count("ODD"));

  // A broken pair: the load fails and names the line; what was read stays.
  const std::string broken = unknown.substr(0, unknown.find("  0\nEOF")) + "  0\nSECTION\n  2\nENTITIES\n x1\nLINE\n";
  const std::string name = dir.filePath("broken.dxf").toStdString();
  WriteBytes(name, broken);
  EXPECT_FALSE(doc->LoadFromFile(name));
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, "Error loading DXF on line 49");
  EXPECT_EQ(dialogs.Messages()[0].Kind, mtError);
  EXPECT_NE(doc->FindLayer("keel"), nullptr);
  EXPECT_EQ(doc->FileName, "noname");

  // Missing files, cut-short sections, counts larger than the file.
  EXPECT_FALSE(doc->LoadFromFile(dir.filePath("none.dxf").toStdString()));
  EXPECT_EQ(dialogs.Messages().back().Text, "File does not exist");
  for (const char* bad :
       {"  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n", "  0\nSECTION\n  2\n",
        "  0\nSECTION\n  2\nCLASSES\n 90\n99999999\n", "  0\nSECTION\n  2\nODD\n  0\nTHING\n", "  0\nLINE\n"})
    EXPECT_FALSE(doc->LoadFromBytes(bad, line)) << bad;
  EXPECT_TRUE(doc->LoadFromBytes("999\ncomment\n  0\nEOF\n", line));
  EXPECT_TRUE(doc->LoadFromBytes("", line));
}

TEST(DxfDocument, SaveKeepsABackupAndReportsFailures) {
  TDialogRecorder dialogs;
  QTemporaryDir dir;
  auto doc = DrawingWithLayers();
  doc->SetVersion(VAcad14);
  const std::string asTxt = dir.filePath("lines.txt").toStdString();
  const std::string dxf = dir.filePath("lines.dxf").toStdString();
  const std::string bak = dir.filePath("lines.bak").toStdString();
  ASSERT_TRUE(doc->SaveToFile(asTxt));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(asTxt)));
  const std::string first = ReadBytes(dxf);
  EXPECT_EQ(first, doc->WriteToBytes(VAcad14));
  doc->SetVersion(VAcad12);
  ASSERT_TRUE(doc->SaveToFile(dxf));
  EXPECT_EQ(ReadBytes(bak), first);
  EXPECT_EQ(ReadBytes(dxf), doc->WriteToBytes(VAcad12));
  EXPECT_EQ(dialogs.Count(), 0u);
  // No folder to write in: false and the three-line message.
  EXPECT_FALSE(doc->SaveToFile(dir.filePath("missing/lines.dxf").toStdString()));
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text,
            "Unable to create a backup file!\nFile is locked or in use!\nData has not been saved to file!");
  // An entity without a layer cannot be written: the old file stays.
  const std::string before = ReadBytes(dxf);
  auto orphan = DXFCreate<TDxfTestSegment>(doc->Entities.get());
  doc->Entities->Add(std::move(orphan));
  EXPECT_FALSE(doc->SaveToFile(dxf));
  EXPECT_EQ(ReadBytes(dxf), before);
  EXPECT_EQ(dialogs.Count(), 2u);
}

TEST(DxfDocument, SaveAsOffersThreeVersionsAndRestoresTheVersion) {
  TDialogRecorder dialogs;
  TFileDialogRecorder files;
  QTemporaryDir dir;
  auto doc = DrawingWithLayers();
  std::string name = dir.filePath("plan.txt").toStdString();
  files.Accept(dir.filePath("chosen").toStdString(), 2);
  EXPECT_TRUE(doc->SaveAs(name));
  ASSERT_EQ(files->Saved.size(), 1u);
  const TFileDialogRequest& request = files->Saved[0];
  EXPECT_EQ(request.Filter, "Autocad DXF R14|*.dxf|Autocad DXF R13|*.dxf|Autocad DXF R12|*.dxf");
  EXPECT_EQ(request.FilterIndex, 0);  // a new drawing's version is none of the three
  EXPECT_EQ(request.FileName, "plan.dxf");
  EXPECT_TRUE(request.OverwritePrompt);
  EXPECT_EQ(name, dir.filePath("chosen.dxf").toStdString());
  EXPECT_EQ(HeaderValue(DxfSection(ReadBytes(name), "HEADER"), "$ACADVER"), "AC1012");
  EXPECT_EQ(doc->Version(), VAcad2010);
  // A drawing read as R12 preselects R12; cancelling writes nothing.
  doc->SetVersion(VAcad12);
  files.Cancel();
  std::string other = dir.filePath("x.dxf").toStdString();
  EXPECT_FALSE(doc->SaveAs(other));
  EXPECT_EQ(files->Saved[1].FilterIndex, 3);
  EXPECT_EQ(other, "x.dxf");
  // A failed save is passed on.
  files.Accept(dir.filePath("no/such/folder/y.dxf").toStdString(), 1);
  EXPECT_FALSE(doc->SaveAs(other));
  EXPECT_EQ(dialogs.Count(), 1u);
}

TEST(DxfEntityBase, CommonGroupsPerVersion) {
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("Frames", 0x0000FF, "solid", 0);
  auto segment = DXFCreate<TDxfTestSegment>(layer);
  TDxfTestSegment* s = segment.get();
  layer->AddEntity(s);
  doc->Entities->Add(std::move(segment));
  EXPECT_EQ(s->Handle, 0x174);
  EXPECT_EQ(s->Layer(), layer);
  s->SetColor(layer->RGBColor());
  EXPECT_EQ(s->Color, 256);
  s->LineType = "BYLAYER";
  TDXFWriter r14, r12;
  s->Write(r14, VAcad14);
  s->Write(r12, VAcad12);
  const TGroups g14 = DxfGroups(r14.Text()), g12 = DxfGroups(r12.Text());
  EXPECT_EQ(TGroups(g14.begin(), g14.begin() + 5),
            (TGroups{{0, "LINE"}, {5, "174"}, {100, "AcDbEntity"}, {8, "Frames"}, {100, "AcDbLine"}}));
  EXPECT_EQ(TGroups(g12.begin(), g12.begin() + 2), (TGroups{{0, "LINE"}, {8, "Frames"}}));
  EXPECT_EQ(g12[2].first, 10);
  s->LineType = "DASHED";
  s->SetColor(0x00FF00);
  TDXFWriter dashed;
  s->Write(dashed, VAcad12);
  const TGroups gd = DxfGroups(dashed.Text());
  EXPECT_EQ(TGroups(gd.begin() + 2, gd.begin() + 4), (TGroups{{6, "DASHED"}, {62, "3"}}));
  // Outside a drawing: no handle, the counter does not move.
  const std::int32_t counter = doc->HandleCounter;
  auto loose = DXFCreate<TDxfTestSegment>(nullptr);
  EXPECT_EQ(loose->Handle, -1);
  EXPECT_EQ(doc->HandleCounter, counter);
  TDXFWriter none;
  EXPECT_THROW(loose->Write(none, VAcad14), std::runtime_error);
}

TEST(DxfEntityBase, ReadEntitiesKeepsKnownAndSkipsTheRest) {
  auto doc = TMavaDXF2000Object::Create();
  auto container = DXFCreate<TDxfTestContainer>(doc->Entities.get());
  TDXFLines lines(
      std::string("  0\nLINE\n  5\n1F0\n  8\nDeck\n 10\n1.5\n 11\n2\n  0\nHATCH\n  8\nDeck\n 10\n0\n"
                  "  0\nVERTEX\n 10\n1\n  0\nHATCH\n  0\nENDSEC\n  0\nLINE\n"));
  std::vector<std::unique_ptr<TMavaDXF2000Entity>> entities;
  TDXFNameList unsupported;
  std::int32_t index = 1;
  EXPECT_TRUE(container->ReadEntities(lines, &unsupported, entities, "ENDSEC", index));
  EXPECT_EQ(index, 25);
  ASSERT_EQ(entities.size(), 1u);
  auto* line = static_cast<TDxfTestSegment*>(entities[0].get());
  EXPECT_EQ(line->Handle, 0x1F0);
  EXPECT_EQ(line->A.X, 1.5);
  EXPECT_EQ(line->B.X, 2.0);
  ASSERT_NE(line->Layer(), nullptr);
  EXPECT_EQ(line->Layer()->Name(), "Deck");  // created, since the drawing had none
  EXPECT_EQ(doc->FindLayer("DECK"), line->Layer());
  EXPECT_EQ(std::vector<std::string>(unsupported.begin(), unsupported.end()),
            (std::vector<std::string>{"HATCH", "VERTEX"}));
  // A bad number fails the read.
  TDXFLines bad(std::string("  0\nLINE\n 10\n1.5x\n  0\nENDSEC\n"));
  index = 1;
  EXPECT_FALSE(container->ReadEntities(bad, nullptr, entities, "ENDSEC", index));
  // The layer forgets entities that go.
  TMavaDXF2000Layer* deck = doc->FindLayer("Deck");
  entities.clear();
  EXPECT_EQ(deck->EntityCount(), 0);
}

TEST(DxfEntityBase, SamplingExtentsDrawingAndCurves) {
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("Frames", 0x0000FF, "solid", 0);
  auto segment = DXFCreate<TDxfTestSegment>(layer);
  TDxfTestSegment* s = segment.get();
  s->A = {1, 2, 3};
  s->B = {3, 2, 1};
  layer->AddEntity(s);
  doc->Entities->Add(std::move(segment));

  T3DCoordinate mn, mx;
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  doc->Extents(mn, mx, identity);
  EXPECT_EQ(mn.X, 1.0);
  EXPECT_EQ(mx.X, 3.0);
  EXPECT_EQ(mn.Z, 1.0);
  EXPECT_EQ(s->PointCount, 5);

  TRecordingOpenGLViewport gl;
  doc->DrawDrawingGL(gl);
  const auto strips = gl.CallsOf("LineStrip");
  ASSERT_EQ(strips.size(), 1u);
  // Drawn over the shaded model: depth writing and testing off, then on again.
  const std::vector<std::string> ops = gl.Ops();
  const auto strip = std::find(ops.begin(), ops.end(), "LineStrip") - ops.begin();
  ASSERT_GE(strip, 2);
  EXPECT_EQ(ops.size(), static_cast<std::size_t>(strip) + 3);
  EXPECT_EQ(strips[0].Points.size(), 5u);
  EXPECT_EQ(strips[0].Points[2].X, 2.0);

  TRecordingViewport view;
  doc->Draw(view, identity);
  ASSERT_EQ(view.CallsOf("DrawPolyline2D").size(), 1u);
  EXPECT_EQ(view.CallsOf("DrawPolyline2D")[0].Pixels.size(), 5u);

  doc->Scale(1000.0);
  EXPECT_FALSE(s->Built);
  TDXFCurveList curves;
  doc->ExtractCurves(curves);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0]->GetNumberOfPoints(), 5);
  // A layer that is off takes its entities out of drawing and curves.
  layer->Color = -layer->Color;
  curves.clear();
  doc->ExtractCurves(curves);
  EXPECT_TRUE(curves.empty());
  doc->Extents(mn, mx, identity);
  EXPECT_EQ(mx.X, 1.0);
}

}  // namespace
