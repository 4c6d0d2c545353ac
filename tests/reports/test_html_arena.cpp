// The memory of a parsed report: nodes, child lists and word lists live in
// the document's arena. What matters is that no node is freed under its
// owner and that a tree edited for a long time does not make the arena grow.
// The sanitisers of the test build report a node freed too early (use after
// free) and an arena that never goes (leak).
#include <gtest/gtest.h>

#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLViewer.h"

TEST(HTMLArena, NodesTakenOutOutliveTheirDocument) {
  auto viewer = TMavaHTMLViewer::Create();
  viewer->ParseDocument("<html><body><p>kept <b>bold</b> words</p><table><tr><td>1.5</td></tr></table></body></html>");
  ASSERT_TRUE(viewer->Body);
  ASSERT_EQ(viewer->Body->ChildCount(), 2);
  std::unique_ptr<TMavaHTMLobject> paragraph = viewer->Body->DeleteChild(0);
  // A new document in the same viewer, then no viewer at all: the paragraph
  // and its runs stay readable until their owner lets them go.
  viewer->ParseDocument("<html><body><p>second</p></body></html>");
  std::unique_ptr<TMavaHTMLobject> second = viewer->Body->DeleteChild(0);
  viewer.reset();
  // (A paragraph's plain text stands on lines of its own.)
  EXPECT_EQ(paragraph->PlainText(), "\r\nkept bold words\r\n");
  EXPECT_EQ(second->PlainText(), "\r\nsecond\r\n");
  // A node of a gone document still takes children of another.
  auto other = TMavaHTMLViewer::Create();
  other->ParseDocument("<html><body><p>third</p></body></html>");
  paragraph->AddChild(other->Body->DeleteChild(0));
  other.reset();
  EXPECT_EQ(paragraph->PlainText(), "\r\nkept bold words \r\nthird\r\n");
}

TEST(HTMLArena, FreedPiecesAreTakenAgain) {
  auto viewer = TMavaHTMLViewer::Create();
  viewer->ParseDocument("<html><body><p>x</p></body></html>");
  TMavaHTMLArena* arena = viewer->DocumentArena();
  const std::size_t blocks = arena->BlockBytes();
  const std::size_t live = arena->LiveCount();
  // Runs made and dropped many times over (as an editor of the tree would)
  // take the same pieces again: the blocks do not grow.
  for (int i = 0; i < 20000; ++i) {
    auto run = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(viewer->Body);
    run->AddText("some words of a run");
    viewer->Body->AddChild(std::move(run));
    viewer->Body->DeleteChild(viewer->Body->ChildCount() - 1);
  }
  EXPECT_EQ(arena->BlockBytes(), blocks);
  EXPECT_EQ(arena->LiveCount(), live);
}

TEST(HTMLArena, SideRecordsAndChildListsGoWithTheirNode) {
  auto viewer = TMavaHTMLViewer::Create();
  viewer->ParseDocument("<html><body><p>x</p></body></html>");
  TMavaHTMLArena* arena = viewer->DocumentArena();
  const std::size_t live = arena->LiveCount();
  {
    // A node with everything a side record holds and a child list grown
    // several times over.
    auto node = TMavaHTMLobject::MakeNode<TMavaHTML_B>(viewer->Body, "STRONG");
    node->AddAttribute("CLASS", "note");
    node->SetTitle("Caption");
    node->SetInlineStyle(TMavaHTMLobject::MakeNode<TMavaHTML_Style>(viewer.get()));
    node->InlineStyle()->AddAttribute("COLOR", "red");
    for (int i = 0; i < 40; ++i) {
      auto run = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(node.get());
      run->AddText(std::to_string(i));
      node->AddChild(std::move(run));
    }
    // Taking a child out of the middle keeps the others in their order.
    std::unique_ptr<TMavaHTMLobject> taken = node->DeleteChild(17);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->PlainText(), "17");
    ASSERT_EQ(node->ChildCount(), 39);
    EXPECT_EQ(node->Child(16)->PlainText(), "16");
    EXPECT_EQ(node->Child(17)->PlainText(), "18");
    EXPECT_EQ(node->Child(38)->PlainText(), "39");
    // Clearing drops the content and keeps the element's own name.
    node->Clear();
    EXPECT_EQ(node->ChildCount(), 0);
    EXPECT_TRUE(node->Attributes().empty());
    EXPECT_TRUE(node->Title().empty());
    EXPECT_FALSE(node->InlineStyle());
    EXPECT_EQ(node->TagName(), "STRONG");
    node->AddAttribute("CLASS", "again");
    node->AddChild(std::move(taken));
  }
  // Every piece the node, its record, its lists and its children took is
  // back in the arena.
  EXPECT_EQ(arena->LiveCount(), live);
}

TEST(HTMLArena, WordsStayWhenTheTextsTheyWereMadeFromGo) {
  // Words view the document they were parsed from and the copies their runs
  // keep; merging runs of two documents, dropping one, and text handed in
  // from a string that goes leave every word readable (the sanitisers
  // watch the reads).
  auto first = TMavaHTMLViewer::Create();
  first->ParseDocument("<html><body><p>alpha &amp; beta</p></body></html>");
  auto second = TMavaHTMLViewer::Create();
  second->ParseDocument("<html><body><p>gamma</p></body></html>");
  TMavaHTML_TEXT* into = second->Body->Child(0)->FirstTextRun();
  ASSERT_NE(into, nullptr);
  into->AppendRun(std::move(*first->Body->Child(0)->FirstTextRun()));
  first.reset();
  {
    std::string passing = " delta";
    into->AddText(passing);
    passing.assign(passing.size(), '#');
  }
  into->AppendWord(std::string(" epsilon"), 0);
  EXPECT_EQ(into->PlainText(), "gammaalpha & beta delta epsilon");

  // Runs outside any viewer keep their own copies.
  auto loose = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(nullptr);
  loose->AddText(std::string("loose words"));
  auto other = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(nullptr);
  other->AppendRun(*loose);
  loose.reset();
  into->AppendRun(std::move(*other));
  other.reset();
  EXPECT_EQ(into->PlainText(), "gammaalpha & beta delta epsilonloose words");
}

TEST(HTMLArena, ANodeTakenOutForgetsTheTreeItLeft) {
  // A node taken out belongs to no tree: children made for it after its
  // viewer and former parent are gone come from its own arena, and it asks
  // nothing of either (the sanitisers watch the reads).
  auto viewer = TMavaHTMLViewer::Create();
  viewer->ParseDocument("<html><body><pre><p>kept words</p></pre></body></html>");
  ASSERT_TRUE(viewer->Body);
  TMavaHTMLobject* pre = viewer->Body->Child(0);
  ASSERT_EQ(pre->ChildCount(), 1);
  std::unique_ptr<TMavaHTMLobject> paragraph = pre->DeleteChild(0);
  EXPECT_EQ(paragraph->Parent, nullptr);
  EXPECT_EQ(paragraph->Viewer(), nullptr);
  TMavaHTML_TEXT* run = paragraph->FirstTextRun();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->Viewer(), nullptr);
  EXPECT_FALSE(run->IsInPre());
  viewer.reset();
  auto added = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(paragraph.get());
  EXPECT_EQ(added->Arena(), paragraph->Arena());
  added->AddText("and more");
  paragraph->AddChild(std::move(added));
  EXPECT_EQ(paragraph->StyleElement(), nullptr);
  EXPECT_EQ(paragraph->PlainText(), "\r\nkept words and more\r\n");
  // Put back into a tree, it belongs to that tree's viewer again.
  auto other = TMavaHTMLViewer::Create();
  other->ParseDocument("<html><body><p>x</p></body></html>");
  other->Body->AddChild(std::move(paragraph));
  EXPECT_EQ(other->Body->Child(1)->Viewer(), other.get());
  EXPECT_EQ(other->Body->Child(1)->FirstTextRun()->Viewer(), other.get());
}

TEST(HTMLArena, WordsInsertedByCodeKeepTheWordsAroundThem) {
  auto viewer = TMavaHTMLViewer::Create();
  viewer->ParseDocument("<html><body><p>x</p></body></html>");
  auto run = TMavaHTMLobject::MakeNode<TMavaHTML_TEXT>(viewer->Body);
  run->AppendMarks(fmBoldOn);
  run->AppendWord(std::string("abc"), 0);
  run->AppendWord(std::string("def"), 0);
  // Marks inside the run stand before their word; marks in front join the
  // leading marks.
  run->InsertWord(2, {}, fmItalicOn);
  run->InsertWord(1, std::string("new"), 0);
  run->InsertMarks(fmUnderlineOn);
  EXPECT_EQ(run->PlainText(), "newabcdef");
  EXPECT_EQ(run->WordCount(), 5);
  EXPECT_EQ(run->Words[0].Flags, fmBoldOn | fmUnderlineOn);
  EXPECT_EQ(run->Words[3], (THTMLFormattedString{{}, fmItalicOn}));
  EXPECT_EQ(run->Words[4].Text, "def");
}
