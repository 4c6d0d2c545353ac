/*
 * Checks how ParseCommandLine turns an argument list into a start kind, flags and file names. A
 * table pairs each list with its full expected result, and one loop compares field by field, so a
 * row also fails when a value lands in a field that should stay empty. The wording of an error is
 * checked separately after the loop.
 */
#include <gtest/gtest.h>

#include "app/MavaCommandLine.h"

namespace {

// Rows are filled by position, and Model, Output and Project are all strings, so swapping two of
// them still compiles.
struct TCase {
  std::vector<std::string> Args;
  TMavaStartKind Kind;
  bool SafeMode;
  std::string Model, Output, Project;
  bool Log;
  bool Error;
};

TEST(CommandLine, ArgumentsSelectTheKindOfStart) {
  using K = TMavaStartKind;
  const std::vector<TCase> Cases = {
      {{}, K::Normal, false, "", "", "", false, false},
      {{"hull.ovm"}, K::Normal, false, "hull.ovm", "", "", false, false},
      {{"/a b/Hull.OVM"}, K::Normal, false, "/a b/Hull.OVM", "", "", false, false},
      // A single argument of another kind, or a second one, is ignored.
      {{"hull.part"}, K::Normal, false, "", "", "", false, false},
      {{".ovm"}, K::Normal, false, "", "", "", false, false},
      {{"a.ovm", "b.ovm"}, K::Normal, false, "", "", "", false, false},
      {{"--safe-mode"}, K::Normal, true, "", "", "", false, false},
      {{"--safe-mode", "hull.ovm"}, K::Normal, true, "hull.ovm", "", "", false, false},
      {{"-OutVer", "v.txt"}, K::OutputVersion, false, "", "v.txt", "", false, false},
      // -OutVer is exact case; without a file it is an ordinary start.
      {{"-outver", "v.txt"}, K::Normal, false, "", "", "", false, false},
      {{"-OutVer"}, K::Normal, false, "", "", "", false, false},
      {{"-R", "\"/s/run.ovp\"", "-L"}, K::Script, false, "", "", "/s/run.ovp", true, false},
      {{"-r", "/s/run.OVP"}, K::Script, false, "", "", "/s/run.OVP", false, false},
      {{"-r", "/s/run.ovs"}, K::Script, false, "", "", "/s/run.ovs", false, true},
      {{"-r"}, K::Script, false, "", "", "", false, true},
  };
  for (const TCase& C : Cases) {
    std::string Label;
    for (const auto& A : C.Args) Label += "[" + A + "]";
    // The brackets keep argument boundaries visible in a failure: {"-r", "x"} is traced as
    // [-r][x].
    SCOPED_TRACE(Label);
    const TMavaCommandLine L = ParseCommandLine(C.Args);
    EXPECT_EQ(L.Kind, C.Kind);
    EXPECT_EQ(L.SafeMode, C.SafeMode);
    EXPECT_EQ(L.ModelFile, C.Model);
    EXPECT_EQ(L.OutputFile, C.Output);
    EXPECT_EQ(L.ScriptProject, C.Project);
    EXPECT_EQ(L.SaveRunLog, C.Log);
    // Only the presence of an error is compared; a failed script start still has Kind Script.
    EXPECT_EQ(!L.Error.empty(), C.Error);
  }
  EXPECT_EQ(ParseCommandLine({"-r", "x.ovs"}).Error, "x.ovs is not a valid script project");
}

}  // namespace
