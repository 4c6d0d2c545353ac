/*
 * Runs the window that edits a model's background images, with a flat preview and a 3D view as two
 * pages under one ribbon. Actions and ribbon items change the current image, the entry selected in
 * the first gallery, directly in the model; Changed marks the window modified, refreshes the
 * controls and can queue a preview. UpdateControls carries the image's values back to the
 * controls, and FUpdating keeps those writes from counting as user edits. Execute needs Prepare
 * before the event loop and Finish after it. Mouse input arrives through the preview widget and
 * the viewport's callbacks, and FMouseMode says what a press has started.
 */
#include "app/gui/MavaBackgroundImagesDlg.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "app/gui/MavaFormStorageGui.h"
#include "drawing/MavaBitmapTools.h"
#include "foundation/MavaBaseUnitText.h"
#include "model/MavaEdit.h"
#include "model/MavaFileClaims.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaIntersection.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaReferenceImage.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/MavaKeyCodes.h"
#include "platform/MavaShiftState.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"
#include "surface/MavaSubdivisionSurface.h"
#include "ui/RibbonBuilder.h"
#include "ui/RibbonCheckbox.h"
#include "ui/RibbonColorEdit.h"
#include "ui/RibbonComboBox.h"
#include "ui/RibbonEdit.h"
#include "ui/RibbonGallery.h"
#include "ui/RibbonTab.h"
#include "ui/gui/Ribbon.h"
#include "ui/gui/RibbonColorScheme.h"
#include "ui/gui/RibbonGlyphs.h"
#include "viewports/MavaButtonBar.h"
#include "viewports/MavaReferenceImageGallery.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaReferenceImageDraw.h"

using namespace MavaBackgroundImages;

namespace {

QString Tr(const char* Text) { return QString::fromStdString(Translate(Text)); }

// Never below 96, so sizes scaled by Dpi / 96 do not shrink under their design size. At 144 a 4
// pixel tolerance becomes 4 * 144 / 96 = 6.
int ScreenDpi(const QWidget* W) { return std::max(96, W->logicalDpiX()); }

// QRgb keeps red in bits 16 to 23, TColor in the lowest byte, so red and blue change places and
// alpha is dropped: 0xFF102030 becomes 0x302010.
TColor ColorFromQRgb(QRgb C) {
  return static_cast<TColor>(qRed(C) | (qGreen(C) << 8) | (qBlue(C) << 16));
}

// Creates a ribbon item that the description passed to BuildRibbon does not cover and appends it
// to Pane. Items appear in the order of the calls, and Pane must not be null because it is used at
// once.
template <class T>
T* AddRibbonItem(QObject* Owner, TRibbonPane* Pane, const char* Name, const char* Caption) {
  auto* Item = new T(Owner);
  Item->setObjectName(QString::fromLatin1(Name));
  Item->SetCaption(Tr(Caption));
  Item->SetParentComponent(Pane);
  Pane->Items().AddItem(Item);
  return Item;
}

// The ribbon's panes carry the prefix Pane before the id from the description, so the id Pane3 is
// found as PanePane3. The names passed in have to match those ids, because callers add items to
// the result straight away.
TRibbonPane* PaneNamed(QObject* Root, const char* Name) {
  for (QObject* o : Root->findChildren<QObject*>(QStringLiteral("Pane") + QString::fromLatin1(Name)))
    if (auto* p = dynamic_cast<TRibbonPane*>(o)) return p;
  return nullptr;
}

// Several objects can share a name: the action ViewBox and the combo box ViewBox are both found
// under this window. The cast picks the one of the wanted type, and null means there is none.
template <class T>
T* ComponentNamed(QObject* Root, const QString& Name) {
  for (QObject* o : Root->findChildren<QObject*>(Name))
    if (auto* t = dynamic_cast<T*>(o)) return t;
  return nullptr;
}

// Either side of an image counts, so a body plan is fine from the front and from aft and the view
// is not turned needlessly. Other image types accept every view.
bool LooksAlong(TMavaView V, TMavaViewType Image) {
  switch (Image) {
    case FvBodyplan: return V == VFront || V == VAft;
    case FvProfile: return V == VLeft || V == VRight;
    case FvPlan: return V == VTop || V == VBottom;
    default: return true;
  }
}

// The view to turn to when LooksAlong says no. LooksAlong accepts every view for types outside the
// three cases, so LookAlongImage does not get to the default here.
TMavaView ViewOf(TMavaViewType Image) {
  switch (Image) {
    case FvBodyplan: return VFront;
    case FvProfile: return VRight;
    case FvPlan: return VTop;
    default: return VPerspective;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Screenshot tools

bool FindScreenshotTool(TScreenshotTool& Tool) {
  // Absolute paths only, started without a shell: nothing from the user's
  // PATH runs under the program's name.
  static const TScreenshotTool Candidates[] = {
      {"/usr/bin/gnome-screenshot", {"--area", "--clipboard"}},
      {"/usr/bin/spectacle", {"--region", "--background", "--clipboard", "--nonotify"}},
      {"/usr/bin/xfce4-screenshooter", {"--region", "--clipboard"}},
      {"/usr/bin/flameshot", {"gui", "--clipboard"}},
  };
  // The order of the table is the order of preference. Tool is written only on success, so a
  // caller must look at the result before using it; a missing file simply counts as not
  // executable.
  for (const TScreenshotTool& C : Candidates)
    if (QFileInfo(C.Program).isExecutable()) {
      Tool = C;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------
// The pick cursor

QCursor TransparentColorCursor(qreal Ratio) {
  // The cursor is 32 logical pixels square. The pixmap is larger by Ratio, for example 48 by 48 at
  // 1.5, and carries the ratio, so the drawing below can stay in logical coordinates.
  const int Side = 32;
  QPixmap Map(qRound(Side * Ratio), qRound(Side * Ratio));
  Map.setDevicePixelRatio(Ratio);
  Map.fill(Qt::transparent);
  {
    // The painter lives in its own block because it has to finish before the pixmap is copied into
    // the cursor.
    QPainter P(&Map);
    P.setRenderHint(QPainter::Antialiasing);
    // An eyedropper from the top right down to the tip at the bottom left.
    P.translate(2, Side - 2);
    // After the shift and the turn the x axis runs from the bottom left up to the right, so the
    // shapes are laid out along a straight line starting with the tip at 0, 0.
    P.rotate(-45);
    QPainterPath Body;
    Body.addRoundedRect(QRectF(6, -3, 14, 6), 1.5, 1.5);
    QPainterPath Bulb;
    Bulb.addRoundedRect(QRectF(19, -5, 10, 10), 4, 4);
    QPainterPath Tip;
    Tip.moveTo(0, 0);
    Tip.lineTo(7, -2);
    Tip.lineTo(7, 2);
    Tip.closeSubpath();
    // A wide white outline goes under the thin black one and leaves a pale rim, which keeps the
    // cursor visible on dark pictures as well as light ones.
    P.setPen(QPen(Qt::white, 3.0));
    P.drawPath(Body.united(Bulb).united(Tip));
    P.setPen(QPen(Qt::black, 1.2));
    P.setBrush(QColor(210, 225, 240));
    P.drawPath(Body);
    P.setBrush(QColor(40, 40, 40));
    P.drawPath(Bulb);
    P.drawPath(Tip);
  }
  // The hot spot is the point the drawing was shifted to, where the tip sits; move both together
  // or the colour is taken beside the tip.
  return QCursor(Map, 2, Side - 2);
}

// ---------------------------------------------------------------------------------------
// The preview panel

TBackgroundImagePreview::TBackgroundImagePreview(TMavaBackgroundImagesDialog& Dialog, QWidget* Parent)
    : QWidget(Parent), FDialog(Dialog) {
  setObjectName("PreviewPanel");
  // Focus by click and by Tab is what lets keyPressEvent receive the zoom keys.
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves arrive only while a button is down, and the colour under the pointer
  // could not be shown before a click.
  setMouseTracking(true);
  setAccessibleName(Tr("Reference image preview"));
  setAccessibleDescription(Tr("Plus and minus zoom, 0 shows the image at its normal size, Escape removes the crop "
                              "rectangle"));
  // Qt no longer clears the background for this widget, so PaintPreview has to fill the whole area
  // before anything else.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBackgroundImagePreview::paintEvent(QPaintEvent*) {
  QPainter P(this);
  FDialog.PaintPreview(P);
}

void TBackgroundImagePreview::mousePressEvent(QMouseEvent* E) {
  setFocus(Qt::MouseFocusReason);
  FDialog.PreviewPress(E->button(), E->position().toPoint());
}
void TBackgroundImagePreview::mouseMoveEvent(QMouseEvent* E) {
  FDialog.PreviewMove(E->buttons(), E->position().toPoint());
}
void TBackgroundImagePreview::mouseReleaseEvent(QMouseEvent* E) {
  FDialog.PreviewRelease(E->button(), E->position().toPoint());
}
// Only the sign of the vertical delta counts: one event is one zoom step however far the wheel
// turned. Purely horizontal scrolling does nothing, and the event is accepted either way so that
// it does not travel on to the parent.
void TBackgroundImagePreview::wheelEvent(QWheelEvent* E) {
  const int Delta = E->angleDelta().y();
  if (Delta != 0) FDialog.PreviewWheel(E->position().toPoint(), Delta > 0);
  E->accept();
}
void TBackgroundImagePreview::enterEvent(QEnterEvent*) { FDialog.PreviewEnter(); }
void TBackgroundImagePreview::leaveEvent(QEvent*) { FDialog.PreviewLeave(); }
// While the zoom is the fitted one it follows the panel; a zoom the user chose stays as it is,
// since FZoomIsFit is then false.
void TBackgroundImagePreview::resizeEvent(QResizeEvent*) {
  FDialog.FGeometry.PanelWidth = width();
  FDialog.FGeometry.PanelHeight = height();
  if (FDialog.FZoomIsFit) FDialog.FGeometry.Zoom = FDialog.FGeometry.FitZoom();
  // The panel's size changes the fit: the preview is built again.
  FDialog.FPreviewImage = nullptr;
  // UpdateControls sees the cleared preview pointer and queues a rebuild, so several resizes
  // before the timer fires cost one build. Before Prepare has set a model it returns at once,
  // which covers the resizes while the window is being built.
  FDialog.UpdateControls();
}

// Equal stands in for plus because the two share a key on many keyboards. Escape is used up here
// only while there is a crop rectangle; otherwise it goes to the base class, which leaves it to
// the dialog, and there it means Cancel.
void TBackgroundImagePreview::keyPressEvent(QKeyEvent* E) {
  switch (E->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      FDialog.ZoomInExecute();
      return;
    case Qt::Key_Minus:
      FDialog.ZoomOutExecute();
      return;
    case Qt::Key_0:
      FDialog.ZoomNormalExecute();
      return;
    case Qt::Key_Escape:
      if (FDialog.FEdit.HasCrop()) {
        FDialog.FEdit.CropRect = {};
        FDialog.FEdit.Release();
        FDialog.UpdateControls();
        update();
        return;
      }
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(E);
}

// ---------------------------------------------------------------------------------------
// The window

TMavaBackgroundImagesDialog::TMavaBackgroundImagesDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName("BackgroundImagesDialog");
  setWindowTitle(Tr("Background images"));
  // Single shot with no interval: the slot runs once when control is back in the event loop, so
  // all requests made within one handler end in one preview build.
  FPreviewTimer.setSingleShot(true);
  FPreviewTimer.setInterval(0);
  connect(&FPreviewTimer, &QTimer::timeout, this, [this] { FlushPreview(); });
  // The order matters. The ribbon looks its actions up by name while it is built, and the layout
  // below needs both the ribbon and the pages.
  CreateActions();
  CreateRibbon();
  CreatePages();
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(FRibbon);
  Layout->addWidget(FPages, 1);
  // The form's size, designed at 144 pixels per inch.
  resize(2334 * 96 / 144, 1022 * 96 / 144);
  // A change of the clipboard can switch Paste on or off, and UpdateControls reads the clipboard
  // again to find out.
  FClipboardListener = new TClipboardListener(this);
  FClipboardListener->OnChange = [this] { UpdateControls(); };
  // Installed on the application because a key press goes to whichever child has the focus, not to
  // the window. The destructor takes the filter off again.
  qApp->installEventFilter(this);
}

// Sees the events of the whole application, so keys are first narrowed to widgets whose window is
// this one. Returning true swallows the key that opened the ribbon's keyboard mode; everything
// else passes on unchanged.
bool TMavaBackgroundImagesDialog::eventFilter(QObject* Watched, QEvent* Event) {
  // F10, or Alt pressed and released alone, hands the keyboard to the
  // ribbon from anywhere in this window (it has no menu bar).
  if ((Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) && Watched->isWidgetType() &&
      static_cast<QWidget*>(Watched)->window() == this) {
    const auto* Key = static_cast<QKeyEvent*>(Event);
    const TRibbonKeyTrigger::TKey K = Key->key() == Qt::Key_F10   ? TRibbonKeyTrigger::TKey::F10
                                      : Key->key() == Qt::Key_Alt ? TRibbonKeyTrigger::TKey::Alt
                                                                  : TRibbonKeyTrigger::TKey::Other;
    // Repeats of a held key are left out, so holding F10 enters the keyboard mode once.
    if (!Key->isAutoRepeat()) {
      if (Event->type() == QEvent::KeyPress) {
        // The keypad flag only tells where a key sits, so it is masked out before asking whether a
        // real modifier was held.
        if (FKeyTrigger.Press(K, (Key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)) {
          FRibbon->EnterKeyboard();
          return true;
        }
      } else if (FKeyTrigger.Release(K, true)) {
        FRibbon->EnterKeyboard();
        return true;
      }
    }
  } else if (Event->type() == QEvent::MouseButtonPress) {
    // A click while Alt is down means Alt was not used alone, so the pending trigger is called
    // off. This holds for a press anywhere in the application, not just in this window.
    FKeyTrigger.Cancel();
  }
  return QDialog::eventFilter(Watched, Event);
}

TMavaBackgroundImagesDialog::~TMavaBackgroundImagesDialog() {
  // The filter goes first, so no event is sent through a window that is already being taken down.
  qApp->removeEventFilter(this);
  // The viewport's events point here.
  if (FViewport) {
    // The viewport is a child widget and is deleted by the base class destructor, after this
    // class's own members are gone. A callback left in place could then run on a half-destroyed
    // window.
    FViewport->OnRedraw = nullptr;
    FViewport->OnRequestExtents = nullptr;
    FViewport->OnMouseDown = nullptr;
    FViewport->OnMouseMove = nullptr;
    FViewport->OnMouseUp = nullptr;
    FViewport->OnKeyUp = nullptr;
    FViewport->OnAllowPanOrZoomRequest = nullptr;
    FViewport->OnRequestCursorCoordinates = nullptr;
  }
}

// Makes the one object that a command's ribbon buttons and UpdateControls share, and files it
// under Name. Handler may be null for actions that only hold a state; Image and Hint may be null
// or empty.
QAction* TMavaBackgroundImagesDialog::AddAction(const char* Name, const char* Caption, const char* Hint,
                                                const char* Image, void (TMavaBackgroundImagesDialog::*Handler)()) {
  auto* A = new QAction(Tr(Caption), this);
  A->setObjectName(QString::fromLatin1(Name));
  if (Hint && *Hint) {
    A->setStatusTip(Tr(Hint));
    // Qt shows tool tips that look like markup as rich text, so the hint is escaped here; the
    // status tip takes it plain.
    A->setToolTip(Tr(Hint).toHtmlEscaped());
  }
  A->setProperty("ImageName", QString::fromLatin1(Image ? Image : ""));
  if (Handler) connect(A, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
  FActions[Name] = A;
  addAction(A);
  return A;
}

// Unknown names give null, which the ribbon builder's lookup can pass on. The rest of the code
// uses the result directly, so a name written there must be one that CreateActions registers.
QAction* TMavaBackgroundImagesDialog::Action(const std::string& Name) const {
  const auto F = FActions.find(Name);
  return F == FActions.end() ? nullptr : F->second;
}

void TMavaBackgroundImagesDialog::CreateActions() {
  using D = TMavaBackgroundImagesDialog;
  AddAction("CloseWindow", "Accept", "Close the window and accept changes", "accept", &D::CloseWindowExecute);
  AddAction("CancelEdit", "Cancel", "Close the window and ignore modifications", "cancel", &D::CancelEditExecute);
  AddAction("SaveImage", "Save to file", "Save the current reference image to a file", "save", &D::SaveImageExecute);
  AddAction("Export", "Export", "Export all reference images including settings to a file", "export",
            &D::ExportExecute);
  AddAction("Import", "Import", "Import a set of reference images including settings from a previously created file",
            "import", &D::ImportExecute);
  AddAction("DeleteImage", "Delete", "Delete the current reference image from the model", "delete",
            &D::DeleteImageExecute);
  AddAction("LoadImage", "Open", "Import a new reference image", "open", &D::LoadImageExecute);
  AddAction("ResizeImage", "Resize", "Resample the reference image to smaller dimensions to decrease memory usage",
            "resize", &D::ResizeImageExecute);
  AddAction("Transparent", "Make transparent", "Make all pixels with a particular color fully transparent",
            "transparent", &D::TransparentExecute)
      ->setCheckable(true);
  AddAction("PrintImage", "Print", "Print the reference image", "print", &D::PrintImageExecute);
  AddAction("ImportScreenshot", "Screenshot", "Import a new reference image from a screenshot", "screenshot",
            &D::ImportScreenShotExecute);
  AddAction("ImageCrop", "Crop", "Crop the image to smaller dimensions", "crop", &D::ImageCropExecute);
  AddAction("RotateLeft", "Left", "Rotate 90 degrees to the left", "rotateleft", &D::RotateLeftExecute);
  AddAction("RotateRight", "Right", "Rotate 90 degrees to the right", "rotateright", &D::RotateRightExecute);
  AddAction("MirrorHorizontal", "Mirror horizontal", "Mirror the image horizontally", "mirrorhorizontal",
            &D::MirrorHorizontalExecute);
  AddAction("MirrorVertical", "Mirror vertical", "Mirror the image vertically", "mirrorvertical",
            &D::MirrorVerticalExecute);
  AddAction("PasteImage", "Paste", "Paste an image from the clipboard", "paste", &D::PasteImageExecute);
  AddAction("ImageAlign", "Align", "Align image to the horizontal axis", "align", &D::ImageAlignExecute);
  AddAction("ZoomExtents", "Zoom all", "Fit the size of the image to the window", "zoomextents",
            &D::ZoomExtentsExecute);
  AddAction("ZoomNormal", "100%", "Show the image at its normal size", "zoomnormal", &D::ZoomNormalExecute);
  AddAction("ZoomIn", "Zoom in", "Zoom in", "zoomin", &D::ZoomInExecute);
  AddAction("ZoomOut", "Zoom out", "Zoom out", "zoomout", &D::ZoomOutExecute);
  AddAction("ImageNegative", "Negative image", "Convert to a negative image", "negative", &D::ImageNegativeExecute);
  AddAction("ImageGrayScale", "Gray scale", "Convert to a gray scale image", "grayscale", &D::ImageGrayScaleExecute);
  for (const char* Name : {"ShowStations", "ShowButtocks", "ShowWaterlines"}) {
    // The names are compared as std::string because comparing two char pointers would test
    // addresses, not text.
    QAction* A = AddAction(Name,
                           Name == std::string("ShowStations")   ? "Stations"
                           : Name == std::string("ShowButtocks") ? "Buttocks"
                                                                 : "Water lines",
                           "", Name == std::string("ShowStations")   ? "stations"
                               : Name == std::string("ShowButtocks") ? "buttocks"
                                                                     : "waterlines",
                           nullptr);
    A->setCheckable(true);
    // Checked before the toggled signal is connected, so the starting state does not ask for a
    // repaint.
    A->setChecked(true);
    // Toggled by the trigger itself: the 3D view follows.
    connect(A, &QAction::toggled, this, [this] { RedrawViewport(); });
  }
  AddAction("ImageAutoCrop", "Remove border", "Automatically detect and remove white borders", "autocrop",
            &D::ImageAutoCropExecute);
  AddAction("ScaleXSet", "Horizontal scale", "Set the horizontal scale", "scalex", &D::ScaleXSetExecute)
      ->setCheckable(true);
  AddAction("ScaleYSet", "Vertical scale", "Set the vertical scale", "scaley", &D::ScaleYSetExecute)
      ->setCheckable(true);
  // The combo box binds to an action for its caption and state.
  AddAction("ViewBox", "View", "The view the reference image belongs to", "", nullptr);
  // The checkable actions take their state from UpdateControls: their own
  // toggle on a trigger is undone there.
}

// Works in four steps: describe tabs and panes as data, let BuildRibbon create them, find the
// results by object name, then add the edit fields that need ranges and handlers of their own.
// Each step relies on the one before it.
void TMavaBackgroundImagesDialog::CreateRibbon() {
  FRibbon = new TRibbon(this);
  FRibbon->setObjectName("Ribbon");
  FRibbon->SetGlyphNames(TRibbonGlyphs::Available());
  using K = TRibbonItemKind;
  const auto Small = [](const char* C) { return TRibbonItemDescription{C, "", "", "", "", K::Small}; };
  const auto Large = [](const char* C) { return TRibbonItemDescription{C, "", "", "", "", K::Large}; };
  const auto Toggle = [](const char* C, K Kind) {
    TRibbonItemDescription I{C, "", "", "", "", Kind};
    I.Toggle = true;
    return I;
  };
  const auto Gallery = [](const char* E) { return TRibbonItemDescription{"", E, "Reference images", "", "", K::Gallery}; };
  TRibbonDescription D;
  D.Contexts = {{"ImageContext", "Reference image", 0x0040A0E0, false},
                {"View3DContext", "View 3D", 0x00D09040, false}};
  // One pane description serves all three tabs, so Accept and Cancel can be reached from each of
  // them. Zoom below is shared in the same way by the two tabs that show the flat preview.
  const TRibbonPaneDescription CloseCancel = {"", "", "", 0, {Large("CloseWindow"), Large("CancelEdit")}};
  TRibbonPaneDescription Zoom = {"", "Zoom", "", 0,
                                 {Small("ZoomExtents"), Small("ZoomNormal"), Small("ZoomOut"), Small("ZoomIn")}};
  TRibbonTabDescription General{"GeneralTab", "General", "", 245, {}};
  // RibbonPane6 here and Pane7 on the Edit tab are described without items; their fields are added
  // by hand further down.
  General.Panes = {
      {"Pane1", "Reference image", "", 0,
       {Small("Import"), Small("Export"), Small("PrintImage"), Small("PasteImage"), Small("LoadImage"),
        Small("SaveImage"), Large("ImportScreenshot"), Gallery("ImageGallery")}},
      {"Pane2", Zoom.Caption, "", 1, Zoom.Items},
      {"Pane3", "Edit", "", 2, {Large("DeleteImage"), TRibbonItemDescription{"ViewBox", "", "", "", "", K::Combo, false, false, false, 150}}},
      {"RibbonPane6", "", "", 3, {}},
      {"Pane4", "Transparency", "", 4, {Toggle("Transparent", K::Large)}},
      {"Pane6", "", "", 0, CloseCancel.Items},
  };
  TRibbonTabDescription Edit{"EditTab", "Edit", "ImageContext", 245, {}};
  Edit.Panes = {
      {"RibbonPane3", "Reference image", "", 0, {Gallery("Gallery1")}},
      {"Pane7", "Info", "", 5, {}},
      {"Pane8", Zoom.Caption, "", 1, Zoom.Items},
      {"Pane9", "Resize", "", 2, {Large("ResizeImage"), Small("ImageCrop"), Small("ImageAutoCrop")}},
      {"Pane10", "Rotate", "", 3, {Small("RotateLeft"), Small("RotateRight"), Small("ImageAlign")}},
      {"Pane11", "Tools", "", 4,
       {Small("ImageNegative"), Small("ImageGrayScale"), Small("MirrorHorizontal"), Small("MirrorVertical")}},
      {"RibbonPane2", "", "", 0, CloseCancel.Items},
  };
  TRibbonTabDescription View3D{"RibbonTab1", "View 3D", "View3DContext", 0, {}};
  View3D.Panes = {
      {"RibbonPane1", "Scale", "", 1, {Toggle("ScaleXSet", K::Large), Toggle("ScaleYSet", K::Large)}},
      {"RibbonPane5", "Display", "", 2,
       {Toggle("ShowStations", K::Small), Toggle("ShowButtocks", K::Small), Toggle("ShowWaterlines", K::Small)}},
      {"RibbonPane4", "", "", 0, CloseCancel.Items},
  };
  // The tab order here is the order ShowTab counts in, and Prepare starts with tab 0.
  D.Tabs = {General, Edit, View3D};
  TRibbonBuildServices S;
  // The builder asks this for each id it meets, which is why CreateActions has to run before.
  S.ActionOf = [this](const std::string& Id) { return Action(Id); };
  S.ImageIndexOf = FRibbon->ImageIndexResolver();
  BuildRibbon(D, FRibbon->Control(), this, S);

  FRibbon->BeginUpdate();
  // Tabs and contexts are named with a prefix before their id, so GeneralTab is found as
  // TabGeneralTab, while galleries and the combo box go by their plain id. Renaming an id in the
  // description means changing it here too.
  FGeneralTab = ComponentNamed<TRibbonTab>(this, "TabGeneralTab");
  FEditTab = ComponentNamed<TRibbonTab>(this, "TabEditTab");
  FView3DTab = ComponentNamed<TRibbonTab>(this, "TabRibbonTab1");
  FImageContext = ComponentNamed<TRibbonContext>(this, "ContextImageContext");
  FView3DContext = ComponentNamed<TRibbonContext>(this, "ContextView3DContext");
  FImageGallery = ComponentNamed<TRibbonGallery>(this, "ImageGallery");
  FGallery1 = ComponentNamed<TRibbonGallery>(this, "Gallery1");
  FViewBox = ComponentNamed<TRibbonComboBox>(this, "ViewBox");
  for (TRibbonGallery* G : {FImageGallery, FGallery1}) {
    G->SetMaxCols(3);
    G->SetColumns(3);
  }

  TRibbonPane* Pane3 = PaneNamed(this, "Pane3");
  FNameEdit = AddRibbonItem<TRibbonEdit>(this, Pane3, "NameEdit", "Name");
  FNameEdit->SetWidth(150);
  FNameEdit->SetHint(Tr("The name of the reference image"));
  FBlendEdit = AddRibbonItem<TRibbonSpinEdit>(this, Pane3, "BlendEdit", "Translucency");
  FBlendEdit->SetHint(Tr("Set the translucency of the reference image"));
  FBlendEdit->SetMinValue(1);
  FBlendEdit->SetMaxValue(255);
  FBlendEdit->SetIncrement(1);
  FBlendEdit->SetDecimals(0);
  FBlendEdit->SetValue(255);

  // The variable Pane6 holds the pane with the id RibbonPane6; the pane whose id is Pane6 is the
  // one with Accept and Cancel.
  TRibbonPane* Pane6 = PaneNamed(this, "RibbonPane6");
  FKeepInBack = AddRibbonItem<TRibbonCheckbox>(this, Pane6, "KeepInBack", "Background image");
  FKeepInBack->SetHint(Tr("Keep the image behind the model"));
  FRefDistance = AddRibbonItem<TRibbonFloatEdit>(this, Pane6, "RefDistance", "Distance");
  FRefDistance->SetHint(Tr("The position of the image along its view's depth"));
  FRefDistance->SetDecimals(3);

  TRibbonPane* Pane4 = PaneNamed(this, "Pane4");
  FTranspColorBox = AddRibbonItem<TRibbonColorEdit>(this, Pane4, "TranspColorBox", "Transparent color");
  FTranspColorBox->SetHint(Tr("Specify the color for transparent pixels"));
  FTolerance = AddRibbonItem<TRibbonSpinEdit>(this, Pane4, "Tolerance", "Tolerance");
  FTolerance->SetHint(Tr("Change the tolerance for determining which pixels are transparent"));
  FTolerance->SetMinValue(0);
  FTolerance->SetMaxValue(255);
  FTolerance->SetIncrement(1);
  FTolerance->SetDecimals(0);
  FCheckbox = AddRibbonItem<TRibbonCheckbox>(this, Pane4, "Checkbox", "Color override");
  FCheckbox->SetHint(Tr("Change the color of all visible pixels"));
  FCheckbox->SetTableBehaviour(TRibbonItemTableBehaviour::TbBeginsColumn);
  FGrayPixelsOnly = AddRibbonItem<TRibbonCheckbox>(this, Pane4, "GrayPixelsOnly", "Keep colors");
  FGrayPixelsOnly->SetHint(Tr("Only change the color of gray-scale pixels"));
  FNonTransparentColor = AddRibbonItem<TRibbonColorEdit>(this, Pane4, "NonTransparentColor", "Override color");
  FNonTransparentColor->SetHint(Tr("Set the common color for all visible pixels"));

  TRibbonPane* Pane7 = PaneNamed(this, "Pane7");
  FImageWidth = AddRibbonItem<TRibbonEdit>(this, Pane7, "ImageWidth", "Width");
  FImageHeight = AddRibbonItem<TRibbonEdit>(this, Pane7, "Imageheight", "Height");
  FImageSize = AddRibbonItem<TRibbonEdit>(this, Pane7, "ImageSize", "Size");
  for (TRibbonEdit* E : {FImageWidth, FImageHeight, FImageSize}) {
    E->SetReadOnly(true);
    E->SetAlignText(TRibbonTextAlignment::taRightJustify);
    E->SetWidth(100);
  }
  // Closes the BeginUpdate from before the lookups; all the hand-made items are added between the
  // two calls.
  FRibbon->EndUpdate();

  // Edits: silent setters in UpdateControls, so these fire for the user only.
  FNameEdit->OnChange = [this](TRibbonCustomEdit*) {
    TMavaReferenceImage* I = CurrentImage();
    if (FUpdating || !I) return;
    // Stored without going through Changed, as a name affects neither preview nor thumbnail. The
    // captions in both galleries are set directly, which avoids a refill for every letter typed.
    I->Name = FNameEdit->GetText().toStdString();
    FModified = true;
    if (TRibbonGalleryItem* E = FImageGallery->GetSelectedItem()) E->SetCaption(FNameEdit->GetText());
    if (TRibbonGalleryItem* E = FGallery1->GetSelectedItem()) E->SetCaption(FNameEdit->GetText());
  };
  // The list index is cast to the view type, so the captions that Prepare fills in must keep the
  // order of the enum. Index -1 means no choice and is ignored, as is choosing the view the image
  // already has.
  FViewBox->OnChange = [this](TRibbonCustomComboBox* Box) {
    TMavaReferenceImage* I = CurrentImage();
    if (FUpdating || !I || Box->ItemIndex() < 0 || Box->ItemIndex() == static_cast<int>(I->View)) return;
    I->View = static_cast<TMavaViewType>(Box->ItemIndex());
    RefillGallery(I);
    Changed(I, false);
  };
  FBlendEdit->OnChange = [this](TRibbonCustomEdit*) {
    TMavaReferenceImage* I = CurrentImage();
    if (FUpdating || !I) return;
    I->SetAlpha(static_cast<std::int32_t>(std::lround(FBlendEdit->Value())));
    Changed(I, true);
  };
  FKeepInBack->OnClick = [this] {
    TMavaReferenceImage* I = CurrentImage();
    if (FUpdating || !I) return;
    I->SetKeepInBack(FKeepInBack->Checked());
    Changed(I, false);
  };
  // The field shows project units, and the image stores model units along its depth axis: X for a
  // body plan, Y for a profile, Z otherwise. UpdateControls does the opposite conversion and must
  // choose the axis the same way. An image kept in the back ignores the field.
  FRefDistance->OnChange = [this](TRibbonCustomEdit*) {
    TMavaReferenceImage* I = CurrentImage();
    if (FUpdating || !I || I->KeepInBack) return;
    const double V = FRefDistance->Value();
    I->SetDistance(I->View == FvBodyplan ? FModel->ConvertXBack(V)
                   : I->View == FvProfile ? FModel->ConvertYBack(V)
                                          : FModel->ConvertZBack(V));
    Changed(I, false);
  };
  FTranspColorBox->OnChange = [this](TRibbonCustomColorEdit* E) {
    TMavaReferenceImage* I = CurrentImage();
    // Choosing the colour already stored does nothing. Choosing none also switches the
    // transparency off, because the box shows none exactly when the image has no transparency.
    if (FUpdating || !I || E->Color() == I->TransparentColor) return;
    I->SetTransparentColor(E->Color());
    I->SetTransparent(E->Color() != clNone);
    Changed(I, true);
  };
  FTolerance->OnChange = [this](TRibbonCustomEdit*) {
    TMavaReferenceImage* I = CurrentImage();
    if (FUpdating || !I) return;
    I->SetTolerance(static_cast<std::int32_t>(std::lround(FTolerance->Value())));
    Changed(I, true);
  };
  FCheckbox->OnClick = [this] {
    TMavaReferenceImage* I = CurrentImage();
    if (FUpdating || !I) return;
    // Ticking the box starts with colour 0, which is black; -1 is the mark for no override, so it
    // can never be used as a colour.
    I->SetOverrideColor(FCheckbox->Checked() ? 0 : -1);
    Changed(I, true);
  };
  FGrayPixelsOnly->OnClick = [this] {
    TMavaReferenceImage* I = CurrentImage();
    if (FUpdating || !I) return;
    I->SetGrayPixelsOnly(FGrayPixelsOnly->Checked());
    Changed(I, true);
  };
  FNonTransparentColor->OnChange = [this](TRibbonCustomColorEdit* E) {
    TMavaReferenceImage* I = CurrentImage();
    if (FUpdating || !I || static_cast<std::int32_t>(E->Color()) == I->OverrideColor) return;
    I->SetOverrideColor(E->Color() == clNone ? -1 : static_cast<std::int32_t>(E->Color()));
    I->SetTransparent(E->Color() != clNone);
    FPreviewImage = nullptr;
    Changed(I, true);
  };
  // Connected last: RibbonTabChanged uses the preview and the pages, which do not exist until
  // CreatePages has run.
  FRibbon->Control().OnTabChanged = [this](TRibbonControl*) { RibbonTabChanged(); };
}

// Page 0 is the flat preview and page 1 the 3D view. On3DPage and RibbonTabChanged use these
// numbers, so the order of the two addWidget calls is fixed.
void TMavaBackgroundImagesDialog::CreatePages() {
  FPages = new QStackedWidget(this);
  FPages->setObjectName("PageControl");
  FPanel2 = new QWidget(FPages);
  FPanel2->setObjectName("Tab2D");
  FPanel2->setAccessibleName(Tr("Preview"));
  auto* L2 = new QVBoxLayout(FPanel2);
  L2->setContentsMargins(0, 0, 0, 0);
  FPreview = new TBackgroundImagePreview(*this, FPanel2);
  L2->addWidget(FPreview);
  FPages->addWidget(FPanel2);

  auto* Tab3D = new QWidget(FPages);
  Tab3D->setObjectName("Tab3D");
  Tab3D->setAccessibleName(Tr("View 3D"));
  auto* L3 = new QVBoxLayout(Tab3D);
  L3->setContentsMargins(0, 0, 0, 0);
  FViewport = new TMavaOpenGLViewport(Tab3D);
  FViewport->setObjectName("Viewport");
  FViewport->setAccessibleName(Tr("View 3D"));
  // Stays open on purpose: the matching EndUpdate is in Prepare, after the model and its images
  // are known.
  FViewport->BeginUpdate();
  FViewport->SetView(VPerspective);
  FViewport->SetAngle(20);
  FViewport->SetElevation(20);
  FViewport->SetViewportMode(VmSmooth);
  FViewport->SetWallpaperMode(WmGradient);
  FViewport->SetShowAxis(false);
  FViewport->SetAutoFit(true);
  FViewport->SetTopPanelShow(true);
  FViewport->SetTopPanelPinned(false);
  // The viewport takes its buttons as a bit mask, which is put together here from the single
  // options.
  TMavaButtonOptions Buttons = 0;
  for (TMavaButtonOption O : {BoZoomExtents, BoZoomOut, BoZoomIn, BoZoomPrevious, BoViewPerspective, BoViewAft,
                              BoViewFront, BoViewLeft, BoViewRight, BoViewTop, BoViewBottom, BoWireFrame, BoShade,
                              BoPin})
    Buttons |= ButtonOption(O);
  FViewport->SetButtonOptions(Buttons);
  auto* H = new QScrollBar(Qt::Horizontal, Tab3D);
  H->setObjectName("ScrollBar1");
  auto* V = new QScrollBar(Qt::Vertical, Tab3D);
  V->setObjectName("ScrollBar2");
  auto* Row = new QHBoxLayout;
  Row->setContentsMargins(0, 0, 0, 0);
  Row->setSpacing(0);
  Row->addWidget(FViewport, 1);
  Row->addWidget(V);
  L3->addLayout(Row, 1);
  L3->addWidget(H);
  FViewport->SetHorScrollbar(H);
  FViewport->SetVertScrollbar(V);
  FViewport->OnRedraw = [this](TMavaOpenGLViewport&, std::int32_t) { ViewportRedraw(); };
  // Decides what zooming to extents covers: the surface first, then the station, buttock and
  // waterline families that are switched on, and last the current image, so an image larger than
  // the hull still fits in the view.
  FViewport->OnRequestExtents = [this](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    if (!FModel) return;
    FModel->SurfaceExtents(true, Min, Max);
    const auto Widen = [&](const char* Action, std::int32_t N, auto Get) {
      // The parameter hides the method of the same name, hence the explicit this. A family that is
      // switched off does not widen the box.
      if (!this->Action(Action)->isChecked()) return;
      for (std::int32_t i = 0; i < N; ++i) Get(i)->Extents(Min, Max);
    };
    Widen("ShowStations", FModel->NumberOfStations(), [this](int i) { return FModel->Station(i); });
    Widen("ShowButtocks", FModel->NumberOfButtocks(), [this](int i) { return FModel->Buttock(i); });
    Widen("ShowWaterlines", FModel->NumberOfWaterlines(), [this](int i) { return FModel->Waterline(i); });
    if (TMavaReferenceImage* I = CurrentImage()) I->ExtendBounds(Min, Max);
  };
  FViewport->OnRequestCursorCoordinates = [this](const TMavaIntPoint&, T3DCoordinate& P, bool&) {
    if (FModel && FModel->ProjectUnits) P = FModel->ProjectUnits->PointToDisplay(P);
  };
  // While an image or its handle is being dragged the viewport must not pan or zoom with the same
  // mouse movement.
  FViewport->OnAllowPanOrZoomRequest = [this](bool& Allow) { Allow = FDragImage == nullptr; };
  FViewport->OnKeyUp = [this](TMavaOpenGLViewport&, std::uint16_t& Key, TMavaShiftState) {
    if (Key != 27) return;  // Escape
    if (TMavaReferenceImage* I = CurrentImage()) {
      // Only the selection is dropped; it is not an edit, so FModified stays as it is.
      I->Selected = false;
      FViewport->Repaint();
    }
  };
  FViewport->OnMouseDown = [this](TMavaOpenGLViewport&, std::int32_t Button, TMavaShiftState, std::int32_t X,
                                  std::int32_t Y) { ViewportMouseDown(Button, X, Y); };
  FViewport->OnMouseMove = [this](TMavaOpenGLViewport&, TMavaShiftState Shift, std::int32_t X, std::int32_t Y) {
    // The handler takes the shift state as an integer because it tests it as a bit mask for the
    // left button.
    ViewportMouseMove(static_cast<std::int32_t>(Shift), X, Y);
  };
  FViewport->OnMouseUp = [this](TMavaOpenGLViewport&, std::int32_t Button, TMavaShiftState, std::int32_t X,
                                std::int32_t Y) { ViewportMouseUp(Button, X, Y); };
  FPages->addWidget(Tab3D);
  FPages->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------------------
// Execute

bool TMavaBackgroundImagesDialog::Execute(TTavren& Model, std::uint8_t Mode) {
  // Edits go straight into the model's images and nothing here puts them back, so the result is
  // the caller's only word on whether the user accepted. Prepare and Finish enclose the event loop
  // and belong together.
  Prepare(Model, Mode);
  return Finish(exec());
}

// Brings a freshly built or reused window to its starting state for one model. FModel is set near
// the top because CurrentImage, RefillGallery and UpdateControls do nothing useful without it.
void TMavaBackgroundImagesDialog::Prepare(TTavren& Model, std::uint8_t Mode) {
  FMode = Mode;
  FModel = &Model;
  ApplyRibbonColorScheme(this);
  if (Model.Preferences) FViewport->SetColor(Model.Preferences->GetViewportColor());
  FViewBox->Items().BeginUpdate();
  FViewBox->Items().Clear();
  // The position of each caption is the numeric value of its view type, which the combo box
  // handler and UpdateControls both count on.
  for (const char* Caption : {"Body plan view", "Profile view", "Plan view"}) FViewBox->Items().AddItem(Tr(Caption));
  FViewBox->Items().EndUpdate();
  // Makes the first gallery click below select its image in the 3D view although no image was
  // selected before; ImageGalleryClick clears it again.
  FSelectNext = true;
  FScreenshotFound = FindScreenshotTool(FScreenshotTool);
  // Searched for on every start, and without a tool the button is hidden rather than disabled.
  Action("ImportScreenshot")->setVisible(FScreenshotFound);
  FPreviewImage = nullptr;
  FPages->setCurrentIndex(0);
  FGeometry.Zoom = 100;
  FGeometry.PanX = FGeometry.PanY = 0;
  // The same three actions in the same order as in Finish, which stores what is restored here.
  RestoreFormLayout(this, {Action("ShowStations"), Action("ShowButtocks"), Action("ShowWaterlines")});
  FRibbon->Control().SetTabIndex(0);
  RefillGallery(nullptr);
  if (FImageGallery->Items().Count() > 0) {
    // Takes the first entry that stands for an image, passing over entries without data, and
    // treats it as clicked so that preview, selection and controls are set in one go.
    for (std::int32_t i = 0; i < FImageGallery->Items().Count(); ++i)
      if (FImageGallery->Items().Items(i)->Data) {
        FImageGallery->SetItemIndex(i);
        ImageGalleryClick(FImageGallery->Items().Items(i));
        break;
      }
  }
  UpdateControls();
  // Cleared after all the filling above, so that only what the user does from here on makes Cancel
  // ask.
  FModified = false;
  FMouseMode = MmNone;
  // Closes the update opened in CreatePages. The extents come after it, since they need the model
  // and the current image.
  FViewport->EndUpdate();
  FViewport->ZoomExtents(true);
  FPrepared = true;
}

// Cleans up after either way of closing. Selected is stored in the model's image, which outlives
// the window, so it has to be cleared here.
bool TMavaBackgroundImagesDialog::Finish(int Result) {
  if (TMavaReferenceImage* I = CurrentImage()) I->Selected = false;
  // A preview still waiting would otherwise be built after the window has closed.
  FPreviewTimer.stop();
  StoreFormLayout(this, {Action("ShowStations"), Action("ShowButtocks"), Action("ShowWaterlines")});
  FPrepared = false;
  return Result == QDialog::Accepted;
}

void TMavaBackgroundImagesDialog::closeEvent(QCloseEvent* E) {
  // The close button cancels without asking, as Escape does.
  QDialog::closeEvent(E);
}

void TMavaBackgroundImagesDialog::keyPressEvent(QKeyEvent* E) {
  // Escape in the preview cancels a crop; elsewhere the window's Cancel,
  // which asks after changes.
  if (E->key() == Qt::Key_Escape) {
    CancelEditExecute();
    return;
  }
  if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) return;  // no default button
  QDialog::keyPressEvent(E);
}

void TMavaBackgroundImagesDialog::resizeEvent(QResizeEvent* E) {
  QDialog::resizeEvent(E);
  UpdateControls();
}

// ---------------------------------------------------------------------------------------
// Gallery and current image

TMavaReferenceImage* TMavaBackgroundImagesDialog::CurrentImage() const {
  // The gallery may still be missing while the window is built, because resize events arrive
  // early.
  if (!FModel || !FImageGallery) return nullptr;
  TRibbonGalleryItem* E = FImageGallery->GetSelectedItem();
  if (!E || !E->Data) return nullptr;
  auto* I = static_cast<TMavaReferenceImage*>(E->Data);
  // The entry's pointer is only compared with the model's images and not followed before a match
  // is found. An entry left over from a deleted image therefore gives null instead of a stale
  // pointer.
  for (std::int32_t i = 0; i < FModel->NumberOfBackgroundImages(); ++i)
    if (FModel->BackgroundImage(i) == I) return I;
  return nullptr;
}

// Builds all entries of both galleries again, which discards the old ones. With Select the
// matching entry is clicked afterwards, and that resets zoom, pan and crop; with null nothing is
// selected and the caller has to choose.
void TMavaBackgroundImagesDialog::RefillGallery(TMavaReferenceImage* Select) {
  if (!FModel) return;
  FRibbon->BeginUpdate();
  const auto Resolve = FRibbon->ImageIndexResolver();
  const std::int32_t Separate = Resolve("separatescales"), Equal = Resolve("equalscales");
  // Thumbnails are 200 by 100 logical pixels, so at a device ratio of 1.25 the list holds 250 by
  // 125.
  FPreviewImages = TRibbonImageList(qRound(200 * FRibbon->devicePixelRatioF()),
                                    qRound(100 * FRibbon->devicePixelRatioF()));
  FillReferenceImageGallery(
      *FImageGallery, FPreviewImages, *FModel,
      [this, Separate, Equal](TRibbonGalleryItem* E) {
        // Data may be null for an entry without an image, hence the test before the icon is
        // chosen.
        auto* I = static_cast<TMavaReferenceImage*>(E->Data);
        E->OnClick = [this](TRibbonGalleryItem* Item) { ImageGalleryClick(Item); };
        E->OnIconClick = [this](TRibbonGalleryItem* Item) { ToggleEqualScale(Item); };
        E->SetIconIndex(I && I->EqualScale ? Equal : Separate);
        E->Hint = Tr("Click the icon to switch between equal and separate scales");
      },
      true);
  FImageGallery->SetItemIndex(-1);
  // The mirror copies the entries with their icons and the current index, so it comes after the
  // first gallery is complete.
  MirrorGalleries();
  FRibbon->EndUpdate();
  if (!Select) return;
  for (std::int32_t i = 0; i < FImageGallery->Items().Count(); ++i)
    if (FImageGallery->Items().Items(i)->Data == Select) {
      ImageGalleryClick(FImageGallery->Items().Items(i));
      return;
    }
}

// Gives the Edit tab's gallery the same entries as the General tab's. The first gallery stays the
// only source of the current image; the second one just shows it and hands its clicks over.
void TMavaBackgroundImagesDialog::MirrorGalleries() {
  TRibbonGalleryItems& From = FImageGallery->Items();
  TRibbonGalleryItems& To = FGallery1->Items();
  To.BeginUpdate();
  To.Clear();
  for (std::int32_t i = 0; i < From.Count(); ++i) {
    TRibbonGalleryItem* S = From.Items(i);
    TRibbonGalleryItem* E = To.Add();
    E->Assign(*S);
    E->Data = S->Data;
    E->Hint = S->Hint;
    // A click in the mirror acts on the first gallery's entry.
    E->OnClick = [this, i](TRibbonGalleryItem*) {
      // The entry is looked up by its position when the click comes, since pointers into the first
      // gallery do not survive a refill. The test covers a gallery that has become shorter.
      if (i < FImageGallery->Items().Count()) ImageGalleryClick(FImageGallery->Items().Items(i));
    };
    E->OnIconClick = [this, i](TRibbonGalleryItem*) {
      if (i < FImageGallery->Items().Count()) ToggleEqualScale(FImageGallery->Items().Items(i));
    };
  }
  // Both galleries draw from the same image list, which this window holds and RefillGallery
  // replaces as a whole.
  FGallery1->SetGalleryImages(&FPreviewImages);
  FGallery1->SetVisible(FImageGallery->Visible());
  FGallery1->SetEnabled(FImageGallery->Enabled());
  To.EndUpdate();
  FGallery1->SetItemIndex(FImageGallery->ItemIndex());
}

// Changes the icon of the entry in place in both galleries, which is enough here and keeps the
// zoom and crop that a refill with a selection would reset.
void TMavaBackgroundImagesDialog::ToggleEqualScale(TRibbonGalleryItem* Item) {
  auto* I = Item ? static_cast<TMavaReferenceImage*>(Item->Data) : nullptr;
  if (!I) return;
  I->SetEqualScale(!I->EqualScale);
  const auto Resolve = FRibbon->ImageIndexResolver();
  const std::int32_t Icon = Resolve(I->EqualScale ? "equalscales" : "separatescales");
  Item->SetIconIndex(Icon);
  const std::int32_t Index = FImageGallery->Items().IndexOf(Item);
  if (Index >= 0 && Index < FGallery1->Items().Count()) FGallery1->Items().Items(Index)->SetIconIndex(Icon);
  Changed(I, false);
}

// Makes Item's image the current one. If any image was selected in the 3D view, the selection
// moves to the new one; if none was, the new one stays unselected too, so browsing does not bring
// up drag handles.
void TMavaBackgroundImagesDialog::ImageGalleryClick(TRibbonGalleryItem* Item) {
  if (!FModel || !Item) return;
  FGeometry.Zoom = 100;
  FGeometry.PanX = FGeometry.PanY = 0;
  bool WasSelected = FSelectNext;
  FSelectNext = false;
  for (std::int32_t i = 0; i < FModel->NumberOfBackgroundImages(); ++i) {
    TMavaReferenceImage* I = FModel->BackgroundImage(i);
    WasSelected = WasSelected || I->Selected;
    I->Selected = false;
  }
  const std::int32_t Index = FImageGallery->Items().IndexOf(Item);
  // The indexes have to be set before CurrentImage is asked, because it reads the first gallery's
  // selection.
  FImageGallery->SetItemIndex(Index);
  FGallery1->SetItemIndex(Index);
  // The rectangle is in pixels of the previous picture and means nothing in the next.
  FEdit.CropRect = {};
  TMavaReferenceImage* Current = CurrentImage();
  if (WasSelected && Current) Current->Selected = true;
  // The argument true fits the picture to the panel, so the 100 set above is replaced whenever a
  // fit can be worked out.
  RefreshPreview(true, false);
  UpdateControls();
  if (On3DPage()) LookAlongImage(true);
}

// In perspective a gallery click, which passes true, keeps the view and only fits it. Opening the
// 3D tab passes false, so a profile image turns a perspective view to VRight. A view that already
// looks along the image is left alone, or just fitted when ZoomWhenAlready is set.
void TMavaBackgroundImagesDialog::LookAlongImage(bool ZoomWhenAlready) {
  TMavaReferenceImage* I = CurrentImage();
  if (!I) return;
  if (FViewport->GetView() == VPerspective && ZoomWhenAlready) {
    FViewport->ZoomExtents(true);
    return;
  }
  if (!LooksAlong(FViewport->GetView(), I->View))
    FViewport->SetView(ViewOf(I->View));
  else if (ZoomWhenAlready)
    FViewport->ZoomExtents(true);
}

// ---------------------------------------------------------------------------------------
// Controls

void TMavaBackgroundImagesDialog::Changed(TMavaReferenceImage* Image, bool Refresh) {
  // The common end of an edit. Refresh is true when the pixels shown change, such as colour or
  // transparency, and false for position, view or scale, which need no new preview or thumbnail.
  UpdateControls();
  FModified = true;
  if (Refresh) RequestPreview(true);
  if (On3DPage()) FViewport->Repaint();
  // The model's own windows are drawn again only if this image is used there and background images
  // are shown at all.
  if (Image && (Image->Flags & RiUsageModelViewports) && FModel->Display->ShowBackgroundImages()) FModel->Redraw();
}

// Collects the facts about the image, the clipboard, the zoom and the model in one input, lets
// ControlStates work out what is enabled, and then writes everything to the controls. It is cheap
// to call often and is called after nearly every action.
void TMavaBackgroundImagesDialog::UpdateControls() {
  // The flag stops a nested call and tells the change handlers of the controls to ignore what is
  // written below.
  if (!FModel || FUpdating) return;
  FUpdating = true;
  FRibbon->BeginUpdate();
  TMavaReferenceImage* I = CurrentImage();
  TControlInput In;
  In.HasImage = I != nullptr;
  In.PictureEmpty = !I || !I->HasPicture();
  In.IsPng = I && I->IsPng();
  In.HasTransparency = I && I->HasTransparency();
  // The same mark as in the checkbox handler: -1 is no override, and 0 is a real colour.
  In.OverrideChecked = I && I->OverrideColor != -1;
  const QMimeData* Clip = QGuiApplication::clipboard()->mimeData();
  In.ClipboardPicture = Clip && Clip->hasImage();
  In.NumberOfImages = FModel->NumberOfBackgroundImages();
  In.HasCrop = FEdit.HasCrop();
  In.CanAlign = FEdit.CanAlign();
  In.Zoom = FGeometry.Zoom;
  In.FitZoom = FGeometry.FitZoom();
  In.Mode = FMouseMode;
  In.HasStations = FModel->NumberOfStations() > 0;
  In.HasButtocks = FModel->NumberOfButtocks() > 0;
  In.HasWaterlines = FModel->NumberOfWaterlines() > 0;
  In.On2DPage = !On3DPage();
  const TControlStates S = ControlStates(In);

  if (I) {
    FNameEdit->SetText(QString::fromStdString(I->Name));
    // A view type beyond the three in the list shows as no choice.
    FViewBox->SetItemIndex(I->View <= FvPlan ? static_cast<std::int32_t>(I->View) : -1);
    FTranspColorBox->SetColor(I->HasTransparency() ? I->TransparentColor : clNone);
    FTolerance->SetValue(I->Tolerance);
    FBlendEdit->SetValue(I->Alpha);
    FCheckbox->SetChecked(I->OverrideColor != -1);
    FGrayPixelsOnly->SetChecked(I->GrayPixelsOnly);
    FKeepInBack->SetChecked(I->KeepInBack);
    // Must pick the axis by view exactly as the change handler of this field does, or a value
    // shown and typed back would move the image.
    const double Depth = I->View == FvBodyplan  ? FModel->ConvertX(I->Distance)
                         : I->View == FvProfile ? FModel->ConvertY(I->Distance)
                                                : FModel->ConvertZ(I->Distance);
    FRefDistance->SetValue(Depth);
    FNonTransparentColor->SetColor(I->OverrideColor == -1 ? clNone : static_cast<TColor>(I->OverrideColor));
    FImageWidth->SetText(QString::fromStdString(PixelText(I->PictureWidth)));
    FImageHeight->SetText(QString::fromStdString(PixelText(I->PictureHeight)));
    // Counted as three bytes a pixel, so 1000 by 800 gives 2400000. The first factor is widened
    // before multiplying to keep large pictures from overflowing 32 bits.
    FImageSize->SetText(QString::fromStdString(SizeToText(std::int64_t{I->PictureWidth} * I->PictureHeight * 3)));
  } else {
    FNameEdit->SetText({});
    FViewBox->SetItemIndex(-1);
    FTranspColorBox->SetColor(clNone);
    FNonTransparentColor->SetColor(clNone);
    FTolerance->SetValue(0);
    FBlendEdit->SetValue(0);
    FCheckbox->SetChecked(false);
    FGrayPixelsOnly->SetChecked(false);
    FKeepInBack->SetChecked(false);
    FRefDistance->SetValue(0);
    FImageWidth->SetText({});
    FImageHeight->SetText({});
    FImageSize->SetText({});
    // Without a current image neither gallery may keep a highlighted entry.
    FImageGallery->SetItemIndex(-1);
    FGallery1->SetItemIndex(-1);
  }
  FImageGallery->SetEnabled(S.Gallery);
  FGallery1->SetEnabled(S.Gallery);
  FRefDistance->SetEnabled(I && !I->KeepInBack);
  FImageContext->SetVisible(S.ImageContext);
  FView3DContext->SetVisible(S.View3DContext);

  FNameEdit->SetEnabled(S.NameEdit);
  Action("ViewBox")->setEnabled(S.ViewBox);
  FViewBox->SetEnabled(S.ViewBox);
  FBlendEdit->SetEnabled(S.BlendEdit);
  FKeepInBack->SetEnabled(S.NameEdit);
  // Triggering a checkable action flips its check mark by itself; setting it from the state here
  // makes it show the mouse mode instead.
  Action("ScaleXSet")->setChecked(S.ScaleXChecked);
  Action("ScaleYSet")->setChecked(S.ScaleYChecked);
  Action("ScaleXSet")->setEnabled(S.ScaleX);
  Action("ScaleYSet")->setEnabled(S.ScaleY);
  Action("PasteImage")->setEnabled(S.Paste);
  for (const char* Name : {"PrintImage", "DeleteImage", "MirrorHorizontal", "MirrorVertical", "RotateLeft",
                           "RotateRight", "SaveImage", "ResizeImage", "ImageAutoCrop", "ImageNegative",
                           "ImageGrayScale"})
    Action(Name)->setEnabled(S.PictureActions);
  Action("Transparent")->setEnabled(S.Transparent);
  // Follows the image and not the click, so the button also shows transparency that came from the
  // colour box.
  Action("Transparent")->setChecked(I && I->HasTransparency());
  FTranspColorBox->SetEnabled(S.TranspColor);
  FCheckbox->SetEnabled(S.Checkbox);
  FNonTransparentColor->SetEnabled(S.NonTransparentColor);
  FTolerance->SetEnabled(S.Tolerance);
  FGrayPixelsOnly->SetEnabled(S.GrayPixelsOnly);
  Action("Export")->setEnabled(S.Export);
  Action("Import")->setEnabled(S.Import);
  Action("LoadImage")->setEnabled(S.Open);
  Action("ImportScreenshot")->setEnabled(S.Screenshot);
  Action("ImageCrop")->setEnabled(S.Crop);
  Action("ImageAlign")->setEnabled(S.Align);
  Action("ZoomExtents")->setEnabled(S.ZoomExtents);
  Action("ZoomNormal")->setEnabled(S.ZoomNormal);
  Action("ZoomIn")->setEnabled(S.ZoomIn);
  Action("ZoomOut")->setEnabled(S.ZoomOut);
  Action("ShowStations")->setEnabled(S.ShowStations);
  Action("ShowButtocks")->setEnabled(S.ShowButtocks);
  Action("ShowWaterlines")->setEnabled(S.ShowWaterlines);
  FRibbon->EndUpdate();
  // Lowered only after the last control is written. The request below merely starts the timer, so
  // it does not lead back in here.
  FUpdating = false;
  // A preview that is out of date (the panel changed its size) is built
  // again with the next refresh.
  if (!FPreviewImage && I && !FPreviewTimer.isActive()) RequestPreview(false);
}

// ---------------------------------------------------------------------------------------
// The preview

void TMavaBackgroundImagesDialog::RequestPreview(bool RebuildThumbnail) {
  // Wishes add up: a later request without a thumbnail does not cancel an earlier one that asked
  // for it.
  FPendingThumbnail = FPendingThumbnail || RebuildThumbnail;
  // Spin-edit repeats and typing queue one rebuild at most.
  if (!FPreviewTimer.isActive()) FPreviewTimer.start();
}

// Also called directly when the preview is needed at once. The wish is taken over and cleared
// before building, and the timer is stopped, so the same request is not served twice.
void TMavaBackgroundImagesDialog::FlushPreview() {
  const bool Thumbnail = FPendingThumbnail;
  FPendingThumbnail = false;
  FPreviewTimer.stop();
  RefreshPreview(false, Thumbnail);
}

// Builds the preview bitmap of the current image and brings the geometry in line with it. With no
// image the bitmap is null and both image sizes become 0, which PaintPreview and the mouse
// handlers check for.
void TMavaBackgroundImagesDialog::RefreshPreview(bool FitZoom, bool RebuildThumbnail) {
  TMavaReferenceImage* I = CurrentImage();
  ++FPreviewBuilds;
  if (I && FImageGallery->Items().Count() > 0) {
    // Set before the work starts, as a null pointer here is what makes UpdateControls ask for
    // another build.
    FPreviewImage = I;
    TBusyCursor Busy;
    FPreviewBitmap = BuildPreviewPicture(*I, 8 * ScreenDpi(this) / 96);
    if (RebuildThumbnail) {
      I->BuildThumbnail();
      // The thumbnails are drawn again with the gallery.
      const std::int32_t Index = FImageGallery->ItemIndex();
      // Refilling is the way to show the new thumbnail, but it clears the selection, so the index
      // is put back in both galleries. Null is passed because selecting through a click would come
      // back to this method and reset zoom and crop.
      RefillGallery(nullptr);
      FImageGallery->SetItemIndex(Index);
      FGallery1->SetItemIndex(Index);
    }
  } else {
    FPreviewImage = nullptr;
    FPreviewBitmap = QImage();
  }
  FGeometry.ImageWidth = FPreviewBitmap.width();
  FGeometry.ImageHeight = FPreviewBitmap.height();
  FGeometry.PanelWidth = FPreview->width();
  FGeometry.PanelHeight = FPreview->height();
  // Puts the alignment handles back to their starting place for this picture size. Whoever wants
  // to keep them, as ImageAlignExecute does, has to set them again after the build.
  if (!FPreviewBitmap.isNull()) FEdit.ResetAlignment(FPreviewBitmap.width(), FPreviewBitmap.height());
  if (FitZoom) {
    // Needs the image and panel sizes assigned just above.
    FGeometry.Zoom = FGeometry.FitZoom();
    FZoomIsFit = true;
  }
  FPreview->update();
}

bool TMavaBackgroundImagesDialog::OnEditTab() const { return FRibbon->Control().ActiveTab() == FEditTab; }

bool TMavaBackgroundImagesDialog::On3DPage() const { return FPages && FPages->currentIndex() == 1; }

// A click may pick a transparent colour only while the image has no transparency, is not a PNG,
// and the Edit tab is not using the mouse for cropping and aligning.
bool TMavaBackgroundImagesDialog::PickingColor() const {
  TMavaReferenceImage* I = CurrentImage();
  return I && !I->HasTransparency() && !I->IsPng() && !OnEditTab();
}

void TMavaBackgroundImagesDialog::PaintPreview(QPainter& P) {
  // Fills the entire widget, as Qt does not clear it; without this, remains of the last picture
  // would stay around the new one after panning or zooming.
  P.fillRect(FPreview->rect(), FPreview->palette().color(QPalette::Window));
  if (FPreviewBitmap.isNull()) return;
  const TRect R = FGeometry.ImageRect();
  // TRect ends outside the picture, so the width is simply right minus left; QRect is given a size
  // and not a second corner.
  const QRect Target(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  // Below 100 % the picture is reduced smoothly; above, pixels stay sharp.
  P.setRenderHint(QPainter::SmoothPixmapTransform, FGeometry.Zoom < 100);
  P.drawImage(Target, FPreviewBitmap);
  const int Dpi = ScreenDpi(FPreview);
  // On the Edit tab only the alignment line and the crop frame are drawn, and the origin marker
  // below is left out.
  if (OnEditTab()) {
    // The alignment line and its handles.
    const TMavaIntPoint A = FGeometry.ImageToPanel(FEdit.AlignP1.X, FEdit.AlignP1.Y);
    const TMavaIntPoint B = FGeometry.ImageToPanel(FEdit.AlignP2.X, FEdit.AlignP2.Y);
    P.setPen(QPen(Qt::red, 1));
    P.drawLine(A.X, A.Y, B.X, B.Y);
    // Half the side of a handle. Integer division gives 3 at 96 and 4 at 144, so the squares are 6
    // and 8 pixels wide.
    const int H = 3 * Dpi / 96;
    P.setPen(QPen(Qt::black, 1));
    P.setBrush(Qt::white);
    for (const TMavaIntPoint& C : {A, B}) P.drawRect(C.X - H, C.Y - H, 2 * H, 2 * H);
    if (FEdit.HasCrop()) {
      const TMavaIntPoint TL = FGeometry.ImageToPanel(FEdit.CropRect.Left, FEdit.CropRect.Top);
      const TMavaIntPoint BR = FGeometry.ImageToPanel(FEdit.CropRect.Right, FEdit.CropRect.Bottom);
      // A QRect made from two points includes both, so 1 is taken off the exclusive right and
      // bottom edge: a crop ending at panel position 200 has its last column at 199.
      const QRect C(QPoint(TL.X, TL.Y), QPoint(BR.X - 1, BR.Y - 1));
      P.setBrush(Qt::NoBrush);
      // White dots on top of a solid black line of the same width stay visible on any picture. The
      // flat caps keep the dots from running together.
      QPen Solid(Qt::black, 2 * Dpi / 96);
      Solid.setCapStyle(Qt::FlatCap);
      P.setPen(Solid);
      P.drawRect(C);
      QPen Dots(Qt::white, 2 * Dpi / 96, Qt::DotLine);
      Dots.setCapStyle(Qt::FlatCap);
      P.setPen(Dots);
      P.drawRect(C);
    }
    return;
  }
  TMavaReferenceImage* I = CurrentImage();
  if (!I) return;
  // Comes before the marker is placed, because the rectangle is worked out from the origin's pixel
  // position.
  I->NormalizeOrigin();
  const TRect M = FGeometry.OriginMarkerRect(I->Origin.PixelX, I->Origin.PixelY, Dpi);
  // An empty marker rectangle means there is nothing to draw, and the coordinates beside it are
  // left out too.
  if (M.Right <= M.Left || M.Bottom <= M.Top) return;
  P.setRenderHint(QPainter::Antialiasing);
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(Qt::red, 2.0 * Dpi / 96));
  const QRect MR(QPoint(M.Left, M.Top), QPoint(M.Right, M.Bottom));
  P.drawEllipse(MR);
  P.setPen(QPen(Qt::red, 1));
  P.drawLine(MR.left(), MR.center().y(), MR.right(), MR.center().y());
  P.drawLine(MR.center().x(), MR.top(), MR.center().x(), MR.bottom());
  const TMavaProjectUnits& U = *FModel->ProjectUnits;
  std::string Text;
  // The two origin values mean different axes in each view: Y and Z for a body plan, X and Y for a
  // plan, X and Z otherwise. The matching formatter gives each its project unit.
  switch (I->View) {
    case FvBodyplan: Text = U.FormatY(I->Origin.X) + ", " + U.FormatZ(I->Origin.Y); break;
    case FvPlan: Text = U.FormatX(I->Origin.X) + ", " + U.FormatY(I->Origin.Y); break;
    default: Text = U.FormatX(I->Origin.X) + ", " + U.FormatZ(I->Origin.Y); break;
  }
  QFont F = P.font();
  F.setPointSize(MarkerFontSize(FGeometry.Zoom));
  P.setFont(F);
  P.drawText(QRect(MR.right(), MR.top(), 1000, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
             QString::fromStdString(Text));
}

// Every press starts from a clean state, also with the middle or right button, so FMoved later
// tells whether this very press became a drag. Only the left button goes further.
void TMavaBackgroundImagesDialog::PreviewPress(Qt::MouseButton Button, QPoint P) {
  FLastMouse = FPressPoint = P;
  FPressButton = Button;
  FMoved = false;
  FMouseMode = MmNone;
  TMavaReferenceImage* I = CurrentImage();
  if (FPreviewBitmap.isNull() || !I || Button != Qt::LeftButton) return;
  if (OnEditTab()) {
    // Positions beside the picture are pulled to its edge, so a crop can begin outside. The second
    // argument is the grab distance, 4 pixels at 96 and 6 at 144.
    FEdit.Press(FGeometry.ClampedPanelToImage(P.x(), P.y()), 4 * ScreenDpi(FPreview) / 96);
    FPreview->update();
    UpdateControls();
    return;
  }
  const TRect M = FGeometry.OriginMarkerRect(I->Origin.PixelX, I->Origin.PixelY, ScreenDpi(FPreview));
  const TRect R = FGeometry.ImageRect();
  // The marker is tested first because it lies on top of the picture; otherwise a press on it
  // would pick the colour below.
  if (PointInRect(M, P.x(), P.y()))
    FMouseMode = MmReferencePoint;
  else if (P.x() >= R.Left && P.x() < R.Right && P.y() >= R.Top && P.y() < R.Bottom && !I->HasTransparency() &&
           !I->IsPng()) {
    FMouseMode = MmPickColor;
    // The colour under the press, also when no move showed it first.
    const TMavaIntPoint Q = FGeometry.PanelToImage(P.x(), P.y());
    // The test keeps rounding at the edge from reading a pixel outside the bitmap. The colour is
    // only put in the box here; the image takes it on release.
    if (FPreviewBitmap.rect().contains(Q.X, Q.Y)) FTranspColorBox->SetColor(ColorFromQRgb(FPreviewBitmap.pixel(Q.X, Q.Y)));
  }
}

// The order of the cases is the order of priority: panning with the middle button works on both
// preview tabs, then come the Edit tab's crop and alignment, then the colour under a free pointer,
// and last the drag of the origin marker.
void TMavaBackgroundImagesDialog::PreviewMove(Qt::MouseButtons Buttons, QPoint P) {
  const QPoint Delta = P - FLastMouse;
  FLastMouse = P;
  if (Buttons & Qt::MiddleButton) {
    // Marks the press as a drag, which the release handlers look at.
    FMoved = true;
    FGeometry.PanX += Delta.x();
    FGeometry.PanY += Delta.y();
    FPreview->update();
    return;
  }
  TMavaReferenceImage* I = CurrentImage();
  if (FPreviewBitmap.isNull() || !I) return;
  if (OnEditTab()) {
    if ((Buttons & Qt::LeftButton) && FEdit.Drag(FGeometry.ClampedPanelToImage(P.x(), P.y()))) {
      FMoved = true;
      FPreview->update();
    }
    return;
  }
  if (Buttons == Qt::NoButton && PickingColor()) {
    // The colour a click would take, shown live.
    const TMavaIntPoint Q = FGeometry.PanelToImage(P.x(), P.y());
    const TRect R = FGeometry.ImageRect();
    const bool Inside = P.x() >= R.Left && P.x() < R.Right && P.y() >= R.Top && P.y() < R.Bottom &&
                        FPreviewBitmap.rect().contains(Q.X, Q.Y);
    // Raised so that the box's change handler does not write the colour under the pointer into the
    // image.
    FUpdating = true;
    FTranspColorBox->SetColor(Inside ? ColorFromQRgb(FPreviewBitmap.pixel(Q.X, Q.Y)) : clNone);
    FUpdating = false;
    return;
  }
  if ((Buttons & Qt::LeftButton) && FMouseMode == MmReferencePoint && !Delta.isNull()) {
    FMoved = true;
    // Panel pixels become picture pixels: at a zoom of 200 a move of 10 shifts the origin by 5, at
    // 50 by 20. Fractions are passed on, so small steps at a high zoom are not lost.
    I->Origin.Offset(Delta.x() * 100.0 / FGeometry.Zoom, Delta.y() * 100.0 / FGeometry.Zoom);
    FPreview->update();
  }
}

// Completes what the press began. On the Edit tab the crop and alignment state does it; elsewhere
// a still click on the marker opens the origin dialog and a colour pick is written to the image.
void TMavaBackgroundImagesDialog::PreviewRelease(Qt::MouseButton Button, QPoint P) {
  (void)P;
  TMavaReferenceImage* I = CurrentImage();
  if (OnEditTab()) {
    if (Button == Qt::LeftButton) {
      FEdit.Release();
      FPreview->update();
    } else if (Button == Qt::RightButton && FEdit.RightRelease(FMoved)) {
      FPreview->update();
    }
  } else if (Button == Qt::LeftButton && I) {
    // A press that became a drag has already moved the origin, so the dialog opens only when
    // nothing moved.
    if (FMouseMode == MmReferencePoint && !FMoved) {
      if (I->OriginDialog()) Changed(I, false);
      FPreview->update();
    } else if (FMouseMode == MmPickColor) {
      // The box holds the colour from the press or from a later move, and clNone means
      // transparency is to stay off.
      const TColor C = FTranspColorBox->Color();
      I->SetTransparentColor(C);
      I->SetTransparent(C != clNone);
      Changed(I, true);
    }
  }
  // Reset before UpdateControls, which passes the mouse mode on to the control states.
  FMouseMode = MmNone;
  FMoved = false;
  UpdateControls();
  // Asked again after each release, because a colour just picked gives the image transparency and
  // so ends the picking.
  if (PickingColor()) FPreview->setCursor(TransparentColorCursor(FPreview->devicePixelRatioF()));
  else FPreview->unsetCursor();
}

void TMavaBackgroundImagesDialog::PreviewWheel(QPoint P, bool In) {
  if (FPreviewBitmap.isNull()) return;
  // False means the zoom did not change, and then nothing needs repainting.
  if (!FGeometry.ZoomAbout(P.x(), P.y(), In)) return;
  // From now on the zoom is the user's own and no longer follows the size of the panel.
  FZoomIsFit = false;
  FPreview->update();
  UpdateControls();
}

void TMavaBackgroundImagesDialog::PreviewEnter() {
  if (PickingColor()) FPreview->setCursor(TransparentColorCursor(FPreview->devicePixelRatioF()));
}

// Moving over the picture left the colour under the pointer in the box; UpdateControls puts the
// image's own value back.
void TMavaBackgroundImagesDialog::PreviewLeave() {
  FPreview->unsetCursor();
  UpdateControls();
}

// Sets a zoom within the limits and centres the picture again. If the value happens to equal the
// fitted zoom, it counts as fitted and will follow later changes of the window size.
void TMavaBackgroundImagesDialog::ZoomTo(int Zoom) {
  FGeometry.Zoom = std::clamp(Zoom, MinZoom, MaxZoom);
  FZoomIsFit = FGeometry.Zoom == FGeometry.FitZoom();
  FGeometry.PanX = FGeometry.PanY = 0;
  FPreview->update();
  UpdateControls();
}

// ---------------------------------------------------------------------------------------
// Tabs and the 3D view

void TMavaBackgroundImagesDialog::ShowTab(int Index) {
  TRibbonTab* Tabs[] = {FGeneralTab, FEditTab, FView3DTab};
  // An index outside 0 to 2 is ignored.
  if (Index >= 0 && Index < 3) FRibbon->Control().SetActiveTab(Tabs[Index]);
}

// Both flat tabs share page 0 and only the 3D tab shows page 1. The preview is repainted in any
// case, since the General and Edit tabs draw different marks on the same picture.
void TMavaBackgroundImagesDialog::RibbonTabChanged() {
  FPreview->update();
  FPreview->unsetCursor();
  // A scale pick or drag that was begun on one tab does not carry over to the next.
  FMouseMode = MmNone;
  const bool To3D = FRibbon->Control().ActiveTab() == FView3DTab;
  FPages->setCurrentIndex(To3D ? 1 : 0);
  if (To3D) LookAlongImage(false);
  UpdateControls();
}

void TMavaBackgroundImagesDialog::RedrawViewport() {
  if (FViewport) FViewport->Repaint();
}

// Draws the image, then the surface, then the section lines. The surface belongs to the model and
// is shown in other windows as well, so whatever is changed on it for this drawing has to be put
// back before returning.
void TMavaBackgroundImagesDialog::ViewportRedraw() {
  if (!FModel) return;
  TMavaOpenGLViewport& V = *FViewport;
  if (TMavaReferenceImage* I = CurrentImage()) {
    DrawReferenceImage(*I, V, true, FModel->Preferences->SelectColor,
                       static_cast<std::uint8_t>(FModel->Preferences->GetPointSize()));
  }
  // The reference lines are left out in perspective.
  if (V.GetView() != VPerspective) FModel->DrawReferenceLines(V);
  if (FModel->Skeleton) FModel->Skeleton->DrawFrameTable(V);
  TMavaSubdivisionSurface& S = *FModel->Surface;
  // Saved here and restored right after the surface is drawn. An early return between the two
  // places would leave the model's windows without their control net.
  const bool Net = S.ShowControlNet;
  const T3DPlane Water = S.WaterlinePlane;
  S.SetShowControlNet(false);
  S.WaterlinePlane = FModel->ProjectSettings->WaterlinePlane();
  V.SetFrontFaceCounterClockwise();
  S.DrawGL(V, nullptr);
  S.SetShowControlNet(Net);
  S.WaterlinePlane = Water;
  V.SetLineWidth(1.0f);
  V.SetLighting(false);
  // Lines lie exactly on the surface and would fight with it for the same depth. Squeezing them
  // into 0 to 0.998 brings them slightly nearer: a depth of 0.9 becomes 0.8982 and wins the test.
  V.SetDepthRange(0.0, 0.998);
  if (Action("ShowStations")->isChecked())
    for (std::int32_t i = 0; i < FModel->NumberOfStations(); ++i) FModel->Station(i)->Draw(V);
  if (Action("ShowButtocks")->isChecked())
    for (std::int32_t i = 0; i < FModel->NumberOfButtocks(); ++i) FModel->Buttock(i)->Draw(V);
  if (Action("ShowWaterlines")->isChecked())
    for (std::int32_t i = 0; i < FModel->NumberOfWaterlines(); ++i) FModel->Waterline(i)->Draw(V);
  // Back to the full range and to the lighting that fits the view mode, so that later drawing is
  // not affected.
  V.SetDepthRange(0.0, 1.0);
  V.SetLighting(V.Shaded());
}

// Intersects the line of sight under a window position with the plane of the current image. P is
// written only when the result is true.
bool TMavaBackgroundImagesDialog::PointOnImagePlane(std::int32_t X, std::int32_t Y, T3DCoordinate& P) const {
  TMavaReferenceImage* I = CurrentImage();
  if (!I) return false;
  const T3DPlane Plane = I->Plane(ReferenceImagePlacement(*FViewport));
  T3DCoordinate Near, Far;
  FViewport->PickRay(X, Y, Near, Far);
  // A and B are the plane equation's values at the near and far point, signed by side. The
  // crossing lies at the share A / (A - B) of the way: with A = 2 and B = -6 that is 0.25.
  const double A = Plane.A * Near.X + Plane.B * Near.Y + Plane.C * Near.Z + Plane.D;
  const double B = Plane.A * Far.X + Plane.B * Far.Y + Plane.C * Far.Z + Plane.D;
  // Equal values mean the line runs parallel to the plane, and the division below would have no
  // usable result.
  if (std::fabs(A - B) < 1e-12) return false;
  const double T = A / (A - B);
  P = {Near.X + T * (Far.X - Near.X), Near.Y + T * (Far.Y - Near.Y), Near.Z + T * (Far.Z - Near.Z)};
  return true;
}

// A left press has two meanings. In a scale mode it marks the picture pixel that sets the scale;
// otherwise it grabs the image or one of its handles, and whether that becomes a click or a drag
// is decided later.
void TMavaBackgroundImagesDialog::ViewportMouseDown(std::int32_t Button, std::int32_t X, std::int32_t Y) {
  if (Button != SsLeft) return;
  // Drops whatever an earlier press left, so a miss cannot continue an old drag.
  FDragHandleCode = 0;
  FDragImage = nullptr;
  TMavaReferenceImage* I = CurrentImage();
  if (!I) return;
  const TReferenceImageViewport Placement = ReferenceImagePlacement(*FViewport);
  if (FMouseMode != MmHorizontalScale && FMouseMode != MmVerticalScale) {
    // The starting depth doubles as the sign for no hit: the test below demands a smaller one.
    double Depth = 1e6;
    std::uint8_t Handle = 0;
    const double Distance = I->HitTest(*FViewport, Placement, X, Y, Depth, Handle);
    if (Distance <= FModel->GetSelectDistance() && Depth < 1e6) {
      FDragHandleCode = Handle;
      FDragImage = I;
      FMouseDown3D = true;
      FMoved = false;
      FLastMouse3D = QPoint(X, Y);
      // The first drag step is measured from this point, so the image does not jump when the drag
      // begins.
      PointOnImagePlane(X, Y, FLastPoint);
    }
    return;
  }
  std::int32_t PX = 0, PY = 0;
  // A press beside the picture or on a transparent pixel is ignored and the mode stays on, so the
  // user can try again.
  if (!I->PickPixel(*FViewport, Placement, X, Y, PX, PY) || I->IsPixelTransparent(PX, PY)) return;
  const bool Done = FMouseMode == MmHorizontalScale ? I->SetHorizontalScale(PX) : I->SetVerticalScale(PY);
  if (!Done) return;
  // One successful pick ends the mode; UpdateControls then releases the button in the ribbon.
  FMouseMode = MmNone;
  FViewport->Repaint();
  UpdateControls();
}

void TMavaBackgroundImagesDialog::ViewportMouseMove(std::int32_t Shift, std::int32_t X, std::int32_t Y) {
  // The image must already be selected, so a first click selects it and only a later press can
  // drag it.
  if (!(Shift & SsLeft) || !FDragImage || !FDragImage->Selected || !FMouseDown3D) return;
  const QPoint P(X, Y);
  if (P == FLastMouse3D) return;
  // A drag starts only 3 pixels away from the press: a shaky click moves nothing.
  if (!FMoved && std::abs(X - FLastMouse3D.x()) < 3 && std::abs(Y - FLastMouse3D.y()) < 3) return;
  // Until this is set the last position stays at the press, so slow movement adds up: after a
  // press at 100, 101 and 102 do nothing and 103 starts the drag. After that each pixel counts.
  FMoved = true;
  T3DCoordinate New;
  // Without a point on the plane this step is skipped, and the next one is measured from the last
  // good point.
  if (!PointOnImagePlane(X, Y, New)) return;
  FDragImage->DragHandle(New, FLastPoint, FDragHandleCode);
  // Each step hands over the new and the previous point, so the previous one has to move along.
  FLastPoint = New;
  FModified = true;
  FLastMouse3D = P;
  // Repainted now, without running the event loop inside the handler.
  FViewport->Repaint();
}

// A press without movement switches the selection of the image; a drag is reported through Changed
// once at its end, which spares the model's windows a redraw for every mouse move.
void TMavaBackgroundImagesDialog::ViewportMouseUp(std::int32_t Button, std::int32_t X, std::int32_t Y) {
  (void)X, (void)Y;
  if (Button != SsLeft) return;
  if (FDragImage && !FMoved) {
    FDragImage->Selected = !FDragImage->Selected;
    FViewport->Repaint();
  } else if (FDragImage && FMoved) {
    Changed(FDragImage, false);
  }
  // The Escape handler of the viewport needs the keyboard focus.
  if (!FViewport->hasFocus()) FViewport->setFocus(Qt::MouseFocusReason);
  FMouseDown3D = false;
  FMoved = false;
  // Clearing this also lets the viewport pan and zoom again.
  FDragImage = nullptr;
  FDragHandleCode = 0;
}

// ---------------------------------------------------------------------------------------
// Actions

void TMavaBackgroundImagesDialog::CloseWindowExecute() { accept(); }

void TMavaBackgroundImagesDialog::CancelEditExecute() {
  // Asks only when something was changed, and any answer other than Yes keeps the window open.
  if (FModified &&
      MessageDlg(Translate("The data has been modified. Do you want to discard all changes?"), mtWarning, mbYesNo) !=
          mrYes)
    return;
  reject();
}

void TMavaBackgroundImagesDialog::SaveImageExecute() {
  if (TMavaReferenceImage* I = CurrentImage()) I->SaveToFile();
}

void TMavaBackgroundImagesDialog::ExportExecute() {
  FModel->Edit->ExportBackgroundImages();
  UpdateControls();
}

void TMavaBackgroundImagesDialog::ImportExecute() {
  if (!FModel->Edit->ImportBackgroundImages()) return;
  FModified = true;
  // An import can bring in many images, so no particular one is chosen; the first entry with an
  // image is clicked below.
  RefillGallery(nullptr);
  for (std::int32_t i = 0; i < FImageGallery->Items().Count(); ++i)
    if (FImageGallery->Items().Items(i)->Data) {
      ImageGalleryClick(FImageGallery->Items().Items(i));
      break;
    }
  UpdateControls();
}

// Turns the image's report into the lines and pictures the report window takes, with each picture
// encoded as PNG in memory.
void TMavaBackgroundImagesDialog::PrintImageExecute() {
  TMavaReferenceImage* I = CurrentImage();
  if (!I) return;
  const TReferenceImageReport R = I->PrintReport();
  TReportLines Lines;
  for (const std::string& L : R.Lines) Lines.Add(L);
  TReportPictures Pictures;
  for (const QImage& Picture : R.Pictures) {
    QByteArray Data;
    // The buffer writes into Data, so Data has to be declared first and outlive it.
    QBuffer Out(&Data);
    Out.open(QIODevice::WriteOnly);
    Picture.save(&Out, "PNG");
    Pictures.Add(std::make_unique<TReportPictureStream>(Data.begin(), Data.end()));
  }
  FModel->Edit->ShowReport(Lines, I->Name, Pictures);
}

// The clipboard is checked again although the button is normally off without a picture, because
// its content can change at any time.
void TMavaBackgroundImagesDialog::PasteImageExecute() {
  const QMimeData* Clip = QGuiApplication::clipboard()->mimeData();
  if (!Clip || !Clip->hasImage()) return;
  TBusyCursor Busy;
  const QImage Picture = QGuiApplication::clipboard()->image();
  TMavaReferenceImage* I = nullptr;
  if (!Picture.isNull()) I = FModel->Edit->PasteBackgroundImage(Picture, 0);
  if (!I || !I->HasPicture()) {
    // An image object may have been added to the model without a usable picture; it is removed
    // again before the message appears.
    if (I) I->Delete();
    MessageDlg(Translate("Unable to paste this image from the clipboard"), mtError, mbOK);
    return;
  }
  FModified = true;
  RefillGallery(I);
  Changed(I, true);
}

void TMavaBackgroundImagesDialog::LoadImageExecute() {
  // The load command is judged by the count: if it has not grown, no file was loaded and nothing
  // is marked as modified.
  const std::int32_t Before = FModel->NumberOfBackgroundImages();
  FModel->Edit->LoadBackgroundImage(nullptr, FMode);
  if (FModel->NumberOfBackgroundImages() <= Before) return;
  // The new image is taken to be the last in the model's list.
  TMavaReferenceImage* I = FModel->BackgroundImage(FModel->NumberOfBackgroundImages() - 1);
  FModified = true;
  if (!I->HasPicture()) {
    // A file that did not decode leaves nothing to edit.
    I->Delete();
    UpdateControls();
    return;
  }
  if (FMode == 1 && (I->Flags & 0x0002)) I->View = FvProfile;
  RefillGallery(I);
  Changed(I, true);
}

// Starts the tool on its own and does not wait for it. The picture arrives on the clipboard, where
// the listener notices it and UpdateControls switches Paste on.
void TMavaBackgroundImagesDialog::ImportScreenShotExecute() {
  if (!FScreenshotFound) return;
  qint64 Pid = 0;
  if (!QProcess::startDetached(FScreenshotTool.Program, FScreenshotTool.Arguments, QString(), &Pid))
  {
    std::string Text = Translate("Error: %d");
    // The number is put in by hand, and a translation without the placeholder is shown as it is.
    const std::size_t At = Text.find("%d");
    if (At != std::string::npos) Text.replace(At, 2, std::to_string(static_cast<int>(QProcess::FailedToStart)));
    MessageDlg(Text, mtError, mbOK);
  }
}

// The successor is chosen while the gallery still matches the model. With four images and the
// second deleted the third follows; with the last deleted it is the one before.
void TMavaBackgroundImagesDialog::DeleteImageExecute() {
  TMavaReferenceImage* I = CurrentImage();
  if (!I) return;
  FPreviewImage = nullptr;
  FModified = true;
  const bool Shown = FModel->Display->ShowBackgroundImages();
  // The entry that takes the deleted one's place: the next image in the
  // gallery's order, else the one before.
  TMavaReferenceImage* Next = nullptr;
  const std::int32_t At = FImageGallery->ItemIndex();
  for (std::int32_t i = At + 1; i < FImageGallery->Items().Count() && !Next; ++i)
    Next = static_cast<TMavaReferenceImage*>(FImageGallery->Items().Items(i)->Data);
  for (std::int32_t i = At - 1; i >= 0 && !Next; --i)
    Next = static_cast<TMavaReferenceImage*>(FImageGallery->Items().Items(i)->Data);
  // The selection goes before the image does, so CurrentImage has no entry that points to the
  // deleted object.
  FImageGallery->SetItemIndex(-1);
  I->Delete();
  if (Shown) FModel->Redraw();
  RefillGallery(Next);
  // With a successor the refill has already clicked it and built its preview; without one the old
  // picture has to be cleared here.
  if (!Next) RefreshPreview(true, false);
  UpdateControls();
}

// Follows every change to the pixels themselves. The refill fits the new size into the panel,
// Changed asks for preview and thumbnail, and the flush builds them now instead of on the timer,
// so a caller can adjust the new state straight afterwards.
void TMavaBackgroundImagesDialog::PictureEdited(TMavaReferenceImage* I) {
  FPreviewImage = nullptr;
  RefillGallery(I);
  Changed(I, true);
  FlushPreview();
}

void TMavaBackgroundImagesDialog::ResizeImageExecute() {
  TMavaReferenceImage* I = CurrentImage();
  if (I && I->ResizeDialog()) PictureEdited(I);
}

void TMavaBackgroundImagesDialog::ImageCropExecute() {
  TMavaReferenceImage* I = CurrentImage();
  if (!I || !FEdit.HasCrop()) return;
  if (!I->Crop(FEdit.CropRect)) return;
  // The rectangle refers to the picture before the crop, so it is dropped once the crop has
  // succeeded; a failed crop keeps it.
  FEdit.CropRect = {};
  PictureEdited(I);
}

void TMavaBackgroundImagesDialog::ImageAutoCropExecute() {
  if (TMavaReferenceImage* I = CurrentImage()) {
    I->AutoCrop();
    PictureEdited(I);
  }
}
void TMavaBackgroundImagesDialog::ImageNegativeExecute() {
  if (TMavaReferenceImage* I = CurrentImage()) {
    I->Negative();
    PictureEdited(I);
  }
}
void TMavaBackgroundImagesDialog::ImageGrayScaleExecute() {
  if (TMavaReferenceImage* I = CurrentImage()) {
    I->GrayScale();
    PictureEdited(I);
  }
}
void TMavaBackgroundImagesDialog::MirrorHorizontalExecute() {
  if (TMavaReferenceImage* I = CurrentImage()) {
    I->MirrorHorizontal();
    PictureEdited(I);
  }
}
void TMavaBackgroundImagesDialog::MirrorVerticalExecute() {
  if (TMavaReferenceImage* I = CurrentImage()) {
    I->MirrorVertical();
    PictureEdited(I);
  }
}
void TMavaBackgroundImagesDialog::RotateLeftExecute() {
  if (TMavaReferenceImage* I = CurrentImage()) {
    // Negative angles turn to the left, positive ones to the right.
    I->RotateBy(-90, false);
    PictureEdited(I);
  }
}
void TMavaBackgroundImagesDialog::RotateRightExecute() {
  if (TMavaReferenceImage* I = CurrentImage()) {
    I->RotateBy(90, false);
    PictureEdited(I);
  }
}

void TMavaBackgroundImagesDialog::ImageAlignExecute() {
  TMavaReferenceImage* I = CurrentImage();
  if (!I || !FEdit.CanAlign()) return;
  // Worked on as copies, because PictureEdited rebuilds the preview and with it resets the handles
  // kept in FEdit. They are written back after that call, not before.
  TMavaIntPoint P1 = FEdit.AlignP1, P2 = FEdit.AlignP2;
  I->Rotate(FEdit.AlignAngle(), P1, P2, true);
  PictureEdited(I);
  // The handles follow their content.
  FEdit.AlignP1 = P1;
  FEdit.AlignP2 = P2;
  FPreview->update();
}

// Switches from what the image has now, not from the button's check mark, which the trigger has
// already flipped.
void TMavaBackgroundImagesDialog::TransparentExecute() {
  TMavaReferenceImage* I = CurrentImage();
  if (!I) return;
  I->SetTransparent(!I->HasTransparency());
  Changed(I, true);
}

// Goes through ZoomTo, so the zoom counts as fitted again unless a limit cut it off, and then
// follows the window size.
void TMavaBackgroundImagesDialog::ZoomExtentsExecute() { ZoomTo(FGeometry.FitZoom()); }
void TMavaBackgroundImagesDialog::ZoomNormalExecute() { ZoomTo(100); }
void TMavaBackgroundImagesDialog::ZoomInExecute() {
  // At the limit the call returns false, and neither the fitted state nor the picture changes.
  if (FGeometry.ZoomAboutCentre(true)) {
    FZoomIsFit = false;
    FPreview->update();
    UpdateControls();
  }
}
void TMavaBackgroundImagesDialog::ZoomOutExecute() {
  if (FGeometry.ZoomAboutCentre(false)) {
    FZoomIsFit = false;
    FPreview->update();
    UpdateControls();
  }
}

void TMavaBackgroundImagesDialog::ShowStationsExecute() {}
void TMavaBackgroundImagesDialog::ShowButtocksExecute() {}
void TMavaBackgroundImagesDialog::ShowWaterlinesExecute() {}

// A second trigger cancels the mode. Both scales share one mode variable, so starting one ends the
// other; the pick itself happens with the next left press in the 3D view.
void TMavaBackgroundImagesDialog::ScaleXSetExecute() {
  FMouseMode = FMouseMode == MmHorizontalScale ? MmNone : MmHorizontalScale;
  UpdateControls();
}
void TMavaBackgroundImagesDialog::ScaleYSetExecute() {
  FMouseMode = FMouseMode == MmVerticalScale ? MmNone : MmVerticalScale;
  UpdateControls();
}
