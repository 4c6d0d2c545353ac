// Compartment bodies: boxes and hexahedra from corners, the side of the
// centre plane a body is put on, and the closing of open loops.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "geometry/MavaPolyMesh.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTanklist.h"

namespace {

// A compartment whose body some function makes, then placed on its side
// and finished as the concrete kinds do.
class TBodyTestCompartment : public TMavaTankCompartment {
public:
  std::function<void(TBodyTestCompartment&)> Make;
  std::string ClassName() const override { return "TMavaTankBoxCompartment"; }
  void BuildGeometry() override {
    if (Make) Make(*this);
  }
  void Rebuild() override {
    TMavaTankCompartment::Rebuild();
    BuildGeometry();
    ApplySide(CentrePlane());
    FinishGeometry();
  }
  std::unique_ptr<TMavaTankBase> Copy() override { return nullptr; }

protected:
  friend class TTavrenBase;
  using TMavaTankCompartment::TMavaTankCompartment;
};

TBodyTestCompartment* BodyAdd(TMavaTank& Tank, std::uint8_t Side, std::function<void(TBodyTestCompartment&)> Make) {
  auto c = TTavrenBase::Create<TBodyTestCompartment>(Tank.GetOwner());
  c->Side = Side;
  c->Make = std::move(Make);
  auto* added = static_cast<TBodyTestCompartment*>(Tank.AddCompartment(std::move(c)));
  added->GetVolume();  // builds the body
  return added;
}

int BodyCreases(const TMavaPolyMesh& M) {
  int n = 0;
  for (const TMavaPolyMeshEdge* e : M.Edges) n += e->Crease;
  return n;
}

// Faces made of new points for each coordinate list (merged by AddFace).
void BodyFaces(TMavaPolyMesh& M, const std::vector<TMavaCoordinateArray>& Faces) {
  for (const TMavaCoordinateArray& f : Faces) M.AddFace(f, static_cast<int>(f.size()));
}

}  // namespace

TEST(CompartmentBody, BoxFromCornersOnEachSide) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  const auto box = [](TBodyTestCompartment& C) { C.BuildFromCorners({{0, 0, 0}, {1, 1, 1}}); };

  // Port: stays at positive y; eight points, six quadrilaterals, twelve creases.
  TBodyTestCompartment* port = BodyAdd(*tank, MavaTanks::SidePort, box);
  EXPECT_NEAR(port->GetVolume(), 0.98, 1e-12);
  EXPECT_EQ(port->Mesh->NumberOfPoints(), 8);
  EXPECT_EQ(port->Mesh->NumberOfFaces(), 6);
  EXPECT_EQ(port->Mesh->NumberOfEdges(), 12);
  EXPECT_EQ(BodyCreases(*port->Mesh), 12);
  for (const TMavaPolyMeshFace* f : port->Mesh->Faces) EXPECT_EQ(f->NumberOfPoints(), 4);
  EXPECT_NEAR(port->GetCenterOfGravity().Y, 0.5, 1e-12);
  EXPECT_FALSE(port->NotClosed);

  // Starboard: the same corners are mirrored to y = -1..0.
  TBodyTestCompartment* starboard = BodyAdd(*tank, MavaTanks::SideStarboard, box);
  EXPECT_NEAR(starboard->GetCenterOfGravity().Y, -0.5, 1e-12);
  EXPECT_NEAR(starboard->GetMin().Y, -1.0, 1e-12);
  EXPECT_NEAR(starboard->Volume, 1.0, 1e-12);

  // Centre line: the face on y = 0 is left out and the mirror image
  // completes the box to y = -1..1; where the halves meet flat the edges
  // are no creases, so the twelve box edges remain (four split in two).
  TBodyTestCompartment* centre = BodyAdd(*tank, MavaTanks::SideCentre, box);
  EXPECT_NEAR(centre->Volume, 2.0, 1e-12);
  EXPECT_NEAR(centre->GetCenterOfGravity().Y, 0.0, 1e-12);
  EXPECT_NEAR(centre->GetMin().Y, -1.0, 1e-12);
  EXPECT_NEAR(centre->GetMax().Y, 1.0, 1e-12);
  EXPECT_FALSE(centre->NotClosed);
  EXPECT_EQ(centre->Mesh->NumberOfPoints(), 12);
  EXPECT_EQ(centre->Mesh->NumberOfFaces(), 10);
  EXPECT_EQ(BodyCreases(*centre->Mesh), 16);
  for (const TMavaPolyMeshFace* f : centre->Mesh->Faces) {
    bool allOnCentre = true;
    for (int k = 0; k < f->NumberOfPoints(); ++k) allOnCentre = allOnCentre && f->GetPoint(k)->Coordinate.Y == 0.0;
    EXPECT_FALSE(allOnCentre);
  }

  // A port box that lies at negative y is mirrored over; one across the
  // centre plane stays.
  TBodyTestCompartment* over = BodyAdd(*tank, MavaTanks::SidePort, [](TBodyTestCompartment& C) {
    C.BuildFromCorners({{0, -3, 0}, {1, -2, 1}});
  });
  EXPECT_NEAR(over->GetCenterOfGravity().Y, 2.5, 1e-12);
  TBodyTestCompartment* across = BodyAdd(*tank, MavaTanks::SideStarboard, [](TBodyTestCompartment& C) {
    C.BuildFromCorners({{0, -1, 0}, {1, 2, 1}});
  });
  EXPECT_NEAR(across->GetCenterOfGravity().Y, 0.5, 1e-12);

  // Other corner counts build nothing.
  TBodyTestCompartment* none = BodyAdd(*tank, MavaTanks::SidePort, [](TBodyTestCompartment& C) {
    C.BuildFromCorners({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
  });
  EXPECT_EQ(none->GetVolume(), 0.0);
  EXPECT_TRUE(none->NotClosed);
}

TEST(CompartmentBody, CentrePlaneAwayFromZero) {
  auto M = TTavren::Create();
  M->ProjectSettings->CenterPlaneY = 0.5;
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  TBodyTestCompartment* c = BodyAdd(*tank, MavaTanks::SideStarboard, [](TBodyTestCompartment& C) {
    C.BuildFromCorners({{0, 1, 0}, {1, 2, 1}});
  });
  // Mirrored in y = 0.5: y 1..2 becomes -1..0.
  EXPECT_NEAR(c->GetCenterOfGravity().Y, -0.5, 1e-12);
}

TEST(CompartmentBody, OpenLoopsAreClosedWhenPlanar) {
  auto M = TTavren::Create();
  auto tank = TTavrenBase::Create<TMavaTank>(M.get());
  // A box without its lid: the square rim is planar and gets a face.
  TBodyTestCompartment* lidless = BodyAdd(*tank, MavaTanks::SidePort, [](TBodyTestCompartment& C) {
    BodyFaces(*C.Mesh, {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
                        {{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0, 0, 2}},
                        {{1, 0, 0}, {1, 1, 0}, {1, 1, 2}, {1, 0, 2}},
                        {{1, 1, 0}, {0, 1, 0}, {0, 1, 2}, {1, 1, 2}},
                        {{0, 1, 0}, {0, 0, 0}, {0, 0, 2}, {0, 1, 2}}});
  });
  EXPECT_FALSE(lidless->NotClosed);
  EXPECT_NEAR(lidless->Volume, 2.0, 1e-12);

  // Three nearly collinear points (0.5 mm off the line) close with one face.
  TBodyTestCompartment* sliver = BodyAdd(*tank, MavaTanks::SidePort, [](TBodyTestCompartment& C) {
    const T3DCoordinate a{0, 0, 0}, b{1, 0, 0}, c{0.5, 0.0005, 0}, d{0.5, 0.5, 1};
    BodyFaces(*C.Mesh, {{a, b, d}, {b, c, d}, {c, a, d}});
  });
  EXPECT_FALSE(sliver->NotClosed);
  EXPECT_EQ(sliver->Mesh->NumberOfFaces(), 4);

  // A loop of four points off one plane stays open: no body.
  TBodyTestCompartment* warped = BodyAdd(*tank, MavaTanks::SidePort, [](TBodyTestCompartment& C) {
    const T3DCoordinate a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0.3}, d{0, 1, 0}, e{0.5, 0.5, 1};
    BodyFaces(*C.Mesh, {{a, b, e}, {b, c, e}, {c, d, e}, {d, a, e}});
  });
  EXPECT_TRUE(warped->NotClosed);
  EXPECT_EQ(warped->Volume, 0.0);
  EXPECT_GT(warped->Mesh->NumberOfFaces(), 0);  // kept, so that its open edges can be shown
}
