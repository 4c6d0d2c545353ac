#pragma once
// A recent model file as an entry of a ribbon button's drop-down menu: an
// action whose caption, enabled state and click are the entry's, with the
// four detail lines (folder, version, date, who holds the file locked or
// saved it last) and the model's preview that the ribbon draws beside it.
// Every text is plain: names from files are never read as markup.
#include <QAction>
#include <QImage>
#include <QPointer>

class TRibbonDropdownQMenu;

class TRibbonFileMenuItem final : public QAction {
 public:
  TRibbonFileMenuItem(const QString& Caption, QObject* Parent) : QAction(Caption, Parent) {}

  QString DateText;
  QString FileName;  // the full path (used by the window, not drawn)
  QString Folder;
  QString VersionText;
  bool Locked = false;
  QString LockedBy;
  QString EditedBy;  // empty when it is the current user
  QImage Preview;

  // Hands the details to the menu that draws the entry; again after any
  // change (the lock state before each opening).
  void Publish(TRibbonDropdownQMenu& Menu);
};
