// What the XML writer emits reads back to the same tree: blanks and control
// characters at the ends of values and texts, declarations, names the reader
// could not take as they are; and reading a file costs memory by its size.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fstream>
#include <memory>

#include "foundation/MavaXMLParser.h"
#include "support/PeakMemory.h"
#include "support/XmlTrees.h"

namespace {

std::unique_ptr<TMavaXMLDocument> Read(const std::vector<std::string>& Lines) {
  auto doc = std::make_unique<TMavaXMLDocument>();
  doc->LoadFromStrings(Lines);
  return doc;
}

std::vector<std::string> Write(const TMavaXMLNode& Node) {
  std::vector<std::string> lines;
  Node.SaveToStrings(lines);
  return lines;
}

std::string Join(const std::vector<std::string>& Lines) {
  std::string text;
  for (const auto& l : Lines) text += l + "\n";
  return text;
}

// Every byte as a decimal character reference.
std::string AsReferences(const std::string& S) {
  std::string out;
  for (unsigned char c : S) out += "&#" + std::to_string(c) + ";";
  return out;
}

// Reads Lines, writes and reads again: the second tree must equal the first,
// and writing it gives the same lines (the output is a fixed point).
void ExpectStableRoundTrip(const std::vector<std::string>& Lines) {
  auto first = Read(Lines);
  const std::vector<std::string> written = Write(*first);
  auto second = Read(written);
  EXPECT_EQ(XmlTreeDifference(*first, *second), "") << Join(written);
  EXPECT_EQ(Write(*second), written);
}

std::string XmlLintXPath(const std::string& Text, const std::string& XPath, int& ExitCode) {
  QTemporaryDir dir;
  const QString file = dir.filePath("doc.xml");
  std::ofstream(file.toStdString(), std::ios::binary) << Text;
  QProcess lint;
  lint.start("xmllint", {"--xpath", QString::fromStdString(XPath), file});
  ExitCode = lint.waitForFinished(20000) ? lint.exitCode() : -1;
  std::string out = lint.readAllStandardOutput().toStdString();
  if (!out.empty() && out.back() == '\n') out.pop_back();  // xmllint ends its output with a line feed
  return out;
}

}  // namespace

TEST(XMLRoundTrip, BlanksAndControlCharactersAtTheEndsSurvive) {
  const std::string cases[] = {"  lead",  "trail  ", "\tboth\t", " ",     "\n\nlines\n", "a\rb",
                               "\x01x\x1f", "mid\x02dle", std::string("z\0ro", 4), " ?q", "  "};
  const bool lint = !QStandardPaths::findExecutable("xmllint").isEmpty();
  for (const std::string& s : cases) {
    SCOPED_TRACE(testing::PrintToString(s));
    // Another writer's file spells them as references.
    auto doc = Read({"<r v=\"" + AsReferences(s) + "\"><t/>" + AsReferences(s) + "</r>"});
    std::string v;
    ASSERT_TRUE(doc->Children(0)->GetParameter("v", v, true));
    EXPECT_EQ(v, s);
    EXPECT_EQ(doc->FindNode("t", true)->GetText(), s);
    // Ours reads back the same.
    const std::vector<std::string> written = Write(*doc);
    auto back = Read(written);
    EXPECT_EQ(XmlTreeDifference(*doc, *back), "") << Join(written);
    // libxml2 reads our spelling of XML 1.0 characters to the same value.
    bool xml10 = true;
    for (unsigned char c : s) xml10 = xml10 && (c >= ' ' || c == '\t' || c == '\n' || c == '\r');
    if (lint && xml10) {
      int rc = 0;
      EXPECT_EQ(XmlLintXPath(Join(written), "string(/r/@v)", rc), s);
      EXPECT_EQ(rc, 0);
    }
  }
  // Literal white space around a value or text is still dropped on reading.
  auto spaced = Read({"<r v=\"  x  \">", "  text  ", "</r>"});
  std::string v;
  spaced->Children(0)->GetParameter("v", v, true);
  EXPECT_EQ(v, "x");
  EXPECT_EQ(spaced->Children(0)->GetText(), "text");
}

TEST(XMLRoundTrip, DeclarationsAndNamesStartingWithAQuestionMark) {
  // A declaration without attributes keeps its name over repeated saves.
  auto bare = Read({"<?xml?>", "<r/>"});
  ASSERT_EQ(bare->Count(), 2);
  EXPECT_EQ(bare->Children(0)->Name, "?xml");
  EXPECT_EQ(Write(*bare), (std::vector<std::string>{"<?xml?>", "<r/>"}));
  auto spaced = Read({"<?xml version=\"1.0\" ?>"});
  EXPECT_EQ(spaced->Children(0)->Name, "?xml");
  EXPECT_EQ(Write(*spaced), (std::vector<std::string>{"<?xml version=\"1.0\"?>"}));

  // An element whose name begins with "?" but which holds children keeps them.
  auto odd = Read({"<?foo><a/><b/></?foo>"});
  ASSERT_EQ(odd->Count(), 1);
  EXPECT_EQ(odd->Children(0)->Name, "?foo");
  EXPECT_EQ(odd->Children(0)->Count(), 2);
  ExpectStableRoundTrip({"<?foo><a/><b/></?foo>"});
  ExpectStableRoundTrip({"<?foo? junk><a/></?foo>", "<?" "?>", "<?a?/>", "<? ?>"});

  // Built by code: a name that would read as a declaration with children.
  TMavaXMLDocument doc;
  TMavaXMLNode* node = doc.AddChild(std::make_unique<TMavaXMLNode>());
  node->Name = "?both?";
  node->AddChild(std::make_unique<TMavaXMLNode>())->Name = "child";
  auto back = Read(Write(doc));
  ASSERT_EQ(back->Count(), 1);
  EXPECT_EQ(back->Children(0)->Name, "?both_");
  EXPECT_EQ(back->Children(0)->Count(), 1);
}

TEST(XMLRoundTrip, NamesTheReaderCannotTakeAreWrittenInItsSpelling) {
  TMavaXMLDocument doc;
  TMavaXMLNode* node = doc.AddChild(std::make_unique<TMavaXMLNode>());
  node->Name = "x\x01y z";
  node->AddParameter("a b", "1");
  node->AddParameter("q\"r'", "2");
  node->AddParameter("k=v", "3");
  node->AddParameter("tab\tbed", "4");
  node->AddChild(std::make_unique<TMavaXMLNode>())->Name = "";
  const std::vector<std::string> written = Write(doc);
  auto back = Read(written);
  ASSERT_EQ(back->Count(), 1);
  const TMavaXMLNode* n = back->Children(0);
  EXPECT_EQ(n->Name, "x_y_z");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a_b", "1"}, {"q_r_", "2"}, {"k_v", "3"}, {"tab_bed", "4"}};
  ASSERT_EQ(n->ParameterCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(n->Parameters()[i].Name, expected[i].first);
    EXPECT_EQ(n->Parameters()[i].Value, expected[i].second);
  }
  ASSERT_EQ(n->Count(), 1);
  EXPECT_EQ(n->Children(0)->Name, "_");
  EXPECT_EQ(Write(*back), written);

  // Names like these read from a file are taken in the same spelling.
  ExpectStableRoundTrip({"<a\tb c\"d=\"1\" e\x01=\"2\">", "<x\x02/>", "</a>"});
  ExpectStableRoundTrip({"<r a=\"1\"b=\"2\" =\"3\" \"q\"=\"4\"/>", "<!-- note --><n/>"});

  if (QStandardPaths::findExecutable("xmllint").isEmpty()) GTEST_SKIP() << "xmllint not installed";
  int rc = 0;
  EXPECT_EQ(XmlLintXPath(Join(written), "string(/x_y_z/@q_r_)", rc), "2");
  EXPECT_EQ(rc, 0) << Join(written);
}

TEST(XMLRoundTrip, LoadFromFileTakesMemoryByTheFileSize) {
  QTemporaryDir dir;
  const std::string small = dir.filePath("small.xml").toStdString();
  // From a few bytes to a few hundred kilobytes, the memory a read takes
  // follows the file (the bytes, the lines, the tree), never a fixed
  // chunk of a megabyte.
  for (const std::size_t Repeats : {std::size_t(0), std::size_t(10), std::size_t(10000)}) {
    std::string Text = "<a/>\n";
    if (Repeats > 0) {
      Text = "<unit name=\"u\">";
      for (std::size_t i = 0; i < Repeats; ++i) Text += "<source/>begin end.\n";
      Text += "</unit>\n";
    }
    std::ofstream(small, std::ios::binary | std::ios::trunc) << Text;
    TPeakMemory memory;
    TMavaXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(small));
    ASSERT_EQ(doc.Count(), 1);
    if (TPeakMemory::Available()) {
      EXPECT_LT(memory.LargestBlock(), 64 * Text.size() + 8192) << Text.size();
      EXPECT_LT(memory.Peak(), 64 * Text.size() + 65536) << Text.size();
    }
  }
  // A (sparse) file beyond the limit is refused without reading it.
  const QString big = dir.filePath("big.xml");
  QFile f(big);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.resize(TMavaXMLDocument::MaxFileSize + 1));
  f.close();
  TMavaXMLDocument doc;
  EXPECT_FALSE(doc.LoadFromFile(big.toStdString()));
  EXPECT_EQ(doc.Count(), 0);
}
