#pragma once
// The data-aware radio group: its value is the chosen item's index ("False" is 0, "True" 1).
#include <QGroupBox>
#include <QStringList>
#include <vector>

#include "controls/Kcomponentcommon.h"

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class PENDRIX_API TKRadioGroup : public QGroupBox, public TKPostingControl {
    Q_OBJECT
public:
    explicit TKRadioGroup(QWidget *parent = nullptr);

    // One radio button per item, laid out in Columns columns (filled top to bottom).
    void SetItems(const QStringList &items);
    QStringList Items() const { return items_; }
    void SetColumns(int columns);
    int Columns() const { return columns_; }

    // The chosen item, -1 when none; a new index is kept within -1 to the last item.
    int ItemIndex() const;
    void SetItemIndex(int index);

    bool Modified() const override { return ItemIndex() != remembered_; }

signals:
    // The chosen item changed, by the user or by code (also by a reported value).
    void Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

    void ShowValue(const char *valueText) override;
    void ShowNotAvailable() override { SetColor(clOlive); }
    std::optional<std::string> ValueToPut() const override;
    void Remember() override { remembered_ = ItemIndex(); }
    void Restore() override { SetItemIndex(remembered_); }
    QStringList ChangeLine() const override;

private:
    void Rebuild();
    QString ItemText(int index) const;
    QStringList items_;
    int columns_ = 1;
    int itemIndex_ = 0;
    int remembered_ = -1;
    QButtonGroup *group_;
    QGridLayout *layout_;
    std::vector<QRadioButton *> buttons_;
};
