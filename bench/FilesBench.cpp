// BMP and JPEG save and load of a 4000 x 3000 painted paper, and the floor
// the BMP figures are weighed against: writing and reading the same number
// of bytes with the same flush as a save. The settings file's read at start
// and write at Exit on three large files (a [SYSTEM] section followed by 20 MB
// of blank lines; 2 million lines of 100 bytes in the section, then the
// keys; the first again with CRLF line breaks), against a plain read of the
// same bytes and a plain flushed copy.
//
//   FilesBench --dir=FOLDER [benchmark flags]   runs the benchmarks in FOLDER
//   FilesBench --write-inputs=FOLDER            writes paper.ppm and paper.jpg
//                                               there, for cjpeg, djpeg and
//                                               ImageMagick to work on
//   FilesBench --settings-memory=FOLDER         prints, for each settings file,
//                                               how much resident memory a read,
//                                               a write and the plain read take
//                                               on top of what the process held
//   FilesBench --write-large=FOLDER             writes large.bmp (16384 x 16384,
//                                               24 bits) and large.jpg (8000 x
//                                               6000) there
//   FilesBench --load-peak=FILE --format=bmp|jpeg
//                                               loads FILE once in place of a
//                                               1920 x 1080 paper, as the Load
//                                               command does, and prints the
//                                               time it took and the memory
//                                               before and at the peak (VmRSS,
//                                               VmHWM) as JSON

#include "BenchPaper.h"

#include "files/BmpCodec.h"
#include "files/PictureFile.h"
#include "files/ProfileFile.h"
#include "paper/Picture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

std::string g_dir = ".";

const Bitmap& paper()
{
    static const Bitmap painted = bench::paintedPaper();
    return painted;
}

std::string inDir(const char* name)
{
    return g_dir + "/" + name;
}

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// What a save does to the disk, without the encoding: the bytes go to a new
// file beside the target, are flushed, and the file is renamed over the
// target, whose folder is flushed too.
void writeFlushed(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    check(fd >= 0, "open");
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        check(n > 0, "write");
        done += std::size_t(n);
    }
    check(::fsync(fd) == 0, "fsync");
    check(::close(fd) == 0, "close");
    check(::rename(temp.c_str(), path.c_str()) == 0, "rename");
    const int folder = ::open(g_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(folder >= 0, "open folder");
    ::fsync(folder);
    ::close(folder);
}

// What a load does to the disk: the whole file into memory.
std::unique_ptr<std::uint8_t[]> readWhole(const std::string& path, std::size_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "open");
    struct stat st {};
    check(::fstat(fd, &st) == 0, "fstat");
    size = std::size_t(st.st_size);
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, bytes.get() + done, size - done);
        check(n > 0, "read");
        done += std::size_t(n);
    }
    ::close(fd);
    return bytes;
}

void BmpSaveThenLoad(benchmark::State& state)
{
    const std::string path = inDir("paper.bmp");
    for (auto _ : state) {
        savePicture(paper(), path, PictureFormat::Bmp);
        Bitmap loaded = loadPicture(path, PictureFormat::Bmp);
        benchmark::DoNotOptimize(loaded.bits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(encodeBmp(paper()).size()));
}

void BmpFloorWriteThenRead(benchmark::State& state)
{
    // As many bytes as the BMP file holds, from memory already written.
    const std::vector<std::uint8_t> bytes(encodeBmp(paper()).size(), 0xA5);
    const std::string path = inDir("floor.bin");
    for (auto _ : state) {
        writeFlushed(path, bytes.data(), bytes.size());
        std::size_t size = 0;
        auto back = readWhole(path, size);
        benchmark::DoNotOptimize(back.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

void JpegSave(benchmark::State& state)
{
    const std::string path = inDir("paper.jpg");
    for (auto _ : state)
        savePicture(paper(), path, PictureFormat::Jpeg);
}

void JpegLoad(benchmark::State& state)
{
    const std::string path = inDir("load.jpg");
    savePicture(paper(), path, PictureFormat::Jpeg);
    for (auto _ : state) {
        Bitmap loaded = loadPicture(path, PictureFormat::Jpeg);
        benchmark::DoNotOptimize(loaded.bits());
    }
}

// The two settings files, made once in the folder.
struct SettingsFile {
    const char* name;
    void (*make)(const std::string& path);
};

constexpr std::size_t BlankBytes = 20u << 20;
constexpr std::size_t LongLines = 2000000;
constexpr std::size_t LineBytes = 100;
const char* const Keys = "Top=1\nLeft=2\nWidth=600\nHeight=450\n";

// [SYSTEM] with its keys, then BlankBytes of empty lines, each line ending in eol.
void writeBlankLines(const std::string& path, std::string_view eol)
{
    std::ofstream out(path, std::ios::binary);
    out << "[SYSTEM]" << eol;
    for (std::string_view keys = Keys; !keys.empty();) {
        const std::size_t end = keys.find('\n');
        out << keys.substr(0, end) << eol;
        keys.remove_prefix(end + 1);
    }
    std::string blank;
    while (blank.size() < (1u << 20))
        blank += eol;
    for (std::size_t i = 0; i < BlankBytes / blank.size(); ++i)
        out << blank;
}

// Index 0 and 1 keep the names of the figures taken before the CRLF file came.
const SettingsFile settingsFiles[] = {
    {"blank.ini", [](const std::string& path) { writeBlankLines(path, "\n"); }},
    {"lines.ini",
     [](const std::string& path) {
         std::FILE* out = std::fopen(path.c_str(), "wb");
         check(out != nullptr, "fopen");
         std::fputs("[SYSTEM]\n", out);
         for (std::size_t i = 0; i < LongLines; ++i)
             std::fprintf(out, "Key%07zu=%0*zu\n", i, int(LineBytes - 12), i);
         std::fputs(Keys, out);
         check(std::fclose(out) == 0, "fclose");
     }},
    {"blank-crlf.ini", [](const std::string& path) { writeBlankLines(path, "\r\n"); }},
};

std::string settingsFile(std::size_t which)
{
    const std::string path = inDir(settingsFiles[which].name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        settingsFiles[which].make(path);
    return path;
}

const std::vector<std::string> geometryKeys = {"Top", "Left", "Width", "Height"};

// The floor of a read: the same bytes through a buffer as large as the reader's.
std::size_t plainRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "open");
    std::vector<char> chunk(64 * 1024);
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        check(n >= 0, "read");
        if (n == 0)
            break;
        total += std::size_t(n);
    }
    ::close(fd);
    return total;
}

// The floor of a write: the same bytes copied to a new file beside it,
// flushed and renamed over it, as a replacement must do at least.
void plainCopy(const std::string& path)
{
    const std::string temp = path + ".copy";
    const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    check(from >= 0 && to >= 0, "open");
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(from, chunk.data(), chunk.size());
        check(n >= 0, "read");
        if (n == 0)
            break;
        check(::write(to, chunk.data(), std::size_t(n)) == n, "write");
    }
    check(::fsync(to) == 0, "fsync");
    ::close(from);
    check(::close(to) == 0, "close");
    check(::rename(temp.c_str(), path.c_str()) == 0, "rename");
}

void SettingsRead(benchmark::State& state)
{
    const std::string path = settingsFile(std::size_t(state.range(0)));
    for (auto _ : state) {
        const auto values = readProfileStrings(path, "SYSTEM", geometryKeys);
        check(values[3].has_value(), "no Height");
    }
}

void SettingsPlainRead(benchmark::State& state)
{
    const std::string path = settingsFile(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(path));
}

void SettingsWrite(benchmark::State& state)
{
    const std::string path = settingsFile(std::size_t(state.range(0)));
    int top = 0;
    for (auto _ : state) {
        // Values of one length, so the file keeps its size.
        check(writeProfileStrings(
                  path, "SYSTEM",
                  {{"Top", std::to_string(top++ % 10)}, {"Left", "2"}, {"Width", "600"}, {"Height", "450"}}),
              "writeProfileStrings");
    }
}

void SettingsPlainCopy(benchmark::State& state)
{
    const std::string path = settingsFile(std::size_t(state.range(0)));
    for (auto _ : state)
        plainCopy(path);
}

// Resident memory in KiB from /proc/self/status (VmRSS, or the peak VmHWM).
long residentKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field) + 1));
    }
    return -1;
}

// The growth of the resident memory's peak over what a fresh child of this
// process holds, while work runs in that child.
template <class Work>
long peakGrowthKiB(Work work)
{
    int fds[2];
    check(::pipe(fds) == 0, "pipe");
    const pid_t child = ::fork();
    check(child >= 0, "fork");
    if (child == 0) {
        const long before = residentKiB("VmRSS:");
        work();
        const long growth = residentKiB("VmHWM:") - before;
        _exit(::write(fds[1], &growth, sizeof growth) == ssize_t(sizeof growth) ? 0 : 1);
    }
    ::close(fds[1]);
    long growth = -1;
    check(::read(fds[0], &growth, sizeof growth) == ssize_t(sizeof growth), "read from the child");
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return growth;
}

void printSettingsMemory()
{
    for (std::size_t i = 0; i < std::size(settingsFiles); ++i) {
        const std::string path = settingsFile(i);
        const long read = peakGrowthKiB([&] { readProfileStrings(path, "SYSTEM", geometryKeys); });
        const long write = peakGrowthKiB([&] {
            writeProfileStrings(path, "SYSTEM", {{"Top", "1"}, {"Left", "2"}, {"Width", "600"}, {"Height", "450"}});
        });
        const long plain = peakGrowthKiB([&] { plainRead(path); });
        std::printf("%zu read %ld write %ld plain %ld\n", i, read, write, plain);
    }
}

BENCHMARK(SettingsRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(SettingsPlainRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(SettingsWrite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(SettingsPlainCopy)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

BENCHMARK(BmpSaveThenLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BmpFloorWriteThenRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(JpegSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(JpegLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The paper as a binary PPM, the input cjpeg and ImageMagick read.
void writePpm(const Bitmap& p, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "fopen");
    std::fprintf(f, "P6\n%d %d\n255\n", p.width(), p.height());
    std::vector<std::uint8_t> row(std::size_t(p.width()) * 3);
    for (std::int32_t y = 0; y < p.height(); ++y) {
        const std::uint8_t* bgrx = p.scanLine(y);
        for (std::int32_t x = 0; x < p.width(); ++x) {
            row[3 * x] = bgrx[4 * x + 2];
            row[3 * x + 1] = bgrx[4 * x + 1];
            row[3 * x + 2] = bgrx[4 * x];
        }
        check(std::fwrite(row.data(), 1, row.size(), f) == row.size(), "fwrite");
    }
    check(std::fclose(f) == 0, "fclose");
}

// A 24-bit BMP file of the given size, written a row at a time: a smooth
// colour ramp, so that no file system or cache can make light of it.
void writeLargeBmp(const std::string& path, std::int32_t width, std::int32_t height)
{
    const std::size_t rowBytes = std::size_t(Bitmap::rowSize(width, 24));
    const std::uint64_t imageSize = std::uint64_t(rowBytes) * std::uint64_t(height);
    constexpr std::uint32_t HeaderBytes = 14 + 40;
    std::vector<std::uint8_t> header(HeaderBytes, 0);
    const auto put32 = [&header](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, std::uint32_t(HeaderBytes + imageSize));
    put32(10, HeaderBytes);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    header[26] = 1;
    header[28] = 24;
    put32(34, std::uint32_t(imageSize));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "fopen");
    check(std::fwrite(header.data(), 1, header.size(), f) == header.size(), "fwrite");
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            row[3 * std::size_t(x)] = std::uint8_t(x);
            row[3 * std::size_t(x) + 1] = std::uint8_t(y);
            row[3 * std::size_t(x) + 2] = std::uint8_t((x >> 8) ^ (y >> 8));
        }
        check(std::fwrite(row.data(), 1, row.size(), f) == row.size(), "fwrite");
    }
    check(std::fclose(f) == 0, "fclose");
}

// A line of /proc/self/status in bytes: VmRSS, VmHWM.
std::uint64_t statusBytes(const char* field)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    check(f != nullptr, "fopen /proc/self/status");
    char line[256];
    std::uint64_t kib = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            kib = std::strtoull(line + length + 1, nullptr, 10);
    std::fclose(f);
    return kib * 1024;
}

// One load as the Load command makes it: the new picture is read while the
// paper it replaces is still held, then takes its place.
int loadPeak(const std::string& path, const std::string& format)
{
    Picture picture;
    picture.makePaper(1920, 1080);
    const std::uint64_t before = statusBytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    Bitmap loaded = loadPicture(path, format == "jpeg" ? PictureFormat::Jpeg : PictureFormat::Bmp);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t paperBytes = loaded.byteCount();
    picture.assign(std::move(loaded));
    std::printf("{\"seconds\": %.6f, \"before\": %llu, \"peak\": %llu, \"paper\": %llu}\n", seconds,
                (unsigned long long)before, (unsigned long long)statusBytes("VmHWM"), (unsigned long long)paperBytes);
    return 0;
}

bool takeFlag(int& argc, char** argv, const char* name, std::string& value)
{
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) != 0)
            continue;
        value = argv[i] + length;
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::string inputs;
    if (takeFlag(argc, argv, "--write-inputs=", inputs)) {
        writePpm(paper(), inputs + "/paper.ppm");
        savePicture(paper(), inputs + "/paper.jpg", PictureFormat::Jpeg);
        return 0;
    }
    std::string memoryDir;
    if (takeFlag(argc, argv, "--settings-memory=", memoryDir)) {
        g_dir = memoryDir;
        printSettingsMemory();
        return 0;
    }
    std::string large;
    if (takeFlag(argc, argv, "--write-large=", large)) {
        writeLargeBmp(large + "/large.bmp", 16384, 16384);
        savePicture(bench::paintedPaper(8000, 6000), large + "/large.jpg", PictureFormat::Jpeg);
        return 0;
    }
    std::string peakOf, format = "bmp";
    if (takeFlag(argc, argv, "--load-peak=", peakOf)) {
        takeFlag(argc, argv, "--format=", format);
        return loadPeak(peakOf, format);
    }
    takeFlag(argc, argv, "--dir=", g_dir);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
