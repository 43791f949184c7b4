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
    const std::size_t bandSize = static_cast<std::size_t>(headLocs.back());
    const std::size_t points = curveRow.size();
    DoubleArray curvePts = newDoubleArray(points, 2);
    std::copy(curveRow.begin(), curveRow.end(), curvePts.mutable_data());
    std::copy(curveCol.begin(), curveCol.end(), curvePts.mutable_data() + points);

    py::dict fields;
    fields["bw"] = bw;
    fields["alpha"] = alpha;
    fields["dt"] = form == BandForm::full ? py::object(py::float_(dt)) : py::object(py::none());
    fields["headLocs"] = int32Vector(headLocs, static_cast<std::size_t>(bw) + 2);
    fields["indices"] = int32Vector(indices, bandSize);
    fields["velExtInd"] = int32Vector(velExtInd, bandSize);
    fields["pertExt"] = doubleVector(pertExt);
    fields["changedInd"] = int32Vector(changedInd, changedInd.size());
    fields["curvePts"] = curvePts;
    fields["Psi"] = psiGrid;
    fields["locNB"] = locNBGrid;
    return fields;
}

}  // namespace lsgravpy

namespace lsgravpy {

std::unique_ptr<PyBand> readBand(py::handle band, BandForm form)
{
    auto field = [&](const char* name) { return hostValue(band.attr(name)); };
    const int width = static_cast<int>(py::cast<double>(band.attr("bw")) + 0.5);
    const DoubleArray psi = asDouble(field("Psi"));
    auto out = std::make_unique<PyBand>(width, static_cast<int>(psi.shape(0)), static_cast<int>(psi.shape(1)),
                                        py::cast<double>(band.attr("alpha")));
    if (form == BandForm::full) out->setdt(py::cast<double>(band.attr("dt")));
    const Int32Array head = asInt32(field("headLocs"));
    out->headLocs.assign(head.data(), head.data() + width + 2);
    const Int32Array indices = asInt32(field("indices"));
    out->indices.assign(indices.data(), indices.data() + indices.size());
    const Int32Array vel = asInt32(field("velExtInd"));
    out->velExtInd.assign(vel.data(), vel.data() + vel.size());
    const DoubleArray pert = asDouble(field("pertExt"));
    out->pertExt.assign(pert.data(), pert.data() + pert.size());
    const DoubleArray curve = asDouble(field("curvePts"));
    const std::size_t K = curve.shape(0);
    out->curveRow.assign(curve.data(), curve.data() + K);
    out->curveCol.assign(curve.data() + K, curve.data() + 2 * K);
    std::copy_n(psi.data(), psi.size(), out->Psi);
    const Int32Array loc = asInt32(field("locNB"));
    std::copy_n(loc.data(), loc.size(), out->locNB);
    return out;
}

}  // namespace lsgravpy
