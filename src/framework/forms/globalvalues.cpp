/*
 * Keeps one function-local static TDictionary as the program-wide store, and wraps it in put,
 * take-once and drop-by-prefix helpers. TakeGlobalValue deletes the entry it reads, so each value
 * reaches a single reader. Both drop helpers walk the indices from the end, so deleting an entry
 * does not shift the entries still to be checked.
 */
#include "framework/forms/globalvalues.h"

TDictionary &GlobalValues()
{
    static TDictionary store;
    return store;
}

void PutGlobalValue(const QString &name, const QVariant &value)
{
    GlobalValues().SetNamedValue(name, value);
}

QVariant TakeGlobalValue(const QString &name, const QVariant &defaultValue)
{
    TDictionary &store = GlobalValues();
    int index = store.IndexOf(name);
    if (index < 0)
        return defaultValue;
    QVariant value = store.GetValue(index);
    store.Delete(index);
    return value;
}

int DropGlobalValues(const QString &prefix)
{
    TDictionary &store = GlobalValues();
    const QString start = prefix + QStringLiteral("::");
    int dropped = 0;
    for (int i = store.Count() - 1; i >= 0; --i) {
        if (store.Name(i).startsWith(start, Qt::CaseInsensitive)) {
            store.Delete(i);
            ++dropped;
        }
    }
    return dropped;
}

int DropDocumentValues(const QString &prefix)
{
    TDictionary &store = GlobalValues();
    int dropped = 0;
    for (int i = store.Count() - 1; i >= 0; --i) {
        const QString name = store.Name(i);
        // With prefix "RFQ:", the name "RFQ:TOTAL" is dropped, but "RFQ::SHOWCMD" is kept because
        // the character after the prefix is another colon.
        if (name.startsWith(prefix, Qt::CaseInsensitive) && !QStringView(name).mid(prefix.size()).startsWith(u':')) {
            store.Delete(i);
            ++dropped;
        }
    }
    return dropped;
}
