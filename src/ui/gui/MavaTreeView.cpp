/*
 * Replaces the painting of a QTreeWidget row while Qt keeps the items, selection, scrolling and
 * expanding. drawRow chooses the background and text colour, lets the owner's callback change font
 * and colour, then draws the text, the connecting lines and last the expand box. ExpandBoxRect
 * computes the same box for callers, so the geometry in the two places must stay equal. A
 * double-click takes its own path: Qt's handling first, then the owner's consent, then an editor
 * on the current node.
 */
#include "ui/gui/MavaTreeView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include "ui/MavaDialogControlRules.h"
#include "ui/ThemeTools.h"

namespace {
QColor TreeColor(TGraphicsColor Id) {
  return ToQColor(TThemeTools::ThemeColor(Id, TComponentThemeMode::ctThemedComponentsOnly));
}
}  // namespace

TMavaTreeView::TMavaTreeView(QWidget* Parent) : QTreeWidget(Parent) {
  setHeaderHidden(true);
  // Qt never opens an editor by itself; mouseDoubleClickEvent calls editItem once the owner has
  // agreed.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setExpandsOnDoubleClick(false);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(false);
}

void TMavaTreeView::SetShowHeaders(bool Value) {
  FShowHeaders = Value;
  viewport()->update();
}

// Counts the ancestors: a top-level node gives 0, its child 1. Node must not be null.
int TMavaTreeView::Level(const QTreeWidgetItem* Node) const {
  int L = 0;
  for (const QTreeWidgetItem* p = Node->parent(); p; p = p->parent()) ++L;
  return L;
}

int TMavaTreeView::PixelsPerInch() const { return FPixelsPerInch > 0 ? FPixelsPerInch : logicalDpiY(); }

QRect TMavaTreeView::ExpandBoxRect(QTreeWidgetItem* Node) const {
  if (!Node || Node->childCount() == 0) return {};
  const QRect Row = visualItemRect(Node);
  const int a = TreeExpandBoxHalf(PixelsPerInch());
  const int x = TreeLineX(indentation(), Level(Node));
  const int y = Row.top() + Row.height() / 2;
  // The odd side length gives the box a true centre pixel: with a half size of 4 it is 9 pixels
  // wide, from x - 4 to x + 4.
  return QRect(x - a, y - a, 2 * a + 1, 2 * a + 1);
}

void TMavaTreeView::drawRow(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  QTreeWidgetItem* Node = itemFromIndex(Index);
  if (!Node) return;
  // R spans the whole viewport width so that a highlight also covers the indentation; T is the
  // part right of it, where the text goes.
  const QRect R(0, Option.rect.top(), viewport()->width(), Option.rect.height());
  const QRect T = visualRect(Index).intersected(R);
  const bool Selected = selectionModel() && selectionModel()->isSelected(Index);
  const bool Focused = currentIndex() == Index && hasFocus();
  const int L = Level(Node);
  QColor TextColor;
  if (FShowHeaders && L == 0) {
    // The band sits one pixel above its row: a row covering 20 to 39 gets a band from 19 to 38,
    // with the border lines on 19 and 38.
    const QRect Band(R.left(), R.top() - 1, R.width(), R.height());
    // A focused header is highlighted like a selected one, so that its
    // highlight-coloured text never stands on the grey band.
    P->fillRect(Band, Selected || Focused ? TreeColor(clHighlight) : TreeColor(clThemeBackground));
    P->fillRect(QRect(Band.left(), Band.top(), Band.width(), 1), TreeColor(clThemeBorder));
    P->fillRect(QRect(Band.left(), Band.bottom(), Band.width(), 1), TreeColor(clThemeBorder));
    TextColor = Selected || Focused ? TreeColor(clHighlightText) : TreeColor(clWindowText);
  } else if (Selected || Focused) {
    P->fillRect(R, TreeColor(clHighlight));
    TextColor = TreeColor(clHighlightText);
  } else {
    P->fillRect(R, palette().color(QPalette::Base));
    TextColor = palette().color(QPalette::Text);
  }
  QFont Font = font();
  // The callback gets local copies, so its changes last for this row only.
  if (OnBeforeDrawText) OnBeforeDrawText(Node, Font, TextColor);
  P->save();
  P->setFont(Font);
  P->setPen(TextColor);
  const QFontMetrics M(Font);
  // Plain text, cut with an ellipsis at the end.
  P->drawText(T.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              M.elidedText(Node->text(0), Qt::ElideRight, std::max(T.width() - 2, 0)));
  P->restore();

  const int I = indentation();
  const int y = R.top() + R.height() / 2;
  // On a selected row the lines take the highlight colour and so merge into the background.
  const QColor Line = Selected ? TreeColor(clHighlight) : TreeColor(clThemeBorder);
  if (L > 0) {
    int x = TreeLineX(I, L);
    P->fillRect(QRect(x, R.top(), 1, y - R.top() + 1), Line);
    P->fillRect(QRect(x, y, std::max(T.left() - x, 0), 1), Line);
    QTreeWidgetItem* Below = itemBelow(Node);
    const QTreeWidgetItem* Parent = Node->parent();
    const bool NextSibling = Parent && Parent->indexOfChild(Node) + 1 < Parent->childCount();
    // The lower half is drawn when the branch goes on. An expanded node has its children directly
    // below, at a deeper level, so the sibling test is needed to keep the line unbroken.
    if ((Below && Level(Below) == L) || NextSibling) P->fillRect(QRect(x, y, 1, R.bottom() - y + 1), Line);
    // Each step moves one indentation left to an ancestor's column, which gets a full-height line
    // if that ancestor has a later sibling. Top-level ancestors have no parent and get none.
    for (const QTreeWidgetItem* A = Parent; A; A = A->parent()) {
      x -= I;
      const QTreeWidgetItem* AP = A->parent();
      if (AP && AP->indexOfChild(const_cast<QTreeWidgetItem*>(A)) + 1 < AP->childCount())
        P->fillRect(QRect(x, R.top(), 1, R.height()), Line);
    }
  }
  if (Node->childCount() > 0) {
    const int a = TreeExpandBoxHalf(PixelsPerInch());
    const int x = TreeLineX(I, L);
    const QRect Box(x - a, y - a, 2 * a + 1, 2 * a + 1);
    const QColor BoxLine = TreeColor(clThemeBorder);
    // Filled after the lines so that they don't run through the box.
    P->fillRect(Box, palette().color(QPalette::Base));
    P->fillRect(QRect(Box.left(), Box.top(), Box.width(), 1), BoxLine);
    P->fillRect(QRect(Box.left(), Box.bottom(), Box.width(), 1), BoxLine);
    P->fillRect(QRect(Box.left(), Box.top(), 1, Box.height()), BoxLine);
    P->fillRect(QRect(Box.right(), Box.top(), 1, Box.height()), BoxLine);
    const QColor Sign = palette().color(QPalette::Text);
    // With a half size of 4 the sign is 5 pixels long, from x - 2 to x + 2, one pixel clear of the
    // border. The vertical stroke below turns the minus into a plus.
    P->fillRect(QRect(x - a + 2, y, 2 * a - 3, 1), Sign);
    if (!Node->isExpanded()) P->fillRect(QRect(x, y - a + 2, 1, 2 * a - 3), Sign);
  }
}

void TMavaTreeView::mouseDoubleClickEvent(QMouseEvent* Event) {
  QTreeWidget::mouseDoubleClickEvent(Event);
  QTreeWidgetItem* Node = currentItem();
  if (!Node || !OnEditing || !OnEditing(Node)) return;
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
  // editItem refuses an item without this flag, and tree items don't have it by default.
  Node->setFlags(Node->flags() | Qt::ItemIsEditable);
  editItem(Node, 0);
}
