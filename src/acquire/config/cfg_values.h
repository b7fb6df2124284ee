// Asking DB2 for one level's configuration tokens and laying the values out
// in the raw configuration record.
#pragma once
#include "stream/cfg_tokens.h"
#include "stream/sqlca.h"

// Asks DB2 for the tokens of `list`: the database manager's (database null)
// or those of `database`. DB2 writes each value into a value slot of the
// configuration buffer; when DB2 answers without error (SQL code 0 or above)
// each value is copied to its position in the raw record, bounded by its room:
// numbers as written, texts up to their first NUL and at most room bytes, real
// numbers narrowed to 32 bits. The sqlca holds DB2's answer.
void FetchCfgValues(const CfgTokenList& list, const char* database, unsigned char* raw,
                    sqlca& ca);
