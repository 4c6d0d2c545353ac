/*
 * Shows messages, choices and input forms with Qt widgets and turns the answers into the program's
 * own values. The three asking methods block in exec until the user answers, while Notify returns
 * at once and leaves its box open. BeginBusy and EndBusy work on Qt's stack of override cursors,
 * which the asking methods also use to show an arrow while they wait.
 */
#include "platform/gui/QtDialogService.h"

#include <QApplication>
#include <QGuiApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtGlobal>

#include "platform/Translate.h"

TModalResult TQtDialogService::MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) {
  QMessageBox box;
  box.setTextFormat(Qt::PlainText);  // texts may come from model files: never rich text
  box.setText(QString::fromStdString(Text));
  switch (Kind) {
    case mtWarning: box.setIcon(QMessageBox::Warning); box.setWindowTitle(QString::fromStdString(Translate("Warning"))); break;
    case mtError: box.setIcon(QMessageBox::Critical); box.setWindowTitle(QString::fromStdString(Translate("Error"))); break;
    case mtInformation: box.setIcon(QMessageBox::Information); box.setWindowTitle(QString::fromStdString(Translate("Information"))); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle(QString::fromStdString(Translate("Confirm"))); break;
  }
  switch (Buttons) {
    case mbOK: box.setStandardButtons(QMessageBox::Ok); break;
    case mbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case mbYesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case mbYesNoIgnore: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore); break;
  }
  // A busy cursor would hide that the program waits for an answer.
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  // The arrow is pushed on top of the busy cursor and popped after exec, so the caller's busy
  // state survives the question. The flag is taken beforehand so that push and pop stay paired.
  if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const int r = box.exec();
  if (busy) QGuiApplication::restoreOverrideCursor();
  switch (r) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ignore: return mrIgnore;
    case QMessageBox::Cancel: return mrCancel;
    // Any other result counts as Cancel, except where OK was the sole answer offered.
    default: return Buttons == mbOK ? mrOk : mrCancel;
  }
}

int TQtDialogService::ChoiceDlg(const std::string& Text, TMsgDlgType Kind, const std::vector<std::string>& Buttons) {
  QMessageBox box;
  box.setTextFormat(Qt::PlainText);  // claimants and file names come from outside: never rich text
  box.setText(QString::fromStdString(Text));
  switch (Kind) {
    case mtWarning: box.setIcon(QMessageBox::Warning); box.setWindowTitle(QString::fromStdString(Translate("Warning"))); break;
    case mtError: box.setIcon(QMessageBox::Critical); box.setWindowTitle(QString::fromStdString(Translate("Error"))); break;
    case mtInformation: box.setIcon(QMessageBox::Information); box.setWindowTitle(QString::fromStdString(Translate("Information"))); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle(QString::fromStdString(Translate("Confirm"))); break;
  }
  std::vector<QAbstractButton*> made;
  // The box owns the buttons; made keeps them in the order of the captions, so that a position can
  // serve as the answer.
  for (const std::string& Caption : Buttons) made.push_back(box.addButton(QString::fromStdString(Caption), QMessageBox::ActionRole));
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  if (busy) QGuiApplication::restoreOverrideCursor();
  // The value exec returns does not identify a custom button, so the clicked one is looked up by
  // pointer.
  for (std::size_t i = 0; i < made.size(); ++i)
    if (box.clickedButton() == made[i]) return static_cast<int>(i);
  // With an empty list Qt supplies an OK button of its own, which is not in made, and the answer
  // is -1.
  return -1;
}

// Calls nest, since each pushes one cursor, and each needs its own EndBusy.
void TQtDialogService::BeginBusy() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

// Pops the topmost cursor, whoever pushed it, so a call without its BeginBusy would take away
// another's.
void TQtDialogService::EndBusy() { QGuiApplication::restoreOverrideCursor(); }

// Values supplies the starting texts by position and receives the edited ones when the user
// accepts.
bool TQtDialogService::InputQuery(const std::string& Title, const std::vector<std::string>& Prompts,
                                  std::vector<std::string>& Values) {
  QDialog dialog;
  dialog.setWindowTitle(QString::fromStdString(Title));
  auto* form = new QFormLayout(&dialog);
  std::vector<QLineEdit*> edits;
  for (std::size_t i = 0; i < Prompts.size(); ++i) {
    auto* label = new QLabel(QString::fromStdString(Prompts[i]));
    label->setTextFormat(Qt::PlainText);
    // Prompts beyond the given values start empty.
    auto* edit = new QLineEdit(i < Values.size() ? QString::fromStdString(Values[i]) : QString());
    // The form hands label and edit over to the dialog, which deletes them; the pointers in edits
    // hold while dialog exists.
    form->addRow(label, edit);
    edits.push_back(edit);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // These connections end exec; without them the two buttons would do nothing.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (busy) QGuiApplication::restoreOverrideCursor();
  // Cancelling leaves Values untouched.
  if (!accepted) return false;
  // Afterwards there is one value per prompt: three prompts with one starting value give three,
  // and surplus values are dropped.
  Values.resize(edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) Values[i] = edits[i]->text().toStdString();
  return true;
}

void TQtDialogService::Notify(const std::string& Text, TMsgDlgType Kind) {
  // The fixed format keeps percent signs in Text from being read as format directives.
  qWarning("%s", Text.c_str());
  // The box lives on the heap because show returns at once and the box must outlast this call; the
  // attribute below makes Qt delete it when it closes.
  auto* box = new QMessageBox(QApplication::activeWindow());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  // The parent window stays usable while the box is open.
  box->setWindowModality(Qt::NonModal);
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(Text));
  switch (Kind) {
    case mtWarning: box->setIcon(QMessageBox::Warning); box->setWindowTitle(QString::fromStdString(Translate("Warning"))); break;
    case mtError: box->setIcon(QMessageBox::Critical); box->setWindowTitle(QString::fromStdString(Translate("Error"))); break;
    case mtInformation: box->setIcon(QMessageBox::Information); box->setWindowTitle(QString::fromStdString(Translate("Information"))); break;
    case mtConfirmation: box->setIcon(QMessageBox::Question); box->setWindowTitle(QString::fromStdString(Translate("Confirm"))); break;
  }
  box->setStandardButtons(QMessageBox::Ok);
  box->show();
}
