/*
 * Declares the Qt implementation of the file dialog interface, returning one result per request.
 */
#pragma once
#include "platform/FileDialogService.h"

// File dialogs on Qt Widgets.
class TQtFileDialogService final : public IFileDialogService {
public:
  TFileDialogResult OpenFile(const TFileDialogRequest& Request) override;
  TFileDialogResult SaveFile(const TFileDialogRequest& Request) override;
};
