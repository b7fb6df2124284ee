// Snapshot requests to the simulated instance as its tests make them: one
// object into a buffer of the request's own, through db2GetSnapshot or the
// older sqlmonss call.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/db2/db2api.h"

namespace simtest {

// A request for the snapshot of one object into `buf`; db2GetSnapshot takes
// `data`. Fields of `data` may be changed before the call.
struct SimRequest {
  sqlma_one ma{};  // readable by an instance of either release
  std::vector<uint8_t> buf;
  db2GetSnapshotData data{};

  SimRequest(uint32_t objType, const char* name, size_t size, bool health = false) : buf(size) {
    ma.obj_num = 1;
    ma.obj_type = objType;
    std::strncpy(ma.object, name, SQLM_OBJECT_SZ - 1);
    data.piSqlmaData = &ma;
    data.poBuffer = buf.data();
    data.iBufferSize = static_cast<db2Int32>(size);
    data.iVersion = SQLM_DBMON_VERSION9;
    data.iSnapshotClass = health ? SQLM_CLASS_HEALTH : SQLM_CLASS_DEFAULT;
  }
  SimRequest(const SimRequest&) = delete;
  SimRequest& operator=(const SimRequest&) = delete;

  // db2GetSnapshot of the request: the SQL code.
  int32_t Take(sqlca* ca) { return db2GetSnapshot(db2Version810, &data, ca); }

  // The older call for the same object (sqlmonss into `buf`), which also fills
  // the collected summary: the SQL code.
  int32_t TakeCollected(sqlm_collected* collected, sqlca* ca) {
    return sqlmonss(SQLM_DBMON_VERSION2, nullptr, reinterpret_cast<sqlma*>(&ma), static_cast<sqluint32>(buf.size()), buf.data(),
                    collected, ca);
  }
};

// The snapshot of one object as the simulated instance answers it, cut to the
// stream's length.
inline std::vector<uint8_t> SimSnapshot(uint32_t objType, const char* name, bool health) {
  SimRequest r(objType, name, 1 << 20, health);
  sqlca ca;
  EXPECT_EQ(r.Take(&ca), 0);
  uint32_t size;
  std::memcpy(&size, r.buf.data(), 4);
  r.buf.resize(size + 8);
  return std::move(r.buf);
}

}  // namespace simtest
