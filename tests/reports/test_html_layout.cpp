// Text runs and elements laid out on a picture with the pinned Liberation
// fonts (offscreen). Widths are compared with QFontMetrics of the same font.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLViewer.h"
#include "support/RecordingDialogs.h"

namespace {

QFontMetrics LayoutMetrics(std::int32_t Height = -20, std::uint8_t Style = 0, const char* Name = "Arial") {
  TMavaCanvasFont f;
  f.Name = Name;
  f.Height = Height;
  f.Style = Style;
  return QFontMetrics(f.ToQFont());
}

int Advance(const char* Text, std::int32_t Height = -20, std::uint8_t Style = 0) {
  return LayoutMetrics(Height, Style).horizontalAdvance(QString::fromUtf8(Text));
}

// A document drawn on a white picture, the layout box given, Arial of 20
// pixels to start with.
class TPageLayout {
public:
  TPageLayout(const std::string& Html, TRect Box, double Zoom = 1.0) : Image(700, 500, QImage::Format_RGB32) {
    Image.fill(Qt::white);
    Painter.begin(&Image);
    V = TMavaHTMLViewer::Create();
    V->ParseDocument("<html>" + Html + "</html>");
    V->FZoom = Zoom;
    V->BeginLayout(Painter, Box);
    V->Canvas().Font.Name = "Arial";
    V->Canvas().Font.Height = -20;
  }
  ~TPageLayout() {
    V->EndLayout();
    Painter.end();
  }
  void Draw() { V->Draw(); }
  TMavaHTML_TEXT* Run() { return V->FirstTextRun(); }

  // The box of the pixels darker than mid grey (or of colour Colour) in a
  // column range; Left > Right when there are none.
  QRect Ink(int FromX = 0, int ToX = 700) const {
    int l = 10000, t = 10000, r = -1, b = -1;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = std::max(0, FromX); x < std::min(ToX, Image.width()); ++x)
        if (qGray(Image.pixel(x, y)) < 160) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    return QRect(QPoint(l, t), QPoint(r, b));
  }

  QImage Image;
  QPainter Painter;
  std::unique_ptr<TMavaHTMLViewer> V;
};

std::vector<std::vector<std::string>> LineTexts(const TFormattedLines& Lines) {
  std::vector<std::vector<std::string>> r;
  for (const TFormattedLine& l : Lines) {
    r.emplace_back();
    for (const THTMLFormattedString& w : l.Words) r.back().emplace_back(w.Text);
  }
  return r;
}

}  // namespace

TEST(HTMLTextRun, BreaksIntoLines) {
  using TLines = std::vector<std::vector<std::string>>;
  struct TCase {
    const char* What;
    const char* Html;
    TLines Lines;
  };
  const TCase cases[] = {
      {"a second blank is skipped", "<p>a  b  c</p>", {{"a", " ", "b", " ", "c"}}},
      {"CR LF outside PRE is blank", "<p>a\r\nb</p>", {{"a", " ", "b"}}},
      {"PRE keeps its lines", "<pre>one\r\ntwo</pre>", {{"one"}, {"two"}}},
      {"a BR always starts a line", "<p>x<br>y</p>", {{"x"}, {"y"}}},
      {"no line starts with a blank", "<p>   lead</p>", {{"lead"}}},
  };
  for (const TCase& c : cases) {
    TPageLayout page(c.Html, TRect{50, 10, 550, 400});
    TMavaHTML_TEXT* run = page.Run();
    ASSERT_TRUE(run) << c.What;
    TFormattedLines lines;
    std::int32_t count = 0;
    run->BreakLines(lines, 50, 50, 550, true, run->IsInPre(), count);
    EXPECT_EQ(LineTexts(lines), c.Lines) << c.What;
    EXPECT_EQ(count, static_cast<std::int32_t>(c.Lines.size())) << c.What;
  }
  // The line-break mark of preformatted text sits on the word before it.
  TPageLayout pre("<pre>one\r\ntwo</pre>", TRect{50, 10, 550, 400});
  ASSERT_TRUE(pre.Run());
  EXPECT_EQ(pre.Run()->Words[0], (THTMLFormattedString{"one", fmLineBreak}));

  // Widths: each word's own advance, and the line their sum.
  TPageLayout page("<p>a  b  c</p>", TRect{50, 10, 550, 400});
  TFormattedLines lines;
  std::int32_t count = 0;
  page.Run()->BreakLines(lines, 50, 50, 550, true, false, count);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(LineWidth(lines[0]), Advance("a") + Advance("b") + Advance("c") + 2 * Advance(" "));

  // A word wider than what is left goes to the next line; a word wider than
  // the whole box still stands alone on its line.
  TPageLayout narrow("<p>ab Supercalifragilistic cd</p>", TRect{50, 10, 150, 400});
  narrow.Run()->BreakLines(lines, 50, 50, 150, true, false, count);
  EXPECT_EQ(LineTexts(lines), (TLines{{"ab", " "}, {"Supercalifragilistic"}, {"cd"}}));
}

TEST(HTMLTextRun, AlignmentPlacesLines) {
  // A line of width W in the box 50..550: right-aligned from 549 - W,
  // centred from (600 - W) / 2; ALIGN compared as written.
  const int w = Advance("Hello") + Advance(" ") + Advance("world");
  struct TCase {
    const char* Align;
    int Start;
  };
  const TCase cases[] = {{"RIGHT", 549 - w}, {"CENTER", (600 - w) / 2}, {"right", 50}, {"LEFT", 50}};
  for (const TCase& c : cases) {
    TPageLayout page(std::string("<p align=") + c.Align + ">Hello world</p>", TRect{50, 10, 550, 400});
    page.Draw();
    const QRect ink = page.Ink();
    EXPECT_NEAR(ink.left(), c.Start, 3) << c.Align;
    EXPECT_NEAR(ink.right(), c.Start + w, 4) << c.Align;
  }
}

TEST(HTMLTextRun, WideWordIsClippedAtTheClipBox) {
  TPageLayout page("<p>Supercalifragilistic</p>", TRect{50, 10, 150, 400});
  page.Draw();
  EXPECT_LT(page.Ink().right(), 150);
  EXPECT_GT(page.Ink().right(), 140);  // drawn up to the edge
  EXPECT_GT(Advance("Supercalifragilistic"), 100);
}

TEST(HTMLTextRun, SubscriptIsSmallerAndLowered) {
  TPageLayout page("<p>x<sub>2</sub>y</p>", TRect{50, 10, 550, 400});
  TMavaHTML_TEXT* run = page.Run();
  ASSERT_TRUE(run);
  TFormattedLines lines;
  std::int32_t count = 0;
  run->BreakLines(lines, 50, 50, 550, true, false, count);
  ASSERT_EQ(lines.size(), 1u);
  std::vector<std::int32_t> textWidths;
  for (std::size_t i = 0; i < lines[0].Words.size(); ++i)
    if (!lines[0].Words[i].Text.empty()) textWidths.push_back(lines[0].Widths[i]);
  // Two thirds of the base height for the 2, the base height again after it.
  EXPECT_EQ(textWidths, (std::vector<std::int32_t>{Advance("x"), Advance("2", -13), Advance("y")}));

  page.Draw();
  const int twoFrom = 50 + Advance("x"), twoTo = twoFrom + Advance("2", -13);
  const QRect x = page.Ink(50, twoFrom), two = page.Ink(twoFrom, twoTo);
  const QRect full = LayoutMetrics().tightBoundingRect("2");
  EXPECT_LT(two.height(), full.height());
  // Lowered by 7/10 of the base height (14 pixels at 20) from the top of
  // the line, so the baseline drops by that less the smaller ascent.
  const int drop = 14 + LayoutMetrics(-13).ascent() - LayoutMetrics(-20).ascent();
  EXPECT_NEAR(two.bottom() - x.bottom(), drop, 2);
}

TEST(HTMLTextRun, LinksAreUnderlinedInTheBodysLinkColour) {
  TPageLayout page("<body link=#00C000><p><a href=\"x.html\">linked text</a></p></body>", TRect{50, 10, 550, 400}, 3.0);
  page.Draw();
  // The link colour (#00C000: green), and a row of it as long as most of
  // the text: the underline.
  int longest = 0;
  for (int y = 0; y < page.Image.height(); ++y) {
    int row = 0;
    for (int x = 0; x < page.Image.width(); ++x) {
      const QColor c = page.Image.pixelColor(x, y);
      if (c.green() > 150 && c.red() < 80 && c.blue() < 80) ++row;
    }
    longest = std::max(longest, row);
  }
  TMavaCanvasFont f;
  f.Name = "Times New Roman";
  page.V->SetFontSize(8);
  f.Height = page.V->Canvas().Font.Height;
  const int w = QFontMetrics(f.ToQFont()).horizontalAdvance("linked text");
  EXPECT_GT(longest, w * 8 / 10);
}

TEST(HTMLTextRun, MeasureBoxMinAndMaxWidths) {
  TPageLayout page("<p>ab cdef</p>", TRect{50, 10, 550, 400});
  std::int32_t mn = 0, mx = 0, h = 0;
  page.Run()->MeasureBox(mn, mx, h);
  const int space = Advance(" ");
  EXPECT_EQ(mn, Advance("cdef") + space);
  EXPECT_EQ(mx, Advance("ab") + space + Advance("cdef") + space);
  const QFontMetrics m = LayoutMetrics();
  EXPECT_EQ(h, m.ascent() + m.descent());

  // A paragraph far wider than 65,535 pixels at its natural width.
  std::string words;
  for (int i = 0; i < 6000; ++i) words += i ? " wide" : "wide";
  TPageLayout wide("<p>" + words + "</p>", TRect{50, 10, 550, 400});
  wide.Run()->MeasureBox(mn, mx, h);
  EXPECT_EQ(mx, 6000 * Advance("wide") + 5999 * space + space);
  EXPECT_GT(mx, 65535);
  EXPECT_EQ(mn, Advance("wide") + space);
}

// A run's narrowest width is its widest word and a blank, its natural
// width its words and the blanks between them (leading blanks dropped, two
// blanks counting as one) and a blank, whether or not the run carries
// marks, lies in a cell or in a link (underlined).
TEST(HTMLTextRun, MeasureBoxOfPlainAndMarkedRuns) {
  const int sp = Advance(" ");
  const int b = fsBold, u = fsUnderline;
  struct TCase {
    const char* Html;
    int Min, Max;
  };
  const TCase cases[] = {
      {"<p>one</p>", Advance("one") + sp, Advance("one") + sp},
      {"<p>  lead and  double  </p>", Advance("double") + sp,
       Advance("lead") + Advance("and") + Advance("double") + 4 * sp},
      {"<table><tr><td>12.5  x</td></tr></table>", Advance("12.5") + sp, Advance("12.5") + Advance("x") + 2 * sp},
      // A blank decoded from a reference stays inside its word.
      {"<p>a&#32;b</p>", Advance("a b") + sp, Advance("a b") + sp},
      {"<p><a href=\"x\">under lined</a></p>",
       std::max(Advance("under", -20, u), Advance("lined", -20, u)) + Advance(" ", -20, u),
       Advance("under", -20, u) + Advance("lined", -20, u) + 2 * Advance(" ", -20, u)},
      {"<p>a <b>bold</b> c</p>", Advance("bold", -20, b) + sp,
       Advance("a") + Advance("bold", -20, b) + Advance("c") + 3 * sp},
  };
  const QFontMetrics m = LayoutMetrics();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Html);
    TPageLayout page(c.Html, TRect{50, 10, 550, 400});
    ASSERT_TRUE(page.Run());
    std::int32_t mn = 0, mx = 0, h = 0;
    page.Run()->MeasureBox(mn, mx, h);
    EXPECT_EQ(mn, c.Min);
    EXPECT_EQ(mx, c.Max);
    EXPECT_EQ(h, m.ascent() + m.descent());
  }
}

// A run's MeasureBox gives what the line breaking that drawing uses gives
// at the natural width and at the narrowest, for runs of words, blanks,
// words decoded from references (a blank or a zero-width space in them)
// and blanks alone.
TEST(HTMLTextRun, MeasureBoxBreaksAsMeasureTextDoes) {
  const char* pieces[] = {"a", "wide", "12.345", " ", "  ", "\t", "&#32;x", "&#8203;", "&amp;", "\r\n"};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 16;
  };
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int n = 1 + static_cast<int>(next() % 8);
    for (int i = 0; i < n; ++i) text += pieces[next() % std::size(pieces)];
    SCOPED_TRACE(text);
    // Every other run starts with a word, the others as the pieces fall
    // (blanks alone make no run).
    TPageLayout page(std::string("<p>") + (round % 2 ? "x" : "") + text + "</p>", TRect{50, 10, 550, 400});
    TMavaHTML_TEXT* run = page.Run();
    if (!run) continue;
    std::int32_t mn = 0, mx = 0, h = 0;
    run->MeasureBox(mn, mx, h);
    TMavaHTMLViewer& v = *page.V;
    TRect box{v.Left, 0, v.Right, 2147483637};
    run->MeasureText(box, true, false, TMeasureMode::Natural);
    std::int32_t wantMin = box.Right - box.Left, wantMax = wantMin;
    if (run->TextWordCount() > 1) {
      TRect narrow{v.Left, v.Top, v.Left + 1, 2147483637};
      run->MeasureText(narrow, true, false, TMeasureMode::Narrowest);
      wantMin = narrow.Right - narrow.Left;
      wantMax = std::max(wantMax, wantMin);
    }
    EXPECT_EQ(mn, wantMin);
    EXPECT_EQ(mx, wantMax);
    EXPECT_EQ(h, box.Bottom - box.Top);
  }
}

// A run in preformatted text measures its lines whole (no narrowest width),
// also when its PRE joins the tree after the parse.
TEST(HTMLTextRun, MeasureBoxInPreformattedText) {
  const QFontMetrics m = LayoutMetrics();
  const std::int32_t preHeight = HTMLRound((m.ascent() + m.descent()) * 1.1);
  TPageLayout parsed("<pre>a  b</pre>", TRect{50, 10, 550, 400});
  std::int32_t mn = -1, mx = 0, h = 0;
  parsed.Run()->MeasureBox(mn, mx, h);
  EXPECT_EQ(mn, 0);
  EXPECT_GT(mx, 0);
  EXPECT_EQ(h, preHeight);

  TPageLayout later("<p>x</p>", TRect{50, 10, 550, 400});
  auto pre = TMavaHTMLobject::MakeNode<TMavaHTML_PRE>(nullptr);
  auto made = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(pre.get());
  TMavaHTML_TEXT* run = made.get();
  run->AddText("a  b");
  pre->AddChild(std::move(made));
  later.Run()->Parent->AddChild(std::move(pre));
  std::int32_t mn2 = -1, mx2 = 0, h2 = 0;
  run->MeasureBox(mn2, mx2, h2);
  EXPECT_EQ(mn2, 0);
  EXPECT_EQ(mx2, mx);
  EXPECT_EQ(h2, preHeight);
}

// Measuring counts lines and widths without building the lines drawing
// builds; both must break alike, or a cell measured for one height draws
// another.
TEST(HTMLTextRun, MeasureTextBreaksAsDrawingDoes) {
  const QFontMetrics m = LayoutMetrics();
  const int line = m.ascent() + m.descent();
  const int space = Advance(" ");
  struct TCase {
    const char* What;
    const char* Html;
    TMeasureMode Mode;
    std::int32_t BoxRight;  // the box runs from 50
    int Width;              // expected Right - Left
    int Lines;
  };
  const int bold = LayoutMetrics(-20, fsBold).horizontalAdvance("bold");
  const TCase cases[] = {
      {"a BR starts a line", "<p>a<br>bb</p>", TMeasureMode::Natural, 550, Advance("bb") + space, 2},
      {"bold marks measure bold", "<p>x <b>bold</b></p>", TMeasureMode::Natural, 550,
       Advance("x") + space + bold + space, 1},
      {"a narrow box wraps each word", "<p>ab cd ef</p>", TMeasureMode::FixedWidth, 50 + Advance("ab") + space / 2,
       Advance("ab") + space / 2, 3},
      {"narrowest: the widest word", "<p>ab Supercal cd</p>", TMeasureMode::Narrowest, 51,
       Advance("Supercal") + space, 3},
  };
  for (const TCase& c : cases) {
    TPageLayout page(c.Html, TRect{50, 10, 550, 400});
    ASSERT_TRUE(page.Run()) << c.What;
    TRect box{50, 10, c.BoxRight, 400};
    page.Run()->MeasureText(box, true, false, c.Mode);
    EXPECT_EQ(box.Right - box.Left, c.Width) << c.What;
    EXPECT_EQ(box.Bottom - box.Top, c.Lines * line) << c.What;
    // Drawing's lines at the measured width.
    TFormattedLines lines;
    std::int32_t count = 0;
    page.Run()->BreakLines(lines, 50, 50, c.Mode == TMeasureMode::Natural ? INT32_MAX : box.Right, true, false, count);
    EXPECT_EQ(count, c.Lines) << c.What;
  }
}

TEST(HTMLTextRun, HTMLTextWritesMarksAsTags) {
  auto viewer = TMavaHTMLViewer::Create();
  auto run = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(viewer.get());
  run->Words = {{"x", fmBoldOn}, {"", fmBoldOff}};
  EXPECT_EQ(run->HTMLText(), "<b>x</b>");
  run->Words = {{"", fmBoldOn}, {"", fmBoldOff}};
  EXPECT_EQ(run->HTMLText(), "");
  run->Words = {{"a<b", 0}, {" ", 0}, {"&", fmItalicOn | fmSubscriptOn}, {"", fmSubscriptOff | fmItalicOff}};
  EXPECT_EQ(run->HTMLText(), "a&lt;b <i><sub>&amp;</sub></i>");
}

TEST(HTMLElements, BlockLayout) {
  // Quotations indent by 35 pixels each and give the left edge back.
  {
    TPageLayout page("<blockquote><blockquote>q</blockquote></blockquote>", TRect{50, 10, 550, 400});
    page.Draw();
    EXPECT_EQ(page.V->Left, 50);
    EXPECT_NEAR(page.Ink().left(), 120, 3);
  }
  // A rule: 98 % of the box, silver; WIDTH 200 at zoom 2 is 400 pixels.
  for (const auto& [html, zoom, length] :
       {std::tuple<const char*, double, int>{"<hr>", 1.0, 490}, {"<hr width=200>", 2.0, 400}}) {
    TPageLayout page(html, TRect{50, 10, 550, 400}, zoom);
    page.Draw();
    int row = 0;
    for (int x = 0; x < 700; ++x)
      if (page.Image.pixelColor(x, 10) == QColor(0xC0, 0xC0, 0xC0)) ++row;
    EXPECT_NEAR(row, length, 3) << html;
  }
  // A page break before, at the very top of a page, makes no empty page.
  {
    TPageLayout page("<body><br style=\"page-break-before:auto\"><p>a</p><br style=\"page-break-before:auto\">b</body>",
                     TRect{50, 10, 550, 400});
    page.Draw();
    EXPECT_EQ(page.V->CurrentPage, 2);
  }
  // SHOWHEADER:FALSE stays after its element: it is no font state.
  {
    TPageLayout page("<body><div style=\"showheader:false\">x</div><p>y</p></body>", TRect{50, 10, 550, 400});
    page.Draw();
    EXPECT_FALSE(page.V->Header.Visible);
    EXPECT_TRUE(page.V->FontStack.empty());
  }
}

TEST(HTMLElements, FontStateComesBackAsPushed) {
  // An element that pushes the font state gives back the font as it found
  // it, its quality (antialiased or not) included, whichever it was.
  for (const bool clearType : {false, true}) {
    TPageLayout page("<div style=\"font-weight:bold;color:#FF0000\">x</div>", TRect{50, 10, 550, 400});
    page.V->Canvas().Font.ClearType = clearType;
    page.V->Canvas().Font.Style = fsItalic;
    page.Draw();
    EXPECT_EQ(page.V->Canvas().Font.ClearType, clearType);
    EXPECT_EQ(page.V->Canvas().Font.Style, fsItalic);
    EXPECT_EQ(page.V->Canvas().Font.Color, 0);
    EXPECT_TRUE(page.V->FontStack.empty());
  }
}

// The word widths outlive the viewer that measured them: a report made
// again in a new viewer measures no word with Qt, and the widths stay those
// of QFontMetrics, per font. A full store is left to the viewers still
// measuring with it while the others start a new one.
TEST(HTMLWidthStore, ViewersShareWidthsPerFont) {
  TReportWidthStore::ForgetShared();
  const char* html = "<p>alpha beta gamma</p>";
  std::int32_t mn = 0, mx = 0, h = 0;
  TPageLayout first(html, TRect{50, 10, 550, 400});
  first.Run()->MeasureBox(mn, mx, h);
  const std::size_t measured = TReportWidthStore::Shared()->QtMeasured();
  EXPECT_GE(measured, 3u);
  const int space = Advance(" ");
  EXPECT_EQ(mx, Advance("alpha") + Advance("beta") + Advance("gamma") + 3 * space);

  TPageLayout again(html, TRect{50, 10, 550, 400});
  again.Run()->MeasureBox(mn, mx, h);
  EXPECT_EQ(TReportWidthStore::Shared()->QtMeasured(), measured);
  EXPECT_EQ(mx, Advance("alpha") + Advance("beta") + Advance("gamma") + 3 * space);

  // The same words in another height and in bold are widths of their own.
  for (const auto& [height, style] : {std::pair<std::int32_t, std::uint8_t>{-13, 0}, {-20, fsBold}}) {
    TPageLayout other(html, TRect{50, 10, 550, 400});
    other.V->Canvas().Font.Height = height;
    other.V->Canvas().Font.Style = style;
    other.Run()->MeasureBox(mn, mx, h);
    EXPECT_EQ(mx, Advance("alpha", height, style) + Advance("beta", height, style) +
                      Advance("gamma", height, style) + 3 * Advance(" ", height, style))
        << height << " " << int(style);
  }
}

TEST(HTMLWidthStore, FullStoreStaysWithItsViewers) {
  TReportWidthStore::ForgetShared();
  const std::size_t limit = TReportWidthStore::Limit();
  TReportWidthStore::SetLimit(4);
  std::string words, others;
  int expectWords = 0, expectOthers = 0;
  for (int i = 0; i < 12; ++i) {
    const std::string w = "w" + std::to_string(i), o = "other" + std::to_string(i);
    words += (i ? " " : "") + w;
    others += (i ? " " : "") + o;
    expectWords += Advance(w.c_str()) + Advance(" ");
    expectOthers += Advance(o.c_str()) + Advance(" ");
  }
  std::int32_t mn = 0, mx = 0, h = 0;
  TPageLayout a("<p>" + words + "</p>", TRect{50, 10, 550, 400});
  a.Run()->MeasureBox(mn, mx, h);
  EXPECT_EQ(mx, expectWords);
  // a's store is full: b starts a new one. Each viewer that finds its
  // store full the next time it asks for its font's table takes the
  // thread's store or a new one, and the store it leaves goes when no
  // viewer holds it. Both go on measuring right.
  TPageLayout b("<p>" + others + "</p>", TRect{50, 10, 550, 400});
  for (int round = 0; round < 3; ++round) {
    b.Run()->MeasureBox(mn, mx, h);
    EXPECT_EQ(mx, expectOthers);
    a.Run()->MeasureBox(mn, mx, h);
    EXPECT_EQ(mx, expectWords);
  }
  TReportWidthStore::SetLimit(limit);
  TReportWidthStore::ForgetShared();
}
