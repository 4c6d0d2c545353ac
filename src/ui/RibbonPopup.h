#pragma once
// What ribbon items open over the screen: the pop-up (a frameless window at
// a screen point, resizable at its edges, closed when it loses activation),
// the in-place line editor of editable combo boxes, and the factory through
// which items get both. The items decide everything (sizes, rows, cells,
// scrolling) headless; the widgets half (ui/gui/RibbonPopups) only shows
// the window, hands it input and paints what the item's view draws.
// Coordinates are device pixels, like the ribbon's own.
#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include "platform/TextMeasurer.h"
#include "ui/ColorTools.h"
#include "ui/RibbonGeometry.h"

class QImage;

// Keys an open list or grid takes.
enum class TRibbonPopupKey : std::uint8_t { Up, Down, Left, Right, PageUp, PageDown, Home, End, Enter, Escape };

// Where a pop-up of Width x Height opens for the point Pos: never left of
// the ribbon (RibbonLeft, when the item sits on one), then moved into the
// available area of the screen that holds the point (Available, empty for
// none), so that a pop-up near an edge of one of several monitors stays on
// that monitor.
T2DIntCoord PlaceRibbonPopup(T2DIntCoord Pos, bool OnRibbon, std::int32_t RibbonLeft, const T2DIntRect& Available,
                             std::int32_t Width, std::int32_t Height);

// The sizing edges under a point of a pop-up's bounds (screen, inclusive):
// corners first, then top, left, bottom, right; FrameX and FrameY are the
// sizing frame's width and height. Bits of TRibbonPopupEdge.
enum TRibbonPopupEdge : std::uint8_t { peNone = 0, peLeft = 1, peTop = 2, peRight = 4, peBottom = 8 };
std::uint8_t RibbonPopupSizingEdges(const T2DIntRect& Bounds, T2DIntCoord Point, std::int32_t FrameX,
                                    std::int32_t FrameY);

// What a pop-up's window shows: the item's view paints it and takes its
// input. Scroll state is the view's; the window mirrors it in a scroll bar.
class IRibbonPopupView {
 public:
  virtual ~IRibbonPopupView() = default;
  // Paints the client area (Picture: 24-bit, the client size, scroll bar excluded).
  virtual void Paint(QImage& Picture) = 0;
  virtual void MouseDown(bool LeftButton, std::int32_t X, std::int32_t Y) = 0;
  virtual void MouseMove(std::int32_t X, std::int32_t Y) = 0;
  virtual void MouseUp(bool /*LeftButton*/, std::int32_t /*X*/, std::int32_t /*Y*/) {}
  virtual void MouseWheel(std::int32_t Delta, std::int32_t X, std::int32_t Y) = 0;
  // True when the key was taken.
  virtual bool Key(TRibbonPopupKey Key) = 0;
  // The window was resized by its edges to Width x Height (scroll bar
  // included): the view takes what now shows.
  virtual void Resize(std::int32_t Width, std::int32_t Height, std::int32_t ScrollBarWidth) {
    ClientWidth = Width - (ScrollVisible ? ScrollBarWidth : 0);
    ClientHeight = Height;
  }
  bool ScrollVisible = false;
  std::int32_t ScrollMax = 0, ScrollPos = 0, SmallStep = 1, LargeStep = 1;
  // The painted area (the scroll bar lies right of it).
  std::int32_t ClientWidth = 0, ClientHeight = 0;
};

class IRibbonPopup {
 public:
  virtual ~IRibbonPopup() = default;
  // Shows the window with its top-left corner at the screen point Pos, at
  // Width x Height (scroll bar included).
  virtual void PopupBelow(const T2DIntCoord& Pos, std::int32_t Width, std::int32_t Height) = 0;
  virtual bool IsOpen() const = 0;
  // Hides the window, then OnClosePopup. Closing by a lost activation runs
  // the same after the activation change, and one closing calls
  // OnClosePopup once, however it came.
  virtual void ClosePopup() = 0;
  // Asks for a repaint (and takes the view's scroll state).
  virtual void Invalidate() = 0;
  virtual void SetSizeable(bool Value) = 0;
  std::function<void()> OnClosePopup;
};

// The in-place editor of an editable combo box, a child of the ribbon.
class IRibbonInlineEdit {
 public:
  virtual ~IRibbonInlineEdit() = default;
  // Shows it over Rect (ribbon client, device pixels) with Text, focused.
  virtual void Start(const T2DIntRect& Rect, const QString& Text, const TTextFont& Font, TGraphicsColor Background,
                     TGraphicsColor TextColor) = 0;
  virtual void Stop() = 0;
  virtual bool IsVisible() const = 0;
  virtual QString Text() const = 0;
  // Shows dots instead of the text, and nothing leaves by the clipboard.
  virtual void SetPasswordMode(bool) {}
  // The caret after the text, nothing selected (typing goes on).
  virtual void SetCursorAtEnd() {}
  // What a screen reader calls the editor (the item's caption).
  virtual void SetAccessibleName(const QString&) {}
  // The focus left it, or Tab, Enter or Escape were pressed (Tab true for
  // Tab): the item ends the edit.
  std::function<void()> OnExit;
  std::function<void(bool Tab)> OnEndKey;
  // When set, Tab and Shift+Tab come here instead (Backward for Shift+Tab):
  // the item ends the edit and starts the next or previous one.
  std::function<void(bool Backward)> OnTabKey;
};

class TRibbonColorPicker;

class IRibbonPopupFactory {
 public:
  virtual ~IRibbonPopupFactory() = default;
  virtual std::unique_ptr<IRibbonPopup> CreatePopup(IRibbonPopupView& View) = 0;
  // The colour picker's window: the picker paints it and takes its mouse
  // and keys; the window adds the six value inputs and three buttons at the
  // places the picker gives. Without a widgets half, a plain pop-up.
  virtual std::unique_ptr<IRibbonPopup> CreateColorPickerPopup(TRibbonColorPicker& Picker);
  virtual std::unique_ptr<IRibbonInlineEdit> CreateInlineEdit() = 0;
  // The client height of the window that holds the ribbon (0 without one).
  virtual std::int32_t FormClientHeight() = 0;
  // The screen that holds a screen point: its whole area and its available
  // area (without panels).
  virtual T2DIntRect ScreenRect(const T2DIntCoord& Point) = 0;
  virtual T2DIntRect AvailableRect(const T2DIntCoord& Point) = 0;
  virtual std::int32_t ScrollBarWidth() = 0;
};

// A filled rectangle with a one-pixel frame, both inclusive (brush and
// pen), drawn only inside Clip (inclusive).
void RibbonFramedRect(QImage& Picture, const T2DIntRect& Rect, TGraphicsColor Brush, TGraphicsColor Pen,
                      const T2DIntRect& Clip);
// Only the frame.
void RibbonFrameRect(QImage& Picture, const T2DIntRect& Rect, TGraphicsColor Pen, const T2DIntRect& Clip);
// The whole picture as a clip rectangle.
T2DIntRect RibbonPictureRect(const QImage& Picture);
// A text shown in one line: every line break (CR LF, CR or LF) one space.
QString RibbonOneLine(const QString& Text);
