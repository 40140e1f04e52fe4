#pragma once
// The document engine: templates filled from variables and band rows, laid
// out into pages, and one renderer for every paged device.
//
//   QString html = ExpandTemplate(LoadTemplate("rfq_bg_1"), resolve, bands);
//   auto report = std::make_shared<TPreparedReport>("SingleRFQBG");
//   report->AddFlowSection(html, A4(), header, footer);   // pages by layout
//   report->WritePdf("/tmp/r.pdf");                         // or Render(printer)
//
// Templates are HTML (Qt resources under documents/templates). "[NAME]" is a
// variable, "[band.FIELD]" a field of the current row of a band;
// "<!--BAND name-->" ... "<!--ENDBAND-->" repeats its part per band row;
// "<!--IF NAME=v-->", "<!--IF NAME!=v-->", "<!--IF NAME>n-->" ... "<!--ELSE-->"
// ... "<!--ENDIF-->" keep one part. A block that must not be split over two
// pages (a signature block) lies between a paragraph styled
// "-qt-user-state: 1" and one styled "-qt-user-state: 2"; when the layout
// splits it, it starts on the next page.
// Values are escaped in one pass: a value holding "[X]" or "<b>" prints as
// typed (only CLAUSE_INFO keeps its <b> and <u> marks).
//
// Coordinates: pages are painted in units of 1/300 inch from the paper's
// corner; the renderer scales them to the device. One font family for every
// document: DocumentFontFamily.

#include <QHash>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QTextDocument;

namespace documents {

// "Liberation Sans": Arial's metrics with Cyrillic, the same on every machine.
extern const char *const DocumentFontFamily;
// The unit of page painting: dots per inch.
constexpr double UnitDpi = 300.0;
constexpr double Mm(double mm) { return mm * UnitDpi / 25.4; }

// An error of a document (a picture that cannot be loaded, a file that
// cannot be written); the text is the user's message.
class EReportError : public std::runtime_error
{
public:
    explicit EReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

using TBandRow = QHash<QString, QString>;  // field -> value as printed
using TBandRows = QList<TBandRow>;

// The text of a template resource ("rfq_bg_1" -> :/documents/templates/rfq_bg_1.html).
QString LoadTemplate(const QString &name);

// Fills a template: bands, conditions and placeholders in one pass.
// resolve answers a variable's printed text (called in document order).
QString ExpandTemplate(const QString &tmpl, const std::function<QString(const QString &)> &resolve,
                       const QHash<QString, TBandRows> &bands);

// A picture for a band: empty path, no picture; a path that does not load is
// EReportError "Файлът с логото "%s" не може да бъде зареден!".
QImage LoadLogo(const QString &path);

QPageSize A4();
QPageSize LetterSize();  // 215.9 x 279.4 mm

// Paints a band: painter in page units, rect the band's place on the page.
using TBandPainter = std::function<void(QPainter &p, const QRectF &rect, int page, int totalPages)>;

class TPreparedReport
{
public:
    explicit TPreparedReport(const QString &name);
    ~TPreparedReport();
    TPreparedReport(const TPreparedReport &) = delete;
    TPreparedReport &operator=(const TPreparedReport &) = delete;

    const QString &Name() const { return m_name; }

    // --- What was printed ---
    // A variable as printed; the same resolution the templates used.
    QString Value(const QString &variable) const;
    TBandRows BandRows(const QString &band) const { return m_bands.value(band); }
    // The template pages the report chose (1-based).
    const std::vector<int> &TemplatePages() const { return m_templatePages; }
    // The page setup and JPEG export of the preview (the invoice).
    bool ImageExport = false;

    // --- Pages ---
    int PageCount() const { return int(m_pages.size()); }
    QPageSize PageSize(int index) const;
    // Paints page index (0-based), the painter in page units.
    void PaintPage(QPainter &p, int index) const;

    // Every page on a paged device (printer, PDF writer), each at its paper.
    void Render(QPagedPaintDevice &device) const;
    // Writes a PDF; EReportError "Файлът "%s" не може да бъде записан!" when
    // it cannot, and then no file is left.
    void WritePdf(const QString &fileName) const;
    // One JPEG per page at 150 dpi: the name, then "_2", "_3" ... before the
    // extension. Answers the files; on failure none stays.
    QStringList WriteImages(const QString &fileName, int dpi = 150) const;
    static QString PageImageName(const QString &fileName, int page);  // page 1-based

    // --- Building ---
    void SetValues(std::function<QString(const QString &)> resolve) { m_resolve = std::move(resolve); }
    void SetBand(const QString &band, const TBandRows &rows) { m_bands.insert(band, rows); }
    void SetTemplatePages(std::vector<int> pages) { m_templatePages = std::move(pages); }
    // A flowing section: the HTML laid out at the paper's size less 10 mm
    // margins and the bands' heights (mm); pages as many as the text needs.
    void AddFlowSection(const QString &html, const QPageSize &size, double headerMm, TBandPainter header,
                        double footerMm, TBandPainter footer);
    // A fixed page painted by a routine.
    void AddFixedPage(const QPageSize &size, std::function<void(QPainter &p)> paint);

private:
    struct Page
    {
        QPageSize Size;
        std::function<void(QPainter &p, int index, int total)> Paint;
    };

    QString m_name;
    std::function<QString(const QString &)> m_resolve;
    QHash<QString, TBandRows> m_bands;
    std::vector<int> m_templatePages;
    std::vector<Page> m_pages;
    std::vector<std::shared_ptr<QTextDocument>> m_documents;
};

// The one place that shows a prepared report (the preview window by
// default). Tests record instead: see TReportRecorder.
using TReportPresenter = std::function<void(const std::shared_ptr<TPreparedReport> &report)>;
// Sets the presenter (empty: the preview); answers the previous one.
TReportPresenter SetReportPresenter(TReportPresenter presenter);
void PresentReport(const std::shared_ptr<TPreparedReport> &report);

// For tests: while it lives, prepared reports are recorded instead of shown.
class TReportRecorder
{
public:
    TReportRecorder();
    ~TReportRecorder();
    TReportRecorder(const TReportRecorder &) = delete;
    TReportRecorder &operator=(const TReportRecorder &) = delete;

    int Count() const { return int(m_reports.size()); }
    TPreparedReport &Last() const { return *m_reports.back(); }  // Count() > 0
    const std::vector<std::shared_ptr<TPreparedReport>> &Reports() const { return m_reports; }

private:
    TReportPresenter m_previous;
    std::vector<std::shared_ptr<TPreparedReport>> m_reports;
};

}  // namespace documents
