"""The tally the docs tests keep: each check passes or names what failed, and
the run ends with one line of passed and failed checks."""


class Report:
    def __init__(self):
        self.passed = 0
        self.failures = []

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failures.append(what)
        return ok

    def end(self):
        for failure in self.failures:
            print('FAIL ' + failure)
        print('%d passed, %d failed' % (self.passed, len(self.failures)))
        return 1 if self.failures else 0
