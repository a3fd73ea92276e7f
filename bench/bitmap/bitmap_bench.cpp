// Start-up with a full grid: 192 view pictures of 640 x 480 at 24 bits, written once into a
// temporary directory, then
//   - loaded with the game's reader (loadBitmap into 192 Images on the headless screen),
//   - decoded by stb_image from the same files (its own buffer, freed again),
//   - read as plain bytes into a reused buffer (the limit: no reader can beat reading the file),
// and once more the game's reader against the plain read and against writing the 192 Images'
// pixels, taking turns round by round.
// Targets: the game's reader at most 0.5 x stb_image and at most 2 x the plain read. Also the peak
// resident memory (ru_maxrss) after loading all 192 against the pixel bytes held (192 x 1,228,800).
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"

namespace {

constexpr int pictureCount = 192;
constexpr int width = 640;
constexpr int height = 480;
constexpr double pixelBytesHeld = double(pictureCount) * width * height * 4;

std::filesystem::path pictureDir;
std::vector<std::string> picturePaths;

void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 24-bit bottom-up BMP whose pixels vary with the picture number, so no two files are alike.
void writePictures() {
    pictureDir = std::filesystem::temp_directory_path() / ("brask-bitmap-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pictureDir);
    const std::size_t rowBytes = width * 3;
    std::vector<unsigned char> file(54 + rowBytes * height, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<std::uint32_t>(file.size()));
    put32(file, 10, 54);
    put32(file, 14, 40);
    put32(file, 18, width);
    put32(file, 22, height);
    file[26] = 1;
    file[28] = 24;
    for (int n = 0; n < pictureCount; ++n) {
        unsigned char* p = file.data() + 54;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                *p++ = static_cast<unsigned char>(x + n);
                *p++ = static_cast<unsigned char>(y * 3 + n);
                *p++ = static_cast<unsigned char>((x ^ y) + n * 7);
            }
        }
        const std::string path = (pictureDir / (std::to_string(n / 4) + "_" + std::to_string(n % 4) + ".bmp")).string();
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        picturePaths.push_back(path);
    }
}

std::vector<std::unique_ptr<brask::Image>> images;

void gameReader(benchmark::State& state) {
    for (auto _ : state) {
        for (int n = 0; n < pictureCount; ++n) {
            if (brask::loadBitmap(picturePaths[n], images[n].get()) != brask::bitmapLoaded) {
                state.SkipWithError("loadBitmap failed");
                return;
            }
        }
        benchmark::ClobberMemory();
    }
}

void stbImage(benchmark::State& state) {
    for (auto _ : state) {
        for (int n = 0; n < pictureCount; ++n) {
            int w = 0, h = 0, channels = 0;
            stbi_uc* pixels = stbi_load(picturePaths[n].c_str(), &w, &h, &channels, 4);
            if (pixels == nullptr) {
                state.SkipWithError("stb_image failed");
                return;
            }
            benchmark::DoNotOptimize(pixels);
            stbi_image_free(pixels);
        }
    }
}

void plainRead(benchmark::State& state) {
    std::vector<unsigned char> buffer(4 << 20);
    for (auto _ : state) {
        for (int n = 0; n < pictureCount; ++n) {
            std::FILE* in = std::fopen(picturePaths[n].c_str(), "rb");
            const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
            std::fclose(in);
            benchmark::DoNotOptimize(got);
        }
        benchmark::ClobberMemory();
    }
}

// Keeps the real and CPU times per iteration of each benchmark while the console shows them. The
// machine is shared, so both are reported: real time counts waiting for a core, CPU time does not
// (reading from the page cache is all CPU work, so CPU time still counts the whole job).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> real, cpu;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                real[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
                cpu[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    static double median(std::vector<double> t) {
        if (t.empty()) return 0;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
};

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool loadAllPictures() {
    for (int n = 0; n < pictureCount; ++n) {
        if (brask::loadBitmap(picturePaths[n], images[n].get()) != brask::bitmapLoaded) return false;
    }
    return true;
}

void readAllPictures(std::vector<unsigned char>& buffer) {
    for (int n = 0; n < pictureCount; ++n) {
        std::FILE* in = std::fopen(picturePaths[n].c_str(), "rb");
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        std::fclose(in);
        benchmark::DoNotOptimize(got);
    }
}

// Writing every byte of the 192 Images once (by memset, the C library's fastest write), with
// nothing to read or convert: with the plain read, the least any reader that fills 32-bit Images
// from these files must do.
void writeAllPixels(unsigned char value) {
    for (int n = 0; n < pictureCount; ++n) {
        std::memset(images[n]->pixels.data(), value, images[n]->pixels.size() * sizeof(brask::Colour));
    }
    benchmark::ClobberMemory();
}

double medianOf(std::vector<double> v) { return RatioReporter::median(std::move(v)); }

// The jobs timed round by round, taking turns at going first, so that all see the same state of
// the machine: the per-round ratios cancel a slow drift that separate runs would not.
void printInterleavedRatio() {
    constexpr int rounds = 41;
    constexpr int jobs = 3;
    std::vector<unsigned char> buffer(4 << 20);
    std::vector<double> game(rounds), read(rounds), write(rounds), toRead(rounds), toFloor(rounds);
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < jobs; ++k) {
            const int job = (round + k) % jobs;  // each job goes first, second and last in turn
            const double start = seconds();
            if (job == 0) {
                if (!loadAllPictures()) std::exit(1);
                game[round] = seconds() - start;
            } else if (job == 1) {
                readAllPictures(buffer);
                read[round] = seconds() - start;
            } else {
                writeAllPixels(static_cast<unsigned char>(round));
                write[round] = seconds() - start;
            }
        }
        toRead[round] = game[round] / read[round];
        toFloor[round] = game[round] / (read[round] + write[round]);
    }
    std::sort(toRead.begin(), toRead.end());
    std::printf("interleaved, %d rounds (medians): game reader %.1f ms, plain read %.1f ms, writing the pixels %.1f ms\n",
                rounds, medianOf(game) * 1e3, medianOf(read) * 1e3, medianOf(write) * 1e3);
    std::printf("  game reader / plain read = %.3f, middle half of the rounds %.3f to %.3f (target <= 2)\n",
                toRead[rounds / 2], toRead[rounds / 4], toRead[rounds - 1 - rounds / 4]);
    std::printf("  game reader / (plain read + writing the pixels) = %.3f\n", medianOf(toFloor));
}

void printRatios(const char* what, std::map<std::string, std::vector<double>>& times) {
    const double game = RatioReporter::median(times["gameReader"]);
    const double stb = RatioReporter::median(times["stbImage"]);
    const double read = RatioReporter::median(times["plainRead"]);
    std::printf("%s: game reader %.1f ms, stb_image %.1f ms, plain read %.1f ms\n", what, game, stb, read);
    std::printf("  game reader / stb_image  = %.3f (target <= 0.5)\n", stb > 0 ? game / stb : 0.0);
    std::printf("  game reader / plain read = %.3f (target <= 2)\n", read > 0 ? game / read : 0.0);
}

double peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    writePictures();
    if (brask::openScreen(width, height, 32, 2, brask::fullScreen | brask::alphaPrimitives, 0) != 0) {
        std::fprintf(stderr, "cannot open the headless screen\n");
        return 1;
    }

    // Start-up as the game does it: create each image, then load its picture.
    const double before = peakResidentBytes();
    for (int n = 0; n < pictureCount; ++n) {
        images.push_back(brask::createImage(width, height));
        if (brask::loadBitmap(picturePaths[n], images.back().get()) != brask::bitmapLoaded) {
            std::fprintf(stderr, "loadBitmap failed on %s\n", picturePaths[n].c_str());
            return 1;
        }
    }
    const double after = peakResidentBytes();

    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> benchmarks[] = {
        {"gameReader", gameReader}, {"stbImage", stbImage}, {"plainRead", plainRead}};
    for (const auto& [name, function] : benchmarks) {
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->Repetitions(5)->MinTime(0.5);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n192 pictures of 640 x 480 at 24 bits, medians of 5 runs\n");
    printRatios("real time", reporter.real);
    printRatios("CPU time", reporter.cpu);
    printInterleavedRatio();
    std::printf("  peak resident memory after loading %.1f MB = %.3f x the pixels held (%.1f MB); "
                "growth while loading %.3f x\n",
                after / 1e6, after / pixelBytesHeld, pixelBytesHeld / 1e6, (after - before) / pixelBytesHeld);

    brask::closeScreen();
    std::error_code ignored;
    std::filesystem::remove_all(pictureDir, ignored);
    return 0;
}
