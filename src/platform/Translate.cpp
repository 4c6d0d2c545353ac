/*
 * Holds one translator for the whole process; until one is installed, or after an empty one is,
 * texts come back as copies.
 */
#include "platform/Translate.h"

namespace {
TTranslator& CurrentTranslator() {
  static TTranslator translator;
  return translator;
}
}  // namespace

void SetTranslator(TTranslator Translator) { CurrentTranslator() = std::move(Translator); }

std::string Translate(std::string_view Text) {
  const TTranslator& t = CurrentTranslator();
  return t ? t(Text) : std::string(Text);
}
