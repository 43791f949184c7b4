// inversionOptions.h - the one table of the inversion's options: name (as Octave and as
// Python spell it), kind, range, default and help. Every host reads its options through it,
// so each option is checked, defaulted and refused in one place, with texts that name the
// option as the caller's language spells it.
#ifndef LSGRAV_INVERSIONOPTIONS_H
#define LSGRAV_INVERSIONOPTIONS_H

#include <limits>
#include <string>
#include <vector>

#include "Inversion.h"
#include "argumentChecks.h"
#include "sectionGravity.h"

namespace lsgrav::inversion {

/// The language whose spelling a text uses: maxIterations (Octave), max_iterations (Python).
enum class Spelling { octave, python };

enum class OptionKind {
    number,       ///< a real number within the range
    wholeNumber,  ///< a whole number within the range
    flag,         ///< true or false: a logical or bool, or the numbers 0 and 1
    choice,       ///< one of the texts in choices
};

/// One option. The range is [lowest, highest], an end left out when its flag is set.
struct OptionRule {
    const char* name;        ///< Octave's spelling
    const char* pythonName;  ///< Python's spelling
    OptionKind kind;
    double lowest, highest;
    bool lowestExcluded, highestExcluded;
    bool emptyMeansDefault;            ///< [] (Octave) or None (Python) asks for the default
    double defaultNumber;              ///< number, whole number and flag options
    std::vector<std::string> choices;  ///< choice options; the first is the default unless modelDefault
    bool modelDefault;                 ///< the default depends on the model (see InversionSettings)
    const char* help;                  ///< one line, as the help and the docstring give it
    const char* spelled(Spelling s) const { return s == Spelling::octave ? name : pythonName; }
};

/// The table, in the order the help lists it.
const std::vector<OptionRule>& inversionOptionTable();

/// An option's value as a host hands it over, before any check.
struct OptionValue {
    enum class Is { absent, empty, number, logical, text, other } is = Is::absent;
    double number = 0.0;  ///< number: its value (any numeric class, converted); logical: 0 or 1
    std::string text;     ///< text
};

/// The options after the checks, with the model's defaults filled in.
struct InversionSettings {
    InversionOptions loop;
    std::string model = "physical";                   ///< "physical" or "seed"
    std::string coverage;                             ///< "binary" or "fractional"
    double strike = 0.0;                              ///< metres; Inf for 2-D
    gravity::Edges edges = gravity::Edges::truncate;  ///< as given (see edgesFor)
    bool edgesGiven = false;
    double extendTo = gravity::defaultExtendTo;  ///< metres
};

/// The edges of the physical model: as given, else 'extend' when the start covers a cell of
/// the first or the last column (a layer that reaches the section's ends), else 'truncate'.
/// The seed model truncates.
gravity::Edges edgesFor(const InversionSettings& settings, const double* startPsi, int rows, int columns);

/// Checks every option of the table in values (indexed like the table) and fills in the
/// defaults; throws arguments::ArgumentError (badOption) naming the option in spelling.
InversionSettings checkedSettings(const std::vector<OptionValue>& values, Spelling spelling);

/// The contrast argument: one known density contrast, or bounds [lo hi] within which it is
/// unknown (the model is made at their middle).
struct ContrastChoice {
    double model = 0.0;
    double low = std::numeric_limits<double>::quiet_NaN(), high = std::numeric_limits<double>::quiet_NaN();
};

/// Checks the contrast: real numbers of any class, one finite non-zero value or two of one
/// sign with lo < hi; throws arguments::ArgumentError (badContrast).
ContrastChoice checkedContrast(const arguments::ArrayView& contrast);

/// Checks the loop's options against the table's ranges (as InversionOptions holds them,
/// Octave's names in the texts); throws arguments::ArgumentError (badOption).
void checkLoopOptions(const InversionOptions& options);

/// The default of an option as its language writes it in a help text ("500", "0.2",
/// "'constant'", "true"...); "" when the default depends on the model or is [] / None.
std::string defaultText(const OptionRule& rule, Spelling spelling);

/// The option's accepted values in words, as refusals and help texts give them.
std::string rangeText(const OptionRule& rule, Spelling spelling);

}  // namespace lsgrav::inversion

#endif
