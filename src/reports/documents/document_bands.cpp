/*
 * Turns page-unit rectangles into painted document bands. Each factory returns a TBandPainter
 * lambda that captures its picture and texts by value. The lambda is later called with the band's
 * rect and with the page number and page total. Pictures go through DrawPicture, whose returned
 * rect lets the footer and the letterhead place text beside the logo, or from the band's left edge
 * when there is no logo.
 */
#include "reports/documents/document_bands.h"

#include <QPainter>

#include <cmath>

namespace documents {

QFont UnitFont(double points, bool bold)
{
    QFont f(QString::fromLatin1(DocumentFontFamily));
    // Points are 1/72 inch, so the pixel size is points × UnitDpi / 72, rounded; 12 points becomes
    // UnitDpi / 6 pixels.
    f.setPixelSize(int(std::lround(points * UnitDpi / 72.0)));
    f.setBold(bold);
    return f;
}

namespace {

QRectF DrawPicture(QPainter &p, const QImage &img, const QRectF &area)
{
    // A missing picture or an area with no height draws nothing and answers a zero-size rect at
    // the area's top-left, so callers that use its right edge fall back to the area's left.
    if (img.isNull() || area.height() <= 0)
        return QRectF(area.topLeft(), QSizeF(0, 0));
    QSizeF size = img.size();
    size.scale(area.size(), Qt::KeepAspectRatio);
    // The picture is left-aligned and centred vertically, and the scaled size never exceeds the
    // area in either direction.
    const QRectF target(area.left(), area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
    p.drawImage(target, img);
    return target;
}

} // namespace

TBandPainter LogoHeader(const QImage &logo)
{
    return [logo](QPainter &p, const QRectF &rect, int, int) { DrawPicture(p, logo, rect.adjusted(0, 0, 0, -Mm(2))); };
}

TBandPainter PageFooter(const QString &pageFormat, const QImage &logo, const QString &companyLine)
{
    return [=](QPainter &p, const QRectF &rect, int page, int total) {
        p.setPen(QPen(Qt::black, Mm(0.2)));
        p.drawLine(rect.topLeft() + QPointF(0, Mm(1)), rect.topRight() + QPointF(0, Mm(1)));
        const QRectF inner = rect.adjusted(0, Mm(2), 0, 0);
        const QRectF pic = DrawPicture(p, logo, QRectF(inner.left(), inner.top(), Mm(40), inner.height()));
        p.setFont(UnitFont(8));
        p.drawText(inner, Qt::AlignRight | Qt::AlignTop, pageFormat.arg(page).arg(total));
        const QRectF middle(pic.right() + Mm(2), inner.top() + Mm(5), inner.right() - pic.right() - Mm(4), Mm(5));
        p.setFont(UnitFont(7.5));
        p.drawText(middle, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, companyLine);
    };
}

TBandPainter Letterhead(const QImage &logo, const QStringList &lines)
{
    return [=](QPainter &p, const QRectF &rect, int, int) {
        const QRectF pic = DrawPicture(p, logo, QRectF(rect.left(), rect.top(), Mm(45), rect.height() - Mm(3)));
        double y = rect.top();
        const double x = pic.width() > 0 ? pic.right() + Mm(4) : rect.left();
        for (int i = 0; i < lines.size(); ++i) {
            p.setFont(UnitFont(i == 0 ? 12 : 8, i == 0));
            const double h = Mm(i == 0 ? 6 : 4);
            p.drawText(QRectF(x, y, rect.right() - x, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       lines[i]);
            y += h;
        }
        p.setPen(QPen(Qt::black, Mm(0.3)));
        p.drawLine(QPointF(rect.left(), rect.bottom() - Mm(1)), QPointF(rect.right(), rect.bottom() - Mm(1)));
    };
}

}  // namespace documents
