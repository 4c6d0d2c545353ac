// The import commands on the box barge (a creased half box) and on files
// made here byte by byte: round trips through the exports, files written by
// admesh, the undo step of each import, the save-first question, and files
// refused without a trace in the model or its undo list.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/MavaPointListReader.h"
#include "exchange/MavaSTLReader.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileContainer.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaPartFile.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/OutsideTools.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// A binary STL of the triangles, written here without the program's writer.
std::string ImpBinaryStl(const std::string& Header, const std::vector<std::array<float, 9>>& Triangles,
                         std::uint32_t Count) {
  // The header is padded with blanks to 80 bytes, or cut to 80 when longer, because a binary STL
  // has its count at byte 80. Count is written as given and not taken from Triangles, so a test
  // can make a file whose count disagrees with its data.
  std::string out = Header;
  out.resize(80, ' ');
  out.append(reinterpret_cast<const char*>(&Count), 4);
  // Each triangle takes 50 bytes: 12 for the normal, 36 for nine floats and 2 for the attribute
  // word. Eight triangles therefore give a file of 84 + 8 * 50 = 484 bytes.
  for (const auto& t : Triangles) {
    const float normal[3] = {0, 0, 0};
    out.append(reinterpret_cast<const char*>(normal), 12);
    out.append(reinterpret_cast<const char*>(t.data()), 36);
    // The explicit length is needed: without it the literal would be taken as a string ending at
    // its first zero, and nothing would be appended.
    out.append("\0\0", 2);
  }
  return out;
}

// The octahedron's eight triangles.
std::vector<std::array<float, 9>> ImpOctahedron() {
  // T holds indices into V. The first entry, 0 2 4, becomes the corners (1,0,0), (0,1,0) and
  // (0,0,1). Every vertex is shared by four triangles, so 24 stored corners stand for 6 points and
  // 12 edges, the numbers the tests expect back.
  const float V[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const int T[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  std::vector<std::array<float, 9>> out;
  for (const auto& t : T) {
    std::array<float, 9> a{};
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) a[(std::size_t)(3 * k + c)] = V[t[k]][c];
    out.push_back(a);
  }
  return out;
}

// The distinct vertices of a binary STL, read here.
std::size_t ImpDistinctBinaryVertices(const std::string& Bytes) {
  // The count is trusted as it stands, so Bytes must be a complete binary STL: at least 84 bytes,
  // and 50 more for each triangle counted.
  std::uint32_t n = 0;
  std::memcpy(&n, Bytes.data() + 80, 4);
  std::set<std::tuple<float, float, float>> seen;
  for (std::uint32_t t = 0; t < n; ++t)
    for (int k = 0; k < 3; ++k) {
      float f[3];
      // Skips the 84 bytes ahead of the triangles, the whole triangles before this one, its normal
      // and its earlier corners. For triangle 1, corner 2 that is 84 + 50 + 12 + 24 = byte 170.
      std::memcpy(f, Bytes.data() + 84 + 50 * t + 12 + 12 * k, 12);
      // Corners count as one vertex when their floats compare equal, with no tolerance, so the
      // result is the number of points an exact merge would leave.
      seen.insert({f[0], f[1], f[2]});
    }
  return seen.size();
}

// Gets an outside opinion on a file by running admesh and picking the facet count from its printed
// text. A failed run is recorded but does not stop the test; if the line is not found the result
// is -1, which no real count can equal.
int ImpAdmeshFacets(const QString& Admesh, const std::string& File) {
  const TToolRun run = RunOutsideTool(Admesh, {QStringLiteral("-c"), QString::fromStdString(File)});
  EXPECT_TRUE(run.Ok()) << run.Report();
  std::smatch m;
  // The output is kept in a named string because the match refers into it; the string has to live
  // as long as m is read.
  const std::string out = run.Out.toStdString();
  if (!std::regex_search(out, m, std::regex(R"(Number of facets\s*:\s*(\d+))"))) return -1;
  return std::stoi(m[1]);
}

// Gives each test its own half box model, recorded dialogs and temporary directory. Members are
// built in the order declared, so the home, the recorders and the directory exist before the model
// is created and are still there when it is destroyed.
struct TImportFixture : ::testing::Test {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  TFileDialogRecorder Files;
  QTemporaryDir Dir;
  std::unique_ptr<TTavren> M = TTavren::Create();
  int Opened = 0;

  TImportFixture() {
    AddHalfBox(*M, 1, false);
    M->SetFilename(Path("box barge.ovm"));
    // The flag is cleared after the box is added, so the model counts as saved and the imports run
    // without the save question. The test of that question sets the flag again.
    M->SetFileChanged(false);
    M->ProjectSettings->MainParticularsSet = true;
    // Counts how often this model reports being opened. Other models made inside the tests do not
    // have this hook, so their imports leave Opened alone.
    M->OnAfterOpenFile = [this](TTavren*) { ++Opened; };
  }
  std::string Path(const std::string& Name) const { return Dir.filePath(QString::fromStdString(Name)).toStdString(); }
  // Searches every message recorded since the test began, not just those of the last import, so
  // look for words that an earlier step cannot have produced.
  bool Said(const std::string& Part) const {
    for (const auto& m : Dialogs.Messages())
      if (m.Text.find(Part) != std::string::npos) return true;
    return false;
  }
  // The import runs, and Undo brings back exactly the model before it.
  void ExpectOneUndoStep(const std::function<void()>& Import) {
    // The state is taken before Import runs. The name and the changed flag are compared on their
    // own besides the model's bytes. Checks on the imported model belong inside Import, since it
    // has been undone by the time this returns.
    const auto before = ModelFileBytes(*M);
    const std::string name = M->GetFilename();
    const bool changed = M->GetFileChanged();
    const int steps = M->NumberOfUndoObjects();
    Import();
    // The count is compared before Undo is called, while the step of the import is still the
    // newest one.
    EXPECT_EQ(M->NumberOfUndoObjects(), steps + 1);
    M->Edit->Undo();
    EXPECT_EQ(ModelFileBytes(*M), before);
    EXPECT_EQ(M->GetFilename(), name);
    EXPECT_EQ(M->GetFileChanged(), changed);
  }
};

using Imports = TImportFixture;

}  // namespace

TEST_F(Imports, StlRoundTripsInBothForms) {
  ORLAVO_REQUIRE_TOOL(admesh, "admesh", "admesh");
  // The binary form has to come first: the pass for the text form reads binary.stl again to
  // compare the number of points.
  for (bool ascii : {false, true}) {
    const std::string file = Path(ascii ? "ascii.stl" : "binary.stl");
    const std::int64_t triangles = M->Edit->WriteSTL(file, ascii, nullptr);
    // Stops here if nothing was written, since the comparisons below would mean little with zero
    // triangles.
    ASSERT_GT(triangles, 0);
    EXPECT_EQ(ImpAdmeshFacets(admesh, file), triangles);
    auto Back = TTavren::Create();
    Files.Accept(file);
    Back->Edit->ImportSTL();
    EXPECT_EQ(Back->Surface->NumberOfControlFaces(), triangles) << file;
    EXPECT_EQ(Back->GetFilename(), Path(ascii ? "ascii.ovm" : "binary.ovm"));
    EXPECT_TRUE(Back->GetFileChanged());
    if (!ascii) {
      // A binary STL repeats each shared corner in every triangle, so this holds only if the
      // import merges equal corners into one control point.
      EXPECT_EQ((std::size_t)Back->Surface->NumberOfControlPoints(), ImpDistinctBinaryVertices(ReadWholeFile(file)));
    } else {
      // Four decimals: the same points as the binary form gives.
      auto Binary = TTavren::Create();
      Files.Accept(Path("binary.stl"));
      Binary->Edit->ImportSTL();
      EXPECT_EQ(Back->Surface->NumberOfControlPoints(), Binary->Surface->NumberOfControlPoints());
    }
    // Shared edges join the triangles: each edge of the closed-off half box
    // lies between two faces or on its open border.
    std::int32_t inner = 0;
    // Adds one for each edge with exactly two faces. Were the triangles imported side by side
    // without joining, every edge would have a single face and the sum would be 0.
    for (std::int32_t e = 0; e < Back->Surface->NumberOfControlEdges(); ++e)
      inner += Back->Surface->GetControlEdge(e)->NumberOfFaces() == 2;
    EXPECT_GT(inner, Back->Surface->NumberOfControlEdges() / 2);
  }
  // Into the box model itself: one undo step that restores it exactly, and
  // the model is renamed and reopened.
  ExpectOneUndoStep([&] {
    Files.Accept(Path("binary.stl"));
    M->Edit->ImportSTL();
    EXPECT_EQ(M->GetFilename(), Path("binary.ovm"));
    EXPECT_EQ(Opened, 1);
  });
}

TEST_F(Imports, StlFilesOfAdmeshImportWithItsFacetCount) {
  ORLAVO_REQUIRE_TOOL(admesh, "admesh", "admesh");
  // A binary file whose header starts with "solid" is binary all the same.
  const std::string made = Path("made.stl");
  // 484 bytes that look like text in the first five. Admesh then rewrites the same solid in both
  // forms, so three files from two writers must give one and the same result.
  WriteWholeFile(made, ImpBinaryStl("solid octahedron, but binary", ImpOctahedron(), 8));
  const std::string ascii = Path("admesh-ascii.stl"), binary = Path("admesh-binary.stl");
  const TToolRun run = RunOutsideTool(admesh, {QStringLiteral("-c"), QString::fromStdString("--write-ascii-stl=" + ascii),
                                               QString::fromStdString("--write-binary-stl=" + binary),
                                               QString::fromStdString(made)});
  ASSERT_TRUE(run.Ok()) << run.Report();
  for (const std::string& file : {made, ascii, binary}) {
    const int facets = ImpAdmeshFacets(admesh, file);
    // Checked before the import, so a badly made file fails here and is not mistaken for a fault
    // of the reader.
    ASSERT_EQ(facets, 8) << file;
    auto Back = TTavren::Create();
    Files.Accept(file);
    Back->Edit->ImportSTL();
    EXPECT_EQ(Back->Surface->NumberOfControlFaces(), facets) << file;
    // The 24 corners merge into 6 points, and the 8 * 3 triangle sides pair up into 12 edges.
    EXPECT_EQ(Back->Surface->NumberOfControlPoints(), 6) << file;
    EXPECT_EQ(Back->Surface->NumberOfControlEdges(), 12) << file;
  }
}

TEST_F(Imports, MalformedFacetsAreLeftOutAndCountedOnce) {
  const std::string file = Path("bad.stl");
  // Two facets are good, the first and the one in capitals; they share two corners, which leaves 4
  // points. The four others have a short vertex, words for numbers, a fourth vertex and no end.
  // The word "facet" in the solid's name must not be counted as a fifth bad one.
  WriteWholeFile(file,
               "solid facet named like a keyword\r\n"
               " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
               "  endloop\n endfacet\n"
               " facet normal 0 0 1 outer loop vertex 1 0 0 vertex 1 1 endloop endfacet\n"      // two numbers
               " facet normal 0 0 1 outer loop vertex 1 0 0 vertex a b c vertex 1 1 0 endloop endfacet\n"
               " FACET NORMAL 0 0 1 OUTER LOOP VERTEX 1 0 0 VERTEX 1 1 0 VERTEX 0 1 0 ENDLOOP ENDFACET\n"
               " facet normal 0 0 1 outer loop vertex 5 5 5 vertex 6 5 5 vertex 5 6 5 vertex 6 6 5 endloop endfacet\n"
               " facet normal 0 0 1 outer loop vertex 9 9 9\n");  // cut short
  Files.Accept(file);
  M->Edit->ImportSTL();
  EXPECT_EQ(M->Surface->NumberOfControlFaces(), 2);
  EXPECT_EQ(M->Surface->NumberOfControlPoints(), 4);
  int told = 0;
  // Counts the messages with this phrase, not the facets: one message has to cover all four.
  for (const auto& m : Dialogs.Messages()) told += m.Text.find("facets of the file were malformed") != std::string::npos;
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(Said("4 facets"));
}

// Damaged or foreign files: a clear message, and the model, its name and its
// undo list stay exactly as they were.
TEST_F(Imports, RefusedFilesChangeNothing) {
  std::string noise;
  // The product wraps in unsigned arithmetic and its top byte is kept, so the bytes look random
  // but are the same on every run.
  for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>((i * 2654435761u) >> 24));
  const std::string octahedron = ImpBinaryStl("octahedron", ImpOctahedron(), 8);
  // A part of all the box's faces, made in memory. The truncated and the bad index cases are both
  // cut from its bytes, so they differ from a good file in just that one respect.
  TMavaPartFile valid;
  valid.FileVersion = TTavren::CurrentFileVersion;
  {
    std::vector<TMavaSubdivisionControlFace*> faces;
    for (std::int32_t i = 0; i < M->Surface->NumberOfControlFaces(); ++i) faces.push_back(M->Surface->GetControlFace(i));
    valid.Collect(faces);
  }
  auto PartBytes = [](const std::function<void(TMavaFileBuffer&)>& Fill) {
    TMavaFileBuffer B;
    B.Version = TTavren::CurrentFileVersion;
    Fill(B);
    return std::string(reinterpret_cast<const char*>(B.GetBytes()), (std::size_t)B.Size());
  };
  const std::string part = PartBytes([&](TMavaFileBuffer& B) { valid.Save(B); });
  std::string badIndex = part;
  // The last curve's last point index, pointed far outside the points.
  const std::int32_t far = 0x7FFFFFFF;
  // The size and everything before the last four bytes stay those of the good part, so the refusal
  // has to come from the index and not from the length.
  std::memcpy(badIndex.data() + badIndex.size() - 4, &far, 4);

  enum TKind { Stl, Vrml, Part, Chines, Coordinates };
  // Bytes of "-" mean that the file is not written at all, unlike an empty string, which makes an
  // empty file. Message is a fragment to be found in the text shown. The truncated STL has 464
  // bytes where its count of 8 calls for 484; the out of range VRML uses index 3 with points 0 to
  // 2.
  const struct {
    TKind Kind;
    const char* Name;
    std::string Bytes;
    const char* Message;
  } cases[] = {
      {Stl, "empty.stl", "", "not an STL file"},
      {Stl, "truncated.stl", octahedron.substr(0, octahedron.size() - 20), "not an STL file"},
      {Stl, "huge count.stl", ImpBinaryStl("octahedron", ImpOctahedron(), 0x7FFFFFFF), "not an STL file"},
      {Stl, "zero.stl", ImpBinaryStl("solid", {}, 0), "no triangles"},
      {Stl, "noise.stl", noise, "not an STL file"},
      {Stl, "no facets.stl", "solid x\nendsolid x\n", "no triangles"},
      {Stl, "missing.stl", "-", "Unable to open file"},
      {Vrml, "v2.wrl", "#VRML V2.0 utf8\nShape {}\n", "Invalid VRML 1.0 file!"},
      {Vrml, "out of range.wrl",
       "#VRML V1.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\nIndexedFaceSet { coordIndex [ 0, 1, 3, -1, "
       "2147483647, 0, 1, -1 ] }\n",
       "No meshdata imported."},
      {Vrml, "no coordinates.wrl", "#VRML V1.0 ascii\nIndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n",
       "No meshdata imported."},
      {Vrml, "missing.wrl", "-", "Unable to open file"},
      {Part, "noise.part", noise, "not a valid Orlavo part file"},
      {Part, "truncated.part", part.substr(0, part.size() / 2), "not a valid Orlavo part file"},
      {Part, "bad index.part", badIndex, "not a valid Orlavo part file"},
      {Part, "huge count.part", PartBytes([](TMavaFileBuffer& B) {
         B.AddString(TMavaPartFile::Header);
         B.AddInteger(TTavren::CurrentFileVersion);
         B.AddInteger(0);
         // The data ends right after this count, so a reader must hold the number against the
         // bytes that are left before relying on it.
         B.AddInteger(0x7FFFFFFF);
       }),
       "not a valid Orlavo part file"},
      {Part, "newer.part", PartBytes([](TMavaFileBuffer& B) {
         B.AddString(TMavaPartFile::Header);
         // Header and layout are in order and the version is just one too high, so the message
         // must name the version and not call the file invalid.
         B.AddInteger(TTavren::CurrentFileVersion + 1);
         B.AddInteger(0);
         B.AddInteger(0);
       }),
       "created with a later version"},
      {Part, "missing.part", "-", "Unable to open file"},
      {Chines, "one chine.txt", "0\n0 0 0\n1 0 0\n2 0 0\n", "fewer than two chines"},
      {Chines, "bad first point.txt", "0\n0 zero 0\n1 0 0\n\n0 1 1\n1 1 1\n", "Error on line 2 in file"},
      {Chines, "missing.txt", "-", "Unable to open file"},
      {Coordinates, "words.txt", "x y z\n1 2\nnone here\n", "No coordinates were found"},
  };
  // All cases run on the same model, one after the other. That works because each must leave it
  // untouched, so every case starts from the saved, unopened box the fixture made.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Path(c.Name);
    if (c.Bytes != "-") WriteWholeFile(file, c.Bytes);
    const auto before = ModelFileBytes(*M);
    const int steps = M->NumberOfUndoObjects();
    // Remembers how many messages there were, so that the search below looks only at those of this
    // import and not at a similar one from an earlier case.
    const std::size_t told = Dialogs.Count();
    Files.Accept(file);
    switch (c.Kind) {
      case Stl: M->Edit->ImportSTL(); break;
      case Vrml: M->Edit->ImportVRML(); break;
      case Part: M->Edit->ImportPart(); break;
      case Chines: M->Edit->ImportChines(); break;
      case Coordinates: M->Edit->ImportCoordinates(); break;
    }
    EXPECT_EQ(ModelFileBytes(*M), before);
    EXPECT_EQ(M->NumberOfUndoObjects(), steps);
    EXPECT_EQ(M->GetFilename(), Path("box barge.ovm"));
    EXPECT_FALSE(M->GetFileChanged());
    EXPECT_EQ(Opened, 0);
    // A fatal check, because the failure text below reads the last message and there must be one.
    ASSERT_GT(Dialogs.Count(), told);
    bool named = false;
    for (std::size_t i = told; i < Dialogs.Count(); ++i)
      named = named || Dialogs.Messages()[i].Text.find(c.Message) != std::string::npos;
    EXPECT_TRUE(named) << Dialogs.Messages().back().Text;
  }
}

TEST_F(Imports, CancelAtTheSaveQuestionChangesNothing) {
  WriteWholeFile(Path("o.stl"), ImpBinaryStl("o", ImpOctahedron(), 8));
  WriteWholeFile(Path("o.wrl"), "#VRML V1.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                              "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n");
  WriteWholeFile(Path("o.txt"), "0\n0 0 0\n1 0 0\n\n0 1 1\n1 1 1\n");
  // Marks the model as having unsaved changes, which is what makes the imports ask.
  M->SetFileChanged(true);
  const auto before = ModelFileBytes(*M);
  for (const char* name : {"o.stl", "o.wrl", "o.txt"}) {
    Files.Accept(Path(name));
    // The answer is queued before the import, which runs straight through its dialogs without a
    // user.
    Dialogs.Answer(mrCancel);
    const std::string n = name;
    if (n == "o.stl") M->Edit->ImportSTL();
    if (n == "o.wrl") M->Edit->ImportVRML();
    if (n == "o.txt") M->Edit->ImportChines();
    EXPECT_EQ(ModelFileBytes(*M), before) << name;
    EXPECT_EQ(M->NumberOfUndoObjects(), 0) << name;
    EXPECT_TRUE(M->GetFileChanged());
    EXPECT_EQ(Dialogs.Messages().back().Buttons, mbYesNoCancel);
  }
  // One question for each import and nothing after it: a cancelled import gives no further
  // message, and the file dialog is opened once each time.
  EXPECT_EQ(Dialogs.Count(), 3u);
  EXPECT_EQ(Files->Opened.size(), 3u);
  EXPECT_EQ(Files->Opened[0].Filter, "STL files (*.stl)|*.stl");
  EXPECT_EQ(Files->Opened[1].Filter, "VRML files (*.wrl)|*.wrl");
  EXPECT_EQ(Files->Opened[2].Filter, "Text files (*.txt)|*.txt");
}

TEST_F(Imports, CoordinatesRoundTripAndMergeWithTheModel) {
  Files.Accept(Path("points.txt"));
  M->Edit->ExportCoordinates(true);
  const std::int32_t n = M->Surface->NumberOfControlPoints();
  // Into the same model: every point is there already, so nothing changes
  // and no undo step is left; one point more is one undo step.
  const auto before = ModelFileBytes(*M);
  Files.Accept(Path("points.txt"));
  M->Edit->ImportCoordinates();
  EXPECT_EQ(ModelFileBytes(*M), before);
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);
  // The old points are found in the model again and merged, so this file adds just its last line
  // and the count rises by one.
  WriteWholeFile(Path("one more.txt"), ReadWholeFile(Path("points.txt")) + "1 2 3\r\n");
  ExpectOneUndoStep([&] {
    Files.Accept(Path("one more.txt"));
    M->Edit->ImportCoordinates();
    EXPECT_EQ(M->Surface->NumberOfControlPoints(), n + 1);
    EXPECT_TRUE(M->GetFileChanged());
  });
  // Into an empty model: the same points, as loose points, and the control
  // net shown; a line of two numbers is skipped, one with a word after the
  // three numbers is read.
  std::string text = ReadWholeFile(Path("points.txt")) + "7 8\r\n7 8 9 metres\r\n";
  WriteWholeFile(Path("more.txt"), text);
  auto Back = TTavren::Create();
  Back->Display->SetShowControlNet(false);
  Files.Accept(Path("more.txt"));
  Back->Edit->ImportCoordinates();
  EXPECT_EQ(Back->Surface->NumberOfControlPoints(), n + 1);
  EXPECT_TRUE(Back->Display->ShowControlNet());
  EXPECT_EQ(Back->NumberOfUndoObjects(), 1);
  // Multisets compare the points without regard to their order but still notice one that is
  // missing or doubled. Both sides are rounded to five decimals, so smaller differences from the
  // trip through text do not count.
  std::multiset<std::tuple<double, double, double>> want, got;
  for (std::int32_t i = 0; i < n; ++i) {
    const T3DCoordinate p = M->Surface->GetControlPoint(i)->GetCoordinate();
    want.insert({std::round(p.X * 1e5) / 1e5, std::round(p.Y * 1e5) / 1e5, std::round(p.Z * 1e5) / 1e5});
  }
  want.insert({7, 8, 9});
  for (std::int32_t i = 0; i < Back->Surface->NumberOfControlPoints(); ++i) {
    const T3DCoordinate p = Back->Surface->GetControlPoint(i)->GetCoordinate();
    got.insert({std::round(p.X * 1e5) / 1e5, std::round(p.Y * 1e5) / 1e5, std::round(p.Z * 1e5) / 1e5});
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(M->Preferences->StoredImportDirectory(), Dir.path().toStdString() + "/");
}

TEST_F(Imports, PartFilesRoundTripAndConvertTheirUnits) {
  TMavaSubdivisionSurface& S = *M->Surface;
  // Every layer gets a name of its own, so the comparison by name further down would show layers
  // that were swapped.
  for (std::int32_t l = 0; l < S.NumberOfLayers(); ++l) S.GetLayer(l)->SetName("Part layer " + std::to_string(l));
  // Stands in for the choice of layers at export: it hands over every face and returns true to go
  // ahead.
  M->Edit->OnSelectLayerFaces = [&S](std::vector<TMavaSubdivisionControlFace*>& Faces) {
    for (std::int32_t i = 0; i < S.NumberOfControlFaces(); ++i) Faces.push_back(S.GetControlFace(i));
    return true;
  };
  Files.Accept(Path("box.part"));
  M->Edit->ExportPartFile();
  std::int32_t creases = 0;
  for (std::int32_t e = 0; e < S.NumberOfControlEdges(); ++e) creases += S.GetControlEdge(e)->Crease;

  auto Back = TTavren::Create();
  // A new model has layers already. Those of the part are added behind them, so layer l of the
  // part is found at layersBefore + l.
  const std::int32_t layersBefore = Back->Surface->NumberOfLayers();
  Files.Accept(Path("box.part"));
  Back->Edit->ImportPart();
  TMavaSubdivisionSurface& B = *Back->Surface;
  EXPECT_EQ(B.NumberOfControlPoints(), S.NumberOfControlPoints());
  EXPECT_EQ(B.NumberOfControlEdges(), S.NumberOfControlEdges());
  EXPECT_EQ(B.NumberOfControlFaces(), S.NumberOfControlFaces());
  std::int32_t backCreases = 0;
  for (std::int32_t e = 0; e < B.NumberOfControlEdges(); ++e) backCreases += B.GetControlEdge(e)->Crease;
  EXPECT_EQ(backCreases, creases);
  EXPECT_EQ(B.NumberOfLayers(), layersBefore + S.NumberOfLayers());
  for (std::int32_t l = 0; l < S.NumberOfLayers(); ++l) {
    const TMavaSubdivisionLayer* From = S.GetLayer(l);
    const TMavaSubdivisionLayer* To = B.GetLayer(layersBefore + l);
    EXPECT_EQ(To->GetName(), From->GetName());
    EXPECT_EQ(To->GetColor(), From->GetColor());
    EXPECT_EQ(To->GetSymmetric(), From->GetSymmetric());
    EXPECT_EQ(To->NumberOfItems(), From->NumberOfItems());
  }
  for (std::int32_t i = 0; i < S.NumberOfControlPoints(); ++i) {
    const T3DCoordinate a = S.GetControlPoint(i)->GetCoordinate(), b = B.GetControlPoint(i)->GetCoordinate();
    // Compared exactly, since both models use the same units and the part must carry the
    // coordinates without loss.
    EXPECT_EQ(std::make_tuple(a.X, a.Y, a.Z), std::make_tuple(b.X, b.Y, b.Z));
  }
  EXPECT_TRUE(Back->GetFileChanged());
  EXPECT_EQ(Back->NumberOfUndoObjects(), 1);

  // Added to the box itself: one undo step back to it exactly.
  ExpectOneUndoStep([&] {
    Files.Accept(Path("box.part"));
    M->Edit->ImportPart();
    // The part is added and not merged: the box is there twice, so its faces double until the
    // Undo.
    EXPECT_EQ(S.NumberOfControlFaces(), 2 * B.NumberOfControlFaces());
  });

  // Written by an imperial model, read into a metric one: feet to metres.
  M->ProjectSettings->UnitSystem = 1;
  S.GetLayer(0)->Density = 40.0;
  Files.Accept(Path("feet.part"));
  M->Edit->ExportPartFile();
  auto Metric = TTavren::Create();
  Files.Accept(Path("feet.part"));
  Metric->Edit->ImportPart();
  ASSERT_EQ(Metric->Surface->NumberOfControlPoints(), S.NumberOfControlPoints());
  for (std::int32_t i = 0; i < S.NumberOfControlPoints(); ++i) {
    const T3DCoordinate a = S.GetControlPoint(i)->GetCoordinate(),
                        b = Metric->Surface->GetControlPoint(i)->GetCoordinate();
    // The coordinates are now read as feet, so an X of 10 has to arrive as 3.04801. The tolerance
    // leaves room for rounding in the multiplication.
    EXPECT_NEAR(b.X, a.X * 0.304801, 1e-12);
    EXPECT_NEAR(b.Z, a.Z * 0.304801, 1e-12);
  }
  // The layers of the part are the last ones in the model, so counting back by their number gives
  // its first, the partner of S.GetLayer(0).
  const TMavaSubdivisionLayer* Moved = Metric->Surface->GetLayer(Metric->Surface->NumberOfLayers() - S.NumberOfLayers());
  EXPECT_EQ(Moved->GetName(), S.GetLayer(0)->GetName());
  // Densities are kept in t/m3 in both unit systems: the record's value stays.
  EXPECT_DOUBLE_EQ(Moved->Density, 40.0);
}

TEST_F(Imports, ChinesProposeTheFewestPointsAndBuildAHull) {
  // Makes a straight chine from X = 0 to X = 10 with evenly spaced points. Points must be at least
  // 2 because of the division. Tab and blank both occur as separators, so the reader has to take
  // either.
  auto Chine = [](int Points, double Y, double Z) {
    std::string s;
    for (int i = 0; i < Points; ++i)
      s += std::to_string(10.0 * i / (Points - 1)) + "\t" + std::to_string(Y) + " " + std::to_string(Z) + "\r\n";
    return s;
  };
  // Blocks of 12, 9 and 15 points; a lone point is no chine; no "EOF".
  const std::string text = "0\r\n" + Chine(12, 0.0, 0.0) + "\r\n5 5 5\r\n\r\n" + Chine(9, 1.0, 0.5) + "\r\n" +
                           Chine(15, 1.5, 1.5);
  WriteWholeFile(Path("chines.txt"), text);
  const TMavaPointList List = ReadPointList(text);
  ASSERT_EQ(List.Curves.size(), 3u);
  EXPECT_EQ(List.ErrorLine, 0);

  // The answer is held between 3 and the length of the shortest chine, here 9: "2" is raised to 3,
  // "20" is lowered to 9 and "5" stays.
  const struct {
    const char* Answer;
    int Points;
  } answers[] = {{"2", 3}, {"20", 9}, {"5", 5}};
  for (const auto& a : answers) {
    auto Back = TTavren::Create();
    Files.Accept(Path("chines.txt"));
    Dialogs->InputAnswers.push_back({a.Answer});
    Back->Edit->ImportChines();
    ASSERT_FALSE(Dialogs->Inputs.empty());
    EXPECT_EQ(Dialogs->Inputs.back().second, std::vector<std::string>{"Number of points on each chine:"});
    // Two strakes between three chines, Points - 1 faces each.
    std::int32_t strakes = 0;
    // Adds up the items of every layer whose name begins with "Strake", so the check does not
    // depend on how the faces are spread over them. Five points on each chine give 2 * 4 = 8
    // faces.
    for (std::int32_t l = 0; l < Back->Surface->NumberOfLayers(); ++l)
      if (Back->Surface->GetLayer(l)->GetName().rfind("Strake", 0) == 0)
        strakes += Back->Surface->GetLayer(l)->NumberOfItems();
    EXPECT_EQ(strakes, 2 * (a.Points - 1)) << a.Answer;
    EXPECT_EQ(Back->GetFilename(), Path("chines.ovm"));
    EXPECT_EQ(Back->NumberOfUndoObjects(), 1);
  }

  // In feet: the coordinates scale to metres and the units turn imperial.
  WriteWholeFile(Path("feet.txt"), "1\n0 0 0\n10 0 0\n\n0 1 1\n10 1 1\nEOF\n3 3 3\n3 4 4\n");
  auto Feet = TTavren::Create();
  Files.Accept(Path("feet.txt"));
  Feet->Edit->ImportChines();
  double longest = 0;
  for (std::int32_t i = 0; i < Feet->Surface->NumberOfControlPoints(); ++i)
    longest = std::max(longest, Feet->Surface->GetControlPoint(i)->GetCoordinate().X);
  EXPECT_NEAR(longest, 10 * 0.304801, 1e-12);
  // Compares the same value formatted by this model and by a new one. It shows that the units
  // changed, without fixing the wording.
  EXPECT_NE(Feet->ProjectUnits->Dimensions()->FormatValue(1.0), TTavren::Create()->ProjectUnits->Dimensions()->FormatValue(1.0));

  // A bad number keeps the chines before it; the import replaces the box
  // as one undo step.
  WriteWholeFile(Path("broken.txt"), "0\n0 0 0\n10 0 0\n\n0 1 1\n10 1 1\n\n0 2 2\n1,5 two 2\n");
  ExpectOneUndoStep([&] {
    Files.Accept(Path("broken.txt"));
    M->Edit->ImportChines();
    EXPECT_TRUE(Said("Error on line 9 in file "));
    EXPECT_EQ(M->GetFilename(), Path("broken.ovm"));
  });
}

// Neither text has a line feed, so a reader that relied on one to find the facets would fail. The
// first also ends without "endsolid", and still nothing may be counted as skipped.
TEST(StlReader, AsciiOnOneLineOrWithCarriageReturnsOnlyReads) {
  for (const char* text : {"solid x facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet",
                           "solid x\rfacet normal 0 0 1\router loop\rvertex 0 0 0\rvertex 1 0 0\rvertex 0 1 0\r"
                           "endloop\rendfacet\rendsolid\r"}) {
    TMavaSTLMesh Mesh;
    std::string error;
    ASSERT_TRUE(ReadSTLBytes(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text), Mesh, error)) << error;
    EXPECT_EQ(Mesh.NumberOfTriangles(), 1);
    EXPECT_EQ(Mesh.Skipped, 0);
  }
}

TEST(PointListReader, ReadsNumbersAsThePointListsDo) {
  // A comma and a point both serve as decimal sign, even within one line, and words after the
  // third number are ignored. Halves are exact in binary, so plain equality is enough.
  const TMavaPointList L = ReadPointList("0\n1,5 2,5 3,5\n1.5 2,5 3 trailing words\n");
  ASSERT_EQ(L.Curves.size(), 1u);
  EXPECT_EQ(L.Curves[0][0].X, 1.5);
  EXPECT_EQ(L.Curves[0][0].Y, 2.5);
  EXPECT_EQ(L.Curves[0][0].Z, 3.5);
  EXPECT_EQ(L.Curves[0][1].Z, 3.0);
  // An unknown unit is flagged and falls back to 0, but the points after it are still read.
  const TMavaPointList Bad = ReadPointList("7\n0 0 0\n1 1 1\n");
  EXPECT_FALSE(Bad.UnitValid);
  EXPECT_EQ(Bad.Unit, 0);
  EXPECT_EQ(Bad.Curves.size(), 1u);
  // What the writer produces must be readable again, with its own first line and the same two
  // points in one chine.
  const TMavaPointList Back = ReadPointList(WritePointList(L.Curves));
  ASSERT_EQ(Back.Curves.size(), 1u);
  EXPECT_EQ(Back.Curves[0].size(), 2u);
  EXPECT_EQ(Back.Curves[0][1].Y, 2.5);
}

TEST_F(Imports, VrmlOfAdmeshImportsAsOneUndoStep) {
  ORLAVO_REQUIRE_TOOL(admesh, "admesh", "admesh");
  WriteWholeFile(Path("o.stl"), ImpBinaryStl("o", ImpOctahedron(), 8));
  const TToolRun run = RunOutsideTool(
      admesh, {QString::fromStdString("--write-vrml=" + Path("o.wrl")), QString::fromStdString(Path("o.stl"))});
  ASSERT_TRUE(run.Ok()) << run.Report();
  // The totals are those of the octahedron alone, which shows that the import replaced the box and
  // did not add to it; Undo then has to bring the box back.
  ExpectOneUndoStep([&] {
    Files.Accept(Path("o.wrl"));
    M->Edit->ImportVRML();
    EXPECT_EQ(M->Surface->NumberOfControlFaces(), 8);
    EXPECT_EQ(M->Surface->NumberOfControlPoints(), 6);
    EXPECT_EQ(M->GetFilename(), Path("o.ovm"));
    EXPECT_EQ(Opened, 1);
  });
}
