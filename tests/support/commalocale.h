#pragma once
// A comma-decimal locale for tests of locale independence: a value text must read and print
// the same on a German desktop as on an English one.
#include <QLocale>

namespace testsupport {

// Switches the C library (LC_ALL) and Qt's default locale to German (Germany) for its
// lifetime and back afterwards. When the system has no de_DE.UTF-8, it is compiled once
// per process with localedef into a temporary folder named by LOCPATH. Ok() is false when
// neither worked; the test then fails rather than passing without the locale.
class CommaDecimalLocale {
public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();
    CommaDecimalLocale(const CommaDecimalLocale &) = delete;
    CommaDecimalLocale &operator=(const CommaDecimalLocale &) = delete;

    bool Ok() const { return ok_; }

private:
    QLocale previous_;
    bool ok_ = false;
};

} // namespace testsupport
