/*
 * Runs the line printer once per record on a private State, with its own output, line, printer and
 * heading state bound through ScopedBinding, and a memory stream whose writes append to a string.
 * TakeRecord then splits that string at line feeds, hands each whole line to Line() and keeps any
 * unfinished tail for the next record. A failed State allocation, a failed stream open or a
 * refused line sets failed_, and every later record is then ignored.
 */
#include "output/del_lines_sink.h"

#include <sys/types.h>

#include <cstdio>
#include <new>
#include <string>

#include "base/context_slot.h"
#include "output/heading.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "output/out_line.h"

// The line printer's state for the copy, and the stream it writes to, whose
// bytes collect in `pending` until they make whole lines.
struct DelLinesSink::State {
  OutputState output;
  OutLine line;
  LinePrinterState printer;
  HeadingState heading;
  std::string pending;
  FILE* stream = nullptr;
  ~State() {
    if (stream != nullptr) std::fclose(stream);
  }
};

namespace {

// Write hook of the cookie stream: appends all bytes to the pending string and reports every one
// written, so the stream never sees a short write.
ssize_t Collect(void* cookie, const char* data, size_t size) {
  static_cast<std::string*>(cookie)->append(data, size);
  return static_cast<ssize_t>(size);
}

}  // namespace

DelLinesSink::DelLinesSink() : state_(new (std::nothrow) State) {
  if (state_ == nullptr) {
    failed_ = true;
    return;
  }
  cookie_io_functions_t io{};
  io.write = Collect;
  state_->stream = fopencookie(&state_->pending, "w", io);
  if (state_->stream == nullptr) failed_ = true;
}

DelLinesSink::~DelLinesSink() = default;

bool DelLinesSink::TakeRecord(const RecordDesc*, RecordView record, const RecordPlace& place) {
  if (failed_) return true;
  State& s = *state_;
  {
    // These bindings end at the closing brace below, before the collected text is split into
    // lines.
    ScopedBinding<OutputState> output(s.output);
    ScopedBinding<OutLine> line(s.line);
    ScopedBinding<LinePrinterState> printer(s.printer);
    ScopedBinding<HeadingState> heading(s.heading);
    PrintPosition position;
    position.recordNumber = place.number;
    position.countOfType = place.typeCount;
    LinePrtEventRec(s.stream, record.data, position);
  }
  size_t start = 0;
  // Example: pending "a\nb\nc" hands on "a" and then "b", leaving start at 4, and the erase keeps
  // "c" for a later record; a false from Line() stops the loop at once.
  for (size_t end = s.pending.find('\n'); !failed_ && end != std::string::npos;
       start = end + 1, end = s.pending.find('\n', start)) {
    failed_ = !Line(std::string_view(s.pending).substr(start, end - start));
  }
  s.pending.erase(0, start);
  return true;
}
