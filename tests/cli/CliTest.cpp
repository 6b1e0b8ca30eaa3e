#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sndfile.h>

#include "cli/CliRun.h"
#include "command/CommandLine.h"
#include "command/CommandWords.h"
#include "signal_io/AudioFiles.h"
#include "signal_io/SignalFiles.h"
#include "wavelet/WavUtils.h"
#include "workflow/CoefficientTable.h"
#include "workflow/Components.h"
#include "workflow/Denoising.h"
#include "workflow/LevelEnergy.h"
#include "workflow/Shrinkage.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `count` whole numbers, one a line, that no wavelet makes smooth.
std::string SignalText(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string((i * 37) % 17 - 8) + "\n";
    return text;
}

struct TProgramRun {
    int Status = -1;
    std::string Said;  // standard output and standard error together
};

// Where the program's standard output goes: with its standard error, or
// nowhere (closed, as a script's ">&-" leaves it), or to a file.
struct TStandardOutput {
    bool Closed = false;
    std::string File;  // "": with standard error
};

// Runs the built wavelet-cli with these arguments, given to it as they are
// (no shell between), so that every byte of a name arrives.
TProgramRun RunProgram(const std::vector<std::string>& arguments, const TStandardOutput& standardOutput = {})
{
    TProgramRun run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return run;
    const std::string program = std::string(WAVELET_CLI_DIR) + "/wavelet-cli";
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (standardOutput.Closed)
        posix_spawn_file_actions_addclose(&actions, 1);
    else if (!standardOutput.File.empty())
        posix_spawn_file_actions_addopen(&actions, 1, standardOutput.File.c_str(), O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = -1;
    const int started = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.Said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    if (started == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    return run;
}

std::string Contents(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, got);
    return text;
}

// A 16-bit WAV of `channels` interleaved channels; false if it could not be written.
bool WriteWav(const fs::path& path, int rate, int channels, const std::vector<short>& samples)
{
    SF_INFO info{};
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

class WaveletCli : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("wavelet-cli-test-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    fs::path Write(const std::string& name, const std::string& text)
    {
        std::ofstream(Folder / name, std::ios::binary) << text;
        return Folder / name;
    }

    // Runs the command line; fills `out` and `err`, returns the exit status.
    int Run(const std::vector<std::string>& arguments)
    {
        std::FILE* output = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        const int status = RunWaveletCli(arguments, output, errors);
        Out = Contents(output);
        Err = Contents(errors);
        std::fclose(output);
        std::fclose(errors);
        return status;
    }

    fs::path Folder;
    std::string Out;
    std::string Err;
};

TEST_F(WaveletCli, DecomposeWritesEveryCoefficientAsCsv)
{
    const fs::path input = Write("ramp.txt", "1 2 3 4");
    ASSERT_EQ(Run({"decompose", "--order", "1", "--level", "2", input}), 0) << Err;
    // Haar of 1 2 3 4: A2 = 5 (one unit in the last place above, from the
    // table's rounded taps), D2 = -2, D1 = -1/sqrt2 twice; each value in the
    // shortest form that reads back to it.
    EXPECT_EQ(Out, "level,kind,index,position,value\r\n"
                   "2,A,0,0,5.000000000000001\r\n"
                   "2,D,0,0,-2\r\n"
                   "1,D,0,0,-0.7071067811865476\r\n"
                   "1,D,1,2,-0.7071067811865476\r\n");
    EXPECT_EQ(Err, "");

    ASSERT_EQ(Run({"decompose", "-n", "1", "-l", "1", "--aligned", input, "-o", (Folder / "c.csv").string()}), 0)
        << Err;
    EXPECT_EQ(Out, "");
    // Haar's taps weigh both samples alike: level 1 centres on 2i + 0.5.
    EXPECT_EQ(Slurp(Folder / "c.csv"), "level,kind,index,position,value\r\n"
                                       "1,A,0,0.5,2.121320343559643\r\n"
                                       "1,A,1,2.5,4.949747468305833\r\n"
                                       "1,D,0,0.5,-0.7071067811865476\r\n"
                                       "1,D,1,2.5,-0.7071067811865476\r\n");
}

TEST_F(WaveletCli, SynthesizeWithDefaultsWritesWhatTheWindowSaves)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += std::to_string((i * 37) % 11 - 5) + ".25\n";
    const fs::path input = Write("signal.txt", text);
    const fs::path output = Folder / "rebuilt.txt";
    ASSERT_EQ(Run({"synthesize", input, "-o", output}), 0) << Err;

    // The window: load, Analyze at order 3 and level 3, Synthesize, Save.
    TVector signal;
    TQuietStatus quiet;
    ReadSignalFile(input, signal, quiet);
    TDecomposition record;
    Decompose(signal, 3, 3, record);
    TVector rebuilt;
    ReconstructApproximation(record, rebuilt);
    WriteSignalFile(Folder / "window.txt", rebuilt);
    EXPECT_EQ(Slurp(output), Slurp(Folder / "window.txt"));

    // Every detail kept gives the signal back.
    ASSERT_EQ(Run({"synthesize", "--keep", "all", input, "-o", output}), 0) << Err;
    TVector back;
    ReadSignalFile(output, back, quiet);
    ASSERT_EQ(back.size(), signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        EXPECT_NEAR(back[i], signal[i], 1e-9);
}

// --family reaches the work: the table, the energy and the rebuilt signal
// are those of the family's filters, as the engine and the workflow make them.
TEST_F(WaveletCli, FamilyPicksTheFiltersOfEveryCommand)
{
    std::string text;
    for (int i = 0; i < 128; ++i)
        text += std::to_string((i * 37) % 11 - 5) + ".25\n";
    const fs::path input = Write("signal.txt", text);
    TVector signal;
    TQuietStatus quiet;
    ReadSignalFile(input, signal, quiet);
    const auto table = [](const std::function<void(const TTextSink&)>& write) {
        std::string csv;
        write([&csv](std::string_view piece) { csv += piece; });
        return csv;
    };

    ASSERT_EQ(Run({"decompose", "--family", "sym", "--order", "5", "--aligned", input}), 0) << Err;
    TDecomposition symlet;
    Decompose(signal, TWaveletFamily::Symlet, 5, 3, symlet);
    EXPECT_EQ(Out, table([&](const TTextSink& sink) { WriteCoefficientTable(symlet, true, sink); }));

    ASSERT_EQ(Run({"energy", "--family", "coif", "-n", "4", "-l", "2", input}), 0) << Err;
    TDecomposition coiflet;
    Decompose(signal, TWaveletFamily::Coiflet, 4, 2, coiflet);
    EXPECT_EQ(Out, table([&](const TTextSink& sink) { WriteEnergyTable(EnergyShares(signal, coiflet), sink); }));

    const fs::path output = Folder / "rebuilt.txt";
    ASSERT_EQ(Run({"synthesize", "--family", "coif", "-n", "2", "-t", "soft", "-s", "all", input, "-o", output}), 0)
        << Err;
    TDetailChoice soft;
    soft.Kept = TKeptDetails::All;
    soft.Threshold = TThresholdKind::Soft;
    soft.Shifts = kAllShifts;
    WriteSignalFile(Folder / "window.txt", RebuildSignal(signal, TWaveletFamily::Coiflet, 2, 3, soft).Signal);
    EXPECT_EQ(Slurp(output), Slurp(Folder / "window.txt"));
}

// --mode reaches the engine in every command: each output is what the
// engine's and the workflow's own functions make in that mode, and the
// undecimated components are UndecimatedComponents'.
TEST_F(WaveletCli, ModeGoesToEveryCommand)
{
    // 101 samples: odd, so every level's length differs between the modes.
    const fs::path input = Write("signal.txt", SignalText(101));
    TVector signal;
    TQuietStatus quiet;
    ReadSignalFile(input, signal, quiet);
    const auto table = [](const std::function<void(const TTextSink&)>& write) {
        std::string csv;
        write([&csv](std::string_view piece) { csv += piece; });
        return csv;
    };
    const TBoundaryMode mode = TBoundaryMode::Symmetric;

    ASSERT_EQ(Run({"decompose", "--mode", "symmetric", "-n", "4", "--aligned", input}), 0) << Err;
    TDecomposition record;
    Decompose(signal, TWaveletFamily::Daubechies, 4, 3, record, mode);
    EXPECT_EQ(Out, table([&](const TTextSink& sink) { WriteCoefficientTable(record, true, sink); }));

    ASSERT_EQ(Run({"energy", "--mode", "symmetric", "-n", "4", input}), 0) << Err;
    EXPECT_EQ(Out, table([&](const TTextSink& sink) { WriteEnergyTable(EnergyShares(signal, record), sink); }));

    ASSERT_EQ(Run({"components", "--mode", "symmetric", "-n", "4", input}), 0) << Err;
    EXPECT_EQ(Out, table([&](const TTextSink& sink) { WriteComponentTable(LevelComponents(record), 0, sink); }));
    ASSERT_EQ(Run({"components", "--mode", "symmetric", "--undecimated", "-n", "4", input}), 0) << Err;
    EXPECT_EQ(Out, table([&](const TTextSink& sink) {
                  WriteComponentTable(UndecimatedComponents(signal, TWaveletFamily::Daubechies, 4, 3, mode), 0, sink);
              }));

    const fs::path output = Folder / "rebuilt.txt";
    ASSERT_EQ(Run({"synthesize", "--mode", "symmetric", "-n", "4", "-t", "soft", "-s", "3", input, "-o", output}), 0)
        << Err;
    TDetailChoice soft;
    soft.Kept = TKeptDetails::All;
    soft.Threshold = TThresholdKind::Soft;
    soft.Shifts = 3;
    WriteSignalFile(Folder / "window.txt", RebuildSignal(signal, TWaveletFamily::Daubechies, 4, 3, soft, mode).Signal);
    EXPECT_EQ(Slurp(output), Slurp(Folder / "window.txt"));

#ifdef WAVELET_CLI_PLOTS
    // The plot of undecimated components over a rebuilt line, in the mode.
    const fs::path picture = Folder / "parts.svg";
    const TProgramRun plot = RunProgram({"plot", "--mode", "symmetric", "-n", "4", "--components", "--undecimated",
                                         "-t", "hard", input.string(), "-o", picture.string()});
    EXPECT_EQ(plot.Status, 0) << plot.Said;
    EXPECT_NE(Slurp(picture).find("Component of the details on level 1"), std::string::npos);
#endif

    // A level too deep for the signal in this mode: the line names the mode.
    ASSERT_EQ(Run({"decompose", "--mode", "symmetric", "-n", "4", "-l", "9", Write("short.txt", SignalText(20))}), 1);
    EXPECT_NE(Err.find("at order 4 (db4, 8 taps) in symmetric mode the deepest level it allows is "), std::string::npos)
        << Err;
}

// Audio in and out: the first channel of a stereo WAV is the signal, and
// the rebuilt signal is written by the output's suffix at the input's rate
// (44100 Hz for a text input).
TEST_F(WaveletCli, SynthesizeReadsAudioAndWritesBySuffixAtTheInputRate)
{
    const fs::path input = Folder / "stereo.wav";
    std::vector<short> frames;
    for (short i = 0; i < 256; ++i) {
        frames.push_back(static_cast<short>(i * 64));  // left: the signal
        frames.push_back(-12345);                      // right: must not show
    }
    ASSERT_TRUE(WriteWav(input, 22050, 2, frames));
    TQuietStatus quiet;
    const auto load = [&](const fs::path& path, TVector& signal) { return ReadSignal(path, signal, quiet); };

    for (const char* name : {"rebuilt.wav", "rebuilt.FLAC"}) {
        ASSERT_EQ(Run({"synthesize", "--keep", "all", input, "-o", Folder / name}), 0) << Err;
        TVector back;
        const TSignalSource source = load(Folder / name, back);
        ASSERT_TRUE(source.Audio.has_value()) << name;
        EXPECT_EQ(source.Audio->SampleRate, 22050) << name;
        EXPECT_EQ(source.Audio->Channels, 1) << name;
        ASSERT_EQ(back.size(), 256u) << name;
        // 24-bit FLAC: within 2^-23 plus the transform's rounding.
        for (std::size_t i = 0; i < back.size(); ++i)
            EXPECT_NEAR(back[i], static_cast<double>(i) * 64 / 32768, 0x1p-23 + 1e-12) << name << " " << i;
    }

    // Audio in, text out: the same file the window saves.
    ASSERT_EQ(Run({"synthesize", input, "-o", Folder / "rebuilt.txt"}), 0) << Err;
    TVector loaded;
    load(input, loaded);
    WriteSignalFile(Folder / "window.txt", RebuildSignal(loaded, 3, 3, {}).Signal);
    EXPECT_EQ(Slurp(Folder / "rebuilt.txt"), Slurp(Folder / "window.txt"));

    // Text in, audio out: 44100 Hz.
    ASSERT_EQ(Run({"synthesize", Folder / "rebuilt.txt", "-o", Folder / "again.wav"}), 0) << Err;
    TVector again;
    EXPECT_EQ(load(Folder / "again.wav", again).Audio->SampleRate, kTextSignalSampleRate);

    // A damaged file fails as any file does, and writes nothing.
    Write("cut.wav", Slurp(input).substr(0, 600));
    EXPECT_EQ(Run({"synthesize", Folder / "cut.wav", "-o", Folder / "never.wav"}), 1);
    EXPECT_EQ(Err, std::string(kInvalidAudioFile) +
                       ": the file is shorter than its header says.\n"
                       "Reading the file '" +
                       (Folder / "cut.wav").string() + "' failed.\n");
    EXPECT_FALSE(fs::exists(Folder / "never.wav"));
}

TEST_F(WaveletCli, EnergyListsTheSharesOfEachComponent)
{
    const fs::path input = Write("ramp.txt", "1 2 3 4");
    ASSERT_EQ(Run({"energy", "--order=1", "--level=2", input}), 0) << Err;
    // 25, 4 and 1 of 30, as the engine's coefficients give them.
    EXPECT_EQ(Out, "component,percent\r\nA2,83.33333333333336\r\nD2,13.333333333333334\r\nD1,3.333333333333334\r\n");
    EXPECT_EQ(Err, "");

    // Six samples: level 2 splits an input of three, padded to four, so A2
    // and D2 hold the padded sample's energy and the table says so aside.
    const fs::path odd = Write("odd.txt", "1 2 3 4 5 6");
    ASSERT_EQ(Run({"energy", "--order=1", "--level=2", odd}), 0) << Err;
    EXPECT_EQ(Out.rfind("component,percent\r\nA2,", 0), 0u) << Out;
    EXPECT_EQ(Err.rfind("Note: A2, D2 hold energy of samples added by padding", 0), 0u) << Err;
    EXPECT_NE(Err.find("the shares add up to 126.92 %."), std::string::npos) << Err;
}

TEST_F(WaveletCli, ComponentsWritesEachLevelsPartOfTheSignal)
{
    const fs::path input = Write("ramp.txt", "1 2 3 4");
    ASSERT_EQ(Run({"components", "--order=1", "--level=1", input}), 0) << Err;
    // Haar, one level: the pairwise means and the halves of the differences.
    EXPECT_EQ(Out, "sample,A1,D1\r\n"
                   "0,1.5000000000000002,-0.5000000000000001\r\n"
                   "1,1.5000000000000002,0.5000000000000001\r\n"
                   "2,3.5000000000000004,-0.5000000000000001\r\n"
                   "3,3.5000000000000004,0.5000000000000001\r\n");
    EXPECT_EQ(Err, "");

    // The table of the engine's components, as the workflow writes it.
    const fs::path wave = Write("wave.txt", SignalText(300));
    const fs::path table = Folder / "parts.csv";
    ASSERT_EQ(Run({"components", "-n", "4", "-l", "3", wave, "-o", table}), 0) << Err;
    TVector signal;
    TQuietStatus quiet;
    ReadSignalFile(wave, signal, quiet);
    TDecomposition record;
    Decompose(signal, 4, 3, record);
    std::string expected;
    WriteComponentTable(LevelComponents(record), 0, [&expected](std::string_view part) { expected += part; });
    EXPECT_EQ(Slurp(table), expected);
    EXPECT_EQ(Slurp(table).rfind("sample,A3,D3,D2,D1\r\n", 0), 0u);

    // An audio input brings its rate: the time in seconds follows the sample.
    const fs::path audio = Folder / "tone.wav";
    ASSERT_TRUE(WriteWav(audio, 8000, 1, std::vector<short>(64, 1000)));
    ASSERT_EQ(Run({"components", "-n", "2", "-l", "2", audio}), 0) << Err;
    EXPECT_EQ(Out.rfind("sample,time,A2,D2,D1\r\n0,0,", 0), 0u) << Out.substr(0, 80);
    EXPECT_NE(Out.find("\r\n1,0.000125,"), std::string::npos);
    EXPECT_EQ(std::count(Out.begin(), Out.end(), '\n'), 65);
}

TEST_F(WaveletCli, RateAddsTimesAndBands)
{
    const fs::path input = Write("ramp.txt", "1 2 3 4");
    ASSERT_EQ(Run({"energy", "--order=1", "--level=2", "--rate", "360", input}), 0) << Err;
    EXPECT_EQ(Out, "component,percent,low_hz,high_hz\r\n"
                   "A2,83.33333333333336,0,45\r\n"
                   "D2,13.333333333333334,45,90\r\n"
                   "D1,3.333333333333334,90,180\r\n");
    ASSERT_EQ(Run({"decompose", "--order=1", "--level=1", "--rate=8", input}), 0) << Err;
    EXPECT_EQ(Out, "level,kind,index,position,time,value\r\n"
                   "1,A,0,0,0,2.121320343559643\r\n"
                   "1,A,1,2,0.25,4.949747468305833\r\n"
                   "1,D,0,0,0,-0.7071067811865476\r\n"
                   "1,D,1,2,0.25,-0.7071067811865476\r\n");
    ASSERT_EQ(Run({"components", "--order=1", "--level=1", "--rate", "0.5", input}), 0) << Err;
    EXPECT_EQ(Out.rfind("sample,time,A1,D1\r\n0,0,", 0), 0u) << Out;
    EXPECT_NE(Out.find("\r\n3,6,"), std::string::npos) << Out;

    // Over an audio input's own rate.
    const fs::path audio = Folder / "tone.wav";
    ASSERT_TRUE(WriteWav(audio, 8000, 1, std::vector<short>(64, 1000)));
    ASSERT_EQ(Run({"energy", "-n", "2", "-l", "1", audio}), 0) << Err;
    EXPECT_NE(Out.find(",2000,4000\r\n"), std::string::npos) << Out;
    ASSERT_EQ(Run({"energy", "-n", "2", "-l", "1", "--rate", "100", audio}), 0) << Err;
    EXPECT_NE(Out.find(",25,50\r\n"), std::string::npos) << Out;

    // A rate from 1e-12 to 1e12 Hz: the last sample's time stays finite
    // (1e-320 made it inf) and ticks stay distinct (1e308 made each "0").
    for (const char* bad : {"0", "-360", "abc", "inf", "nan", "", "360Hz", "1e-320", "9e-13", "1e308", "2e12"}) {
        EXPECT_EQ(Run({"energy", "--rate", bad, input}), 2) << bad;
        EXPECT_EQ(Err, "wavelet-cli: --rate takes a number of samples a second from 1e-12 to 1e12 (Hz), not '" +
                           std::string(bad) + "'\nTry 'wavelet-cli --help' for more information.\n");
    }
    for (const char* edge : {"1e-12", "1e12"})
        EXPECT_EQ(Run({"components", "--order=1", "--level=1", "--rate", edge, input}), 0) << edge << Err;
    EXPECT_NE(Out.find("\r\n3,3e-12,"), std::string::npos) << Out;
    EXPECT_EQ(Run({"synthesize", "--rate", "360", input, "-o", (Folder / "x.txt").string()}), 2);
    EXPECT_NE(Err.find("--rate goes with decompose, energy, components or plot"), std::string::npos) << Err;
}

// A failure of the work prints the window's text, which scripts may match,
// then one English line: the file that failed, or the numbers of a signal
// too short for the level.
TEST_F(WaveletCli, FailuresSayWhatTheWindowSaysThenExplainAndExitOne)
{
    const std::string shorter = std::string(kSignalShorterThanFilter) + ".\n";
    const fs::path input = Write("short.txt", "1 2 3 4 5 6 7 8 9 10");
    const fs::path enough = Write("enough.txt", SignalText(64));
    const std::string missing = (Folder / "missing.txt").string();
    const std::string noFolder = (Folder / "no folder" / "x.txt").string();
    // A header line ends the reading before the first number.
    const fs::path header = Write("header.txt", "time,value\n0,1\n");
    const struct {
        std::vector<std::string> Arguments;
        std::string Error;
    } cases[] = {
        {{"decompose", missing},
         "File not found.\nReading the file '" + missing + "' failed: the file does not exist.\n"},
        {{"energy", enough, "-o", noFolder},
         "Invalid filename.\nWriting the file '" + noFolder + "' failed: the folder does not exist.\n"},
        {{"synthesize", enough, "-o", noFolder},
         "Invalid filename.\nWriting the file '" + noFolder + "' failed: the folder does not exist.\n"},
        {{"decompose", enough, "-o", "/dev/full"},
         "I/O error 112.\nWriting the file '/dev/full' failed: no space left on device.\n"},
        // 10 samples: order 2 splits 10, 5 (padded to 6) and 3 (padded to
        // 4), not 2; order 3 splits 10 and 5 (padded to 6) only.
        {{"decompose", "--order", "2", "--level", "4", input},
         shorter + "The signal has 10 samples, and level 4 was asked for: at order 2 (db2, 4 taps) the deepest level "
                   "it allows is 3; level 4 needs at least 17 samples.\n"},
        {{"synthesize", "--level", "3", input, "-o", (Folder / "x.txt").string()},
         shorter + "The signal has 10 samples, and level 3 was asked for: at order 3 (db3, 6 taps) the deepest level "
                   "it allows is 2; level 3 needs at least 17 samples.\n"},
        {{"energy", "--order", "10", "--level", "1", input},
         shorter + "The signal has 10 samples, and level 1 was asked for: at order 10 (db10, 20 taps) it is too "
                   "short for any level; level 1 needs at least 19 samples.\n"},
        // Coiflet 1 has 6 taps: 10 and 5 (padded to 6) split, 3 does not.
        {{"decompose", "--family", "coif", "--order", "1", "--level", "3", input},
         shorter + "The signal has 10 samples, and level 3 was asked for: at order 1 (coif1, 6 taps) the deepest "
                   "level it allows is 2; level 3 needs at least 17 samples.\n"},
        {{"energy", header},
         shorter +
             "The signal has 0 samples, and level 3 was asked for: at order 3 (db3, 6 taps) it is too short "
             "for any level; level 3 needs at least 17 samples. Reading stopped at byte 0 of 15: "
             "'time,value' is not a number. If its first line names columns, it can be read as a table: give --column "
             "NAME.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.Arguments), 1) << testing::PrintToString(c.Arguments);
        EXPECT_EQ(Err, c.Error);
        EXPECT_EQ(Out, "");
    }
    EXPECT_FALSE(fs::exists(Folder / "x.txt"));
}

TEST_F(WaveletCli, HelpVersionAndUsageErrors)
{
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(Out.find("Usage: wavelet-cli COMMAND"), std::string::npos);
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(Out.rfind("wavelet-cli (Wavelet Demo) ", 0), 0u);

    const std::vector<std::vector<std::string>> unusable = {
        {},
        {"transform", "a.txt"},
        {"decompose"},
        {"decompose", "a.txt", "b.txt"},
        {"decompose", "--order", "three", "a.txt"},
        {"decompose", "--frobnicate", "a.txt"},
        {"decompose", "--keep", "all", "a.txt"},
        {"synthesize", "a.txt"},
        {"synthesize", "--keep", "1,x", "a.txt", "-o", "b.txt"},
        {"synthesize", "--threshold", "medium", "a.txt", "-o", "b.txt"},
        {"synthesize", "--threshold", "soft", "--rule", "-1", "a.txt", "-o", "b.txt"},
        {"synthesize", "--shifts", "0", "a.txt", "-o", "b.txt"},
        {"synthesize", "--rule", "bayes", "a.txt", "-o", "b.txt"},
        {"energy", "--aligned", "a.txt"},
        {"components", "--aligned", "a.txt"},
        {"components", "--keep", "all", "a.txt"},
        {"components", "--size", "800x200", "a.txt"},
        {"energy", "a.txt", "-o"},
        {"plot", "a.txt"},
        {"plot", "--size", "800", "a.txt", "-o", "a.png"},
        {"plot", "--size", "49x200", "a.txt", "-o", "a.png"},
        {"plot", "--size", "800x10001", "a.txt", "-o", "a.png"},
        {"plot", "--size", "800x200x3", "a.txt", "-o", "a.png"},
        {"decompose", "--size", "800x200", "a.txt"},
        {"decompose", "--components", "a.txt"},
        {"synthesize", "--rate", "360", "a.txt", "-o", "b.txt"},
    };
    // One line of why, one pointing to --help; never the whole usage.
    const std::string pointer = "Try 'wavelet-cli --help' for more information.\n";
    for (const auto& arguments : unusable) {
        EXPECT_EQ(Run(arguments), 2) << testing::PrintToString(arguments);
        EXPECT_EQ(Err.rfind("wavelet-cli: ", 0), 0u) << Err;
        ASSERT_GE(Err.size(), pointer.size());
        EXPECT_EQ(Err.substr(Err.size() - pointer.size()), pointer);
        EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 2) << Err;
    }
}

// Each option's value is checked against the range the window allows before
// anything is made from it; the message names the option, the value and the
// range. A value at either end of the range is taken.
TEST_F(WaveletCli, OptionValuesOutsideTheirRangesAreUsageErrors)
{
    const fs::path input = Write("long.txt", SignalText(600));
    const std::string o = (Folder / "o.txt").string();
    const struct {
        std::vector<std::string> Options;
        const char* Why;  // empty: accepted
    } cases[] = {
        {{"--order", "0"}, "--order takes a whole number from 1 to 10, not '0'"},
        {{"--order", "11"}, "--order takes a whole number from 1 to 10, not '11'"},
        {{"--order", "abc"}, "--order takes a whole number from 1 to 10, not 'abc'"},
        {{"--order=-3"}, "--order takes a whole number from 1 to 10, not '-3'"},
        {{"--level", "0"}, "--level takes a whole number from 1 to 9, not '0'"},
        {{"--level", "10"}, "--level takes a whole number from 1 to 9, not '10'"},
        {{"--level", "100000000"}, "--level takes a whole number from 1 to 9, not '100000000'"},
        {{"-l", "99999999999"}, "--level takes a whole number from 1 to 9, not '99999999999'"},
        {{"--keep", "5", "--level", "3"},
         "--keep takes none, all or a list of levels from 1 to 3 (the --level), not '5'"},
        {{"--level", "2", "--keep", "1,3"},
         "--keep takes none, all or a list of levels from 1 to 2 (the --level), not '1,3'"},
        {{"--keep", "2147483647"},
         "--keep takes none, all or a list of levels from 1 to 3 (the --level), not '2147483647'"},
        {{"--keep", "0"}, "--keep takes none, all or a list of levels from 1 to 3 (the --level), not '0'"},
        {{"--keep", "1,,2"}, "--keep takes none, all or a list of levels from 1 to 3 (the --level), not '1,,2'"},
        {{"--shifts", "0"}, "--shifts takes a whole number from 1 to 256 or all, not '0'"},
        {{"--shifts", "257"}, "--shifts takes a whole number from 1 to 256 or all, not '257'"},
        {{"-s", "2147483647"}, "--shifts takes a whole number from 1 to 256 or all, not '2147483647'"},
        {{"--shifts", "All"}, "--shifts takes a whole number from 1 to 256 or all, not 'All'"},
        {{"--shifts", "all", "-t", "soft", "-r", "bayes"}, ""},
        {{"--aligned=1"}, "--aligned takes no value, not '--aligned=1'"},
        {{"--help=yes"}, "--help takes no value, not '--help=yes'"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--order", "\n\xff"}, "--order takes a whole number from 1 to 10, not '\\x0a\\xff'"},
        {{"--family", "sym", "--order", "1"}, "--order takes a whole number from 2 to 10 with --family sym, not '1'"},
        {{"-n", "6", "--family", "coif"}, "--order takes a whole number from 1 to 5 with --family coif, not '6'"},
        {{"--family", "daubechies"}, "--family takes db, sym or coif, not 'daubechies'"},
        {{"--family", "coif", "-n", "5", "-l", "4"}, ""},             // 600 samples split to 38, the 30 taps' least
        {{"--family", "sym", "-n", "10", "-l", "6", "-k", "6"}, ""},  // 19 samples, padded, split the 20 taps
        {{"--order", "1", "--level", "9", "--keep", "9,1", "--shifts", "256"}, ""},
        {{"-n", "10", "-l", "1", "-k", "1", "-s", "1"}, ""},
        {{"--keep", "7", "--keep", "all"}, ""},  // the last --keep counts
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"synthesize"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.insert(arguments.end(), {input.string(), "-o", o});
        if (*c.Why == '\0') {
            EXPECT_EQ(Run(arguments), 0) << testing::PrintToString(arguments) << Err;
            continue;
        }
        EXPECT_EQ(Run(arguments), 2) << testing::PrintToString(arguments);
        EXPECT_EQ(Err, std::string("wavelet-cli: ") + c.Why + "\nTry 'wavelet-cli --help' for more information.\n");
    }
    // A missing value is named by its option, written short or long.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"energy", "in.txt", "--level"},
                                                      std::vector<std::string>{"energy", "in.txt", "-l"}}) {
        EXPECT_EQ(Run(arguments), 2);
        EXPECT_EQ(Err, "wavelet-cli: --level needs a value\nTry 'wavelet-cli --help' for more information.\n");
    }
}

// The picture's type and size are options like any other: a name plot
// cannot write, or a picture too large to make, is a command line that
// cannot be used, found before the input is read, and an existing file stays.
TEST_F(WaveletCli, PlotRefusesAPictureItCannotMakeAsAUsageError)
{
    const fs::path existing = Write("charts.jpg", "a picture");
    const std::string pointer = "\nTry 'wavelet-cli --help' for more information.\n";
    for (const fs::path& output : {existing, Folder / "charts", Folder / "charts.png.txt", Folder / "charts.svg\xff"}) {
        EXPECT_EQ(Run({"plot", (Folder / "missing.txt").string(), "-o", output.string()}), 2) << output;
        EXPECT_EQ(Err, "wavelet-cli: -o takes a picture name ending in .png, .svg or .pdf with plot, not " +
                           MessageQuoted(output) + pointer);
        EXPECT_EQ(Out, "");
    }
    EXPECT_EQ(Slurp(existing), "a picture");

    // Each side is bounded, and so is the whole: the charts stand one above
    // another, --level + 2 of them, 200 megapixels at most.
    const std::string picture = (Folder / "big.png").string();
    const struct {
        std::vector<std::string> Options;
        const char* Why;  // empty: the size is taken
    } sizes[] = {
        {{"--size", "10000x10000", "--level", "9"},
         "--size 10000x10000 at --level 9 makes a picture of 10000x110000 pixels (11 charts), more than the 200 "
         "megapixels a picture may have"},
        {{"--level", "1", "--size", "10000x6667"},
         "--size 10000x6667 at --level 1 makes a picture of 10000x20001 pixels (3 charts), more than the 200 "
         "megapixels a picture may have"},
        {{"--level", "1", "--size", "10000x6666"}, ""},
        {{"--level", "9", "--size", "10000x1818"}, ""},
    };
    for (const auto& c : sizes) {
        std::vector<std::string> arguments{"plot"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.insert(arguments.end(), {(Folder / "missing.txt").string(), "-o", picture});
        if (*c.Why == '\0') {
            // Taken: the work then finds no input.
            EXPECT_EQ(Run(arguments), 1) << testing::PrintToString(arguments) << Err;
            continue;
        }
        EXPECT_EQ(Run(arguments), 2) << testing::PrintToString(arguments);
        EXPECT_EQ(Err, std::string("wavelet-cli: ") + c.Why + pointer);
    }
}

// Reading that stopped before the end of the file is no failure, and the
// output is the same; standard error says where and why, as the window's
// tooltip does, with the count of numbers read.
TEST_F(WaveletCli, EveryCommandNotesWhereReadingStoppedShort)
{
    const struct {
        const char* Text;
        std::string Note;  // empty: read to the end
    } files[] = {
        {"1 2 3 4 5 6 7 8 nan 9", "Note: reading stopped at byte 16 of 21: 'nan' is not a number (8 numbers read)\n"},
        {"1 2 3 4 5 6 7 8\x1A 9",
         "Note: reading stopped at byte 15 of 18: the end-of-data mark 0x1A (8 numbers read)\n"},
        // A lone point and an exponent alone read as zero, and reading goes on.
        {"1 2 3 4 5 6 . e5", ""},
    };
    const std::string output = (Folder / "out.txt").string();
    for (const auto& file : files) {
        const fs::path input = Write("input.txt", file.Text);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"decompose", "-n", "1", "-l", "1", input},
              std::vector<std::string>{"energy", "-n", "1", "-l", "1", input},
              std::vector<std::string>{"components", "-n", "1", "-l", "1", input},
              std::vector<std::string>{"synthesize", "-n", "1", "-l", "1", input, "-o", output}}) {
            EXPECT_EQ(Run(arguments), 0) << file.Text << " " << arguments[0] << Err;
            EXPECT_EQ(Err, file.Note) << arguments[0];
        }
    }
    // One number read: the note says "number".
    const fs::path one = Write("one.txt", "5 x");
    EXPECT_EQ(Run({"decompose", "-n", "1", "-l", "1", one}), 0) << Err;
    EXPECT_EQ(Err, "Note: reading stopped at byte 2 of 3: 'x' is not a number (1 number read)\n");
}

// Standard output that cannot be written fails the work with the file
// message and a plain cause: closed (">&-"), or a full device.
TEST_F(WaveletCli, StandardOutputThatCannotBeWrittenSaysWhy)
{
    const fs::path input = Write("signal.txt", SignalText(64));
    TStandardOutput closed;
    closed.Closed = true;
    TProgramRun run = RunProgram({"decompose", input}, closed);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Said, "I/O error 6.\nWriting to standard output failed: standard output is closed.\n");
    TStandardOutput full;
    full.File = "/dev/full";
    run = RunProgram({"energy", input}, full);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Said, "I/O error 112.\nWriting to standard output failed: no space left on device.\n");
}

// The drawing itself comes from wavelet-cli-plot, which wavelet-cli starts for
// plot: this runs the built program as a script would. A build without the
// window has no plot program, and says so.
TEST_F(WaveletCli, PlotWritesAPngOfOneChartSizePerChart)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += std::to_string((i * 37) % 19 - 9) + "\n";
    const fs::path input = Write("signal.txt", text);
    const fs::path picture = Folder / "charts.PNG";
    const std::string command = std::string(WAVELET_CLI_DIR) + "/wavelet-cli plot --level 2 --size 640x150 --keep 1 '" +
                                input.string() + "' -o '" + picture.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    const std::string said = Contents(pipe);
    const int status = ::pclose(pipe);
#ifndef WAVELET_CLI_PLOTS
    EXPECT_NE(status, 0);
    EXPECT_EQ(said, std::string(kNoPlotDrawing) + ".\n" + kNoPlotDrawingExplained + "\n");
    GTEST_SKIP() << "built without the window's charts";
#endif
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "");
    // The PNG header's first chunk, IHDR, holds the width and the height.
    const std::string png = Slurp(picture);
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto bigEndian = [&png](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(png[at + i]);
        return value;
    };
    EXPECT_EQ(bigEndian(16), 640u);
    EXPECT_EQ(bigEndian(20), 4u * 150u);  // signal, approximation, details 2 and 1
}

// A file name is bytes: every command reads its input and writes its -o at
// the very name it is given, whatever the bytes, and never at a name that
// looks the same after a trip through UTF-16 (U+FFFD for a byte that is not
// UTF-8). `plot` runs the built program, which draws it.
TEST_F(WaveletCli, EveryCommandKeepsTheBytesOfItsFileNames)
{
    const struct {
        const char* Row;
        std::string Name;
        std::string Lossy;  // what a QString round trip makes of it
    } names[] = {
        {"NotUtf8", "r\xff", "r\xef\xbf\xbd"}, {"ReplacementCharacter", "r\xef\xbf\xbd", "r\xef\xbf\xbd"},
        {"Newline", "r\nx", "r\nx"},           {"LeadingDash", "-r", "-r"},
        {"Cyrillic", "сигнал", "сигнал"},
    };
    const std::string samples = SignalText(64);
    const fs::path plainInput = Write("plain.txt", samples);
    // What each command writes for the plain name, to compare with.
    std::map<std::string, std::string> expected;
    for (const char* command : {"decompose", "energy", "synthesize"}) {
        ASSERT_EQ(Run({command, plainInput, "-o", Folder / (std::string(command) + ".out")}), 0) << Err;
        expected[command] = Slurp(Folder / (std::string(command) + ".out"));
    }
    for (const auto& name : names) {
        SCOPED_TRACE(name.Row);
        const fs::path row = Folder / name.Row;
        fs::create_directory(row);
        const fs::path input = row / (name.Name + ".txt");
        std::ofstream(input, std::ios::binary) << samples;
        const std::vector<std::string> kinds{"decompose", "energy", "synthesize", "plot"};
        const auto outputOf = [&](const std::string& command, const std::string& base) {
            return (row / (base + "-" + command + (command == "plot" ? ".svg" : ".out"))).string();
        };
        // A file at the lossy name must stay as it is.
        if (name.Lossy != name.Name)
            for (const std::string& command : kinds)
                std::ofstream(outputOf(command, name.Lossy), std::ios::binary) << "keep me";

        for (const std::string& command : kinds) {
            const std::string output = outputOf(command, name.Name);
            // The input after "--", so that a leading '-' is no option.
            const std::vector<std::string> arguments{command, "-o", output, "--", input.string()};
            if (command == "plot") {
                const TProgramRun run = RunProgram(arguments);
#ifdef WAVELET_CLI_PLOTS
                EXPECT_EQ(run.Status, 0) << run.Said;
                EXPECT_EQ(Slurp(output).substr(0, 5), "<?xml") << command;
#else
                EXPECT_EQ(run.Status, 1);
#endif
            } else {
                EXPECT_EQ(Run(arguments), 0) << command << ": " << Err;
                EXPECT_EQ(Slurp(output), expected[command]) << command;
            }
            if (name.Lossy != name.Name) {
                EXPECT_EQ(Slurp(outputOf(command, name.Lossy)), "keep me") << command;
            }
        }

        // A failing name is shown, on one line, as its bytes.
        const fs::path missing = row / (name.Name + "-missing.txt");
        EXPECT_EQ(Run({"energy", "--", missing}), 1);
        EXPECT_EQ(Err, "File not found.\nReading the file " + MessageQuoted(missing) +
                           " failed: the file does not exist.\n");
        EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 2) << Err;
    }
}

// The numbers of the table tests, as a signal text file holds them.
const std::vector<std::string> kTableNumbers = {"1.5", "-2", "3.25", "0.125", "7", "-0.5", "2", "4.75", "1e-3", "-6"};

// Rows of "TIME<separator>NUMBER" at times 0, 0.125, ... (8 Hz), each line
// ended by `end`; `decimalComma` writes both with a decimal comma.
std::string TableRows(const std::string& separator, const std::string& end = "\n", bool decimalComma = false)
{
    std::string rows;
    for (std::size_t i = 0; i < kTableNumbers.size(); ++i) {
        std::string row = ShortestNumber(0.125 * static_cast<double>(i)) + separator + kTableNumbers[i] + end;
        if (decimalComma)
            std::replace(row.begin(), row.end(), '.', ',');
        rows += row;
    }
    return rows;
}

// Every shape of table a logger or a spreadsheet writes: its signal column
// decomposes byte for byte as the signal text file of the same numbers.
TEST_F(WaveletCli, ATableColumnDecomposesAsTheSignalTextFileOfItsNumbers)
{
    std::string numbers;
    for (const std::string& number : kTableNumbers)
        numbers += number + "\n";
    const fs::path text = Write("signal.txt", numbers);
    ASSERT_EQ(Run({"decompose", "-n", "2", "-l", "2", text}), 0) << Err;
    const std::string expected = Out;
    ASSERT_NE(expected, "");

    std::string oneColumn = "value\n";
    for (const std::string& number : kTableNumbers)
        oneColumn += number + "\n";
    const struct {
        const char* Name;
        std::string Table;
        std::vector<std::string> Choice;
    } tables[] = {
        {"comma.csv", "time,value\n" + TableRows(","), {"--column", "value"}},
        {"quoted.csv", "\"time\",\"value, mV\"\n\"s\",\"mV\"\n" + TableRows(","), {"--column", "value, mV"}},
        {"comments.csv", "# logger 7\n# started 09:00\ntime,value\n\n" + TableRows(","), {"--column", "2"}},
        {"tab.TSV", "time\tvalue\n" + TableRows("\t"), {"--column", "value"}},
        {"semicolon.csv", "time;value\n" + TableRows(";", "\n", true), {"--column", "value"}},
        {"one.csv", oneColumn, {}},
        {"crlf.csv", "time,value\r\n" + TableRows(",", "\r\n"), {"--column", "value"}},
        {"bom.csv", "\xEF\xBB\xBFtime,value\n" + TableRows(","), {"--column", "value"}},
        {"no header.txt", TableRows(","), {"--column", "2"}},
    };
    for (const auto& table : tables) {
        const fs::path input = Write(table.Name, table.Table);
        std::vector<std::string> arguments{"decompose", "-n", "2", "-l", "2"};
        arguments.insert(arguments.end(), table.Choice.begin(), table.Choice.end());
        arguments.push_back(input);
        EXPECT_EQ(Run(arguments), 0) << table.Name << ": " << Err;
        EXPECT_EQ(Out, expected) << table.Name;
        EXPECT_EQ(Err, "") << table.Name;
    }
}

// The rate of a time column is used as --rate is: the same times, bands
// and time column, byte for byte.
TEST_F(WaveletCli, ATimeColumnGivesWhatItsRateGives)
{
    std::string numbers;
    for (const std::string& number : kTableNumbers)
        numbers += number + " ";
    const fs::path text = Write("signal.txt", numbers);
    const fs::path comma = Write("log.csv", "t,v\ns,V\n" + TableRows(","));
    const fs::path semicolon = Write("log2.csv", "t;v\n" + TableRows(";", "\n", true));
    for (const char* command : {"decompose", "energy", "components"}) {
        ASSERT_EQ(Run({command, "-n", "1", "-l", "2", "--rate", "8", text}), 0) << Err;
        const std::string expected = Out;
        for (const fs::path& table : {comma, semicolon}) {
            EXPECT_EQ(Run({command, "-n", "1", "-l", "2", "--time-column", "t", "--column", "v", table}), 0) << Err;
            EXPECT_EQ(Out, expected) << command << " " << table;
        }
    }
}

// A choice the input cannot meet is the command line's fault: exit 2, one
// line naming the option and what the file has, and the pointer to --help.
TEST_F(WaveletCli, AChoiceTheInputLacksIsAUsageErrorSayingWhatItHas)
{
    const std::string table = Write("ecg.csv", "time,MLII,V5\ns,mV,mV\n0,1,2\n0.5,2,3\n1,3,4\n").string();
    const std::string text = Write("plain.txt", SignalText(64)).string();
    const std::string stereo = (Folder / "stereo.wav").string();
    ASSERT_TRUE(WriteWav(stereo, 8000, 2, std::vector<short>(128, 1000)));
    const std::string columns = "1 'time', 2 'MLII', 3 'V5'";
    const struct {
        std::vector<std::string> Arguments;
        std::string Line;
    } cases[] = {
        {{"--column", "X", table}, "--column takes a column of '" + table + "': " + columns + "; not 'X'"},
        {{"--column", "4", table}, "--column takes a column of '" + table + "': " + columns + "; not '4'"},
        {{table}, "--column chooses the signal among the columns of '" + table + "': " + columns},
        {{"--time-column", "time", table},
         "--column chooses the signal among the columns of '" + table + "': " + columns},
        {{"--column", "2", "--time-column", "Time", table},
         "--time-column takes a column of '" + table + "': " + columns + "; not 'Time'"},
        {{"--column", "MLII", "--time-column", "2", table},
         "--time-column takes a column other than the signal's (--column): both are 2 'MLII'"},
        {{"--channel", "3", stereo},
         "--channel takes a channel of '" + stereo + "', which has 2 channels: 1 to 2 or mix; not '3'"},
        {{"--column", "1", stereo},
         "--column takes a column of a table, and '" + stereo + "' is audio: choose from it with --channel"},
        {{"--channel", "2", table},
         "--channel takes a channel of an audio file, and '" + table + "' is read as a table"},
        {{"--channel", "2", text},
         "--channel takes a channel of an audio file, and '" + text + "' is a signal text file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"energy", "-n", "1", "-l", "1"};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        EXPECT_EQ(Run(arguments), 2) << c.Line;
        EXPECT_EQ(Err, "wavelet-cli: " + c.Line + "\nTry 'wavelet-cli --help' for more information.\n");
        EXPECT_EQ(Out, "");
    }
}

// A table that cannot be read fails the work (exit 1) with its line and
// column, as any file that cannot be read does; nothing is written.
TEST_F(WaveletCli, ABadTableFailsTheWorkWithItsLine)
{
    const struct {
        const char* Table;
        std::vector<std::string> Choice;
        const char* Where;
    } cases[] = {
        {"t,v\n0,1\n1,\n2,3\n", {"--column", "v"}, "line 3, column v: empty cell"},
        {"t,v\n0,1\n1,NaN\n2,3\n", {"--column", "v"}, "line 3, column v: 'NaN' is not a number"},
        {"t,v\n0,1\n1,2\n2,3\n4,4\n5,5\n", {"--column", "v", "--time-column", "t"}, "line 5, column t: a step of 2"},
    };
    const std::string output = (Folder / "out.txt").string();
    for (const auto& c : cases) {
        const fs::path input = Write("bad.csv", c.Table);
        std::vector<std::string> arguments{"synthesize", "-n", "1", "-l", "1"};
        arguments.insert(arguments.end(), c.Choice.begin(), c.Choice.end());
        arguments.insert(arguments.end(), {input.string(), "-o", output});
        EXPECT_EQ(Run(arguments), 1) << c.Where;
        EXPECT_NE(Err.find(c.Where), std::string::npos) << Err;
        EXPECT_NE(Err.find("\nReading the file '" + input.string() + "' failed"), std::string::npos) << Err;
        // Only uneven times can be read all the same, without them.
        EXPECT_EQ(Err.find("leave out --time-column, or give --rate") != std::string::npos, c.Choice.size() == 4)
            << Err;
        EXPECT_FALSE(fs::exists(output));
    }
}

// --channel takes one channel of audio, or the mean of all of them.
TEST_F(WaveletCli, AChannelOfAudioIsChosenOrMixed)
{
    std::vector<short> stereo;
    std::vector<short> right;
    std::vector<short> mean;
    for (short i = 0; i < 64; ++i) {
        stereo.push_back(static_cast<short>(1000 + 10 * i));
        stereo.push_back(static_cast<short>(3000 - 6 * i));
        right.push_back(static_cast<short>(3000 - 6 * i));
        mean.push_back(static_cast<short>(2000 + 2 * i));
    }
    ASSERT_TRUE(WriteWav(Folder / "stereo.wav", 8000, 2, stereo));
    ASSERT_TRUE(WriteWav(Folder / "right.wav", 8000, 1, right));
    ASSERT_TRUE(WriteWav(Folder / "mean.wav", 8000, 1, mean));
    for (const auto& [channel, mono] : {std::pair{"2", "right.wav"}, std::pair{"mix", "mean.wav"}}) {
        ASSERT_EQ(Run({"decompose", "-n", "2", "-l", "2", Folder / mono}), 0) << Err;
        const std::string expected = Out;
        EXPECT_EQ(Run({"decompose", "-n", "2", "-l", "2", "--channel", channel, Folder / "stereo.wav"}), 0) << Err;
        EXPECT_EQ(Out, expected) << channel;
    }
}

}  // namespace

namespace {

// A noisy signal of 512 samples: a sine, a step and pseudo-random noise
// (a linear congruential generator), each number written in full.
TVector NoisySignal()
{
    TVector signal;
    std::uint32_t state = 12345;
    for (int i = 0; i < 512; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / double(1 << 24) - 0.5;
        signal.push_back(4 * std::sin(6.283185307179586 * i / 64) + (i % 97 < 20 ? 3 : 0) + 1.5 * noise);
    }
    return signal;
}

std::string SignalFileText(const TVector& signal)
{
    std::string text;
    for (const double x : signal)
        text += ShortestNumber(x) + "\n";
    return text;
}

// A coefficient table read back: the approximation and the details of
// levels 1 to L (index k - 1), in order of index.
struct TTableCoefficients {
    TVector Approximation;
    std::vector<TVector> Details;
};

TTableCoefficients ReadCoefficients(const std::string& csv)
{
    TTableCoefficients table;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line.substr(0, line.find('\r')));
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        if (fields.size() < 5) {
            ADD_FAILURE() << "row " << line;
            continue;
        }
        const auto level = static_cast<std::size_t>(std::stoi(fields[0]));
        const double value = DecimalNumber(fields[4]).value_or(std::nan(""));
        if (fields[1] == "A") {
            table.Approximation.push_back(value);
            continue;
        }
        if (table.Details.size() < level)
            table.Details.resize(level);
        table.Details[level - 1].push_back(value);
    }
    return table;
}

// The largest |a[i] - b[i]|; infinity for vectors of different lengths.
double LargestDifference(const TVector& a, const TVector& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<double>::infinity();
    double largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// The rules' definitions, stated here from their formulas, on one level's
// unscaled details `d` with noise sigma, for a signal of n samples.
double MedianSigma(const TVector& d)
{
    std::vector<double> a;
    for (const double x : d)
        a.push_back(std::abs(x));
    std::sort(a.begin(), a.end());
    const std::size_t m = a.size();
    const double median = m % 2 == 1 ? a[m / 2] : (a[m / 2 - 1] + a[m / 2]) / 2;
    return median / 0.6745;
}

void Hard(TVector& d, double t)
{
    for (double& x : d)
        x = std::abs(x) > t ? x : 0;
}

void Soft(TVector& d, double t)
{
    for (double& x : d)
        x = std::copysign(std::max(std::abs(x) - t, 0.0), x);
}

double DefinedMinimax(double sigma, std::size_t n)
{
    return n > 32 ? sigma * (0.3936 + 0.1829 * std::log2(static_cast<double>(n))) : 0;
}

double DefinedSure(const TVector& d, double sigma)
{
    const double m = static_cast<double>(d.size());
    const double u = std::sqrt(2 * std::log(m));
    std::vector<double> a;
    double sum = 0;
    for (const double x : d) {
        a.push_back((x / sigma) * (x / sigma));
        sum += a.back();
    }
    if ((sum - m) / m <= std::pow(std::log2(m), 1.5) / std::sqrt(m))
        return sigma * u;
    std::sort(a.begin(), a.end());
    double best = std::numeric_limits<double>::infinity();
    double bestA = 0;
    double partial = 0;
    for (std::size_t j = 1; j <= a.size(); ++j) {
        partial += a[j - 1];
        const double risk = (m - 2.0 * j + partial + (m - j) * a[j - 1]) / m;
        if (risk < best) {
            best = risk;
            bestA = a[j - 1];
        }
    }
    return sigma * std::min(std::sqrt(bestA), u);
}

// Phi^-1(p) by bisection on the normal distribution 0.5 erfc(-x / sqrt 2).
double NormalQuantile(double p)
{
    double low = -40;
    double high = 40;
    for (int i = 0; i < 200; ++i) {
        const double middle = (low + high) / 2;
        (0.5 * std::erfc(-middle / std::sqrt(2.0)) < p ? low : high) = middle;
    }
    return (low + high) / 2;
}

double DefinedFdr(const TVector& d, double sigma, double q)
{
    std::vector<double> p;
    for (const double x : d)
        p.push_back(std::erfc(std::abs(x) / (sigma * std::sqrt(2.0))));
    std::sort(p.begin(), p.end());
    const double m = static_cast<double>(d.size());
    std::size_t k = 0;
    for (std::size_t i = 1; i <= p.size(); ++i)
        if (p[i - 1] <= i * q / m)
            k = i;
    return k == 0 ? std::numeric_limits<double>::infinity() : sigma * NormalQuantile(1 - k * q / (2 * m));
}

void NeighCoeff(TVector& d, double sigma, std::size_t n)
{
    const TVector original = d;
    const std::size_t m = d.size();
    for (std::size_t i = 0; i < m; ++i) {
        const double before = original[(i + m - 1) % m];
        const double after = original[(i + 1) % m];
        const double s2 = before * before + original[i] * original[i] + after * after;
        d[i] = s2 == 0 ? 0 : original[i] * std::max(0.0, 1 - 2 * std::log(double(n)) * sigma * sigma / s2);
    }
}

void BlockJs(TVector& d, double sigma, std::size_t n)
{
    const std::size_t length = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(std::log(double(n)))));
    for (std::size_t first = 0; first < d.size(); first += length) {
        const std::size_t last = std::min(d.size(), first + length);
        double s2 = 0;
        for (std::size_t i = first; i < last; ++i)
            s2 += d[i] * d[i];
        const double b = static_cast<double>(last - first);
        const double factor = s2 == 0 ? 0 : std::max(0.0, 1 - 4.50524 * b * sigma * sigma / s2);
        for (std::size_t i = first; i < last; ++i)
            d[i] *= factor;
    }
}

}  // namespace

// decompose with a rule writes the details the denoiser keeps: the plain
// table's details with the rule's definition applied (levels not kept set to
// 0), to within 1e-12 of the largest coefficient (the rules' sums in another
// order), and the approximation bit for bit as it is.
TEST_F(WaveletCli, DecomposeWithARuleWritesTheDetailsAfterIt)
{
    const TVector signal = NoisySignal();
    const std::size_t n = signal.size();
    const fs::path input = Write("noisy.txt", SignalFileText(signal));
    const std::vector<std::string> analysis{"decompose", "--order", "4", "--level", "4", input.string()};
    ASSERT_EQ(Run(analysis), 0) << Err;
    const TTableCoefficients plain = ReadCoefficients(Out);
    ASSERT_EQ(plain.Details.size(), 4u);
    double largest = 0;
    for (const TVector& level : plain.Details)
        for (const double d : level)
            largest = std::max(largest, std::abs(d));
    for (const double a : plain.Approximation)
        largest = std::max(largest, std::abs(a));

    // Wiener on one analysis: the pilot is the all-shift universal hard
    // rebuild of the analysis' own signal, analysed in its own wavelet.
    TDecomposition record;
    Decompose(signal, 4, 4, record);
    TVector restored;
    Reconstruct(record, restored);
    TDetailChoice pilotChoice;
    pilotChoice.Kept = TKeptDetails::All;
    pilotChoice.Threshold = TThresholdKind::Hard;
    pilotChoice.Shifts = kAllShifts;
    TDecomposition pilot;
    Decompose(RebuildSignal(restored, 4, 4, pilotChoice).Signal, 4, 4, pilot);

    using TLevels = std::vector<TVector>;
    const auto finest = [](const TLevels& d, std::size_t) { return MedianSigma(d[0]); };
    const auto each = [](const TLevels& d, std::size_t k) { return MedianSigma(d[k]); };
    const struct {
        const char* Name;
        std::vector<std::string> Options;
        std::function<void(TLevels&)> Rule;
    } cases[] = {
        {"universal hard",
         {"-t", "hard"},
         [&](TLevels& d) {
             const double t = finest(d, 0) * std::sqrt(2 * std::log(double(n)));
             for (TVector& level : d)
                 Hard(level, t);
         }},
        {"a value on level 2",
         {"--keep", "2", "-t", "hard", "--rule", "0.75"},
         [](TLevels& d) {
             for (std::size_t k = 0; k < d.size(); ++k)
                 k == 1 ? Hard(d[k], 0.75) : std::fill(d[k].begin(), d[k].end(), 0.0);
         }},
        {"minimax soft, each level's noise",
         {"-t", "soft", "--rule", "minimax", "--noise", "each"},
         [&](TLevels& d) {
             for (std::size_t k = 0; k < d.size(); ++k)
                 Soft(d[k], DefinedMinimax(each(d, k), n));
         }},
        {"sure hard",
         {"-t", "hard", "--rule", "sure"},
         [&](TLevels& d) {
             const double sigma = finest(d, 0);
             for (TVector& level : d)
                 Hard(level, DefinedSure(level, sigma));
         }},
        {"fdr soft at q = 0.2",
         {"--threshold", "soft", "--rule", "fdr", "--fdr-q", "0.2"},
         [&](TLevels& d) {
             const double sigma = finest(d, 0);
             for (TVector& level : d)
                 Soft(level, DefinedFdr(level, sigma, 0.2));
         }},
        {"neighcoeff on levels 1 and 3",
         {"--rule", "neighcoeff", "--keep", "1,3"},
         [&](TLevels& d) {
             const double sigma = finest(d, 0);
             for (std::size_t k = 0; k < d.size(); ++k)
                 k % 2 == 0 ? NeighCoeff(d[k], sigma, n) : std::fill(d[k].begin(), d[k].end(), 0.0);
         }},
        {"blockjs, each level's noise",
         {"--rule", "blockjs", "--noise", "each"},
         [&](TLevels& d) {
             for (std::size_t k = 0; k < d.size(); ++k)
                 BlockJs(d[k], each(d, k), n);
         }},
        {"empirical Bayes",
         {"--rule", "ebayes"},
         [&](TLevels& d) {
             const double sigma = finest(d, 0);
             for (TVector& level : d)
                 EmpiricalBayesShrink(level, sigma);
         }},
        {"wiener",
         {"--rule", "wiener"},
         [&](TLevels& d) {
             const double sigma = finest(d, 0);
             for (std::size_t k = 0; k < d.size(); ++k)
                 for (std::size_t i = 0; i < d[k].size(); ++i) {
                     const double p2 = pilot.Details[k][i] * pilot.Details[k][i];
                     d[k][i] *= p2 / (p2 + sigma * sigma);
                 }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> arguments = analysis;
        arguments.insert(arguments.end() - 1, c.Options.begin(), c.Options.end());
        if (Run(arguments) != 0) {
            ADD_FAILURE() << Err;
            continue;
        }
        EXPECT_EQ(Err, "");
        const TTableCoefficients after = ReadCoefficients(Out);
        TLevels expected = plain.Details;
        c.Rule(expected);
        ASSERT_EQ(after.Details.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_LE(LargestDifference(after.Details[k], expected[k]), 1e-12 * largest) << "D" << k + 1;
        ASSERT_EQ(after.Approximation.size(), plain.Approximation.size());
        for (std::size_t i = 0; i < plain.Approximation.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(after.Approximation[i]),
                      std::bit_cast<std::uint64_t>(plain.Approximation[i]));
    }
}

// A rule of its own shrinkage rebuilds by itself: one shift is the
// rebuild of its definition's details, all shifts the window's rebuild byte
// for byte; beside --threshold it is a usage error that writes nothing.
TEST_F(WaveletCli, SynthesizeWithARuleOfItsOwnShrinkage)
{
    const TVector signal = NoisySignal();
    const fs::path input = Write("noisy.txt", SignalFileText(signal));
    const fs::path output = Folder / "denoised.txt";
    TQuietStatus quiet;

    ASSERT_EQ(Run({"synthesize", "-n", "4", "-l", "4", "--rule", "neighcoeff", input, "-o", output}), 0) << Err;
    TDecomposition record;
    Decompose(signal, 4, 4, record);
    const double sigma = MedianSigma(record.Details[0]);
    for (TVector& level : record.Details)
        NeighCoeff(level, sigma, signal.size());
    TVector expected;
    Reconstruct(record, expected);
    TVector written;
    ReadSignalFile(output, written, quiet);
    double largest = 0;
    for (const double x : expected)
        largest = std::max(largest, std::abs(x));
    EXPECT_LE(LargestDifference(written, expected), 1e-12 * largest);

    ASSERT_EQ(
        Run({"synthesize", "--family",         "sym", "-n", "5",       "-l",   "4",  "--mode", "symmetric", "--rule",
             "wiener",     "--wiener-wavelet", "db",  "4",  "--noise", "each", "-s", "all",    input,       "-o",
             output}),
        0)
        << Err;
    TDetailChoice wiener;
    wiener.Kept = TKeptDetails::All;
    wiener.Rule = TThresholdRule::Wiener;
    wiener.Noise = TNoiseEstimate::EachLevel;
    wiener.WienerFamily = TWaveletFamily::Daubechies;
    wiener.WienerOrder = 4;
    wiener.Shifts = kAllShifts;
    WriteSignalFile(Folder / "window.txt",
                    RebuildSignal(signal, TWaveletFamily::Symlet, 5, 4, wiener, TBoundaryMode::Symmetric).Signal);
    EXPECT_EQ(Slurp(output), Slurp(Folder / "window.txt"));

    fs::remove(output);
    EXPECT_EQ(Run({"synthesize", "--threshold", "soft", "--rule", "ebayes", input, "-o", output}), 2);
    EXPECT_EQ(Err, "wavelet-cli: --threshold does not go with --rule ebayes, which shrinks the details its own way\n"
                   "Try 'wavelet-cli --help' for more information.\n");
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(Run({"decompose", "--rule", "blockjs", "--shifts", "all", input}), 2);
    EXPECT_EQ(Out, "");
    // A level the signal is too short for fails the work as without a rule.
    const fs::path shortInput = Write("short.txt", SignalText(16));
    EXPECT_EQ(Run({"decompose", "--level", "4", "--rule", "ebayes", shortInput}), 1);
    EXPECT_EQ(Run({"decompose", "--level", "4", shortInput}), 1);
    const std::string plainFailure = Err;
    EXPECT_EQ(Run({"synthesize", "--level", "4", "--rule", "wiener", shortInput, "-o", output}), 1);
    EXPECT_EQ(Err, plainFailure);
}

// plot takes every rule and its options, and draws the rebuilt line with it.
TEST_F(WaveletCli, PlotDrawsTheRebuiltLineOfEveryRule)
{
#ifndef WAVELET_CLI_PLOTS
    GTEST_SKIP() << "built without the window's charts";
#endif
    const fs::path input = Write("noisy.txt", SignalFileText(NoisySignal()));
    const std::vector<std::vector<std::string>> options = {
        {"--rule", "ebayes", "--noise", "each", "--shifts", "all"},
        {"--rule", "wiener", "--wiener-wavelet", "coif", "2", "--keep", "1,2"},
        {"-t", "soft", "--rule", "fdr", "--fdr-q", "0.1", "--shifts", "3"},
    };
    for (const auto& choice : options) {
        std::vector<std::string> arguments{"plot", "--level", "4", "--size", "300x100"};
        arguments.insert(arguments.end(), choice.begin(), choice.end());
        arguments.insert(arguments.end(), {input.string(), "-o", (Folder / "rule.png").string()});
        fs::remove(Folder / "rule.png");
        const TProgramRun run = RunProgram(arguments);
        EXPECT_EQ(run.Status, 0) << testing::PrintToString(choice) << run.Said;
        EXPECT_EQ(run.Said, "");
        EXPECT_EQ(Slurp(Folder / "rule.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}
