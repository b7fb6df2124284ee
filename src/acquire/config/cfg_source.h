// The configuration source (kinds 5 and 4): configuration of the database manager or a database, the
// database directory (a record per entry), alert settings of the instance, a
// database, table spaces or containers; or, with a Configuration File, the
// raw configuration records saved in its blocks.
#pragma once
#include <cstdint>
#include <memory>

#include "acquire/config/cfg_state.h"
#include "acquire/mon_info.h"
#include "acquire/record_source.h"
#include "acquire/server/snap_state.h"
#include "acquire/source_context.h"
#include "acquire/source_options.h"
#include "stream/record_span.h"

// What one configuration run keeps while it reads.
struct CfgReader {
  uint32_t blocksRead = 0;  // Configuration File blocks read by this run
  int failed = 0;           // status that ended reading DB2 or the file (0: none)
};

// What the configuration source works on in one run: the snapshot side it
// shares with the snapshot source (the run's options, the monitor context and
// the snapshot file reading of a Configuration File) and the configuration
// buffer and directory scan it keeps between calls.
struct CfgContext {
  SnapContext snapSide;
  CfgState& cfg;
  const SourceOptions& Options() const { return snapSide.options; }
  CfgWork Work() const { return CfgWork{cfg, snapSide.info.instanceInfo}; }
};

class ConfigSource : public RecordSource {
 public:
  explicit ConfigSource(const CfgContext& cx) : cx_(cx) {}
  // OpenCfg: the first record, the end when a Configuration File holds no
  // record, or a failure (4 DB2, 12 memory, 1 an unknown request).
  SourceStep Open(RecordSpan room) override;
  // ReadCfg: the next record, or the end (every request but the directory
  // and a Configuration File ends after its first record).
  SourceStep Next(RecordSpan room) override;

 private:
  CfgContext cx_;
  CfgReader reader_;
};

// The source table's factory of the configuration source.
std::unique_ptr<RecordSource> MakeConfigSource(const SourceContext& cx);

// Asks DB2 for the request and converts the answer into `record`
// (attaching first when a node or user is given): 0, or a failure status.
int initConfiguration(const CfgContext& cx, RecordSpan record);

// The next record of a DB2 request (the directory's next entry): 0, -1 at the
// end, or a failure status.
int readConfiguration(const CfgContext& cx, RecordSpan record);

// Reads Configuration File blocks until one is a whole raw configuration
// record and converts it into `record`; other blocks are reported and
// skipped. Counts every block read in *blocksRead. 0, -1 at the end of the
// file, or the file's failure status.
int ReadCfgBlock(const CfgContext& cx, RecordSpan record, uint32_t* blocksRead);

