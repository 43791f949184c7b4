// entryCall.cpp - one call of a module entry through the stand-in host.
#include "entryCall.h"

#include "standinControl.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

// Standard output goes to the sink while this lives, also when the call throws.
class StandardOutputRedirect {
public:
    explicit StandardOutputRedirect(std::FILE* sink) : saved_(dup(fileno(stdout)))
    {
        std::fflush(stdout);
        if (saved_ < 0 || dup2(fileno(sink), fileno(stdout)) < 0)
            throw std::runtime_error("cannot capture standard output");
    }
    ~StandardOutputRedirect()
    {
        std::fflush(stdout);
        dup2(saved_, fileno(stdout));
        close(saved_);
    }
    StandardOutputRedirect(const StandardOutputRedirect&) = delete;
    StandardOutputRedirect& operator=(const StandardOutputRedirect&) = delete;

private:
    int saved_;
};

}  // namespace

EntryCall callEntry(ModuleEntry entry, const std::vector<const mxArray*>& inputs, StandardOutput output)
{
    EntryCall call;
    std::vector<const mxArray*> arguments = inputs;
    const auto run = [&] {
        try {
            entry(1, &call.result, static_cast<int>(arguments.size()), arguments.data());
        } catch (const standin::HostError& error) {
            call.hostErrorId = error.id;
            call.hostErrorText = error.what();
        }
    };
    if (output == StandardOutput::captured)
        call.printed = standardOutputOf(run);
    else
        run();
    return call;
}

std::string standardOutputOf(const std::function<void()>& call)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(std::tmpfile(), std::fclose);
    if (!sink) throw std::runtime_error("cannot capture standard output");
    {
        StandardOutputRedirect redirect(sink.get());
        call();
    }
    std::string text;
    std::rewind(sink.get());
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink.get())) > 0;) text.append(buffer, n);
    return text;
}

}  // namespace testsupport
