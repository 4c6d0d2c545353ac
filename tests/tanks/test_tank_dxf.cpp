// A tank's DXF export: every compartment's body arrives on the tank's layer
// as a polyface mesh, negative ones in their own colour. The layer here adds
// an R12 polyface entity of the test's own; the file is read back by ezdxf.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaDXFTables.h"
#include "model/TavrenUnit.h"
#include "support/OutsideTools.h"
#include "tank_fixtures.h"

namespace {

class TTankDxfPolyFace : public TMavaDXF2000Entity {
public:
  std::vector<T3DCoordinate> Vertices;
  std::vector<std::vector<int>> Faces;  // 1-based vertex numbers
  std::string DXFName() const override { return "POLYLINE"; }
  void Write(TDXFWriter& Out, TDXFVersion Version) override {
    TMavaDXF2000Entity::Write(Out, Version);
    Out.Integer(66, 1);
    Out.Point(10, {});
    Out.Integer(70, 64);
    Out.Integer(71, static_cast<std::int64_t>(Vertices.size()));
    Out.Integer(72, static_cast<std::int64_t>(Faces.size()));
    const std::string layer = Layer()->Name();
    for (const T3DCoordinate& v : Vertices) {
      Out.Group(0, "VERTEX");
      Out.Group(8, layer);
      Out.Point(10, v);
      Out.Integer(70, 192);
    }
    for (const auto& f : Faces) {
      Out.Group(0, "VERTEX");
      Out.Group(8, layer);
      Out.Point(10, {});
      Out.Integer(70, 128);
      for (std::size_t i = 0; i < f.size() && i < 4; ++i) Out.Integer(71 + static_cast<int>(i), f[i]);
    }
    Out.Group(0, "SEQEND");
    Out.Group(8, layer);
  }
};

class TTankDxfLayer : public IMavaDXFMeshTarget {
public:
  TTankDxfLayer(TMavaDXF2000Object& Doc, TMavaDXF2000Layer& Layer) : FDoc(Doc), FLayer(Layer) {}
  TMavaDXF2000Entity* AddPolyFaceMesh(TMavaPolyMesh& Mesh) override {
    auto e = DXFCreate<TTankDxfPolyFace>(&FLayer);
    for (TMavaPolyMeshPoint* p : Mesh.Points) e->Vertices.push_back(p->Coordinate);
    for (TMavaPolyMeshFace* f : Mesh.Faces) {
      std::vector<int> corners;
      for (int i = 0; i < f->NumberOfPoints(); ++i) corners.push_back(f->GetPoint(i)->GetIndex() + 1);
      e->Faces.push_back(corners);
    }
    TTankDxfPolyFace* raw = e.get();
    FLayer.AddEntity(raw);
    FDoc.Entities->Add(std::move(e));
    return raw;
  }

private:
  TMavaDXF2000Object& FDoc;
  TMavaDXF2000Layer& FLayer;
};

}  // namespace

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
    tank->AddCompartment(std::move(c));
  }
  auto doc = TMavaDXF2000Object::Create();
  TMavaDXF2000Layer* layer = doc->AddLayer(tank->GetNameText(), 0x00FF00, "solid", 0);
  TTankDxfLayer target(*doc, *layer);
  tank->ExportDXF(target);
  ASSERT_EQ(layer->EntityCount(), 2);
  EXPECT_EQ(layer->EntityAt(0)->Color, 256);  // positive: by layer
  EXPECT_NE(layer->EntityAt(1)->Color, 256);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("tank.dxf").toStdString();
  std::ofstream(path, std::ios::binary) << doc->WriteToBytes(VAcad12);
  const QString python = FindOutsideTool("/usr/bin/python3");
  ORLAVO_REQUIRE_INSTALLED(!python.isEmpty() && RunOutsideTool(python, {"-c", "import ezdxf"}).Ok(),
                           "python3-ezdxf");
  const std::string script =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "for e in doc.modelspace().query('POLYLINE'):\n"
      "    print(e.dxf.layer, e.get_mode(), len(list(e.faces())))\n";
  const TToolRun run = RunOutsideTool(python, {"-c", QString::fromStdString(script), QString::fromStdString(path)});
  ASSERT_TRUE(run.Ok()) << run.Report();
  std::istringstream lines(run.Out.toStdString());
  std::string name, mode;
  int faces = 0;
  for (int i = 0; i < 2; ++i) {
    lines >> name >> mode >> faces;
    EXPECT_EQ(name, "Fuel");
    EXPECT_EQ(mode, "AcDbPolyFaceMesh");
    EXPECT_EQ(faces, 6);
  }
}
