#pragma once
// Dialogs that open showing all they hold. Qt opens a window at its size
// hint but stops it at two thirds of the screen, and a scroll area's size
// hint stops at 36 x 24 lines of text, so a long list or a wide page opened
// clipped or scrolling although the screen had room for it.
#include <QScrollArea>

class QWidget;

// A scroll area whose size hint is all its contents, with room for a
// vertical scroll bar: it scrolls only when the screen is too small.
class TMavaWholeScrollArea : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override;
};

// Resizes a window to Size, within the screen it opens on (room left for
// its frame and title bar).
void ResizeWithinScreen(QWidget& Window, QSize Size);

// Resizes a dialog to its size hint, within the screen it opens on.
void FitDialogToContents(QWidget& Dialog);
