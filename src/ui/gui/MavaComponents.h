#pragma once
// Small pieces of the dialogs: the label whose caption the translation tools
// take as real text only when it is not a unit placeholder or a default,
// and the widening of a combo box's drop-down list to its widest entry.
#include <QLabel>

class QComboBox;

class TMavaLabel : public QLabel {
public:
  explicit TMavaLabel(const QString& Text = QString(), QWidget* Parent = nullptr) : QLabel(Text, Parent) {}
  bool CaptionIsText() const;
};

// Sets the width of Combo's drop-down list: Minimum when that is at least
// the combo box's width, else its widest entry plus the scroll bar and a
// margin. -1 makes the list as wide as the widest entry needs.
void AdjustDropDownWidth(QComboBox* Combo, int Minimum);
// The width AdjustDropDownWidth gives.
int DropDownListWidth(const QComboBox* Combo, int Minimum);
