// The getters of the configuration source: each asks DB2 for one kind of
// configuration and lays the answer out as a raw configuration record at
// `raw` (the start of the configuration buffer).
#pragma once
#include <cstdint>

#include "acquire/config/cfg_state.h"
#include "platform/db2/db2api.h"

// Database manager configuration, raw type 98, over the release ladder
// (base, v5.2, v6.1, v7.1, v8.1, v8.2, v9.1 by the manager's release): 0 or 4.
int getDBMCfg(const CfgWork& w);

// Configuration of `database`, raw type 99, over its release ladder (base,
// v5.2, v6.1, v7.1, v7.2, v8.1, v8.2, v9.1): 0, or the SQL code of the last
// call that failed (negative: an error, the record is not to be used;
// positive: a warning).
int getDBCfg(const CfgWork& w, const char* database);

// Opens a scan of the system database directory and lays its first entry out
// as raw type 97 (an empty record when the directory has none; the scan is
// then closed): 0 or 4.
int getDBDirFirst(const CfgWork& w);

// The next directory entry: 0; -1 once the scan has ended; 4 when an entry
// could not be read (reported). The scan is closed after -1 and 4.
int getDBDirNext(const CfgWork& w);

// Alert settings of the instance (90), a database (91), the table spaces (92)
// and the containers (93): 0 or 4.
int getAlertDbmCfg(const CfgWork& w);
int getAlertDbCfg(const CfgWork& w, const char* database);
int getAlertTspCfg(const CfgWork& w);
int getAlertContCfg(const CfgWork& w);

// Writes the indicators of an alert answer to the trace at `level`: per
// indicator its id, name, formula, alarm, warning and sensitivity.
void dumpAlertCfg(int level, const db2GetAlertCfgData& data);

// The name of a health indicator ("state of db2"), "" for an unknown id.
const char* AlertIndicatorName(uint32_t id);
