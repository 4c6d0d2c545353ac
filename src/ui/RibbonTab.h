#pragma once
// A ribbon tab (a caption in the tab bar and, while active, a row of panes
// fitted to the ribbon's width by shrinking and growing their items in the
// order of the panes' priorities), the ribbon's collection of tabs, and the
// contexts: coloured groups of tabs that are shown and hidden together.
//
// Everything here is headless: the ribbon control (ui/RibbonControl) lays
// tabs out, paints them into its back buffer and routes the mouse to them.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QString>

#include "ui/RibbonPane.h"

class TRibbonControl;
class TRibbonContext;

class TRibbonTab : public TRibbonComponent {
 public:
  explicit TRibbonTab(QObject* Owner = nullptr);
  ~TRibbonTab() override;
  std::string ClassName() const override { return "TRibbonTab"; }

  TRibbonPanes& Panes() { return *FPanes; }
  const TRibbonPanes& Panes() const { return *FPanes; }

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  TRibbonContext* Context() const { return FContext.data(); }
  // Stored; the ribbon shows the change at its next layout.
  void SetContext(TRibbonContext* Value);
  std::int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(std::int32_t Value);
  // Its own flag and, with a context, the context's Visible.
  bool GetVisible() const;
  bool VisibleFlag() const { return FVisible; }
  void SetVisible(bool Value);

  void SetDispatch(TRibbonBaseToolbarDispatch* Value);
  void SetAppearance(TRibbonAppearance* Value);
  void SetImages(TRibbonImageList* Value);
  TRibbonBaseToolbarDispatch* Dispatch() const { return FDispatch; }
  TRibbonAppearance* Appearance() const { return FAppearance; }
  // The ribbon that shows the tab (its collection's root), or null.
  TRibbonControl* Ribbon() const;

  // Lays the panes out in R (the ribbon's tab contents rectangle).
  void SetRect(const T2DIntRect& R);
  void Draw(QImage& Bitmap, const T2DIntRect& ClipRect) const;
  const T2DIntRect& PanesRect() const { return FPanesRect; }
  const T2DIntRect& HelpButtonRect() const { return FHelpButtonRect; }
  bool HasHelpButton() const { return !(FHelpButtonRect == T2DIntRect{}); }
  // The visible panes sorted by priority (built on demand).
  const std::vector<TRibbonPane*>& PaneOrder();
  void ForgetPaneOrder() { FPaneOrder.clear(); }

  TRibbonComponent* ItemAt(const T2DIntCoord& Point) override;
  void ClosePopups(TRibbonComponent* Except) override;
  void MouseDown(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y);
  void MouseMove(std::uint32_t Shift, std::int32_t X, std::int32_t Y);
  void MouseUp(TRibbonMouseButton Button, std::uint32_t Shift, std::int32_t X, std::int32_t Y);
  void MouseLeave();
  void DoClick() {
    if (OnClick) OnClick();
  }
  void RemovePane(TRibbonPane* Pane) { FPanes->Remove(Pane); }
  // The width the panes took at the last layout (the last spacing included).
  std::int32_t UsedWidth() const { return FUsedWidth; }

  std::function<void()> OnClick;

  // Element kinds of the mouse routing: none, the tab's own area, a pane.
  struct TElement {
    std::uint8_t Kind = 0;
    std::int32_t Index = -1;
    bool operator==(const TElement&) const = default;
  };

 private:
  std::int32_t PlacePanes(const T2DIntRect& R);
  std::int32_t PaneIndexAt(std::int32_t X, std::int32_t Y) const;
  TRibbonPane* PaneOf(std::int32_t Index) const;
  std::int32_t RibbonHelpContext() const;

  TElement FHovered, FCaptured;
  TRibbonBaseToolbarDispatch* FDispatch = nullptr;
  TRibbonAppearance* FAppearance = nullptr;
  TRibbonImageList* FImages = nullptr;
  QString FCaption;
  QPointer<TRibbonContext> FContext;
  std::int32_t FHelpContext = 0;
  bool FVisible = true;
  std::unique_ptr<TRibbonPanes> FPanes;
  T2DIntRect FPanesRect{}, FHelpButtonRect{};
  std::vector<TRibbonPane*> FPaneOrder;
  std::int32_t FUsedWidth = 0;
};

class TRibbonTabs : public TRibbonCollection {
 public:
  using TRibbonCollection::TRibbonCollection;
  TRibbonTab* Items(std::int32_t Index) const { return static_cast<TRibbonTab*>(Item(Index)); }
  void SetDispatch(TRibbonBaseToolbarDispatch* Value);
  void SetAppearance(TRibbonAppearance* Value);
  void SetImages(TRibbonImageList* Value);

 protected:
  void Notify(TRibbonComponent* Item, TOperation Operation) override;
  void Update() override;

 private:
  TRibbonBaseToolbarDispatch* FDispatch = nullptr;
  TRibbonAppearance* FAppearance = nullptr;
  TRibbonImageList* FImages = nullptr;
};

class TRibbonContext : public TRibbonComponent {
 public:
  explicit TRibbonContext(QObject* Owner = nullptr);
  std::string ClassName() const override { return "TRibbonContext"; }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  TGraphicsColor Color() const { return FColor; }
  void SetColor(TGraphicsColor Value);
  bool Visible() const { return FVisible; }
  // Hiding the context of the active tab moves the ribbon to the nearest
  // tab before it that is still shown, without OnTabChanged.
  void SetVisible(bool Value);
  void SetDispatch(TRibbonBaseToolbarDispatch* Value) { FDispatch = Value; }

 private:
  TRibbonBaseToolbarDispatch* FDispatch = nullptr;
  QString FCaption;
  TGraphicsColor FColor = 0x00C0C0C0;
  bool FVisible = true;
};

class TRibbonContexts : public TRibbonCollection {
 public:
  using TRibbonCollection::TRibbonCollection;
  TRibbonContext* Items(std::int32_t Index) const { return static_cast<TRibbonContext*>(Item(Index)); }
  void SetDispatch(TRibbonBaseToolbarDispatch* Value);

 protected:
  void Notify(TRibbonComponent* Item, TOperation Operation) override;
  void Update() override;

 private:
  TRibbonBaseToolbarDispatch* FDispatch = nullptr;
};
