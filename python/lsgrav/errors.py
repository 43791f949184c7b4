"""The errors of the package. Each carries ``identifier``, the Octave modules' message
identifier ``lsgrav:<module>:<reason>``; the message is the modules' text."""


class _Identified:
    def __init__(self, message, identifier):
        super().__init__(message)
        self.identifier = identifier


class ArgumentTypeError(_Identified, TypeError):
    """An argument of the wrong kind: complex, a string, a float where int32 is needed."""


class ArgumentValueError(_Identified, ValueError):
    """An argument of the right kind with a wrong size or value."""


class EngineError(_Identified, RuntimeError):
    """An operation of the level-set engine failed inside a call (identifier
    ``lsgrav:<module>:engine``)."""
