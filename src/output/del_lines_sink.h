// A record sink that makes, for each record, the lines the output file gets
// (the heading line when one is due, then the data line), exactly as the line
// printer writes them, and hands each to Line(): a host can keep a copy of a
// run's lines from the run itself, never by reading back a file another
// process may have rewritten since. The line printer works on state of its
// own here (its own heading decisions and line), so the call's output file is
// not touched; the call's output options (DEL mode, headings) apply.
#pragma once
#include <memory>
#include <string_view>

#include "stream/record_sink.h"

class DelLinesSink : public RecordSink {
 public:
  DelLinesSink();
  ~DelLinesSink() override;
  DelLinesSink(const DelLinesSink&) = delete;
  DelLinesSink& operator=(const DelLinesSink&) = delete;

  // Always true: a copy that fails never stops the run (Failed() tells).
  bool TakeRecord(const RecordDesc* desc, RecordView record, const RecordPlace& place) override;
  bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) override {
    return TakeRecord(&desc, record, place);
  }
  // True once Line() refused a line or the lines could not be made; no
  // further line is handed on then.
  bool Failed() const { return failed_; }

 protected:
  // Takes one line, without its line end; false when it cannot.
  virtual bool Line(std::string_view line) = 0;
  // Marks the copy failed (a sink that could not start).
  void Fail() { failed_ = true; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool failed_ = false;
};
