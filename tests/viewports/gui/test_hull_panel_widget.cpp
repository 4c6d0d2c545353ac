// The hull panel widget wired to a real OpenGL viewport (not shown): the
// scroll bars, the caption following the viewport's view, the handlers it
// installs and drops.
#include <gtest/gtest.h>

#include <QApplication>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenHullPanelModel.h"
#include "model/TavrenUnit.h"
#include "viewports/gui/MavaHullPanel.h"
#include "viewports/gui/MavaMDIFrame.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaReferenceImageDraw.h"

#include <QBuffer>

namespace {

class TWindow : public IMavaHullPanelWindow {
public:
  std::string Title;
  bool Active = false;
  std::string Caption() const override { return Title; }
  void SetCaption(const std::string& C) override { Title = C; }
  std::int32_t WindowState() const override { return 0; }
  void SetWindowState(std::int32_t) override {}
  THullPanelBounds Bounds() const override { return {}; }
  void SetBounds(const THullPanelBounds&) override {}
  std::int32_t ContainerWidth() const override { return 800; }
  std::int32_t ContainerHeight() const override { return 600; }
  bool IsActive() const override { return Active; }
  void Activate() override { Active = true; }
};

}  // namespace

TEST(HullPanelWidget, ScrollBarsCaptionAndHandlers) {
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "test_viewports_gui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  TWindow Window;
  auto* Panel = new THullPanel;
  for (QScrollBar* Bar : {Panel->ScrollBar1(), Panel->ScrollBar2()}) {
    EXPECT_EQ(Bar->minimum(), -180);
    EXPECT_EQ(Bar->maximum(), 180);
    EXPECT_EQ(Bar->value(), 20);
  }
  EXPECT_EQ(Panel->ScrollBar1()->orientation(), Qt::Horizontal);
  Panel->SetWindow(&Window);
  auto* Viewport = new TMavaOpenGLViewport(Panel);
  Panel->SetViewport(Viewport);
  EXPECT_EQ(Window.Title, "Perspective");
  EXPECT_EQ(Viewport->HorScrollbar(), Panel->ScrollBar1());
  EXPECT_EQ(Viewport->VertScrollbar(), Panel->ScrollBar2());
  EXPECT_EQ(Viewport->ButtonOptions() & ButtonOption(BoMeanCurvature), 0u);
  EXPECT_NE(Viewport->ButtonOptions() & ButtonOption(BoCurvature), 0u);
  // The viewport turned to the aft view renames the window.
  Viewport->SetView(VAft);
  EXPECT_EQ(Window.Title, "Body plan (aft view)");
  // Detached, the viewport no longer calls the panel.
  Panel->SetViewport(nullptr);
  EXPECT_FALSE(Viewport->OnChangeViewType);
  Viewport->SetView(VTop);
  EXPECT_EQ(Window.Title, "Body plan (aft view)");
  delete Panel;
}

// In the real container: the child's place goes into the model file and
// comes back, also after the window was moved and maximised meanwhile.
TEST(HullPanelWidget, PlaceInTheContainerRoundTrips) {
  TMavaMDIFrame Frame;
  Frame.Random = [](int) { return 0; };
  Frame.resize(800, 600);  // never shown: the offscreen platform has no OpenGL to paint the viewport
  auto Model = TTavren::Create();
  TTavrenHullPanelModel PanelModel(*Model);
  TMavaMDIChild* Child = Frame.CreateChild();
  Frame.CreateChild();  // a second one, so the first is not the only window
  THullPanel* Panel = CreateHullPanel(*Child, &PanelModel);
  EXPECT_EQ(Child->Content(), Panel);
  EXPECT_EQ(Child->Caption(), "Perspective");
  Child->setGeometry(100, 50, 400, 300);
  TMavaFileBuffer B;
  B.Version = TTavren::CurrentFileVersion;
  Panel->SaveViewSettings(B);
  Child->setGeometry(0, 0, 200, 100);
  Child->SetWindowState(MavaMDILayout::WsMaximised);
  B.Rewind();
  Panel->LoadViewSettings(B);
  EXPECT_FALSE(B.ReadError);
  EXPECT_EQ(Child->WindowState(), MavaMDILayout::WsNormal);
  EXPECT_EQ(Child->geometry(), QRect(100, 50, 400, 300));
}

// The model's extents take in an image with the model-viewport usage once
// the hooks are installed, and only such an image.
TEST(HullPanelWidget, ReferenceImageHooksWidenTheModelsExtents) {
  auto Model = TTavren::Create();
  InstallReferenceImageHooks(*Model);
  auto Image = std::make_unique<TMavaReferenceImage>(Model.get());
  Image->View = FvProfile;
  QImage Picture(11, 6, QImage::Format_RGB32);
  Picture.fill(Qt::gray);
  QByteArray Data;
  QBuffer Out(&Data);
  Out.open(QIODevice::WriteOnly);
  Picture.save(&Out, "PNG");
  ASSERT_TRUE(Image->SetPictureBytes(3, std::vector<std::uint8_t>(Data.begin(), Data.end())));
  Image->ScaleX = Image->ScaleY = 10.0;
  Image->Origin = {0, 5, 300.0, 200.0};  // far beyond an empty model
  TMavaReferenceImage* Kept = Image.get();
  Model->BackgroundImages.push_back(std::move(Image));
  T3DCoordinate Min, Max;
  Model->Extents(Min, Max, VLeft);
  EXPECT_GE(Max.X, 400.0 - 1e-6);
  EXPECT_GE(Max.Z, 250.0 - 1e-6);
  Kept->SetFlags(0x0008);  // shown only in the loading-condition views
  Model->Extents(Min, Max, VLeft);
  EXPECT_LT(Max.X, 300.0);
}
