/*
 * Measures and draws text with Qt fonts. Extent and Draw both get their font from ToQFont, so a
 * measured size belongs to the font that is drawn.
 */
#include "platform/gui/QtTextMeasurer.h"

#include <QColor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

QFont TQtTextMeasurer::ToQFont(const TTextFont& Font) {
  QFont f = QGuiApplication::font();
  const QString family = QString::fromStdString(Font.Name);
  if (Font.Name != "default" && QFontDatabase::hasFamily(family)) f.setFamily(family);
  if (Font.Height > 0) f.setPixelSize(Font.Height);
  f.setBold(Font.Bold);
  return f;
}

TTextExtent TQtTextMeasurer::Extent(const std::u16string& Text, const TTextFont& Font) const {
  const QFontMetrics m(ToQFont(Font));
  const QString s = QString::fromStdU16String(Text);
  return {m.horizontalAdvance(s), m.height()};
}

void TQtTextMeasurer::Draw(QImage& Picture, std::int32_t X, std::int32_t Y, const std::u16string& Text,
                           const TTextFont& Font, std::int32_t Color) const {
  if (Picture.isNull()) return;
  QPainter p(&Picture);
  const QFont f = ToQFont(Font);
  p.setFont(f);
  // Red sits in the low byte: 0x0000FF is pure red.
  p.setPen(QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF));
  // drawText expects the baseline, so the ascent is added to make Y the top of the text.
  p.drawText(X, Y + QFontMetrics(f).ascent(), QString::fromStdU16String(Text));
}
