/*
 * Passes the colours through the other SetCustomColors overload and writes the resulting text
 * entries into Qt's custom colour slots.
 */
#include "foundation/gui/MavaColorDialogs.h"

#include <QColorDialog>

#include <string>

void SetCustomColors(QColorDialog* /*Dialog: Qt keeps the custom colours for all dialogs*/,
                     const std::vector<TColor>& Colors) {
  std::vector<std::string> entries;
  SetCustomColors(entries, Colors);
  const int slotCount = QColorDialog::customCount();
  for (int i = 0; i < slotCount; ++i) {
    QColor color(Qt::white);
    if (i < static_cast<int>(entries.size())) {
      const std::string& e = entries[static_cast<size_t>(i)];
      // The hex digits follow the "="; without one, npos + 1 wraps to 0 and the whole entry is
      // parsed.
      const TColor c = static_cast<TColor>(std::stoul(e.substr(e.find('=') + 1), nullptr, 16));
      color = QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    QColorDialog::setCustomColor(i, color);
  }
}
