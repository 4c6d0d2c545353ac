// General cargo models, containers, ports and general cargo objects: the
// generated solids against their closed-form volumes, the container sizes
// against ISO 668, positions and extents in slots, the port list's order,
// the cargo records at each version that changed them, hanging objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <numbers>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "loading/MavaCargoModel.h"
#include "loading/MavaContainer.h"
#include "loading/MavaCrane.h"
#include "loading/MavaCraneRecords.h"
#include "loading/MavaGeneralCargoObject.h"
#include "loading/MavaLoadCaseDrawings.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaLoadicatorData.h"
#include "model/MavaPortList.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"

namespace {

constexpr double Pi = std::numbers::pi;

// Saves M in memory at the given version and reads the bytes into a new project. M keeps that
// version afterwards, so a caller that needs another one must set it again. The expectation is
// non-fatal because gtest's ASSERT macros can't be used in a function that returns a value.
// Pointers into the returned project die with it, so callers hold it in a local.
std::unique_ptr<TTavren> CargoSavedAndRead(TTavren& M, std::uint16_t Version) {
  M.SetFileVersion(Version);
  TMavaFileBuffer B;
  M.SaveBinary(B);
  B.Rewind();
  B.ShowReadError = false;
  auto Back = TTavren::Create();
  EXPECT_TRUE(Back->LoadBinary(B)) << "version " << Version;
  return Back;
}

// The list order follows the shape numbers from 1, so shape 1 is at index 0. The models are
// created when the list is still empty, so later calls for the same project return the same
// objects, which stay owned by the list.
TMavaGeneralCargoModel* CargoBuiltModel(TTavren& M, std::uint8_t Shape) {
  TMavaLoadCaseList& L = *LoadCaseListOf(&M);
  if (L.CargoModelCount() == 0) L.CreateDefaultCargoModels();
  return L.CargoModel(Shape - 1);
}

// The volume of a solid of revolution faceted as the generated meshes are:
// regular N-gons at the rings (radius, z, from the top down), joined by
// plane trapezoids, so each band is a frustum of a pyramid.
double CargoFacetedVolume(const std::vector<std::pair<double, double>>& Rings, int N) {
  double V = 0.0;
  // Area of a regular N-gon with its corners at radius r. For N = 30 and r = 0.5 it is 3.75 * sin
  // 12° = 0.7797, against 0.7854 for the circle: 0.73 % less, which is why the cylinder passes
  // with a 1 % tolerance.
  auto Area = [N](double r) { return 0.5 * N * r * r * std::sin(2.0 * Pi / N); };
  for (std::size_t k = 1; k < Rings.size(); ++k) {
    const double A1 = Area(Rings[k - 1].first), A2 = Area(Rings[k].first);
    // The volume of a frustum, h/3 * (A1 + A2 + sqrt(A1 * A2)). A ring of radius 0 leaves the
    // pyramid's h/3 * A, and two equal rings give the prism's h * A. Rings listed from the bottom
    // up would make h, and so the volume, negative.
    V += (Rings[k - 1].second - Rings[k].second) / 3.0 * (A1 + A2 + std::sqrt(A1 * A2));
  }
  return V;
}

// Turns angles measured from the top pole into rings of a sphere of radius 0.5: 0° gives radius 0
// at z = 0.5, 90° gives radius 0.5 at z = 0. The angles must rise, since CargoFacetedVolume
// expects its rings from the top down.
std::vector<std::pair<double, double>> CargoSphereRings(const std::vector<double>& PolarDegrees) {
  std::vector<std::pair<double, double>> r;
  for (double a : PolarDegrees) r.emplace_back(0.5 * std::sin(a * Pi / 180.0), 0.5 * std::cos(a * Pi / 180.0));
  return r;
}

// Every generated solid has its bounding box from the origin (the rings'
// facets fall a little short of the nominal size across their axis); the
// closed ones hold the volume of their faceted solid exactly and that of
// the smooth solid within 1 %, but for the hemisphere, whose 30 points a
// ring and 14 rings lose 1.04 %.
TEST(CargoModels, GeneratedSolidsHaveTheirSizeAndVolume) {
  auto M = TTavren::Create();
  std::vector<double> SpherePolar, HemispherePolar{0.0};
  // 100 angles from pole to pole, 180/99 or about 1.82 degrees apart. None falls on 90 degrees
  // (that would be k = 49.5), so the widest rings lie just beside the equator.
  for (int k = 0; k <= 99; ++k) SpherePolar.push_back(180.0 * k / 99.0);
  // Runs from k = 13 (6.43 degrees) down to k = 0 (90 degrees, the rim), so that the angles rise
  // after the pole put in above. That makes 15 entries and 14 bands.
  for (int k = 13; k >= 0; --k) HemispherePolar.push_back(90.0 - 90.0 * k / 14.0);
  struct TCase {
    std::uint8_t Shape;
    int Faces;  // -1: not checked
    T3DCoordinate Size;
    bool Closed;
    double Volume;     // of the smooth solid
    double Faceted;    // of the faceted one
    double Tolerance;  // of the smooth volume, relative
  };
  // Face counts are facets plus caps: 30 + 2 for the cylinder, 30 + 1 for the cone, 30 * 14 + 1
  // for the hemisphere with its flat base. The cone's heights 2/3 and -1/3 matter only by their
  // difference of 1.
  const TCase Cases[] = {
      {CsBox, 6, {1, 1, 1}, true, 1.0, 1.0, 1e-12},
      {CsCylinder, 32, {1, 1, 1}, true, Pi * 0.25, CargoFacetedVolume({{0.5, 0.5}, {0.5, -0.5}}, 30), 0.01},
      {CsSphere, -1, {1, 1, 1}, true, Pi / 6.0, CargoFacetedVolume(CargoSphereRings(SpherePolar), 100), 0.01},
      {CsCone, 31, {1, 1, 1}, true, Pi * 0.25 / 3.0, CargoFacetedVolume({{0.0, 2.0 / 3.0}, {0.5, -1.0 / 3.0}}, 30),
       0.01},
      {CsPyramid, 4, {1, 1, 1}, false, 0.0, 0.0, 0.0},      // no base face
      {CsCableReel, -1, {0.78, 1, 1}, false, 0.0, 0.0, 0.0},  // the drum is open at both ends
      {CsHemisphere, 30 * 14 + 1, {1, 1, 0.5}, true, Pi / 12.0,
       CargoFacetedVolume(CargoSphereRings(HemispherePolar), 30), 0.011},
  };
  // The list must start empty, so that the first call of CargoBuiltModel in the loop is the one
  // that creates the models.
  ASSERT_EQ(LoadCaseListOf(M.get())->CargoModelCount(), 0);
  for (const TCase& c : Cases) {
    SCOPED_TRACE(CargoShapeText(c.Shape));
    TMavaGeneralCargoModel* G = CargoBuiltModel(*M, c.Shape);
    ASSERT_EQ(G->Shape, c.Shape);
    EXPECT_EQ(G->GetName(), CargoShapeText(c.Shape));
    // An inverted box to start from: the result is right whether Extents widens the corners it is
    // given or overwrites them.
    T3DCoordinate Min{9, 9, 9}, Max{-9, -9, -9};
    G->Extents(Min, Max);
    EXPECT_NEAR(Min.X, 0.0, 1e-9);
    EXPECT_NEAR(Min.Y, 0.0, 1e-9);
    EXPECT_NEAR(Min.Z, 0.0, 1e-9);
    // A regular 30-gon with corners on one axis spans cos 6° = 0.9945 of its diameter along the
    // other, 0.0055 too little. The tolerance of 0.006 just covers that.
    EXPECT_NEAR(Max.X, c.Size.X, 0.006);
    EXPECT_NEAR(Max.Y, c.Size.Y, 0.006);
    EXPECT_NEAR(Max.Z, c.Size.Z, 0.006);
    if (c.Faces >= 0) EXPECT_EQ(G->Mesh()->NumberOfFaces(), c.Faces);
    EXPECT_EQ(G->Mesh()->IsClosed(), c.Closed);
    if (c.Closed) {
      const double V = G->Mesh()->VolumeAndArea().Volume;
      // The tight check is against the faceted solid, where only rounding can differ. The one
      // after it is relative and takes in the loss from faceting.
      EXPECT_NEAR(V, c.Faceted, 1e-9) << "faces point outward";
      EXPECT_NEAR(V, c.Volume, c.Tolerance * c.Volume);
    }
  }
  // The lengths along the axes and to the poles are exact.
  auto Top = [&M](std::uint8_t Shape) {
    T3DCoordinate Min{9, 9, 9}, Max{-9, -9, -9};
    CargoBuiltModel(*M, Shape)->Extents(Min, Max);
    return Max;
  };
  EXPECT_NEAR(Top(CsCableReel).X, 0.78, 1e-12);
  EXPECT_NEAR(Top(CsHemisphere).Z, 0.5, 1e-12);
  EXPECT_NEAR(Top(CsSphere).Z, 1.0, 1e-12);
  // The flat-faced solids are creased along every edge.
  for (std::uint8_t Shape : {CsBox, CsPyramid}) {
    const TMavaPolyMesh& Mesh = *CargoBuiltModel(*M, Shape)->Mesh();
    for (int i = 0; i < Mesh.NumberOfEdges(); ++i) EXPECT_TRUE(Mesh.GetEdge(i)->Crease) << int(Shape);
  }
  // The generated shapes are numbered 1 to 7; a number without a text gives an empty string.
  EXPECT_EQ(CargoShapeText(8), "");
}

// A generated model can be rebuilt from its shape number, but an imported mesh has no such source,
// so its geometry has to come back from the file itself. The imported box measures 2 x 3 x 4,
// unlike the unit-sized generated solids, so that a rebuilt or swapped mesh would show.
TEST(CargoModels, GeneratedShapesStoreNoMeshAndImportedOnesDo) {
  auto M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  L.CreateDefaultCargoModels();
  auto Imported = TTavrenBase::Create<TMavaGeneralCargoModel>(M.get());
  Imported->Shape = CsImported;
  Imported->FileName = "C:\\cargo\\reel.obj";
  Imported->Mesh()->CreateBox({0, 0, 0}, {2, 3, 4});
  // The list takes ownership here. The imported model lands behind the seven built-in ones, at
  // index 7, where it is looked up after reading.
  L.CargoModels.Add(Imported.release());
  // A name that differs from the shape's own text shows that the stored name is read and not made
  // anew with the mesh.
  L.CargoModel(1)->Name = "Pipe";
  for (std::uint16_t v : {std::uint16_t(Fv380), std::uint16_t(Fv440), TTavren::CurrentFileVersion}) {
    SCOPED_TRACE(v);
    auto Back = CargoSavedAndRead(*M, v);
    TMavaLoadCaseList& B = *LoadCaseListOf(Back.get());
    ASSERT_EQ(B.CargoModelCount(), 8);
    EXPECT_EQ(B.CargoModel(1)->GetName(), "Pipe");
    EXPECT_GT(B.CargoModel(1)->Mesh()->NumberOfFaces(), 30) << "the cylinder is built again";
    TMavaGeneralCargoModel* I = B.CargoModel(7);
    EXPECT_EQ(I->FileNameWithoutFolder(), "reel.obj");
    T3DCoordinate Min, Max;
    I->Extents(Min, Max);
    // 4.0 is exact in single precision too, so the strict comparison holds even at a version that
    // stores floats.
    EXPECT_DOUBLE_EQ(Max.Z, 4.0);
    EXPECT_EQ(I->Mesh()->NumberOfFaces(), 6);
  }
}

// ISO 668:2020, Table 1 (series 1 freight containers, external dimensions
// in millimetres and in feet): 1D, 1C, 1CC, 1CCC, 1B, 1BB, 1BBB, 1A, 1AA,
// 1AAA, 1EE, 1EEE.
TEST(Containers, SizesAreThoseOfIso668InMetresAndInFeet) {
  struct TIso {
    std::uint8_t Size;
    double Millimetres[3];
    double Feet[3];
  };
  // The feet are feet and inches as decimals: 19 ft 10 1/2 in is 19.875, or 6057.9 mm, against
  // 6058 in the millimetre column.
  const TIso Table[] = {
      {Cs10x8x8, {2991, 2438, 2438}, {9.8125, 8, 8}},      {Cs20x8x8, {6058, 2438, 2438}, {19.875, 8, 8}},
      {Cs20x8x86, {6058, 2438, 2591}, {19.875, 8, 8.5}},   {Cs20x8x96, {6058, 2438, 2896}, {19.875, 8, 9.5}},
      {Cs30x8x8, {9125, 2438, 2438}, {29.9375, 8, 8}},     {Cs30x8x86, {9125, 2438, 2591}, {29.9375, 8, 8.5}},
      {Cs30x8x96, {9125, 2438, 2896}, {29.9375, 8, 9.5}},  {Cs40x8x8, {12192, 2438, 2438}, {40, 8, 8}},
      {Cs40x8x86, {12192, 2438, 2591}, {40, 8, 8.5}},      {Cs40x8x96, {12192, 2438, 2896}, {40, 8, 9.5}},
      {Cs45x8x86, {13716, 2438, 2591}, {45, 8, 8.5}},      {Cs45x8x96, {13716, 2438, 2896}, {45, 8, 9.5}},
  };
  auto Metric = TTavren::Create(), Imperial = TTavren::Create();
  // The unit system belongs to the project, not to the container, so comparing both units takes
  // two projects with a condition each.
  Imperial->ProjectSettings->UnitSystem = 1;
  TMavaLoadCase* CM = LoadCaseListOf(Metric.get())->AddLoadCase();
  TMavaLoadCase* CI = LoadCaseListOf(Imperial.get())->AddLoadCase();
  for (const TIso& r : Table) {
    SCOPED_TRACE(int(r.Size));
    double L = 0, W = 0, H = 0;
    TMavaContainer* A = CM->AddContainer();
    A->Size = r.Size;
    A->Dimensions(L, W, H);
    EXPECT_NEAR(L * 1000, r.Millimetres[0], 1e-6);
    EXPECT_NEAR(W * 1000, r.Millimetres[1], 1e-6);
    EXPECT_NEAR(H * 1000, r.Millimetres[2], 1e-6);
    TMavaContainer* B = CI->AddContainer();
    B->Size = r.Size;
    B->Dimensions(L, W, H);
    // ISO rounds to the nearest millimetre: within 2 mm of the feet.
    EXPECT_NEAR(L, r.Feet[0], 0.002 / 0.3048);
    EXPECT_NEAR(W, r.Feet[1], 0.002 / 0.3048);
    EXPECT_NEAR(H, r.Feet[2], 0.002 / 0.3048);
  }
  double L = 0, W = 0, H = 0;
  // The free function takes no project and answers in metres. A size number outside the table
  // falls back to the first entry, 2.991 m long, and does not leave L at 0.
  ContainerDimensions(29, L, W, H);
  EXPECT_EQ(L, 2.991) << "out of the table: the first size";
}

// A project with one condition and three slots put straight into the container drawing. Bay1 and
// Bay3 lie one behind the other with bottoms 0.2 m apart; Across is turned, its long side along Y.
// The members are initialised in the order they are declared, so M has to stay first: L and C are
// taken from it.
struct TSlotFixture {
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaLoadCase* C = L.AddLoadCase();
  TMavaStowageSlot Bay1{1, 4, 82, {10.0, 2.0, 5.0}, {16.2, 4.6, 7.9}, false};
  TMavaStowageSlot Bay3{3, 4, 82, {16.4, 2.0, 5.2}, {22.6, 4.6, 8.1}, false};
  TMavaStowageSlot Across{5, 2, 4, {30.0, -7.0, 3.0}, {32.6, -1.0, 6.0}, true};
  TSlotFixture() { L.ContainerArrangement.Slots = {&Bay1, &Bay3, &Across}; }
  // The slots are members of the fixture and are destroyed before M, which is declared first. The
  // drawing has to let go of their addresses while they still exist.
  ~TSlotFixture() { L.ContainerArrangement.Slots.clear(); }
};

// In a lengthwise slot the container starts at the slot's low X end (10.0 + 6.058 = 16.058, short
// of the slot's 16.2), is centred across it (Y = (2.0 + 4.6) / 2 = 3.3, plus and minus half of
// 2.438) and stands on its bottom.
TEST(Containers, ExtentsInOneSlotTwoSlotsAndATurnedBay) {
  TSlotFixture F;
  TMavaContainer* K = F.C->AddContainer();
  K->Size = Cs20x8x96;
  T3DCoordinate Min, Max;
  K->Extents(Min, Max);
  EXPECT_EQ(Min.X, 0.0) << "no slot: at the origin";
  K->AddSlot(&F.Bay1);
  K->Extents(Min, Max);
  EXPECT_DOUBLE_EQ(Min.X, 10.0);
  EXPECT_DOUBLE_EQ(Max.X, 16.058);
  EXPECT_DOUBLE_EQ(Min.Y, 3.3 - 1.219);
  EXPECT_DOUBLE_EQ(Max.Y, 3.3 + 1.219);
  EXPECT_DOUBLE_EQ(Min.Z, 5.0);
  EXPECT_DOUBLE_EQ(Max.Z, 7.896);
  K->AddSlot(&F.Bay3);
  K->Extents(Min, Max);
  // The slot bottoms are at 5.0 and 5.2. Taking the lower one would sink the container into the
  // higher support.
  EXPECT_DOUBLE_EQ(Min.Z, 5.2) << "resting on the higher slot";
  TMavaContainer* T = F.C->AddContainer();
  T->Size = Cs20x8x96;
  T->AddSlot(&F.Across);
  T->Extents(Min, Max);
  // In a turned slot the width runs along X about its middle, (30.0 + 32.6) / 2 = 31.3, and the
  // length along Y about -4.0. The length is centred here, so the 6.058 m container stands out 29
  // mm at both ends of the 6.0 m slot.
  EXPECT_DOUBLE_EQ(Min.X, 31.3 - 1.219);
  EXPECT_DOUBLE_EQ(Max.X, 31.3 + 1.219);
  EXPECT_DOUBLE_EQ(Min.Y, -4.0 - 3.029);
  EXPECT_DOUBLE_EQ(Max.Y, -4.0 + 3.029);
}

// The text is bay, row, tier, or bay, tier, row in the alternative order. Two slots give the bay
// between them: 1 and 3 make 02. With three slots the bay is 00, while row and tier still come
// from the first slot.
TEST(Containers, PositionTextShowsTheBayBetweenTwoSlotsInBothOrders) {
  TSlotFixture F;
  TMavaContainer* K = F.C->AddContainer();
  struct TCase {
    std::vector<TMavaStowageSlot*> Slots;
    bool Alternative;
    const char* Text;
  };
  const TCase Cases[] = {
      {{}, false, "00 00 00"},
      {{&F.Bay1}, false, "01 04 82"},
      {{&F.Bay1, &F.Bay3}, false, "02 04 82"},
      {{&F.Bay1, &F.Bay3}, true, "02 82 04"},
      {{&F.Bay3}, true, "03 82 04"},
      {{&F.Bay1, &F.Bay3, &F.Across}, false, "00 04 82"},
  };
  for (const TCase& c : Cases) {
    K->Slots = c.Slots;
    // The order is a setting of the drawing and not of the container, so it is set again for each
    // case; otherwise a true would carry over to the next one.
    F.L.ContainerArrangement.AlternativeOrder = c.Alternative;
    EXPECT_EQ(K->PositionText(), c.Text);
  }
}

TEST(Containers, RecordsKeepTheirTripAndReadOnlySlotsThatExist) {
  TSlotFixture F;
  auto& Ports = static_cast<TMavaPortList&>(*F.M->LoadicatorData->Ports);
  TMavaPortData* Oslo = Ports.AddPort("Oslo");
  TMavaPortData* Bergen = Ports.AddPort("Bergen");
  TMavaContainer* K = F.C->AddContainer();
  K->Weight = 21.5;
  K->Size = Cs40x8x96;
  K->VCGFraction = 0.4;
  K->Trip.Port1 = Oslo;
  K->Trip.Port3 = Bergen;
  // The slots are added in the reverse of the drawing's order, so their stored indexes are 1, then
  // 0. Comparing the lists after reading then also proves that the order is kept.
  K->AddSlot(&F.Bay3);
  K->AddSlot(&F.Bay1);
  // Ports 1 and 3 are both set; the colour expected is that of port 3.
  EXPECT_EQ(K->DisplayColour(), Bergen->Colour);
  // 55 names the ports, 56 gives their indexes, 57 adds the slots.
  for (std::uint16_t v : {std::uint16_t(Fv350), std::uint16_t(Fv351), std::uint16_t(Fv352), TTavren::CurrentFileVersion}) {
    SCOPED_TRACE(v);
    TMavaFileBuffer B;
    // The container is saved without its project, so the version and the precision have to be set
    // on the buffer by hand. At versions that store single precision 0.4 does not come back
    // exactly, hence the tolerances below.
    B.Version = v;
    B.SinglePrecision = v < SinglePrecisionBelowVersion;
    K->SaveBinary(B);
    B.Rewind();
    // A loose container that is given the condition but not added to it. The ports and slots it
    // reads are compared by address, so it must be tied to the same project as K.
    TMavaContainer R(F.C);
    R.LoadBinary(B);
    EXPECT_FALSE(B.ReadError);
    // Reading must end at the last byte. A field read at the wrong version would leave a remainder
    // or run past the end, and would shift whatever follows the record in a real file.
    EXPECT_EQ(B.Position(), B.Size());
    EXPECT_NEAR(R.Weight, 21.5, 1e-5);
    EXPECT_NEAR(R.VCGFraction, 0.4, 1e-6);
    EXPECT_EQ(R.Size, Cs40x8x96);
    EXPECT_EQ(R.Colour, K->Colour);
    EXPECT_EQ(R.Trip.Port1, Oslo);
    EXPECT_EQ(R.Trip.Port2, nullptr);
    EXPECT_EQ(R.Trip.Port3, Bergen);
    EXPECT_EQ(R.Slots, v >= Fv352 ? K->Slots : std::vector<TMavaStowageSlot*>{});
    // The version that stores names must find the existing ports again and not add second ones.
    EXPECT_EQ(Ports.Count(), 2);
  }
  // A slot index beyond the drawing's slots reads as none.
  TMavaFileBuffer B;
  B.Version = TTavren::CurrentFileVersion;
  K->SaveBinary(B);
  const std::int32_t Beyond = 3;
  // The record ends with its two slot indexes of 4 bytes each, 1 for Bay3 and 0 for Bay1, so the
  // first of them begins 8 bytes before the end. It becomes 3, one past the last valid index of
  // three slots. The bad entry is dropped and the good one after it is kept.
  std::memcpy(const_cast<std::uint8_t*>(B.GetBytes()) + B.Size() - 8, &Beyond, 4);
  B.Rewind();
  TMavaContainer R(F.C);
  R.LoadBinary(B);
  EXPECT_FALSE(B.ReadError);
  EXPECT_EQ(R.Slots, std::vector<TMavaStowageSlot*>{&F.Bay1});
}

TEST(Ports, AddPortKeepsTheOrderOfUpperCaseNames) {
  TMavaPortList P;
  const std::vector<std::string> Names = {"rotterdam", "Antwerp", "hamburg", "Zeebrugge", "Le Havre", "bremen",
                                          "Aarhus",    "gdansk",  "Oslo",    "kiel",      "Lisbon",   "cork",
                                          "Dublin",    "malmo",   "Bergen"};
  for (const std::string& n : Names) P.AddPort(n);
  std::vector<std::string> Expected = Names;
  // The names stay distinct once in upper case, so the sorted order is unique and does not depend
  // on std::sort, which is not stable.
  std::sort(Expected.begin(), Expected.end(),
            [](const std::string& a, const std::string& b) { return PortSortName(a) < PortSortName(b); });
  ASSERT_EQ(P.Count(), static_cast<int>(Names.size()));
  for (int i = 0; i < P.Count(); ++i) EXPECT_EQ(P.Port(i)->Name, Expected[static_cast<std::size_t>(i)]) << i;
  for (const std::string& n : Names) {
    std::string Upper = PortSortName(n);
    EXPECT_EQ(P.FindPort(Upper), P.FindPort(n)) << n;
    ASSERT_NE(P.FindPort(n), nullptr) << n;
    EXPECT_EQ(P.FindPort(n)->Name, n);
  }
  EXPECT_EQ(P.FindPort(""), nullptr);
  // A name that begins with an existing port's name is no match; the whole name has to agree.
  EXPECT_EQ(P.FindPort("Kielx"), nullptr);
  EXPECT_EQ(P.Port(-1), nullptr);
  EXPECT_EQ(P.Port(P.Count()), nullptr);
  // Only a to z are raised: "é" does not meet "É".
  P.AddPort("\xC3\xA9");
  // In UTF-8 the two letters are C3 A9 and C3 89. Both bytes lie outside a to z, so raising the
  // case leaves them alone and the names stay different.
  EXPECT_EQ(P.FindPort("\xC3\x89"), nullptr);
}

TEST(Ports, AnOldTripReusesAPortThatDiffersOnlyInCase) {
  auto M = TTavren::Create();
  auto& Ports = static_cast<TMavaPortList&>(*M->LoadicatorData->Ports);
  TMavaPortData* Oslo = Ports.AddPort("Oslo");
  TMavaTripData Trip(M.get());
  TMavaFileBuffer B;
  B.Version = Fv350;
  B.SinglePrecision = true;
  // At this version a trip is three port names, written here by hand in the order port 1, 2, 3. An
  // empty name means no port, and an unknown one is added to the project's port list by reading
  // the trip.
  B.AddString("OSLO");
  B.AddString("");
  B.AddString("Bergen");
  B.Rewind();
  Trip.LoadBinary(B);
  EXPECT_FALSE(B.ReadError);
  EXPECT_EQ(Trip.Port1, Oslo);
  EXPECT_EQ(Trip.Port2, nullptr);
  ASSERT_NE(Trip.Port3, nullptr);
  EXPECT_EQ(Trip.Port3->Name, "Bergen");
  EXPECT_EQ(Ports.Count(), 2) << "the unknown name is added";
}

// A condition with a crane item that carries a cargo object hanging from
// the crane's hook.
struct TCargoFixture {
  // The members are built from top to bottom, and each needs ones above it: the crane and the
  // condition need the list, the item and the object need the condition. Keep this order when
  // adding members.
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  TMavaLoadCase* C = L.AddLoadCase();
  TMavaLoadCrane* Crane = static_cast<TMavaLoadCrane*>(L.Cranes.AddNew(&L));
  TMavaLoadCaseItem* Item = C->AddItem();
  // Adding the object also creates the built-in models when there are none, which the constructor
  // relies on when it looks up the cable reel. The 2 is the AttachmentKind that the record test
  // expects back at the current version.
  TMavaGeneralCargoObject* O = C->AddCargoObject(2);
  TCargoFixture() {
    Item->SetLinkedObject(Crane);
    Item->CraneProperties.Cargo = O;
    Item->CraneProperties.HookValue = 1.5;
    O->Name = "Reel";
    O->Weight = 42.0;
    O->CentreOfGravity = {0.5, 0.5, 0.4};
    O->Info1 = "A";
    O->Info3 = "C";
    // The model must be set before the matrix is filled in, because SetModel keeps the position
    // but resets turn and scale. The scales 2, 3 and 2.5 differ, so that a swapped or lost matrix
    // entry shows.
    O->SetModel(L.CargoModel(CsCableReel - 1));
    TMavaTransformationMatrix& T = O->Transformation;
    T.M[0][0] = 0.0, T.M[0][1] = -3.0, T.M[1][0] = 2.0, T.M[1][1] = 0.0, T.M[2][2] = 2.5;  // turned 90, scaled
    SetMatrixTranslation(T, {12.0, -3.0, 6.0});
    O->AttachPoint(0)->Crane = Crane;
  }
};

TEST(GeneralCargo, AddCargoObjectStandsOnTheBaseLineWithTheFirstModel) {
  auto M = TTavren::Create();
  TMavaLoadCase* C = LoadCaseListOf(M.get())->AddLoadCase();
  TMavaGeneralCargoObject* O = C->AddCargoObject(0);
  ASSERT_EQ(LoadCaseListOf(M.get())->CargoModelCount(), 7) << "the built-in models are made";
  EXPECT_EQ(O->Model(), LoadCaseListOf(M.get())->CargoModel(0));
  EXPECT_EQ(O->GetName(), "Box");
  EXPECT_FALSE(O->ObjectFlag);
  ASSERT_EQ(O->AttachPointCount(), 1);
  EXPECT_EQ(O->AttachPoint(0)->Position.Z, 0.5);
  T3DCoordinate Min, Max;
  O->Extents(Min, Max);
  EXPECT_DOUBLE_EQ(Min.Z, 0.0);
  // The unit box stood on 0. Placing it on 3.0 moves its lowest point there, so it reaches from
  // 3.0 to 4.0.
  O->PlaceOnHeight(3.0);
  O->Extents(Min, Max);
  EXPECT_DOUBLE_EQ(Min.Z, 3.0);
  EXPECT_DOUBLE_EQ(Max.Z, 4.0);
}

// Saves the fixture at versions on both sides of each change to the record: attachments from
// Fv374, full matrix and model index from Fv380, attachment kind 2 from Fv707. A new change to the
// record needs its own pair of versions here.
TEST(GeneralCargo, RecordsAtEachVersionThatChangedThem) {
  TCargoFixture F;
  for (std::uint16_t v : std::initializer_list<std::uint16_t>{Fv373, Fv374, Fv379, Fv380, Fv706, Fv707, TTavren::CurrentFileVersion}) {
    SCOPED_TRACE(v);
    auto Back = CargoSavedAndRead(*F.M, v);
    TMavaLoadCaseList& BL = *LoadCaseListOf(Back.get());
    const TMavaLoadCase* B = BL.LoadCase(0);
    ASSERT_EQ(B->CargoObjectCount(), 1);
    const TMavaGeneralCargoObject& R = *B->CargoObject(0);
    EXPECT_EQ(R.Name, "Reel");
    EXPECT_NEAR(R.Weight, 42.0, 1e-5);
    EXPECT_NEAR(R.CentreOfGravity.Z, 0.4, 1e-6);
    EXPECT_EQ(R.Colour, F.O->Colour);
    EXPECT_EQ(R.Info1, "A");
    EXPECT_EQ(R.Info3, "C");
    EXPECT_NEAR(R.Position().X, 12.0, 1e-5);
    EXPECT_NEAR(R.Position().Z, 6.0, 1e-5);
    const TMavaTransformationMatrix& T = R.Transformation;
    if (v >= Fv380) {
      EXPECT_NEAR(T.M[0][1], -3.0, 1e-6);
      EXPECT_NEAR(T.M[2][2], 2.5, 1e-6);
      EXPECT_EQ(R.Model(), BL.CargoModel(CsCableReel - 1));
    } else {
      // Up to 84 the position alone: an identity rotation.
      EXPECT_EQ(T.M[0][0], 1.0);
      EXPECT_EQ(T.M[0][1], 0.0);
      EXPECT_EQ(T.M[2][2], 1.0);
      EXPECT_EQ(R.Model(), BL.CargoModel(0)) << "an object without stored model takes the first";
    }
    if (v < Fv374) {
      EXPECT_EQ(R.AttachmentKind, 0);
      EXPECT_EQ(R.AttachPointCount(), 0);
      // Without attach points in the record there is nothing further to compare at this version.
      continue;
    }
    // Up to Fv706 kind 2 comes back as 1; from Fv707 it keeps its own number.
    EXPECT_EQ(R.AttachmentKind, v <= Fv706 ? 1 : 2);
    ASSERT_EQ(R.AttachPointCount(), 1);
    EXPECT_NEAR(R.AttachPoint(0)->Position.Z, 0.5, 1e-6);
    // The crane item names its cargo by index.
    const TMavaLoadCaseItem* I = B->Item(0);
    ASSERT_EQ(I->Kind(), ikCrane);
    // Compares addresses: the index must lead to the object of the project just read, not merely
    // to one with the same data.
    EXPECT_EQ(I->CraneProperties.Cargo, &R);
    EXPECT_EQ(R.CraneItemCount(), 1);
  }
}

TEST(GeneralCargo, ABadModelIndexLeavesTheObjectWithoutModelAndMinusOneTakesTheFirst) {
  TCargoFixture F;
  // The two values take different paths: -1 stands for no stored model and is replaced by the
  // first one, while 1000 points past the list and leaves the object without a model.
  for (std::int32_t Stored : {-1, 1000}) {
    F.M->SetFileVersion(TTavren::CurrentFileVersion);
    TMavaFileBuffer B;
    B.Version = TTavren::CurrentFileVersion;
    F.O->SaveBinary(B);
    // The model index follows the matrix, 16 doubles after the common part.
    TMavaFileBuffer Head;
    Head.Version = B.Version;
    TMavaGeneralCargoObject Probe(F.C);
    Probe.Name = F.O->Name;
    Probe.Info1 = F.O->Info1;
    Probe.Info3 = F.O->Info3;
    Probe.ClearAttachPoints();
    // Head repeats the fields that come before the model index just to measure their length. The
    // strings must be as long as those of F.O, whereas the numbers may be zero, since they take
    // the same space whatever their value. If a field is added ahead of the index, it must be
    // added here too, or the bytes are patched in the wrong place.
    Head.AddString(Probe.Name);
    Head.AddFloat(0.0);
    Head.AddCoordinate({});
    Head.AddInteger(0);
    Head.AddString("A");
    Head.AddString("");
    Head.AddString("C");
    Head.AddInteger(0);
    Head.AddMatrix(F.O->Transformation);
    std::memcpy(const_cast<std::uint8_t*>(B.GetBytes()) + Head.Size(), &Stored, 4);
    B.Rewind();
    TMavaGeneralCargoObject R(F.C);
    R.LoadBinary(B);
    EXPECT_FALSE(B.ReadError);
    EXPECT_EQ(R.Model(), Stored == -1 ? F.L.CargoModel(0) : nullptr);
    T3DCoordinate Min, Max;
    if (!R.Model()) {
      R.Extents(Min, Max);
      // Without a model the extents along X are those of a unit box at the origin, although the
      // stored matrix puts the object at X = 12.
      EXPECT_EQ(Max.X, 1.0);
      EXPECT_EQ(Min.X, 0.0);
    }
  }
}

TEST(GeneralCargo, SetModelKeepsThePositionAndAsksAboutAnUnusedImportedModel) {
  // Declared before the fixture and so destroyed after it, which keeps dialogs recorded while the
  // project is torn down.
  TDialogRecorder Dialogs;
  TCargoFixture F;
  auto Imported = TTavrenBase::Create<TMavaGeneralCargoModel>(F.M.get());
  Imported->Shape = CsImported;
  Imported->FileName = "C:\\cargo\\reel.obj";
  Imported->Mesh()->CreateBox({0, 0, 0}, {1, 1, 1});
  TMavaGeneralCargoModel* I = Imported.get();
  F.L.CargoModels.Add(Imported.release());
  // The object leaves the built-in cable reel here. Built-in models stay in the list when unused,
  // so this asks nothing.
  F.O->SetModel(I);
  TMavaGeneralCargoObject* Other = F.C->AddCargoObject(0);
  Other->SetModel(I);
  // Another object still uses it: nothing is asked.
  Other->SetModel(F.L.CargoModel(0));
  EXPECT_EQ(Dialogs.Count(), 0u);
  EXPECT_DOUBLE_EQ(F.O->Position().X, 12.0);
  EXPECT_EQ(F.O->Transformation.M[0][1], 0.0) << "the turn and scale are dropped";
  EXPECT_EQ(F.O->Transformation.M[0][0], 1.0);
  // The last object leaves it: asked, No keeps it.
  Dialogs.Answer(mrNo);
  F.O->SetModel(F.L.CargoModel(0));
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_EQ(Dialogs.Messages()[0].Text,
            "The following 3D model is no longer in use : reel.obj\nDo you want to delete it from the list with 3D "
            "models?");
  EXPECT_EQ(Dialogs.Messages()[0].Buttons, mbYesNo);
  EXPECT_EQ(F.L.IndexOfCargoModel(I), 7);
  // Yes deletes it; a library model goes without asking.
  F.O->SetModel(I);
  Dialogs.Answer(mrYes);
  F.O->SetModel(F.L.CargoModel(0));
  EXPECT_EQ(F.L.CargoModelCount(), 7);
  auto Library = TTavrenBase::Create<TMavaGeneralCargoModel>(F.M.get());
  Library->Shape = CsImported;
  Library->LibraryID = "20261219162500123";
  TMavaGeneralCargoModel* Lib = Library.get();
  F.L.CargoModels.Add(Library.release());
  F.O->SetModel(Lib);
  F.O->SetModel(F.L.CargoModel(0));
  // Back to the seven built-in models, so Lib is gone as well. The dialog count of 2 below shows
  // that its removal asked nothing.
  EXPECT_EQ(F.L.CargoModelCount(), 7);
  EXPECT_EQ(Dialogs.Count(), 2u);
}

TEST(GeneralCargo, AHangingObjectFollowsItsCraneAndItsHookWithoutTurning) {
  TCargoFixture F;
  F.O->AttachmentKind = 1;
  // Uses the free TransformPoint with the object's own matrix, so the hook function is left out.
  // It is worked out anew at each call, because HangFromHook moves the object.
  auto AttachPointNow = [&F]() { return TransformPoint(F.O->Transformation, F.O->AttachPoint(0)->Position); };
  // Slewed by the item: the attach point turns about the crane's column at
  // the outreach, the hook drop below the rope.
  const T3DCoordinate Column = F.Crane->CurrentPosition();
  std::vector<T3DCoordinate> Hung;
  for (double Slew : {0.0, 90.0, 200.0}) {
    F.Item->CraneProperties.FirstAngle = Slew;
    ASSERT_TRUE(F.O->HangFromHook());
    Hung.push_back(AttachPointNow());
    T3DCoordinate Rope;
    ASSERT_TRUE(F.O->SuspensionPoint(Rope));
    EXPECT_NEAR(Hung.back().X, Rope.X, 1e-9);
    // The attach point hangs straight below the suspension point, 2.0 lower, whatever the slewing
    // angle.
    EXPECT_NEAR(Hung.back().Z, Rope.Z - 2.0, 1e-9);
  }
  const double R = std::hypot(Hung[0].X - Column.X, Hung[0].Y - Column.Y);
  // The outreach must be clearly above zero, or the bearings compared below would be rounding
  // noise.
  EXPECT_GT(R, 1.0);
  for (std::size_t i = 0; i < Hung.size(); ++i) {
    const double a = std::atan2(Hung[i].Y - Column.Y, Hung[i].X - Column.X) -
                     std::atan2(Hung[0].Y - Column.Y, Hung[0].X - Column.X);
    const double Expected = std::array{0.0, 90.0, 200.0}[i] * Pi / 180.0;
    // atan2 answers between -180 and 180 degrees, so differences can be off by a full turn. With a
    // first bearing of 0, slewing by 200 gives -160; less the expected 200 that is -360, which
    // remainder brings back to 0.
    EXPECT_NEAR(std::remainder(a - Expected, 2 * Pi), 0.0, 1e-9) << i;
    EXPECT_NEAR(std::hypot(Hung[i].X - Column.X, Hung[i].Y - Column.Y), R, 1e-9) << i;
    EXPECT_NEAR(Hung[i].Z, Hung[0].Z, 1e-9) << i;
  }
  EXPECT_DOUBLE_EQ(F.O->HookValueSum(), 1.5);
  // Floated with a heel of 10 degrees about the x axis: a standing object
  // turns with the hook, a hanging one is only moved with its suspension.
  const double a = 10.0 * Pi / 180.0;
  // Stands in for the floating position: turns a point about the X axis by the heel, as a solved
  // condition would move it.
  F.O->Hook = [a](const T3DCoordinate& P) {
    return T3DCoordinate{P.X, P.Y * std::cos(a) - P.Z * std::sin(a), P.Y * std::sin(a) + P.Z * std::cos(a)};
  };
  const T3DCoordinate Low{0, 0, 0}, High{0, 0, 1};
  const T3DCoordinate L0 = F.O->TransformPoint(Low), H0 = F.O->TransformPoint(High);
  EXPECT_NEAR(H0.Y - L0.Y, 0.0, 1e-12) << "not calculated: no hook";
  // The hook function is applied once the solution is both calculated and in equilibrium. The
  // points taken just above, before these flags were set, are the unheeled reference.
  F.C->Solution.Calculated = true;
  F.C->Solution.EquilibriumFound = true;
  const T3DCoordinate L1 = F.O->TransformPoint(Low), H1 = F.O->TransformPoint(High);
  EXPECT_NEAR(H1.Y - L1.Y, 0.0, 1e-12) << "hanging upright";
  T3DCoordinate S;
  ASSERT_TRUE(F.O->SuspensionPoint(S));
  const T3DCoordinate Moved = F.O->Hook(S);
  // SuspensionPoint gives the point before heeling, so Hook(S) - S is its shift. The hanging
  // object must move by exactly that, without any turn.
  EXPECT_NEAR(L1.Y - L0.Y, Moved.Y - S.Y, 1e-9);
  EXPECT_NEAR(L1.Z - L0.Z, Moved.Z - S.Z, 1e-9);
  F.O->AttachmentKind = 0;
  const T3DCoordinate L2 = F.O->TransformPoint(Low), H2 = F.O->TransformPoint(High);
  // The model's height of 1 is scaled to 2.5, so at a heel of 10 degrees the top moves sideways by
  // 2.5 * sin 10° = 0.434 towards negative Y.
  EXPECT_NEAR(H2.Y - L2.Y, -2.5 * std::sin(a), 1e-9) << "standing: turned with the ship";
  F.C->Solution.Calculated = false;
}

// The crane a sling is fixed to is deleted: its items leave the conditions
// and the attach points of every condition's objects let go of it, so the
// model saves and reads back with the slings free.
TEST(GeneralCargo, DeletingACraneFreesTheSlingsFixedToIt) {
  TCargoFixture F;
  TMavaLoadCase* Other = F.L.AddLoadCase();
  // Cranes belong to the list and not to a condition, so the copy's attach point refers to the
  // same crane. Deleting it must therefore reach every condition, not just the one it was used in.
  Other->Assign(*F.C);
  ASSERT_EQ(Other->CargoObject(0)->AttachPoint(0)->Crane, F.Crane);
  F.Crane->Delete();
  // The item linked to the crane goes with it, so F.Item and F.Crane are both invalid from here
  // on.
  EXPECT_EQ(F.C->ItemCount(), 0);
  for (const TMavaLoadCase* C : {F.C, Other}) {
    EXPECT_EQ(C->CargoObject(0)->AttachPoint(0)->Crane, nullptr);
    EXPECT_EQ(C->CargoObject(0)->CraneItemCount(), 0);
  }
  auto Back = CargoSavedAndRead(*F.M, TTavren::CurrentFileVersion);
  const TMavaLoadCaseList& BL = *LoadCaseListOf(Back.get());
  ASSERT_EQ(BL.Count(), 2);
  ASSERT_EQ(BL.LoadCase(1)->CargoObjectCount(), 1);
  EXPECT_EQ(BL.LoadCase(1)->CargoObject(0)->AttachPoint(0)->Crane, nullptr);
  EXPECT_EQ(BL.Cranes.Count(), 0);
}

// The general cargo drawing's selection never outlives what it selected: an
// item removed from its condition, the objects of a cleared condition, the
// items of a deleted one.
TEST(GeneralCargo, TheDrawingsSelectionGoesWithTheItemOrObjectSelected) {
  TCargoFixture F;
  TMava2DGeneralCargoArrangement& Drawing = F.L.GeneralCargoArrangement;
  TMavaLoadCaseItem* Other = F.C->AddItem();
  // The drawing holds a plain pointer to an item or a cargo object. Whatever deletes one of these
  // has to reset the pointer if it is the one selected, and leave it alone otherwise.
  Drawing.SelectedObject = Other;
  F.C->RemoveItem(F.Item, true);
  EXPECT_EQ(Drawing.SelectedObject, Other) << "another item's removal keeps it";
  F.C->RemoveItem(Other, true);
  EXPECT_EQ(Drawing.SelectedObject, nullptr);
  Drawing.SelectedObject = F.O;
  EXPECT_EQ(F.O->DisplayColour(), F.M->Preferences->SelectColor);
  F.C->Clear();
  EXPECT_EQ(Drawing.SelectedObject, nullptr);
  Drawing.SelectedObject = F.C->AddItem();
  // Deleting the condition takes its items along, including the one selected; F.C is invalid
  // afterwards.
  F.L.DeleteLoadCase(F.C);
  EXPECT_EQ(Drawing.SelectedObject, nullptr);
}

TEST(GeneralCargo, ACopiedConditionCarriesItsOwnObjects) {
  TCargoFixture F;
  TMavaLoadCase* Copy = F.L.AddLoadCase();
  F.C->AddContainer()->Weight = 3.0;
  Copy->Assign(*F.C);
  ASSERT_EQ(Copy->CargoObjectCount(), 1);
  ASSERT_EQ(Copy->ContainerCount(), 1);
  EXPECT_NE(Copy->CargoObject(0), F.O);
  EXPECT_EQ(Copy->CargoObject(0)->Name, "Reel");
  EXPECT_EQ(Copy->CargoObject(0)->AttachPointCount(), 1);
  // The copied item must refer to the copied object. Were the pointer taken over as it is, it
  // would lead to the source's object, which the Clear below removes.
  EXPECT_EQ(Copy->Item(0)->CraneProperties.Cargo, Copy->CargoObject(0));
  F.C->Clear();
  EXPECT_EQ(Copy->Item(0)->CraneProperties.Cargo, Copy->CargoObject(0));
}

}  // namespace

namespace {

// Files before 57 kept containers and cargo objects in a condition of each
// drawing: they are read there and every unlocked condition gets a copy.
TEST(GeneralCargo, OldFilesHandTheDrawingsCargoToTheUnlockedConditions) {
  auto M = TTavren::Create();
  TMavaLoadCaseList& L = *LoadCaseListOf(M.get());
  L.AddLoadCase()->SetName("Open");
  L.AddLoadCase()->Locked = true;
  // A constant initialised from a constant, so the lambda below can use it without capturing it.
  const std::uint16_t v = Fv351;
  auto Buffer = [](TMavaFileBuffer& B) {
    B.Version = v;
    B.SinglePrecision = true;
    B.ShowReadError = false;
  };
  // The old file is pieced together: Whole is the list saved with empty drawings, Upto repeats its
  // leading parts just to find where each drawing's record ends, and File takes the pieces with
  // cargo put in between. Upto must write the same parts in the same order as the list does, or
  // the offsets cut in the wrong place.
  TMavaFileBuffer Whole, Upto, File;
  Buffer(Whole);
  Buffer(Upto);
  Buffer(File);
  L.SaveBinary(Whole);
  L.Display.SaveToStream(Upto);
  L.Options.SaveToStream(Upto);
  L.ContainerArrangement.SaveBinary(Upto);
  const std::int64_t AfterContainers = Upto.Size();
  L.GeneralCargoArrangement.SaveBinary(Upto);
  const std::int64_t AfterCargo = Upto.Size();
  // The records as a file of that version holds them.
  auto Other = TTavren::Create();
  TMavaLoadCase* Source = LoadCaseListOf(Other.get())->AddLoadCase();
  TMavaContainer* K = Source->AddContainer();
  K->Weight = 12.5;
  K->Size = Cs40x8x86;
  TMavaGeneralCargoObject* O = Source->AddCargoObject(0);
  O->Name = "Generator";
  O->Weight = 7.0;
  O->SetPosition({20.0, 1.0, 3.0});
  const std::uint8_t* W = Whole.GetBytes();
  // An empty drawing's record ends with two counts of 4 bytes, both zero. They are left off here
  // and written again as 1, the record itself, and 0; the cargo drawing's part is treated the same
  // way.
  File.AddData(W, AfterContainers - 8);
  File.AddInteger(1);
  K->SaveBinary(File);
  File.AddInteger(0);  // bays
  File.AddData(W + AfterContainers, AfterCargo - 8 - AfterContainers);
  File.AddInteger(1);
  O->SaveBinary(File);
  File.AddInteger(0);  // hold tanks
  File.AddData(W + AfterCargo, Whole.Size() - AfterCargo);
  File.Rewind();
  L.LoadBinary(File);
  ASSERT_FALSE(File.ReadError);
  EXPECT_EQ(File.Position(), File.Size());
  // Reading replaces the two conditions already in the list and does not add to them.
  ASSERT_EQ(L.Count(), 2);
  const TMavaLoadCase* Open = L.LoadCase(0);
  ASSERT_EQ(Open->ContainerCount(), 1);
  EXPECT_NEAR(Open->Container(0)->Weight, 12.5, 1e-5);
  EXPECT_EQ(Open->Container(0)->Size, Cs40x8x86);
  EXPECT_EQ(Open->Container(0)->Colour, K->Colour) << "the colour the file holds, not a new one";
  ASSERT_EQ(Open->CargoObjectCount(), 1);
  const TMavaGeneralCargoObject& R = *Open->CargoObject(0);
  EXPECT_EQ(R.Name, "Generator");
  EXPECT_EQ(R.AttachmentKind, 0);
  EXPECT_NEAR(R.Position().X, 20.0, 1e-5);
  EXPECT_EQ(R.Model(), L.CargoModel(0));
  EXPECT_EQ(L.LoadCase(1)->ContainerCount(), 0) << "a locked condition keeps what it had";
  EXPECT_EQ(L.LoadCase(1)->CargoObjectCount(), 0);
  // The condition that held the drawing's cargo during reading is gone once the copies have been
  // handed out.
  EXPECT_EQ(L.ContainerArrangement.LegacyLoadCase, nullptr);
  EXPECT_EQ(L.GeneralCargoArrangement.LegacyLoadCase, nullptr);
}

}  // namespace
