/*
 * Pairs selectors with CSS text and exposes each built-in sheet as a non-owning view.
 */
#pragma once
#include <span>
#include <string_view>

struct TBuiltInRule {
  std::string_view Selector;
  std::string_view CSSText;
};

enum TBuiltInStyleSheet { bsDefault, bsRoundedOrange, bsSakura, bsInvoice };

std::span<const TBuiltInRule> BuiltInStyleRules(TBuiltInStyleSheet Sheet);
