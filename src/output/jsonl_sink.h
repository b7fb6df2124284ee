// A record sink writing one JSON object per record and line: the record's
// type, its type name, its number in the run, its size and every column of
// its data line with JSON types (numbers as numbers, a value that did not
// arrive as null, time stamps in ISO 8601 with the local zone's offset).
// Keys are unique within a line: a column name that repeats gets "_2" (the
// table tool's rule, UniqueColumnNames).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "stream/record_sink.h"

// Each object reaches the file whole before the next is made; a write that
// fails (a full disk, a file size limit) is reported naming the file, and a
// regular file is cut back to the end of its last whole object.
class JsonLinesSink : public RecordSink {
 public:
  // Writes to `stream` (not closed by the sink), opened under `name` (which
  // its error messages give).
  explicit JsonLinesSink(FILE* stream, const char* name = "the JSON lines") : out_(stream), name_(name) {}
  bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) override;

 private:
  // The keys of a type's columns, written once: ",\"name\":" each.
  const std::vector<std::string>& KeysOf(const RecordDesc& desc, RecordView record, uint32_t type);

  FILE* out_;
  const char* name_;
  std::string line_;
  std::unordered_map<uint32_t, std::vector<std::string>> keys_;
  uint64_t whole_ = 0;   // bytes of whole objects in the file
  bool failed_ = false;  // a write failed (reported)
};

// Appends `text` to `out` as a JSON string: quotes, backslashes and control
// characters escaped, a byte above 127 written as the code point of that
// value (texts are taken as Latin-1, so every line is valid UTF-8 JSON).
void AppendJsonString(std::string* out, const char* text);

// Appends the ISO 8601 form of a time stamp in the local time zone
// ("2026-12-07T19:48:06.534329+01:00"; no fraction for negative microseconds).
void AppendIsoTime(std::string* out, uint32_t seconds, int32_t microsec);
