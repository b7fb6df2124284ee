/*
 * Copies the parsed run options into the per-call option slots of the output, stream and source
 * layers, turning integer flags into bools where any nonzero value counts as set. The output
 * options are filled and handed back by BuildOutputOptions, while BuildSourceOptions copies the
 * request codes and the source kind, so it reads them only after they have been stored in the run
 * options. The source options keep pointers into the run options' texts rather than copies, and
 * ForgetSourceTexts points them back at literals before those texts go away.
 */
#include "run/run_options.h"

#include <cstdio>

#include "acquire/mon_info.h"
#include "acquire/server/snap_buffer.h"
#include "acquire/source_options.h"
#include "output/output_options.h"
#include "output/record_stats.h"
#include "run/parms.h"
#include "run/run_context.h"
#include "stream/stream_options.h"

const OutputOptions& BuildOutputOptions(const Parms& p) {
  OutputOptions& o = CurrentOutputOptions();
  o.del = p.delFormat != 0;
  o.csv = p.csvFormat != 0;
  o.charDel = p.charDel;
  o.headingOnTypeChange = p.headingOnTypeChange != 0;
  o.noHeadings = p.noHeadings != 0;
  o.sqlOnly = p.sqlOnly != 0;
  // The "%s" form copies at most sizeof o.outputFile - 1 characters and always terminates, so an
  // output name longer than the array is cut rather than overrunning it.
  std::snprintf(o.outputFile, sizeof o.outputFile, "%s", p.outputFile);
  return o;
}

void BuildSourceOptions(const Parms& p) {
  CurrentStreamOptions().healthSource = p.type == SRC_HEALTH;
  // Only the value 1 turns the input dump on; 2 or any other nonzero value leaves it off.
  CurrentStreamOptions().dumpInput = p.printInput == 1;
  SourceOptions& s = CurrentSourceOptions();
  s.snapType = p.snapType;
  s.monType = p.monType;
  s.cfgType = p.cfgType;
  s.healthType = p.healthType;
  // These assign pointers, so every text below stays owned by the run options and is only valid
  // while they live.
  s.snapshot = p.snapshot;
  s.health = p.health;
  s.dbName = p.dbName;
  s.nodeName = p.nodeName;
  s.userName = p.userName;
  s.password = p.password;
  s.cfgFile = p.cfgFile;
  s.path = p.path;
  s.inputFile = p.inputFile;
  // The memory size passes through ClampMemorySize instead of being copied as given.
  s.memorySize = ClampMemorySize(p.memorySize);
  s.verbose = p.verbose != 0;
  s.statsByHour = p.statsByHour != 0;
}

void ForgetSourceTexts() {
  SourceOptions& s = CurrentSourceOptions();
  // String literals have static storage, so these pointers stay valid after the call's run options
  // are gone.
  s.snapshot = s.health = s.dbName = s.nodeName = s.userName = s.password = "";
  s.cfgFile = s.path = s.inputFile = "";
}

void ApplyRunOptions(const Parms& parms) {
  BuildOutputOptions(parms);
  BuildSourceOptions(parms);
}

void StatsOfRecord(const void* record, MonInfo* info, const dxm_time& readTime) {
  // Fails the build if the counter slots and the statistics slots ever differ in number, since
  // RecStats reads every per-type counter.
  static_assert(kTypeSlots == kStatSlots, "the statistics read every per-type counter");
  RecStats(record, info->recordCount, info->typeCount, readTime);
}
