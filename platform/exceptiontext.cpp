/*
 * Turns the exception being handled into text by rethrowing it and catching it again by type.
 */
#include "exceptiontext.h"

#include <QtGlobal>
#include <exception>

namespace platform {

std::string CurrentExceptionText(const std::string &otherwise)
{
    const std::exception_ptr current = std::current_exception();
    // Rethrowing a null exception_ptr is undefined, so this test comes first.
    if (!current)
        return otherwise;
    try {
        std::rethrow_exception(current);
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
        return otherwise;
    }
}

void WarnCurrentException(const char *whatFailed)
{
    qWarning("%s: %s", whatFailed, CurrentExceptionText().c_str());
}

} // namespace platform
