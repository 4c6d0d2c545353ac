#pragma once
// IGES files written by hand for the tests and the fuzz seeds, laid out as
// IGES 5.3 says: 80-column records, the section letter in column 73 and the
// sequence number in 74 to 80; Global parameters in columns 1 to 72;
// directory entries as two lines of nine 8-character fields; parameter data
// in columns 1 to 64 with the entry's pointer in 66 to 72; the Terminate
// record counting the sections.
#include <string>
#include <vector>

struct TIgesFixtureEntity {
  int Type = 0;
  // The whole parameter record, its type first and its record delimiter
  // last ("126,1,1,0,0,1,0,0.,0.,1.,1.,...;").
  std::string Parameters;
  int Form = 0;
  int Transformation = 0;  // sequence number of a 124 entry, 0 none
  int Status = 0;          // the status number as eight digits
  int Color = 0;
  std::string Label;
  // Overrides of the pointer and count fields (0: as laid out).
  int ParameterPointer = 0;
  int ParameterLines = 0;
};

// The Global parameters of a small file in millimetres, as a CAD writer
// gives them ("1H,,1H;,..." up to the closing ";"), with Flag as the unit.
std::string IgesGlobal(int UnitFlag, const std::string& FileName = "fixture.igs");

// The file's text. LineEnd ends every record ("\n" or "\r\n"). Records
// break after a delimiter where one stands in their second half, or with
// Hard at the last column, as writers do that run strings on over the line.
std::string IgesFile(const std::string& Global, const std::vector<TIgesFixtureEntity>& Entities,
                     const std::string& LineEnd = "\n", bool Hard = false);

// Number text that reads back exactly (shortest round trip).
std::string IgesReal(double Value);
