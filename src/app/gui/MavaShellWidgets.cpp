/*
 * Makes captioned widgets that can be relabelled after a language change, and number fields that
 * give back unrounded values. The creation helpers show the translation but keep the untranslated
 * text as a dynamic property on the widget. RetranslateWidgets walks a widget tree and translates
 * again from those properties, so no separate list of widgets is needed. The number field
 * remembers both the stored value and the text shown for it, and compares texts to tell whether
 * the user has edited it.
 */
#include "app/gui/MavaShellWidgets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include "foundation/MavaBaseUnitText.h"
#include "model/MavaProjectUnits.h"
#include "platform/Translate.h"

namespace {
const char* const SourceProperty = "orlavoSourceText";
const char* const TitleProperty = "orlavoSourceTitle";
}  // namespace

QString Tr(const char* Text) { return QString::fromStdString(Translate(Text)); }
QString Tr(const std::string& Text) { return QString::fromStdString(Translate(Text)); }

QLabel* TrLabel(const char* Text, QWidget* Parent) {
  auto* L = new QLabel(Tr(Text), Parent);
  // Left to itself, QLabel guesses the format and would render a text that looks like markup as
  // rich text.
  L->setTextFormat(Qt::PlainText);
  L->setProperty(SourceProperty, QString::fromUtf8(Text));
  return L;
}

QCheckBox* TrCheckBox(const char* Text, QWidget* Parent) {
  auto* C = new QCheckBox(Tr(Text), Parent);
  C->setProperty(SourceProperty, QString::fromUtf8(Text));
  return C;
}

QGroupBox* TrGroupBox(const char* Text, QWidget* Parent) {
  auto* G = new QGroupBox(Tr(Text), Parent);
  G->setProperty(SourceProperty, QString::fromUtf8(Text));
  return G;
}

void SetTrWindowTitle(QWidget* Window, const char* Text) {
  Window->setWindowTitle(Tr(Text));
  Window->setProperty(TitleProperty, QString::fromUtf8(Text));
}

void RetranslateWidgets(QWidget* Root) {
  if (!Root) return;
  QList<QWidget*> All = Root->findChildren<QWidget*>();
  All.prepend(Root);
  for (QWidget* W : All) {
    const QVariant Title = W->property(TitleProperty);
    if (Title.isValid()) W->setWindowTitle(Tr(Title.toString().toStdString()));
    const QVariant Source = W->property(SourceProperty);
    if (!Source.isValid()) continue;
    const QString Text = Tr(Source.toString().toStdString());
    if (auto* L = qobject_cast<QLabel*>(W))
      L->setText(Text);
    else if (auto* B = qobject_cast<QAbstractButton*>(W))
      B->setText(Text);
    else if (auto* G = qobject_cast<QGroupBox*>(W))
      G->setTitle(Text);
  }
  // Tab captions: the pages carry their untranslated title.
  for (QTabWidget* Tabs : Root->findChildren<QTabWidget*>())
    for (int i = 0; i < Tabs->count(); ++i) {
      // Setting a page's window title does not change its tab, so the caption is set here from the
      // same property; a page without it keeps its caption.
      const QVariant T = Tabs->widget(i)->property(TitleProperty);
      if (T.isValid()) Tabs->setTabText(i, Tr(T.toString().toStdString()));
    }
}

// Parameter is kept as a pointer, so it must outlive the field.
TMavaNumberField::TMavaNumberField(const TMavaProjectUnitParameter* Parameter, double Stored, QWidget* Parent,
                                   int PlainDecimals)
    : TMavaNumInput(Parent), FParameter(Parameter), FPlainDecimals(PlainDecimals), FStored(Stored) {
  SetAlignment(Qt::AlignRight);
  Show(Stored);
}

void TMavaNumberField::Show(double Stored) {
  FStored = Stored;
  SetDecimals(FParameter ? FParameter->Decimals : FPlainDecimals);
  SetValue(FParameter ? FParameter->ToDisplay(Stored) : Stored);
  // Taken after the decimals and the value are set, because Value() compares against exactly this
  // text.
  FShownText = text();
}

bool TMavaNumberField::Value(double& Stored) const {
  // The text shows the value rounded to the unit's decimals: reading it back
  // would change every value the user never touched.
  if (text() == FShownText) {
    // Without a Parameter and with 3 decimals, 1.23456 shows as 1.235 but comes back as 1.23456,
    // even if the user retypes 1.235.
    Stored = FStored;
    return true;
  }
  double V = 0;
  bool Relative = false;
  if (!NumInputTextToValue(text().toStdU16String(), false, V, Relative)) return false;
  Stored = FParameter ? FParameter->FromDisplay(V) : V;
  return true;
}
