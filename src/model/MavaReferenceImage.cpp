#include "model/MavaReferenceImage.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"

namespace {

// A picture kept in its stored form (width, height and the file bytes of
// its own format), so that writing it back gives the bytes that were read.
class TStoredPicture final : public TMavaGraphic {
public:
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

std::int32_t Nearest(double X) {
  if (!std::isfinite(X)) return 0;
  return (std::int32_t)std::clamp(std::nearbyint(X), -2147483648.0, 2147483647.0);
}

}  // namespace

void TMavaReferenceImage::Clear() {
  Name.clear();
  View = FvPerspective;
  ReservedValue = 100;
  Origin = TReferenceImageDataPoint();
  ScaleX = ScaleY = 1.0;
  Transparent = false;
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
}

T2DCoordinate TMavaReferenceImage::PixelToModel(double PX, double PY) const {
  return T2DCoordinate{(PX - Origin.PixelX) * ScaleX + Origin.X, (Origin.PixelY - PY) * ScaleY + Origin.Y};
}

T2DCoordinate TMavaReferenceImage::ModelToPixel(double H, double V) const {
  const T2DCoordinate BL = BottomLeft();
  return T2DCoordinate{(H - BL.X) / ScaleX, (PictureHeight - 1.0) - (V - BL.Y) / ScaleY};
}

void TMavaReferenceImage::NormalizeOrigin() {
  if (!HasPicture()) return;
  const double MaxX = PictureWidth - 1.0, MaxY = PictureHeight - 1.0;
  const double PX = std::clamp(Origin.PixelX, 0.0, MaxX), PY = std::clamp(Origin.PixelY, 0.0, MaxY);
  if (PX == Origin.PixelX && PY == Origin.PixelY) return;
  const T2DCoordinate P = PixelToModel(PX, PY);
  Origin.X = P.X;
  Origin.Y = P.Y;
  Origin.PixelX = PX;
  Origin.PixelY = PY;
}

std::uint16_t TMavaReferenceImage::FlagsForVersion(std::uint16_t V) const {
  std::uint16_t F = Flags & 0x7FFF;
  if (V <= Fv811) F &= ~(1u << 5);
  if (V < Fv938) F &= ~(1u << 6);
  if (V < Fv1031) F &= ~(1u << 7);
  return F;
}

void TMavaReferenceImage::AddStoredPicture(TMavaFileBuffer& B) const {
  // The picture record of AddImage (width, height, byte count, bytes),
  // written straight from the kept bytes: pictures are the bulk of a model.
  if (PictureBytes.size() > (std::size_t)INT32_MAX) {
    B.AddInteger(PictureWidth);
    B.AddInteger(PictureHeight);
    B.AddInteger(0);
    return;
  }
  B.AddInteger(PictureWidth);
  B.AddInteger(PictureHeight);
  B.AddInteger((std::int32_t)PictureBytes.size());
  B.AddData(PictureBytes.data(), (std::int64_t)PictureBytes.size());
}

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
      B.AddByte((std::uint8_t)(ImageFormat + 1));
      AddStoredPicture(B);
    } else {
      B.AddByte(0);
    }
  } else if (HasPicture() && ImageFormat == 0) {
    AddStoredPicture(B);
  } else {
    // Older versions hold only JPEG pictures: raster pictures are converted,
    // a metafile or a missing picture is stored as an empty JPEG.
    QImage Image;
    if (HasPicture() && ImageFormat != 1) Image.loadFromData(PictureBytes.data(), (int)PictureBytes.size());
    if (Image.isNull()) {
      std::vector<std::uint8_t> None;
      B.AddImage(TStoredPicture(0, 0, None));
    } else {
      B.AddImage(Image.convertToFormat(QImage::Format_RGB32), "JPG");
    }
  }
}

void TMavaReferenceImage::LoadFromStream(TMavaFileBuffer& B) {
  Clear();
  const std::uint16_t v = B.Version;
  std::int32_t i = 0;
  B.LoadInteger(i);
  // The reader keeps the low byte; a view beyond the four known ones is damage.
  const std::uint8_t ViewByte = (std::uint8_t)(i & 0xFF);
  if (ViewByte > FvPerspective)
    B.FailRead();
  else
    View = (TMavaViewType)ViewByte;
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
    EqualScale = false;
    B.LoadFloat(ScaleY);
    if (v >= Fv428) B.LoadBoolean(EqualScale);
    if (v >= Fv429) {
      if (v >= Fv1321) {
        std::uint32_t F = 0;
        B.LoadLongWord(F);
        Flags = (std::uint16_t)(F & 0x7FFF);
      } else {
        std::uint8_t F = 0;
        B.LoadByte(F);
        if (v >= Fv719)
          Flags = F & 0x7FFF;
        else
          Flags = F == 2 ? 3 : (F < 16 ? (std::uint16_t)(1u << F) : 0);
      }
      if (v >= Fv719 && Flags == 0 && v < Fv1300) Flags = 1;
    }
    if (v >= Fv700) B.LoadBoolean(ReservedFlag);
    if (v >= Fv1421) {
      B.LoadBoolean(KeepInBack);
      B.LoadFloat(Distance);
    }
  } else {
    ScaleY = ScaleX;
    EqualScale = true;
  }
  B.LoadInteger(Alpha);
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
  if (Format >= 1 && Format <= 4 && !B.ReadError) {
    ImageFormat = (std::uint8_t)(Format - 1);
    // The stored size is the picture's; the picture keeps its own bytes.
    const std::int64_t At = B.Position();
    std::int32_t W = 0, H = 0;
    B.LoadInteger(W);
    B.LoadInteger(H);
    B.Seek(At);
    TStoredPicture Picture(W, H, PictureBytes);
    if (B.LoadImage(Picture)) {
      PictureWidth = W;
      PictureHeight = H;
    } else {
      PictureBytes.clear();
    }
  }
  if (std::fabs(ScaleX) < 1e-6 && std::fabs(ScaleY) > 1e-6) ScaleX = ScaleY;
  if (std::fabs(ScaleY) < 1e-6 && std::fabs(ScaleX) > 1e-6) ScaleY = ScaleX;
  if (!Visible) Flags = 0;
  ReservedFlag = false;
  if (v < Fv1300) NormalizeOrigin();
}
