// Ribbon edits, check boxes and the colour item on a real X server, driven
// by key and mouse events through the window system: typed numbers clamp
// or are refused, both decimal separators under an English and a German
// locale, Enter and Escape keep the typed text, Tab and Shift+Tab walk to
// the next edit or combo box, a password edit shows dots (the eye reveals
// the text only while pressed) and gives nothing to the clipboard; the
// widths painted in the collapsed and caption-less states; a check box
// clicked and toggled from the keyboard; the picker's cells, inputs and
// buttons; what screen readers read back.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <QtMath>

#include "foundation/MavaBaseUnitText.h"
#include "support/OpenGLTestApplication.h"
#include "support/WidgetTestApplication.h"
#include "ui/RibbonCheckbox.h"
#include "ui/RibbonColorEdit.h"
#include "ui/RibbonComboBox.h"
#include "ui/RibbonEdit.h"
#include "ui/gui/Ribbon.h"
#include "ui/gui/RibbonPopups.h"

namespace {

const testing::Environment* const EditsGlApp =
    testing::AddGlobalTestEnvironment(new TWidgetTestApplication("test_ui_gl"));

// One tab: the values pane (count 0..10, draft, key, copies), the options
// pane (layer box, two check boxes) and the colours pane (line colour, a
// wide edit under it, a collapsed edit, an edit without caption).
struct TEditsRibbon {
  QWidget Window;
  TRibbon* R;
  TRibbonTab* Tab;
  TRibbonPane *Values, *Options, *Colours;
  TRibbonIntegerEdit* Count;
  TRibbonFloatEdit* Draft;
  TRibbonEdit* Key;
  TRibbonSpinEdit* Copies;
  TRibbonComboBox* Layer;
  TRibbonCheckbox *Stations, *Waterlines;
  TRibbonColorEdit* Line;
  TRibbonEdit *Wide, *Short, *Bare;
  int Changes = 0;

  TEditsRibbon() {
    R = new TRibbon(&Window);
    Tab = new TRibbonTab(&Window);
    Tab->SetCaption("Home");
    auto pane = [&](const char* Caption) {
      auto* p = new TRibbonPane(&Window);
      p->SetCaption(Caption);
      p->SetParentComponent(Tab);
      Tab->Panes().AddItem(p);
      return p;
    };
    Values = pane("Values");
    Options = pane("Options");
    Colours = pane("Colours");
    Count = Add<TRibbonIntegerEdit>(Values, "Count");
    Count->SetMaxValue(10);
    Draft = Add<TRibbonFloatEdit>(Values, "Draft");
    Key = Add<TRibbonEdit>(Values, "Key");
    Key->SetPasswordChar(true);
    Key->SetWidth(90);
    Copies = Add<TRibbonSpinEdit>(Options, "Copies");
    Copies->SetIncrement(0.5);
    Layer = Add<TRibbonComboBox>(Options, "Layer");
    Layer->Items().AddItem("Hull");
    Layer->SetItemIndex(0);
    Layer->SetEditable(true);
    Stations = Add<TRibbonCheckbox>(Options, "Stations");
    Waterlines = Add<TRibbonCheckbox>(Options, "Waterlines");
    Line = Add<TRibbonColorEdit>(Colours, "Line");
    Line->SetAlign(TRibbonAlignment::riClient);
    Wide = Add<TRibbonEdit>(Colours, "Background picture");
    Wide->SetWidth(120);
    Short = Add<TRibbonEdit>(Colours, "Tolerances");
    Short->SetTableBehaviour(TRibbonItemTableBehaviour::TbBeginsColumn);
    Short->SetAllowedStates(StateBit(TRibbonItemState::isCollapsed));
    Short->SetState(TRibbonItemState::isCollapsed);
    Bare = Add<TRibbonEdit>(Colours, "");
    for (TRibbonCustomEdit* e : {static_cast<TRibbonCustomEdit*>(Count), static_cast<TRibbonCustomEdit*>(Draft),
                                 static_cast<TRibbonCustomEdit*>(Key), static_cast<TRibbonCustomEdit*>(Copies)})
      e->OnChange = [this](TRibbonCustomEdit*) { ++Changes; };
    R->Tabs().AddItem(Tab);
    R->Control().SetTabIndex(0);
    R->setGeometry(0, 0, 1000, R->height());
    Window.resize(1000, R->height() + 40);
    Window.show();
    Window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
    R->Control().ValidateMetrics();
  }
  template <class T>
  T* Add(TRibbonPane* P, const char* Caption) {
    auto* i = new T(&Window);
    i->SetCaption(Caption);
    i->SetParentComponent(P);
    P->Items().AddItem(i);
    return i;
  }
  QPoint Logical(T2DIntCoord P) const {
    const qreal r = R->devicePixelRatioF();
    return {qFloor(P.X / r), qFloor(P.Y / r)};
  }
  // A click as the window system delivers it.
  void Click(T2DIntCoord P) {
    R->Control().ValidateMetrics();
    const QPoint at = R->mapTo(&Window, Logical(P));
    QTest::mouseMove(Window.windowHandle(), at);
    QTest::mouseClick(Window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
  }
  void ClickEdit(TRibbonCustomEdit* E) { Click(E->PressPoint(false)); }
  static QLineEdit* Focused() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
  // Types into the focused editor, replacing its text.
  static void TypeOver(const QString& Text) {
    QLineEdit* e = Focused();
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, Text);
  }
  static void Press(int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, static_cast<Qt::Key>(K), M);
    QCoreApplication::processEvents();
  }
  QImage Shot() {
    R->repaint();
    return R->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
};

QRgb RgbOf(TGraphicsColor C) { return ToQColor(C).rgb() | 0xFF000000u; }

}  // namespace

TEST(RibbonEditsGL, TypedNumbersClampAreRefusedAndKeepTheTextOnEnterAndEscape) {
  TEditsRibbon S;
  S.ClickEdit(S.Count);
  ASSERT_TRUE(S.Count->IsEditing());
  ASSERT_NE(TEditsRibbon::Focused(), nullptr);
  EXPECT_EQ(TEditsRibbon::Focused()->text(), "0");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(TEditsRibbon::Focused())->text(QAccessible::Name), "Count");
  TEditsRibbon::TypeOver("25");
  TEditsRibbon::Press(Qt::Key_Return);
  EXPECT_FALSE(S.Count->IsEditing());
  EXPECT_EQ(S.Count->Value(), 10) << "limits 0 and 10 clamp";
  EXPECT_EQ(S.Changes, 1);
  // Both limits 0: no limit. Escape keeps what was typed.
  S.Count->SetMaxValue(0);
  S.ClickEdit(S.Count);
  TEditsRibbon::TypeOver("25");
  TEditsRibbon::Press(Qt::Key_Escape);
  EXPECT_EQ(S.Count->Value(), 25);
  // Beyond 32 bits, "nan": refused, the old value stays, nothing fired.
  S.Changes = 0;
  for (const char* typed : {"4294967296", "nan", "12x"}) {
    S.ClickEdit(S.Count);
    TEditsRibbon::TypeOver(typed);
    TEditsRibbon::Press(Qt::Key_Return);
    EXPECT_EQ(S.Count->Value(), 25) << typed;
  }
  // The shown text committed again fires nothing.
  S.ClickEdit(S.Count);
  TEditsRibbon::Press(Qt::Key_Return);
  EXPECT_EQ(S.Changes, 0);
  // The spin's increment of 0.5 was ignored: the arrow adds 1.
  const T2DIntRect up = S.Copies->UpRect();
  S.Click({(up.Left + up.Right) / 2, (up.Top + up.Bottom) / 2});
  EXPECT_DOUBLE_EQ(S.Copies->Value(), 1);
  EXPECT_EQ(S.Changes, 1);
  EXPECT_EQ(S.Copies->GetValueAsInteger(), 1);
}

TEST(RibbonEditsGL, OneAndAHalfWithACommaOrAPointUnderAnEnglishAndAGermanLocale) {
  TEditsRibbon S;
  const char separator = GetDecimalSeparator();
  const QLocale locale;
  for (const QLocale& l : {QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::German, QLocale::Germany)}) {
    QLocale::setDefault(l);
    SetDecimalSeparator(l.decimalPoint().at(0).toLatin1());
    for (const char* typed : {"1,5", "1.5"}) {
      S.Draft->SetValue(0);
      S.ClickEdit(S.Draft);
      TEditsRibbon::TypeOver(typed);
      TEditsRibbon::Press(Qt::Key_Return);
      EXPECT_DOUBLE_EQ(S.Draft->Value(), 1.5) << typed << " in " << l.name().toStdString();
    }
    EXPECT_EQ(S.Draft->GetText(), QString("1") + l.decimalPoint() + QString("500"));
  }
  QLocale::setDefault(locale);
  SetDecimalSeparator(separator);
}

TEST(RibbonEditsGL, TabAndShiftTabWalkTheEditsAndTheEditableComboBox) {
  TEditsRibbon S;
  S.ClickEdit(S.Count);
  TEditsRibbon::TypeOver("4");
  TEditsRibbon::Press(Qt::Key_Tab);
  EXPECT_EQ(S.Count->Value(), 4) << "Tab commits";
  EXPECT_TRUE(S.Draft->IsEditing());
  EXPECT_EQ(TEditsRibbon::Focused()->text(), S.Draft->GetText());
  TEditsRibbon::Press(Qt::Key_Tab);
  EXPECT_TRUE(S.Key->IsEditing());
  TEditsRibbon::Press(Qt::Key_Tab);
  EXPECT_TRUE(S.Copies->IsEditing());
  TEditsRibbon::Press(Qt::Key_Tab);
  EXPECT_TRUE(S.Layer->IsEditing()) << "the editable combo box is next";
  TEditsRibbon::Press(Qt::Key_Backtab);
  EXPECT_TRUE(S.Copies->IsEditing());
  EXPECT_FALSE(S.Layer->IsEditing());
  TEditsRibbon::Press(Qt::Key_Escape);
  EXPECT_FALSE(S.Copies->IsEditing());

  // From the ribbon's keyboard walk: a typed character opens the edit with
  // it, Enter commits and gives the keyboard back to the ribbon.
  S.Count->SetMaxValue(100);
  S.R->EnterKeyboard();
  for (int i = 0; i < 12 && S.R->Control().FocusedItem() != S.Count; ++i) QTest::keyClick(S.R, Qt::Key_Tab);
  ASSERT_EQ(S.R->Control().FocusedItem(), S.Count);
  QTest::keyClicks(S.R, "7");
  ASSERT_TRUE(S.Count->IsEditing());
  QTest::keyClicks(TEditsRibbon::Focused(), "3");
  TEditsRibbon::Press(Qt::Key_Return);
  EXPECT_EQ(S.Count->Value(), 73);
  EXPECT_TRUE(S.R->hasFocus());
  EXPECT_TRUE(S.R->KeyboardActive());
  // Space toggles a check box.
  for (int i = 0; i < 12 && S.R->Control().FocusedItem() != S.Stations; ++i) QTest::keyClick(S.R, Qt::Key_Tab);
  ASSERT_EQ(S.R->Control().FocusedItem(), S.Stations);
  QTest::keyClick(S.R, Qt::Key_Space);
  EXPECT_TRUE(S.Stations->Checked());
  QTest::keyClick(S.R, Qt::Key_Escape);
}

TEST(RibbonEditsGL, APasswordShowsDotsTheEyeRevealsItWhilePressedAndNothingReachesTheClipboard) {
  TEditsRibbon S;
  QGuiApplication::clipboard()->setText("before");
  S.ClickEdit(S.Key);
  ASSERT_TRUE(S.Key->IsEditing());
  QLineEdit* editor = TEditsRibbon::Focused();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
  QTest::keyClicks(editor, "secret");
  editor->selectAll();
  for (const auto& [k, m] : {std::pair{Qt::Key_C, Qt::ControlModifier}, {Qt::Key_X, Qt::ControlModifier},
                             {Qt::Key_Insert, Qt::ControlModifier}}) {
    QTest::keyClick(editor, k, m);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << k;
  }
  EXPECT_EQ(editor->text(), "secret") << "cutting a secret removes nothing either";
  TEditsRibbon::Press(Qt::Key_Return);
  EXPECT_EQ(S.Key->GetText(), "secret");

  // Dots, the text while the eye is held, dots again after the release.
  const qreal r = S.R->devicePixelRatioF();
  const T2DIntRect box = S.Key->EditBoxRect(), eye = S.Key->EyeRect();
  const QRect area(qFloor((box.Left + 4) / r), qFloor(box.Top / r), qFloor((eye.Left - box.Left - 5) / r),
                   qFloor(box.Height() / r));
  const QImage hidden = S.Shot().copy(area);
  const QPoint at = S.R->mapTo(&S.Window, S.Logical({(eye.Left + eye.Right) / 2, (eye.Top + eye.Bottom) / 2}));
  QTest::mouseMove(S.Window.windowHandle(), at);
  QTest::mousePress(S.Window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::processEvents();
  EXPECT_TRUE(S.Key->Revealed());
  EXPECT_FALSE(S.Key->IsEditing());
  const QImage shown = S.Shot().copy(area);
  QTest::mouseRelease(S.Window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::processEvents();
  EXPECT_FALSE(S.Key->Revealed());
  EXPECT_NE(hidden, shown);
  EXPECT_EQ(S.Shot().copy(area), hidden);
  // The dots are round blobs of one text colour, six of them.
  const QRgb text = RgbOf(S.R->Control().Appearance().Element.EditItemTextColor);
  int runs = 0;
  const int mid = hidden.height() / 2;
  for (int x = 1; x < hidden.width(); ++x)
    if (hidden.pixel(x, mid) == text && hidden.pixel(x - 1, mid) != text) ++runs;
  EXPECT_EQ(runs, 6);
}

TEST(RibbonEditsGL, CollapsedAndCaptionlessEditsPaintTheirWidths) {
  TEditsRibbon S;
  const QImage shot = S.Shot();
  const qreal r = S.R->devicePixelRatioF();
  const QRgb frame = RgbOf(S.R->Control().Appearance().Element.EditItemFrameColor);
  // Collapsed: the box is 70 per cent of its 50 pixels.
  const T2DIntRect box = S.Short->EditBoxRect();
  EXPECT_EQ(box.Width(), ScaleX(35, 96, S.R->Control().Metrics().PixelsPerInch));
  if (r == 1.0) {
    const int y = (box.Top + box.Bottom) / 2;
    EXPECT_EQ(shot.pixel(box.Left, y), frame);
    EXPECT_EQ(shot.pixel(box.Right, y), frame);
    EXPECT_NE(shot.pixel(box.Right + 1, y), frame);
  }
  EXPECT_EQ(S.Short->DrawnCaption().substr(S.Short->DrawnCaption().size() - 3), u"...");
  // Without a caption: one pixel wide, no box.
  EXPECT_EQ(S.Bare->GetWidth(), 1);
  const QRect bare = S.R->ItemRect(S.Bare);
  int framePixels = 0;
  for (int y = bare.top(); y <= bare.bottom(); ++y)
    for (int x = bare.left(); x <= bare.right() + 40 && x < shot.width(); ++x)
      if (!S.Short->EditBoxRect().Contains(x, y) && shot.pixel(x, y) == frame) ++framePixels;
  EXPECT_EQ(framePixels, 0);
}

TEST(RibbonEditsGL, CheckBoxesTakeClicksAndTheirAction) {
  TEditsRibbon S;
  std::vector<bool> seen;
  S.Stations->OnClick = [&] { seen.push_back(S.Stations->Checked()); };
  S.Stations->SetState(TCheckBoxState::cbGrayed);
  const T2DIntRect b = S.Stations->ButtonRect();
  S.Click({b.Left + 4, (b.Top + b.Bottom) / 2});
  EXPECT_EQ(S.Stations->State(), TCheckBoxState::cbChecked) << "grayed becomes checked";
  S.Click({b.Left + 4, (b.Top + b.Bottom) / 2});
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  // The glyph is drawn: checked, its square takes the highlight colour.
  S.Stations->SetChecked(true);
  const T2DIntCoord g = S.Stations->GlyphPoint();
  const std::int32_t side = S.Stations->GlyphSize();
  const QImage shot = S.Shot();
  if (S.R->devicePixelRatioF() == 1.0)
    EXPECT_EQ(shot.pixel(g.X + 2, g.Y + side / 2), QApplication::palette().color(QPalette::Highlight).rgb());
  S.Stations->SetState(TCheckBoxState::cbGrayed);
  EXPECT_FALSE(S.Stations->Checked());

  QAction show("Waterlines");
  show.setCheckable(true);
  int runs = 0, clicks = 0;
  QObject::connect(&show, &QAction::triggered, [&] { ++runs; });
  S.Waterlines->SetAction(&show);
  S.Waterlines->OnClick = [&] { ++clicks; };
  const T2DIntRect w = S.Waterlines->ButtonRect();
  S.Click({w.Left + 4, (w.Top + w.Bottom) / 2});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(show.isChecked());
  EXPECT_TRUE(S.Waterlines->Checked());
  show.setChecked(false);
  EXPECT_EQ(S.Waterlines->State(), TCheckBoxState::cbUnchecked);
}

TEST(RibbonEditsGL, ThePickerTakesCellsInputsAndItsButtons) {
  TEditsRibbon S;
  int changes = 0;
  S.Line->OnChange = [&](TRibbonCustomColorEdit*) { ++changes; };
  // Aligned to the client: the box reaches the right edge of the wide edit below it.
  EXPECT_EQ(S.Line->BoxRect().Right, S.Wide->EditBoxRect().Right);
  EXPECT_EQ(S.Line->DropdownRect().Right, S.Line->BoxRect().Right);
  // No colour: the box shows the checkerboard's silver cells.
  {
    const QImage shot = S.Shot();
    const T2DIntRect box = S.Line->BoxRect();
    int silver = 0;
    for (int x = box.Left + 1; x < S.Line->DropdownRect().Left; ++x)
      for (int y = box.Top + 1; y < box.Bottom; ++y)
        if (shot.pixel(x, y) == qRgb(0xC0, 0xC0, 0xC0)) ++silver;
    EXPECT_GT(silver, 20);
  }
  int openings = 0;
  auto open = [&] {
    ++openings;
    SCOPED_TRACE(openings);
    // Two presses on "..." within the double-click time make a double
    // click, whose second press closes the picker again, as any pop-up.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    S.Click(S.Line->PressPoint(true));
    ASSERT_TRUE(WaitFor([&] { return S.Line->IsPopupActive(); }));
    auto* w = dynamic_cast<TRibbonCustomPopup*>(S.Line->Popup());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return w->isVisible(); }));
  };
  auto window = [&] { return dynamic_cast<TRibbonCustomPopup*>(S.Line->Popup()); };
  auto clickIn = [&](T2DIntCoord P) {
    QWidget* w = window();
    const qreal r = w->devicePixelRatioF();
    const QPoint at(qFloor(P.X / r), qFloor(P.Y / r));
    QTest::mouseMove(w->windowHandle(), at);
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
  };
  auto middle = [](const T2DIntRect& R) { return T2DIntCoord{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; };
  auto button = [&](const char* Name) { return window()->findChild<QPushButton*>(Name); };
  auto input = [&](const char* Name) { return window()->findChild<QLineEdit*>(Name); };
  auto press = [&](const char* Name) {
    QTest::mouseClick(button(Name), Qt::LeftButton);
    WaitFor([&] { return !window()->isVisible(); }, 2000);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };

  // A basic colour and OK: one change.
  open();
  TRibbonColorPicker* p = S.Line->Picker();
  clickIn(middle(p->BasicColors()[8].Rect));
  EXPECT_EQ(p->CurrentColor(), RGBHex(0xFF0000));
  press("OK");
  EXPECT_FALSE(S.Line->IsPopupActive());
  EXPECT_EQ(S.Line->Color(), RGBHex(0xFF0000));
  EXPECT_EQ(changes, 1);
  // A colour chosen, then a click outside, or Cancel: nothing.
  open();
  clickIn(middle(p->BasicColors()[0].Rect));
  S.Click({S.R->width() - 5, 5});
  EXPECT_TRUE(WaitFor([&] { return !S.Line->IsPopupActive(); }));
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  open();
  clickIn(middle(p->BasicColors()[1].Rect));
  press("Cancel");
  EXPECT_EQ(S.Line->Color(), RGBHex(0xFF0000));
  EXPECT_EQ(changes, 1);
  // White is a basic colour: nothing to add. (250, 10, 10) typed in: added once.
  open();
  clickIn(middle(p->BasicColors()[47].Rect));
  EXPECT_FALSE(button("Add")->isEnabled());
  for (const auto& [name, text] : {std::pair{"Red", "250"}, {"Green", "10"}, {"Blue", "10"}}) {
    QLineEdit* e = input(name);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
  }
  EXPECT_EQ(p->CurrentColor(), MakeColor(250, 10, 10));
  EXPECT_TRUE(button("Add")->isEnabled());
  QTest::mouseClick(button("Add"), Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return !button("Add")->isEnabled(); }));
  EXPECT_EQ(p->CustomColors()[0].Color, MakeColor(250, 10, 10));
  // Red typed as 300 shows and stores 255 at once.
  QLineEdit* red = input("Red");
  red->setFocus();
  red->selectAll();
  QTest::keyClicks(red, "300");
  EXPECT_EQ(red->text(), "255");
  EXPECT_EQ(GetRValue(p->CurrentColor()), 255);
  // The inputs take Tab in turn.
  QTest::keyClick(red, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), input("Green"));
  // A grey picked in the field, the luminance dragged along the bar: the hue stays.
  const T2DIntRect field = p->SpectrumRect(), bar = p->LumBarRect();
  clickIn({field.Left + 60, field.Bottom - 2});
  const double hue = p->GetHSL().H;
  EXPECT_NEAR(hue, 60.0 / field.Width(), 1e-9);
  {
    QWindow* w = window()->windowHandle();
    const qreal r = window()->devicePixelRatioF();
    auto at = [&](std::int32_t Y) { return QPoint(qFloor((bar.Left + 5) / r), qFloor(Y / r)); };
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at(bar.Top + 20));
    for (std::int32_t y = bar.Top + 20; y < bar.Bottom - 5; y += 15) QTest::mouseMove(w, at(y));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at(bar.Bottom - 5));
    QCoreApplication::processEvents();
  }
  EXPECT_NEAR(p->GetHSL().H, hue, 1e-12);
  EXPECT_LT(p->GetHSL().L, 0.2);
  // An empty custom slot and OK: no colour.
  clickIn(middle(p->CustomColors()[5].Rect));
  EXPECT_EQ(p->CurrentColor(), clNone);
  press("OK");
  EXPECT_EQ(S.Line->Color(), clNone);
  EXPECT_EQ(changes, 2);
  // From the keyboard: the arrows walk the cells, Enter takes the colour.
  open();
  clickIn(middle(p->BasicColors()[0].Rect));
  window()->setFocus();
  QTest::keyClick(window(), Qt::Key_Right);
  QTest::keyClick(window(), Qt::Key_Down);
  EXPECT_EQ(p->KeyCell(), 9);
  QTest::keyClick(window(), Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return !S.Line->IsPopupActive(); }));
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(S.Line->Color(), RGBHex(0xFFFF00));
  EXPECT_EQ(changes, 3);
  // From the ribbon's keyboard walk: Enter opens the picker, Escape closes
  // it taking nothing.
  S.R->EnterKeyboard();
  for (int i = 0; i < 12 && S.R->Control().FocusedItem() != S.Line; ++i) QTest::keyClick(S.R, Qt::Key_Tab);
  ASSERT_EQ(S.R->Control().FocusedItem(), S.Line);
  QTest::keyClick(S.R, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return S.Line->IsPopupActive() && window()->isVisible(); }));
  QTest::keyClick(window(), Qt::Key_Right);
  QTest::keyClick(window(), Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return !S.Line->IsPopupActive(); }));
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(S.Line->Color(), RGBHex(0xFFFF00));
  EXPECT_EQ(changes, 3);
}

TEST(RibbonEditsGL, ScreenReadersReadNamesRolesAndValues) {
  TEditsRibbon S;
  QAccessible::setActive(true);
  S.Count->SetValue(7);
  S.Key->AssignText("secret");
  S.Stations->SetChecked(true);
  S.Waterlines->SetState(TCheckBoxState::cbGrayed);
  S.Line->SetColor(RGBHex(0x1E90FF));
  QAccessibleInterface* count = QAccessible::queryAccessibleInterface(S.Count);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->role(), QAccessible::EditableText);
  EXPECT_EQ(count->text(QAccessible::Name), "Count");
  EXPECT_EQ(count->text(QAccessible::Value), "7");
  EXPECT_TRUE(count->state().editable);
  QAccessibleInterface* key = QAccessible::queryAccessibleInterface(S.Key);
  EXPECT_TRUE(key->state().passwordEdit);
  EXPECT_EQ(key->text(QAccessible::Value), "");
  QAccessibleInterface* st = QAccessible::queryAccessibleInterface(S.Stations);
  EXPECT_EQ(st->role(), QAccessible::CheckBox);
  EXPECT_TRUE(st->state().checked);
  QAccessibleInterface* wl = QAccessible::queryAccessibleInterface(S.Waterlines);
  EXPECT_TRUE(wl->state().checkStateMixed);
  EXPECT_FALSE(wl->state().checked);
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(S.Line);
  EXPECT_EQ(line->text(QAccessible::Value), "#1E90FF");
  EXPECT_EQ(line->text(QAccessible::Name), "Line");
  // The pane lists them as its children.
  QAccessibleInterface* values = QAccessible::queryAccessibleInterface(S.Values);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->childCount(), 3);
  EXPECT_EQ(values->child(0)->object(), S.Count);
  // The toggle action of a check box clicks it.
  QAccessibleActionInterface* act = st->actionInterface();
  ASSERT_NE(act, nullptr);
  act->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(S.Stations->Checked());
}
