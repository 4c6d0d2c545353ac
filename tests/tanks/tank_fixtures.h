#pragma once
// Stand-in compartments for the tank tests: a box between two corners and an
// extruded compartment with one contour curve, each with a small record of
// its own after the compartment's record, registered under the keywords the
// real kinds use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyline.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionElements.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaTanklist.h"

class TTestBoxCompartment : public TMavaTankCompartment {
public:
  T3DCoordinate Corner1, Corner2{1.0, 1.0, 1.0};
  std::string ClassName() const override { return "TMavaTankBoxCompartment"; }
  void BuildGeometry() override { Mesh->CreateBox(Corner1, Corner2); }
  void Rebuild() override {
    TMavaTankCompartment::Rebuild();
    BuildGeometry();
    FinishGeometry();
  }
  std::unique_ptr<TMavaTankBase> Copy() override {
    auto c = TTavrenBase::Create<TTestBoxCompartment>(GetOwner());
    c->Assign(*this);
    c->Corner1 = Corner1;
    c->Corner2 = Corner2;
    return c;
  }
  void LoadBinary(TMavaFileBuffer& Source) override {
    TMavaTankCompartment::LoadBinary(Source);
    Source.LoadCoordinate(Corner1);
    Source.LoadCoordinate(Corner2);
  }
  void SaveBinary(TMavaFileBuffer& Destination) override {
    TMavaTankCompartment::SaveBinary(Destination);
    Destination.AddCoordinate(Corner1);
    Destination.AddCoordinate(Corner2);
  }
  static std::unique_ptr<TMavaTankCompartment> Make(TTavrenOwner* Owner) {
    return TTavrenBase::Create<TTestBoxCompartment>(Owner);
  }

protected:
  friend class TTavrenBase;
  using TMavaTankCompartment::TMavaTankCompartment;
};

class TTestExtrusionCompartment : public TMavaTankCompartment {
public:
  TMavaTankExtrusionCurve Contour{this};
  std::string ClassName() const override { return "TMavaTankExtrusionCompartment"; }
  bool IsExtruded() const override { return true; }
  void BuildGeometry() override {}
  std::unique_ptr<TMavaTankBase> Copy() override {
    auto c = TTavrenBase::Create<TTestExtrusionCompartment>(GetOwner());
    c->Assign(*this);
    c->Contour.Assign(Contour);
    return c;
  }
  void LoadBinary(TMavaFileBuffer& Source) override {
    TMavaTankCompartment::LoadBinary(Source);
    Contour.LoadBinary(Source);
  }
  void SaveBinary(TMavaFileBuffer& Destination) override {
    TMavaTankCompartment::SaveBinary(Destination);
    Contour.SaveBinary(Destination);
  }
  static std::unique_ptr<TMavaTankCompartment> Make(TTavrenOwner* Owner) {
    return TTavrenBase::Create<TTestExtrusionCompartment>(Owner);
  }

protected:
  friend class TTavrenBase;
  using TMavaTankCompartment::TMavaTankCompartment;
};

// Registers both stand-ins for the life of the object.
struct TTestCompartmentClasses {
  TTestCompartmentClasses() {
    RegisterCompartmentClass("MAVATANKBOXCOMPARTMENT", &TTestBoxCompartment::Make);
    RegisterCompartmentClass("MAVATANKEXTRUSIONCOMPARTMENT", &TTestExtrusionCompartment::Make);
  }
  ~TTestCompartmentClasses() {
    UnregisterCompartmentClass("MAVATANKBOXCOMPARTMENT");
    UnregisterCompartmentClass("MAVATANKEXTRUSIONCOMPARTMENT");
  }
};

// A box 0..2 x 0..1 x 0..1 without its deck: twelve edges, four of them
// open. One top corner stands 0.25 higher, so that the open rim is not
// planar and finishing the body leaves it open.
class TTestOpenBoxCompartment : public TMavaTankCompartment {
public:
  std::string ClassName() const override { return "TMavaTankBoxCompartment"; }
  void BuildGeometry() override {
    const std::vector<std::vector<T3DCoordinate>> faces = {
        {{0, 0, 0}, {0, 1, 0}, {2, 1, 0}, {2, 0, 0}}, {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}},
        {{0, 1, 0}, {0, 1, 1}, {2, 1, 1.25}, {2, 1, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
        {{2, 0, 0}, {2, 1, 0}, {2, 1, 1.25}, {2, 0, 1}}};
    for (const auto& f : faces) {
      TMavaCoordinateArray corners(f.begin(), f.end());
      Mesh->AddFace(corners, 4);
    }
  }
  void Rebuild() override {
    TMavaTankCompartment::Rebuild();
    BuildGeometry();
    FinishGeometry();
  }
  std::unique_ptr<TMavaTankBase> Copy() override { return nullptr; }

protected:
  friend class TTavrenBase;
  using TMavaTankCompartment::TMavaTankCompartment;
};

// Half of an open-decked barge 100 x 20 x 10 (x 0..100, y 0..10, z 0..10),
// one symmetric layer of creased faces.
inline std::unique_ptr<TTavren> HalfOpenBargeModel() {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  auto Patch = [&](T3DCoordinate O, T3DCoordinate U, T3DCoordinate V) {
    auto At = [&](double s, double t) {
      return S.AddControlPoint({O.X + U.X * s + V.X * t, O.Y + U.Y * s + V.Y * t, O.Z + U.Z * s + V.Z * t}, true);
    };
    S.AddControlFaceFromPoints({At(0, 0), At(1, 0), At(1, 1), At(0, 1)}, true, nullptr);
  };
  Patch({0, 0, 0}, {0, 10, 0}, {100, 0, 0});
  Patch({0, 10, 0}, {0, 0, 10}, {100, 0, 0});
  Patch({0, 0, 0}, {0, 0, 10}, {0, 10, 0});
  Patch({100, 0, 0}, {0, 10, 0}, {0, 0, 10});
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.ActiveLayer->SetSymmetric(true);
  S.SetSubdivisionLevel(1);
  S.Rebuild();
  return M;
}

// A record written at Version (single precision before 500) as bytes.
template <typename T>
std::string RecordBytesAt(T& Record, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  Record.SaveBinary(b);
  return std::string(reinterpret_cast<const char*>(b.GetBytes()), static_cast<std::size_t>(b.Size()));
}

// Reads Bytes written at Version into Record, quietly; true when the read
// met no error.
template <typename T>
bool ReadRecordBytesAt(T& Record, const std::string& Bytes, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  b.ShowReadError = false;
  b.AddData(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  b.Rewind();
  Record.LoadBinary(b);
  return !b.ReadError;
}
