/*
 * Builds two modal dialogs from plain widgets. Both scale design pixels to the screen, place the
 * prompt first and hand its bottom edge to PickFormLayout, which gives the rectangles of the list
 * or combo box and of the buttons, and the client height. The form is then sized, centred and run,
 * and the choice is read back only after it was accepted. The child widgets have the form on the
 * stack as parent, so they are freed when the function returns.
 */
#include "foundation/gui/MavaPickDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "foundation/MavaFileTools.h"
#include "platform/Translate.h"
#include "ui/MavaDialogControlRules.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Design pixels at 96 DPI to screen pixels, halves rounded away from zero.
struct TScale {
  // Held at 96 or more, so the layout never shrinks below its design size; at 144 DPI a width of
  // 270 becomes 405.
  int DPI = std::max(96, ScreenDPI());
  int operator()(int v) const { return static_cast<int>(std::round(v * DPI / 96.0)); }
};

void SetUpForm(QDialog& Form, const std::string& Caption) {
  Form.setWindowTitle(Q(Caption));
  Form.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint);
}

// A word-wrapped label at (Left, Top) no wider than MaxWidth; its height
// follows the wrapped text unless Height is given.
QLabel* AddPrompt(QDialog& Form, const std::string& Prompt, int Left, int Top, int MaxWidth, int Height = -1) {
  auto* label = new QLabel(&Form);
  label->setObjectName("PromptLabel");
  label->setTextFormat(Qt::PlainText);  // prompts may carry names from model files
  label->setWordWrap(true);
  label->setText(Q(Prompt));
  // Width of the text set on one line. A short prompt gets a label just that wide, a long one is
  // held to MaxWidth and wraps, and an empty one still gets 1 pixel.
  const int natural = label->fontMetrics().horizontalAdvance(label->text());
  const int width = std::clamp(natural, 1, MaxWidth);
  label->setGeometry(Left, Top, width, Height >= 0 ? Height : label->heightForWidth(width));
  return label;
}

// OK and Cancel where the layout puts them.
void AddButtons(QDialog& Form, const TMavaPickFormLayout& Layout) {
  auto* ok = new QPushButton(Q(Translate("Ok")), &Form);
  ok->setObjectName("OkButton");
  ok->setGeometry(Layout.Ok);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &Form, &QDialog::accept);
  auto* cancel = new QPushButton(Q(Translate("Cancel")), &Form);
  cancel->setObjectName("CancelButton");
  cancel->setGeometry(Layout.Cancel);
  QObject::connect(cancel, &QPushButton::clicked, &Form, &QDialog::reject);  // Esc rejects as well
}

int ShowCentred(QDialog& Form, int ClientWidth, int ClientHeight) {
  Form.setFixedSize(ClientWidth, ClientHeight);
  // The available geometry leaves out task bars and docks. Centring counts the client size only,
  // not the window frame; without a primary screen the form is not moved.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    Form.move(screen->availableGeometry().center() - QPoint(ClientWidth / 2, ClientHeight / 2));
  return Form.exec();
}

}  // namespace

bool PickItemsDialog(const std::string& Caption, const std::string& Prompt, const std::vector<std::string>& Items,
                     std::vector<bool>& Checked) {
  const TScale s;
  QDialog form;
  SetUpForm(form, Caption);
  const int clientWidth = s(270);
  const QLabel* label = AddPrompt(form, Prompt, s(8), s(8), s(245));

  auto* list = new QListWidget(&form);
  list->setObjectName("ItemList");
  for (size_t i = 0; i < Items.size(); ++i) {
    auto* item = new QListWidgetItem(Q(Items[i]), list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The size test comes first, so a Checked shorter than Items is not read past its end.
    item->setCheckState(i < Checked.size() && Checked[i] ? Qt::Checked : Qt::Unchecked);
  }
  const int rowHeight = QFontMetrics(list->font()).height() + 2;
  const TMavaPickFormLayout layout =
      PickFormLayout(clientWidth, label->x(), label->y() + label->height(), PickListHeight(Items.size(), rowHeight),
                     s(80), s(22), s(38));
  list->setGeometry(layout.Control);
  AddButtons(form, layout);
  if (ShowCentred(form, clientWidth, layout.ClientHeight) != QDialog::Accepted) return false;
  // Reached only after OK, so a cancelled dialog leaves the caller's marks alone. Rows were added
  // in the order of Items and the list is not sorted, so row i is item i.
  Checked.assign(Items.size(), false);
  for (int i = 0; i < list->count(); ++i) Checked[static_cast<size_t>(i)] = list->item(i)->checkState() == Qt::Checked;
  return true;
}

int PickItemDialog(const std::string& Caption, const std::string& Prompt, const std::vector<std::string>& Items,
                   int Preselected) {
  const TScale s;
  QDialog form;
  SetUpForm(form, Caption);
  const int clientWidth = s(350);
  const QLabel* label = AddPrompt(form, Prompt, s(8), s(8), s(325), s(40));

  auto* combo = new QComboBox(&form);  // a drop-down list: no typing
  combo->setObjectName("ItemCombo");
  combo->setEditable(false);
  combo->setMaxVisibleItems(25);
  for (const auto& item : Items) combo->addItem(Q(item));
  // An empty list keeps index -1, so OK then returns the same -1 as Cancel.
  combo->setCurrentIndex(Items.empty() ? -1 : 0);
  if (Preselected >= 0 && Preselected < combo->count()) combo->setCurrentIndex(Preselected);
  const TMavaPickFormLayout layout = PickFormLayout(clientWidth, label->x(), label->y() + label->height(),
                                                    combo->sizeHint().height(), s(50), s(22), s(38));
  combo->setGeometry(layout.Control);
  AddButtons(form, layout);
  if (ShowCentred(form, clientWidth, layout.ClientHeight) != QDialog::Accepted) return -1;
  return combo->currentIndex();
}
