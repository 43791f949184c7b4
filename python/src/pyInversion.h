// pyInversion.h - the compiled inversion loop as a Python object (lsgrav._core.Inversion).
#ifndef LSGRAV_PYINVERSION_H
#define LSGRAV_PYINVERSION_H

#include "pyArrays.h"

#include <memory>
#include <string>
#include <vector>

namespace lsgrav::inversion {
class Inversion;
}

namespace lsgravpy {

class PyInversion {
public:
    /// Checks the problem and builds the start; a refusal raises the package's ValueError
    /// or TypeError with the identifier "lsgrav:lsgravInvert:<reason>".
    /// options: the table's options by their Python names (None or left out: the default).
    PyInversion(py::handle observed, py::handle geometry, py::handle contrast, py::handle startPsi,
                py::handle sigma, py::handle outside, py::handle inside, const py::dict& options,
                py::handle stations);
    ~PyInversion();
    /// Runs accepted steps for about `seconds` without the GIL; true once the loop stopped.
    bool run(double seconds);
    void interrupt();
    /// The progress lines written since the last call (verbose).
    py::list takeLines();
    /// The state reached, as a dict of the result's fields.
    py::dict result() const;
    /// The checks met by the problem and, once stopped, by the result: (reason, text) pairs.
    py::list advice() const;

private:
    std::unique_ptr<lsgrav::inversion::Inversion> inversion_;
    std::vector<std::string> lines_;
    int dataColumns_ = 2;
};

void bindInversion(py::module_& m);

}  // namespace lsgravpy

#endif
