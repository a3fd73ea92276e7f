/*
 * Starts a program with fork and execve, then follows it through its pipes or output files,
 * waitpid or wait4, and /proc. Both constructors prepare the three standard streams and hand the
 * child's ends to start, which returns once the exec has happened or failed. From then on pid_
 * steers everything: it is positive while the child is unreaped and -1 afterwards, so that no
 * later call signals or waits for a number the system may have reused. Standard error from a pipe
 * gathers in errorBuffer_ during the waits, while standard output is read only by readLine.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace brask::test {
namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds(const rusage& usage) {
    // The microseconds are summed without a carry: 1.6 s user and 0.7 s system give 1 + 1300000 /
    // 1e6 = 2.3.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the parent's ends out of the child; if it held the writing end of its
    // own input, it would never see that input end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipes for " + path.string());
    }
    start(path, args, environment, in[0], out[1], err[1]);
    input_ = in[1];
    output_ = out[0];
    error_ = err[0];
    // drain reads until nothing is left, which would block on an ordinary pipe while the child
    // lives. The output pipe can stay blocking, as readLine polls before it reads.
    fcntl(error_, F_SETFL, O_NONBLOCK);
}

ChildProcess::ChildProcess(const std::filesystem::path& path, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, const OutputFiles& files)
    : outputPath_(files.folder / "stdout.txt"), errorPath_(files.folder / "stderr.txt") {
    // In this mode input_, output_ and error_ stay -1, so readLine, writeLine and drain have
    // nothing to act on; the stored paths tell output and errorOutput to read the files.
    const int out = ::open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || err < 0 || in < 0) throw std::runtime_error("cannot open the output files of " + path.string());
    start(path, args, environment, in, out, err);
}

// Takes the child's ends of its standard streams and closes them in the parent.
void ChildProcess::start(const std::filesystem::path& path, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, int in, int out, int err) {
    // Everything the child needs is built before fork: after it only async-signal-safe calls.
    std::vector<std::string> argvText = {path.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argvText, so it must not change again before the exec. The same
    // holds for envp and envText.
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        const std::string name(text.substr(0, text.find('=')));
        bool overridden = false;
        // A change without '=' is compared whole, since substr with npos takes everything. With
        // {"DISPLAY=:5", "HOME"} both inherited entries are dropped here, and only DISPLAY=:5 is
        // added below.
        for (const std::string& change : environment) {
            if (change.substr(0, change.find('=')) == name) overridden = true;
        }
        if (!overridden) envText.emplace_back(text);
    }
    for (const std::string& change : environment) {
        if (change.find('=') != std::string::npos) envText.push_back(change);
    }
    std::vector<char*> envp;
    for (std::string& entry : envText) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Closed by the exec, so that the constructor returns only once the program runs.
    int execed[2];
    if (pipe2(execed, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for " + path.string());

    pid_ = fork();
    if (pid_ == 0) {
        // Set in the child because fork does not pass this setting on. Linux ties it to the thread
        // that forked, so the child also dies when that thread ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The copies made by dup2 lack close-on-exec, so they stay open in the program while the
        // originals close.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and buffered output copied from the test process. A failed
        // exec thus shows up as exit status 127, not as an exception.
        _exit(127);
    }
    ::close(in);
    ::close(out);
    ::close(err);
    ::close(execed[1]);
    char none;
    // The read returns 0 when the last writing end closes, by the exec or by _exit. The parent
    // must have closed its own writing end first, or this would wait forever.
    while (pid_ > 0 && ::read(execed[0], &none, 1) < 0 && errno == EINTR) {
    }
    ::close(execed[0]);
    if (pid_ < 0) throw std::runtime_error("cannot start " + path.string());
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        // SIGKILL cannot be caught or ignored, so the blocking waitpid that follows does come
        // back, and no zombie remains.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, output_, error_}) {
        if (fd >= 0) ::close(fd);
    }
}

bool ChildProcess::readLine(std::string& line, std::chrono::milliseconds timeout) {
    const auto giveUp = Clock::now() + timeout;
    while (true) {
        // One read may bring several lines: after "a\nb\n" this call returns "a", and the next
        // finds "b" here without touching the pipe. Buffered lines are returned even with a
        // timeout of zero.
        const std::size_t end = outputBuffer_.find('\n');
        if (end != std::string::npos) {
            line = outputBuffer_.substr(0, end);
            outputBuffer_.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
        if (left <= 0 || output_ < 0) return false;
        pollfd readable{output_, POLLIN, 0};
        // A poll that timed out or was interrupted goes round again, where the clock decides.
        if (poll(&readable, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[256];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0) return false;
        outputBuffer_.append(buffer, static_cast<std::size_t>(got));
    }
}

void ChildProcess::writeLine(const std::string& line) {
    if (input_ < 0) return;
    const std::string text = line + "\n";
    ssize_t written = ::write(input_, text.data(), text.size());
    (void)written;
}

void ChildProcess::closeInput() {
    // The child now sees the end of its input; the -1 turns a second call and later writeLine
    // calls into no-ops.
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

void ChildProcess::signal(int signalNumber) const {
    if (pid_ > 0) kill(pid_, signalNumber);
}

bool ChildProcess::wait(int& status, std::chrono::milliseconds timeout) {
    const auto giveUp = Clock::now() + timeout;
    while (pid_ > 0) {
        // Emptied on every round, as a child that fills the error pipe would block and never end.
        drain(error_, errorBuffer_);
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // Picks up what was written between the last drain and the end.
            drain(error_, errorBuffer_);
            return true;
        }
        if (Clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reached when no child is left to wait for, for example on a second call after success;
    // `status` is then untouched.
    return false;
}

ChildEnd ChildProcess::waitForEnd(std::chrono::milliseconds timeout) {
    ChildEnd end;
    const auto started = Clock::now();
    int status = 0;
    rusage usage{};
    while (pid_ > 0) {
        // Must come before wait4: once the child is reaped, its /proc entry is gone.
        samplePeak();
        drain(error_, errorBuffer_);
        if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
            end.ended = true;
            if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
            break;
        }
        // The wait4 after the kill still fills `usage`, so CPU time is reported for a killed child
        // too, while `ended` stays false.
        if (Clock::now() - started > timeout) {
            ::kill(pid_, SIGKILL);
            ::wait4(pid_, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    drain(error_, errorBuffer_);
    end.took = since(started);
    end.cpuSeconds = cpuSeconds(usage);
    end.peakKilobytes = peakSeen_;  // 0 when it ended before the first look
    return end;
}

double ChildProcess::cpuSecondsSoFar() const {
    if (pid_ <= 0) return -1;
    const std::string text = readFile("/proc/" + std::to_string(pid_) + "/stat");
    // The command name stands in parentheses and may itself hold spaces or ')', so counting starts
    // after the last one.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Fields after the command: state is field 3, utime 14, stime 15.
    std::size_t pos = close + 2;
    unsigned long long ticks[2] = {0, 0};
    for (int field = 3; field <= 15; ++field) {
        const std::size_t next = text.find(' ', pos);
        if (field >= 14) ticks[field - 14] = std::stoull(text.substr(pos, next - pos));
        pos = next + 1;
    }
    // The kernel counts in clock ticks: at 100 per second, 150 user and 50 system ticks make 2.0
    // seconds.
    return static_cast<double>(ticks[0] + ticks[1]) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ChildProcess::output() const { return outputPath_.empty() ? std::string() : readFile(outputPath_); }

std::string ChildProcess::errorOutput() {
    if (!errorPath_.empty()) return readFile(errorPath_);
    drain(error_, errorBuffer_);
    return errorBuffer_;
}

// Stops at the end of the stream, at an error, or when a non-blocking pipe is empty for now; a
// descriptor of -1 adds nothing.
void ChildProcess::drain(int fd, std::string& into) {
    char buffer[256];
    ssize_t got;
    while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<std::size_t>(got));
}

// The kernel's ru_maxrss for a child also counts the test process's own size when it forked (large
// under ASan's quarantine), so the program's peak is read from its own image while it runs.
void ChildProcess::samplePeak() {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The line reads like "VmHWM:    5120 kB": stol skips the blanks after the label and stops
        // before the unit, giving 5120.
        if (line.rfind("VmHWM:", 0) == 0) peakSeen_ = std::max(peakSeen_, std::stol(line.substr(6)));
    }
}

CommandRun runCommand(const std::string& commandLine) {
    const TempDir outputs;
    // Files rather than pipes, because waitForEnd does not read standard output and a full pipe
    // would stall the command. `outputs` is declared first so that its folder outlives the shell.
    ChildProcess shell("/bin/sh", {"-c", commandLine}, {}, OutputFiles{outputs.path()});
    const ChildEnd end = shell.waitForEnd(std::chrono::minutes(10));
    CommandRun run;
    if (end.ended && end.signal == 0) run.status = end.exitStatus;
    run.out = shell.output();
    run.err = shell.errorOutput();
    return run;
}

}  // namespace brask::test
