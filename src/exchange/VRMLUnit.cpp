/*
 * Turns the text of a VRML 1.0 file into a tree of nodes and hands its faces out as mesh data.
 * LoadFromText checks the header line, then pulls tokens from the lexer in one forward pass:
 * blocks it knows become nodes, others are skipped by counting delimiters. It appends nodes
 * through AddNode or AddChild, which both end in Bind; that pairs a face set with the coordinates
 * in force at that moment, so nodes must be added in file order. The list or a separator owns a
 * node, while FaceSets, CurrentCoordinates and the links between nodes are plain pointers into the
 * tree.
 */
#include "exchange/VRMLUnit.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>

#include "drawing/MavaViewportServices.h"
#include "model/MavaFileClaims.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

enum class TTok { End, Word, String, Open, Close, OpenBracket, CloseBracket };

// Words, quoted strings and the four delimiters of the text after the
// header line. Blanks, line ends, tabs and commas separate; "#" outside a
// string starts a comment to the end of the line.
class TVRMLLexer {
public:
  // Keeps a view, not a copy, and the words handed out are views into the same text, so the text
  // must outlive the lexer and its words.
  explicit TVRMLLexer(std::string_view Text) : T(Text) {}

  // Word is set for words and strings. For a delimiter or the end it carries no meaning, so
  // callers look at the token first.
  TTok Next(std::string_view& Word) {
    if (HavePeek) {
      HavePeek = false;
      Word = PeekWord;
      return PeekTok;
    }
    return Scan(Word);
  }
  TTok Peek(std::string_view& Word) {
    if (!HavePeek) {
      PeekTok = Scan(PeekWord);
      HavePeek = true;
    }
    Word = PeekWord;
    return PeekTok;
  }

private:
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
  // blanks, splitting words that hold accented letters.
  static bool Separates(char C) { return static_cast<unsigned char>(C) <= ' ' || C == ','; }

  TTok Scan(std::string_view& Word) {
    const std::size_t n = T.size();
    for (;;) {
      while (P < n && Separates(T[P])) ++P;
      // After a comment the loop starts again, as the next line may open with blanks or another
      // comment. A comment without a line end moves P to n, which gives End.
      if (P < n && T[P] == '#') {
        const std::size_t eol = T.find('\n', P);
        P = eol == std::string_view::npos ? n : eol + 1;
        continue;
      }
      break;
    }
    if (P >= n) return TTok::End;
    const char c = T[P];
    switch (c) {
      case '{': ++P; return TTok::Open;
      case '}': ++P; return TTok::Close;
      case '[': ++P; return TTok::OpenBracket;
      case ']': ++P; return TTok::CloseBracket;
      case '"': {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string; the backslash stays in the word. Without a closing quote the string runs to the
        // end of the text.
        const std::size_t start = ++P;
        while (P < n && T[P] != '"') P += (T[P] == '\\' && P + 1 < n) ? 2 : 1;
        Word = T.substr(start, std::min(P, n) - start);
        if (P < n) ++P;
        return TTok::String;
      }
      default: break;
    }
    const std::size_t start = P;
    while (P < n) {
      const char d = T[P];
      // The delimiter that ends a word is not consumed: "Separator{" gives the word Separator now
      // and Open on the next call.
      if (Separates(d) || d == '#' || d == '{' || d == '}' || d == '[' || d == ']' || d == '"') break;
      ++P;
    }
    Word = T.substr(start, P - start);
    return TTok::Word;
  }

  std::string_view T;
  std::size_t P = 0;
  bool HavePeek = false;
  TTok PeekTok = TTok::End;
  std::string_view PeekWord;
};

// Folds a to z onto A to Z by character code, so the result does not depend on the locale.
bool SameWord(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// std::from_chars accepts no leading plus sign, so "+1.5" is passed on as "1.5".
std::string_view WithoutPlus(std::string_view W) { return !W.empty() && W.front() == '+' ? W.substr(1) : W; }

// The number must fill the whole word: in "1.5x" parsing stops at the x and the word is refused.
// from_chars also accepts "inf" and "nan", which isfinite turns away.
bool ReadDouble(std::string_view W, double& V) {
  W = WithoutPlus(W);
  if (W.empty()) return false;
  const auto r = std::from_chars(W.data(), W.data() + W.size(), V, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == W.data() + W.size() && std::isfinite(V);
}

// Fails on overflow as well: "2147483648" is one above the largest 32-bit value. "1.0" fails
// because parsing stops at the point.
bool ReadInt(std::string_view W, std::int32_t& V) {
  W = WithoutPlus(W);
  if (W.empty()) return false;
  const auto r = std::from_chars(W.data(), W.data() + W.size(), V);
  return r.ec == std::errc() && r.ptr == W.data() + W.size();
}

// How the values of a field ended.
enum class TListEnd { Done, NodeEnded, FileEnded };

// Reads the value of a multiple-value field: a list in brackets, or without
// brackets at most Single words. Each word goes to Take (false: the word was
// no value of the field's kind). Braces or brackets inside the list make it
// malformed: the rest of the list is left out, each such word counted.
template <class TTake>
TListEnd ReadList(TVRMLLexer& L, std::size_t Single, std::int64_t& Skipped, TTake&& Take) {
  std::string_view w;
  // Peeks because a token that is neither a word nor "[" does not belong to the value: in "point
  // }" the brace has to stay for ReadBody, which ends the node on it.
  TTok t = L.Peek(w);
  if (t == TTok::Word) {
    for (std::size_t k = 0; k < Single && L.Peek(w) == TTok::Word; ++k) {
      L.Next(w);
      if (!Take(w)) ++Skipped;
    }
    return TListEnd::Done;
  }
  if (t != TTok::OpenBracket) return TListEnd::Done;
  L.Next(w);
  for (;;) {
    t = L.Next(w);
    switch (t) {
      case TTok::End: return TListEnd::FileEnded;
      case TTok::CloseBracket: return TListEnd::Done;
      // The list lacks its "]" and the node's own brace has just been taken. The caller must learn
      // this, or ReadBody would wait for a second brace and read on into the following nodes.
      case TTok::Close: return TListEnd::NodeEnded;
      case TTok::Word:
      case TTok::String:
        if (t == TTok::String || !Take(w)) ++Skipped;
        break;
      case TTok::Open:
      case TTok::OpenBracket: {
        // Nothing of a point or index list nests; read the nest over.
        ++Skipped;
        int depth = 1;
        while (depth > 0) {
          const TTok u = L.Next(w);
          if (u == TTok::End) return TListEnd::FileEnded;
          if (u == TTok::Open || u == TTok::OpenBracket) ++depth;
          if (u == TTok::Close || u == TTok::CloseBracket) --depth;
        }
        break;
      }
    }
  }
}

// Reads a node's body up to its closing brace; Field is called for every
// word at the body's own level (not inside a nested value) with the
// lexer placed after it. False when the file ended first.
template <class TField>
bool ReadBody(TVRMLLexer& L, TField&& Field) {
  int depth = 0;
  std::string_view w;
  for (;;) {
    switch (L.Next(w)) {
      case TTok::End: return false;
      case TTok::Open:
      case TTok::OpenBracket: ++depth; break;
      case TTok::Close:
        if (depth == 0) return true;
        --depth;
        break;
      case TTok::CloseBracket:
        if (depth > 0) --depth;
        break;
      case TTok::String: break;
      case TTok::Word:
        // A field that is not wanted returns Done without reading, and its value then passes by in
        // this loop. For "textureCoordIndex [ 0 1 -1 ]" the bracket raises depth to 1, so the
        // numbers never reach Field.
        if (depth == 0) {
          const TListEnd e = Field(w);
          if (e == TListEnd::FileEnded) return false;
          if (e == TListEnd::NodeEnded) return true;
        }
        break;
    }
  }
}

// Reads over a block whose opening delimiter was taken; false at the end of
// the file. Braces and brackets count alike.
bool SkipBlock(TVRMLLexer& L) {
  int depth = 1;
  std::string_view w;
  while (depth > 0) {
    const TTok t = L.Next(w);
    if (t == TTok::End) return false;
    if (t == TTok::Open || t == TTok::OpenBracket) ++depth;
    if (t == TTok::Close || t == TTok::CloseBracket) --depth;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------------ nodes

void TVRMLSeparator::Clear() {
  // Children are moved into pending before their separator is destroyed. Its destructor calls
  // Clear again but finds just null pointers, so destruction goes one level deep however far the
  // file nests.
  std::vector<std::unique_ptr<TVRMLobject>> pending = std::move(Children);
  Children.clear();
  while (!pending.empty()) {
    std::unique_ptr<TVRMLobject> node = std::move(pending.back());
    pending.pop_back();
    if (auto* S = dynamic_cast<TVRMLSeparator*>(node.get()))
      for (auto& child : S->Children) pending.push_back(std::move(child));
  }
}

TVRMLobject* TVRMLSeparator::Child(std::int32_t I) const {
  return I >= 0 && I < ChildCount() ? Children[(std::size_t)I].get() : nullptr;
}

void TVRMLSeparator::AddChild(std::unique_ptr<TVRMLobject> Node) {
  if (!Node) return;
  // Taken before the move empties Node. The object itself does not move, so the reference still
  // holds for Bind.
  TVRMLobject& N = *Node;
  Children.push_back(std::move(Node));
  if (Owner) Owner->Bind(N);
}

TVRMLCoordinate3::TVRMLCoordinate3(TVRMLList* AOwner)
    : TVRMLobject(AOwner), Points(std::make_shared<TMavaFaceSetCoordinates>()) {}

void TVRMLCoordinate3::Clear() {
  // Empties the shared object rather than letting go of it, so face sets taken earlier from
  // MeshFaceSets lose their points too. Destroying the node leaves them their points.
  Points->Points.clear();
  Points->Points.shrink_to_fit();
  FaceSets.clear();
}

T3DCoordinate TVRMLCoordinate3::FGetPoint(std::int32_t I) const {
  if (I >= 0 && I < PointCount()) return Points->Points[(std::size_t)I];
  MessageDlg(Translate("Point index out of bounds in TVRMLCoordinate3.FGetPoint"), mtError, mbOK);
  return {};
}

// An N below the count drops points from the end: with 10 points, SetCapacity(4) keeps the first
// four. The memory is not given back, so Capacity can stay above N.
void TVRMLCoordinate3::SetCapacity(std::int32_t N) {
  if (N < 0) N = 0;
  if (PointCount() > N) Points->Points.resize((std::size_t)N);
  Points->Points.reserve((std::size_t)N);
}

void TVRMLCoordinate3::AttachFaceSet(TVRMLIndexedFaceSet* F) {
  if (!F || F->Coordinates == this) return;
  FaceSets.push_back(F);
  F->Coordinates = this;
}

void TVRMLIndexedFaceSet::Clear() {
  Faces.clear();
  Faces.shrink_to_fit();
  Coordinates = nullptr;
}

TIntArray TVRMLIndexedFaceSet::FGetFace(std::int32_t I) const {
  if (I >= 0 && I < FaceCount()) return Faces[(std::size_t)I];
  MessageDlg(Translate("Face index out of bounds in TVRMLIndexedFaceSet.FGetFace"), mtError, mbOK);
  return {};
}

void TVRMLIndexedFaceSet::Draw(IMavaViewport& Viewport) {
  if (!Coordinates) return;
  const std::vector<T3DCoordinate>& points = Coordinates->Points->Points;
  std::vector<TMavaIntPoint> line;
  for (const TIntArray& face : Faces) {
    line.clear();
    // With three points, the face 0 1 9 is drawn as a line from point 0 to point 1. A face left
    // with fewer than two points is not drawn.
    for (std::int32_t i : face)
      if (i >= 0 && (std::size_t)i < points.size()) line.push_back(Viewport.Project(points[(std::size_t)i]));
    if (line.size() > 1) Viewport.Polyline(line);
  }
}

void TVRMLIndexedFaceSet::SetCapacity(std::int32_t N) {
  if (N < 0) N = 0;
  if (FaceCount() > N) Faces.resize((std::size_t)N);
  Faces.reserve((std::size_t)N);
}

// --------------------------------------------------------------- document

void TVRMLList::Clear() {
  // These pointers lead into the nodes destroyed below and would dangle if they were kept.
  // LoadFromText relies on this reset to start a second load from nothing.
  CurrentCoordinates = nullptr;
  FaceSets.clear();
  Nodes.clear();
  Version = 0;
  SkippedValues = 0;
  UnexpectedEnd = false;
}

TVRMLobject* TVRMLList::Node(std::int32_t I) const {
  return I >= 0 && I < NodeCount() ? Nodes[(std::size_t)I].get() : nullptr;
}

// A separator matches neither case; its children are bound one by one as AddChild appends them. A
// face set that comes before any Coordinate3 is listed but gets no coordinates, so GetFaceSets
// leaves it out.
void TVRMLList::Bind(TVRMLobject& Node) {
  if (auto* C = dynamic_cast<TVRMLCoordinate3*>(&Node)) {
    CurrentCoordinates = C;
  } else if (auto* F = dynamic_cast<TVRMLIndexedFaceSet*>(&Node)) {
    FaceSets.push_back(F);
    if (CurrentCoordinates) CurrentCoordinates->AttachFaceSet(F);
  }
}

void TVRMLList::AddNode(std::unique_ptr<TVRMLobject> Node) {
  if (!Node) return;
  TVRMLobject& N = *Node;
  Nodes.push_back(std::move(Node));
  Bind(N);
}

std::vector<TVRMLIndexedFaceSet*> TVRMLList::GetFaceSets() const {
  std::vector<TVRMLIndexedFaceSet*> result;
  for (TVRMLIndexedFaceSet* F : FaceSets)
    if (F->Coordinates) result.push_back(F);
  return result;
}

std::vector<TMavaFaceSet> TVRMLList::MeshFaceSets() const {
  std::vector<TMavaFaceSet> result;
  // The faces are copied and the points are held by shared pointer, so the result can outlive this
  // list. ReadVRMLFaceSets depends on that, as its list ends with the call.
  for (TVRMLIndexedFaceSet* F : GetFaceSets()) result.push_back(TMavaFaceSet{F->Coordinates->Points, F->Faces});
  return result;
}

bool TVRMLList::LoadFromFile(const std::string& FileName) {
  QFile file(QString::fromStdString(FileName));
  // A directory is no file either and is treated like a missing one: the document stays as it was.
  if (!QFileInfo(file).isFile()) return false;
  if (file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly)) {
    Clear();
    MessageDlg(Translate("Invalid VRML 1.0 file!"), mtError, mbOK);
    return false;
  }
  const QByteArray bytes = file.readAll();
  // The view has to hold for this call alone, as the nodes store numbers and no pieces of the
  // text.
  return LoadFromText(std::string_view(bytes.constData(), (std::size_t)bytes.size()));
}

bool TVRMLList::LoadFromText(std::string_view Text) {
  Clear();
  // The header is searched for anywhere in the first line and in any case, so bytes in front of
  // it, such as a byte order mark, do no harm. Without a line feed there is no text after the
  // header and the load fails.
  const std::size_t eol = Text.find('\n');
  std::string first(Text.substr(0, eol));
  for (char& c : first)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (first.find("#VRML V2.0 UTF8") != std::string::npos) Version = 1;
  TVRMLLexer L(eol == std::string_view::npos ? std::string_view() : Text.substr(eol + 1));
  std::string_view w;
  // Peek tells whether anything but blanks and comments follows the header, and leaves that token
  // for the loop below.
  if (Version != 0 || first.find("#VRML V1.0 ASCII") == std::string::npos || L.Peek(w) == TTok::End) {
    // Clear sets Version to 0, so the value is carried across it; a caller can still tell a 2.0
    // header from text of another kind.
    const std::uint8_t version = Version;
    Clear();
    Version = version;
    MessageDlg(Translate("Invalid VRML 1.0 file!"), mtError, mbOK);
    return false;
  }

  // The open separators, innermost last, each with the coordinates that
  // were in force where it began.
  struct TScope {
    TVRMLSeparator* Node;
    TVRMLCoordinate3* Outer;
  };
  std::vector<TScope> open;
  auto Add = [&](std::unique_ptr<TVRMLobject> Node) {
    if (open.empty())
      AddNode(std::move(Node));
    else
      open.back().Node->AddChild(std::move(Node));
  };
  std::string_view type;  // the last word before a "{": the node's type
  bool ended = false;
  while (!ended) {
    switch (L.Next(w)) {
      case TTok::End: ended = true; break;
      // Each word replaces the one before: in "DEF Hull Separator {" the type ends up as
      // Separator.
      case TTok::Word: type = w; break;
      case TTok::String: type = {}; break;
      case TTok::CloseBracket: type = {}; break;
      case TTok::OpenBracket:
        type = {};
        if (!SkipBlock(L)) UnexpectedEnd = true, ended = true;
        break;
      case TTok::Close:
        type = {};
        if (!open.empty()) {
          // Drops whatever Coordinate3 the separator brought in. A "}" with no separator open is
          // passed over.
          CurrentCoordinates = open.back().Outer;
          open.pop_back();
        }
        break;
      case TTok::Open: {
        const std::string_view kind = type;
        type = {};
        if (SameWord(kind, "Separator")) {
          auto S = std::make_unique<TVRMLSeparator>(this);
          TVRMLSeparator* node = S.get();
          // Add gives S away, so node was taken first for the scope stack; outer is what the
          // matching "}" puts back.
          TVRMLCoordinate3* outer = CurrentCoordinates;
          Add(std::move(S));
          open.push_back({node, outer});
        } else if (SameWord(kind, "Coordinate3")) {
          auto C = std::make_unique<TVRMLCoordinate3>(this);
          std::vector<T3DCoordinate>& points = C->Points->Points;
          // Set by the first point field; a later one in the same node is read over like an
          // unknown field.
          bool read = false;
          std::int64_t words = 0;
          const bool closed = ReadBody(L, [&](std::string_view Field) {
            if (read || !SameWord(Field, "point")) return TListEnd::Done;
            read = true;
            double triple[3] = {0, 0, 0};
            bool good = true;
            std::int64_t bad = 0;
            const TListEnd e = ReadList(L, 3, bad, [&](std::string_view V) {
              // k runs through 0, 1, 2 for the three numbers of a point. Take returns true even
              // for a bad word, so a spoiled triple counts once: "1 x y" adds 1 to SkippedValues,
              // not 2.
              const std::size_t k = (std::size_t)(words++ % 3);
              if (!ReadDouble(V, triple[k])) good = false;
              if (k == 2) {
                if (good)
                  points.push_back({triple[0], triple[1], triple[2]});
                else
                  ++SkippedValues;
                good = true;
              }
              return true;
            });
            words += bad;
            // With seven numbers, two points are stored and words is 7; 7 % 3 is 1, so both are
            // dropped and SkippedValues grows by 3, for the two points and the unfinished one.
            if (words % 3 != 0) {
              // The numbers cannot be told apart into points: none is read.
              SkippedValues += (std::int64_t)points.size() + 1;
              points.clear();
            }
            return e;
          });
          // Comes after the body because it moves C away, and before the test of closed so that
          // points read up to a premature end stay in the document.
          Add(std::move(C));
          if (!closed) UnexpectedEnd = true, ended = true;
        } else if (SameWord(kind, "IndexedFaceSet")) {
          auto F = std::make_unique<TVRMLIndexedFaceSet>(this);
          bool read = false;
          const bool closed = ReadBody(L, [&](std::string_view Field) {
            if (read || !SameWord(Field, "coordIndex")) return TListEnd::Done;
            read = true;
            TIntArray face;
            const TListEnd e = ReadList(L, 1, SkippedValues, [&](std::string_view V) {
              std::int32_t index = 0;
              if (!ReadInt(V, index)) return false;
              if (index == -1) {
                // "0 1 2 -1 3 4 -1" stores the face 0 1 2 and drops 3 4, which is too short and is
                // not counted as skipped. The clear is needed because a moved-from vector has no
                // guaranteed content.
                if (face.size() >= 3) F->Faces.push_back(std::move(face));
                face.clear();
              } else {
                // The index is not compared with the number of points, and negative values other
                // than -1 are kept; Draw passes over those that fit no point.
                face.push_back(index);
              }
              return true;
            });
            // The last face may lack its closing -1, so what is left is stored here.
            if (face.size() >= 3) F->Faces.push_back(std::move(face));
            return e;
          });
          Add(std::move(F));
          if (!closed) UnexpectedEnd = true, ended = true;
        } else if (!SkipBlock(L)) {
          // The skipped block ran to the end of the file. A node of another type is skipped whole,
          // including any Separator or face set inside it.
          UnexpectedEnd = true, ended = true;
        }
        break;
      }
    }
  }
  // Separators still open here never met their "}".
  if (!open.empty()) UnexpectedEnd = true;
  if (UnexpectedEnd) MessageDlg(Translate("Unexpected end of file!"), mtError, mbOK);
  if (SkippedValues > 0)
    MessageDlg(FillIn(Translate("%s points or face indexes of the file could not be read and were left out."),
                      {std::to_string(SkippedValues)}),
               mtWarning, mbOK);
  return true;
}

// An empty result can mean a failed load or a file in which no face set has coordinates.
std::vector<TMavaFaceSet> ReadVRMLFaceSets(const std::string& FileName) {
  TVRMLList L;
  if (!L.LoadFromFile(FileName)) return {};
  return L.MeshFaceSets();
}
