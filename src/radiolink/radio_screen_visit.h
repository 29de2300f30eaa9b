// One visit of a radio screen (alignment or radio information): the one
// owner of what must happen to the radio on the way out. Whichever way the
// screen ends (its keys, the transmit time-out, an end signal, a lost
// terminal, a critical error's "terminate", a radio that has gone) the visit
// de-keys the transmitter, settles the screen's block and checksum, resets
// the radio and puts the line back to 1200 bits per second. Screens describe
// their opening and their keys inside Run; they never repeat these rules.
//
// The visit also makes sure that the radio written to is the one identified:
// before its first write, after any exchange that failed and after the
// line's device was opened again, it reads the radio's serial number again,
// at the line's speed and then at the other one (a radio that restarted is
// back at 1200). Another radio, or one that cannot be read, gets no write at
// all, and the technician is told what of this visit's radio is left apart.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "radiolink/radio_memory_map.h"

// A write of the screen's block that began and was not verified: the block's
// name ("Band Limits") and the archive that holds it as it was read ("" when
// none does). An empty block name: no write is open.
struct OpenWrite {
  std::string block;
  std::string archive;
};

enum class LinkOpening {
  RadioSpeedFirst,  // low-port and radio information screens
  StopFirst,        // battery threshold and signal strength screens
};

class RadioScreenVisit {
 public:
  explicit RadioScreenVisit(LinkOpening opening);
  ~RadioScreenVisit();
  RadioScreenVisit(const RadioScreenVisit&) = delete;
  RadioScreenVisit& operator=(const RadioScreenVisit&) = delete;

  // Identifies a radio found to be another one on an earlier visit, opens
  // the link, runs body (the screen's opening and its key loop) and then
  // the exit rules, however body ends. An end request (EndRequested) goes on
  // unwinding once the radio is safe.
  void Run(const std::function<void()>& body);

  // How the screen's block is settled (a write that did not go through made
  // whole again, or the technician told), its length in bytes, which the
  // time allowed to end the program counts, and what write of it is open.
  void SettleWith(std::function<bool()> settle, int blockLength, std::function<OpenWrite()> open = nullptr);
  // A write of the screen's block began and was not verified.
  bool WriteOpen() const { return open_ && !open_().block.empty(); }
  // A screen that keys the transmitter on channel and reports it (its
  // transmitter line): the way out de-keys it the same way.
  void ReportKeyingOn(int channel);

  // The first step of F10 or Esc: the block settled now, so that the
  // decision to leave is made on what the radio then holds. True when
  // nothing was pending or it went through.
  bool SettleNow();
  // The radio stopped answering (its serial number could not be read).
  bool RadioGone() const { return gone_; }
  // The radio stopped answering at the line's speed and was found again at
  // the other (it restarted, or fell back to 1200), or answered again after
  // it was silent at both: its block was settled, and nothing else is
  // written in this visit.
  bool RadioRestarted() const { return restarted_; }
  // Tells the technician that the radio does not answer and the screen is
  // left without knowing what it holds.
  void WarnLeavingWithoutRadio();

  // A serial number about to be programmed counts as this radio's too
  // (a write that stops part-way leaves it in the radio).
  void AcceptSerial(const std::string& serial);
  // The radio's serial number was programmed and verified.
  void SerialProgrammed(const std::string& serial);

  // Before a write: true when the radio is the one identified. Otherwise
  // false with a message; no write may follow.
  bool MayWrite();

 private:
  bool CheckRadio();
  bool ReadSerialAtEitherSpeed(std::string& serial);
  void SettleRestartedRadio();
  bool Settle();
  void TellLeftApart();
  void Exit(bool ending);
  void Dekey(bool ending);
  void PublishEndAllowance(bool ending);

  LinkOpening opening_;
  std::function<bool()> settle_;
  std::function<OpenWrite()> open_;
  int blockLength_ = 0;
  int transmitterChannel_ = 0;
  bool reportsKeying_ = false;
  bool confirmed_ = false;
  bool wrongRadio_ = false;
  bool gone_ = false;
  bool restarted_ = false;
  bool settling_ = false;
  bool leftApartTold_ = false;
  uint32_t failuresSeen_ = 0;
  // IdleSpells when the radio's serial number was last found its own.
  uint32_t idleSpellsSeen_ = 0;
  std::string expected_;
  std::vector<std::string> accepted_;
  RadioScreenVisit* outer_ = nullptr;
};

// The visit of the radio screen now open, or nullptr.
RadioScreenVisit* CurrentRadioVisit();
// Before any write to the radio: RadioScreenVisit::MayWrite of the visit
// open; true outside a visit.
bool RadioVisitAllowsWrite();

// A radio found to be another one than the radio identified: the next visit
// identifies it first (and so archives it before any write).
bool RadioIdentityStale();
void ResetRadioScreenVisitState();

// The time the link needs at its present speed for this many exchanges
// carrying this many data bytes in all, with room for retries and lost
// replies: what the program asks for to end safely.
int LinkAllowanceMs(int exchanges, int dataBytes);
// The radio left safe at the program's end, outside any visit (an end in
// the middle of the identification, a screen whose reset did not go
// through, a screen left with its radio gone): de-keyed when a key command
// went out, a write left open settled when the radio that answers is the
// one written to (SettleWriteLeftOpen), reset when it was told anything
// since its last reset, the last reset failed or a write was left open, and
// at 1200. True when it is left de-keyed and reset (or was owed neither);
// false for a radio that did not answer it.
bool MakeRadioSafeAtEnd();
