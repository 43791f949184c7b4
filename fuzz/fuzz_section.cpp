// fuzz_section.cpp - libFuzzer target for the sectionGravity and sectionGravityDelta entries.
//
// Each input makes the arguments of one call through the stand-in host: a small section
// struct (spacings and origins from ordinary and boundary values, a field missing or of
// another class now and then), stations anywhere around and inside it, a contrast, a
// changed-cell list, and options by name. An entry either raises an error of its own module
// or returns S x 2 values. Every geometry the entries accept must give finite values when the
// level sets, the contrast and the previous values are moderate. Nothing may stay alive in
// the host afterwards.
#include "bandStructures.h"
#include "entryCall.h"
#include "fuzzInputs.h"
#include "mex.h"
#include "moduleEntries.h"
#include "standinControl.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const target = "fuzz_section";
const char* const sectionFields[] = {"z0", "dz", "x0", "dx", "rows", "columns"};

// The section struct of an M x N grid; any field may be left out or made of another class.
mxArray* sectionFor(FuzzedDataProvider& in, fuzzinputs::ValueMaker& make, int M, int N)
{
    const double values[] = {make.anyDouble(-500.0, 500.0), make.anyDouble(1e-3, 100.0),
                             make.anyDouble(-500.0, 500.0), make.anyDouble(1e-3, 100.0),
                             static_cast<double>(M),        static_cast<double>(N)};
    mxArray* section = mxCreateStructMatrix(1, 1, 6, const_cast<const char**>(sectionFields));
    for (int i = 0; i < 6; ++i) {
        if (in.ConsumeProbability<double>() < 0.03) {
            make.markExtreme();
            if (in.ConsumeBool()) continue;  // a missing field
            mxSetField(section, 0, sectionFields[i], make.strayArray());
            continue;
        }
        mxSetField(section, 0, sectionFields[i], testsupport::doubleMatrix({values[i]}, 1, 1));
    }
    return section;
}

// S stations [x z] spread over a box a little larger than the section, so that some sit
// on edges, corners and inside cells.
mxArray* stationsFor(FuzzedDataProvider& in, fuzzinputs::ValueMaker& make, const mxArray* section)
{
    const int S = in.ConsumeIntegralInRange(0, 6);
    mxArray* stations = mxCreateDoubleMatrix(S, 2, mxREAL);
    const auto firstValue = [&](const char* field) {
        const mxArray* value = mxGetField(section, 0, field);
        return value && mxIsDouble(value) && mxGetNumberOfElements(value) > 0 ? mxGetPr(value)[0] : 0.0;
    };
    const double xs = firstValue("x0"), zs = firstValue("z0");
    for (int s = 0; s < S; ++s) {
        // Whole and half cells from the first centre hit edges and centres exactly.
        mxGetPr(stations)[s] = in.ConsumeBool() ? make.anyDouble(xs - 50.0, xs + 1200.0)
                                                : xs + 0.5 * in.ConsumeIntegralInRange(-4, 30);
        mxGetPr(stations)[S + s] = in.ConsumeBool() ? make.anyDouble(zs - 50.0, zs + 1200.0)
                                                    : zs + 0.5 * in.ConsumeIntegralInRange(-4, 30);
    }
    return stations;
}

// Name-value options: coverage, strike and cache with good and bad values.
void addOptions(FuzzedDataProvider& in, fuzzinputs::ValueMaker& make, std::vector<mxArray*>& args)
{
    const int count = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < count; ++i) {
        switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            args.push_back(mxCreateString("coverage"));
            args.push_back(mxCreateString(in.ConsumeBool() ? "binary" : "fractional"));
            break;
        case 1:
            args.push_back(mxCreateString("strike"));
            args.push_back(testsupport::doubleMatrix({make.anyDouble(1e-3, 5000.0)}, 1, 1));
            break;
        case 2:
            args.push_back(mxCreateString("cache"));
            args.push_back(mxCreateLogicalMatrix(1, 1));
            break;
        case 3:  // an unknown name, or a value alone
            make.markExtreme();
            args.push_back(mxCreateString(in.ConsumeBool() ? "coverage" : "nonsense"));
            if (in.ConsumeBool()) args.push_back(make.strayArray());
            break;
        default:
            make.markExtreme();
            args.push_back(make.strayArray());
            args.push_back(make.strayArray());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzinputs::prepareGravityFuzzer(target);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    standin::reset();
    fuzzinputs::ValueMaker make(in);
    const bool delta = in.ConsumeBool();
    const int M = in.ConsumeIntegralInRange(1, 10), N = in.ConsumeIntegralInRange(1, 10);

    mxArray* section = sectionFor(in, make, M, N);
    mxArray* stations = stationsFor(in, make, section);
    std::size_t S = mxGetM(stations);
    std::vector<mxArray*> args;
    if (delta) {
        args.push_back(make.doubles(S, 2, -1.0, 1.0));  // prevG
        std::vector<int> cells(in.ConsumeIntegralInRange(0, 6));
        for (int& k : cells) k = in.ConsumeIntegralInRange(-2, M * N + 1);
        args.push_back(testsupport::int32Matrix(cells, 1, cells.size()));
        args.push_back(make.doubles(M, N, -2.0, 2.0));  // oldPsi
    }
    args.push_back(make.doubles(M, N, -2.0, 2.0));  // Psi or newPsi
    args.push_back(section);
    args.push_back(stations);
    args.push_back(testsupport::doubleMatrix({make.anyDouble(-3000.0, 3000.0)}, 1, 1));  // contrast
    addOptions(in, make, args);
    if (in.ConsumeProbability<double>() < 0.1) {
        const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, args.size() - 1);
        mxDestroyArray(args[at]);
        args[at] = make.strayArray();
        if (at == (delta ? 5u : 2u)) S = mxGetM(args[at]);  // stray stations the entry may accept
    }

    const std::vector<const mxArray*> inputs(args.begin(), args.end());
    const char* const module = delta ? "sectionGravityDelta" : "sectionGravity";
    testsupport::EntryCall call =
        testsupport::callEntry(delta ? sectionGravityDeltaEntry : sectionGravityEntry, inputs,
                               testsupport::StandardOutput::passedThrough);
    fuzzinputs::checkGravityOutcome(target, module, call, S, !make.extremeValueMade());
    for (mxArray* a : args) mxDestroyArray(a);
    fuzzinputs::checkNothingLeftAlive(target);
    return 0;
}
