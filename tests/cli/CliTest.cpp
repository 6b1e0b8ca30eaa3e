#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sndfile.h>

#include "AudioFiles.h"
#include "CliRun.h"
#include "CommandLine.h"
#include "SignalFiles.h"
#include "WavUtils.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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

class WaveletCli : public testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("wavelet-cli-test-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path Write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    // Runs the command line; fills `out` and `err`, returns the exit status.
    int Run(const std::vector<std::string>& arguments)
    {
        std::FILE* output = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        const int status = RunWaveletCli(arguments, output, errors);
        out = Contents(output);
        err = Contents(errors);
        std::fclose(output);
        std::fclose(errors);
        return status;
    }

    fs::path folder;
    std::string out;
    std::string err;
};

TEST_F(WaveletCli, DecomposeWritesEveryCoefficientAsCsv)
{
    const fs::path input = Write("ramp.txt", "1 2 3 4");
    ASSERT_EQ(Run({"decompose", "--order", "1", "--level", "2", input}), 0) << err;
    // Haar of 1 2 3 4: A2 = 5 (one unit in the last place above, from the
    // table's rounded taps), D2 = -2, D1 = -1/sqrt2 twice; each value in the
    // shortest form that reads back to it.
    EXPECT_EQ(out, "level,kind,index,position,value\r\n"
                   "2,A,0,0,5.000000000000001\r\n"
                   "2,D,0,0,-2\r\n"
                   "1,D,0,0,-0.7071067811865476\r\n"
                   "1,D,1,2,-0.7071067811865476\r\n");
    EXPECT_EQ(err, "");

    ASSERT_EQ(Run({"decompose", "-n", "1", "-l", "1", "--aligned", input, "-o", (folder / "c.csv").string()}), 0) << err;
    EXPECT_EQ(out, "");
    // Haar's taps weigh both samples alike: level 1 centres on 2i + 0.5.
    EXPECT_EQ(Slurp(folder / "c.csv"), "level,kind,index,position,value\r\n"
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
    const fs::path output = folder / "rebuilt.txt";
    ASSERT_EQ(Run({"synthesize", input, "-o", output}), 0) << err;

    // The window: load, Analyze at order 3 and level 3, Synthesize, Save.
    TVector signal;
    TQuietStatus quiet;
    ReadSignalFile(input, signal, quiet);
    TDecomposition record;
    Decompose(signal, 3, 3, record);
    TVector restored;
    ReconstructApproximation(record, restored);
    WriteSignalFile(folder / "window.txt", restored);
    EXPECT_EQ(Slurp(output), Slurp(folder / "window.txt"));

    // Every detail kept gives the signal back.
    ASSERT_EQ(Run({"synthesize", "--keep", "all", input, "-o", output}), 0) << err;
    TVector back;
    ReadSignalFile(output, back, quiet);
    ASSERT_EQ(back.size(), signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        EXPECT_NEAR(back[i], signal[i], 1e-9);
}

// Audio in and out: the first channel of a stereo WAV is the signal, and
// the rebuilt signal is written by the output's suffix at the input's rate
// (44100 Hz for a text input).
TEST_F(WaveletCli, SynthesizeReadsAudioAndWritesBySuffixAtTheInputRate)
{
    const fs::path input = folder / "stereo.wav";
    {
        SF_INFO info{};
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        info.channels = 2;
        info.samplerate = 22050;
        SNDFILE* file = sf_open(input.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<short> frames;
        for (short i = 0; i < 256; ++i) {
            frames.push_back(static_cast<short>(i * 64));  // left: the signal
            frames.push_back(-12345);                      // right: must not show
        }
        ASSERT_EQ(sf_writef_short(file, frames.data(), 256), 256);
        sf_close(file);
    }
    TQuietStatus quiet;
    const auto load = [&](const fs::path& path, TVector& signal) { return ReadSignal(path, signal, quiet); };

    for (const char* name : {"rebuilt.wav", "rebuilt.FLAC"}) {
        ASSERT_EQ(Run({"synthesize", "--keep", "all", input, "-o", folder / name}), 0) << err;
        TVector back;
        const TSignalSource source = load(folder / name, back);
        ASSERT_TRUE(source.Audio.has_value()) << name;
        EXPECT_EQ(source.Audio->SampleRate, 22050) << name;
        EXPECT_EQ(source.Audio->Channels, 1) << name;
        ASSERT_EQ(back.size(), 256u) << name;
        // 24-bit FLAC: within 2^-23 plus the transform's rounding.
        for (std::size_t i = 0; i < back.size(); ++i)
            EXPECT_NEAR(back[i], static_cast<double>(i) * 64 / 32768, 0x1p-23 + 1e-12) << name << " " << i;
    }

    // Audio in, text out: the same file the window saves.
    ASSERT_EQ(Run({"synthesize", input, "-o", folder / "rebuilt.txt"}), 0) << err;
    TVector loaded;
    load(input, loaded);
    WriteSignalFile(folder / "window.txt", RebuildSignal(loaded, 3, 3, {}).Signal);
    EXPECT_EQ(Slurp(folder / "rebuilt.txt"), Slurp(folder / "window.txt"));

    // Text in, audio out: 44100 Hz.
    ASSERT_EQ(Run({"synthesize", folder / "rebuilt.txt", "-o", folder / "again.wav"}), 0) << err;
    TVector again;
    EXPECT_EQ(load(folder / "again.wav", again).Audio->SampleRate, kTextSignalSampleRate);

    // A damaged file fails as any file does, and writes nothing.
    Write("cut.wav", Slurp(input).substr(0, 600));
    EXPECT_EQ(Run({"synthesize", folder / "cut.wav", "-o", folder / "never.wav"}), 1);
    EXPECT_EQ(err, std::string(kInvalidAudioFile) + ": the file is shorter than its header says.\n");
    EXPECT_FALSE(fs::exists(folder / "never.wav"));
}

TEST_F(WaveletCli, EnergyListsTheSharesOfEachComponent)
{
    const fs::path input = Write("ramp.txt", "1 2 3 4");
    ASSERT_EQ(Run({"energy", "--order=1", "--level=2", input}), 0) << err;
    // 25, 4 and 1 of 30, as the engine's coefficients give them.
    EXPECT_EQ(out, "component,percent\r\nA2,83.33333333333336\r\nD2,13.333333333333334\r\nD1,3.333333333333334\r\n");
}

TEST_F(WaveletCli, FailuresSayWhatTheWindowSaysAndExitOne)
{
    EXPECT_EQ(Run({"decompose", (folder / "missing.txt").string()}), 1);
    EXPECT_EQ(err, "File not found.\n");
    EXPECT_EQ(out, "");
    const fs::path input = Write("short.txt", "1 2 3");
    EXPECT_EQ(Run({"decompose", "--order", "15", input}), 1);
    EXPECT_EQ(err, std::string(kInvalidWaveletOrder) + ".\n");
    EXPECT_EQ(Run({"synthesize", "--level", "5", input, "-o", (folder / "x.txt").string()}), 1);
    EXPECT_EQ(err, std::string(kSignalShorterThanFilter) + ".\n");
    EXPECT_FALSE(fs::exists(folder / "x.txt"));
}

TEST_F(WaveletCli, HelpVersionAndUsageErrors)
{
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out.find("Usage: wavelet-cli COMMAND"), std::string::npos);
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(out.rfind("wavelet-cli (Wavelet Demo) ", 0), 0u);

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
        {"energy", "a.txt", "-o"},
        {"plot", "a.txt"},
        {"plot", "--size", "800", "a.txt", "-o", "a.png"},
        {"plot", "--size", "49x200", "a.txt", "-o", "a.png"},
        {"plot", "--size", "800x10001", "a.txt", "-o", "a.png"},
        {"plot", "--size", "800x200x3", "a.txt", "-o", "a.png"},
        {"decompose", "--size", "800x200", "a.txt"},
    };
    for (const auto& arguments : unusable) {
        EXPECT_EQ(Run(arguments), 2) << testing::PrintToString(arguments);
        EXPECT_EQ(err.rfind("wavelet-cli: ", 0), 0u) << err;
        EXPECT_NE(err.find("Usage:"), std::string::npos);
    }
}

// The picture's type is checked before the input is read, so a long read is
// never wasted on a name that cannot be written, and an existing file stays.
TEST_F(WaveletCli, PlotRefusesAnUnknownPictureTypeAndExitsOne)
{
    const fs::path existing = Write("charts.jpg", "a picture");
    for (const fs::path& output : {existing, folder / "charts", folder / "charts.png.txt"}) {
        EXPECT_EQ(Run({"plot", (folder / "missing.txt").string(), "-o", output.string()}), 1) << output;
        EXPECT_EQ(err, "Unknown picture type: use .png, .svg or .pdf.\n");
        EXPECT_EQ(out, "");
    }
    EXPECT_EQ(Slurp(existing), "a picture");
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
    const fs::path picture = folder / "charts.PNG";
    const std::string command = std::string(WAVELET_CLI_DIR) + "/wavelet-cli plot --level 2 --size 640x150 --keep 1 '" +
                                input.string() + "' -o '" + picture.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    const std::string said = Contents(pipe);
    const int status = ::pclose(pipe);
#ifndef WAVELET_CLI_PLOTS
    EXPECT_NE(status, 0);
    EXPECT_EQ(said, std::string(kNoPlotDrawing) + ".\n");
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

TEST(CommandLine, PlotDrawsTheRebuiltLineOnlyWhenASynthesisOptionAsks)
{
    const TCliRequest plain = ParseCommandLine({"plot", "--aligned", "in.txt", "-o", "out.svg"});
    EXPECT_EQ(plain.Command, TCliCommand::Plot);
    EXPECT_TRUE(plain.Aligned);
    EXPECT_FALSE(plain.PlotRebuilt);
    EXPECT_EQ(plain.ChartWidth, 800);
    EXPECT_EQ(plain.ChartHeight, 200);

    const TCliRequest none = ParseCommandLine({"plot", "--keep", "none", "--size", "1200X300", "in.txt", "-o", "o.pdf"});
    EXPECT_TRUE(none.PlotRebuilt);
    EXPECT_EQ(none.Choice.Kept, TKeptDetails::None);
    EXPECT_EQ(none.ChartWidth, 1200);
    EXPECT_EQ(none.ChartHeight, 300);

    const TCliRequest soft = ParseCommandLine({"plot", "-t", "soft", "in.txt", "-o", "o.png"});
    EXPECT_TRUE(soft.PlotRebuilt);
    EXPECT_EQ(soft.Choice.Kept, TKeptDetails::All);
}

TEST(CommandLine, ThresholdDefaultsToEveryLevelAndTheUniversalRule)
{
    const TCliRequest soft = ParseCommandLine({"synthesize", "in.txt", "--threshold", "soft", "-o", "out.txt", "-s", "4"});
    EXPECT_EQ(soft.Choice.Kept, TKeptDetails::All);
    EXPECT_EQ(soft.Choice.Threshold, TThresholdKind::Soft);
    EXPECT_EQ(soft.Choice.Rule, TThresholdRule::Universal);
    EXPECT_EQ(soft.Choice.Shifts, 4);
    EXPECT_EQ(soft.Input, "in.txt");

    const TCliRequest levels = ParseCommandLine({"synthesize", "-k", "1,3", "-t", "hard", "-r", "0.25", "in.txt", "-o", "o"});
    EXPECT_EQ(levels.Choice.Kept, TKeptDetails::Levels);
    EXPECT_EQ(levels.Choice.KeptLevels, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(levels.Choice.Rule, TThresholdRule::Value);
    EXPECT_EQ(levels.Choice.Value, 0.25);
}

}  // namespace
