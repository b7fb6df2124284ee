// A record sink writing each record as a labelled block, in the manner of
// DB2's own snapshot output: a title line naming the record in words with its
// type and number, one "Label (unit) = value" line per column, a blank line
// after. A code DB2 documents as an enumeration shows its meaning with the
// number ("Lock mode = X (5)", enumerations.def); texts lose DB2's trailing
// blanks; labels, units and titles come from text_labels.def.
//
// Blocks go out in whole-line batches of up to 64 KiB (LineBatch), each one
// write call, after whatever the process's stdio streams hold (each block at
// once with DBPROBE_LINE_FLUSH=1 or trace lines on); Flush writes what waits
// (the end of a run or round; the destructor too). A failed write
// is reported once, naming the output, and stops the run.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "output/line_batch.h"
#include "stream/enumerations.h"
#include "stream/record_sink.h"

class TextSink : public RecordSink {
 public:
  // Writes to `stream` (not closed by the sink), named `name` in messages.
  explicit TextSink(FILE* stream, const char* name = "standard output") : out_(stream), name_(name) {}
  ~TextSink() override { Flush(); }
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) override;
  // Writes the blocks that wait in the batch; false once writing failed.
  bool Flush() override;

 private:
  // A record type's block, made once: its title and per column the text
  // before the value ("Lock mode" padded, " = ") and its enumeration. The
  // text is kept in a fixed room (copied whole, a copy of fixed size, when
  // the batch has room for it) unless it is longer.
  static constexpr size_t kPrefixRoom = 64;
  struct Column {
    char fixed[kPrefixRoom] = {};
    size_t length = 0;        // of the text
    std::string longer;       // the text when it does not fit `fixed`
    const Enumeration* enumeration = nullptr;
  };
  struct Layout {
    std::string title;  // "Lock (type 16), record "
    std::vector<Column> columns;
    size_t lastSize = 0;  // bytes of the type's last block
  };
  Layout& LayoutOf(const RecordDesc& desc, RecordView record, uint32_t type);
  // Makes the block of one record at `out`.
  template <typename Out>
  void Block(Out& out, const Layout& layout, const RecordDesc& desc, RecordView record,
             const RecordPlace& place);
  bool Failed(int err);

  FILE* out_;
  const char* name_;
  LineBatch batch_;
  bool started_ = false;  // batch_ set up (or found impossible: direct writes)
  bool failed_ = false;   // a write failed (reported)
  std::string block_;  // a block too large for a batch
  std::unordered_map<uint32_t, std::unique_ptr<Layout>> layouts_;
};

// The label of a column: its name's words in words, the first letter a
// capital, then its unit in brackets ("lock_wait_time", integer:
// "Lock wait time (ms)"); `column` is the column's kind when the record
// tables name it, NONE for a switch block column.
std::string ColumnLabel(const char* name, ColumnKind column = ColumnKind::NONE);

// The rows of the text table (text_labels.def) naming a structure or column
// no record has: such a row (a misspelt name) would never apply.
std::vector<std::string> UnusedTextTableRows();

// The title of a record type's block ("Table space health", "Linux server
// counters"); `fallback` when the text table has none.
std::string RecordTitle(const char* structName, const char* fallback);
