// A whole session on a real X server: start, open an example through the
// command registry, see the hull, pick a control point and drag it with the
// mouse, undo, save as, close, start
// again with the file on the command line, and save again: the bytes must
// be the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QImage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "support/OpenGLTestApplication.h"
#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "app/gui/MavaViewportWindows.h"
#include <QAction>
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaOpenGLSetup.h"
#include "support/TestFolders.h"

extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:libgallium\nleak:swrast_dri.so\nleak:libLLVM\n";
}

namespace {

const testing::Environment* const App =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<TMavaApplication>);

// Pixels of the frame that differ from its corner (the background).
int ModelPixels(const QImage& Frame) {
  const QRgb Background = Frame.pixel(2, Frame.height() - 3);
  int Count = 0;
  for (int y = 0; y < Frame.height(); y += 2)
    for (int x = 0; x < Frame.width(); x += 2)
      if (Frame.pixel(x, y) != Background) ++Count;
  return Count;
}

std::string Bytes(const std::string& File) {
  QFile F(QString::fromStdString(File));
  EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << File;
  return F.readAll().toStdString();
}

TEST(Session, OpenEditUndoSaveReopenReadsBackTheSameBytes) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  const QString Example = Dir.filePath("wigley_hull.ovm");
  ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/wigley_hull.ovm", Example));
  const std::string Saved = Dir.filePath("session.ovm").toStdString();
  const std::string Again = Dir.filePath("again.ovm").toStdString();
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  {
    TMainFormOptions O;
    TMainForm F(O);
    F.resize(1000, 700);
    F.show();
    ASSERT_TRUE(WaitFor([&] { return F.FormShown(); }));
    ASSERT_EQ(F.Windows().Count(), 4);  // profile, body plan, plan and perspective at start

    Files.Accept(Example.toStdString());
    ASSERT_TRUE(F.Commands().Execute("file.open"));
    TTavren& M = F.Model();
    ASSERT_GT(M.Surface->NumberOfControlPoints(), 0);
    TMavaOpenGLViewport* V = F.Windows().Viewport(0);
    ASSERT_NE(V, nullptr);
    ASSERT_TRUE(WaitFor([&] { return V->isVisible() && V->width() > 100; }));
    const QImage Frame = V->grabFramebuffer();
    EXPECT_GT(ModelPixels(Frame), Frame.width() * Frame.height() / 4 / 50) << "no hull in the 3D view";

    // The control point at midship on the waterline.
    TMavaSubdivisionControlPoint* Target = nullptr;
    for (int i = 0; i < M.Surface->NumberOfControlPoints(); ++i) {
      const T3DCoordinate C = M.Surface->GetControlPoint(i)->GetCoordinate();
      if (std::abs(C.X - 20) < 1e-9 && std::abs(C.Z - 2.5) < 1e-9) Target = M.Surface->GetControlPoint(i);
    }
    ASSERT_NE(Target, nullptr);
    const T3DCoordinate Before = Target->GetCoordinate();
    // Select the point and drag it with the mouse in a profile view: a
    // press on its pixel, moves upward, a release.
    V->SetTopPanelPinned(false);
    V->SetView(VLeft);
    V->ZoomExtents(true);
    V->repaint();
    QCoreApplication::processEvents();
    auto Mouse = [&](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
      QMouseEvent E(Type, QPointF(At), QPointF(V->mapToGlobal(At)), Button, Buttons, Qt::NoModifier);
      QApplication::sendEvent(V, &E);
      QCoreApplication::processEvents();
    };
    const TMavaIntPoint Pixel = V->ProjectToPixel(Before);
    const QPoint At(Pixel.X, Pixel.Y);
    ASSERT_TRUE(V->rect().contains(At));
    Mouse(QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(Target->GetSelected()) << "a click on the point did not select it";
    Mouse(QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
    for (int Step = 1; Step <= 5; ++Step)
      Mouse(QEvent::MouseMove, At - QPoint(0, 8 * Step), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, At - QPoint(0, 40), Qt::LeftButton, Qt::NoButton);
    M.Rebuild();
    const T3DCoordinate Dragged = Target->GetCoordinate();
    EXPECT_GT(Dragged.Z, Before.Z + 0.1) << "dragging upward in the profile view did not raise the point";
    EXPECT_TRUE(M.GetFileChanged());
    F.UpdateMenu();
    ASSERT_TRUE(F.Action("edit.undo")->isEnabled());
    ASSERT_TRUE(F.Commands().Execute("edit.undo"));
    bool Restored = false;
    for (int i = 0; i < M.Surface->NumberOfControlPoints(); ++i) {
      const T3DCoordinate C = M.Surface->GetControlPoint(i)->GetCoordinate();
      Restored = Restored || (C.X == Before.X && C.Y == Before.Y && C.Z == Before.Z);
    }
    EXPECT_TRUE(Restored);

    // The file keeps selections, and opening a model clears them: without
    // one, the model reads back to the same bytes.
    ASSERT_TRUE(F.Commands().Execute("edit.deselectall"));
    Files.Accept(Saved);
    ASSERT_TRUE(F.Commands().Execute("file.saveas"));
    EXPECT_FALSE(M.GetFileChanged());
    EXPECT_TRUE(F.close());
  }
  {
    TMainFormOptions O;
    O.CommandLine.ModelFile = Saved;
    TMainForm G(O);
    G.resize(1000, 700);
    G.show();
    ASSERT_TRUE(WaitFor([&] { return G.FormShown(); }));
    EXPECT_EQ(G.Model().GetFilename(), Saved);
    EXPECT_EQ(G.Windows().Count(), 4);  // the layout saved with the model
    Files.Accept(Again);
    ASSERT_TRUE(G.Commands().Execute("file.saveas"));
    EXPECT_TRUE(Bytes(Saved) == Bytes(Again)) << "the model did not read back to the same bytes";
    EXPECT_TRUE(G.close());
  }
  for (const auto& Message : Dialogs.Messages()) ADD_FAILURE() << "unexpected message: " << Message.Text;
}

}  // namespace

TEST(Session, APastedBackgroundImageIsDrawnInItsView) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TMainFormOptions O;
  O.ReadPreferences = false;
  TMainForm F(O);
  F.resize(1000, 700);
  F.show();
  ASSERT_TRUE(WaitFor([&] { return F.FormShown(); }));
  TMavaOpenGLViewport* V = F.Windows().Viewport(0);
  ASSERT_NE(V, nullptr);
  V->SetView(VLeft);
  ASSERT_TRUE(WaitFor([&] { return V->isVisible() && V->width() > 100; }));
  // The share of the frame's pixels that are red.
  auto RedShare = [&] {
    V->ZoomExtents(true);
    V->repaint();
    QCoreApplication::processEvents();
    const QImage Frame = V->grabFramebuffer();
    int Red = 0, All = 0;
    for (int y = 0; y < Frame.height(); y += 2)
      for (int x = 0; x < Frame.width(); x += 2, ++All) {
        const QColor C = Frame.pixelColor(x, y);
        if (C.red() > 200 && C.green() < 80 && C.blue() < 80) ++Red;
      }
    return double(Red) / All;
  };
  EXPECT_EQ(RedShare(), 0.0);

  // A red picture on the clipboard, pasted into a model without a hull: it
  // keeps a metre a pixel, the profile view frames it and shows it.
  QImage Picture(400, 100, QImage::Format_RGB32);
  Picture.fill(qRgb(255, 0, 0));
  QGuiApplication::clipboard()->setImage(Picture);
  ASSERT_TRUE(F.Commands().Execute("view.pastebackgroundimage"));
  ASSERT_EQ(F.Model().NumberOfBackgroundImages(), 1);
  EXPECT_GT(RedShare(), 0.2) << "the picture is not drawn";

  // Undone, the picture is gone from the view again.
  ASSERT_TRUE(F.Commands().Execute("edit.undo"));
  EXPECT_EQ(F.Model().NumberOfBackgroundImages(), 0);
  EXPECT_EQ(RedShare(), 0.0);
}

// With a hull open, a pasted picture shows behind the hull in the views of
// its kind (a profile picture in the profile windows, seen from either
// side), and in no other plane view.
TEST(Session, APastedPictureShowsBehindTheHullInTheProfile) {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  const QString Example = Dir.filePath("wigley_hull.ovm");
  ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/wigley_hull.ovm", Example));
  TMainFormOptions O;
  O.ReadPreferences = false;
  TMainForm F(O);
  F.resize(1000, 700);
  F.show();
  ASSERT_TRUE(WaitFor([&] { return F.FormShown(); }));
  Files.Accept(Example.toStdString());
  ASSERT_TRUE(F.Commands().Execute("file.open"));
  TMavaOpenGLViewport* V = F.Windows().Viewport(0);
  ASSERT_NE(V, nullptr);
  ASSERT_TRUE(WaitFor([&] { return V->isVisible() && V->width() > 100; }));
  auto RedShare = [&](TMavaView View) {
    V->SetView(View);
    V->ZoomExtents(true);
    V->repaint();
    QCoreApplication::processEvents();
    const QImage Frame = V->grabFramebuffer();
    int Red = 0, All = 0;
    for (int y = 0; y < Frame.height(); y += 2)
      for (int x = 0; x < Frame.width(); x += 2, ++All) {
        const QColor C = Frame.pixelColor(x, y);
        if (C.red() > 200 && C.green() < 80 && C.blue() < 80) ++Red;
      }
    return double(Red) / All;
  };
  // The perpendiculars are drawn red already: the picture adds to that.
  const double Before[] = {RedShare(VRight), RedShare(VLeft), RedShare(VTop), RedShare(VFront)};
  QImage Picture(400, 100, QImage::Format_RGB32);
  Picture.fill(qRgb(255, 0, 0));
  QGuiApplication::clipboard()->setImage(Picture);
  ASSERT_TRUE(F.Commands().Execute("view.pastebackgroundimage"));
  ASSERT_EQ(F.Model().NumberOfBackgroundImages(), 1);
  EXPECT_GT(RedShare(VRight), Before[0] + 0.05) << "the picture is not seen in the profile";
  EXPECT_GT(RedShare(VLeft), Before[1] + 0.05) << "the picture is not seen in the profile from the other side";
  EXPECT_EQ(RedShare(VTop), Before[2]);
  EXPECT_EQ(RedShare(VFront), Before[3]);
  for (const auto& Message : Dialogs.Messages()) ADD_FAILURE() << "unexpected message: " << Message.Text;
}
