/*
 * Keeps a picture in its encoded form and places it as a flat rectangle in one of three model
 * planes. The encoded bytes are the master copy: the decoded image, the 2D bitmap and the
 * thumbnail are built from them on demand, and PictureChanged or ClearTexture drops them when the
 * picture or a setting that shapes them changes. Calibration ties one picture pixel to one model
 * point and adds two scales, from which pixel conversions, quad and bounds follow. SaveToStream
 * and LoadFromStream walk the same fields in the same order, steered by the version of the buffer.
 */
#include "model/MavaReferenceImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/ScreenMetrics.h"
#include "platform/Translate.h"
#include "drawing/MavaMetafile.h"

namespace {

// The picture record as read: the bytes are taken as they are; whether they
// hold a picture is checked by the image afterwards.
class TStoredPicture final : public TMavaGraphic {
public:
  // Bytes is a reference, so what is loaded lands directly in the caller's vector, which must
  // outlive this object.
  TStoredPicture(std::int32_t W, std::int32_t H, std::vector<std::uint8_t>& B) : Wd(W), Ht(H), Bytes(B) {}
  int Width() const override { return Wd; }
  int Height() const override { return Ht; }
  void SaveToBytes(std::vector<std::uint8_t>& Out) const override { Out.insert(Out.end(), Bytes.begin(), Bytes.end()); }
  bool LoadFromBytes(const std::uint8_t* Data, std::size_t Size) override {
    Bytes.assign(Data, Data + Size);
    return true;
  }

private:
  std::int32_t Wd, Ht;
  std::vector<std::uint8_t>& Bytes;
};

// Rounds and saturates: an infinity or NaN gives 0, and a value outside the 32-bit range gives the
// nearest limit, since casting such a double directly is undefined.
std::int32_t Nearest(double X) {
  if (!std::isfinite(X)) return 0;
  return (std::int32_t)std::clamp(std::nearbyint(X), -2147483648.0, 2147483647.0);
}

// The sides are 64-bit so that the product cannot overflow: 65535 x 65535 x 4 is about 17 billion,
// far beyond 32 bits. Four bytes per pixel match the 32-bit formats that pictures are decoded to.
bool FitsDecodeCap(std::int64_t W, std::int64_t H) {
  return W > 0 && H > 0 && W <= 65535 && H <= 65535 && W * H * 4 <= TMavaReferenceImage::MaxDecodedBytes;
}

// A raster picture must also be one its bytes can describe: a cut-short GIF
// or BMP header would otherwise decode (and be cached, and drawn) at the
// whole cap. A metafile's size is its frame, which a few records may span.
bool FitsDecodeCap(std::int64_t W, std::int64_t H, std::size_t Bytes) {
  return FitsDecodeCap(W, H) && PictureFitsItsBytes(W, H, Bytes);
}

const char* EncoderOf(std::uint8_t Format) {
  switch (Format) {
    case 0: return "JPG";
    case 3: return "PNG";
    default: return "BMP";
  }
}

// Returns an empty vector when the encoder refuses the image; callers test for that instead of an
// error code.
std::vector<std::uint8_t> Encode(const QImage& Image, std::uint8_t Format) {
  QByteArray Data;
  QBuffer Device(&Data);
  Device.open(QIODevice::WriteOnly);
  QImage Source = Image;
  // JPEG and BMP hold no alpha: transparent pixels are laid on white.
  if (Format != 3 && Source.hasAlphaChannel()) {
    QImage Flat(Source.size(), QImage::Format_RGB32);
    Flat.fill(Qt::white);
    QPainter P(&Flat);
    P.drawImage(0, 0, Source);
    P.end();
    Source = Flat;
  }
  // Formats such as greyscale or indexed colour are brought to plain RGB first, so the JPEG writer
  // gets one known layout.
  if (Format == 0) Source = Source.convertToFormat(QImage::Format_RGB32);
  if (!Source.save(&Device, EncoderOf(Format), Format == 0 ? 95 : -1)) return {};
  return std::vector<std::uint8_t>(Data.begin(), Data.end());
}

// Axis indexes (0 x, 1 y, 2 z) of the view's horizontal, vertical and depth.
bool ViewAxes(TMavaViewType View, int& H, int& V, int& D) {
  switch (View) {
    case FvBodyplan: H = 1, V = 2, D = 0; return true;
    case FvProfile: H = 0, V = 2, D = 1; return true;
    case FvPlan: H = 0, V = 1, D = 2; return true;
    // H, V and D are left unset here, so a caller must stop on false before using them.
    default: return false;
  }
}

double& Axis(T3DCoordinate& P, int I) { return I == 0 ? P.X : (I == 1 ? P.Y : P.Z); }
double AxisOf(const T3DCoordinate& P, int I) { return I == 0 ? P.X : (I == 1 ? P.Y : P.Z); }

// Without Alpha the result has three bytes per pixel and an alpha channel in Image is dropped, not
// blended.
TMavaBitmap BitmapOf(const QImage& Image, bool Alpha) {
  TMavaBitmap B;
  B.Image = Image.convertToFormat(Alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  return B;
}

// A 32-bit picture of Image's size, transparent white, with Image drawn on it.
TMavaBitmap OnTransparentWhite(const QImage& Image) {
  TMavaBitmap B(Image.width(), Image.height(), pf32bit);
  TMavaBitmapTools::FillARGB(B, 0, 255, 255, 255);
  QPainter P(&B.Image);
  P.drawImage(0, 0, Image);
  P.end();
  return B;
}

// How far a picture may reach before it is resampled down: b x the screen.
double TextureLimitFactor() {
  // The reach is 2.5 screen widths, held to 5000 pixels: a 1920 wide screen gives 2.5 (4800
  // pixels), a 2560 wide one gives 5000 / 2560, about 1.95. A width of 0 fails the comparison and
  // so never reaches the division.
  const double SW = ScreenMetrics().Width;
  return 2.5 * SW > 5000.0 ? 5000.0 / SW : 2.5;
}

// Shrinks B in proportion until both sides fit Factor times the screen, and never enlarges it.
// With a 1920 x 1080 screen and factor 2.5, a 6000 x 3000 picture gets C = 2.5 x min(0.36, 0.32) =
// 0.8 and becomes 4800 x 2400.
void LimitToScreen(TMavaBitmap& B, double Factor) {
  const double SW = std::max(1, ScreenMetrics().Width), SH = std::max(1, ScreenMetrics().Height);
  const double W = B.Width(), H = B.Height();
  if (W <= 0 || H <= 0) return;
  if (W > SW * Factor || H > SH * Factor) {
    const double C = Factor * std::min(SH / H, SW / W);
    if (C < 1.0) {
      // A very long, thin picture could round to zero on its short side; at least one pixel is
      // kept.
      const int NW = std::max(1, Nearest(W * C)), NH = std::max(1, Nearest(H * C));
      TMavaBitmapTools::ResizeDefaultFilter(B, NW, NH, false, false, 0xFFFFFF);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Decoding

QImage DecodeReferencePicture(const std::uint8_t* Data, std::size_t Size, std::uint8_t Format) {
  // Every failure in this function comes back as a null image, so callers need only isNull. The
  // upper bound keeps the size within a signed 32-bit count, the width used in the stored record.
  if (!Data || Size == 0 || Size > (std::size_t)INT32_MAX) return {};
  if (Format == 1) {
    TMetafile Metafile;
    try {
      Metafile.LoadFromStream(std::span<const std::uint8_t>(Data, Size));
    } catch (...) {
      return {};
    }
    // A metafile is held to the pixel cap alone, without the comparison with its byte count that
    // the raster path makes.
    if (Metafile.Empty() || !FitsDecodeCap(Metafile.Width(), Metafile.Height())) return {};
    QImage Image(Metafile.Width(), Metafile.Height(), QImage::Format_RGB32);
    if (Image.isNull()) return {};
    Image.fill(Qt::white);
    QPainter P(&Image);
    Metafile.Draw(P, QRectF(0, 0, Image.width(), Image.height()));
    P.end();
    return Image;
  }
  // fromRawData does not copy: Data must stay in place and unchanged until the reader is done.
  QByteArray Bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), (qsizetype)Size);
  QBuffer Device(&Bytes);
  Device.open(QIODevice::ReadOnly);
  QImageReader Reader(&Device);
  // The size is taken from the header and checked before anything is decoded, so an oversized
  // picture is refused without allocating its pixels.
  const QSize S = AnnouncedPictureSize(Data, Size);
  if (!S.isValid() || !FitsDecodeCap(S.width(), S.height(), Size)) return {};
  // Scans may be large; the cap above is ours, Qt's smaller default is not.
  const int CapMB = (int)(TMavaReferenceImage::MaxDecodedBytes >> 20);
  // The limit counts megabytes, hence the shift by 20, and is shared by all QImageReader objects
  // in the process.
  if (QImageReader::allocationLimit() < CapMB) QImageReader::setAllocationLimit(CapMB);
  QImage Image;
  // What was decoded is held to the same bound as what was announced.
  if (!Reader.read(&Image) || Image.isNull() || !FitsDecodeCap(Image.width(), Image.height(), Size)) return {};
  // Leaves one of two 32-bit formats, so hasAlphaChannel on the result tells whether the decoded
  // picture had an alpha channel.
  return Image.convertToFormat(Image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Solves A x + B y + C z + D = 0 for one axis, taking the plane as perpendicular to it: A = 2 and
// D = -6 give x = 3. A coefficient near zero means the plane does not cut the axis there; NaN
// reports that, and Depth tests for it with isfinite.
double ClipPlanePosition(const T3DPlane& P, int Axis) {
  const double C = Axis == 0 ? P.A : (Axis == 1 ? P.B : P.C);
  if (std::fabs(C) <= 1e-6) return std::nan("");
  return -P.D / C;
}

// Maps the first pixel to the first and the last to the last, hence the -1 on both sizes. In a
// picture 101 wide shown 201 wide, pixel 50 lands on 200 x 50 / 100 = 100. A side of one pixel
// would divide by zero and gives 0 instead.
T2DCoordinate TReferenceImageDataPoint::ScaledPixel(std::int32_t Width, std::int32_t Height, std::int32_t PW,
                                                    std::int32_t PH) const {
  if (PW <= 0 || PH <= 0) return {0.0, 0.0};
  const double X = PW > 1 ? (Width - 1.0) * PixelX / (PW - 1.0) : 0.0;
  const double Y = PH > 1 ? (Height - 1.0) * PixelY / (PH - 1.0) : 0.0;
  return {X, Y};
}

// ---------------------------------------------------------------------------------------
// Life

TMavaReferenceImage::~TMavaReferenceImage() { ClearTexture(); }

// Also sets the defaults that LoadFromStream relies on for fields an older file does not hold.
// Owner is left as it is.
void TMavaReferenceImage::Clear() {
  ClearTexture();
  Name.clear();
  View = FvPerspective;
  ReservedValue = 100;
  Origin.Clear();
  ScaleX = ScaleY = 1.0;
  Transparent = false;
  Selected = false;
  KeepInBack = true;
  Distance = 0.0;
  Alpha = 255;
  TransparentColor = 0xFFFFFF;
  OverrideColor = -1;
  GrayPixelsOnly = false;
  Visible = true;
  EqualScale = true;
  ReservedFlag = false;
  Tolerance = 30;
  Flags = 1;
  ImageFormat = 0;
  PictureWidth = PictureHeight = 0;
  PictureBytes.clear();
  Thumbnail.reset();
  PictureChanged();
}

// The self test matters because Clear would wipe the source before it is read. Selected is not
// copied and so ends up false, and a texture id stays with its own image, since two images
// releasing the same id would clash.
void TMavaReferenceImage::CopyFrom(const TMavaReferenceImage& S) {
  if (&S == this) return;
  Clear();
  Name = S.Name;
  View = S.View;
  ReservedValue = S.ReservedValue;
  ImageFormat = S.ImageFormat;
  PictureWidth = S.PictureWidth;
  PictureHeight = S.PictureHeight;
  PictureBytes = S.PictureBytes;
  PictureChanged();
  Origin = S.Origin;
  ScaleX = S.ScaleX;
  ScaleY = S.ScaleY;
  Transparent = S.Transparent;
  KeepInBack = S.KeepInBack;
  Distance = S.Distance;
  Alpha = S.Alpha;
  TransparentColor = S.TransparentColor;
  OverrideColor = S.OverrideColor;
  GrayPixelsOnly = S.GrayPixelsOnly;
  EqualScale = S.EqualScale;
  ReservedFlag = S.ReservedFlag;
  Tolerance = S.Tolerance;
  Flags = S.Flags;
  // Visible mirrors the usage set, also for copies of hidden images.
  Visible = Flags != 0;
}

// The setters are used here, not plain assignments, because they drop the texture and the 2D
// bitmap built from the old values.
void TMavaReferenceImage::CopySettings(const TMavaReferenceImage& S, bool ScaleOnly) {
  ScaleX = S.ScaleX;
  ScaleY = S.ScaleY;
  EqualScale = S.EqualScale;
  if (ScaleOnly) return;
  SetTransparent(S.Transparent);
  SetTransparentColor(S.TransparentColor);
  SetTolerance(S.Tolerance);
  SetAlpha(S.Alpha);
  SetOverrideColor(S.OverrideColor);
  KeepInBack = S.KeepInBack;
}

// The owner's list holds the image by smart pointer, so erasing the entry ends its life. Without
// an owner only the texture is released and the object stays.
void TMavaReferenceImage::Delete() {
  ClearTexture();
  if (!Owner) return;
  auto& List = Owner->BackgroundImages;
  for (auto It = List.begin(); It != List.end(); ++It)
    if (It->get() == this) {
      List.erase(It);  // destroys this image: nothing may follow
      return;
    }
}

void TMavaReferenceImage::Modified() {
  if (Owner) Owner->SetFileChanged(true);
}

// ---------------------------------------------------------------------------------------
// Picture

void TMavaReferenceImage::PictureChanged() {
  // Must run whenever PictureBytes or ImageFormat is replaced. The -1 means that the answer of
  // IsPng is not known yet; it is worked out again at the next call.
  FDecoded = QImage();
  FDecodedValid = false;
  FIsPng = -1;
  ClearTexture();
  Thumbnail.reset();
}

// Decodes on first use. The valid mark is set before decoding, so a picture that fails is
// remembered as a null image and not tried again at each call. The reference points at the cache,
// whose content PictureChanged replaces.
const QImage& TMavaReferenceImage::PictureImage() const {
  if (!FDecodedValid) {
    FDecodedValid = true;
    FDecoded = HasPicture() ? DecodeReferencePicture(PictureBytes.data(), PictureBytes.size(), ImageFormat) : QImage();
  }
  return FDecoded;
}

// Decodes before touching any member, so bytes that are refused leave the present picture intact.
bool TMavaReferenceImage::SetPictureBytes(std::uint8_t Format, std::vector<std::uint8_t> Bytes) {
  if (Format > 3) return false;
  const QImage Image = DecodeReferencePicture(Bytes.data(), Bytes.size(), Format);
  if (Image.isNull()) return false;
  ImageFormat = Format;
  PictureBytes = std::move(Bytes);
  PictureWidth = Image.width();
  PictureHeight = Image.height();
  PictureChanged();
  // Has to follow PictureChanged, which would throw this image away; keeping it saves a second
  // decoding.
  FDecoded = Image;
  FDecodedValid = true;
  return true;
}

bool TMavaReferenceImage::SetPictureImage(const QImage& Image, std::uint8_t Format) {
  // A metafile cannot take pixels: an edited metafile becomes a bitmap.
  if (Format == 1 || Format > 3) Format = 2;
  // A null image removes the picture and counts as success, so false means only that encoding
  // failed.
  if (Image.isNull()) {
    PictureBytes.clear();
    PictureWidth = PictureHeight = 0;
    PictureChanged();
    return true;
  }
  std::vector<std::uint8_t> Bytes = Encode(Image, Format);
  // A picture the encoder refuses must not cost the one the user has.
  if (Bytes.empty()) return false;
  ImageFormat = Format;
  PictureBytes = std::move(Bytes);
  PictureWidth = Image.width();
  PictureHeight = Image.height();
  PictureChanged();
  // JPEG loses detail: the picture shown is the one stored, decoded again.
  if (Format != 0) {
    FDecoded = Image.convertToFormat(Image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    FDecodedValid = true;
  }
  return true;
}

// True only for a PNG in which transparent pixels were found, not for every PNG: an opaque one is
// handled like any other picture. The scan over the pixels runs once and its result is kept until
// the picture changes.
bool TMavaReferenceImage::IsPng() const {
  if (FIsPng < 0) {
    FIsPng = 0;
    if (ImageFormat == 3) {
      const QImage& I = PictureImage();
      if (!I.isNull() && I.hasAlphaChannel()) {
        TMavaBitmap B;
        B.Image = I;
        FIsPng = TMavaBitmapTools::HasTransparentPixels(B) ? 1 : 0;
      }
    }
  }
  return FIsPng == 1;
}

// ---------------------------------------------------------------------------------------
// Settings

void TMavaReferenceImage::SetFlags(std::uint16_t Value) {
  // Fifteen usage bits are kept; the top bit is dropped here as it is in FlagsForVersion and when
  // loading.
  Value &= 0x7FFF;
  if (Value == Flags) return;
  // Only bits being switched on can raise the warning: going from 1 to 3 adds 2, going from 3 to 1
  // adds nothing. The message does not stop the change.
  const std::uint16_t Added = Value & ~Flags;
  if ((Added & RiUsagesNeedingTransparency) && !HasTransparency()) {
    // Quotes inside the name are doubled, so bow's view is shown as 'bow''s view'.
    std::string Quoted = "'";
    for (char C : Name) Quoted += C == '\'' ? std::string("''") : std::string(1, C);
    Quoted += "'";
    std::string Text = Translate("Reference image %s does not have a transparent background.");
    const auto At = Text.find("%s");
    if (At != std::string::npos) Text.replace(At, 2, Quoted);
    MessageDlg(Text, mtWarning, mbOK);
  }
  Flags = Value;
  Visible = Value != 0;
}

// Only the 2D bitmap is dropped: GetBitmap2D may write Alpha into its pixels, while PrepareTexture
// passes a fixed 255 and so does not depend on it.
void TMavaReferenceImage::SetAlpha(std::int32_t Value) {
  Value = std::clamp(Value, 0, 255);
  if (Value == Alpha) return;
  Alpha = Value;
  Bitmap2D.reset();
}

// The clamp also protects the later cast to a byte: 300 becomes 255 and not 44.
void TMavaReferenceImage::SetTolerance(std::int32_t Value) {
  Value = std::clamp(Value, 0, 255);
  if (Value == Tolerance) return;
  Tolerance = Value;
  ClearTexture();
}

void TMavaReferenceImage::SetTransparent(bool Value) {
  if (Value == Transparent) return;
  Transparent = Value;
  ClearTexture();
}

void TMavaReferenceImage::SetTransparentColor(TColor Value) {
  if (Value == clNone) Value = 0xFFFFFF;
  if (Value == TransparentColor) return;
  TransparentColor = Value;
  ClearTexture();
}

void TMavaReferenceImage::SetOverrideColor(std::int32_t Value) {
  // -1 is the mark for no override, and clNone is brought to it so that the later tests need to
  // know one value only.
  if ((TColor)Value == clNone) Value = -1;
  OverrideColor = Value;
  ClearTexture();
}

void TMavaReferenceImage::SetGrayPixelsOnly(bool Value) {
  if (Value == GrayPixelsOnly) return;
  GrayPixelsOnly = Value;
  ClearTexture();
}

void TMavaReferenceImage::SetDistance(double Value) {
  // Changes below 1e-6 are ignored, and so is NaN, as its comparison is false. No cache is dropped
  // because Depth reads the value each time a quad is built.
  if (std::fabs(Value - Distance) >= 1e-6) Distance = Value;
}

void TMavaReferenceImage::SetKeepInBack(bool Value) { KeepInBack = Value; }

void TMavaReferenceImage::SetEqualScale(bool Value) {
  if (Value == EqualScale) return;
  EqualScale = Value;
  // Switching on takes the mean so that neither direction wins: scales 2 and 4 both become 3.
  // Switching off leaves the scales as they are.
  if (Value) ScaleX = ScaleY = (ScaleX + ScaleY) / 2.0;
}

// ---------------------------------------------------------------------------------------
// Calibration

T2DCoordinate TMavaReferenceImage::PixelToModel(double PX, double PY) const {
  // Pixel rows count downwards and the model's vertical axis upwards, hence the swapped difference
  // for Y. With origin pixel (100, 200) at model (0, 0) and scales of 0.5, pixel (120, 180) gives
  // (10, 10).
  return T2DCoordinate{(PX - Origin.PixelX) * ScaleX + Origin.X, (Origin.PixelY - PY) * ScaleY + Origin.Y};
}

// Works from the bottom left corner, which is pixel column 0 in row PictureHeight - 1. With that
// corner at (0, 0), height 101 and scales of 0.5, model (10, 10) gives pixel (20, 80). Both scales
// must be non-zero.
T2DCoordinate TMavaReferenceImage::ModelToPixel(double H, double V) const {
  const T2DCoordinate BL = BottomLeft();
  return T2DCoordinate{(H - BL.X) / ScaleX, (PictureHeight - 1.0) - (V - BL.Y) / ScaleY};
}

// Brings the origin pixel inside the picture without moving the picture: the model point of the
// clamped pixel becomes the new model origin. Origin pixel -10 at model 0 with scale 0.5 becomes
// pixel 0 at model 5, the same mapping.
void TMavaReferenceImage::NormalizeOrigin() {
  if (!HasPicture()) return;
  const double MaxX = PictureWidth - 1.0, MaxY = PictureHeight - 1.0;
  const double PX = std::clamp(Origin.PixelX, 0.0, MaxX), PY = std::clamp(Origin.PixelY, 0.0, MaxY);
  if (PX == Origin.PixelX && PY == Origin.PixelY) return;
  // Must be computed before Origin is overwritten, since PixelToModel reads it.
  const T2DCoordinate P = PixelToModel(PX, PY);
  Origin.X = P.X;
  Origin.Y = P.Y;
  Origin.PixelX = PX;
  Origin.PixelY = PY;
}

// Removes the usage bits a given file version does not have, leaving Flags itself unchanged. Bit 5
// is tested with <=, so it is absent in Fv811 too, while bits 6 and 7 are present from the version
// named.
std::uint16_t TMavaReferenceImage::FlagsForVersion(std::uint16_t V) const {
  std::uint16_t F = Flags & 0x7FFF;
  if (V <= Fv811) F &= ~(1u << 5);
  if (V < Fv938) F &= ~(1u << 6);
  if (V < Fv1031) F &= ~(1u << 7);
  return F;
}

// ---------------------------------------------------------------------------------------
// Placement

bool TMavaReferenceImage::VisibleInView(TMavaView V) const {
  // Each plane shows in perspective and in the two views that look straight at it. Only the plane
  // is tested here, not Visible or Flags.
  switch (View) {
    case FvBodyplan: return V == VPerspective || V == VFront || V == VAft;
    case FvProfile: return V == VPerspective || V == VLeft || V == VRight;
    case FvPlan: return V == VPerspective || V == VTop || V == VBottom;
    default: return false;
  }
}

// Gives the position along the axis at right angles to the picture. With KeepInBack and a
// viewport, the picture goes behind the model as the camera sees it, 5 % of the extent further on:
// for -5 to 5 that is 5.5 when looking along the positive axis and -5.5 when looking the other
// way. Otherwise the stored Distance is used.
double TMavaReferenceImage::Depth(const TReferenceImageViewport* VP) const {
  int H, V, D;
  if (!VP || !KeepInBack || !ViewAxes(View, H, V, D)) return Distance;
  const double Min = AxisOf(VP->Min, D), Max = AxisOf(VP->Max, D);
  const double E = (Max - Min) * 0.05;
  T3DCoordinate Dir = SubtractPoints(VP->Target, VP->Camera);
  const double Len = std::sqrt(DotProduct(Dir, Dir));
  // If camera and target coincide there is no direction; it counts as positive and the division by
  // zero is avoided.
  const bool Positive = Len <= 0.0 || AxisOf(Dir, D) / Len >= 0.0;
  if (VP->ClippingOn) {
    // ClipPlanes holds two planes per axis, and the odd index is used when looking in the positive
    // direction: depth axis 2 takes plane 5 looking up and 4 looking down.
    const double Pos = ClipPlanePosition(VP->ClipPlanes[(std::size_t)(2 * D + (Positive ? 1 : 0))], D);
    // An unset plane bounds nothing: the extents stand in for it.
    if (std::isfinite(Pos)) return Positive ? Pos + E : Pos - E;
  }
  return Positive ? Max + E : Min - E;
}

// Returns the corners in the order bottom left, bottom right, top right, top left, or an empty
// quad without a picture or a plane.
TReferenceImageQuad TMavaReferenceImage::BuildQuad(const TReferenceImageViewport* VP, bool PictureTexels) const {
  int HA, VA, DA;
  if (!HasPicture() || !ViewAxes(View, HA, VA, DA)) return {};
  const T2DCoordinate BL = BottomLeft();
  const double W = PictureWidth, Hgt = PictureHeight;
  // The corners stand for the outermost pixels, so a width of W pixels spans W - 1 steps: 101
  // pixels at scale 0.5 cover 50 units.
  const double Hs[4] = {BL.X, BL.X + (W - 1) * ScaleX, BL.X + (W - 1) * ScaleX, BL.X};
  const double Vs[4] = {BL.Y, BL.Y, BL.Y + (Hgt - 1) * ScaleY, BL.Y + (Hgt - 1) * ScaleY};
  const double Dp = Depth(VP);
  double TW = 0, TH = 0;
  // Texture coordinates count texels and do not run from 0 to 1. The texture may have been reduced
  // by PrepareTexture, so its own size is used unless picture pixels are asked for; with no
  // texture size set, no coordinates are written.
  if (PictureTexels) {
    TW = W, TH = Hgt;
  } else if (TextureWidth > 0 && TextureHeight > 0) {
    TW = TextureWidth, TH = TextureHeight;
  }
  const double S[4] = {0, TW - 1, TW - 1, 0};
  // Row 0 is the top of the picture, so the two bottom corners take the last row.
  const double T[4] = {TH - 1, TH - 1, 0, 0};
  TReferenceImageQuad Quad(4);
  for (int i = 0; i < 4; ++i) {
    T3DCoordinate P{0, 0, 0};
    Axis(P, HA) = Hs[i];
    Axis(P, VA) = Vs[i];
    Axis(P, DA) = Dp;
    Quad[(std::size_t)i].SetPosition(P.X, P.Y, P.Z);
    if (TW > 0) Quad[(std::size_t)i].SetTexCoord(S[i], T[i]);
  }
  return Quad;
}

// With no viewport the depth is the stored Distance, whatever KeepInBack says.
bool TMavaReferenceImage::Corners(bool PictureTexels, std::array<T3DCoordinate, 4>& C) const {
  const TReferenceImageQuad Q = BuildQuad(nullptr, PictureTexels);
  if (Q.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) C[i] = Q[i].GetPosition();
  return true;
}

// Grows the box in place, so Min and Max must hold valid starting values; an image without a
// picture or plane leaves them alone. The corners use Distance and not the behind-the-model depth,
// which is itself derived from the extents.
void TMavaReferenceImage::ExtendBounds(T3DCoordinate& Min, T3DCoordinate& Max) const {
  std::array<T3DCoordinate, 4> C;
  if (!Corners(false, C)) return;
  for (const T3DCoordinate& P : C) {
    Min = {std::min(Min.X, P.X), std::min(Min.Y, P.Y), std::min(Min.Z, P.Z)};
    Max = {std::max(Max.X, P.X), std::max(Max.Y, P.Y), std::max(Max.Z, P.Z)};
  }
}

// Scales the model side of the calibration and leaves the origin pixel alone, so a pixel that lay
// at h comes to lie at h x FH.
void TMavaReferenceImage::Scale(const T3DCoordinate& F) {
  int H, V, D;
  if (!ViewAxes(View, H, V, D)) return;
  const double FH = AxisOf(F, H), FV = AxisOf(F, V);
  ScaleX *= FH;
  Origin.X *= FH;
  ScaleY *= FV;
  Origin.Y *= FV;
}

// Shifts the origin pixel instead of the model point: an offset of 10 at scale 0.5 lowers PixelX
// by 20, so each pixel lies 10 further along. The signs differ because rows count downwards. The
// pixel may leave the picture, and the depth part of Offset is ignored.
void TMavaReferenceImage::Move(const T3DCoordinate& Offset) {
  int H, V, D;
  if (!ViewAxes(View, H, V, D)) return;
  Origin.PixelX -= AxisOf(Offset, H) / ScaleX;
  Origin.PixelY += AxisOf(Offset, V) / ScaleY;
}

// ---------------------------------------------------------------------------------------
// Texture and caches

void TMavaReferenceImage::ClearTexture() {
  // -1 means no texture. Resetting the id after the callback makes repeated calls harmless, which
  // matters because several paths clear twice.
  if (TextureId != -1 && OnReleaseTexture) OnReleaseTexture(TextureId);
  TextureId = -1;
  TextureWidth = TextureHeight = 0;
  Bitmap2D.reset();
}

void TMavaReferenceImage::PrepareTexture() {
  // Prepares the pixels only: TextureId stays -1 here, and TextureBitmap stays empty if there is
  // no picture to decode.
  ClearTexture();
  TextureBitmap.reset();
  const QImage& Picture = PictureImage();
  if (Picture.isNull()) return;
  const bool Png = IsPng();
  auto B = std::make_unique<TMavaBitmap>();
  if (Png && Transparent)
    *B = BitmapOf(Picture, true);
  else if (ImageFormat == 3)
    *B = OnTransparentWhite(Picture);
  else
    *B = BitmapOf(Picture, false);
  LimitToScreen(*B, TextureLimitFactor());
  // Taken after the reduction, because BuildQuad derives its texture coordinates from these sizes.
  TextureWidth = B->Width();
  TextureHeight = B->Height();
  if (!HasTransparency()) {
    if (B->PixelFormat() != pf24bit) TMavaBitmapTools::ConvertPixelFormat(*B, pf24bit);
    B->TransparentColor = 0xFFFFFF;
  } else {
    if (B->PixelFormat() != pf32bit) TMavaBitmapTools::ConvertPixelFormat(*B, pf32bit);
    // A PNG with transparency of its own keeps it as it is, unless an override colour is set; the
    // other transparent pictures get theirs from the key colour and the tolerance.
    if (!(Png && OverrideColor == -1)) {
      TColor Colour = (TColor)-1;
      bool GreyOnly = false;
      // Chooses the colour handed on: the override colour itself if only grey pixels are to
      // change, white for an override of the whole picture, and -1 when there is no override.
      if (OverrideColor != -1 && GrayPixelsOnly) {
        Colour = (TColor)OverrideColor;
        GreyOnly = true;
      } else if (OverrideColor != -1) {
        Colour = 0xFFFFFF;
      }
      TMavaBitmapTools::MakeTransparent(*B, TransparentColor, (std::uint8_t)Tolerance, 75, Colour, 255, GreyOnly, 255);
    }
  }
  TextureBitmap = std::move(B);
}

// The bitmap stays owned by this object; the pointer must not be kept, as a change of setting or
// picture destroys it. Null means there is no picture that can be decoded.
const TMavaBitmap* TMavaReferenceImage::GetBitmap2D() {
  if (Bitmap2D) return Bitmap2D.get();
  const QImage& Picture = PictureImage();
  if (Picture.isNull()) return nullptr;
  const double SW = std::max(1, ScreenMetrics().Width);
  // The pixel limit grows with the screen density: 5000 at 96 PPI, 7500 at 144. F is then 2.5
  // where that fits, otherwise the factor that ends at the limit.
  const double Limit = std::trunc(ScreenMetrics().PixelsPerInch * 5000.0 / 96.0);
  const double F = Limit >= 2.5 * SW ? 2.5 : Limit / SW;
  const bool Png = IsPng();
  TMavaBitmap B = (Png || HasTransparency()) ? OnTransparentWhite(Picture) : BitmapOf(Picture, false);
  LimitToScreen(B, F);
  if (HasTransparency() && !Png) {
    if (B.PixelFormat() != pf32bit) TMavaBitmapTools::ConvertPixelFormat(B, pf32bit);
    // Unlike in PrepareTexture, the override colour and Alpha go into the pixels themselves.
    TMavaBitmapTools::MakeTransparent(B, TransparentColor, (std::uint8_t)Tolerance, 75, (TColor)OverrideColor,
                                      (std::uint8_t)Alpha, GrayPixelsOnly, (std::uint8_t)Alpha);
  } else if (B.PixelFormat() != pf24bit && !Png) {
    TMavaBitmapTools::ConvertPixelFormat(B, pf24bit);
    B.TransparentColor = 0xFFFFFF;
  }
  Bitmap2D = std::make_unique<TMavaBitmap>(std::move(B));
  return Bitmap2D.get();
}

// Without a Source the 2D bitmap is used, and built if need be. If that gives nothing, the present
// thumbnail is left untouched.
void TMavaReferenceImage::BuildThumbnail(const TMavaBitmap* Source) {
  if (!Source) Source = GetBitmap2D();
  if (!Source || Source->Width() <= 0 || Source->Height() <= 0) return;
  const int PPI = ScreenMetrics().PixelsPerInch;
  // The thumbnail box is twice as wide as high: 175 x 87 at 96 PPI. The minimum of 2 keeps A / 2
  // from becoming zero.
  const int A = std::max(2, (int)std::trunc(PPI * 175.0 / 96.0));
  auto T = std::make_unique<TMavaBitmap>(Source->Width(), Source->Height(), pf24bit);
  T->Image.fill(Qt::white);
  {
    // The block ends the painter before ResizePadded works on the image it paints on.
    QPainter P(&T->Image);
    P.drawImage(0, 0, Source->Image);
  }
  const double W = T->Width(), H = T->Height();
  // S is the reduction from the original size, so W and H have to be read before the resize. At 96
  // PPI a 1400 x 600 source gives min(87 / 600, 175 / 1400) = 0.125, which selects ifSharpenMild.
  const double S = std::min((A / 2) / H, A / W);
  TMavaBitmapTools::ResizePadded(*T, A, A / 2, 0xFFFFFF);
  TImageFilterType Filter = ifSharpen;
  if (PPI > 96) {
    if (S < 0.07)
      Filter = ifSharpen;
    else if (S < 0.125)
      Filter = ifSharpenMild;
    else if (S < 0.2)
      Filter = ifSharpenVeryMild;
  } else {
    if (S < 0.1)
      Filter = ifSharpen;
    else if (S < 0.15)
      Filter = ifSharpenMild;
    else if (S < 0.24)
      Filter = ifSharpenVeryMild;
  }
  TMavaBitmapTools::ApplyFilter3x3(*T, Filter, false);
  Thumbnail = std::move(T);
}

// Target is converted and cleared to white even if there is no thumbnail, so it does not keep old
// content. The thumbnail is drawn at its own size from the top left corner.
void TMavaReferenceImage::DrawThumbnail(TMavaBitmap& Target) {
  if (Target.PixelFormat() != pf24bit) TMavaBitmapTools::ConvertPixelFormat(Target, pf24bit);
  Target.Image.fill(Qt::white);
  if (!Thumbnail) BuildThumbnail();
  if (!Thumbnail) return;
  QPainter P(&Target.Image);
  P.drawImage(0, 0, Thumbnail->Image);
}

// ---------------------------------------------------------------------------------------
// Stored record

void TMavaReferenceImage::AddStoredPicture(TMavaFileBuffer& B) const {
  // The picture record of AddImage (width, height, byte count, bytes),
  // written straight from the kept bytes: pictures are the bulk of a model.
  B.AddInteger(PictureWidth);
  B.AddInteger(PictureHeight);
  // The byte count is a signed 32-bit field. A longer picture is written with count 0 and no
  // bytes, which keeps the record's layout intact.
  if (PictureBytes.size() > (std::size_t)INT32_MAX) {
    B.AddInteger(0);
    return;
  }
  B.AddInteger((std::int32_t)PictureBytes.size());
  B.AddData(PictureBytes.data(), (std::int64_t)PictureBytes.size());
}

// The order of the fields and each version test must match LoadFromStream exactly: the fields
// carry no tags, so one extra or missing value shifts everything read after it.
void TMavaReferenceImage::SaveToStream(TMavaFileBuffer& B) {
  const std::uint16_t v = B.Version;
  B.AddInteger(View);
  B.AddBoolean(Visible);
  B.AddInteger(ReservedValue);
  if (v >= Fv700) B.AddString(Name);
  if (v >= Fv1300) {
    B.AddFloat(Origin.PixelX);
    B.AddFloat(Origin.PixelY);
    B.AddFloat(Origin.X);
    B.AddFloat(Origin.Y);
  } else {
    // Older files calibrate by the pixel of the model point (0, 0).
    const T2DCoordinate P = ModelToPixel(0.0, 0.0);
    if (v >= Fv700) {
      B.AddFloat(P.X);
      B.AddFloat(P.Y);
    } else {
      // The oldest layout holds whole pixels, so the calibration is rounded there.
      B.AddInteger(Nearest(P.X));
      B.AddInteger(Nearest(P.Y));
    }
  }
  B.AddFloat(ScaleX);
  if (v >= Fv411) {
    B.AddFloat(ScaleY);
    if (v >= Fv428) B.AddBoolean(EqualScale);
    if (v >= Fv429) {
      const std::uint16_t F = FlagsForVersion(v);
      if (v >= Fv1321) {
        B.AddLongWord(F);
      } else if (v >= Fv719) {
        B.AddByte((std::uint8_t)F);
      } else {
        // These versions store a single usage number, not bits: bits 0 and 1 together give 2, bit
        // 3 gives 3, bit 1 gives 1 and the rest 0. Flags of 10 (bits 1 and 3) are written as 3 and
        // come back as 8, so combinations can be lost.
        std::uint8_t Legacy = 0;
        if ((F & 3) == 3)
          Legacy = 2;
        else if (F & 8)
          Legacy = 3;
        else if (F & 2)
          Legacy = 1;
        B.AddByte(Legacy);
      }
    }
    if (v >= Fv700) B.AddBoolean(ReservedFlag);
    if (v >= Fv1421) {
      B.AddBoolean(KeepInBack);
      B.AddFloat(Distance);
    }
  }
  B.AddInteger(Alpha);
  B.AddBoolean(Transparent);
  B.AddInteger((std::int32_t)TransparentColor);
  if (v >= Fv418) B.AddInteger(OverrideColor);
  if (v >= Fv1350) B.AddBoolean(GrayPixelsOnly);
  B.AddInteger(Tolerance);
  if (v >= Fv709) {
    if (HasPicture()) {
      // The format is stored plus one, since 0 says that no picture follows.
      B.AddByte((std::uint8_t)(ImageFormat + 1));
      AddStoredPicture(B);
    } else {
      B.AddByte(0);
    }
  } else if (HasPicture() && ImageFormat == 0) {
    // A picture that is JPEG already is written as stored, which avoids a second loss of detail.
    AddStoredPicture(B);
  } else {
    // Older versions hold only JPEG pictures: other pictures are converted
    // (transparent pixels laid on white); without one an empty JPEG.
    const QImage Image = HasPicture() ? PictureImage() : QImage();
    const std::vector<std::uint8_t> Jpeg = Image.isNull() ? std::vector<std::uint8_t>() : Encode(Image, 0);
    if (Jpeg.empty()) {
      // Width, height and byte count must be written even without a picture, because these
      // versions have no format byte to say that none follows.
      B.AddInteger(0);
      B.AddInteger(0);
      B.AddInteger(0);
    } else {
      B.AddInteger(Image.width());
      B.AddInteger(Image.height());
      B.AddInteger((std::int32_t)Jpeg.size());
      B.AddData(Jpeg.data(), (std::int64_t)Jpeg.size());
    }
  }
}

void TMavaReferenceImage::LoadFromStream(TMavaFileBuffer& B) {
  // Resets all fields first, so whatever the file's version lacks keeps its default.
  Clear();
  const std::uint16_t v = B.Version;
  std::int32_t i = 0;
  B.LoadInteger(i);
  // The reader keeps the low byte; an unknown view leaves the image without
  // one, still listed (and editable) but never drawn.
  const std::uint8_t ViewByte = (std::uint8_t)(i & 0xFF);
  View = ViewByte > FvPerspective ? FvPerspective : (TMavaViewType)ViewByte;
  B.LoadBoolean(Visible);
  B.LoadInteger(ReservedValue);
  if (v >= Fv700) {
    B.LoadString(Name);
  } else {
    switch (View) {
      case FvBodyplan: Name = Translate("Body plan view"); break;
      case FvProfile: Name = Translate("Profile view"); break;
      case FvPlan: Name = Translate("Plan view"); break;
      default:
        Name = Translate("Image") + " " + std::to_string((Owner ? Owner->NumberOfBackgroundImages() : 0) + 1);
    }
  }
  if (v >= Fv1300) {
    B.LoadFloat(Origin.PixelX);
    B.LoadFloat(Origin.PixelY);
    B.LoadFloat(Origin.X);
    B.LoadFloat(Origin.Y);
  } else if (v >= Fv700) {
    // These files name the pixel of model point (0, 0); Origin.X and Origin.Y are already 0 from
    // Clear, which completes the pair.
    B.LoadFloat(Origin.PixelX);
    B.LoadFloat(Origin.PixelY);
  } else {
    std::int32_t px = 0, py = 0;
    B.LoadInteger(px);
    B.LoadInteger(py);
    Origin.PixelX = px;
    Origin.PixelY = py;
  }
  B.LoadFloat(ScaleX);
  if (v >= Fv411) {
    // Files that hold two scales but not yet the flag count as unequal; the default set by Clear
    // would be true.
    EqualScale = false;
    B.LoadFloat(ScaleY);
    if (v >= Fv428) B.LoadBoolean(EqualScale);
    if (v >= Fv429) {
      if (v >= Fv1321) {
        std::uint32_t F = 0;
        B.LoadLongWord(F);
        Flags = (std::uint16_t)(F & 0x7FFF);
      } else {
        // Reverses the single usage number for versions before Fv719: 2 stands for bits 0 and 1,
        // another value n below 15 for bit n, so 3 gives 8; larger values give no usage.
        std::uint8_t F = 0;
        B.LoadByte(F);
        if (v >= Fv719)
          Flags = F & 0x7FFF;
        else
          Flags = F == 2 ? 3 : (F < 15 ? (std::uint16_t)(1u << F) : 0);
      }
      // In this range of versions an empty set is read as usage bit 0. For a hidden image, the
      // test of Visible near the end sets it back to 0.
      if (v >= Fv719 && Flags == 0 && v < Fv1300) Flags = 1;
    }
    if (v >= Fv700) B.LoadBoolean(ReservedFlag);
    if (v >= Fv1421) {
      B.LoadBoolean(KeepInBack);
      B.LoadFloat(Distance);
    }
  } else {
    // The oldest files hold one scale for both directions.
    ScaleY = ScaleX;
    EqualScale = true;
  }
  B.LoadInteger(Alpha);
  // Assigned directly, without SetAlpha, so the range has to be enforced here; the same goes for
  // Tolerance below.
  Alpha = std::clamp(Alpha, 0, 255);
  B.LoadBoolean(Transparent);
  std::int32_t c = 0;
  B.LoadInteger(c);
  TransparentColor = (TColor)c;
  if (v < Fv700 && !Transparent) TransparentColor = 0xFFFFFF;
  if (v >= Fv418) B.LoadInteger(OverrideColor);
  if (v >= Fv1350) B.LoadBoolean(GrayPixelsOnly);
  B.LoadInteger(Tolerance);
  Tolerance = std::clamp(Tolerance, 0, 255);
  std::uint8_t Format = 1;  // before the format byte: always JPEG
  if (v >= Fv709) B.LoadByte(Format);
  // A kind beyond the four known ones says nothing of how much follows:
  // the rest of the file cannot be found, so it is a read error.
  if (Format > 4) B.FailRead();
  if (Format >= 1 && Format <= 4 && !B.ReadError) {
    ImageFormat = (std::uint8_t)(Format - 1);
    std::vector<std::uint8_t> Bytes;
    // The sizes kept with the image are taken from the picture's own header further down, not from
    // the record, hence the zeros.
    TStoredPicture Picture(0, 0, Bytes);
    if (B.LoadImage(Picture)) {
      // Only the picture's header is read here (the picture is decoded when
      // first drawn); one that cannot be read, or is beyond the decoding cap,
      // is left out with a message and the rest of the model still opens.
      QSize Size;
      if (ImageFormat == 1) {
        TMetafile Metafile;
        try {
          Metafile.LoadFromStream(std::span<const std::uint8_t>(Bytes.data(), Bytes.size()));
          if (!Metafile.Empty()) Size = QSize(Metafile.Width(), Metafile.Height());
        } catch (...) {
          Size = QSize();
        }
      } else {
        // Raw only points into Bytes, so Bytes may be moved into PictureBytes only after this
        // block has ended.
        QByteArray Raw = QByteArray::fromRawData(reinterpret_cast<const char*>(Bytes.data()), (qsizetype)Bytes.size());
        QBuffer Device(&Raw);
        Device.open(QIODevice::ReadOnly);
        QImageReader Reader(&Device);
        if (Reader.canRead()) Size = AnnouncedPictureSize(Bytes.data(), Bytes.size());
      }
      const bool Fits = ImageFormat == 1 ? FitsDecodeCap(Size.width(), Size.height())
                                         : FitsDecodeCap(Size.width(), Size.height(), Bytes.size());
      // If the test fails, PictureBytes stays empty from Clear, while the name, calibration and
      // settings already read are kept.
      if (Size.isValid() && Fits) {
        PictureBytes = std::move(Bytes);
        PictureWidth = Size.width();
        PictureHeight = Size.height();
      } else {
        std::string Text = Translate("The picture of reference image %s cannot be read; the image is left out.");
        const auto At = Text.find("%s");
        if (At != std::string::npos) Text.replace(At, 2, "'" + Name + "'");
        MessageDlg(Text, mtWarning, mbOK);
      }
    }
  }
  // One vanishing scale takes the value of the other: 0 and 0.5 become 0.5 and 0.5.
  if (std::fabs(ScaleX) < 1e-6 && std::fabs(ScaleY) > 1e-6) ScaleX = ScaleY;
  if (std::fabs(ScaleY) < 1e-6 && std::fabs(ScaleX) > 1e-6) ScaleY = ScaleX;
  // Two vanishing scales leave no mapping at all (every later conversion
  // would divide by zero): the image comes back at one unit per pixel.
  if (!(std::fabs(ScaleX) >= 1e-6)) ScaleX = 1.0;
  // Written as a negated test so that NaN, for which every comparison is false, is replaced as
  // well.
  if (!(std::fabs(ScaleY) >= 1e-6)) ScaleY = 1.0;
  // Restores the rule that a hidden image has no usages, whatever bits the file held.
  if (!Visible) Flags = 0;
  // The flag is read to keep the place in the stream, but its stored value is not used.
  ReservedFlag = false;
  // Has to come last: it needs the picture size and the repaired scales. Without a picture it does
  // nothing.
  if (v < Fv1300) NormalizeOrigin();
}
