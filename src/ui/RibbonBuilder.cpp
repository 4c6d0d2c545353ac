/*
 * Turns a ribbon description into live contexts, tabs, panes and items, and renews their
 * translated texts later. BuildRibbon makes the contexts first so that tabs can find them by name,
 * and adds a pane to its tab, and a tab to the ribbon, after filling it. Untranslated texts are
 * kept on the components as dynamic properties, which RetranslateRibbon reads back; buttons bound
 * to an action are passed over there. The remaining functions collect command ids from a
 * description or search a built ribbon by action or item.
 */
#include "ui/RibbonBuilder.h"

#include <QAction>
#include <QVariant>
#include <stdexcept>

#include "platform/Translate.h"
#include "ui/RibbonComboBox.h"
#include "ui/RibbonGallery.h"

namespace {
// KeepSource writes and RetranslateRibbon reads under these names. If the two differed, no source
// would be found and the old language would stay.
const char* const SourceCaption = "orlavoSourceText";
const char* const SourceHint = "orlavoSourceHint";

// An empty text gives a null QString without asking Translate, so a blank caption or hint stays
// blank.
QString Tx(const std::string& Text) { return Text.empty() ? QString() : QString::fromStdString(Translate(Text)); }

// The caption is stored even when empty, the hint just when there is one, so RetranslateRibbon
// leaves the hint of a component without a source hint alone.
void KeepSource(QObject* Component, const std::string& Caption, const std::string& Hint = {}) {
  Component->setProperty(SourceCaption, QString::fromStdString(Caption));
  if (!Hint.empty()) Component->setProperty(SourceHint, QString::fromStdString(Hint));
}

// Known separates a property that was never set, which reads as an invalid QVariant, from one that
// holds an empty text. The caller changes nothing when it is false.
QString SourceOf(const QObject* Component, const char* Property, bool& Known) {
  const QVariant v = Component->property(Property);
  Known = v.isValid();
  return v.toString();
}
}  // namespace

void BuildRibbon(const TRibbonDescription& D, TRibbonControl& Ribbon, QObject* Owner, const TRibbonBuildServices& S) {
  Ribbon.BeginUpdate();
  // Its destructor pairs EndUpdate with the BeginUpdate above on each way out, the throws below
  // included.
  struct TEnd {
    TRibbonControl& R;
    ~TEnd() { R.EndUpdate(); }
  } end{Ribbon};
  // Maps description names to the contexts made here; needed only while the tabs are built.
  std::vector<std::pair<std::string, TRibbonContext*>> contexts;
  for (const TRibbonContextDescription& c : D.Contexts) {
    auto* context = new TRibbonContext(Owner);
    context->setObjectName(QString::fromStdString("Context" + c.Name));
    KeepSource(context, c.Caption);
    context->SetCaption(Tx(c.Caption));
    context->SetColor(c.Color);
    Ribbon.Contexts().AddItem(context);
    context->SetVisible(c.Visible);
    contexts.emplace_back(c.Name, context);
  }
  for (const TRibbonTabDescription& t : D.Tabs) {
    auto* tab = new TRibbonTab(Owner);
    tab->setObjectName(QString::fromStdString("Tab" + t.Name));
    KeepSource(tab, t.Caption);
    tab->SetCaption(Tx(t.Caption));
    tab->SetHelpContext(t.HelpContext);
    if (!t.Context.empty()) {
      TRibbonContext* found = nullptr;
      // The search runs to the end, so of two contexts with the same name the later one is used.
      for (const auto& [name, c] : contexts)
        if (name == t.Context) found = c;
      if (!found) throw std::invalid_argument("Ribbon tab " + t.Name + " names the unknown context " + t.Context);
      tab->SetContext(found);
    }
    for (const TRibbonPaneDescription& p : t.Panes) {
      auto* pane = new TRibbonPane(Owner);
      pane->setObjectName(QString::fromStdString("Pane" + p.Name));
      pane->SetParentComponent(tab);
      KeepSource(pane, p.Caption, p.Hint);
      pane->SetCaption(Tx(p.Caption));
      pane->SetHint(Tx(p.Hint));
      pane->SetPriority(p.Priority);
      for (const TRibbonItemDescription& i : p.Items) {
        TRibbonBaseItem* item = nullptr;
        if (i.Kind == TRibbonItemKind::Spacer) {
          item = new TRibbonSpacer(Owner);
        } else if (i.Kind == TRibbonItemKind::Combo) {
          auto* combo = new TRibbonComboBox(Owner);
          item = combo;
          // A width of 0 or less keeps the combo box's own width.
          if (i.Width > 0) combo->SetWidth(i.Width);
          if (i.Command.empty()) throw std::invalid_argument("Ribbon combo box in pane " + p.Name + " names no command");
          // Without an ActionOf service the action is null, so any command counts as unknown and
          // throws.
          QAction* action = S.ActionOf ? S.ActionOf(i.Command) : nullptr;
          if (!action) throw std::invalid_argument("Ribbon item names the unknown command " + i.Command);
          combo->setObjectName(QString::fromStdString(i.Command));
          combo->SetAction(action);
        } else if (i.Kind == TRibbonItemKind::Gallery) {
          auto* gallery = new TRibbonGallery(Owner);
          item = gallery;
          if (i.Event.empty()) throw std::invalid_argument("Ribbon gallery in pane " + p.Name + " names no event");
          gallery->setObjectName(QString::fromStdString(i.Event));
          KeepSource(gallery, i.Caption, i.Hint);
          gallery->SetCaption(Tx(i.Caption));
          gallery->SetHint(Tx(i.Hint));
        } else {
          TRibbonSmallButton* button = i.Kind == TRibbonItemKind::Large ? new TRibbonLargeButton(Owner)
                                                                         : new TRibbonSmallButton(Owner);
          item = button;
          // Has to be set before SetAction, which runs ActionChange at once and looks up the
          // action's image through this function.
          button->ImageIndexOf = S.ImageIndexOf;
          if (i.BeginsColumn) button->SetTableBehaviour(TRibbonItemTableBehaviour::TbBeginsColumn);
          if (i.Toggle) button->SetButtonKind(TRibbonButtonKind::BkToggle);
          // Applied after Toggle, so an item with both flags ends up as BkButtonDropdown.
          if (i.Dropdown) {
            button->SetButtonKind(TRibbonButtonKind::BkButtonDropdown);
            // The menu is asked for by command id, or by event name when the item has no command.
            if (S.DropdownOf) button->SetDropdownMenu(S.DropdownOf(i.Command.empty() ? i.Event : i.Command));
          }
          // The command goes first: an item that names both a command and an event is bound to the
          // command and its event is not used.
          if (!i.Command.empty()) {
            QAction* action = S.ActionOf ? S.ActionOf(i.Command) : nullptr;
            if (!action) throw std::invalid_argument("Ribbon item names the unknown command " + i.Command);
            button->setObjectName(QString::fromStdString(i.Command));
            button->SetAction(action);
          } else if (!i.Event.empty()) {
            button->setObjectName(QString::fromStdString(i.Event));
            KeepSource(button, i.Caption, i.Hint);
            button->SetCaption(Tx(i.Caption));
            button->SetHint(Tx(i.Hint));
            if (!i.ImageName.empty() && S.ImageIndexOf)
              button->SetImageIndex(S.ImageIndexOf(QString::fromStdString(i.ImageName)));
            if (S.EventOf) button->OnClick = S.EventOf(i.Event);
          } else {
            throw std::invalid_argument("Ribbon item in pane " + p.Name + " has neither command nor event");
          }
        }
        if (i.Kind == TRibbonItemKind::Combo) {
          // Its own states: normal, and collapsed in a narrow window.
          item->SetParentComponent(pane);
          pane->Items().AddItem(item);
          continue;
        }
        // InitState narrows the allowed states to the default one, so it has to run before
        // SetAllowedStates, or the states set there would be lost. Spacers and galleries get no
        // wider set here and keep that single state.
        item->InitState();
        // A narrow window shrinks large buttons to small ones and small ones
        // to their images (the tab's fitting, pane by pane).
        if (i.Kind == TRibbonItemKind::Large)
          item->SetAllowedStates(StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal) |
                                 StateBit(TRibbonItemState::isLarge));
        else if (i.Kind == TRibbonItemKind::Small)
          item->SetAllowedStates(StateBit(TRibbonItemState::isCollapsed) | StateBit(TRibbonItemState::isNormal));
        item->SetParentComponent(pane);
        pane->Items().AddItem(item);
      }
      tab->Panes().AddItem(pane);
    }
    // Added once its panes are complete, so a throw while building a tab leaves that tab out of
    // the ribbon, while tabs finished earlier stay in it.
    Ribbon.Tabs().AddItem(tab);
  }
}

void RetranslateRibbon(TRibbonControl& Ribbon) {
  Ribbon.BeginUpdate();
  bool known = false;
  for (std::int32_t c = 0; c < Ribbon.Contexts().Count(); ++c) {
    TRibbonContext* context = Ribbon.Contexts().Items(c);
    const QString s = SourceOf(context, SourceCaption, known);
    if (known) context->SetCaption(Tx(s.toStdString()));
  }
  for (std::int32_t t = 0; t < Ribbon.Tabs().Count(); ++t) {
    TRibbonTab* tab = Ribbon.Tabs().Items(t);
    const QString s = SourceOf(tab, SourceCaption, known);
    if (known) tab->SetCaption(Tx(s.toStdString()));
    for (std::int32_t p = 0; p < tab->Panes().Count(); ++p) {
      TRibbonPane* pane = tab->Panes().Items(p);
      QString ps = SourceOf(pane, SourceCaption, known);
      if (known) pane->SetCaption(Tx(ps.toStdString()));
      ps = SourceOf(pane, SourceHint, known);
      if (known) pane->SetHint(Tx(ps.toStdString()));
      for (std::int32_t i = 0; i < pane->Items().Count(); ++i) {
        auto* button = dynamic_cast<TRibbonBaseButton*>(pane->Items().Items(i));
        // A bound button takes its texts from the action whenever the action changes; a
        // translation made here would compete with them.
        if (!button || button->Action()) continue;
        QString is = SourceOf(button, SourceCaption, known);
        if (known) button->SetCaption(Tx(is.toStdString()));
        is = SourceOf(button, SourceHint, known);
        if (known) button->SetHint(Tx(is.toStdString()));
      }
    }
  }
  Ribbon.EndUpdate();
}

std::vector<std::string> RibbonCommandIds(const TRibbonDescription& D) {
  std::vector<std::string> ids;
  for (const TRibbonTabDescription& t : D.Tabs)
    for (const TRibbonPaneDescription& p : t.Panes)
      for (const TRibbonItemDescription& i : p.Items)
        if (!i.Command.empty()) ids.push_back(i.Command);
  return ids;
}

// Compares plain pointers, so a null Action yields the buttons whose Action() is null.
std::vector<TRibbonBaseButton*> RibbonButtonsOf(TRibbonControl& Ribbon, const QAction* Action) {
  std::vector<TRibbonBaseButton*> result;
  for (std::int32_t t = 0; t < Ribbon.Tabs().Count(); ++t) {
    TRibbonTab* tab = Ribbon.Tabs().Items(t);
    for (std::int32_t p = 0; p < tab->Panes().Count(); ++p)
      for (std::int32_t i = 0; i < tab->Panes().Items(p)->Items().Count(); ++i) {
        auto* b = dynamic_cast<TRibbonBaseButton*>(tab->Panes().Items(p)->Items().Items(i));
        if (b && b->Action() == Action) result.push_back(b);
      }
  }
  return result;
}

// Goes by membership and not by visibility: an item in a hidden pane still gives its tab.
TRibbonTab* RibbonTabOf(TRibbonControl& Ribbon, const TRibbonBaseItem* Item) {
  for (std::int32_t t = 0; t < Ribbon.Tabs().Count(); ++t) {
    TRibbonTab* tab = Ribbon.Tabs().Items(t);
    for (std::int32_t p = 0; p < tab->Panes().Count(); ++p)
      if (tab->Panes().Items(p)->Items().IndexOf(Item) >= 0) return tab;
  }
  return nullptr;
}
