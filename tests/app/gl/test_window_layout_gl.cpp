// The viewport windows kept in the model file, on a real X server: windows
// in different views, cameras and places are saved and come back as they
// were in a new main window; a damaged layout changes no window and loses
// no model; printing a viewport gives a one-page PDF with the hull on it,
// read back by poppler's tools.
#include <gtest/gtest.h>

#include <QDir>

#include <cstring>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegion>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/gui/MavaApplication.h"
#include "app/gui/MavaMainForm.h"
#include "app/gui/MavaViewportWindows.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionSurface.h"
#include "viewports/MavaWindowLayout.h"
#include "viewports/gui/MavaMDIFrame.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaViewportPrint.h"
#include "support/TestFolders.h"

extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libGLX_mesa.so\nleak:libgallium\nleak:swrast_dri.so\nleak:libLLVM\n";
}

namespace {

const testing::Environment* const App =
    testing::AddGlobalTestEnvironment(new TOpenGLTestEnvironment<TMavaApplication>);

std::string Bytes(const std::string& File) {
  QFile F(QString::fromStdString(File));
  EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << File;
  return F.readAll().toStdString();
}

TMavaMDIFrame& FrameOf(TMainForm& F) { return *qobject_cast<TMavaMDIFrame*>(F.ViewportArea()); }

// Every viewport window is on screen with its OpenGL viewport shown and
// initialised, no new window still waits for its fit to the model, and the
// model's drawing update (run from the event loop after a frame met stale
// data) has brought what the frames draw up to date.
bool Settled(TMainForm& F) {
  if (F.Windows().FitPending() || !F.Model().DrawingPrepared()) return false;
  TMavaMDIFrame& Frame = FrameOf(F);
  for (int k = 0; k < Frame.ChildCount(); ++k) {
    const TMavaOpenGLViewport* V = F.Windows().Viewport(k);
    if (!Frame.Children(k)->isVisible() || !V || !V->isVisible() || !V->isValid()) return false;
  }
  return true;
}

// Runs what was deferred so far (zero-time calls: fits, menu updates), then
// the event loop until the windows have settled.
void Settle(TMainForm& F) {
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(WaitFor([&] { return Settled(F); })) << "the viewport windows did not settle";
}

// What a user sees of one viewport window.
struct TSeen {
  std::string Caption;
  int State;
  QRect Bounds;
  TMavaView View;
  TMavaViewportMode Mode;
  double Angle, Elevation, Zoom;
  std::int32_t PanX, PanY;
  bool operator==(const TSeen&) const = default;
};

std::ostream& operator<<(std::ostream& S, const TSeen& W) {
  const QRect& B = W.Bounds;
  return S << W.Caption << " state " << W.State << " at " << B.x() << "," << B.y() << " " << B.width() << "x"
           << B.height() << " view " << W.View << " mode " << int(W.Mode) << " angle " << W.Angle << " elevation "
           << W.Elevation << " zoom " << W.Zoom << " pan " << W.PanX << "," << W.PanY;
}

// Every window in container order (0: the active one).
std::vector<TSeen> Seen(TMainForm& F) {
  std::vector<TSeen> All;
  TMavaMDIFrame& Frame = FrameOf(F);
  for (int k = 0; k < Frame.ChildCount(); ++k) {
    TMavaMDIChild* C = Frame.Children(k);
    const TMavaViewportSettings S = F.Windows().Viewport(k)->Settings();
    const QRect B = C->WindowState() == MavaMDILayout::WsNormal ? C->geometry() : C->NormalBounds;
    All.push_back({C->Caption(), int(C->WindowState()), B, S.View, S.Mode, S.Angle, S.Elevation, S.Zoom, S.PanX,
                   S.PanY});
  }
  return All;
}

// Where each window shows the middle of the box its camera frames, in
// container order: a window restored from the file must look at the same
// point, not at the origin.
std::vector<QPointF> Middles(TMainForm& F) {
  std::vector<QPointF> All;
  for (int k = 0; k < F.Windows().Count(); ++k) {
    const TMavaOpenGLViewport* V = F.Windows().Viewport(k);
    const T3DCoordinate P = V->Project(MidPoint(V->Camera().BoxMin(), V->Camera().BoxMax()));
    All.emplace_back(P.X, P.Y);
  }
  return All;
}

// Every window's picture, in container order.
std::vector<QImage> Pictures(TMainForm& F) {
  std::vector<QImage> All;
  for (int k = 0; k < F.Windows().Count(); ++k)
    All.push_back(F.Windows().Viewport(k)->grabFramebuffer().convertToFormat(QImage::Format_RGB32));
  return All;
}

// The share of pixels of two pictures of one size that differ by more than
// a few levels in some channel.
double DifferingShare(const QImage& A, const QImage& B) {
  if (A.size() != B.size() || A.isNull()) return 1.0;
  int Count = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QRgb P = A.pixel(x, y), Q = B.pixel(x, y);
      Count += std::abs(qRed(P) - qRed(Q)) > 8 || std::abs(qGreen(P) - qGreen(Q)) > 8 ||
               std::abs(qBlue(P) - qBlue(Q)) > 8;
    }
  return double(Count) / (A.width() * A.height());
}

// Closes the windows in front until only the last one (the perspective
// window of the default four) is left.
void KeepOneWindow(TMainForm& F) {
  while (FrameOf(F).ChildCount() > 1) FrameOf(F).Children(0)->Close();
  Settle(F);
}

// A main window on screen, its first show done; without the preferences
// it reopens no last project and starts with one 3D window.
struct TShownForm {
  TMainFormOptions Options = [] {
    TMainFormOptions O;
    O.ReadPreferences = false;
    return O;
  }();
  TMainForm F{Options};
  TShownForm() {
    F.resize(1000, 700);
    F.show();
    EXPECT_TRUE(WaitFor([&] { return F.FormShown(); }));
    Settle(F);
  }
};

class WindowLayout : public testing::Test {
protected:
  void SetUp() override {
    Example = Dir.filePath("wigley_hull.ovm").toStdString();
    ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/wigley_hull.ovm",
                            QString::fromStdString(Example)));
  }
  std::string File(const char* Name) const { return Dir.filePath(Name).toStdString(); }

  TTempXdgHome Home;
  QTemporaryDir Dir;
  std::string Example;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
};

TEST_F(WindowLayout, ThreeWindowsComeBackAsTheyWereAndSaveTheSameBytes) {
  const std::string Saved = File("three.ovm"), Again = File("again.ovm");
  std::vector<TSeen> Before;
  std::vector<QPointF> MiddlesBefore;
  std::vector<QImage> PicturesBefore;
  {
    TShownForm S;
    TMainForm& F = S.F;
    ASSERT_TRUE(F.OpenModel(Example));
    KeepOneWindow(F);
    F.Windows().CreateViewportWindow(VLeft);
    F.Windows().CreateViewportWindow(VFront);
    Settle(F);
    TMavaMDIFrame& Frame = FrameOf(F);
    ASSERT_EQ(Frame.ChildCount(), 3);
    // Position 0 (active): the body plan; 1: the profile; 2: the first, 3D window.
    Frame.Children(0)->setGeometry(QRect(333, 29, 457, 301));
    Frame.Children(1)->setGeometry(QRect(17, 211, 571, 263));
    Frame.Children(2)->setGeometry(QRect(0, 0, 413, 377));
    TMavaOpenGLViewport* Front = F.Windows().Viewport(0);
    TMavaOpenGLViewport* Profile = F.Windows().Viewport(1);
    TMavaOpenGLViewport* Perspective = F.Windows().Viewport(2);
    Perspective->SetAngle(35);
    Perspective->SetElevation(-12);
    Perspective->SetViewportMode(VmWireFrame);
    Profile->ZoomIn();
    Profile->ZoomIn();
    Profile->SetPan({40, -25});
    Front->SetShowAxis(true);
    Settle(F);
    Before = Seen(F);
    // A picture first: grabbing it paints, and painting brings each
    // window's projection up to date with its pan and zoom.
    PicturesBefore = Pictures(F);
    MiddlesBefore = Middles(F);
    // The hull lies away from the origin, so a camera that looks at the
    // origin shows it elsewhere.
    const TMavaOpenGLViewport* P = F.Windows().Viewport(2);
    EXPECT_GT(Distance3D(MidPoint(P->Camera().BoxMin(), P->Camera().BoxMax()), {0, 0, 0}), 5.0);
    ASSERT_EQ(Before[0].Caption, "Body plan (front view)");
    ASSERT_EQ(Before[1].Caption, "Profile (left view)");
    ASSERT_EQ(Before[2].Caption, "Perspective");
    // The order in the file: positions 1 .. N-1, then the active window.
    TMavaFileBuffer Layout;
    Layout.Version = F.Model().GetFileVersion();
    F.Windows().SaveWindowLayout(Layout);
    Layout.Rewind();
    std::vector<TMavaWindowLayoutRecord> Records;
    ASSERT_TRUE(ReadWindowLayout(Layout, Records));
    ASSERT_EQ(Records.size(), 3u);
    EXPECT_EQ(Records[0].Settings.View, VLeft);
    EXPECT_EQ(Records[1].Settings.View, VPerspective);
    EXPECT_EQ(Records[2].Settings.View, VFront);
    Files.Accept(Saved);
    ASSERT_TRUE(F.Commands().Execute("file.saveas"));
    EXPECT_TRUE(F.close());
  }
  {
    TShownForm S;
    TMainForm& G = S.F;
    ASSERT_EQ(G.Windows().Count(), 4);  // a new main window has the four default windows
    ASSERT_TRUE(G.OpenModel(Saved));
    Settle(G);
    const std::vector<TSeen> After = Seen(G);
    ASSERT_EQ(After.size(), Before.size());
    for (std::size_t k = 0; k < After.size(); ++k) EXPECT_EQ(After[k], Before[k]) << "window at position " << k;
    // Each window shows the model where it did: the box's middle at the
    // same pixel, and the same picture.
    const std::vector<QImage> PicturesAfter = Pictures(G);
    const std::vector<QPointF> MiddlesAfter = Middles(G);
    ASSERT_EQ(MiddlesAfter.size(), MiddlesBefore.size());
    for (std::size_t k = 0; k < MiddlesAfter.size(); ++k) {
      EXPECT_NEAR(MiddlesAfter[k].x(), MiddlesBefore[k].x(), 0.5) << "window at position " << k;
      EXPECT_NEAR(MiddlesAfter[k].y(), MiddlesBefore[k].y(), 0.5) << "window at position " << k;
      EXPECT_LT(DifferingShare(PicturesAfter[k], PicturesBefore[k]), 0.01) << "window at position " << k;
    }
    EXPECT_TRUE(G.Windows().Viewport(0)->Settings().ShowAxis);
    EXPECT_TRUE(FrameOf(G).Children(0)->IsActive());
    Files.Accept(Again);
    ASSERT_TRUE(G.Commands().Execute("file.saveas"));
    EXPECT_TRUE(Bytes(Saved) == Bytes(Again)) << "the reopened windows did not save the same bytes";
    EXPECT_TRUE(G.close());
  }
  {
    // A main window with more windows than the file closes the surplus; one
    // maximised window makes them all maximised.
    TShownForm S;
    TMainForm& H = S.F;
    for (TMavaView V : {VTop, VTop, VBottom}) H.Windows().CreateViewportWindow(V);
    Settle(H);
    ASSERT_EQ(H.Windows().Count(), 7);
    ASSERT_TRUE(H.OpenModel(Saved));
    Settle(H);
    EXPECT_EQ(Seen(H), Before);
    FrameOf(H).Children(1)->SetWindowState(MavaMDILayout::WsMaximised);
    const std::string Maximised = File("maximised.ovm");
    Files.Accept(Maximised);
    ASSERT_TRUE(H.Commands().Execute("file.saveas"));
    ASSERT_TRUE(H.OpenModel(Saved));  // back to the normal windows
    ASSERT_TRUE(H.OpenModel(Maximised));
    Settle(H);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(FrameOf(H).Children(k)->WindowState(), MavaMDILayout::WsMaximised) << k;
    // Their places are kept for when they are restored.
    EXPECT_EQ(FrameOf(H).Children(2)->NormalBounds, Before[2].Bounds);
    EXPECT_TRUE(H.close());
  }
  for (const auto& Message : Dialogs.Messages()) ADD_FAILURE() << "unexpected message: " << Message.Text;
}

// Where a window's picture shows the model: the background is a grey
// pattern, the hull, its lines and points are coloured or white.
QRect ModelPixelBounds(const QImage& Picture) {
  QRect Bounds;
  for (int y = 0; y < Picture.height(); ++y)
    for (int x = 0; x < Picture.width(); ++x) {
      const QRgb P = Picture.pixel(x, y);
      const int Hi = std::max({qRed(P), qGreen(P), qBlue(P)}), Lo = std::min({qRed(P), qGreen(P), qBlue(P)});
      if (Hi - Lo > 40 || Lo > 200) Bounds |= QRect(x, y, 1, 1);
    }
  return Bounds;
}

// A new model, a model whose file stores no window layout, and File New get
// the four views of the trade: profile, body plan, plan and perspective,
// tiled over the whole container without overlapping, each showing the
// whole hull large.
TEST_F(WindowLayout, NewAndLayoutlessModelsGetFourTiledFittedViews) {
  TShownForm S;
  TMainForm& F = S.F;
  auto Check = [&](const char* When, bool WithHull) {
    SCOPED_TRACE(When);
    TMavaMDIFrame& Frame = FrameOf(F);
    ASSERT_EQ(Frame.ChildCount(), 4);
    const TMavaView Want[] = {VRight, VFront, VTop, VPerspective};
    QRegion Covered;
    long Area = 0;
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      TMavaMDIChild* C = Frame.Children(k);
      TMavaOpenGLViewport* V = F.Windows().Viewport(k);
      ASSERT_NE(V, nullptr);
      EXPECT_EQ(V->Settings().View, Want[k]);
      EXPECT_EQ(C->WindowState(), MavaMDILayout::WsNormal);
      Covered += C->geometry();
      Area += long(C->width()) * C->height();
      if (!WithHull) continue;
      const QImage Picture = V->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
      const QRect Hull = ModelPixelBounds(Picture);
      ASSERT_FALSE(Hull.isEmpty()) << "no hull";
      // Whole: every corner of the model's box inside the window; large:
      // the hull's pixels span most of its width or height.
      const T3DCoordinate Lo = V->Camera().BoxMin(), Hi = V->Camera().BoxMax();
      for (int c = 0; c < 8; ++c) {
        const T3DCoordinate W = V->Project({c & 1 ? Hi.X : Lo.X, c & 2 ? Hi.Y : Lo.Y, c & 4 ? Hi.Z : Lo.Z});
        EXPECT_TRUE(W.X >= -0.5 && W.X <= V->ClientWidth() + 0.5 && W.Y >= -0.5 && W.Y <= V->ClientHeight() + 0.5)
            << "corner " << c << " at " << W.X << "," << W.Y;
      }
      EXPECT_GT(std::max(double(Hull.width()) / Picture.width(), double(Hull.height()) / Picture.height()), 0.6)
          << Hull.width() << "x" << Hull.height() << " of " << Picture.width() << "x" << Picture.height();
    }
    EXPECT_EQ(Covered, QRegion(FrameOf(F).rect()));
    EXPECT_EQ(Area, long(FrameOf(F).width()) * FrameOf(F).height());
    EXPECT_TRUE(Frame.Children(0)->IsActive());
  };
  Check("at start", false);
  // Windows of one's own go when a model without a layout opens.
  F.Windows().CreateViewportWindow(VBottom);
  Settle(F);
  ASSERT_TRUE(F.OpenModel(Example));
  Settle(F);
  Check("opened", true);
  ASSERT_TRUE(F.Commands().Execute("file.new"));
  Settle(F);
  Check("new", false);
  EXPECT_TRUE(Dialogs.Messages().empty());
  EXPECT_TRUE(F.close());
}

// A model opened with the four default windows, saved and opened again in
// a new main window, and then once more in the same one: every window
// shows the same picture each time, not a zoom or pan of its own.
TEST_F(WindowLayout, TheDefaultViewsLookTheSameAfterSaveAndEveryReopen) {
  const std::string Saved = File("default.ovm");
  std::vector<QImage> Before;
  {
    TShownForm S;
    TMainForm& F = S.F;
    ASSERT_TRUE(F.OpenModel(Example));
    Settle(F);
    ASSERT_EQ(F.Windows().Count(), 4);
    Before = Pictures(F);
    Files.Accept(Saved);
    ASSERT_TRUE(F.Commands().Execute("file.saveas"));
    EXPECT_TRUE(F.close());
  }
  TShownForm S;
  TMainForm& G = S.F;
  for (const char* When : {"reopened", "reopened again"}) {
    SCOPED_TRACE(When);
    ASSERT_TRUE(G.OpenModel(Saved));
    Settle(G);
    const std::vector<QImage> After = Pictures(G);
    ASSERT_EQ(After.size(), Before.size());
    for (std::size_t k = 0; k < After.size(); ++k) {
      EXPECT_LT(DifferingShare(After[k], Before[k]), 0.01) << "window at position " << k;
      if (qEnvironmentVariableIsSet("ORLAVO_SAVE_FRAMES")) {
        Before[k].save(QString("/tmp/views_before_%1.png").arg(k));
        After[k].save(QString("/tmp/views_%1_%2.png").arg(When[8] ? "again" : "once").arg(k));
      }
    }
  }
  EXPECT_TRUE(G.close());
  for (const auto& Message : Dialogs.Messages()) ADD_FAILURE() << "unexpected message: " << Message.Text;
}

TEST_F(WindowLayout, DamagedLayoutsChangeNoWindowAndLoseNoModel) {
  TShownForm S;
  TMainForm& F = S.F;
  ASSERT_TRUE(F.OpenModel(Example));
  KeepOneWindow(F);
  F.Windows().CreateViewportWindow(VLeft);
  Settle(F);
  FrameOf(F).Children(0)->setGeometry(QRect(50, 60, 300, 200));
  const std::vector<TSeen> Before = Seen(F);
  TMavaFileBuffer Good;
  Good.Version = F.Model().GetFileVersion();
  F.Windows().SaveWindowLayout(Good);
  std::int32_t Count = 0;
  std::memcpy(&Count, Good.GetBytes(), 4);
  ASSERT_EQ(Count, 2);
  const std::int64_t One = (Good.Size() - 4) / 2;

  struct TCase {
    const char* What;
    std::int32_t Count;
    std::int64_t RecordBytes;
  };
  const TCase Cases[] = {
      {"negative count", -3, 2 * One},
      {"absurd count", 1000000, 2 * One},
      {"more records than bytes", 3, 2 * One},
      {"last record cut short", 2, 2 * One - 3},
      {"first record cut short", 2, One / 2},
  };
  for (const TCase& C : Cases) {
    TMavaFileBuffer B;
    B.ShowReadError = false;
    B.Version = Good.Version;
    B.AddInteger(C.Count);
    B.AddData(Good.GetBytes() + 4, C.RecordBytes);
    B.Rewind();
    EXPECT_FALSE(F.Windows().LoadWindowLayout(B)) << C.What;
    Settle(F);
    EXPECT_EQ(Seen(F), Before) << C.What;
  }
  // A count of 0 closes and makes nothing.
  TMavaFileBuffer Empty;
  Empty.AddInteger(0);
  Empty.Rewind();
  EXPECT_TRUE(F.Windows().LoadWindowLayout(Empty));
  EXPECT_EQ(Seen(F), Before);
  EXPECT_TRUE(Dialogs.Messages().empty());

  // A model file whose layout ends early: the model opens, the windows stay,
  // and the damage is told once.
  const std::string Whole = File("whole.ovm"), Cut = File("cut.ovm");
  Files.Accept(Whole);
  ASSERT_TRUE(F.Commands().Execute("file.saveas"));
  TMavaFileBuffer Read;
  TMavaFileBufferPreviewData Preview;
  ASSERT_TRUE(Read.LoadFromFileWithProgress(Whole, Preview, nullptr));
  Read.SetSize(Read.Size() - 5);
  ASSERT_TRUE(Read.SaveToFileCompressed(Cut, Preview, 3, nullptr));
  F.Windows().CreateViewportWindow(VTop);
  Settle(F);
  const std::vector<TSeen> Three = Seen(F);
  ASSERT_TRUE(F.OpenModel(Cut));
  Settle(F);
  EXPECT_GT(F.Model().Surface->NumberOfControlPoints(), 0);
  EXPECT_EQ(Seen(F).size(), Three.size());
  for (std::size_t k = 0; k < Three.size(); ++k) EXPECT_EQ(Seen(F)[k].Bounds, Three[k].Bounds) << k;
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text, "Error reading from file!\n" + Cut);
  EXPECT_TRUE(F.close());
}

// Runs a poppler tool; its standard output.
QString RunTool(const QString& Program, const QStringList& Arguments) {
  QProcess P;
  P.start(Program, Arguments);
  EXPECT_TRUE(P.waitForFinished(30000)) << Program.toStdString();
  EXPECT_EQ(P.exitCode(), 0) << Program.toStdString() << ": " << P.readAllStandardError().toStdString();
  return QString::fromUtf8(P.readAllStandardOutput());
}

TEST_F(WindowLayout, PrintingAViewportGivesOnePageWithTheHull) {
  TShownForm S;
  TMainForm& F = S.F;
  ASSERT_TRUE(F.OpenModel(Example));
  Settle(F);
  TMavaMDIFrame& Frame = FrameOf(F);
  // A wide profile window: on an upright page its picture is turned.
  Frame.Children(0)->setGeometry(QRect(0, 0, 600, 250));
  TMavaOpenGLViewport* V = F.Windows().Viewport(0);
  V->SetView(VLeft);
  V->ZoomExtents(true);
  Settle(F);
  ASSERT_GT(V->width(), V->height());
  // Prints the view and checks the page; gives the printed scale's N. A
  // metric project keeps metres, an imperial one feet: the printed scale
  // compares metres of the ship with metres on paper either way.
  struct TSystem {
    const char* Name;
    std::uint8_t UnitSystem;
    double MetresPerModelUnit;
  };
  auto PrintAndCheck = [&](const TSystem& System) -> double {
    SCOPED_TRACE(System.Name);
    F.Model().ProjectSettings->UnitSystem = System.UnitSystem;
    const QString Pdf = Dir.filePath(QString("view_%1.pdf").arg(System.Name));
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(Pdf);
    Printer.setPageSize(QPageSize(QPageSize::A4));
    Printer.setPageOrientation(QPageLayout::Portrait);
    Printer.setResolution(300);
    EXPECT_TRUE(
        PrintViewportOn(Printer, *V, "Orlavo - Profile (left view)", F.Model().ProjectUnits->MetresPerModelLength()));

    const QString Info = RunTool("pdfinfo", {Pdf});
    EXPECT_TRUE(Info.contains(QRegularExpression("Pages:\\s+1\\n"))) << Info.toStdString();
    EXPECT_TRUE(Info.contains(QRegularExpression("Page size:\\s+595 x 842 pts \\(A4\\)"))) << Info.toStdString();
    // The page as poppler draws it, 40 pixels per inch.
    RunTool("pdftoppm", {"-r", "40", "-png", "-singlefile", Pdf, Dir.filePath("page_" + QString(System.Name))});
    QImage Page(Dir.filePath("page_" + QString(System.Name) + ".png"));
    if (Page.isNull()) {
      ADD_FAILURE() << "no page";
      return 0.0;
    }
    // The printable area in page pixels: the title line (12 pt) at its top,
    // the scale line (12 pt) under it, the picture from 30 pt below its top.
    const QRectF Area = Printer.pageLayout().paintRect(QPageLayout::Inch);
    const int TitleTop = int(Area.top() * 40), TitleBottom = int((Area.top() + 12.0 / 72) * 40) + 1;
    const int PictureTop = int((Area.top() + 30.0 / 72) * 40);
    // Pixels clearly off white below the title line: the hull's, and where they lie.
    int Count = 0, Left = Page.width(), Right = -1, Top = Page.height(), Bottom = -1;
    for (int y = PictureTop; y < Page.height(); ++y)
      for (int x = 0; x < Page.width(); ++x)
        if (qGray(Page.pixel(x, y)) < 235) {
          ++Count;
          Left = std::min(Left, x), Right = std::max(Right, x);
          Top = std::min(Top, y), Bottom = std::max(Bottom, y);
        }
    EXPECT_GT(Count, Page.width() * Page.height() / 100) << "no hull on the page";
    // The profile of a long hull, turned a quarter: taller than wide on the page.
    EXPECT_GT(Bottom - Top, 2 * (Right - Left)) << Left << " " << Top << " " << Right << " " << Bottom;
    // And the title above it.
    int Title = 0;
    for (int y = TitleTop; y < TitleBottom; ++y)
      for (int x = 0; x < Page.width(); ++x) Title += qGray(Page.pixel(x, y)) < 128;
    EXPECT_GT(Title, 0) << "no title";

    // Centred in the area under the heading: as much white above the picture
    // as below it (the drawing fills the cropped picture to its margin).
    const int AreaBottom = int(Area.bottom() * 40);
    EXPECT_NEAR(Top - PictureTop, AreaBottom - Bottom, 4) << Top << " " << Bottom;
    // The scale under the title, as poppler reads the text: the hull's length
    // at that scale is its length on the page (turned: from top to bottom).
    const QString Text = RunTool("pdftotext", {Pdf, "-"});
    const QRegularExpressionMatch Scale = QRegularExpression("Scale 1:(\\d+)").match(Text);
    if (!Scale.hasMatch()) {
      ADD_FAILURE() << Text.toStdString();
      return 0.0;
    }
    T3DCoordinate Min, Max;
    F.Model().SurfaceExtents(true, Min, Max);
    const double OnPaper = (Max.X - Min.X) * System.MetresPerModelUnit / Scale.captured(1).toDouble() / 0.0254 * 40;
    EXPECT_NEAR(Bottom - Top, OnPaper, 0.08 * OnPaper);
    return Scale.captured(1).toDouble();
  };
  const double Metric = PrintAndCheck({"metric", 0, 1.0});
  ASSERT_GT(Metric, 0.0);
  // The same hull made large enough, in feet, to print at about 1:200 (a
  // scale that took feet for metres would read 1:656).
  const double Grow = 200.0 / (Metric * 0.3048);
  TMavaSubdivisionSurface& Hull = *F.Model().Surface;
  for (int i = 0; i < Hull.NumberOfControlPoints(); ++i) {
    TMavaSubdivisionControlPoint* P = Hull.GetControlPoint(i);
    const T3DCoordinate C = P->GetCoordinate();
    P->SetCoordinate({C.X * Grow, C.Y * Grow, C.Z * Grow});
  }
  Hull.SetBuild(false);
  F.Model().Redraw();
  V->ZoomExtents(true);
  Settle(F);
  const double Imperial = PrintAndCheck({"imperial", 1, 0.3048});
  EXPECT_NEAR(Imperial, 200.0, 2.0);
  EXPECT_TRUE(F.close());
}

}  // namespace
