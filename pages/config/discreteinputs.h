#pragma once
// The two discrete-input pages, one layout built twice: Inputs-DRY (inputs 1 to 4) and
// Inputs-WET (inputs 5 to 8). Per input: enable, alarm, polarity, name, the analysis runs it
// triggers and the relays and solenoids it drives, each box written to the analyzer at once.
#include <QFrame>
#include <QString>
#include <array>

#include "shell/framereg.h"

class QGroupBox;
class QScrollArea;
class TKCheckBox;
class TKCheckBox32;
class TKLabel;
class TKLabeledEdit;
class TKRadioButton;

class DiscreteInputPage : public QFrame, public ShellPage {
    Q_OBJECT
public:
    struct Input {
        int number = 0;  // the analyzer's input number (1 to 8)
        TKCheckBox *enable = nullptr;
        TKLabeledEdit *name = nullptr;
        TKCheckBox *audit = nullptr;
        QGroupBox *polarityGroup = nullptr, *runSelectorGroup = nullptr, *actionsGroup = nullptr;
        QScrollArea *runSelectorList = nullptr;  // the run-selector boxes, inside runSelectorGroup
        TKRadioButton *polarityOn = nullptr, *polarityOff = nullptr;
        std::array<TKCheckBox32 *, 20> runSelector{};  // stream s (0-3), run r (0-4) at 5s + r
        std::array<TKCheckBox *, 14> actions{};        // relays 1-6, solenoids 1-8
    };

    void ActivatePage() override;
    bool Loading() const { return loading_; }
    int ScanPage() const { return scanPage_; }
    // The page's four inputs, in order.
    std::array<Input, 4> Inputs;
    TKLabel *lblStream2 = nullptr;

protected:
    // How the run-selector bit order reaches the database: the DRY page uses the
    // command-side text set, the WET page the control-side one.
    enum class TriggerSet { Command, Control };
    DiscreteInputPage(QWidget *owner, const char *objectName, const QString &pageName, int scanPage,
                      const QString &groupCaption, int firstInput, TriggerSet triggerSet);

private:
    void BuildInput(QWidget *panel, Input &input, int label);
    void Lock(const Input &input, bool locked);
    void ShowStreams(int streams);

    QString pageName_;
    int scanPage_;
    TriggerSet triggerSet_;
    bool loading_ = true;
};

// Inputs-DRY: dry-contact inputs 1 to 4.
class TfraIO : public DiscreteInputPage {
    Q_OBJECT
public:
    static constexpr int kScanPage = 4;
    explicit TfraIO(QWidget *owner = nullptr);
};

// Inputs-WET: wet-contact inputs 5 to 8.
class TfrmInput2 : public DiscreteInputPage {
    Q_OBJECT
public:
    static constexpr int kScanPage = 13;
    explicit TfrmInput2(QWidget *owner = nullptr);
};
