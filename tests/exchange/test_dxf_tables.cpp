// The symbol tables of a DXF drawing and their records: the default tables
// of a new drawing, each record's groups per version written and read back,
// the line-type elements of a file, pen styles, scaling, and the tables
// checked against python3-ezdxf in both directions.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cmath>
#include <map>
#include <sstream>

#include "DxfTestSupport.h"
#include "support/RecordingDialogs.h"

namespace {

using TTableGroups = std::vector<std::pair<int, std::string>>;
using K = TMavaDXF2000TablesSection;

// Writes one record alone, with no table or section around it, and splits the text back into code
// and value pairs. The first pair is thus the record's own group 0, which lets the tests below
// count positions from begin(). Values stay text, so a comparison also checks how a number is
// formatted.
TTableGroups RecordGroupsOf(TMavaDXF2000Entity& Record, TDXFVersion Version) {
  TDXFWriter out;
  Record.Write(out, Version);
  return DxfGroups(out.Text());
}

// The codes of a record's head: everything before its name (group 2).
std::vector<int> HeadCodesOf(const TTableGroups& Groups) {
  std::vector<int> codes;
  for (const auto& g : Groups) {
    // The name ends the head. In R12 a DIMSTYLE's name follows its group 0 at once, which gives
    // {0}; with a handle, an owner and two subclass markers before it the result is {0, 5, 330,
    // 100, 100}.
    if (g.first == 2) break;
    codes.push_back(g.first);
  }
  return codes;
}

// Gives the first match, so a caller that wants a later group passes a slice that starts further
// on. The text "<missing>" keeps an absent group apart from one written with an empty value, which
// some of the checks below expect as "".
std::string ValueOfGroup(const TTableGroups& Groups, int Code) {
  for (const auto& g : Groups)
    if (g.first == Code) return g.second;
  return "<missing>";
}

// Each comparison adds 0 or 1. Counting shows a group that is left out as well as one written
// twice, which ValueOfGroup cannot tell from a single one.
int CountOfCode(const TTableGroups& Groups, int Code) {
  int n = 0;
  for (const auto& g : Groups) n += g.first == Code;
  return n;
}

// Reads Text (the pairs after a table's name, up to its ENDTAB) into Table.
bool ReadTableText(TMavaDXF2000Table& Table, const std::string& Text) {
  // Reading replaces what the table held: a new drawing's 24 line types are gone after a text with
  // two records. Tests may therefore read into the default tables and count from index 0.
  TDXFLines lines{std::string(Text)};
  std::int32_t index = 1;
  return Table.Read(lines, nullptr, index);
}

// Null when the record is of another kind than T, which can happen because a table takes records
// of other kinds too. The table goes on owning the record.
template <class T>
T* RecordAt(TMavaDXF2000Table& Table, std::int32_t Index) {
  return dynamic_cast<T*>(Table.Items(Index));
}

TEST(DxfTables, NewDrawingHoldsTheDefaultRecordsInOrderWithTheirHandles) {
  auto doc = TMavaDXF2000Object::Create();
  auto& t = *doc->Tables;
  // Handles 153 ... 172 in the order of creation.
  std::vector<TMavaDXF2000Entity*> order = {t.Table(K::TkDimStyle).Items(0), t.LayerTable().Items(0)};
  // The order here is the order of creation, not that of the tables in a file. Counting on from
  // 0x153: the dimension style, the layer at 0x154, the line types at 0x155 to 0x16C, the viewport
  // at 0x16D, the application at 0x16E, the text style at 0x16F and the block records at 0x170 to
  // 0x172.
  for (int i = 0; i < 24; ++i) order.push_back(t.Table(K::TkLType).Items(i));
  for (K::TTableKind k : {K::TkVPort, K::TkAppID, K::TkStyle}) order.push_back(t.Table(k).Items(0));
  for (int i = 0; i < 3; ++i) order.push_back(t.Table(K::TkBlockRecord).Items(i));
  ASSERT_EQ(order.size(), 32u);
  for (std::size_t i = 0; i < order.size(); ++i) {
    ASSERT_NE(order[i], nullptr) << i;
    // Ties each handle to its position, so a default record added or moved in the middle shifts
    // those after it and fails here. The last one is 0x153 + 31 = 0x172.
    EXPECT_EQ(order[i]->Handle, 0x153 + static_cast<int>(i)) << i;
  }
  const std::pair<K::TTableKind, int> counts[] = {{K::TkAppID, 1}, {K::TkBlockRecord, 3}, {K::TkLayer, 1},
                                                  {K::TkDimStyle, 1}, {K::TkLType, 24}, {K::TkVPort, 1},
                                                  {K::TkStyle, 1}, {K::TkUCS, 0}, {K::TkView, 0}};
  for (const auto& [kind, count] : counts) EXPECT_EQ(t.Table(kind).Count(), count) << kind;
  EXPECT_EQ(RecordAt<TMavaDXF2000DimStyle>(t.Table(K::TkDimStyle), 0)->Name, "Standard");
  EXPECT_EQ(t.LayerTable().Items(0)->AsLayer()->Name(), "0");
  EXPECT_EQ(RecordAt<TMavaDXF2000VPort>(t.Table(K::TkVPort), 0)->Name, "*Active");
  EXPECT_EQ(RecordAt<TMavaDXF2000AppID>(t.Table(K::TkAppID), 0)->Name, "ACAD");
  EXPECT_EQ(RecordAt<TMavaDXF2000Style>(t.Table(K::TkStyle), 0)->Name, "Standard");
  const char* blocks[] = {"*Model_Space", "*Paper_Space", "*Paper_Space0"};
  const int layouts[] = {0x14C, 0x14E, 0x150};
  for (int i = 0; i < 3; ++i) {
    auto* r = RecordAt<TMavaDXF2000BLOCK_RECORD>(t.Table(K::TkBlockRecord), i);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name, blocks[i]);
    EXPECT_EQ(r->LayoutHandle, layouts[i]);
    // The handle is held in two places, in the block record and in the built-in block of the same
    // index. Both must agree, or the block in the file would point at a record that is not there.
    EXPECT_EQ(doc->Blocks->BuiltIn[static_cast<std::size_t>(i)].BlockRecordHandle, r->Handle);
  }
  // Defaults are made once.
  for (K::TTableKind k : {K::TkAppID, K::TkLType, K::TkLayer, K::TkBlockRecord}) {
    const std::int32_t before = t.Table(k).Count();
    // A second call must find the records in place. Without that a drawing would hold, for
    // example, two layers "0".
    t.Table(k).CreateDefaults();
    EXPECT_EQ(t.Table(k).Count(), before) << k;
  }
  const TTableGroups tables = DxfSection(doc->WriteToBytes(VAcad14), "TABLES");
  for (const char* name : {"UCS", "VIEW"}) {
    // The slice begins at the table's name, so the first group 70 after it is that table's own
    // record count. An empty table is still written with its frame and a count of 0.
    auto it = std::find(tables.begin(), tables.end(), std::pair<int, std::string>{2, name});
    ASSERT_NE(it, tables.end()) << name;
    EXPECT_EQ(ValueOfGroup(TTableGroups(it, tables.end()), 70), "0") << name;
  }
  // The VPORT table's frame in R13.
  const TTableGroups r13 = DxfSection(doc->WriteToBytes(VAcad13), "TABLES");
  EXPECT_EQ(TTableGroups(r13.begin(), r13.begin() + 6),
            (TTableGroups{{0, "TABLE"}, {2, "VPORT"}, {5, "143"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "1"}}));
  // Group 5 in the header is the handle seed, which has to lie above the handles in use; the last
  // default record has 172.
  EXPECT_EQ(ValueOfGroup(DxfSection(doc->WriteToBytes(VAcad14), "HEADER"), 5), "174");
}

TEST(DxfTables, DefaultLineTypesCarryTheirPatterns) {
  struct TLineTypeCase {
    int Index;
    const char* Name;
    std::vector<double> Dashes;
  };
  // Pattern lengths are the sums of the absolute dash lengths.
  const TLineTypeCase cases[] = {
      {0, "ByLayer", {}},
      {2, "Continuous", {}},
      {3, "Dash", {0.5, -0.25}},
      {5, "Dash_dot", {0.5, -0.25, 0.0, -0.25}},
      {9, "Iso_long_dash_dot", {1.63, -0.2, 0.0, -0.2}},
      {14, "Iso_dash_dot", {1.24, 0.39, 0.0, -0.39}},
      {19, "Iso_double_dash_triple_dot", {0.52, -0.2, 0.52, -0.13, 0.0, -0.2, 0.0, -0.2, 0.0, -0.13}},
      {23, "Center_2", {1.43, -0.2, 0.26, -0.2}},
  };
  auto doc = TMavaDXF2000Object::Create();
  auto& table = doc->Tables->Table(K::TkLType);
  for (const auto& c : cases) {
    auto* lt = RecordAt<TMavaDXF2000LType>(table, c.Index);
    ASSERT_NE(lt, nullptr);
    EXPECT_EQ(lt->Name, c.Name);
    ASSERT_EQ(lt->ElementCount(), static_cast<int>(c.Dashes.size())) << c.Name;
    double sum = 0.0;
    for (std::size_t i = 0; i < c.Dashes.size(); ++i) {
      EXPECT_EQ(lt->Elements[i].Length, c.Dashes[i]) << c.Name << " " << i;
      // A gap has a negative length, so the signs are dropped before adding: Dash gives 0.5 + 0.25
      // = 0.75, not 0.25. The lengths themselves are compared exactly, but their sum needs a
      // tolerance because adding values such as 1.63 and 0.2 rounds.
      sum += std::fabs(c.Dashes[i]);
    }
    EXPECT_NEAR(lt->PatternLength, sum, 1e-12) << c.Name;
  }
  EXPECT_EQ(RecordAt<TMavaDXF2000LType>(table, 2)->Description, "Solid line");
  EXPECT_EQ(RecordAt<TMavaDXF2000LType>(table, 21)->Description,
            "Dot large, .  .  .  .  .  .  .  .  .  .  .  .  .  .  ");
  // As written: a line type without elements announces none.
  const TTableGroups dash = RecordGroupsOf(*table.Items(3), VAcad14);
  // Group 73 is the number of elements and group 40 the pattern length, here two elements and 0.5
  // + 0.25.
  EXPECT_EQ(ValueOfGroup(dash, 73), "2");
  EXPECT_EQ(ValueOfGroup(dash, 40), "0.75");
  EXPECT_EQ(ValueOfGroup(RecordGroupsOf(*table.Items(0), VAcad12), 73), "0");
}

TEST(DxfTables, RecordHeadsPerVersion) {
  auto doc = TMavaDXF2000Object::Create();
  auto& tables = *doc->Tables;
  // A new drawing has no UCS record, so one is made for this test. Neither it nor the line type
  // below is appended to its table: the table is passed to DXFCreate, while the local pointers own
  // the records and must outlive the cases that borrow them.
  auto ucs = DXFCreate<TMavaDXF2000UCS>(&tables.Table(K::TkUCS));
  auto fresh = DXFCreate<TMavaDXF2000LType>(&tables.Table(K::TkLType));
  struct THeadCase {
    const char* What;
    TMavaDXF2000Entity* Record;
    std::vector<int> R12, R13, R14;
  };
  // Type, handle, owner, then two subclass markers, the first common to symbol table records and
  // the second the record's own. DIMSTYLE has 105 in place of 5, since its group 5 names an arrow
  // block; UCS and LAYER write no owner.
  const std::vector<int> full = {0, 5, 330, 100, 100};
  const THeadCase cases[] = {
      {"DIMSTYLE", tables.Table(K::TkDimStyle).Items(0), {0}, {0, 105, 330, 100, 100}, {0, 105, 330, 100, 100}},
      {"APPID", tables.Table(K::TkAppID).Items(0), {0, 5, 330}, full, full},
      {"VPORT", tables.Table(K::TkVPort).Items(0), {0}, full, full},
      {"STYLE", tables.Table(K::TkStyle).Items(0), {0, 5}, full, full},
      {"UCS", ucs.get(), {0, 5}, {0, 5}, {0, 5, 100, 100}},
      {"BLOCK_RECORD", tables.Table(K::TkBlockRecord).Items(0), {0, 5}, full, full},
      {"LTYPE", fresh.get(), {0, 5}, full, full},
      {"LAYER", tables.LayerTable().Items(0), {0}, {0, 5, 100, 100}, {0, 5, 100, 100}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeadCodesOf(RecordGroupsOf(*c.Record, VAcad12)), c.R12) << c.What;
    EXPECT_EQ(HeadCodesOf(RecordGroupsOf(*c.Record, VAcad13)), c.R13) << c.What;
    EXPECT_EQ(HeadCodesOf(RecordGroupsOf(*c.Record, VAcad14)), c.R14) << c.What;
  }
  // Bodies.
  const TTableGroups dim12 = RecordGroupsOf(*tables.Table(K::TkDimStyle).Items(0), VAcad12);
  EXPECT_EQ((TTableGroups(dim12.begin(), dim12.begin() + 3)),
            (TTableGroups{{0, "DIMSTYLE"}, {2, "Standard"}, {70, "0"}}));
  const TTableGroups dim14 = RecordGroupsOf(*tables.Table(K::TkDimStyle).Items(0), VAcad14);
  // The default style is written with 27 here although the first test finds 0x153 in its Handle. A
  // change to one of the two does not show in the other.
  EXPECT_EQ(ValueOfGroup(dim14, 105), "27");
  // Present but empty: a group that was left out would give "<missing>" and fail.
  for (int code : {5, 6, 7}) EXPECT_EQ(ValueOfGroup(dim14, code), "") << code;
  // These groups are colours, and 256 is the DXF colour number for "by layer".
  for (int code : {176, 177, 178}) EXPECT_EQ(ValueOfGroup(dim14, code), "256") << code;
  for (int code : {170, 171, 172}) EXPECT_EQ(ValueOfGroup(dim14, code), "0") << code;
  EXPECT_EQ(CountOfCode(RecordGroupsOf(*tables.Table(K::TkDimStyle).Items(0), VAcad2000), 5), 0);

  const TTableGroups style = RecordGroupsOf(*tables.Table(K::TkStyle).Items(0), VAcad14);
  // Five groups of head are skipped, the length checked above for R14. The rest is compared as a
  // whole, so order, number format and the empty group 4 at the end all count.
  EXPECT_EQ(TTableGroups(style.begin() + 5, style.end()),
            (TTableGroups{{2, "Standard"}, {70, "0"}, {40, "0.0"}, {41, "1.0"}, {50, "0.0"}, {71, "0"},
                          {42, "0.2"}, {3, "arial.ttf"}, {4, ""}}));
  const TTableGroups lt = RecordGroupsOf(*fresh, VAcad13);
  // A line type fresh from DXFCreate holds one element of length zero and says so in group 73.
  // That differs from the default ByLayer, which has no elements and writes 0.
  EXPECT_EQ(TTableGroups(lt.begin() + 5, lt.end()), (TTableGroups{{2, ""}, {70, "0"}, {3, ""}, {72, "65"},
                                                                   {73, "1"}, {40, "0.0"}, {49, "0.0"}, {74, "0"}}));
  const TTableGroups vport12 = RecordGroupsOf(*tables.Table(K::TkVPort).Items(0), VAcad12);
  for (int code : {5, 281, 65, 110, 111, 112, 79, 146}) EXPECT_EQ(CountOfCode(vport12, code), 0) << code;
  const TTableGroups vport13 = RecordGroupsOf(*tables.Table(K::TkVPort).Items(0), VAcad13);
  for (int code : {281, 65, 110, 111, 112, 79, 146}) EXPECT_EQ(CountOfCode(vport13, code), 1) << code;
  // The field holds 17.35746175670022; the text is cut to fewer digits. A value with that many
  // digits does not come back from a file exactly, which is why the round trip below sets a height
  // of 40.
  EXPECT_EQ(ValueOfGroup(vport13, 40), "17.3574617567");
  EXPECT_EQ(ValueOfGroup(RecordGroupsOf(*tables.Table(K::TkBlockRecord).Items(1), VAcad14), 340), "14E");
}

// A drawing whose every record kind holds values other than the defaults.
std::unique_ptr<TMavaDXF2000Object> DrawingWithOwnRecords() {
  auto doc = TMavaDXF2000Object::Create();
  auto& t = *doc->Tables;
  TMavaDXF2000Layer* frames = doc->AddLayer("Frames", 0x00FF00, "Center", 0.0f);
  frames->Color = -3;  // off
  // Red is in the low byte of the colour value, so 0xFF0000 is blue and the layer reads back with
  // colour number 5. Its line type is given with a blank and comes back as "Dash_dot".
  doc->AddLayer("Deck", 0xFF0000, "Dash dot", 0.0f);
  t.LTypeTable().AddLineType("Hull dash", "Hull dash, ____ . ____", {1.5, -0.5, 0.0, -0.5});
  auto* vport = RecordAt<TMavaDXF2000VPort>(t.Table(K::TkVPort), 0);
  vport->ViewCenter = {12.5, -3.25};
  vport->ViewHeight = 40.0;
  vport->ViewTarget = {1.0, 2.0, 3.0};
  auto* style = RecordAt<TMavaDXF2000Style>(t.Table(K::TkStyle), 0);
  style->FixedHeight = 2.5;
  style->FontFile = "romans.shx";
  style->WidthFactor = 0.8;
  auto* dim = RecordAt<TMavaDXF2000DimStyle>(t.Table(K::TkDimStyle), 0);
  dim->DimBlk = "ARCHTICK";
  // Values that differ from the defaults are needed here: a field that is not written or not read
  // would otherwise come back right by chance. In Ints170 the index is the group code less 170.
  dim->Reals40[1] = 0.18;
  dim->Ints170[0] = 1;
  dim->Ints170[7] = 3;
  static_cast<TMavaDXF2000AppIDTable&>(t.Table(K::TkAppID)).AddAppID("ORLAVO", 0);
  auto ucs = DXFCreate<TMavaDXF2000UCS>(&t.Table(K::TkUCS));
  ucs->Name = "Deck";
  ucs->Origin = {1.0, 2.0, 3.0};
  ucs->XAxis = {0.0, 1.0, 0.0};
  ucs->YAxis = {-1.0, 0.0, 0.0};
  // The table takes over the record and leaves ucs empty, so its fields have to be set before this
  // line.
  t.Table(K::TkUCS).Append(std::move(ucs));
  return doc;
}

TEST(DxfTables, EveryRecordKindReadsBackPerVersion) {
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    SCOPED_TRACE(static_cast<int>(version));
    auto doc = DrawingWithOwnRecords();
    const std::string bytes = doc->WriteToBytes(version);
    // The reading drawing begins with default records of its own. The counts below thus also check
    // that the tables of the file replace them: 25 line types, not 24 + 25.
    auto read = TMavaDXF2000Object::Create();
    std::int32_t line = 0;
    ASSERT_TRUE(read->LoadFromBytes(bytes, line)) << line;
    auto& t = *read->Tables;
    // Layers: colour (written on) and line type.
    TMavaDXF2000Layer* frames = read->FindLayer("frames");
    ASSERT_NE(frames, nullptr);
    // The sign marks a layer as off and is lost in the writing: -3 goes out and 3 comes back.
    EXPECT_EQ(frames->Color, 3);
    EXPECT_EQ(frames->LineType, "Center");
    EXPECT_EQ(read->FindLayer("DECK")->Color, 5);
    EXPECT_EQ(read->FindLayer("DECK")->LineType, "Dash_dot");
    // Line types with their elements.
    ASSERT_EQ(t.Table(K::TkLType).Count(), 25);
    auto* hull = RecordAt<TMavaDXF2000LType>(t.Table(K::TkLType), 24);
    ASSERT_NE(hull, nullptr);
    // Blanks in a line type's name become underscores when it is added, while the description
    // keeps them. Its index is 24 because the default ones take 0 to 23.
    EXPECT_EQ(hull->Name, "Hull_dash");
    EXPECT_EQ(hull->Description, "Hull dash, ____ . ____");
    EXPECT_EQ(hull->PatternLength, 2.5);
    ASSERT_EQ(hull->ElementCount(), 4);
    EXPECT_EQ(hull->Elements[0].Length, 1.5);
    EXPECT_EQ(hull->Elements[3].Length, -0.5);
    EXPECT_EQ(RecordAt<TMavaDXF2000LType>(t.Table(K::TkLType), 0)->ElementCount(), 0);
    auto* vport = RecordAt<TMavaDXF2000VPort>(t.Table(K::TkVPort), 0);
    ASSERT_NE(vport, nullptr);
    EXPECT_EQ(vport->ViewCenter.X, 12.5);
    EXPECT_EQ(vport->ViewCenter.Y, -3.25);
    EXPECT_EQ(vport->ViewHeight, 40.0);
    EXPECT_EQ(vport->ViewTarget.Z, 3.0);
    EXPECT_EQ(vport->CircleZoom, 1000);
    // The file's handles where the version writes them.
    EXPECT_EQ(hull->Handle, RecordAt<TMavaDXF2000LType>(doc->Tables->Table(K::TkLType), 24)->Handle);
    // R12 carries no STYLE table, and the default style of the reading drawing does not survive
    // the loading either. The checks after this point, the comparison of bytes among them, are for
    // R13 and R14.
    if (version == VAcad12) {
      EXPECT_EQ(t.Table(K::TkStyle).Count(), 0);
      continue;
    }
    EXPECT_EQ(vport->Handle, 0x16D);
    auto* style = RecordAt<TMavaDXF2000Style>(t.Table(K::TkStyle), 0);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->FixedHeight, 2.5);
    EXPECT_EQ(style->FontFile, "romans.shx");
    EXPECT_EQ(style->WidthFactor, 0.8);
    EXPECT_EQ(style->LastHeight, 0.2);
    auto* dim = RecordAt<TMavaDXF2000DimStyle>(t.Table(K::TkDimStyle), 0);
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->DimBlk, "ARCHTICK");
    EXPECT_EQ(dim->Reals40[1], 0.18);
    EXPECT_EQ(dim->Ints170[0], 1);
    EXPECT_EQ(dim->Ints170[7], 3);
    // Not set by DrawingWithOwnRecords: it is the default of group 176 after a way through the
    // file, next to the changed value at index 7.
    EXPECT_EQ(dim->Ints170[6], 256);
    ASSERT_EQ(t.Table(K::TkAppID).Count(), 2);
    EXPECT_EQ(RecordAt<TMavaDXF2000AppID>(t.Table(K::TkAppID), 1)->Name, "ORLAVO");
    auto* ucs = RecordAt<TMavaDXF2000UCS>(t.Table(K::TkUCS), 0);
    ASSERT_NE(ucs, nullptr);
    EXPECT_EQ(ucs->Name, "Deck");
    EXPECT_EQ(ucs->Origin.Z, 3.0);
    EXPECT_EQ(ucs->YAxis.X, -1.0);
    // What was read writes the same bytes.
    EXPECT_EQ(read->WriteToBytes(version), bytes);
  }
}

TEST(DxfTables, LineTypeElementsFromAFile) {
  struct TElementCase {
    const char* What;
    const char* Groups;
    bool Ok;
    int Elements;
  };
  // The elements come from the groups 49 that are read, not from the count in group 73: a million
  // announced with two dashes gives two, one announced with three dashes gives three. An offset
  // before the first dash has no element to go to and fails the table, while a text there is
  // passed over.
  const TElementCase cases[] = {
      {"two announced, two read", " 73\n2\n 49\n0.5\n 49\n-0.25\n", true, 2},
      {"a million announced, two read", " 73\n1000000\n 49\n0.5\n 49\n-0.25\n", true, 2},
      {"more read than announced", " 73\n1\n 49\n0.5\n 49\n-0.25\n 49\n1\n", true, 3},
      {"none", " 73\n0\n", true, 0},
      {"dashes without a count", " 49\n0.5\n 49\n-0.25\n", true, 2},
      {"a negative count", " 73\n-4\n 49\n1\n", true, 1},
      {"a text before the first dash is ignored", " 73\n1\n  9\nX\n 49\n1\n", true, 1},
      {"an offset before the first dash", " 73\n1\n 44\n0.5\n 49\n1\n", false, 0},
      {"a count that is no number", " 73\ntwo\n", false, 0},
      {"a dash that is no number", " 73\n1\n 49\n-\n", false, 0},
  };
  for (const auto& c : cases) {
    auto doc = TMavaDXF2000Object::Create();
    auto& table = doc->Tables->Table(K::TkLType);
    const std::string text = std::string(" 70\n1\n  0\nLTYPE\n  2\nDASHED\n") + c.Groups + "  0\nENDTAB\n";
    EXPECT_EQ(ReadTableText(table, text), c.Ok) << c.What;
    // A refused table is checked for the refusal alone; the element number of such a case is not
    // looked at.
    if (!c.Ok) continue;
    auto* lt = RecordAt<TMavaDXF2000LType>(table, 0);
    ASSERT_NE(lt, nullptr) << c.What;
    EXPECT_EQ(lt->ElementCount(), c.Elements) << c.What;
    // What is written is the number of elements held, not the number announced, so a wrong count
    // in a file is not passed on: 1 announced and 3 read gives 3.
    EXPECT_EQ(ValueOfGroup(RecordGroupsOf(*lt, VAcad14), 73), std::to_string(c.Elements)) << c.What;
  }
  // A complex element: shape or text, its groups in a writer's own order.
  auto doc = TMavaDXF2000Object::Create();
  auto& table = doc->Tables->Table(K::TkLType);
  // Each group 49 opens a new element, and the groups up to the next 49 belong to it. The second
  // one is a text (74 is 2) and the third a shape (74 is 4) that names nothing but its number,
  // 132.
  ASSERT_TRUE(ReadTableText(table,
                            "  0\nLTYPE\n  2\nGAS\n 73\n3\n 40\n1.0\n 49\n0.5\n 74\n1\n 49\n-0.2\n 74\n2\n 75\n0\n"
                            "340\n29\n 46\n0.1\n 50\n0.0\n 44\n-0.1\n 45\n-0.05\n  9\nGAS\n 49\n-0.25\n 74\n4\n"
                            " 75\n132\n  0\nENDTAB\n"));
  auto* gas = RecordAt<TMavaDXF2000LType>(table, 0);
  ASSERT_EQ(gas->ElementCount(), 3);
  EXPECT_EQ(gas->Elements[1].Text, "GAS");
  EXPECT_EQ(gas->Elements[1].StyleHandle, "29");
  EXPECT_EQ(gas->Elements[1].YOffset, -0.05);
  const TTableGroups written = RecordGroupsOf(*gas, VAcad14);
  // Begins at the first dash, so the record's head, its count and its pattern length stay out of
  // the list of codes.
  const auto first = std::find(written.begin(), written.end(), std::pair<int, std::string>{49, "0.5"});
  ASSERT_NE(first, written.end());
  std::vector<int> codes;
  for (auto it = first; it != written.end(); ++it) codes.push_back(it->first);
  // The writer has one fixed order, whatever order the file had. A text or a shape gets the full
  // set of nine groups, also those its file left out; a plain dash gets two.
  EXPECT_EQ(codes, (std::vector<int>{49, 74,                                // absolute rotation only
                                     49, 74, 9, 44, 45, 46, 50, 75, 340,    // text
                                     49, 74, 9, 44, 45, 46, 50, 75, 340}));  // shape
  // The first element takes two places, so the second one starts at first + 2 and has nine groups;
  // the third starts at first + 11. Each slice therefore meets the group 75 of its own element
  // first.
  EXPECT_EQ(ValueOfGroup(TTableGroups(first + 3, written.end()), 75), "0");
  EXPECT_EQ(ValueOfGroup(TTableGroups(first + 11, written.end()), 75), "132");
}

TEST(DxfTables, RecordsReadFromAFile) {
  auto doc = TMavaDXF2000Object::Create();
  auto& t = *doc->Tables;
  // A dimension style's group 5 is its arrow block, whatever it looks like.
  ASSERT_TRUE(ReadTableText(t.Table(K::TkDimStyle),
                            "  0\nDIMSTYLE\n105\n27\n  2\nISO\n  5\nCLOSEDBLANK\n170\n1.0\n171\n2.6\n 40\n2.5\n"
                            "  0\nENDTAB\n"));
  auto* dim = RecordAt<TMavaDXF2000DimStyle>(t.Table(K::TkDimStyle), 0);
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(dim->DimBlk, "CLOSEDBLANK");
  EXPECT_EQ(dim->Ints170[0], 1);
  EXPECT_EQ(dim->Ints170[1], 3);  // rounded to a whole number
  const TTableGroups dimGroups = RecordGroupsOf(*dim, VAcad14);
  EXPECT_EQ(ValueOfGroup(dimGroups, 5), "CLOSEDBLANK");
  EXPECT_EQ(ValueOfGroup(dimGroups, 170), "1");
  EXPECT_EQ(ValueOfGroup(dimGroups, 40), "2.5");
  // Number groups that are no numbers fail the table; other records' group 5 is a handle.
  EXPECT_FALSE(ReadTableText(t.Table(K::TkStyle), "  0\nSTYLE\n  2\nS\n 40\nbig\n  0\nENDTAB\n"));
  // "CLOSED" is not a hexadecimal number, so as a handle it fails the table. In a DIMSTYLE a name
  // of this kind passes, as seen above.
  EXPECT_FALSE(ReadTableText(t.Table(K::TkStyle), "  0\nSTYLE\n  5\nCLOSED\n  0\nENDTAB\n"));
  // An empty value is no error, unlike a text such as "big".
  EXPECT_TRUE(ReadTableText(t.Table(K::TkStyle), "  0\nSTYLE\n  2\nS\n 40\n\n  0\nENDTAB\n"));
  // A record is on no layer, whatever its groups say.
  ASSERT_TRUE(ReadTableText(t.Table(K::TkStyle), "  0\nSTYLE\n  2\nS\n  8\nHull\n  0\nENDTAB\n"));
  // For an entity group 8 names its layer; for a table record it must neither add a layer to the
  // drawing nor change the owner, which stays the table.
  EXPECT_EQ(doc->FindLayer("Hull"), nullptr);
  EXPECT_EQ(t.Table(K::TkStyle).Items(0)->Owner, &t.Table(K::TkStyle));
  // An application's owner read from the file is written once.
  ASSERT_TRUE(ReadTableText(t.Table(K::TkAppID),
                            "  5\n9\n330\n0\n100\nAcDbSymbolTable\n 70\n1\n  0\nAPPID\n  5\n12\n330\n9\n100\n"
                            "AcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n  2\nACAD\n 70\n0\n  0\nENDTAB\n"));
  // The groups before the first record are the table's own, and its handle becomes the owner of
  // its records. The record below names that owner in its own group 330 too, yet a single one is
  // written.
  EXPECT_EQ(t.Table(K::TkAppID).Handle, 9);
  const TTableGroups app = RecordGroupsOf(*t.Table(K::TkAppID).Items(0), VAcad14);
  EXPECT_EQ(CountOfCode(app, 330), 1);
  EXPECT_EQ(ValueOfGroup(app, 330), "9");
  EXPECT_EQ(ValueOfGroup(app, 5), "12");
  // Every table takes every record kind; unknown entries leave no record.
  ASSERT_TRUE(ReadTableText(t.Table(K::TkLType),
                            "  0\nLAYER\n  2\nOdd\n  0\nSHAPEFILE\n  2\nX\n  0\nLTYPE\n  2\nL\n  0\nENDTAB\n"));
  // Three entries were read, but SHAPEFILE is no known record and leaves nothing behind, not even
  // an empty place: the line type follows the layer directly.
  ASSERT_EQ(t.Table(K::TkLType).Count(), 2);
  EXPECT_NE(t.Table(K::TkLType).Items(0)->AsLayer(), nullptr);
  // A table cut off by the end of the file keeps what it read.
  EXPECT_TRUE(ReadTableText(t.Table(K::TkUCS), "  0\nUCS\n  2\nAft\n 10\n3\n"));
  ASSERT_EQ(t.Table(K::TkUCS).Count(), 1);
  EXPECT_EQ(RecordAt<TMavaDXF2000UCS>(t.Table(K::TkUCS), 0)->Origin.X, 3.0);
  // Block records and views are kept as read and written back unchanged.
  const std::string record = "  0\nBLOCK_RECORD\n  5\n1F\n330\n1\n100\nAcDbSymbolTableRecord\n100\n"
                             "AcDbBlockTableRecord\n  2\n*Model_Space\n340\n22\n 70\n0\n280\n1\n";
  ASSERT_TRUE(ReadTableText(t.Table(K::TkBlockRecord), record + "  0\nENDTAB\n"));
  ASSERT_EQ(t.Table(K::TkBlockRecord).Count(), 1);
  EXPECT_EQ(t.Table(K::TkBlockRecord).Items(0)->Handle, 0x1F);
  TDXFWriter out;
  t.Table(K::TkBlockRecord).Items(0)->Write(out, VAcad14);
  // Compares groups, not bytes, so the blanks that pad a code do not matter. Group 280 must
  // survive in its place with the rest of the record.
  EXPECT_EQ(DxfGroups(out.Text()), DxfGroups(record));
}

TEST(DxfTables, PenStylesFromLineTypes) {
  auto doc = TMavaDXF2000Object::Create();
  auto& table = doc->Tables->Table(K::TkLType);
  ASSERT_TRUE(ReadTableText(table,
                            "  0\nLTYPE\n  2\nDASHED\n 73\n0\n  0\nLTYPE\n  2\nDashed\n 73\n2\n 49\n1\n 49\n-1\n"
                            "  0\nLTYPE\n  2\nDot\n 73\n1\n 49\n0\n  0\nLTYPE\n  2\nCENTER\n 73\n1\n 49\n1\n"
                            "  0\nLTYPE\n  2\ncenter2\n 73\n1\n 49\n1\n  0\nLTYPE\n  2\nDashDot\n 73\n1\n 49\n1\n"
                            "  0\nLTYPE\n  2\nCenter_2\n 73\n1\n 49\n1\n  0\nENDTAB\n"));
  // The name decides, in any case of letters, but a line type without elements is solid: the first
  // DASHED has none and gives 0, the second has two and gives 1. "Center_2" with its underscore is
  // not taken for "center2" and gives 0.
  const int expected[] = {0, 1, 2, 3, 4, 3, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(table.Items(i)->PenStyle(), expected[i]) << i;
  // A layer finds its line type's record without regard to case; the
  // first of equal names wins.
  TMavaDXF2000Layer* layer = doc->Tables->LayerTable().Items(0)->AsLayer();
  EXPECT_EQ(layer->FindLinetypePenStyle("dot"), 2);
  // Two records match. The first has no elements, so the answer is 0 and not the 1 of the second.
  EXPECT_EQ(layer->FindLinetypePenStyle("dashed"), 0);
  EXPECT_EQ(layer->FindLinetypePenStyle("Center 2"), 0);
  // The table read above has replaced the default line types, so this name is not found. It gives
  // 0, as an unknown name does.
  EXPECT_EQ(layer->FindLinetypePenStyle("Continuous"), 0);
  EXPECT_EQ(layer->FindLinetypePenStyle("none"), 0);
  // The default line types of a new drawing.
  auto fresh = TMavaDXF2000Object::Create();
  // AddLayer turns blanks into underscores, so "Center 2" and "Dash dot" below meet records whose
  // names have no pen style of their own, although the records have dashes.
  EXPECT_EQ(fresh->AddLayer("A", 0, "Center", 0)->PenStyle(), 3);
  EXPECT_EQ(fresh->AddLayer("B", 0, "Dot", 0)->PenStyle(), 2);
  EXPECT_EQ(fresh->AddLayer("C", 0, "Center 2", 0)->PenStyle(), 0);
  EXPECT_EQ(fresh->AddLayer("D", 0, "Dash dot", 0)->PenStyle(), 0);
}

TEST(DxfTables, ScalingReachesStylesLineTypesAndViewports) {
  auto doc = TMavaDXF2000Object::Create();
  auto& t = *doc->Tables;
  auto* style = RecordAt<TMavaDXF2000Style>(t.Table(K::TkStyle), 0);
  style->FixedHeight = 1.25;
  doc->Scale(2.0);
  EXPECT_EQ(style->FixedHeight, 2.5);
  auto* center = RecordAt<TMavaDXF2000LType>(t.Table(K::TkLType), 22);
  // Lengths are multiplied and keep their sign, so gaps stay gaps: 1.25 and -0.25 become 2.5 and
  // -0.5, and the pattern of 2.0 becomes 4.0.
  EXPECT_NEAR(center->PatternLength, 4.0, 1e-12);
  EXPECT_NEAR(center->Elements[0].Length, 2.5, 1e-12);
  EXPECT_NEAR(center->Elements[1].Length, -0.5, 1e-12);
  auto* vport = RecordAt<TMavaDXF2000VPort>(t.Table(K::TkVPort), 0);
  // Points of the viewport move with the drawing, here from 1.0 to 2.0 and from 2.5 to 5.0. The
  // view height and the direction of view, which is no position, keep their values.
  EXPECT_EQ(vport->UpperRight.X, 2.0);
  EXPECT_EQ(vport->ViewCenter.Y, 5.0);
  EXPECT_EQ(vport->ViewHeight, 17.35746175670022);  // numbers stay
  EXPECT_EQ(vport->ViewDirection.Z, 1.0);
}

// ezdxf's view of our tables: layer name, colour and line type; line-type
// name, pattern length and dashes; text-style name and font.
const char* const kEzdxfTablesScript =
    "import sys, ezdxf\n"
    "for path in sys.argv[1:]:\n"
    "    doc = ezdxf.readfile(path)\n"
    "    auditor = doc.audit()\n"
    "    for e in auditor.errors: print('error', path, e.message, file=sys.stderr)\n"
    "    print('file', len(auditor.errors))\n"
    "    for l in doc.layers:\n"
    "        if l.dxf.name != 'Defpoints': print('layer', l.dxf.name, abs(l.dxf.color), l.dxf.linetype)\n"
    "    for lt in doc.linetypes:\n"
    "        tags = lt.pattern_tags.tags if lt.pattern_tags else []\n"
    "        total = [t.value for t in tags if t.code == 40]\n"
    "        print('ltype', lt.dxf.name, '%.9f' % (total[0] if total else 0.0),\n"
    "              ' '.join('%.9f' % t.value for t in tags if t.code == 49))\n"
    "    for s in doc.styles: print('style', s.dxf.name, s.dxf.font)\n";

// The same format as '%.9f' in the script, so that both listings can be compared as plain text and
// differences in the last bits of a double do not show.
std::string NineDecimals(double V) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9f", V);
  return text;
}

// Prints the same lines in the same order as the script: layers, line types, then styles. Colours
// go out as absolute values on both sides, because a layer that is off is held with a negative
// colour but written as on. The records must be of their table's own kind, since the casts are
// used without a check.
std::string OurTablesListing(TMavaDXF2000Object& Doc, bool WithStyles) {
  std::ostringstream out;
  auto& t = *Doc.Tables;
  for (int i = 0; i < t.LayerTable().Count(); ++i) {
    TMavaDXF2000Layer* l = t.LayerTable().Items(i)->AsLayer();
    out << "layer " << l->Name() << " " << std::abs(l->Color) << " " << l->LineType << "\n";
  }
  for (int i = 0; i < t.Table(K::TkLType).Count(); ++i) {
    auto* lt = RecordAt<TMavaDXF2000LType>(t.Table(K::TkLType), i);
    out << "ltype " << lt->Name << " " << NineDecimals(lt->PatternLength) << " ";
    for (int k = 0; k < lt->ElementCount(); ++k)
      out << (k ? " " : "") << NineDecimals(lt->Elements[static_cast<std::size_t>(k)].Length);
    out << "\n";
  }
  if (WithStyles)
    for (int i = 0; i < t.Table(K::TkStyle).Count(); ++i) {
      auto* s = RecordAt<TMavaDXF2000Style>(t.Table(K::TkStyle), i);
      out << "style " << s->Name << " " << s->FontFile << "\n";
    }
  return out.str();
}

// The listings of ezdxf split per file; checks that ezdxf's audit found nothing.
std::vector<std::string> EzdxfListingsPerFile(const std::string& Out, bool WithStyles) {
  std::vector<std::string> files;
  std::istringstream lines(Out);
  std::string line;
  while (std::getline(lines, line)) {
    // A "file" line opens the next listing and carries the number of audit errors. The check does
    // not stop the loop, so after an error the listings still fall to the right files; lines
    // before the first "file" are dropped.
    if (line.rfind("file ", 0) == 0) {
      EXPECT_EQ(line, "file 0") << "ezdxf's audit found errors";
      files.emplace_back();
    } else if (!files.empty() && (WithStyles || line.rfind("style ", 0) != 0)) {
      // A trailing blank of an element-less pattern is not ours to compare.
      while (!line.empty() && line.back() == ' ') line.pop_back();
      files.back() += line + "\n";
    }
  }
  return files;
}

// A line type without elements ends in a blank in our listing, after its pattern length.
// EzdxfListingsPerFile strips the same blanks on its side, so both texts have to pass through such
// a step before they are compared.
std::string WithoutTrailingBlanks(const std::string& Text) {
  std::string out;
  std::istringstream lines(Text);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

TEST(DxfTables, EzdxfListsOurTablesAsWeHoldThem) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto doc = DrawingWithOwnRecords();
  QStringList args;
  for (TDXFVersion version : {VAcad12, VAcad13, VAcad14}) {
    const QString name = dir.filePath(QString("tables-%1.dxf").arg(static_cast<int>(version)));
    // Closed by its destructor at the end of each turn, so the bytes are on disk before ezdxf
    // opens the files after the loop.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string bytes = doc->WriteToBytes(version);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    args << name;
  }
  std::string out;
  // Without a result from ezdxf the test ends here and compares nothing.
  if (!RunEzdxf(kEzdxfTablesScript, args, out)) return;
  const std::vector<std::string> listings = EzdxfListingsPerFile(out, true);
  ASSERT_EQ(listings.size(), 3u);
  // R12 carries no STYLE table; ezdxf makes its own there.
  std::string r12;
  std::istringstream lines(listings[0]);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("style ", 0) != 0) r12 += line + "\n";
  // Our side is listed from the drawing in memory, not from a file read again, so an error that
  // our writer and reader share would still show.
  EXPECT_EQ(r12, WithoutTrailingBlanks(OurTablesListing(*doc, false)));
  EXPECT_EQ(listings[1], WithoutTrailingBlanks(OurTablesListing(*doc, true)));
  EXPECT_EQ(listings[2], WithoutTrailingBlanks(OurTablesListing(*doc, true)));
}

TEST(DxfTables, DrawingsOfEzdxfWithManyLayersAndOwnLineTypes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The 300 layers run through the colours 1 to 255 and begin again at 1, and take the line types
  // in turn. Each seventh layer is off. GASLINE, with a text in its pattern, is left out of R12.
  const std::string make =
      "import sys, os, ezdxf\n"
      "for v in ['R12', 'R2000', 'R2010']:\n"
      "    doc = ezdxf.new(v)\n"
      "    doc.linetypes.add('HULL', pattern=[2.0, 1.25, -0.5, 0.0, -0.25], description='Hull ____ . ____')\n"
      "    doc.linetypes.add('Frame line', pattern=[1.0, 0.75, -0.25], description='Frames')\n"
      "    if v != 'R12':\n"
      "        doc.linetypes.add('GASLINE', pattern='A,.5,-.2,[\"GAS\",STANDARD,S=.1,U=0.0,X=-0.1,Y=-.05],-.25',\n"
      "                          description='Gas ---- GAS ----', length=1)\n"
      "    kinds = ['HULL', 'Frame line', 'CONTINUOUS'] + (['GASLINE'] if v != 'R12' else [])\n"
      "    for i in range(300):\n"
      "        l = doc.layers.add('Layer %03d' % i, color=i % 255 + 1, linetype=kinds[i % len(kinds)])\n"
      "        if i % 7 == 0: l.off()\n"
      "    doc.saveas(os.path.join(sys.argv[1], v + '.dxf'))\n";
  std::string out;
  if (!RunEzdxf(make, {dir.path()}, out)) return;
  QStringList files;
  for (const char* v : {"R12", "R2000", "R2010"}) files << dir.filePath(QString(v) + ".dxf");
  if (!RunEzdxf(kEzdxfTablesScript, files, out)) return;
  const std::vector<std::string> listings = EzdxfListingsPerFile(out, false);
  ASSERT_EQ(listings.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    TDialogRecorder dialogs;
    auto doc = TMavaDXF2000Object::Create();
    ASSERT_TRUE(doc->LoadFromFile(files[i].toStdString())) << i;
    std::string ours;
    std::istringstream lines(OurTablesListing(*doc, false));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("layer Defpoints ", 0) != 0) ours += line + "\n";
    // Names come from the file unchanged: "Frame line" must keep its blank here, whereas
    // AddLineType puts an underscore in its place.
    EXPECT_EQ(WithoutTrailingBlanks(ours), listings[static_cast<std::size_t>(i)]) << i;
    // The listings hold absolute colours and cannot show that a layer is off. Layer 7 is one of
    // those switched off and has colour 7 + 1 = 8, so it must be held with a negative number.
    EXPECT_LT(doc->FindLayer("LAYER 007")->Color, 0);
  }
}

}  // namespace
