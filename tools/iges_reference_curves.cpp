// iges_reference_curves DIR: an outside writer for the IGES reader's tests.
// Open CASCADE writes IGES files of known curves (rational circles, a
// rational curve of degree 9, a cubic of several spans) in millimetres and
// in inches, one of them under a file name and with a curve name that hold
// delimiters, and writes its own evaluation of each curve at 101 parameters
// beside them ("curves.txt": a line "file NAME CURVES" per file, then per
// curve 101 lines x y z in the file's unit, the parameters running evenly
// over the curve's range).
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <IGESBasic_Name.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_IGESEntity.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_IGESModel.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax2.hxx>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

Handle(Geom_BSplineCurve) Circle(const gp_Pnt& Centre, const gp_Dir& Normal, double Radius) {
  Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(Centre, Normal), Radius);
  Handle(Geom_BSplineCurve) b = GeomConvert::CurveToBSplineCurve(circle);
  if (b->IsPeriodic()) b->SetNotPeriodic();
  return b;
}

// Ten poles on a wave, each with a weight of its own, one span of degree 9.
Handle(Geom_BSplineCurve) Degree9() {
  TColgp_Array1OfPnt poles(1, 10);
  TColStd_Array1OfReal weights(1, 10);
  for (int i = 1; i <= 10; ++i) {
    poles(i) = gp_Pnt(400.0 * i, 300.0 * std::sin(0.8 * i), 50.0 * i - 20.0 * (i % 3));
    weights(i) = 1.0 + 0.25 * (i % 4);
  }
  TColStd_Array1OfReal knots(1, 2);
  TColStd_Array1OfInteger mults(1, 2);
  knots(1) = 0.0, knots(2) = 3.5;
  mults(1) = mults(2) = 10;
  return new Geom_BSplineCurve(poles, weights, knots, mults, 9);
}

// A sheer line: a cubic of five spans over eight poles.
Handle(Geom_BSplineCurve) Sheer() {
  TColgp_Array1OfPnt poles(1, 8);
  for (int i = 1; i <= 8; ++i) poles(i) = gp_Pnt(2000.0 * (i - 1), 3000.0 + 150.0 * std::cos(i), 4500.0 + 40.0 * i * i);
  TColStd_Array1OfReal knots(1, 6);
  TColStd_Array1OfInteger mults(1, 6);
  const double at[] = {0, 1, 2.5, 3, 4, 6};
  for (int i = 1; i <= 6; ++i) knots(i) = at[i - 1], mults(i) = (i == 1 || i == 6) ? 4 : 1;
  return new Geom_BSplineCurve(poles, knots, mults, 3);
}

bool WriteFile(const std::string& Dir, const std::string& Name, const char* Unit, double MillimetresPerUnit,
               const std::vector<Handle(Geom_BSplineCurve)>& Curves, const char* CurveName, FILE* Points) {
  IGESControl_Writer writer(Unit, 0);
  for (std::size_t i = 0; i < Curves.size(); ++i) {
    writer.AddGeom(Curves[i]);
    if (i == 0 && CurveName) {
      // A name property (406 form 15) on the first curve.
      Handle(IGESData_IGESModel) model = writer.Model();
      Handle(IGESData_IGESEntity) curve = model->Entity(model->NbEntities());
      Handle(IGESBasic_Name) name = new IGESBasic_Name;
      name->Init(1, new TCollection_HAsciiString(CurveName));
      curve->AddProperty(name);
      writer.AddEntity(name);
    }
  }
  writer.ComputeModel();
  // The file's own name, the author and the company in the Global section,
  // with whatever delimiters they hold.
  IGESData_GlobalSection global = writer.Model()->GlobalSection();
  global.SetFileName(new TCollection_HAsciiString(Name.c_str()));
  global.SetAuthorName(new TCollection_HAsciiString("Naval, Architect; Ltd"));
  global.SetCompanyName(new TCollection_HAsciiString("Yard, Docks; Basin"));
  writer.Model()->SetGlobalSection(global);
  if (!writer.Write((Dir + "/" + Name).c_str())) return false;
  std::fprintf(Points, "file %s %zu\n", Name.c_str(), Curves.size());
  for (const Handle(Geom_BSplineCurve)& c : Curves) {
    const double u0 = c->FirstParameter(), u1 = c->LastParameter();
    for (int k = 0; k <= 100; ++k) {
      const gp_Pnt p = c->Value(u0 + (u1 - u0) * k / 100.0);
      std::fprintf(Points, "%.17g %.17g %.17g\n", p.X() / MillimetresPerUnit, p.Y() / MillimetresPerUnit,
                   p.Z() / MillimetresPerUnit);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: iges_reference_curves DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  IGESControl_Controller::Init();
  const std::vector<Handle(Geom_BSplineCurve)> curves = {
      Circle(gp_Pnt(3000, 0, 1200), gp_Dir(0, 1, 0), 1500), Circle(gp_Pnt(1000, 500, 200), gp_Dir(0.3, 0.4, 0.866), 800),
      Degree9(), Sheer()};
  FILE* points = std::fopen((dir + "/curves.txt").c_str(), "w");
  if (!points) return 1;
  const bool ok = WriteFile(dir, "hull, lines; v2.igs", "MM", 1.0, curves, "Sheer, port; aft", points) &&
                  WriteFile(dir, "inches.igs", "IN", 25.4, curves, nullptr, points);
  std::fclose(points);
  return ok ? 0 : 1;
}
