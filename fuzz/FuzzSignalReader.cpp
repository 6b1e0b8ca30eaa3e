// Fuzz target for the signal reader: every input either loads or fails with
// "Floating point overflow", and what it loads must agree, bit for bit, with
// a plain reference reading: tokens cut at separators, the 0x1A mark and 64
// bytes, the number grammar checked character by character, and the value
// from strtod (correctly rounded in glibc; the process never sets a locale).
// Reading is checked in one piece and in small chunks that split tokens
// anywhere, and the target must end with no more spare room than promised.
// Each loaded value must also survive the written line: formatting it and
// scanning the line back gives the same line again.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "signal_io/LineFormatter.h"
#include "signal_io/NumberScanner.h"
#include "signal_io/SignalReader.h"

namespace {

[[noreturn]] void Violation(const char* what)
{
    std::fprintf(stderr, "signal reader check failed: %s\n", what);
    std::abort();
}

class TRecordingSink : public TStatusSink {
public:
    void Progress(const std::string&, std::int64_t position, std::int64_t size) override
    {
        if (WasReady || size != ExpectedSize)
            Violation("progress after Ready or with a wrong size");
        Positions.push_back(position);
    }
    void Ready() override
    {
        if (WasReady)
            Violation("Ready twice");
        WasReady = true;
    }
    std::int64_t ExpectedSize = 0;
    std::vector<std::int64_t> Positions;
    bool WasReady = false;
};

enum class TReferenceOutcome { Number, NotANumber, Overflow };

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

TReferenceOutcome ReferenceNumber(const std::string& token, double& value)
{
    std::size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '+' || token[0] == '-'))
        ++i;
    const std::size_t bodyStart = i;
    std::size_t mantissaDigits = 0;
    while (i < token.size() && IsDigit(token[i]))
        ++i, ++mantissaDigits;
    if (i < token.size() && token[i] == '.') {
        ++i;
        while (i < token.size() && IsDigit(token[i]))
            ++i, ++mantissaDigits;
    }
    if (i == bodyStart && i == token.size())
        return TReferenceOutcome::NotANumber;  // a sign alone
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < token.size() && IsDigit(token[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return TReferenceOutcome::NotANumber;
    }
    if (i != token.size())
        return TReferenceOutcome::NotANumber;
    if (mantissaDigits == 0) {
        value = negative ? -0.0 : 0.0;
        return TReferenceOutcome::Number;
    }
    const std::string text = token.substr(token[0] == '+' ? 1 : 0);
    errno = 0;
    value = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value))
        return TReferenceOutcome::Overflow;
    return TReferenceOutcome::Number;
}

struct TReference {
    std::vector<double> Values;
    std::vector<std::int64_t> Positions;
    bool Overflow = false;
};

TReference ReadByReference(const char* bytes, std::size_t size)
{
    TReference reference;
    std::size_t end = size;
    if (const void* mark = std::memchr(bytes, 0x1A, size))
        end = static_cast<std::size_t>(static_cast<const char*>(mark) - bytes);
    std::size_t p = 0;
    std::size_t lastReport = 0;
    for (;;) {
        // A run of separators reports every kQuietProgressBytes past the last report.
        for (; p < end && static_cast<unsigned char>(bytes[p]) <= 0x20; ++p) {
            if (p == lastReport + kQuietProgressBytes) {
                reference.Positions.push_back(static_cast<std::int64_t>(p));
                lastReport = p;
            }
        }
        if (p == end)
            break;
        reference.Positions.push_back(static_cast<std::int64_t>(p));
        lastReport = p;
        std::string token;
        while (p<end&& static_cast<unsigned char>(bytes[p])> 0x20 && token.size() < 64)
            token += bytes[p++];
        double value = 0.0;
        const TReferenceOutcome outcome = ReferenceNumber(token, value);
        if (outcome == TReferenceOutcome::NotANumber)
            break;
        if (outcome == TReferenceOutcome::Overflow) {
            reference.Overflow = true;
            break;
        }
        reference.Values.push_back(value);
    }
    return reference;
}

void CheckReading(const char* bytes, std::size_t size, std::size_t chunkBytes, const TReference& reference)
{
    TRecordingSink sink;
    sink.ExpectedSize = static_cast<std::int64_t>(size);
    TVector loaded{42.0};  // loading appends: the element before must stay
    bool overflow = false;
    try {
        ReadSignalText(bytes, size, sink.ExpectedSize, "fuzz", loaded, sink, chunkBytes);
    } catch (const Failure& failure) {
        if (std::strcmp(failure.what(), kFloatingPointOverflow) != 0)
            Violation("unexpected failure message");
        overflow = true;
    }
    if (loaded.empty() || loaded[0] != 42.0)
        Violation("the target's earlier element changed");
    if (!overflow && loaded.capacity() - loaded.size() > kSpareNumbers)
        Violation("the target keeps more spare room than promised");
    loaded.erase(loaded.begin());

    if (overflow != reference.Overflow)
        Violation("overflow disagrees with the reference");
    if (sink.WasReady == overflow)
        Violation("Ready must come exactly at the normal end");
    if (sink.Positions != reference.Positions)
        Violation("progress positions disagree with the reference");
    if (loaded.size() != reference.Values.size())
        Violation("count disagrees with the reference");
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        if (std::memcmp(&loaded[i], &reference.Values[i], sizeof(double)) != 0)
            Violation("value disagrees with the reference");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const TReference reference = ReadByReference(bytes, size);

    // In one piece, and in small chunks that split tokens anywhere.
    CheckReading(bytes, size, kSignalChunkBytes, reference);
    CheckReading(bytes, size, 1 + size % 67, reference);

    // Every loaded value survives its written line.
    for (const double value : reference.Values) {
        char line[kSignalLineWidth];
        char again[kSignalLineWidth];
        FormatSignalLine(value, line);
        const TScannedNumber reread = ScanSignalNumber(line + (line[0] == ' ' ? 1 : 0), line + kSignalLineWidth);
        if (reread.Outcome == TScanOutcome::Overflow)
            continue;  // the largest doubles print above the largest double
        if (reread.Outcome != TScanOutcome::Number)
            Violation("a written line does not read back");
        FormatSignalLine(reread.Value, again);
        if (std::memcmp(line, again, kSignalLineWidth) != 0)
            Violation("a written line reads back to another line");
    }
    return 0;
}
