/*
 * Maps stored enumeration numbers and flags to display texts by passing literal English keys
 * through Translate and writing the result into the caller's string. The plain tables need one
 * translated literal per value. The free-surface texts take a further step: the pattern is
 * translated first and FormatPercentS then fills in the numbers, so one catalogue entry serves two
 * modes. Nothing is kept here between calls.
 */
#include "model/MavaEnumerationTexts.h"

#include "foundation/MavaBaseUnitText.h"
#include "platform/Translate.h"

// The texts are written out at each Translate call so that the message
// catalogue template (tools/message_template.sh) picks every one of them up.

void SpaceTypeText(int SpaceType, std::string& Text) {
  // The case numbers are the stored values, so reordering them would relabel existing data. The
  // default clears Text because a caller may reuse a string that still holds an earlier text.
  switch (SpaceType) {
    case 0: Text = Translate("Stores"); break;
    case 1: Text = Translate("Accomodation"); break;
    case 2: Text = Translate("Machinery"); break;
    case 3: Text = Translate("Void"); break;
    case 4: Text = Translate("Intended for liquids"); break;
    case 5: Text = Translate("Dry cargo space"); break;
    case 6: Text = Translate("Container space"); break;
    case 7: Text = Translate("Ro-ro space"); break;
    case 8: Text = Translate("Cargo liquids"); break;
    case 9: Text = Translate("User defined"); break;
    case 10: Text = Translate("Water ballast"); break;
    default: Text.clear();
  }
}

void WeightItemKindText(int Kind, std::string& Text) {
  switch (Kind) {
    case 0: Text = Translate("Point load"); break;
    case 1: Text = Translate("Tank liquid"); break;
    case 2: Text = Translate("Tank solid"); break;
    case 3: Text = Translate("Weightlist"); break;
    case 4: Text = Translate("Lightship"); break;
    case 5: Text = Translate("Crane"); break;
    case 6: Text = Translate("General cargo"); break;
    case 7: Text = Translate("Grain, trimmed"); break;
    case 8: Text = Translate("Open to the sea"); break;
    case 9: Text = Translate("A-frame"); break;
    case 10: Text = Translate("Solid spoil"); break;
    case 11: Text = Translate("Sliding cargo"); break;
    case 12: Text = Translate("Crane load"); break;
    default: Text.clear();
  }
}

void TankNamingModeText(int Mode, std::string& Text) {
  // The combined forms are keys of their own, not two translated pieces joined, so a translation
  // is free to change their order or the dash.
  switch (Mode) {
    case 0: Text = Translate("Tank description"); break;
    case 1: Text = Translate("Short name"); break;
    case 2: Text = Translate("Description - Short name"); break;
    case 3: Text = Translate("Tank number"); break;
    case 4: Text = Translate("Tank number - Description"); break;
    case 5: Text = Translate("Tank number - Short name"); break;
    default: Text.clear();
  }
}

void WaveProfileText(int Profile, std::string& Text) {
  // Without a final else, a caller that wants an empty text for an unknown profile must clear Text
  // before the call.
  if (Profile == 0)
    Text = Translate("Sinusoid");
  else if (Profile == 1)
    Text = Translate("Trochoidal");
}

void YesNoText(bool Flag, std::string& Text) { Text = Flag ? Translate("Yes") : Translate("No"); }

namespace {
// X with one decimal and the program's separator (the user's), as the
// table the text explains writes its numbers; never the C locale's.
std::string OneDecimal(double X) { return FloatToDec(X, 1); }
}  // namespace

void SurfaceMomentModeText(int Mode, double MaxFilling, std::string& Text) {
  switch (Mode) {
    case 1:
      // The comparison signs travel inside the arguments, so modes 1 and 2 share one pattern. With
      // MaxFilling 97.5 and a point as separator the English text ends in "filling >0% and filling
      // <97.5%".
      Text = FormatPercentS(Translate("Maximum free surface moment for filling %s%% and filling %s%%"),
                            {">0", "<" + OneDecimal(MaxFilling)});
      break;
    case 2:
      Text = FormatPercentS(Translate("Maximum free surface moment for filling %s%% and filling %s%%"),
                            {">=0", "<=100"});
      break;
    case 3:
      Text = FormatPercentS(Translate("Free surface moment at %s%% filling and %s degrees of heel"), {"98", "5"});
      break;
    case 4:
      Text = FormatPercentS(Translate("Free surface moment at %s%% filling and %s degrees of heel"), {"95", "5"});
      break;
    case 5: Text = Translate("Free surface moment for is ignored"); break;
    default: Text.clear();
  }
}

std::string FormatPercentS(const std::string& Pattern, std::initializer_list<std::string> Args) {
  std::string Out;
  Out.reserve(Pattern.size());
  auto Next = Args.begin();
  for (std::size_t i = 0; i < Pattern.size(); ++i) {
    // The length test keeps a '%' at the very end from reading past the pattern; it is then copied
    // as it is.
    if (Pattern[i] == '%' && i + 1 < Pattern.size()) {
      if (Pattern[i + 1] == '%') {
        Out += '%';
        ++i;
        continue;
      }
      if (Pattern[i + 1] == 's') {
        // Arguments are appended to Out and never scanned again, so a '%' inside one stays
        // literal. "%s%%" with "98" gives "98%".
        if (Next != Args.end()) Out += *Next++;
        ++i;
        continue;
      }
    }
    Out += Pattern[i];
  }
  return Out;
}
