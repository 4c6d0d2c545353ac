#pragma once
// Text measured and written with the desktop's fonts. A family the machine
// lacks ("Segoe UI" on most Linux desktops) and the name "default" both give
// the desktop's interface font, so a scheme never ends in a substitute chosen
// by accident.
#include <QFont>

#include "platform/TextMeasurer.h"

class TQtTextMeasurer final : public ITextMeasurer {
 public:
  TTextExtent Extent(const std::u16string& Text, const TTextFont& Font) const override;
  void Draw(QImage& Picture, std::int32_t X, std::int32_t Y, const std::u16string& Text, const TTextFont& Font,
            std::int32_t Color) const override;
  // The QFont for a font description: the family when installed, else the
  // desktop's interface font; Height in pixels (0: the desktop's size).
  static QFont ToQFont(const TTextFont& Font);
};
