#pragma once
// Small text helpers of the report units. Case changes touch ASCII letters
// only: the markup and CSS keywords they serve are ASCII, and UTF-8 bytes of
// other characters pass unchanged.
#include <string>
#include <string_view>

namespace reporttext {

inline char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string Lower(std::string_view S) {
  std::string r(S);
  for (char& c : r) c = LowerChar(c);
  return r;
}

inline std::string Upper(std::string_view S) {
  std::string r(S);
  for (char& c : r) c = UpperChar(c);
  return r;
}

// Removes leading and trailing blanks and control characters (as Pascal's Trim).
inline std::string Trim(std::string_view S) {
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return std::string(S.substr(b, e - b));
}

// Lower case with the first character in upper case.
inline std::string Capitalized(std::string_view S) {
  std::string r = Lower(S);
  if (!r.empty()) r[0] = UpperChar(r[0]);
  return r;
}

inline void ReplaceAll(std::string& S, std::string_view From, std::string_view To) {
  if (From.empty()) return;
  std::string r;
  r.reserve(S.size());
  std::size_t p = 0;
  for (;;) {
    const std::size_t q = S.find(From, p);
    if (q == std::string::npos) break;
    r.append(S, p, q - p);
    r.append(To);
    p = q + From.size();
  }
  r.append(S, p, std::string::npos);
  S = std::move(r);
}

}  // namespace reporttext
