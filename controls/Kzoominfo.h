#pragma once
// The zoom history of a chart: up to 50 zooms of four numbers each (the bounds of the
// chart's two axes) and the level, the index of the zoom now shown (-1: none).
#include <QObject>
#include <array>
#include <cstdint>

#include "controls/pendrix_export.h"

struct TZoomEntry {
    float a = 0, b = 0, c = 0, d = 0;
};

class PENDRIX_API TKZoomInfo : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxZooms = 50;

    explicit TKZoomInfo(QObject *parent = nullptr) : QObject(parent) {}

    // Records a zoom; a full history records nothing.
    void AddZoom(float a, float b, float c, float d);
    // Goes back one zoom (not below the first) and returns it.
    TZoomEntry GetPreviousZoom();
    void ClearZoomInfo() { level_ = -1; }
    int16_t GetZoomLevel() const { return level_; }

private:
    std::array<TZoomEntry, kMaxZooms> entries_{};
    int16_t level_ = -1;
};
