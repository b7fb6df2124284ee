// The state a test starts from: a fresh session and a fresh call, as the
// first call of a new process would find them. While it lives, every layer's
// accessor (CurrentParms(), LinePrinter(), CurrentOutput(), SessionSaveFile(),
// TheSession(), ...) reaches its members; when it ends, what was in force
// before comes back. A test builds one instead of resetting state piece by
// piece; a call the test makes inside it (mainline, an entry point) still
// builds its own call state, as it does in a host.
#pragma once
#include <memory>

#include "acquire/counters/perf_mon.h"
#include "acquire/source_context.h"
#include "run/run_context.h"
#include "run/session.h"
#include "stream/stream_walker.h"

namespace testsupport {

class TestContext {
 public:
  TestContext() : call_(std::make_unique<RunContext>(session_)) {}

  Session& session() { return session_; }
  RunContext& call() { return *call_; }

 private:
  Session session_;
  std::unique_ptr<RunContext> call_;  // on the heap: it holds a 128 KiB line
};

// What a call in force (a TestContext's, else the standby and the process's
// session) would hand the sources it makes, whole and as each part of the
// acquisition layer takes it.
inline SourceContext Sources() {
  return SourceContext{&CurrentSourceOptions(), &SessionMonInfo(), &CurrentStream(), &SessionSnap(),
                       &SessionEvt(),           &SessionCfg(),     &SessionPerf()};
}
inline SnapContext SnapSide() {
  return SnapContext{CurrentSourceOptions(), SessionMonInfo(), SessionSnap(), CurrentStream()};
}
inline PerfSetup PerfSide() { return PerfSetup{CurrentSourceOptions(), SessionPerf()}; }
inline CfgWork CfgSide() { return CfgWork{SessionCfg(), SessionMonInfo().instanceInfo}; }

}  // namespace testsupport
