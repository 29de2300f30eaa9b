#include "usage_text.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "files/pc_letters.h"
#include "files/texts.h"
#include "link_reports.h"

namespace {

// A line of the help: a command or option with the names of its values as
// {slots}, and its words; no name for words that go on from the line above,
// no words for a name that stands alone.
struct Row {
  std::string_view name;
  TextId words;
};

constexpr size_t kCommandColumn = 23, kOptionColumn = 18;

constexpr Row kCommands[] = {
    {"identify", TextId::vxlink_help_identify},
    {"read {address} {count}", TextId::vxlink_help_read},
    {"dump {file}", TextId::vxlink_help_dump},
    {"ports", TextId::vxlink_help_ports},
    {"restore {file}", TextId::vxlink_help_restore_1},
    {"", TextId::vxlink_help_restore_2},
    {"history [{serial}]", TextId::vxlink_help_history},
    {"report {serial} [{visit}]", TextId::vxlink_help_report_1},
    {"", TextId::vxlink_help_report_2},
    {"sync", TextId::vxlink_help_sync},
    {"align low-port|rssi|battery|all", TextId::none},
    {"", TextId::vxlink_help_align_1},
    {"", TextId::vxlink_help_align_2},
    {"test", TextId::vxlink_help_test},
};

constexpr Row kOptions[] = {
    {"--port {device}", TextId::vxlink_help_port},
    {"--speed BPS", TextId::vxlink_help_speed},
    {"--trace", TextId::vxlink_help_trace},
    {"--force-serial", TextId::vxlink_help_force_serial},
    {"--record {file}", TextId::vxlink_help_record},
    {"--local", TextId::vxlink_help_local},
    {"--since {date}", TextId::vxlink_help_since},
    {"--until {date}", TextId::vxlink_help_until},
    {"--json, --csv", TextId::vxlink_help_json},
    {"--printer {path}", TextId::vxlink_help_printer},
    {"--instrument {address}", TextId::vxlink_help_instrument_1},
    {"", TextId::vxlink_help_instrument_2},
    {"--plan {file}", TextId::vxlink_help_plan},
    {"--target KHZ --tolerance KHZ", TextId::vxlink_help_target},
    {"--gpib-port {device}", TextId::vxlink_help_gpib_port},
};

std::string WordsIn(int language, TextId id) { return pc_letters::PcToSource(SayIn(language, id)); }

// The names of the values, and the words of the last line of align and
// test, in the language numbered language.
std::string Named(std::string_view text, int language) {
  auto in = [language](TextId id) { return WordsIn(language, id); };
  return FillIn(text, {{"device", in(TextId::vxlink_help_device)},
                       {"address", in(TextId::vxlink_help_address)},
                       {"count", in(TextId::vxlink_help_count)},
                       {"file", in(TextId::vxlink_help_file)},
                       {"serial", in(TextId::vxlink_help_serial)},
                       {"visit", in(TextId::vxlink_help_visit)},
                       {"date", in(TextId::vxlink_help_date)},
                       {"path", in(TextId::vxlink_help_path)},
                       {"command", in(TextId::vxlink_help_command)},
                       {"pass", in(TextId::vxlink_align_pass)},
                       {"fail", in(TextId::vxlink_align_fail)}});
}

// The column the words start in: the English one, widened so that every
// name that leaves room before it in English leaves that room in the
// language too. A name too long for it in English stays too long.
size_t ColumnIn(int language, std::span<const Row> rows, size_t englishColumn) {
  size_t column = englishColumn;
  for (const Row& row : rows) {
    if (row.name.empty() || row.words == TextId::none) continue;
    if (LettersUtf8("  " + Named(row.name, 1) + "  ") > englishColumn) continue;
    column = std::max(column, LettersUtf8("  " + Named(row.name, language) + "  "));
  }
  return column;
}

std::string Lines(std::span<const Row> rows, size_t englishColumn) {
  const int language = LanguageInUse();
  const size_t column = ColumnIn(language, rows, englishColumn);
  std::string out;
  for (const Row& row : rows) {
    const std::string name = "  " + Named(row.name, language);
    const std::string words = row.words == TextId::none ? "" : Named(WordsIn(language, row.words), language);
    if (row.name.empty()) {
      out += std::string(column, ' ') + words + "\n";
    } else if (words.empty()) {
      out += name + "\n";
    } else {
      out += PaddedUtf8(name + "  ", column) + words + "\n";
    }
  }
  return out;
}

}  // namespace

std::string UsageText() {
  return Named(SayUtf8(TextId::vxlink_help_usage), LanguageInUse()) + "\n\n" + SayUtf8(TextId::vxlink_help_commands) + "\n" +
         Lines(kCommands, kCommandColumn) + "\n" + SayUtf8(TextId::vxlink_help_options) + "\n" +
         Lines(kOptions, kOptionColumn) + SayUtf8(TextId::vxlink_help_escapes) + "\n  --help, --version\n\n" +
         SayUtf8(TextId::vxlink_help_writes) + "\n";
}
