"""Station files: the reader's results and refusals, and files exchanged with Octave's
lsgravReadStations and lsgravWriteStations read to the same values in both directions."""
from pathlib import Path

import numpy as np
import pytest

import lsgrav

NL = "\n"
NAN = np.nan

READ_CASES = [
    # file text, options, stations, observed, sigma
    ("x,z,gz\n0,0,1.5\n10,-2,2.5\n", {}, [[0, 0], [10, -2]], [[1.5], [2.5]], None),
    # elevation positive up, units from the header, an ignored column, CRLF
    ("name,x[km],elevation[ft],gz[uGal]\r\nA,1,10,500\r\nB,2,0,-250\r\n", {},
     [[1000, -3.048], [2000, 0]], [[0.5], [-0.25]], None),
    # column order free, names case-insensitive, comments and blank lines skipped
    ("# survey 7\nGZ , Sigma, X ,Z\n\n3,0.1,5,1\n# gap\n4,0.2,6,1\n", {},
     [[5, 1], [6, 1]], [[3], [4]], [[0.1], [0.2]]),
    # two components, missing data as NaN, sigma_gx apart from sigma
    ("x,z,gz,gx,sigma,sigma_gx\n0,0,,NaN,0.1,0.3\n1,0,2,-1,0.1,0.3\n", {},
     [[0, 0], [1, 0]], [[NAN, NAN], [2, -1]], [[0.1, 0.3], [0.1, 0.3]]),
    # options give units to columns without one; a semicolon is found; a borehole
    ("x;z;gz\n1;0;30\n1;50;2\n", {"length_unit": "km", "gravity_unit": "gu"},
     [[1000, 0], [1000, 50000]], [[3], [0.2]], None),
    ('x|z|gz\n1|2|"3"\n', {"delimiter": "|"}, [[1, 2]], [[3]], None),
]


@pytest.mark.parametrize("text, options, stations, observed, sigma", READ_CASES)
def test_read(tmp_path, text, options, stations, observed, sigma):
    file = tmp_path / "s.csv"
    file.write_bytes(text.encode())
    s, o, e = lsgrav.read_stations(file, **options)
    np.testing.assert_allclose(s, stations, rtol=1e-12)
    np.testing.assert_allclose(o, observed, rtol=1e-12)
    assert (e is None) if sigma is None else np.allclose(e, sigma, rtol=1e-12)


REFUSALS = [
    ("", "empty", "no header and no stations"),
    ("x,z,gz\n", "empty", "header (line 1) but no stations"),
    ("x,z\n0,0\n", "missingColumn", "line 1 has no gz column"),
    ("x,gz\n0,0\n", "missingColumn", "exactly one of z"),
    ("x,z,gz,X\n0,0,0,1\n", "badHeader", "names column x twice (columns 1 and 4)"),
    ("x[miles],z,gz\n0,0,0\n", "badUnit", 'line 1, column 1 (x[miles]): unknown length unit "miles"'),
    ("x,z,gz\n0,0,1\n1,0\n", "badLine", "line 3 has 2 fields where the header has 3"),
    ("x,z,gz\n0,0,1\n\n1,a,1\n", "badValue", 'line 4, column 2 (z): "a" is not a finite number'),
    ("x,z,gz\n,0,1\n", "badValue", 'line 2, column 1 (x): "" is not a finite number'),
    ("x,z,gz\n0,0,-Inf\n", "badValue", '"-Inf" is not a finite number, or empty or NaN'),
    ("x,z,gz\n0,0,1_000\n", "badValue", 'line 2, column 3 (gz): "1_000"'),
    ("x;z;gz\n0;0;0,5\n", "badValue", "(write decimals with a point: 0.5, not 0,5)"),
    ("x,z,gz,gx,sigma,sigma_gx\n0,0,1,1,1,-1\n", "badValue", "line 2, column 6 (sigma_gx): sigma must"),
    ("x,z,gz\n5,1,1\n0,0,2\n5,1,3\n", "duplicateStation",
     "lines 2 and 4 hold the same station (x = 5 m, z = 1 m)"),
]


@pytest.mark.parametrize("text, reason, message", REFUSALS)
def test_refusals(tmp_path, text, reason, message):
    file = tmp_path / "s.csv"
    file.write_text(text)
    with pytest.raises(lsgrav.StationFileError) as refused:
        lsgrav.read_stations(file)
    assert refused.value.identifier == f"lsgrav:lsgravReadStations:{reason}"
    assert message in str(refused.value)


SAMPLES = Path(__file__).resolve().parents[2] / "tests" / "data" / "stations"


def _samples():
    for line in (SAMPLES / "expected.txt").read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            yield line.split("\t")


@pytest.mark.parametrize("entry", list(_samples()), ids=lambda entry: entry[0])
def test_sample_files(entry):
    """The sample files that Octave's tests read too, each with its expected outcome."""
    file = SAMPLES / entry[0]
    if entry[1] != "ok":
        with pytest.raises(lsgrav.StationFileError) as refused:
            lsgrav.read_stations(file)
        assert refused.value.identifier == f"lsgrav:lsgravReadStations:{entry[1]}"
        assert entry[2] in str(refused.value)
        return
    values_file = file.with_suffix(".values")
    names = values_file.read_text().splitlines()[0].split()
    values = np.loadtxt(values_file, skiprows=1, ndmin=2)
    columns = lambda *wanted: values[:, [i for i, n in enumerate(names) if n in wanted]]
    s, o, e = lsgrav.read_stations(file)
    np.testing.assert_allclose(s, columns("x", "z"), rtol=1e-12)
    np.testing.assert_allclose(o, columns("gz", "gx"), rtol=1e-12)
    if "sigma" in names:
        np.testing.assert_allclose(e, columns("sigma", "sigma_gx"), rtol=1e-12)
    else:
        assert e is None


STATIONS = np.array([[0, 0], [125.5, -12.25], [250, -13], [1e4, 3]])
DATA = np.array([[0.125, -0.03], [NAN, 0.5], [-2e-3, NAN], [1 / 3, np.pi]])


def test_files_exchanged_with_octave(octave, tmp_path):
    """Python writes, Octave reads and writes again with other options, Python reads."""
    lsgrav.write_stations(tmp_path / "py.csv", STATIONS, DATA, sigma=[0.01, 0.02], digits=17,
                          length_unit="km", gravity_unit="uGal", comment="from\nPython")
    octave("[s, o, e] = lsgravReadStations ('py.csv');"
           "lsgravWriteStations ('oct.csv', s, o, 'sigma', e, 'elevation', true, 'digits', 17,"
           " 'lengthUnit', 'ft', 'gravityUnit', 'm/s^2');"
           "writeArrays ('.', 'stations', s); writeArrays ('.', 'observed', o);", tmp_path)
    from conftest import read_arrays
    theirs = read_arrays(tmp_path)
    s, o, e = lsgrav.read_stations(tmp_path / "py.csv")
    np.testing.assert_array_equal(s, theirs["stations"])
    np.testing.assert_array_equal(o, theirs["observed"])
    s, o, e = lsgrav.read_stations(tmp_path / "oct.csv")
    np.testing.assert_allclose(s, STATIONS, rtol=1e-15)
    np.testing.assert_allclose(o, DATA, rtol=1e-15)
    np.testing.assert_allclose(e, [[0.01, 0.02]] * 4, rtol=1e-15)


def test_writer_refusals(tmp_path):
    file = tmp_path / "w.csv"
    cases = [({"stations": STATIONS[:, :1]}, "badStations"),
             ({"data": DATA[:3]}, "badData"),
             ({"sigma": [1, 2, 3]}, "badSigma"),
             ({"sigma": 0}, "badSigma"),
             # NaN only where the datum is missing: each reader refuses it beside a datum
             ({"sigma": [0.1, np.nan]}, "badSigma"),
             ({"digits": 20}, "badOption"),
             ({"gravity_unit": "g"}, "badUnit"),
             ({"file": tmp_path / "w.csv" / "x.csv"}, "cannotWrite"),
             ({"file": "/dev/full"}, "cannotWrite")]
    for change, reason in cases:
        args = {"file": file, "stations": STATIONS, "data": DATA, **change}
        with pytest.raises(lsgrav.StationFileError) as refused:
            lsgrav.write_stations(**args)
        assert refused.value.identifier == f"lsgrav:lsgravWriteStations:{reason}", change
    assert sorted(p.name for p in tmp_path.iterdir()) == [], "a refused write leaves a file"


def test_a_dataframe_round_trip(tmp_path):
    pandas = pytest.importorskip("pandas")
    stations = np.array([[0.0, -1.5], [10.0, -2.0], [20.0, -2.5]])
    data = np.array([[0.1, -0.2], [np.nan, 0.3], [0.5, 0.25]])
    sigma = np.array([[0.01, 0.02]] * 3)
    lsgrav.write_stations(tmp_path / "a.csv", stations, data, sigma, elevation=True)
    frame = lsgrav.read_stations(tmp_path / "a.csv", as_frame=True)
    assert list(frame.columns) == ["x", "z", "gz", "gx", "sigma", "sigma_gx"]
    assert frame.attrs["units"]["z"] == "m" and frame.attrs["units"]["gz"] == "mGal"
    lsgrav.write_stations(tmp_path / "b.csv", frame)
    back = lsgrav.read_stations(tmp_path / "b.csv")
    for a, b in zip(back, (stations, data, sigma)):
        np.testing.assert_array_equal(a, b)
    by_elevation = pandas.DataFrame({"X": [0.0, 5.0], "Elevation": [3.0, 4.0], "gz": [1.0, 2.0]})
    lsgrav.write_stations(tmp_path / "c.csv", by_elevation)
    np.testing.assert_array_equal(lsgrav.read_stations(tmp_path / "c.csv")[0], [[0, -3], [5, -4]])
    for frame, extra in ((frame, {"data": data}), (frame[["x", "gz"]], {})):
        with pytest.raises(lsgrav.StationFileError):
            lsgrav.write_stations(tmp_path / "d.csv", frame, **extra)
