#include "controls/Kstatusbar.h"

#include <QLabel>
#include <QResizeEvent>

TKStatusBar::TKStatusBar(QWidget *parent) : KHelpContext<QStatusBar, false>(parent)
{
    setSizeGripEnabled(false);
}

int TKStatusBar::AddPanel(int width)
{
    auto *panel = new QLabel(this);
    const int index = PanelCount();
    panel->setObjectName(QStringLiteral("Panel%1").arg(index));
    // Left without an accessible name, the panel is read by its current text.
    panel->setAccessibleDescription(QStringLiteral("Status panel %1").arg(index));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Opaque: a panel repaints itself alone, not the bar and the window behind it.
    panel->setAutoFillBackground(true);
    panel->setVisible(!simplePanel_);
    panels_.push_back(panel);
    widths_.push_back(width);
    LayoutPanels();
    return index;
}

QString TKStatusBar::PanelText(int index) const
{
    return index >= 0 && index < PanelCount() ? panels_[index]->text() : QString();
}

void TKStatusBar::SetPanelText(int index, const QString &text)
{
    if (index >= 0 && index < PanelCount())
        panels_[index]->setText(text);
}

int TKStatusBar::PanelWidth(int index) const
{
    return index >= 0 && index < PanelCount() ? widths_[index] : 0;
}

void TKStatusBar::SetPanelWidth(int index, int width)
{
    if (index >= 0 && index < PanelCount()) {
        widths_[index] = width;
        LayoutPanels();
    }
}

void TKStatusBar::SetSimplePanel(bool simple)
{
    simplePanel_ = simple;
    for (QLabel *panel : panels_)
        panel->setVisible(!simple);
    if (simple)
        showMessage(simpleText_);
    else
        clearMessage();
    update();
}

void TKStatusBar::SetSimpleText(const QString &text)
{
    simpleText_ = text;
    if (simplePanel_)
        showMessage(text);
    update();
}

void TKStatusBar::resizeEvent(QResizeEvent *event)
{
    LayoutPanels();
    QStatusBar::resizeEvent(event);
}

void TKStatusBar::LayoutPanels()
{
    if (panels_.empty())
        return;
    int others = 0;
    for (size_t i = 1; i < widths_.size(); ++i)
        others += widths_[i];
    widths_[0] = width() - others;
    // Each panel has a fixed size: a new text in one of them (the clock every second) then
    // repaints that panel only, instead of asking the whole bar to lay out and repaint.
    int x = 0;
    for (size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->setFixedSize(std::max(0, widths_[i]), height());
        panels_[i]->move(x, 0);
        x += widths_[i];
    }
}
