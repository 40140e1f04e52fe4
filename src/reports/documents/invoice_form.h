#pragma once
// The issued invoice's fixed form: one routine draws one copy (framed boxes
// in millimetres) into a half or a full page. A full copy holds 46 row units
// of the line table, a half copy 8; a line longer than 44 characters takes
// two units.

#include "reports/documents/report_engine.h"

#include <functional>

class QPainter;
class QRectF;

namespace documents {

constexpr int FullCopyUnits = 46;
constexpr int HalfCopyUnits = 8;

struct TInvoiceForm
{
    std::function<QString(const QString &)> Value;  // a variable as printed
    TBandRows Rows;                                 // the line table, blank rows included
    // The currency after every amount of the footer ("лв." / "евро"), as the
    // invoice's date names it.
    QString Currency;
    // The leva equivalent of the total, printed under it when not empty.
    QString Equivalent;
};

// Draws one copy into rect (page units); original marks it "О Р И Г И Н А Л".
void PaintInvoiceCopy(QPainter &p, const QRectF &rect, const TInvoiceForm &form, bool original, bool full);

// Draws template page 1 to 5 of the invoice on an A4 sheet.
void PaintInvoicePage(QPainter &p, int templatePage, const TInvoiceForm &form);

}  // namespace documents
