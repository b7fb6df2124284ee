// The client calls as the sources make them: each name forwards to the call
// of the process's loaded client library through its table of pointers
// (resolved once, at load). Until a library is loaded successfully the
// pointers are stubs that answer with an error naming the failed load.
#pragma once
#include "platform/db2/db2_client.h"

#define DBPROBE_DB2_FORWARDER(name, params, args) \
  inline SQL_API_RC name params { return TheDb2Client().calls().name args; }
DBPROBE_DB2_CALLS(DBPROBE_DB2_FORWARDER)
#undef DBPROBE_DB2_FORWARDER
