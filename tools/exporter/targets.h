// The targets file of the exporter (--targets FILE): the DB2 instances that
// GET /probe?target=NAME collects. One target a line:
//
//   NAME [node=N] [user=U password_file=F] [db=A,B] [max_applications=N]
//        [min_interval=D] [scenario=F]
//
// Blank lines and lines starting with # are skipped. Relative file names are
// taken from the targets file's directory. A bad entry is refused with the
// file and line.
#pragma once
#include <string>
#include <vector>

#include "exporter/collector.h"

namespace exporter {

// Reads `path` into *targets; "" or "FILE:LINE: what is wrong".
std::string ReadTargetsFile(const std::string& path, std::vector<TargetConfig>* targets);

}  // namespace exporter
