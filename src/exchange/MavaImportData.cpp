/*
 * Copies chosen parts of one model into another. A source file is loaded into a model of its own,
 * a tree is built of what it holds, the user ticks nodes, and Import walks the roots and hands
 * each to the method for its category. Tree nodes carry untyped pointers to the source's objects,
 * so they mean something only while that model holds them, and each importing method must cast
 * back to the type the tree was filled with. Objects of the two models are matched by name,
 * because links into the source must not stay in the target. LoadSource comes first, then Toggle,
 * then Import; results gather in Messages and Errors.
 */
#include "exchange/MavaImportData.h"

#include <algorithm>
#include <cctype>

#include "drawings/MavaStabilityBook.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaEdit.h"
#include "model/MavaEnumerationTexts.h"
#include "model/MavaFileClaims.h"
#include "model/MavaMarker.h"
#include "model/MavaReferenceImage.h"
#include "model/MavaSkeleton.h"
#include "model/MavaWeightGroup.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTankParts.h"
#include "tanks/MavaTanklist.h"

namespace {

// Cuts every byte below 33 from both ends, so tabs and other control characters go as well as
// blanks. The unsigned cast keeps bytes above 127, as in UTF-8 letters, from counting as negative
// and being cut. A name of blanks alone gives an empty text, and blanks inside a name stay.
std::string TrimmedName(const std::string& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) < 33) --e;
  return S.substr(b, e - b);
}

std::string UpperName(std::string S) {
  // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first. The change is made byte by byte, so a letter of several bytes is not folded as one.
  for (char& c : S) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return S;
}

std::string Count(std::size_t N) { return std::to_string(N); }

// Searches depth first and stops at the first ticked node. Found is never set back to false here,
// so the caller must start with false. A partly ticked node does not count itself, but its
// children are still searched.
void VisitNodes(const TImportNode& Node, bool& Found) {
  if (Node.State == csTicked) Found = true;
  for (const auto& C : Node.Children)
    if (!Found) VisitNodes(*C, Found);
}

void SetStateDown(TImportNode& Node, std::uint8_t State) {
  Node.State = State;
  for (auto& C : Node.Children) SetStateDown(*C, State);
}

// Silhouettes are compared without regard to case or surrounding blanks; of several that match,
// the first in list order is taken.
TMavaWindSilhouette* FindSilhouette(TTavren& Model, const std::string& Name) {
  for (TTavrenBase* B : Model.WindSilhouettes) {
    auto* S = static_cast<TMavaWindSilhouette*>(B);
    if (SameTrimmedName(S->Name, Name, true)) return S;
  }
  return nullptr;
}

// The list's own lookup has the first say. The looser comparison, without case and surrounding
// blanks, runs only when that finds nothing, so it cannot override a tank FindTank has found.
TMavaTank* FindTankTrimmed(TTavren& Model, const std::string& Name) {
  TMavaTankList* L = TankListOf(&Model);
  if (!L) return nullptr;
  if (TMavaTank* T = L->FindTank(Name)) return T;
  for (std::int32_t i = 0; i < L->TankCount(); ++i)
    if (TMavaTank* T = L->Tank(i); T && SameTrimmedName(T->GetNameText(), Name, true)) return T;
  return nullptr;
}

// A copy made in the target from a tank of the source: its compartments were
// built under the source model and must now belong to the target, leave the
// source's skeleton planes and find the target's by name.
void RehomeCompartments(TTavren& Source, TTavren& Target, TMavaTank& Tank) {
  for (TMavaTankCompartment* C : Tank.Compartments()) {
    if (Source.Skeleton) Source.Skeleton->RemoveCompartment(C);
    C->SetOwner(&Target);
    if (auto* Box = dynamic_cast<TMavaTankBoxCompartment*>(C)) {
      // External tanks belong to the source's tank list.
      Box->ExternalTank = nullptr;
      Box->EvaluateBoundaries();
    }
    // Comes last for each compartment, once its owner is the target and, for a box, its boundaries
    // have been evaluated there.
    C->Rebuild();
  }
}

TMavaMoveableObjectList* FindMoveableObject(const TMavaLoadCaseList& L, const std::string& Name) {
  for (int i = 0; i < L.MoveableObjectCount(); ++i)
    if (TMavaMoveableObjectList* O = L.MoveableObject(i); O && SameTrimmedName(O->Name, Name, true)) return O;
  return nullptr;
}

// Compares names exactly, unlike the other name lookups here: "Crane 1" and "crane 1" are two
// cranes. It serves the cranes and the A-frames, which are lists of the same class.
TMavaLoadCraneBase* FindCrane(const TMavaLoadCraneList& L, const std::string& Name) {
  for (int i = 0; i < L.Count(); ++i)
    if (TMavaLoadCraneBase* C = L.Items(i); C && C->Name == Name) return C;
  return nullptr;
}

// Gathers the items in a vector of its own, so the caller can delete them without disturbing an
// index that runs over the list. A null G would gather the items that have no group.
std::vector<TMavaWeightItem*> WeightItemsOfGroup(const TMavaLoadCaseList& L, const TMavaWeightGroup* G) {
  std::vector<TMavaWeightItem*> R;
  for (std::int32_t i = 0; i < L.WeightItemCount(); ++i)
    if (TMavaWeightItem* W = L.WeightItem(i); W && W->WeightGroup() == G) R.push_back(W);
  return R;
}

TMavaWeightGroup* FindGroupByName(TTavren& Model, const std::string& Name) {
  for (TTavrenBase* B : Model.WeightGroups) {
    auto* G = static_cast<TMavaWeightGroup*>(B);
    if (SameTrimmedName(G->Description(), Name, true)) return G;
  }
  return nullptr;
}

}  // namespace

// None and any value outside the enumeration give an empty text. The switch has no default, so a
// compiler can warn when a new category is not named here.
std::string ImportCategoryName(TImportCategory Category) {
  switch (Category) {
    case TImportCategory::None: return {};
    case TImportCategory::Markers: return Translate("Markers");
    case TImportCategory::ReferenceImages: return Translate("Reference images");
    case TImportCategory::Tanks: return Translate("Tanks");
    case TImportCategory::SoundingDevice: return Translate("Sounding device");
    case TImportCategory::GrainTables: return "Grain tables";
    case TImportCategory::WindSilhouette: return Translate("Wind silhouette");
    case TImportCategory::Crane: return Translate("Crane");
    case TImportCategory::ContainerArrangement: return "Container arrangement";
    case TImportCategory::Lightship: return Translate("Lightship");
    case TImportCategory::LoadingConditions: return Translate("Loading conditions");
    case TImportCategory::Documents: return Translate("Documents");
    case TImportCategory::LoadingComputer: return "Loading computer";
    case TImportCategory::HydrostaticTables: return "Hydrostatic tables";
    case TImportCategory::CustomerLogo: return "Customer logo";
    case TImportCategory::KestrumDXFBackground: return "Kestrum DXF background";
  }
  return {};
}

// Both names are trimmed whatever IgnoreCase says, so " Hold 1" equals "Hold 1" either way, while
// "HOLD 1" equals it only with IgnoreCase. Two blank names count as the same.
bool SameTrimmedName(const std::string& A, const std::string& B, bool IgnoreCase) {
  const std::string a = TrimmedName(A), b = TrimmedName(B);
  return IgnoreCase ? UpperName(a) == UpperName(b) : a == b;
}

// With Create false this is a pure lookup that leaves the model alone, which the callers use to
// learn whether a group would be new. A group that is found is returned as it stands; the settings
// of Group are copied only into a new one.
TMavaWeightGroup* FindOrAddWeightGroup(TTavren& Model, const TMavaWeightGroup& Group, bool Create) {
  if (TMavaWeightGroup* G = FindGroupByName(Model, Group.Description())) return G;
  if (!Create) return nullptr;
  // Released at once, since the temporary unique_ptr would otherwise destroy the group at the end
  // of this statement.
  TMavaWeightGroup* G = TTavrenBase::Create<TMavaWeightGroup>(&Model).release();
  Model.WeightGroups.Add(G);
  G->Assign(Group);
  return G;
}

TImportNode* TImportNode::Add(const std::string& ACaption, void* AData) {
  auto N = std::make_unique<TImportNode>();
  N->Caption = ACaption;
  N->Data = AData;
  N->Parent = this;
  Children.push_back(std::move(N));
  // The returned pointer stays good when more children are added: a growing vector moves the
  // unique_ptrs, not the nodes they hold.
  return Children.back().get();
}

TMavaImportData::TMavaImportData(TTavren& ATarget) : Target(ATarget), FSource(TTavren::Create()) {}

TMavaImportData::~TMavaImportData() = default;

bool TMavaImportData::LoadSource(const std::string& FileName) {
  Messages.clear();
  Errors.clear();
  // The tree goes before the load, because its nodes point at objects of the source model that is
  // about to be replaced.
  FRoots.clear();
  const bool Ok = FSource->Edit->LoadDetached(FileName);
  // A file not read leaves a cleared model, whose default lightship filter
  // is nothing of the user's: the tree stays empty then.
  if (Ok) FillTree();
  // Also shown when the file could not be read, as the tree is empty then too. The return value
  // tells the cases apart: true for a model that was read but holds nothing to import.
  if (FRoots.empty()) MessageDlg(Translate("This model contains no data that can be imported."), mtInformation, mbOK);
  return Ok;
}

// Gives nullptr for a category without anything to import, since FillTree keeps no root for it.
TImportNode* TMavaImportData::CategoryNode(TImportCategory Category) const {
  for (const auto& R : FRoots)
    if (R->Category == Category) return R.get();
  return nullptr;
}

// Builds one root for each category in the order of the enumeration's values and keeps it only
// when it has children. The data pointers stored here fix the types the importing methods cast
// back to, so both sides must change together.
void TMavaImportData::FillTree() {
  FRoots.clear();
  TTavren& S = *FSource;
  TMavaTankList* Tanks = TankListOf(&S);
  TMavaLoadCaseList* Cases = LoadCaseListOf(&S);
  for (int c = 1; c < ImportCategoryCount; ++c) {
    const auto Cat = static_cast<TImportCategory>(c);
    auto Node = std::make_unique<TImportNode>();
    Node->Category = Cat;
    Node->Caption = ImportCategoryName(Cat);
    bool Keep = false;
    switch (Cat) {
      // Markers get no child nodes and are imported all or none, so Keep does here what having
      // children does for the other categories.
      case TImportCategory::Markers: Keep = S.NumberOfMarkers() > 0; break;
      case TImportCategory::ReferenceImages:
        for (std::int32_t i = 0; i < S.NumberOfBackgroundImages(); ++i)
          Node->Add(S.BackgroundImage(i)->Name, S.BackgroundImage(i));
        break;
      case TImportCategory::Tanks:
        if (Tanks)
          for (TTavrenBase* B : S.WeightGroups) {
            auto* G = static_cast<TMavaWeightGroup*>(B);
            TImportNode* GroupNode = nullptr;
            for (std::int32_t i = 0; i < Tanks->TankCount(); ++i)
              if (TMavaTank* T = Tanks->Tank(i); T && T->GetWeightGroup() == G) {
                // The group's node is made on its first tank, so a group without tanks does not
                // appear. This gives the tree two levels, and ImportTanks reads the tanks from the
                // second.
                if (!GroupNode) GroupNode = Node->Add(G->Description(), G);
                GroupNode->Add(T->GetNameText(), T);
              }
          }
        break;
      case TImportCategory::GrainTables:
        if (Tanks)
          for (std::int32_t i = 0; i < Tanks->TankCount(); ++i)
            if (TMavaTank* T = Tanks->Tank(i); T && T->GrainMomentTable) Node->Add(T->GetNameText(), T);
        break;
      case TImportCategory::WindSilhouette:
        // B is stored as a TTavrenBase pointer, and ImportWindSilhouettes has to cast the void
        // pointer back to that same type.
        for (TTavrenBase* B : S.WindSilhouettes) Node->Add(static_cast<TMavaWindSilhouette*>(B)->Name, B);
        break;
      case TImportCategory::Crane:
        if (Cases) {
          for (int i = 0; i < Cases->Cranes.Count(); ++i) Node->Add(Cases->Cranes.Items(i)->Name, Cases->Cranes.Items(i));
          for (int i = 0; i < Cases->AFrames.Count(); ++i)
            Node->Add(Cases->AFrames.Items(i)->Name, Cases->AFrames.Items(i));
        }
        break;
      case TImportCategory::Lightship:
        if (Cases)
          for (std::int32_t i = 0; i < Cases->LightshipFilterCount(); ++i)
            Node->Add(Cases->LightshipFilter(i)->Name, Cases->LightshipFilter(i));
        break;
      case TImportCategory::LoadingConditions:
        if (Cases)
          for (std::int32_t i = 0; i < Cases->Count(); ++i) Node->Add(Cases->LoadCase(i)->Name(), Cases->LoadCase(i));
        break;
      case TImportCategory::Documents:
        if (TMavaStabilityBook* Book = StabilityBookOf(&S))
          for (const auto& C : Book->Root->Children)
            if (auto* D = dynamic_cast<TMavaStabilityBookDocument*>(C.get())) {
              // Only documents directly under the book's root are listed, with their direct
              // chapters; anything below a chapter gets no node of its own.
              TImportNode* DocumentNode = Node->Add(D->GetCaption(), D);
              for (const auto& Chapter : D->Children) DocumentNode->Add(Chapter->GetCaption(), Chapter.get());
            }
        break;
      // The other categories are not filled.
      default: break;
    }
    // Moving the unique_ptr leaves the node at its address, so the Parent pointers its children
    // hold remain right.
    if (Keep || !Node->Children.empty()) FRoots.push_back(std::move(Node));
  }
}

// Anything but a ticked node becomes ticked, so a partly ticked one is completed first and cleared
// by the next call. The new state goes to the whole subtree, then each ancestor is worked out
// again from its direct children, nearest first, because the next one up depends on it.
void TMavaImportData::Toggle(TImportNode& Node) {
  SetStateDown(Node, Node.State == csTicked ? csUnticked : csTicked);
  for (TImportNode* P = Node.Parent; P; P = P->Parent) {
    if (P->Children.empty()) {
      P->State = csUnticked;
      continue;
    }
    // Starts from the first child's state and turns to partly at the first difference, after which
    // it cannot turn back: ticked, unticked, ticked gives ticked, partly, partly. A partly ticked
    // child therefore makes every ancestor partly ticked.
    std::uint8_t Common = P->Children.front()->State;
    for (const auto& C : P->Children)
      if (C->State != Common) Common = csPartly;
    P->State = Common;
  }
}

bool TMavaImportData::AnyTicked() const {
  bool Found = false;
  for (const auto& R : FRoots)
    if (!Found) VisitNodes(*R, Found);
  return Found;
}

// Keeps each text once, so ten entries that miss the same tank give one line.
void TMavaImportData::AddError(const std::string& Text) {
  if (std::find(Errors.begin(), Errors.end(), Text) == Errors.end()) Errors.push_back(Text);
}

// Looks at direct children only, and not at the state of Node itself, so a partly ticked parent
// still yields its ticked children. For tanks and documents, which lie a level deeper, the callers
// go through the groups or documents one by one.
std::vector<void*> TMavaImportData::TickedData(const TImportNode& Node) const {
  std::vector<void*> R;
  for (const auto& C : Node.Children)
    if (C->State == csTicked && C->Data) R.push_back(C->Data);
  return R;
}

void TMavaImportData::Import() {
  Messages.clear();
  Errors.clear();
  TBusyCursor Busy;
  // The roots come in the order FillTree made them. Later categories look things up by name in the
  // target as it is by then, so they also find what an earlier category of the same run has added.
  for (const auto& R : FRoots) {
    switch (R->Category) {
      case TImportCategory::Markers:
        // Only markers need their root's own state checked. The other methods read the ticks of
        // the nodes below it and do nothing when there are none.
        if (R->State == csTicked) ImportMarkers();
        break;
      case TImportCategory::ReferenceImages: ImportReferenceImages(*R); break;
      case TImportCategory::Tanks: ImportTanks(*R); break;
      case TImportCategory::GrainTables: ImportGrainTables(*R); break;
      case TImportCategory::WindSilhouette: ImportWindSilhouettes(*R); break;
      case TImportCategory::Lightship: ImportLightshipFilters(*R); break;
      case TImportCategory::LoadingConditions: ImportLoadingConditions(*R); break;
      case TImportCategory::Documents: ImportDocuments(*R); break;
      default: break;  // cranes are listed only; the rest is not filled
    }
  }
}

// Takes every marker of the source without comparing it with those in the target, so a second
// import adds them all again.
void TMavaImportData::ImportMarkers() {
  std::size_t N = 0;
  for (TTavrenBase* B : FSource->Markers) {
    auto M = TTavrenBase::Create<TMavaMarker>(&Target);
    M->Assign(*B);
    Target.Markers.Add(M.release());
    ++N;
  }
  AddMessage(FillIn(Translate("Imported %s markers"), {Count(N)}));
}

void TMavaImportData::ImportReferenceImages(const TImportNode& Node) {
  const auto Ticked = TickedData(Node);
  for (void* D : Ticked) {
    auto I = std::make_unique<TMavaReferenceImage>(&Target);
    I->CopyFrom(*static_cast<TMavaReferenceImage*>(D));
    Target.Edit->AddBackgroundImage(std::move(I));
  }
  if (!Ticked.empty()) AddMessage(FillIn(Translate("Imported %s reference images"), {Count(Ticked.size())}));
}

void TMavaImportData::ImportTanks(const TImportNode& Node) {
  std::vector<TMavaTank*> Chosen;
  for (const auto& G : Node.Children)
    for (void* D : TickedData(*G)) Chosen.push_back(static_cast<TMavaTank*>(D));
  if (Chosen.empty()) return;
  TTavren& S = *FSource;
  // 1, 2: the planes the tanks are bounded by, each once, unless the target
  // has one of the same kind and name.
  std::vector<TMavaSkeletonPlane*> Planes;
  for (TMavaTank* T : Chosen)
    for (TMavaSkeletonPlane* P : S.Skeleton->PlanesUsing(T))
      if (std::find(Planes.begin(), Planes.end(), P) == Planes.end()) Planes.push_back(P);
  std::size_t NewPlanes = 0, NewGroups = 0, NewTanks = 0;
  for (TMavaSkeletonPlane* P : Planes) {
    // The bit limits the search to planes of the same kind, so a plane of that name but another
    // kind does not prevent the copy. A plane that is found stays where it is, and the imported
    // tanks then follow the target's plane rather than the source's.
    if (Target.Skeleton->FindPlaneByName(P->Name, MavaSkeletonKinds::Bit(P->PlaneType))) continue;
    TMavaSkeletonPlane* Copy = Target.Skeleton->NewPlane(P->Plane);
    Copy->Assign(*P);
    ++NewPlanes;
  }
  // 3: the tanks, always added; their groups found by name or copied.
  TMavaTankList* Into = TankListOf(&Target);
  for (TMavaTank* T : Chosen) {
    TMavaWeightGroup* Group = nullptr;
    if (TMavaWeightGroup* SG = T->GetWeightGroup()) {
      // Looked up first without creating, only so that new groups can be counted. For two tanks of
      // one missing group, the first creates it and counts 1, and the second finds it.
      Group = FindOrAddWeightGroup(Target, *SG, false);
      if (!Group) {
        Group = FindOrAddWeightGroup(Target, *SG, true);
        ++NewGroups;
      }
    }
    // Independent of the source's layers, which the target does not have.
    for (TMavaTankCompartment* C : T->Compartments()) C->SetUseAllLayers(true);
    auto Copy = TTavrenBase::Create<TMavaTank>(&Target);
    Copy->Assign(*T);
    // Set after Assign, so that whatever group the copying left is replaced by the target's, or by
    // none when the source tank has none.
    Copy->SetWeightGroup(Group);
    TMavaTank* Added = Into->AddTank(std::move(Copy));
    // Copy is empty once it has been moved into the list, so the work goes on through the pointer
    // AddTank returned.
    RehomeCompartments(S, Target, *Added);
    ++NewTanks;
  }
  if (NewPlanes > 0) AddMessage(FillIn(Translate("Imported %s skeleton planes"), {Count(NewPlanes)}));
  if (NewGroups > 0) AddMessage(FillIn(Translate("Imported %s weight groups"), {Count(NewGroups)}));
  if (NewTanks > 0) AddMessage(FillIn(Translate("Imported %s tanks"), {Count(NewTanks)}));
}

void TMavaImportData::ImportGrainTables(const TImportNode& Node) {
  const auto Ticked = TickedData(Node);
  if (Ticked.empty()) return;
  std::size_t N = 0, Failed = 0;
  for (void* D : Ticked) {
    auto* T = static_cast<TMavaTank*>(D);
    TMavaTank* Into = TankListOf(&Target) ? TankListOf(&Target)->FindTank(T->GetNameText()) : nullptr;
    if (!Into) {
      AddError(FillIn(Translate("Could not find a tank named \"%s\""), {T->GetNameText()}));
      // Counts every tank that was not found, while AddError merges equal texts, so the number
      // reported can be higher than the number of error lines.
      ++Failed;
      continue;
    }
    Into->SetGrainMomentTable(T->GrainMomentTable.get());
    ++N;
  }
  if (Failed > 0) AddMessage(FillIn(Translate("Encountered %s errors"), {Count(Failed)}));
  AddMessage(FillIn(Translate("Imported %s grain tables"), {Count(N)}));
}

void TMavaImportData::ImportWindSilhouettes(const TImportNode& Node) {
  const auto Ticked = TickedData(Node);
  for (void* D : Ticked) {
    auto W = TTavrenBase::Create<TMavaWindSilhouette>(&Target);
    W->Assign(*static_cast<TTavrenBase*>(D));
    Target.WindSilhouettes.Add(W.release());
  }
  if (!Ticked.empty()) AddMessage(FillIn(Translate("Imported %s wind silhouettes"), {Count(Ticked.size())}));
}

// Brings each ticked filter over together with weight items. The items are those of every source
// group marked PartOfLightShip, whichever groups the filter itself names, and they replace the
// items of the target's groups of the same names.
void TMavaImportData::ImportLightshipFilters(const TImportNode& Node) {
  const auto Ticked = TickedData(Node);
  if (Ticked.empty()) return;
  TMavaLoadCaseList& L = *LoadCaseListOf(&Target);
  TMavaLoadCaseList& SL = *LoadCaseListOf(FSource.get());
  std::vector<TMavaWeightGroup*> SourceGroups;
  for (TTavrenBase* B : FSource->WeightGroups)
    if (auto* G = static_cast<TMavaWeightGroup*>(B); G->PartOfLightShip) SourceGroups.push_back(G);
  std::size_t Filters = 0, Weights = 0;
  for (void* D : Ticked) {
    auto* F = static_cast<TMavaLightshipFilter*>(D);
    // What the filter's weights replace: the items of the target's groups
    // of the same names. The user confirms before anything is lost.
    std::vector<std::string> Names;
    std::size_t Replaced = 0;
    // Only looks groups up and creates none, because the user may still decline and the target
    // must then be as it was.
    for (TMavaWeightGroup* SG : SourceGroups)
      if (TMavaWeightGroup* TG = FindOrAddWeightGroup(Target, *SG, false)) {
        const std::size_t n = WeightItemsOfGroup(L, TG).size();
        if (n > 0) {
          Names.push_back("\"" + TG->Description() + "\"");
          Replaced += n;
        }
      }
    if (Replaced > 0) {
      std::string List;
      for (std::size_t i = 0; i < Names.size(); ++i) List += (i ? ", " : "") + Names[i];
      const std::string Text =
          FillIn(Translate("Importing the lightship filter \"%s\" replaces the %s weight items of the weight groups %s."),
                 {F->Name, Count(Replaced), List}) +
          "\n" + Translate("Loading-condition entries that use them become point loads.") + "\n" +
          Translate("Do you want to import this lightship filter?");
      // Skips this filter alone; filters already imported stay, and the next one asks its own
      // question.
      if (MessageDlg(Text, mtConfirmation, mbYesNo) != mrYes) continue;
    }
    TMavaLightshipFilter* Into = nullptr;
    for (std::int32_t i = 0; i < L.LightshipFilterCount() && !Into; ++i)
      if (SameTrimmedName(L.LightshipFilter(i)->Name, F->Name, true)) Into = L.LightshipFilter(i);
    // A filter of the same name is reused, and SetName below then gives it the source's exact
    // spelling.
    if (!Into) Into = L.AddLightshipFilter();
    Into->SetName(F->Name);
    Into->SetUseAllLightshipGroups(F->UseAllLightshipGroups);
    if (!F->UseAllLightshipGroups) {
      // A copy is walked, since RemoveGroup takes entries out of the very list the loop would
      // otherwise be running over.
      const std::vector<TMavaWeightGroup*> Old = Into->Groups;
      for (TMavaWeightGroup* G : Old) Into->RemoveGroup(G);
      for (TMavaWeightGroup* G : F->Groups) Into->AddGroup(FindOrAddWeightGroup(Target, *G, true));
    }
    for (TMavaWeightGroup* SG : SourceGroups) {
      TMavaWeightGroup* TG = FindOrAddWeightGroup(Target, *SG, true);
      // The old items must be gathered before any copy is added, or the copies would be deleted
      // with them. With 3 items in the target's group and 5 in the source's, 3 are deleted and 5
      // added, and the group ends with 5.
      const auto Old = WeightItemsOfGroup(L, TG);
      if (!Old.empty())
        AddMessage(FillIn(Translate("Replaced %s weight items of weight group \"%s\""),
                          {Count(Old.size()), TG->Description()}));
      for (auto it = Old.rbegin(); it != Old.rend(); ++it) (*it)->Delete();
      for (TMavaWeightItem* W : WeightItemsOfGroup(SL, SG)) {
        TMavaWeightItem* Copy = L.AddWeightItem();
        Copy->Assign(*W);
        // Follows Assign for the same reason as with tanks: the copy must end in the target's
        // group, not the source's.
        Copy->SetWeightGroup(TG);
        ++Weights;
      }
    }
    ++Filters;
  }
  AddMessage(FillIn(Translate("Imported %s loading filters containing %s weights"), {Count(Filters), Count(Weights)}));
}

// Works in two passes: all questions are asked while the conditions are chosen, and only then is
// the target changed. Each chosen condition is rebuilt entry by entry, with every link looked up
// again in the target; an entry whose counterpart is missing is reported and left out or, for a
// crane, kept without a link.
void TMavaImportData::ImportLoadingConditions(const TImportNode& Node) {
  const auto Ticked = TickedData(Node);
  if (Ticked.empty()) return;
  TMavaLoadCaseList& L = *LoadCaseListOf(&Target);
  // Screening: the template and the locked question once each.
  int TemplateAnswer = -1, LockedAnswer = -1;
  std::vector<TMavaLoadCase*> Chosen;
  for (void* D : Ticked) {
    auto* C = static_cast<TMavaLoadCase*>(D);
    if (C->DerivedConditionCount() > 0) {
      if (TemplateAnswer < 0)
        TemplateAnswer = MessageDlg(FillIn(Translate("Loading condition \"%s\" is a template. Do you want to "
                                                     "import/replace template conditions?"),
                                           {C->Name()}),
                                    mtConfirmation, mbYesNo) == mrYes;
      if (!TemplateAnswer) continue;
    }
    if (C->Locked) {
      if (LockedAnswer < 0)
        LockedAnswer = MessageDlg(FillIn(Translate("Loading condition \"%s\" is locked. Do you want to import/replace "
                                                   "locked conditions?"),
                                         {C->Name()}),
                                  mtConfirmation, mbYesNo) == mrYes;
      if (!LockedAnswer) continue;
    }
    Chosen.push_back(C);
  }
  std::size_t NewItems = 0;
  for (TMavaLoadCase* S : Chosen) {
    // 1: the condition of the same name, emptied but for its lightship
    // entries, or a new one.
    TMavaLoadCase* Into = nullptr;
    for (std::int32_t i = 0; i < L.Count() && !Into; ++i)
      if (SameTrimmedName(L.LoadCase(i)->Name(), S->Name(), true)) Into = L.LoadCase(i);
    const bool Reused = Into != nullptr;
    if (Into) {
      // Runs backwards because each removal moves the later entries down: going upwards, removing
      // entry 1 would put entry 2 in its place and the loop would step over it.
      for (std::int32_t i = Into->ItemCount() - 1; i >= 0; --i)
        if (TMavaLoadCaseItem* I = Into->Item(i); I->Kind() != ikLightship) Into->RemoveItem(I, true);
    } else {
      Into = L.AddLoadCase();
    }
    Into->SetName(S->Name());
    // 2: the moveable objects' entries of their positions.
    for (int i = 0; i < L.MoveableObjectCount(); ++i) L.MoveableObject(i)->ApplyToLoadCase(Into, !Reused);
    // 3: the wind silhouette, by name.
    if (auto* W = static_cast<TMavaWindSilhouette*>(S->WindSilhouette())) {
      TMavaWindSilhouette* TW = FindSilhouette(Target, W->Name);
      if (!TW) {
        AddError(FillIn(Translate("Could not find a wind silhouette named \"%s\""), {W->Name}));
        // A single silhouette in the target stands in for the missing one, though the error is
        // still reported. With none or several there is no clear choice, and the condition is left
        // without one.
        if (Target.WindSilhouettes.Count() == 1) TW = static_cast<TMavaWindSilhouette*>(Target.WindSilhouettes.Items(0));
      }
      Into->SetWindSilhouette(TW);
    } else {
      Into->SetWindSilhouette(nullptr);
    }
    // 5: the settings.
    Into->Settings.Assign(S->Settings);
    // 6: the entries by kind.
    for (std::int32_t i = 0; i < S->ItemCount(); ++i) {
      TMavaLoadCaseItem* SI = S->Item(i);
      const std::uint8_t K = SI->Kind();
      TMavaWeightGroup* Group = nullptr;
      // Entries of tank kinds get no group here; they take the group of the target's tank once
      // that is found.
      if (TMavaWeightGroup* SG = SI->GetWeightGroup(); SG && !IsTankKind(K)) Group = FindOrAddWeightGroup(Target, *SG, true);
      // Copies the source entry into Reuse or a new entry, then clears the links that copying may
      // have brought along. It has to run before a case sets its own links, which it would
      // otherwise wipe, and after the lookups, so that a dropped entry leaves no half-filled one
      // behind.
      auto Fresh = [&](TMavaLoadCaseItem* Reuse) {
        TMavaLoadCaseItem* I = Reuse ? Reuse : Into->AddItem();
        I->Assign(*SI, true);
        // Nothing of the source stays linked.
        I->LinkTank(nullptr);
        I->LinkFilter(nullptr);
        I->LinkCrane(nullptr);
        I->LinkWeightItem(nullptr);
        I->Position = nullptr;
        I->Preset = nullptr;
        I->TemplateItem = nullptr;
        I->SetResultsValid(false);
        return I;
      };
      TMavaLoadCaseItem* I = nullptr;
      switch (K) {
        case ikPointLoad: {
          if (SI->Position && SI->Position->Owner) {
            TMavaMoveableObjectList* SO = SI->Position->Owner;
            TMavaMoveableObjectList* TO = FindMoveableObject(L, SO->Name);
            if (!TO) {
              AddError(Translate("Cannot find object list ") + SO->Name);
              break;
            }
            TMavaMoveableObject* Part = nullptr;
            for (int p = 0; p < TO->ObjectCount() && !Part; ++p)
              if (SameTrimmedName(TO->Objects(p)->Name, SI->Position->Name, true)) Part = TO->Objects(p);
            TMavaMoveableObjectPosition* Preset = nullptr;
            for (int p = 0; SI->Preset && p < TO->PositionCount() && !Preset; ++p)
              if (SameTrimmedName(TO->Positions(p)->Name, SI->Preset->Name, true)) Preset = TO->Positions(p);
            // Both the part and its preset position must exist in the target. The search for the
            // preset does not run when the source entry has none, so such an entry is reported
            // here as well.
            if (!Part || !Preset) {
              AddError(Translate("Cannot set moveable object data for: ") + SI->Position->Name);
              break;
            }
            // The second step may already have made an entry for this part. Reusing it keeps the
            // part from being counted twice in the condition.
            TMavaLoadCaseItem* Existing = nullptr;
            for (std::int32_t e = 0; e < Into->ItemCount() && !Existing; ++e)
              if (Into->Item(e)->Position == Part) Existing = Into->Item(e);
            I = Fresh(Existing);
            I->Position = Part;
            I->Preset = Preset;
          } else {
            I = Fresh(nullptr);
          }
          break;
        }
        case ikWeightlist: {
          TMavaWeightItem* SW = SI->WeightItem();
          TMavaWeightItem* TW = nullptr;
          if (SW) {
            // Here case matters, and the name alone decides: the group is not compared. A weight
            // item that is found is overwritten with the source's values, which also reaches other
            // conditions of the target that use it.
            for (std::int32_t w = 0; w < L.WeightItemCount() && !TW; ++w)
              if (SameTrimmedName(L.WeightItem(w)->Name, SW->Name, false)) TW = L.WeightItem(w);
            if (!TW) {
              TW = L.AddWeightItem();
              ++NewItems;
            }
            TW->Assign(*SW);
            TW->SetWeightGroup(SW->WeightGroup() ? FindOrAddWeightGroup(Target, *SW->WeightGroup(), true) : nullptr);
          }
          I = Fresh(nullptr);
          // An entry that had no weight item in the source is kept, just without a link.
          if (TW) I->SetLinkedObject(TW);
          break;
        }
        case ikLightship: {
          bool Has = false;
          for (std::int32_t e = 0; e < Into->ItemCount(); ++e) Has = Has || Into->Item(e)->Kind() == ikLightship;
          // A reused condition kept its own lightship entry when it was emptied, and that one
          // wins. A new condition takes the first lightship entry of the source and is linked to
          // the target's first filter, if there is one.
          if (Has) break;
          I = Fresh(nullptr);
          if (L.LightshipFilterCount() > 0) I->SetLightshipFilter(L.LightshipFilter(0));
          break;
        }
        case ikCrane:
        case ikAFrame: {
          I = Fresh(nullptr);
          const TMavaLoadCraneBase* SC = SI->Crane();
          // The kind picks the list to search. Without a crane of that name the entry is still
          // kept, unlinked and with no error.
          if (TMavaLoadCraneBase* TC = SC ? FindCrane(K == ikCrane ? L.Cranes : L.AFrames, SC->Name) : nullptr)
            I->LinkCrane(TC);
          break;
        }
        case ikGeneralCargo: I = Fresh(nullptr); break;
        case ikTankLiquid:
        case ikTankSolid:
        case ikSolidSpoil:
        case ikSlidingCargo: {
          TMavaTank* ST = SI->Tank();
          // An entry without a linked tank is looked up by its own name instead.
          const std::string Name = ST ? ST->GetNameText() : SI->GetName();
          TMavaTank* TT = FindTankTrimmed(Target, Name);
          if (!TT) {
            AddError(FillIn(Translate("Could not find a tank named \"%s\""), {Name}));
            break;
          }
          I = Fresh(nullptr);
          I->LinkTank(TT);
          Group = TT->GetWeightGroup();
          break;
        }
        default: {
          std::string KindText;
          WeightItemKindText(K, KindText);
          AddError(FillIn(Translate("Unknown weight type \"%s\" - \"%s\""), {KindText, SI->GetName()}));
          break;
        }
      }
      // Done for every entry that was kept, even with a null group, because the copying may have
      // left the source's group in place.
      if (I) I->SetWeightGroup(Group);
    }
    Into->SetCalculated(false);
  }
  AddMessage(FillIn(Translate("Imported %s loading conditions"), {Count(Chosen.size())}));
  AddMessage(FillIn(Translate("Added %s new weight items"), {Count(NewItems)}));
}

// Makes a new document for each source document with at least one ticked chapter, never merging
// into one that exists. A document without ticked chapters is passed over, even when it is ticked
// itself.
void TMavaImportData::ImportDocuments(const TImportNode& Node) {
  TMavaStabilityBook* Book = StabilityBookOf(&Target);
  if (!Book) return;
  std::size_t Chapters = 0, Documents = 0;
  for (const auto& DocumentNode : Node.Children) {
    const std::vector<void*> Ticked = TickedData(*DocumentNode);
    if (Ticked.empty() || !DocumentNode->Data) continue;
    const auto* Source = static_cast<const TMavaStabilityBookNode*>(DocumentNode->Data);
    // Chapters of another model keep none of its objects (foreign).
    TMavaStabilityBookNode* Document = Book->Root->CreateChapter(1);
    Document->AssignSettings(*Source, true);
    ++Documents;
    for (void* Data : Ticked) {
      const auto* Chapter = static_cast<const TMavaStabilityBookNode*>(Data);
      // CreateChapter may give no chapter for a kind; such a chapter is then neither copied nor
      // counted.
      if (TMavaStabilityBookNode* Copy = Document->CreateChapter(Chapter->Kind())) {
        Copy->Assign(*Chapter, true);
        ++Chapters;
      }
    }
  }
  if (Chapters > 0 || Documents > 0) {
    // Reached only when something was added, so an import without ticked chapters does not mark
    // the target as changed.
    Target.SetFileChanged(true);
    AddMessage(FillIn(Translate("Imported %s chapter(s) in %s document(s)"), {Count(Chapters), Count(Documents)}));
  }
}
