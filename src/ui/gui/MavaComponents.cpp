/*
 * Measures a combo box's entries in its own font, lets DropDownWidth decide the list width from
 * them, and applies the result to the list's view.
 */
#include "ui/gui/MavaComponents.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>

#include "ui/MavaDialogControlRules.h"

bool TMavaLabel::CaptionIsText() const {
  return MavaLabelCaptionIsText(text().toStdString(), objectName().toStdString());
}

int DropDownListWidth(const QComboBox* Combo, int Minimum) {
  const QFontMetrics M(Combo->font());
  std::vector<int> Widths;
  Widths.reserve(static_cast<std::size_t>(Combo->count()));
  for (int i = 0; i < Combo->count(); ++i) Widths.push_back(M.horizontalAdvance(Combo->itemText(i)));
  const int Bar = Combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Combo);
  const int Thumb = Combo->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, Combo);
  return DropDownWidth(Minimum, Combo->width(), Widths, Bar, Thumb);
}

void AdjustDropDownWidth(QComboBox* Combo, int Minimum) {
  // A null combo box is ignored here, but DropDownListWidth needs a real one.
  if (!Combo) return;
  // Qt refuses negative minimum sizes, hence the floor of 0.
  Combo->view()->setMinimumWidth(std::max(DropDownListWidth(Combo, Minimum), 0));
}
