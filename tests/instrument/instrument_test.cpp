// The test set's addresses, its SCPI answers and its definitions, and the
// link through liblxi to the simulated test set on a loopback socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "case_names.h"
#include "instrument/instrument_address.h"
#include "instrument/instrument_definition.h"
#include "instrument/instrument_guard.h"
#include "instrument/instrument_session.h"
#include "instrument/lxi_instrument_link.h"
#include "platform/guardian.h"
#include "platform/posix/bounded_child.h"
#include "platform/serial_ports.h"
#include "instrument/test_plan.h"
#include "ui/instrument_words.h"
#include "private_loopback.h"
#include "sim/sim_test_set.h"
#include "sim/sim_vxi11_server.h"

namespace {

// One address text and its outcome. Refused rows give an empty canonical text, which is not looked
// at; accepted rows leave out the fault and so expect None.
struct AddressCase {
  const char* text;
  bool ok;
  const char* canonical;  // when ok
  AddressFault why = AddressFault::None;
};
// gtest finds this overload through the argument's type, so it must stay in the namespace of
// AddressCase; without it a failing case would be shown as raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << (c.ok ? "ok " : "refused ") << c.text; }

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

// An accepted address must also come back in one fixed spelling whatever case it was typed in:
// "gpib::0 ON com1" becomes "GPIB::0 on COM1", and INST12 becomes inst12.
TEST_P(AddressTest, ParsedStrictly) {
  const AddressCase& c = GetParam();
  InstrumentAddress a;
  // Starts at a fault, so an accepted address passes only if the parser sets it to None itself.
  AddressFault why = AddressFault::TcpipForm;
  ASSERT_EQ(ParseInstrumentAddress(c.text, a, why), c.ok) << AddressFaultSentence(why);
  EXPECT_EQ(why, c.why);
  if (c.ok) {
    EXPECT_EQ(InstrumentAddressText(a), c.canonical);
  }
}

// The refusals fix which fault wins. A leading blank already hides the kind, so it gives
// UnknownKind, while a trailing blank after a GPIB address is a fault of that form. Ports 0 and
// 70000 lie outside a TCP port's range and give SocketPort, but a port without "::SOCKET" is taken
// for a device name and gives Vxi11Device. A host may hold a dash inside, as in bench-3.shop, but
// not begin with one.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    ::testing::Values(AddressCase{"TCPIP::10.0.0.5::5025::SOCKET", true, "TCPIP::10.0.0.5::5025::SOCKET"},
                      AddressCase{"tcpip::bench-3.shop::5025::socket", true, "TCPIP::bench-3.shop::5025::SOCKET"},
                      AddressCase{"TCPIP::10.0.0.5::inst0", true, "TCPIP::10.0.0.5::inst0"},
                      AddressCase{"TCPIP::10.0.0.5::INST12", true, "TCPIP::10.0.0.5::inst12"},
                      AddressCase{"GPIB::14 on COM2", true, "GPIB::14 on COM2"},
                      AddressCase{"gpib::0 ON com1", true, "GPIB::0 on COM1"},
                      AddressCase{"GPIB::31 on COM2", false, "", AddressFault::GpibForm},
                      AddressCase{"GPIB::14 on COM3", false, "", AddressFault::GpibForm},
                      AddressCase{"GPIB::14", false, "", AddressFault::GpibForm},
                      AddressCase{"GPIB::14 on COM2 ", false, "", AddressFault::GpibForm},
                      AddressCase{"TCPIP::10.0.0.5::0::SOCKET", false, "", AddressFault::SocketPort},
                      AddressCase{"TCPIP::10.0.0.5::70000::SOCKET", false, "", AddressFault::SocketPort},
                      AddressCase{"TCPIP::10.0.0.5::5025", false, "", AddressFault::Vxi11Device},
                      AddressCase{"TCPIP::10.0.0.5", false, "", AddressFault::TcpipForm},
                      AddressCase{"TCPIP::host;rm -rf::5025::SOCKET", false, "", AddressFault::TcpipForm},
                      AddressCase{"TCPIP::-x::5025::SOCKET", false, "", AddressFault::TcpipForm},
                      AddressCase{" TCPIP::a::1::SOCKET", false, "", AddressFault::UnknownKind},
                      AddressCase{"ASRL1::INSTR", false, "", AddressFault::UnknownKind},
                      AddressCase{"", false, "", AddressFault::UnknownKind}),
    CaseName());

// The value is in the plain unit, after any prefix has been applied; refused rows carry 0, which
// is not compared.
struct NumberCase {
  const char* text;
  ScpiUnit unit;
  bool ok;
  double value;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << (c.ok ? "ok " : "refused ") << c.text; }

class ScpiNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ScpiNumberTest, OnlyNumbersOfTheirKindInSiUnits) {
  const NumberCase& c = GetParam();
  // No accepted row has the value -1, so finding it afterwards shows that the parser did not write
  // to the variable.
  double v = -1;
  ASSERT_EQ(ParseScpiNumber(c.text, c.unit, v), c.ok);
  if (c.ok) {
    EXPECT_DOUBLE_EQ(v, c.value);
  } else {
    EXPECT_EQ(v, -1) << "a refused answer leaves the value alone";
  }
}

// kHz is the hertz kind with the constant's k in front, not kilohertz: "3khz" read as kHz gives
// 3000.
constexpr ScpiUnit kHz = ScpiUnit::Hertz, kW = ScpiUnit::Watts, kDbm = ScpiUnit::Dbm, kV = ScpiUnit::Volts;

// The letter M depends on the unit it stands before: "435.1 MHZ" is 435.1e6, but "7500 MV" is 7.5,
// as in SCPI, where M is milli except before HZ and OHM. A number without a unit is taken to be in
// the plain unit already.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScpiNumberTest,
    ::testing::Values(
        // NR1, NR2 and NR3, signs, spaces around, the unit in any case.
        NumberCase{"+2.95012345E+03", kHz, true, 2950.12345}, NumberCase{"3000", kHz, true, 3000},
        NumberCase{" -12.5 ", kHz, true, -12.5}, NumberCase{"3.0 KHZ", kHz, true, 3000},
        NumberCase{"3khz", kHz, true, 3000}, NumberCase{"435.1 MHZ", kHz, true, 435.1e6},
        NumberCase{"0.4351GHz", kHz, true, 435.1e6}, NumberCase{"4.5 W", kW, true, 4.5},
        NumberCase{"250 mW", kW, true, 0.25}, NumberCase{"+3.66E+01 DBM", kDbm, true, 36.6},
        NumberCase{"7.5 V", kV, true, 7.5}, NumberCase{"7500 MV", kV, true, 7.5}, NumberCase{".5", kHz, true, 0.5},
        NumberCase{"1.5e-3", kW, true, 1.5e-3},
        // A unit of another kind: the test set is not measuring what was asked.
        NumberCase{"3.0 W", kHz, false, 0}, NumberCase{"4.5 HZ", kW, false, 0}, NumberCase{"36 DBM", kW, false, 0},
        NumberCase{"4.5 W", kDbm, false, 0}, NumberCase{"3 KHZ", kV, false, 0},
        // SCPI's not-a-number, infinities and what is no number at all.
        NumberCase{"9.91E37", kHz, false, 0}, NumberCase{"+9.91E+37", kW, false, 0},
        NumberCase{"-9.91E+37 HZ", kHz, false, 0}, NumberCase{"1E999", kHz, false, 0}, NumberCase{"NAN", kHz, false, 0},
        NumberCase{"INF", kHz, false, 0}, NumberCase{"", kHz, false, 0}, NumberCase{"1e", kHz, false, 0},
        NumberCase{"3.0 furlong", kHz, false, 0}, NumberCase{"1,2", kHz, false, 0},
        NumberCase{"\x1b[2J", kHz, false, 0}, NumberCase{"1.2.3", kHz, false, 0}, NumberCase{"--3", kHz, false, 0},
        NumberCase{"3 KHZ KHZ", kHz, false, 0}),
    CaseName());

// One entry of the error queue as text; the code is compared only when the text is accepted.
struct ErrorCase {
  const char* text;
  bool ok;
  long code;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << (c.ok ? "ok " : "refused ") << c.text; }

class ScpiErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScpiErrorTest, TheCodeBeforeItsText) {
  const ErrorCase& c = GetParam();
  // No row has this code, so a refused text must leave it as it is.
  long code = 12345;
  ASSERT_EQ(ParseScpiError(c.text, code), c.ok);
  EXPECT_EQ(code, c.ok ? c.code : 12345);
}

// The comma is required, so a bare "0" is refused. Blanks around the code and a single sign are
// accepted, but "+-5" and "0.0" are not, as the code must be a whole number. The text after the
// comma may lack its quotes.
INSTANTIATE_TEST_SUITE_P(Answers, ScpiErrorTest,
                         ::testing::Values(ErrorCase{"+0,\"No error\"", true, 0}, ErrorCase{"0,\"no error\"", true, 0},
                                           ErrorCase{"0,No error reported", true, 0},
                                           ErrorCase{"-113,\"Undefined header\"", true, -113},
                                           ErrorCase{"-102, \"Syntax error\"", true, -102},
                                           ErrorCase{" -230 ,\"Data corrupt or stale\"", true, -230},
                                           ErrorCase{"+1003,\"Device specific\"", true, 1003},
                                           ErrorCase{"No error", false, 0}, ErrorCase{"0", false, 0},
                                           ErrorCase{",\"Empty code\"", false, 0}, ErrorCase{"+-5,\"x\"", false, 0},
                                           ErrorCase{"0.0,\"No error\"", false, 0},
                                           ErrorCase{"\x1b[2J,\"x\"", false, 0}, ErrorCase{"", false, 0}),
                         CaseName());

// Loads the definitions that ship with the source and matches them against full identity strings.
// An identity that fits neither family must give a null pointer and not the nearest family.
TEST(InstrumentDefinitionTest, TheShippedFamiliesMatchTheirIdentities) {
  std::vector<InstrumentDefinition> defs;
  TomlProblem why;
  ASSERT_TRUE(LoadInstrumentDefinitions(VX_SOURCE_DIR "/data/instruments/INSTRUMENTS.TOML", defs, why))
      << TomlProblemSentence(why);
  ASSERT_EQ(defs.size(), 2u);
  const InstrumentDefinition* hp = MatchInstrument(defs, "Hewlett-Packard,8920B,US35000123,B.07.02");
  ASSERT_TRUE(hp);
  EXPECT_EQ(hp->name, "HP 8920 family");
  // The frequency goes in as hertz, 435.2e6, and must be written out as whole digits without an
  // exponent.
  EXPECT_EQ(FillSetting(hp->receiverFrequency, 435.2e6), "RFAN:FREQ 435200000 HZ");
  const InstrumentDefinition* viavi = MatchInstrument(defs, "VIAVI Solutions,8800SX,880012345,2.4.1");
  ASSERT_TRUE(viavi);
  EXPECT_TRUE(viavi->powerInDbm);
  EXPECT_FALSE(viavi->supplyVoltage.empty());
  EXPECT_EQ(MatchInstrument(defs, "Rohde&Schwarz,CMU200,1,2"), nullptr);
}

TEST(TestPlanTest, TheShippedPlansReadAndABadValueIsToldWithItsLine) {
  for (const char* model : {"VX27", "VX29"}) {
    TestPlan plan;
    TomlProblem why;
    ASSERT_TRUE(LoadTestPlan(std::string(VX_SOURCE_DIR "/data/plans/") + model + ".PLAN.TOML", plan, why))
        << TomlProblemSentence(why);
    EXPECT_EQ(plan.model, model);
    EXPECT_FALSE(plan.isDefault);
    EXPECT_GT(plan.lowPort.passCap, 0);
  }
  const std::string path = testing::TempDir() + "bad.plan.toml";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("model = \"VX27\"\n[low_port]\ntarget_khz = 3.0\nduty_cycle = 4\n", f);
  std::fclose(f);
  TestPlan plan;
  TomlProblem why;
  EXPECT_FALSE(LoadTestPlan(path, plan, why));
  // 4 is a well-formed number and is still expected to be told as NotANumber, so this fault is not
  // limited to text that is no number.
  EXPECT_EQ(why.fault, TomlFault::NotANumber);
  EXPECT_EQ(why.line, 4);
  EXPECT_EQ(why.key, "duty_cycle");
}

// One [bench_test] section and the outcome of reading it. The name also becomes part of a file
// name and of the test's name, so it has to be unique and made of letters, digits or underscores.
struct BenchPlanCase {
  const char* name;
  const char* text;  // the [bench_test] section and what follows it
  const char* why;   // part of the refusal; "" when it reads
};
void PrintTo(const BenchPlanCase& c, std::ostream* os) { *os << c.name; }

class BenchPlanTest : public ::testing::TestWithParam<BenchPlanCase> {};

TEST_P(BenchPlanTest, FrequenciesAndLevelsReadOrAreRefusedWithTheirLine) {
  const BenchPlanCase& c = GetParam();
  const std::string path = testing::TempDir() + c.name + ".plan.toml";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs((std::string("model = \"VX27\"\n[bench_test]\n") + c.text).c_str(), f);
  std::fclose(f);
  TestPlan plan;
  TomlProblem why;
  const bool read = LoadTestPlan(path, plan, why);
  const std::string sentence = TomlProblemSentence(why, ReasonFor::Record);
  // An empty reason marks the row that must read; the values expected below belong to that row
  // alone, so a second readable row would need values of its own.
  if (*c.why == '\0') {
    ASSERT_TRUE(read) << sentence;
    EXPECT_EQ(plan.bench.frequenciesMhz, (std::vector<double>{435.2, 450.1}));
    ASSERT_EQ(plan.bench.rssiLevels.size(), 1u);
    EXPECT_DOUBLE_EQ(plan.bench.rssiLevels[0].levelDbm, -100);
    EXPECT_DOUBLE_EQ(plan.bench.rssiLevels[0].readingMin, 130);
    EXPECT_DOUBLE_EQ(plan.bench.rssiLevels[0].readingMax, 160);
  } else {
    EXPECT_FALSE(read);
    EXPECT_NE(sentence.find(c.why), std::string::npos) << sentence;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plans, BenchPlanTest,
    ::testing::Values(
        BenchPlanCase{"Reads",
                      "frequencies_mhz = [435.2, 450.1]\n[[bench_test.rssi]]\nlevel_dbm = -100\n"
                      "reading_min = 130\nreading_max = 160\n",
                      ""},
        BenchPlanCase{"FrequencyNotANumber", "frequencies_mhz = [435.2, \"x\"]\n",
                      ":3: frequencies_mhz must be a list of numbers from 1 to 1000"},
        BenchPlanCase{"FrequenciesNotAList", "frequencies_mhz = 435.2\n", ":3: frequencies_mhz must be a list"},
        BenchPlanCase{"LevelWithoutItsLevel", "[[bench_test.rssi]]\nreading_min = 3\n", "needs level_dbm"},
        BenchPlanCase{"ReadingOutOfRange", "[[bench_test.rssi]]\nlevel_dbm = -100\nreading_max = 300\n",
                      ":5: reading_max must be a number from 0 to 255"},
        BenchPlanCase{"LevelsNotTables", "rssi = [1, 2]\n", "must be [[bench_test.rssi]] entries"}),
    CaseName());

// A plan's file that is not there, not a file, too large or not TOML: the
// reason is one of ours, told with its line where it has one, never the
// TOML reader's words for a file it could not read; nothing waits on a FIFO.
enum class PlanFile { Missing, Directory, Fifo, Oversized, NotToml };
struct PlanFileCase {
  const char* name;
  PlanFile file;
  TomlFault fault;
  int line;
};
void PrintTo(const PlanFileCase& c, std::ostream* os) { *os << c.name; }

class PlanFileTest : public ::testing::TestWithParam<PlanFileCase> {};

TEST_P(PlanFileTest, IsRefusedWithAReasonOfOurOwn) {
  const PlanFileCase& c = GetParam();
  const std::string path = testing::TempDir() + "planfile-" + c.name;
  // Whatever an earlier run left under this name goes first, or making the directory or the FIFO
  // would fail.
  std::filesystem::remove_all(path);
  if (c.file == PlanFile::Directory) std::filesystem::create_directory(path);
  if (c.file == PlanFile::Fifo) {
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would wait
    // forever and the test would hang rather than fail.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  }
  if (c.file == PlanFile::Oversized || c.file == PlanFile::NotToml) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (c.file == PlanFile::NotToml) std::fputs("model = \"VX27\"\n[low_port]\ntarget_khz = = 3\n", f);
    // (1 << 20) / 64 + 1 = 16385 lines of 66 bytes each make 1,081,410 bytes, just past 1 MiB
    // (1,048,576).
    for (int i = 0; c.file == PlanFile::Oversized && i < (1 << 20) / 64 + 1; ++i) {
      std::fputs("# a comment line that makes this plan larger than any plan is....\n", f);
    }
    std::fclose(f);
  }
  TestPlan plan;
  TomlProblem why;
  EXPECT_FALSE(LoadTestPlan(path, plan, why));
  EXPECT_EQ(why.fault, c.fault) << why.detail;
  EXPECT_EQ(why.line, c.line);
  EXPECT_EQ(why.file, path);
  // Only a syntax fault may carry detail text; for the others the fault itself has to say it all.
  if (c.fault != TomlFault::Syntax) {
    EXPECT_EQ(why.detail, "");
  }
  std::filesystem::remove_all(path);
}

INSTANTIATE_TEST_SUITE_P(Files, PlanFileTest,
                         ::testing::Values(PlanFileCase{"Missing", PlanFile::Missing, TomlFault::NotOpened, 0},
                                           PlanFileCase{"Directory", PlanFile::Directory, TomlFault::NotOpened, 0},
                                           PlanFileCase{"Fifo", PlanFile::Fifo, TomlFault::NotOpened, 0},
                                           PlanFileCase{"Oversized", PlanFile::Oversized, TomlFault::Unreadable, 0},
                                           PlanFileCase{"NotToml", PlanFile::NotToml, TomlFault::Syntax, 3}),
                         CaseName());

enum class Transport { RawSocket, Vxi11 };

// The simulated test set reached through liblxi as a bench reaches one:
// on a raw socket served the way radiosim serves it, or over VXI-11 (its
// port mapper on 111 of a loopback of the test's own: the RPC client asks
// there and nowhere else, and a machine's own rpcbind is neither needed
// nor touched), in a thread of its own, answering after its own delays.
class NetworkTestSet {
 public:
  // The faults are set before Start, so the serving thread sees them from its first line on. The
  // 20 in the cable state is the same figure the measuring test passes to DeviationKhz, so the two
  // must change together.
  NetworkTestSet(Transport transport, const TestSetFaults& faults)
      : transport_(transport), set_(TestSetDialect::Hp8920, physics_, [] { return CableState{true, 20}; }),
        vxi11_(set_) {
    set_.Faults() = faults;
  }
  // Destroying a thread that has not been joined ends the program. The join returns only when the
  // client is gone, so a link has to be destroyed before its NetworkTestSet; the tests get this by
  // declaring the link later.
  ~NetworkTestSet() {
    if (raw_.joinable()) raw_.join();
    if (listen_ >= 0) close(listen_);
  }
  // Serving; false with why.
  bool Start(std::string& why) {
    // Both steps can fail on a machine that does not allow them, and the callers then skip the
    // test with the reason instead of failing it.
    if (transport_ == Transport::Vxi11) return EnterPrivateLoopback(why) && vxi11_.Start(111, why);
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which lets the system pick a free one; getsockname
    // then tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 1) != 0) {
      why = "cannot listen on the loopback";
      return false;
    }
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because the thread uses listen_ at once.
    raw_ = std::thread([this] { ServeRaw(); });
    return true;
  }
  std::string Address() const {
    // The VXI-11 address has no port, as the client asks the port mapper for it; the raw socket
    // has to name the one picked in Start.
    return transport_ == Transport::Vxi11 ? "TCPIP::127.0.0.1::inst0"
                                          : "TCPIP::127.0.0.1::" + std::to_string(port_) + "::SOCKET";
  }
  SimVxi11Server& Vxi11() { return vxi11_; }
  SimTestSet& Set() { return set_; }
  // Until the raw socket's client has gone and every line it sent is handled.
  void WaitServed() {
    // After the join the thread no longer touches set_, so the test can read its state without a
    // race.
    if (raw_.joinable()) raw_.join();
  }

 private:
  // Serves a single connection and then ends. TCP keeps no line borders, so the bytes gather in
  // input until a line feed completes a command: one read may hold half a command or several of
  // them.
  void ServeRaw() {
    const int fd = accept(listen_, nullptr, nullptr);
    std::string input;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      input.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = input.find('\n')) != std::string::npos;) {
        const TestSetReply r = set_.Handle(input.substr(0, end));
        input.erase(0, end + 1);
        // A dropped connection is closed at once, without an answer and without looking at the
        // commands still in the buffer.
        if (r.drop) {
          close(fd);
          return;
        }
        // The delay holds up the whole thread, so commands sent after a slow one wait behind it.
        std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
        if (r.answer) {
          // An unended reply goes out without its line feed, so a reader waiting for a full line
          // does not get one.
          const std::string line = *r.answer + (r.unended ? "" : "\n");
          if (write(fd, line.data(), line.size()) < 0) break;
        }
      }
    }
    close(fd);
  }

  Transport transport_;
  // The order of these members matters: set_ is built from physics_, and vxi11_ from set_, and
  // members are constructed in the order they are declared.
  BenchPhysics physics_;
  SimTestSet set_;
  SimVxi11Server vxi11_;
  int listen_ = -1, port_ = 0;
  std::thread raw_;
};

std::vector<InstrumentDefinition> ShippedDefinitions() {
  std::vector<InstrumentDefinition> defs;
  TomlProblem why;
  EXPECT_TRUE(LoadInstrumentDefinitions(VX_SOURCE_DIR "/data/instruments/INSTRUMENTS.TOML", defs, why))
      << TomlProblemSentence(why);
  return defs;
}

// The command deadline in the fault tests, short because several of the faults have to run it out
// in real time.
constexpr int kDeadlineMs = 400;

// Opens a link with 2000 ms allowed for it. A failure is recorded but null is still returned, so
// callers that go on to use the link assert on it first.
std::unique_ptr<InstrumentLink> Connect(const std::string& text) {
  InstrumentAddress a;
  AddressFault why = AddressFault::None;
  EXPECT_TRUE(ParseInstrumentAddress(text, a, why)) << AddressFaultSentence(why);
  auto link = OpenLxiLink(a, 2000);
  EXPECT_TRUE(link) << LinkOpenSentence(a);
  return link;
}

// A test set gone from its port: what is written to it is a lost link, not
// the broken pipe that would end the program (an end signal to it).
TEST(LxiLinkTest, AWriteToATestSetGoneIsALostLinkNotAnEnd) {
  // The socket is bound to a port the system picks, its number is read, and it is closed again,
  // which leaves an address where nothing listens.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
  close(probe);
  InstrumentAddress address;
  AddressFault why = AddressFault::None;
  ASSERT_TRUE(ParseInstrumentAddress("TCPIP::127.0.0.1::" + std::to_string(ntohs(a.sin_port)) + "::SOCKET", address, why));
  // With the default action a stray SIGPIPE would end the whole test program, so a link that lets
  // one through cannot go unnoticed. The earlier handler is put back before the checks.
  const auto before = signal(SIGPIPE, SIG_DFL);
  auto link = OpenLxiLink(address, 1000);
  LinkResult sent = LinkResult::Ok;
  // Up to five sends, because a first write to a closed peer can still succeed: the reset comes
  // back only afterwards. If the open was refused there is no link, and only the pending signal is
  // checked.
  for (int i = 0; link && i < 5 && sent == LinkResult::Ok; ++i) sent = link->Send("*IDN?", 500);
  signal(SIGPIPE, before);
  if (link) {
    EXPECT_EQ(sent, LinkResult::Disconnected);
  }
  // Catches a SIGPIPE that was blocked during the write and left waiting; it would strike as soon
  // as the signal is unblocked.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

class NetworkLinkTest : public ::testing::TestWithParam<Transport> {};

// A whole session over each transport: identify, set the frequency and the filter, read a
// deviation, then provoke an error. The identity must come first, since it picks the definition
// from the shipped list.
TEST_P(NetworkLinkTest, IdentifiesSetsWithTheErrorQueueReadAndMeasures) {
  NetworkTestSet bench(GetParam(), {});
  std::string why;
  if (!bench.Start(why)) GTEST_SKIP() << why;
  auto link = Connect(bench.Address());
  ASSERT_TRUE(link);
  const std::vector<InstrumentDefinition> defs = ShippedDefinitions();
  InstrumentSession session(*link, 2000);
  ASSERT_TRUE(session.Identify(defs)) << InstrumentProblemSentence(session.Problem());
  EXPECT_EQ(session.Identity(), "Hewlett-Packard,8920B,US35000123,B.07.02");
  EXPECT_TRUE(session.SetReceiverFrequency(435.2e6)) << InstrumentProblemSentence(session.Problem());
  EXPECT_TRUE(session.SetDeviationFilter()) << InstrumentProblemSentence(session.Problem());
  double hz = 0;
  ASSERT_TRUE(session.ReadDeviation(hz)) << InstrumentProblemSentence(session.Problem());
  // The physics gives kilohertz and the session hertz, hence the factor of 1000; the reading may
  // be off by 100 Hz.
  EXPECT_NEAR(hz, 1000 * BenchPhysics().DeviationKhz(20), 100);
  EXPECT_TRUE(session.CheckErrors());
  // A header the test set does not know is an error in its queue.
  EXPECT_EQ(link->Send("RFAN:BOGUS 1", 2000), LinkResult::Ok);
  EXPECT_FALSE(session.CheckErrors());
  EXPECT_EQ(session.Fault(), InstrumentFault::ErrorQueued);
  // The session still refers to this link and must not be used from here on.
  link.reset();
  if (GetParam() == Transport::Vxi11) {
    EXPECT_EQ(bench.Vxi11().LinksCreated(), 1);
    // The link is let go in the background, so that a hung test set cannot hold the program.
    for (int i = 0; i < 100 && bench.Vxi11().LinksDestroyed() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(bench.Vxi11().LinksDestroyed(), 1) << "the link let go";
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, NetworkLinkTest, ::testing::Values(Transport::RawSocket, Transport::Vxi11),
                         [](const ::testing::TestParamInfo<Transport>& transport) {
                           return transport.param == Transport::Vxi11 ? "Vxi11" : "RawSocket";
                         });

// Each fault of the test set over either transport: the session ends with
// it, told as what it is, no later than a little past the command's
// deadline.
struct NetworkFault {
  const char* name;
  TestSetFault fault;
  bool hang;  // VXI-11: no RPC reply at all
  // The faults the session may report; one of them is enough.
  std::vector<InstrumentFault> told;
};
struct NetworkFaultCase {
  Transport transport;
  NetworkFault fault;
};
void PrintTo(const NetworkFaultCase& c, std::ostream* os) {
  *os << (c.transport == Transport::Vxi11 ? "Vxi11 " : "RawSocket ") << c.fault.name;
}

class NetworkFaultTest : public ::testing::TestWithParam<NetworkFaultCase> {};

// The session is identified first, so the fault has to show in the measurement. The reading and
// the error check count as one step, since a queued error may leave the reading itself intact and
// come to light only in the queue.
TEST_P(NetworkFaultTest, EndsTheSessionWithinTheDeadline) {
  const NetworkFaultCase& c = GetParam();
  TestSetFaults faults;
  faults.kind = c.fault.fault;
  // 400 + 600 = 1000 ms, well past the deadline of 400 ms, so a slow answer cannot slip in just in
  // time.
  faults.slowMs = kDeadlineMs + 600;
  NetworkTestSet bench(c.transport, faults);
  std::string why;
  if (!bench.Start(why)) GTEST_SKIP() << why;
  auto link = Connect(bench.Address());
  ASSERT_TRUE(link);
  const std::vector<InstrumentDefinition> defs = ShippedDefinitions();
  InstrumentSession session(*link, kDeadlineMs);
  ASSERT_TRUE(session.Identify(defs)) << InstrumentProblemSentence(session.Problem());
  // Hanging starts only now, as Identify needs its replies. On the raw socket this server is never
  // started, and the rows there pass false.
  bench.Vxi11().Hang(c.fault.hang);
  const auto start = std::chrono::steady_clock::now();
  double hz = 0;
  const bool read = session.ReadDeviation(hz) && session.CheckErrors();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(read) << hz;
  EXPECT_NE(std::find(c.fault.told.begin(), c.fault.told.end(), session.Fault()), c.fault.told.end())
      << InstrumentProblemSentence(session.Problem());
  std::printf("[ figures ] %s: \"%s\" after %.0f ms (deadline %d ms)\n", CaseNameOf(::testing::PrintToString(c)).c_str(),
              InstrumentProblemSentence(session.Problem()).c_str(), ms, kDeadlineMs);
  // 3 * 400 + 600 = 1800 ms leaves room for more than one wait and for a loaded machine, while an
  // endless wait still fails.
  EXPECT_LT(ms, 3 * kDeadlineMs + 600) << "the deadline did not hold";
  // Nothing more goes to a test set once the session has failed.
  EXPECT_FALSE(session.ReadDeviation(hz));
}

const NetworkFault kNetworkFaults[] = {
    {"SlowPastDeadline", TestSetFault::SlowAnswers, false, {InstrumentFault::TimedOut}},
    {"NoAnswer", TestSetFault::Timeout, false, {InstrumentFault::TimedOut}},
    {"Garbage", TestSetFault::Garbage, false, {InstrumentFault::Garbage}},
    {"ErrorQueued", TestSetFault::QueueError, false, {InstrumentFault::ErrorQueued}},
    // VXI-11 reads fail alike for a lost connection and a late answer.
    {"Disconnect", TestSetFault::DropConnection, false, {InstrumentFault::Disconnected, InstrumentFault::TimedOut}},
};

// Each of the five shared faults runs over both transports, and two more fit only one of them,
// which makes 12 cases.
std::vector<NetworkFaultCase> NetworkFaultCases() {
  std::vector<NetworkFaultCase> cases;
  for (const Transport t : {Transport::RawSocket, Transport::Vxi11}) {
    for (const NetworkFault& f : kNetworkFaults) cases.push_back({t, f});
  }
  cases.push_back({Transport::Vxi11,
                   {"Hung", TestSetFault::None, true, {InstrumentFault::TimedOut, InstrumentFault::Disconnected}}});
  // Half a line and no more is no answer. (Over VXI-11 each read is a whole
  // message: half a number there is a number.)
  cases.push_back({Transport::RawSocket, {"HalfAnswer", TestSetFault::HalfAnswer, false, {InstrumentFault::TimedOut}}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, NetworkFaultTest, ::testing::ValuesIn(NetworkFaultCases()), CaseName());

}  // namespace

namespace {

// A serial GPIB adapter on COM2 as its UART's registers: what the link
// writes is kept, and after "++read eoi" the instrument's line comes back.
class FakeGpibAdapter : public SerialPorts {
 public:
  // The usual base address of COM2's UART; the registers below are offsets from it.
  static constexpr uint16_t kBase = 0x2F8;
  uint8_t In(uint16_t port) override {
    // Offset 5 is the line status register: 0x20 says the transmitter can take a byte, which here
    // is always so, and 0x01 that a received byte waits.
    if (port == kBase + 5) return static_cast<uint8_t>(0x20 | (answer_.empty() ? 0 : 0x01));
    if (port == kBase && !answer_.empty()) {
      const uint8_t c = static_cast<uint8_t>(answer_.front());
      // Reading the data register uses up the byte, as on the real chip.
      answer_.erase(0, 1);
      return c;
    }
    return 0;
  }
  void Out(uint16_t port, uint8_t value) override {
    // Bit 7 of the line control register turns the base port into the divisor's low byte. Writes
    // made while it is set choose the speed and must not be kept as text.
    if (port == kBase + 3) dlab_ = (value & 0x80) != 0;
    if (port != kBase || dlab_) return;
    written += static_cast<char>(value);
    // The reply is queued only once the whole read command has arrived, and again for each further
    // one, until the test clears reply.
    if (written.ends_with("++read eoi\n")) answer_ += reply;
  }
  int64_t LineNowNs() override { return now_; }
  bool WaitReceive(uint16_t, int64_t deadlineNs) override {
    if (!answer_.empty()) return true;
    // The clock jumps to the deadline instead of waiting, so a timeout costs no real time; max
    // keeps it from running backwards.
    now_ = std::max(now_, deadlineNs);
    return false;
  }
  std::string written, reply;

 private:
  std::string answer_;
  bool dlab_ = false;
  int64_t now_ = 0;
};

// Opening must set up the adapter and choose the instrument, with the address command last. After
// that the test checks one command out, one line in, and a read that nobody answers.
TEST(SerialGpibLinkTest, AddressesTheInstrumentEscapesItsBytesAndReadsItsLine) {
  FakeGpibAdapter adapter;
  InstrumentAddress a;
  AddressFault why = AddressFault::None;
  ASSERT_TRUE(ParseInstrumentAddress("GPIB::14 on COM2", a, why));
  auto link = OpenInstrumentLink(a, adapter, 1000);
  ASSERT_TRUE(link) << LinkOpenSentence(a);
  // "++auto 0" stops the adapter from reading after each write by itself; the link asks for an
  // answer with "++read eoi".
  EXPECT_NE(adapter.written.find("++auto 0\n"), std::string::npos) << adapter.written;
  EXPECT_TRUE(adapter.written.ends_with("++addr 14\n")) << adapter.written;
  adapter.written.clear();
  EXPECT_EQ(link->Send("RFG:AMPL +5 DBM", 1000), LinkResult::Ok);
  EXPECT_EQ(adapter.written, "RFG:AMPL \x1b+5 DBM\n") << "a '+' of the instrument's is escaped from the adapter";
  adapter.reply = "+2.95E+03\r\n";
  std::string answer;
  EXPECT_EQ(link->Receive(answer, 1000), LinkResult::Ok);
  // The CR LF that ended the instrument's line is not part of the answer.
  EXPECT_EQ(answer, "+2.95E+03");
  adapter.reply.clear();
  EXPECT_EQ(link->Receive(answer, 500), LinkResult::TimedOut);
}

}  // namespace

namespace {

// What the guardian is left by a program whose generator is on at the
// address text, the generator's off command to send.
std::vector<uint8_t> KeptForGuardian(const std::string& text, const std::vector<std::string>& commands) {
  InstrumentAddress a;
  AddressFault why = AddressFault::None;
  EXPECT_TRUE(ParseInstrumentAddress(text, a, why)) << AddressFaultSentence(why);
  // The address is given before the commands, since nothing is kept while no address is known.
  GuardedTestSetAt(a);
  GuardedTestSetLeaves(commands);
  const std::vector<uint8_t> kept = InMemoryGuardian().KeptTestSet();
  // The guard's state outlives this call, so it is cleared once the bytes have been copied;
  // otherwise the next case would find this one's address.
  ResetTestSetGuard();
  return kept;
}

// What a hostile hand may have made of the kept bytes.
enum class Kept { AsLeft, HostWithSemicolon, HostUnended, CommandWithLineBreak, Cut };
// The transport, the damage done to the kept bytes, and whether the generator must be off at the
// end.
struct RescueCase {
  const char* name;
  Transport transport;
  Kept kept;
  bool off;  // the generator off afterwards
};
void PrintTo(const RescueCase& c, std::ostream* os) { *os << c.name; }

void Spoil(std::vector<uint8_t>& kept, Kept how) {
  auto find = [&kept](const std::string& text) {
    return std::search(kept.begin(), kept.end(), text.begin(), text.end());
  };
  switch (how) {
    case Kept::AsLeft: break;
    // Offset 3 is the first dot, so the host becomes "127;0.0.1".
    case Kept::HostWithSemicolon: *(find("127.0.0.1") + 3) = ';'; break;
    // Fills 254 bytes from the host's first character on, which covers whatever marked its end
    // within that stretch.
    case Kept::HostUnended: std::fill(find("127.0.0.1"), find("127.0.0.1") + 254, 'A'); break;
    // Offset 8 is the second colon, so one command would turn into two lines, "RFG:AMPL" and "STAT
    // OFF".
    case Kept::CommandWithLineBreak: *(find("RFG:AMPL:STAT OFF") + 8) = '\n'; break;
    // A single byte is missing at the end, the smallest cut there is.
    case Kept::Cut: kept.pop_back(); break;
  }
}

class GuardianTestSetRescue : public ::testing::TestWithParam<RescueCase> {};

// Once the program is gone the guardian turns the generator off with the
// definition's own command, over the transport the program used; a kept
// state that is not what the program would keep sends nothing at all.
TEST_P(GuardianTestSetRescue, TurnsTheGeneratorOffOrSendsNothing) {
  const RescueCase& c = GetParam();
  NetworkTestSet bench(c.transport, {});
  std::string why;
  if (!bench.Start(why)) GTEST_SKIP() << why;
  // Switched on directly in the simulation, before any client connects, so the serving thread is
  // not using it at the same time.
  bench.Set().Handle("RFG:AMPL:STAT ON");
  std::vector<uint8_t> kept = KeptForGuardian(bench.Address(), {"RFG:AMPL:STAT OFF"});
  ASSERT_FALSE(kept.empty());
  Spoil(kept, c.kept);
  FakeGpibAdapter unused;
  // The result must agree with what happened: true when the command was delivered, false when the
  // kept bytes were refused.
  EXPECT_EQ(MakeTestSetSafeAfterProgram(kept, unused), c.off);
  if (c.transport == Transport::RawSocket) {
    // A test set never reached is reached now, so that its server ends.
    if (!c.off) Connect(bench.Address());
    // The guardian may be done before the serving thread has handled the command, so the state of
    // the generator is read only after the join.
    bench.WaitServed();
  }
  EXPECT_EQ(bench.Set().GeneratorOn(), !c.off);
}

INSTANTIATE_TEST_SUITE_P(
    Kept, GuardianTestSetRescue,
    ::testing::Values(RescueCase{"RawSocket", Transport::RawSocket, Kept::AsLeft, true},
                      RescueCase{"Vxi11", Transport::Vxi11, Kept::AsLeft, true},
                      RescueCase{"HostWithSemicolon", Transport::RawSocket, Kept::HostWithSemicolon, false},
                      RescueCase{"HostUnended", Transport::RawSocket, Kept::HostUnended, false},
                      RescueCase{"CommandWithLineBreak", Transport::RawSocket, Kept::CommandWithLineBreak, false},
                      RescueCase{"Cut", Transport::RawSocket, Kept::Cut, false}),
    CaseName());

// A line break would make the instrument see two commands, so the whole state is refused and not
// just the part after the break. An empty command list leaves nothing to send and so keeps nothing
// either.
TEST(GuardianTestSetRescueTest, NothingIsKeptThatCouldBeTwoCommandsOrWithoutAnAddress) {
  EXPECT_TRUE(KeptForGuardian("TCPIP::10.0.0.5::5025::SOCKET", {"RFG:AMPL:STAT OFF\n*RST"}).empty());
  EXPECT_TRUE(KeptForGuardian("TCPIP::10.0.0.5::5025::SOCKET", {}).empty());
  // KeptForGuardian has reset the guard, so these commands arrive with no address set.
  GuardedTestSetLeaves({"RFG:AMPL:STAT OFF"});
  EXPECT_TRUE(InMemoryGuardian().KeptTestSet().empty()) << "no address known";
}

// A serial GPIB adapter: addressed again, the command sent, and the
// instrument let go back to local.
TEST(GuardianTestSetRescueTest, ReachesAGpibInstrumentThroughItsAdapter) {
  const std::vector<uint8_t> kept = KeptForGuardian("GPIB::14 on COM2", {"GEN:OUTP OFF"});
  FakeGpibAdapter adapter;
  EXPECT_TRUE(MakeTestSetSafeAfterProgram(kept, adapter));
  // Only the end of the traffic is compared, so the adapter's setup before the address may change
  // without breaking this test.
  EXPECT_TRUE(adapter.written.ends_with("++addr 14\nGEN:OUTP OFF\n++loc\n")) << adapter.written;
}

// A test set that takes the connection and then answers nothing, and one
// whose port refuses it: the guardian's part for the test set ends at its
// bound, whatever the library's own waits.
TEST(GuardianTestSetRescueTest, ADeadTestSetCostsTheGuardianNoMoreThanItsBound) {
  for (const bool hang : {true, false}) {
    SCOPED_TRACE(hang ? "hung" : "refused");
    NetworkTestSet bench(Transport::Vxi11, {});
    std::string why;
    if (!bench.Start(why)) GTEST_SKIP() << why;
    bench.Vxi11().Hang(hang);
    // Nothing is expected to listen on port 1 of the loopback, so the connection is refused; the
    // kept bytes themselves are well formed, and the guardian does try.
    const std::string address = hang ? bench.Address() : "TCPIP::127.0.0.1::1::SOCKET";
    const std::vector<uint8_t> kept = KeptForGuardian(address, {"RFG:AMPL:STAT OFF"});
    FakeGpibAdapter unused;
    const auto start = std::chrono::steady_clock::now();
    // The rescue gets 2000 ms. Its result is not looked at, as only the time spent matters here.
    RunInChildWithin(2000, [&] { MakeTestSetSafeAfterProgram(kept, unused); });
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Twice the bound, to allow for starting and ending the child on a slow machine.
    EXPECT_LT(s, 4.0);
    std::printf("[ figures ] a %s test set held the guardian %.2f s (bound 2 s)\n", hang ? "hung" : "refusing", s);
  }
}

}  // namespace
