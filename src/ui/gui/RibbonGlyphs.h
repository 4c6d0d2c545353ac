#pragma once
// The ribbon's own glyphs, drawn for the program as SVG and rendered at a
// size in device pixels (16 or 32 logical pixels times the device pixel
// ratio), in a list addressed by name.
#include <QString>
#include <QStringList>

#include "ui/RibbonImageList.h"

class TRibbonGlyphs {
 public:
  // Renders every glyph of Names at Size x Size device pixels; a name
  // without a glyph gets a transparent picture, so indexes stay stable.
  TRibbonGlyphs(const QStringList& Names, int Size);
  TRibbonImageList& Images() { return FImages; }
  // -1 for a name that is not in the list.
  int IndexOf(const QString& Name) const { return static_cast<int>(FNames.indexOf(Name)); }
  static QStringList Available();

 private:
  QStringList FNames;
  TRibbonImageList FImages;
};
