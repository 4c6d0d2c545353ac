// Every command of the main window on an empty model and on each example
// model the program ships: each enabled command is run with every question
// and dialog cancelled (the model's bytes must not change, no error box may
// come), and on the smallest example again with every dialog accepted with
// what it offers, writing into a temporary folder. A command that changed
// the model is undone (the bytes come back), redone and undone again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "foundation/MavaFileBuffer.h"
#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/MavaMarker.h"
#include "surface/MavaSubdivisionFaces.h"
#include "surface/MavaSubdivisionSurface.h"
#include "geometry/MavaSpline.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "reports/MavaReportViewerWindow.h"
#include "support/OpenGLTestApplication.h"
#include "support/TempXdgHome.h"
#include "support/TestFolders.h"


namespace {

const testing::Environment* const EveryCommandApp =
    testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<TMavaApplication>);

// What one command showed while it ran.
struct TSweepTrace {
  std::vector<std::string> Errors;  // error boxes and critical windows
  std::vector<std::string> Shown;   // every box, question and window, in order
};

// Answers every question of the core either by cancelling it (No, Cancel,
// closed) or by taking what it offers (OK, Yes, the first choice, the
// values preset).
class TSweepDialogs final : public IDialogService {
public:
  bool Accept = false;
  TSweepTrace* Trace = nullptr;
  TModalResult MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) override {
    Note(Text, Kind);
    if (Buttons == mbOK) return mrOk;
    if (Accept) return mrYes;
    return Buttons == mbYesNo ? mrNo : mrCancel;
  }
  int ChoiceDlg(const std::string& Text, TMsgDlgType Kind, const std::vector<std::string>&) override {
    Note(Text, Kind);
    return Accept ? 0 : -1;
  }
  bool InputQuery(const std::string& Title, const std::vector<std::string>&, std::vector<std::string>&) override {
    Note("input: " + Title, mtConfirmation);
    return Accept;
  }
  void Notify(const std::string& Text, TMsgDlgType Kind) override { Note(Text, Kind); }

private:
  void Note(const std::string& Text, TMsgDlgType Kind) {
    if (!Trace) return;
    Trace->Shown.push_back(Text);
    if (Kind == mtError) Trace->Errors.push_back(Text);
  }
};

// File dialogs: cancelled, or (accepting) a save answered with a name in
// the temporary folder with the extension the dialog asks for, and an open
// answered with the newest file that the command's counterpart wrote (the
// part, the coordinates, the markers, the STL file, the model saved), so
// that each reader reads what the program writes. An open with nothing to
// read is cancelled.
class TSweepFiles final : public IFileDialogService {
public:
  bool Accept = false;
  QString Folder;
  std::string Command;  // the command running
  std::vector<std::pair<std::string, std::string>> Written;  // command, file
  TSweepTrace* Trace = nullptr;
  TFileDialogResult OpenFile(const TFileDialogRequest& R) override {
    if (Trace) Trace->Shown.push_back("open: " + R.Title);
    static const std::map<std::string, std::string> Sources = {
        {"import.part", "export.part"},         {"import.coordinates", "export.controlpoints"},
        {"import.markers", "export.markers"},   {"import.stl", "export.stl"},
        {"import.offsets", "export.offsets"},   {"view.loadbackgroundimage", "picture"},
        {"import.modeldata", "file.saveas"},    {"file.open", "file.saveas"},
        {"import.chines", "point list"},        {"import.surface", "point list"},
        {"import.vrml", "vrml"},
    };
    const auto Source = Sources.find(Command);
    if (!Accept || Source == Sources.end()) return {};
    for (auto F = Written.rbegin(); F != Written.rend(); ++F)
      if (F->first == Source->second) {
        if (Trace) Trace->Shown.push_back("  given " + F->second);
        return {true, F->second, 1};
      }
    return {};
  }
  // Saves are answered with a name in a folder that is not there.
  bool Unwritable = false;
  int UnwritableAnswers = 0;
  TFileDialogResult SaveFile(const TFileDialogRequest& R) override {
    if (Trace) Trace->Shown.push_back("save: " + R.Title);
    if (Unwritable) {
      ++UnwritableAnswers;
      return {true, QDir(Folder).filePath("missing/out.txt").toStdString(), R.FilterIndex};
    }
    if (!Accept) return {};
    std::string Ext = R.DefaultSuffix;
    const auto Star = R.Filter.find("*.");
    if (Ext.empty() && Star != std::string::npos)
      Ext = R.Filter.substr(Star + 2, R.Filter.find_first_of(";|)", Star) - Star - 2);
    const std::string Name =
        QDir(Folder).filePath(QString("out%1.%2").arg(Written.size()).arg(QString::fromStdString(Ext))).toStdString();
    Written.emplace_back(Command, Name);
    return {true, Name, R.FilterIndex};
  }
};

// The window's own dialogs (project settings, units, preferences, the
// hydrostatics form, message boxes) are closed as they open: rejected, or
// accepted as they stand.
class TSweepModalCloser {
public:
  bool Accept = false;
  TSweepTrace* Trace = nullptr;
  TSweepModalCloser() {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { CloseActive(); });
    FTimer.start();
  }

private:
  void CloseActive() {
    QWidget* W = QApplication::activeModalWidget();
    auto* D = qobject_cast<QDialog*>(W);
    if (!D || !D->isVisible()) return;
    const std::string Title = D->windowTitle().toStdString();
    if (Trace) {
      Trace->Shown.push_back(std::string("window: ") + D->metaObject()->className() + " " + Title);
      auto* Box = qobject_cast<QMessageBox*>(D);
      if (Box && Box->icon() == QMessageBox::Critical) Trace->Errors.push_back(Title + ": " + Box->text().toStdString());
    }
    // A print dialog accepted would print on the machine's printer: it is
    // always cancelled (printing the view needs OpenGL, left to the GL
    // programs).
    if (Accept && !D->inherits("QAbstractPrintDialog"))
      D->accept();
    else
      D->reject();
  }
  QTimer FTimer;
};

// The model's file as bytes.
std::vector<std::uint8_t> SweepBytes(TTavren& M) {
  // Writing clears the modified flag and read-only state; both come back so
  // that the window goes on with the model as it was.
  const bool Changed = M.GetFileChanged(), ReadOnly = M.ReadOnly;
  TMavaFileBuffer B;
  M.SaveBinary(B);
  M.ReadOnly = ReadOnly;
  if (Changed) M.SetFileChanged(true);
  return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
}

// The same bytes read and written again with nothing selected: the file
// keeps what is selected, but picking and deselecting are no change of the
// model (no undo step, no question on closing).
std::vector<std::uint8_t> SweepUnselected(const std::vector<std::uint8_t>& Bytes) {
  TMavaFileBuffer In;
  In.AddData(Bytes.data(), (std::int64_t)Bytes.size());
  auto Scratch = TTavren::Create();
  EXPECT_TRUE(Scratch->LoadBinary(In));
  Scratch->Edit->DeselectAll();
  return SweepBytes(*Scratch);
}

bool SweepSameModel(const std::vector<std::uint8_t>& A, const std::vector<std::uint8_t>& B) {
  return A == B || SweepUnselected(A) == SweepUnselected(B);
}

// Commands that are not run here, and why.
const std::map<std::string, std::string>& SweepSkipped() {
  static const std::map<std::string, std::string> S = {
      // Leaves the program.
      {"file.exit", "closes the window and ends the program"},
      // Undo and redo are run after each command that changed the model.
      {"edit.undo", "run after every change"},
      {"edit.redo", "run after every undo"},
      // The ribbon's combo boxes do nothing as commands: their items act.
      {"surface.precision", "a combo box"},
      {"layer.active", "a combo box"},
  };
  return S;
}

// Commands that replace the model by design and are not undoable (a new
// model, another file): run last, once.
bool SweepReplacesModel(const std::string& Id) { return Id == "file.new" || Id == "file.open"; }
bool SweepRunsLast(const std::string& Id) { return Id == "edit.deselectall" || SweepReplacesModel(Id); }

// Commands that toggle something outside the model: run twice, so that
// the next command finds the window as it was.
bool SweepToggles(const std::string& Id) {
  return Id == "view.controlpoint" || Id == "view.menubar" || Id == "tools.applytheme";
}

struct TSweepModel {
  const char* Name;  // an example file, or nullptr for a new model
};

class TEverySweep {
public:
  // Accept: every dialog and question accepted; AcceptFiles: only the file
  // dialogs (a file is read, and what is asked after it is cancelled).
  // Modified: the model is marked modified before each command, so that
  // the commands that replace it ask to save it first.
  // Unwritable: every save dialog names a file in a missing folder.
  TEverySweep(bool Accept, bool AcceptFiles = false, bool Modified = false, bool Unwritable = false)
      : FModified(Modified) {
    FDialogs = new TSweepDialogs;
    FFiles = new TSweepFiles;
    FDialogs->Accept = FCloser.Accept = Accept;
    FFiles->Accept = Accept || AcceptFiles;
    FFiles->Unwritable = Unwritable;
    FFiles->Folder = FOut.path();
    FPreviousDialogs = SetDialogService(std::unique_ptr<IDialogService>(FDialogs));
    FPreviousFiles = SetFileDialogService(std::unique_ptr<IFileDialogService>(FFiles));
    // Reports are made but not shown in windows of their own.
    FPreviousViewer =
        SetReportViewerFactory([]() -> std::unique_ptr<IMavaReportViewerWindow> { return nullptr; });
  }
  ~TEverySweep() {
    SetReportViewerFactory(std::move(FPreviousViewer));
    SetFileDialogService(std::move(FPreviousFiles));
    SetDialogService(std::move(FPreviousDialogs));
  }

  // Opens Example (or keeps the new model), runs every enabled command.
  void Run(const char* Example, bool ClaimedByAnother = false) {
    TMainFormOptions O;
    O.CheckOpenGL = false;
    TMainForm F(O);
    // No viewport windows: there is no OpenGL offscreen.
    F.OnCreateDefaultViewport = [](TMainForm&) {};
    ASSERT_TRUE(F.FormShow());
    TTavren& M = F.Model();
    if (Example) {
      const QString Copy = FModels.filePath(Example);
      QFile::remove(Copy);
      ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/" + Example, Copy));
      QFile::setPermissions(Copy, QFile::ReadOwner | QFile::WriteOwner);
      // Claimed by another model first: this one opens it read only.
      std::unique_ptr<TTavren> Claimant;
      if (ClaimedByAnother) {
        Claimant = TTavren::Create();
        ASSERT_TRUE(Claimant->Edit->LoadFile(Copy.toStdString(), true, true));
      }
      ASSERT_TRUE(M.Edit->LoadFile(Copy.toStdString(), true, true));
      ASSERT_EQ(M.ReadOnly, ClaimedByAnother);
      FClaimant = std::move(Claimant);
      ASSERT_GT(M.Surface->NumberOfControlFaces(), 0);
      // Stations, waterlines, a buttock and a marker enable the commands
      // that write them.
      T3DCoordinate Lo{}, Hi{};
      M.Surface->Extents(Lo, Hi);
      // Two stations and two waterlines: the least that an offsets table
      // read back builds a hull from.
      for (const double t : {0.3, 0.7}) {
        ASSERT_NE(M.Edit->AddIntersection(FiStation, M.ConvertX(Lo.X + t * (Hi.X - Lo.X)), 0.0), nullptr);
        ASSERT_NE(M.Edit->AddIntersection(FiWaterline, M.ConvertZ(Lo.Z + t * (Hi.Z - Lo.Z)), 0.0), nullptr);
      }
      ASSERT_NE(M.Edit->AddIntersection(FiButtock, M.ConvertY(0.25 * Hi.Y), 0.0), nullptr);
      auto* Marker = TTavrenBase::Create<TMavaMarker>(&M).release();
      M.Markers.Add(Marker);
      Marker->Spline->Add({Lo.X, 0.5 * Hi.Y, Lo.Z});
      Marker->Spline->Add({Hi.X, 0.5 * Hi.Y, Hi.Z});
      // An empty layer and a selected face enable the layer and selection
      // commands (deselecting runs last, so that copying finds the face);
      // a background picture gives its dialog something to show.
      M.Surface->AddNewLayer();
      QImage Behind(16, 8, QImage::Format_RGB32);
      Behind.fill(Qt::darkYellow);
      ASSERT_NE(M.Edit->PasteBackgroundImage(Behind, 0), nullptr);
      M.ClearUndo();
      M.SetFileChanged(false);
      M.Surface->GetControlFace(0)->SetSelected(true);
    }
    // A picture for the background image to load.
    QImage Picture(8, 4, QImage::Format_RGB32);
    Picture.fill(Qt::darkCyan);
    const QString Png = FOut.filePath("picture.png");
    ASSERT_TRUE(Picture.save(Png));
    FFiles->Written.emplace_back("picture", Png.toStdString());
    // Three curves of three points in metres (for the chines and the
    // fitted surface) and a VRML 1.0 square, which nothing here writes.
    const auto Text = [this](const char* Kind, const QString& Name, const QByteArray& Bytes) {
      QFile Out(FOut.filePath(Name));
      ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
      Out.write(Bytes);
      FFiles->Written.emplace_back(Kind, Out.fileName().toStdString());
    };
    Text("point list", "curves.txt",
         "0\r\n0 0 0\r\n5 0 0.2\r\n10 0 0.5\r\n\r\n0 1 1\r\n5 1.2 1\r\n10 0.8 1.2\r\n\r\n"
         "0 1.5 2\r\n5 1.8 2\r\n10 1.2 2.2\r\nEOF\r\n");
    Text("vrml", "square.wrl",
         "#VRML V1.0 ascii\nSeparator {\n Coordinate3 { point [ 0 0 0, 4 0 0, 4 2 1, 0 2 1 ] }\n"
         " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n}\n");
    // Accepting, the clipboard holds the picture to paste.
    if (FFiles->Accept)
      QGuiApplication::clipboard()->setImage(Picture);
    else
      QGuiApplication::clipboard()->clear();
    // Accepting, the commands go round twice: the second round reads what
    // the first wrote (a part, coordinates, markers, an STL file).
    const int Rounds = FFiles->Accept ? 2 : 1;
    std::vector<std::string> Last;
    for (int Round = 0; Round < Rounds; ++Round)
      for (const auto& C : F.Commands().Commands()) {
        if (SweepSkipped().count(C->Id)) continue;
        if (SweepRunsLast(C->Id)) {
          if (Round == 0) Last.push_back(C->Id);
          continue;
        }
        RunOne(F, C->Id);
        if (HasFatalFailure()) return;
      }
    for (const std::string& Id : Last) RunOne(F, Id, SweepReplacesModel(Id));
    // A changed model asks before the window closes: not saved.
    FDialogs->Accept = false;
    M.SetFileChanged(false);
    EXPECT_TRUE(F.FormClose());
  }

  std::vector<std::string> Ran;  // the commands run, in order
  bool HasRun(const std::string& Id) const { return std::find(Ran.begin(), Ran.end(), Id) != Ran.end(); }
  QTemporaryDir FOut;

private:
  static bool HasFatalFailure() { return testing::Test::HasFatalFailure(); }

  void RunOne(TMainForm& F, const std::string& Id, bool ReplacesModel = false) {
    SCOPED_TRACE(Id);
    TTavren& M = F.Model();
    F.UpdateMenu();
    QAction* A = F.Action(Id);
    ASSERT_NE(A, nullptr);
    if (!A->isEnabled()) return;
    Ran.push_back(Id);
    TSweepTrace Trace;
    FDialogs->Trace = &Trace;
    FFiles->Trace = &Trace;
    FCloser.Trace = &Trace;
    if (FModified) M.SetFileChanged(true);
    const std::vector<std::uint8_t> Before = SweepBytes(M);
    const bool ModifiedBefore = M.GetFileChanged();
    const std::size_t WrittenBefore = FFiles->Written.size();
    FFiles->Command = Id;
    const int UnwritableBefore = FFiles->UnwritableAnswers;
    const std::string NameBefore = M.GetFilename();
    A->trigger();
    QCoreApplication::processEvents();
    if (SweepToggles(Id)) {
      A->trigger();
      QCoreApplication::processEvents();
    }
    FDialogs->Trace = nullptr;
    FFiles->Trace = nullptr;
    FCloser.Trace = nullptr;
    std::string Seen;
    for (const std::string& S : Trace.Shown) Seen += "\n  " + S;
    if (FFiles->UnwritableAnswers != UnwritableBefore) {
      // A file that could not be written is said so, and the model keeps
      // its name.
      EXPECT_FALSE(Trace.Errors.empty()) << "nothing was written, and no error shown" << Seen;
      EXPECT_EQ(M.GetFilename(), NameBefore);
    } else {
      for (const std::string& E : Trace.Errors)
        // Print has nothing to print on without a printer.
        if (!(Id == "file.print" && E == "There is no printer assigned!"))
          ADD_FAILURE() << "error shown: " << E << Seen;
    }
    // Whatever was accepted to be written is there.
    for (std::size_t i = WrittenBefore; i < FFiles->Written.size(); ++i) {
      const QFileInfo Out(QString::fromStdString(FFiles->Written[i].second));
      EXPECT_TRUE(Out.exists() && Out.size() > 0) << FFiles->Written[i].second << Seen;
    }
    if (std::getenv("ORLAVO_SWEEP_TRACE"))
      std::fprintf(stderr, "%s%s%s\n", Id.c_str(), SweepSameModel(SweepBytes(M), Before) ? "" : " (changed)", Seen.c_str());
    if (ReplacesModel) return;
    const std::vector<std::uint8_t> After = SweepBytes(M);
    // A command that asked something and was cancelled leaves the model
    // alone; one that asks nothing (copy faces, delete empty layers) acts.
    if (!FFiles->Accept && !Trace.Shown.empty()) {
      EXPECT_TRUE(SweepSameModel(After, Before)) << "cancelled, and the model changed" << Seen;
      if (SweepSameModel(After, Before)) {
        // ... nor is it marked modified (a save of the same file would be
        // asked for on closing).
        if (Id != "file.save" && Id != "file.saveas")
          EXPECT_EQ(M.GetFileChanged(), ModifiedBefore) << "cancelled, and the model is marked modified" << Seen;
        return;
      }
    }
    if (SweepSameModel(After, Before)) return;
    // A change that is not marked would be lost on closing without a word.
    EXPECT_TRUE(M.GetFileChanged()) << "changed the model and left it marked unmodified" << Seen;
    // A change is undone to the byte, in one step or (a command that asks
    // for the main particulars after its own change) in one step more;
    // redo brings the change again.
    int Steps = 0;
    while (!SweepSameModel(SweepBytes(M), Before) && Steps < 2) {
      F.UpdateMenu();
      ASSERT_TRUE(F.Action("edit.undo")->isEnabled()) << "changed the model without an undo step" << Seen;
      F.Action("edit.undo")->trigger();
      ++Steps;
    }
    EXPECT_TRUE(SweepSameModel(SweepBytes(M), Before)) << "undo did not restore the model" << Seen;
    for (int i = 0; i < Steps; ++i) {
      F.UpdateMenu();
      ASSERT_TRUE(F.Action("edit.redo")->isEnabled()) << "undone, nothing to redo" << Seen;
      F.Action("edit.redo")->trigger();
    }
    EXPECT_TRUE(SweepSameModel(SweepBytes(M), After)) << "redo did not bring the change back" << Seen;
    for (int i = 0; i < Steps; ++i) {
      F.UpdateMenu();
      F.Action("edit.undo")->trigger();
    }
    EXPECT_TRUE(SweepSameModel(SweepBytes(M), Before)) << "the second undo did not restore the model" << Seen;
  }

  bool FModified;
  std::unique_ptr<TTavren> FClaimant;  // holds the claim while the sweep runs
  TSweepDialogs* FDialogs;
  TSweepFiles* FFiles;
  TSweepModalCloser FCloser;
  QTemporaryDir FModels;
  std::unique_ptr<IDialogService> FPreviousDialogs;
  std::unique_ptr<IFileDialogService> FPreviousFiles;
  TMavaReportViewerFactory FPreviousViewer;
};

}  // namespace

// Cancelled, on a new model and on every example model.
TEST(EveryCommandCancelled, LeavesEveryModelAsItWas) {
  for (const char* Example : {(const char*)nullptr, "box_barge.ovm", "hard_chine_workboat.ovm", "wigley_hull.ovm"}) {
    SCOPED_TRACE(Example ? Example : "new model");
    TTempXdgHome Home;
    TEverySweep Sweep(false);
    Sweep.Run(Example);
    if (testing::Test::HasFatalFailure()) return;
    // The example hulls enable every command that acts on a net.
    if (Example) {
      for (const char* Id : {"edit.checkmodel", "export.stl", "calculations.hydrostatics", "project.settings"})
        EXPECT_TRUE(Sweep.HasRun(Id)) << Id;
    }
  }
}

// Accepted as offered, on a new model and the smallest example: what
// changes is undone.
TEST(EveryCommandAccepted, ChangesAreUndoneToTheByte) {
  for (const char* Example : {(const char*)nullptr, "box_barge.ovm"}) {
    SCOPED_TRACE(Example ? Example : "new model");
    TTempXdgHome Home;
    TEverySweep Sweep(true);
    Sweep.Run(Example);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// The larger examples, accepted as well, each in a suite of its own (they
// take longest).
TEST(EveryCommandAcceptedWorkboat, ChangesAreUndoneToTheByte) {
  TTempXdgHome Home;
  TEverySweep Sweep(true);
  Sweep.Run("hard_chine_workboat.ovm");
}

TEST(EveryCommandAcceptedWigley, ChangesAreUndoneToTheByte) {
  TTempXdgHome Home;
  TEverySweep Sweep(true);
  Sweep.Run("wigley_hull.ovm");
}

// Each file read, everything asked after it cancelled (the number of points
// of the chines, the crease angle, the main particulars); then again with
// the model modified, so that saving it first is asked and cancelled.
TEST(EveryCommandFilesRead, ThenQuestionsCancelled) {
  for (const bool Modified : {false, true}) {
    SCOPED_TRACE(Modified ? "modified" : "as read");
    TTempXdgHome Home;
    TEverySweep Sweep(false, true, Modified);
    Sweep.Run("box_barge.ovm");
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Every save dialog answered with a file in a folder that is not there:
// each command says that it could not write, none reports success.
TEST(EveryCommandUnwritable, SaysItCouldNotWrite) {
  TTempXdgHome Home;
  TEverySweep Sweep(false, false, false, true);
  Sweep.Run("box_barge.ovm");
}

// A model claimed by another, opened read only (the accepted answer of the
// claim question): Save is offered only once Save As has given the model a
// file of its own; everything else works as before.
TEST(EveryCommandReadOnly, ChangesAreUndoneToTheByte) {
  TTempXdgHome Home;
  TEverySweep Sweep(true);
  Sweep.Run("box_barge.ovm", true);
  const auto SaveAs = std::find(Sweep.Ran.begin(), Sweep.Ran.end(), "file.saveas");
  ASSERT_NE(SaveAs, Sweep.Ran.end());
  EXPECT_EQ(std::find(Sweep.Ran.begin(), SaveAs, "file.save"), SaveAs);
}
