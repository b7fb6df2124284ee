// Resetting DB2's monitor counters (the "reset" snapshot request).
#pragma once

// Resets the counters of every database; 0 or 4.
int DBResetStatAll();

// Resets the counters of one database; 0 or 4.
int DBResetStat(const char* database);
