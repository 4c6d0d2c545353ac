#pragma once
// TMavaColorDialog: a panel showing a colour with a "..." strip at its right
// that opens the shared colour dialog. Only a left press on the strip (its
// edges included) opens it, or Space and Enter while the panel has the
// focus; an accepted choice is stored, shown and reported by OnSelectColor.
// Setting the colour in code reports nothing.
#include <functional>
#include <optional>

#include <QColor>
#include <QWidget>

class TMavaColorDialog : public QWidget {
public:
  explicit TMavaColorDialog(QWidget* Parent = nullptr);

  QColor Color() const { return FColor; }
  void SetColor(const QColor& Value);
  std::function<void(TMavaColorDialog*)> OnSelectColor;
  // The strip, in widget coordinates.
  QRect ButtonRect() const;
  QSize sizeHint() const override { return {90, 23}; }

  // The shared dialog: asks for a colour starting from Initial; nullopt when
  // the user cancels. Tests put their own in its place.
  using TChooser = std::function<std::optional<QColor>(const QColor& Initial, QWidget* Parent)>;
  static void SetChooser(TChooser Chooser);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  void Choose();
  QColor FColor{0xC0, 0xC0, 0xC0};
};
