// The request check: the first non-empty request text decides the source
// kind; its keyword becomes the request code.
#include "run/request_check.h"

#include <cstdio>

#include "acquire/mon_info.h"
#include "base/diag.h"
#include "run/parms.h"

int16_t ValidateRequest(Parms* p, MonInfo* info) {
  info->sourceName = p->path;
  int32_t kind = p->type;
  int16_t result = 0;
  if (p->snapshot[0] != '\0') {
    kind = SRC_SNAPSHOT;
    // With a Configuration File the snapshot is read back from that file and
    // the request text is not looked up.
    if (p->cfgFile[0] == '\0') {
      p->snapType = LookupSnapshotType(p->snapshot);
      if (p->snapType == 0) result = kRunBadSnapshot;
    }
  } else if (p->monitor[0] != '\0') {
    kind = SRC_SNAPSHOT;
    p->monType = LookupMonitorType(p->monitor);
    if (p->monType == 0) result = kRunBadMonitor;
  } else if (p->configuration[0] != '\0') {
    kind = SRC_CONFIG;
    p->cfgType = LookupConfigType(p->configuration);
    if (p->cfgType == 0) result = kRunBadConfig;
  } else if (p->health[0] != '\0') {
    kind = SRC_HEALTH;
    p->healthType = LookupHealthType(p->health);
    p->snapType = p->healthType;
    if (p->healthType == 0) result = kRunBadHealth;
  } else if (p->alert[0] != '\0') {
    kind = SRC_ALERT_CFG;
    p->cfgType = LookupAlertType(p->alert);
    if (p->cfgType == 0) result = kRunBadAlert;
  } else if (p->systemPerf != 0) {
    kind = SRC_PERF;
  } else if (p->path[0] == '\0') {
    std::fprintf(stderr,
                 "%s: *** Error. Either Snapshot type or Monitor type or Configuration type is "
                 "required parameter\n",
                 ProgramName());
    std::fflush(stderr);
    result = kRunNoRequest;
  }
  // A snapshot may come with monitor switches to turn on before it.
  if (result == 0 && p->snapshot[0] != '\0' && p->cfgFile[0] == '\0' && p->monitor[0] != '\0') {
    p->monType = LookupMonitorType(p->monitor);
    if (p->monType == 0) result = kRunBadMonitor;
  }
  p->type = kind;
  info->sourceKind = kind;
  return result;
}
