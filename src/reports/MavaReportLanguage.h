#pragma once
// The program's language as the page engine switches it: a report can be
// laid out in another language than the one in use (its "Table of
// contents", chapter words and messages then come in that language). The
// language support sits in the application, above the reports, so the
// application installs this service; without one a report's language is
// not switched.
#include <functional>
#include <string>

struct TReportLanguageService {
  // The code of the translation that is loaded.
  std::function<std::string()> CurrentLanguageCode;
  // Loads the translation of a code; false when it could not be loaded.
  std::function<bool(const std::string&)> LoadLanguage;
};

// Installs Service (empty functions: none) and gives back the one before.
TReportLanguageService SetReportLanguageService(TReportLanguageService Service);
const TReportLanguageService& ReportLanguageService();

// For its lifetime the program speaks Language (when it is set and differs
// from the one in use); the previous language comes back at its end.
class TReportLanguageSwitch {
public:
  explicit TReportLanguageSwitch(const std::string& Language);
  ~TReportLanguageSwitch();
  TReportLanguageSwitch(const TReportLanguageSwitch&) = delete;
  TReportLanguageSwitch& operator=(const TReportLanguageSwitch&) = delete;
  bool Switched() const { return FSwitched; }

private:
  std::string FPrevious;
  bool FSwitched = false;
};
