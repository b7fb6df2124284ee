// The I/O floor of a whole-process run: what reading the same input and
// writing the same output costs when nothing is converted or formatted.
//
//   io_floor_bench REFERENCE OUT [--per-line] INPUT...
//   io_floor_bench --sizes REFERENCE SIZES [--per-line]
//
// Reads every INPUT in 1 MiB chunks with read(), then writes as many bytes as
// REFERENCE (a dxcsv.del the run made) holds to OUT: in whole-line batches of
// up to 64 KiB (as the output file receives them), or with --per-line one
// write call per line, a heading line in one with the data line after it (as
// the output file writes them with DBPROBE_LINE_FLUSH=1). The bytes come from a filler buffer, so the floor pays
// only for the system calls and the copying into the page cache. The line
// lengths of REFERENCE are taken before the clock starts; the program prints
// its own CPU seconds (user + system) from then on.
//
// With --sizes it only writes the lengths of those write calls to SIZES (one
// 64-bit word each); a REFERENCE named *.sizes is then read as such a list, so
// that a floor measured as a whole process does not pay for finding the line
// ends of the reference.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// True for a heading line of a DEL file: its first column is the delimited
// text "rec num" (a data line starts with the record number).
bool HeadingLine(const char* line, size_t length) {
  return length > 8 && std::memcmp(line + 1, "rec num", 7) == 0 && line[8] == line[0];
}

// Lengths of the write calls: one per line (a heading line with the line
// after it), or whole lines gathered up to 64 KiB.
std::vector<size_t> WriteSizes(const char* path, bool perLine) {
  std::vector<size_t> sizes;
  const size_t nameLength = std::strlen(path);
  if (nameLength > 6 && std::strcmp(path + nameLength - 6, ".sizes") == 0) {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return sizes;
    uint64_t n = 0;
    while (std::fread(&n, sizeof n, 1, in) == 1) sizes.push_back(static_cast<size_t>(n));
    std::fclose(in);
    return sizes;
  }
  const int fd = open(path, O_RDONLY);
  struct stat st{};
  if (fd < 0 || fstat(fd, &st) != 0) return sizes;
  const size_t size = static_cast<size_t>(st.st_size);
  if (size == 0) {
    close(fd);
    return sizes;
  }
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return sizes;
  const char* text = static_cast<const char*>(map);
  constexpr size_t kBatch = 64 * 1024;
  size_t pending = 0;
  for (size_t pos = 0; pos < size;) {
    const void* nl = memchr(text + pos, '\n', size - pos);
    const size_t end = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - text) + 1 : size;
    const size_t line = end - pos;
    pos = end;
    if (perLine) {
      // A heading line goes out in one write with the line after it, as
      // the output file writes them.
      pending += line;
      if (!HeadingLine(text + end - line, line)) {
        sizes.push_back(pending);
        pending = 0;
      }
      continue;
    }
    if (pending + line > kBatch && pending != 0) {
      sizes.push_back(pending);
      pending = 0;
    }
    pending += line;
  }
  if (pending != 0) sizes.push_back(pending);
  munmap(map, size);
  return sizes;
}

}  // namespace

// Writes the write-call lengths of REFERENCE to SIZES: 0, or 1 when it cannot.
int MakeSizes(const char* reference, const char* path, bool perLine) {
  const std::vector<size_t> sizes = WriteSizes(reference, perLine);
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  for (size_t n : sizes) {
    const uint64_t word = n;
    std::fwrite(&word, sizeof word, 1, out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--sizes") == 0) {
    return MakeSizes(argv[2], argv[3], argc > 4 && std::strcmp(argv[4], "--per-line") == 0);
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: io_floor_bench REFERENCE OUT [--per-line] INPUT...\n");
    return 2;
  }
  int first = 3;
  const bool perLine = argc > 3 && std::strcmp(argv[3], "--per-line") == 0;
  if (perLine) ++first;
  const std::vector<size_t> sizes = WriteSizes(argv[1], perLine);
  size_t largest = 1 << 20;
  for (size_t n : sizes) largest = n > largest ? n : largest;
  std::vector<char> buffer(largest, 'x');

  const double start = CpuSeconds();
  for (int i = first; i < argc; ++i) {
    const int fd = open(argv[i], O_RDONLY);
    if (fd < 0) {
      std::perror(argv[i]);
      return 1;
    }
    while (read(fd, buffer.data(), 1 << 20) > 0) {
    }
    close(fd);
  }
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    std::perror(argv[2]);
    return 1;
  }
  for (size_t n : sizes) {
    if (write(out, buffer.data(), n) != static_cast<ssize_t>(n)) {
      std::perror("write");
      return 1;
    }
  }
  close(out);
  std::printf("%.4f\n", CpuSeconds() - start);
  return 0;
}
