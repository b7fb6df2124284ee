// CSV files (RFC 4180) per record type.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "tables/table_sink.h"

namespace {

// Appends `text` as one CSV field: quoted when it holds a comma, a quote, a
// line end or a leading or trailing blank, with a quote inside doubled.
void PutCsvField(std::string* out, std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (size_t i = 0; !quote && i < text.size(); ++i) {
    const char c = text[i];
    quote = c == ',' || c == '"' || c == '\r' || c == '\n';
  }
  if (!quote) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

// An open output file; closed when dropped.
struct CsvFile {
  FILE* f = nullptr;
  ~CsvFile() {
    if (f != nullptr) std::fclose(f);
  }
};

class CsvSink : public TableSink {
 public:
  explicit CsvSink(std::string dir) : dir_(std::move(dir)) {}
  ~CsvSink() override { Close(); }

  bool BeginFile(const std::string&) override { return !failed_; }

  bool Row(const RecordTable& t, std::string_view sourceFile, const RecordContext& c,
           const std::vector<DelValue>& values) override {
    FILE* f = FileOf(t);
    if (f == nullptr) return false;
    line_.clear();
    PutCsvField(&line_, sourceFile);
    line_.push_back(',');
    PutCsvField(&line_, c.sourceTime);
    line_.push_back(',');
    PutCsvField(&line_, c.database);
    line_.push_back(',');
    PutCsvField(&line_, c.parentRec);
    for (const DelValue& v : values) {
      line_.push_back(',');
      PutCsvField(&line_, v.text);
    }
    line_.append("\r\n");
    return Write(f, t);
  }

  bool EndFile(bool) override {
    for (auto& [type, file] : files_) {
      if (std::fflush(file.f) != 0) return Fail(type);
    }
    return !failed_;
  }

 private:
  FILE* FileOf(const RecordTable& t) {
    auto it = files_.find(t.type);
    if (it != files_.end()) return it->second.f;
    if (failed_) return nullptr;
    const std::string path = dir_ + "/" + t.fileStem + ".csv";
    CsvFile& file = files_[t.type];
    file.f = std::fopen(path.c_str(), "w");
    if (file.f == nullptr) {
      std::fprintf(stderr, "dbprobe-tables: %s: %s\n", path.c_str(), std::strerror(errno));
      failed_ = true;
      return nullptr;
    }
    std::setvbuf(file.f, nullptr, _IOFBF, 1 << 16);
    line_.clear();
    for (const char* name : kContextColumns) {
      PutCsvField(&line_, name);
      line_.push_back(',');
    }
    for (size_t i = 0; i < t.columns.size(); ++i) {
      if (i != 0) line_.push_back(',');
      PutCsvField(&line_, t.sqlColumns[i]);
    }
    line_.append("\r\n");
    if (!Write(file.f, t)) return nullptr;
    return file.f;
  }

  bool Write(FILE* f, const RecordTable& t) {
    if (std::fwrite(line_.data(), 1, line_.size(), f) != line_.size()) return Fail(t.type);
    return true;
  }

  bool Fail(uint32_t type) {
    std::fprintf(stderr, "dbprobe-tables: %s: CSV file of record type %u: %s\n", dir_.c_str(),
                 type, std::strerror(errno));
    failed_ = true;
    return false;
  }

  void Close() {
    for (auto& [type, file] : files_) {
      if (file.f != nullptr && std::fclose(file.f) != 0 && !failed_) Fail(type);
      file.f = nullptr;
    }
  }

  std::string dir_;
  std::map<uint32_t, CsvFile> files_;
  std::string line_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<TableSink> OpenCsvSink(const std::string& dir) {
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "dbprobe-tables: %s: %s\n", dir.c_str(), std::strerror(errno));
    return nullptr;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "dbprobe-tables: %s: not a directory\n", dir.c_str());
    return nullptr;
  }
  return std::make_unique<CsvSink>(dir);
}
