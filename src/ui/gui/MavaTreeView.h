#pragma once
// TMavaTreeView: a read-only tree that draws every row itself. First-level
// nodes can be header bands (ShowHeaders); lines and expand boxes take the
// theme's border colour, the box growing with the screen's resolution; the
// owner may change the font and colour of a node's text in
// OnBeforeDrawText, which receives the node. A double-click does not
// expand; it starts editing the selected node when the owner allows it.
#include <functional>

#include <QTreeWidget>

class TMavaTreeView : public QTreeWidget {
public:
  explicit TMavaTreeView(QWidget* Parent = nullptr);

  bool ShowHeaders() const { return FShowHeaders; }
  void SetShowHeaders(bool Value);
  // Called before a node's text is drawn; Font and TextColor may be changed.
  std::function<void(QTreeWidgetItem* Node, QFont& Font, QColor& TextColor)> OnBeforeDrawText;
  // Asked on a double-click whether the selected node may be edited.
  std::function<bool(QTreeWidgetItem* Node)> OnEditing;
  // The resolution the expand box is sized for (0: the screen's).
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  // The expand box of a node, in viewport coordinates (empty without children).
  QRect ExpandBoxRect(QTreeWidgetItem* Node) const;

protected:
  void drawRow(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
  int Level(const QTreeWidgetItem* Node) const;
  int PixelsPerInch() const;
  bool FShowHeaders = true;
  int FPixelsPerInch = 0;
};
