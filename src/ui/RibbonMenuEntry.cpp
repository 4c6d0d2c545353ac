/*
 * Sizes and paints one entry of a ribbon drop-down menu. Measuring and painting share
 * RibbonMenuImageSize for the image cell and RibbonFileMenuDetailLines for the smaller lines of a
 * recent file, so a change to either reaches both. Painting goes from back to front: background,
 * gutter or selection frame, image or check mark, caption, detail lines. The functions keep no
 * state between calls; what they need comes in through the entry, its state and the paint
 * settings.
 */
#include "ui/RibbonMenuEntry.h"

#include <algorithm>

#include "ui/GUITools.h"
#include "ui/RibbonAppearance.h"
#include "ui/RibbonImageList.h"

namespace {
// Replaces the first "%s" only, and the inserted name is not scanned again, so a user name that
// itself holds "%s" stays as typed. A pattern without "%s" comes back unchanged.
std::u16string WithName(const std::u16string& Pattern, const std::u16string& Name) {
  std::u16string s = Pattern;
  const std::size_t at = s.find(u"%s");
  if (at != std::u16string::npos) s.replace(at, 2, Name);
  return s;
}
// Adding 48, half of 96, rounds to the nearest pixel for values from zero up: 15 at 120 ppi is
// 18.75 and gives 1848 / 96 = 19.
std::int32_t MulDiv96(std::int32_t N, std::int32_t Ppi) { return (N * Ppi + 48) / 96; }
}  // namespace

TRibbonMenuSize RibbonMenuImageSize(const TRibbonMenuEntry& E, const TRibbonMenuImages& I, std::int32_t Ppi) {
  const bool bitmap = E.BitmapWidth > 0 && E.BitmapHeight > 0;
  if (!I.Present) return bitmap ? TRibbonMenuSize{E.BitmapWidth, E.BitmapHeight} : TRibbonMenuSize{};
  // The bitmap counts only when the index picks nothing from the list. Without a bitmap, an entry
  // with no image still gets the list's cell below, which keeps its gutter in line with its
  // neighbours.
  if ((E.ImageIndex < 0 || E.ImageIndex >= I.Count) && bitmap) return {E.BitmapWidth, E.BitmapHeight};
  TRibbonMenuSize s{ScaleX(I.Width, 96, Ppi), ScaleY(I.Height, 96, Ppi)};
  const std::int32_t cap = ScaleY(32, 96, Ppi);
  // Only square cells are capped. At 96 ppi a 48 x 48 list gives a 32 x 32 cell, while a 48 x 40
  // list keeps its size.
  if (s.Width == s.Height && s.Width > cap) s = {cap, cap};
  return s;
}

std::vector<TRibbonMenuDetailLine> RibbonFileMenuDetailLines(const TRibbonMenuEntry& E, const std::u16string& LockedBy,
                                                             const std::u16string& EditedBy) {
  std::vector<TRibbonMenuDetailLine> lines{{E.Folder}, {E.VersionText}, {E.DateText}};
  // A lock hides the last editor, so there are three or four lines. The red is set explicitly; the
  // other lines keep clDefault, which the painter replaces by its detail colour.
  if (E.Locked)
    lines.push_back({WithName(LockedBy, E.LockedBy), MakeColor(255, 0, 0)});
  else if (!E.EditedBy.empty())
    lines.push_back({WithName(EditedBy, E.EditedBy)});
  return lines;
}

// At 96 ppi, a 16 x 16 image, a caption of 60 x 13 and a ">" 8 wide give a text width of 8 + 60 +
// 2 = 70, so the entry is 16 + 70 + 24 = 110 wide and max(16, 13 + 4) + 2 = 19 high.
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
  // The detail lines can widen the entry but do not change its height, which comes from the image
  // and the caption.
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

// The lower bound of 32 scaled pixels keeps captions aligned across entries with small images. At
// 96 ppi and Left 0, a 16 pixel image asks for 22 and gets 32; one of 32 pixels gets 38.
std::int32_t RibbonMenuGutterRight(const T2DIntRect& R, const TRibbonMenuSize& Image, std::int32_t Ppi) {
  const bool image = Image.Width > 0 || Image.Height > 0;
  const std::int32_t g = image ? R.Left + Image.Width + 6 : R.Left + ScaleX(30, 96, Ppi);
  return std::max(g, R.Left + ScaleX(32, 96, Ppi));
}

void PaintRibbonMenuEntry(QImage& P, const T2DIntRect& R, const TRibbonMenuEntry& E, const TRibbonMenuEntryState& S,
                          const TRibbonMenuPaint& Paint) {
  if (P.isNull() || R.Width() <= 0 || R.Height() <= 0) return;
  const TRibbonAppearance* A = Paint.Appearance;
  TGraphicsColor from = MakeColor(255, 255, 255), to = from, caption = MakeColor(0, 0, 255),
                 disabled = MakeColor(128, 128, 128), header = MakeColor(255, 255, 255), frame = caption,
                 border = disabled, gutterLine = disabled, hotCaption = caption;
  // The colours set above stand when there is no appearance. The frame and hotCaption took their
  // values there, so greying the caption of a disabled entry further down leaves them alone.
  if (A) {
    from = S.Selected ? A->Element.HotTrackGradientFromColor : A->Tab.GradientFromColor;
    to = S.Selected ? A->Element.HotTrackGradientToColor : A->Tab.GradientToColor;
    caption = S.Selected ? A->Element.HotTrackCaptionColor : A->Element.IdleCaptionColor;
    disabled = A->Element.DisabledCaptionColor;
    header = A->Headercolor();
    frame = A->Element.HotTrackFrameColor;
    border = A->Tab.BorderColor;
    gutterLine = A->Pane.BorderDarkColor;
    hotCaption = A->Element.HotTrackCaptionColor;
  }
  if (!S.Enabled) caption = disabled;
  TGUITools::DrawGradient(P, R, to, to, TBackgroundKind::BkSolid);

  TRibbonMenuImages images;
  if (Paint.Images) images = {true, Paint.Images->Width(), Paint.Images->Height(), Paint.Images->Count()};
  // The real size of the picture replaces the one stated in the entry, so cell and gutter fit what
  // is drawn.
  TRibbonMenuEntry sized = E;
  if (Paint.Bitmap && !Paint.Bitmap->isNull()) sized.BitmapWidth = Paint.Bitmap->width(), sized.BitmapHeight = Paint.Bitmap->height();
  const TRibbonMenuSize cell = RibbonMenuImageSize(sized, images, Paint.PixelsPerInch);
  const std::int32_t g = RibbonMenuGutterRight(R, cell, Paint.PixelsPerInch);
  if (S.Selected) {
    TGUITools::DrawVLine(P, g - 1, R.Top, R.Bottom, header, R);
    TGUITools::DrawHLine(P, R.Left, R.Right, R.Top, frame, R);
    TGUITools::DrawHLine(P, R.Left, R.Right, R.Bottom, frame, R);
    TGUITools::DrawVLine(P, R.Left, R.Top, R.Bottom, frame, R);
    TGUITools::DrawVLine(P, R.Right, R.Top, R.Bottom, frame, R);
  } else {
    TGUITools::DrawGradient(P, {R.Left, R.Top, std::min(g, R.Right), R.Bottom}, header, header,
                            TBackgroundKind::BkSolid);
  }
  // The separator test comes after the gutter fill, so the gutter runs on unbroken through
  // separators.
  if (E.Caption == u"-") {
    TGUITools::DrawHLine(P, R.Left + 3, R.Right - 3, R.Bottom, border, R);
    return;
  }

  // The image, centred in the gutter.
  const T2DIntRect gutter{R.Left, R.Top, g - 1, R.Bottom};
  const bool useBitmap = sized.BitmapWidth > 0 && cell.Width == sized.BitmapWidth &&
                         cell.Height == sized.BitmapHeight &&
                         (!Paint.Images || E.ImageIndex < 0 || E.ImageIndex >= Paint.Images->Count());
  if (useBitmap) {
    TRibbonBitmap copy(*Paint.Bitmap);
    // A picture without any alpha is opaque; one with alpha loses half of
    // it when the entry is disabled.
    const bool noAlpha = TGUITools::HasEmptyAlpha(copy.Image);
    // The alpha test has to come before this loop, which overwrites the alpha it looks at. When
    // disabled, an opaque pixel goes from 255 to 127. The pixels are accessed as QRgb, so the copy
    // must be 32-bit.
    for (int y = 0; y < copy.Image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(copy.Image.scanLine(y));
      for (int x = 0; x < copy.Image.width(); ++x) {
        const int a = noAlpha ? 255 : qAlpha(line[x]);
        line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), S.Enabled ? a : a / 2);
      }
    }
    const T2DIntCoord at{R.Left + (g - R.Left - copy.Image.width()) / 2, R.Top + (R.Height() - copy.Image.height()) / 2};
    // The drawing routine takes an image list, so the picture goes into a list of exactly its own
    // size, which keeps Add from scaling it.
    TRibbonImageList one(copy.Image.width(), copy.Image.height());
    one.Add(copy.Image);
    TGUITools::DrawImagePlain(P, &one, 0, at, true);
  } else if (Paint.Images && E.ImageIndex >= 0 && E.ImageIndex < Paint.Images->Count()) {
    const std::int32_t size = std::min(cell.Width, cell.Height);
    const T2DIntCoord at{R.Left + (g - R.Left - size) / 2, R.Top + (R.Height() - size) / 2};
    TGUITools::DrawImage(P, Paint.Images, E.ImageIndex, at, gutter, size, S.Enabled, true);
  } else if (S.Checked) {
    // A check mark inset by 2 pixels in the gutter.
    const T2DIntRect box{R.Left + 2, R.Top + 2, g - 3, R.Bottom - 2};
    // The mark is two strokes that meet at column c.X, side / 3 below the centre. With a side of
    // 12 the left one falls over 5 columns and the right one rises over 9.
    const std::int32_t side = std::min(box.Width(), box.Height()) * 2 / 3;
    const T2DIntCoord c{(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2};
    for (int i = 0; i <= side / 3; ++i)
      TGUITools::DrawVLine(P, c.X - side / 3 + i, c.Y + i - 1, c.Y + i, caption, gutter);
    for (int i = 0; i <= 2 * side / 3; ++i)
      TGUITools::DrawVLine(P, c.X + i, c.Y + side / 3 - i - 1, c.Y + side / 3 - i, caption, gutter);
  }

  if (E.Caption.empty() || !Paint.Measurer) return;
  const ITextMeasurer& M = *Paint.Measurer;
  const TTextExtent text = M.Extent(E.Caption, Paint.Font);
  if (!E.IsFileEntry) {
    TGUITools::DrawText(P, g + 3, R.Top + (R.Height() - text.Height) / 2, E.Caption, caption, R, Paint.Font, M);
    return;
  }
  TGUITools::DrawVLine(P, g, R.Top, R.Bottom, gutterLine, R);
  TGUITools::DrawText(P, g + 3, R.Top, E.Caption, caption, R, Paint.Font, M);
  TTextFont small = Paint.Font;
  small.Height = Paint.Font.Height * 85 / 100;
  // Computed apart from the caption colour, so the details stay grey on an entry that is not
  // selected.
  const TGraphicsColor detail = S.Selected && S.Enabled ? hotCaption : disabled;
  const std::int32_t x = g + 3 + MulDiv96(15, Paint.PixelsPerInch);
  const std::int32_t step = std::max(M.Extent(E.Folder, small).Height, M.Extent(E.Caption, small).Height);
  // The first detail line starts at 120 % of the caption height: 24 pixels down for a caption 20
  // high.
  std::int32_t y = R.Top + text.Height * 120 / 100;
  for (const TRibbonMenuDetailLine& l : RibbonFileMenuDetailLines(E, Paint.LockedByText, Paint.EditedByText)) {
    TGUITools::DrawText(P, x, y, l.Text, l.Color == clDefault ? detail : l.Color, R, small, M);
    y += step;
  }
  // A selected entry already has its frame on this row. The test of x keeps the rectangle from
  // running backwards in a narrow menu.
  if (!S.Selected && x <= R.Right)
    TGUITools::DrawGradient(P, {x, R.Bottom, R.Right, R.Bottom}, TColorTools::Brighten(from, 15), to,
                            TBackgroundKind::BkHorizontalGradient);
}
