// The background-images window on a real X server, driven by mouse and key
// events: what is enabled with no, one and three images; Cancel asks only
// after a change; the colour pick, the crop rectangle, the alignment
// handles, the wheel's steps and stops; deleting the last image; a picture
// far wider than the panel; selection, dragging and scale picks in the 3D
// view, whose pixels show the image behind the hull the right way round;
// Accept as one undo step and Cancel leaving the saved model as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QtMath>

#include "app/MavaExampleModels.h"
#include "app/gui/MavaApplication.h"
#include "app/gui/MavaBackgroundImagesDlg.h"
#include "foundation/MavaFileBuffer.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "app/gui/MavaMainForm.h"
#include "app/gui/MavaViewportWindows.h"
#include "support/OpenGLTestApplication.h"
#include "support/ShownMainForm.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"
#include "ui/RibbonBuilder.h"
#include "ui/RibbonColorEdit.h"
#include "ui/RibbonEdit.h"
#include "ui/RibbonGallery.h"
#include "ui/RibbonTab.h"
#include "ui/gui/Ribbon.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaReferenceImageDraw.h"

using namespace MavaBackgroundImages;

namespace {

const testing::Environment* const BgDialogApp =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<TMavaApplication>);

// A picture of four coloured quarters: red top left, green top right, blue
// bottom left, yellow bottom right.
QImage BgQuarters(int W, int H) {
  QImage P(W, H, QImage::Format_RGB32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool Right = x >= W / 2, Bottom = y >= H / 2;
      P.setPixel(x, y, !Bottom ? (Right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)) : (Right ? qRgb(255, 255, 0) : qRgb(0, 0, 255)));
    }
  return P;
}

TMavaReferenceImage* BgAddBitmap(TTavren& M, const QImage& P, const char* Name) {
  TMavaReferenceImage* I = M.Edit->PasteBackgroundImage(P, 2);
  I->Name = Name;
  return I;
}

TMavaReferenceImage* BgAddTransparentPng(TTavren& M) {
  QImage P = BgQuarters(40, 30).convertToFormat(QImage::Format_ARGB32);
  for (int x = 0; x < 40; ++x) P.setPixel(x, 0, qRgba(0, 0, 0, 0));
  QByteArray Data;
  QBuffer Out(&Data);
  Out.open(QIODevice::WriteOnly);
  P.save(&Out, "PNG");
  TMavaReferenceImage* I = M.Edit->PasteBackgroundImage(BgQuarters(4, 4), 2);
  EXPECT_TRUE(I->SetPictureBytes(3, std::vector<std::uint8_t>(Data.begin(), Data.end())));
  I->Name = "png";
  return I;
}

std::string BgSavedModel(TTavren& M) {
  TMavaFileBuffer B;
  M.SaveBinary(B);
  return std::string(reinterpret_cast<const char*>(B.GetBytes()), static_cast<std::size_t>(B.Size()));
}

struct TBgSession {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  std::unique_ptr<TTavren> M = TTavren::Create();
  std::unique_ptr<TMavaBackgroundImagesDialog> D;

  void Open(int Width = 1300, int Height = 700) {
    D = std::make_unique<TMavaBackgroundImagesDialog>();
    D->resize(Width, Height);
    D->Prepare(*M, 0);
    D->show();
    D->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(D.get()));
    QCoreApplication::processEvents();
    D->FlushPreview();
  }
  ~TBgSession() {
    if (D && D->isVisible()) D->reject();
  }
  TRibbon& R() { return *D->Ribbon(); }
  bool Enabled(const char* Action) { return D->Action(Action)->isEnabled(); }
  TRibbonBaseButton* Button(const char* Action) {
    const auto B = RibbonButtonsOf(R().Control(), D->Action(Action));
    for (TRibbonBaseButton* b : B)
      if (RibbonTabOf(R().Control(), b) == R().Control().ActiveTab()) return b;
    return B.empty() ? nullptr : B.front();
  }
  void ClickRibbon(QPoint At) {
    R().Control().ValidateMetrics();
    QWidget* W = D.get();
    const QPoint P = R().mapTo(W, At);
    QTest::mouseMove(W->windowHandle(), P);
    QTest::mouseClick(W->windowHandle(), Qt::LeftButton, Qt::NoModifier, P);
    QCoreApplication::processEvents();
  }
  void ClickAction(const char* Action) {
    TRibbonBaseButton* B = Button(Action);
    ASSERT_NE(B, nullptr) << Action;
    R().repaint();
    ClickRibbon(R().ItemRect(B).center());
  }
  QWidget* Preview() { return D->PreviewPanel(); }
  // Mouse on the preview as the window system delivers it.
  void PreviewMouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
    QMouseEvent E(Type, QPointF(At), QPointF(Preview()->mapToGlobal(At)), Button, Buttons, Qt::NoModifier);
    QApplication::sendEvent(Preview(), &E);
    QCoreApplication::processEvents();
  }
  void PreviewClick(QPoint At, Qt::MouseButton Button = Qt::LeftButton) {
    PreviewMouse(QEvent::MouseMove, At, Qt::NoButton, Qt::NoButton);
    PreviewMouse(QEvent::MouseButtonPress, At, Button, Button);
    PreviewMouse(QEvent::MouseButtonRelease, At, Button, Qt::NoButton);
  }
  void PreviewDrag(QPoint From, QPoint To) {
    PreviewMouse(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    PreviewMouse(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
    PreviewMouse(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  }
  void Wheel(QPoint At, int Delta) {
    QWheelEvent E(QPointF(At), QPointF(Preview()->mapToGlobal(At)), QPoint(), QPoint(0, Delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Preview(), &E);
    QCoreApplication::processEvents();
  }
  QPoint PanelOf(double X, double Y) {
    const TMavaIntPoint P = D->Geometry().ImageToPanel(X + 0.5, Y + 0.5);
    return {P.X, P.Y};
  }
  void ViewportMouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
    QWidget* V = D->Viewport();
    QMouseEvent E(Type, QPointF(At), QPointF(V->mapToGlobal(At)), Button, Buttons, Qt::NoModifier);
    QApplication::sendEvent(V, &E);
    QCoreApplication::processEvents();
  }
  QImage Frame() {
    D->Viewport()->Repaint();
    QCoreApplication::processEvents();
    return D->Viewport()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  }
};

}  // namespace

TEST(BackgroundImagesDialogGL, WithoutImagesOnlyTheAddingCommandsWork) {
  TBgSession S;
  QGuiApplication::clipboard()->clear();
  S.Open();
  EXPECT_EQ(S.D->CurrentImage(), nullptr);
  for (const char* A : {"Import", "LoadImage"}) EXPECT_TRUE(S.Enabled(A)) << A;
  // The screenshot action shows exactly when a capture tool is installed.
  EXPECT_EQ(S.D->Action("ImportScreenshot")->isVisible(), S.D->ScreenshotAvailable());
  if (S.D->ScreenshotAvailable()) EXPECT_TRUE(S.Enabled("ImportScreenshot"));
  for (const char* A : {"Export", "PasteImage", "DeleteImage", "PrintImage", "SaveImage", "ZoomIn", "ZoomOut",
                        "ZoomNormal", "ZoomExtents", "Transparent", "ResizeImage", "MirrorHorizontal", "RotateLeft"})
    EXPECT_FALSE(S.Enabled(A)) << A;
  EXPECT_FALSE(S.D->NameEdit()->Enabled());
  EXPECT_FALSE(S.D->ImageContext()->Visible());
  EXPECT_FALSE(S.D->View3DContext()->Visible());
  EXPECT_TRUE(S.D->PreviewBitmap().isNull());
  // A picture on the clipboard makes Paste available, and pasting adds it.
  QGuiApplication::clipboard()->setImage(BgQuarters(60, 40));
  EXPECT_TRUE(WaitFor([&] { return S.Enabled("PasteImage"); }));
  S.ClickAction("PasteImage");
  ASSERT_EQ(S.M->NumberOfBackgroundImages(), 1);
  EXPECT_EQ(S.D->CurrentImage(), S.M->BackgroundImage(0));
  EXPECT_TRUE(S.D->Modified());
  EXPECT_TRUE(S.D->ImageContext()->Visible());
  EXPECT_TRUE(S.Enabled("Export"));
  QGuiApplication::clipboard()->clear();
}

TEST(BackgroundImagesDialogGL, CancelAsksOnlyAfterAChangeAndNoKeepsTheWindow) {
  TBgSession S;
  BgAddBitmap(*S.M, BgQuarters(80, 60), "first");
  S.Open();
  // Without changes: closed at once, no question.
  S.ClickAction("CancelEdit");
  EXPECT_EQ(S.Dialogs.Count(), 0u);
  EXPECT_FALSE(S.D->isVisible());
  EXPECT_EQ(S.D->result(), QDialog::Rejected);

  S.Open();
  // Renamed by typing into the name box.
  S.R().Control().ValidateMetrics();
  const T2DIntCoord At = S.D->NameEdit()->PressPoint(false);
  const qreal r = S.R().devicePixelRatioF();
  S.ClickRibbon(QPoint(qFloor(At.X / r), qFloor(At.Y / r)));
  auto* Editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(Editor, nullptr);
  Editor->selectAll();
  QTest::keyClicks(Editor, "<b>Renamed</b>");
  QTest::keyClick(Editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(S.M->BackgroundImage(0)->Name, "<b>Renamed</b>");
  EXPECT_EQ(S.D->ImageGallery()->GetSelectedItem()->Caption(), "<b>Renamed</b>");
  EXPECT_TRUE(S.D->Modified());
  S.Dialogs.Answer(mrNo);
  S.ClickAction("CancelEdit");
  ASSERT_EQ(S.Dialogs.Count(), 1u);
  EXPECT_EQ(S.Dialogs.Messages()[0].Text, "The data has been modified. Do you want to discard all changes?");
  EXPECT_EQ(S.Dialogs.Messages()[0].Kind, mtWarning);
  EXPECT_TRUE(S.D->isVisible());
  S.Dialogs.Answer(mrYes);
  S.ClickAction("CancelEdit");
  EXPECT_FALSE(S.D->isVisible());
  EXPECT_FALSE(S.D->Finish(S.D->result()));
}

TEST(BackgroundImagesDialogGL, APixelClickSetsTheTransparentColourButNotOnATransparentPng) {
  TBgSession S;
  BgAddBitmap(*S.M, BgQuarters(80, 60), "bitmap");
  S.Open();
  if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) S.D->grab().save("/tmp/bi_window.png");
  TMavaReferenceImage* I = S.D->CurrentImage();
  ASSERT_NE(I, nullptr);
  // Opened fitted to the panel as laid out.
  EXPECT_EQ(S.D->Geometry().PanelWidth, S.Preview()->width());
  EXPECT_EQ(S.D->Geometry().Zoom, S.D->Geometry().FitZoom());
  EXPECT_GT(S.D->Geometry().Zoom, 100);
  EXPECT_FALSE(I->HasTransparency());
  // The green quarter (top right), away from the reference point.
  S.PreviewClick(S.PanelOf(60, 10));
  EXPECT_TRUE(I->Transparent);
  EXPECT_EQ(I->TransparentColor, 0x00FF00u);
  EXPECT_TRUE(S.D->Action("Transparent")->isChecked());
  EXPECT_EQ(S.D->TranspColorBox()->Color(), 0x00FF00u);
  EXPECT_TRUE(S.D->Modified());
  S.D->FlushPreview();
  // The preview now shows the checkerboard there.
  const QRgb P = S.D->PreviewBitmap().pixel(60, 10) & 0xFFFFFF;
  EXPECT_TRUE(P == 0xFFFFFFu || P == 0xC0C0C0u) << std::hex << P;

  TBgSession T;
  TMavaReferenceImage* Png = BgAddTransparentPng(*T.M);
  T.Open();
  ASSERT_TRUE(Png->IsPng());
  const std::uint32_t Before = Png->TransparentColor;
  T.PreviewClick(T.PanelOf(30, 20));
  EXPECT_FALSE(Png->Transparent);
  EXPECT_EQ(Png->TransparentColor, Before);
  EXPECT_FALSE(T.D->Modified());
  EXPECT_FALSE(T.Enabled("Transparent"));
}

TEST(BackgroundImagesDialogGL, CropNeedsMovementRightClickRemovesItAndAlignNeedsHandlesApart) {
  TBgSession S;
  BgAddBitmap(*S.M, BgQuarters(200, 100), "bitmap");
  S.Open();
  S.D->ShowTab(1);
  QCoreApplication::processEvents();
  ASSERT_EQ(S.R().Control().ActiveTab()->Caption(), "Edit");
  // A press and release without movement draws no rectangle.
  S.PreviewClick(S.PanelOf(50, 30));
  EXPECT_FALSE(S.D->EditMouse().HasCrop());
  EXPECT_FALSE(S.Enabled("ImageCrop"));
  S.PreviewDrag(S.PanelOf(50, 30), S.PanelOf(120, 70));
  ASSERT_TRUE(S.D->EditMouse().HasCrop());
  EXPECT_TRUE(S.Enabled("ImageCrop"));
  // A right click takes it away.
  S.PreviewClick(S.PanelOf(10, 10), Qt::RightButton);
  EXPECT_FALSE(S.D->EditMouse().HasCrop());
  // Escape in the preview does the same.
  S.PreviewDrag(S.PanelOf(50, 30), S.PanelOf(120, 70));
  ASSERT_TRUE(S.D->EditMouse().HasCrop());
  S.Preview()->setFocus();
  QTest::keyClick(S.Preview(), Qt::Key_Escape);
  EXPECT_FALSE(S.D->EditMouse().HasCrop());
  EXPECT_TRUE(S.D->isVisible());

  // The handles start at (20, 90) and (180, 90): level, so Align waits.
  EXPECT_FALSE(S.Enabled("ImageAlign"));
  S.PreviewDrag(S.PanelOf(180, 90), S.PanelOf(180, 80));
  EXPECT_TRUE(S.Enabled("ImageAlign"));
  S.PreviewDrag(S.PanelOf(180, 80), S.PanelOf(20, 60));
  EXPECT_FALSE(S.Enabled("ImageAlign"));  // same x as the other handle

  // A crop over the right half keeps 100 columns.
  S.PreviewDrag(S.PanelOf(100, 0), S.PanelOf(199, 99));
  S.ClickAction("ImageCrop");
  EXPECT_EQ(S.D->CurrentImage()->PictureWidth, 100);
  EXPECT_EQ(S.D->CurrentImage()->PictureHeight, 100);
  EXPECT_EQ(S.D->PreviewBitmap().width(), 100);
  EXPECT_EQ(S.D->PreviewBitmap().pixel(10, 10) & 0xFFFFFF, 0x00FF00u);
}

TEST(BackgroundImagesDialogGL, WheelStepsAndStops) {
  TBgSession S;
  BgAddBitmap(*S.M, BgQuarters(300, 200), "bitmap");
  S.Open();
  const QPoint C = S.Preview()->rect().center();
  S.D->Action("ZoomNormal")->trigger();
  ASSERT_EQ(S.D->Geometry().Zoom, 100);
  std::vector<int> Seen;
  for (int i = 0; i < 14; ++i) {
    S.Wheel(C, 120);
    Seen.push_back(S.D->Geometry().Zoom);
  }
  EXPECT_EQ(Seen, (std::vector<int>{120, 140, 160, 180, 200, 225, 250, 275, 300, 325, 350, 375, 400, 450}));
  for (int i = 0; i < 20; ++i) S.Wheel(C, 120);
  EXPECT_EQ(S.D->Geometry().Zoom, 1000);
  EXPECT_FALSE(S.Enabled("ZoomIn"));
  for (int i = 0; i < 60; ++i) S.Wheel(C, -120);
  EXPECT_EQ(S.D->Geometry().Zoom, 5);
  EXPECT_FALSE(S.Enabled("ZoomOut"));
  EXPECT_TRUE(S.Enabled("ZoomIn"));
  // The keys of the focused preview.
  S.Preview()->setFocus();
  QTest::keyClick(S.Preview(), Qt::Key_0);
  EXPECT_EQ(S.D->Geometry().Zoom, 100);
  QTest::keyClick(S.Preview(), Qt::Key_Plus);
  EXPECT_EQ(S.D->Geometry().Zoom, 120);
  QTest::keyClick(S.Preview(), Qt::Key_Minus);
  EXPECT_EQ(S.D->Geometry().Zoom, 100);
}

TEST(BackgroundImagesDialogGL, APictureFarWiderThanThePanel) {
  TBgSession S;
  BgAddBitmap(*S.M, BgQuarters(120000, 2), "strip");
  S.Open(900, 600);
  EXPECT_EQ(S.D->Geometry().Zoom, 5);
  // Mapping and painting at the lowest zoom work (nothing divides by 0).
  const QPoint C = S.Preview()->rect().center();
  S.PreviewMouse(QEvent::MouseMove, C, Qt::NoButton, Qt::NoButton);
  S.Wheel(C, -120);
  EXPECT_EQ(S.D->Geometry().Zoom, 5);
  S.Preview()->repaint();
}

TEST(BackgroundImagesDialogGL, DeletingTheLastImageEmptiesThePreview) {
  TBgSession S;
  BgAddBitmap(*S.M, BgQuarters(80, 60), "a");
  BgAddBitmap(*S.M, BgQuarters(80, 60), "b");
  BgAddBitmap(*S.M, BgQuarters(80, 60), "c");
  S.Open();
  EXPECT_EQ(S.D->ImageGallery()->Items().Count(), S.D->Gallery1()->Items().Count());
  for (int n = 3; n > 0; --n) {
    TMavaReferenceImage* Gone = S.D->CurrentImage();
    ASSERT_NE(Gone, nullptr) << n;
    S.ClickAction("DeleteImage");
    EXPECT_EQ(S.M->NumberOfBackgroundImages(), n - 1);
    // Another image takes its place while there is one.
    if (n > 1) {
      ASSERT_NE(S.D->CurrentImage(), nullptr);
      EXPECT_FALSE(S.D->PreviewBitmap().isNull());
    }
  }
  EXPECT_EQ(S.D->CurrentImage(), nullptr);
  EXPECT_TRUE(S.D->PreviewBitmap().isNull());
  EXPECT_FALSE(S.D->ImageContext()->Visible());
  EXPECT_FALSE(S.D->View3DContext()->Visible());
  EXPECT_FALSE(S.Enabled("Export"));
  EXPECT_TRUE(S.D->Modified());
}

TEST(BackgroundImagesDialogGL, SpinEditsQueueOneRebuild) {
  TBgSession S;
  BgAddBitmap(*S.M, BgQuarters(400, 300), "a");
  S.Open();
  const int Before = S.D->PreviewBuilds();
  for (int v = 250; v > 200; v -= 5) S.D->BlendEdit()->SetValueAndNotify(v);
  EXPECT_EQ(S.D->PreviewBuilds(), Before);
  QCoreApplication::processEvents();
  EXPECT_EQ(S.D->PreviewBuilds(), Before + 1);
  EXPECT_EQ(S.D->CurrentImage()->Alpha, 205);
}

TEST(BackgroundImagesDialogGL, TheViewShowsTheImageBehindTheHullTheRightWayRound) {
  TBgSession S;
  BuildBoxBarge(*S.M);
  S.M->Display->SetShowControlNet(true);
  TMavaReferenceImage* I = BgAddBitmap(*S.M, BgQuarters(200, 100), "profile");
  T3DCoordinate Min, Max;
  S.M->SurfaceExtents(true, Min, Max);
  // The picture twice the hull's length, its bottom-left corner below and
  // behind the hull.
  I->ScaleX = I->ScaleY = 2.0 * (Max.X - Min.X) / 200;
  I->Origin.SetPixel(0, 99);
  I->Origin.X = Min.X - 0.5 * (Max.X - Min.X);
  I->Origin.Y = Min.Z - 0.5 * (Max.X - Min.X);
  S.Open(1100, 700);
  S.D->ShowTab(2);
  QCoreApplication::processEvents();
  ASSERT_TRUE(S.D->On3DPage());
  TMavaOpenGLViewport& V = *S.D->Viewport();
  EXPECT_TRUE(V.GetView() == VRight || V.GetView() == VLeft);
  V.ZoomExtents(true);
  // The image opened selected, tinted with the selection colour; Escape
  // in the view clears that.
  ASSERT_TRUE(I->Selected);
  V.setFocus();
  QTest::keyClick(&V, Qt::Key_Escape);
  EXPECT_FALSE(I->Selected);
  const QImage F = S.Frame();
  if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) F.save("/tmp/bi_frame.png");
  const double Ratio = F.width() / double(V.width());
  const auto PixelAt = [&](double PX, double PY) {
    const T2DCoordinate H = I->PixelToModel(PX, PY);
    const T3DCoordinate W = V.Project({H.X, 0.0, H.Y});
    return F.pixel(int(W.X * Ratio), int(W.Y * Ratio)) & 0xFFFFFF;
  };
  const auto Near = [](QRgb P, QRgb Want) {
    return std::abs(qRed(P) - qRed(Want)) < 60 && std::abs(qGreen(P) - qGreen(Want)) < 60 &&
           std::abs(qBlue(P) - qBlue(Want)) < 60;
  };
  // Each quarter where the model puts it (corners, clear of the hull).
  EXPECT_TRUE(Near(PixelAt(8, 8), qRgb(255, 0, 0))) << std::hex << PixelAt(8, 8);
  EXPECT_TRUE(Near(PixelAt(192, 8), qRgb(0, 255, 0))) << std::hex << PixelAt(192, 8);
  EXPECT_TRUE(Near(PixelAt(8, 92), qRgb(0, 0, 255))) << std::hex << PixelAt(8, 92);
  EXPECT_TRUE(Near(PixelAt(192, 92), qRgb(255, 255, 0))) << std::hex << PixelAt(192, 92);
  // The hull in front: its middle shows none of the quarters' colours.
  const T3DCoordinate Mid = V.Project({(Min.X + Max.X) / 2, 0, (Min.Z + Max.Z) / 2});
  const QRgb Hull = F.pixel(int(Mid.X * Ratio), int(Mid.Y * Ratio));
  for (QRgb Q : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)})
    EXPECT_FALSE(Near(Hull, Q)) << std::hex << Hull;
  // The control net stays the model's own setting.
  EXPECT_TRUE(S.M->Surface->ShowControlNet);
}

TEST(BackgroundImagesDialogGL, ClicksDragsAndScalePicksInTheView) {
  TBgSession S;
  BuildBoxBarge(*S.M);
  TMavaReferenceImage* I = BgAddTransparentPng(*S.M);  // its top row is transparent
  S.Open(1100, 700);
  S.D->ShowTab(2);
  QCoreApplication::processEvents();
  TMavaOpenGLViewport& V = *S.D->Viewport();
  V.ZoomExtents(true);
  S.Frame();
  const auto Screen = [&](double PX, double PY) {
    const T2DCoordinate H = I->PixelToModel(PX, PY);
    const T3DCoordinate W = V.Project({H.X, 0.0, H.Y});
    return QPoint(int(W.X), int(W.Y));
  };
  // The image was selected when the window opened; a click without moving
  // toggles it.
  const bool Was = I->Selected;
  const QPoint At = Screen(5, 20);
  S.ViewportMouse(QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
  S.ViewportMouse(QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  EXPECT_NE(I->Selected, Was);
  if (!I->Selected) {
    S.ViewportMouse(QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
    S.ViewportMouse(QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  }
  ASSERT_TRUE(I->Selected);
  // A drag of 2 pixels moves nothing; the view neither pans nor zooms
  // while the image is held.
  const T2DCoordinate Before = I->PixelToModel(0, 0);
  const bool ModifiedBefore = S.D->Modified();
  S.ViewportMouse(QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
  bool Allow = true;
  V.OnAllowPanOrZoomRequest(Allow);
  EXPECT_FALSE(Allow);
  S.ViewportMouse(QEvent::MouseMove, At + QPoint(2, 1), Qt::NoButton, Qt::LeftButton);
  S.ViewportMouse(QEvent::MouseButtonRelease, At + QPoint(2, 1), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(I->PixelToModel(0, 0).X, Before.X);
  EXPECT_EQ(I->PixelToModel(0, 0).Y, Before.Y);
  EXPECT_EQ(S.D->Modified(), ModifiedBefore);
  // It was a click: the selection went off; a click brings it back.
  EXPECT_FALSE(I->Selected);
  S.ViewportMouse(QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
  S.ViewportMouse(QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(I->Selected);
  Allow = true;
  V.OnAllowPanOrZoomRequest(Allow);
  EXPECT_TRUE(Allow);
  // A longer drag moves it.
  S.ViewportMouse(QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
  S.ViewportMouse(QEvent::MouseMove, At + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
  S.ViewportMouse(QEvent::MouseMove, At + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
  S.ViewportMouse(QEvent::MouseButtonRelease, At + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_NE(I->PixelToModel(0, 0).X, Before.X);
  EXPECT_TRUE(S.D->Modified());

  // The horizontal scale pick: a transparent pixel does nothing and the
  // mode stays.
  S.Frame();
  S.D->Action("ScaleXSet")->trigger();
  EXPECT_EQ(S.D->MouseMode(), MmHorizontalScale);
  EXPECT_TRUE(S.D->Action("ScaleXSet")->isChecked());
  const double ScaleBefore = I->ScaleX;
  const QPoint Top = Screen(20, 0.2);
  S.ViewportMouse(QEvent::MouseButtonPress, Top, Qt::LeftButton, Qt::LeftButton);
  S.ViewportMouse(QEvent::MouseButtonRelease, Top, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(S.D->MouseMode(), MmHorizontalScale);
  EXPECT_EQ(I->ScaleX, ScaleBefore);
  EXPECT_EQ(S.Dialogs.Count(), 0u);
  // Pressed again: the mode ends.
  S.D->Action("ScaleXSet")->trigger();
  EXPECT_EQ(S.D->MouseMode(), MmNone);
  EXPECT_FALSE(S.D->Action("ScaleXSet")->isChecked());
}

TEST(BackgroundImagesDialogGL, AcceptIsOneUndoStepAndCancelLeavesTheModelAsItWas) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  BgAddBitmap(*M, BgQuarters(80, 60), "one");
  M->SetFileChanged(false);
  const std::string Saved = BgSavedModel(*M);
  int Answer = QDialog::Rejected;
  M->OnDialogExecute = [&](TTavren* Sender, TMavaDialogType, std::int32_t Mode) {
    TMavaBackgroundImagesDialog D;
    D.Prepare(*Sender, static_cast<std::uint8_t>(Mode));
    D.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&D));
    // Edits of every kind: a picture edit, a property, a deletion, a paste.
    D.Action("MirrorHorizontal")->trigger();
    D.BlendEdit()->SetValueAndNotify(100);
    QCoreApplication::processEvents();
    Sender->Edit->PasteBackgroundImage(BgQuarters(10, 10), 2);
    if (Answer == QDialog::Accepted) {
      D.Action("CloseWindow")->trigger();
    } else if (Answer == QDialog::Rejected) {
      Dialogs.Answer(mrYes);
      D.Action("CancelEdit")->trigger();
    } else {
      D.close();  // the window's close button
    }
    return D.Finish(D.result());
  };
  // Cancel and the close button: the saved model is byte for byte the same.
  for (int A : {int(QDialog::Rejected), -1}) {
    Answer = A;
    EXPECT_FALSE(M->Edit->EditBackgroundImages(0));
    EXPECT_EQ(BgSavedModel(*M), Saved) << A;
    EXPECT_EQ(M->NumberOfUndoObjects(), 0);
  }
  // Accept: kept, and one undo brings the saved model back.
  Answer = QDialog::Accepted;
  EXPECT_TRUE(M->Edit->EditBackgroundImages(0));
  EXPECT_EQ(M->NumberOfBackgroundImages(), 2);
  EXPECT_EQ(M->BackgroundImage(0)->Alpha, 100);
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);
  M->Edit->Undo();
  EXPECT_EQ(M->NumberOfBackgroundImages(), 1);
  EXPECT_EQ(M->BackgroundImage(0)->Alpha, 255);
}

TEST(BackgroundImagesDialogGL, TheLayoutKeepsTheDisplayActions) {
  TBgSession S;
  S.Open();
  EXPECT_TRUE(S.D->Action("ShowStations")->isChecked());
  S.D->Action("ShowButtocks")->setChecked(false);
  S.D->reject();
  S.D->Finish(S.D->result());
  // The next window of the run opens with them as they were left.
  S.Open();
  EXPECT_TRUE(S.D->Action("ShowStations")->isChecked());
  EXPECT_FALSE(S.D->Action("ShowButtocks")->isChecked());
  EXPECT_TRUE(S.D->Action("ShowWaterlines")->isChecked());
  S.D->Action("ShowButtocks")->setChecked(true);
  S.D->reject();
  S.D->Finish(S.D->result());
}

TEST(BackgroundImagesDialogGL, TheKeyboardReachesTheRibbonAndThePreview) {
  TBgSession S;
  BgAddBitmap(*S.M, BgQuarters(80, 60), "first");
  S.Open();
  // The preview takes the focus from the keyboard's Tab walk.
  S.Preview()->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(S.Preview()->hasFocus());
  EXPECT_FALSE(S.Preview()->accessibleName().isEmpty());
  // F10 hands the keyboard to the ribbon; Right walks to the Edit tab.
  QTest::keyClick(S.Preview(), Qt::Key_F10);
  EXPECT_TRUE(S.R().KeyboardActive());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QCoreApplication::processEvents();
  EXPECT_EQ(S.R().Control().ActiveTab()->Caption(), "Edit");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QCoreApplication::processEvents();
  EXPECT_EQ(S.R().Control().ActiveTab()->Caption(), "View 3D");
  EXPECT_TRUE(S.D->On3DPage());
}

TEST(BackgroundImagesDialogGL, TheMainWindowRunsItAsOneUndoStep) {
  TShownMainForm S(1000, 700);
  TTavren& M = S.F->Model();
  BgAddBitmap(M, BgQuarters(80, 60), "first");
  const std::int32_t UndoBefore = M.NumberOfUndoObjects();
  // Accepted once the window is up: the image's translucency changed in it.
  bool Seen = false;
  QTimer Watch;
  QObject::connect(&Watch, &QTimer::timeout, [&] {
    auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    auto* B = dynamic_cast<TMavaBackgroundImagesDialog*>(D);
    if (!B || !B->isVisible()) return;
    Watch.stop();
    Seen = true;
    B->BlendEdit()->SetValueAndNotify(120);
    B->Action("CloseWindow")->trigger();
  });
  Watch.start(20);
  S.F->Action("view.backgroundimages")->trigger();
  EXPECT_TRUE(Seen);
  EXPECT_EQ(S.Dialogs.Count(), 0u);  // no "not available" message
  EXPECT_EQ(M.BackgroundImage(0)->Alpha, 120);
  EXPECT_EQ(M.NumberOfUndoObjects(), UndoBefore + 1);
}
