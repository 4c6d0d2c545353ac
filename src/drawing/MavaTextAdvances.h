#pragma once
// What the installed fonts allow to say about a text's width without
// shaping it.
#include <QFont>
#include <QStringView>

// Whether Text in Font is printable ASCII in one of the Liberation faces.
// Those faces kern pairs only ever closer and map each such character to one
// glyph (tests/viewports checks every ASCII pair), so the shaped width of
// the text is at most the sum of its characters' own advances, and equal to
// it only when no pair is kerned.
inline bool KernsOnlyCloser(const QFont& Font, QStringView Text) {
  const QString Family = Font.family();
  if (Family != u"Liberation Sans" && Family != u"Liberation Serif" && Family != u"Liberation Mono") return false;
  for (QChar C : Text)
    if (C.unicode() < 0x20 || C.unicode() > 0x7E) return false;
  return true;
}
