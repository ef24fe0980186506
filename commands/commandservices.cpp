#include "commands/commandservices.h"

#include <chrono>
#include <thread>

#include "database/communications.h"

std::string ProgramCommandServices::ErrorText(int code)
{
    return Communications::Instance()->ErrorText(code);
}

void ProgramCommandServices::SetUserCancel(bool cancel)
{
    Communications::Instance()->SetUserCancel(cancel);
}

bool ProgramCommandServices::IsUserCancel()
{
    return Communications::Instance()->IsUserCancel();
}

void ProgramCommandServices::Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
