/*
 * Builds a tabbed form from a preferences record and copies the controls' values back into a
 * record once the user accepts. The helpers in Fill create a control with its starting value and
 * push a closure into FReaders that stores that control's value; Read runs those closures in
 * order. The closures hold raw pointers to widgets on the tabs, so pages and readers have to be
 * discarded together, as Fill does at its start. Execute ties it together as Fill, modal loop,
 * Read, so a cancelled dialog leaves the caller's record untouched.
 */
#include "app/gui/MavaPreferencesDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/gui/MavaShellWidgets.h"
#include "platform/gui/QtDialogFit.h"

namespace {

// Adds an empty form page and returns its layout for the rows to come. The tab widget takes
// ownership of the page, and the untranslated title stays on it as a property beside the
// translated tab text.
QFormLayout* Page(QTabWidget* Tabs, const char* Title) {
  auto* W = new QWidget;
  auto* F = new QFormLayout(W);
  W->setProperty("orlavoSourceTitle", QString::fromUtf8(Title));
  Tabs->addTab(W, Tr(Title));
  return F;
}

// Red is in the lowest byte and blue in the third, the reverse of the usual RGB notation: 0xFF8000
// gives red 0, green 128, blue 255. Bits above the third byte are dropped.
QColor ToQColor(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }
TColor FromQColor(const QColor& C) { return TColor(C.red() | (C.green() << 8) | (C.blue() << 16)); }

// "UnderWaterColor" -> "Under water colour": the property names are the
// colours' captions.
QString ColorCaption(const std::string& Name) {
  // A space goes in only where a capital follows a character that is not one, so a run of capitals
  // stays together. All but the first letter become lower case: "UnderWaterColor" turns into
  // "Under water color" and, after the suffix is cut, "Under water" is what gets translated.
  std::string Words;
  for (std::size_t i = 0; i < Name.size(); ++i) {
    const char c = Name[i];
    if (i > 0 && std::isupper((unsigned char)c) && !std::isupper((unsigned char)Name[i - 1])) Words += ' ';
    Words += Words.empty() ? c : (char)std::tolower((unsigned char)c);
  }
  // The suffix is six characters with its space, and the text must be longer than that, so a bare
  // "Color" keeps its caption.
  if (Words.size() > 6 && Words.compare(Words.size() - 6, 6, " color") == 0) Words.resize(Words.size() - 6);
  return Tr(Words);
}

// Language codes shown by their own names ("Deutsch"), English first.
QString LanguageCaption(const std::string& Code) {
  // An empty code counts as English, like "en".
  if (Code.empty() || Code == "en") return "English";
  const QLocale L(QString::fromStdString(Code));
  const QString Native = L.nativeLanguageName();
  // A locale without a native name falls back to the bare code, so an entry is not left blank.
  return Native.isEmpty() ? QString::fromStdString(Code) : Native + " (" + QString::fromStdString(Code) + ")";
}

}  // namespace

// Only the frame is made here; the tabs need values and come with Fill. The buttons merely end the
// modal loop, and the values are collected afterwards in Execute.
TMavaPreferencesDialog::TMavaPreferencesDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName("PreferencesDialog");
  SetTrWindowTitle(this, "Preferences");
  auto* Layout = new QVBoxLayout(this);
  FTabs = new QTabWidget(this);
  Layout->addWidget(FTabs);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Can be called again on the same dialog: deleting a page also removes it from the tab widget,
// which is what brings the count down to zero and ends the loop.
void TMavaPreferencesDialog::Fill(const TMavaPreferencesDialogData& D) {
  while (FTabs->count()) delete FTabs->widget(0);
  // The old readers point at controls that have just been deleted, so they must be gone before
  // Read can run again.
  FReaders.clear();
  using TData = TMavaPreferencesDialogData;
  // The helpers below capture F by reference and add their row to whichever page was assigned
  // last, so Page has to be called before the first of them.
  QFormLayout* F = nullptr;
  // The member pointer says which field the box edits. The reader copies C and Field because it
  // outlives this call, while D and F do not.
  auto Flag = [&](const char* Caption, bool TData::*Field) {
    auto* C = TrCheckBox(Caption);
    C->setChecked(D.*Field);
    F->addRow(C);
    FReaders.push_back([C, Field](TData& R) { R.*Field = C->isChecked(); });
  };
  // Serves fields of different numeric types: the value passes through int and is cast back to the
  // field's own type when read. A value outside Min to Max is shown, and stored on OK, as the
  // nearest limit.
  auto Int = [&](const char* Caption, auto TData::*Field, int Min, int Max) {
    auto* S = new QSpinBox;
    // The range comes before the value because a new spin box stops at 99 and would cut an undo
    // limit of 500 down to that.
    S->setRange(Min, Max);
    S->setValue((int)(D.*Field));
    S->setObjectName(QString::fromUtf8(Caption));
    F->addRow(TrLabel(Caption), S);
    FReaders.push_back([S, Field](TData& R) { R.*Field = static_cast<std::remove_reference_t<decltype(R.*Field)>>(S->value()); });
  };
  // The position in Items is the number handed to Store, so the order of the captions must match
  // the values of the enumeration they stand for.
  auto Pick = [&](const char* Caption, const std::vector<const char*>& Items, int Current, auto Store) {
    auto* C = new QComboBox;
    for (const char* I : Items) C->addItem(Tr(I));
    // An index outside the list selects the first entry instead of leaving the box without a
    // selection.
    C->setCurrentIndex(Current >= 0 && Current < (int)Items.size() ? Current : 0);
    F->addRow(TrLabel(Caption), C);
    FReaders.push_back([C, Store](TData& R) { Store(R, C->currentIndex()); });
  };

  F = Page(FTabs, "General");
  {
    auto* C = new QComboBox;
    C->setObjectName("Language");
    // Stays 0 when the stored language is not in the list, which selects the first entry.
    int Current = 0;
    for (std::size_t i = 0; i < D.Languages.size(); ++i) {
      C->addItem(LanguageCaption(D.Languages[i]), QString::fromStdString(D.Languages[i]));
      if (D.Languages[i] == D.Language) Current = (int)i;
    }
    // With no languages to offer, the single entry carries a null string, so the reader stores an
    // empty code.
    if (C->count() == 0) C->addItem("English", QString());
    C->setCurrentIndex(Current);
    F->addRow(TrLabel("Language"), C);
    FReaders.push_back([C](TData& R) { R.Language = C->currentData().toString().toStdString(); });
  }
  Flag("Show fuzzy translations", &TData::LanguageShowFuzzyEntries);
  Flag("Reopen last project at start", &TData::ReopenLastproject);
  Int("Maximum undo memory (MB)", &TData::MaxUndoMemory, 10, 100000);
  Pick("Coordinate order", {"Z, X, Y", "X, Y, Z"}, D.CoordinateOrder,
       [](TData& R, int i) { R.CoordinateOrder = (TMavaCoordinateOrder)i; });
  Pick("Default longitudinal reference", {"Aft perpendicular", "Forward perpendicular", "Midship", "Custom"},
       (int)D.DefaultRefPoint, [](TData& R, int i) { R.DefaultRefPoint = (TMavaProjectRefPoint)i; });
  Pick("Default transverse reference", {"PS positive, SB negative", "SB positive, PS negative"},
       (int)D.DefaultTransverseReference,
       [](TData& R, int i) { R.DefaultTransverseReference = (TMavaProjectTrvRefPoint)i; });

  F = Page(FTabs, "Viewports");
  Flag("Hide the viewport buttons automatically", &TData::AutoHideViewportButtons);
  Flag("Show surface edges", &TData::ShowSurfaceEdges);
  Pick("Background", {"Solid colour", "Gradient"}, D.WallpaperMode,
       [](TData& R, int i) { R.WallpaperMode = (TMavaViewportWallpaperMode)i; });
  Int("Point size", &TData::PointSize, 1, 10);
  Int("Crease edge thickness", &TData::CreaseEdgeThickness, 1, 2);
  Int("Small font height", &TData::ViewportSmallFontHeight, 6, 40);
  Int("Normal font height", &TData::ViewportNormalFontHeight, 6, 60);

  {
    // This page is built by hand because it needs a scrolling grid instead of a form; it sets the
    // same title property that Page does.
    auto* W = new QWidget;
    W->setProperty("orlavoSourceTitle", QString("Colours"));
    auto* Scroll = new TMavaWholeScrollArea;
    Scroll->setWidgetResizable(true);
    auto* Inner = new QWidget;
    auto* Grid = new QGridLayout(Inner);
    for (std::size_t i = 0; i < D.Colors.size(); ++i) {
      auto* B = new QPushButton;
      B->setFixedWidth(60);
      auto Show = [B](TColor C) {
        B->setStyleSheet(QString("background-color: %1").arg(ToQColor(C).name()));
        // The property holds the colour until Read asks for it; the style sheet only displays it.
        B->setProperty("orlavoColor", (int)C);
      };
      Show(D.Colors[i].second);
      connect(B, &QPushButton::clicked, this, [this, B, Show] {
        const QColor C = QColorDialog::getColor(ToQColor(B->property("orlavoColor").toInt()), this);
        // A cancelled colour picker returns an invalid colour, and the button then keeps the one
        // it had.
        if (C.isValid()) Show(FromQColor(C));
      });
      // Two colours share a row, each using a label column and a button column: colour 5 lands in
      // row 2 with its label in column 2 and its button in column 3.
      const int Row = (int)i / 2, Col = ((int)i % 2) * 2;
      auto* L = new QLabel(ColorCaption(D.Colors[i].first));
      L->setTextFormat(Qt::PlainText);
      Grid->addWidget(L, Row, Col);
      Grid->addWidget(B, Row, Col + 1);
      // Colours are matched by position, not by name. The check covers a record with fewer colours
      // than the one the page was built from.
      FReaders.push_back([B, i](TData& R) {
        if (i < R.Colors.size()) R.Colors[i].second = B->property("orlavoColor").toInt();
      });
    }
    Scroll->setWidget(Inner);
    auto* L = new QVBoxLayout(W);
    L->addWidget(Scroll);
    FTabs->addTab(W, Tr("Colours"));
  }

  F = Page(FTabs, "Reports");
  Flag("Show page numbers", &TData::HTMLShowPageNumbers);
  Flag("Include project settings in loading condition reports", &TData::LoadCaseIncludeProjectSettings);
  Flag("Include calculation settings", &TData::IncludeCalculationSettings);
  Flag("Include sectional area curve", &TData::IncludeSectionalAreaCurve);
  Flag("Include weight curve", &TData::IncludeWeightCurve);
  Flag("Include load curve", &TData::IncludeLoadCurve);
  Flag("Include deflection curve", &TData::IncludeDeflectionCurve);

  F = Page(FTabs, "Tanks and loading");
  Flag("Include waterplane area of tanks", &TData::TanksIncludeWaterplaneArea);
  Int("Tank transparency", &TData::TankTransparency, 0, 255);
  Int("Hull transparency in loading conditions", &TData::LoadCaseHullTransparency, 0, 255);
  Int("Tank transparency in loading conditions", &TData::LoadCaseTankTransparency, 0, 255);
  Int("Skeleton transparency", &TData::SkeletonAlpha, 0, 255);
  // Every tab title whole, and the dialog as large as its largest page.
  FTabs->setUsesScrollButtons(false);
  FTabs->setElideMode(Qt::ElideNone);
  FitDialogToContents(*this);
}

// Fields that have no control here keep whatever Data held before.
void TMavaPreferencesDialog::Read(TMavaPreferencesDialogData& Data) const {
  for (const auto& Reader : FReaders) Reader(Data);
}

// Data is both the starting point and the target. No reader can reject its input, so one round of
// the dialog is enough.
bool TMavaPreferencesDialog::Execute(TMavaPreferencesDialogData& Data) {
  Fill(Data);
  if (exec() != QDialog::Accepted) return false;
  Read(Data);
  return true;
}
