// The list's section of the model file. Each list of the stream has one
// reader and one writer here.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaCargoModel.h"
#include "loading/MavaContainer.h"
#include "loading/MavaGeneralCargoObject.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaWeightGroup.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

TMavaLoadCaseSavePlaces::TMavaLoadCaseSavePlaces(const TMavaLoadCaseList& List) {
  // emplace keeps the first place of an entry listed twice, as a search finds it.
  if (const TTavren* M = List.OwnerShip())
    for (std::int32_t i = 0; i < M->WeightGroups.Count(); ++i) Groups.emplace(static_cast<const TTavrenBase*>(M->WeightGroups.Items(i)), i);
  for (std::int32_t i = 0; i < List.LightshipFilterCount(); ++i) Filters.emplace(List.LightshipFilter(i), i);
  for (std::int32_t i = 0; i < List.WeightItemCount(); ++i) Entries.emplace(List.WeightItem(i), i);
  for (int i = 0; i < List.MoveableObjectCount(); ++i) Objects.emplace(List.MoveableObject(i), i);
  for (std::int32_t c = 0; c < List.Count(); ++c) {
    const TMavaLoadCase* C = List.LoadCase(c);
    for (std::int32_t i = 0; i < C->ItemCount(); ++i) Items.emplace(C->Item(i), i);
  }
}

void TMavaLoadCaseSavePlaces::IndexConditions(const std::vector<std::unique_ptr<TMavaLoadCase>>& List) {
  Conditions.clear();
  for (std::size_t i = 0; i < List.size(); ++i) Conditions.emplace(List[i].get(), static_cast<std::int32_t>(i));
}

// By the model's list's own pointer type, which a group's may differ from.
std::int32_t TMavaLoadCaseSavePlaces::Group(const TMavaWeightGroup* G) const {
  return Find(Groups, static_cast<const TTavrenBase*>(G));
}

std::int32_t TMavaLoadCaseSavePlaces::Item(const TMavaLoadCase* Condition, const TMavaLoadCaseItem* I) const {
  return I && I->Owner == Condition ? Find(Items, I) : -1;
}

class TMavaLoadCaseListFile {
public:
  explicit TMavaLoadCaseListFile(TMavaLoadCaseList& AList) : L(AList) {}

  void LoadCranes(TMavaFileBuffer& B) { L.Cranes.LoadBinary(B, &L); }
  void SaveCranes(TMavaFileBuffer& B) { L.Cranes.SaveBinary(B); }
  void LoadAFrames(TMavaFileBuffer& B) { L.AFrames.LoadBinary(B, &L); }
  void SaveAFrames(TMavaFileBuffer& B) { L.AFrames.SaveBinary(B); }
  void LoadWeightItems(TMavaFileBuffer& B) {
    const std::int64_t f = B.SinglePrecision ? 4 : 8;
    std::int32_t n = 0;
    B.LoadInteger(n);
    if (!B.CheckCount(n, 4 + 6 * f + 1)) return;
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
      TMavaWeightItem* W = L.AddWeightItem();
      W->LoadBinary(B);
      if (!W->WeightGroup()) W->JoinWeightGroup(W->LegacyLightship ? L.LightshipReadGroup() : L.MiscellaneousGroup());
    }
  }
  void SaveWeightItems(TMavaFileBuffer& B) {
    B.AddInteger(L.WeightItemCount());
    for (const auto& W : L.FWeightItems) W->SaveBinary(B);
  }
  // Cargo models: a built-in shape already in the list (made for the
  // loading computer before this list) is not added twice.
  void LoadCargoModels(TMavaFileBuffer& B) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    if (!B.CheckCount(n, B.Version >= Fv440 ? 12 : 8)) return;
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
      auto M = TTavrenBase::Create<TMavaGeneralCargoModel>(L.Owner);
      M->LoadBinary(B);
      bool Twice = false;
      for (std::int32_t k = 0; k < L.CargoModelCount() && M->Shape != CsImported; ++k)
        Twice = Twice || L.CargoModel(k)->Shape == M->Shape;
      if (!Twice) L.CargoModels.Add(M.release());
    }
  }
  void SaveCargoModels(TMavaFileBuffer& B) {
    B.AddInteger(L.CargoModelCount());
    for (std::int32_t i = 0; i < L.CargoModelCount(); ++i) L.CargoModel(i)->SaveBinary(B);
  }
  // Files before 57 kept the containers and the cargo objects in a
  // condition of their drawing: every unlocked condition gets a copy, with
  // the colour the file gave each container (Assign leaves it, so a copy
  // made by the user gets a colour of its own).
  void HandOverLegacyCargo() {
    if (TMavaLoadCase* Old = L.ContainerArrangement.LegacyLoadCase.get())
      for (const auto& C : L.FLoadCases)
        if (!C->Locked)
          for (const auto& K : Old->Containers) {
            TMavaContainer* N = C->AddContainer();
            N->Assign(*K);
            N->Colour = K->Colour;
            for (TMavaStowageSlot* S : K->Slots) N->AddSlot(S);
          }
    if (TMavaLoadCase* Old = L.GeneralCargoArrangement.LegacyLoadCase.get())
      for (const auto& C : L.FLoadCases)
        if (!C->Locked)
          for (const auto& O : Old->CargoObjects) C->AddCargoObject(0)->Assign(*O);
    L.ContainerArrangement.LegacyLoadCase.reset();
    L.GeneralCargoArrangement.LegacyLoadCase.reset();
  }
  // Objects of files that stored no model, or one that names none, get the
  // first model, which is made when the list has none.
  void GiveCargoObjectsModels() {
    for (const auto& C : L.FLoadCases)
      for (const auto& O : C->CargoObjects)
        if (!O->Model()) {
          if (L.CargoModelCount() == 0) L.CreateDefaultCargoModels();
          O->LinkModel(L.CargoModel(0));
        }
  }

  void LoadLightshipFilters(TMavaFileBuffer& B) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    if (!B.CheckCount(n, 4 + 1)) return;
    if (n == 0) return;  // the default filter stays
    L.ClearLightshipFilters();
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i) L.AddLightshipFilter()->LoadBinary(B);
    if (L.FFilters.empty()) L.AddLightshipFilter();
  }
  void SaveLightshipFilters(TMavaFileBuffer& B) {
    B.AddInteger(L.LightshipFilterCount());
    for (const auto& F : L.FFilters) F->SaveBinary(B);
  }

  void LoadMoveableObjects(TMavaFileBuffer& B) {
    std::int32_t n = 0;
    B.LoadInteger(n);
    if (!B.CheckCount(n, 4)) return;
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i) L.AddMoveableObject()->LoadBinary(B);
    if (!B.ReadError) ResolveMoveableObjectReferences(L);
  }
  void SaveMoveableObjects(TMavaFileBuffer& B) {
    B.AddInteger(L.MoveableObjectCount());
    for (const auto& O : L.FMoveableObjects) O->SaveBinary(B);
  }

  void LoadLegacyTankEntries(TMavaFileBuffer& B) {
    const std::uint16_t v = B.Version;
    const std::int64_t f = B.SinglePrecision ? 4 : 8;
    std::int32_t n = 0;
    B.LoadInteger(n);
    if (!B.CheckCount(n, 4 + 2 * f + 1 + 4)) return;
    TMavaTankList* Tanks = TankListOf(L.Owner);
    L.LegacyTankEntries.resize(static_cast<std::size_t>(n));
    for (TMavaLegacyTankEntry& E : L.LegacyTankEntries) {
      B.LoadString(E.Name);
      B.LoadFloat(E.Weight);
      B.LoadFloat(E.Density);
      if (v >= Fv1230) {
        B.LoadByte(E.FillingMode);
        B.LoadFloat(E.FillingValue);
      }
      B.LoadByte(E.FreeSurfaceMode);
      std::int32_t Index = -1;
      B.LoadInteger(Index);
      E.Tank = Tanks ? Tanks->Tank(Index) : nullptr;
    }
  }
  // The entries of old files become tank items: the count is always 0.
  void SaveLegacyTankEntries(TMavaFileBuffer& B) { B.AddInteger(0); }

  void LoadConditions(TMavaFileBuffer& B) {
    const std::uint16_t v = B.Version;
    std::int32_t n = 0;
    B.LoadInteger(n);
    // A condition holds at least its name and its item count.
    if (!B.CheckCount(n, 4 + 4)) return;
    for (std::int32_t i = 0; i < n && !B.ReadError; ++i) {
      TMavaLoadCase* C = L.AddLoadCase();
      C->LoadFromStream(B);
      // Items without a group get "Miscellaneous"; not a tank item with a
      // tank, whose group is always its tank's: it would leave the group at
      // once, and every save and open would add one more empty group.
      for (std::int32_t k = 0; k < C->ItemCount(); ++k) {
        TMavaLoadCaseItem* I = C->Item(k);
        if (I->Kind() != ikLightship && !I->Tank() && !I->GetWeightGroup()) I->JoinWeightGroup(L.MiscellaneousGroup());
      }
    }
    if (B.ReadError || v < Fv1302) return;
    std::vector<std::int32_t> Positions(static_cast<std::size_t>(n), -1);
    for (std::int32_t& p : Positions) B.LoadInteger(p);
    std::vector<bool> Seen(static_cast<std::size_t>(n), false);
    for (std::int32_t p : Positions) {
      if (p < 0 || p >= n || Seen[static_cast<std::size_t>(p)]) return;  // the file order stays
      Seen[static_cast<std::size_t>(p)] = true;
    }
    std::vector<std::unique_ptr<TMavaLoadCase>> Ordered(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k)
      Ordered[static_cast<std::size_t>(Positions[static_cast<std::size_t>(k)])] =
          std::move(L.FLoadCases[static_cast<std::size_t>(k)]);
    L.FLoadCases = std::move(Ordered);
  }

  void SaveConditions(TMavaFileBuffer& B) {
    const std::uint16_t v = B.Version;
    std::vector<TMavaLoadCase*> Kept;
    for (const auto& C : L.FLoadCases) Kept.push_back(C.get());
    if (v >= Fv1302) {
      // Templates are written before the conditions that follow them, at
      // any depth: an exchange pass by the number of templates above each
      // condition, which for one level is the exchange of a templated
      // condition with every later one without template. The depths are
      // found once, and a place whose condition is no deeper than every
      // later one exchanges nothing, so it is not passed over: a list whose
      // templates already come first takes one pass.
      auto& List = L.FLoadCases;
      std::vector<int> Depth = TemplateDepths(List);
      std::map<int, std::size_t> Later;  // the depths of the places after i, counted
      for (int d : Depth) ++Later[d];
      auto Drop = [&Later](int d) {
        if (--Later[d] == 0) Later.erase(d);
      };
      for (std::size_t i = 0; i < List.size(); ++i) {
        const int Before = Depth[i];
        Drop(Before);
        if (Later.empty() || Later.begin()->first >= Before) continue;
        for (std::size_t j = i + 1; j < List.size(); ++j)
          if (Depth[i] > Depth[j]) {
            std::swap(List[i], List[j]);
            std::swap(Depth[i], Depth[j]);
          }
        // The exchanges moved depths among the places from i on only.
        ++Later[Before];
        Drop(Depth[i]);
      }
    }
    if (L.FSavePlaces) L.FSavePlaces->IndexConditions(L.FLoadCases);
    B.AddInteger(L.Count());
    for (const auto& C : L.FLoadCases) {
      if (L.Owner->LoadingComputerFlag && C->DerivedConditionCount() > 0) C->ClearDefaultFlag();
      C->SaveToStream(B);
    }
    if (v < Fv1302) return;
    std::unordered_map<const TMavaLoadCase*, std::size_t> UserPosition;
    for (std::size_t k = 0; k < Kept.size(); ++k) UserPosition.emplace(Kept[k], k);
    for (const auto& C : L.FLoadCases) B.AddInteger(static_cast<std::int32_t>(UserPosition.at(C.get())));
    // Back to the order the user had.
    std::vector<std::unique_ptr<TMavaLoadCase>> Back(Kept.size());
    for (auto& Owned : L.FLoadCases) Back[UserPosition.at(Owned.get())] = std::move(Owned);
    L.FLoadCases = std::move(Back);
  }

  void Load(TMavaFileBuffer& B) {
    const std::uint16_t v = B.Version;
    L.Display.LoadFromStream(B);
    L.Options.LoadFromStream(B);
    if (B.ReadError) return;
    if (v >= Fv311) {
      if (v >= Fv323) {
        L.ContainerArrangement.LoadBinary(B);
        L.GeneralCargoArrangement.LoadBinary(B);
      }
      if (v >= Fv334) {
        LoadCranes(B);
        if (v >= Fv401) LoadAFrames(B);
        L.CraneArrangement.LoadBinary(B);
      }
      if (v >= Fv346) LoadLightshipFilters(B);
      if (v >= Fv351) LoadMoveableObjects(B);
      if (v >= Fv379) {
        L.LoadicatorView.LoadBinary(B);
        if (L.Owner->LoadingComputerFlag && L.CargoModelCount() == 0) L.CreateDefaultCargoModels();
      }
      if (v >= Fv380) LoadCargoModels(B);
      LoadWeightItems(B);
      if (v >= Fv610) LoadLegacyTankEntries(B);
      if (B.ReadError) return;
    }
    LoadConditions(B);
    if (!B.ReadError) HandOverLegacyCargo();
    L.ContainerArrangement.LegacyLoadCase.reset();
    L.GeneralCargoArrangement.LegacyLoadCase.reset();
    if (!B.ReadError) GiveCargoObjectsModels();
    L.LegacyTankEntries.clear();
  }

  void Save(TMavaFileBuffer& B) {
    const std::uint16_t v = B.Version;
    if (TMavaTankList* Tanks = TankListOf(L.Owner)) Tanks->Reindex();
    // The places entries are named by, for this write only (a throw included).
    struct TPlacesKept {
      TMavaLoadCaseList& L;
      ~TPlacesKept() { L.FSavePlaces.reset(); }
    } Kept{L};
    L.FSavePlaces = std::make_unique<TMavaLoadCaseSavePlaces>(L);
    L.Display.SaveToStream(B);
    L.Options.SaveToStream(B);
    if (v >= Fv311) {
      if (v >= Fv323) {
        L.ContainerArrangement.SaveBinary(B);
        L.GeneralCargoArrangement.SaveBinary(B);
      }
      if (v >= Fv334) {
        SaveCranes(B);
        if (v >= Fv401) SaveAFrames(B);
        L.CraneArrangement.SaveBinary(B);
      }
      if (v >= Fv346) SaveLightshipFilters(B);
      if (v >= Fv351) SaveMoveableObjects(B);
      if (v >= Fv379) L.LoadicatorView.SaveBinary(B);
      if (v >= Fv380) SaveCargoModels(B);
      SaveWeightItems(B);
      if (v >= Fv610) SaveLegacyTankEntries(B);
    }
    SaveConditions(B);
  }

private:
  // Each condition's TemplateDepth(), each chain walked once: a long chain
  // of templates would otherwise be walked again for every condition on it.
  static std::vector<int> TemplateDepths(const std::vector<std::unique_ptr<TMavaLoadCase>>& List) {
    std::unordered_map<const TMavaLoadCase*, int> Known;
    std::vector<const TMavaLoadCase*> Chain;
    std::vector<int> Depths;
    Depths.reserve(List.size());
    for (const auto& C : List) {
      Chain.clear();
      const TMavaLoadCase* T = C.get();
      int Above = 0;  // the depth of the last condition on the chain
      while (T) {
        if (auto it = Known.find(T); it != Known.end()) {
          Above = it->second + 1;
          break;
        }
        if (Chain.size() > List.size()) break;
        Chain.push_back(T);
        T = T->Template();
      }
      if (T && Chain.size() > List.size()) {
        // A cycle (refused by the setter and the reader): as TemplateDepth counts it.
        Depths.push_back(C->TemplateDepth());
        continue;
      }
      for (std::size_t k = 0; k < Chain.size(); ++k)
        Known[Chain[k]] = Above + static_cast<int>(Chain.size() - 1 - k);
      Depths.push_back(Known[C.get()]);
    }
    return Depths;
  }

  TMavaLoadCaseList& L;
};

void TMavaLoadCaseList::LoadBinary(TMavaFileBuffer& Source) {
  auto Kept = std::move(OnLoadCaseChange);
  OnLoadCaseChange = nullptr;
  Clear();
  FReading = true;
  FMiscellaneous = FLightshipRead = nullptr;
  TMavaLoadCaseListFile(*this).Load(Source);
  // The groups made for this read join the model's groups when they were used.
  for (TMavaWeightGroup** G : {&FLightshipRead, &FMiscellaneous})
    if (*G) {
      if ((*G)->Count() > 0)
        Owner->WeightGroups.Add(*G);
      else
        delete *G;
      *G = nullptr;
    }
  FReading = false;
  // The loading-computer data's tank numbers name tanks of the list read.
  if (TMavaTankList* Tanks = TankListOf(Owner); Tanks && Owner->LoadicatorData &&
                                                 !Owner->LoadicatorData->TanksResolved() &&
                                                 !Owner->LoadicatorData->TankIds.empty())
    Owner->LoadicatorData->ResolveTanks([Tanks](std::int32_t Id) -> TTavrenBase* { return Tanks->Tank(Id); });
  OnLoadCaseChange = std::move(Kept);
}

void TMavaLoadCaseList::SaveBinary(TMavaFileBuffer& Destination) { TMavaLoadCaseListFile(*this).Save(Destination); }
