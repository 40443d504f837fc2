#!/usr/bin/python3
"""The running program's remote control through the real PyVISA client (pyvisa-py).

    remote_check.py RESOURCE STEP [ARGUMENTS]

Each step talks to the program at RESOURCE (TCPIP0::127.0.0.1::PORT::SOCKET), prints one line per
fault it finds and exits with 1 when it found any (2 when the program could not be reached or
stopped answering). PyvisaProgramTest.cpp runs the steps in order against one program and does
between them what a client cannot: it drives the program's own File menu. The steps wait for
captures at their settings as a user's script does, with *OPC?.

Steps:
  signals          prints the simulated instrument's options the measure step expects
  identity         *IDN?, *OPC?, *RST and the settings it gives
  numbers          every kind of numeric reply reads as numbers
  settings         every setting through every value of its list, between the steps, beyond them
  measure-setup    the settings for the known signals of the measure step, then *OPC?
  measure          every measurement against the simulated signals' known parameters, and
                   readings asked on the line that changes the timebase
  stop             :STOP, so that the next steps read one capture
  waveform CSV     the capture as BYTE and as ASCii against the program's CSV export CSV
  errors           the error queue after bad commands
"""

import math
import sys

import numpy
import pyvisa

NO_VALUE = 9.9e37
TIMEOUT_MS = 30000  # a busy machine; every answer normally comes within milliseconds

# The program's lists, slowest last.
TIMEBASES = [5e-9, 10e-9, 20e-9, 50e-9, 0.1e-6, 0.2e-6, 0.5e-6, 1e-6, 2e-6, 5e-6, 10e-6, 20e-6, 50e-6,
             0.1e-3, 0.2e-3, 0.5e-3, 1e-3, 2e-3, 5e-3, 10e-3, 20e-3, 50e-3, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0,
             10.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0, 3600.0]
FIRST_ROLL = 1.0  # 1 s/div and slower: roll mode, no trigger
VOLTS = [0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0]

# What *RST gives: 10 us/div, TIME B 0.5 us/div, 5 V/div AC, CH.A alone, probe 1x, AUTO on CH1.
RESET_SETTINGS = [
    (":TIMebase:SCALe?", 10e-6), (":TIMebase:WINDow:SCALe?", 0.5e-6),
    (":CHANnel1:SCALe?", 5.0), (":CHANnel2:SCALe?", 5.0),
    (":CHANnel1:COUPling?", "AC"), (":CHANnel2:COUPling?", "AC"),
    (":CHANnel1:DISPlay?", "1"), (":CHANnel2:DISPlay?", "0"),
    (":CHANnel1:PROBe?", "1"),
    (":TRIGger:MODE?", "AUTO"), (":TRIGger:SOURce?", "CHAN1"), (":TRIGger:SLOPe?", "POS"),
    (":TRIGger:COUPling?", "AC"),
]

# The known signals the test starts the simulated instrument with (KnownTruthSimTest's tolerances):
# channel A a 1 kHz square of 1 V peak, 30 % duty, 10-90 % edges of 100 us; channel B a 1 kHz sine
# of 1 V peak lagging 45 degrees, both about 0 V (channel B's default, the calibration signal, has
# an offset of 1 V, which a new waveform keeps).
SIGNALS = ("ideal,a=square,a.freq=1k,a.amp=1,a.offset=0,a.duty=30,a.rise=100u,"
           "b=sine,b.freq=1k,b.amp=1,b.offset=0,b.phase=-45")
SAMPLE_TIME = 20e-6  # at 1 ms/div
MEASURE_VOLTS_PER_DIV = 0.5
COUNT = MEASURE_VOLTS_PER_DIV / 32  # one sample step in volts
EDGE = 100e-6
# A square of +-1 V whose edges take rise / 0.8 each: the straight edges' share of the period holds
# a third of the power.
SQUARE_RMS = math.sqrt(1 - 2 * (EDGE / 0.8) / 1e-3 * (2 / 3))


class Checks:
    """The faults found, printed as they are found."""

    def __init__(self):
        self.faults = 0

    def fail(self, text):
        self.faults += 1
        print(f"FAIL: {text}", flush=True)

    def equal(self, what, got, expected):
        if got != expected:
            self.fail(f"{what}: got {got!r}, expected {expected!r}")

    def near(self, what, got, expected, tolerance):
        if not (isinstance(got, float) and abs(got - expected) <= tolerance):
            self.fail(f"{what}: got {got!r}, expected {expected!r} +- {tolerance:g}")


def open_scope(resource):
    manager = pyvisa.ResourceManager("@py")
    scope = manager.open_resource(resource)
    scope.read_termination = "\n"
    scope.write_termination = "\n"
    scope.timeout = TIMEOUT_MS
    return scope


def errors(scope):
    """The error queue's entries, oldest first, as (number, text); the queue is then empty."""
    entries = []
    for _ in range(100):
        code, _, text = scope.query(":SYSTem:ERRor?").partition(",")
        if int(code) == 0:
            if text != '"No error"':
                raise AssertionError(f"the empty queue says {code},{text}")
            return entries
        entries.append((int(code), text.strip('"')))
    raise AssertionError("the error queue does not empty")


def number(scope, query):
    text = scope.query(query)
    try:
        return float(text)
    except ValueError:
        return text


def expect_errors(checks, scope, what, numbers):
    """The error queue holds exactly the entries of `numbers`, in that order."""
    got = errors(scope)
    if [code for code, _ in got] != list(numbers):
        checks.fail(f"{what}: error queue {got}, expected the numbers {list(numbers)}")
    return got


def same(value, expected):
    return isinstance(value, float) and math.isclose(value, expected, rel_tol=1e-6)


# --- identity ---------------------------------------------------------------------------------

def step_identity(checks, scope):
    fields = scope.query("*IDN?").split(",")
    checks.equal("*IDN? fields", len(fields), 4)
    checks.equal("*IDN? maker", fields[0], "Vireo")
    if len(fields) == 4 and not fields[3]:
        checks.fail("*IDN? names no version")
    checks.equal("*OPC?", scope.query("*OPC?"), "1")
    scope.write(":TIMebase:SCALe 1E-3")
    scope.write(":CHANnel2:DISPlay ON")
    scope.write("*RST")
    for query, expected in RESET_SETTINGS:
        got = number(scope, query) if isinstance(expected, float) else scope.query(query)
        if not (same(got, expected) if isinstance(expected, float) else got == expected):
            checks.fail(f"after *RST {query} answers {got!r}, expected {expected!r}")
    scope.write(":NOTACOMMAND")
    scope.write("*CLS")
    expect_errors(checks, scope, "after *CLS", [])


def step_numbers(checks, scope):
    """Every kind of numeric reply reads as numbers, whatever the program's locale."""
    scope.write("*RST")
    for query in [":TIMebase:SCALe?", ":CHANnel1:SCALe?", ":MEASure:FREQuency? CHANnel1",
                  ":MEASure:VPP? CHANnel1", ":MEASure:VRMS? CHANnel1"]:
        text = scope.query(query)
        if not isinstance(number(scope, query), float):
            checks.fail(f"{query} answers {text!r}, not a number")
    fields = scope.query(":WAVeform:PREamble?").split(",")
    checks.equal("preamble fields", len(fields), 10)
    try:
        [float(field) for field in fields]
    except ValueError:
        checks.fail(f"the preamble is not ten numbers: {fields}")
    scope.write(":WAVeform:FORMat ASCii")
    values = scope.query_ascii_values(":WAVeform:DATA?")
    checks.equal("ASCii points", len(values), int(scope.query(":WAVeform:POINts?")))
    expect_errors(checks, scope, "the numeric replies", [])


# --- settings ---------------------------------------------------------------------------------

def check_steps(checks, scope, command, steps, unit_examples=()):
    """Every step as itself, values between neighbours as the nearer one (on the 1-2-5 scale's
    logarithm), and values beyond the ends refused with -222 and no change."""
    query = command + "?"
    for step in steps:
        scope.write(f"{command} {step:.6E}")
        got = number(scope, query)
        if not same(got, step):
            checks.fail(f"{command} {step:g} answers {got!r}")
    for low, high in zip(steps, steps[1:]):
        middle = math.sqrt(low * high)
        for value, expected in [(middle * 0.97, low), (middle * 1.03, high)]:
            scope.write(f"{command} {value:.6E}")
            got = number(scope, query)
            if not same(got, expected):
                checks.fail(f"{command} {value:g} (between {low:g} and {high:g}) answers {got!r}, "
                            f"expected {expected:g}")
    for text, expected in unit_examples:
        scope.write(f"{command} {text}")
        got = number(scope, query)
        if not same(got, expected):
            checks.fail(f"{command} {text} answers {got!r}, expected {expected:g}")
    expect_errors(checks, scope, f"{command} through its steps", [])
    middle = steps[len(steps) // 2]
    scope.write(f"{command} {middle:.6E}")
    for beyond in [steps[0] / 2, steps[-1] * 2, -steps[0]]:
        scope.write(f"{command} {beyond:.6E}")
        expect_errors(checks, scope, f"{command} {beyond:g}", [-222])
        got = number(scope, query)
        if not same(got, middle):
            checks.fail(f"{command} {beyond:g} (out of range) changed it to {got!r}")
    for limit, expected in [("MINimum", steps[0]), ("MAX", steps[-1])]:
        scope.write(f"{command} {limit}")
        if not same(number(scope, query), expected):
            checks.fail(f"{command} {limit} does not give {expected:g}")


def check_keywords(checks, scope, command, choices, bad="NONSENSE"):
    """Every keyword in its long form, short form and lower case answers its short form; an
    unknown keyword is refused (-224) and changes nothing."""
    query = command + "?"
    for written, answer in choices:
        for form in [written, answer, written.lower()]:
            scope.write(f"{command} {form}")
            checks.equal(f"{command} {form}", scope.query(query), answer)
    before = scope.query(query)
    scope.write(f"{command} {bad}")
    expect_errors(checks, scope, f"{command} {bad}", [-224])
    checks.equal(f"{command} {bad} (refused) left", scope.query(query), before)


def step_settings(checks, scope):
    scope.write("*RST")
    scope.write("*CLS")
    # TIME A through the whole list, roll timebases included.
    check_steps(checks, scope, ":TIMebase:SCALe", TIMEBASES,
                [("2ms", 2e-3), ("500 us", 0.5e-6 * 1000), ("1E-5S", 1e-5), ("50NS", 50e-9)])
    scope.write(":TIMebase:SCALe 1E-3")
    # TIME B magnifies TIME A 10 to 1000 times: each of its steps checked under a TIME A it fits.
    for index, step in enumerate(TIMEBASES):
        scope.write(f":TIMebase:SCALe {step:.6E}")
        scope.write(f":TIMebase:WINDow:SCALe {step:.6E}")
        got_b = number(scope, ":TIMebase:WINDow:SCALe?")
        got_a = number(scope, ":TIMebase:SCALe?")
        if not (same(got_a, step) and same(got_b, step)):
            checks.fail(f"TIME A and TIME B {step:g} answer {got_a!r} and {got_b!r}")
    scope.write(":TIMebase:SCALe 1E-3")
    scope.write(":TIMebase:WINDow:SCALe 20E-6")
    checks.near("TIME B 20 us under TIME A 1 ms", number(scope, ":TIMebase:WINDow:SCALe?"), 20e-6, 1e-12)
    # Within its list but beyond what TIME A allows: the panel's rule brings it back in range.
    scope.write(":TIMebase:WINDow:SCALe 5E-9")
    got_b = number(scope, ":TIMebase:WINDow:SCALe?")
    if not (isinstance(got_b, float) and 1e-5 * (1 - 1e-6) <= got_b <= 1e-3 * (1 + 1e-6)):
        checks.fail(f"TIME B 5 ns under TIME A 1 ms answers {got_b!r}")
    scope.write(":TIMebase:WINDow:SCALe 1E-9")
    expect_errors(checks, scope, "TIME B 1 ns", [-222])
    expect_errors(checks, scope, "TIME B settings", [])

    for channel in (1, 2):
        prefix = f":CHANnel{channel}"
        scope.write(f"{prefix}:DISPlay ON")
        scope.write(f"{prefix}:PROBe 1")
        check_steps(checks, scope, f"{prefix}:SCALe", VOLTS, [("500mV", 0.5), ("2 V", 2.0), ("20MV", 0.02)])
        scope.write(f"{prefix}:PROBe 10")
        checks.equal(f"{prefix}:PROBe 10", scope.query(f"{prefix}:PROBe?"), "10")
        check_steps(checks, scope, f"{prefix}:SCALe", [v * 10 for v in VOLTS])
        for value, expected in [("1", "1"), ("3", "1"), ("5", "10"), ("10", "10")]:
            scope.write(f"{prefix}:PROBe {value}")
            checks.equal(f"{prefix}:PROBe {value}", scope.query(f"{prefix}:PROBe?"), expected)
        for beyond in ["0.5", "20", "100"]:
            scope.write(f"{prefix}:PROBe {beyond}")
            expect_errors(checks, scope, f"{prefix}:PROBe {beyond}", [-222])
            checks.equal(f"{prefix}:PROBe {beyond} (refused) left", scope.query(f"{prefix}:PROBe?"), "10")
        scope.write(f"{prefix}:PROBe 1")
        check_keywords(checks, scope, f"{prefix}:COUPling", [("AC", "AC"), ("DC", "DC"), ("GND", "GND")])
        for written, answer in [("OFF", "0"), ("ON", "1"), ("0", "0"), ("1", "1"), ("off", "0"), ("on", "1")]:
            scope.write(f":CHANnel{3 - channel}:DISPlay ON")  # the program always shows a channel
            scope.write(f"{prefix}:DISPlay {written}")
            checks.equal(f"{prefix}:DISPlay {written}", scope.query(f"{prefix}:DISPlay?"), answer)
        scope.write(f"{prefix}:DISPlay MAYBE")
        expect_errors(checks, scope, f"{prefix}:DISPlay MAYBE", [-224])
    scope.write(":CHANnel3:SCALe 1")
    expect_errors(checks, scope, ":CHANnel3:SCALe", [-114])

    check_keywords(checks, scope, ":TRIGger:SOURce",
                   [("CHANnel2", "CHAN2"), ("EXTernal", "EXT"), ("CHANnel1", "CHAN1")])
    check_keywords(checks, scope, ":TRIGger:SLOPe", [("NEGative", "NEG"), ("POSitive", "POS")])
    check_keywords(checks, scope, ":TRIGger:COUPling",
                   [("TVHorizontal", "TVH"), ("TVVertical", "TVV"), ("AC", "AC")])
    check_keywords(checks, scope, ":TRIGger:MODE", [("NORMal", "NORM"), ("SINGle", "SING"), ("AUTO", "AUTO")])
    expect_errors(checks, scope, "the settings", [])
    scope.write("*RST")


# --- measurements -----------------------------------------------------------------------------

def step_measure_setup(checks, scope):
    scope.write("*RST")
    scope.write("*CLS")
    for command in [":TIMebase:SCALe 1E-3", ":TIMebase:WINDow:SCALe 0.1E-3", ":CHANnel2:DISPlay ON"]:
        scope.write(command)
    for channel in (1, 2):
        scope.write(f":CHANnel{channel}:SCALe {MEASURE_VOLTS_PER_DIV}")
        scope.write(f":CHANnel{channel}:COUPling DC")
    scope.write(":TRIGger:SOURce CHANnel1")
    scope.write(":TRIGger:SLOPe POSitive")
    # Once a capture at these settings has been taken.
    checks.equal("*OPC? after the set-up", scope.query("*OPC?"), "1")
    expect_errors(checks, scope, "the measurement set-up", [])


def measure(scope, quantity, source="CHANnel1"):
    return number(scope, f":MEASure:{quantity}? {source}")


def step_measure(checks, scope):
    # Volts within 3 % and a count of the input (the unit is ideal, its trims nearly so); times as
    # KnownTruthSimTest allows at 20 us a sample and ten periods on screen.
    volts = lambda value: 0.03 * abs(value) + COUNT
    rows = [
        ("FREQuency", "CHANnel1", 1000.0, 1.0),
        ("PERiod", "CHANnel1", 1e-3, 1e-6),
        ("VPP", "CHANnel1", 2.0, volts(2.0)),
        ("VMAX", "CHANnel1", 1.0, volts(1.0)),
        ("VMIN", "CHANnel1", -1.0, volts(1.0)),
        ("VAVerage", "CHANnel1", -0.4, volts(1.0)),
        ("VRMS", "CHANnel1", SQUARE_RMS, volts(1.0)),
        ("VAMPlitude", "CHANnel1", 2.0, volts(2.0)),
        ("RISetime", "CHANnel1", EDGE, 0.05 * EDGE + SAMPLE_TIME),
        ("FALLtime", "CHANnel1", EDGE, 0.05 * EDGE + SAMPLE_TIME),
        ("PWIDth", "CHANnel1", 0.3e-3, 2 * SAMPLE_TIME),
        ("NWIDth", "CHANnel1", 0.7e-3, 2 * SAMPLE_TIME),
        ("DUTYcycle", "CHANnel1", 30.0, 1.0),
        ("OVERshoot", "CHANnel1", 0.0, 2.0),
        ("FREQuency", "CHANnel2", 1000.0, 1.0),
        ("VPP", "CHANnel2", 2.0, volts(2.0)),
        ("VAVerage", "CHANnel2", 0.0, volts(1.0)),
        ("VRMS", "CHANnel2", 1 / math.sqrt(2), volts(1.0)),
        ("DELay", "CHANnel1,CHANnel2", 0.125e-3, 2 / 360 * 1e-3),
        ("PHASe", "CHANnel1,CHANnel2", 45.0, 2.0),
        # The other way round: the same time and angle backwards.
        ("PHASe", "CHANnel2,CHANnel1", -45.0, 2.0),
    ]
    for quantity, source, expected, tolerance in rows:
        checks.near(f":MEASure:{quantity}? {source}", measure(scope, quantity, source), expected, tolerance)
    expect_errors(checks, scope, "the measurements of the known signals", [])

    # Short forms and the default source.
    checks.near(":MEAS:FREQ? (CH1 by default)", number(scope, ":MEAS:FREQ?"), 1000.0, 1.0)
    checks.near(":meas:vpp? chan1", number(scope, ":meas:vpp? chan1"), 2.0, volts(2.0))

    # No value: 9.9E37 and the reason in the error queue, as the measurement window says it.
    scope.write(":CHANnel2:COUPling GND")  # a grounded channel is drawn flat at once
    checks.equal(":MEASure:FREQuency? of a grounded channel", measure(scope, "FREQuency", "CHANnel2"), NO_VALUE)
    got = errors(scope)
    if len(got) != 1 or "no edge" not in got[0][1]:
        checks.fail(f"the reason for no frequency on a flat trace: {got}")
    scope.write(":CHANnel2:DISPlay OFF")
    for quantity, source in [("VPP", "CHANnel2"), ("PHASe", "CHANnel1,CHANnel2")]:
        checks.equal(f":MEASure:{quantity}? {source} with CH.B off", measure(scope, quantity, source), NO_VALUE)
        got = errors(scope)
        if len(got) != 1 or "no CH.B" not in got[0][1]:
            checks.fail(f"the reason for no {quantity} with CH.B off: {got}")
    checks.near("CH.A still measures with CH.B off", measure(scope, "FREQuency"), 1000.0, 1.0)
    scope.write(":MEASure:FREQuency? CHANnel3")
    expect_errors(checks, scope, ":MEASure:FREQuency? CHANnel3", [-224])
    scope.write(":MEASure:PHASe? CHANnel1,CHANnel1")
    expect_errors(checks, scope, ":MEASure:PHASe? CHANnel1,CHANnel1", [-224])
    scope.write(":CHANnel2:DISPlay ON")
    scope.write(":CHANnel2:COUPling DC")

    # A reading on the line that changes the timebase is of a capture taken at the new one (one
    # from before, read at the new timebase, would give 500 Hz or 2 kHz).
    for scale in [2e-3, 1e-3, 2e-3, 1e-3]:
        got = number(scope, f":TIMebase:SCALe {scale:.6E};:MEASure:FREQuency? CHANnel1")
        checks.near(f":MEASure:FREQuency? on the line of :TIMebase:SCALe {scale:g}", got, 1000.0, 10.0)
    expect_errors(checks, scope, "the readings right after a change", [])


# --- waveform against the CSV export ----------------------------------------------------------

def step_stop(checks, scope):
    scope.write(":STOP")
    checks.equal("*OPC? after :STOP", scope.query("*OPC?"), "1")
    expect_errors(checks, scope, ":STOP", [])


def read_csv(path):
    with open(path, encoding="ascii") as file:
        header = file.readline().strip().split(",")
        rows = [line.strip() for line in file if line.strip()]
    columns = list(zip(*(row.split(",") for row in rows)))
    return header, columns


def agree_to_six_digits(value, text):
    """`value` written to the 6 significant digits of the CSV's `text` gives that text's number."""
    written = float(text)
    if written == 0:
        return abs(value) < 1e-12
    exponent = math.floor(math.log10(abs(written)))
    return abs(value - written) <= 0.5 * 10 ** (exponent - 5) * (1 + 1e-9)


def step_waveform(checks, scope, csv_path):
    header, columns = read_csv(csv_path)
    checks.equal("the CSV's columns", header, ["time (s)", "CH.A (V)", "CH.B (V)"])
    if len(header) != 3:
        return
    times = columns[0]
    for channel, column in [(1, columns[1]), (2, columns[2])]:
        what = f"CH{channel}"
        scope.write(f":WAVeform:SOURce CHANnel{channel}")
        checks.equal(f"{what} :WAVeform:SOURce?", scope.query(":WAVeform:SOURce?"), f"CHAN{channel}")
        scope.write(":WAVeform:FORMat BYTE")
        checks.equal(":WAVeform:FORMat?", scope.query(":WAVeform:FORMat?"), "BYTE")
        fields = scope.query(":WAVeform:PREamble?").split(",")
        checks.equal(f"{what} preamble fields", len(fields), 10)
        if len(fields) != 10:
            continue
        (form, kind, points, count, x_increment, x_origin, x_reference, y_increment, y_origin,
         y_reference) = [float(field) for field in fields]
        checks.equal(f"{what} preamble format (BYTE)", form, 0.0)
        checks.equal(f"{what} preamble type (normal)", kind, 0.0)
        checks.equal(f"{what} preamble count", count, 1.0)
        checks.equal(f"{what} preamble points against the CSV's rows", int(points), len(column))
        checks.equal(f"{what} :WAVeform:POINts?", scope.query(":WAVeform:POINts?"), str(len(column)))
        data = scope.query_binary_values(":WAVeform:DATA?", datatype="B", container=numpy.array)
        checks.equal(f"{what} bytes against the CSV's rows", len(data), len(column))
        if len(data) != len(column):
            continue
        byte_volts = (data - y_reference) * y_increment + y_origin
        seconds = (numpy.arange(len(data)) - x_reference) * x_increment + x_origin
        wrong = [i for i in range(len(column)) if not agree_to_six_digits(byte_volts[i], column[i])]
        if wrong:
            i = wrong[0]
            checks.fail(f"{what} BYTE: {len(wrong)} of {len(column)} points differ from the CSV, first at "
                        f"{i}: byte {data[i]} gives {byte_volts[i]!r}, the CSV says {column[i]}")
        wrong = [i for i in range(len(times)) if not math.isclose(seconds[i], float(times[i]),
                                                                  rel_tol=1e-8, abs_tol=1e-15)]
        if wrong:
            i = wrong[0]
            checks.fail(f"{what} x: {len(wrong)} times differ from the CSV, first at {i}: {seconds[i]!r} "
                        f"against {times[i]}")
        again = scope.query_binary_values(":WAVeform:DATA?", datatype="B", container=numpy.array)
        if not numpy.array_equal(again, data):
            checks.fail(f"{what}: a second :WAVeform:DATA? of the stopped capture differs")

        scope.write(":WAVeform:FORMat ASCii")
        checks.equal(":WAVeform:FORMat? (ASCii)", scope.query(":WAVeform:FORMat?"), "ASC")
        fields = scope.query(":WAVeform:PREamble?").split(",")
        checks.equal(f"{what} preamble format (ASCii)", fields[0], "4")
        # PyVISA's own reader of ASCII values; as texts, to compare them with the CSV's.
        values = scope.query_ascii_values(":WAVeform:DATA?", converter="s")
        checks.equal(f"{what} ASCii values against the CSV's rows", len(values), len(column))
        # Written as the CSV writes its volts: the very same texts.
        differing = [i for i, (a, b) in enumerate(zip(values, column)) if float(a) != float(b)]
        if differing:
            i = differing[0]
            checks.fail(f"{what} ASCii: {len(differing)} values differ from the CSV, first at {i}: "
                        f"{values[i]} against {column[i]}")
        parsed = scope.query_ascii_values(":WAVeform:DATA?", container=numpy.array)
        if len(parsed) == len(byte_volts) and numpy.max(numpy.abs(parsed - byte_volts)) > 1e-5 * max(
                1.0, numpy.max(numpy.abs(byte_volts))):
            checks.fail(f"{what}: BYTE and ASCii readings of the same capture differ")
    expect_errors(checks, scope, "the waveform transfer", [])


# --- errors -----------------------------------------------------------------------------------

def step_errors(checks, scope):
    scope.write(":RUN")
    scope.write("*CLS")
    expect_errors(checks, scope, "after *CLS", [])
    before = scope.query(":TIMebase:SCALe?")
    bad = [
        (":NOSUCH:COMMand", -113),
        ("*XYZ", -113),
        (":TIMebase:SCALe", -109),
        (":TIMebase:SCALe 1E4", -222),
        (":TIMebase:SCALe fast", -104),
        (":TIMebase:SCALe 1E-3,2", -108),
        (":TIMebase:SCALe 1 V", -131),
        (":TIM::SCAL 1", -100),
        (":TRIGger:MODE SOMETIMES", -224),
        (":CHANnel9:COUPling DC", -114),
    ]
    for command, _ in bad:
        scope.write(command)
    got = expect_errors(checks, scope, "bad commands", [code for _, code in bad])
    checks.equal("the bad commands left TIME A", scope.query(":TIMebase:SCALe?"), before)
    # Each entry carries the standard text.
    for code, text in got:
        if code == -113 and not text.startswith("Undefined header"):
            checks.fail(f"-113 says {text!r}")
        if code == -222 and not text.startswith("Data out of range"):
            checks.fail(f"-222 says {text!r}")
    # A query that fails answers nothing; the next query's answer is its own.
    scope.write(":NOSUCH?")
    checks.equal("*OPC? after an unknown query", scope.query("*OPC?"), "1")
    expect_errors(checks, scope, "an unknown query", [-113])
    # Several units on a line, replies joined by ';', the path carried to the next unit.
    checks.equal("two queries on a line", scope.query("*OPC?;:TIMebase:SCALe?"), "1;" + before)
    scope.write(":CHANnel1:COUPling DC;SCALe 1")
    checks.equal("a relative unit after :CHANnel1", scope.query(":CHANnel1:SCALe?;COUPling?"), "1.000000E+00;DC")
    # The queue holds 20 entries; the newest gives way to -350.
    for _ in range(25):
        scope.write(":NOSUCH")
    got = errors(scope)
    checks.equal("entries after 25 errors", len(got), 20)
    if got:
        checks.equal("the last entry after an overflow", got[-1][0], -350)
    checks.equal("the program still answers", scope.query("*OPC?"), "1")


STEPS = {
    "identity": step_identity,
    "numbers": step_numbers,
    "settings": step_settings,
    "measure-setup": step_measure_setup,
    "measure": step_measure,
    "stop": step_stop,
    "waveform": step_waveform,
    "errors": step_errors,
}


def main():
    if len(sys.argv) < 3 or (sys.argv[2] not in STEPS and sys.argv[2] != "signals"):
        sys.exit(__doc__)
    resource, step, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    if step == "signals":  # what the test starts the simulated instrument with
        print(SIGNALS)
        return
    checks = Checks()
    try:
        with open_scope(resource) as scope:
            STEPS[step](checks, scope, *arguments)
    except (pyvisa.errors.VisaIOError, AssertionError, ValueError, OSError) as error:
        print(f"FAIL: {step}: {type(error).__name__}: {error}", flush=True)
        sys.exit(2)
    print(f"{step}: {checks.faults} faults")
    sys.exit(1 if checks.faults else 0)


if __name__ == "__main__":
    main()
