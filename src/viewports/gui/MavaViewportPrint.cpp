#include "viewports/gui/MavaViewportPrint.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTransform>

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

}  // namespace

bool PrintViewportOn(QPrinter& Printer, TMavaOpenGLViewport& Viewport, const std::string& Title) {
  const TBusyCursor Busy;
  const TMavaPrintPage Page = PageOf(Printer);
  std::int32_t W = 0, H = 0;
  TMavaViewportPrintLayout::RenderBox(Page, Viewport.width(), Viewport.height(), W, H);
  if (W <= 0 || H <= 0) return false;
  TMavaBitmap Picture;
  Picture.Image = Viewport.RenderToBitmap(W, H, clWhite).convertToFormat(QImage::Format_BGR888);
  if (Picture.Image.isNull()) return false;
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
  const TMavaPrintRect& R = Place.Picture;
  Painter.drawImage(QRect(R.Left, R.Top, R.Width, R.Height), Image);
  return Painter.end();
}

void PrintViewportWithDialog(TMavaOpenGLViewport& Viewport, const std::string& Title, QWidget* Parent) {
  QPrinter Printer(QPrinter::HighResolution);
  if (!Printer.isValid()) {
    MessageDlg(Translate("There is no printer assigned!"), mtError, mbOK);
    return;
  }
  Printer.setPageOrientation(Viewport.width() > Viewport.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintDialog Dialog(&Printer, Parent);
  if (Dialog.exec() != QDialog::Accepted) return;
  if (!PrintViewportOn(Printer, Viewport, Title)) MessageDlg(Translate("The view could not be printed."), mtError, mbOK);
}
