// The exporter's HTTP side: GET /metrics (Prometheus text format, or
// OpenMetrics when the scraper's Accept header asks for it), GET
// /probe?target=NAME (one target of the targets file), GET / (a short page)
// and GET /-/healthy. A scraper's X-Prometheus-Scrape-Timeout-Seconds bounds
// how long a scrape waits for its collection.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "exporter/collector.h"
#include "exporter/web_config.h"

namespace exporter {

// A request (its line and headers) must have arrived this long after a
// worker took its connection up, or the connection is closed unanswered.
// Every connection carries one request (no keep-alive).
constexpr std::chrono::seconds kRequestReadTimeout{5};

// Worker threads that answer connections.
constexpr int kWorkerThreads = 32;

class HttpServer {
 public:
  // `requestReadTimeout`: see kRequestReadTimeout (shorter in tests).
  // `web`: TLS and basic authentication (none when empty).
  explicit HttpServer(Collector* collector,
                      std::chrono::milliseconds requestReadTimeout = kRequestReadTimeout,
                      const WebConfig& web = WebConfig());
  ~HttpServer();
  // False (and why in *error) when the TLS certificate or key cannot be used.
  bool ok(std::string* error) const;
  // Binds host:port (port 0: any free port); false (and why in *error) when it cannot.
  bool Bind(const std::string& host, int port, std::string* error);
  // The port bound.
  int port() const;
  // Serves until Stop; requests in progress are finished first.
  void Serve();
  // Stops serving (from any thread).
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The time a scrape may take, from its X-Prometheus-Scrape-Timeout-Seconds
// header `value` ("" when absent): the deadline of its answer, kept half a
// second (at most a fifth of the time) short of the scraper's timeout;
// kNoDeadline without a valid header.
Clock::time_point ScrapeDeadline(const std::string& value, Clock::time_point now);

// Splits "host:port" ("[::1]:9464" for IPv6); false when malformed.
bool SplitListen(const std::string& listen, std::string* host, int* port);

}  // namespace exporter
