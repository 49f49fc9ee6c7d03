#pragma once
// The operator's commands: `fernwick-server admin status|coupon|giftbox|player ...`.
//
//   status show
//   status set [--status service|update|maintenance|approval|N] [--android-version V]
//              [--ios-version V] [--android-link URL] [--ios-link URL] [--inspection TEXT]
//   coupon create (CODE | --random) --gift gold|leaf:AMOUNT[:KEY] ... [--expires DATE |
//                 --expires-in DURATION] [--uses N] [--box-days N]
//   coupon list
//   coupon show CODE
//   giftbox send (--player ID | --platform PLATFORM_ID | --all) --type gold|leaf --amount N
//                [--icon gold|leaf] [--key KEY] [--value TEXT] [--days N | --expires-in DURATION]
//   player show (ID | --platform PLATFORM_ID | --cs CS_CODE | --nick NICKNAME)
//
// Versions are numbers or dotted texts ("1.2.3" is 1002003); dates are YYYY-MM-DD or
// YYYY-MM-DDTHH:MM:SSZ in UTC; durations are a number followed by s, m, h or d.
#include <ostream>
#include <string>
#include <vector>

#include "server/storage/storage.h"

namespace fw::server {

// Runs one command; gives the process exit code (0 done, 1 failed, 2 a usage error).
int RunAdmin(Storage& storage, const Clock& clock, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err);

// "1.2.3" -> 1002003 (the last part counts once, the one before it 1000 times, ...); a plain
// number stays itself; -1 when the text is neither.
int64_t ParseVersion(const std::string& text);

}  // namespace fw::server
