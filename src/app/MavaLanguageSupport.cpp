#include "app/MavaLanguageSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "platform/Translate.h"

namespace {

std::string CurrentCode = "en";

// One quoted PO string starting at Pos (at the opening quote); appends its
// unescaped contents to Out. False when the line holds no proper string.
bool ReadQuoted(const std::string& Line, std::size_t Pos, std::string& Out) {
  if (Pos >= Line.size() || Line[Pos] != '"') return false;
  for (std::size_t i = Pos + 1; i < Line.size(); ++i) {
    const char c = Line[i];
    if (c == '"') return true;
    if (c != '\\') {
      Out += c;
      continue;
    }
    if (++i >= Line.size()) return false;
    switch (const char e = Line[i]) {
      case 'n': Out += '\n'; break;
      case 't': Out += '\t'; break;
      case 'r': Out += '\r'; break;
      case 'a': Out += '\a'; break;
      case 'b': Out += '\b'; break;
      case 'f': Out += '\f'; break;
      case 'v': Out += '\v'; break;
      case 'x': {
        int Value = 0, Digits = 0;
        while (Digits < 2 && i + 1 < Line.size() && std::isxdigit((unsigned char)Line[i + 1])) {
          const char h = Line[++i];
          Value = Value * 16 + (std::isdigit((unsigned char)h) ? h - '0' : (std::tolower(h) - 'a' + 10));
          ++Digits;
        }
        if (!Digits) return false;
        Out += (char)Value;
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int Value = e - '0', Digits = 1;
          while (Digits < 3 && i + 1 < Line.size() && Line[i + 1] >= '0' && Line[i + 1] <= '7')
            Value = Value * 8 + (Line[++i] - '0'), ++Digits;
          Out += (char)(Value & 0xFF);
        } else {
          Out += e;  // \" \\ and unknown escapes stand for the character itself
        }
    }
  }
  return false;
}

std::string Trimmed(const std::string& S) {
  std::size_t a = 0, b = S.size();
  while (a < b && std::isspace((unsigned char)S[a])) ++a;
  while (b > a && std::isspace((unsigned char)S[b - 1])) --b;
  return S.substr(a, b - a);
}

struct TEntry {
  std::string Context, Id, Str;
  bool HasContext = false, HasId = false, HasStr = false, Fuzzy = false;
};

std::string Key(const std::string& Context, bool HasContext, const std::string& Id) {
  return HasContext ? Context + '\x04' + Id : Id;
}

// What both readers keep of an entry, so that a catalogue read in either
// form and written in the other reads back alike. Key and translation end at
// a zero byte (in a compiled catalogue it starts the plural forms); an entry
// needs a translation and an id, and its key holds at most one context
// separator (the context's own would make it another entry's key).
bool KeepEntry(std::string& Key, std::string& Str) {
  Key.resize(std::min(Key.find('\0'), Key.size()));
  Str.resize(std::min(Str.find('\0'), Str.size()));
  if (Key.empty() || Str.empty()) return false;
  const std::size_t Sep = Key.find('\x04');
  return Sep == std::string::npos || (Sep + 1 < Key.size() && Key.find('\x04', Sep + 1) == std::string::npos);
}

std::string Escape(const std::string& S) {
  std::string Out;
  for (const unsigned char c : S) {
    switch (c) {
      case '\n': Out += "\\n"; break;
      case '\t': Out += "\\t"; break;
      case '\r': Out += "\\r"; break;
      case '"': Out += "\\\""; break;
      case '\\': Out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char* Oct = "01234567";
          Out += '\\';
          Out += Oct[(c >> 6) & 7];
          Out += Oct[(c >> 3) & 7];
          Out += Oct[c & 7];
        } else {
          Out += (char)c;
        }
    }
  }
  return Out;
}

std::uint32_t Get32(const std::string& B, std::size_t Pos, bool Swap) {
  std::uint32_t v = 0;
  std::memcpy(&v, B.data() + Pos, 4);
  if (Swap) v = __builtin_bswap32(v);
  return v;
}

void Put32(std::string& B, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) B += (char)((v >> (8 * i)) & 0xFF);
}

std::string ReadFileBytes(const std::string& FileName) {
  QFile F(QString::fromStdString(FileName));
  if (!F.open(QIODevice::ReadOnly)) return {};
  const QByteArray Data = F.readAll();
  return std::string(Data.constData(), (std::size_t)Data.size());
}

}  // namespace

TMavaMessageCatalogue ReadPoCatalogue(const std::string& Text, bool ShowFuzzyEntries) {
  TMavaMessageCatalogue Result;
  TEntry E;
  // Which string a continuation line extends: 0 none, 1 context, 2 id, 3 str (form 0), 4 other form.
  int Target = 0;
  bool NextFuzzy = false;
  auto Flush = [&]() {
    // The end-of-transmission character joins a context to its id in the
    // catalogue's keys (as in .mo files): an id or context holding one
    // could not be told apart from another entry, so such an entry is left out.
    const bool Ambiguous = E.Id.find('\x04') != std::string::npos || E.Context.find('\x04') != std::string::npos;
    std::string K = Key(E.Context, E.HasContext, E.Id);
    if (E.HasId && E.HasStr && !Ambiguous && (!E.Fuzzy || ShowFuzzyEntries) && KeepEntry(K, E.Str))
      Result[std::move(K)] = std::move(E.Str);
    E = TEntry();
    Target = 0;
  };
  std::size_t Start = 0;
  while (Start <= Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Trimmed(Text.substr(Start, End - Start));
    Start = End + 1;
    if (Line.empty()) continue;
    if (Line[0] == '#') {
      if (Line.rfind("#,", 0) == 0 && Line.find("fuzzy") != std::string::npos) NextFuzzy = true;
      Target = 0;
      continue;
    }
    if (Line[0] == '"') {
      std::string Part;
      if (!ReadQuoted(Line, 0, Part)) continue;
      if (Target == 1) E.Context += Part;
      else if (Target == 2) E.Id += Part;
      else if (Target == 3) E.Str += Part;
      continue;
    }
    const std::size_t Space = Line.find_first_of(" \t");
    if (Space == std::string::npos) continue;
    const std::string Word = Line.substr(0, Space);
    const std::size_t Quote = Line.find('"', Space);
    std::string Value;
    const bool Ok = Quote != std::string::npos && ReadQuoted(Line, Quote, Value);
    if (Word == "msgctxt" || (Word == "msgid" && (E.HasStr || E.HasId))) {
      // A new entry begins (msgctxt always starts one).
      if (E.HasId || E.HasContext) Flush();
    }
    if (!Ok) {
      Target = 0;
      continue;
    }
    if (Word == "msgctxt") {
      E.Context = Value, E.HasContext = true, Target = 1;
      E.Fuzzy = NextFuzzy, NextFuzzy = false;
    } else if (Word == "msgid") {
      E.Id = Value, E.HasId = true, Target = 2;
      if (!E.HasContext) E.Fuzzy = NextFuzzy;
      NextFuzzy = false;
    } else if (Word == "msgid_plural") {
      Target = 4;
    } else if (Word == "msgstr" || Word == "msgstr[0]") {
      E.Str = Value, E.HasStr = true, Target = 3;
    } else {
      Target = 4;  // another plural form: not used
    }
  }
  Flush();
  return Result;
}

bool ReadMoCatalogue(const std::string& B, TMavaMessageCatalogue& Catalogue) {
  Catalogue.clear();
  if (B.size() < 20) return false;
  bool Swap;
  const std::uint32_t Magic = Get32(B, 0, false);
  if (Magic == 0x950412deu)
    Swap = false;
  else if (Magic == 0xde120495u)
    Swap = true;
  else
    return false;
  if ((Get32(B, 4, Swap) >> 16) > 1) return false;  // unknown major revision
  const std::uint64_t N = Get32(B, 8, Swap), O = Get32(B, 12, Swap), T = Get32(B, 16, Swap);
  // Both tables must lie within the file: this bounds N by the size.
  if (O + N * 8 > B.size() || T + N * 8 > B.size()) return false;
  // Compiled catalogues store every string once: strings that share bytes
  // would make reading quadratic in the file size, so their lengths must
  // add up to no more than the file holds.
  std::uint64_t Total = 0;
  for (std::uint64_t i = 0; i < N; ++i) Total += Get32(B, O + i * 8, Swap) + (std::uint64_t)Get32(B, T + i * 8, Swap);
  if (Total > B.size()) return false;
  auto String = [&](std::uint64_t Table, std::uint64_t i, std::string& Out) {
    const std::uint64_t Len = Get32(B, Table + i * 8, Swap), Off = Get32(B, Table + i * 8 + 4, Swap);
    if (Off + Len > B.size()) return false;
    Out.assign(B.data() + Off, Len);
    return true;
  };
  for (std::uint64_t i = 0; i < N; ++i) {
    std::string Id, Str;
    if (!String(O, i, Id) || !String(T, i, Str)) {
      Catalogue.clear();
      return false;
    }
    // The header (empty id), untranslated entries and keys no .po file can
    // hold are left out; msgid_plural and other plural forms are dropped.
    if (!KeepEntry(Id, Str)) continue;
    Catalogue[std::move(Id)] = std::move(Str);
  }
  return true;
}

std::string WritePoCatalogue(const TMavaMessageCatalogue& Catalogue) {
  std::string Out = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  for (const auto& [K, V] : Catalogue) {
    Out += "\n";
    const std::size_t Sep = K.find('\x04');
    if (Sep != std::string::npos) Out += "msgctxt \"" + Escape(K.substr(0, Sep)) + "\"\n";
    Out += "msgid \"" + Escape(Sep == std::string::npos ? K : K.substr(Sep + 1)) + "\"\n";
    Out += "msgstr \"" + Escape(V) + "\"\n";
  }
  return Out;
}

std::string WriteMoCatalogue(const TMavaMessageCatalogue& Catalogue) {
  const std::uint32_t N = (std::uint32_t)Catalogue.size();
  std::string Head, Ids, Strs, Data;
  const std::uint32_t O = 28, T = O + N * 8, DataStart = T + N * 8;
  Put32(Head, 0x950412deu), Put32(Head, 0), Put32(Head, N), Put32(Head, O), Put32(Head, T), Put32(Head, 0),
      Put32(Head, DataStart);
  for (const auto& [K, V] : Catalogue) {
    Put32(Ids, (std::uint32_t)K.size()), Put32(Ids, DataStart + (std::uint32_t)Data.size());
    Data += K, Data += '\0';
  }
  for (const auto& [K, V] : Catalogue) {
    Put32(Strs, (std::uint32_t)V.size()), Put32(Strs, DataStart + (std::uint32_t)Data.size());
    Data += V, Data += '\0';
  }
  return Head + Ids + Strs + Data;
}

std::string LanguageFileName(const std::string& Folder, const std::string& Program, const std::string& Code) {
  const std::string Base = Folder + Program + "." + Code;
  if (QFileInfo::exists(QString::fromStdString(Base + ".mo"))) return Base + ".mo";
  return Base + ".po";
}

std::vector<std::string> AvailableLanguages(const std::string& Folder, const std::string& Program) {
  std::vector<std::string> Codes;
  const QString Prefix = QString::fromStdString(Program) + ".";
  for (const QString& Name : QDir(QString::fromStdString(Folder)).entryList({Prefix + "*.po", Prefix + "*.mo"},
                                                                            QDir::Files)) {
    const std::string Code = Name.mid(Prefix.size(), Name.size() - Prefix.size() - 3).toLower().toStdString();
    if (!Code.empty() && Code != "en" && std::find(Codes.begin(), Codes.end(), Code) == Codes.end())
      Codes.push_back(Code);
  }
  std::sort(Codes.begin(), Codes.end());
  Codes.insert(Codes.begin(), "en");
  return Codes;
}

bool LoadLanguage(const std::string& Code, const std::string& Folder, const std::string& Program,
                  bool ShowFuzzyEntries) {
  std::string Lower = Code;
  std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  SetTranslator(nullptr);
  CurrentCode = "en";
  if (Lower.empty() || Lower == "en") return true;
  const std::string FileName = LanguageFileName(Folder, Program, Lower);
  const std::string Bytes = ReadFileBytes(FileName);
  auto Catalogue = std::make_shared<TMavaMessageCatalogue>();
  if (FileName.size() > 3 && FileName.compare(FileName.size() - 3, 3, ".mo") == 0) {
    if (!ReadMoCatalogue(Bytes, *Catalogue)) return false;
  } else {
    if (Bytes.empty()) return false;
    *Catalogue = ReadPoCatalogue(Bytes, ShowFuzzyEntries);
  }
  SetTranslator([Catalogue](std::string_view Text) {
    const auto It = Catalogue->find(std::string(Text));
    return It == Catalogue->end() ? std::string(Text) : It->second;
  });
  CurrentCode = Lower;
  return true;
}

std::string CurrentLanguageCode() { return CurrentCode; }
