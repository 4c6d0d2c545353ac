/*
 * Checks layers in two settings: inside an owner, where they are reordered, deleted and report
 * their changes, and through a file buffer, whose version decides which fields are stored.
 * TTestLayer reaches its siblings through the owner's List and reports by Changed, which logs the
 * layer's ID in the owner. The record tests save a layer, compare bytes or sizes worked out by
 * hand, then rewind the buffer and load it into another layer.
 */
#include <gtest/gtest.h>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaLayerBase.h"
#include "platform/Translate.h"
#include "support/RecordingDialogs.h"

namespace {
struct TOwner;

class TTestLayer : public TMavaLayerWithItems<TSerialObject> {
public:
  TTestLayer(TOwner* Owner) : FOwner(Owner) {}
  static std::unique_ptr<TTestLayer> Create(TOwner* Owner = nullptr) { return Make<TTestLayer>(Owner); }
  TMavaLayerOwnerList* GetOwnerList() const override;
  void Changed() override;

private:
  TOwner* FOwner;
};

// The layers keep the address of this owner and List works on its Layers, so the owner must stay
// in place while they are in use.
struct TOwner {
  std::vector<std::unique_ptr<TTestLayer>> Layers;
  TMavaOwnedLayerList<TTestLayer> List{Layers};
  std::vector<std::int32_t> ChangedIds;
  // Writing LayerID directly logs nothing, so ChangedIds starts empty. The returned pointer
  // survives later growth of Layers, because the vector moves the unique_ptrs and not the layers.
  TTestLayer* Add(std::int32_t Id) {
    Layers.push_back(TTestLayer::Create(this));
    Layers.back()->LayerID = Id;
    return Layers.back().get();
  }
};

TMavaLayerOwnerList* TTestLayer::GetOwnerList() const { return FOwner ? &FOwner->List : nullptr; }
void TTestLayer::Changed() {
  // With the ID logged instead of the pointer, an entry can still be read after Delete has
  // destroyed the layer.
  if (FOwner) FOwner->ChangedIds.push_back(LayerID);
}

struct TItem : TSerialObject {};
}  // namespace

TEST(LayerBase, DefaultsAndDefaultName) {
  auto layer = TMavaLayerBase::Create();
  EXPECT_EQ(layer->GetColor(), 16776960);
  EXPECT_TRUE(layer->GetVisible());
  EXPECT_TRUE(layer->GetSymmetric());
  EXPECT_TRUE(layer->GetShowInLoadCase());
  EXPECT_EQ(layer->AlphaBlend, 255);
  layer->LayerID = 7;
  EXPECT_EQ(layer->GetName(), "Layer 7");
  SetTranslator([](std::string_view s) { return s == "Layer" ? std::string("Laag") : std::string(s); });
  EXPECT_EQ(layer->GetName(), "Laag 7");
  // The translator is shared state outside the layer, so leaving it set would change the default
  // names seen by later tests.
  SetTranslator(nullptr);
  EXPECT_EQ(layer->Name(), "");
}

TEST(LayerBase, SettersReportOnlyRealChanges) {
  TOwner owner;
  TTestLayer* layer = owner.Add(3);
  layer->SetName("Deck");
  EXPECT_EQ(layer->GetName(), "Deck");
  layer->SetName("Deck");
  layer->SetColor(0x123456);
  layer->SetColor(0x123456);
  layer->SetVisible(true);  // already visible
  layer->SetSymmetric(false);
  layer->AlphaBlend = 10;   // a plain field
  // Name, colour and symmetry each changed once; the repeats, the unchanged visibility and the
  // plain field add no entry.
  EXPECT_EQ(owner.ChangedIds, (std::vector<std::int32_t>{3, 3, 3}));
}

TEST(LayerBase, ReorderingAndDelete) {
  TOwner owner;
  TTestLayer* a = owner.Add(1);
  TTestLayer* b = owner.Add(2);
  TTestLayer* c = owner.Add(3);
  // a is already first and c already last, so these moves change nothing and report nothing.
  a->MoveUp();
  c->MoveDown();
  EXPECT_TRUE(owner.ChangedIds.empty());
  c->MoveUp();
  EXPECT_EQ(c->GetLayerIndex(), 1);
  EXPECT_EQ(b->GetLayerIndex(), 2);
  // The order went from 1, 2, 3 to 1, 3, 2 and now becomes 3, 1, 2.
  a->MoveDown();
  EXPECT_EQ(owner.Layers[0].get(), c);
  EXPECT_EQ(owner.ChangedIds, (std::vector<std::int32_t>{3, 1}));
  owner.ChangedIds.clear();
  EXPECT_TRUE(c->Delete());  // c is destroyed here
  ASSERT_EQ(owner.Layers.size(), 2u);
  EXPECT_EQ(owner.Layers[0].get(), a);
  EXPECT_EQ(owner.ChangedIds, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(TMavaLayerBase::Create()->GetLayerIndex(), -1);
}

TEST(LayerBase, AssignGivesAVisibleLayerWithItsOwnIdAndDefaultName) {
  auto source = TMavaLayerBase::Create();
  source->LayerID = 4;
  source->SetName("Keel");
  source->SetVisible(false);
  source->SetColor(0xFF);
  source->Density = 7.85;
  source->AlphaBlend = 128;
  auto target = TTestLayer::Create();
  target->LayerID = 9;
  // The item is a local, so neither the list nor Clear may delete it.
  TItem item;
  target->Items.Add(&item);
  target->Assign(*source);
  EXPECT_TRUE(target->GetVisible());
  EXPECT_EQ(target->GetName(), "Layer 9");
  EXPECT_EQ(target->GetColor(), 0xFF);
  EXPECT_EQ(target->Density, 7.85);
  EXPECT_EQ(target->AlphaBlend, 128);
  EXPECT_EQ(target->NumberOfItems(), 1);
  target->Clear();
  EXPECT_EQ(target->NumberOfItems(), 0);
  EXPECT_EQ(target->LayerID, 9);
}

namespace {
std::vector<std::uint8_t> Bytes(const TMavaFileBuffer& B) { return {B.GetBytes(), B.GetBytes() + B.Size()}; }

std::unique_ptr<TMavaLayerBase> SampleLayer() {
  auto layer = TMavaLayerBase::Create();
  layer->SetName("A");
  layer->LayerID = 2;
  layer->SetColor(0x010203);
  layer->SetVisible(false);
  layer->SetDevelopable(false);
  layer->SetUseInHydrostatics(false);
  layer->Density = 1.5;
  layer->Thickness = 0.25;
  layer->SetShowInLinesplan(false);
  layer->AlphaBlend = 0x7F;
  layer->SetShowInLoadCase(false);
  return layer;
}
}  // namespace

TEST(LayerBase, RecordLayoutAtGatedVersions) {
  // Fv300: every field but the UTF-16 name, laid out by hand.
  TMavaFileBuffer buffer;
  buffer.Version = Fv300;
  SampleLayer()->SaveBinary(buffer);
  // Name length and letter, ID, colour with its low byte first, then five flags: 5 + 4 + 4 + 5 =
  // 18 bytes.
  std::vector<std::uint8_t> expected = {1, 0, 0, 0, 'A', 2, 0, 0, 0, 3, 2, 1, 0, 0, 1, 0, 1, 0};
  for (double v : {1.5, 0.25}) {
    std::uint8_t b[8];
    std::memcpy(b, &v, 8);
    expected.insert(expected.end(), b, b + 8);
  }
  expected.insert(expected.end(), {0, 0x7F, 0});
  EXPECT_EQ(Bytes(buffer), expected);

  // Fv260 stores AlphaBlend in four bytes and has no ShowInLoadCase; Fv299 one byte.
  TMavaFileBuffer at260, at299;
  at260.Version = Fv260;
  at299.Version = Fv299;
  SampleLayer()->SaveBinary(at260);
  SampleLayer()->SaveBinary(at299);
  EXPECT_EQ(at260.Size(), 39);
  EXPECT_EQ(at299.Size(), 36);
  // AlphaBlend starts after those 18 bytes, two doubles and one flag: 18 + 16 + 1 = 35, and its
  // four bytes make 39.
  EXPECT_EQ(Bytes(at260)[35], 0x7F);
  auto back = TMavaLayerBase::Create();
  at260.Rewind();
  back->LoadBinary(at260);
  EXPECT_EQ(back->AlphaBlend, 0x7F);
  EXPECT_TRUE(back->GetShowInLoadCase());  // kept from before the read
  EXPECT_EQ(at260.Position(), at260.Size());
}

TEST(LayerBase, OldRecordsLeaveDefaults) {
  TMavaFileBuffer buffer;
  buffer.Version = Fv170;
  SampleLayer()->SaveBinary(buffer);
  EXPECT_EQ(buffer.Size(), 5 + 4 + 4 + 3);
  auto layer = TMavaLayerBase::Create();
  layer->Density = 9;  // overwritten by the defaults of an old record
  buffer.Rewind();
  layer->LoadBinary(buffer);
  EXPECT_FALSE(buffer.ReadError);
  EXPECT_EQ(layer->Name(), "A");
  EXPECT_EQ(layer->LayerID, 2);
  EXPECT_EQ(layer->GetColor(), 0x010203);
  EXPECT_FALSE(layer->GetVisible());
  EXPECT_TRUE(layer->GetUseForIntersections());
  // The sample had this flag off, but the old record does not hold it, so the load sets the
  // default instead.
  EXPECT_TRUE(layer->GetUseInHydrostatics());
  EXPECT_TRUE(layer->GetShowInLinesplan());
  EXPECT_EQ(layer->Density, 0.0);
  EXPECT_EQ(layer->Thickness, 0.0);
  EXPECT_EQ(layer->AlphaBlend, 255);
  EXPECT_TRUE(layer->GetShowInLoadCase());
}

TEST(LayerBase, NamesBeyondAsciiSurviveTheCurrentVersion) {
  const std::string name = "Dæk 甲板 ⚓";
  auto layer = TMavaLayerBase::Create();
  layer->SetName(name);
  TMavaFileBuffer buffer;
  buffer.Version = CurrentVersion;
  layer->SaveBinary(buffer);
  // UTF-16LE: byte count, then code units ("D" first).
  std::int32_t count;
  std::memcpy(&count, buffer.GetBytes(), 4);
  // Eight characters, each one UTF-16 code unit, make 16 bytes; a character that needs a surrogate
  // pair would count twice.
  EXPECT_EQ(count, 2 * 8);
  EXPECT_EQ(buffer.GetBytes()[4], 'D');
  EXPECT_EQ(buffer.GetBytes()[5], 0);
  buffer.Rewind();
  auto back = TMavaLayerBase::Create();
  back->LoadBinary(buffer);
  EXPECT_EQ(back->Name(), name);
  // Below Fv447 the name is Windows-1252: what it cannot hold is dropped.
  TMavaFileBuffer old;
  old.Version = Fv446;
  layer->SaveBinary(old);
  old.Rewind();
  back->LoadBinary(old);
  // The spaces around the dropped characters remain, hence two at the end.
  EXPECT_EQ(back->Name(), "Dæk  ");
}

TEST(LayerBase, TruncatedRecordReadsAsZerosWithOneMessage) {
  TDialogRecorder dialogs;
  TMavaFileBuffer buffer;
  buffer.Version = CurrentVersion;
  SampleLayer()->SaveBinary(buffer);
  TMavaFileBuffer shortBuffer;
  shortBuffer.Version = CurrentVersion;
  shortBuffer.AddData(buffer.GetBytes(), 10);
  shortBuffer.Rewind();
  auto layer = TMavaLayerBase::Create();
  layer->LoadBinary(shortBuffer);
  EXPECT_TRUE(shortBuffer.ReadError);
  // Several fields lie beyond the ten bytes, yet the failed reads together may show just one
  // message.
  EXPECT_EQ(dialogs.Count(), 1u);
  // A new layer is visible, so false comes from the zero that the read gave.
  EXPECT_FALSE(layer->GetVisible());
}
