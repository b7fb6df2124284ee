/* dbprobe.h: the C entry points of libdbprobe, the collector of DB2
 * monitoring data (installed as <dbprobe.h>; pkg-config --cflags --libs dbprobe).
 *
 * Each call runs one request and writes its records as delimited text to
 * dxcsv.del in the current directory. It returns the request's status: 0 when
 * the run completed, else the status code of the failure (see the README's
 * "Status codes"; 8 when the DB2 client library could not be loaded). A call
 * never ends the process and never lets a C++ exception out. The library takes
 * one call at a time: a call made while another runs on another thread waits
 * for it; a call made from inside a call on the same thread returns 16.
 *
 * The DB2 client library is loaded at the first request that asks DB2:
 * $DBPROBE_DB2_CLIENT, else the instance's sqllib/lib64/libdb2.so ($INSTHOME,
 * or the home of $DB2INSTANCE), else the stand-in libdbprobe-db2sim.so beside
 * libdbprobe.so.
 *
 * The Java native methods the library also exports (callDbprobe of DataExtern,
 * Snapshot.DataExtern and com.tarnwick.snapshot.DataExtern, callSnapshot of
 * DataJNI) are reached through System.loadLibrary("dbprobe"), not through this
 * header. */
#ifndef DBPROBE_H
#define DBPROBE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the request given as a main-style argument vector: `args[0]` is a
 * program name, `args[1]` to `args[count - 1]` the options ("-SNAPSHOT",
 * "database", "-DB", "SAMPLE"). `count` below 1 or a null vector runs with the
 * program name only, without a request. */
int dbprobe(int count, char** args);

/* Runs the request given as one parameter string, options separated by blanks
 * ("-SNAPSHOT database -DB SAMPLE"). */
int dbprobem(const char* parms);

#ifdef __cplusplus
}
#endif

#endif /* DBPROBE_H */
