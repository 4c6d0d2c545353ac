#pragma once
// The decisions of the dialog controls, apart from their widgets: the
// auto-complete word list and where its list goes, the check list's drop
// rule (by mouse and by keyboard) and its scroll zones, the button's image
// and text boxes, the tree's lines and expand boxes, the splitter's gripper,
// the group box's caption band, the colour panel's button strip, the
// drop-down width of a combo box, and the rules that tell the translation
// tools whether a caption or text is real text or a placeholder.
//
// Rectangles are QRect with Qt's inclusive right and bottom; where a rule
// is stated with exclusive edges the function says so.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QRect>

// --- Auto-complete ------------------------------------------------------------

// The words an edit offers while typing; matched anywhere in the word,
// ignoring the case of ASCII letters.
class TMavaDictionary {
public:
  std::vector<std::string> Words;
  bool HasMatch(const std::string& Text) const;
  // Clears Matches and adds every word containing Text, in the order of Words.
  bool FindMatches(const std::string& Text, std::vector<std::string>& Matches) const;
};

struct TMavaAutoCompletePlace {
  QRect Box;  // in the coordinates of the form (or of the edit's parent without one)
};
// Where the list of Matches entries goes: below the edit (EditRect in the
// form's coordinates), as wide as the edit plus 25, (Matches + 1) item
// heights plus 5 high, at most 500 and, inside a form of FormClientHeight
// (-1 when there is none), at most the room below the edit (never less
// than 50).
TMavaAutoCompletePlace AutoCompletePlace(const QRect& EditRect, int Matches, int ItemHeight, int FormClientHeight);

// --- Check list reordering ----------------------------------------------------

// The entry DragIndex dropped on entry DropOn (-1 below the last of Count
// entries) ends at the returned index: in front of the entry dropped on,
// below it when that is the entry directly below, at the end for -1.
// Returns -1 when DragIndex is no entry.
int CheckListDropIndex(int DragIndex, int DropOn, int Count);
// What Ctrl+Up (Up true) and Ctrl+Down do to entry Index, as the drop that
// moves it one place: the entry to drop on (-1: below the last), or -2 when
// the entry cannot move that way.
int CheckListKeyDropOn(int Index, bool Up, int Count);
// -1 to scroll one line up (pointer within 4 pixels of the top), +1 down
// (within 5 of the bottom), else 0.
int CheckListScrollStep(int Y, int ClientHeight);

template <class T>
void MoveListEntry(std::vector<T>& Entries, int OldIndex, int NewIndex) {
  if (OldIndex < 0 || OldIndex >= (int)Entries.size() || NewIndex < 0 || NewIndex >= (int)Entries.size()) return;
  T Taken = std::move(Entries[OldIndex]);
  Entries.erase(Entries.begin() + OldIndex);
  Entries.insert(Entries.begin() + NewIndex, std::move(Taken));
}

// --- Button -------------------------------------------------------------------

// The image box of a button of ClientWidth x ClientHeight showing an image
// of ImageWidth x ImageHeight: 1.5 image heights high when the button is
// higher than that, centred vertically; left at 3 beside a caption, centred
// without one. Exclusive right and bottom (QRect::adjusted by -1 for Qt).
struct TMavaWinBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // right and bottom exclusive
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};
TMavaWinBox ButtonImageBox(int ClientWidth, int ClientHeight, int ImageWidth, int ImageHeight, bool HasCaption);
// The caption's box: the client shrunk by 3 at left and right, beginning
// after the image box when there is an image.
TMavaWinBox ButtonTextBox(int ClientWidth, int ClientHeight, const TMavaWinBox* Image);

// --- Tree ---------------------------------------------------------------------

// Half the side of the expand box at PixelsPerInch: 3 at 96, scaled above.
int TreeExpandBoxHalf(int PixelsPerInch);
// The x of the line through a node of Level (0 for the first level).
inline int TreeLineX(int Indent, int Level) { return Indent / 2 + Level * Indent; }

// --- Themed controls ----------------------------------------------------------

// The splitter's gripper of GripWidth x GripHeight (-1, -1: no size)
// centred along the bar Bar (exclusive edges); VerticalBar for a splitter
// that resizes to the left or right.
TMavaWinBox SplitterGripperBox(TMavaWinBox Bar, bool VerticalBar, int GripWidth, int GripHeight);
// The band the group box caption is drawn in with system colours: TextHeight
// high, from 5 pixels in, as wide as the caption (held inside the box).
TMavaWinBox GroupBoxCaptionBox(int BoxWidth, int TextHeight, int TextWidth);

// --- Colour panel -------------------------------------------------------------

// The 14-pixel strip at the right of the client, inside a 2-pixel margin
// (exclusive edges); a press opens the dialog only on it, edges included.
TMavaWinBox ColorPanelButtonBox(int ClientWidth, int ClientHeight);
bool ColorPanelHitsButton(int ClientWidth, int ClientHeight, int X, int Y);

// --- Combo box ----------------------------------------------------------------

// The drop-down width: Minimum, or, when Minimum is narrower than the combo
// box, the widest entry (at least Minimum) plus the scroll bar and 10.
int DropDownWidth(int Minimum, int ComboWidth, const std::vector<int>& EntryWidths, int ScrollBarWidth,
                  int ScrollThumbHeight);

// --- Pick dialogs -------------------------------------------------------------

// The item-picking forms (a check list or a drop-down under a prompt, then
// OK and Cancel), in screen pixels (exclusive edges). The list shows the
// item count's rows (at least 8, at most 20) of RowHeight, plus 10.
int PickListHeight(std::size_t ItemCount, int RowHeight);
struct TMavaPickFormLayout {
  QRect Control;     // the list or drop-down
  QRect Ok, Cancel;  // OK Margin from the left, Cancel Margin from the right
  int ClientHeight = 0;
};
// The control 5 pixels below the prompt's bottom, from Left to ClientWidth
// - Left; the buttons 15 below the control; the client 13 below them.
TMavaPickFormLayout PickFormLayout(int ClientWidth, int Left, int PromptBottom, int ControlHeight, int ButtonWidth,
                                   int ButtonHeight, int Margin);

// --- Real texts ---------------------------------------------------------------

// Whether a label's caption is real text worth translating, not a unit
// placeholder ("[m]", "-") or a name-like default; labels named with a
// leading "_" are filled at run time.
bool MavaLabelCaptionIsText(const std::string& Caption, const std::string& Name);
// The same for the themed label, whose defaults are "label" and "label<digits>".
bool ThemedLabelCaptionIsText(const std::string& Caption, const std::string& Name);
// An edit's text is real text when it is not empty and not its name.
bool MavaEditTextIsText(const std::string& Text, const std::string& Name);
