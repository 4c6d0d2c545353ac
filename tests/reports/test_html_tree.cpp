// The report tree: node base, parser and the elements' parse-time rules.
// Expected trees are written out by hand from the parsing rules, as the
// tree text of HTMLTreeText.
#include <gtest/gtest.h>

#include <random>

#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLTreeText.h"
#include "reports/MavaHTMLViewer.h"
#include "support/RecordingDialogs.h"

namespace {

std::unique_ptr<TMavaHTMLViewer> ParsedTree(const std::string& Html, bool WithSheet = false) {
  auto viewer = TMavaHTMLViewer::Create();
  if (WithSheet) viewer->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  viewer->ParseDocument(Html);
  return viewer;
}

// The tree text of Html inside an HTML element, without the viewer's and
// that element's lines. (The document's range runs from its first tag to its
// last, which closes it: a bare "<p>x</p>" is text of the document.)
std::string TreeOf(const std::string& Html, bool WithSheet = false) {
  const std::string all = HTMLTreeText(*ParsedTree("<html>" + Html + "</html>", WithSheet));
  std::string r;
  std::size_t pos = all.find('\n') + 1;
  pos = all.find('\n', pos) + 1;
  while (pos < all.size()) {
    const std::size_t end = all.find('\n', pos);
    r += all.substr(pos + 4, end - pos - 4) + "\n";
    pos = end + 1;
  }
  return r;
}

}  // namespace

TEST(HTMLParser, TreeShapes) {
  TDialogRecorder dialogs;
  struct TCase {
    const char* What;
    const char* Html;
    const char* Tree;
  };
  const TCase cases[] = {
      {"a second P start tag closes the first", "<body><p>one<p>two</p></body>",
       "TMavaHTML_BODY\n"
       "  TMavaHTML_P\n    TMavaHTML_TEXT: \"one\"\n"
       "  TMavaHTML_P\n    TMavaHTML_TEXT: \"two\"\n"},
      {"a nested UL closes the LI and becomes the next child; the stray </li> is skipped",
       "<ul><li>a<ul><li>b</li></ul></li></ul>",
       "TMavaHTML_UL\n"
       "  TMavaHTML_LI\n    TMavaHTML_TEXT: \"a\"\n"
       "  TMavaHTML_UL\n    TMavaHTML_LI\n      TMavaHTML_TEXT: \"b\"\n"},
      {"tag names in any case (both line breaks fold into one run); names upper case, values as written",
       "<div><br><BR><P Align=Right>x</P></div>",
       "TMavaHTML_DIV\n  TMavaHTML_TEXT: <br>\"\" <br>\"\"\n  TMavaHTML_P ALIGN=\"Right\"\n    TMavaHTML_TEXT: \"x\"\n"},
      {"the style attribute becomes the inline style",
       "<tr><td style=\"font-weight: bold; color:red\">x</td></tr>",
       "TMavaHTML_TR\n  TMavaHTML_TD style{FONT-WEIGHT:\"bold\"; COLOR:\"red\"}\n    TMavaHTML_TEXT: \"x\"\n"},
      {"bold within plain text is one run",
       "<p>plain <b>bold</b> plain</p>",
       "TMavaHTML_P\n  TMavaHTML_TEXT: \"plain\" \" \" <b>\"\" \"bold\" </b>\"\" \" \" \"plain\"\n"},
      {"CR LF alone and blanks alone make no run", "<p>\r\n</p><p>  \t </p>",
       "TMavaHTML_P\nTMavaHTML_P\n"},
      {"a < followed by another < stays text, as does a < with no >",
       "<p>a<b <i>c</i> d<</p>",
       "TMavaHTML_P\n  TMavaHTML_TEXT: \"a<b\" \" \" <i>\"\" \"c\" </i>\"\" \" \" \"d<\"\n"},
      {"comments and DOCTYPE are comment nodes; the head keeps nothing",
       "<!DOCTYPE html><html><head><title>T</title><style>p {}</style></head><!-- x --></html>",
       "TMavaHTML_COMMENT \"!DOCTYPE html\"\n"
       "TMavaHTMLobject HTML\n  TMavaHTML_HEAD\n  TMavaHTML_COMMENT \"!-- x --\"\n"},
      {"a self-closed DIV is empty and its followers stay siblings",
       "<body><div/><div class=x /><p>x</p></body>",
       "TMavaHTML_BODY\n  TMavaHTML_DIV\n  TMavaHTML_DIV\n  TMavaHTML_P\n    TMavaHTML_TEXT: \"x\"\n"},
      {"STRONG, EM and S keep their tag names; unknown tags are plain nodes",
       "<span><strong>a</strong><em>b</em><s>c</s><meta x=1><o:p>z</o:p></span>",
       "TMavaHTMLobject SPAN\n  TMavaHTML_TEXT: <b>\"\" \"a\" </b>\"\" <i>\"\" \"b\" </i>\"\"\n"
       "  TMavaHTML_S\n    TMavaHTML_TEXT: \"c\"\n  TMavaHTMLobject META\n  TMavaHTML_MSOfficeDummy O:P\n"},
      {"one tag inside an element: text after a BR stays with the element, once",
       "<p>Text<br>more</p>",
       "TMavaHTML_P\n  TMavaHTML_TEXT: \"Text\" <br>\"\" \"more\"\n"},
      {"headers, FONT and TITLE",
       "<body><h2 title=\"Chapter\">x</h2><font size=\"-2\" color=#FF0000>y</font></body>",
       "TMavaHTML_BODY\n  TMavaHTML_HEADER title=\"Chapter\"\n    TMavaHTML_TEXT: \"x\"\n"
       "  TMavaHTML_FONT SIZE=\"-2\" COLOR=\"#FF0000\"\n    TMavaHTML_TEXT: \"y\"\n"},
      {"a tag written over two lines keeps its name and attributes", "<p\r\n  align=RIGHT\tclass=x>y</p>",
       "TMavaHTML_P ALIGN=\"RIGHT\"\n  TMavaHTML_TEXT: \"y\"\n"},
      {"entities are decoded in the words", "<p>a&amp;b &lt;c&gt;</p>",
       "TMavaHTML_P\n  TMavaHTML_TEXT: \"a&b\" \" \" \"<c>\"\n"},
  };
  for (const TCase& c : cases) EXPECT_EQ(TreeOf(c.Html), c.Tree) << c.What;
  EXPECT_EQ(dialogs.Count(), 0u);
}

namespace {

// A tag as its full tag text reads (ReadHTMLTag): the name up to the first
// blank or quote, a trailing slash of a start tag self-closing it.
struct TTagReading {
  std::string Name;
  bool HasSpace = false;
  bool SelfClosed = false;
  std::int32_t Length = 0;
};
TTagReading ReadingOfTagText(std::string_view Document, std::int32_t Offset) {
  TTagReading r;
  const std::string text = ReadHTMLTag(Document, Offset, r.HasSpace, r.Length);
  const std::size_t space = text.find_first_of(r.HasSpace ? " \"" : "\"");
  r.Name = space == std::string::npos ? text : text.substr(0, space);
  if (!text.empty() && text[0] != '/' && text[0] != '!') {
    r.SelfClosed = text.back() == '/';
    while (!r.Name.empty() && (r.Name.back() == '/' || r.Name.back() == ' ')) r.Name.pop_back();
  }
  return r;
}

// Tags of many odd shapes: names in any case, known and not, blanks of
// every kind, slashes, quotes, equals signs and bytes outside ASCII.
std::string OddTagsDocument(unsigned Seed, int Tags) {
  static const char* const kNames[] = {"td", "TR", "p", "Li", "ul", "x1", "h2", "body", "br", "img", "font",
                                       "o:p", "dIv", "blockquote", "tbodyx", "", "1a", "\xc3\xa9t", "sub"};
  static const char* const kParts[] = {" ",   "\t", "\r\n", "a=1", "B=\"x y\"", "width=\"50%\"", "/", "=",
                                       "\"", "c",   "\v",    "\xc3\xa9", "style=\"color:red\"", "  ", "x=\"<\""};
  std::mt19937 random(Seed);
  auto pick = [&](std::size_t N) { return static_cast<std::size_t>(random() % N); };
  std::string doc = "<html>";
  for (int i = 0; i < Tags; ++i) {
    doc += '<';
    if (pick(3) == 0) doc += '/';
    doc += kNames[pick(std::size(kNames))];
    for (std::size_t k = pick(4); k-- > 0;) doc += kParts[pick(std::size(kParts))];
    doc += "> w ";
  }
  return doc + "</html>";
}

}  // namespace

TEST(HTMLParser, TagsReadInPlaceReadAsTheirTagText) {
  // The scan reads most tags in place; every tag must read as its full tag
  // text does, and a document reads to the same tree as the same document
  // with each tag written as its tag text.
  TDialogRecorder dialogs;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const std::string doc = OddTagsDocument(seed, 60);
    THTMLTagTexts texts;
    const std::vector<THTMLTagEntry> tags = ScanHTMLTags(doc, texts);
    std::string normalized;
    std::int32_t copied = 0;
    for (const THTMLTagEntry& t : tags) {
      const TTagReading r = ReadingOfTagText(doc, t.Offset);
      const std::string where = "seed " + std::to_string(seed) + ": " + doc.substr(t.Offset, t.Length);
      ASSERT_EQ(t.Name, r.Name) << where;
      EXPECT_EQ(t.HasSpace, r.HasSpace) << where;
      EXPECT_EQ(t.SelfClosed, r.SelfClosed) << where;
      EXPECT_EQ(t.Length, r.Length) << where;
      normalized += doc.substr(copied, t.Offset - copied);
      bool space = false;
      std::int32_t length = 0;
      normalized += "<" + ReadHTMLTag(doc, t.Offset, space, length) + ">";
      copied = t.Offset + t.Length;
    }
    normalized += doc.substr(copied);
    EXPECT_EQ(HTMLTreeText(*ParsedTree(doc)), HTMLTreeText(*ParsedTree(normalized))) << "seed " << seed;
  }
  // Matching pairs by kind and by name: nested start tags of a name close
  // innermost first, whatever the case they are written in.
  const std::string nested = "<Div><x1><div></DIV></X1></div>";
  THTMLTagTexts texts;
  const std::vector<THTMLTagEntry> tags = ScanHTMLTags(nested, texts);
  ASSERT_EQ(tags.size(), 6u);
  EXPECT_EQ(tags[0].Match, 5);
  EXPECT_EQ(tags[1].Match, 4);
  EXPECT_EQ(tags[2].Match, 3);
  // Start tags left open, of a known name and of another, stay unmatched
  // however many of their name are open below them.
  const std::string open = "<div><q1><div><q1><b></q1></b><div>";
  const std::vector<THTMLTagEntry> unclosed = ScanHTMLTags(open, texts);
  ASSERT_EQ(unclosed.size(), 8u);
  const std::int32_t expected[] = {-1, -1, -1, 5, 6, -1, -1, -1};
  for (std::size_t k = 0; k < unclosed.size(); ++k) EXPECT_EQ(unclosed[k].Match, expected[k]) << "tag " << k;
}

TEST(HTMLParser, MissingEndTagIsReportedOnceAndTheTreeKept) {
  struct TCase {
    const char* Html;
    const char* Message;
    const char* Tree;
  };
  const TCase cases[] = {
      // The last LI is closed by neither LI, UL nor OL before the list's end.
      {"<html><body>\r\n<p>x</p>\r\n<ul><li>a</li><li>b</ul>\r\n<p>after</p></body></html>",
       "Could not find end tag /LI at line 2 of the body",
       "TMavaHTMLobject HTML\n  TMavaHTML_BODY\n    TMavaHTML_P\n      TMavaHTML_TEXT: \"x\"\n"
       "    TMavaHTML_UL\n      TMavaHTML_LI\n        TMavaHTML_TEXT: \"a\"\n      TMavaHTML_LI UNCLOSED\n"},
      // Deep in the document: every ancestor stops.
      {"<body><div><div><table><tr><td>1</td><td>2</tr></table></div><p>never</p></div></body>",
       "Could not find end tag /TD at line 1 of the body",
       "TMavaHTML_BODY\n  TMavaHTML_DIV\n    TMavaHTML_DIV\n      TMavaHTML_TABLE\n        TMavaHTML_TR\n"
       "          TMavaHTML_TD\n            TMavaHTML_TEXT: \"1\"\n          TMavaHTML_TD UNCLOSED\n"},
  };
  for (const TCase& c : cases) {
    TDialogRecorder dialogs;
    const auto viewer = ParsedTree(c.Html);
    ASSERT_EQ(dialogs.Count(), 1u) << c.Html;
    EXPECT_EQ(dialogs.Messages()[0].Text, c.Message);
    EXPECT_EQ(dialogs.Messages()[0].Kind, mtError);
    EXPECT_TRUE(viewer->HasUnclosed());
    EXPECT_EQ(TreeOf(c.Html), c.Tree);
  }
}

TEST(HTMLParser, SizesThatAreNoNumbersAreTakenAsAbsent) {
  TDialogRecorder dialogs;
  const auto viewer = ParsedTree(
      "<body><font size=\"big\">a</font><font size=\"3.5\">b</font><font size=\"12PT\">c</font>"
      "<hr size=\"2.5\" width=\"abc\"><hr size=3 width=\"50%\"><hr width=\"4x%\"></body>");
  TMavaHTMLobject* body = viewer->Body;
  ASSERT_TRUE(body);
  ASSERT_EQ(body->ChildCount(), 6);
  auto* big = dynamic_cast<TMavaHTML_FONT*>(body->Child(0));
  auto* fraction = dynamic_cast<TMavaHTML_FONT*>(body->Child(1));
  auto* points = dynamic_cast<TMavaHTML_FONT*>(body->Child(2));
  ASSERT_TRUE(big && fraction && points);
  EXPECT_EQ(big->PointSize(10), 10);  // size 0: the current size
  EXPECT_EQ(fraction->PointSize(10), 10);
  EXPECT_FALSE(big->Relative || big->InPoints);
  EXPECT_EQ(points->PointSize(10), 12);
  auto* bad = dynamic_cast<TMavaHTML_HR*>(body->Child(3));
  auto* good = dynamic_cast<TMavaHTML_HR*>(body->Child(4));
  auto* odd = dynamic_cast<TMavaHTML_HR*>(body->Child(5));
  ASSERT_TRUE(bad && good && odd);
  EXPECT_EQ(bad->Size, 1);
  EXPECT_EQ(bad->Width, "98%");
  EXPECT_EQ(good->Size, 3);
  EXPECT_EQ(good->Width, "50%");
  EXPECT_EQ(odd->Width, "98%");
  EXPECT_EQ(dialogs.Count(), 0u);
}

TEST(HTMLParser, FontSizeIndexes) {
  struct TCase {
    const char* Size;
    std::int32_t Current, Points;
  };
  const TCase cases[] = {
      {"-3", 10, 7},   // index 2 - 3 held at 1
      {"5", 10, 18},   {"12PT", 30, 12}, {"0", 11, 11}, {"+1", 12, 14}, {"+9", 12, 36}, {"9", 12, 9},
  };
  for (const TCase& c : cases) {
    const auto viewer = ParsedTree(std::string("<body><font size=\"") + c.Size + "\">x</font></body>");
    auto* font = dynamic_cast<TMavaHTML_FONT*>(viewer->Body->Child(0));
    ASSERT_TRUE(font) << c.Size;
    EXPECT_EQ(font->PointSize(c.Current), c.Points) << c.Size;
  }
}

TEST(HTMLNode, NamesTextAndAttributes) {
  auto viewer = TMavaHTMLViewer::Create();
  auto tt = TMavaHTMLobject::MakeNode<TMavaHTML_TT>(viewer.get());
  auto strong = TMavaHTMLobject::MakeNode<TMavaHTML_B>(viewer.get(), "STRONG");
  auto meta = TMavaHTMLobject::MakeNode<TMavaHTMLobject>(viewer.get(), "META");
  EXPECT_EQ(tt->TagName(), "TT");
  EXPECT_EQ(strong->TagName(), "STRONG");
  EXPECT_EQ(strong->EndTagName(), "/STRONG");
  EXPECT_EQ(meta->EndTagName(), "");

  // PlainText adds one blank between children unless the text ends in one.
  auto div = TMavaHTMLobject::MakeNode<TMavaHTML_DIV>(viewer.get());
  for (const char* t : {"a", "b ", "c"}) {
    auto run = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(div.get());
    run->Words.push_back({t, 0});
    div->AddChild(std::move(run));
  }
  EXPECT_EQ(div->PlainText(), "a b c");

  auto p = TMavaHTMLobject::MakeNode<TMavaHTML_P>(viewer.get());
  p->AddAttribute("ALIGN", "x");
  std::string value;
  EXPECT_TRUE(p->GetAttribute("align", value));
  EXPECT_EQ(value, "x");
  EXPECT_FALSE(p->GetAttribute("class", value));
  std::int32_t mn = -1, mx = -1, h = -1;
  auto span = TMavaHTMLobject::MakeNode<TMavaHTMLobject>(viewer.get(), "SPAN");
  span->MeasureBox(mn, mx, h);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(h, 0);
}

TEST(HTMLNode, StyleElementsByTagAndClass) {
  const auto viewer = ParsedTree(
      "<body><table class=\"OV_Table_Title\"><tr><td class=\"NoSuchClass\">x</td></tr></table>"
      "<p class=\"OV_Table_Units\">u</p><div class=\"Nope\">d</div></body>",
      true);
  TMavaHTMLobject* table = viewer->Body->Child(0);
  TMavaHTMLobject* td = table->Child(0)->Child(0);
  // The class's element wins over the tag's "table" element; a CLASS the
  // sheet lacks is dropped and not written back.
  ASSERT_TRUE(table->StyleElement());
  EXPECT_EQ(table->StyleElement(), viewer->StyleSheet->FindClass("OV_Table_Title"));
  EXPECT_EQ(td->AttributeCount(), 0);
  EXPECT_EQ(viewer->Body->Child(1)->StyleElement(), viewer->StyleSheet->FindClass("OV_Table_Units"));
  TMavaHTMLobject* div = viewer->Body->Child(2);
  EXPECT_EQ(div->StyleElement(), nullptr);
  std::vector<std::string> lines;
  div->WriteHTML(lines, {});
  EXPECT_EQ(lines, std::vector<std::string>{"<DIV>d</DIV>"});
}

TEST(HTMLNode, WriteHTMLLinesAndEscapes) {
  const auto viewer = ParsedTree(
      "<body><p align=CENTER>a&lt;b &amp; <b>c</b></p><div style=\"color: red\"><p>x</p>y</div>"
      "<table title=\"T\"><tr><td>1</td></tr></table><!-- note --></body>");
  std::vector<std::string> lines;
  viewer->Body->WriteHTML(lines, {});
  const std::vector<std::string> want = {
      "<BODY>",
      // One text run: the element on one line, the decoded "<" and "&" as references.
      "<P ALIGN=\"CENTER\">a&lt;b &amp; <b>c</b></P>",
      "<DIV style=\"color : red;\">",
      "<P>x</P>",
      "y",
      "</DIV>",
      "<TABLE TITLE=\"T\">",
      "<TR>",
      "<TD>1</TD>",
      "</TR>",
      "</TABLE>",
      "<!-- note -->",
      "</BODY>",
  };
  EXPECT_EQ(lines, want);
}

TEST(HTMLNode, WrittenRunsAreWellNestedHTML) {
  struct TCase {
    const char* Html;
    const char* Written;
  };
  const TCase cases[] = {
      // A bold element with nothing in it after a bold run changes no state:
      // the run's tags stay balanced.
      {"<p><b>x</b><b></b></p>", "<P><b>x</b></P>"},
      // Preformatted line ends go back as line ends after their word.
      {"<pre>one\r\ntwo</pre>", "<PRE>one\r two</PRE>"},
  };
  for (const TCase& c : cases) {
    const auto viewer = ParsedTree("<html>" + std::string(c.Html) + "</html>");
    std::vector<std::string> lines;
    viewer->Child(0)->Child(0)->WriteHTML(lines, {});
    ASSERT_EQ(lines.size(), 1u) << c.Html;
    EXPECT_EQ(lines[0], c.Written) << c.Html;
  }
}

TEST(HTMLNode, CrossingMarksAreWrittenClosedAndOpenedAgain) {
  auto viewer = TMavaHTMLViewer::Create();
  auto run = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(viewer.get());
  run->Words = {{"H", 0}, {"2", fmSubscriptOn}, {"a", fmItalicOn}, {"b", fmSubscriptOff}, {"", fmItalicOff},
                {"", fmBoldOff}};
  EXPECT_EQ(run->HTMLText(), "H<sub>2<i>a</i></sub><i>b</i>");
}

TEST(HTMLNode, StyleFoundOnceTheSheetHoldsIt) {
  // Drawing and measuring remember that a sheet has no style for an
  // element; the style added later, a sheet put in its place, or a class
  // given afterwards is still found.
  const auto viewer = ParsedTree("<html><body><span>x</span><tt>y</tt></body></html>", true);
  TMavaHTMLobject* span = viewer->Body->Child(0);
  TMavaHTMLobject* tt = viewer->Body->Child(1);
  ASSERT_TRUE(span && tt);
  EXPECT_EQ(span->StyleElement(), nullptr);
  EXPECT_EQ(span->StyleElement(), nullptr);
  viewer->StyleSheet->AddStyle("span", "color:#ff0000;");
  viewer->StyleSheet->Sort();
  ASSERT_NE(span->StyleElement(), nullptr);
  EXPECT_EQ(span->StyleElement()->Name, "span");

  EXPECT_EQ(tt->StyleElement(), nullptr);
  viewer->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  viewer->StyleSheet->AddStyle("tt", "font-weight:bold;");
  viewer->StyleSheet->Sort();
  ASSERT_NE(tt->StyleElement(), nullptr);
  EXPECT_EQ(tt->StyleElement()->Name, "tt");
  // The span's style lived in the sheet just replaced: it is looked up again
  // rather than read from freed memory.
  EXPECT_EQ(span->StyleElement(), viewer->StyleSheet->Find("span"));
  viewer->StyleSheet->AddStyle("span", "font-style:italic;");
  viewer->StyleSheet->Sort();
  ASSERT_NE(span->StyleElement(), nullptr);
  EXPECT_EQ(span->StyleElement()->Name, "span");

  auto div = TMavaHTMLobject::MakeNode<TMavaHTML_DIV>(viewer.get());
  EXPECT_EQ(div->StyleElement(), nullptr);
  div->AddAttribute("CLASS", "OV_Table_Title");
  ASSERT_NE(div->StyleElement(), nullptr);
  EXPECT_EQ(div->StyleElement()->Name, ".ov_table_title");
}
