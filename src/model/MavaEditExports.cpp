// The export commands: markers, point lists, stations, the offsets table,
// GHS geometry, Wavefront OBJ, STL and part files. Every file goes through a
// save dialog that asks before replacing a file, and is written to a new
// file that replaces the old one only when complete: a failed export leaves
// the old file and says so once. Numbers meant for other programs (GHS, OBJ,
// STL) are written with "."; the point lists, stations and offsets are for
// people and use the separator in force.
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaFileTools.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaFileClaims.h"
#include "model/MavaIntersection.h"
#include "model/MavaMarker.h"
#include "model/MavaMarkerFile.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaUserFolders.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// The file an export writes, as the save dialog gave it.
struct TExportTarget {
  // Stays false when the dialog is cancelled, comes back without a name, or the user declines to
  // replace an existing file; callers test nothing else before they return.
  bool Accepted = false;
  std::string FileName;  // with the format's extension
  std::string Folder;    // with its trailing "/"
  // Counts from 1 in the order of the filter entries. OBJ and STL offer two entries with the same
  // extension, so this number alone tells which variant was asked for.
  int FilterIndex = 1;
};

// Every blank removed from the name part of FileName (GHS reads no blanks).
std::string WithoutBlanksInName(const std::string& FileName) {
  // Only the part after the last "/" is changed, since the folder must keep its real name: "/my
  // hulls/hull 2.GF" becomes "/my hulls/hull2.GF". Without a "/" the whole text is the name.
  const std::size_t at = FileName.find_last_of('/');
  const std::size_t start = at == std::string::npos ? 0 : at + 1;
  std::string name = FileName.substr(start);
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return FileName.substr(0, start) + name;
}

// Asks where to write: the export folder, the model's name with the format's
// extension (Extension empty: the name without one), the format's filter.
// The file written always carries Written (the format's extension).
TExportTarget AskExportFile(TTavren& M, const std::string& Title, const std::string& Filter,
                            const std::string& Extension, const std::string& Written, bool NoBlanks = false,
                            int FilterIndex = 1) {
  TFileDialogRequest R;
  R.Title = Title;
  R.InitialFolder = M.Preferences->ExportDirectory();
  std::string name = ExtractFileName(M.GetFilename());
  // An empty Extension only shapes the name proposed in the dialog; Written still decides the
  // extension of the file that is made.
  if (Extension.empty()) {
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
  } else {
    name = ChangeFileExtension(name, Extension);
  }
  R.FileName = NoBlanks ? WithoutBlanksInName(name) : name;
  R.Filter = Filter;
  R.FilterIndex = FilterIndex;
  // The suffix is handed over without its dot, so ".txt" is passed as "txt".
  R.DefaultSuffix = Written.empty() ? std::string() : Written.substr(1);
  // The dialog asks about the name as typed; the name written can differ
  // (another extension, the case of ".GF", blanks removed for GHS), so that
  // one is asked about again below.
  R.OverwritePrompt = true;
  const TFileDialogResult Result = FileDialogService().SaveFile(R);
  TExportTarget T;
  if (!Result.Accepted || Result.FileName.empty()) return T;
  T.Accepted = true;
  T.FilterIndex = Result.FilterIndex;
  const std::size_t at = Result.FileName.find_last_of('/');
  T.Folder = at == std::string::npos ? std::string() : Result.FileName.substr(0, at + 1);
  // The extension is set before the blanks are removed, so the result is the exact name that will
  // be written: "my hull.gf" typed for GHS becomes "my hull.GF" and then "myhull.GF".
  T.FileName = ChangeFileExtension(Result.FileName, Written);
  if (NoBlanks) T.FileName = WithoutBlanksInName(T.FileName);
  // The second question is asked only when the final name differs from the one the dialog already
  // asked about and a file of that name exists. Any answer but yes returns a fresh target with
  // Accepted false, which callers treat like a cancelled dialog.
  if (T.FileName != Result.FileName && QFileInfo::exists(QString::fromStdString(T.FileName)) &&
      MessageDlg(FillIn(Translate("%s already exists.%sDo you want to replace it?"), {QuotedFileName(T.FileName), "\n"}),
                 mtConfirmation, mbYesNo) != mrYes)
    return TExportTarget{};
  return T;
}

// The name is put in place of "%s" in the translated text; a translation that lacks the "%s" gets
// the name appended, so the user still learns which file failed.
void ReportUnableToCreate(const std::string& FileName) {
  std::string text = Translate("Unable to create file %s");
  const std::size_t at = text.find("%s");
  if (at != std::string::npos)
    text.replace(at, 2, FileName);
  else
    text += " " + FileName;
  MessageDlg(text, mtError, mbOK);
}

// Writes the lines with CR LF line ends, atomically; a failure is reported
// once and leaves the old file.
bool WriteLines(const std::string& FileName, const std::vector<std::string>& Lines) {
  std::string error;
  const bool ok = SaveFileAtomically(
      FileName,
      [&Lines](QIODevice& File) {
        // Lines are gathered into blocks of about 64 KB so that a long export does not call write
        // for each line. A short write returns false at once, which makes the save fail.
        std::string chunk;
        chunk.reserve(1 << 16);
        for (const std::string& line : Lines) {
          chunk += line;
          chunk += "\r\n";
          if (chunk.size() >= (1 << 16)) {
            if (File.write(chunk.data(), (qint64)chunk.size()) != (qint64)chunk.size()) return false;
            chunk.clear();
          }
        }
        // The rest below the block size goes out here. With no lines at all this writes zero
        // bytes, which counts as success and gives an empty file.
        return File.write(chunk.data(), (qint64)chunk.size()) == (qint64)chunk.size();
      },
      error);
  if (!ok) ReportUnableToCreate(FileName);
  return ok;
}

// "." as the decimal separator while numbers for other programs are written.
class TPointSeparator {
public:
  // The separator is shared by the whole program, so it is changed only for the life of this
  // object and the old one is put back on every way out of the scope. Create it after the save
  // dialog has been answered, as the exports below do.
  TPointSeparator() : FOld(GetDecimalSeparator()) { SetDecimalSeparator('.'); }
  ~TPointSeparator() { SetDecimalSeparator(FOld); }
  // A copy would restore the separator a second time, at a moment of its own, so copying is ruled
  // out.
  TPointSeparator(const TPointSeparator&) = delete;
  TPointSeparator& operator=(const TPointSeparator&) = delete;

private:
  char FOld;
};

// Numbers of the GHS and STL texts, for other programs: "." whoever calls.
std::string Trimmed(double Value) { return FloatToTrimmedText(Value, 4, '.'); }

// The first Count characters of a UTF-8 text, never a part of one.
std::string FirstCharacters(const std::string& Text, std::size_t Count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < Text.size(); ++end) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. The loop stops at the
    // first byte of character Count + 1: for "aéb" (four bytes) and Count 2 it stops at "b" and
    // returns the three bytes of "aé". A text with fewer characters is returned whole.
    const bool lead = (static_cast<unsigned char>(Text[end]) & 0xC0) != 0x80;
    if (lead && seen++ == Count) break;
  }
  return Text.substr(0, end);
}

// The intersections of List with at least one curve, built first.
std::vector<TMavaIntersection*> WithCurves(const std::vector<std::unique_ptr<TMavaIntersection>>& List) {
  // The pointers are borrowed from List, so the result must not outlive it or be kept across a
  // change of it. The order of List is kept, and the offsets table relies on that for its rows and
  // columns.
  std::vector<TMavaIntersection*> result;
  for (const auto& I : List) {
    if (!I->GetBuild()) I->CreateCurves();
    if (I->NumberOfItems() > 0) result.push_back(I.get());
  }
  return result;
}

// The ends of a curve: Low the end with the smaller coordinate (the last
// point when the first is not smaller), High the other.
void CurveEnds(TMavaSpline& Curve, int Axis, T3DCoordinate& Low, T3DCoordinate& High) {
  // The curve must have at least one point; the callers here skip curves with fewer than two. Axis
  // 0 compares X, any other value compares Z.
  const T3DCoordinate first = Curve.GetPoint(0), last = Curve.GetPoint(Curve.GetNumberOfPoints() - 1);
  auto C = [Axis](const T3DCoordinate& P) { return Axis == 0 ? P.X : P.Z; };
  if (C(first) < C(last)) {
    Low = first, High = last;
  } else {
    Low = last, High = first;
  }
}

// The STL attribute word of a layer colour (red in the lowest byte).
std::uint16_t StlColorWord(TColor Color) {
  const std::uint32_t c = static_cast<std::uint32_t>(Color);
  const std::uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
  // Five bits are kept of each colour: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4, with
  // bit 15 set. Red 255, green 128, blue 0 gives 31, 16 and 0, so 0x8000 + 0x7C00 + 0x0200 =
  // 0xFE00.
  return static_cast<std::uint16_t>(0x8000 + ((red >> 3) << 10) + ((green >> 3) << 5) + (blue >> 3));
}

// Appends the four bytes as they lie in memory, so the file gets the byte order of the machine;
// binary STL expects the lowest byte first.
void PutFloat(std::string& Out, float V) {
  char b[4];
  std::memcpy(b, &V, 4);
  Out.append(b, 4);
}

}  // namespace

void TMavaEdit::ExportMarkers() {
  TTavren& M = Owner;
  const TExportTarget T =
      AskExportFile(M, Translate("Export markers"), Translate("Marker files (*.Mrk)") + "|*.mrk", ".mrk", ".mrk");
  if (!T.Accepted) return;
  M.Preferences->SetExportDirectory(T.Folder);
  TMavaFileBuffer B;
  const std::uint16_t version = M.GetFileVersion();
  // Borrowed pointers to the splines inside the markers; the markers must stay in place until
  // SaveMarkerFile has filled the buffer.
  std::vector<TMavaSpline*> curves;
  for (std::int32_t i = 0; i < M.NumberOfMarkers(); ++i)
    curves.push_back(static_cast<TMavaMarker*>(M.Marker(i))->Spline.get());
  // The same version chooses the layout written here and the compression used when saving below,
  // so the two must not be taken from different sources.
  SaveMarkerFile(B, version, curves);
  if (!B.SaveToFileCompressed(T.FileName, {}, MarkerFileCompression(version), nullptr))
    ReportUnableToCreate(T.FileName);
}

void TMavaEdit::ExportCoordinates(bool ControlPoints) {
  TTavren& M = Owner;
  const TExportTarget T =
      AskExportFile(M, Translate("Export coordinates"), Translate("Text files (*.txt)") + "|*.txt", "", ".txt");
  if (!T.Accepted) return;
  TMavaSubdivisionSurface& S = *M.Surface;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  std::vector<std::string> lines;
  const std::int32_t n = ControlPoints ? S.NumberOfControlPoints() : S.NumberOfPoints();
  lines.reserve((std::size_t)n);
  for (std::int32_t i = 0; i < n; ++i) {
    // Either the net's control points or the points of the surface are listed, one per line as x,
    // y and z with the units' own formatting for each axis. The count n above must come from the
    // same set as the point fetched here.
    const T3DCoordinate p = ControlPoints ? S.GetControlPoint(i)->GetCoordinate() : S.GetPoint(i)->GetCoordinate();
    lines.push_back(U.FormatX(p.X, 2) + " " + U.FormatY(p.Y, 2) + " " + U.FormatZ(p.Z, 2));
  }
  // The folder is remembered only once the file exists.
  if (WriteLines(T.FileName, lines)) M.Preferences->SetExportDirectory(T.Folder);
}

void TMavaEdit::ExportStations() {
  TTavren& M = Owner;
  const TExportTarget T =
      AskExportFile(M, Translate("Export stations"), Translate("Text files (*.txt)") + "|*.txt", ".txt", ".txt");
  if (!T.Accepted) return;
  M.Preferences->SetExportDirectory(T.Folder);
  TBusyCursor busy;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  std::vector<std::string> lines;
  for (TMavaIntersection* Station : WithCurves(M.Stations)) {
    // The box starts inside out, so the first curve measured replaces every bound; it then grows
    // over all segments of the station. The heading gives the middle of its x range.
    T3DCoordinate lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (std::int32_t j = 0; j < Station->NumberOfItems(); ++j) Station->Item(j)->Extents(lo, hi);
    lines.push_back("Station :" + U.FormatX((lo.X + hi.X) / 2));
    lines.push_back("Number of segments :" + std::to_string(Station->NumberOfItems()));
    for (std::int32_t j = 0; j < Station->NumberOfItems(); ++j) {
      if (j > 0) lines.emplace_back();
      lines.push_back("   Segment " + std::to_string(j + 1));
      // Simplify changes the spline it is called on, so it works on a copy and the station in the
      // model keeps all its points.
      auto copy = TMavaSpline::Create();
      copy->Assign(*Station->Item(j));
      if (!copy->Simplify(1.0)) copy->Simplify(1.0);
      const std::int32_t n = copy->GetNumberOfPoints();
      for (std::int32_t k = 0; k < n; ++k) {
        const T3DCoordinate p = copy->GetPoint(k);
        std::string line = PadText(U.FormatY(p.Y), 12, ' ') + PadText(U.FormatZ(p.Z), 9, ' ');
        // The first and last point are never marked, whatever their knuckle flag says; only a
        // corner between two pieces of the curve is of interest to the reader.
        if (k > 0 && k < n - 1 && copy->FGetKnuckle(k)) line += " (knuckle)";
        lines.push_back(std::move(line));
      }
    }
    lines.push_back(std::string(31, '-'));
    lines.emplace_back();
  }
  WriteLines(T.FileName, lines);
}

void TMavaEdit::ExportOffsets() {
  TTavren& M = Owner;
  const TExportTarget T = AskExportFile(M, Translate("Export offsets"),
                                        Translate("Offsets as 3D points (*.Txt)") + "|*.txt", ".txt", ".txt");
  if (!T.Accepted) return;
  M.Preferences->SetExportDirectory(T.Folder);
  TBusyCursor busy;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  const TMavaProjectDimensions& L = *U.Dimensions();
  const std::vector<TMavaIntersection*> waterlines = WithCurves(M.Waterlines);
  const std::vector<TMavaIntersection*> stations = WithCurves(M.Stations);
  const std::size_t W = waterlines.size(), S = stations.size();
  // Row 0 holds the waterline heights, row 1 the aft contour, rows 2 to S + 1 the stations and row
  // S + 2 the forward contour. In a station row, column 0 is its x, 1 to W the breadths, W + 1 and
  // W + 2 the height and breadth of the deck, W + 3 the height of the keel. With 3 stations and 2
  // waterlines that is 6 rows by 6 columns. Cells for which nothing is found stay 0.
  std::vector<std::vector<double>> table(S + 3, std::vector<double>(W + 4, 0.0));

  // The position of a cutting plane along its axis is minus its D, here and for the stations
  // below.
  for (std::size_t w = 0; w < W; ++w) table[0][w + 1] = U.ZToDisplay(-waterlines[w]->Plane().D);
  for (std::size_t s = 0; s < S; ++s) {
    TMavaIntersection* St = stations[s];
    std::vector<double>& row = table[s + 2];  // rows 0 and 1: heights and the aft contour
    row[0] = U.XToDisplay(-St->Plane().D);
    for (std::size_t w = 0; w < W; ++w) {
      // A station can meet a waterline at several points and in several curves. The one farthest
      // from the centreplane is kept, with its sign: of y = 0.4 and y = -1.2 the cell gets -1.2. A
      // waterline that misses the station gives 0.
      bool found = false;
      double best = 0;
      for (std::int32_t j = 0; j < St->NumberOfItems(); ++j) {
        TMavaIntersectionData data;
        if (!St->Item(j)->IntersectPlane(waterlines[w]->Plane(), data)) continue;
        for (std::int32_t k = 0; k < data.NumberOfIntersections; ++k) {
          const double y = data.Points[(std::size_t)k].Y;
          if (!found || std::fabs(y) > std::fabs(best)) best = y, found = true;
        }
      }
      row[w + 1] = found ? L.ToDisplay(best) : 0.0;
    }
    bool haveDeck = false, haveKeel = false;
    T3DCoordinate deck{}, keel{};
    for (std::int32_t j = 0; j < St->NumberOfItems(); ++j) {
      TMavaSpline& C = *St->Item(j);
      if (C.GetNumberOfPoints() <= 1) continue;
      T3DCoordinate low, high;
      CurveEnds(C, 2, low, high);
      if (!haveDeck || std::fabs(high.Z) > deck.Z) deck = high, haveDeck = true;
      if (std::fabs(low.Y) < 1e-4 && (!haveKeel || std::fabs(low.Z) < keel.Z)) keel = low, haveKeel = true;
    }
    if (haveDeck) row[W + 1] = U.ZToDisplay(deck.Z), row[W + 2] = L.ToDisplay(deck.Y);
    if (haveKeel) row[W + 3] = U.ZToDisplay(keel.Z);
  }
  for (std::size_t w = 0; w < W; ++w) {
    bool haveAft = false, haveFore = false;
    T3DCoordinate aft{}, fore{};
    TMavaIntersection* Wl = waterlines[w];
    for (std::int32_t j = 0; j < Wl->NumberOfItems(); ++j) {
      TMavaSpline& C = *Wl->Item(j);
      if (C.GetNumberOfPoints() <= 1) continue;
      T3DCoordinate a, f;
      CurveEnds(C, 0, a, f);
      if (std::fabs(a.Y) < 1e-4 && (!haveAft || std::fabs(a.Y) < aft.Y)) aft = a, haveAft = true;
      if (std::fabs(f.Y) < 1e-4 && (!haveFore || std::fabs(f.Y) < fore.Y)) fore = f, haveFore = true;
    }
    if (haveAft) table[1][w + 1] = U.XToDisplay(aft.X);
    if (haveFore) table[S + 2][w + 1] = U.XToDisplay(fore.X);
  }

  // Contour values and the deck and keel columns use the project's number of decimals; the station
  // positions and breadths further down are always written with four.
  const int d = L.Decimals;
  auto Unit = [d](double V) { return PadRight(FloatToDec(V, d), 8); };
  auto ContourRow = [&](const std::vector<double>& Row) {
    // Eight blanks stand where a station row has its position, so the contour values start in the
    // same column as the breadths below them.
    std::string line(8, ' ');
    for (std::size_t w = 0; w < W; ++w) line += " " + Unit(Row[w + 1]);
    return line;
  };
  std::vector<std::string> lines;
  lines.push_back(std::to_string(W) + " // Number of waterlines");
  lines.push_back(std::to_string(S) + " // Number of stations");
  lines.push_back("1 // Read deckline");
  lines.push_back("1 // Read contour");
  lines.push_back("1 // Read aft contour");
  lines.push_back("1 // Read forward contour");
  lines.push_back("0 // Read flat of bottom");
  const TMavaProjectSettings& P = *M.ProjectSettings;
  lines.push_back(L.FormatValue(P.LengthBetweenPerpendiculars()) + " // Length");
  lines.push_back(L.FormatValue(P.Beam()) + " // Beam");
  lines.push_back(L.FormatValue(P.Draft()) + " // Draft");
  // The order of the rows is part of the format: waterline heights, aft contour, stations, forward
  // contour. The W and S written at the top tell how many values and rows to read, so they must
  // match what is written here.
  lines.push_back(ContourRow(table[0]));
  lines.push_back(ContourRow(table[1]));
  for (std::size_t s = 0; s < S; ++s) {
    const std::vector<double>& row = table[s + 2];
    std::string line = PadRight(FloatToDec(row[0], 4), 8);
    for (std::size_t w = 0; w < W; ++w) line += " " + PadRight(FloatToDec(row[w + 1], 4), 8);
    for (std::size_t c = W + 1; c <= W + 3; ++c) line += " " + Unit(row[c]);
    lines.push_back(std::move(line));
  }
  lines.push_back(ContourRow(table[S + 2]));
  WriteLines(T.FileName, lines);
}

void TMavaEdit::ExportGHS() {
  TTavren& M = Owner;
  // Checked before the dialog opens, so that nobody picks a file for an export that cannot go
  // ahead. Length, beam and density from the project settings go into the text further on.
  if (!CheckMainParticulars()) return;
  const TExportTarget T = AskExportFile(M, Translate("Export GHS"), Translate("GHS files (*.Gf)") + "|*.gf;*.GF",
                                        ".GF", ".GF", true);
  if (!T.Accepted) return;
  M.Preferences->SetExportDirectory(T.Folder);
  TBusyCursor busy;
  TPointSeparator separator;
  const TMavaProjectSettings& P = *M.ProjectSettings;
  const int system = P.UnitSystem;
  // One factor scales the length, the beam and all curve points, so they stay consistent with each
  // other; scaling one of them separately would distort the hull.
  const double f = TMavaProjectUnits::ConvertLength(1.0, system, 1);
  std::vector<std::string> lines;
  // The name is the file's first line: a line break or other control
  // character kept in it would start the dimensions early.
  std::string title = FirstCharacters(P.ProjectName(), 58);
  // The test is made on the unsigned value: where char is signed, the bytes of an accented letter
  // would be negative and be blanked as if they were control characters.
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  lines.push_back(std::move(title));
  lines.push_back("L:" + FloatToDec(f * P.LengthBetweenPerpendiculars(), 3));
  lines.push_back("W:" + FloatToDec(f * P.Beam(), 3));
  lines.push_back("OL:Frame 0");
  lines.push_back("OT:Centerplane");
  lines.push_back("OV:Baseline");
  lines.push_back(system == 0 ? "P:M" : "P:F");
  lines.push_back("\\Generated with Orlavo");
  lines.push_back("\\https://orlavo.example/");
  lines.push_back("*");
  lines.push_back("HULL");
  std::vector<std::unique_ptr<TMavaSpline>> curves;
  M.GetStationCurves(curves, true);
  lines.push_back(std::to_string(curves.size()));
  // The curves are written from the last to the first, and each is freed as soon as its lines are
  // made. Their number was written before this loop, so none may be skipped here.
  for (auto it = curves.rbegin(); it != curves.rend(); ++it) {
    TMavaSpline& C = **it;
    const std::int32_t n = C.GetNumberOfPoints();
    TFloatArray params;
    // Interior knuckles are always added, so that the corners survive when a long curve is sampled
    // at even steps instead of at its own points.
    for (std::int32_t k = 1; k < n - 1; ++k)
      if (C.FGetKnuckle(k)) params.push_back(C.FGetParameter(k));
    if (n <= 100) {
      for (std::int32_t k = 0; k < n; ++k) params.push_back(C.FGetParameter(k));
    } else {
      // A curve with more than 100 points is sampled evenly from 0 to 1, both ends included: with
      // m = 100 the steps are 0, 1/99, 2/99 and so on up to 99/99.
      C.SetFragments(100);
      const std::int32_t m = C.GetFragments();
      for (std::int32_t k = 0; k < m; ++k) params.push_back(static_cast<double>(k) / (m - 1));
    }
    int count = (int)params.size();
    // Points and knuckles were added as separate groups, so the parameters must be sorted for the
    // points to follow the curve. The curve's heading and the loop below both use count as it
    // stands after this call, not params.size().
    SortFloatArray(params, count, true, true);
    T3DCoordinate lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    C.Extents(lo, hi);
    // The position of the curve is written with its sign reversed, followed by the number of
    // points that follow. The lowest x of the extents serves for the whole curve.
    lines.push_back(Trimmed(-f * lo.X) + "," + std::to_string(count));
    for (int k = 0; k < count; ++k) {
      const T3DCoordinate p = C.Value(params[(std::size_t)k]);
      lines.push_back(Trimmed(f * p.Y) + "," + Trimmed(f * p.Z));
    }
    it->reset();
  }
  for (const char* line : {"0,0,0", "**", "HULL.C", "0", "1.0", "0,0,0", "HULL", "***", "HULL", "WATER", "1"})
    lines.emplace_back(line);
  // The density is written as the project holds it; f converts lengths only.
  lines.push_back(FloatToDec(P.WaterDensity(), 3));
  for (const char* line : {"0,0,0", "1", "HULL.C", "****"}) lines.emplace_back(line);
  WriteLines(T.FileName, lines);
}

void TMavaEdit::ExportObj() {
  TTavren& M = Owner;
  const TExportTarget T =
      AskExportFile(M, Translate("Export OBJ"),
                    Translate("Wavefront file (*.Obj)") + "|*.Obj|" + Translate("Controlnet to wavefront file (*.obj)") +
                        "|*.obj",
                    ".obj", ".obj");
  if (!T.Accepted) return;
  M.Preferences->SetExportDirectory(T.Folder);
  TPointSeparator separator;
  TMavaTransformationMatrix matrix;
  M.ProjectUnits->GetDrawingMatrix(matrix);
  TMavaSubdivisionSurface& S = *M.Surface;
  // The surface itself holds this switch, so it is borrowed for the export and put back below
  // whether the save succeeds or not. The file then shows both sides only if the model view does.
  const bool both = S.ShowBothSides;
  S.ShowBothSides = M.Display->ModelView() == TMavaModelView::MvBoth;
  // Written as it is made: the file of a fine hull need not fit in memory.
  std::string error;
  const bool ok = SaveFileAtomically(
      T.FileName,
      [&](QIODevice& File) {
        std::string chunk;
        chunk.reserve(1 << 17);
        // The callback that takes the lines cannot return a failure to ExportOBJ, so it is
        // remembered here. After a failed write nothing more goes to the file, and the final
        // return passes the failure on to the save.
        bool written = true;
        S.ExportOBJ(
            T.FilterIndex == 2,
            [&](std::string&& Line) {
              chunk += Line;
              chunk += "\r\n";
              if (chunk.size() >= (1 << 16) && written) {
                written = File.write(chunk.data(), (qint64)chunk.size()) == (qint64)chunk.size();
                chunk.clear();
              }
            },
            matrix);
        return written && File.write(chunk.data(), (qint64)chunk.size()) == (qint64)chunk.size();
      },
      error);
  S.ShowBothSides = both;
  if (!ok) ReportUnableToCreate(T.FileName);
}

// Writes the triangles of the visible layers, or of the visible ones among Layers when given, and
// returns their number. A failure has already been reported to the user when -1 comes back, so
// callers need not report it again.
std::int64_t TMavaEdit::WriteSTL(const std::string& FileName, bool Ascii,
                                 const std::vector<TMavaSubdivisionLayer*>* Layers) {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  // The triangles come from the children of the control faces, so the surface must be built before
  // they are counted.
  if (!S.GetBuild()) S.Rebuild();
  const TMavaProjectUnits& U = *M.ProjectUnits;
  const bool both = M.Display->ModelView() == TMavaModelView::MvBoth;
  std::vector<TMavaSubdivisionLayer*> layers;
  if (Layers)
    layers = *Layers;
  else
    for (std::int32_t i = 0; i < S.NumberOfLayers(); ++i) layers.push_back(S.GetLayer(i));
  // Null and hidden layers are dropped once, here, so that the counting below and the writing
  // later go over the same list.
  layers.erase(std::remove_if(layers.begin(), layers.end(),
                              [](TMavaSubdivisionLayer* L) { return !L || !L->GetVisible(); }),
               layers.end());

  // A binary STL gives its number of triangles before the first one, so they are counted ahead. A
  // face of n points makes n - 2 triangles, twice that if mirrored: a four-sided child on a
  // symmetric layer gives 4 with both sides shown. This loop and the one that writes must keep the
  // same conditions.
  std::int64_t count = 0;
  for (TMavaSubdivisionLayer* L : layers) {
    const std::int64_t copies = both && L->GetSymmetric() ? 2 : 1;
    for (std::int32_t f = 0; f < L->NumberOfItems(); ++f) {
      const TMavaSubdivisionControlFace* F = L->GetItem(f);
      for (std::int32_t c = 0; c < F->NumberOfChildren(); ++c)
        count += copies * std::max(0, F->GetChild(c)->NumberOfPoints() - 2);
    }
  }
  // The header has 32 bits for the count; the check comes before the cast below could cut it
  // short. It applies to the ASCII form as well.
  if (count > 0xFFFFFFFFLL) {
    ReportUnableToCreate(FileName);
    return -1;
  }

  // The order matters: the point is mirrored in the hull's own coordinates first, then moved by
  // the transform handler if one is set, and only then converted to display units and axes.
  auto Vertex = [&](const TMavasubdivisionPoint* P, bool Mirror) {
    T3DCoordinate p = P->Coordinate;
    if (Mirror) p.Y = -p.Y;
    if (S.OnTransformPoint) {
      T3DCoordinate q = p;
      S.OnTransformPoint(p, q);
      p = q;
    }
    return U.PointToDisplay(p);
  };
  // x from the forward perpendicular, or y positive to starboard, mirrors the
  // written points; the triangles then turn with them, so that their
  // normals still face out of the hull.
  const T3DCoordinate o = U.PointToDisplay({0, 0, 0}), e = U.PointToDisplay({1, 1, 1});
  // The product of the three axis directions is negative when an odd number of them is reversed.
  // Steps of (1, -1, 1) give -1 and the triangles are turned; (-1, -1, 1) is only a rotation,
  // gives 1 and leaves them alone. Subtracting o removes any shift of the origin.
  const bool turned = (e.X - o.X) * (e.Y - o.Y) * (e.Z - o.Z) < 0;
  std::string error;
  const bool ok = SaveFileAtomically(
      FileName,
      [&](QIODevice& File) {
        std::string out;
        out.reserve(1 << 17);
        auto Flush = [&](bool Always) {
          if (!Always && out.size() < (1 << 16)) return true;
          const bool written = File.write(out.data(), (qint64)out.size()) == (qint64)out.size();
          out.clear();
          return written;
        };
        if (Ascii) {
          out += "solid\r\n";
        } else {
          std::string header = ExtractFileName(FileName);
          const std::size_t dot = header.find_last_of('.');
          if (dot != std::string::npos) header.erase(dot);
          // The header is exactly 80 bytes: a longer name is cut, a shorter one padded with
          // blanks. The count must start at byte 80.
          header.resize(80, ' ');
          out += header;
          const std::uint32_t n = static_cast<std::uint32_t>(count);
          char b[4];
          std::memcpy(b, &n, 4);
          out.append(b, 4);
        }
        // The normal is taken from the points as written, after any mirroring and conversion, so
        // it agrees with the order of the corners. In binary each triangle takes 50 bytes: twelve
        // floats and the colour word, lowest byte first. The ASCII form has no place for the
        // colour.
        auto Triangle = [&](const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C,
                            std::uint16_t Word) {
          const T3DCoordinate n = TriangleNormal(A, B, C);
          if (Ascii) {
            out += "  facet normal " + Trimmed(n.X) + " " + Trimmed(n.Y) + " " + Trimmed(n.Z) + "\r\n";
            out += "    outer loop\r\n";
            for (const T3DCoordinate* v : {&A, &B, &C})
              out += "      vertex " + Trimmed(v->X) + " " + Trimmed(v->Y) + " " + Trimmed(v->Z) + "\r\n";
            out += "    endloop\r\n  endfacet\r\n";
          } else {
            for (const T3DCoordinate* v : {&n, &A, &B, &C}) {
              PutFloat(out, (float)v->X);
              PutFloat(out, (float)v->Y);
              PutFloat(out, (float)v->Z);
            }
            out.push_back(static_cast<char>(Word & 0xFF));
            out.push_back(static_cast<char>(Word >> 8));
          }
        };
        for (TMavaSubdivisionLayer* L : layers) {
          const bool mirror = both && L->GetSymmetric();
          const std::uint16_t word = StlColorWord(L->GetColor());
          for (std::int32_t f = 0; f < L->NumberOfItems(); ++f) {
            const TMavaSubdivisionControlFace* F = L->GetItem(f);
            for (std::int32_t c = 0; c < F->NumberOfChildren(); ++c) {
              const TMavaSubdivisionFace* Child = F->GetChild(c);
              const std::int32_t n = Child->NumberOfPoints();
              // The child is cut into a fan around its first point: corners 0, 1, 2, 3 give the
              // triangles 0-1-2 and 0-2-3. A child with fewer than three points gives none, as in
              // the count.
              for (std::int32_t i = 2; i < n; ++i) {
                const TMavasubdivisionPoint *p0 = Child->GetPoint(0), *p1 = Child->GetPoint(i - 1),
                                            *p2 = Child->GetPoint(i);
                if (turned) std::swap(p1, p2);
                Triangle(Vertex(p0, false), Vertex(p1, false), Vertex(p2, false), word);
                // Mirroring reverses the sense of rotation, so the last two corners change places
                // to keep the normal of the other side facing outwards. This comes on top of the
                // swap for turned axes.
                if (mirror) Triangle(Vertex(p0, true), Vertex(p2, true), Vertex(p1, true), word);
                if (!Flush(false)) return false;
              }
            }
          }
        }
        if (Ascii) out += "endsolid\r\n";
        return Flush(true);
      },
      error);
  if (!ok) {
    ReportUnableToCreate(FileName);
    return -1;
  }
  return count;
}

void TMavaEdit::ExportSTL(const std::vector<TMavaSubdivisionLayer*>* Layers) {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  if (!M.ProjectSettings->DisableSurfaceCheck()) {
    // The handler is kept across the check and put back if it is gone afterwards, because WriteSTL
    // applies it to every vertex. A handler that is set after the check is left as it is.
    const TMavaEntity::TTransformPointEvent held = S.OnTransformPoint;
    CheckModel(false, false);
    if (!S.OnTransformPoint && held) S.OnTransformPoint = held;
  }
  const TExportTarget T = AskExportFile(
      M, Translate("Export STL"),
      Translate("Binary STL file (*.stl)") + "|*.stl|" + Translate("ASCII STL file (*.stl)") + "|*.stl", ".stl",
      ".stl");
  if (!T.Accepted) return;
  M.Preferences->SetExportDirectory(T.Folder);
  TBusyCursor busy;
  TPointSeparator separator;
  // The second filter entry is the ASCII form. The result is not needed here, since WriteSTL
  // reports its own failures.
  WriteSTL(T.FileName, T.FilterIndex == 2, Layers);
}

void TMavaEdit::ExportPartFile() {
  TTavren& M = Owner;
  TMavaSubdivisionSurface& S = *M.Surface;
  // The faces are copied before the selection is cleared, since the export needs them after that.
  // With nothing selected, the handler, if set, may fill the list instead.
  std::vector<TMavaSubdivisionControlFace*> faces;
  for (std::int32_t i = 0; i < S.NumberOfSelectedControlFaces(); ++i) faces.push_back(S.GetSelectedControlFace(i));
  if (faces.empty() && OnSelectLayerFaces) OnSelectLayerFaces(faces);
  // Going from the last index down keeps the remaining indexes valid while faces leave the
  // selection. The selection is cleared and the view redrawn even if no faces were found and
  // nothing is exported.
  for (std::int32_t i = S.NumberOfSelectedControlFaces() - 1; i >= 0; --i)
    S.GetSelectedControlFace(i)->SetSelected(false);
  M.Redraw();
  if (!faces.empty()) M.ExportPart(faces);
}
