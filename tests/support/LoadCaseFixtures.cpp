/*
 * Fills a model with linked loading data from the bottom up: the weight group and tanks first,
 * then the moveable object, options, weight-list entry and cranes, and last the three conditions
 * whose items point to them. That order matters, since the items are linked through the pointers
 * made earlier. The returned struct gives tests direct access to the main objects; it holds plain
 * pointers, so they are usable just as long as the model keeps those objects.
 */
#include "LoadCaseFixtures.h"

#include "model/MavaWeightGroup.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

TLoadCaseExample BuildLoadCaseExample(TTavren& M) {
  TLoadCaseExample E;
  TMavaLoadCaseList& L = *LoadCaseListOf(&M);
  // Without release() the temporary smart pointer would destroy the group at the end of the
  // statement and leave E.Group dangling.
  E.Group = TTavrenBase::Create<TMavaWeightGroup>(&M).release();
  M.WeightGroups.Add(E.Group);
  E.Group->SetDescription("Deck stores");
  const char* TankNames[2] = {"WB 1", "FO 2"};
  for (int i = 0; i < 2; ++i) {
    E.Tanks[i] = TankListOf(&M)->AddTank(TTavrenBase::Create<TMavaTank>(&M));
    E.Tanks[i]->Name = TankNames[i];
    // Gives 1.025 for the first tank and 0.925 for the second, so a mix-up of the two is visible.
    E.Tanks[i]->Density = 1.025 - 0.1 * i;
    E.Tanks[i]->SetWeightGroup(E.Group);
  }

  E.Object = L.AddMoveableObject();
  E.Object->Name = "Hatch covers";
  E.Object->Kind = 4;  // its positions hold tanks
  TMavaMoveableObject* Part = E.Object->AddObject();
  Part->Name = "Cover 1";
  Part->Weight = 12.0;
  Part->SetTank(E.Tanks[1]);
  TMavaMoveableObjectPosition* Stowed = E.Object->AddPosition();
  Stowed->Name = "Stowed";
  Stowed->Location = {20.0, 0.0, 12.0};
  Stowed->Tanks = {E.Tanks[0]};

  L.Options.HeelAngles.SetValues({0, 10, 20, 35});
  L.Options.IncludeShiftOfCOG = false;
  L.Options.ShowStabilityLimits = true;
  L.Options.FreeTrim = false;
  L.Options.HydrostaticsHeel = 2;
  L.Options.DefaultHeelingSide = phStarboard;
  L.Options.HopperStability = 0;
  L.Options.HopperCalculations = 1;
  L.Options.HopperLiquidDensity = 1.3;
  L.Options.HopperSolidDensity = 2.1;
  L.Options.ReportOptions.ReportFlag3 = true;
  L.Options.SetFSCThresholdValue(0.95);
  L.Options.FSCThreshold = ftCustom;
  L.Options.IncludeMarkersInReport = true;
  L.Options.KestrumShowProjectSettings = true;
  L.Options.CalculateFSMEvenKeel = false;
  // Turns off the even flags 0, 2, up to 12, and leaves the odd ones as they were, so neighbouring
  // flags can be told apart if they start out on.
  for (int i = 0; i < 13; i += 2) L.Display.Flags[i] = false;
  L.LightshipFilter(0)->Name = "Lightship incl. cranes";
  // A weight-list entry for the "Weightlist" items.
  TMavaWeightItem* Entry = L.AddWeightItem();
  Entry->Name = "Spare anchor";
  Entry->Weight = 4.0;
  Entry->CentreOfGravity = {60.0, 0.0, 7.5};
  Entry->WeightPerCondition = true;
  Entry->SetWeightGroup(E.Group);
  TMavaLoadCraneBase* Crane = L.Cranes.AddNew(&L);
  Crane->Name = "Provision crane";
  Crane->Positions.push_back({"Aft", {10.0, 4.0, 8.0}});
  Crane->Positions.push_back({"Forward", {60.0, 4.0, 8.0}});
  TMavaLoadCraneBase* AFrame = L.AFrames.AddNew(&L);
  AFrame->Name = "Stern A-frame";

  TMavaLoadCase* A = E.Departure = L.AddLoadCase();
  A->SetName("Departure");
  A->Description = "Leaves port\nfully loaded";
  A->StoredFlag1 = true;
  A->Settings.Density = 1.02;
  A->Settings.UseDensity = true;
  A->Settings.RecalculateOverflowTanks = 1;
  A->Settings.KeptValue1 = 7;
  A->Settings.KeptValue2 = 3;
  A->Settings.Wave.Active = true;
  A->Settings.AverageCrestTrough = true;
  // The loop includes ikCraneLoad itself. Most values below are worked out from k, so that a
  // swapped item or field shows: kind 4 weighs 5.5, has its centre at (14, 2, 3) and its limits at
  // 13 and 15.
  for (std::uint8_t k = 0; k <= ikCraneLoad; ++k) {
    TMavaLoadCaseItem* I = A->AddItem();
    I->SetKindRaw(k);
    I->Name = "Item " + std::to_string(k);
    I->Weight = 1.5 + k;
    I->CentreOfGravity = {10.0 + k, 0.5 * k, 2.0 + 0.25 * k};
    I->AftLimit = 9.0 + k;
    I->ForwardLimit = 11.0 + k;
    I->Density = 1.0 + 0.01 * k;
    // The remainder keeps the mode within 0 to 5: kind 7 gets mode 1.
    I->FreeSurfaceMode = static_cast<std::uint8_t>(k % 6);
    I->FreeSurfaceMoment = 0.1 * k;
    I->FillingMode = k % 2;
    // Odd kinds get mode 1 and a value, such as 43 for kind 3; even kinds get mode 0 and no
    // filling.
    I->FillingValue = I->FillingMode ? 40.0 + k : 0.0;
    if (IsTankKind(k)) I->LinkTank(E.Tanks[k % 2]);
    if (k == ikLightship) I->LinkFilter(L.LightshipFilter(0));
    // Tank items and the light ship are left out here; they are tied to a tank or a filter above
    // instead.
    if (!IsTankKind(k) && k != ikLightship) I->SetWeightGroup(E.Group);
    if (k == ikCrane) I->LinkCrane(Crane);
    if (k == ikAFrame) I->LinkCrane(AFrame);
    if (k == ikWeightlist) I->LinkWeightItem(Entry);
    if (k == ikCrane || k == ikAFrame) {
      TMavaCraneProperties& C = I->CraneProperties;
      // Crane was given two positions above, so 1 is the last valid index; the A-frame was given
      // none and keeps 0.
      C.PositionIndex = k == ikCrane ? 1 : 0;
      C.FirstAngle = 30.0 + k;
      C.SecondAngle = 45.0;
      C.HookDrop = 2.0;
      C.HookValue = 1.5;
      C.JibAngle = 10.0;
      C.Extension = 2.5;
      C.CraneMode = 1;
      C.KeptFlag = false;
      C.KeptByte = 4;
      C.SWLCurve = 2;
      C.KeptByte2 = 9;
    }
    if (k == ikPointLoad) {
      // Part and Stowed both belong to E.Object, so the item refers to a part and a position of
      // the same moveable object.
      I->Position = Part;
      I->Preset = Stowed;
      I->PlacementItem = true;
      I->PlacementOffset = {0.5, 0.0, 0.1};
      I->PlacementAngles = {0.0, 0.0, 90.0};
      I->BallastIndex = 0;
    }
  }

  TMavaLoadCase* B = E.Arrival = L.AddLoadCase();
  B->SetName("Arrival");
  B->SetTemplate(A);
  // Runs over Departure's items while adding to Arrival, so the count stays fixed during the loop.
  // TemplateItem is set after Assign, so nothing that Assign copies can replace the link to the
  // source item.
  for (std::int32_t i = 0; i < A->ItemCount(); ++i) {
    TMavaLoadCaseItem* I = B->AddItem();
    I->Assign(*A->Item(i), false);
    I->TemplateItem = A->Item(i);
  }
  // Gets no TemplateItem, which leaves Arrival with one item more than its template.
  TMavaLoadCaseItem* Own = B->AddItem();
  Own->Name = "Provisions";
  Own->Weight = 0.75;
  Own->CentreOfGravity = {5.0, -1.0, 3.0};
  Own->SetWeightGroup(E.Group);

  TMavaLoadCase* C = E.Ballast = L.AddLoadCase();
  C->SetName("Ballast");
  C->Locked = true;
  C->SetDefault(true);
  // The two items here are tied through SetLightshipFilter and SetLinkedObject without setting a
  // kind first, while Departure's items take SetKindRaw and the Link calls, so both ways are used.
  C->AddItem()->SetLightshipFilter(L.LightshipFilter(0));
  TMavaLoadCaseItem* Water = C->AddItem();
  Water->SetLinkedObject(E.Tanks[0]);
  Water->Weight = 80.0;
  return E;
}

// Makes a new group on each call, without looking for one that already has this name. The pointer
// returned is for use while the model's list holds the group, not for the caller to delete.
TMavaWeightGroup* AddWeightGroup(TTavren& Model, const char* Name, bool Lightship) {
  auto* G = TTavrenBase::Create<TMavaWeightGroup>(&Model).release();
  G->SetDescription(Name);
  G->PartOfLightShip = Lightship;
  Model.WeightGroups.Add(G);
  return G;
}
