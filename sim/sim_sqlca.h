// How the simulated instance fills an sqlca, and the checks every call starts with.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/db2/db2api.h"

// Fills *ca for `code` with the error tokens (joined by 0xFF, cut to 70 bytes)
// and the SQLSTATE DB2 gives for the code. Returns the code.
int32_t SimSetSqlca(struct sqlca* ca, int32_t code, std::initializer_list<std::string> tokens = {});

// Start of every data call: sets the instance up and clears *ca. Returns false,
// with *ca filled, when the call must answer without data: the instance could
// not be set up (SQL1032N) or the scenario forces an SQL code on `call`.
bool SimBeginCall(const char* call, struct sqlca* ca);

// The SQLSTATE of an SQL code ("00000" for codes without one).
const char* SimSqlstateOf(int32_t code);

// The message text of an SQL code with its tokens put in, as "SQLnnnnX  text";
// nullptr when the code has no message.
bool SimMessageText(int32_t code, const char* tokens, int tokenLength, std::string* out);
