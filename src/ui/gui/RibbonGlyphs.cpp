/*
 * Renders SVG resources by name into an image list, one picture per name in the same order, and
 * lists the names on offer.
 */
#include "ui/gui/RibbonGlyphs.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>

TRibbonGlyphs::TRibbonGlyphs(const QStringList& Names, int Size) : FNames(Names), FImages(Size, Size) {
  for (const QString& name : Names) {
    QImage p(Size, Size, QImage::Format_ARGB32_Premultiplied);
    p.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/ribbon/%1.svg").arg(name));
    if (svg.isValid()) {
      QPainter painter(&p);
      svg.render(&painter, QRectF(0, 0, Size, Size));
    }
    FImages.Add(p.convertToFormat(QImage::Format_ARGB32));
  }
}

QStringList TRibbonGlyphs::Available() {
  QStringList names;
  // Chopping four characters drops the suffix: "open.svg" gives "open".
  for (const QString& f : QDir(QStringLiteral(":/ribbon")).entryList({QStringLiteral("*.svg")}))
    names << f.chopped(4);
  return names;
}
