// Judging the result of a DB2 configuration, directory or alert call.
#pragma once
#include "stream/sqlca.h"

// 0 when the SQL code is 0 or 100. Otherwise reports "<source>. SQLCode: <code>",
// DB2's message text and the SQLSTATE text, as errors for a negative code and
// as warnings for a positive one (then also "Continuing with warnings"), and
// returns 4. Reports under the routine name check_error.
int CfgCheckError(const char* source, const sqlca& ca);
