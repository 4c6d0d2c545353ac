// Moveable objects: records at the version gates, positions a part may take,
// weights, stacking, extents and the references kept across reading.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaMoveableObjectUnit.h"
#include "model/MavaStoredPicture.h"
#include "support/CutShortPictures.h"
#include "support/RecordingDialogs.h"
#include "model/MavaWeightGroup.h"

namespace {
using TBytes = std::vector<std::uint8_t>;
TBytes Bytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

// Sets what decides a record's layout before anything is written or read: versions below 147 use
// single precision, later ones double. Rewinding the same buffer keeps both settings; a new buffer
// that receives copied bytes has to be prepared again.
void Prepare(TMavaFileBuffer& B, int Version) {
  B.Version = static_cast<std::uint16_t>(Version);
  B.SinglePrecision = Version < 147;
}

// Layers are only compared, never used: distinct addresses stand for them.
alignas(8) char LayerStore[3];
TMavaSubdivisionLayer* LayerAt(int I) { return reinterpret_cast<TMavaSubdivisionLayer*>(&LayerStore[I]); }

// The loading-condition list and the model as the moveable objects see them:
// two weight groups, three box-shaped tanks, three layers.
struct TOwner : IMavaMoveableObjectOwner {
  std::vector<std::unique_ptr<TMavaWeightGroup>> Groups;
  std::vector<std::unique_ptr<TMavaWeightGroup>> TankObjects;  // any model object will do as a tank
  // Runs parallel to TankObjects: the box at index i belongs to the tank at index i, so both have
  // to grow together.
  std::vector<std::pair<T3DCoordinate, T3DCoordinate>> Boxes;
  // Held through unique_ptr so that the raw pointers handed out by Add() stay valid when the
  // vector grows.
  std::vector<std::unique_ptr<TMavaMoveableObjectList>> Objects;
  // Borrowed, not owned: a test enters the address of a load case of its own.
  std::vector<IMavaMoveableLoadCase*> Cases;
  // Turns on the layer checks made while saving; with it off, saving gives no messages about
  // layers.
  bool LoadingComputer = false;
  // The number CompartmentsWithoutLayer() reports for layer 1; other layers report 0.
  int MissingLayers = 0;

  TOwner() {
    for (int i = 0; i < 2; ++i) Groups.push_back(TTavrenBase::Create<TMavaWeightGroup>(nullptr));
    for (int i = 0; i < 3; ++i) {
      TankObjects.push_back(TTavrenBase::Create<TMavaWeightGroup>(nullptr));
      // tank i: x from 10 i to 10 i + 4, z from 0 to 2 + i
      Boxes.push_back({{10.0 * i, -1, 0}, {10.0 * i + 4, 1, 2.0 + i}});
    }
  }
  TTavrenBase* TankPtr(int I) const { return TankObjects[static_cast<std::size_t>(I)].get(); }
  // Creates a list that has this owner as its own, and appends it. The order of the calls is the
  // index under which a shared position refers to the list.
  TMavaMoveableObjectList* Add() {
    Objects.push_back(std::make_unique<TMavaMoveableObjectList>(this));
    return Objects.back().get();
  }

  int MoveableObjectCount() const override { return static_cast<int>(Objects.size()); }
  TMavaMoveableObjectList* MoveableObject(int I) const override {
    return I >= 0 && I < MoveableObjectCount() ? Objects[static_cast<std::size_t>(I)].get() : nullptr;
  }
  // Compares addresses, so a list that was created on the stack with this owner but not through
  // Add() gives -1.
  int IndexOfMoveableObject(const TMavaMoveableObjectList* O) const override {
    for (int i = 0; i < MoveableObjectCount(); ++i)
      if (Objects[static_cast<std::size_t>(i)].get() == O) return i;
    return -1;
  }
  int LoadCaseCount() const override { return static_cast<int>(Cases.size()); }
  IMavaMoveableLoadCase* LoadCase(int I) const override { return Cases[static_cast<std::size_t>(I)]; }
  bool LoadingComputerFlag() const override { return LoadingComputer; }
  int WeightGroupIndex(const TMavaWeightGroup* G) const override {
    for (std::size_t i = 0; i < Groups.size(); ++i)
      if (Groups[i].get() == G) return static_cast<int>(i);
    return -1;
  }
  TMavaWeightGroup* WeightGroup(int I) const override {
    return I >= 0 && I < 2 ? Groups[static_cast<std::size_t>(I)].get() : nullptr;
  }
  int TankIndex(const TTavrenBase* T) const override {
    for (std::size_t i = 0; i < TankObjects.size(); ++i)
      if (TankObjects[i].get() == T) return static_cast<int>(i);
    return -1;
  }
  TTavrenBase* Tank(int I) const override { return I >= 0 && I < 3 ? TankPtr(I) : nullptr; }
  // Finds the box through the tank's index. Tank 1 has x 10 to 14 and z 0 to 3, which gives the
  // centre (11, 0, 1.5). For an unknown tank the result is false and the three outputs keep their
  // old values.
  bool TankGeometry(const TTavrenBase* T, T3DCoordinate& Min, T3DCoordinate& Max,
                    T3DCoordinate& Centre) const override {
    const int i = TankIndex(T);
    if (i < 0) return false;
    Min = Boxes[static_cast<std::size_t>(i)].first;
    Max = Boxes[static_cast<std::size_t>(i)].second;
    Centre = {Min.X + 1.0, 0, (Min.Z + Max.Z) / 2};  // volume centre 1 m forward of the aft end
    return true;
  }
  // Gives every tank a colour that can be told apart: tank 1 has 0x101, which the extents test
  // expects back from the part that carries it.
  TColor TankColor(const TTavrenBase* T) const override { return 0x100 + TankIndex(T); }
  std::string TankName(const TTavrenBase* T) const override { return "T" + std::to_string(TankIndex(T)); }
  // The tank is ignored; just the layer decides. A test can thus ask for a number of failing
  // compartments without building any.
  int CompartmentsWithoutLayer(const TTavrenBase*, const TMavaSubdivisionLayer* L) const override {
    return L == LayerAt(1) ? MissingLayers : 0;
  }
  int LayerIndex(const TMavaSubdivisionLayer* L) const override {
    for (int i = 0; i < 3; ++i)
      if (LayerAt(i) == L) return i;
    return -1;
  }
  TMavaSubdivisionLayer* Layer(int I) const override { return I >= 0 && I < 3 ? LayerAt(I) : nullptr; }
  std::string LayerName(const TMavaSubdivisionLayer* L) const override { return "L" + std::to_string(LayerIndex(L)); }
};

// A load case that answers with the items a test put in and records the placements asked of it. A
// recorded call does not change Items, so a later call starts from the same positions again.
struct TLoadCase : IMavaMoveableLoadCase {
  std::vector<TPlacedItem> Items;
  struct TCall {
    TMavaMoveableObject* Part;
    TMavaMoveableObjectPosition* Position;
    int Ballast;
    double Value;
  };
  std::vector<TCall> Calls;
  std::vector<TPlacedItem> PlacedItems() const override { return Items; }
  void SetMoveableObjectPosition(TMavaMoveableObject* Part, TMavaMoveableObjectPosition* Position, int Ballast,
                                 double Value) override {
    Calls.push_back({Part, Position, Ballast, Value});
  }
};

// A moveable object using every field of its records.
TMavaMoveableObjectList* Rich(TOwner& O, std::uint8_t Kind) {
  TMavaMoveableObjectList* m = O.Add();
  // Added directly after m. With an owner that was empty before, this makes it Objects[1], which
  // the read-back test expects as the sharing partner.
  TMavaMoveableObjectList* other = O.Add();
  other->Name = "Other";
  m->Name = "Crane pedestal";
  m->WeightGroup = O.Groups[1].get();
  m->PositionOptionEnabled = true;
  m->WeighAsGroup = true;
  m->Kind = Kind;
  m->ExtraOption = 9;
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  m->Picture = std::make_unique<TMavaStoredPicture>();
  m->Picture->SetImage(picture);
  for (int i = 0; i < 3; ++i) {
    TMavaMoveableObjectPosition* p = m->AddPosition();
    p->Name = "Pos " + std::to_string(i);
    p->Location = {1.0 + i, 2.0, 3.0};
    // Gives 0, 1 and 2. Zero means room for as many parts as the list has, and files before 338
    // keep just the difference between zero and not zero.
    p->MaxObjects = static_cast<std::uint16_t>(i);
    p->Rotation = {0, 0, 90};
    p->PositionOption = true;
    // The three positions differ on purpose: 0 is fixed, 1 can move and 2 is excluded, so the
    // records that depend on this state are all written.
    p->Excluded = i == 2;
    p->Moveable = i == 1;
    p->MoveMinimum = {-1, -2, 0};
    p->MoveMaximum = {1, 2, 0.5};
    p->StackGap = 0.25;
    p->RotationMinimum = {-5, 0, 0};
    p->RotationMaximum = {5, 0, 360};
    // The null entry is a tank slot without a tank. It must survive saving and reading in its
    // place, not be dropped.
    p->Tanks = {O.TankPtr(2), nullptr};
  }
  m->Positions(0)->SharedWith = other;
  for (int i = 0; i < 2; ++i) {
    TMavaMoveableObject* part = m->AddObject();
    part->Name = "Part " + std::to_string(i);
    part->Weight = 12.5 + i;
    part->Offset = {0.5, 0, 0.25};
    part->AftEnd = -2;
    part->ForeEnd = 3;
    part->ObjectFlag = true;
    part->DefaultPosition = m->Positions(i);
    part->HasBallastWeights = true;
    part->BallastWeights = {{"Empty", 0.0}, {"Full", 4.5}};
  }
  m->Objects(0)->Tank = O.TankPtr(1);
  m->Objects(0)->LinkKind = 1;
  m->Objects(1)->Tank = O.TankPtr(0);
  // The two layers differ, and so do their indices (2 and 0), so a reader that swaps them is
  // noticed.
  m->Objects(1)->LayerA = LayerAt(2);
  m->Objects(1)->LayerB = LayerAt(0);
  m->Objects(1)->LinkKind = 2;
  // The same part is on the allowed list of position 1 and on the excluded list of position 0, so
  // each list is stored with an entry and mixing them up shows after reading.
  m->Positions(1)->SetAllowed(m->Objects(1), true);
  m->Positions(0)->SetExcluded(m->Objects(1), true);
  TMavaMoveableObjectPreset* preset = m->AddPreset();
  preset->Name = "Sea passage";
  // Position 1 can move, so its shift (0.5, 0.5, 0) is stored even at the versions that leave it
  // out for a fixed position. The next placement uses the fixed position 0.
  preset->Placements.push_back({m->Objects(0), m->Positions(1), {0.5, 0.5, 0}, {1, 2, 3}, 0});
  preset->Placements.push_back({m->Objects(1), m->Positions(0), {0, 0, 0}, {0, 0, 0}, 0});
  // A placement with neither part nor position has to come back as null pointers, not as the first
  // part or position.
  preset->Placements.push_back({nullptr, nullptr, {}, {}, 0});
  return m;
}

// Writes into a fresh buffer, so the results of two saves at the same version can be compared byte
// by byte.
TBytes Save(const TMavaMoveableObjectList& M, int Version) {
  TMavaFileBuffer b;
  Prepare(b, Version);
  M.SaveBinary(b);
  return Bytes(b);
}
}  // namespace

// Saves at the versions on both sides of each format change, reads the record back and saves it
// again. Equal bytes show that writer and reader agree on the layout, also where an old version
// cannot hold every field: what was lost in the first save is simply absent from both.
TEST(MoveableObjects, RecordsRoundTripAtEveryGate) {
  TDialogRecorder dialogs;
  for (std::uint8_t kind : {4, 8}) {
    for (int v : {20, 58, 59, 78, 79, 111, 112, 126, 127, 146, 147, 176, 177, 205, 206, 213, 214, 269, 270, 271, 272,
                  337, 338, 345, 346, 349, 350, 353, 354, 355, 356, 357, 358, 365, 366, 375, 376, 377, 384}) {
      TOwner owner;
      TMavaMoveableObjectList* m = Rich(owner, kind);
      TMavaFileBuffer first;
      Prepare(first, v);
      m->SaveBinary(first);
      first.Rewind();
      TMavaMoveableObjectList* back = owner.Add();
      // The references between lists are not resolved here, so the second save has to write the
      // same index for a shared position straight from the state that reading leaves.
      back->LoadBinary(first);
      ASSERT_FALSE(first.ReadError) << v;
      // A reader that stops early raises no ReadError; just the position at the end of the data
      // shows that no field was skipped.
      EXPECT_EQ(first.Position(), first.Size()) << "every byte read at " << v;
      EXPECT_EQ(Save(*back, v), Bytes(first)) << "second save differs at " << v;
    }
  }
  EXPECT_EQ(dialogs.Count(), 0u);
}

TEST(MoveableObjects, ReadBackAtTheCurrentVersionKeepsEveryReference) {
  TOwner owner;
  TMavaMoveableObjectList* m = Rich(owner, 4);
  TMavaFileBuffer b;
  Prepare(b, 384);
  m->SaveBinary(b);
  b.Rewind();
  TMavaMoveableObjectList* back = owner.Add();
  back->LoadBinary(b);
  // Needed as a separate step after loading: until then a position knows its sharing partner by
  // SharedWithIndex, which goes back to -1 once the pointer is set.
  ResolveMoveableObjectReferences(owner);
  EXPECT_EQ(back->WeightGroup, owner.Groups[1].get());
  EXPECT_EQ(back->Kind, 4);
  EXPECT_EQ(back->ExtraOption, 9);
  ASSERT_TRUE(back->Picture);
  EXPECT_EQ(back->Picture->Width(), 4);
  ASSERT_EQ(back->PositionCount(), 3);
  EXPECT_EQ(back->Positions(0)->SharedWith, owner.Objects[1].get());
  EXPECT_EQ(back->Positions(0)->SharedWithIndex, -1);
  EXPECT_EQ(back->Positions(2)->Tanks, (std::vector<TTavrenBase*>{owner.TankPtr(2), nullptr}));
  EXPECT_EQ(back->Positions(2)->RotationMaximum.Z, 360.0);
  const TMavaMoveableObject* part = back->Objects(1);
  EXPECT_EQ(part->DefaultPosition, back->Positions(1));
  EXPECT_EQ(part->Tank, owner.TankPtr(0));
  EXPECT_EQ(part->LayerA, LayerAt(2));
  EXPECT_EQ(part->LinkKind, 2);
  EXPECT_EQ(part->BallastWeights[1].Weight, 4.5);
  EXPECT_TRUE(back->Positions(1)->IsAllowed(part));
  EXPECT_TRUE(back->Positions(0)->IsExcluded(part));
  // Position 0 has no allowed list, so it is the exclusion alone that keeps the part out.
  EXPECT_FALSE(back->Positions(0)->MayUse(part));
  ASSERT_EQ(back->PresetCount(), 1);
  const TMavaPresetPos& place = back->Presets(0)->Placements[0];
  // The placement must point at the parts and positions of the list that was read, not at those of
  // the list that was saved.
  EXPECT_EQ(place.Object, back->Objects(0));
  EXPECT_EQ(place.Position, back->Positions(1));
  EXPECT_EQ(place.Rotation.Z, 3.0);
  EXPECT_EQ(back->Presets(0)->Placements[2].Object, nullptr);
}

TEST(MoveableObjects, VersionRulesOfTheRecords) {
  TOwner owner;
  // Kinds unknown to the version are stored as 0.
  const struct {
    // Kind 8 exists from version 354 and kind 7 from 214; one version earlier each is read back as
    // 0. Kind 4 is kept at 206, and at 384 even a value such as 200 passes unchanged.
    std::uint8_t Kind;
    int Version;
    std::uint8_t Read;
  } kinds[] = {{8, 353, 0}, {8, 354, 8}, {7, 213, 0}, {7, 214, 7}, {4, 206, 4}, {200, 384, 200}};
  for (const auto& k : kinds) {
    TMavaMoveableObjectList* m = owner.Add();
    m->Kind = k.Kind;
    TMavaFileBuffer b;
    Prepare(b, k.Version);
    m->SaveBinary(b);
    b.Rewind();
    TMavaMoveableObjectList back(&owner);
    back.LoadBinary(b);
    EXPECT_EQ(back.Kind, k.Read) << int(k.Kind) << " at " << k.Version;
  }

  // Before version 338 a position stores "holds every part" as a Boolean.
  TMavaMoveableObjectList* m = owner.Add();
  m->AddObject();
  m->AddObject();
  m->AddObject();
  m->AddPosition()->MaxObjects = 0;
  m->AddPosition()->MaxObjects = 1;
  m->AddPosition()->MaxObjects = 5;  // cannot be stored before 338: holds one
  TMavaFileBuffer b;
  Prepare(b, 337);
  m->SaveBinary(b);
  b.Rewind();
  TMavaMoveableObjectList back(&owner);
  back.LoadBinary(b);
  // The stored Boolean tells zero from not zero. Zero comes back as 0 and means all three parts; 1
  // and 5 both come back as room for one.
  EXPECT_EQ(back.Positions(0)->MaxObjects, 0);
  EXPECT_EQ(back.Positions(0)->MaxObjectCount(), 3);
  EXPECT_EQ(back.Positions(1)->MaxObjectCount(), 1);
  EXPECT_EQ(back.Positions(2)->MaxObjectCount(), 1);

  // Files before 112 give every position the moveable object's option.
  m->PositionOptionEnabled = true;
  TMavaFileBuffer old;
  Prepare(old, 111);
  m->SaveBinary(old);
  old.Rewind();
  // Reads into a list that already holds the positions of the version 337 record. Loading has to
  // replace them, or the check below would see an old position without the option.
  back.LoadBinary(old);
  EXPECT_TRUE(back.Positions(1)->PositionOption);
}

TEST(MoveableObjects, StoredSizesOfPartsAndPresets) {
  TOwner owner;
  TMavaMoveableObjectList* m = owner.Add();
  TMavaMoveableObject* part = m->AddObject();
  // Saves the part alone, so differences between versions show exactly which fields a version adds
  // or drops.
  auto partSize = [&](int v) {
    TMavaFileBuffer b;
    Prepare(b, v);
    part->SaveBinary(b);
    return b.Size();
  };
  // From 270 to 354 a part carries a Boolean, and from 272 an integer too.
  EXPECT_EQ(partSize(270) - partSize(269), 1);
  EXPECT_EQ(partSize(272) - partSize(269), 5);
  EXPECT_EQ(partSize(355) - partSize(269), 0);
  // name, dropped point, weight, offset, two ends, flag, position, link kind, tank, two layers
  EXPECT_EQ(partSize(269), 4 + 24 + 8 + 24 + 16 + 1 + 4 + 4 + 4 + 8);
  {
    TMavaFileBuffer b;
    Prepare(b, 300);
    part->SaveBinary(b);
    b.Rewind();
    // Belongs to m as its list but is not entered in it, so the list's own parts stay as they are.
    // Version 300 lies in the range with the five extra bytes, which the reader has to step over
    // to reach the end.
    TMavaMoveableObject read(m);
    read.LoadBinary(b);
    EXPECT_EQ(b.Position(), b.Size());
    EXPECT_EQ(read.LinkKind, 0);
    EXPECT_EQ(read.Tank, nullptr);
  }

  TMavaMoveableObjectPosition* fixed = m->AddPosition();
  TMavaMoveableObjectPosition* moving = m->AddPosition();
  moving->Moveable = true;
  // Moveable alone is not enough: without a range above 0.001 the position counts as fixed, and
  // its shift would not be stored at 376.
  moving->MoveMaximum = {1, 0, 0};
  TMavaMoveableObjectPreset* preset = m->AddPreset();
  preset->Placements = {{part, fixed, {1, 1, 1}, {}, 0}};
  auto presetSize = [&](int v) {
    TMavaFileBuffer b;
    Prepare(b, v);
    preset->SaveBinary(b);
    return b.Size();
  };
  // An empty name, the number of placements and two indices give 16 bytes. From 377 shift and
  // rotation are stored in any case (48 more), while 376 adds just the shift of 24, and that for a
  // position that can move.
  EXPECT_EQ(presetSize(376), 4 + 4 + 8) << "no shift for a position that cannot move";
  EXPECT_EQ(presetSize(377), 4 + 4 + 8 + 48);
  preset->Placements[0].Position = moving;
  EXPECT_EQ(presetSize(376), 4 + 4 + 8 + 24);
}

TEST(MoveableObjects, MovingAndTurningNeedARangeAboveOneMillimetre) {
  TMavaMoveableObjectList m;
  TMavaMoveableObjectPosition* p = m.AddPosition();
  const struct {
    bool Moveable, Excluded;
    double RangeX;
    bool CanMoveX;
  } cases[] = {{true, false, 0.0005, false}, {true, false, 0.002, true}, {false, false, 0.002, false},
               {true, true, 0.002, false}};
  for (const auto& c : cases) {
    p->Moveable = c.Moveable;
    p->Excluded = c.Excluded;
    p->MoveMaximum = {c.RangeX, 0, 0};
    EXPECT_EQ(p->CanMoveX(), c.CanMoveX) << c.RangeX;
    EXPECT_EQ(p->CanMove(), c.CanMoveX);
    EXPECT_FALSE(p->CanMoveY());
    // Turning depends on moving too: in the first case the turn range is the full 360, yet a move
    // range of 0.0005 leaves the position unable to turn.
    EXPECT_EQ(p->CanRotateZ(), c.CanMoveX) << "default turn range 0..360";
  }
  p->Moveable = true;
  p->Excluded = false;
  // MoveMaximum still has the 0.002 of the last case, so the position can move and the turn ranges
  // alone decide: 0.0005 about x is too small, 0.002 about y is enough.
  p->RotationMaximum = {0.0005, 0.002, 360};
  EXPECT_FALSE(p->CanRotateX());
  EXPECT_TRUE(p->CanRotateY());
  p->PositionOption = true;
  // The position's own option has no effect until the list enables the option as well.
  EXPECT_FALSE(p->IsOptionActive());
  m.PositionOptionEnabled = true;
  EXPECT_TRUE(p->IsOptionActive());
}

TEST(MoveableObjects, WeightsOfAPart) {
  TMavaMoveableObjectList m;
  TMavaMoveableObject* part = m.AddObject();
  part->Weight = 2;
  part->BallastWeights = {{"A", 1}, {"B", 3}};
  TMavaMoveableObjectPosition* at = m.AddPosition();
  const struct {
    bool Group;
    int Ballast;
    // With WeighAsGroup the part's own weight (2) goes into First and the chosen ballast into
    // Second; without it First is 0 and Second is their sum, 2 + 3 = 5 for ballast 1. The indices
    // -1 and 7 choose no ballast.
    double First, Second;
  } cases[] = {{false, 1, 0, 5}, {true, 1, 2, 3}, {false, -1, 0, 2}, {true, -1, 2, 0}, {false, 7, 0, 2}};
  for (const auto& c : cases) {
    m.WeighAsGroup = c.Group;
    // Start values that no case expects, so an output left unwritten is noticed.
    double first = -1, second = -1;
    part->GetWeights(c.Ballast, first, second);
    EXPECT_EQ(first, c.First) << c.Group << " " << c.Ballast;
    EXPECT_EQ(second, c.Second) << c.Group << " " << c.Ballast;
    // Whatever its name suggests, the two outputs checked here are the same two weights as from
    // GetWeights().
    at->GetWeightAndMoment(part, c.Ballast, first, second);
    EXPECT_EQ(first, c.First);
    EXPECT_EQ(second, c.Second);
  }
}

TEST(MoveableObjects, StackedPartsRiseOneHeightAndGapPerPartBelow) {
  TOwner owner;
  TMavaMoveableObjectList* m = owner.Add();
  m->WeighAsGroup = true;
  TMavaMoveableObjectPosition* p = m->AddPosition();
  p->Location = {5, 0, 1};
  p->StackGap = 0.5;
  for (int i = 0; i < 4; ++i) {
    TMavaMoveableObject* part = m->AddObject();
    part->DefaultPosition = p;
    part->Weight = 1;
    part->SetTank(owner.TankPtr(0));  // 2 m high
  }
  // Assigned directly and not with SetTank(), which would also change the link kind and place the
  // part again in the load cases.
  m->Objects(2)->Tank = nullptr;  // not tank-shaped: not raised, and not counted below others
  EXPECT_EQ(m->Objects(0)->GetLocation().Z, 1.0);
  EXPECT_EQ(m->Objects(1)->GetLocation().Z, 1.0 + 2.5);
  EXPECT_EQ(m->Objects(2)->GetLocation().Z, 1.0);
  // Two tank-shaped parts lie below, each adding 2 m of height and the 0.5 gap: 1 + 5 = 6. Part 2
  // has no tank and adds nothing.
  EXPECT_EQ(m->Objects(3)->GetLocation().Z, 1.0 + 2 * 2.5) << "linear, not 1 + 2.5 + 5";
  // Centre of gravity: the mean of the four locations (equal weights).
  EXPECT_DOUBLE_EQ(m->CentreOfGravity().Z, (1.0 + 3.5 + 1.0 + 6.0) / 4);
  EXPECT_EQ(m->TotalWeight(), 4.0);
  // Without WeighAsGroup the list has no weight of its own, and a part's location falls back to
  // zero instead of its place in the stack.
  m->WeighAsGroup = false;
  EXPECT_EQ(m->TotalWeight(), 0.0);
  EXPECT_EQ(m->Objects(1)->GetLocation().Z, 0.0);
}

TEST(MoveableObjects, ExtentsAndTotalsSkipPartsWithoutAUsablePosition) {
  TOwner owner;
  TMavaMoveableObjectList* m = owner.Add();
  EXPECT_EQ(m->MinimumCoordinate(), 0.0);
  EXPECT_EQ(m->MaximumCoordinate(), 0.0);
  m->WeighAsGroup = true;
  TMavaMoveableObjectPosition* a = m->AddPosition();
  TMavaMoveableObjectPosition* b = m->AddPosition();
  TMavaMoveableObjectPosition* excluded = m->AddPosition();
  a->Location = {20, 0, 0};
  b->Location = {30, 0, 4};
  // Far aft and heavily loaded, so the minimum, the total and the centre would all be clearly
  // wrong if the excluded position counted.
  excluded->Location = {-100, 0, 0};
  excluded->Excluded = true;
  TMavaMoveableObject* p1 = m->AddObject();
  p1->DefaultPosition = a;
  p1->Weight = 3;
  p1->SetTank(owner.TankPtr(1));  // x 10..14, centre 11: ends -1 and +3
  EXPECT_EQ(p1->GetAftEnd(), -1.0);
  EXPECT_EQ(p1->GetForeEnd(), 3.0);
  EXPECT_EQ(p1->LinkKind, 1);
  EXPECT_EQ(p1->GetColor(), 0x101);
  TMavaMoveableObject* p2 = m->AddObject();
  p2->DefaultPosition = b;
  p2->Weight = 1;
  p2->AftEnd = -2;
  p2->ForeEnd = 5;
  EXPECT_EQ(p2->GetColor(), 0x1FFFFFFF);
  TMavaMoveableObject* p3 = m->AddObject();
  p3->DefaultPosition = excluded;
  p3->Weight = 50;
  m->AddObject()->Weight = 70;  // no default position
  // The ends are relative to the part's location: 20 - 1 = 19 is the aftmost, and 30 + 5 = 35 from
  // the other part the foremost.
  EXPECT_EQ(m->MinimumCoordinate(), 19.0);
  EXPECT_EQ(m->MaximumCoordinate(), 35.0);
  // Just 3 + 1 count. The 50 at the excluded position and the 70 without a default position are
  // left out of the total and of the centre, which lies at x = 90 / 4 = 22.5.
  EXPECT_EQ(m->TotalWeight(), 4.0);
  EXPECT_DOUBLE_EQ(m->CentreOfGravity().X, (20 * 3 + 30 * 1) / 4.0);
  EXPECT_DOUBLE_EQ(m->CentreOfGravity().Z, 4 * 1 / 4.0);
  p1->SetTank(nullptr);
  EXPECT_EQ(p1->LinkKind, 0);
}

TEST(MoveableObjects, PossiblePositions) {
  TOwner owner;
  TMavaMoveableObjectList* m = owner.Add();
  TMavaMoveableObjectPosition* fixed = m->AddPosition();
  fixed->MaxObjects = 2;
  fixed->Location = {0, 0, 1};
  TMavaMoveableObjectPosition* moving = m->AddPosition();
  moving->MaxObjects = 2;
  moving->Moveable = true;
  moving->MoveMaximum = {1, 0, 0};
  TMavaMoveableObjectPosition* excluded = m->AddPosition();
  excluded->Excluded = true;
  TMavaMoveableObjectPosition* barred = m->AddPosition();
  TMavaMoveableObject* a = m->AddObject();
  TMavaMoveableObject* b = m->AddObject();
  TMavaMoveableObject* c = m->AddObject();
  barred->SetExcluded(c, true);
  // A position of another moveable object shared with this one.
  TMavaMoveableObjectList* other = owner.Add();
  TMavaMoveableObjectPosition* shared = other->AddPosition();
  shared->SharedWith = m;

  TLoadCase loadCase;
  // Both positions hold their two items and are full. The tops of the boxes, 3.5 and 0.5, are the
  // heights to which a further part would be raised.
  loadCase.Items = {{a, fixed, {0, 0, 0}, {1, 1, 3.5}, false},
                    {b, fixed, {0, 0, 0}, {1, 1, 2.0}, false},
                    {a, moving, {0, 0, 0}, {1, 1, 0.5}, false},
                    {b, moving, {0, 0, 0}, {1, 1, 0.5}, false}};
  TPossiblePositions result;
  c->GetPossiblePositions(result, &loadCase);
  // A full position stays possible if it can move. The excluded position and the one barred to
  // this part drop out; the shared position of the other list follows after the list's own.
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].Position, moving) << "full and fixed: the fixed position is not possible";
  EXPECT_TRUE(result[0].Raised);
  EXPECT_EQ(result[0].Location.Z, 0.5);
  EXPECT_EQ(result[1].Position, shared);
  EXPECT_FALSE(result[1].Raised);

  // With one item there, the fixed position is possible, raised to its top.
  loadCase.Items.erase(loadCase.Items.begin() + 1);
  c->GetPossiblePositions(result, &loadCase);
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0].Position, fixed);
  EXPECT_EQ(result[0].Location.Z, 3.5);
  // The barred position is open to the other parts.
  b->GetPossiblePositions(result, &loadCase);
  // All but the excluded position: fixed, moving, barred and shared.
  EXPECT_EQ(result.size(), 4u);
  c->GetPossiblePositions(result, nullptr);
  EXPECT_TRUE(result.empty());
}

TEST(MoveableObjects, PlacingInLoadingConditions) {
  TOwner owner;
  TMavaMoveableObjectList* m = owner.Add();
  TMavaMoveableObjectPosition* home = m->AddPosition();
  TMavaMoveableObjectPosition* away = m->AddPosition();
  TMavaMoveableObject* a = m->AddObject();
  TMavaMoveableObject* b = m->AddObject();
  a->DefaultPosition = b->DefaultPosition = home;
  TMavaMoveableObjectList* other = owner.Add();
  TMavaMoveableObjectPosition* foreign = other->AddPosition();
  TLoadCase loadCase;
  // The first item stands at a position of its own list away from its default; the second stands
  // at another list's position and carries the flag that SetTank() respects.
  loadCase.Items = {{a, away, {}, {}, false}, {b, foreign, {}, {}, true}};
  // SetTank() gets no load case as an argument and reaches this one through the owner.
  owner.Cases = {&loadCase};

  m->ApplyToLoadCase(&loadCase, false);
  ASSERT_EQ(loadCase.Calls.size(), 2u);
  EXPECT_EQ(loadCase.Calls[0].Position, away);
  EXPECT_EQ(loadCase.Calls[1].Position, home) << "a position of another object gives the default";
  EXPECT_EQ(loadCase.Calls[0].Ballast, -1);
  EXPECT_EQ(loadCase.Calls[0].Value, 1e10);
  loadCase.Calls.clear();
  // With true, the current position is ignored and the part goes to its default. With false above,
  // it kept a position of its own list.
  m->ApplyToLoadCase(&loadCase, true);
  EXPECT_EQ(loadCase.Calls[0].Position, home);

  // Setting a tank places the part's items again, except those with their own flag.
  loadCase.Calls.clear();
  a->SetTank(owner.TankPtr(0));
  b->SetTank(owner.TankPtr(0));
  ASSERT_EQ(loadCase.Calls.size(), 1u);
  EXPECT_EQ(loadCase.Calls[0].Part, a);
  // The part is placed again where its item stands, not at its default position. The calls above
  // did not move it, as the load case just records them.
  EXPECT_EQ(loadCase.Calls[0].Position, away);
}

TEST(MoveableObjects, RemovedTanksAndLayersLeaveNoReference) {
  TOwner owner;
  TMavaMoveableObjectList* m = Rich(owner, 4);
  m->RemoveTank(owner.TankPtr(2));
  // The removed tank's entry disappears from the list, while the empty slot that was there before
  // stays and still counts.
  EXPECT_EQ(m->Positions(0)->Tanks, (std::vector<TTavrenBase*>{nullptr}));
  EXPECT_EQ(m->Positions(0)->TankCount(), 1);
  // Tanks at a position count for a kind that carries them. With kind 0 the count is 0 although
  // the list still has its entry.
  m->Kind = 0;
  EXPECT_EQ(m->Positions(0)->TankCount(), 0);
  m->RemoveTank(owner.TankPtr(0));
  EXPECT_EQ(m->Objects(1)->Tank, nullptr);
  EXPECT_EQ(m->Objects(0)->Tank, owner.TankPtr(1));
  m->RemoveLayer(LayerAt(0));
  EXPECT_EQ(m->Objects(1)->LayerB, nullptr);
  EXPECT_EQ(m->Objects(1)->LayerA, LayerAt(2));

  TMavaMoveableObjectPosition* p = m->Positions(1);
  ASSERT_TRUE(p->AllowedObjects);
  p->SetAllowed(m->Objects(1), true);
  EXPECT_EQ(p->AllowedObjects->size(), 1u) << "no duplicates";
  // Once a position has an allowed list, a part that is not on it may not use the position.
  EXPECT_FALSE(p->MayUse(m->Objects(0)));
  p->SetAllowed(m->Objects(1), false);
  // An absent list means that every part is allowed, so taking out the last entry has to remove
  // the list itself and open the position again.
  EXPECT_FALSE(p->AllowedObjects) << "dropped when empty";
  EXPECT_TRUE(p->MayUse(m->Objects(0)));
}

TEST(MoveableObjects, IndicesOutsideTheirListsGiveNoReference) {
  TOwner owner;
  TMavaMoveableObjectList* m = owner.Add();
  TMavaFileBuffer b;
  Prepare(b, 384);
  // The record is written field by field in the order of version 384, with indices beyond their
  // lists. The order of these calls is the file layout: one call too many or too few shifts
  // everything after it.
  b.AddString("X");
  b.AddInteger(7);  // weight group
  b.AddBoolean(false);
  b.AddBoolean(false);
  b.AddInteger(4);  // kind 4: positions carry tanks
  b.AddInteger(1);  // one position
  b.AddString("P");
  b.AddCoordinate({});
  // MaxObjects is a 16-bit value with the low byte first, here 1.
  b.AddData("\x01\x00", 2);
  b.AddCoordinate({});
  b.AddBoolean(false);
  b.AddBoolean(false);
  b.AddBoolean(false);
  b.AddFloat(0);
  b.AddInteger(55);  // shared with
  b.AddCoordinate({});
  b.AddCoordinate({});
  // The number of tank entries, followed by the entries: -1 for an empty slot and 99 for a tank
  // that does not exist.
  b.AddInteger(2);
  b.AddInteger(-1);
  b.AddInteger(99);  // tanks
  b.AddInteger(1);   // one part
  b.AddString("Q");
  b.AddCoordinate({});
  b.AddFloat(1);
  b.AddCoordinate({});
  b.AddFloat(0);
  b.AddFloat(0);
  b.AddBoolean(false);
  b.AddInteger(3);  // default position
  b.AddInteger(0);
  b.AddInteger(42);  // tank
  b.AddInteger(-1);
  b.AddInteger(-1);
  b.AddBoolean(false);
  // The allowed and excluded lists come after the parts because their entries are part indices.
  // This one has two entries, and the 0 after them is the length of the next list.
  b.AddInteger(2);  // allowed: one out of range, one valid
  b.AddInteger(5);
  b.AddInteger(0);
  b.AddInteger(0);
  b.AddInteger(1);  // a preset with a placement out of range
  b.AddString("S");
  b.AddInteger(1);
  b.AddInteger(9);
  b.AddInteger(-7);
  b.AddCoordinate({});
  b.AddCoordinate({});
  b.AddBoolean(false);
  b.AddByte(0);
  b.Rewind();
  m->LoadBinary(b);
  ASSERT_FALSE(b.ReadError);
  EXPECT_EQ(b.Position(), b.Size());
  ResolveMoveableObjectReferences(owner);
  EXPECT_EQ(m->WeightGroup, nullptr);
  EXPECT_EQ(m->Positions(0)->SharedWith, nullptr);
  // A tank that is not found leaves a null slot, so the number of slots stays as stored. An
  // allowed part that is not found is dropped from its list instead, as checked below.
  EXPECT_EQ(m->Positions(0)->Tanks, (std::vector<TTavrenBase*>{nullptr, nullptr}));
  EXPECT_EQ(m->Objects(0)->DefaultPosition, nullptr);
  EXPECT_EQ(m->Objects(0)->Tank, nullptr);
  // The link kind was written as 0 beside tank index 42. Reading turns it into 1 on account of
  // that index, even though no such tank is found.
  EXPECT_EQ(m->Objects(0)->LinkKind, 1);
  EXPECT_TRUE(m->Positions(0)->IsAllowed(m->Objects(0)));
  EXPECT_EQ(m->Positions(0)->AllowedObjects->size(), 1u);
  EXPECT_EQ(m->Presets(0)->Placements[0].Object, nullptr);
  EXPECT_EQ(m->Presets(0)->Placements[0].Position, nullptr);
}

TEST(MoveableObjects, CraftedCountsAreRefusedWithoutAllocating) {
  TDialogRecorder dialogs;
  TOwner owner;
  TMavaMoveableObjectList* m = Rich(owner, 4);
  const TBytes good = Save(*m, 384);
  // Every 4-byte window made 2^31 - 1 in turn: never a crash, a hang or a huge
  // allocation (the sanitizers watch), and a count beyond the data is an error.
  for (std::size_t at = 0; at + 4 <= good.size(); ++at) {
    TBytes bad = good;
    const std::int32_t huge = 0x7FFFFFFF;
    std::memcpy(bad.data() + at, &huge, 4);
    TMavaFileBuffer b;
    Prepare(b, 384);
    b.SetSize(static_cast<std::int64_t>(bad.size()));
    std::memcpy(b.GetBytes(), bad.data(), bad.size());
    b.Rewind();
    TMavaMoveableObjectList back(&owner);
    back.LoadBinary(b);
    EXPECT_LE(back.PositionCount(), 3);
  }
  TMavaFileBuffer count;
  Prepare(count, 384);
  count.AddString("");
  count.AddInteger(-1);
  count.AddBoolean(false);
  count.AddBoolean(false);
  count.AddInteger(0);
  // The number of positions, with no data after it. It must be refused as an error before a single
  // position is made.
  count.AddInteger(0x7FFFFFFF);
  count.Rewind();
  TMavaMoveableObjectList back(&owner);
  back.LoadBinary(count);
  EXPECT_TRUE(count.ReadError);
  EXPECT_EQ(back.PositionCount(), 0);
}

// The list's picture (a stored picture, as the project settings' report
// picture): thirty bytes announcing 6000 x 6000 pixels are refused before
// they are decoded at every read of the model and of each undo step.
TEST(MoveableObjects, CutShortPictureAnnouncingAHugeSizeIsRefused) {
  TMavaStoredPicture P;
  const auto Huge = cutshort::Gif(6000, 6000), Small = cutshort::Gif(64, 48);
  EXPECT_FALSE(P.LoadFromBytes(Huge.data(), Huge.size()));
  EXPECT_TRUE(P.IsEmpty());
  // Comes from the same helper with just the announced size changed, so it is the size that made
  // the first picture fail.
  ASSERT_TRUE(P.LoadFromBytes(Small.data(), Small.size()));
  EXPECT_EQ(P.Width(), 64);
  EXPECT_EQ(P.Height(), 48);
}

TEST(MoveableObjects, LoadingComputerLayerChecksReportButSave) {
  TDialogRecorder dialogs;
  TOwner owner;
  owner.LoadingComputer = true;
  owner.MissingLayers = 2;
  TMavaMoveableObjectList* m = owner.Add();
  TMavaMoveableObject* part = m->AddObject();
  part->Name = "Hatch cover";
  // Link kind 2 needs both layers. With LayerB still null the save gives one message, and still
  // writes the part.
  part->LinkKind = 2;
  part->LayerA = LayerAt(0);
  const TBytes withMessage = Save(*m, 384);
  ASSERT_EQ(dialogs.Count(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, "Check layer settings of moveable object Hatch cover");
  EXPECT_EQ(dialogs.Messages()[0].Kind, mtError);
  // Layer 1 is the one the owner reports as missing, in two compartments, which adds two messages
  // to the first. LayerA is layer 0 and adds none.
  part->LayerB = LayerAt(1);
  part->Tank = owner.TankPtr(2);
  Save(*m, 384);
  ASSERT_EQ(dialogs.Count(), 3u) << "one message per compartment that lacks the layer";
  EXPECT_EQ(dialogs.Messages()[1].Text, "Tank T2 should include layer L1");
  owner.LoadingComputer = false;
  // Brings the part back to its state at the first save, so the flag is the one difference between
  // the two and the bytes must be equal.
  part->LayerB = nullptr;
  part->Tank = nullptr;
  EXPECT_EQ(Save(*m, 384), withMessage) << "the checks change nothing that is written";
  EXPECT_EQ(dialogs.Count(), 3u);
}

TEST(MoveableObjects, FindPositionAtAPickedPoint) {
  TMavaMoveableObjectList m;
  TMavaMoveableObjectPosition* fixed = m.AddPosition();
  TMavaMoveableObjectPosition* moving = m.AddPosition();
  moving->Moveable = true;
  // Gives this position a range to move in, which makes it the choice when the box decides
  // nothing.
  moving->MoveMaximum = {0, 0, 1};
  TPossiblePositions possible = {{fixed, {50, 0, 0}, false}, {moving, {5, 0, 5}, false}, {fixed, {5, 5, 0}, false}};
  TMavaClipBox box;
  box.Active = true;
  box.Min = {0, -4, 0};
  box.Max = {10, 4, 8};  // middle half: x 2.5..7.5, y -2..2, z 2..6
  // Profile (view 2): the z is the picked one.
  EXPECT_EQ(FindPositionAt(possible, 2, {0, 0, 3}, box), 1);
  possible[1].Location.Z = 7;  // outside: the fixed one at (5, y, 0) is outside too, so view 0 and x = 3 pick it
  possible[2].Location = {9, 0, 4};
  // In view 0 the picked 3, passed as the point's third component, stands for x. The last entry
  // becomes (3, 0, 4) and lies inside, while the others fail on z with 0 and 7.
  EXPECT_EQ(FindPositionAt(possible, 0, {0, 0, 3}, box), 2);
  possible[1].Location.Z = 5;
  // Nothing inside the shrunk box: the first position that can move.
  EXPECT_EQ(FindPositionAt(possible, 2, {0, 0, 7}, box), 1);
  box.Active = false;
  // Without an active box no position can be matched by place, so the first one that can move is
  // taken again.
  EXPECT_EQ(FindPositionAt(possible, 2, {0, 0, 3}, box), 1);
  // With just a fixed position there is nothing to fall back on, and the result is -1.
  EXPECT_EQ(FindPositionAt({possible[0]}, 2, {0, 0, 3}, box), -1);
}
