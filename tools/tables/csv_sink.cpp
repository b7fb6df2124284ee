// CSV files (RFC 4180) per record type.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "io/file_access.h"
#include "tables/csv_dir.h"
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

// One CSV file: its stream (used only for its descriptor and the close),
// the whole lines not written yet, and the bytes of whole lines written.
struct CsvFile {
  FileHandle f;
  std::string name;
  std::string pending;
  uint64_t whole = 0;
};

// Lines of a file are written in batches of whole lines of about this size.
constexpr size_t kCsvBatch = 1 << 16;

class CsvSink : public TableSink {
 public:
  CsvSink(std::string dir, int dirfd, std::unique_ptr<CsvManifest> manifest)
      : dir_(std::move(dir)), dirfd_(dirfd), manifest_(std::move(manifest)) {}
  ~CsvSink() override {
    Close();
    ::close(dirfd_);
  }

  bool BeginFile(const std::string&) override { return !failed_; }

  bool Row(const RecordTable& t, std::string_view sourceFile, const RecordContext& c,
           const std::vector<DelValue>& values) override {
    CsvFile* file = FileOf(t);
    if (file == nullptr) return false;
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
    return Add(file);
  }

  bool EndFile(bool) override {
    for (auto& [type, file] : files_) {
      if (!failed_ && !Flush(&file)) return false;
    }
    return !failed_;
  }

 private:
  CsvFile* FileOf(const RecordTable& t) {
    auto it = files_.find(t.type);
    if (it != files_.end()) return &it->second;
    if (failed_) return nullptr;
    CsvFile& file = files_[t.type];
    const std::string fileName = t.fileStem + ".csv";
    file.name = dir_ + "/" + fileName;
    // Listed in the manifest before it exists, so a run that stops early
    // leaves no table the next run would not replace.
    if (!manifest_->Add(fileName)) {
      failed_ = true;
      return nullptr;
    }
    OpenRefusal refusal = OpenRefusal::kNone;
    // Created new in the directory held since the start (the tables of the
    // last run were removed), through the library's one opening routine:
    // a name taken meanwhile, by a link or anything else, fails the creation.
    const int fd = OpenForWritingAt(dirfd_, fileName.c_str(), O_EXCL, &refusal);
    if (fd >= 0) {
      file.f.reset(::fdopen(fd, "w"));
      if (file.f == nullptr) ::close(fd);
    }
    if (file.f == nullptr) {
      std::fprintf(stderr, "dbprobe-tables: %s: %s\n", file.name.c_str(),
                   refusal != OpenRefusal::kNone ? RefusalText(refusal) : std::strerror(errno));
      failed_ = true;
      return nullptr;
    }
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
    if (!Add(&file)) return nullptr;
    return &file;
  }

  // Takes line_ into the file's batch, writing the batch once it is full.
  bool Add(CsvFile* file) {
    file->pending += line_;
    return file->pending.size() < kCsvBatch || Flush(file);
  }

  // Writes the file's batch; on a failure the file is cut back to its last
  // whole line and the failure reported.
  bool Flush(CsvFile* file) {
    const int fd = ::fileno(file->f.get());
    size_t done = 0;
    while (done < file->pending.size()) {
      const ssize_t n = ::write(fd, file->pending.data() + done, file->pending.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The lines that reached the file whole stay; the rest is cut off.
        const int err = n < 0 ? errno : EIO;
        const size_t last = done == 0 ? std::string::npos : file->pending.rfind('\n', done - 1);
        if (last != std::string::npos) file->whole += last + 1;
        CutBack(file->f.get(), file->whole);
        return Fail(*file, err);
      }
      done += static_cast<size_t>(n);
    }
    file->whole += file->pending.size();
    file->pending.clear();
    return true;
  }

  bool Fail(const CsvFile& file, int err) {
    std::fprintf(stderr, "dbprobe-tables: %s: writing failed: %s; cut back to its last whole line\n",
                 file.name.c_str(), std::strerror(err));
    failed_ = true;
    return false;
  }

  void Close() {
    for (auto& [type, file] : files_) {
      if (!failed_ && file.f != nullptr) Flush(&file);
    }
    files_.clear();
  }

  std::string dir_;
  int dirfd_;
  std::unique_ptr<CsvManifest> manifest_;
  std::map<uint32_t, CsvFile> files_;
  std::string line_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<TableSink> OpenCsvSink(const std::string& dir, bool replace) {
  OpenRefusal refusal = OpenRefusal::kNone;
  const int dirfd = OpenDirectoryForWriting(dir.c_str(), &refusal);
  if (dirfd < 0) {
    std::fprintf(stderr, "dbprobe-tables: %s: %s\n", dir.c_str(),
                 refusal != OpenRefusal::kNone ? RefusalText(refusal) : std::strerror(errno));
    return nullptr;
  }
  std::unique_ptr<CsvManifest> manifest = PrepareTableDirectory(dirfd, dir, replace);
  if (manifest == nullptr) {
    ::close(dirfd);
    return nullptr;
  }
  return std::make_unique<CsvSink>(dir, dirfd, std::move(manifest));
}
