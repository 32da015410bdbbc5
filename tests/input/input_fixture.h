// The input tests' fixture: the library started in a window on the headless
// host, in a directory of its own, with pads plugged before start-up as a
// test asks; keys pressed by their DirectInput code. Teardown lets go of
// every key, pad and fault.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "movra.h"
#include "platform/host/headless.h"
#include "support/core_fixture.h"

namespace inputtest {

using platform::headless::InputStep;

inline platform::HostPad Pad(const char* name, int axes = 2, int buttons = 32, unsigned char guidByte = 0x5A) {
    platform::HostPad p;
    p.name = name;
    std::memset(p.guid, guidByte, sizeof p.guid);
    p.axes = axes;
    p.buttons = buttons;
    return p;
}

class Input : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        platform::headless::ClearInputFaults();
        ChangeWindowMode(1);
        SetNoGraphicsMode(1);
        SetRunInBackground(1);
    }
    void TearDown() override {
        if (started_) ShutDownLibrary();
        for (int32_t id : pads_) platform::headless::UnplugPad(id);
        platform::headless::ClearInputFaults();
        platform::headless::SetClockTick(50);
        // Focus leaving releases every key.
        platform::headless::SetFocus(false);
        platform::headless::SetFocus(true);
        SetUserWindowHook(nullptr);
        SetRunInBackground(0);
        SetNoGraphicsMode(0);
        TempDirTest::TearDown();
    }
    int32_t Plug(const platform::HostPad& pad) {
        int32_t id = platform::headless::PlugPad(pad);
        pads_.push_back(id);
        return id;
    }
    void Start() {
        ASSERT_EQ(StartUpLibrary(), 0);
        started_ = true;
    }
    static void Key(int code, bool down) {
        platform::headless::KeyByCode(code, down);
        // A new tick, so that a read sees the key even without the event.
        platform::headless::AdvanceClock(1);
    }
    // The log as lines without their time stamps (tabs kept).
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::string log = Log();
        size_t at = 0;
        while (at < log.size()) {
            size_t end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            std::string line = log.substr(at, end - at);
            size_t colon = line.find(':');
            if (colon != std::string::npos && colon > 0 && line.find_first_not_of("0123456789") == colon)
                line = line.substr(colon + 1);
            lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // Indent level (tabs) of the first line holding `text`, or -1.
    int IndentOf(const std::string& text) const {
        for (const std::string& l : LogLines())
            if (l.find(text) != std::string::npos) return int(l.find_first_not_of('\t'));
        return -1;
    }
    bool started_ = false;
    std::vector<int32_t> pads_;
};

}  // namespace inputtest
