// The parser's element structure against html5lib's, and the written-back
// tree read again.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLTreeText.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaReportWriter.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"

namespace {

// The structure of the BODY as "tag(child,child,...)", text as its
// whitespace-collapsed quoted content. The inline elements that our text runs
// take in (b, strong, i, em, u, sub, sup, br) are left out on both sides,
// their content kept in place; neighbouring texts join; comments are left out.
const char* const kHtml5libStructure = R"PY(
import sys, re, html5lib
doc = html5lib.parse(sys.stdin.buffer.read().decode('utf-8'), treebuilder='etree', namespaceHTMLElements=False)
FOLD = {'b', 'strong', 'i', 'em', 'u', 'sub', 'sup', 'br'}
def norm(t):
    return re.sub(r'\s+', ' ', t.replace('\xa0', ' ')).strip()
def items(el):
    res = []
    def text(t):
        if not t: return
        if res and res[-1][0] == 't': res[-1] = ('t', res[-1][1] + t)
        else: res.append(('t', t))
    text(el.text)
    for c in el:
        if not isinstance(c.tag, str):
            pass
        elif c.tag in FOLD:
            for k, v in items(c):
                if k == 't': text(v)
                else: res.append((k, v))
        else:
            res.append(('e', show(c)))
        text(c.tail)
    return res
def show(el):
    parts = []
    for k, v in items(el):
        if k == 't':
            n = norm(v)
            if n: parts.append('"' + n + '"')
        else:
            parts.append(v)
    return el.tag + '(' + ','.join(parts) + ')'
sys.stdout.write(show(doc.find('body')))
)PY";

// Must cover the same elements as FOLD in the Python script: one folded on a single side only
// would show up as a child on the other and split the text around it. A pointer dynamic_cast gives
// null on a mismatch, so the checks can be chained.
bool FoldedInOutsideCheck(const TMavaHTMLobject& N) {
  return dynamic_cast<const TMavaHTML_B*>(&N) || dynamic_cast<const TMavaHTML_I*>(&N) ||
         dynamic_cast<const TMavaHTML_U*>(&N) || dynamic_cast<const TMavaHTML_SUB*>(&N) ||
         dynamic_cast<const TMavaHTML_SUP*>(&N) || dynamic_cast<const TMavaHTML_BR*>(&N);
}

// Does the work of norm() in the script: a run of blanks becomes one and blanks at either end go,
// so "  a \r\n b " gives "a b". norm() also turns a no-break space into a blank, while its two
// UTF-8 bytes would be kept here, so the &nbsp; sample matches only if PlainText() already gives a
// plain blank.
std::string CollapsedText(const std::string& T) {
  std::string r;
  for (char c : T) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank) {
      if (!r.empty() && r.back() != ' ') r += ' ';
    } else {
      r += c;
    }
  }
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

// Declared ahead because it and Structure() call each other on the way down the tree.
void StructureItems(const TMavaHTMLobject& N, std::vector<std::pair<bool, std::string>>& Items);

// Writes one element as show() does in the script, children in document order: an li holding " two
// " and an empty ul gives li("two",ul()).
std::string Structure(const TMavaHTMLobject& N) {
  std::vector<std::pair<bool, std::string>> items;
  StructureItems(N, items);
  std::string r = HTMLLowerASCII(N.TagName()) + "(";
  bool first = true;
  for (const auto& [isText, v] : items) {
    const std::string s = isText ? CollapsedText(v) : v;
    // Text of blanks only, such as the line ends between tags, is dropped before the comma is
    // written and so leaves no empty entry. An element is never dropped here, as its string has at
    // least a tag and parentheses.
    if (s.empty()) continue;
    if (!first) r += ',';
    first = false;
    r += isText ? "\"" + s + "\"" : s;
  }
  return r + ")";
}

// Gathers the children of N as pairs: true marks text not yet collapsed, false a finished element
// string. It appends to what Items already holds, which lets a folded child carry on its parent's
// list.
void StructureItems(const TMavaHTMLobject& N, std::vector<std::pair<bool, std::string>>& Items) {
  for (const auto& c : N.Children) {
    if (auto* run = dynamic_cast<const TMavaHTML_TEXT*>(c.get())) {
      // Raw text is joined and collapsed only later in Structure(), or the blank at a seam would
      // be lost: "GZ " and a bold "max" must give "GZ max". A comment between two runs adds no
      // item, so they still join.
      if (!Items.empty() && Items.back().first) Items.back().second += run->PlainText();
      else Items.emplace_back(true, run->PlainText());
    } else if (dynamic_cast<const TMavaHTML_COMMENT*>(c.get())) {
    } else if (FoldedInOutsideCheck(*c)) {
      // Passing the same list keeps folded content in place among its neighbours. A BR without
      // children adds nothing, so "here<br>and more" is compared as "hereand more".
      StructureItems(*c, Items);
    } else {
      // A finished element ends the text before it: the next run finds a non-text item last and
      // starts an item of its own.
      Items.emplace_back(false, Structure(*c));
    }
  }
}

// Without a Body the result is a string with no parentheses, which equals no structure, so the
// comparison fails instead of a null pointer being read.
std::string OurStructure(const std::string& Html) {
  auto viewer = TMavaHTMLViewer::Create();
  viewer->ParseDocument(Html);
  return viewer->Body ? Structure(*viewer->Body) : std::string("no body");
}

// The names hold &, <, > and quotes so that escaping is part of the sample. A caller that needs
// the pictures afterwards passes its own store; otherwise they go into a local one that is gone on
// return.
std::string SampleReportDocument(TReportPictures* Pictures = nullptr) {
  TReportLines lines;
  TReportPictures own;
  TReportPictures& pictures = Pictures ? *Pictures : own;
  reporttest::WriteSampleReport(lines, pictures, "Tug & <Tow>", "Tank \"1\"");
  TMavaHTMLStyleSheet sheet("Default");
  HTMLDocument(&sheet, lines);
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) text += lines[i] + "\r\n";
  return text;
}

// The line ends put around Body are blank text, which Structure() drops, so the expected strings
// need not mention them.
std::string Wrapped(const std::string& Body) {
  return "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>t</title></head>\r\n<body>\r\n" + Body +
         "\r\n</body></html>\r\n";
}

}  // namespace

TEST(HTMLOutsideCheck, ElementStructureMatchesHtml5lib) {
  // Debian's interpreter first: that is where the Debian package installs.
  QString python;
  // An interpreter counts only if it can import html5lib; one that is found without the package is
  // passed over for the next candidate.
  for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
    const QString found = FindOutsideTool(candidate);
    if (!found.isEmpty() && RunOutsideTool(found, {"-c", "import html5lib"}).Ok()) {
      python = found;
      break;
    }
  }
  ORLAVO_REQUIRE_INSTALLED(!python.isEmpty(), "python3-html5lib");
  // Set up before the first parse so that the zero count at the end covers all the documents.
  TDialogRecorder dialogs;
  const std::vector<std::string> same = {
      SampleReportDocument(),
      Wrapped("<ul><li>one</li><li>two</li></ul><ol><li>a<li>b</li><li>c</li></ol>"),
      Wrapped("<p>first<p>second</p><p>third</p>"),
      Wrapped("<p>x &amp; y &lt;z&gt; &deg; &Delta; &#916; &eacute;&nbsp;e</p>"),
      Wrapped("<div><h2>Stability</h2><table><tbody><tr><td>GZ <b>max</b></td><td>1.2<sup>o</sup></td></tr>"
              "</tbody></table></div>"),
      Wrapped("<center><font size=\"+1\" color=\"#FF0000\">Fails</font></center><hr><pre>a  b\r\n c</pre>"),
      Wrapped("<blockquote>quoted <em>text</em> here<br>and more</blockquote>"),
  };
  for (const std::string& html : same) {
    // The document goes in on standard input and the script decodes it as UTF-8. The structure
    // comes back without a line end, so both strings compare as they are.
    const TToolRun run = RunOutsideTool(python, {"-c", kHtml5libStructure}, QByteArray::fromStdString(html));
    ASSERT_TRUE(run.Ok()) << run.Report();
    EXPECT_EQ(OurStructure(html), run.Out.toStdString()) << html;
  }

  // Where our rules differ from HTML5 on purpose: the page engine knows only
  // its own closers, and makes no elements that the text does not hold.
  struct TDifference {
    const char* Why;
    std::string Html;
    const char* Ours;
  };
  // For the first entry html5lib closes the P at the UL and makes an empty P for the stray end
  // tag: body(p("text"),ul(li("x")),p()). For the last it puts a tbody between table and tr.
  const TDifference differences[] = {
      {"a P is closed only by P or /P (HTML5 also closes it at a list, table or division)",
       Wrapped("<p>text<ul><li>x</li></ul></p>"), "body(p(\"text\",ul(li(\"x\"))))"},
      {"an LI is closed at a nested list's start tag, which becomes the next child of the outer list",
       Wrapped("<ul><li>one</li><li>two<ul><li>inner</li></ul></li></ul>"),
       "body(ul(li(\"one\"),li(\"two\"),ul(li(\"inner\"))))"},
      {"no TBODY is made for rows written straight into a table", Wrapped("<table><tr><td>1</td></tr></table>"),
       "body(table(tr(td(\"1\"))))"},
  };
  for (const TDifference& d : differences) {
    const TToolRun run = RunOutsideTool(python, {"-c", kHtml5libStructure}, QByteArray::fromStdString(d.Html));
    ASSERT_TRUE(run.Ok()) << run.Report();
    EXPECT_EQ(OurStructure(d.Html), d.Ours) << d.Why;
    // Guards the list itself: should html5lib ever give our result, the entry is no difference any
    // more and belongs among the samples above.
    EXPECT_NE(run.Out.toStdString(), d.Ours) << d.Why;
  }
  EXPECT_EQ(dialogs.Count(), 0u);
}

// Parses a report, writes its tree out and parses that output again; both trees must then have the
// same text form.
TEST(HTMLWriteBack, SampleReportReadsBackToTheSameTree) {
  TDialogRecorder dialogs;
  auto first = TMavaHTMLViewer::Create();
  first->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  // The images take their pictures and write them into the images folder
  // under the names their sources give; without a width limit their sizes
  // stay as written.
  TReportPictures pictures;
  const std::string document = SampleReportDocument(&pictures);
  first->Pictures = &pictures;
  first->ParseDocument(document);
  ASSERT_FALSE(first->HasUnclosed());
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(QDir(folder.path()).mkdir("images"));
  THTMLSaveSettings options;
  options.DocumentFolder = folder.path().toStdString();
  options.ImageFolder = folder.filePath("images").toStdString();
  options.MaxImageWidth = 0;
  std::vector<std::string> lines;
  first->WriteHTML(lines, options);
  // Counts the picture files themselves, since comparing the trees would not show that a file was
  // left unwritten.
  EXPECT_EQ(QDir(folder.filePath("images")).entryList(QDir::Files).size(), 3);
  std::string written;
  // Joined as they come, while SampleReportDocument() adds a line end to each line.
  for (const std::string& l : lines) written += l;
  auto second = TMavaHTMLViewer::Create();
  second->StyleSheet = std::make_unique<TMavaHTMLStyleSheet>("Default");
  second->ParseDocument(written);
  EXPECT_EQ(HTMLTreeText(*second), HTMLTreeText(*first));
  // The escaped model names stay text.
  EXPECT_NE(written.find("Tug &amp; &lt;Tow&gt;"), std::string::npos);
  EXPECT_EQ(dialogs.Count(), 0u);
}
