// Every page of the main window at its opening size (1005 x 740) and maximized on a
// 1280 x 1024 screen, with one stream and with four, logged on in update mode so that every
// control shows (the Factory page's code given too): no two shown controls of one parent
// overlap, every shown control lies inside the page's visible area (or inside a list or
// another scroll area of the page), captions and values are not cut.
// Every tab of a tab control on a page is looked at in turn. The grabs (of each page as it
// first shows) are left in the shots folder for a person to look at. On a comma-decimal
// desktop every page and tab shows its numbers with a decimal point.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <functional>

#include "program_fixture.h"
#include "support/clicktab.h"
#include "support/commalocale.h"
#include "support/grab.h"

namespace programtest {
namespace {

// The controls a user reads or works.
bool IsControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractScrollArea *>(w);
}

// The scroll area nearest above w, below the page's own scroller; null when none.
QAbstractScrollArea *InnerScrollArea(QWidget *w, QWidget *page)
{
    for (QWidget *p = w->parentWidget(); p && p != page; p = p->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p))
            return area;
    return nullptr;
}

QString Describe(const QWidget *w)
{
    QString text = w->property("text").toString();
    if (text.isEmpty())
        text = w->accessibleName();
    return QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(w->metaObject()->className()), w->objectName(), text);
}

// What a person would see wrong on the page shown: controls of one parent on top of each
// other, controls outside the visible part of the page or of their parents, cut texts.
QStringList Faults(QWidget *page, const QRect &visible)
{
    QStringList out;
    std::vector<QWidget *> controls;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(page) || !IsControl(w) || w->width() <= 1 || w->height() <= 1)
            continue;
        // A caption without text shows nothing.
        if (auto *label = qobject_cast<QLabel *>(w); label && label->text().isEmpty() && label->pixmap().isNull())
            continue;
        // Parts of another control (a combo box's edit, a list's cells) are that control's own.
        bool part = false;
        for (QWidget *p = w->parentWidget(); p && p != page && !part; p = p->parentWidget())
            part = IsControl(p) && !qobject_cast<QAbstractScrollArea *>(p);
        if (part || qobject_cast<QAbstractItemView *>(InnerScrollArea(w, page)))
            continue;
        controls.push_back(w);
    }
    for (QWidget *w : controls) {
        // Inside every parent up to the page (a parent clips what sticks out of it) ...
        const QRect own(QPoint(0, 0), w->size());
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            // What a scroll area's viewport holds scrolls into view.
            if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
                break;
            if (!p->rect().contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size()))) {
                out << Describe(w) + QStringLiteral(" sticks out of ") + Describe(p);
                break;
            }
            if (p == page || qobject_cast<QAbstractScrollArea *>(p))
                break;
        }
        // ... and inside the part of the page on screen, unless a scroll area of the page holds it.
        if (!InnerScrollArea(w, page) && !visible.contains(QRect(w->mapTo(page, QPoint(0, 0)), w->size())))
            out << Describe(w) + QStringLiteral(" lies outside the visible page");
        // Captions and values are not cut.
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() && label->pixmap().isNull() &&
                                                     label->sizeHint().width() > label->width() + 1)
            out << Describe(w) + QStringLiteral(" is cut");
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->sizeHint().width() > button->width() + 1)
            out << Describe(w) + QStringLiteral(" is cut");
        // A list's longest choice shows whole once chosen.
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            const int field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
            for (int i = 0; i < combo->count(); ++i)
                if (combo->fontMetrics().horizontalAdvance(combo->itemText(i)) > field) {
                    out << Describe(w) + QStringLiteral(" cuts its choice \"%1\"").arg(combo->itemText(i));
                    break;
                }
        }
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && !edit->text().isEmpty() && edit->echoMode() == QLineEdit::Normal) {
            const int needed = edit->fontMetrics().horizontalAdvance(edit->text()) + 6;
            if (needed > edit->width())
                out << Describe(w) + QStringLiteral(" cuts its value");
        }
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->parentWidget() != controls[j]->parentWidget())
                continue;
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                out << Describe(controls[i]) + QStringLiteral(" overlaps ") + Describe(controls[j]);
        }
    return out;
}

// Faults of every view of the page: each tab of each tab control under root shown in turn,
// and the tab controls on that tab visited the same way; faults tells what is wrong with
// the page as it shows.
using PageFaults = std::function<QStringList(QWidget *page)>;
QStringList FaultsOfEveryView(QWidget *page, QWidget *root, const PageFaults &faults, const QString &view)
{
    QStringList out;
    for (const QString &fault : faults(page))
        out << view + fault;
    for (QTabWidget *tabs : root->findChildren<QTabWidget *>()) {
        QWidget *p = tabs->parentWidget();
        while (p != root && !qobject_cast<QTabWidget *>(p))
            p = p->parentWidget();
        if (p != root || !tabs->isVisibleTo(page))
            continue;  // nested in another tab control under root: visited under its tab
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                continue;
            testsupport::ClickTabAt(tabs, i);
            QApplication::processEvents();
            if (tabs->currentIndex() == i)
                out << FaultsOfEveryView(page, tabs->widget(i), faults, view + tabs->tabText(i) + QStringLiteral(": "));
            else
                out << view + QStringLiteral("tab \"%1\" does not open").arg(tabs->tabText(i));
        }
        testsupport::ClickTabAt(tabs, shown);
        QApplication::processEvents();
    }
    return out;
}

// Every tab sheet of the main window, the Factory page (behind its access code) included.
const QStringList kPages = {
    QStringLiteral("TabSheetWW"),  QStringLiteral("TabSheetIOStatus"), QStringLiteral("TabAlarm"),
    QStringLiteral("TabSheetAV"),  QStringLiteral("TabAudit"),         QStringLiteral("TabGlobal"),
    QStringLiteral("TabStream"),   QStringLiteral("TabSheetIO"),       QStringLiteral("TabSheetIO2"),
    QStringLiteral("TabSheetOutput"), QStringLiteral("TabSequencer"),  QStringLiteral("TabPorts"),
    QStringLiteral("TabSheetMB"),  QStringLiteral("TabSheetAI"),       QStringLiteral("TabTimer1"),
    QStringLiteral("TabSheetFC"),  QStringLiteral("TabSheetBT"),
};

// The factory access code made the update-mode password, so the Factory page shows its
// controls once logged on.
void FactoryCodeIsThePassword()
{
    platform::RegistryIni(QStringLiteral("Korrin"))
        .WriteString(QStringLiteral("Access"), QStringLiteral("FactoryCodeMD5"),
                     platform::RegistryIni(QStringLiteral("Korrin"))
                         .ReadString(QStringLiteral("Access"), QStringLiteral("MasterPasswordMD5"), QString()));
}

// The parameter is the analyzer's stream count: four streams show every stream's boxes.
class PageLayout : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(PageLayout, EveryPageShowsAllItsControlsAtTheOpeningSizeAndMaximized)
{
    sim::SetPointNumber(model, DataBase::kStreamsId, GetParam() - 1);
    FactoryCodeIsThePassword();
    Logon();
    for (const QSize size : {QSize(1005, 740), QSize(1280, 1024)}) {
        QStringList checked;
        window->resize(size);
        QApplication::processEvents();
        ASSERT_EQ(window->size(), size);
        for (int tab = 0; tab < window->PageControl()->count(); ++tab) {
            if (!window->PageControl()->isTabVisible(tab))
                continue;
            QWidget *sheet = window->PageControl()->widget(tab);
            SCOPED_TRACE(QStringLiteral("%1 at %2 x %3").arg(window->PageControl()->tabText(tab)).arg(size.width())
                             .arg(size.height()).toStdString());
            // Every tab is in sight at both sizes, its whole caption shown.
            ASSERT_TRUE(testsupport::ClickTabAt(window->PageControl(), tab));
            QApplication::processEvents();
            ASSERT_EQ(window->PageControl()->currentWidget(), sheet);
            auto *scroller = sheet->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_TRUE(scroller);
            QWidget *page = scroller->widget();
            checked << sheet->objectName();
            // The Factory page took the code: its settings show, not only its notice.
            if (auto *notice = page->findChild<QWidget *>(QStringLiteral("Kcomment"))) {
                EXPECT_FALSE(notice->isVisibleTo(page));
            }
            // The window as it stands (a grab helper that fits the window to its contents would resize it).
            window->grab().save(testsupport::ShotsFolder() +
                                QStringLiteral("/layout_%1_%2x%3_%4streams.png")
                                    .arg(sheet->objectName()).arg(size.width()).arg(size.height()).arg(GetParam()));
            // The page fits: its own scroller shows everything without scrolling.
            const QRect visible(QPoint(0, 0), scroller->viewport()->size());
            EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
            QStringList faults =
                FaultsOfEveryView(page, page, [&visible](QWidget *shown) { return Faults(shown, visible); }, QString());
            faults.removeDuplicates();
            EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
        }
        EXPECT_EQ(checked, kPages);
    }
}

// Numbers written with a decimal comma among what a page shows (its edits, captions, boxes
// and the cells of its lists as their delegates show them); numbers with a decimal point
// are counted in points.
QStringList CommaDecimals(QWidget *page, int &points)
{
    static const QRegularExpression comma(QStringLiteral("\\d,\\d")), point(QStringLiteral("\\d\\.\\d"));
    QStringList out;
    const auto look = [&](const QWidget *w, const QString &text) {
        if (comma.match(text).hasMatch())
            out << Describe(w) + QStringLiteral(" shows \"%1\"").arg(text);
        points += point.match(text).hasMatch() ? 1 : 0;
    };
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(page))
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            look(w, edit->text());
        else if (auto *label = qobject_cast<QLabel *>(w))
            look(w, label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            look(w, button->text());
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            look(w, combo->currentText());
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            look(w, spin->text());
        else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const std::function<void(const QModelIndex &)> cells = [&](const QModelIndex &parent) {
                const QAbstractItemModel *m = view->model();
                for (int r = 0; r < std::min(m->rowCount(parent), 500); ++r)
                    for (int c = 0; c < m->columnCount(parent); ++c) {
                        const QModelIndex index = m->index(r, c, parent);
                        auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(index));
                        const QVariant value = index.data(Qt::DisplayRole);
                        look(w, delegate ? delegate->displayText(value, view->locale()) : value.toString());
                        if (c == 0)
                            cells(index);
                    }
            };
            cells(QModelIndex());
        }
    }
    return out;
}

// On a comma-decimal desktop every page shows its numbers with a decimal point, as the edits
// take them and the files hold them: one convention on every page.
TEST_F(ProgramTest, EveryPageShowsPointDecimalsOnACommaDecimalDesktop)
{
    testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.Ok()) << "no comma-decimal locale (the locales package and localedef make one)";
    FactoryCodeIsThePassword();
    Logon();
    QStringList faults, withPoints;
    for (int tab = 0; tab < window->PageControl()->count(); ++tab) {
        if (!window->PageControl()->isTabVisible(tab))
            continue;
        QWidget *sheet = window->PageControl()->widget(tab);
        ASSERT_TRUE(testsupport::ClickTabAt(window->PageControl(), tab));
        QApplication::processEvents();
        auto *scroller = sheet->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(scroller) << sheet->objectName().toStdString();
        int points = 0;
        const auto commas = [&points](QWidget *shown) { return CommaDecimals(shown, points); };
        faults << FaultsOfEveryView(scroller->widget(), scroller->widget(), commas, sheet->objectName() + QStringLiteral(": "));
        if (points > 0)
            withPoints << sheet->objectName();
    }
    faults.removeDuplicates();
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
    // The pages of live readings show decimals, so the look above had numbers to see.
    for (const char *page : {"TabSheetWW", "TabSheetIOStatus", "TabSheetAI"})
        EXPECT_TRUE(withPoints.contains(QLatin1String(page))) << page << " in " << withPoints.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Streams, PageLayout, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "Streams"; });

} // namespace
} // namespace programtest
