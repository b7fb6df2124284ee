// The configuration and alert configuration readers in the source table
// (kinds 5 and 4): configuration of the database manager or a database, the
// database directory (a record per entry), alert settings of the instance, a
// database, table spaces or containers; or, with a Configuration File, the
// raw configuration records saved in its blocks.
#pragma once
#include <cstdint>

#include "acquire/config/cfg_state.h"
#include "acquire/mon_info.h"
#include "acquire/source_options.h"
#include "stream/record_span.h"

// Opens the source and produces its first record (OpenCfg): 0, -1 when a
// Configuration File holds no record, or a failure status (4 DB2, 12 memory,
// 1 an unknown request).
int OpenCfgSource(MonInfo* info, void* record, uint32_t capacity);

// Produces the next record (ReadCfg): 0, -1 at the end (every request but the
// directory and a Configuration File ends after its first record).
int ReadCfgSource(MonInfo* info, void* record, uint32_t capacity);

// Asks DB2 for the request and converts the answer into `record`
// (attaching first when a node or user is given): 0, or a failure status.
int initConfiguration(const SourceOptions& request, RecordSpan record);

// The next record of a DB2 request (the directory's next entry): 0, -1 at the
// end, or a failure status.
int readConfiguration(const SourceOptions& request, RecordSpan record);

// Reads Configuration File blocks until one is a whole raw configuration
// record and converts it into `record`; other blocks are reported and
// skipped. 0, -1 at the end of the file, or the file's failure status.
int ReadCfgBlock(const SourceOptions& request, RecordSpan record);
