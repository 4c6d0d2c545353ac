#pragma once
// The vector picture of the program. Graphs, report pages, arrangement
// drawings and printed views draw into a TMetafile through a
// TMetafileCanvas (a QPaintDevice: paint on it with QPainter), so they stay
// resolution-independent; the PDF writer walks its records, viewers play it
// onto any QPainter, and it reads and writes enhanced metafiles (".emf") and
// placeable Windows metafiles (".wmf").
//
// The picture itself (what the system calls the handle) is an immutable list
// of EMF records shared between copies; replacing it never changes a copy.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <QPaintDevice>
#include <QRectF>
#include <QString>

class QPainter;

#include "drawing/MavaMetafileRecords.h"

class QPainter;
class QPaintEngine;

// "Invalid Metafile": data that is no readable metafile.
class EInvalidImage : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// "Out of Resources" and failures to write a picture.
class EOutOfResources : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A recorded picture: its header and its records, the header first and the
// end-of-file record last.
struct TEmfPicture {
  TEmfHeader Header;
  std::vector<TEmfRecord> Records;
};
using TMetafileHandle = std::shared_ptr<const TEmfPicture>;

// The device a picture is recorded for: its size in pixels and in
// millimetres (the screen unless a printer is given).
struct TMetafileReferenceDevice {
  std::int32_t HorzRes = 1920;
  std::int32_t VertRes = 1080;
  std::int32_t HorzSize = 508;  // millimetres, rounded
  std::int32_t VertSize = 286;
  std::int32_t HorzMicrometers = 508000;  // the exact size
  std::int32_t VertMicrometers = 285750;

  // The primary screen (platform/ScreenMetrics).
  static TMetafileReferenceDevice Screen();
  // A device of that many pixels at that resolution (a printer page).
  static TMetafileReferenceDevice FromResolution(std::int32_t Width, std::int32_t Height, std::int32_t DpiX,
                                                 std::int32_t DpiY);
};

// Windows' MulDiv: Number × Numerator ÷ Denominator, rounded half away from
// zero, −1 when the denominator is 0 or the result does not fit 32 bits.
std::int32_t MulDiv(std::int32_t Number, std::int32_t Numerator, std::int32_t Denominator);

class TMetafile {
public:
  TMetafile();
  ~TMetafile();
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;
  TMetafile(TMetafile&&) = default;
  TMetafile& operator=(TMetafile&&) = default;

  // The picture; empty (nullptr) when there is none. SetHandle raises
  // "Invalid Metafile" when the first record is no readable header.
  const TMetafileHandle& Handle() const { return FHandle; }
  void SetHandle(TMetafileHandle H);
  void ReleaseHandle();

  bool Empty() const { return FHandle == nullptr; }
  bool Transparent() const { return false; }
  void SetTransparent(bool) {}

  // Size in pixels of the reference device.
  std::int32_t Width() const;
  std::int32_t Height() const;
  void SetWidth(std::int32_t Value);
  void SetHeight(std::int32_t Value);

  // Frame size in 0.01 mm.
  std::int32_t FrameWidth() const { return FFrameWidth; }
  std::int32_t FrameHeight() const { return FFrameHeight; }
  void SetFrameWidth(std::int32_t Value);
  void SetFrameHeight(std::int32_t Value);
  std::int32_t PixelWidth() const { return FPixelWidth; }
  std::int32_t PixelHeight() const { return FPixelHeight; }

  // True: saved as an enhanced metafile; false: as a placeable Windows metafile.
  bool Enhanced() const { return FEnhanced; }
  void SetEnhanced(bool Value) { FEnhanced = Value; }

  // The first and second string of the picture's description (UTF-8).
  std::string Creator() const;
  std::string Description() const;

  // Plays the picture into Rect of the painter; nothing when empty.
  void Draw(QPainter& Painter, const QRectF& Rect) const;

  // A copy of Source's picture, sizes and kind; nullptr empties this one.
  void Assign(const TMetafile* Source);

  // Reads the picture from Data: an enhanced metafile when Data is one,
  // otherwise a placeable Windows metafile. Raises "Invalid Metafile" and
  // leaves the graphic empty when the data is neither.
  void LoadFromStream(std::span<const std::uint8_t> Data);
  void LoadFromFile(const std::string& FileName);
  // Appends the picture (EMF or placeable WMF by Enhanced) to Out; nothing when empty.
  void SaveToStream(std::vector<std::uint8_t>& Out) const;
  // Saves atomically; a ".wmf" extension (in any case) writes a placeable
  // Windows metafile whatever Enhanced says. Raises EOutOfResources when the
  // file cannot be written; the old file then stays as it was.
  void SaveToFile(const std::string& FileName);
  // The graphic's data inside a stored form: a 32-bit size, then the picture.
  void ReadData(std::span<const std::uint8_t> Data);

  // Record enumeration for converters: Visit is called once per record in
  // file order, the header first and the end-of-file record last, and
  // returns false to stop. Returns false when it was stopped.
  bool EnumerateRecords(const std::function<bool(const TEmfRecord&)>& Visit) const;
  // The records (empty when there is no picture).
  std::span<const TEmfRecord> Records() const;
  // The header of the picture (a default header when empty).
  const TEmfHeader& Header() const;

  // True when Data is an enhanced metafile: a header record with the EMF
  // signature whose sizes are consistent with the data.
  static bool IsEMF(std::span<const std::uint8_t> Data);
  // XOR of the first ten 16-bit words of a placeable header (at least 20 bytes).
  static std::uint16_t PlaceableChecksum(std::span<const std::uint8_t> Header);

private:
  friend class TMetafileCanvas;
  void ReadEMF(std::span<const std::uint8_t> Data);
  void ReadWMF(std::span<const std::uint8_t> Data);
  void WriteEMF(std::vector<std::uint8_t>& Out) const;
  void WriteWMF(std::vector<std::uint8_t>& Out) const;

  TMetafileHandle FHandle;
  std::int32_t FFrameWidth = 0;
  std::int32_t FFrameHeight = 0;
  std::int32_t FPixelWidth = 0;
  std::int32_t FPixelHeight = 0;
  bool FEnhanced = true;
};

class TMetafileRecorder;

// A paint device that records everything painted on it into a metafile.
// Paint on it with a QPainter; the metafile receives the picture when the
// canvas is finished (Finish or destruction), replacing its old picture.
// Pens, brushes, fonts, text, clipping, transforms and images become EMF
// records in the reference device's pixels.
class TMetafileCanvas : public QPaintDevice {
public:
  // Describes the picture with the metafile's current creator and description.
  TMetafileCanvas(TMetafile& Metafile, const TMetafileReferenceDevice* ReferenceDevice = nullptr);
  TMetafileCanvas(TMetafile& Metafile, const TMetafileReferenceDevice* ReferenceDevice, const std::string& Creator,
                  const std::string& Description);
  ~TMetafileCanvas() override;

  // Ends the recording and hands the picture to the metafile; later painting
  // is ignored. Called by the destructor when not called before.
  void Finish();

  // (0, 0, width, height) of the metafile in pixels.
  QRect ClipRect() const;
  TMetafile& Metafile() const { return FMetafile; }

  // A comment record with these bytes (the report pages' heading markers).
  void AddComment(std::span<const std::uint8_t> Data);
  // Sets the current position (a move-to record), in pixels.
  void MoveTo(std::int32_t X, std::int32_t Y);
  // Records Text with its baseline starting at P (Painter's coordinates) as
  // Painter.drawText(P, Text) does, without shaping it: for text whose
  // advances are known without a layout (printable ASCII in a Liberation
  // face at a pixel size, undecorated, no kerned pair in it; the pairs are
  // measured once per font). False, with nothing recorded, for any other
  // text, which the caller then draws. Painter paints on this canvas.
  bool DrawPlainText(QPainter& Painter, const QPointF& P, const QString& Text);

  QPaintEngine* paintEngine() const override;

protected:
  int metric(PaintDeviceMetric Metric) const override;

private:
  TMetafile& FMetafile;
  TMetafileReferenceDevice FDevice;
  std::int32_t FPixelWidth = 0;
  std::int32_t FPixelHeight = 0;
  std::unique_ptr<TMetafileRecorder> FRecorder;
  std::unique_ptr<QPaintEngine> FEngine;
  bool FFinished = false;
};
