/*
 * Exercises the XML reader, the node tree and the writer against each other and, where xmllint is
 * used, against libxml2. Text goes through Parse into a document, is checked with the node
 * lookups, and in the round-trip tests goes through Save and is loaded once more. The reader is
 * lenient, so several tests pin down what it makes of ragged input. Text belongs to the tag in
 * front of it and not to the enclosing element, which many of the expected values depend on.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "foundation/MavaXMLParser.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"

namespace {

// The whole text goes in as a single string, even when it contains line feeds. The returned
// document owns its nodes, so it must outlive the node pointers a test takes from it.
std::unique_ptr<TMavaXMLDocument> Parse(const std::string& text) {
  auto doc = std::make_unique<TMavaXMLDocument>();
  doc->LoadFromStrings({text});
  return doc;
}

std::vector<std::string> Save(const TMavaXMLNode& node) {
  std::vector<std::string> lines;
  node.SaveToStrings(lines);
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// Runs xmllint with Args on Text; returns its exit code and standard output,
// or what went wrong (with its stderr) when it failed.
std::pair<int, std::string> XmlLint(const std::string& Text, const QStringList& Args) {
  QTemporaryDir dir;
  const QString file = dir.filePath("doc.xml");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before xmllint opens it. Binary mode keeps the bytes as given.
  std::ofstream(file.toStdString(), std::ios::binary) << Text;
  const TToolRun lint = RunOutsideTool("xmllint", Args + QStringList{file});
  // -1 marks a run that did not finish, where there is no exit code to hand on.
  if (!lint.Ok()) return {lint.Finished ? lint.ExitCode : -1, lint.Report()};
  std::string out = lint.Out.toStdString();
  // xmllint ends its output with a line feed of its own. Just one is removed, so a line feed that
  // belongs to the value stays.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return {0, out};
}

}  // namespace

TEST(XMLParser, DeclarationElementsAndAttributes) {
  TDialogRecorder rec;
  auto doc = Parse("<?xml version=\"1.0\"?><project name=\"A\"><file path=\"main\"/></project>");
  EXPECT_EQ(rec->BusyCalls, 1);  // the hourglass while parsing
  EXPECT_EQ(rec->BusyDepth, 0);
  EXPECT_EQ(doc->Name, "ROOT");
  ASSERT_EQ(doc->Count(), 2);
  const TMavaXMLNode* decl = doc->Children(0);
  EXPECT_EQ(decl->Name, "?xml");
  // The declaration ends with "?>" and takes no children, which is why project lies beside it
  // under ROOT and not inside it.
  EXPECT_EQ(decl->Count(), 0);
  std::string v;
  EXPECT_TRUE(decl->GetParameter("version", v, false));
  EXPECT_EQ(v, "1.0");

  const TMavaXMLNode* project = doc->Children(1);
  EXPECT_EQ(project->Name, "project");
  ASSERT_EQ(project->Count(), 1);
  EXPECT_EQ(project->Children(0)->Name, "file");
  EXPECT_EQ(project->Children(0)->Parent(), project);
  // An index outside 0 to Count() - 1 gives a null pointer on either side.
  EXPECT_EQ(project->Children(1), nullptr);
  EXPECT_EQ(project->Children(-1), nullptr);

  // Attribute names ignore case, element names do not.
  EXPECT_TRUE(project->GetParameter("NAME", v, false));
  EXPECT_EQ(v, "A");
  EXPECT_EQ(doc->FindNode("Project", true), nullptr);
  EXPECT_EQ(doc->FindNode("project", false), project);
  // The second argument chooses the depth: false looks at the direct children alone, true goes
  // down the tree. file is a grandchild of doc, so only the second search reaches it.
  EXPECT_EQ(doc->FindNode("file", false), nullptr);
  EXPECT_EQ(doc->FindNode("file", true), project->Children(0));
}

TEST(XMLParser, GetParameterResults) {
  auto doc = Parse("<n b=\"2\" empty=\"\" a=\"1\" B=\"second\"/><bare/>");
  const TMavaXMLNode* n = doc->Children(0);
  std::string v = "unchanged";
  // A failed lookup on a node that has attributes still writes to v: "unchanged" becomes the empty
  // string.
  EXPECT_FALSE(n->GetParameter("missing", v, true));
  EXPECT_EQ(v, "");
  // The last argument decides whether an attribute with an empty value counts as found; the next
  // line asks for the same one with true.
  EXPECT_FALSE(n->GetParameter("empty", v, false));
  EXPECT_TRUE(n->GetParameter("EMPTY", v, true));
  EXPECT_TRUE(n->GetParameter("a", v, false));
  EXPECT_EQ(v, "1");
  EXPECT_TRUE(n->GetParameter("b", v, false));
  EXPECT_EQ(v, "2");  // of two equal names the first written wins
  // A node without attributes leaves the value as the caller passed it.
  v = "kept";
  EXPECT_FALSE(doc->Children(1)->GetParameter("a", v, true));
  EXPECT_EQ(v, "kept");
  // Adding an attribute makes the next lookup see it.
  doc->Children(1)->AddParameter("Late", "x");
  EXPECT_TRUE(doc->Children(1)->GetParameter("late", v, false));
  EXPECT_EQ(v, "x");
}

TEST(XMLParser, AttributePiecesAreSplitAtBlanksOutsideQuotes) {
  // The blanks cut this into three pieces: a, = and the quoted text. Only the middle one holds an
  // equals sign outside quotes, so a single attribute with empty name and empty value results.
  auto spaced = Parse("<e a = \"x y\"/>");
  const TMavaXMLNode* e = spaced->Children(0);
  ASSERT_EQ(e->ParameterCount(), 1);
  EXPECT_EQ(e->Parameters()[0].Name, "");
  EXPECT_EQ(e->Parameters()[0].Value, "");

  auto tight = Parse("<e a=\"x y\" flag b=\"u=v\"/>");
  // flag has no equals sign and yields no attribute. The piece for b is divided at its first
  // equals sign, so the second one stays in the value.
  ASSERT_EQ(tight->Children(0)->ParameterCount(), 2);
  EXPECT_EQ(tight->Children(0)->Parameters()[0].Value, "x y");
  EXPECT_EQ(tight->Children(0)->Parameters()[1].Name, "b");
  EXPECT_EQ(tight->Children(0)->Parameters()[1].Value, "u=v");
}

TEST(XMLParser, AnyClosingTagEndsTheElementAndTextsLieBetweenTags) {
  // </x> closes a although the names differ. Were it ignored, c would end up as a child of a and r
  // would have one child.
  auto doc = Parse("<r><a><b/></x><c/></r>");
  const TMavaXMLNode* r = doc->Children(0);
  ASSERT_EQ(r->Count(), 2);
  EXPECT_EQ(r->Children(0)->Name, "a");
  EXPECT_EQ(r->Children(0)->Count(), 1);
  EXPECT_EQ(r->Children(1)->Name, "c");

  auto u = Parse("<u><s/> begin end </u>");
  // The words stand behind <s/>, so they are the text of s, trimmed at both ends. Between <u> and
  // <s/> there is nothing, which leaves u with an empty text.
  EXPECT_EQ(u->FindNode("s", true)->GetText(), "begin end");
  EXPECT_EQ(u->FindNode("u", false)->GetText(), "");

  // Missing closing tags end at the end of the text; stray ">" and an
  // unclosed "<" are taken as they come.
  auto ragged = Parse("> <a><b k=\"1\"> tail <c");
  const TMavaXMLNode* a = ragged->FindNode("a", false);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Count(), 1);
  EXPECT_EQ(a->Children(0)->GetText(), "tail");
}

TEST(XMLParser, SaveToStringsIndentsAndWritesLeafTexts) {
  auto doc = Parse("<a k=\"v\"><b/>t</a>");
  // The t follows <b/> on the same line because it is the text of b. ROOT itself is not written,
  // so a starts without indentation.
  EXPECT_EQ(Save(*doc), (std::vector<std::string>{"<a k=\"v\">", "  <b/>t", "</a>"}));

  // Built in code: no texts, declaration written with "?>".
  TMavaXMLDocument built;
  auto decl = std::make_unique<TMavaXMLNode>();
  decl->Name = "?xml";
  decl->AddParameter("version", "1.0");
  built.AddChild(std::move(decl));
  // AddChild takes over the node and returns a plain pointer to it, so names and children can be
  // filled in after the node is in the tree.
  TMavaXMLNode* root = built.AddChild(std::make_unique<TMavaXMLNode>());
  root->Name = "p";
  TMavaXMLNode* mid = root->AddChild(std::make_unique<TMavaXMLNode>());
  mid->Name = "q";
  mid->AddChild(std::make_unique<TMavaXMLNode>())->Name = "r";
  EXPECT_EQ(Save(built), (std::vector<std::string>{"<?xml version=\"1.0\"?>", "<p>", "  <q>", "    <r/>", "  </q>", "</p>"}));
}

TEST(XMLParser, FindNextFindChildrenAndDelete) {
  auto doc = Parse("<r><f n=\"1\"><f n=\"2\"/></f><g><f n=\"3\"/></g><f n=\"4\"/></r>");
  TMavaXMLNode* r = doc->Children(0);
  TFasterList<TMavaXMLNode> all;
  r->FindChildren("f", all, true);
  std::string order;
  for (const auto* n : all) {
    std::string v;
    n->GetParameter("n", v, false);
    order += v;
  }
  // The order is that of the document, and a match is searched too: 2 lies inside 1 and comes
  // before 3 and 4.
  EXPECT_EQ(order, "1234");
  TFasterList<TMavaXMLNode> direct;
  r->FindChildren("f", direct, false);
  EXPECT_EQ(direct.Count(), 2);

  TMavaXMLNode* first = r->FindNode("f", false);
  EXPECT_EQ(r->FindNextNode("f", false, first), r->Children(2));
  // The search goes on behind first and passes over what first contains: the result is node 3
  // inside g, not node 2, which is a child of first.
  EXPECT_EQ(r->FindNextNode("f", true, first), r->Children(1)->Children(0));  // inside g
  EXPECT_EQ(r->FindNextNode("f", false, doc.get()), first);                   // not a child: from the start
  EXPECT_EQ(r->FindNextNode("f", false, r->Children(2)), nullptr);

  r->Children(1)->Delete();
  // With g gone, the last f moves from index 2 to index 1.
  ASSERT_EQ(r->Count(), 2);
  EXPECT_EQ(r->Children(1)->Name, "f");
  r->Clear();
  EXPECT_EQ(r->Count(), 0);
  EXPECT_EQ(r->ParameterCount(), 0);
}

TEST(XMLParser, EntitiesAndCharacterReferencesAreDecoded) {
  // Besides the five named entities this covers decimal and hexadecimal references, a capital X,
  // code points that take two and four UTF-8 bytes, a value one above the Unicode limit of 10FFFF,
  // and a reference cut off before its semicolon.
  auto doc = Parse("<n v=\"&lt;a&gt; &amp; &quot;q&quot; &apos;s&apos;\"/>&#60;&#x3C;&#233;&#X1F600; a && b &foo; &#0; &#x110000; &#12");
  std::string v;
  EXPECT_TRUE(doc->Children(0)->GetParameter("v", v, false));
  EXPECT_EQ(v, "<a> & \"q\" 's'");
  // Unknown or invalid references stay as written, so files written before
  // the writer escaped anything read unchanged; "&#0;" is the writer's zero byte.
  EXPECT_EQ(doc->Children(0)->GetText(),
            std::string("<<\xC3\xA9\xF0\x9F\x98\x80 a && b &foo; ") + '\0' + " &#x110000; &#12");
}

TEST(XMLParser, PascalSourceSurvivesARoundTripAndOtherToolsReadIt) {
  const std::string source =
      "begin\n  if (a < b) and (c <> d) then s := '<tag attr=\"1\">' + \"x\" else x := a >= b;\n  q := a & b;\nend.";
  const std::string name = "Unit <1> & \"quoted\" 'it'";
  // A file as another XML tool would write it.
  auto escape = [](const std::string& s) {
    // The apostrophe needs no escape here, since the attribute value is enclosed in double quotes.
    std::string o;
    for (char c : s) {
      switch (c) {
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '&': o += "&amp;"; break;
        case '"': o += "&quot;"; break;
        default: o += c;
      }
    }
    return o;
  };
  // The empty source element stands directly in front of the Pascal text so that the text becomes
  // its own and GetText on source returns it.
  auto doc = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<unit name=\"" + escape(name) + "\"><source/>" + escape(source) + "</unit>");
  TMavaXMLNode* unit = doc->FindNode("unit", false);
  ASSERT_NE(unit, nullptr);
  std::string v;
  EXPECT_TRUE(unit->GetParameter("name", v, false));
  EXPECT_EQ(v, name);
  EXPECT_EQ(unit->FindNode("source", false)->GetText(), source);

  const std::vector<std::string> saved = Save(*doc);
  auto again = std::make_unique<TMavaXMLDocument>();
  again->LoadFromStrings(saved);
  TMavaXMLNode* unit2 = again->FindNode("unit", false);
  ASSERT_NE(unit2, nullptr);
  EXPECT_TRUE(unit2->GetParameter("name", v, false));
  EXPECT_EQ(v, name);
  EXPECT_EQ(unit2->FindNode("source", false)->GetText(), source);
  // Saving the reloaded tree must give identical lines, otherwise a file would change a little
  // with each load and save.
  EXPECT_EQ(Save(*again), saved);

  // Everything above needs just our reader and writer; the tool is asked for only once those
  // checks have run.
  ORLAVO_REQUIRE_TOOL(xmllint, "xmllint", "libxml2-utils");
  const std::string text = Join(saved);
  EXPECT_EQ(XmlLint(text, {"--noout"}).first, 0) << text;
  // libxml2 decodes what we wrote to the same values.
  EXPECT_EQ(XmlLint(text, {"--xpath", "string(/unit/@name)"}).second, name);
  // For libxml2 the string value of unit is all the text inside it, including white space the
  // writer puts around the tags, so the source is looked for within the result and not compared
  // with the whole.
  const std::string leafText = XmlLint(text, {"--xpath", "string(/unit)"}).second;
  EXPECT_NE(leafText.find(source), std::string::npos) << leafText;
}

TEST(XMLParser, WriterOutputOfCodeBuiltTreesIsWellFormed) {
  TMavaXMLDocument doc;
  TMavaXMLNode* root = doc.AddChild(std::make_unique<TMavaXMLNode>());
  root->Name = "project";
  // The title holds all five characters that XML has named entities for, so one missing escape
  // shows up in the reload or in xmllint.
  root->AddParameter("title", "a < b && c > \"d\" 'e'");
  TMavaXMLNode* file = root->AddChild(std::make_unique<TMavaXMLNode>());
  file->Name = "file";
  file->AddParameter("path", "dir/x&y.pas");
  // Readers that drop a "?" behind a quote (the end of a declaration) still
  // read a leading one, which the writer spells as a reference.
  file->AddParameter("query", "?all");
  const std::vector<std::string> lines = Save(doc);
  auto back = std::make_unique<TMavaXMLDocument>();
  back->LoadFromStrings(lines);
  std::string v;
  // Stops the test here if the element is lost, as the next line uses the pointer.
  ASSERT_NE(back->FindNode("file", true), nullptr);
  EXPECT_TRUE(back->FindNode("file", true)->GetParameter("query", v, false));
  EXPECT_EQ(v, "?all");
  EXPECT_TRUE(back->FindNode("project", false)->GetParameter("title", v, false));
  EXPECT_EQ(v, "a < b && c > \"d\" 'e'");

  ORLAVO_REQUIRE_TOOL(xmllint, "xmllint", "libxml2-utils");
  const std::string text = Join(lines);
  EXPECT_EQ(XmlLint(text, {"--noout"}).first, 0) << text;
  EXPECT_EQ(XmlLint(text, {"--xpath", "string(/project/file/@query)"}).second, "?all");
  EXPECT_EQ(XmlLint(text, {"--xpath", "string(/project/@title)"}).second, "a < b && c > \"d\" 'e'");
  EXPECT_EQ(XmlLint(text, {"--xpath", "string(/project/file/@path)"}).second, "dir/x&y.pas");
}

TEST(XMLParser, HostileNestingAndFiles) {
  // 20000 unclosed elements: the reader neither recurses nor builds a tree
  // deeper than MaxDepth.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<a>";
  auto doc = Parse(deep);
  int depth = 0;
  // Follows the last child at every level. The document itself is not counted, so depth is the
  // number of element levels below it.
  for (const TMavaXMLNode* n = doc.get(); n->Count() > 0; n = n->Children(n->Count() - 1)) ++depth;
  EXPECT_EQ(depth, TMavaXMLNode::MaxDepth + 1);
  // Written back, the indentation stops growing: no line of the 20000
  // elements comes to 2000 spaces, and the text reads as the same tree.
  const std::vector<std::string> written = Save(*doc);
  std::size_t longest = 0;
  for (const std::string& l : written) longest = std::max(longest, l.size());
  // The longest line is a four-character tag at the deepest indentation, two spaces for each
  // level; an opening <a> there is one character shorter.
  EXPECT_EQ(longest, 2 * TMavaXMLNode::MaxIndentLevels + std::string("</a>").size());
  TMavaXMLDocument reread;
  reread.LoadFromStrings(written);
  depth = 0;
  for (const TMavaXMLNode* n = &reread; n->Count() > 0; n = n->Children(n->Count() - 1)) ++depth;
  EXPECT_EQ(depth, TMavaXMLNode::MaxDepth + 1);
  doc.reset();  // and frees it without trouble

  TMavaXMLDocument fromFile;
  // A failed load returns false and leaves the document without children; the same object then
  // loads a real file below.
  EXPECT_FALSE(fromFile.LoadFromFile("/nonexistent/unit.xml"));
  EXPECT_EQ(fromFile.Count(), 0);

  // CR LF, LF and CR line ends read alike.
  QTemporaryDir dir;
  const std::string path = dir.filePath("u.xml").toStdString();
  // Binary mode keeps the mixed line ends as written: CR LF twice, a lone CR behind b and a final
  // LF, which ends the last line without starting an empty fifth one.
  std::ofstream(path, std::ios::binary) << "<u>\r\n<s/> a\r\n b \r</u>\n";
  ASSERT_TRUE(fromFile.LoadFromFile(path));
  EXPECT_EQ(fromFile.Source(), (std::vector<std::string>{"<u>", "<s/> a", " b ", "</u>"}));
  // The lines of a text are joined with a line feed and only the outer ends are trimmed, so the
  // blank in front of b survives.
  EXPECT_EQ(fromFile.FindNode("s", true)->GetText(), "a\n b");
}
