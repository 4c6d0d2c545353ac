#pragma once
// The report-viewer window's rules without a widget: its zoom levels, the
// page menu, the placement of the page in the page area and the scroll
// steps, and the cache of pages drawn at a zoom, so that the window only
// wires them to Qt and the tests need no display.
#include <QImage>
#include <QPageRanges>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class TMetafile;

// Kinds of a zoom level.
enum TMavaZoomKind : std::uint8_t { zkPercentage = 0, zkActualSize = 1, zkFitWidth = 2, zkFitPage = 3 };

struct TMavaZoomLevel {
  double Value = 100.0;  // percent
  std::uint8_t Kind = zkPercentage;
};

// An entry of the zoom menu: caption and the index of its level.
struct TMavaZoomMenuItem {
  std::string Caption;
  int Tag = 0;
};

class TMavaZoomLevels {
public:
  const std::vector<TMavaZoomLevel>& Levels() const { return FLevels; }
  int Count() const { return static_cast<int>(FLevels.size()); }
  int Index() const { return FIndex; }
  // The current level; null without levels or with the index outside them.
  const TMavaZoomLevel* Current() const;

  // Builds the list again: the fixed levels, and with pages (PageWidth and
  // PageHeight in document units, ScreenScale pixels per unit at 100 %, the
  // page area AreaWidth x AreaHeight pixels) fit width and fit page. Sorted
  // by value; the level of the kind (and, for percentages, the value) that
  // was current stays current; otherwise the index keeps its value.
  void Build(bool HasPages, double PageWidth, double PageHeight, double ScreenScale, int AreaWidth, int AreaHeight);
  // The first level of Kind; -1 when none.
  int FirstOfKind(std::uint8_t Kind) const;
  // Makes Index current; false when it was current already or lies outside.
  bool Select(int Index);
  // Selects the stored level: the first of Kind, for kinds 0 and 1 also
  // with a value within 0.1 of Value. False (nothing changed) when none.
  bool SelectStored(std::uint8_t Kind, double Value);
  // The value of the first fit-page level; 1 when there is none.
  double FitPageValue() const;
  // Current value / 100 x ScreenScale; 1 without a current level.
  double ZoomFactor(double ScreenScale) const;
  // The zoom menu: the levels from the highest down, fit width left out.
  std::vector<TMavaZoomMenuItem> MenuItems() const;

private:
  std::vector<TMavaZoomLevel> FLevels;
  int FIndex = 0;
};

// The step of the page menu for PageCount pages: the largest of 2000, 1000,
// 500, 250, 200, 100, 50, 25, 20, 15, 10, 5, 2 that the page count holds at
// least ten times; else 1.
int PageMenuStep(int PageCount);
// The page numbers (from 1) the page menu offers.
std::vector<int> PageMenuPages(int PageCount);

// One step of scrolling by the wheel or the arrow keys: the vertical maximum
// / 20 / zoom factor, rounded, at least 2.
int ScrollStep(int VerticalMaximum, double ZoomFactor);

// What the print dialog's answer prints, as page numbers from 1 in order:
// every page, the shown one (Current from 0), or the pages of Ranges (the
// dialog's "1-3,7"; fromPage to toPage would print 4 to 6 as well) within
// 1 to PageCount. A range without pages in the report prints nothing.
enum class TMavaPrintChoice { AllPages, CurrentPage, PageRange };
std::vector<int> PrintedPages(TMavaPrintChoice Choice, const QPageRanges& Ranges, int Current, int PageCount);

// Where the page lands in the page area.
struct TMavaPagePlacement {
  int Width = 0, Height = 0;  // the page in pixels
  int X = 0, Y = 0;           // its top-left corner in the area
  bool HorizontalBar = false;
  bool VerticalBar = false;
};
// Page PageWidth x PageHeight (document units) at ZoomFactor in an area of
// AreaWidth x AreaHeight, at the zoom value Value (percent) against the
// fit-page value FitPage, with the scroll bars' positions and maxima.
TMavaPagePlacement PlacePage(double PageWidth, double PageHeight, double ZoomFactor, double Value, double FitPage,
                             int AreaWidth, int AreaHeight, int HorizontalPosition, int HorizontalMaximum,
                             int VerticalPosition, int VerticalMaximum);

// Pages drawn at a size: each page's metafile is played once per page and
// size, so that scrolling, repainting and going back to a page seen before
// copy a picture. The cache holds a few pages, the most recent first, within
// a bound of pixels; a page larger than the bound is not kept (the window
// then draws only what shows).
class TMavaPageImageCache {
public:
  explicit TMavaPageImageCache(std::int64_t MaxPixels = 48LL * 1024 * 1024, int MaxPages = 8)
      : FMaxPixels(MaxPixels), FMaxPages(MaxPages) {}
  // The picture of Page at Width x Height when it is kept; null otherwise.
  const QImage* Find(int Page, int Width, int Height);
  // Plays Metafile on a white picture of Width x Height and keeps it when
  // it fits the bound; returns the picture (valid until the next call).
  const QImage* Draw(int Page, const TMetafile& Metafile, int Width, int Height);
  // Whether a picture of that size would be kept.
  bool Fits(int Width, int Height) const;
  void Clear() { FEntries.clear(); }
  int Count() const { return static_cast<int>(FEntries.size()); }

private:
  struct TEntry {
    int Page = 0, Width = 0, Height = 0;
    QImage Image;
  };
  std::list<TEntry> FEntries;
  QImage FLast;
  std::int64_t FMaxPixels;
  int FMaxPages;
};
