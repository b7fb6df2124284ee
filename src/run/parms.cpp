// The run options record: its reset and the default set of accepted options.
#include "run/parms.h"

#include <cstdio>
#include <cstring>

#include "base/diag.h"

namespace {

// Length of the parameter-set identifier recorded by the reset.
constexpr int16_t kParmSetIdLength = 33;

// Options accepted after every reset; all others are rejected as illegal.
constexpr ParmOpt kDefaultAccepted[] = {
    kOptP,      kOptD,        kOptPATH,    kOptCFG,    kOptO,       kOptM,
    kOptE,      kOptSORT,     kOptDB,      kOptNODE,   kOptUSER,    kOptPW,
    kOptSERVER, kOptSNAPSHOT, kOptMONITOR, kOptV,      kOptCONFIGURATION,
    kOptPERFMON, kOptHEALTH,  kOptALERT,   kOptIDVER,
};

}  // namespace

void ResetParms(Parms* p) {
  RoutineTrace rt("ResetParms");
  // Everything but the program name and the main run's two texts goes back
  // to its default.
  char name[sizeof p->programName];
  std::memcpy(name, p->programName, sizeof name);
  const char* banner = p->bannerText;
  const char* about = p->aboutText;
  *p = Parms{};
  std::memcpy(p->programName, name, sizeof name);
  p->bannerText = banner;
  p->aboutText = about;
  p->idLength = kParmSetIdLength;
  std::snprintf(p->parmSetId, sizeof p->parmSetId, "PARM%05hd", p->idLength);
  std::memcpy(p->parmSetIdCopy, p->parmSetId, sizeof p->parmSetIdCopy);
  p->memorySize = 64000;
  p->version = 0x0A00;
  p->type = 1;
  for (int16_t& mark : p->typeMarks) mark = 1;
  p->charDel = '"';
  std::snprintf(p->path, sizeof p->path, "%s", ".");
  rt.Exit(0);
}

void ResetParmsDefault(Parms* p) {
  ResetParms(p);
  for (ParmOpt opt : kDefaultAccepted) p->status[opt] = kParmAccepted;
}
