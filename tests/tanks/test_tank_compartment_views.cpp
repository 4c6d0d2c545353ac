// What a compartment shows of itself, without a display: the hull layers it
// is cut from and the dialog that chooses them, its drawing into a recording
// viewport (colours, widths and the state put back), the overflows the tank
// draws with them, picking, and its property table read back by html5lib and
// tidy.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <regex>
#include <sstream>

#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/TavrenStandIns.h"
#include "model/TavrenUnit.h"
#include "reports/MavaReportWriter.h"
#include "support/HullFixtures.h"
#include "support/OutsideTools.h"
#include "support/RecordingViewports.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tank_fixtures.h"

namespace {

struct TViewsFixture {
  std::unique_ptr<TTavren> Model = TTavren::Create();
  std::unique_ptr<TMavaTank> Tank = TTavrenBase::Create<TMavaTank>(Model.get());

  TTestBoxCompartment* AddViewsBox(T3DCoordinate A, T3DCoordinate B) {
    auto c = TTavrenBase::Create<TTestBoxCompartment>(Model.get());
    c->Corner1 = A;
    c->Corner2 = B;
    return static_cast<TTestBoxCompartment*>(Tank->AddCompartment(std::move(c)));
  }
};


std::vector<TMavaSubdivisionLayer*> ViewsCollectedLayers(TMavaTankCompartment& C) {
  TFasterList<TMavaSubdivisionLayer> list;
  C.CollectLayers(list);
  return {list.begin(), list.end()};
}

// The line calls of a drawing: colour, width and number of points of each.
struct TViewsLines {
  std::vector<double> Colour;  // R, G, B, alpha
  double Width = 0.0;
  std::size_t Points = 0;
};

std::vector<TViewsLines> ViewsLinesDrawn(const TRecordingOpenGLViewport& V) {
  std::vector<TViewsLines> result;
  std::vector<double> colour;
  double width = 1.0;
  for (const TViewportCall& c : V.Calls) {
    if (c.Op == "SetColor") colour = c.Values;
    if (c.Op == "SetLineWidth") width = c.Values[0];
    if (c.Op == "Lines") result.push_back({colour, width, c.Points.size()});
  }
  return result;
}

// The state a drawing leaves behind: the last value each setter got.
double ViewsLastValue(const TRecordingOpenGLViewport& V, const std::string& Op, std::size_t Index, double Otherwise) {
  double value = Otherwise;
  for (const TViewportCall& c : V.Calls)
    if (c.Op == Op && c.Values.size() > Index) value = c.Values[Index];
  return value;
}

bool ViewsTidyAccepts(const std::string& Line) {
  static const std::regex accepted(
      "line [0-9]+ column [0-9]+ - Warning: ("
      "<(table|td|tr)> attribute \"(width|align)\" not allowed for HTML5"
      "|inserting missing 'title' element"
      "|<table> lacks \"summary\" attribute"
      ")");
  return std::regex_search(Line, accepted);
}

}  // namespace

TEST(TankCompartmentLayers, ChoiceDialogAndCollectedLayers) {
  TViewsFixture f;
  TMavaSubdivisionSurface& S = *f.Model->Surface;
  TMavaSubdivisionLayer* hull = S.GetLayer(0);
  AddQuadGrid(S, 2, 1, 1.0, 0, 0, nullptr, hull);
  TMavaSubdivisionLayer* empty = S.AddNewLayer();  // takes part, has no faces
  TMavaSubdivisionLayer* deck = S.AddNewLayer();
  AddQuadGrid(S, 1, 1, 1.0, 0, 5, nullptr, deck);
  deck->SetUseInHydrostatics(false);
  TTestBoxCompartment* c = f.AddViewsBox({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(ViewsCollectedLayers(*c), (std::vector<TMavaSubdivisionLayer*>{hull, deck}));

  // No dialog: nothing can be chosen.
  EXPECT_FALSE(c->SelectLayers());

  // Turning the use of all layers off offers the layers of the hydrostatics;
  // cancelled, they stay chosen and the choice is off.
  std::vector<std::vector<TMavaSubdivisionLayer*>> offered;
  bool accept = false;
  std::vector<TMavaSubdivisionLayer*> answer;
  f.Model->Edit->OnSelectCompartmentLayers = [&](std::vector<TMavaSubdivisionLayer*>& Layers) {
    offered.push_back(Layers);
    if (accept) Layers = answer;
    return accept;
  };
  c->SetUseAllLayers(false);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], (std::vector<TMavaSubdivisionLayer*>{hull, empty}));
  EXPECT_FALSE(c->UseAllLayers);
  EXPECT_EQ(c->LayerCount(), 2);
  EXPECT_EQ(ViewsCollectedLayers(*c), (std::vector<TMavaSubdivisionLayer*>{hull}));  // the empty one cuts nothing

  // Accepted, the checked layers replace the choice and the body is dropped.
  c->Rebuild();
  ASSERT_TRUE(c->Built());
  f.Model->SetFileChanged(false);
  accept = true;
  answer = {deck};
  EXPECT_TRUE(c->SelectLayers());
  EXPECT_EQ(offered.back(), (std::vector<TMavaSubdivisionLayer*>{hull, empty}));
  EXPECT_EQ(ViewsCollectedLayers(*c), (std::vector<TMavaSubdivisionLayer*>{deck}));
  EXPECT_FALSE(c->Built());
  EXPECT_TRUE(f.Model->GetFileChanged());

  // Back to all layers: the choice is emptied.
  c->SetUseAllLayers(true);
  EXPECT_EQ(c->LayerCount(), 0);
  EXPECT_EQ(offered.size(), 2u);
  // A choice that is off with nothing chosen counts as all layers.
  c->UseAllLayers = false;
  EXPECT_EQ(ViewsCollectedLayers(*c), (std::vector<TMavaSubdivisionLayer*>{hull, deck}));
  EXPECT_TRUE(c->UseAllLayers);
}

TEST(TankCompartmentDrawing, ColoursWidthsAndTheStateLeftBehind) {
  TViewsFixture f;
  f.Tank->Color = 0x00C000;
  TTestBoxCompartment* c = f.AddViewsBox({0, 0, 0}, {2, 1, 1});
  f.Model->TankList->Display[2] = true;  // ShowTransparent
  f.Model->Preferences->TankTransparency = 110;

  // Shaded: the closed body's faces in its colour with the tank alpha.
  {
    TRecordingOpenGLViewport v;
    c->DrawGL(v, false, false, true, false);
    const auto colours = v.CallsOf("SetColor");
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours.front().Values, (std::vector<double>{0, 0xC0, 0, 110}));
    EXPECT_FALSE(v.CallsOf("DrawTriangleMesh").empty() && v.CallsOf("DrawBufferedTriangles").empty());
  }
  // An empty space is white.
  c->Permeability = 0.0;
  {
    TRecordingOpenGLViewport v;
    c->DrawGL(v, false, false, true, false);
    EXPECT_EQ(v.CallsOf("SetColor").front().Values, (std::vector<double>{255, 255, 255, 110}));
  }
  c->Permeability = 0.98;

  // An open body in a wire-frame view: red edges, then magenta open edges
  // with the depth test off, a near depth range and wider lines; all of it
  // put back afterwards.
  TMavaTankCompartment* o = f.Tank->AddCompartment(TTavrenBase::Create<TTestOpenBoxCompartment>(f.Model.get()));
  o->Rebuild();
  ASSERT_TRUE(o->NotClosed);
  TRecordingOpenGLViewport v;
  v.Mode = VmWireFrame;
  v.Capabilities[GcDepthTest] = true;
  o->DrawGL(v, false, false, false, false);
  const std::vector<TViewsLines> lines = ViewsLinesDrawn(v);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Colour, (std::vector<double>{255, 0, 0, 255}));
  EXPECT_DOUBLE_EQ(lines[0].Width, 1.0);
  EXPECT_EQ(lines[0].Points, 2u * 12);
  EXPECT_EQ(lines[1].Colour, (std::vector<double>{255, 0, 255, 255}));
  EXPECT_GE(lines[1].Width, 2.5);
  EXPECT_EQ(lines[1].Points, 2u * 4);  // the rim of the missing face
  bool depthOffWhileOpenEdges = false;
  for (const TViewportCall& call : v.Calls)
    if (call.Op == "SetCapability" && call.Values[0] == double(GcDepthTest) && call.Values[1] == 0)
      depthOffWhileOpenEdges = true;
  EXPECT_TRUE(depthOffWhileOpenEdges);
  EXPECT_TRUE(v.Capabilities[GcDepthTest]);
  EXPECT_DOUBLE_EQ(ViewsLastValue(v, "SetLineWidth", 0, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(ViewsLastValue(v, "SetDepthRange", 1, 1.0), 1.0);
  EXPECT_EQ(v.Lighting, true);

  // With its siblings the other compartment follows in white, its faces
  // faint and without writing depth.
  TRecordingOpenGLViewport s;
  o->DrawGL(s, false, false, true, true);
  const auto colours = s.CallsOf("SetColor");
  EXPECT_TRUE(std::any_of(colours.begin(), colours.end(), [](const TViewportCall& call) {
    return call.Values == std::vector<double>{255, 255, 255, 20};
  }));
  EXPECT_DOUBLE_EQ(ViewsLastValue(s, "SetDepthMask", 0, 1.0), 1.0);
  EXPECT_EQ(s.CallsOf("SetDepthMask").size(), 2u);
}

TEST(TankCompartmentDrawing, MarkedEdgesOfFloorAndDeck) {
  TViewsFixture f;
  f.Model->Preferences->SpillingEdgeColor = 0x123456;
  TTestBoxCompartment* c = f.AddViewsBox({0, -1, 0}, {2, 1, 1});
  c->Rebuild();
  c->Side = MavaTanks::SideStarboard;  // so that no seam rule applies
  c->HasMarkedPoints = true;
  for (TMavaPolyMeshPoint* p : c->Mesh->Points) c->MarkedPoints.Add(p);
  TRecordingOpenGLViewport v;
  v.Mode = VmWireFrame;
  c->DrawGL(v, false, false, false, false);
  // Every edge of a box joins one level face to one upright face except the
  // four upright corner edges: the eight rims of floor and deck are marked.
  const std::vector<TViewsLines> lines = ViewsLinesDrawn(v);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].Colour, (std::vector<double>{0x56, 0x34, 0x12, 255}));
  EXPECT_EQ(lines[1].Points, 2u * 8);
}

// The rings (line strips) an overflow drew: colour and height of each.
struct TOverflowRing {
  std::vector<double> Colour;
  double Z = 0.0;
  std::size_t Points = 0;
};

std::vector<TOverflowRing> OverflowRingsDrawn(const TRecordingOpenGLViewport& V) {
  std::vector<TOverflowRing> result;
  std::vector<double> colour;
  for (const TViewportCall& c : V.Calls) {
    if (c.Op == "SetColor") colour = c.Values;
    if (c.Op == "LineStrip") result.push_back({colour, c.Points.empty() ? 0.0 : c.Points.front().Z, c.Points.size()});
  }
  return result;
}

TEST(TankOverflowDrawing, RingsVerticalsMarkerAndLabel) {
  TViewsFixture f;
  const TColor spilling = MakeColor(10, 200, 30);
  f.Model->Preferences->SpillingEdgeColor = spilling;
  f.Model->Preferences->PointSize = 5;
  TMavaTankOverflow* o = f.Tank->AddOverflow();
  o->LowerHeight = 1.0;
  o->UpperHeight = 3.0;
  o->Outline = {{0, 0}, {2, 0}, {2, 1}};
  const std::vector<double> black{0, 0, 0, 255}, green{10, 200, 30, 255};

  // Show-level off, and on with the level at the top, below the bottom
  // (read as the bottom) and between.
  struct Case {
    bool ShowLevel;
    double Level;
    std::vector<std::vector<double>> Colours;  // upper, lower[, level]
    std::vector<double> Heights;
  } Cases[] = {{false, 3.0, {black, black}, {3, 1}},
               {true, 3.0, {green, black, green}, {3, 1, 3}},
               {true, 3.0005, {green, black, green}, {3, 1, 3}},
               {true, 0.5, {black, green, green}, {3, 1, 1}},
               {true, 2.0, {black, black, green}, {3, 1, 2}},
               {true, 2.9985, {black, black, green}, {3, 1, 2.9985}}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(testing::Message() << K.ShowLevel << " " << K.Level);
    o->SetLevel(K.Level);
    TRecordingOpenGLViewport v;
    o->Draw(v, K.ShowLevel);
    ASSERT_FALSE(v.Calls.empty());
    EXPECT_EQ(v.Calls.front().Op, "SetLighting");
    EXPECT_EQ(v.Calls.front().Values[0], 0.0);
    EXPECT_TRUE(v.Lighting);
    const std::vector<TOverflowRing> rings = OverflowRingsDrawn(v);
    ASSERT_EQ(rings.size(), K.Colours.size());
    for (std::size_t i = 0; i < rings.size(); ++i) {
      EXPECT_EQ(rings[i].Colour, K.Colours[i]) << i;
      EXPECT_DOUBLE_EQ(rings[i].Z, K.Heights[i]) << i;
      EXPECT_EQ(rings[i].Points, 4u) << i;  // closed: back to the first point
    }
    const auto strip = v.CallsOf("LineStrip").front().Points;
    EXPECT_EQ(strip.back().X, strip.front().X);
    EXPECT_EQ(strip.back().Y, strip.front().Y);
    // The verticals in black, from the lower to the upper height.
    const auto verticals = v.CallsOf("Lines");
    ASSERT_EQ(verticals.size(), 1u);
    ASSERT_EQ(verticals[0].Points.size(), 6u);
    EXPECT_DOUBLE_EQ(verticals[0].Points[2].X, 2.0);
    EXPECT_DOUBLE_EQ(verticals[0].Points[2].Z, 1.0);
    EXPECT_DOUBLE_EQ(verticals[0].Points[3].Z, 3.0);
    // The marker over the middle at the top, in the spilling colour.
    const auto points = v.CallsOf("DrawPoint");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].Values[0], double(f.Model->Preferences->GetPointSize()));
    EXPECT_EQ(points[0].Values[1], double(spilling));
    EXPECT_DOUBLE_EQ(points[0].Points[0].X, 4.0 / 3);
    EXPECT_DOUBLE_EQ(points[0].Points[0].Y, 1.0 / 3);
    EXPECT_DOUBLE_EQ(points[0].Points[0].Z, 3.0);
    const auto texts = v.CallsOf("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, "Overflow 1");
  }

  // The label's colour by the background's grey value: black from 128 on.
  struct Back {
    TColor Background;
    std::vector<double> Label;
  } Backs[] = {{0xFFFFFF, black},
               {MakeColor(128, 128, 128), black},
               {MakeColor(127, 127, 127), {255, 255, 255, 255}},
               {MakeColor(0, 0, 255), {255, 255, 255, 255}},  // (19 * 255) / 255 = 19
               {MakeColor(0, 255, 0), black}};
  for (const Back& K : Backs) {
    SCOPED_TRACE(K.Background);
    TRecordingOpenGLViewport v;
    v.Background = K.Background;
    o->Draw(v, false);
    std::vector<double> colour;
    for (const TViewportCall& c : v.Calls) {
      if (c.Op == "SetColor") colour = c.Values;
      if (c.Op == "DrawText") EXPECT_EQ(colour, K.Label);
    }
  }

  // No points: nothing drawn, no label.
  o->Outline.clear();
  TRecordingOpenGLViewport v;
  o->Draw(v, true);
  EXPECT_TRUE(v.CallsOf("DrawText").empty());
  EXPECT_TRUE(v.CallsOf("DrawPoint").empty());
  EXPECT_TRUE(v.Lighting);
}

TEST(TankOverflowDrawing, TankDrawsOverflowsWithoutLevelThenCompartmentsFarFirst) {
  TViewsFixture f;
  f.Model->Preferences->SpillingEdgeColor = MakeColor(10, 200, 30);
  f.Tank->Color = 0x00C000;
  f.AddViewsBox({10, 0, 0}, {12, 1, 1});
  TTestBoxCompartment* far = f.AddViewsBox({0, 0, 0}, {2, 1, 1});
  far->Permeability = 0.0;  // drawn white
  TMavaTankOverflow* o = f.Tank->AddOverflow();
  o->LowerHeight = 1.0;
  o->UpperHeight = 3.0;
  o->Outline = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  o->SetLevel(3.0);
  // The first body colour set after the overflow's label, for an eye on
  // either side.
  for (double EyeX : {100.0, -100.0}) {
    SCOPED_TRACE(EyeX);
    TRecordingOpenGLViewport v;
    v.Eye = {EyeX, 0, 0};
    f.Tank->DrawGL(v, false, false);
    const std::vector<TOverflowRing> rings = OverflowRingsDrawn(v);
    ASSERT_EQ(rings.size(), 2u);  // no level ring
    EXPECT_EQ(rings[0].Colour, (std::vector<double>{0, 0, 0, 255}));
    // The body colours (red, green, blue) in the order they were set.
    const std::vector<double> white{255, 255, 255}, green{0, 0xC0, 0};
    std::vector<std::vector<double>> bodies;
    bool afterLabel = false;
    for (const TViewportCall& c : v.Calls) {
      if (c.Op == "DrawText") afterLabel = true;
      if (!afterLabel || c.Op != "SetColor") continue;
      const std::vector<double> rgb(c.Values.begin(), c.Values.begin() + 3);
      if ((rgb == white || rgb == green) && (bodies.empty() || bodies.back() != rgb)) bodies.push_back(rgb);
    }
    ASSERT_GE(bodies.size(), 2u);
    // The eye at x = 100 is farther from the white box at x 0..2.
    EXPECT_EQ(bodies.front(), EyeX > 0 ? white : green);
    EXPECT_EQ(bodies[1], EyeX > 0 ? green : white);
  }
}

TEST(TankCompartmentPicking, ClosedBodiesByFacesOpenOnesByEdges) {
  TViewsFixture f;
  TTestBoxCompartment* c = f.AddViewsBox({0, 0, 0}, {2, 1, 1});
  TRecordingOpenGLViewport v;  // looks down on the plan, 10 pixels a metre
  T3DCoordinate point;
  double distance = 0.0, depth = 0.0;
  // The cursor over the middle of the deck hits the deck.
  const T3DCoordinate centre = v.Project({1.0, 0.5, 1.0});
  distance = c->DistanceToCursorDepth(std::lround(centre.X), std::lround(centre.Y), v, point, depth);
  EXPECT_LE(distance, 1.0);
  EXPECT_NEAR(point.Z, 1.0, 1e-9);
  // An open body under the same cursor is 5 pixels from its nearest edge.
  TMavaTankCompartment* o = f.Tank->AddCompartment(TTavrenBase::Create<TTestOpenBoxCompartment>(f.Model.get()));
  o->DistanceToCursor(std::lround(centre.X), std::lround(centre.Y), v, point, distance);
  EXPECT_NEAR(distance, 5.0, 0.51);
}

TEST(TankCompartmentReport, RowsWithoutAPictureAndValidHtml) {
  TViewsFixture f;
  TTestBoxCompartment* c = f.AddViewsBox({0, 0, 0}, {2, 1, 5});
  c->Name = "Fore <peak> & co";
  c->Kind = MavaTanks::KindAdvancedBox;
  c->Side = MavaTanks::SidePort;
  c->Negative = true;
  TReportPictures pictures;
  TReportLines lines;
  c->PropertyReport(pictures, nullptr, lines);
  EXPECT_EQ(pictures.Count(), 0);
  const std::string text = lines.Text();
  for (const char* expected : {"<b>Compartment</b>", "<b>Fore &lt;peak&gt; &amp; co</b>", ">Advanced box shaped<",
                               ">Port side<", ">Negative<", ">Center of gravity<"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // 10 m3 at the default permeability, and the centre of the box.
  const std::string volume = f.Model->ProjectUnits->TankVolumes()->FormatValue(9.8);
  EXPECT_NE(text.find(volume), std::string::npos) << text;
  EXPECT_NE(text.find(f.Model->ProjectUnits->FormatZ(2.5)), std::string::npos);
  EXPECT_EQ(text.find("<img"), std::string::npos);

  HTMLDocument(nullptr, lines);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("compartment.html");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string html = lines.Text();
    file.write(html.data(), static_cast<qint64>(html.size()));
  }
  const QString python = FindOutsideTool("/usr/bin/python3");
  ORLAVO_REQUIRE_INSTALLED(!python.isEmpty() && RunOutsideTool(python, {"-c", "import html5lib"}).Ok(),
                           "python3-html5lib");
  const TToolRun strict = RunOutsideTool(
      python, {"-c",
               "import sys, html5lib\n"
               "html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb').read(), transport_encoding='utf-8')\n",
               path});
  EXPECT_TRUE(strict.Ok()) << strict.Report();
  ORLAVO_REQUIRE_TOOL(tidy, "tidy", "tidy");
  const TToolRun checked = RunOutsideTool(tidy, {"-q", "-e", path});
  EXPECT_LT(checked.ExitCode, 2) << checked.Report();
  std::istringstream report((checked.Err + checked.Out).toStdString());
  for (std::string line; std::getline(report, line);)
    if (!line.empty()) EXPECT_TRUE(ViewsTidyAccepts(line)) << line;
}
