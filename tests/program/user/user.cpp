// A stand-in user for tests that run the real Korrin executable as a child process. It is a
// Qt input plugin (a "generic" plugin, the kind that gives a platform its input devices),
// loaded into the program by QT_QPA_GENERIC_PLUGINS=korrinuser with QT_PLUGIN_PATH naming the
// folder above its own: the program runs its own main and nothing of it is changed for the
// test. The user acts through the platform's key and mouse events on the program's widgets
// (QTest), taking the steps in KORRIN_USER, separated by ';':
//   logon          clicks "Logon" and answers "Read Only" to the mode question
//   update=<word>  clicks "Logon", answers "Update" and gives the password
//   tab=<caption>  clicks the page tab of that caption
//   saveas=<file>  clicks "Save As" and types the file's name into the file dialog
//   exit           clicks "Exit"
// It answers every message box (Yes where it has one, else OK) and writes on its standard
// output what it did and each box's text ("box: <text>", line breaks as "\n"), so the test
// reads what the user was told. A user that can do nothing for a long while (no window came
// or went, no step could be taken, none of its answers ran) says what is in front of it
// ("stuck: ...") and ends the program with status 3, so the test fails at once with what
// the user saw.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

void Say(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QString OneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// Ticks without progress after which the user gives up: at least 45 s (a tick comes every
// 50 ms at the most, and less often on a loaded machine), far longer than a logon to the
// simulated analyzer takes in the sanitizer build with a dozen programs running at once.
// KORRIN_USER_PATIENCE gives another number of ticks.
constexpr int kGiveUpTicks = 900;

class User : public QObject {
public:
    User()
    {
        steps_ = qEnvironmentVariable("KORRIN_USER").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        bool given = false;
        const int patience = qEnvironmentVariableIntValue("KORRIN_USER_PATIENCE", &given);
        patience_ = given && patience > 0 ? patience : kGiveUpTicks;
        tick_.setInterval(50);
        connect(&tick_, &QTimer::timeout, this, [this] { Act(); });
        tick_.start();
    }

protected:
    // An answered window that hides may be shown again (the program keeps its access
    // dialogs): it is then a new question.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            answered_.removeIf([watched](const QPointer<QWidget> &window) { return !window || window == watched; });
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    static QMainWindow *MainWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("FormMain") && widget->isVisible())
                return qobject_cast<QMainWindow *>(widget);
        return nullptr;
    }
    // The tool button that shows the window's action, as the user sees it.
    static QWidget *ToolButton(QMainWindow *window, const char *action)
    {
        auto *item = window->findChild<QAction *>(QString::fromLatin1(action));
        if (!item)
            return nullptr;
        for (QToolBar *bar : window->findChildren<QToolBar *>())
            if (QWidget *button = bar->widgetForAction(item))
                return button;
        return nullptr;
    }

    // When an act counts as done. An answer is done once it starts: what it opens (a file
    // dialog its overwrite question) is answered in turn. A click is done once it has
    // returned: the next step waits until what the click started (a logon, a save) ended.
    enum class Done { Started, Returned };
    // Runs an act once this tick has ended: a timer's tick does not come again while its own
    // handler runs, and an act may open the next window with its own loop, which the ticks
    // must go on answering. `count` stays above zero until the act is done, or dropped
    // because its window closed or went in the meantime: the call is queued on the user
    // itself, so Qt never drops it with the window and leaves the user waiting on it.
    void Later(QWidget *target, int &count, Done done, std::function<void()> act)
    {
        ++count;
        QTimer::singleShot(0, this, [this, &count, done, target = QPointer<QWidget>(target), act = std::move(act)] {
            if (!target || !target->isVisible()) {
                --count;
                Say(QStringLiteral("closed before the user's act ran"));
                return;
            }
            idleTicks_ = 0;
            if (done == Done::Started)
                --count;
            act();
            if (done == Done::Returned)
                --count;
            idleTicks_ = 0;
        });
    }
    // A window in front answered: not answered again while it stays shown, however long it
    // takes to close.
    void Answering(QWidget *window, std::function<void()> act)
    {
        answered_.append(window);
        window->installEventFilter(this);
        Later(window, pending_, Done::Started, std::move(act));
    }

    // Clicks the tool button once this tick has ended; what the click starts (a logon, a
    // save) runs its own loops, in which the ticks go on answering the windows it opens.
    bool Click(QMainWindow *window, const char *action)
    {
        QWidget *button = ToolButton(window, action);
        if (!button || !button->isEnabled() || !button->isVisible()) {
            if (waitingFor_ != action)
                Say(QStringLiteral("waiting for: %1").arg(QLatin1String(action)));
            waitingFor_ = action;
            return false;
        }
        waitingFor_ = nullptr;
        Say(QStringLiteral("click: %1").arg(QLatin1String(action)));
        Later(button, clicking_, Done::Returned, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        return true;
    }

    bool ClickTab(QMainWindow *window, const QString &caption)
    {
        for (QTabBar *bar : window->findChildren<QTabBar *>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i).trimmed() == caption && bar->isTabVisible(i) && bar->isTabEnabled(i)) {
                    Say(QStringLiteral("tab: ") + caption);
                    Later(bar, clicking_, Done::Returned, [bar, i] {
                        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    });
                    return true;
                }
        return false;
    }

    // A modal window in front: answered as the steps say, unless it already was. True when
    // there was one.
    bool Answer(QWidget *modal)
    {
        if (!modal)
            return false;
        if (answered_.contains(modal))
            return true;  // closing after its answer, or a question of its own in front of it
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            Say(QStringLiteral("box: ") + OneLine(box->text()));
            QAbstractButton *button = box->button(QMessageBox::Yes);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                Answering(box, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            return true;
        }
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (fileName_.isEmpty() || !name) {
                Say(QStringLiteral("file dialog: nothing to type"));
                Answering(files, [files] { QTest::keyClick(files, Qt::Key_Escape); });
                return true;
            }
            Say(QStringLiteral("type: ") + fileName_);
            Answering(files, [name, text = fileName_] {
                name->selectAll();
                QTest::keyClicks(name, text);
                QTest::keyClick(name, Qt::Key_Return);
            });
            fileName_.clear();
            return true;
        }
        if (modal->objectName() == QLatin1String("UpdModeDlg")) {
            const bool update = !password_.isEmpty();
            Say(update ? QStringLiteral("mode: Update") : QStringLiteral("mode: Read Only"));
            QPushButton *button =
                modal->findChild<QPushButton *>(update ? QStringLiteral("btnUpdate") : QStringLiteral("btnReadOnly"));
            Answering(modal, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            return true;
        }
        if (modal->objectName() == QLatin1String("frmLogon")) {
            Say(QStringLiteral("password: given"));
            auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("ledPassword"));
            auto *ok = modal->findChild<QPushButton *>(QStringLiteral("btnOK"));
            Answering(modal, [edit, ok, text = password_] {
                QTest::keyClicks(edit, text);
                QTest::mouseClick(ok, Qt::LeftButton);
            });
            password_.clear();
            return true;
        }
        // Left alone: the user gives up on it once nothing else happens.
        if (modal != unexpected_) {
            unexpected_ = modal;
            Say(QStringLiteral("unexpected window: ") + modal->windowTitle());
        }
        return true;
    }

    void Act()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && !modal->isVisible())
            modal = nullptr;
        // Progress is what the user can tell: another window in front (the main window once
        // it is shown), the main window busy or free again, a step taken, the logon done, one
        // of its own acts run (Later).
        QMainWindow *window = MainWindow();
        QWidget *front = modal ? modal : window;
        const bool frontEnabled = front && front->isEnabled();
        if (front != front_ || frontEnabled != frontEnabled_ || steps_.size() != stepsLeft_ ||
            waitingForLogon_ != sawWaitingForLogon_) {
            front_ = front;
            frontEnabled_ = frontEnabled;
            stepsLeft_ = steps_.size();
            sawWaitingForLogon_ = waitingForLogon_;
            idleTicks_ = 0;
        } else if (++idleTicks_ >= patience_) {
            GiveUp(modal);
        }
        if (pending_ > 0)
            return;  // the last answer has not run yet
        if (!Answer(modal))
            Step(window);
    }

    // Says what is in front and ends the program: the test then fails with it at once.
    [[noreturn]] void GiveUp(QWidget *modal) const
    {
        QString seen;
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            seen = QStringLiteral("box: ") + OneLine(box->text());
        else if (modal)
            seen = QStringLiteral("%1 \"%2\"").arg(QLatin1String(modal->metaObject()->className()), modal->windowTitle());
        else if (QMainWindow *window = MainWindow())
            seen = window->isEnabled() ? QStringLiteral("the main window") : QStringLiteral("the main window, disabled");
        else
            seen = QStringLiteral("no window");
        if (waitingForLogon_)
            seen += QStringLiteral(", waiting for the logon");
        else if (!steps_.isEmpty())
            seen += QStringLiteral(", next step: ") + steps_.first();
        if (pending_ > 0 || clicking_ > 0)
            seen += QStringLiteral(", an answer or click still running");
        Say(QStringLiteral("stuck: ") + seen);
        std::_Exit(3);
    }

    // The next step, once the click of the last one has been handled whole.
    void Step(QMainWindow *window)
    {
        if (!window || !window->isEnabled() || clicking_ > 0)
            return;
        if (waitingForLogon_) {
            if (ToolButton(window, "tbtnLogoff") && ToolButton(window, "tbtnLogoff")->isEnabled()) {
                Say(QStringLiteral("logged on"));
                waitingForLogon_ = false;
            }
            return;
        }
        if (steps_.isEmpty())
            return;
        const QString step = steps_.first();
        if (step == QLatin1String("logon") || step.startsWith(QLatin1String("update="))) {
            password_ = step.startsWith(QLatin1String("update=")) ? step.mid(7) : QString();
            if (!Click(window, "tbtnLogon"))
                return;
            waitingForLogon_ = true;
        } else if (step.startsWith(QLatin1String("tab="))) {
            if (!ClickTab(window, step.mid(4)))
                return;
        } else if (step.startsWith(QLatin1String("saveas="))) {
            fileName_ = step.mid(7);
            if (!Click(window, "tbtnSaveAs"))
                return;
        } else if (step == QLatin1String("exit")) {
            if (!Click(window, "tbtnExit"))
                return;
        } else {
            Say(QStringLiteral("unknown step: ") + step);
        }
        steps_.removeFirst();
    }

    QStringList steps_;
    QTimer tick_;
    QString fileName_;
    QString password_;
    bool waitingForLogon_ = false;
    int clicking_ = 0;
    int pending_ = 0;
    const char *waitingFor_ = nullptr;
    QPointer<QWidget> unexpected_;
    QList<QPointer<QWidget>> answered_;  // windows answered and still shown
    // What the user saw at the last tick, and for how many ticks nothing changed.
    QPointer<QWidget> front_;
    bool frontEnabled_ = false;
    qsizetype stepsLeft_ = -1;
    bool sawWaitingForLogon_ = false;
    int idleTicks_ = 0;
    int patience_ = kGiveUpTicks;
};

class UserPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "user.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        return key == QLatin1String("korrinuser") ? new User : nullptr;
    }
};

} // namespace

#include "user.moc"
