/*
 * Each scenario runs in a forked child that shares nothing with the parent afterwards except four
 * files in a temporary directory: raw device output, reported numbers, a failure text and captured
 * printing. The parent names these files before the fork, polls until the child ends or its time
 * is up, then reads them into the result and deletes the directory. In the child, the waiting
 * methods poll the growing output file, and a wait that runs out ends the process at once. The
 * environment must be set before the body starts SDL, and the parent reads the files after the
 * child has been collected.
 */
#include "tests/audio/scenario.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/files.h"

namespace brask::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Appends the whole frames of the file beyond those already in `samples`.
void appendSamples(const std::string& path, std::vector<std::int16_t>& samples) {
    std::ifstream in(path, std::ios::binary);
    // The samples already held mark the read position, two bytes each. A file that does not exist
    // yet yields no bytes, so `samples` stays as it is.
    in.seekg(static_cast<std::streamoff>(samples.size() * 2));
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = samples.size();
    // Ten new bytes give 10 / 4 * 2 = 4 samples. The two bytes left over are not lost: the next
    // call seeks from the sample count and reads them again with the rest of their frame.
    samples.resize(start + bytes.size() / 4 * 2);
    for (std::size_t i = start; i < samples.size(); ++i) {
        auto low = static_cast<unsigned char>(bytes[2 * (i - start)]);
        auto high = static_cast<unsigned char>(bytes[2 * (i - start) + 1]);
        samples[i] = static_cast<std::int16_t>(low | (high << 8));  // the device format: little end first
    }
}

// Runs in the child before the body. Variables inherited from the caller's shell are cleared
// first, so that they cannot redirect the device; the scenario's own values are then set over a
// clean state.
void prepareChildEnvironment(const ScenarioSetup& setup, const std::string& outputPath) {
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_AUDIO_DRIVER", "SDL_DISKAUDIOFILE",
                             "SDL_DISKAUDIODELAY", "AUDIODEV"}) {
        unsetenv(name);
    }
    if (!setup.driver.empty()) setenv("SDL_AUDIODRIVER", setup.driver.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", outputPath.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", std::to_string(setup.diskDelayMs).c_str(), 1);
}

}  // namespace

std::size_t Scenario::outputFrames() const {
    struct stat info {};
    // Until the device has created the file, the count is zero, which lets the waits begin before
    // any output exists.
    if (stat(outputPath_.c_str(), &info) != 0) return 0;
    return static_cast<std::size_t>(info.st_size) / 4;
}

const std::vector<std::int16_t>& Scenario::readOutput() {
    // The reference is to the one growing buffer, so a later call changes what an earlier caller
    // still holds.
    appendSamples(outputPath_, output_);
    return output_;
}

void Scenario::waitForFrames(std::size_t frames, double seconds) const {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (outputFrames() < frames) {
        // The count is tested before the clock, so a target already met succeeds even when the
        // time is up.
        if (Clock::now() > deadline) {
            fail("the device wrote " + std::to_string(outputFrames()) + " frames in " +
                 std::to_string(seconds) + " s, waited for " + std::to_string(frames));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void Scenario::waitUntil(const std::function<bool(const std::vector<std::int16_t>&)>& done,
                         const std::string& what, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    // `done` gets the whole output at every poll, not just the new part; a costly predicate should
    // remember how far it has looked.
    while (!done(readOutput())) {
        if (Clock::now() > deadline) fail("gave up after " + std::to_string(seconds) + " s: " + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void Scenario::report(std::int64_t value) const {
    // Opening and closing the file for each value puts it on disk at once, so it survives a child
    // that is killed later.
    std::ofstream out(valuesPath_, std::ios::app);
    out << value << '\n';
}

void Scenario::fail(const std::string& why) const {
    // The temporary stream closes at the end of this statement. That must come before _exit, which
    // runs no destructors and would drop buffered text.
    std::ofstream(failurePath_) << why;
    _exit(2);
}

int ScenarioResult::printedLines() const {
    int lines = 0;
    for (char c : printed) lines += c == '\n';
    // A last line without a newline still counts: "a\nb" is two lines.
    if (!printed.empty() && printed.back() != '\n') ++lines;
    return lines;
}

ScenarioResult runScenario(const ScenarioSetup& setup, const std::function<void(Scenario&)>& body) {
    std::string directoryTemplate = (fs::temp_directory_path() / "brask-audio-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, hence the mutable string,
    // which holds the real path afterwards.
    if (mkdtemp(directoryTemplate.data()) == nullptr) {
        ScenarioResult failed;
        failed.failure = "cannot make a temporary directory";
        return failed;
    }
    fs::path directory = directoryTemplate;
    std::string outputPath = (directory / "output.raw").string();
    std::string valuesPath = (directory / "values.txt").string();
    std::string failurePath = (directory / "failure.txt").string();
    std::string printedPath = (directory / "printed.txt").string();

    // Text still buffered here would be copied into the child by fork and appear in its captured
    // output too.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int printed = open(printedPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(printed, STDOUT_FILENO);
        dup2(printed, STDERR_FILENO);
        close(printed);
        prepareChildEnvironment(setup, outputPath);
        Scenario scenario(outputPath, valuesPath, failurePath);
        body(scenario);
        // _exit does not flush stdio, so the body's buffered printing is written out here; _exit
        // itself keeps the child from running exit handlers and static destructors inherited from
        // the test process.
        std::fflush(nullptr);
        _exit(0);
    }

    ScenarioResult result;
    int status = 0;
    auto deadline = Clock::now() + std::chrono::duration<double>(setup.timeoutSeconds);
    bool exited = false;
    while (child > 0 && !exited) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            exited = true;
        } else if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            // The blocking wait collects the killed child, so no zombie remains and the files have
            // stopped changing before they are read.
            waitpid(child, &status, 0);
            result.failure = "the scenario did not end within " +
                             std::to_string(setup.timeoutSeconds) + " s and was killed";
            exited = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (child < 0) result.failure = "fork failed";
    if (exited && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    // A timeout or fork failure recorded above takes precedence over the child's own text.
    if (result.failure.empty()) result.failure = readFile(failurePath);
    std::istringstream values(readFile(valuesPath));
    for (std::int64_t value; values >> value;) result.values.push_back(value);
    // A runaway device (a child that stopped waiting sensibly) would leave gigabytes to analyse.
    constexpr std::uintmax_t largestOutputBytes = 600ull * 44100 * 4;
    std::error_code sizeError;
    std::uintmax_t outputBytes = fs::file_size(outputPath, sizeError);
    // The limit is 105,840,000 bytes. Beyond it `output` stays empty; a missing file goes to the
    // other branch and gives an empty output without a failure.
    if (!sizeError && outputBytes > largestOutputBytes) {
        if (result.failure.empty()) {
            result.failure = "the device wrote " + std::to_string(outputBytes / (44100 * 4)) +
                             " s of audio; more than 600 s is not analysed";
        }
    } else {
        appendSamples(outputPath, result.output);
    }
    result.printed = readFile(printedPath);
    std::error_code ignored;
    // The error_code form does not report a failed deletion by throwing, so the result still
    // reaches the caller.
    fs::remove_all(directory, ignored);
    return result;
}

}  // namespace brask::test
