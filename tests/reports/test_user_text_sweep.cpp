// Names the user types (project and its people, tanks, weight groups and
// items, loading conditions, draught marks, wind silhouette, inclining-test
// particulars, ballast stages, skeleton planes, ducts, layers, report
// titles) given hostile texts: markup with quotes, a lone "&", "]]>", Arabic
// and CJK letters with a combining mark, PDF string delimiters, control
// characters, a very long name and an empty one; every report of a box
// barge written with them. html5lib reads each page back: the element and
// attribute structure is the one a plain name gives (no element or
// attribute comes from a name, no new parse error), and the page's text
// holds each name as typed (control characters, which HTML cannot hold, as
// blanks). The report window's HTML write-back is read back the same way,
// its PDF through qpdf's outline and pdftotext. In the DXF surface export
// every layer name comes back from ezdxf as a valid table name of a layer
// of its own, the file without audit errors.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/MavaDXFCore.h"
#include "hydrostatics/MavaProjectReport.h"
#include "loading/MavaBallastWaterExchange.h"
#include "loading/MavaIncliningTest.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaWeightItem.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaSkeleton.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenTables.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportWriter.h"
#include "support/CornerCompartment.h"
#include "support/LoadCaseFixtures.h"
#include "support/ModelFixtures.h"
#include "support/OffscreenGuiApplication.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "tanks/MavaCrossflooding.h"
#include "tanks/MavaDisplacementLosses.h"
#include "tanks/MavaSkeletonReport.h"
#include "tanks/MavaTankListModule.h"

namespace {

[[maybe_unused]] const bool UtsGuiRegistered = UseOffscreenGuiApplication();

struct TUtsName {
  const char* Label;
  std::string Text;
};

// The plain name every hostile one is compared with, then the hostile ones.
const std::vector<TUtsName>& UtsNames() {
  static const std::vector<TUtsName> Names = {
      {"plain", "Plain name"},
      {"markup", "<b>x</b> & \"q\" 'a' <script>"},
      {"ampersand", "&"},
      {"cdata end", "]]>"},
      {"arabic cjk", "\xD8\xB3\xD9\x81\xD9\x8A\xD9\x86\xD8\xA9 \xE8\x88\xB9\xE8\x88\xB6 e\xCC\x81"},
      {"pdf string", "Open ( close ) ) back \\ \\"},
      {"controls", "Bell \x07 escape \x1B delete \x7F next line \xC2\x85"},
      {"long", "Long " + std::string(600, 'n') + " <i>&amp;</i>"},
      {"empty", ""},
  };
  return Names;
}

// A name as a page shows it: the control characters HTML cannot hold
// (C0 but tab, line feed, form feed and carriage return, DEL and C1) as
// blanks.
std::string UtsShown(const std::string& Text) {
  std::string Shown;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const auto u = static_cast<unsigned char>(Text[i]);
    if (u == 0xC2 && i + 1 < Text.size() && (static_cast<unsigned char>(Text[i + 1]) & 0xE0) == 0x80) {
      Shown += ' ';  // C1, two bytes
      ++i;
    } else {
      Shown += (u < 0x20 && u != '\t' && u != '\n' && u != '\f' && u != '\r') || u == 0x7F ? ' ' : Text[i];
    }
  }
  return Shown;
}

// The name of one role: the hostile text and the role, so that each role's
// name is found on its own; empty stays empty.
std::string UtsRole(const std::string& Text, const char* Role) {
  return Text.empty() ? std::string() : Text + " " + Role;
}

// A box barge with a tank, a weight group with a point load, a loading
// condition with a wind silhouette and two draught marks, every name Text plus its role.
struct TUtsBarge {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  std::string Text;
  std::unique_ptr<TTavren> M = OpenBoxBarge(100.0, 20.0, 10.0);
  TMavaLoadCaseList* List = LoadCaseListOf(M.get());
  TMavaLoadCase* C = nullptr;
  TMavaTank* Tank = nullptr;

  explicit TUtsBarge(std::string AText) : Text(std::move(AText)) {
    TMavaProjectSettings& P = *M->ProjectSettings;
    P.SetWaterDensity(1.025);
    P.SetDraft(5.0);
    P.SetProjectName(Name("project"));
    P.SetDesigner(Name("designer"));
    P.SetComment(Name("comment"));
    P.SetCreatedBy(Name("creator"));
    TMavaWeightGroup* Hull = AddWeightGroup(*M, Name("hull group").c_str(), true);
    TMavaWeightGroup* Deck = AddWeightGroup(*M, Name("deck group").c_str(), false);
    TMavaWeightGroup* Tanks = AddWeightGroup(*M, Name("tank group").c_str(), false);
    TMavaWeightItem* E = List->AddWeightItem();
    E->Name = Name("lightship item");
    E->Weight = 3000.0;
    E->CentreOfGravity = {50.0, 0.0, 5.0};
    E->SetWeightGroup(Hull);
    C = List->AddLoadCase();
    C->AddItem()->SetLightshipFilter(List->LightshipFilter(0));
    TMavaLoadCaseItem* Load = C->AddItemInGroup(Deck);
    Load->Name = Name("deck item");
    Load->Weight = 6000.0;
    Load->CentreOfGravity = {50.0, 0.0, 6.0};
    Tank = TankListOf(M.get())->AddTank(TTavrenBase::Create<TMavaTank>(M.get()));
    Tank->Name = Name("tank");
    Tank->ShortName = Name("short name");
    Tank->TankNumber = Name("tank number");
    Tank->SetWeightGroup(Tanks);
    auto Body = TTavrenBase::Create<TCornerCompartment>(M.get());
    Body->Corners = {{40.0, -3.0, 1.0}, {50.0, 3.0, 5.0}};
    Body->Name = Name("compartment");
    Body->Permeability = 1.0;
    Body->Side = MavaTanks::SideCentre;
    Tank->AddCompartment(std::move(Body));
    TMavaLoadCaseItem* Fill = C->AddItem();
    Fill->SetLinkedObject(Tank);
    Fill->SetDensity(1.0);
    Fill->SetWeight(120.0);
    for (const char* Mark : {"aft mark", "fwd mark"}) {
      TMavaDraughtMark* D = P.AddDraughtMark();
      D->Name = Name(Mark);
      D->X = Mark[0] == 'a' ? 10.0 : 90.0;
      D->KeelPlateThickness = 0.0;
      D->Use = true;
    }
    auto* W = TTavrenBase::Create<TMavaWindSilhouette>(M.get()).release();
    M->WindSilhouettes.Add(W);
    W->Name = Name("silhouette");
    TMavaWindSilhouetteItem* Area = W->AddItem();
    Area->Name = Name("silhouette item");
    Area->Kind = 1;
    Area->SetPoints({{10.0, 0, 8.0}, {90.0, 0, 8.0}, {90.0, 0, 14.0}, {10.0, 0, 14.0}});
    C->SetWindSilhouette(W);
    for (std::int32_t i = 0; i < M->Surface->NumberOfLayers(); ++i) M->Surface->GetLayer(i)->SetName(Name("layer"));
    C->SetName(Name("condition"));
    C->Description = Name("description");
    List->Options.HeelAngles.UseRange = false;
    List->Options.HeelAngles.SetValues({0, 10, 20});
  }
  std::string Name(const char* Role) const { return UtsRole(Text, Role); }
};

struct TUtsReport {
  const char* Title;
  std::vector<const char*> Roles;  // the names the page must show
  std::string (*Write)(TUtsBarge&);
};

std::string UtsLines(TReportLines& Lines) { return Lines.Text(); }

const std::vector<TUtsReport>& UtsReports() {
  static const std::vector<TUtsReport> Reports = {
      {"loading condition",
       {"condition", "description", "deck group", "deck item", "tank", "aft mark", "fwd mark", "silhouette"},
       [](TUtsBarge& B) {
         EXPECT_TRUE(B.C->Calculate());
         TReportLines Lines;
         TReportPictures Pictures;
         B.C->WriteReport(Lines, &Pictures, 2);
         return UtsLines(Lines);
       }},
      {"project settings",
       {"project", "designer", "comment", "creator"},
       [](TUtsBarge& B) {
         TReportLines Lines;
         ReportProjectSettings(*B.M, Lines, 2);
         return UtsLines(Lines);
       }},
      {"sounding table",
       {"tank"},
       [](TUtsBarge& B) {
         TReportLines Lines;
         EXPECT_TRUE(B.Tank->SoundingTableReport(Lines, 1.0, 0.0, 0.0, 0, false, 2, false));
         return UtsLines(Lines);
       }},
      {"tank properties",
       {"short name", "tank number", "compartment"},
       [](TUtsBarge& B) {
         TReportLines Lines;
         TReportPictures Pictures;
         B.Tank->PropertyReport(Pictures, nullptr, Lines);
         return UtsLines(Lines);
       }},
      {"displacement losses",
       {"tank"},
       [](TUtsBarge& B) {
         TReportLines Lines;
         ReportDisplacementLosses(std::vector<std::string>{B.Tank->GetDisplayName()}, Lines);
         return UtsLines(Lines);
       }},
      {"inclining test",
       {"ship", "call sign", "builder", "flag", "location", "conductor", "owner", "notes", "test weight",
        "liquid", "removed weight"},
       [](TUtsBarge& B) {
         TMavaIncliningTest& T = *IncliningTestOf(B.M.get());
         T.ShipName = B.Name("ship");
         T.CallSign = B.Name("call sign");
         T.Builder = B.Name("builder");
         T.Flag = B.Name("flag");
         T.Location = B.Name("location");
         T.ConductedBy = B.Name("conductor");
         T.OwnerRepresentatives = B.Name("owner");
         T.Notes = B.Name("notes");
         T.TestDate = 46010.0;
         TMavaIncliningTestDraftReading* D[3] = {&T.DraftAft, &T.DraftMid, &T.DraftForward};
         for (int i = 0; i < 3; ++i) {
           D[i]->Position = 10.0 + 40.0 * i;
           D[i]->DraftPS = D[i]->DraftSB = 2.0;
         }
         for (int i = 0; i < 2; ++i) {
           TMavaIncliningWeight* W = T.AddTestWeight();
           W->Description = B.Name("test weight");
           W->Weight = 5.0;
           W->Position = {50.0, i == 0 ? 4.0 : -4.0, 10.5};
         }
         T.AddPendulum()->Length = 3.0;
         for (double Distance : {0.0, -8.0, 8.0}) {
           TMavaIncliningTestMove* Mv = T.AddMove();
           if (Distance != 0.0) {
             TMavaIncliningTestWeightShift* S = Mv->AddShift();
             S->TestWeight = T.TestWeight(0);
             S->Distance = Distance;
           }
           Mv->Readings[0] = 0.001 * Distance;
         }
         TMavaWeight* Liquid = T.LiquidsToRemove.Add();
         Liquid->Description = B.Name("liquid");
         Liquid->Weight = 2.0;
         Liquid->Position = {20.0, 0.0, 2.0};
         TMavaWeight* Removed = T.WeightsToRemove.Add();
         Removed->Description = B.Name("removed weight");
         Removed->Weight = 3.0;
         Removed->Position = {30.0, 0.0, 3.0};
         TReportLines Lines;
         TReportPictures Pictures;
         T.CalculateAndReport(&Lines, &Pictures, 2, true);
         return UtsLines(Lines);
       }},
      {"ballast exchange",
       {"stage", "tank"},
       [](TUtsBarge& B) {
         TMavaBallastWaterExchange& X = *BallastWaterExchangeOf(B.M.get());
         X.PumpCapacity = 100.0;
         TMavaBallastWaterCondition* Plan = X.AddCondition();
         Plan->LoadCase = B.C;
         TMavaBallastExchangeStage* S = Plan->AddStage();
         S->Name = B.Name("stage");
         S->Synchronise();
         for (TMavaBallastExchangeRecord& R : S->Data)
           if (R.Tank == B.Tank) {
             R.InOperation = true;
             R.Weight = 0.0;
             R.Density = 1.0;
           }
         EXPECT_TRUE(B.C->Calculate());
         std::string Text;
         for (std::uint8_t Kind : {std::uint8_t(0), std::uint8_t(1)}) {
           X.ReportKind = Kind;
           TReportLines Report, Detail;
           TReportPictures Pictures;
           bool Abort = false;
           Plan->Evaluate(2, Report, Detail, &Pictures, Abort);
           EXPECT_FALSE(Abort);
           Text += Report.Text() + Detail.Text();
         }
         return Text;
       }},
      {"skeleton",
       {"report title", "frame", "deck plane"},
       [](TUtsBarge& B) {
         TMavaSkeleton& S = *B.M->Skeleton;
         S.NewPlane({1, 0, 0, -45})->SetName(B.Name("frame"));
         S.NewPlane({0, 0, 1, -5})->SetName(B.Name("deck plane"));
         for (int i = 0; i < 2; ++i) S.GetPlane(i)->AddCompartment(B.Tank->Compartments().front());
         TReportLines Lines;
         SkeletonReport(S, Lines, B.Name("report title"), 2);
         return UtsLines(Lines);
       }},
      {"cross flooding",
       {"duct", "tank"},
       [](TUtsBarge& B) {
         TMavaCrossfloodingDevice D;
         D.Name = B.Name("duct");
         D.Point1 = {45.0, 0.0, 1.5};
         D.Point2 = {60.0, 0.0, 1.5};
         D.Tank1 = B.Tank;
         TReportLines Lines;
         D.Report(Lines, 2);
         return UtsLines(Lines);
       }},
      {"ship identification",
       {"report title", "particular", "value", "remark"},
       [](TUtsBarge& B) {
         TTavrenData D(nullptr);
         D.AddParameter(B.Name("particular"), B.Name("value"), B.Name("remark"));
         TReportLines Lines;
         D.ToReport(Lines, B.Name("report title"), 2);
         return UtsLines(Lines);
       }},
      {"design waterline",
       {"report title", "layer"},
       [](TUtsBarge& B) {
         TReportLines Lines;
         TReportPictures Pictures;
         EXPECT_TRUE(B.M->Edit->DesignWaterlineReport(Lines, Pictures, B.Name("report title"), 1, true));
         return UtsLines(Lines);
       }},
      {"draught marks",
       {"report title", "aft mark", "fwd mark"},
       [](TUtsBarge& B) {
         TReportLines Lines;
         TReportPictures Pictures;
         B.M->Edit->DraughtMarkTables(Lines, Pictures, false, B.Name("report title"), 1);
         return UtsLines(Lines);
       }},
      {"loading limitations",
       {"deck", "load"},
       [](TUtsBarge& B) {
         TMavaLoadicatorData D;
         D.MaxDeckLoads.push_back({B.Name("deck"), B.Name("load") + ", 2.5"});
         std::vector<std::string> Lines;
         D.Report(Lines);
         std::string Text;
         for (const std::string& L : Lines) Text += L + "\n";
         return Text;
       }},
      {"design hydrostatics",
       {"report title"},
       [](TUtsBarge& B) {
         TMavaHydrostaticsInputData I;
         I.Drafts.UseRange = false;
         I.Drafts.SetValueArray(TFloatArray{2.0, 4.0});
         I.Trims.UseRange = false;
         I.Trims.SetValueArray(TFloatArray{0.0});
         TReportLines Lines;
         TReportPictures Pictures;
         EXPECT_TRUE(B.M->Edit->DesignHydrostaticsReport(Lines, Pictures, B.Name("report title"), I, 1));
         return UtsLines(Lines);
       }},
  };
  return Reports;
}

// What html5lib makes of a page: each element with its attribute names in
// document order, the parse errors, and every text and attribute value.
struct TUtsParsed {
  bool Ok = false;
  std::string Failure;
  QStringList Structure, Errors, Images;
  QString Text;
};

// One interpreter for all of Files: starting it dominates the sweep's time.
std::vector<TUtsParsed> UtsParseAll(const QStringList& Files) {
  static const char* const Script =
      "import sys, json, html5lib\n"
      "pages = []\n"
      "for name in sys.argv[1:]:\n"
      "    p = html5lib.HTMLParser(tree=html5lib.getTreeBuilder('etree'), namespaceHTMLElements=False)\n"
      "    doc = p.parse(open(name, 'rb').read(), transport_encoding='utf-8')\n"
      "    structure, text, images = [], [], []\n"
      "    for e in doc.iter():\n"
      "        if not isinstance(e.tag, str): continue\n"
      "        structure.append(e.tag + '[' + ' '.join(sorted(k.lower() for k in e.attrib)) + ']')\n"
      "        text.extend(e.attrib.values())\n"
      "        if e.text: text.append(e.text)\n"
      "        if e.tail: text.append(e.tail)\n"
      "        if e.tag == 'img': images.append(e.get('src', ''))\n"
      "    errors = [str(err[1]) for err in p.errors]\n"
      "    pages.append({'structure': structure, 'errors': errors, 'text': '\\n'.join(text), 'images': images})\n"
      "print(json.dumps(pages))\n";
  std::vector<TUtsParsed> Pages(static_cast<std::size_t>(Files.size()));
  const QString Python = FindOutsideTool("/usr/bin/python3").isEmpty() ? "python3" : "/usr/bin/python3";
  const TToolRun Run = RunOutsideTool(Python, QStringList{"-c", Script} + Files);
  const QJsonArray Read = QJsonDocument::fromJson(Run.Out).array();
  for (qsizetype i = 0; i < Files.size(); ++i) {
    TUtsParsed& R = Pages[static_cast<std::size_t>(i)];
    if (!Run.Ok() || i >= Read.size()) {
      R.Failure = Run.Report();
      continue;
    }
    const QJsonObject O = Read[i].toObject();
    for (const QJsonValue& V : O["structure"].toArray()) R.Structure << V.toString();
    for (const QJsonValue& V : O["errors"].toArray()) R.Errors << V.toString();
    for (const QJsonValue& V : O["images"].toArray()) R.Images << V.toString();
    R.Text = O["text"].toString();
    R.Ok = true;
  }
  return Pages;
}

TUtsParsed UtsParse(const QString& File) { return UtsParseAll({File}).front(); }

bool UtsHtml5libPresent() {
  return RunOutsideTool("/usr/bin/python3", {"-c", "import html5lib"}).Ok() ||
         RunOutsideTool("python3", {"-c", "import html5lib"}).Ok();
}

QString UtsWrite(const QTemporaryDir& Dir, const QString& Name, const std::string& Bytes) {
  const QString Path = Dir.filePath(Name);
  QFile F(Path);
  EXPECT_TRUE(F.open(QIODevice::WriteOnly));
  F.write(Bytes.data(), static_cast<qint64>(Bytes.size()));
  return Path;
}

// The page's text holds every role's name exactly once or more, as typed.
void UtsExpectNames(const TUtsParsed& Page, const std::string& Text, const std::vector<const char*>& Roles) {
  if (Text.empty()) return;
  for (const char* Role : Roles)
    EXPECT_TRUE(Page.Text.contains(QString::fromStdString(UtsShown(UtsRole(Text, Role)))))
        << "the name of the " << Role << " is not on the page";
}

// A list as one line, for readable failures.
std::string UtsJoined(const QStringList& List) { return List.join(" ").toStdString(); }

// Whitespace taken out: PDF text comes back wrapped into lines.
QString UtsSqueezed(QString S) {
  S.remove(QRegularExpression("\\s"));
  return S;
}

}  // namespace

TEST(UserTextSweep, EveryReportKeepsHostileNamesAsText) {
  ORLAVO_REQUIRE_INSTALLED(UtsHtml5libPresent(), "python3-html5lib");
  QTemporaryDir Dir;
  const TUtsName& Plain = UtsNames().front();
  for (const TUtsReport& Report : UtsReports()) {
    SCOPED_TRACE(Report.Title);
    QStringList Files;
    for (const TUtsName& N : UtsNames()) {
      TUtsBarge B(N.Text);
      TReportLines Page;
      Page.Add(Report.Write(B));
      HTMLDocument(nullptr, Page);
      Files << UtsWrite(Dir, QString("%1 %2.html").arg(Report.Title, N.Label), Page.Text());
    }
    const std::vector<TUtsParsed> Pages = UtsParseAll(Files);
    const TUtsParsed& Baseline = Pages.front();
    for (std::size_t i = 0; i < Pages.size(); ++i) {
      const TUtsName& N = UtsNames()[i];
      const TUtsParsed& Parsed = Pages[i];
      SCOPED_TRACE(N.Label);
      ASSERT_TRUE(Parsed.Ok) << Parsed.Failure;
      if (&N == &Plain)
        EXPECT_TRUE(Parsed.Errors.isEmpty()) << UtsJoined(Parsed.Errors);
      else if (!N.Text.empty())
        EXPECT_EQ(UtsJoined(Parsed.Structure), UtsJoined(Baseline.Structure));
      EXPECT_EQ(UtsJoined(Parsed.Errors), UtsJoined(Baseline.Errors));
      EXPECT_FALSE(Parsed.Structure.contains("script[]"));
      UtsExpectNames(Parsed, N.Text, Report.Roles);
    }
  }
}

// The report window's own files: the HTML it writes back and its PDF.
TEST(UserTextSweep, ViewerWriteBackAndPdfKeepHostileNames) {
  ORLAVO_REQUIRE_INSTALLED(UtsHtml5libPresent(), "python3-html5lib");
  ORLAVO_REQUIRE_TOOL(PdfToText, "pdftotext", "poppler-utils");
  ORLAVO_REQUIRE_TOOL(Qpdf, "qpdf", "qpdf");
  QTemporaryDir Dir;
  TUtsParsed Baseline;
  for (const TUtsName& N : UtsNames()) {
    SCOPED_TRACE(N.Label);
    TUtsBarge B(N.Text);
    ASSERT_TRUE(B.C->Calculate());
    TReportLines Lines;
    TReportPictures Pictures;
    B.C->WriteReport(Lines, &Pictures, 2);
    HTMLDocument(nullptr, Lines);
    std::vector<std::string> Text(Lines.begin(), Lines.end());
    auto V = TMavaHTMLViewer::Create();
    V->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
    V->LoadReport(B.Name("report title"), B.Name("header"), B.Name("footer left"), B.Name("footer centre"), Text,
                  &Pictures);
    ASSERT_TRUE(V->Render());
    const QString Folder = Dir.filePath(QString::fromUtf8(N.Label));
    ASSERT_TRUE(QDir().mkpath(Folder));
    const std::string Html = (Folder + "/report.html").toStdString();
    ASSERT_TRUE(V->SaveAsHTML(Html));
    const TUtsParsed Parsed = UtsParse(QString::fromStdString(Html));
    ASSERT_TRUE(Parsed.Ok) << Parsed.Failure;
    if (&N == &UtsNames().front()) {
      Baseline = Parsed;
      EXPECT_FALSE(Parsed.Images.isEmpty());  // the wind silhouette and the stability curve
    } else if (!N.Text.empty()) {
      EXPECT_EQ(UtsJoined(Parsed.Structure), UtsJoined(Baseline.Structure));
    }
    EXPECT_EQ(UtsJoined(Parsed.Errors), UtsJoined(Baseline.Errors));
    UtsExpectNames(Parsed, N.Text, {"condition", "deck item", "tank", "report title"});
    // Every picture the page shows was written where its address points.
    EXPECT_EQ(Parsed.Images.size(), Baseline.Images.size());
    for (const QString& Source : Parsed.Images)
      EXPECT_TRUE(QFile::exists(Folder + "/" + QUrl::fromPercentEncoding(Source.toUtf8())))
          << Source.toStdString();

    const std::string Pdf = (Folder + "/report.pdf").toStdString();
    ASSERT_TRUE(V->SaveAsPDF(0x0302, Pdf, false));
    // The outline (the report's headings) holds the names as text strings.
    const TToolRun Outline = RunOutsideTool(Qpdf, {"--json", "--json-key=outlines", QString::fromStdString(Pdf)});
    ASSERT_TRUE(Outline.Ok()) << Outline.Report();
    QStringList Titles;
    std::function<void(const QJsonArray&)> Collect = [&](const QJsonArray& Items) {
      for (const QJsonValue& I : Items) {
        Titles << I.toObject()["title"].toString();
        Collect(I.toObject()["kids"].toArray());
      }
    };
    Collect(QJsonDocument::fromJson(Outline.Out).object()["outlines"].toArray());
    if (!N.Text.empty())
      EXPECT_TRUE(Titles.contains(QString::fromStdString(UtsShown(B.Name("condition")))))
          << Titles.join("\n").toStdString();
    const TToolRun Read = RunOutsideTool(PdfToText, {QString::fromStdString(Pdf), "-"});
    ASSERT_TRUE(Read.Ok()) << Read.Report();
    const QString Shown = UtsSqueezed(QString::fromUtf8(Read.Out));
    // The long name wraps inside its table cell and comes back interleaved
    // with the cells beside it; Arabic letters get no fallback font in the
    // PDF (right-to-left text would come out unjoined and reversed), so of
    // that name the CJK letters are asked for; markup and entities whole.
    const std::string Label = N.Label;
    if (Label == "arabic cjk")
      EXPECT_TRUE(Shown.contains(QString::fromUtf8("\xE8\x88\xB9\xE8\x88\xB6"))) << Shown.left(3000).toStdString();
    else if (!N.Text.empty() && Label != "long")
      for (const char* Role : {"condition", "deck item"})
        EXPECT_TRUE(Shown.contains(UtsSqueezed(QString::fromStdString(UtsShown(B.Name(Role))))))
            << Role << " not in the PDF text: " << Shown.left(3000).toStdString();
  }
}

// One layer of the surface per name, each holding a face: the drawing gets
// a layer for every one, named as a drawing program accepts and as close to
// the model's name as the format allows, in each version the export writes.
TEST(UserTextSweep, DxfLayerNamesStayValidAndApart) {
  TTempXdgHome Home;
  QTemporaryDir Dir;
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  const std::vector<TUtsName>& Names = UtsNames();
  for (std::size_t i = 0; i < Names.size(); ++i) {
    TMavaSubdivisionLayer* L = i == 0 ? S.GetLayer(0) : S.AddNewLayer();
    L->SetName(Names[i].Text);
    S.ActiveLayer = L;
    std::vector<TMavaSubdivisionControlPoint*> F;
    const double x = 2.0 * static_cast<double>(i);
    for (const T3DCoordinate& P : {T3DCoordinate{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}})
      F.push_back(S.AddControlPoint(P, true));
    S.AddControlFaceFromPoints(F, true, L);
  }
  S.Rebuild();
  QStringList Files;
  int Filter = 1;
  for (const char* Version : {"R14", "R13", "R12"}) {
    TFileDialogRecorder FileDialogs;
    TDialogRecorder Dialogs;
    const QString Name = Dir.filePath(QString("layers-%1.dxf").arg(Version));
    FileDialogs.Accept(Name.toStdString(), Filter++);
    M->Edit->ExportDXFSurface();
    EXPECT_EQ(Dialogs.Count(), 0u) << Version;
    Files << Name;
  }
  const char* const Script =
      "import sys, json, ezdxf\n"
      "from ezdxf.lldxf.validator import is_valid_layer_name\n"
      "out = []\n"
      "for name in sys.argv[1:]:\n"
      "    doc = ezdxf.readfile(name)\n"
      "    used = sorted({e.dxf.layer for e in doc.modelspace().query('POLYLINE')})\n"
      "    out.append({'errors': len(doc.audit().errors), 'layers': used,\n"
      "                'invalid': [n for n in used if not is_valid_layer_name(n)]})\n"
      "print(json.dumps(out))\n";
  ORLAVO_REQUIRE_INSTALLED(RunOutsideTool("/usr/bin/python3", {"-c", "import ezdxf"}).Ok(), "python3-ezdxf");
  QStringList Args{"-c", Script};
  Args += Files;
  const TToolRun Run = RunOutsideTool("/usr/bin/python3", Args);
  ASSERT_TRUE(Run.Ok()) << Run.Report();
  const QJsonArray Read = QJsonDocument::fromJson(Run.Out).array();
  ASSERT_EQ(Read.size(), Files.size()) << Run.Out.toStdString();
  for (const QJsonValue& V : Read) {
    const QJsonObject O = V.toObject();
    SCOPED_TRACE(QJsonDocument(O).toJson().toStdString());
    EXPECT_EQ(O["errors"].toInt(), 0);
    EXPECT_TRUE(O["invalid"].toArray().isEmpty());
    // Every model layer on a layer of its own; "]]>", "&" and the
    // letters a name cannot hold replaced, not dropped.
    const QJsonArray Layers = O["layers"].toArray();
    EXPECT_EQ(Layers.size(), static_cast<qsizetype>(Names.size()));
    QStringList Found;
    for (const QJsonValue& L : Layers) Found << L.toString();
    for (const char* Kept : {"Plain_name", "&", "]]_", "_b_x_b_&_q_'a'_script_"})
      EXPECT_TRUE(Found.contains(Kept)) << Kept;
  }
}
