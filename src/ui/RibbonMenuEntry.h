#pragma once
// Sizes and detail lines of the entries of a ribbon button's drop-down menu,
// and the recent-file entry with its four smaller lines (folder, version,
// date, who holds or last saved the file). File and user names are plain
// text here and wherever they are drawn: never taken as markup.
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

#include "platform/TextMeasurer.h"
#include "ui/ColorTools.h"
#include "ui/RibbonGeometry.h"

class TRibbonAppearance;
class TRibbonImageList;

struct TRibbonMenuEntry {
  std::u16string Caption;  // "-" is a separator
  std::int32_t ImageIndex = -1;
  std::int32_t BitmapWidth = 0, BitmapHeight = 0;  // 0: no bitmap
  // Recent-file entries only.
  bool IsFileEntry = false;
  std::u16string DateText, FileName, Folder, VersionText;
  bool Locked = false;
  std::u16string LockedBy, EditedBy;
};

struct TRibbonMenuImages {
  bool Present = false;
  std::int32_t Width = 0, Height = 0, Count = 0;
};

struct TRibbonMenuSize {
  std::int32_t Width = 0, Height = 0;
  bool operator==(const TRibbonMenuSize&) const = default;
};

// The image cell of an entry (0 x 0: none).
TRibbonMenuSize RibbonMenuImageSize(const TRibbonMenuEntry& Entry, const TRibbonMenuImages& Images,
                                    std::int32_t PixelsPerInch);

struct TRibbonMenuDetailLine {
  std::u16string Text;
  TGraphicsColor Color = clDefault;  // clDefault: the entry's detail colour
};
// Folder, version, date, then "Locked by ..." in red or "By ..." (the two
// texts already translated, with "%s" for the name).
std::vector<TRibbonMenuDetailLine> RibbonFileMenuDetailLines(const TRibbonMenuEntry& Entry,
                                                             const std::u16string& LockedByText,
                                                             const std::u16string& EditedByText);

// The entry's size in the menu; Font is the element caption font.
TRibbonMenuSize MeasureRibbonMenuEntry(const TRibbonMenuEntry& Entry, const TRibbonMenuImages& Images,
                                       const TTextFont& Font, const ITextMeasurer& Measurer, std::int32_t PixelsPerInch,
                                       const std::u16string& LockedByText, const std::u16string& EditedByText);

// What a menu draws an entry with, besides the entry itself.
struct TRibbonMenuPaint {
  const TRibbonAppearance* Appearance = nullptr;  // none: white, blue captions, grey when disabled
  const TRibbonImageList* Images = nullptr;       // the menu's image list
  const QImage* Bitmap = nullptr;                 // the entry's own picture (a recent file's preview)
  TTextFont Font;                                 // the element caption font, in pixels
  const ITextMeasurer* Measurer = nullptr;
  std::int32_t PixelsPerInch = 96;
  std::u16string LockedByText = u"Locked by %s", EditedByText = u"By %s";  // translated
};

struct TRibbonMenuEntryState {
  bool Selected = false, Enabled = true, Checked = false;
};

// The right edge of the image gutter of an entry in Rect (inclusive).
std::int32_t RibbonMenuGutterRight(const T2DIntRect& Rect, const TRibbonMenuSize& ImageSize, std::int32_t PixelsPerInch);

// Paints the entry into Rect (inclusive) of a 24-bit picture: background,
// the gutter in the header colour, the selected frame, the separator line,
// the image (greyed, or a bitmap at half alpha, when disabled), the caption
// and, for a recent file, its detail lines at 85 % and the rule below.
void PaintRibbonMenuEntry(QImage& Picture, const T2DIntRect& Rect, const TRibbonMenuEntry& Entry,
                          const TRibbonMenuEntryState& State, const TRibbonMenuPaint& Paint);
