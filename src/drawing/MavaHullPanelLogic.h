#pragma once
// What the hull panel (the frame of every viewport window of the main
// window) decides, free of widgets and OpenGL: it ties the viewport's events
// to the model, names the window after the viewport's view, and stores and
// restores the window's place in the container and the viewport's settings
// in the model file.
//
// The panel talks to three parties through interfaces, so that tests use
// fakes and the main window its real classes:
// - IMavaHullPanelViewport: the OpenGL viewport it holds;
// - IMavaHullPanelWindow: the viewport window it fills (a child of the
//   main window's viewport container);
// - IMavaHullPanelModel: the model document and its command object
//   (TTavrenHullPanelModel adapts TTavren).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "drawing/MavaViewportServices.h"

class TMavaFileBuffer;
class IMavaPreferencesViewport;
class IMavaModelViewport;
class IMavaOpenGLModelViewport;
class IMavaImageViewport;

// Shift-state bits of the mouse and key events the panel receives.
enum : std::int32_t { HpShift = 1, HpAlt = 2, HpCtrl = 4, HpLeft = 8, HpRight = 16, HpMiddle = 32 };
// Mouse buttons.
enum THullPanelButton : std::uint8_t { HbLeft, HbRight, HbMiddle };

// Window states of a viewport window.
constexpr std::int32_t HpWindowNormal = 0;
constexpr std::int32_t HpWindowMinimized = 1;
constexpr std::int32_t HpWindowMaximized = 2;

class IMavaHullPanelViewport {
public:
  virtual ~IMavaHullPanelViewport() = default;
  virtual TMavaView GetView() const = 0;
  // The near and far points under a window position.
  virtual void PickRay(std::int32_t X, std::int32_t Y, T3DCoordinate& Near, T3DCoordinate& Far) const = 0;
  // The model point drawn under a window position (depth read back).
  virtual T3DCoordinate PointUnderCursor(std::int32_t X, std::int32_t Y) = 0;
  virtual void SetButtonOptions(std::uint32_t Options) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // The viewport's own settings record in the model file.
  virtual void SaveSettings(TMavaFileBuffer& Buffer) const = 0;
  virtual void LoadSettings(TMavaFileBuffer& Buffer) = 0;
  // The viewport as the drawing code, the preferences and the model's list
  // of viewports see it (nil where a fake has no such face).
  virtual IMavaOpenGLModelViewport* OpenGL() { return nullptr; }
  virtual IMavaPreferencesViewport* PreferencesViewport() { return nullptr; }
  virtual IMavaModelViewport* ModelViewport() { return nullptr; }
  virtual IMavaImageViewport* ImageViewport() { return nullptr; }
};

// Bounds of a window inside its container's client area, in pixels.
struct THullPanelBounds {
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const THullPanelBounds&) const = default;
};

class IMavaHullPanelWindow {
public:
  virtual ~IMavaHullPanelWindow() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& Caption) = 0;
  virtual std::int32_t WindowState() const = 0;
  virtual void SetWindowState(std::int32_t State) = 0;
  virtual THullPanelBounds Bounds() const = 0;
  virtual void SetBounds(const THullPanelBounds& Bounds) = 0;
  // Width and height of the container's client area.
  virtual std::int32_t ContainerWidth() const = 0;
  virtual std::int32_t ContainerHeight() const = 0;
  // Whether the window is the container's active (front) one; Activate
  // brings it to the front.
  virtual bool IsActive() const = 0;
  virtual void Activate() = 0;
};

// Which plane positions the axis values ask for.
enum THullPanelPlanes : std::uint8_t { HpStations, HpButtocks, HpWaterlines };

class IMavaHullPanelModel {
public:
  virtual ~IMavaHullPanelModel() = default;
  // The model's extents for a view.
  virtual void Extents(TMavaView View, T3DCoordinate& Min, T3DCoordinate& Max) = 0;
  virtual T3DCoordinate PointToDisplay(const T3DCoordinate& P) = 0;
  virtual void Draw(IMavaHullPanelViewport& Viewport) = 0;
  // True when the model used the click.
  virtual bool ViewportMouseDown(IMavaHullPanelViewport& Viewport, THullPanelButton Button, std::int32_t Shift,
                                 std::int32_t X, std::int32_t Y) = 0;
  virtual void ViewportMouseMove(IMavaHullPanelViewport& Viewport, std::int32_t Shift, std::int32_t X,
                                 std::int32_t Y) = 0;
  virtual void ViewportMouseUp(IMavaHullPanelViewport& Viewport, THullPanelButton Button, std::int32_t Shift,
                               std::int32_t X, std::int32_t Y) = 0;
  virtual void ViewportKeyDown(IMavaHullPanelViewport& Viewport, std::int32_t Key, std::int32_t Shift) = 0;
  virtual void SelectInWindow(IMavaHullPanelViewport& Viewport, const TMavaIntPoint& P1, const TMavaIntPoint& P2) = 0;
  virtual void PrintViewport(IMavaHullPanelViewport& Viewport, const std::string& Title) = 0;
  virtual void ExportImage(IMavaHullPanelViewport& Viewport) = 0;
  virtual void AddFlowline(const T3DCoordinate& P1, const T3DCoordinate& P2) = 0;
  virtual double DesignDraft() const = 0;
  // The D of every plane of the kind (the position is -D).
  virtual std::vector<double> PlaneDs(THullPanelPlanes Kind) const = 0;
  // The display shows both sides of the hull.
  virtual bool ShowsBothSides() const = 0;
  virtual void SetupViewport(IMavaHullPanelViewport& Viewport) = 0;
  virtual void RemoveViewport(IMavaHullPanelViewport& Viewport) = 0;
  virtual std::string ApplicationTitle() const = 0;
};

// The name of a view as the window's caption shows it.
std::string HullPanelViewName(TMavaView View);
// The positions -D of the planes, with +D appended when Mirrored, sorted
// and with near-equal values dropped.
std::vector<double> HullPanelAxisValues(const std::vector<double>& Ds, bool Mirrored);

// The place of a window as the model file stores it: its state and its
// bounds as fractions of the container's client area.
struct THullPanelStoredPlace {
  std::int32_t State = HpWindowNormal;
  double Top = 0, Left = 0, Height = 0, Width = 0;
};
THullPanelStoredPlace StoreWindowPlace(std::int32_t State, const THullPanelBounds& Bounds, std::int32_t ClientWidth,
                                       std::int32_t ClientHeight);
// The place record in the model file: the state (32-bit), then top, left,
// height and width as fractions (floating-point values of the buffer).
void WriteStoredPlace(TMavaFileBuffer& Buffer, const THullPanelStoredPlace& Place);
void ReadStoredPlace(TMavaFileBuffer& Buffer, THullPanelStoredPlace& Place);
// The window's state and bounds for a stored place: a place that lies
// outside the client area, or is no number, gives a maximised window over
// the whole area; states other than normal, minimised and maximised become
// normal.
void RestoreWindowPlace(const THullPanelStoredPlace& Place, std::int32_t ClientWidth, std::int32_t ClientHeight,
                        std::int32_t& State, THullPanelBounds& Bounds);

class THullPanelLogic {
public:
  // Every button option except the three curvature buttons.
  static std::uint32_t ViewportButtonOptions();

  IMavaHullPanelViewport* Viewport() const { return FViewport; }
  IMavaHullPanelModel* GetModel() const { return FModel; }
  IMavaHullPanelWindow* Window() const { return FWindow; }
  void SetWindow(IMavaHullPanelWindow* Window) { FWindow = Window; }

  // Attaches the viewport (nothing when it is the same; nil detaches).
  void SetViewport(IMavaHullPanelViewport* Viewport);
  // Stores the model; a viewport attached to the previous one leaves it.
  void SetModel(IMavaHullPanelModel* Model);
  std::string ViewName() const;
  void UpdateCaption();
  // The panel took the focus: its window comes to the front.
  void FocusGained();
  void SaveViewSettings(TMavaFileBuffer& Buffer);
  void LoadViewSettings(TMavaFileBuffer& Buffer);

  // Viewport events. Without a model (or viewport) each changes nothing.
  bool AllowPanZoom = false;
  bool AllowPanOrZoom() const { return AllowPanZoom; }
  void RequestExtents(T3DCoordinate& Min, T3DCoordinate& Max);
  void RequestCursorCoordinates(T3DCoordinate& P);
  void Redraw();
  void ChangeViewType() { UpdateCaption(); }
  void MouseDown(THullPanelButton Button, std::int32_t Shift, std::int32_t X, std::int32_t Y);
  void MouseMove(std::int32_t Shift, std::int32_t X, std::int32_t Y);
  void MouseUp(THullPanelButton Button, std::int32_t Shift, std::int32_t X, std::int32_t Y);
  void KeyDown(std::int32_t Key, std::int32_t Shift);
  void SelectWindow(const TMavaIntPoint& P1, const TMavaIntPoint& P2);
  void Print();
  void SaveImage();
  void XAxisValues(std::vector<double>& Values);
  void YAxisValues(std::vector<double>& Values);
  void ZAxisValues(std::vector<double>& Values);

private:
  IMavaHullPanelViewport* FViewport = nullptr;
  IMavaHullPanelModel* FModel = nullptr;
  IMavaHullPanelWindow* FWindow = nullptr;
};
