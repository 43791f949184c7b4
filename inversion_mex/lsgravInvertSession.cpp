// lsgravInvertSession.cpp - the module behind lsgravInvert.m: inversions kept between calls,
// so that the Octave function can run the compiled loop in short chunks and stay
// interruptible. Calls:
//   id      = lsgravInvertSession('reserve')   (an id for the next open; nothing is kept yet)
//             lsgravInvertSession('open', id, observed, stations, section, contrast,
//                                 startPsi, sigma, outside, inside, options)
//             (startPsi []: the start from the data)
//   start   = lsgravInvertSession('dataStart', observed, stations, section, contrast, sigma,
//                                 outside, inside, strike)
//   table   = lsgravInvertSession('options')   (the options: name, default, range, help)
//             lsgravInvertSession('checkSection', section)   (the ranges of every section function)
//   stopped = lsgravInvertSession('run', id, seconds)
//   r       = lsgravInvertSession('result', id)
//   isOpen  = lsgravInvertSession('interrupt', id)   (stops a running loop)
//   advice  = lsgravInvertSession('advice', id)   (struct array: reason, text of each check met)
//             lsgravInvertSession('close', id)
//   limits  = lsgravInvertSession('adviceLimits')   (the checks' reasons and thresholds)
//   pieces  = lsgravInvertSession('outline', Psi, section)   (the zero level set's polygons:
//             outline, holes(h).points, area)
// An ensemble (lsgravEnsemble.m) is a session of its own under an id from 'reserve':
//             lsgravInvertSession('openEnsemble', id, observed, stations, section, contrast,
//                                 sigma, outside, inside, options, members)
//             (members: struct array label, startPsi, contrast, alpha, noiseSeed, regionalDegree,
//             [] for the problem's)
//   stopped = lsgravInvertSession('run', id, seconds, threads)
//   e       = lsgravInvertSession('result', id, dataColumns)
// and 'interrupt' and 'close' as for an inversion.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "DataStart.h"
#include "Ensemble.h"
#include "Inversion.h"
#include "PhysicalModel.h"
#include "SeedModel.h"
#include "argumentChecks.h"
#include "inversionOptions.h"
#include "mexModule.h"
#include "narrowband2Dmex.h"
#include "sectionHostArguments.h"
#include "workers.h"

using namespace lsgrav::inversion;

namespace {

// Inversions by session id. The map is a function static, so it is built on first use and keeps
// the sessions between calls; erasing an entry destroys its inversion.
std::map<int, std::unique_ptr<Inversion>>& sessions()
{
    static std::map<int, std::unique_ptr<Inversion>> open;
    return open;
}

// Ensembles by id, drawn from the same counter as the inversions' ids. reservedIdOf keeps an id
// out of both maps at once, which lets 'run', 'result' and 'close' find their object from the id
// alone.
std::map<int, std::unique_ptr<Ensemble>>& ensembles()
{
    static std::map<int, std::unique_ptr<Ensemble>> open;
    return open;
}

// Decides the module's lock: open and openEnsemble ask it before they store a session and lock on
// false, the two close commands ask it after erasing and unlock on false. So one lock is held
// however many sessions of either kind are open.
bool anyOpen()
{
    return !sessions().empty() || !ensembles().empty();
}

// Ids are reserved before their session is opened, so that the caller can arrange the
// session's closing before it exists: a Ctrl-C that lands as open returns leaks nothing.
int nextSessionId = 1;

// Does not return: it throws, so the lines after a refusal may rely on what was just tested, as
// stringOf does with its pointer.
void refuse(const char* reason, const std::string& text)
{
    throw arguments::ArgumentError(arguments::ErrorKind::value, reason, text);
}

// The view owns no memory: it points at the values of the host's array, so what must last beyond
// the call has to be copied from it. The type is checked before the shape, and both failures carry
// the caller's reason.
MatrixView realMatrix(const mxArray* a, const char* reason, const char* what)
{
    const arguments::ArrayView view = hostArrayView(a);
    const std::string text = std::string(what) + " must be a real double matrix";
    arguments::requireRealDouble(view, reason, text.c_str());
    arguments::requireMatrix(view, reason, text.c_str());
    return {view.doubles(), static_cast<long>(view.rows), static_cast<long>(view.columns)};
}

// The test for [] comes first, so an empty double passes although it is not logical. It gives a
// view with null data, which maskCopy reads as no mask. The size is not compared with the section
// here.
MaskView maskOf(const mxArray* a, const char* name)
{
    const arguments::ArrayView view = hostArrayView(a);
    if (view.isEmpty()) return {};
    const std::string text = std::string(name) +
                             " must be a full logical matrix of the section's size, or [] " +
                             "(a sparse mask holds only its true cells: pass full (" + name + "))";
    arguments::requireFullLogical(view, "badMask", text.c_str());
    arguments::requireMatrix(view, "badMask", text.c_str());
    return {static_cast<const bool*>(view.data), static_cast<long>(view.rows),
            static_cast<long>(view.columns)};
}

std::string stringOf(const mxArray* a, const char* name)
{
    // Only one row of characters or an empty text is converted. A character matrix of several rows
    // leaves the pointer null, like an array of another class, and is refused with it.
    char* characters = mxIsChar(a) && mxGetM(a) <= 1 ? mxArrayToString(a) : nullptr;
    if (characters == nullptr) refuse("badOption", std::string(name) + " must be a character string");
    std::string text = characters;
    // mxArrayToString allocates its result, so the characters are copied into the string first and
    // the buffer is given back here.
    mxFree(characters);
    return text;
}

// An option's value as the table's check takes it: any real numeric class, a logical, a text.
OptionValue optionValueOf(const mxArray* a)
{
    // The order of the tests decides the kind. An empty text counts as empty and not as text, a
    // text of several characters is taken before the one-element test would call it other, and a
    // logical is split off before the numeric classes.
    OptionValue value;
    const arguments::ArrayView view = hostArrayView(a);
    if (mxIsEmpty(a)) {
        value.is = OptionValue::Is::empty;
    } else if (mxIsChar(a) && mxGetM(a) == 1) {
        value.is = OptionValue::Is::text;
        value.text = stringOf(a, "option");
    } else if (view.elements() != 1 || view.complex || view.sparse) {
        // A value of the wrong shape or class is not refused here but passed on as other, because
        // this function does not know which option it belongs to; checkedSettings gets it together
        // with the rest.
        value.is = OptionValue::Is::other;
    } else if (mxIsLogical(a)) {
        value.is = OptionValue::Is::logical;
        value.number = *static_cast<const bool*>(view.data) ? 1.0 : 0.0;
    } else if (view.isNumeric()) {
        value.is = OptionValue::Is::number;
        value.number = arguments::firstValue(view);
    } else {
        value.is = OptionValue::Is::other;
    }
    return value;
}

InversionSettings settingsOf(const mxArray* options)
{
    if (!mxIsStruct(options) || mxGetNumberOfElements(options) != 1)
        refuse("badOption", "options must be a struct");
    std::vector<OptionValue> values;
    // The values carry no names, so their position ties them to the rules: one for each rule, in
    // the table's order. A field the struct lacks still adds a default OptionValue, or the later
    // values would move to the wrong rule. Fields that the table does not name are not looked at.
    for (const OptionRule& rule : inversionOptionTable()) {
        const mxArray* field = mxGetField(options, 0, rule.name);
        values.push_back(field == nullptr ? OptionValue{} : optionValueOf(field));
    }
    return checkedSettings(values, Spelling::octave);
}

// The table for lsgravInvert.m: one element per option, with its name, default (as the
// options struct holds it: [] where it depends on the model or the data), the default as the
// help writes it, accepted values and help.
mxArray* optionTable()
{
    const std::vector<OptionRule>& table = inversionOptionTable();
    const char* names[] = {"name", "default", "defaultText", "range", "help"};
    // The elements keep the table's order, and the field count given here must match the length of
    // names.
    mxArray* out = mxCreateStructMatrix(table.size(), 1, 5, names);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionRule& rule = table[i];
        mxArray* fallback = nullptr;
        // This test comes before the kinds, because a number or choice whose default depends on
        // the model or the data must show as [] and not as the table's own value. For a choice the
        // first entry is the default, so the order of rule.choices matters.
        if (rule.modelDefault || rule.emptyMeansDefault)
            fallback = mxCreateDoubleMatrix(0, 0, mxREAL);
        else if (rule.kind == OptionKind::choice)
            fallback = mxCreateString(rule.choices.front().c_str());
        else if (rule.kind == OptionKind::flag)
            fallback = mxCreateLogicalScalar(rule.defaultNumber != 0.0);
        else
            fallback = mxCreateDoubleScalar(rule.defaultNumber);
        // The struct takes over each array set in it, so the new arrays are not freed here. A
        // field name that is not in names would not be stored.
        mxSetField(out, i, "name", mxCreateString(rule.name));
        mxSetField(out, i, "default", fallback);
        mxSetField(out, i, "defaultText", mxCreateString(defaultText(rule, Spelling::octave).c_str()));
        mxSetField(out, i, "range", mxCreateString(rangeText(rule, Spelling::octave).c_str()));
        mxSetField(out, i, "help", mxCreateString(rule.help));
    }
    return out;
}

// Here the section argument is a plain numeric matrix and not a section struct, and the grid's
// size comes from startPsi. Stations are refused rather than ignored, so that a caller does not
// believe that they were used.
std::unique_ptr<ForwardModel> seedModel(const mxArray* stations, const mxArray* section,
                                        const MatrixView& startPsi, double contrast)
{
    if (!mxIsEmpty(stations))
        refuse("badStations", "with 'model', 'seed' the stations are one per column, given by the "
                              "gridinfo: pass [] as stations");
    const MatrixView gridinfo = realMatrix(section, "badSection", "gridinfo (the section of the seed model)");
    // The count is tested before the loop reads elements 0 to 7. Longer matrices pass, but only
    // their first 8 values are checked.
    if (gridinfo.count() < 8)
        refuse("badSection", "gridinfo must hold the 8 geometry values of fieldFromLevel");
    for (int i = 0; i < 8; ++i)
        if (!std::isfinite(gridinfo.data[i])) refuse("badSection", "gridinfo must hold finite values");
    return std::make_unique<SeedModel>(static_cast<int>(startPsi.rows), static_cast<int>(startPsi.columns),
                                       gridinfo.data, contrast);
}

std::unique_ptr<ForwardModel> physicalModel(const mxArray* stations, const mxArray* section, double contrast,
                                            const InversionSettings& settings, const MatrixView& start)
{
    const lsgrav::gravity::Section geometry = hostSection(section);
    // A start of another size is refused by the loop; its edges are not read.
    const bool fits = start.rows == geometry.rows && start.columns == geometry.columns;
    // edgesFor gets a bare pointer with the section's sizes, so it may be called only when the
    // start has just that shape. A 20 x 30 start on a 30 x 20 section holds the same number of
    // values but does not fit, and the edges stay as the options set them.
    const lsgrav::gravity::Edges edges =
        fits ? edgesFor(settings, start.data, geometry.rows, geometry.columns) : settings.edges;
    const lsgrav::gravity::Stations at = arguments::checkStations(hostArrayView(stations));
    // Everything but "binary" is taken as fractional, so a further coverage name would need its
    // own case here.
    const Coverage coverage = settings.coverage == "binary" ? Coverage::binary : Coverage::fractional;
    // The coordinates are copied into vectors because the model stays in the session after this
    // call, when the host's arrays may be gone.
    return std::make_unique<PhysicalModel>(geometry, std::vector<double>(at.x, at.x + at.count),
                                           std::vector<double>(at.z, at.z + at.count), contrast,
                                           settings.strike, coverage, edges, settings.extendTo);
}

// The start from the data (physical model) with the smooth model it came from.
DataStart startFromData(const mxArray* stations, const mxArray* section, const MatrixView& observed,
                        double contrast, const MatrixView& sigma, const MaskView& outside,
                        const MaskView& inside, double strike)
{
    // Both 'open' with an empty startPsi and 'dataStart' come through here, so a change to how the
    // model is put together affects both. The section and the stations are checked here, the other
    // arguments by the callers as they make the views.
    lsgrav::gravity::SectionModel model;
    model.section = hostSection(section);
    model.contrast = contrast;
    model.strike = strike;
    const lsgrav::gravity::Stations at = arguments::checkStations(hostArrayView(stations));
    return dataStart(model, at, observed, sigma, outside, inside);
}

void printLine(const std::string& line)
{
    // The line is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    mexPrintf("%s", line.c_str());
}

// The id a command names, checked before it is cast: a whole number that 'reserve' has
// handed out.
int sessionIdOf(const mxArray* a)
{
    // A missing argument, or one that is not a single real double, becomes 0. That fails the range
    // test below, so these cases share its message.
    const double id = a != nullptr && mxIsDouble(a) && !mxIsComplex(a) && mxGetNumberOfElements(a) == 1
                          ? mxGetScalar(a)
                          : 0.0;
    // The test is a negated "good" condition so that NaN, for which the comparisons are false, is
    // refused too. With nextSessionId at 4 the ids 1, 2 and 3 pass, while 4 and 2.5 do not. An id
    // that passes may still name no session, because it was only reserved or is closed already.
    if (!(id >= 1.0 && id < nextSessionId && id == std::floor(id)))
        refuse("badCall", "the command needs a session id from 'reserve'");
    return static_cast<int>(id);
}

// Being reserved is not enough: neither map may hold the id, or opening would replace a live
// session or give one id to two objects. After a close the id passes this test again, since its
// entry is gone.
int reservedIdOf(const mxArray* a)
{
    const int id = sessionIdOf(a);
    if (sessions().count(id) > 0 || ensembles().count(id) > 0)
        refuse("badCall", "open needs an id from 'reserve' that no session holds yet");
    return id;
}

// The arguments are checked and the inversion is built before anything is stored. A refusal on the
// way therefore leaves the maps and the lock as they were, and the id can be used for another try.
void open(int nrhs, const mxArray* prhs[])
{
    if (nrhs != 11) refuse("badCall", "open takes an id and 9 arguments after the command");
    const int id = reservedIdOf(prhs[1]);
    const MatrixView observed = realMatrix(prhs[2], "badObserved", "observed");
    const MatrixView startPsi = realMatrix(prhs[6], "badStartPsi", "startPsi");
    const ContrastChoice choice = checkedContrast(hostArrayView(prhs[5]));
    const double contrast = choice.model;
    const MatrixView sigma = realMatrix(prhs[7], "badSigma", "sigma");
    const MaskView outside = maskOf(prhs[8], "outside");
    const MaskView inside = maskOf(prhs[9], "inside");
    InversionSettings settings = settingsOf(prhs[10]);
    // The range in which the contrast may move comes with the contrast argument and not with the
    // options, so it is put in after settingsOf has made the settings.
    settings.loop.contrastLow = choice.low;
    settings.loop.contrastHigh = choice.high;
    // Declared outside the block below because start may point into it: the values must live until
    // the model and the inversion have been built.
    std::vector<double> fromData;
    MatrixView start = startPsi;
    // An empty startPsi asks for a start from the data. startFromData reads a section struct and
    // stations, which the seed model does not have, so only the physical model may take this way.
    // Afterwards start has the section's shape, like one that was passed in.
    if (startPsi.count() == 0) {
        if (settings.model != "physical")
            refuse("badStartPsi", "the start from the data ([] as startPsi) needs the physical model");
        fromData =
            startFromData(prhs[3], prhs[4], observed, contrast, sigma, outside, inside, settings.strike).psi;
        const lsgrav::gravity::Section geometry = hostSection(prhs[4]);
        start = {fromData.data(), geometry.rows, geometry.columns};
    }
    std::unique_ptr<ForwardModel> forward = settings.model == "seed"
                                                ? seedModel(prhs[3], prhs[4], start, contrast)
                                                : physicalModel(prhs[3], prhs[4], contrast, settings, start);
    auto inversion = std::make_unique<Inversion>(std::move(forward), observed, sigma, start, outside, inside,
                                                 settings.loop, printLine);
    // The lock keeps the module loaded, since clearing it would lose the static maps. It is taken
    // only once the inversion exists, so a failed construction leaves no lock, and before the map
    // is changed, because afterwards anyOpen would be true even for the first session.
    if (!anyOpen()) mexLock();
    sessions()[id] = std::move(inversion);
}

// sessionIdOf first refuses an id that was not handed out, including a missing one, so the refusal
// here means that the id is known but holds no inversion. The reference is good until the session
// is closed.
Inversion& sessionOf(int nrhs, const mxArray* prhs[])
{
    const auto found = sessions().find(sessionIdOf(nrhs > 1 ? prhs[1] : nullptr));
    if (found == sessions().end()) refuse("badCall", "no such inversion session (closed already?)");
    return *found->second;
}

// Also serves for braced pairs such as {x, z}. An empty vector gives a 1 x 0 array.
mxArray* rowOf(const std::vector<double>& values)
{
    mxArray* a = mxCreateDoubleMatrix(1, values.size(), mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(a));
    return a;
}

// The session's band is const and is left alone: a second container of the same size, width and
// alpha takes copies of Psi, locNB and the remaining state, and that copy is converted.
mxArray* bandStructOf(const NBcont& band)
{
    mxNBcont out(band.bw, band.imgSz, band.alpha);
    // The cast stands before the multiplication, so the number of cells is formed in size_t.
    const std::size_t cells = static_cast<std::size_t>(band.imgSz[0]) * band.imgSz[1];
    std::copy(band.Psi, band.Psi + cells, out.Psi);
    std::copy(band.locNB, band.locNB + cells, out.locNB);
    bandFields::copyBandState(band, out);
    return out.convertCpp2Mex();
}

// A body without pieces gives a 1 x 0 struct array that still has its three fields, so a loop over
// it in Octave needs no special case.
mxArray* piecesOf(const std::vector<Piece>& pieces)
{
    const char* names[] = {"mass", "area", "centroid"};
    mxArray* out = mxCreateStructMatrix(1, pieces.size(), 3, names);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        mxSetField(out, p, "mass", mxCreateDoubleScalar(pieces[p].mass));
        mxSetField(out, p, "area", mxCreateDoubleScalar(pieces[p].area));
        mxSetField(out, p, "centroid", rowOf({pieces[p].x, pieces[p].z}));
    }
    return out;
}

// A ring as a closed K x 2 [x z] polygon: its first point again at the end.
mxArray* polygonOf(const Ring& ring)
{
    const std::size_t K = ring.x.size();
    mxArray* a = mxCreateDoubleMatrix(K + 1, 2, mxREAL);
    double* v = mxGetPr(a);
    // The index runs to K inclusive, and K % K = 0 brings the first point back. A triangle has K =
    // 3 and gives 4 rows: x fills v[0] to v[3], z fills v[4] to v[7], and v[3] and v[7] repeat
    // point 0.
    for (std::size_t i = 0; i <= K; ++i) {
        v[i] = ring.x[i % K];
        v[K + 1 + i] = ring.z[i % K];
    }
    return a;
}

// Works from its arguments alone, so it needs no session id and can draw a level set that did not
// come from an inversion.
void outline(int nrhs, mxArray* plhs[], const mxArray* prhs[])
{
    if (nrhs != 3) refuse("badCall", "outline takes Psi and the section");
    const MatrixView psi = realMatrix(prhs[1], "badPsi", "Psi");
    const lsgrav::gravity::Section section = hostSection(prhs[2]);
    // bodyOutline gets a bare pointer and takes the grid's size from the section, so a Psi of
    // another size must be stopped here.
    if (psi.rows != section.rows || psi.columns != section.columns)
        refuse("sizesDisagree", "Psi must be " + std::to_string(section.rows) + " x " +
                                    std::to_string(section.columns) + " like the section, not " +
                                    std::to_string(psi.rows) + " x " + std::to_string(psi.columns));
    // A NaN is neither below nor above zero, so it would belong to neither side of the outline;
    // infinite values are refused with it.
    for (long k = 0; k < psi.count(); ++k)
        if (!std::isfinite(psi.data[k])) refuse("badPsi", "Psi must hold finite values");
    const std::vector<OutlinePiece> pieces = bodyOutline(psi.data, section);
    const char* names[] = {"outline", "holes", "area"};
    mxArray* out = mxCreateStructMatrix(1, pieces.size(), 3, names);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        mxSetField(out, p, "outline", polygonOf(pieces[p].outer));
        const char* holeNames[] = {"points"};
        // A piece without holes gets a 1 x 0 struct array with the field points, so the caller can
        // loop over holes(h).points without first testing for them.
        mxArray* holes = mxCreateStructMatrix(1, pieces[p].holes.size(), 1, holeNames);
        for (std::size_t h = 0; h < pieces[p].holes.size(); ++h)
            mxSetField(holes, h, "points", polygonOf(pieces[p].holes[h]));
        mxSetField(out, p, "holes", holes);
        mxSetField(out, p, "area", mxCreateDoubleScalar(pieces[p].area()));
    }
    plhs[0] = out;
}

mxArray* adviceLimitsOf()
{
    namespace limits = adviceLimits;
    // The text of each pair becomes a field name of the result, so renaming one changes what the
    // Octave side must read, and a new limit appears only when it is listed here.
    const std::pair<const char*, double> values[] = {
        {"smallestContrast", limits::smallestContrast}, {"fewestData", limits::fewestData},
        {"smallestSpacing", limits::smallestSpacing},   {"largestSpacing", limits::largestSpacing},
        {"noiseMultiple", limits::noiseMultiple},       {"amplitudeMargin", limits::amplitudeMargin},
        {"amplitudeSigmas", limits::amplitudeSigmas},   {"scatterFraction", limits::scatterFraction},
        {"scatterStations", limits::scatterStations},   {"massBeyondFraction", limits::massBeyondFraction}};
    const char* reasonsName[] = {"reasons"};
    mxArray* out = mxCreateStructMatrix(1, 1, 1, reasonsName);
    const std::vector<const char*>& reasons = adviceReasons();
    const char* reasonField[] = {"reason"};
    mxArray* list = mxCreateStructMatrix(1, reasons.size(), 1, reasonField);
    for (std::size_t i = 0; i < reasons.size(); ++i)
        mxSetField(list, i, "reason", mxCreateString(reasons[i]));
    mxSetField(out, 0, "reasons", list);
    // The struct starts with the field reasons alone. For each limit the field must be added
    // before it is set, because mxSetField stores only into a field that exists.
    for (const auto& [name, value] : values) {
        mxAddField(out, name);
        mxSetField(out, 0, name, mxCreateDoubleScalar(value));
    }
    return out;
}

// One element for each entry of the inversion's advice, in its order; without advice the result is
// a 1 x 0 array with both fields.
mxArray* adviceOf(const Inversion& inversion)
{
    const std::vector<Advice> advice = inversion.advice();
    const char* names[] = {"reason", "text"};
    mxArray* out = mxCreateStructMatrix(1, advice.size(), 2, names);
    for (std::size_t i = 0; i < advice.size(); ++i) {
        mxSetField(out, i, "reason", mxCreateString(advice[i].reason));
        mxSetField(out, i, "text", mxCreateString(advice[i].text.c_str()));
    }
    return out;
}

// Copies a column-major block as it lies. Asking for fewer columns than the source holds takes the
// first ones, which is how regionalOf leaves out gx. The source must hold at least rows * columns
// values.
mxArray* matrixOf(const double* values, std::size_t rows, std::size_t columns)
{
    mxArray* a = mxCreateDoubleMatrix(rows, columns, mxREAL);
    std::copy_n(values, rows * columns, mxGetPr(a));
    return a;
}

// The regional: its degree and name, the coefficients and their standard errors (one row per
// power of x - reference, one column per measured component), their units and the regional
// at the stations.
mxArray* regionalOf(const RegionalReport& report, int dataColumns)
{
    const char* names[] = {"degree", "name",      "coefficients", "standardErrors",
                           "units",  "reference", "atStations"};
    // The field count is taken from the array itself, so a name added to the list cannot leave the
    // count behind.
    mxArray* r = mxCreateStructMatrix(1, 1, sizeof names / sizeof *names, names);
    // atStations holds the gz values and then the gx values, so half its length is the number of
    // stations. Ten values mean S = 5, and with dataColumns = 1 only the first five go out.
    const std::size_t S = report.atStations.size() / 2, terms = report.terms;
    mxSetField(r, 0, "degree", mxCreateDoubleScalar(report.degree));
    mxSetField(r, 0, "name", mxCreateString(report.name));
    mxSetField(r, 0, "coefficients", matrixOf(report.coefficients.data(), terms, dataColumns));
    mxSetField(r, 0, "standardErrors", matrixOf(report.standardErrors.data(), terms, dataColumns));
    mxArray* units = mxCreateCellMatrix(terms, 1);
    // A cell column, because the texts may differ in length, which a character matrix would have
    // to pad.
    for (std::size_t k = 0; k < terms; ++k) mxSetCell(units, k, mxCreateString(report.units[k].c_str()));
    mxSetField(r, 0, "units", units);
    mxSetField(r, 0, "reference", mxCreateDoubleScalar(report.reference));
    mxSetField(r, 0, "atStations", matrixOf(report.atStations.data(), S, dataColumns));
    return r;
}

// Only reads the inversion, so a result can be taken between two runs and the session goes on
// afterwards. It also makes the result of each ensemble member, so a field added here appears in
// both.
mxArray* resultOf(const Inversion& inversion, int dataColumns)
{
    const char* names[] = {"Psi",
                           "band",
                           "predicted",
                           "chi2",
                           "mass",
                           "dt",
                           "iterations",
                           "stopReason",
                           "seconds",
                           "targetChi2",
                           "dataUsed",
                           "model",
                           "coverage",
                           "contrast",
                           "contrastError",
                           "contrastBounds",
                           "contrastOnBound",
                           "regional",
                           "massBeyondStations",
                           "pieces",
                           "pruned",
                           "topology"};
    mxArray* r = mxCreateStructMatrix(1, 1, sizeof names / sizeof *names, names);
    const NBcont& band = inversion.band();
    mxArray* psi = mxCreateDoubleMatrix(band.imgSz[0], band.imgSz[1], mxREAL);
    std::copy(band.Psi, band.Psi + static_cast<std::size_t>(band.imgSz[0]) * band.imgSz[1], mxGetPr(psi));
    mxSetField(r, 0, "Psi", psi);
    mxSetField(r, 0, "band", bandStructOf(band));
    const int S = inversion.model().stationCount();
    mxArray* predicted = mxCreateDoubleMatrix(S, dataColumns, mxREAL);
    // The predictions lie column by column with gz first. For S = 5, one data column copies
    // elements 0 to 4 and two copy 0 to 9.
    std::copy_n(inversion.predicted().begin(), S * dataColumns, mxGetPr(predicted));
    mxSetField(r, 0, "predicted", predicted);
    mxSetField(r, 0, "chi2", rowOf(inversion.chi2History()));
    mxSetField(r, 0, "mass", rowOf(inversion.massHistory()));
    mxSetField(r, 0, "dt", rowOf(inversion.dtHistory()));
    mxSetField(r, 0, "iterations", mxCreateDoubleScalar(inversion.iterations()));
    mxSetField(r, 0, "stopReason", mxCreateString(stopReasonName(inversion.stopReason())));
    mxSetField(r, 0, "seconds", mxCreateDoubleScalar(inversion.seconds()));
    mxSetField(r, 0, "targetChi2", mxCreateDoubleScalar(inversion.targetChi2()));
    mxSetField(r, 0, "dataUsed", mxCreateDoubleScalar(inversion.dataUsed()));
    mxSetField(r, 0, "model", mxCreateString(inversion.model().name()));
    mxSetField(r, 0, "coverage",
               mxCreateString(inversion.model().coverage() == Coverage::binary ? "binary" : "fractional"));
    // The contrast fields and the regional below are taken from this one report, so they belong to
    // the same solution.
    const RegionalReport report = inversion.regionalReport();
    mxSetField(r, 0, "contrast", mxCreateDoubleScalar(report.contrast));
    mxSetField(r, 0, "contrastError", mxCreateDoubleScalar(report.contrastError));
    mxSetField(r, 0, "contrastBounds", matrixOf(report.contrastBounds, 1, 2));
    mxSetField(r, 0, "contrastOnBound", mxCreateLogicalScalar(report.contrastOnBound));
    mxSetField(r, 0, "regional", regionalOf(report, dataColumns));
    mxSetField(r, 0, "massBeyondStations", mxCreateDoubleScalar(inversion.massBeyondStations()));
    mxSetField(r, 0, "pieces", piecesOf(inversion.pieces()));
    const char* prunedNames[] = {"sliverCells", "pieces"};
    mxArray* pruned = mxCreateStructMatrix(1, 1, 2, prunedNames);
    mxSetField(pruned, 0, "sliverCells", mxCreateDoubleScalar(inversion.prunedSliverCells()));
    mxSetField(pruned, 0, "pieces", mxCreateDoubleScalar(inversion.prunedPieces()));
    mxSetField(r, 0, "pruned", pruned);
    // One element per change, in the order of the inversion's list; a run without changes gives a
    // 1 x 0 struct array.
    const std::vector<TopologyChange>& changes = inversion.topologyChanges();
    const char* changeNames[] = {"change"};  // lsgravInvertResult makes it a cell of texts
    mxArray* topology = mxCreateStructMatrix(1, changes.size(), 1, changeNames);
    for (std::size_t i = 0; i < changes.size(); ++i)
        mxSetField(topology, i, "change", mxCreateString(topologyChangeName(changes[i])));
    mxSetField(r, 0, "topology", topology);
    return r;
}

// A member field: [] for the problem's value, else one real number.
double memberNumber(const mxArray* members, std::size_t i, const char* field, double fallback)
{
    // mxGetField gives null for a field that the struct array lacks, so a caller may leave a field
    // out altogether instead of setting it to []. The member is counted from 1 in the message, as
    // Octave indexes it.
    const mxArray* a = mxGetField(members, i, field);
    if (a == nullptr || mxIsEmpty(a)) return fallback;
    if (!mxIsDouble(a) || mxIsComplex(a) || mxGetNumberOfElements(a) != 1)
        refuse("badMember",
               "member " + std::to_string(i + 1) + ": " + field + " must be one real number or []");
    return mxGetScalar(a);
}

std::vector<EnsembleMember> membersOf(const mxArray* members)
{
    // The struct test comes before the fields are looked up, and an empty array is refused because
    // an ensemble needs at least one member.
    if (!mxIsStruct(members) || mxGetNumberOfElements(members) == 0)
        refuse("badMember", "the members must be a non-empty struct array");
    std::vector<EnsembleMember> out(mxGetNumberOfElements(members));
    for (std::size_t i = 0; i < out.size(); ++i) {
        EnsembleMember& m = out[i];
        const mxArray* label = mxGetField(members, i, "label");
        // A member without a label is named by its place counted from 1, so the first becomes
        // "member 1".
        m.label = label != nullptr && !mxIsEmpty(label) ? stringOf(label, "label")
                                                        : "member " + std::to_string(i + 1);
        const mxArray* start = mxGetField(members, i, "startPsi");
        if (start != nullptr && !mxIsEmpty(start)) {
            const MatrixView psi = realMatrix(start, "badMember", "a member's startPsi");
            // The values are copied because the ensemble outlives this call. A member without a
            // startPsi keeps an empty vector.
            m.startPsi.assign(psi.data, psi.data + psi.count());
            for (double v : m.startPsi)
                if (!std::isfinite(v))
                    refuse("badMember",
                           "member " + std::to_string(i + 1) + ": its startPsi must hold finite values");
        }
        // The fallback is the value the new EnsembleMember already has, so an absent field leaves
        // it unchanged.
        m.contrast = memberNumber(members, i, "contrast", m.contrast);
        m.alpha = memberNumber(members, i, "alpha", m.alpha);
        const double seed = memberNumber(members, i, "noiseSeed", -1.0);
        // An absent field arrives as -1 and skips the test. The upper bound is 2 to the power 53,
        // up to which a double holds every whole number exactly; it also keeps the cast to 64 bits
        // defined. NaN fails the comparisons and is refused.
        if (seed != -1.0 && !(seed >= 0.0 && seed <= 9007199254740992.0 && seed == std::floor(seed)))
            refuse("badMember",
                   "member " + std::to_string(i + 1) + ": noiseSeed must be a whole number >= 0");
        m.noiseSeed = static_cast<std::int64_t>(seed);
        const double degree = memberNumber(members, i, "regionalDegree", -2.0);
        // This refuses fractions, and NaN, which is unequal even to itself. Infinite values equal
        // their own floor and pass, which is one reason for the limits below.
        if (degree != std::floor(degree))
            refuse("badMember", "member " + std::to_string(i + 1) + ": regionalDegree must be -1 ... 3");
        // Limiting before the cast keeps the cast defined: 1e300 becomes 4 and -1e300 becomes -3.
        // Both ends lie outside -1 ... 3 and differ from the -2 of an absent field, so a degree
        // far out of range does not turn into an accepted one.
        m.regionalDegree = static_cast<int>(std::max(-3.0, std::min(degree, 4.0)));
    }
    return out;
}

std::unique_ptr<bool[]> maskCopy(const MaskView& mask, const lsgrav::gravity::Section& grid)
{
    if (mask.data == nullptr) return nullptr;
    // The copy below takes its length from the grid and not from the mask, so a mask of another
    // size would be read past its end or in the wrong order.
    if (mask.rows != grid.rows || mask.columns != grid.columns)
        refuse("sizesDisagree", "a mask must be " + std::to_string(grid.rows) + " x " +
                                    std::to_string(grid.columns) + " like the section");
    const std::size_t cells = static_cast<std::size_t>(grid.rows) * grid.columns;
    // A plain array, because std::vector<bool> packs its cells and has no bool pointer to hand on.
    std::unique_ptr<bool[]> copy(new bool[cells]);
    std::copy_n(mask.data, cells, copy.get());
    return copy;
}

// Follows the order of open: check and build first, then lock, then store. There is no start among
// the arguments, as each member brings its own or none, and the data are copied into the problem
// because the runs come in later calls.
void openEnsemble(int nrhs, const mxArray* prhs[])
{
    if (nrhs != 11) refuse("badCall", "openEnsemble takes an id and 9 arguments after the command");
    const int id = reservedIdOf(prhs[1]);
    const MatrixView observed = realMatrix(prhs[2], "badObserved", "observed");
    const lsgrav::gravity::Stations at = arguments::checkStations(hostArrayView(prhs[3]));
    EnsembleProblem problem;
    problem.section = hostSection(prhs[4]);
    problem.contrast = checkedContrast(hostArrayView(prhs[5]));
    const MatrixView sigma = realMatrix(prhs[6], "badSigma", "sigma");
    problem.settings = settingsOf(prhs[9]);
    // The problem below is described by a section struct and stations, which the seed model does
    // not use.
    if (problem.settings.model != "physical") refuse("badOption", "an ensemble needs the physical model");
    problem.stationX.assign(at.x, at.x + at.count);
    problem.stationZ.assign(at.z, at.z + at.count);
    problem.observed.assign(observed.data, observed.data + observed.count());
    // An empty observed may have 0 columns; the count is kept at 1 or more.
    problem.dataColumns = std::max(observed.columns, 1L);
    problem.sigma.assign(sigma.data, sigma.data + sigma.count());
    // The vector has lost the shape of the matrix, so the rows and columns are kept beside it.
    problem.sigmaRows = sigma.rows;
    problem.sigmaColumns = sigma.columns;
    problem.outside = maskCopy(maskOf(prhs[7], "outside"), problem.section);
    problem.inside = maskCopy(maskOf(prhs[8], "inside"), problem.section);
    // The problem is moved into the ensemble and must not be read after this line. membersOf can
    // still refuse here, before anything is locked or stored.
    auto ensemble = std::make_unique<Ensemble>(std::move(problem), membersOf(prhs[10]));
    if (!anyOpen()) mexLock();
    ensembles()[id] = std::move(ensemble);
}

// Gives the trade-off table its columns, so that row k of each field describes the same member.
mxArray* columnOf(const std::vector<double>& values)
{
    mxArray* a = mxCreateDoubleMatrix(values.size(), 1, mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(a));
    return a;
}

// Can be called before the members have finished: the flags finished and fits tell the caller how
// far each one is. The grid supplies the shape for the probability, which comes as a plain vector.
mxArray* ensembleResultOf(const Ensemble& ensemble, const lsgrav::gravity::Section& grid, int dataColumns)
{
    const std::size_t count = ensemble.size();
    mxArray* results = mxCreateCellMatrix(1, count);
    mxArray* labels = mxCreateCellMatrix(1, count);
    mxArray* errors = mxCreateCellMatrix(1, count);
    mxArray* finished = mxCreateLogicalMatrix(1, count);
    mxArray* fits = mxCreateLogicalMatrix(1, count);
    for (std::size_t i = 0; i < count; ++i) {
        // A member without an inversion gets [] but keeps its place, so the same index works in
        // results, labels, errors, finished and fits.
        const Inversion* run = ensemble.inversion(i);
        mxSetCell(results, i,
                  run != nullptr ? resultOf(*run, dataColumns) : mxCreateDoubleMatrix(0, 0, mxREAL));
        mxSetCell(labels, i, mxCreateString(ensemble.member(i).label.c_str()));
        mxSetCell(errors, i, mxCreateString(ensemble.error(i).c_str()));
        static_cast<mxLogical*>(mxGetData(finished))[i] = ensemble.finished(i);
        static_cast<mxLogical*>(mxGetData(fits))[i] = ensemble.fits(i);
    }
    const EnsembleSummary summary = ensemble.summary();
    const char* names[] = {"results",      "labels",         "errors",        "finished",   "fits",
                           "fitting",      "probability",    "massMean",      "massSpread", "massRange",
                           "centroidMean", "centroidSpread", "centroidRange", "tradeoff"};
    mxArray* r = mxCreateStructMatrix(1, 1, sizeof names / sizeof *names, names);
    mxSetField(r, 0, "results", results);
    mxSetField(r, 0, "labels", labels);
    mxSetField(r, 0, "errors", errors);
    mxSetField(r, 0, "finished", finished);
    mxSetField(r, 0, "fits", fits);
    mxSetField(r, 0, "fitting", mxCreateDoubleScalar(summary.fitting));
    mxSetField(r, 0, "probability", matrixOf(summary.probability.data(), grid.rows, grid.columns));
    mxSetField(r, 0, "massMean", mxCreateDoubleScalar(summary.massMean));
    mxSetField(r, 0, "massSpread", mxCreateDoubleScalar(summary.massSpread));
    mxSetField(r, 0, "massRange", rowOf({summary.massLow, summary.massHigh}));
    mxSetField(r, 0, "centroidMean", rowOf({summary.centroidMean.x, summary.centroidMean.z}));
    mxSetField(r, 0, "centroidSpread", rowOf({summary.centroidSpread.x, summary.centroidSpread.z}));
    // Octave stores matrices by column, so both x values come first. Lows of (100, 20) and highs
    // of (300, 50) are listed as 100, 300, 20, 50 and give the rows [100 20] and [300 50].
    const double range[] = {summary.centroidLow.x, summary.centroidHigh.x, summary.centroidLow.z,
                            summary.centroidHigh.z};
    mxSetField(r, 0, "centroidRange", matrixOf(range, 2, 2));  // rows low, high; columns x, z
    const std::vector<TradeoffRow> rows = ensemble.tradeoff();
    std::vector<double> member, contrast, chi2, mass, depth;
    mxArray* fitsColumn = mxCreateLogicalMatrix(rows.size(), 1);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Members are counted from 0 in C++ and from 1 in Octave. With the 1 added, the number
        // indexes results and labels directly.
        member.push_back(static_cast<double>(rows[k].member + 1));
        contrast.push_back(rows[k].contrast);
        chi2.push_back(rows[k].chi2);
        mass.push_back(rows[k].mass);
        depth.push_back(rows[k].depth);
        static_cast<mxLogical*>(mxGetData(fitsColumn))[k] = rows[k].fits;
    }
    const char* tableNames[] = {"member", "contrast", "chi2", "mass", "depth", "fits"};
    mxArray* table = mxCreateStructMatrix(1, 1, 6, tableNames);
    mxSetField(table, 0, "member", columnOf(member));
    mxSetField(table, 0, "contrast", columnOf(contrast));
    mxSetField(table, 0, "chi2", columnOf(chi2));
    mxSetField(table, 0, "mass", columnOf(mass));
    mxSetField(table, 0, "depth", columnOf(depth));
    mxSetField(table, 0, "fits", fitsColumn);
    mxSetField(r, 0, "tradeoff", table);
    return r;
}

// The ensemble an id names, or null when it names an inversion.
Ensemble* ensembleOf(int nrhs, const mxArray* prhs[])
{
    // A missing id gives null instead of a refusal; dispatch then goes on to sessionOf, which
    // refuses it. An id that was not reserved is refused by sessionIdOf already here.
    if (nrhs < 2) return nullptr;
    const auto found = ensembles().find(sessionIdOf(prhs[1]));
    return found == ensembles().end() ? nullptr : found->second.get();
}

// Handles what dispatch passes on once the id is known to name an ensemble. 'interrupt' has been
// answered before that, and 'advice' ends in the refusal below because it exists for single
// inversions only.
void ensembleCommand(const std::string& command, Ensemble& ensemble, int nrhs, mxArray* plhs[],
                     const mxArray* prhs[])
{
    if (command == "run") {
        const double seconds = nrhs > 2 && mxIsDouble(prhs[2]) ? mxGetScalar(prhs[2]) : 0.25;
        const double threads = nrhs > 3 && mxIsDouble(prhs[3]) ? mxGetScalar(prhs[3]) : 0.0;
        const int limit = lsgrav::parallel::threadLimit();
        // The smaller value is taken as a double before the cast, so a huge request cannot
        // overflow the int. With a limit of 8, a request for 2.7 uses 2 threads and 1e12 uses 8; a
        // missing value, one below 1 or NaN uses the limit.
        const int use = threads >= 1.0 ? static_cast<int>(std::min<double>(threads, limit)) : limit;
        plhs[0] = mxCreateLogicalScalar(ensemble.run(seconds, use));
    } else if (command == "result") {
        // Only a value of exactly 1 leaves out the gx column; a missing or different argument
        // gives both.
        const bool gzOnly = nrhs > 2 && mxIsDouble(prhs[2]) && mxGetScalar(prhs[2]) == 1.0;
        plhs[0] = ensembleResultOf(ensemble, ensemble.section(), gzOnly ? 1 : 2);
    } else if (command == "close") {
        // Erasing destroys the object that ensemble refers to, so the reference must not be used
        // after this line. The unlock follows the erase, since before it anyOpen would still count
        // this ensemble.
        ensembles().erase(sessionIdOf(prhs[1]));
        if (!anyOpen()) mexUnlock();
    } else {
        refuse("badCall", "unknown command '" + command + "' for an ensemble");
    }
}

void dataStartCommand(int nrhs, mxArray* plhs[], const mxArray* prhs[])
{
    // Answers in one call: nothing is stored under an id, and the lock is not touched.
    if (nrhs != 9) refuse("badCall", "dataStart takes 8 arguments after the command");
    const MatrixView observed = realMatrix(prhs[1], "badObserved", "observed");
    const double contrast = arguments::checkContrast(hostArrayView(prhs[4]));
    const MatrixView sigma = realMatrix(prhs[5], "badSigma", "sigma");
    const MatrixView strike = realMatrix(prhs[8], "badOption", "strike");
    // The count is tested first so that data[0] exists. Written as a negated comparison, the
    // second test refuses NaN as well, while Inf passes.
    if (strike.count() != 1 || !(strike.data[0] > 0.0))
        refuse("badOption", "strike must be one length > 0 in metres, or Inf for 2-D");
    const DataStart start =
        startFromData(prhs[2], prhs[3], observed, contrast, sigma, maskOf(prhs[6], "outside"),
                      maskOf(prhs[7], "inside"), strike.data[0]);
    // The start's values come as plain vectors, so the section is read again for the shape of the
    // two grids.
    const lsgrav::gravity::Section geometry = hostSection(prhs[3]);
    const char* names[] = {"Psi", "density", "smoothMass", "chi2", "dataUsed"};
    mxArray* r = mxCreateStructMatrix(1, 1, sizeof names / sizeof *names, names);
    for (const auto& [name, values] : {std::pair{"Psi", &start.psi}, std::pair{"density", &start.density}}) {
        mxArray* grid = mxCreateDoubleMatrix(geometry.rows, geometry.columns, mxREAL);
        // The whole vector is copied, so it must not hold more values than the section has cells.
        std::copy(values->begin(), values->end(), mxGetPr(grid));
        mxSetField(r, 0, name, grid);
    }
    mxSetField(r, 0, "smoothMass", mxCreateDoubleScalar(start.smoothMass));
    mxSetField(r, 0, "chi2", mxCreateDoubleScalar(start.chi2));
    mxSetField(r, 0, "dataUsed", mxCreateDoubleScalar(start.dataUsed));
    plhs[0] = r;
}

// The order of the branches matters. Commands that need no open session come first and work
// without one, 'interrupt' comes next because it accepts a closed session, and the rest look up
// their ensemble or inversion and refuse when there is none.
void dispatch(int nrhs, mxArray* plhs[], const mxArray* prhs[])
{
    if (nrhs < 1) refuse("badCall", "lsgravInvertSession needs a command");
    const std::string command = stringOf(prhs[0], "command");
    if (command == "reserve") {
        // One more increment would overflow the int. Ids are not handed out twice, so the counter
        // only rises, also for ids that were reserved and not opened.
        if (nextSessionId == INT_MAX) refuse("badCall", "no session ids are left in this Octave session");
        plhs[0] = mxCreateDoubleScalar(nextSessionId++);
        return;
    }
    if (command == "open") return open(nrhs, prhs);
    if (command == "openEnsemble") return openEnsemble(nrhs, prhs);
    if (command == "dataStart") return dataStartCommand(nrhs, plhs, prhs);
    if (command == "checkSection") {
        if (nrhs != 2) refuse("badCall", "checkSection takes one section");
        // Called for its checks alone: a bad section throws, a good one is dropped, and no output
        // is set.
        hostSection(prhs[1]);
        return;
    }
    if (command == "options") {
        plhs[0] = optionTable();
        return;
    }
    if (command == "outline") return outline(nrhs, plhs, prhs);
    if (command == "adviceLimits") {
        plhs[0] = adviceLimitsOf();
        return;
    }
    if (command == "interrupt") {  // true when the session was still open
        const int id = sessionIdOf(nrhs > 1 ? prhs[1] : nullptr);
        // count is used and not the index operator, which would insert a null pointer for an
        // unknown id, and anyOpen would then take it for a session. For an id already closed the
        // answer is false and not an error, so a caller may interrupt without knowing whether the
        // session still exists.
        const bool isOpen = sessions().count(id) > 0 || ensembles().count(id) > 0;
        if (sessions().count(id) > 0) sessions()[id]->interrupt();
        if (ensembles().count(id) > 0) ensembles()[id]->interrupt();
        plhs[0] = mxCreateLogicalScalar(isOpen);
        return;
    }
    // A null pointer means that the id names no ensemble, and the inversion commands follow. An
    // unknown command also comes this way, so it needs an id of an open session before it is
    // reported as unknown.
    if (Ensemble* ensemble = ensembleOf(nrhs, prhs))
        return ensembleCommand(command, *ensemble, nrhs, plhs, prhs);
    Inversion& inversion = sessionOf(nrhs, prhs);
    if (command == "run") {
        // Without a usable time the chunk lasts 0.25 seconds, the same default as for an ensemble.
        const double seconds = nrhs > 2 && mxIsDouble(prhs[2]) ? mxGetScalar(prhs[2]) : 0.25;
        plhs[0] = mxCreateLogicalScalar(inversion.run(seconds));
    } else if (command == "result") {
        const bool gzOnly = nrhs > 2 && mxIsDouble(prhs[2]) && mxGetScalar(prhs[2]) == 1.0;
        plhs[0] = resultOf(inversion, gzOnly ? 1 : 2);
    } else if (command == "advice") {
        plhs[0] = adviceOf(inversion);
    } else if (command == "close") {
        // inversion refers to the erased object and must not be used after this line. A second
        // close of the same id does not get here, because sessionOf refuses it, so the lock is not
        // released twice.
        sessions().erase(sessionIdOf(prhs[1]));
        if (!anyOpen()) mexUnlock();
    } else {
        refuse("badCall", "unknown command '" + command + "'");
    }
}

}  // namespace

// The number of outputs is not needed: the MEX interface has room for plhs[0] even when the caller
// asks for none, and no command sets more than that one.
void lsgravInvertSessionEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const ModuleNames names{"lsgravInvert", "engine", "outOfMemory"};
    // The commands report bad calls by throwing ArgumentError, so dispatch is handed to runModule
    // as a callback instead of being called directly.
    runModule(names, [&] { dispatch(nrhs, plhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(lsgravInvertSessionEntry)
