/*
 * Edits a project's settings on tabs and lets nothing reach the caller until the whole form has
 * been accepted. Build creates the controls from a record and fills FReaders with closures that
 * copy the values back, returning false when a number cannot be read. Read runs them on a copy and
 * assigns it only if they all succeed; Execute shows the dialog again until that happens or the
 * user cancels. The closures point at the controls, so Build has to replace pages and readers
 * together.
 */
#include "app/gui/MavaProjectSettingsDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/gui/MavaShellWidgets.h"
#include "model/MavaProjectUnits.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "platform/gui/QtDialogFit.h"

namespace {

// Hands the new page's layout back through Form. The helpers in Build hold that same variable by
// reference, so this call redirects the rows that follow to the new page.
QWidget* Page(QTabWidget* Tabs, const char* Title, QFormLayout*& Form) {
  auto* W = new QWidget;
  Form = new QFormLayout(W);
  W->setProperty("orlavoSourceTitle", QString::fromUtf8(Title));
  Tabs->addTab(W, Tr(Title));
  return W;
}

// An index outside the list, as a damaged or newer record might hold, selects the first entry.
QComboBox* Choice(const std::vector<const char*>& Items, int Current) {
  auto* C = new QComboBox;
  for (const char* I : Items) C->addItem(Tr(I));
  C->setCurrentIndex(Current >= 0 && Current < (int)Items.size() ? Current : 0);
  return C;
}

// Red is in the lowest byte, so 0x0000FF is pure red and 0xFF0000 pure blue.
QColor ToQColor(std::uint32_t C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }
std::uint32_t FromQColor(const QColor& C) {
  // The parts are widened to unsigned before shifting, so the result is assembled without signed
  // arithmetic. Alpha is not kept.
  return std::uint32_t(C.red()) | (std::uint32_t(C.green()) << 8) | (std::uint32_t(C.blue()) << 16);
}

// The property is the stored value, which the click handler and the reader take back with toUInt;
// the style sheet only makes it visible.
void ShowColor(QPushButton* B, std::uint32_t C) {
  B->setStyleSheet(QString("background-color: %1").arg(ToQColor(C).name()));
  B->setProperty("orlavoColor", (uint)C);
}

}  // namespace

// Sets up the tab widget and the buttons only. Pages are made by Build, once there are values to
// show, and the buttons do no checking themselves.
TMavaProjectSettingsDialog::TMavaProjectSettingsDialog(const TMavaProjectUnits& Units, QWidget* Parent)
    : QDialog(Parent), FUnits(Units) {
  setObjectName("ProjectSettingsDialog");
  SetTrWindowTitle(this, "Project settings");
  auto* Layout = new QVBoxLayout(this);
  FTabs = new QTabWidget(this);
  Layout->addWidget(FTabs);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// May run repeatedly on one dialog. Deleting a page takes it out of the tab widget, so the loop
// ends when none is left.
void TMavaProjectSettingsDialog::Build(const TMavaProjectSettingsValues& V) {
  while (FTabs->count()) delete FTabs->widget(0);
  // These closures refer to the controls deleted above and must not survive them.
  FReaders.clear();
  // All distances share this one unit parameter, so they are labelled and read alike.
  const TMavaProjectUnitParameter* Len = FUnits.Dimensions();
  const TMavaProjectUnitParameter* Dens = FUnits.HydrostaticDensity();
  QFormLayout* F = nullptr;

  // Any text is acceptable, so this reader cannot fail; it returns true only to fit the common
  // signature.
  auto Text = [&](const char* Caption, const std::string& Value, std::string TMavaProjectSettingsValues::*Field) {
    auto* E = new QLineEdit(QString::fromStdString(Value));
    F->addRow(TrLabel(Caption), E);
    FReaders.push_back([E, Field](TMavaProjectSettingsValues& R) {
      R.*Field = E->text().toStdString();
      return true;
    });
  };
  // P gives the field its unit. Null stands for a plain number, which gets no suffix on its label.
  auto Number = [&](const char* Caption, const TMavaProjectUnitParameter* P, double Value,
                    double TMavaProjectSettingsValues::*Field) {
    auto* E = new TMavaNumberField(P, Value);
    E->setObjectName(QString::fromUtf8(Caption));
    // A unit without a symbol (specific gravity) is named in full.
    QString Suffix = P ? QString::fromStdString(P->GetUnitSuffix()) : QString();
    if (P && Suffix.isEmpty() && !P->GetUnitName().empty())
      Suffix = " (" + QString::fromStdString(P->GetUnitName()) + ")";
    auto* L = TrLabel(Caption);
    if (!Suffix.isEmpty()) L->setText(L->text() + Suffix);
    F->addRow(L, E);
    // Lets the caller reach the field just made, which the midship block needs in order to change
    // it when its box is ticked.
    FLastField = E;
    // Caption is kept as a bare pointer and used long after Build has returned, so callers must
    // pass string literals.
    FReaders.push_back([E, Field, Caption](TMavaProjectSettingsValues& R) {
      // The field is parsed into a local that starts with the old value, and the record is written
      // only after success.
      double X = R.*Field;
      if (!E->Value(X)) {
        MessageDlg(Translate("Invalid value") + ": " + Translate(Caption), mtError, mbOK);
        E->setFocus();
        return false;
      }
      R.*Field = X;
      return true;
    });
  };
  // Remembers the latest check box, so that a following control can be tied to it.
  QCheckBox* LastFlag = nullptr;
  auto Flag = [&](const char* Caption, bool Value, bool TMavaProjectSettingsValues::*Field) {
    auto* C = TrCheckBox(Caption);
    C->setChecked(Value);
    F->addRow(C);
    LastFlag = C;
    FReaders.push_back([C, Field](TMavaProjectSettingsValues& R) {
      R.*Field = C->isChecked();
      return true;
    });
  };
  // Store receives the position in Items, which makes the order of the captions part of the stored
  // format: moving an entry would change the meaning of saved projects.
  auto Pick = [&](const char* Caption, const std::vector<const char*>& Items, int Value, auto Store) {
    auto* C = Choice(Items, Value);
    F->addRow(TrLabel(Caption), C);
    FReaders.push_back([C, Store](TMavaProjectSettingsValues& R) {
      Store(R, C->currentIndex());
      return true;
    });
  };

  Page(FTabs, "General", F);
  Text("Project name", V.ProjectName, &TMavaProjectSettingsValues::ProjectName);
  Text("Designer", V.Designer, &TMavaProjectSettingsValues::Designer);
  Text("Comment", V.Comment, &TMavaProjectSettingsValues::Comment);
  Text("File created by", V.CreatedBy, &TMavaProjectSettingsValues::CreatedBy);
  Pick("Units", {"Metric", "Imperial"}, V.UnitSystem,
       [](TMavaProjectSettingsValues& R, int i) { R.UnitSystem = (std::uint8_t)i; });
  {
    auto* Notes = new QPlainTextEdit(QString::fromStdString(V.Notes));
    // The label takes a row of its own, leaving the notes the full width of the page.
    F->addRow(TrLabel("Enter your project notes below:"));
    F->addRow(Notes);
    FReaders.push_back([Notes](TMavaProjectSettingsValues& R) {
      R.Notes = Notes->toPlainText().toStdString();
      return true;
    });
  }

  Page(FTabs, "Main particulars", F);
  Number("Length", Len, V.Length, &TMavaProjectSettingsValues::Length);
  Number("Beam", Len, V.Beam, &TMavaProjectSettingsValues::Beam);
  Number("Draft", Len, V.Draft, &TMavaProjectSettingsValues::Draft);
  Number("Aft perpendicular", Len, V.AftPerpendicular, &TMavaProjectSettingsValues::AftPerpendicular);
  Number("Height base plane", Len, V.BasePlaneHeight, &TMavaProjectSettingsValues::BasePlaneHeight);
  Number("Centre plane", Len, V.CenterPlaneY, &TMavaProjectSettingsValues::CenterPlaneY);
  Flag("Default at 0.5*L", V.DefaultMidship, &TMavaProjectSettingsValues::DefaultMidship);
  {
    // Ticked, the field shows the default location, read only, and the
    // user's own value stays as it is; unticked, the user's value is typed.
    QCheckBox* Default = LastFlag;
    // Number pushes an ordinary reader for this field; the lines below wrap it so that the check
    // box is consulted first.
    Number("Midship location", Len, V.UserMidshipLocation, &TMavaProjectSettingsValues::UserMidshipLocation);
    TMavaNumberField* Midship = FLastField;
    // This reference points into the vector and is good only until the next push_back, so the
    // wrapping has to be finished before another control is added.
    auto& UserReader = FReaders.back();
    // The old reader is copied into the new closure before the assignment overwrites it. When the
    // box is ticked the test stops at its first half: the displayed default is not read, and the
    // user's own location in the record stays untouched.
    UserReader = [Default, Reader = UserReader](TMavaProjectSettingsValues& R) {
      return Default->isChecked() || Reader(R);
    };
    // A copy, because the toggle handler runs after Build has returned and V may no longer exist.
    const TMavaProjectSettingsValues Start = V;
    auto Show = [Midship, Start](bool Ticked) {
      // The location is worked out from the values the dialog opened with. Unticking therefore
      // brings back the starting user value, not something typed in between.
      TMavaProjectSettingsValues Shown = Start;
      Shown.DefaultMidship = Ticked;
      Midship->Show(ShownMidshipLocation(Shown));
      Midship->setEnabled(!Ticked);
    };
    // Called once by hand, because the signal fires only when the box changes and the field would
    // otherwise start in the wrong state.
    Show(Default->isChecked());
    connect(Default, &QCheckBox::toggled, this, Show);
  }
  Number("Water density", Dens, V.WaterDensity, &TMavaProjectSettingsValues::WaterDensity);
  // A coefficient has no dimension, hence no unit parameter.
  Number("Appendage coefficient", nullptr, V.AppendageCoefficient,
         &TMavaProjectSettingsValues::AppendageCoefficient);
  Pick("Shell thickness", {"Use mean shell thickness", "Actual thickness from layer settings"},
       V.ShellThicknessMode, [](TMavaProjectSettingsValues& R, int i) { R.ShellThicknessMode = (std::uint8_t)i; });
  Number("Mean shell thickness", Len, V.MeanShellThickness, &TMavaProjectSettingsValues::MeanShellThickness);

  Page(FTabs, "Conventions", F);
  Pick("Longitudinal reference", {"Aft perpendicular", "Forward perpendicular", "Midship", "Custom"},
       (int)V.LongitudinalReference,
       [](TMavaProjectSettingsValues& R, int i) { R.LongitudinalReference = (TMavaProjectRefPoint)i; });
  Number("Custom origin", Len, V.CustomOrigin, &TMavaProjectSettingsValues::CustomOrigin);
  Pick("Transverse reference", {"PS positive, SB negative", "SB positive, PS negative"},
       (int)V.TransverseReference,
       [](TMavaProjectSettingsValues& R, int i) { R.TransverseReference = (TMavaProjectTrvRefPoint)i; });
  Pick("Trim", {"Stern down negative", "Bow down negative"}, V.TrimConvention,
       [](TMavaProjectSettingsValues& R, int i) { R.TrimConvention = (std::uint8_t)i; });

  Page(FTabs, "Hydrostatics", F);
  // Here and in the other mode lists the index is stored as a single byte, with 0 for the first
  // caption.
  Pick("Coefficients based on", {"Dimensions from project settings", "Actual dimensions of submerged body"},
       V.CoefficientsBasis, [](TMavaProjectSettingsValues& R, int i) { R.CoefficientsBasis = (std::uint8_t)i; });
  Pick("Trim balancing", {"Exact", "Simplifed"}, V.TrimBalancing,
       [](TMavaProjectSettingsValues& R, int i) { R.TrimBalancing = (std::uint8_t)i; });
  Pick("Display tank names", {"Name", "Description", "Name and description", "Number", "Number and name",
                              "Number and description"},
       V.TankNamingMode, [](TMavaProjectSettingsValues& R, int i) { R.TankNamingMode = (std::uint8_t)i; });
  Flag("Shade underwater", V.ShadeUnderwater, &TMavaProjectSettingsValues::ShadeUnderwater);
  {
    auto* B = new QPushButton;
    ShowColor(B, V.UnderwaterColor);
    connect(B, &QPushButton::clicked, this, [this, B] {
      // The picker opens on the colour currently on the button, which may differ from the record's
      // if it was changed earlier in this session.
      const QColor C = QColorDialog::getColor(ToQColor(B->property("orlavoColor").toUInt()), this);
      // Cancelling the picker gives an invalid colour, which leaves the button as it is.
      if (C.isValid()) ShowColor(B, FromQColor(C));
    });
    F->addRow(TrLabel("Underwater colour"), B);
    FReaders.push_back([B](TMavaProjectSettingsValues& R) {
      R.UnderwaterColor = B->property("orlavoColor").toUInt();
      return true;
    });
  }
  Flag("Simplify intersections", V.SimplifyIntersections, &TMavaProjectSettingsValues::SimplifyIntersections);
  Flag("Disable surface check", V.DisableSurfaceCheck, &TMavaProjectSettingsValues::DisableSurfaceCheck);
  Flag("Snap to line", V.SnapToLine, &TMavaProjectSettingsValues::SnapToLine);

  Page(FTabs, "Reports", F);
  Text("Report header", V.ReportHeader, &TMavaProjectSettingsValues::ReportHeader);
  Text("Report footer", V.ReportFooter, &TMavaProjectSettingsValues::ReportFooter);
  Flag("Rotate large images", V.RotateLargeImages, &TMavaProjectSettingsValues::RotateLargeImages);

  Page(FTabs, "Stability", F);
  {
    // The five controls of the scale share one reader, so that the scale is stored as a whole or
    // not at all.
    auto* C = TrCheckBox("User defined scale");
    C->setChecked(V.GZScale.UserDefined);
    F->addRow(C);
    // The heel fields are plain numbers, while the GZ fields are lengths and use the project's
    // length unit.
    auto* MinHeel = new TMavaNumberField(nullptr, V.GZScale.MinHeel);
    auto* MaxHeel = new TMavaNumberField(nullptr, V.GZScale.MaxHeel);
    auto* MinGZ = new TMavaNumberField(Len, V.GZScale.MinGZ);
    auto* MaxGZ = new TMavaNumberField(Len, V.GZScale.MaxGZ);
    F->addRow(TrLabel("Minimum heel"), MinHeel);
    F->addRow(TrLabel("Maximum heel"), MaxHeel);
    F->addRow(TrLabel("Minimum GZ"), MinGZ);
    F->addRow(TrLabel("Maximum GZ"), MaxGZ);
    // Captures the control pointers by value; they stay good until Build deletes the pages and
    // clears the readers.
    FReaders.push_back([=](TMavaProjectSettingsValues& R) {
      // The fields write straight into this copy, so a failure halfway, say a good minimum heel
      // and an unreadable maximum, leaves R.GZScale as it was.
      TMavaGZScale S = R.GZScale;
      S.UserDefined = C->isChecked();
      // The limits are checked even when the scale is not ticked, and the first one that fails
      // ends the test. One message serves all four.
      if (!MinHeel->Value(S.MinHeel) || !MaxHeel->Value(S.MaxHeel) || !MinGZ->Value(S.MinGZ) ||
          !MaxGZ->Value(S.MaxGZ)) {
        MessageDlg(Translate("Invalid value") + ": " + Translate("User defined scale"), mtError, mbOK);
        return false;
      }
      R.GZScale = S;
      return true;
    });
  }
  Flag("Show wind silhouette in graphs", V.ShowWindSilhouette, &TMavaProjectSettingsValues::ShowWindSilhouette);
  Flag("Limit aft/fwd boundaries of graphs to hull extremes", V.LimitGraphsToHull,
       &TMavaProjectSettingsValues::LimitGraphsToHull);
  Flag("Apply crane moments to crane base", V.CraneMomentsToBase, &TMavaProjectSettingsValues::CraneMomentsToBase);

  Page(FTabs, "Longitudinal strength", F);
  Number("Interval for displaying results", Len, V.ResultInterval, &TMavaProjectSettingsValues::ResultInterval);
  Number("Moment of inertia", FUnits.MomentOfInertia(), V.MomentOfInertia,
         &TMavaProjectSettingsValues::MomentOfInertia);
  // The unit is part of the caption because the field has no unit parameter and so does not follow
  // the project's unit system.
  Number("Modulus of elasticity (N/mm2)", nullptr, V.ElasticModulus, &TMavaProjectSettingsValues::ElasticModulus);
  Pick("Envelope graph mode",
       {"Always show both envelopes", "Show the most critical envelope", "Show the relevant envelope(s)"},
       V.EnvelopeDisplay, [](TMavaProjectSettingsValues& R, int i) { R.EnvelopeDisplay = (std::uint8_t)i; });
  Flag("Use readout points", V.UseReadoutPoints, &TMavaProjectSettingsValues::UseReadoutPoints);
  Flag("Adjust incorrect boundaries", V.AdjustBoundaries, &TMavaProjectSettingsValues::AdjustBoundaries);
  Flag("Include calculation of torsion moment", V.TorsionMoment, &TMavaProjectSettingsValues::TorsionMoment);
  Flag("Calculate radius of gyration", V.RadiusOfGyration, &TMavaProjectSettingsValues::RadiusOfGyration);
}

// Prepares the dialog without showing it; Execute takes the same two steps before its loop.
void TMavaProjectSettingsDialog::Fill(const TMavaProjectSettingsValues& Values) {
  Build(Values);
  FitToContents();
}

// Has to follow Build, since the size depends on the pages that exist by then.
void TMavaProjectSettingsDialog::FitToContents() {
  // Every tab's title shows (no scroll arrows, no elided titles), and the
  // dialog opens large enough for its widest page.
  FTabs->setUsesScrollButtons(false);
  FTabs->setElideMode(Qt::ElideNone);
  FitDialogToContents(*this);
}

// Works on a copy that begins with the caller's values, so settings without a control pass through
// unchanged. The first reader that fails ends the run, which means one error message at a time and
// no partial result in Values.
bool TMavaProjectSettingsDialog::Read(TMavaProjectSettingsValues& Values) {
  TMavaProjectSettingsValues R = Values;
  for (auto& Reader : FReaders)
    if (!Reader(R)) return false;
  Values = R;
  return true;
}

// Returns true only after a complete read; on Cancel, Values keeps what it held, even if an
// earlier OK was refused.
bool TMavaProjectSettingsDialog::Execute(TMavaProjectSettingsValues& Values, int PageIndex) {
  Build(Values);
  FitToContents();
  // An index outside the tabs, such as -1, leaves the selection alone. The count is right only
  // after Build.
  if (PageIndex >= 0 && PageIndex < FTabs->count()) FTabs->setCurrentIndex(PageIndex);
  // The controls are not rebuilt between rounds, so after a refused OK the user finds the entries
  // as typed and can correct the one at fault.
  for (;;) {
    if (exec() != QDialog::Accepted) return false;
    if (Read(Values)) return true;
  }
}
