#pragma once
// The command object of a model: every user command that changes or stores
// the model runs through it. This unit holds the model-file commands (open,
// save, save as, the version question, backups, the window layout record,
// image export), the file claim and snapshot undo; modelling and report
// commands join it with their subsystems.
//
// Implementations: MavaEditFile.cpp (files), TavrenUndo.cpp (undo),
// MavaFileClaims.cpp (claims), MavaEditSelection.cpp (selection and the
// editing commands the viewports call).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "model/MavaFileClaims.h"

class TTavren;
class TMavaUndoObject;
class TMavaFileBuffer;
class IMavaOpenGLViewport;
class IMavaOpenGLModelViewport;
class IMavaHullViewport;
class TMavaReferenceImage;
class QImage;
class TMavaIntersection;
class TMavaSubdivisionLayer;
class TMavaSubdivisionControlFace;
class TReportLines;
class TReportPictures;
struct TMavaShownReport;
struct TMavaHydrostaticsInputData;
struct TMavaInputRange;
struct TMavaCriteriaInput;
class TMavaCalculationProgress;

// What the main window offers the file commands: the viewport-window layout
// stored behind the model's sections, and images of a viewport. Without a
// main window there is no layout and no image.
class IMavaEditWindow {
public:
  virtual ~IMavaEditWindow() = default;
  // Appends the layout record (count, then one record per window).
  virtual void SaveWindowLayout(TMavaFileBuffer& Buffer) = 0;
  // Reads the layout record; false on a damaged record (nothing changed).
  virtual bool LoadWindowLayout(TMavaFileBuffer& Buffer) = 0;
};

// Takes the bytes of a picture file as Image's picture of kind Format (0
// JPEG, 2 bitmap, 3 PNG: the file's extension). The stored kind must be the
// kind of the stored bytes (other programs read the record by it), so
// bytes of another of the three kinds are kept as that kind, and a picture
// in any other format Qt reads is stored encoded in kind Format. False (the
// picture unchanged) when the bytes hold no picture the decoder accepts.
bool TakePictureFileBytes(TMavaReferenceImage& Image, std::vector<std::uint8_t> Bytes, std::uint8_t Format);

// A viewport that can save its view as an image through its own dialog
// (which applies the image extension before it asks about overwriting).
// Returns true and the final name when the image was written.
class IMavaImageViewport {
public:
  virtual ~IMavaImageViewport() = default;
  virtual bool SaveAsImage(std::string& FileName) = 0;
};

// What the last model check found and changed (counts of the control net).
struct TMavaModelCheck {
  std::int32_t DoubleEdges = 0;         // edges lying on another edge
  std::int32_t MergedPoints = 0;        // points merged to join them
  std::int32_t RemovedFaces = 0;        // faces lying on another face, removed
  std::int32_t UnmergedFaces = 0;       // faces a merge would fold, left alone
  std::int32_t NonManifoldEdges = 0;    // edges with more than two faces (selected)
  std::int32_t InconsistentFaces = 0;   // faces turned against their neighbours
  std::int32_t TurnedFaces = 0;         // of those, turned back
  std::int32_t NonOrientableFaces = 0;  // faces of a layer part no turning makes agree
  bool Declined = false;                // the user chose to leave the faults
  bool Clean() const {
    return DoubleEdges == 0 && NonManifoldEdges == 0 && InconsistentFaces == 0 && NonOrientableFaces == 0;
  }
};

class TMavaEdit {
public:
  explicit TMavaEdit(TTavren& AOwner);
  virtual ~TMavaEdit();
  TMavaEdit(const TMavaEdit&) = delete;
  TMavaEdit& operator=(const TMavaEdit&) = delete;

  TTavren& Owner;
  std::vector<std::string> RecentFiles;
  // Long calculations call it once per step; a handler sets Abort.
  std::function<void(void* Sender, bool& Abort)> OnCalculationStep;
  std::int64_t UpdateInfoSize = 0;
  std::function<void(void* Sender, bool& Abort)> OnUpdateAbortQuery;
  bool DownloadAbort = false;
  // Given by the main window (not owned); none in tests and temporary models.
  IMavaEditWindow* Window = nullptr;

  // --- model files (MavaEditFile.cpp)
  virtual void OpenFileDialog();
  bool CheckSaveChanges();
  // False when the file was not opened (refused, damaged, cancelled): the
  // model is then a new, unnamed, unclaimed model.
  bool LoadFile(const std::string& FileName, bool ClaimBeforeReading, bool RestoreWorkspace);
  // Opens a crash-recovery file as LoadFile does (the model and the window
  // layout it holds), but the file is neither claimed nor remembered: the
  // recent files, the last project and the open folder stay as they were,
  // and the model keeps no snapshot name of the crash file's header.
  bool RecoverFile(const std::string& FileName);
  // Reads a model file into this model as a detached copy that is never
  // shown (the import from another model): no claim on the file, no
  // recent-files entry, no window layout, no last project and no change of
  // the preferences' folders; the model keeps no file name, so it can
  // never be saved over the file. A file that cannot be read is reported
  // and leaves the model empty. False when it was not read.
  bool LoadDetached(const std::string& FileName);
  // True when the model was written; a failure is shown and leaves the
  // model modified and the old file (and its backup) as they were.
  bool SaveFile();
  bool SaveFileAs();
  virtual bool ExportImage(IMavaImageViewport& Viewport);
  // Puts the model file at the top of RecentFiles (newest first, at most
  // the preferences' MaxRecentFiles) and fires OnUpdateRecentFileList.
  void AddToRecentFiles(const std::string& FileName);
  std::int32_t NumberOfRecentFiles() const { return (std::int32_t)RecentFiles.size(); }
  // The entry at Index (a model file without ".ovm"); empty out of range.
  std::string RecentFile(std::int32_t Index) const {
    return Index >= 0 && Index < NumberOfRecentFiles() ? RecentFiles[(std::size_t)Index] : std::string();
  }
  // --- background images (MavaEditImages.cpp)
  // Runs the background-images dialog (the model's OnDialogExecute with
  // dtBackgroundImages and Tag) as one undoable edit: accepted, the
  // snapshot joins the undo list and the model is modified; cancelled, the
  // model is restored as it was. False without a dialog handler (no
  // snapshot taken) or when cancelled.
  bool EditBackgroundImages(std::int32_t Tag);
  // Appends an image made elsewhere (an import from another model) to the
  // model's background images.
  void AddBackgroundImage(std::unique_ptr<TMavaReferenceImage> Image);
  // A new background image (a profile) from a picture of the clipboard,
  // stored in kind Format (0 JPEG, 2 bitmap, 3 PNG); see FitFirstImage for
  // its scale. Another Format stores no picture and leaves the model
  // unmodified. An empty picture leaves the image unplaced. Returns the
  // image, which the model owns.
  TMavaReferenceImage* PasteBackgroundImage(const QImage& Picture, std::uint8_t Format);
  // Asks for a picture file (.jpg, .jpeg, .bmp, .png) in the import folder
  // and makes a background image of it: its view from Viewport's (a profile
  // without one), shown where flag FlagIndex says, named after the file. The
  // first image is fitted to the hull, a later one takes the scales and
  // display settings of the image before it; a picture larger than 2.5
  // screens may be made smaller. Nil when cancelled or the file is no
  // picture kind; a picture that does not decode leaves the image unplaced.
  TMavaReferenceImage* LoadBackgroundImage(IMavaHullViewport* Viewport, std::int32_t FlagIndex);
  // The scales of a model's first background image: equal, and such that
  // the hull's box (both sides) fits into the picture in the image's view;
  // 1.0 for a perspective image, a picture of one pixel or a hull without
  // extent.
  void FitFirstImage(TMavaReferenceImage& Image);
  // Runs a command that adds background images (load, paste) as one
  // undoable step: kept and announced (OnUpdateBackgroundImages) when it
  // added an image, dropped otherwise. True when an image was added.
  bool AddBackgroundImagesUndoable(const std::string& Description, const std::function<void()>& Command);
  // Writes all background images with their settings to a set file
  // (".ovg", forced) chosen in the export folder; nothing when cancelled.
  void ExportBackgroundImages();
  // Reads a set file chosen in the import folder and appends its images to
  // the model's. A damaged, cut-short or newer set is refused with a message
  // and the model keeps its images as they were. True when images were
  // read; false when cancelled or refused.
  bool ImportBackgroundImages();
  // The same for a file already chosen (no dialog, folders unchanged).
  bool ImportBackgroundImagesFrom(const std::string& FileName);
  // Writes the set to FileName; false (and told) when it cannot be written.
  bool ExportBackgroundImagesTo(const std::string& FileName);
  // Calls OnCalculationStep; true when the calculation must end.
  bool CalculationStep();

  // --- critical points (MavaCriticalPointEditor.cpp)
  // Runs the critical-point window (the model's OnDialogExecute with
  // dtCriticalPoints) as one undoable edit: accepted, the snapshot joins the
  // undo list and the model is modified and redrawn; cancelled, the model is
  // put back as it was. False without a dialog handler or when cancelled.
  bool EditCriticalPoints();

  // --- project settings (MavaEditProject.cpp)
  // Runs the project-settings dialog (the model's OnDialogExecute with
  // dtProjectSettings and PageIndex) as one undoable edit: accepted, the
  // snapshot joins the undo list, the units follow a changed unit system
  // and the model is modified and redrawn; cancelled, the model is put back
  // as it was. False without a dialog handler or when cancelled.
  bool EditProjectSettings(std::int32_t PageIndex);
  // While the main particulars are not set, asks whether to enter them and
  // opens the project settings when the user agrees. True when they are set
  // afterwards.
  bool CheckMainParticulars();

  // --- modelling commands the exchange formats call (MavaEditModelling.cpp)
  // Checks the control net for edges lying on another edge (double edges),
  // edges with more than two faces and faces turned against their
  // neighbours. Double edges are joined by merging their coincident end
  // points (shape kept: the joined edge keeps its crease); faces are turned
  // to agree with the larger part of their connected faces of the same
  // layer. Edges with more than two faces cannot be corrected and are left
  // selected. Correct: make the corrections without asking; otherwise the
  // user is asked first. Report: list every finding, also the edges with
  // more than two faces alone (otherwise those alone pass quietly, as an
  // export of such a net is sound). Corrections are one undoable step and
  // every one of them is listed. False when faults that matter were left
  // because the user declined. LastModelCheck keeps the counts.
  bool CheckModel(bool Correct, bool Report);
  TMavaModelCheck LastModelCheck;
  // Asks "Crease edge angle" and sets (Remove: clears) the crease of every
  // visible control edge between two faces whose normals differ by at
  // least that angle. One undoable step; nothing when cancelled.
  void CreaseEdgesByAngle(bool Remove);
  // The same with the angle given (degrees); the number of edges changed.
  // Without Undoable no step of its own is taken (a command that creases
  // as part of its own step).
  std::int32_t CreaseEdgesByAngle(bool Remove, double Angle, bool Undoable = true);
  // A new station (1), buttock (2), waterline (3) or diagonal (4, Angle
  // clamped to 1..179 degrees) at Position in the project's reference.
  // Nil when one of its kind lies in the same plane or the plane meets no
  // hull; otherwise it is appended to the model's list of its kind, the
  // list is sorted by position, and the new intersection is returned.
  TMavaIntersection* AddIntersection(std::int32_t Kind, double Position, double Angle);

  // --- exports (MavaEditExports.cpp). Each asks for its file (the export
  // folder, the model's name with the format's extension, a question before
  // a file is replaced) and writes it whole or not at all; a failure says
  // "Unable to create file" with the name once and leaves the old file.
  // The marker file (".mrk"): every marker's curve, in the model's version.
  void ExportMarkers();
  // The control points (True) or the points of the subdivided surface,
  // one line x y z each in the project's convention and unit (".txt").
  void ExportCoordinates(bool ControlPoints);
  // The station curves as lists of half-breadths and heights (".txt").
  void ExportStations();
  // The table of offsets at the stations and waterlines (".txt").
  void ExportOffsets();
  // Station sections for GHS, in feet (".GF").
  void ExportGHS();
  // The subdivided surface or (second filter) the control net as OBJ.
  void ExportObj();
  // The refined faces of the visible layers (all layers when Layers is
  // nil) as binary or (second filter) ASCII STL, after the model check.
  void ExportSTL(const std::vector<TMavaSubdivisionLayer*>* Layers = nullptr);
  // Writes the STL file of ExportSTL without dialog or check; the number of
  // triangles, or -1 after a failure (reported).
  std::int64_t WriteSTL(const std::string& FileName, bool Ascii, const std::vector<TMavaSubdivisionLayer*>* Layers);
  // The selected control faces, or those of the layers the user picks, to
  // a part file; the selection is cleared.
  void ExportPartFile();
  // --- DXF exports (exchange/MavaEditDXFExports.cpp): a drawing in the
  // project's length unit, saved as R12, R13 or R14 through the drawing's
  // own save dialog; the export folder follows the file written.
  // Stations (body plan), waterlines (plan) and buttocks (profile) laid out
  // flat beside one another, with base and centre lines and their positions.
  void ExportDXF2DPolylines();
  // The visible curves in 3D, on a layer per kind, mirrored for both sides.
  void ExportDXF3DCurves();
  // The visible layers of the hull as polyface meshes (crease edges
  // shown), mirrored for symmetric layers shown on both sides, and tanks.
  void ExportDXFSurface();
  // --- imports (exchange/MavaEditImports.cpp). Each asks for its file in
  // the import folder and reads and checks the whole file before the model
  // changes: a file refused (missing, damaged, empty) is reported once and
  // leaves the model and the undo list as they were. The imports that
  // replace the model (chines, STL, VRML) first ask to save a modified
  // model (Cancel ends the import), then take one accepted undo step,
  // clear the model, name it after the file with ".ovm" and fire
  // OnAfterOpenFile. While a long import runs, ImportRunning is set: the
  // window processes no input and must not close.
  // Chine curves from a point-list text file; a hull is built through them.
  void ImportChines();
  // Control points from a text file (x y z per line in the project's
  // convention and unit), added to the model; one undo step when a point
  // was added (a point within 1e-6 of a control point adds nothing).
  void ImportCoordinates();
  // Layers, points, edges, faces and curves of a part file, added to the
  // hull; one undo step when anything was added.
  void ImportPart();
  // The triangles of a binary or ASCII STL file as control faces.
  void ImportSTL();
  // The indexed face sets of a VRML 1.0 file as control faces.
  void ImportVRML();
  // (exchange/MavaEditTableImports.cpp) A new hull whose control net is
  // fitted through the curves of a point-list text file, for the row and
  // column counts the user gives (3 to 500); the curves become markers.
  void ImportSurface();
  // A new hull from a table of offsets: the net through the table's points,
  // its stations and waterlines, and its rows and columns as markers. A
  // damaged table says "invalid offsets file, line N" and changes nothing.
  void ImportOffsets();
  bool ImportRunning = false;
  // While SaveFileAs writes through SaveFile: a refused write leaves the
  // model's own file (and its read-only state) alone.
  bool SavingAs = false;
  // --- marker import (exchange/MavaEditMarkerImport.cpp)
  // Asks for a marker file (".mrk"), a DXF drawing or an IGES file in the
  // import folder and adds its curves as markers in the project's lengths,
  // as one undoable step. A file that gives no curve, or is damaged,
  // changes nothing, and the user is told once why.
  void ImportMarkers();
  // The same for a named file, without the file dialog; the number of
  // markers added (0: nothing changed). A DXF drawing without a known unit
  // asks for one, and one with lines asks whether to join them.
  std::int32_t ImportMarkersFrom(const std::string& FileName);
  // The layer dialog of the part export: appends the faces of the layers
  // the user checks; false when cancelled. Without it, nothing is picked.
  std::function<bool(std::vector<TMavaSubdivisionControlFace*>& Faces)> OnSelectLayerFaces;
  // The layer dialog of a compartment's layer choice: every layer of the
  // hull, those in Layers checked; on OK Layers holds the checked ones in
  // the hull's order. False when cancelled (Layers unchanged).
  std::function<bool(std::vector<TMavaSubdivisionLayer*>& Layers)> OnSelectCompartmentLayers;

  // --- extents of the hidden viewports that draw report pictures (MavaEditProject.cpp)
  // What the model shows, as a perspective view frames it (Min, Max set).
  void RequestModelExtents(T3DCoordinate& Min, T3DCoordinate& Max);
  // Widens Min..Max by the hull with both sides and without its control net
  // and control curves.
  void RequestHullExtents(T3DCoordinate& Min, T3DCoordinate& Max);
  // As RequestHullExtents, then by every tank the tank list collects
  // without its include-all option.
  void RequestHullAndTankExtents(T3DCoordinate& Min, T3DCoordinate& Max);
  // The drawing of the pictures of the buoyant hull (MavaEditBuoyantHull.cpp),
  // framed by RequestHullAndTankExtents: the frame-number ruler, the tanks
  // the tank list collects without its include-all option (those that do
  // not count as buoyant), and the hull with both sides and without its
  // control net and curves. The surface's display settings come back.
  void DrawBuoyantHull(IMavaOpenGLModelViewport& Viewport);

  // --- reports (reports/MavaEditReports.cpp)
  // Shows a report: its lines (HTML fragments of the report writer), its
  // title and its pictures. The lines are wrapped into a document with the
  // preferences' style sheet, laid out on pages with the preferences' logo
  // and page numbers and the project's header and footer texts, and shown in
  // the report-viewer window; the image elements take their pictures out of
  // Pictures, and whatever they leave is freed (Pictures is empty after the
  // call). LastReport keeps the document, the page count and whether a
  // window showed it, so that producers can be tested against it.
  virtual void ShowReport(TReportLines& Lines, const std::string& Title, TReportPictures& Pictures);
  std::shared_ptr<TMavaShownReport> LastReport;

  // --- hydrostatics reports (hydrostatics/MavaHydrostaticsReport.cpp)
  // The hydrostatics table: one table per trim of Input (a copy is used)
  // over its drafts, with the visible columns of the preferences' list, then
  // the notes and the nomenclature. Appends to Lines (the pictures to
  // Pictures); a non-empty Title becomes a header of HeaderLevel. False only
  // when the model check refused the calculation; a Cancel keeps the tables
  // made so far, leaves out the notes and still returns true (the caller
  // knows its own abort flag, also kept in LastReportAborted).
  bool DesignHydrostaticsReport(TReportLines& Lines, TReportPictures& Pictures, const std::string& Title,
                                const TMavaHydrostaticsInputData& Input, std::int32_t HeaderLevel);
  bool LastReportAborted = false;

  // --- stability curve at a draft and trim (hydrostatics/MavaStabilityCurve.cpp)
  // Fills Output with the curve of the hull floating at Draft and Trim: the
  // first heel of Heels fixes the displacement and the centre of gravity
  // (Exact trim balancing: where B's normal to the waterplane meets the
  // project origin's height; Simplified: B raised or lowered to it), every
  // further heel is balanced to them (at Trim when FixedTrim, else in trim
  // too). Side 2 heels to the negative side. A heel that does not balance
  // adds no point. With Progress each heel steps it and a Cancel ends the
  // curve there; without, the model's progress is stepped once per heel.
  void CalculateStabilityCurve(double Draft, double Trim, bool FixedTrim, TMavaInputRange Heels, std::uint8_t Side,
                               TMavaCriteriaInput& Output, TMavaCalculationProgress* Progress = nullptr);
  // The design hydrostatics report (MavaDesignReport.cpp): the hull upright
  // at the design draft with zero trim, its properties, layers and sectional
  // areas. False only when the model check refused it (nothing appended).
  bool DesignWaterlineReport(TReportLines& Lines, TReportPictures& Pictures, const std::string& Title,
                             std::int32_t HeaderLevel, bool IncludeProjectSettings);
  // Checks the main particulars, runs DesignWaterlineReport and shows it.
  void DesignHydrostatics();
  // The booklet's deadweight scale chapter: nothing to write.
  void DeadweightScaleReport(TReportLines& Lines, TReportPictures& Pictures, const std::string& Title,
                             std::int32_t HeaderLevel);
  void GrainHeelingMoments();
  // The Bonjean curves (MavaBonjeanReport.cpp): asks for the height series
  // and shows the report. BonjeanReport tabulates, per station, the area
  // below each height and its centre's height; false when nothing was
  // tabulated (then nothing is appended).
  void BonjeanCurves();
  bool BonjeanReport(TReportLines& Lines, const std::string& Title, double Start, double End, double Step,
                     std::int32_t HeaderLevel);
  // The draught-mark report (MavaDraughtMarkTables.cpp): the used marks, the
  // arrangement picture and the conversion formulas between the drafts at
  // the perpendiculars and the drafts read at the marks.
  void DraughtMarkTables(TReportLines& Lines, TReportPictures& Pictures, bool Arrangement, const std::string& Title,
                         std::int32_t HeaderLevel);
  // The main window's draught-mark command: the report under the title
  // "Draught marks", shown in the report viewer (the arrangement option off,
  // as the booklet has it).
  void ShowDraughtMarkTables();
  // True while a calculation runs: the window must not close and no second
  // calculation may start.
  bool CalculationRunning = false;

  // --- claims (MavaFileClaims.cpp)
  bool CheckClaim(const std::string& FileName, std::string& Claimant, bool& ClaimActive, bool DeleteStale) {
    return Claims.CheckClaim(FileName, Claimant, ClaimActive, DeleteStale);
  }
  void ClaimFile(const std::string& FileName) { Claims.ClaimFile(FileName); }
  // Claims FileName again after the claim was given up for a while; when
  // another instance holds it now, the model becomes read-only and the user
  // is told, as when a claim is lost.
  void Reclaim(const std::string& FileName);
  void ReleaseClaim() { Claims.ReleaseClaim(); }
  // The claim's check; a lost claim also makes every undo step read-only.
  bool VerifyClaim();
  TMavaFileClaims Claims;

  // --- snapshot undo (TavrenUndo.cpp)
  // A snapshot of the model as it is now. Accept: listed at once; otherwise
  // the caller accepts (Accept) or discards (Delete) it later. The redo
  // tail is dropped only when a snapshot is accepted.
  TMavaUndoObject* CreateUndoObject(bool Accept, const std::string& Description);
  // Runs a dialog's Execute under a snapshot taken before it: accepted, the
  // snapshot is listed and the model marked changed and redrawn; cancelled or
  // thrown, the model is restored from it. Returns what Execute returned.
  bool ExecuteWithUndo(const std::string& Description, const std::function<bool()>& Execute);
  // After a dialog that edits the model in place was accepted: Undo (taken
  // before it, not listed) is accepted when the model now differs from it;
  // when it does not, Undo is deleted and the modified flag goes back to
  // what it was, so that OK on an untouched dialog leaves no step that
  // restores nothing. True when the step was listed.
  bool AcceptUnlessUnchanged(TMavaUndoObject* Undo);
  TMavaUndoObject* CreateLastStateUndo();
  // Undo and redo restore a step with the file state it records (modified
  // flag, file name, whether the name is the model's own, read-only). The
  // records follow the file: MarkUndoStepsSaved and MarkUndoStepsReadOnly.
  void Undo();
  void Redo();
  void ClearUndo();
  // After the model was written to its file: every step belongs to that file
  // (a step from before a Save As would otherwise take the old name back,
  // whose claim was given up) and differs from it, except the step that is
  // the model's state now.
  void MarkUndoStepsSaved();
  // After the model lost its claim: no step lifts the read-only state.
  void MarkUndoStepsReadOnly();

  // --- selection and the editing commands of the viewports (MavaEditSelection.cpp)
  // Clears every selection of the model and the active control point, fires
  // the surface's selection event and redraws. Not an edit: no snapshot.
  void DeselectAll();
  // Deletes the surface layers without faces, always keeping one layer.
  // Silent: no snapshot is taken (the caller's own edit has one).
  void DeleteEmptyLayers(bool Silent);
  // Extrudes the selected boundary control edges by Displacement into new
  // faces of the active layer; the new outer edges become the selection.
  void EdgeExtrude(const T3DCoordinate& Displacement);
  // Moves the selected control faces by Displacement, joined to where they
  // were by side faces along the selection's border; they stay selected.
  void FaceExtrude(const T3DCoordinate& Displacement);
  // Copies the selected control faces by the displacement that
  // OnCopyFacesDialog confirms (proposed: the model's DragVector); the
  // copies become the selection.
  void CopySelectedFaces();
  // Adds a flowline traced from where the line through Point and Second
  // meets the wetted hull (the hull panel's flowline tool calls it with a
  // picked hull point below the draught). A trace without points adds
  // nothing and leaves no undo step. True when a flowline was added.
  bool AddFlowline(const T3DCoordinate& Point, const T3DCoordinate& Second);
  // The hull panel's flowline tool (a press with Alt): the hull point under
  // the cursor starts a flowline along the line of sight when it lies below
  // the draught; otherwise the user is told to pick one there. True when a
  // flowline was added.
  bool AddFlowlineAt(IMavaHullViewport& Viewport, std::int32_t X, std::int32_t Y);
  // Selects what lies inside the window rectangle spanned by P1 and P2:
  // visible control points, edges, faces and curves, markers and flowlines.
  void SelectInWindow(IMavaOpenGLViewport& Viewport, const TMavaIntPoint& P1, const TMavaIntPoint& P2);
  // The copy dialog: edits Offset (proposed) and ToActiveLayer; false when
  // cancelled. Without it the proposal is taken and faces keep their layer.
  std::function<bool(T3DCoordinate& Offset, bool& ToActiveLayer)> OnCopyFacesDialog;

private:
  // The end of a command that changed the net: derived results dropped,
  // the model modified, the selection event fired, every viewport redrawn.
  void FinishEdit();
  bool WriteModel(const std::string& FileName);
  // LoadFile; Recovery: RecoverFile's open without a claim or a trace.
  bool OpenModelFile(const std::string& FileName, bool ClaimBeforeReading, bool RestoreWorkspace, bool Recovery);
};
