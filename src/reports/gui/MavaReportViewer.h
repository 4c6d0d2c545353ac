#pragma once
// TMavaReportViewer: the modal window in which reports are read. It shows
// one laid-out page of the page engine at a time, pages, zooms and scrolls,
// jumps to a heading from the bookmark tree, prints, saves as HTML or PDF
// and hands the report to the word processor. Its rules (zoom levels, page
// menu, placement, scroll steps, the page picture cache) are the headless
// ones of reports/MavaReportViewerLogic; this class wires them to widgets.
//
// A tool bar stands where the ribbon will be, with the same actions. Each
// page is drawn once per zoom into a cached picture, so scrolling and
// repainting copy it.
#include <QDialog>
#include <QPrinter>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "reports/MavaReportViewerLogic.h"
#include "reports/MavaReportViewerWindow.h"

class QAction;
class QMenu;
class QScrollBar;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMavaReportPageArea;

class TMavaReportViewer : public QDialog, public IMavaReportViewerWindow {
public:
  explicit TMavaReportViewer(QWidget* Parent = nullptr);
  ~TMavaReportViewer() override;

  // IMavaReportViewerWindow: Fill, the modal run, then Finish.
  bool ShowReport(const TMavaHTMLBookmark* Bookmarks, TMavaHTMLViewer& Viewer, TReportViewerWindowData& Settings,
                  std::uint16_t& PdfOptions) override;
  // The steps before and after the modal run, for callers (and tests) that
  // show the window themselves. Finish returns whether it closed with OK.
  void Fill(const TMavaHTMLBookmark* Bookmarks, TMavaHTMLViewer& Viewer, const TReportViewerWindowData& Settings,
            std::uint16_t PdfOptions);
  bool Finish(TReportViewerWindowData& Settings, std::uint16_t& PdfOptions);

  // The form-layout store of the application (installed with the factory).
  std::function<void(QWidget*)> OnRestoreLayout;
  std::function<void(QWidget*)> OnStoreLayout;

  // State, for the tool bar's owner and the tests.
  int Page() const { return FPage; }
  int PageCount() const;
  const TMavaZoomLevels& ZoomLevels() const { return FZoom; }
  double ScreenScale() const;
  QAction* Action(const std::string& Name) const;
  QToolButton* PageSub() const { return FPageSub; }
  QToolButton* ZoomSub() const { return FZoomSub; }
  QMenu* PageSelectMenu() const { return FPageMenu; }
  QMenu* ZoomSubMenu() const { return FZoomMenu; }
  QMenu* PDFQualityPopup() const { return FQualityMenu; }
  QTreeWidget* BookMarkTree() const { return FTree; }
  QWidget* PaintBox() const;
  QScrollBar* HorBar() const { return FHorBar; }
  QScrollBar* VertBar() const { return FVertBar; }
  const TReportViewerWindowData& Settings() const { return FSettings; }
  std::uint16_t PdfOptions() const { return FPdfOptions; }
  const TMavaPageImageCache& PageCache() const { return FCache; }

  // The window's operations (the actions call them).
  void GoToPage(int Page);
  void SelectZoomLevel(int Index);
  void ScrollDown();
  void ScrollUp();
  // The wheel as the window takes it: Delta > 0 is up, as Qt's angle delta.
  void MouseWheel(int Delta, bool Control);
  void ZoomLevelsChanged();
  // Draws the page area on Painter (the page area's paint event).
  void PaintPage(class QPainter& Painter, const QRect& Area);

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

public:
  void done(int Result) override;

private:
  void CreateActions();
  void BuildZoomLevels();
  void BuildPageMenu();
  void FillTree();
  void SelectTreeNodeOfPage();
  void TreeSelectionChanged();
  void UpdateActions();
  void UpdateView();
  void StoreSettings();
  bool HandleKey(int Key);
  TMavaPagePlacement Placement(int AreaWidth, int AreaHeight) const;
  void PrintDocumentExecute();
  void PrinterSetupExecute();
  void SaveDocumentExecute();
  void SaveToPDFExecute();
  void Relayout();

  TMavaHTMLViewer* FViewer = nullptr;
  const TMavaHTMLBookmark* FBookmarks = nullptr;
  int FPage = -1;
  TMavaZoomLevels FZoom;
  TReportViewerWindowData FSettings;
  std::uint16_t FPdfOptions = 0;
  bool FFilled = false;
  bool FSelectingNode = false;
  bool FHasPrinter = false;
  double FPageWidth = 0, FPageHeight = 0;
  TMavaPageImageCache FCache;
  std::unique_ptr<QPrinter> FPrinter;

  std::map<std::string, QAction*> FActions;
  QToolBar* FRibbon = nullptr;
  QToolBar* FRibbonRow2 = nullptr;
  QToolButton* FPageSub = nullptr;
  QToolButton* FZoomSub = nullptr;
  QMenu* FPageMenu = nullptr;
  QMenu* FZoomMenu = nullptr;
  QMenu* FQualityMenu = nullptr;
  QSplitter* FSplitter = nullptr;
  QTreeWidget* FTree = nullptr;
  TMavaReportPageArea* FPaintBox = nullptr;
  QScrollBar* FHorBar = nullptr;
  QScrollBar* FVertBar = nullptr;
};

// Makes the window the page engine shows reports in (the application
// installs it with SetReportViewerFactory); Restore and Store are the
// application's form-layout store.
TMavaReportViewerFactory ReportViewerFactory(std::function<void(QWidget*)> Restore,
                                             std::function<void(QWidget*)> Store);
