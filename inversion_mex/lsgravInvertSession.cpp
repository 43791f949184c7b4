// lsgravInvertSession.cpp - the module behind lsgravInvert.m: inversions kept between calls,
// so that the Octave function can run the compiled loop in short chunks and stay
// interruptible. Calls:
//   id      = lsgravInvertSession('reserve')   (an id for the next open; nothing is kept yet)
//             lsgravInvertSession('open', id, model, observed, stations, section, contrast,
//                                 startPsi, sigma, outside, inside, options)
//   stopped = lsgravInvertSession('run', id, seconds)
//   r       = lsgravInvertSession('result', id)
//   isOpen  = lsgravInvertSession('interrupt', id)   (stops a running loop)
//             lsgravInvertSession('close', id)
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "Inversion.h"
#include "argumentChecks.h"
#include "PhysicalModel.h"
#include "SeedModel.h"
#include "mexModule.h"
#include "narrowband2Dmex.h"

using namespace lsgrav::inversion;

namespace {

std::map<int, std::unique_ptr<Inversion>>& sessions()
{
    static std::map<int, std::unique_ptr<Inversion>> open;
    return open;
}

// Ids are reserved before their session is opened, so that the caller can arrange the
// session's closing before it exists: a Ctrl-C that lands as open returns leaks nothing.
int nextSessionId = 1;

void refuse(const char* reason, const std::string& text)
{
    throw arguments::ArgumentError(arguments::ErrorKind::value, reason, text);
}

MatrixView realMatrix(const mxArray* a, const char* reason, const char* what)
{
    const arguments::ArrayView view = hostArrayView(a);
    const std::string text = std::string(what) + " must be a real double matrix";
    arguments::requireRealDouble(view, reason, text.c_str());
    arguments::requireMatrix(view, reason, text.c_str());
    return {view.doubles(), static_cast<long>(view.rows), static_cast<long>(view.columns)};
}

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

double scalarField(const mxArray* options, const char* name)
{
    const mxArray* f = mxGetField(options, 0, name);
    if (f == nullptr || !mxIsDouble(f) || mxIsComplex(f) || mxGetNumberOfElements(f) != 1)
        refuse("badOption", std::string(name) + " must be a real scalar");
    return mxGetScalar(f);
}

int wholeField(const mxArray* options, const char* name)
{
    const double v = scalarField(options, name);
    if (!(v == std::floor(v)) || std::fabs(v) > 1e9)
        refuse("badOption", std::string(name) + " must be a whole number");
    return static_cast<int>(v);
}

std::string stringOf(const mxArray* a, const char* name)
{
    if (!mxIsChar(a)) refuse("badOption", std::string(name) + " must be a character string");
    char buffer[64] = "";
    mxGetString(a, buffer, sizeof buffer);
    return buffer;
}

InversionOptions optionsOf(const mxArray* options)
{
    if (!mxIsStruct(options)) refuse("badOption", "options must be a struct");
    InversionOptions o;
    o.alpha = scalarField(options, "alpha");
    o.bw = wholeField(options, "bw");
    o.maxIterations = wholeField(options, "maxIterations");
    o.targetChi2 = scalarField(options, "targetChi2");
    o.dt = scalarField(options, "dt");
    o.resync = wholeField(options, "resync");
    o.verbose = scalarField(options, "verbose") != 0.0;
    o.progressTolerance = scalarField(options, "tolerance");
    return o;
}

// The choices that select and shape the forward model, read from the options struct.
struct ModelChoice {
    std::string coverage;  ///< "binary", "fractional" or "" (the model's default)
    double strike;         ///< metres; Inf for 2-D
};

ModelChoice modelChoiceOf(const mxArray* options)
{
    const mxArray* coverage = mxGetField(options, 0, "coverage");
    if (coverage == nullptr) refuse("badOption", "options must hold coverage");
    ModelChoice choice{stringOf(coverage, "coverage"), scalarField(options, "strike")};
    if (!choice.coverage.empty() && choice.coverage != "binary" && choice.coverage != "fractional")
        refuse("badOption", "coverage must be 'binary' or 'fractional', not '" + choice.coverage + "'");
    if (!(choice.strike > 0.0)) refuse("badOption", "strike must be > 0 (metres) or Inf for 2-D");
    return choice;
}

std::unique_ptr<ForwardModel> seedModel(const mxArray* stations, const mxArray* section,
                                        const MatrixView& startPsi, double contrast,
                                        const ModelChoice& choice)
{
    if (choice.coverage == "fractional")
        refuse("badOption", "the seed model counts whole cells: coverage must be 'binary'");
    if (!std::isinf(choice.strike)) refuse("badOption", "the seed model is 2-D: strike must be Inf");
    if (!mxIsEmpty(stations))
        refuse("badStations", "with 'model', 'seed' the stations are one per column, given by the "
                              "gridinfo: pass [] as stations");
    const MatrixView gridinfo = realMatrix(section, "badSection", "gridinfo (the section of the seed model)");
    if (gridinfo.count() < 8)
        refuse("badSection", "gridinfo must hold the 8 geometry values of fieldFromLevel");
    for (int i = 0; i < 8; ++i)
        if (!std::isfinite(gridinfo.data[i])) refuse("badSection", "gridinfo must hold finite values");
    return std::make_unique<SeedModel>(static_cast<int>(startPsi.rows), static_cast<int>(startPsi.columns),
                                       gridinfo.data, contrast);
}

double sectionField(const mxArray* section, const char* name)
{
    const mxArray* f = mxGetField(section, 0, name);
    if (f == nullptr || !mxIsDouble(f) || mxIsComplex(f) || mxGetNumberOfElements(f) != 1)
        refuse("badSection", std::string("section must be the struct of lsgravSection, with the double "
                                         "scalar field ") + name);
    return mxGetScalar(f);
}

std::unique_ptr<ForwardModel> physicalModel(const mxArray* stations, const mxArray* section,
                                            const MatrixView& startPsi, double contrast,
                                            const ModelChoice& choice)
{
    if (!mxIsStruct(section) || mxGetNumberOfElements(section) != 1)
        refuse("badSection",
               "section must be the 1 x 1 struct of lsgravSection (rows, columns, z0, dz, x0, dx)");
    lsgrav::gravity::Section geometry;
    const double rows = sectionField(section, "rows"), columns = sectionField(section, "columns");
    if (rows != startPsi.rows || columns != startPsi.columns)
        refuse("sizesDisagree", "startPsi must be " + std::to_string(static_cast<long>(rows)) + " x " +
                                    std::to_string(static_cast<long>(columns)) + " like the section, not " +
                                    std::to_string(startPsi.rows) + " x " + std::to_string(startPsi.columns));
    geometry.rows = static_cast<int>(rows);
    geometry.columns = static_cast<int>(columns);
    geometry.z0 = sectionField(section, "z0");
    geometry.dz = sectionField(section, "dz");
    geometry.x0 = sectionField(section, "x0");
    geometry.dx = sectionField(section, "dx");
    const MatrixView at = realMatrix(stations, "badStations", "stations (S x 2 [x z] in metres)");
    if (at.columns != 2 || at.rows < 1) refuse("badStations", "stations must be S x 2 [x z] in metres");
    std::vector<double> x(at.data, at.data + at.rows), z(at.data + at.rows, at.data + 2 * at.rows);
    const Coverage coverage = choice.coverage == "binary" ? Coverage::binary : Coverage::fractional;
    return std::make_unique<PhysicalModel>(geometry, std::move(x), std::move(z), contrast, choice.strike,
                                           coverage);
}

void printLine(const std::string& line)
{
    mexPrintf("%s", line.c_str());
}

// The id a command names, checked before it is cast: a whole number that 'reserve' has
// handed out.
int sessionIdOf(const mxArray* a)
{
    const double id = a != nullptr && mxIsDouble(a) && !mxIsComplex(a) && mxGetNumberOfElements(a) == 1
                          ? mxGetScalar(a)
                          : 0.0;
    if (!(id >= 1.0 && id < nextSessionId && id == std::floor(id)))
        refuse("badCall", "the command needs a session id from 'reserve'");
    return static_cast<int>(id);
}

int reservedIdOf(const mxArray* a)
{
    const int id = sessionIdOf(a);
    if (sessions().count(id) > 0)
        refuse("badCall", "open needs an id from 'reserve' that no session holds yet");
    return id;
}

void open(int nrhs, const mxArray* prhs[])
{
    if (nrhs != 12) refuse("badCall", "open takes an id and 10 arguments after the command");
    const int id = reservedIdOf(prhs[1]);
    ++prhs;  // the arguments after the id
    const std::string model = stringOf(prhs[1], "model");
    const MatrixView observed = realMatrix(prhs[2], "badObserved", "observed");
    const MatrixView startPsi = realMatrix(prhs[6], "badStartPsi", "startPsi");
    const MatrixView contrast = realMatrix(prhs[5], "badContrast", "contrast");
    if (contrast.count() != 1) refuse("badContrast", "contrast must be one density contrast (kg/m^3)");
    const MatrixView sigma = realMatrix(prhs[7], "badSigma", "sigma");
    const MaskView outside = maskOf(prhs[8], "outside");
    const MaskView inside = maskOf(prhs[9], "inside");
    const InversionOptions options = optionsOf(prhs[10]);
    const ModelChoice choice = modelChoiceOf(prhs[10]);
    std::unique_ptr<ForwardModel> forward;
    if (model == "seed")
        forward = seedModel(prhs[3], prhs[4], startPsi, contrast.data[0], choice);
    else if (model == "physical")
        forward = physicalModel(prhs[3], prhs[4], startPsi, contrast.data[0], choice);
    else
        refuse("badOption", "model must be 'physical' or 'seed', not '" + model + "'");
    auto inversion = std::make_unique<Inversion>(std::move(forward), observed, sigma, startPsi, outside,
                                                 inside, options, printLine);
    if (sessions().empty()) mexLock();
    sessions()[id] = std::move(inversion);
}

Inversion& sessionOf(int nrhs, const mxArray* prhs[])
{
    const auto found = sessions().find(sessionIdOf(nrhs > 1 ? prhs[1] : nullptr));
    if (found == sessions().end()) refuse("badCall", "no such inversion session (closed already?)");
    return *found->second;
}

mxArray* rowOf(const std::vector<double>& values)
{
    mxArray* a = mxCreateDoubleMatrix(1, values.size(), mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(a));
    return a;
}

mxArray* bandStructOf(const NBcont& band)
{
    mxNBcont out(band.bw, band.imgSz, band.alpha);
    const std::size_t cells = static_cast<std::size_t>(band.imgSz[0]) * band.imgSz[1];
    std::copy(band.Psi, band.Psi + cells, out.Psi);
    std::copy(band.locNB, band.locNB + cells, out.locNB);
    out.dt = band.dt;
    out.indices = band.indices;
    out.bandDist = band.bandDist;
    out.velExtInd = band.velExtInd;
    out.pertExt = band.pertExt;
    out.headLocs = band.headLocs;
    out.changedInd = band.changedInd;
    out.curveRow = band.curveRow;
    out.curveCol = band.curveCol;
    return out.convertCpp2Mex();
}

void result(mxArray* plhs[], const Inversion& inversion, int dataColumns)
{
    const char* names[] = {"Psi", "band", "predicted", "chi2", "mass", "dt", "iterations",
                           "stopReason", "seconds", "targetChi2", "dataUsed", "model", "coverage",
                           "contrast"};
    mxArray* r = mxCreateStructMatrix(1, 1, sizeof names / sizeof *names, names);
    const NBcont& band = inversion.band();
    mxArray* psi = mxCreateDoubleMatrix(band.imgSz[0], band.imgSz[1], mxREAL);
    std::copy(band.Psi, band.Psi + static_cast<std::size_t>(band.imgSz[0]) * band.imgSz[1], mxGetPr(psi));
    mxSetField(r, 0, "Psi", psi);
    mxSetField(r, 0, "band", bandStructOf(band));
    const int S = inversion.model().stationCount();
    mxArray* predicted = mxCreateDoubleMatrix(S, dataColumns, mxREAL);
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
    mxSetField(r, 0, "contrast", mxCreateDoubleScalar(inversion.model().contrast()));
    plhs[0] = r;
}

void dispatch(int nrhs, mxArray* plhs[], const mxArray* prhs[])
{
    if (nrhs < 1) refuse("badCall", "lsgravInvertSession needs a command");
    const std::string command = stringOf(prhs[0], "command");
    if (command == "reserve") {
        if (nextSessionId == INT_MAX) refuse("badCall", "no session ids are left in this Octave session");
        plhs[0] = mxCreateDoubleScalar(nextSessionId++);
        return;
    }
    if (command == "open") return open(nrhs, prhs);
    if (command == "interrupt") {  // true when the session was still open
        const bool isOpen = sessions().count(sessionIdOf(nrhs > 1 ? prhs[1] : nullptr)) > 0;
        if (isOpen) sessionOf(nrhs, prhs).interrupt();
        plhs[0] = mxCreateLogicalScalar(isOpen);
        return;
    }
    Inversion& inversion = sessionOf(nrhs, prhs);
    if (command == "run") {
        const double seconds = nrhs > 2 && mxIsDouble(prhs[2]) ? mxGetScalar(prhs[2]) : 0.25;
        plhs[0] = mxCreateLogicalScalar(inversion.run(seconds));
    } else if (command == "result") {
        const bool gzOnly = nrhs > 2 && mxIsDouble(prhs[2]) && mxGetScalar(prhs[2]) == 1.0;
        result(plhs, inversion, gzOnly ? 1 : 2);
    } else if (command == "close") {
        sessions().erase(sessionIdOf(prhs[1]));
        if (sessions().empty()) mexUnlock();
    } else {
        refuse("badCall", "unknown command '" + command + "'");
    }
}

}  // namespace

void lsgravInvertSessionEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const ModuleNames names{"lsgravInvert", "engine", "outOfMemory"};
    runModule(names, [&] { dispatch(nrhs, plhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(lsgravInvertSessionEntry)
