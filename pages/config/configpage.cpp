/*
 * Gives the configuration pages their common helpers: access to the connection state through a
 * replaceable host, scan-list setup, conversion between point texts and numbers, and small widget
 * and dialog routines. The host pointer is the one piece of state the functions here share.
 */
#include "pages/config/configpage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>

#include "database/database.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/guard.h"

namespace configpage {
namespace {

class StandIn : public ConfigPageHost {
public:
    bool Connected() const override { return false; }
};

StandIn standIn;
ConfigPageHost *installed = nullptr;

} // namespace

ConfigPageHost &Host()
{
    return installed ? *installed : standIn;
}

// The pointer is kept as it is, so a host must stay alive until another one or nullptr is
// installed.
void SetHost(ConfigPageHost *host)
{
    installed = host;
}

void SetScanList(std::initializer_list<int> ids, int page)
{
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    scan.Clear();
    for (int id : ids)
        scan.AddPoint(id);
    scan.SetPage(page, false, true);
}

std::string BitText(int bit, bool set, int maskBits)
{
    // Subtracting a single bit from the full mask clears just that bit: bit 3 of 8 gives "8" when
    // set and 255 - 8 = "247" when cleared. bit must be below maskBits, or the subtraction wraps
    // around.
    const uint64_t mask = maskBits >= 32 ? 0xFFFFFFFFull : (1ull << maskBits) - 1;
    const uint64_t value = 1ull << bit;
    return std::to_string(set ? value : mask - value);
}

double LeadingFloat(const char *text)
{
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    // Text after the number is ignored: "12.5 psi" gives 12.5, while "psi" or null gives 0.
    const QRegularExpressionMatch m = number.match(QString::fromUtf8(text ? text : ""));
    if (!m.hasMatch())
        return 0;
    // A mantissa followed by a bare "e" is matched without it; huge exponents give inf,
    // which is still a number the callers can format.
    return m.captured(0).trimmed().toDouble();
}

uint32_t LeadingUInt32(const char *text)
{
    return static_cast<uint32_t>(LeadingInteger(text ? text : ""));
}

QLabel *Caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

int WidthForCharacters(const QWidget *edit, int count)
{
    // With zeros 7 pixels wide, 8 characters need 56 + 12 = 68 pixels.
    return edit->fontMetrics().horizontalAdvance(QString(count, QLatin1Char('0'))) + 12;
}

void ShowEntryWarning(const QString &pageName)
{
    platform::Dialogs().MessageDlg(
        QStringLiteral("Changing parameters in %1 Page may affect operation of the analyzer.\n"
                       "It is recommended that any change in this page be done by authorised personal only.")
            .arg(pageName),
        platform::MsgDlgType::Warning, platform::mbOK);
}

void Guard(const char *what, const std::function<void()> &action)
{
    platform::Guarded(action, [](const QString &text) { platform::Dialogs().ShowMessage(text); },
                      QStringLiteral("%1 failed.").arg(QString::fromLatin1(what)));
}

} // namespace configpage
