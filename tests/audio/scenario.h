// Runs audio scenarios in child processes, so that each starts with a clean environment and a fresh
// SDL, and collects what the child wrote to its output device (SDL's disk driver), what it printed,
// and the numbers it reported. Parent side: the test's thread; child side: the child's main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brask::test {

struct ScenarioSetup {
    // SDL_AUDIODRIVER for the child; empty leaves it unset, so SDL probes the system's drivers.
    std::string driver = "disk";
    // SDL_DISKAUDIODELAY in milliseconds per device buffer: 0 runs about 270 times faster than
    // real time, a few milliseconds slow it to a pace the decode worker keeps up with easily.
    int diskDelayMs = 0;
    double timeoutSeconds = 60.0;
};

// The child's view.
class Scenario {
public:
    explicit Scenario(std::string outputPath, std::string valuesPath, std::string failurePath)
        : outputPath_(std::move(outputPath)), valuesPath_(std::move(valuesPath)),
          failurePath_(std::move(failurePath)) {}

    // Stereo frames the device has written so far.
    std::size_t outputFrames() const;
    // Everything written so far, interleaved 16-bit stereo. Only what was added since the last call
    // is read from the file.
    const std::vector<std::int16_t>& readOutput();
    // Waits (polling) until `frames` frames are written; ends the child as failed after `seconds`.
    void waitForFrames(std::size_t frames, double seconds = 20.0) const;
    // Waits until `done` holds for the output so far, checked every few milliseconds.
    void waitUntil(const std::function<bool(const std::vector<std::int16_t>&)>& done,
                   const std::string& what, double seconds = 20.0);

    void report(std::int64_t value) const;
    [[noreturn]] void fail(const std::string& why) const;

private:
    std::string outputPath_;
    std::string valuesPath_;
    std::string failurePath_;
    std::vector<std::int16_t> output_;  // read so far, whole frames only
};

struct ScenarioResult {
    int exitStatus = -1;               // the child's exit status; -1 when it did not exit normally
    std::string failure;               // set by Scenario::fail, or when the child had to be killed
    std::vector<std::int64_t> values;  // in the order reported
    std::vector<std::int16_t> output;  // interleaved stereo, as written by the disk driver
    std::string printed;               // everything the child wrote to standard output and error

    std::size_t outputFrames() const { return output.size() / 2; }
    int printedLines() const;
};

// Forks, sets the environment, runs `body` in the child and ends the child with status 0 unless
// `body` ends the process itself. Nothing of SDL may have been started in the calling process.
ScenarioResult runScenario(const ScenarioSetup& setup, const std::function<void(Scenario&)>& body);

}  // namespace brask::test
