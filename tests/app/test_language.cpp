/*
 * Checks the readers and writers of PO and MO message catalogues, and the loading of a language
 * from a folder. Both readers fill the same kind of map from message id to translation, so the
 * tests compare whole maps: against the output of msgfmt, after a round trip, and across the two
 * forms. Hand-damaged MO bytes must be refused with the map left empty. The last test changes the
 * translator behind Translate, which outlives a single call, and ends back in English.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/MavaLanguageSupport.h"
#include "platform/Translate.h"
#include "support/OutsideTools.h"
#include "support/TestFolders.h"

namespace {

const std::string Fixture = std::string(ORLAVO_TEST_DATA) + "/language/orlavo.de.po";

// Uses EXPECT because ASSERT can't stand in a function that returns a value. If the file can't be
// opened, the test fails but goes on with an empty text.
std::string ReadAll(const std::string& Name) {
  QFile F(QString::fromStdString(Name));
  EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name;
  return F.readAll().toStdString();
}

TEST(Language, PoReaderAgreesWithGettextsCompiler) {
  ORLAVO_REQUIRE_TOOL(Msgfmt, "msgfmt", "gettext");
  QTemporaryDir Dir;
  for (const bool Fuzzy : {false, true}) {
    SCOPED_TRACE(Fuzzy ? "with fuzzy entries" : "without fuzzy entries");
    // The catalogue that GNU gettext's own compiler makes of the fixture.
    const QString MoFile = Dir.filePath("de.mo");
    QStringList Args = {"-o", MoFile, QString::fromStdString(Fixture)};
    // msgfmt leaves fuzzy entries out unless told otherwise, so the option has to match the flag
    // given to ReadPoCatalogue below.
    if (Fuzzy) Args.prepend("--use-fuzzy");
    const TToolRun Run = RunOutsideTool(Msgfmt, Args);
    ASSERT_TRUE(Run.Ok()) << Run.Report();
    const std::string Mo = ReadAll(MoFile.toStdString());
    TMavaMessageCatalogue FromMo;
    ASSERT_TRUE(ReadMoCatalogue(Mo, FromMo));
    const TMavaMessageCatalogue FromPo = ReadPoCatalogue(ReadAll(Fixture), Fuzzy);
    EXPECT_EQ(FromPo, FromMo);
    EXPECT_EQ(FromPo.at("Unable to open file %s"), "Datei %s kann nicht geöffnet werden");
    // A message with a context is stored under context, byte 4 and id, so this "Open" and the
    // plain one below keep separate translations.
    EXPECT_EQ(FromPo.at(std::string("menu\x04Open")), "Öffnen");
    EXPECT_EQ(FromPo.at("Open"), "Aufmachen");
    EXPECT_EQ(FromPo.at("%d face"), "%d Fläche");
    EXPECT_EQ(FromPo.count("Untranslated"), 0u);
    EXPECT_EQ(FromPo.count("Obsolete"), 0u);
    EXPECT_EQ(FromPo.count("Save"), Fuzzy ? 1u : 0u);
  }
}

TEST(Language, WrittenCataloguesReadBackAlike) {
  const TMavaMessageCatalogue C = ReadPoCatalogue(ReadAll(Fixture), true);
  // Guards against a round trip that passes only because the fixture gave next to nothing.
  ASSERT_GT(C.size(), 5u);
  // Read back without fuzzy entries, yet equal to a catalogue that included them: the writer must
  // not carry the fuzzy mark over.
  EXPECT_EQ(ReadPoCatalogue(WritePoCatalogue(C), false), C);
  TMavaMessageCatalogue FromMo;
  ASSERT_TRUE(ReadMoCatalogue(WriteMoCatalogue(C), FromMo));
  EXPECT_EQ(FromMo, C);
}

// Both readers keep or drop the same entries: a catalogue read from either
// form and written in the other reads back alike.
TEST(Language, MoAndPoReadersKeepTheSameEntries) {
  using namespace std::string_literals;
  // The s suffix keeps the zeros inside the literals, which a plain C string would end at. "a\x04"
  // and "b\x04" are split from what follows because b and c are hex digits and would be drawn into
  // the escape.
  const TMavaMessageCatalogue Hostile = {
      {"plain", "ok"},
      {"ctx\x04"s, "a context with an empty id"},
      {"a\x04" "b\x04" "c"s, "two separators"},
      {"\x04"s, "a separator alone"},
      {"\x04id"s, "an empty context"},
      {"menu\x04Open"s, "Öffnen"},
      {"v"s, "x\0y"s},
      {"n\0m"s, "a zero in the id"},
      {"\0gone"s, "an id that ends at once"},
      {"untranslated", ""},
  };
  TMavaMessageCatalogue FromMo;
  ASSERT_TRUE(ReadMoCatalogue(WriteMoCatalogue(Hostile), FromMo));
  const TMavaMessageCatalogue FromPo = ReadPoCatalogue(WritePoCatalogue(Hostile), false);
  EXPECT_EQ(FromPo, FromMo);
  // Five of the ten entries remain. Strings end at their first zero, so "n\0m" becomes "n" and
  // "\0gone" an empty id, which is dropped. An empty context is kept, but an empty id after a
  // context, a second separator and an empty translation are not.
  EXPECT_EQ(FromMo, (TMavaMessageCatalogue{{"plain", "ok"},
                                           {"\x04id"s, "an empty context"},
                                           {"menu\x04Open"s, "Öffnen"},
                                           {"v", "x"},
                                           {"n", "a zero in the id"}}));
  // Once filtered, a catalogue passes through the other form without further loss.
  TMavaMessageCatalogue Again;
  ASSERT_TRUE(ReadMoCatalogue(WriteMoCatalogue(FromPo), Again));
  EXPECT_EQ(Again, FromPo);
  EXPECT_EQ(ReadPoCatalogue(WritePoCatalogue(FromMo), false), FromMo);
}

TEST(Language, DamagedMoFilesAreRefused) {
  const std::string Good = WriteMoCatalogue({{"a", "b"}});
  TMavaMessageCatalogue C;
  // Too short, wrong magic, a count whose table lies past the end, a string past the end.
  std::string HugeCount = Good, FarString = Good, WrongMagic = Good;
  // Bytes 8 to 11 of the header hold the number of strings, here raised to 0xFFFFFFFF.
  HugeCount[8] = HugeCount[9] = HugeCount[10] = HugeCount[11] = '\xFF';
  // The id table starts after the 28-byte header with a length, then the offset. Its low byte
  // becomes 127, beyond the end of this tiny file.
  FarString[28 + 4] = '\x7F';  // offset of the first msgid
  WrongMagic[0] = 'x';
  for (const std::string& Bad : {std::string("\xde\x12\x04\x95"), WrongMagic, HugeCount, FarString}) {
    EXPECT_FALSE(ReadMoCatalogue(Bad, C));
    EXPECT_TRUE(C.empty());
  }
  // The big-endian form is read too.
  std::string Big = Good;
  // Turns the byte order of the 11 words before the strings: 7 in the header and 2 each in the id
  // and translation tables for the single entry. The strings are plain bytes and stay.
  for (std::size_t i = 0; i + 4 <= 28 + 16; i += 4) std::swap(Big[i], Big[i + 3]), std::swap(Big[i + 1], Big[i + 2]);
  ASSERT_TRUE(ReadMoCatalogue(Big, C));
  EXPECT_EQ(C.at("a"), "b");
}

TEST(Language, MoFilesWhoseStringsShareBytesAreRefused) {
  // Entries all pointing into one long string: reading them would copy
  // (and keep) entries times string length bytes, quadratic in the file
  // size. Compiled catalogues never overlap their strings.
  const std::uint32_t N = 2000, L = 2000;
  // The id table starts at 28, the translation table at 16028 and the strings at 32028.
  const std::uint32_t O = 28, T = O + 8 * N, D = T + 8 * N;
  std::string B;
  auto Put = [&B](std::uint32_t V) {
    for (int i = 0; i < 4; ++i) B += (char)((V >> (8 * i)) & 0xFF);
  };
  for (const std::uint32_t V : {0x950412deu, 0u, N, O, T, 0u, D}) Put(V);
  // Id i starts i bytes further in and is i bytes shorter, so all of them end at the same zero,
  // inside the file. A check of the bounds alone would let them pass, though the ids add up to
  // 2'001'000 bytes in a file of about 34 KB.
  for (std::uint32_t i = 0; i < N; ++i) Put(L - i), Put(D + i);
  for (std::uint32_t i = 0; i < N; ++i) Put(1), Put(D);
  B += std::string(L, 'x') + '\0';
  TMavaMessageCatalogue C;
  EXPECT_FALSE(ReadMoCatalogue(B, C));
  EXPECT_TRUE(C.empty());
}

TEST(Language, LoadingInstallsTheTranslatorAndEnglishRemovesIt) {
  QTemporaryDir Dir;
  const std::string Folder = Dir.path().toStdString() + "/";
  ASSERT_TRUE(QFile::copy(QString::fromStdString(Fixture), Dir.filePath("orlavo.de.po")));
  {
    // The block closes the file, and so flushes it, before the languages are looked up.
    QFile F(Dir.filePath("orlavo.fr.mo"));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    const std::string Mo = WriteMoCatalogue({{"&File", "&Fichier"}});
    F.write(Mo.data(), (qint64)Mo.size());
  }
  // English is listed first without a file of its own; German comes from a PO file and French from
  // an MO file.
  EXPECT_EQ(AvailableLanguages(Folder, "orlavo"), (std::vector<std::string>{"en", "de", "fr"}));
  ASSERT_TRUE(LoadLanguage("DE", Folder, "orlavo", false));
  EXPECT_EQ(CurrentLanguageCode(), "de");
  EXPECT_EQ(Translate("&File"), "&Datei");
  EXPECT_EQ(Translate("not in the catalogue"), "not in the catalogue");
  ASSERT_TRUE(LoadLanguage("fr", Folder, "orlavo", false));
  EXPECT_EQ(Translate("&File"), "&Fichier");
  // A language that can't be loaded doesn't leave French in place: the texts fall back to English.
  EXPECT_FALSE(LoadLanguage("xx", Folder, "orlavo", false));
  EXPECT_EQ(Translate("&File"), "&File");
  EXPECT_EQ(CurrentLanguageCode(), "en");
  ASSERT_TRUE(LoadLanguage("en", Folder, "orlavo", false));
  EXPECT_EQ(Translate("&File"), "&File");
}

}  // namespace
