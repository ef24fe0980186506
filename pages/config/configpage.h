#pragma once
// What the configuration pages share besides the pages' host (shell/pagehost.h, the stream
// count display): whether an analyzer is connected, the queued single-point write, the
// bit texts of the bit-set points, the lenient number reading of reported values, and
// helpers that bind and name the data-aware controls.
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "controls/Kcomponentcommon.h"
#include "pages/common/pagehelpers.h"
#include "platform/named.h"

class QLabel;
class QWidget;

class ConfigPageHost {
public:
    virtual ~ConfigPageHost() = default;
    // True while an analyzer is connected (the link state is on line).
    virtual bool Connected() const = 0;
};

namespace configpage {

// The installed host, or a stand-in (not connected) when none is installed.
ConfigPageHost &Host();
// Installs a host (not owned; nullptr restores the stand-in).
void SetHost(ConfigPageHost *host);

// The single-point write, a queued command and the current scan page, as every page has
// them (pages/common/pagehelpers.h).
using pagehost::CurrentScanPage;
using pagehost::RunCommand;
using pagehost::WriteSinglePoint;
// Replaces the scan lists with ids and makes page current (no secondary list, wait).
void SetScanList(std::initializer_list<int> ids, int page);

// The write order of one bit of a bit-set point of maskBits bits: the bit alone when set,
// its complement within the mask when cleared ("1024" / "64511" for bit 10 of 16).
std::string BitText(int bit, bool set, int maskBits);

// The number at the start of a text after an optional sign, 0 when there is none; never
// fails. The integer form keeps the low 32 bits.
double LeadingFloat(const char *text);
uint32_t LeadingUInt32(const char *text);

// A widget's object name and accessible name, as every window sets them.
using platform::Named;

// A data-aware control bound to its point (pages/common/pagehelpers.h).
using pagehost::Bind;

// A caption label that is the buddy of the control it names.
QLabel *Caption(const QString &text, QWidget *buddy, QWidget *parent = nullptr);

// The width an edit needs to show count characters in its own font, frame included.
int WidthForCharacters(const QWidget *edit, int count);

// The modal warning a page shows each time it is shown ("Changing parameters in <page>
// Page may affect operation of the analyzer." and the advice line).
void ShowEntryWarning(const QString &pageName);

// Runs a user action; a conversion error or any other failure is shown in an error box
// instead of leaving the handler.
void Guard(const char *what, const std::function<void()> &action);

} // namespace configpage
