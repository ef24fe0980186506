// The GUI routines of Halcrest. Every entry point catches what it calls: nothing is thrown
// across the library boundary.
#include "halcrest/halcrest.h"

#include <QStatusBar>
#include <QVariant>
#include <QWidget>
#include <cstring>
#include <utility>

#include "platform/convert.h"
#include "platform/guard.h"
#include "platform/timetoken.h"

// C linkage keeps the names unmangled for lookup by name, and the visibility exports them even
// from a library built with hidden symbols.
#define HALCREST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// An entry point's body: a failure has no one to be told to across the boundary, so the
// entry point answers fallback.
template <class R, class F>
R Guarded(R fallback, F &&body) noexcept
{
    return platform::GuardedOr(fallback, std::forward<F>(body), [](const QString &) {});
}

// Reaches every descendant, not just direct children, and overrides what each was set to before.
// The group goes first because Qt does not enable a child while its parent is disabled.
void SetGroupEnabled(QWidget *group, bool enabled)
{
    if (!group)
        return;
    group->setEnabled(enabled);
    for (QWidget *child : group->findChildren<QWidget *>())
        child->setEnabled(enabled);
}

} // namespace

HALCREST_EXPORT void _Initialize() {}

HALCREST_EXPORT void _Cleanup() {}

HALCREST_EXPORT void EnableGroup(QWidget *group)
{
    // Guarded needs a value to return, so entry points without a result use a 0 that is dropped.
    Guarded(0, [group] {
        SetGroupEnabled(group, true);
        return 0;
    });
}

HALCREST_EXPORT void DisableGroup(QWidget *group)
{
    Guarded(0, [group] {
        SetGroupEnabled(group, false);
        return 0;
    });
}

// The form may be a status bar itself; otherwise the first one found below it is used, and without
// one nothing is shown. A null text shows an empty message.
HALCREST_EXPORT void LocalStatusBarMsg(QWidget *form, const char *text, uint32_t, int32_t)
{
    Guarded(0, [form, text] {
        if (!form)
            return 0;
        QStatusBar *bar = qobject_cast<QStatusBar *>(form);
        if (!bar)
            bar = form->findChild<QStatusBar *>();
        if (bar)
            bar->showMessage(QString::fromUtf8(text ? text : ""));
        return 0;
    });
}

// The length bounds the search, so the characters need no closing zero: A, B, 0, C with length 4
// gives AB, and without a zero all four are taken. Null or a length below 1 gives an empty string.
HALCREST_EXPORT std::string CharArr2AnsiString(const char *chars, int length)
{
    return Guarded(std::string(), [chars, length] {
        if (!chars || length <= 0)
            return std::string();
        const void *zero = std::memchr(chars, 0, static_cast<size_t>(length));
        const size_t n = zero ? static_cast<size_t>(static_cast<const char *>(zero) - chars) : static_cast<size_t>(length);
        return std::string(chars, n);
    });
}

HALCREST_EXPORT void DoMyBroadcast(QWidget *form, platform::TMessage *message, bool, int32_t)
{
    Guarded(0, [form, message] {
        if (form && message)
            platform::Broadcast(form, *message);
        return 0;
    });
}

HALCREST_EXPORT std::string FormatFlt(float value)
{
    return Guarded(std::string(), [value] { return platform::SingleToStr(value).toStdString(); });
}

// Zero stands for a null control, a control without the property and a value that is not a number
// alike.
HALCREST_EXPORT int32_t GetHelpContextTERVO(QWidget *control)
{
    return Guarded(int32_t{0}, [control] {
        return control ? static_cast<int32_t>(control->property("helpContext").toInt()) : int32_t{0};
    });
}

HALCREST_EXPORT double TimestampTokenToDate(uint32_t token)
{
    return platform::TimeTokenToDateTime(token);
}

HALCREST_EXPORT uint32_t DateToTimestampToken(double dateTime)
{
    return platform::DateTimeToTimeToken(dateTime);
}
