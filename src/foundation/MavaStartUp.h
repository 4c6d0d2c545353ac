#pragma once
// What the core needs done once at program start, in one routine that the
// start routine calls right after the application object exists (Qt sets
// the C library's locale from the environment when that object is made).
#include <QLocale>

// - Numbers shown to the user take the decimal separator of Locale: it
//   becomes the program-wide default of the number helpers. Files and
//   exports pass "." themselves and are not affected.
// - The C library formats and parses numbers with "." again (LC_NUMERIC
//   "C"), so that nothing written for files or other programs depends on the
//   user's locale.
// - The random source is seeded from the system's entropy.
void RunStartUpDuties(const QLocale& Locale);

// The decimal separator Locale shows numbers with: its decimal point when
// that is "." or ",", otherwise ".".
char DecimalSeparatorOf(const QLocale& Locale);
