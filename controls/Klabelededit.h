#pragma once
// The data-aware edit with a caption label above it. It behaves as TKEdit; its change line
// starts with the label's caption and OnPutToDatabase receives the low byte of DbId.
#include <QLabel>
#include <QPointer>

#include "controls/Kedit.h"

class PENDRIX_API TKLabeledEdit : public TKEdit {
    Q_OBJECT
public:
    explicit TKLabeledEdit(QWidget *parent = nullptr);
    ~TKLabeledEdit() override;

    // The caption label, a sibling of the edit and its buddy. It follows the edit (placed
    // just above it) unless a layout manages it.
    QLabel *EditLabel() const { return label_; }

protected:
    bool event(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    char PutFlag() const override { return static_cast<char>(DbId & 0xFF); }
    QStringList ChangeLine() const override;

private:
    void PlaceLabel();
    QPointer<QLabel> label_;
};
