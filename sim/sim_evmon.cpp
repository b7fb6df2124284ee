// The simulated event monitor: event values from the instance's data, the
// stream and fixed forms, byte order, numbered files with rollover, FIFOs.
#include "sim/sim_evmon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "sim/db2sim.h"
#include "sim/sim_snapshot.h"
#include "stream/byte_swap.h"
#include "stream/raw_layout.h"
#include "stream/record.h"
#include "stream/record_desc.h"
#include "stream/stream_encoder.h"
#include "stream/stream_swap.h"

namespace {

constexpr uint32_t kTypeDeadlock = 105;
constexpr uint32_t kTypeDlconn = 106;
constexpr uint32_t kTypeDbHeader = 108;
constexpr uint32_t kTypeStart = 109;
constexpr uint32_t kTypeLogHeader = 114;
constexpr uint32_t kFirstStreamVersion = 5;
// What DB2 writes into the log prefix's length word of a stream log (its
// documentation's example shows it): a value readers must not use.
constexpr uint32_t kDummyLogLength = 200;
constexpr uint32_t kDeadlockedConns = 2;
// Time of the first event when the instance has no fixed clock.
constexpr uint32_t kEventEpoch = 1700000000;
// Output buffer of the files and the FIFO.
constexpr size_t kIoBufferSize = 1 << 20;
// How long OpenFifo waits for the reader to make the FIFO.
constexpr int kFifoWaitMs = 10000;

const SimEventName kNames[] = {
    {"db", 100},        {"conn", 101},    {"table", 102},      {"stmt", 103},
    {"xact", 104},      {"deadlock", 105}, {"dlconn", 106},    {"tablespace", 107},
    {"dbheader", 108},  {"start", 109},   {"connheader", 110}, {"overflow", 111},
    {"bufferpool", 112}, {"subsection", 113},
};

// Fixed texts for elements whose generated form would not look like DB2's.
struct FixedText {
  uint16_t element;
  const char* text;
};
const FixedText kTexts[] = {
    {555, "EMPLOYEE"}, {556, "DB2INST1"},     {557, "USERSPACE1"}, {572, "IBMDEFAULTBP"},
    {358, "NULLID"},   {359, "SQLC2E05"},     {510, "SQLCUR201"},  {500, "NODE0000"},
    {318, "SQL08020"}, {315, "0001"},         {363, "0001"},       {366, "0001"},
};

uint64_t Mix(uint32_t seq, uint32_t element) {
  uint64_t h = (uint64_t{seq} << 32) ^ (element * 0x9E3779B97F4A7C15ull);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h;
}

// The value of `element` in `g` or its nested groups, or nullptr.
const SimValue* FindDeep(const SimGroup* g, uint16_t element) {
  if (g == nullptr) return nullptr;
  if (const SimValue* v = g->Find(element)) return v;
  for (const SimGroup& c : g->children) {
    if (const SimValue* v = FindDeep(&c, element)) return v;
  }
  return nullptr;
}

// The instance's first database and its application number `seq` (modulo their count).
void InstanceGroups(uint32_t seq, const SimGroup** db, const SimGroup** appl) {
  *db = nullptr;
  *appl = nullptr;
  Db2SimEnsureLoaded();
  for (const SimGroup& g : g_db2sim.inst.top) {
    if (g.element == kGrpDbase) {
      *db = &g;
      break;
    }
  }
  if (*db == nullptr) return;
  std::vector<const SimGroup*> appls;
  for (const SimGroup& c : (*db)->children) {
    if (c.element == kGrpAppl) appls.push_back(&c);
  }
  if (!appls.empty()) *appl = appls[seq % appls.size()];
}

// A text for a field: the instance's value of its element, a fixed text, or
// the field's name in capitals.
std::string TextFor(const FieldDesc& f, uint32_t seq, const SimGroup* db, const SimGroup* appl) {
  const uint16_t id = static_cast<uint16_t>(f.element);
  if (id == 312) return "SELECT * FROM EMPLOYEE WHERE EMPNO = " + std::to_string(seq % 1000);
  if (const SimValue* v = FindDeep(appl, id)) return v->text;
  if (const SimValue* v = FindDeep(db, id)) return v->text;
  for (const FixedText& t : kTexts) {
    if (t.element == id) return t.text;
  }
  std::string s = f.name;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s.substr(0, 16);
}

// The values of event number `seq` of a record type: every field fed by an element.
SimGroup BuildEvent(uint32_t type, uint32_t seq, const SimEvmonOptions& o) {
  SimGroup g;
  g.element = static_cast<uint16_t>(type);
  const RecordDesc* d = FindRecordDesc(type);
  if (d == nullptr) return g;
  const SimGroup* db = nullptr;
  const SimGroup* appl = nullptr;
  InstanceGroups(seq, &db, &appl);
  const uint32_t base = g_db2sim.inst.clock != 0 ? g_db2sim.inst.clock : kEventEpoch;
  for (uint16_t i = 0; i < d->fieldCount; ++i) {
    const FieldDesc& f = d->fields[i];
    if (f.element == 0) continue;
    SimValue v;
    v.element = static_cast<uint16_t>(f.element);
    v.kind = f.storage;
    const uint64_t h = Mix(seq, f.element);
    switch (f.storage) {
      case StorageKind::STRING: v.text = TextFor(f, seq, db, appl); break;
      case StorageKind::TIME:
        v.seconds = base + seq;
        v.microsec = static_cast<int32_t>((seq * 7919u + f.element) % 1000000u);
        break;
      case StorageKind::ELAPSED:
        v.seconds = static_cast<uint32_t>(h % 5);
        v.microsec = static_cast<int32_t>(h % 1000000);
        break;
      case StorageKind::U8: case StorageKind::I8: case StorageKind::CHAR: v.num = h % 100; break;
      case StorageKind::U16: case StorageKind::I16: v.num = h % 1000; break;
      case StorageKind::U32: case StorageKind::I32: v.num = h % 100000; break;
      case StorageKind::U64: case StorageKind::I64: v.num = h % 10000000; break;
      default: continue;  // no sqlca, switch list or double in the event stream
    }
    g.values.push_back(v);
  }
  if (type == kTypeLogHeader) {
    for (SimValue& v : g.values) {
      switch (v.element) {
        case 517: v.text = o.monitorName; break;
        case 304: v.text = g_db2sim.inst.productId; break;
        case 306: v.text = g_db2sim.inst.instanceName; break;
        case 311: v.num = 1208; break;
        case 331: v.num = 1; break;
        case 456: v.num = 1; break;
        default: break;
      }
    }
  }
  if (type == kTypeDeadlock) {
    for (SimValue& v : g.values) {
      if (v.element == 384) v.num = kDeadlockedConns;  // dl_conns
    }
  }
  return g;
}

// The layout that writes a record type in the fixed form, or nullptr.
const RawLayout* LayoutOf(uint32_t type) {
  int n = 0;
  const RawLayout* all = AllRawLayouts(&n);
  for (int i = 0; i < n; ++i) {
    if (all[i].recordType == type) return &all[i];
  }
  return nullptr;
}

void PutWord(std::vector<uint8_t>& out, size_t pos, uint32_t v) {
  std::memcpy(out.data() + pos, &v, 4);
}

// The fixed form of `g` through its layout; the caller sets the header words.
std::vector<uint8_t> FixedBytes(const RawLayout& l, const SimGroup& g, uint32_t version) {
  const RecordDesc* d = FindRecordDesc(l.recordType);
  std::vector<uint8_t> out(RawLayoutLength(l, version), 0);
  for (uint16_t i = 0; i < l.fieldCount; ++i) {
    const RawField& f = l.fields[i];
    if (version < f.since || d == nullptr) continue;
    const SimValue* v = g.Find(static_cast<uint16_t>(d->fields[f.field].element));
    uint8_t* p = out.data() + f.position;
    switch (f.kind) {
      case RawKind::TEXT:
        std::memset(p, ' ', f.width);
        if (v != nullptr) std::memcpy(p, v->text.data(), std::min<size_t>(v->text.size(), f.width));
        break;
      case RawKind::TEXT_AT: {
        const std::string text = v != nullptr ? v->text : std::string();
        const uint32_t off = static_cast<uint32_t>(out.size());
        const uint32_t len = static_cast<uint32_t>(text.size());
        std::memcpy(p, &len, f.width);  // low bytes: this machine is little-endian
        std::memcpy(p + f.width, &off, f.width);
        out.insert(out.end(), text.begin(), text.end());
        break;
      }
      case RawKind::TIME:
        if (v != nullptr) {
          std::memcpy(p, &v->seconds, 4);
          std::memcpy(p + 4, &v->microsec, 4);
        }
        break;
      case RawKind::SQLCA: {
        sqlca ca{};
        std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
        ca.sqlcabc = static_cast<int32_t>(sizeof ca);
        std::memcpy(ca.sqlstate, "00000", 5);
        std::memcpy(p, &ca, sizeof ca);
        break;
      }
      default:
        if (v != nullptr) std::memcpy(p, &v->num, f.width);  // low bytes
        break;
    }
  }
  // Whole 32-bit words, as DB2 pads its records.
  out.resize((out.size() + 3) & ~size_t{3}, 0);
  return out;
}

// The stream form of `g`: one group.
std::vector<uint8_t> StreamBytes(const SimGroup& g) {
  StreamEncoder enc;
  enc.BeginGroup(g.element);
  for (const SimValue& v : g.values) SimPutValue(enc, v);
  enc.EndGroup();
  return enc.Take();
}

}  // namespace

const SimEventName* SimEventNames(int* count) {
  if (count) *count = static_cast<int>(sizeof kNames / sizeof kNames[0]);
  return kNames;
}

uint32_t SimEventType(const std::string& name) {
  const std::string bare = name.rfind("event_", 0) == 0 ? name.substr(6) : name;
  for (const SimEventName& n : kNames) {
    if (bare == n.name) return n.type;
  }
  return 0;
}

SimEventMonitor::SimEventMonitor(const SimEvmonOptions& options) : options_(options) {}

SimEventMonitor::~SimEventMonitor() { Close(); }

std::vector<uint8_t> SimEventMonitor::LogHeaderBytes() const {
  const uint32_t version = options_.dataVersion;
  SimGroup g = BuildEvent(kTypeLogHeader, 0, options_);
  const int32_t order = options_.bigEndian ? -1 : 0;
  std::vector<uint8_t> out;
  if (version >= kFirstStreamVersion) {
    // The log header group starts with its own byte_order element, which
    // DB2's readers trust over the prefix's word.
    SimValue byteOrder;
    byteOrder.element = 520;
    byteOrder.kind = StorageKind::U32;
    byteOrder.num = static_cast<uint32_t>(order);
    g.values.insert(g.values.begin(), byteOrder);
    std::vector<uint8_t> body = StreamBytes(g);
    if (options_.bigEndian) SwapStream(body.data(), body.size(), true);
    out.resize(12);
    // DB2 keeps the length word for old readers and writes a dummy into it;
    // the log header group's own element header holds its length.
    const uint32_t words[3] = {static_cast<uint32_t>(order), kDummyLogLength, version};
    std::memcpy(out.data(), words, sizeof words);
    out.insert(out.end(), body.begin(), body.end());
  } else {
    const RawLayout* l = LayoutOf(kTypeLogHeader);
    if (l == nullptr) return out;
    out = FixedBytes(*l, g, version);
    PutWord(out, 0, static_cast<uint32_t>(order));
    PutWord(out, 4, static_cast<uint32_t>(out.size()));
    PutWord(out, 8, version);
    if (options_.bigEndian) SwapRawFields(*l, out.data(), out.size(), version);
  }
  if (options_.bigEndian) {
    for (size_t pos : {size_t{4}, size_t{8}}) {
      if (pos == 8 && version < kFirstStreamVersion) continue;  // the layout turned it
      SwapInPlace(out.data() + pos, 4);
    }
  }
  return out;
}

std::vector<uint8_t> SimEventMonitor::EventBytes(uint32_t type, uint32_t seq) const {
  const uint32_t version = options_.dataVersion;
  const SimGroup g = BuildEvent(type, seq, options_);
  std::vector<uint8_t> out;
  if (version >= kFirstStreamVersion) {
    out = StreamBytes(g);
    if (options_.bigEndian) SwapStream(out.data(), out.size(), true);
    return out;
  }
  const RawLayout* l = LayoutOf(type);
  if (l == nullptr) return out;
  out = FixedBytes(*l, g, version);
  PutWord(out, 0, static_cast<uint32_t>(out.size()));
  PutWord(out, 4, l->inputType);
  if (options_.bigEndian) {
    SwapRawFields(*l, out.data(), out.size(), version);
    SwapInPlace(out.data(), 4);
    SwapInPlace(out.data() + 4, 4);
  }
  return out;
}

std::string SimEventMonitor::NextFile() {
  if (out_ != nullptr && std::fclose(out_) != 0) {
    out_ = nullptr;
    return "closing an event file: " + std::string(std::strerror(errno));
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%08u.evt", files_);
  const std::string path = dir_ + name;
  out_ = std::fopen(path.c_str(), "wb");
  if (out_ == nullptr) return "cannot create " + path + ": " + std::strerror(errno);
  ioBuffer_.resize(kIoBufferSize);
  std::setvbuf(out_, ioBuffer_.data(), _IOFBF, ioBuffer_.size());
  files_ += 1;
  fileBytes_ = 0;
  return "";
}

std::string SimEventMonitor::OpenDirectory(const std::string& dir) {
  Close();
  dir_ = dir;
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
  if (::mkdir(dir_.c_str(), 0755) != 0 && errno != EEXIST) {
    return "cannot create directory " + dir_ + ": " + std::strerror(errno);
  }
  fifo_ = false;
  files_ = 0;
  return NextFile();
}

std::string SimEventMonitor::OpenFifo(const std::string& path) {
  Close();
  // The reader makes the FIFO; wait for it, and never create a plain file.
  struct stat st;
  for (int waited = 0; ::stat(path.c_str(), &st) != 0 && waited < kFifoWaitMs; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (::stat(path.c_str(), &st) != 0) return "no FIFO at " + path;
  if (!S_ISFIFO(st.st_mode)) return path + " is not a FIFO";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
  out_ = ::fdopen(fd, "wb");
  if (out_ == nullptr) {
    ::close(fd);
    return "cannot open " + path + ": " + std::strerror(errno);
  }
  ioBuffer_.resize(kIoBufferSize);
  std::setvbuf(out_, ioBuffer_.data(), _IOFBF, ioBuffer_.size());
  fifo_ = true;
  return "";
}

std::string SimEventMonitor::Put(const std::vector<uint8_t>& bytes, bool record) {
  if (out_ == nullptr) return "the event monitor has no output";
  if (!fifo_ && record && options_.maxFileSize != 0 && fileBytes_ != 0 &&
      fileBytes_ + bytes.size() > options_.maxFileSize) {
    const std::string err = NextFile();
    if (!err.empty()) return err;
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), bytes.size(), 1, out_) != 1) {
    return "write failed: " + std::string(std::strerror(errno));
  }
  fileBytes_ += bytes.size();
  if (record) records_ += 1;
  return "";
}

std::string SimEventMonitor::WriteStart() {
  std::string err = Put(LogHeaderBytes(), true);
  if (err.empty()) err = Put(EventBytes(kTypeDbHeader, 0), true);
  if (err.empty()) err = Put(EventBytes(kTypeStart, 0), true);
  return err;
}

std::string SimEventMonitor::WriteEvent(uint32_t type, uint32_t seq) {
  const std::vector<uint8_t> bytes = EventBytes(type, seq);
  if (bytes.empty()) {
    return "record type " + std::to_string(type) + " has no form in data version " +
           std::to_string(options_.dataVersion);
  }
  std::string err = Put(bytes, true);
  if (type == kTypeDeadlock) {
    for (uint32_t i = 0; err.empty() && i < kDeadlockedConns; ++i) {
      err = Put(EventBytes(kTypeDlconn, seq * kDeadlockedConns + i), true);
    }
  }
  return err;
}

std::string SimEventMonitor::WriteRaw(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  return Put(std::vector<uint8_t>(p, p + n), false);
}

std::string SimEventMonitor::Close() {
  if (out_ == nullptr) return "";
  const int rc = std::fclose(out_);
  out_ = nullptr;
  return rc == 0 ? "" : "closing the output: " + std::string(std::strerror(errno));
}
