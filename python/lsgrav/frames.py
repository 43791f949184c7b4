"""Station tables as pandas DataFrames, for read_stations and write_stations. pandas is
imported only here, when a DataFrame is asked for or given."""
import numpy as np

_UNITS = {"x": "m", "z": "m", "gz": "mGal", "gx": "mGal", "sigma": "mGal", "sigma_gx": "mGal"}


def stations_frame(stations, observed, sigma):
    """One row per station: x, z (m), gz and gx, sigma and sigma_gx (mGal) where given."""
    import pandas
    columns = {"x": stations[:, 0], "z": stations[:, 1], "gz": observed[:, 0]}
    if observed.shape[1] == 2:
        columns["gx"] = observed[:, 1]
    if sigma is not None:
        columns["sigma"] = sigma[:, 0]
        if sigma.shape[1] == 2 and not np.array_equal(sigma[:, 0], sigma[:, 1], equal_nan=True):
            columns["sigma_gx"] = sigma[:, 1]
    frame = pandas.DataFrame(columns)
    frame.attrs["units"] = {name: _UNITS[name] for name in frame.columns}
    return frame


def frame_columns(frame, data, sigma, fail):
    """(stations, data, sigma) of a DataFrame of read_stations' columns."""
    if data is not None or sigma is not None:
        fail("badData", "with a DataFrame of stations, data and sigma come from its columns: give neither")
    names = [str(c).lower() for c in frame.columns]
    column = {name: frame.iloc[:, names.index(name)].to_numpy(dtype=np.float64)
              for name in _UNITS.keys() | {"elevation"} if name in names}
    if "x" not in column or "gz" not in column or ("z" in column) == ("elevation" in column):
        fail("badStations", "a DataFrame of stations needs the columns x, gz and one of z and elevation "
                            f"(gx, sigma, sigma_gx optional), not {list(frame.columns)}")
    z = column["z"] if "z" in column else -column["elevation"]
    stations = np.column_stack([column["x"], z])
    data = np.column_stack([column[name] for name in ("gz", "gx") if name in column])
    if "sigma" in column:
        sigma = np.column_stack([column["sigma"], column.get("sigma_gx", column["sigma"])])[:, :data.shape[1]]
    elif "sigma_gx" in column:
        fail("badSigma", "a DataFrame with sigma_gx needs sigma too")
    return stations, data, sigma
