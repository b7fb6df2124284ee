// The exporter: a scrape while DB2 cannot be reached, scrapes at once sharing
// one collection, SIGTERM while a scrape is being answered, targets probed
// each from its own instance, the scrape timeout, TLS and basic authentication.
#include <arpa/inet.h>
#include <crypt.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "exporter/collector.h"
#include "exporter/http_server.h"
#include "exporter/targets.h"
#include "exporter/web_config.h"
#include "support/stand_in.h"
#include "support/test_support.h"

namespace {

// Counts the occurrences of `needle` in `text`.
size_t Count(const std::string& text, const std::string& needle) {
  // Matches may overlap, because each search restarts one character past the last hit:
  // Count("aaa", "aa") is 2, not 1.
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// An exporter serving on a free loopback port in this process.
class ServedExporter {
 public:
  // collector_ is declared before server_, so it is built first and the server is handed the
  // address of a finished collector. Binding to port 0 lets the kernel pick a free port, which
  // port() then reports. Serve runs on a thread of its own, so the test thread is free to send
  // requests.
  explicit ServedExporter(exporter::ExporterConfig config,
                          std::chrono::milliseconds readTimeout = exporter::kRequestReadTimeout,
                          const exporter::WebConfig& web = exporter::WebConfig())
      : collector_(config), server_(&collector_, readTimeout, web) {
    std::string error;
    // A failed bind is reported but does not end the constructor; the requests that follow then
    // fail too.
    EXPECT_TRUE(server_.Bind("127.0.0.1", 0, &error)) << error;
    thread_ = std::thread([this] { server_.Serve(); });
  }
  ~ServedExporter() {
    // Stop comes before join, because join waits for Serve to return on the server thread.
    server_.Stop();
    thread_.join();
  }
  // Each call makes a fresh client for the server's port. The 60 s read timeout leaves room for
  // long collections, and a falsy Result means no answer arrived.
  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", server_.port());
    client.set_read_timeout(60, 0);
    return client.Get(path.c_str(), headers);
  }
  exporter::Collector& collector() { return collector_; }
  int port() const { return server_.port(); }

 private:
  exporter::Collector collector_;
  exporter::HttpServer server_;
  std::thread thread_;
};

// A minimum interval of 0 makes every scrape collect anew instead of reusing the last collection;
// MinimumIntervalReusesTheLastCollection shows 2 collections for 2 scrapes in that case.
exporter::ExporterConfig NoReuse() {
  exporter::ExporterConfig c;
  c.minInterval = std::chrono::milliseconds(0);
  return c;
}

// Adds `n` copies of the built-in instance's first application of SAMPLE.
void AddApplications(int n) {
  // Resetting to the default first makes the copies add to the default scenario, not to whatever
  // scenario an earlier test left behind.
  StandIn("default");
  StandIn("add-applications " + std::to_string(n));
}

// What a bounded raw client got: the bytes answered and how long it took.
struct RawAnswer {
  // Everything read from the socket until the server closed, the timeout passed or an error came;
  // it stays empty when the socket or the connection failed.
  std::string bytes;
  // Wall time from before the socket was made until it was closed, so it includes connecting,
  // every gap and the wait for the answer.
  std::chrono::milliseconds took{0};
};

// Connects to `port`, sends `request` in pieces of `piece` bytes `gapMs` apart
// (stopping once the server closes), and reads the answer until the server
// closes; nothing waits longer than 10 s.
RawAnswer RawRequest(int port, const std::string& request, size_t piece, int gapMs) {
  // Example: the 37-byte health request in 4-byte pieces 20 ms apart goes out in 10 pieces with 9
  // gaps, about 180 ms; in single bytes 50 ms apart it needs 36 gaps, about 1.8 s.
  const auto start = std::chrono::steady_clock::now();
  RawAnswer got;
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  // With no socket the answer is empty and took is 0, so any row that expects a 200 then fails.
  if (sock < 0) return got;
  // Both socket timeouts cap every blocking send and recv at 10 s, so a server that neither
  // answers nor closes cannot hang the test.
  timeval timeout{10, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // The gap falls only between pieces, never before the first one.
    for (size_t at = 0; at < request.size(); at += piece) {
      if (at != 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
      const size_t n = std::min(piece, request.size() - at);
      // MSG_NOSIGNAL turns a send after the server closed into an error return instead of SIGPIPE,
      // which would end the whole test process. A short or failed send stops the sending, but
      // whatever the server answered is still read.
      if (send(sock, request.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
    }
    char buf[65536];
    // recv returns 0 once the server closes and -1 on an error or when the 10 s timeout passes;
    // either one ends the loop.
    for (ssize_t n; (n = recv(sock, buf, sizeof buf, 0)) > 0;) got.bytes.append(buf, static_cast<size_t>(n));
  }
  close(sock);
  got.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return got;
}

// Clients that send slowly or ask for many ranges: a request must arrive
// within the read timeout, a Range header is never honoured, and slow
// clients never keep a scrape waiting past the read timeout.
TEST(Exporter, HostileClientsAreBounded) {
  // The server's read timeout; the rows and loads below are timed against it.
  constexpr auto kTimeout = std::chrono::milliseconds(500);
  ServedExporter e(exporter::ExporterConfig{}, kTimeout);
  const std::string healthy = "GET /-/healthy HTTP/1.1\r\nHost: x\r\n\r\n";  // 37 bytes
  // After "0-0" the loop appends 1999 open ranges whose starts cycle through i % 100, giving 2000
  // ranges in all.
  std::string ranges = "GET / HTTP/1.1\r\nHost: x\r\nRange: bytes=0-0";
  for (int i = 1; i < 2000; ++i) ranges += "," + std::to_string(i % 100) + "-";
  ranges += "\r\n\r\n";
  struct Row {
    const char* what;
    std::string request;
    // piece and gapMs are passed straight to RawRequest.
    size_t piece;
    int gapMs;
    bool answered;  // with the whole body, status 200
  };
  const Row rows[] = {
      {"whole request at once", healthy, healthy.size(), 0, true},
      {"complete well before the timeout", healthy, 4, 20, true},  // about 180 ms
      {"still sending at the timeout", healthy, 1, 50, false},     // about 1.8 s
      {"2000 ranges: the whole body", ranges, ranges.size(), 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const RawAnswer got = RawRequest(e.port(), r.request, r.piece, r.gapMs);
    // rfind at position 0 can only match at the start, so this asks whether the answer begins with
    // the 200 status line.
    EXPECT_EQ(got.bytes.rfind("HTTP/1.1 200 OK", 0) == 0, r.answered) << got.bytes.substr(0, 200);
    if (r.answered) {
      const size_t body = got.bytes.find("\r\n\r\n");
      ASSERT_NE(body, std::string::npos);
      // Everything from the header end onward is the body plus 4 bytes. Staying under 1024 bytes
      // rules out an answer that repeats the body once for each range.
      EXPECT_LT(got.bytes.size() - body, 1024u) << "a range answer: " << got.bytes.size() << " bytes";
      EXPECT_EQ(got.bytes.find("multipart/byteranges"), std::string::npos);
    } else {
      // Closed at the timeout, not when the client gave up.
      EXPECT_LT(got.took.count(), 1200);
    }
  }
  // Slow clients at once, a byte every 200 ms: a health check made meanwhile
  // is answered at once while workers are free, and within the read timeout
  // once every worker is taken.
  struct Load {
    // Connections that each send one byte every 200 ms.
    int slowClients;
    // Upper bound in milliseconds for the health check sent meanwhile.
    int withinMs;
  };
  // With 9 slow clients some workers are still free, so the check must come back within 400 ms.
  // With kWorkerThreads + 8 every worker is held, so the bound is twice the read timeout, 1000 ms,
  // which leaves room for the read timeout to free a worker first.
  const Load loads[] = {{9, 400}, {exporter::kWorkerThreads + 8, 2 * static_cast<int>(kTimeout.count())}};
  for (const Load& l : loads) {
    SCOPED_TRACE(l.slowClients);
    std::vector<std::future<RawAnswer>> slow;
    for (int i = 0; i < l.slowClients; ++i) {
      // The lambda holds e and healthy by reference; both stay valid because every future is
      // waited on before this pass of the loop ends.
      slow.push_back(std::async(std::launch::async, [&] { return RawRequest(e.port(), healthy, 1, 200); }));
    }
    // The 100 ms head start lets the slow clients connect and occupy workers before the check is
    // sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const RawAnswer scrape = RawRequest(e.port(), healthy, healthy.size(), 0);
    EXPECT_EQ(scrape.bytes.rfind("HTTP/1.1 200 OK", 0), 0u) << scrape.bytes;
    EXPECT_LT(scrape.took.count(), l.withinMs);
    // At one byte every 200 ms, the 37-byte request would need 36 gaps, about 7.2 s, far past the
    // 500 ms read timeout. So each slow client must be closed with nothing answered; get also
    // waits for each thread to finish.
    for (auto& f : slow) EXPECT_EQ(f.get().bytes, "");
  }
}

// The exporter refuses what it cannot serve as asked, at start, with a
// non-zero status: a port another listener holds, a user without a password.
TEST(Exporter, StartRefusals) {
  // holder takes a free loopback port and keeps listening on it, so the first row's --listen names
  // an address that is already held.
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  int yes = 1;
  setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  setsockopt(holder, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(holder, 4), 0);
  // Since port 0 was bound, getsockname reads back the port the kernel chose.
  ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string busy = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  // Files used by the rows: a password file, a targets file with an unknown key, files with 0, 1
  // and 2 targets, and one whose target names a scenario.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("pw"), "secret\n");
  testsupport::WriteFile(dir.file("bad-targets"), "a colour=red\n");
  testsupport::WriteFile(dir.file("no-targets"), "# none\n");
  testsupport::WriteFile(dir.file("one-target"), "a\n");
  testsupport::WriteFile(dir.file("two-targets"), "a\nb\n");
  testsupport::WriteFile(dir.file("scenario-target"), "s node=N scenario=x.scenario\n");
  struct Row {
    std::vector<std::string> args;
    // The exit status the exporter must end with.
    int status;
    // Text that must appear somewhere in its stderr log.
    std::string message;
  };
  const Row rows[] = {
      {{"--listen", busy}, 1, "address already in use"},
      {{"--listen", "127.0.0.1:0", "--node", "N", "--user", "u"}, 2, "--user needs --password-file"},
      // With the password file it starts (and is stopped once listening).
      {{"--listen", "127.0.0.1:0", "--node", "N", "--user", "u", "--password-file", dir.file("pw")}, 0,
       "listening on"},
      // Values at and around their limits, and values the exporter cannot use.
      {{"--listen", "127.0.0.1:0", "--db", "EIGHTCHR"}, 0, "listening on"},
      {{"--listen", "127.0.0.1:0", "--db", "NINECHARS"}, 2, "--db takes a database alias of 1 to 8"},
      {{"--listen", "127.0.0.1:0", "--max-applications", "1000000"}, 0, "listening on"},
      {{"--listen", "127.0.0.1:0", "--max-applications", "1000001"}, 2, "--max-applications takes 0 to 1000000"},
      {{"--listen", "127.0.0.1:0", "--max-applications", "-1"}, 2, "--max-applications takes 0 to 1000000"},
      {{"--listen", "127.0.0.1:0", "--max-applications", "5x"}, 2, "--max-applications takes 0 to 1000000"},
      {{"--listen", "127.0.0.1:0", "--min-interval", "5h"}, 2, "--min-interval takes a duration"},
      {{"--listen", "127.0.0.1:0", "--db2-client", ""}, 2, "--db2-client takes the path"},
      {{"--listen", "127.0.0.1:0", "--targets", dir.file("bad-targets")}, 2, "--targets: " + dir.file("bad-targets") + ":1: "},
      {{"--listen", "127.0.0.1:0", "--targets", dir.file("no-targets")}, 0, ", 0 targets besides the default"},
      {{"--listen", "127.0.0.1:0", "--targets", dir.file("one-target")}, 0, ", 1 target besides the default"},
      {{"--listen", "127.0.0.1:0", "--targets", dir.file("two-targets")}, 0, ", 2 targets besides the default"},
      {{"--listen", "127.0.0.1:0", "--targets", dir.file("scenario-target")}, 2, "--targets: target s"},
      {{"--listen", "h"}, 2, "--listen takes HOST:PORT"},
      {{"--db"}, 2, "missing value: --db"},
  };
  // For each row the exporter binary runs in a child process with stderr sent to a log. It is
  // stopped once the log says "listening on", and then its exit status and log are checked.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    const std::string log = dir.file("exporter.log");
    std::remove(log.c_str());  // the last row's log would say "listening on" before this one starts
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Exit codes 120 and 122 differ from the exporter's own 0, 1 and 2, so a failed redirect or
      // a failed exec shows up as a status mismatch.
      if (!freopen(log.c_str(), "w", stderr)) _exit(120);
      // argv[0] is the binary's path. execv takes non-const char pointers, hence the casts, and
      // the strings stay alive until execv replaces the process.
      std::vector<char*> argv{const_cast<char*>(DBPROBE_EXPORTER)};
      for (const std::string& a : r.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(DBPROBE_EXPORTER, argv.data());
      _exit(122);
    }
    int status = 0;
    pid_t done = 0;
    // Polls up to 100 times, 50 ms apart, 5 s in all. Once the log says "listening on", the child
    // gets SIGTERM on each pass until it exits, and a row that started expects status 0 from that.
    for (int i = 0; i < 100 && done == 0; ++i) {
      done = waitpid(pid, &status, WNOHANG);
      if (done == 0 && testsupport::ReadFile(log).find("listening on") != std::string::npos) kill(pid, SIGTERM);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A child still running after 5 s is killed, so WIFEXITED fails for that row.
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    const std::string text = testsupport::ReadFile(log);
    EXPECT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), r.status) << text;
    EXPECT_NE(text.find(r.message), std::string::npos) << text;
  }
  // holder stays listening until every row has run.
  close(holder);
}

// Per the rows, the host comes back without the brackets around an IPv6 address. The port must be
// plain decimal digits from 0 to 65535, with no sign, blank or trailing character, and neither the
// host nor the port may be empty.
TEST(Exporter, ListenAddressIsHostAndPort) {
  struct Row {
    const char* listen;
    bool ok;
    const char* host;
    int port;
  };
  const Row rows[] = {
      {"127.0.0.1:9464", true, "127.0.0.1", 9464}, {"localhost:0", true, "localhost", 0},
      {"h:65535", true, "h", 65535},               {"h:65536", false, "", 0},
      {"h:99999999999999999999", false, "", 0},   {"h:-1", false, "", 0},
      {"h:+80", false, "", 0},                     {"h: 80", false, "", 0},
      {"h:80 ", false, "", 0},                     {"h:80x", false, "", 0},
      {"h:", false, "", 0},                        {":80", false, "", 0},
      {"h", false, "", 0},                         {"[::1]:9464", true, "::1", 9464},
      {"[]:80", false, "", 0},
  };
  for (const Row& r : rows) {
    // Sentinel values, so a call that reports success without writing host or port is caught;
    // after a refusal they are not checked.
    std::string host = "unset";
    int port = -1;
    EXPECT_EQ(exporter::SplitListen(r.listen, &host, &port), r.ok) << r.listen;
    if (r.ok) {
      EXPECT_EQ(host, r.host) << r.listen;
      EXPECT_EQ(port, r.port) << r.listen;
    }
  }
}

TEST(Exporter, UnreachableDb2StillAnswersWithTheSelfMetricsAndLogsOncePerChange) {
  StandIn("scenario " + std::string(DBPROBE_TEST_DATA) + "/exporter_unreachable.scenario");
  ServedExporter e(NoReuse());
  // Stderr is captured from before the first scrape, so the log checks at the end cover all three
  // scrapes.
  testing::internal::CaptureStderr();
  // NoReuse makes each scrape collect again, so the snapshot_dbm error counter reads 1 after the
  // first scrape and 2 after the second.
  for (int i = 1; i <= 2; ++i) {
    httplib::Result r = e.Get("/metrics");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("\ndbprobe_up 0\n"), std::string::npos) << r->body;
    EXPECT_NE(r->body.find("dbprobe_collection_errors_total{request=\"snapshot_dbm\"} " + std::to_string(i)),
              std::string::npos)
        << r->body;
    EXPECT_NE(r->body.find("dbprobe_build_info{version="), std::string::npos);
    // A request that answered has its error counter at 0 from the first
    // collection on, so its first error is an increase.
    EXPECT_NE(r->body.find("dbprobe_collection_errors_total{request=\"perfmon\"} 0\n"), std::string::npos)
        << r->body;
    EXPECT_EQ(r->body.find("db2_database_"), std::string::npos);
  }
  // Back to the default scenario: the third scrape succeeds, and snapshot_dbm keeps its count of 2
  // rather than starting again from 0.
  StandIn("default");
  httplib::Result back = e.Get("/metrics");
  // The capture is read before any ASSERT, since a failing ASSERT returns from the test and would
  // leave stderr captured.
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(back);
  EXPECT_NE(back->body.find("\ndbprobe_up 1\n"), std::string::npos);
  EXPECT_NE(back->body.find("db2_database_applications_connected{db=\"SAMPLE\"}"), std::string::npos);
  EXPECT_NE(back->body.find("dbprobe_collection_errors_total{request=\"snapshot_database\"} 0\n"),
            std::string::npos);
  EXPECT_NE(back->body.find("dbprobe_collection_errors_total{request=\"snapshot_dbm\"} 2\n"), std::string::npos);
  // Two failing scrapes in a row log the failure once, and the recovery is logged once.
  EXPECT_EQ(Count(log, "DB2 cannot be reached"), 1u) << log;
  EXPECT_NE(log.find("SQL1032N"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "collection ok again"), 1u) << log;
}

// Checks the health page, the index linking /metrics, both exposition formats chosen by Accept,
// and a 404 for an unknown path.
TEST(Exporter, PagesAndFormats) {
  StandIn("default");
  ServedExporter e(NoReuse());
  httplib::Result healthy = e.Get("/-/healthy");
  ASSERT_TRUE(healthy);
  EXPECT_EQ(healthy->status, 200);
  httplib::Result index = e.Get("/");
  ASSERT_TRUE(index);
  EXPECT_NE(index->body.find("href=\"/metrics\""), std::string::npos);
  // Only the first scrape is captured, so the log holds exactly the line that scrape wrote.
  testing::internal::CaptureStderr();
  httplib::Result prom = e.Get("/metrics");
  // The first collection that succeeds says so once, not "again".
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "dbprobe-exporter: collection ok\n");
  ASSERT_TRUE(prom);
  // Without an Accept header the answer uses the Prometheus text format, which has no "# EOF"
  // line.
  EXPECT_EQ(prom->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_EQ(prom->body.find("# EOF"), std::string::npos);
  // Without --db the databases DB2 lists get their health snapshots.
  EXPECT_NE(prom->body.find("dbprobe_collection_errors_total{request=\"health_database\"} 0\n"), std::string::npos);
  EXPECT_NE(prom->body.find("db2_health_indicator_alert_state{db=\"SAMPLE\""), std::string::npos);
  // Asking for OpenMetrics through Accept changes the content type, and the body must end with "#
  // EOF\n".
  httplib::Result om = e.Get("/metrics", {{"Accept", "application/openmetrics-text;version=1.0.0"}});
  ASSERT_TRUE(om);
  EXPECT_EQ(om->get_header_value("Content-Type"),
            "application/openmetrics-text; version=1.0.0; charset=utf-8");
  // This size check guards the substr below, whose start would otherwise wrap below zero and
  // throw.
  ASSERT_GE(om->body.size(), 6u);
  EXPECT_EQ(om->body.substr(om->body.size() - 6), "# EOF\n");
  EXPECT_EQ(e.Get("/nothing")->status, 404);
}

TEST(Exporter, ScrapesAtOnceShareOneCollection) {
  AddApplications(3000);  // a collection long enough for the scrapes to meet
  ServedExporter e(NoReuse());
  constexpr int kScrapes = 4;
  // Every thread waits on the shared future, so set_value releases all four together instead of
  // letting each start as soon as its thread does.
  std::promise<void> go;
  std::shared_future<void> start = go.get_future().share();
  std::vector<std::future<std::string>> bodies;
  for (int i = 0; i < kScrapes; ++i) {
    bodies.push_back(std::async(std::launch::async, [&e, start] {
      start.wait();
      httplib::Result r = e.Get("/metrics");
      // "failed" stands for no answer or a status other than 200, and it can never equal a real
      // body.
      return r && r->status == 200 ? r->body : std::string("failed");
    }));
  }
  go.set_value();
  std::vector<std::string> got;
  for (auto& b : bodies) got.push_back(b.get());
  for (const std::string& body : got) {
    EXPECT_NE(body.find("dbprobe_collections_total 1\n"), std::string::npos);
    // Byte-equal bodies, counters included, mean every scrape was answered from the same
    // collection.
    EXPECT_EQ(body, got[0]);
  }
  EXPECT_EQ(e.collector().collections(), 1u);
  EXPECT_NE(got[0].find("dbprobe_applications_dropped 2904\n"), std::string::npos);
  // Restores the default so later tests do not collect 3000 extra applications.
  StandIn("default");
}

TEST(Exporter, MinimumIntervalReusesTheLastCollection) {
  StandIn("default");
  struct Row {
    int intervalMs;
    uint64_t collections;  // after two scrapes in a row
  };
  // With 0 ms, two scrapes collect twice; with 60000 ms, the second scrape falls well inside the
  // interval and reuses the first collection.
  const Row rows[] = {{0, 2}, {60000, 1}};
  for (const Row& r : rows) {
    exporter::ExporterConfig c;
    c.minInterval = std::chrono::milliseconds(r.intervalMs);
    // A new exporter for each row, so the collection count starts at zero.
    ServedExporter e(c);
    ASSERT_TRUE(e.Get("/metrics"));
    ASSERT_TRUE(e.Get("/metrics"));
    EXPECT_EQ(e.collector().collections(), r.collections) << r.intervalMs;
  }
}

// A scenario of `n` applications in one database.
std::string ManyApplications(int n) {
  // Example for n = 1: a single appl group with rows_read 0 and appl_id A0 inside its appl_info
  // group, nested in the dbase group for SAMPLE, with every group closed by "end".
  std::string s = "group dbase\n  input_db_alias SAMPLE\n  db_name SAMPLE\n";
  for (int i = 0; i < n; ++i) {
    s += "  group appl\n    rows_read " + std::to_string(i) + "\n    group appl_info\n      appl_id A" +
         std::to_string(i) + "\n      appl_name app\n    end\n  end\n";
  }
  return s + "end\n";
}

// The exporter runs as a child process, so the test can send it a real SIGTERM and read its exit
// status.
TEST(Exporter, SigtermDuringAScrapeAnswersItThenExits) {
  testsupport::TempDir dir;
  // 2000 applications make the collection long enough for the signal to arrive mid-scrape.
  testsupport::WriteFile(dir.file("many.scenario"), ManyApplications(2000));
  const std::string log = dir.file("exporter.log");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Before exec, the child sends stderr to the log, names the scenario in DBPROBE_DB2_SCENARIO
    // and moves into the temporary directory; exit codes 120, 121 and 122 mark which step failed.
    if (!freopen(log.c_str(), "w", stderr)) _exit(120);
    setenv("DBPROBE_DB2_SCENARIO", dir.file("many.scenario").c_str(), 1);
    if (chdir(dir.path().c_str()) != 0) _exit(121);
    execl(DBPROBE_EXPORTER, DBPROBE_EXPORTER, "--listen", "127.0.0.1:0", "--min-interval", "0", nullptr);
    _exit(122);
  }
  // The port it listens on, from its log.
  int port = 0;
  // Polls the log up to 200 times, 50 ms apart, 10 s in all. atoi reads the digits after the
  // prefix and stops at the first non-digit.
  const std::string listening = "listening on 127.0.0.1:";
  for (int i = 0; i < 200 && port == 0; ++i) {
    const std::string text = testsupport::ReadFile(log);
    const size_t at = text.find(listening);
    if (at != std::string::npos) port = std::atoi(text.c_str() + at + listening.size());
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The child is killed before the ASSERT can return, so a failed start leaves no process behind.
  if (port == 0) kill(pid, SIGKILL);
  ASSERT_NE(port, 0) << testsupport::ReadFile(log);

  // The scrape is in progress when the signal comes: its request has been
  // accepted and half sent; the rest follows the signal.
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // head lacks the blank line that ends the headers, so the server cannot answer until tail
  // arrives. Connection: close makes the server close after answering, which ends the recv loop
  // below.
  const std::string head = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string tail = "Connection: close\r\n\r\n";
  ASSERT_EQ(send(sock, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  // A 200 ms pause on each side of the signal: the connection is accepted and the request half
  // read when SIGTERM lands, and the request is completed only afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(send(sock, tail.data(), tail.size(), 0), static_cast<ssize_t>(tail.size()));
  std::string answer;
  // The answer is awaited for at most 30 s.
  timeval timeout{30, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  char buf[65536];
  for (ssize_t n; (n = recv(sock, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
  close(sock);
  int status = 0;
  pid_t done = 0;
  // Up to 400 polls 50 ms apart, the 20 s named in the failure message.
  for (int i = 0; i < 400 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the exporter did not stop within 20 s";
  }
  const std::string text = testsupport::ReadFile(log);
  // Exit status 0, together with a full 200 answer listing all 2000 applications, shows that the
  // scrape in flight was finished before the exporter stopped.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK") << answer.substr(0, 200);
  EXPECT_NE(answer.find("\ndbprobe_up 1\n"), std::string::npos);
  EXPECT_NE(answer.find("dbprobe_applications_seen 2000\n"), std::string::npos);
  EXPECT_NE(text.find("SIGTERM received"), std::string::npos) << text;
  EXPECT_NE(text.find("stopped"), std::string::npos) << text;
}

// ReadTargetsFile returns "" when the file is accepted; otherwise it returns an error that starts
// with the path, a colon and the line number.
TEST(Exporter, TargetsFileEntriesAreRefusedWithFileAndLine) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("pw"), "s3cret\n");
  struct Row {
    std::string line;
    const char* error;  // "" when the entry is taken
  };
  // `n` targets, one a line.
  auto names = [](int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "t" + std::to_string(i) + "\n";
    return text;
  };
  // The rows test limits on each side: max_applications from 0 to 1000000, names up to 128
  // characters, lines up to 4096 characters and at most 10000 targets.
  const Row rows[] = {
      {"a node=N user=u password_file=pw db=SAMPLE,TOOLSDB min_interval=2s", ""},
      {"# a comment", ""},
      {"#a/b node=N", ""},
      {"a max_applications=999999", ""},
      {"a max_applications=1000000", ""},
      {"a max_applications=1000001", ":1: target a: max_applications takes 0 to 1000000"},
      {"a max_applications=0", ""},
      {"a max_applications=-1", ":1: target a: max_applications takes 0 to 1000000"},
      {"a max_applications=5x", ":1: target a: max_applications takes 0 to 1000000"},
      {"a min_interval=5h", ":1: target a: min_interval takes a duration"},
      {"a =N", ":1: target a: '=N' is not KEY=VALUE"},
      {"a node=", ":1: target a: node has no value"},
      {"a db=SAMPLE,,TOOLSDB", ":1: target a: db takes database aliases of 1 to 8 characters"},
      {"a db=EIGHTCHR", ""},
      // A line ending CR LF: the CR is not part of the last value.
      {"a db=EIGHTCHR\r\nb", ""},
      // Names of 128 and 129 characters; lines of 4096 and 4097.
      {std::string(128, 'n'), ""},
      {std::string(129, 'n'), ":1: target name 'nnn"},
      {"a" + std::string(4095, ' '), ""},
      {"a" + std::string(4096, ' '), ":1: line longer than 4096 characters"},
      {names(10000), ""},
      {names(10001), ":10001: more than 10000 targets"},
      {"a user=u", ":1: target a: user needs password_file"},
      {"a password_file=pw", ":1: target a: password_file needs user"},
      {"a user=u password_file=missing", ":1: target a: cannot read the password file"},
      {"a colour=red", ":1: target a: unknown key 'colour'"},
      {"a node", ":1: target a: 'node' is not KEY=VALUE"},
      {"a node=N node=M", ":1: target a: node given twice"},
      {"a db=NINECHARS", ":1: target a: db takes database aliases of 1 to 8 characters"},
      {"a scenario=x.scenario", ":1: target a: scenario needs node"},
      {"a/b node=N", ":1: target name 'a/b' must be"},
      {"a\na", ":2: target a named twice"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line.substr(0, 80));
    testsupport::WriteFile(dir.file("targets"), r.line);
    std::vector<exporter::TargetConfig> targets;
    const std::string err = exporter::ReadTargetsFile(dir.file("targets"), &targets);
    // An empty expected error means the row should be accepted.
    if (r.error[0] == '\0') {
      EXPECT_EQ(err, "");
    } else {
      // rfind at 0 makes this a prefix check: the error starts with the path followed by the row's
      // ":line: " text and may continue past it.
      EXPECT_EQ(err.rfind(dir.file("targets") + r.error, 0), 0u) << err;
    }
  }
  // The first row is read once more to check the parsed values: the password file's trailing
  // newline is left out of the password, the db list is split at the comma, and "2s" becomes 2000
  // ms.
  testsupport::WriteFile(dir.file("targets"), rows[0].line);
  std::vector<exporter::TargetConfig> targets;
  ASSERT_EQ(exporter::ReadTargetsFile(dir.file("targets"), &targets), "");
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].password, "s3cret");
  EXPECT_EQ(targets[0].databases, (std::vector<std::string>{"SAMPLE", "TOOLSDB"}));
  EXPECT_EQ(targets[0].minInterval, std::chrono::milliseconds(2000));
}

// Durations (min_interval, the scrape timeout): units, and the one-day limit.
TEST(Exporter, DurationsTakeUnitsUpToOneDay) {
  struct Row {
    const char* text;
    long long ms;  // -1: refused
  };
  // A bare number is refused unless it is "0". ms, s and m take fractions ("1.5m" is 90000 ms), h
  // is refused, and the one-day limit of 86400000 ms is inclusive, so "1440m" passes while
  // "86400001ms" does not.
  const Row rows[] = {
      {"250ms", 250}, {"5s", 5000}, {"1.5m", 90000}, {"0", 0}, {"1", -1}, {"7", -1}, {"", -1}, {"-1s", -1},
      {"5h", -1}, {"s", -1}, {"86399999ms", 86399999}, {"1440m", 86400000}, {"86400001ms", -1},
  };
  for (const Row& r : rows) {
    // -7 is a value no row expects, so a success that leaves got untouched fails the comparison.
    std::chrono::milliseconds got{-7};
    const bool ok = exporter::ParseDuration(r.text, &got);
    EXPECT_EQ(ok, r.ms >= 0) << r.text;
    if (ok) {
      EXPECT_EQ(got.count(), r.ms) << r.text;
    }
  }
}

// Each target is collected from the instance its node names; an unknown
// target is refused; no password reaches an answer or the log.
TEST(Exporter, ProbeCollectsEachTargetFromItsOwnInstance) {
  StandIn("default");
  testsupport::TempDir dir;
  exporter::ExporterConfig c = NoReuse();
  // apps reads its own scenario through node DB2APPS. gone names a node that cannot be reached and
  // carries a password that must appear in no body and no log line.
  exporter::TargetConfig apps;
  apps.name = "apps";
  apps.node = "DB2APPS";
  apps.scenario = std::string(DBPROBE_TEST_DATA) + "/exporter_apps.scenario";
  apps.minInterval = std::chrono::milliseconds(0);
  exporter::TargetConfig gone;
  gone.name = "gone";
  gone.node = "NOWHERE";
  gone.user = "watcher";
  gone.password = "pw-never-shown";
  c.targets = {apps, gone};
  // UseTargetScenarios returns "" on success.
  ASSERT_EQ(exporter::UseTargetScenarios(c.targets), "");
  ServedExporter e(c);
  // Stderr is captured over every row, for the log checks after the loop.
  testing::internal::CaptureStderr();
  struct Row {
    std::string path;
    int status;
    std::vector<std::string> has;
    std::vector<std::string> hasNot;
  };
  // An unknown target is shown with its control characters as '?', cut to
  // 128 characters.
  const std::string x128(128, 'x');
  // /metrics serves the default instance: TOOLSDB but no application from the apps scenario. The
  // %01, %1F and %7F in the target are control characters shown as '?', while %20 stays a space. A
  // 129-character name comes back cut to its first 128 characters, without the 'y'.
  const Row rows[] = {
      {"/metrics", 200, {"\ndbprobe_up 1\n", "db2_database_applications_connected{db=\"TOOLSDB\"}"}, {"000040"}},
      {"/probe?target=apps", 200, {"\ndbprobe_up 1\n", "appl_id=\"*LOCAL.DB2.000040\""}, {"TOOLSDB"}},
      {"/probe?target=gone", 200,
       {"\ndbprobe_up 0\n", "dbprobe_collection_errors_total{request=\"snapshot_dbm\"} 1\n"}, {"db2_database"}},
      {"/probe?target=nobody", 400, {"unknown target \"nobody\""}, {}},
      {"/probe", 400, {"the target parameter is missing"}, {}},
      {"/probe?target=a%01b%1Fc%7Fd%20e", 400, {"unknown target \"a?b?c?d e\" (not"}, {}},
      {"/probe?target=" + x128, 400, {"unknown target \"" + x128 + "\" (not"}, {}},
      {"/probe?target=" + x128 + "y", 400, {"unknown target \"" + x128 + "\" (not"}, {"y"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    httplib::Result got = e.Get(r.path);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, r.status);
    for (const std::string& h : r.has) EXPECT_NE(got->body.find(h), std::string::npos) << h << "\n" << got->body;
    for (const std::string& h : r.hasNot) EXPECT_EQ(got->body.find(h), std::string::npos) << h;
    // The password is checked for in every body, error answers included.
    EXPECT_EQ(got->body.find("pw-never-shown"), std::string::npos);
  }
  // apps was probed once, so exactly one collection is counted for it.
  EXPECT_EQ(e.collector().collections("apps"), 1u);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("target gone: DB2 cannot be reached"), std::string::npos) << log;
  EXPECT_EQ(log.find("pw-never-shown"), std::string::npos) << log;
  StandIn("default");
}

// The scraper's timeout bounds a scrape: a collection that cannot end in
// time answers with dbprobe_up 0, and is not kept for the next scrape.
TEST(Exporter, ScrapeTimeoutAnswersInTimeWithUpZero) {
  // now is taken once, so every deadline is measured from the same instant.
  const auto now = exporter::Clock::now();
  struct DeadlineRow {
    const char* header;
    double seconds;  // < 0: no deadline
  };
  // The longest timeout is a day; the longest header value 32 characters.
  const std::string ten32 = std::string(30, '0') + "10";
  const std::string ten31 = ten32.substr(1);
  const std::string ten33 = "0" + ten32;
  // The expected deadlines keep a margin of 0.5 s, or a fifth of the timeout when that is smaller:
  // "10" gives 9.5, "2.5" gives 2.0 and "1" gives 0.8. Zero, negative, trailing-junk and
  // over-a-day values give kNoDeadline.
  const DeadlineRow deadlines[] = {{"", -1},          {"abc", -1},          {"0", -1},     {"-3", -1},
                                   {"10x", -1},       {"10", 9.5},          {"2.5", 2.0},  {"1", 0.8},
                                   {"86399", 86398.5}, {"86400", 86399.5},  {"86401", -1}, {ten32.c_str(), 9.5},
                                   {ten31.c_str(), 9.5},  {ten33.c_str(), -1}};
  for (const DeadlineRow& d : deadlines) {
    const exporter::Clock::time_point got = exporter::ScrapeDeadline(d.header, now);
    if (d.seconds < 0) {
      EXPECT_EQ(got, exporter::kNoDeadline) << d.header;
    } else {
      EXPECT_NEAR(std::chrono::duration<double>(got - now).count(), d.seconds, 1e-6) << d.header;
    }
  }
  AddApplications(20000);  // a collection of well over 50 ms
  {
  // A scrape answered before its collection ended leaves that collection
  // running: the exporter is stopped (its collection thread joined) before
  // the stand-in is set up again.
  ServedExporter e(NoReuse());
  struct Row {
    const char* timeout;
    const char* up;
  };
  // A 50 ms timeout gives up 0. The following scrape without the header gets up 1, so the
  // collection cut off by the first scrape was not served as its answer. The third row times out
  // again after that success.
  const Row rows[] = {{"0.05", "\ndbprobe_up 0\n"}, {"", "\ndbprobe_up 1\n"}, {"0.05", "\ndbprobe_up 0\n"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.timeout);
    httplib::Headers headers;
    // The header is sent only when the row has a timeout.
    if (r.timeout[0] != '\0') headers.emplace("X-Prometheus-Scrape-Timeout-Seconds", r.timeout);
    const auto start = std::chrono::steady_clock::now();
    httplib::Result got = e.Get("/metrics", headers);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(got);
    EXPECT_NE(got->body.find(r.up), std::string::npos) << got->body.substr(0, 2000);
    if (r.timeout[0] != '\0') {
      // The answer must come within 1000 ms even though the collection keeps running.
      EXPECT_LT(took, std::chrono::milliseconds(1000));
      // Once a scrape has timed out, the timeouts counter no longer reads 0.
      EXPECT_EQ(got->body.find("dbprobe_scrape_timeouts_total 0\n"), std::string::npos);
    }
  }
  }
  // Later tests get the default scenario, not 20000 extra applications.
  StandIn("default");
}

// TLS with a certificate made now, and basic authentication by bcrypt hash.
// The Authorization header: credentials whose base64 text ends with no, one
// and two padding characters, and headers that must be refused.
TEST(Exporter, BasicAuthHeaderIsDecodedExactly) {
  // All three users share one hash of "pw": the same password and salt give the same text, which
  // each std::string copies out of data.
  crypt_data data{};
  const std::map<std::string, std::string> users = {
      {"al", crypt_r("pw", "$6$saltsalt$", &data)},    // "al:pw": 5 bytes, one '='
      {"al2", crypt_r("pw", "$6$saltsalt$", &data)},   // "al2:pw": 6 bytes, none
      {"al23", crypt_r("pw", "$6$saltsalt$", &data)},  // "al23:pw": 7 bytes, "=="
  };
  // Turns every 3 bytes into 4 digits, zero-filling the last group and writing '=' for digits past
  // the input. For "al:pw" the last group holds 2 bytes, so k = 0 to 2 give digits and k = 3 gives
  // '=', as in "YWw6cHc=".
  auto base64 = [](const std::string& in) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
      uint32_t n = 0;
      for (size_t k = 0; k < 3; ++k) n = n << 8 | (i + k < in.size() ? static_cast<unsigned char>(in[i + k]) : 0);
      for (size_t k = 0; k < 4; ++k) out += k <= in.size() - i ? digits[(n >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
  };
  // Blanks after the credentials are ignored, in a header of at most 1024
  // characters.
  const std::string al = "Basic " + base64("al:pw");
  struct Row {
    std::string header;
    bool accepted;
  };
  const Row rows[] = {
      {al + std::string(1023 - al.size(), ' '), true},
      {al + std::string(1024 - al.size(), ' '), true},
      {al + std::string(1025 - al.size(), ' '), false},
      {"Basic " + base64("alpw"), false},  // no colon
      {"Basic YWw6cHc=", true},      // al:pw
      {"Basic YWwyOnB3", true},      // al2:pw
      {"Basic YWwyMzpwdw==", true},  // al23:pw
      {"Basic YWwyMzpwdw=", false},  // padding cut
      {"Basic YWwyMzpwdA==", false},  // al23:pt
      {"Basic YWw6cHc", false},      // not a multiple of four
      {"Basic YW=6cHc=", false},     // padding inside
      {"basic YWw6cHc=", true},      // the scheme name in any case
      {"BASIC YWw6cHc=", true},
      {"Basi", false},
      {"Bearer YWw6cHc=", false},
      {"Basic YWw6cHc=x", false},
  };
  // BasicAuthAccepted is called directly, with no server involved.
  for (const Row& r : rows) EXPECT_EQ(exporter::BasicAuthAccepted(users, r.header), r.accepted) << r.header;
}

TEST(Exporter, TlsAndBasicAuthentication) {
  testsupport::TempDir dir;
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 -keyout " + dir.file("key.pem") +
                           " -out " + dir.file("cert.pem") + " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl command to make a test certificate";
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // "$2b$" asks for a bcrypt setting, at cost 5.
  ASSERT_NE(crypt_gensalt_rn("$2b$", 5, nullptr, 0, setting, sizeof setting), nullptr);
  crypt_data data{};
  const char* hash = crypt_r("right horse", setting, &data);
  // A usable hash starts with '$'.
  ASSERT_TRUE(hash != nullptr && hash[0] == '$');
  testsupport::WriteFile(dir.file("web.yml"), "tls_server_config:\n  cert_file: cert.pem\n  key_file: key.pem\n"
                                              "basic_auth_users:\n  alice: '" + std::string(hash) + "'\n");
  exporter::WebConfig web;
  ASSERT_EQ(exporter::ReadWebConfig(dir.file("web.yml"), &web), "");
  StandIn("default");
  ServedExporter e(NoReuse(), exporter::kRequestReadTimeout, web);
  struct Row {
    const char* user;
    const char* password;
    int status;
  };
  const Row rows[] = {{"alice", "right horse", 200}, {"alice", "wrong horse", 401}, {"bob", "right horse", 401},
                      {nullptr, nullptr, 401}};
  // Each row makes a new TLS client that verifies the server against cert.pem. Only the right user
  // with the right password gets 200; a wrong password, an unknown user or no credentials get 401.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.password == nullptr ? "no credentials" : r.password);
    httplib::SSLClient client("127.0.0.1", e.port());
    client.set_ca_cert_path(dir.file("cert.pem").c_str());
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(30, 0);
    if (r.user != nullptr) client.set_basic_auth(r.user, r.password);
    httplib::Result got = client.Get("/-/healthy");
    ASSERT_TRUE(got) << httplib::to_string(got.error());
    EXPECT_EQ(got->status, r.status);
  }
  // Plain HTTP gets no answer from the TLS port.
  httplib::Client plain("127.0.0.1", e.port());
  plain.set_read_timeout(5, 0);
  httplib::Result got = plain.Get("/-/healthy");
  // The check passes with either no answer at all or an answer that is not 200.
  EXPECT_TRUE(!got || got->status != 200);
  // Web configurations refused, with file and line.
  struct ConfigRow {
    std::string text;
    const char* error;  // "" when taken
  };
  // As the rows show, a quote that is opened must be closed, lines starting with '#' are skipped,
  // a 4096-character line is accepted and a 4097-character line is refused.
  const ConfigRow configs[] = {
      {"basic_auth_users:\n  alice: plain\n", ":2: the password of alice must be a crypt(3) hash"},
      {"tls_server_config:\n  cert_file: cert.pem\n", ": tls_server_config needs both cert_file and key_file"},
      {"tls_server_config:\n  cert: x\n", ":2: unknown key 'cert' of tls_server_config"},
      {"listen: 1\n", ":1: 'listen' takes indented keys below it"},
      {"basic_auth_users\n", ":1: expected KEY: VALUE"},
      {"  alice: $2b$x\n", ":1: indented key outside a section"},
      {"basic_auth_users:\n  alice:\n", ":2: 'alice' has no value"},
      {"basic_auth_users:\n  alice: $2b$x\n  alice: $2b$y\n", ":3: user alice given twice"},
      {"basic_auth_users:\n  alice: '$2b$x\n", ":2: the password of alice must be a crypt(3) hash"},
      {"# tls_server_config:\nbasic_auth_users:\n  # alice: plain\n  alice: \"$2b$x\"\n", ""},
      {"tls_server_config:\n  cert_file: cert.pem\n  key_file: nosuch.pem\n", ": cannot read "},
      // Lines of 4096 and 4097 characters.
      {"#" + std::string(4095, 'x') + "\nbasic_auth_users:\n", ""},
      {"#" + std::string(4096, 'x') + "\nbasic_auth_users:\n", ":1: line too long"},
  };
  for (const ConfigRow& r : configs) {
    SCOPED_TRACE(r.text.substr(0, 60));
    testsupport::WriteFile(dir.file("bad.yml"), r.text);
    exporter::WebConfig bad;
    const std::string err = exporter::ReadWebConfig(dir.file("bad.yml"), &bad);
    // Same test as r.error[0] == '\0' above: an empty expected error means the configuration
    // should be accepted.
    if (*r.error == '\0') {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(err.rfind(dir.file("bad.yml") + r.error, 0), 0u) << err;
    }
  }
}

}  // namespace
