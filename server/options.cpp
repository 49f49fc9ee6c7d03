/*
 * Turns the argument list into a ServerArgs or an error text, and supplies the usage text and the
 * fallback data folder. The parser walks the words once from left to right, and an option not
 * given keeps the default of its ServerArgs field. When an option is repeated, the last value
 * wins. Nothing is opened, created or printed here: help and admin words are only recorded for the
 * caller to act on.
 */
#include "server/options.h"

#include <cstdlib>

namespace fw::server {
namespace {

// Accepts plain decimal digits only, so a sign, a space or a suffix as in "30s" gives nullopt. The
// limit of 18 digits, leading zeros included, keeps v below 10^18, so the multiplication cannot
// overflow int64_t before the range is checked.
std::optional<int64_t> Number(const std::string& s, int64_t min, int64_t max) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

}  // namespace

// The defaults and ranges here are typed by hand, so a change in ServerArgs or in the parser must
// be repeated in this text.
const char* ServerUsage() {
  return "usage: fernwick-server [--port 18082] [--bind 127.0.0.1] [--db sqlite:PATH | --db postgresql://...]\n"
         "                       [--data-dir DIR] [--cert FILE --key FILE] [--threads 32] [--io-threads N]\n"
         "                       [--db-connections N] [--rank-refresh SECONDS] [--max-connections 10000]\n"
         "                       [--handshake-timeout 10] [--header-timeout 10] [--body-timeout 20]\n"
         "                       [--idle-timeout 30] [--guest-burst 10] [--guest-per-minute 10]\n"
         "                       [--reuse-port]\n"
         "       fernwick-server [--db ...] [--data-dir DIR] admin COMMAND ...\n"
         "\n"
         "admin commands:\n"
         "  status show\n"
         "  status set [--status service|update|maintenance|approval] [--android-version V]\n"
         "             [--ios-version V] [--android-link URL] [--ios-link URL] [--inspection TEXT]\n"
         "  coupon create (CODE | --random) --gift gold|leaf:AMOUNT[:KEY] ... [--expires YYYY-MM-DD |\n"
         "                --expires-in 30d] [--uses N] [--box-days N]\n"
         "  coupon list | coupon show CODE\n"
         "  giftbox send (--player ID | --platform PLATFORM_ID | --all) --type gold|leaf --amount N\n"
         "               [--icon gold|leaf] [--key KEY] [--value TEXT] [--days N]\n"
         "  player show (ID | --platform PLATFORM_ID | --cs CS_CODE | --nick NICKNAME)\n"
         "  players seed --count N [--prefix NAME | --unnamed] [--seed S]\n"
         "\n"
         "Without --cert the server makes a certificate authority and a server certificate in\n"
         "DIR/tls once and prints the authority's file, which clients trust.\n"
         "--threads: workers running the requests (they may wait on the database); --io-threads: threads\n"
         "running the sockets (default one per core). The time-outs are seconds: the TLS handshake, a\n"
         "request's headers, its body, a kept-alive connection's wait for its next request.\n"
         "--reuse-port: several server processes on one database listen on one address and port; the\n"
         "kernel spreads the connections among them.\n";
}

// A variable that is set but empty counts as unset. The last fallback is a relative path, so it
// depends on the working directory.
std::string DefaultServerDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/fernwick-server";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/fernwick-server";
  return "fernwick-server-data";
}

engine::Result<ServerArgs> ParseServerArgs(const std::vector<std::string>& argv) {
  ServerArgs a;
  auto fail = [](const std::string& m) { return engine::Result<ServerArgs>::Fail(m); };
  // Element 0 is skipped, being the program's name by convention.
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& w = argv[i];
    // Everything from "admin" on is kept unparsed, with "admin" itself as the first element, so
    // server options must come before it. The loop is left with break, not return, so that the
    // certificate check below still runs.
    if (w == "admin") {
      a.admin.assign(argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end());
      break;
    }
    if (w == "--help" || w == "-h") {
      a.help = true;
      continue;
    }
    if (w == "--reuse-port") {
      a.reusePort = true;
      continue;
    }
    if (i + 1 >= argv.size()) return fail(w.rfind("--", 0) == 0 ? w + " needs a value" : "unexpected " + w);
    // Stepping i here consumes the value, so the loop's own step lands on the next option. In
    // "--db admin" the second word is therefore a database value and does not start an admin
    // command.
    const std::string& v = argv[++i];
    if (w == "--port") {
      auto n = Number(v, 0, 65535);
      if (!n) return fail("--port is 0 to 65535");
      a.port = static_cast<int>(*n);
    } else if (w == "--bind") {
      a.bind = v;
    } else if (w == "--db") {
      a.db = v;
    } else if (w == "--data-dir") {
      a.dataDir = v;
    } else if (w == "--cert") {
      a.certFile = v;
    } else if (w == "--key") {
      a.keyFile = v;
    } else if (w == "--threads") {
      auto n = Number(v, 0, 4096);
      if (!n) return fail("--threads is 0 (the requests run on the io threads) to 4096");
      a.threads = static_cast<size_t>(*n);
    } else if (w == "--io-threads") {
      auto n = Number(v, 0, 4096);
      if (!n) return fail("--io-threads is 0 (one per core) to 4096");
      a.ioThreads = static_cast<size_t>(*n);
    } else if (w == "--max-connections") {
      auto n = Number(v, 1, 1000000);
      if (!n) return fail("--max-connections is 1 to 1000000");
      a.maxConnections = static_cast<size_t>(*n);
    } else if (w == "--handshake-timeout" || w == "--header-timeout" || w == "--body-timeout" || w == "--idle-timeout") {
      auto n = Number(v, 1, 3600);
      if (!n) return fail(w + " is 1 to 3600 seconds");
      // The last branch can only mean --idle-timeout, because the enclosing condition admits just
      // these four names. A fifth name added there needs its own branch here, or it would set
      // idleSeconds.
      int& field = w == "--handshake-timeout" ? a.handshakeSeconds
                   : w == "--header-timeout"  ? a.headerSeconds
                   : w == "--body-timeout"    ? a.bodySeconds
                                              : a.idleSeconds;
      field = static_cast<int>(*n);
    } else if (w == "--db-connections") {
      auto n = Number(v, 1, 1024);
      if (!n) return fail("--db-connections is 1 to 1024");
      a.dbConnections = static_cast<size_t>(*n);
    } else if (w == "--rank-refresh") {
      auto n = Number(v, 0, 86400);
      if (!n) return fail("--rank-refresh is 0 to 86400 seconds");
      a.rankRefreshSeconds = *n;
    } else if (w == "--guest-burst") {
      auto n = Number(v, 1, 1000000);
      if (!n) return fail("--guest-burst is 1 to 1000000");
      a.guestBurst = static_cast<int>(*n);
    } else if (w == "--guest-per-minute") {
      auto n = Number(v, 0, 1000000);
      if (!n) return fail("--guest-per-minute is 0 (no limit) to 1000000");
      a.guestsPerMinute = static_cast<int>(*n);
    } else {
      return fail("unknown option " + w);
    }
  }
  // Checked after the loop so that the two options may come in either order. Both empty or both
  // filled passes; one alone fails, even together with --help.
  if (a.certFile.empty() != a.keyFile.empty()) return fail("--cert and --key go together");
  return a;
}

}  // namespace fw::server
