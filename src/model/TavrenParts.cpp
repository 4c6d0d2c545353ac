// Part files and queries of the model on the hull's control net: writing
// control faces to a part file, the box of the hull below a plane (the hull
// transformation measures the submerged hull with it) and the chains of the
// selected boundary edges (closing holes, faces from edges).
#include <QFileInfo>

#include "model/MavaFileClaims.h"
#include "model/MavaPartFile.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// The slash stays on the result, so "a/b.part" gives "a/", and a name without a slash gives an
// empty string.
std::string FolderOf(const std::string& FileName) {
  const std::size_t at = FileName.find_last_of('/');
  return at == std::string::npos ? std::string() : FileName.substr(0, at + 1);
}

// Replaces the last extension or appends one. A dot counts only after the last slash: "v1.2/hull"
// with ".part" becomes "v1.2/hull.part", not "v1.part".
std::string WithExtension(const std::string& FileName, const std::string& Extension) {
  const std::size_t slash = FileName.find_last_of('/');
  const std::size_t dot = FileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileName + Extension;
  return FileName.substr(0, dot) + Extension;
}

// A true distance only when A, B and C form a unit normal. ExtentsBelowPlane needs just its sign
// and the ratio of two values, which scaling the plane does not change.
double SignedDistance(const T3DPlane& W, const T3DCoordinate& P) { return W.A * P.X + W.B * P.Y + W.C * P.Z + W.D; }

}  // namespace

bool TTavren::ExportPart(const std::vector<TMavaSubdivisionControlFace*>& Faces) {
  if (Faces.empty()) return false;
  TFileDialogRequest R;
  R.Title = Translate("Export part");
  R.InitialFolder = Preferences->ExportDirectory();
  std::string Name = GetFilename();
  if (const std::size_t at = Name.find_last_of('/'); at != std::string::npos) Name = Name.substr(at + 1);
  R.FileName = WithExtension(Name, ".part");
  R.Filter = Translate("Orlavo geometry part (*.Part)") + "|*.part";
  R.DefaultSuffix = "part";
  R.OverwritePrompt = true;
  const TFileDialogResult Result = FileDialogService().SaveFile(R);
  if (!Result.Accepted || Result.FileName.empty()) return false;
  // The folder is remembered before the part is written, so it is kept even if the user then
  // declines to replace a file or the write fails.
  Preferences->SetExportDirectory(FolderOf(Result.FileName));
  // The part always gets ".part": when that changes the chosen name, the
  // dialog has not asked about the file that would be replaced.
  const std::string Chosen = WithExtension(Result.FileName, ".part");
  if (Chosen != Result.FileName && QFileInfo::exists(QString::fromStdString(Chosen)) &&
      MessageDlg(FillIn(Translate("%s already exists.%sDo you want to replace it?"), {QuotedFileName(Chosen), "\n"}),
                 mtConfirmation, mbYesNo) != mrYes)
    return false;
  TBusyCursor Busy;
  TMavaPartFile Part;
  Part.FileVersion = GetFileVersion();
  Part.UnitSystem = ProjectSettings->UnitSystem;
  Part.Collect(Faces);
  std::string Error;
  if (!Part.SaveToFile(Chosen, Error)) {
    MessageDlg(FillIn(Translate("Unable to write file %s"), {QuotedFileName(Chosen)}) + (Error.empty() ? "" : "\n" + Error),
               mtError, mbOK);
    return false;
  }
  return true;
}

// Walks the outline of each refined face in the layers used for hydrostatics, and encloses the
// corners on or below the plane together with the points where edges cross it.
void TTavren::ExtentsBelowPlane(const T3DPlane& Plane, T3DCoordinate& Min, T3DCoordinate& Max) {
  bool Found = false;
  const auto Enlarge = [&](const T3DCoordinate& P, bool Mirror) {
    // The first point sets both corners, so whatever the caller passed in Min and Max has no
    // influence on the box.
    if (!Found) {
      Min = Max = P;
      Found = true;
    } else {
      MinMax(P, Min, Max);
    }
    // A symmetric layer holds one side only; a point at Y = 5 also extends the box to Y = -5.
    if (Mirror) MinMax({P.X, -P.Y, P.Z}, Min, Max);
  };
  if (!Surface->GetBuild()) Surface->Rebuild();
  for (const auto& L : Surface->Layers) {
    if (!L->GetUseInHydrostatics()) continue;
    const bool Mirror = L->GetSymmetric();
    for (TMavaSubdivisionControlFace* CF : L->Items)
      for (std::int32_t c = 0; c < CF->NumberOfChildren(); ++c) {
        const TMavaSubdivisionFace* F = CF->GetChild(c);
        const std::int32_t n = F->NumberOfPoints();
        if (n == 0) continue;
        // Starting from the last corner makes the first pass test the closing edge, from corner n
        // - 1 to corner 0.
        T3DCoordinate Q = F->GetPoint(n - 1)->GetCoordinate();
        double DQ = SignedDistance(Plane, Q);
        for (std::int32_t i = 0; i < n; ++i) {
          const T3DCoordinate P = F->GetPoint(i)->GetCoordinate();
          const double DP = SignedDistance(Plane, P);
          // Both comparisons are strict because a corner exactly on the plane is already added by
          // the DP <= 0 test below.
          if ((DQ < 0 && DP > 0) || (DQ > 0 && DP < 0)) {
            // With DQ = -1 and DP = 3, T is 1 / 4: the crossing lies a quarter of the way from Q
            // to P.
            const double T = DP == DQ ? 0.5 : -DQ / (DP - DQ);
            Enlarge({Q.X + (P.X - Q.X) * T, Q.Y + (P.Y - Q.Y) * T, Q.Z + (P.Z - Q.Z) * T}, Mirror);
          }
          if (DP <= 0) Enlarge(P, Mirror);
          Q = P;
          DQ = DP;
        }
      }
  }
  // With nothing below the plane the caller gets a unit box, not an empty one.
  if (!Found) {
    Min = {0, 0, 0};
    Max = {1, 1, 1};
  }
}

void TTavren::SelectedBoundaryEdges(std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>>& Chains) {
  TMavaSubdivisionSurface& S = *Surface;
  if (S.NumberOfSelectedControlEdges() <= 1) return;
  TFasterList<TMavaSubdivisionEdge> Edges;
  for (std::int32_t i = S.NumberOfSelectedControlEdges() - 1; i >= 0; --i) {
    TMavaSubdivisionControlEdge* E = S.GetSelectedControlEdge(i);
    if (E->IsBoundary() || E->NumberOfFaces() == 1) Edges.Add(E);
  }
  // Counted again because the filter may have dropped interior edges; with fewer than two left,
  // Chains stays as the caller passed it.
  if (Edges.Count() > 1) S.EdgesToChains(Edges, Chains);
}
