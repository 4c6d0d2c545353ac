#pragma once
// Language support: gettext message catalogues, read from the language
// folder as "<program>.<code>.mo" (compiled) or "<program>.<code>.po" (the
// text form translators edit); English is built in (no file). A loaded
// catalogue becomes the program's translator (platform/Translate.h); the
// windows re-label themselves when told that the language changed.
//
// Both readers take files from outside: every length and offset is checked
// against the bytes there are, and reading is linear in the file's size.
// Malformed parts are skipped, never trusted.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// msgid (with "msgctxt\x04" in front when it has a context) -> msgstr (the
// first plural form). Entries without a translation are not kept.
using TMavaMessageCatalogue = std::map<std::string, std::string>;

// Reads a .po file's text. Fuzzy entries are kept only with ShowFuzzyEntries.
TMavaMessageCatalogue ReadPoCatalogue(const std::string& Text, bool ShowFuzzyEntries);
// Reads a .mo file's bytes; false (and nothing) when it is not a catalogue.
bool ReadMoCatalogue(const std::string& Bytes, TMavaMessageCatalogue& Catalogue);
// The catalogue as a .po text (UTF-8 header, entries in key order).
std::string WritePoCatalogue(const TMavaMessageCatalogue& Catalogue);
// The catalogue as .mo bytes (little-endian, no hash table).
std::string WriteMoCatalogue(const TMavaMessageCatalogue& Catalogue);

// The catalogue file of a language: the .mo when it exists, else the .po
// name (which may not exist). Folder ends in "/".
std::string LanguageFileName(const std::string& Folder, const std::string& Program, const std::string& Code);
// The language codes for which Folder holds a catalogue, sorted, "en" first
// (always present: built in).
std::vector<std::string> AvailableLanguages(const std::string& Folder, const std::string& Program);

// Loads the catalogue of Code and installs it as the program's translator;
// "en" or an empty code installs none (English). False, with English
// installed, when the file is missing or unreadable.
bool LoadLanguage(const std::string& Code, const std::string& Folder, const std::string& Program,
                  bool ShowFuzzyEntries);
// The code of the language installed last ("en" at start).
std::string CurrentLanguageCode();
