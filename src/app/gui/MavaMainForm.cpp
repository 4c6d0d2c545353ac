/*
 * Builds the main window around one TTavren model and ties the two together: commands become
 * actions, menu entries and ribbon buttons that act on the model, and the model answers through
 * callbacks that refresh the title, menus and status text. The first show leads to FormShow, which
 * reads the preferences, checks OpenGL and opens a model; closing goes through FormClose, which
 * may refuse. UpdateMenu brings command states, the file claim and the title up to date, and
 * FCalculating shuts the commands off while RunCalculation holds the model.
 */
#include "app/gui/MavaMainForm.h"

#include "app/gui/MavaBackgroundImagesDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "app/MavaExceptionLogger.h"
#include "app/MavaFormStorage.h"
#include "app/MavaLanguageSupport.h"
#include "app/MavaMainRibbon.h"
#include "app/MavaProjectSettingsEdit.h"
#include "app/gui/MavaCriticalPointsDlg.h"
#include "exchange/gui/MavaImportDataDlg.h"
#include "app/gui/MavaEditProjectUnitsDlg.h"
#include "model/gui/MavaControlPointForm.h"
#include "model/gui/MavaSelectLayersDialog.h"
#include "app/gui/MavaPreferencesDlg.h"
#include "app/gui/MavaProgressBar.h"
#include "app/gui/MavaProjectSettingsDlg.h"
#include "app/gui/MavaShellWidgets.h"
#include "app/gui/MavaViewportWindows.h"
#include "app/gui/MavaFormStorageGui.h"
#include "hydrostatics/gui/MavaHydrostaticsForm.h"
#include "model/MavaProjectSettings.h"
#include "reports/MavaReportViewerWindow.h"
#include "reports/gui/MavaReportViewer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaCrashRecovery.h"
#include "model/MavaEdit.h"
#include "model/MavaFileClaims.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUndo.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/gui/MavaReferenceImageDraw.h"
#include "model/MavaDraftMarkSection.h"
#include "viewports/gui/MavaMDIFrame.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "ui/ColorTools.h"
#include "ui/ThemeTools.h"
#include "ui/RibbonBuilder.h"
#include "ui/gui/Ribbon.h"
#include "ui/gui/RibbonPaneView.h"
#include "ui/gui/RibbonGlyphs.h"
#include "ui/gui/RibbonFileMenuItem.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "foundation/MavaFileTools.h"
#include <QDir>

// Makes a short-lived context on an offscreen surface, so that the OpenGL version is known without
// any viewport having drawn. When no context can be made or made current, Info goes back without
// Valid being set, and the caller must test that before it uses the numbers.
TOpenGLInfo ReadOpenGLInfo() {
  TOpenGLInfo Info;
  QOffscreenSurface Surface;
  Surface.create();
  QOpenGLContext Context;
  if (!Context.create() || !Context.makeCurrent(&Surface)) return Info;
  QOpenGLFunctions* F = Context.functions();
  auto Text = [F](GLenum Name) {
    const GLubyte* S = F->glGetString(Name);
    // glGetString returns null on failure, and a std::string must not be built from a null
    // pointer.
    return S ? std::string(reinterpret_cast<const char*>(S)) : std::string();
  };
  Info.Version = Text(GL_VERSION);
  Info.Vendor = Text(GL_VENDOR);
  Info.Renderer = Text(GL_RENDERER);
  Info.Major = Context.format().majorVersion();
  Info.Minor = Context.format().minorVersion();
  Info.Valid = true;
  Context.doneCurrent();
  return Info;
}

// Sets up in the order of dependence: the model, the viewport area and its windows, the progress
// bar, then the commands and what is made from them, and last the callbacks and the event filter.
// The start-up work that may ask the user something waits for FormShow, when the window is on
// screen.
TMainForm::TMainForm(const TMainFormOptions& Options, QWidget* Parent)
    : QMainWindow(Parent), FOptions(Options), FModel(TTavren::Create()) {
  setObjectName("MainForm");
  resize(1200, 800);
  // The preferences hold a plain pointer to this window from here on; the destructor clears it
  // before the model goes. The same holds for the windows, the control-point form and the progress
  // bar handed to the model below.
  FModel->Preferences->Shell = this;
  // Reference pictures are drawn by the viewports' OpenGL code, which the
  // model reaches through these hooks.
  InstallReferenceImageHooks(*FModel);
  InstallDraughtMarkDrawing(*FModel);

  FCentral = new QWidget(this);
  FCentralLayout = new QVBoxLayout(FCentral);
  FCentralLayout->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(FCentral);
  FFrame = new TMavaMDIFrame;
  FFrame->setObjectName("ViewportWindows");
  // The frame is made without a parent; adding it to the layout makes FCentral its owner.
  SetViewportArea(FFrame);
  FWindows = std::make_unique<TMavaViewportWindows>(*FModel, *FFrame);
  FModel->Edit->Window = FWindows.get();
  // A tool window beside the viewports; picking a control point fills it.
  FControlPointForm = new TMavaControlPointForm(*FModel, this);
  FControlPointForm->setWindowFlags(Qt::Tool);
  FControlPointForm->setWindowTitle(Tr("Control point"));
  FModel->ControlPointForm = FControlPointForm;
  // False tells the model that the user cancelled, and Faces is then left as it came in.
  FModel->Edit->OnSelectLayerFaces = [this](std::vector<TMavaSubdivisionControlFace*>& Faces) {
    TMavaSelectLayersDialog Dialog(this);
    if (!Dialog.Execute(*FModel, 0)) return false;
    Dialog.CollectFaces(Faces);
    return true;
  };
  // Layers works in both directions: it goes into the dialog and is replaced by the checked layers
  // only when the dialog is accepted.
  FModel->Edit->OnSelectCompartmentLayers = [this](std::vector<TMavaSubdivisionLayer*>& Layers) {
    TMavaSelectLayersDialog Dialog(this);
    if (!Dialog.Execute(*FModel, 2, Layers)) return false;
    Layers = Dialog.CheckedLayers();
    return true;
  };
  OnCreateDefaultViewport = [](TMainForm& Form) { Form.Windows().CreateDefaultWindows(); };

  FProgress = new TMavaProgressBar(this, FOptions.ProgressClock);
  // A new bar stands half full; the window's bar starts idle, showing its status text.
  FProgress->SetPosition64(0);
  FCancel = new QPushButton(Tr("Cancel"), this);
  FCancel->setObjectName("CancelCalculation");
  // Keeps the untranslated caption with the button, whose visible text is already a translation
  // and could not serve as the source for another language.
  FCancel->setProperty("orlavoSourceText", QString("Cancel"));
  FCancel->setEnabled(false);
  // Only raises a flag. The click arrives while the calculation is still on the stack below it,
  // and the calculation reads the flag at its next step.
  connect(FCancel, &QPushButton::clicked, this, [this] { FAbortRequested = true; });
  statusBar()->addWidget(FProgress, 1);
  statusBar()->addPermanentWidget(FCancel);
  FModel->ProgressBar = FProgress;

  // The order of these four matters: CreateMenus makes one action per command, CreateRibbon looks
  // those actions up by id, and the model's events come last because their handlers reach into the
  // menus and the ribbon.
  CreateCommands();
  CreateMenus();
  CreateRibbon();
  AttachModelEvents();
  // Reports show in the viewer window, which keeps its layout for the run;
  // a tool or test that installed a window of its own keeps it.
  if (TMavaReportViewerFactory Installed = SetReportViewerFactory(nullptr)) {
    // Asking with a null factory takes out the one installed, so the one found has to be put back
    // here.
    SetReportViewerFactory(std::move(Installed));
  } else {
    SetReportViewerFactory(ReportViewerFactory([](QWidget* Window) { RestoreFormLayout(Window); },
                                               [](QWidget* Window) { StoreFormLayout(Window); }));
    // Lets the destructor remove the factory only when this window installed it.
    FInstalledViewer = true;
  }

  // The logger is shared by the whole program and these two handlers capture this window, so the
  // destructor has to clear them.
  ExceptionLogger().OnBugReport = [this] { OnBugReport(); };
  ExceptionLogger().OnShowReport = [this](const std::string& Report) {
    if (QGuiApplication::clipboard()) QGuiApplication::clipboard()->setText(QString::fromStdString(Report));
    QMessageBox Box(QMessageBox::Critical, Tr("Critical program error!"), QString::fromStdString(Report),
                    QMessageBox::Ok, this);
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
  };
  FCommands.OnException = [](const std::exception* E, const std::string& Where) {
    ExceptionLogger().HandleException(E, Where);
  };
  UpdateCaption();
  UpdateMenu();
  // The filter sits on the application, because a key goes to the widget that has the focus and
  // the main window alone would not see it. It is installed last, when the ribbon and the actions
  // it uses exist.
  qApp->installEventFilter(this);
}

// Takes the wiring apart before the things it connects: first the filter and the shared handlers,
// then the pointers and callbacks the model holds, then the viewports, and the model last.
// Anything the model does while it is being freed then finds no way back into a window that is
// half gone.
TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  if (FInstalledViewer) SetReportViewerFactory(nullptr);
  DetachModelEvents();
  ExceptionLogger().OnBugReport = nullptr;
  ExceptionLogger().OnShowReport = nullptr;
  FModel->Preferences->Shell = nullptr;
  FModel->ProgressBar = nullptr;
  FModel->Edit->Window = nullptr;
  FModel->ControlPointForm = nullptr;
  FModel->Edit->OnSelectLayerFaces = nullptr;
  FModel->Edit->OnSelectCompartmentLayers = nullptr;
  // The viewports of the central area unregister from the model while it still exists.
  FWindows.reset();
  // Left to Qt, this child would be deleted only in the base class's destructor, after the members
  // and with them the model are gone.
  delete FCentral;
  FCentral = nullptr;
  FModel.reset();
  ClearFormStorage();
}

// Gives null for an unknown id, and for any id until CreateMenus has filled FActions.
QAction* TMainForm::Action(const std::string& Id) const {
  const auto It = FActions.find(Id);
  return It == FActions.end() ? nullptr : It->second;
}

// Registers every command with its texts, its shortcut and the function that runs it. A State
// function is not evaluated here but at each UpdateMenu, so it has to be quick and read the model
// afresh. The functions hold a reference to the model, which holds good because FModel is set once
// and freed only in the destructor.
void TMainForm::CreateCommands() {
  TTavren& M = *FModel;
  // Gathers the facts anew at each call; the rule that turns them into states is in
  // FileCommandStates.
  auto Files = [&M] {
    TMavaFileCommandInput In;
    In.HasControlPoints = M.Surface->NumberOfControlPoints() > 0;
    In.Modified = M.GetFileChanged();
    In.HasFileName = M.FileNameValid;
    In.ReadOnly = M.ReadOnly;
    return FileCommandStates(In);
  };
  // Returns the new command itself, so that the caller can set its picture, state or separator in
  // the same statement.
  auto Add = [this](const char* Id, const char* Caption, const char* Menu, const char* Hint, const char* Shortcut,
                   std::function<void()> Execute) -> TMavaCommand& {
    TMavaCommand& C = FCommands.Add(Id, Caption, Menu, std::move(Execute));
    C.Hint = Hint;
    C.Shortcut = Shortcut;
    return C;
  };
  Add("file.new", "&New", "&File", "Start a new, empty model", "Ctrl+N", [this] { NewModelExecute(); }).ImageName =
      "new";
  Add("file.open", "&Open...", "&File", "Open a model file", "Ctrl+O", [&M] { M.Edit->OpenFileDialog(); })
      .ImageName = "open";
  TMavaCommand& Save = Add("file.save", "&Save", "&File", "Save the model", "Ctrl+S", [&M] { M.Edit->SaveFile(); });
  Save.ImageName = "save";
  // The three values are enabled, checked and visible, in that order; a command that is no toggle
  // gives false for the second.
  Save.State = [Files] { return TMavaCommandState{Files().Save, false, true}; };
  Add("file.saveas", "Save &as...", "&File", "Save the model under a new name", "Ctrl+Shift+S", [&M] {
    M.Edit->SaveFileAs();
  }).State = [Files] { return TMavaCommandState{Files().SaveAs, false, true}; };
  TMavaCommand& Print =
      Add("file.print", "&Print...", "&File", "Print the view of the active viewport window", "Ctrl+P",
          [this] { FWindows->PrintActive(); });
  Print.ImageName = "print";
  Print.State = [this] { return TMavaCommandState{FWindows->Count() > 0, false, true}; };
  Add("file.exit", "E&xit", "&File", "Close the program", "Ctrl+Q", [this] { close(); }).SeparatorBefore = true;
  TMavaCommand& Undo = Add("edit.undo", "&Undo", "&Edit", "Undo the last change", "Ctrl+Z", [&M] { M.Edit->Undo(); });
  Undo.ImageName = "undo";
  Undo.State = [&M] {
    // Undo restores the snapshot before the current one; only at the newest
    // state is the present state taken first, so one snapshot is enough there.
    const std::int32_t Count = M.NumberOfUndoObjects();
    // The test Count > 0 must stand before UndoObject(Count - 1), which would otherwise be asked
    // for index -1. With one snapshot at position 1 that is not a LastState, AtNewest holds and
    // Undo is enabled. At position 1 of 3 it does not hold, and as 1 is below 2, Undo is disabled.
    const bool AtNewest = M.UndoPosition == Count && Count > 0 && !M.UndoObject(Count - 1)->LastState;
    return TMavaCommandState{M.UndoPosition >= 2 || (AtNewest && M.UndoPosition >= 1), false, true};
  };
  TMavaCommand& Redo =
      Add("edit.redo", "&Redo", "&Edit", "Redo the change undone last", "Ctrl+Y", [&M] { M.Edit->Redo(); });
  Redo.ImageName = "redo";
  // With three snapshots, position 2 leaves one to redo, while position 3 is the end and disables
  // the command.
  Redo.State = [&M] { return TMavaCommandState{M.UndoPosition < M.NumberOfUndoObjects(), false, true}; };
  // Three commands ask for this at every menu update, so the walk over the layers runs three
  // times; anything added here should stay cheap.
  auto Selection = [&M] {
    TMavaSelectionCommandInput In;
    TMavaSubdivisionSurface& S = *M.Surface;
    In.SelectedItems = M.NumberOfSelectedItems();
    In.ActivePoint = M.GetActiveControlPoint() != nullptr;
    In.SelectedFaces = S.NumberOfSelectedControlFaces();
    In.Layers = S.NumberOfLayers();
    for (std::int32_t i = 0; i < S.NumberOfLayers(); ++i)
      if (S.GetLayer(i)->NumberOfItems() == 0) ++In.EmptyLayers;
    return SelectionCommandStates(In);
  };
  TMavaCommand& Deselect = Add("edit.deselectall", "&Deselect all", "&Edit",
                               "Clear the selection of points, edges, faces and curves", "",
                               [&M] { M.Edit->DeselectAll(); });
  Deselect.SeparatorBefore = true;
  Deselect.State = [Selection] { return TMavaCommandState{Selection().DeselectAll, false, true}; };
  Add("edit.copyfaces", "&Copy selected faces", "&Edit", "Copy the selected control faces", "", [&M] {
    M.Edit->CopySelectedFaces();
  }).State = [Selection] { return TMavaCommandState{Selection().CopyFaces, false, true}; };
  Add("edit.deleteemptylayers", "Delete &empty layers", "&Edit", "Remove the layers that hold no faces", "", [&M] {
    M.Edit->DeleteEmptyLayers(false);
  }).State = [Selection] { return TMavaCommandState{Selection().DeleteEmptyLayers, false, true}; };
  // The modelling and export commands act on the net: nothing to do without faces.
  auto HasFaces = [&M] { return TMavaCommandState{M.Surface->NumberOfControlFaces() > 0, false, true}; };
  TMavaCommand& Check = Add(
      "edit.checkmodel", "Check &model", "&Edit",
      "Find double edges, edges with more than two faces and faces turned against their neighbours", "", [&M] {
        // The message needs both a check that ran and a clean result. LastModelCheck is read only
        // after CheckModel has returned true, so it belongs to this check and not to an earlier
        // one.
        if (M.Edit->CheckModel(false, true) && M.Edit->LastModelCheck.Clean())
          MessageDlg(Translate("The control net has no faults."), mtInformation);
      });
  Check.SeparatorBefore = true;
  Check.ImageName = "checkmodel";
  Check.State = HasFaces;
  Add("edit.creasebyangle", "Crease edges by &angle...", "&Edit",
      "Crease the edges between faces that meet at a given angle or more", "",
      [&M] { M.Edit->CreaseEdgesByAngle(false); }).State = HasFaces;
  Add("edit.uncreasebyangle", "Remove creases by a&ngle...", "&Edit",
      "Remove the crease of the edges between faces that meet at a given angle or more", "",
      [&M] { M.Edit->CreaseEdgesByAngle(true); }).State = HasFaces;
  Add("import.chines", "&Chines...", "&Import", "Build a hull through chine curves read from a text file", "",
      [&M] { M.Edit->ImportChines(); });
  Add("import.coordinates", "C&oordinates...", "&Import", "Add control points read from a text file", "",
      [&M] { M.Edit->ImportCoordinates(); });
  Add("import.part", "&Part...", "&Import", "Add the faces of a part file to the hull", "",
      [&M] { M.Edit->ImportPart(); });
  Add("import.stl", "ST&L...", "&Import", "Replace the model by the triangles of an STL file", "",
      [&M] { M.Edit->ImportSTL(); });
  Add("import.vrml", "&VRML...", "&Import", "Replace the model by the face sets of a VRML 1.0 file", "",
      [&M] { M.Edit->ImportVRML(); });
  Add("import.markers", "&Markers...", "&Import",
      "Add the curves of a marker file, a DXF drawing or an IGES file as markers", "",
      [&M] { M.Edit->ImportMarkers(); });
  Add("import.surface", "S&urface...", "&Import", "Fit a new hull through curves read from a text file", "",
      [&M] { M.Edit->ImportSurface(); });
  Add("import.offsets", "O&ffsets...", "&Import", "Build a new hull from a table of offsets", "",
      [&M] { M.Edit->ImportOffsets(); });
  Add("import.modeldata", "&Data from another model...", "&Import",
      "Import markers, tanks, loading conditions and more from another model file", "", [this, &M] {
        if (RunImportDataDialog(M, this)) RequestUpdateMenu();
      });
  Add("export.markers", "&Markers...", "E&xport", "Write the markers to a marker file", "",
      [&M] { M.Edit->ExportMarkers(); }).State = [&M] {
    return TMavaCommandState{M.NumberOfMarkers() > 0, false, true};
  };
  Add("export.controlpoints", "&Control points...", "E&xport", "Write the control points to a text file", "",
      [&M] { M.Edit->ExportCoordinates(true); }).State = [&M] {
    return TMavaCommandState{M.Surface->NumberOfControlPoints() > 0, false, true};
  };
  Add("export.coordinates", "&Surface points...", "E&xport",
      "Write the points of the subdivided surface to a text file", "",
      [&M] { M.Edit->ExportCoordinates(false); }).State = HasFaces;
  // Shared by the exports made from station curves: without a station they would have nothing to
  // write, even if the model has faces.
  auto HasStations = [&M] { return TMavaCommandState{M.NumberOfStations() > 0, false, true}; };
  Add("export.stations", "S&tations...", "E&xport", "Write the station curves to a text file", "",
      [&M] { M.Edit->ExportStations(); }).State = HasStations;
  Add("export.offsets", "&Offsets...", "E&xport", "Write a table of offsets to a text file", "",
      [&M] { M.Edit->ExportOffsets(); }).State = HasStations;
  Add("export.ghs", "&GHS...", "E&xport", "Write the station sections for GHS", "",
      [&M] { M.Edit->ExportGHS(); }).State = HasStations;
  Add("export.obj", "&Wavefront OBJ...", "E&xport", "Write the surface or the control net as a Wavefront file", "",
      [&M] { M.Edit->ExportObj(); }).State = HasFaces;
  Add("export.stl", "ST&L...", "E&xport", "Write the surface as triangles to an STL file", "",
      [&M] { M.Edit->ExportSTL(nullptr); }).State = HasFaces;
  Add("export.dxf2d", "DXF &2D polylines...", "E&xport",
      "Write the stations, waterlines and buttocks laid out flat to a DXF drawing", "",
      [&M] { M.Edit->ExportDXF2DPolylines(); }).State = [&M] {
    // One curve of any of the three kinds is enough, so a model with no stations but one waterline
    // can be exported.
    return TMavaCommandState{M.NumberOfStations() + M.NumberOfWaterlines() + M.NumberOfButtocks() > 0, false, true};
  };
  Add("export.dxf3dcurves", "DXF &3D curves...", "E&xport",
      "Write the visible curves and the crease edges in 3D to a DXF drawing", "",
      [&M] { M.Edit->ExportDXF3DCurves(); }).State = HasFaces;
  Add("export.dxfsurface", "DXF s&urface...", "E&xport",
      "Write the visible layers of the surface as polyface meshes to a DXF drawing", "",
      [&M] { M.Edit->ExportDXFSurface(); }).State = HasFaces;
  Add("export.part", "&Part...", "E&xport", "Write the selected faces, or those of chosen layers, to a part file", "",
      [&M] { M.Edit->ExportPartFile(); }).State = HasFaces;
  TMavaCommand& PointWindow = Add("view.controlpoint", "&Control point window", "&View",
                                  "The coordinates of the active control point, to read and type", "", [this] {
                                    if (!FControlPointForm) return;
                                    if (FControlPointForm->isVisible()) {
                                      FControlPointForm->hide();
                                    } else {
                                      FControlPointForm->show();
                                      FControlPointForm->raise();
                                    }
                                  });
  PointWindow.Checkable = true;
  // The check mark follows the window's real visibility and not a flag, so closing the window by
  // its own frame clears the mark at the next update.
  PointWindow.State = [this] {
    return TMavaCommandState{true, FControlPointForm && FControlPointForm->isVisible(), true};
  };
  TMavaCommand& Zoom =
      Add("view.zoomextents", "&Zoom to fit", "&View", "Fit the model into the active viewport window", "Ctrl+E",
          [this] {
            // The command is enabled by the count of windows, but the viewport asked for can still
            // be null, so it is tested before use.
            if (TMavaOpenGLViewport* V = FWindows->Viewport(0)) V->ZoomExtents(true);
          });
  Zoom.ImageName = "zoomextents";
  Zoom.State = [this] { return TMavaCommandState{FWindows->Count() > 0, false, true}; };
  // The ribbon holds every command but Exit, so the menu bar may go; its
  // shortcuts stay, since the window itself carries every action.
  TMavaCommand& MenuBar = Add("view.menubar", "&Menu bar", "&View",
                              "Show or hide the menu bar above the ribbon", "", [this] { ShowMenuBar(!FMenuBarShown); });
  MenuBar.Checkable = true;
  MenuBar.State = [this] { return TMavaCommandState{true, FMenuBarShown, true}; };
  Add("project.settings", "&Project settings...", "&Project",
      "Main particulars, conventions and report texts of the project", "", [&M] { EditProjectSettings(M, 0); })
      .ImageName = "settings";
  Add("project.units", "&Units...", "&Project", "Units of measure of the project", "",
      [this] { EditUnitsExecute(); });
  Add("project.criticalpoints", "&Critical points...", "&Project",
      "Openings, deck and margin lines, connections and other points whose immersion matters", "",
      [&M] { M.Edit->EditCriticalPoints(); });
  Add("view.backgroundimages", "&Background images...", "&View", "Reference pictures behind the viewports", "",
      [&M] {
        // One undo step for the whole session, or nothing when cancelled.
        M.Edit->EditBackgroundImages(0);
      });
  Add("view.loadbackgroundimage", "&Load background image...", "&View",
      "Add a picture file as a reference picture behind the viewports", "", [&M] {
        M.Edit->AddBackgroundImagesUndoable(Translate("Load background image"),
                                            [&M] { M.Edit->LoadBackgroundImage(nullptr, 0); });
      });
  Add("view.pastebackgroundimage", "&Paste background image", "&View",
      "Add the picture on the clipboard as a reference picture behind the viewports", "", [&M] {
        // The picture is read before an undo step is begun, so a clipboard without one ends with a
        // message and leaves the undo list alone.
        const QImage Picture = QGuiApplication::clipboard()->image();
        if (Picture.isNull()) {
          MessageDlg(Translate("The clipboard holds no picture."), mtInformation);
          return;
        }
        M.Edit->AddBackgroundImagesUndoable(Translate("Paste background image"),
                                            [&M, &Picture] {
                                              // Picture is a local captured by reference, so this
                                              // function has to run before the command returns and
                                              // must not be kept for later.
                                              M.Edit->PasteBackgroundImage(Picture, 0);
                                              M.Redraw();
                                            });
      });
  TMavaCommand& Hydrostatics =
      Add("calculations.hydrostatics", "&Hydrostatics...", "&Calculations",
          "Hydrostatics table over drafts and trims, with curves of form", "", [this] { HydrostaticsDialogExecute(); });
  Hydrostatics.ImageName = "hydrostatics";
  Hydrostatics.State = HasFaces;
  Add("calculations.designhydrostatics", "&Design hydrostatics...", "&Calculations",
      "The hull upright at the design draft: its properties, layers and sectional areas", "",
      [&M] { M.Edit->DesignHydrostatics(); })
      .State = HasFaces;
  Add("calculations.bonjean", "&Bonjean curves...", "&Calculations",
      "Area below a series of heights and its centre, at every station", "", [&M] { M.Edit->BonjeanCurves(); })
      .State = HasFaces;
  Add("calculations.draughtmarks", "D&raught marks...", "&Calculations",
      "The draught marks and the formulas between the drafts at the perpendiculars and at the marks", "",
      [&M] { M.Edit->ShowDraughtMarkTables(); });
  // The dialog can change the recent files and the skin, so both are taken up at once.
  // ApplyRibbonStyle compares the styles itself and leaves the ribbon alone when the skin is still
  // the same.
  Add("tools.preferences", "&Preferences...", "&Tools", "Settings of the program", "", [this] {
    FModel->Preferences->Edit(FOptions.SafeMode);
    RebuildRecentFileMenu();
    ApplyRibbonStyle();
  });
  // The captions name the views as the windows' titles do.
  Add("window.new3d", "New pe&rspective view", "&Window", "A new viewport window with a perspective view", "",
      [this] { FWindows->CreateViewportWindow(VPerspective); })
      .ImageName = "view3d";
  Add("window.newprofile", "New &profile (right view)", "&Window",
      "A new viewport window with a profile, bow to the right", "",
      [this] { FWindows->CreateViewportWindow(VRight); });
  Add("window.newbodyplan", "New &body plan (front view)", "&Window",
      "A new viewport window with a body plan", "", [this] { FWindows->CreateViewportWindow(VFront); });
  Add("window.newplan", "New p&lan (top view)", "&Window", "A new viewport window with a plan, bow to the right",
      "", [this] { FWindows->CreateViewportWindow(VTop); });
  Add("window.tile", "&Tile", "&Window", "Arrange the viewport windows side by side", "",
      [this] { FFrame->Tile(true); }).SeparatorBefore = true;
  Add("window.cascade", "&Cascade", "&Window", "Arrange the viewport windows one over another", "",
      [this] { FFrame->Cascade(true); });
  Add("help.about", "&About Orlavo", "&Help", "Version of the program", "", [this] { AboutExecute(); });
  AddRibbonControlCommands();
}

// Works in two passes: one menu for each menu name the commands use, then one action for each
// command. The menus must all exist before the second pass, which finds the menu of a command by
// its untranslated name.
void TMainForm::CreateMenus() {
  for (const std::string& MenuName : FCommands.Menus()) {
    if (MenuName.empty()) continue;  // the ribbon's combo boxes: no menu entry
    QMenu* Menu = menuBar()->addMenu(Tr(MenuName));
    Menu->setProperty("orlavoSourceTitle", QString::fromStdString(MenuName));
    // What a command can act on changes without an event the window hears
    // of (a point picked, a window closed): states are asked again at every
    // open of a menu, and at every shortcut (eventFilter).
    connect(Menu, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
    FMenus[MenuName] = Menu;
  }
  for (const auto& C : FCommands.Commands()) {
    auto* A = new QAction(Tr(C->Caption), this);
    A->setObjectName(QString::fromStdString(C->Id));
    A->setStatusTip(Tr(C->Hint));
    A->setToolTip(Tr(C->Hint).toHtmlEscaped());
    // The ribbon's buttons bind to this action and take these two from it.
    A->setProperty("ImageName", QString::fromStdString(C->ImageName));
    A->setProperty("HelpContext", C->HelpContext);
    if (!C->Shortcut.empty()) A->setShortcut(QKeySequence(QString::fromStdString(C->Shortcut)));
    A->setCheckable(C->Checkable);
    // The action keeps the id and runs the command through FCommands.Execute, so a menu entry, a
    // shortcut and a ribbon button bound to this action take the same path.
    const std::string Id = C->Id;
    connect(A, &QAction::triggered, this, [this, Id] {
      FCommands.Execute(Id);
      // Asked for and not done at once: the command may have set off several requests already, and
      // these join into one update after it has ended.
      RequestUpdateMenu();
    });
    FActions[Id] = A;
    // The window carries every action as well, so that the shortcuts work
    // while the menu bar is hidden.
    addAction(A);
    const auto Found = FMenus.find(C->Menu);
    // A command without a menu still has its action and its shortcut; only the entry is left out.
    if (Found == FMenus.end()) continue;
    QMenu* Menu = Found->second;
    // Puts the recent files ahead of Exit. As Exit also asks for a separator, the File menu ends
    // with a separator, Recent files, a separator and Exit. The submenu hangs on this id, and
    // without such a command FRecentMenu stays unset, which is why its users test it.
    if (C->Id == "file.exit") {
      Menu->addSeparator();
      FRecentMenu = Menu->addMenu(Tr("Recent &files"));
      FRecentMenu->setObjectName("RecentFiles");
    }
    if (C->SeparatorBefore) Menu->addSeparator();
    Menu->addAction(A);
  }
  // The ribbon's drop-down does not exist yet, so this fills the menu alone; CreateRibbon fills
  // the drop-down once it has made it.
  RebuildRecentFileMenu();
}

// Needs the actions of CreateMenus, since the description names commands by id and ActionOf turns
// these into actions. The drop-down for recent files is made before BuildRibbon, which asks for it
// through DropdownOf.
void TMainForm::CreateRibbon() {
  FRibbon = new TRibbon(FCentral);
  // Index 0 puts the ribbon above the viewport area, which the constructor has already added to
  // the layout.
  FCentralLayout->insertWidget(0, FRibbon);
  FRibbon->SetGlyphNames(TRibbonGlyphs::Available());
  FRecentDropdown = std::make_unique<TRibbonDropdownQMenu>(FRibbon);
  FRecentDropdown->Menu()->setObjectName("RecentFilesDropdown");
  FRecentDropdown->PrepareDropdownMenu(FRibbon->Control().Appearance());
  // States are asked again when the drop-down opens, as for the menus, and
  // the files' claims are read again.
  connect(FRecentDropdown->Menu(), &QMenu::aboutToShow, this, [this] {
    UpdateMenu();
    RefreshRecentFileClaims();
  });
  TRibbonBuildServices S;
  S.ActionOf = [this](const std::string& Id) { return Action(Id); };
  // Only the Open button has a drop-down; null tells the builder that a command has none.
  S.DropdownOf = [this](const std::string& Id) -> IRibbonDropdownMenu* {
    return Id == "file.open" ? FRecentDropdown.get() : nullptr;
  };
  S.ImageIndexOf = FRibbon->ImageIndexResolver();
  BuildRibbon(MainRibbonDescription(), FRibbon->Control(), FRibbon, S);
  FRibbon->Control().SetTabIndex(0);
  SetupRibbonControls();
  ApplyRibbonStyle();
  RebuildRecentFileDropdown();
}

// Takes the style from the skin index of the preferences, and only when the index names a style
// other than the present one. Calling it again is therefore cheap, apart from the ribbon controls,
// which are updated each time.
void TMainForm::ApplyRibbonStyle() {
  if (!FRibbon) return;
  TRibbonStyle Style;
  if (RibbonStyleFromIndex(FModel->Preferences->GetSkinIndex(), Style) && Style != FRibbon->Control().Style()) {
    FRibbon->SetStyle(Style);
    RebuildRecentFileDropdown();  // the stand-in previews take the new colours
    // During the constructor the window has not been shown, and the colour scheme is left to
    // FormShow, which applies it at the first show in any case.
    if (FShown) ReapplyColorScheme();
  }
  UpdateRibbonControls();
}

// Keeps a flag of its own, because a menu bar counts as not visible to Qt as long as its window is
// not shown. setChecked does not emit triggered, so setting the check mark does not run the
// command again.
void TMainForm::ShowMenuBar(bool Show) {
  FMenuBarShown = Show;
  menuBar()->setVisible(Show);
  if (QAction* A = Action("view.menubar")) A->setChecked(Show);
}

// Fills the drop-down with richer entries than the File menu: folder, date, version, last editor
// and a preview picture. Each file shown is opened to read its preview, so this is heavier than an
// update of states and runs only when the list or the style changes. The claims are added at the
// end by RefreshRecentFileClaims.
void TMainForm::RebuildRecentFileDropdown() {
  if (!FRecentDropdown) return;
  QMenu* Menu = FRecentDropdown->Menu();
  // clear deletes the actions the menu owns, so no pointer to an entry may be kept across a
  // rebuild.
  Menu->clear();
  const std::vector<std::string>& Files = FModel->Edit->RecentFiles;
  const std::string Me = CurrentUserName();
  // The preview is 16:9 and 76 pixels high at 96 pixels per inch, in the
  // device pixels the menu is painted in.
  const int PreviewHeight = qRound(76 * FRibbon->devicePixelRatioF());
  int Shown = 0;
  for (const std::string& Recent : Files) {
    // Shown rises only after the test for existence, so missing files use up none of the ten
    // places.
    if (Shown == 10) break;
    const std::string Name = HasExtension(Recent, ".ovm") ? Recent : Recent + ".ovm";
    const QFileInfo Info(QString::fromStdString(Name));
    // Only files that are there: the File menu keeps the whole list.
    if (!Info.exists()) continue;
    ++Shown;
    QString Caption = Info.fileName();
    // Qt reads a single & in a menu text as the mark of a shortcut letter, so a file named A&B
    // must be written as A&&B to show its name.
    Caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* Item = new TRibbonFileMenuItem(Caption, Menu);
    Item->FileName = Info.absoluteFilePath();
    Item->Folder = QDir::toNativeSeparators(Info.absolutePath());
    Item->DateText = QString::fromStdString(RecentFileDateText(Info.lastModified(), QDateTime::currentDateTime()));
    TMavaFileBuffer Buffer;
    TMavaFileBufferPreviewData Preview;
    // A file whose preview cannot be read keeps its entry with name, folder and date, and gets the
    // plain picture below.
    if (Buffer.LoadPreview(Name, Preview)) {
      if (Preview.HasHeader) Item->VersionText = QString::fromStdString(VersionToString(Preview.FileVersion, true));
      // The editor is named only when it is somebody else; the user's own files show no name.
      if (!Preview.UserName.empty() && Preview.UserName != Me) Item->EditedBy = QString::fromStdString(Preview.UserName);
      if (!Preview.Image.isNull())
        Item->Preview = Preview.Image.scaled(PreviewHeight * 16 / 9, PreviewHeight, Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
    }
    // An entry is as high as its picture: a file saved without a preview
    // gets a plain one in the gutter's colour, so its detail lines have room.
    if (Item->Preview.isNull()) {
      // Has the full size a preview may take. At a pixel ratio of 1 that is 135 by 76, as 76 * 16
      // / 9 is 135.1 and the integer division drops the rest; at 1.5 it is 202 by 114.
      Item->Preview = QImage(PreviewHeight * 16 / 9, PreviewHeight, QImage::Format_ARGB32);
      Item->Preview.fill(ToQColor(FRibbon->Control().Appearance().Headercolor()));
    }
    Menu->addAction(Item);
    // Name is captured by value, because the list of recent files can change before the entry is
    // clicked. CheckSaveChanges comes first, so a user who cancels there keeps the present model.
    connect(Item, &QAction::triggered, this, [this, Name] {
      if (FModel->Edit->CheckSaveChanges()) OpenModel(Name);
      RequestUpdateMenu();
    });
  }
  RefreshRecentFileClaims();
}

// Reads again who holds each file, without rebuilding the entries or their pictures. It runs after
// each rebuild and at each opening of the drop-down, since other users can take or release a file
// in between.
void TMainForm::RefreshRecentFileClaims() {
  if (!FRecentDropdown) return;
  for (QAction* A : FRecentDropdown->Menu()->actions()) {
    auto* Item = dynamic_cast<TRibbonFileMenuItem*>(A);
    if (!Item) continue;
    // Both values are cleared first, so that a claim given up since the last look does not stay on
    // the entry.
    Item->Locked = false;
    Item->LockedBy.clear();
    // The claim is asked for only when the file is there; a missing file gets a disabled entry and
    // costs no claim check.
    const bool Exists = QFileInfo::exists(Item->FileName);
    Item->setEnabled(Exists && !FCalculating);
    if (Exists) {
      std::string Claimant;
      bool Active = false;
      FModel->Edit->CheckClaim(Item->FileName.toStdString(), Claimant, Active, false);
      Item->Locked = Active;
      // An active claim can come without a name, and the entry then speaks of another user instead
      // of showing an empty text.
      if (Active) Item->LockedBy = QString::fromStdString(Claimant.empty() ? Translate("another user") : Claimant);
    }
    Item->Publish(*FRecentDropdown);
  }
}

// Translates again from the source texts held in FCommands and in the keys of FMenus, not from the
// texts on screen. Changing language several times in a run therefore loses nothing, and going
// back to English works like any other change.
void TMainForm::Retranslate() {
  for (const auto& C : FCommands.Commands()) {
    QAction* A = Action(C->Id);
    A->setText(Tr(C->Caption));
    A->setStatusTip(Tr(C->Hint));
    A->setToolTip(Tr(C->Hint).toHtmlEscaped());
  }
  for (const auto& [Name, Menu] : FMenus) Menu->setTitle(Tr(Name));
  if (FRecentMenu) FRecentMenu->setTitle(Tr("Recent &files"));
  if (FRibbon) RetranslateRibbon(FRibbon->Control());
  RetranslateRibbonControls();
  RebuildRecentFileMenu();
  // The top-level widgets include tool windows and dialogs open at the moment, so these change
  // language as well.
  for (QWidget* W : QApplication::topLevelWidgets()) RetranslateWidgets(W);
  // The title and the status text are put together at run time from translated pieces and present
  // values, so they are composed anew.
  UpdateCaption();
  UpdateGeometryInfo();
}

// Builds the File menu's list of all recent files, missing ones included but disabled, and then
// the ribbon's drop-down from the same list. Having both rebuilt here keeps them from showing
// different files.
void TMainForm::RebuildRecentFileMenu() {
  if (!FRecentMenu) return;
  FRecentMenu->clear();
  const std::vector<std::string>& Files = FModel->Edit->RecentFiles;
  for (int i = 0; i < (int)Files.size(); ++i) {
    // The list holds names without their extension.
    const std::string Name = HasExtension(Files[i], ".ovm") ? Files[i] : Files[i] + ".ovm";
    std::string Claimant;
    bool Active = false;
    const bool Exists = QFileInfo::exists(QString::fromStdString(Name));
    // Only existing files are asked about: a claim check of a missing file
    // on an unreachable share would wait for its time-out.
    if (Exists) FModel->Edit->CheckClaim(Name, Claimant, Active, false);
    auto* A =
        FRecentMenu->addAction(QString::fromStdString(RecentFileCaption(i, Files[i], Exists && Active, Claimant)));
    A->setEnabled(Exists);
    connect(A, &QAction::triggered, this, [this, Name] {
      if (FModel->Edit->CheckSaveChanges()) OpenModel(Name);
      RequestUpdateMenu();
    });
  }
  // Opening a recent file is a command like any other: not while a
  // calculation holds the model.
  FRecentMenu->setEnabled(!Files.empty() && !FCalculating);
  RebuildRecentFileDropdown();
}

// Asks every command for its state and passes the answer to its action, which menus, shortcuts and
// ribbon buttons share. It is called directly where the states must be right at once, as when a
// menu opens or a shortcut is pressed, and through RequestUpdateMenu elsewhere.
void TMainForm::UpdateMenu() {
  // Lowered first: this run answers a request still waiting, whose timer then does nothing, while
  // a request made during the run can set a new one.
  FUpdatePending = false;
  // Verifying reads the claim file: at most once a second.
  const qint64 Now = QDateTime::currentMSecsSinceEpoch();
  // A negative time lets the first call through. After a check at 5000 ms, a call at 5999 skips
  // the claim file and one at 6000 reads it again.
  if (FLastClaimCheck < 0 || Now - FLastClaimCheck >= 1000) {
    // Stamped before the call, so that an update set off from within VerifyClaim does not verify a
    // second time.
    FLastClaimCheck = Now;
    FModel->Edit->VerifyClaim();
  }
  for (const auto& C : FCommands.Commands()) {
    QAction* A = Action(C->Id);
    if (!A) continue;
    const TMavaCommandState S = FCommands.StateOf(*C);
    // A running calculation overrides whatever the command says about itself. RunCalculation
    // relies on this, because it lets user input through.
    A->setEnabled(S.Enabled && !FCalculating);
    if (C->Checkable) A->setChecked(S.Checked);
    A->setVisible(S.Visible);
  }
  // The recent files are not commands of FCommands, so the loop above does not reach them; the
  // submenu here and the entries of the drop-down below are disabled on their own.
  if (FRecentMenu) FRecentMenu->setEnabled(!FModel->Edit->RecentFiles.empty() && !FCalculating);
  UpdateRibbonControls();
  if (FRecentDropdown)
    for (QAction* A : FRecentDropdown->Menu()->actions())
      if (auto* Item = dynamic_cast<TRibbonFileMenuItem*>(A))
        Item->setEnabled(!FCalculating && QFileInfo::exists(Item->FileName));
  UpdateCaption();
}

// Joins requests: ten calls within one handler lead to one UpdateMenu when control returns to the
// event loop. If UpdateMenu has run directly in the meantime, the flag is down and the timer does
// nothing. The timer is bound to this window and lapses with it.
void TMainForm::RequestUpdateMenu() {
  if (FUpdatePending) return;
  FUpdatePending = true;
  QTimer::singleShot(0, this, [this] {
    if (FUpdatePending) UpdateMenu();
  });
}

void TMainForm::UpdateCaption() {
  // While a file is read the title keeps the model on screen: a refused
  // file's name never shows over the model that stays.
  if (FModel->OpeningFile) return;
  // Shows the file's name without its folder, followed by the marks that apply, for example
  // "Orlavo - hull.ovm * [read only]" for a changed model that is read only.
  QString Caption = "Orlavo - " + QFileInfo(QString::fromStdString(FModel->GetFilename())).fileName();
  if (FModel->GetFileChanged()) Caption += " *";
  if (FModel->ReadOnly) Caption += " [" + Tr("read only") + "]";
  if (FOptions.SafeMode) Caption += " (" + Tr("Safe mode") + ")";
  setWindowTitle(Caption);
}

// The three counts fill the %s marks in order, so a plain box reads 8 points, 12 edges, 6 faces.
// They are counts of the control net and not of the subdivided surface.
void TMainForm::UpdateGeometryInfo() {
  const TMavaSubdivisionSurface& S = *FModel->Surface;
  FProgress->SetStatusText(FillIn(Translate("%s points, %s edges, %s faces"),
                                  {std::to_string(S.NumberOfControlPoints()), std::to_string(S.NumberOfControlEdges()),
                                   std::to_string(S.NumberOfControlFaces())}));
}

// Points the model's callbacks at this window. Every one of them but OnProcessMessages captures
// this, so DetachModelEvents has to run before the window's parts go away.
void TMainForm::AttachModelEvents() {
  TTavren& M = *FModel;
  // The title shows the change at once, while the command states wait for the joined update, since
  // one edit can raise several events.
  M.OnFileChanged = [this](TTavren*) {
    UpdateCaption();
    RequestUpdateMenu();
  };
  M.OnUpdateUndoData = [this](TTavren*) { RequestUpdateMenu(); };
  M.OnUpdateRecentFileList = [this](TTavren*) { RebuildRecentFileMenu(); };
  M.OnUpdateGeometryInfo = [this](TTavren*) { UpdateGeometryInfo(); };
  M.OnUpdateBackgroundImages = [this](TTavren*) { FillReferenceImages(); };
  M.OnAfterOpenFile = [this](TTavren*) { TavrenAfterOpenFile(); };
  M.OnAfterUpdateLanguage = [this](TTavren*) { Retranslate(); };
  M.OnDialogExecute = [this](TTavren* Sender, TMavaDialogType Kind, std::int32_t Tag) {
    return TavrenDialogExecute(Sender, Kind, Tag);
  };
  // Lets painting and timers run during long work of the model, while clicks and keys wait in the
  // queue, so no command can start in the middle of it. RunCalculation uses another handler, which
  // does let input in.
  M.OnProcessMessages = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
}

// Runs when a close is accepted and again in the destructor; clearing an empty callback a second
// time changes nothing. OnBeforeOpenFile is cleared too, though AttachModelEvents leaves it alone,
// so one set from elsewhere does not stay behind.
void TMainForm::DetachModelEvents() {
  TTavren& M = *FModel;
  M.OnFileChanged = nullptr;
  M.OnUpdateUndoData = nullptr;
  M.OnUpdateRecentFileList = nullptr;
  M.OnUpdateGeometryInfo = nullptr;
  M.OnUpdateBackgroundImages = nullptr;
  M.OnBeforeOpenFile = nullptr;
  M.OnAfterOpenFile = nullptr;
  M.OnAfterUpdateLanguage = nullptr;
  M.OnDialogExecute = nullptr;
  M.OnProcessMessages = nullptr;
}

// Brings windows, title, menus and pictures in line with a model that has just been replaced. The
// model calls it after a file is opened, and NewModelExecute calls it directly for an empty model.
void TMainForm::TavrenAfterOpenFile() {
  // Windows restored from the file keep the cameras stored with them; a
  // new model, or a file without a layout, gets the default windows; a
  // damaged layout leaves the windows as they are, fitted to the model.
  const TMavaViewportWindows::TLayoutRead Read = FWindows->TakeLayoutRead();
  // Three cases: restored windows are left as they are; no layout gives the default windows; any
  // other result keeps the present windows and makes the defaults only if there is no viewport at
  // all.
  if (Read != TMavaViewportWindows::TLayoutRead::Restored) {
    if (OnCreateDefaultViewport && (Read == TMavaViewportWindows::TLayoutRead::None || FModel->NumberOfViewports() == 0))
      OnCreateDefaultViewport(*this);
    FModel->ZoomExtentsAll(true);
    // Windows made or resized just now frame the model once laid out.
    QTimer::singleShot(0, this, [this] { FModel->ZoomExtentsAll(true); });
  }
  FWindows->UpdateCaptions();
  UpdateGeometryInfo();
  RebuildRecentFileMenu();
  FillReferenceImages();
  UpdateMenu();
}

// Takes ownership of Area and deletes the one before it, so the caller must hold no pointer to the
// old area. Null leaves the place empty. The stretch of 1 gives the area the height the ribbon
// does not use.
void TMainForm::SetViewportArea(QWidget* Area) {
  if (FViewportArea) {
    FCentralLayout->removeWidget(FViewportArea);
    delete FViewportArea;
  }
  FViewportArea = Area;
  if (Area) FCentralLayout->addWidget(Area, 1);
}

// Runs Work on the calling thread with the commands shut off and Cancel enabled. The result is
// false once the user has asked to stop, even if Work had come to its end by then. Calls must not
// be nested, because the end of the inner one would lower FCalculating and enable the commands
// while the outer one still runs.
bool TMainForm::RunCalculation(const std::function<void()>& Work) {
  // Cleared at the start, so that a click on Cancel in an earlier run does not stop this one at
  // its first step.
  FAbortRequested = false;
  FCalculating = true;
  FCancel->setEnabled(true);
  // Has to follow the raising of FCalculating: this update is what disables the commands before
  // input is let in.
  UpdateMenu();
  FModel->Edit->OnCalculationStep = [this](void*, bool& Abort) {
    // User input runs here on purpose: it is how Cancel is pressed. Every
    // command is disabled meanwhile, so nothing else can start.
    QCoreApplication::processEvents();
    // Abort is only ever raised here and never lowered, so a stop decided elsewhere stays in
    // force.
    if (FAbortRequested) Abort = true;
  };
  // The end is written as a destructor so that it also runs when Work throws; otherwise the
  // commands would stay disabled and the step handler would remain installed.
  struct TEnd {
    TMainForm* F;
    ~TEnd() {
      F->FModel->Edit->OnCalculationStep = nullptr;
      F->FCalculating = false;
      F->FCancel->setEnabled(false);
      F->FModel->ResetProgress();
      // Comes after FCalculating is lowered, since it would otherwise leave every command
      // disabled.
      F->UpdateMenu();
    }
  } End{this};
  Work();
  return !FAbortRequested;
}

// Opens the dialogs the model asks for, so that the model itself needs no knowledge of widgets.
// The result tells it whether the user accepted.
bool TMainForm::TavrenDialogExecute(TTavren* Sender, TMavaDialogType Kind, std::int32_t Tag) {
  TTavren& M = Sender ? *Sender : *FModel;
  switch (Kind) {
    case dtProjectSettings: {
      TMavaProjectSettingsDialog Dialog(*M.ProjectUnits, this);
      // The dialog works on a copy of the values, so a cancel leaves the settings alone. Accepting
      // without a change returns true as well, but does not mark the file as changed.
      TMavaProjectSettingsValues Values = ReadProjectSettings(*M.ProjectSettings);
      if (!Dialog.Execute(Values, Tag)) return false;
      if (ApplyProjectSettings(*M.ProjectSettings, Values)) M.SetFileChanged(true);
      // The origin, the sides and the unit system change what the
      // control-point window shows.
      if (FControlPointForm) FControlPointForm->RefreshContent();
      return true;
    }
    case dtCriticalPoints: {
      TMavaCriticalPointsDialog Dialog(M, this);
      return Dialog.exec() == QDialog::Accepted;
    }
    case dtBackgroundImages: {
      TMavaBackgroundImagesDialog Dialog(this);
      return Dialog.Execute(M, static_cast<std::uint8_t>(Tag));
    }
    default:
      // A kind without a dialog here looks like a cancel to the model.
      return false;
  }
}

// Wraps the units dialog in one undo step. Execute gives false for Cancel and also for OK without
// a change, and in both cases the prepared step is deleted, so the undo list gets no empty entry.
void TMainForm::EditUnitsExecute() {
  TTavren& M = *FModel;
  // Must come before the dialog, which writes the new units straight into the model; taken
  // afterwards, the snapshot would already hold them. It can be null, hence the tests below.
  TMavaUndoObject* Undo = M.Edit->CreateUndoObject(false, Translate("Units"));
  TMavaEditUnitsDialog Dialog(this);
  if (Dialog.Execute(*M.ProjectUnits)) {
    if (Undo) Undo->Accept();
    M.SetFileChanged(true);
    // The units are changed in place, so whoever shows values in them has to be told; the redraw
    // at the end takes care of the viewports.
    if (M.OnUpdateOutputUnits) M.OnUpdateOutputUnits(&M);
    // Coordinates are shown in the length unit.
    if (FControlPointForm) FControlPointForm->RefreshContent();
    M.Redraw();
  } else if (Undo) {
    Undo->Delete();
  }
}

// Starts an empty model in the same TTavren object, so the references held by commands and windows
// stay good. Nothing is touched until the user has saved or given up the present changes.
void TMainForm::NewModelExecute() {
  TTavren& M = *FModel;
  if (!M.Edit->CheckSaveChanges()) return;
  // Given up while the model still carries the name of the old file, which is cleared further
  // down.
  M.Edit->ReleaseClaim();
  M.Clear();
  // Without this, Undo could bring back steps of the model that was just closed.
  M.ClearUndo();
  M.SetFilename("");
  M.FileNameValid = false;
  M.ReadOnly = false;
  // Comes after the calls that alter the model, so that a new model starts as unchanged even if
  // one of them marks a change.
  M.SetFileChanged(false);
  TavrenAfterOpenFile();
}

void TMainForm::HydrostaticsDialogExecute() {
  TTavren& M = *FModel;
  TMavaHydrostaticsForm Form(this);
  // The form exists only during this call. Its bounds go into the layout store, under its object
  // name, so the next opening finds them again.
  Form.OnRestoreLayout = [](QWidget* Window) { RestoreFormLayout(Window); };
  Form.OnStoreLayout = [](QWidget* Window) { StoreFormLayout(Window); };
  TMavaHydrostaticsInputData Input;
  Input.Assign(M.ProjectSettings->HydrostaticsInput);
  // The window edits a copy; its record goes back as one undo step, and
  // only when it differs (an untouched window gives back the exact record).
  if (!Form.Execute(M, Input, false, std::string()) || !Input.Modified(M.ProjectSettings->HydrostaticsInput)) return;
  // The snapshot is the model as the window leaves it, with the record as
  // it was: a step taken while the window was open (the net corrected by
  // the model check of a Calculate) stays before it, and undoing the window
  // takes back its record alone.
  M.Edit->CreateUndoObject(true, Translate("Hydrostatics"));
  M.ProjectSettings->HydrostaticsInput.Assign(Input);
  M.SetFileChanged(true);
}

void TMainForm::AboutExecute() {
  QMessageBox Box(QMessageBox::Information, Tr("About Orlavo"),
                  "Orlavo " + QString::fromStdString(VersionText()) + "\n" +
                      Tr("Hull modelling and hydrostatics for naval architects."),
                  QMessageBox::Ok, this);
  Box.setTextFormat(Qt::PlainText);
  Box.exec();
}

void TMainForm::OnBugReport() {
  std::string Saved;
  // Whatever the model's state: the crash file holds the last accepted step.
  if (FModel) FModel->Preferences->PanicSave(Saved);
}

// Opens a file named by the user, on the command line or in the recent files. A missing file is
// reported here and leaves the present model alone. Asking about unsaved changes is up to the
// caller, as the entries of the recent files do.
bool TMainForm::OpenModel(const std::string& FileName) {
  if (!QFileInfo::exists(QString::fromStdString(FileName))) {
    // The splash stays on top and would cover the message.
    FModel->CloseSplash();
    MessageDlg(FillIn(Translate("Unable to open file %s"), {FileName}), mtError);
    return false;
  }
  // A name relative to the folder the program was started in would name
  // another file in the recent files, the last project and the claim.
  return FModel->Edit->LoadFile(QFileInfo(QString::fromStdString(FileName)).absoluteFilePath().toStdString(), true,
                                true);
}

// Does the start-up work once, after the first show. False means that the program should end, as
// when OpenGL is too old or a script was asked for, and showEvent then closes the window. The
// order gives the model its source: the file on the command line first, then a crash recovery,
// then the last project, and default windows if none of them opened.
bool TMainForm::FormShow() {
  if (FShown) return true;
  // Raised before anything else, because the messages below run event loops of their own, and a
  // second call must not start the work again.
  FShown = true;
  TTavren& M = *FModel;
  if (!FOptions.SafeMode && FOptions.ReadPreferences) {
    M.Preferences->Load(true);
    std::string Code = M.Preferences->GetLanguage();
    // The lambda takes an unsigned char, since tolower is not defined for negative values, which a
    // plain char can hold.
    std::transform(Code.begin(), Code.end(), Code.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    // The source texts are English, so an empty code or "en" needs no file, and the widgets
    // already show the right words.
    if (!Code.empty() && Code != "en") {
      LoadLanguage(Code, M.Preferences->LanguageDirectory(), "Orlavo", M.Preferences->LanguageShowFuzzyEntries);
      Retranslate();
    }
  }
  // The preferences read above hold the recent files and the skin, neither of which was known when
  // the constructor built the menus and the ribbon.
  RebuildRecentFileMenu();
  ApplyRibbonStyle();
  // This window's scheme is the one every window with a ribbon takes: it is
  // captured here, at the first show, whatever an earlier window captured.
  ReapplyColorScheme();
  // The menu bar's state comes back with the window's layout of the run.
  if (QAction* MenuBar = Action("view.menubar"); MenuBar && RestoreFormLayout(this, {MenuBar}))
    ShowMenuBar(MenuBar->isChecked());
  if (FOptions.CheckOpenGL && !FOptions.SafeMode) {
    const TOpenGLInfo GL = ReadOpenGLInfo();
    // Only the major number is compared: 3.0 passes and 2.1 does not. An invalid result counts as
    // no OpenGL at all.
    if (!GL.Valid || GL.Major < 3) {
      M.CloseSplash();
      MessageDlg(FillIn(Translate("This program needs OpenGL %s or later; this computer offers %s (%s)."),
                        {"3.0", GL.Valid ? std::to_string(GL.Major) + "." + std::to_string(GL.Minor)
                                         : Translate("none"),
                         GL.Renderer}),
                 mtError);
      return false;
    }
  }
  bool Opened = false;
  const TMavaCommandLine& L = FOptions.CommandLine;
  if (!L.ModelFile.empty()) Opened = OpenModel(L.ModelFile);
  UpdateGeometryInfo();
  UpdateCaption();
  UpdateMenu();
  const bool Script = L.Kind == TMavaStartKind::Script;
  // The splash stays on top: it goes before the recovery question can come.
  M.CloseSplash();
  // Asked after the command line's file and before the last project. A recovered model counts as
  // opened, so the last project is not loaded over it.
  const TMavaCrashOffer Offer = OfferCrashRecovery(
      *M.Preferences, FOptions.SafeMode || Script, [&M](const std::string& File) {
        M.CloseSplash();
        return M.Edit->RecoverFile(File);
      });
  Opened = Opened || Offer == TMavaCrashOffer::Recovered;
  // A script start always ends here, with either the error found in the command line or the
  // message that scripting is not available.
  if (Script) {
    M.CloseSplash();
    if (!L.Error.empty())
      MessageDlg(L.Error, mtError);
    else
      MessageDlg(FillIn(Translate("Unable to run %s: scripting is not available in this version."),
                        {L.ScriptProject}),
                 mtError);
    return false;
  }
  // A model named on the command line that did not open has been reported;
  // another model in its place would look like it.
  if (!Opened && !FOptions.SafeMode && L.ModelFile.empty()) {
    // A copy and not a reference, because loading a file may set LastProject itself.
    const std::string Last = M.Preferences->LastProject;
    // Tested first, so that a last project moved or deleted since is passed over in silence; the
    // user did not ask for it in this run.
    if (M.Preferences->ReopenLastproject && !Last.empty() && QFileInfo::exists(QString::fromStdString(Last)))
      Opened = M.Edit->LoadFile(Last, true, true);
  }
  // A model that opened has got its windows through TavrenAfterOpenFile. This covers the start
  // without a model, which would otherwise show an empty area.
  if (!Opened && M.NumberOfViewports() == 0 && OnCreateDefaultViewport) OnCreateDefaultViewport(*this);
  M.CloseSplash();
  UpdateMenu();
  return true;
}

// Decides whether the window may close, and does the saving when it may. The tests that refuse
// come first, then the question about unsaved changes, and only then are the layout and the
// preferences written, so a refused close leaves nothing half done.
bool TMainForm::FormClose() {
  // True after an accepted close and also after a failed start, so neither asks again nor saves a
  // second time.
  if (FCloseAccepted) return true;
  // An import is still building the model on the stack: it ends by itself.
  if (FModel->Edit->ImportRunning) return false;
  if (FCalculating) {
    // The calculation's loop is still on the stack: stop it; the user
    // closes again once it has ended.
    FAbortRequested = true;
    return false;
  }
  TTavren& M = *FModel;
  // Save, discard or cancel, as before a new or another model: a plain
  // "quit?" with Yes and No would throw the edits away on Yes.
  if (!M.Edit->CheckSaveChanges()) return false;
  FCloseAccepted = true;
  if (QAction* MenuBar = Action("view.menubar")) StoreFormLayout(this, {MenuBar});
  // In safe mode the preferences were not read at the start, so saving them would put defaults in
  // place of the user's settings.
  if (!FOptions.SafeMode) M.Preferences->Save();
  // ShiftHeld, when set, answers in place of the keyboard. With Shift held, the crash recovery
  // file is kept on closing instead of deleted.
  const bool Shift = ShiftHeld ? ShiftHeld() : (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
  if (!Shift) M.Preferences->DeleteCrashRecoveryFile();
  // From here until the destructor the model may still work, but it no longer reaches the menus
  // and the title of a closed window.
  DetachModelEvents();
  return true;
}

void TMainForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (FShown) return;
  // After the window is on screen: the questions of the start-up need a
  // parent, and a failed start closes it again.
  QTimer::singleShot(0, this, [this] {
    if (!FormShow()) {
      // Makes FormClose agree at once, so that a failed start asks no question and does not save
      // the preferences.
      FCloseAccepted = true;
      close();
      QCoreApplication::exit(1);
    }
  });
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  if (FormClose())
    Event->accept();
  else
    Event->ignore();
}

// Sees the events of the whole application. It keeps an event for itself only when the ribbon
// takes the keyboard; every other event goes on to its widget, even when it has caused an update
// here.
bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
  // F10, or Alt pressed and released alone while the menu bar is hidden,
  // hands the keyboard to the ribbon from anywhere in this window.
  if (FRibbon && (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) &&
      Watched->isWidgetType() && static_cast<QWidget*>(Watched)->window() == this) {
    const auto* Key = static_cast<QKeyEvent*>(Event);
    const TRibbonKeyTrigger::TKey K = Key->key() == Qt::Key_F10   ? TRibbonKeyTrigger::TKey::F10
                                      : Key->key() == Qt::Key_Alt ? TRibbonKeyTrigger::TKey::Alt
                                                                  : TRibbonKeyTrigger::TKey::Other;
    // A key held down repeats its presses, and only the first press and the real release say
    // anything about a tap.
    if (!Key->isAutoRepeat()) {
      if (Event->type() == QEvent::KeyPress) {
        // The keypad flag only tells where a key sits, so it does not count as a modifier held
        // down with it.
        const bool Modifiers = (Key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier;
        // Press is called before FCalculating is looked at, so the trigger keeps track of the keys
        // during a calculation too, although the ribbon does not take the keyboard then.
        if (FKeyTrigger.Press(K, Modifiers) && !FCalculating) {
          FRibbon->EnterKeyboard();
          return true;
        }
      } else if (FKeyTrigger.Release(K, !FMenuBarShown) && !FCalculating) {
        FRibbon->EnterKeyboard();
        return true;
      }
    }
  } else if (Event->type() == QEvent::MouseButtonPress) {
    // A click between the press and the release of Alt means that Alt was held for the mouse, so
    // the release must not open the ribbon. This applies to clicks in any window.
    FKeyTrigger.Cancel();
  }
  // Qt offers a key to the focus widget as a shortcut override before it
  // looks the key up among the actions' shortcuts: a key that is one of our
  // shortcuts refreshes the states first, so that it finds its action
  // enabled exactly when the command can act.
  if (Event->type() == QEvent::ShortcutOverride && !FCalculating) {
    const auto* Key = static_cast<QKeyEvent*>(Event);
    const QKeySequence Pressed(Key->keyCombination());
    for (const auto& [Id, A] : FActions)
      if (!A->shortcut().isEmpty() && A->shortcut().matches(Pressed) == QKeySequence::ExactMatch) {
        UpdateMenu();
        // UpdateMenu refreshes all commands, so the first match is enough.
        break;
      }
  }
  return QMainWindow::eventFilter(Watched, Event);
}

bool TMainForm::GetMainWindowPlacement(TMavaWindowPlacement& P) const {
  // For a maximised or minimised window the normal geometry is taken, because the present one is
  // not the size the user chose.
  const QRect R = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
  P.Left = R.left(), P.Top = R.top(), P.Width = R.width(), P.Height = R.height();
  P.WindowState = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
  const QList<QScreen*> Screens = QGuiApplication::screens();
  // indexOf gives -1 when the screen is not in the list, and that becomes 0, the first screen.
  P.Monitor = std::max(0, (int)Screens.indexOf(screen()));
  return true;
}

// Puts the window where a stored placement says, moved onto a present monitor if need be. The
// monitor is found from the rectangle alone, so a changed order of screens does not matter.
void TMainForm::PlaceMainWindow(const TMavaWindowPlacement& P) {
  // A width or height of zero or less is no usable placement, and the window keeps the bounds it
  // has.
  if (P.Width <= 0 || P.Height <= 0) return;
  std::vector<TMavaRect> Monitors;
  if (QScreen* Primary = QGuiApplication::primaryScreen()) {
    const QRect A = Primary->availableGeometry();
    Monitors.push_back({A.left(), A.top(), A.width(), A.height()});
  }
  // The primary screen was added first and is skipped here, so that it is not listed twice.
  for (QScreen* S : QGuiApplication::screens()) {
    if (S == QGuiApplication::primaryScreen()) continue;
    const QRect A = S->availableGeometry();
    Monitors.push_back({A.left(), A.top(), A.width(), A.height()});
  }
  const TMavaRect R = PlaceOnMonitors({P.Left, P.Top, P.Width, P.Height}, Monitors);
  setGeometry(R.Left, R.Top, R.Width, R.Height);
  // A window never comes back minimised.
  if (P.WindowState == 2) setWindowState(windowState() | Qt::WindowMaximized);
}

// Loads the texts but does not change what is on screen; that is the work of Retranslate, which
// FormShow calls afterwards. Safe mode keeps the texts built into the program.
void TMainForm::LoadLanguage(const std::string& Code, const std::string& Directory, const std::string& Family,
                             bool ShowFuzzyEntries) {
  if (FOptions.SafeMode) return;
  // The leading :: picks the free function; without it this method would call itself without end.
  if (!::LoadLanguage(Code, Directory, Family, ShowFuzzyEntries))
    MessageDlg(FillIn(Translate("Unable to open file %s"), {LanguageFileName(Directory, Family, Code)}), mtError);
}

bool TMainForm::RunPreferencesDialog(TMavaPreferencesDialogData& Data) {
  Data.Languages.clear();
  // English is offered as an empty code: "en" becomes "", while "nl" stays as it is. This fits
  // FormShow, where an empty code loads no file.
  for (const std::string& Code : AvailableLanguages(FModel->Preferences->LanguageDirectory(), "Orlavo"))
    Data.Languages.push_back(Code == "en" ? std::string() : Code);
  TMavaPreferencesDialog Dialog(this);
  return Dialog.Execute(Data);
}
