/*
 * Paints the progress bar or the idle status text and gives assistive technology the same
 * information. The setters hand their value to FState, whose answer Apply turns into an immediate
 * repaint, a queued one or nothing, followed by an accessibility event. paintEvent and ShownText
 * both read FState and branch on Running in the same way, so what is drawn and what is read aloud
 * stay in step.
 */
#include "app/gui/MavaProgressBar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPaintEvent>

#include <limits>

#include "platform/Translate.h"

namespace {

QString ProgressQ(const std::string& Text) { return QString::fromStdString(Text); }

// Joins the widget interface and the value interface in one object, which reads the live state of
// the bar on each query and keeps no copy.
class TProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  explicit TProgressAccessible(TMavaProgressBar* Bar) : QAccessibleWidget(Bar, QAccessible::ProgressBar), FBar(Bar) {}
  void* interface_cast(QAccessible::InterfaceType Type) override {
    // The cast matters: the value interface is the second base and lies at a different address
    // than the object, and a void pointer cannot be adjusted later.
    if (Type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
  }
  QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Value) return FBar->ShownText();
    // The translated default name applies only while nobody has set an accessible name on the
    // widget.
    if (Kind == QAccessible::Name && FBar->accessibleName().isEmpty())
      return ProgressQ(Translate("Progress"));
    return QAccessibleWidget::text(Kind);
  }
  QVariant currentValue() const override { return QVariant::fromValue<qlonglong>(FBar->State().Position()); }
  void setCurrentValue(const QVariant&) override {}  // the producers set it, not the user
  QVariant maximumValue() const override {
    // The reported range is never inverted: with a minimum of 0 and a maximum of -1 the answer is
    // 0.
    return QVariant::fromValue<qlonglong>(std::max(FBar->State().Max(), FBar->State().Min()));
  }
  QVariant minimumValue() const override { return QVariant::fromValue<qlonglong>(FBar->State().Min()); }
  QVariant minimumStepSize() const override { return QVariant::fromValue<qlonglong>(1); }

private:
  TMavaProgressBar* FBar;
};

// Qt offers objects of other classes here too, and null lets it try elsewhere. The class declares
// no meta-object of its own, so the cast identifies it and not the class name passed in.
QAccessibleInterface* ProgressAccessibleFactory(const QString&, QObject* Object) {
  if (auto* Bar = dynamic_cast<TMavaProgressBar*>(Object)) return new TProgressAccessible(Bar);
  return nullptr;
}

// Here red is the highest of the three bytes: 0xFF8000 gives red 255, green 128, blue 0.
QColor ProgressRgb(std::uint32_t Rgb) { return QColor((Rgb >> 16) & 0xFF, (Rgb >> 8) & 0xFF, Rgb & 0xFF); }

// Text drawn white over the done part and black over the rest, so that each
// half of a letter stands out from what lies below it.
void DrawSplitText(QPainter& P, const QRect& Box, int SplitX, const QString& Text, int Flags) {
  // SplitX is the first column that is not done. For a box over columns 1 to 100 and a split at
  // 41, Done covers 1 to 40 and Rest is 100 + 1 - 41 = 60 columns wide.
  const QRect Done(Box.left(), Box.top(), SplitX - Box.left(), Box.height());
  const QRect Rest(SplitX, Box.top(), Box.right() + 1 - SplitX, Box.height());
  P.save();
  if (Done.width() > 0) {
    // Both passes lay the text out in the full Box and differ only in clip and pen, so the two
    // halves of a letter meet exactly.
    P.setClipRect(Done);
    P.setPen(Qt::white);
    P.drawText(Box, Flags, Text);
  }
  if (Rest.width() > 0) {
    P.setClipRect(Rest);
    P.setPen(Qt::black);
    P.drawText(Box, Flags, Text);
  }
  P.restore();
}

}  // namespace

TMavaProgressBar::TMavaProgressBar(QWidget* Parent, const IMavaMonotonicClock* Clock)
    : QWidget(Parent), FState(Clock) {
  // The static makes this run once, with the first bar. The comma expression supplies a value
  // because installFactory returns none.
  static const bool FactoryInstalled = (QAccessible::installFactory(&ProgressAccessibleFactory), true);
  (void)FactoryInstalled;
  setObjectName("ProgressBar");
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

std::int32_t TMavaProgressBar::GetPosition() const {
  // The 64-bit position is capped for the narrower interface: 3,000,000,000 is reported as
  // 2,147,483,647.
  return (std::int32_t)std::min<std::int64_t>(FState.Position(), std::numeric_limits<std::int32_t>::max());
}

// FRepaints counts requests, not paint events, since Qt may merge several queued updates into one.
// A hidden bar takes the queued path even for Now.
void TMavaProgressBar::Apply(TProgressRepaint What) {
  if (What == TProgressRepaint::None) return;
  ++FRepaints;
  // The calculation holds the event loop: paint at once, not on the next turn.
  if (What == TProgressRepaint::Now && isVisible())
    repaint();
  else
    update();
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent Event(this, QVariant::fromValue<qlonglong>(FState.Position()));
    QAccessible::updateAccessibility(&Event);
  }
}

void TMavaProgressBar::SetMax64(std::int64_t Value) { Apply(FState.SetMax(Value)); }
void TMavaProgressBar::SetPosition64(std::int64_t Value) { Apply(FState.SetPosition(Value)); }
void TMavaProgressBar::SetMessage(const std::string& Text) { Apply(FState.SetProgressMessage(Text)); }
void TMavaProgressBar::SetStatusText(const std::string& Text) { Apply(FState.SetStatusText(Text)); }
void TMavaProgressBar::SetProgressColor(std::uint32_t Rgb) { Apply(FState.SetProgressColor(Rgb)); }

QString TMavaProgressBar::ShownText() const {
  if (!FState.Running()) return ProgressQ(FState.StatusText());
  const std::string Times = FState.TimeText();
  // The separating spaces are added only when there are times to show.
  return ProgressQ(Times.empty() ? FState.LabelText() : FState.LabelText() + "   " + Times);
}

QSize TMavaProgressBar::sizeHint() const { return {360, fontMetrics().height() + 6}; }

void TMavaProgressBar::paintEvent(QPaintEvent*) {
  QPainter P(this);
  const QRect Client = rect();
  // The panel's face and the one-pixel frame in it.
  P.fillRect(Client, palette().color(backgroundRole()));
  const QRect R = Client.adjusted(1, 1, -1, -1);  // the bar
  if (R.width() <= 0 || R.height() <= 0) return;
  if (FState.Running()) {
    // Right and bottom exclusive as in the split arithmetic.
    const int Left = R.left(), Right = R.right() + 1;
    // X splits the bar into done columns from Left to X - 1 and open ones from X to Right - 1.
    // Either part may be empty, hence the two width checks.
    const int X = FState.SplitX(Left, Right);
    P.setPen(Qt::NoPen);
    if (Right - X > 0) P.fillRect(QRect(X, R.top(), Right - X, R.height()), Qt::white);
    if (X - Left > 0) P.fillRect(QRect(Left, R.top(), X - Left, R.height()), ProgressRgb(FState.ProgressColor()));
    P.setPen(QPen(Qt::black, 0));
    P.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and
    // height, so the rectangle is shrunk to keep it inside. It follows the fills, which would
    // cover it.
    P.drawRect(R.adjusted(0, 0, -1, -1));
    // Plain text: messages may hold file and model names.
    DrawSplitText(P, R, X, ProgressQ(FState.LabelText()), Qt::AlignCenter | Qt::TextSingleLine);
    const std::string Times = FState.TimeText();
    // The times sit ten pixels in from the right but keep the same split column. Near the end X
    // can lie past this narrower box, and the black pass is then skipped.
    if (!Times.empty())
      DrawSplitText(P, R.adjusted(0, 0, -10, 0), X, ProgressQ(Times),
                    Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine);
  } else if (!FState.StatusText().empty()) {
    // Without progress and without status text nothing is drawn beyond the panel's face.
    P.setPen(QPen(Qt::black, 0));
    P.setBrush(Qt::white);
    P.drawRect(R.adjusted(0, 0, -1, -1));
    P.setPen(palette().color(QPalette::WindowText));
    P.drawText(R.adjusted(10, 1, -10, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               ProgressQ(FState.StatusText()));
  }
}
