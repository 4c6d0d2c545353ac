/*
 * Turns a version, held as an index into one table of names, into display text and into major and
 * minor numbers, and decides which file versions are accepted. The text is cut from the table's
 * name and the numbers are parsed back out of that text, so the spelling of an entry decides its
 * numbers. Nothing is kept between calls, but an index beyond the table raises an error dialog
 * wherever the silent form is not used.
 */
#include "foundation/MavaVersionUnit.h"

#include <charconv>

#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {
// Indexed by the version value itself, so the order must match the version constants. With fewer
// names than VersionCount the rest would be null pointers, from which VersionToString cannot build
// a string. The two-character prefix is cut off unread, so its case does not matter.
const char* const kVersionNames[VersionCount] = {
    "Fv100", "Fv110", "Fv120", "Fv130", "Fv140", "Fv150", "Fv160", "Fv165", "Fv170", "Fv180",
    "Fv190", "Fv191", "Fv195", "Fv198", "Fv200", "Fv201", "Fv210", "Fv220", "Fv230", "Fv240",
    "Fv250", "Fv260", "Fv299", "Fv300", "Fv310", "Fv311", "Fv312", "Fv313", "Fv314", "Fv320",
    "Fv321", "Fv322", "Fv323", "Fv324", "Fv325", "Fv330", "Fv331", "Fv332", "Fv333", "Fv334",
    "Fv335", "Fv336", "Fv337", "Fv338", "Fv339", "Fv340", "Fv341", "Fv342", "Fv343", "Fv344",
    "Fv345", "Fv346", "Fv347", "Fv348", "Fv349", "Fv350", "Fv351", "Fv352", "Fv353", "Fv354",
    "Fv355", "Fv356", "Fv357", "Fv358", "Fv359", "Fv360", "Fv361", "Fv362", "Fv363", "Fv364",
    "Fv365", "Fv366", "Fv367", "Fv368", "Fv369", "Fv370", "Fv371", "Fv372", "Fv373", "Fv374",
    "Fv375", "Fv376", "Fv377", "Fv378", "Fv379", "Fv380", "Fv381", "Fv382", "Fv383", "Fv384",
    "Fv400", "Fv401", "Fv402", "Fv403", "Fv404", "Fv405", "Fv406", "Fv407", "Fv408", "Fv409",
    "Fv410", "Fv411", "Fv412", "Fv413", "Fv414", "Fv415", "Fv416", "Fv417", "Fv418", "Fv419",
    "Fv420", "Fv421", "Fv422", "Fv423", "Fv424", "Fv425", "Fv426", "Fv427", "Fv428", "Fv429",
    "Fv430", "Fv431", "Fv432", "Fv433", "Fv434", "Fv435", "Fv436", "Fv437", "Fv438", "Fv439",
    "Fv440", "Fv441", "Fv442", "Fv443", "Fv444", "Fv445", "Fv446", "Fv447", "Fv448", "Fv449",
    "Fv450", "Fv451", "Fv452", "Fv453", "Fv454", "Fv455", "Fv456", "Fv500", "Fv505", "Fv506",
    "Fv507", "Fv508", "Fv509", "Fv510", "Fv511", "Fv512", "Fv513", "Fv514", "Fv515", "Fv516",
    "Fv517", "Fv518", "Fv519", "Fv520", "Fv521", "Fv522", "Fv523", "Fv524", "Fv525", "Fv526",
    "Fv600", "Fv601", "Fv602", "Fv603", "Fv604", "Fv605", "Fv606", "Fv607", "Fv608", "Fv609",
    "Fv610", "Fv611", "Fv612", "Fv613", "Fv614", "Fv615", "Fv616", "Fv617", "Fv618", "Fv619",
    "Fv620", "Fv621", "Fv622", "Fv623", "Fv624", "Fv625", "Fv626", "Fv627", "Fv628", "Fv629",
    "Fv630", "Fv631", "Fv632", "Fv633", "Fv634", "Fv635", "Fv700", "Fv701", "Fv702", "Fv703",
    "Fv704", "Fv705", "Fv706", "Fv707", "Fv708", "Fv709", "Fv710", "Fv711", "Fv712", "Fv713",
    "Fv714", "Fv715", "Fv716", "Fv717", "Fv718", "Fv719", "Fv720", "Fv721", "Fv722", "Fv723",
    "Fv800", "Fv801", "Fv802", "Fv803", "Fv804", "Fv805", "Fv806", "Fv807", "Fv808", "Fv809",
    "Fv810", "Fv811", "Fv812", "Fv813", "Fv814", "Fv815", "Fv816", "Fv817", "Fv900", "Fv901",
    "Fv910", "Fv911", "Fv912", "Fv913", "Fv914", "Fv920", "Fv921", "Fv922", "Fv923", "Fv924",
    "Fv930", "Fv931", "Fv932", "Fv933", "Fv934", "Fv935", "Fv936", "Fv937", "Fv938", "Fv939",
    "Fv1010", "Fv1011", "Fv1012", "Fv1013", "Fv1020", "Fv1021", "Fv1022", "Fv1023", "Fv1024",
    "Fv1030", "Fv1031", "Fv1032", "Fv1033", "Fv1110", "Fv1111", "Fv1112", "Fv1120", "Fv1121",
    "Fv1122", "Fv1123", "Fv1124", "Fv1130", "Fv1131", "Fv1132", "Fv1133", "Fv1134", "Fv1135",
    "Fv1140", "Fv1201", "Fv1210", "Fv1211", "Fv1212", "Fv1220", "Fv1221", "Fv1222", "Fv1223",
    "Fv1224", "Fv1230", "Fv1300", "Fv1301", "Fv1302", "Fv1310", "Fv1311", "Fv1312", "Fv1320",
    "Fv1321", "Fv1322", "Fv1323", "Fv1330", "fv1331", "Fv1340", "Fv1350", "Fv1352", "Fv1353",
    "Fv1354", "Fv1355", "Fv1410", "Fv1411", "Fv1412", "Fv1413", "Fv1414", "Fv1420", "Fv1421",
    "Fv1422", "Fv1430", "Fv1431", "Fv1440", "Fv1441", "Fv1501", "Fv1502", "Fv1510", "Fv1511",
    "Fv1512", "Fv1513", "Fv1514", "Fv1515", "Fv1516", "Fv1517", "Fv1520", "Fv1521", "Fv1522",
    "Fv1523", "Fv1530", "Fv1531", "FV1540", "Fv1541", "Fv1542", "Fv1543", "Fv1544", "Fv1545",
    "Fv1610", "Fv1611", "Fv1612", "Fv1613", "Fv1614", "Fv1615", "Fv1616", "Fv1617", "Fv1620",
    "Fv1621", "Fv1622", "Fv1623", "Fv1630", "Fv1631", "Fv1632", "Fv1633", "Fv1634", "Fv1635",
    "Fv1640", "Fv1641", "Fv1642", "Fv1643", "Fv1644", "Fv1645", "fv1710"
};

// Whole decimal number, nothing else; false for an empty or partly numeric text.
bool ParseWhole(std::string_view s, int& v) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Parsing stops at the first character that is not a digit, so only the end check rejects a text
  // such as "12a". A number too large for int fails through ec and leaves v as it was.
  return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

const char* VersionName(std::uint16_t Version) {
  return Version < VersionCount ? kVersionNames[Version] : "";
}

std::string VersionToString(std::uint16_t Version, bool Silent) {
  std::string name = VersionName(Version);
  // The empty name of an unknown version fails here; a longer one keeps at least two characters
  // behind its prefix, which the insert position below needs.
  if (name.size() > 3) {
    name.erase(0, 2);
    // Counted from the end, so the major part may have one or two digits: "320" becomes "3.20" and
    // "1410" becomes "14.10".
    name.insert(name.size() - 2, ".");
    return name;
  }
  if (!Silent) MessageDlg(Translate("Unknown file version!"), mtError, mbOK);
  return "Unknown";
}

// Asks silently, so building this text never opens a dialog.
std::string VersionText() {
  return VersionToString(CurrentVersion, true) + " (" + std::to_string(BuildNumber) + ")";
}

// Both results are 0 for an unknown version, after the error dialog has been shown.
void ParseVersion(std::uint16_t Version, int& Major, int& Minor) {
  Major = 0;
  Minor = 0;
  const std::string text = VersionToString(Version, false);
  const auto dot = text.find('.');
  // "Unknown" has no point and leaves here; the shortest real text, such as "1.00", has four
  // characters.
  if (text.size() < 4 || dot == std::string::npos) return;
  int a = 0, b = 0;
  // Both parts must parse before either is stored. A leading zero is dropped: "5.05" gives 5 and
  // 5.
  if (ParseWhole(std::string_view(text).substr(0, dot), a) && ParseWhole(std::string_view(text).substr(dot + 1), b)) {
    Major = a;
    Minor = b;
  }
}

int VersionMajor(std::uint16_t Version) {
  int major, minor;
  ParseVersion(Version, major, minor);
  return major;
}

bool IsValidFileVersion(std::uint16_t Version) {
  if (Version < Fv320) return false;
  // Accepted before the minor rule below, which the running version need not meet.
  if (Version == CurrentVersion) return true;
  int major, minor;
  ParseVersion(Version, major, minor);
  const int current = VersionMajor(CurrentVersion);
  // Accepts the current and the previous major, and of these only minors divisible by ten: with a
  // current major of 16, 15.10 passes while 15.12 and 14.40 do not. An unknown version has major 0
  // and is refused.
  return major > 0 && major >= current - 1 && major <= current && minor % 10 == 0;
}
