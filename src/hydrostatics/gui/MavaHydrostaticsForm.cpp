/*
 * Lets the user edit draft and trim ranges with a few report options, and turns them into a
 * hydrostatics report or into changed input for the caller. Setup loads a record into two range
 * panels and the tool bar actions, ReadInput gathers them back, and Execute wraps both around the
 * modal loop. Edits in either panel lead to UpdateCalculateEnabled, which decides whether
 * Calculate can be pressed. During a run FCalculating locks the ways out of the window, while
 * FStopRequested carries the user's abort to the step callback. Setup has to come before a
 * calculation, because it supplies the model.
 */
#include "hydrostatics/gui/MavaHydrostaticsForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "hydrostatics/gui/MavaPlainRangePanel.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "platform/gui/QtDialogFit.h"
#include "reports/MavaReportWriter.h"

namespace {
QString TrForm(const char* Text) { return QString::fromStdString(Translate(Text)); }
}  // namespace

TMavaHydrostaticsForm::TMavaHydrostaticsForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("HydrostaticsForm");
  setWindowTitle(TrForm("Hydrostatics"));
  // No border icons: the window closes through Accept and Cancel.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Its design size, on a smaller screen no larger than the screen.
  ResizeWithinScreen(*this, QSize(831, 680));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FRibbon = new QToolBar(this);
  FRibbon->setObjectName("Ribbon");
  FRibbon->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  layout->addWidget(FRibbon);
  FPanel = new QFrame(this);
  FPanel->setObjectName("Panel");
  FPanel->setFrameShape(QFrame::Panel);
  FPanel->setFrameShadow(QFrame::Sunken);
  layout->addWidget(FPanel, 1);
  FDraftInput = new TMavaPlainRangePanel(FPanel);
  FDraftInput->setObjectName("DraftInput");
  FDraftInput->SetTitle(Translate("Draft"));
  FTrimInput = new TMavaPlainRangePanel(FPanel);
  FTrimInput->setObjectName("TrimInput");
  FTrimInput->SetTitle(Translate("Trim"));
  for (TMavaPlainRangePanel* p : {FDraftInput, FTrimInput}) {
    p->OnDataChanged = [this] { UpdateCalculateEnabled(); };
    p->OnChangeInputMode = [this] { UpdateCalculateEnabled(); };
  }
  // Installed only now because a resize of the panel leads to PanelResize, which dereferences both
  // inputs.
  FPanel->installEventFilter(this);
  CreateActions();
}

void TMavaHydrostaticsForm::CreateActions() {
  QStyle* s = style();
  // Name serves as object name and as key in FActions, so it must match the strings given to
  // Action() elsewhere in the form.
  auto add = [this](const char* Name, const char* Caption, const char* Hint, QIcon Icon, std::function<void()> Run) {
    auto* a = new QAction(Icon, TrForm(Caption), this);
    a->setObjectName(Name);
    a->setToolTip(TrForm(Hint));
    a->setStatusTip(TrForm(Hint));
    connect(a, &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
    FActions[Name] = a;
    return a;
  };
  // Settings
  for (auto [name, caption, hint] :
       {std::tuple{"ShowHull", "Show hull", "Include a 3D view of the buoyant hull"},
        std::tuple{"UseWave", "Enable wave", "Enable the calculation of data in waves"},
        std::tuple{"IncludeGraph", "Curves of form", "Include curves of form in the report"}}) {
    // The init capture copies the pointer to the string literal, which outlives the loop variable.
    // FCurveType does not exist yet here, but the handler runs only when the action is triggered.
    QAction* a = add(name, caption, hint, s->standardIcon(QStyle::SP_FileDialogDetailedView), [this, name = name] {
      // The action has toggled itself; the curve type follows the graph.
      if (std::string(name) == "IncludeGraph") FCurveType->setEnabled(Action("IncludeGraph")->isChecked());
      UpdateCalculateEnabled();
    });
    a->setCheckable(true);
    FRibbon->addAction(a);
  }
  FHopperCombo = new QComboBox(this);
  FHopperCombo->setObjectName("HopperCombo");
  FHopperCombo->setMinimumWidth(100);
  FHopperCombo->setToolTip(TrForm("Hoppers"));
  // A widget in a tool bar is shown and hidden through the action that addWidget returns, so that
  // action is kept for Setup.
  FHopperItem = FRibbon->addWidget(FHopperCombo);
  auto* curveLabel = new QLabel(TrForm("Curves"), this);
  FRibbon->addWidget(curveLabel);
  FCurveType = new QComboBox(this);
  FCurveType->setObjectName("CurveType");
  FCurveType->setMinimumWidth(100);
  // The order matters: index 0 is a straight line and index 1 is smooth, which is how Setup maps
  // SmoothCurves to the index.
  FCurveType->addItem(TrForm("Line"));
  FCurveType->addItem(TrForm("Smooth"));
  FCurveType->setCurrentIndex(0);
  FRibbon->addWidget(FCurveType);
  // Calculate
  FCalculatePane = FRibbon->addSeparator();
  QAction* calculate = add("Calculate", "Calculate", "Start calculating hydrostatics",
                           s->standardIcon(QStyle::SP_MediaPlay), [this] { CalculateExecute(); });
  calculate->setShortcut(QKeySequence(Qt::Key_F9));
  FRibbon->addAction(calculate);
  FRibbon->addAction(add("AbortCalculation", "Abort", "Abort the calculation", s->standardIcon(QStyle::SP_MediaStop),
                         [this] { AbortCalculationExecute(); }));
  FRibbon->addSeparator();
  // Accept goes through done(), which checks the fields first, whereas Cancel asks before it
  // discards changes.
  FRibbon->addAction(add("CloseWindow", "Accept", "Close the window and accept changes",
                         s->standardIcon(QStyle::SP_DialogApplyButton), [this] { done(QDialog::Accepted); }));
  FRibbon->addAction(add("CancelEdit", "Cancel", "Close the window and ignore modifications",
                         s->standardIcon(QStyle::SP_DialogCancelButton), [this] { CancelEditExecute(); }));
}

// Gives null for an unknown name. Callers in this form dereference the result directly, so a
// renamed action must be renamed at its callers too.
QAction* TMavaHydrostaticsForm::Action(const std::string& Name) const {
  const auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

// Loads Input into the controls and keeps a copy in FSavedInput, against which Cancel later
// detects changes. The converters hold plain pointers to the model's units and dimensions, so the
// model must outlive the use of this window.
void TMavaHydrostaticsForm::Setup(TTavren& Model, const TMavaHydrostaticsInputData& Input, bool SettingsOnly,
                                  const std::string& Caption) {
  FModel = &Model;
  FSavedInput.Assign(Input);
  if (!Caption.empty()) setWindowTitle(QString::fromStdString(Caption));
  TMavaProjectUnits& units = *Model.ProjectUnits;
  const TMavaProjectDimensions* length = units.Dimensions();
  const int decimals = length->Decimals;
  FTrimInput->SetTitle(Translate("Trim"));
  // Trims are entered and read as the project shows them (the report's
  // headers too): a project that shows trims by the stern as positive gets
  // its own sign, while the record keeps the calculation's (bow down
  // positive).
  TMavaProjectUnits* signs = &units;
  // Typed values are converted to the stored unit first and then given the project's sign; showing
  // them runs the same steps backwards. For example, if the units match and the project shows
  // stern trim as positive, a typed 0.5 is stored as -0.5. The converters must be set before
  // SetRange, which formats its texts with them.
  FTrimInput->SetConverters([length, signs](double V) { return signs->ApplyTrimSign(length->FromDisplay(V)); },
                            [length, signs](double V) { return length->ToDisplay(signs->ApplyTrimSign(V)); },
                            decimals);
  FTrimInput->SetRange(Input.Trims);
  FDraftInput->SetTitle(Translate("Draft"));
  // Drafts are heights: they pass through the origin's height.
  TMavaProjectUnits* u = &units;
  FDraftInput->SetConverters([u](double V) { return u->DisplayToZ(V); }, [u](double V) { return u->ZToDisplay(V); },
                             decimals);
  FDraftInput->SetRange(Input.Drafts);
  Action("AbortCalculation")->setEnabled(false);
  FHopperItem->setVisible(false);
  if (!SettingsOnly) {
    Action("ShowHull")->setVisible(false);
  } else {
    Action("Calculate")->setVisible(false);
    // Hiding is not enough, since CalculateExecute tests the enabled flag and can be called
    // directly.
    Action("Calculate")->setEnabled(false);
    Action("AbortCalculation")->setVisible(false);
    Action("ShowHull")->setVisible(true);
    FCalculatePane->setVisible(false);
  }
  // setChecked does not emit triggered, so the handlers from CreateActions stay silent and the
  // curve type has to be enabled separately below.
  Action("UseWave")->setChecked(Input.UseWave);
  Action("IncludeGraph")->setChecked(Input.IncludeGraph);
  Action("ShowHull")->setChecked(Input.ShowHull);
  FCurveType->setCurrentIndex(Input.SmoothCurves ? 1 : 0);
  FCurveType->setEnabled(Input.IncludeGraph);
  // Filling the panels raises no change callbacks, so the button state is worked out here once.
  if (!SettingsOnly) UpdateCalculateEnabled();
  PanelResize();
}

// The layout is stored on acceptance and on cancelling alike, but Input changes only on
// acceptance. By then done() has refused unreadable fields, so ReadInput does not fall back to
// empty lists.
bool TMavaHydrostaticsForm::Execute(TTavren& Model, TMavaHydrostaticsInputData& Input, bool SettingsOnly,
                                    const std::string& Caption) {
  Setup(Model, Input, SettingsOnly, Caption);
  setResult(QDialog::Rejected);
  const bool ok = exec() == QDialog::Accepted;
  if (OnStoreLayout) OnStoreLayout(this);
  if (ok) Input = ReadInput();
  return ok;
}

void TMavaHydrostaticsForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (OnRestoreLayout) OnRestoreLayout(this);
  // Restoring the layout may change the window size, so the two inputs are placed again
  // afterwards.
  PanelResize();
}

// Works at any moment, even with half-typed numbers: a panel that cannot be read yields an empty
// value list. HopperMode has no control feeding it here and is carried over from the saved record.
TMavaHydrostaticsInputData TMavaHydrostaticsForm::ReadInput() const {
  TMavaHydrostaticsControls controls;
  controls.Drafts = FDraftInput->GetRange();
  controls.Trims = FTrimInput->GetRange();
  controls.UseWave = Action("UseWave")->isChecked();
  controls.IncludeGraph = Action("IncludeGraph")->isChecked();
  controls.ShowHull = Action("ShowHull")->isChecked();
  controls.CurveTypeIndex = FCurveType->currentIndex();
  controls.HopperMode = FSavedInput.HopperMode;
  return ReadHydrostaticsInput(controls);
}

void TMavaHydrostaticsForm::UpdateCalculateEnabled() {
  // isVisible is the action's own flag, not whether the window is on screen. It is false once
  // Setup has hidden Calculate, and returning here keeps later edits from enabling it again.
  if (!Action("Calculate")->isVisible() && FModel) return;
  Action("Calculate")->setEnabled(!FCalculating && HydrostaticsCanCalculate(ReadInput()));
}

// Runs the report in the calling thread and stays responsive by pumping events from the step
// callback. The result is shown only after the controls are restored.
void TMavaHydrostaticsForm::CalculateExecute() {
  // One run at a time: the button is disabled while one runs, and the
  // shortcut or a queued click must not start a second one inside it.
  if (FCalculating || !FModel || !Action("Calculate")->isEnabled()) return;
  TMavaEdit& edit = *FModel->Edit;
  // This flag belongs to the model's edit object, so a run that this form did not start is
  // respected as well.
  if (edit.CalculationRunning) return;
  FCalculating = true;
  FStopRequested = false;
  Action("AbortCalculation")->setEnabled(true);
  Action("Calculate")->setEnabled(false);
  for (const char* name : {"CloseWindow", "CancelEdit"}) Action(name)->setEnabled(false);
  FDraftInput->setEnabled(false);
  FTrimInput->setEnabled(false);
  edit.OnCalculationStep = [this](void*, bool& Abort) {
    // User input runs here on purpose: it is how Abort is pressed. Closing
    // and a second Calculate are refused meanwhile.
    QCoreApplication::processEvents();
    // Tested after the events are processed, so an Abort pressed during this step takes effect in
    // the same step.
    if (FStopRequested) Abort = true;
  };
  TReportLines lines;
  TReportPictures pictures;
  // Read once before the run. The option buttons stay enabled, so ticking Enable wave meanwhile
  // changes the next run and not this one.
  const TMavaHydrostaticsInputData input = ReadInput();
  // Restores the form in its destructor, hence also when the calculation throws. The callback
  // captures this form and must not stay behind in the edit object. FCalculating is cleared before
  // UpdateCalculateEnabled, which would otherwise leave Calculate disabled.
  struct TEnd {
    TMavaHydrostaticsForm* F;
    TMavaEdit& E;
    ~TEnd() {
      E.OnCalculationStep = nullptr;
      F->FCalculating = false;
      F->Action("AbortCalculation")->setEnabled(false);
      for (const char* name : {"CloseWindow", "CancelEdit"}) F->Action(name)->setEnabled(true);
      F->FDraftInput->setEnabled(true);
      F->FTrimInput->setEnabled(true);
      F->UpdateCalculateEnabled();
    }
  };
  bool made = false;
  {
    TEnd end{this, edit};
    made = edit.DesignHydrostaticsReport(lines, pictures, Translate("Hydrostatics"), input, 1);
  }
  // An abort wins even if the report was completed: nothing is shown and the collected pictures
  // are released.
  if (FStopRequested) {
    MessageDlg(Translate("Calculation aborted."), mtInformation, mbOK);
    ReleaseObjectList(&pictures);
  } else if (made) {
    edit.ShowReport(lines, Translate("Hydrostatics report"), pictures);
  }
}

// Only raises the flag; the calculation ends once its step callback reports the abort.
// CalculateExecute clears the flag at the next start.
void TMavaHydrostaticsForm::AbortCalculationExecute() {
  FStopRequested = true;
  QCoreApplication::processEvents();
}

// Compares the controls with the record from Setup and asks only if they differ. Unreadable fields
// do not hold the user back, since the result is Rejected.
void TMavaHydrostaticsForm::CancelEditExecute() {
  if (FCalculating) return;
  const TMavaHydrostaticsInputData current = ReadInput();
  if (current.Modified(FSavedInput) &&
      MessageDlg(Translate("The data has been modified. Do you want to discard all changes?"), mtWarning, mbYesNo) !=
          mrYes)
    return;
  QDialog::done(QDialog::Rejected);
}

void TMavaHydrostaticsForm::done(int Result) {
  // While a calculation runs the only way out is Abort.
  if (FCalculating) return;
  // Accepted with a field that is no number, the record would get a list
  // without values in place of the user's drafts or trims.
  if (Result == QDialog::Accepted)
    for (TMavaPlainRangePanel* panel : {FDraftInput, FTrimInput}) {
      std::string refused;
      if (panel->Readable(refused)) continue;
      MessageDlg(Translate("Invalid value") + ": " + refused, mtError, mbOK);
      panel->setFocus();
      return;
    }
  QDialog::done(Result);
}

// Escape arrives here, and so does closing the window, because QDialog::closeEvent calls reject.
// Both therefore get the question about unsaved changes.
void TMavaHydrostaticsForm::reject() {
  if (FCalculating) return;
  CancelEditExecute();
}

void TMavaHydrostaticsForm::closeEvent(QCloseEvent* Event) {
  if (FCalculating) {
    Event->ignore();
    return;
  }
  QDialog::closeEvent(Event);
}

// Passes the event on after placing the inputs, so the panel still handles its own resize.
bool TMavaHydrostaticsForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FPanel && Event->type() == QEvent::Resize) PanelResize();
  return QDialog::eventFilter(Watched, Event);
}

// Places both inputs from the panel's inner size and the screen's resolution, with 96 dots per
// inch when there is no screen. The computed positions start at zero, so the frame's offset is
// added: with client.left() at 1, a Left of 10 becomes 11.
void TMavaHydrostaticsForm::PanelResize() {
  const QScreen* screen = this->screen();
  const int ppi = screen ? static_cast<int>(screen->logicalDotsPerInch()) : 96;
  const QRect client = FPanel->contentsRect();
  const TMavaHydrostaticsPanelLayout layout = HydrostaticsPanelLayout(client.width(), client.height(), ppi);
  FDraftInput->setGeometry(client.left() + layout.Draft.Left, client.top() + layout.Draft.Top, layout.Draft.Width,
                           layout.Draft.Height);
  FTrimInput->setGeometry(client.left() + layout.Trim.Left, client.top() + layout.Trim.Top, layout.Trim.Width,
                          layout.Trim.Height);
}
