// sectionHostArguments.cpp - field and option lookup on host arrays; the checks themselves
// are the host-neutral ones of sectionArguments.
#include "sectionHostArguments.h"

#include "mexModule.h"
#include "workers.h"

#include <string>

namespace {

// The text of a character row; false for anything else.
bool hostText(const mxArray* array, std::string& text)
{
    // A char matrix of several rows is refused, since it would not read as one word; an empty 0 x
    // 0 char array passes this test.
    if (!mxIsChar(array) || mxGetM(array) > 1) return false;
    char* characters = mxArrayToString(array);
    if (characters == nullptr) return false;
    // The host allocated the characters, so they are copied into text before being freed.
    text = characters;
    mxFree(characters);
    return true;
}

}  // namespace

lsgrav::gravity::Section hostSection(const mxArray* section)
{
    if (!mxIsStruct(section) || mxGetNumberOfElements(section) != 1)
        arguments::refuse(arguments::ErrorKind::type, "badSection",
                          "section must be a 1 x 1 struct with the fields z0, dz, x0, dx, rows and columns, "
                          "as lsgravSection(z, x) makes it.");
    arguments::ArrayView views[6];
    const arguments::ArrayView* present[6] = {};
    // A missing field gives a null from mxGetField and leaves its entry in present null, so
    // checkSection can tell it from a field that is there. The order is that of sectionFieldNames.
    for (int i = 0; i < 6; ++i)
        if (const mxArray* field = mxGetField(section, 0, arguments::sectionFieldNames[i])) {
            views[i] = hostArrayView(field);
            present[i] = &views[i];
        }
    return arguments::checkSection({present[0], present[1], present[2], present[3], present[4], present[5]});
}

arguments::SectionOptions hostSectionOptions(int count, const mxArray* const* pairs)
{
    if (count % 2 != 0)
        arguments::refuse(arguments::ErrorKind::value, "badOption",
                          "options come in pairs: 'name', value (%d arguments after the fixed ones).", count);
    arguments::SectionOptions options;
    // The even count checked above keeps pairs[i + 1] within the array.
    for (int i = 0; i < count; i += 2) {
        std::string name, valueText;
        if (!hostText(pairs[i], name))
            arguments::refuse(
                arguments::ErrorKind::type, "badOption",
                "option names must be text ('coverage', 'strike', 'cache'); argument %d is not.", i + 1);
        // A value that is not text is no error here: it goes on as an array view with a null text
        // pointer, and readSectionOption gets both forms.
        const bool isText = hostText(pairs[i + 1], valueText);
        arguments::readSectionOption(name, hostArrayView(pairs[i + 1]), isText ? &valueText : nullptr,
                                     options);
    }
    return options;
}

int sectionThreads()
{
    // Registering again on each call is harmless, as mexAtExit keeps just the latest function.
    mexAtExit(lsgrav::gravity::releaseSectionSpectra);
    return lsgrav::parallel::threadLimit();
}
