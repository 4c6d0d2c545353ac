// The sliding button bar as a widget (offscreen) on a stand-in viewport:
// showing and hiding, the pictures it paints at size 3, hints and the
// environment-map menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QToolTip>

#include <functional>

#include "platform/ScreenMetrics.h"
#include "viewports/gui/MavaViewportPanel.h"

namespace {

class TPanelApp : public testing::Environment {
public:
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three
    // are static and outlast SetUp.
    static int argc = 1;
    static char name[] = "test_viewports_gui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
};
const testing::Environment* const PanelApp = testing::AddGlobalTestEnvironment(new TPanelApp);

// A widget that answers the bar like a viewport would.
class TStandIn : public QWidget, public IMavaButtonBarViewport {
public:
  bool Pinned = false;
  TMavaViewportMode Mode = VmSmooth;
  std::string Map = "GOLD";
  int TimerStops = 0;
  TMavaBarOwnerKind BarOwnerKind() const override { return BkOpenGL; }
  // Three equal channels make a neutral grey, which passes the red-against-blue comparison in the
  // first test.
  TColor BarColor() const override { return MakeColor(80, 80, 80); }
  std::int32_t BarClientWidth() const override { return width(); }
  TMavaButtonOptions BarButtonOptions() const override { return Options; }
  bool BarPinned() const override { return Pinned; }
  void SetBarPinned(bool V) override { Pinned = V; }
  bool BarShowAxis() const override { return false; }
  void SetBarShowAxis(bool) override {}
  bool BarCanPrint() const override { return true; }
  void BarPrint() override {}
  bool BarCanSaveImage() const override { return true; }
  void BarSaveImage() override {}
  void BarButtonClicked(TMavaButtonOption) override {}
  // An empty history goes with the disabled zoom-previous picture that the first test expects.
  std::int32_t BarZoomHistoryCount() const override { return 0; }
  void BarZoomPrevious() override {}
  void BarPushZoomHistory() override {}
  void BarZoomExtents() override {}
  void BarZoomIn() override {}
  void BarZoomOut() override {}
  void BarStopPanelTimer() override { ++TimerStops; }
  TMavaViewportMode BarViewportMode() const override { return Mode; }
  void SetBarViewportMode(TMavaViewportMode M) override { Mode = M; }
  std::string BarEnvironmentMap() const override { return Map; }
  void SetBarEnvironmentMap(const std::string& Name) override { Map = Name; }
  TMavaButtonOptions Options = DefaultButtonOptions;
};

// The condition is tested before the clock, so one that already holds succeeds without processing
// events. On a timeout the result is false, which callers turn into a fatal failure with
// ASSERT_TRUE.
bool WaitFor(const std::function<bool()>& Condition, int Milliseconds) {
  QElapsedTimer t;
  t.start();
  while (!Condition()) {
    if (t.elapsed() > Milliseconds) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class ViewportPanel : public testing::Test {
protected:
  void SetUp() override {
    // The call hands back the former metrics, which TearDown puts back so that other tests do not
    // inherit 1920 by 1080.
    FOld = SetScreenMetrics({1920, 1080, 96});
    View.resize(560, 300);
    View.show();
    Panel = new TMavaViewportPanel(&View, &View);
  }
  void TearDown() override { SetScreenMetrics(FOld); }
  // Finds a button by its option, skipping entries whose Kind is not zero even if the option
  // matches. A missing button throws, which ends the test as failed instead of returning a made-up
  // rectangle.
  const TMavaViewportButton& Button(TMavaButtonOption Option) {
    for (const TMavaViewportButton& b : Panel->Bar().Buttons)
      if (b.Kind == 0 && b.Option == Option) return b;
    throw std::runtime_error("no button");
  }
  TStandIn View;
  TMavaViewportPanel* Panel = nullptr;
  TScreenMetrics FOld;
};

}  // namespace

// At 560 pixels the default buttons take size 3: pictures 24 pixels square.
TEST_F(ViewportPanel, SizeThreeShowsTwentyFourPixelPictures) {
  Panel->ShowPanel();
  // The bar slides in, so its geometry is final only once its top has reached 0.
  ASSERT_TRUE(WaitFor([&] { return Panel->pos().y() == 0; }, 2000));
  EXPECT_TRUE(Panel->Showing());
  EXPECT_EQ(Panel->Bar().ButtonSize, 3);
  EXPECT_EQ(Panel->geometry(), QRect(0, 0, 560, 28));
  EXPECT_GT(View.TimerStops, 0);
  // The painted picture of the print button: the pixels that differ from
  // the bar's background column fit a 24-pixel square.
  const QImage image = Panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const TRect r = Button(BoPrint).Rect;
  // Starts empty; uniting it with the first differing pixel gives just that pixel, and later ones
  // stretch the box. Each row is compared with its own leftmost pixel, so shading from top to
  // bottom does not count as ink.
  QRect ink;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left + 1; x < r.Right; ++x)
      if (image.pixel(x, y) != image.pixel(r.Left, y)) ink = ink.united(QRect(x, y, 1, 1));
  EXPECT_LE(ink.width(), 24);
  EXPECT_LE(ink.height(), 24);
  // Without a lower bound a blank picture, with an ink width of 0, would pass both upper limits.
  EXPECT_GE(ink.width(), 18);
  // The disabled zoom-previous picture is grey.
  const TRect p = Button(BoZoomPrevious).Rect;
  // The inset of 4 pixels keeps the button's edge out of the colour check.
  for (int y = p.Top + 4; y < p.Bottom - 4; ++y)
    for (int x = p.Left + 4; x < p.Right - 4; ++x) {
      const QRgb c = image.pixel(x, y);
      EXPECT_LE(std::abs(qRed(c) - qBlue(c)), 2);
    }
}

// An unpinned bar slides out once the pointer is away from it; a pinned
// bar stays.
TEST_F(ViewportPanel, UnpinnedBarHidesAfterThePointerLeftAndPinnedStays) {
  // Puts the real pointer at y 250, well below the 28-pixel bar, so that only the sent events say
  // whether it is over the bar.
  QCursor::setPos(View.mapToGlobal(QPoint(300, 250)));
  View.Pinned = true;
  Panel->ShowPanel();
  EXPECT_FALSE(Panel->HideTimer().isActive());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Panel, &leave);
  EXPECT_FALSE(Panel->HideTimer().isActive());
  // Hiding on request works for a pinned bar too; pinning only keeps the leave event from starting
  // the timer.
  Panel->HidePanel();
  ASSERT_TRUE(WaitFor([&] { return !Panel->isVisible(); }, 3000));
  View.Pinned = false;
  Panel->ShowPanel();
  QApplication::sendEvent(Panel, &leave);
  EXPECT_TRUE(Panel->HideTimer().isActive());
  EXPECT_EQ(Panel->HideTimer().interval(), 400);
  // The pointer coming back keeps the bar.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(View.mapToGlobal(QPoint(5, 5))));
  QApplication::sendEvent(Panel, &enter);
  EXPECT_FALSE(Panel->HideTimer().isActive());
  QApplication::sendEvent(Panel, &leave);
  // Showing turns false first, after the 400 ms timer; the widget may stay visible until it has
  // slid out, hence the second wait.
  ASSERT_TRUE(WaitFor([&] { return !Panel->Showing(); }, 2000));
  ASSERT_TRUE(WaitFor([&] { return !Panel->isVisible(); }, 3000));
}

TEST_F(ViewportPanel, HintsNameTheButtonAndItsAltLetter) {
  Panel->ShowPanel();
  const TRect r = Button(BoZoomIn).Rect;
  const QPoint at(r.Left + 3, r.Top + 3);
  // Sending the help event directly avoids waiting for the hover delay.
  QHelpEvent help(QEvent::ToolTip, at, Panel->mapToGlobal(at));
  QApplication::sendEvent(Panel, &help);
  EXPECT_EQ(QToolTip::text(), QString("Zoom in (Alt+Shift+I)"));
  QToolTip::hideText();
}

TEST_F(ViewportPanel, EnvironmentArrowOpensTheMenuWithTheCurrentMapChecked) {
  // Options, width and mode are set before ShowPanel, so the bar is laid out with the sphere-map
  // button present and down.
  View.Options = AllButtonOptions;
  View.resize(1200, 300);
  View.Mode = VmEnvironmentMap;
  Panel->ShowPanel();
  const TRect r = Button(BoSpheremap).Rect;
  ASSERT_TRUE(Button(BoSpheremap).Down);
  // The arrow is at the button's right end, so the press lands 3 pixels inside that edge.
  const QPoint at(r.Right - 3, r.Top + 3);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(Panel->mapToGlobal(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Panel, &press);
  ASSERT_TRUE(WaitFor([&] { return Panel->EnvironmentMenu().isVisible(); }, 2000));
  QStringList checked;
  for (QAction* a : Panel->EnvironmentMenu().actions())
    if (a->isChecked()) checked << a->text();
  // Comparing the whole list also catches a second checked entry. The map "GOLD" matches the entry
  // labelled "Gold", so the difference in case does not matter.
  EXPECT_EQ(checked, QStringList{"Gold"});
  // Index 3 is the fourth action, counted from zero; reordering the menu would break the expected
  // "Silver".
  Panel->EnvironmentMenu().actions().at(3)->trigger();
  EXPECT_EQ(View.Map, "Silver");
  Panel->EnvironmentMenu().hide();
}
