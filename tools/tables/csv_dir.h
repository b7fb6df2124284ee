// The CSV tables directory: which of its files are the tables of the last
// run (a manifest file in the directory lists them), and the clearing of
// them before a new run writes its own, so the directory never holds tables
// of two runs.
#pragma once
#include <memory>
#include <string>
#include <vector>

// The manifest's name inside the tables directory.
constexpr const char* kCsvManifestName = "dbprobe-tables.manifest";

// True for a name of the shape the table tool gives its CSV files:
// digits, '-', a stem, ".csv" ("5-App.csv", "50001-health_db2.csv").
bool IsTableFileName(const std::string& name);

// The manifest of a run in progress: every table file is added to it before
// the file is created, so a run that stops early leaves no table unlisted.
class CsvManifest {
 public:
  CsvManifest(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~CsvManifest();
  CsvManifest(const CsvManifest&) = delete;
  CsvManifest& operator=(const CsvManifest&) = delete;
  // Adds `fileName`; false when the write failed (reported).
  bool Add(const std::string& fileName);

 private:
  std::string path_;
  int fd_;
};

// Makes the directory open at `dirfd` (named `dir` in messages) ready for a
// new set of tables: the tables its manifest lists are removed, and a new,
// empty manifest written. Refused (reported; nothing removed) when the
// directory holds a table file the manifest does not list, a symbolic link
// at a table's name, or an unreadable manifest, unless `replace`: then every
// table file and link at a table's name is removed (a link, never its
// target). A FIFO, socket, device or directory at a table's name is always
// refused. Null when refused or failed.
std::unique_ptr<CsvManifest> PrepareTableDirectory(int dirfd, const std::string& dir, bool replace);
