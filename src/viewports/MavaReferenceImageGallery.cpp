/*
 * Fills a ribbon gallery by walking the model's images once per view, which groups the entries
 * without sorting them. Old items go first, missing thumbnails are built, and the picture list is
 * remade at the screen's resolution before entries refer to it by index. One scratch bitmap
 * carries the thumbnails into that list. A local guard object closes the update brackets and sets
 * the visibility from the final item count.
 */
#include "viewports/MavaReferenceImageGallery.h"

#include "drawing/MavaBitmapTools.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/ScreenMetrics.h"
#include "platform/Translate.h"
#include "ui/RibbonControl.h"
#include "ui/RibbonGallery.h"
#include "ui/RibbonImageList.h"

void FillReferenceImageGallery(TRibbonCustomGallery& Gallery, TRibbonImageList& Pictures, TTavren& Model,
                               const std::function<void(TRibbonGalleryItem*)>& OnItemAdded, bool HideSelection) {
  // Stays null unless the gallery sits in a pane inside a tab; then only the gallery's own update
  // is bracketed.
  TRibbonControl* ribbon = nullptr;
  if (auto* pane = dynamic_cast<TRibbonPane*>(Gallery.GetParentComponent()))
    if (auto* tab = dynamic_cast<TRibbonTab*>(pane->GetParentComponent())) ribbon = tab->Ribbon();
  // The updates end and the cursor comes back however the filling ends.
  struct TEnd {
    TRibbonCustomGallery& G;
    TRibbonControl* R;
    ~TEnd() {
      const bool any = G.Items().Count() > 0;
      G.SetVisible(any);
      G.SetEnabled(any);
      G.Items().EndUpdate();
      if (R) R->EndUpdate();
    }
  };
  if (ribbon) ribbon->BeginUpdate();
  Gallery.Items().BeginUpdate();
  // Declared after both BeginUpdate calls, so its destructor has a begun update to end for each.
  TEnd end{Gallery, ribbon};
  TBusyCursor busy;
  Gallery.HideSelection = HideSelection;
  Gallery.Items().Clear();
  Gallery.SetDropDownColumns(3);
  for (std::int32_t i = 0; i < Model.NumberOfBackgroundImages(); ++i)
    if (TMavaReferenceImage* image = Model.BackgroundImage(i); image && !image->Thumbnail) image->BuildThumbnail();
  // 175 pixels at 96 ppi; 144 ppi gives 262 by 131. The floor of 2 keeps the halved height at 1 or
  // more.
  const std::int32_t width = std::max(175 * ScreenMetrics().PixelsPerInch / 96, 2);
  Pictures = TRibbonImageList(width, width / 2);
  // Pictures is assigned in place and keeps its address, so going through null makes the next call
  // a real change of pointer.
  Gallery.SetGalleryImages(nullptr);
  Gallery.SetGalleryImages(&Pictures);
  TMavaBitmap work(width, width / 2, pf24bit);
  const TMavaViewType views[] = {FvBodyplan, FvProfile, FvPlan, FvPerspective};
  const char* const captions[] = {"Body plan view", "Profile view", "Plan view", nullptr};
  for (int v = 0; v < 4; ++v) {
    bool first = true;
    for (std::int32_t i = 0; i < Model.NumberOfBackgroundImages(); ++i) {
      TMavaReferenceImage* image = Model.BackgroundImage(i);
      if (!image || image->View != views[v]) continue;
      // The category is added with the view's first image, so a view without images leaves no
      // empty heading.
      if (first) {
        TRibbonGalleryItem* category = Gallery.Items().Add();
        category->SetItemType(TRibbonGalleryItemType::riCategory);
        if (captions[v]) category->SetCaption(QString::fromStdString(Translate(captions[v])));
        first = false;
      }
      // Stays -1 for an image without a usable thumbnail, which still gets its entry.
      std::int32_t picture = -1;
      if (image->Thumbnail && image->Thumbnail->Width() > 0 && image->Thumbnail->Height() > 0) {
        image->DrawThumbnail(work);
        picture = Pictures.Add(work.Image.convertToFormat(QImage::Format_ARGB32));
      }
      TRibbonGalleryItem* entry = Gallery.Items().Add();
      // The name is the user's text: shown as written, never as markup.
      entry->SetCaption(QString::fromStdString(image->Name));
      entry->SetImageIndex(picture);
      entry->Data = image;
      if (OnItemAdded) OnItemAdded(entry);
    }
  }
}
