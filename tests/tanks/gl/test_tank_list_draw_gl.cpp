// The tank list draws its tanks far to near: two transparent boxes one
// behind the other, seen from either end, on a black background. Drawn in
// that order the nearer box's colour leads and the farther one shows
// through; drawn the other way round the farther one would lead (or be
// hidden by the nearer one's depth).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <memory>

#include "../tank_fixtures.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankListModule.h"
#include "viewports/gui/MavaOpenGLViewport.h"

namespace {

TMavaTank* TldBox(TTavren& M, TColor Colour, double X0) {
  TMavaTank* t = TankListOf(&M)->AddTank(TTavrenBase::Create<TMavaTank>(&M));
  t->Color = Colour;
  auto Box = TTavrenBase::Create<TTestBoxCompartment>(&M);
  Box->Corner1 = {X0, -1.0, -1.0};
  Box->Corner2 = {X0 + 2.0, 1.0, 1.0};
  Box->Permeability = 1.0;
  t->AddCompartment(std::move(Box));
  return t;
}

}  // namespace

TEST(TankListDrawGL, TransparentTanksBlendFarToNearFromEitherSide) {
  auto M = TTavren::Create();
  M->Preferences->TankTransparency = 128;
  M->TankList->Display[2] = true;  // transparent
  M->TankList->Display[3] = false;  // no names over the bodies
  TMavaTank* Red = TldBox(*M, MakeColor(255, 0, 0), 0.0);
  TMavaTank* Green = TldBox(*M, MakeColor(0, 255, 0), 6.0);
  TMavaTankList& L = *TankListOf(M.get());
  for (double Angle : {0.0, 180.0}) {
    SCOPED_TRACE(Angle);
    TMavaOpenGLViewport V;
    V.resize(200, 200);
    V.SetColor(TColor(0x000000));
    V.SetViewportMode(VmSmooth);
    V.SetView(VPerspective);
    V.SetAngle(Angle);
    V.SetElevation(0.0);
    bool Reversed = false;
    V.OnRedraw = [&](TMavaOpenGLViewport& Sender, std::int32_t) {
      if (!Reversed) return L.Draw(Sender);
      const std::vector<TMavaTank*> Order = L.DrawingOrder(Sender.EyePosition());
      for (auto It = Order.rbegin(); It != Order.rend(); ++It) (*It)->DrawGL(Sender, false, false);
    };
    V.OnRequestExtents = [&](TMavaOpenGLViewport&, T3DCoordinate& Min, T3DCoordinate& Max) { L.TanksExtents(Min, Max); };
    V.SetWallpaperMode(WmSolid);
    V.ZoomExtents(true);
    V.show();
    QCoreApplication::processEvents();
    const QImage I = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) I.save(Angle == 0.0 ? "/tmp/tanks_a.png" : "/tmp/tanks_b.png");
    // Which box is nearer, from the camera itself.
    const T3DCoordinate Eye = V.EyePosition();
    const bool RedNear = Distance3D(Eye, Red->GetCenterOfGravity()) < Distance3D(Eye, Green->GetCenterOfGravity());
    ASSERT_EQ(L.DrawingOrder(Eye).back(), RedNear ? Red : Green) << "the nearer tank is drawn last";
    // The middle of the picture, where the boxes overlap.
    const QRgb P = I.pixel(I.width() / 2, I.height() / 2);
    const int Near = RedNear ? qRed(P) : qGreen(P), Far = RedNear ? qGreen(P) : qRed(P);
    EXPECT_GT(Near, Far) << std::hex << P;
    EXPECT_GT(Far, 10) << "the farther box shows through the nearer one";
    EXPECT_LT(qBlue(P), 10);
    // Near to far gives another picture: the order is what makes it right.
    Reversed = true;
    V.update();
    const QImage R = V.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QRgb Q = R.pixel(R.width() / 2, R.height() / 2);
    const int NearR = RedNear ? qRed(Q) : qGreen(Q), FarR = RedNear ? qGreen(Q) : qRed(Q);
    EXPECT_FALSE(NearR > FarR && FarR > 10) << std::hex << Q;
  }
}
