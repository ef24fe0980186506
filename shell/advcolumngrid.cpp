/*
 * Joins a table view to its own model, header and cell editors and adds row dragging, copying and
 * stored column widths. A row dragged in the vertical header is put back there and moved in the
 * model instead. Column widths are stored on each resize as long as sizeKey_ is set, which is why
 * loading them empties that key for a while. Row numbers passed to DataRow() are one above Qt's,
 * which start at 0.
 */
#include "shell/advcolumngrid.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <climits>
#include <exception>

#include "platform/settings.h"
#include "shell/gridfiltering.h"
#include "shell/gridheader.h"
#include "shell/gridmodel.h"

namespace {

// The editors of combo columns: a drop-down list of the column's items, editable for an
// edit combo.
class ComboDelegate : public QStyledItemDelegate {
public:
    explicit ComboDelegate(KAdvColumnGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TGridColumn &column = grid_->Column(index.column());
        // Columns of other editor types get Qt's standard editor, so the two methods below go by
        // the type of the editor they are handed.
        if (column.Editor != TEditorType::edComboEdit && column.Editor != TEditorType::edComboList)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->addItems(column.ComboItems);
        box->setEditable(column.Editor == TEditorType::edComboEdit);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    KAdvColumnGrid *grid_;
};

} // namespace

KAdvColumnGrid::KAdvColumnGrid(QWidget *owner) : QTableView(owner), model_(new KGridModel(this))
{
    setModel(model_);
    // Comes before the connection to sectionResized below, which would otherwise be made to the
    // header replaced here.
    setHorizontalHeader(new KGridHeader(this));
    setItemDelegate(new ComboDelegate(this));
    verticalHeader()->setDefaultSectionSize(21);
    verticalHeader()->setMinimumSectionSize(1);
    // Every row has the same height: the view then never measures rows one by one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    AlarmColor = Color();
    savedColour_ = Color();
    // movingSection_ makes the nested signal from moveSection() return at once; without it,
    // putting the section back would count as another move.
    connect(verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int oldVisual, int newVisual) {
        if (movingSection_)
            return;
        // The header only shows the move; the rows themselves change places in the model.
        movingSection_ = true;
        verticalHeader()->moveSection(newVisual, oldVisual);
        // Dragging the top row to the third place arrives as 0 and 2: DataRow(1) and DataRow(3)
        // name the rows to move, and rowMoved(1, 3) goes out.
        MoveRow(DataRow(oldVisual + 1), DataRow(newVisual + 1));
        movingSection_ = false;
        // Listeners hear of the move once: the header's own signal also fires for the
        // section moved back above.
        emit rowMoved(oldVisual + 1, newVisual + 1);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!sizeKey_.isEmpty())
            SaveColumnSizes();
    });
}

KAdvColumnGrid::~KAdvColumnGrid() = default;

void KAdvColumnGrid::SetRowMoving(bool moving)
{
    rowMoving_ = moving;
    verticalHeader()->setSectionsMovable(moving);
}

// Copies the rectangle around the selection as tab-separated lines. A visible cell in it that is
// not selected leaves its field empty, so the columns stay aligned: with A selected in row 0,
// column 0, B in row 1, column 2, and column 1 hidden, the text is A, tab, line break, tab, B. An
// empty selection leaves the clipboard as it was.
void KAdvColumnGrid::CopySelectionToClipboard() const
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty())
        return;
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QModelIndex &index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    // The rows as shown (only those that pass the filter, in the order on screen) and the
    // columns shown.
    std::vector<int> columns;
    for (int c = left; c <= right; ++c)
        if (!isColumnHidden(c))
            columns.push_back(c);
    QString text;
    for (int r = top; r <= bottom; ++r) {
        const int row = DataRow(r + 1);
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('\t');
            if (selectionModel()->isSelected(model_->index(r, columns[i])))
                text += Cells(columns[i], row);
        }
        if (r < bottom)
            text += QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}

void KAdvColumnGrid::AutoSizeColumns() { resizeColumnsToContents(); }

// Takes effect at once: a column resized between this call and LoadColumnSizes() overwrites the
// stored widths, so load before changing columns. An empty key turns storing off.
void KAdvColumnGrid::SetColumnSizeKey(const QString &key, const QString &section)
{
    sizeKey_ = key;
    sizeSection_ = section;
}

void KAdvColumnGrid::SaveColumnSizes() const
{
    if (sizeKey_.isEmpty())
        return;
    platform::RegistryIni registry(sizeKey_);
    for (int c = 0; c < ColCount(); ++c)
        registry.WriteInteger(sizeSection_, QStringLiteral("Col%1").arg(c), columnWidth(c));
    if (!registry.Flush())
        qWarning("Column widths could not be stored: %s", qPrintable(registry.ErrorString()));
}

void KAdvColumnGrid::LoadColumnSizes()
{
    if (sizeKey_.isEmpty())
        return;
    const QString key = sizeKey_;
    sizeKey_.clear();  // applying the widths must not store them again half-way
    {
        const platform::RegistryIni registry(key);
        for (int c = 0; c < ColCount(); ++c) {
            // A column with no stored width reads as -1, fails the range check and keeps the width
            // it has.
            const int width = registry.ReadInteger(sizeSection_, QStringLiteral("Col%1").arg(c), -1);
            if (width >= 0 && width <= 10000)
                setColumnWidth(c, width);
            FitTitle(c);  // a width stored when the column had a shorter title
        }
    }
    sizeKey_ = key;
}

// Widens but never narrows: with 80 pixels needed, a width of 50 becomes 80 and one of 120 stays.
void KAdvColumnGrid::FitTitle(int column)
{
    if (Column(column).Header.isEmpty())
        return;
    const int needed = horizontalHeader()->sectionSizeHint(column);
    if (columnWidth(column) < needed)
        setColumnWidth(column, needed);
}

void KAdvColumnGrid::keyPressEvent(QKeyEvent *event)
{
    // Exceptions must not pass through Qt's event handling, so a standard one ends here as a
    // warning, and the key still goes on to the table view.
    try {
        HelpKey(this, event, HelpContextTERVO);
        if (event->matches(QKeySequence::Copy)) {
            CopySelectionToClipboard();
            event->accept();
            // Returning keeps QTableView from handling the copy too, which would replace the
            // clipboard text with the current cell's.
            return;
        }
    } catch (const std::exception &e) {
        qWarning("Key on grid \"%s\" failed: %s", qPrintable(objectName()), e.what());
    }
    QTableView::keyPressEvent(event);
}
