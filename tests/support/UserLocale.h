#pragma once
// The program as a user of another country starts it: the start-up duties
// run with that locale (the decimal separator numbers are shown with, the C
// library's numeric locale back to "C") and Qt's default locale is that one,
// as it is the system's for such a user. This machine need not have the
// locale installed: Qt carries its own data for it. The previous separator
// and default locale come back afterwards.
#include <QLocale>

#include <ostream>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaStartUp.h"

// The locales the number tests run under: the C locale and two with a
// decimal comma (French also groups digits with a narrow no-break space).
struct TUserLocaleCase {
  const char* Name;  // Qt's name, "C", "de_DE", "fr_FR"
  char Separator;    // the decimal separator the program shows numbers with
};
inline constexpr TUserLocaleCase UserLocaleCases[] = {{"C", '.'}, {"de_DE", ','}, {"fr_FR", ','}};

inline std::ostream& operator<<(std::ostream& Out, const TUserLocaleCase& C) { return Out << C.Name; }

class TUserLocale {
public:
  explicit TUserLocale(const char* Name) : FOldSeparator(GetDecimalSeparator()) {
    const QLocale locale(QString::fromLatin1(Name));
    QLocale::setDefault(locale);
    RunStartUpDuties(locale);
  }
  ~TUserLocale() {
    SetDecimalSeparator(FOldSeparator);
    QLocale::setDefault(FOldLocale);
  }
  TUserLocale(const TUserLocale&) = delete;
  TUserLocale& operator=(const TUserLocale&) = delete;

private:
  char FOldSeparator;
  QLocale FOldLocale;  // the default before
};
