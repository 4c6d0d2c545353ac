/*
 * Adapts an OpenGL viewport to the picture interface of the model and supplies a window grab as
 * the other source of pictures. A caller creates a viewport, sets view and handlers, and gets a
 * QImage from Render, which draws through the handlers.
 */
#include "model/gui/TavrenPictureViewport.h"

#include <QApplication>
#include <QMainWindow>

#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

// A TMavaOpenGLViewport without parent, never shown: it renders through its
// own offscreen context.
class TQtPictureViewport final : public IMavaPictureViewport {
public:
  void Setup(TMavaView View, TMavaViewportMode Mode, TColor Background, double Angle, double Elevation) override {
    FViewport.SetView(View);
    FViewport.SetViewportMode(Mode);
    FViewport.SetColor(Background);
    FViewport.SetAngle(Angle);
    FViewport.SetElevation(Elevation);
  }
  void SetHandlers(TRedraw Redraw, TExtents Extents) override {
    FViewport.OnRedraw = [Redraw = std::move(Redraw)](TMavaOpenGLViewport& Sender, std::int32_t) {
      // An empty handler is allowed and draws nothing; an empty extents handler likewise leaves
      // Min and Max as they came in.
      if (Redraw) Redraw(Sender);
    };
    FViewport.OnRequestExtents = [Extents = std::move(Extents)](TMavaOpenGLViewport&, T3DCoordinate& Min,
                                                                T3DCoordinate& Max) {
      if (Extents) Extents(Min, Max);
    };
  }
  void ZoomExtents(bool ResetZoom) override { FViewport.ZoomExtents(ResetZoom); }
  void SetZoom(double Zoom) override { FViewport.SetZoom(Zoom); }
  QImage Render(std::int32_t Width, std::int32_t Height, TColor Background) override {
    return FViewport.RenderToBitmap(Width, Height, Background);
  }

private:
  TMavaOpenGLViewport FViewport;
};

}  // namespace

std::unique_ptr<IMavaPictureViewport> TMavaQtPictureService::CreatePictureViewport() {
  return std::make_unique<TQtPictureViewport>();
}

QImage TMavaQtPictureService::GrabMainWindow() {
  // Top-level widgets exist only under a QApplication; with no application, or one without
  // widgets, the result is a null image.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* Main = qobject_cast<QMainWindow*>(W); Main && Main->isVisible()) return Main->grab().toImage();
  return {};
}

void InstallPictureService() {
  // The static object lives until the program ends, so the installed pointer stays valid, and a
  // second call installs the same object.
  static TMavaQtPictureService Service;
  SetPictureService(&Service);
}
