// The reference-image gallery filled from a model: categories per view in
// the fixed order, images without a view last under a category without
// caption, a thumbnail per image, nothing shown for a model without images,
// and every update ended when the filling throws.
#include <gtest/gtest.h>

#include <QImage>

#include "model/MavaEdit.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"
#include "ui/RibbonGallery.h"
#include "ui/RibbonImageList.h"
#include "viewports/MavaReferenceImageGallery.h"

namespace {
TMavaReferenceImage* AddGalleryImage(TTavren& M, const std::string& Name, TMavaViewType View) {
  QImage Picture(60, 30, QImage::Format_RGB32);
  Picture.fill(qRgb(200, 40, 40));
  TMavaReferenceImage* I = M.Edit->PasteBackgroundImage(Picture, 3);
  I->Name = Name;
  I->View = View;
  return I;
}

// Each entry as "[category]" or "name:picture".
std::vector<std::string> GalleryEntries(const TRibbonCustomGallery& G) {
  std::vector<std::string> r;
  for (std::int32_t i = 0; i < G.Items().Count(); ++i) {
    const TRibbonGalleryItem* E = G.Items().Items(i);
    if (E->ItemType() == TRibbonGalleryItemType::riCategory)
      r.push_back("[" + E->Caption().toStdString() + "]");
    else
      r.push_back(E->Caption().toStdString() + ":" + std::to_string(E->ImageIndex()));
  }
  return r;
}
}  // namespace

TEST(ReferenceImageGallery, OneCategoryPerViewInTheirOrder) {
  TTempXdgHome Home;
  TDialogRecorder Quiet;
  auto M = TTavren::Create();
  TRibbonGallery G;
  TRibbonImageList Pictures;
  std::vector<const TRibbonGalleryItem*> Seen;
  auto Seeing = [&](TRibbonGalleryItem* E) { Seen.push_back(E); };

  FillReferenceImageGallery(G, Pictures, *M, Seeing, true);
  EXPECT_EQ(G.Items().Count(), 0);
  EXPECT_FALSE(G.Visible());
  EXPECT_FALSE(G.Enabled());
  EXPECT_TRUE(Seen.empty());

  TMavaReferenceImage* Plan = AddGalleryImage(*M, "deck <b>plan</b>", FvPlan);
  AddGalleryImage(*M, "stations fwd", FvBodyplan);
  TMavaReferenceImage* Loose = AddGalleryImage(*M, "photo", FvPerspective);
  AddGalleryImage(*M, "stations aft", FvBodyplan);
  // A thumbnail that came out empty: an entry without picture.
  Loose->Thumbnail = std::make_unique<TMavaBitmap>();
  FillReferenceImageGallery(G, Pictures, *M, Seeing, true);
  EXPECT_EQ(GalleryEntries(G), (std::vector<std::string>{"[Body plan view]", "stations fwd:0", "stations aft:1",
                                                         "[Plan view]", "deck <b>plan</b>:2", "[]", "photo:-1"}));
  EXPECT_TRUE(G.Visible());
  EXPECT_TRUE(G.Enabled());
  EXPECT_TRUE(G.HideSelection);
  EXPECT_EQ(G.DropDownColumns(), 3);
  EXPECT_EQ(Seen.size(), 4u);
  EXPECT_EQ(G.Items().Items(4)->Data, Plan);
  // Pictures half as high as wide, one per thumbnail; the gallery shows them.
  EXPECT_EQ(Pictures.Count(), 3);
  EXPECT_EQ(Pictures.Height(), Pictures.Width() / 2);
  EXPECT_EQ(G.GalleryImages(), &Pictures);
  // The drop-down groups them: no profile category.
  TGalleryCategories Cats;
  G.Items().GetCategories(Cats, true);
  ASSERT_EQ(Cats.size(), 3u);
  EXPECT_EQ(Cats[0].Count(), 2);
  EXPECT_EQ(Cats[1].Caption, "Plan view");
  EXPECT_EQ(Cats[2].Caption, "");
  // A thumbnail shows the picture: its middle is the picture's red.
  const QImage& Thumb = Pictures.Image(0);
  const QRgb Mid = Thumb.pixel(Thumb.width() / 2, Thumb.height() / 2);
  EXPECT_GT(qRed(Mid), 150);
  EXPECT_LT(qGreen(Mid), 100);

  // Filled again when the images change: the old entries go.
  M->Clear();
  FillReferenceImageGallery(G, Pictures, *M, nullptr, false);
  EXPECT_EQ(G.Items().Count(), 0);
  EXPECT_FALSE(G.Visible());
  EXPECT_FALSE(G.HideSelection);
}

TEST(ReferenceImageGallery, AThrowingHandlerEndsEveryUpdate) {
  TTempXdgHome Home;
  TDialogRecorder Quiet;
  auto M = TTavren::Create();
  AddGalleryImage(*M, "a", FvProfile);
  TRibbonGallery G;
  TRibbonImageList Pictures;
  EXPECT_THROW(FillReferenceImageGallery(
                   G, Pictures, *M, [](TRibbonGalleryItem*) { throw std::runtime_error("handler"); }, true),
               std::runtime_error);
  // The category and the entry were made; the gallery shows them.
  EXPECT_EQ(G.Items().Count(), 2);
  EXPECT_TRUE(G.Visible());
  EXPECT_EQ(Quiet->BusyDepth, 0);
  EXPECT_GT(Quiet->BusyCalls, 0);
}
