#pragma once
// The parts of a ribbon (tabs, contexts, panes, items) as components, the
// ordered collections that reference them, and the one dispatch through which
// every part reports a change upwards.
//
// Components are QObjects owned by the window (the QObject parent); the
// ribbon, tab or pane that shows a component is its parent component, a
// reference only. A collection never owns its items: it lists them in display
// order and can rebuild that order from a list of component names, skipping
// names the window does not hold. A component that is destroyed leaves its
// collection on its own, so no collection keeps a dangling entry.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "platform/TextMeasurer.h"
#include "ui/RibbonAppearance.h"
#include "ui/RibbonGeometry.h"

class TRibbonCollection;
class IRibbonPopupFactory;

// A programming error inside the ribbon (an index out of range and the like).
class InternalException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The dispatch interface. The ribbon implements the toolbar dispatch; the
// kinds of notice are appearance (colours), items (parts added, removed,
// shown or hidden: check the tabs again and lay out), metrics (sizes: lay
// out and repaint) and visuals (repaint only). An implementation lays out and
// paints nothing while its update counter is above 0.
class TRibbonBaseDispatch {
 public:
  virtual ~TRibbonBaseDispatch() = default;
};

class TRibbonBaseAppearanceDispatch : public TRibbonBaseDispatch, public IRibbonAppearanceDispatch {};

class TRibbonBaseToolbarDispatch : public TRibbonBaseAppearanceDispatch {
 public:
  virtual void NotifyItemsChanged() = 0;
  void NotifyMetricsChanged() override = 0;
  virtual void NotifyVisualsChanged() = 0;
  // What measures text for layouts; null while the ribbon cannot measure.
  virtual const ITextMeasurer* GetTextMeasurer() = 0;
  // The effective resolution the ribbon lays out in (96 at 100 per cent).
  virtual std::int32_t GetPixelsPerInch() { return 96; }
  // A point in ribbon client coordinates as a screen point.
  virtual T2DIntCoord ClientToScreen(const T2DIntCoord& Point) = 0;
  // What makes the pop-ups of combo boxes and galleries (the widgets half);
  // null where nothing can open, as in headless layouts.
  virtual IRibbonPopupFactory* GetPopupFactory() { return nullptr; }
};

// The text font of a ribbon font at a resolution (points to pixels).
TTextFont RibbonTextFont(const TRibbonFont& Font, std::int32_t PixelsPerInch);

class TRibbonComponent : public QObject {
 public:
  explicit TRibbonComponent(QObject* Owner = nullptr);
  ~TRibbonComponent() override;

  // The class name without the "Ribbon" after the leading T, for naming new
  // components ("TRibbonPane" -> "TPane").
  virtual std::string GetDefaultNameBase() const;
  virtual TRibbonComponent* ItemAt(const T2DIntCoord& Point);
  // Closes every open drop-down of this component and its children but that
  // of Except (null closes all).
  virtual void ClosePopups(TRibbonComponent* Except);
  // The class name as the program knows it (for messages and naming).
  virtual std::string ClassName() const { return "TRibbonComponent"; }

  TRibbonComponent* GetParentComponent() const { return FParent.data(); }
  bool HasParent() const { return FParent != nullptr; }
  virtual void SetParentComponent(TRibbonComponent* Value) { FParent = Value; }
  TRibbonCollection* Collection() const { return FCollection; }
  bool Destroying() const { return FDestroying; }

 private:
  friend class TRibbonCollection;
  QPointer<TRibbonComponent> FParent;
  TRibbonCollection* FCollection = nullptr;
  bool FDestroying = false;
};

class TRibbonCollection {
 public:
  enum class TOperation { opInsert, opRemove };

  explicit TRibbonCollection(TRibbonComponent* RootComponent);
  virtual ~TRibbonCollection();
  TRibbonCollection(const TRibbonCollection&) = delete;
  TRibbonCollection& operator=(const TRibbonCollection&) = delete;

  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  // Throws InternalException for an index outside 0..Count-1.
  TRibbonComponent* Item(std::int32_t Index) const;
  std::int32_t IndexOf(const TRibbonComponent* Item) const;
  void AddItem(TRibbonComponent* Item);
  void Delete(std::int32_t Index);
  void Remove(TRibbonComponent* Item);

  // The stored order: one component name per item.
  QStringList WriteNames() const;
  // Keeps Names for ProcessNames.
  void ReadNames(const QStringList& Names);
  bool NamesResolved() const { return FNamesResolved; }
  // Rebuilds the list from the pending names, each looked up among Owner's
  // components; names Owner does not hold are skipped.
  void ProcessNames(QObject* Owner);
  TRibbonComponent* RootComponent() const { return FRoot; }

 protected:
  // Called before the list changes, and Update after.
  virtual void Notify(TRibbonComponent* Item, TOperation Operation);
  virtual void Update();

 private:
  friend class TRibbonComponent;
  void ForgetDestroyed(TRibbonComponent* Item);
  std::vector<TRibbonComponent*> FItems;
  QStringList FPendingNames;
  bool FNamesResolved = true;
  TRibbonComponent* FRoot;
};
