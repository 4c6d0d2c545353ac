// The main window's combo boxes and galleries on a real X server, driven by
// events through the window system: a click opens the precision list, a
// click picks a row, the keys pick another, a click outside closes it with
// one close notice; the scheme gallery's drop-down picks a scheme, which
// recolours the ribbon, the viewport-window frames and a themed dialog
// opened afterwards (pixels against the scheme's table); the eye of a
// reference image hides it from the viewports (pixels of the viewports).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "app/gui/MavaViewportWindows.h"
#include "model/MavaEdit.h"
#include "model/MavaReferenceImage.h"
#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "support/ShownMainForm.h"
#include "support/TempXdgHome.h"
#include "ui/RibbonBuilder.h"
#include "ui/RibbonComboBox.h"
#include "ui/RibbonGallery.h"
#include "ui/ThemeTools.h"
#include "ui/gui/Ribbon.h"
#include "ui/gui/RibbonColorScheme.h"
#include "ui/gui/RibbonPopups.h"
#include "viewports/gui/MavaMDIFrame.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

const testing::Environment* const PopupApp =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<TMavaApplication>);

struct TPopupSession : TShownMainForm {
  TPopupSession() : TShownMainForm(1400, 760) {}
  ~TPopupSession() { ResetRibbonColorScheme(); }
  TRibbon& R() { return *F->Ribbon(); }
  // Shows the item's tab, laid out.
  void ShowTab(TRibbonBaseItem* Item) {
    R().Control().SetActiveTab(RibbonTabOf(R().Control(), Item));
    R().repaint();
    QCoreApplication::processEvents();
    R().Control().ValidateMetrics();
  }
  // The logical point of a device point of the ribbon's layout.
  QPoint At(TRibbonBaseItem* Item, T2DIntCoord P) {
    ShowTab(Item);
    const qreal r = R().devicePixelRatioF();
    return QPoint(qFloor(P.X / r), qFloor(P.Y / r));
  }
  static T2DIntCoord Middle(const T2DIntRect& Rect) { return {(Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2}; }
};

// A click as the window system delivers it: to the widget's window, so
// that an open pop-up sees presses outside it.
void SystemClick(QWidget* W, QPoint At) {
  QWindow* Window = W->window()->windowHandle();
  ASSERT_NE(Window, nullptr);
  const QPoint Local = Window->mapFromGlobal(W->mapToGlobal(At));
  QTest::mouseMove(Window, Local);
  QTest::mouseClick(Window, Qt::LeftButton, Qt::NoModifier, Local);
  QCoreApplication::processEvents();
}

TRibbonCustomPopup* WindowOf(IRibbonPopup* P) { return dynamic_cast<TRibbonCustomPopup*>(P); }

bool Near(const QColor& A, const QColor& B) {
  return std::abs(A.red() - B.red()) <= 2 && std::abs(A.green() - B.green()) <= 2 && std::abs(A.blue() - B.blue()) <= 2;
}

int RedPixels(TMainForm& F) {
  int n = 0;
  for (int k = 0; k < F.Windows().Count(); ++k) {
    TMavaOpenGLViewport* V = F.Windows().Viewport(k);
    if (!V || !V->isVisible()) continue;
    const QImage Frame = V->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < Frame.height(); y += 2)
      for (int x = 0; x < Frame.width(); x += 2) {
        const QRgb c = Frame.pixel(x, y);
        if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60) ++n;
      }
  }
  return n;
}

}  // namespace

TEST(RibbonPopupsGL, TheComboListOpensPicksByClickAndKeysAndClosesOnAClickOutside) {
  TPopupSession S;
  TRibbonComboBox* Box = S.F->PrecisionBox();
  ASSERT_NE(Box, nullptr);
  S.F->UpdateMenu();
  ASSERT_TRUE(Box->Enabled());
  EXPECT_EQ(Box->ItemIndex(), static_cast<int>(S.F->Model().GetPrecision()));
  S.ShowTab(Box);
  const QPoint Drop = S.At(Box, Box->PressPoint(false));
  SystemClick(&S.R(), Drop);
  ASSERT_TRUE(WaitFor([&] { return Box->IsDroppedDown(); })) << "the click did not open the list";
  TRibbonCustomPopup* List = WindowOf(Box->Popup());
  ASSERT_NE(List, nullptr);
  ASSERT_TRUE(WaitFor([&] { return List->isVisible(); }));
  // The list lies below the box, its right edge on the box's.
  const QPoint BoxBottomRight = S.R().mapToGlobal(QPoint(Box->BoxRect().Right, Box->BoxRect().Bottom));
  EXPECT_EQ(List->geometry().top(), BoxBottomRight.y());
  EXPECT_EQ(List->geometry().right(), BoxBottomRight.x());
  int Closings = 0;
  auto Notice = List->OnClosePopup;
  List->OnClosePopup = [&] {
    ++Closings;
    if (Notice) Notice();
  };

  // A click on the row of "Very high".
  const std::int32_t H = Box->DropDownForm()->RowHeight();
  SystemClick(List, QPoint(30, 1 + 3 * H + H / 2));
  EXPECT_TRUE(WaitFor([&] { return !List->isVisible(); }));
  EXPECT_EQ(Box->ItemIndex(), 3);
  EXPECT_EQ(S.F->Model().GetPrecision(), FpVeryHigh);
  EXPECT_TRUE(S.F->Model().GetFileChanged());
  EXPECT_EQ(Closings, 1);

  // The keys: Up twice from the selection, Enter.
  SystemClick(&S.R(), Drop);
  ASSERT_TRUE(WaitFor([&] { return List->isVisible(); }));
  QTest::keyClick(List->windowHandle(), Qt::Key_Up);
  QTest::keyClick(List->windowHandle(), Qt::Key_Up);
  QTest::keyClick(List->windowHandle(), Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return !List->isVisible(); }));
  EXPECT_EQ(S.F->Model().GetPrecision(), FpMedium);

  // A click outside: closed, one notice, nothing picked.
  SystemClick(&S.R(), Drop);
  ASSERT_TRUE(WaitFor([&] { return List->isVisible(); }));
  Closings = 0;
  SystemClick(S.F->statusBar(), QPoint(5, 5));
  EXPECT_TRUE(WaitFor([&] { return !List->isVisible() && Closings > 0; }));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(Closings, 1);
  EXPECT_FALSE(Box->IsDroppedDown());
  EXPECT_EQ(S.F->Model().GetPrecision(), FpMedium);

  // From the keyboard: F10, Tab to the box, Enter opens it, the keys pick.
  S.F->Ribbon()->Control().SetTabIndex(0);
  QTest::keyClick(S.F->windowHandle(), Qt::Key_F10);
  ASSERT_TRUE(S.R().KeyboardActive());
  for (int i = 0; i < 40 && S.R().Control().FocusedItem() != Box; ++i)
    QTest::keyClick(S.F->windowHandle(), Qt::Key_Tab);
  ASSERT_EQ(S.R().Control().FocusedItem(), Box) << "Tab does not reach the box";
  QTest::keyClick(S.F->windowHandle(), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return List->isVisible(); })) << "Enter did not open the list";
  QTest::keyClick(List->windowHandle(), Qt::Key_End);
  QTest::keyClick(List->windowHandle(), Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return !List->isVisible(); }));
  EXPECT_EQ(S.F->Model().GetPrecision(), FpVeryHigh);
  QTest::keyClick(S.F->windowHandle(), Qt::Key_Escape);

  // While a calculation holds the model the box is disabled and opens nothing.
  S.F->RunCalculation([&] {
    EXPECT_FALSE(Box->Enabled());
    EXPECT_FALSE(S.F->ColorSchemeGallery()->Enabled());
    SystemClick(&S.R(), Drop);
    EXPECT_FALSE(Box->IsDroppedDown());
  });
}

TEST(RibbonPopupsGL, PickingASchemeRecoloursTheRibbonTheFramesAndALaterDialog) {
  TPopupSession S;
  TRibbonGallery* G = S.F->ColorSchemeGallery();
  ASSERT_NE(G, nullptr);
  // The theme colours the dialogs: switched on by its command.
  S.F->Action("tools.applytheme")->trigger();
  ASSERT_TRUE(S.F->Model().Preferences->UseThemeViewportColor);
  S.ShowTab(G);
  const QPoint Drop = S.At(G, S.Middle(G->DropdownRect()));
  SystemClick(&S.R(), Drop);
  ASSERT_TRUE(WaitFor([&] { return G->IsPopupActive(); })) << "the drop part did not open the grid";
  TRibbonCustomPopup* Grid = WindowOf(G->Popup());
  ASSERT_TRUE(WaitFor([&] { return Grid->isVisible(); }));
  // The cell of the dark scheme (4).
  const auto Cells = G->DropDownForm()->Cells();
  ASSERT_EQ(Cells.size(), 9u);
  const T2DIntCoord Cell = S.Middle(Cells[4].Rect);
  const qreal r = Grid->devicePixelRatioF();
  SystemClick(Grid, QPoint(qFloor(Cell.X / r), qFloor(Cell.Y / r)));
  EXPECT_TRUE(WaitFor([&] { return !Grid->isVisible(); }));
  EXPECT_EQ(S.F->Model().Preferences->GetSkinIndex(), 4);
  EXPECT_EQ(S.R().Control().Style(), TRibbonStyle::rsMetroDark);
  EXPECT_EQ(G->ItemIndex(), 4);
  EXPECT_EQ(CapturedRibbonStyle(), TRibbonStyle::rsMetroDark);

  TRibbonAppearance Table;
  Table.Reset(TRibbonStyle::rsMetroDark);
  // The ribbon: the tab strip right of the tabs shows the header colour.
  S.R().repaint();
  const QImage Ribbon = S.R().grab().toImage();
  EXPECT_TRUE(Near(Ribbon.pixelColor(Ribbon.width() * 3 / 4, 2), ToQColor(Table.Headercolor())));
  // The frames: the active window's border in the element's hot colour.
  auto* Frame = dynamic_cast<TMavaMDIFrame*>(S.F->ViewportArea());
  ASSERT_NE(Frame, nullptr);
  ASSERT_NE(Frame->ActiveChild(), nullptr);
  QWidget* Child = Frame->ActiveChild();
  Child->repaint();
  const QImage Border = Child->grab().toImage();
  EXPECT_TRUE(Near(Border.pixelColor(2, Border.height() / 2), ToQColor(Table.Element.HotTrackGradientFromColor)));
  // A dialog with a ribbon opened afterwards takes the scheme.
  QDialog Dialog;
  auto* Layout = new QVBoxLayout(&Dialog);
  auto* DialogRibbon = new TRibbon(&Dialog);
  Layout->addWidget(DialogRibbon);
  auto* Edit = new QLineEdit(&Dialog);
  Layout->addWidget(Edit);
  ApplyRibbonColorScheme(&Dialog);
  Dialog.resize(300, 200);
  Dialog.show();
  ASSERT_TRUE(WaitFor([&] { return Dialog.isVisible(); }));
  EXPECT_EQ(DialogRibbon->Control().Style(), TRibbonStyle::rsMetroDark);
  const QImage EditPicture = Edit->grab().toImage();
  EXPECT_TRUE(Near(EditPicture.pixelColor(EditPicture.width() - 4, EditPicture.height() / 2),
                   ToQColor(Table.Element.EditItemBackgroundColor)));
  Dialog.close();
  S.F->Action("tools.applytheme")->trigger();
  EXPECT_FALSE(S.F->Model().Preferences->UseThemeViewportColor);
}

TEST(RibbonPopupsGL, TheEyeOfAReferenceImageHidesItFromTheViewports) {
  TPopupSession S;
  TTavren& M = S.F->Model();
  QImage Picture(80, 40, QImage::Format_RGB32);
  Picture.fill(qRgb(255, 0, 0));
  TMavaReferenceImage* Image = M.Edit->PasteBackgroundImage(Picture, 3);
  ASSERT_NE(Image, nullptr);
  Image->Name = "<i>red</i>";
  if (M.OnUpdateBackgroundImages) M.OnUpdateBackgroundImages(&M);
  M.SetFileChanged(false);
  M.ZoomExtentsAll(true);
  TRibbonGallery* G = S.F->ReferenceImageGallery();
  ASSERT_NE(G, nullptr);
  ASSERT_TRUE(G->Visible());
  ASSERT_EQ(G->Items().Count(), 2);  // the profile category and the image
  EXPECT_EQ(G->Items().Items(1)->Caption(), "<i>red</i>");
  EXPECT_GT(RedPixels(*S.F), 50) << "the image is not drawn in the viewports";

  S.ShowTab(G);
  const auto Cells = G->StripCells();
  ASSERT_EQ(Cells.size(), 1u);
  const T2DIntRect Eye = G->IconRect(Cells[0].Rect, G->IconSize());
  SystemClick(&S.R(), S.At(G, {(Eye.Left + Eye.Right) / 2, (Eye.Top + Eye.Bottom) / 2}));
  EXPECT_EQ(Image->Flags & RiUsageModelViewports, 0);
  EXPECT_TRUE(M.GetFileChanged());
  EXPECT_EQ(G->ItemIndex(), -1) << "the eye selected the entry";
  EXPECT_TRUE(WaitFor([&] { return RedPixels(*S.F) == 0; })) << "the image is still drawn";
  // Again: shown again.
  SystemClick(&S.R(), S.At(G, {(Eye.Left + Eye.Right) / 2, (Eye.Top + Eye.Bottom) / 2}));
  EXPECT_NE(Image->Flags & RiUsageModelViewports, 0);
  EXPECT_TRUE(WaitFor([&] { return RedPixels(*S.F) > 50; }));
}
