/*
 * Lets the user pick objects from another model and copy them into the open one. Load passes the
 * chosen file to the importer, and FillTree mirrors the importer's nodes as tree items, with
 * FNodes leading from an item back to its node. A click on a check image runs through ClickNode to
 * the importer's Toggle, after which the images and the buttons are brought up to date. The dialog
 * keeps no ticks of its own: the state lives in the nodes. RunImportDataDialog wraps the whole run
 * in an undo command.
 */
#include "exchange/gui/MavaImportDataDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "exchange/MavaImportData.h"
#include "model/MavaEdit.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"

namespace {

// The state images: 13 pixels at 96 pixels per inch.
QIcon ImportStateImage(std::uint8_t State, int Size) {
  QPixmap P(Size, Size);
  P.fill(Qt::transparent);
  QPainter G(&P);
  G.setRenderHint(QPainter::Antialiasing, true);
  G.setPen(QPen(QColor(80, 80, 80), 1));
  G.setBrush(Qt::white);
  // The half-pixel offset puts the centre of the one-pixel pen on pixel centres, so the frame
  // stays sharp. At Size 13 it runs from 0.5 to 12.5, inside the pixmap.
  G.drawRect(QRectF(0.5, 0.5, Size - 1, Size - 1));
  if (State == csTicked) {
    // The stroke grows with the image: 13 / 7 is about 1.9 pixels. The lower bound of 1.5 takes
    // over below a size of 10.5.
    G.setPen(QPen(QColor(20, 20, 20), std::max(1.5, Size / 7.0)));
    G.drawPolyline(QPolygonF({QPointF(Size * 0.22, Size * 0.52), QPointF(Size * 0.42, Size * 0.74),
                              QPointF(Size * 0.78, Size * 0.26)}));
  } else if (State == csPartly) {
    G.setPen(Qt::NoPen);
    G.setBrush(QColor(90, 90, 90));
    G.drawRect(QRectF(Size * 0.27, Size * 0.27, Size * 0.46, Size * 0.46));
  }
  return QIcon(P);
}

// Only a left press on a node's image counts as a click.
class TImportTreeView final : public QTreeWidget {
public:
  std::function<void(QTreeWidgetItem*)> OnImageClick;
  using QTreeWidget::QTreeWidget;

protected:
  void mousePressEvent(QMouseEvent* Event) override {
    // The base class goes first, so selecting and expanding work as usual whether or not the press
    // also hits an image.
    QTreeWidget::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton) return;
    QTreeWidgetItem* Item = itemAt(Event->position().toPoint());
    if (!Item || !OnImageClick) return;
    const QRect R = visualItemRect(Item);
    const int x = Event->position().toPoint().x();
    // The item's rectangle starts right of the expand arrow, so a press on the arrow does not
    // toggle. With a 13 pixel icon the hit area reaches from the left edge to 17 pixels beyond it.
    if (x >= R.left() && x <= R.left() + iconSize().width() + 4) OnImageClick(Item);
  }
};

QToolButton* MakeImportButton(const QString& Caption, const QString& Hint, QWidget* Parent) {
  auto* B = new QToolButton(Parent);
  B->setText(Caption);
  B->setToolTip(Hint);
  B->setToolButtonStyle(Qt::ToolButtonTextOnly);
  B->setMinimumSize(64, 40);
  return B;
}

}  // namespace

TMavaImportDataDialog::TMavaImportDataDialog(TTavren& Target, QWidget* Parent)
    : QDialog(Parent), FImporter(std::make_unique<TMavaImportData>(Target)) {
  setWindowTitle(QString::fromStdString(Translate("Import data")));
  resize(485, 476);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* Bar = new QHBoxLayout;
  Bar->setContentsMargins(6, 6, 6, 6);
  FLoad = MakeImportButton(QString::fromStdString(Translate("Load")), QString(), this);
  FImport = MakeImportButton(QString::fromStdString(Translate("Import")),
                         QString::fromStdString(Translate("Import selected objects into the current model")), this);
  FOK = MakeImportButton(QString::fromStdString(Translate("Accept")), QString(), this);
  FCancel = MakeImportButton(QString::fromStdString(Translate("Cancel")), QString(), this);
  Bar->addWidget(FLoad);
  Bar->addWidget(FImport);
  Bar->addSpacing(16);
  Bar->addWidget(FOK);
  Bar->addWidget(FCancel);
  Bar->addStretch(1);
  Layout->addLayout(Bar);
  auto* Split = new QSplitter(Qt::Vertical, this);
  auto* Tree = new TImportTreeView(Split);
  FTree = Tree;
  Tree->setHeaderHidden(true);
  Tree->setIndentation(20);
  // Multiplies before dividing, as 13 / 96 alone is 0 in integers. At 96 dots per inch this gives
  // 13, at 144 it gives 19.
  Tree->setIconSize(QSize(logicalDpiX() * 13 / 96, logicalDpiX() * 13 / 96));
  Tree->setExpandsOnDoubleClick(false);
  Tree->setRootIsDecorated(true);
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree->OnImageClick = [this](QTreeWidgetItem* Item) { ClickNode(Item); };
  FLogPanel = new QTabWidget(Split);
  FInfoLog = new QPlainTextEdit(FLogPanel);
  FErrorLog = new QPlainTextEdit(FLogPanel);
  for (QPlainTextEdit* Log : {FInfoLog, FErrorLog}) {
    Log->setReadOnly(true);
    Log->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  QPalette Info = FInfoLog->palette();
  Info.setColor(QPalette::Base, palette().color(QPalette::ToolTipBase));
  FInfoLog->setPalette(Info);
  QPalette Red = FErrorLog->palette();
  Red.setColor(QPalette::Text, Qt::red);
  FErrorLog->setPalette(Red);
  // The order of the tabs matters: DoImportExecute addresses messages as tab 0 and errors as tab
  // 1.
  FLogPanel->addTab(FInfoLog, QString::fromStdString(Translate("Messages")));
  FLogPanel->addTab(FErrorLog, QString::fromStdString(Translate("Errors")));
  FLogPanel->setMinimumHeight(118);
  // Fixes the order in the splitter, tree first and log second; DoImportExecute reads and sets the
  // log's height as the second size.
  Split->addWidget(FTree);
  Split->addWidget(FLogPanel);
  Split->setSizes({476 - 118, 118});
  Layout->addWidget(Split, 1);
  connect(FLoad, &QToolButton::clicked, this, [this] { FileOpenExecute(); });
  connect(FImport, &QToolButton::clicked, this, [this] { DoImportExecute(); });
  connect(FOK, &QToolButton::clicked, this, [this] { accept(); });
  connect(FCancel, &QToolButton::clicked, this, [this] { reject(); });
  // Both calls need the widgets built above. They start the dialog with the log panel hidden and
  // with Import and Accept following the importer's ticks.
  ClearLogs();
  UpdateActions();
}

// Defined here because the header merely declares TMavaImportData, and the unique_ptr needs the
// complete type to delete it.
TMavaImportDataDialog::~TMavaImportDataDialog() = default;

bool TMavaImportDataDialog::Execute() {
  // Subtracting the centre of the dialog's own rectangle, (242, 237) at 485 by 476, puts centre
  // upon centre.
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
  ClearLogs();
  UpdateActions();
  return exec() == QDialog::Accepted;
}

void TMavaImportDataDialog::ClearLogs() {
  FInfoLog->clear();
  FErrorLog->clear();
  FLogPanel->hide();
}

void TMavaImportDataDialog::FileOpenExecute() {
  // Old messages go before the file is chosen, so they are gone even when the choice is cancelled;
  // the tree and its ticks then stay.
  ClearLogs();
  TFileDialogRequest R;
  R.Title = Translate("Load");
  R.InitialFolder = FImporter->Target.Preferences->ImportDirectory();
  R.Filter = Translate("Orlavo files (*.ovm)") + "|*.ovm";
  const TFileDialogResult Chosen = FileDialogService().OpenFile(R);
  if (!Chosen.Accepted) return;
  {
    // The block ends the busy cursor once the load is over, before the tree is filled.
    TBusyCursor Busy;
    FImporter->LoadSource(Chosen.FileName);
  }
  FillTree();
  UpdateActions();
}

void TMavaImportDataDialog::FillTree() {
  FTree->clear();
  // The keys are items that FTree->clear() has just deleted, so the map must be emptied with the
  // tree. The values are plain pointers into the importer's nodes, which is why FillTree has to
  // follow a load.
  FNodes.clear();
  // A std::function, as the lambda calls itself for the children. An item is created under its
  // parent, so the tree takes the order of the importer's nodes.
  std::function<void(TImportNode&, QTreeWidgetItem*)> Add = [&](TImportNode& N, QTreeWidgetItem* Parent) {
    auto* Item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FTree);
    Item->setText(0, QString::fromStdString(N.Caption));
    FNodes[Item] = &N;
    for (auto& C : N.Children) Add(*C, Item);
  };
  for (const auto& R : FImporter->Roots()) Add(*R, nullptr);
  ShowStates();
}

void TMavaImportDataDialog::ShowStates() {
  const int Size = FTree->iconSize().width();
  // Indexed by State below, so the order must match the values of the three constants. All items
  // get their icon again, which also shows a toggle that changed nodes other than the clicked one.
  const QIcon Images[3] = {ImportStateImage(csUnticked, Size), ImportStateImage(csTicked, Size),
                           ImportStateImage(csPartly, Size)};
  for (auto& [Item, Node] : FNodes) const_cast<QTreeWidgetItem*>(Item)->setIcon(0, Images[Node->State % 3]);
}

// The map is keyed by item, so finding the item of a node means walking through it.
QTreeWidgetItem* TMavaImportDataDialog::ItemOf(const TImportNode* Node) const {
  for (auto& [Item, N] : FNodes)
    if (N == Node) return const_cast<QTreeWidgetItem*>(Item);
  return nullptr;
}

void TMavaImportDataDialog::ClickNode(QTreeWidgetItem* Item) {
  auto It = FNodes.find(Item);
  if (It == FNodes.end()) return;
  // The importer changes first, since ShowStates and UpdateActions both read their answer from it.
  FImporter->Toggle(*It->second);
  ShowStates();
  UpdateActions();
}

void TMavaImportDataDialog::UpdateActions() {
  // With nothing ticked, Accept is disabled along with Import; Cancel stays available as the way
  // out.
  const bool Any = FImporter->AnyTicked();
  FImport->setEnabled(Any);
  FOK->setEnabled(Any);
}

void TMavaImportDataDialog::DoImportExecute() {
  ClearLogs();
  // An exception must not leave a button handler, as Qt does not support throwing through its
  // event loop. Its text joins the importer's errors and is shown with them below.
  try {
    FImporter->Import();
  } catch (const std::exception& E) {
    // Whatever was copied before stays until Cancel restores the snapshot.
    FImporter->Errors.push_back(E.what());
  }
  for (const std::string& L : FImporter->Messages) FInfoLog->appendPlainText(QString::fromStdString(L));
  for (const std::string& L : FImporter->Errors) FErrorLog->appendPlainText(QString::fromStdString(L));
  const bool HasInfo = !FImporter->Messages.empty(), HasErrors = !FImporter->Errors.empty();
  FLogPanel->setTabVisible(0, HasInfo);
  FLogPanel->setTabVisible(1, HasErrors);
  if (HasInfo || HasErrors) {
    // ClearLogs hid the panel, so its size in the splitter may be less than 118. In a splitter 420
    // high the tree then gets 302 and the log 118; the lower bound of 0 covers one shorter than
    // the log.
    FLogPanel->show();
    // A panel shown again gets its height back from the splitter.
    if (auto* Split = qobject_cast<QSplitter*>(FLogPanel->parentWidget()); Split && Split->sizes().value(1) < 118)
      Split->setSizes({std::max(Split->height() - 118, 0), 118});
  }
  // When there are both messages and errors, the errors come to the front.
  FLogPanel->setCurrentIndex(HasErrors ? 1 : 0);
}

bool RunImportDataDialog(TTavren& M, QWidget* Parent) {
  // The dialog lives inside the callback, so its importer and tree are destroyed before
  // ExecuteWithUndo receives the answer that decides between keeping and restoring.
  return M.Edit->ExecuteWithUndo(Translate("Import data"), [&] {
    TMavaImportDataDialog Dialog(M, Parent);
    return Dialog.Execute();
  });
}
