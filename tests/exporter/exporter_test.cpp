// The exporter: a scrape while DB2 cannot be reached, scrapes at once sharing
// one collection, and SIGTERM while a scrape is being answered.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "exporter/collector.h"
#include "exporter/http_server.h"
#include "platform/db2/db2sim.h"
#include "support/test_support.h"

namespace {

// Counts the occurrences of `needle` in `text`.
size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// An exporter serving on a free loopback port in this process.
class ServedExporter {
 public:
  explicit ServedExporter(exporter::ExporterConfig config) : collector_(config), server_(&collector_) {
    std::string error;
    EXPECT_TRUE(server_.Bind("127.0.0.1", 0, &error)) << error;
    thread_ = std::thread([this] { server_.Serve(); });
  }
  ~ServedExporter() {
    server_.Stop();
    thread_.join();
  }
  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", server_.port());
    client.set_read_timeout(60, 0);
    return client.Get(path.c_str(), headers);
  }
  exporter::Collector& collector() { return collector_; }

 private:
  exporter::Collector collector_;
  exporter::HttpServer server_;
  std::thread thread_;
};

exporter::ExporterConfig NoReuse() {
  exporter::ExporterConfig c;
  c.minInterval = std::chrono::milliseconds(0);
  return c;
}

// Adds `n` copies of the built-in instance's first application of SAMPLE.
void AddApplications(int n) {
  Db2SimUseDefault();
  SimGroup* sample = &g_db2sim.inst.top[1];
  const SimGroup appl = sample->children[1];
  for (int i = 0; i < n; ++i) sample->children.push_back(appl);
}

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
  ASSERT_EQ(Db2SimUseScenario(std::string(DBPROBE_TEST_DATA) + "/exporter_unreachable.scenario"), "");
  ServedExporter e(NoReuse());
  testing::internal::CaptureStderr();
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
  Db2SimUseDefault();
  httplib::Result back = e.Get("/metrics");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(back);
  EXPECT_NE(back->body.find("\ndbprobe_up 1\n"), std::string::npos);
  EXPECT_NE(back->body.find("db2_database_applications_connected{db=\"SAMPLE\"}"), std::string::npos);
  EXPECT_NE(back->body.find("dbprobe_collection_errors_total{request=\"snapshot_database\"} 0\n"),
            std::string::npos);
  EXPECT_NE(back->body.find("dbprobe_collection_errors_total{request=\"snapshot_dbm\"} 2\n"), std::string::npos);
  EXPECT_EQ(Count(log, "DB2 cannot be reached"), 1u) << log;
  EXPECT_NE(log.find("SQL1032N"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "collection ok again"), 1u) << log;
}

TEST(Exporter, PagesAndFormats) {
  Db2SimUseDefault();
  ServedExporter e(NoReuse());
  httplib::Result healthy = e.Get("/-/healthy");
  ASSERT_TRUE(healthy);
  EXPECT_EQ(healthy->status, 200);
  httplib::Result index = e.Get("/");
  ASSERT_TRUE(index);
  EXPECT_NE(index->body.find("href=\"/metrics\""), std::string::npos);
  httplib::Result prom = e.Get("/metrics");
  ASSERT_TRUE(prom);
  EXPECT_EQ(prom->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_EQ(prom->body.find("# EOF"), std::string::npos);
  // Without --db the databases DB2 lists get their health snapshots.
  EXPECT_NE(prom->body.find("dbprobe_collection_errors_total{request=\"health_database\"} 0\n"), std::string::npos);
  EXPECT_NE(prom->body.find("db2_health_indicator_alert_state{db=\"SAMPLE\""), std::string::npos);
  httplib::Result om = e.Get("/metrics", {{"Accept", "application/openmetrics-text;version=1.0.0"}});
  ASSERT_TRUE(om);
  EXPECT_EQ(om->get_header_value("Content-Type"),
            "application/openmetrics-text; version=1.0.0; charset=utf-8");
  ASSERT_GE(om->body.size(), 6u);
  EXPECT_EQ(om->body.substr(om->body.size() - 6), "# EOF\n");
  EXPECT_EQ(e.Get("/nothing")->status, 404);
}

TEST(Exporter, ScrapesAtOnceShareOneCollection) {
  AddApplications(3000);  // a collection long enough for the scrapes to meet
  ServedExporter e(NoReuse());
  constexpr int kScrapes = 4;
  std::promise<void> go;
  std::shared_future<void> start = go.get_future().share();
  std::vector<std::future<std::string>> bodies;
  for (int i = 0; i < kScrapes; ++i) {
    bodies.push_back(std::async(std::launch::async, [&e, start] {
      start.wait();
      httplib::Result r = e.Get("/metrics");
      return r && r->status == 200 ? r->body : std::string("failed");
    }));
  }
  go.set_value();
  std::vector<std::string> got;
  for (auto& b : bodies) got.push_back(b.get());
  for (const std::string& body : got) {
    EXPECT_NE(body.find("dbprobe_collections_total 1\n"), std::string::npos);
    EXPECT_EQ(body, got[0]);
  }
  EXPECT_EQ(e.collector().collections(), 1u);
  EXPECT_NE(got[0].find("dbprobe_applications_dropped 2904\n"), std::string::npos);
  Db2SimUseDefault();
}

TEST(Exporter, MinimumIntervalReusesTheLastCollection) {
  Db2SimUseDefault();
  struct Row {
    int intervalMs;
    uint64_t collections;  // after two scrapes in a row
  };
  const Row rows[] = {{0, 2}, {60000, 1}};
  for (const Row& r : rows) {
    exporter::ExporterConfig c;
    c.minInterval = std::chrono::milliseconds(r.intervalMs);
    ServedExporter e(c);
    ASSERT_TRUE(e.Get("/metrics"));
    ASSERT_TRUE(e.Get("/metrics"));
    EXPECT_EQ(e.collector().collections(), r.collections) << r.intervalMs;
  }
}

// A scenario of `n` applications in one database.
std::string ManyApplications(int n) {
  std::string s = "group dbase\n  input_db_alias SAMPLE\n  db_name SAMPLE\n";
  for (int i = 0; i < n; ++i) {
    s += "  group appl\n    rows_read " + std::to_string(i) + "\n    group appl_info\n      appl_id A" +
         std::to_string(i) + "\n      appl_name app\n    end\n  end\n";
  }
  return s + "end\n";
}

TEST(Exporter, SigtermDuringAScrapeAnswersItThenExits) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("many.scenario"), ManyApplications(2000));
  const std::string log = dir.file("exporter.log");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!freopen(log.c_str(), "w", stderr)) _exit(120);
    setenv(kDb2ScenarioEnv, dir.file("many.scenario").c_str(), 1);
    if (chdir(dir.path().c_str()) != 0) _exit(121);
    execl(DBPROBE_EXPORTER, DBPROBE_EXPORTER, "--listen", "127.0.0.1:0", "--min-interval", "0", nullptr);
    _exit(122);
  }
  // The port it listens on, from its log.
  int port = 0;
  const std::string listening = "listening on 127.0.0.1:";
  for (int i = 0; i < 200 && port == 0; ++i) {
    const std::string text = testsupport::ReadFile(log);
    const size_t at = text.find(listening);
    if (at != std::string::npos) port = std::atoi(text.c_str() + at + listening.size());
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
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
  const std::string head = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string tail = "Connection: close\r\n\r\n";
  ASSERT_EQ(send(sock, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(send(sock, tail.data(), tail.size(), 0), static_cast<ssize_t>(tail.size()));
  std::string answer;
  timeval timeout{30, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  char buf[65536];
  for (ssize_t n; (n = recv(sock, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
  close(sock);
  int status = 0;
  pid_t done = 0;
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
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK") << answer.substr(0, 200);
  EXPECT_NE(answer.find("\ndbprobe_up 1\n"), std::string::npos);
  EXPECT_NE(answer.find("dbprobe_applications_seen 2000\n"), std::string::npos);
  EXPECT_NE(text.find("SIGTERM received"), std::string::npos) << text;
  EXPECT_NE(text.find("stopped"), std::string::npos) << text;
}

}  // namespace
