// Forwarding throughput to the shop record's server: events per second
// from one bench's journal, and from eight benches' at once, each journal
// holding a day's work of visits as the program records them. Run by
// scripts/with-postgres (it starts the server).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "record/journal_forwarder.h"
#include "record/sqlite_record_store.h"

namespace {

// The eight are the visit, two reads, an archive and the write's intent, then its outcome, a read
// back and the visit's end, so a journal holds 300 x 8 = 2400 events.
constexpr int kVisitsPerBench = 300;  // each 8 events, as a bandwidth programming makes them

std::string Server() {
  // Only the port has a default: main has to check VXTEST_PG_DIR first, since appending a null
  // pointer to a std::string is undefined.
  const char* port = std::getenv("PGPORT");
  return std::string("host=") + std::getenv("VXTEST_PG_DIR") + " port=" + (port ? port : "5432") +
         " dbname=shop user=bench";
}

// A journal of kVisitsPerBench visits.
void Journal(const std::string& path) {
  std::string why;
  auto store = OpenSqliteRecord(path, why);
  if (!store) {
    std::fprintf(stderr, "shop_record_bench: %s\n", why.c_str());
    std::exit(1);
  }
  const RecordBytes block(45, 0x5A);
  for (int v = 0; v < kVisitsPerBench; ++v) {
    VisitFacts f;
    // The last digit cycles with v, so a journal has ten serials, 527H041900 to 527H041909, with
    // 30 visits each, and every journal uses the same ten.
    f.serial = {'5', '2', '7', 'H', '0', '4', '1', '9', '0', static_cast<uint8_t>('0' + v % 10)};
    f.started = "2026-12-25 10:00:00";
    store->Begin();
    const int64_t visit = store->AddVisit(f);
    store->AddRead({visit, f.started, 0xB600, block, true});
    store->AddRead({visit, f.started, 0xB667, block, true});
    store->AddArchive({visit, f.started, "527H0419.ARC", "00", 0xB667});
    WriteRow w;
    w.visit = visit;
    w.address = 0xB667;
    w.before = w.written = block;
    const int64_t write = store->AddWriteIntent(w);
    // The intent is committed before the outcome is set in a second transaction, so a visit takes
    // two commits.
    store->Commit();
    store->Begin();
    store->SetWriteOutcome(write, "verified", "equal", f.started);
    store->AddRead({visit, f.started, 0xB667, block, true});
    store->EndVisit(visit, f.started);
    store->Commit();
  }
}

// Forwards the journals at once, one thread each; events per second in all.
double Forward(const std::vector<std::string>& paths, long& events) {
  std::vector<std::unique_ptr<JournalForwarder>> forwarders;
  events = 0;
  for (const std::string& p : paths) {
    forwarders.push_back(std::make_unique<JournalForwarder>(p, Server()));
    // Counted before the clock starts and before Drain takes events away; this sum is what the
    // rate is worked out from.
    events += forwarders.back()->Waiting();
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (auto& f : forwarders) {
    // f refers to the vector's own element, which stays put because the vector no longer grows and
    // the threads are joined before it goes.
    threads.emplace_back([&f] {
      if (!f->Drain(120000)) std::fprintf(stderr, "shop_record_bench: %s\n", f->LastError().c_str());
    });
  }
  for (std::thread& t : threads) t.join();
  // Taken after the last join, so the slowest journal sets the time for all.
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(events) / s;
}

}  // namespace

int main() {
  if (!std::getenv("VXTEST_PG_DIR")) {
    std::fprintf(stderr, "shop_record_bench: run it by scripts/with-postgres\n");
    return 2;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("shop_record_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> eight;
  // Nine journals, not eight: the ninth is forwarded alone, so neither run starts on a journal the
  // other has drained.
  for (int b = 0; b < 9; ++b) {
    eight.push_back((dir / ("bench" + std::to_string(b) + ".db")).string());
    Journal(eight.back());
  }
  const std::vector<std::string> one = {eight.back()};
  eight.pop_back();
  long events = 0;
  const double alone = Forward(one, events);
  std::printf("forwarding to the shop record, %d visits of 8 events a bench\n", kVisitsPerBench);
  std::printf("  one bench      %6ld events  %8.0f events/s\n", events, alone);
  const double together = Forward(eight, events);
  // The last figure compares a bench's share with the lone run: 8000 events/s together against
  // 2000 alone is 1000 a bench, shown as 0.50.
  std::printf("  eight at once  %6ld events  %8.0f events/s in all (%.0f a bench, %.2f of one alone)\n", events,
              together, together / 8, together / 8 / alone);
  std::filesystem::remove_all(dir);
  return 0;
}
