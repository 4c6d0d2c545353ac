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
  // The windows of a model without a stored layout: profile (the right
  // view, so that it shows the bow to the right as the plan does), body plan,
  // plan and perspective, tiled in that order (the profile active, top
  // left, the plan under it), each fitted to the model once laid out.
  void CreateDefaultWindows();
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
  // What the last model read found of a layout, told once: windows
  // restored (they keep their stored cameras), a damaged layout (the
  // windows stay as they were), or none (the model gets the default
  // windows).
  enum class TLayoutRead { None, Restored, Damaged };
  TLayoutRead TakeLayoutRead();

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
  TLayoutRead FLayoutRead = TLayoutRead::None;
};
