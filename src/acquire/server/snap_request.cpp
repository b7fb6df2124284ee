// Request code to monitor object type.
#include "acquire/server/snap_request.h"

#include <cstring>

namespace {

// One row: request code, object type without and with a database name.
struct SnapObjectRow {
  int code;
  uint32_t noDatabase;
  uint32_t withDatabase;
};

constexpr SnapObjectRow kSnapObjects[] = {
    {kSnapDatabase, 9, 2},          {kSnapBufferpools, 23, 22},
    {kSnapTablespaces, 13, 13},     {kSnapTables, 5, 5},
    {kSnapLocks, 8, 8},             {kSnapDb2, 1, 1},
    {kSnapApplications, 10, 6},     {kSnapInitialise, 9, 2},
    {kSnapDcsDatabase, 35, 34},     {kSnapDcsApplications, 30, 33},
    {kSnapRemoteDatabase, 38, 37},  {kSnapRemoteApplications, 40, 39},
};

// Any other code asks for every database (or the named one).
constexpr SnapObjectRow kSnapObjectDefault = {0, 9, 2};

}  // namespace

uint32_t SnapObjectType(int code, bool haveDatabase) {
  const SnapObjectRow* row = &kSnapObjectDefault;
  for (const SnapObjectRow& r : kSnapObjects) {
    if (r.code == code) row = &r;
  }
  return haveDatabase ? row->withDatabase : row->noDatabase;
}

void FillSnapRequest(sqlma_one& request, int code, const char* database) {
  std::memset(&request, 0, sizeof request);
  bool haveDatabase = database != nullptr && database[0] != '\0';
  request.obj_num = 1;
  request.agent_id = 0;
  request.obj_type = SnapObjectType(code, haveDatabase);
  // The instance snapshot names no database even when one is given; the name
  // field is otherwise the database name, cut to the short layout's room.
  if (haveDatabase && code != kSnapDb2) {
    std::strncpy(request.object, database, SQLM_OBJECT_SZ - 1);
  }
}
