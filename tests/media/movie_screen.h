// The movie suites' fixture: the fixture files made, the software path's
// screen, media faults cleared around each test and every media object
// released at its end; readers of the frame a graph shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "movie_fixtures.h"
#include "movra.h"
#include "platform/movie/media_objects.h"
#include "support/screen_fixture.h"

namespace movietest {

class MovieScreen : public screentest::SoftwareScreen {
protected:
    void SetUp() override {
        FixtureDir();
        SoftwareScreen::SetUp();
        platform::ResetMediaFaults();
    }
    void TearDown() override {
        platform::ResetMediaFaults();
        SoftwareScreen::TearDown();
        EXPECT_EQ(platform::LiveMediaObjects(), 0);
    }
    // The frame number the graph shows (-1 the flash).
    int Shown(int graph) {
        int pitch = 0;
        void* bits = nullptr;
        EXPECT_EQ(LockGraphPixels(graph, &pitch, &bits), 0);
        int n = SpelledFrame(static_cast<const uint8_t*>(bits), pitch, GetScreenColorBits() / 8);
        UnlockGraphPixels(graph);
        return n;
    }
    // One frame of a program: draw the graph, present.
    void Frame(int graph) {
        DrawGraph(0, 0, graph, 0);
        PresentScreen();
        PumpMessages();
    }
};

}  // namespace movietest
