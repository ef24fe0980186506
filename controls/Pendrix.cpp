/*
 * Creates controls from their class names. ControlClasses holds one table, in which Entry pairs
 * each name with a creating function, and CreateControl searches it from the front and calls the
 * function of the first match. A class absent from the table cannot be created by name, so a new
 * control needs both its header and an Entry here.
 */
#include "controls/Pendrix.h"

#include "controls/Kadvtoolbutton.h"
#include "controls/Kbitbtn.h"
#include "controls/Kbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcheckbox32.h"
#include "controls/Kchecklistbox.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "controls/Kgroupbox.h"
#include "controls/Kimage.h"
#include "controls/Kimage16.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Klistbox.h"
#include "controls/Klistview.h"
#include "controls/Kpanel.h"
#include "controls/Kprogressbar.h"
#include "controls/Kradiobutton.h"
#include "controls/Kradiogroup.h"
#include "controls/Kscrollbar.h"
#include "controls/Kscrollbox.h"
#include "controls/Kspeedbutton.h"
#include "controls/Kstatusbar.h"
#include "controls/Ktabcontrol.h"
#include "controls/Ktrackbar.h"
#include "controls/Ktreelist.h"
#include "controls/Kupdown.h"
#include "controls/Kzoominfo.h"

namespace pendrix {

namespace {
// Nothing checks that the name agrees with T. Only the pointer is stored, so the name must outlive
// the table, as a string literal does.
template <class T>
ControlClass Entry(const char *name)
{
    // Without captures the lambda converts to the plain function pointer in ControlClass. T needs
    // a constructor that accepts a QWidget pointer; TKZoomInfo takes it as its QObject parent.
    return {name, [](QWidget *parent) -> QObject * { return new T(parent); }};
}
} // namespace

const std::vector<ControlClass> &ControlClasses()
{
    // Built once, on the first call; later calls return the same table.
    static const std::vector<ControlClass> classes{
        Entry<TKAdvToolButton>("TKAdvToolButton"),
        Entry<TKBitBtn>("TKBitBtn"),
        Entry<TKButton>("TKButton"),
        Entry<TKCheckBox>("TKCheckBox"),
        Entry<TKCheckBox32>("TKCheckBox32"),
        Entry<TKCheckListBox>("TKCheckListBox"),
        Entry<TKComboBox>("TKComboBox"),
        Entry<TKEdit>("TKEdit"),
        Entry<TKGroupBox>("TKGroupBox"),
        Entry<TKImage>("TKImage"),
        Entry<KTImage16>("KTImage16"),
        Entry<TKLabel>("TKLabel"),
        Entry<TKLabeledEdit>("TKLabeledEdit"),
        Entry<TKListBox>("TKListBox"),
        Entry<TKListView>("TKListView"),
        Entry<TKPanel>("TKPanel"),
        Entry<TKProgressBar>("TKProgressBar"),
        Entry<TKRadioButton>("TKRadioButton"),
        Entry<TKRadioGroup>("TKRadioGroup"),
        Entry<TKScrollBar>("TKScrollBar"),
        Entry<TKScrollBox>("TKScrollBox"),
        Entry<TKSpeedButton>("TKSpeedButton"),
        Entry<TKStatusBar>("TKStatusBar"),
        Entry<TKTabControl>("TKTabControl"),
        Entry<TKTrackBar>("TKTrackBar"),
        Entry<TKTreeList>("TKTreeList"),
        Entry<TKUpDown>("TKUpDown"),
        Entry<TKZoomInfo>("TKZoomInfo"),
    };
    return classes;
}

QObject *CreateControl(const QString &className, QWidget *parent)
{
    // The comparison is case-sensitive: "TKEdit" matches, "tkedit" gives null.
    for (const ControlClass &c : ControlClasses())
        if (className == QLatin1String(c.name))
            return c.create(parent);
    return nullptr;
}

} // namespace pendrix
