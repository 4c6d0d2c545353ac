// The 2D viewport as a widget (offscreen platform): its picture, its
// primitives on screen and in canvas mode, the mouse, printing to PDF,
// pictures, metafiles and saved images.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "support/OpenGLTestApplication.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "drawing/MavaPictureRotation.h"
#include "viewports/gui/MavaViewport.h"
#include "viewports/gui/MavaViewportPanel.h"
#include "drawing/MavaMetafile.h"

// fontconfig keeps its configuration until process exit, which the leak
// checker reports once text has been drawn.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const testing::Environment* const App =
    testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<QApplication>);

// A viewport on a shown host window, fitted to a hull-sized box.
struct TScene {
  QWidget Host;
  TMavaViewport* View;
  T3DCoordinate Min{0, -3, 0}, Max{40, 3, 8};
  int Redraws = 0;

  explicit TScene(TMavaViewType Type = FvProfile, int W = 400, int H = 300) {
    Host.resize(W, H);
    View = new TMavaViewport(&Host);
    View->resize(W, H);
    View->OnRequestExtents = [this](TMavaViewport&, T3DCoordinate& A, T3DCoordinate& B) {
      A = Min;
      B = Max;
    };
    View->OnRedraw = [this](TMavaViewport&, std::int32_t) { ++Redraws; };
    View->SetViewType(Type);
    View->ZoomExtents();
    Host.show();
    QApplication::setActiveWindow(&Host);
    View->setFocus();
    QCoreApplication::processEvents();
  }
};

QColor Pixel(const QImage& I, int X, int Y) { return I.pixelColor(X, Y); }

void SendMouse(QWidget* W, QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons,
               Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QMouseEvent E(Type, QPointF(P), QPointF(W->mapToGlobal(P)), Button, Buttons, Modifiers);
  QCoreApplication::sendEvent(W, &E);
}

void SendWheel(QWidget* W, QPoint P, int Delta) {
  QWheelEvent E(QPointF(P), QPointF(W->mapToGlobal(P)), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(W, &E);
}

// The picture of a metafile played onto white.
QImage Play(const TMetafile& M) {
  QImage I(M.Width(), M.Height(), QImage::Format_RGB32);
  I.fill(Qt::white);
  QPainter P(&I);
  M.Draw(P, QRectF(0, 0, M.Width(), M.Height()));
  return I;
}

bool IsDark(QColor C) { return C.red() + C.green() + C.blue() < 200; }

// Every dark pixel of A has a dark pixel of B within Radius, and the other way round.
double MismatchShare(const QImage& A, const QImage& B, int Radius) {
  auto Near = [&](const QImage& I, int X, int Y) {
    for (int DY = -Radius; DY <= Radius; ++DY)
      for (int DX = -Radius; DX <= Radius; ++DX) {
        const int XX = X + DX, YY = Y + DY;
        if (XX >= 0 && YY >= 0 && XX < I.width() && YY < I.height() && IsDark(I.pixelColor(XX, YY))) return true;
      }
    return false;
  };
  int Dark = 0, Missing = 0;
  for (const auto& [From, To] : {std::pair{&A, &B}, std::pair{&B, &A}})
    for (int Y = 0; Y < From->height(); ++Y)
      for (int X = 0; X < From->width(); ++X)
        if (IsDark(From->pixelColor(X, Y))) {
          ++Dark;
          if (!Near(*To, X, Y)) ++Missing;
        }
  return Dark == 0 ? 1.0 : double(Missing) / Dark;
}

}  // namespace

TEST(Viewport2D, ScreenPictureHasTheGradientAndAntiAliasedTranslucentPrimitives) {
  TScene S(FvProfile);
  S.View->OnRedraw = [&](TMavaViewport& V, std::int32_t) {
    ++S.Redraws;
    V.DrawSegment3D({0, 0, 4}, {40, 0, 4.3}, 3, 255, 0, 0, 255);
    V.FillTriangle({300, 250}, {390, 250}, {390, 290}, 0, 0, 255, 128);
  };
  S.View->Draw();
  const QImage I = S.View->ScreenPicture();
  ASSERT_EQ(I.width(), 400);
  ASSERT_EQ(I.height(), 300);
  // Background RGB(80, 80, 80): 105 at the top, 55 at the bottom, hatch lines
  // in 80 every 5 pixels running down to the right edge.
  EXPECT_EQ(Pixel(I, 1, 0), QColor(105, 105, 105));
  EXPECT_NEAR(Pixel(I, 1, 299).red(), 55, 1);
  EXPECT_EQ(Pixel(I, 400 - 5, 0), QColor(80, 80, 80));
  EXPECT_EQ(Pixel(I, 399, 4), QColor(80, 80, 80));
  // The red line is there, with blended pixels along its slanted edge.
  const TMavaIntPoint Mid = S.View->Project({20, 0, 4.15});
  int Red = 0, Blended = 0;
  for (int Y = Mid.Y - 4; Y <= Mid.Y + 4; ++Y) {
    const QColor C = Pixel(I, Mid.X, Y);
    if (C.red() > 240 && C.green() < 15) ++Red;
    if (C.red() > C.green() + 20 && C.red() < 240) ++Blended;
  }
  EXPECT_GE(Red, 2);
  EXPECT_GE(Blended, 1);
  // The triangle is half blue over the background.
  const QColor T = Pixel(I, 385, 260);
  EXPECT_GT(T.blue(), 150);
  EXPECT_GT(T.red(), 15);
  EXPECT_LT(T.red(), 60);

  S.View->SetWallpaperMode(WmSolid);
  S.View->Draw();
  EXPECT_EQ(Pixel(S.View->ScreenPicture(), 1, 0), QColor(80, 80, 80));
}

TEST(Viewport2D, CanvasModeDrawsOpaqueLinesWithTheCallersPenAndMatchesTheScreen) {
  TMavaViewport V;  // no parent: as the arrangement drawings use it
  V.SetViewType(FvProfile);
  V.FitExtents({0, -3, 0}, {40, 3, 8});
  // Where the diagonal's midpoint falls on the metafile, projected while it is drawn.
  TMavaIntPoint Mid{-1, -1};
  V.OnRedraw = [&Mid](TMavaViewport& W, std::int32_t) {
    W.DrawSegment3D({0, 0, 0}, {40, 0, 8}, 3, 0, 0, 0, 100);  // translucent on screen, opaque on a canvas
    Mid = W.Project({20, 0, 4});
    W.SetPenColor(MakeColor(0, 0, 0));
    W.SetPenWidth(3);
    const TMavaIntPoint Line[3] = {W.Project({0, 0, 8}), W.Project({20, 0, 0}), W.Project({40, 0, 8})};
    W.DrawPolyline2D(Line, 3, 255, 0, 0, 255);  // the canvas takes the pen (black), the screen red
    W.SetBrushColor(MakeColor(0, 0, 0));
    W.SetBrushStyle(bsSolid);
    const TMavaIntPoint Box[4] = {W.Project({5, 0, 5}), W.Project({10, 0, 5}), W.Project({10, 0, 7}),
                                  W.Project({5, 0, 7})};
    W.DrawPolygon2D(Box, 1, 0, 0, 0);
  };
  const std::unique_ptr<TMetafile> M = V.RenderToMetafile(800, 400, false, true);
  ASSERT_FALSE(M->Empty());
  const QImage Played = Play(*M);
  // The diagonal at alpha 100 is solid black on the metafile: at its own
  // midpoint, which no other line or the box comes near (the polyline is at
  // the keel there, the box far aft).
  ASSERT_EQ(V.DrawWidth(), 0);  // the output's sizes are put back
  ASSERT_TRUE(Mid.X > 0 && Mid.X < Played.width() && Mid.Y > 0 && Mid.Y < Played.height());
  EXPECT_EQ(Pixel(Played, Mid.X, Mid.Y).name().toStdString(), "#000000") << "at " << Mid.X << ", " << Mid.Y;
  // The polyline took the caller's black pen: no red on the metafile.
  for (int Y = 0; Y < Played.height(); ++Y)
    for (int X = 0; X < Played.width(); ++X) ASSERT_FALSE(Pixel(Played, X, Y).red() > 200 && Pixel(Played, X, Y).green() < 50);

  // The metafile plays back like the bitmap of the same view, within a pixel
  // or two (the bitmap's lines are anti-aliased, the canvas lines are not).
  V.OnRedraw = [](TMavaViewport& W, std::int32_t) {
    W.DrawSegment3D({0, 0, 0}, {40, 0, 8}, 3, 0, 0, 0, 255);
    W.DrawSegment3D({0, 0, 8}, {40, 0, 0}, 2, 0, 0, 0, 255);
    W.SetBrushColor(MakeColor(0, 0, 0));
    W.SetBrushStyle(bsSolid);
    const TMavaIntPoint Box[4] = {W.Project({5, 0, 5}), W.Project({10, 0, 5}), W.Project({10, 0, 7}),
                                  W.Project({5, 0, 7})};
    W.DrawPolygon2D(Box, 1, 0, 0, 0);
  };
  const std::unique_ptr<TMetafile> M2 = V.RenderToMetafile(800, 400, false, true);
  const TMavaBitmap B = V.RenderToBitmap(800, 400, false, true);
  ASSERT_EQ(B.Width(), M2->Width());
  ASSERT_EQ(B.Height(), M2->Height());
  EXPECT_EQ(Pixel(B.Image, 0, 0), QColor(255, 255, 255));
  EXPECT_LT(MismatchShare(Play(*M2), B.Image.convertToFormat(QImage::Format_RGB32), 2), 0.01);
}

TEST(Viewport2D, RenderToBitmapTakesTheModelsShapeAndLeavesTheScreenAlone) {
  TMavaViewport V;
  V.SetViewType(FvBodyplan);
  V.FitExtents({0, 0, 0}, {10, 5, 10});  // twice as tall as wide in the body plan
  const TMava2DCamera Before = V.Camera();
  const TMavaBitmap B = V.RenderToBitmap(3000, 2000, true, true);
  EXPECT_EQ(B.Width(), 1500);
  EXPECT_EQ(B.Height(), 3000);
  EXPECT_EQ(B.Image.format(), QImage::Format_BGR888);
  EXPECT_EQ(V.Camera().Scale, Before.Scale);
  EXPECT_EQ(V.Camera().Zoom, Before.Zoom);
  EXPECT_EQ(V.Color(), MakeColor(80, 80, 80));

  // On screen the picture shows what the screen's centre shows, at its zoom.
  TScene S(FvProfile);
  S.View->OnRedraw = [&](TMavaViewport& W, std::int32_t) {
    W.DrawSegment3D({20, 0, 0}, {20, 0, 8}, 1, 0, 0, 0, 255);  // a vertical line through the middle
  };
  const TMavaBitmap Wide = S.View->RenderToBitmap(800, 200, false, true);
  ASSERT_FALSE(Wide.Image.isNull());
  int Column = -1;
  for (int X = 0; X < Wide.Width() && Column < 0; ++X)
    if (IsDark(Pixel(Wide.Image, X, Wide.Height() / 2))) Column = X;
  EXPECT_NEAR(Column, Wide.Width() / 2, 3);
}

TEST(Viewport2D, RotateGraphicTurnsAPictureAQuarter) {
  TMetafile M;
  M.SetWidth(300);
  M.SetHeight(200);
  {
    TMetafileCanvas C(M);
    QPainter P(&C);
    P.fillRect(QRect(0, 0, 300, 200), Qt::white);
    P.fillRect(QRect(260, 10, 30, 30), Qt::black);  // a mark in the top right corner
    P.end();
  }
  RotateGraphic(M, -90);
  EXPECT_EQ(M.Width(), 200);
  EXPECT_EQ(M.Height(), 300);
  // Turned counter-clockwise the top right corner comes to the top left.
  const QImage I = Play(M);
  EXPECT_TRUE(IsDark(Pixel(I, 25, 25)));
  EXPECT_FALSE(IsDark(Pixel(I, 175, 275)));
  RotateGraphic(M, 0);
  EXPECT_EQ(M.Width(), 200);
}

TEST(Viewport2D, SaveAsImageWritesTheFormatOfTheExtension) {
  TDialogRecorder Dialogs;
  QTemporaryDir Dir;
  TScene S(FvProfile, 120, 80);
  struct Case {
    std::string Asked, Written;
    QByteArray Magic;
  };
  for (const Case& K : {Case{"hull.gif", "hull.jpg", QByteArray("\xFF\xD8", 2)},
                        Case{"HULL.PNG", "HULL.png", QByteArray("\x89PNG", 4)},
                        Case{"plan.bmp", "plan.bmp", QByteArray("BM", 2)}}) {
    std::string Name = Dir.filePath(QString::fromStdString(K.Asked)).toStdString();
    ASSERT_TRUE(S.View->SaveAsImage(Name, false)) << K.Asked;
    EXPECT_EQ(Name, Dir.filePath(QString::fromStdString(K.Written)).toStdString());
    QFile F(QString::fromStdString(Name));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_TRUE(F.read(K.Magic.size()) == K.Magic) << K.Asked;
  }
  // A changed extension that meets an existing file asks first; No keeps it.
  Dialogs->Answers.push_back(mrNo);
  std::string Again = Dir.filePath("hull.tif").toStdString();
  EXPECT_FALSE(S.View->SaveAsImage(Again, false));
  ASSERT_EQ(Dialogs.Messages().size(), 1u);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("hull.jpg"), std::string::npos);
}

TEST(Viewport2D, PrintedProfileIsAValidPdfAtTheChosenScale) {
  ORLAVO_REQUIRE_TOOL(Qpdf, "qpdf", "qpdf");
  ORLAVO_REQUIRE_TOOL(PdfToText, "pdftotext", "poppler-utils");
  TScene S(FvProfile);
  S.Min = {0, -1, 0};
  S.Max = {10, 1, 2};
  S.View->ZoomExtents();
  double LineScale = 0;
  bool WasPrinting = false;
  S.View->OnRedraw = [&](TMavaViewport& V, std::int32_t) {
    WasPrinting = V.Printing();
    LineScale = V.GetScale();
    V.SetFontName("Liberation Sans");
    V.SetFontSize(10);
    V.SetBrushStyle(bsClear);
    const TMavaIntPoint A = V.Project({0, 0, 1}), B = V.Project({10, 0, 1});
    V.DrawLine2D(A, B, 3, 0, 0, 0, 255);
    V.TextOut(A.X, A.Y, "Aft");
    V.TextOut(B.X, B.Y, "Fore");
  };
  QTemporaryDir Dir;
  const QString Pdf = Dir.filePath("profile.pdf");
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(Pdf);
  Printer.setResolution(600);
  Printer.setPageSize(QPageSize(QPageSize::A4));
  Printer.setPageOrientation(QPageLayout::Portrait);
  const TMava2DCamera Before = S.View->Camera();

  double Offered = 0;
  const bool Printed = S.View->PrintOn(
      Printer, 0,
      [&](double Nfit, std::int32_t Default, double& N) {
        Offered = Default;
        EXPECT_EQ(Default, static_cast<int>(Nfit) + 1);
        N = 100;
        return true;
      },
      "Lines plan");
  ASSERT_TRUE(Printed);
  EXPECT_TRUE(WasPrinting);
  EXPECT_GT(LineScale, 0.0);
  EXPECT_LE(LineScale, 4.0);
  EXPECT_GT(Offered, 1);
  EXPECT_EQ(S.View->Camera().Scale, Before.Scale);
  EXPECT_EQ(S.View->Camera().Pan.X, Before.Pan.X);
  EXPECT_EQ(S.View->GetScale(), 1.0);

  const TToolRun Check = RunOutsideTool(Qpdf, {"--check", Pdf});
  EXPECT_TRUE(Check.Ok()) << "qpdf rejects the printed file: " << Check.Report();
  const TToolRun Text = RunOutsideTool(PdfToText, {"-bbox", Pdf, "-"});
  ASSERT_TRUE(Text.Ok()) << Text.Report();
  const QString Html = QString::fromUtf8(Text.Out);
  std::map<QString, double> Left;
  const QRegularExpression Word(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]+)</word>)re");
  for (auto M = Word.globalMatch(Html); M.hasNext();) {
    const auto Match = M.next();
    Left[Match.captured(2)] = Match.captured(1).toDouble();
  }
  ASSERT_TRUE(Left.count("Aft") && Left.count("Fore")) << Html.toStdString();
  // 10 m at 1:100 are 100 mm on paper: 283.46 points.
  EXPECT_NEAR(Left["Fore"] - Left["Aft"], 100.0 / 25.4 * 72.0, 0.5);

  // A scale that is not positive prints nothing and leaves the view as it was.
  QFile::remove(Pdf);
  const bool None = S.View->PrintOn(
      Printer, 0,
      [](double, std::int32_t, double& N) {
        N = 0;
        return true;
      },
      "Nothing");
  EXPECT_FALSE(None);
  EXPECT_FALSE(QFile::exists(Pdf));
  EXPECT_EQ(S.View->Camera().Scale, Before.Scale);
  EXPECT_THROW(S.View->PrintOn(Printer, 2, nullptr, "x"), std::invalid_argument);
}

TEST(Viewport2D, ZoomBandNeverRecomposesThePictureAndZoomsOnRelease) {
  TScene S(FvProfile);
  int Ups = 0;
  S.View->OnMouseUp = [&](TMavaViewport&, std::int32_t, TMavaShiftState, std::int32_t, std::int32_t) {
    ++Ups;
  };
  S.View->Draw();
  QCoreApplication::processEvents();
  const int Redraws = S.Redraws;
  SendMouse(S.View, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(S.View, QEvent::MouseMove, {102, 101}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(S.View->MouseMode(), 0) << "two pixels start no band";
  SendMouse(S.View, QEvent::MouseMove, {150, 140}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(S.View->MouseMode(), 1);
  for (int I = 0; I < 10; ++I) {
    SendMouse(S.View, QEvent::MouseMove, {160 + 5 * I, 150 + 3 * I}, Qt::NoButton, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(S.Redraws, Redraws) << "moving the band called OnRedraw";
  EXPECT_EQ(S.View->BandRect().left(), 102);
  EXPECT_EQ(S.View->BandRect().width(), 205 - 102);
  SendMouse(S.View, QEvent::MouseButtonRelease, {250, 200}, Qt::LeftButton, Qt::NoButton);
  EXPECT_GT(S.View->Zoom(), 1.5);
  EXPECT_EQ(S.View->ZoomHistory().Count(), 1);
  EXPECT_EQ(Ups, 0) << "a zoom window reports no mouse-up";
  EXPECT_EQ(S.View->MouseMode(), 0);
  EXPECT_TRUE(S.View->BandRect().isNull());

  // A band of three pixels zooms nothing.
  const double Zoom = S.View->Zoom();
  SendMouse(S.View, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(S.View, QEvent::MouseMove, {101, 104}, Qt::NoButton, Qt::LeftButton);
  SendMouse(S.View, QEvent::MouseMove, {102, 106}, Qt::NoButton, Qt::LeftButton);
  SendMouse(S.View, QEvent::MouseButtonRelease, {102, 106}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(S.View->Zoom(), Zoom);

  // The right button during a band cancels it.
  SendMouse(S.View, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(S.View, QEvent::MouseMove, {130, 130}, Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(S.View->MouseMode(), 1);
  SendMouse(S.View, QEvent::MouseButtonPress, {130, 130}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_EQ(S.View->MouseMode(), 0);
  EXPECT_FALSE(S.View->MouseIsDown());
  EXPECT_TRUE(S.View->BandRect().isNull());

  // An owner that forbids zooming gets no band.
  S.View->OnAllowPanOrZoomRequest = [](bool& Allow) { Allow = false; };
  SendMouse(S.View, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(S.View, QEvent::MouseMove, {150, 150}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(S.View->MouseMode(), 0);
  SendMouse(S.View, QEvent::MouseButtonRelease, {150, 150}, Qt::LeftButton, Qt::NoButton);
}

TEST(Viewport2D, SelectionWindowPanAndRotation) {
  TScene S(FvProfile);
  TMavaIntPoint From{}, To{};
  int Selections = 0, Ups = 0;
  S.View->OnSelectWindowEvent = [&](TMavaViewport&, const TMavaIntPoint& A, const TMavaIntPoint& B) {
    ++Selections;
    From = A;
    To = B;
  };
  S.View->OnMouseUp = [&](TMavaViewport&, std::int32_t, TMavaShiftState, std::int32_t, std::int32_t) {
    ++Ups;
  };
  SendMouse(S.View, QEvent::MouseButtonPress, {200, 100}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  SendMouse(S.View, QEvent::MouseMove, {195, 104}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  SendMouse(S.View, QEvent::MouseMove, {120, 160}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(S.View->MouseMode(), 3);
  SendMouse(S.View, QEvent::MouseButtonRelease, {120, 160}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
  EXPECT_EQ(Selections, 1);
  EXPECT_EQ(To.X, 120);
  EXPECT_EQ(To.Y, 160);
  EXPECT_EQ(Ups, 1) << "a selection window reports its mouse-up";
  EXPECT_EQ(S.View->Zoom(), 1.0);

  // The right button pans by the mouse's move and reports no mouse-up.
  SendMouse(S.View, QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
  SendMouse(S.View, QEvent::MouseMove, {130, 90}, Qt::NoButton, Qt::RightButton);
  SendMouse(S.View, QEvent::MouseMove, {140, 95}, Qt::NoButton, Qt::RightButton);
  SendMouse(S.View, QEvent::MouseButtonRelease, {140, 95}, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(S.View->Pan().X, 40);
  EXPECT_EQ(S.View->Pan().Y, -5);
  EXPECT_EQ(Ups, 1);
  EXPECT_EQ(S.View->ZoomHistory().Count(), 1);

  // The middle button turns the perspective view a quarter degree a pixel.
  S.View->SetViewType(FvPerspective);
  const double Angle = S.View->Angle();
  SendMouse(S.View, QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
  SendMouse(S.View, QEvent::MouseMove, {300, 100}, Qt::NoButton, Qt::MiddleButton);
  SendMouse(S.View, QEvent::MouseMove, {500, 100}, Qt::NoButton, Qt::MiddleButton);
  SendMouse(S.View, QEvent::MouseButtonRelease, {500, 100}, Qt::MiddleButton, Qt::NoButton);
  EXPECT_DOUBLE_EQ(S.View->Angle(), Angle + 100.0);
  EXPECT_NEAR(S.View->Camera().CosAngle, std::cos((Angle + 100.0) * M_PI / 180.0), 1e-12);
}

TEST(Viewport2D, CursorCoordinatesFollowTheMouseAndTheOwner) {
  TScene S(FvProfile);
  S.View->ShowCoordinates = true;
  SendMouse(S.View, QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::NoButton);
  const T2DCoordinate P = S.View->ScreenToModel2D({200, 150});
  EXPECT_EQ(S.View->CoordinateLabelText(), CursorCoordinateText(FvProfile, P, 3));
  EXPECT_EQ(S.View->CoordinateLabelRect().right(), 400 - 5 - 1);
  EXPECT_EQ(S.View->CoordinateLabelRect().top(), 5);

  S.View->OnRequestCursorCoordinates = [](const TMavaIntPoint& Pt, T2DCoordinate&, bool& Show, std::string& Text) {
    if (Pt.X > 300)
      Show = false;
    else
      Text = "Frame 12";
  };
  SendMouse(S.View, QEvent::MouseMove, {210, 150}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(S.View->CoordinateLabelText(), "Frame 12");
  SendMouse(S.View, QEvent::MouseMove, {310, 150}, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(S.View->CoordinateLabelRect().isNull());

  // The label is drawn over the picture, lighter than it.
  S.View->OnRequestCursorCoordinates = nullptr;
  SendMouse(S.View, QEvent::MouseMove, {220, 150}, Qt::NoButton, Qt::NoButton);
  const QImage Shown = S.View->grab().toImage();
  const QRect L = S.View->CoordinateLabelRect();
  EXPECT_GT(Pixel(Shown, L.left() + 1, L.bottom() - 1).red(), Pixel(S.View->ScreenPicture(), L.left() + 1, L.bottom() - 1).red());
}

TEST(Viewport2D, WheelZoomsOneStepOnlyWhenFocused) {
  TScene S(FvPlan);
  S.View->clearFocus();
  SendWheel(S.View, {200, 150}, 120);
  EXPECT_EQ(S.View->Zoom(), 1.0);
  S.View->setFocus();
  if (!S.View->hasFocus()) GTEST_SKIP() << "the platform gives no keyboard focus";
  SendWheel(S.View, {200, 150}, 360);
  EXPECT_NEAR(S.View->Zoom(), 1.1, 1e-12);
  SendWheel(S.View, {200, 150}, -120);
  EXPECT_NEAR(S.View->Zoom(), 1.0, 1e-12);
}

TEST(Viewport2D, ViewTypeExtentsMarginAndAngles) {
  TMavaViewport Bare;
  Bare.ZoomExtents();  // no handler: nothing happens
  EXPECT_EQ(Bare.ExtentsMax().X, 0.0);
  Bare.OnRequestExtents = [](TMavaViewport&, T3DCoordinate&, T3DCoordinate&) {};
  Bare.ZoomExtents();  // a handler that reports nothing gives the unit box
  EXPECT_EQ(Bare.ExtentsMin().X, 0.0);
  EXPECT_EQ(Bare.ExtentsMax().Z, 1.0);

  TScene S(FvProfile);
  QScrollBar H(Qt::Horizontal, &S.Host), V(Qt::Vertical, &S.Host);
  S.View->SetHorScrollbar(&H);
  S.View->SetVertScrollbar(&V);
  int Changes = 0;
  double ScaleAtChange = 0;
  S.View->OnChangeViewType = [&](TMavaViewport& W) {
    ++Changes;
    ScaleAtChange = W.Scale();
  };
  S.View->PushZoomHistory();
  S.View->SetViewType(FvPlan);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(S.View->Angle(), 90.0);
  EXPECT_EQ(S.View->Elevation(), 90.0);
  EXPECT_EQ(S.View->ZoomHistory().Count(), 0);
  EXPECT_FALSE(H.isVisible());
  EXPECT_EQ(ScaleAtChange, S.View->Scale()) << "the refit comes before the event";
  S.View->SetViewType(FvPlan);
  EXPECT_EQ(Changes, 1);
  S.View->SetViewType(FvPerspective);
  EXPECT_TRUE(H.isVisible());
  EXPECT_EQ(H.value(), 20);

  // Angles: a change within 0.001 is none.
  const T3DCoordinate Centre = S.View->Camera().ViewCenter;
  S.View->SetAngle(20.0005);
  EXPECT_EQ(S.View->Angle(), 20.0);
  H.setValue(35);
  EXPECT_EQ(S.View->Angle(), 35.0);
  EXPECT_EQ(S.View->Camera().ViewCenter.X, Centre.X);

  // Margin: negative is none; while zoomed it only repaints.
  S.View->SetMargin(-5);
  EXPECT_EQ(S.View->Margin(), 0.0);
  S.View->ZoomIn();
  const double Scale = S.View->Scale();
  S.View->SetMargin(10);
  EXPECT_EQ(S.View->Scale(), Scale);
  S.View->ZoomExtents();
  EXPECT_LT(S.View->Scale(), Scale);
}

TEST(Viewport2D, AxisGridOfTheProfileIsTheTranslucentGreenPlaneYZero) {
  TScene S(FvProfile);
  S.View->SetWallpaperMode(WmSolid);
  S.View->SetColor(clWhite);
  S.View->SetShowAxis(true);
  S.View->Draw();
  const QImage I = S.View->ScreenPicture();
  // Between two grid lines the white background is tinted green at alpha 80.
  const TMavaIntPoint P = S.View->Project({20.5, 0, 4.5});
  const QColor C = Pixel(I, P.X, P.Y);
  EXPECT_NEAR(C.red(), (255 * 175 + 43 * 80) / 255, 2);
  EXPECT_NEAR(C.green(), (255 * 175 + 213 * 80) / 255, 2);
  EXPECT_NEAR(C.blue(), (255 * 175 + 81 * 80) / 255, 2);
  // A grey grid line every model unit: x = 20 is one, under the same tint.
  const TMavaIntPoint G = S.View->Project({20, 0, 4.5});
  EXPECT_NEAR(Pixel(I, G.X, G.Y).red(), (80 * 175 + 43 * 80) / 255, 2);
  // No grid outside the box stretched to the origin: above z = 8 stays white.
  const TMavaIntPoint Above = S.View->Project({20.5, 0, 8.6});
  EXPECT_EQ(Pixel(I, Above.X, Above.Y), QColor(255, 255, 255));

  // A metafile shows the same translucent plane, and no stray diagonal of
  // the two triangles the screen fills it with.
  const std::unique_ptr<TMetafile> M = S.View->RenderToMetafile(800, 600, false, true);
  const QImage Played = Play(*M);
  const int W = Played.width(), H = Played.height();
  int Tinted = 0, Other = 0;
  for (int Y = H / 4; Y < 3 * H / 4; ++Y)
    for (int X = W / 4; X < 3 * W / 4; ++X) {
      const QColor C = Pixel(Played, X, Y);
      if (std::abs(C.green() - (255 * 175 + 213 * 80) / 255) <= 3 && std::abs(C.red() - (255 * 175 + 43 * 80) / 255) <= 3)
        ++Tinted;
      else if (C.green() > C.red() + 60 && C.red() < 150)
        ++Other;  // a line in the plane's own colour
    }
  EXPECT_GT(Tinted, W * H / 8);
  EXPECT_EQ(Other, 0);
}

TEST(Viewport2D, FontHeightFollowsTheModelWithinItsLimits) {
  TMavaViewport V;
  V.SetViewType(FvProfile);
  V.resize(400, 300);
  V.Draw();  // the drawing area becomes the control's size
  V.FitExtents({0, 0, 0}, {1, 1, 1});
  ASSERT_NEAR(V.Scale() * V.Zoom(), 297.0, 1e-9);
  // Half a unit would be 148 pixels; the maximum of -12 means 12 pixels.
  V.SetFontHeight(0.5, 2, -12, "Segoe");
  EXPECT_EQ(V.Font().family(), "Segoe");
  EXPECT_EQ(V.Font().pixelSize(), 12);
  // A hundredth of a unit is 3 pixels, below the minimum of 8 points.
  V.SetFontHeight(0.01, 8, 0, "Segoe");
  EXPECT_EQ(V.Font().pointSize(), 8);
  // Without limits the height follows the model: a tenth is 30 pixels.
  V.SetFontHeight(0.1, 0, 0, "Segoe");
  EXPECT_EQ(V.Font().pixelSize(), 30);
}

TEST(Viewport2D, PinnedBarMovesTheDrawingAreaAndAltLettersClickItsButtons) {
  TScene S(FvProfile);
  // A pointer resting in the top strip shows the bar after 200 ms.
  SendMouse(S.View, QEvent::MouseMove, {200, 10}, Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(S.View->PanelTimer()->isActive());
  QElapsedTimer Clock;
  Clock.start();
  while (Clock.elapsed() < 1000 && (S.View->Panel() == nullptr || !S.View->Panel()->Showing()))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_NE(S.View->Panel(), nullptr);
  EXPECT_TRUE(S.View->Panel()->Showing());
  EXPECT_EQ(S.View->GetTopOffset(), 0) << "an unpinned bar covers the picture";
  int DownY = -1;
  TMavaShiftState DownShift = 0;
  S.View->OnMouseDown = [&](TMavaViewport&, std::int32_t Button, TMavaShiftState Shift, std::int32_t, std::int32_t Y) {
    DownY = Y;
    DownShift = Shift | Button;
  };
  S.View->SetTopPanelPinned(true);
  ASSERT_NE(S.View->Panel(), nullptr);
  const int Bar = S.View->GetTopOffset();
  ASSERT_GT(Bar, 0);
  EXPECT_TRUE(S.View->PinnedPanelShown());
  SendMouse(S.View, QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  SendMouse(S.View, QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(DownY, 150 - Bar);
  EXPECT_EQ(DownShift, SsLeft | SsShift);
  // The picture fills the area below the bar, and a fit uses that area.
  S.View->ZoomExtents();
  S.View->Draw();
  EXPECT_EQ(S.View->ScreenPicture().height(), 300 - Bar);
  EXPECT_NEAR(S.View->Project({20, 0, 4}).Y, (300 - Bar) / 2, 1);

  // Alt, Shift and a button's letter acts as its click: the view buttons
  // set the view. Alt alone is the menu bar's and changes nothing here.
  TMavaViewportButton* Top = nullptr;
  S.View->Panel()->Bar().UpdateVisibility();
  S.View->Panel()->Bar().UpdateButtons();
  for (TMavaViewportButton& B : S.View->Panel()->Bar().Buttons)
    if (!B.IsSeparator() && B.Option == BoViewTop) Top = &B;
  ASSERT_NE(Top, nullptr);
  const char Letter = Top->AcceleratorKey();
  ASSERT_NE(Letter, 0);
  QKeyEvent AltOnly(QEvent::KeyPress, Qt::Key_A + (Letter - 'A'), Qt::AltModifier);
  QCoreApplication::sendEvent(S.View, &AltOnly);
  EXPECT_EQ(S.View->ViewType(), FvProfile);
  QKeyEvent Key(QEvent::KeyPress, Qt::Key_A + (Letter - 'A'), Qt::AltModifier | Qt::ShiftModifier);
  QCoreApplication::sendEvent(S.View, &Key);
  EXPECT_EQ(S.View->ViewType(), FvPlan);

  // Unpinned, the drawing area is the whole control again.
  S.View->SetTopPanelPinned(false);
  EXPECT_EQ(S.View->GetTopOffset(), 0);
}
