// What the query and counter handles stand for.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pdh/pdh.h"
#include "platform/pdh/pdh_catalog.h"
#include "platform/pdh/pdh_sample.h"

constexpr uint32_t kPdhQueryMagic = 0x51444850;    // "PHDQ"
constexpr uint32_t kPdhCounterMagic = 0x43444850;  // "PHDC"

struct PdhCounter {
  uint32_t magic = kPdhCounterMagic;
  PdhQuery* query = nullptr;
  const PdhCounterDef* def = nullptr;
  uintptr_t userData = 0;
  bool hasInstance = false;
  char instance[kPdhInstanceMax + 1] = {};
  char path[kPdhMaxPath + 1] = {};
  size_t hint = 0;      // row of the instance in the last sample
  size_t prevHint = 0;  // and in the sample before
};

struct PdhQuery {
  uint32_t magic = kPdhQueryMagic;
  uintptr_t userData = 0;
  std::vector<std::unique_ptr<PdhCounter>> counters;
  uint32_t tables = 0;  // tables the counters need (bits of PdhTableId)
  PdhSample samples[2];
  PdhSample* cur = &samples[0];
  PdhSample* prev = &samples[1];
};

// The counter behind a handle, or nullptr when the handle is not one.
PdhCounter* PdhCounterOf(PDH_HCOUNTER handle);
