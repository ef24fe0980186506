#pragma once
// The data-aware edit: shows its point's value text, filters typed keys by DataType,
// checks required, number and range rules, and writes its text at KM_PUT.
#include <QClipboard>
#include <QLineEdit>
#include <optional>
#include <utility>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKEdit : public QLineEdit, public TKPostingControl {
    Q_OBJECT
public:
    explicit TKEdit(QWidget *parent = nullptr);

    bool Required = false;
    float RangeLow = 0;   // inclusive
    float RangeHigh = 0;  // inclusive
    // The page's key handler; runs for every accepted character (for Enter only when the
    // text is valid, after which the key is swallowed).
    TKeyPressEvent OnKeyPress;

    TDataType DataType() const { return dataType_; }
    // Turning to dtText while RangeEdit is on asks first; Cancel changes nothing.
    void SetDataType(TDataType value);
    bool RangeEdit() const { return rangeEdit_; }
    // Only for numeric types.
    void SetRangeEdit(bool value);

    // Validates the text; true when it is in error (the error has been reported).
    virtual bool DoEdits();
    // Validates the text as the number its page is about to write itself: DoEdits, and an
    // empty text is refused too. True when refused (the reason has been reported).
    bool DoNumberEdits();
    QString Refusal() const override;
    bool Modified() const override;
    QString RememberedValue() const { return remembered_; }
    // Shows a text that a page made of its point's value (a formatted number, a name). A
    // text shown already is left as it is: each poll sets every text again, and QLineEdit
    // lays a text out again even when it is the one it shows.
    void ShowText(const QString &text);

    // Whether the key filter of a data type lets a character code through.
    static bool KeyAccepted(TDataType type, int code);
    // Whether the edit takes decimals: a floating-point data type, or a text edit that writes
    // a single-precision point. The comma key enters the point there.
    bool TakesDecimals() const;

signals:
    // The control was left with a valid text.
    void exited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Every way text is pasted in (the context menu, the middle button, a drop) passes the
    // check of Ctrl+V.
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    void Edit(TKMMOVEVAL &message) override;
    void ShowValue(const char *valueText) override;
    bool ShowsValue(const char *valueText) const override { return text() == QString::fromUtf8(valueText); }
    void ShowNotAvailable() override;
    std::optional<std::string> ValueToPut() const override;
    bool PutAllowed() const override { return !isReadOnly(); }
    void Remember() override { remembered_ = text(); }
    void Restore() override { setText(remembered_); }
    QStringList ChangeLine() const override;

private:
    // Whether the key filter takes every character of a pasted text.
    bool PasteAccepted(const QString &pasted) const;
    // Pastes the clipboard or the selection when the key filter takes all of it; beeps otherwise.
    void PasteFrom(QClipboard::Mode mode);
    // The lowest and highest number of the bound point's integer type; none for other types.
    std::optional<std::pair<double, double>> PointWidth() const;

    TDataType dataType_ = dtText;
    bool rangeEdit_ = false;
    QString remembered_;
};
