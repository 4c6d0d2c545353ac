/*
 * Turns the layers of a model's surface into checkable rows and reads the checked ones back as
 * layers or as their control faces. Fill has to run first, and again after layers are added or
 * removed, because the rows keep plain pointers to layers they do not own.
 */
#include "model/MavaLayerPicker.h"

#include <algorithm>

#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

void TMavaLayerPicker::Fill(TTavren& Model, std::int32_t Mode, const std::vector<TMavaSubdivisionLayer*>& Chosen) {
  const bool compartment = Mode == 2;
  Rows.clear();
  TMavaSubdivisionSurface& S = *Model.Surface;
  for (std::int32_t i = 0; i < S.NumberOfLayers(); ++i) {
    TMavaSubdivisionLayer* L = S.GetLayer(i);
    // Only mode 2 keeps layers without faces; every other mode drops them.
    if (!L || (!compartment && L->NumberOfItems() == 0)) continue;
    TRow R;
    R.Layer = L;
    R.Caption = L->GetName();
    // An unnamed layer with LayerID 7 is shown as "Layer 7", with the word translated.
    if (R.Caption.empty()) R.Caption = Translate("Layer") + " " + std::to_string(L->LayerID);
    R.Checked = compartment ? std::find(Chosen.begin(), Chosen.end(), L) != Chosen.end() : L->GetVisible();
    Rows.push_back(std::move(R));
  }
}

bool TMavaLayerPicker::AnyChecked() const {
  return std::any_of(Rows.begin(), Rows.end(), [](const TRow& R) { return R.Checked; });
}

void TMavaLayerPicker::CollectFaces(std::vector<TMavaSubdivisionControlFace*>& List) const {
  for (const TRow& R : Rows) {
    if (!R.Checked) continue;
    // List is not emptied first, so faces already in it stay.
    for (std::int32_t i = 0; i < R.Layer->NumberOfItems(); ++i) List.push_back(R.Layer->GetItem(i));
  }
}

std::vector<TMavaSubdivisionLayer*> TMavaLayerPicker::CheckedLayers() const {
  std::vector<TMavaSubdivisionLayer*> result;
  for (const TRow& R : Rows)
    if (R.Checked) result.push_back(R.Layer);
  return result;
}
