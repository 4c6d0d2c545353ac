#pragma once
// TMavaButton: the program's push button with an image of an image list and
// a caption. It can be flat (no face unless hovered, pressed or checked),
// can show as pressed (Checked), takes the focus when clicked, and can follow
// a QAction of the command registry: caption, enabled and checked state,
// hint, visibility and image (the action's "imageIndex" property) come from
// the action, and a click triggers the action instead of OnClick, so a
// command never runs twice. Its image box is ButtonImageBox; a caption too
// wide for its box wraps to several centred lines.
#include <functional>

#include <QAbstractButton>
#include <QPointer>

class QAction;
class TRibbonImageList;

class TMavaButton : public QAbstractButton {
public:
  explicit TMavaButton(QWidget* Parent = nullptr);

  void SetImages(const TRibbonImageList* Images);  // not owned
  const TRibbonImageList* Images() const { return FImages; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Index);
  bool HasImage() const;
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  void SetAction(QAction* Action);
  QAction* Action() const { return FAction; }
  std::function<void(TMavaButton*)> OnClick;

  bool Hot() const { return FHot; }
  // The image and text boxes in widget coordinates (inclusive edges).
  QRect ImageRect() const;
  QRect TextRect() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

private:
  void FollowAction();
  void Clicked();
  const TRibbonImageList* FImages = nullptr;
  int FImageIndex = -1;
  bool FFlat = false;
  bool FChecked = false;
  bool FHot = false;
  QPointer<QAction> FAction;
};
