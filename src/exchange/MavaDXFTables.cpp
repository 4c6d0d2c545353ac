/*
 * Holds the symbol tables of a DXF drawing, with their records, defaults, reading and writing. The
 * TABLES section owns one table per kind, and a table owns its records, while a layer only refers
 * to the entities lying on it. A read empties each table, appends a record at each group 0 and
 * passes the pairs that follow to it. Layer names and entity slots are kept in side structures
 * that must change together with the records, so renaming and moving go through SetName and
 * AddEntity. Defaults for block records need the document's blocks to be there first.
 */
#include "exchange/MavaDXFTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "exchange/MavaDXFDocument.h"

namespace {

// Folds ASCII letters only. It makes the keys of the layer index, so each store and lookup has to
// use it.
std::string UpperCase(std::string_view S) {
  std::string u(S);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

}  // namespace

// ---- Layers --------------------------------------------------------------------

TMavaDXF2000Layer::~TMavaDXF2000Layer() {
  // Entities may outlive their layer, so their way back to it is cut here. Null entries are ones
  // already forgotten, and the owner test leaves alone an entity that has since gone to another
  // owner. An entity must be forgotten before it is destroyed, or this loop would touch freed
  // memory.
  for (TMavaDXF2000Entity* e : FEntityList) {
    if (e && e->Owner == this) {
      e->Owner = nullptr;
      e->LayerSlot = -1;
    }
  }
}

void TMavaDXF2000Layer::SetName(std::string_view Name) {
  // The old name is copied before the change because the table needs it to find the key to remove,
  // and reads the new one from the layer itself.
  const std::string old = FName;
  FName.assign(Name);
  // A layer not yet in a table has nothing to report; Append enters its name later.
  if (TableIndex >= 0 && Owner) {
    if (auto* table = dynamic_cast<TMavaDXF2000Table*>(Owner)) table->LayerRenamed(*this, old);
  }
}

void TMavaDXF2000Layer::AddEntity(TMavaDXF2000Entity* Entity) {
  if (!Entity || Entity == this) return;
  // The entity leaves its former layer first, so that it is listed only once. Adding it again to
  // the same layer moves it to the end of the list.
  if (Entity->Owner) {
    if (TMavaDXF2000Layer* previous = Entity->Owner->AsLayer()) previous->ForgetEntity(Entity);
  }
  Entity->Owner = this;
  // The slot is the position the entity is about to take, so it must be read before the push.
  Entity->LayerSlot = static_cast<std::int32_t>(FEntityList.size());
  FEntityList.push_back(Entity);
}

// Takes constant time, whatever the size of the layer: the slot is blanked and not erased, so the
// slots of the other entities stay right. Compact closes the gaps later. Owner is left as it is,
// for the caller to set.
void TMavaDXF2000Layer::ForgetEntity(TMavaDXF2000Entity* Entity) {
  const std::int32_t slot = Entity->LayerSlot;
  // The slot counts only if it really holds this entity; a stale number must not blank another
  // entity's place.
  if (slot >= 0 && static_cast<std::size_t>(slot) < FEntityList.size() &&
      FEntityList[static_cast<std::size_t>(slot)] == Entity) {
    FEntityList[static_cast<std::size_t>(slot)] = nullptr;
    ++FForgotten;
  }
  Entity->LayerSlot = -1;
}

void TMavaDXF2000Layer::Compact() {
  if (FForgotten == 0) return;
  // Closes the gaps in place and keeps the order. The write position never passes the read
  // position, so nothing unread is overwritten. From [a, null, c], c moves from slot 2 to slot 1
  // and the list shrinks to 2.
  std::size_t n = 0;
  for (TMavaDXF2000Entity* e : FEntityList) {
    if (!e) continue;
    e->LayerSlot = static_cast<std::int32_t>(n);
    FEntityList[n++] = e;
  }
  FEntityList.resize(n);
  FForgotten = 0;
}

// Counting may compact the list, which is why it is not const. Positions can shift after an entity
// has been forgotten, so an index from before that should not be used again.
std::int32_t TMavaDXF2000Layer::EntityCount() {
  Compact();
  return static_cast<std::int32_t>(FEntityList.size());
}

TMavaDXF2000Entity* TMavaDXF2000Layer::EntityAt(std::int32_t Index) {
  Compact();
  if (Index < 0 || Index >= static_cast<std::int32_t>(FEntityList.size())) return nullptr;
  return FEntityList[static_cast<std::size_t>(Index)];
}

// Finds the pen style of a linetype by name. The result is 0 for "Continuous", and also when there
// is no document or no linetype of that name.
std::int32_t TMavaDXF2000Layer::FindLinetypePenStyle(std::string_view LineTypeName) {
  // The name is brought to the form in which AddLineType stores it, with underscores for blanks:
  // "Dash dot" becomes "DASH_DOT" and meets the record "Dash_dot".
  std::string name = UpperCase(LineTypeName);
  for (char& c : name)
    if (c == ' ') c = '_';
  if (name == "CONTINUOUS") return 0;
  TMavaDXF2000Object* doc = GetDocument();
  if (!doc) return 0;
  TMavaDXF2000Table& ltypes = doc->Tables->Table(TMavaDXF2000TablesSection::TkLType);
  for (std::int32_t i = 0; i < ltypes.Count(); ++i) {
    // The cast is checked because a table makes its records from the names in the file, so a
    // record of another type can stand in this one.
    auto* record = dynamic_cast<TMavaDXF2000LType*>(ltypes.Items(i));
    if (record && UpperCase(record->Name) == name) return record->PenStyle();
  }
  return 0;
}

std::int32_t TMavaDXF2000Layer::PenStyle() {
  // The scan of the linetype table is done once and its result kept. A 0 found before that table
  // is filled is kept like any other, so the linetypes should be in place before the first call.
  if (!FPenStyleValid) {
    FPenStyleCache = FindLinetypePenStyle(LineType);
    FPenStyleValid = true;
  }
  return FPenStyleCache;
}

void TMavaDXF2000Layer::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                  std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  std::int32_t v = 0;
  switch (Code) {
    case 2:
      // The layer is already in its table while its groups are read, so the name has to go through
      // SetName to reach the index.
      SetName(Value);
      break;
    case 62:
    case 70:
    case 290:
    case 370:
      if (!DXFParseInteger(Value, v)) {
        Error = true;
        break;
      }
      // The sign is kept, since a negative colour is what marks the layer as off.
      if (Code == 62) Color = v;
      // Only the low eight bits are kept: 257 becomes 1.
      if (Code == 70) Flags = static_cast<std::uint8_t>(v & 0xFF);
      if (Code == 290) Plot = v;
      if (Code == 370) LineWeight = v;
      break;
    case 347:
      Material.assign(Value);
      break;
    case 390:
      // The handle is cut to its low 16 bits: 65551 becomes 15. One that cannot be read fails the
      // record.
      if (DXFParseHandle(Value, v))
        PlotStyle = static_cast<std::uint16_t>(v & 0xFFFF);
      else
        Error = true;
      break;
    default:
      break;
  }
}

void TMavaDXF2000Layer::Init() {
  TMavaDXF2000Entity::Init();
  Color = 1;
  LineType = "Continuous";
  LineWeight = 0;
  // Goes through SetName and not through a plain assignment, so that a table still owning the
  // layer drops the old key. An empty name is not entered in the index.
  SetName("");
  Flags = 0;
  Plot = 1;
  Material.clear();
  PlotStyle = 15;
  FPenStyleCache = 0;
  FPenStyleValid = false;
}

void TMavaDXF2000Layer::Write(TDXFWriter& Out, TDXFVersion Version) {
  Out.Group(0, "LAYER");
  if (Version != VAcad12 && Handle != -1) {
    // The one group code written without its blanks, as readers have long seen it.
    Out.Line("5");
    Out.Line(DXFHandleStr(Handle));
  }
  if (Version != VAcad12) {
    Out.Group(100, "AcDbSymbolTableRecord");
    Out.Group(100, SubclassMarker());
  }
  Out.Group(2, FName);
  Out.Integer(70, Flags);
  // A layer that is off is written on; its colour stays a readable integer.
  Out.Integer(62, Color == INT32_MIN ? INT32_MAX : std::abs(Color));
  // The linetype is referred to by name, so the name must match a record of the linetype table.
  Out.Group(6, LineType);
  // Relies on the versions being ordered by age in TDXFVersion.
  if (Version > VAcad14) {
    Out.Integer(290, Plot);
    Out.Integer(370, LineWeight);
    Out.Handle(390, PlotStyle);
  }
}

// ---- Tables --------------------------------------------------------------------

TMavaDXF2000Entity* TMavaDXF2000Table::Items(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FRecords[static_cast<std::size_t>(Index)].get();
}

// Makes the record for a group 0 name, without regard to case. Null means that the name is not
// known, and the reader then has no current record.
std::unique_ptr<TMavaDXF2000Entity> TMavaDXF2000Table::CreateChild(std::string_view Name) {
  const std::string name = UpperCase(Name);
  // Layers return at once and keep the handle from their creation; the reset to -1 at the end is
  // for the other records.
  if (name == "LAYER") return DXFCreate<TMavaDXF2000Layer>(this);
  std::unique_ptr<TMavaDXF2000Entity> record;
  if (name == "LTYPE") record = DXFCreate<TMavaDXF2000LType>(this);
  else if (name == "APPID") record = DXFCreate<TMavaDXF2000AppID>(this);
  else if (name == "DIMSTYLE") record = DXFCreate<TMavaDXF2000DimStyle>(this);
  else if (name == "STYLE") record = DXFCreate<TMavaDXF2000Style>(this);
  else if (name == "UCS") record = DXFCreate<TMavaDXF2000UCS>(this);
  else if (name == "VPORT") record = DXFCreate<TMavaDXF2000VPort>(this);
  else if (name == "BLOCK_RECORD" || name == "VIEW") {
    // Kept as read, so that a drawing read and written again keeps its
    // block records (layouts, flags, extended data) and views.
    auto kept = DXFCreate<TMavaDXF2000KeptRecord>(this);
    // One class serves two record names, so it has to remember which one it was read under.
    kept->RecordName = name;
    record = std::move(kept);
  }
  // A record read carries the handle of its own group 5 or none: one the
  // file does not hold (a dimension style's, whose handle is never written)
  // must not push the drawing's next handle past the file's.
  if (record) record->Handle = -1;
  return record;
}

void TMavaDXF2000Table::Init() {
  // The index holds positions in the record list, so it is emptied before the records go.
  FLayerIndex.clear();
  // Last first, so that no record outlives one created after it.
  while (!FRecords.empty()) FRecords.pop_back();
  TMavaDXF2000Entity::Init();
  // A table without an owner has no way to a document and takes no handle, so Owner has to be set
  // before Init is called.
  if (TMavaDXF2000Object* doc = Owner ? GetDocument() : nullptr) Handle = doc->NextHandle();
}

// Takes ownership and returns a borrowed pointer that is good until the next Init. The record must
// not be null, as it is used at once.
TMavaDXF2000Entity* TMavaDXF2000Table::Append(std::unique_ptr<TMavaDXF2000Entity> Record) {
  TMavaDXF2000Entity* r = Record.get();
  const auto index = static_cast<std::int32_t>(FRecords.size());
  FRecords.push_back(std::move(Record));
  if (TMavaDXF2000Layer* layer = r->AsLayer()) {
    // From here on SetName reports renames to this table. A layer that is still nameless enters
    // the index by that way, and one already named is entered on the next line.
    layer->TableIndex = index;
    if (!layer->Name().empty()) FLayerIndex[UpperCase(layer->Name())].insert(index);
  }
  return r;
}

// Layers that share a name share one entry of the index, and one of them is returned. Null means
// that no layer has the name.
TMavaDXF2000Layer* TMavaDXF2000Table::FindLayer(std::string_view Name) const {
  auto it = FLayerIndex.find(UpperCase(Name));
  if (it == FLayerIndex.end() || it->second.empty()) return nullptr;
  return FRecords[static_cast<std::size_t>(*it->second.begin())]->AsLayer();
}

void TMavaDXF2000Table::LayerRenamed(TMavaDXF2000Layer& Layer, const std::string& OldName) {
  const std::int32_t index = Layer.TableIndex;
  // Only a layer that really stands at its recorded position may change the index; otherwise
  // another record's entry would be moved.
  if (index < 0 || index >= Count() || FRecords[static_cast<std::size_t>(index)].get() != &Layer) return;
  // Removes only this layer's position. If layers 2 and 5 are both "WALLS" and 5 is renamed, 2 can
  // still be found under the old name; the key goes when its last position does.
  if (!OldName.empty()) {
    auto it = FLayerIndex.find(UpperCase(OldName));
    if (it != FLayerIndex.end()) {
      it->second.erase(index);
      if (it->second.empty()) FLayerIndex.erase(it);
    }
  }
  if (!Layer.Name().empty()) FLayerIndex[UpperCase(Layer.Name())].insert(index);
}

// Adds one linetype from its dash list. In DXF a positive length is a stroke, a negative one a gap
// and 0 a dot.
TMavaDXF2000LType* TMavaDXF2000LTypeTable::AddLineType(std::string_view Name, std::string_view Description,
                                                       std::initializer_list<double> Dashes) {
  auto record = DXFCreate<TMavaDXF2000LType>(this);
  record->Name.assign(Name);
  for (char& c : record->Name)
    if (c == ' ') c = '_';
  record->Description.assign(Description);
  // The elements must exist before the loop below writes to them by position.
  record->SetElementCount(static_cast<std::int32_t>(Dashes.size()));
  record->PatternLength = 0.0;
  std::size_t i = 0;
  for (double d : Dashes) {
    record->Elements[i++].Length = d;
    // Gaps count with their absolute length, so the sum is the length of one full repeat: 0.5,
    // -0.25, 0.0, -0.25 gives 1.0.
    record->PatternLength += std::fabs(d);
  }
  return static_cast<TMavaDXF2000LType*>(Append(std::move(record)));
}

void TMavaDXF2000LTypeTable::CreateDefaults() {
  // A table that already has records is left alone, so the linetypes of a file read earlier are
  // neither doubled nor mixed with these.
  if (Count() > 0) return;
    AddLineType("ByLayer", "", {});
    AddLineType("ByBlock", "", {});
    AddLineType("Continuous", "Solid line", {});
    AddLineType("Dash", "Dash, __ __ __ __ __ __ __ __ __ __ __ __ __ __", {0.5, -0.25});
    AddLineType("Dot", "Dot, . . . . . . . . . . . . . . . . . . . . . ", {0.0, -0.25});
    AddLineType("Dash dot", "Dash dot, __ . __ . __ . __ . __ . __ . __ . __", {0.5, -0.25, 0.0, -0.25});
    AddLineType("Dash dot dot", "Dash dot dot, __ .. __ .. __ .. __ .. __ .. __",
                {0.78, -0.26, 0.26, -0.26, 0.26, -0.26});
    AddLineType("Iso dash", "Iso dash, ___ ___ ___ ___ ___ ___ ___ ___ ___", {0.84, -0.2, 0.84, -0.2});
    AddLineType("Iso dash space", "Iso dash space, __  __  __  __  __  __  __  __", {0.58, -0.46, 0.58, -0.46});
    AddLineType("Iso long dash dot", "Iso long dash dot, ____ . ____ . ____ . ____ . ____", {1.63, -0.2, 0.0, -0.2});
    AddLineType("Iso long dash double dot", "Iso long dash double dot, ____ .. ____ .. ____ .. ____ ..",
                {1.43, -0.2, 0.0, -0.13, 0.0, -0.2});
    AddLineType("Iso long dash triple dot", "Iso long dash triple dot, ____ ... ____ ... ____ ... ____",
                {1.24, -0.2, 0.0, -0.13, 0.0, -0.13, 0.0, -0.2});
    AddLineType("Iso dot", "Iso dot, ......................................",
                {0.0, -0.65, 0.0, -0.65, 0.0, -0.65, 0.0, -0.65});
    AddLineType("Iso long dash short dash", "Iso long dash short dash, ____ _ ____ _ ____ _ ____ _ ____",
                {1.24, -0.13, 0.58, -0.13});
    AddLineType("Iso dash dot", "Iso dash dot, ___ . ___ . ___ . ___ . ___ . ___ . ___ . ___",
                {1.24, 0.39, 0.0, -0.39});
    AddLineType("Iso double dash dot", "Iso double dash dot, ___ ___ . ___ ___ . ___ ___ . ___ ___",
                {0.71, -0.2, 0.71, -0.2, 0.0, -0.2});
    AddLineType("Iso dash double dot", "Iso dash double dot, ___ .. ___ .. ___ .. ___ .. ___ .. ___",
                {1.1, -0.26, 0.0, -0.33, 0.0, -0.26});
    AddLineType("Iso double dash double dot", "Iso double dash double dot, ___ ___ .. ___ ___ .. ___ ___ ..",
                {0.58, -0.2, 0.58, -0.2, 0.0, -0.2, 0.0, -0.2});
    AddLineType("Iso dash triple dot", "Iso dash triple dot, ___ ... ___ ... ___ ...  ___ ...  ___ ...",
                {0.84, -0.26, 0.0, -0.26, 0.0, -0.26, 0.0, -0.26});
    AddLineType("Iso double dash triple dot", "Iso double dash triple dot, ___ ___ ... ___ ___ ... ___ ___ ...",
                {0.52, -0.2, 0.52, -0.13, 0.0, -0.2, 0.0, -0.2, 0.0, -0.13});
    AddLineType("Dot small", "Dot small, . . . . . . . . . . . . . . . . . . . . . ", {0.0, -0.2});
    AddLineType("Dot large", "Dot large, .  .  .  .  .  .  .  .  .  .  .  .  .  .  ", {0.0, -0.65});
    AddLineType("Center", "Center, ____ _ ____ _ ____ _ ____ _ ____ _ ____", {1.25, -0.25, 0.25, -0.25});
    AddLineType("Center 2", "Center 2, _____ _ _____ _ _____ _ _____ _ _____", {1.43, -0.2, 0.26, -0.2});
}

void TMavaDXF2000DimStyleTable::CreateDefaults() {
  if (Count() == 0) Append(DXFCreate<TMavaDXF2000DimStyle>(this));
}

void TMavaDXF2000LayerTable::CreateDefaults() {
  if (Count() > 0) return;
  // The name is set after the append, when the layer knows its position, so SetName enters "0" in
  // the index.
  Append(DXFCreate<TMavaDXF2000Layer>(this))->AsLayer()->SetName("0");
}

void TMavaDXF2000VPortTable::CreateDefaults() {
  if (Count() == 0) Append(DXFCreate<TMavaDXF2000VPort>(this));
}

void TMavaDXF2000StyleTable::CreateDefaults() {
  if (Count() == 0) Append(DXFCreate<TMavaDXF2000Style>(this));
}

// Does not look for an existing record of the name; the caller has to avoid duplicates.
TMavaDXF2000AppID* TMavaDXF2000AppIDTable::AddAppID(std::string_view Name, std::int32_t Flags) {
  auto record = DXFCreate<TMavaDXF2000AppID>(this);
  record->Name.assign(Name);
  record->Flags = Flags;
  return static_cast<TMavaDXF2000AppID*>(Append(std::move(record)));
}

void TMavaDXF2000AppIDTable::CreateDefaults() {
  if (Count() == 0) AddAppID("ACAD", 0);
}

// Ties a built-in block and its record together both ways: the record takes the block's handle,
// and the entry takes the record's, which is later written as the owner of BLOCK and ENDBLK. It
// must run after the blocks section's Init, which sets that field back to -1.
TMavaDXF2000BLOCK_RECORD* TMavaDXF2000BlockRecordTable::AddBlockRecord(TDXFBuiltInBlock& Entry) {
  auto record = DXFCreate<TMavaDXF2000BLOCK_RECORD>(this);
  record->Name = Entry.Name;
  record->LayoutHandle = Entry.Handle;
  Entry.BlockRecordHandle = record->Handle;
  return static_cast<TMavaDXF2000BLOCK_RECORD*>(Append(std::move(record)));
}

void TMavaDXF2000BlockRecordTable::CreateDefaults() {
  // Records read from a file stay, and the built-in entries then keep the owners that the BLOCKS
  // section read.
  if (Count() > 0) return;
  TMavaDXF2000Object* doc = GetDocument();
  if (!doc) return;
  for (TDXFBuiltInBlock& entry : doc->Blocks->BuiltIn) AddBlockRecord(entry);
}

bool TMavaDXF2000Table::Read(const TDXFLines& Lines, TDXFNameList*, std::int32_t& Index) {
  // The table starts empty, so when a file holds a table twice the second replaces the first.
  Init();
  TMavaDXF2000Entity* current = nullptr;
  std::int32_t previousCode = 0, code = 0;
  std::string_view previousValue, value;
  while (Index <= Lines.Count()) {
    if (!DXFNextPair(Lines, Index, code, value)) return false;
    if (code == 0 && value == "ENDTAB") return true;
    bool error = false;
    // Each named group 0 ends the current record and starts another.
    if (code == 0 && !value.empty()) {
      std::unique_ptr<TMavaDXF2000Entity> record = CreateChild(value);
      // The record is appended before its groups arrive, so a failure leaves it in the table half
      // filled. After an unknown name there is no current record.
      current = record ? Append(std::move(record)) : nullptr;
    } else if (current) {
      current->ReadGroup(code, previousCode, value, previousValue, error);
    } else {
      // Takes the groups ahead of the first record, such as the table's own handle, and also those
      // of a record whose name is not known.
      ReadGroup(code, previousCode, value, previousValue, error);
    }
    if (error) return false;
    // Kept for the next round, because some groups have a meaning only together with the pair
    // before them.
    previousCode = code;
    previousValue = value;
  }
  return true;
}

void TMavaDXF2000Table::Write(TDXFWriter& Out, TDXFVersion Version) {
  Out.Group(0, "TABLE");
  Out.Group(2, DXFName());
  // The VAcad12 form has no handle, owner or subclass marker on its tables.
  if (Version != VAcad12) {
    if (Handle != -1) Out.Handle(5, Handle);
    Out.Group(330, "0");
    Out.Group(100, "AcDbSymbolTable");
  }
  Out.Integer(70, Count());
  for (auto& r : FRecords) r->Write(Out, Version);
  Out.Group(0, "ENDTAB");
}

void TMavaDXF2000Table::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Entity::Transform(M);
  for (auto& r : FRecords) r->Transform(M);
}

// ---- TABLES section --------------------------------------------------------------

TMavaDXF2000TablesSection::TMavaDXF2000TablesSection() {
  FTables[TkAppID] = std::make_unique<TMavaDXF2000AppIDTable>();
  FTables[TkBlockRecord] = std::make_unique<TMavaDXF2000BlockRecordTable>();
  FTables[TkLayer] = std::make_unique<TMavaDXF2000LayerTable>();
  FTables[TkDimStyle] = std::make_unique<TMavaDXF2000DimStyleTable>();
  FTables[TkLType] = std::make_unique<TMavaDXF2000LTypeTable>();
  FTables[TkVPort] = std::make_unique<TMavaDXF2000VPortTable>();
  FTables[TkStyle] = std::make_unique<TMavaDXF2000StyleTable>();
  FTables[TkUCS] = std::make_unique<TMavaDXF2000UCSTable>();
  FTables[TkView] = std::make_unique<TMavaDXF2000ViewTable>();
  // The owner is set before Init because Init uses it to look for the document. The loops of this
  // class use each slot without a test, so a new kind of table must be created above.
  for (auto& table : FTables) {
    table->Owner = this;
    table->Init();
  }
}

void TMavaDXF2000TablesSection::Init() {
  TMavaDXF2000Section::Init();
  for (auto& t : FTables) t->Init();
}

void TMavaDXF2000TablesSection::CreateDefaults() {
  // Meant to follow a read as well as a fresh start: the defaults above enter only empty tables,
  // so what a file brought is kept. Block records need the document's blocks, with their handles,
  // at this point.
  for (TTableKind k : {TkDimStyle, TkLayer, TkLType, TkVPort, TkAppID, TkStyle, TkBlockRecord, TkUCS, TkView})
    FTables[k]->CreateDefaults();
}

void TMavaDXF2000TablesSection::Transform(const TMavaTransformationMatrix& M) {
  TMavaDXF2000Section::Transform(M);
  for (TTableKind k : {TkVPort, TkLType, TkLayer, TkStyle, TkView, TkUCS, TkAppID, TkDimStyle, TkBlockRecord})
    FTables[k]->Transform(M);
}

// Gives the largest handle among the tables and their records, or -1 when there is none, and
// collects the handles in Taken if one is passed. Handles 5, -1 and 12 give 12 and put 5 and 12 in
// the set.
std::int32_t TMavaDXF2000TablesSection::HighestHandle(std::unordered_set<std::int32_t>* Taken) const {
  std::int32_t highest = -1;
  auto take = [&](std::int32_t H) {
    highest = std::max(highest, H);
    if (Taken && H >= 0) Taken->insert(H);
  };
  for (const auto& t : FTables) {
    take(t->Handle);
    for (std::int32_t i = 0; i < t->Count(); ++i) take(t->Items(i)->Handle);
  }
  return highest;
}

bool TMavaDXF2000TablesSection::Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) {
  Init();
  std::int32_t code = 0;
  std::string_view value;
  if (!DXFNextPair(Lines, Index, code, value)) return false;
  // An ENDSEC in place of the section is an empty section and leaves the tables as Init made them.
  if (value == "ENDSEC") return true;
  if (code != 0 || value != "SECTION") return false;
  if (!DXFNextPair(Lines, Index, code, value) || code != 2 || value != "TABLES") return false;
  bool last = true;
  while (Index <= Lines.Count()) {
    last = DXFNextPair(Lines, Index, code, value);
    if (!last) return false;
    if (value == "ENDSEC") return true;
    // Between tables only TABLE or ENDSEC may follow, so each branch below has to consume its
    // table up to and including ENDTAB.
    if (value != "TABLE") return false;
    if (!DXFNextPair(Lines, Index, code, value) || value.empty()) return false;
    TMavaDXF2000Table* table = nullptr;
    // Names from the file are compared with their case against the name each table writes for
    // itself.
    for (auto& t : FTables)
      if (t->DXFName() == value) table = t.get();
    if (table) {
      table->Read(Lines, Unsupported, Index);
      continue;
    }
    // An unknown table is noted by name and skipped to its ENDTAB, so it does not stop the read.
    AddUnsupportedName(Unsupported, value);
    while (Index <= Lines.Count()) {
      if (!DXFNextPair(Lines, Index, code, value)) return false;
      if (code == 0 && value == "ENDTAB") break;
    }
  }
  return last;
}

void TMavaDXF2000TablesSection::WriteContent(TDXFWriter& Out, TDXFVersion Version) {
  if (Version == VAcad12) {
    // VAcad12 gets three tables only. In both lists linetypes come ahead of the layers that refer
    // to them by name.
    for (TTableKind k : {TkVPort, TkLType, TkLayer}) FTables[k]->Write(Out, Version);
    return;
  }
  // The application table is written for each version that gets here, whatever its SupportedIn
  // says; the others are asked first.
  for (TTableKind k : {TkVPort, TkLType, TkLayer, TkStyle, TkView, TkUCS, TkAppID, TkDimStyle, TkBlockRecord})
    if (k == TkAppID || FTables[k]->SupportedIn(Version)) FTables[k]->Write(Out, Version);
}
