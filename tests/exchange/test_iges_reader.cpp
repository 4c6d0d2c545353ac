// The IGES reader on files written by hand from the IGES 5.3 definitions of
// the Global section and the entities 106, 124 and 126: delimiters, units,
// curves against closed forms (Bezier, rational circle), knots prepared as
// the program does, point lists, number tokens, damaged and hostile files.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/MavaIGESUnit.h"
#include "support/IgesFixtures.h"
#include "exchange/MavaMarkerImport.h"
#include "geometry/MavaSpline.h"
#include "support/RecordingDialogs.h"
#include "support/ThreadTime.h"

namespace {

using IgesPoints = std::vector<T3DCoordinate>;

// The parameter record of a 126 curve.
std::string Iges126(int Degree, const std::vector<double>& Knots, const std::vector<double>& Weights,
                    const IgesPoints& Control, double V0, double V1, bool Planar = false) {
  std::string s = "126," + std::to_string(Control.size() - 1) + "," + std::to_string(Degree) + "," +
                  (Planar ? "1" : "0") + ",0,0,0,";
  for (double k : Knots) s += IgesReal(k) + ",";
  for (double w : Weights) s += IgesReal(w) + ",";
  for (const T3DCoordinate& p : Control) s += IgesReal(p.X) + "," + IgesReal(p.Y) + "," + IgesReal(p.Z) + ",";
  s += IgesReal(V0) + "," + IgesReal(V1);
  if (Planar) s += ",0.,0.,1.";
  return s + ";";
}

TIgesFixtureEntity IgesEntity(int Type, std::string Parameters, int Form = 0) {
  TIgesFixtureEntity e;
  e.Type = Type;
  e.Parameters = std::move(Parameters);
  e.Form = Form;
  return e;
}

bool IgesNear(const T3DCoordinate& A, const T3DCoordinate& B, double Tolerance) {
  return std::fabs(A.X - B.X) <= Tolerance && std::fabs(A.Y - B.Y) <= Tolerance && std::fabs(A.Z - B.Z) <= Tolerance;
}

TMavaIgesEntity_126* IgesCurveAt(TMavaIGESList& L, int Index) { return dynamic_cast<TMavaIgesEntity_126*>(L.Item(Index)); }

const IgesPoints IgesBezierControl = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 2}};

// The cubic Bezier curve through IgesBezierControl at t, by its Bernstein form.
T3DCoordinate IgesBezier(double t) {
  const double a = (1 - t) * (1 - t) * (1 - t), b = 3 * t * (1 - t) * (1 - t), c = 3 * t * t * (1 - t), d = t * t * t;
  const IgesPoints& P = IgesBezierControl;
  return {a * P[0].X + b * P[1].X + c * P[2].X + d * P[3].X, a * P[0].Y + b * P[1].Y + c * P[2].Y + d * P[3].Y,
          a * P[0].Z + b * P[1].Z + c * P[2].Z + d * P[3].Z};
}

std::string IgesBezierFile(const std::string& Global) {
  return IgesFile(Global, {IgesEntity(126, Iges126(3, {0, 0, 0, 0, 1, 1, 1, 1}, {1, 1, 1, 1}, IgesBezierControl, 0, 1))});
}

TEST(IgesReader, DelimitersOfTheGlobalSection) {
  struct Case {
    std::string Global;
    bool Loads;
    char Parameter, Record;
    int Entities;
  };
  const std::string rest = "7HProduct,8Hbare.igs,4HTest,4HTest,32,308,15,308,15,7HProduct,1.,2,2HMM,1,1.,"
                           "13H261219.06450,1E-7,10.,1HA,1HB,11,0";
  const std::vector<Case> cases = {
      {"1H,,1H;," + rest + ";", true, ',', ';', 1},
      {",," + rest + ";", true, ',', ';', 1},
      {"X," + rest + ";", false, ',', ';', 0},
  };
  for (const Case& c : cases) {
    TMavaIGESList L;
    EXPECT_EQ(L.LoadFromBytes(IgesBezierFile(c.Global)), c.Loads) << c.Global;
    EXPECT_EQ(L.ParameterDelimiter, c.Parameter);
    EXPECT_EQ(L.RecordDelimiter, c.Record);
    EXPECT_EQ(L.Count(), c.Entities) << c.Global;
    EXPECT_EQ(L.Units, c.Loads ? IuMillimetre : IuMetre);
    if (!c.Loads) {
      ASSERT_EQ(L.Problems.size(), 1u);
      EXPECT_EQ(L.Problems[0].Text, "Invalid parameter delimiter!");
    }
  }
  // Delimiters of their own: "/" between parameters and "#" after a record.
  std::string own = IgesFile("1H//1H#/7HProduct/7Hown.igs/4HTest/4HTest/32/308/15/308/15/7HProduct/1./1/2HIN#",
                             {IgesEntity(124, "124/1./0./0./5./0./1./0./6./0./0./1./7.#")});
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(own));
  EXPECT_EQ(L.ParameterDelimiter, '/');
  EXPECT_EQ(L.RecordDelimiter, '#');
  EXPECT_EQ(L.Units, IuInch);
  auto* t = dynamic_cast<TMavaIgesEntity_124*>(L.Item(0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TransformPoint(t->Matrix, {1, 1, 1}).X, 6.0);
  EXPECT_EQ(TransformPoint(t->Matrix, {1, 1, 1}).Z, 8.0);
}

TEST(IgesReader, UnitFlagsAndFactors) {
  // Metres per unit: the inch and its kin follow the program's foot of
  // 0.304801 m (a twelfth of it), not the IGES inch of 0.0254.
  const double factors[] = {0.025400083333333334, 0.001, 1, 0.304801, 1609.344, 1, 1000,
                            2.5400083333333334e-05, 1e-06, 0.01, 2.540008333333333e-08};
  for (int flag = 0; flag <= 12; ++flag) {
    TMavaIGESList L;
    ASSERT_TRUE(L.LoadFromBytes(IgesBezierFile(IgesGlobal(flag))));
    const bool known = flag >= 1 && flag <= 11;
    EXPECT_EQ(L.Units, known ? static_cast<TMavaIgesUnits>(flag - 1) : IuMetre) << flag;
    EXPECT_EQ(IgesUnitFactor(L.Units), known ? factors[flag - 1] : 1.0) << flag;
    if (known) EXPECT_EQ(IgesUnitFlag(L.Units), flag);
  }
  EXPECT_NEAR(IgesUnitFactor(IuInch) * 12, IgesUnitFactor(IuFoot), 1e-15);
}

// A file name and an author that hold both delimiters and blanks, read by
// their counts: the unit after them is still found, and a property keeps
// its text as written.
TEST(IgesReader, HollerithStringsHoldDelimitersAndBlanks) {
  const std::string global = "1H,,1H;,7HProduct,22Hhull, v2; final .igs  ,4HTest,4HTest,32,308,15,308,15,"
                             "7HProduct,1.,4,2HFT,1,1.,13H261219.06450,1E-7,10.,8HA, B; C ,1HB,11,0;";
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(IgesFile(global, {IgesEntity(406, "406,2,12H a,b;c  d e ,3HX,Y;", 15)})));
  EXPECT_EQ(L.Units, IuFoot);
  auto* p = dynamic_cast<TMavaIgesEntity_406*>(L.Item(0));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Values.size(), 2u);
  EXPECT_EQ(p->Values[0], " a,b;c  d e ");
  EXPECT_EQ(p->Values[1], "X,Y");
  EXPECT_TRUE(L.Problems.empty()) << L.ProblemText();
}

// The Global section as CAD writers lay it out: strings split over the
// line end (their blanks there counted), the date strings, the author and
// the organisation after the unit.
TEST(IgesReader, GlobalSectionOfAnOutsideWriter) {
  const std::string global =
      "1H,,1H;,4HPart,47HC:\\Users\\designer\\Documents\\hull lines 2026.igs,"
      "16HOpen CASCADE 7.6,16HOpen CASCADE 7.6,32,308,15,308,15,4HPart,1.,2,2HMM,1,0.01,"
      "15H20261219.064500,1E-07,12000.,7Hdesigner,,11,0,15H20261219.064500,;";
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(IgesFile(global, {IgesEntity(406, "406,1,70H" + std::string(60, ' ') + "0123456789;")},
                                       "\n", true)));
  EXPECT_EQ(L.Units, IuMillimetre);
  ASSERT_EQ(L.Count(), 1);
  EXPECT_GT(L.Global.size(), 1u);  // the section spans several records
  auto* p = dynamic_cast<TMavaIgesEntity_406*>(L.Item(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Values, std::vector<std::string>{std::string(60, ' ') + "0123456789"});
}

TEST(IgesReader, Curve126AtItsEndsAndMiddle) {
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(IgesBezierFile(IgesGlobal(2))));
  TMavaIgesEntity_126* c = IgesCurveAt(L, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->NumberOfControlPoints, 4);
  EXPECT_EQ(c->Degree, 3);
  EXPECT_TRUE(IgesNear(c->PointAt(0), IgesBezierControl.front(), 1e-15));
  EXPECT_TRUE(IgesNear(c->PointAt(1), IgesBezierControl.back(), 1e-15));
  for (double t : {0.1, 0.25, 0.5, 0.8})
    EXPECT_TRUE(IgesNear(c->PointAt(t), IgesBezier(t), 1e-14)) << t;
  // The box of the control points.
  EXPECT_EQ(c->Max.X, 4.0);
  EXPECT_EQ(c->Max.Z, 2.0);
}

TEST(IgesReader, KnotsArePreparedOnto0To1) {
  // Knots of 5 to 10: the same curve.
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(
      IgesFile(IgesGlobal(2), {IgesEntity(126, Iges126(3, {5, 5, 5, 5, 10, 10, 10, 10}, {1, 1, 1, 1}, IgesBezierControl, 5, 10)),
                               IgesEntity(126, Iges126(3, std::vector<double>(8, 2.0), {1, 1, 1, 1}, IgesBezierControl, 0, 0))})));
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(IgesCurveAt(L, 0)->Knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_TRUE(IgesNear(IgesCurveAt(L, 0)->PointAt(0.5), IgesBezier(0.5), 1e-14));
  double t0 = -1, t1 = -1;
  IgesCurveAt(L, 0)->ParameterRange(t0, t1);
  EXPECT_EQ(t0, 0.0);
  EXPECT_EQ(t1, 1.0);
  // Knots that span nothing become uniform: i / (n + M).
  const std::vector<double>& uniform = IgesCurveAt(L, 1)->Knots;
  ASSERT_EQ(uniform.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(uniform[static_cast<std::size_t>(i)], i / 7.0);
}

// A half circle of two rational quadratic spans: every point lies at radius
// 1, and each span takes the weights of its own control points only.
TEST(IgesReader, RationalSpansUseTheirOwnWeights) {
  const double h = std::sqrt(0.5);
  const IgesPoints control = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}};
  const std::vector<double> knots = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(IgesFile(IgesGlobal(2), {IgesEntity(126, Iges126(2, knots, {1, h, 1, h, 1}, control, 0, 1, true)),
                                                       IgesEntity(126, Iges126(2, knots, {1, h, 1, 3, 1}, control, 0, 1))})));
  ASSERT_EQ(L.Count(), 2);
  EXPECT_TRUE(IgesCurveAt(L, 0)->Planar);
  for (int k = 0; k <= 40; ++k) {
    const double t = k / 40.0;
    const T3DCoordinate p = IgesCurveAt(L, 0)->PointAt(t);
    EXPECT_NEAR(std::hypot(p.X, p.Y), 1.0, 1e-14) << t;
    // The second curve differs only in the weight of a control point of
    // the second span.
    const T3DCoordinate q = IgesCurveAt(L, 1)->PointAt(t);
    if (t < 0.5) EXPECT_TRUE(IgesNear(p, q, 1e-15)) << t;
    if (t > 0.5 && t < 1) EXPECT_FALSE(IgesNear(p, q, 1e-6)) << t;
  }
  EXPECT_TRUE(IgesNear(IgesCurveAt(L, 0)->PointAt(0.25), {h, h, 0}, 1e-15));
  EXPECT_TRUE(IgesNear(IgesCurveAt(L, 1)->PointAt(0.5), {0, 1, 0}, 1e-15));
}

// A bad degree skips that curve, says so once whatever their number, and
// the entries after it are read; a degree the counts allow above the old
// limit of 7 evaluates (a degree-9 Bezier, against its Bernstein form).
TEST(IgesReader, DegreesBadAndHigh) {
  std::vector<TIgesFixtureEntity> entities;
  for (int i = 0; i < 3; ++i) entities.push_back(IgesEntity(126, Iges126(1, {0, 0, 1}, {1}, {{1, 2, 3}}, 0, 1)));
  IgesPoints nine;
  for (int i = 0; i <= 9; ++i) nine.push_back({double(i), std::sin(i * 0.7), 0.1 * i * i});
  std::vector<double> knots(10, 0.0);
  knots.resize(20, 1.0);
  entities.push_back(IgesEntity(126, Iges126(9, knots, std::vector<double>(10, 1.0), nine, 0, 1)));
  entities.push_back(IgesEntity(126, Iges126(80, std::vector<double>(162, 0.0), std::vector<double>(81, 1.0),
                                         IgesPoints(81, T3DCoordinate{1, 1, 1}), 0, 1)));
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(IgesFile(IgesGlobal(2), entities)));
  ASSERT_EQ(L.Count(), 1);
  ASSERT_EQ(L.Problems.size(), 1u);
  EXPECT_EQ(L.Problems[0].Text, "Invalid degree.");
  EXPECT_EQ(L.Problems[0].Count, 4);
  EXPECT_EQ(L.ProblemText(), "Invalid degree. (4 times)");
  TMavaIgesEntity_126* c = IgesCurveAt(L, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Degree, 9);
  for (double t : {0.0, 0.3, 0.5, 0.9, 1.0}) {
    T3DCoordinate b{};
    for (int i = 0; i <= 9; ++i) {
      const double f = std::tgamma(10) / (std::tgamma(i + 1) * std::tgamma(10 - i)) * std::pow(t, i) *
                       std::pow(1 - t, 9 - i);
      b = {b.X + f * nine[i].X, b.Y + f * nine[i].Y, b.Z + f * nine[i].Z};
    }
    EXPECT_TRUE(IgesNear(c->PointAt(t), b, 1e-12)) << t;
  }
}

TEST(IgesReader, CopiousDataOfEachKind) {
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(IgesFile(IgesGlobal(2), {IgesEntity(106, "106,1,2,5.,0.,0.,1.,1.;", 11),
                                                       IgesEntity(106, "106,2,2,1.,2.,3.,4.,5.,6.;", 12),
                                                       IgesEntity(106, "106,3,1,1.,2.,3.,0.,0.,1.;", 13),
                                                       IgesEntity(106, "106,4,1,1.,2.,3.;", 1)})));
  ASSERT_EQ(L.Count(), 4);
  auto points = [&](int i) { return dynamic_cast<TMavaIgesEntity_106*>(L.Item(i))->Points; };
  ASSERT_EQ(points(0).size(), 2u);
  EXPECT_TRUE(IgesNear(points(0)[0], {0, 0, 5}, 0));
  EXPECT_TRUE(IgesNear(points(0)[1], {1, 1, 5}, 0));
  ASSERT_EQ(points(1).size(), 2u);
  EXPECT_TRUE(IgesNear(points(1)[1], {4, 5, 6}, 0));
  // Triples with a vector each: the points are kept, the vectors not.
  ASSERT_EQ(points(2).size(), 1u);
  EXPECT_TRUE(IgesNear(points(2)[0], {1, 2, 3}, 0));
  EXPECT_TRUE(points(3).empty());
  EXPECT_EQ(L.Item(0)->FormNumber, 11);
}

TEST(IgesReader, NumberTokens) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"1.5D3", 1500}, {"2.0E-1", 0.2}, {"abc", 0}, {"-7.25d-2", -0.0725}, {"+3.", 3}, {".5", 0.5},
      {"1.5D0.5", 0}, {"1D", 0}, {"1E999", 0}, {"inf", 0}, {"", 0}};
  for (const auto& [token, value] : cases) {
    const std::string text = token + ",";
    TIgesParameterReader R(text, ',', ';');
    EXPECT_EQ(R.ReadReal(), value) << token;
    EXPECT_EQ(R.BadNumber, token != "" && value == 0) << token;
  }
  // A "D" exponent that is no integer names its entity once.
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(IgesFile(IgesGlobal(2), {IgesEntity(124, "124,1.5D3,0.,0.,1.5D0.5,0.,1.,0.,0.,0.,0.,1.,0.;")})));
  auto* t = dynamic_cast<TMavaIgesEntity_124*>(L.Item(0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Matrix.M[0][0], 1500.0);
  EXPECT_EQ(t->Matrix.M[0][3], 0.0);
  ASSERT_EQ(L.Problems.size(), 1u);
  EXPECT_NE(L.Problems[0].Text.find("entity 1 (type 124)"), std::string::npos) << L.Problems[0].Text;
}

TEST(IgesReader, BadRecordsAndUnsupportedEntities) {
  std::string file = IgesFile(IgesGlobal(2), {IgesEntity(110, "110,0.,0.,0.,1.,1.,1.;"), IgesEntity(106, "106,1,2,0.,0.,0.,1.,1.;", 11)});
  // Physical line 7 gets the letter Q in column 73.
  std::size_t at = 0;
  for (int line = 1; line < 7; ++line) at = file.find('\n', at) + 1;
  file[at + 72] = 'Q';
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(file));
  ASSERT_EQ(L.Problems.size(), 1u);
  EXPECT_EQ(L.Problems[0].Text, "Invalid character in line 7");
  // The line was the first of the 106's two directory lines: the entry
  // after the line (110) is skipped, the 106 lost its first line.
  EXPECT_EQ(L.Count(), 0);

  TMavaIGESList M;
  ASSERT_TRUE(M.LoadFromBytes(IgesFile(IgesGlobal(2), {IgesEntity(110, "110,0.,0.,0.,1.,1.,1.;"),
                                                       IgesEntity(106, "106,1,2,0.,0.,0.,1.,1.;", 11)})));
  ASSERT_EQ(M.Count(), 1);
  EXPECT_EQ(M.Item(0)->EntityType(), 106);
  EXPECT_EQ(M.Item(0)->SequenceNumber, 3);
  EXPECT_EQ(M.FindEntity(3), M.Item(0));
  EXPECT_EQ(M.FindEntity(1), nullptr);
}

// CR LF line ends read as LF ones, a file without line breaks as 80-column
// records; a binary file is a run of bad records, reported once with their
// count.
TEST(IgesReader, LineEndsAndBinaryFiles) {
  const std::string lf = IgesBezierFile(IgesGlobal(2));
  for (const std::string& variant : {IgesFile(IgesGlobal(2), {IgesEntity(126, Iges126(3, {0, 0, 0, 0, 1, 1, 1, 1},
                                                                                   {1, 1, 1, 1}, IgesBezierControl, 0, 1))},
                                              "\r\n"),
                                     [&] {
                                       std::string s = lf;
                                       s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
                                       return s;
                                     }()}) {
    TMavaIGESList L;
    ASSERT_TRUE(L.LoadFromBytes(variant));
    EXPECT_TRUE(L.Problems.empty()) << L.ProblemText();
    ASSERT_EQ(L.Count(), 1);
    EXPECT_TRUE(IgesNear(IgesCurveAt(L, 0)->PointAt(0.5), IgesBezier(0.5), 1e-14));
  }
  std::string binary;
  for (int i = 0; i < 20000; ++i) binary += static_cast<char>((i * 7919) % 256);
  TMavaIGESList B;
  B.LoadFromBytes(binary);
  EXPECT_EQ(B.Count(), 0);
  ASSERT_LE(B.Problems.size(), 2u) << B.ProblemText();
  EXPECT_NE(B.ProblemText().find("times)"), std::string::npos) << B.ProblemText();
}

// Damaged counts, entries that all point at the same parameter lines and
// transformation chains that return to themselves or name nothing.
TEST(IgesReader, HostileCountsPointersAndCycles) {
  std::vector<TIgesFixtureEntity> entities = {
      IgesEntity(126, "126,2147483646,3,0,0,0,0,0.,0.,0.;"),
      IgesEntity(128, "128,65535,65535,3,3,0,0,0,0,0,1.,2.;"),
      IgesEntity(406, "406,99999999,1HA;"),
      IgesEntity(141, "141,0,0,0,1000000,1,1,5;"),
      IgesEntity(106, "106,2,1000000,1.,2.,3.;"),
  };
  // A thousand entries that claim every parameter line.
  for (int i = 0; i < 1000; ++i) {
    TIgesFixtureEntity e = IgesEntity(106, "106,1,1,0.,1.,1.;", 12);
    if (i > 0) e.ParameterPointer = 1, e.ParameterLines = 9999999;
    entities.push_back(e);
  }
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(IgesFile(IgesGlobal(2), entities)));
  // The five damaged ones are left out; of the thousand only the first
  // reads the 106's parameters, the others keep their directory data.
  int withParameters = 0;
  for (int i = 0; i < L.Count(); ++i) withParameters += L.Item(i)->ParametersRead ? 1 : 0;
  EXPECT_EQ(L.Count(), 1000);
  EXPECT_EQ(withParameters, 1);
  ASSERT_FALSE(L.Problems.empty());
  EXPECT_EQ(L.Problems[0].Count, 5) << L.ProblemText();

  // 124 at 1 names 3, 3 names 1; 5 names 7 (a 106); 9 names 99.
  TIgesFixtureEntity a = IgesEntity(124, "124,1.,0.,0.,1.,0.,1.,0.,0.,0.,0.,1.,0.;");
  a.Transformation = 3;
  TIgesFixtureEntity b = a;
  b.Transformation = 1;
  TIgesFixtureEntity c = IgesEntity(126, Iges126(3, {0, 0, 0, 0, 1, 1, 1, 1}, {1, 1, 1, 1}, IgesBezierControl, 0, 1));
  c.Transformation = 7;
  TIgesFixtureEntity d = IgesEntity(106, "106,1,1,0.,1.,1.;", 12);
  TIgesFixtureEntity e = c;
  e.Transformation = 99;
  TIgesFixtureEntity f = c;
  f.Transformation = 1;
  TMavaIGESList T;
  ASSERT_TRUE(T.LoadFromBytes(IgesFile(IgesGlobal(2), {a, b, c, d, e, f})));
  ASSERT_EQ(T.Count(), 6);
  TMavaTransformationMatrix m;
  EXPECT_FALSE(T.TransformationOf(*T.Item(2), m));
  EXPECT_FALSE(T.TransformationOf(*T.Item(4), m));
  EXPECT_FALSE(T.TransformationOf(*T.Item(5), m));
  EXPECT_EQ(m.M[0][3], 0.0);
  ASSERT_EQ(T.Problems.size(), 1u);
  EXPECT_EQ(T.Problems[0].Count, 3);
}

// Reading stays near linear in the file's size whatever the file holds:
// entries that all claim the whole parameter section, chains of
// transformations, curves to sample and bad records, four times over.
TEST(IgesReader, HostileFilesReadInLinearTime) {
  auto file = [](int N) {
    // N shifts, each naming the one before, then N curves that name the
    // last shift; every other curve claims the whole parameter section.
    std::vector<TIgesFixtureEntity> entities;
    for (int i = 0; i < N; ++i) {
      TIgesFixtureEntity t = IgesEntity(124, "124,1.,0.,0.,1.,0.,1.,0.,0.,0.,0.,1.,0.;");
      t.Transformation = i > 0 ? 2 * i - 1 : 0;
      entities.push_back(t);
    }
    for (int i = 0; i < N; ++i) {
      TIgesFixtureEntity e = IgesEntity(126, Iges126(3, {0, 0, 0, 0, 1, 1, 1, 1}, {1, 1, 1, 1}, IgesBezierControl, 0, 1));
      e.Transformation = 2 * N - 1;
      if (i % 2) e.ParameterPointer = 1, e.ParameterLines = 99999999;
      entities.push_back(e);
    }
    std::string text = IgesFile(IgesGlobal(2), entities);
    for (int i = 0; i < N; ++i) text += std::string(72, 'x') + "Q" + std::string(7, '0') + "\n";
    return text;
  };
  auto cost = [&](int N) {
    const std::string text = file(N);
    const double start = ThreadProcessorSeconds();
    TMavaIGESList L;
    EXPECT_TRUE(L.LoadFromBytes(text));
    TMarkerCurves curves;
    IgesMarkerCurves(L, 1.0, curves);
    EXPECT_EQ(static_cast<int>(curves.size()), (N + 1) / 2);
    // Each curve moved by the N shifts.
    if (!curves.empty()) EXPECT_DOUBLE_EQ(curves[0]->GetPoint(0).X, double(N));
    return ThreadProcessorSeconds() - start;
  };
  cost(200);  // warm
  const double small = cost(600), large = cost(2400);
  EXPECT_LT(large, 8 * small + 0.05) << small << " s for 600 entries, " << large << " s for 2400";
}

// A transformation chain applies the entity's own matrix first.
TEST(IgesReader, TransformationChain) {
  TIgesFixtureEntity turn = IgesEntity(124, "124,0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0.;");  // 90 degrees about z
  turn.Transformation = 3;
  TIgesFixtureEntity shift = IgesEntity(124, "124,1.,0.,0.,10.,0.,1.,0.,0.,0.,0.,1.,0.;");
  TIgesFixtureEntity curve = IgesEntity(126, Iges126(3, {0, 0, 0, 0, 1, 1, 1, 1}, {1, 1, 1, 1}, IgesBezierControl, 0, 1));
  curve.Transformation = 1;
  TMavaIGESList L;
  ASSERT_TRUE(L.LoadFromBytes(IgesFile(IgesGlobal(2), {turn, shift, curve})));
  TMavaTransformationMatrix m;
  ASSERT_TRUE(L.TransformationOf(*L.Item(2), m));
  EXPECT_TRUE(IgesNear(TransformPoint(m, {1, 2, 3}), {8, 1, 3}, 1e-15));
  EXPECT_TRUE(L.Problems.empty());
}

TEST(IgesReader, LoadFromFileReportsOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TDialogRecorder dialogs;
  TMavaIGESList L;
  L.LoadFromFile(dir.filePath("none.igs").toStdString());
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, "File " + dir.filePath("none.igs").toStdString() + " does not exist.");
  const std::string name = dir.filePath("bad.igs").toStdString();
  std::string file = IgesBezierFile(IgesGlobal(2));
  for (std::size_t at = 72; at < file.size(); at += 81) file[at] = 'Q';
  std::ofstream(name, std::ios::binary) << file;
  L.LoadFromFile(name);
  ASSERT_EQ(dialogs.Count(), 2u);
  EXPECT_NE(dialogs.Messages()[1].Text.find("Invalid character in line 1 ("), std::string::npos)
      << dialogs.Messages()[1].Text;
}

}  // namespace
