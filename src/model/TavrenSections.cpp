/*
 * Builds the table that describes the sections of a model file: number, name, version range,
 * flags, an optional condition, and functions that clear, load and save the section's part of the
 * model. TavrenFileSections hands out this table, and the helpers above it do the work that is too
 * long for a lambda. Load and save of a section must match field by field, since the records carry
 * no field names. Some sections depend on earlier ones: the active point needs the surface, and
 * the loading-computer data need their flag. Several loaders append to lists, so clearing has to
 * come before loading.
 */
#include "model/TavrenSections.h"

#include <memory>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaCFDMesh.h"
#include "model/MavaFlowline.h"
#include "model/MavaLoadicatorView.h"
#include "model/MavaMarker.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenFileAccess.h"
#include "surface/MavaSubdivisionSurface.h"
#include "model/MavaWeightGroup.h"
#include "model/MavaWindSilhouette.h"

namespace {

// The lowest and highest 16-bit values serve as open ends of a version range, so a section without
// a limit needs no special case.
constexpr std::uint16_t Always = 0;
constexpr std::uint16_t Forever = 0xFFFF;

// Clear function of the obsolete block, which keeps nothing in the model and so has nothing to
// reset.
void Nothing(TTavren&) {}

// --- lists of objects: a 32-bit count, then each object's record ----------

// Smallest intersection record: kind, plane in single floats, build flag, curve count.
constexpr int MinIntersectionSize = 4 + 4 * 4 + 1 + 4;

// Appends to List without emptying it, so the section's clear function has to run first. The same
// routine serves stations, buttocks, waterlines and diagonals.
void LoadIntersections(TTavren& M, std::vector<std::unique_ptr<TMavaIntersection>>& List, TMavaFileBuffer& B) {
  std::int32_t n = 0;
  B.LoadInteger(n);
  // The count comes from the file, so it is checked against the smallest record size before memory
  // is reserved for it. That size is 4 + 16 + 1 + 4 = 25 bytes, so a count of 10 stands for at
  // least 250 bytes. A refused count leaves the list as it was.
  if (!B.CheckCount(n, MinIntersectionSize)) return;
  List.reserve((std::size_t)n);
  // Stops after the record in which reading failed, instead of creating objects for the rest of
  // the count. The object of that record is still appended.
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    auto Item = std::make_unique<TMavaIntersection>(&M);
    Item->LoadBinary(B);
    List.push_back(std::move(Item));
  }
}

void SaveIntersections(const std::vector<std::unique_ptr<TMavaIntersection>>& List, TMavaFileBuffer& B) {
  // The count has to equal the number of records that follow, because the loader has no other end
  // mark.
  B.AddInteger((std::int32_t)List.size());
  for (auto& Item : List) Item->SaveBinary(B);
}

// Reads a list of model objects of class T: each is appended before its
// record is read, so that a record that selects its object finds it listed.
template <class T>
void LoadObjects(TTavren& M, TTavrenObjectList& List, TMavaFileBuffer& B, int MinRecordSize) {
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, MinRecordSize)) return;
  List.SetCapacity(n);
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    // The unique_ptr gives up the object here, and from then on it is reached through the list.
    // The lists loaded this way are emptied with DestroyObjects in the clear function of their
    // section.
    T* Item = TTavrenBase::Create<T>(&M).release();
    List.Add(Item);
    Item->LoadBinary(B);
  }
}

void SaveObjects(TTavrenObjectList& List, TMavaFileBuffer& B) {
  // Writes the layout LoadObjects reads. It serves each type in these lists, as SaveBinary is
  // called through the common base class.
  B.AddInteger(List.Count());
  for (TTavrenBase* Item : List) Item->SaveBinary(B);
}

// Smallest marker record: visibility and an empty spline (its point count).
constexpr int MinMarkerSize = 1 + 4;
// Smallest flowline record: a 2D pick in single floats and its view, the
// build and selection flags, the point count.
constexpr int MinFlowlineSize = 2 * 4 + 4 + 1 + 1 + 4;

// --- the model's own fields -----------------------------------------------

void LoadActivePoint(TTavren& M, TMavaFileBuffer& B) {
  // The point is stored as its index in the surface, with -1 for none. The hull surface must
  // therefore be loaded before this section. With -1 the active point stays as the clear function
  // left it.
  std::int32_t Index = -1;
  B.LoadInteger(Index);
  if (Index != -1) TTavrenFileAccess::ActiveControlPoint(M) = M.Surface->GetControlPoint(Index);
  // Files from Fv300 on have this section, but the flag itself is stored from Fv323 on. Section 6
  // sets the flag after this reset, so the two must keep their order; swapped, the reset would
  // wipe the value just read and sections 7 and 8 would lose their condition.
  M.LoadingComputerFlag = false;
}

void SaveActivePoint(TTavren& M, TMavaFileBuffer& B) {
  TMavaSubdivisionControlPoint* P = M.GetActiveControlPoint();
  // The index refers to the order of ControlPoints at the moment of saving, so it fits the surface
  // written to the same file and no other.
  B.AddInteger(P ? M.Surface->ControlPoints.IndexOf(P) : -1);
}

void LoadFileInformation(TTavren& M, TMavaFileBuffer& B) {
  TMavaFileInformationRecord& R = M.FileInformation;
  // The record has two optional tails, each behind its own flag. The reset comes first so that
  // fields missing from the file do not keep values from an earlier one.
  R.Reset();
  B.LoadBoolean(R.Present);
  if (!R.Present) return;
  B.LoadString(R.VersionText);
  B.LoadInteger(R.Number);
  B.LoadBoolean(R.Extended);
  // The fields below exist in the file just when this flag is set. Reading them regardless would
  // take bytes that belong to the next section.
  if (!R.Extended) return;
  B.LoadString(R.SecondText);
  B.LoadBoolean(R.SecondFlag);
  B.LoadBoolean(R.ThirdFlag);
  B.LoadInteger(R.SecondNumber);
}

// Saving does not write back what was loaded: the model's record is replaced by one with the
// current version text and number 0. The final false marks the extended part as absent, so
// LoadFileInformation stops after that flag and the loaded extended fields are gone after a save.
void SaveFileInformation(TTavren& M, TMavaFileBuffer& B) {
  TMavaFileInformationRecord& R = M.FileInformation;
  R.Reset();
  R.Present = true;
  R.VersionText = VersionText();
  R.Number = 0;
  B.AddBoolean(true);
  B.AddString(R.VersionText);
  B.AddInteger(0);
  B.AddBoolean(false);
}

// Condition of sections 7 and 8. It reads the flag that section 6 loads, so it gives the file's
// own answer just when asked after that section.
bool WithLoadingComputer(const TTavren& M) { return M.LoadingComputerFlag; }

// A file for the loading computer ends after its sections, so the loading
// conditions' own outlines reach it only as the profile view: they move
// there when that view is empty.
void SaveLoadicatorData(TTavren& M, TMavaFileBuffer& B) {
  // Null when there is no first view or it is of another type; in that case nothing is moved and
  // the data are saved as they stand.
  auto* Profile = dynamic_cast<TMavaLoadicatorView*>(M.LoadicatorData->FirstView.get());
  TMavaLoadicatorView* Own = M.Loadcases ? M.Loadcases->LoadicatorOutlineView() : nullptr;
  // Outlines already in the profile view take precedence and are left alone. After a move the
  // source is empty, so a second save does not move anything again.
  if (Profile && Own && Profile->Count() == 0 && Own->Count() > 0) {
    Profile->Assign(*Own);
    // Saving thus changes the model: the outlines now belong to the profile view, and the loading
    // conditions, which come later in the table, are saved without them.
    Own->Clear();
  }
  M.LoadicatorData->SaveBinary(B);
}

// The block that versions 16 to 26 carried after the markers: 72 and 40 bytes.
constexpr int ObsoleteBlockSize = 72 + 40;

void LoadObsoleteBlock(TTavren&, TMavaFileBuffer& B) {
  // The 112 bytes are read and dropped to bring the buffer to the start of the next section.
  std::uint8_t Skipped[ObsoleteBlockSize];
  B.LoadData(Skipped, ObsoleteBlockSize);
}

void SaveObsoleteBlock(TTavren&, TMavaFileBuffer& B) {
  // As many bytes as LoadObsoleteBlock reads, so a file saved in one of those versions keeps its
  // layout. The zeros hold no model data.
  const std::uint8_t Zeros[ObsoleteBlockSize] = {};
  B.AddData(Zeros, ObsoleteBlockSize);
}

// Smallest stored reference image: view, visible, reserved value, origin as
// two 4-byte values, scale, alpha, transparent, colour, tolerance, picture byte.
constexpr int MinReferenceImageSize = 4 + 1 + 4 + 8 + 4 + 4 + 1 + 4 + 4 + 1;

void LoadBackgroundImages(TTavren& M, TMavaFileBuffer& B) {
  std::int32_t n = 0;
  B.LoadInteger(n);
  // The smallest record adds up to 35 bytes. A count that fails the check leaves the list of
  // images untouched.
  if (!B.CheckCount(n, MinReferenceImageSize)) return;
  M.BackgroundImages.reserve((std::size_t)n);
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    auto Image = std::make_unique<TMavaReferenceImage>(&M);
    // The whole record is read before the picture is tested, so a dropped image still moves the
    // buffer on to the next one. The list can end up shorter than the stored count; with 3
    // records, one of them without a picture, 2 images remain.
    Image->LoadFromStream(B);
    // An image without a picture is of no use: it is dropped.
    if (Image->HasPicture()) M.BackgroundImages.push_back(std::move(Image));
  }
}

void SaveBackgroundImages(TTavren& M, TMavaFileBuffer& B) {
  // Counts the images kept in the model, not those once read, so dropped images do not leave a gap
  // in the next file.
  B.AddInteger((std::int32_t)M.BackgroundImages.size());
  for (auto& Image : M.BackgroundImages) Image->SaveToStream(B);
}

// Smallest weight-group record: an empty text, colour, light-ship flag.
constexpr int MinWeightGroupSize = 4 + 4 + 1;

// Follows the same steps as LoadObjects, including adding the group before its record is read. The
// smallest record is 4 + 4 + 1 = 9 bytes. A change to the loading of object lists has to be made
// here too.
void LoadWeightGroups(TTavren& M, TMavaFileBuffer& B) {
  std::int32_t n = 0;
  B.LoadInteger(n);
  if (!B.CheckCount(n, MinWeightGroupSize)) return;
  M.WeightGroups.SetCapacity(n);
  for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
    TMavaWeightGroup* Group = TTavrenBase::Create<TMavaWeightGroup>(&M).release();
    M.WeightGroups.Add(Group);
    Group->LoadBinary(B);
  }
}

// --- the table ------------------------------------------------------------

std::vector<TTavrenFileSection> MakeSections() {
  using S = TTavrenFileSection;
  // Critical points appear twice, as section 17 for Fv299 to Fv320 and as section 22 from Fv321
  // on, because their place among the sections moved. Both entries clear the same object, so
  // clearing section 22 after section 17 was loaded would wipe the points. Section 34 takes the
  // water density from the project settings when it is cleared, so its defaults depend on the
  // state section 2 has by then.
  return {
      S{1, "display settings", Always, Forever, false, true, nullptr,
        [](TTavren& m) { m.Display->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.Display->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.Display->SaveBinary(b); }},
      S{2, "project settings", Always, Forever, false, true, nullptr,
        [](TTavren& m) { m.ProjectSettings->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) {
          // Must come first, as the unit system tested next is read by this call. Section 36
          // overwrites the project units when it is cleared, so that clearing has to be over
          // before this load runs. The two classes number the systems differently: 1 in the
          // settings corresponds to 2 in the units.
          m.ProjectSettings->LoadBinary(b);
          // A project stored as imperial switches its units as a whole.
          if (m.ProjectSettings->UnitSystem == 1) m.ProjectUnits->SetUnitSystem(2);
        },
        [](TTavren& m, TMavaFileBuffer& b) { m.ProjectSettings->SaveBinary(b); }},
      S{3, "hull surface", Always, Forever, false, true, nullptr, [](TTavren& m) { m.Surface->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.Surface->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.Surface->SaveBinary(b); }},
      S{4, "active control point", Fv300, Forever, false, true, nullptr,
        [](TTavren& m) { TTavrenFileAccess::ActiveControlPoint(m) = nullptr; }, LoadActivePoint, SaveActivePoint},
      S{5, "file information", Fv428, Forever, false, true, nullptr,
        [](TTavren& m) { m.FileInformation.Reset(); }, LoadFileInformation, SaveFileInformation},
      S{6, "loading-computer flag", Fv323, Forever, false, true, nullptr,
        [](TTavren& m) { m.LoadingComputerFlag = false; },
        [](TTavren& m, TMavaFileBuffer& b) { b.LoadBoolean(m.LoadingComputerFlag); },
        [](TTavren& m, TMavaFileBuffer& b) { b.AddBoolean(m.LoadingComputerFlag); }},
      S{7, "loading-computer data", Fv323, Forever, false, true, WithLoadingComputer,
        [](TTavren& m) { m.LoadicatorData->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.LoadicatorData->LoadBinary(b); },
        SaveLoadicatorData},
      S{8, "loading-computer text", Fv350, Forever, false, true, WithLoadingComputer,
        [](TTavren& m) { m.LoadingComputerText.clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { b.LoadString(m.LoadingComputerText); },
        [](TTavren& m, TMavaFileBuffer& b) { b.AddString(m.LoadingComputerText); }},
      S{9, "stations", Always, Forever, true, true, nullptr, [](TTavren& m) { m.Stations.clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { LoadIntersections(m, m.Stations, b); },
        [](TTavren& m, TMavaFileBuffer& b) { SaveIntersections(m.Stations, b); }},
      S{10, "buttocks", Always, Forever, true, true, nullptr, [](TTavren& m) { m.Buttocks.clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { LoadIntersections(m, m.Buttocks, b); },
        [](TTavren& m, TMavaFileBuffer& b) { SaveIntersections(m.Buttocks, b); }},
      S{11, "waterlines", Always, Forever, true, true, nullptr, [](TTavren& m) { m.Waterlines.clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { LoadIntersections(m, m.Waterlines, b); },
        [](TTavren& m, TMavaFileBuffer& b) { SaveIntersections(m.Waterlines, b); }},
      S{12, "diagonals", Fv180, Forever, true, true, nullptr, [](TTavren& m) { m.Diagonals.clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { LoadIntersections(m, m.Diagonals, b); },
        [](TTavren& m, TMavaFileBuffer& b) { SaveIntersections(m.Diagonals, b); }},
      S{13, "markers", Fv191, Forever, true, true, nullptr,
        [](TTavren& m) {
          // The selection refers to markers in the list, so it is emptied before they are
          // destroyed; otherwise it would hold pointers to objects that are gone.
          m.SelectedMarkers.Clear();
          DestroyObjects(m.Markers);
        },
        [](TTavren& m, TMavaFileBuffer& b) { LoadObjects<TMavaMarker>(m, m.Markers, b, MinMarkerSize); },
        [](TTavren& m, TMavaFileBuffer& b) { SaveObjects(m.Markers, b); }},
      S{14, "obsolete block", Fv210, Fv312, false, true, nullptr, Nothing, LoadObsoleteBlock, SaveObsoleteBlock},
      S{15, "background images", Fv250, Forever, false, true, nullptr,
        [](TTavren& m) { m.BackgroundImages.clear(); }, LoadBackgroundImages, SaveBackgroundImages},
      S{16, "flowlines", Fv250, Forever, true, true, nullptr,
        [](TTavren& m) {
          // Same order as for the markers: first the selection, then the flowlines it points to.
          m.SelectedFlowlines.Clear();
          DestroyObjects(m.Flowlines);
        },
        [](TTavren& m, TMavaFileBuffer& b) { LoadObjects<TMavaFlowline>(m, m.Flowlines, b, MinFlowlineSize); },
        [](TTavren& m, TMavaFileBuffer& b) { SaveObjects(m.Flowlines, b); }},
      S{17, "critical points (early place)", Fv299, Fv320, true, true, nullptr,
        [](TTavren& m) { m.CriticalPoints->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.CriticalPoints->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.CriticalPoints->SaveBinary(b); }},
      S{18, "weight groups", Fv314, Forever, false, true, nullptr, [](TTavren& m) { DestroyObjects(m.WeightGroups); },
        LoadWeightGroups, [](TTavren& m, TMavaFileBuffer& b) { SaveObjects(m.WeightGroups, b); }},
      S{19, "CFD meshes", Fv364, Forever, false, true, nullptr, [](TTavren& m) { DestroyObjects(m.CFDMeshes); },
        [](TTavren& m, TMavaFileBuffer& b) {
          // The record size comes from the mesh class, so a change to its record has to keep
          // MinRecordSize at or below the shortest one that can be stored. Too large a value could
          // refuse valid files.
          LoadObjects<TMavaCFDMesh>(m, m.CFDMeshes, b, TMavaCFDMesh::MinRecordSize);
        },
        [](TTavren& m, TMavaFileBuffer& b) { SaveObjects(m.CFDMeshes, b); }},
      S{20, "skeleton", Fv347, Forever, false, true, nullptr, [](TTavren& m) { m.Skeleton->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.Skeleton->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.Skeleton->SaveBinary(b); }},
      S{21, "tanks", Fv299, Forever, true, true, nullptr, [](TTavren& m) { m.TankList->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.TankList->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.TankList->SaveBinary(b); }},
      S{22, "critical points", Fv321, Forever, true, true, nullptr, [](TTavren& m) { m.CriticalPoints->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.CriticalPoints->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.CriticalPoints->SaveBinary(b); }},
      S{23, "wind silhouettes", Fv310, Forever, true, true, nullptr,
        [](TTavren& m) { DestroyObjects(m.WindSilhouettes); },
        [](TTavren& m, TMavaFileBuffer& b) {
          LoadObjects<TMavaWindSilhouette>(m, m.WindSilhouettes, b, TMavaWindSilhouette::MinRecordSize);
        },
        [](TTavren& m, TMavaFileBuffer& b) { SaveObjects(m.WindSilhouettes, b); }},
      S{24, "loading conditions", Fv299, Forever, false, true, nullptr, [](TTavren& m) { m.Loadcases->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.Loadcases->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.Loadcases->SaveBinary(b); }},
      S{25, "resistance", Fv312, Forever, true, true, nullptr, [](TTavren& m) { m.ResistanceComponent->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.ResistanceComponent->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.ResistanceComponent->SaveBinary(b); }},
      S{26, "probabilistic damage stability", Fv321, Forever, true, false, nullptr,
        [](TTavren& m) { m.ProbDamageStability->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.ProbDamageStability->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.ProbDamageStability->SaveBinary(b); }},
      S{27, "deterministic damage stability", Fv362, Forever, true, false, nullptr,
        [](TTavren& m) { m.DamageStability->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.DamageStability->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.DamageStability->SaveBinary(b); }},
      S{28, "probabilistic oil outflow", Fv409, Forever, true, true, nullptr,
        [](TTavren& m) { m.ProbOilOutflow->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.ProbOilOutflow->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.ProbOilOutflow->SaveBinary(b); }},
      S{29, "ballast water exchange", Fv508, Forever, true, true, nullptr,
        [](TTavren& m) { m.BallastWaterExchange->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.BallastWaterExchange->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.BallastWaterExchange->SaveBinary(b); }},
      S{30, "stability booklet", Fv603, Forever, false, true, nullptr, [](TTavren& m) { m.StabilityBook->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.StabilityBook->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.StabilityBook->SaveBinary(b); }},
      S{31, "tonnage", Fv618, Forever, true, true, nullptr, [](TTavren& m) { m.TonnageCalculation->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.TonnageCalculation->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.TonnageCalculation->SaveBinary(b); }},
      S{32, "inclining test", Fv721, Forever, true, true, nullptr, [](TTavren& m) { m.IncliningTest->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.IncliningTest->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.IncliningTest->SaveBinary(b); }},
      S{33, "critical-points drawing", Fv805, Forever, true, true, nullptr,
        [](TTavren& m) { m.CriticalPoints->Drawing.Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.CriticalPoints->Drawing.LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.CriticalPoints->Drawing.SaveBinary(b); }},
      S{34, "launching", Fv816, Forever, false, true, nullptr,
        [](TTavren& m) { m.Launching->SetDefaults(m.ProjectSettings->WaterDensity()); },
        [](TTavren& m, TMavaFileBuffer& b) { m.Launching->LoadFromStream(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.Launching->SaveToStream(b); }},
      S{35, "draft survey", Fv1122, Forever, false, true, nullptr, [](TTavren& m) { m.DraftSurvey->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.DraftSurvey->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.DraftSurvey->SaveBinary(b); }},
      S{36, "units of measure", Fv1300, Forever, false, true, nullptr,
        [](TTavren& m) {
          // Resets to the user's default units and not to an empty state. Files from before Fv1300
          // store no units and so keep these defaults, unless section 2 switches them to imperial.
          m.ProjectUnits->Clear();
          m.ProjectUnits->AssignFrom(*m.Preferences->DefaultUnits);
        },
        [](TTavren& m, TMavaFileBuffer& b) { m.ProjectUnits->LoadBinary(b, b.Version); },
        [](TTavren& m, TMavaFileBuffer& b) { m.ProjectUnits->SaveBinary(b, b.Version); }},
      S{37, "draught-mark drawing", Fv1301, Forever, true, true, nullptr,
        [](TTavren& m) { m.DraftMarkArrangement->Clear(); },
        [](TTavren& m, TMavaFileBuffer& b) { m.DraftMarkArrangement->LoadBinary(b); },
        [](TTavren& m, TMavaFileBuffer& b) { m.DraftMarkArrangement->SaveBinary(b); }},
  };
}

}  // namespace

const std::vector<TTavrenFileSection>& TavrenFileSections() {
  // Built at the first call and kept until the program ends, so callers may hold references to the
  // entries. C++ guarantees that this initialisation happens once, even with several threads.
  static const std::vector<TTavrenFileSection> Sections = MakeSections();
  return Sections;
}
