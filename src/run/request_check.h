// The request check: maps the request texts of the run options to request
// codes and chooses the source kind of the run.
#pragma once
#include <cstdint>

#include "base/status.h"
#include "run/parms.h"

struct MonInfo;

// The request option that decides a call's source: the first given of
// -SNAPSHOT, -MONITOR, -CONFIGURATION, -HEALTH and -ALERT (kOptCount when
// none is), and the first request keyword that is unknown.
struct RequestKeywords {
  ParmOpt deciding = kOptCount;
  ParmOpt badOption = kOptCount;  // the option whose keyword is unknown (kOptCount: none)
  const char* badText = "";       // that keyword as given
  int16_t status = 0;             // 0, or the kRunBad... status of the unknown keyword
};

// Looks the request keywords of `parms` up without changing anything. A
// snapshot read back from a file (-CFG) is not looked up; a snapshot may
// come with -MONITOR, whose keyword is then checked as well.
RequestKeywords CheckRequestKeywords(const Parms& parms);

// Whether the request of `parms` asks DB2 through its client library: every
// request but event files, performance counters and one read back from a
// file (-CFG).
bool RequestUsesDb2Client(const Parms& parms);

// The option's name as a user types it ("-SNAPSHOT").
const char* RequestOptionName(ParmOpt opt);

// Checks the request of `parms`, stores its codes and the source kind in the
// run options and the monitor context; 0, kRunNoRequest or one of the
// kRunBad... statuses (base/status.h).
int16_t ValidateRequest(Parms* parms, MonInfo* info);
