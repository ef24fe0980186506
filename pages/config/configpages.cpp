#include "pages/config/configpages.h"

#include <QAction>
#include <QLabel>

#include "pages/config/analyzerglobal.h"
#include "pages/config/commports.h"
#include "pages/config/configpage.h"
#include "pages/config/discreteinputs.h"
#include "pages/config/output.h"
#include "pages/status/pagehost.h"
#include "shell/formmain.h"
#include "shell/framereg.h"

namespace {

// The main window as the pages see it. Created with the first page frame, whose owner is
// the main window.
class MainWindowHost : public ConfigPageHost, public PageHost {
public:
    explicit MainWindowHost(TFormMain *form) : form_(form) {}
    void SetStreamDisplay(const QString &text) override
    {
        if (QLabel *display = form_->StreamDisp())
            display->setText(text);
    }
    // The logon button is enabled exactly while no analyzer is connected.
    bool Connected() const override
    {
        QAction *logon = form_->Action(QStringLiteral("tbtnLogon"));
        return logon && !logon->isEnabled();
    }
    platform::TDateTime TimestampTokenToDate(uint32_t token) override
    {
        return form_->GetDate("TimestampTokenToDate", static_cast<int32_t>(token));
    }
    uint32_t DateToTimestampToken(platform::TDateTime value) override
    {
        return static_cast<uint32_t>(form_->GetNumber("DateToTimestampToken", &value));
    }

private:
    TFormMain *form_;
};

void InstallHost(QWidget *owner)
{
    static TFormMain *hosted = nullptr;
    static std::unique_ptr<MainWindowHost> host;
    auto *form = qobject_cast<TFormMain *>(owner);
    if (!form || form == hosted)
        return;
    host = std::make_unique<MainWindowHost>(form);
    hosted = form;
    configpage::SetHost(host.get());
    pagehost::SetHost(host.get());
    // The host goes with the main window.
    QObject::connect(form, &QObject::destroyed, [] {
        configpage::SetHost(nullptr);
        pagehost::SetHost(nullptr);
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
    SetPageFactory(page::InputsDry, &Create<TfraIO>);
    SetPageFactory(page::InputsWet, &Create<TfrmInput2>);
    SetPageFactory(page::Outputs, &Create<TfraOutput>);
    SetPageFactory(page::Ports, &Create<TfraCommPorts>);
}
