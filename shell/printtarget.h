#pragma once
// Where a printout goes when the system has no printer: a PDF file the user names.
class QPrinter;

enum class PrintTarget { Printer, Pdf, Cancelled };

// With no printer on the system asks for a PDF file and directs the printer to it (Pdf),
// or answers Cancelled when the user cancelled; with a printer changes nothing (Printer).
PrintTarget PdfWhenNoPrinter(QPrinter &printer);
