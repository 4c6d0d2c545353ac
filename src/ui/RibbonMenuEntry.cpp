#include "ui/RibbonMenuEntry.h"

#include <algorithm>

#include "ui/RibbonGeometry.h"

namespace {
std::u16string WithName(const std::u16string& Pattern, const std::u16string& Name) {
  std::u16string s = Pattern;
  const std::size_t at = s.find(u"%s");
  if (at != std::u16string::npos) s.replace(at, 2, Name);
  return s;
}
std::int32_t MulDiv96(std::int32_t N, std::int32_t Ppi) { return (N * Ppi + 48) / 96; }
}  // namespace

TRibbonMenuSize RibbonMenuImageSize(const TRibbonMenuEntry& E, const TRibbonMenuImages& I, std::int32_t Ppi) {
  const bool bitmap = E.BitmapWidth > 0 && E.BitmapHeight > 0;
  if (!I.Present) return bitmap ? TRibbonMenuSize{E.BitmapWidth, E.BitmapHeight} : TRibbonMenuSize{};
  if ((E.ImageIndex < 0 || E.ImageIndex >= I.Count) && bitmap) return {E.BitmapWidth, E.BitmapHeight};
  TRibbonMenuSize s{ScaleX(I.Width, 96, Ppi), ScaleY(I.Height, 96, Ppi)};
  const std::int32_t cap = ScaleY(32, 96, Ppi);
  if (s.Width == s.Height && s.Width > cap) s = {cap, cap};
  return s;
}

std::vector<TRibbonMenuDetailLine> RibbonFileMenuDetailLines(const TRibbonMenuEntry& E, const std::u16string& LockedBy,
                                                             const std::u16string& EditedBy) {
  std::vector<TRibbonMenuDetailLine> lines{{E.Folder}, {E.VersionText}, {E.DateText}};
  if (E.Locked)
    lines.push_back({WithName(LockedBy, E.LockedBy), MakeColor(255, 0, 0)});
  else if (!E.EditedBy.empty())
    lines.push_back({WithName(EditedBy, E.EditedBy)});
  return lines;
}

TRibbonMenuSize MeasureRibbonMenuEntry(const TRibbonMenuEntry& E, const TRibbonMenuImages& I, const TTextFont& Font,
                                       const ITextMeasurer& M, std::int32_t Ppi, const std::u16string& LockedBy,
                                       const std::u16string& EditedBy) {
  if (E.Caption == u"-") return {0, 10};
  TRibbonMenuSize s{0, 1};
  const TRibbonMenuSize img = RibbonMenuImageSize(E, I, Ppi);
  if (img.Width > 0 || img.Height > 0) {
    s.Width = std::max(s.Width, img.Width);
    s.Height = std::max(s.Height, img.Height);
  } else {
    s.Width = 35;
  }
  const TTextExtent caption = M.Extent(E.Caption, Font);
  std::int32_t tw = M.Extent(u">", Font).Width + caption.Width + 2;
  s.Height = std::max(s.Height, caption.Height + MulDiv96(4, Ppi));
  if (E.IsFileEntry) {
    TTextFont small = Font;
    small.Height = Font.Height * 75 / 100;
    for (const TRibbonMenuDetailLine& l : RibbonFileMenuDetailLines(E, LockedBy, EditedBy))
      tw = std::max(tw, M.Extent(l.Text, small).Width + MulDiv96(20, Ppi));
  }
  s.Width += tw + 24;
  s.Height += 2;
  return s;
}
