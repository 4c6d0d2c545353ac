#pragma once
// The background-images window: the model's reference images in a ribbon
// window (add from a file, the clipboard or a screenshot; import and export
// sets; name, view, translucency, transparency and colours; resize, crop,
// rotate, align, mirror, negative, grey scale) with a 2D preview to place
// the reference point, pick the transparent colour, crop and align, and a
// 3D view to move and scale the image against the hull.
//
// The window edits the model's images in place; the command that opens it
// (TMavaEdit::EditBackgroundImages) keeps or undoes everything through its
// snapshot, so the window never reverts anything itself. The rules (zoom,
// mapping, crop and handles, enabled states, the preview picture) are
// plain code in viewports/MavaBackgroundImagesLogic.
#include <QAction>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "drawing/MavaViewTypes.h"
#include "foundation/MavaBaseUnit.h"
#include "ui/RibbonControl.h"
#include "ui/RibbonImageList.h"
#include "viewports/MavaBackgroundImagesLogic.h"

class QStackedWidget;
class TClipboardListener;
class TMavaOpenGLViewport;
class TMavaReferenceImage;
class TRibbon;
class TRibbonCheckbox;
class TRibbonColorEdit;
class TRibbonComboBox;
class TRibbonContext;
class TRibbonEdit;
class TRibbonFloatEdit;
class TRibbonGallery;
class TRibbonGalleryItem;
class TRibbonPane;
class TRibbonSpinEdit;
class TRibbonTab;
class TTavren;
class TMavaBackgroundImagesDialog;

// The 2D preview: paints the dialog's preview picture and hands mouse,
// wheel and keys to the dialog. Takes the focus; +, - and 0 zoom, Escape
// cancels a crop.
class TBackgroundImagePreview final : public QWidget {
public:
  explicit TBackgroundImagePreview(TMavaBackgroundImagesDialog& Dialog, QWidget* Parent);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  TMavaBackgroundImagesDialog& FDialog;
};

// An area-capture tool that copies a region to the clipboard.
struct TScreenshotTool {
  QString Program;
  QStringList Arguments;
};
// The first tool of a fixed list of absolute paths that exists.
bool FindScreenshotTool(TScreenshotTool& Tool);

class TMavaBackgroundImagesDialog final : public QDialog {
  friend class TBackgroundImagePreview;

public:
  explicit TMavaBackgroundImagesDialog(QWidget* Parent = nullptr);
  ~TMavaBackgroundImagesDialog() override;

  // Runs the window modally; true when it was closed with Accept.
  bool Execute(TTavren& Model, std::uint8_t Mode);
  // The first half of Execute (everything before the window shows) and the
  // second (after it closed): tests show the window between them.
  void Prepare(TTavren& Model, std::uint8_t Mode);
  bool Finish(int Result);

  TMavaReferenceImage* CurrentImage() const;
  TRect PreviewImageRect() const { return FGeometry.ImageRect(); }

  // For tests and the window's own wiring.
  TRibbon* Ribbon() const { return FRibbon; }
  QAction* Action(const std::string& Name) const;
  TBackgroundImagePreview* PreviewPanel() const { return FPreview; }
  TMavaOpenGLViewport* Viewport() const { return FViewport; }
  TRibbonGallery* ImageGallery() const { return FImageGallery; }
  TRibbonGallery* Gallery1() const { return FGallery1; }
  TRibbonContext* ImageContext() const { return FImageContext; }
  TRibbonContext* View3DContext() const { return FView3DContext; }
  TRibbonEdit* NameEdit() const { return FNameEdit; }
  TRibbonColorEdit* TranspColorBox() const { return FTranspColorBox; }
  TRibbonSpinEdit* BlendEdit() const { return FBlendEdit; }
  const MavaBackgroundImages::TPreviewGeometry& Geometry() const { return FGeometry; }
  const MavaBackgroundImages::TEditTabMouse& EditMouse() const { return FEdit; }
  const QImage& PreviewBitmap() const { return FPreviewBitmap; }
  MavaBackgroundImages::TMouseMode MouseMode() const { return FMouseMode; }
  bool Modified() const { return FModified; }
  bool ScreenshotAvailable() const { return FScreenshotFound; }
  // Preview rebuilds done (coalesced ones count once).
  int PreviewBuilds() const { return FPreviewBuilds; }
  // Selects the tab: 0 General, 1 Edit, 2 View 3D.
  void ShowTab(int Index);
  bool On3DPage() const;
  // Runs the coalesced preview rebuild now, when one is pending.
  void FlushPreview();
  // Rebuilds the 3D view's drawing and its extents.
  void RedrawViewport();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void closeEvent(QCloseEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

private:
  void CreateActions();
  void CreateRibbon();
  void CreatePages();
  QAction* AddAction(const char* Name, const char* Caption, const char* Hint, const char* Image,
                     void (TMavaBackgroundImagesDialog::*Handler)());

  void UpdateControls();
  void Changed(TMavaReferenceImage* Image, bool Refresh);
  void RefreshPreview(bool FitZoom, bool RebuildThumbnail);
  void RequestPreview(bool RebuildThumbnail);
  void RefillGallery(TMavaReferenceImage* Select);
  void MirrorGalleries();
  void ImageGalleryClick(TRibbonGalleryItem* Item);
  void ToggleEqualScale(TRibbonGalleryItem* Item);
  void LookAlongImage(bool ZoomWhenAlready);
  void RibbonTabChanged();
  void ZoomTo(int Zoom);

  // The 2D preview's input (panel pixels).
  void PreviewPress(Qt::MouseButton Button, QPoint P);
  void PreviewMove(Qt::MouseButtons Buttons, QPoint P);
  void PreviewRelease(Qt::MouseButton Button, QPoint P);
  void PreviewWheel(QPoint P, bool In);
  void PreviewEnter();
  void PreviewLeave();
  void PaintPreview(QPainter& P);
  bool OnEditTab() const;
  bool PickingColor() const;

  // The 3D view.
  void ViewportRedraw();
  void ViewportMouseDown(std::int32_t Button, std::int32_t X, std::int32_t Y);
  void ViewportMouseMove(std::int32_t Shift, std::int32_t X, std::int32_t Y);
  void ViewportMouseUp(std::int32_t Button, std::int32_t X, std::int32_t Y);
  bool PointOnImagePlane(std::int32_t X, std::int32_t Y, T3DCoordinate& P) const;

  // Action handlers.
  void CloseWindowExecute();
  void CancelEditExecute();
  void SaveImageExecute();
  void ExportExecute();
  void ImportExecute();
  void DeleteImageExecute();
  void LoadImageExecute();
  void ResizeImageExecute();
  void TransparentExecute();
  void PrintImageExecute();
  void ImportScreenShotExecute();
  void ImageCropExecute();
  void RotateLeftExecute();
  void RotateRightExecute();
  void MirrorHorizontalExecute();
  void MirrorVerticalExecute();
  void PasteImageExecute();
  void ImageAlignExecute();
  void ZoomExtentsExecute();
  void ZoomNormalExecute();
  void ZoomInExecute();
  void ZoomOutExecute();
  void ImageNegativeExecute();
  void ImageGrayScaleExecute();
  void ShowStationsExecute();
  void ShowButtocksExecute();
  void ShowWaterlinesExecute();
  void ImageAutoCropExecute();
  void ScaleXSetExecute();
  void ScaleYSetExecute();
  // A picture edit: forgets the preview, refreshes, rebuilds the gallery.
  void PictureEdited(TMavaReferenceImage* Image);

  TTavren* FModel = nullptr;
  std::uint8_t FMode = 0;
  bool FModified = false;
  bool FPrepared = false;
  TMavaReferenceImage* FPreviewImage = nullptr;
  QImage FPreviewBitmap;
  MavaBackgroundImages::TPreviewGeometry FGeometry;
  MavaBackgroundImages::TEditTabMouse FEdit;
  MavaBackgroundImages::TMouseMode FMouseMode = MavaBackgroundImages::MmNone;
  bool FMoved = false;
  QPoint FLastMouse;
  QPoint FPressPoint;
  Qt::MouseButton FPressButton = Qt::NoButton;
  // The zoom is the fit of the picture into the panel (not the user's):
  // a resized panel fits it again.
  bool FZoomIsFit = true;
  bool FSelectNext = false;
  bool FUpdating = false;

  // 3D
  TMavaReferenceImage* FDragImage = nullptr;
  std::uint8_t FDragHandleCode = 0;
  bool FMouseDown3D = false;
  QPoint FLastMouse3D;
  T3DCoordinate FLastPoint{};

  // Coalesced preview rebuilds.
  QTimer FPreviewTimer;
  bool FPendingThumbnail = false;
  int FPreviewBuilds = 0;

  TRibbonKeyTrigger FKeyTrigger;
  TScreenshotTool FScreenshotTool;
  bool FScreenshotFound = false;

  std::map<std::string, QAction*> FActions;
  TRibbon* FRibbon = nullptr;
  TRibbonImageList FPreviewImages;
  TRibbonGallery* FImageGallery = nullptr;
  TRibbonGallery* FGallery1 = nullptr;
  TRibbonContext* FImageContext = nullptr;
  TRibbonContext* FView3DContext = nullptr;
  TRibbonTab *FGeneralTab = nullptr, *FEditTab = nullptr, *FView3DTab = nullptr;
  TRibbonEdit* FNameEdit = nullptr;
  TRibbonComboBox* FViewBox = nullptr;
  TRibbonSpinEdit* FBlendEdit = nullptr;
  TRibbonCheckbox* FKeepInBack = nullptr;
  TRibbonFloatEdit* FRefDistance = nullptr;
  TRibbonColorEdit* FTranspColorBox = nullptr;
  TRibbonSpinEdit* FTolerance = nullptr;
  TRibbonCheckbox* FCheckbox = nullptr;
  TRibbonCheckbox* FGrayPixelsOnly = nullptr;
  TRibbonColorEdit* FNonTransparentColor = nullptr;
  TRibbonEdit *FImageWidth = nullptr, *FImageHeight = nullptr, *FImageSize = nullptr;

  QStackedWidget* FPages = nullptr;
  QWidget* FPanel2 = nullptr;
  TBackgroundImagePreview* FPreview = nullptr;
  TMavaOpenGLViewport* FViewport = nullptr;
  TClipboardListener* FClipboardListener = nullptr;
};

// The transparent-colour pick cursor, drawn for the program (an eyedropper
// with its tip at the hot spot) at the screen's device pixel ratio.
QCursor TransparentColorCursor(qreal Ratio);
