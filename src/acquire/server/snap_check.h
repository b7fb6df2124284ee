// Judging the result of a DB2 client call.
#pragma once
#include "stream/sqlca.h"

// 0 when the SQL code is 0 or 100; otherwise reports "Source: %s\nMessage:"
// with DB2's message text and the SQLSTATE text as an error and returns 4.
int check_error(const char* source, const sqlca& ca);
