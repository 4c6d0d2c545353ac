// The two imports that build a new hull from numbers in a text file: a
// surface fitted through curves (point-list text) and the hull of a table
// of offsets. Both read and check the whole file before the model changes,
// as the other imports do (MavaEditImports.cpp), and replace the model with
// one accepted undo step taken just before it is cleared.
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/MavaImportSteps.h"
#include "exchange/MavaOffsetsReader.h"
#include "exchange/MavaPointListReader.h"
#include "exchange/MavaSurfaceFit.h"
#include "foundation/MavaBaseUnitText.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/MavaMarker.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

using namespace MavaImportSteps;

namespace {

// The largest row or column count of a fitted net: 250,000 control points.
constexpr std::int32_t MaxFitCount = 500;
// The centre plane as the offsets rules see it.
constexpr double CentrePlane = 1e-4;

// The answer to one count question: the default when cancelled or not a
// whole number, then kept between 3 and MaxFitCount.
std::int32_t AskCount(const std::string& Prompt, std::int32_t Default) {
  std::vector<std::string> answer{std::to_string(Default)};
  std::int32_t n = Default;
  if (InputQuery("", {Prompt + ":"}, answer) && !answer.empty()) {
    std::int32_t value = 0;
    if (TextToInteger(Trimmed(answer[0]), false, value)) n = value;
  }
  return std::clamp(n, 3, MaxFitCount);
}

void AddMarker(TTavren& M, const std::vector<T3DCoordinate>& Points) {
  auto Marker = TTavrenBase::Create<TMavaMarker>(&M);
  for (const T3DCoordinate& P : Points) Marker->Spline->Add(P);
  M.Markers.Add(Marker.release());
}

bool OnCentrePlane(const T3DCoordinate& P) { return std::fabs(P.Y) < CentrePlane; }

}  // namespace

void TMavaEdit::ImportSurface() {
  TTavren& M = Owner;
  if (ImportRunning) return;
  const TImportFile F = AskImportFile(M, Translate("Import surface"), Translate("Text files (*.txt)") + "|*.txt");
  if (!F.Accepted || !CheckSaveChanges()) return;
  QByteArray text;
  if (!ReadTextFile(F.FileName, text)) {
    ReportUnableToOpen(F.FileName);
    return;
  }
  const TMavaPointList List = ReadPointList(std::string_view(text.constData(), (std::size_t)text.size()));
  if (!List.UnitValid) MessageDlg(Translate("Invalid unit identifier!"), mtError, mbOK);
  // The curves completed before a bad line are used.
  if (List.ErrorLine > 0) MessageDlg(Translate("Error in line") + " " + std::to_string(List.ErrorLine), mtError, mbOK);
  if (List.Curves.size() < 2) {
    MessageDlg(FillIn(Translate("%s holds fewer than two curves: no surface can be fitted through it."), {F.FileName}),
               mtError, mbOK);
    return;
  }
  const std::int32_t curves = (std::int32_t)std::min<std::size_t>(List.Curves.size(), MaxFitCount);
  const std::int32_t C = AskCount(Translate("Number of columns"), curves);
  const std::int32_t R = AskCount(Translate("Number of rows"), 10);

  const TMavaFitGrid Net = SolveNetThroughGrid(SampleCurves(List.Curves, R, C));
  for (const T3DCoordinate& P : Net.Points)
    if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z) || std::fabs(P.X) > 1e12 ||
        std::fabs(P.Y) > 1e12 || std::fabs(P.Z) > 1e12) {
      MessageDlg(FillIn(Translate("No surface can be fitted through the curves of %s."), {F.FileName}), mtError, mbOK);
      return;
    }

  TImportGuard guard(*this);
  guard.Building();
  M.Preferences->SetImportDirectory(F.Folder);
  CreateUndoObject(true, Translate("Import surface"));
  M.Clear();
  M.FileOperationRunning = true;
  M.ProjectUnits->ApplyProjectSystem(List.Unit);
  // The list holds metres; the model keeps its own unit system.
  const double f = TMavaProjectUnits::ConvertLength(1.0, 0, M.ProjectSettings->UnitSystem);
  auto Scaled = [f](const T3DCoordinate& P) { return T3DCoordinate{f * P.X, f * P.Y, f * P.Z}; };
  // The input curves stay as markers, to compare the surface with.
  std::vector<T3DCoordinate> points;
  for (const auto& Curve : List.Curves) {
    points.clear();
    for (const T3DCoordinate& P : Curve) points.push_back(Scaled(P));
    AddMarker(M, points);
  }
  TMavaSubdivisionSurface& S = *M.Surface;
  std::vector<TMavaSubdivisionControlPoint*> grid(Net.Points.size());
  for (std::size_t i = 0; i < grid.size(); ++i) {
    auto* P = new TMavaSubdivisionControlPoint(&S);
    P->Coordinate = Scaled(Net.Points[i]);
    S.AddControlPointObject(P);
    grid[i] = P;
  }
  std::vector<TMavaSubdivisionControlPoint*> corners;
  auto At = [&](std::int32_t r, std::int32_t k) { return grid[(std::size_t)r * (std::size_t)C + (std::size_t)k]; };
  for (std::int32_t r = 1; r < R; ++r)
    for (std::int32_t k = 1; k < C; ++k) {
      corners.clear();
      for (TMavaSubdivisionControlPoint* P : {At(r - 1, k - 1), At(r - 1, k), At(r, k), At(r, k - 1)})
        if (std::find(corners.begin(), corners.end(), P) == corners.end()) corners.push_back(P);
      if (corners.size() >= 3) S.AddControlFaceDefault(corners, true);
    }
  M.SetPrecision(FpMedium);
  FinishReplacingImport(M, F.FileName);
  CheckMainParticulars();
}

void TMavaEdit::ImportOffsets() {
  TTavren& M = Owner;
  if (ImportRunning) return;
  const TImportFile F =
      AskImportFile(M, Translate("Import offsets"), Translate("Table of offsets (*.txt)") + "|*.txt");
  if (!F.Accepted || !CheckSaveChanges()) return;
  QByteArray text;
  if (!ReadTextFile(F.FileName, text)) {
    ReportUnableToOpen(F.FileName);
    return;
  }
  TMavaOffsetsTable T;
  std::int32_t line = 0;
  if (!ReadOffsetsTable(std::string_view(text.constData(), (std::size_t)text.size()), T, line)) {
    MessageDlg(FillIn(Translate("invalid offsets file, line %s"), {std::to_string(line)}), mtError, mbOK);
    return;
  }

  TImportGuard guard(*this);
  guard.Building();
  M.Preferences->SetImportDirectory(F.Folder);
  CreateUndoObject(true, Translate("Import offsets"));
  M.Clear();
  M.FileOperationRunning = true;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  const TMavaProjectDimensions& L = *U.Dimensions();
  // After the clearing the aft perpendicular is at 0: the length between
  // perpendiculars becomes the table's length.
  M.ProjectSettings->SetLength(L.FromDisplay(T.Length));
  M.ProjectSettings->SetBeam(L.FromDisplay(T.Beam));
  M.ProjectSettings->SetDraft(U.DisplayToZ(T.Draft));

  // The grid in the table's convention: a row per station, the flat of
  // bottom first, the waterlines, the deck point last.
  const std::int32_t W = T.Waterlines(), S = (std::int32_t)T.Stations.size(), n = T.PointsPerStation();
  const std::int32_t first = T.FlatOfBottom ? 1 : 0;
  TMavaCoordinateGrid G((std::size_t)S, TMavaCoordinateArray((std::size_t)n));
  for (std::int32_t t = 0; t < S; ++t) {
    const TMavaOffsetsStation& St = T.Stations[(std::size_t)t];
    TMavaCoordinateArray& row = G[(std::size_t)t];
    if (T.FlatOfBottom) row[0] = {St.X, St.FlatHalfBreadth, St.FlatHeight};
    for (std::int32_t k = 0; k < W; ++k)
      row[(std::size_t)(first + k)] = {St.X, St.HalfBreadths[(std::size_t)k], T.Heights[(std::size_t)k]};
    if (T.DeckLine) row[(std::size_t)n - 1] = {St.X, St.DeckHalfBreadth, St.DeckHeight};
    // The keel replaces the point just below it.
    if (T.Contour)
      for (std::int32_t p = 0; p + 1 < n; ++p)
        if (row[(std::size_t)p].Z <= St.KeelHeight && St.KeelHeight < row[(std::size_t)p + 1].Z) {
          row[(std::size_t)p] = {St.X, 0.0, St.KeelHeight};
          break;
        }
  }
  for (std::int32_t k = 0; k < W; ++k) {
    const std::size_t q = (std::size_t)(first + k);
    const double h = T.Heights[(std::size_t)k];
    // The aft contour moves the first station's point at this waterline
    // that lies before the contour's end, or whose interval holds it.
    if (T.AftContour) {
      const double a = T.AftContourX[(std::size_t)k];
      for (std::int32_t t = 0; t + 1 < S; ++t) {
        T3DCoordinate& P = G[(std::size_t)t][q];
        const T3DCoordinate& N = G[(std::size_t)t + 1][q];
        const bool within = a >= std::min(P.X, N.X) && a <= std::max(P.X, N.X);
        if ((within || a < P.X) && std::fabs(P.Z - h) < 1e-4) {
          P.X = a;
          break;
        }
      }
    }
    // The forward contour ends the waterline on the centre plane.
    if (T.ForwardContour) {
      const double fx = T.ForwardContourX[(std::size_t)k];
      for (std::int32_t t = 1; t < S; ++t) {
        T3DCoordinate& P = G[(std::size_t)t][q];
        const T3DCoordinate& B = G[(std::size_t)t - 1][q];
        if (std::fabs(P.Y) < 1e-5 && B.X <= fx && fx < P.X && std::fabs(P.Z - h) < 1e-4) {
          P = {fx, 0.0, h};
          break;
        }
      }
    }
  }
  for (auto& row : G)
    for (T3DCoordinate& P : row) P = U.DisplayToPoint(P);

  TMavaSubdivisionSurface& Surface = *M.Surface;
  TMavaSubdivisionGrid made;
  Surface.ImportGrid(made, G, n, S, nullptr, false, false, false, {}, {}, -1, false, false);
  // A face with three corners on the centre plane is split there, and the
  // faces lying in the centre plane go.
  auto OnCentre = [](TMavasubdivisionPoint* P) { return OnCentrePlane(P->GetCoordinate()); };
  for (std::int32_t i = Surface.NumberOfControlFaces() - 1; i >= 0; --i) {
    TMavaSubdivisionControlFace* Face = Surface.GetControlFace(i);
    const std::int32_t m = Face->NumberOfPoints();
    std::int32_t onPlane = 0;
    for (std::int32_t j = 0; j < m; ++j) onPlane += OnCentre(Face->GetPoint(j));
    if (onPlane != 3) continue;
    for (std::int32_t j = m; j >= 1; --j) {
      TMavasubdivisionPoint* prev = Face->GetPoint((j - 1) % m);
      TMavasubdivisionPoint* here = Face->GetPoint(j % m);
      TMavasubdivisionPoint* next = Face->GetPoint((j + 1) % m);
      if (!OnCentre(prev) || !OnCentre(here) || !OnCentre(next)) continue;
      bool split = false;
      Face->InsertEdge(static_cast<TMavaSubdivisionControlPoint*>(next),
                       static_cast<TMavaSubdivisionControlPoint*>(prev), false, split);
      if (split) break;
    }
  }
  for (std::int32_t i = Surface.NumberOfControlFaces() - 1; i >= 0; --i) {
    TMavaSubdivisionControlFace* Face = Surface.GetControlFace(i);
    bool inPlane = true;
    for (std::int32_t j = 0; j < Face->NumberOfPoints() && inPlane; ++j)
      inPlane = std::fabs(Face->GetPoint(j)->GetCoordinate().Y) <= CentrePlane;
    if (inPlane) Face->Delete();
  }

  for (std::int32_t k = 1; k + 1 < W; ++k) AddIntersection(FiWaterline, L.FromDisplay(T.Heights[(std::size_t)k]), 0);
  for (std::int32_t t = 1; t + 1 < S; ++t) AddIntersection(FiStation, L.FromDisplay(T.Stations[(std::size_t)t].X), 0);

  // The rows and columns as markers for fairing, without the run along
  // the centre plane at their ends (one point of it stays).
  auto OffCentrePlane = [](std::vector<T3DCoordinate> Points) {
    std::size_t b = 0, e = Points.size();
    while (e - b >= 2 && OnCentrePlane(Points[b]) && OnCentrePlane(Points[b + 1])) ++b;
    while (e - b >= 2 && OnCentrePlane(Points[e - 1]) && OnCentrePlane(Points[e - 2])) --e;
    return std::vector<T3DCoordinate>(Points.begin() + (std::ptrdiff_t)b, Points.begin() + (std::ptrdiff_t)e);
  };
  for (const auto& row : G) AddMarker(M, OffCentrePlane(row));
  std::vector<T3DCoordinate> column;
  for (std::int32_t p = 0; p < n; ++p) {
    column.clear();
    for (const auto& row : G) column.push_back(row[(std::size_t)p]);
    AddMarker(M, OffCentrePlane(column));
  }
  M.Display->SetShowMarkers(true);
  FinishReplacingImport(M, F.FileName);
  CheckMainParticulars();
}
