"""A real-looking survey from Python: stations read from examples/twoBodies.csv (x in m,
elevation in m above sea level, gz and sigma in uGal, one reading missing), a section
under them with the cells above the ground kept outside as air, the start built from the
data, the inversion (the base level fitted with the body), and its figure. The Python twin of examples/twoBodies.m.

    python3 examples/python/two_bodies.py [--cell-size 10] [--figure twoBodies-python.png]
"""
import argparse
import pathlib

import lsgrav

SURVEY = pathlib.Path(__file__).resolve().parents[1] / "twoBodies.csv"


def invert_survey(cell_size=10.0):
    """The section and its air cells, the data and the inversion of the survey."""
    stations, observed, sigma = lsgrav.read_stations(SURVEY)
    section, air = lsgrav.survey_section(stations, 150, cell_size, padding=100)
    result = lsgrav.invert(observed, stations, section, 350.0, None, sigma=sigma, outside=air)
    return section, air, stations, observed, sigma, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cell-size", type=float, default=10.0, help="cell size in metres")
    parser.add_argument("--figure", default="twoBodies-python.png")
    args = parser.parse_args()
    section, air, stations, observed, sigma, result = invert_survey(args.cell_size)
    print(f"{len(stations)} stations, section {section.rows} x {section.columns} cells "
          f"of {args.cell_size:g} m")
    print(result)
    lsgrav.plot_result(result, section, stations, observed, sigma, file=args.figure, outside=air,
                       title="two bodies under hilly ground (twoBodies.csv)")
    print(f"figure {args.figure}")


if __name__ == "__main__":
    main()
