#pragma once
// TMavaReferenceImage: a calibrated picture (a scanned lines plan, a photo, a
// general arrangement) that the designer traces over. It belongs to one of
// the three orthogonal views, maps its pixels to model coordinates in that
// view's plane, and is drawn as a textured rectangle in the OpenGL
// viewports, behind the hull or at a chosen depth.
//
// The picture is kept as the bytes of its own file format (JPEG, metafile,
// BMP or PNG) exactly as read or made, so saving a model or taking an undo
// snapshot copies bytes and never re-encodes (no generation loss, no time).
// The decoded picture is made on first use and cached.
//
// Everything here is free of OpenGL and widgets: the placement of the
// rectangle, the texture's pixels, picking and the picture edits are plain
// computations. The GUI uploads and draws the texture
// (viewports/gui/MavaReferenceImageDraw.h) and asks for the typed values.
#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"
#include "drawing/MavaBitmapTools.h"
#include "drawing/MavaOpenGLVertex.h"
#include "drawing/MavaViewTypes.h"
#include "drawing/MavaViewportServices.h"

class TMavaFileBuffer;
class TTavren;
class TMavaReferenceImage;

// Usage bits of an image (Flags): where it is shown.
constexpr std::uint16_t RiUsageModelViewports = 0x0001;
// The usages that need a transparent background (the 2D arrangements).
constexpr std::uint16_t RiUsagesNeedingTransparency = 0x7EA0;

// The calibration point: a picture pixel (x right, y down, 0,0 the top-left
// pixel) and the model coordinates it shows in the view's plane.
struct TReferenceImageDataPoint {
  double PixelX = 0.0, PixelY = 0.0, X = 0.0, Y = 0.0;

  void Clear() { *this = TReferenceImageDataPoint(); }
  void SetPixel(double PX, double PY) { PixelX = PX, PixelY = PY; }
  void Offset(double DX, double DY) { PixelX += DX, PixelY += DY; }
  // The calibration pixel in a copy of a PictureWidth x PictureHeight
  // picture resized to Width x Height; (0, 0) for an empty picture.
  T2DCoordinate ScaledPixel(std::int32_t Width, std::int32_t Height, std::int32_t PictureWidth,
                            std::int32_t PictureHeight) const;
};

// What placing an image needs of an OpenGL viewport: its view, the model
// extents it framed, its camera, and its clipping planes when they are on.
struct TReferenceImageViewport {
  TMavaView View = VPerspective;
  T3DCoordinate Min{0, 0, 0}, Max{0, 0, 0};
  T3DCoordinate Camera{0, 0, 1}, Target{0, 0, 0};
  bool ClippingOn = false;
  std::array<T3DPlane, 6> ClipPlanes{};
};

// The image's rectangle: BL, BR, TR, TL (empty when the image has none).
using TReferenceImageQuad = std::vector<TMavaOpenGLVertex>;

// Handle codes of HitTest and DragHandle.
enum : std::uint8_t {
  RiHandlePicture = 0,
  RiHandleCentre = 1,
  RiHandleTop = 3,
  RiHandleTopRight = 4,
  RiHandleRight = 5,
  RiHandleBottomRight = 6,
  RiHandleBottom = 7,
  RiHandleBottomLeft = 8,
  RiHandleLeft = 9,
  RiHandleTopLeft = 10
};

// The lines and pictures of a report, as the report writer takes them.
struct TReferenceImageReport {
  std::vector<std::string> Lines;
  std::vector<QImage> Pictures;
};

class TMavaReferenceImage {
public:
  // Largest picture decoded, in bytes of 32-bit pixels: far above any scan a
  // designer traces over, far below what would exhaust memory.
  static constexpr std::int64_t MaxDecodedBytes = std::int64_t{1} << 30;

  explicit TMavaReferenceImage(TTavren* AOwner) : Owner(AOwner) { Clear(); }
  virtual ~TMavaReferenceImage();
  TMavaReferenceImage(const TMavaReferenceImage&) = delete;
  TMavaReferenceImage& operator=(const TMavaReferenceImage&) = delete;

  // Every field to its cleared value; releases texture, picture and caches.
  void Clear();
  // A copy of Source's settings and picture; Visible follows the copied
  // usage set, Selected stays clear.
  void CopyFrom(const TMavaReferenceImage& Source);
  // Scales and EqualScale; unless ScaleOnly also the transparency, alpha,
  // override colour and KeepInBack.
  void CopySettings(const TMavaReferenceImage& Source, bool ScaleOnly);
  // Releases the texture, removes the image from its model's list and
  // destroys it (the image must not be used afterwards); an image in no
  // model's list only loses its texture.
  void Delete();

  // The stored record; the buffer's version gates its fields.
  void SaveToStream(TMavaFileBuffer& Buffer);
  void LoadFromStream(TMavaFileBuffer& Buffer);

  // --- the picture -------------------------------------------------------------
  // A picture that is present and not empty.
  bool HasPicture() const { return !PictureBytes.empty() && PictureWidth > 0 && PictureHeight > 0; }
  // Takes picture bytes of kind Format (0 JPEG, 1 metafile, 2 BMP, 3 PNG) as
  // they are, when they decode; false (picture unchanged) otherwise.
  bool SetPictureBytes(std::uint8_t Format, std::vector<std::uint8_t> Bytes);
  // Stores Image encoded in kind Format (a metafile kind stores a bitmap);
  // a null image removes the picture. False, with the picture as it was,
  // when Image cannot be encoded in that kind (JPEG takes at most 65500
  // pixels a side).
  bool SetPictureImage(const QImage& Image, std::uint8_t Format);
  // The decoded picture: Format_ARGB32 when it has an alpha channel, else
  // Format_RGB32; null without a picture.
  const QImage& PictureImage() const;
  // Call after changing PictureBytes or the picture size directly.
  void PictureChanged();
  // The kind of the current picture (0 JPEG, 1 metafile, 2 bitmap, 3 PNG).
  std::uint8_t FormatOfPicture() const { return ImageFormat; }
  // A PNG picture with an alpha channel and at least one pixel below 255.
  bool IsPng() const;
  bool HasTransparency() const { return Transparent || IsPng(); }

  // --- settings ----------------------------------------------------------------------
  void SetFlags(std::uint16_t Value);
  void SetAlpha(std::int32_t Value);
  void SetTolerance(std::int32_t Value);
  void SetTransparent(bool Value);
  void SetTransparentColor(TColor Value);
  void SetOverrideColor(std::int32_t Value);
  void SetGrayPixelsOnly(bool Value);
  void SetDistance(double Value);
  void SetKeepInBack(bool Value);
  void SetEqualScale(bool Value);

  // --- calibration ---------------------------------------------------------------------
  // Picture pixel to model coordinates in the view's plane (horizontal,
  // vertical) and back; BottomLeft anchors the rectangle.
  T2DCoordinate PixelToModel(double PX, double PY) const;
  T2DCoordinate BottomLeft() const { return PixelToModel(0.0, PictureHeight - 1.0); }
  T2DCoordinate ModelToPixel(double H, double V) const;
  // Clamps the calibration pixel into the picture, keeping the mapping.
  void NormalizeOrigin();
  // The usage set as written for Version (usages that version lacks left out).
  std::uint16_t FlagsForVersion(std::uint16_t Version) const;

  // --- placement ---------------------------------------------------------------------
  // Whether the image shows in a viewport of that view.
  bool VisibleInView(TMavaView View) const;
  // The rectangle as placed for Viewport (nil: at Distance). PictureTexels:
  // texture coordinates in picture pixels, else in texels of the texture.
  TReferenceImageQuad BuildQuad(const TReferenceImageViewport* Viewport, bool PictureTexels) const;
  // The corners without a viewport; false when the image has no rectangle.
  bool Corners(bool PictureTexels, std::array<T3DCoordinate, 4>& Corners) const;
  void ExtendBounds(T3DCoordinate& Min, T3DCoordinate& Max) const;
  // The depth Viewport gives the image (Distance unless kept in back).
  double Depth(const TReferenceImageViewport* Viewport) const;
  // Follows a scaling or a translation of the model.
  void Scale(const T3DCoordinate& Factors);
  void Move(const T3DCoordinate& Offset);

  // --- texture and caches ------------------------------------------------------------
  // Builds TextureBitmap from the picture (24-bit without transparency,
  // 32-bit with it), limited to 2.5 screens.
  void PrepareTexture();
  // Forgets the texture (the GL name is released through OnReleaseTexture)
  // and the 2D picture; the next draw builds them again.
  void ClearTexture();
  // The cached 2D picture for the arrangement drawings, or nil.
  const TMavaBitmap* GetBitmap2D();
  void BuildThumbnail(const TMavaBitmap* Source = nullptr);
  // A 24-bit white picture of Target's size with the thumbnail drawn on it.
  void DrawThumbnail(TMavaBitmap& Target);

  // --- picking and editing --------------------------------------------------------------
  T3DPlane Plane(const TReferenceImageViewport& Placement) const;
  TMavaBitmap CreateWorkBitmap(std::int32_t Width, std::int32_t Height, bool WithAlpha) const;
  // The screen distance of the image or a handle under (X, Y): 1e6 when
  // nothing is hit. Depth and Handle (0: the picture itself) say what.
  double HitTest(const IMavaOpenGLViewport& Viewport, const TReferenceImageViewport& Placement, std::int32_t X,
                 std::int32_t Y, double& Depth, std::uint8_t& Handle) const;
  bool PickPixel(const IMavaOpenGLViewport& Viewport, const TReferenceImageViewport& Placement, std::int32_t X,
                 std::int32_t Y, std::int32_t& PX, std::int32_t& PY) const;
  bool IsPixelTransparent(std::int32_t PX, std::int32_t PY) const;
  void DragHandle(const T3DCoordinate& NewPoint, const T3DCoordinate& OldPoint, std::uint8_t Handle);
  // The picture edits below keep the picture, and the calibration, when
  // the edited picture cannot be stored, and say so ("The edited picture
  // could not be stored; the picture is left as it was."): those returning
  // a truth value then return false.
  bool Crop(TRect Rect);
  bool AutoCrop();
  // Turns the picture by Angle degrees (clockwise on screen, rows growing
  // downwards), moving P1, P2 and the calibration pixel with its content;
  // the picture becomes a bitmap.
  void Rotate(double Angle, TMavaIntPoint& P1, TMavaIntPoint& P2, bool Smooth);
  void RotateBy(double Angle, bool Smooth);
  void MirrorHorizontal();
  void MirrorVertical();
  void GrayScale();
  void Negative();
  virtual bool Resize(double Factor);
  // The factor of the resize entry: either text may be blank; false (with
  // the parser's message) when a given text is no integer or none is given.
  bool ResizeFactorFromEntry(const std::string& WidthText, const std::string& HeightText, double& Factor) const;
  // Asks for the new size and resizes; false when cancelled or refused.
  bool ResizeDialog();
  // Asks for the calibration point's model coordinates; true when changed.
  bool OriginDialog();
  // The scale from the typed model coordinate of pixel column PX or row PY.
  // Value is an internal model coordinate; false (nothing changed, the user
  // told) when the pixel lies on the model origin or the scale would not be
  // positive.
  bool ApplyHorizontalScale(std::int32_t PX, double Value);
  bool ApplyVerticalScale(std::int32_t PY, double Value);
  bool SetHorizontalScale(std::int32_t PX);
  bool SetVerticalScale(std::int32_t PY);
  // The captions of the two model axes of the view ("X coordinate" ...).
  std::string HorizontalCaption() const;
  std::string VerticalCaption() const;
  // The file extension of the picture's kind (".jpg", ".bmp", ".png", ".emf").
  std::string PictureExtension() const;
  // Writes the picture's own bytes to FileName (atomically); false on failure.
  bool SavePictureFile(const std::string& FileName) const;
  // Asks for a file name and saves the picture in its own format.
  bool SaveToFile();
  // The report that prints the picture (a 24-bit copy, centred).
  TReferenceImageReport PrintReport() const;

  // --- fields ---------------------------------------------------------------------
  std::string Name;
  TMavaViewType View = FvPerspective;
  std::int32_t ReservedValue = 100;
  std::int32_t TextureId = -1;
  TReferenceImageDataPoint Origin;
  double ScaleX = 1.0, ScaleY = 1.0;
  bool Transparent = false;
  bool Selected = false;
  bool KeepInBack = true;
  double Distance = 0.0;
  std::int32_t Alpha = 255;
  TColor TransparentColor = 0xFFFFFF;
  std::int32_t OverrideColor = -1;
  bool GrayPixelsOnly = false;
  bool Visible = true;
  bool EqualScale = true;
  bool ReservedFlag = false;
  std::int32_t Tolerance = 30;
  std::uint16_t Flags = 1;
  // 0 JPEG, 1 metafile, 2 bitmap, 3 PNG.
  std::uint8_t ImageFormat = 0;
  // The picture as stored: its size and its own file bytes, kept unchanged
  // so that saving writes what was read.
  std::int32_t PictureWidth = 0, PictureHeight = 0;
  std::vector<std::uint8_t> PictureBytes;
  // The texture's pixels between PrepareTexture and the upload.
  std::unique_ptr<TMavaBitmap> TextureBitmap;
  std::int32_t TextureWidth = 0, TextureHeight = 0;
  std::unique_ptr<TMavaBitmap> Bitmap2D;
  std::unique_ptr<TMavaBitmap> Thumbnail;
  TTavren* Owner;
  // Releases the GL texture name (set by whoever uploaded it).
  std::function<void(std::int32_t TextureId)> OnReleaseTexture;

private:
  void AddStoredPicture(TMavaFileBuffer& Buffer) const;
  // What a picture edit changes beside the picture.
  struct TPictureCalibration {
    TReferenceImageDataPoint Origin;
    double ScaleX, ScaleY;
    TColor TransparentColor;
  };
  TPictureCalibration Calibration() const { return {Origin, ScaleX, ScaleY, TransparentColor}; }
  // Stores an edited picture; when it cannot be stored (a work bitmap that
  // could not be made, or one the kind cannot encode) the picture stays,
  // the calibration goes back to Before and the user is told: false.
  bool TakeWorkBitmap(const TMavaBitmap& Work, bool KeepKind, const TPictureCalibration& Before);
  // The picture drawn on a work bitmap of its own size.
  TMavaBitmap WorkCopy() const;
  void Modified();
  void SetScalesKeepingOrigin(double NewScaleX, double NewScaleY);

  mutable QImage FDecoded;
  mutable bool FDecodedValid = false;
  mutable std::int8_t FIsPng = -1;
};

// Decodes picture bytes of kind Format with the allocation cap; a null image
// when they hold no picture of that kind or one too large.
QImage DecodeReferencePicture(const std::uint8_t* Data, std::size_t Size, std::uint8_t Format);
// The position of a clipping plane along axis 0 (x), 1 (y) or 2 (z).
double ClipPlanePosition(const T3DPlane& Plane, int Axis);
