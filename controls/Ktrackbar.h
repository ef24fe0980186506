#pragma once
// A track bar (slider), with a help context; F1 opens its help context.
#include <QSlider>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKTrackBar : public KHelpContext<QSlider, true> {
    Q_OBJECT
public:
    explicit TKTrackBar(QWidget *parent = nullptr);
};
