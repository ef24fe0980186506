/*
 * Forwards the cancel flag to the Communications instance, fetched anew at each call, and pauses
 * by putting the calling thread to sleep.
 */
#include "commands/commandservices.h"

#include <chrono>
#include <thread>

#include "database/communications.h"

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
