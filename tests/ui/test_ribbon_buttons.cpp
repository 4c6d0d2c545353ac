// Ribbon buttons: the press/release state machine, toggles in radio groups,
// drop-down parts, measuring worked by hand, the caption break, spacers, and
// the binding to a command's QAction.
#include <cstdlib>

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include "platform/TextMeasurer.h"
#include "ui/ColorTools.h"
#include "ui/RibbonButtons.h"
#include "ui/RibbonImageList.h"
#include "ui/RibbonPane.h"

namespace {
struct TButtonsDispatch final : TRibbonBaseToolbarDispatch {
  explicit TButtonsDispatch(std::int32_t Ppi = 96) : Ppi(Ppi) {}
  std::int32_t Ppi;
  TFixedTextMeasurer Measurer{50};
  void NotifyAppearanceChanged() override {}
  void NotifyItemsChanged() override {}
  void NotifyMetricsChanged() override { ++MetricsNotices; }
  void NotifyVisualsChanged() override { ++VisualsNotices; }
  int MetricsNotices = 0, VisualsNotices = 0;
  const ITextMeasurer* GetTextMeasurer() override { return &Measurer; }
  std::int32_t GetPixelsPerInch() override { return Ppi; }
  T2DIntCoord ClientToScreen(const T2DIntCoord& P) override { return {P.X + 1000, P.Y + 2000}; }
};

struct TProbeMenu final : IRibbonDropdownMenu {
  std::int32_t Entries = 1;
  std::vector<T2DIntCoord> Shown;
  std::int32_t ItemCount() const override { return Entries; }
  void Popup(const T2DIntCoord& P) override { Shown.push_back(P); }
};

struct TButtonsFixture {
  explicit TButtonsFixture(std::int32_t Ppi = 96) : Dispatch(Ppi) {
    Look.Element.SetHorizontalMargin(2);
    Look.Element.CaptionFont.Size = 9;  // 12 px high, 6 px per character at 96
    Pane.SetAppearance(&Look);
    Pane.SetDispatch(&Dispatch);
    Pane.SetImages(&Images);
    Images.Add(QImage(16, 16, QImage::Format_ARGB32));
  }
  template <typename T>
  T* Add(const QString& Caption) {
    auto* b = new T(&Window);
    b->SetParentComponent(&Pane);
    b->SetCaption(Caption);
    Pane.Items().AddItem(b);
    return b;
  }
  void Place() { Pane.SetRect({0, 0, std::max(Pane.GetWidth(), 10) - 1, 92}); }
  // Press and release with the left button at a point.
  static void Click(TRibbonBaseItem* B, std::int32_t X, std::int32_t Y) {
    B->MouseMove(0, X, Y);
    B->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, X, Y);
    B->MouseUp(TRibbonMouseButton::mbLeft, 0, X, Y);
  }
  QObject Window;
  TButtonsDispatch Dispatch;
  TRibbonAppearance Look;
  TRibbonImageList Images{16, 16};
  TRibbonPane Pane{&Window};
};

// QAction needs a GUI application.
void EnsureButtonsGuiApp() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

T2DIntCoord Inside(const T2DIntRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
}  // namespace

TEST(ribbon_Buttons, SmallButtonWidthsWorkedByHand) {
  // Image and caption "Open": 2 + 21, + 2 + 4 x 6, + 2 = 51, frames 2 + 2.
  TButtonsFixture f;
  auto* b = f.Add<TRibbonSmallButton>("Open");
  b->SetImageIndex(0);
  EXPECT_EQ(b->GetWidth(), 55);
  b->SetButtonKind(TRibbonButtonKind::BkButtonDropdown);  // 51 + 2 + 1, arrow 11 + 1 + 2
  EXPECT_EQ(b->GetWidth(), 54 + 14);
  b->SetButtonKind(TRibbonButtonKind::BkDropdown);  // 51 + 2 + 2 + 2 + 11
  EXPECT_EQ(b->GetWidth(), 68);
  // Collapsed with an image: the image alone, 2 + 21 + 2, frames 2 + 2.
  b->SetButtonKind(TRibbonButtonKind::BkButton);
  b->SetState(TRibbonItemState::isCollapsed);
  EXPECT_EQ(b->GetWidth(), 29);
  // At 192 dpi: gaps 4, image 42, 12 px per character, frames 4.
  TButtonsFixture g(192);
  auto* c = g.Add<TRibbonSmallButton>("Open");
  c->SetImageIndex(0);
  EXPECT_EQ(c->GetWidth(), 4 + 42 + 4 + 48 + 4 + 8);
}

TEST(ribbon_Buttons, EqualSmallButtonsFillThreeRowsThenANewColumn) {
  TButtonsFixture f;
  std::vector<TRibbonSmallButton*> b;
  for (const char* c : {"Cut", "Map", "Zap", "Rot"}) b.push_back(f.Add<TRibbonSmallButton>(c));
  // No image: 2 + 18 + 2 = 22, at least 25; frames: 29 wide.
  f.Place();
  EXPECT_EQ(b[0]->ItemRect(), T2DIntRect(5, 2, 33, 23));
  EXPECT_EQ(b[2]->ItemRect(), T2DIntRect(5, 46, 33, 67));
  EXPECT_EQ(b[3]->ItemRect(), T2DIntRect(5 + 31, 2 + 22, 5 + 59, 2 + 43));
  EXPECT_EQ(b[3]->ButtonRect(), b[3]->ItemRect());
}

TEST(ribbon_Buttons, ToggleGroupsWithAndWithoutAllowAllUp) {
  for (const bool allUp : {false, true}) {
    SCOPED_TRACE(allUp);
    TButtonsFixture f;
    std::vector<TRibbonSmallButton*> t;
    for (const char* c : {"A", "B", "C"}) {
      auto* b = f.Add<TRibbonSmallButton>(c);
      b->SetButtonKind(TRibbonButtonKind::BkToggle);
      b->SetGroupIndex(1);
      b->SetAllowAllUp(allUp);
      t.push_back(b);
    }
    f.Place();
    TButtonsFixture::Click(t[0], Inside(t[0]->ItemRect()).X, Inside(t[0]->ItemRect()).Y);
    TButtonsFixture::Click(t[1], Inside(t[1]->ItemRect()).X, Inside(t[1]->ItemRect()).Y);
    EXPECT_FALSE(t[0]->Checked());
    EXPECT_TRUE(t[1]->Checked());
    EXPECT_FALSE(t[2]->Checked());
    TButtonsFixture::Click(t[1], Inside(t[1]->ItemRect()).X, Inside(t[1]->ItemRect()).Y);
    EXPECT_EQ(t[1]->Checked(), !allUp);  // the last one down stays down unless all may be up
  }
}

TEST(ribbon_Buttons, ClickOnlyOnReleaseOverThePressedPart) {
  TButtonsFixture f;
  auto* b = f.Add<TRibbonSmallButton>("Go");
  b->SetButtonKind(TRibbonButtonKind::BkToggle);
  int clicks = 0;
  b->OnClick = [&] { ++clicks; };
  f.Place();
  const T2DIntCoord in = Inside(b->ItemRect());
  b->MouseMove(0, in.X, in.Y);
  EXPECT_EQ(b->ButtonState(), TRibbonButtonState::ButtonHot);
  b->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, in.X, in.Y);
  EXPECT_TRUE(b->Checked());  // a toggle changes on the press
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b->ButtonState(), TRibbonButtonState::ButtonPressed);
  b->MouseMove(ssRibbonLeft, 500, 500);  // dragged off: idle, still pressed
  EXPECT_EQ(b->ButtonState(), TRibbonButtonState::Idle);
  b->MouseUp(TRibbonMouseButton::mbLeft, 0, 500, 500);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b->ButtonState(), TRibbonButtonState::Idle);
  TButtonsFixture::Click(b, in.X, in.Y);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->ButtonState(), TRibbonButtonState::ButtonHot);
  // The right button clicks nothing; a disabled button neither.
  b->MouseDown(TRibbonMouseButton::mbRight, 0, in.X, in.Y);
  b->MouseUp(TRibbonMouseButton::mbRight, 0, in.X, in.Y);
  b->SetEnabled(false);
  TButtonsFixture::Click(b, in.X, in.Y);
  EXPECT_EQ(clicks, 1);
}

TEST(ribbon_Buttons, DropdownPartWithAndWithoutMenu) {
  TButtonsFixture f;
  auto* b = f.Add<TRibbonSmallButton>("Export");
  b->SetButtonKind(TRibbonButtonKind::BkButtonDropdown);
  int clicks = 0;
  b->OnClick = [&] { ++clicks; };
  f.Place();
  const T2DIntCoord arrow = Inside(b->DropdownRect());
  EXPECT_FALSE(b->HasDropdownEntries());
  TButtonsFixture::Click(b, arrow.X, arrow.Y);  // no menu: nothing happens
  EXPECT_EQ(clicks, 0);
  TProbeMenu menu;
  menu.Entries = 0;
  b->SetDropdownMenu(&menu);
  EXPECT_FALSE(b->HasDropdownEntries());  // an empty menu draws no arrow
  menu.Entries = 2;
  TButtonsFixture::Click(b, arrow.X, arrow.Y);
  ASSERT_EQ(menu.Shown.size(), 1u);
  // Below the button part's left, in screen coordinates.
  EXPECT_EQ(menu.Shown[0], T2DIntCoord(b->ButtonRect().Left + 1000, b->ButtonRect().Bottom + 1 + 2000));
  EXPECT_EQ(clicks, 0);
  const T2DIntCoord face = Inside(b->ButtonRect());
  TButtonsFixture::Click(b, face.X, face.Y);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(menu.Shown.size(), 1u);
}

TEST(ribbon_Buttons, CollapsedCaptionWithAndWithoutImage) {
  TButtonsFixture f;
  auto* a = f.Add<TRibbonSmallButton>("Properties");
  a->SetImageIndex(0);
  auto* b = f.Add<TRibbonSmallButton>("Properties");
  for (auto* x : {a, b}) x->SetState(TRibbonItemState::isCollapsed);
  f.Place();
  EXPECT_EQ(a->DrawnCaption(), u"");
  // 25 + 4 wide; text from 2 + 2 to the right edge, 25 px: "P..." is 24.
  EXPECT_EQ(b->DrawnCaption(), u"P...");
}

TEST(ribbon_Buttons, LargeCaptionBreaksAtTheNarrowestSplit) {
  TFixedTextMeasurer m{50};
  const TTextFont font{"default", 10, false};  // 5 px per character
  struct TCase {
    const char16_t* Caption;
    const char16_t *Line1, *Line2;
  };
  const TCase cases[] = {
      {u"Save model as", u"Save", u"model as"},      // 8 characters against 10
      {u"Open recent file", u"Open", u"recent file"},  // 11 against 11: the first space
      {u"A very long name", u"A very", u"long name"},  // 14, 9, 11: a later space when narrower
      {u"Design", u"Design", u""},
      {u"a b", u"a", u"b"},
  };
  for (const TCase& c : cases) {
    std::u16string l1, l2;
    TRibbonLargeButton::BreakCaption(c.Caption, font, m, l1, l2);
    EXPECT_EQ(l1, c.Line1);
    EXPECT_EQ(l2, c.Line2);
  }
  // The wider line decides the width: "model as" 8 x 6, + 2 x 3, + 1.
  TButtonsFixture f;
  auto* b = f.Add<TRibbonLargeButton>("Save model as");
  EXPECT_EQ(b->GetWidth(), 48 + 6 + 1);
}

TEST(ribbon_Buttons, SpacerIsFourPixelsWhenShrunkAndDrawsNoLine) {
  TButtonsFixture f;
  f.Add<TRibbonSmallButton>("A");
  auto* s = f.Add<TRibbonSpacer>("");
  EXPECT_EQ(s->GetWidth(), 3 + 2 * 2);
  s->SetState(TRibbonItemState::isNormal);
  EXPECT_EQ(s->GetWidth(), 4);
  f.Place();
  QImage pic(200, 100, QImage::Format_BGR888);
  pic.fill(Qt::white);
  const QImage before = pic;
  s->Draw(pic, {0, 0, 199, 99});
  EXPECT_EQ(pic, before);
}

TEST(ribbon_Buttons, ActionGivesCaptionImageAndHandlerAndItsStateFollows) {
  EnsureButtonsGuiApp();
  TButtonsFixture f;
  auto* b = f.Add<TRibbonLargeButton>("Own caption");
  b->SetImageIndex(5);
  b->ImageIndexOf = [](const QString& Name) { return Name == "save" ? 0 : -1; };
  int runs = 0;
  QAction action("&Save model");
  action.setStatusTip("Saves the model; then closes nothing");
  action.setProperty("ImageName", "save");
  QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
  b->SetAction(&action);
  EXPECT_EQ(b->Caption(), "Save model");
  EXPECT_EQ(b->ImageIndex(), 0);
  EXPECT_EQ(b->Hint(), "Saves the model; then closes nothing");
  f.Place();
  const T2DIntCoord in = Inside(b->ButtonRect());
  TButtonsFixture::Click(b, in.X, in.Y);
  EXPECT_EQ(runs, 1);

  // The window's state pass disables the command: the button follows and
  // paints its caption grey.
  TRibbonElementColors enabled, disabled;
  b->MouseLeave();
  b->GetColors(enabled, false);
  action.setEnabled(false);
  EXPECT_FALSE(b->Enabled());
  b->GetColors(disabled, false);
  EXPECT_EQ(disabled.CaptionColor, TColorTools::ColorToGrayscale(enabled.CaptionColor));
  TButtonsFixture::Click(b, in.X, in.Y);
  EXPECT_EQ(runs, 1);
  action.setVisible(false);
  EXPECT_FALSE(b->Visible());
  // Unbound: later changes of the action no longer reach the button.
  b->SetAction(nullptr);
  action.setEnabled(true);
  EXPECT_FALSE(b->Enabled());
}

TEST(ribbon_Buttons, PaneRoutesTheMouseToTheItemUnderItAndKeepsTheCapture) {
  TButtonsFixture f;
  auto* a = f.Add<TRibbonSmallButton>("A");
  auto* b = f.Add<TRibbonSmallButton>("B");
  int clicksA = 0, clicksB = 0;
  a->OnClick = [&] { ++clicksA; };
  b->OnClick = [&] { ++clicksB; };
  f.Place();
  const T2DIntCoord pa = Inside(a->ItemRect()), pb = Inside(b->ItemRect());
  f.Pane.MouseMove(0, pa.X, pa.Y);
  EXPECT_TRUE(f.Pane.Hot());
  EXPECT_EQ(a->ButtonState(), TRibbonButtonState::ButtonHot);
  f.Pane.MouseMove(0, pb.X, pb.Y);  // a is left, b is hot
  EXPECT_EQ(a->ButtonState(), TRibbonButtonState::Idle);
  EXPECT_EQ(b->ButtonState(), TRibbonButtonState::ButtonHot);
  // Pressed on b, dragged onto a and released: b keeps the capture, no click.
  f.Pane.MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, pb.X, pb.Y);
  f.Pane.MouseMove(ssRibbonLeft, pa.X, pa.Y);
  EXPECT_EQ(a->ButtonState(), TRibbonButtonState::Idle);
  f.Pane.MouseUp(TRibbonMouseButton::mbLeft, 0, pa.X, pa.Y);
  EXPECT_EQ(clicksA + clicksB, 0);
  EXPECT_EQ(f.Pane.ActiveElement().Kind, TRibbonPane::TElementKind::None);
  f.Pane.MouseMove(0, pa.X, pa.Y);
  f.Pane.MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, pa.X, pa.Y);
  f.Pane.MouseUp(TRibbonMouseButton::mbLeft, 0, pa.X, pa.Y);
  EXPECT_EQ(clicksA, 1);
  f.Pane.MouseLeave();
  EXPECT_FALSE(f.Pane.Hot());
  EXPECT_EQ(a->ButtonState(), TRibbonButtonState::Idle);
}

// A toggle bound to a checkable command: one click leaves the command
// checked and its handler sees the new state; a second unchecks it; a press
// released off the button leaves the command as it was and the button shows
// the command's state again.
TEST(ribbon_Buttons, ToggleBoundToACheckableCommandTakesTheClickedState) {
  EnsureButtonsGuiApp();
  TButtonsFixture f;
  auto* b = f.Add<TRibbonSmallButton>("Grid");
  b->SetButtonKind(TRibbonButtonKind::BkToggle);
  QAction action("Grid");
  action.setCheckable(true);
  std::vector<bool> seen;
  QObject::connect(&action, &QAction::triggered, [&](bool Checked) { seen.push_back(Checked); });
  b->SetAction(&action);
  f.Place();
  const T2DIntCoord in = Inside(b->ButtonRect());
  TButtonsFixture::Click(b, in.X, in.Y);
  EXPECT_TRUE(action.isChecked());
  EXPECT_TRUE(b->Checked());
  EXPECT_EQ(seen, std::vector<bool>{true});
  TButtonsFixture::Click(b, in.X, in.Y);
  EXPECT_FALSE(action.isChecked());
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  b->MouseMove(0, in.X, in.Y);
  b->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, in.X, in.Y);
  EXPECT_TRUE(b->Checked());  // the press shows the new state
  EXPECT_FALSE(action.isChecked());
  b->MouseMove(ssRibbonLeft, 500, 500);
  b->MouseUp(TRibbonMouseButton::mbLeft, 0, 500, 500);
  EXPECT_FALSE(action.isChecked());
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(seen.size(), 2u);

  // The command's state set elsewhere (the window's state pass) shows.
  action.setChecked(true);
  EXPECT_TRUE(b->Checked());
  TButtonsFixture::Click(b, in.X, in.Y);
  EXPECT_FALSE(action.isChecked());
  EXPECT_EQ(seen.back(), false);

  // A plain button on a checkable command: each click toggles the command.
  auto* plain = f.Add<TRibbonSmallButton>("Grid too");
  plain->SetAction(&action);
  f.Place();
  const T2DIntCoord at = Inside(plain->ButtonRect());
  TButtonsFixture::Click(plain, at.X, at.Y);
  EXPECT_TRUE(action.isChecked());
  TButtonsFixture::Click(plain, at.X, at.Y);
  EXPECT_FALSE(action.isChecked());
}

// A command run from a click or from a drop-down entry can rebuild the
// ribbon: the button or the pane that was clicked is deleted while its
// release is still running, and nothing of it is touched afterwards (the
// sanitiser catches any use after the deletion).
TEST(ribbon_Buttons, AClickWhoseCommandDeletesTheButtonOrThePaneTouchesNothingAfter) {
  struct TDeletingMenu final : IRibbonDropdownMenu {
    QObject* Victim = nullptr;
    std::int32_t ItemCount() const override { return 1; }
    void Popup(const T2DIntCoord&) override { delete Victim; }
  };
  for (const bool deletePane : {false, true}) {
    for (const auto kind : {TRibbonButtonKind::BkButton, TRibbonButtonKind::BkDropdown}) {
      SCOPED_TRACE(testing::Message() << "pane " << deletePane << " kind " << (int)kind);
      QObject window;
      TButtonsDispatch dispatch;
      TRibbonAppearance look;
      auto* pane = new TRibbonPane(&window);
      pane->SetAppearance(&look);
      pane->SetDispatch(&dispatch);
      auto* b = new TRibbonSmallButton(&window);
      b->SetParentComponent(pane);
      b->SetCaption("Rebuild");
      b->SetButtonKind(kind);
      pane->Items().AddItem(b);
      pane->SetRect({0, 0, std::max(pane->GetWidth(), 10) - 1, 92});
      QObject* victim = deletePane ? static_cast<QObject*>(pane) : b;
      QPointer<QObject> gone = victim;
      TDeletingMenu menu;
      menu.Victim = victim;
      if (kind == TRibbonButtonKind::BkDropdown)
        b->SetDropdownMenu(&menu);
      else
        b->OnClick = [victim] { delete victim; };
      const T2DIntCoord in = Inside(b->ButtonRect());
      QPointer<TRibbonPane> panePtr = pane;
      pane->MouseMove(0, in.X, in.Y);
      pane->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, in.X, in.Y);
      pane->MouseUp(TRibbonMouseButton::mbLeft, 0, in.X, in.Y);
      EXPECT_TRUE(gone.isNull());
      if (panePtr) EXPECT_EQ(panePtr->Items().Count(), 0);  // the deleted button left its pane
    }
  }
}

// The hint over a bound button: the caption as title with the command's
// shortcut in parentheses, the status tip as body, the image and the help
// topic; a later shortcut change reaches the title, and no hint text means
// no hint.
TEST(ribbon_Buttons, BoundButtonsHintCarriesTheCommandsShortcut) {
  EnsureButtonsGuiApp();
  TButtonsFixture f;
  auto* b = f.Add<TRibbonSmallButton>("Own");
  b->ImageIndexOf = [](const QString&) { return 0; };
  QAction action("&Save model");
  action.setStatusTip("Saves the model; keeps <b>names</b> as written");
  action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  action.setProperty("ImageName", "save");
  action.setProperty("HelpContext", 245);
  b->SetAction(&action);
  THintRectData d;
  ASSERT_TRUE(b->GetHintData(d));
  EXPECT_EQ(d.Title, u"Save model (Ctrl+S)");
  EXPECT_EQ(d.Body, u"Saves the model; keeps <b>names</b> as written");
  EXPECT_EQ(d.ImageIndex, 0);
  EXPECT_EQ(d.HelpContext, 245);

  action.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2));
  ASSERT_TRUE(b->GetHintData(d));
  EXPECT_EQ(d.Title, u"Save model (Ctrl+Shift+F2)");
  action.setShortcut(QKeySequence());
  ASSERT_TRUE(b->GetHintData(d));
  EXPECT_EQ(d.Title, u"Save model");
  // Without a topic of its own the button answers its pane's.
  action.setProperty("HelpContext", 0);
  f.Pane.SetHelpContext(17);
  emit action.changed();
  ASSERT_TRUE(b->GetHintData(d));
  EXPECT_EQ(d.HelpContext, 17);

  action.setStatusTip("");
  EXPECT_FALSE(b->GetHintData(d));
  // Unbound, the shortcut no longer shows.
  action.setStatusTip("Saves");
  action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  b->SetAction(nullptr);
  b->SetHint("Own hint");
  ASSERT_TRUE(b->GetHintData(d));
  EXPECT_EQ(d.Title, u"Save model");
}

namespace {
QImage ButtonsFilledGlyph(QColor Colour) {
  QImage g(16, 16, QImage::Format_ARGB32);
  g.fill(Colour);
  return g;
}
// Whether the pixel is near the colour (resampling may blur by a step).
bool ButtonsNear(const QImage& Pic, T2DIntCoord P, QColor Colour) {
  const QColor c = Pic.pixelColor(P.X, P.Y);
  return std::abs(c.red() - Colour.red()) < 8 && std::abs(c.green() - Colour.green()) < 8 &&
         std::abs(c.blue() - Colour.blue()) < 8;
}
}  // namespace

// The button's own glyph is drawn where the list's image would be, at the
// image size, from a copy taken when set; dropping it brings the list's
// image back. A large button draws it too.
TEST(ribbon_Buttons, CustomGlyphIsDrawnInsteadOfTheListImage) {
  TButtonsFixture f;
  f.Images.Add(ButtonsFilledGlyph(Qt::red));
  auto* b = f.Add<TRibbonSmallButton>("Open");
  b->SetImageIndex(1);
  auto* large = f.Add<TRibbonLargeButton>("Go");
  large->SetImageIndex(1);
  f.Place();
  QImage glyph = ButtonsFilledGlyph(Qt::green);
  const int before = f.Dispatch.MetricsNotices;
  b->SetCustomGlyph(&glyph);
  large->SetCustomGlyph(&glyph);
  EXPECT_EQ(f.Dispatch.MetricsNotices, before + 2);
  glyph.fill(Qt::blue);  // the buttons keep their own copies
  ASSERT_NE(b->CustomGlyph(), nullptr);
  // Small: image at left + 2 + 2, (22 - 21) / 2 down, 21 px; large: centred,
  // 2 + 1 down, 32 px.
  const T2DIntRect& r = b->ButtonRect();
  const T2DIntCoord small{r.Left + 4 + 10, r.Top + 10}, smallEdge{r.Left + 4 + 20, r.Top + 20};
  const T2DIntRect& q = large->ButtonRect();
  const T2DIntCoord big{q.Left + (q.Width() - 32) / 2 + 16, q.Top + 3 + 16};
  auto draw = [&] {
    QImage pic(200, 100, QImage::Format_BGR888);
    pic.fill(Qt::white);
    b->Draw(pic, {0, 0, 199, 99});
    large->Draw(pic, {0, 0, 199, 99});
    return pic;
  };
  QImage pic = draw();
  EXPECT_TRUE(ButtonsNear(pic, small, Qt::green));
  EXPECT_TRUE(ButtonsNear(pic, smallEdge, Qt::green));  // scaled up to 21
  EXPECT_TRUE(ButtonsNear(pic, big, Qt::green));
  // Without an image index the glyph is drawn all the same (the caption,
  // which would then start at the image's place, hidden).
  b->SetImageIndex(-1);
  b->SetShowCaption(false);
  b->SetItemRect(b->ItemRect());
  EXPECT_TRUE(ButtonsNear(draw(), small, Qt::green));
  b->SetShowCaption(true);
  b->SetImageIndex(1);
  b->SetItemRect(b->ItemRect());
  b->SetCustomGlyph(nullptr);
  large->SetCustomGlyph(nullptr);
  EXPECT_EQ(b->CustomGlyph(), nullptr);
  pic = draw();
  EXPECT_TRUE(ButtonsNear(pic, small, Qt::red));
  EXPECT_TRUE(ButtonsNear(pic, big, Qt::red));
}

// HideFrameWhenIdle is kept and repaints, and changes nothing of the
// button's size or its idle face.
TEST(ribbon_Buttons, HideFrameWhenIdleRepaintsAndKeepsTheFace) {
  TButtonsFixture f;
  auto* b = f.Add<TRibbonSmallButton>("Open");
  f.Place();
  EXPECT_FALSE(b->HideFrameWhenIdle());
  const std::int32_t width = b->GetWidth();
  auto draw = [&] {
    QImage pic(100, 40, QImage::Format_BGR888);
    pic.fill(Qt::white);
    b->Draw(pic, {0, 0, 99, 39});
    return pic;
  };
  const QImage shown = draw();
  const int visuals = f.Dispatch.VisualsNotices, metrics = f.Dispatch.MetricsNotices;
  b->SetHideFrameWhenIdle(true);
  EXPECT_TRUE(b->HideFrameWhenIdle());
  EXPECT_EQ(f.Dispatch.VisualsNotices, visuals + 1);
  EXPECT_EQ(f.Dispatch.MetricsNotices, metrics);
  EXPECT_EQ(b->GetWidth(), width);
  EXPECT_EQ(draw(), shown);
}
