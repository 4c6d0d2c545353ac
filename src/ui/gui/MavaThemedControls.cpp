/*
 * Paints a label, a group box and a splitter in theme colours chosen by the mode each control
 * keeps in its dynamic ThemeMode property. Each paintEvent first asks TThemeTools::UseSystemColors
 * for that mode; if it says yes, the label and the splitter handle leave the work to Qt, while the
 * group box draws a desktop-style frame itself. The group box keeps its margins in step with font
 * and style, and the splitter passes changes on to its handles, which read mode and bevel from it.
 */
#include "ui/gui/MavaThemedControls.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "ui/MavaDialogControlRules.h"

namespace {
constexpr TGraphicsColor clThemedCaption = clCaptionText;  // 0x80000009

QColor Themed(TGraphicsColor Id, TComponentThemeMode Mode) { return ToQColor(TThemeTools::ThemeColor(Id, Mode)); }

QRect ToQRect(const TMavaWinBox& B) { return QRect(B.Left, B.Top, B.Width(), B.Height()); }
}  // namespace

// A control without the property counts as ctWindowsTheme.
TComponentThemeMode ControlThemeMode(const QWidget* Control) {
  const QVariant v = Control->property("ThemeMode");
  return v.isValid() ? static_cast<TComponentThemeMode>(v.toInt()) : TComponentThemeMode::ctWindowsTheme;
}

void SetControlThemeMode(QWidget* Control, TComponentThemeMode Mode) {
  const QVariant Old = Control->property("ThemeMode");
  // The isValid test matters: a missing property reads as 0 and could match a mode with that
  // number, which would then not be written.
  if (Old.isValid() && Old.toInt() == static_cast<int>(Mode)) return;
  Control->setProperty("ThemeMode", static_cast<int>(Mode));
  Control->update();
}

// --- label ----------------------------------------------------------------------

TThemedLabel::TThemedLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
  setProperty("ThemeMode", static_cast<int>(TComponentThemeMode::ctThemedComponentsOnly));
}

bool TThemedLabel::CaptionIsText() const {
  return ThemedLabelCaptionIsText(text().toStdString(), objectName().toStdString());
}

void TThemedLabel::paintEvent(QPaintEvent* Event) {
  if (TThemeTools::UseSystemColors(ThemeMode())) {
    QLabel::paintEvent(Event);
    return;
  }
  // The label's own layout of the text, in the theme's caption colour.
  QPalette P = palette();
  const QColor Text = Themed(isEnabled() ? clThemedCaption : clGrayText, ThemeMode());
  // All three groups get the same colour, because the text is drawn as enabled below and the
  // disabled look comes from clGrayText alone.
  P.setColor(QPalette::Active, QPalette::WindowText, Text);
  P.setColor(QPalette::Inactive, QPalette::WindowText, Text);
  P.setColor(QPalette::Disabled, QPalette::WindowText, Text);
  QPainter Painter(this);
  QStyleOption Option;
  Option.initFrom(this);
  const int Flags = QStyle::visualAlignment(layoutDirection(), alignment()) | (wordWrap() ? Qt::TextWordWrap : 0) |
                    Qt::TextShowMnemonic | Qt::TextDontClip;
  style()->drawItemText(&Painter, contentsRect().adjusted(margin(), margin(), -margin(), -margin()), Flags, P,
                        true, text(), QPalette::WindowText);
}

// --- group box ------------------------------------------------------------------

TThemedGroupBox::TThemedGroupBox(const QString& Title, QWidget* Parent) : QGroupBox(Title, Parent) {
  setProperty("ThemeMode", static_cast<int>(TComponentThemeMode::ctThemedComponentsOnly));
  setAutoFillBackground(false);
  UpdateMargins();
}

bool TThemedGroupBox::event(QEvent* Event) {
  const bool Done = QGroupBox::event(Event);
  // Comes after the base class, which may set the style's margins again while handling these
  // events.
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) UpdateMargins();
  return Done;
}

void TThemedGroupBox::SetTitle(const QString& Title) {
  setTitle(Title);
  UpdateMargins();
}

// A font 16 pixels high gives a top margin of 17.
void TThemedGroupBox::UpdateMargins() {
  // The children sit one pixel in, below the caption's band.
  setContentsMargins(1, fontMetrics().height() + 1, 1, 1);
}

// In system colours the box is sized to the title, so that it can interrupt the frame line;
// otherwise it is a band over the full width inside the one-pixel border.
QRect TThemedGroupBox::CaptionRect() const {
  const int TH = fontMetrics().height();
  if (TThemeTools::UseSystemColors(ThemeMode()))
    return ToQRect(GroupBoxCaptionBox(width(), TH, fontMetrics().horizontalAdvance(title())));
  return QRect(1, 1, width() - 2, TH);
}

void TThemedGroupBox::paintEvent(QPaintEvent*) {
  QPainter P(this);
  const QRect R = rect();
  const int TH = fontMetrics().height();
  const QRect Caption = CaptionRect();
  // Plain text: captions may come from a file.
  const QString Title = title();
  if (TThemeTools::UseSystemColors(ThemeMode())) {
    const QColor Face = palette().color(QPalette::Window);
    P.fillRect(R, Face);
    P.setPen(ToQColor(cl3DLight));
    // The frame starts at half the caption's height: with TH 16 in a box 200 by 100 it covers y 8
    // to 99. The -1 is needed because drawRect's one-pixel pen reaches one past the rectangle's
    // width and height. The caption box is filled afterwards to clear the line behind the title.
    P.drawRect(QRect(0, TH / 2, R.width(), R.height() - TH / 2).adjusted(0, 0, -1, -1));
    P.fillRect(Caption, Face);
    P.setPen(ToQColor(isEnabled() ? clThemedCaption : clGrayText));
    P.drawText(Caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Title);
    return;
  }
  using M = TComponentThemeMode;
  // The control's own mode only chose this branch; the colours below use fixed modes.
  P.fillRect(R, Themed(clBackground, M::ctForceAllComponents));
  P.setPen(Themed(cl3DLight, M::ctForceAllComponents));
  P.drawRect(R.adjusted(0, 0, -1, -1));
  P.fillRect(Caption, ToQColor(TThemeTools::ContrastColor(
                          TThemeTools::ThemeColor(clBtnFace, M::ctForceAllComponents), 30)));
  P.setPen(Themed(isEnabled() ? clThemedCaption : clGrayText, M::ctThemedComponentsOnly));
  P.drawText(Caption, Qt::AlignCenter | Qt::TextSingleLine, Title);
}

// --- splitter -------------------------------------------------------------------

TThemedSplitter::TThemedSplitter(Qt::Orientation Orientation, QWidget* Parent) : QSplitter(Orientation, Parent) {
  setProperty("ThemeMode", static_cast<int>(TComponentThemeMode::ctThemedComponentsOnly));
}

void TThemedSplitter::SetThemeMode(TComponentThemeMode Mode) {
  SetControlThemeMode(this, Mode);
  // The handles are widgets of their own and read the mode while painting, so each is asked to
  // repaint.
  for (int i = 0; i < count(); ++i)
    if (QSplitterHandle* H = handle(i)) H->update();
}

void TThemedSplitter::SetBeveled(bool Value) {
  if (Value == FBeveled) return;
  FBeveled = Value;
  for (int i = 0; i < count(); ++i)
    if (QSplitterHandle* H = handle(i)) H->update();
}

// QSplitter calls this when it needs a handle. The handle casts splitter() back to
// TThemedSplitter, which holds because its constructor accepts only that type.
QSplitterHandle* TThemedSplitter::createHandle() { return new TThemedSplitterHandle(orientation(), this); }

TThemedSplitterHandle::TThemedSplitterHandle(Qt::Orientation Orientation, TThemedSplitter* Parent)
    : QSplitterHandle(Orientation, Parent) {}

QRect TThemedSplitterHandle::GripperRect() const {
  const auto* S = static_cast<const TThemedSplitter*>(splitter());
  TMavaWinBox Bar{0, 0, width(), height()};
  // Leaves out the raised edge: a bar 6 by 200 becomes 4 by 198.
  if (S->Beveled()) Bar = {1, 1, width() - 1, height() - 1};
  // A horizontal splitter's handle is a vertical bar (it resizes to the left or right).
  const bool Vertical = orientation() == Qt::Horizontal;
  const int Length = TThemeTools::ScaleByDPI(TThemedSplitter::GripLength, logicalDpiY());
  const TMavaWinBox G = Vertical ? SplitterGripperBox(Bar, true, Bar.Width(), Length)
                                 : SplitterGripperBox(Bar, false, Length, Bar.Height());
  return ToQRect(G);
}

void TThemedSplitterHandle::paintEvent(QPaintEvent* Event) {
  const auto* S = static_cast<const TThemedSplitter*>(splitter());
  const TComponentThemeMode Mode = S->ThemeMode();
  if (TThemeTools::UseSystemColors(Mode)) {
    QSplitterHandle::paintEvent(Event);
    return;
  }
  QPainter P(this);
  const QRect R = rect();
  const QColor Face = Themed(clBtnFace, Mode);
  P.fillRect(R, Face);
  if (S->Beveled()) {
    // A raised edge: light at the top and left, dark at the bottom and right.
    const QColor Light = ToQColor(TThemeTools::ContrastColor(TThemeTools::ThemeColor(clBtnFace, Mode), 60));
    const QColor Dark = ToQColor(TThemeTools::BlendColors(TThemeTools::ThemeColor(clBtnFace, Mode), 0, 90));
    P.fillRect(QRect(R.left(), R.top(), R.width(), 1), Light);
    P.fillRect(QRect(R.left(), R.top(), 1, R.height()), Light);
    P.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), Dark);
    P.fillRect(QRect(R.right(), R.top(), 1, R.height()), Dark);
  }
  // The gripper: a column (or row) of dots, one device pixel apart at any scale.
  const QRect G = GripperRect();
  const QColor Dot = Themed(clGrayText, Mode);
  const bool Vertical = orientation() == Qt::Horizontal;
  if (Vertical) {
    const int x = G.left() + (G.width() - 2) / 2;
    // Dots are 2 by 2 pixels, one every 4; the + 1 makes up for QRect::bottom() being the last row
    // inside. A gripper 30 high from y 0 gets 7 dots, at 1, 5 and so on to 25.
    for (int y = G.top() + 1; y + 2 <= G.bottom() + 1; y += 4) P.fillRect(QRect(x, y, 2, 2), Dot);
  } else {
    const int y = G.top() + (G.height() - 2) / 2;
    for (int x = G.left() + 1; x + 2 <= G.right() + 1; x += 4) P.fillRect(QRect(x, y, 2, 2), Dot);
  }
}
