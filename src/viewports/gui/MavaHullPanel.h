#pragma once
// THullPanel: the frame that fills every viewport window of the main window.
// It holds one OpenGL viewport and the two scroll bars that turn its camera
// in the perspective view, and ties the viewport's events to the model
// through THullPanelLogic (drawing/MavaHullPanelLogic.h), where every
// decision lives; the widget only wires.
//
// Use (the main window, for each new viewport window of the container):
//   THullPanel* Panel = CreateHullPanel(*Child, &PanelModel);
// which puts a panel into the child, gives it the child as its window,
// the model (IMavaHullPanelModel, e.g. TTavrenHullPanelModel) and a new
// OpenGL viewport, and ties the child's lock and unlock to the viewport's
// update bracket. The main window then registers the viewport with the
// model. The model file's reader and writer call LoadViewSettings and
// SaveViewSettings for each viewport window; after opening a model the main
// window re-titles the windows through UpdateCaption.
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <memory>

#include "model/MavaEdit.h"
#include "drawing/MavaHullPanelLogic.h"

class TMavaOpenGLViewport;
class TMavaFileBuffer;
class TMavaMDIChild;

// The OpenGL viewport as the panel's logic sees it.
class THullPanelViewportAdapter final : public IMavaHullPanelViewport, public IMavaImageViewport {
public:
  explicit THullPanelViewportAdapter(TMavaOpenGLViewport& Viewport) : V(Viewport) {}
  TMavaView GetView() const override;
  void PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const override;
  T3DCoordinate PointUnderCursor(std::int32_t X, std::int32_t Y) override;
  void SetButtonOptions(std::uint32_t Options) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void SaveSettings(TMavaFileBuffer& Buffer) const override;
  void LoadSettings(TMavaFileBuffer& Buffer) override;
  IMavaOpenGLModelViewport* OpenGL() override;
  IMavaImageViewport* ImageViewport() override { return this; }
  bool SaveAsImage(std::string& FileName) override;
  TMavaOpenGLViewport& Viewport() const { return V; }

private:
  TMavaOpenGLViewport& V;
};

class THullPanel : public QWidget {
  Q_OBJECT

public:
  // Design size 480 x 360; the scroll bars are 26 pixels thick.
  static constexpr int ScrollBarSize = 26;

  explicit THullPanel(QWidget* Parent = nullptr);
  ~THullPanel() override;

  QScrollBar* ScrollBar1() const { return FScrollBar1; }  // horizontal: camera angle
  QScrollBar* ScrollBar2() const { return FScrollBar2; }  // vertical: camera elevation
  TMavaOpenGLViewport* Viewport() const { return FViewport; }

  // Attaches the viewport (placed over the panel, given the scroll bars and
  // the panel's handlers); nothing when it is the same, nil detaches.
  void SetViewport(TMavaOpenGLViewport* Viewport);
  void SetModel(IMavaHullPanelModel* Model) { FLogic.SetModel(Model); }
  IMavaHullPanelModel* GetModel() const { return FLogic.GetModel(); }
  void SetWindow(IMavaHullPanelWindow* Window) { FLogic.SetWindow(Window); }
  std::string ViewName() const { return FLogic.ViewName(); }
  void UpdateCaption() { FLogic.UpdateCaption(); }
  void SaveViewSettings(TMavaFileBuffer& Buffer) { FLogic.SaveViewSettings(Buffer); }
  void LoadViewSettings(TMavaFileBuffer& Buffer) { FLogic.LoadViewSettings(Buffer); }
  // The viewport window's begin-update and end-update events.
  void WindowBeginUpdate();
  void WindowEndUpdate();
  THullPanelLogic& Logic() { return FLogic; }

  // Viewport input for the viewport's mouse and key events.
  void ViewportMouseDown(THullPanelButton Button, std::int32_t Shift, std::int32_t X, std::int32_t Y) {
    FLogic.MouseDown(Button, Shift, X, Y);
  }
  void ViewportMouseMove(std::int32_t Shift, std::int32_t X, std::int32_t Y) { FLogic.MouseMove(Shift, X, Y); }
  void ViewportMouseUp(THullPanelButton Button, std::int32_t Shift, std::int32_t X, std::int32_t Y) {
    FLogic.MouseUp(Button, Shift, X, Y);
  }
  void ViewportKeyDown(std::int32_t Key, std::int32_t Shift) { FLogic.KeyDown(Key, Shift); }

protected:
  void focusInEvent(QFocusEvent* Event) override;

private:
  friend THullPanel* CreateHullPanel(TMavaMDIChild& Child, IMavaHullPanelModel* Model);
  std::unique_ptr<IMavaHullPanelWindow> FOwnWindow;
  QScrollBar* FScrollBar1;
  QScrollBar* FScrollBar2;
  QPointer<TMavaOpenGLViewport> FViewport;
  std::unique_ptr<THullPanelViewportAdapter> FAdapter;
  THullPanelLogic FLogic;
};

// A viewport window of the main window's container as the panel's window.
class THullPanelMDIWindow final : public IMavaHullPanelWindow {
public:
  explicit THullPanelMDIWindow(TMavaMDIChild& Child) : C(Child) {}
  std::string Caption() const override;
  void SetCaption(const std::string& Caption) override;
  std::int32_t WindowState() const override;
  void SetWindowState(std::int32_t State) override;
  // The bounds a normal window has (the ones it returns to when maximised).
  THullPanelBounds Bounds() const override;
  void SetBounds(const THullPanelBounds& Bounds) override;
  std::int32_t ContainerWidth() const override;
  std::int32_t ContainerHeight() const override;
  bool IsActive() const override;
  void Activate() override;

private:
  TMavaMDIChild& C;
};

// A hull panel with a new OpenGL viewport as the content of Child (see above).
THullPanel* CreateHullPanel(TMavaMDIChild& Child, IMavaHullPanelModel* Model);
