"""The tally every Python test keeps: each check passes or names what failed,
and the run ends with one line, "N passed, M failed".

    sys.path.insert(0, TESTS)  # this folder, for a test in a folder below it
    from report import Report

    report = Report()
    report.check(ok, 'what failed, when it did')
    return report.end()  # the exit status: 1 when anything failed
"""


class Report:
    def __init__(self):
        self.passed = 0
        self.failures = []

    def check(self, ok, what):
        """Counts one check; if it failed, prints `what` after FAIL at once."""
        if ok:
            self.passed += 1
        else:
            self.failures.append(what)
            print('FAIL ' + what, flush=True)
        return ok

    def fail(self, what):
        """Counts one failed check."""
        return self.check(False, what)

    def end(self, at_least_one=False):
        """Prints the tally and returns the exit status. With `at_least_one`,
        a run in which nothing passed fails too."""
        print('%d passed, %d failed' % (self.passed, len(self.failures)))
        return 1 if self.failures or (at_least_one and self.passed == 0) else 0
