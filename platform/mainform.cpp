/*
 * Holds the form in a function-local static QPointer, which Qt empties when the form is destroyed.
 */
#include "mainform.h"

#include <QObject>
#include <QPointer>

namespace platform {

namespace {
QPointer<QObject> &Form()
{
    static QPointer<QObject> form;
    return form;
}
} // namespace

void SetMainForm(QObject *form) { Form() = form; }

QObject *MainForm() { return Form().data(); }

} // namespace platform
