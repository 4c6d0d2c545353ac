#pragma once
// Window layouts of the run on Qt windows (app/MavaFormStorage keeps them):
// a window stores its bounds, state and the state of some of its parts when
// it closes and gets them back when it opens again; placement always keeps
// it on a monitor. Windows are keyed by their object name, parts by theirs.
//
// Parts: a checkable QAction stores whether it is checked; any other object
// stores its dynamic property "layoutState" (a string the window fills, e.g.
// a viewport's settings) and gets it back in the same property.
#include <QList>

class QObject;
class QWidget;
class QClipboard;

#include <QObject>
#include <functional>

// Sets the window's bounds, kept on a monitor (the one holding most of it).
void SetFormBoundsOnScreen(QWidget* Form, int Left, int Top, int Width, int Height);
void StoreFormLayout(QWidget* Form, const QList<QObject*>& Extras = {});
// False when no layout was stored for the window (it keeps its own bounds).
bool RestoreFormLayout(QWidget* Form, const QList<QObject*>& Extras = {});

// Calls OnChange whenever the clipboard's contents change; owned by the
// window that makes it.
class TClipboardListener : public QObject {
public:
  explicit TClipboardListener(QObject* Owner);
  std::function<void()> OnChange;
};
