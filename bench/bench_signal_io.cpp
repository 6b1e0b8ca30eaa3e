// Loading and saving a large signal: 10^7 numbers, about 250 MB, with the
// floors each cannot go below: for loading, the bare conversion of the same
// bytes already in memory; for saving, the same bytes written and flushed.
//
// The file is taken from SIGNAL_IO_BENCH_FILE (default
// /tmp/signal_io_bench_1e7.txt) and created there with WriteSignalFile when
// missing. Other modes, for bench/compare_io.py:
//   SIGNAL_IO_BENCH_DUMP=path   after loading, write the values as raw doubles
//   SIGNAL_IO_BENCH_MEMORY=1    load once, print the peak memory, and stop
//   SIGNAL_IO_BENCH_TABLE_MEMORY=column|time
//                               the same for the table's signal column, alone
//                               or with its time column
//
// The table is SIGNAL_IO_BENCH_TABLE (default /tmp/signal_io_bench_1e7.csv):
// 10^7 rows of "time,signal,other", the signal column in the text file's
// own 23-character form, so that the two reads convert the same numbers.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "common/HugePages.h"
#include "signal_io/LineFormatter.h"
#include "signal_io/TableFiles.h"
#include "signal_io/TextFiles.h"

namespace {

constexpr std::size_t kCount = 10'000'000;

// Keeps only the latest figures, as the window's status bar does between repaints.
class TLatestProgress : public TStatusSink {
public:
    void Progress(const std::string&, std::int64_t position, std::int64_t size) override
    {
        Position = position;
        Size = size;
    }
    void Ready() override { WasReady = true; }

private:
    std::int64_t Position = 0;
    std::int64_t Size = 0;
    bool WasReady = false;
};

std::string BenchFile()
{
    const char* path = std::getenv("SIGNAL_IO_BENCH_FILE");
    return path != nullptr ? path : "/tmp/signal_io_bench_1e7.txt";
}

// A noisy sum of sines over a wide range of magnitudes and signs.
TVector MakeSignal()
{
    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 1.0);
    TVector values(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        const double t = static_cast<double>(i) * 1e-3;
        values[i] = (std::sin(t) + 0.3 * std::sin(7.1 * t) + 0.05 * noise(random)) *
                    std::pow(10.0, static_cast<double>(i % 13) - 6.0);
    }
    return values;
}

const std::string& EnsureBenchFile()
{
    static const std::string path = [] {
        const std::string name = BenchFile();
        struct stat info {};
        if (::stat(name.c_str(), &info) != 0)
            WriteSignalFile(name, MakeSignal());
        return name;
    }();
    return path;
}

const std::string& EnsureBenchTable()
{
    static const std::string path = [] {
        const char* name = std::getenv("SIGNAL_IO_BENCH_TABLE");
        const std::string table = name != nullptr ? name : "/tmp/signal_io_bench_1e7.csv";
        struct stat info {};
        if (::stat(table.c_str(), &info) == 0)
            return table;
        const TVector values = MakeSignal();
        std::FILE* out = std::fopen(table.c_str(), "wb");
        std::fputs("time,signal,other\n", out);
        std::string line;
        for (std::size_t i = 0; i < kCount; ++i) {
            char time[32];
            char signal[kSignalLineWidth];
            const auto end = std::to_chars(time, time + sizeof time, static_cast<double>(i) / 1000).ptr;
            FormatSignalLine(values[i], signal);
            line.assign(time, end);
            line += ',';
            line.append(signal, kSignalLineWidth);
            line += ',' + std::to_string(i % 97) + "\r\n";
            std::fwrite(line.data(), 1, line.size(), out);
        }
        std::fclose(out);
        return table;
    }();
    return path;
}

std::int64_t FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

void BM_ReadSignalFile(benchmark::State& state)
{
    const std::string& path = EnsureBenchFile();
    for (auto _ : state) {
        TVector values;
        TLatestProgress status;
        ReadSignalFile(path, values, status);
        benchmark::DoNotOptimize(values.data());
        state.counters["numbers"] = static_cast<double>(values.size());
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

// The signal column of a 3-column table of 10^7 rows; with argument 1 also
// the rate from its time column. Against BM_ReadSignalFile: the same numbers.
void BM_ReadTableColumn(benchmark::State& state)
{
    const std::string& path = EnsureBenchTable();
    const std::optional<TColumnRef> time =
        state.range(0) != 0 ? std::optional(TColumnRef::ByName("time")) : std::nullopt;
    for (auto _ : state) {
        TVector values;
        TLatestProgress status;
        ReadTableFile(path, TColumnRef::ByName("signal"), time, values, status);
        benchmark::DoNotOptimize(values.data());
        state.counters["numbers"] = static_cast<double>(values.size());
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

void BM_WriteSignalFile(benchmark::State& state)
{
    const TVector values = MakeSignal();
    const std::string path = BenchFile() + ".written";
    for (auto _ : state)
        WriteSignalFile(path, values);  // includes the flush to disk before the rename
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    ::unlink(path.c_str());
}

// The floor of loading: the file's bytes already in memory, cut into tokens
// at the separators and converted by std::from_chars into a fresh vector of
// the right size, with no file, no progress, no 64-byte cut and no grammar
// beyond what std::from_chars checks. With argument 1 the vector gets the
// same huge-page advice as ReadSignalFile gives its target, which leaves
// only the conversion work between the two.
void BM_TokenizeAndConvertInMemory(benchmark::State& state)
{
    const bool hugePages = state.range(0) != 0;
    const std::string& path = EnsureBenchFile();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto isSeparator = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        count += !isSeparator(bytes[i]) && (i == 0 || isSeparator(bytes[i - 1])) ? 1 : 0;
    for (auto _ : state) {
        TVector values;
        values.reserve(count);
        if (hugePages)
            AdviseHugePages(values.data(), count * sizeof(double));
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        for (;;) {
            while (p != end && isSeparator(*p))
                ++p;
            if (p == end)
                break;
            const char* tokenEnd = p;
            while (tokenEnd != end && !isSeparator(*tokenEnd))
                ++tokenEnd;
            double value = 0.0;
            std::from_chars(p, tokenEnd, value);
            values.push_back(value);
            p = tokenEnd;
        }
        benchmark::DoNotOptimize(values.data());
        state.counters["numbers"] = static_cast<double>(values.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The formatting alone, without any file.
void BM_FormatLines(benchmark::State& state)
{
    const TVector values = MakeSignal();
    const auto buffer = std::make_unique<char[]>(kSignalLineWidth * kCount);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCount; ++i)
            FormatSignalLine(values[i], buffer.get() + i * kSignalLineWidth);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kCount * (kSignalLineWidth + 2)));
}

// The floor a safe save cannot go below: the same bytes written and flushed.
void BM_WriteAndFlushRawBytes(benchmark::State& state)
{
    const std::size_t size = kCount * (kSignalLineWidth + 2);
    const std::string bytes(size, ' ');
    const std::string path = BenchFile() + ".raw";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (std::size_t done = 0; done < size;) {
            const ssize_t put = ::write(fd, bytes.data() + done, std::min<std::size_t>(size - done, 1 << 20));
            if (put <= 0)
                break;
            done += static_cast<std::size_t>(put);
        }
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    ::unlink(path.c_str());
}

BENCHMARK(BM_ReadSignalFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadTableColumn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TokenizeAndConvertInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_WriteSignalFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FormatLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteAndFlushRawBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

int SpecialMode()
{
    const char* dump = std::getenv("SIGNAL_IO_BENCH_DUMP");
    const char* memory = std::getenv("SIGNAL_IO_BENCH_MEMORY");
    if (const char* table = std::getenv("SIGNAL_IO_BENCH_TABLE_MEMORY")) {
        const std::string& path = EnsureBenchTable();
        const std::optional<TColumnRef> time =
            std::string(table) == "time" ? std::optional(TColumnRef::ByName("time")) : std::nullopt;
        TVector values;
        TLatestProgress status;
        ReadTableFile(path, TColumnRef::ByName("signal"), time, values, status);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("{\"file_bytes\": %lld, \"numbers\": %zu, \"peak_rss_kb\": %ld}\n",
                    static_cast<long long>(FileSize(path)), values.size(), usage.ru_maxrss);
        return 0;
    }
    if (dump == nullptr && memory == nullptr)
        return -1;
    const std::string& path = EnsureBenchFile();
    TVector values;
    TLatestProgress status;
    ReadSignalFile(path, values, status);
    if (memory != nullptr) {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("{\"file_bytes\": %lld, \"numbers\": %zu, \"peak_rss_kb\": %ld}\n",
                    static_cast<long long>(FileSize(path)), values.size(), usage.ru_maxrss);
    }
    if (dump != nullptr) {
        std::FILE* out = std::fopen(dump, "wb");
        if (out == nullptr || std::fwrite(values.data(), sizeof(double), values.size(), out) != values.size())
            return 1;
        std::fclose(out);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const int result = SpecialMode(); result >= 0)
        return result;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
