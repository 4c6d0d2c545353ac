#pragma once
// Helpers of the DXF tests: a plain sampled entity for the object base, a
// container that makes it from "LINE", the groups of a written file, and the
// second reader (python3-ezdxf) that checks our files.
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "exchange/MavaDXFDocument.h"

// A straight segment sampled at five points.
class TDxfTestSegment : public TMavaDXF2000Entity {
public:
  T3DCoordinate A, B{1, 0, 0};
  std::string DXFName() const override { return "LINE"; }
  std::int32_t SampleCount() const override { return 5; }
  T3DCoordinate PointAt(double T) const override {
    return {A.X + T * (B.X - A.X), A.Y + T * (B.Y - A.Y), A.Z + T * (B.Z - A.Z)};
  }
  void ReadGroup(std::int32_t Code, std::int32_t PreviousCode, std::string_view Value, std::string_view PreviousValue,
                 bool& Error) override;
  void Write(TDXFWriter& Out, TDXFVersion Version) override {
    TMavaDXF2000Entity::Write(Out, Version);
    WritePoint(Out, 10, A);
    WritePoint(Out, 11, B);
  }
};

// A container whose children named "LINE" are test segments.
class TDxfTestContainer : public TMavaDXF2000Entity {
public:
  std::unique_ptr<TMavaDXF2000Entity> CreateChild(std::string_view Name) override;
};

// The groups of a DXF text as (code, value) pairs.
std::vector<std::pair<int, std::string>> DxfGroups(const std::string& Text);
// The names of the sections of a DXF text, in order.
std::vector<std::string> DxfSectionNames(const std::string& Text);
// The groups of one section (between its name and its ENDSEC).
std::vector<std::pair<int, std::string>> DxfSection(const std::string& Text, const std::string& Name);

// Runs a Python script with ezdxf on the given arguments; fails the test
// (or skips it outside CI) when python3-ezdxf is missing. Out gets stdout.
bool RunEzdxf(const std::string& Script, const QStringList& Args, std::string& Out);
// Runs "ogrinfo -al -so" (gdal-bin) on a DXF file; fails the test (or skips
// it outside CI) when ogrinfo is missing, and fails it when ogrinfo cannot
// read the file. Out gets the summary; FeatureCount the count it reports
// for the drawing's layer (-1 when none).
bool RunOgrinfo(const QString& File, std::string& Out, long& FeatureCount);
