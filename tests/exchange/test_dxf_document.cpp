// The DXF drawing: handles of a new drawing, the sections written per
// version and read back, loading files of other writers, saving with a
// backup, and the object base's drawing pipeline.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <sstream>
#include <tuple>

#include "DxfTestSupport.h"
#include "geometry/MavaSpline.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/RecordingViewports.h"

namespace {

using TGroups = std::vector<std::pair<int, std::string>>;

// Gives the file's bytes unchanged. A file that can't be opened gives an empty string, the same as
// an empty file does.
std::string ReadBytes(const std::string& Name) {
  QFile f(QString::fromStdString(Name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Opened without text translation, so the CR LF of the drawing reaches the disk as it is. A file
// already there is overwritten. The ASSERT leaves only this function; the calling test goes on.
void WriteBytes(const std::string& Name, const std::string& Bytes) {
  QFile f(QString::fromStdString(Name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes.data(), static_cast<qint64>(Bytes.size()));
}

// The value that follows group 9 Name in a HEADER.
std::string HeaderValue(const TGroups& Header, const std::string& Name) {
  // Returns a single group, which for a point variable is its X. The marker "<missing>" keeps an
  // absent variable apart from one with an empty value, such as $DIMBLK.
  for (std::size_t i = 0; i + 1 < Header.size(); ++i)
    if (Header[i].first == 9 && Header[i].second == Name) return Header[i + 1].second;
  return "<missing>";
}

// A drawing with two layers and no entities, as an export starts one.
std::unique_ptr<TMavaDXF2000Object> DrawingWithLayers() {
  // Colours are written blue, green, red: 0x0000FF is red and 0xFF0000 is blue. The blank in
  // "Water lines" is there on purpose, since it comes out as an underscore in the file.
  auto doc = TMavaDXF2000Object::Create();
  doc->AddLayer("Stations", 0x0000FF, "Solid", 0.25f);
  doc->AddLayer("Water lines", 0xFF0000, "Dash dot", 0.0f);
  return doc;
}

// Handles are handed out in order of creation, so these numbers pin down the order in which a new
// drawing builds its parts. Adding, removing or moving a built-in object shifts the handles behind
// it and breaks the listings of this file that quote them.
TEST(DxfDocument, NewDrawingHandles) {
  auto doc = TMavaDXF2000Object::Create();
  // The drawing itself has no handle; -1 stands for none.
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
  // The blocks lie two apart because the end of each block has a handle too: 14C with 14D, 14E
  // with 14F, 150 with 151. The objects section follows with 152.
  EXPECT_EQ(doc->Blocks->BuiltIn[0].Handle, 0x14C);
  EXPECT_EQ(doc->Blocks->BuiltIn[1].Handle, 0x14E);
  EXPECT_EQ(doc->Blocks->BuiltIn[2].Handle, 0x150);
  EXPECT_EQ(doc->Blocks->BuiltIn[0].BlockRecordHandle, 0x170);
  EXPECT_EQ(doc->Tables->Table(K::TkDimStyle).Items(0)->Handle, 0x153);
  EXPECT_EQ(doc->Tables->LayerTable().Items(0)->Handle, 0x154);
  EXPECT_EQ(doc->Tables->Table(K::TkLType).Count(), 24);
  // The last of the 24 line types. Counted on from layer "0" at 0x154, the first is 0x155, and
  // 0x155 + 23 = 0x16C.
  EXPECT_EQ(doc->Tables->Table(K::TkLType).Items(23)->Handle, 0x16C);
  EXPECT_EQ(doc->Tables->Table(K::TkBlockRecord).Items(2)->Handle, 0x172);
  // The counter holds the next free handle, one above the last block record at 0x172.
  EXPECT_EQ(doc->HandleCounter, 0x173);
  // Each layer an export adds takes the next value.
  EXPECT_EQ(doc->AddLayer("A", 0, "solid", 0)->Handle, 0x173);
  EXPECT_EQ(doc->AddLayer("B", 0, "solid", 0)->Handle, 0x174);
  // Clear starts over.
  doc->Clear();
  // The two added layers had moved the counter to 0x175. Clear builds the default content again,
  // so it returns to 0x173 and the layer table holds only the built-in layer.
  EXPECT_EQ(doc->HandleCounter, 0x173);
  EXPECT_EQ(doc->Tables->LayerTable().Count(), 1);
}

TEST(DxfDocument, AddLayerConvertsNamesColoursAndWeights) {
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* a = doc->AddLayer("Hull lines", 0x00FF00, "Dash dot", 0.25f);
  EXPECT_EQ(a->Name(), "Hull_lines");
  // 0x00FF00 is pure green, which the nearest colour search turns into index 3.
  EXPECT_EQ(a->Color, 3);
  EXPECT_EQ(a->LineType, "Dash_dot");
  // The weight is stored in hundredths: 0.25 becomes 25. In the next call 0.125 gives 12.5, which
  // rounds to 12.
  EXPECT_EQ(a->LineWeight, 25);
  EXPECT_EQ(doc->AddLayer("", 0, "SOLID", 0.125f)->LineType, "Continuous");
  EXPECT_EQ(doc->Tables->LayerTable().Items(2)->AsLayer()->LineWeight, 12);  // ties to even
  // Found by name without regard to case; the first of equal names wins.
  EXPECT_EQ(doc->FindLayer("HULL_LINES"), a);
  // After its blank is replaced this name differs from the first layer's only in case. It becomes
  // a second layer, at index 3, and the lookup still returns the older one.
  doc->AddLayer("hull lines", 0, "solid", 0);
  EXPECT_EQ(doc->FindLayer("Hull_Lines"), a);
  // The built-in layer stands at index 0, ahead of the layer added with an empty name at index 2.
  EXPECT_EQ(doc->FindLayer("0"), doc->Tables->LayerTable().Items(0));
  EXPECT_EQ(doc->FindLayer("none"), nullptr);
  // The lookup has to follow a rename: the old name now leads to the second layer, which the first
  // had hidden, and the new name leads to the first.
  a->SetName("Renamed");
  EXPECT_EQ(doc->FindLayer("hull_lines"), doc->Tables->LayerTable().Items(3));
  EXPECT_EQ(doc->FindLayer("renamed"), a);
}

TEST(DxfDocument, R12HoldsTablesAndEntitiesOnly) {
  auto doc = TMavaDXF2000Object::Create();
  const std::string text = doc->WriteToBytes(VAcad12);
  EXPECT_EQ(DxfSectionNames(text), (std::vector<std::string>{"TABLES", "ENTITIES"}));
  // The end mark is ten bytes long: three for the code, three for EOF and two for each of the two
  // line ends.
  EXPECT_EQ(text.substr(text.size() - 10), "  0\r\nEOF\r\n");
  std::vector<std::string> tables;
  const TGroups groups = DxfSection(text, "TABLES");
  // A table's name is the group right behind its "0 TABLE" pair.
  for (std::size_t i = 0; i + 1 < groups.size(); ++i)
    if (groups[i] == std::pair<int, std::string>{0, "TABLE"}) tables.push_back(groups[i + 1].second);
  EXPECT_EQ(tables, (std::vector<std::string>{"VPORT", "LTYPE", "LAYER"}));
  // No handles or subclass markers in the R12 table frames.
  EXPECT_EQ((TGroups(groups.begin(), groups.begin() + 3)), (TGroups{{0, "TABLE"}, {2, "VPORT"}, {70, "1"}}));
  // Group 100 carries subclass markers, which belong to R13 and later.
  for (const auto& g : groups) EXPECT_NE(g.first, 100);
}

TEST(DxfDocument, HeaderPerVersion) {
  auto doc = TMavaDXF2000Object::Create();
  const TGroups r13 = DxfSection(doc->WriteToBytes(VAcad13), "HEADER");
  const TGroups r14 = DxfSection(doc->WriteToBytes(VAcad14), "HEADER");
  EXPECT_EQ(HeaderValue(r13, "$ACADVER"), "AC1012");
  EXPECT_EQ(HeaderValue(r14, "$ACADVER"), "AC1014");
  // These three variables are written for R14 but not for R13; $SAVEIMAGES below is the other way
  // round.
  for (const char* r14only : {"$ACADMAINTVER", "$PROXYGRAPHICS", "$MEASUREMENT"}) {
    EXPECT_EQ(HeaderValue(r13, r14only), "<missing>") << r14only;
    EXPECT_NE(HeaderValue(r14, r14only), "<missing>") << r14only;
  }
  EXPECT_EQ(HeaderValue(r13, "$SAVEIMAGES"), "1");
  EXPECT_EQ(HeaderValue(r14, "$SAVEIMAGES"), "<missing>");
  // Hexadecimal, and one above the counter of a new drawing, which stands at 0x173.
  EXPECT_EQ(HeaderValue(r14, "$HANDSEED"), "174");
  EXPECT_EQ(HeaderValue(r14, "$LUNITS"), "2");
  EXPECT_EQ(HeaderValue(r14, "$MEASUREMENT"), "1");
  EXPECT_EQ(HeaderValue(r14, "$DIMALTF"), "0.0394");
  EXPECT_EQ(HeaderValue(r14, "$DIMEXO"), "0.625");
  // Extents of an empty drawing, and the limits copied from them.
  const auto at = [&](const std::string& name) {
    // Takes the three groups behind the variable's name whatever they are. A point in the plane
    // has two coordinates, so for $LIMMAX the third group is the name of the next variable, which
    // shows that no Z was written.
    for (std::size_t i = 0; i < r14.size(); ++i)
      if (r14[i] == std::pair<int, std::string>{9, name}) return TGroups(r14.begin() + i + 1, r14.begin() + i + 4);
    return TGroups{};
  };
  EXPECT_EQ(at("$EXTMIN"), (TGroups{{10, "0.0"}, {20, "0.0"}, {30, "0.0"}}));
  EXPECT_EQ(at("$EXTMAX"), (TGroups{{10, "1.0"}, {20, "1.0"}, {30, "1.0"}}));
  EXPECT_EQ(at("$LIMMAX"), (TGroups{{10, "1.0"}, {20, "1.0"}, {9, "$ORTHOMODE"}}));
  // Switching to imperial units turns $MEASUREMENT from 1 to 0.
  doc->SetImperialUnits(true);
  EXPECT_EQ(HeaderValue(DxfSection(doc->WriteToBytes(VAcad14), "HEADER"), "$MEASUREMENT"), "0");
}

TEST(DxfDocument, ClassesBlocksAndObjects) {
  auto doc = TMavaDXF2000Object::Create();
  const std::string r13 = doc->WriteToBytes(VAcad13), r14 = doc->WriteToBytes(VAcad14);
  const TGroups classes = DxfSection(r14, "CLASSES");
  // Fourteen records of seven groups each: 0, 1, 2, 3, 90, 280 and 281. The fixed length is what
  // makes the index arithmetic below valid, hence the ASSERT.
  ASSERT_EQ(classes.size(), 14u * 7u);
  for (std::size_t i = 0; i < 14; ++i) {
    EXPECT_EQ(classes[i * 7].second, "CLASS");
    // The flag is padded with blanks. DxfGroups doesn't trim values, so the padding is part of the
    // comparison.
    EXPECT_EQ(classes[i * 7 + 5], (std::pair<int, std::string>{280, "     0"}));
    EXPECT_EQ(classes[i * 7 + 6], (std::pair<int, std::string>{281, "     0"}));
  }
  // Offset 3 in a record is its application name. The records at index 9 and 10 are the two that
  // don't use "ObjectDBX Classes".
  EXPECT_EQ(classes[9 * 7 + 3].second, "ISM");
  EXPECT_EQ(classes[10 * 7 + 3].second, "SCENEOE");

  const TGroups blocks = DxfSection(r14, "BLOCKS");
  // BLOCK and ENDBLK of one built-in block take 19 groups together, so the next block starts at
  // index 19. Both name the same block record, 170, as their owner.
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
  // One marker for each of the eight dictionaries, and none in R14.
  EXPECT_EQ(count(objects13, {1000, "TREAT_AS_HARD"}), 8);
  EXPECT_EQ(count(objects14, {1000, "TREAT_AS_HARD"}), 0);
  // Two hits are expected: the entry in the root dictionary that points to the record, and the
  // record's own handle. The two must change together, or the entry points nowhere.
  EXPECT_EQ(count(objects13, {350, "124"}) + count(objects13, {5, "124"}), 2);
  EXPECT_EQ(count(objects14, {350, "125"}) + count(objects14, {5, "125"}), 2);
  EXPECT_EQ(count(objects14, {0, "DICTIONARY"}), 8);
  EXPECT_EQ(count(objects14, {8, "Orlavo"}), 1);
}

// The HEADER of a new drawing, variable by variable: name, value group and
// value ("*" marks a point, whose coordinates follow; "R13" and "R14" the
// variables of one version only). $LUNITS is 2 (decimal units), not the
// insertion-units code.
struct THeaderEntry {
  const char* Name;
  // 10 marks a point and makes HeaderListing write one group for each coordinate. Other codes give
  // a single group.
  int Code;
  // The coordinates of a point are separated by blanks. "<version>" is replaced by the code of the
  // version asked for.
  const char* Value;
  // Null means that the variable belongs to both versions.
  const char* Only = nullptr;
};

// The order matters as much as the values, since the test compares the header group by group. A
// new variable has to go in at the place where the writer puts it.
std::vector<THeaderEntry> NewDrawingHeader() {
  std::vector<THeaderEntry> h = {
      {"$ACADVER", 1, "<version>"}, {"$ACADMAINTVER", 70, "0", "R14"}, {"$DWGCODEPAGE", 3, "ANSI_1252"},
      {"$INSBASE", 10, "0.0 0.0 0.0"}, {"$EXTMIN", 10, "0.0 0.0 0.0"}, {"$EXTMAX", 10, "1.0 1.0 1.0"},
      {"$LIMMIN", 10, "0.0 0.0"}, {"$LIMMAX", 10, "1.0 1.0"}, {"$ORTHOMODE", 70, "0"}, {"$REGENMODE", 70, "1"},
      {"$FILLMODE", 70, "1"}, {"$QTEXTMODE", 70, "0"}, {"$MIRRTEXT", 70, "1"}, {"$DRAGMODE", 70, "2"},
      {"$LTSCALE", 40, "1.0"}, {"$OSMODE", 70, "125"}, {"$ATTMODE", 70, "1"}, {"$TEXTSIZE", 40, "2.5"},
      {"$TRACEWID", 40, "1.0"}, {"$TEXTSTYLE", 7, "STANDARD"}, {"$CLAYER", 8, "0"}, {"$CELTYPE", 6, "BYLAYER"},
      {"$CECOLOR", 62, "256"}, {"$CELTSCALE", 40, "1.0"}, {"$DELOBJ", 70, "1"}, {"$DISPSILH", 70, "0"},
      {"$DIMSCALE", 40, "1.0"}, {"$DIMASZ", 40, "2.5"}, {"$DIMEXO", 40, "0.625"}, {"$DIMDLI", 40, "3.75"},
      {"$DIMRND", 40, "0.0"}, {"$DIMDLE", 40, "0.0"}, {"$DIMEXE", 40, "1.25"}, {"$DIMTP", 40, "0.0"},
      {"$DIMTM", 40, "0.0"}, {"$DIMTXT", 40, "2.5"}, {"$DIMCEN", 40, "2.5"}, {"$DIMTSZ", 40, "0.0"},
      {"$DIMTOL", 70, "0"}, {"$DIMLIM", 70, "0"}, {"$DIMTIH", 70, "0"}, {"$DIMTOH", 70, "0"}, {"$DIMSE1", 70, "0"},
      {"$DIMSE2", 70, "0"}, {"$DIMTAD", 70, "1"}, {"$DIMZIN", 70, "8"}, {"$DIMBLK", 1, ""}, {"$DIMASO", 70, "1"},
      {"$DIMSHO", 70, "1"}, {"$DIMPOST", 1, ""}, {"$DIMAPOST", 1, ""}, {"$DIMALT", 70, "0"}, {"$DIMALTD", 70, "4"},
      {"$DIMALTF", 40, "0.0394"}, {"$DIMLFAC", 40, "1.0"}, {"$DIMTOFL", 70, "1"}, {"$DIMTVP", 40, "0.0"},
      {"$DIMTIX", 70, "0"}, {"$DIMSOXD", 70, "0"}, {"$DIMSAH", 70, "0"}, {"$DIMBLK1", 1, ""}, {"$DIMBLK2", 1, ""},
      {"$DIMSTYLE", 2, "Standard"}, {"$DIMCLRD", 70, "0"}, {"$DIMCLRE", 70, "0"}, {"$DIMCLRT", 70, "0"},
      {"$DIMTFAC", 40, "1.0"}, {"$DIMGAP", 40, "0.625"}, {"$DIMJUST", 70, "0"}, {"$DIMSD1", 70, "0"},
      {"$DIMSD2", 70, "0"}, {"$DIMTOLJ", 70, "1"}, {"$DIMTZIN", 70, "0"}, {"$DIMALTZ", 70, "0"},
      {"$DIMALTTZ", 70, "0"}, {"$DIMFIT", 70, "3"}, {"$DIMUPT", 70, "0"}, {"$DIMUNIT", 70, "2"},
      {"$DIMDEC", 70, "4"}, {"$DIMTDEC", 70, "4"}, {"$DIMALTU", 70, "2"}, {"$DIMALTTD", 70, "2"},
      {"$DIMTXSTY", 7, "STANDARD"}, {"$DIMAUNIT", 70, "0"}, {"$DIMFXL", 40, "1.0"}, {"$DIMFXLON", 70, "0"},
      {"$DIMJOGANG", 40, "0.78"}, {"$DIMTFILL", 70, "0"}, {"$DIMTFILLCLR", 70, "0"}, {"$DIMARCSYM", 70, "0"},
      {"$DIMLTYPE", 6, ""}, {"$DIMLTEX1", 6, ""}, {"$DIMLTEX2", 6, ""}, {"$DIMTXTDIRECTION", 70, "0"},
      {"$LUNITS", 70, "2"}, {"$LUPREC", 70, "4"}, {"$SKETCHINC", 40, "1.0"}, {"$FILLETRAD", 40, "1.0"},
      {"$AUNITS", 70, "0"}, {"$AUPREC", 70, "0"}, {"$MENU", 1, "."}, {"$ELEVATION", 40, "0.0"},
      {"$PELEVATION", 40, "0.0"}, {"$THICKNESS", 40, "0.0"}, {"$LIMCHECK", 70, "0"}, {"$BLIPMODE", 70, "0"},
      {"$CHAMFERA", 40, "10.0"}, {"$CHAMFERB", 40, "10.0"}, {"$CHAMFERC", 40, "10.0"}, {"$CHAMFERD", 40, "10.0"},
      {"$SKPOLY", 70, "0"}, {"$TDCREATE", 40, "0.0"}, {"$TDUPDATE", 40, "0.0"}, {"$TDINDWG", 40, "0.0"},
      {"$TDUSRTIMER", 40, "0.0"}, {"$USRTIMER", 70, "1"}, {"$ANGBASE", 50, "0.0"}, {"$ANGDIR", 70, "0"},
      {"$PDMODE", 70, "98"}, {"$PDSIZE", 40, "0.0"}, {"$PLINEWID", 40, "0.0"}, {"$COORDS", 70, "2"},
      {"$SPLFRAME", 70, "0"}, {"$SPLINETYPE", 70, "6"}, {"$ATTDIA", 70, "0"}, {"$ATTREQ", 70, "1"},
      {"$HANDLING", 70, "1"}, {"$SPLINESEGS", 70, "8"}, {"$HANDSEED", 5, "174"}, {"$SURFTAB1", 70, "6"},
      {"$SURFTAB2", 70, "6"}, {"$SURFTYPE", 70, "6"}, {"$SURFU", 70, "6"}, {"$SURFV", 70, "6"},
      {"$UCSNAME", 2, ""}, {"$UCSORG", 10, "0.0 0.0 0.0"}, {"$UCSXDIR", 10, "1.0 0.0 0.0"},
      {"$UCSYDIR", 10, "0.0 1.0 0.0"}, {"$PUCSNAME", 2, ""}, {"$PUCSORG", 10, "0.0 0.0 0.0"},
      {"$PUCSXDIR", 10, "1.0 0.0 0.0"}, {"$PUCSYDIR", 10, "0.0 1.0 0.0"}, {"$USERI1", 70, "0"},
      {"$USERI2", 70, "0"}, {"$USERI3", 70, "0"}, {"$USERI4", 70, "0"}, {"$USERI5", 70, "0"},
      {"$USERR1", 40, "0.0"}, {"$USERR2", 40, "0.0"}, {"$USERR3", 40, "0.0"}, {"$USERR4", 40, "0.0"},
      {"$USERR5", 40, "0.0"}, {"$WORLDVIEW", 70, "0"}, {"$SHADEDGE", 70, "3"}, {"$SHADEDIF", 70, "70"},
      {"$TILEMODE", 70, "1"}, {"$MAXACTVP", 70, "48"}, {"$PINSBASE", 10, "0.0 0.0 0.0"}, {"$PLIMCHECK", 70, "0"},
      {"$PEXTMIN", 10, "0.0 0.0 0.0"}, {"$PEXTMAX", 10, "0.0 0.0 0.0"}, {"$PLIMMIN", 10, "0.0 0.0"},
      {"$PLIMMAX", 10, "0.0 0.0"}, {"$UNITMODE", 70, "0"}, {"$VISRETAIN", 70, "1"}, {"$PLINEGEN", 70, "0"},
      {"$PSLTSCALE", 70, "1"}, {"$TREEDEPTH", 70, "3020"}, {"$PICKSTYLE", 70, "1"}, {"$CMLSTYLE", 2, "STANDARD"},
      {"$CMLJUST", 70, "0"}, {"$CMLSCALE", 40, "1.0"}, {"$PROXYGRAPHICS", 70, "1", "R14"},
      {"$MEASUREMENT", 70, "1", "R14"}, {"$SAVEIMAGES", 70, "1", "R13"}};
  return h;
}

// The groups of the listing for one version.
TGroups HeaderListing(const char* Version) {
  TGroups out;
  for (const THeaderEntry& e : NewDrawingHeader()) {
    // Passes over variables of the other version, so a single table serves both.
    if (e.Only && std::string(e.Only) != Version) continue;
    out.emplace_back(9, e.Name);
    if (e.Code != 10) {
      out.emplace_back(e.Code, std::string(e.Value) == "<version>"
                                   ? (std::string(Version) == "R13" ? "AC1012" : "AC1014")
                                   : e.Value);
      continue;
    }
    std::istringstream xyz(e.Value);
    std::string v;
    // The codes go up by ten per coordinate: "1.0 1.0 1.0" gives 10, 20 and 30, and a value with
    // two numbers ends at 20.
    for (int code = 10; xyz >> v; code += 10) out.emplace_back(code, v);
  }
  return out;
}

// The OBJECTS section of a new drawing for R13 (Hard) or R14.
TGroups ObjectsListing(bool Hard) {
  // The handle of the DWGPROPS record differs between the versions. It is used twice, in the root
  // dictionary and at the record itself.
  const std::string props = Hard ? "124" : "125";
  TGroups out;
  // Adds the three groups that end a dictionary in R13. For R14 it adds nothing, so the calls
  // below can stand in the sequence for both.
  auto hard = [&] {
    if (Hard) out.insert(out.end(), {{1001, "ACAD"}, {1000, "TREAT_AS_HARD"}, {1070, "0"}});
  };
  // The opening groups shared by the objects below the root. The owner appears twice: inside the
  // reactors list and again as the plain owner.
  auto head = [&](const char* Kind, const std::string& Handle, const char* Owner, const char* Subclass) {
    out.insert(out.end(), {{0, Kind}, {5, Handle}, {102, "{ACAD_REACTORS"}, {330, Owner}, {102, "}"},
                           {330, Owner}, {100, Subclass}});
  };
  // The root dictionary is written by hand because it has owner 0 and no reactors list.
  out.insert(out.end(), {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}});
  // Each handle listed here comes back as the group 5 of a record further down, and the records
  // follow in the same order.
  for (const auto& [name, handle] : std::vector<std::pair<std::string, std::string>>{
           {"ACAD_DETAILVIEWSTYLE", "122"}, {"ACAD_GROUP", "D"}, {"ACAD_IMAGE_VARS", "DC"},
           {"ACAD_MLINESTYLE", "17"}, {"ACAD_SCALELIST", "B6"}, {"ACAD_SECTIONVIEWSTYLE", "123"},
           {"ACDBVARIABLEDICTIONARY", "66"}, {"APPDATA", "E1"}, {"DWGPROPS", props}})
    out.insert(out.end(), {{3, name}, {350, handle}});
  hard();
  head("DICTIONARY", "122", "C", "AcDbDictionary");
  hard();
  head("DICTIONARY", "D", "C", "AcDbDictionary");
  hard();
  // The raster variables aren't a dictionary, so no marker call follows them.
  head("RASTERVARIABLES", "DC", "C", "AcDbRasterVariables");
  out.insert(out.end(), {{90, "0"}, {70, "1"}, {71, "1"}, {72, "5"}});
  head("DICTIONARY", "17", "C", "AcDbDictionary");
  out.insert(out.end(), {{3, "STANDARD"}, {350, "18"}});
  hard();
  head("DICTIONARY", "B6", "C", "AcDbDictionary");
  hard();
  head("DICTIONARY", "123", "C", "AcDbDictionary");
  hard();
  head("DICTIONARY", "66", "C", "AcDbDictionary");
  out.insert(out.end(), {{3, "DIMASSOC"}, {350, "67"}, {3, "HIDETEXT"}, {350, "6B"}});
  hard();
  head("DICTIONARY", "E1", "C", "AcDbDictionary");
  hard();
  head("XRECORD", props, "C", "AcDbXrecord");
  out.insert(out.end(), {{1, "DWGPROPS COOKIE"}, {2, ""}, {3, ""}, {4, ""}, {6, ""}, {7, ""}, {8, "Orlavo"}, {9, ""}});
  // Ten text groups, 300 to 309, with the same value each.
  for (int code = 300; code <= 309; ++code) out.emplace_back(code, "=");
  out.insert(out.end(), {{40, "0.0"}, {41, "2452643.063384271"}, {42, "2456895.289783958"}, {1, ""}, {90, "0"}});
  // From here on the owner is one of the dictionaries below the root: 17 for the line style and 66
  // for the two variables. Their handles 18, 67 and 6B are the ones those dictionaries list.
  head("MLINESTYLE", "18", "17", "AcDbMlineStyle");
  // Group 71 gives the number of elements, 2. Each element then takes three groups: offset, colour
  // and line type.
  out.insert(out.end(), {{2, "STANDARD"}, {70, "0"}, {3, ""}, {62, "256"}, {51, "90.0"}, {52, "90.0"}, {71, "2"},
                         {49, "0.5"}, {62, "256"}, {6, "BYLAYER"}, {49, "-0.5"}, {62, "256"}, {6, "BYLAYER"}});
  head("DICTIONARYVAR", "67", "66", "DictionaryVariables");
  out.insert(out.end(), {{280, "0"}, {1, "2"}});
  head("DICTIONARYVAR", "6B", "66", "DictionaryVariables");
  out.insert(out.end(), {{280, "0"}, {1, "1"}});
  return out;
}

TEST(DxfDocument, NewDrawingListingPerVersion) {
  auto doc = TMavaDXF2000Object::Create();
  // CLASSES: fourteen records, flags and applications as listed.
  const std::tuple<const char*, const char*, const char*, const char*> classList[] = {
      {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", "0"},
      {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", "0"},
      {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", "0"},
      {"DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", "0"},
      {"TABLESTYLE", "AcDbTableStyle", "ObjectDBX Classes", "4095"},
      {"MATERIAL", "AcDbMaterial", "ObjectDBX Classes", "1153"},
      {"VISUALSTYLE", "AcDbVisualStyle", "ObjectDBX Classes", "4095"},
      {"SCALE", "AcDbScale", "ObjectDBX Classes", "1153"},
      {"CELLSTYLEMAP", "AcDbCellStyleMap", "ObjectDBX Classes", "1152"},
      {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", "0"},
      {"SUN", "AcDbSun", "SCENEOE", "1153"},
      {"XRECORD", "AcDbXrecord", "ObjectDBX Classes", "0"},
      {"LWPOLYLINE", "AcDbPolyline", "ObjectDBX Classes", "0"},
      {"HATCH", "AcDbHatch", "ObjectDBX Classes", "0"}};
  TGroups classes;
  // Builds the flat list of groups the writer should give, so that the whole section can be
  // compared at once, order included.
  for (const auto& [record, name, application, flags] : classList)
    classes.insert(classes.end(), {{0, "CLASS"}, {1, record}, {2, name}, {3, application}, {90, flags},
                                   {280, "     0"}, {281, "     0"}});
  // BLOCKS: the three built-in blocks with their handles and block records.
  TGroups blocks;
  // The fields are the name, the handle of the block, the handle of its end, the block record and
  // whether the block lies in paper space.
  const std::tuple<const char*, const char*, const char*, const char*, bool> blockList[] = {
      {"*Model_Space", "14C", "14D", "170", false},
      {"*Paper_Space", "14E", "14F", "171", true},
      {"*Paper_Space0", "150", "151", "172", false}};
  for (const auto& entry : blockList) {
    const auto& [name, handle, end, record, paper] = entry;
    // Captures entry instead of the names bound above, because C++17 doesn't let a lambda capture
    // structured bindings.
    auto common = [&blocks, &entry](const char* Handle) {
      blocks.insert(blocks.end(), {{5, Handle}, {330, std::get<3>(entry)}, {100, "AcDbEntity"}});
      // Group 67 must come ahead of the layer, and only the paper space block has it.
      if (std::get<4>(entry)) blocks.emplace_back(67, "1");
      blocks.emplace_back(8, "0");
    };
    blocks.emplace_back(0, "BLOCK");
    common(handle);
    blocks.insert(blocks.end(), {{100, "AcDbBlockBegin"}, {2, name}, {70, "0"}, {10, "0.0"}, {20, "0.0"},
                                 {30, "0.0"}, {3, name}, {1, name}, {0, "ENDBLK"}});
    // ENDBLK repeats the common groups with a handle of its own, but with the same record and
    // layer.
    common(end);
    blocks.emplace_back(100, "AcDbBlockEnd");
  }
  for (const auto& [version, name] : {std::pair{VAcad13, "R13"}, std::pair{VAcad14, "R14"}}) {
    const std::string text = doc->WriteToBytes(version);
    EXPECT_EQ(DxfSectionNames(text),
              (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}))
        << name;
    const TGroups header = DxfSection(text, "HEADER"), expected = HeaderListing(name);
    // This check doesn't stop the test. The loop then runs over the shorter length, so a size
    // mismatch also shows the first group that differs.
    EXPECT_EQ(header.size(), expected.size()) << name;
    for (std::size_t i = 0; i < std::min(header.size(), expected.size()); ++i) {
      EXPECT_EQ(header[i], expected[i]) << name << " HEADER group " << i;
      if (header[i] != expected[i]) break;  // the rest would only repeat the shift
    }
    EXPECT_EQ(DxfSection(text, "CLASSES"), classes) << name;
    EXPECT_EQ(DxfSection(text, "BLOCKS"), blocks) << name;
    EXPECT_TRUE(DxfSection(text, "ENTITIES").empty()) << name;
    // The hard ownership marks and the other DWGPROPS handle are wanted for R13 only.
    const TGroups objects = DxfSection(text, "OBJECTS"), expectedObjects = ObjectsListing(version == VAcad13);
    EXPECT_EQ(objects.size(), expectedObjects.size()) << name;
    for (std::size_t i = 0; i < std::min(objects.size(), expectedObjects.size()); ++i) {
      EXPECT_EQ(objects[i], expectedObjects[i]) << name << " OBJECTS group " << i;
      if (objects[i] != expectedObjects[i]) break;
    }
  }
  // R12: the tables and the entities only.
  EXPECT_EQ(DxfSectionNames(doc->WriteToBytes(VAcad12)), (std::vector<std::string>{"TABLES", "ENTITIES"}));
}

TEST(DxfDocument, OurFilesOpenInEzdxf) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto doc = DrawingWithLayers();
  QStringList args;
  const std::pair<TDXFVersion, const char*> versions[] = {
      {VAcad12, "AC1009"}, {VAcad13, "AC1012"}, {VAcad14, "AC1014"}};
  for (const auto& [version, text] : versions) {
    // The version code in the name keeps the three files apart in the same folder.
    const std::string name = dir.filePath(QString("drawing-%1.dxf").arg(text)).toStdString();
    WriteBytes(name, doc->WriteToBytes(version));
    // The script works through its arguments in this order, and the output is read back in the
    // same order.
    args << QString::fromStdString(name);
  }
  // Prints one line of five fields per file: the version found in the file, the version after
  // loading, the number of audit errors, the layers and the number of line types. The layer names
  // are joined with a bar, because the fields are split at blanks below. Audit messages go to
  // stderr, which keeps them out of the fields.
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
  // False means that the tool is missing or the run failed. RunEzdxf has already reported what
  // counts as a failure, so the test just ends.
  if (!RunEzdxf(script, args, out)) return;
  std::istringstream lines(out);
  // ezdxf adds its "Defpoints" layer to what it reads.
  std::string loaded, version, errors, layers, linetypes;
  // R12 is checked apart from the other two because ezdxf keeps its version, so both fields read
  // AC1009.
  lines >> loaded >> version >> errors >> layers >> linetypes;
  EXPECT_EQ(loaded, "AC1009");
  EXPECT_EQ(version, "AC1009");
  EXPECT_EQ(errors, "0");
  // The blank of "Water lines" has become an underscore, and "0" is the layer a new drawing starts
  // with.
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
    // The drawing has layers but no entities. A count of 0 shows that the file was understood,
    // whereas -1 would mean that no count was reported.
    EXPECT_EQ(features, 0) << static_cast<int>(version) << out;
  }
}

TEST(DxfDocument, FilesOfEzdxfLoad) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Writes one drawing per version with a line on layer Frames and a circle and a point without a
  // layer of their own. The light polyline is left out for R12, which doesn't know that entity.
  const std::string script =
      "import sys, os, ezdxf\n"
      "for v in ['R12', 'R2000', 'R2004', 'R2007', 'R2010', 'R2013', 'R2018']:\n"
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
                                                       {"R2010", VAcad2010}, {"R2013", VAcad2013},
                                                       {"R2018", VAcad2018}};
  for (const auto& [name, version] : files) {
    // A new recorder for each file, so the message count starts at zero each time.
    TDialogRecorder dialogs;
    auto doc = TMavaDXF2000Object::Create();
    // Has to be set before loading, since the names are gathered while the file is read.
    doc->CollectUnsupported = true;
    const std::string file = dir.filePath(QString(name) + ".dxf").toStdString();
    EXPECT_TRUE(doc->LoadFromFile(file)) << name;
    EXPECT_EQ(dialogs.Count(), 0u) << name << ": " << (dialogs.Count() ? dialogs.Messages()[0].Text : "");
    EXPECT_EQ(doc->Version(), version) << name;
    EXPECT_EQ(doc->FileName, file);
    // The file says "Frames"; the lookup ignores case.
    EXPECT_NE(doc->FindLayer("FRAMES"), nullptr) << name;
    // A point is passed over and noted by name, and that must not make the load fail. The circle
    // is read as an entity, so its name is not noted.
    EXPECT_TRUE(doc->UnsupportedNames.count("POINT")) << name;
    EXPECT_FALSE(doc->UnsupportedNames.count("CIRCLE")) << name;
    // Of the entities in the file only the line names this layer.
    EXPECT_EQ(doc->FindLayer("FRAMES")->EntityCount(), 1) << name;
    // What was read is written again as R14 and read back.
    auto again = TMavaDXF2000Object::Create();
    // Filled by LoadFromBytes and shown in the failure text to find the place in the written file.
    std::int32_t line = 0;
    EXPECT_TRUE(again->LoadFromBytes(doc->WriteToBytes(VAcad14), line)) << name << " line " << line;
    EXPECT_EQ(again->Version(), VAcad14);
  }
}

TEST(DxfDocument, OwnFilesRoundTripByteForByte) {
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    auto doc = DrawingWithLayers();
    // The bytes of the first writing are the reference. Reading them and writing again must add,
    // lose or reorder nothing.
    const std::string first = doc->WriteToBytes(version);
    auto read = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    ASSERT_TRUE(read->LoadFromBytes(first, line)) << version << " line " << line;
    EXPECT_EQ(read->WriteToBytes(version), first) << version;
    // LF-only line ends read the same.
    std::string lf = first;
    // Taking out the CRs leaves plain LF line ends. The writer uses CR LF in any case, so the
    // result must still equal the first text.
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    auto fromLf = TMavaDXF2000Object::Create();
    ASSERT_TRUE(fromLf->LoadFromBytes(lf, line)) << version;
    EXPECT_EQ(fromLf->WriteToBytes(version), first) << version;
    // New objects never take a handle the file uses.
    if (version == VAcad12) continue;
    // R12 is skipped above because its files hold no handles from which the counter could be set.
    // For the others the counter must continue where the written drawing left off, or a new object
    // would get a handle that is taken.
    EXPECT_EQ(read->HandleCounter, doc->HandleCounter);
    // The blocks are kept as read; the built-in entries keep the file's handles.
    EXPECT_EQ(read->Blocks->BlockCount(), 3);
    ASSERT_NE(read->Blocks->FindBlock("*MODEL_SPACE"), nullptr);
    // The block keeps the handle from the file, so references to it stay valid.
    EXPECT_EQ(read->Blocks->FindBlock("*MODEL_SPACE")->Handle, 0x14C);
    EXPECT_EQ(read->Blocks->BuiltIn[0].BlockRecordHandle, 0x170);
  }
}

TEST(DxfDocument, AcadverAcceptedAndRefused) {
  const std::pair<const char*, bool> cases[] = {{"AC1009", true}, {"AC1012", true},  {"AC1015", true},
                                                {"AC1027", true}, {"AC1032", true},  {"AC1033", false},
                                                {"ac1009", false},
                                                {"", false}};
  for (const auto& [text, accepted] : cases) {
    // The smallest file that carries a version: a HEADER with this one variable and the end mark.
    const std::string file = std::string("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\n") + text +
                             "\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    auto doc = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    // Codes beyond the known ones, lower case and an empty value make the whole load fail, not
    // just the variable.
    EXPECT_EQ(doc->LoadFromBytes(file, line), accepted) << text;
  }
  // "$ACADVER" must be followed by a group 1.
  auto doc = TMavaDXF2000Object::Create();
  std::int32_t line = 0;
  EXPECT_FALSE(doc->LoadFromBytes("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  3\nAC1009\n  0\nENDSEC\n", line));
  // Without a HEADER the version stays.
  EXPECT_TRUE(doc->LoadFromBytes("  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", line));
  // VAcad2010 is the version a new drawing starts with. The refused load before it didn't change
  // it either.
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
  // Two unknown parts in one file: a whole section, and a table inside TABLES. Both are skipped up
  // to their own end mark, so the LAYER table behind them is still found.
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
  // A failed load doesn't take over the file's name.
  EXPECT_EQ(doc->FileName, "noname");

  // Missing files, cut-short sections, counts larger than the file.
  EXPECT_FALSE(doc->LoadFromFile(dir.filePath("none.dxf").toStdString()));
  EXPECT_EQ(dialogs.Messages().back().Text, "File does not exist");
  // In turn: a variable without its value, a section without a name, a class count far larger than
  // the file, a section that never ends, and an entity outside a section. Each must end in a plain
  // false.
  for (const char* bad :
       {"  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n", "  0\nSECTION\n  2\n",
        "  0\nSECTION\n  2\nCLASSES\n 90\n99999999\n", "  0\nSECTION\n  2\nODD\n  0\nTHING\n", "  0\nLINE\n"})
    EXPECT_FALSE(doc->LoadFromBytes(bad, line)) << bad;
  // A comment in front of the end mark is passed over.
  EXPECT_TRUE(doc->LoadFromBytes("999\ncomment\n  0\nEOF\n", line));
  // An empty text counts as an empty drawing, not as an error.
  EXPECT_TRUE(doc->LoadFromBytes("", line));
}

TEST(DxfDocument, SaveKeepsABackupAndReportsFailures) {
  TDialogRecorder dialogs;
  QTemporaryDir dir;
  auto doc = DrawingWithLayers();
  // SaveToFile takes no version; it writes the one set on the drawing.
  doc->SetVersion(VAcad14);
  const std::string asTxt = dir.filePath("lines.txt").toStdString();
  const std::string dxf = dir.filePath("lines.dxf").toStdString();
  const std::string bak = dir.filePath("lines.bak").toStdString();
  ASSERT_TRUE(doc->SaveToFile(asTxt));
  // The extension is replaced, so asking for lines.txt writes lines.dxf and leaves no file under
  // the name given.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(asTxt)));
  const std::string first = ReadBytes(dxf);
  EXPECT_EQ(first, doc->WriteToBytes(VAcad14));
  doc->SetVersion(VAcad12);
  // Saved in another version on purpose: the old and the new content differ, so the checks can
  // tell which of them ended up in the backup.
  ASSERT_TRUE(doc->SaveToFile(dxf));
  EXPECT_EQ(ReadBytes(bak), first);
  EXPECT_EQ(ReadBytes(dxf), doc->WriteToBytes(VAcad12));
  EXPECT_EQ(dialogs.Count(), 0u);
  // No folder to write in: false and the three-line message.
  EXPECT_FALSE(doc->SaveToFile(dir.filePath("missing/lines.dxf").toStdString()));
  // Only the failed save shows a message; the two good ones before it were silent.
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text,
            "Unable to create a backup file!\nFile is locked or in use!\nData has not been saved to file!");
  // An entity without a layer cannot be written: the old file stays.
  const std::string before = ReadBytes(dxf);
  // The segment belongs to the drawing but was never added to a layer.
  auto orphan = DXFCreate<TDxfTestSegment>(doc->Entities.get());
  doc->Entities->Add(std::move(orphan));
  EXPECT_FALSE(doc->SaveToFile(dxf));
  // The failure has to come before the old file is touched, or a drawing that can't be written
  // would destroy the last good one.
  EXPECT_EQ(ReadBytes(dxf), before);
  EXPECT_EQ(dialogs.Count(), 2u);
}

TEST(DxfDocument, SaveAsOffersThreeVersionsAndRestoresTheVersion) {
  TDialogRecorder dialogs;
  TFileDialogRecorder files;
  QTemporaryDir dir;
  auto doc = DrawingWithLayers();
  std::string name = dir.filePath("plan.txt").toStdString();
  // Answers the dialog with a name without extension and with the second filter, which is R13.
  files.Accept(dir.filePath("chosen").toStdString(), 2);
  EXPECT_TRUE(doc->SaveAs(name));
  ASSERT_EQ(files->Saved.size(), 1u);
  const TFileDialogRequest& request = files->Saved[0];
  EXPECT_EQ(request.Filter, "Autocad DXF R14|*.dxf|Autocad DXF R13|*.dxf|Autocad DXF R12|*.dxf");
  EXPECT_EQ(request.FilterIndex, 0);  // a new drawing's version is none of the three
  // The dialog is offered the bare file name with the folder removed and the extension changed to
  // dxf.
  EXPECT_EQ(request.FileName, "plan.dxf");
  EXPECT_TRUE(request.OverwritePrompt);
  // The name is passed by reference and comes back as the file that was written, extension
  // included.
  EXPECT_EQ(name, dir.filePath("chosen.dxf").toStdString());
  // AC1012 is R13, so the filter chosen in the dialog decides the version of the file.
  EXPECT_EQ(HeaderValue(DxfSection(ReadBytes(name), "HEADER"), "$ACADVER"), "AC1012");
  // The version chosen is used for this save only; the drawing goes back to the one it had.
  EXPECT_EQ(doc->Version(), VAcad2010);
  // A drawing read as R12 preselects R12; cancelling writes nothing.
  doc->SetVersion(VAcad12);
  files.Cancel();
  std::string other = dir.filePath("x.dxf").toStdString();
  EXPECT_FALSE(doc->SaveAs(other));
  // Filters count from 1 and R12 is the third; 0 above meant that none was preselected.
  EXPECT_EQ(files->Saved[1].FilterIndex, 3);
  // Even when cancelled, the caller's name has already lost its folder.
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
  // The plain pointer is kept because ownership moves to the entities section below, and the test
  // goes on using the segment.
  TDxfTestSegment* s = segment.get();
  layer->AddEntity(s);
  doc->Entities->Add(std::move(segment));
  // The layer took 0x173, the first free handle of a new drawing, so the segment gets the next
  // one.
  EXPECT_EQ(s->Handle, 0x174);
  EXPECT_EQ(s->Layer(), layer);
  s->SetColor(layer->RGBColor());
  // Setting the colour the layer already has stores 256, which means "by layer", and not a palette
  // index.
  EXPECT_EQ(s->Color, 256);
  s->LineType = "BYLAYER";
  TDXFWriter r14, r12;
  s->Write(r14, VAcad14);
  s->Write(r12, VAcad12);
  const TGroups g14 = DxfGroups(r14.Text()), g12 = DxfGroups(r12.Text());
  // Neither a line type nor a colour is written, since both come from the layer: group 8 is
  // followed directly by the subclass marker.
  EXPECT_EQ(TGroups(g14.begin(), g14.begin() + 5),
            (TGroups{{0, "LINE"}, {5, "174"}, {100, "AcDbEntity"}, {8, "Frames"}, {100, "AcDbLine"}}));
  EXPECT_EQ(TGroups(g12.begin(), g12.begin() + 2), (TGroups{{0, "LINE"}, {8, "Frames"}}));
  // The coordinates follow the layer at once in R12, with no subclass marker and no line type or
  // colour in between.
  EXPECT_EQ(g12[2].first, 10);
  s->LineType = "DASHED";
  s->SetColor(0x00FF00);
  TDXFWriter dashed;
  s->Write(dashed, VAcad12);
  const TGroups gd = DxfGroups(dashed.Text());
  // The first two groups are the kind and the layer. With values of its own the segment writes
  // line type and colour next, and green is index 3.
  EXPECT_EQ(TGroups(gd.begin() + 2, gd.begin() + 4), (TGroups{{6, "DASHED"}, {62, "3"}}));
  // Outside a drawing: no handle, the counter does not move.
  const std::int32_t counter = doc->HandleCounter;
  // Without an owner there is no drawing to take a handle from.
  auto loose = DXFCreate<TDxfTestSegment>(nullptr);
  EXPECT_EQ(loose->Handle, -1);
  EXPECT_EQ(doc->HandleCounter, counter);
  TDXFWriter none;
  // The loose segment has no layer to name in group 8, so writing throws instead of producing an
  // incomplete entity.
  EXPECT_THROW(loose->Write(none, VAcad14), std::runtime_error);
}

TEST(DxfEntityBase, ReadEntitiesKeepsKnownAndSkipsTheRest) {
  auto doc = TMavaDXF2000Object::Create();
  // The owner ties the container to the drawing, which is how the layer of an entity read here
  // gets looked up or made there.
  auto container = DXFCreate<TDxfTestContainer>(doc->Entities.get());
  TDXFLines lines(
      std::string("  0\nLINE\n  5\n1F0\n  8\nDeck\n 10\n1.5\n 11\n2\n  0\nHATCH\n  8\nDeck\n 10\n0\n"
                  "  0\nVERTEX\n 10\n1\n  0\nHATCH\n  0\nENDSEC\n  0\nLINE\n"));
  std::vector<std::unique_ptr<TMavaDXF2000Entity>> entities;
  TDXFNameList unsupported;
  std::int32_t index = 1;
  EXPECT_TRUE(container->ReadEntities(lines, &unsupported, entities, "ENDSEC", index));
  // The text has 24 lines up to and including ENDSEC, so reading goes on at 25. The LINE behind it
  // is left for the next reader, which is why one entity is expected.
  EXPECT_EQ(index, 25);
  ASSERT_EQ(entities.size(), 1u);
  // The cast holds because the test container creates nothing but TDxfTestSegment.
  auto* line = static_cast<TDxfTestSegment*>(entities[0].get());
  // The handle comes from group 5 of the text and replaces the one given at creation.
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
  // DXFParseReal refuses "1.5x", TDxfTestSegment::ReadGroup sets Error, and the whole read returns
  // false.
  EXPECT_FALSE(container->ReadEntities(bad, nullptr, entities, "ENDSEC", index));
  // The layer forgets entities that go.
  TMavaDXF2000Layer* deck = doc->FindLayer("Deck");
  // Destroying the entities must take them off their layer, or the layer would keep pointers to
  // objects that are gone.
  entities.clear();
  EXPECT_EQ(deck->EntityCount(), 0);
}

TEST(DxfEntityBase, SamplingExtentsDrawingAndCurves) {
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer("Frames", 0x0000FF, "solid", 0);
  auto segment = DXFCreate<TDxfTestSegment>(layer);
  TDxfTestSegment* s = segment.get();
  // X rises while Z falls along the segment, so the extents have to be sorted per axis and can't
  // just be the two end points.
  s->A = {1, 2, 3};
  s->B = {3, 2, 1};
  layer->AddEntity(s);
  doc->Entities->Add(std::move(segment));

  T3DCoordinate mn, mx;
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  // The points are sampled when the extents are first asked for, which is why PointCount is 5
  // afterwards.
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
  // Two calls come before the strip and two after it: strip is its index, so strip + 1 + 2 is the
  // total.
  EXPECT_EQ(ops.size(), static_cast<std::size_t>(strip) + 3);
  EXPECT_EQ(strips[0].Points.size(), 5u);
  // The middle of five samples lies at T = 0.5: 1 + 0.5 * (3 - 1) = 2.
  EXPECT_EQ(strips[0].Points[2].X, 2.0);

  TRecordingViewport view;
  doc->Draw(view, identity);
  ASSERT_EQ(view.CallsOf("DrawPolyline2D").size(), 1u);
  EXPECT_EQ(view.CallsOf("DrawPolyline2D")[0].Pixels.size(), 5u);

  doc->Scale(1000.0);
  // Scaling makes the sampled points out of date. They are dropped here and built again when the
  // curves are extracted.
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
  // With its only entity hidden the drawing counts as empty and gets the default extents from 0 to
  // 1, not the size of the scaled segment.
  EXPECT_EQ(mx.X, 1.0);
}

}  // namespace
