#include "reports/MavaReportLanguage.h"

#include <utility>

namespace {
TReportLanguageService& Installed() {
  static TReportLanguageService service;
  return service;
}
}  // namespace

TReportLanguageService SetReportLanguageService(TReportLanguageService Service) {
  return std::exchange(Installed(), std::move(Service));
}

const TReportLanguageService& ReportLanguageService() { return Installed(); }

TReportLanguageSwitch::TReportLanguageSwitch(const std::string& Language) {
  const TReportLanguageService& s = ReportLanguageService();
  if (Language.empty() || !s.CurrentLanguageCode || !s.LoadLanguage) return;
  FPrevious = s.CurrentLanguageCode();
  if (FPrevious == Language) return;
  s.LoadLanguage(Language);
  // The previous language is loaded again even when this one failed: a
  // failed load may have left English in place.
  FSwitched = true;
}

TReportLanguageSwitch::~TReportLanguageSwitch() {
  const TReportLanguageService& s = ReportLanguageService();
  if (FSwitched && s.LoadLanguage) s.LoadLanguage(FPrevious);
}
