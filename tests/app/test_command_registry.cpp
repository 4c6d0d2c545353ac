/*
 * Checks the command registry together with the free functions that decide which commands are
 * enabled and how recent files are captioned. The registry test runs commands through Execute and
 * watches their effects in captured locals, while the state functions are pure input-to-output
 * tables.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/MavaCommandRegistry.h"

namespace {

TEST(CommandRegistry, ExecuteRunsEnabledCommandsAndCatchesTheirExceptions) {
  TMavaCommandRegistry R;
  int Runs = 0;
  bool Enabled = false;
  std::vector<std::string> Caught;
  // E is null when the thrown object is not a std::exception, as with the int below, so it must be
  // tested before what() is called.
  R.OnException = [&](const std::exception* E, const std::string& Where) {
    Caught.push_back(Where + ":" + (E ? E->what() : "?"));
  };
  // State captures Enabled by reference, so changing the variable between two Execute calls
  // changes the outcome without registering the command again.
  R.Add("a", "&A", "&File", [&] { ++Runs; }).State = [&] { return TMavaCommandState{Enabled, false, true}; };
  R.Add("boom", "", "&Edit", [] { throw std::runtime_error("bad"); });
  R.Add("int", "", "&Edit", [] { throw 42; });
  R.Add("b", "", "&File", nullptr);
  EXPECT_FALSE(R.Execute("a"));  // disabled
  Enabled = true;
  EXPECT_TRUE(R.Execute("a"));
  EXPECT_EQ(Runs, 1);
  EXPECT_FALSE(R.Execute("missing"));
  EXPECT_FALSE(R.Execute("boom"));
  EXPECT_FALSE(R.Execute("int"));
  // Exactly two entries: refusing the disabled or the missing command reports no exception.
  EXPECT_EQ(Caught, (std::vector<std::string>{"boom:bad", "int:?"}));
  // Menus come in order of first use without repeats, so "b" adds no second "&File".
  EXPECT_EQ(R.Menus(), (std::vector<std::string>{"&File", "&Edit"}));
  EXPECT_THROW(R.Add("a", "", "", nullptr), std::logic_error);
}

TEST(CommandRegistry, SaveAndSaveAsFollowTheModelState) {
  struct TCase {
    TMavaFileCommandInput In;
    bool SaveAs, Save;
  };
  // Any of the first three flags enables Save As; Save also needs the fourth to be false.
  const std::vector<TCase> Cases = {
      {{false, false, false, false}, false, false},  // a new, empty model
      {{true, false, false, false}, true, true},
      {{false, true, false, false}, true, true},
      {{false, false, true, false}, true, true},
      {{false, false, true, true}, true, false},  // read-only: only Save As
      {{true, true, true, true}, true, false},
      {{false, false, false, true}, false, false},
  };
  for (const TCase& C : Cases) {
    const TMavaFileCommandStates S = FileCommandStates(C.In);
    EXPECT_EQ(S.SaveAs, C.SaveAs);
    EXPECT_EQ(S.Save, C.Save);
  }
}

TEST(CommandRegistry, SelectionCommandsNeedSomethingToActOn) {
  struct TCase {
    TMavaSelectionCommandInput In;
    bool Deselect, Copy, DeleteLayers;
  };
  // Deleting layers needs an empty layer and more than one layer in all: 2 with 1 empty passes, 1
  // with 1 empty does not.
  const std::vector<TCase> Cases = {
      {{0, false, 0, 1, 0}, false, false, false},  // nothing selected, one layer in use
      {{0, false, 0, 1, 1}, false, false, false},  // the only layer is empty: it stays
      {{0, true, 0, 1, 0}, true, false, false},    // an active point alone
      {{3, false, 0, 2, 0}, true, false, false},   // edges selected, no face
      {{2, false, 2, 2, 1}, true, true, true},
      {{0, false, 0, 3, 3}, false, false, true},  // all empty: all but one go
  };
  for (const TCase& C : Cases) {
    const TMavaSelectionCommandStates S = SelectionCommandStates(C.In);
    EXPECT_EQ(S.DeselectAll, C.Deselect);
    EXPECT_EQ(S.CopyFaces, C.Copy);
    EXPECT_EQ(S.DeleteEmptyLayers, C.DeleteLayers);
  }
}

TEST(CommandRegistry, RecentFileCaptionsNumberEscapeAndMarkClaims) {
  // The index counts from zero and the caption from one. Numbers 1 to 9 get a mnemonic, 10 does
  // not, and an ampersand in the path is doubled so that it isn't taken for one.
  EXPECT_EQ(RecentFileCaption(0, "/m/Hull.ovm", false, ""), "&1 /m/Hull.ovm");
  EXPECT_EQ(RecentFileCaption(9, "/m/A&B.ovm", false, ""), "10 /m/A&&B.ovm");
  EXPECT_EQ(RecentFileCaption(1, "/m/x.ovm", true, "ann"), "&2 /m/x.ovm (in use by ann)");
  EXPECT_EQ(RecentFileCaption(1, "/m/x.ovm", true, ""), "&2 /m/x.ovm (in use by another user)");
}

}  // namespace
