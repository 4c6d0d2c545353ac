// The save-image and clipping-planes dialogs, driven without their modal loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "drawing/MavaClippingPlanes.h"
#include "viewports/gui/MavaClippingPlanesDialog.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaSaveImageDialog.h"

// fontconfig keeps its configuration until process exit, which the leak
// checker reports once text has been drawn. Weak, so that other test files
// may carry the same hook.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const testing::Environment* const App =
    testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<QApplication>);

// Plays the user: once a modal dialog is up, Answer looks at it and closes it.
void WhenDialogOpens(std::function<void(QDialog&)> Answer) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, Answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    Answer(*dialog);
  });
  poll->start();
}

}  // namespace

TEST(SaveImageDialog, KeepsProportionsAndAsksAboutTheWrittenName) {
  TDialogRecorder dialogs;
  QTemporaryDir dir;
  TSaveImageDialog d;
  d.SetImageWidth(400);
  d.SetImageHeight(200);
  d.StoreRatio();
  d.WidthEdit()->setValue(1000);
  EXPECT_EQ(d.GetImageHeight(), 500);
  d.HeightEdit()->setValue(300);
  EXPECT_EQ(d.GetImageWidth(), 600);
  d.KeepProportions()->setChecked(false);
  d.WidthEdit()->setValue(50);
  EXPECT_EQ(d.GetImageHeight(), 300);

  // "shot.tif" is written as "shot.jpg": the question names that file.
  QFile existing(dir.filePath("shot.jpg"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  d.SetFileName(dir.filePath("shot.tif").toStdString());
  dialogs.Answer(mrNo);
  EXPECT_FALSE(d.ConfirmFileName());
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_NE(dialogs.Messages()[0].Text.find("shot.jpg"), std::string::npos);
  EXPECT_EQ(d.GetFileName(), dir.filePath("shot.jpg").toStdString());
  dialogs.Answer(mrYes);
  EXPECT_TRUE(d.ConfirmFileName());
  // A new name is taken without a question; an empty one is refused.
  d.SetFileName(dir.filePath("new.PNG").toStdString());
  EXPECT_TRUE(d.ConfirmFileName());
  EXPECT_EQ(d.GetFileName(), dir.filePath("new.png").toStdString());
  EXPECT_EQ(dialogs.Count(), 2u);
  d.SetFileName("");
  EXPECT_FALSE(d.ConfirmFileName());
}

TEST(ClippingPlanesDialog, ShowsTheBoxAndReturnsPlanesThroughIt) {
  TDialogRecorder dialogs;
  TMavaClippingPlanes planes;
  planes.SetDefaultsForUnset({0, 0, 0}, {10, 4, 3});
  TMavaViewportClippingPlanesDialog d;
  // Project coordinates: x measured from 2 aft, y mirrored.
  auto toProject = [](const T3DCoordinate& P, T3DCoordinate& T) { T = {P.X - 2, -P.Y, P.Z}; };
  d.Load({-2, -4, 0}, {8, 0, 3}, 2, toProject, planes.Planes);
  EXPECT_EQ(d.Edit(0)->decimals(), 2);
  EXPECT_NEAR(d.Edit(0)->value(), -1.99, 1e-9);
  EXPECT_NEAR(d.Edit(1)->value(), 7.99, 1e-9);
  EXPECT_NEAR(d.Edit(2)->value(), -3.99, 1e-9);  // ordered after the mirror
  EXPECT_NEAR(d.Edit(3)->value(), -0.01, 1e-9);
  d.Edit(1)->setValue(5);
  std::array<T3DPlane, 6> result{};
  ASSERT_TRUE(d.Store(result));
  EXPECT_DOUBLE_EQ(result[1].A, -1);
  EXPECT_DOUBLE_EQ(result[1].D, 5);
  EXPECT_DOUBLE_EQ(result[0].D, 1.99);
  // A minimum above its maximum is refused with a message.
  d.Edit(4)->setValue(2.5);
  d.Edit(5)->setValue(1.0);
  EXPECT_FALSE(d.Store(result));
  EXPECT_EQ(dialogs.Count(), 1u);

  // Unset planes show the extents.
  d.Load({0, 0, 0}, {10, 4, 3}, 3, {}, TMavaClippingPlanes().Planes);
  EXPECT_EQ(d.Edit(1)->value(), 10.0);
  EXPECT_EQ(d.Edit(5)->value(), 3.0);
}

TEST(ClippingPlanesDialog, ViewportEditsThroughProjectCoordinates) {
  TMavaOpenGLViewport v;
  v.OnRequestExtents = [](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) {
    Min = {0, 0, 0};
    Max = {10, 4, 3};
  };
  v.ZoomExtents(true);
  // Project x is measured from model x = 2.
  v.OnModelToProjectCoordinate = [](const T3DCoordinate& P, T3DCoordinate& T) { T = {P.X - 2, P.Y, P.Z}; };
  v.OnProjectToModelCoordinate = [](const T3DCoordinate& P, T3DCoordinate& T) { T = {P.X + 2, P.Y, P.Z}; };
  v.SetClippingEnabled(true);
  WhenDialogOpens([](QDialog& D) {
    auto& dialog = static_cast<TMavaViewportClippingPlanesDialog&>(D);
    EXPECT_NEAR(dialog.Edit(1)->value(), 7.99, 1e-9);
    dialog.Edit(1)->setValue(5.0);  // project x 5 = model x 7
    dialog.accept();
  });
  EXPECT_TRUE(v.EditClippingPlanes());
  EXPECT_NEAR(v.GetClippingPlane(1).D, 6.99, 1e-9);
  EXPECT_NEAR(v.GetClippingPlane(0).D, -0.02, 1e-9);  // 0.01 inside its former place
  WhenDialogOpens([](QDialog& D) { D.reject(); });
  EXPECT_FALSE(v.EditClippingPlanes());
  EXPECT_NEAR(v.GetClippingPlane(1).D, 6.99, 1e-9);
}

TEST(SaveImageDialog, CancelledSaveWritesNothing) {
  TDialogRecorder dialogs;
  QTemporaryDir dir;
  TMavaOpenGLViewport v;
  std::string name = dir.filePath("view.png").toStdString();
  WhenDialogOpens([](QDialog& D) {
    auto& dialog = static_cast<TSaveImageDialog&>(D);
    EXPECT_EQ(dialog.GetImageWidth(), 100);
    D.reject();
  });
  EXPECT_FALSE(v.SaveImage(name, true));
  EXPECT_FALSE(QFile::exists(dir.filePath("view.png")));
  EXPECT_EQ(dialogs.Count(), 0u);
}
