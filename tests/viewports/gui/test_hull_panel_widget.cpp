// The hull panel widget wired to a real OpenGL viewport (not shown): the
// scroll bars, the caption following the viewport's view, the handlers it
// installs and drops.
#include <gtest/gtest.h>

#include <QApplication>

#include "viewports/gui/MavaHullPanel.h"
#include "viewports/gui/MavaOpenGLViewport.h"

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
  EXPECT_EQ(Window.Title, "Aft view");
  // Detached, the viewport no longer calls the panel.
  Panel->SetViewport(nullptr);
  EXPECT_FALSE(Viewport->OnChangeViewType);
  Viewport->SetView(VTop);
  EXPECT_EQ(Window.Title, "Aft view");
  delete Panel;
}
