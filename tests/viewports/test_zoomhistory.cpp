#include <gtest/gtest.h>

#include "drawing/MavaOpenGLCamera.h"
#include "drawing/MavaZoomHistory.h"

namespace {

// A viewport of one camera: it turns with its angles in perspective (the
// OpenGL viewport) or never (the 2D viewport).
class TCameraViewport : public IMavaZoomHistoryViewport {
public:
  explicit TCameraViewport(bool OpenGL) : FOpenGL(OpenGL) { Camera.FrameBox({0, 0, 0}, {10, 4, 3}); }
  TMavaOpenGLCamera Camera;
  int Repaints = 0;
  bool TurnsWithAngles() const override { return FOpenGL && Camera.View == VPerspective; }
  double GetAngle() const override { return Camera.Angle(); }
  double GetElevation() const override { return Camera.Elevation(); }
  void RestoreZoomRecord(const TMavaZoomRecord& Record, bool Angles) override {
    Camera.Restore(Record, Angles);
    ++Repaints;
  }

private:
  bool FOpenGL;
};

void Push(TMavaZoomHistory& History, const TMavaOpenGLCamera& C) {
  const TMavaZoomRecord r = C.ZoomRecord();
  History.Add(r.Zoom, r.Angle, r.Elevation, r.PanX, r.PanY);
}

}  // namespace

TEST(ZoomHistory, PreviousRestoresTheNewestRecordAndDropsIt) {
  TCameraViewport v(true);
  TMavaZoomHistory history(&v);
  history.Previous();  // empty: nothing happens
  EXPECT_EQ(v.Repaints, 0);
  EXPECT_EQ(v.Camera.Zoom(), 1.0);

  Push(history, v.Camera);
  v.Camera.SetZoom(2.0);
  v.Camera.PanX = 30;
  Push(history, v.Camera);
  v.Camera.SetZoom(5.0);
  v.Camera.PanY = -7;
  ASSERT_EQ(history.Count(), 2);

  history.Previous();
  EXPECT_EQ(v.Camera.Zoom(), 2.0);
  EXPECT_EQ(v.Camera.PanX, 30);
  EXPECT_EQ(v.Camera.PanY, 0);
  EXPECT_EQ(history.Count(), 1);
  history.Previous();
  EXPECT_EQ(v.Camera.Zoom(), 1.0);
  EXPECT_EQ(v.Camera.PanX, 0);
  EXPECT_EQ(history.Count(), 0);
  EXPECT_EQ(v.Repaints, 2);

  TMavaZoomHistory orphan(nullptr);  // without a viewport nothing happens
  orphan.Add(3, 0, 0, 0, 0);
  orphan.Previous();
  EXPECT_EQ(orphan.Count(), 1);
}

TEST(ZoomHistory, AnglesComeBackOnlyInPerspectiveAndWhenTheyMoved) {
  // Perspective, angle moved by more than 1e-4: angle, elevation and the eye come back.
  {
    TCameraViewport v(true);
    TMavaZoomHistory history(&v);
    const T3DCoordinate eye = v.Camera.Eye();
    Push(history, v.Camera);
    v.Camera.SetAngle(55);
    v.Camera.SetElevation(-10);
    v.Camera.UpdateCamera(v.Camera.BoxMin(), v.Camera.BoxMax());
    v.Camera.SetZoom(3);
    history.Previous();
    EXPECT_EQ(v.Camera.Angle(), 20.0);
    EXPECT_EQ(v.Camera.Elevation(), 20.0);
    EXPECT_NEAR(Distance3D(v.Camera.Eye(), eye), 0.0, 1e-12);
    EXPECT_EQ(v.Camera.Zoom(), 1.0);
  }
  // Perspective, angle moved by 0.00005: zoom and pan only.
  {
    TCameraViewport v(true);
    TMavaZoomHistory history(&v);
    Push(history, v.Camera);
    v.Camera.SetAngle(20.00005);
    v.Camera.SetZoom(3);
    v.Camera.PanX = 12;
    history.Previous();
    EXPECT_EQ(v.Camera.Angle(), 20.00005);
    EXPECT_EQ(v.Camera.Zoom(), 1.0);
    EXPECT_EQ(v.Camera.PanX, 0);
  }
  // An orthographic view and a 2D viewport keep their angles.
  for (bool openGL : {true, false}) {
    TCameraViewport v(openGL);
    if (openGL) v.Camera.View = VTop;
    TMavaZoomHistory history(&v);
    Push(history, v.Camera);
    v.Camera.SetAngle(90);
    v.Camera.SetZoom(4);
    history.Previous();
    EXPECT_EQ(v.Camera.Angle(), 90.0);
    EXPECT_EQ(v.Camera.Zoom(), 1.0);
  }
}
