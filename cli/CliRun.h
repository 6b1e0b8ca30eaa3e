#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Runs wavelet-cli with argv[1 ..] and returns its exit status: 0 when the
// work is done, 1 when it failed (the failure's text on `errors`, as the
// window's failure box shows it), 2 for a command line that cannot be used
// (the reason and the usage on `errors`). CSV without -o goes to `output`.
int RunWaveletCli(const std::vector<std::string>& arguments, std::FILE* output, std::FILE* errors);
