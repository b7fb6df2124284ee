// A record sink writing one JSON object per record and line: the record's
// type, its type name, its number in the run, its links (parent_rec and
// source_db, as the table tool computes them: record_links.h), in interval
// mode its round and the round's time, its size and every column of its data
// line with JSON types (numbers as numbers, a value that did not arrive as
// null, time stamps in ISO 8601 with their offset from UTC).
// Keys are unique within a line: a column name that repeats gets "_2" (the
// table tool's rule, UniqueColumnNames).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/line_batch.h"
#include "output/record_links.h"
#include "stream/record_sink.h"

// Lines reach the file in whole-line batches of up to 64 KiB, each one write
// call, like the output file's (a batch goes out when full, when its first
// line has waited 100 ms, before the source waits for input and when the run
// ends; DBPROBE_LINE_FLUSH=1 writes each line at once). A write that fails (a
// full disk, a file size limit) is reported once naming the file, a regular
// file is cut back to the end of its last whole object, and every record
// after it is refused (the run stops with an output failure).
class JsonLinesSink : public RecordSink {
 public:
  // Writes to `stream`'s descriptor (the stream is not closed by the sink,
  // and not written through), opened under `name` (which its error messages
  // give).
  explicit JsonLinesSink(FILE* stream, const char* name = "the JSON lines");
  ~JsonLinesSink() override;
  JsonLinesSink(const JsonLinesSink&) = delete;
  JsonLinesSink& operator=(const JsonLinesSink&) = delete;

  bool TakeRecord(const RecordDesc* desc, RecordView record, const RecordPlace& place) override;
  bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) override {
    return TakeRecord(&desc, record, place);
  }
  bool Flush() override;
  bool EndRun() override;

  // Interval mode: the lines of the runs from now on carry "round" (the
  // round's number) and "round_time" (when it started collecting, seconds
  // since 1970 and microseconds), as record numbers start again every round.
  void StartRound(long round, uint32_t seconds, int32_t microsec);

  // Writes every whole line held; false once a write failed (reported).
  bool Finish();

 private:
  struct Plan;
  class Line;
  const Plan& PlanOf(const RecordDesc& desc);
  // The line of a record up to its links; Links ends it.
  void Build(Line& line, const Plan& plan, const RecordDesc& desc, RecordView record,
             const RecordPlace& place);
  static void Links(Line& line, std::string_view parentRec, std::string_view database);
  bool Start();
  void BeginLine();
  bool EndLine();
  bool ReleaseHeld();
  bool Failed(int err);

  FILE* out_;
  const char* name_;
  LineBatch batch_;
  bool started_ = false;  // the batch was started (or, without its buffer, lines go out one by one)
  bool direct_ = false;   // no batch buffer: each line in a write of its own
  uint64_t base_ = 0;     // the file's offset when the first line went out
  uint64_t direct_whole_ = 0;  // bytes of whole lines written one by one
  bool failed_ = false;   // a write failed (reported)
  std::vector<std::unique_ptr<Plan>> plans_;  // per record type (AllRecordDescs order)
  std::unique_ptr<Line> line_;  // the line being built (in the batch's free room when it can)
  ContextTracker links_;
  // An open line waiting for its database (ReleaseHeld ends it): its record
  // number ("": none waits) and its parent's.
  std::string heldRec_;
  std::string heldParent_;
  std::string round_;     // ,"round":N,"round_time":"..." ("" outside interval mode)
};
