#pragma once
// The lamp pictures of the pages: the image list imlAlarms (five 16 x 16 lamps:
// 0 green, 1 yellow, 2 red, 3 grey, 4 olive) and imlSysAlarm (four 32 x 32 lamps: 0 silver,
// 1 yellow, 2 red, 3 green).
#include <QPixmap>
#include <vector>

class QColor;
class QLabel;

// A round lamp of the colour, size x size pixels, on a transparent ground.
QPixmap LampPicture(int size, const QColor &colour);

class TImageList {
public:
    enum Kind { Alarms, SysAlarm };
    explicit TImageList(Kind kind);

    int Count() const { return static_cast<int>(icons_.size()); }
    // Shows icon index on the lamp and keeps the index in the lamp's "imageIndex" property
    // (which tests and accessibility read); an index outside the list, or the one the lamp
    // already shows, changes nothing.
    void Show(QLabel *lamp, int index) const;
    // The index a lamp shows; -1 before it first showed one.
    static int Shown(const QLabel *lamp);

private:
    std::vector<QPixmap> icons_;
};

// Icon indexes used by the pages.
namespace lamp {
enum : int { Green = 0, Yellow = 1, Red = 2, Grey = 3, Olive = 4 };
enum : int { SysSilver = 0, SysYellow = 1, SysRed = 2, SysGreen = 3 };
} // namespace lamp
