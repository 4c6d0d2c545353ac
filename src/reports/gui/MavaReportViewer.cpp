/*
 * Shows a laid-out report in a modal window where the user turns pages, zooms, prints and exports.
 * ShowReport borrows the document and its bookmarks through Fill, runs the dialog and hands the
 * settings back through Finish. Buttons, keys, wheel and bookmark tree meet in GoToPage and
 * SelectZoomLevel, which call UpdateView to set the scroll bars and buttons and to repaint. FPage
 * counts from 0, with -1 for no page, while bookmarks and the page menu count from 1. FFilled is
 * true between Fill and Finish; outside that span zoom levels are not built and settings not
 * stored.
 */
#include "reports/gui/MavaReportViewer.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "drawing/MavaMetafile.h"
#include "foundation/MavaBaseUnitText.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"
#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaOfficeHandOver.h"

namespace {

QString TrText(const char* Text) { return QString::fromStdString(Translate(Text)); }

// The name goes in after translation, so a percent sign inside it is never taken for a
// placeholder. The first "%s" is replaced; a translation without one comes back unchanged and the
// name is then missing from it.
std::string WithFileName(const char* Text, const std::string& Name) {
  std::string text = Translate(Text);
  if (const auto p = text.find("%s"); p != std::string::npos) text.replace(p, 2, Name);
  return text;
}

// The pointer is read back as const void*, the same type FillTree stores; the two must change
// together, or the QVariant yields null. The tree does not own the bookmark.
const TMavaHTMLBookmark* BookmarkOf(const QTreeWidgetItem* Item) {
  return Item ? static_cast<const TMavaHTMLBookmark*>(Item->data(0, Qt::UserRole).value<const void*>()) : nullptr;
}

}  // namespace

// The page area: it paints through the window and hands its wheel and
// size changes to it.
class TMavaReportPageArea : public QWidget {
public:
  explicit TMavaReportPageArea(TMavaReportViewer* Viewer) : QWidget(Viewer), FViewer(Viewer) {
    setObjectName("PaintBox");
    // Qt no longer clears the background before painting, so PaintPage has to cover the whole area
    // on each of its paths.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(40, 40);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    FViewer->PaintPage(painter, rect());
  }
  // Qt can send this before a report is loaded; ZoomLevelsChanged returns at once then. Afterwards
  // the fit levels have to follow the new size.
  void resizeEvent(QResizeEvent*) override { FViewer->ZoomLevelsChanged(); }
  // Taking the focus when the mouse enters sends the arrow keys to the page instead of the tree,
  // which keeps them while it is focused.
  void enterEvent(QEnterEvent*) override {
    if (!hasFocus()) setFocus();
  }

private:
  // Not owned. The window is an ancestor of this widget and so outlives it.
  TMavaReportViewer* FViewer;
};

// The order matters: the tree and scroll bars must exist before CreateActions and UpdateActions,
// and UpdateActions reads the actions and drop-down buttons that CreateActions makes.
TMavaReportViewer::TMavaReportViewer(QWidget* Parent) : QDialog(Parent) {
  setObjectName("ReportViewer");
  setWindowTitle(TrText("Report"));
  setSizeGripEnabled(true);
  resize(1000, 1000);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Two rows of tool bars stand for the ribbon's tab: export, print and
  // zoom above, pages and the view's fits below, so that every button shows in a window of
  // a page's width.
  FRibbon = new QToolBar(this);
  FRibbon->setObjectName("Ribbon");
  FRibbon->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(FRibbon);
  FRibbonRow2 = new QToolBar(this);
  FRibbonRow2->setObjectName("RibbonPages");
  FRibbonRow2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(FRibbonRow2);

  FSplitter = new QSplitter(Qt::Horizontal, this);
  FSplitter->setObjectName("Splitter1");
  FTree = new QTreeWidget(FSplitter);
  FTree->setObjectName("BookMarkTree");
  FTree->setHeaderHidden(true);
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTree->setMouseTracking(true);  // hot tracking
  auto* panel = new QWidget(FSplitter);
  panel->setObjectName("Panel2");
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  FPaintBox = new TMavaReportPageArea(this);
  // The constructor takes the window as parent because it needs its type; here the widget moves
  // into the panel whose grid lays it out.
  FPaintBox->setParent(panel);
  FHorBar = new QScrollBar(Qt::Horizontal, panel);
  FHorBar->setObjectName("HorBar");
  FVertBar = new QScrollBar(Qt::Vertical, panel);
  FVertBar->setObjectName("VertBar");
  // The range stays 0 to 100 whatever the page's size. Placement hands PlacePage the value
  // together with the maximum, so a bar's position is a share of the way and not a pixel offset.
  for (QScrollBar* bar : {FHorBar, FVertBar}) {
    bar->setRange(0, 100);
    bar->setSingleStep(10);
    bar->setPageStep(50);
    bar->hide();
    // Scrolling changes neither zoom nor bar visibility, so a repaint is enough and UpdateView is
    // not needed.
    connect(bar, &QScrollBar::valueChanged, this, [this] { FPaintBox->update(); });
  }
  grid->addWidget(FPaintBox, 0, 0);
  grid->addWidget(FVertBar, 0, 1);
  grid->addWidget(FHorBar, 1, 0);
  FSplitter->addWidget(FTree);
  FSplitter->addWidget(panel);
  // Index 1 is the panel, so extra width goes to the page and the bookmark tree keeps its own.
  FSplitter->setStretchFactor(1, 1);
  FSplitter->setSizes({220, 680});
  FTree->hide();
  layout->addWidget(FSplitter, 1);
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] { TreeSelectionChanged(); });

  // The window sees keys before its controls.
  for (QWidget* w : std::initializer_list<QWidget*>{FTree, FPaintBox, FHorBar, FVertBar, FRibbon, FRibbonRow2})
    w->installEventFilter(this);
  FPaintBox->installEventFilter(this);
  CreateActions();
  // Looked up once for the window's life: a printer added while it is open does not enable the
  // print buttons.
  FHasPrinter = !QPrinterInfo::availablePrinterNames().isEmpty();
  UpdateActions();
}

TMavaReportViewer::~TMavaReportViewer() = default;

QWidget* TMavaReportViewer::PaintBox() const { return FPaintBox; }

// Gives null for an unknown name. Names are the keys set in CreateActions and are matched exactly.
QAction* TMavaReportViewer::Action(const std::string& Name) const {
  const auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

// Fills both tool bars from left to right, so the order of the calls is the order of the buttons.
// FRibbon is pointed at the second row for a while and must point at the first again when the
// method ends.
void TMavaReportViewer::CreateActions() {
  QStyle* s = style();
  auto add = [this](const char* Name, const char* Caption, const char* Hint, QIcon Icon,
                    std::function<void()> Run) {
    auto* a = new QAction(Icon, TrText(Caption), this);
    a->setObjectName(Name);
    a->setToolTip(TrText(Hint));
    a->setStatusTip(TrText(Hint));
    // Passing the window as context ends the connection with the window, which the stored
    // callbacks refer to.
    connect(a, &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
    FActions[Name] = a;
    return a;
  };
  auto dropDown = [this](const char* Name, const char* Caption, QMenu* Menu) {
    auto* b = new QToolButton(this);
    b->setObjectName(Name);
    b->setText(TrText(Caption));
    b->setMenu(Menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
  };
  // Export
  FRibbon->addAction(add("SaveDocument", "Save", "Save the report including images to an HTML file",
                         s->standardIcon(QStyle::SP_DialogSaveButton), [this] { SaveDocumentExecute(); }));
  FRibbon->addAction(add("SaveToPDF", "PDF", "Convert the report to a PDF document",
                         s->standardIcon(QStyle::SP_FileIcon), [this] { SaveToPDFExecute(); }));
  FQualityMenu = new QMenu(this);
  FQualityMenu->setObjectName("PDFQualityPopup");
  const char* qualities[] = {"Lossless", "High", "Medium", "Low", "Lowest"};
  for (int tag = 0; tag < 5; ++tag) {
    QAction* item = FQualityMenu->addAction(TrText(qualities[tag]));
    item->setCheckable(true);
    item->setData(tag);
    // With FPdfOptions at 0x0102, choosing "Low" (tag 3) keeps 0x0100 and gives 0x0103.
    connect(item, &QAction::triggered, this, [this, tag] {
      // Only the low byte is the quality; the high byte is another option.
      FPdfOptions = static_cast<std::uint16_t>((FPdfOptions & 0xFF00u) | static_cast<unsigned>(tag));
    });
  }
  // The items form no exclusive group, and Fill can change FPdfOptions without touching the menu,
  // so the check marks are worked out afresh each time it opens. A low byte above 4 leaves all
  // five unchecked.
  connect(FQualityMenu, &QMenu::aboutToShow, this, [this] {
    for (QAction* item : FQualityMenu->actions()) item->setChecked(item->data().toInt() == (FPdfOptions & 0xFF));
  });
  FRibbon->addWidget(dropDown("PDFQuality", "Image quality", FQualityMenu));
  // Fill hides and disables this action, and UpdateActions does not touch it, so it stays that
  // way.
  add("SaveToExcel", "Excel", "Open the report in Excel", s->standardIcon(QStyle::SP_FileIcon), [this] {
    if (FViewer) ExportToSpreadsheet(*FViewer);
  });
  FRibbon->addAction(FActions["SaveToExcel"]);
  FRibbon->addAction(add("SaveToWord", "Word", "Open the report in Word", s->standardIcon(QStyle::SP_FileIcon),
                         [this] {
                           if (FViewer) ExportToWordProcessor(*FViewer);
                         }));
  FRibbon->addSeparator();
  // Print
  FRibbon->addAction(add("PrintDocument", "Print", "Send the report to the printer",
                         s->standardIcon(QStyle::SP_DesktopIcon), [this] { PrintDocumentExecute(); }));
  FRibbon->addAction(add("PrinterSetup", "Setup", "Page and printer setup",
                         s->standardIcon(QStyle::SP_FileDialogDetailedView), [this] { PrinterSetupExecute(); }));
  // Page
  QToolBar* const row1 = FRibbon;
  // The add calls below write to FRibbon, so swapping the pointer sends the page and view buttons
  // to the second row.
  FRibbon = FRibbonRow2;
  FRibbon->addAction(add("FirstPage", "First", "Jump to the first page", s->standardIcon(QStyle::SP_MediaSkipBackward),
                         [this] { GoToPage(0); }));
  // No range check is needed here or in the other page buttons, since GoToPage clamps.
  FRibbon->addAction(add("PreviousPage", "Previous", "Jump to the previous page",
                         s->standardIcon(QStyle::SP_MediaSeekBackward), [this] { GoToPage(FPage - 1); }));
  FPageMenu = new QMenu(this);
  FPageMenu->setObjectName("PageSelectMenu");
  FPageSub = dropDown("PageSub", "Page", FPageMenu);
  FRibbon->addWidget(FPageSub);
  FRibbon->addAction(add("NextPage", "Next", "Jump to the next page", s->standardIcon(QStyle::SP_MediaSeekForward),
                         [this] { GoToPage(FPage + 1); }));
  FRibbon->addAction(add("LastPage", "Last", "Jump to the last page", s->standardIcon(QStyle::SP_MediaSkipForward),
                         [this] { GoToPage(PageCount() - 1); }));
  FRibbon->addSeparator();
  // View
  QAction* bookmarks = add("ShowBookmarks", "Display bookmarks", "Show or hide the bookmarks panel",
                           s->standardIcon(QStyle::SP_FileDialogListView), [this] {
                             // isHidden reads the tree's own flag, whereas isVisible would also be
                             // false whenever the window itself is not shown.
                             FTree->setVisible(FTree->isHidden());
                             // A checkable action flips its own mark when clicked; this sets it
                             // back to what the tree really shows.
                             UpdateActions();
                             ZoomLevelsChanged();
                           });
  bookmarks->setCheckable(true);
  FRibbon->addAction(bookmarks);
  // Kind is captured by value, but the level's index is looked up at the click, because the list
  // is rebuilt when the window changes size.
  auto zoomKind = [this](std::uint8_t Kind) {
    return [this, Kind] { SelectZoomLevel(FZoom.FirstOfKind(Kind)); };
  };
  for (auto [name, caption, hint, kind] :
       {std::tuple{"ZoomActual", "Actual size", "Set the zoom to 100%", zkActualSize},
        std::tuple{"ZoomWidth", "Fit width", "Adjust the zoom level to fit the page to the width of the window",
                   zkFitWidth},
        std::tuple{"ZoomWindow", "Fit page", "Adjust the zoom level to fit the page into the window", zkFitPage}}) {
    QAction* a = add(name, caption, hint, s->standardIcon(QStyle::SP_TitleBarNormalButton), zoomKind(kind));
    a->setCheckable(true);
    FRibbon->addAction(a);
  }
  // Back to the first row for the zoom buttons, which are built after the second row's pages and
  // views.
  FRibbon = row1;
  FRibbon->addSeparator();
  FRibbon->addAction(add("ZoomIn", "Zoom in", "Zoom in on the page", s->standardIcon(QStyle::SP_ArrowUp),
                         [this] { SelectZoomLevel(FZoom.Index() + 1); }));
  FZoomMenu = new QMenu(this);
  FZoomMenu->setObjectName("ZoomSubMenu");
  FZoomSub = dropDown("ZoomSub", "Zoom", FZoomMenu);
  FRibbon->addWidget(FZoomSub);
  FRibbon->addAction(add("ZoomOut", "Zoom out", "Zoom out of the page", s->standardIcon(QStyle::SP_ArrowDown),
                         [this] { SelectZoomLevel(FZoom.Index() - 1); }));
  FRibbon = FRibbonRow2;
  FRibbon->addSeparator();
  FRibbon->addAction(add("CloseWindow", "Close window", "Close this window",
                         s->standardIcon(QStyle::SP_DialogCloseButton), [this] { done(QDialog::Accepted); }));
  // Leaves FRibbon on the first row, as it was on entry.
  FRibbon = row1;
}

int TMavaReportViewer::PageCount() const { return FViewer ? FViewer->PageCount() : 0; }

// A document at 300 dpi on a 96 dpi screen gives 96 / 300 = 0.32, so 1000 document pixels take 320
// on the screen. The fallbacks cover a missing viewer or a resolution of zero and keep the
// division valid.
double TMavaReportViewer::ScreenScale() const {
  // Pages are laid out at the document's resolution; at 100 % a page shows
  // at its real size on this screen.
  const double dpi = FViewer && FViewer->DpiX > 0 ? FViewer->DpiX : 300.0;
  const double screen = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
  return screen / dpi;
}

// Bookmarks and Viewer are borrowed and must live until Finish. Bookmarks may be null, which
// leaves the tree empty and hidden.
void TMavaReportViewer::Fill(const TMavaHTMLBookmark* Bookmarks, TMavaHTMLViewer& Viewer,
                             const TReportViewerWindowData& Settings, std::uint16_t PdfOptions) {
  FViewer = &Viewer;
  FBookmarks = Bookmarks;
  FCache.Clear();
  // Must be set before BuildZoomLevels, which otherwise returns without building anything.
  FFilled = true;
  // Drops the page of an earlier report, so a document without pages ends up with no current page.
  FPage = -1;
  BuildPageMenu();
  BuildZoomLevels();
  FSettings = Settings;
  FPdfOptions = PdfOptions;
  // Picks from the list of levels, so it has to follow BuildZoomLevels. Value5 holds the kind in
  // its low byte and Value6 the zoom value, as StoreSettings writes them.
  FZoom.SelectStored(static_cast<std::uint8_t>(FSettings.Value5 & 0xFF), FSettings.Value6);
  if (PageCount() > 0) FPage = 0;
  FillTree();
  // The tree needs both headings to list and the user's stored wish. This comes before
  // SelectTreeNodeOfPage, which does nothing while the tree is hidden.
  FTree->setVisible(FBookmarks && FBookmarks->Count() > 0 && FSettings.Value7);
  QAction* excel = Action("SaveToExcel");
  excel->setVisible(false);
  excel->setEnabled(false);
  SelectTreeNodeOfPage();
  UpdateView();
}

// Call it after the dialog has closed: done has by then put the final geometry and zoom into
// FSettings. The layout callback runs while the report is still attached; then the borrowed
// pointers are dropped. Returns true if the window ended as accepted.
bool TMavaReportViewer::Finish(TReportViewerWindowData& Settings, std::uint16_t& PdfOptions) {
  Settings = FSettings;
  PdfOptions = FPdfOptions;
  if (OnStoreLayout) OnStoreLayout(this);
  FFilled = false;
  FViewer = nullptr;
  FBookmarks = nullptr;
  FCache.Clear();
  return result() == QDialog::Accepted;
}

// Blocks until the window closes. Settings and PdfOptions are read at the start and overwritten at
// the end, also when the result is false.
bool TMavaReportViewer::ShowReport(const TMavaHTMLBookmark* Bookmarks, TMavaHTMLViewer& Viewer,
                                   TReportViewerWindowData& Settings, std::uint16_t& PdfOptions) {
  Fill(Bookmarks, Viewer, Settings, PdfOptions);
  setResult(QDialog::Rejected);
  exec();
  return Finish(Settings, PdfOptions);
}

// With the tree in focus, the arrow keys walk the bookmarks from the start; without it the page
// keys apply.
void TMavaReportViewer::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (OnRestoreLayout) OnRestoreLayout(this);
  if (FTree->isVisible()) FTree->setFocus();
}

// QDialog's accept and reject both end here, so closing by the title bar stores the settings too.
// Storing has to come first: the base call hides the window, after which the tree's isVisible
// would read false.
void TMavaReportViewer::done(int Result) {
  StoreSettings();
  QDialog::done(Result);
}

// Saves the frame as shares of the screen, so it carries over to another resolution. On a screen
// 1920 wide, a frame 960 wide and 480 from the left edge gives Value3 = 0.5 and Value2 = 0.25.
// Value1 and Value4 are the top and the height.
void TMavaReportViewer::StoreSettings() {
  if (!FFilled) return;
  const QScreen* screen = this->screen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1, 1);
  const QRect frame = frameGeometry();
  const double sw = std::max(1, area.width()), sh = std::max(1, area.height());
  // Subtracting the screen's own origin keeps the share right on a second monitor, whose
  // coordinates do not start at 0.
  FSettings.Value1 = (frame.top() - area.top()) / sh;
  FSettings.Value2 = (frame.left() - area.left()) / sw;
  FSettings.Value3 = frame.width() / sw;
  FSettings.Value4 = frame.height() / sh;
  if (const TMavaZoomLevel* level = FZoom.Current()) {
    FSettings.Value5 = level->Kind;
    FSettings.Value6 = level->Value;
  }
  // A report without bookmarks never shows the tree; skipping it here keeps the user's choice for
  // the next report that has some.
  if (FBookmarks && FBookmarks->Count() > 0) FSettings.Value7 = FTree->isVisible();
}

// Works out the levels from the first page's size, which Placement then uses for the other pages
// as well, and from the paint area's present size. Call it again when either changes.
void TMavaReportViewer::BuildZoomLevels() {
  if (!FFilled) return;
  if (!FViewer) {
    MessageDlg(Translate("Oops"), mtError);
    return;
  }
  FPageWidth = FPageHeight = 0;
  if (PageCount() > 0) {
    if (std::unique_ptr<TMetafile> first = FViewer->GetPage(0)) {
      FPageWidth = first->Width();
      FPageHeight = first->Height();
    }
  }
  // Without a first page the sizes stay 0 and the flag tells Build that there is nothing to fit.
  FZoom.Build(PageCount() > 0 && FPageWidth > 0, FPageWidth, FPageHeight, ScreenScale(), FPaintBox->width(),
              FPaintBox->height());
  // Clearing also deletes the old actions, which the menu owns, together with their connections to
  // old level indexes.
  FZoomMenu->clear();
  for (const TMavaZoomMenuItem& item : FZoom.MenuItems()) {
    QAction* a = FZoomMenu->addAction(QString::fromStdString(item.Caption));
    a->setData(item.Tag);
    const int tag = item.Tag;
    connect(a, &QAction::triggered, this, [this, tag] { SelectZoomLevel(tag); });
  }
}

// A fit level can keep its index and still change its value, since it depends on the area, so both
// are compared. Drawn pages are dropped if either differs. UpdateView may show or hide a scroll
// bar, which resizes the area and can lead back here.
void TMavaReportViewer::ZoomLevelsChanged() {
  if (!FFilled) return;
  const int before = FZoom.Index();
  const double value = FZoom.Current() ? FZoom.Current()->Value : 0;
  BuildZoomLevels();
  if (FZoom.Index() != before || !FZoom.Current() || FZoom.Current()->Value != value) FCache.Clear();
  UpdateView();
}

void TMavaReportViewer::BuildPageMenu() {
  FPageMenu->clear();
  for (const int n : PageMenuPages(PageCount())) {
    QAction* a = FPageMenu->addAction(TrText("Page") + " " + QString::number(n));
    // Menu numbers count from 1 and GoToPage from 0: the entry for page 5 jumps to index 4.
    a->setData(n - 1);
    connect(a, &QAction::triggered, this, [this, n] { GoToPage(n - 1); });
  }
}

void TMavaReportViewer::FillTree() {
  // Clearing the tree can fire itemSelectionChanged; the flag keeps TreeSelectionChanged from
  // turning the page while the tree is rebuilt.
  FSelectingNode = true;
  FTree->clear();
  if (FBookmarks) {
    QStyle* s = style();
    const QIcon icons[3] = {s->standardIcon(QStyle::SP_FileDialogDetailedView), s->standardIcon(QStyle::SP_FileIcon),
                            s->standardIcon(QStyle::SP_DirIcon)};
    // A std::function, because the lambda has to call itself for nested headings. A null Item
    // means the top level, where nodes hang on the tree itself.
    std::function<void(const TMavaHTMLBookmark&, QTreeWidgetItem*)> addChildren =
        [&](const TMavaHTMLBookmark& Parent, QTreeWidgetItem* Item) {
          for (int i = 0; i < Parent.Count(); ++i) {
            const TMavaHTMLBookmark* b = Parent.Items(i);
            auto* node = Item ? new QTreeWidgetItem(Item) : new QTreeWidgetItem(FTree);
            // Heading texts come from the model: plain text, never markup.
            node->setText(0, QString::fromStdString(b->DisplayText()));
            // The node keeps a bare pointer into the bookmarks, so the tree must be refilled
            // whenever they may have changed.
            node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<const void*>(b)));
            // Index into icons: 0 for a table, 2 for a picture, 1 for anything else, such as a
            // heading.
            int image = 1;
            if (dynamic_cast<const TMavaHTML_TABLE*>(b->Element)) image = 0;
            else if (dynamic_cast<const TMavaHTML_IMG*>(b->Element)) image = 2;
            node->setIcon(0, icons[image]);
            node->setData(0, Qt::UserRole + 1, image);
            addChildren(*b, node);
          }
        };
    addChildren(*FBookmarks, nullptr);
  }
  FTree->expandAll();
  FSelectingNode = false;
}

void TMavaReportViewer::SelectTreeNodeOfPage() {
  if (FTree->isHidden() || FPage < 0) return;
  const TMavaHTMLBookmark* selected = BookmarkOf(FTree->currentItem());
  // A node already on this page stays selected; otherwise choosing the third heading of a page
  // would jump back to its first.
  if (selected && selected->PageNumber == FPage + 1) return;
  for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
    const TMavaHTMLBookmark* b = BookmarkOf(*it);
    if (!b) continue;
    // Relies on page numbers rising in tree order, parents before children. With FPage 2 the
    // search wants PageNumber 3 and stops at the first 4. If the page has no bookmark, the old
    // selection stays.
    if (b->PageNumber > FPage + 1) break;
    if (b->PageNumber == FPage + 1) {
      FSelectingNode = true;
      FTree->setCurrentItem(*it);
      FSelectingNode = false;
      break;
    }
  }
}

void TMavaReportViewer::TreeSelectionChanged() {
  if (FSelectingNode) return;
  const TMavaHTMLBookmark* b = BookmarkOf(FTree->currentItem());
  // Bookmarks without a valid page, such as number 0, can be selected but do not move the view.
  if (!b || b->PageNumber < 1 || b->PageNumber > PageCount()) return;
  // Keeps GoToPage from choosing a node itself, so the one the user picked stays selected.
  FSelectingNode = true;
  GoToPage(b->PageNumber - 1);
  FSelectingNode = false;
}

// Callers may pass any number: with 12 pages and the last one showing, FPage + 1 is 12, is clamped
// to 11 and nothing happens. Without pages it returns first, since the clamp would otherwise have
// an upper bound of -1.
void TMavaReportViewer::GoToPage(int Page) {
  if (PageCount() == 0) return;
  Page = std::clamp(Page, 0, PageCount() - 1);
  if (Page == FPage) return;
  FPage = Page;
  if (!FSelectingNode) SelectTreeNodeOfPage();
  UpdateView();
}

// An index that Select refuses leaves the view as it is, so the callers can pass Index() + 1 or -
// 1 unchecked. The drawn pages need no clearing, as they are looked up by size.
void TMavaReportViewer::SelectZoomLevel(int Index) {
  if (!FZoom.Select(Index)) return;
  UpdateView();
}

// UpdateView and PaintPage both go through here, so the bars shown and the page drawn follow from
// the same calculation.
TMavaPagePlacement TMavaReportViewer::Placement(int AreaWidth, int AreaHeight) const {
  const TMavaZoomLevel* level = FZoom.Current();
  return PlacePage(FPageWidth, FPageHeight, FZoom.ZoomFactor(ScreenScale()), level ? level->Value : 100.0,
                   FZoom.FitPageValue(), AreaWidth, AreaHeight, FHorBar->value(), FHorBar->maximum(),
                   FVertBar->value(), FVertBar->maximum());
}

void TMavaReportViewer::UpdateView() {
  if (FPage >= 0 && FFilled) {
    const TMavaPagePlacement p = Placement(FPaintBox->width(), FPaintBox->height());
    FHorBar->setVisible(p.HorizontalBar);
    FVertBar->setVisible(p.VerticalBar);
  } else {
    FHorBar->hide();
    FVertBar->hide();
  }
  UpdateActions();
  FPaintBox->update();
}

// Takes one of three ways: a kept image of this page at this size, a new image if it fits the
// cache, or drawing straight to the widget. The background is filled first on all of them.
void TMavaReportViewer::PaintPage(QPainter& Painter, const QRect& Area) {
  const QColor background = palette().color(QPalette::Dark);
  if (FPage < 0 || !FViewer) {
    Painter.fillRect(Area, background);
    return;
  }
  const TMavaPagePlacement p = Placement(Area.width(), Area.height());
  Painter.fillRect(Area, background);
  if (p.Width > 0 && p.Height > 0) {
    const QImage* kept = FCache.Find(FPage, p.Width, p.Height);
    if (!kept && FCache.Fits(p.Width, p.Height)) {
      if (std::unique_ptr<TMetafile> page = FViewer->GetPage(FPage)) kept = FCache.Draw(FPage, *page, p.Width, p.Height);
    }
    if (kept) {
      Painter.drawImage(p.X, p.Y, *kept);
    } else if (std::unique_ptr<TMetafile> page = FViewer->GetPage(FPage)) {
      // Too large to keep: only what shows is drawn.
      Painter.save();
      // A page at high zoom can be far larger than the window; the clip and the cut-down white
      // sheet limit the work to the visible part.
      Painter.setClipRect(Area);
      Painter.fillRect(QRect(p.X, p.Y, p.Width, p.Height).intersected(Area), Qt::white);
      Painter.setRenderHint(QPainter::Antialiasing);
      page->Draw(Painter, QRectF(p.X, p.Y, p.Width, p.Height));
      Painter.restore();
    }
  }
  Painter.setPen(Qt::black);
  Painter.setBrush(Qt::NoBrush);
  // The frame is drawn even if the page could not be fetched, so its place stays visible.
  Painter.drawRect(p.X, p.Y, p.Width + 1, p.Height + 1);
}

// Brings all buttons in line with page, zoom and tree. It changes none of these, so it can be
// called after any change, but not before CreateActions has run.
void TMavaReportViewer::UpdateActions() {
  const int pages = PageCount();
  const bool hasPages = pages > 0 && FFilled;
  auto set = [this](const char* Name, bool Enabled) {
    if (QAction* a = Action(Name)) a->setEnabled(Enabled);
  };
  const bool previous = hasPages && FPage >= 1;
  const bool next = hasPages && FPage < pages - 1;
  set("PreviousPage", previous);
  set("FirstPage", previous);
  set("NextPage", next);
  set("LastPage", next);
  set("ZoomIn", hasPages && FZoom.Index() < FZoom.Count() - 1);
  set("ZoomOut", hasPages && FZoom.Index() >= 1);
  const std::uint8_t kind = FZoom.Current() ? FZoom.Current()->Kind : 255;
  for (auto [name, k] : {std::pair{"ZoomActual", zkActualSize}, std::pair{"ZoomWidth", zkFitWidth},
                         std::pair{"ZoomWindow", zkFitPage}}) {
    set(name, hasPages);
    // setChecked does not fire triggered, so marking a view here does not select its zoom again.
    Action(name)->setChecked(kind == k);
  }
  const bool headings = FBookmarks && FBookmarks->Count() > 0;
  set("ShowBookmarks", headings);
  Action("ShowBookmarks")->setChecked(!FTree->isHidden());
  set("PrintDocument", hasPages && FHasPrinter);
  set("PrinterSetup", hasPages && FHasPrinter);
  set("SaveDocument", hasPages);
  set("SaveToPDF", hasPages);
  set("SaveToWord", true);
  set("CloseWindow", true);
  FPageSub->setEnabled(pages >= 2);
  // With FPage 2 of 12 pages the button reads "Page: 3/12"; without a current page it is blank.
  FPageSub->setText(FPage < 0 ? QString()
                              : TrText("Page") + ": " + QString::number(FPage + 1) + "/" + QString::number(pages));
  const double value = FZoom.Current() ? FZoom.Current()->Value : 0;
  FZoomSub->setText(TrText("Zoom") + " " + QString::fromStdString(FloatToDec(value, 0)) + "%");
}

// Moves down within the page while there is room, then to the top of the next page. The bar stops
// at its maximum, so from 95 a step of 10 ends at 100 and the next call turns the page. On the
// last page nothing more happens.
void TMavaReportViewer::ScrollDown() {
  const int step = ScrollStep(FVertBar->maximum(), FZoom.ZoomFactor(ScreenScale()));
  if (!FVertBar->isHidden() && FVertBar->value() < FVertBar->maximum()) {
    FVertBar->setValue(FVertBar->value() + step);
  } else if (FPage < PageCount() - 1) {
    // Without the blocker, resetting the bar would ask for a repaint before the page has changed;
    // GoToPage updates the view anyway.
    const QSignalBlocker quiet(FVertBar);
    FVertBar->setValue(0);
    GoToPage(FPage + 1);
  }
}

// The mirror of ScrollDown, except that it enters the previous page at its bottom, so that reading
// backwards goes on without a gap.
void TMavaReportViewer::ScrollUp() {
  const int step = ScrollStep(FVertBar->maximum(), FZoom.ZoomFactor(ScreenScale()));
  if (!FVertBar->isHidden() && FVertBar->value() > 0) {
    FVertBar->setValue(FVertBar->value() - step);
  } else if (FPage > 0) {
    const QSignalBlocker quiet(FVertBar);
    FVertBar->setValue(FVertBar->maximum());
    GoToPage(FPage - 1);
  }
}

// The size of Delta does not matter: one event is one step, and zero goes the same way as a
// negative value. Control is tested first, so zooming works at each level.
void TMavaReportViewer::MouseWheel(int Delta, bool Control) {
  if (FZoom.Count() == 0) return;
  if (Control) {
    SelectZoomLevel(Delta <= 0 ? FZoom.Index() - 1 : FZoom.Index() + 1);
    return;
  }
  const TMavaZoomLevel* level = FZoom.Current();
  // The whole page is in view at this level, so there is nothing to scroll and the wheel turns
  // pages.
  if (level && level->Kind == zkFitPage) {
    GoToPage(Delta <= 0 ? FPage + 1 : FPage - 1);
  } else if (Delta <= 0) {
    ScrollDown();
  } else {
    ScrollUp();
  }
}

// Returns true for a key it knows even if nothing moved, as with Page Down on the last page, so
// the key does not go on to a control.
bool TMavaReportViewer::HandleKey(int Key) {
  // Taken from the vertical bar but used for both directions, which works because the two bars
  // have the same range.
  const int step = ScrollStep(FVertBar->maximum(), FZoom.ZoomFactor(ScreenScale()));
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      // Escape is caught here before QDialog can reject, so all three keys make ShowReport return
      // true.
      done(QDialog::Accepted);
      return true;
    case Qt::Key_PageUp:
      GoToPage(FPage - 1);
      return true;
    case Qt::Key_PageDown:
      GoToPage(FPage + 1);
      return true;
    case Qt::Key_Home:
      GoToPage(0);
      return true;
    case Qt::Key_End:
      GoToPage(PageCount() - 1);
      return true;
    case Qt::Key_Left:
      // Left and Right turn pages only when there is no horizontal bar. With a bar they stop at
      // its edge, unlike Up and Down, which go on to the next page.
      if (FHorBar->isHidden() && FPage > 0) {
        const QSignalBlocker quiet(FVertBar);
        FVertBar->setValue(0);
        GoToPage(FPage - 1);
      } else if (!FHorBar->isHidden() && FHorBar->value() > 0) {
        FHorBar->setValue(FHorBar->value() - step);
      }
      return true;
    case Qt::Key_Right:
      if (FHorBar->isHidden() && FPage < PageCount() - 1) {
        const QSignalBlocker quiet(FVertBar);
        FVertBar->setValue(0);
        GoToPage(FPage + 1);
      } else if (!FHorBar->isHidden() && FHorBar->value() < FHorBar->maximum()) {
        FHorBar->setValue(FHorBar->value() + step);
      }
      return true;
    case Qt::Key_Up:
      ScrollUp();
      return true;
    case Qt::Key_Down:
      ScrollDown();
      return true;
    default:
      return false;
  }
}

void TMavaReportViewer::keyPressEvent(QKeyEvent* Event) {
  if (HandleKey(Event->key())) {
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

void TMavaReportViewer::wheelEvent(QWheelEvent* Event) {
  MouseWheel(Event->angleDelta().y(), Event->modifiers() & Qt::ControlModifier);
  Event->accept();
}

// Returning true uses up the event before the control sees it. Page Up, Page Down, Enter and
// Escape reach HandleKey even from the tree.
bool TMavaReportViewer::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress) {
    // The tree keeps its own arrow keys only while it has the focus.
    auto* key = static_cast<QKeyEvent*>(Event);
    const bool treeKey = Watched == FTree && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                                              key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                                              key->key() == Qt::Key_Home || key->key() == Qt::Key_End);
    if (!treeKey && HandleKey(key->key())) return true;
  } else if (Event->type() == QEvent::Wheel && (Watched == FPaintBox || Watched == FVertBar)) {
    auto* wheel = static_cast<QWheelEvent*>(Event);
    // The vertical bar would otherwise scroll by itself and never turn a page at its end. The
    // horizontal bar keeps its own wheel handling.
    MouseWheel(wheel->angleDelta().y(), wheel->modifiers() & Qt::ControlModifier);
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

void TMavaReportViewer::PrintDocumentExecute() {
  if (!FViewer || PageCount() == 0) return;
  // Made at first use and then kept, so choices from the print and setup dialogs carry over to the
  // next one.
  if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(FPrinter.get(), this);
  dialog.setMinMax(1, PageCount());
  dialog.setFromTo(1, PageCount());
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  if (dialog.exec() != QDialog::Accepted) return;
  TMavaPrintChoice choice = TMavaPrintChoice::AllPages;
  if (FPrinter->printRange() == QPrinter::PageRange) choice = TMavaPrintChoice::PageRange;
  else if (FPrinter->printRange() == QPrinter::CurrentPage) choice = TMavaPrintChoice::CurrentPage;
  QPageRanges ranges = FPrinter->pageRanges();
  // Covers a printer that reports the choice as from and to numbers instead of ranges; a from page
  // of 0 means that none was set.
  if (ranges.isEmpty() && FPrinter->fromPage() > 0) ranges.addRange(FPrinter->fromPage(), FPrinter->toPage());
  const std::vector<int> pages = PrintedPages(choice, ranges, FPage, PageCount());
  FViewer->Print(*FPrinter, std::vector<std::int32_t>(pages.begin(), pages.end()));
  UpdateActions();
}

void TMavaReportViewer::PrinterSetupExecute() {
  if (!FViewer) return;
  if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPageSetupDialog dialog(FPrinter.get(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  // Reached only after acceptance, so cancelling leaves the present layout alone. Relayout uses
  // FPrinter without a check and relies on it having been made above.
  Relayout();
}

// Lays the report out again for the printer's paper. Render must come before the menus, zoom
// levels and tree are rebuilt, since all of them read its results.
void TMavaReportViewer::Relayout() {
  FSelectingNode = true;
  // Emptied before Render, so that no node points to a bookmark while the document is being laid
  // out.
  FTree->clear();
  FSelectingNode = false;
  TPageDevice device;
  device.DpiX = FPrinter->resolution();
  device.DpiY = FPrinter->resolution();
  const QPageLayout layout = FPrinter->pageLayout();
  // The full sheet and, below, the part inside the margins, both in printer pixels: a sheet 8.5
  // inches wide at 600 dpi gives 5100.
  const QRect paper = layout.fullRectPixels(FPrinter->resolution());
  const QRect page = layout.paintRectPixels(FPrinter->resolution());
  device.PhysicalWidth = paper.width();
  device.PhysicalHeight = paper.height();
  device.PageWidth = page.width();
  device.PageHeight = page.height();
  FViewer->Render(device);
  // The same page number and size can now have other content, so a kept image would be out of
  // date.
  FCache.Clear();
  BuildPageMenu();
  BuildZoomLevels();
  // Stays on the same index where possible: index 9 becomes 5 if the new layout has six pages.
  FPage = PageCount() > 0 ? std::clamp(FPage, 0, PageCount() - 1) : -1;
  UpdateView();
  FillTree();
  SelectTreeNodeOfPage();
}

// A cancelled dialog ends quietly. If writing fails, the message gives the file's name and, on a
// second line, the reason left in SaveError.
void TMavaReportViewer::SaveDocumentExecute() {
  if (!FViewer || PageCount() == 0) return;
  TFileDialogRequest request;
  request.Title = Translate("Save report");
  request.FileName = "report.html";
  request.Filter = Translate("HTML files") + " (*.html)|*.html";
  request.DefaultSuffix = "html";
  request.OverwritePrompt = true;
  const TFileDialogResult chosen = FileDialogService().SaveFile(request);
  if (!chosen.Accepted) return;
  // Said as the PDF export says it: the file, then the system's reason.
  if (!FViewer->SaveAsHTML(chosen.FileName))
    MessageDlg(WithFileName("Unable to save document to %s.", chosen.FileName) + "\r\n" + FViewer->SaveError,
               mtError);
}

// FPdfOptions goes along whole, so the quality chosen in the menu and the option in the high byte
// both apply.
void TMavaReportViewer::SaveToPDFExecute() {
  if (!FViewer || PageCount() == 0) return;
  TFileDialogRequest request;
  request.Title = Translate("Save report as PDF");
  request.FileName = "report.pdf";
  request.Filter = Translate("Pdf files") + " (*.pdf)|*.pdf|";
  request.DefaultSuffix = "pdf";
  request.OverwritePrompt = true;
  const TFileDialogResult chosen = FileDialogService().SaveFile(request);
  if (!chosen.Accepted) return;
  // The document reports its own failure.
  FViewer->SaveAsPDF(FPdfOptions, chosen.FileName, false);
}

// The callbacks are copied into each window, so the factory can be called repeatedly. The parent
// is whichever window is active at the call, or none. The caller owns the result and must destroy
// it before that parent, which would delete its child as well.
TMavaReportViewerFactory ReportViewerFactory(std::function<void(QWidget*)> Restore,
                                             std::function<void(QWidget*)> Store) {
  return [Restore = std::move(Restore), Store = std::move(Store)]() -> std::unique_ptr<IMavaReportViewerWindow> {
    auto window = std::make_unique<TMavaReportViewer>(QApplication::activeWindow());
    window->OnRestoreLayout = Restore;
    window->OnStoreLayout = Store;
    return window;
  };
}
