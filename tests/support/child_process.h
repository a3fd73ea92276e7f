// A program run for a test, in its own process, killed (SIGKILL) and reaped when the object goes if
// it is still running, and killed with the test process itself (parent-death signal).
//
//   ChildProcess child(path, {"full"}, {"DISPLAY=:5"});             // pipes on stdin, stdout, stderr
//   child.readLine(line, 2s); child.wait(status, 5s);
//
//   ChildProcess game(dir / "brask", {}, {"DISPLAY=:5"}, OutputFiles{dir});
//   const ChildEnd end = game.waitForEnd(5s);   // status, CPU seconds, peak resident kilobytes
//
//   const CommandRun run = runCommand("brask-tool check castle 2>&1");   // status, out, err
//
// With OutputFiles the child's standard output and error go to stdout.txt and stderr.txt in that
// folder and its input is /dev/null: a pipe nobody reads could block a long-running program. The
// constructor returns once the program has been executed (or has failed to be), so /proc shows the
// program, not the forked copy of the test. One ChildProcess is used from one thread. POSIX only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace brask::test {

// Where a child's standard output and error go instead of pipes.
struct OutputFiles {
    std::filesystem::path folder;
};

struct ChildEnd {
    bool ended = false;           // false: still running when the wait gave up (it is then killed)
    int exitStatus = -1;          // when it exited
    int signal = 0;               // when a signal ended it
    double cpuSeconds = 0;        // user + system, the whole run
    long peakKilobytes = 0;       // peak resident set of the program's own image (VmHWM); 0 if unseen
    std::chrono::milliseconds took{0};  // from the start of waitForEnd
};

class ChildProcess {
public:
    // `environment` entries "NAME=value" are set and "NAME" alone removes NAME; the rest is inherited.
    ChildProcess(const std::filesystem::path& path, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment = {});
    ChildProcess(const std::filesystem::path& path, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment, const OutputFiles& files);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next line of standard output without its newline; false on timeout or end of output.
    // Pipes only.
    bool readLine(std::string& line, std::chrono::milliseconds timeout);
    void writeLine(const std::string& line);
    void closeInput();
    void signal(int signalNumber) const;
    // Waits for the end; false on timeout (the child then runs on). `status` as from waitpid.
    bool wait(int& status, std::chrono::milliseconds timeout);
    // Waits up to `timeout` for the end, sampling the peak memory; kills the child if it is still
    // running then.
    ChildEnd waitForEnd(std::chrono::milliseconds timeout);
    // CPU seconds (user + system) used so far, from /proc; -1 once it has ended.
    double cpuSecondsSoFar() const;
    // Everything written on standard output (with OutputFiles) or standard error so far; after the
    // end, all of it.
    std::string output() const;
    std::string errorOutput();

private:
    void start(const std::filesystem::path& path, const std::vector<std::string>& args,
               const std::vector<std::string>& environment, int in, int out, int err);
    void drain(int fd, std::string& into);
    void samplePeak();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::string outputBuffer_;
    std::string errorBuffer_;
    std::filesystem::path outputPath_;  // with OutputFiles
    std::filesystem::path errorPath_;
    long peakSeen_ = 0;
};

// A command line run through /bin/sh as a user types it, to its end: its exit status (-1 when a
// signal ended it or it ran past ten minutes), standard output and standard error. Its input is
// /dev/null.
struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};
CommandRun runCommand(const std::string& commandLine);

}  // namespace brask::test
