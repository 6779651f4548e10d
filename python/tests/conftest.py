"""Every test with a time limit of its own: a test that hangs (in the module's
compiled part too, where no Python code runs) ends the run with the stacks of
every thread, rather than holding the test command until its own limit."""

import faulthandler
import os

import pytest

SECONDS_A_TEST = 120


@pytest.fixture(autouse=True)
def time_limit():
    faulthandler.dump_traceback_later(SECONDS_A_TEST, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()


def pytest_report_header():
    import price

    expected = os.environ.get("PRICE_MODULE_DIR")
    if expected is not None:
        assert os.path.dirname(price.__file__) == expected, (price.__file__, expected)
    return f"price module: {price.__file__}"
