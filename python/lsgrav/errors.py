"""The errors of the package. Each carries ``identifier``, the Octave modules' message
identifier ``lsgrav:<module>:<reason>``; the message is the modules' text."""


class _Identified:
    def __init__(self, message: str, identifier: str):
        super().__init__(message)
        self.identifier = identifier

    def __reduce__(self):
        # Rebuilt from the text and the identifier, so that the error a Dask worker or a
        # process pool sends back is the same class with the same identifier.
        return _rebuild, (type(self), str(self), self.identifier, self.__dict__)


def _rebuild(cls, message, identifier, state):
    error = cls.__new__(cls)
    _Identified.__init__(error, message, identifier)
    error.__dict__.update(state)
    return error


class ArgumentTypeError(_Identified, TypeError):
    """An argument of the wrong kind: complex, a string, a float where int32 is needed."""


class ArgumentValueError(_Identified, ValueError):
    """An argument of the right kind with a wrong size or value."""


class EngineError(_Identified, RuntimeError):
    """An operation of the level-set engine failed inside a call (identifier
    ``lsgrav:<module>:engine``)."""
