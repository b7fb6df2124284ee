// The simulated event monitor of the simulated DB2 instance: writes what a
// DB2 event monitor writes (the 12-byte log prefix and the log header, then
// event records) into numbered event files in a directory or into a FIFO,
// from the instance's data (built in, or the scenario file).
//
// Forms: data version 5 and above, the self-describing stream (one group per
// event); versions 1 to 4, DB2's fixed version 5 records, laid out by the
// same layout rows the reader converts them with. Either form little- or
// big-endian. Files roll over the way DB2's MAXFILESIZE makes them: a record
// that would pass the maximum size starts the next numbered file, which
// continues the record sequence without a header of its own.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// How the event monitor writes.
struct SimEvmonOptions {
  uint32_t dataVersion = 7;       // 1 to 4 fixed records; 5 and above a stream (7: DB2 version 8)
  bool bigEndian = false;         // byte order of the writer
  uint64_t maxFileSize = 0;       // bytes per numbered file (0: no limit)
  std::string monitorName = "DXEVMON";
};

// The record types an event monitor writes, with the names the tool takes
// ("db", "conn", ...; a record's structure name without "dxm_event_").
struct SimEventName {
  const char* name;
  uint32_t type;
};
const SimEventName* SimEventNames(int* count);

// The record type of an event name ("stmt" or "event_stmt"), 0 when unknown.
uint32_t SimEventType(const std::string& name);

// One event monitor writing into a directory or a FIFO.
class SimEventMonitor {
 public:
  explicit SimEventMonitor(const SimEvmonOptions& options);
  ~SimEventMonitor();
  SimEventMonitor(const SimEventMonitor&) = delete;
  SimEventMonitor& operator=(const SimEventMonitor&) = delete;

  // Starts writing numbered files into `dir` (from 00000000.evt): "" or the error.
  std::string OpenDirectory(const std::string& dir);
  // Opens the FIFO at `path` for writing (blocks until a reader opens it): "" or the error.
  std::string OpenFifo(const std::string& path);

  // Writes the log header, then the database header and the event monitor
  // start records, as DB2 starts an event monitor's output.
  std::string WriteStart();
  // Writes event number `seq` of record type `type`; a deadlock is followed
  // by its two deadlocked connections.
  std::string WriteEvent(uint32_t type, uint32_t seq);
  // Writes raw bytes (a record cut short, in tests).
  std::string WriteRaw(const void* data, size_t n);
  // Flushes and closes the output: "" or the error.
  std::string Close();

  // The bytes of the log prefix and header, and of one event record, in the
  // monitor's form and byte order.
  std::vector<uint8_t> LogHeaderBytes() const;
  std::vector<uint8_t> EventBytes(uint32_t type, uint32_t seq) const;

  // Records written so far (the log header counts) and files begun.
  uint64_t records() const { return records_; }
  uint32_t files() const { return files_; }

 private:
  std::string Put(const std::vector<uint8_t>& bytes, bool record);
  std::string NextFile();

  SimEvmonOptions options_;
  std::string dir_;
  FILE* out_ = nullptr;
  bool fifo_ = false;
  uint64_t fileBytes_ = 0;
  uint64_t records_ = 0;
  uint32_t files_ = 0;
  std::vector<char> ioBuffer_;
};
