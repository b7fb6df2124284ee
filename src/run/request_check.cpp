// The request check: the first non-empty request text decides the source
// kind; its keyword becomes the request code.
#include "run/request_check.h"

#include <cstdio>

#include "acquire/mon_info.h"
#include "base/diag.h"
#include "run/parms.h"

namespace {

// One request option: its name, its text in the run options, the lookup of
// its keywords and the status of an unknown one.
struct RequestOption {
  ParmOpt opt;
  const char* name;
  const char* (*text)(const Parms&);
  int16_t (*lookup)(const char*);
  int16_t badStatus;
};

// In the order in which they decide the request.
const RequestOption kRequestOptions[] = {
    {kOptSNAPSHOT, "-SNAPSHOT", [](const Parms& p) -> const char* { return p.snapshot; },
     LookupSnapshotType, kRunBadSnapshot},
    {kOptMONITOR, "-MONITOR", [](const Parms& p) -> const char* { return p.monitor; },
     LookupMonitorType, kRunBadMonitor},
    {kOptCONFIGURATION, "-CONFIGURATION", [](const Parms& p) -> const char* { return p.configuration; },
     LookupConfigType, kRunBadConfig},
    {kOptHEALTH, "-HEALTH", [](const Parms& p) -> const char* { return p.health; },
     LookupHealthType, kRunBadHealth},
    {kOptALERT, "-ALERT", [](const Parms& p) -> const char* { return p.alert; },
     LookupAlertType, kRunBadAlert},
};

const RequestOption* FindRequestOption(ParmOpt opt) {
  for (const RequestOption& r : kRequestOptions) {
    if (r.opt == opt) return &r;
  }
  return nullptr;
}

}  // namespace

const char* RequestOptionName(ParmOpt opt) {
  const RequestOption* r = FindRequestOption(opt);
  return r != nullptr ? r->name : "";
}

bool RequestUsesDb2Client(const Parms& p) {
  return CheckRequestKeywords(p).deciding != kOptCount && p.cfgFile[0] == '\0';
}

RequestKeywords CheckRequestKeywords(const Parms& p) {
  RequestKeywords k;
  auto check = [&k, &p](const RequestOption& r) {
    if (k.status != 0 || r.lookup(r.text(p)) != 0) return;
    k.badOption = r.opt;
    k.badText = r.text(p);
    k.status = r.badStatus;
  };
  for (const RequestOption& r : kRequestOptions) {
    if (r.text(p)[0] == '\0') continue;
    k.deciding = r.opt;
    // A snapshot read back from a file is not looked up.
    if (r.opt != kOptSNAPSHOT || p.cfgFile[0] == '\0') check(r);
    break;
  }
  if (k.deciding == kOptSNAPSHOT && p.cfgFile[0] == '\0' && p.monitor[0] != '\0') {
    check(*FindRequestOption(kOptMONITOR));
  }
  return k;
}

int16_t ValidateRequest(Parms* p, MonInfo* info) {
  info->sourceName = p->path;
  int32_t kind = p->type;
  const RequestKeywords k = CheckRequestKeywords(*p);
  int16_t result = k.status;
  switch (k.deciding) {
    case kOptSNAPSHOT:
      kind = SRC_SNAPSHOT;
      // With a Configuration File the snapshot is read back from that file
      // and the request text is not looked up.
      if (p->cfgFile[0] == '\0') {
        p->snapType = LookupSnapshotType(p->snapshot);
        // A snapshot may come with monitor switches to turn on before it.
        if (p->monitor[0] != '\0') p->monType = LookupMonitorType(p->monitor);
      }
      break;
    case kOptMONITOR:
      kind = SRC_SNAPSHOT;
      p->monType = LookupMonitorType(p->monitor);
      break;
    case kOptCONFIGURATION:
      kind = SRC_CONFIG;
      p->cfgType = LookupConfigType(p->configuration);
      break;
    case kOptHEALTH:
      kind = SRC_HEALTH;
      p->healthType = LookupHealthType(p->health);
      p->snapType = p->healthType;
      break;
    case kOptALERT:
      kind = SRC_ALERT_CFG;
      p->cfgType = LookupAlertType(p->alert);
      break;
    default:
      if (p->systemPerf != 0) {
        kind = SRC_PERF;
      } else if (p->path[0] == '\0') {
        std::fprintf(stderr,
                     "%s: *** Error. Either Snapshot type or Monitor type or Configuration type is "
                     "required parameter\n",
                     ProgramName());
        std::fflush(stderr);
        result = kRunNoRequest;
      }
      break;
  }
  p->type = kind;
  info->sourceKind = kind;
  return result;
}
