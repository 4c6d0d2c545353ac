#pragma once
// Sizes and detail lines of the entries of a ribbon button's drop-down menu,
// and the recent-file entry with its four smaller lines (folder, version,
// date, who holds or last saved the file). File and user names are plain
// text here and wherever they are drawn: never taken as markup.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextMeasurer.h"
#include "ui/ColorTools.h"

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
