// The slots through which each layer reaches the state of the call in
// progress: the standby instance outside any binding, nesting, and the
// session and call state a test context puts in force.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "base/context_slot.h"
#include "output/line_printer.h"
#include "io/snap_save_file.h"
#include "platform/pdh/pdh_state.h"
#include "run/parms.h"
#include "run/session.h"
#include "support/test_context.h"

namespace {

struct Probe {
  int value = 0;
};

TEST(ContextSlot, BindingsNestAndTheStandbyServesOutsideThem) {
  Probe& standby = ContextSlot<Probe>::Get();
  standby.value = 7;  // what code outside a call leaves behind
  ASSERT_EQ(ContextSlot<Probe>::Bound(), nullptr);
  // Rows: bindings alive (0, 1, 2 nested), the instance Get() reaches.
  Probe outer, inner;
  {
    ScopedBinding<Probe> a(outer);
    EXPECT_EQ(&ContextSlot<Probe>::Get(), &outer);
    EXPECT_EQ(ContextSlot<Probe>::Get().value, 0);  // never the standby's state
    {
      ScopedBinding<Probe> b(inner);
      EXPECT_EQ(&ContextSlot<Probe>::Get(), &inner);
      // A binding is the binding thread's own: another thread, meanwhile,
      // reaches the standby, and its own binding is not seen here.
      Probe* seen = nullptr;
      Probe* bound = &inner;
      Probe other;
      std::thread([&] {
        seen = &ContextSlot<Probe>::Get();
        ScopedBinding<Probe> c(other);
        bound = ContextSlot<Probe>::Bound();
      }).join();
      EXPECT_EQ(seen, &standby);
      EXPECT_EQ(bound, &other);
      EXPECT_EQ(&ContextSlot<Probe>::Get(), &inner);
    }
    EXPECT_EQ(&ContextSlot<Probe>::Get(), &outer);
  }
  EXPECT_EQ(ContextSlot<Probe>::Bound(), nullptr);
  EXPECT_EQ(&ContextSlot<Probe>::Get(), &standby);
  EXPECT_EQ(standby.value, 7);
}

TEST(TestContext, StartsFromFreshStateAndRestoresWhatWasInForce) {
  Session& before = TheSession();
  const uint32_t lastType = LinePrinter().lastType;
  const Parms parms = CurrentParms();
  const uint16_t created = SessionSaveFile().created;
  LinePrinter().lastType = 5;
  CurrentParms().type = 9;
  SessionSaveFile().created = 1;
  {
    testsupport::TestContext context;
    EXPECT_EQ(&TheSession(), &context.session());
    EXPECT_EQ(TheSession().run.firstCall, 1);
    EXPECT_EQ(LinePrinter().lastType, 0u);
    EXPECT_EQ(CurrentParms().type, 0);
    EXPECT_EQ(SessionSaveFile().created, 0);
    LinePrinter().lastType = 3;
  }
  // What a test session holds open beyond a call goes with it: its counter
  // query, the snapshot file it reads and its save file (each alone, and
  // all at once).
  for (int held : {1, 2, 4, 7}) {
    SCOPED_TRACE(held);
    const size_t queries = g_pdh.openQueries;
    int snapFd = -1, saveFd = -1;
    {
      testsupport::TestContext context;
      if (held & 1) {
        ASSERT_EQ(PdhOpenQueryA(nullptr, 0, &TheSession().perf.query), PDH_OK);
      }
      if (held & 2) {
        TheSession().snap.file.in = std::tmpfile();
        ASSERT_NE(TheSession().snap.file.in, nullptr);
        snapFd = fileno(TheSession().snap.file.in);
      }
      if (held & 4) {
        TheSession().saveFile.stream = std::tmpfile();
        ASSERT_NE(TheSession().saveFile.stream, nullptr);
        saveFd = fileno(TheSession().saveFile.stream);
      }
      EXPECT_EQ(g_pdh.openQueries, queries + (held & 1));
    }
    EXPECT_EQ(g_pdh.openQueries, queries);
    if (snapFd >= 0) {
      EXPECT_EQ(fcntl(snapFd, F_GETFD), -1) << "snapshot file still open";
    }
    if (saveFd >= 0) {
      EXPECT_EQ(fcntl(saveFd, F_GETFD), -1) << "save file still open";
    }
  }
  EXPECT_EQ(&TheSession(), &before);
  EXPECT_EQ(LinePrinter().lastType, 5u);
  EXPECT_EQ(CurrentParms().type, 9);
  EXPECT_EQ(SessionSaveFile().created, 1);
  LinePrinter().lastType = lastType;
  CurrentParms() = parms;
  SessionSaveFile().created = created;
}

}  // namespace
