// allocationFailure.cpp - the printed line and the thrown text of a failed allocation.
#include "allocationFailure.h"

#include <cstdio>
#include <cstring>

void reportAllocationFailure(const char* text) {
    const std::size_t length = std::strlen(text);
    std::fwrite(text, 1, length > 0 ? length - 1 : 0, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    throw text;
}
