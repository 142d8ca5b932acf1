/*
 * Checks the two event sources of a run by draining each over a queue that stands in for the
 * window and comparing the messages in order. ScriptEvents puts the script's own messages ahead of
 * the window's, while RecordingEvents passes everything through and writes a line for an Escape.
 * The player and recorder behind them are real ones, so how far the player has got in its script
 * decides what may be given.
 */
#include "app/run_sources.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "app/script.h"
#include "whole_run_support.h"

namespace {

// The window's messages, from a queue.
class QueuedEvents final : public EventSource {
  public:
    bool nextEvent(SystemEvent& event) override {
        if (queue.empty()) {
            return false;
        }
        event = queue.front();
        queue.pop_front();
        return true;
    }
    std::deque<SystemEvent> queue;
};

// Every event the source gives until it has none.
std::vector<SystemEvent> drain(EventSource& source) {
    std::vector<SystemEvent> events;
    SystemEvent event{};
    // The first false ends this loop, not the source: a later drain of the same object picks up
    // what has arrived since.
    while (source.nextEvent(event)) {
        events.push_back(event);
    }
    return events;
}

using Events = std::vector<SystemEvent>;
constexpr SystemEvent Esc = SystemEvent::EscapeReleased;
constexpr SystemEvent Close = SystemEvent::CloseRequested;
constexpr SystemEvent Other = SystemEvent::Other;
constexpr SystemEvent Active = SystemEvent::Activated;

} // namespace

TEST(ScriptEvents, TheScriptsMessagesComeFirstAndTheWindowsEscapeIsAKey) {
    struct Case {
        const char* script;
        Events window;
        Events expected;
    };
    // The script's esc arrives as Esc, but the window's own Esc comes out as Other. Each script
    // ends in an F that is not sampled here, so no closing message is added.
    const Case cases[] = {
        {"esc\nF\n", {Esc, Active}, {Esc, Other, Active}},
        {"close\nF\n", {}, {Close}},
        {"esc\nesc\nF\n", {Close}, {Esc, Esc, Close}},
        {"F\n", {Other}, {Other}},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        ASSERT_TRUE(parseScript(c.script, "test", script, error)) << error;
        ScriptPlayer player(script);
        QueuedEvents window;
        window.queue.assign(c.window.begin(), c.window.end());
        ScriptEvents events(player, window);
        EXPECT_EQ(drain(events), c.expected) << c.script;
    }
}

TEST(ScriptEvents, AScriptWithNoFrameLeftClosesTheWindowOnce) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(parseScript("F\nesc\n", "test", script, error)) << error;
    ScriptPlayer player(script);
    QueuedEvents window;
    ScriptEvents events(player, window);
    EXPECT_EQ(drain(events), Events{}) << "a frame is waiting";
    InputFrame frame{};
    // Sampling uses up the F, which lets the esc behind it through; with no frame left, one Close
    // follows.
    player.sample(frame);
    EXPECT_EQ(drain(events), (Events{Esc, Close}));
    window.queue = {Active};
    EXPECT_EQ(drain(events), (Events{Active})) << "closed once only";
}

TEST(RecordingEvents, EveryEscapeGivenIsRecordedAndEveryMessagePassedOn) {
    const wholerun::RunDirectory directory("recording-events");
    Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open("recorded.txt", error)) << error;
    QueuedEvents window;
    window.queue = {Esc, Other, Active, Esc, Close};
    RecordingEvents events(window, recorder);
    EXPECT_EQ(drain(events), (Events{Esc, Other, Active, Esc, Close}));
    recorder.close();
    // Two lines for the two Esc; Other, Active and Close leave nothing in the file.
    EXPECT_EQ(wholerun::readFile("recorded.txt"), "esc\nesc\n");
}
