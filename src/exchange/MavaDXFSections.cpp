/*
 * Reads and writes the HEADER, CLASSES, OBJECTS, BLOCKS and ENTITIES sections of a DXF drawing.
 * Writing goes through one base method that puts the SECTION and ENDSEC frame around a virtual
 * content step, so a section supplies only its body. Reading BLOCKS or ENTITIES starts with Init,
 * checks the frame through a shared helper and then collects entities, with Index as the common
 * cursor over the lines. The header and the built-in blocks draw on the document's extents and
 * handle counter. Block handles and block-record handles must be settled before BLOCKS is written,
 * because the writer leaves out any that are still -1.
 */
#include "exchange/MavaDXFSections.h"

#include <charconv>

#include "drawing/MavaViewportServices.h"
#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaDXFTables.h"

namespace {

// Folds only the ASCII letters a to z; other bytes must match exactly. The length test comes
// first, so indexing B by A's length stays in range.
bool EqualNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

// The frame every section read by name starts with: group 0 "SECTION" and
// group 2 with the section's name. Returns 1 when the content follows, 0 when
// the section ended at once (an "ENDSEC" in its place), -1 on failure.
int ReadSectionHead(const TDXFLines& Lines, std::int32_t& Index, std::string_view Name) {
  std::int32_t code = 0;
  std::string_view value;
  if (!DXFNextPair(Lines, Index, code, value)) return -1;
  // ENDSEC is accepted here and again after the SECTION pair, so a section without a name counts
  // as empty and not as a failure.
  if (code == 0 && value == "ENDSEC") return 0;
  if (code != 0 || value != "SECTION") return -1;
  if (!DXFNextPair(Lines, Index, code, value)) return -1;
  if (code == 0 && value == "ENDSEC") return 0;
  // The name is compared with its case, so "Blocks" does not pass for "BLOCKS".
  if (code != 2 || value != Name) return -1;
  return 1;
}

// Makes the key of the block index. Storing and looking up must both go through it, or a block
// would be missed: "*Model_Space" is kept and sought as "*MODEL_SPACE".
std::string UpperBlockName(std::string_view S) {
  std::string u(S);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

}  // namespace

// ---- Section base ------------------------------------------------------------

bool TMavaDXF2000Section::Read(const TDXFLines& Lines, TDXFNameList*, std::int32_t& Index) {
  // The list of unsupported names is not used at this level; the sections that hold blocks or
  // entities override this and pass it on.
  return ReadItems(Lines, Index);
}

// The frame is the same for each section that keeps this method: DXFName gives the name and
// WriteContent the body. An override of WriteContent must not write its own SECTION or ENDSEC.
void TMavaDXF2000Section::Write(TDXFWriter& Out, TDXFVersion Version) {
  Out.Group(0, "SECTION");
  Out.Group(2, DXFName());
  WriteContent(Out, Version);
  Out.Group(0, "ENDSEC");
}

// ---- HEADER ------------------------------------------------------------------

void TMavaDXF2000HeaderSection::Init() {
  TMavaDXF2000Section::Init();
  Version = VAcad2010;
  UnitsCode = 6;
  Measurement = 1;
  ExtMin = {};
  ExtMax = {1.0, 1.0, 1.0};
  LimMin = {};
  LimMax = {1.0, 1.0};
  // Both values go back to "none", so that a seed or unit from an earlier file is not taken for
  // one of the next.
  HandSeedRead = -1;
  InsUnitsRead = -1;
}

// A header variable comes as two pairs: its name under group 9, then its value. The name is
// therefore found in PreviousCode and PreviousValue while Code and Value hold the setting. A bad
// version is an error, whereas an unusable "$HANDSEED" or "$INSUNITS" is passed over and leaves
// its field as it was.
void TMavaDXF2000HeaderSection::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                          std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Section::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  // "$ACADVER" under any group but 9 is not a variable name, so the pair after it is refused
  // before its value can be taken for a version.
  if (PreviousCode != 9 && PreviousValue == "$ACADVER") {
    Error = true;
  } else if (PreviousValue == "$ACADVER") {
    TDXFVersion v = VAcad2010;
    if (Code == 1 && DXFVersionFromString(Value, v))
      Version = v;
    else
      Error = true;
  } else if (PreviousCode == 9 && PreviousValue == "$HANDSEED" && Code == 5) {
    std::int32_t h = 0;
    if (DXFParseHandle(Value, h)) HandSeedRead = h;
  } else if (PreviousCode == 9 && PreviousValue == "$INSUNITS" && Code == 70) {
    // std::from_chars does not skip leading blanks and DXF integers are often padded, so "     6"
    // has to be cut to "6" first.
    std::string_view v = Value;
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    std::int32_t units = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), units);
    // The whole text must be one number: "6" gives 6, while "6.0" stops at the point and is
    // ignored. Negative values are dropped too, which keeps -1 free to mean "none".
    if (ec == std::errc() && end == v.data() + v.size() && units >= 0) InsUnitsRead = units;
  }
}

void TMavaDXF2000HeaderSection::WriteContent(TDXFWriter& Out, TDXFVersion Version) {
  // The extents are measured anew at each write, with an identity matrix so that they stay in
  // drawing coordinates. The limits are their X and Y. Without a document the values already in
  // the fields are written.
  if (TMavaDXF2000Object* doc = GetDocument()) {
    T3DCoordinate mn, mx;
    TMavaTransformationMatrix identity;
    IdentityMatrix(identity);
    doc->Extents(mn, mx, identity);
    ExtMin = mn;
    ExtMax = mx;
    LimMin = {mn.X, mn.Y};
    LimMax = {mx.X, mx.Y};
  }
  // The VAcad14 form has three variables of its own: "$ACADMAINTVER" near the start, and
  // "$PROXYGRAPHICS" and "$MEASUREMENT" at the end, where the other versions get "$SAVEIMAGES".
  const bool r14 = Version == VAcad14;
  auto name = [&](const char* n) { Out.Group(9, n); };
  auto text = [&](const char* n, std::int32_t code, std::string_view v) {
    name(n);
    Out.Group(code, v);
  };
  // Gives each listed variable the same value under group 70. The names are written in list order,
  // so only variables that stand next to each other in the header can share a call.
  auto integer = [&](std::initializer_list<const char*> names, std::int64_t v) {
    for (const char* n : names) {
      name(n);
      Out.Integer(70, v);
    }
  };
  // Group 40 suits plain reals; an angle passes its own code, as "$ANGBASE" does with 50.
  auto real = [&](std::initializer_list<const char*> names, double v, std::int32_t code = 40) {
    for (const char* n : names) {
      name(n);
      Out.Real(code, v, 10);
    }
  };
  auto point = [&](std::initializer_list<const char*> names, const T3DCoordinate& p) {
    for (const char* n : names) {
      name(n);
      Out.Real(10, p.X, 10);
      Out.Real(20, p.Y, 10);
      Out.Real(30, p.Z, 10);
    }
  };
  // The limits are flat points: they carry groups 10 and 20 but no 30, unlike the points written
  // by the helper above.
  auto point2 = [&](std::initializer_list<const char*> names, const T2DCoordinate& p) {
    for (const char* n : names) {
      name(n);
      Out.Real(10, p.X, 10);
      Out.Real(20, p.Y, 10);
    }
  };
  std::string version;
  DXFVersionString(Version, version);
  text("$ACADVER", 1, version);
  if (r14) integer({"$ACADMAINTVER"}, 0);
  text("$DWGCODEPAGE", 3, "ANSI_1252");
  point({"$INSBASE"}, {});
  point({"$EXTMIN"}, ExtMin);
  point({"$EXTMAX"}, ExtMax);
  point2({"$LIMMIN"}, LimMin);
  point2({"$LIMMAX"}, LimMax);
  integer({"$ORTHOMODE"}, 0);
  integer({"$REGENMODE", "$FILLMODE"}, 1);
  integer({"$QTEXTMODE"}, 0);
  integer({"$MIRRTEXT"}, 1);
  integer({"$DRAGMODE"}, 2);
  real({"$LTSCALE"}, 1.0);
  integer({"$OSMODE"}, 125);
  integer({"$ATTMODE"}, 1);
  real({"$TEXTSIZE"}, 2.5);
  real({"$TRACEWID"}, 1.0);
  text("$TEXTSTYLE", 7, "STANDARD");
  text("$CLAYER", 8, "0");
  text("$CELTYPE", 6, "BYLAYER");
  // The current colour goes under group 62, so it cannot use the integer helper, which is fixed to
  // 70.
  name("$CECOLOR");
  Out.Integer(62, 256);
  real({"$CELTSCALE"}, 1.0);
  integer({"$DELOBJ"}, 1);
  integer({"$DISPSILH"}, 0);
  real({"$DIMSCALE"}, 1.0);
  real({"$DIMASZ"}, 2.5);
  real({"$DIMEXO"}, 0.625);
  real({"$DIMDLI"}, 3.75);
  real({"$DIMRND", "$DIMDLE"}, 0.0);
  real({"$DIMEXE"}, 1.25);
  real({"$DIMTP", "$DIMTM"}, 0.0);
  real({"$DIMTXT", "$DIMCEN"}, 2.5);
  real({"$DIMTSZ"}, 0.0);
  integer({"$DIMTOL", "$DIMLIM", "$DIMTIH", "$DIMTOH", "$DIMSE1", "$DIMSE2"}, 0);
  integer({"$DIMTAD"}, 1);
  integer({"$DIMZIN"}, 8);
  text("$DIMBLK", 1, "");
  integer({"$DIMASO", "$DIMSHO"}, 1);
  text("$DIMPOST", 1, "");
  text("$DIMAPOST", 1, "");
  integer({"$DIMALT"}, 0);
  integer({"$DIMALTD"}, 4);
  real({"$DIMALTF"}, 0.0394);
  real({"$DIMLFAC"}, 1.0);
  integer({"$DIMTOFL"}, 1);
  real({"$DIMTVP"}, 0.0);
  integer({"$DIMTIX", "$DIMSOXD", "$DIMSAH"}, 0);
  text("$DIMBLK1", 1, "");
  text("$DIMBLK2", 1, "");
  text("$DIMSTYLE", 2, "Standard");
  integer({"$DIMCLRD", "$DIMCLRE", "$DIMCLRT"}, 0);
  real({"$DIMTFAC"}, 1.0);
  real({"$DIMGAP"}, 0.625);
  integer({"$DIMJUST", "$DIMSD1", "$DIMSD2"}, 0);
  integer({"$DIMTOLJ"}, 1);
  integer({"$DIMTZIN", "$DIMALTZ", "$DIMALTTZ"}, 0);
  integer({"$DIMFIT"}, 3);
  integer({"$DIMUPT"}, 0);
  integer({"$DIMUNIT"}, 2);
  integer({"$DIMDEC", "$DIMTDEC"}, 4);
  integer({"$DIMALTU", "$DIMALTTD"}, 2);
  text("$DIMTXSTY", 7, "STANDARD");
  integer({"$DIMAUNIT"}, 0);
  real({"$DIMFXL"}, 1.0);
  integer({"$DIMFXLON"}, 0);
  real({"$DIMJOGANG"}, 0.78);
  integer({"$DIMTFILL", "$DIMTFILLCLR", "$DIMARCSYM"}, 0);
  text("$DIMLTYPE", 6, "");
  text("$DIMLTEX1", 6, "");
  text("$DIMLTEX2", 6, "");
  integer({"$DIMTXTDIRECTION"}, 0);
  // $LUNITS is the number format of lengths (2: decimal), not the unit.
  integer({"$LUNITS"}, 2);
  integer({"$LUPREC"}, 4);
  real({"$SKETCHINC", "$FILLETRAD"}, 1.0);
  integer({"$AUNITS", "$AUPREC"}, 0);
  text("$MENU", 1, ".");
  real({"$ELEVATION", "$PELEVATION", "$THICKNESS"}, 0.0);
  integer({"$LIMCHECK", "$BLIPMODE"}, 0);
  real({"$CHAMFERA", "$CHAMFERB", "$CHAMFERC", "$CHAMFERD"}, 10.0);
  integer({"$SKPOLY"}, 0);
  real({"$TDCREATE", "$TDUPDATE", "$TDINDWG", "$TDUSRTIMER"}, 0.0);
  integer({"$USRTIMER"}, 1);
  real({"$ANGBASE"}, 0.0, 50);
  integer({"$ANGDIR"}, 0);
  integer({"$PDMODE"}, 98);
  real({"$PDSIZE", "$PLINEWID"}, 0.0);
  integer({"$COORDS"}, 2);
  integer({"$SPLFRAME"}, 0);
  integer({"$SPLINETYPE"}, 6);
  integer({"$ATTDIA"}, 0);
  integer({"$ATTREQ", "$HANDLING"}, 1);
  integer({"$SPLINESEGS"}, 8);
  name("$HANDSEED");
  {
    // The seed is one above the handle counter as it stands now: a counter of 40 gives 41, and no
    // document gives 1. A counter moved later in the same write would not show here. The sum is
    // made unsigned because signed overflow is undefined: 2147483647 wraps to a negative value.
    TMavaDXF2000Object* doc = GetDocument();
    Out.Handle(5, doc ? static_cast<std::int32_t>(static_cast<std::uint32_t>(doc->HandleCounter) + 1u) : 1);
  }
  integer({"$SURFTAB1", "$SURFTAB2", "$SURFTYPE", "$SURFU", "$SURFV"}, 6);
  text("$UCSNAME", 2, "");
  point({"$UCSORG"}, {});
  point({"$UCSXDIR"}, {1.0, 0.0, 0.0});
  point({"$UCSYDIR"}, {0.0, 1.0, 0.0});
  text("$PUCSNAME", 2, "");
  point({"$PUCSORG"}, {});
  point({"$PUCSXDIR"}, {1.0, 0.0, 0.0});
  point({"$PUCSYDIR"}, {0.0, 1.0, 0.0});
  integer({"$USERI1", "$USERI2", "$USERI3", "$USERI4", "$USERI5"}, 0);
  real({"$USERR1", "$USERR2", "$USERR3", "$USERR4", "$USERR5"}, 0.0);
  integer({"$WORLDVIEW"}, 0);
  integer({"$SHADEDGE"}, 3);
  integer({"$SHADEDIF"}, 70);
  integer({"$TILEMODE"}, 1);
  integer({"$MAXACTVP"}, 48);
  point({"$PINSBASE"}, {});
  integer({"$PLIMCHECK"}, 0);
  point({"$PEXTMIN", "$PEXTMAX"}, {});
  point2({"$PLIMMIN", "$PLIMMAX"}, {});
  integer({"$UNITMODE"}, 0);
  integer({"$VISRETAIN"}, 1);
  integer({"$PLINEGEN"}, 0);
  integer({"$PSLTSCALE"}, 1);
  integer({"$TREEDEPTH"}, 3020);
  integer({"$PICKSTYLE"}, 1);
  text("$CMLSTYLE", 2, "STANDARD");
  integer({"$CMLJUST"}, 0);
  real({"$CMLSCALE"}, 1.0);
  if (r14) {
    integer({"$PROXYGRAPHICS"}, 1);
    // Among the drawing settings this one comes from a field, so it must be set before the section
    // is written.
    integer({"$MEASUREMENT"}, Measurement);
  } else {
    integer({"$SAVEIMAGES"}, 1);
  }
}

// ---- CLASSES -------------------------------------------------------------------

void TMavaDXF2000ClassesSection::WriteContent(TDXFWriter& Out, TDXFVersion) {
  struct TClass {
    const char* Record;
    const char* Name;
    const char* Application;
    int Flags;
  };
  static constexpr TClass kClasses[] = {
      {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0},
      {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0},
      {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0},
      {"DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", 0},
      {"TABLESTYLE", "AcDbTableStyle", "ObjectDBX Classes", 4095},
      {"MATERIAL", "AcDbMaterial", "ObjectDBX Classes", 1153},
      {"VISUALSTYLE", "AcDbVisualStyle", "ObjectDBX Classes", 4095},
      {"SCALE", "AcDbScale", "ObjectDBX Classes", 1153},
      {"CELLSTYLEMAP", "AcDbCellStyleMap", "ObjectDBX Classes", 1152},
      {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0},
      {"SUN", "AcDbSun", "SCENEOE", 1153},
      {"XRECORD", "AcDbXrecord", "ObjectDBX Classes", 0},
      {"LWPOLYLINE", "AcDbPolyline", "ObjectDBX Classes", 0},
      {"HATCH", "AcDbHatch", "ObjectDBX Classes", 0},
  };
  for (const TClass& c : kClasses) {
    Out.Group(0, "CLASS");
    Out.Group(1, c.Record);
    Out.Group(2, c.Name);
    Out.Group(3, c.Application);
    Out.Integer(90, c.Flags);
    // The two closing flags are passed as text with their padding already in place, so they bypass
    // the integer formatting of the writer.
    Out.Group(280, "     0");
    Out.Group(281, "     0");
  }
}

// ---- OBJECTS -------------------------------------------------------------------

void TMavaDXF2000ObjectsSection::WriteContent(TDXFWriter& Out, TDXFVersion Version) {
  const bool r13 = Version == VAcad13;
  // Used twice, for the DWGPROPS entry of the root and for the record itself, so that the two
  // agree in either version.
  const char* props = r13 ? "124" : "125";
  // The owner goes out twice: once inside the reactors group and once as the plain owner pointer
  // after it. The caller adds the object's own groups next.
  auto head = [&](const char* name, const char* handle, const char* owner, const char* subclass) {
    Out.Group(0, name);
    Out.Group(5, handle);
    Out.Group(102, "{ACAD_REACTORS");
    Out.Group(330, owner);
    Out.Group(102, "}");
    Out.Group(330, owner);
    Out.Group(100, subclass);
  };
  // Extended data, from group 1000 up, closes an object in DXF. This is why the call follows the
  // last entry of a dictionary. It writes nothing except for VAcad13.
  auto hardOwner = [&] {
    if (!r13) return;
    Out.Group(1001, "ACAD");
    Out.Group(1000, "TREAT_AS_HARD");
    Out.Group(1070, "0");
  };
  // A dictionary entry is a name and a handle that belong together, so the two groups must stay
  // adjacent and in this order.
  auto entry = [&](const char* name, const char* handle) {
    Out.Group(3, name);
    Out.Group(350, handle);
  };
  // 1: the root dictionary.
  Out.Group(0, "DICTIONARY");
  // The root is written by hand since it has no parent: its owner is "0" and it has no reactors
  // group, which the helper would add.
  Out.Group(5, "C");
  Out.Group(330, "0");
  Out.Group(100, "AcDbDictionary");
  entry("ACAD_DETAILVIEWSTYLE", "122");
  entry("ACAD_GROUP", "D");
  entry("ACAD_IMAGE_VARS", "DC");
  entry("ACAD_MLINESTYLE", "17");
  entry("ACAD_SCALELIST", "B6");
  entry("ACAD_SECTIONVIEWSTYLE", "123");
  entry("ACDBVARIABLEDICTIONARY", "66");
  entry("APPDATA", "E1");
  entry("DWGPROPS", props);
  hardOwner();
  // 2, 3
  head("DICTIONARY", "122", "C", "AcDbDictionary");
  hardOwner();
  head("DICTIONARY", "D", "C", "AcDbDictionary");
  hardOwner();
  // 4
  head("RASTERVARIABLES", "DC", "C", "AcDbRasterVariables");
  Out.Group(90, "0");
  Out.Group(70, "1");
  Out.Group(71, "1");
  Out.Group(72, "5");
  // 5
  head("DICTIONARY", "17", "C", "AcDbDictionary");
  entry("STANDARD", "18");
  hardOwner();
  // 6, 7
  head("DICTIONARY", "B6", "C", "AcDbDictionary");
  hardOwner();
  head("DICTIONARY", "123", "C", "AcDbDictionary");
  hardOwner();
  // 8
  head("DICTIONARY", "66", "C", "AcDbDictionary");
  entry("DIMASSOC", "67");
  entry("HIDETEXT", "6B");
  hardOwner();
  // 9
  head("DICTIONARY", "E1", "C", "AcDbDictionary");
  hardOwner();
  // 10: the drawing properties.
  head("XRECORD", props, "C", "AcDbXrecord");
  Out.Group(1, "DWGPROPS COOKIE");
  // Code 5 is missing from the run because it carries the object's handle, which the helper has
  // already written.
  for (int code : {2, 3, 4, 6, 7}) Out.Group(code, "");
  Out.Group(8, "Orlavo");
  Out.Group(9, "");
  for (int code = 300; code <= 309; ++code) Out.Group(code, "=");
  Out.Group(40, "0.0");
  Out.Group(41, "2452643.063384271");
  Out.Group(42, "2456895.289783958");
  Out.Group(1, "");
  Out.Group(90, "0");
  // 11
  head("MLINESTYLE", "18", "17", "AcDbMlineStyle");
  Out.Group(2, "STANDARD");
  Out.Group(70, "0");
  Out.Group(3, "");
  Out.Group(62, "256");
  Out.Group(51, "90.0");
  Out.Group(52, "90.0");
  // The 2 is the number of line elements that follow, each made of an offset (49), a colour (62)
  // and a linetype (6). An element added or removed must change this count.
  Out.Group(71, "2");
  Out.Group(49, "0.5");
  Out.Group(62, "256");
  Out.Group(6, "BYLAYER");
  Out.Group(49, "-0.5");
  Out.Group(62, "256");
  Out.Group(6, "BYLAYER");
  // 12, 13
  head("DICTIONARYVAR", "67", "66", "DictionaryVariables");
  Out.Group(280, "0");
  Out.Group(1, "2");
  head("DICTIONARYVAR", "6B", "66", "DictionaryVariables");
  Out.Group(280, "0");
  Out.Group(1, "1");
}

// ---- BLOCKS --------------------------------------------------------------------

void DXFWriteBlock(TDXFWriter& Out, const TDXFBuiltInBlock& Entry, TDXFVersion Version) {
  // A handle of -1 means that none was given. The test covers the ENDBLK as well, so -1 + 1 is not
  // written as handle 0.
  const bool handles = Entry.Handle != -1 && Version != VAcad12;
  // The groups that BLOCK and ENDBLK share. The two differ in handle: an entry with handle 20
  // writes 20 on the BLOCK and 21 on the ENDBLK, which is why Init takes handles in pairs.
  auto common = [&](std::int32_t handle) {
    if (handles) Out.Handle(5, handle);
    if (Entry.BlockRecordHandle != -1) Out.Handle(330, Entry.BlockRecordHandle);
    Out.Group(100, "AcDbEntity");
    if (Entry.PaperSpace) Out.Group(67, "1");
    Out.Group(8, "0");
  };
  Out.Group(0, "BLOCK");
  common(Entry.Handle);
  Out.Group(100, "AcDbBlockBegin");
  Out.Group(2, Entry.Name);
  Out.Group(70, "0");
  if (Entry.Section)
    Entry.Section->WritePoint(Out, 10, {});
  else
    Out.Point(10, {});
  Out.Group(3, Entry.Name);
  Out.Group(1, Entry.Name);
  Out.Group(0, "ENDBLK");
  common(Entry.Handle + 1);
  Out.Group(100, "AcDbBlockEnd");
}

void TMavaDXF2000Block::Init() {
  // The entities go first: they may sit on layers that outlive the block.
  Entities.clear();
  TMavaDXF2000Entity::Init();
  Name.clear();
  BasePoint = {};
  OwnerHandle = -1;
}

void TMavaDXF2000Block::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                  std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  double v = 0.0;
  switch (Code) {
    case 2:
      Name.assign(Value);
      break;
    case 330:
      // An unreadable owner is treated as absent, whereas an unreadable coordinate below fails the
      // block.
      if (!DXFParseHandle(Value, OwnerHandle)) OwnerHandle = -1;
      break;
    case 10:
    case 20:
    case 30:
      if (!DXFParseReal(Value, v)) {
        Error = true;
      } else {
        (Code == 10 ? BasePoint.X : Code == 20 ? BasePoint.Y : BasePoint.Z) = v;
      }
      break;
    default:
      break;
  }
}

bool TMavaDXF2000Block::Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) {
  // The entities land in the block's own list and not in the section's. The blocks section relies
  // on Name, Handle and OwnerHandle once this has returned.
  return ReadEntities(Lines, Unsupported, Entities, "ENDBLK", Index);
}

void TMavaDXF2000BlocksSection::Init() {
  // The index holds plain pointers to the blocks, so it is emptied before they are destroyed.
  FBlockIndex.clear();
  FBlocks.clear();
  TMavaDXF2000Section::Init();
  static const char* const kNames[3] = {"*Model_Space", "*Paper_Space", "*Paper_Space0"};
  TMavaDXF2000Object* doc = GetDocument();
  for (int i = 0; i < 3; ++i) {
    TDXFBuiltInBlock& b = BuiltIn[static_cast<std::size_t>(i)];
    b.Name = kNames[i];
    // Only "*Paper_Space" is marked as paper space and gets group 67; "*Paper_Space0" is written
    // without it.
    b.PaperSpace = i == 1;
    b.Section = this;
    // The record handle stays unknown until a block record is made for the entry or a block of
    // that name is read.
    b.BlockRecordHandle = -1;
    b.Handle = -1;
    if (doc) {
      // The first handle is for the BLOCK. The second call throws its result away but reserves the
      // following number for the ENDBLK.
      b.Handle = doc->NextHandle();
      doc->NextHandle();
    }
  }
}

TMavaDXF2000Block* TMavaDXF2000BlocksSection::Blocks(std::int32_t Index) const {
  if (Index < 0 || Index >= BlockCount()) return nullptr;
  return FBlocks[static_cast<std::size_t>(Index)].get();
}

// When several blocks share a name this gives the first one read. The pointer belongs to the
// section and dies at its next Init or Read.
TMavaDXF2000Block* TMavaDXF2000BlocksSection::FindBlock(std::string_view Name) const {
  auto it = FBlockIndex.find(UpperBlockName(Name));
  return it == FBlockIndex.end() ? nullptr : it->second;
}

bool TMavaDXF2000BlocksSection::Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) {
  Init();
  const int head = ReadSectionHead(Lines, Index, "BLOCKS");
  // An empty section is a success: it leaves no blocks and the built-in entries as Init set them.
  if (head <= 0) return head == 0;
  std::int32_t code = 0;
  std::string_view value;
  bool last = true;
  while (Index <= Lines.Count()) {
    last = DXFNextPair(Lines, Index, code, value);
    if (!last) return false;
    if (code == 0 && value == "ENDSEC") return true;
    // Pairs between blocks are passed over one at a time until the next BLOCK or the end of the
    // section.
    if (value != "BLOCK") continue;
    // The block joins the list before it is read, so one that fails stays in FBlocks but does not
    // reach the name index.
    FBlocks.push_back(DXFCreate<TMavaDXF2000Block>(this));
    TMavaDXF2000Block& block = *FBlocks.back();
    if (!block.Read(Lines, Unsupported, Index)) return false;
    // The name is known only after the read. try_emplace leaves an existing key alone, so of two
    // blocks "DOOR" and "Door" the first is found by name and both stay in the list.
    FBlockIndex.try_emplace(UpperBlockName(block.Name), &block);
    // A block of a built-in name gives its handles to that entry, so that a
    // drawing read and written again keeps them.
    TDXFBuiltInBlock* entry = nullptr;
    for (TDXFBuiltInBlock& b : BuiltIn)
      if (EqualNoCase(b.Name, block.Name)) entry = &b;
    // Without a handle of its own the block leaves the entry untouched, including the pair that
    // Init reserved.
    if (entry && block.Handle != -1) {
      entry->Handle = block.Handle;
      if (block.OwnerHandle != -1) entry->BlockRecordHandle = block.OwnerHandle;
    }
    // The end marker's own groups.
    while (Index <= Lines.Count()) {
      // Looks at the group code without consuming it and steps over two lines, code and value. The
      // next group 0 is left for the outer loop, which needs it to see BLOCK or ENDSEC. Since that
      // loop tests only the value for "BLOCK", a layer of that name on the end marker would
      // otherwise start a block.
      std::int32_t c = 0;
      if (!DXFParseGroupCode(Lines.Line(Index), c) || c == 0) break;
      Index += 2;
    }
  }
  // Reached when the lines run out without an ENDSEC; the pairs read so far were good, so this
  // counts as success.
  return last;
}

void TMavaDXF2000BlocksSection::WriteContent(TDXFWriter& Out, TDXFVersion Version) {
  // Writes the three built-in frames, which hold no entities. Blocks read from a file take part
  // only through the handles they gave to these entries.
  for (const TDXFBuiltInBlock& b : BuiltIn) DXFWriteBlock(Out, b, Version);
}

// ---- ENTITIES ------------------------------------------------------------------

TMavaDXF2000EntitiesSection::~TMavaDXF2000EntitiesSection() { DestroyEntities(); }

void TMavaDXF2000EntitiesSection::DestroyEntities() {
  // Last first, so that every layer drops its references from the end.
  while (!FEntities.empty()) FEntities.pop_back();
}

TMavaDXF2000Entity* TMavaDXF2000EntitiesSection::Items(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FEntities[static_cast<std::size_t>(Index)].get();
}

void TMavaDXF2000EntitiesSection::Add(std::unique_ptr<TMavaDXF2000Entity> Entity) {
  // Null is dropped here because the loops over the list dereference each element without a test.
  if (Entity) FEntities.push_back(std::move(Entity));
}

// Entities are matched by address, and an address that is not in this section is ignored.
// Afterwards the pointers in Gone that matched are dangling and may serve only as keys.
void TMavaDXF2000EntitiesSection::Remove(const std::unordered_set<const TMavaDXF2000Entity*>& Gone) {
  if (Gone.empty()) return;
  std::erase_if(FEntities, [&](const std::unique_ptr<TMavaDXF2000Entity>& E) { return Gone.count(E.get()) > 0; });
}

void TMavaDXF2000EntitiesSection::Init() {
  DestroyEntities();
  TMavaDXF2000Section::Init();
}

bool TMavaDXF2000EntitiesSection::Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) {
  Init();
  const int head = ReadSectionHead(Lines, Index, "ENTITIES");
  if (head <= 0) return head == 0;
  const bool ok = ReadEntities(Lines, Unsupported, FEntities, "ENDSEC", Index);
  // Gives back the spare capacity left from growing the list. This happens after a failed read
  // too, and the entities read up to then stay.
  FEntities.shrink_to_fit();
  return ok;
}

bool TMavaDXF2000EntitiesSection::Visible(TMavaDXF2000Entity& Entity) {
  // An entity without an owner, or with an owner that is not a layer, is hidden. A negative colour
  // marks a layer as off: 3 shows its entities, -3 hides them, and 0 still shows.
  TMavaDXF2000Layer* layer = Entity.Owner ? Entity.Owner->AsLayer() : nullptr;
  return layer && layer->Color >= 0;
}

void TMavaDXF2000EntitiesSection::ConvertToCurves(const TMavaTransformationMatrix& M, TDXFCurveList& Curves,
                                                  const TDXFKnuckleOptions& Options) {
  for (auto& e : FEntities)
    if (Visible(*e)) e->ConvertToCurves(M, Curves, Options);
}

void TMavaDXF2000EntitiesSection::Extents(T3DCoordinate& Min, T3DCoordinate& Max, const TMavaTransformationMatrix& M) {
  for (auto& e : FEntities)
    if (Visible(*e)) e->Extents(Min, Max, M);
}

void TMavaDXF2000EntitiesSection::Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) {
  for (auto& e : FEntities)
    if (Visible(*e)) e->Draw(Viewport, M);
}

void TMavaDXF2000EntitiesSection::DrawEntitiesGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M) {
  for (auto& e : FEntities)
    if (Visible(*e)) e->DrawGL(Viewport, M);
}

void TMavaDXF2000EntitiesSection::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Section::Transform(M);
  // Hidden entities are moved as well, so that they still fit the rest of the drawing when their
  // layer is turned on.
  for (auto& e : FEntities) e->Transform(M);
}

void TMavaDXF2000EntitiesSection::WriteContent(TDXFWriter& Out, TDXFVersion Version) {
  // Visibility is not asked here: entities on layers that are off are written too, in list order.
  for (auto& e : FEntities) {
    // An entity type that the target version does not have is written as a polyline, so that its
    // shape is kept in the file.
    if (e->SupportedIn(Version))
      e->Write(Out, Version);
    else
      e->WriteAsPolyline(Out, Version);
  }
}
