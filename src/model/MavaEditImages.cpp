// The command object's background-image commands: the background-images
// dialog as one undoable edit, and new images from a picture file or from
// the clipboard, placed and scaled so that they fit the hull on first use.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "model/MavaBackgroundImageSet.h"
#include "model/MavaEdit.h"
#include "model/MavaFileClaims.h"
#include "model/MavaHullViewport.h"
#include "model/MavaPreferences.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/ScreenMetrics.h"
#include "platform/Translate.h"

namespace {

// The picture kind a file's extension names: 0 JPEG, 2 bitmap, 3 PNG; -1
// for any other extension.
int PictureKindOfExtension(const std::string& FileName) {
  // QFileInfo::suffix gives only the text after the last dot, and the upper-casing makes the match
  // ignore case: "hull.v2.Png" gives 3, while a name without a dot gives an empty suffix and -1.
  const QString Suffix = QFileInfo(QString::fromStdString(FileName)).suffix().toUpper();
  if (Suffix == "JPG" || Suffix == "JPEG") return 0;
  if (Suffix == "BMP") return 2;
  if (Suffix == "PNG") return 3;
  return -1;
}

}  // namespace

// The contents decide the stored kind and Format is only the fallback: PNG data in a file named
// ".jpg" arrives with Format 0 but is stored as kind 3, with its bytes unchanged. Empty or
// oversized input returns false before Image is touched.
bool TakePictureFileBytes(TMavaReferenceImage& Image, std::vector<std::uint8_t> Bytes, std::uint8_t Format) {
  if (Bytes.empty() || Bytes.size() > (std::size_t)TMavaReferenceImage::MaxDecodedBytes + 65536) return false;
  // fromRawData does not copy, so Data points into the memory of Bytes. Bytes must stay alive and
  // unmodified for as long as Device reads from it.
  QByteArray Data = QByteArray::fromRawData(reinterpret_cast<const char*>(Bytes.data()), (qsizetype)Bytes.size());
  QBuffer Device(&Data);
  Device.open(QIODevice::ReadOnly);
  // The format is detected from the leading bytes, not from a name. Unrecognised contents give an
  // empty result, which ends in the last branch below.
  const QByteArray Detected = QImageReader::imageFormat(&Device).toLower();
  Device.close();
  std::uint8_t Kind = Format;
  if (Detected == "jpeg" || Detected == "jpg")
    Kind = 0;
  else if (Detected == "bmp")
    Kind = 2;
  else if (Detected == "png")
    Kind = 3;
  else {
    // Another format Qt reads: stored anew in the extension's kind.
    const QImage Decoded = DecodeReferencePicture(Bytes.data(), Bytes.size(), Format);
    if (Decoded.isNull()) return false;
    return Image.SetPictureImage(Decoded, Format) && Image.HasPicture();
  }
  // The move comes last: the detection and the decoding above both read from Bytes, and Data must
  // not be used after this point.
  return Image.SetPictureBytes(Kind, std::move(Bytes));
}

namespace {

// Reads a picture file into Image (TakePictureFileBytes); a file that cannot
// be read, or is too large to hold a picture the decoder accepts, leaves
// Image empty.
void LoadPictureFile(TMavaReferenceImage& Image, const std::string& FileName, std::uint8_t Format) {
  QFile File(QString::fromStdString(FileName));
  if (!File.open(QIODevice::ReadOnly)) return;
  // The size is tested before readAll, so that an oversized file is not pulled into memory just to
  // be refused by the same limit in TakePictureFileBytes.
  if (File.size() <= 0 || File.size() > TMavaReferenceImage::MaxDecodedBytes + 65536) return;
  const QByteArray Data = File.readAll();
  // The result is dropped on purpose of the interface: this function returns nothing, and its
  // caller learns of a failure by asking Image.HasPicture().
  TakePictureFileBytes(Image, std::vector<std::uint8_t>(Data.begin(), Data.end()), Format);
}

}  // namespace

// Returns true when the dialog was accepted, even if nothing was changed in it; false covers a
// cancelled dialog, a missing dialog handler and a snapshot that could not be made.
bool TMavaEdit::EditBackgroundImages(std::int32_t Tag) {
  TTavren& M = Owner;
  if (!M.OnDialogExecute) return false;
  // The snapshot has to be taken before the dialog runs, because it is both the undo step and the
  // state a cancelled dialog returns to.
  TMavaUndoObject* Undo = CreateUndoObject(false, Translate("Background images"));
  if (!Undo) return false;
  if (M.OnDialogExecute(&M, dtBackgroundImages, Tag)) {
    // Changed only governs the modified flag; the update event below is raised for an accepted
    // dialog either way.
    const bool Changed = AcceptUnlessUnchanged(Undo);
    if (M.OnUpdateBackgroundImages) M.OnUpdateBackgroundImages(&M);
    if (Changed) M.SetFileChanged(true);
    return true;
  }
  // Whatever the dialog changed goes back.
  Undo->Restore();
  Undo->Delete();
  return false;
}

// Takes ownership and ignores null. It makes no undo step and leaves the modified flag alone, so
// both are up to the caller.
void TMavaEdit::AddBackgroundImage(std::unique_ptr<TMavaReferenceImage> Image) {
  if (Image) Owner.BackgroundImages.push_back(std::move(Image));
}

// Sets one scale for both axes, in model units per pixel. Example in profile view: a hull 20 long
// and 3 high with a picture of 1000 x 300 pixels gives 0.02 and 0.01; the larger, 0.02, makes the
// picture cover 20 x 6.
void TMavaEdit::FitFirstImage(TMavaReferenceImage& Image) {
  // This scale of 1 is what remains when no fit is possible: a picture of at most one pixel, a
  // view other than the three below, or a hull without extent in that view.
  Image.ScaleX = Image.ScaleY = 1.0;
  T3DCoordinate Min{}, Max{};
  Owner.SurfaceExtents(true, Min, Max);
  const double W = Image.PictureWidth, H = Image.PictureHeight;
  // Also keeps the divisions below from dividing by zero, since a width or height of 0 makes the
  // product 0.
  if (W * H > 1.0) {
    double Horizontal = 1.0, Vertical = 1.0;
    bool Fit = true;
    switch (Image.View) {
      case FvBodyplan:
        Horizontal = (Max.Y - Min.Y) / W, Vertical = (Max.Z - Min.Z) / H;
        break;
      case FvProfile:
        Horizontal = (Max.X - Min.X) / W, Vertical = (Max.Z - Min.Z) / H;
        break;
      case FvPlan:
        Horizontal = (Max.X - Min.X) / W, Vertical = (Max.Y - Min.Y) / H;
        break;
      default:
        Fit = false;
        break;
    }
    // The larger of the two metres per pixel: the whole hull box fits in
    // the picture, so the picture reaches beyond the hull and shows around
    // it (with the smaller one it lay wholly behind the hull, hidden).
    const double Scale = std::max(Horizontal, Vertical);
    if (Fit && std::fabs(Scale) > 1e-10) Image.ScaleX = Image.ScaleY = Scale;
  }
  Image.ScaleX = Image.ScaleY = std::min(Image.ScaleX, Image.ScaleY);
}

// The image joins the model's list before it is filled, and the returned pointer stays owned by
// that list. It can come back without a picture, which HasPicture() tells.
TMavaReferenceImage* TMavaEdit::PasteBackgroundImage(const QImage& Picture, std::uint8_t Format) {
  TTavren& M = Owner;
  M.BackgroundImages.push_back(std::make_unique<TMavaReferenceImage>(&M));
  TMavaReferenceImage* Image = M.BackgroundImages.back().get();
  Image->Clear();
  Image->View = FvProfile;
  if (Format != 0 && Format != 2 && Format != 3) return Image;
  Image->ImageFormat = Format;
  Image->SetPictureImage(Picture, Format);
  if (Image->HasPicture()) {
    // The origin is put at the first column of the last pixel row, for example (0, 599) for a
    // picture 600 pixels high. The height is known only once the picture has been set.
    Image->Origin.SetPixel(0.0, Image->PictureHeight - 1.0);
    // The new image is already counted, so 1 means it is the first. Otherwise the entry at size()
    // - 2 is the one before it, and its settings are taken over instead of fitting to the hull.
    if (M.NumberOfBackgroundImages() == 1)
      FitFirstImage(*Image);
    else
      Image->CopySettings(*M.BackgroundImages[M.BackgroundImages.size() - 2], true);
  }
  M.SetFileChanged(true);
  return Image;
}

// Null means that nothing was added: the dialog was cancelled or the extension is not a supported
// one. Any other result points to an entry owned by the model's list, which has no picture if the
// file could not be read.
TMavaReferenceImage* TMavaEdit::LoadBackgroundImage(IMavaHullViewport* Viewport, std::int32_t FlagIndex) {
  TTavren& M = Owner;
  TFileDialogRequest R;
  R.Title = Translate("Load background image");
  R.InitialFolder = M.Preferences->ImportDirectory();
  R.Filter = Translate("All files (*.jpg;*.jpeg;*.bmp;*.png)") + "|*.jpg; *.jpeg; *.bmp; *.png|" +
             Translate("Jpeg images (*.jpg,*.jpeg)") + "|*.jpg; *.jpeg|" + Translate("Bitmap files (*.bmp)") +
             "|*.bmp|" + Translate("PNG files (*.png)") + "|*.png";
  const TFileDialogResult Chosen = FileDialogService().OpenFile(R);
  if (!Chosen.Accepted || Chosen.FileName.empty()) return nullptr;
  const QFileInfo Info(QString::fromStdString(Chosen.FileName));
  M.Preferences->SetImportDirectory(Info.absolutePath().toStdString());
  const int Kind = PictureKindOfExtension(Chosen.FileName);
  if (Kind < 0) return nullptr;

  M.BackgroundImages.push_back(std::make_unique<TMavaReferenceImage>(&M));
  TMavaReferenceImage* Image = M.BackgroundImages.back().get();
  Image->Clear();
  Image->ImageFormat = static_cast<std::uint8_t>(Kind);
  LoadPictureFile(*Image, Chosen.FileName, static_cast<std::uint8_t>(Kind));
  // The empty entry stays in the list, so the model counts as modified here too.
  if (!Image->HasPicture()) {
    M.SetFileChanged(true);
    return Image;
  }
  // Named first, so that a warning about the flags names the picture.
  Image->Name = Info.completeBaseName().toStdString();
  // The index becomes a single bit: 3 gives 8. An index outside 0 to 15 gives no flags, as its bit
  // would not fit in the 16-bit value.
  Image->SetFlags(FlagIndex >= 0 && FlagIndex < 16 ? static_cast<std::uint16_t>(1u << FlagIndex) : 0);
  if (!Viewport) {
    Image->View = FvProfile;
  } else {
    // Opposite sides share one image view, so a picture loaded from the left is also the profile
    // picture for the right.
    switch (Viewport->GLViewport().GetView()) {
      case VLeft:
      case VRight: Image->View = FvProfile; break;
      case VFront:
      case VAft: Image->View = FvBodyplan; break;
      case VTop:
      case VBottom: Image->View = FvPlan; break;
      default: break;  // a perspective keeps the image's own view
    }
  }
  Image->Origin.SetPixel(0.0, Image->PictureHeight - 1.0);
  if (M.NumberOfBackgroundImages() == 1)
    FitFirstImage(*Image);
  else
    Image->CopySettings(*M.BackgroundImages[M.BackgroundImages.size() - 2], false);

  // A screen size reported as 0 counts as 1, so the factor passed to Resize cannot become zero.
  const double SW = std::max(1, ScreenMetrics().Width), SH = std::max(1, ScreenMetrics().Height);
  const double W = Image->PictureWidth, H = Image->PictureHeight;
  // One side over the limit is enough: on a 1920 x 1080 screen the question appears above 4800
  // pixels in width or 2700 in height. Any answer but Yes keeps the picture as it is.
  if (W > 2.5 * SW || H > 2.5 * SH) {
    if (MessageDlg(Translate("This image is very large") + "\n" +
                       Translate("Press 'Yes' to adjust it to a more manageable size"),
                   mtConfirmation, mbYesNo) == mrYes)
      Image->Resize(std::min(3.0 * SH / H, 2.5 * SW / W));
  }

  // For these two indexes the display of background images is switched on if needed and the whole
  // model is redrawn; for others only the given viewport, if there is one, is repainted.
  if (FlagIndex == 0 || FlagIndex == 2) {
    if (!M.Display->ShowBackgroundImages()) M.Display->SetShowBackgroundImagesField(true);
    M.Redraw();
  } else if (Viewport) {
    Viewport->Repaint();
  }
  M.SetFileChanged(true);
  return Image;
}

// Runs Command and keeps the snapshot as an undo step only if the number of images differs
// afterwards. A Command that merely alters existing images leaves the count equal, so its snapshot
// is dropped and false is returned.
bool TMavaEdit::AddBackgroundImagesUndoable(const std::string& Description, const std::function<void()>& Command) {
  TTavren& M = Owner;
  const std::int32_t Before = M.NumberOfBackgroundImages();
  TMavaUndoObject* Undo = CreateUndoObject(false, Description);
  // Command runs even when no snapshot could be made; the change then has no undo step. Calling an
  // empty std::function would throw, hence the test.
  if (Command) Command();
  const bool Added = M.NumberOfBackgroundImages() != Before;
  if (Undo) {
    if (Added)
      Undo->Accept();
    else
      Undo->Delete();
  }
  if (Added && M.OnUpdateBackgroundImages) M.OnUpdateBackgroundImages(&M);
  return Added;
}

namespace {

const char* const BackgroundImageSetFilter = "Orlavo background images (*.ovg)";

// Replaces only the last extension: "sets/hull.v2.png" becomes "sets/hull.v2.ovg", and "sets/hull"
// becomes "sets/hull.ovg".
std::string WithSetExtension(const std::string& FileName) {
  const QFileInfo Info(QString::fromStdString(FileName));
  const QString Base = Info.suffix().isEmpty() ? Info.filePath() : Info.path() + "/" + Info.completeBaseName();
  return (Base + ".ovg").toStdString();
}

}  // namespace

bool TMavaEdit::ExportBackgroundImagesTo(const std::string& FileName) {
  TTavren& M = Owner;
  std::vector<TMavaReferenceImage*> Images;
  // These pointers are borrowed for the length of the export; the model remains the owner.
  for (std::int32_t i = 0; i < M.NumberOfBackgroundImages(); ++i) Images.push_back(M.BackgroundImage(i));
  TMavaFileBuffer B;
  SaveBackgroundImageSet(B, Images);
  if (B.SaveToFileCompressed(FileName, {}, BackgroundImageSetCompression, nullptr)) return true;
  MessageDlg(FillIn(Translate("Unable to create file %s"), {QuotedFileName(FileName)}), mtError, mbOK);
  return false;
}

void TMavaEdit::ExportBackgroundImages() {
  TTavren& M = Owner;
  TFileDialogRequest R;
  R.Title = Translate("Export background images");
  R.InitialFolder = M.Preferences->ExportDirectory();
  const QFileInfo Model(QString::fromStdString(M.GetFilename()));
  // Without a model name the proposal stays empty, rather than being a bare ".ovg".
  R.FileName = Model.completeBaseName().isEmpty() ? std::string() : (Model.completeBaseName() + ".ovg").toStdString();
  R.Filter = Translate(BackgroundImageSetFilter) + "|*.ovg";
  R.DefaultSuffix = "ovg";
  R.OverwritePrompt = true;
  const TFileDialogResult Chosen = FileDialogService().SaveFile(R);
  if (!Chosen.Accepted || Chosen.FileName.empty()) return;
  M.Preferences->SetExportDirectory(QFileInfo(QString::fromStdString(Chosen.FileName)).absolutePath().toStdString());
  // The result can be ignored because ExportBackgroundImagesTo shows its own message on failure.
  ExportBackgroundImagesTo(WithSetExtension(Chosen.FileName));
}

// All or nothing: the images are gathered in a local list and join the model only after the whole
// set was read. On any other result they are destroyed with that list and the model keeps the
// images it had.
bool TMavaEdit::ImportBackgroundImagesFrom(const std::string& FileName) {
  TTavren& M = Owner;
  std::vector<std::unique_ptr<TMavaReferenceImage>> Images;
  bool Told = false;
  TBackgroundImageSetResult Result;
  {
    // The inner block ends the busy cursor before a message box can open.
    TBusyCursor Busy;
    Result = ReadBackgroundImageSet(FileName, &M, Images, Told);
  }
  // Tested ahead of the general failure, which would otherwise report a set from a later version
  // as damaged.
  if (Result == TBackgroundImageSetResult::Newer) {
    MessageDlg(FillIn(Translate("This file was created with a later version!%sIt can not be opened with this version "
                                "of %s."),
                      {"\n", "Orlavo"}),
               mtError, mbOK);
    return false;
  }
  if (Result != TBackgroundImageSetResult::Read) {
    // Told is handed to the reader, and when it comes back true no second message is shown.
    if (!Told)
      MessageDlg(FillIn(Translate("The background image set %s is damaged or cannot be read; nothing was imported."),
                        {QuotedFileName(FileName)}),
                 mtError, mbOK);
    return false;
  }
  // Ownership moves to the model, behind the existing images and in the order of the set.
  for (auto& Image : Images) M.BackgroundImages.push_back(std::move(Image));
  M.Redraw();
  if (M.OnUpdateGeometryInfo) M.OnUpdateGeometryInfo(&M);
  return true;
}

bool TMavaEdit::ImportBackgroundImages() {
  TTavren& M = Owner;
  TFileDialogRequest R;
  R.Title = Translate("Import background images");
  R.InitialFolder = M.Preferences->ImportDirectory();
  R.Filter = Translate(BackgroundImageSetFilter) + "|*.ovg";
  const TFileDialogResult Chosen = FileDialogService().OpenFile(R);
  if (!Chosen.Accepted || Chosen.FileName.empty()) return false;
  // The folder is remembered as soon as a file is chosen, even if reading it then fails.
  M.Preferences->SetImportDirectory(QFileInfo(QString::fromStdString(Chosen.FileName)).absolutePath().toStdString());
  return ImportBackgroundImagesFrom(Chosen.FileName);
}
