/*
 * Splits the text of an UPDATE statement into its table, its SET assignments and its WHERE
 * condition, and gives nothing when the text does not fit that simple form. scanTopLevel makes one
 * pass over the text and records the top-level words, commas and equal signs. It skips quotes,
 * comments and anything in parentheses. parseUpdate then cuts the text at the SET and WHERE words
 * and at the commas between them.
 */
#include "db/update_parts.h"

#include "db/sql_lexer.h"

#include <QRegularExpression>

namespace db {

namespace {

using detail::isIdentChar;
using detail::isIdentStart;
using detail::skipQuotedOrComment;

// The words at the top level of the text (outside quotes, comments and
// parentheses) with where each begins, and the top-level commas and equal signs.
struct Scan {
    // The word in upper case, with its half-open range [begin, end) in the scanned string.
    struct Word {
        QString upper;
        int begin;
        int end;
    };
    std::vector<Word> words;
    std::vector<int> commas;
    std::vector<int> equals;
};

// Quotes and comments are jumped over whole, so nothing inside them is recorded. Inside
// parentheses, commas, equal signs and words are passed over, but the depth still counts.
Scan scanTopLevel(const QString& s, int from, int to)
{
    Scan out;
    int depth = 0;
    int i = from;
    while (i < to) {
        const int skipped = skipQuotedOrComment(s, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = s[i];
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && c == u',') {
            out.commas.push_back(i);
        } else if (depth == 0 && c == u'=') {
            out.equals.push_back(i);
        } else if (isIdentStart(c) && (i == 0 || (!isIdentChar(s[i - 1]) && s[i - 1] != u':'))) {
            int j = i;
            while (j < to && isIdentChar(s[j]))
                ++j;
            if (depth == 0)
                out.words.push_back({s.mid(i, j - i).toUpper(), i, j});
            i = j;
            continue;
        }
        ++i;
    }
    return out;
}

}  // namespace

std::optional<UpdateParts> parseUpdate(const QString& text)
{
    QString sql = text.trimmed();
    // Trailing semicolons are dropped so that the condition does not end with one.
    while (sql.endsWith(u';'))
        sql.chop(1);
    const int n = int(sql.size());
    const Scan scan = scanTopLevel(sql, 0, n);
    if (scan.words.empty() || scan.words.front().upper != u"UPDATE")
        return std::nullopt;
    int set = -1, where = -1;
    // Only the first SET and the first WHERE after it count. A PLAN, ORDER, ROWS or RETURNING word
    // after WHERE makes the text refused, since the condition would then not be the rest of the
    // text.
    for (const auto& w : scan.words) {
        if (w.upper == u"SET" && set < 0)
            set = int(&w - scan.words.data());
        else if (w.upper == u"WHERE" && set >= 0 && where < 0)
            where = int(&w - scan.words.data());
        else if (where >= 0
                 && (w.upper == u"PLAN" || w.upper == u"ORDER" || w.upper == u"ROWS" || w.upper == u"RETURNING"))
            return std::nullopt;
    }
    if (set < 1 || where < 0)
        return std::nullopt;
    UpdateParts parts;
    parts.table = sql.mid(scan.words.front().end, scan.words[set].begin - scan.words.front().end).trimmed();
    parts.condition = sql.mid(scan.words[where].end).trimmed();
    if (parts.table.isEmpty() || parts.condition.isEmpty())
        return std::nullopt;

    const int from = scan.words[set].end;
    const int to = scan.words[where].begin;
    // Starting at from - 1 makes the first segment begin at from, the same way each later segment
    // begins after its comma. For example, "UPDATE T SET A = :a, B = B + 1 WHERE ID = :id" gives
    // the segments "A = :a" and "B = B + 1".
    std::vector<int> bounds{from - 1};
    for (int c : scan.commas)
        if (c > from && c < to)
            bounds.push_back(c);
    bounds.push_back(to);
    static const QRegularExpression param(QStringLiteral("^:([A-Za-z_][A-Za-z0-9_$]*)$"));
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        const int a = bounds[k] + 1, b = bounds[k + 1];
        int eq = -1;
        // The first equal sign in a segment separates the column from the value, so any later
        // equal sign stays in the value.
        for (int e : scan.equals)
            if (e > a && e < b) {
                eq = e;
                break;
            }
        if (eq < 0)
            return std::nullopt;
        UpdateParts::Assignment as;
        as.column = sql.mid(a, eq - a).trimmed();
        const QString value = sql.mid(eq + 1, b - eq - 1).trimmed();
        if (as.column.isEmpty() || value.isEmpty())
            return std::nullopt;
        const auto m = param.match(value);
        // Only a value that is exactly one :NAME parameter sets param, in upper case. A value such
        // as "B + 1" leaves param unset.
        if (m.hasMatch())
            as.param = m.captured(1).toUpper();
        parts.assignments.push_back(std::move(as));
    }
    return parts;
}

}  // namespace db
