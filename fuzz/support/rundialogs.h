#pragma once
// A scripted dialog service for part of a run: installed when made, and the service installed
// before comes back when it goes. Its records and answers are freed with it, so a long
// fuzzing run neither grows them nor carries them from one input to the next.
#include <memory>
#include <utility>

#include "platform/dialogs.h"

namespace fuzzenv {

class RunDialogs {
public:
    RunDialogs()
    {
        auto service = std::make_unique<platform::ScriptedDialogService>();
        service_ = service.get();
        previous_ = platform::SetDialogs(std::move(service));
    }
    ~RunDialogs() { platform::SetDialogs(std::move(previous_)); }
    RunDialogs(const RunDialogs &) = delete;
    RunDialogs &operator=(const RunDialogs &) = delete;

    platform::ScriptedDialogService *operator->() const { return service_; }
    platform::ScriptedDialogService &operator*() const { return *service_; }

private:
    platform::ScriptedDialogService *service_;
    std::unique_ptr<platform::DialogService> previous_;
};

} // namespace fuzzenv
