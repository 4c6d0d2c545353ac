/*
 * Pure layout, naming and matching rules for dialog controls: callers pass sizes, indices and
 * strings and get back boxes, positions or yes/no answers, with no painting here. Most functions
 * stand alone, but a few are paired. The keyboard rule for check lists yields a drop target that
 * the drop rule turns into a final index, and the colour panel's hit test reuses the box its
 * button gets. Both caption tests share the ASCII lower-casing and the placeholder check.
 */
#include "ui/MavaDialogControlRules.h"

#include <algorithm>
#include <cmath>

namespace {
// Only a to z change, whatever the locale; other bytes, such as those of UTF-8 letters, pass
// through, so accented letters still match by case.
std::string AsciiUpper(std::string S) {
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return S;
}
std::string AsciiLower(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return S;
}
}  // namespace

// Substring test ignoring ASCII case, the same as in FindMatches, but it stops at the first hit.
// An empty Text matches every word.
bool TMavaDictionary::HasMatch(const std::string& Text) const {
  const std::string Key = AsciiUpper(Text);
  return std::any_of(Words.begin(), Words.end(),
                     [&](const std::string& W) { return AsciiUpper(W).find(Key) != std::string::npos; });
}

bool TMavaDictionary::FindMatches(const std::string& Text, std::vector<std::string>& Matches) const {
  Matches.clear();
  const std::string Key = AsciiUpper(Text);
  for (const std::string& W : Words)
    if (AsciiUpper(W).find(Key) != std::string::npos) Matches.push_back(W);
  return !Matches.empty();
}

// Room is made for one row more than the matches, up to 500 pixels: 3 matches of 16 give 4 * 16 +
// 5 = 69. A negative FormClientHeight means no form limit.
TMavaAutoCompletePlace AutoCompletePlace(const QRect& EditRect, int Matches, int ItemHeight, int FormClientHeight) {
  const int Width = EditRect.width() + 25;
  // In 64 bits: a list of millions of matches must not wrap the height.
  long long Height = std::min<long long>((static_cast<long long>(Matches) + 1) * ItemHeight + 5, 500);
  int Top;
  if (FormClientHeight < 0) {
    Top = EditRect.top() + EditRect.height() + 2;
  } else {
    Top = EditRect.top() + EditRect.height();
    // At least 50 pixels are granted even near the form's bottom: height 300 and Top 280 leave 18,
    // so the limit becomes 50.
    Height = std::min<long long>(Height, std::max(FormClientHeight - Top - 2, 50));
  }
  return {QRect(EditRect.left(), Top, Width, static_cast<int>(Height))};
}

// Returns the index after the move, or -1 for a bad DragIndex; a DropOn outside the list means the
// end.
int CheckListDropIndex(int DragIndex, int DropOn, int Count) {
  if (DragIndex < 0 || DragIndex >= Count) return -1;
  if (DropOn < 0 || DropOn >= Count) return Count - 1;
  // Taking the entry out shifts later ones up: dragging 1 onto 4 ends at 3. Dropping on the direct
  // neighbour swaps the two.
  return DropOn > DragIndex + 1 ? DropOn - 1 : DropOn;
}

// The result goes to CheckListDropIndex as DropOn. -2 means no move and must be caught first,
// since that function would treat it like -1, the end.
int CheckListKeyDropOn(int Index, bool Up, int Count) {
  if (Index < 0 || Index >= Count) return -2;
  if (Up) return Index > 0 ? Index - 1 : -2;
  if (Index + 1 >= Count) return -2;
  // Dropping on the entry two below puts it in front of that one; the last
  // place is reached by dropping below the last entry.
  return Index + 2 < Count ? Index + 2 : -1;
}

int CheckListScrollStep(int Y, int ClientHeight) {
  if (Y < 5) return -1;
  if (ClientHeight - Y < 6) return 1;
  return 0;
}

TMavaWinBox ButtonImageBox(int ClientWidth, int ClientHeight, int ImageWidth, int ImageHeight, bool HasCaption) {
  const double Tall = 1.5 * ImageHeight;
  // Halves round to even in the default rounding mode: an image 15 high gives 22.5, so 22.
  const int h = ClientHeight > Tall ? static_cast<int>(std::nearbyint(Tall)) : ImageHeight;
  TMavaWinBox B;
  B.Top = std::max((ClientHeight - h) / 2, 1);
  B.Left = std::max(HasCaption ? 3 : (ClientWidth - ImageWidth) / 2, 1);
  B.Right = std::min(B.Left + ImageWidth, ClientWidth - 3);
  B.Bottom = std::min(B.Top + h, ClientHeight - 1);
  return B;
}

TMavaWinBox ButtonTextBox(int ClientWidth, int ClientHeight, const TMavaWinBox* Image) {
  TMavaWinBox B{3, 0, ClientWidth - 3, ClientHeight};
  if (Image) B.Left = Image->Right + 1;
  return B;
}

int TreeExpandBoxHalf(int PixelsPerInch) {
  // Half away from zero, as the platform's scaling rounds.
  const int Scaled = static_cast<int>(std::llround(3.0 * PixelsPerInch / 96.0));
  return std::max(3, Scaled);
}

TMavaWinBox SplitterGripperBox(TMavaWinBox Bar, bool VerticalBar, int GripWidth, int GripHeight) {
  // -1 for both sizes makes the whole bar the gripper.
  if (GripWidth == -1 && GripHeight == -1) return Bar;
  if (VerticalBar) {
    if (GripHeight < Bar.Height()) {
      Bar.Top = (Bar.Top + Bar.Bottom - GripHeight) / 2;
      Bar.Bottom = Bar.Top + GripHeight;
    }
  } else if (GripWidth < Bar.Width()) {
    Bar.Left = (Bar.Left + Bar.Right - GripWidth) / 2;
    Bar.Right = Bar.Left + GripWidth;
  }
  return Bar;
}

TMavaWinBox GroupBoxCaptionBox(int BoxWidth, int TextHeight, int TextWidth) {
  // The band holds the caption with 5 pixels on either side, so the whole
  // caption shows from 5 pixels in; a caption wider than the box is cut.
  const int Band = std::min(BoxWidth, TextWidth + 10);
  // A 60 pixel caption in a 200 pixel box gives band 70 and right edge 65, exactly 60 pixels from
  // 5.
  return {5, 0, std::max(Band - 5, 5), TextHeight};
}

TMavaWinBox ColorPanelButtonBox(int ClientWidth, int ClientHeight) {
  TMavaWinBox B{2, 2, ClientWidth - 2, ClientHeight - 2};
  B.Left = B.Right - 14;
  return B;
}

bool ColorPanelHitsButton(int ClientWidth, int ClientHeight, int X, int Y) {
  const TMavaWinBox B = ColorPanelButtonBox(ClientWidth, ClientHeight);
  return X >= B.Left && X <= B.Right && Y >= B.Top && Y <= B.Bottom;
}

int DropDownWidth(int Minimum, int ComboWidth, const std::vector<int>& EntryWidths, int ScrollBarWidth,
                  int ScrollThumbHeight) {
  int w = Minimum;
  // A Minimum that already reaches ComboWidth is returned as it is, without looking at the
  // entries.
  if (w < ComboWidth) {
    for (int e : EntryWidths) w = std::max(w, e);
    w += ScrollBarWidth + ScrollThumbHeight + 10;
  }
  return w;
}

namespace {
// Expects lower-cased input; the empty test must come before Lower[0] is read.
bool PlaceholderCaption(const std::string& Lower) {
  return Lower.empty() || Lower == "[-]" || Lower == "[m]" || Lower == "-" || Lower == " " || Lower[0] == '_';
}
}  // namespace

bool MavaLabelCaptionIsText(const std::string& Caption, const std::string& Name) {
  const std::string L = AsciiLower(Caption);
  if (PlaceholderCaption(L) || L == AsciiLower(Name) || L == "label") return false;
  return Name.empty() || Name[0] != '_';
}

bool ThemedLabelCaptionIsText(const std::string& Caption, const std::string& Name) {
  const std::string L = AsciiLower(Caption);
  if (PlaceholderCaption(L) || L == AsciiLower(Name)) return false;
  // Rejects "label12" and also bare "label", as all_of is true for an empty rest; "label2a" counts
  // as text.
  if (L.rfind("label", 0) == 0 &&
      std::all_of(L.begin() + 5, L.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return Name.empty() || Name[0] != '_';
}

bool MavaEditTextIsText(const std::string& Text, const std::string& Name) { return !Text.empty() && Text != Name; }

int PickListHeight(std::size_t ItemCount, int RowHeight) {
  // The count is cut to 1000 before the cast so a huge one cannot overflow int; 3 items still get
  // 8 rows.
  const int rows = std::clamp(static_cast<int>(std::min<std::size_t>(ItemCount, 1000)), 8, 20);
  return RowHeight * rows + 10;
}

TMavaPickFormLayout PickFormLayout(int ClientWidth, int Left, int PromptBottom, int ControlHeight, int ButtonWidth,
                                   int ButtonHeight, int Margin) {
  TMavaPickFormLayout L;
  L.Control = QRect(Left, PromptBottom + 5, ClientWidth - 2 * Left, ControlHeight);
  const int top = L.Control.y() + L.Control.height() + 15;
  L.Ok = QRect(Margin, top, ButtonWidth, ButtonHeight);
  L.Cancel = QRect(ClientWidth - ButtonWidth - Margin, top, ButtonWidth, ButtonHeight);
  L.ClientHeight = top + ButtonHeight + 13;
  return L;
}
