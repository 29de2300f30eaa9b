// The shop record on its PostgreSQL server, read as one record of every
// bench's visits (history, job sheets, the last visit and the writes cut
// short that identification tells). Benches write to it only through their
// journals (journal_forwarder.h): here the writes fail, as they do on a
// record opened for reading. Every statement waits at most waitMs.
#pragma once

#include <memory>
#include <string>

#include "record/pg_session.h"
#include "record/record_store.h"

// The record over a session made elsewhere (the forwarder's, when idle).
std::unique_ptr<RecordStore> ServerRecordOver(PgSession& session, int waitMs);
// The record over a session of its own to server; nullptr with why set when
// it cannot be reached within waitMs.
std::unique_ptr<RecordStore> OpenServerRecord(const std::string& server, int waitMs, std::string& why);
