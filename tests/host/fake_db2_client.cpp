// A library that looks like a DB2 client to the loader: every client call
// dbprobe makes, each answering "not started" — or, built with
// DBPROBE_FAKE_LEAVE_OUT, all but sqlogstt, as a client of another release
// or product would lack one.
#include "platform/db2/db2api.h"

#define DBPROBE_FAKE_CALL(name, params, args)                                     \
  extern "C" __attribute__((visibility("default"))) SQL_API_RC name params {     \
    return -1032;                                                                \
  }

DBPROBE_FAKE_CALL(sqlmonss, (sqluint32, char*, struct sqlma*, sqluint32, void*, struct sqlm_collected*, struct sqlca*), ())
DBPROBE_FAKE_CALL(db2GetSnapshot, (db2Uint32, void*, struct sqlca*), ())
DBPROBE_FAKE_CALL(sqlmon, (sqluint32, char*, struct sqlm_recording_group*, struct sqlca*), ())
DBPROBE_FAKE_CALL(sqlmrset, (sqluint32, char*, sqluint32, char*, struct sqlca*), ())
DBPROBE_FAKE_CALL(sqleatin_api, (char*, char*, char*, struct sqlca*), ())
DBPROBE_FAKE_CALL(sqlfxsys, (unsigned short, struct sqlfupd*, struct sqlca*), ())
DBPROBE_FAKE_CALL(sqlfxdb, (char*, unsigned short, struct sqlfupd*, struct sqlca*), ())
DBPROBE_FAKE_CALL(sqledosd_api, (char*, unsigned short*, unsigned short*, struct sqlca*), ())
DBPROBE_FAKE_CALL(sqledgne_api, (unsigned short, struct sqledinfo**, struct sqlca*), ())
DBPROBE_FAKE_CALL(sqledcls_api, (unsigned short, struct sqlca*), ())
DBPROBE_FAKE_CALL(db2GetAlertCfg, (db2Uint32, void*, struct sqlca*), ())
DBPROBE_FAKE_CALL(db2GetAlertCfgFree, (db2Uint32, void*, struct sqlca*), ())
DBPROBE_FAKE_CALL(sqlaintp_api, (char*, short, short, const char*, struct sqlca*), ())
#ifndef DBPROBE_FAKE_LEAVE_OUT
DBPROBE_FAKE_CALL(sqlogstt, (char*, short, short, char*), ())
#endif
