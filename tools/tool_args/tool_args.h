#pragma once

// Command-line check shared by the small tools: "-h"/"--help" prints the
// usage and ends the program with 0; an option or more arguments than the
// tool takes prints the usage and ends it with 2.

#include <cstdio>
#include <cstdlib>
#include <cstring>

inline void CheckToolArguments(int argc, char** argv, int maxArguments, const char* usage)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: %s\n", usage);
            std::exit(0);
        }
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' || i > maxArguments) {
            std::fprintf(stderr, "unknown argument: %s\nusage: %s\n", argv[i], usage);
            std::exit(2);
        }
}
