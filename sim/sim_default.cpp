// The built-in simulated instance: a DB2 9.1 server on Windows with two active
// databases, their applications (with statements and a lock wait), tables,
// table spaces, buffer pools and locks, a DCS database with one application, a
// remote data source, health indicators, configuration, three directory
// entries and alert settings. Counters not set here are filled with plausible
// values derived from fixed seeds, so every run shows the same numbers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/db2sim.h"

namespace {

// Named setters that keep the description short (names are DB2 element names).
// Names a setter refused (a mistake in this file; the tests check it stays empty).
std::vector<std::string> g_refused;

// Wraps one group so setters chain. When a setter refuses a name, "Group.element" goes into
// g_refused instead of stopping the build, so one build reports every mistake at once.
struct G {
  SimGroup* g;
  G& Check(bool ok, const char* name) {
    if (!ok) g_refused.push_back(std::string(SimGroupName(g->element)) + "." + name);
    return *this;
  }
  G& n(const char* name, uint64_t v) { return Check(SimSetNum(g, name, v), name); }
  G& s(const char* name, const std::string& v) { return Check(SimSetText(g, name, v), name); }
  G& t(const char* name, uint32_t sec, int32_t usec = 0) {
    return Check(SimSetTime(g, name, sec, usec), name);
  }
  // Returns a wrapper for a new child of this group with element id `id`, for chaining that
  // child's setters.
  G add(uint16_t id) { return G{&g->Add(id)}; }
};

// A fixed reference time (2026-12-07 06:00:00 UTC) so the instance is the same in every run.
constexpr uint32_t kRef = 1796623200u;
// Every fixed time below is an offset from kRef or kStart, so times relate across groups. For
// example, a database's db_conn_time is kStart + 40 s 250000 us.
constexpr uint32_t kStart = kRef - 3 * 86400 + 1234;  // db2start three days earlier

// Adds an indicator stamped 300 s before kRef. With `history` it also adds one entry 600 s before
// kRef, in alert state 1, with the value five lower but not below zero: 12 gives 7, and 3 gives 0.
void AddHealth(G parent, uint32_t id, int64_t value, uint32_t state, const char* formula,
               bool history = false) {
  G hi = parent.add(kGrpHealthIndicator);
  hi.n("hi_number", id).n("hi_value", static_cast<uint64_t>(value)).t("hi_time_stamp", kRef - 300)
      .n("hi_alert_state", state).s("hi_formula", formula);
  if (history) {
    hi.add(kGrpHealthHist).n("hi_value", static_cast<uint64_t>(value > 5 ? value - 5 : 0))
        .t("hi_time_stamp", kRef - 600).n("hi_alert_state", 1).s("hi_formula", formula);
  }
}

// Builds the instance-wide group first in `top`, with an FCM group, one memory pool and three
// health indicators.
void BuildInstanceGroup(SimInstance* in) {
  in->top.emplace_back();
  G db2{&in->top.back()};
  db2.g->element = kGrpDb2;
  db2.n("sort_heap_allocated", 412).n("post_threshold_sorts", 0).n("piped_sorts_requested", 18)
      .n("piped_sorts_accepted", 18).t("db2start_time", kStart).t("last_reset", 0)
      .n("rem_cons_in", 2).n("rem_cons_in_exec", 1).n("local_cons", 3).n("local_cons_in_exec", 1)
      .n("con_local_dbases", 2).n("agents_registered", 14).n("agents_waiting_on_token", 0)
      .n("db2_status", 0).n("agents_registered_top", 21).n("agents_waiting_top", 0)
      .n("comm_private_mem", 4390912).n("idle_agents", 6).n("agents_from_pool", 57)
      .n("agents_created_empty_pool", 21).n("coord_agents_top", 9).n("max_agent_overflows", 0)
      .n("agents_stolen", 0).s("product_name", "DB2 v9.1.200.166")
      .s("service_level", "s070210 (WR21380)").n("num_nodes_in_db2_instance", 1)
      .n("sort_heap_top", 1024).n("db2_rolled_up_alert_state", 2);
  db2.add(kGrpFcm).n("buff_free", 4096).n("buff_free_bottom", 3961).n("node_number", 0)
      .n("ch_free", 2048).n("ch_free_bottom", 1990);
  db2.add(kGrpMemoryPool).n("node_number", 0).n("pool_id", 11).n("pool_cur_size", 311296)
      .n("pool_max_size", 1048576).n("pool_watermark", 425984);
  AddHealth(db2, 1, 0, 1, "db2.db2_status");
  AddHealth(db2, 2, 12, 1, "((db2.sort_heap_allocated/sheapthres)*100)", true);
  // The value 88 lies between BuildAlerts' warning 85 and alarm 95 for indicator 4. Indicator 2,
  // at 12, is far below its warning of 90.
  AddHealth(db2, 4, 88, 3, "((db2.mon_heap_cur_size/db2.mon_heap_max_size)*100)");
}

// One application: its summary, counters, optional statement and lock wait.
G AddAppl(G db, uint32_t agent, uint32_t status, const char* name, const char* applId,
          const char* auth, const char* client, const char* alias, uint32_t pid) {
  // Times depend on the agent id, so applications differ. Agent 7 connected 7207 s before kRef and
  // changed status 67 s before kRef.
  G appl = db.add(kGrpAppl);
  appl.n("locks_held", 0).n("lock_escals", 0).n("x_lock_escals", 0).n("deadlocks", 0)
      .n("uow_comp_status", 1).t("uow_start_time", kRef - 95, 120000)
      .t("prev_uow_stop_time", kRef - 96, 5000).t("appl_con_time", kRef - 7200 - agent)
      .t("conn_complete_time", kRef - 7200 - agent, 850000).n("num_agents", 1)
      .n("associated_agents_top", 1).n("appl_priority", 0).n("appl_priority_type", 1)
      .n("locks_waiting", 0).s("inbound_comm_address", "192.168.10.44 1379")
      .t("agent_usr_cpu_time", 3, 421000).t("agent_sys_cpu_time", 0, 812000)
      .t("uow_elapsed_time", 95, 0).t("elapsed_exec_time", 41, 512000);
  appl.add(kGrpApplInfo).n("agent_id", agent).n("appl_status", status).n("codepage_id", 1252)
      .t("status_change_time", kRef - 60 - agent, 314000).s("appl_name", name)
      .s("appl_id", applId).s("sequence_no", "0001").s("auth_id", auth)
      .s("client_nname", client).s("client_prdid", "SQL09012").s("client_db_alias", alias)
      .n("num_assoc_agents", 1).n("coord_node_num", 0).n("authority_lvl", 0x1A3)
      .s("execution_id", auth).n("client_pid", pid).n("client_platform", 5)
      .n("client_protocol", 3).n("country_code", 1).n("coord_agent_pid", 4200 + agent);
  // agent_pid is 4200 + agent, the same as coord_agent_pid above, so agent 7 shows pid 4207 in
  // both places.
  appl.add(kGrpAgent).n("agent_pid", 4200 + agent);
  return appl;
}

// stmt_start is 41 s 512000 us before kRef, and stmt_elapsed_time is the same 41 s 512000 us, as
// is the application's elapsed_exec_time, so the three agree.
void AddStmt(G appl, uint32_t section, uint32_t op, const char* text) {
  appl.add(kGrpStmt).n("stmt_node_number", 0).n("stmt_type", 1).n("stmt_operation", op)
      .n("section_number", section).n("query_cost_estimate", 27).n("query_card_estimate", 1400)
      .n("degree_parallelism", 1).t("stmt_start", kRef - 41, 512000).t("stmt_stop", 0)
      .s("cursor_name", "SQLCUR201").s("creator", "NULLID").s("package_name", "SQLC2F0A")
      .n("num_agents", 1).n("agents_top", 1).t("stmt_elapsed_time", 41, 512000)
      .t("stmt_usr_cpu_time", 1, 200000).t("stmt_sys_cpu_time", 0, 90000)
      .s("stmt_text", text).n("blocking_cursor", 'Y');
}

// lock_object_name is derived as fileId * 100 + 4, so file 4 (EMPLOYEE) gives 404 and file 0 gives
// 4. Status defaults to 1 unless a caller passes another.
void AddLock(G appl, uint32_t mode, uint32_t objType, uint32_t fileId, const char* name,
             uint32_t status = 1) {
  appl.add(kGrpLock).n("lock_escalation", 0).n("table_file_id", fileId)
      .n("lock_object_type", objType).n("lock_mode", mode).n("lock_status", status)
      .n("lock_object_name", fileId * 100 + 4).n("lock_count", 1).n("lock_hold_count", 0)
      .n("lock_attributes", 0).n("lock_release_flags", 0x40000000).s("lock_name", name);
}

void AddTable(G db, const char* schema, const char* name, uint32_t fileId, uint32_t type,
              uint32_t tsId) {
  db.add(kGrpTable).n("table_file_id", fileId).n("table_type", type).n("page_reorgs", 0)
      .s("table_name", name).s("table_schema", schema).n("tablespace_id", tsId);
}

// A table space with one container per path, a range per container for DMS
// spaces, and its node information.
G AddTablespace(G db, const char* name, uint32_t id, uint32_t type, uint32_t content,
                const std::vector<std::string>& paths, uint32_t total, uint32_t used) {
  // The space's type decides the rest: only type 0 gets auto-resize, container type 6 and a range.
  // Other types get container type 0 and no range.
  G ts = db.add(kGrpTablespace);
  ts.s("tablespace_name", name).n("tablespace_id", id).n("tablespace_page_size", 4096)
      .n("tablespace_extent_size", 32).n("tablespace_prefetch_size", 32)
      .n("tablespace_cur_pool_id", 1).n("tablespace_next_pool_id", 1)
      .n("tablespace_type", type).n("tablespace_content_type", content)
      .n("tablespace_fs_caching", 0).n("tablespace_auto_resize_enabled", type == 0 ? 1 : 0)
      .n("tablespace_using_auto_storage", 0);
  // cid numbers the containers from 0. After the loop it holds their count, which is used for the
  // totals, the range and num_containers.
  uint32_t cid = 0;
  for (const std::string& p : paths) {
    ts.add(kGrpContainer).n("container_id", cid).n("container_total_pages", total)
        .n("container_usable_pages", total - 32).n("container_stripe_set", 0)
        .n("container_type", type == 0 ? 6 : 0).n("container_accessible", 1)
        .s("container_name", p).n("fs_id", 0x2A17 + id).n("fs_total_sz", 80000000000ull)
        .n("fs_used_sz", 35500000000ull);
    ++cid;
  }
  if (type == 0) {
    G range = ts.add(kGrpRange);
    // Derived from one container's total pages. USERSPACE1 with 8192 gives max page 8159 and max
    // extent and end stripe 254 (8192 / 32 - 2).
    range.n("range_stripe_set_number", 0).n("range_number", 0).n("range_offset", 0)
        .n("range_max_page_number", total - 33).n("range_max_extent", total / 32 - 2)
        .n("range_start_stripe", 0).n("range_end_stripe", total / 32 - 2)
        .n("range_adjustment", 0).n("range_num_containers", cid);
    for (uint32_t c = 0; c < cid; ++c) range.add(kGrpRangeContainer).n("range_container_id", c);
  }
  // Totals multiply per-container pages by the container count. USERSPACE1 (two containers of
  // 8192, 9310 used) gives 16384 total, 16320 usable, 7010 free, page top 9374 and current size
  // 67108864 bytes.
  ts.add(kGrpTsNodeinfo).n("tablespace_state", 0).n("tablespace_total_pages", total * cid)
      .n("tablespace_usable_pages", (total - 32) * cid).n("tablespace_used_pages", used)
      .n("tablespace_pending_free_pages", 0).n("tablespace_free_pages", (total - 32) * cid - used)
      .n("tablespace_page_top", used + 64).n("tablespace_num_quiescers", 0)
      .n("tablespace_num_containers", cid).n("tablespace_num_ranges", type == 0 ? 1 : 0)
      .n("tablespace_prefetch_size", 32).n("tablespace_rebalancer_mode", 0)
      .n("tablespace_last_resize_failed", 0)
      .n("tablespace_initial_size", 33554432ull).n("tablespace_current_size", 4096ull * total * cid)
      .n("tablespace_max_size", static_cast<uint64_t>(-1)).n("tablespace_increase_size", static_cast<uint64_t>(-1));
  return ts;
}

void AddBufferpool(G db, const char* name, uint32_t id, uint64_t pages) {
  // Each pool gets one node entry, whose current and new sizes are both `pages`.
  G bp = db.add(kGrpBufferpool);
  bp.s("bp_name", name).n("bp_id", id).n("files_closed", 0);
  bp.add(kGrpBpNodeinfo).n("node_number", 0).n("bp_tbsp_use_count", 3)
      .n("bp_pages_left_to_remove", 0).n("bp_cur_buffsz", pages).n("bp_new_buffsz", pages);
}

// `cons` drives the connection counts. SAMPLE's 3 gives total_cons 51, connections_top 5,
// agents_top 5 and coord_agents_top 4. TOOLSDB's 1 gives 17, 3, 3 and 2.
G AddDatabase(SimInstance* in, const char* name, const char* path, uint32_t cons) {
  in->top.emplace_back();
  G db{&in->top.back()};
  db.g->element = kGrpDbase;
  db.s("input_db_alias", name).s("db_name", name).s("db_path", path).n("locks_held", 0)
      .n("deadlocks", 0).n("lock_escals", 0).n("x_lock_escals", 0).n("locks_waiting", 0)
      .n("sort_heap_allocated", 0).n("active_sorts", 0).n("files_closed", 0)
      .t("db_conn_time", kStart + 40, 250000).t("last_reset", 0).t("last_backup", kRef - 86400 + 7200)
      .n("total_cons", cons * 17).n("appls_cur_cons", cons).n("appls_in_db2", 1)
      .n("sec_logs_allocated", 0).n("db_status", 0).n("lock_timeouts", 0)
      .n("connections_top", cons + 2).n("db_heap_top", 2097152).n("catalog_node", 0)
      .n("total_sec_cons", 0).n("num_assoc_agents", cons).n("agents_top", cons + 2)
      .n("coord_agents_top", cons + 1).n("db_location", 1).n("server_platform", 5)
      .s("catalog_node_name", "").n("pkg_cache_lookups", 5120).n("pkg_cache_inserts", 212)
      .n("cat_cache_lookups", 3310).n("cat_cache_inserts", 95).n("cat_cache_overflows", 0)
      .n("cat_cache_heap_full", 0).n("appl_id_oldest_xact", 7);
  // This pool child means every database has at least one child before any application is added.
  db.add(kGrpMemoryPool).n("node_number", 0).n("pool_id", 2).n("pool_cur_size", 3604480)
      .n("pool_max_size", 13631488).n("pool_watermark", 4063232);
  return db;
}

void BuildSample(SimInstance* in) {
  G db = AddDatabase(in, "SAMPLE", "C:\\DB2\\NODE0000\\SQL00001\\", 3);
  // The database totals match its applications: 9 locks held is 5 + 2 + 2 for a1, a2 and a3, and
  // the one waiting lock is a2's.
  db.n("locks_held", 9).n("locks_waiting", 1).n("deadlocks", 1).n("lock_timeouts", 2);

  G a1 = AddAppl(db, 7, 3, "db2bp.exe", "*LOCAL.DB2.061207055112", "DB2ADMIN", "DBSRV01",
                 "SAMPLE", 3312);
  // Five held, one for each AddLock call below.
  a1.n("locks_held", 5);
  AddStmt(a1, 201, 4, "UPDATE DB2ADMIN.EMPLOYEE SET SALARY = SALARY * 1.03 WHERE WORKDEPT = 'D11'");
  AddLock(a1, 2, 1, 4, "0002000400000000000000005C");  // IX on EMPLOYEE
  AddLock(a1, 5, 2, 4, "00020004000000060000000052");  // X on a row
  AddLock(a1, 5, 2, 4, "00020004000000070000000052");
  AddLock(a1, 1, 1, 2, "0000000200000000000000005C");  // IS on SYSIBM.SYSTABLES
  AddLock(a1, 3, 11, 0, "53514C4332463041A8C1D59ED041");  // internal plan lock

  G a2 = AddAppl(db, 12, 5, "java.exe", "C0A80A2C.B005.061207060044", "APPUSER",
                 "WKSTN044", "SAMPLE", 5120);
  a2.n("locks_held", 2).n("locks_waiting", 1).n("lock_waits", 4).n("lock_wait_time", 15300)
      .n("uow_lock_wait_time", 41000);
  AddStmt(a2, 3, 5, "SELECT EMPNO, LASTNAME, SALARY FROM DB2ADMIN.EMPLOYEE WHERE WORKDEPT = ? FOR UPDATE");
  AddLock(a2, 1, 1, 4, "0002000400000000000000005C");  // IS on EMPLOYEE
  AddLock(a2, 3, 11, 0, "53514C4332463041A8C1D59ED042");
  // a2 waits for the X row lock that a1 holds: the wait names agent 7, a1's appl id and the
  // lock_name of a1's first row lock. The requested mode 3 is set apart from the held mode 5.
  a2.add(kGrpLockWait).n("lock_escalation", 0).n("lock_mode", 5).n("lock_object_type", 2)
      .t("lock_wait_start_time", kRef - 41, 200000).s("table_name", "EMPLOYEE")
      .s("table_schema", "DB2ADMIN").s("tablespace_name", "USERSPACE1")
      .n("agent_id_holding_lk", 7).s("appl_id_holding_lk", "*LOCAL.DB2.061207055112")
      .n("lock_mode_requested", 3).n("lock_attributes", 0).n("lock_release_flags", 0x40000000)
      .s("lock_name", "00020004000000060000000052").n("data_partition_id", 0);

  G a3 = AddAppl(db, 15, 4, "db2taskd", "*LOCAL.DB2.061207050031", "SYSTEM", "DBSRV01",
                 "SAMPLE", 2980);
  a3.n("locks_held", 2);
  AddLock(a3, 3, 11, 0, "53514C4332463041A8C1D59ED043");
  AddLock(a3, 1, 1, 2, "0000000200000000000000005C");

  AddTable(db, "SYSIBM", "SYSTABLES", 2, 4, 0);
  AddTable(db, "SYSIBM", "SYSCOLUMNS", 3, 4, 0);
  // File id 4 ties this table to the EMPLOYEE locks above, whose table_file_id is also 4.
  AddTable(db, "DB2ADMIN", "EMPLOYEE", 4, 1, 2);
  AddTable(db, "DB2ADMIN", "DEPARTMENT", 5, 1, 2);
  AddTable(db, "DB2ADMIN", "SALES", 6, 1, 2);

  // SYSCATSPACE and USERSPACE1 are kept so health indicators can be added to them after all three
  // spaces exist.
  G sys = AddTablespace(db, "SYSCATSPACE", 0, 0, 0, {"C:\\DB2\\NODE0000\\SAMPLE\\T0000000\\C0000000.CAT"},
                        16384, 11872);
  AddTablespace(db, "TEMPSPACE1", 1, 1, 2, {"C:\\DB2\\NODE0000\\SAMPLE\\T0000001\\C0000000.TMP"},
                1, 1);
  G user = AddTablespace(db, "USERSPACE1", 2, 0, 0,
                         {"C:\\DB2\\NODE0000\\SAMPLE\\T0000002\\C0000000.LRG",
                          "D:\\DB2DATA\\SAMPLE\\USERSPACE1.C1"},
                         8192, 9310);
  AddHealth(sys, 2001, 0, 1, "ts.ts_op_status");
  AddHealth(user, 2001, 0, 1, "ts.ts_op_status");
  AddHealth(user, 2002, 58, 1, "((ts.tbsp_used_pages/ts.tbsp_usable_pages)*100)", true);
  // Each of USERSPACE1's two containers gets its own indicator 3001. AddHealth adds to the
  // container, not to `user`, so the loop does not grow the list it walks.
  for (SimGroup& c : user.g->children) {
    if (c.element == kGrpContainer) AddHealth(G{&c}, 3001, 0, 1, "tsc.tscont_op_status");
  }

  AddBufferpool(db, "IBMDEFAULTBP", 1, 250);
  AddBufferpool(db, "BP32K", 2, 1000);

  db.add(kGrpDbaseRemote).s("datasource_name", "ORASALES").s("db_name", "SAMPLE")
      .n("total_cons", 4).n("disconnects", 3).n("insert_sql_stmts", 12).n("update_sql_stmts", 40)
      .n("delete_sql_stmts", 2).n("remote_locks", 1).n("create_nickname", 3).n("passthrus", 0)
      .n("stored_procs", 0).t("select_time", 12, 400000).t("insert_time", 0, 830000)
      .t("update_time", 2, 110000).t("remote_lock_time", 0, 40000).t("delete_time", 0, 9000)
      .t("create_nickname_time", 1, 0).t("passthru_time", 0, 0).t("stored_proc_time", 0, 0);

  // Indicator 1008's value 81 lies between BuildAlerts' warning 75 and alarm 85.
  AddHealth(db, 1001, 0, 1, "db.db_status");
  AddHealth(db, 1005, 23, 1, "((db.total_log_used/(db.total_log_used+db.total_log_available))*100)");
  AddHealth(db, 1008, 81, 3, "((db.lock_list_in_use/(locklist*4096))*100)", true);
  AddHealth(db, 1010, 33, 2, "((db.locks_waiting/db.appls_cur_cons)*100)");
}

// One application with one lock, so the database and the application both hold 1. USERSPACE1 here
// has type 1, so it gets no range.
void BuildToolsdb(SimInstance* in) {
  G db = AddDatabase(in, "TOOLSDB", "C:\\DB2\\NODE0000\\SQL00002\\", 1);
  db.n("locks_held", 1);
  G a = AddAppl(db, 20, 4, "db2hmon", "*LOCAL.DB2.061207050040", "SYSTEM", "DBSRV01",
                "TOOLSDB", 2440);
  a.n("locks_held", 1);
  AddStmt(a, 1, 2, "SELECT TASK_ID, NEXT_RUN FROM SYSTOOLS.ADMINTASKS ORDER BY NEXT_RUN");
  AddLock(a, 3, 11, 0, "53514C4332463041A8C1D59ED050");
  AddTable(db, "SYSTOOLS", "ADMINTASKS", 4, 1, 2);
  AddTable(db, "SYSTOOLS", "HMON_ATM_INFO", 5, 1, 2);
  AddTablespace(db, "SYSCATSPACE", 0, 0, 0, {"C:\\DB2\\NODE0000\\TOOLSDB\\T0000000\\C0000000.CAT"},
                8192, 6130);
  AddTablespace(db, "TEMPSPACE1", 1, 1, 2, {"C:\\DB2\\NODE0000\\TOOLSDB\\T0000001\\C0000000.TMP"}, 1, 1);
  AddTablespace(db, "USERSPACE1", 2, 1, 0, {"C:\\DB2\\NODE0000\\TOOLSDB\\T0000002\\C0000000.USR"},
                2048, 310);
  AddBufferpool(db, "IBMDEFAULTBP", 1, 250);
  AddHealth(db, 1001, 0, 1, "db.db_status");
}

// host_db_name DSNP01 matches the HOSTDB directory entry that SimBuildDefaultInstance adds, whose
// database name is also DSNP01.
void BuildDcs(SimInstance* in) {
  in->top.emplace_back();
  G dcs{&in->top.back()};
  dcs.g->element = kGrpDcsDbase;
  dcs.s("dcs_db_name", "HOSTDB").s("host_db_name", "DSNP01").t("gw_con_time", kRef - 5400)
      .t("last_reset", 0).n("sql_stmts", 1840).n("gw_total_cons", 6).n("gw_cur_cons", 1)
      .n("gw_cons_wait_host", 0).n("gw_cons_wait_client", 1).n("gw_connections_top", 2)
      .n("outbound_bytes_sent", 412330).n("outbound_bytes_received", 3190210)
      .n("gw_comm_errors", 0).t("con_response_time", 0, 2100).t("con_elapsed_time", 1, 80000)
      .t("host_response_time", 28, 440000).t("elapsed_exec_time", 35, 100000);
  G appl = dcs.add(kGrpDcsAppl);
  appl.n("open_cursors", 1).n("uow_comp_status", 1).t("uow_start_time", kRef - 30)
      .n("inbound_bytes_received", 18220).n("outbound_bytes_sent", 19400)
      .n("outbound_bytes_received", 220120).n("inbound_bytes_sent", 210800)
      .t("gw_con_time", kRef - 5400).t("gw_exec_time", 22, 10000).n("sql_stmts", 311)
      .s("xid", "").t("host_response_time", 19, 300000).n("num_transmissions", 622);
  appl.add(kGrpDcsApplInfo).n("agent_id", 30).n("codepage_id", 1252).s("appl_name", "batchrpt.exe")
      .n("client_pid", 6012).s("appl_id", "C0A80A31.C105.061207043011").s("sequence_no", "0004")
      .s("auth_id", "RPTUSER").s("client_nname", "WKSTN049").s("client_prdid", "SQL09012")
      .s("gw_db_alias", "HOSTDB").s("execution_id", "RPTUSER").s("host_prdid", "DSN08015")
      .s("outbound_appl_id", "G9A80A05.C4F1.C0FE12340001").s("outbound_comm_address", "10.1.1.5 446")
      .s("inbound_comm_address", "192.168.10.49 3120").s("outbound_sequence_no", "0001")
      .n("dcs_appl_status", 2).n("outbound_comm_protocol", 1).n("client_platform", 5)
      .t("status_change_time", kRef - 30).n("client_protocol", 3).s("dcs_db_name", "HOSTDB")
      .n("host_ccsid", 37).s("host_db_name", "DSNP01").n("agent_status", 1);
  appl.add(kGrpDcsStmt).s("creator", "NULLID").s("package_name", "SYSSH200").n("section_number", 4)
      .n("query_cost_estimate", 140).n("query_card_estimate", 9000).t("stmt_start", kRef - 12)
      .t("stmt_stop", 0).n("stmt_operation", 2).t("gw_exec_time", 11, 0)
      .n("inbound_bytes_received", 820).n("outbound_bytes_sent", 880)
      .n("outbound_bytes_received", 61200).n("inbound_bytes_sent", 60400)
      .s("stmt_text", "SELECT ACCT_NO, BALANCE FROM PROD.ACCOUNTS WHERE BRANCH = ?")
      .t("host_response_time", 10, 500000).t("stmt_elapsed_time", 12, 0)
      .n("blocking_cursor", 1).n("outbound_blocking_cursor", 1);
}

void CfgNum(std::vector<SimCfgValue>* v, uint16_t token, uint64_t n) {
  SimCfgValue c;
  c.token = token;
  c.num = n;
  v->push_back(c);
}

// Text values set isText; numeric ones leave it false and the text empty.
void CfgText(std::vector<SimCfgValue>* v, uint16_t token, const char* text) {
  SimCfgValue c;
  c.token = token;
  c.isText = true;
  c.text = text;
  v->push_back(c);
}

// Tokens here index the database manager table, and those in the loop below index the database
// table. The same number means a different parameter in each: 45 is maxtotfilop here but
// stat_heap_sz below, and 1 is rqrioblk here but locklist below.
void BuildConfig(SimInstance* in) {
  in->dbmRelease = SQLF_RELEASE_V9;
  std::vector<SimCfgValue>& m = in->dbmCfg;
  CfgNum(&m, SQLF_KTN_NODETYPE, 4);
  // The release token matches dbmRelease, so the two views of the release agree.
  CfgNum(&m, SQLF_KTN_RELEASE, SQLF_RELEASE_V9);
  CfgNum(&m, 45, 16000);     // maxtotfilop
  CfgText(&m, 42, "4.251e-07");  // cpuspeed (seconds per instruction)
  CfgNum(&m, 6, 8);          // numdb
  CfgText(&m, 66, "");       // tp_mon_name
  CfgText(&m, 28, "");       // dft_account_str
  CfgText(&m, 311, "C:\\PROGRA~1\\IBM\\SQLLIB\\java\\jdk");  // jdk_path
  CfgText(&m, 7, "DBSRV01");  // nname
  CfgNum(&m, 12, 400);       // maxagents
  CfgNum(&m, 13, 400);       // maxcagents
  CfgNum(&m, 15, 15);        // aslheapsz
  CfgNum(&m, 18, 1024);      // backbufsz
  CfgNum(&m, 19, 1024);      // restbufsz
  CfgNum(&m, 20, 1);         // indexrec
  CfgNum(&m, 21, 20000);     // sheapthres
  CfgText(&m, 24, "db2c_DB2");  // svcename
  CfgNum(&m, 26, 32767);     // agentpri (system default)
  CfgText(&m, 27, "C:");     // dftdbpath
  for (uint16_t t = 30; t <= 35; ++t) CfgNum(&m, t, 0);  // default monitor switches
  CfgText(&m, 39, "DB2ADMNS");  // sysadm_group
  CfgNum(&m, 40, 100);       // dir_cache
  CfgNum(&m, 41, 8);         // drda_heap_sz
  CfgNum(&m, 49, 1000);      // query_heap_sz
  CfgNum(&m, 61, 512);       // agent_stack_sz
  CfgText(&m, 62, "");       // sysmaint_group
  CfgText(&m, 63, "");       // sysctrl_group
  CfgNum(&m, 64, 3);         // diaglevel
  CfgText(&m, 65, "C:\\PROGRA~1\\IBM\\SQLLIB\\DB2");  // diagpath
  CfgText(&m, 67, "1ST_CONN");  // tm_database
  CfgNum(&m, 68, 180);       // resync_interval
  CfgNum(&m, 72, 32767);     // dos_rqrioblk
  CfgNum(&m, 1, 32767);      // rqrioblk
  CfgNum(&m, 78, 0);         // authentication SERVER
  CfgNum(&m, 79, 90);        // mon_heap_sz
  CfgNum(&m, 80, 200);       // maxdari
  CfgNum(&m, 81, 1);         // keepdari
  CfgNum(&m, 90, 256);       // spm_log_file_sz
  CfgNum(&m, 91, 20);        // spm_max_resync
  CfgText(&m, 92, "DBSRV01");  // spm_name
  // 0xFFFFFFFF is -1 in 32 bits, as with catalogcache_sz and pckcachesz below.
  CfgNum(&m, 303, 0xFFFFFFFF);  // max_querydegree ANY (-1)
  CfgNum(&m, 304, 1);        // discover SEARCH
  CfgText(&m, 305, "TCPIP");  // discover_comm
  CfgNum(&m, 306, 0);        // intra_parallel NO
  CfgNum(&m, 308, 1);        // discover_inst ENABLE
  CfgNum(&m, 310, 512);      // java_heap_sz
  CfgNum(&m, 312, 0);        // audit_buf_sz
  CfgNum(&m, 314, 0);        // catalog_noauth NO
  CfgNum(&m, 500, 0);        // num_initagents
  CfgNum(&m, 501, 200);      // max_coordagents
  CfgNum(&m, 502, 100);      // num_poolagents
  CfgNum(&m, 503, 512);      // fcm_num_buffers
  CfgNum(&m, 603, 0);        // datalinks NO
  CfgNum(&m, 604, 0);        // federated NO
  CfgNum(&m, 605, 3);        // notifylevel
  CfgNum(&m, 602, 1);        // initdari_jvm
  CfgNum(&m, 601, 0);        // num_initdaris

  // Both databases get the same values except dbheap. SAMPLE gets 1200, and TOOLSDB gets 600
  // because heap changes after the first push.
  const char* names[] = {"SAMPLE", "TOOLSDB"};
  uint16_t heap = 1200;
  for (const char* name : names) {
    SimDbCfg d;
    d.alias = name;
    d.release = SQLF_RELEASE_V9;
    CfgNum(&d.values, SQLF_DBTN_RELEASE, SQLF_RELEASE_V9);
    CfgNum(&d.values, 124, 0x0b00);  // database_level
    CfgNum(&d.values, SQLF_DBTN_COUNTRY, 1);
    CfgNum(&d.values, SQLF_DBTN_CODEPAGE, 1252);
    CfgText(&d.values, 121, "US");     // territory
    CfgText(&d.values, 120, "1252");   // codeset
    CfgNum(&d.values, 57, 5);     // dft_queryopt
    CfgNum(&d.values, 301, 1);    // dft_degree
    CfgNum(&d.values, 36, 10);    // num_freqvalues
    CfgNum(&d.values, 48, 20);    // num_quantiles
    CfgNum(&d.values, 111, 1);    // consistent
    CfgNum(&d.values, 506, 1);    // multipage_alloc
    CfgNum(&d.values, 50, heap);  // dbheap
    CfgNum(&d.values, 58, heap);  // dbheap (64-bit, from v7.1 on)
    CfgNum(&d.values, 56, 0xFFFFFFFF);  // catalogcache_sz -1
    CfgNum(&d.values, 33, 8);     // logbufsz
    CfgNum(&d.values, 55, 5000);  // util_heap_sz
    CfgNum(&d.values, 1, 50);     // locklist
    CfgNum(&d.values, 500, 128);  // app_ctl_heap_sz
    CfgNum(&d.values, 53, 2048);  // stmtheap
    CfgNum(&d.values, 51, 256);   // applheapsz
    CfgNum(&d.values, 505, 0xFFFFFFFF);  // pckcachesz -1
    CfgNum(&d.values, 45, 4384);  // stat_heap_sz
    CfgNum(&d.values, 9, 10000);  // dlchktime
    CfgNum(&d.values, 15, 22);    // maxlocks
    CfgNum(&d.values, 34, 0xFFFF);  // locktimeout -1
    CfgNum(&d.values, 38, 60);    // chngpgs_thresh
    CfgNum(&d.values, 37, 1);     // num_iocleaners
    CfgNum(&d.values, 39, 3);     // num_ioservers
    CfgNum(&d.values, 35, 1);     // indexsort
    CfgNum(&d.values, 41, 1);     // seqdetect
    CfgNum(&d.values, 40, 32);    // dft_prefetch_sz
    CfgNum(&d.values, 54, 32);    // dft_extent_sz
    CfgNum(&d.values, 6, 40);     // maxappls
    CfgNum(&d.values, 47, 1);     // avg_appls
    CfgNum(&d.values, 3, 64);     // maxfilop
    CfgNum(&d.values, 16, 13);    // logprimary
    CfgNum(&d.values, 17, 4);     // logsecond
    CfgText(&d.values, 20, "");   // newlogpath
    CfgText(&d.values, 105, "S0000000.LOG");  // loghead
    CfgNum(&d.values, 32, 1);     // mincommit
    CfgNum(&d.values, 5, 100);    // softmax
    CfgNum(&d.values, 25, 1);     // autorestart
    CfgNum(&d.values, 30, 2);     // indexrec SYSTEM
    CfgNum(&d.values, 42, 1);     // dft_loadrec_ses
    CfgNum(&d.values, 601, 12);   // num_db_backups
    CfgNum(&d.values, 43, 366);   // rec_his_retentn
    CfgNum(&d.values, 52, 256);   // sortheap
    CfgNum(&d.values, 90, 1000);  // buffpage
    CfgNum(&d.values, 92, 1024);  // logfilsiz
    CfgNum(&d.values, 350, 60);   // dl_expint
    CfgNum(&d.values, 351, 1);    // dl_num_copies
    CfgNum(&d.values, 353, 1);    // dl_time_drop
    CfgNum(&d.values, 603, 0);    // dl_upper
    CfgText(&d.values, 602, "MAC0");  // dl_token
    // push_back stores d, and each pass starts with a fresh SimDbCfg, so no values carry over
    // between the two databases.
    in->dbCfg.push_back(d);
    heap = 600;
  }
}

// Copies a text into a fixed directory field, padded with blanks.
void Fixed(char* dst, size_t n, const char* s) {
  // Blank-fills the whole field, then copies at most n bytes without a terminator. A short name is
  // padded, a long one is cut, and "" leaves only blanks.
  std::memset(dst, ' ', n);
  std::memcpy(dst, s, std::min(n, std::strlen(s)));
}

void AddDirEntry(SimInstance* in, const char* alias, const char* db, const char* drive,
                 const char* intname, const char* node, const char* type, const char* comment,
                 char entryType) {
  sqledinfo e;
  // Zero first, so any field not set below is zero.
  std::memset(&e, 0, sizeof e);
  Fixed(e.alias, SQL_ALIAS_SZ, alias);
  Fixed(e.dbname, SQL_DBNAME_SZ, db);
  Fixed(e.drive, SQL_DRIVE_SZ, drive);
  Fixed(e.intname, SQL_INAME_SZ, intname);
  Fixed(e.nodename, SQL_NNAME_SZ, node);
  Fixed(e.dbtype, SQL_DBTYP_SZ, type);
  Fixed(e.comment, SQL_CMT_SZ, comment);
  e.com_codepage = 1252;
  e.type = entryType;
  e.authentication = SQL_AUTHENTICATION_SERVER;
  Fixed(e.glbdbname, SQL_DIR_NAME_SZ, "");
  Fixed(e.dceprincipal, SQL_DCEPRIN_SZ, "");
  e.cat_nodenum = 0;
  e.nodenum = 0;
  in->directory.push_back(e);
}

// Sensitivity is always 0 here. id and formula match the health indicators built above: 1008 uses
// the same lock-list formula in both.
void AddAlert(SimInstance* in, uint32_t obj, uint32_t id, int64_t warn, int64_t alarm,
              const char* formula) {
  SimAlert a;
  a.objType = obj;
  a.id = id;
  a.warning = warn;
  a.alarm = alarm;
  a.sensitivity = 0;
  a.formula = formula;
  in->alerts.push_back(a);
}

void BuildAlerts(SimInstance* in) {
  const uint32_t dbm = DB2ALERTCFG_OBJTYPE_DBM, db = DB2ALERTCFG_OBJTYPE_DATABASE;
  AddAlert(in, dbm, 1, 0, 0, "db2.db2_status");
  AddAlert(in, dbm, 2, 90, 100, "((db2.sort_heap_allocated/sheapthres)*100)");
  AddAlert(in, dbm, 3, 90, 100, "((db2.max_sort_heap/sheapthres)*100)");
  AddAlert(in, dbm, 4, 85, 95, "((db2.mon_heap_cur_size/db2.mon_heap_max_size)*100)");
  AddAlert(in, db, 1001, 0, 0, "db.db_status");
  AddAlert(in, db, 1002, 90, 100, "((db.sort_shrheap_allocated/sheapthres_shr)*100)");
  AddAlert(in, db, 1003, 30, 50, "((db.sort_overflows/db.total_sorts)*100)");
  AddAlert(in, db, 1004, 90, 100, "((db.max_shr_sort_mem/sheapthres_shr)*100)");
  AddAlert(in, db, 1005, 75, 85, "((db.total_log_used/(db.total_log_used+db.total_log_available))*100)");
  AddAlert(in, db, 1006, 75, 85, "((os.fs_used/os.fs_total)*100)");
  AddAlert(in, db, 1007, 5, 10, "db.deadlocks");
  AddAlert(in, db, 1008, 75, 85, "((db.lock_list_in_use/(locklist*4096))*100)");
  AddAlert(in, db, 1009, 5, 10, "db.lock_escals");
  AddAlert(in, db, 1010, 50, 70, "((db.locks_waiting/db.appls_cur_cons)*100)");
  AddAlert(in, db, 1011, 80, 70, "((1-(db.pkg_cache_inserts/db.pkg_cache_lookups))*100)");
  AddAlert(in, db, 1012, 80, 70, "((1-(db.cat_cache_inserts/db.cat_cache_lookups))*100)");
  AddAlert(in, db, 1014, 85, 95, "((db.db_heap_cur_size/db.db_heap_max_size)*100)");
  AddAlert(in, db, 1015, 0, 0, "db.reorg_req");
  AddAlert(in, db, 1018, 0, 0, "db.db_backup_req");
  AddAlert(in, db, 1021, 0, 0, "db.db_auto_storage_util");
  AddAlert(in, db, 1022, 0, 0, "db.tb_runstats_req");
  AddAlert(in, DB2ALERTCFG_OBJTYPE_TABLESPACES, 2001, 0, 0, "ts.ts_op_status");
  AddAlert(in, DB2ALERTCFG_OBJTYPE_TABLESPACES, 2002, 80, 90,
           "((ts.tbsp_used_pages/ts.tbsp_usable_pages)*100)");
  AddAlert(in, DB2ALERTCFG_OBJTYPE_TS_CONTAINERS, 3001, 0, 0, "tsc.tscont_op_status");
  AddAlert(in, DB2ALERTCFG_OBJTYPE_TS_CONTAINERS, 3002, 80, 90,
           "((tsc.tscont_used_pages/tsc.tscont_usable_pages)*100)");
}

}  // namespace

std::vector<std::string> SimBuildDefaultInstance(SimInstance* in) {
  // Cleared so the result lists only this build's refusals.
  g_refused.clear();
  in->productId = "SQL09012";
  in->instanceName = "DB2";
  in->nodeName = "DBSRV01";
  in->nodeNumber = 0;
  in->timeZoneDisp = 3600;
  in->serverDb2Type = 4;
  in->nodes = {"DBSRV01", "DB2"};
  in->user = "DB2ADMIN";
  in->password = "db2admin";
  in->switches[SQLM_TIMESTAMP_SW] = SQLM_ON;  // on by default since DB2 8
  BuildInstanceGroup(in);
  BuildSample(in);
  BuildToolsdb(in);
  BuildDcs(in);
  uint32_t seed = 11;
  // Counters are filled after every group exists. The four top groups (instance, SAMPLE, TOOLSDB,
  // DCS) get seeds 7930, 15849, 23768 and 31687 in that order. Configuration, directory and alerts
  // are not in `top` and are added after.
  for (SimGroup& g : in->top) SimFillCounters(&g, seed += 7919);
  BuildConfig(in);
  // SAMPLE and TOOLSDB are indirect entries on drive C:. HOSTDB is remote, through node DBHOST, to
  // database DSNP01.
  AddDirEntry(in, "SAMPLE", "SAMPLE", "C:", "SQL00001", "", "", "Sample database", SQL_INDIRECT);
  AddDirEntry(in, "TOOLSDB", "TOOLSDB", "C:", "SQL00002", "", "", "Tools catalog", SQL_INDIRECT);
  AddDirEntry(in, "HOSTDB", "DSNP01", "", "", "DBHOST", "DB2/MVS", "Production host DB2",
              SQL_REMOTE);
  BuildAlerts(in);
  return g_refused;
}
