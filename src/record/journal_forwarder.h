// The bench's journal sent on to the shop record's server: the events the
// local file committed and has not yet sent go, oldest first, in batches,
// each one statement that keeps an event already there once (its id: the
// bench's id and the journal's sequence number); a batch leaves the journal
// only after the server has committed it. Nothing here waits longer than
// it is told to: a server that is slow or away only leaves events waiting,
// and it is tried again a little later.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "record/pg_session.h"

struct sqlite3;
struct sqlite3_stmt;

struct ForwarderOptions {
  int statementTimeoutMs = 2000;  // the server gives up on a statement after this long
  int retryMs = 15000;            // after a failure, the next try waits this long
  int batchSize = 200;
  // Test seams: called with a batch read, before it is sent, and after the
  // server's commit, before the batch leaves the journal; false stops there as
  // a bench that died would.
  std::function<bool()> beforeSend, afterCommit;
};

class JournalForwarder {
 public:
  JournalForwarder(std::string journalPath, std::string server, ForwarderOptions options = {});
  ~JournalForwarder();
  JournalForwarder(const JournalForwarder&) = delete;
  JournalForwarder& operator=(const JournalForwarder&) = delete;

  // Forwards for at most waitMs (0: only what needs no waiting).
  void Pump(int waitMs);
  // Pumps until nothing waits, the server fails, or waitMs has passed; true
  // when nothing waits.
  bool Drain(int waitMs);
  // Events committed on this bench and not yet on the server; -1 when the
  // journal cannot be read.
  int64_t Waiting();
  // The last try failed (why in LastError) and no batch has gone since.
  bool Offline() const { return offline_; }
  // True once for each time the server was lost: the moment to tell it.
  bool TakeNewOutage();
  const std::string& LastError() const { return error_; }
  // This bench's id in the shop record ("" until the journal is read).
  const std::string& BenchId();
  // The connection when it is made and idle (a read between forwards), else nullptr.
  PgSession* IdleSession();

 private:
  bool OpenJournal();
  bool JournalWholeHistory(sqlite3* db);
  void Fail(const std::string& why);
  bool ForgetSent();
  bool SendBatch();
  bool TakeAnswer(int waitMs);
  std::string EventJson(const std::string& name, int64_t row);

  std::string path_;
  ForwarderOptions options_;
  PgSession session_;
  void* db_ = nullptr;  // sqlite3, the journal's own connection
  std::map<std::string, sqlite3_stmt*> eventStatements_;
  std::string bench_, error_;
  int64_t sentUpTo_ = 0;      // the last event the server holds
  int64_t inFlightUpTo_ = 0;  // the last event of the batch under way
  bool marked_ = true;        // the journal knows of sentUpTo_
  uint64_t retryAtMs_ = 0, sentAtMs_ = 0;
  bool offline_ = false, outageTold_ = false, newOutage_ = false;
};

// An event as the journal holds it made fit for the server: valid UTF-8
// (any other byte as the text \xNN) and no NUL character (also as \x00).
std::string JsonFitForServer(const std::string& json);
