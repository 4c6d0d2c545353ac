// The model file: header, versions, refusals, damaged files and the
// round trip of a filled model at the versions where sections change.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "loading/MavaBallastWaterExchange.h"
#include "loading/MavaIncliningTest.h"
#include "model/MavaCFDMesh.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenSections.h"
#include "model/TavrenUnit.h"
#include "support/HullFixtures.h"
#include "support/ModelFileRoundTrip.h"
#include "support/RecordingDialogs.h"
#include "surface/MavaSubdivisionSurface.h"
#include "model/MavaWeightGroup.h"

namespace {

std::vector<std::uint8_t> Bytes(const TMavaFileBuffer& B) {
  return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
}

// Encodes one flat colour in memory. The result depends on the installed Qt JPEG encoder, so tests
// compare it only with the bytes held by the model that was filled, not with a fixed array.
// QBuffer writes straight into Data, which therefore has to outlive it.
std::vector<std::uint8_t> JpegBytes(int W, int H) {
  QImage Image(W, H, QImage::Format_RGB32);
  Image.fill(0x336699);
  QByteArray Data;
  QBuffer Out(&Data);
  Out.open(QIODevice::WriteOnly);
  Image.save(&Out, "JPG");
  return std::vector<std::uint8_t>(Data.begin(), Data.end());
}

// A model with every section this unit writes itself filled with values
// other than the defaults.
void Fill(TTavren& M) {
  // The grid comes first because later lines take control point 4 and layer 0 from this surface.
  AddQuadGrid(*M.Surface, 3, 2, 0.5);
  M.SetPrecision(FpHigh);
  M.SetActiveControlPoint(M.Surface->GetControlPoint(4));
  M.SnapshotFileName = "/ships/earlier.ovm";
  auto& D = *M.Display;
  D.SetModelView(TMavaModelView::MvBoth);
  D.SetShowGrid(false);
  D.SetCurvatureScale(2.5);
  D.SetShowControlCurves(false);
  D.SetCursorIncrement(0.25);
  D.ShowHydrostSectionalAreas = true;
  D.ShowHydrostPrismCoeff = false;
  D.SetShowFlowlines(false);
  D.SetShowCriticalPoints(false);
  D.SetShowMarkerPoints(false);
  D.SetShowDXFBackground(false);
  D.SetShowFrameNumbers(false);
  D.SetShowBackgroundImages(false);
  D.SetShowWeightEstimate(false);
  // release() ends the unique_ptr's ownership, so from here on the pointer lives only through the
  // list it is added to. The weight group below is handed over the same way.
  auto* Cfd = TTavrenBase::Create<TMavaCFDMesh>(&M).release();
  M.CFDMeshes.Add(Cfd);
  Cfd->Name = "Bow fan";
  Cfd->GridType = TMavaCFDMesh::GtBowFan;
  Cfd->ExtraRows = 2;
  Cfd->CloseTop = true;
  auto* Group = TTavrenBase::Create<TMavaWeightGroup>(&M).release();
  // A new model already holds two weight groups, so this one becomes index 2.
  // WhatAFilledModelKeeps looks it up there.
  M.WeightGroups.Add(Group);
  Group->SetDescription("Cargo ü");
  Group->Color = 0x00123456;
  Group->Kind = 10;
  Group->Role = 1;
  Group->Factors[0] = 0.5;
  Group->Factors[3] = 0.75;
  Group->FSCThreshold = 2.0;
  Group->Flag212 = true;
  auto Image = std::make_unique<TMavaReferenceImage>(&M);
  Image->Name = "Profile scan";
  Image->View = FvProfile;
  Image->ScaleX = Image->ScaleY = 0.5;
  Image->Origin.PixelX = 4.0;
  Image->Origin.PixelY = 6.0;
  Image->Alpha = 200;
  Image->Transparent = true;
  Image->TransparentColor = 0x00FF00;
  Image->KeepInBack = false;
  Image->Distance = -1.5;
  Image->Flags = 1 | 8;
  // The picture bytes are needed for the image to survive at all: an image without them is dropped
  // on reading. Width and height repeat the size passed to JpegBytes.
  Image->PictureBytes = JpegBytes(16, 8);
  Image->PictureWidth = 16;
  Image->PictureHeight = 8;
  M.BackgroundImages.push_back(std::move(Image));
  M.ProjectSettings->SetProjectName("Coaster 86");
  M.ProjectSettings->BasePlaneHeight = 0.125;
  M.ProjectSettings->TransverseReference = TMavaProjectTrvRefPoint::TrSB;
  M.ProjectUnits->Dimensions()->Decimals = 4;
  M.ProjectUnits->Power()->Decimals = 0;
  M.Launching->Length1 = 80.5;
  M.Launching->Cradle.Clear();
  TMavaLaunchingDragForce* Force = M.Launching->AddDragForce();
  Force->X = 12.0;
  Force->Value = 3.5;
  M.Skeleton->FrameTable.ZeroPosition = -2.5;
  M.Skeleton->FrameTable.Reversed = true;
  // The figures of the two items agree with each other: -5 times 600 is -3000, and 25 further
  // steps of 600 end at 12000. The spacing of 550 belongs to the second item.
  M.Skeleton->FrameTable.Items.push_back({-5, 600.0, -3000.0});
  M.Skeleton->FrameTable.Items.push_back({20, 550.0, 12000.0});
  M.Skeleton->Settings.SkeletonFlag3 = false;
  auto& Drawing = *M.DraftMarkArrangement;
  Drawing.GrayScale = true;
  Drawing.ViewPlacement = 1;
  Drawing.ShowLegend = true;
  Drawing.ShowReferenceImages = false;
  // This is a pointer into the model's own surface. After reading it has to point at the layer of
  // the new model, which WhatAFilledModelKeeps checks by identity.
  Drawing.Layers.push_back(M.Surface->GetLayer(0));
  M.CriticalPoints->Drawing.ShadedHull = false;
  auto& Test = *IncliningTestOf(&M);
  Test.ShipName = "Coaster";
  Test.TestDate = 46000.5;
  Test.Notes = "calm";
  Test.MooringLinesSlack = true;
  Test.TestKind = 1;
  Test.LightshipVCG = 4.25;
  Test.WaterDensity = 1.0125;
  Test.DraftMid.DraftSB = 2.5;
  Test.DraftForward.KeelHeight = 0.75;
  Test.Arrangement.ShowCreases = false;
  M.BallastWaterExchange->PumpCapacity = 250.0;
  M.BallastWaterExchange->ReportKind = 0;
  BallastWaterExchangeOf(&M)->AddCondition();
  BallastWaterExchangeOf(&M)->AddCondition();
  auto& R = *M.ResistanceComponent;
  R.MaxSpeed = 14.5;
  R.OutputKind = 2;
  R.Booleans[0] = false;
  R.Integers[0] = 3;
  R.Floats[36] = 1.5;  // thrust-line distance, stored from 255
  R.Selected[3] = false;
  M.ProbOilOutflow->Depth = 7.5;
  M.ProbOilOutflow->StoredCount = 3;
  // The later group is put before group 0 on purpose: a reader that rebuilt the list in the
  // model's group order, and not in the stored order, would be noticed.
  M.ProbOilOutflow->WeightGroups.push_back(Group);
  M.ProbOilOutflow->WeightGroups.push_back(M.WeightGroup(0));
  M.TankList->Display[2] = false;
  M.TankList->Display[8] = false;
  M.TankList->PermeabilityInFSM = false;
  M.TankList->Arrangement.StoredFlag = false;
  M.TankList->Arrangement.ShowLegend = false;
  M.TonnageCalculation->FirstValue = 1234.5;
  M.TonnageCalculation->SecondInteger = 7;
  M.TonnageCalculation->FirstParameters.push_back({"Volume", 88.25});
  M.TonnageCalculation->SecondParameters.push_back({"Deck", 2.0});
  M.DraftSurvey->HasSurvey = true;
  M.DraftSurvey->SurveyText2 = "Hamburg";
  M.DraftSurvey->SecondSurvey.Reading3.ReadingValues[1] = 3.25;
  M.DraftSurvey->SecondSurvey.Weights.push_back({"Ballast", 120.5});
}

// Returns the model even when reading failed, so that a test can look at what a refusal leaves
// behind; Ok is the only sign of failure. The buffer is passed just as the writing left it, and
// the tests rely on LoadBinary to start at its first byte.
std::unique_ptr<TTavren> Read(TMavaFileBuffer& B, bool* Ok = nullptr) {
  auto M = TTavren::Create();
  const bool Result = M->LoadBinary(B);
  if (Ok) *Ok = Result;
  return M;
}

// The version is set on the model, and SaveBinary takes it from there. It stays set afterwards, so
// a model saved several times needs this call for each version.
void Save(TTavren& M, std::uint16_t Version, TMavaFileBuffer& B) {
  M.SetFileVersion(Version);
  M.SaveBinary(B);
}

}  // namespace

// Compares a first save with the save of the model read from it. This shows that reader and writer
// agree at each version, but a field that both leave out would go unnoticed here;
// WhatAFilledModelKeeps checks the values themselves.
TEST(ModelFile, RoundTripAtTheGateVersions) {
  TDialogRecorder Dialogs;
  // Several versions stand in pairs on either side of a change, such as 21 and 22, 26 and 27, 146
  // and 147, or 348 and 349, so that the last file with the old layout and the first with the new
  // one are both read.
  for (std::uint16_t v : {0, 9, 11, 16, 20, 21, 22, 26, 27, 30, 56, 118, 146, 147, 157, 206, 308, 336, 348, 349, 384}) {
    auto M = TTavren::Create();
    Fill(*M);
    TMavaFileBuffer First;
    Save(*M, v, First);
    EXPECT_FALSE(M->GetFileChanged()) << v;
    bool Ok = false;
    auto Back = Read(First, &Ok);
    ASSERT_TRUE(Ok) << "version " << v;
    EXPECT_FALSE(First.ReadError) << v;
    // LoadBinary can succeed and still stop early, so the position is checked as well. Only a
    // loading-computer file is expected to leave bytes unread, as
    // LoadingComputerFileStopsAfterItsData shows.
    EXPECT_EQ(First.Position(), First.Size()) << "every byte read at version " << v;
    EXPECT_EQ(Back->GetFileVersion(), v);
    EXPECT_FALSE(Back->GetFileChanged());
    TMavaFileBuffer Second;
    // Calls SaveBinary directly and not Save: the version must come from the file just read,
    // otherwise the two buffers would differ.
    Back->SaveBinary(Second);
    EXPECT_EQ(Bytes(First), Bytes(Second)) << "second save differs at version " << v;
  }
  EXPECT_EQ(Dialogs.Count(), 0u);
}

TEST(ModelFile, WhatAFilledModelKeeps) {
  auto M = TTavren::Create();
  Fill(*M);
  TMavaFileBuffer B;
  Save(*M, 384, B);
  auto Back = Read(B);
  EXPECT_EQ(Back->GetPrecision(), FpHigh);
  // The level is one above the precision's number. FpHigh is 2, as the low byte in
  // DamagedValuesAreReadErrors shows, so the surface is subdivided to level 3.
  EXPECT_EQ(Back->Surface->SubdivisionLevel, FpHigh + 1);
  EXPECT_TRUE(Back->SurfaceIsBuilt()) << "reading subdivides at once";
  ASSERT_NE(Back->GetActiveControlPoint(), nullptr);
  // The point is compared by its index because the two models hold different objects; the grid
  // point at index 4 was made active in Fill.
  EXPECT_EQ(Back->Surface->ControlPoints.IndexOf(Back->GetActiveControlPoint()), 4);
  EXPECT_EQ(Back->SnapshotFileName, "/ships/earlier.ovm");
  EXPECT_EQ(Back->Display->ModelView(), TMavaModelView::MvBoth);
  EXPECT_EQ(Back->Display->CursorIncrement(), 0.25);
  EXPECT_FALSE(Back->Display->ShowWeightEstimate());
  // The two default groups plus the one added by Fill. Reading has to replace the defaults of the
  // new model and not append to them, which would give five.
  ASSERT_EQ(Back->NumberOfWeightGroups(), 3);
  EXPECT_EQ(Back->WeightGroup(2)->Description(), "Cargo ü");
  EXPECT_EQ(Back->WeightGroup(2)->Kind, 10);
  ASSERT_EQ(Back->NumberOfBackgroundImages(), 1);
  EXPECT_EQ(Back->BackgroundImage(0)->Name, "Profile scan");
  EXPECT_EQ(Back->BackgroundImage(0)->PictureBytes, M->BackgroundImage(0)->PictureBytes);
  EXPECT_EQ(Back->ProjectUnits->Dimensions()->Decimals, 4);
  EXPECT_EQ(Back->ProjectSettings->BasePlaneHeight, 0.125);
  EXPECT_EQ(Back->ProjectSettings->TransverseReference, TMavaProjectTrvRefPoint::TrSB);
  ASSERT_EQ(Back->Launching->NumberOfDragForces(), 1);
  EXPECT_EQ(Back->Launching->DragForce(0)->Value, 3.5);
  EXPECT_EQ(Back->TonnageCalculation->FirstParameters.size(), 1u);
  EXPECT_TRUE(Back->DraftMarkArrangement->GrayScale);
  ASSERT_EQ(Back->DraftMarkArrangement->Layers.size(), 1u);
  EXPECT_EQ(Back->DraftMarkArrangement->Layers[0], Back->Surface->GetLayer(0));
  EXPECT_FALSE(Back->CriticalPoints->Drawing.ShadedHull);
  EXPECT_EQ(IncliningTestOf(Back.get())->ShipName, "Coaster");
  EXPECT_EQ(IncliningTestOf(Back.get())->DraftForward.KeelHeight, 0.75);
  EXPECT_EQ(IncliningTestOf(Back.get())->TestKind, 1);
  EXPECT_FALSE(Back->IncliningTest->Arrangement.ShowCreases);
  EXPECT_EQ(Back->BallastWaterExchange->PumpCapacity, 250.0);
  EXPECT_EQ(BallastWaterExchangeOf(Back.get())->ConditionCount(), 2);
  EXPECT_EQ(Back->ResistanceComponent->Floats[36], 1.5);
  EXPECT_EQ(Back->ResistanceComponent->Integers[0], 3);
  ASSERT_EQ(Back->ProbOilOutflow->WeightGroups.size(), 2u);
  // Index 2 comes first, in the order Fill stored, and the pointer must be to the group of the
  // model just read.
  EXPECT_EQ(Back->ProbOilOutflow->WeightGroups[0], Back->WeightGroup(2));
  EXPECT_EQ(Back->ProbOilOutflow->Depth, 7.5);
  EXPECT_FALSE(Back->TankList->Display[8]);
  EXPECT_FALSE(Back->TankList->PermeabilityInFSM);
  EXPECT_FALSE(Back->TankList->Arrangement.StoredFlag);
  ASSERT_EQ(Back->Skeleton->FrameTable.Items.size(), 2u);
  EXPECT_EQ(Back->Skeleton->FrameTable.Items[1].Spacing, 550.0);
  EXPECT_FALSE(Back->Skeleton->Settings.SkeletonFlag3);
  // Fill leaves this flag alone and clears only SkeletonFlag3, so a flag stored or read one place
  // off would show here.
  EXPECT_TRUE(Back->Skeleton->Settings.SkeletonFlag2);
  // Fill sets none of the file information; the text expected here is the one the running program
  // gives for itself.
  EXPECT_TRUE(Back->FileInformation.Present);
  EXPECT_EQ(Back->FileInformation.VersionText, VersionText());
}

TEST(ModelFile, HeaderAndFloatWidthFollowTheVersion) {
  auto Header = [](TMavaFileBuffer& B) {
    B.Rewind();
    std::string H;
    B.LoadString(H);
    return H;
  };
  auto M = TTavren::Create();
  // 1.1 has no exact binary32 form, so the stored width can be told from the value read back. A
  // value such as 2.5 would come back the same from either width and prove nothing.
  M->Display->SetCurvatureScale(1.1);
  TMavaFileBuffer B21, B22, B146, B147;
  Save(*M, 21, B21);
  Save(*M, 22, B22);
  Save(*M, 146, B146);
  Save(*M, 147, B147);
  EXPECT_EQ(Header(B21), "Tavren");
  EXPECT_EQ(Header(B22), "Orlavo");
  // Up to 146 every float of the sections is a single.
  EXPECT_EQ(Read(B146)->Display->CurvatureScale(), (double)1.1f);
  // From version 147 on the full double is stored, so the comparison is exact.
  EXPECT_EQ(Read(B147)->Display->CurvatureScale(), 1.1);
}

TEST(ModelFile, ObsoleteBlockIsWrittenAsZerosAndSkipped) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  // At version 16 the block is the file's last section.
  TMavaFileBuffer B16;
  Save(*M, 16, B16);
  const auto All = Bytes(B16);
  ASSERT_GT(All.size(), 112u);
  // The last 112 bytes have to be zero whatever the model holds, and the size check before this
  // keeps the iterator inside the buffer.
  EXPECT_TRUE(std::all_of(All.end() - 112, All.end(), [](std::uint8_t b) { return b == 0; }));
  bool Ok = false;
  Read(B16, &Ok);
  EXPECT_TRUE(Ok);
  EXPECT_EQ(B16.Position(), B16.Size());
  // Without it the file is short.
  TMavaFileBuffer Short;
  // Everything before the block is kept intact, so the failure can only come from the block's
  // absence: its content is ignored, but its bytes must be there to be passed over.
  Short.AddData(All.data(), (std::int64_t)All.size() - 112);
  Read(Short, &Ok);
  EXPECT_FALSE(Ok);
  // Version 27 no longer has it.
  TMavaFileBuffer B26, B27;
  Save(*M, 26, B26);
  Save(*M, 27, B27);
  Read(B27, &Ok);
  EXPECT_TRUE(Ok);
  // If the reader still passed over 112 bytes at version 27 it would run beyond the end, and if
  // the writer still added them some would be left over. Either would fail here.
  EXPECT_EQ(B27.Position(), B27.Size());
}

// Each case starts from a filled model, so the checks afterwards show that a refusal empties it
// and does not leave the earlier content. The file name is the exception: it appears in the
// message and must survive the clearing.
TEST(ModelFile, RefusalsLeaveAnEmptyModelWithTheFileName) {
  TDialogRecorder Dialogs;
  auto Source = TTavren::Create();
  Fill(*Source);
  struct TCase {
    const char* Name;
    std::function<void(TMavaFileBuffer&)> Write;
    const char* Message;
    // The version the model must report after the refusal, not always the one written: the file of
    // version 385 leaves the model at 384, while the one of version 23 leaves it at 23.
    std::uint16_t Version;
  };
  const TCase Cases[] = {
      {"bad header", [](TMavaFileBuffer& B) { B.AddString("Orlav0"); B.SetVersion(384); },
       "/ships/hull.ovm is not a valid Orlavo file, it can not be opened!", 384},
      {"old header, version 23", [](TMavaFileBuffer& B) { B.AddString("Tavren"); B.SetVersion(23); },
       "/ships/hull.ovm is not a valid Orlavo file, it can not be opened!", 23},
      {"later version", [](TMavaFileBuffer& B) { B.AddString("Orlavo"); B.SetVersion(385); B.AddString(""); },
       "This file was created with a later version!\r\nIt can not be opened with this version of Orlavo.\n"
       "/ships/hull.ovm",
       384},
  };
  for (const TCase& C : Cases) {
    TMavaFileBuffer B;
    C.Write(B);
    // Some data follows the header, so the refusal comes from the header or the version and not
    // from the buffer running out, which has a message of its own.
    B.AddInteger(0);
    auto M = TTavren::Create();
    Fill(*M);
    M->SetFilename("/ships/hull.ovm");
    // The recorder gathers messages over all cases, so each case is measured against the count
    // before it.
    const std::size_t Before = Dialogs.Count();
    EXPECT_FALSE(M->LoadBinary(B)) << C.Name;
    ASSERT_EQ(Dialogs.Count(), Before + 1) << C.Name;
    EXPECT_EQ(Dialogs.Messages().back().Text, C.Message);
    EXPECT_EQ(M->GetFilename(), "/ships/hull.ovm");
    EXPECT_EQ(M->Surface->NumberOfControlPoints(), 0) << C.Name;
    EXPECT_EQ(M->NumberOfBackgroundImages(), 0);
    // Two and not zero: an emptied model has its two default groups. The group added by Fill is
    // gone.
    EXPECT_EQ(M->NumberOfWeightGroups(), 2);
    EXPECT_EQ(M->GetFileVersion(), C.Version) << C.Name;
  }
  // The old header is still read at version 22.
  TMavaFileBuffer B22;
  Save(*Source, 22, B22);
  // The string is stored as a four-byte length followed by its characters. Both names have six
  // letters, so overwriting from offset 4 changes the name alone and leaves the length and
  // everything behind it valid.
  std::memcpy(B22.GetBytes() + 4, "Tavren", 6);
  bool Ok = false;
  Read(B22, &Ok);
  EXPECT_TRUE(Ok);
}

TEST(ModelFile, TruncatedFileIsRefusedAsCorrupt) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  Fill(*M);
  TMavaFileBuffer Full;
  Save(*M, 384, Full);
  // The cuts lie at the very end, in the middle and near the start. Header, version and the length
  // of the snapshot name take 4 + 6 + 3 + 4 = 17 bytes, so a cut at 20 leaves three characters of
  // an 18-character name.
  for (std::int64_t Cut : {Full.Size() - 1, Full.Size() / 2, std::int64_t(20)}) {
    TMavaFileBuffer B;
    B.AddData(Full.GetBytes(), Cut);
    auto Back = TTavren::Create();
    Back->SetFilename("/ships/cut.ovm");
    const std::size_t Before = Dialogs.Count();
    EXPECT_FALSE(Back->LoadBinary(B)) << Cut;
    ASSERT_EQ(Dialogs.Count(), Before + 1) << "one message, the model's own";
    // The message names the file.
    EXPECT_EQ(Dialogs.Messages().back().Text, "This file is corrupt and cannot be opened!\n/ships/cut.ovm");
    EXPECT_EQ(Back->Surface->NumberOfControlPoints(), 0);
    EXPECT_EQ(Back->NumberOfWeightGroups(), 2);
    EXPECT_EQ(Back->GetFilename(), "/ships/cut.ovm");
  }
}

TEST(ModelFile, DamagedValuesAreReadErrors) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  TMavaFileBuffer Good;
  // The model is not filled, so its snapshot name is empty and takes only its four-byte length.
  // With a name in it the fixed offset below, 17, would point into the text.
  Save(*M, 384, Good);
  // Header (4 + 6), version (3), snapshot name (4): the precision follows.
  const std::int64_t PrecisionAt = 4 + 6 + 3 + 4;
  struct {
    const char* Name;
    std::int64_t At;
    std::int32_t Value;
  } Cases[] = {
      {"precision 4", PrecisionAt, 4},
      {"model view 2", PrecisionAt + 4, 2},
  };
  for (const auto& C : Cases) {
    TMavaFileBuffer B;
    B.AddData(Good.GetBytes(), Good.Size());
    std::memcpy(B.GetBytes() + C.At, &C.Value, 4);
    bool Ok = true;
    Read(B, &Ok);
    EXPECT_FALSE(Ok) << C.Name;
  }
  // A precision whose upper bytes are set keeps its low byte.
  TMavaFileBuffer B;
  B.AddData(Good.GetBytes(), Good.Size());
  // Only the low byte, 2, counts here. In the case above the low byte itself is 4, and that is
  // refused.
  const std::int32_t High = 0x7F000002;
  std::memcpy(B.GetBytes() + PrecisionAt, &High, 4);
  bool Ok = false;
  EXPECT_EQ(Read(B, &Ok)->GetPrecision(), FpHigh);
  EXPECT_TRUE(Ok);
}

TEST(ModelFile, HugeCountsFailWithoutAllocating) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  TMavaFileBuffer Good;
  Save(*M, 384, Good);
  // Find the weight-group count: the first int32 2 followed by the first group's text.
  TMavaFileBuffer Probe;
  // The record's layout depends on the version, so the probe has to carry that of the file or its
  // bytes would not be found in it.
  Probe.Version = 384;
  M->WeightGroup(0)->SaveBinary(Probe);
  const auto All = Bytes(Good);
  const auto GroupRecord = Bytes(Probe);
  auto It = std::search(All.begin(), All.end(), GroupRecord.begin(), GroupRecord.end());
  ASSERT_NE(It, All.end());
  // The count is the int32 directly in front of the first group's record.
  const std::int64_t CountAt = (It - All.begin()) - 4;
  // One value is far more than the file can hold and the other is negative; a check of only the
  // upper limit would let the second through.
  for (std::int32_t Count : {0x7FFFFFFF, -1}) {
    TMavaFileBuffer B;
    B.AddData(Good.GetBytes(), Good.Size());
    std::memcpy(B.GetBytes() + CountAt, &Count, 4);
    bool Ok = true;
    auto Back = Read(B, &Ok);
    EXPECT_FALSE(Ok) << Count;
    // These are the defaults of an emptied model, since the damaged file is refused as a whole.
    EXPECT_EQ(Back->NumberOfWeightGroups(), 2);
  }
}

TEST(ModelFile, ActiveControlPointOutsideTheSurfaceIsStoredAsNone) {
  auto M = TTavren::Create();
  AddQuadGrid(*M->Surface, 1, 1);
  auto Other = TTavren::Create();
  AddQuadGrid(*Other->Surface, 1, 1);
  // The point belongs to another model's surface, so it has no index in this one that could be
  // stored.
  M->SetActiveControlPoint(Other->Surface->GetControlPoint(0));
  TMavaFileBuffer B;
  Save(*M, 384, B);
  EXPECT_EQ(Read(B)->GetActiveControlPoint(), nullptr);
  // Other is declared after M and so is destroyed first. Without this line M would still hold a
  // pointer to a point that is gone.
  M->SetActiveControlPoint(nullptr);
}

TEST(ModelFile, WeightGroupsOfOldFiles) {
  auto M = TTavren::Create();
  M->WeightGroup(1)->Kind = 10;
  TMavaFileBuffer B52;
  Save(*M, 52, B52);
  auto Back = Read(B52);
  ASSERT_EQ(Back->NumberOfWeightGroups(), 2);
  EXPECT_EQ(Back->WeightGroup(1)->Kind, 4) << "kind 10 is stored as 4 before version 53";
  // Below 29 a group is included in loading conditions exactly when it is not light ship.
  TMavaFileBuffer B28;
  // The opposite of what is read back below: before version 29 this flag is not taken from the
  // file but follows from the kind of group, so the value set here is lost.
  M->WeightGroup(1)->IncludeInLoadcases = false;
  Save(*M, 28, B28);
  Back = Read(B28);
  EXPECT_TRUE(Back->WeightGroup(1)->IncludeInLoadcases);
  EXPECT_FALSE(Back->WeightGroup(0)->IncludeInLoadcases);
  // Versions 22 to 27 hold no groups: the model gets the two defaults.
  TMavaFileBuffer B27;
  auto Extra = TTavrenBase::Create<TMavaWeightGroup>(M.get()).release();
  // With a third group in the model, getting two back shows that they are the defaults and were
  // not read from the file.
  M->WeightGroups.Add(Extra);
  Save(*M, 27, B27);
  EXPECT_EQ(Read(B27)->NumberOfWeightGroups(), 2);
  // A model saved without any group comes back with the two defaults.
  auto Empty = TTavren::Create();
  while (Empty->NumberOfWeightGroups() > 0) Empty->WeightGroup(0)->Delete();
  TMavaFileBuffer B0;
  Save(*Empty, 384, B0);
  Back = Read(B0);
  ASSERT_EQ(Back->NumberOfWeightGroups(), 2);
  EXPECT_EQ(Back->WeightGroup(0)->Description(), "Lightship");
  // The hopper flag reads as set whatever was stored.
  M->WeightGroup(1)->HopperFlag = false;
  TMavaFileBuffer B384;
  Save(*M, 384, B384);
  EXPECT_TRUE(Read(B384)->WeightGroup(1)->HopperFlag);
}

TEST(ModelFile, ResistancePowerFactorsFromVersion148) {
  auto M = TTavren::Create();
  // The value differs from the default of 1.0, which the model read at version 147 keeps because
  // that file does not hold the factor.
  M->ResistanceComponent->PowerFactor[4] = 1.25;
  for (auto [v, Expected] : {std::pair<std::uint16_t, double>{147, 1.0}, {148, 1.25}}) {
    TMavaFileBuffer B;
    Save(*M, v, B);
    EXPECT_EQ(Read(B)->ResistanceComponent->PowerFactor[4], Expected) << v;
  }
}

// The record is written by hand, field by field in the order the reader takes them. Version 25
// lies in the range 22 to 27, where the file has no section for weight groups, so the tank list
// carries them itself.
TEST(ModelFile, TankListOfOldFilesBringsItsWeightGroups) {
  auto M = TTavren::Create();
  TMavaFileBuffer B;
  B.Version = 25;
  // Setting Version directly does not set the float width. Left at double, the density 0.89 would
  // take eight bytes and the fields behind it would be read from the wrong place.
  B.SinglePrecision = true;
  // Only the second flag is false, so a flag read one place off would show.
  for (int i = 0; i < 4; ++i) B.AddBoolean(i != 1);
  B.AddInteger(1);  // one weight group of that era
  B.AddString("Fuel oil");
  B.AddInteger(0x0000FF);
  B.AddBoolean(true);
  B.AddFloat(0.89);
  B.AddInteger(0);  // tanks
  B.Rewind();
  M->TankList->LoadBinary(B);
  EXPECT_FALSE(B.ReadError);
  EXPECT_EQ(B.Position(), B.Size());
  EXPECT_FALSE(M->TankList->Display[1]);
  // The group is added behind the two defaults and does not replace them.
  ASSERT_EQ(M->NumberOfWeightGroups(), 3);
  EXPECT_EQ(M->WeightGroup(2)->Description(), "Fuel oil");
  EXPECT_EQ(M->WeightGroup(2)->Color, 0x0000FF);
}

TEST(ModelFile, ImperialWaterDensityOfOldFilesKeepsItsValue) {
  // Up to version 29 the density is stored in the project's units; the unit
  // system follows it in the record.
  auto M = TTavren::Create();
  M->ProjectSettings->UnitSystem = 1;
  M->ProjectSettings->SetWaterDensity(1.025);
  TMavaFileBuffer First;
  Save(*M, 25, First);
  auto Back = Read(First);
  // The reader meets the density before it knows the unit system, so it can convert only after
  // reading on; converting too early would miss 1.025 by the whole unit factor. The tolerance
  // allows for binary32, which rounds near 1 by about 6e-8.
  EXPECT_NEAR(Back->ProjectSettings->WaterDensity(), 1.025, 1e-6);
  TMavaFileBuffer Second;
  Back->SaveBinary(Second);
  EXPECT_EQ(Bytes(First), Bytes(Second));
}

TEST(ModelFile, BackgroundImageWithoutPictureIsDropped) {
  auto M = TTavren::Create();
  // No PictureBytes are set. Such an image must not make the file unreadable: the load succeeds
  // and just leaves the image out.
  M->BackgroundImages.push_back(std::make_unique<TMavaReferenceImage>(M.get()));
  for (std::uint16_t v : {100, 384}) {
    TMavaFileBuffer B;
    Save(*M, v, B);
    bool Ok = false;
    EXPECT_EQ(Read(B, &Ok)->NumberOfBackgroundImages(), 0) << v;
    EXPECT_TRUE(Ok);
  }
}

TEST(ModelFile, SaveVersions) {
  auto M = TTavren::Create();
  TMavaFileVersionArray Versions;
  std::int32_t Preselected = -1;
  M->GetSaveVersions(Versions, Preselected);
  ASSERT_GE(Versions.size(), 2u);
  EXPECT_EQ(Versions.front(), 384);
  EXPECT_EQ(Preselected, 0);
  // Every valid 17.x version newest first, then the newest 16.x (16.40).
  EXPECT_EQ(VersionToString(Versions.back()), "16.40");
  for (std::size_t i = 0; i + 1 < Versions.size(); ++i) {
    EXPECT_GT(Versions[i], Versions[i + 1]);
    // Leaves out the last entry, the one from 16.x. With five versions the entries 1 to 3 are
    // checked for major 17 and entry 4 is not; entry 0 was compared with 384 above.
    if (i + 1 < Versions.size() - 1) {
      EXPECT_EQ(VersionMajor(Versions[i + 1]), 17);
    }
  }
  M->SetFileVersion(Versions.back());
  M->GetSaveVersions(Versions, Preselected);
  EXPECT_EQ(Preselected, (std::int32_t)Versions.size() - 1);
  M->SetFileVersion(100);  // not offered: the newest is preselected
  M->GetSaveVersions(Versions, Preselected);
  EXPECT_EQ(Preselected, 0);
}

TEST(ModelFile, RegistryIsInFileOrderAndMarksStandIns) {
  const auto& Sections = TavrenFileSections();
  // Numbers start at 1 and indices at 0, so Sections[13] below is section 14. A section added in
  // the middle shifts the indices used in this test.
  ASSERT_EQ(Sections.size(), 37u);
  for (std::size_t i = 0; i < Sections.size(); ++i) {
    EXPECT_EQ(Sections[i].Number, (int)i + 1);
    EXPECT_TRUE(Sections[i].Clear && Sections[i].Load && Sections[i].Save) << Sections[i].Name;
  }
  // The file's version gates, including the ranges that end.
  EXPECT_FALSE(Sections[13].PresentIn(15));
  EXPECT_TRUE(Sections[13].PresentIn(26));
  EXPECT_FALSE(Sections[13].PresentIn(27));
  EXPECT_TRUE(Sections[16].PresentIn(29));
  EXPECT_FALSE(Sections[16].PresentIn(30));
  EXPECT_TRUE(Sections[21].PresentIn(30));
  EXPECT_EQ(Sections[35].FirstVersion, 308);
  EXPECT_EQ(Sections[36].FirstVersion, 309);

  // Only a stand-in may be a placeholder that writes nothing (its file is then
  // not yet what the real module writes); these are the ones.
  std::set<std::string> Placeholders;
  for (const TTavrenFileSection& S : Sections)
    if (!S.ExactRecord) {
      EXPECT_TRUE(S.StandIn) << S.Name;
      Placeholders.insert(S.Name);
    }
  // The whole set is compared, so the test also fails when one of these starts to write an exact
  // record; its name then has to be taken out here.
  EXPECT_EQ(Placeholders, (std::set<std::string>{"probabilistic damage stability", "deterministic damage stability"}));
  EXPECT_GT(std::count_if(Sections.begin(), Sections.end(), [](const auto& S) { return S.StandIn && S.ExactRecord; }),
            10);

  // Each section written with a marker behind it: its reader takes exactly
  // the bytes its writer wrote, so the next section's bytes stay in place,
  // and a placeholder writes nothing at all.
  for (std::uint16_t Version : {29, 146, 384}) {
    SCOPED_TRACE("version " + std::to_string(Version));
    auto M = TTavren::Create();
    Fill(*M);
    TMavaFileBuffer B;
    // The sections are called directly and not through SaveBinary, so version and float width have
    // to be set on the buffer by hand.
    B.Version = Version;
    B.SinglePrecision = Version < SinglePrecisionBelowVersion;
    std::vector<const TTavrenFileSection*> Written;
    for (const TTavrenFileSection& S : Sections) {
      // A section may be left out because of the version or of what the model holds. Written
      // remembers the choice, so the reading loop takes the same sections in the same order
      // without asking the still empty model for its condition.
      if (!S.PresentIn(Version) || (S.Condition && !S.Condition(*M))) continue;
      const std::int64_t Start = B.Size();
      S.Save(*M, B);
      if (!S.ExactRecord) EXPECT_EQ(B.Size(), Start) << S.Name << " writes bytes";
      // The marker contains the section's number, for example 0x5EC7000E for section 14, so a
      // reader that takes too few or too many bytes is caught at its own section and not somewhere
      // later.
      B.AddInteger(0x5EC70000 + S.Number);
      Written.push_back(&S);
    }
    ASSERT_GT(Written.size(), 10u);
    B.Rewind();
    TDialogRecorder Dialogs;
    auto R = TTavren::Create();
    for (const TTavrenFileSection* S : Written) {
      S->Load(*R, B);
      std::int32_t Marker = 0;
      B.LoadInteger(Marker);
      // This stops the test at once: after one misplaced read all later sections would fail too
      // and hide the one at fault.
      ASSERT_EQ(Marker, 0x5EC70000 + S->Number) << S->Name << " does not read what it wrote";
      ASSERT_FALSE(B.ReadError) << S->Name;
    }
    EXPECT_EQ(B.Position(), B.Size());
  }
}

TEST(ModelFile, LoadingComputerFileStopsAfterItsData) {
  auto M = TTavren::Create();
  Fill(*M);
  M->LoadingComputerFlag = true;
  M->LoadingComputerText = "Kestrum";
  TMavaFileBuffer B;
  Save(*M, 384, B);
  bool Ok = false;
  auto Back = Read(B, &Ok);
  EXPECT_TRUE(Ok);
  EXPECT_TRUE(Back->LoadingComputerFlag);
  EXPECT_EQ(Back->LoadingComputerText, "Kestrum");
  EXPECT_GT(Back->Surface->NumberOfControlPoints(), 0);
  EXPECT_EQ(Back->NumberOfBackgroundImages(), 0) << "nothing after the loading-computer data is read";
  // The opposite of the other round trips: the rest of the file is there but stays unread, and
  // that still counts as success.
  EXPECT_LT(B.Position(), B.Size());
}

TEST(ModelFile, ReadingFiresNoDetachedHandlersAndKeepsThem) {
  auto M = TTavren::Create();
  Fill(*M);
  TMavaFileBuffer B;
  Save(*M, 384, B);
  auto Back = TTavren::Create();
  int FileChanged = 0, SelectItem = 0;
  // The handlers are attached before reading, which changes the file state and fills the surface.
  // Both counters must stay at zero, and the call after the load shows that the handler was not
  // lost.
  Back->OnFileChanged = [&](TTavren*) { ++FileChanged; };
  Back->Surface->OnSelectItem = [&](void*) { ++SelectItem; };
  ASSERT_TRUE(Back->LoadBinary(B));
  EXPECT_EQ(FileChanged, 0);
  EXPECT_EQ(SelectItem, 0);
  Back->SetFileChanged(true);
  EXPECT_EQ(FileChanged, 1) << "handlers are attached again";
  // The handler refers to SelectItem, which is declared after Back and so goes out of scope before
  // Back is destroyed.
  Back->Surface->OnSelectItem = nullptr;
}

TEST(ModelFile, MutatedFilesAreRefusedOrRoundTrip) {
  TDialogRecorder Dialogs;
  const auto Seeds = modelfile::Seeds();
  // The fixed seed makes each run the same, so the round number in a failure is enough to produce
  // that file again.
  std::mt19937 Random(20261217);
  int Read = 0, Refused = 0;
  for (int Round = 0; Round < 1500; ++Round) {
    std::vector<std::uint8_t> Data = Seeds[Round % Seeds.size()];
    const int Edits = 1 + (int)(Random() % 4);
    // A truncation at position 0 empties the data. The loop then ends, because the next line would
    // take a remainder by zero.
    for (int e = 0; e < Edits && !Data.empty(); ++e) {
      const std::size_t At = Random() % Data.size();
      switch (Random() % 5) {
        case 0: Data[At] ^= (std::uint8_t)(1u << (Random() % 8)); break;
        case 1: Data[At] = (std::uint8_t)Random(); break;
        case 2: Data.resize(At); break;
        case 3: Data.insert(Data.begin() + (std::ptrdiff_t)At, (std::uint8_t)Random()); break;
        case 4: {
          // A large count where one may sit.
          const std::uint32_t Big = 0x7FFFFFF0u + (Random() % 16);
          if (At + 4 <= Data.size()) std::memcpy(&Data[At], &Big, 4);
          break;
        }
      }
    }
    // A negative result is a failed check, zero a file that was refused and a positive one a file
    // that was read and round-tripped. Refusing is as good as reading here.
    const int Result = modelfile::CheckRoundTrip(Data.data(), Data.size());
    ASSERT_GE(Result, 0) << "round " << Round;
    (Result ? Read : Refused)++;
  }
  // Both outcomes occur: the mutations reach past the header.
  EXPECT_GT(Read, 0);
  EXPECT_GT(Refused, 0);
}
