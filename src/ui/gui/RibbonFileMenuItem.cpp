/*
 * Copies the action's texts and lock state into a menu entry as UTF-16 and registers it with the
 * drop-down menu under the action's pointer.
 */
#include "ui/gui/RibbonFileMenuItem.h"

#include "ui/gui/RibbonPaneView.h"

void TRibbonFileMenuItem::Publish(TRibbonDropdownQMenu& Menu) {
  TRibbonMenuEntry e;
  e.IsFileEntry = true;
  e.DateText = DateText.toStdU16String();
  e.FileName = FileName.toStdU16String();
  e.Folder = Folder.toStdU16String();
  e.VersionText = VersionText.toStdU16String();
  e.Locked = Locked;
  e.LockedBy = LockedBy.toStdU16String();
  e.EditedBy = EditedBy.toStdU16String();
  Menu.SetFileEntry(this, e, Preview);
}
