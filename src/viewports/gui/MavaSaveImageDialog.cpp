/*
 * Builds a modal form for a picture's width, height and file name. The caller fills in the fields,
 * runs Execute, which records the ratio of the two sizes before showing the form, and reads the
 * fields back when the result is true. An edit of one size sets the other through FLink, while
 * FLinking stops the echo. OK passes through accept and ConfirmFileName, which can refuse and
 * leave the form open.
 */
#include "viewports/gui/MavaSaveImageDialog.h"

#include <filesystem>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

QString Tr(const char* Text) { return QString::fromStdString(Translate(Text)); }

// Larger pictures exceed what any GL implementation renders in one piece.
constexpr int MaxImageSide = 32768;

}  // namespace

TSaveImageDialog::TSaveImageDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(Tr("Save image"));
  FWidth = new QSpinBox(this);
  FHeight = new QSpinBox(this);
  for (QSpinBox* box : {FWidth, FHeight}) {
    // The spin boxes clamp values set by code to this range as well, so a size read back is at
    // least 1.
    box->setRange(1, MaxImageSide);
    box->setSuffix(Tr(" pixels"));
  }
  FKeep = new QCheckBox(Tr("Keep proportions"), this);
  FKeep->setChecked(true);
  FFileName = new QLineEdit(this);
  auto* browse = new QPushButton(Tr("Browse..."), this);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(FFileName, 1);
  fileRow->addWidget(browse);

  auto* form = new QFormLayout;
  form->addRow(Tr("Width"), FWidth);
  form->addRow(Tr("Height"), FHeight);
  form->addRow(QString(), FKeep);
  form->addRow(Tr("File name"), fileRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &TSaveImageDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, &TSaveImageDialog::Browse);
  connect(FWidth, &QSpinBox::valueChanged, this, [this](int Value) {
    // Setting the other box fires its own valueChanged. Without the flag, that handler would write
    // a rounded value back into the box being edited.
    if (FLinking || !FKeep->isChecked()) return;
    FLinking = true;
    FHeight->setValue(FLink.HeightFor(Value));
    FLinking = false;
  });
  connect(FHeight, &QSpinBox::valueChanged, this, [this](int Value) {
    if (FLinking || !FKeep->isChecked()) return;
    FLinking = true;
    FWidth->setValue(FLink.WidthFor(Value));
    FLinking = false;
  });
  connect(FKeep, &QCheckBox::toggled, this, [this](bool On) {
    // Ticking the box takes the sizes as they are now; otherwise the next edit would jump back to
    // an older ratio.
    if (On) StoreRatio();
  });
}

void TSaveImageDialog::SetImageWidth(std::int32_t Width) {
  // The flag keeps the link out, so setting the width and then the height leaves both as given.
  FLinking = true;
  FWidth->setValue(Width);
  FLinking = false;
}

void TSaveImageDialog::SetImageHeight(std::int32_t Height) {
  FLinking = true;
  FHeight->setValue(Height);
  FLinking = false;
}

void TSaveImageDialog::SetFileName(const std::string& FileName) { FFileName->setText(QString::fromStdString(FileName)); }

void TSaveImageDialog::StoreRatio() { FLink.Store(FWidth->value(), FHeight->value()); }

bool TSaveImageDialog::Execute() {
  StoreRatio();
  return exec() == QDialog::Accepted;
}

std::int32_t TSaveImageDialog::GetImageWidth() const { return FWidth->value(); }
std::int32_t TSaveImageDialog::GetImageHeight() const { return FHeight->value(); }
std::string TSaveImageDialog::GetFileName() const { return FFileName->text().toStdString(); }

bool TSaveImageDialog::ConfirmFileName() {
  std::string name = GetFileName();
  if (name.empty()) {
    MessageDlg(Translate("Please enter a file name."), mtWarning);
    return false;
  }
  ImageFileFormat(name);
  // ImageFileFormat may have changed the name, so the field is updated before the existence test
  // and shows the name being asked about, even when the user then declines.
  FFileName->setText(QString::fromStdString(name));
  std::error_code error;
  // With an error code the test does not throw; a path that cannot be examined counts as not
  // existing.
  if (std::filesystem::exists(name, error)) {
    const std::string question =
        Translate("The file \"%s\" already exists.") + "\n" + Translate("Do you want to overwrite it?");
    std::string text = question;
    // The name goes in after translation, wherever the translated sentence has its placeholder.
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    if (MessageDlg(text, mtConfirmation, mbYesNo) != mrYes) return false;
  }
  return true;
}

void TSaveImageDialog::accept() {
  if (ConfirmFileName()) QDialog::accept();
}

void TSaveImageDialog::Browse() {
  // The overwrite question comes on accepting, with the final extension.
  const QString name = QFileDialog::getSaveFileName(
      this, Tr("Save image"), FFileName->text(),
      Tr("JPEG image (*.jpg);;PNG image (*.png);;Bitmap (*.bmp)"), nullptr, QFileDialog::DontConfirmOverwrite);
  // A cancelled file dialog returns an empty name, and the field keeps its text.
  if (!name.isEmpty()) FFileName->setText(name);
}
