/*
 * Covers the radio bus packets in three layers: requests turned into line characters, reply
 * characters turned back into bytes, and whole exchanges with their retries. The first two call
 * EncodePacket and DecodeReply on plain memory. The exchange tests give Line() a responder or a
 * fault, which has to be in place before ExchangePacket runs, and then compare what the line
 * recorded with what landed in buffer_. A failed attempt is repeated up to five attempts in all,
 * and a failed exchange must leave the buffer untouched.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "line_fixture.h"

namespace {

std::string Encode(const std::vector<uint8_t>& data, uint16_t address, uint16_t count, uint16_t opcode) {
  std::array<uint8_t, kFrameBufferSize> chars{};
  const size_t n = EncodePacket(chars, data, address, count, opcode, kLeadByte);
  return std::string(chars.begin(), chars.begin() + static_cast<long>(n));
}

// After the lead byte each byte goes out as two characters, 0x30 plus a nibble, so B is ";" and D
// is "=". The order is opcode word, count, address, data, checksum. In the second example 0x79 +
// 0x02 + 0xB6 + 0x0D is 0x13E; its low byte 0x3E needs 0xC2 to reach zero, sent as "<2".
TEST(EncodePacketTest, WorkedExamplesAreExactOnTheLine) {
  // The literal is split after \x04 because a hex escape would also swallow the digits that follow
  // it.
  EXPECT_EQ(Encode({}, 0x0000, 0, 0x21), "\x04" "0021000000=?");
  EXPECT_EQ(Encode({}, 0xB60D, 2, 0x79), "\x04" "007902;60=<2");
}

TEST(EncodePacketTest, LengthFollowsTheDataAndTheCountByteIsSentAsGiven) {
  // One lead character and six bytes of two characters make 13; the 17 data bytes below add 34,
  // which gives 47.
  EXPECT_EQ(Encode({}, 0, 0, 0x23).size(), 13u);
  const std::vector<uint8_t> data(17, 0xA5);
  // 0x33 is 51, not the 17 bytes passed, so a count derived from the data would show up as "11".
  const std::string frame = Encode(data, 0xB667, 0x33, 0x59);
  ASSERT_EQ(frame.size(), 47u);
  EXPECT_EQ(frame.substr(5, 2), "33");           // count byte, not d
  EXPECT_EQ(frame.substr(7, 4), ";66" "7");      // address high byte first
  uint8_t sum = 0;
  for (size_t i = 1; i < frame.size(); i += 2) {
    sum = static_cast<uint8_t>(sum + DecodePair(static_cast<uint8_t>(frame[i]), static_cast<uint8_t>(frame[i + 1])));
  }
  EXPECT_EQ(sum, 0) << "header, data and checksum add up to zero";
  EXPECT_EQ(Encode({}, 0, 0x1234, 0x0179).substr(1, 6), "017934") << "opcode word's high byte, count's low byte";
}

// Decodes into a buffer prefilled with 0xEE, so that a byte left alone can be told from one
// written as zero.
class DecodeReplyTest : public ::testing::Test {
 protected:
  BusStatus Decode(const std::string& frame) {
    return DecodeReply(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()),
                       buffer_);
  }
  std::array<uint8_t, 24> buffer_ = Filled();
  static std::array<uint8_t, 24> Filled() {
    std::array<uint8_t, 24> b{};
    b.fill(0xEE);
    return b;
  }
};

TEST_F(DecodeReplyTest, HeaderAndDataLandAfterByteZero) {
  EXPECT_EQ(Decode(ScriptedLine::ReplyFrame('y', 0xB600, {0x00, 0x41, 0x42})), BusOk);
  // Index 0 stays free, 1 and 2 hold the opcode word, 3 the count, 4 and 5 the address, and data
  // starts at 6. The checksum is verified but not stored, hence the 0xEE at index 9.
  const std::vector<uint8_t> want = {0xEE, 0x00, 'y', 3, 0xB6, 0x00, 0x00, 0x41, 0x42, 0xEE};
  EXPECT_EQ(std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + 10), want);
}

TEST_F(DecodeReplyTest, ReplyWithoutDataWritesOnlyTheHeader) {
  EXPECT_EQ(Decode(ScriptedLine::ReplyFrame('!', 0, {})), BusOk);
  EXPECT_EQ(buffer_[0], 0xEE);
  EXPECT_EQ(buffer_[2], '!');
  EXPECT_EQ(buffer_[6], 0xEE);
}

TEST_F(DecodeReplyTest, FailuresLeaveTheBufferAlone) {
  std::string outOfRange = ScriptedLine::ReplyFrame('y', 0, {0x10});
  outOfRange[12] = 'A';  // not "0".."?": decoded modulo 256, and the checksum no longer holds
  // The data byte 10 as "0@": modulo 256 the same byte, the checksum holds,
  // but no radio sends it so.
  std::string sameByte = ScriptedLine::ReplyFrame('y', 0, {0x10});
  ASSERT_EQ(sameByte.substr(11, 2), "10");
  // "@" is 0x40, sixteen above "0", so the pair comes to 0 * 16 + 16 = 0x10. The sum cannot notice
  // this; only a check of the characters themselves can.
  sameByte.replace(11, 2, "0@");
  // In the first row header and data add up to 0x7E, so the checksum would have to be 0x82, not
  // 0x00. The Nak row has a good checksum and still fails. The last row has one character too
  // many, which leaves half a pair.
  const struct {
    std::string frame;
    BusStatus status;
  } cases[] = {
      {ScriptedLine::ReplyFrame('y', 0, {1, 2}, 0x00), BusBadChecksum},
      {ScriptedLine::ReplyFrame(kNakCode, 0, {}), BusNak},
      {outOfRange, BusBadChecksum},
      {sameByte, BusBadChecksum},
      {ScriptedLine::ReplyFrame('y', 0, {0x10}) + "0", BusBadChecksum},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.frame), c.status) << c.frame;
    EXPECT_EQ(buffer_, Filled()) << c.frame;
  }
}

TEST_F(DecodeReplyTest, ALongReplyNeverWritesPastTheBuffer) {
  // The span covers 7 of these 8 bytes: the header takes indexes 1 to 5 and one data byte fits at
  // 6. The other 199 are dropped and the status is still BusOk, so the status does not tell a
  // caller that data was cut. small[7] is the guard behind the span.
  std::array<uint8_t, 8> small{};
  const std::string frame = ScriptedLine::ReplyFrame('y', 0, std::vector<uint8_t>(200, 0x77));
  EXPECT_EQ(DecodeReply(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()),
                        std::span<uint8_t>(small).first(7)),
            BusOk);
  EXPECT_EQ(small[6], 0x77);
  EXPECT_EQ(small[7], 0x00);
}

// Whole exchanges over the scripted line.
class ExchangeTest : public LineTest {
 protected:
  // Reads get a status byte and 0x5A; every other command an empty reply.
  void AnswerReads() {
    Line().responder = [](const Request& r) {
      Response reply;
      const uint8_t op = static_cast<uint8_t>(r.opcode);
      reply.chars = ScriptedLine::ReplyFrame(op, r.address, op == 'y' ? std::vector<uint8_t>{0x00, 0x5A}
                                                                       : std::vector<uint8_t>{});
      return reply;
    };
  }
  BusStatus Exchange() {
    BusStatus status = BusNoProgram;
    ExchangePacket(status, buffer_, 0xB60D, 2, 'y', kLeadByte, 0);
    return status;
  }
  std::array<uint8_t, 16> buffer_{};
};

TEST_F(ExchangeTest, AnsweredReadUnpacksTheReplyInOneAttempt) {
  AnswerReads();
  EXPECT_EQ(Exchange(), BusOk);
  EXPECT_EQ(Line().requests.size(), 1u);
  EXPECT_EQ(Line().sent, std::string("\x04" "007902;60=<2"));
  EXPECT_EQ(buffer_[2], 'y');
  EXPECT_EQ(buffer_[7], 0x5A);
  EXPECT_EQ(Line().exchanges, 1);
  EXPECT_FALSE(Line().inExchange);
  EXPECT_EQ(Line().waitsOutsideExchange, 0u);
}

TEST_F(ExchangeTest, SendsTheCallersDataBytes) {
  AnswerReads();
  // The buffer serves both directions: data to send is taken from index 0 on, while a reply is
  // stored from index 1 on.
  buffer_[0] = 0x00;
  buffer_[1] = 0x33;
  BusStatus status = BusNoProgram;
  ExchangePacket(status, buffer_, 0, 2, '.', kLeadByte, 2);
  EXPECT_EQ(status, BusOk);
  ASSERT_EQ(Line().requests.size(), 1u);
  EXPECT_EQ(Line().requests[0].data, (std::vector<uint8_t>{0x00, 0x33}));
}

// status is both the fault to set up and the result expected; requests counts complete frames, so
// it is 0 when no attempt got a whole frame out.
struct AttemptCase {
  const char* name;
  BusStatus status;
  size_t requests;
};

void PrintTo(const AttemptCase& c, std::ostream* os) { *os << c.name; }

// Each fault made permanent; the exchange gives up with its status.
class PersistentFaultTest : public ExchangeTest, public ::testing::WithParamInterface<AttemptCase> {
 protected:
  // Builds a good reply and then spoils it in the one way that leads to the wanted status. The
  // full reply has 17 characters, 13 plus two for each of the 2 data bytes, so cutting it to 9
  // ends it in mid-frame.
  void Inject(BusStatus fault) {
    Line().responder = [fault](const Request& r) {
      Response reply;
      const uint8_t op = static_cast<uint8_t>(r.opcode);
      reply.chars = ScriptedLine::ReplyFrame(op, r.address, {0x00, 0x5A});
      switch (fault) {
        case BusNoReply: reply.chars.clear(); break;
        case BusCharTimeout: reply.chars.resize(9); break;
        case BusBadChecksum: reply.chars = ScriptedLine::ReplyFrame(op, r.address, {0x00, 0x5A}, 0x12); break;
        case BusParityError: reply.errors[3] = kLineStatusParityError; break;
        // A framing error counts as a collision, although the characters themselves still form a
        // good frame.
        case BusCollision: reply.errors[3] = kLineStatusFramingError; break;
        case BusNak: reply.chars = ScriptedLine::ReplyFrame(kNakCode, r.address, {}); break;
        default: break;
      }
      return reply;
    };
  }
};

TEST_P(PersistentFaultTest, GivesUpWithTheLastAttemptsStatus) {
  const AttemptCase c = GetParam();
  if (c.status == BusNoEcho) {
    AnswerReads();
    // The index runs on over all attempts. Losing the echo of characters 3, 7, 11, 15 and 19 stops
    // each attempt after 4 characters, so five attempts send 20 and no request is ever complete.
    for (size_t i = 0; i < 5; ++i) Line().echoFaults[4 * i + 3] = EchoFault::Lost;
  } else if (c.status == BusBusy) {
    AnswerReads();
    // A character every 7 clock units keeps the line from falling quiet, so not even the lead byte
    // is sent.
    for (int t = 1; t <= 20000; t += 7) Line().Arrive('z', t);
  } else {
    Inject(c.status);
  }
  buffer_.fill(0xEE);
  EXPECT_EQ(Exchange(), c.status);
  EXPECT_EQ(Line().requests.size(), c.status == BusNoEcho ? 0u : c.requests);
  EXPECT_EQ(Line().sent.size(), c.status == BusBusy ? 0u : (c.status == BusNoEcho ? 4u * 5 : 13u * 5));
  for (uint8_t b : buffer_) ASSERT_EQ(b, 0xEE) << "a failed exchange leaves the buffer alone";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PersistentFaultTest,
    ::testing::Values(AttemptCase{"NoReply", BusNoReply, 5}, AttemptCase{"CharTimeout", BusCharTimeout, 5},
                      AttemptCase{"BadChecksum", BusBadChecksum, 5}, AttemptCase{"Parity", BusParityError, 5},
                      AttemptCase{"Collision", BusCollision, 5}, AttemptCase{"Nak", BusNak, 5},
                      AttemptCase{"NoEcho", BusNoEcho, 0}, AttemptCase{"Busy", BusBusy, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ExchangeTest, FaultOnTheFirstAttemptIsRecoveredByTheSecond) {
  // The counter lives in the mutable lambda and lasts from one request to the next. The first
  // reply carries checksum 0x00 where 0x68 would be right.
  Line().responder = [calls = 0](const Request& r) mutable {
    Response reply;
    if (++calls > 1) reply.chars = ScriptedLine::ReplyFrame('y', r.address, {0x00, 0x5A});
    else reply.chars = ScriptedLine::ReplyFrame('y', r.address, {0x00, 0x5A}, 0x00);
    return reply;
  };
  EXPECT_EQ(Exchange(), BusOk);
  EXPECT_EQ(Line().requests.size(), 2u);
  EXPECT_EQ(buffer_[7], 0x5A);
}

// Replies that pass their checksum but do not answer the read of 0xB60D with
// count 2: each is refused as a corrupt reply, retried, and lands nothing.
struct WrongReplyCase {
  const char* name;
  uint8_t opcode;
  uint16_t address;
  std::vector<uint8_t> data;
};

class WrongReplyTest : public ExchangeTest, public ::testing::WithParamInterface<WrongReplyCase> {};

TEST_P(WrongReplyTest, IsACorruptReplyRetriedAndLeavesTheBufferAlone) {
  const WrongReplyCase c = GetParam();
  Line().responder = [c, calls = 0](const Request& r) mutable {
    Response reply;
    reply.chars = ++calls == 1 ? ScriptedLine::ReplyFrame(c.opcode, c.address, c.data)
                               : ScriptedLine::ReplyFrame('y', r.address, {0x00, 0x5A});
    return reply;
  };
  buffer_.fill(0xEE);
  EXPECT_EQ(Exchange(), BusOk);
  EXPECT_EQ(Line().requests.size(), 2u) << "retried once";
  EXPECT_EQ(buffer_[7], 0x5A);
  // With a count of 2 the data ends at index 7; the third byte of LongerReply, 0x5B, would land
  // here.
  EXPECT_EQ(buffer_[8], 0xEE) << "nothing lands past the bytes asked for";

  // Drops the two requests of the first half, so that the 5 below counts the second exchange
  // alone.
  Line().requests.clear();
  Line().responder = [c](const Request&) {
    Response reply;
    reply.chars = ScriptedLine::ReplyFrame(c.opcode, c.address, c.data);
    return reply;
  };
  buffer_.fill(0xEE);
  EXPECT_EQ(Exchange(), BusBadChecksum);
  EXPECT_EQ(Line().requests.size(), 5u);
  for (uint8_t b : buffer_) ASSERT_EQ(b, 0xEE);
}

// The first five rows each break one thing: the data length, the address or the opcode. The last
// row differs in all three, like a late answer to another command.
INSTANTIATE_TEST_SUITE_P(
    Replies, WrongReplyTest,
    ::testing::Values(WrongReplyCase{"ShortReply", 'y', 0xB60D, {0x00}},
                      WrongReplyCase{"LongerReply", 'y', 0xB60D, {0x00, 0x5A, 0x5B}},
                      WrongReplyCase{"NoData", 'y', 0xB60D, {}},
                      WrongReplyCase{"OtherAddress", 'y', 0xB60C, {0x00, 0x5A}},
                      WrongReplyCase{"OtherOpcode", 'Y', 0xB60D, {0x00, 0x5A}},
                      WrongReplyCase{"PreviousRequestsReply", '!', 0x0000, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// Nothing of the reply to a command that is not a read is used, so a radio
// may answer it with no data, with as many bytes as the count byte, or with as
// many as were sent; any other length is a corrupt reply.
struct CommandReplyCase {
  const char* name;
  uint8_t opcode;
  uint16_t count;
  uint16_t d;
  size_t replyData;
  BusStatus expected;
};

void PrintTo(const CommandReplyCase& c, std::ostream* os) { *os << c.name; }

class CommandReplyTest : public ExchangeTest, public ::testing::WithParamInterface<CommandReplyCase> {};

TEST_P(CommandReplyTest, DataLengthIsCheckedOnlyForSense) {
  const CommandReplyCase c = GetParam();
  Line().responder = [c](const Request& r) {
    Response reply;
    reply.chars = ScriptedLine::ReplyFrame(static_cast<uint8_t>(r.opcode), r.address, std::vector<uint8_t>(c.replyData));
    return reply;
  };
  buffer_.fill(0);
  buffer_[1] = 0x04;
  BusStatus status = BusNoProgram;
  ExchangePacket(status, buffer_, 0, c.count, c.opcode, kLeadByte, c.d);
  EXPECT_EQ(status, c.expected);
}

// With count 0x33 and d 2 the accepted lengths are 0, 51 and 2, so 1 is refused. For "!" both are
// 0, which leaves 0 as the only good length. The 51 bytes are accepted although buffer_ has room
// for just 16.
INSTANTIATE_TEST_SUITE_P(
    Replies, CommandReplyTest,
    ::testing::Values(CommandReplyCase{"NoData", '.', 0x33, 2, 0, BusOk},
                      CommandReplyCase{"CountBytes", '.', 0x33, 2, 0x33, BusOk},
                      CommandReplyCase{"SentBytes", '.', 0x33, 2, 2, BusOk},
                      CommandReplyCase{"OneByte", '.', 0x33, 2, 1, BusBadChecksum},
                      CommandReplyCase{"StopWithData", '!', 0, 0, 1, BusBadChecksum}),
    [](const auto& test) { return std::string(test.param.name); });

// A reply left over from an earlier exchange is on the line before the request:
// it is dropped, and the request's own reply is the one taken.
TEST_F(ExchangeTest, InputLeftFromAnEarlierExchangeIsDroppedBeforeTheRequest) {
  AnswerReads();
  // The old reply matches the request in opcode, address and length, so no check of the reply
  // could refuse it. Only its 0x11 in place of 0x5A tells the two apart.
  for (const char ch : ScriptedLine::ReplyFrame('y', 0xB60D, {0x00, 0x11})) Line().Arrive(static_cast<uint8_t>(ch), 0);
  EXPECT_EQ(Exchange(), BusOk);
  EXPECT_EQ(Line().requests.size(), 1u);
  EXPECT_EQ(buffer_[7], 0x5A);
}

TEST_F(ExchangeTest, EveryAttemptSendsTheSameFrame) {
  Line().responder = [](const Request&) { return Response{}; };
  EXPECT_EQ(Exchange(), BusNoReply);
  ASSERT_EQ(Line().requests.size(), 5u);
  for (const Request& r : Line().requests) EXPECT_EQ(r.frame, "007902;60=<2");
}

}  // namespace
