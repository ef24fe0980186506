#include "pages/config/configpages.h"

#include "commands/linkstate.h"
#include "pages/config/analoginputs.h"
#include "pages/config/analyzerglobal.h"
#include "pages/config/analyzerstreams.h"
#include "pages/config/commports.h"
#include "pages/config/configpage.h"
#include "pages/config/discreteinputs.h"
#include "pages/config/output.h"
#include "shell/framereg.h"
#include "shell/pagehost.h"

namespace {

// The link state as the configuration pages see it (the main window itself is the pages'
// stream display and token-conversion host). Created with the first page frame whose owner
// hosts the pages (the main window), and gone with that owner.
class MainWindowHost : public ConfigPageHost {
public:
    bool Connected() const override { return LinkState::Instance().OnLine(); }
};

void InstallHost(QWidget *owner)
{
    static QWidget *hosted = nullptr;
    static std::unique_ptr<MainWindowHost> host;
    if (!dynamic_cast<PageHost *>(owner) || owner == hosted)
        return;
    host = std::make_unique<MainWindowHost>();
    hosted = owner;
    configpage::SetHost(host.get());
    // The host goes with the main window.
    QObject::connect(owner, &QObject::destroyed, [] {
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
