/*
 * Finds TrueType fonts through fontconfig and loads them as faces whose measures are scaled to an
 * em of 1000. OpenFace calls Match with ever looser demands; Match asks fontconfig for a file and
 * face index, then takes the face from FFaces or builds it with TMavaFontFace::FromBytes. The
 * StandIns table links Windows family names to free ones and serves both OpenFace and FamilyNames.
 * FFaces is the shared mutable state, guarded by FLock.
 */
#include "platform/MavaFontService.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fontconfig/fontconfig.h>

#include <QFile>

namespace {

// Font files larger than this are not read (the largest system fonts with
// every script are some 20 MiB).
constexpr qint64 MaxFontFileSize = 64 << 20;

// Needs a nonzero UnitsPerEm. For example 1409 units at 2048 per em are 687.99, which rounds to
// 688.
int To1000(double Units, std::uint16_t UnitsPerEm) {
  return static_cast<int>(std::nearbyint(Units * 1000.0 / UnitsPerEm));
}

// Folds only A to Z, whatever the locale; other bytes must be equal. The size test comes first
// because std::equal reads as many characters from B as A has.
bool SameTextIgnoringCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

struct TStandIn {
  const char* Windows;
  const char* Families[2];
};
// Metric-compatible Liberation fonts first, DejaVu for what they lack.
constexpr TStandIn StandIns[] = {
    {"Arial", {"Liberation Sans", "DejaVu Sans"}},
    {"Helvetica", {"Liberation Sans", "DejaVu Sans"}},
    {"Segoe UI", {"Liberation Sans", "DejaVu Sans"}},
    {"Tahoma", {"Liberation Sans", "DejaVu Sans"}},
    {"Verdana", {"DejaVu Sans", "Liberation Sans"}},
    {"Calibri", {"Liberation Sans", "DejaVu Sans"}},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}},
    {"Times", {"Liberation Serif", "DejaVu Serif"}},
    {"Georgia", {"Liberation Serif", "DejaVu Serif"}},
    {"Cambria", {"Liberation Serif", "DejaVu Serif"}},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"Courier", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"Consolas", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"Lucida Console", {"Liberation Mono", "DejaVu Sans Mono"}},
};

// fontconfig is initialised once for the process.
FcConfig* Config() {
  // The static's initialiser runs once, even when several threads arrive together.
  static FcConfig* config = [] {
    FcInit();
    return FcConfigGetCurrent();
  }();
  return config;
}

// Returns the first value of the property, or an empty string if there is none. The text belongs
// to the pattern, so it is copied and outlives FcPatternDestroy.
std::string PatternString(FcPattern* P, const char* Object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(P, Object, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

}  // namespace

// ---- a face --------------------------------------------------------------

std::shared_ptr<const TMavaFontFace> TMavaFontFace::FromBytes(std::string Bytes, int FaceIndex, std::string Family) {
  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<TMavaFontFace> face(new TMavaFontFace);
  face->FBytes = std::move(Bytes);
  face->FFamily = std::move(Family);
  // Loads from the member, which lives as long as the face, and must succeed before the tables
  // below can be looked up. A failure at any step discards the half-built face.
  if (!face->FFile.Load(face->FBytes, FaceIndex)) return nullptr;
  if (!ReadSfntMetrics(face->FFile, face->FMetrics)) return nullptr;
  if (!face->FHmtx.Load(face->FFile.Table(SfntTag("hhea")), face->FFile.Table(SfntTag("hmtx")))) return nullptr;
  if (!face->FCmap.Load(face->FFile.Table(SfntTag("cmap")))) return nullptr;
  return face;
}

TFontMetrics1000 TMavaFontFace::Metrics() const {
  const TSfntMetrics& m = FMetrics;
  TFontMetrics1000 r;
  r.Ascent = To1000(m.Ascent, m.UnitsPerEm);
  r.Descent = To1000(m.Descent, m.UnitsPerEm);
  r.BBox[0] = To1000(m.XMin, m.UnitsPerEm);
  r.BBox[1] = To1000(m.YMin, m.UnitsPerEm);
  r.BBox[2] = To1000(m.XMax, m.UnitsPerEm);
  r.BBox[3] = To1000(m.YMax, m.UnitsPerEm);
  r.ItalicAngle = m.ItalicAngle;
  r.FixedPitch = m.FixedPitch;
  return r;
}

int TMavaFontFace::GlyphAdvance(std::uint16_t Glyph) const {
  // Each advance is rounded by itself, so a sum over a long text can differ slightly from the
  // rounded total width.
  return To1000(FHmtx.Advance(Glyph), FMetrics.UnitsPerEm);
}

int TMavaFontFace::Advance(char16_t Ch) const { return GlyphAdvance(GlyphOf(Ch)); }

// ---- stand-ins -----------------------------------------------------------

std::vector<std::string> StandInFamilies(std::string_view Family) {
  // The table is fixed and says nothing about what is installed; callers have to try the names.
  for (const TStandIn& s : StandIns)
    if (SameTextIgnoringCase(Family, s.Windows)) return {s.Families[0], s.Families[1]};
  return {};
}

// ---- fontconfig ----------------------------------------------------------

std::vector<std::string> TFontconfigFontService::FamilyNames() const {
  std::set<std::string> installed;
  // An empty pattern matches every font; the object set limits which properties come back.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
  if (FcFontSet* set = FcFontList(Config(), pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      // Match asks for the same format, so the list does not offer families that exist only in
      // other formats.
      if (PatternString(set->fonts[i], FC_FONTFORMAT) != "TrueType") continue;
      // Every name of a family (fontconfig lists localised ones as well).
      FcChar8* name = nullptr;
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
        installed.insert(reinterpret_cast<const char*>(name));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // The set has already sorted the names and merged the repeats that come from a family's several
  // styles.
  std::vector<std::string> names(installed.begin(), installed.end());
  for (const TStandIn& s : StandIns) {
    if (installed.count(s.Windows)) continue;
    // With Liberation Sans installed but not Arial, "Arial" is appended. These names follow the
    // sorted ones in table order.
    if (installed.count(s.Families[0]) || installed.count(s.Families[1])) names.emplace_back(s.Windows);
  }
  return names;
}

std::shared_ptr<const TMavaFontFace> TFontconfigFontService::Match(std::string_view Family, bool Bold, bool Italic,
                                                                   bool Exact) const {
  const std::string family(Family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  // Both substitutions must run before FcFontMatch: they apply the configured rules and fill in
  // properties the pattern leaves open.
  FcConfigSubstitute(Config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(Config(), pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  // Copied out before match is destroyed below.
  const std::string file = PatternString(match, FC_FILE), found = PatternString(match, FC_FAMILY);
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternDestroy(match);
  // Fontconfig returns its nearest font even when the family is missing, so Exact compares the
  // names. Weight and slant are not compared: a family without a bold face may yield its regular
  // one.
  if (file.empty() || (Exact && !SameTextIgnoringCase(found, Family))) return nullptr;

  // The index is part of the key because the faces of a collection share one file.
  const std::string key = file + '\n' + std::to_string(index);
  // Held while the file is read, so two threads asking for the same face do not both load it.
  std::lock_guard<std::mutex> lock(FLock);
  auto it = FFaces.find(key);
  // May be a stored null, from a file that failed before.
  if (it != FFaces.end()) return it->second;
  std::shared_ptr<const TMavaFontFace> face;
  QFile f(QString::fromStdString(file));
  // A file that is too large or cannot be opened leaves face null, and that result is stored as
  // well.
  if (f.open(QIODevice::ReadOnly) && f.size() <= MaxFontFileSize) {
    const QByteArray bytes = f.readAll();
    face = TMavaFontFace::FromBytes(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), index,
                                    found);
  }
  FFaces.emplace(key, face);  // a file that failed is not read again
  return face;
}

std::shared_ptr<const TMavaFontFace> TFontconfigFontService::OpenFace(std::string_view Family, bool Bold,
                                                                      bool Italic) const {
  // For "Verdana" the order is Verdana itself, DejaVu Sans, Liberation Sans, and last whatever
  // fontconfig ranks nearest to Verdana.
  if (auto face = Match(Family, Bold, Italic, true)) return face;
  for (const std::string& standIn : StandInFamilies(Family))
    if (auto face = Match(standIn, Bold, Italic, true)) return face;
  return Match(Family, Bold, Italic, false);
}

const IMavaFontService& SystemFontService() {
  // One instance for the process, so all users of this function share its loaded faces.
  static const TFontconfigFontService Service;
  return Service;
}
