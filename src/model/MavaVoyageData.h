#pragma once
// TMavaKestrumVoyageData: nine voyage values the project settings keep for
// the loading-computer program and hand on unchanged.
#include <string>

class TMavaFileBuffer;

class TMavaKestrumVoyageData {
public:
  TMavaKestrumVoyageData() { Clear(); }
  std::string Text1;
  double Date1 = 0.0;  // date and time: days since 1899-12-30, local time
  std::string Text2, Text3;
  double Date2 = 0.0, Date3 = 0.0;
  std::string Text4, Text5, Text6;

  // Texts empty, Date1 now, the other dates 0.
  void Clear();
  // The dates are always 8 bytes, also in single-precision files.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// The current local date and time as days since 30 December 1899.
double LocalNowAsDateTime();
