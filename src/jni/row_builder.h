// The row builder: hands each record to the Java side as a row. Calls into
// Java are never enabled in this system, so it classifies and traces each
// record and creates no Java object.
#pragma once
#include <cstdint>

struct MonInfo;

// How the row builder treats a record type.
enum class JniGroup { kStuffed, kBypassed, kOther };

// The group of record type `type`.
JniGroup JniGroupOf(uint32_t type);

// Passes one record to the row builder; 0, or the per-type result.
int16_t StuffJni(const void* record, MonInfo* info);

// Per-type dispatch of a stuffed record: 0, or 1 for a type without a mapping.
int16_t snsetjni(uint32_t type, const void* record, int unused);
