// pyBand.cpp - the band container over numpy grids.
#include "pyBand.h"

#include <algorithm>

namespace lsgravpy {

PyBand::PyBand(int width, int rows, int columns, double weight)
    : NBcont(width), psiGrid({rows, columns}), locNBGrid({rows, columns})
{
    imgSz[0] = rows;
    imgSz[1] = columns;
    alpha = weight;
    Psi = psiGrid.mutable_data();
    locNB = locNBGrid.mutable_data();
    std::fill_n(locNB, static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), -1);
}

PyBand::~PyBand()
{
    // The numpy arrays own the grids.
    Psi = nullptr;
    locNB = nullptr;
}

py::dict PyBand::toFields(BandForm form) const
{
    return bandFields(*this, form, psiGrid, locNBGrid);
}

py::dict bandFields(const NBcont& band, BandForm form)
{
    const std::size_t cells = static_cast<std::size_t>(band.imgSz[0]) * static_cast<std::size_t>(band.imgSz[1]);
    DoubleArray psi({band.imgSz[0], band.imgSz[1]});
    Int32Array locNB({band.imgSz[0], band.imgSz[1]});
    std::copy_n(band.Psi, cells, psi.mutable_data());
    std::copy_n(band.locNB, cells, locNB.mutable_data());
    return bandFields(band, form, psi, locNB);
}

py::dict bandFields(const NBcont& band, BandForm form, const py::array& psi, const py::array& locNB)
{
    const std::size_t bandSize = static_cast<std::size_t>(band.headLocs.back());
    const std::size_t points = band.curveRow.size();
    DoubleArray curvePts = zeroMatrix(points, 2);
    std::copy(band.curveRow.begin(), band.curveRow.end(), curvePts.mutable_data());
    std::copy(band.curveCol.begin(), band.curveCol.end(), curvePts.mutable_data() + points);

    py::dict fields;
    fields["bw"] = band.bw;
    fields["alpha"] = band.alpha;
    fields["dt"] = form == BandForm::full ? py::object(py::float_(band.dt)) : py::object(py::none());
    fields["headLocs"] = int32Vector(band.headLocs, static_cast<std::size_t>(band.bw) + 2);
    fields["indices"] = int32Vector(band.indices, bandSize);
    fields["velExtInd"] = int32Vector(band.velExtInd, bandSize);
    fields["pertExt"] = doubleVector(band.pertExt);
    fields["changedInd"] = int32Vector(band.changedInd, band.changedInd.size());
    fields["curvePts"] = curvePts;
    fields["Psi"] = psi;
    fields["locNB"] = locNB;
    return fields;
}

}  // namespace lsgravpy

namespace lsgravpy {

std::unique_ptr<PyBand> readBand(py::handle band, BandForm form)
{
    auto doubles = [&](const char* name) { return doubleArgument(band.attr(name)); };
    auto int32s = [&](const char* name) { return int32Argument(band.attr(name)); };
    const int width = static_cast<int>(arguments::firstValue(doubles("bw").view) + 0.5);
    const Argument psi = doubles("Psi");
    auto out = std::make_unique<PyBand>(width, static_cast<int>(psi.view.rows), static_cast<int>(psi.view.columns),
                                        arguments::firstValue(doubles("alpha").view));
    if (form == BandForm::full) out->setdt(arguments::firstValue(doubles("dt").view));
    const Argument head = int32s("headLocs");
    out->headLocs.assign(head.int32s(), head.int32s() + width + 2);
    const Argument indices = int32s("indices");
    out->indices.assign(indices.int32s(), indices.int32s() + indices.view.elements());
    const Argument vel = int32s("velExtInd");
    out->velExtInd.assign(vel.int32s(), vel.int32s() + vel.view.elements());
    const Argument pert = doubles("pertExt");
    out->pertExt.assign(pert.doubles(), pert.doubles() + pert.view.elements());
    const Argument curve = doubles("curvePts");
    const std::size_t K = curve.view.rows;
    out->curveRow.assign(curve.doubles(), curve.doubles() + K);
    out->curveCol.assign(curve.doubles() + K, curve.doubles() + 2 * K);
    std::copy_n(psi.doubles(), psi.view.elements(), out->Psi);
    const Argument loc = int32s("locNB");
    std::copy_n(loc.int32s(), loc.view.elements(), out->locNB);
    return out;
}

}  // namespace lsgravpy
