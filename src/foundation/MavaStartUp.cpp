#include "foundation/MavaStartUp.h"

#include <clocale>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaRandom.h"

char DecimalSeparatorOf(const QLocale& Locale) {
  // The helpers hold the separator as one byte of Windows-1252 text; a
  // locale whose decimal point is another character (the Arabic one, for
  // instance) shows numbers with ".".
  const QString point = Locale.decimalPoint();
  if (point == QStringLiteral(",")) return ',';
  return '.';
}

void RunStartUpDuties(const QLocale& Locale) {
  std::setlocale(LC_NUMERIC, "C");
  SetDecimalSeparator(DecimalSeparatorOf(Locale));
  Randomize();
}
