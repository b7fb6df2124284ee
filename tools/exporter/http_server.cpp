// The exporter's HTTP side on cpp-httplib.
#include "exporter/http_server.h"

#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace exporter {

namespace {

const char* const kIndexPage =
    "<html><head><title>dbprobe exporter</title></head><body>\n"
    "<h1>dbprobe exporter</h1>\n"
    "<p>DB2 and host monitoring data for Prometheus.</p>\n"
    "<p><a href=\"/metrics\">Metrics</a> (the exporter and its default DB2 instance);\n"
    "<code>/probe?target=NAME</code> collects a target of the targets file.</p>\n"
    "</body></html>\n";


// One connection's socket as a cpp-httplib stream whose reads share one
// deadline: a client that sends its request slowly (a byte at a time) loses
// the connection once the deadline passes, however often a byte arrives.
// Writes wait at most kWriteTimeout each for room.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int sock, Clock::time_point readDeadline) : sock_(sock), deadline_(readDeadline) {}
  bool is_readable() const override { return Wait(POLLIN, MillisLeft()) > 0; }
  bool is_writable() const override { return Wait(POLLOUT, kWriteTimeoutMs) > 0; }
  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    ssize_t n;
    do {
      n = ::recv(sock_, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do {
      n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  static constexpr int kWriteTimeoutMs = 5000;
  int MillisLeft() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
  int Wait(short events, int ms) const {
    pollfd p{sock_, events, 0};
    int rc;
    do {
      rc = ::poll(&p, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return rc;
  }
  void Address(bool remote, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    auto* sa = reinterpret_cast<sockaddr*>(&addr);
    ip.clear();
    port = 0;
    if ((remote ? ::getpeername(sock_, sa, &len) : ::getsockname(sock_, sa, &len)) != 0) return;
    char host[NI_MAXHOST];
    char serv[NI_MAXSERV];
    if (::getnameinfo(sa, len, host, sizeof host, serv, sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
      return;
    }
    ip = host;
    port = std::atoi(serv);
  }
  int sock_;
  Clock::time_point deadline_;
};

// The server with the exporter's connection policy: one request per
// connection, read within kRequestReadTimeout of the worker taking it up,
// and a Range header never honoured (every answer is the whole body).
class BoundedServer : public httplib::Server {
 public:
  explicit BoundedServer(std::chrono::milliseconds readTimeout) : readTimeout_(readTimeout) {}

 private:
  bool process_and_close_socket(socket_t sock) override {
    bool closed = true;
    {
      DeadlineStream stream(sock, Clock::now() + readTimeout_);
      process_request(stream, true, closed, [](httplib::Request& req) {
        // Ranges cost the exporter a copy of the body per range asked for;
        // the answer is always the whole body.
        req.ranges.clear();
        req.headers.erase("Range");
      });
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }
  std::chrono::milliseconds readTimeout_;
};

// Answers a scrape with `c` in the format its Accept header asks for.
void Answer(const httplib::Request& req, httplib::Response& res, const Collection& c) {
  const ExpoFormat format = FormatForAccept(req.get_header_value("Accept"));
  // The collection is shared: the body is copied out of it.
  res.set_content(c.Text(format),
                  format == ExpoFormat::kOpenMetrics ? kOpenMetricsContentType : kPrometheusContentType);
}

}  // namespace

Clock::time_point ScrapeDeadline(const std::string& value, Clock::time_point now) {
  if (value.empty() || value.size() > 32) return kNoDeadline;
  char* end = nullptr;
  const double seconds = std::strtod(value.c_str(), &end);
  if (end == value.c_str() || *end != '\0' || !(seconds > 0) || seconds > 86400) return kNoDeadline;
  const double margin = std::min(0.5, seconds / 5);
  return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds - margin));
}

struct HttpServer::Impl {
  Impl(std::chrono::milliseconds readTimeout, const WebConfig& web) : users(web.users) {
    if (web.certFile.empty()) {
      server = std::make_unique<BoundedServer>(readTimeout);
    } else {
      auto tls = std::make_unique<httplib::SSLServer>(web.certFile.c_str(), web.keyFile.c_str());
      if (!tls->is_valid()) tlsError = "cannot use the TLS certificate " + web.certFile + " with key " + web.keyFile;
      // The same bounds as the plain server's, by cpp-httplib's own timeouts.
      tls->set_keep_alive_max_count(1);
      tls->set_read_timeout(static_cast<time_t>(readTimeout.count() / 1000),
                            static_cast<time_t>(readTimeout.count() % 1000 * 1000));
      tls->set_write_timeout(5, 0);
      server = std::move(tls);
    }
  }
  std::unique_ptr<httplib::Server> server;
  std::string tlsError;
  std::map<std::string, std::string> users;
  Collector* collector = nullptr;
  int port = 0;
};

HttpServer::HttpServer(Collector* collector, std::chrono::milliseconds requestReadTimeout, const WebConfig& web)
    : impl_(std::make_unique<Impl>(requestReadTimeout, web)) {
  impl_->collector = collector;
  httplib::Server& s = *impl_->server;
  // More workers than cpp-httplib's default: a connection holds one for at
  // most the request read timeout (then for writing its answer), so it takes
  // more than kWorkerThreads slow clients at once to make a scrape wait, and
  // then no longer than that timeout.
  s.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  // SO_REUSEADDR only (cpp-httplib also sets SO_REUSEPORT, which would let a
  // second exporter bind a port already served and share its connections).
  s.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Basic authentication, when the web configuration names users: every
  // path answers 401 without a matching user and password.
  if (!impl_->users.empty()) {
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (BasicAuthAccepted(impl_->users, req.get_header_value("Authorization"))) {
        return httplib::Server::HandlerResponse::Unhandled;
      }
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"dbprobe-exporter\"");
      res.set_content("Unauthorized\n", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    });
  }
  s.Get("/metrics", [this](const httplib::Request& req, httplib::Response& res) {
    const Clock::time_point deadline =
        ScrapeDeadline(req.get_header_value("X-Prometheus-Scrape-Timeout-Seconds"), Clock::now());
    Answer(req, res, *impl_->collector->Get("", deadline));
  });
  s.Get("/probe", [this](const httplib::Request& req, httplib::Response& res) {
    const Clock::time_point deadline =
        ScrapeDeadline(req.get_header_value("X-Prometheus-Scrape-Timeout-Seconds"), Clock::now());
    const std::string target = req.get_param_value("target");
    std::shared_ptr<const Collection> c;
    if (!target.empty()) c = impl_->collector->Get(target, deadline);
    if (c == nullptr) {
      res.status = 400;
      std::string shown = target.substr(0, 128);
      for (char& ch : shown) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
      }
      res.set_content(target.empty() ? "the target parameter is missing (/probe?target=NAME)\n"
                                     : "unknown target \"" + shown + "\" (not in the targets file)\n",
                      "text/plain; charset=utf-8");
      return;
    }
    Answer(req, res, *c);
  });
  s.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kIndexPage, "text/html; charset=utf-8");
  });
  s.Get("/-/healthy", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("OK\n", "text/plain; charset=utf-8");
  });
}

HttpServer::~HttpServer() = default;

bool HttpServer::ok(std::string* error) const {
  if (impl_->tlsError.empty()) return true;
  *error = impl_->tlsError;
  return false;
}

bool HttpServer::Bind(const std::string& host, int port, std::string* error) {
  errno = 0;
  if (port == 0) {
    impl_->port = impl_->server->bind_to_any_port(host);
  } else {
    impl_->port = impl_->server->bind_to_port(host, port) ? port : -1;
  }
  if (impl_->port <= 0) {
    const int err = errno;
    *error = "cannot listen on " + host + ":" + std::to_string(port);
    if (err != 0) {
      std::string why = std::strerror(err);
      if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
      *error += ": " + why;
    }
    return false;
  }
  return true;
}

int HttpServer::port() const { return impl_->port; }

void HttpServer::Serve() { impl_->server->listen_after_bind(); }

void HttpServer::Stop() { impl_->server->stop(); }

bool SplitListen(const std::string& listen, std::string* host, int* port) {
  const size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon + 1 >= listen.size()) return false;
  std::string h = listen.substr(0, colon);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty()) return false;
  // Only digits: no sign, blank or anything after the number.
  long p = 0;
  for (size_t i = colon + 1; i < listen.size(); ++i) {
    const char c = listen[i];
    if (c < '0' || c > '9') return false;
    p = p * 10 + (c - '0');
    if (p > 65535) return false;
  }
  *host = h;
  *port = static_cast<int>(p);
  return true;
}

}  // namespace exporter
