#include "commands/linkcommand.h"

#include <exception>

std::string LinkCommand::DescribeCurrentException()
{
    try {
        throw;
    } catch (int code) {
        return services_.ErrorText(code);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}
