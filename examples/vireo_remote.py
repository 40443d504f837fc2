#!/usr/bin/python3
"""Remote control of a running Vireo from Python, through PyVISA.

Start the program with remote control on (it listens on 127.0.0.1:5025):

    build/bin/vireo --device sim --remote

then run this script with Debian's Python (packages python3-pyvisa, python3-pyvisa-py,
python3-numpy, python3-matplotlib):

    /usr/bin/python3 examples/vireo_remote.py                 # shows the plot in a window
    /usr/bin/python3 examples/vireo_remote.py --plot wave.png # saves it instead

It sets up the timebase, channel 1 and the trigger (the control panel follows), reads a few
measurements (and the reason when one has no value), stops, reads channel 1's last capture as bytes
with the preamble and again as ASCII numbers, plots it, and lets the scope run again.
"""

import argparse
import sys

import numpy
import pyvisa

DEFAULT_RESOURCE = "TCPIP0::127.0.0.1::5025::SOCKET"
NO_VALUE = 9.9e37  # what a measurement answers when it has no value


def open_scope(resource, timeout_ms):
    """The scope as a PyVISA message-based resource, lines ending in a newline both ways."""
    manager = pyvisa.ResourceManager("@py")  # pyvisa-py: no vendor VISA library needed
    scope = manager.open_resource(resource)
    scope.read_termination = "\n"
    scope.write_termination = "\n"
    scope.timeout = timeout_ms
    return scope


def check_errors(scope):
    """Every entry of the error queue, oldest first, until it says "No error"."""
    errors = []
    while True:
        code, _, text = scope.query(":SYSTem:ERRor?").partition(",")
        if int(code) == 0:
            return errors
        errors.append((int(code), text.strip('"')))


def set_up(scope):
    """Timebase, channel 1 and trigger, each checked by asking back."""
    scope.write("*CLS")
    settings = [
        (":TIMebase:SCALe", "1E-3"),  # TIME A: 1 ms/div
        (":TIMebase:WINDow:SCALe", "0.1E-3"),  # TIME B: the magnified window, 0.1 ms/div
        (":CHANnel1:DISPlay", "ON"),
        (":CHANnel1:PROBe", "1"),
        (":CHANnel1:SCALe", "0.5"),  # volts/div at the probe tip
        (":CHANnel1:COUPling", "DC"),
        (":TRIGger:MODE", "AUTO"),
        (":TRIGger:SOURce", "CHANnel1"),
        (":TRIGger:SLOPe", "POSitive"),
    ]
    for command, value in settings:
        scope.write(f"{command} {value}")
    # Once every command before it has been carried out and a capture has been taken with the new
    # settings: the measurements and the waveform below are of such a capture.
    scope.query("*OPC?")
    for command, value in settings:
        print(f"{command:24} {value:10} -> {scope.query(command + '?')}")
    for code, text in check_errors(scope):
        print(f"error {code}: {text}", file=sys.stderr)


def measure(scope, channel):
    """A few measurements of `channel`, and the phase from CH1 to CH2, with the reason for any that
    has none (the phase has none while CH2 is off)."""
    readings = [(f"{quantity}? CHANnel{channel}", unit)
                for quantity, unit in [("FREQuency", "Hz"), ("VPP", "V"), ("VRMS", "V"), ("DUTYcycle", "%")]]
    readings.append(("PHASe? CHANnel1,CHANnel2", "deg"))
    for query, unit in readings:
        value = float(scope.query(":MEASure:" + query))
        if value >= NO_VALUE:
            _, _, reason = scope.query(":SYSTem:ERRor?").partition(",")
            print(f"{query:28} no value: {reason.strip(chr(34))}")
        else:
            print(f"{query:28} {value:.6g} {unit}")


def read_preamble(scope):
    """The preamble as a dict: the x and y scales that turn points into seconds and volts."""
    fields = scope.query(":WAVeform:PREamble?").split(",")
    names = ["format", "type", "points", "count", "x_increment", "x_origin", "x_reference",
             "y_increment", "y_origin", "y_reference"]
    preamble = dict(zip(names, (float(field) for field in fields)))
    preamble["points"] = int(preamble["points"])
    return preamble


def read_waveform(scope, channel):
    """The last complete capture of `channel`: (seconds, volts from bytes, volts as ASCII)."""
    scope.write(f":WAVeform:SOURce CHANnel{channel}")
    scope.write(":WAVeform:FORMat BYTE")
    preamble = read_preamble(scope)
    raw = scope.query_binary_values(":WAVeform:DATA?", datatype="B", container=numpy.array)
    volts = (raw - preamble["y_reference"]) * preamble["y_increment"] + preamble["y_origin"]
    index = numpy.arange(len(raw))
    seconds = (index - preamble["x_reference"]) * preamble["x_increment"] + preamble["x_origin"]

    scope.write(":WAVeform:FORMat ASCii")
    ascii_volts = scope.query_ascii_values(":WAVeform:DATA?", container=numpy.array)
    return seconds, volts, ascii_volts


def plot(seconds, volts, channel, file):
    import matplotlib

    if file:
        matplotlib.use("Agg")  # no window needed to save a picture
    import matplotlib.pyplot as pyplot

    figure, axes = pyplot.subplots(figsize=(8, 4))
    axes.plot(seconds * 1e3, volts, linewidth=1)
    axes.set_xlabel("time (ms)")
    axes.set_ylabel("volts")
    axes.set_title(f"Vireo CH{channel}, last capture")
    axes.grid(True)
    figure.tight_layout()
    if file:
        figure.savefig(file, dpi=100)
        print(f"saved the plot in {file}")
    else:
        pyplot.show()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--resource", default=DEFAULT_RESOURCE,
                        help=f"the VISA address of the program (default {DEFAULT_RESOURCE})")
    parser.add_argument("--channel", type=int, choices=[1, 2], default=1)
    parser.add_argument("--plot", metavar="FILE.png", help="save the plot in FILE.png instead of showing it")
    parser.add_argument("--timeout", type=float, default=10.0, help="seconds to wait for an answer")
    arguments = parser.parse_args()

    try:
        scope = open_scope(arguments.resource, int(arguments.timeout * 1000))
        print(scope.query("*IDN?"))
    except (pyvisa.errors.VisaIOError, OSError) as error:
        sys.exit(f"cannot reach {arguments.resource}: {error}\nIs Vireo running with --remote?")
    with scope:
        set_up(scope)
        measure(scope, arguments.channel)

        scope.write(":STOP")  # hold the capture, so both readings below are of the same one
        scope.query("*OPC?")
        seconds, volts, ascii_volts = read_waveform(scope, arguments.channel)
        print(f"{len(volts)} points, {volts.min():.4g} V to {volts.max():.4g} V; "
              f"bytes and ASCII agree within {numpy.max(numpy.abs(volts - ascii_volts)):.2g} V")
        scope.write(":RUN")
        for code, text in check_errors(scope):
            print(f"error {code}: {text}", file=sys.stderr)
        plot(seconds, volts, arguments.channel, arguments.plot)


if __name__ == "__main__":
    main()
