#pragma once
// The picture service of the GUI: hidden OpenGL viewports that render
// pictures of the model (preview, report pictures) and the copy of the main
// window that stands in when no picture can be rendered. The start routine
// installs it once (InstallPictureService).
#include "model/TavrenUnit.h"

class TMavaQtPictureService final : public IMavaPictureService {
public:
  std::unique_ptr<IMavaPictureViewport> CreatePictureViewport() override;
  QImage GrabMainWindow() override;
};

// Installs one process-wide TMavaQtPictureService (idempotent).
void InstallPictureService();
