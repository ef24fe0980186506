#pragma once
// A link lamp of the status line (receive or send): a disc in the colour of the link's
// state on the panel's background. The lamps change with every request of the link, so
// each is cheap to paint: it paints all of its rectangle from a picture drawn once per
// colour and colour group (the background of an active window may differ from an inactive
// one's), and the panel around it is not painted with it.
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <array>

class TLinkLamp : public QWidget {
    Q_OBJECT
public:
    // Colours by index: off line, idle, sending or receiving (the active side), no response,
    // and a spare.
    static constexpr int kColours = 5;

    explicit TLinkLamp(QWidget *parent = nullptr);

    // Shows the colour of that index (an index outside the list shows the first); a lamp
    // that shows it already is left alone. -1 before the first.
    void Show(int index);
    int Shown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    const QPixmap &Picture(int colour);

    int shown_ = -1;
    std::array<std::array<QPixmap, kColours>, QPalette::NColorGroups> pictures_;
};
