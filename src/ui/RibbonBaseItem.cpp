/*
 * Keeps the state that ribbon items share and the references an item collection hands out. A
 * setter stores its value, then reports through the dispatch whether the layout or just the
 * painting is affected; without a dispatch the change stays silent. TRibbonItems passes its
 * dispatch, appearance and images on to the items it holds, wiring an item when it is inserted and
 * clearing its references when it is removed.
 */
#include "ui/RibbonBaseItem.h"

TRibbonBaseItem::TRibbonBaseItem(QObject* Owner) : TRibbonComponent(Owner) {}

void TRibbonBaseItem::InitState() {
  FCurrentState = GetDefaultState();
  // Allows the default state alone, so a wider choice has to be set with SetAllowedStates after
  // this call.
  FAllowedStates = StateBit(FCurrentState);
}

void TRibbonBaseItem::SetState(TRibbonItemState Value) {
  if (Value == FCurrentState) return;
  if (!HasState(FAllowedStates, Value)) {
    // A form designer would say "State not allowed for " + ClassName(); at
    // run time the call is ignored.
    return;
  }
  FCurrentState = Value;
  MetricsChanged();
}

void TRibbonBaseItem::SetAllowedStates(TRibbonItemStates Value) {
  // Keeps bits 0 to 2, one for each state: 9 becomes 1, while 8 becomes 0 and is refused below.
  Value &= 7;
  if (Value == FAllowedStates || Value == 0) return;
  FAllowedStates = Value;
  if (!HasState(Value, FCurrentState)) {
    // Takes the smallest allowed state: a large item limited to isCollapsed and isNormal becomes
    // collapsed. FAllowedStates is stored beforehand because SetState checks against it.
    for (TRibbonItemState s : {TRibbonItemState::isCollapsed, TRibbonItemState::isNormal, TRibbonItemState::isLarge})
      if (HasState(Value, s)) {
        SetState(s);
        break;
      }
  }
}

void TRibbonBaseItem::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  MetricsChanged();
}

void TRibbonBaseItem::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  VisualsChanged();
}

void TRibbonBaseItem::SetAlign(TRibbonAlignment Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  MetricsChanged();
}

void TRibbonBaseItem::SetAppearance(TRibbonAppearance* Value) {
  FAppearance = Value;
  MetricsChanged();
}

std::int32_t TRibbonBaseItem::GetPixelsPerInch() const { return FDispatch ? FDispatch->GetPixelsPerInch() : 96; }

void TRibbonItems::SetDispatch(TRibbonBaseToolbarDispatch* Value) {
  FDispatch = Value;
  for (std::int32_t i = 0; i < Count(); ++i) Items(i)->SetDispatch(Value);
}

void TRibbonItems::SetAppearance(TRibbonAppearance* Value) {
  FAppearance = Value;
  for (std::int32_t i = 0; i < Count(); ++i) Items(i)->SetAppearance(Value);
}

void TRibbonItems::SetImages(TRibbonImageList* Value) {
  FImages = Value;
  for (std::int32_t i = 0; i < Count(); ++i) Items(i)->SetImages(Value);
}

void TRibbonItems::Notify(TRibbonComponent* Item, TOperation Operation) {
  if (Item->Destroying()) return;  // its item half is gone already
  auto* item = dynamic_cast<TRibbonBaseItem*>(Item);
  if (!item) return;
  if (Operation == TOperation::opInsert) {
    // No dispatch while wiring, so the appearance reports to nobody.
    item->SetDispatch(nullptr);
    item->SetAppearance(FAppearance);
    item->SetImages(FImages);
    item->SetDispatch(FDispatch);
  } else {
    item->SetDispatch(nullptr);
    item->SetAppearance(nullptr);
    item->SetImages(nullptr);
  }
}

void TRibbonItems::Update() {
  if (FDispatch) FDispatch->NotifyItemsChanged();
}
