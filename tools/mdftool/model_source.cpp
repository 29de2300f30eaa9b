// The readable source of a model list:
//
//   # a comment
//   [model]
//   key-a = 5                  radio identity byte 12 (0..255)
//   key-b = 2                  radio identity byte 11
//   key-c = 1                  radio identity byte 14, also its test set
//   number = "VX27-151-05"     up to 14 characters
//   description = "VHF 5W"     up to 14 characters
//   band = 2                   band code
//   limits-1 = 136.0 174.0     MHz, in steps of 0.1, lower then upper
//   limits-2 = 136.0 174.0
//   limits-3 = 136.0 174.0
//   power = 5                  rated power in watts
//   features = 0 3 15          feature bits 0..15, or none (optional)
//   byte-20 = 0                (optional)
//   record = 01 02 0A          up to 16 bytes in hex for the menus (optional)
//
//   [test-set 1]               sets 0..15
//   pair = 150.0 150.0         up to eight pairs, MHz in steps of 0.1
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "files/pc_letters.h"
#include "model_list.h"

void Diagnostics::Error(int line, const std::string& message) {
  errors.push_back(source + ":" + std::to_string(line) + ": " + message);
}

bool ModelBlock::operator==(const ModelBlock& o) const {
  return keyA == o.keyA && keyB == o.keyB && keyC == o.keyC && number == o.number && description == o.description &&
         band == o.band && limits == o.limits && power == o.power && byte20 == o.byte20 && features == o.features &&
         record == o.record;
}

namespace {

// The casts matter because isspace is undefined for negative char values, which letters above 127
// can have. Trimming also removes the carriage return of a CRLF line.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Commas separate like blanks, so "0, 3,15" gives three words. The results point into the given
// text and must not outlive it.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ',')) ++i;
    const size_t start = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != ',') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// Takes decimal digits, or hex digits after 0x; a sign, an empty text or any other character gives
// no value.
std::optional<long> ParseInteger(std::string_view s) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // The prefix is already gone, so the eight digits allowed do not include it.
  if (s.empty() || s.size() > 8) return std::nullopt;
  long v = 0;
  for (char c : s) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
                      ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                      : -1;
    if (d < 0) return std::nullopt;
    // For "0x1A" v goes from 1 to 1 * 16 + 10 = 26.
    v = v * base + d;
  }
  return v;
}

// A frequency in MHz as tenths, or a message why not.
std::optional<uint16_t> ParseFrequency(std::string_view s, std::string& why) {
  // Without a point dot is npos, and the substr below then takes the whole text.
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  const auto isDigits = [](std::string_view d) {
    for (char c : d) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  // Both sides of a point need digits, so "136." and ".5" are refused. Five digits at most before
  // the point keep stol and the multiplication by ten well within range.
  if (whole.empty() || whole.size() > 5 || !isDigits(whole) || !isDigits(fraction) ||
      (dot != std::string_view::npos && fraction.empty())) {
    why = "\"" + std::string(s) + "\" is not a frequency in MHz";
    return std::nullopt;
  }
  while (fraction.size() > 1 && fraction.back() == '0') fraction.remove_suffix(1);
  // Extra zeros are gone by now: "150.50" has come down to one digit and passes, while "150.25"
  // still has two and is refused.
  if (fraction.size() > 1) {
    why = std::string(s) + " MHz is not a multiple of 0.1 MHz";
    return std::nullopt;
  }
  // "136.2" gives 136 * 10 + 2 = 1362.
  const long tenths = std::stol(std::string(whole)) * 10 + (fraction.empty() ? 0 : fraction[0] - '0');
  if (tenths > 32767) {
    why = std::string(s) + " MHz is above 3276.7 MHz";
    return std::nullopt;
  }
  return static_cast<uint16_t>(tenths);
}

// Reads the source line by line, with block_ telling which kind of block the current line belongs
// to. A model is collected in model_ and joins the list when its block ends; test-set pairs go
// straight into the list. Errors are recorded and reading goes on, so one run shows many of them.
// An instance serves one Run, as nothing resets the list.
class Parser {
 public:
  Parser(Diagnostics& diag) : diag_(diag) {}

  ModelList Run(const std::string& text) {
    size_t start = 0;
    int line = 0;
    // The comparison includes the end of the text, so a last line without a newline is read too. A
    // text that ends in a newline gives one more, empty line, which Line skips.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      ++line;
      Line(line, Trim(std::string_view(text).substr(start, end - start)));
      start = end + 1;
    }
    // No header follows the last block, so it is closed here; otherwise a model at the end would
    // be lost.
    EndBlock();
    return list_;
  }

 private:
  enum class Block { None, Model, TestSet };

  void Line(int line, std::string_view s) {
    line_ = line;
    // A # marks a comment only at the start of a line; further on it belongs to the value.
    if (s.empty() || s[0] == '#') return;
    if (s.front() == '[') return Header(s);
    const size_t eq = s.find('=');
    if (eq == std::string_view::npos) return Error("expected \"key = value\"");
    const std::string key(Trim(s.substr(0, eq)));
    const std::string_view value = Trim(s.substr(eq + 1));
    // This also meets the lines after a faulty header, since Header leaves no block open then.
    if (block_ == Block::None) return Error("\"" + key + "\" outside a [model] or [test-set] block");
    if (block_ == Block::TestSet) return TestSetLine(key, value);
    // The key counts as given before its value is read, so a bad value is not reported again as a
    // missing key. Test sets branch off earlier because they repeat "pair".
    if (!given_.insert(key).second) return Error("\"" + key + "\" given twice in this model");
    ModelLine(key, value);
  }

  void Header(std::string_view s) {
    // Must come first: it stores the finished model before model_ and given_ are reset for the
    // next one.
    EndBlock();
    if (s.back() != ']') return Error("a block header ends with \"]\"");
    // The text starts with "[" and ends with "]", so it has at least two characters and the
    // subtraction cannot wrap.
    const std::vector<std::string_view> words = Words(s.substr(1, s.size() - 2));
    if (words.size() == 1 && words[0] == "model") {
      block_ = Block::Model;
      model_ = ModelBlock{};
      model_.line = line_;
      given_.clear();
      return;
    }
    if (words.size() == 2 && words[0] == "test-set") {
      const std::optional<long> n = ParseInteger(words[1]);
      if (!n || *n > 15) return Error("test sets are numbered 0 to 15");
      // Lines are counted from 1, so a nonzero line means the set already had a header, even if no
      // pairs followed.
      if (list_.sets[*n].line != 0) {
        return Error("test set " + std::to_string(*n) + " given twice (first at line " +
                     std::to_string(list_.sets[*n].line) + ")");
      }
      block_ = Block::TestSet;
      set_ = static_cast<int>(*n);
      pairs_ = 0;
      list_.sets[set_].line = line_;
      return;
    }
    Error("unknown block \"" + std::string(s) + "\" (expected [model] or [test-set N])");
  }

  void EndBlock() {
    if (block_ == Block::Model) {
      static const char* const kRequired[] = {"key-a", "key-b", "key-c", "number", "description", "band",
                                              "limits-1", "limits-2", "limits-3", "power"};
      bool complete = true;
      for (const char* key : kRequired) {
        if (given_.count(key) == 0) {
          // Uses the line of the model's header, because line_ has already moved on to the next
          // block or the end of the text. Each missing key gets its own message.
          diag_.Error(model_.line, std::string("model lacks \"") + key + "\"");
          complete = false;
        }
      }
      // A model whose key had a bad value still gets here, with the field at its default, so the
      // list is only fit for use when diag has no errors.
      if (complete) list_.models.push_back(model_);
    }
    block_ = Block::None;
  }

  void ModelLine(const std::string& key, std::string_view value) {
    if (key == "key-a") return Byte(value, model_.keyA);
    if (key == "key-b") return Byte(value, model_.keyB);
    if (key == "key-c") return Byte(value, model_.keyC);
    if (key == "band") return Byte(value, model_.band);
    if (key == "power") return Byte(value, model_.power);
    if (key == "byte-20") return Byte(value, model_.byte20);
    if (key == "number") return Quoted(value, model_.number);
    if (key == "description") return Quoted(value, model_.description);
    if (key == "limits-1" || key == "limits-2" || key == "limits-3") {
      // For "limits-2" pair is 1, so the two limits go to places 2 and 3.
      const size_t pair = static_cast<size_t>(key.back() - '1');
      uint16_t lower = 0, upper = 0;
      // Pair has already reported the reason.
      if (!Pair(value, lower, upper)) return;
      if (lower > upper) return Error(key + ": the lower limit is above the upper");
      model_.limits[2 * pair] = lower;
      model_.limits[2 * pair + 1] = upper;
      return;
    }
    if (key == "features") return Features(value);
    if (key == "record") return Record(value);
    Error("unknown key \"" + key + "\"");
  }

  void TestSetLine(const std::string& key, std::string_view value) {
    if (key != "pair") return Error("a test set holds only \"pair = first second\" lines");
    if (pairs_ == 8) return Error("a test set holds at most eight pairs");
    uint16_t first = 0, second = 0;
    if (!Pair(value, first, second)) return;
    // The third pair, with pairs_ at 2, fills words 4 and 5. A line that fails above does not
    // advance pairs_.
    list_.sets[set_].words[static_cast<size_t>(2 * pairs_)] = first;
    list_.sets[set_].words[static_cast<size_t>(2 * pairs_ + 1)] = second;
    ++pairs_;
  }

  void Byte(std::string_view value, uint8_t& out) {
    const std::optional<long> n = ParseInteger(value);
    if (!n || *n > 255) return Error("\"" + std::string(value) + "\" is not a number from 0 to 255");
    out = static_cast<uint8_t>(*n);
  }

  void Quoted(std::string_view value, std::string& out) {
    // The length test keeps a lone quote, which is both first and last character, from passing as
    // a quoted text.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return Error("texts are written in quotes");
    std::string pc, why;
    if (!pc_letters::SourceToPc(value.substr(1, value.size() - 2), pc, why)) return Error(why);
    while (!pc.empty() && pc.back() == ' ') pc.pop_back();
    // Counted after conversion to PC codes and without trailing blanks, since these are what the
    // file's 14 places have to hold.
    if (pc.size() > 14) return Error("text of " + std::to_string(pc.size()) + " characters; at most 14 fit");
    out = pc;
  }

  // Sets a and b only when both frequencies are good; otherwise it reports one error and leaves
  // them alone.
  bool Pair(std::string_view value, uint16_t& a, uint16_t& b) {
    const std::vector<std::string_view> words = Words(value);
    if (words.size() != 2) {
      Error("expected two frequencies in MHz");
      return false;
    }
    std::string why;
    const std::optional<uint16_t> fa = ParseFrequency(words[0], why);
    // The second word is read only if the first was good, so why keeps the message for the first
    // bad one.
    const std::optional<uint16_t> fb = fa ? ParseFrequency(words[1], why) : std::nullopt;
    if (!fa || !fb) {
      Error(why);
      return false;
    }
    a = *fa;
    b = *fb;
    return true;
  }

  void Features(std::string_view value) {
    if (value == "none") return;
    for (std::string_view w : Words(value)) {
      const std::optional<long> bit = ParseInteger(w);
      if (!bit || *bit > 15) return Error("feature bits are numbered 0 to 15, not \"" + std::string(w) + "\"");
      // "0 3 15" gives 1 + 8 + 32768 = 0x8009; naming a bit twice changes nothing.
      model_.features = static_cast<uint16_t>(model_.features | (1u << *bit));
    }
  }

  void Record(std::string_view value) {
    const std::vector<std::string_view> words = Words(value);
    if (words.size() > 16) return Error("a model record holds at most 16 bytes");
    for (size_t i = 0; i < words.size(); ++i) {
      // The added prefix makes ParseInteger read hex, so "0A" gives 10 and "10" gives 16. A single
      // digit is taken too.
      const std::optional<long> b = words[i].size() <= 2 ? ParseInteger("0x" + std::string(words[i])) : std::nullopt;
      if (!b) return Error("record bytes are two hex digits each, not \"" + std::string(words[i]) + "\"");
      model_.record[i] = static_cast<uint8_t>(*b);
    }
  }

  void Error(const std::string& message) { diag_.Error(line_, message); }

  Diagnostics& diag_;
  ModelList list_;
  Block block_ = Block::None;
  ModelBlock model_;
  // The keys seen in the current model, for finding both repeated and missing ones.
  std::set<std::string> given_;
  int set_ = 0;
  int pairs_ = 0;
  int line_ = 0;
};

}  // namespace

// A new Parser for each call, so nothing carries over from one source to the next.
ModelList ParseModelList(const std::string& text, Diagnostics& diag) { return Parser(diag).Run(text); }
