// vxlink history and vxlink report, as built, on a record made by the
// program's own scenario: the text is safe for a terminal, and JSON and CSV
// read back by a general parser give the facts the record holds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "alignment/alignment_screens.h"
#include "core/block_fields.h"
#include "files/pc_letters.h"
#include "files/texts.h"
#include "radioinfo/bandwidth_screen.h"
#include "record/record_report.h"
#include "record_fixture.h"
#include "sim/codeplug.h"

extern char** environ;

namespace {

const std::string kVxlink = std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink";
const std::string kSerial("Q\"'\0\x1B[2J;\\", 10);

struct Result {
  int exitCode = -1;
  std::string out, err;
};

Result Spawn(std::vector<std::string> args) {
  const int out = open("run.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("run.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out);
  close(err);
  Result r;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  r.out = ScratchDir::ReadFile("run.out");
  r.err = ScratchDir::ReadFile("run.err");
  return r;
}

Result Vxlink(std::vector<std::string> args) {
  args.insert(args.begin(), {kVxlink, "--record", "VXTOOL.DB"});
  return Spawn(args);
}

// The facts a shop's program would take from the JSON or CSV, one line each,
// as Python's own json and csv modules read them.
const char kReadBack[] = R"(
import csv, json, re, sys
def unescape(s):
    return re.sub(rb'\\x([0-9A-Fa-f]{2})|\\\\', lambda m: bytes([int(m.group(1), 16)]) if m.group(1) else b'\\', s.encode('ascii'))
out = []
if sys.argv[1] == 'json':
    d = json.load(open(sys.argv[2]))
    for v in d['visits'] if 'visits' in d else [d]:
        out.append('visit %d %s %s' % (v['id'], v['serial'].encode('latin-1').hex().upper(), v['model_number']))
        for w in v['writes']:
            out.append('write %s %s %s %s' % (w['address'], w['before'], w['written'], w['result'] or 'interrupted'))
        for k in v['keyings']:
            out.append('keying %s %s %s' % (k['on'], k['off'], k['duration_ms']))
else:
    for r in csv.DictReader(open(sys.argv[2], newline='')):
        if r['kind'] == 'visit':
            assert unescape(r['serial']).hex().upper() == r['serial_hex']
            out.append('visit %s %s %s' % (r['visit'], r['serial_hex'], r['model_number']))
        elif r['kind'] == 'write':
            out.append('write %s %s %s %s %s %s' % (r['block'], r['field'], r['unit'], r['before'], r['after'], r['outcome']))
        elif r['kind'] == 'keying':
            out.append('keying %s %s %s' % (r['at'], r['until'], r['duration_s']))
print('\n'.join(out))
)";

std::string Hex4(uint16_t v) {
  char t[8];
  std::snprintf(t, sizeof t, "%04X", v);
  return t;
}

std::string Facts(const std::vector<VisitRecord>& visits) {
  std::string out;
  for (const VisitRecord& r : visits) {
    out += "visit " + std::to_string(r.visit.id) + " " + HexBytes(r.visit.serial) + " " + r.visit.modelNumber + "\n";
    for (const WriteRow& w : r.writes) {
      out += "write " + Hex4(w.address) + " " + HexBytes(w.before) + " " + HexBytes(w.written) + " " +
             w.result.value_or("interrupted") + "\n";
    }
    for (const KeyingRow& k : r.keyings) out += "keying " + k.on + " " + k.off + " " + std::to_string(k.durationMs) + "\n";
  }
  return out;
}

// The same facts as a spreadsheet reads them from the CSV: a write is a row
// per field it changed, by name, or its bytes where no field is known.
std::string CsvFacts(const std::vector<VisitRecord>& visits) {
  std::string out;
  for (const VisitRecord& r : visits) {
    out += "visit " + std::to_string(r.visit.id) + " " + HexBytes(r.visit.serial) + " " + r.visit.modelNumber + "\n";
    for (const WriteRow& w : r.writes) {
      std::vector<ChangedField> fields = ChangedBlockFields(w.address, w.before, w.written);
      if (fields.empty()) fields.push_back({"bytes", "hex", HexBytes(w.before), HexBytes(w.written)});
      for (const ChangedField& f : fields) {
        out += "write " + Hex4(w.address) + " " + f.name + " " + f.unit + " " + f.before + " " + f.after + " " +
               WriteOutcome(w) + "\n";
      }
    }
    for (const KeyingRow& k : r.keyings) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(k.durationMs) / 1000.0);
      out += "keying " + k.on + " " + k.off + " " + seconds + "\n";
    }
  }
  return out;
}

class VxlinkRecordTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    for (size_t i = 0; i < kSerial.size(); ++i) Radio().Poke(static_cast<uint16_t>(0xB600 + i), uint8_t(kSerial[i]));
    Radio().Poke(0xB62A, BlockChecksumAt(Radio().Memory(), 0xB600, 42));
    ASSERT_FALSE(IdentifyStopsAtPopup());
    Press("Up F8 F10");
    ASSERT_FALSE(Run(BandwidthScreen));
    Press("F6 Up F6 F10");
    ASSERT_FALSE(Run(LowPortScreen));
    RecordVisitEnd();
    // Another radio, identified and left.
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx29));
    ASSERT_FALSE(IdentifyStopsAtPopup());
    RecordVisitEnd();
    visits_ = Visits();
    ASSERT_EQ(visits_.size(), 2u);
  }
  // What Python reads from a file vxlink wrote.
  std::string ReadBack(const char* kind, const std::string& bytes) {
    ScratchDir::WriteFile("parsed.in", bytes);
    ScratchDir::WriteFile("read_back.py", kReadBack);
    const Result r = Spawn({"python3", "read_back.py", kind, "parsed.in"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  std::vector<VisitRecord> visits_;
};

// The serial number as a technician types it.
const std::string kTypedSerial = EscapedSerial(RecordBytes(kSerial.begin(), kSerial.end()));

TEST_F(VxlinkRecordTest, HistoryTextShowsTheChangesAndNoControlBytes) {
  const Result r = Vxlink({"history", kTypedSerial});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (char c : r.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c);
  EXPECT_NE(r.out.find("serial Q\"'\\x00\\x1B[2J;\\\\"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Visit 2"), std::string::npos) << "only that radio";
  EXPECT_NE(r.out.find("write B667 (45 bytes): verified, read back equal"), std::string::npos) << r.out;
  const WriteRow& w = visits_[0].writes[0];
  char first[8];
  std::snprintf(first, sizeof first, " %02X %02X", w.before[0], w.before[1]);
  EXPECT_NE(r.out.find(std::string("before") + first), std::string::npos) << r.out;
  std::snprintf(first, sizeof first, " %02X %02X", w.written[0], w.written[1]);
  EXPECT_NE(r.out.find(std::string("after ") + first), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("keyed on, off"), std::string::npos) << r.out;
}

TEST_F(VxlinkRecordTest, HistoryJsonAndCsvParseBackToTheRecordedFacts) {
  const std::string all = Facts(visits_);
  const Result json = Vxlink({"history", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(ReadBack("json", json.out), all);
  const Result csv = Vxlink({"history", "--csv"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(ReadBack("csv", csv.out), CsvFacts(visits_));
  // The fields by name with their units, the software as people read it.
  EXPECT_EQ(csv.out.substr(0, csv.out.find("\r\n")),
            "visit,serial,serial_hex,model_number,model_description,software,kind,at,until,block,field,unit,before,"
            "after,outcome,duration_s,file,sha256");
  EXPECT_NE(csv.out.find(",3.1,write,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",B667,Tx Lower,MHz,403.00000,403.00500,\"verified, read back equal\","),
            std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",B62B,Low-Port Modulation,,18,19,\"acknowledged by the radio, not read back\","),
            std::string::npos) << csv.out;

  const std::string one = Facts({visits_[0]});
  EXPECT_EQ(ReadBack("json", Vxlink({"--json", "history", kTypedSerial}).out), one);
  EXPECT_EQ(ReadBack("csv", Vxlink({"history", kTypedSerial, "--csv"}).out), CsvFacts({visits_[0]}));
  const Result oneJson = Vxlink({"--json", "history", kTypedSerial});
  EXPECT_NE(oneJson.out.find("\"software\":\"3.1\",\"software_version\":49"), std::string::npos) << oneJson.out;
}

// Every form of both commands, for a terminal or a file: no control byte of
// the serial number (NUL, ESC) or of anything else gets through unescaped;
// line ends only (CSV's rows end in CR LF).
TEST_F(VxlinkRecordTest, NoFormOfHistoryOrReportCarriesAControlByte) {
  const std::vector<std::vector<std::string>> forms = {
      {"history"},
      {"history", "--json"},
      {"history", "--csv"},
      {"report", kTypedSerial},
      {"report", kTypedSerial, "--json"},
      {"report", kTypedSerial, "--csv"},
  };
  for (const std::vector<std::string>& form : forms) {
    std::string name;
    for (const std::string& a : form) name += " " + a;
    SCOPED_TRACE(name);
    const Result r = Vxlink(form);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    for (size_t i = 0; i < r.out.size(); ++i) {
      const auto c = static_cast<unsigned char>(r.out[i]);
      const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < r.out.size() && r.out[i + 1] == '\n');
      ASSERT_TRUE(lineEnd || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " at " << i << "\n" << r.out;
    }
  }
}

TEST_F(VxlinkRecordTest, HistorySinceADate) {
  EXPECT_EQ(Vxlink({"history", "--since", "2999-01-01"}).out, "No visits recorded.\n");
  EXPECT_NE(Vxlink({"history", "--since", visits_[1].visit.started.substr(0, 10)}).out.find("Visit 2"),
            std::string::npos);
}

// What the command line gives is checked before the record is read: a day
// that is no day, a serial number's escape that is none, a radio without
// visits.
TEST_F(VxlinkRecordTest, ArgumentsThatSayNothingAreRefused) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* told;
  } cases[] = {
      {{"history", "--since", "yesterday"}, 2, "--since takes a date as YYYY-MM-DD"},
      {{"history", "--since", "2026-13-45"}, 2, "--since takes a date as YYYY-MM-DD"},
      {{"history", "--since", "2025-02-29"}, 2, "--since takes a date as YYYY-MM-DD"},
      {{"history", "\\xZZ"}, 2, "has a backslash that is neither"},
      {{"report", "AB\\"}, 2, "has a backslash that is neither"},
      {{"history", "NOSUCH"}, 3, "holds no visit of the radio with serial number NOSUCH."},
      {{"report", "NOSUCH"}, 3, "holds no visit of the radio with serial number NOSUCH."},
      {{"report", kTypedSerial, "1", "--since", "2024-02-29"}, 2, "report takes a VISIT or --since and --until"},
      {{"history", "--until", "2026-02-30"}, 2, "--until takes a date as YYYY-MM-DD"},
      {{"history", "--since", "2026-02-02", "--until", "2026-02-01"}, 2, "--until is before --since"},
      {{"history", "NOSUCH", "--until", "2026-02-01"}, 3, "serial number NOSUCH up to 2026-02-01."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Result r = Vxlink(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  EXPECT_EQ(Vxlink({"history", "--since", "2024-02-29"}).exitCode, 0) << "a leap day is a day";
}

// The job sheet is of the last visit that did something, and says one true
// thing of each write; reads that checked nothing are left out.
TEST_F(VxlinkRecordTest, ReportSkipsAVisitThatOnlyIdentifiedTheRadio) {
  ResetProgramState();
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
  for (size_t i = 0; i < kSerial.size(); ++i) Radio().Poke(static_cast<uint16_t>(0xB600 + i), uint8_t(kSerial[i]));
  Radio().Poke(0xB62A, BlockChecksumAt(Radio().Memory(), 0xB600, 42));
  ASSERT_FALSE(IdentifyStopsAtPopup());
  RecordVisitEnd();
  ASSERT_EQ(Visits().size(), 3u);
  const Result text = Vxlink({"report", kTypedSerial});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("Visit 1 "), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("checksum not read"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("      Tx Lower: 403.00000 -> 403.00500 MHz"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("(60 bytes): acknowledged by the radio, not read back"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("verified, read back not read back"), std::string::npos) << text.out;
  // From a day on: every visit of the radio that did something.
  const Result since = Vxlink({"report", kTypedSerial, "--since", visits_[0].visit.started.substr(0, 10)});
  ASSERT_EQ(since.exitCode, 0) << since.err;
  EXPECT_NE(since.out.find("Visit 1 "), std::string::npos) << since.out;
  EXPECT_EQ(since.out.find("Visit 3 "), std::string::npos) << since.out;
  // A period that ends before the first visit holds none.
  const Result before = Vxlink({"report", kTypedSerial, "--until", "1990-01-01"});
  EXPECT_EQ(before.exitCode, 3) << before.out;
  EXPECT_NE(before.err.find("that did something up to 1990-01-01."), std::string::npos) << before.err;
  const std::string day = visits_[0].visit.started.substr(0, 10);
  const Result within = Vxlink({"--since", day, "--until", day, "report", kTypedSerial});
  EXPECT_NE(within.out.find("Visit 1 "), std::string::npos) << within.out << within.err;
}

TEST_F(VxlinkRecordTest, ReportIsTheJobSheetOfTheRadiosLastVisit) {
  const Result text = Vxlink({"report", kTypedSerial});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out.rfind("SERVICE JOB SHEET\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("read  B62B (60 bytes): checksum matches"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("sha256 " + visits_[0].archives[0].sha256), std::string::npos) << text.out;
  EXPECT_EQ(ReadBack("json", Vxlink({"report", kTypedSerial, "1", "--json"}).out), Facts({visits_[0]}));
  EXPECT_EQ(ReadBack("csv", Vxlink({"report", kTypedSerial, "--csv"}).out), CsvFacts({visits_[0]}));

  const Result printed = Vxlink({"report", kTypedSerial, "--printer", "printer.out"});
  ASSERT_EQ(printed.exitCode, 0) << printed.err;
  const std::string paper = ScratchDir::ReadFile("printer.out");
  EXPECT_EQ(paper.rfind("SERVICE JOB SHEET\r\n", 0), 0u);
  EXPECT_EQ(paper.back(), '\f');

  EXPECT_EQ(Vxlink({"report", kTypedSerial, "2"}).exitCode, 3) << "visit 2 is another radio's";
  EXPECT_EQ(Vxlink({"report", "NOSUCHRADIO"}).exitCode, 3);
  EXPECT_EQ(Vxlink({"report"}).exitCode, 2);
}

TEST_F(VxlinkRecordTest, TheRecordIsFoundInTheConfiguredArchivePath) {
  // A configuration whose archive path is "records": the tool keeps its
  // record there, and vxlink looks there by itself.
  std::string config(211, '\0');
  const std::string path = "records";
  config[10] = static_cast<char>(path.size());
  config.replace(11, path.size(), path);
  ScratchDir::WriteFile("VX27.CFG", config);
  ResetServiceRecordState();  // the program ends: its record is closed whole
  ASSERT_EQ(mkdir("records", 0755), 0);
  ASSERT_EQ(rename("VXTOOL.DB", "records/VXTOOL.DB"), 0);
  const Result r = Spawn({kVxlink, "history", kTypedSerial});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Visit 1"), std::string::npos) << r.out;
}

TEST_F(VxlinkRecordTest, ARecordThatCannotBeReadIsOneLine) {
  const Result r = Spawn({kVxlink, "--record", "missing/VXTOOL.DB", "history"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("cannot read the service record missing/VXTOOL.DB"), std::string::npos) << r.err;
}

}  // namespace

// The record's lines are in the language of the configuration in vxlink's
// folder, English without one; the values in them stay as they are.
// The history and the job sheet in the configured language: UTF-8 with its
// accents on the terminal, the printer's PC codes on paper, and for other
// programs the same JSON as in English.
TEST_F(VxlinkRecordTest, HistoryAndJobSheetSpeakTheConfiguredLanguage) {
  const std::string json = Vxlink({"history", "--json"}).out;
  const struct {
    int language;
    std::string pcWord;  // an accented word of the sheet, in PC codes
  } cases[] = {{2, "c\xA2" "digo"}, {3, "v\x82rifi\x82" "e"}};
  for (const auto& [language, pcWord] : cases) {
    SCOPED_TRACE("language " + std::to_string(language));
    std::string config(211, '\0');
    config[209] = static_cast<char>(language);
    ScratchDir::WriteFile("VX27.CFG", config);
    const auto utf8 = [language](TextId id) { return pc_letters::PcToUtf8(SayIn(language, id)); };
    const Result history = Vxlink({"history", kTypedSerial});
    ASSERT_EQ(history.exitCode, 0) << history.err;
    const std::string txLower = FillIn(SayIn(language, TextId::sheet_field_change),
                                       {{"name", std::string(SayIn(language, TextId::sheet_field_tx_lower))},
                                        {"before", "403.00000"},
                                        {"after", "403.00500"},
                                        {"unit", " MHz"}});
    EXPECT_NE(history.out.find(pc_letters::PcToUtf8(txLower)), std::string::npos) << history.out;
    EXPECT_NE(history.out.find(utf8(TextId::sheet_outcome_verified)), std::string::npos) << history.out;
    EXPECT_EQ(history.out.find("verified, read back equal"), std::string::npos) << history.out;
    for (const char c : history.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

    const Result report = Vxlink({"report", kTypedSerial});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    EXPECT_EQ(report.out.rfind(utf8(TextId::sheet_title) + "\n", 0), 0u) << report.out;

    unlink("printer.out");
    ASSERT_EQ(Vxlink({"report", kTypedSerial, "--printer", "printer.out"}).exitCode, 0);
    const std::string paper = ScratchDir::ReadFile("printer.out");
    EXPECT_EQ(paper.rfind(std::string(SayIn(language, TextId::sheet_title)) + "\r\n", 0), 0u) << paper;
    EXPECT_NE(paper.find(SayIn(language, TextId::sheet_outcome_verified)), std::string::npos) << paper;
    EXPECT_NE(paper.find(pcWord), std::string::npos) << paper;
    EXPECT_EQ(paper.find_first_of("\xC2\xC3"), std::string::npos) << "UTF-8 on paper";
    EXPECT_NE(report.out.find(pc_letters::PcToUtf8(pcWord)), std::string::npos) << report.out;

    EXPECT_EQ(Vxlink({"history", "--json"}).out, json);
  }
}

TEST_F(VxlinkRecordTest, RecordLinesSpeakTheConfiguredLanguage) {
  const std::string printed = "printer.out.\n";
  const std::string visit = std::to_string(visits_[0].visit.id);
  const struct {
    int language;
    std::vector<std::string> args;
    int exitCode;
    std::string out, err;
  } cases[] = {
      {0, {"history", "--since", "yesterday"}, 2, "", "vxlink: --since takes a date as YYYY-MM-DD\n"},
      {2, {"history", "--since", "yesterday"}, 2, "", "vxlink: --since lleva una fecha como AAAA-MM-DD\n"},
      {3, {"history", "--since", "yesterday"}, 2, "", "vxlink: --since attend une date AAAA-MM-JJ\n"},
      {2, {"report", "NOSUCHRADIO"}, 3, "",
       "vxlink: el registro de servicio no tiene ninguna visita de la radio con número de serie NOSUCHRADIO.\n"},
      {3, {"report", "NOSUCHRADIO", "--since", "2020-01-01"}, 3, "",
       "vxlink: le registre d'entretien ne contient aucune visite de la radio de numéro de serie NOSUCHRADIO avec un "
       "travail fait depuis le 2020-01-01.\n"},
      {1, {"report", kTypedSerial, "--printer", "printer.out"}, 0, "Job sheet of visit " + visit + " printed to " + printed,
       ""},
      {2, {"report", kTypedSerial, "--printer", "printer.out"}, 0,
       "Hoja de trabajo de la visita " + visit + " impresa en " + printed, ""},
      {3, {"report", kTypedSerial, "--printer", "printer.out"}, 0,
       "Fiche d'intervention de la visite " + visit + " imprimée sur " + printed, ""},
      {2, {"restore", "missing.vxa"}, 3, "", "vxlink: no se puede leer missing.vxa: no such file or directory.\n"},
      {3, {"restore", "missing.vxa"}, 3, "", "vxlink: impossible de lire missing.vxa : no such file or directory.\n"},
  };
  for (const auto& c : cases) {
    unlink("VX27.CFG");
    if (c.language != 0) {
      std::string config(211, '\0');
      config[209] = static_cast<char>(c.language);
      ScratchDir::WriteFile("VX27.CFG", config);
    }
    const Result r = Vxlink(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << "language " << c.language << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << "language " << c.language;
    EXPECT_EQ(r.err, c.err) << "language " << c.language;
  }
}
