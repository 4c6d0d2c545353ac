#pragma once
// The viewport windows of the main window: children of the viewport-window
// container (TMavaMDIFrame), each showing the model in one OpenGL viewport.
// This class makes and closes them, lists them in the model's redraw list
// and writes and reads their layout record in the model file
// (IMavaEditWindow): the count, then one record per window, the windows at
// container positions 1 .. N-1 first and the active one last
// (viewports/MavaWindowLayout.h). A layout is read and checked whole before
// any window changes; a damaged one leaves the windows as they are.
#include <memory>
#include <vector>

#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"

class TMavaMDIFrame;
class TMavaMDIChild;
class TMavaOpenGLViewport;
class TTavrenHullPanelModel;

class TMavaViewportWindows final : public IMavaEditWindow {
public:
  TMavaViewportWindows(TTavren& Model, TMavaMDIFrame& Frame);
  ~TMavaViewportWindows() override;
  TMavaViewportWindows(const TMavaViewportWindows&) = delete;
  TMavaViewportWindows& operator=(const TMavaViewportWindows&) = delete;

  // A new window in front showing View.
  TMavaOpenGLViewport* CreateViewportWindow(TMavaView View = VPerspective);
  int Count() const;
  // In container order (0: the active window); nil out of range.
  TMavaOpenGLViewport* Viewport(int Index) const;
  // Every window titled after its view.
  void UpdateCaptions();
  // Whether a new window still waits for its fit to the model, which it gets
  // once laid out (tests wait for this rather than for a time).
  bool FitPending() const;

  void SaveWindowLayout(TMavaFileBuffer& Buffer) override;
  bool LoadWindowLayout(TMavaFileBuffer& Buffer) override;
  // True once after a layout with windows was restored: the windows then
  // keep their stored cameras instead of being fitted to the model.
  bool TakeRestoredLayout();

  // Prints the active window's viewport through the print dialog.
  void PrintActive();

  struct TWindow;

private:
  TWindow* WindowOf(const TMavaMDIChild* Child) const;
  TWindow* NewWindow(TMavaView View);
  void Forget(TMavaMDIChild* Child);

  TTavren& FModel;
  TMavaMDIFrame& FFrame;
  std::unique_ptr<TTavrenHullPanelModel> FPanelModel;
  std::vector<std::unique_ptr<TWindow>> FWindows;
  bool FRestored = false;
};
