/*
 * Shows a point's value as a choice among radio buttons whose group id is both the item index and
 * the number written. SetItems and SetColumns recreate the buttons; SetItemIndex checks one, and
 * the idToggled handler then records it and emits Click, for code as for the user. itemIndex_
 * carries the choice while no buttons exist.
 */
#include "controls/Kradiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <algorithm>

#include "platform/convert.h"

TKRadioGroup::TKRadioGroup(QWidget *parent)
    : QGroupBox(parent), TKPostingControl(this, hAll & ~hEdit, {QPalette::Window}),
      group_(new QButtonGroup(this)), layout_(new QGridLayout(this))
{
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // The button losing its check reports here too; only the one gaining it counts.
        if (!checked)
            return;
        itemIndex_ = id;
        try {
            UserActed();
            emit Click();
        } catch (const std::exception &e) {
            qWarning("Choice on \"%s\" not handled: %s", qPrintable(objectName()), e.what());
        }
    });
}

void TKRadioGroup::SetItems(const QStringList &items)
{
    items_ = items;
    Rebuild();
}

void TKRadioGroup::SetColumns(int columns)
{
    columns_ = std::max(1, columns);
    Rebuild();
}

void TKRadioGroup::Rebuild()
{
    for (QRadioButton *button : buttons_) {
        group_->removeButton(button);
        delete button;
    }
    buttons_.clear();
    const int count = static_cast<int>(items_.size());
    // Rounds up, and items fill column by column: 5 items in 2 columns make 3 rows, and item 4
    // lands in row 1, column 1.
    const int rows = (count + columns_ - 1) / columns_;
    for (int i = 0; i < count; ++i) {
        auto *button = new QRadioButton(items_[i], this);
        button->setObjectName(QStringLiteral("Item%1").arg(i));
        group_->addButton(button, i);
        layout_->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
        buttons_.push_back(button);
    }
    // The old choice is applied to the new buttons, which emits Click again; with no items it is
    // just kept.
    const int wanted = itemIndex_;
    itemIndex_ = -1;
    SetItemIndex(wanted);
}

int TKRadioGroup::ItemIndex() const
{
    return buttons_.empty() ? itemIndex_ : group_->checkedId();
}

void TKRadioGroup::SetItemIndex(int index)
{
    if (buttons_.empty()) {
        // Kept until the items arrive.
        itemIndex_ = index;
        return;
    }
    // -1 means no choice, and too high an index picks the last item: 7 among 3 items becomes 2.
    index = std::clamp(index, -1, static_cast<int>(buttons_.size()) - 1);
    if (index < 0) {
        if (QAbstractButton *checked = group_->checkedButton()) {
            // An exclusive group refuses to uncheck its checked button.
            group_->setExclusive(false);
            checked->setChecked(false);
            group_->setExclusive(true);
        }
        // The toggle handler ignores unchecks, so the index is reset here.
        itemIndex_ = -1;
        return;
    }
    // A button already checked does not toggle, so repeating a value emits no Click.
    buttons_[static_cast<size_t>(index)]->setChecked(true);
}

void TKRadioGroup::keyPressEvent(QKeyEvent *event)
{
    HelpKey(this, event, HelpContextTERVO);
    QGroupBox::keyPressEvent(event);
}

void TKRadioGroup::ShowValue(const char *valueText)
{
    const QString value = QString::fromUtf8(valueText);
    // Boolean texts map to the first two items; other text is read as an index, or 0 if it is no
    // number.
    if (value == QLatin1String("False"))
        SetItemIndex(0);
    else if (value == QLatin1String("True"))
        SetItemIndex(1);
    else
        SetItemIndex(platform::StrToIntDef(value, 0));
}

std::optional<std::string> TKRadioGroup::ValueToPut() const
{
    // Nothing chosen writes nothing, as for the combo box.
    const int index = ItemIndex();
    if (index < 0)
        return std::nullopt;
    return std::to_string(index);
}

QString TKRadioGroup::ItemText(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : QStringLiteral(" ");
}

QStringList TKRadioGroup::ChangeLine() const
{
    return {FieldName, ItemText(remembered_), ItemText(ItemIndex()), title(), QStringLiteral("?")};
}
