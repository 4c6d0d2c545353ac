#pragma once
// Every user-facing text (messages, captions, hints) passes through Translate,
// so that the language support can replace it with the chosen language's text.
#include <functional>
#include <string>
#include <string_view>

using TTranslator = std::function<std::string(std::string_view)>;

// Installs the translator (nullptr: texts pass unchanged).
void SetTranslator(TTranslator Translator);

// The translation of Text, or Text itself when there is none.
std::string Translate(std::string_view Text);
