// The Modbus page's print job: the map as the tree shows it, printed as the register
// listing on the printer the user chooses (or into a PDF file when there is no printer).
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QTreeWidget>

#include "controls/Klabelededit.h"
#include "controls/Ktreelist.h"
#include "pages/config/modbuspage.h"
#include "platform/dialogs.h"
#include "shell/printtarget.h"

// The iterator walks depth first, a parent before its children, so each heading row comes out
// ahead of the items under it and the listing keeps the order of the tree, collapsed nodes
// included.
std::vector<ModbusListingRow> TfraModbus::ListingRows() const
{
    std::vector<ModbusListingRow> rows;
    for (QTreeWidgetItemIterator it(tlModbus); *it; ++it) {
        const QTreeWidgetItem *node = *it;
        ModbusListingRow row;
        switch (TypeOf(node)) {
        case GroupNode:
            row.kind = ModbusListingRow::Group;
            row.caption = node->text(0);
            break;
        case SubgroupNode:
            row.kind = ModbusListingRow::Subgroup;
            row.caption = node->text(0);
            break;
        default:
            row.kind = ModbusListingRow::Item;
            // Columns follow the order ItemText writes: name, register, type, permission, value.
            // Column 1 is filled in by Renumber, so the print shows the number last worked out
            // there.
            row.registerText = node->text(1);
            row.name = node->text(0);
            row.type = node->text(2);
            row.permission = node->text(3);
            row.value = node->text(4);
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

bool TfraModbus::DefaultChoosePrinter(QPrinter &printer)
{
    // Without a printer the answer is settled here and no dialog opens: true when the PDF target
    // was taken, false for any other outcome, which ends the print.
    if (const PrintTarget target = PdfWhenNoPrinter(printer); target != PrintTarget::Printer)
        return target == PrintTarget::Pdf;
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
}

void TfraModbus::mnuPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(600);
    // A ChoosePrinter callback, when set, replaces the dialog altogether. A false answer ends the
    // job silently, so cancelling is not reported as an error.
    if (!(ChoosePrinter ? ChoosePrinter(printer) : DefaultChoosePrinter(printer)))
        return;
    ModbusListingTitle title{QStringLiteral("Modbus "), lblMBModeText->text(), ledAddress->text()};
    // The caption of the tab that hosts the page.
    for (QWidget *w = this; w; w = w->parentWidget()) {
        // QTabWidget keeps its pages in an inner stacked widget, so it is the grandparent of the
        // page it hosts. The walk goes upward until a tab widget knows the widget; if none does,
        // the caption stays unset.
        if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
            const int index = tabs->indexOf(w);
            if (index >= 0) {
                title.tabCaption = tabs->tabText(index);
                break;
            }
        }
    }
    if (!PrintModbusListing(printer, title, ListingRows()))
        platform::Dialogs().MessageDlg(QStringLiteral("The register listing could not be printed."),
                                       platform::MsgDlgType::Error, platform::mbOK);
}
