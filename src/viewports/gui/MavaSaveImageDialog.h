#pragma once
// The image-size dialog of "Save image": width and height of the picture
// (kept in the ratio the dialog opened with while "Keep proportions" is
// ticked) and the file name. Accepting applies the extension the picture
// will be written with (BMP, PNG, otherwise JPEG) and only then asks about
// overwriting, so the question names the file that is really replaced.
#include <cstdint>
#include <string>

#include <QDialog>

#include "drawing/MavaViewportDrawing.h"

class QSpinBox;
class QCheckBox;
class QLineEdit;

class TSaveImageDialog : public QDialog {
  Q_OBJECT

public:
  explicit TSaveImageDialog(QWidget* Parent = nullptr);

  void SetImageWidth(std::int32_t Width);
  void SetImageHeight(std::int32_t Height);
  void SetFileName(const std::string& FileName);
  // Stores the width-to-height ratio of the fields and shows the dialog
  // modally; true when accepted.
  bool Execute();
  std::int32_t GetImageWidth() const;
  std::int32_t GetImageHeight() const;
  std::string GetFileName() const;

  // The accept step: the name gets its written extension; an existing file
  // is overwritten only when the user agrees. False keeps the dialog open.
  bool ConfirmFileName();
  void accept() override;

  QSpinBox* WidthEdit() const { return FWidth; }
  QSpinBox* HeightEdit() const { return FHeight; }
  QCheckBox* KeepProportions() const { return FKeep; }
  QLineEdit* FileNameEdit() const { return FFileName; }
  // Stores the ratio of the current fields (Execute does it first).
  void StoreRatio();

private:
  void Browse();
  TMavaImageSizeLink FLink;
  bool FLinking = false;
  QSpinBox* FWidth = nullptr;
  QSpinBox* FHeight = nullptr;
  QCheckBox* FKeep = nullptr;
  QLineEdit* FFileName = nullptr;
};
