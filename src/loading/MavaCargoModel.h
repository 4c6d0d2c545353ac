#pragma once
// The shapes of general cargo: one of seven solids whose mesh is generated
// (a unit box, cylinder, sphere, cone, pyramid, cable reel or hemisphere,
// with its bounding box starting at the origin), or an imported 3D model
// whose mesh is stored. General cargo objects scale, turn and place them.
// The load-case list keeps the models; the objects that use a model share
// its mesh.
#include <cstdint>
#include <memory>
#include <string>

#include "model/TavrenBase.h"

class TMavaPolyMesh;

enum TMavaCargoShape : std::uint8_t {
  CsImported = 0,
  CsBox = 1,
  CsCylinder = 2,
  CsSphere = 3,
  CsCone = 4,
  CsPyramid = 5,
  CsCableReel = 6,
  CsHemisphere = 7,
};

// "3D model", "Box", ... "Hemisphere"; empty for any other code.
std::string CargoShapeText(std::uint8_t Shape);

class TMavaGeneralCargoModel : public TTavrenBase {
public:
  std::string Name;
  std::string FileName;  // the imported model's file (shape 0)
  std::uint8_t Shape = CsBox;
  // Unique text of a library model (one time stamp per library); empty for
  // the others.
  std::string LibraryID;

  ~TMavaGeneralCargoModel() override;

  TTavrenObjectList* GetOwnerList() override;
  // From another general cargo model only.
  void Assign(const TTavrenBase& Source) override;
  // Name and file name emptied, the mesh emptied; the shape stays.
  void Clear() override;
  // The mesh's extents as built (no object's transformation).
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max) override;
  // The record follows the common record (which writes nothing). Generated
  // shapes store no mesh and build it after reading.
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;

  // The shape's text, or Name when it is not empty.
  std::string GetName() const;
  // The general cargo objects of all conditions whose model this is.
  std::int32_t UsageCount() const;
  // The model's mesh (owned; the objects that use the model share it). A
  // built-in shape's mesh is generated on first use after BuildMesh.
  TMavaPolyMesh* Mesh();
  // The mesh of a built-in shape is to be generated (an imported model keeps
  // its mesh), with its bounding box from the origin. Reading a model does
  // this, so a file's models cost nothing until they are shown.
  void BuildMesh();
  // The file name without its folder, whichever separator the saving
  // system used ("C:\cargo\reel.obj" gives "reel.obj").
  std::string FileNameWithoutFolder() const;

protected:
  friend class TTavrenBase;
  explicit TMavaGeneralCargoModel(TTavrenOwner* AOwner);

private:
  std::unique_ptr<TMavaPolyMesh> FMesh;
  bool FMeshPending = false;
};
