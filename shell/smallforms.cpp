/*
 * Builds the small dialogs and a splash window in code and hands out one shared instance of each
 * form. An accessor such as frmScaleDlg() creates its form on first call, without a parent, and
 * later calls return the same object, so field values survive from one showing to the next. OK and
 * Cancel end a dialog through QDialog's accept and reject, which hide it rather than delete it,
 * and the chosen values stay in its public fields. The CSV dialog instead copies rows in and out
 * through Choose. The accessors need a living QApplication, and CleanupSmallForms must run before
 * that object goes.
 */
#include "shell/smallforms.h"

#include <QDateEdit>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <exception>

#include "controls/Klabelededit.h"
#include "platform/mainform.h"
#include "shell/advcolumngrid.h"

namespace {

const QString kProduct = QStringLiteral("Veltranix Analyzer Graphical User Interface");

// The program's picture: a blue gradient with the product name, drawn at any size.
QPixmap ProductPicture(const QSize &size, const QString &title)
{
    // A side of zero is raised to one pixel, because QPainter cannot paint on a null pixmap.
    QPixmap picture(size.expandedTo(QSize(1, 1)));
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0, QColor(16, 52, 112));
    gradient.setColorAt(1, QColor(70, 140, 210));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // The letters take a ninth of the height but at least 10 pixels: a picture 302 high gives 33,
    // one 96 high gives 10.
    font.setPixelSize(std::max(10, picture.height() / 9));
    font.setBold(true);
    painter.setFont(font);
    // The text area loses 10 pixels at either side and the bottom quarter of the height. For the
    // 302-pixel splash picture that is 75 rows, so the centred name sits above the middle, clear
    // of the bar and label along the bottom edge.
    painter.drawText(picture.rect().adjusted(10, 0, -10, -picture.height() / 4), Qt::AlignCenter | Qt::TextWordWrap,
                     title);
    return picture;
}

// Creates a push button owned by parent. The caption may hold an ampersand as a shortcut mark; it
// is stripped from the accessible name so that screen readers do not get it.
QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    return button;
}

// Lays the buttons out at the right: the leading stretch takes the spare width. The returned row
// has no parent yet, so the caller must pass it to addLayout, which takes ownership.
QHBoxLayout *ButtonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *button : buttons)
        row->addWidget(button);
    return row;
}

// Moves the dialog so that its middle lies on the middle of its parent, or of the main form when
// it has no parent. With no visible owner the position is left alone. An owner centred at (500,
// 400) and a dialog of 300 by 200 give a top left corner of (350, 300). It is called from
// showEvent, once the layout has given the dialog its size.
void CentreOnOwner(QWidget *dialog)
{
    QWidget *owner = dialog->parentWidget();
    if (!owner)
        owner = qobject_cast<QWidget *>(platform::MainForm());
    if (owner && owner->isVisible())
        dialog->move(owner->frameGeometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// QPointer turns null by itself when its form is destroyed elsewhere, so Instance then builds a
// new form instead of returning a dangling pointer.
QPointer<TfrmSplash> gSplash;
QPointer<TAboutForm> gAbout;
QPointer<TfrmDateRangeDlg> gDateRange;
QPointer<TfrmScaleDlg> gScale;
QPointer<TNewModbusDlg> gNewModbus;
QPointer<TfmCSVConfig> gCsvConfig;

// Returns the form in the slot, creating it when the slot is empty. The new form has no parent
// that would delete it, so Free has to.
template <class Form>
Form *Instance(QPointer<Form> &slot)
{
    if (!slot)
        slot = new Form;
    return slot;
}

// Deletes the form and empties the slot. Deleting null does nothing, so a form that was never
// opened, or was freed before, needs no check.
template <class Form>
void Free(QPointer<Form> &slot)
{
    delete slot.data();
    slot = nullptr;
}

} // namespace

// --- TfrmSplash --------------------------------------------------------------------------

TfrmSplash::TfrmSplash(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(kProduct);
    setAccessibleName(kProduct);
    // The size must be fixed before FormCreate runs, since the picture, label and bar are placed
    // from it.
    setFixedSize(411, 302);

    // Created first so that it lies lowest: later siblings stack above it, which keeps the bar and
    // label visible over the picture.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setAccessibleName(kProduct);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Loading progress"));
    ProgressBar1->setRange(0, 20);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Label1 = new QLabel(QStringLiteral("Loading Veltranix Desktop..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleName(QStringLiteral("Loading status"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    // The label lies on top of the picture; without its own background the gradient would show
    // through behind the text.
    Label1->setAutoFillBackground(true);

    Timer1.setInterval(10);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    // Needs all three child widgets, and the label's bold font as well, because the label's height
    // comes from its size hint.
    FormCreate();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// Places the label along the bottom edge, the bar directly above it and the picture behind both.
// With a label 20 high in the 302-pixel window, the label starts at 282 and the bar at 270.
void TfrmSplash::FormCreate()
{
    const int labelHeight = Label1->sizeHint().height() + 4;
    const int barHeight = 12;
    Image1->setGeometry(rect());
    Image1->setPixmap(ProductPicture(size(), kProduct));
    Label1->setGeometry(0, height() - labelHeight, width(), labelHeight);
    ProgressBar1->setGeometry(0, height() - labelHeight - barHeight, width(), barHeight);
}

// --- TAboutForm --------------------------------------------------------------------------

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setAccessibleName(QStringLiteral("About"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(ProductPicture(QSize(96, 96), QStringLiteral("V")));
    Image1->setAccessibleName(kProduct);
    lblProduct = new QLabel(kProduct + QStringLiteral(" 1.06"), this);
    lblProduct->setObjectName(QStringLiteral("lblProduct"));
    lblProduct->setAccessibleName(lblProduct->text());
    lblRelease = new QLabel(QStringLiteral("Release ID: Nov.14,2019"), this);
    lblRelease->setObjectName(QStringLiteral("lblRelease"));
    lblRelease->setAccessibleName(lblRelease->text());
    QPushButton *ok = Button(this, "OKButton", QStringLiteral("OK"));
    // Accepting hides the box and leaves it allocated, so the shared instance can be shown again.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lblProduct);
    texts->addWidget(lblRelease);
    texts->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(ButtonRow({ok}));
}

// --- TfrmDateRangeDlg --------------------------------------------------------------------

TfrmDateRangeDlg::TfrmDateRangeDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDateRangeDlg"));
    setWindowTitle(QStringLiteral("Select Date Range"));
    setAccessibleName(windowTitle());
    // Makes one date edit with a calendar popup, starting at the current date. That date is read
    // once, when the form is created: a later showing of the shared form has the dates last left
    // in the edits, not a new current date.
    auto makeDate = [this](const char *name, const QString &caption) {
        auto *edit = new QDateEdit(QDate::currentDate(), this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(caption);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QLocale::system().dateFormat(QLocale::LongFormat));
        return edit;
    };
    DateTime1 = makeDate("DateTime1", QStringLiteral("From"));
    DateTime2 = makeDate("DateTime2", QStringLiteral("To"));
    BitBtn1 = Button(this, "BitBtn1", QStringLiteral("OK"));
    BitBtn1->setDefault(true);
    btnCancel = Button(this, "btnCancel", QStringLiteral("Cancel"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    // Given as text, the caption becomes a label with the edit as its buddy, so the shortcut
    // letter F moves the focus to the edit; T does so for the row below.
    form->addRow(QStringLiteral("&From:"), DateTime1);
    form->addRow(QStringLiteral("&To:"), DateTime2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(ButtonRow({BitBtn1, btnCancel}));
}

// --- TfrmScaleDlg ------------------------------------------------------------------------

TfrmScaleDlg::TfrmScaleDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmScaleDlg"));
    setWindowTitle(QStringLiteral("Set Scale for Y-axis"));
    setAccessibleName(windowTitle());
    // Makes one required number edit that brings its own caption label. The colon and shortcut
    // mark are removed from the accessible name, so "Minimum:" is announced as "Minimum".
    auto makeEdit = [this](const char *name, const QString &caption, const QString &text) {
        auto *edit = new TKLabeledEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->EditLabel()->setText(caption);
        edit->setAccessibleName(QString(caption).remove(QLatin1Char(':')).remove(QLatin1Char('&')));
        edit->SetDataType(dtFloat);
        edit->Required = true;
        edit->setText(text);
        return edit;
    };
    ledMinY = makeEdit("ledMinY", QStringLiteral("Minimum:"), QStringLiteral("0"));
    ledMaxY = makeEdit("ledMaxY", QStringLiteral("Maximum:"), QStringLiteral("100"));
    btnOK = Button(this, "btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = Button(this, "btnCancel", QStringLiteral("Cancel"));
    // OK goes through btnOKClick and not straight to accept, so a rejected number keeps the dialog
    // open.
    connect(btnOK, &QPushButton::clicked, this, &TfrmScaleDlg::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    // The caption labels belong to the edits but still have to be put in the layout, each above
    // its own edit.
    for (TKLabeledEdit *edit : {ledMinY, ledMaxY}) {
        layout->addWidget(edit->EditLabel());
        layout->addWidget(edit);
    }
    layout->addLayout(ButtonRow({btnOK, btnCancel}));
}

// Checks the minimum first; if that fails, the maximum is not checked, so one error is reported at
// a time. The dialog is accepted when both checks return false.
void TfrmScaleDlg::btnOKClick()
{
    // Qt does not support exceptions that leave a slot, so one thrown by the checks is logged
    // here. accept() is then skipped and the dialog stays open for another try.
    try {
        // DoEdits reports a failure on the edit and returns true.
        if (ledMinY->DoEdits() || ledMaxY->DoEdits())
            return;
        accept();
    } catch (const std::exception &e) {
        qWarning("Scale dialog: %s", e.what());
    }
}

// Centres again at each showing, as the main window may have moved since the shared dialog was
// last open, and puts the focus on the minimum.
void TfrmScaleDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnOwner(this);
    ledMinY->setFocus(Qt::OtherFocusReason);
}

// --- TNewModbusDlg -----------------------------------------------------------------------

TNewModbusDlg::TNewModbusDlg(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint)
{
    // The customized window flags leave out the close button, so the title bar offers minimize and
    // maximize while the dialog is ended by its buttons or Esc.
    setObjectName(QStringLiteral("NewModbusDlg"));
    setWindowTitle(QStringLiteral("Create Modbus"));
    setAccessibleName(windowTitle());
    rgMBType = new QGroupBox(QStringLiteral("Modbus Protocol Type"), this);
    rgMBType->setObjectName(QStringLiteral("rgMBType"));
    rgMBType->setAccessibleName(rgMBType->title());
    auto *radios = new QVBoxLayout(rgMBType);
    // The order here fixes the numbers used by ItemIndex and SetItemIndex: 0 for "Enron", 1 for
    // "Modicon 16", 2 for "Modicon with Floating Point". Reordering the captions changes what a
    // stored or returned index means.
    for (const char *caption : {"Enron", "Modicon 16", "Modicon with Floating Point"}) {
        auto *radio = new QRadioButton(QString::fromLatin1(caption), rgMBType);
        // The size is read before the button is appended, so the names run from rgMBTypeItem0 to
        // rgMBTypeItem2 and match the indexes.
        radio->setObjectName(QStringLiteral("rgMBTypeItem%1").arg(Items.size()));
        radio->setAccessibleName(radio->text());
        radios->addWidget(radio);
        Items.push_back(radio);
    }
    SetItemIndex(0);
    btnOK = Button(this, "btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = Button(this, "btnCancel", QStringLiteral("Cancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rgMBType);
    layout->addLayout(ButtonRow({btnOK, btnCancel}));
}

// Returns the position of the checked radio button, or -1 when none is checked.
int TNewModbusDlg::ItemIndex() const
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

// Checks the button at index; radio buttons that share a parent exclude one another, so the
// previous one is cleared. An index out of range, such as -1 or 3, keeps the present choice.
void TNewModbusDlg::SetItemIndex(int index)
{
    if (index >= 0 && index < static_cast<int>(Items.size()))
        Items[static_cast<size_t>(index)]->setChecked(true);
}

// --- TfmCSVConfig ------------------------------------------------------------------------

TfmCSVConfig::TfmCSVConfig(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmCSVConfig"));
    setWindowTitle(QStringLiteral("CSV File Configuration"));
    setAccessibleName(windowTitle());
    AdvColGridCSVConfig = new KAdvColumnGrid(this);
    AdvColGridCSVConfig->setObjectName(QStringLiteral("AdvColGridCSVConfig"));
    AdvColGridCSVConfig->setAccessibleName(QStringLiteral("Log columns"));
    // The keys "LogName" and "Enable" are looked up again in FormShow and SaveExitClick, so they
    // must be changed in all three places together. AddColumn's results are used as column indexes
    // just below.
    const int name = AdvColGridCSVConfig->AddColumn(QStringLiteral("LogName"), QStringLiteral("Log Name"), 200);
    const int enable =
        AdvColGridCSVConfig->AddColumn(QStringLiteral("Enable"), QStringLiteral("Enable Output to CSV File"), 200);
    // Neither column gets a cell editor: the name is for reading, and the tick is a check box that
    // FormShow adds.
    AdvColGridCSVConfig->Column(name).Editor = TEditorType::edNone;
    AdvColGridCSVConfig->Column(enable).Editor = TEditorType::edNone;
    AdvColGridCSVConfig->verticalHeader()->hide();
    AdvColGridCSVConfig->verticalHeader()->setDefaultSectionSize(21);
    // The doubled ampersand shows as a single one on the button and marks no shortcut.
    SaveExit = Button(this, "SaveExit", QStringLiteral("Save && Exit"));
    connect(SaveExit, &QPushButton::clicked, this, &TfmCSVConfig::SaveExitClick);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(AdvColGridCSVConfig, 1);
    layout->addLayout(ButtonRow({SaveExit}));
    resize(440, 360);
}

// Fills the grid from Items, one row for each item in the same order. Row 0 is the header, so
// Items[0] belongs in row 1, and SaveExitClick relies on that offset. With no items the grid is
// just cleared.
void TfmCSVConfig::FormShow()
{
    KAdvColumnGrid *grid = AdvColGridCSVConfig;
    const int name = grid->ColumnByName(QStringLiteral("LogName"));
    const int enable = grid->ColumnByName(QStringLiteral("Enable"));
    grid->ClearNormalRows();
    for (const Config_item &item : Items) {
        // An empty first data row is used before rows are appended.
        const bool reuse = grid->RowCount() == 2 && grid->Cells(enable, 1).isEmpty() && !grid->HasCheckBox(enable, 1);
        // Two rows mean the header and one data row. That row is filled if it is still blank; once
        // the first item has put a check box there, the test fails and the second item gets a new
        // row.
        if (!reuse)
            grid->AddRow();
        const int row = grid->RowCount() - 1;
        grid->SetCells(name, row, QString::fromStdString(item.Name));
        grid->AddCheckBox(enable, row, item.Selected);
    }
}

// Copies the ticks back by position: item i is read from row i + 1, past the header. The rows must
// therefore still be in the order in which FormShow wrote them.
void TfmCSVConfig::SaveExitClick()
{
    const int enable = AdvColGridCSVConfig->ColumnByName(QStringLiteral("Enable"));
    for (size_t i = 0; i < Items.size(); ++i) {
        bool ticked = false;
        AdvColGridCSVConfig->GetCheckBoxState(enable, static_cast<int>(i) + 1, ticked);
        Items[i].Selected = ticked;
    }
    // Ends the exec() call in Choose with Accepted, after the ticks have been stored in Items.
    done(QDialog::Accepted);
}

// Works on a copy, so the caller's rows stay untouched when the dialog is closed in another way.
// Items has to be set before exec(), because showing the dialog fills the grid from it.
bool TfmCSVConfig::Choose(std::vector<Config_item> &rows)
{
    Items = rows;
    if (exec() != QDialog::Accepted)
        return false;
    rows = Items;
    return true;
}

// Rebuilds the grid at each showing, so ticks that were not saved do not come back the next time.
void TfmCSVConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnOwner(this);
    FormShow();
}

// --- the auto-created forms ----------------------------------------------------------------

TfrmSplash *frmSplash() { return Instance(gSplash); }
TAboutForm *AboutForm() { return Instance(gAbout); }
TfrmDateRangeDlg *frmDateRangeDlg() { return Instance(gDateRange); }
TfrmScaleDlg *frmScaleDlg() { return Instance(gScale); }
TNewModbusDlg *NewModbusDlg() { return Instance(gNewModbus); }
TfmCSVConfig *fmCSVConfig() { return Instance(gCsvConfig); }

// A later call of frmSplash() would create a new splash window.
void FreeSplash() { Free(gSplash); }

// Frees whichever forms exist. It must run while QApplication is alive, as widgets cannot outlive
// it.
void CleanupSmallForms()
{
    Free(gCsvConfig);
    Free(gNewModbus);
    Free(gScale);
    Free(gDateRange);
    Free(gAbout);
    Free(gSplash);
}
