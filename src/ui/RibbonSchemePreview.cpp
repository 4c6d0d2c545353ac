/*
 * Paints a miniature ribbon in the colours of one scheme and gives each scheme its display name.
 * The picture is built from back to front: header strip, active tab, tab body, pane, then a
 * highlighted button and a caption line, with later parts painted over earlier ones.
 */
#include "ui/RibbonSchemePreview.h"

#include "ui/GUITools.h"
#include "ui/RibbonPopup.h"

QImage RibbonSchemePreview(TRibbonStyle Style, std::int32_t W, std::int32_t H) {
  if (W < 8 || H < 8) return {};
  TRibbonAppearance a;
  a.Reset(Style);
  QImage p(W, H, QImage::Format_BGR888);
  const T2DIntRect all{0, 0, W - 1, H - 1};
  // The strip takes three tenths of the height, rounded down: 12 rows of 40. The tab body starts
  // at the next row.
  const std::int32_t strip = H * 3 / 10;
  TGUITools::DrawGradient(p, {0, 0, W - 1, strip - 1}, a.Headercolor(), a.Headercolor(), TBackgroundKind::BkSolid);
  // The active tab, then the tab body with one pane.
  TGUITools::DrawGradient(p, {W / 8, strip / 3, W / 2, strip - 1}, a.Tab.GradientFromColor, a.Tab.GradientFromColor,
                          TBackgroundKind::BkSolid);
  const T2DIntRect body{0, strip, W - 1, H - 1};
  TGUITools::DrawGradient(p, body, a.Tab.GradientFromColor, a.Tab.GradientToColor, a.Tab.GradientType);
  RibbonFrameRect(p, body, a.Tab.BorderColor, all);
  const T2DIntRect pane{3, strip + 3, W - 4, H - 4};
  TGUITools::DrawGradient(p, pane, a.Pane.GradientFromColor, a.Pane.GradientToColor, a.Pane.GradientType);
  RibbonFrameRect(p, pane, a.Pane.BorderDarkColor, all);
  // The sizes follow the pane: with Left 3, Top 15, width 54 and height 22 the button runs from 6
  // to 3 + 108 / 5 = 24 across and from 18 to 29 down.
  const T2DIntRect button{pane.Left + 3, pane.Top + 3, pane.Left + (pane.Width() * 2) / 5,
                          pane.Top + 3 + pane.Height() / 2};
  if (button.Width() > 2 && button.Height() > 2)
    RibbonFramedRect(p, button, a.Element.HotTrackGradientFromColor, a.Element.HotTrackFrameColor, all);
  const std::int32_t y = pane.Bottom - 3;
  // In a low picture the button reaches down to this row, and the line is left out instead of
  // crossing it.
  if (y > button.Bottom) TGUITools::DrawHLine(p, pane.Left + 3, pane.Right - 3, y, a.Element.IdleCaptionColor, all);
  return p.convertToFormat(QImage::Format_ARGB32);
}

const char* RibbonSchemeName(TRibbonStyle Style) {
  switch (Style) {
    case TRibbonStyle::rs2007Blue: return "Blue";
    case TRibbonStyle::rs2007Silver: return "Silver";
    case TRibbonStyle::rs2007SilverTurquoise: return "Silver and turquoise";
    case TRibbonStyle::rsMetroLight: return "Light";
    case TRibbonStyle::rsMetroDark: return "Dark";
    case TRibbonStyle::rsOffice2019White: return "White";
    case TRibbonStyle::rsOffice2019Gray: return "Grey";
    case TRibbonStyle::rsOffice2019Black: return "Black";
    case TRibbonStyle::rsOrlavo2020: return "Orlavo";
  }
  // A value outside the list gives an empty string, not null, so the result can be used as text
  // directly.
  return "";
}
