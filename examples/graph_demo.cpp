// Draws the graphs shown in docs/architecture.md ("Graphs") as PNG and EMF
// pictures:
//   graph_demo FOLDER
// writes FOLDER/graph_gz.{png,emf} (a righting-lever curve with a filled and
// a hatched area, point labels and a translucent band), graph_align_zero.*
// (two y axes whose zero lines coincide) and graph_legend.* (a legend of many
// curves with markers). make_graph_pictures.sh runs it into docs/.
#include <QDir>
#include <QGuiApplication>
#include <QLocale>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "drawing/MavaBitmapTools.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportCanvas.h"

namespace {

// A damped sine plus a small linear term, with Heel in degrees. The sine is back at zero at 85
// degrees, where the linear term still leaves 0.17, so the lever stays positive from just above 0
// up to the 90 degrees plotted.
double GZ(double Heel) { return 1.1 * std::sin(Heel * std::numbers::pi / 85) * std::exp(-Heel / 70.0) + 0.02 * Heel / 10; }

void RighingLevers(TMavaGraph& G) {
  G.Options.SetTitle("Righting lever curve, loading condition 3");
  G.XAxis(0)->Caption = "Heel angle (&deg;)";
  G.YAxis(0)->Caption = "GZ (m)";
  auto* Area = TMavaGraphSeries::Create(G);
  Area->Kind = SkFilled;
  Area->SetColor(MakeColor(150, 190, 255));
  auto* Hatch = TMavaGraphSeries::Create(G);
  Hatch->Kind = SkFilled;
  Hatch->FillStyle = bsBDiagonal;
  Hatch->SetColor(MakeColor(0, 130, 0));
  auto* Band = TMavaGraphSeries::Create(G);
  Band->Kind = SkFilled;
  Band->Opacity = 90;
  Band->SetColor(MakeColor(255, 140, 0));
  auto* Curve = TMavaGraphSeries::Create(G);
  Curve->Name = "GZ";
  Curve->ShowName = true;
  Curve->SetColor(MakeColor(200, 0, 0));
  auto* Heeling = TMavaGraphSeries::Create(G);
  Heeling->Kind = SkPolyline;
  Heeling->PenStyle = psDash;
  Heeling->Name = "Wind heeling lever";
  Heeling->ShowName = true;
  Heeling->SetColor(MakeColor(0, 0, 160));
  // Each filled outline starts on the zero line, follows the curve and drops back to zero at its
  // last heel. Both areas take in 30 degrees, so they meet there without a gap.
  Area->AddPoint(0, 0);
  Hatch->AddPoint(30, 0);
  for (int A = 0; A <= 90; A += 5) {
    Curve->AddPoint(A, GZ(A));
    // Falls with the squared cosine of the heel: 0.12 upright, 0.03 at 60 degrees, zero at 90.
    Heeling->AddPoint(A, 0.12 * std::pow(std::cos(A * std::numbers::pi / 180), 2));
  }
  for (int A = 0; A <= 30; ++A) Area->AddPoint(A, GZ(A));
  for (int A = 30; A <= 40; ++A) Hatch->AddPoint(A, GZ(A));
  Area->AddPoint(30, 0);
  Hatch->AddPoint(40, 0);
  // Corners in order around the rectangle from 55 to 75 degrees; its top of 1.1 lies above the
  // curve's peak of about 0.71.
  for (const auto& [X, Y] : {std::pair{55.0, -0.05}, {75.0, -0.05}, {75.0, 1.1}, {55.0, 1.1}}) Band->AddPoint(X, Y);
  auto* Marks = TMavaGraphSeries::Create(G);
  Marks->Kind = SkPoints;
  Marks->Marker = MkDiamond;
  Marks->SetColor(MakeColor(0, 0, 0));
  // The label holds the degree sign as UTF-8 bytes, where the axis captions use an HTML entity.
  Marks->AddLabeledPoint(30, GZ(30), "Area 0-30\xc2\xb0", false);
  Marks->AddLabeledPoint(40, GZ(40), "Area 30-40\xc2\xb0", false);
  // Best is a heel angle, not a lever. The search goes by whole degrees and the strict comparison
  // keeps the first of equal values; it ends at 35.
  double Best = 0;
  for (int A = 0; A <= 90; ++A)
    if (GZ(A) > GZ(Best)) Best = A;
  Marks->AddLabeledPoint(Best, GZ(Best), "Max GZ", false);
}

void AlignedZeros(TMavaGraph& G) {
  G.Options.SetTitle("Trim and draft with two y axes");
  G.XAxis(0)->Caption = "Load (t)";
  G.YAxis(0)->Caption = "Trim (m)";
  G.YAxis(0)->AlignZero = true;
  TMavaGraphAxis* Right = G.AddAxis(false);
  Right->Side = 1;
  Right->Caption = "Draft (m)";
  Right->AlignZero = true;
  auto* Trim = TMavaGraphSeries::Create(G);
  Trim->Name = "Trim";
  Trim->ShowName = true;
  Trim->ShowPoints = true;
  auto* Draft = TMavaGraphSeries::Create(G);
  // Ties this series to the second axis; Trim is left on the default one.
  Draft->YAxis = Right;
  Draft->Name = "Draft";
  Draft->ShowName = true;
  Draft->ShowPoints = true;
  for (int L = 0; L <= 800; L += 100) {
    // Trim runs from -2 to 6 and crosses zero at a load of 200, while draft runs from 2.2 to 5.0
    // and never reaches zero, so the two zero lines need aligning.
    Trim->AddPoint(L, -2 + L * 0.01);
    Draft->AddPoint(L, 2.2 + L * 0.0035);
  }
}

void ManyCurves(TMavaGraph& G) {
  G.Options.SetTitle("Hydrostatic curves");
  G.XAxis(0)->Caption = "Value (scaled)";
  G.YAxis(0)->Caption = "Draft (m)";
  G.Legend.Visible = true;
  const char* Names[] = {"Displacement (t)", "LCB (m)", "VCB (m)", "Waterplane area (m\xc2\xb2)",
                         "LCF (m)", "KMt (m)", "KMl (m/10)", "TPC (t/cm)", "MCT (t m/cm)",
                         "Block coefficient x 100"};
  // The bound must match the number of entries in Names.
  for (int I = 0; I < 10; ++I) {
    auto* S = TMavaGraphSeries::Create(G);
    S->Name = Names[I];
    S->ShowName = true;
    S->ShowPoints = I % 3 == 0;
    S->PenStyle = I >= 7 ? psDash : psSolid;
    for (int D = 0; D <= 12; ++D) {
      const double T = D * 0.5;
      // The draft T goes on the y axis and the curve's value on the x axis. The first curve at T =
      // 6 gives 10 + 30 - 4 sin(6), about 41.1.
      S->AddPoint(10 + I * 7 + 30 * std::sqrt(T / 6) * (1 + 0.1 * I) - 4 * std::sin(T + I), T);
    }
  }
}

// Writes the PNG first and the EMF second, and returns true only when both succeed; a PNG already
// written stays if the EMF fails.
bool Write(TMavaGraph& G, const QString& Folder, const char* Name) {
  const std::string Base = (Folder + "/" + Name).toStdString();
  const auto Bitmap = G.GetBitmap();
  // The PNG at the size the graphs are placed in reports.
  const QImage Shown = Bitmap->Image.scaled(GraphWidth(), GraphHeight(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (!Shown.save(QString::fromStdString(Base + ".png"))) return false;
  try {
    G.GetMetafile()->SaveToFile(Base + ".emf");
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return false;
  }
  std::printf("%s.png, %s.emf\n", Base.c_str(), Base.c_str());
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: graph_demo FOLDER\n");
    return 2;
  }
  // Must come before the application object, which picks its platform plugin when constructed. A
  // platform set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication App(argc, argv);
  QLocale::setDefault(QLocale::c());
  const QString Folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(Folder);
  bool Ok = true;
  {
    TMavaGraph G;
    RighingLevers(G);
    // Write stands before Ok so that a failed graph doesn't short-circuit the later ones, yet
    // still turns the exit code to 1.
    Ok = Write(G, Folder, "graph_gz") && Ok;
  }
  {
    TMavaGraph G;
    AlignedZeros(G);
    Ok = Write(G, Folder, "graph_align_zero") && Ok;
  }
  {
    TMavaGraph G;
    ManyCurves(G);
    Ok = Write(G, Folder, "graph_legend") && Ok;
  }
  return Ok ? 0 : 1;
}
