// The automatic alignment and the bench test on the simulated bench: the
// radio and the test set in this process, coupled as by a cable, on the
// headless clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alignment/auto_alignment.h"
#include "alignment_fixture.h"
#include "instrument/instrument_definition.h"
#include "record/service_record.h"
#include "record/sqlite_record_store.h"
#include "sim/bench_physics.h"
#include "sim/sim_test_set.h"
#include "sim_test_set_link.h"
#include "ui/instrument_words.h"

constexpr uint16_t kValueAddress = 0xB648;

class CountingObserver : public AlignmentObserver {
 public:
  void Measured(const AlignProgress& p) override { last = p; }
  bool StopRequested() override { return stopAfterAsks >= 0 && ++asks > stopAfterAsks; }
  AlignProgress last;
  int asks = 0, stopAfterAsks = -1;
};

class AutoAlignTest : public AlignmentTest {
 protected:
  void SetUp() override {
    AlignmentTest::SetUp();
    Identify();
    TomlProblem why;
    ASSERT_TRUE(LoadInstrumentDefinitions(VX_SOURCE_DIR "/data/instruments/INSTRUMENTS.TOML", definitions_, why))
        << TomlProblemSentence(why);
  }
  void Bench(const BenchRadioTraits& traits, TestSetDialect dialect = TestSetDialect::Hp8920) {
    physics_ = std::make_unique<BenchPhysics>(traits, 7);
    set_ = std::make_unique<SimTestSet>(dialect, *physics_, [this] { return ReadCable(Radio()); });
    link_ = std::make_unique<SimTestSetLink>(*set_);
    session_ = std::make_unique<InstrumentSession>(*link_, run_.plan.commandTimeoutMs);
    ASSERT_TRUE(session_->Identify(definitions_)) << InstrumentProblemSentence(session_->Problem());
    // The generator's signal at the antenna, as by the cable.
    Radio().SetAntennaInput([this]() -> std::optional<uint8_t> {
      return static_cast<uint8_t>(physics_->SignalReading(set_->GeneratorLevelDbm(), set_->GeneratorOn()));
    });
    // The supply, where the test set has one, at the battery terminals.
    Radio().SetBatteryInput([this]() -> std::optional<uint8_t> {
      const std::optional<double> volts = set_->SupplyOutputVolts();
      if (!volts) return std::nullopt;
      return static_cast<uint8_t>(physics_->BatteryReading(*volts));
    });
  }
  void TearDown() override {
    Radio().SetAntennaInput(nullptr);
    Radio().SetBatteryInput(nullptr);
    AlignmentTest::TearDown();
  }
  void StoreValue(uint8_t v) {
    Radio().Poke(kValueAddress, v);
    FixChecksums(Radio().Memory());
  }
  AlignmentRow Align() { return AlignLowPort(*session_, run_, observer_); }
  // The visit ended, and the one visit the record then holds.
  VisitRecord TheVisit() {
    RecordVisitEnd();
    std::string why;
    auto store = OpenSqliteRecordForReading("VXTOOL.DB", why);
    VisitRecord record;
    EXPECT_TRUE(store) << why;
    if (!store) return record;
    const std::vector<VisitRow> visits = store->Visits(std::nullopt, "");
    EXPECT_EQ(visits.size(), 1u);
    if (!visits.empty()) {
      EXPECT_TRUE(store->LoadVisit(visits[0].id, record));
    }
    return record;
  }
  bool BlockConsistent() { return ChecksumHolds(kLowPortBlockAddress, 0x3B); }

  std::vector<InstrumentDefinition> definitions_;
  std::unique_ptr<BenchPhysics> physics_;
  std::unique_ptr<SimTestSet> set_;
  std::unique_ptr<SimTestSetLink> link_;
  std::unique_ptr<InstrumentSession> session_;
  AutoAlignRun run_;
  CountingObserver observer_;
};

