// The files of the program under the users' locales: what other programs
// read (GHS, OBJ, STL, DXF) is the same bytes whatever the user's locale and
// reads back under it (our STL and DXF readers, admesh); the
// lists and tables written for people carry the user's separator and read
// back to the same numbers under any locale; the separator in force comes
// back after every export.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "exchange/DxfTestSupport.h"
#include "foundation/MavaMatrices.h"
#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaOffsetsReader.h"
#include "exchange/MavaPointListReader.h"
#include "exchange/MavaSTLReader.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "support/UserLocale.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// The creased half box of the model fixtures: 8 x 1.5 x 2 m.
constexpr double LocaleBoxL = 8, LocaleBoxHalfB = 1.5, LocaleBoxD = 2;

std::string LocaleFileText(const std::string& Name) {
  QFile f(QString::fromStdString(Name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// A number with a decimal comma anywhere in a text of blank-separated
// numbers ("1,5").
bool HasDecimalComma(const std::string& Text) { return std::regex_search(Text, std::regex("[0-9],[0-9]")); }

// The group codes of a DXF file whose values are reals.
bool IsRealDxfCode(int Code) {
  return (Code >= 10 && Code <= 59) || (Code >= 110 && Code <= 149) || (Code >= 210 && Code <= 239) ||
         (Code >= 1010 && Code <= 1059);
}

struct TLocaleBox : testing::TestWithParam<TUserLocaleCase> {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  std::unique_ptr<TTavren> M = TTavren::Create();

  TLocaleBox() {
    AddHalfBox(*M, 2, true);
    M->SetFilename(Path("box.ovm"));
    TMavaProjectSettings& P = *M->ProjectSettings;
    P.SetLength(LocaleBoxL);
    P.SetBeam(2 * LocaleBoxHalfB);
    P.SetDraft(1.0);
    P.MainParticularsSet = true;
    for (double x : {2.0, 4.25, 6.5}) M->Edit->AddIntersection(FiStation, M->ConvertX(x), 0);
    for (double z : {0.5, 1.5}) M->Edit->AddIntersection(FiWaterline, M->ConvertZ(z), 0);
  }
  std::string Path(const std::string& Name) const { return Dir.filePath(QString::fromStdString(Name)).toStdString(); }
};

using LocaleFiles = TLocaleBox;

std::string LocaleCaseName(const testing::TestParamInfo<TUserLocaleCase>& I) { return I.param.Name; }

}  // namespace

TEST_P(LocaleFiles, FilesForOtherProgramsCarryAPointAndTheSeparatorComesBack) {
  const TUserLocaleCase& L = GetParam();
  TUserLocale locale(L.Name);
  ASSERT_EQ(GetDecimalSeparator(), L.Separator);
  M->Display->SetModelView(TMavaModelView::MvBoth);
  struct TExport {
    const char* Name;
    const char* File;
    int Filter;
    void (*Run)(TTavren&);
  } Exports[] = {
      {"GHS", "box.GF", 1, [](TTavren& T) { T.Edit->ExportGHS(); }},
      {"OBJ", "box.obj", 1, [](TTavren& T) { T.Edit->ExportObj(); }},
      {"STL text", "box.stl", 2, [](TTavren& T) { T.Edit->ExportSTL(nullptr); }},
      {"DXF curves", "curves.dxf", 1, [](TTavren& T) { T.Edit->ExportDXF3DCurves(); }},
      {"DXF surface", "surface.dxf", 1, [](TTavren& T) { T.Edit->ExportDXFSurface(); }},
  };
  for (const TExport& E : Exports) {
    SCOPED_TRACE(E.Name);
    // What the C locale writes is what every user's program writes.
    std::string reference;
    {
      TUserLocale c("C");
      Files.Accept(Path(std::string("c-") + E.File), E.Filter);
      E.Run(*M);
      reference = LocaleFileText(Path(std::string("c-") + E.File));
    }
    ASSERT_EQ(GetDecimalSeparator(), L.Separator);
    Files.Accept(Path(E.File), E.Filter);
    E.Run(*M);
    EXPECT_EQ(GetDecimalSeparator(), L.Separator);
    const std::string text = LocaleFileText(Path(E.File));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text, reference);
    if (std::string(E.Name).rfind("DXF", 0) != 0) continue;
    // Layer names and texts may hold anything; every real is a "." number.
    int reals = 0;
    for (const auto& [code, value] : DxfGroups(text)) {
      if (!IsRealDxfCode(code)) continue;
      ++reals;
      double v = 0;
      const std::size_t b = value.find_first_not_of(' ');
      EXPECT_TRUE(ParseFloat(b == std::string::npos ? value : value.substr(b), v)) << code << " '" << value << "'";
    }
    EXPECT_GT(reals, 0);
  }
  // Our DXF reader reads the curves back to the box's length and depth.
  auto doc = TMavaDXF2000Object::Create();
  ASSERT_TRUE(doc->LoadFromFile(Path("curves.dxf")));
  T3DCoordinate lo, hi;
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  doc->Extents(lo, hi, identity);
  EXPECT_NEAR(hi.X - lo.X, LocaleBoxL, 1e-3);
  EXPECT_NEAR(hi.Z - lo.Z, LocaleBoxD, 1e-3);
  // The STL writer called without the export around it writes the same.
  EXPECT_GT(M->Edit->WriteSTL(Path("direct.stl"), true, nullptr), 0);
  EXPECT_EQ(LocaleFileText(Path("direct.stl")), LocaleFileText(Path("box.stl")));
  // Our STL reader, under the user's locale, reads the box (both sides).
  TMavaSTLMesh mesh;
  std::string error;
  ASSERT_TRUE(ReadSTLFile(Path("box.stl"), mesh, error)) << error;
  EXPECT_FALSE(mesh.Binary);
  EXPECT_EQ(mesh.Skipped, 0);
  ASSERT_GT(mesh.NumberOfTriangles(), 0);
  T3DCoordinate smin{1e30, 1e30, 1e30}, smax{-1e30, -1e30, -1e30};
  for (const T3DCoordinate& p : mesh.Vertices) {
    smin = {std::min(smin.X, p.X), std::min(smin.Y, p.Y), std::min(smin.Z, p.Z)};
    smax = {std::max(smax.X, p.X), std::max(smax.Y, p.Y), std::max(smax.Z, p.Z)};
  }
  EXPECT_NEAR(smax.X - smin.X, LocaleBoxL, 1e-3);
  EXPECT_NEAR(smax.Y - smin.Y, 2 * LocaleBoxHalfB, 1e-3);
  EXPECT_NEAR(smax.Z - smin.Z, LocaleBoxD, 1e-3);
  // admesh reads the text STL back to the box's volume (both sides).
  ORLAVO_REQUIRE_TOOL(admesh, "admesh", "admesh");
  const TToolRun run = RunOutsideTool(admesh, {QString::fromStdString(Path("box.stl"))});
  ASSERT_TRUE(run.Ok()) << run.Report();
  std::smatch m;
  const std::string report = run.Out.toStdString();
  ASSERT_TRUE(std::regex_search(report, m, std::regex(R"(Volume\s*:\s*([-0-9.eE+]+))"))) << report;
  EXPECT_NEAR(std::stod(m[1]), LocaleBoxL * 2 * LocaleBoxHalfB * LocaleBoxD, 1e-3) << report;
}

// Written under one locale, read under every other: the control points'
// list and the table of offsets give the same numbers.
TEST_P(LocaleFiles, ListsForPeopleReadBackUnderEveryLocale) {
  const TUserLocaleCase& W = GetParam();
  std::vector<T3DCoordinate> written;
  {
    TUserLocale locale(W.Name);
    Files.Accept(Path("points.txt"));
    M->Edit->ExportCoordinates(true);
    Files.Accept(Path("offsets.txt"));
    M->Edit->ExportOffsets();
    for (std::int32_t i = 0; i < M->Surface->NumberOfControlPoints(); ++i) {
      const T3DCoordinate p = M->Surface->GetControlPoint(i)->GetCoordinate();
      written.push_back(M->ProjectUnits->PointToDisplay(p));
    }
  }
  const std::string points = LocaleFileText(Path("points.txt")), offsets = LocaleFileText(Path("offsets.txt"));
  // The user's separator, the other one nowhere.
  EXPECT_EQ(HasDecimalComma(points), W.Separator == ',');
  EXPECT_EQ(HasDecimalComma(offsets), W.Separator == ',');
  for (const TUserLocaleCase& R : UserLocaleCases) {
    SCOPED_TRACE(std::string("read under ") + R.Name);
    TUserLocale locale(R.Name);
    const std::vector<T3DCoordinate> read = ReadCoordinateLines(points);
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_NEAR(read[i].X, written[i].X, 0.006) << i;  // two decimals written
      EXPECT_NEAR(read[i].Y, written[i].Y, 0.006) << i;
      EXPECT_NEAR(read[i].Z, written[i].Z, 0.006) << i;
    }
    TMavaOffsetsTable T;
    std::int32_t line = 0;
    ASSERT_TRUE(ReadOffsetsTable(offsets, T, line)) << "line " << line;
    EXPECT_DOUBLE_EQ(T.Length, LocaleBoxL);
    EXPECT_DOUBLE_EQ(T.Beam, 2 * LocaleBoxHalfB);
    EXPECT_DOUBLE_EQ(T.Draft, 1.0);
    ASSERT_EQ(T.Heights.size(), 2u);
    EXPECT_DOUBLE_EQ(T.Heights[1], 1.5);
    ASSERT_EQ(T.Stations.size(), 3u);
    const double xs[] = {2.0, 4.25, 6.5};
    for (std::size_t s = 0; s < 3; ++s) {
      EXPECT_NEAR(T.Stations[s].X, xs[s], 1e-4);
      for (double y : T.Stations[s].HalfBreadths) EXPECT_NEAR(y, LocaleBoxHalfB, 1e-4);
      EXPECT_NEAR(T.Stations[s].DeckHeight, LocaleBoxD, 1e-3);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleFiles, testing::ValuesIn(UserLocaleCases), LocaleCaseName);
