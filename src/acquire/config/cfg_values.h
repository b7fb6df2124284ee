// Asking DB2 for one level's configuration tokens and laying the values out
// in the raw configuration record.
#pragma once
#include "stream/cfg_tokens.h"
#include "stream/sqlca.h"

// Copies one value DB2 wrote into `slot` to its place `dst` in the raw
// record: numbers in the token's width, texts inside their room, a "float"
// value as the 4-byte floating point number DB2 writes.
void StoreCfgValue(const CfgToken& t, const unsigned char* slot, unsigned char* dst);

// Asks DB2 for the tokens of `list`: the database manager's (database null)
// or those of `database`. DB2 writes each value into a value slot of the
// configuration buffer; when DB2 answers without error (SQL code 0 or above)
// each value is copied to its position in the raw record by StoreCfgValue.
// The sqlca holds DB2's answer.
void FetchCfgValues(const CfgTokenList& list, const char* database, unsigned char* raw,
                    sqlca& ca);
