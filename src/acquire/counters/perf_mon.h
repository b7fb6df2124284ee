// The performance counter source (source kind 6): building the counter query
// and its pool once per process, sampling once per run, and handing out one
// group of counters (one record type and instance) per record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "acquire/mon_info.h"
#include "acquire/counters/perf_state.h"
#include "stream/record_span.h"

struct SourceOptions;

// What setting up the counters works on: the run's source options and the
// counters kept between calls.
struct PerfSetup {
  const SourceOptions& options;
  PerfState& perf;
};

// Builds the query, takes a first sample and the pool on the first run of the
// process (unless an Input File is named): 0, 8 or 12.
int OpenPerfMon(const PerfSetup& cx);

// Produces the next record: at the start of a pass (walk->position past the
// end of the pool) takes a sample, then converts the next group of the walk:
// its conversion status, or -1 at the end of the pass (the position past the
// end again).
int ReadPerfMon(PerfState& perf, MonInfo* info, PoolWalk* walk, RecordSpan record);

// Opens the query and adds the counters of the counter list file named by
// `listFile` (nullptr or "": the built-in paths). 0, or 8 after reporting.
int initPerfMon(const PerfSetup& cx, const char* listFile);

// Expands `path` and adds every counter it names. 0, or 8 when it could not
// be expanded (reported); counters that cannot be added are reported and skipped.
int AddCountersWild(const PerfSetup& cx, const char* path);

// Adds one counter: 0, 8 (reported) or 12.
int AddCounter(const PerfSetup& cx, const char* path);

// Reads the counter information of `cib` into its info block. 0 or 8 (reported).
int getCounterInfo(Cib* cib);

// Classifies `cib` by the definition table: record type, element id, instance.
void updateCIB(PerfState& perf, Cib* cib);

// Arranges the CIBs into the pool: by record type in the order 81, 85, 84, 83,
// 82, and within a type by instance in the order the instances first appear.
void setCIBPool(PerfState& perf);

// The first CIB of the walk's pool at or after walk->position whose record type or instance
// differs from the walk's current group's, made the current group (the
// position set to it); nullptr at the end of the pool. A position past the
// end starts a new pass.
Cib* getNextCIBName(PoolWalk* walk);

// The next CIB of the walk's current group after walk->cursor (advanced), or nullptr.
Cib* getNextCIB(PoolWalk* walk);

// Formats `value` as text into `text` (`size` bytes) by `format`.
void fmtCounterData(char* text, size_t size, const PDH_FMT_COUNTERVALUE& value, uint32_t format);

// Reports a failed counter call: "(0x%08x) in %s(%s): %s". By the status's top
// two bits: an error (8), a warning (4) or an information message (0).
int pdhError(const char* function, PDH_STATUS status, const char* detail);

// Takes a sample of the query; 0, or pdhError's result.
int CollectPerfData(PerfState& perf);

// The definition table: the record type and element id of a counter by its
// object and counter name (case-sensitive); false when no row matches.
bool FindCounterDefinition(const char* object, const char* counter, uint32_t* recType,
                           uint32_t* element);

// The built-in counter paths, and their number.
const char* const* BuiltInCounterPaths(int* count);
