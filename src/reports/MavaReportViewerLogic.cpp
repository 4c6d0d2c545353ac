/*
 * Does the sums behind a report viewer: zoom levels, page lists, scrolling, page position and
 * drawn page images. Build fills the sorted list that the other zoom methods read, and has to run
 * again when the page size, screen scale or area changes, since the two fit levels depend on them.
 * PlacePage then works from a zoom factor, the level's value and the fit-page value. The page
 * lists count from 1.
 */
#include "reports/MavaReportViewerLogic.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "drawing/MavaMetafile.h"
#include "foundation/MavaBaseUnitText.h"

namespace {
// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4. The
// clamp comes before the cast because converting a double outside int's range is undefined.
int RoundHalfEven(double Value) {
  if (!std::isfinite(Value)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(Value, -1e9, 1e9)));
}
}  // namespace

const TMavaZoomLevel* TMavaZoomLevels::Current() const {
  return FIndex >= 0 && FIndex < Count() ? &FLevels[static_cast<std::size_t>(FIndex)] : nullptr;
}

void TMavaZoomLevels::Build(bool HasPages, double PageWidth, double PageHeight, double ScreenScale, int AreaWidth,
                            int AreaHeight) {
  // The choice is copied out before the list is cleared, since Current points into it. With no
  // choice yet, fit page is looked for.
  std::uint8_t kind = zkFitPage;
  double value = 0.0;
  if (const TMavaZoomLevel* current = Current()) {
    kind = current->Kind;
    value = current->Value;
  }
  FLevels.clear();
  for (const double v : {12.5, 25.0, 50.0, 100.0, 125.0, 150.0, 200.0, 300.0, 400.0, 600.0, 800.0})
    FLevels.push_back({v, v == 100.0 ? zkActualSize : zkPercentage});
  if (HasPages && PageWidth > 0 && PageHeight > 0 && ScreenScale > 0) {
    // Five pixels of the area stay free. An area of 805 by 605 and a page of 1000 by 1500 at scale
    // 1 give 80 for the width and 40 for the height, so fit page becomes 40.
    const double fitWidth = (AreaWidth - 5) / (PageWidth * ScreenScale) * 100.0;
    const double fitHeight = (AreaHeight - 5) / (PageHeight * ScreenScale) * 100.0;
    // A page area too small to show anything still gets a positive zoom.
    const double width = std::max(fitWidth, 1.0);
    FLevels.push_back({width, zkFitWidth});
    FLevels.push_back({std::max(std::min(fitWidth, fitHeight), 1.0), zkFitPage});
  }
  std::stable_sort(FLevels.begin(), FLevels.end(),
                   [](const TMavaZoomLevel& A, const TMavaZoomLevel& B) { return A.Value < B.Value; });
  for (int i = 0; i < Count(); ++i) {
    const TMavaZoomLevel& level = FLevels[static_cast<std::size_t>(i)];
    // Fit levels match by kind alone because their value moves with the area; a percentage must
    // match by value too.
    if (level.Kind == kind && (kind != zkPercentage || std::fabs(level.Value - value) < 0.0001)) {
      FIndex = i;
      return;
    }
  }
  // The old kind can be gone, as fit page is without pages: index 12 then becomes 10, the last of
  // the 11 fixed levels.
  FIndex = std::clamp(FIndex, 0, Count() - 1);
}

int TMavaZoomLevels::FirstOfKind(std::uint8_t Kind) const {
  for (int i = 0; i < Count(); ++i)
    if (FLevels[static_cast<std::size_t>(i)].Kind == Kind) return i;
  return -1;
}

// True means that the level changed; choosing the current one again gives false.
bool TMavaZoomLevels::Select(int Index) {
  if (Index < 0 || Index >= Count() || Index == FIndex) return false;
  FIndex = Index;
  return true;
}

bool TMavaZoomLevels::SelectStored(std::uint8_t Kind, double Value) {
  for (int i = 0; i < Count(); ++i) {
    const TMavaZoomLevel& level = FLevels[static_cast<std::size_t>(i)];
    if (level.Kind != Kind) continue;
    if ((Kind == zkPercentage || Kind == zkActualSize) && std::fabs(level.Value - Value) >= 0.1) continue;
    FIndex = i;
    return true;
  }
  return false;
}

double TMavaZoomLevels::FitPageValue() const {
  const int i = FirstOfKind(zkFitPage);
  return i < 0 ? 1.0 : FLevels[static_cast<std::size_t>(i)].Value;
}

double TMavaZoomLevels::ZoomFactor(double ScreenScale) const {
  const TMavaZoomLevel* current = Current();
  return current ? current->Value / 100.0 * ScreenScale : 1.0;
}

std::vector<TMavaZoomMenuItem> TMavaZoomLevels::MenuItems() const {
  std::vector<TMavaZoomMenuItem> items;
  for (int i = Count() - 1; i >= 0; --i) {
    const TMavaZoomLevel& level = FLevels[static_cast<std::size_t>(i)];
    if (level.Kind == zkFitWidth) continue;
    items.push_back({FloatToDec(level.Value, 0) + "%", i});
  }
  return items;
}

// The largest step that still gives ten entries wins: 120 pages get step 10 with 12 entries, as
// step 15 would give only 8. Below 20 pages the step is 1.
int PageMenuStep(int PageCount) {
  for (const int step : {2000, 1000, 500, 250, 200, 100, 50, 25, 20, 15, 10, 5, 2})
    if (PageCount / step >= 10) return step;
  return 1;
}

std::vector<int> PageMenuPages(int PageCount) {
  std::vector<int> pages;
  const int step = PageMenuStep(PageCount);
  for (int n = step; n <= PageCount; n += step) pages.push_back(n);
  return pages;
}

std::vector<int> PrintedPages(TMavaPrintChoice Choice, const QPageRanges& Ranges, int Current, int PageCount) {
  std::vector<int> pages;
  if (PageCount <= 0) return pages;
  switch (Choice) {
    case TMavaPrintChoice::AllPages:
      for (int n = 1; n <= PageCount; ++n) pages.push_back(n);
      break;
    case TMavaPrintChoice::CurrentPage:
      // Current counts from 0, the result from 1.
      if (Current >= 0 && Current < PageCount) pages.push_back(Current + 1);
      break;
    case TMavaPrintChoice::PageRange:
      // The ranges come sorted and merged; each page once, in order.
      for (const QPageRanges::Range& r : Ranges.toRangeList())
        for (int n = std::max(1, r.from); n <= std::min(PageCount, r.to); ++n)
          if (pages.empty() || n > pages.back()) pages.push_back(n);
      break;
  }
  return pages;
}

int ScrollStep(int VerticalMaximum, double ZoomFactor) {
  if (!(ZoomFactor > 0)) return 2;
  // The step shrinks as the zoom grows: a maximum of 1000 gives 100 at factor 0.5 and 25 at factor
  // 2.
  return std::max(2, RoundHalfEven(VerticalMaximum / 20.0 / ZoomFactor));
}

TMavaPagePlacement PlacePage(double PageWidth, double PageHeight, double ZoomFactor, double Value, double FitPage,
                             int AreaWidth, int AreaHeight, int HorizontalPosition, int HorizontalMaximum,
                             int VerticalPosition, int VerticalMaximum) {
  TMavaPagePlacement p;
  p.Width = RoundHalfEven(PageWidth * ZoomFactor);
  p.Height = RoundHalfEven(PageHeight * ZoomFactor);
  p.HorizontalBar = Value > FitPage && AreaWidth < p.Width;
  p.VerticalBar = Value > FitPage;
  p.X = std::max(0, (AreaWidth - p.Width) / 2);
  // The scroll position is mapped to the hidden width: page 1200, area 800 and position 50 of 100
  // move the page left by 200. At the maximum the right edges meet.
  if (p.HorizontalBar && p.Width > AreaWidth && HorizontalMaximum > 0)
    p.X -= RoundHalfEven(static_cast<double>(p.Width - AreaWidth) * HorizontalPosition / HorizontalMaximum);
  p.Y = 0;
  if (p.VerticalBar && p.Height - AreaHeight >= 1 && VerticalMaximum > 0)
    p.Y = -RoundHalfEven(static_cast<double>(p.Height - AreaHeight) * VerticalPosition / VerticalMaximum);
  return p;
}

bool TMavaPageImageCache::Fits(int Width, int Height) const {
  return Width > 0 && Height > 0 && static_cast<std::int64_t>(Width) * Height <= FMaxPixels;
}

const QImage* TMavaPageImageCache::Find(int Page, int Width, int Height) {
  for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
    if (it->Page != Page || it->Width != Width || it->Height != Height) continue;
    if (it != FEntries.begin()) FEntries.splice(FEntries.begin(), FEntries, it);
    return &FEntries.front().Image;
  }
  return nullptr;
}

// The returned pointer lasts only until a later call drops or replaces its image.
const QImage* TMavaPageImageCache::Draw(int Page, const TMetafile& Metafile, int Width, int Height) {
  if (const QImage* kept = Find(Page, Width, Height)) return kept;
  QImage image(std::max(Width, 1), std::max(Height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter has to end before the image is moved, which this block ensures.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Metafile.Draw(painter, QRectF(0, 0, Width, Height));
  }
  // An image over the pixel limit is kept apart in FLast, where Find does not look; the next such
  // image replaces it.
  if (!Fits(Width, Height)) {
    FLast = std::move(image);
    return &FLast;
  }
  FEntries.push_front({Page, Width, Height, std::move(image)});
  std::int64_t pixels = 0;
  int count = 0;
  for (auto it = FEntries.begin(); it != FEntries.end();) {
    pixels += static_cast<std::int64_t>(it->Width) * it->Height;
    ++count;
    // The newest entry stays whatever the limits. A dropped entry's pixels are taken off again, so
    // a smaller, older one may stay: under a limit of 10 million pixels, entries of 4, 5, 3 and 1
    // million lose only the 3.
    if (count > 1 && (count > FMaxPages || pixels > FMaxPixels)) {
      pixels -= static_cast<std::int64_t>(it->Width) * it->Height;
      --count;
      it = FEntries.erase(it);
    } else {
      ++it;
    }
  }
  return &FEntries.front().Image;
}
