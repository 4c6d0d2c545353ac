// Ribbon edits, check boxes and the colour item headless: typed text and
// its validation (limits, both decimal separators, what is no number),
// the value setters and their events, the collapsed and caption-less
// widths, the spin increment, the Tab walk between edits and combo boxes;
// check-box clicks with and without an action, widths and alignment; the
// picker's choices, its custom colours and its value inputs.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QObject>

#include "foundation/MavaBaseUnitText.h"
#include "platform/TextMeasurer.h"
#include "ui/RibbonCheckbox.h"
#include "ui/RibbonColorEdit.h"
#include "ui/RibbonComboBox.h"
#include "ui/RibbonEdit.h"
#include "ui/RibbonPane.h"
#include "ui/RibbonTab.h"

namespace {
struct TEditsProbePopup final : IRibbonPopup {
  bool Open = false;
  void PopupBelow(const T2DIntCoord&, std::int32_t, std::int32_t) override { Open = true; }
  bool IsOpen() const override { return Open; }
  void ClosePopup() override {
    if (!Open) return;
    Open = false;
    if (OnClosePopup) OnClosePopup();
  }
  void Invalidate() override {}
  void SetSizeable(bool) override {}
};

struct TEditsProbeEditor final : IRibbonInlineEdit {
  bool Shown = false, Password = false;
  QString Typed;
  void Start(const T2DIntRect&, const QString& T, const TTextFont&, TGraphicsColor, TGraphicsColor) override {
    Shown = true;
    Typed = T;
  }
  void Stop() override {
    Shown = false;
    if (OnExit) OnExit();
  }
  bool IsVisible() const override { return Shown; }
  QString Text() const override { return Typed; }
  void SetPasswordMode(bool V) override { Password = V; }
};

struct TEditsFactory final : IRibbonPopupFactory {
  std::vector<TEditsProbeEditor*> Editors;
  TEditsProbePopup* LastPopup = nullptr;
  std::unique_ptr<IRibbonPopup> CreatePopup(IRibbonPopupView&) override {
    auto p = std::make_unique<TEditsProbePopup>();
    LastPopup = p.get();
    return p;
  }
  std::unique_ptr<IRibbonInlineEdit> CreateInlineEdit() override {
    auto e = std::make_unique<TEditsProbeEditor>();
    Editors.push_back(e.get());
    return e;
  }
  std::int32_t FormClientHeight() override { return 600; }
  T2DIntRect ScreenRect(const T2DIntCoord&) override { return {0, 0, 1919, 1079}; }
  T2DIntRect AvailableRect(const T2DIntCoord&) override { return {0, 0, 1919, 1079}; }
  std::int32_t ScrollBarWidth() override { return 15; }
};

struct TEditsDispatch final : TRibbonBaseToolbarDispatch {
  TFixedTextMeasurer Measurer{50};
  TEditsFactory Factory;
  void NotifyAppearanceChanged() override {}
  void NotifyItemsChanged() override {}
  void NotifyMetricsChanged() override {}
  void NotifyVisualsChanged() override {}
  const ITextMeasurer* GetTextMeasurer() override { return &Measurer; }
  T2DIntCoord ClientToScreen(const T2DIntCoord& P) override { return P; }
  IRibbonPopupFactory* GetPopupFactory() override { return &Factory; }
};

// One tab, one pane: items added to the pane are measured with 6-pixel
// characters (font 9 points: 12 pixels high).
struct TEditsFixture {
  TEditsFixture() {
    Look.Reset(TRibbonStyle::rsMetroLight);
    Look.Element.CaptionFont.Size = 9;
    Tab.Panes().AddItem(&Pane);
    Pane.SetParentComponent(&Tab);
    Pane.SetAppearance(&Look);
    Pane.SetDispatch(&Dispatch);
  }
  template <class T>
  T* Add(const QString& Caption) {
    auto* item = new T(&Window);
    item->SetParentComponent(&Pane);
    Pane.Items().AddItem(item);
    item->SetCaption(Caption);
    item->SetItemRect({0, 0, 300, 21});
    return item;
  }
  // The commit path of a typed text: what the editor holds when it closes.
  static void Type(TRibbonCustomEdit* E, const QString& Text) {
    E->SetEditing(true);
    ASSERT_TRUE(E->IsEditing());
    static_cast<TEditsProbeEditor*>(E->Editor())->Typed = Text;
    E->SetEditing(false);
  }
  QObject Window;
  TEditsDispatch Dispatch;
  TRibbonAppearance Look;
  TRibbonTab Tab{&Window};
  TRibbonPane Pane{&Window};
};

// QAction needs a GUI application.
void EnsureEditsGuiApp() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

struct TSeparatorGuard {
  char Saved = GetDecimalSeparator();
  ~TSeparatorGuard() { SetDecimalSeparator(Saved); }
};
}  // namespace

TEST(RibbonEdits, TypedWholeNumbersClampOnlyBetweenDifferentLimits) {
  TEditsFixture f;
  auto* e = f.Add<TRibbonIntegerEdit>("Count");
  int changes = 0;
  e->OnChange = [&](TRibbonCustomEdit*) { ++changes; };
  struct TCase {
    std::int32_t Min, Max;
    const char* Typed;
    std::int32_t Value;
    int Changes;
  } cases[] = {
      {0, 10, "25", 10, 1},          // clamped to the maximum
      {0, 10, "-3", 0, 1},           // and to the minimum
      {0, 0, "25", 25, 1},           // both limits 0: unlimited
      {5, 5, "-7", -7, 1},           // equal limits: unlimited
      {0, 0, "2147483647", 2147483647, 1},
      {0, 0, "2147483648", 7, 0},    // beyond 32 bits: refused, old value kept
      {0, 0, "-2147483649", 7, 0},
      {0, 0, "1.5", 7, 0},
      {0, 0, "nan", 7, 0},
      {0, 0, "", 7, 0},
      {0, 0, "7", 7, 0},             // the text shown: nothing to commit
  };
  for (const TCase& c : cases) {
    e->SetMinValue(0);
    e->SetMaxValue(0);
    e->SetValue(7);
    e->SetMinValue(c.Min);
    e->SetMaxValue(c.Max);
    changes = 0;
    TEditsFixture::Type(e, c.Typed);
    EXPECT_EQ(e->Value(), c.Value) << c.Typed;
    EXPECT_EQ(changes, c.Changes) << c.Typed;
  }
  // A value that clamps to the one shown changes nothing, so tells nothing.
  e->SetMinValue(0);
  e->SetMaxValue(10);
  e->SetValue(10);
  changes = 0;
  TEditsFixture::Type(e, "99");
  EXPECT_EQ(changes, 0);
  // OnValidate may refuse.
  e->OnValidate = [](TRibbonCustomEdit*, const QString& T, bool& Valid) { Valid = T != "3"; };
  TEditsFixture::Type(e, "3");
  EXPECT_EQ(e->Value(), 10);
}

TEST(RibbonEdits, CommaAndPointAreBothTheDecimalSeparatorAndNonNumbersAreRefused) {
  TSeparatorGuard keep;
  TEditsFixture f;
  auto* e = f.Add<TRibbonFloatEdit>("Draft");
  int changes = 0;
  e->OnChange = [&](TRibbonCustomEdit*) { ++changes; };
  for (const char separator : {'.', ','}) {
    SetDecimalSeparator(separator);
    for (const char* typed : {"1,5", "1.5", " 1.5 "}) {
      e->SetValue(0);
      changes = 0;
      TEditsFixture::Type(e, typed);
      EXPECT_DOUBLE_EQ(e->Value(), 1.5) << typed << " with " << separator;
      EXPECT_EQ(changes, 1);
    }
    EXPECT_EQ(e->GetText(), separator == '.' ? QString("1.500") : QString("1,500"));
    for (const char* typed : {"nan", "inf", "-inf", "1e400", "1.2.3", "1,2,3", "", "abc"}) {
      changes = 0;
      TEditsFixture::Type(e, typed);
      EXPECT_DOUBLE_EQ(e->Value(), 1.5) << typed;
      EXPECT_EQ(changes, 0) << typed;
    }
  }
}

TEST(RibbonEdits, TheSilentSetterTellsNothingAndTheNotifyingOneOnlyRealChanges) {
  TEditsFixture f;
  auto* e = f.Add<TRibbonFloatEdit>("Speed");
  int changes = 0;
  e->OnChange = [&](TRibbonCustomEdit*) { ++changes; };
  e->SetValue(2.0);
  EXPECT_EQ(changes, 0);
  e->SetValueAndNotify(2.0 + 5e-9);  // below 1e-8
  EXPECT_EQ(changes, 0);
  EXPECT_DOUBLE_EQ(e->Value(), 2.0);
  e->SetValueAndNotify(2.0 + 2e-8);
  EXPECT_EQ(changes, 1);
  // A typed text equal to the shown one commits nothing.
  changes = 0;
  TEditsFixture::Type(e, e->GetText());
  EXPECT_EQ(changes, 0);
  // Setting text from code: no event, no validation.
  e->AssignText("4.25");
  EXPECT_DOUBLE_EQ(e->Value(), 4.25);
  EXPECT_EQ(changes, 0);
  // Limits: a minimum above the maximum raises it, a maximum below the minimum lowers it.
  e->SetMaxValue(10);
  e->SetMinValue(20);
  EXPECT_DOUBLE_EQ(e->MaxValue(), 20);
  e->SetMaxValue(5);
  EXPECT_DOUBLE_EQ(e->MinValue(), 5);
  e->SetDecimals(1);
  EXPECT_EQ(e->GetText(), QString::fromStdString(FloatToStrFixed(e->Value(), 15, 1)));
}

TEST(RibbonEdits, SpinArrowsStepByTheIncrementOfAtLeastOne) {
  TEditsFixture f;
  auto* s = f.Add<TRibbonSpinEdit>("Copies");
  s->SetIncrement(0.5);
  EXPECT_DOUBLE_EQ(s->Increment(), 1);
  s->SetIncrement(2);
  int changes = 0;
  s->OnChange = [&](TRibbonCustomEdit*) { ++changes; };
  const T2DIntRect up = s->UpRect(), down = s->DownRect();
  ASSERT_GT(up.Width(), 2);
  // The halves split the spin part without a gap or an overlap.
  EXPECT_EQ(up.Top, s->SpinRect().Top);
  EXPECT_EQ(down.Bottom, s->SpinRect().Bottom);
  EXPECT_EQ(s->SpinRect().Height() % 2 == 1 ? down.Top : down.Top - 1, up.Bottom);
  s->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, up.Left + 2, up.Top + 2);
  s->MouseUp(TRibbonMouseButton::mbLeft, 0, up.Left + 2, up.Top + 2);
  EXPECT_DOUBLE_EQ(s->Value(), 2);
  s->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, down.Left + 2, down.Bottom - 2);
  EXPECT_DOUBLE_EQ(s->Value(), 0);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(s->IsEditing());
  // Halves go to the even neighbour.
  for (const auto& [v, i] : {std::pair{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.49, 2}}) {
    s->SetValue(v);
    EXPECT_EQ(s->GetValueAsInteger(), i) << v;
  }
}

TEST(RibbonEdits, CollapsedAndCaptionlessWidths) {
  TEditsFixture f;
  auto* e = f.Add<TRibbonEdit>("Tolerances");  // ten characters
  // Normal: caption 60 + 2 x 2 + 2 = 66 (right edge), box 50 from there.
  EXPECT_EQ(e->GetWidth(), 66 + 50);
  e->SetState(TRibbonItemState::isCollapsed);
  // Collapsed: the caption's first six characters, 70 per cent of the box.
  EXPECT_EQ(e->GetWidth(), 36 + 2 * 2 + 2 + 35);
  e->SetItemRect({0, 0, 300, 21});
  EXPECT_EQ(e->EditBoxRect().Width(), 35);
  const std::u16string drawn = e->DrawnCaption();
  EXPECT_EQ(drawn.substr(drawn.size() - 3), u"...");
  e->SetCaption("");
  EXPECT_EQ(e->GetWidth(), 1);
  TRibbonEdit loose;
  EXPECT_EQ(loose.GetWidth(), -1);
}

TEST(RibbonEdits, TabWalksTheEditsAndEditableComboBoxesOfTheTab) {
  TEditsFixture f;
  auto* a = f.Add<TRibbonEdit>("Name");
  auto* b = f.Add<TRibbonIntegerEdit>("Count");
  auto* locked = f.Add<TRibbonFloatEdit>("Fixed");
  locked->SetReadOnly(true);
  auto* combo = f.Add<TRibbonComboBox>("Layer");
  combo->Items().AddItem("Hull");
  combo->SetItemIndex(0);
  EXPECT_EQ(a->FindNextEditItem(), b);
  EXPECT_EQ(b->FindNextEditItem(), a) << "a combo box that cannot be edited is skipped, the walk wraps";
  combo->SetEditable(true);
  EXPECT_EQ(b->FindNextEditItem(), combo);
  EXPECT_EQ(combo->FindNextEditItem(), a);
  EXPECT_EQ(a->FindNextEditItem(true), combo);
  EXPECT_EQ(locked->FindNextEditItem(), nullptr);
  // Through the editor: Tab commits and opens the next one.
  a->SetEditing(true);
  auto* editor = static_cast<TEditsProbeEditor*>(a->Editor());
  editor->Typed = "Frame 12";
  editor->OnTabKey(false);
  EXPECT_EQ(a->GetText(), "Frame 12");
  EXPECT_FALSE(a->IsEditing());
  EXPECT_TRUE(b->IsEditing());
  static_cast<TEditsProbeEditor*>(b->Editor())->OnTabKey(true);
  EXPECT_TRUE(a->IsEditing());
  // A press on another button of the tab ends the edit.
  b->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, b->EditBoxRect().Left + 3, 5);
  EXPECT_FALSE(a->IsEditing());
  EXPECT_TRUE(b->IsEditing());
}

TEST(RibbonEdits, PasswordEditsHideTheTextAndTheEyeShowsItWhilePressed) {
  TEditsFixture f;
  auto* e = f.Add<TRibbonEdit>("Key");
  e->AssignText("abcdef");
  e->SetPasswordChar(true);
  e->SetWidth(120);
  e->SetItemRect({0, 0, 300, 21});
  const T2DIntRect box = e->EditBoxRect();
  auto paint = [&] {
    QImage p(320, 24, QImage::Format_BGR888);
    p.fill(Qt::white);
    e->Draw(p, {0, 0, 319, 23});
    return p;
  };
  // The fixed measurer fills a character's cell, so the value's text covers
  // a whole row of the box; the dots leave the middle row between them.
  auto textPixels = [&](const QImage& P) {
    const QRgb textColour = ToQColor(f.Look.Element.EditItemTextColor).rgb();
    int n = 0;
    for (int x = box.Left + 4; x < e->EyeRect().Left; ++x)
      if (P.pixel(x, box.Top + 5) == textColour) ++n;
    return n;
  };
  const int hidden = textPixels(paint());
  const T2DIntRect eye = e->EyeRect();
  ASSERT_GT(eye.Width(), 4);
  e->MouseMove(0, eye.Left + 2, eye.Top + 2);
  e->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, eye.Left + 2, eye.Top + 2);
  EXPECT_TRUE(e->Revealed());
  EXPECT_FALSE(e->IsEditing()) << "the eye does not open the editor";
  EXPECT_EQ(textPixels(paint()), 36) << "six characters of 6 pixels";
  e->MouseUp(TRibbonMouseButton::mbLeft, 0, eye.Left + 2, eye.Top + 2);
  EXPECT_FALSE(e->Revealed());
  EXPECT_EQ(textPixels(paint()), hidden);
  EXPECT_LT(hidden, 36);
  // The editor shows dots as well.
  e->SetEditing(true);
  EXPECT_TRUE(f.Dispatch.Factory.Editors.back()->Password);
}

TEST(RibbonCheckboxes, ClicksStatesAndTheAction) {
  TEditsFixture f;
  auto* c = f.Add<TRibbonCheckbox>("Stations");
  auto click = [&] {
    const T2DIntRect& r = c->ButtonRect();
    c->MouseMove(0, r.Left + 3, r.Top + 3);
    c->MouseDown(TRibbonMouseButton::mbLeft, ssRibbonLeft, r.Left + 3, r.Top + 3);
    c->MouseUp(TRibbonMouseButton::mbLeft, 0, r.Left + 3, r.Top + 3);
  };
  std::vector<bool> seen;
  c->OnClick = [&] { seen.push_back(c->Checked()); };
  c->SetState(TCheckBoxState::cbGrayed);
  EXPECT_FALSE(c->Checked());
  click();
  EXPECT_EQ(c->State(), TCheckBoxState::cbChecked);
  click();
  EXPECT_EQ(c->State(), TCheckBoxState::cbUnchecked);
  EXPECT_EQ(seen, (std::vector<bool>{true, false})) << "OnClick reads the new state";
  c->SetChecked(true);
  c->SetState(TCheckBoxState::cbGrayed);
  EXPECT_FALSE(c->Checked());

  // Bound to a checkable action: the click runs the action once and the
  // box follows the action's state.
  EnsureEditsGuiApp();
  QAction action("Stations");
  action.setCheckable(true);
  int triggered = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
  c->SetAction(&action);
  seen.clear();
  click();
  EXPECT_EQ(triggered, 1);
  EXPECT_TRUE(action.isChecked());
  EXPECT_TRUE(c->Checked());
  click();
  EXPECT_EQ(triggered, 2);
  EXPECT_FALSE(action.isChecked());
  action.setChecked(true);
  EXPECT_EQ(c->State(), TCheckBoxState::cbChecked);
  c->SetEnabled(false);
  click();
  EXPECT_EQ(triggered, 2);
}

TEST(RibbonCheckboxes, CollapsedWidthAndRightAlignment) {
  TEditsFixture f;
  auto* c = f.Add<TRibbonCheckbox>("Keep in the background");  // 22 characters, 132 pixels
  const std::int32_t normal = c->GetWidth();
  EXPECT_EQ(normal, 21 + 132 + 3 * 2 + 2 + 2);
  c->SetState(TRibbonItemState::isCollapsed);
  EXPECT_EQ(c->GetWidth(), 21 + 20 + 3 * 2 + 2 + 2);
  c->SetItemRect({0, 0, 300, 21});
  const std::u16string drawn = c->DrawnCaption();
  EXPECT_EQ(drawn.substr(drawn.size() - 3), u"...");
  EXPECT_LT(drawn.size(), 22u);
  // Right-aligned in a wider column: same width, at the column's right edge.
  c->SetState(TRibbonItemState::isNormal);
  c->SetAlign(TRibbonAlignment::riRight);
  c->SetItemRect({10, 0, 10 + normal - 1, 21});
  c->SetRect({10, 0, 249, 21});
  EXPECT_EQ(c->ButtonRect().Right, 249);
  EXPECT_EQ(c->ButtonRect().Width(), normal);
}

TEST(RibbonColorPicker, ChoicesCustomColoursAndInputs) {
  TEditsFixture f;
  auto* item = f.Add<TRibbonColorEdit>("Line");
  EXPECT_EQ(item->Color(), clNone);
  int changes = 0;
  item->OnChange = [&](TRibbonCustomColorEdit*) { ++changes; };
  item->OpenPicker();
  TRibbonColorPicker* p = item->Picker();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(item->IsPopupActive());
  auto pressCell = [&](const TRibbonColorCell& c) {
    p->MouseDown(true, (c.Rect.Left + c.Rect.Right) / 2, (c.Rect.Top + c.Rect.Bottom) / 2);
    p->MouseUp(true, 0, 0);
  };
  // Row 1, column 0 is pure red; OK takes it and tells once.
  pressCell(p->BasicColors()[8]);
  EXPECT_EQ(p->CurrentColor(), RGBHex(0xFF0000));
  p->PressButton(TRibbonColorButton::OK);
  EXPECT_FALSE(item->IsPopupActive());
  EXPECT_EQ(item->Color(), RGBHex(0xFF0000));
  EXPECT_EQ(changes, 1);
  // Cancel (and closing from outside) takes nothing.
  item->OpenPicker();
  pressCell(p->BasicColors()[0]);
  p->PressButton(TRibbonColorButton::Cancel);
  item->OpenPicker();
  pressCell(p->BasicColors()[1]);
  f.Dispatch.Factory.LastPopup->ClosePopup();
  EXPECT_EQ(item->Color(), RGBHex(0xFF0000));
  EXPECT_EQ(changes, 1);
  // Opening shows the item's colour again, whatever the picker showed last.
  item->OpenPicker();
  EXPECT_EQ(p->CurrentColor(), RGBHex(0xFF0000));
  EXPECT_EQ(p->InputText(TRibbonColorInput::Red), "255");
  // White is basic: nothing to add; a colour of no cell can be added once.
  pressCell(p->BasicColors()[47]);
  EXPECT_FALSE(p->AddEnabled());
  p->InputChanged(TRibbonColorInput::Red, "250");
  p->InputChanged(TRibbonColorInput::Green, "10");
  p->InputChanged(TRibbonColorInput::Blue, "10");
  EXPECT_EQ(p->CurrentColor(), MakeColor(250, 10, 10));
  EXPECT_TRUE(p->AddEnabled());
  p->PressButton(TRibbonColorButton::Add);
  EXPECT_EQ(p->CustomColors()[0].Color, MakeColor(250, 10, 10));
  EXPECT_FALSE(p->AddEnabled());
  // An empty custom slot is no colour.
  pressCell(p->CustomColors()[1]);
  EXPECT_EQ(p->CurrentColor(), clNone);
  EXPECT_FALSE(p->AddEnabled());
  p->PressButton(TRibbonColorButton::OK);
  EXPECT_EQ(item->Color(), clNone);
  EXPECT_EQ(changes, 2);
  // A typed 300 is 255; text that is no number changes nothing.
  item->OpenPicker();
  p->InputChanged(TRibbonColorInput::Red, "300");
  EXPECT_EQ(p->InputText(TRibbonColorInput::Red), "255");
  EXPECT_EQ(GetRValue(p->CurrentColor()), 255);
  p->InputChanged(TRibbonColorInput::Red, "x");
  EXPECT_EQ(GetRValue(p->CurrentColor()), 255);
  // The custom colours last as long as the item.
  EXPECT_EQ(p->CustomColors()[0].Color, MakeColor(250, 10, 10));
}

TEST(RibbonColorPicker, TheLuminanceBarKeepsTheHuePickedInTheField) {
  TEditsFixture f;
  auto* item = f.Add<TRibbonColorEdit>("Line");
  item->OpenPicker();
  TRibbonColorPicker* p = item->Picker();
  const T2DIntRect field = p->SpectrumRect(), bar = p->LumBarRect();
  // Hue 0.3 at saturation 0.9, then the luminance dragged to the bottom
  // (black) and back up: black has no hue, the stored one stays.
  p->MouseDown(true, field.Left + 60, field.Top + 20);
  const THSLColor picked = p->GetHSL();
  EXPECT_NEAR(picked.H, 0.3, 1e-9);
  EXPECT_NEAR(picked.S, 0.9, 1e-9);
  for (int y = bar.Top + 10; y < bar.Bottom; y += 10) p->MouseMove(bar.Left + 3, y);
  p->MouseMove(bar.Left + 3, bar.Bottom);
  EXPECT_LT(p->GetHSL().L, 0.01);
  p->MouseMove(bar.Left + 3, bar.Top + bar.Height() / 2);
  p->MouseUp(true, 0, 0);
  EXPECT_NEAR(p->GetHSL().H, picked.H, 1e-12);
  EXPECT_NEAR(p->GetHSL().S, picked.S, 1e-12);
  EXPECT_NEAR(p->GetHSL().L, 0.5, 0.01);
  EXPECT_EQ(p->InputText(TRibbonColorInput::Hue), QString("76"));
  // The marker right of the bar points at the luminance: its tip row is
  // bottom - round((height - 2) x L) - 1, its wide end 6 pixels further right.
  QImage shot(p->PickerWidth(), p->PickerHeight(), QImage::Format_BGR888);
  shot.fill(Qt::white);
  p->Paint(shot);
  const std::int32_t tip = bar.Bottom - static_cast<std::int32_t>(std::nearbyint((bar.Height() - 2) * p->GetHSL().L)) - 1;
  const QRgb mark = ToQColor(f.Look.Element.IdleCaptionColor).rgb();
  EXPECT_EQ(shot.pixel(bar.Right + 1, tip), mark);
  EXPECT_EQ(shot.pixel(bar.Right + 7, tip - 6), mark);
  EXPECT_EQ(shot.pixel(bar.Right + 7, tip + 6), mark);
  EXPECT_NE(shot.pixel(bar.Right + 1, tip - 2), mark);
  // Without the button held, moving does nothing.
  const TGraphicsColor before = p->CurrentColor();
  p->MouseMove(field.Left + 150, field.Top + 150);
  EXPECT_EQ(p->CurrentColor(), before);
}

TEST(RibbonColorPicker, AClientAlignedBoxStretchesWithItsDropPart) {
  TEditsFixture f;
  auto* item = f.Add<TRibbonColorEdit>("Back");
  const std::int32_t w = item->GetWidth();
  item->SetAlign(TRibbonAlignment::riClient);
  item->SetItemRect({0, 0, w - 1, 21});
  const std::int32_t dropWidth = item->DropdownRect().Width();
  item->SetRect({0, 0, w + 79, 21});
  EXPECT_EQ(item->BoxRect().Right, w + 79);
  EXPECT_EQ(item->DropdownRect().Right, w + 79);
  EXPECT_EQ(item->DropdownRect().Width(), dropWidth);
  EXPECT_EQ(item->BoxRect().Left, item->CaptionRect().Right);
}
