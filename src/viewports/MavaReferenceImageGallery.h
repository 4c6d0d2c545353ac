#pragma once
// The ribbon's gallery of a model's reference images: one category per
// view (body plan, profile, plan, then the images without a view under a
// category without caption), one entry per image with its thumbnail. Every
// window with such a gallery fills it here; the main window gives each
// entry an icon that shows and switches whether the image is drawn in its
// viewports.
#include <functional>

class TRibbonCustomGallery;
class TRibbonGalleryItem;
class TRibbonImageList;
class TTavren;

// Rebuilds Gallery's entries, and Pictures (the gallery's picture list,
// given to it), from Model's reference images; OnItemAdded (may be empty)
// sees each new entry, whose Data is the image. The gallery shows (and is
// enabled) exactly when it has entries. Every update begun is ended and the
// cursor restored, also when a step throws.
void FillReferenceImageGallery(TRibbonCustomGallery& Gallery, TRibbonImageList& Pictures, TTavren& Model,
                               const std::function<void(TRibbonGalleryItem*)>& OnItemAdded, bool HideSelection);
