/*
 * Turns a date and time into the analyzer's 32-bit time token, either from the PC clock or from
 * two pickers. Showing the dialog fills the pickers and the token label from the clock; a change
 * in a picker recomputes Token, and the OK button computes it once more before it accepts. Both
 * sources pass through the same conversion of the page host, and a result of 0 keeps the dialog
 * open. The caller has to wait for the Accepted result before it uses Token.
 */
#include "pages/status/utimesyncdlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

#include "pages/common/pagehelpers.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/dialogs.h"

namespace {

uint32_t TokenOf(platform::TDateTime value)
{
    return pagehost::Host().DateToTimestampToken(value);
}

// Reads the clock at the moment of the call, so OK with the PC time chosen gives the time of the
// click, not the time the dialog was opened.
uint32_t NowToken()
{
    return TokenOf(platform::QDateTimeToDateTime(platform::CurrentClock().Now()));
}

} // namespace

TTimeSyncDlg::TTimeSyncDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TimeSyncDlg"));
    setWindowTitle(QStringLiteral("Set Analyzer Date & Time"));
    setModal(true);
    resize(330, 144);

    auto *main = new QVBoxLayout(this);
    rgSyncOption = new QGroupBox(QStringLiteral("Synchronization Option"), this);
    rgSyncOption->setObjectName(QStringLiteral("rgSyncOption"));
    auto *options = new QHBoxLayout(rgSyncOption);
    rbCurrentTime = new QRadioButton(QStringLiteral("Use Current PC Time"), rgSyncOption);
    rbCurrentTime->setObjectName(QStringLiteral("rgSyncOption0"));
    rbManualTime = new QRadioButton(QStringLiteral("Set Time Manually"), rgSyncOption);
    rbManualTime->setObjectName(QStringLiteral("rgSyncOption1"));
    // Set before the toggled signal is connected, so no handler runs here; the pickers are
    // disabled by hand below to match.
    rbCurrentTime->setChecked(true);
    options->addWidget(rbCurrentTime);
    options->addWidget(rbManualTime);
    main->addWidget(rgSyncOption);

    auto *pickers = new QHBoxLayout;
    dtDate = new QDateEdit(this);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    dtDate->setAccessibleName(QStringLiteral("Date"));
    dtDate->setCalendarPopup(true);
    dtDate->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    // The analyzer's clock counts the years 2000 to 2063.
    dtDate->setDateRange(QDate(2000, 1, 1), QDate(2063, 12, 31));
    dtTime = new QTimeEdit(this);
    dtTime->setObjectName(QStringLiteral("dtTime"));
    dtTime->setAccessibleName(QStringLiteral("Time"));
    dtDate->setEnabled(false);
    dtTime->setEnabled(false);
    pickers->addWidget(dtDate, 1);
    pickers->addWidget(dtTime);
    main->addLayout(pickers);

    auto *tokenRow = new QHBoxLayout;
    labToken = new QLabel(QStringLiteral("0000000000"), this);
    labToken->setObjectName(QStringLiteral("labToken"));
    labToken->setAccessibleName(QStringLiteral("Modbus Time Token"));
    labToken->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *tokenCaption = new QLabel(QStringLiteral("Modbus Time Token:"), this);
    tokenCaption->setBuddy(labToken);
    tokenRow->addWidget(tokenCaption);
    tokenRow->addWidget(labToken, 1);
    main->addLayout(tokenRow);

    ckDaylightSavings = new QCheckBox(QStringLiteral("Enable Daylight Savings"), this);
    ckDaylightSavings->setObjectName(QStringLiteral("ckDaylightSavings"));
    ckDaylightSavings->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Set Analyzer Time"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);

    // One button is enough to watch: the two exclude each other, so this one toggles on a change
    // in either direction. The connections come after the setup, which therefore computes no
    // token.
    connect(rbCurrentTime, &QRadioButton::toggled, this, [this] { rgSyncOptionClick(); });
    connect(dtDate, &QDateEdit::dateChanged, this, [this] { dtDateChange(); });
    connect(dtTime, &QTimeEdit::timeChanged, this, [this] { dtTimeChange(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TTimeSyncDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored. The user's entries must survive that, so the pickers are not refilled.
    if (!event->spontaneous())
        FormShow();
}

void TTimeSyncDlg::FormShow()
{
    // One reading serves date, time and token; with separate readings, a midnight in between could
    // mix two days.
    const QDateTime now = platform::CurrentClock().Now();
    // Setting the pickers runs their change handlers; the token of the moment wins.
    dtDate->setDate(now.date());
    dtTime->setTime(now.time());
    Token = TokenOf(platform::QDateTimeToDateTime(now));
    ShowToken();
}

// Switches the pickers but leaves Token and its label alone; btnOkClick works out the token for
// the option then chosen.
void TTimeSyncDlg::rgSyncOptionClick()
{
    const bool manual = rbManualTime->isChecked();
    dtDate->setEnabled(manual);
    dtTime->setEnabled(manual);
}

uint32_t TTimeSyncDlg::PickedToken() const
{
    const platform::TDateTime date = platform::QDateTimeToDateTime(QDateTime(dtDate->date(), QTime(0, 0)));
    const platform::TDateTime time = platform::QDateTimeToDateTime(dtTime->dateTime());
    // The time picker carries a date of its own, which would be added to the chosen day if its
    // whole days stayed in. For 18:00 the remaining fraction is 0.75, added to the whole day
    // number from dtDate.
    const platform::TDateTime timeOfDay = time - std::floor(time);
    return TokenOf(std::floor(date) + timeOfDay);
}

void TTimeSyncDlg::ShowToken()
{
    labToken->setText(QString::number(Token));
}

void TTimeSyncDlg::dtDateChange()
{
    Token = PickedToken();
    ShowToken();
}

void TTimeSyncDlg::dtTimeChange()
{
    Token = PickedToken();
    ShowToken();
}

void TTimeSyncDlg::btnOkClick()
{
    Token = rbCurrentTime->isChecked() ? NowToken() : PickedToken();
    // Token 0 is no time: the date lies outside the years the analyzer's clock holds.
    if (Token == 0) {
        platform::Dialogs().MessageDlg(QStringLiteral("The analyzer's clock takes dates from the year 2000 to 2063."),
                                       platform::MsgDlgType::Error, platform::mbOK);
        // The dialog stays open for another try, and Token stays 0 until a picker changes or OK is
        // pressed again.
        return;
    }
    done(QDialog::Accepted);
}

void TTimeSyncDlg::btnCancelClick()
{
    // Token keeps the value computed last, so the dialog's result is what tells a cancel from an
    // OK.
    done(QDialog::Rejected);
}
