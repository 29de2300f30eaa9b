/*
 * Runs statements one at a time on a libpq connection, with each socket wait bounded by a
 * deadline. Connect starts the connection, advances it over as many calls as it takes, then sends
 * a query whose answer CheckSchema judges; until that passes, Connected() is false and Send
 * refuses. Send leaves pending_ set and Answer clears it once the last result is in, so the two
 * must alternate; Run does both. The finished result passes to a PgRows, which frees it and checks
 * every field it reads. Drop is the one way back to the unconnected state.
 */
#include "record/pg_session.h"

#include <libpq-fe.h>
#include <poll.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <utility>

#include "base/terminal_text.h"

namespace {

// How long a connection may take in all, however often it is advanced.
constexpr uint64_t kConnectLimitMs = 3000;

// The header keeps libpq's handles as void*, so that its users need no libpq header; these casts
// give them their type back.
PGconn* Conn(void* p) { return static_cast<PGconn*>(p); }
PGresult* Res(void* p) { return static_cast<PGresult*>(p); }

// libpq's messages end in a newline and may run to several lines; the first
// line says what the technician needs. They quote the setting and pass on
// the server's words: shown on a terminal, never obeyed by it.
std::string FirstLine(const char* message) {
  // A null message reads as empty, which lets Answer fall back to the connection's own message
  // when a result carries none.
  std::string s = message ? message : "";
  const size_t end = s.find('\n');
  if (end != std::string::npos) s.resize(end);
  return TerminalText(s);
}

// Anything else is taken as a service name: "host=db1" is a connection string, while "shop"
// becomes "service=shop" in Connect. The prefixes are tested because a URI need not contain "=".
bool IsConnectionString(const std::string& s) {
  return s.find('=') != std::string::npos || s.starts_with("postgres://") || s.starts_with("postgresql://");
}

}  // namespace

// A steady clock, so that setting the computer's time neither stretches nor cuts a deadline. Its
// values mean something only when compared with each other.
uint64_t PgClockMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

std::string RefusedConnectionString(const std::string& server) {
  // A bare service name has no place for a password, so it passes without being parsed.
  if (server.empty() || !IsConnectionString(server)) return "";
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(server.c_str(), &error);
  if (!options) {
    std::string why = error ? FirstLine(error) : "out of memory";
    PQfreemem(error);
    return why;
  }
  std::string why;
  // The parser splits URIs and key=value strings alike into one array that ends at a null keyword.
  // An option not given has a null value, and an empty password counts as none.
  for (const PQconninfoOption* o = options; o->keyword; ++o) {
    if (std::string(o->keyword) == "password" && o->val && *o->val) {
      why = "it holds a password: use ~/.pgpass";
    }
  }
  PQconninfoFree(options);
  return why;
}

PgRows::PgRows(void* result) : result_(result) {}
PgRows::~PgRows() { PQclear(Res(result_)); }
// The moved-from rows are left without a result, so only one object frees it; they then count 0
// rows.
PgRows::PgRows(PgRows&& other) noexcept
    : result_(std::exchange(other.result_, nullptr)), malformed_(std::exchange(other.malformed_, false)) {}
PgRows& PgRows::operator=(PgRows&& other) noexcept {
  // Without this test, assigning rows to themselves would free the result they still hold.
  if (this != &other) {
    PQclear(Res(result_));
    result_ = std::exchange(other.result_, nullptr);
    malformed_ = std::exchange(other.malformed_, false);
  }
  return *this;
}
int PgRows::Count() const { return result_ ? PQntuples(Res(result_)) : 0; }
const char* PgRows::Field(int row, int col) const {
  // The bounds are checked here so that libpq is not asked for a field the answer lacks. A NULL
  // field passes and comes back as an empty string, not as nullptr, so it does not mark the rows.
  if (!result_ || row < 0 || row >= PQntuples(Res(result_)) || col < 0 || col >= PQnfields(Res(result_))) {
    malformed_ = true;
    return nullptr;
  }
  return PQgetvalue(Res(result_), row, col);
}
std::string PgRows::Text(int row, int col) const {
  const char* value = Field(row, col);
  return value ? std::string(value, static_cast<size_t>(PQgetlength(Res(result_), row, col))) : std::string();
}
// A field that does not exist gives false, like a value that is present, but Field has then marked
// the rows malformed.
bool PgRows::IsNull(int row, int col) const { return Field(row, col) && PQgetisnull(Res(result_), row, col) != 0; }
int64_t PgRows::Int(int row, int col) const {
  const std::string t = Text(row, col);
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  // The whole text must be the number: "12" gives 12, while "12x" or a number beyond 64 bits gives
  // 0 and marks the rows. Empty text, as from NULL, gives 0 without the mark.
  if (!t.empty() && (ec != std::errc() || end != t.data() + t.size())) {
    malformed_ = true;
    return 0;
  }
  return n;
}
double PgRows::Real(int row, int col) const {
  const std::string t = Text(row, col);
  double x = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
  // from_chars also accepts "inf" and "nan", hence the test for a finite value.
  if (!t.empty() && (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(x))) {
    malformed_ = true;
    return 0;
  }
  return x;
}
std::vector<uint8_t> PgRows::Bytes(int row, int col) const {
  const char* value = Field(row, col);
  if (!value) return {};
  size_t n = 0;
  // Turns the server's text form back into bytes, \x0aff into 0A FF. The buffer is libpq's and is
  // null when memory runs out; the length is then taken as 0.
  unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &n);
  std::vector<uint8_t> out(bytes, bytes + (bytes ? n : 0));
  PQfreemem(bytes);
  return out;
}

PgSession::~PgSession() { Drop(""); }

void PgSession::Configure(const std::string& server, int statementTimeoutMs, bool checkSchema) {
  // Another server ends the present connection. A new timeout or schema setting alone does not:
  // both are read while a connection is being made.
  if (server != server_) Drop("");
  server_ = server;
  statementTimeoutMs_ = statementTimeoutMs;
  checkSchema_ = checkSchema;
}

bool PgSession::Connected() const { return conn_ && checked_; }

// Frees the kept result and the connection, both of which may be null. Callers must build the
// reason first, since libpq's message goes with the connection. An empty reason leaves the last
// error standing, and passing error_ itself is harmless.
void PgSession::Drop(const std::string& why) {
  PQclear(Res(kept_));
  kept_ = nullptr;
  PQfinish(Conn(conn_));
  conn_ = nullptr;
  connecting_ = checked_ = pending_ = false;
  if (!why.empty()) error_ = why;
}

bool PgSession::WaitSocket(bool forWrite, int waitMs) {
  // poll takes a negative time as no limit at all.
  if (waitMs < 0) waitMs = 0;
  // The socket is asked for anew at each wait, because libpq may change it while connecting. A
  // hangup or socket error also counts as ready, so that the next libpq call finds and reports it.
  pollfd p{PQsocket(Conn(conn_)), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
  return poll(&p, 1, waitMs) > 0;
}

bool PgSession::Connect(int waitMs) {
  const uint64_t deadline = PgClockMs() + static_cast<uint64_t>(waitMs < 0 ? 0 : waitMs);
  if (Connected()) return true;
  if (!conn_) {
    const std::string named = IsConnectionString(server_) ? server_ : "service=" + server_;
    // Ours first: what the shop's string says wins.
    const char* keys[] = {"application_name", "connect_timeout", "dbname", nullptr};
    const char* values[] = {"vxtool", "3", named.c_str(), nullptr};
    // The final 1 makes libpq expand dbname as a connection string; without it the whole text
    // would be taken for a database's name.
    conn_ = PQconnectStartParams(keys, values, 1);
    if (!conn_ || PQstatus(Conn(conn_)) == CONNECTION_BAD) {
      Drop(conn_ ? FirstLine(PQerrorMessage(Conn(conn_))) : "out of memory");
      return false;
    }
    // libpq would print the server's notices and warnings on stderr as they
    // come, control bytes and all; they are the server's chatter, not ours.
    PQsetNoticeProcessor(Conn(conn_), [](void*, const char*) {}, nullptr);
    connecting_ = true;
    connectStartedMs_ = PgClockMs();
    // libpq wants the first wait to be for writing, before PQconnectPoll has said anything.
    lastPoll_ = PGRES_POLLING_WRITING;
  }
  while (connecting_) {
    // Counted from the start of the connection, not of this call: a caller passing 0 every 500 ms
    // still loses it once 3000 ms have gone by.
    if (PgClockMs() - connectStartedMs_ > kConnectLimitMs) {
      Drop("the server did not answer");
      return false;
    }
    const auto remaining = static_cast<int>(deadline > PgClockMs() ? deadline - PgClockMs() : 0);
    // Running out of time here keeps the half-made connection, and the next call goes on from
    // lastPoll_.
    if (!WaitSocket(lastPoll_ == PGRES_POLLING_WRITING, remaining)) return false;
    lastPoll_ = static_cast<int>(PQconnectPoll(Conn(conn_)));
    if (lastPoll_ == PGRES_POLLING_FAILED) {
      Drop(FirstLine(PQerrorMessage(Conn(conn_))));
      return false;
    }
    if (lastPoll_ == PGRES_POLLING_OK) {
      connecting_ = false;
      // From here on, sending does not wait for a full socket; what is left over goes out through
      // PQflush in Answer.
      PQsetnonblocking(Conn(conn_), 1);
      // The statement timeout for the session, and the schema's version.
      const std::string timeout = std::to_string(statementTimeoutMs_);
      const char* values[] = {timeout.c_str()};
      pending_ = PQsendQueryParams(Conn(conn_),
                                   "SELECT set_config('statement_timeout', $1, false),"
                                   " (SELECT max(version) FROM vxrecord.schema_version)",
                                   1, nullptr, values, nullptr, nullptr, 0) == 1;
      if (!pending_) {
        Drop(FirstLine(PQerrorMessage(Conn(conn_))));
        return false;
      }
    }
  }
  // Also reached directly when an earlier call sent the query but ran out of time before its
  // answer.
  return CheckSchema(deadline);
}

bool PgSession::CheckSchema(uint64_t deadline) {
  bool failed = false;
  const auto remaining = static_cast<int>(deadline > PgClockMs() ? deadline - PgClockMs() : 0);
  checked_ = true;  // Answer reads only a made connection
  std::optional<PgRows> rows = Answer(remaining, failed);
  if (!rows) {
    if (failed) Drop(error_.find("schema_version") != std::string::npos ? "the server holds no shop record" : error_);
    else checked_ = false;
    return false;
  }
  if (!checkSchema_) return true;
  // An empty version table gives NULL, read as version 0 and so refused as too old.
  const int64_t version = rows->Count() == 1 && !rows->IsNull(0, 1) ? rows->Int(0, 1) : 0;
  if (version > kShopRecordSchemaVersion) {
    Drop("its schema " + std::to_string(version) + " is newer than this tool's");
    return false;
  }
  if (version < kShopRecordSchemaVersion) {
    Drop("its schema " + std::to_string(version) + " is older than this tool's: run shop-record.sql");
    return false;
  }
  return true;
}

bool PgSession::Send(const std::string& sql, const std::vector<PgParam>& params) {
  // One statement at a time: its answer must be fetched before the next is sent.
  if (!Connected() || pending_) {
    error_ = Connected() ? "a statement is still under way" : "not connected";
    return false;
  }
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const PgParam& p : params) {
    // A null pointer is how libpq is told SQL NULL. The pointers borrow from params, which must
    // live until the send call returns. Lengths matter for binary values only; a text value ends
    // at its first NUL.
    values.push_back(p.null ? nullptr : p.value.data());
    lengths.push_back(static_cast<int>(p.value.size()));
    formats.push_back(p.binary ? 1 : 0);
  }
  if (PQsendQueryParams(Conn(conn_), sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                        lengths.data(), formats.data(), 0) != 1) {
    Drop(FirstLine(PQerrorMessage(Conn(conn_))));
    return false;
  }
  pending_ = true;
  return true;
}

// No rows with failed false means only that the answer has not come yet: the statement stays
// pending and Answer may be called again. With waitMs 0 it takes what has already arrived.
std::optional<PgRows> PgSession::Answer(int waitMs, bool& failed) {
  failed = false;
  const uint64_t deadline = PgClockMs() + static_cast<uint64_t>(waitMs < 0 ? 0 : waitMs);
  if (!Connected() || !pending_) {
    failed = true;
    if (error_.empty()) error_ = "not connected";
    return std::nullopt;
  }
  PGconn* c = Conn(conn_);
  for (;;) {
    const int flushed = PQflush(c);
    if (flushed < 0 || PQconsumeInput(c) != 1) {
      Drop(FirstLine(PQerrorMessage(c)));
      failed = true;
      return std::nullopt;
    }
    // PQgetResult would block if called earlier: the statement must be fully sent and libpq no
    // longer busy.
    while (flushed == 0 && PQisBusy(c) == 0) {
      PGresult* r = PQgetResult(c);
      if (!r) {
        pending_ = false;
        // Taken out of kept_ first, so that a Drop below cannot free it a second time.
        void* done = std::exchange(kept_, nullptr);
        const ExecStatusType status = PQresultStatus(Res(done));
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return PgRows(done);
        error_ = done ? FirstLine(PQresultErrorField(Res(done), PG_DIAG_MESSAGE_PRIMARY)) : "";
        PQclear(Res(done));
        if (error_.empty()) error_ = FirstLine(PQerrorMessage(c));
        // An SQL error leaves the connection usable; only a broken one is dropped.
        if (PQstatus(c) == CONNECTION_BAD) Drop(error_);
        failed = true;
        return std::nullopt;
      }
      // The end shows only as a null result, so the latest one is held until then, across calls if
      // need be.
      PQclear(Res(kept_));
      kept_ = r;
    }
    const uint64_t now = PgClockMs();
    if (now >= deadline) return std::nullopt;
    // While bytes remain unsent the wait is for room to write. A wait cut short before the
    // deadline goes round again.
    if (!WaitSocket(flushed == 1, static_cast<int>(deadline - now)) && PgClockMs() >= deadline) return std::nullopt;
  }
}

std::optional<PgRows> PgSession::Run(const std::string& sql, const std::vector<PgParam>& params, int waitMs) {
  if (!Send(sql, params)) return std::nullopt;
  bool failed = false;
  std::optional<PgRows> rows = Answer(waitMs, failed);
  // A late answer would leave the session busy and block the next Send, so the connection goes
  // instead.
  if (!rows && !failed) Drop("the server did not answer in time");
  return rows;
}
