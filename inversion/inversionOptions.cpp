// inversionOptions.cpp - the table of inversionOptions.h and the one check of its values.
#include "inversionOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "argumentChecks.h"
#include "sectionGravity.h"

namespace lsgrav::inversion {

namespace {

using arguments::numberText;
using lsgrav::ArgumentError;
using lsgrav::ArgumentKind;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double largestCount = 2147483647.0;  // counts are held in int

// The values are listed by position in the order of OptionRule's fields, here and in the three
// helpers below, so a field added to or moved in that struct must be followed in all four. An
// empty value is refused unless the caller sets emptyMeansDefault afterwards.
OptionRule numberOption(const char* name, const char* pythonName, double lowest, double highest,
                        bool lowestExcluded, bool highestExcluded, double fallback, const char* help)
{
    return {name,
            pythonName,
            OptionKind::number,
            lowest,
            highest,
            lowestExcluded,
            highestExcluded,
            false,
            fallback,
            {},
            false,
            help};
}

// Both ends belong to the range. The upper end is the largest int, which keeps the casts to int in
// checkedSettings within range.
OptionRule wholeOption(const char* name, const char* pythonName, double lowest, double fallback,
                       const char* help)
{
    return {
        name,  pythonName, OptionKind::wholeNumber, lowest, largestCount, false, false, false, fallback, {},
        false, help};
}

// Flags are held as the numbers 0 and 1. The one name serves both spellings, so this helper suits
// names that Octave and Python write alike.
OptionRule flagOption(const char* name, bool fallback, const char* help)
{
    const double value = fallback ? 1.0 : 0.0;
    return {name, name, OptionKind::flag, 0.0, 1.0, false, false, false, value, {}, false, help};
}

// modelDefault fills two fields: it marks the default as dependent on the model and also lets []
// or None ask for it. With modelDefault false the first choice is the default and an empty value
// is refused.
OptionRule choiceOption(const char* name, std::vector<std::string> choices, bool modelDefault,
                        const char* help)
{
    return {name,         name, OptionKind::choice, 0.0,          0.0, false, false,
            modelDefault, 0.0,  std::move(choices), modelDefault, help};
}

// The order of the rows is part of the contract: checkedSettings pairs values with rows by index,
// and checkLoopOptions takes targetChi2 as the first row. The other lookups go by Octave's name.
std::vector<OptionRule> makeTable()
{
    std::vector<OptionRule> table;
    // The fallback 0 lies outside the option's own range and is not used as a target:
    // checkedSettings passes a default on as -1.
    OptionRule target = numberOption("targetChi2", "target_chi2", 0.0, infinity, true, true, 0.0,
                                     "stop when chi^2 <= this; by default the number of data used "
                                     "(the discrepancy principle)");
    target.emptyMeansDefault = true;
    table.push_back(target);
    table.push_back(wholeOption("maxIterations", "max_iterations", 0.0, 500.0, "accepted steps at most"));
    table.push_back(numberOption("alpha", "alpha", 0.0, infinity, false, true, 0.2,
                                 "curvature weight; the speeds are scaled to largest size 1"));
    table.push_back(wholeOption("bw", "bw", 2.0, 3.0, "band width: layers of the band beyond the front"));
    table.push_back(numberOption("dt", "dt", 0.0, 1.0, true, false, 1.0,
                                 "first and largest step: the front moves at most 2*dt cells per step, "
                                 "which the band can always follow"));
    table.push_back(
        wholeOption("resync", "resync", 1.0, 5.0, "steps between full recomputations and band rebuilds"));
    table.push_back(numberOption("tolerance", "tolerance", 0.0, 1.0, false, true, 1e-3,
                                 "stop with noProgress when chi^2 fell over the last 10 accepted steps by "
                                 "less than this fraction of its excess over the target (at that rate the "
                                 "target is more than 10/tolerance steps away)"));
    table.push_back(choiceOption("coverage", {"fractional", "binary"}, true,
                                 "how much of a cell counts: 'fractional' min(1, max(0, 1/2 - Psi)), "
                                 "'binary' 1 where Psi <= 0; the seed model is always 'binary'"));
    // The upper end is infinite and not excluded, so Inf itself is accepted; alpha, with its
    // infinite end excluded, must be finite.
    table.push_back(numberOption("strike", "strike", gravity::smallestStrike, infinity, false, false,
                                 infinity, "strike length in metres, Inf for 2-D"));
    table.push_back(flagOption("verbose", false,
                               "one line per accepted step: iteration, chi^2/target, mass, dt, seconds"));
    table.push_back(flagOption("prune", true,
                               "when the loop ends, remove slivers and the pieces the data do not need, "
                               "then let the fit settle"));
    table.push_back(flagOption("topology", true,
                               "when the loop stops at the target or for lack of progress, cut a neck "
                               "the data do not need, or make a body or a hole where they demand one, "
                               "and run on"));
    table.push_back(choiceOption("model", {"physical", "seed"}, false,
                                 "'physical': whole-cell closed forms in mGal; 'seed': the point cells of "
                                 "fieldFromLevel with gridinfo geometry"));
    table.push_back(choiceOption("edges", {"extend", "truncate"}, true,
                                 "'extend': the covered cells of the first and last columns continue "
                                 "outward extendTo metres, a layer that does not stop at the section's "
                                 "ends; 'truncate': nothing beyond the cells ('extend' when the start "
                                 "reaches the first or last column, else 'truncate'; the seed model "
                                 "truncates)"));
    table.push_back(numberOption("extendTo", "extend_to", 0.0, gravity::largestCoordinate, true, false,
                                 gravity::defaultExtendTo,
                                 "metres the edge columns continue beyond the section's ends with "
                                 "'edges', 'extend'"));
    // The order of these choices carries meaning: checkedSettings takes the position less one as
    // the polynomial's degree, from -1 for 'none' to 3 for 'cubic'. A cubic has four terms, as
    // many as RegionalFit::regionalOnly has room for in its array b.
    table.push_back(choiceOption("regional", {"none", "constant", "linear", "quadratic", "cubic"}, true,
                                 "the regional of each measured component, a polynomial in x fitted with "
                                 "the body at every step: 'constant' (the base level) with the physical "
                                 "model, 'none' with the seed model"));
    return table;
}

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Joins the quoted choices with commas and puts "or" before the last: two give 'physical' or
// 'seed', three would give 'a', 'b' or 'c'.
std::string choicesText(const std::vector<std::string>& choices)
{
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i)
        text += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + quoted(choices[i]);
    return text;
}

// Each end is tested by its own flag. For dt, with the range (0, 1], 0 is refused and 1 accepted.
// NaN is in no range.
bool inRange(const OptionRule& rule, double v)
{
    if (std::isnan(v)) return false;
    const bool aboveLowest = rule.lowestExcluded ? v > rule.lowest : v >= rule.lowest;
    const bool belowHighest = rule.highestExcluded ? v < rule.highest : v <= rule.highest;
    return aboveLowest && belowHighest;
}

std::string valueText(const OptionValue& value, Spelling spelling)
{
    switch (value.is) {
    case OptionValue::Is::number: return numberText(value.number);
    case OptionValue::Is::logical:
        return spelling == Spelling::python ? (value.number != 0.0 ? "True" : "False")
                                            : (value.number != 0.0 ? "true" : "false");
    case OptionValue::Is::text: return quoted(value.text);
    case OptionValue::Is::empty: return spelling == Spelling::python ? "None" : "[]";
    default: return "a value of another kind";
    }
}

// Does not return, so checkedValue goes on only with values it accepts. A value of the wrong kind,
// such as a text for alpha, is a type error; the right kind out of range, such as -1 for alpha, is
// a value error.
[[noreturn]] void refuseOption(const OptionRule& rule, const OptionValue& value, Spelling spelling,
                               bool wrongKind)
{
    throw ArgumentError(wrongKind ? ArgumentKind::type : ArgumentKind::value, "badOption",
                        std::string(rule.spelled(spelling)) + " must be " + rangeText(rule, spelling) +
                            " (got " + valueText(value, spelling) + ")");
}

// For values that pass their own row of the table but contradict the choice of the seed model.
[[noreturn]] void refuseSeed(const char* text)
{
    throw ArgumentError(ArgumentKind::value, "badOption", text);
}

// The checked value of one option: its number, or its text for a choice; "" / NaN for the default.
struct Checked {
    double number = std::numeric_limits<double>::quiet_NaN();
    std::string text;
    bool isDefault = true;
};

// Missing values, and empty ones where the rule allows them, end at the default; an empty value
// elsewhere falls through to the switch and is refused as the wrong kind. isDefault tells the
// caller whether the user chose the value, which the number alone cannot show.
Checked checkedValue(const OptionRule& rule, const OptionValue& value, Spelling spelling)
{
    using Is = OptionValue::Is;
    Checked out;
    if (value.is == Is::absent || (value.is == Is::empty && rule.emptyMeansDefault)) {
        out.number = rule.defaultNumber;
        // A choice whose default depends on the model keeps an empty text here, because one row
        // cannot know the model; checkedSettings or edgesFor settles it later.
        if (rule.kind == OptionKind::choice && !rule.modelDefault) out.text = rule.choices.front();
        return out;
    }
    out.isDefault = false;
    switch (rule.kind) {
    case OptionKind::number:
    case OptionKind::wholeNumber:
        // The kind must be tested before the number is read: a text leaves OptionValue::number at
        // 0, which would pass as a valid alpha or maxIterations.
        if (value.is != Is::number) refuseOption(rule, value, spelling, true);
        if (!inRange(rule, value.number) ||
            (rule.kind == OptionKind::wholeNumber && value.number != std::floor(value.number)))
            refuseOption(rule, value, spelling, false);
        out.number = value.number;
        break;
    case OptionKind::flag:
        if (value.is != Is::number && value.is != Is::logical) refuseOption(rule, value, spelling, true);
        // Any other number is refused, 0.5 and NaN included, as NaN differs from both 0 and 1.
        if (value.number != 0.0 && value.number != 1.0) refuseOption(rule, value, spelling, false);
        out.number = value.number;
        break;
    case OptionKind::choice:
        if (value.is != Is::text) refuseOption(rule, value, spelling, true);
        // Only an exact match, case included, sets the text. It stays empty when nothing matched,
        // which is the sign for refusal, so no choice in the table may be an empty text.
        for (const std::string& choice : rule.choices)
            if (value.text == choice) out.text = choice;
        if (out.text.empty()) refuseOption(rule, value, spelling, false);
        break;
    }
    return out;
}

}  // namespace

const std::vector<OptionRule>& inversionOptionTable()
{
    // Built at the first call and kept until the program ends, so references to the table and its
    // rows stay valid.
    static const std::vector<OptionRule> table = makeTable();
    return table;
}

std::string rangeText(const OptionRule& rule, Spelling spelling)
{
    switch (rule.kind) {
    case OptionKind::wholeNumber:
        return "a whole number from " + numberText(rule.lowest) + " to " + numberText(rule.highest);
    case OptionKind::flag:
        return spelling == Spelling::python ? "True or False (a bool, or 0 or 1)"
                                            : "true or false (a logical, or 0 or 1)";
    case OptionKind::choice: return choicesText(rule.choices);
    case OptionKind::number: break;
    }
    // Builds the text from whichever ends are finite: dt reads as > 0 and <= 1, alpha as >= 0 and
    // finite.
    std::string text = "a real number";
    if (!std::isinf(rule.lowest)) text += (rule.lowestExcluded ? " > " : " >= ") + numberText(rule.lowest);
    if (!std::isinf(rule.highest))
        return text + (std::isinf(rule.lowest) ? "" : " and") + (rule.highestExcluded ? " < " : " <= ") +
               numberText(rule.highest);
    // With an infinite upper end, Inf is either a value the option takes, named as the language
    // spells it, or excluded, which the next line words as finite.
    if (!rule.highestExcluded) return text + (spelling == Spelling::python ? " or inf" : " or Inf");
    return text + (std::isinf(rule.lowest) ? ", finite" : " and finite");
}

std::string defaultText(const OptionRule& rule, Spelling spelling)
{
    // Must come before the switch: the first choice of coverage or edges is not their default
    // under every model, and the stored 0 of targetChi2 is no real default.
    if (rule.modelDefault || rule.emptyMeansDefault) return "";
    switch (rule.kind) {
    case OptionKind::choice: return quoted(rule.choices.front());
    case OptionKind::flag:
        return spelling == Spelling::python ? (rule.defaultNumber != 0.0 ? "True" : "False")
                                            : (rule.defaultNumber != 0.0 ? "true" : "false");
    default:
        if (std::isinf(rule.defaultNumber) && spelling == Spelling::python) return "inf";
        return numberText(rule.defaultNumber);
    }
}

gravity::Edges edgesFor(const InversionSettings& settings, const double* startPsi, int rows, int columns)
{
    // For the seed model this is 'truncate' when the settings come from checkedSettings, which
    // refuses 'extend' there.
    if (settings.edgesGiven || settings.model == "seed") return settings.edges;
    // A start that reaches the first or the last column is a layer that goes on. A compact
    // body stays within the section: continued edges would let it grow into a layer whose
    // nearly uniform gravity a fitted base level cancels.
    const gravity::Coverage rule =
        settings.coverage == "binary" ? gravity::Coverage::binary : gravity::Coverage::fractional;
    const std::size_t M = static_cast<std::size_t>(rows);
    // Psi is stored column by column, so c * M is where column c starts. One covered cell is
    // enough, and the coverage rule matters: Psi = 0.3 at the edge covers 0.2 of a cell under
    // 'fractional' but nothing under 'binary'.
    for (int c : {0, columns - 1})
        for (std::size_t r = 0; r < M; ++r)
            if (gravity::coverageOf(startPsi[r + c * M], rule) > 0.0) return gravity::Edges::extend;
    return gravity::Edges::truncate;
}

ContrastChoice checkedContrast(const arguments::ArrayView& contrast)
{
    const char* text = "contrast must be one density contrast in kg/m^3, finite and non-zero, or bounds "
                       "[lo hi] of one sign with lo < hi within which it is unknown";
    // What the array is gets tested before its elements are read: a wrong class, complex or sparse
    // is a type error, a wrong shape or count a value error.
    if (!contrast.isNumeric() || contrast.complex || contrast.sparse)
        throw ArgumentError(ArgumentKind::type, "badContrast", text);
    const std::size_t n = contrast.elements();
    if (!contrast.isMatrix() || (n != 1 && n != 2))
        throw ArgumentError(ArgumentKind::value, "badContrast", text);
    // For a single value n - 1 is 0, so high equals low, and the tests for finite values below
    // serve both forms.
    const double low = arguments::valueAt(contrast, 0), high = arguments::valueAt(contrast, n - 1);
    const bool known = n == 1;
    if (!std::isfinite(low) || !std::isfinite(high) || low == 0.0 ||
        (!known && !(low < high && (low > 0.0) == (high > 0.0))))
        throw ArgumentError(ArgumentKind::value, "badContrast",
                            std::string(text) + " (got " + numberText(low) +
                                (known ? "" : " and " + numberText(high)) + ")");
    ContrastChoice choice;
    // Bounds [200 500] give a model contrast of 350. For one known value low and high keep their
    // NaN, which tells the two forms apart.
    choice.model = known ? low : 0.5 * (low + high);
    if (!known) choice.low = low, choice.high = high;
    return choice;
}

// Applies the table's ranges to options already held as numbers. The value checkedValue returns is
// not needed, only its refusal.
void checkLoopOptions(const InversionOptions& o)
{
    // These names must be spelled as in the table, since a name that matches no row is checked
    // against nothing.
    const std::pair<const char*, double> values[] = {
        {"alpha", o.alpha}, {"bw", o.bw},         {"maxIterations", o.maxIterations},
        {"dt", o.dt},       {"resync", o.resync}, {"tolerance", o.progressTolerance}};
    for (const auto& [name, number] : values)
        for (const OptionRule& rule : inversionOptionTable())
            if (std::string(rule.name) == name) {
                OptionValue value;
                value.is = OptionValue::Is::number;
                value.number = number;
                checkedValue(rule, value, Spelling::octave);
            }
    // A finite negative target stands for the default (checkedSettings writes -1) and is let
    // through. Zero and positive values go to the range check, and so do NaN and both infinities,
    // which it refuses.
    if (o.targetChi2 >= 0.0 || !std::isfinite(o.targetChi2)) {
        OptionValue value;
        value.is = OptionValue::Is::number;
        value.number = o.targetChi2;
        checkedValue(inversionOptionTable().front(), value, Spelling::octave);
    }
}

InversionSettings checkedSettings(const std::vector<OptionValue>& values, Spelling spelling)
{
    const std::vector<OptionRule>& table = inversionOptionTable();
    // Sized once and never resized, so the references that find hands out stay valid, and entry i
    // belongs to row i of the table.
    std::vector<Checked> checked(table.size());
    auto find = [&](const char* name) -> const Checked& {
        for (std::size_t i = 0; i < table.size(); ++i)
            if (std::string(table[i].name) == name) return checked[i];
        // Reached only when a name in this function and the table disagree, a mistake in the
        // program and not in the user's input.
        throw std::logic_error(std::string("no inversion option ") + name);
    };
    // A host may pass fewer values than there are rows; the rest count as absent and take their
    // defaults.
    for (std::size_t i = 0; i < table.size(); ++i)
        checked[i] = checkedValue(table[i], i < values.size() ? values[i] : OptionValue{}, spelling);

    InversionSettings s;
    // The model is read first because the defaults of coverage and regional, and the combinations
    // refused below, depend on it.
    s.model = find("model").text;
    const bool seed = s.model == "seed";
    const Checked& coverage = find("coverage");
    const Checked& strike = find("strike");
    // A coverage left at its default has an empty text, so only an explicit 'fractional' is
    // refused. Likewise strike passes the next test by default, its default being Inf.
    if (seed && coverage.text == "fractional")
        refuseSeed("the seed model counts whole cells: coverage must be 'binary'");
    if (seed && !std::isinf(strike.number)) refuseSeed("the seed model is 2-D: strike must be Inf");
    s.coverage = !coverage.isDefault ? coverage.text : seed ? "binary" : "fractional";
    const Checked& edges = find("edges");
    if (seed && edges.text == "extend")
        refuseSeed("the seed model counts the cells of its grid only: edges must be 'truncate'");
    // Without a given value, 'truncate' is stored only for the time being: the choice needs the
    // start's level set, so edgesFor makes it later and relies on edgesGiven.
    s.edgesGiven = !edges.isDefault;
    s.edges = edges.text == "extend" ? gravity::Edges::extend : gravity::Edges::truncate;
    s.extendTo = find("extendTo").number;
    s.strike = strike.number;
    InversionOptions& o = s.loop;
    o.alpha = find("alpha").number;
    o.bw = static_cast<int>(find("bw").number);
    o.maxIterations = static_cast<int>(find("maxIterations").number);
    const Checked& target = find("targetChi2");
    // -1 can't be confused with a target from the user, since the table accepts only positive
    // ones.
    o.targetChi2 = target.isDefault ? -1.0 : target.number;
    o.dt = find("dt").number;
    o.resync = static_cast<int>(find("resync").number);
    o.progressTolerance = find("tolerance").number;
    o.verbose = find("verbose").number != 0.0;
    o.prune = find("prune").number != 0.0;
    const Checked& regional = find("regional");
    // regional refers to an element of checked, so its distance from the start is the row's index
    // in the table. A copy in place of the reference would break this.
    const std::vector<std::string>& degrees = table[&regional - checked.data()].choices;
    const std::string degree = !regional.isDefault ? regional.text : seed ? "none" : "constant";
    // 'none' at position 0 gives -1, for which RegionalFit fits no regional; 'constant' gives 0
    // and 'linear' 1. The text is always found, as it is either a checked choice or one of the two
    // defaults above.
    o.regionalDegree =
        static_cast<int>(std::find(degrees.begin(), degrees.end(), degree) - degrees.begin()) - 1;
    o.topology = find("topology").number != 0.0;
    return s;
}

}  // namespace lsgrav::inversion
