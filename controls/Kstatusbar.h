#pragma once
// A status bar with panels of fixed widths; panel 0, where the data-aware controls write
// their messages, takes whatever width the other panels leave.
#include <QStatusBar>
#include <vector>

#include "controls/Kcomponentcommon.h"

class QLabel;

class PENDRIX_API TKStatusBar : public KHelpContext<QStatusBar, false> {
    Q_OBJECT
public:
    explicit TKStatusBar(QWidget *parent = nullptr);

    // Appends a panel; returns its index.
    int AddPanel(int width);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);

    // With SimplePanel the bar shows one text across its whole width instead of its panels.
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool simple);
    QString SimpleText() const { return simpleText_; }
    void SetSimpleText(const QString &text);

protected:
    // Panel 0 becomes as wide as the bar less the other panels.
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutPanels();
    std::vector<QLabel *> panels_;
    std::vector<int> widths_;
    bool simplePanel_ = false;
    QString simpleText_;
};
