/*
 * Gives each DXF symbol-table record its defaults, its reading and its writing. Init sets the
 * defaults, ReadGroup takes one code and value at a time, and Write puts out the whole entry in a
 * fixed order with parts that depend on the version. Most ReadGroup methods pass the group to the
 * base class and then store it through the ReadRecord helpers, which only ever set the shared
 * Error flag and leave the field as it was on a refused value. A group absent from the file
 * therefore keeps its default, so Init has to run before reading. Line types depend on group
 * order, and kept records bypass the base class and store their groups raw.
 */
#include "exchange/MavaDXFRecords.h"

#include <cmath>

namespace {

// A threshold for WriteRecordHead that no version reaches as long as version numbers stay below
// 255. UCS passes it to leave the owner's handle out.
constexpr int kNever = 255;

// Shifts only the letters a to z, whatever the locale, so other bytes of a name, accented or
// multibyte, pass through unchanged.
std::string UpperCaseRecordName(std::string_view S) {
  std::string u(S);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// An integer group; a text the parser refuses leaves the field and sets the error.
void ReadRecordInteger(std::string_view Value, std::int32_t& Field, bool& Error) {
  std::int32_t v = 0;
  if (DXFParseInteger(Value, v))
    Field = v;
  else
    Error = true;
}

// Infinities and NaN count as errors too, so they cannot get into a field and from there into
// scaling or a written file. Parsing goes through a local, which keeps the old field value when
// the text is refused.
void ReadRecordReal(std::string_view Value, double& Field, bool& Error) {
  double v = 0.0;
  if (DXFParseReal(Value, v) && std::isfinite(v))
    Field = v;
  else
    Error = true;
}

// A whole number that files may write with a fractional part: rounded to the
// nearest integer.
void ReadRecordWholeNumber(std::string_view Value, std::int32_t& Field, bool& Error) {
  double v = 0.0;
  // The range is tested before rounding because the result must fit 32 bits. The limit is
  // symmetric, so -2147483648 is refused although the type could hold it.
  if (!DXFParseReal(Value, v) || !std::isfinite(v) || std::fabs(v) > 2147483647.0) {
    Error = true;
    return;
  }
  // lround takes halves away from zero: 2.4 gives 2, 2.5 gives 3 and -2.5 gives -3.
  Field = static_cast<std::int32_t>(std::lround(v));
}

// Sets one coordinate of a point from groups Base, Base + 10, Base + 20.
bool ReadRecordCoordinate(std::int32_t Code, std::int32_t Base, std::string_view Value, T3DCoordinate& P,
                          bool& Error) {
  // With Base 16, code 16 sets X, 26 sets Y and 36 sets Z. The result tells whether the code
  // belongs to the point, not whether the value was good: a refused number still returns true,
  // with Error set, so the caller stops looking.
  if (Code == Base) ReadRecordReal(Value, P.X, Error);
  else if (Code == Base + 10) ReadRecordReal(Value, P.Y, Error);
  else if (Code == Base + 20) ReadRecordReal(Value, P.Z, Error);
  else return false;
  return true;
}

// The two-coordinate form leaves Base + 20 unclaimed, so for Base 10 a group 30 returns false and
// goes on to the caller's next test.
bool ReadRecordCoordinate2D(std::int32_t Code, std::int32_t Base, std::string_view Value, T2DCoordinate& P,
                            bool& Error) {
  if (Code == Base) ReadRecordReal(Value, P.X, Error);
  else if (Code == Base + 10) ReadRecordReal(Value, P.Y, Error);
  else return false;
  return true;
}

// The head of a record: group 0, its handle (5), its owner's handle (330) and
// the two subclass markers, each from the version given on.
void WriteRecordHead(TDXFWriter& Out, const TMavaDXF2000Entity& Record, int HandleFrom, int OwnerFrom,
                     int MarkersFrom, TDXFVersion Version) {
  Out.Group(0, Record.DXFName());
  // A handle of -1 means none has been given, and the group is then left out rather than written
  // with a placeholder.
  if (Version >= HandleFrom && Record.Handle != -1) Out.Handle(5, Record.Handle);
  // A record may have no owner, or one without a handle. AppID's Write repeats this test to decide
  // whether its own owner text is still needed, so the two must change together.
  if (Version >= OwnerFrom && Record.Owner && Record.Owner->Handle != -1) Out.Handle(330, Record.Owner->Handle);
  if (Version >= MarkersFrom) {
    Out.Group(100, "AcDbSymbolTableRecord");
    Out.Group(100, Record.SubclassMarker());
  }
}

// One factor for lengths that have no direction, such as a text height or a dash: factors of 2 in
// X and 4 in Y give 3. The Z factor plays no part.
double MeanPlanarScale(const TMavaTransformationMatrix& M) {
  const T3DCoordinate s = MatrixScaleFactors(M);
  return 0.5 * (s.X + s.Y);
}

}  // namespace

// ---- DIMSTYLE ----------------------------------------------------------------------

void TMavaDXF2000DimStyle::Init() {
  TMavaDXF2000Entity::Init();
  Name = "Standard";
  DimPost.clear();
  DimAPost.clear();
  DimBlk.clear();
  DimBlk1.clear();
  DimBlk2.clear();
  Reals40.fill(0.0);
  Flags = 0;
  Ints71.fill(0);
  Reals140.fill(0.0);
  Ints170.fill(0);
  // Index 6 is group 176, so these are groups 176 to 178. They have to be set after the fill,
  // which would otherwise put them back to 0.
  Ints170[6] = Ints170[7] = Ints170[8] = 256;  // DIMCLRD, DIMCLRE, DIMCLRT: by layer
}

void TMavaDXF2000DimStyle::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                     std::string_view PreviousValue, bool& Error) {
  // Group 5 is the arrow block's name here, never a handle.
  if (Code != 5) TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  // The array index is the code less the first code of its range, so 43 goes to Reals40[3] and 145
  // to Reals140[5]. The range tests are the only bounds check and must match the array sizes in
  // the class.
  if (Code >= 40 && Code <= 48) return ReadRecordReal(Value, Reals40[static_cast<std::size_t>(Code - 40)], Error);
  if (Code >= 140 && Code <= 147)
    return ReadRecordReal(Value, Reals140[static_cast<std::size_t>(Code - 140)], Error);
  if (Code >= 71 && Code <= 78) return ReadRecordInteger(Value, Ints71[static_cast<std::size_t>(Code - 71)], Error);
  // Groups 170 to 172 go through the rounding reader, so a text such as 2.0 is stored as 2. Groups
  // 173 to 178 share the array but go to the integer parser.
  if (Code >= 170 && Code <= 172)
    return ReadRecordWholeNumber(Value, Ints170[static_cast<std::size_t>(Code - 170)], Error);
  if (Code >= 173 && Code <= 178)
    return ReadRecordInteger(Value, Ints170[static_cast<std::size_t>(Code - 170)], Error);
  switch (Code) {
    case 2: Name.assign(Value); break;
    case 3: DimPost.assign(Value); break;
    case 4: DimAPost.assign(Value); break;
    case 5: DimBlk.assign(Value); break;
    case 6: DimBlk1.assign(Value); break;
    case 7: DimBlk2.assign(Value); break;
    case 70: ReadRecordInteger(Value, Flags, Error); break;
    default: break;
  }
}

// The common head is not used here because group 5 of a dimension style names an arrow block. The
// handle goes into group 105 instead, and the record's own Handle is not written.
void TMavaDXF2000DimStyle::Write(TDXFWriter& Out, TDXFVersion Version) {
  Out.Group(0, "DIMSTYLE");
  if (Version >= VAcad13) {
    // One fixed handle serves every dimension style of the table.
    Out.Group(105, "27");
    if (Owner && Owner->Handle != -1) Out.Handle(330, Owner->Handle);
    Out.Group(100, "AcDbSymbolTableRecord");
    Out.Group(100, "AcDbDimStyleTableRecord");
  }
  Out.Group(2, Name);
  Out.Integer(70, Flags);
  Out.Group(3, DimPost);
  Out.Group(4, DimAPost);
  if (Version <= VAcad14) {
    Out.Group(5, DimBlk);
    Out.Group(6, DimBlk1);
    Out.Group(7, DimBlk2);
  }
  // The codes are rebuilt from the indexes, the reverse of ReadGroup: Ints71[3] is written as
  // group 74. Each array is written in full, zeros included.
  for (std::size_t i = 0; i < Reals40.size(); ++i) Out.Real(40 + static_cast<std::int32_t>(i), Reals40[i]);
  for (std::size_t i = 0; i < Reals140.size(); ++i) Out.Real(140 + static_cast<std::int32_t>(i), Reals140[i]);
  for (std::size_t i = 0; i < Ints71.size(); ++i) Out.Integer(71 + static_cast<std::int32_t>(i), Ints71[i]);
  for (std::size_t i = 0; i < Ints170.size(); ++i) Out.Integer(170 + static_cast<std::int32_t>(i), Ints170[i]);
}

// ---- APPID -------------------------------------------------------------------------

void TMavaDXF2000AppID::Init() {
  TMavaDXF2000Entity::Init();
  Name.clear();
  Flags = 0;
  OwnerText.clear();
  Group360.clear();
}

void TMavaDXF2000AppID::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                  std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  switch (Code) {
    case 2: Name.assign(Value); break;
    case 70: ReadRecordInteger(Value, Flags, Error); break;
    // The owner's handle is kept as text, apart from the Owner pointer, and serves only as a
    // fallback when the record is written.
    case 330: OwnerText.assign(Value); break;
    case 360: Group360.assign(Value); break;
    default: break;
  }
}

void TMavaDXF2000AppID::Write(TDXFWriter& Out, TDXFVersion Version) {
  WriteRecordHead(Out, *this, VAcad12, VAcad12, VAcad13, Version);
  Out.Group(2, Name);
  Out.Integer(70, Flags);
  // The owner read from a file is written only where the table gave none:
  // a record has one owner.
  const bool ownerWritten = Owner && Owner->Handle != -1;
  // WriteRecordHead has already written a 330 if the owner has a handle. Writing the text as well
  // would give the record two owners, possibly different ones.
  if (!ownerWritten && !OwnerText.empty()) Out.Group(330, OwnerText);
  if (!Group360.empty()) Out.Group(360, Group360);
}

// ---- VPORT -------------------------------------------------------------------------

void TMavaDXF2000VPort::Init() {
  TMavaDXF2000Entity::Init();
  Name = "*Active";
  LowerLeft = {0.0, 0.0};
  UpperRight = {1.0, 1.0};
  ViewCenter = {2.5, 2.5};
  SnapBase = {0.0, 0.0};
  SnapSpacing = {10.0, 10.0};
  GridSpacing = {10.0, 10.0};
  ViewDirection = {0.0, 0.0, 1.0};
  ViewTarget = {0.0, 0.0, 0.0};
  ViewHeight = 17.35746175670022;
  AspectRatio = 2.211428571428571;
  LensLength = 50.0;
  FrontClip = BackClip = SnapRotation = ViewTwist = 0.0;
  Flags = 0;
  ViewMode = 16;
  CircleZoom = 1000;
  FastZoom = 1;
  UCSIcon = 3;
  SnapOn = GridOn = SnapStyle = SnapIsoPair = 0;
  RenderMode = 1;
  UCSOrigin = {0.0, 0.0, 0.0};
  UCSXAxis = {1.0, 0.0, 0.0};
  UCSYAxis = {0.0, 1.0, 0.0};
}

void TMavaDXF2000VPort::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                  std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  // The order matters: entry i takes its X from group 10 + i and its Y from 20 + i, so code 23
  // sets SnapBase.Y. Write uses the same codes, and reordering the list would mix up points
  // without any error.
  T2DCoordinate* points2D[] = {&LowerLeft, &UpperRight, &ViewCenter, &SnapBase, &SnapSpacing, &GridSpacing};
  for (std::int32_t i = 0; i < 6; ++i)
    if (ReadRecordCoordinate2D(Code, 10 + i, Value, *points2D[i], Error)) return;
  // Codes 16, 26, 36 and 17, 27, 37 do not overlap with the pairs above, which end at 15 and 25,
  // so the order of these tests does not affect the result.
  if (ReadRecordCoordinate(Code, 16, Value, ViewDirection, Error)) return;
  if (ReadRecordCoordinate(Code, 17, Value, ViewTarget, Error)) return;
  switch (Code) {
    case 2: Name.assign(Value); break;
    case 40: ReadRecordReal(Value, ViewHeight, Error); break;
    case 41: ReadRecordReal(Value, AspectRatio, Error); break;
    case 42: ReadRecordReal(Value, LensLength, Error); break;
    case 43: ReadRecordReal(Value, FrontClip, Error); break;
    case 44: ReadRecordReal(Value, BackClip, Error); break;
    case 50: ReadRecordReal(Value, SnapRotation, Error); break;
    case 51: ReadRecordReal(Value, ViewTwist, Error); break;
    case 70: ReadRecordInteger(Value, Flags, Error); break;
    case 71: ReadRecordInteger(Value, ViewMode, Error); break;
    case 72: ReadRecordInteger(Value, CircleZoom, Error); break;
    case 73: ReadRecordInteger(Value, FastZoom, Error); break;
    case 74: ReadRecordInteger(Value, UCSIcon, Error); break;
    case 75: ReadRecordInteger(Value, SnapOn, Error); break;
    case 76: ReadRecordInteger(Value, GridOn, Error); break;
    case 77: ReadRecordInteger(Value, SnapStyle, Error); break;
    case 78: ReadRecordInteger(Value, SnapIsoPair, Error); break;
    case 281: ReadRecordInteger(Value, RenderMode, Error); break;
    default: break;
  }
}

void TMavaDXF2000VPort::Write(TDXFWriter& Out, TDXFVersion Version) {
  // Unlike the text style, a viewport gets its handle only from R13 on, together with the owner
  // and the markers.
  WriteRecordHead(Out, *this, VAcad13, VAcad13, VAcad13, Version);
  Out.Group(2, Name);
  Out.Integer(70, Flags);
  Out.Point2D(10, LowerLeft);
  Out.Point2D(11, UpperRight);
  Out.Point2D(12, ViewCenter);
  Out.Point2D(13, SnapBase);
  Out.Point2D(14, SnapSpacing);
  Out.Point2D(15, GridSpacing);
  Out.Point(16, ViewDirection);
  Out.Point(17, ViewTarget);
  Out.Real(40, ViewHeight);
  Out.Real(41, AspectRatio);
  Out.Real(42, LensLength);
  Out.Real(43, FrontClip);
  Out.Real(44, BackClip);
  Out.Real(50, SnapRotation);
  Out.Real(51, ViewTwist);
  Out.Integer(71, ViewMode);
  Out.Integer(72, CircleZoom);
  Out.Integer(73, FastZoom);
  Out.Integer(74, UCSIcon);
  Out.Integer(75, SnapOn);
  Out.Integer(76, GridOn);
  Out.Integer(77, SnapStyle);
  Out.Integer(78, SnapIsoPair);
  if (Version >= VAcad13) {
    Out.Integer(281, RenderMode);
    // Groups 65, 79 and 146 are fixed texts with no field behind them, so whatever a file held
    // there is not carried over.
    Out.Group(65, "0");
    Out.Point(110, UCSOrigin);
    Out.Point(111, UCSXAxis);
    Out.Point(112, UCSYAxis);
    Out.Group(79, "0");
    Out.Group(146, "0.0");
  }
}

void TMavaDXF2000VPort::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  for (T2DCoordinate* p : {&LowerLeft, &UpperRight, &ViewCenter, &SnapBase, &SnapSpacing, &GridSpacing})
    *p = Transform2DPoint(M, *p);
  ViewTarget = TransformPoint(M, ViewTarget);
}

// ---- STYLE -------------------------------------------------------------------------

void TMavaDXF2000Style::Init() {
  TMavaDXF2000Entity::Init();
  Name = "Standard";
  FontFile = "arial.ttf";
  BigFontFile.clear();
  FixedHeight = 0.0;
  WidthFactor = 1.0;
  LastHeight = 0.2;
  ObliqueAngle = 0.0;
  Flags = 0;
  GenerationFlags = 0;
}

void TMavaDXF2000Style::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                  std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  switch (Code) {
    case 2: Name.assign(Value); break;
    case 3: FontFile.assign(Value); break;
    case 4: BigFontFile.assign(Value); break;
    case 40: ReadRecordReal(Value, FixedHeight, Error); break;
    case 41: ReadRecordReal(Value, WidthFactor, Error); break;
    case 42: ReadRecordReal(Value, LastHeight, Error); break;
    case 50: ReadRecordReal(Value, ObliqueAngle, Error); break;
    case 70: ReadRecordInteger(Value, Flags, Error); break;
    case 71: ReadRecordInteger(Value, GenerationFlags, Error); break;
    default: break;
  }
}

void TMavaDXF2000Style::Write(TDXFWriter& Out, TDXFVersion Version) {
  WriteRecordHead(Out, *this, VAcad12, VAcad13, VAcad13, Version);
  Out.Group(2, Name);
  Out.Integer(70, Flags);
  Out.Real(40, FixedHeight);
  Out.Real(41, WidthFactor);
  Out.Real(50, ObliqueAngle);
  Out.Integer(71, GenerationFlags);
  Out.Real(42, LastHeight);
  Out.Group(3, FontFile);
  Out.Group(4, BigFontFile);
}

void TMavaDXF2000Style::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  // A height of 0 means not fixed and stays 0 under any scale. Otherwise, with a mean factor of 3,
  // a height of 2.5 becomes 7.5.
  FixedHeight *= MeanPlanarScale(M);
}

// ---- UCS ---------------------------------------------------------------------------

void TMavaDXF2000UCS::Init() {
  TMavaDXF2000Entity::Init();
  Name.clear();
  // The axes start as zero vectors, not unit ones, so groups 11 and 12 or the calling code have to
  // supply the directions.
  Origin = XAxis = YAxis = {0.0, 0.0, 0.0};
  Flags = 0;
}

void TMavaDXF2000UCS::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  if (ReadRecordCoordinate(Code, 10, Value, Origin, Error)) return;
  if (ReadRecordCoordinate(Code, 11, Value, XAxis, Error)) return;
  if (ReadRecordCoordinate(Code, 12, Value, YAxis, Error)) return;
  if (Code == 2) Name.assign(Value);
  if (Code == 70) ReadRecordInteger(Value, Flags, Error);
}

void TMavaDXF2000UCS::Write(TDXFWriter& Out, TDXFVersion Version) {
  // The thresholds differ from those of the other records: the handle from R12, no owner at all,
  // and the subclass markers only from R14.
  WriteRecordHead(Out, *this, VAcad12, kNever, VAcad14, Version);
  Out.Group(2, Name);
  Out.Point(10, Origin);
  Out.Point(11, XAxis);
  Out.Point(12, YAxis);
  Out.Integer(70, Flags);
}

// ---- BLOCK_RECORD ------------------------------------------------------------------

void TMavaDXF2000BLOCK_RECORD::Init() {
  TMavaDXF2000Entity::Init();
  Name.clear();
  LayoutHandle = -1;
}

void TMavaDXF2000BLOCK_RECORD::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                         std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  // Only the name is taken from a file here. A group 340 does not reach LayoutHandle, which stays
  // at -1 until other code sets it.
  if (Code == 2) Name.assign(Value);
}

void TMavaDXF2000BLOCK_RECORD::Write(TDXFWriter& Out, TDXFVersion Version) {
  WriteRecordHead(Out, *this, VAcad12, VAcad13, VAcad13, Version);
  Out.Group(2, Name);
  if (LayoutHandle != -1) Out.Handle(340, LayoutHandle);
}

// ---- LTYPE -------------------------------------------------------------------------

void TMavaDXF2000LType::SetElementCount(std::int32_t Count) {
  // The sign is tested before the cast, since a negative count turned into size_t would ask for an
  // enormous vector.
  Elements.resize(Count > 0 ? static_cast<std::size_t>(Count) : 0);
}

// Chooses the pen by name alone, not by the dashes. The whole name must match, ignoring case:
// DashDot gives 3, while DASHED2 gives 0 like any unknown name. A line type without elements gives
// 0 whatever its name.
std::int32_t TMavaDXF2000LType::PenStyle() {
  if (ElementCount() < 1) return 0;
  const std::string name = UpperCaseRecordName(Name);
  if (name == "DASHED") return 1;
  if (name == "DOT") return 2;
  if (name == "DASHDOT" || name == "CENTER") return 3;
  if (name == "CENTER2") return 4;
  return 0;
}

void TMavaDXF2000LType::Init() {
  TMavaDXF2000Entity::Init();
  Name.clear();
  Description.clear();
  PatternLength = 0.0;
  Alignment = 65;
  Flags = 0;
  // A new line type starts with one zero element. The cleared flag marks it as a default, so the
  // first dash read replaces it instead of being added after it.
  Elements.assign(1, TDXFLineTypeElement{});
  FElementsRead = false;
}

void TMavaDXF2000LType::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                  std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  switch (Code) {
    case 2: Name.assign(Value); return;
    case 3: Description.assign(Value); return;
    case 40: ReadRecordReal(Value, PatternLength, Error); return;
    case 70: ReadRecordInteger(Value, Flags, Error); return;
    case 72: ReadRecordInteger(Value, Alignment, Error); return;
    case 73: {
      // The announced count is checked as a number only: the elements are
      // those the file actually holds.
      std::int32_t announced = 0;
      ReadRecordInteger(Value, announced, Error);
      // The list is emptied even if the count was refused. A 73 that comes after some dashes
      // therefore drops them, and the list then holds only the dashes that follow.
      Elements.clear();
      FElementsRead = true;
      return;
    }
    case 49: {
      double length = 0.0;
      ReadRecordReal(Value, length, Error);
      // A refused length adds no element. The flag is the caller's, so a dash is also passed over
      // when Error was already set on the way in.
      if (Error) return;
      // Without a 73 the first dash replaces the default element.
      if (!FElementsRead) Elements.clear();
      FElementsRead = true;
      // After a 73, lengths of 0.5 and -0.25 give two elements, a dash and a gap, whatever count
      // was announced.
      Elements.emplace_back().Length = length;
      return;
    }
    // These groups describe a single element and are handled below the switch, once it is known
    // that there is an element to take them.
    case 9:
    case 44:
    case 45:
    case 46:
    case 50:
    case 74:
    case 75:
    case 340:
      break;
    default:
      return;
  }
  // The list is empty after a 73 with no dash yet, or after SetElementCount(0). This test has to
  // come before back(), which is undefined on an empty vector. With neither a 73 nor a 49 read,
  // the groups fill the default element.
  if (Elements.empty()) {
    // A text before the first dash has no element to go with; the others
    // are an error.
    if (Code != 9) Error = true;
    return;
  }
  TDXFLineTypeElement& e = Elements.back();
  switch (Code) {
    case 9: e.Text.assign(Value); break;
    case 44: ReadRecordReal(Value, e.XOffset, Error); break;
    case 45: ReadRecordReal(Value, e.YOffset, Error); break;
    case 46: ReadRecordReal(Value, e.Scale, Error); break;
    case 50: ReadRecordReal(Value, e.Rotation, Error); break;
    case 74: ReadRecordInteger(Value, e.Type, Error); break;
    case 75: ReadRecordInteger(Value, e.Shape, Error); break;
    case 340: e.StyleHandle.assign(Value); break;
    default: break;
  }
}

void TMavaDXF2000LType::Write(TDXFWriter& Out, TDXFVersion Version) {
  Out.Group(0, "LTYPE");
  if (Handle != -1) Out.Handle(5, Handle);
  if (Version >= VAcad13) {
    if (Owner && Owner->Handle != -1) Out.Handle(330, Owner->Handle);
    Out.Group(100, "AcDbSymbolTableRecord");
    Out.Group(100, "AcDbLinetypeTableRecord");
  }
  Out.Group(2, Name);
  Out.Integer(70, Flags);
  Out.Group(3, Description);
  Out.Integer(72, Alignment);
  // The count comes from the list itself, so it agrees with the number of 49 groups written below,
  // even if the file read had announced another.
  Out.Integer(73, ElementCount());
  Out.Real(40, PatternLength);
  for (const TDXFLineTypeElement& e : Elements) {
    // The length goes first because ReadGroup opens an element at each 49 and gives the groups
    // after it to that element.
    Out.Real(49, e.Length);
    if (Version >= VAcad13) Out.Integer(74, e.Type);
    // Types 2 and 3 carry a text, 4 and 5 a shape, the odd ones with absolute rotation. Plain
    // dashes, and types with both the text and the shape bit, end here.
    if (e.Type < 2 || e.Type > 5) continue;
    Out.Group(9, e.Text);
    Out.Real(44, e.XOffset);
    Out.Real(45, e.YOffset);
    Out.Real(46, e.Scale);
    Out.Real(50, e.Rotation);
    // Only a shape has a number to give. For a text the group is still written, as 0, whatever
    // Shape holds.
    if (e.Type >= 4)
      Out.Integer(75, e.Shape);
    else
      Out.Group(75, "0");
    Out.Group(340, e.StyleHandle);
  }
}

void TMavaDXF2000LType::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  const double s = MeanPlanarScale(M);
  PatternLength *= s;
  // Dashes and the pattern length take the same factor, so they stay in proportion: with 3, a dash
  // of 0.5 becomes 1.5 and a gap of -0.25 becomes -0.75. A dot stays 0.
  for (TDXFLineTypeElement& e : Elements) e.Length *= s;
}

// ---- Kept records ------------------------------------------------------------------

void TMavaDXF2000KeptRecord::ReadGroup(std::int32_t Code, std::int32_t, std::string_view Value, std::string_view,
                                       bool&) {
  // Each group is stored before it is looked at, including repeated and unknown codes, so order
  // and spelling survive. The base class is not called and Error is never set.
  Groups.emplace_back(Code, std::string(Value));
  if (Code == 5) {
    std::int32_t h = 0;
    // Handle and Name are copies for looking the record up. A handle that does not parse leaves
    // Handle alone, while its text is still kept in Groups.
    if (DXFParseHandle(Value, h)) Handle = h;
  } else if (Code == 2) {
    Name.assign(Value);
  }
}

// Writes from RecordName and Groups only, the same for every version. Changing Name or Handle has
// no effect on the output; the matching entry in Groups has to be changed as well.
void TMavaDXF2000KeptRecord::Write(TDXFWriter& Out, TDXFVersion) {
  Out.Group(0, RecordName);
  for (const auto& g : Groups) Out.Group(g.first, g.second);
}
