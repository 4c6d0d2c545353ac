#pragma once
// Two small settings records the model stores inside the modules that own
// them: the skeleton's settings (kept by the skeleton) and the report
// options (one in the loading-condition options, one in the ballast-water
// exchange). The modules that own them give the fields their meaning; these
// records fix the types, defaults and file records.
#include <cstdint>

class TMavaFileBuffer;

struct TMavaSkeletonSettings {
  std::int32_t SkeletonNumber1 = 10;
  std::int32_t SkeletonNumber2 = 1;
  bool SkeletonFlag1 = true;
  bool SkeletonFlag2 = true;
  bool SkeletonFlag3 = true;
  bool SkeletonFlag4 = true;
  bool SkeletonFlag5 = false;

  void Init() { *this = TMavaSkeletonSettings{}; }
  // The second and third flags are stored in swapped order; the fifth from
  // version 217. Reading runs Init first.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
  bool operator==(const TMavaSkeletonSettings&) const = default;
};

struct TMavaReportOptions {
  bool ReportFlag1 = true;
  bool ReportFlag2 = true;
  bool ReportFlag3 = false;
  bool ReportFlag4 = true;
  bool ReportFlag5 = true;
  std::uint8_t ReportMode1 = 1;
  std::uint8_t ReportMode2 = 0;
  double ReportValue = 0.0;
  std::uint8_t ReportMode3 = 0;

  void Init() { *this = TMavaReportOptions{}; }
  // Reading runs Init first; files from 181 to 215 hold no ReportFlag5 and
  // read it as False, older ones keep its default.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
  bool operator==(const TMavaReportOptions&) const = default;
};
