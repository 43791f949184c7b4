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


class StationsOutsideWarning(InversionWarning):
    """A station lies beyond the section's horizontal span."""
    reason = "stationsOutside"


class StationsInBodyWarning(InversionWarning):
    """A station lies more than a cell below the top of the cells that may hold the body
    (those not in ``outside``): ``[z, x]`` given, or elevation given as depth."""
    reason = "stationsInBody"


class StationSpacingWarning(InversionWarning):
    """The median station spacing is below 0.1 or above 100 cells, or every station has one x."""
    reason = "stationSpacing"


class AmplitudeTooLargeWarning(InversionWarning):
    """A gz, at a station above the cells that may hold the body, exceeds twice what all
    those cells filled at the contrast give there, by more than 3 sigma."""
    reason = "amplitudeTooLarge"


class SmallContrastWarning(InversionWarning):
    """|contrast| is below 10 kg/m^3 (a contrast in g/cm^3?)."""
    reason = "smallContrast"


class ShortStrikeWarning(InversionWarning):
    """The strike is shorter than the cell's smaller side (a strike in km?)."""
    reason = "shortStrike"


class FewDataWarning(InversionWarning):
    """Fewer than 5 data are used."""
    reason = "fewData"


class DataWithinNoiseWarning(InversionWarning):
    """Every datum lies within 2 sigma of zero."""
    reason = "dataWithinNoise"


class ZeroBodyFitsWarning(InversionWarning):
    """chi^2 of no body at all is at or below the target: the data cannot tell a body from noise."""
    reason = "zeroBodyFits"


class StartFitsWarning(InversionWarning):
    """chi^2 of the start is at or below the target: the start comes back."""
    reason = "startFits"


class SigmaAboveScatterWarning(InversionWarning):
    """The data's scatter from station to station (second differences along x over sqrt(6),
    10 stations or more) is below a quarter of sigma."""
    reason = "sigmaAboveScatter"


class MassBeyondStationsWarning(InversionWarning):
    """More than 10% of the final body's mass lies in columns beyond the stations' span in x."""
    reason = "massBeyondStations"


WARNINGS = {kind.reason: kind for kind in InversionWarning.__subclasses__()}
"""The warning class of each reason."""


def warn_about(found, stacklevel):
    """Raise each warning of the checks met."""
    for warning in found:
        warnings.warn(warning, stacklevel=stacklevel + 1)
