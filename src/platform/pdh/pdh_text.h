// Checked reading of the text of a /proc file: a cursor over a byte range that
// hands out lines and blank-separated tokens and never reads past its end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// A byte range [begin, end); empty when begin == end.
struct PdhSpan {
  const char* begin = nullptr;
  const char* end = nullptr;
  size_t size() const { return static_cast<size_t>(end - begin); }
  bool empty() const { return begin == end; }
  // True when the span holds exactly `text`.
  bool equals(const char* text) const {
    const size_t n = std::strlen(text);
    return size() == n && std::memcmp(begin, text, n) == 0;
  }
  // True when the span starts with `text`.
  bool startsWith(const char* text) const {
    const size_t n = std::strlen(text);
    return size() >= n && std::memcmp(begin, text, n) == 0;
  }
};

// Takes the next line (without its line feed) off `text`; false at its end.
inline bool PdhNextLine(PdhSpan* text, PdhSpan* line) {
  if (text->empty()) return false;
  const char* nl = static_cast<const char*>(std::memchr(text->begin, '\n', text->size()));
  line->begin = text->begin;
  line->end = nl != nullptr ? nl : text->end;
  text->begin = nl != nullptr ? nl + 1 : text->end;
  return true;
}

// Takes the next token (separated by blanks and tabs) off `line`; false when none is left.
inline bool PdhNextToken(PdhSpan* line, PdhSpan* token) {
  const char* p = line->begin;
  while (p < line->end && (*p == ' ' || *p == '\t')) ++p;
  if (p == line->end) {
    line->begin = p;
    return false;
  }
  const char* q = p;
  while (q < line->end && *q != ' ' && *q != '\t') ++q;
  token->begin = p;
  token->end = q;
  line->begin = q;
  return true;
}

// The decimal number a token holds; false when it holds anything else or
// the number passes 64 bits.
inline bool PdhParseU64(PdhSpan token, uint64_t* value) {
  if (token.empty()) return false;
  uint64_t v = 0;
  for (const char* p = token.begin; p < token.end; ++p) {
    if (*p < '0' || *p > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

// Reads `count` numbers from the next tokens of `line` into `out`; false when
// one is missing or not a number.
inline bool PdhParseNumbers(PdhSpan* line, uint64_t* out, int count) {
  PdhSpan token;
  for (int i = 0; i < count; ++i) {
    if (!PdhNextToken(line, &token) || !PdhParseU64(token, &out[i])) return false;
  }
  return true;
}
