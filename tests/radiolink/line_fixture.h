// A headless platform whose serial ports are a ScriptedLine, with the link's
// state reset and the radio port at 1200 bits per second, 7E1.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "files/configuration.h"
#include "platform/headless/headless_platform.h"
#include "radiolink/bus_packet.h"
#include "radiolink/serial_driver.h"
#include "scripted_line.h"

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto line = std::make_unique<ScriptedLine>();
    line_ = line.get();
    platform_.SetSerial(std::move(line));
    SetPlatform(&platform_);
    gConfig = ConfigRecord{};
    ResetSerialDriverState();
    ResetPacketLayerState();
    SetBusSpeed(1200, kLineControl7E1);
    line_->writes.clear();
  }
  void TearDown() override { SetPlatform(nullptr); }

  ScriptedLine& Line() { return *line_; }

  HeadlessPlatform platform_;
  ScriptedLine* line_ = nullptr;
};
