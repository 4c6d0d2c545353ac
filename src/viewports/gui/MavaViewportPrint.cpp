#include "viewports/gui/MavaViewportPrint.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTransform>

#include <cmath>

#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "drawing/MavaBitmapTools.h"
#include "drawing/MavaPrintLayout.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

// Near-white pixels of the antialiased edges still count as border.
constexpr std::uint8_t BorderTolerance = 8;
// White kept around the cropped content, in picture pixels.
constexpr int BorderMargin = 10;

TMavaPrintPage PageOf(QPrinter& Printer) {
  const QRect Area = Printer.pageLayout().paintRectPixels(Printer.resolution());
  return {Area.width(), Area.height(), Printer.resolution()};
}

// The model's metres per pixel of a W x H picture of the view; 0 for the
// perspective view, which has no one scale. The picture is rendered with
// the viewport's camera at that size (its pan changes no scale). The model
// keeps lengths in its unit system's base unit, the foot in an imperial
// project: MetresPerModelUnit turns them into metres.
double ModelMetresPerPicturePixel(const TMavaOpenGLViewport& Viewport, std::int32_t W, std::int32_t H,
                                  double MetresPerModelUnit) {
  TMavaOpenGLCamera Camera = Viewport.Camera();
  if (Camera.View == VPerspective || W <= 0 || H <= 0) return 0.0;
  Camera.SetupProjection(W, H);
  // A metre across the view: along the length, or across the ship in a body plan.
  const bool Across = Camera.View == VFront || Camera.View == VAft;
  const T3DCoordinate A = Camera.Centre;
  const T3DCoordinate B{A.X + (Across ? 0.0 : 1.0), A.Y + (Across ? 1.0 : 0.0), A.Z};
  const double Pixels = std::hypot(Camera.Project(B).X - Camera.Project(A).X, Camera.Project(B).Y - Camera.Project(A).Y);
  return Pixels > 0.0 ? MetresPerModelUnit / Pixels : 0.0;
}

}  // namespace

bool PrintViewportOn(QPrinter& Printer, TMavaOpenGLViewport& Viewport, const std::string& Title,
                     double MetresPerModelUnit) {
  const TBusyCursor Busy;
  const TMavaPrintPage Page = PageOf(Printer);
  std::int32_t W = 0, H = 0;
  TMavaViewportPrintLayout::RenderBox(Page, Viewport.width(), Viewport.height(), W, H);
  if (W <= 0 || H <= 0) return false;
  TMavaBitmap Picture;
  Picture.Image = Viewport.RenderToBitmap(W, H, clWhite).convertToFormat(QImage::Format_BGR888);
  if (Picture.Image.isNull()) return false;
  const double ModelPerPixel = ModelMetresPerPicturePixel(Viewport, Picture.Image.width(), Picture.Image.height(), MetresPerModelUnit);
  TRect Content;
  TMavaBitmapTools::ContentBounds(Content, Picture, BorderMargin, clWhite, BorderTolerance);
  const TMavaPrintPlacement Place = TMavaViewportPrintLayout::Place(Page, Picture.Width(), Picture.Height());
  if (!Place.Valid) return false;
  const QImage Image = Place.Turn ? Picture.Image.transformed(QTransform().rotate(-90)) : Picture.Image;
  Printer.setDocName(QString::fromStdString(Title));
  QPainter Painter;
  if (!Painter.begin(&Printer)) return false;
  Painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QFont Font = Painter.font();
  Font.setPointSizeF(TMavaViewportPrintLayout::TitlePoints);
  Painter.setFont(Font);
  Painter.setPen(Qt::black);
  const TMavaPrintRect& T = Place.Title;
  Painter.drawText(QRect(T.Left, T.Top, T.Width, T.Height), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromStdString(Title));
  const std::string Scale = TMavaViewportPrintLayout::ScaleText(
      TMavaViewportPrintLayout::ScaleRatio(ModelPerPixel, Place.Scale, Page.DotsPerInch));
  if (!Scale.empty()) {
    Font.setPointSizeF(TMavaViewportPrintLayout::ScaleLinePoints * 0.8);
    Painter.setFont(Font);
    const TMavaPrintRect& L = Place.ScaleLine;
    Painter.drawText(QRect(L.Left, L.Top, L.Width, L.Height), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(Translate("Scale") + " " + Scale));
  }
  const TMavaPrintRect& R = Place.Picture;
  Painter.drawImage(QRect(R.Left, R.Top, R.Width, R.Height), Image);
  return Painter.end();
}

void PrintViewportWithDialog(TMavaOpenGLViewport& Viewport, const std::string& Title, double MetresPerModelUnit,
                             QWidget* Parent) {
  QPrinter Printer(QPrinter::HighResolution);
  if (!Printer.isValid()) {
    MessageDlg(Translate("There is no printer assigned!"), mtError, mbOK);
    return;
  }
  Printer.setPageOrientation(Viewport.width() > Viewport.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintDialog Dialog(&Printer, Parent);
  if (Dialog.exec() != QDialog::Accepted) return;
  if (!PrintViewportOn(Printer, Viewport, Title, MetresPerModelUnit)) MessageDlg(Translate("The view could not be printed."), mtError, mbOK);
}
