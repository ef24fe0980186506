#include "shell/advcolumngrid.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QXmlStreamWriter>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "shell/gridfilter.h"

namespace {

constexpr const char *kGridFormat = "KorrinGrid";
constexpr int kGridVersion = 1;
constexpr qint64 kMaxGridFileBytes = 256LL * 1024 * 1024;
constexpr int kMaxColumns = 1024;
constexpr int kMaxRows = 2000000;

[[noreturn]] void Fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

// Writes bytes through a temporary file renamed over the target.
void WriteWhole(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("Unable to write \"%1\": %2").arg(fileName, file.errorString()));
}

QString CsvField(const QString &text, QChar delimiter)
{
    const bool quote = text.contains(delimiter) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                       (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The editors of combo columns: a drop-down list of the column's items, editable for an
// edit combo.
class ComboDelegate : public QStyledItemDelegate {
public:
    explicit ComboDelegate(KAdvColumnGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TGridColumn &column = grid_->Column(index.column());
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

// --- KAdvColumnGrid ----------------------------------------------------------------------

KAdvColumnGrid::KAdvColumnGrid(QWidget *owner) : QTableView(owner), model_(new QStandardItemModel(0, 0, this))
{
    setModel(model_);
    setHorizontalHeader(new KGridHeader(this));
    setItemDelegate(new ComboDelegate(this));
    verticalHeader()->setDefaultSectionSize(21);
    verticalHeader()->setMinimumSectionSize(1);
    AlarmColor = Color();
    savedColour_ = Color();
    connect(verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int oldVisual, int newVisual) {
        if (movingSection_)
            return;
        // The header only shows the move; the rows themselves change places in the model.
        movingSection_ = true;
        verticalHeader()->moveSection(newVisual, oldVisual);
        MoveRow(oldVisual + 1, newVisual + 1);
        movingSection_ = false;
        // Listeners hear of the move once: the header's own signal also fires for the
        // section moved back above.
        emit rowMoved(oldVisual + 1, newVisual + 1);
    });
    // Filtering follows every change of a cell and every new row.
    connect(model_, &QStandardItemModel::itemChanged, this, &KAdvColumnGrid::CellChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (filterActive_)
            for (int r = first; r <= last; ++r)
                FilterRow(r + 1);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!sizeKey_.isEmpty())
            SaveColumnSizes();
    });
}

KAdvColumnGrid::~KAdvColumnGrid() = default;

int KAdvColumnGrid::AddColumn(const QString &name, const QString &header, int width)
{
    const int column = ColCount();
    SetColCount(column + 1);
    columns_[static_cast<size_t>(column)].Name = name;
    columns_[static_cast<size_t>(column)].Width = width;
    SetCells(column, 0, header);
    setColumnWidth(column, width);
    if (auto *title = model_->horizontalHeaderItem(column))
        title->setAccessibleText(header);
    return column;
}

int KAdvColumnGrid::ColCount() const { return static_cast<int>(columns_.size()); }

void KAdvColumnGrid::SetColCount(int count)
{
    count = std::clamp(count, 0, kMaxColumns);
    const int old = ColCount();
    columns_.resize(static_cast<size_t>(count));
    filters_.resize(static_cast<size_t>(count));
    model_->setColumnCount(count);
    for (int c = old; c < count; ++c) {
        RefreshHeader(c);
        setColumnWidth(c, columns_[static_cast<size_t>(c)].Width);
    }
}

TGridColumn &KAdvColumnGrid::Column(int column) { return columns_.at(static_cast<size_t>(column)); }

const TGridColumn &KAdvColumnGrid::Column(int column) const { return columns_.at(static_cast<size_t>(column)); }

int KAdvColumnGrid::ColumnByName(const QString &name) const
{
    for (int c = 0; c < ColCount(); ++c)
        if (columns_[static_cast<size_t>(c)].Name == name)
            return c;
    return -1;
}

int KAdvColumnGrid::RowCount() const { return model_->rowCount() + 1; }

void KAdvColumnGrid::SetRowCount(int count)
{
    model_->setRowCount(std::clamp(count, 1, kMaxRows) - 1);
}

void KAdvColumnGrid::AddRow() { SetRowCount(RowCount() + 1); }

void KAdvColumnGrid::RemoveRows(int row, int count)
{
    if (row < 1 || count <= 0 || row >= RowCount())
        return;
    model_->removeRows(row - 1, std::min(count, RowCount() - row));
}

QStandardItem *KAdvColumnGrid::Item(int column, int row) const
{
    if (column < 0 || column >= ColCount() || row < 1 || row >= RowCount())
        return nullptr;
    QStandardItem *item = model_->item(row - 1, column);
    if (!item) {
        item = new QStandardItem;
        item->setTextAlignment(columns_[static_cast<size_t>(column)].Alignment);
        if (columns_[static_cast<size_t>(column)].Editor == TEditorType::edNone)
            item->setEditable(false);
        model_->setItem(row - 1, column, item);
    }
    return item;
}

QString KAdvColumnGrid::Cells(int column, int row) const
{
    if (row == 0 && column >= 0 && column < ColCount())
        return columns_[static_cast<size_t>(column)].Header;
    if (column < 0 || column >= ColCount() || row < 1 || row >= RowCount())
        return {};
    const QStandardItem *item = model_->item(row - 1, column);
    return item ? item->text() : QString();
}

void KAdvColumnGrid::SetCells(int column, int row, const QString &text)
{
    if (row == 0 && column >= 0 && column < ColCount()) {
        columns_[static_cast<size_t>(column)].Header = text;
        RefreshHeader(column);
    } else if (QStandardItem *item = Item(column, row)) {
        item->setText(text);
    }
}

void KAdvColumnGrid::RefreshHeader(int column)
{
    model_->setHeaderData(column, Qt::Horizontal, columns_[static_cast<size_t>(column)].Header, Qt::DisplayRole);
}

void KAdvColumnGrid::MoveRow(int from, int to)
{
    if (from < 1 || to < 1 || from >= RowCount() || to >= RowCount() || from == to)
        return;
    const QList<QStandardItem *> items = model_->takeRow(from - 1);
    model_->insertRow(to - 1, items);
}

void KAdvColumnGrid::SetRowMoving(bool moving)
{
    rowMoving_ = moving;
    verticalHeader()->setSectionsMovable(moving);
}

void KAdvColumnGrid::AddCheckBox(int column, int row, bool checked)
{
    if (QStandardItem *item = Item(column, row)) {
        item->setCheckable(true);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

bool KAdvColumnGrid::HasCheckBox(int column, int row) const
{
    if (column < 0 || column >= ColCount() || row < 1 || row >= RowCount())
        return false;
    const QStandardItem *item = model_->item(row - 1, column);
    return item && item->isCheckable();
}

bool KAdvColumnGrid::GetCheckBoxState(int column, int row, bool &checked) const
{
    if (!HasCheckBox(column, row))
        return false;
    checked = model_->item(row - 1, column)->checkState() == Qt::Checked;
    return true;
}

void KAdvColumnGrid::SetCheckBoxState(int column, int row, bool checked)
{
    if (HasCheckBox(column, row))
        model_->item(row - 1, column)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int KAdvColumnGrid::GetComboItemIndex(int column, int row) const
{
    if (column < 0 || row < 0 || column >= ColCount())
        return -1;
    const TGridColumn &col = columns_[static_cast<size_t>(column)];
    if (col.Editor != TEditorType::edComboEdit && col.Editor != TEditorType::edComboList)
        return -1;
    return static_cast<int>(col.ComboItems.indexOf(Cells(column, row)));
}

// --- filters ---------------------------------------------------------------------------

void KAdvColumnGrid::SetFilter(int column, const QString &condition)
{
    if (column < 0 || column >= ColCount())
        return;
    filters_[static_cast<size_t>(column)] = condition;
    if (filterActive_)
        ApplyFilter();
}

QString KAdvColumnGrid::Filter(int column) const
{
    return column >= 0 && column < ColCount() ? filters_[static_cast<size_t>(column)] : QString();
}

void KAdvColumnGrid::ClearFilters()
{
    std::fill(filters_.begin(), filters_.end(), QString());
    ApplyFilter();
}

void KAdvColumnGrid::SetFilterActive(bool active)
{
    filterActive_ = active;
    ApplyFilter();
}

void KAdvColumnGrid::ApplyFilter()
{
    for (int row = 1; row < RowCount(); ++row)
        FilterRow(row);
}

void KAdvColumnGrid::FilterRow(int row)
{
    bool visible = true;
    for (int c = 0; filterActive_ && visible && c < ColCount(); ++c)
        visible = gridfilter::Matches(Cells(c, row), filters_[static_cast<size_t>(c)]);
    setRowHidden(row - 1, !visible);
}

void KAdvColumnGrid::CellChanged(QStandardItem *item)
{
    const int column = item->column();
    if (column < 0 || column >= ColCount())
        return;
    const TGridColumn &col = columns_[static_cast<size_t>(column)];
    if (item->isCheckable() && !col.CheckTrue.isEmpty()) {
        const QString text = item->checkState() == Qt::Checked ? col.CheckTrue : col.CheckFalse;
        if (item->text() != text)
            item->setText(text);  // changes the item again; the filter runs then
    }
    if (filterActive_)
        FilterRow(item->row() + 1);
}

bool KAdvColumnGrid::RowVisible(int row) const
{
    if (row == 0)
        return true;
    return row > 0 && row < RowCount() && !isRowHidden(row - 1);
}

void KAdvColumnGrid::SelectFilterItem(int column, int itemIndex)
{
    if (column < 0 || column >= ColCount())
        return;
    const std::vector<TFilterItem> &items = columns_[static_cast<size_t>(column)].FilterItems;
    if (itemIndex < 0 || itemIndex >= static_cast<int>(items.size()))
        return;
    const TFilterItem item = items[static_cast<size_t>(itemIndex)];
    QString condition = item.Condition;
    if (OnFilterSelect)
        OnFilterSelect(this, column, itemIndex, item.Name, condition);
    SetFilter(column, condition);
}

void KAdvColumnGrid::ShowFilterDropDown(int column)
{
    if (column < 0 || column >= ColCount() || columns_[static_cast<size_t>(column)].FilterItems.empty())
        return;
    try {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("FilterDropDown"));
        menu.setStyleSheet(QStringLiteral("QMenu { background-color: #A6CAF0; }"));
        const std::vector<TFilterItem> &items = columns_[static_cast<size_t>(column)].FilterItems;
        for (size_t i = 0; i < items.size(); ++i)
            menu.addAction(items[i].Name)->setData(static_cast<int>(i));
        const int x = horizontalHeader()->sectionViewportPosition(column);
        const QPoint below = horizontalHeader()->mapToGlobal(QPoint(x, horizontalHeader()->height()));
        if (QAction *chosen = menu.exec(below))
            SelectFilterItem(column, chosen->data().toInt());
    } catch (const std::exception &e) {
        platform::Dialogs().MessageDlg(QString::fromUtf8(e.what()), platform::MsgDlgType::Error, platform::mbOK);
    }
}

// --- files and exports -----------------------------------------------------------------

std::vector<int> KAdvColumnGrid::ShownRows() const
{
    std::vector<int> rows{0};
    for (int row = 1; row < RowCount(); ++row)
        if (RowVisible(row))
            rows.push_back(row);
    return rows;
}

std::vector<int> KAdvColumnGrid::ShownColumns() const
{
    std::vector<int> columns;
    for (int c = 0; c < ColCount(); ++c)
        if (!isColumnHidden(c))
            columns.push_back(c);
    return columns;
}

void KAdvColumnGrid::SaveToFile(const QString &fileName) const
{
    QJsonArray rows;
    QJsonArray checks;
    for (int row = 0; row < RowCount(); ++row) {
        QJsonArray cells;
        for (int c = 0; c < ColCount(); ++c) {
            cells.append(Cells(c, row));
            bool checked = false;
            if (GetCheckBoxState(c, row, checked))
                checks.append(QJsonArray{c, row, checked});
        }
        rows.append(cells);
    }
    const QJsonObject root{{QStringLiteral("format"), QString::fromLatin1(kGridFormat)},
                           {QStringLiteral("version"), kGridVersion},
                           {QStringLiteral("columns"), ColCount()},
                           {QStringLiteral("rows"), rows},
                           {QStringLiteral("checks"), checks}};
    WriteWhole(fileName, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

void KAdvColumnGrid::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Unable to open \"%1\": %2").arg(fileName, file.errorString()));
    if (file.size() > kMaxGridFileBytes)
        Fail(QStringLiteral("\"%1\" is too large for a grid file.").arg(fileName));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QString bad = QStringLiteral("\"%1\" is not a grid file: %2").arg(fileName);
    if (parseError.error != QJsonParseError::NoError)
        Fail(bad.arg(parseError.errorString()));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kGridFormat))
        Fail(bad.arg(QStringLiteral("no grid format mark")));
    if (root.value(QStringLiteral("version")).toInt() != kGridVersion)
        Fail(bad.arg(QStringLiteral("unknown version")));
    const int columns = root.value(QStringLiteral("columns")).toInt(-1);
    const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
    if (columns < 0 || columns > kMaxColumns)
        Fail(bad.arg(QStringLiteral("column count out of range")));
    if (rows.isEmpty() || rows.size() > kMaxRows)
        Fail(bad.arg(QStringLiteral("row count out of range")));
    std::vector<QStringList> cells;
    cells.reserve(static_cast<size_t>(rows.size()));
    for (const QJsonValue &row : rows) {
        const QJsonArray values = row.toArray();
        if (!row.isArray() || values.size() != columns)
            Fail(bad.arg(QStringLiteral("row %1 does not have %2 cells").arg(cells.size()).arg(columns)));
        QStringList texts;
        for (const QJsonValue &value : values) {
            if (!value.isString())
                Fail(bad.arg(QStringLiteral("a cell of row %1 is not text").arg(cells.size())));
            texts << value.toString();
        }
        cells.push_back(texts);
    }
    struct Check {
        int column, row;
        bool checked;
    };
    std::vector<Check> checks;
    for (const QJsonValue &value : root.value(QStringLiteral("checks")).toArray()) {
        const QJsonArray check = value.toArray();
        const int c = check.at(0).toInt(-1);
        const int r = check.at(1).toInt(-1);
        if (check.size() != 3 || c < 0 || c >= columns || r < 1 || r >= static_cast<int>(cells.size()) ||
            !check.at(2).isBool())
            Fail(bad.arg(QStringLiteral("a check box lies outside the grid")));
        checks.push_back(Check{c, r, check.at(2).toBool()});
    }

    // The whole file is valid: only now does the grid change.
    model_->setRowCount(0);
    SetColCount(columns);
    SetRowCount(static_cast<int>(cells.size()));
    for (int r = 0; r < static_cast<int>(cells.size()); ++r)
        for (int c = 0; c < columns; ++c)
            SetCells(c, r, cells[static_cast<size_t>(r)][c]);
    for (const Check &check : checks)
        AddCheckBox(check.column, check.row, check.checked);
    ApplyFilter();
}

void KAdvColumnGrid::SaveToCSV(const QString &fileName, QChar delimiter) const
{
    QString text;
    const std::vector<int> columns = ShownColumns();
    for (int row : ShownRows()) {
        QStringList fields;
        for (int c : columns)
            fields << CsvField(Cells(c, row), delimiter);
        text += fields.join(delimiter) + QStringLiteral("\r\n");
    }
    WriteWhole(fileName, text.toUtf8());
}

void KAdvColumnGrid::SaveToXLS(const QString &fileName, const QString &sheetName) const
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    const QString ns = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    xml.writeDefaultNamespace(ns);
    xml.writeNamespace(ns, QStringLiteral("ss"));
    xml.writeStartElement(ns, QStringLiteral("Workbook"));
    xml.writeStartElement(ns, QStringLiteral("Worksheet"));
    xml.writeAttribute(ns, QStringLiteral("Name"), sheetName);
    xml.writeStartElement(ns, QStringLiteral("Table"));
    const std::vector<int> columns = ShownColumns();
    for (int c : columns) {
        xml.writeEmptyElement(ns, QStringLiteral("Column"));
        xml.writeAttribute(ns, QStringLiteral("Width"), QString::number(columnWidth(c) * 3 / 4));
    }
    for (int row : ShownRows()) {
        xml.writeStartElement(ns, QStringLiteral("Row"));
        for (int c : columns) {
            const QString text = Cells(c, row);
            double number = 0;
            const bool numeric = row > 0 && platform::TryStrToFloat(text, number);
            xml.writeStartElement(ns, QStringLiteral("Cell"));
            xml.writeStartElement(ns, QStringLiteral("Data"));
            xml.writeAttribute(ns, QStringLiteral("Type"), numeric ? QStringLiteral("Number") : QStringLiteral("String"));
            xml.writeCharacters(text);
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    WriteWhole(fileName, bytes);
}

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
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        if (isRowHidden(r))
            continue;
        QStringList fields;
        for (int c = left; c <= right; ++c)
            fields << (selectionModel()->isSelected(model_->index(r, c)) ? Cells(c, r + 1) : QString());
        lines << fields.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void KAdvColumnGrid::AutoSizeColumns() { resizeColumnsToContents(); }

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
        qWarning("Column widths could not be stored in %s", qPrintable(registry.FileName()));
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
            const int width = registry.ReadInteger(sizeSection_, QStringLiteral("Col%1").arg(c), -1);
            if (width >= 0 && width <= 10000)
                setColumnWidth(c, width);
        }
    }
    sizeKey_ = key;
}

// --- the control protocol ----------------------------------------------------------------

QColor KAdvColumnGrid::Color() const { return palette().color(QPalette::Base); }

void KAdvColumnGrid::SetColor(const QColor &colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

void KAdvColumnGrid::FireBeforePostEvent(bool &canPost)
{
    canPost = true;
    if (BeforePost)
        BeforePost(this, canPost);
}

void KAdvColumnGrid::DoBeforePost(platform::TMessage &message)
{
    bool canPost = true;
    FireBeforePostEvent(canPost);
    if (!canPost)
        message.Result = 1;
}

void KAdvColumnGrid::Dispatch(platform::TMessage &message)
{
    try {
        if (message.Msg == platform::KM_BEFOREPOST)
            DoBeforePost(message);
    } catch (const std::exception &e) {
        // A failed handler must never let a save look successful.
        qWarning("KM_BEFOREPOST failed on grid \"%s\": %s", qPrintable(objectName()), e.what());
        message.Result = 1;
    } catch (...) {
        qWarning("KM_BEFOREPOST failed on grid \"%s\"", qPrintable(objectName()));
        message.Result = 1;
    }
}

QWidget *KAdvColumnGrid::FindMe() { return ShowParentForm(this); }

bool KAdvColumnGrid::CanTakeFocus() const
{
    return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
}

void KAdvColumnGrid::ReportError(const QString &text)
{
    Beep();
    if (Color() != AlarmColor)
        savedColour_ = Color();
    SetColor(AlarmColor);
    const bool inStatusBars = ShowControlError(this, FindMe(), text);
    if (CanTakeFocus()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString note = QStringLiteral("* Note:  Error applies to an item that is currently disabled.\n\nItem name:  ") +
                         objectName() + QStringLiteral("\nItem type:  ") +
                         QString::fromLatin1(metaObject()->className());
    // A null form has no status bars: the note always comes in a box below the grid.
    ShowControlError(this, nullptr, inStatusBars ? text + QStringLiteral("\n\n") + note : note);
}

bool KAdvColumnGrid::ReportWarning(const QString &text)
{
    Beep();
    if (Color() != AlarmColor)
        savedColour_ = Color();
    SetColor(AlarmColor);
    FindMe();
    const bool yes = platform::Dialogs().MessageDlg(text + QStringLiteral("\n\nContinue?"), platform::MsgDlgType::Warning,
                                                    platform::mbYesNo, 0) == platform::mrYes;
    if (yes)
        SetColor(savedColour_);
    setFocus(Qt::OtherFocusReason);
    return yes;
}

void KAdvColumnGrid::keyPressEvent(QKeyEvent *event)
{
    try {
        HelpKey(this, event, HelpContextTERVO);
        if (event->matches(QKeySequence::Copy)) {
            CopySelectionToClipboard();
            event->accept();
            return;
        }
    } catch (const std::exception &e) {
        qWarning("Key on grid \"%s\" failed: %s", qPrintable(objectName()), e.what());
    }
    QTableView::keyPressEvent(event);
}

// --- KGridHeader -------------------------------------------------------------------------

KGridHeader::KGridHeader(KAdvColumnGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

QRect KGridHeader::ArrowRect(const QRect &section) const
{
    const int size = std::min(12, section.height() - 4);
    return QRect(section.right() - size - 3, section.center().y() - size / 2, size, size);
}

void KGridHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int column = 0; column < grid_->ColCount(); ++column) {
        if (grid_->Column(column).FilterItems.empty() || isSectionHidden(column))
            continue;
        const QRect arrow = ArrowRect(QRect(sectionViewportPosition(column), 0, sectionSize(column), height()));
        // A column with a condition in force shows its arrow in blue.
        const QString condition = grid_->Filter(column);
        const bool filtered = !condition.isEmpty() && condition != QLatin1String("*");
        painter.setBrush(filtered ? QColor(0, 0, 255) : palette().color(QPalette::ButtonText));
        QPainterPath path;
        path.moveTo(arrow.left(), arrow.top() + arrow.height() / 3.0);
        path.lineTo(arrow.right(), arrow.top() + arrow.height() / 3.0);
        path.lineTo(arrow.center().x() + 0.5, arrow.bottom() - arrow.height() / 4.0);
        path.closeSubpath();
        painter.drawPath(path);
    }
}

void KGridHeader::mousePressEvent(QMouseEvent *event)
{
    const int column = logicalIndexAt(event->position().toPoint());
    if (column >= 0 && column < grid_->ColCount() && !grid_->Column(column).FilterItems.empty()) {
        const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
        if (ArrowRect(section).contains(event->position().toPoint())) {
            event->accept();
            grid_->ShowFilterDropDown(column);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}
