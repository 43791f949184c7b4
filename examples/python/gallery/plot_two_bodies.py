"""
A survey inverted
=================

The example survey (70 stations over hilly ground above two bodies of 350 kg/m^3, gz
in uGal with one reading missing) read as the package ships it, a section of 10 m cells
under the stations with the air kept outside, a slab to start from, and the inversion.
The result is also a labelled dataset for xarray and NetCDF.
"""
import lsgrav

stations, observed, sigma = lsgrav.datasets.two_bodies()            # m, mGal
section, air = lsgrav.survey_section(stations, 150, 10, padding=100)
start = lsgrav.start_model(section, "slab", [-160, 100])
result = lsgrav.invert(observed, stations, section, 350.0, start, sigma=sigma, outside=air)
print(result)

figure = lsgrav.plot_result(result, section, stations, observed, sigma,
                            title="two bodies under hilly ground (lsgrav.datasets.two_bodies)")

# %%
# The same result as an xarray Dataset: coordinates in metres, units and options kept.
dataset = result.to_xarray()
print(dataset)
