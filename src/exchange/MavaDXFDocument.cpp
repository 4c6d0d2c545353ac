/*
 * Keeps a DXF drawing in memory and moves it between files, bytes and viewports. Loading goes from
 * the file through LoadFromBytes to Read, which hands each section of the text to the section
 * object of that name and then sets the handle counter above what was read. Saving goes from
 * SaveAs through SaveToFile to Write, which puts the sections out in a fixed order. Drawing,
 * extents and curve conversion are passed to the entities section. The sections share the handle
 * counter, so it must be reset before they are initialised.
 */
#include "exchange/MavaDXFDocument.h"

#include <QFile>

#include <cmath>
#include <exception>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "drawing/MavaOpenGLModelServices.h"
#include "drawing/MavaViewportServices.h"
#include "exchange/MavaCurveSampling.h"
#include "exchange/MavaDXFGraphics.h"
#include "foundation/MavaFileTools.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"

namespace {

// Only a dot after the last slash or backslash starts an extension: "a.b/part" becomes
// "a.b/part.dxf", while "part.v2" loses its ending and becomes "part.dxf".
std::string WithExtension(const std::string& Name, const char* Extension) {
  const std::size_t slash = Name.find_last_of("/\\");
  const std::size_t dot = Name.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? Name.substr(0, dot) : Name) + Extension;
}

std::string SaveFailedText(bool Backup) {
  std::string text = Translate("Unable to create a backup file!") + "\n" + Translate("File is locked or in use!");
  if (Backup) return text;
  return text + "\n" + Translate("Data has not been saved to file!");
}

bool ReadWholeFile(const std::string& Name, std::string& Bytes) {
  QFile file(QString::fromStdString(Name));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = file.readAll();
  // readAll returns the bytes it got even when reading broke off, so the error state is what tells
  // a short read from a whole file. Bytes is left as it was on failure.
  if (file.error() != QFileDevice::NoError) return false;
  Bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
  return true;
}

bool WriteBytesAtomically(const std::string& Name, const std::string& Bytes) {
  std::string error;
  return SaveFileAtomically(
      Name,
      [&Bytes](QIODevice& File) {
        // A short write has to count as a failure here, otherwise a truncated file would replace
        // the old one. Empty Bytes succeed, since 0 bytes written equals the size.
        return File.write(Bytes.data(), static_cast<qint64>(Bytes.size())) == static_cast<qint64>(Bytes.size());
      },
      error);
}

}  // namespace

std::unique_ptr<TMavaDXF2000Object> TMavaDXF2000Object::Create() {
  std::unique_ptr<TMavaDXF2000Object> doc(new TMavaDXF2000Object());
  TMavaDXF2000Object* self = doc.get();
  doc->Header = DXFCreate<TMavaDXF2000HeaderSection>(self);
  doc->Entities = DXFCreate<TMavaDXF2000EntitiesSection>(self);
  doc->Classes = DXFCreate<TMavaDXF2000ClassesSection>(self);
  doc->Tables = DXFCreate<TMavaDXF2000TablesSection>(self);
  doc->Blocks = DXFCreate<TMavaDXF2000BlocksSection>(self);
  doc->Objects = DXFCreate<TMavaDXF2000ObjectsSection>(self);
  // Clear starts the counter again, so handles drawn while the sections were being created do not
  // shift the final numbers.
  doc->Clear();
  return doc;
}

TMavaDXF2000Object::~TMavaDXF2000Object() {
  // Entities first: they tell their layers that they go.
  Entities.reset();
  // Blocks own entities as well, and an entity's destructor calls its layer, so they have to go
  // before the tables that own the layers.
  Blocks.reset();
  Tables.reset();
  Header.reset();
  Classes.reset();
  Objects.reset();
}

void TMavaDXF2000Object::Init() {
  // 309 is 135 in hexadecimal, the first handle of a new drawing. It is set before the sections'
  // Init, which draw from it; changing their order below would give them other handles.
  HandleCounter = 309;
  TMavaDXF2000Entity::Init();
  FileName = "noname";
  if (Header) Header->Init();
  if (Entities) Entities->Init();
  if (Tables) Tables->Init();
  if (Classes) Classes->Init();
  if (Blocks) Blocks->Init();
  if (Objects) Objects->Init();
  UnsupportedNames.clear();
}

// Needs all sections in place, as Tables is used without a check. Read starts from Init instead
// and does not add the default records at that point.
void TMavaDXF2000Object::Clear() {
  Init();
  Tables->CreateDefaults();
}

TMavaDXF2000Layer* TMavaDXF2000Object::CreateLayer(std::string_view Name) {
  TMavaDXF2000Table& table = Tables->LayerTable();
  auto layer = DXFCreate<TMavaDXF2000Layer>(&table);
  // The layer is appended before it is named, so Count already includes it: an unnamed layer added
  // to a table of three is called "4". Names are not compared with those present, so a caller that
  // wants to reuse a layer looks it up first, as SetLayerByName does.
  auto* l = static_cast<TMavaDXF2000Layer*>(table.Append(std::move(layer)));
  if (Name.empty())
    l->SetName(std::to_string(table.Count()));
  else
    l->SetName(Name);
  return l;
}

TMavaDXF2000Layer* TMavaDXF2000Object::AddLayer(std::string_view Name, TColor Colour, std::string_view LineType,
                                                float LineWeight) {
  TMavaDXF2000Layer* layer = CreateLayer();
  layer->SetName(DXFValidName(Name));
  layer->Color = NearestACIColor(Colour);
  // The lower-case copy serves the comparison only; other line types keep their case, so "Dash
  // Dot" is stored as "Dash_Dot".
  std::string lower(LineType);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "solid") {
    layer->LineType = "Continuous";
  } else {
    layer->LineType.assign(LineType);
    for (char& c : layer->LineType)
      if (c == ' ') c = '_';
  }
  const float hundredths = LineWeight * 100.0f;
  // The range is checked before the cast, because converting an infinite, NaN or too large float
  // to an integer is undefined; such weights become 0. 0.25 gives 25, and a tie goes to the even
  // number in the default rounding mode, so 0.125 gives 12.
  layer->LineWeight = std::isfinite(hundredths) && std::fabs(hundredths) < 2e9f
                          ? static_cast<std::int32_t>(std::nearbyint(hundredths))
                          : 0;
  return layer;
}

void TMavaDXF2000Object::Extents(T3DCoordinate& Min, T3DCoordinate& Max, const TMavaTransformationMatrix& M) {
  // The box starts inside out so that the first point sets both ends. What the caller passed in is
  // overwritten, unlike in the entities' Extents, which widens the box it is given.
  Min = {1e10, 1e10, 1e10};
  Max = {-1e10, -1e10, -1e10};
  Entities->Extents(Min, Max, M);
  // Each axis is tested by itself: one that no entity touched becomes 0 to 1, while a flat drawing
  // at Z = 5 keeps 5 to 5.
  if (Max.X < Min.X) Min.X = 0.0, Max.X = 1.0;
  if (Max.Y < Min.Y) Min.Y = 0.0, Max.Y = 1.0;
  if (Max.Z < Min.Z) Min.Z = 0.0, Max.Z = 1.0;
}

void TMavaDXF2000Object::Draw(IMavaViewport& Viewport, const TMavaTransformationMatrix& M) {
  // The budget is a named local so that it lives until the call below has returned; an unnamed
  // temporary would end before it. DrawGL and ConvertToCurves hold one in the same way.
  const TDXFInsertBudget budget;
  Entities->Draw(Viewport, M);
}

void TMavaDXF2000Object::DrawGL(IMavaOpenGLViewport& Viewport, const TMavaTransformationMatrix& M) {
  const TDXFInsertBudget budget;
  Entities->DrawEntitiesGL(Viewport, M);
}

void TMavaDXF2000Object::DrawDrawingGL(IMavaOpenGLModelViewport& Viewport) {
  Viewport.SetDepthMask(false);
  Viewport.SetCapability(GcDepthTest, false);
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  DrawGL(Viewport, identity);
  // Depth writing and testing are switched on here whatever they were before, so callers must
  // expect both to be on afterwards.
  Viewport.SetDepthMask(true);
  Viewport.SetCapability(GcDepthTest, true);
}

void TMavaDXF2000Object::Transform(const TMavaTransformationMatrix& M) {
  Tables->Transform(M);
  Entities->Transform(M);
}

void TMavaDXF2000Object::ScaleAxes(const T3DCoordinate& Factors) {
  TMavaTransformationMatrix m;
  IdentityMatrix(m);
  MatrixFromCoordinate(m, Factors, false);
  Transform(m);
}

void TMavaDXF2000Object::ConvertToCurves(TDXFCurveList& Curves, const TDXFKnuckleOptions& Options) {
  const TDXFInsertBudget budget;
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  Entities->ConvertToCurves(identity, Curves, Options);
}

void TMavaDXF2000Object::ExtractCurves(TDXFCurveList& Curves) {
  TDXFKnuckleOptions options;
  options.DetectKnuckles = false;
  options.KnuckleAngle = 45.0;
  // Curved entities are sampled to a fraction of the whole drawing's size.
  T3DCoordinate mn, mx;
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  // The extents have to come before the tolerance, which is derived from them. An empty drawing
  // gives the box 0 to 1 on each axis, so the tolerance never comes from the inside-out starting
  // box.
  Extents(mn, mx, identity);
  options.ChordTolerance = ChordTolerance(mn, mx);
  ConvertToCurves(Curves, options);
}

void TMavaDXF2000Object::Write(TDXFWriter& Out, TDXFVersion Version) {
  // The sections know R12, R13 and R14; a drawing read in a later version
  // is written as R14.
  if (Version > VAcad14) Version = VAcad14;
  // An R12 file gets only TABLES and ENTITIES. Version is a copy, so lowering it above leaves the
  // drawing's own version alone.
  if (Version != VAcad12) {
    Header->Write(Out, Version);
    Classes->Write(Out, Version);
  }
  Tables->Write(Out, Version);
  if (Version != VAcad12) Blocks->Write(Out, Version);
  Entities->Write(Out, Version);
  if (Version != VAcad12) Objects->Write(Out, Version);
  Out.Group(0, "EOF");
}

std::string TMavaDXF2000Object::WriteToBytes(TDXFVersion Version) {
  // The buffer sized once for what the polylines' records will take (about
  // 176 bytes each from R13 on, 96 in R12), so that a drawing of millions
  // of records is not copied over and over while it grows.
  const std::size_t perRecord = Version == VAcad12 ? 96 : 176;
  // The estimate only reserves memory, so a wrong one costs time and not correctness. One polyline
  // of 1000 records in R14 gives 65536 + 256 + 176000 = 241792 bytes.
  std::size_t estimate = 64 * 1024;
  for (std::int32_t i = 0; i < Entities->Count(); ++i) {
    estimate += 256;
    if (auto* polyline = dynamic_cast<TMavaDXF2000Polyline*>(Entities->Items(i)))
      estimate += perRecord * static_cast<std::size_t>(polyline->RecordCount());
  }
  TDXFWriter out;
  out.Reserve(estimate);
  Write(out, Version);
  return out.Take();
}

// Index is the line number, counted from 1, of the next pair's group code. On failure it stays
// where reading stopped, which LoadFromFile shows to the user. The loop ends at EOF or when the
// lines run out after a complete section.
bool TMavaDXF2000Object::Read(const TDXFLines& Lines, TDXFNameList* Unsupported, std::int32_t& Index) {
  Init();
  bool result = true;
  std::int32_t code = 0;
  std::string value, name;
  while (result && Index <= Lines.Count()) {
    if (!DXFReadPair(Lines, Index, code, value, 0)) {
      result = false;
      break;
    }
    // Comment pairs may stand between sections; both of their lines are skipped.
    if (code == 999) {
      Index += 2;
      continue;
    }
    if (value == "EOF") break;
    if (value != "SECTION") {
      result = false;
      break;
    }
    std::int32_t nameCode = 0;
    // Index still points at the "SECTION" pair, so the name is the pair two lines further on.
    if (!DXFReadPair(Lines, Index + 2, nameCode, name, 2) || name.empty()) {
      result = false;
      break;
    }
    TMavaDXF2000Section* section = nullptr;
    if (name == "HEADER") section = Header.get();
    if (name == "CLASSES") section = Classes.get();
    if (name == "TABLES") section = Tables.get();
    if (name == "BLOCKS") section = Blocks.get();
    if (name == "ENTITIES") section = Entities.get();
    if (name == "OBJECTS") section = Objects.get();
    if (section) {
      // The section starts at its own "SECTION" pair and has to move Index past its end, or this
      // loop would meet the same pair again.
      result = section->Read(Lines, Unsupported, Index);
      continue;
    }
    // A section the program does not know is passed over up to its ENDSEC;
    // the sections after it are read.
    AddUnsupportedName(Unsupported, name);
    // Skips two pairs, the "SECTION" one and the name.
    Index += 4;
    std::string_view v;
    bool ended = false;
    while (!ended && Index <= Lines.Count()) {
      if (!DXFNextPair(Lines, Index, code, v)) break;
      // The code is tested too, so a text that happens to read "ENDSEC" under another group does
      // not end the section.
      ended = code == 0 && v == "ENDSEC";
    }
    result = ended;
  }
  // Done after a failed read too, because the drawing keeps what was read and may still be given
  // new objects.
  RaiseHandleCounter();
  return result;
}

void TMavaDXF2000Object::RaiseHandleCounter() {
  // Every handle the drawing's objects hold, and then the runs of the
  // polylines' records: a run that meets a taken handle (a file whose other
  // objects use the numbers after a polyline's) moves to fresh handles
  // above all others, so the drawing written again has no handle twice.
  std::unordered_set<std::int32_t> taken;
  std::int32_t highest = Tables->HighestHandle(&taken);
  // Negative numbers mean that there is no handle, so they neither occupy a number nor raise the
  // highest.
  auto take = [&](std::int32_t H) {
    if (H < 0) return;
    taken.insert(H);
    highest = std::max(highest, H);
  };
  // A built-in block occupies two numbers, its handle and the one after it.
  for (const TDXFBuiltInBlock& b : Blocks->BuiltIn)
    if (b.Handle != -1) take(b.Handle), take(b.Handle + 1);
  for (std::int32_t i = 0; i < Blocks->BlockCount(); ++i) {
    const TMavaDXF2000Block* block = Blocks->Blocks(i);
    take(block->Handle);
    for (const auto& e : block->Entities) take(e->Handle);
  }
  // The entities' own handles are all collected before any run is tested below; otherwise a run
  // could claim the handle of an entity further on.
  for (std::int32_t i = 0; i < Entities->Count(); ++i) take(Entities->Items(i)->Handle);
  std::vector<TMavaDXF2000Polyline*> moved;
  for (std::int32_t i = 0; i < Entities->Count(); ++i) {
    auto* polyline = dynamic_cast<TMavaDXF2000Polyline*>(Entities->Items(i));
    if (!polyline || polyline->Handle < 0) continue;
    const std::int64_t base = polyline->RecordHandles();
    const std::int32_t n = polyline->RecordCount();
    bool free = base + n < INT32_MAX;
    // Record k of a polyline has the handle base + k: base 40 with three records needs 41, 42 and
    // 43 free. The sum is made in 64 bits and checked against the limit first, so the cast cannot
    // overflow.
    for (std::int32_t k = 1; free && k <= n; ++k) free = taken.count(static_cast<std::int32_t>(base + k)) == 0;
    if (!free) {
      moved.push_back(polyline);
      continue;
    }
    // The run is claimed at once, so of two overlapping polylines the earlier keeps its numbers
    // and the later one moves.
    for (std::int32_t k = 1; k <= n; ++k) take(static_cast<std::int32_t>(base + k));
  }
  // Written objects never share a handle with new ones; a file's own seed
  // (one above its counter, as this program writes it) is kept.
  std::int64_t counter = static_cast<std::int64_t>(highest) + 1;
  // With 400 as the highest handle and a seed of 500 the counter becomes 499, not 401.
  if (Header->HandSeedRead > 0) counter = std::max<std::int64_t>(counter, Header->HandSeedRead - 1);
  for (TMavaDXF2000Polyline* polyline : moved) {
    if (counter + polyline->RecordCount() >= INT32_MAX) break;
    // The base lies one below the first record's handle: with the counter at 500 and three records
    // the base is 499, the records get 500 to 502, and the counter goes on at 503.
    polyline->RecordHandleBase = static_cast<std::int32_t>(counter - 1);
    counter += polyline->RecordCount();
  }
  HandleCounter = static_cast<std::int32_t>(std::min<std::int64_t>(counter, INT32_MAX));
}

bool TMavaDXF2000Object::LoadFromBytes(std::string Bytes, std::int32_t& Line) {
  TDXFLines lines(std::move(Bytes));
  Line = 1;
  // Names are gathered only on request; Read empties the list through Init in either case.
  return Read(lines, CollectUnsupported ? &UnsupportedNames : nullptr, Line);
}

bool TMavaDXF2000Object::LoadFromFile(const std::string& Name) {
  if (!QFile::exists(QString::fromStdString(Name))) {
    MessageDlg(Translate("File does not exist"), mtError, mbOK);
    return false;
  }
  // Once the file is known to exist, both callbacks run, whether or not loading succeeds.
  if (OnBeforeLoad) OnBeforeLoad(*this);
  bool result = false;
  {
    TBusyCursor busy;
    try {
      std::string bytes;
      if (ReadWholeFile(Name, bytes)) {
        std::int32_t line = 1;
        if (LoadFromBytes(std::move(bytes), line)) {
          // Set after reading, because Read's Init puts "noname" back; a drawing whose reading
          // failed therefore keeps "noname".
          FileName = Name;
          result = true;
        } else {
          MessageDlg(Translate("Error loading DXF on line ") + std::to_string(line), mtError, mbOK);
        }
      }
    } catch (const std::exception&) {
      result = false;
    }
  }
  if (OnAfterLoad) OnAfterLoad(*this);
  return result;
}

bool TMavaDXF2000Object::SaveToFile(const std::string& Name) {
  TBusyCursor busy;
  const std::string fileName = WithExtension(Name, ".dxf");
  std::error_code ec;
  if (std::filesystem::exists(fileName, ec)) {
    // The backup is a copy written beside the file, so that the file itself
    // stays in place until the new one replaces it in one rename.
    std::string old;
    // If the old content cannot be read or copied, saving stops before the file itself is touched.
    // "part.dxf" is kept as "part.bak".
    if (!ReadWholeFile(fileName, old) || !WriteBytesAtomically(WithExtension(fileName, ".bak"), old)) {
      MessageDlg(SaveFailedText(false), mtError, mbOK);
      return false;
    }
  }
  std::string bytes;
  try {
    // The whole text is made in memory before the file is replaced, so an exception, such as the
    // one for an entity without a layer, leaves the existing file as it was.
    bytes = WriteToBytes(Version());
  } catch (const std::exception&) {
    MessageDlg(SaveFailedText(false), mtError, mbOK);
    return false;
  }
  if (!WriteBytesAtomically(fileName, bytes)) {
    MessageDlg(SaveFailedText(false), mtError, mbOK);
    return false;
  }
  return true;
}

bool TMavaDXF2000Object::SaveAs(std::string& Name) {
  const std::filesystem::path path(Name);
  TFileDialogRequest request;
  request.InitialFolder = path.parent_path().string();
  Name = WithExtension(path.filename().string(), ".dxf");
  request.FileName = Name;
  static constexpr TDXFVersion kOffered[3] = {VAcad14, VAcad13, VAcad12};
  for (int i = 0; i < 3; ++i) {
    if (i) request.Filter += "|";
    request.Filter += DXFVersionName(kOffered[i]) + "|*.dxf";
  }
  request.FilterIndex = 0;
  // The filter index counts from 1; it stays 0 when the drawing's version is not among those
  // offered, as after loading a later one.
  for (int i = 0; i < 3; ++i)
    if (Version() == kOffered[i]) request.FilterIndex = i + 1;
  request.DefaultSuffix = "dxf";
  request.OverwritePrompt = true;
  const TFileDialogResult answer = FileDialogService().SaveFile(request);
  if (!answer.Accepted) return false;
  const TDXFVersion previous = Version();
  // An index outside 1 to 3 falls back to the first entry, R14.
  const int chosen = answer.FilterIndex >= 1 && answer.FilterIndex <= 3 ? answer.FilterIndex : 1;
  // SaveToFile takes the version from the drawing, so the choice is set for the time of the call
  // and put back after it.
  SetVersion(kOffered[chosen - 1]);
  Name = WithExtension(answer.FileName, ".dxf");
  const bool saved = SaveToFile(Name);
  SetVersion(previous);
  return saved;
}
