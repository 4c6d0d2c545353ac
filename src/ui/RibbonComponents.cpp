/*
 * Keeps ribbon components and the ordered collections that list them consistent without either
 * owning the other, and turns font sizes in points into pixels. The two sides hold plain pointers
 * to each other, so each destructor undoes the link: a dying component takes itself out of its
 * list, a dying list resets the back pointers. Adding and deleting call Notify before the list
 * changes and Update after it. Loading takes two steps, ReadNames to store the names and
 * ProcessNames to look them up once the owner has its children.
 */
#include "ui/RibbonComponents.h"

#include <algorithm>

#include "platform/TextMeasurer.h"

TTextFont RibbonTextFont(const TRibbonFont& Font, std::int32_t PixelsPerInch) {
  TTextFont f;
  f.Name = Font.Name;
  f.Bold = Font.Bold;
  // The 36 is half the divisor and rounds to the nearest pixel: 10 points at 96 per inch give (960
  // + 36) / 72 = 13.
  f.Height = Font.Size > 0 ? (Font.Size * PixelsPerInch + 36) / 72 : 0;
  return f;
}

TRibbonComponent::TRibbonComponent(QObject* Owner) : QObject(Owner) {}

TRibbonComponent::~TRibbonComponent() {
  FDestroying = true;
  // The derived parts are already gone here, so a Notify override may use the item only as a plain
  // TRibbonComponent.
  if (FCollection) FCollection->ForgetDestroyed(this);
}

std::string TRibbonComponent::GetDefaultNameBase() const {
  std::string n = ClassName();
  std::string head = n.substr(0, 7);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  if (head == "tribbon") n.erase(1, 6);
  return n;
}

TRibbonComponent* TRibbonComponent::ItemAt(const T2DIntCoord&) { return nullptr; }

void TRibbonComponent::ClosePopups(TRibbonComponent*) {}

TRibbonCollection::TRibbonCollection(TRibbonComponent* RootComponent) : FRoot(RootComponent) {}

TRibbonCollection::~TRibbonCollection() {
  for (TRibbonComponent* c : FItems)
    if (c->FCollection == this) c->FCollection = nullptr;
}

TRibbonComponent* TRibbonCollection::Item(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw InternalException("TRibbonCollection.Delete: Illegal index!");
  return FItems[static_cast<std::size_t>(Index)];
}

std::int32_t TRibbonCollection::IndexOf(const TRibbonComponent* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<std::int32_t>(it - FItems.begin());
}

void TRibbonCollection::AddItem(TRibbonComponent* Item) {
  if (!Item) return;
  // One collection per component: moving it drops it from the old one first.
  if (Item->FCollection && Item->FCollection != this) Item->FCollection->Remove(Item);
  Notify(Item, TOperation::opInsert);
  FItems.push_back(Item);
  Item->FCollection = this;
  Update();
}

void TRibbonCollection::Delete(std::int32_t Index) {
  TRibbonComponent* c = Item(Index);
  Notify(c, TOperation::opRemove);
  FItems.erase(FItems.begin() + Index);
  // AddItem accepts a component that is already listed, so the back pointer stays while a second
  // entry remains.
  if (c->FCollection == this && IndexOf(c) < 0) c->FCollection = nullptr;
  Update();
}

void TRibbonCollection::Remove(TRibbonComponent* Item) {
  const std::int32_t i = IndexOf(Item);
  if (i >= 0) Delete(i);
}

void TRibbonCollection::ForgetDestroyed(TRibbonComponent* Item) { Remove(Item); }

QStringList TRibbonCollection::WriteNames() const {
  QStringList names;
  for (const TRibbonComponent* c : FItems) names << c->objectName();
  return names;
}

void TRibbonCollection::ReadNames(const QStringList& Names) {
  FPendingNames = Names;
  FNamesResolved = false;
}

void TRibbonCollection::ProcessNames(QObject* Owner) {
  // The old entries go without Notify or Update; only the AddItem calls below report.
  for (TRibbonComponent* c : FItems)
    if (c->FCollection == this) c->FCollection = nullptr;
  FItems.clear();
  if (Owner) {
    for (const QString& name : FPendingNames) {
      if (name.isEmpty()) continue;
      for (QObject* o : Owner->children()) {
        auto* c = dynamic_cast<TRibbonComponent*>(o);
        if (c && c->objectName() == name) {
          AddItem(c);
          break;
        }
      }
    }
  }
  FPendingNames.clear();
  FNamesResolved = true;
}

void TRibbonCollection::Notify(TRibbonComponent*, TOperation) {}
void TRibbonCollection::Update() {}
