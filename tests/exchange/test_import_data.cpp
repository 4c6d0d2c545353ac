// Importing chosen objects of another model file: two small models built
// here, the source written to a file and read back by the importer.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>

#include "drawings/MavaStabilityBookChapters.h"
#include "exchange/MavaImportData.h"
#include "loading/MavaLoadCaseList.h"
#include "model/MavaEdit.h"
#include "model/MavaEnumerationTexts.h"
#include "model/MavaMarker.h"
#include "model/MavaPreferences.h"
#include "model/MavaReferenceImage.h"
#include "model/MavaSkeleton.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTankParts.h"
#include "tanks/MavaTanklist.h"

namespace {

// The model's WeightGroups list takes the group through release(), so the returned pointer is
// borrowed and must not be deleted by a test. A lightship group is also taken out of the load
// cases.
TMavaWeightGroup* ImportTestGroup(TTavren& M, const std::string& Name, bool Lightship = false) {
  TMavaWeightGroup* G = TTavrenBase::Create<TMavaWeightGroup>(&M).release();
  M.WeightGroups.Add(G);
  G->SetDescription(Name);
  G->PartOfLightShip = Lightship;
  if (Lightship) G->IncludeInLoadcases = false;
  return G;
}

// AddTank takes the smart pointer and hands back a plain one for the test to fill in. G may be
// null, as in the grain table test, which needs a tank without a group.
TMavaTank* ImportTestTank(TTavren& M, const std::string& Name, TMavaWeightGroup* G) {
  TMavaTank* T = TankListOf(&M)->AddTank(TTavrenBase::Create<TMavaTank>(&M));
  T->Name = Name;
  T->SetWeightGroup(G);
  return T;
}

// P holds the plane's four coefficients, so {1, 0, 0, -10} is the plane x = 10 and {0, 0, 1, -5}
// is z = 5. The name is set apart from the geometry, which lets two models hold the same plane
// under names in different letters.
TMavaSkeletonPlane* ImportTestPlane(TTavren& M, const T3DPlane& P, const std::string& Name) {
  TMavaSkeletonPlane* Plane = M.Skeleton->NewPlane(P);
  Plane->Name = Name;
  return Plane;
}

// Each item gets the same centre of gravity, since the tests tell items apart by name, weight and
// group only.
TMavaWeightItem* ImportTestWeight(TTavren& M, const std::string& Name, double W, TMavaWeightGroup* G) {
  TMavaWeightItem* I = LoadCaseListOf(&M)->AddWeightItem();
  I->Name = Name;
  I->Weight = W;
  I->CentreOfGravity = {10.0, 0.0, 3.0};
  I->SetWeightGroup(G);
  return I;
}

// The kind is set here, before the caller links a tank, weight item or filter to the entry. The
// weight of 2.0 is a filler that a test overrides where the value matters.
TMavaLoadCaseItem* ImportTestEntry(TMavaLoadCase& C, std::uint8_t Kind, const std::string& Name) {
  TMavaLoadCaseItem* I = C.AddItem();
  I->SetKindRaw(Kind);
  I->Name = Name;
  I->Weight = 2.0;
  return I;
}

// Counts messages, not occurrences: a message holding Part twice still counts once. The tests use
// it to prove that a question was asked exactly one time.
int CountContaining(const std::vector<TRecordedMessage>& Messages, const std::string& Part) {
  return static_cast<int>(std::count_if(Messages.begin(), Messages.end(),
                                        [&](const TRecordedMessage& m) { return m.Text.find(Part) != std::string::npos; }));
}

// Members are built in this order and destroyed in reverse, so the temporary home and the dialog
// recorder exist before either model is created and outlive both. An importer made in a test body
// is gone before Target, which it was given by reference.
struct TImportDataFixture : ::testing::Test {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  QTemporaryDir Dir;
  std::unique_ptr<TTavren> Source = TTavren::Create();
  std::unique_ptr<TTavren> Target = TTavren::Create();
  std::string SourceFile;

  // Writes the source and reads it into a new importer of the target.
  std::unique_ptr<TMavaImportData> Load() {
    // The importer sees the source as it was written at this moment, so a test must finish
    // building Source before calling Load(). Later checks on the read copy go through I->Source(),
    // not through Source. A failed read is reported by EXPECT_TRUE but the importer is still
    // returned.
    SourceFile = Dir.path().toStdString() + "/source.ovm";
    const std::vector<std::uint8_t> Bytes = ModelFileBytes(*Source);
    WriteWholeFile(SourceFile, std::string(Bytes.begin(), Bytes.end()));
    auto I = std::make_unique<TMavaImportData>(*Target);
    EXPECT_TRUE(I->LoadSource(SourceFile));
    return I;
  }
  // Looks at direct children only and compares captions letter for letter. It returns null when
  // nothing matches, while several callers dereference the result at once, so the caption given
  // there has to exist in the tree.
  static TImportNode* Child(TImportNode* N, const std::string& Caption) {
    for (auto& C : N->Children)
      if (C->Caption == Caption) return C.get();
    return nullptr;
  }
};

// Follows one ticked tank of a two-tank group through two imports. What the tank depends on, its
// group and bounding planes, must come along the first time and be found in the target the second
// time.
TEST_F(TImportDataFixture, TanksBringTheirGroupOnceAndTheirPlanesWithoutDoubles) {
  TMavaWeightGroup* Ballast = ImportTestGroup(*Source, "Ballast tanks");
  TMavaTank* WB1 = ImportTestTank(*Source, "WB 1", Ballast);
  ImportTestTank(*Source, "WB 2", Ballast);
  ImportTestPlane(*Source, {1, 0, 0, -10}, "BH10");
  ImportTestPlane(*Source, {0, 0, 1, -5}, "DK5");
  auto* Box = static_cast<TMavaTankBoxCompartment*>(
      WB1->AddCompartment(TTavrenBase::Create<TMavaTankBoxCompartment>(Source.get())));
  Box->SetAftBoundary("BH10");
  Box->SetAftTopInsideZ("DK5");
  // Guards the setup: both boundary names must resolve to source planes, or the plane checks
  // further down would prove nothing.
  ASSERT_EQ(Source->Skeleton->PlanesUsing(WB1).size(), 2u);
  // The target has the bulkhead already, named in other letters.
  TMavaSkeletonPlane* Own = ImportTestPlane(*Target, {1, 0, 0, -10}, "bh10");
  // Taken before the import is loaded, so that reading the source can be shown to leave the
  // target's recent files and open folder as they were.
  const std::size_t Groups = Target->WeightGroups.Count();
  const std::string OpenFolder = Target->Preferences->OpenDirectory();
  const auto Recent = Target->Edit->RecentFiles;

  auto I = Load();
  // Read, not claimed nor remembered.
  EXPECT_EQ(QDir(Dir.path()).entryList({"*.lck"}, QDir::Files | QDir::Hidden).size(), 0);
  EXPECT_TRUE(I->Source().Edit->RecentFiles.empty());
  EXPECT_FALSE(I->Source().Edit->Claims.HasClaim());
  EXPECT_EQ(Target->Edit->RecentFiles, Recent);
  EXPECT_EQ(Target->Preferences->OpenDirectory(), OpenFolder);

  TImportNode* Tanks = I->CategoryNode(TImportCategory::Tanks);
  ASSERT_NE(Tanks, nullptr);
  EXPECT_EQ(Tanks->Caption, "Tanks");
  TImportNode* GroupNode = Child(Tanks, "Ballast tanks");
  ASSERT_NE(GroupNode, nullptr);
  ASSERT_EQ(GroupNode->Children.size(), 2u);
  EXPECT_FALSE(I->AnyTicked());
  I->Toggle(*Child(GroupNode, "WB 1"));
  // One of the two tanks is ticked, so the group is partly ticked, and that state carries on up to
  // the category.
  EXPECT_EQ(GroupNode->State, csPartly);
  EXPECT_EQ(Tanks->State, csPartly);
  EXPECT_TRUE(I->AnyTicked());

  I->Import();
  // One plane is imported, not two: BH10 matches the target's bh10 despite the letters, so only
  // DK5 is new. WB 2 was not ticked and stays behind.
  EXPECT_EQ(I->Messages, (std::vector<std::string>{"Imported 1 skeleton planes", "Imported 1 weight groups",
                                                   "Imported 1 tanks"}));
  EXPECT_TRUE(I->Errors.empty());
  // The tick is still set after the first run. A tank is added again under the same name, but the
  // group and both planes are now found in the target and get no message.
  I->Import();
  EXPECT_EQ(I->Messages, std::vector<std::string>{"Imported 1 tanks"});

  TMavaTankList& L = *TankListOf(Target.get());
  ASSERT_EQ(L.TankCount(), 2);
  EXPECT_EQ(Target->WeightGroups.Count(), Groups + 1);
  // Own bh10 plus the imported DK5, still two after the second import.
  EXPECT_EQ(Target->Skeleton->PlaneCount(), 2);
  for (int t = 0; t < 2; ++t) {
    TMavaTank* T = L.Tank(t);
    EXPECT_EQ(T->Name, "WB 1");
    ASSERT_NE(T->GetWeightGroup(), nullptr);
    EXPECT_EQ(T->GetWeightGroup()->Description(), "Ballast tanks");
    // The group must belong to the target model. A pointer left on the source's group would dangle
    // once the importer is destroyed.
    EXPECT_EQ(T->GetWeightGroup()->GetOwnerModel(), Target.get());
    ASSERT_EQ(T->CompartmentCount(), 1);
    EXPECT_EQ(T->GetCompartment(0)->Model(), Target.get());
    // Bounded by the target's own planes, the source's not told of it.
    const auto Used = Target->Skeleton->PlanesUsing(T);
    EXPECT_EQ(Used.size(), 2u);
    EXPECT_NE(std::find(Used.begin(), Used.end(), Own), Used.end());
    EXPECT_TRUE(I->Source().Skeleton->PlanesUsing(T).empty());
  }
  // The source tank's group was not changed by the copies leaving it.
  EXPECT_EQ(static_cast<TMavaWeightGroup*>(I->Source().WeightGroups.Items(I->Source().WeightGroups.Count() - 1))
                ->TankCount(),
            2);
  I.reset();  // the source goes first, as the dialog's does
  Target->Clear();
}

// A grain table does not bring its tank along; it is put on a target tank of the same name. Hold 1
// finds HOLD 1, while Hold 9 has no counterpart and must end up as an error instead of a new tank.
TEST_F(TImportDataFixture, GrainTablesGoToTheSameNamedTankOrReportIt) {
  TMavaWeightGroup* Holds = ImportTestGroup(*Source, "Holds");
  for (const char* Name : {"Hold 1", "Hold 9"}) {
    TMavaTank* T = ImportTestTank(*Source, Name, Holds);
    T->GrainMomentTable = std::make_unique<TMavaGrainMomentTable>(T);
    T->GrainMomentTable->Rows.push_back({1.0, {5.0, 0.0, 1.0}, 12.5});
    T->GrainMomentTable->Rows.push_back({2.0, {5.0, 0.0, 2.0}, 30.0});
  }
  TMavaTank* Own = ImportTestTank(*Target, "HOLD 1", nullptr);
  auto I = Load();
  TImportNode* Grain = I->CategoryNode(TImportCategory::GrainTables);
  ASSERT_NE(Grain, nullptr);
  // Toggling the category ticks the tables below it, which the next check reads from the first
  // child.
  I->Toggle(*Grain);
  EXPECT_EQ(Grain->Children[0]->State, csTicked);
  I->Import();
  EXPECT_EQ(I->Errors, std::vector<std::string>{"Could not find a tank named \"Hold 9\""});
  // The error count comes before the import counts in the messages. Of two ticked tables one is
  // placed and one is reported.
  EXPECT_EQ(I->Messages, (std::vector<std::string>{"Encountered 1 errors", "Imported 1 grain tables"}));
  ASSERT_TRUE(Own->GrainMomentTable);
  ASSERT_EQ(Own->GrainMomentTable->RowCount(), 2);
  EXPECT_EQ(Own->GrainMomentTable->Rows[1].Moment, 30.0);
}

// Covers the questions, the matching by name and the entry kinds in a single import. The source
// mixes an ordinary condition, two templates and two locked conditions, so that one answer has to
// serve both conditions of a sort.
TEST_F(TImportDataFixture, LoadingConditionsAskOnceAndMatchByName) {
  TMavaLoadCaseList& S = *LoadCaseListOf(Source.get());
  TMavaWeightGroup* Stores = ImportTestGroup(*Source, "Stores");
  TMavaTank* FO = ImportTestTank(*Source, "FO 1", ImportTestGroup(*Source, "Fuel"));
  ImportTestTank(*Source, "Missing tank", Stores);
  TMavaWeightItem* Anchor = ImportTestWeight(*Source, "Spare anchor", 4.0, Stores);
  TMavaLoadCase* Loaded = S.AddLoadCase();
  Loaded->SetName("Loaded");
  ImportTestEntry(*Loaded, ikWeightlist, "Anchor")->SetLinkedObject(Anchor);
  ImportTestEntry(*Loaded, ikTankLiquid, "")->LinkTank(FO);
  ImportTestEntry(*Loaded, ikPointLoad, "Provisions")->SetWeightGroup(Stores);
  ImportTestEntry(*Loaded, ikLightship, "")->SetLightshipFilter(S.LightshipFilter(0));
  // This kind is expected to be refused. The error names the linked tank, FO 1, and not the
  // entry's own name Grain.
  ImportTestEntry(*Loaded, ikGrainTrimmed, "Grain")->LinkTank(FO);
  for (const char* Name : {"Base A", "Base B"}) {
    TMavaLoadCase* T = S.AddLoadCase();
    T->SetName(Name);
    TMavaLoadCase* D = S.AddLoadCase();
    D->SetName(std::string(Name) + " derived");
    // Having a condition derived from it is what makes Base A or Base B a template. The derived
    // conditions are not ticked later.
    D->SetTemplate(T);
  }
  for (const char* Name : {"Locked 1", "Locked 2"}) {
    TMavaLoadCase* C = S.AddLoadCase();
    C->SetName(Name);
    C->Locked = true;
    // Both locked conditions refer to the same tank, which the target lacks, so the error list can
    // be checked for repeats.
    ImportTestEntry(*C, ikTankLiquid, "")->LinkTank(TankListOf(Source.get())->FindTank("Missing tank"));
  }
  // The target: a condition of the name with a blank after it and other
  // letters, holding a lightship entry and a point load, and the fuel tank.
  TMavaLoadCaseList& L = *LoadCaseListOf(Target.get());
  TMavaTank* OwnFO = ImportTestTank(*Target, "fo 1", ImportTestGroup(*Target, "Fuel"));
  TMavaLoadCase* Own = L.AddLoadCase();
  Own->SetName("LOADED");
  Own->Name();
  ImportTestEntry(*Own, ikLightship, "")->SetLightshipFilter(L.LightshipFilter(0));
  ImportTestEntry(*Own, ikPointLoad, "Old load");
  // Counted with Own already in the list, so the later difference shows only conditions that the
  // import added.
  const int Conditions = L.Count();

  auto I = Load();
  TImportNode* Cases = I->CategoryNode(TImportCategory::LoadingConditions);
  ASSERT_NE(Cases, nullptr);
  for (const char* Name : {"Loaded", "Base A", "Base B", "Locked 1", "Locked 2"}) I->Toggle(*Child(Cases, Name));
  EXPECT_EQ(Cases->State, csPartly);
  // The answers are given before the import runs and have to stand in the order of the questions:
  // the ticked templates come before the locked conditions.
  Dialogs.Answer(mrNo);   // templates: no
  Dialogs.Answer(mrYes);  // locked: yes
  I->Import();
  EXPECT_EQ(CountContaining(Dialogs.Messages(), "is a template."), 1);
  EXPECT_EQ(CountContaining(Dialogs.Messages(), "Loading condition \"Base A\" is a template. Do you want to "
                                                "import/replace template conditions?"),
            1);
  EXPECT_EQ(CountContaining(Dialogs.Messages(), "Loading condition \"Locked 1\" is locked. Do you want to "
                                                "import/replace locked conditions?"),
            1);
  // The three are Loaded, Locked 1 and Locked 2. The new weight item is Spare anchor, which the
  // target did not have and the weight list entry needs.
  EXPECT_EQ(I->Messages, (std::vector<std::string>{"Imported 3 loading conditions", "Added 1 new weight items"}));
  // One line for the tank missing in two conditions.
  EXPECT_EQ(I->Errors, (std::vector<std::string>{"Unknown weight type \"" +
                                                     [] { std::string t; WeightItemKindText(ikGrainTrimmed, t); return t; }() +
                                                     "\" - \"FO 1\"",
                                                 "Could not find a tank named \"Missing tank\""}));
  // Templates left out; the locked ones and Loaded came in, Loaded reused.
  EXPECT_EQ(L.Count(), Conditions + 2);
  for (int c = 0; c < L.Count(); ++c) EXPECT_EQ(L.LoadCase(c)->Name().find("Base"), std::string::npos);
  EXPECT_EQ(Own->Name(), "Loaded");
  // The order of the entries is not assumed, so the loop picks them out by kind. Both models had a
  // lightship entry in this condition, and a total of one shows that they were not doubled.
  int Lightship = 0;
  bool OldLoad = false;
  TMavaLoadCaseItem* Weight = nullptr;
  TMavaLoadCaseItem* Tank = nullptr;
  for (int e = 0; e < Own->ItemCount(); ++e) {
    TMavaLoadCaseItem* E = Own->Item(e);
    Lightship += E->Kind() == ikLightship;
    OldLoad = OldLoad || E->Name == "Old load";
    if (E->Kind() == ikWeightlist) Weight = E;
    if (E->Kind() == ikTankLiquid) Tank = E;
  }
  EXPECT_EQ(Lightship, 1);
  // A reused condition has its contents replaced, not merged: the target's earlier point load is
  // gone.
  EXPECT_FALSE(OldLoad);
  ASSERT_NE(Weight, nullptr);
  ASSERT_NE(Weight->WeightItem(), nullptr);
  // The entry must point at an item owned by the target's list, not at the source's Spare anchor
  // of the same name.
  EXPECT_EQ(Weight->WeightItem()->Owner, &L);
  EXPECT_EQ(Weight->WeightItem()->Name, "Spare anchor");
  ASSERT_NE(Weight->GetWeightGroup(), nullptr);
  EXPECT_EQ(Weight->GetWeightGroup()->GetOwnerModel(), Target.get());
  ASSERT_NE(Tank, nullptr);
  // FO 1 was matched to the target's own fo 1, so the entry is linked to the existing tank and
  // needs no imported one.
  EXPECT_EQ(Tank->Tank(), OwnFO);
  I.reset();
  Target->Clear();
}

// Importing a lightship filter replaces the weights of the matching group, which loses data in the
// target. The test answers no first and checks that nothing moved, then answers yes and checks the
// replacement.
TEST_F(TImportDataFixture, ALightshipFilterAsksBeforeItReplacesWeights) {
  TMavaWeightGroup* Steel = ImportTestGroup(*Source, "Hull steel", true);
  ImportTestWeight(*Source, "Shell", 300.0, Steel);
  ImportTestWeight(*Source, "Decks", 120.0, Steel);
  LoadCaseListOf(Source.get())->LightshipFilter(0)->Name = "Lightship";
  TMavaLoadCaseList& L = *LoadCaseListOf(Target.get());
  TMavaWeightGroup* Own = ImportTestGroup(*Target, "HULL STEEL", true);
  TMavaWeightItem* Old = ImportTestWeight(*Target, "Old steel", 410.0, Own);
  TMavaLoadCase* C = L.AddLoadCase();
  C->SetName("Arrival");
  // A condition using the item that will be replaced, to see what becomes of an entry whose weight
  // item disappears.
  TMavaLoadCaseItem* Uses = ImportTestEntry(*C, ikWeightlist, "");
  Uses->SetLinkedObject(Old);

  auto I = Load();
  TImportNode* Filters = I->CategoryNode(TImportCategory::Lightship);
  ASSERT_NE(Filters, nullptr);
  I->Toggle(*Filters->Children[0]);
  Dialogs.Answer(mrNo);
  I->Import();
  ASSERT_EQ(Dialogs.Count(), 1u);
  const std::string Question = Dialogs.Messages().back().Text;
  // The question names the group as the target spells it and gives the number of items at stake,
  // here the one Old steel.
  EXPECT_NE(Question.find("\"HULL STEEL\""), std::string::npos) << Question;
  EXPECT_NE(Question.find(" 1 weight items"), std::string::npos) << Question;
  // A refusal still gives a result line, with both counts at zero, and the item and the entry
  // using it are untouched.
  EXPECT_EQ(I->Messages, std::vector<std::string>{"Imported 0 loading filters containing 0 weights"});
  EXPECT_EQ(L.WeightItemCount(), 1);
  EXPECT_EQ(Uses->WeightItem(), Old);

  Dialogs.Answer(mrYes);
  // The filter is still ticked, so the same import can be run again and asks again; the earlier no
  // is not remembered.
  I->Import();
  // One old item goes and two come in, Shell and Decks, both placed in the target's own HULL STEEL
  // group.
  EXPECT_EQ(I->Messages, (std::vector<std::string>{"Replaced 1 weight items of weight group \"HULL STEEL\"",
                                                   "Imported 1 loading filters containing 2 weights"}));
  ASSERT_EQ(L.WeightItemCount(), 2);
  EXPECT_EQ(L.WeightItem(0)->Name, "Shell");
  EXPECT_EQ(L.WeightItem(1)->WeightGroup(), Own);
  // The entry that used the replaced item keeps its weight as a point load.
  EXPECT_EQ(Uses->Kind(), ikPointLoad);
  // 410.0 is the weight of Old steel, not the 2.0 the entry was created with, so the condition
  // keeps its total.
  EXPECT_EQ(Uses->Weight, 410.0);
  I.reset();
  Target->Clear();
}

// These three categories are simple copies without matching by name. Each gets at least one value
// that differs from its neighbours, such as 2.5 and 3.5, so that a default in the copy would be
// noticed.
TEST_F(TImportDataFixture, MarkersImagesAndSilhouettesAreCopied) {
  for (int k = 0; k < 2; ++k) Source->Markers.Add(TTavrenBase::Create<TMavaMarker>(Source.get()).release());
  auto Image = std::make_unique<TMavaReferenceImage>(Source.get());
  Image->Name = "Profile scan";
  Image->ScaleX = 2.5;
  QImage Picture(4, 3, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so it is filled before being encoded. The buffer must
  // be open for writing before save() can put the PNG into Png.
  Picture.fill(Qt::red);
  QByteArray Png;
  QBuffer Out(&Png);
  Out.open(QIODevice::WriteOnly);
  Picture.save(&Out, "PNG");
  ASSERT_TRUE(TakePictureFileBytes(*Image, std::vector<std::uint8_t>(Png.begin(), Png.end()), 3));
  Source->BackgroundImages.push_back(std::move(Image));
  auto W = TTavrenBase::Create<TMavaWindSilhouette>(Source.get());
  W->Name = "Side";
  W->SilhouetteValue = 3.5;
  Source->WindSilhouettes.Add(W.release());
  auto I = Load();
  // Only filled categories are listed (the source's booklet is empty).
  std::vector<TImportCategory> Listed;
  for (const auto& R : I->Roots()) Listed.push_back(R->Category);
  // Lightship is listed although the test added no lightship data to the source. It is left
  // unticked below, so the messages cover just the other three.
  EXPECT_EQ(Listed, (std::vector<TImportCategory>{TImportCategory::Markers, TImportCategory::ReferenceImages,
                                                  TImportCategory::WindSilhouette, TImportCategory::Lightship}));
  for (const auto& R : I->Roots())
    if (R->Category != TImportCategory::Lightship) I->Toggle(*R);
  EXPECT_EQ(I->CategoryNode(TImportCategory::Markers)->State, csTicked);
  I->Import();
  EXPECT_EQ(I->Messages, (std::vector<std::string>{"Imported 2 markers", "Imported 1 reference images",
                                                   "Imported 1 wind silhouettes"}));
  EXPECT_EQ(Target->NumberOfMarkers(), 2);
  ASSERT_EQ(Target->NumberOfBackgroundImages(), 1);
  EXPECT_EQ(Target->BackgroundImage(0)->Name, "Profile scan");
  EXPECT_EQ(Target->BackgroundImage(0)->ScaleX, 2.5);
  // The picture was made 4 wide and 3 high, so a width of 4 shows that the picture came along with
  // the image's settings.
  EXPECT_EQ(Target->BackgroundImage(0)->PictureWidth, 4);
  ASSERT_EQ(Target->WindSilhouettes.Count(), 1);
  EXPECT_EQ(static_cast<TMavaWindSilhouette*>(Target->WindSilhouettes.Items(0))->SilhouetteValue, 3.5);
}

// Imports everything twice and then undoes it in one step. Comparing the whole file byte for byte
// catches leftovers in any part of the model that is saved, without a check for each.
TEST_F(TImportDataFixture, CancelAfterSeveralImportsRestoresTheFileBytes) {
  TMavaWeightGroup* Ballast = ImportTestGroup(*Source, "Ballast tanks");
  ImportTestTank(*Source, "WB 1", Ballast);
  Source->Markers.Add(TTavrenBase::Create<TMavaMarker>(Source.get()).release());
  TMavaLoadCase* C = LoadCaseListOf(Source.get())->AddLoadCase();
  C->SetName("Ballast");
  ImportTestEntry(*C, ikPointLoad, "Crew")->SetWeightGroup(Ballast);
  ImportTestEntry(*C, ikTankLiquid, "")->LinkTank(TankListOf(Source.get())->Tank(0));
  ImportTestTank(*Target, "FO 1", ImportTestGroup(*Target, "Fuel"));
  // The booklets too: the source's chapters land in new documents.
  TMavaStabilityBookNode* Document = StabilityBookOf(Source.get())->Root->CreateChapter(1);
  Document->CreateChapter(11);
  Document->CreateChapter(17);
  StabilityBookOf(Target.get())->Root->CreateChapter(1)->CreateChapter(6);
  // Taken after the target is complete and before the undo object exists; any later change to the
  // setup would make the final comparison fail.
  const std::vector<std::uint8_t> Before = ModelFileBytes(*Target);

  // The undo object has to be made before the first import, since Restore() must lead back to the
  // state ahead of both.
  TMavaUndoObject* Undo = Target->Edit->CreateUndoObject(false, "Import");
  auto I = Load();
  for (const auto& R : I->Roots()) I->Toggle(*R);
  I->Import();
  I->Import();
  EXPECT_FALSE(I->Errors.empty() && I->Messages.empty());
  // The target started with one tank and one document. More tanks, and three documents (its own
  // and one for each import), prove that there is something to undo.
  EXPECT_GT(TankListOf(Target.get())->TankCount(), 1);
  EXPECT_EQ(StabilityBookOf(Target.get())->Root->Count(), 3);
  Undo->Restore();
  Undo->Delete();
  EXPECT_EQ(ModelFileBytes(*Target), Before);
  I.reset();
}

// Point loads tied to a moveable object carry pointers to a part and a position. On import these
// must be swapped for the target's part and position of the same names, or reported when the
// object list is missing.
TEST_F(TImportDataFixture, PointLoadsOfMoveableObjectsFindTheTargetsObjectByName) {
  auto Hatches = [](TTavren& M, const std::string& Object, const std::string& Part, const std::string& Position) {
    TMavaMoveableObjectList* O = LoadCaseListOf(&M)->AddMoveableObject();
    O->Name = Object;
    TMavaMoveableObject* P = O->AddObject();
    P->Name = Part;
    P->Weight = 12.0;
    TMavaMoveableObjectPosition* At = O->AddPosition();
    At->Name = Position;
    At->Location = {20.0, 0.0, 12.0};
    P->DefaultPosition = At;
    return P;
  };
  TMavaMoveableObject* Cover = Hatches(*Source, "Hatch covers", "Cover 1", "Stowed");
  TMavaMoveableObject* Pedestal = Hatches(*Source, "Crane pedestal", "Pedestal", "Aft");
  TMavaLoadCase* C = LoadCaseListOf(Source.get())->AddLoadCase();
  C->SetName("Open hatches");
  for (TMavaMoveableObject* P : {Cover, Pedestal}) {
    TMavaLoadCaseItem* I = ImportTestEntry(*C, ikPointLoad, P->Name);
    I->Position = P;
    // Each list has a single position, so index 0 is the one the lambda created.
    I->Preset = P->Owner->Positions(0);
    I->Weight = 12.0;
  }
  TMavaMoveableObject* Own = Hatches(*Target, "HATCH COVERS", "cover 1", "stowed");
  auto I = Load();
  I->Toggle(*I->CategoryNode(TImportCategory::LoadingConditions));
  I->Import();
  // The target has no list of that name. The error names the list, Crane pedestal, not its part
  // Pedestal.
  EXPECT_EQ(I->Errors, std::vector<std::string>{"Cannot find object list Crane pedestal"});
  TMavaLoadCaseList& L = *LoadCaseListOf(Target.get());
  // The target had no conditions of its own, so index 0 below is the imported Open hatches.
  ASSERT_EQ(L.Count(), 1);
  // The entry the moveable object made for its part is the one reused.
  int Tied = 0;
  for (int e = 0; e < L.LoadCase(0)->ItemCount(); ++e)
    if (TMavaLoadCaseItem* E = L.LoadCase(0)->Item(e); E->Position) {
      EXPECT_EQ(E->Position, Own);
      EXPECT_EQ(E->Preset, Own->Owner->Positions(0));
      ++Tied;
    }
  // Entries without a moveable part are skipped by the loop, so the count is needed as well: zero
  // would mean the cover was never tied, two that it was entered twice.
  EXPECT_EQ(Tied, 1);
}

// The importer is built directly because Load() writes a valid source and expects the read to
// succeed. A failed read must return false, give one message and leave neither tree nodes nor a
// lock file.
TEST_F(TImportDataFixture, ASourceThatCannotBeReadLeavesAnEmptyTree) {
  const std::string Name = Dir.path().toStdString() + "/broken.ovm";
  WriteWholeFile(Name, "not a model at all");
  TMavaImportData I(*Target);
  EXPECT_FALSE(I.LoadSource(Name));
  EXPECT_TRUE(I.Roots().empty());
  EXPECT_EQ(CountContaining(Dialogs.Messages(), "This model contains no data that can be imported."), 1);
  EXPECT_EQ(QDir(Dir.path()).entryList({"*.lck"}, QDir::Files | QDir::Hidden).size(), 0);
}

}  // namespace

// Placed after the unnamed namespace but still able to use its fixture and helpers, which are
// visible in the rest of this source file. It ticks two chapters of one document and expects a new
// document with only those.
TEST_F(TImportDataFixture, BookletChaptersAreCopiedIntoANewDocument) {
  TMavaLoadCase* C = LoadCaseListOf(Source.get())->AddLoadCase();
  C->SetName("Loaded");
  // The number passed to CreateChapter selects the class of the node, and the static casts rely on
  // it: 1 gives a document, 11 an intact stability chapter and 12 an HTML chapter.
  auto* Document = static_cast<TMavaStabilityBookDocument*>(StabilityBookOf(Source.get())->Root->CreateChapter(1));
  Document->Title = "Manual";
  Document->Number = 12;
  auto* Intact = static_cast<TMavaStabilityBookIntactStability*>(Document->CreateChapter(11));
  Intact->Caption = "Intact stability of the conditions";
  Intact->LoadCases = {C};
  Intact->Options.ReportMode2 = 4;
  // Lies one level deeper than the ticked chapter, to show that a chapter brings along what is
  // below it.
  Intact->CreateChapter(12)->Caption = "Below the intact chapter";
  Document->CreateChapter(6);
  auto* Text = static_cast<TMavaStabilityBookHTML*>(Document->CreateChapter(12));
  Text->Lines = {"Sailing instructions"};
  StabilityBookOf(Source.get())->Root->CreateChapter(1)->CreateChapter(14);  // nothing ticked there
  StabilityBookOf(Target.get())->Root->CreateChapter(1)->Caption = "Own document";

  auto I = Load();
  TImportNode* Category = I->CategoryNode(TImportCategory::Documents);
  ASSERT_NE(Category, nullptr);
  ASSERT_EQ(Category->Children.size(), 2u);
  TImportNode* DocumentNode = Category->Children[0].get();
  EXPECT_EQ(DocumentNode->Caption, "Manual");
  // Only the chapters directly under the document are counted here. Children 0 and 2 are ticked
  // and the one between them is left out.
  ASSERT_EQ(DocumentNode->Children.size(), 3u);
  EXPECT_EQ(DocumentNode->Children[0]->Caption, "Intact stability of the conditions");
  I->Toggle(*DocumentNode->Children[0]);
  I->Toggle(*DocumentNode->Children[2]);
  EXPECT_EQ(Category->State, csPartly);
  I->Import();
  // The nested chapter is copied but not counted, and the second source document yields nothing
  // because none of its chapters is ticked.
  EXPECT_EQ(I->Messages, std::vector<std::string>{"Imported 2 chapter(s) in 1 document(s)"});

  TMavaStabilityBookNode* Root = StabilityBookOf(Target.get())->Root.get();
  // The target's own document stays first and the import is appended after it, not merged into it.
  ASSERT_EQ(Root->Count(), 2);
  EXPECT_EQ(Root->Child(0)->Caption, "Own document");
  auto* New = dynamic_cast<TMavaStabilityBookDocument*>(Root->Child(1));
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(New->Title, "Manual");
  // The document node itself was only partly ticked, yet its title and number are carried over to
  // the new document.
  EXPECT_EQ(New->Number, 12);
  ASSERT_EQ(New->Count(), 2);
  auto* Copied = dynamic_cast<TMavaStabilityBookIntactStability*>(New->Child(0));
  ASSERT_NE(Copied, nullptr);
  EXPECT_EQ(Copied->Caption, "Intact stability of the conditions");
  EXPECT_EQ(Copied->Options.ReportMode2, 4);
  EXPECT_TRUE(Copied->LoadCases.empty());  // the source's condition is not the target's
  ASSERT_EQ(Copied->Count(), 1);
  EXPECT_EQ(Copied->Child(0)->Caption, "Below the intact chapter");
  auto* CopiedText = dynamic_cast<TMavaStabilityBookHTML*>(New->Child(1));
  ASSERT_NE(CopiedText, nullptr);
  EXPECT_EQ(CopiedText->Lines, std::vector<std::string>{"Sailing instructions"});
  // The copy survives the target's own file.
  auto Again = TTavren::Create();
  const std::vector<std::uint8_t> Bytes = ModelFileBytes(*Target);
  TMavaFileBuffer B;
  B.AddData(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  // Adding the data leaves the buffer to be set back to its start before LoadBinary reads from it.
  B.Rewind();
  ASSERT_TRUE(Again->LoadBinary(B));
  ASSERT_EQ(StabilityBookOf(Again.get())->Root->Count(), 2);
  EXPECT_EQ(StabilityBookOf(Again.get())->Root->Child(1)->Count(), 2);
}
