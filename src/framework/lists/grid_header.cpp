/*
 * Draws a horizontal table header whose captions are split into stacked title levels, so that
 * upper cells can span several adjacent columns. The visible sections are collected in visual
 * order and their display captions are read from the model. The title helpers turn those captions
 * into cells, each with a first and last position, a level and a level span. paintEvent maps each
 * cell back to logical sections to get its pixel extent, and per-section painting is left empty so
 * that all drawing happens there. sizeHint derives the height from the same level count, and sort
 * markers and order numbers come from the model's custom header roles.
 */
#include "framework/lists/grid_header.h"

#include "framework/lists/grid_titles.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

TGridHeader::TGridHeader(QWidget *Parent) : QHeaderView(Qt::Horizontal, Parent)
{
    // Sections can be clicked and dragged into a new order. The built-in sort indicator is off
    // because paintEvent draws the markers itself from the model's roles.
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignCenter);
    setSectionResizeMode(QHeaderView::Interactive);
    // A minimum of 10 pixels lets the user narrow columns well below the style's default minimum.
    setMinimumSectionSize(10);
}

QList<int> TGridHeader::VisibleSections() const
{
    QList<int> out;
    // Walks visual positions rather than logical indices, so the list follows the order the user
    // dragged the columns into. Hidden sections are skipped, so a position in the returned list is
    // a visible position and not a logical index.
    for (int v = 0; v < count(); ++v) {
        const int l = logicalIndex(v);
        if (!isSectionHidden(l))
            out.append(l);
    }
    return out;
}

QStringList TGridHeader::VisibleCaptions(const QList<int> &Sections) const
{
    QStringList caps;
    // With no model every caption is an empty string, which keeps the list the same length as
    // Sections so that positions stay aligned.
    for (int l : Sections)
        caps << (model() ? model()->headerData(l, orientation(), Qt::DisplayRole).toString()
                         : QString());
    return caps;
}

int TGridHeader::Levels() const
{
    return TitleLevels(VisibleCaptions(VisibleSections()));
}

int TGridHeader::LevelHeight() const
{
    // One text line plus 6 pixels of padding; for example, a font 15 pixels high gives 21 pixels
    // per level.
    return fontMetrics().height() + 6;
}

// With two levels of 21 pixels this gives a height of 2*21+2 = 44. A header with no levels still
// reserves the height of one level.
QSize TGridHeader::sizeHint() const
{
    // The height follows the title levels and the view gives the width, so
    // the sections' contents are not measured: measuring every title each
    // time a column is added made a grid of many columns slow to build.
    return QSize(length(), std::max(Levels(), 1) * LevelHeight() + 2);
}

int TGridHeader::SortedCount() const
{
    if (!model())
        return 0;
    int n = 0;
    // Counts sections by logical index, hidden ones included. A count above 1 makes paintEvent
    // leave room for an order number beside each marker.
    for (int l = 0; l < count(); ++l)
        if (model()->headerData(l, orientation(), GridRoles::SortMarker).toInt() != 0)
            ++n;
    return n;
}

void TGridHeader::paintSection(QPainter *, const QRect &, int) const
{
    // Everything is drawn by paintEvent: upper cells span several sections.
}

void TGridHeader::paintEvent(QPaintEvent *Event)
{
    QPainter p(viewport());
    const QList<int> sections = VisibleSections();
    const QStringList caps = VisibleCaptions(sections);
    // At least one level, so the integer division in levelTop never divides by zero.
    const int levels = std::max(TitleLevels(caps), 1);
    const int total = viewport()->height();
    const int sorted = SortedCount();
    // Splits the height with integer arithmetic. With a height of 44 and 3 levels the tops are 0,
    // 14, 29 and 44, so the rounding is spread across the rows and the last row ends exactly at
    // the bottom.
    auto levelTop = [&](int level) { return level * total / levels; };
    {
        // Fills the whole viewport with the empty-area background first, so the space to the right
        // of the last column is painted too.
        QStyleOption empty;
        empty.initFrom(this);
        empty.rect = viewport()->rect();
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &empty, &p, this);
    }

    for (const TTitleCell &cell : ComputeTitleCells(caps)) {
        // A cell's First and Last are positions in the visible-section list, which turns them into
        // logical sections for the geometry calls.
        const int first = sections[cell.First];
        const int last = sections[cell.Last];
        const int x1 = sectionViewportPosition(first);
        // The right edge is the end of the last spanned section, so the cell covers the current
        // widths of every section between First and Last.
        const int x2 = sectionViewportPosition(last) + sectionSize(last);
        QRect r(x1, levelTop(cell.Level), x2 - x1, levelTop(cell.Level + cell.LevelSpan) - levelTop(cell.Level));
        // Cells outside the region being repainted are skipped.
        if (!r.intersects(Event->rect()))
            continue;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        // CE_HeaderSection paints only the section's bevel and background. The label is drawn
        // separately by drawText below so that it can wrap, and the style's sort indicator is
        // forced off.
        opt.section = first;
        opt.text = cell.Text;
        opt.textAlignment = Qt::AlignCenter;
        opt.state |= QStyle::State_Enabled;
        opt.position = QStyleOptionHeader::Middle;
        opt.sortIndicator = QStyleOptionHeader::None;
        p.save();
        // The clip keeps the style's drawing and the wrapped text inside this cell.
        p.setClipRect(r);
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        int marker = 0;
        int index = 0;
        // Only leaf cells read the sort roles, and they take them from the cell's first logical
        // section.
        if (cell.Leaf && model()) {
            marker = model()->headerData(first, orientation(), GridRoles::SortMarker).toInt();
            index = model()->headerData(first, orientation(), GridRoles::SortIndex).toInt();
        }
        // The text keeps margins of 3 and 1 pixels. With a marker it also gives up 12 pixels on
        // the right, or 18 pixels when more than one column is sorted so that the order number
        // fits.
        QRect textRect = r.adjusted(3, 1, -3, -1);
        if (marker != 0)
            textRect.adjust(0, 0, sorted > 1 ? -18 : -12, 0);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, cell.Text);
        if (marker != 0) {
            // A small triangle at the right, pointing up for ascending.
            const int cx = r.right() - (sorted > 1 ? 14 : 8);
            const int cy = r.center().y();
            QPainterPath tri;
            // Marker 1 puts the base below the apex, so the triangle points up. Any other non-zero
            // value draws it pointing down.
            if (marker == 1) {
                tri.moveTo(cx - 4, cy + 2);
                tri.lineTo(cx + 4, cy + 2);
                tri.lineTo(cx, cy - 3);
            } else {
                tri.moveTo(cx - 4, cy - 2);
                tri.lineTo(cx + 4, cy - 2);
                tri.lineTo(cx, cy + 3);
            }
            tri.closeSubpath();
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(tri, palette().color(QPalette::ButtonText));
            // An order number appears only when several columns are sorted and the model gives
            // this column a positive index.
            if (sorted > 1 && index > 0) {
                QFont f = font();
                // The number uses 70% of the header font, but never less than 5 points; for
                // example, 9 pt becomes 6.3 pt.
                f.setPointSizeF(std::max(5.0, f.pointSizeF() * 0.7));
                p.setFont(f);
                // The number's box starts 5 pixels right of the triangle's centre and runs to the
                // cell's right edge.
                p.drawText(QRect(cx + 5, r.top(), r.right() - cx - 5, r.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, QString::number(index));
            }
        }
        // Restores the clip, antialiasing and font, so the next cell starts from the header's own
        // painter settings.
        p.restore();
    }
}
