#pragma once
// TMavaLoadicatorData: what the model hands to the separate loading-computer
// program: two outline views, the ports, the per-tank parameter records of
// older files, the design notes, the imported tabulated hydrostatics, the
// planes on which cargo is positioned, the tanks chosen for the loading
// computer and the maximum deck loads. The model owns one and stores it as
// one section of the model file.
//
// The views, the port list and the tabulated hydrostatics belong to the
// loading-condition and hydrostatics subsystems. They reach this record as
// IMavaLoadicatorRecordPart, made by the owner's factories. The views are
// outline views (model/MavaLoadicatorView.h), the ports a TMavaPortList
// (model/MavaPortList.h). The default tabulated hydrostatics are the
// imported tables of hydrostatics/MavaImportedTables.h.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "model/MavaDesignNotes.h"
#include "model/TavrenRoutines.h"

class TMavaFileBuffer;
class IMavaOpenGLViewport;
class IMavaOpenGLModelViewport;
class TMavaWaveSettings;
class TTavrenBase;
class TTavren;

// One per-tank parameter of the loading computer.
struct TMavaTankParameterRecord {
  std::uint8_t ParameterIndex = 0;
  double ParameterFactor = 1.0;
  double ParameterValue = 0.0;
  std::uint8_t ParameterOption = 0;
  std::uint8_t ParameterFlag = 0;
  // Factor 1, value 0, option 0; index and flag stay as they are.
  void Init();
};

// A list of per-tank parameters (at most 255: the count is one byte).
struct TMavaSingleTankRecord {
  std::vector<TMavaTankParameterRecord> Items;
  std::uint8_t TankOption = 3;
  bool TankFlag1 = false;
  bool TankFlag2 = false;

  // The file holds the count in one byte.
  static constexpr int MaxItems = 255;

  int ItemCount() const { return static_cast<int>(Items.size()); }
  // Appends Item. A list that already holds MaxItems refuses it with a
  // message and gives false, so that no save writes a count that does not
  // match the items after it.
  bool AddItem(const TMavaTankParameterRecord& Item);
  void Clear();
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  // Writes the first 255 items when there are more.
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// A record of another subsystem stored inside the loading-computer data.
class IMavaLoadicatorRecordPart {
public:
  virtual ~IMavaLoadicatorRecordPart() = default;
  virtual void Clear() = 0;
  virtual bool HasData() const = 0;
  virtual void LoadBinary(TMavaFileBuffer& Buffer) = 0;
  virtual void SaveBinary(TMavaFileBuffer& Buffer) const = 0;
  // Views only: whether the view holds quantities, its stored longitudinal
  // position (the heel axis of the second view), and its drawing with a
  // transformation; records kept as stored data draw nothing.
  virtual bool HasQuantities() const { return false; }
  virtual double LongitudinalPosition() const { return 0.0; }
  virtual void Draw(IMavaOpenGLViewport& /*Viewport*/, const TMavaTransformationMatrix& /*Matrix*/, int /*Flag*/) {}
};

// Outlines (of the loading computer's views) that draw themselves into the
// model's side and body-plan views. A record part that implements it is
// drawn and framed by the model.
class IMavaOutlineDrawing {
public:
  virtual ~IMavaOutlineDrawing() = default;
  virtual std::int32_t OutlineCount() const = 0;
  // Draws the outlines transformed by Matrix; Second marks the second view.
  virtual void DrawOutlines(IMavaOpenGLModelViewport& Viewport, const TMavaTransformationMatrix& Matrix,
                            bool Second) = 0;
  // The outlines' box; false when there is none.
  virtual bool OutlineBox(T3DCoordinate& Min, T3DCoordinate& Max) const = 0;
};

// A loading condition as the loading-computer drawing sees it.
class IMavaLoadicatorCondition {
public:
  virtual ~IMavaLoadicatorCondition() = default;
  // Whether its floating position is calculated.
  virtual bool Calculated() const = 0;
  // The draft of the floating position.
  virtual double Draft() const = 0;
  // The profile turned by the trim so that the condition's waterline lies
  // level at Draft.
  virtual TMavaTransformationMatrix TrimViewMatrix() const = 0;
  // The body plan at section X turned by minus the heel about the
  // longitudinal axis, so that the heeled waterline lies level there.
  virtual TMavaTransformationMatrix HeelViewMatrix(double X) const = 0;
  // The condition's wave when it is active; nil otherwise.
  virtual const TMavaWaveSettings* ActiveWave() const { return nullptr; }
};

// The water surface of a calculated condition as the loading-computer views
// show it: a band in the plane y = Y from the bottom up to the (wavy) water
// line between two longitudinal limits.
struct TMavaLoadicatorWaterSurface {
  double Y = 0.0, Bottom = 0.0;
  // The water line from aft to forward: 2 points without a wave, else the
  // wave's points evenly spaced.
  std::vector<T3DCoordinate> Top;
  bool Wavy = false;
};
TMavaLoadicatorWaterSurface LoadicatorWaterSurface(double X1, double X2, double Bottom, double Y, double Draft,
                                                   const TMavaWaveSettings* Wave);

// What the loading-computer data asks of the model; every operation has a
// harmless default, so the data works without an owner.
class IMavaLoadicatorOwner {
public:
  virtual ~IMavaLoadicatorOwner() = default;
  // The two outline views (profile, body plan).
  virtual std::unique_ptr<IMavaLoadicatorRecordPart> CreateView();
  virtual std::unique_ptr<IMavaLoadicatorRecordPart> CreatePortList();
  virtual std::unique_ptr<IMavaLoadicatorRecordPart> CreateTabulatedHydrostatics();
  // The tank's number in the model's tank list; -1 when unknown.
  virtual std::int32_t TankNumber(const TTavrenBase*) const { return -1; }
  // TankNumber of each of Tanks (nil gives -1), for a whole list at once.
  virtual std::vector<std::int32_t> TankNumbers(const std::vector<TTavrenBase*>& Tanks) const;
  // What an outline view draws with: the colour of selected curves, and
  // the model's reference images meant for the loading computer (usage 8)
  // in the profile (Transverse false) or the body plan, which an empty view
  // draws instead of curves. Without a model: red, and no images.
  virtual TColor SelectColor() const { return 0x0000FF; }
  virtual void DrawReferenceImages(IMavaOpenGLModelViewport& /*Viewport*/, bool /*Transverse*/) {}
  // Extends Min and Max by the corners of those profile images.
  virtual void ExtendByReferenceImages(T3DCoordinate& /*Min*/, T3DCoordinate& /*Max*/) const {}
};

// The ports are TMavaPortList (model/MavaPortList.h).

// The model's imported tables (hydrostatics, cross curves, tank tables),
// defined with their classes above the model; Model may be nil.
std::unique_ptr<IMavaLoadicatorRecordPart> CreateImportedTables(TTavren* Model);

struct TMavaCargoPositioningPlane {
  std::string Name;
  T3DPlane Plane;
};

class TMavaLoadicatorData {
public:
  // Without an owner the parts are the defaults; the imported tables then
  // take Model (nil allowed) for the units of their reports.
  explicit TMavaLoadicatorData(IMavaLoadicatorOwner* AOwner = nullptr, TTavren* Model = nullptr);
  virtual ~TMavaLoadicatorData();
  TMavaLoadicatorData(const TMavaLoadicatorData&) = delete;
  TMavaLoadicatorData& operator=(const TMavaLoadicatorData&) = delete;

  std::unique_ptr<IMavaLoadicatorRecordPart> FirstView, SecondView;
  std::unique_ptr<IMavaLoadicatorRecordPart> Ports;
  std::array<TMavaSingleTankRecord, 3> TankParameters;  // stored by files of versions 160 to 351 only
  TMavaDesignNotes DesignNotes;
  std::unique_ptr<IMavaLoadicatorRecordPart> TabulatedHydrostatics;
  std::string ReservedText;  // stored from version 222; nothing reads it
  std::vector<TMavaCargoPositioningPlane> CargoPlanes;
  std::vector<TTavrenBase*> Tanks;  // not owned; an entry may be nil
  std::vector<std::int32_t> TankIds;  // the tank numbers as read
  TavrenUnit::TMavaMaxDeckLoads MaxDeckLoads;  // Text1 = name, Text2 = comma-separated values

  IMavaLoadicatorOwner* Owner() const { return FOwner; }
  void Clear();
  void RemoveTank(const TTavrenBase* Tank);
  // Turns the tank numbers read into Tanks (TankOf gives the tank of a
  // number, nil when there is none); until then the numbers are written back
  // as read.
  template <class F>
  void ResolveTanks(F TankOf) {
    Tanks.clear();
    for (std::int32_t id : TankIds) Tanks.push_back(TankOf(id));
    FTanksResolved = true;
  }
  bool TanksResolved() const { return FTanksResolved; }

  int NumberOfCargoPlanes() const { return static_cast<int>(CargoPlanes.size()); }
  // Nil out of range.
  TMavaCargoPositioningPlane* CargoPlane(int Index);
  int NumberOfMaxDeckLoads() const { return TavrenUnit::MaxDeckLoadCount(MaxDeckLoads); }
  // By decreasing plane constant d.
  void SortCargoPlanes();

  // At the buffer's version (the model's file version). Saving sorts the
  // cargo planes.
  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer);

  // The "Loading limitations" table of the maximum deck loads as HTML lines.
  void Report(std::vector<std::string>& Lines) const;
  // The two views and, for a calculated condition, its water surface.
  // Condition may be nil (nothing calculated).
  virtual void Draw(IMavaOpenGLViewport& Viewport, const IMavaLoadicatorCondition* Condition);

private:
  IMavaLoadicatorOwner* FOwner;
  bool FTanksResolved = false;
};

// The command object of the loading-computer data: it holds its owner only.
class TMavaLoadicatorEdit {
public:
  explicit TMavaLoadicatorEdit(TMavaLoadicatorData* AOwner) : Owner(AOwner) {}
  TMavaLoadicatorData* Owner;
};

// The value list of a maximum deck load with every ", " and then every ","
// made a line break "<br>"; the texts are HTML-escaped.
std::string MaxDeckLoadValuesHtml(const std::string& Values);

// The number of points along a wave drawn over the longitudinal range X1 to
// X2: |round((X2 - X1) * 50 / WaveLength)| within 100..500; 0 when the wave
// length is not positive (no wave).
int LoadicatorWavePointCount(double X1, double X2, double WaveLength);
