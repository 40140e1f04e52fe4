#pragma once
// The painted bands of the documents: a header logo, the page footer with
// page numbers, footer logo and company line, and the foreign invoice's
// letterhead. All in page units (report_engine.h).

#include "reports/documents/report_engine.h"

#include <QFont>
#include <QImage>
#include <QStringList>

namespace documents {

// The document font at a point size, in page units.
QFont UnitFont(double points, bool bold = false);

// The picture at the band's left, as high as the band, its shape kept.
TBandPainter LogoHeader(const QImage &logo);
// A thin line, then the page text ("Страница %1 от %2") at the right, the
// picture at the left and the company line in the middle.
TBandPainter PageFooter(const QString &pageFormat, const QImage &logo, const QString &companyLine);
// Lines of a letterhead at the right of the picture; the first in bold.
TBandPainter Letterhead(const QImage &logo, const QStringList &lines);

}  // namespace documents
