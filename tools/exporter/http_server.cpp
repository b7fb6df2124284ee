// The exporter's HTTP side on cpp-httplib.
#include "exporter/http_server.h"

#include <httplib.h>


namespace exporter {

namespace {

const char* const kIndexPage =
    "<html><head><title>dbprobe exporter</title></head><body>\n"
    "<h1>dbprobe exporter</h1>\n"
    "<p>DB2 and host monitoring data for Prometheus.</p>\n"
    "<p><a href=\"/metrics\">Metrics</a></p>\n"
    "</body></html>\n";

}  // namespace

struct HttpServer::Impl {
  httplib::Server server;
  Collector* collector = nullptr;
  int port = 0;
};

HttpServer::HttpServer(Collector* collector) : impl_(std::make_unique<Impl>()) {
  impl_->collector = collector;
  httplib::Server& s = impl_->server;
  s.set_keep_alive_timeout(1);
  s.Get("/metrics", [this](const httplib::Request& req, httplib::Response& res) {
    const ExpoFormat format = FormatForAccept(req.get_header_value("Accept"));
    std::shared_ptr<const Collection> c = impl_->collector->Get();
    // The collection is shared: the body is copied out of it.
    res.set_content(c->Text(format),
                    format == ExpoFormat::kOpenMetrics ? kOpenMetricsContentType : kPrometheusContentType);
  });
  s.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kIndexPage, "text/html; charset=utf-8");
  });
  s.Get("/-/healthy", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("OK\n", "text/plain; charset=utf-8");
  });
}

HttpServer::~HttpServer() = default;

bool HttpServer::Bind(const std::string& host, int port, std::string* error) {
  if (port == 0) {
    impl_->port = impl_->server.bind_to_any_port(host);
  } else {
    impl_->port = impl_->server.bind_to_port(host, port) ? port : -1;
  }
  if (impl_->port <= 0) {
    *error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  return true;
}

int HttpServer::port() const { return impl_->port; }

void HttpServer::Serve() { impl_->server.listen_after_bind(); }

void HttpServer::Stop() { impl_->server.stop(); }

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
