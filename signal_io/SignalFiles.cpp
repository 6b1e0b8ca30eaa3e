// Placeholder until the signal files land.
#include "SignalFiles.h"

std::string LoadingProgressText(const std::string&, std::int64_t, std::int64_t) { return {}; }
void ReadSignalFile(const std::string&, TVector&, TStatusSink&) { throw Failure("not implemented"); }
void WriteSignalFile(const std::string&, const TVector&) { throw Failure("not implemented"); }
