/*
 * Turns written DXF text into groups the tests can compare, gives the entity reader a simple
 * segment to build, and has outside programs read the same files. DxfSectionNames and DxfSection
 * both work on the flat pair list from DxfGroups, so a malformed group code fails the test there
 * first. The two tool runners return false when their tool can't be found, and callers leave the
 * test early on that. Whether a missing tool also counts as a failure is decided by
 * OutsideToolsRequired.
 */
#include "DxfTestSupport.h"

#include <gtest/gtest.h>

#include "support/OutsideTools.h"

// The last digit of the code picks the end point and its tens pick the axis. Code 21 gives 21 % 10
// = 1, so B, and lies between 20 and 30, so B.Y becomes the value. A number that doesn't parse
// sets Error and leaves the point as it was.
void TDxfTestSegment::ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value,
                                std::string_view PreviousValue, bool& Error) {
  TMavaDXF2000Entity::ReadGroup(Code, PreviousCode, Value, PreviousValue, Error);
  double v = 0.0;
  if ((Code == 10 || Code == 20 || Code == 30 || Code == 11 || Code == 21 || Code == 31)) {
    if (!DXFParseReal(Value, v)) {
      Error = true;
      return;
    }
    T3DCoordinate& p = Code % 10 == 0 ? A : B;
    (Code < 20 ? p.X : Code < 30 ? p.Y : p.Z) = v;
  }
}

std::unique_ptr<TMavaDXF2000Entity> TDxfTestContainer::CreateChild(std::string_view Name) {
  if (Name == "LINE") return DXFCreate<TDxfTestSegment>(this);
  return nullptr;
}

std::vector<std::pair<int, std::string>> DxfGroups(const std::string& Text) {
  TDXFLines lines{std::string(Text)};
  std::vector<std::pair<int, std::string>> groups;
  // Steps over code and value lines together; an unpaired last line is dropped without a failure.
  for (int i = 1; i + 1 <= lines.Count(); i += 2) {
    std::int32_t code = 0;
    EXPECT_TRUE(DXFParseGroupCode(lines.Line(i), code)) << "line " << i;
    groups.emplace_back(code, std::string(lines.Line(i + 1)));
  }
  return groups;
}

std::vector<std::string> DxfSectionNames(const std::string& Text) {
  std::vector<std::string> names;
  const auto groups = DxfGroups(Text);
  for (std::size_t i = 0; i + 1 < groups.size(); ++i)
    if (groups[i] == std::pair<int, std::string>{0, "SECTION"}) names.push_back(groups[i + 1].second);
  return names;
}

std::vector<std::pair<int, std::string>> DxfSection(const std::string& Text, const std::string& Name) {
  const auto groups = DxfGroups(Text);
  std::vector<std::pair<int, std::string>> out;
  for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
    if (groups[i] != std::pair<int, std::string>{0, "SECTION"} || groups[i + 1].second != Name) continue;
    // Starts behind the name pair and stops before ENDSEC, so neither is in the result. Sections
    // that share the name are joined in file order.
    for (std::size_t j = i + 2; j < groups.size() && groups[j] != std::pair<int, std::string>{0, "ENDSEC"}; ++j)
      out.push_back(groups[j]);
  }
  return out;
}

bool RunEzdxf(const std::string& Script, const QStringList& Args, std::string& Out) {
  const QString python = FindOutsideTool("/usr/bin/python3");
  if (python.isEmpty()) {
    if (OutsideToolsRequired()) ADD_FAILURE() << "python3 is missing";
    return false;
  }
  const TToolRun probe = RunOutsideTool(python, {"-c", "import ezdxf"});
  if (!probe.Ok()) {
    if (OutsideToolsRequired()) ADD_FAILURE() << "python3-ezdxf is missing: " << probe.Report();
    return false;
  }
  QStringList args{"-c", QString::fromStdString(Script)};
  args += Args;
  const TToolRun run = RunOutsideTool(python, args);
  EXPECT_TRUE(run.Ok()) << run.Report();
  Out = run.Out.toStdString();
  return run.Ok();
}

bool RunOgrinfo(const QString& File, std::string& Out, long& FeatureCount) {
  FeatureCount = -1;
  const QString ogrinfo = FindOutsideTool("ogrinfo");
  if (ogrinfo.isEmpty()) {
    if (OutsideToolsRequired()) ADD_FAILURE() << "ogrinfo (Debian package gdal-bin) is missing";
    return false;
  }
  const TToolRun run = RunOutsideTool(ogrinfo, {"-ro", "-al", "-so", File});
  EXPECT_TRUE(run.Ok()) << run.Report();
  Out = run.Out.toStdString();
  const std::string key = "Feature Count: ";
  const std::size_t at = Out.find(key);
  // Stays -1 when the summary has no count, which keeps "no layer reported" apart from a count of
  // 0.
  if (at != std::string::npos) FeatureCount = std::strtol(Out.c_str() + at + key.size(), nullptr, 10);
  // Opened by GDAL's DXF driver, not by some other one.
  EXPECT_NE(Out.find("using driver `DXF' successful"), std::string::npos) << Out;
  return run.Ok();
}
