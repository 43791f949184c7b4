"""Warnings of :func:`lsgrav.invert` for what looks wrong: one ``UserWarning`` subclass per
check, each with the identifier ``lsgrav:lsgravInvert:<reason>`` of Octave's warning. The
checks and their texts are the compiled loop's, shared with Octave; each text says what
looks wrong, the likely cause and what to check. ``warnings.simplefilter("ignore",
lsgrav.advice.ShortStrikeWarning)`` silences one; ``result.warnings`` keeps them all."""
import warnings


class InversionWarning(UserWarning):
    """A check of the problem or of the result was met (the base of every warning here)."""

    reason = ""

    @property
    def identifier(self):
        return f"lsgrav:lsgravInvert:{self.reason}"


# Each check: its reason, its class and what it means (the thresholds of lsgravInvert's help).
_CHECKS = (
    ("stationsOutside", "StationsOutsideWarning",
     "A station lies beyond the section's horizontal span."),
    ("stationsInBody", "StationsInBodyWarning",
     "A station lies more than a cell below the top of the cells that may hold the body (those "
     "not in ``outside``): ``[z, x]`` given, or elevation given as depth."),
    ("stationSpacing", "StationSpacingWarning",
     "The median station spacing is below 0.1 or above 100 cells, or every station has one x."),
    ("amplitudeTooLarge", "AmplitudeTooLargeWarning",
     "A gz, at a station above the cells that may hold the body, exceeds twice what all those "
     "cells filled at the contrast give there, by more than 3 sigma."),
    ("smallContrast", "SmallContrastWarning",
     "|contrast| is below 10 kg/m^3 (a contrast in g/cm^3?)."),
    ("shortStrike", "ShortStrikeWarning",
     "The strike is shorter than the cell's smaller side (a strike in km?)."),
    ("fewData", "FewDataWarning",
     "Fewer than 5 data are used."),
    ("dataWithinNoise", "DataWithinNoiseWarning",
     "Every datum lies within 2 sigma of zero."),
    ("zeroBodyFits", "ZeroBodyFitsWarning",
     "chi^2 of no body at all is at or below the target: the data cannot tell a body from noise."),
    ("startFits", "StartFitsWarning",
     "chi^2 of the start is at or below the target: the start comes back."),
    ("sigmaAboveScatter", "SigmaAboveScatterWarning",
     "The data's scatter from station to station (second differences along x over sqrt(6), 10 "
     "stations or more) is below a quarter of sigma."),
    ("massBeyondStations", "MassBeyondStationsWarning",
     "More than 10% of the final body's mass lies in columns beyond the stations' span in x."),
    ("contrastOnBound", "ContrastOnBoundWarning",
     "The fitted contrast ended on one of its bounds: the data ask for one beyond it."),
)

for _reason, _name, _doc in _CHECKS:
    globals()[_name] = type(_name, (InversionWarning,), {"reason": _reason, "__doc__": _doc,
                                                         "__module__": __name__})

WARNINGS = {reason: globals()[name] for reason, name, _ in _CHECKS}
"""The warning class of each reason."""


def warn_about(found, stacklevel):
    """Raise each warning of the checks met."""
    for warning in found:
        warnings.warn(warning, stacklevel=stacklevel + 1)
