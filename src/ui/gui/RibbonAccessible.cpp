// What a screen reader sees of a ribbon: the ribbon as a tool bar whose
// first child is the tab list (the tabs as page tabs, the active one
// selected) and whose other children are the active tab's panes as named
// groups holding the items: buttons (check boxes for toggles) named by
// their captions without "&", described by their hints, with disabled,
// checked, focused and invisible states and a press action. The tree is
// made of the ribbon's own objects (control, tabs, panes and items are
// QObjects), so Qt's cache drops an interface when its part goes. A combo
// box is a combo box whose value is its shown text; a gallery is a list of
// its visible entries named by their captions, category items as headings.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QtMath>

#include <algorithm>
#include <map>

#include "platform/Translate.h"
#include "ui/RibbonButtons.h"
#include "ui/RibbonCheckbox.h"
#include "ui/RibbonColorEdit.h"
#include "ui/RibbonEdit.h"
#include "ui/RibbonComboBox.h"
#include "ui/RibbonGallery.h"
#include "ui/gui/Ribbon.h"

namespace {

// The control hangs under its widget as a QObject child, so the parent is the way back. A control
// with no parent, or with one that is not a TRibbon, gives null, which callers read as "no
// ribbon".
TRibbon* RibbonWidgetOf(const TRibbonControl* Control) {
  return Control ? dynamic_cast<TRibbon*>(Control->parent()) : nullptr;
}
// Climbs from the pane to its tab and from there to the control. A break at either step gives
// null, so callers must check the result before using it.
TRibbonControl* ControlOfPane(const TRibbonPane* Pane) {
  const auto* tab = Pane ? dynamic_cast<const TRibbonTab*>(Pane->GetParentComponent()) : nullptr;
  return tab ? tab->Ribbon() : nullptr;
}
TRibbonPane* PaneOfItem(const TRibbonBaseItem* Item) {
  return Item ? dynamic_cast<TRibbonPane*>(Item->GetParentComponent()) : nullptr;
}
// Turns a caption with mnemonic marks into spoken text: a single "&" goes, a doubled one becomes a
// literal "&". "Save && E&xit" comes out as "Save & Exit", and a lone "&" at the end is dropped.
QString Plain(QString Text) {
  QString out;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'&') {
      // Both the append and the extra ++i belong to the if. The step skips the second "&" of the
      // pair; without it "&&&&" would give three marks instead of two.
      if (i + 1 < Text.size() && Text[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += Text[i];
  }
  return out;
}
// Screen readers work in global coordinates. An invalid local rectangle or a missing ribbon
// becomes an empty QRect, which contains no point, so childAt passes over such a part.
QRect ScreenRect(TRibbon* Ribbon, const QRect& Local) {
  return Ribbon && Local.isValid() ? QRect(Ribbon->mapToGlobal(Local.topLeft()), Local.size()) : QRect();
}
// Built afresh on each call, so showing or hiding a pane takes effect at once. A pane's place in
// this list plus one is its child index under the ribbon widget.
std::vector<TRibbonPane*> ShownPanes(TRibbonControl* C) {
  std::vector<TRibbonPane*> r;
  TRibbonTab* tab = C ? C->ActiveTab() : nullptr;
  if (!tab) return r;
  for (std::int32_t i = 0; i < tab->Panes().Count(); ++i)
    if (tab->Panes().Items(i)->GetVisible()) r.push_back(tab->Panes().Items(i));
  return r;
}
// Spacers are left out, so an index here can differ from the one in P->Items(): with button,
// spacer, button the second button is 1, not 2. Hidden items stay in and are flagged by their
// state. P must not be null.
std::vector<TRibbonBaseItem*> PaneItems(TRibbonPane* P) {
  std::vector<TRibbonBaseItem*> r;
  for (std::int32_t i = 0; i < P->Items().Count(); ++i)
    if (!P->Items().Items(i)->IsSpacer()) r.push_back(P->Items().Items(i));
  return r;
}
// Compares the objects behind the interfaces, not the interface pointers. A null child, or one
// whose object is not in the list, gives -1.
template <class T>
int IndexIn(const std::vector<T*>& List, QAccessibleInterface* Child) {
  for (std::size_t i = 0; i < List.size(); ++i)
    if (Child && Child->object() == List[i]) return static_cast<int>(i);
  return -1;
}

// The common part of the interfaces over ribbon parts that are no widgets.
class TRibbonPartAccessible : public QAccessibleInterface {
 public:
  explicit TRibbonPartAccessible(QObject* Object) : FObject(Object) {}
  // FObject empties itself when the ribbon part is destroyed. From then on the interface reports
  // itself invalid, and the typed getters of the derived classes return null.
  bool isValid() const override { return FObject != nullptr; }
  QObject* object() const override { return FObject; }
  QWindow* window() const override {
    TRibbon* r = Ribbon();
    // The parts have no window of their own, so the native window of the ribbon's top-level widget
    // is given. It is null as long as that widget has no native window.
    return r && r->window() ? r->window()->windowHandle() : nullptr;
  }
  // Tests direct children only, in index order, and the first whose screen rectangle holds the
  // point wins.
  QAccessibleInterface* childAt(int X, int Y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* c = child(i); c && c->rect().contains(X, Y)) return c;
    return nullptr;
  }
  void setText(QAccessible::Text, const QString&) override {}
  virtual TRibbon* Ribbon() const = 0;

 protected:
  // The derived classes static_cast this pointer to their own type. That holds because each
  // constructor accepts only that type; keep it so when adding a class.
  QPointer<QObject> FObject;
};

// Uses the control as its object, because the TRibbon itself already stands for the tool bar.
// Asking Qt for the control's interface therefore yields the tab list, which is how the tabs find
// their parent.
class TRibbonTabListAccessible final : public TRibbonPartAccessible {
 public:
  explicit TRibbonTabListAccessible(TRibbonControl* C) : TRibbonPartAccessible(C) {}
  TRibbonControl* Control() const { return static_cast<TRibbonControl*>(FObject.data()); }
  TRibbon* Ribbon() const override { return RibbonWidgetOf(Control()); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Ribbon()); }
  // Hidden tabs are included, so a child index equals the index in the control's Tabs(). A hidden
  // tab is told apart only by its invisible state.
  std::vector<TRibbonTab*> Tabs() const {
    std::vector<TRibbonTab*> r;
    if (TRibbonControl* c = Control())
      for (std::int32_t i = 0; i < c->Tabs().Count(); ++i) r.push_back(c->Tabs().Items(i));
    return r;
  }
  QAccessibleInterface* child(int Index) const override {
    const auto t = Tabs();
    return Index >= 0 && Index < (int)t.size() ? QAccessible::queryAccessibleInterface(t[(std::size_t)Index]) : nullptr;
  }
  int childCount() const override { return static_cast<int>(Tabs().size()); }
  int indexOfChild(const QAccessibleInterface* Child) const override {
    return IndexIn(Tabs(), const_cast<QAccessibleInterface*>(Child));
  }
  QString text(QAccessible::Text T) const override {
    return T == QAccessible::Name ? QString::fromStdString(Translate("Ribbon tabs")) : QString();
  }
  QRect rect() const override {
    TRibbonControl* c = Control();
    TRibbon* r = Ribbon();
    if (!c || !r || !c->ShowTabs()) return {};
    // The control lays out in device pixels while mapToGlobal expects logical ones, so each edge
    // is divided by the ratio: at 2.0 a device edge of 300 becomes 150.
    const qreal ratio = r->devicePixelRatioF();
    const T2DIntRect& b = c->TabBarRect();
    return ScreenRect(r, QRect(QPoint(int(b.Left / ratio), int(b.Top / ratio)), QPoint(int(b.Right / ratio), int(b.Bottom / ratio))));
  }
  QAccessible::Role role() const override { return QAccessible::PageTabList; }
  QAccessible::State state() const override {
    QAccessible::State s;
    // With the tab row switched off the list stays in the tree, so the pane indexes do not shift;
    // it is only marked invisible and has an empty rectangle.
    s.invisible = !Control() || !Control()->ShowTabs();
    return s;
  }
};

class TRibbonTabAccessible final : public TRibbonPartAccessible, public QAccessibleActionInterface {
 public:
  explicit TRibbonTabAccessible(TRibbonTab* T) : TRibbonPartAccessible(T) {}
  TRibbonTab* Tab() const { return static_cast<TRibbonTab*>(FObject.data()); }
  TRibbonControl* Control() const { return Tab() ? Tab()->Ribbon() : nullptr; }
  TRibbon* Ribbon() const override { return RibbonWidgetOf(Control()); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Control()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text T) const override {
    return T == QAccessible::Name && Tab() ? Plain(Tab()->Caption()) : QString();
  }
  QRect rect() const override {
    TRibbonControl* c = Control();
    // The index is looked up at each call rather than stored, so the rectangle follows a tab that
    // has moved in the list.
    return c && Ribbon() ? ScreenRect(Ribbon(), Ribbon()->TabRect(c->Tabs().IndexOf(Tab()))) : QRect();
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State s;
    TRibbonControl* c = Control();
    s.selectable = true;
    s.focusable = true;
    s.invisible = !Tab() || !Tab()->GetVisible() || (c && !c->ShowTabs());
    s.selected = c && c->ActiveTab() == Tab();
    // The keyboard focus kind Tab means the active tab, so only the selected one can be focused.
    // The test on selected also guards c, since selected is false when c is null.
    s.focused = s.selected && c->FocusKind() == TRibbonFocusKind::Tab;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType T) override {
    // The cast matters: the action interface is a second base class at another address, and the
    // caller gets a bare void*. Returning plain "this" would hand over a pointer to the wrong
    // base.
    return T == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& Name) override {
    if (Name == pressAction() && Control()) Control()->SetActiveTab(Tab());
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

class TRibbonPaneAccessible final : public TRibbonPartAccessible {
 public:
  explicit TRibbonPaneAccessible(TRibbonPane* P) : TRibbonPartAccessible(P) {}
  TRibbonPane* Pane() const { return static_cast<TRibbonPane*>(FObject.data()); }
  TRibbon* Ribbon() const override { return RibbonWidgetOf(ControlOfPane(Pane())); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Ribbon()); }
  // The index counts the items without spacers, the same list that childCount and indexOfChild
  // use. All three must keep to PaneItems or the tree contradicts itself.
  QAccessibleInterface* child(int Index) const override {
    if (!Pane()) return nullptr;
    const auto items = PaneItems(Pane());
    return Index >= 0 && Index < (int)items.size() ? QAccessible::queryAccessibleInterface(items[(std::size_t)Index])
                                                   : nullptr;
  }
  int childCount() const override { return Pane() ? static_cast<int>(PaneItems(Pane()).size()) : 0; }
  int indexOfChild(const QAccessibleInterface* Child) const override {
    return Pane() ? IndexIn(PaneItems(Pane()), const_cast<QAccessibleInterface*>(Child)) : -1;
  }
  QString text(QAccessible::Text T) const override {
    if (!Pane()) return {};
    if (T == QAccessible::Name) return Plain(Pane()->Caption());
    if (T == QAccessible::Description) return Pane()->Hint();
    return {};
  }
  QRect rect() const override {
    // Brings the layout up to date first, since a reader may ask after a change and before the
    // next paint.
    if (TRibbonControl* c = ControlOfPane(Pane())) c->ValidateMetrics();
    return Ribbon() ? ScreenRect(Ribbon(), Ribbon()->PaneRect(Pane())) : QRect();
  }
  QAccessible::Role role() const override { return QAccessible::Grouping; }
  QAccessible::State state() const override {
    QAccessible::State s;
    TRibbonControl* c = ControlOfPane(Pane());
    // Qt can keep the interface of a pane after the user moves to another tab. Such a pane stays
    // valid but counts as invisible, because its parent is no longer the active tab.
    s.invisible = !Pane() || !Pane()->GetVisible() || !c || c->ActiveTab() != Pane()->GetParentComponent();
    return s;
  }
};

// One entry of a gallery: no QObject of its own, so it is registered with
// Qt's cache by gallery and place and dropped when the gallery goes.
std::vector<TRibbonGalleryItem*> ShownEntries(const TRibbonCustomGallery* G) {
  // Goes by the entry's own Visible flag, so entries scrolled out of the strip are still listed.
  // The position in this list is the place by which an entry interface finds its entry.
  std::vector<TRibbonGalleryItem*> r;
  if (!G) return r;
  for (std::int32_t i = 0; i < G->Items().Count(); ++i)
    if (G->Items().Items(i)->Visible()) r.push_back(G->Items().Items(i));
  return r;
}

// Holds the gallery and a place, not a pointer to the entry, so a deleted entry leaves nothing
// dangling. The price is that the interface follows the place: with A, B, C, D shown, place 2 is
// C, and once A is hidden it is D.
class TRibbonGalleryEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TRibbonGalleryEntryAccessible(TRibbonCustomGallery* G, int Place) : FGallery(G), FPlace(Place) {}
  TRibbonGalleryItem* Entry() const {
    const auto e = ShownEntries(FGallery.data());
    return FPlace >= 0 && FPlace < (int)e.size() ? e[static_cast<std::size_t>(FPlace)] : nullptr;
  }
  bool isValid() const override { return Entry() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FGallery.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QString text(QAccessible::Text T) const override {
    const TRibbonGalleryItem* e = Entry();
    if (!e) return {};
    if (T == QAccessible::Name) return RibbonOneLine(e->Caption());
    if (T == QAccessible::Description) return e->Hint;
    return {};
  }
  QRect rect() const override {
    TRibbonCustomGallery* g = FGallery.data();
    const TRibbonGalleryItem* e = Entry();
    auto* pane = g ? PaneOfItem(g) : nullptr;
    TRibbon* r = RibbonWidgetOf(ControlOfPane(pane));
    if (!g || !e || !r) return {};
    // Only entries with a cell in the strip have a position; the others fall through to an empty
    // rectangle. The edges are floored, not truncated, so negative ones round the same way: -3 at
    // ratio 2 gives -2, not -1.
    const qreal k = r->devicePixelRatioF();
    for (const auto& c : g->StripCells())
      if (c.Item == e)
        return ScreenRect(r, QRect(QPoint(qFloor(c.Rect.Left / k), qFloor(c.Rect.Top / k)),
                                   QPoint(qFloor(c.Rect.Right / k), qFloor(c.Rect.Bottom / k))));
    return {};
  }
  QAccessible::Role role() const override {
    const TRibbonGalleryItem* e = Entry();
    return e && e->ItemType() == TRibbonGalleryItemType::riCategory ? QAccessible::Heading : QAccessible::ListItem;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    const TRibbonGalleryItem* e = Entry();
    if (!e) {
      s.invalid = true;
      return s;
    }
    const bool regular = e->ItemType() == TRibbonGalleryItemType::riRegular;
    s.selectable = regular;
    // FGallery can be used without a check here, because Entry() found an entry and so the gallery
    // exists.
    s.selected = regular && FGallery->GetSelectedItem() == e;
    s.disabled = !e->Enabled() || !FGallery->Enabled();
    // Relies on rect() being empty for an entry that has no cell, so an entry scrolled out of view
    // is reported as invisible though it is still a child.
    s.invisible = rect().isEmpty();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType T) override {
    return T == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  // Category headings and disabled entries offer no action. doAction repeats the same tests, since
  // the entry may have changed after the names were read.
  QStringList actionNames() const override {
    const TRibbonGalleryItem* e = Entry();
    return e && e->Enabled() && e->ItemType() == TRibbonGalleryItemType::riRegular ? QStringList{pressAction()}
                                                                                    : QStringList{};
  }
  void doAction(const QString& Name) override {
    TRibbonGalleryItem* e = Entry();
    if (Name != pressAction() || !e || !e->Enabled() || e->ItemType() != TRibbonGalleryItemType::riRegular) return;
    // The handler and the gallery pointer are copied before the selection changes, because code
    // run by that change may remove the entry, the gallery or this interface. Past that point only
    // the local copies are used.
    const auto click = e->OnClick;
    const QPointer<TRibbonCustomGallery> g = FGallery;
    g->SetSelectedItem(e);
    // Clicks only if the gallery still exists and still holds the entry; the order of the tests
    // keeps a dead gallery from being touched.
    if (g && click && g->Items().IndexOf(e) >= 0) click(e);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<TRibbonCustomGallery> FGallery;
  int FPlace;
};

// Gives the same interface for a gallery and place as long as Qt still knows its id, so pointers
// can be compared by indexOfChild. Entries are no QObjects, so Qt cannot look them up itself and
// they must be registered by hand.
QAccessibleInterface* GalleryEntryInterface(TRibbonCustomGallery* G, int Place) {
  static std::map<std::pair<const void*, int>, QAccessible::Id> cache;
  const auto key = std::make_pair(static_cast<const void*>(G), Place);
  // An id may outlive its interface in Qt's cache. The lookup then gives null, and a new interface
  // is made and replaces the old id under the same key.
  if (const auto it = cache.find(key); it != cache.end())
    if (QAccessibleInterface* i = QAccessible::accessibleInterface(it->second)) return i;
  auto* i = new TRibbonGalleryEntryAccessible(G, Place);
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(i);
  // Must be worked out before the new id is stored, or the gallery would always be found and the
  // clean-up below never connected. It keeps the connection to one per gallery however many
  // entries are asked for.
  const bool first = std::none_of(cache.begin(), cache.end(), [&](const auto& e) { return e.first.first == G; });
  cache[key] = id;
  if (first)
    QObject::connect(G, &QObject::destroyed, [g = static_cast<const void*>(G)] {
      // Runs while the gallery is being destroyed, so its address serves only as a key and is not
      // dereferenced. Removing all its entries also matters because a later gallery may get the
      // same address.
      for (auto it = cache.begin(); it != cache.end();) {
        if (it->first.first == g) {
          QAccessible::deleteAccessibleInterface(it->second);
          // erase returns the next position; stepping on from the erased iterator would be
          // undefined.
          it = cache.erase(it);
        } else {
          ++it;
        }
      }
    });
  return i;
}

// One class serves every kind of item. The getters below cast the object to each kind, and a null
// result means "not this kind", so role, value, state and actions are decided by which casts
// succeed.
class TRibbonItemAccessible final : public TRibbonPartAccessible, public QAccessibleActionInterface {
 public:
  explicit TRibbonItemAccessible(TRibbonBaseItem* I) : TRibbonPartAccessible(I) {}
  TRibbonBaseItem* Item() const { return static_cast<TRibbonBaseItem*>(FObject.data()); }
  TRibbonBaseButton* Button() const { return dynamic_cast<TRibbonBaseButton*>(Item()); }
  TRibbonControl* Control() const { return ControlOfPane(PaneOfItem(Item())); }
  TRibbon* Ribbon() const override { return RibbonWidgetOf(Control()); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(PaneOfItem(Item())); }
  TRibbonCustomGallery* Gallery() const { return dynamic_cast<TRibbonCustomGallery*>(Item()); }
  TRibbonCustomComboBox* Combo() const { return dynamic_cast<TRibbonCustomComboBox*>(Item()); }
  QAccessibleInterface* child(int Index) const override {
    TRibbonCustomGallery* g = Gallery();
    return g && Index >= 0 && Index < childCount() ? GalleryEntryInterface(g, Index) : nullptr;
  }
  // For an item that is no gallery, Gallery() is null and ShownEntries gives an empty list, so the
  // count is 0 and child() returns null.
  int childCount() const override { return static_cast<int>(ShownEntries(Gallery()).size()); }
  // Entry interfaces have no object, so IndexIn cannot find them. The pointers are compared
  // instead, which works because GalleryEntryInterface hands out the same one again.
  int indexOfChild(const QAccessibleInterface* Child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (child(i) == Child) return i;
    return -1;
  }
  TRibbonCustomEdit* Edit() const { return dynamic_cast<TRibbonCustomEdit*>(Item()); }
  TRibbonCustomCheckbox* CheckBox() const { return dynamic_cast<TRibbonCustomCheckbox*>(Item()); }
  TRibbonCustomColorEdit* ColorEdit() const { return dynamic_cast<TRibbonCustomColorEdit*>(Item()); }
  // The order decides: a check box is checkable whatever its button kind, and edits and colour
  // edits never are, even with a checkable action. Only then do the toggle kind and the action
  // count.
  bool Checkable() const {
    const TRibbonBaseButton* b = Button();
    if (CheckBox()) return true;
    if (Edit() || ColorEdit()) return false;
    return b && (b->ButtonKind() == TRibbonButtonKind::BkToggle || (b->Action() && b->Action()->isCheckable()));
  }
  QString text(QAccessible::Text T) const override {
    const TRibbonBaseButton* b = Button();
    if (!b) return {};
    if (T == QAccessible::Name) return RibbonOneLine(Plain(b->Caption()));
    if (T == QAccessible::Description) return b->Hint();
    // The combo box is asked before the edit, so an item that is both answers with its displayed
    // text.
    if (T == QAccessible::Value && Combo()) return Combo()->GetDisplayText();
    // A secret is never read out.
    if (T == QAccessible::Value && Edit()) return Edit()->PasswordChar() ? QString() : Edit()->GetText();
    if (T == QAccessible::Value && ColorEdit()) {
      // The value is read as "#RRGGBB" in capitals with each part padded to two digits: red 10,
      // green 0, blue 255 gives "#0A00FF". No colour gives an empty value.
      const TGraphicsColor c = ColorEdit()->Color();
      return c == clNone ? QString() : QStringLiteral("#%1%2%3")
                                           .arg(GetRValue(c), 2, 16, QLatin1Char('0'))
                                           .arg(GetGValue(c), 2, 16, QLatin1Char('0'))
                                           .arg(GetBValue(c), 2, 16, QLatin1Char('0'))
                                           .toUpper();
    }
    if (T == QAccessible::Accelerator) return b->ShortcutText();
    return {};
  }
  QRect rect() const override {
    if (TRibbonControl* c = Control()) c->ValidateMetrics();
    return Ribbon() ? ScreenRect(Ribbon(), Ribbon()->ItemRect(Item())) : QRect();
  }
  // The first match wins, so the special kinds are tested before the plain ones: an item that is
  // both combo box and edit is a combo box, and a checkable drop-down is a check box.
  QAccessible::Role role() const override {
    const TRibbonBaseButton* b = Button();
    if (Combo()) return QAccessible::ComboBox;
    if (Edit()) return QAccessible::EditableText;
    if (Gallery()) return QAccessible::List;
    if (Checkable()) return QAccessible::CheckBox;
    if (b && b->ButtonKind() == TRibbonButtonKind::BkDropdown) return QAccessible::ButtonMenu;
    if (b && b->ButtonKind() == TRibbonButtonKind::BkButtonDropdown) return QAccessible::ButtonDropDown;
    return QAccessible::Button;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    const TRibbonBaseItem* i = Item();
    TRibbonControl* c = Control();
    // An item taken out of its pane, or a pane out of its tab, has no control. It is reported as
    // invalid instead of with a state made of guesses.
    if (!i || !c) {
      s.invalid = true;
      return s;
    }
    // Places are those of the present layout, not of the last paint.
    c->ValidateMetrics();
    s.disabled = !i->Enabled();
    s.focusable = i->Enabled();
    s.checkable = Checkable();
    s.checked = s.checkable && Button()->Checked();
    if (const TRibbonCustomCheckbox* cb = CheckBox()) s.checkStateMixed = cb->State() == TCheckBoxState::cbGrayed;
    if (const TRibbonCustomEdit* e = Edit()) {
      s.editable = !e->ReadOnly();
      s.readOnly = e->ReadOnly();
      s.passwordEdit = e->PasswordChar();
    }
    if (const TRibbonCustomColorEdit* ce = ColorEdit()) {
      s.expandable = true;
      s.expanded = ce->IsPopupActive();
      s.collapsed = !s.expanded;
    }
    // The focus kind is tested as well as the item, so an item remembered by the control does not
    // count as focused while the focus is on a tab or nowhere.
    s.focused = c->FocusKind() == TRibbonFocusKind::Item && c->FocusedItem() == i;
    const TRibbonPane* p = PaneOfItem(i);
    // Hidden, on another tab, or beyond the right edge of a narrow window.
    s.invisible = !i->Visible() || !p || c->ActiveTab() != p->GetParentComponent() ||
                  i->ItemRect().Right > c->TabContentsRect().Right;
    s.hasPopup = Button() && Button()->ButtonKind() != TRibbonButtonKind::BkButton &&
                 Button()->ButtonKind() != TRibbonButtonKind::BkToggle;
    if (const TRibbonCustomComboBox* cb = Combo()) {
      // Set after the general rule on button kinds, so a combo box has a popup whatever its kind
      // says.
      s.hasPopup = s.expandable = true;
      s.expanded = cb->IsDroppedDown();
      s.collapsed = !s.expanded;
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType T) override {
    return T == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  // Checkable items offer toggle instead of press, and a button with a separate drop-down part
  // offers its menu as a second action.
  QStringList actionNames() const override {
    if (!Item() || !Item()->Enabled()) return {};
    QStringList names{Checkable() ? toggleAction() : pressAction()};
    if (Button() && Button()->ButtonKind() == TRibbonButtonKind::BkButtonDropdown) names << showMenuAction();
    return names;
  }
  // Press and toggle are both accepted for any item and take the same path through the control;
  // only the menu action passes true to PressItem.
  void doAction(const QString& Name) override {
    TRibbonControl* c = Control();
    if (!c || !Item() || !Item()->Enabled()) return;
    if (Name == showMenuAction())
      c->PressItem(Item(), true);
    else if (Name == pressAction() || Name == toggleAction())
      c->PressItem(Item(), false);
  }
  QStringList keyBindingsForAction(const QString& Name) const override {
    return Name == pressAction() && Button() && !Button()->ShortcutText().isEmpty()
               ? QStringList{Button()->ShortcutText()}
               : QStringList{};
  }
};

class TRibbonWidgetAccessible final : public QAccessibleWidget {
 public:
  explicit TRibbonWidgetAccessible(TRibbon* R) : QAccessibleWidget(R, QAccessible::ToolBar) {}
  TRibbon* Ribbon() const { return static_cast<TRibbon*>(widget()); }
  // The tab list is always child 0, even when its row is hidden, and the shown panes follow. With
  // three panes the count is 4 and child 3 is panes[2]; indexOfChild adds the same one back.
  int childCount() const override { return 1 + static_cast<int>(ShownPanes(&Ribbon()->Control()).size()); }
  QAccessibleInterface* child(int Index) const override {
    if (Index == 0) return QAccessible::queryAccessibleInterface(&Ribbon()->Control());
    const auto panes = ShownPanes(&Ribbon()->Control());
    return Index >= 1 && Index <= (int)panes.size()
               ? QAccessible::queryAccessibleInterface(panes[static_cast<std::size_t>(Index - 1)])
               : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* Child) const override {
    if (!Child) return -1;
    if (Child->object() == &Ribbon()->Control()) return 0;
    const int i = IndexIn(ShownPanes(&Ribbon()->Control()), const_cast<QAccessibleInterface*>(Child));
    return i < 0 ? -1 : i + 1;
  }
  QAccessibleInterface* childAt(int X, int Y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* c = child(i); c && c->rect().contains(X, Y)) return c;
    return nullptr;
  }
  // Parts are not widgets and cannot hold Qt's focus, so the control's own focus kind tells which
  // part has it. Null means that the keyboard walk is not active.
  QAccessibleInterface* focusChild() const override {
    TRibbonControl& c = Ribbon()->Control();
    if (c.FocusKind() == TRibbonFocusKind::Item) return QAccessible::queryAccessibleInterface(c.FocusedItem());
    if (c.FocusKind() == TRibbonFocusKind::Tab) return QAccessible::queryAccessibleInterface(c.ActiveTab());
    return nullptr;
  }
  QString text(QAccessible::Text T) const override {
    return T == QAccessible::Name ? QString::fromStdString(Translate("Ribbon")) : QAccessibleWidget::text(T);
  }
};

// Tells the objects apart by dynamic_cast and ignores the class name, as the ribbon classes have
// no meta-object of their own. Null leaves any other object to Qt's other factories; a control
// without a ribbon widget gets no interface either.
QAccessibleInterface* RibbonAccessibleFactory(const QString&, QObject* Object) {
  if (auto* r = dynamic_cast<TRibbon*>(Object)) return new TRibbonWidgetAccessible(r);
  if (auto* c = dynamic_cast<TRibbonControl*>(Object)) return RibbonWidgetOf(c) ? new TRibbonTabListAccessible(c) : nullptr;
  if (auto* t = dynamic_cast<TRibbonTab*>(Object)) return new TRibbonTabAccessible(t);
  if (auto* p = dynamic_cast<TRibbonPane*>(Object)) return new TRibbonPaneAccessible(p);
  if (auto* i = dynamic_cast<TRibbonBaseItem*>(Object)) return new TRibbonItemAccessible(i);
  return nullptr;
}

}  // namespace

void InstallRibbonAccessibility() {
  // Survives between calls, so only the first one registers the factory and later ones do nothing.
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(RibbonAccessibleFactory);
}
