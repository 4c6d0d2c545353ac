#include "exchange/MavaSTLReader.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <cstring>

#include "model/MavaFileClaims.h"
#include "platform/Translate.h"

namespace {

constexpr std::size_t HeaderSize = 80, TriangleSize = 50;

bool Blank(std::uint8_t C) { return C <= ' '; }

bool SameWord(const std::uint8_t* W, std::size_t N, const char* Key) {
  const std::size_t k = std::strlen(Key);
  if (N != k) return false;
  for (std::size_t i = 0; i < N; ++i) {
    std::uint8_t c = W[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c + 32);
    if (c != static_cast<std::uint8_t>(Key[i])) return false;
  }
  return true;
}

// Whether the text starts (after blanks) with "solid", in any case.
bool StartsWithSolid(const std::uint8_t* Data, std::size_t Size) {
  std::size_t p = 0;
  while (p < Size && Blank(Data[p])) ++p;
  return Size - p >= 5 && SameWord(Data + p, 5, "solid");
}

bool Finite(const T3DCoordinate& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

void ReadBinary(const std::uint8_t* Data, std::size_t Size, TMavaSTLMesh& Mesh) {
  Mesh.Binary = true;
  std::uint32_t declared = 0;
  std::memcpy(&declared, Data + HeaderSize, 4);
  const std::uint64_t n = declared;  // the size has been checked against it
  Mesh.Vertices.reserve((std::size_t)(3 * n));
  for (std::uint64_t t = 0; t < n; ++t) {
    const std::uint8_t* r = Data + HeaderSize + 4 + t * TriangleSize + 12;  // past the normal
    float f[9];
    std::memcpy(f, r, sizeof f);
    const T3DCoordinate a{f[0], f[1], f[2]}, b{f[3], f[4], f[5]}, c{f[6], f[7], f[8]};
    if (!Finite(a) || !Finite(b) || !Finite(c)) {
      ++Mesh.Skipped;
      continue;
    }
    Mesh.Vertices.push_back(a);
    Mesh.Vertices.push_back(b);
    Mesh.Vertices.push_back(c);
  }
}

// "facet ... vertex x y z (three times) ... endfacet", keywords in any case
// and spread over lines as they come; the first line (the solid's name,
// which may hold any word) is read over. A file without a line break has
// only its word "solid" read over.
void ReadAscii(const std::uint8_t* Data, std::size_t Size, TMavaSTLMesh& Mesh) {
  std::size_t p = 0;
  while (p < Size && Data[p] != '\n') ++p;
  if (p == Size) {
    p = 0;
    while (p < Size && Blank(Data[p])) ++p;
    p += 5;  // "solid", which the caller found there
  }
  auto NextWord = [&](const std::uint8_t*& W, std::size_t& N) {
    while (p < Size && Blank(Data[p])) ++p;
    const std::size_t start = p;
    while (p < Size && !Blank(Data[p])) ++p;
    W = Data + start;
    N = p - start;
    return N > 0;
  };
  bool inFacet = false, bad = false;
  int vertices = 0;
  T3DCoordinate v[3]{};
  const std::uint8_t* w = nullptr;
  std::size_t n = 0;
  while (NextWord(w, n)) {
    if (SameWord(w, n, "facet")) {
      if (inFacet) ++Mesh.Skipped;  // the one before never ended
      inFacet = true, bad = false, vertices = 0;
    } else if (SameWord(w, n, "endfacet")) {
      if (!inFacet) continue;
      if (!bad && vertices == 3) {
        Mesh.Vertices.insert(Mesh.Vertices.end(), v, v + 3);
      } else {
        ++Mesh.Skipped;
      }
      inFacet = false;
    } else if (SameWord(w, n, "vertex") && inFacet) {
      double c[3] = {0, 0, 0};
      for (double& x : c) {
        const std::size_t back = p;
        const std::uint8_t* u = nullptr;
        std::size_t m = 0;
        if (!NextWord(u, m)) {
          bad = true;
          break;
        }
        const char* s = reinterpret_cast<const char*>(u);
        const char* e = s + m;
        if (s < e && *s == '+') ++s;
        const auto r = std::from_chars(s, e, x, std::chars_format::general);
        if (r.ec != std::errc() || r.ptr != e || !std::isfinite(x)) {
          // Not a number: the facet is malformed, and the word may be the
          // keyword that goes on.
          bad = true;
          p = back;
          break;
        }
      }
      if (vertices < 3) v[vertices] = {c[0], c[1], c[2]};
      ++vertices;
    }
  }
  if (inFacet) ++Mesh.Skipped;
}

}  // namespace

bool IsBinarySTL(const std::uint8_t* Head, std::size_t HeadSize, std::uint64_t FileSize) {
  if (FileSize < HeaderSize + 4 || HeadSize < HeaderSize + 4) return false;
  std::uint32_t count = 0;
  std::memcpy(&count, Head + HeaderSize, 4);
  return FileSize == HeaderSize + 4 + TriangleSize * (std::uint64_t)count;
}

bool ReadSTLBytes(const std::uint8_t* Data, std::size_t Size, TMavaSTLMesh& Mesh, std::string& Error) {
  Mesh = TMavaSTLMesh{};
  Error.clear();
  if (IsBinarySTL(Data, Size, Size)) {
    ReadBinary(Data, Size, Mesh);
  } else {
    // Text saved by an editor may start with a UTF-8 byte-order mark.
    const std::size_t mark = Size >= 3 && Data[0] == 0xEF && Data[1] == 0xBB && Data[2] == 0xBF ? 3 : 0;
    if (!StartsWithSolid(Data + mark, Size - mark)) {
      Error = Translate("This is not an STL file.");
      return false;
    }
    ReadAscii(Data + mark, Size - mark, Mesh);
  }
  if (Mesh.Vertices.empty()) {
    Error = Translate("The file holds no triangles.");
    return false;
  }
  return true;
}

bool ReadSTLFile(const std::string& FileName, TMavaSTLMesh& Mesh, std::string& Error) {
  QFile file(QString::fromStdString(FileName));
  if (!file.open(QIODevice::ReadOnly)) {
    Mesh = TMavaSTLMesh{};
    Error = FillIn(Translate("Unable to open file %s"), {FileName});
    return false;
  }
  const qint64 size = file.size();
  if (size <= 0) return ReadSTLBytes(nullptr, 0, Mesh, Error);
  if (uchar* mapped = file.map(0, size)) {
    const bool ok = ReadSTLBytes(mapped, (std::size_t)size, Mesh, Error);
    file.unmap(mapped);
    return ok;
  }
  const QByteArray bytes = file.readAll();
  return ReadSTLBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), (std::size_t)bytes.size(), Mesh,
                      Error);
}
