// A tank's DXF export: every compartment's body arrives on the tank's layer
// as a polyface mesh of the program's DXF writer, negative ones in their own
// colour; the file is read back by ezdxf.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaDXFTables.h"
#include "model/TavrenUnit.h"
#include "support/OutsideTools.h"
#include "tank_fixtures.h"
#include "tanks/MavaTankDXF.h"

// Builds a tank from one positive and one negative box, exports it to a layer, and checks the
// result twice. The first check looks at the entities in memory, for their count and colour. The
// second writes the document to a temporary file, has a Python script print one line per polyline,
// and compares those lines in compartment order.
TEST(TankDxf, CompartmentsArriveOnTheTankLayer) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  tank->Name = "Fuel";
  for (auto [a, b, negative] : {std::tuple{T3DCoordinate{0, 0, 0}, T3DCoordinate{2, 1, 1}, false},
                                {T3DCoordinate{0, 0, 0}, T3DCoordinate{1, 1, 1}, true}}) {
    auto c = TTavrenBase::Create<TTestBoxCompartment>(M.get());
    c->Corner1 = a;
    c->Corner2 = b;
    c->Negative = negative;
    // Insertion order matters: the colour checks and the read-back loop both expect the positive
    // box first.
    tank->AddCompartment(std::move(c));
  }
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer(tank->GetNameText(), 0x00FF00, "solid", 0);
  TMavaTankDXFLayer target(*layer);
  tank->ExportDXF(target);
  // Asserted rather than expected, since the indexing below needs both entities to exist.
  ASSERT_EQ(layer->EntityCount(), 2);
  EXPECT_EQ(layer->EntityAt(0)->Color, 256);  // positive: by layer
  EXPECT_NE(layer->EntityAt(1)->Color, 256);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("tank.dxf").toStdString();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(path, std::ios::binary) << doc->WriteToBytes(VAcad12);
  const QString python = FindOutsideTool("/usr/bin/python3");
  ORLAVO_REQUIRE_INSTALLED(!python.isEmpty() && RunOutsideTool(python, {"-c", "import ezdxf"}).Ok(),
                           "python3-ezdxf");
  const std::string script =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "for e in doc.modelspace().query('POLYLINE'):\n"
      "    xs = [v.dxf.location.x for f in e.faces() for v in f]\n"
      "    print(e.dxf.layer, e.get_mode(), len(list(e.faces())), max(xs))\n";
  const TToolRun run = RunOutsideTool(python, {"-c", QString::fromStdString(script), QString::fromStdString(path)});
  ASSERT_TRUE(run.Ok()) << run.Report();
  std::istringstream lines(run.Out.toStdString());
  std::string name, mode;
  int faces = 0;
  double maxX = 0.0;
  // The largest x tells the boxes apart, 2 for the first and 1 for the second. Were the second
  // line missing, maxX would stay 2 and fail against 1.
  for (double expectedMaxX : {2.0, 1.0}) {
    lines >> name >> mode >> faces >> maxX;
    EXPECT_EQ(name, "Fuel");
    EXPECT_EQ(mode, "AcDbPolyFaceMesh");
    EXPECT_EQ(faces, 6);
    EXPECT_DOUBLE_EQ(maxX, expectedMaxX);
  }
}
