/*
 * Copies a window's bounds, maximised state and named parts into the layout store and back. Both
 * directions use the object names as keys, so a window and its parts must carry the same names
 * each time. Restoring runs the stored rectangle through PlaceOnMonitors with the monitors present
 * now, which may not be those of the time of storing.
 */
#include "app/gui/MavaFormStorageGui.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/MavaFormStorage.h"

namespace {

std::vector<TMavaRect> Monitors() {
  std::vector<TMavaRect> Result;
  QScreen* Primary = QGuiApplication::primaryScreen();
  auto Add = [&](QScreen* S) {
    const QRect A = S->availableGeometry();
    Result.push_back({A.left(), A.top(), A.width(), A.height()});
  };
  // The primary screen goes first and is skipped in the loop below, so it is listed once.
  if (Primary) Add(Primary);
  for (QScreen* S : QGuiApplication::screens())
    if (S != Primary) Add(S);
  return Result;
}

std::string Key(const QObject* O) { return O->objectName().toStdString(); }

}  // namespace

void SetFormBoundsOnScreen(QWidget* Form, int Left, int Top, int Width, int Height) {
  const TMavaRect R = PlaceOnMonitors({Left, Top, Width, Height}, Monitors());
  Form->setGeometry(R.Left, R.Top, R.Width, R.Height);
}

void StoreFormLayout(QWidget* Form, const QList<QObject*>& Extras) {
  if (!Form || Form->objectName().isEmpty()) return;
  TMavaFormLayout L;
  // The geometry of a maximised window is that of the screen; its normal geometry is stored
  // instead, so that leaving the maximised state after a restore gives the user's own size.
  const QRect G = Form->isMaximized() ? Form->normalGeometry() : Form->geometry();
  L.Bounds = {G.left(), G.top(), G.width(), G.height()};
  L.WindowState = Form->isMaximized() ? 2 : 0;
  for (const QObject* O : Extras) {
    if (!O || O->objectName().isEmpty()) continue;
    if (const auto* A = qobject_cast<const QAction*>(O); A && A->isCheckable())
      L.Extras[Key(O)] = A->isChecked() ? "1" : "0";
    else if (O->property("layoutState").isValid())
      L.Extras[Key(O)] = O->property("layoutState").toString().toStdString();
  }
  FormStorage().Store(Key(Form), L);
}

bool RestoreFormLayout(QWidget* Form, const QList<QObject*>& Extras) {
  if (!Form) return false;
  const TMavaFormLayout* L = FormStorage().Find(Key(Form));
  if (!L) return false;
  // Bounds come before the state, so that they become the size the window falls back to when it is
  // no longer maximised.
  SetFormBoundsOnScreen(Form, L->Bounds.Left, L->Bounds.Top, L->Bounds.Width, L->Bounds.Height);
  if (L->WindowState == 2) Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
  for (QObject* O : Extras) {
    if (!O) continue;
    const auto It = L->Extras.find(Key(O));
    if (It == L->Extras.end()) continue;
    if (auto* A = qobject_cast<QAction*>(O); A && A->isCheckable())
      A->setChecked(It->second == "1");
    else
      O->setProperty("layoutState", QString::fromStdString(It->second));
  }
  return true;
}

TClipboardListener::TClipboardListener(QObject* Owner) : QObject(Owner) {
  if (QClipboard* C = QGuiApplication::clipboard())
    connect(C, &QClipboard::dataChanged, this, [this] {
      // Tested at each signal, so OnChange may be set after the listener is made or cleared later.
      if (OnChange) OnChange();
    });
}
