#pragma once
// The application's locale switched for a test's scope: the regional date and time formats
// the program writes follow it.
#include <QLocale>

namespace testsupport {

class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved_); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;

private:
    QLocale saved_;  // taken before the constructor's body switches
};

} // namespace testsupport
