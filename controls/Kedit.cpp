#include "controls/Kedit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/analyzertext.h"
#include "platform/convert.h"
#include "platform/dialogs.h"

namespace {

// The character a key event types: its code, or -1 for a key that types none (arrows,
// function keys), which the filter leaves alone.
int CharCode(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return -1; // left to the dialog
    default: break;
    }
    const QString text = event->text();
    if (text.size() == 1)
        return text.at(0).unicode();
    if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return event->key() - Qt::Key_A + 1;
    return -1;
}

// Keys that edit the text without typing a character into it: Delete (which X11 and
// Wayland deliver with the text U+007F) and the standard editing shortcuts. A numeric
// field lets them through; the paste is checked on its own.
bool EditingKey(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete)
        return true;
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::SelectAll,         QKeySequence::Copy,           QKeySequence::Cut,
        QKeySequence::Undo,              QKeySequence::Redo,           QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
    };
    for (const QKeySequence::StandardKey key : keys)
        if (event->matches(key))
            return true;
    return false;
}

const QString kEnterANumber = QStringLiteral("Enter a number.");

// The point types of the analyzer's texts and of its single-precision numbers.
constexpr int kTextPointType = 13;
constexpr int kFloatPointType = 0;

// A number rounded to single precision, the precision of the range bounds.
float ToSingle(double value)
{
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// A range bound as text: its shortest single-precision digits in the general format
// (0.1 stays "0.1", not the double "0.100000001490116").
QString BoundText(float bound)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, bound);
    double digits = bound;
    std::from_chars(buf, res.ptr, digits);
    return platform::FloatToStr(digits);
}

} // namespace

TKEdit::TKEdit(QWidget *parent)
    : QLineEdit(parent), TKPostingControl(this, hAll, {QPalette::Base})
{
}

bool TKEdit::KeyAccepted(TDataType type, int code)
{
    if (code == 8 || code == 13 || type == dtText)
        return true;
    const bool digit = code >= '0' && code <= '9';
    const bool sign = code == '+' || code == '-';
    const bool point = code == '.';
    switch (type) {
    case dtSciNot: return digit || sign || point || code == 'e' || code == 'E';
    case dtFloat: return digit || sign || point;
    case dtPosFloat: return digit || point;
    case dtInt: return digit || sign;
    case dtPosInt: return digit;
    default: return false;
    }
}

void TKEdit::keyPressEvent(QKeyEvent *event)
{
    try {
        HelpKey(this, event, HelpContextTERVO);
        if (dataType_ != dtText) {
            if (EditingKey(event)) {
                QLineEdit::keyPressEvent(event);
                return;
            }
            if (event->matches(QKeySequence::Paste)) {
                event->accept();
                PasteFrom(QClipboard::Clipboard);
                return;
            }
        }
        const int typed = CharCode(event);
        if (typed < 0) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        // Every decimal on screen uses a point, but a user of a comma-decimal desktop types
        // the comma of habit (and its keypad's decimal key types one): in a field that takes
        // decimals the comma enters the point.
        const int code = typed == ',' && TakesDecimals() ? '.' : typed;
        event->accept();
        if (!KeyAccepted(dataType_, code)) {
            Beep();
            return;
        }
        UserActed();
        if (code == 13) {
            // Enter validates; only a valid text reaches the page's handler, and the key
            // goes no further either way (it must not press a dialog's default button
            // with an invalid text).
            if (DoEdits())
                return;
            char key = 13;
            if (OnKeyPress)
                OnKeyPress(this, key);
            return;
        }
        char key = static_cast<char>(code < 256 ? code : '?');
        if (OnKeyPress) {
            OnKeyPress(this, key);
            if (key == 0)
                return;
        }
        if (code < 128 && key != static_cast<char>(typed)) {
            QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(QLatin1Char(key)));
            QLineEdit::keyPressEvent(&changed);
            return;
        }
        QLineEdit::keyPressEvent(event);
    } catch (const std::exception &e) {
        qWarning("Key handling of \"%s\" failed: %s", qPrintable(objectName()), e.what());
    }
}

bool TKEdit::TakesDecimals() const
{
    switch (dataType_) {
    case dtSciNot:
    case dtFloat:
    case dtPosFloat: return true;
    // A text edit that writes a single-precision point takes only a number (Refusal).
    case dtText: return Bound() && !isReadOnly() && Database()->GetPointType(DbId) == kFloatPointType;
    default: return false;
    }
}

bool TKEdit::PasteAccepted(const QString &pasted) const
{
    if (dataType_ == dtText)
        return true;
    for (const QChar c : pasted)
        if (!KeyAccepted(dataType_, c.unicode()) || c.unicode() == 8 || c.unicode() == 13)
            return false;
    return true;
}

void TKEdit::PasteFrom(QClipboard::Mode mode)
{
    // A paste goes in only when the key filter takes every character it holds.
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    if (!PasteAccepted(pasted)) {
        Beep();
        return;
    }
    UserActed();
    if (mode == QClipboard::Clipboard) {
        paste();
    } else {
        deselect();
        insert(pasted);
    }
}

void TKEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's Paste takes the path of Ctrl+V.
    QMenu *menu = createStandardContextMenu();
    // The menu's Paste is the action connected to paste() (by name in some Qt versions, by
    // member in others).
    for (QAction *action : menu->actions()) {
        const bool byMember = disconnect(action, &QAction::triggered, this, &QLineEdit::paste);
        const bool byName = disconnect(action, SIGNAL(triggered()), this, SLOT(paste()));
        if (byMember || byName)
            connect(action, &QAction::triggered, this, [this] { PasteFrom(QClipboard::Clipboard); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TKEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the selection, as Ctrl+V pastes the clipboard.
    if (event->button() == Qt::MiddleButton && !isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
        event->accept();
        PasteFrom(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TKEdit::dropEvent(QDropEvent *event)
{
    // Text dropped on the edit is a paste too.
    if (event->mimeData() && !PasteAccepted(event->mimeData()->text())) {
        event->ignore();
        Beep();
        return;
    }
    QLineEdit::dropEvent(event);
}

void TKEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (ValidateOnExit(event, [this] { return DoEdits(); }))
        emit exited();
}

bool TKEdit::DoEdits() { return CheckEntry(); }

bool TKEdit::DoNumberEdits()
{
    if (text().trimmed().isEmpty()) {
        ReportError(kEnterANumber);
        return true;
    }
    return DoEdits();
}

QString TKEdit::Refusal() const
{
    const QString t = text();
    if (Required && t.isEmpty())
        return QStringLiteral("This field is required.");
    // A text point goes to the analyzer in its 8-bit code page: a character it cannot hold
    // is refused here, never changed on the way.
    if (!t.isEmpty() && Bound() && Database()->GetPointType(DbId) == kTextPointType) {
        const QString unheld = platform::CharacterTheAnalyzerCannotHold(t.toStdString());
        if (!unheld.isEmpty())
            return QStringLiteral("The analyzer cannot store the character \"%1\".").arg(unheld);
    }
    // An edit that writes a number point takes only a number, whatever its key filter lets
    // through: the point would read anything else as 0.
    const bool writes = Bound() && !isReadOnly();
    const bool floatPoint = Bound() && Database()->GetPointType(DbId) == kFloatPointType;
    const std::optional<std::pair<double, double>> width = PointWidth();
    if (dataType_ == dtText && !(writes && (floatPoint || width)))
        return QString();
    // An empty entry is no number either. An edit that writes nothing leaves an empty text
    // to its page.
    if (t.isEmpty())
        return writes ? kEnterANumber : QString();
    double value = 0;
    if (!platform::TryStrToFloat(t, value))
        return QStringLiteral("Invalid number");
    // The bounds are single-precision numbers: compare in that precision, so that a typed
    // bound (0.1 against a bound of 0.1) is in range.
    const float single = ToSingle(value);
    if (rangeEdit_ && (single < RangeLow || single > RangeHigh))
        return QStringLiteral("Out of range.  Range is ") + BoundText(RangeLow) + QStringLiteral(" to ") +
               BoundText(RangeHigh) + QStringLiteral(".");
    // An integer point holds only what its width and sign allow: nothing is narrowed.
    if (width && (value < width->first || value > width->second))
        return QStringLiteral("Out of range.  Range is ") + QString::number(width->first, 'f', 0) +
               QStringLiteral(" to ") + QString::number(width->second, 'f', 0) + QStringLiteral(".");
    // A single-precision point holds no number beyond its largest.
    if (floatPoint && !std::isfinite(single))
        return QStringLiteral("Out of range.  Range is ") + BoundText(-FLT_MAX) + QStringLiteral(" to ") +
               BoundText(FLT_MAX) + QStringLiteral(".");
    return QString();
}

std::optional<std::pair<double, double>> TKEdit::PointWidth() const
{
    if (!Bound())
        return std::nullopt;
    switch (Database()->GetPointType(DbId)) {
    case 1: case 19: case 20: return std::pair{0.0, 4294967295.0};
    case 2: return std::pair{0.0, 65535.0};
    case 3: case 24: case 25: return std::pair{0.0, 255.0};
    case 4: return std::pair{-2147483648.0, 2147483647.0};
    case 5: return std::pair{-32768.0, 32767.0};
    case 6: return std::pair{-128.0, 127.0};
    default: return std::nullopt;  // floats, booleans, bit sets, texts, baud-rate codes
    }
}

void TKEdit::Edit(TKMMOVEVAL &message)
{
    if (DoEdits())
        message.Result = 1;
}

void TKEdit::ShowValue(const char *valueText) { setText(QString::fromUtf8(valueText)); }

void TKEdit::ShowText(const QString &shown)
{
    if (text() != shown)
        setText(shown);
}

void TKEdit::ShowNotAvailable()
{
    SetColor(clOlive);
    setText(QStringLiteral("not available"));
}

std::optional<std::string> TKEdit::ValueToPut() const { return text().toStdString(); }

bool TKEdit::Modified() const { return text() != remembered_; }

QStringList TKEdit::ChangeLine() const { return {FieldName, remembered_, text(), QStringLiteral("?")}; }

void TKEdit::SetDataType(TDataType value)
{
    if (value == dataType_)
        return;
    if (value == dtText && rangeEdit_) {
        if (platform::Dialogs().MessageDlg(QStringLiteral("Must turn off RangeEdit for non-numeric DataType.  Continue?"),
                                           platform::MsgDlgType::Confirmation, platform::mbOKCancel, 0) != platform::mrOk)
            return;
        rangeEdit_ = false;
    }
    dataType_ = value;
    update();
}

void TKEdit::SetRangeEdit(bool value)
{
    if (value == rangeEdit_)
        return;
    if (dataType_ == dtText) {
        platform::Dialogs().ShowMessage(QStringLiteral("RangeEdit only valid for numeric DataType"));
        return;
    }
    rangeEdit_ = value;
    update();
}
