// Headers H1 to H6: font by level, chapter numbers, the page-break rule,
// bookmarks and the heading markers of the page metafiles.
#include <algorithm>
#include <vector>

#include "drawing/MavaMetafile.h"
#include "platform/Translate.h"
#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportText.h"

using reporttext::Trim;

namespace {

// Saves the viewer's font state on construction and restores it when the scope ends, on an early
// return too. Copying is deleted because a copy would pop a state it never pushed.
class THeaderFontScope {
public:
  explicit THeaderFontScope(TMavaHTMLViewer& AViewer) : V(AViewer) { V.PushFontState(); }
  ~THeaderFontScope() { V.PopFontState(); }
  THeaderFontScope(const THeaderFontScope&) = delete;
  THeaderFontScope& operator=(const THeaderFontScope&) = delete;

private:
  TMavaHTMLViewer& V;
};

}  // namespace

// Levels count from 0: level 0 gives 24 points and level 5 gives 8. Clamping keeps the index
// inside the table, so level 9 reads as 5 and gives 8.
std::int32_t TMavaHTML_HEADER::LevelPoints(std::int32_t ALevel) {
  static constexpr std::int32_t kPoints[] = {24, 18, 14, 12, 10, 8};
  return kPoints[std::clamp(ALevel, 0, 5)];
}

void TMavaHTML_HEADER::Clear() {
  TMavaHTMLobject::Clear();
  Number.clear();
}

std::string TMavaHTML_HEADER::ChapterPrefix() const { return Level == 0 ? Translate("Chapter") : std::string(); }

std::string TMavaHTML_HEADER::PlainText() const { return "\r\n" + Trim(TMavaHTMLobject::PlainText()) + "\r\n"; }

// Joins number and text without the chapter word: Number "3" and text "Results" give "3 Results".
// Trim takes off the line breaks that PlainText puts around the text.
std::string TMavaHTML_HEADER::MarkerCaption() const {
  const std::string text = Trim(PlainText());
  return Number.empty() ? text : Number + " " + text;
}

// The base class may give no bookmark, and that null goes on to the caller. Chapter word and
// number go into fields of their own, so the caption holds the bare text, unlike MarkerCaption.
TMavaHTMLBookmark* TMavaHTML_HEADER::CreateBookmark() {
  TMavaHTMLBookmark* b = TMavaHTMLobject::CreateBookmark();
  if (!b) return nullptr;
  // The viewer has given the header its number by now.
  b->Caption = Trim(PlainText());
  b->IsHeader = true;
  b->ChapterPrefix = ChapterPrefix();
  b->Number = Number;
  return b;
}

// The outputs are zeroed first, so a header with no viewer measures as nothing. The font must be
// set before anything is measured; the number's width then goes into both limits because Draw puts
// the number ahead of the text.
void TMavaHTML_HEADER::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& AHeight) {
  MinWidth = MaxWidth = AHeight = 0;
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  THeaderFontScope scope(*v);
  v->SetFontSize(LevelPoints(Level));
  v->Canvas().Font.Style |= fsBold;
  TMavaHTMLobject::MeasureBox(MinWidth, MaxWidth, AHeight);
  if (!Number.empty()) {
    const std::string prefix = ChapterPrefix() + " " + Number + " ";
    const std::int32_t w = v->TextWidth(prefix);
    MinWidth += w;
    MaxWidth += w;
  }
}

void TMavaHTML_HEADER::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  // The header always gives back the font state it found.
  THeaderFontScope scope(*v);
  TMavaHTMLStyleElement* style = StyleElement();
  if (style) {
    style->ApplyFont(*v);
  } else {
    v->SetFontSize(LevelPoints(Level));
    v->Canvas().Font.Style |= fsBold;
  }
  v->CloseLine();
  // A chapter does not start in the last fifth of a page.
  if (Level <= 1 && v->Y - v->PageBox.Top > 0.8 * (v->PageBox.Bottom - v->PageBox.Top)) v->NewPage(true);
  const double zoom = v->Zoom();
  const std::int32_t lineHeight = v->LineHeight();
  TRect box{v->Left, v->Y, v->Right, v->Y + lineHeight};
  // Each margin and padding is scaled and rounded by itself, just as inset takes them off later,
  // so exactly one line height remains for the text. With a line height of 20, zoom 2 and top and
  // bottom margins of 5, the box is 20 + 10 + 10 = 40 high.
  if (style)
    box.Bottom += HTMLRound(style->Margin.Top * zoom) + HTMLRound(style->Padding.Top * zoom) +
                  HTMLRound(style->Margin.Bottom * zoom) + HTMLRound(style->Padding.Bottom * zoom);
  // The header needs room for one more line below it, or it moves to a new page. With Bottom 1000,
  // box.Bottom 985 and a line height of 20, 1005 passes the limit. Shifting by Top - oldY keeps
  // the box height.
  if (v->Bottom < box.Bottom + lineHeight) {
    const std::int32_t oldY = v->Y;
    v->NewPage(true);
    box.Bottom += v->Top - oldY;
    box.Top = v->Top;
  }
  // Kept to tell at the end whether the text ran on to another page, where the saved box
  // coordinates no longer apply.
  const std::int32_t pageIndex = v->HasPageList() ? v->PageCount() : 0;
  const TRect saved = box;
  if (style) {
    style->DrawBackground(box, *v);
    style->DrawBorders(box, *v);
    auto inset = [&](const TMavaHTMLBox4& A) {
      box.Left += HTMLRound(A.Left * zoom);
      box.Top += HTMLRound(A.Top * zoom);
      box.Right -= HTMLRound(A.Right * zoom);
      box.Bottom -= HTMLRound(A.Bottom * zoom);
    };
    inset(style->Margin);
    inset(style->Padding);
  }
  v->X = box.Left;
  v->Y = box.Top;
  if (v->HasPageList()) {
    if (CreateBookmark()) {
      if (TMetafileCanvas* page = v->PageMetafileCanvas()) {
        // Byte 0, the outline level, then the caption as UTF-8 without a
        // terminator: the PDF outline reads it back.
        const std::string caption = MarkerCaption();
        std::vector<std::uint8_t> data;
        data.reserve(caption.size() + 2);
        data.push_back(0);
        // Level 0 is stored as 1 and level 5 as 6. The caption "3 Results" makes 11 bytes in all:
        // two in front and nine of text.
        data.push_back(static_cast<std::uint8_t>(std::clamp(Level, 0, 5) + 1));
        data.insert(data.end(), caption.begin(), caption.end());
        page->AddComment(data);
      }
    }
  }
  const std::string chapterWord = ChapterPrefix();
  // Alignment 2 centres and 1 sets right, measured over number and text together. In a box from
  // 100 to 500, a width of 200 starts at 200 when centred and at 500 - 202 = 298 when set right;
  // wider text starts at the box's left edge.
  if (v->TextAlign == 1 || v->TextAlign == 2) {
    std::string text = Trim(PlainText());
    if (!Number.empty()) text = (Level == 0 ? chapterWord + " " : std::string()) + Number + " " + text;
    const std::int32_t w = v->TextWidth(text);
    if (v->TextAlign == 2) v->X = (box.Left + box.Right - w) / 2;
    else v->X = box.Right - HTMLRound(w * 1.01);
    v->X = std::max(v->X, box.Left);
  }
  TMavaReportCanvas& canvas = v->Canvas();
  if (!Number.empty()) {
    canvas.Painter.setBrush(Qt::NoBrush);
    const std::string numberText = Level == 0 ? chapterWord + " " + Number : Number;
    canvas.TextOut(v->X, v->Y, numberText);
    v->X += v->TextWidth(numberText) + v->TextWidth(" ");
  }
  // v->X already holds the alignment offset, so the base draws with alignment 0 lest the text be
  // shifted again. TAlignBack restores the alignment at the end of the inner block, even if Draw
  // throws.
  const std::int32_t savedAlign = v->TextAlign;
  v->TextAlign = 0;
  if (style) style->Alignment = 0;
  struct TAlignBack {
    TMavaHTMLViewer* V;
    TMavaHTMLStyleElement* S;
    std::int32_t A;
    ~TAlignBack() {
      V->TextAlign = A;
      if (S) S->Alignment = A;
    }
  };
  {
    TAlignBack back{v, style, savedAlign};
    TMavaHTMLobject::Draw();
  }
  if (v->X > v->Left) v->NewLine();
  if (style) {
    v->Y += HTMLRound((style->Padding.Bottom + style->Margin.Bottom) * zoom);
    // If the text ended inside the box on the same page, Y drops to the outer box's bottom, so
    // that what follows starts below the box.
    if (v->HasPageList() && v->Y > saved.Top && v->Y < saved.Bottom && v->PageCount() == pageIndex)
      v->Y = saved.Bottom;
  } else {
    v->Y += lineHeight / 4;
  }
  if (v->Bottom < v->Y) v->NewLine();
  v->CurrentElement = this;
}
