#include "pages/config/configpages.h"

#include "commands/linkstate.h"
#include "pages/config/analoginputs.h"
#include "pages/config/analyzerglobal.h"
#include "pages/config/analyzerstreams.h"
#include "pages/config/commports.h"
#include "pages/config/configpage.h"
#include "pages/config/discreteinputs.h"
#include "pages/config/output.h"
#include "shell/formmain.h"
#include "shell/framereg.h"

namespace {

// The link state as the configuration pages see it (the main window itself is the pages'
// stream display and token-conversion host). Created with the first page frame, whose
// owner is the main window.
class MainWindowHost : public ConfigPageHost {
public:
    bool Connected() const override { return LinkState::Instance().OnLine(); }
};

void InstallHost(QWidget *owner)
{
    static TFormMain *hosted = nullptr;
    static std::unique_ptr<MainWindowHost> host;
    auto *form = qobject_cast<TFormMain *>(owner);
    if (!form || form == hosted)
        return;
    host = std::make_unique<MainWindowHost>();
    hosted = form;
    configpage::SetHost(host.get());
    // The host goes with the main window.
    QObject::connect(form, &QObject::destroyed, [] {
        configpage::SetHost(nullptr);
        host.reset();
        hosted = nullptr;
    });
}

template <class Page>
QWidget *Create(QWidget *owner)
{
    InstallHost(owner);
    return new Page(owner);
}

} // namespace

void InstallConfigPages()
{
    SetPageFactory(page::Global, &Create<TfraAnalyzerGlobal>);
    SetPageFactory(page::Streams, &Create<TfraAnalyzerStreams>);
    SetPageFactory(page::InputsDry, &Create<TfraIO>);
    SetPageFactory(page::InputsWet, &Create<TfrmInput2>);
    SetPageFactory(page::Outputs, &Create<TfraOutput>);
    SetPageFactory(page::Ports, &Create<TfraCommPorts>);
    SetPageFactory(page::AnalogInput, &Create<TfrAnalogInputs>);
}
