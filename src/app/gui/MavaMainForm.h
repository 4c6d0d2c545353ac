#pragma once
// TMainForm: the main window. It owns the model (TTavren), presents every
// command of its command registry as one QAction in the menus and the
// ribbon (app/MavaMainRibbon says where), hosts the viewport windows in its
// central area, drives the status bar (progress bar, status text, Cancel)
// and answers the model's events and dialog requests. Start-up duties that
// need the window run in FormShow, at its first show; FormClose runs when it
// closes.
//
// Logic lives in plain classes (app/MavaCommandRegistry, MavaProgressState,
// MavaFormStorage, MavaLanguageSupport, MavaProjectSettingsEdit); this class
// wires them to widgets.
#include <QMainWindow>

#include <map>
#include <memory>
#include <string>

#include "app/MavaCommandLine.h"
#include "app/MavaCommandRegistry.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportViewerWindow.h"
#include "ui/RibbonControl.h"
#include "ui/RibbonImageList.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class QVBoxLayout;
class TMavaProgressBar;
class TMavaMDIFrame;
class TMavaViewportWindows;
class TRibbon;
class TRibbonComboBox;
class TRibbonDropdownQMenu;
class TRibbonGallery;

// What the OpenGL start-up check found.
struct TOpenGLInfo {
  int Major = 0, Minor = 0;
  std::string Version, Vendor, Renderer;
  bool Valid = false;
};
// Makes a context on an offscreen surface and reads its version.
TOpenGLInfo ReadOpenGLInfo();

class IMavaMonotonicClock;

struct TMainFormOptions {
  TMavaCommandLine CommandLine;
  bool SafeMode = false;
  // Whether FormShow checks the OpenGL version (tests without GL turn it off).
  bool CheckOpenGL = true;
  // Whether FormShow reads the preferences file (off in safe mode anyway).
  bool ReadPreferences = true;
  // The progress bar's clock (not owned; tests drive their own), nullptr for
  // the steady clock.
  const IMavaMonotonicClock* ProgressClock = nullptr;
};

class TMavaControlPointForm;
class TMainForm : public QMainWindow, public IMavaPreferencesShell {
public:
  explicit TMainForm(const TMainFormOptions& Options, QWidget* Parent = nullptr);
  ~TMainForm() override;

  TTavren& Model() { return *FModel; }
  TMavaCommandRegistry& Commands() { return FCommands; }
  QAction* Action(const std::string& Id) const;
  TMavaProgressBar* ProgressBar() const { return FProgress; }
  QMenu* RecentFilesMenu() const { return FRecentMenu; }
  // The ribbon over the same commands, and the open button's drop-down of
  // recent files.
  TRibbon* Ribbon() const { return FRibbon; }
  TRibbonDropdownQMenu* RecentFilesDropdown() const { return FRecentDropdown.get(); }
  // Takes the stored colour scheme (SkinIndex 0..8; other values keep the
  // current scheme); once shown, the windows take it as well (the captured
  // scheme is taken anew).
  void ApplyRibbonStyle();
  // The ribbon's galleries and combo boxes (app/gui/MavaMainFormRibbon.cpp):
  // reference images, colour schemes, the surface's precision, the active layer.
  TRibbonGallery* ReferenceImageGallery() const { return FReferenceGallery; }
  TRibbonGallery* ColorSchemeGallery() const { return FSchemeGallery; }
  TRibbonComboBox* PrecisionBox() const { return FPrecisionBox; }
  TRibbonComboBox* LayerBox() const { return FLayerBox; }
  // Fills the reference-image gallery from the model again.
  void FillReferenceImages();
  bool SafeMode() const { return FOptions.SafeMode; }

  // The one place that sets every action's enabled, checked and visible
  // state from the model. Verifies the model's claim first (at most once a
  // second: on network shares each check is a round trip).
  void UpdateMenu();
  // Asks for one UpdateMenu on the next turn of the event loop.
  void RequestUpdateMenu();
  void UpdateCaption();
  void RebuildRecentFileMenu();
  void Retranslate();

  // The central area: the viewport-window container.
  QWidget* ViewportArea() const { return FViewportArea; }
  // The viewport windows of the container.
  TMavaViewportWindows& Windows() { return *FWindows; }
  // Called at start when no viewport window exists, and after a new model
  // or one opened without a stored window layout: the default windows
  // (profile, body plan, plan and perspective, tiled; tests replace it).
  std::function<void(TMainForm&)> OnCreateDefaultViewport;

  // Runs Work as a long calculation: Cancel is enabled while it runs and
  // sets the abort flag TMavaEdit::OnCalculationStep reports. True when the
  // calculation was not aborted.
  bool RunCalculation(const std::function<void()>& Work);
  bool AbortRequested() const { return FAbortRequested; }

  // The model's dialog requests.
  bool TavrenDialogExecute(TTavren* Sender, TMavaDialogType Kind, std::int32_t Tag);
  // The exception logger's callback: the panic save.
  void OnBugReport();

  // Start-up at the first show; returns false when the program must end
  // (OpenGL too old, a script run finished). Called by showEvent once;
  // public for tests that drive it without showing.
  bool FormShow();
  bool FormShown() const { return FShown; }
  // Whether the window may close (asks when the model is modified); runs
  // the close duties when it may.
  bool FormClose();

  // IMavaPreferencesShell
  bool GetMainWindowPlacement(TMavaWindowPlacement& Placement) const override;
  void PlaceMainWindow(const TMavaWindowPlacement& Placement) override;
  void LoadLanguage(const std::string& Code, const std::string& Directory, const std::string& Family,
                    bool ShowFuzzyEntries) override;
  bool RunPreferencesDialog(TMavaPreferencesDialogData& Data) override;

  // Opens FileName as the command line does (claim, stored windows); a
  // missing file gives "Unable to open file %s". True when it opened.
  bool OpenModel(const std::string& FileName);

  // For tests: the Shift state FormClose sees (null: the real keyboard).
  std::function<bool()> ShiftHeld;

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void SetViewportArea(QWidget* Area);
  void CreateCommands();
  void CreateMenus();
  void CreateRibbon();
  void AddRibbonControlCommands();
  void SetupRibbonControls();
  // Selections and entries of the combo boxes from the model (not while a list is open).
  void UpdateRibbonControls();
  void FillLayerBox();
  void RetranslateRibbonControls();
  void PickColorScheme(int Index);
  void ToggleTheme();
  // The colour scheme given to this window's controls and frames anew.
  void ReapplyColorScheme();
  void RebuildRecentFileDropdown();
  // Before each opening: lock marks from the claims, files gone disabled.
  void RefreshRecentFileClaims();
  void ShowMenuBar(bool Show);
  void AttachModelEvents();
  void DetachModelEvents();
  void TavrenAfterOpenFile();
  void UpdateGeometryInfo();
  void NewModelExecute();
  void EditUnitsExecute();
  void AboutExecute();
  // Opens the hydrostatics window on a copy of the project's hydrostatics
  // input; accepted, the copy goes back and the model is modified.
  void HydrostaticsDialogExecute();

  TMainFormOptions FOptions;
  std::unique_ptr<TTavren> FModel;
  TMavaCommandRegistry FCommands;
  std::map<std::string, QAction*> FActions;
  std::map<std::string, QMenu*> FMenus;
  QMenu* FRecentMenu = nullptr;
  TRibbon* FRibbon = nullptr;
  std::unique_ptr<TRibbonDropdownQMenu> FRecentDropdown;
  TRibbonGallery* FReferenceGallery = nullptr;
  TRibbonGallery* FSchemeGallery = nullptr;
  TRibbonComboBox* FPrecisionBox = nullptr;
  TRibbonComboBox* FLayerBox = nullptr;
  TRibbonImageList FReferencePictures, FSchemePictures, FLayerIcons;
  bool FMenuBarShown = true;
  TRibbonKeyTrigger FKeyTrigger;
  QWidget* FCentral = nullptr;
  QVBoxLayout* FCentralLayout = nullptr;
  QWidget* FViewportArea = nullptr;
  TMavaMDIFrame* FFrame = nullptr;
  TMavaControlPointForm* FControlPointForm = nullptr;
  std::unique_ptr<TMavaViewportWindows> FWindows;
  TMavaProgressBar* FProgress = nullptr;
  QPushButton* FCancel = nullptr;
  bool FShown = false;
  bool FClosing = false;
  bool FCloseAccepted = false;
  bool FUpdatePending = false;
  bool FAbortRequested = false;
  bool FCalculating = false;
  qint64 FLastClaimCheck = -1;
  bool FInstalledViewer = false;
};
