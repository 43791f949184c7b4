// allocationFailure.h - how the engine and the exchange report a failed allocation.
#ifndef LSGRAV_ALLOCATIONFAILURE_H
#define LSGRAV_ALLOCATIONFAILURE_H

/// Prints text, which ends in "\n", as one line without that newline on standard output,
/// flushes it, then throws text itself.
[[noreturn]] void reportAllocationFailure(const char* text);

#endif
