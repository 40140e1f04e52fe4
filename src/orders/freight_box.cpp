/*
 * Builds the freight group box and keeps its national price in step with a foreign-currency amount
 * and rate. The record comes from the FRecord callback and is read and written through the
 * caller's field binder. Focus entering a national amount box fills PRICE from the amount and
 * rate, focus entering the rate box fills an empty rate, and leaving the rate box checks the rate
 * and stores it for its currency and date. DocumentLoaded takes the record's date as the accepted
 * one, and DocumentDateChanged checks each later move against it, possibly refusing a move into
 * another national currency.
 */
#include "orders/freight_box.h"

#include "framework/data/dataset.h"
#include "framework/forms/application.h"
#include "framework/forms/baseform.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/lists/field_binder.h"
#include "framework/lists/lookup_combo.h"
#include "framework/text/business_utils.h"
#include "framework/text/national_currency.h"
#include "masterdata/masterdata_dm.h"
#include "orders/request_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>

#include <cmath>

using namespace requests;

namespace {

// Shown by Refused for the money boxes; the second text is for the rate box.
const QString MoneyRefusedText = QStringLiteral("В полето се въвеждат само цифри и точка, до два знака след точката!");
const QString RateRefusedText = QStringLiteral("В полето се въвеждат само цифри и точка!");

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Focus and editing handlers run inside Qt's event dispatch, so exceptions they throw go to
// HandleException instead of escaping.
void Guard(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// Accepts a text only when the rule holds and has no intermediate state, so every partial text
// typed must already satisfy the rule; a rejected keystroke raises inputRejected.
class TRuleValidator : public QValidator
{
public:
    TRuleValidator(std::function<bool(const QString &)> rule, QObject *parent) : QValidator(parent), FRule(std::move(rule)) {}
    State validate(QString &input, int &) const override { return FRule(input) ? Acceptable : Invalid; }

private:
    std::function<bool(const QString &)> FRule;
};

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

}  // namespace

TFreightBox::TFreightBox(TMasterDataDM &dm, TFieldBinder &binder, std::function<TDataSet *()> record,
                         const QString &dateField, QWidget *parent)
    : QGroupBox(QStringLiteral("НАВЛО"), parent), FDm(dm), FBinder(binder), FRecord(std::move(record)),
      FDateField(dateField)
{
    setObjectName(QStringLiteral("gbPrice"));
    auto *pg = new QGridLayout(this);
    cbCurrency = new TLookupComboBox(this);
    cbCurrency->setObjectName(QStringLiteral("cbCurrency"));
    cbCurrency->SetListSource(&dm.qCurrencies);
    cbCurrency->SetListFields(QStringLiteral("TYPE"));
    eCurrencyValue = edit(this, "eCurrencyValue");
    eCurrencyPayPrice = edit(this, "eCurrencyPayPrice");
    ePrice = edit(this, "eKarvonelPrice");
    ePriceVat = edit(this, "ePriceVat");
    ePriceTotal = edit(this, "ePriceTotal");
    ePriceVat->setReadOnly(true);
    ePriceTotal->setReadOnly(true);
    chkWithVat = new QCheckBox(QStringLiteral("ДДС"), this);
    chkWithVat->setObjectName(QStringLiteral("chkWithVat"));
    ePriceDays = edit(this, "ePriceDays");
    // Days use the rate rule but with no dot allowed, so only whole numbers pass.
    ePriceDays->setValidator(new TRuleValidator([](const QString &t) { return IsRateText(t) && !t.contains('.'); }, ePriceDays));
    cbDaysType = new QComboBox(this);
    cbDaysType->setObjectName(QStringLiteral("cbDaysType"));
    mArrangements = new QPlainTextEdit(this);
    mArrangements->setObjectName(QStringLiteral("mArrangements"));
    mArrangements->setTabChangesFocus(true);
    mArrangements->setFixedHeight(48);
    mArrangements->setToolTip(QStringLiteral("Допълнително описание"));
    // All four money boxes share one rule and one notice, including the two read-only ones.
    for (QLineEdit *money : {eCurrencyPayPrice, ePrice, ePriceVat, ePriceTotal}) {
        money->setValidator(new TRuleValidator([](const QString &t) { return IsMoneyText(t); }, money));
        connect(money, &QLineEdit::inputRejected, this, [this, money] { Refused(money); });
    }
    eCurrencyValue->setValidator(new TRuleValidator([](const QString &t) { return IsRateText(t); }, eCurrencyValue));
    connect(eCurrencyValue, &QLineEdit::inputRejected, this, [this] { Refused(eCurrencyValue); });
    // Focus entering these boxes is caught by eventFilter, which fills the price or the rate
    // before the user types.
    for (QLineEdit *leva : {ePrice, ePriceVat, ePriceTotal, eCurrencyValue})
        leva->installEventFilter(this);
    // Leaving the rate box, by Enter or by losing focus, validates the rate and then stores it.
    connect(eCurrencyValue, &QLineEdit::editingFinished, this, [this] { Guard([this] { RateExit(); }); });

    pg->addWidget(new QLabel(QStringLiteral("Валута"), this), 0, 0);
    pg->addWidget(cbCurrency, 0, 1);
    // Captions for a null date until ShowCurrency runs with the record's own date.
    const TFreightCaptions captions = FreightCaptions(QDate());
    lblRate = new QLabel(captions.rate, this);
    lblRate->setObjectName(QStringLiteral("lblRate"));
    lblNet = new QLabel(captions.net, this);
    lblNet->setObjectName(QStringLiteral("lblNet"));
    lblGross = new QLabel(captions.gross, this);
    lblGross->setObjectName(QStringLiteral("lblGross"));
    pg->addWidget(lblRate, 0, 2);
    pg->addWidget(eCurrencyValue, 0, 3);
    pg->addWidget(new QLabel(QStringLiteral("Сума"), this), 0, 4);
    pg->addWidget(eCurrencyPayPrice, 0, 5);
    pg->addWidget(lblNet, 1, 0);
    pg->addWidget(ePrice, 1, 1);
    pg->addWidget(chkWithVat, 1, 2);
    pg->addWidget(new QLabel(QStringLiteral("Сума ДДС"), this), 1, 3);
    pg->addWidget(ePriceVat, 1, 4);
    pg->addWidget(lblGross, 2, 3);
    pg->addWidget(ePriceTotal, 2, 4);
    pg->addWidget(new QLabel(QStringLiteral("Срок за плащане (дни)"), this), 2, 0);
    pg->addWidget(ePriceDays, 2, 1);
    pg->addWidget(cbDaysType, 2, 2);
    pg->addWidget(mArrangements, 3, 0, 1, 6);

    const TRequestVocabulary bg = RequestVocabulary(false);
    binder.BindLookup(cbCurrency, QStringLiteral("KV_CURRENCY_TYPE"));
    binder.BindEdit(eCurrencyValue, QStringLiteral("KV_CURRENCY_VALUE"));
    binder.BindEdit(eCurrencyPayPrice, QStringLiteral("KV_CURRENCY_PAY_PRICE"));
    binder.BindEdit(ePrice, QStringLiteral("PRICE"));
    binder.BindEdit(ePriceVat, QStringLiteral("PRICE_VAT"));
    binder.BindEdit(ePriceTotal, QStringLiteral("PRICE_TOTAL"));
    binder.BindCheckBox(chkWithVat, QStringLiteral("WITH_VAT"));
    binder.BindEdit(ePriceDays, QStringLiteral("PRICE_DAYS"));
    // The two items store 1 and 2 in PRICE_PCS; SetDayKinds can rename them but never changes
    // these values.
    binder.BindComboBox(cbDaysType, QStringLiteral("PRICE_PCS"), bg.dayKinds, {1, 2});
    binder.BindMemo(mArrangements, QStringLiteral("ARRANGEMENTS"));
}

void TFreightBox::SetDayKinds(const QStringList &kinds)
{
    // Renames up to the shorter of the two counts and leaves any surplus names or items alone.
    for (int i = 0; i < cbDaysType->count() && i < kinds.size(); ++i)
        cbDaysType->setItemText(i, kinds.at(i));
}

bool TFreightBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ePrice || watched == ePriceVat || watched == ePriceTotal)
            Guard([this] { LevaEnter(); });
        else if (watched == eCurrencyValue)
            Guard([this] { RateEnter(); });
    }
    // Never consumes the event, so the box still takes focus after the fill.
    return QGroupBox::eventFilter(watched, event);
}

void TFreightBox::Refused(QWidget *box)
{
    // No notice is shown when the box sits in a window of another type.
    if (auto *form = qobject_cast<TfrmBaseForm *>(window()))
        form->ShowNotice(0, box == eCurrencyValue ? RateRefusedText : MoneyRefusedText);
}

QDate TFreightBox::DocumentDate() const
{
    TDataSet *q = FRecord();
    // Null without a record, an active dataset or a date field name; captions and checks then use
    // the null date.
    if (!q || !q->Active() || FDateField.isEmpty())
        return QDate();
    const QVariant v = q->FieldValue(FDateField);
    return isNull(v) ? QDate() : v.toDate();
}

void TFreightBox::ShowCurrency()
{
    const TFreightCaptions captions = FreightCaptions(DocumentDate());
    lblRate->setText(captions.rate);
    lblNet->setText(captions.net);
    lblGross->setText(captions.gross);
}

void TFreightBox::DocumentLoaded()
{
    FAcceptedDate = DocumentDate();
    ShowCurrency();
}

bool TFreightBox::DocumentDateChanged(QWidget *dateEdit, const std::function<bool()> &hasOtherMoney)
{
    TDataSet *q = FRecord();
    // Writing the old date back below can bring control here again, and FRestoringDate lets that
    // nested call pass.
    if (FRestoringDate || !q || !q->Active())
        return true;
    const QDate moved = DocumentDate();
    // Only a move between two valid dates in different national currencies is questioned; a first
    // date, or a move within one currency, is simply accepted.
    if (FAcceptedDate.isValid() && moved.isValid() && !SameNationalCurrency(FAcceptedDate, moved)) {
        // Money counts if the freight has a national or foreign amount, or if the caller's
        // callback reports other money.
        const bool money = HasFreight(q->FieldValue(QStringLiteral("PRICE")),
                                      q->FieldValue(QStringLiteral("KV_CURRENCY_PAY_PRICE"))) ||
                           (hasOtherMoney && hasOtherMoney());
        const QString refusal = DateMoveRefusal(FAcceptedDate, moved, money);
        // An empty refusal allows the move.
        if (!refusal.isEmpty()) {
            FRestoringDate = true;
            try {
                if (!q->IsEditing())
                    q->Edit();
                q->FieldByName(FDateField).SetValue(FAcceptedDate);
            } catch (...) {
                // Cleared before rethrowing, so a failed restore does not let every later date
                // change pass unchecked.
                FRestoringDate = false;
                throw;
            }
            FRestoringDate = false;
            CyrMessageDlg(refusal, mtError, {mbOK});
            if (dateEdit)
                dateEdit->setFocus();
            // false tells the caller that the date went back to the accepted one.
            return false;
        }
    }
    // The accepted date becomes the reference for the next move, and the captions follow it.
    FAcceptedDate = moved;
    ShowCurrency();
    return true;
}

QString TFreightBox::CurrencyCode(const QVariant &currency) const
{
    // Null or 0 means no currency is chosen, and the code is then empty.
    if (isNull(currency) || currency.toInt() == 0)
        return QString();
    const QVariant code = FDm.QueryValue(QStringLiteral("select TYPE from CURRENCIES where ID = %1").arg(currency.toInt()));
    return isNull(code) ? QString() : code.toString().trimmed();
}

QString TFreightBox::RateProblem() const
{
    TDataSet *q = FRecord();
    if (!q || !q->Active())
        return QString();
    const QVariant currency = q->FieldValue(QStringLiteral("KV_CURRENCY_TYPE"));
    const QVariant rate = q->FieldValue(QStringLiteral("KV_CURRENCY_VALUE"));
    // There is nothing to check until both the currency and the rate are set.
    if (isNull(currency) || isNull(rate))
        return QString();
    return RateRefusal(rate.toDouble(), CurrencyCode(currency), DocumentDate());
}

bool TFreightBox::CheckRate()
{
    // Pushes typed text into the record first, so the check sees what is on screen.
    FBinder.UpdateRecord();
    const QString problem = RateProblem();
    if (problem.isEmpty())
        return true;
    CyrMessageDlg(problem, mtError, {mbOK});
    eCurrencyValue->setFocus();
    return false;
}

void TFreightBox::LevaEnter()
{
    TDataSet *q = FRecord();
    if (!q || !q->Active())
        return;
    FBinder.UpdateRecord();
    // With no foreign amount, PRICE keeps whatever it has.
    const QVariant amount = q->FieldValue(QStringLiteral("KV_CURRENCY_PAY_PRICE"));
    if (isNull(amount))
        return;
    const QVariant currency = q->FieldValue(QStringLiteral("KV_CURRENCY_TYPE"));
    double price = 0;
    if (IsNationalCurrencyCode(CurrencyCode(currency), DocumentDate())) {
        // The national currency itself: its amount is the freight, no rate.
        price = roundx2(amount.toDouble());
    } else {
        const QVariant rate = q->FieldValue(QStringLiteral("KV_CURRENCY_VALUE"));
        // Without a rate, or with one RateProblem rejects, PRICE is left as it is.
        if (isNull(rate) || !RateProblem().isEmpty())
            return;
        price = LevaFromCurrency(rate.toDouble(), amount.toDouble());
    }
    // The record is put into edit only once there is a value to write.
    if (!q->IsEditing())
        q->Edit();
    q->FieldByName(QStringLiteral("PRICE")).SetValue(price);
}

void TFreightBox::RateEnter()
{
    TDataSet *q = FRecord();
    if (!q || !q->Active())
        return;
    const QVariant currency = q->FieldValue(QStringLiteral("KV_CURRENCY_TYPE"));
    // Fills only an empty rate for a chosen currency and never overwrites one already there.
    if (isNull(currency) || !isNull(q->FieldValue(QStringLiteral("KV_CURRENCY_VALUE"))))
        return;
    const QDate date = DocumentDate();
    const QString code = CurrencyCode(currency);
    // The national currency itself needs no rate.
    if (IsNationalCurrencyCode(code, date))
        return;
    // A rate remembered for this currency and date comes first; the fallback below inverts the
    // fixed rate, kept to five decimals, when the date falls in the euro era, and uses it
    // unchanged before that.
    QVariant rate = ReadCurrencyRate(FDm, currency.toInt(), date);
    // Nothing remembered for the other side's national currency: the fixed rate.
    if (isNull(rate) && (IsNationalCurrencyCode(code, EuroChangeoverDate().addDays(-1)) ||
                         IsNationalCurrencyCode(code, EuroChangeoverDate())))
        rate = NationalCurrency(date).euro ? std::round(100000.0 / kEuroFixedRate) / 100000.0 : kEuroFixedRate;
    if (isNull(rate))
        return;
    if (!q->IsEditing())
        q->Edit();
    q->FieldByName(QStringLiteral("KV_CURRENCY_VALUE")).SetValue(rate);
}

void TFreightBox::RateExit()
{
    TDataSet *q = FRecord();
    if (!q || !q->Active())
        return;
    // Pushes the typed rate into the record before reading it back.
    FBinder.UpdateRecord();
    const QVariant currency = q->FieldValue(QStringLiteral("KV_CURRENCY_TYPE"));
    const QVariant rate = q->FieldValue(QStringLiteral("KV_CURRENCY_VALUE"));
    if (isNull(currency) || isNull(rate))
        return;
    if (!CheckRate())
        return;
    // Stored under the currency id and the document date, the same keys RateEnter reads with.
    WriteCurrencyRate(FDm, currency.toInt(), DocumentDate(), rate.toDouble());
}
