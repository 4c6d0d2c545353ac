// The marker import: curves from a marker file, a DXF drawing or an IGES
// file become markers of the model, in its lengths, as one undoable step
// (MavaMarkerImport.h says which curves and how they are sampled). A file
// that gives no curve, or that is damaged, changes nothing and the user is
// told once why.
#include <QFileInfo>
#include <algorithm>
#include <string>

#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaIGESUnit.h"
#include "exchange/MavaMarkerImport.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaFileClaims.h"
#include "model/MavaMarker.h"
#include "model/MavaMarkerFile.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaUnitTables.h"
#include "model/MavaUserFolders.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"

namespace {

std::string LowerExtension(const std::string& FileName) {
  std::string e = QFileInfo(QString::fromStdString(FileName)).suffix().toLower().toStdString();
  return e.empty() ? e : "." + e;
}

// Metres per unit of a drawing that names none, as the user says; 0 when
// the question is closed.
double AskDrawingUnit() {
  const std::vector<std::string> buttons = {Translate("Metres"), Translate("Centimetres"), Translate("Millimetres"),
                                            Translate("Feet"), Translate("Inches")};
  const double factors[] = {1.0, 0.01, 0.001, MavaUnitConstants::Foot, MavaUnitConstants::Foot / 12.0};
  const int chosen = ChoiceDlg(Translate("The drawing does not say in which unit its lengths are.") + "\n" +
                                   Translate("In which unit are they?"),
                               mtConfirmation, buttons);
  return chosen >= 0 && chosen < 5 ? factors[chosen] : 0.0;
}

// The kinds of drawing entity that hold curves or surfaces the drawing
// reader does not know (it reads over them), named after the import so
// that a drawing's ellipses or meshes do not go missing without a word;
// empty when there are none.
std::string UnreadDrawingKinds(const TMavaDXF2000Object& Drawing) {
  static const char* const kinds[] = {"3DSOLID", "BODY", "ELLIPSE", "HELIX", "MESH", "REGION", "SURFACE"};
  std::string names;
  for (const char* kind : kinds)
    if (Drawing.UnsupportedNames.count(kind)) names += (names.empty() ? "" : ", ") + std::string(kind);
  if (names.empty()) return {};
  return Translate("Entities of these kinds are not read and were left out:") + " " + names;
}

void ScaleCurves(TMarkerCurves& Curves, double Factor) {
  for (auto& c : Curves)
    for (std::int32_t i = 0; i < c->GetNumberOfPoints(); ++i) {
      const T3DCoordinate p = c->GetPoint(i);
      c->FSetPoint(i, {p.X * Factor, p.Y * Factor, p.Z * Factor});
    }
}

}  // namespace

void TMavaEdit::ImportMarkers() {
  TTavren& M = Owner;
  TFileDialogRequest R;
  R.Title = Translate("Import markers");
  R.InitialFolder = M.Preferences->ImportDirectory();
  R.Filter = Translate("Markers, DXF and IGES files (*.mrk;*.dxf;*.igs;*.iges)") + "|*.mrk; *.dxf; *.igs; *.iges|" +
             Translate("Marker files (*.Mrk)") + "|*.mrk|" + Translate("DXF files (*.dxf)") + "|*.dxf|" +
             Translate("IGES files (*.igs;*.iges)") + "|*.igs; *.iges";
  const TFileDialogResult Chosen = FileDialogService().OpenFile(R);
  if (!Chosen.Accepted || Chosen.FileName.empty()) return;
  const QFileInfo Info(QString::fromStdString(Chosen.FileName));
  M.Preferences->SetImportDirectory(IncludeTrailingDelimiter(Info.absolutePath().toStdString()));
  ImportMarkersFrom(Chosen.FileName);
}

std::int32_t TMavaEdit::ImportMarkersFrom(const std::string& FileName) {
  TTavren& M = Owner;
  // Model lengths per metre: the model keeps feet in an imperial project.
  const double perMetre = 1.0 / (M.ProjectUnits ? M.ProjectUnits->MetresPerModelLength() : 1.0);
  const std::string extension = LowerExtension(FileName);
  TMarkerCurves curves;
  std::string problems;
  if (extension == ".mrk") {
    bool told = false;
    if (!ReadMarkerFile(FileName, curves, told)) {
      if (!told)
        MessageDlg(FillIn(Translate("The marker file %s is damaged or cannot be read; nothing was imported."),
                          {QuotedFileName(FileName)}),
                   mtError, mbOK);
      return 0;
    }
  } else if (extension == ".dxf") {
    auto drawing = TMavaDXF2000Object::Create();
    drawing->CollectUnsupported = true;
    // The drawing reports its own failures, once.
    if (!drawing->LoadFromFile(FileName)) return 0;
    double factor = DxfUnitFactor(drawing->Header->InsUnitsRead);
    if (factor == 0.0) factor = AskDrawingUnit();
    if (factor == 0.0) return 0;
    if (DrawingLineCount(*drawing) >= 2) {
      const TModalResult merge =
          MessageDlg(Translate("Merge smaller line segments into polylines?"), mtConfirmation, mbYesNoCancel);
      if (merge == mrCancel) return 0;
      if (merge == mrYes) JoinDrawingLines(*drawing);
    }
    drawing->ExtractCurves(curves);
    ScaleCurves(curves, factor * perMetre);
    problems = UnreadDrawingKinds(*drawing);
  } else if (extension == ".igs" || extension == ".iges") {
    TMavaIGESList list;
    TBusyCursor busy;
    if (!list.ReadFile(FileName)) {
      MessageDlg(list.ProblemText(), mtError, mbOK);
      return 0;
    }
    IgesMarkerCurves(list, IgesUnitFactor(list.Units) * perMetre, curves);
    problems = list.ProblemText();
  } else {
    MessageDlg(FillIn(Translate("%s is no marker, DXF or IGES file."), {QuotedFileName(FileName)}), mtError, mbOK);
    return 0;
  }
  // A curve whose points all coincide (a line of no length, a point list
  // of one point repeated) would be a marker of no length.
  auto point = [](const auto& C) {
    const T3DCoordinate a = C->GetPoint(0);
    for (std::int32_t i = 1; i < C->GetNumberOfPoints(); ++i) {
      const T3DCoordinate b = C->GetPoint(i);
      if (a.X != b.X || a.Y != b.Y || a.Z != b.Z) return false;
    }
    return true;
  };
  curves.erase(std::remove_if(curves.begin(), curves.end(),
                              [&](const auto& C) { return C->GetNumberOfPoints() < 2 || point(C); }),
               curves.end());
  if (curves.empty()) {
    std::string text = FillIn(Translate("%s holds no curve to import as a marker."), {QuotedFileName(FileName)});
    if (!problems.empty()) text += "\n\n" + problems;
    MessageDlg(text, mtError, mbOK);
    return 0;
  }
  CreateUndoObject(true, Translate("Import markers"));
  for (const auto& curve : curves) {
    auto marker = TTavrenBase::Create<TMavaMarker>(&M);
    marker->Spline->Assign(*curve);
    M.Markers.Add(marker.release());
  }
  M.Display->SetShowMarkers(true);
  M.SetFileChanged(true);
  M.Redraw();
  if (!problems.empty())
    MessageDlg(FillIn(Translate("%s markers were imported. Some of the file could not be read:"),
                      {std::to_string(curves.size())}) +
                   "\n\n" + problems,
               mtWarning, mbOK);
  return static_cast<std::int32_t>(curves.size());
}
