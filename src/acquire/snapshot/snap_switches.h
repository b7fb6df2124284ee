// Setting DB2's monitor switches (the Monitor request).
#pragma once
#include <cstdint>

#include "platform/db2/db2api.h"

// Number of switch groups DB2 takes, in its order: uow, statement, table,
// bufferpool, lock, sort, timestamp.
constexpr int kMonSwitchGroups = 7;

// Report name of switch group `index` (0 to 6), e.g. "LOCK Switch".
const char* MonSwitchName(int index);

// Turns every switch on; 0 or 4.
int DBSetAllMonSwitch();

// Turns on the switch of request code `code` (1 to 7) and leaves the others; 0 or 4.
int DBSetOneMonSwitch(int code);

// Turns on what a Monitor request code asks for: every switch for 8 ("all"),
// else the one switch of `code`; 0 or 4.
int DBSetRequestedMonSwitches(int code);

// Sends the seven groups to DB2 and traces the states it returns; 0 or 4.
int DBSetMonSwitches(sqlm_recording_group* groups);
