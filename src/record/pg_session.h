// One connection to the shop record's PostgreSQL server (libpq), that never
// waits past a deadline: the connection is made without blocking
// (PQconnectStart / PQconnectPoll), each statement is sent with bound
// parameters and its answer awaited only as long as asked, and the server
// itself gives up on a statement after a few seconds (statement_timeout,
// set for the session). Anything that goes wrong drops the connection, with
// the reason kept in a few words.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The server schema this tool knows; a newer one is refused.
constexpr int kShopRecordSchemaVersion = 1;

// A value bound to a statement: text, or bytes sent as binary (bytea).
struct PgParam {
  std::string value;
  bool binary = false;
  bool null = false;
};

// A statement's rows, every field as text (bytea as the server's hex form,
// decoded by Bytes()); NULL fields are empty and marked. What a server sends
// is not trusted to be what was asked: a field that is not a number where
// one is read, or a row or column the answer does not have, reads as empty
// or 0 and marks the rows Malformed, never throws.
class PgRows {
 public:
  PgRows() = default;
  explicit PgRows(void* result);
  ~PgRows();
  PgRows(PgRows&& other) noexcept;
  PgRows& operator=(PgRows&& other) noexcept;
  int Count() const;
  std::string Text(int row, int col) const;
  bool IsNull(int row, int col) const;
  int64_t Int(int row, int col) const;
  // A finite number (a jsonb value read as text may be anything).
  double Real(int row, int col) const;
  std::vector<uint8_t> Bytes(int row, int col) const;
  bool Malformed() const { return malformed_; }

 private:
  const char* Field(int row, int col) const;

  void* result_ = nullptr;
  mutable bool malformed_ = false;
};

class PgSession {
 public:
  PgSession() = default;
  ~PgSession();
  PgSession(const PgSession&) = delete;
  PgSession& operator=(const PgSession&) = delete;

  // The server named by a libpq connection string, a URI or a service name
  // of pg_service.conf. statementTimeoutMs goes to the server for the session;
  // checkSchema false for the schema's owner, who may be at any version.
  void Configure(const std::string& server, int statementTimeoutMs, bool checkSchema = true);
  bool Connected() const;
  // A connection begun and not yet made (or its schema not yet checked).
  bool Connecting() const { return conn_ && !checked_; }
  // Busy while a statement sent with Send has not been answered.
  bool Busy() const { return pending_; }
  const std::string& LastError() const { return error_; }

  // Advances the connection (a new one when there is none) until it is made
  // and the server's schema is checked, for at most waitMs; true once made.
  // Connecting again after a failure is the caller's choice.
  bool Connect(int waitMs);
  void Drop(const std::string& why);

  // Sends one statement (with its parameters bound) and returns at once.
  bool Send(const std::string& sql, const std::vector<PgParam>& params);
  // The answer to what Send sent, when it came within waitMs; an error
  // answer drops nothing but is told in LastError.
  std::optional<PgRows> Answer(int waitMs, bool& failed);
  // Send and Answer in one, within waitMs.
  std::optional<PgRows> Run(const std::string& sql, const std::vector<PgParam>& params, int waitMs);

 private:
  bool WaitSocket(bool forWrite, int waitMs);
  bool CheckSchema(uint64_t deadline);

  void* conn_ = nullptr;  // PGconn
  void* kept_ = nullptr;  // the answer's PGresult until the statement is done
  int lastPoll_ = 0;      // PQconnectPoll's last word
  uint64_t connectStartedMs_ = 0;
  std::string server_;
  int statementTimeoutMs_ = 2000;
  bool checkSchema_ = true;
  bool connecting_ = false, checked_ = false, pending_ = false;
  std::string error_;
};

// A connection string fit for our own files and settings: "" or why it is
// refused (a password in it: passwords belong in ~/.pgpass).
std::string RefusedConnectionString(const std::string& server);
// Milliseconds on a monotonic clock (the deadlines).
uint64_t PgClockMs();
