/*
 * Fills HTML templates and turns them into paged reports, then draws those pages on printers, PDF
 * files and JPEG images. ExpandTemplate first parses a template into a tree of text, band and
 * condition nodes with Parse. TEmitter then walks that tree, asking the resolve callback for
 * variables and reading band fields from each band's current row. AddFlowSection lays the filled
 * HTML out once on a fixed 300 dpi device and stores one painting closure per page; AddFixedPage
 * stores a routine as it is. Render, WritePdf and WriteImages all paint through PaintPage, scaling
 * page units to the device.
 */
#include "reports/documents/report_engine.h"

#include "reports/documents/document_rules.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

// Stays outside the namespace because Q_INIT_RESOURCE must be used from the global namespace;
// LoadTemplate calls it before every open so the :/documents paths resolve.
static void InitDocumentResources()
{
    Q_INIT_RESOURCE(documents);
}

namespace documents {

const char *const DocumentFontFamily = "Liberation Sans";

// The preview window (report_preview.cpp) is the default presenter.
void ShowReportPreview(const std::shared_ptr<TPreparedReport> &report);

namespace {

// The device the text is laid out on: UnitDpi, whatever it is drawn on.
QPaintDevice *LayoutDevice()
{
    // Built once: a 1x1 image whose dots per metre equal UnitDpi (300 / 0.0254 = 11811.02, rounded
    // to 11811), so fonts measure the same whatever device the pages are later drawn on.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = int(std::lround(UnitDpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

// --- Templates ---

struct TNode
{
    // Text nodes hold literal template text; Band nodes repeat children per row; If nodes choose
    // children or otherwise.
    enum Kind { Text, Band, If } kind = Text;
    QString text;          // Text: the template text; Band: the band's name
    QString name, op, value;  // If
    std::vector<TNode> children, otherwise;
};

const QRegularExpression &DirectiveRe()
{
    // Captures: 1 the directive word with its arguments, 2 a band name, 3 an IF variable, 4 its
    // operator, 5 its value, lazily matched so it stops before the closing "-->".
    static const QRegularExpression re(
        QStringLiteral("<!--\\s*(BAND\\s+(\\w+)|ENDBAND|IF\\s+(\\w+)\\s*(!=|=|>)\\s*(.*?)|ELSE|ENDIF)\\s*-->"));
    return re;
}

// Parses nodes up to a closing directive; answers the closing word.
QString Parse(const QString &t, qsizetype &pos, std::vector<TNode> &out)
{
    // Example: "a<!--IF X=1-->b<!--ENDIF-->c" parses to Text "a", If{X,=,1,[Text "b"]}, Text "c".
    auto it = DirectiveRe().globalMatch(t, pos);
    while (it.hasNext()) {
        const auto m = it.next();
        // An empty gap between two directives adds no node.
        if (m.capturedStart() > pos)
            out.push_back({TNode::Text, t.mid(pos, m.capturedStart() - pos), {}, {}, {}, {}, {}});
        pos = m.capturedEnd();
        const QString word = m.captured(1);
        // A closing word ends this level and goes back to the caller, which checks it is the one
        // it expected; pos is already past it.
        if (word == QLatin1String("ENDBAND") || word == QLatin1String("ELSE") || word == QLatin1String("ENDIF"))
            return word;
        TNode node;
        if (word.startsWith(QLatin1String("BAND"))) {
            node.kind = TNode::Band;
            node.text = m.captured(2);
            if (Parse(t, pos, node.children) != QLatin1String("ENDBAND"))
                throw EReportError(QStringLiteral("BAND %1 without ENDBAND").arg(node.text));
        } else {
            node.kind = TNode::If;
            node.name = m.captured(3);
            node.op = m.captured(4);
            node.value = m.captured(5).trimmed();
            QString end = Parse(t, pos, node.children);
            if (end == QLatin1String("ELSE"))
                end = Parse(t, pos, node.otherwise);
            if (end != QLatin1String("ENDIF"))
                throw EReportError(QStringLiteral("IF %1 without ENDIF").arg(node.name));
        }
        out.push_back(std::move(node));
        // The iterator restarts at pos because the nested Parse calls moved pos past directives
        // the old iterator would still return.
        it = DirectiveRe().globalMatch(t, pos);
    }
    if (pos < t.size())
        out.push_back({TNode::Text, t.mid(pos), {}, {}, {}, {}, {}});
    pos = t.size();
    // An empty answer means the text ran out without a closing word.
    return {};
}

// Holds references to ExpandTemplate's arguments, so it lives only inside that call.
struct TEmitter
{
    const std::function<QString(const QString &)> &resolve;
    const QHash<QString, TBandRows> &bands;
    QHash<QString, int> currentRow;  // band -> row being emitted
    QString out;

    QString Field(const QString &band, const QString &field)
    {
        // Outside its BAND a band reads row 0, so "[band.FIELD]" prints the first row; an unknown
        // band, a row past the end or a missing field all give an empty string.
        const TBandRows rows = bands.value(band);
        const int row = currentRow.value(band, 0);
        return row < rows.size() ? rows[row].value(field) : QString();
    }

    void Text(const QString &text)
    {
        // Names must start with a letter or underscore, so text such as "[1]" or "[ x]" stays
        // literal.
        static const QRegularExpression re(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)(?:\\.([A-Za-z0-9_]+))?\\]"));
        qsizetype last = 0;
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            // Template text between placeholders is copied unescaped; only substituted values are
            // escaped.
            out += QStringView(text).mid(last, m.capturedStart() - last);
            if (m.capturedLength(2) > 0) {
                const QString value = Field(m.captured(1), m.captured(2));
                out += m.captured(2) == QLatin1String("CLAUSE_INFO") ? EscapeKeepingMarks(value) : EscapeValue(value);
            } else {
                out += EscapeValue(resolve(m.captured(1)));
            }
            last = m.capturedEnd();
        }
        out += QStringView(text).mid(last);
    }

    bool Holds(const TNode &n)
    {
        // "=" and "!=" compare the trimmed text exactly.
        const QString v = resolve(n.name).trimmed();
        if (n.op == QLatin1String("="))
            return v == n.value;
        if (n.op == QLatin1String("!="))
            return v != n.value;
        // ">" compares numbers; text that is not a number reads as 0, so "2.5" > "2" holds and
        // "abc" > "0" does not.
        return v.toDouble() > n.value.toDouble();
    }

    void Emit(const std::vector<TNode> &nodes)
    {
        for (const TNode &n : nodes) {
            switch (n.kind) {
            case TNode::Text:
                Text(n.text);
                break;
            case TNode::Band: {
                // An unknown or empty band emits its part zero times.
                const int rows = int(bands.value(n.text).size());
                for (int r = 0; r < rows; ++r) {
                    currentRow[n.text] = r;
                    Emit(n.children);
                }
                // Removed after the last row, so later references outside the band fall back to
                // row 0.
                currentRow.remove(n.text);
                break;
            }
            case TNode::If:
                Emit(Holds(n) ? n.children : n.otherwise);
                break;
            }
        }
    }
};

// Moves a marked block (user state 1 to user state 2) that layout split over
// two pages to the next page, one block at a time.
void KeepBlocksWhole(QTextDocument &doc)
{
    // Page height is in layout units (300 dpi), the same units the bounding rectangles use.
    const double pageHeight = doc.pageSize().height();
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    // Each pass moves at most one block and then lays out again; a pass that moves nothing ends
    // the loop, and 50 passes is the ceiling.
    for (int guard = 0; guard < 50; ++guard) {
        bool moved = false;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            // Blocks that already break before are skipped, so each start block is moved at most
            // once.
            if (b.userState() != 1 || b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            QTextBlock e = b.next();
            while (e.isValid() && e.userState() != 2)
                e = e.next();
            // A start with no matching end stops this pass.
            if (!e.isValid())
                break;
            const QRectF top = layout->blockBoundingRect(b);
            const QRectF bottom = layout->blockBoundingRect(e);
            // Page index of the block's top and bottom. With a page height of 1000, top 950 and
            // bottom 1100 give pages 0 and 1, so that block moves. The "- 1" keeps a block ending
            // exactly on a boundary on the earlier page.
            const int first = int(top.top() / pageHeight);
            const int last = int((bottom.bottom() - 1) / pageHeight);
            // A block taller than a page is left split, since moving it would not make it fit.
            if (first != last && bottom.bottom() - top.top() < pageHeight) {
                QTextCursor c(b);
                QTextBlockFormat f;
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                c.mergeBlockFormat(f);
                moved = true;
                break;  // the layout below changed
            }
        }
        if (!moved)
            return;
    }
}

} // namespace

QString LoadTemplate(const QString &name)
{
    InitDocumentResources();
    QFile f(QStringLiteral(":/documents/templates/%1.html").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Шаблонът \"%1\" липсва!").arg(name));
    // Template resources are read as UTF-8.
    return QString::fromUtf8(f.readAll());
}

QString ExpandTemplate(const QString &tmpl, const std::function<QString(const QString &)> &resolve,
                       const QHash<QString, TBandRows> &bands)
{
    std::vector<TNode> nodes;
    qsizetype pos = 0;
    // Any closing word answered at top level has no opening directive.
    const QString end = Parse(tmpl, pos, nodes);
    if (!end.isEmpty())
        throw EReportError(QStringLiteral("%1 without its start").arg(end));
    TEmitter e{resolve, bands, {}, {}};
    e.Emit(nodes);
    return e.out;
}

QImage LoadLogo(const QString &path)
{
    if (path.isEmpty())
        return {};
    // QImageReader picks the format from the file itself; failure leaves a null image.
    QImageReader reader(path);
    QImage img = reader.read();
    if (img.isNull())
        throw EReportError(QStringLiteral("Файлът с логото \"%1\" не може да бъде зареден!").arg(path));
    return img;
}

QPageSize A4()
{
    return QPageSize(QPageSize::A4);
}

QPageSize LetterSize()
{
    // ExactMatch keeps this as a custom size with this name rather than a matched standard size.
    return QPageSize(QSizeF(215.9, 279.4), QPageSize::Millimeter, QStringLiteral("215.9 x 279.4"),
                     QPageSize::ExactMatch);
}

// --- TPreparedReport ---

TPreparedReport::TPreparedReport(const QString &name) : m_name(name) {}

TPreparedReport::~TPreparedReport() = default;

QString TPreparedReport::Value(const QString &variable) const
{
    // With no resolver set, every variable reads "-not-set-".
    return m_resolve ? m_resolve(variable) : QStringLiteral("-not-set-");
}

QPageSize TPreparedReport::PageSize(int index) const
{
    return m_pages.at(index).Size;
}

void TPreparedReport::AddFlowSection(const QString &html, const QPageSize &size, double headerMm,
                                     TBandPainter header, double footerMm, TBandPainter footer)
{
    // Example: A4 (210 x 297 mm) with a 20 mm header and a 10 mm footer gives a body of 190 x 247
    // mm, or 2244.1 x 2917.3 page units.
    const QSizeF paper = size.size(QPageSize::Millimeter);
    const double margin = 10.0;
    const QSizeF body(Mm(paper.width() - 2 * margin), Mm(paper.height() - 2 * margin - headerMm - footerMm));

    auto doc = std::make_shared<QTextDocument>();
    // Laying out on LayoutDevice makes page breaks independent of the output device.
    doc->documentLayout()->setPaintDevice(LayoutDevice());
    QFont font(QString::fromLatin1(DocumentFontFamily));
    font.setPointSizeF(9);
    doc->setDefaultFont(font);
    // No document margin, so each layout page is exactly one body height and pageCount counts body
    // pages.
    doc->setDocumentMargin(0);
    doc->setPageSize(body);
    doc->setHtml(html);
    // Must run after setHtml and before pageCount, since moving blocks can add pages.
    KeepBlocksWhole(*doc);
    // Even empty HTML yields one page, so the header and footer still print.
    const int pages = std::max(1, doc->pageCount());
    // The report keeps the document, and each page closure also holds it through the captured
    // shared_ptr.
    m_documents.push_back(doc);

    for (int i = 0; i < pages; ++i) {
        // Captures by value, i included, so each closure draws its own slice of the shared
        // document.
        m_pages.push_back({size, [=](QPainter &p, int index, int total) {
                               const double left = Mm(margin);
                               const double top = Mm(margin);
                               if (header)
                                   header(p, QRectF(left, top, body.width(), Mm(headerMm)), index + 1, total);
                               p.save();
                               // Shifts the document up by i body heights, so page i's slice (y
                               // from i*h to (i+1)*h) lands just below the header.
                               p.translate(left, top + Mm(headerMm) - i * body.height());
                               const QRectF clip(0, i * body.height(), body.width(), body.height());
                               // The painter clip hides lines crossing the slice edges; ctx.clip
                               // only limits what the layout draws.
                               p.setClipRect(clip);
                               QAbstractTextDocumentLayout::PaintContext ctx;
                               ctx.clip = clip;
                               // Text is forced to black, whatever the application palette.
                               ctx.palette.setColor(QPalette::Text, Qt::black);
                               doc->documentLayout()->draw(&p, ctx);
                               p.restore();
                               if (footer)
                                   footer(p,
                                          QRectF(left, Mm(paper.height() - margin - footerMm), body.width(),
                                                 Mm(footerMm)),
                                          index + 1, total);
                           }});
    }
}

void TPreparedReport::AddFixedPage(const QPageSize &size, std::function<void(QPainter &p)> paint)
{
    m_pages.push_back({size, [paint](QPainter &p, int, int) { paint(p); }});
}

void TPreparedReport::PaintPage(QPainter &p, int index) const
{
    // Save and restore keep one page's painter state from leaking into the next page.
    p.save();
    m_pages.at(index).Paint(p, index, PageCount());
    p.restore();
}

void TPreparedReport::Render(QPagedPaintDevice &device) const
{
    if (m_pages.empty())
        return;
    auto layoutOf = [&](int i) {
        return QPageLayout(m_pages[i].Size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    };
    // A printer keeps its paper once it prints: every page goes on it, drawn
    // from the paper's corner (the pages all fit on A4). Files take each
    // page's own paper.
    const bool printer = dynamic_cast<QPrinter *>(&device) != nullptr;
    // A valid printer that is already active keeps its paper; every other device starts at the
    // first page's size.
    if (!printer || !static_cast<QPrinter &>(device).isValid() ||
        static_cast<QPrinter &>(device).printerState() != QPrinter::Active)
        device.setPageLayout(layoutOf(0));
    QPainter p;
    if (!p.begin(&device))
        throw EReportError(QStringLiteral("Документът не може да бъде отпечатан!"));
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < PageCount(); ++i) {
        if (i > 0) {
            // Files switch to each page's own size before newPage; a printer keeps one paper
            // throughout.
            if (!printer)
                device.setPageLayout(layoutOf(i));
            device.newPage();
        }
        p.save();
        // The printable area may start away from the paper's corner.
        const QRectF paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
        const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
        p.translate(paper.topLeft() - paint.topLeft());
        // Example: at 1200 dpi each page unit becomes 4 device pixels.
        p.scale(device.logicalDpiX() / UnitDpi, device.logicalDpiY() / UnitDpi);
        PaintPage(p, i);
        p.restore();
    }
    p.end();
}

void TPreparedReport::WritePdf(const QString &fileName) const
{
    const QString failed = QStringLiteral("Файлът \"%1\" не може да бъде записан!").arg(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(failed);
    {
        // The writer's scope ends before commit so the PDF is finished before the file is kept.
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setTitle(m_name);
        writer.setCreator(QStringLiteral("Карвонел"));
        Render(writer);
    }
    // QSaveFile writes to a temporary file; without a commit, including after an exception from
    // Render, nothing is left at fileName.
    if (!file.commit())
        throw EReportError(failed);
}

QString TPreparedReport::PageImageName(const QString &fileName, int page)
{
    // Examples: ("scan.jpg", 2) gives "scan_2.jpg", ("scan", 3) gives "scan_3", "a.tar.gz" gives
    // "a.tar_2.gz", and page 1 keeps the name.
    if (page <= 1)
        return fileName;
    const QFileInfo fi(fileName);
    const QString suffix = fi.suffix();
    const QString stem = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return stem + QStringLiteral("_%1").arg(page) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QStringList TPreparedReport::WriteImages(const QString &fileName, int dpi) const
{
    std::vector<std::unique_ptr<QSaveFile>> files;
    QStringList names;
    for (int i = 0; i < PageCount(); ++i) {
        const QString name = PageImageName(fileName, i + 1);
        const QString failed = QStringLiteral("Файлът \"%1\" не може да бъде записан!").arg(name);
        const QSizeF mm = m_pages[i].Size.size(QPageSize::Millimeter);
        // Example: A4 at 150 dpi is 210/25.4*150 = 1240.2 and 297/25.4*150 = 1753.9, giving 1240 x
        // 1754 pixels.
        QImage img(int(std::lround(mm.width() / 25.4 * dpi)), int(std::lround(mm.height() / 25.4 * dpi)),
                   QImage::Format_RGB32);
        img.fill(Qt::white);
        // 150 dpi is 5905.5 dots per metre, rounded to 5906.
        const int dpm = int(std::lround(dpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        {
            // The painter is scoped so painting ends before the image is saved.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(dpi / UnitDpi, dpi / UnitDpi);
            PaintPage(p, i);
        }
        auto file = std::make_unique<QSaveFile>(name);
        if (!file->open(QIODevice::WriteOnly) || !img.save(file.get(), "JPG", 90))
            throw EReportError(failed);
        // Files stay open and uncommitted until every page is written; if a page throws, the
        // vector's QSaveFiles discard all of them.
        files.push_back(std::move(file));
        names << name;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->commit()) {
            // Pages committed before the failing one are removed; the later ones are discarded
            // when files unwinds.
            for (size_t j = 0; j < i; ++j)
                QFile::remove(names[int(j)]);
            throw EReportError(QStringLiteral("Файлът \"%1\" не може да бъде записан!").arg(names[int(i)]));
        }
    }
    return names;
}

// --- Presenter ---

namespace {
TReportPresenter &Presenter()
{
    // Empty until SetReportPresenter is called.
    static TReportPresenter presenter;
    return presenter;
}
} // namespace

TReportPresenter SetReportPresenter(TReportPresenter presenter)
{
    // Moves the current presenter out before assigning the new one, so the caller gets it back
    // intact.
    TReportPresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

void PresentReport(const std::shared_ptr<TPreparedReport> &report)
{
    if (Presenter())
        Presenter()(report);
    else
        ShowReportPreview(report);
}

TReportRecorder::TReportRecorder()
{
    // Captures this, so the recorder must stay where it is; copying is deleted.
    m_previous = SetReportPresenter([this](const std::shared_ptr<TPreparedReport> &r) { m_reports.push_back(r); });
}

TReportRecorder::~TReportRecorder()
{
    // Restores the presenter found at construction, so nested recorders must end in reverse order.
    SetReportPresenter(std::move(m_previous));
}

}  // namespace documents
