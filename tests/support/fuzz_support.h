// Support of the robustness tests: seeded mutations of well-formed monitor
// streams (bit flips, changed size, type and element-id words of the element
// headers, truncation, inserted and removed bytes, extreme values); the
// buffers and walks they share with the libFuzzer harnesses are in
// fuzz_drivers.h. The generator is a fixed-seed std::mt19937 used through
// its raw output only, so every platform and standard library produces the
// same cases.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/fuzz_drivers.h"
#include "support/sim_request.h"

namespace fuzztest {

// `base` cases, times DBPROBE_FUZZ_SCALE when that is set (a longer search by
// hand; the tests' own runs use the base counts).
inline int CaseCount(int base) {
  const char* s = std::getenv("DBPROBE_FUZZ_SCALE");
  const long k = s != nullptr ? std::strtol(s, nullptr, 10) : 1;
  return k > 1 ? base * static_cast<int>(k) : base;
}

// `seed`, or DBPROBE_FUZZ_SEED when that is set (other cases by hand).
inline uint32_t CaseSeed(uint32_t seed) {
  const char* s = std::getenv("DBPROBE_FUZZ_SEED");
  return s != nullptr ? static_cast<uint32_t>(std::strtoul(s, nullptr, 10)) : seed;
}

// The mutation engine.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}

  // A number in [0, n).
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
  // The next raw 32-bit number.
  uint32_t Next() { return static_cast<uint32_t>(rng_()); }

  // One mutated copy of `in` (headers at `headers`); `what` describes it.
  Bytes Mutate(const Bytes& in, const std::vector<size_t>& headers, std::string* what) {
    Bytes b = in;
    what->clear();
    const uint32_t steps = Below(4) == 0 ? 2 + Below(2) : 1;  // now and then a combination
    for (uint32_t s = 0; s < steps; ++s) Step(&b, headers, what);
    return b;
  }

 private:
  void Put32(Bytes* b, size_t at, uint32_t v) {
    if (at + 4 <= b->size()) std::memcpy(&(*b)[at], &v, 4);
  }
  void Put16(Bytes* b, size_t at, uint16_t v) {
    if (at + 2 <= b->size()) std::memcpy(&(*b)[at], &v, 2);
  }
  uint32_t Get32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, &b[at], 4);
    return v;
  }
  size_t AnyHeader(const std::vector<size_t>& headers) {
    return headers.empty() ? 0 : headers[Below(static_cast<uint32_t>(headers.size()))];
  }

  // A size word a damaged stream might carry for the element at `at`.
  uint32_t OddSize(const Bytes& b, size_t at) {
    const uint32_t old = Get32(b, at);
    const uint32_t toEnd = static_cast<uint32_t>(b.size() > at + 8 ? b.size() - at - 8 : 0);
    const uint32_t choices[] = {0,          1,          2,          3,          4,
                                7,          8,          9,          old - 1,    old + 1,
                                old - 8,    old + 8,    old * 2,    old / 2,    toEnd,
                                toEnd + 1,  toEnd - 1,  toEnd + 8,  0x7FFFFFFF, 0x80000000,
                                0xFFFFFFFF, 0xFFFFFFF8, 0xFFFFFFF7, 0x2000B0,   0x2000B1,
                                0x10000,    Next()};
    return choices[Below(sizeof choices / sizeof choices[0])];
  }

  // One mutation step.
  void Step(Bytes* b, const std::vector<size_t>& headers, std::string* what) {
    if (b->empty()) {
      what->append("[empty]");
      return;
    }
    const uint32_t n = static_cast<uint32_t>(b->size());
    switch (Below(10)) {
      case 0:
      case 1: {  // flip bits
        const uint32_t flips = 1 + Below(3);
        for (uint32_t i = 0; i < flips; ++i) {
          const uint32_t at = Below(n);
          (*b)[at] ^= static_cast<uint8_t>(1u << Below(8));
          what->append("[flip@" + std::to_string(at) + "]");
        }
        break;
      }
      case 2: {  // size word of a header
        const size_t at = AnyHeader(headers);
        const uint32_t v = OddSize(*b, at);
        Put32(b, at, v);
        what->append("[size@" + std::to_string(at) + "=" + std::to_string(v) + "]");
        break;
      }
      case 3: {  // data type of a header
        const uint16_t types[] = {0, 1, 2, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 0xFFFF,
                                  static_cast<uint16_t>(Next())};
        const size_t at = AnyHeader(headers);
        const uint16_t v = types[Below(sizeof types / sizeof types[0])];
        Put16(b, at + 4, v);
        what->append("[type@" + std::to_string(at) + "=" + std::to_string(v) + "]");
        break;
      }
      case 4: {  // element id of a header
        const uint16_t ids[] = {0,   1,   2,   4,   5,   10,  13,  17,    20,    21,    22,  27,
                                28,  38,  39,  46,  103, 199, 200, 300,   301,   576,   565, 581,
                                999, 1023, 1024, 61205, 50001, 0xFFFF, static_cast<uint16_t>(Next())};
        const size_t at = AnyHeader(headers);
        const uint16_t v = ids[Below(sizeof ids / sizeof ids[0])];
        Put16(b, at + 6, v);
        what->append("[elem@" + std::to_string(at) + "=" + std::to_string(v) + "]");
        break;
      }
      case 5: {  // cut short
        const uint32_t len = Below(n);
        b->resize(len);
        what->append("[cut=" + std::to_string(len) + "]");
        break;
      }
      case 6: {  // insert bytes: random ones or a stray header
        const size_t at = Below(2) == 0 ? AnyHeader(headers) : Below(n + 1);
        Bytes ins;
        if (Below(2) == 0) {
          ins.resize(8);
          const uint32_t size = Below(3) == 0 ? Next() : Below(64);
          const uint16_t type = Below(2) == 0 ? 1 : static_cast<uint16_t>(50 + Below(10));
          const uint16_t elem = static_cast<uint16_t>(Below(2) == 0 ? Below(60) : Next());
          std::memcpy(&ins[0], &size, 4);
          std::memcpy(&ins[4], &type, 2);
          std::memcpy(&ins[6], &elem, 2);
        } else {
          ins.resize(1 + Below(16));
          for (uint8_t& c : ins) c = static_cast<uint8_t>(Next());
        }
        b->insert(b->begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(at, b->size())), ins.begin(),
                  ins.end());
        what->append("[insert " + std::to_string(ins.size()) + "@" + std::to_string(at) + "]");
        break;
      }
      case 7: {  // remove bytes
        const uint32_t at = Below(n);
        const uint32_t len = std::min<uint32_t>(1 + Below(16), n - at);
        b->erase(b->begin() + at, b->begin() + at + len);
        what->append("[remove " + std::to_string(len) + "@" + std::to_string(at) + "]");
        break;
      }
      case 8: {  // the first data bytes of an element: an extreme value
        const size_t at = AnyHeader(headers) + 8;
        const uint32_t pattern = Below(4);
        for (size_t i = 0; i < 8 && at + i < b->size(); ++i) {
          uint8_t v = pattern == 0 ? 0xFF : pattern == 1 ? 0x00 : static_cast<uint8_t>(Next());
          if (pattern == 2 && i == 7) v = 0x80;  // most negative as a 64-bit number
          (*b)[at + i] = v;
        }
        what->append("[value@" + std::to_string(at) + " pattern " + std::to_string(pattern) + "]");
        break;
      }
      default: {  // overwrite a whole header with random bytes
        const size_t at = AnyHeader(headers);
        for (size_t i = at; i < at + 8 && i < b->size(); ++i) (*b)[i] = static_cast<uint8_t>(Next());
        what->append("[header@" + std::to_string(at) + " random]");
        break;
      }
    }
  }

  std::mt19937 rng_;
};

// The snapshot of one object as the simulated instance answers it.
using simtest::SimSnapshot;

}  // namespace fuzztest
