/*
 * Redirects the printer object to a PDF file when the system lists no printer, and touches it only
 * once the save dialog is confirmed.
 */
#include "shell/printtarget.h"

#include <QPrinter>
#include <QPrinterInfo>

#include "platform/dialogs.h"

PrintTarget PdfWhenNoPrinter(QPrinter &printer)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        return PrintTarget::Printer;
    platform::FileDialogSpec spec;
    spec.Title = QStringLiteral("Print to PDF");
    spec.Filter = QStringLiteral("PDF document (*.pdf)|*.pdf");
    spec.DefaultExt = QStringLiteral("pdf");
    if (!platform::Dialogs().SaveDialog(spec))
        return PrintTarget::Cancelled;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The dialog leaves the chosen name in the spec.
    printer.setOutputFileName(spec.FileName);
    return PrintTarget::Pdf;
}
