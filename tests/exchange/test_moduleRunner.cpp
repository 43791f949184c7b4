// The module runner: whatever a module body throws reaches the host as one error with the
// module's identifier and a text; running out of memory says so.
#include "hostTest.h"
#include "lsgravError.h"
#include "mexModule.h"
#include "standinControl.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The module's name, the reason used for failures that bring none, and the reason for running out
// of memory. Identifiers are put together as in lsgrav:frontStep:engine.
const ModuleNames names = {"frontStep", "engine", "outOfMemory"};
// Thrown as a const char*, the way the engine reports failures. Its closing newline must survive
// into the host's text.
const char* const allocationText = "ERROR: Problem allocating derivs in helperCalcFirstDerivs\n";

// Both strings stay empty when the body raises nothing.
struct Raised {
    std::string id, text;
};

// Only the host's error is caught. Anything else that gets out of runModule passes through and
// fails the test, so the runner has to translate every kind of exception.
Raised run(const std::function<void()>& body)
{
    Raised raised;
    try {
        runModule(names, body);
    } catch (const standin::HostError& error) {
        raised = {error.id, error.what()};
    }
    return raised;
}

class ModuleRunner : public testsupport::HostTest {};

TEST_F(ModuleRunner, EachKindOfFailureBecomesOneHostError)
{
    // The reason in the identifier comes from the error if it has one, otherwise from names. An
    // error may also replace the function part, as lsgravInvert does. The oversized reserve throws
    // std::length_error, which must read like bad_alloc and not like the other standard
    // exceptions.
    const struct {
        const char* why;
        std::function<void()> body;
        const char* id;
        const char* text;
    } cases[] = {
        {"nothing thrown", [] {}, "", ""},
        {"an engine text is kept as it is", [] { throw allocationText; }, "lsgrav:frontStep:engine",
         "ERROR: Problem allocating derivs in helperCalcFirstDerivs\n"},
        {"a refused argument names its reason",
         [] {
             throw arguments::ArgumentError(arguments::ErrorKind::value, "badBw",
                                            "bw must be a whole number");
         },
         "lsgrav:frontStep:badBw", "bw must be a whole number"},
        {"a numerical failure without a reason takes the module's",
         [] { throw lsgrav::NumericalError("ERROR: the step leaves the range of doubles: dt too large"); },
         "lsgrav:frontStep:engine", "ERROR: the step leaves the range of doubles: dt too large"},
        {"a resource error without a reason is named like running out of memory",
         [] { throw lsgrav::ResourceError("no FFT plan for 4096 points"); }, "lsgrav:frontStep:outOfMemory",
         "no FFT plan for 4096 points"},
        {"an error that names its function and reason keeps both",
         [] { throw lsgrav::NumericalError("chi^2 is not finite", "badChi2", "lsgravInvert"); },
         "lsgrav:lsgravInvert:badChi2", "chi^2 is not finite"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "lsgrav:frontStep:outOfMemory",
         "out of memory: frontStep needs more memory than is available"},
        {"a list longer than a vector can hold",
         [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); },
         "lsgrav:frontStep:outOfMemory", "out of memory: frontStep needs more memory than is available"},
        {"another standard exception", [] { throw std::runtime_error("no thread"); },
         "lsgrav:frontStep:engine", "unexpected failure inside the module: no thread"},
        {"anything else", [] { throw 42; }, "lsgrav:frontStep:engine",
         "unexpected failure inside the module"},
    };
    // Each row is run on its own, and both parts are compared, so a right text under a wrong
    // identifier still fails.
    for (const auto& c : cases) {
        const Raised raised = run(c.body);
        EXPECT_EQ(raised.id, c.id) << c.why;
        EXPECT_EQ(raised.text, c.text) << c.why;
    }
}

// Of 5000 characters the first 1023 arrive, and the identifier stays whole.
TEST_F(ModuleRunner, LongTextsAreCutNotOverrun)
{
    const std::string text(5000, 'x');
    // Capturing text by reference is fine because run calls the body before it returns.
    const Raised raised =
        run([&] { throw arguments::ArgumentError(arguments::ErrorKind::value, "badPsi", text); });
    EXPECT_EQ(raised.id, "lsgrav:frontStep:badPsi");
    EXPECT_EQ(raised.text, text.substr(0, 1023));
}

}  // namespace
