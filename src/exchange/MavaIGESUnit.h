#pragma once
// The IGES reader: a file in the fixed 80-column ASCII form split into its
// five sections, the Global section's delimiters and unit, and one entity
// object for each directory entry of the twelve supported types (102, 106,
// 108, 124, 126, 128, 141, 142, 143, 144, 314, 406); entries of other types
// are skipped. It writes nothing. The marker import is its one user.
//
// What a file can get wrong never raises and never costs more than a pass
// over its bytes:
// - Lines end with LF, CR LF or CR; a line longer than 80 characters is read
//   as records of 80, so a binary file is many bad records, not a hang.
// - Strings are read by their Hollerith count, so a delimiter inside a name
//   or an author does not shift the parameters after it, and blanks inside
//   strings are kept (blanks elsewhere are dropped, as the format says).
// - Every count (K, M, N, NP, the surface grid, boundary counts) is checked
//   against the parameter text left before anything is sized: each value
//   takes at least its delimiter.
// - A parameter line belongs to the first entry that reads it; an entry
//   whose range runs into another's lines stops there, so entries that all
//   point at the whole section cost one line each.
// - Degrees above MaxIgesDegree, knots that decrease and curves left with
//   fewer than two control points skip the entity.
// - Problems are collected (Problems) and shown once, each kind with its
//   count, so that a binary file or a CR LF file never floods the user.
//
// Directory pointers between entities stay sequence numbers; FindEntity
// looks one up through a hash, and TransformationOf follows an entry's chain
// of transformation matrices (124), cycles and pointers out of range ending
// the chain with a problem reported.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaIGESList;
class TMavaIGESEntity;

// The file's unit, the Global unit flag minus one.
enum TMavaIgesUnits : std::uint8_t {
  IuInch,
  IuMillimetre,
  IuNamed,
  IuFoot,
  IuMile,
  IuMetre,
  IuKilometre,
  IuMil,
  IuMicron,
  IuCentimetre,
  IuMicroinch
};

// Metres per file unit. The inch is a twelfth of the program's foot of
// 0.304801 m (so 0.0254000833..., about 4 ppm above the IGES inch of 0.0254),
// and the mile is the international one: the program's convention, kept so
// that models and files agree with every other length it converts.
double IgesUnitFactor(TMavaIgesUnits Unit);
// The Global section's unit flag of a unit (its ordinal plus one).
std::int32_t IgesUnitFlag(TMavaIgesUnits Unit);

// The highest degree a curve or surface may have. Any degree the counts of
// an entity allow up to this works; above it a degree is taken as damage
// (CAD systems stop at 25), and the entity is skipped.
inline constexpr std::int32_t MaxIgesDegree = 32;

// A directory pointer: the sequence number of the entry it names; Entity
// is never resolved.
struct TIgesPointerRec {
  std::int32_t SequenceNumber = 0;
  TMavaIGESEntity* Entity = nullptr;
};
using TIgesPointers = std::vector<TIgesPointerRec>;

// One directory entry, from its two lines.
struct TMavaIGESEntityData {
  std::int32_t SequenceNumber = 0;         // of its first line: 1, 3, 5 ...
  std::int32_t TransformationPointer = 0;  // field 7
  std::int32_t EntityType = 0;             // field 1
  std::int32_t ParameterPointer = 0;       // field 2
  std::int32_t StatusNumber = 0;           // field 9 (blank, subordinate, use, hierarchy)
  std::int32_t ColorNumber = 0;            // field 12
  std::int32_t ParameterLineCount = 0;     // field 13
  std::int32_t FormNumber = 0;             // field 14
  std::string EntityLabel;                 // field 17, trimmed
  // Digits 5 and 6 of the status: 5 marks a curve in a surface's parameter
  // space, which is no curve in space.
  std::int32_t EntityUse() const { return (StatusNumber / 100) % 100; }
};

// The parameters of one entry, read token by token from Text, which must
// outlive the reader.
class TIgesParameterReader {
public:
  TIgesParameterReader(std::string_view Text, char ParameterDelimiter, char RecordDelimiter);
  // The next parameter's text: blanks dropped outside strings; a Hollerith
  // string's characters by its count. Empty for a defaulted parameter and
  // at the end of the record.
  std::string ReadToken();
  // A Hollerith string's text; another token as it stands, or the text
  // after its first "H".
  std::string ReadString();
  // 0 for an empty token or one that is no integer.
  std::int32_t ReadInteger();
  // 0 for an empty token or one that is no number; "D" stands for "E". A
  // "D" exponent that is no integer, or a number out of range, reads as 0
  // and sets BadNumber.
  double ReadReal();
  T3DCoordinate ReadPoint();
  // Whether Count values of PerValue parameters each can still be read:
  // every parameter takes at least its delimiter.
  bool Fits(std::int64_t Count, std::int64_t PerValue) const;
  std::size_t Left() const { return FText.size() - FPosition; }
  bool AtEnd() const;
  bool BadNumber = false;

private:
  std::string_view FText;
  std::size_t FPosition = 0;
  char FParameter, FRecord;
  bool FHollerith = false;  // the last token was a Hollerith string
  bool FEnded = false;      // the record delimiter was met
};

class TMavaIGESEntity {
public:
  template <class T>
  static std::unique_ptr<T> Create(TMavaIGESList* Owner) {
    std::unique_ptr<T> e(new T());
    e->Owner = Owner;
    e->Clear();
    return e;
  }
  virtual ~TMavaIGESEntity() = default;
  TMavaIGESEntity(const TMavaIGESEntity&) = delete;
  TMavaIGESEntity& operator=(const TMavaIGESEntity&) = delete;

  virtual std::int32_t EntityType() const = 0;
  // Every field back to its default.
  virtual void Clear();
  // Widens Min and Max by the entity's box.
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) const;
  // Keeps the entry's sequence number, colour, label, form, status and
  // transformation pointer, then reads the parameters (Text, the entry's
  // parameter lines joined) when they start with the entry's type. False
  // when the parameters are damaged beyond use (a problem was reported):
  // the list then leaves the entity out.
  bool LoadFromDirectory(const TMavaIGESEntityData& Data, std::string_view Text, char ParameterDelimiter,
                         char RecordDelimiter);

  std::int32_t SequenceNumber = 0;
  std::string Label;
  TMavaIGESList* Owner = nullptr;
  std::int32_t Color = 0;
  std::int32_t FormNumber = 0;
  std::int32_t StatusNumber = 0;
  T3DCoordinate Min, Max;
  TIgesPointerRec TransformationMatrix;
  // The parameters began with the entry's own type and were read.
  bool ParametersRead = false;

protected:
  TMavaIGESEntity() = default;
  virtual bool ReadParameters(TIgesParameterReader& R) = 0;
  // Widens the box by P (the first point sets it).
  void Grow(const T3DCoordinate& P);
  // Reports a problem of this entity to the owner list.
  void Report(const std::string& Kind, const std::string& Text);
  std::int32_t FPoints = 0;
};

class TMavaIgesEntity_102 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 102; }
  void Clear() override;
  TIgesPointers Components;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

class TMavaIgesEntity_106 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 106; }
  void Clear() override;
  std::int32_t NumberOfPoints() const { return static_cast<std::int32_t>(Points.size()); }
  // 1: pairs at a common z; 2: triples; 3: triples, each with a vector
  // (the vectors are not kept).
  std::int32_t DataType = 0;
  std::vector<T3DCoordinate> Points;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

class TMavaIgesEntity_108 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 108; }
  void Clear() override;
  double A = 0, B = 0, C = 0, D = 0;
  TIgesPointerRec BoundingCurve;
  T3DCoordinate SymbolPoint;
  double SymbolSize = 0;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

class TMavaIgesEntity_124 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 124; }
  void Clear() override;
  // x maps to R x + T.
  TMavaTransformationMatrix Matrix;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

class TMavaIgesEntity_126 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 126; }
  void Clear() override;
  // Fits the degree to the control points (at most n - 1) and maps the
  // knots onto 0..1 (uniform when they span nothing). False, with the
  // curve unchanged and "Invalid degree." reported, when fewer than two
  // control points remain, the degree is above MaxIgesDegree, or the knots
  // decrease.
  bool PrepareKnots();
  // The point at T (0..1 over the prepared knots); (0, 0, 0) for a curve
  // that PrepareKnots refuses.
  T3DCoordinate PointAt(double T);
  // V0 and V1 on the prepared knots' scale, clamped to 0..1 and in order;
  // 0..1 when they do not describe a range of their own.
  void ParameterRange(double& T0, double& T1);
  // Interior prepared knots within T0..T1 that are distinct, each with
  // whether the curve may turn a corner there (multiplicity at least the
  // degree).
  void Breaks(double T0, double T1, std::vector<double>& At, std::vector<bool>& Corner);

  std::int32_t NumberOfControlPoints = 0;  // n = K + 1
  std::int32_t Degree = 0;                 // M
  std::vector<double> Knots;               // n + M + 1
  std::vector<double> Weights;             // n
  std::vector<T3DCoordinate> ControlPoints;
  double V0 = 0, V1 = 0;
  bool Planar = false;
  T3DCoordinate Normal;
  bool KnotsPrepared = false;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;

private:
  bool FRefused = false;
  double FKnotLow = 0.0, FKnotSpan = 1.0;  // the mapping PrepareKnots applied
  bool FUniform = false;
  std::vector<double> FBasis, FLeft, FRight;
};

class TMavaIgesEntity_128 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 128; }
  void Clear() override;
  double U0 = 0, U1 = 0, V0 = 0, V1 = 0;
  std::int32_t Rows = 0, Columns = 0;        // K2 + 1, K1 + 1
  std::int32_t Degree2 = 0, Degree1 = 0;     // M2, M1
  std::vector<double> Knots2, Knots1;        // K2 + M2 + 2, K1 + M1 + 2
  std::vector<double> Weights;               // Rows x Columns, the first direction fastest
  std::vector<T3DCoordinate> ControlPoints;  // in the same order

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

// One boundary of a 141 entity.
class TMavaIGESBoundary {
public:
  TMavaIGESEntity* Owner = nullptr;
  TIgesPointers ParameterCurves;
  TIgesPointerRec ModelCurve;
  bool Sense = false;  // SENSE = 1
  virtual ~TMavaIGESBoundary() = default;
  virtual void Clear();
};

class TMavaIgesEntity_141 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 141; }
  void Clear() override;
  TIgesPointerRec Surface;
  std::vector<std::unique_ptr<TMavaIGESBoundary>> Boundaries;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

class TMavaIgesEntity_142 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 142; }
  void Clear() override;
  std::uint8_t CreationFlag = 0;
  TIgesPointerRec Surface, ParameterCurve, ModelCurve;
  std::uint8_t Preferred = 0;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

class TMavaIgesEntity_143 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 143; }
  void Clear() override;
  TIgesPointerRec Surface;
  TIgesPointers Boundaries;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

class TMavaIgesEntity_144 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 144; }
  void Clear() override;
  TIgesPointerRec Surface;
  bool OuterIsDomain = false;  // N1 = 0
  std::int32_t InnerCount = 0;
  TIgesPointerRec OuterBoundary;
  TIgesPointers InnerBoundaries;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

class TMavaIgesEntity_314 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 314; }
  void Clear() override;
  std::uint8_t Red = 0, Green = 0, Blue = 0;
  std::string ColorName;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

class TMavaIgesEntity_406 : public TMavaIGESEntity {
public:
  std::int32_t EntityType() const override { return 406; }
  void Clear() override;
  std::vector<std::string> Values;

protected:
  bool ReadParameters(TIgesParameterReader& R) override;
};

// A problem met while reading: the first text of its kind and how often the
// kind came up.
struct TIgesProblem {
  std::string Kind;
  std::string Text;
  std::int64_t Count = 0;
};

class TMavaIGESList {
public:
  TMavaIGESList();
  ~TMavaIGESList();
  TMavaIGESList(const TMavaIGESList&) = delete;
  TMavaIGESList& operator=(const TMavaIGESList&) = delete;

  // Empties the sections, destroys the entities, resets the delimiters,
  // Units and the problems.
  void Clear();
  // Reads the file and shows what went wrong in one error box. A missing or
  // unreadable file keeps the earlier contents.
  void LoadFromFile(const std::string& FileName);
  // The same without showing anything: false when the file is missing or
  // unreadable (earlier contents kept) or the Global section has no valid
  // parameter delimiter; Problems says what happened.
  bool ReadFile(const std::string& FileName);
  // Replaces the contents by the file held in Bytes; false only for an
  // invalid parameter delimiter.
  bool LoadFromBytes(std::string_view Bytes);
  // Every problem as one text, a line per kind ("... (7 times)").
  std::string ProblemText() const;

  std::int32_t Count() const { return static_cast<std::int32_t>(FEntities.size()); }
  // The entity at Index (directory order); nil out of range.
  TMavaIGESEntity* Item(std::int32_t Index) const;
  // The entity of the entry whose first line has this sequence number.
  TMavaIGESEntity* FindEntity(std::int32_t SequenceNumber) const;
  // The product of the transformation matrices the entity's chain names
  // (its own first, applied last). False, with the identity, when a pointer
  // names no transformation entity or the chain returns to itself; the
  // problem is reported.
  bool TransformationOf(const TMavaIGESEntity& Entity, TMavaTransformationMatrix& Matrix);
  // The entity class of a supported type; nil for another.
  std::unique_ptr<TMavaIGESEntity> CreateEntity(std::int32_t Type, std::int32_t SequenceNumber);
  void AddProblem(const std::string& Kind, const std::string& Text);

  std::vector<std::string> Start, Global, Directory, Parameter, Terminate;
  char ParameterDelimiter = ',';
  char RecordDelimiter = ';';
  TMavaIgesUnits Units = IuMetre;
  std::vector<TIgesProblem> Problems;

private:
  void ReadSections(std::string_view Bytes);
  bool ReadGlobal();
  void ReadDirectory();

  struct TTransformationChain {
    bool Valid = true;
    TMavaTransformationMatrix Matrix;
  };
  std::vector<std::unique_ptr<TMavaIGESEntity>> FEntities;
  std::unordered_map<std::int32_t, std::size_t> FBySequence;
  // The product of the chain from each transformation entity met so far.
  std::unordered_map<std::int32_t, TTransformationChain> FChains;
  std::unordered_map<std::string, std::size_t> FProblemIndex;
};
