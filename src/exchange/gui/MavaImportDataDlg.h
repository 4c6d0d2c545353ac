#pragma once
// The import-data dialog: Load reads another model file, the tree shows its
// importable objects with check images (unticked, ticked, partly ticked),
// Import copies the ticked ones into the open model (as often as wanted),
// Accept and Cancel close it. Everything but the widgets is
// TMavaImportData; the undo snapshot that Cancel restores is taken by
// RunImportDataDialog before the dialog opens.
#include <QDialog>

#include <map>
#include <memory>

class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMavaImportData;
class TTavren;
struct TImportNode;

class TMavaImportDataDialog : public QDialog {
public:
  explicit TMavaImportDataDialog(TTavren& Target, QWidget* Parent = nullptr);
  ~TMavaImportDataDialog() override;

  // Shows the dialog modally; true when it was closed with Accept.
  bool Execute();
  TMavaImportData& Importer() { return *FImporter; }

  // The handlers of the buttons and of a click on a node's check image.
  void FileOpenExecute();
  void DoImportExecute();
  void ClickNode(QTreeWidgetItem* Item);

  QTreeWidget* ImportTree() const { return FTree; }
  QPlainTextEdit* InfoLog() const { return FInfoLog; }
  QPlainTextEdit* ErrorLog() const { return FErrorLog; }
  QTabWidget* LogPanel() const { return FLogPanel; }
  QToolButton* LoadButton() const { return FLoad; }
  QToolButton* ImportButton() const { return FImport; }
  QToolButton* OKButton() const { return FOK; }
  QToolButton* CancelButton() const { return FCancel; }
  // The tree item of a node (nil when it is not shown).
  QTreeWidgetItem* ItemOf(const TImportNode* Node) const;

private:
  void FillTree();
  void ShowStates();
  void UpdateActions();
  void ClearLogs();
  std::unique_ptr<TMavaImportData> FImporter;
  QTreeWidget* FTree = nullptr;
  QTabWidget* FLogPanel = nullptr;
  QPlainTextEdit* FInfoLog = nullptr;
  QPlainTextEdit* FErrorLog = nullptr;
  QToolButton *FLoad = nullptr, *FImport = nullptr, *FOK = nullptr, *FCancel = nullptr;
  std::map<const QTreeWidgetItem*, TImportNode*> FNodes;
};

// The main window's command: an undo snapshot of the model, the dialog,
// then the snapshot kept as one undo step on Accept (the model modified and
// redrawn) or restored on Cancel. True when accepted.
bool RunImportDataDialog(TTavren& Model, QWidget* Parent);
