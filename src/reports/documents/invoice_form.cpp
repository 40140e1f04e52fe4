/*
 * Draws the issued invoice form with QPainter. PaintInvoicePage splits an A4 page inside 10 mm
 * margins into one full copy or two half copies and calls PaintInvoiceCopy for each. A copy runs
 * top to bottom: title and number, recipient and supplier boxes, distance-selling data, line
 * table, totals and payment, signatures, remarks and the legal note. All of it goes through
 * TFormPainter, which turns millimetres from the copy's corner into page units. From the boxes
 * down, each section's top is computed from the one above, so a taller table or an extra line
 * moves everything below.
 */
#include "reports/documents/invoice_form.h"

#include "reports/documents/document_bands.h"
#include "reports/documents/document_rules.h"

#include <QPainter>

namespace documents {

namespace {

// These are the row heights of the line table; a line of weight 2 takes 6.8 mm.
constexpr double UnitMm = 3.4;     // one row unit of the line table
constexpr double LineMm = 3.3;     // one line of the header boxes
constexpr double HeaderRowMm = 4.5;

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

class TFormPainter
{
public:
    TFormPainter(QPainter &p, const QRectF &r) : p(p), r(r) {}

    // x, y, w, h in mm from the copy's corner.
    QRectF Box(double x, double y, double w, double h) const
    {
        return QRectF(r.left() + Mm(x), r.top() + Mm(y), Mm(w), Mm(h));
    }
    void Frame(double x, double y, double w, double h, double pen = 0.25)
    {
        p.setPen(QPen(Qt::black, Mm(pen)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(Box(x, y, w, h));
    }
    void Text(double x, double y, double w, double h, const QString &text, double pt = 7.5, bool bold = false,
              int align = Qt::AlignLeft | Qt::AlignVCenter)
    {
        p.setPen(Qt::black);
        p.setFont(UnitFont(pt, bold));
        p.drawText(Box(x, y, w, h), align | Qt::TextWordWrap, text);
    }
    // A label and its value on one line; answers where the value ended.
    double Pair(double x, double y, double w, const QString &label, const QString &value, double pt = 7.5)
    {
        p.setFont(UnitFont(pt));
        // The label's width is measured in the font about to be used and turned from page units
        // back to millimetres. That way the bold value starts right after the label and a space.
        const double lw = p.fontMetrics().horizontalAdvance(label + QLatin1Char(' ')) * 25.4 / UnitDpi;
        Text(x, y, lw, LineMm, label, pt);
        Text(x + lw, y, w - lw, LineMm, value, pt, true, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
        // Answers the end of the allotted width, not the end of the drawn text.
        return x + w;
    }

    QPainter &p;
    QRectF r;
};

} // namespace

void PaintInvoiceCopy(QPainter &p, const QRectF &rect, const TInvoiceForm &form, bool original, bool full)
{
    const auto v = form.Value;
    TFormPainter f(p, rect);
    const double W = rect.width() * 25.4 / UnitDpi;  // mm

    // Title and number.
    f.Text(0, 0, W, 7, S("Ф А К Т У Р А"), 14, true, Qt::AlignHCenter | Qt::AlignVCenter);
    if (original)
        f.Text(W - 60, 0, 60, 7, S("О Р И Г И Н А Л"), 10, true, Qt::AlignRight | Qt::AlignVCenter);
    f.Text(0, 7.5, 60, 5, S("№ ") + v(QStringLiteral("INOMER")), 10, true);
    f.Pair(62, 8.3, 40, S("Дата:"), v(QStringLiteral("IDATA")), 9);
    f.Pair(105, 8.3, W - 105, S("Място на издаване:"), v(QStringLiteral("IPLACE")), 8);
    QString notice;
    // Only the exact values "КРЕДИТНО" and "ДЕБИТНО" name a notice; any other value leaves the
    // notice type blank.
    if (v(QStringLiteral("NOTIFY")) == S("КРЕДИТНО"))
        notice = S("Кредитно известие");
    else if (v(QStringLiteral("NOTIFY")) == S("ДЕБИТНО"))
        notice = S("Дебитно известие");
    f.Pair(0, 12.5, 62, S("Тип известие:"), notice);
    f.Pair(62, 12.5, 43, S("към фактура №:"), v(QStringLiteral("INVNUM")));
    f.Pair(105, 12.5, W - 105, S("от дата:"), v(QStringLiteral("INVNOTIFDATE")));

    // Recipient and supplier.
    const double boxTop = 16.5, boxH = 30.6, half = (W - 2) / 2;
    // Two boxes of equal width with a 2 mm gap between them: half = (W − 2) / 2.
    f.Frame(0, boxTop, half, boxH);
    f.Frame(half + 2, boxTop, half, boxH);
    // The title takes the first line and label i goes on line i + 1. The values list must be at
    // least as long as the labels, because it is indexed by the labels' count.
    auto block = [&](double x, const char *title, const QStringList &labels, const QStringList &values) {
        f.Text(x + 1.5, boxTop + 0.3, half - 3, LineMm, S(title), 8, true);
        for (int i = 0; i < labels.size(); ++i)
            f.Pair(x + 1.5, boxTop + 0.3 + LineMm * (i + 1), half - 3, labels[i], values[i]);
    };
    // The recipient's numbers under their own labels: the VAT number (the
    // editor's "ИН по ЗДДС" field) and the identification number.
    block(0, "ПОЛУЧАТЕЛ", {QString(), S("ИН по ЗДДС"), S("ИН"), S("Гр./с/"), S("Улица, №"), S("МОЛ:")},
          {v(QStringLiteral("IFIRMPERSON")), v(QStringLiteral("IBULSTAT")), v(QStringLiteral("IDNUM")),
           v(QStringLiteral("ICITY")), v(QStringLiteral("IADDRESS")), v(QStringLiteral("IMOL"))});
    QStringList supplierLabels{QString(), S("ИН по ЗДДС"), S("ИН"), S("Гр./с/"), S("Улица, №"), S("МОЛ:")};
    QStringList supplierValues{v(QStringLiteral("CI_COMPANY")), v(QStringLiteral("CI_TAXNO")),
                               v(QStringLiteral("CI_BULSTAT")), v(QStringLiteral("CI_CITY")),
                               v(QStringLiteral("CI_ADDRESS")), v(QStringLiteral("CI_CLNAME"))};
    if (v(QStringLiteral("IN_CASH")) == QLatin1String("2")) {
        supplierLabels << QStringLiteral("IBAN:") << S("Банка:");
        supplierValues << v(QStringLiteral("BACCOUNT")) << v(QStringLiteral("BANK"));
    }
    block(half + 2, "ДОСТАВЧИК", supplierLabels, supplierValues);
    if (v(QStringLiteral("IN_CASH")) == QLatin1String("2"))  // beside the IBAN
        f.Pair(half + 2 + half * 0.62, boxTop + 0.3 + LineMm * 7, half * 0.38 - 1.5, QStringLiteral("BIC:"),
               v(QStringLiteral("BCODE")));

    // Distance selling.
    const double distTop = boxTop + boxH + 0.7;
    f.Text(0, distTop, 50, LineMm, S("Данни за дистанционна продажба"), 7.5, true);
    f.Pair(52, distTop, 45, S("Стойност:"), v(QStringLiteral("CASHSIZE")));
    f.Pair(97, distTop, 50, S("ЕИК/VAT:"), v(QStringLiteral("EIKVAT")));
    f.Pair(147, distTop, W - 147, S("Ставка /ДДС/%:"), v(QStringLiteral("DVAT")));

    // The line table.
    const double tableTop = distTop + LineMm + 0.8;
    struct Col
    {
        const char *Title;
        const char *Field;
        double Width;
        int Align;
    };
    const Col cols[] = {{"№", "NOMER", 9, Qt::AlignHCenter},
                        {"Наименавание на стоките/услугите", "DETAIL_TEXT", 0, Qt::AlignLeft},
                        {"Мярка", "DETAIL_MEAS", 16, Qt::AlignHCenter},
                        {"Количество", "DETAIL_QTY", 20, Qt::AlignRight},
                        {"Единична цена", "DETAIL_PRICE", 24, Qt::AlignRight},
                        {"Стойност", "DETAIL_SUM", 26, Qt::AlignRight}};
    // The fixed widths add to 95 mm; the description column, with width 0, takes what is left, W −
    // 95.
    double fixed = 0;
    for (const Col &c : cols)
        fixed += c.Width;
    const int units = full ? FullCopyUnits : HalfCopyUnits;
    int used = 0;
    for (const TBandRow &row : form.Rows)
        used += LineWeight(row.value(QStringLiteral("DETAIL_TEXT")));
    // The table is as tall as the copy's unit count or the lines' weighted units, whichever is
    // more. A long list therefore stretches the table and pushes the sections below down rather
    // than being cut.
    const double tableH = HeaderRowMm + UnitMm * std::max(units, used);
    f.Frame(0, tableTop, W, tableH);
    double x = 0;
    for (const Col &c : cols) {
        const double w = c.Width > 0 ? c.Width : W - fixed;
        f.Text(x + 0.8, tableTop, w - 1.6, HeaderRowMm, S(c.Title), 7, true, Qt::AlignHCenter | Qt::AlignVCenter);
        // A divider is drawn at each column's left edge except the first, where the frame already
        // runs.
        if (x > 0) {
            p.setPen(QPen(Qt::black, Mm(0.2)));
            p.drawLine(f.Box(x, tableTop, 0, 0).topLeft(), f.Box(x, tableTop + tableH, 0, 0).topLeft());
        }
        x += w;
    }
    // The header rule uses the 0.2 mm pen set for the last column's divider, because Text resets
    // the pen before that point.
    p.drawLine(f.Box(0, tableTop + HeaderRowMm, 0, 0).topLeft(), f.Box(W, tableTop + HeaderRowMm, 0, 0).topLeft());
    double y = tableTop + HeaderRowMm;
    for (const TBandRow &row : form.Rows) {
        // Each row is as tall as its weight, so a description over 44 characters gets a 6.8 mm row
        // to wrap into. Every cell is looked up by its column's field name.
        const double h = UnitMm * LineWeight(row.value(QStringLiteral("DETAIL_TEXT")));
        x = 0;
        for (const Col &c : cols) {
            const double w = c.Width > 0 ? c.Width : W - fixed;
            f.Text(x + 0.8, y, w - 1.6, h, row.value(QString::fromLatin1(c.Field)), 7.5, false,
                   c.Align | Qt::AlignVCenter);
            x += w;
        }
        y += h;
    }

    // Totals and payment.
    const double footTop = tableTop + tableH + 0.8;
    // The totals take the right 70 mm; the amount in words, the tax event date and the payment
    // method share the lines to its left.
    const double tx = W - 70;
    f.Pair(tx, footTop, 70, S("Всичко:"), v(QStringLiteral("TOTAL")) + QLatin1Char(' ') + form.Currency, 8);
    f.Pair(tx, footTop + LineMm, 70, S("ДДС____ %:"),
           v(QStringLiteral("SV")) + QStringLiteral("   ") + v(QStringLiteral("VAT")) + QLatin1Char(' ') + form.Currency, 8);
    f.Pair(tx, footTop + 2 * LineMm, 70, S("Общо:"), v(QStringLiteral("GROSS_TOTAL")) + QLatin1Char(' ') + form.Currency, 8);
    f.Pair(0, footTop, tx - 2, S(" Сума словом "), v(QStringLiteral("CASH_SPELL")));
    f.Pair(0, footTop + LineMm, tx - 2, S("Дата на данъчното събитие:"), v(QStringLiteral("ISELL_DATE")));
    QString payment;
    // IN_CASH "1" is cash and "2" is bank transfer, the same value that added the IBAN lines; any
    // other value leaves the method blank.
    if (v(QStringLiteral("IN_CASH")) == QLatin1String("1"))
        payment = S("В брой");
    else if (v(QStringLiteral("IN_CASH")) == QLatin1String("2"))
        payment = S("С банков превод");
    f.Pair(0, footTop + 2 * LineMm, tx - 2, S("Начин на плащане:"), payment);
    double footEnd = footTop + 3 * LineMm;
    // The equivalent line is added only when set, and it moves the signatures down by one line.
    if (!form.Equivalent.isEmpty()) {
        f.Text(0, footEnd, W, LineMm, form.Equivalent, 7.5, false,
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine);
        footEnd += LineMm;
    }

    // Received and issued by.
    const double signTop = footEnd + 1.2;
    f.Pair(0, signTop, 75, S(" Получил "), v(QStringLiteral("IRECIEVER")));
    f.Text(75, signTop, 40, LineMm, S("............ подпис"), 7);
    f.Pair(118, signTop, W - 118, S("Съставил:"), v(QStringLiteral("INVOICE_CREATOR")));
    f.Text(W - 30, signTop + LineMm, 30, LineMm, S("............ подпис"), 7);
    f.Pair(0, signTop + LineMm, 38, S("ЛК №"), v(QStringLiteral("ILKNO")));
    f.Pair(38, signTop + LineMm, 36, S("Изд. на "), v(QStringLiteral("ICRDPUB")));
    f.Pair(74, signTop + LineMm, 30, S("МВР:"), v(QStringLiteral("IMVR")));
    f.Pair(0, signTop + 2 * LineMm, 110, S("Пълномощно №"), v(QStringLiteral("LA_DATA")));

    // Remarks, each only when it applies.
    double ry = signTop + 3 * LineMm + 0.8;
    f.Text(0, ry, 60, LineMm, S(" Допълнителни забележки"), 7.5, true);
    ry += LineMm;
    // Each remark takes one single-line row and advances ry, so remarks stack in the order they
    // are tested below.
    auto remark = [&](const QString &text, const QString &detail) {
        f.Text(1, ry, W - 1, LineMm, text + QStringLiteral(" ") + detail, 6.5, false,
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
        ry += LineMm;
    };
    if (!v(QStringLiteral("NVDETAIL")).isEmpty())
        remark(S("Обстоятелства, определящи стоката като ново прев. средство при вътреобщностна доставка"),
               v(QStringLiteral("NVDETAIL")));
    if (v(QStringLiteral("NONCHARGE_VAT")) == QLatin1String("1"))
        remark(S("Основание за неначисляване на ДДС, когато рег. лице е посредник в тристранна операция "),
               S("чл. 28с(Е)(3) 77/388/ЕЕС"));
    if (!v(QStringLiteral("RQDETAIL")).isEmpty())
        remark(S("Данъкът е изискуем от получателя (нулева ставка) на основание"), v(QStringLiteral("RQDETAIL")));
    // The legal note sits seven lines below the signatures unless the remarks reach past that
    // point. Remarks start at signTop + 14.0 mm, so two remarks end at signTop + 20.6, above
    // signTop + 23.1. Only all three move the note, by 0.8 mm.
    const double legalTop = std::max(ry, signTop + 7 * LineMm);
    f.Text(0, legalTop, W, 3, S("Формулярът е съобразен с изискванията на ЗДДС - чл. 114 (ДВ бр. 63/2006 г.). "
                                "ППЗДДС. чл. 78 (ДВ бр. 76/2006г.) и ДОПК "),
           6, false, Qt::AlignHCenter | Qt::AlignVCenter);
}

void PaintInvoicePage(QPainter &p, int templatePage, const TInvoiceForm &form)
{
    const QSizeF a4 = A4().size(QPageSize::Millimeter);
    const double margin = 10;
    // Each half is half the inner height less 5 mm, which leaves a 10 mm band around the middle
    // for the cut line.
    const QRectF fullRect(Mm(margin), Mm(margin), Mm(a4.width() - 2 * margin), Mm(a4.height() - 2 * margin));
    const QRectF upper(fullRect.left(), fullRect.top(), fullRect.width(), fullRect.height() / 2 - Mm(5));
    const QRectF lower(fullRect.left(), fullRect.top() + fullRect.height() / 2 + Mm(5), fullRect.width(),
                       fullRect.height() / 2 - Mm(5));
    // Template page 1 is the marked original above an unmarked copy, and page 3 is an unmarked
    // upper half alone. Page 2 is a full marked original, and any other number is an unmarked full
    // page.
    switch (templatePage) {
    case 1:
        PaintInvoiceCopy(p, upper, form, true, false);
        p.setPen(QPen(Qt::gray, Mm(0.2), Qt::DashLine));
        p.drawLine(QPointF(fullRect.left(), fullRect.center().y()), QPointF(fullRect.right(), fullRect.center().y()));
        PaintInvoiceCopy(p, lower, form, false, false);
        break;
    case 3:
        PaintInvoiceCopy(p, upper, form, false, false);
        break;
    default:
        PaintInvoiceCopy(p, fullRect, form, templatePage == 2, true);
        break;
    }
}

}  // namespace documents
